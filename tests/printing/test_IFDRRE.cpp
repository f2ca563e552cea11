// The restaurant fiscal printer of model 21 against the emulated device: the printer's menu, the
// counter coupon, bills against what the table holds, the cancellation of an open coupon, the
// answer file, the menu after a Z reduction, and the sweep of the open tables at the end.

#include "test_IFDRComum.h"

using namespace ifdr;

namespace {

// What a table holds on the device: the net quantity per product code, in thousandths.
QMap<qint64, qint64> mesa(const Emulada &d, int numero)
{
    // Records stay on the device as a history of entries, so the quantity is their sum: state 'C'
    // counts against the table and other states count for it. A table number without records gives
    // an empty map.
    QMap<qint64, qint64> total;
    for (const Emulada::TRegistroDeMesa &r : d.Estado().Mesas.value(numero))
        total[r.Codigo.toLongLong()] += r.Estado == u'C' ? -r.Milesimos : r.Milesimos;
    // Codes that come to zero are dropped, so isEmpty() in the tests means that nothing is left on
    // the table. erase() already returns the next position, which is why the loop header has no
    // increment.
    for (auto i = total.begin(); i != total.end();)
        i = i.value() == 0 ? total.erase(i) : std::next(i);
    return total;
}

// The menu on the device: code and price in cents.
QMap<int, qint64> cardapio(const Emulada &d)
{
    // A code that appears twice keeps its last record, because insert() overwrites.
    QMap<int, qint64> c;
    for (const Emulada::TRegistroDeMesa &r : d.Estado().Cardapio) c.insert(r.Codigo.toInt(), r.PrecoCentavos);
    return c;
}

} // namespace

TEST(IFDRREFormatos, TheAnswerFilesAndTheClosingTextOfABill)
{
    // Menu: product 12 with its fields, a record without description and one priced 0 are left out.
    auto produto = [](int codigo, const char *aliquota, int preco, const char *descricao) {
        // Builds a record of fixed columns: code 4, rate 2, price in cents 8, ten blanks,
        // description 20. Product 12 becomes "0012", "01", "00000450", the blanks and "CHOPE"
        // filled up to 20.
        return QStringLiteral("%1%2%3%4%5")
            .arg(codigo, 4, 10, QChar(u'0'))
            .arg(QString::fromLatin1(aliquota))
            .arg(preco, 8, 10, QChar(u'0'))
            .arg(QString(10, u' '))
            .arg(QString::fromLatin1(descricao).leftJustified(20));
    };
    const QString menu = QStringLiteral("0003") + produto(12, "01", 450, "CHOPE") + produto(13, "II", 300, "")
                         + produto(14, "II", 0, "AGUA") + QStringLiteral("FIM");
    // Three records go in and one comes out: 13 has a blank description and 14 a price of zero.
    // The price 00000450 is read as cents, giving 4.50.
    const auto itens = TImpressoraDoCaixa_IFDRRE::LeRegistrosDoCardapio(menu);
    ASSERT_EQ(itens.size(), 1);
    EXPECT_EQ(itens[0].Codigo, 12);
    EXPECT_EQ(itens[0].Aliquota, QStringLiteral("01"));
    EXPECT_EQ(itens[0].Preco, cur("4.50"));
    EXPECT_EQ(itens[0].Descricao, QStringLiteral("CHOPE"));

    // A table: product 7 registered twice and cancelled once, product 8 with a discount.
    auto registro = [](int codigo, int registrada, int cancelada, bool d, int desconto) {
        // A table record has 19 columns: code 4, registered quantity 5, cancelled quantity 5, the
        // mark 'D' or a blank, discount in cents 4. Quantities are in thousandths, so 2000 is two
        // units.
        return QStringLiteral("%1%2%3%4%5")
            .arg(codigo, 4, 10, QChar(u'0'))
            .arg(registrada, 5, 10, QChar(u'0'))
            .arg(cancelada, 5, 10, QChar(u'0'))
            .arg(QChar(d ? u'D' : u' '))
            .arg(desconto, 4, 10, QChar(u'0'));
    };
    const QString tabela = QStringLiteral("0015") + registro(7, 2000, 0, false, 0) + registro(8, 1500, 0, true, 150)
                           + registro(7, 1000, 0, false, 0) + registro(7, 0, 500, false, 0);
    // The second argument picks one product and 0 takes them all. Product 7 has three records that
    // merge into one entry: 2000 + 1000 - 500 = 2500 thousandths, or 2.5. Entries keep the order
    // in which their codes first appear.
    const auto mesa15 = TImpressoraDoCaixa_IFDRRE::LeRegistrosDaMesa(tabela, 0);
    ASSERT_EQ(mesa15.size(), 2);
    EXPECT_EQ(mesa15[0].Produto, 7);
    EXPECT_DOUBLE_EQ(mesa15[0].Quantidade, 2.5);
    EXPECT_EQ(mesa15[1].Desconto, cur("1.50"));
    EXPECT_EQ(TImpressoraDoCaixa_IFDRRE::LeRegistrosDaMesa(tabela, 8).size(), 1);

    // The text is a count of four digits followed by table numbers of three digits each: 0003,
    // then 015, 003 and 999. The list keeps the order of the text.
    EXPECT_EQ(TImpressoraDoCaixa_IFDRRE::LeMesasAbertas(QStringLiteral("0003015003999")), (QList<qint32>{15, 3, 999}));
    // The count says two tables but just one number follows. Such a text gives an empty list and
    // not the part that could be read.
    EXPECT_EQ(TImpressoraDoCaixa_IFDRRE::LeMesasAbertas(QStringLiteral("000215")), QList<qint32>{});

    // The symbol comes from the default locale of the machine running the test, so the expected
    // text is built with it and not with a fixed one.
    const QString simbolo = QLocale().currencySymbol().leftJustified(2);
    const QString texto = TImpressoraDoCaixa_IFDRRE::TextoDaConferencia(cur("2.00"), cur("1.50"), 48);
    // With a symbol of two characters each line has 36 + 1 + 2 + 8 = 47 characters before its line
    // break. The single blank at the end stays even when both amounts are zero, as the next check
    // shows.
    EXPECT_EQ(texto, QStringLiteral("Acrescimos").leftJustified(36) + u' ' + simbolo + QStringLiteral("    2,00\n")
                         + QStringLiteral("Descontos").leftJustified(36) + u' ' + simbolo + QStringLiteral("    1,50\n "));
    EXPECT_EQ(TImpressoraDoCaixa_IFDRRE::TextoDaConferencia({}, {}, 48), QStringLiteral(" "));
}

class IFDRRETeste : public IFDRTeste {
protected:
    // Inserts the launch row under the code that the bills and transfers use later. Tests insert
    // it before the first conta() with that code.
    void lancamento(qint32 codigo, qint32 atendimento)
    {
        // An attendance of 0 is stored as a typed null, which is how a launch without a table is
        // set up.
        conn().Execute(u8("INSERT INTO Lançamentos (Código, Tipo, Unidade, Atendimento) VALUES (:C, 17, 1, :A)"),
                       {codigo, atendimento > 0 ? QVariant(atendimento) : QVariant(QMetaType::fromType<int>())});
    }
    // A bill for checking of a tab: its items registered into the table, then its conference.
    void conta(TCustomImpressoraDoCaixa &c, qint32 atendimento, qint32 codigo, const QList<TImpProduto> &itens)
    {
        // odSemEfeito beside odRegistrar makes this a bill and not a sale: no payment is made and
        // the items stay on the table. A later test opens the table's coupon with odRegistrar
        // alone.
        c.AbreDocumento(tdVenda, odRegistrar | odSemEfeito, codigo, atendimento, false);
        Currency total;
        for (const TImpProduto &i : itens) {
            c.VendeItem(i);
            // The total is price times quantity, 4.50 x 2 = 9.00 for the usual item, so the bill
            // closes without surcharge or discount.
            total += i.Preco * i.QDE;
        }
        c.Totaliza(0, total, {}, {}, {}, {}, 0, {}, {});
        TImpDocumento d;
        d.Tipo = tdVenda;
        d.Lancamento = codigo;
        d.Atendimento = atendimento;
        c.FechaDocumento(d);
    }
};

// The sale has no launch and no table, so it goes out as a counter coupon. The menu must hold a
// product before its item can be sold, and the test compares the menu, the cash total and the
// journal after one sale.
TEST_P(IFDRRETeste, ACounterSalePutsEachProductInTheMenuFirst)
{
    TImpressoraDoCaixa_IFDRRE &c = modelo21();
    EXPECT_TRUE(c.EhRestaurante());
    EXPECT_FALSE(c.ConfereMesa(0, 0));
    venda(c, {item("4.50", 2), item("3.00", 1, 13, "Água")}, cur("12.00"));
    EXPECT_EQ(cardapio(*dispositivo()), (QMap<int, qint64>{{12, 450}, {13, 300}}));
    const Emulada::TEstado &e = dispositivo()->Estado();
    EXPECT_EQ(e.Documento, Emulada::docNenhum);
    // Totals on the device are in cents: 2 x 4.50 + 3.00 = 12.00 is 1200 in the first payment
    // form.
    EXPECT_EQ(e.TotaisDasFormas[0], 1200);
    const QString jornal = bobina();
    EXPECT_TRUE(jornal.contains(QStringLiteral("ITEM 001 12 CHOPE 2,000 x 4,50 II 9,00"))) << jornal.toStdString();
    EXPECT_TRUE(jornal.contains(QStringLiteral("ITEM 002 13 Agua 1,000 x 3,00 II 3,00"))) << jornal.toStdString();
    EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();

    // An item of a counter coupon is cancelled by its number.
    c.AbreDocumento(tdVenda, odRegistrar, 0, 0, false);
    c.VendeItem(item("4.50", 1));
    c.InternalCancelaItem(1, item("4.50", 1));
    // A cancelled item is marked and stays in the list, so the size is still 1.
    ASSERT_EQ(dispositivo()->Estado().Itens.size(), 1);
    EXPECT_TRUE(dispositivo()->Estado().Itens[0].Cancelado);
    c.Cancela(tdVenda, odRegistrar, 0, 0, QString());
}

TEST_P(IFDRRETeste, TheMenuTakesCodesUpTo999AndKeepsThePriceItWasGiven)
{
    TImpressoraDoCaixa_IFDRRE &c = modelo21();
    struct Caso {
        qint32 codigo;
        const char *erro;
    };
    const Caso casos[] = {
        {999, ""},
        {1000, "Desculpe, o produto 'CHOPE' tem o código superior a 999, devido a isso, não pode ser lançado."},
    };
    c.AbreDocumento(tdVenda, odRegistrar, 0, 0, false);
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.codigo);
        // The limit is tested on both sides. An empty text in the table stands for success and is
        // compared with NoError.
        EXPECT_EQ(MessageOf<EImpressoraFiscal>([&] { c.VendeItem(item("4.50", 1, k.codigo)); }), *k.erro ? u8(k.erro) : NoError);
    }
    // The refused product left no record behind: the code is checked before the menu is written.
    EXPECT_EQ(cardapio(*dispositivo()), (QMap<int, qint64>{{999, 450}}));
    // AdicionaAoCardapio makes the same check itself, so a direct call cannot pass the limit
    // either.
    EXPECT_EQ(MessageOf<EImpressoraFiscal>([&] { c.AdicionaAoCardapio(1000, u8("CHOPE"), cur("1.00"), QStringLiteral("I"), 0); }),
              u8("Desculpe, o produto 'CHOPE' tem o código superior a 999, devido a isso, não pode ser lançado."));
    // The price changed in the system: the menu keeps the one it has.
    c.VendeItem(item("5.00", 1, 999));
    EXPECT_EQ(cardapio(*dispositivo()), (QMap<int, qint64>{{999, 450}}));
    // The printer object's own list must agree with the device's menu, so both still show 4.50
    // after the sale at 5.00.
    ASSERT_EQ(c.Cardapio().size(), 1);
    EXPECT_EQ(c.Cardapio()[0].Preco, cur("4.50"));
    // The two sales of product 999 are on the coupon, the second one too, although its price
    // differs from the menu's. The refused product 1000 is not.
    ASSERT_EQ(dispositivo()->Estado().Itens.size(), 2);
    c.Cancela(tdVenda, odRegistrar, 0, 0, QString());
}

// A bill is compared with what the device's table already holds and just the difference is sent.
// Repeating a bill therefore does not double the table.
TEST_P(IFDRRETeste, ABillRegistersWhatThePrinterLacksAndClosesWithTheAdjustments)
{
    TImpressoraDoCaixa_IFDRRE &c = modelo21();
    lancamento(20001, 15);
    conta(c, 15, 20001, {item("4.50", 2)});
    EXPECT_EQ(mesa(*dispositivo(), 15), (QMap<qint64, qint64>{{12, 2000}}));
    EXPECT_TRUE(bobina().contains(QStringLiteral("CONFERENCIA DE MESA 0015"))) << bobina().toStdString();
    // 3 on the bill, 2 held: one more; 1 on the bill: the surplus is cancelled.
    conta(c, 15, 20001, {item("4.50", 3)});
    EXPECT_EQ(mesa(*dispositivo(), 15), (QMap<qint64, qint64>{{12, 3000}}));
    // The table holds 3 and the bill says 1, so 2 are cancelled and the net quantity is 1000
    // thousandths.
    conta(c, 15, 20001, {item("4.50", 1)});
    EXPECT_EQ(mesa(*dispositivo(), 15), (QMap<qint64, qint64>{{12, 1000}}));

    // A bill with a surcharge and a discount: both lines close the conference, in that order.
    const qsizetype antes = bobina().size();
    c.AbreDocumento(tdVenda, odRegistrar | odSemEfeito, 20001, 15, false);
    // The quantity equals what the table holds, so this bill changes no item and what remains to
    // be seen is the two adjustments.
    c.VendeItem(item("4.50", 1));
    c.InternalAcrescimoDesconto(cur("2.00"), cur("1.00"));
    TImpDocumento d;
    d.Tipo = tdVenda;
    d.Lancamento = 20001;
    d.Atendimento = 15;
    c.InternalFechaCupom(d, QString());
    // bobina() returns the whole journal, so the earlier conferences are cut off before searching.
    const QString jornal = bobina().mid(antes);
    const qsizetype acrescimos = jornal.indexOf(QStringLiteral("Acrescimos")), descontos = jornal.indexOf(QStringLiteral("Descontos"));
    EXPECT_GE(acrescimos, 0) << jornal.toStdString();
    // indexOf() gives -1 for a missing text, and the first position is known to be at least 0, so
    // this also fails when the discount line is absent.
    EXPECT_GT(descontos, acrescimos) << jornal.toStdString();
    EXPECT_TRUE(jornal.contains(QStringLiteral("2,00\nDescontos"))) << jornal.toStdString();
    EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();
}

TEST_P(IFDRRETeste, TheCouponOfATableTakesItsItemsAndItsItemsAreNotCancelledOneByOne)
{
    TImpressoraDoCaixa_IFDRRE &c = modelo21();
    lancamento(20001, 15);
    conta(c, 15, 20001, {item("4.50", 2)});
    c.AbreDocumento(tdVenda, odRegistrar, 20001, 15, false);
    EXPECT_EQ(dispositivo()->Estado().Mesa, 15);
    // A counter coupon accepts this call, but in a table's coupon the items come from the table
    // and cancelling one by its number is refused.
    EXPECT_EQ(MessageOf<EImpressoraFiscal>([&] { c.InternalCancelaItem(1, item("4.50", 1)); }),
              u8("Desculpe, não é possível cancelar este item."));
    c.VendeItem(item("4.50", 2));
    c.Totaliza(0, cur("9.00"), {}, {}, {}, {}, 0, {}, {});
    c.EfetuaPagamento(pagamento(1, "9.00"));
    TImpDocumento d;
    d.Tipo = tdVenda;
    d.Lancamento = 20001;
    d.Atendimento = 15;
    c.FechaDocumento(d);
    // The total is 900 and not 1800: the two units sold here are the two the table already held,
    // so they are not added again.
    EXPECT_EQ(dispositivo()->Estado().TotaisDasFormas[0], 900);
    EXPECT_TRUE(mesa(*dispositivo(), 15).isEmpty());
    EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();
}

TEST_P(IFDRRETeste, AnEmptyCouponOpenAtStartIsFinishedWithOneItemAndCancelled)
{
    struct Caso {
        const char *nome;
        bool comProduto;
        const char *item;   // the item line it was finished with
    };
    const Caso casos[] = {
        {"primeiro produto do cardápio", true, "ITEM 001 12 CHOPE 1,000 x 4,50 II 4,50"},
        {"cardápio vazio", false, "ITEM 001 999 DIVERSOS 1,000 x 1,00 II 1,00"},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        // The earlier printer object must be gone before the device is prepared, because its
        // destruction also works on the device's tables and would disturb the next start.
        caixa.reset();
        dispositivo()->ZeraCardapio();
        if (k.comProduto) dispositivo()->AdicionaProdutoCardapio(12, 450, QStringLiteral("II"), QStringLiteral("CHOPE"));
        dispositivo()->AbreCupomBalcao();
        // The counts are taken after the open coupon is set up and before the start, so the
        // differences belong to the start alone.
        const int cancelados = dispositivo()->Estado().CuponsCancelados;
        const qint64 dinheiro = dispositivo()->Estado().TotaisDasFormas[0];
        const qsizetype antes = bobina().size();
        // Creating the object is the step under test; the reference it returns is not needed.
        modelo21();
        const QString jornal = bobina().mid(antes);
        // An item is needed to finish the coupon: the first product of the menu at its own price
        // or, with an empty menu, code 999 at 1.00.
        EXPECT_TRUE(jornal.contains(QString::fromLatin1(k.item))) << jornal.toStdString();
        EXPECT_TRUE(jornal.contains(QStringLiteral("***ESTE CUPOM DEVE SER CANCELADO***"))) << jornal.toStdString();
        EXPECT_EQ(dispositivo()->Estado().Documento, Emulada::docNenhum);
        EXPECT_EQ(dispositivo()->Estado().CuponsCancelados, cancelados + 1);
        // The amount used to finish the coupon is taken back by the cancellation, so the cash
        // total is the same as before.
        EXPECT_EQ(dispositivo()->Estado().TotaisDasFormas[0], dinheiro);
        // The menu starts empty at every start.
        EXPECT_TRUE(dispositivo()->Estado().Cardapio.isEmpty());
        EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();
    }
}

TEST_P(IFDRRETeste, TheExitSweepClosesAndCancelsEveryOpenTable)
{
    TImpressoraDoCaixa_IFDRRE &c = modelo21();
    lancamento(20001, 15);
    lancamento(20002, 16);
    conta(c, 15, 20001, {item("4.50", 2)});
    conta(c, 16, 20002, {item("4.50", 1)});
    const int cancelados = dispositivo()->Estado().CuponsCancelados;
    const qint64 dinheiro = dispositivo()->Estado().TotaisDasFormas[0];
    const qsizetype antes = bobina().size();
    // The sweep runs while the object is destroyed, so this reset is the action under test and c
    // must not be used after it.
    caixa.reset();
    const QString jornal = bobina().mid(antes);
    EXPECT_TRUE(mesa(*dispositivo(), 15).isEmpty());
    EXPECT_TRUE(mesa(*dispositivo(), 16).isEmpty());
    // There is one coupon per table. Its text says DEVERIA where the coupon finished at the start
    // says DEVE.
    EXPECT_EQ(jornal.count(QStringLiteral("***ESTE CUPOM DEVERIA SER CANCELADO***")), 2) << jornal.toStdString();
    EXPECT_EQ(dispositivo()->Estado().CuponsCancelados, cancelados + 2);
    // No sale was left behind.
    EXPECT_EQ(dispositivo()->Estado().TotaisDasFormas[0], dinheiro);
    EXPECT_EQ(dispositivo()->Estado().Documento, Emulada::docNenhum);
}

TEST_P(IFDRRETeste, AZReductionEmptiesTheMenuListWithThePrintersMenu)
{
    TImpressoraDoCaixa_IFDRRE &c = modelo21();
    venda(c, {item("4.50", 1)}, cur("4.50"));
    ASSERT_EQ(c.Cardapio().size(), 1);
    // The start and the sale may have added pauses, so the counter is cleared to measure the
    // reduction alone.
    pausas = 0;
    c.ReducaoZ();
    EXPECT_EQ(pausas, 30000);
    EXPECT_TRUE(dispositivo()->Estado().Cardapio.isEmpty());
    // If the object's list kept product 12 after the printer lost it, the two would disagree and
    // the next sale could take the product as already in the menu.
    EXPECT_TRUE(c.Cardapio().isEmpty());
    EXPECT_TRUE(bobina().contains(QStringLiteral("REDUCAO Z")));
}

TEST_P(IFDRRETeste, AMissingAnswerFileIsADeviceError)
{
    TImpressoraDoCaixa_IFDRRE &c = modelo21();
    // The menu, read once at the first sale.
    dispositivo()->Falhas().SemArquivoDeRetorno = 1;
    // One missing file is enough to fail here, and the error names the file.
    QString erro = MessageOf<EImpressoraFiscal>([&] { c.LeCardapio(); });
    EXPECT_TRUE(erro.contains(QStringLiteral("retorno.txt"))) << erro.toStdString();
    // A table, asked three times a third of a second apart.
    lancamento(20001, 15);
    conta(c, 15, 20001, {item("4.50", 2)});
    // The table is read up to three times, so three missing files are needed to make the call
    // fail. With a pause after each attempt, the last one included, that is 3 x 333 = 999 ms.
    dispositivo()->Falhas().SemArquivoDeRetorno = 3;
    pausas = 0;
    erro = MessageOf<EImpressoraFiscal>([&] { c.LeMesa(15, 20001, 0); });
    EXPECT_TRUE(erro.contains(QStringLiteral("retorno.txt"))) << erro.toStdString();
    EXPECT_EQ(pausas, 3 * 333);
    // The table was not taken for empty: nothing is registered twice.
    dispositivo()->Falhas().SemArquivoDeRetorno = 0;
    conta(c, 15, 20001, {item("4.50", 2)});
    // Had the failed reading counted as an empty table, the second bill would have registered two
    // more and left 4000.
    EXPECT_EQ(mesa(*dispositivo(), 15), (QMap<qint64, qint64>{{12, 2000}}));
}

TEST_P(IFDRRETeste, LaunchesWithoutATableNeverShareAPrinterTable)
{
    TImpressoraDoCaixa_IFDRRE &c = modelo21();
    lancamento(12345, 0);
    lancamento(13345, 0);
    conta(c, 0, 12345, {item("4.50", 2)});
    conta(c, 0, 13345, {item("4.50", 5)});
    // Both codes end in 345. The first launch has 9345 and the second is moved on to 9346 so that
    // they stay apart.
    EXPECT_EQ(TImpressoraDoCaixa_IFDRRE::NumeroDaMesa(0, 12345, false), 9345);
    EXPECT_EQ(TImpressoraDoCaixa_IFDRRE::NumeroDaMesa(0, 13345, false), 9346);
    EXPECT_EQ(mesa(*dispositivo(), 9345), (QMap<qint64, qint64>{{12, 2000}}));
    EXPECT_EQ(mesa(*dispositivo(), 9346), (QMap<qint64, qint64>{{12, 5000}}));
    // LimpaMesa takes the launch code, not the number of the printer's table. It also removes the
    // launch from the map, which keeps the entry of 13345.
    c.LimpaMesa(12345);
    EXPECT_TRUE(mesa(*dispositivo(), 9345).isEmpty());
    EXPECT_EQ(TImpressoraDoCaixa_IFBMRE::MapaDeMesas(), (QMap<qint32, qint32>{{13345, 9346}}));
}

TEST_P(IFDRRETeste, TransfersAndCancellationsMoveAtMostWhatTheTableHolds)
{
    TImpressoraDoCaixa_IFDRRE &c = modelo21();
    lancamento(20001, 15);
    lancamento(20002, 16);
    lancamento(20003, 17);
    conta(c, 15, 20001, {item("4.50", 2)});
    // Five are asked for and the table holds two, so two are moved. The launches name the source
    // and destination tables, 15 and 16.
    c.TransfereItem(12, 5, 20001, 20002);
    EXPECT_TRUE(mesa(*dispositivo(), 15).isEmpty());
    EXPECT_EQ(mesa(*dispositivo(), 16), (QMap<qint64, qint64>{{12, 2000}}));
    c.TransfereMesa(20002, 20003);
    EXPECT_TRUE(mesa(*dispositivo(), 16).isEmpty());
    EXPECT_EQ(mesa(*dispositivo(), 17), (QMap<qint64, qint64>{{12, 2000}}));
    // Half a unit is 500 thousandths, so 2000 - 500 = 1500 remain.
    c.CancelaItemDaMesa(20003, 12, 0.5);
    EXPECT_EQ(mesa(*dispositivo(), 17), (QMap<qint64, qint64>{{12, 1500}}));
    EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();
}

// Tests written with TEST_P run only for an instantiated suite, so the fixture needs this line.
INSTANTIATE_ENGINES(IFDRRETeste);
