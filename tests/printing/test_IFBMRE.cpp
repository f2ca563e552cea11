// The restaurant fiscal printer (model 2) against the emulated device: printer table numbers,
// bills against what the printer already holds, transfers, the answer file, and the sweep of
// the open tables at the end.

#include "test_IFBMComum.h"

using namespace ifbm;

namespace {

// What a table holds on the device: the net quantity per product code, in thousandths.
QMap<qint64, qint64> mesa(const Emulada &d, int numero)
{
    QMap<qint64, qint64> total;
    for (const Emulada::TRegistroDeMesa &r : d.Estado().Mesas.value(numero))
        total[r.Codigo.toLongLong()] += r.Estado == u'C' ? -r.Milesimos : r.Milesimos;
    for (auto i = total.begin(); i != total.end();)
        i = i.value() == 0 ? total.erase(i) : std::next(i);
    return total;
}

} // namespace

TEST(IFBMREFormatos, TableNumbersQuantitiesAndTheAnswerFiles)
{
    const std::tuple<int, int, int> mesas[] = {
        {0, 0, 0}, {0, 12345, 9345}, {9001, 7, 9007}, {15, 12345, 15}, {9000, 3, 9000}, {0, 13000, 9000}};
    for (const auto &[atendimento, lancamento, numero] : mesas)
        EXPECT_EQ(TImpressoraDoCaixa_IFBMRE::NumeroDaMesa(atendimento, lancamento), numero) << atendimento << " " << lancamento;

    EXPECT_EQ(TImpressoraDoCaixa_IFBMRE::TextoDaQuantidade(2.5), QStringLiteral("2,500"));
    EXPECT_EQ(TImpressoraDoCaixa_IFBMRE::TextoDaQuantidade(1), QStringLiteral("1,000"));

    // Records of table 12: product 7 registered twice and cancelled once, product 8 with a
    // discount, a record of another table ends the reading.
    auto registro = [](int m, int preco, bool d, int desconto, int milesimos, int codigo, const char *descricao,
                       char estado) {
        return QStringLiteral("%1%2%3%4%5%6%7II%8")
            .arg(m, 4, 10, QChar(u'0'))
            .arg(preco, 8, 10, QChar(u'0'))
            .arg(QChar(d ? u'D' : u' '))
            .arg(desconto, 8, 10, QChar(u'0'))
            .arg(milesimos, 6, 10, QChar(u'0'))
            .arg(codigo, 14, 10, QChar(u'0'))
            .arg(QString::fromLatin1(descricao).leftJustified(17))
            .arg(QChar::fromLatin1(estado));
    };
    const QString texto = QStringList{registro(12, 450, false, 0, 2000, 7, "CHOPE", 'R'),
                                      registro(12, 450, false, 0, 1000, 7, "CHOPE", 'R'),
                                      registro(12, 1000, true, 150, 1500, 8, "PORCAO", 'R'),
                                      registro(12, 450, false, 0, 500, 7, "CHOPE", 'C'),
                                      registro(13, 450, false, 0, 9000, 7, "CHOPE", 'R')}
                              .join(QStringLiteral(",\r\n"));
    const auto itens = TImpressoraDoCaixa_IFBMRE::LeRegistros(texto, 12, 0);
    ASSERT_EQ(itens.size(), 2);
    EXPECT_EQ(itens[0].Produto, 7);
    EXPECT_DOUBLE_EQ(itens[0].Quantidade, 2.5);
    EXPECT_EQ(itens[0].Preco, cur("4.50"));
    EXPECT_EQ(itens[1].Descricao, QStringLiteral("PORCAO"));
    EXPECT_EQ(itens[1].Desconto, cur("1.50"));
    EXPECT_EQ(TImpressoraDoCaixa_IFBMRE::LeRegistros(texto, 12, 8).size(), 1);

    const QString relatorio = QStringLiteral("MESAS ABERTAS\r\nMESA  TOTAL\r\n-----\r\n0012 000000001000\r\n-----\r\n"
                                             "9345 000000000450\r\n-----\r\n0012 000000001000\r\n");
    EXPECT_EQ(TImpressoraDoCaixa_IFBMRE::MesasAbertas(relatorio), (QList<qint32>{12, 9345}));
}

class IFBMRETeste : public IFBMTeste {
protected:
    void lancamento(qint32 codigo, qint32 atendimento)
    {
        conn().Execute(u8("INSERT INTO Lançamentos (Código, Tipo, Unidade, Atendimento) VALUES (:C, 17, 1, :A)"),
                       {codigo, atendimento > 0 ? QVariant(atendimento) : QVariant(QMetaType::fromType<int>())});
    }
    // A bill for checking of a tab: its items registered into the table, then its total.
    void conta(TCustomImpressoraDoCaixa &c, qint32 atendimento, qint32 codigo, const QList<TImpProduto> &itens)
    {
        c.AbreDocumento(tdVenda, odRegistrar | odSemEfeito, codigo, atendimento, false);
        Currency total;
        for (const TImpProduto &i : itens) {
            c.VendeItem(i);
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

TEST_P(IFBMRETeste, ABillRegistersOnlyWhatThePrinterDoesNotHold)
{
    TImpressoraDoCaixa_IFBMRE &c = modelo2();
    EXPECT_TRUE(c.EhRestaurante());
    lancamento(20001, 15);
    conta(c, 15, 20001, {item("4.50", 2)});
    EXPECT_EQ(mesa(*dispositivo(), 15), (QMap<qint64, qint64>{{12, 2000}}));
    const int registros = int(dispositivo()->Estado().Mesas.value(15).size());

    // 3 on the bill, 2 held: one more is registered.
    conta(c, 15, 20001, {item("4.50", 3)});
    EXPECT_EQ(mesa(*dispositivo(), 15), (QMap<qint64, qint64>{{12, 3000}}));
    ASSERT_EQ(dispositivo()->Estado().Mesas.value(15).size(), registros + 1);
    EXPECT_EQ(dispositivo()->Estado().Mesas.value(15).last().Milesimos, 1000);

    // 1 on the bill, 3 held: nothing registered, the surplus cancelled before the total.
    conta(c, 15, 20001, {item("4.50", 1)});
    EXPECT_EQ(mesa(*dispositivo(), 15), (QMap<qint64, qint64>{{12, 1000}}));
    EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();
}

TEST_P(IFBMRETeste, LaunchesWithoutATableNeverShareAPrinterTable)
{
    TImpressoraDoCaixa_IFBMRE &c = modelo2();
    lancamento(12345, 0);
    lancamento(13345, 0);
    conta(c, 0, 12345, {item("4.50", 2)});
    conta(c, 0, 13345, {item("4.50", 5)});
    EXPECT_EQ(c.MesaDaImpressora(0, 12345, false), 9345);
    EXPECT_EQ(c.MesaDaImpressora(0, 13345, false), 9346);
    EXPECT_EQ(mesa(*dispositivo(), 9345), (QMap<qint64, qint64>{{12, 2000}}));
    EXPECT_EQ(mesa(*dispositivo(), 9346), (QMap<qint64, qint64>{{12, 5000}}));
    // The map outlives the program, until the table is cleared.
    EXPECT_EQ(TImpressoraDoCaixa_IFBMRE::MapaDeMesas(), (QMap<qint32, qint32>{{12345, 9345}, {13345, 9346}}));
    c.LimpaMesa(12345);
    EXPECT_TRUE(mesa(*dispositivo(), 9345).isEmpty());
    EXPECT_EQ(TImpressoraDoCaixa_IFBMRE::MapaDeMesas(), (QMap<qint32, qint32>{{13345, 9346}}));
}

TEST_P(IFBMRETeste, ATransferMovesAtMostWhatTheTableHolds)
{
    TImpressoraDoCaixa_IFBMRE &c = modelo2();
    lancamento(20001, 15);
    lancamento(20002, 16);
    lancamento(20003, 17);
    conta(c, 15, 20001, {item("4.50", 2)});
    c.TransfereItem(12, 5, 20001, 20002);
    EXPECT_TRUE(mesa(*dispositivo(), 15).isEmpty());
    EXPECT_EQ(mesa(*dispositivo(), 16), (QMap<qint64, qint64>{{12, 2000}}));
    c.TransfereMesa(20002, 20003);
    EXPECT_TRUE(mesa(*dispositivo(), 16).isEmpty());
    EXPECT_EQ(mesa(*dispositivo(), 17), (QMap<qint64, qint64>{{12, 2000}}));
    c.CancelaItemDaMesa(20003, 12, 0.5);
    EXPECT_EQ(mesa(*dispositivo(), 17), (QMap<qint64, qint64>{{12, 1500}}));
    EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();
}

TEST_P(IFBMRETeste, AMissingAnswerFileIsADeviceError)
{
    TImpressoraDoCaixa_IFBMRE &c = modelo2();
    lancamento(20001, 15);
    conta(c, 15, 20001, {item("4.50", 2)});
    dispositivo()->Falhas().SemArquivoDeRetorno = 1;
    pausas = 0;
    const QString erro = MessageOf<EImpressoraFiscal>([&] { c.LeMesa(15, 20001, 0); });
    EXPECT_TRUE(erro.contains(QStringLiteral("retorno.txt"))) << erro.toStdString();
    EXPECT_EQ(pausas, 16 * 333);
    // The table was not taken for empty: nothing is registered twice.
    EXPECT_EQ(mesa(*dispositivo(), 15), (QMap<qint64, qint64>{{12, 2000}}));
}

TEST_P(IFBMRETeste, TheSaleOfATableTakesItsItemsAndTheExitSweepCancelsTheOpenTables)
{
    TImpressoraDoCaixa_IFBMRE &c = modelo2();
    lancamento(20001, 15);
    lancamento(20002, 16);
    conta(c, 15, 20001, {item("4.50", 2)});
    conta(c, 16, 20002, {item("4.50", 1)});
    venda(c, {item("4.50", 2)}, cur("9.00"), 1, 0);   // counter sale without table
    EXPECT_EQ(dispositivo()->Estado().Documento, Emulada::docNenhum);
    EXPECT_EQ(dispositivo()->Estado().TotaisDasFormas[0], 900);
    EXPECT_EQ(mesa(*dispositivo(), 15), (QMap<qint64, qint64>{{12, 2000}}));
    EXPECT_EQ(mesa(*dispositivo(), 16), (QMap<qint64, qint64>{{12, 1000}}));
    // The sale of table 15: the coupon takes what the table holds, and the table is closed.
    venda(c, {item("4.50", 2)}, cur("9.00"), 1, 20001, 15);
    EXPECT_EQ(dispositivo()->Estado().TotaisDasFormas[0], 1800);
    EXPECT_TRUE(mesa(*dispositivo(), 15).isEmpty());
    caixa.reset();
    EXPECT_TRUE(mesa(*dispositivo(), 15).isEmpty());
    EXPECT_TRUE(mesa(*dispositivo(), 16).isEmpty());
    EXPECT_EQ(dispositivo()->Estado().Documento, Emulada::docNenhum);
}

TEST_P(IFBMRETeste, TheLastTableWithACouponOpenedIsRememberedOnThisComputer)
{
    TImpressoraDoCaixa_IFBMRE &c = modelo2();
    const QString secao = QStringLiteral("IMPRESSORAFISCAL"), chave = u8("ÚltimoAtendimento");
    lancamento(20001, 15);
    Funcoes::WriteLocalConfig(secao, chave, 15);
    // A bill opens a conference: the key goes.
    conta(c, 15, 20001, {item("4.50", 2)});
    EXPECT_EQ(Funcoes::ReadLocalConfig(secao, chave, -1), -1);
    // The sale of the table opens its restaurant coupon: the table is remembered.
    venda(c, {item("4.50", 2)}, cur("9.00"), 1, 20001, 15);
    EXPECT_EQ(Funcoes::ReadLocalConfig(secao, chave, -1), 15);
    EXPECT_EQ(dispositivo()->Estado().TotaisDasFormas[0], 900);
}

INSTANTIATE_ENGINES(IFBMRETeste);
