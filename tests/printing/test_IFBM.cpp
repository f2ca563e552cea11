// The fiscal printer of model 1 against the emulated device: the formats of its fields, the
// status check, the look-ups of payment forms and tax slots, the start-up, a sale as the
// journal shows it, the waits, the warnings, the cash-in text, the cancellation of a coupon the
// printer will not cancel, and the end of the program on a NAK.

#include "test_IFBMComum.h"

#include <iostream>

using namespace ifbm;

// =============================================================================================
// Formats, without a device

TEST(IFBMFormatos, ItemFieldsAreDigitsOfTheirWidthAndTooLongIsRefused)
{
    // A case with an empty erro compares the four digit fields. A case with a refusal leaves them
    // blank, because they are never looked at.
    struct Caso {
        const char *nome;
        const char *preco;
        double qde;
        const char *total;        // "0": the price times the quantity
        const char *tipo, *quantidade, *precoDigitos, *desconto;
        const char *erro;         // the refusal, or empty
    };
    const Caso casos[] = {
        {"2,5 unidades", "1.00", 2.5, "0", "F", "0002500", "00000100", "0000", ""},
        {"3 unidades", "4.50", 3, "0", "I", "0003", "00000450", "0000", ""},
        {"desconto de 1,50", "10.00", 1, "8.50", "I", "0001", "00001000", "0150", ""},
        {"9.999 unidades", "0.01", 9999, "0", "I", "9999", "00000001", "0000", ""},
        {"10.000 unidades", "0.01", 10000, "0", "", "", "", "",
         "Desculpe, o item 1 'CHOPE' não pode ser registrado na impressora fiscal: o campo quantidade (10000) "
         "não cabe em 4 dígitos."},
        {"10.000,5 unidades", "0.01", 10000.5, "0", "", "", "", "",
         "Desculpe, o item 1 'CHOPE' não pode ser registrado na impressora fiscal: o campo quantidade (10000500) "
         "não cabe em 7 dígitos."},
        {"desconto de 150,00", "200.00", 1, "50.00", "", "", "", "",
         "Desculpe, o item 1 'CHOPE' não pode ser registrado na impressora fiscal: o campo desconto (15000) "
         "não cabe em 4 dígitos."},
        {"preço de 1.000.000,00", "1000000.00", 1, "0", "", "", "", "",
         "Desculpe, o item 1 'CHOPE' não pode ser registrado na impressora fiscal: o campo preço unitário "
         "(100000000) não cabe em 8 dígitos."},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        TImpProduto p = item(c.preco, c.qde);
        p.Item = 1;
        p.PrecoTotal = cur(c.total);
        // The discount field comes from the gap between price times quantity and PrecoTotal: 10.00
        // x 1 against 8.50 gives 1.50, sent as "0150". A "0" case gets the full product here, so
        // that no discount appears.
        if (p.PrecoTotal.isZero()) p.PrecoTotal = p.Preco * p.QDE;
        TImpressoraDoCaixa_IFBM::TCamposDoItem campos;
        const QString erro = MessageOf<EImpressoraFiscal>(
            [&] { campos = TImpressoraDoCaixa_IFBM::CamposDoItem(p, QStringLiteral("II"), false, true); });
        // A refused item leaves campos unfilled, so only the message is compared before going on
        // to the next case.
        if (*c.erro) {
            EXPECT_EQ(erro, u8(c.erro));
            continue;
        }
        // ASSERT leaves the whole test at an unexpected refusal, since the field checks below
        // would then read a campos that was never assigned.
        ASSERT_EQ(erro, NoError);
        EXPECT_EQ(campos.Codigo, QStringLiteral("0000000000012"));
        EXPECT_EQ(campos.Descricao, QStringLiteral("CHOPE").leftJustified(29));
        EXPECT_EQ(campos.TipoDeQuantidade, QString::fromLatin1(c.tipo));
        EXPECT_EQ(campos.Quantidade, QString::fromLatin1(c.quantidade));
        EXPECT_EQ(campos.Preco, QString::fromLatin1(c.precoDigitos));
        EXPECT_EQ(campos.Desconto, QString::fromLatin1(c.desconto));
    }
}

// Both calls must give a text of exactly 29 characters, accents removed and in capitals. The
// reference takes its room inside that width and does not widen the field.
TEST(IFBMFormatos, TheReferenceGoesBeforeTheDescriptionWhenAsked)
{
    TImpProduto p = item("1.00", 1, 12, "Açaí gelado");
    p.Referencia = QStringLiteral("REF1");
    EXPECT_EQ(TImpressoraDoCaixa_IFBM::CamposDoItem(p, QStringLiteral("01"), false, true).Descricao,
              QStringLiteral("ACAI GELADO").leftJustified(29));
    EXPECT_EQ(TImpressoraDoCaixa_IFBM::CamposDoItem(p, QStringLiteral("01"), true, true).Descricao,
              QStringLiteral("R:REF1       ACAI GELADO").leftJustified(29));
}

TEST(IFBMFormatos, CashInAmountsHaveTheCommaBeforeTheCents)
{
    // The cents are cut, not rounded: 1234.5678 gives "1234,56", where rounding would give ",57".
    // An amount below 1 has no zero before the comma, and zero itself still shows both cents.
    const std::pair<const char *, const char *> casos[] = {
        {"10.50", "10,50"}, {"0.50", ",50"}, {"0.05", ",05"}, {"1234.5678", "1234,56"}, {"0", ",00"}};
    for (const auto &[valor, texto] : casos)
        EXPECT_EQ(TImpressoraDoCaixa_IFBM::TextoDoValor(cur(valor)), QString::fromLatin1(texto)) << valor;
}

TEST(IFBMFormatos, EachStatusBitHasItsTextInThePrintersOrder)
{
    // The order of the rows matters: the loop joins the texts as it goes, and the joined text must
    // equal the answer for all these bits at once. The first status byte comes before the second,
    // each from its highest bit down.
    const std::tuple<int, int, const char *> bits[] = {
        {128, 0, "* Fim de papel, providencie uma nova fita"},
        {32, 0, "* Erro no relógio"},
        {16, 0, "* Impressora em ERRO"},
        {8, 0, "* CMD não iniciado com ESC"},
        {4, 0, "* Comando inexistente"},
        {2, 0, "* Cupom aberto"},
        {1, 0, "* Nº de parâmetros inválido"},
        {0, 128, "* Tipo de parâmetro inválido"},
        {0, 64, "* Memória fiscal lotada"},
        {0, 32, "* CMOS não volátil"},
        {0, 16, "* Alíquota não programada"},
        {0, 8, "* Alíquotas lotadas"},
        {0, 4, "* Cancelamento não permitido"},
        {0, 2, "* CNPJ/IE não programados"},
        {0, 1, "* Comando não executado"},
    };
    QString todos;
    for (const auto &[st1, st2, texto] : bits) {
        EXPECT_EQ(TImpressoraDoCaixa_IFBM::TextoDoStatus(st1, st2, true), u'\n' + u8(texto)) << texto;
        todos += u'\n' + u8(texto);
    }
    // Bit 64 of the first byte is masked out because the table has no text for it; 255 & ~64
    // leaves the seven bits listed above.
    EXPECT_EQ(TImpressoraDoCaixa_IFBM::TextoDoStatus(255 & ~64, 255, true), todos);
    // The command-not-executed bit counts only in a strict check.
    EXPECT_EQ(TImpressoraDoCaixa_IFBM::TextoDoStatus(0, 1, false), QString());
    EXPECT_EQ(TImpressoraDoCaixa_IFBM::TextoDoRetorno(-3), u8("Alíquota não programada"));
    // A return code outside the known ones gets the general text instead of an empty message.
    EXPECT_EQ(TImpressoraDoCaixa_IFBM::TextoDoRetorno(-9), u8("Erro não reconhecido"));
}

// =============================================================================================
// Against the emulated device

TEST_P(IFBMTeste, TheStartRegistersThePrinterOnceAndReadsTheLibrary)
{
    // The second pass starts on the device and database the first one left behind. It must find
    // the printer already registered, which is why a single row is expected after the loop.
    for (int partida = 1; partida <= 2; ++partida) {
        SCOPED_TRACE(partida);
        TImpressoraDoCaixa_IFBM &c = modelo1();
        EXPECT_GT(c.ImpressoraFiscal, 0);
        EXPECT_EQ(c.PastaDaBiblioteca(), pasta + u'/');
        EXPECT_EQ(c.VersaoDoFirmware(), 310);
        EXPECT_TRUE(c.EhFiscal());
        EXPECT_FALSE(c.EhRestaurante());
        EXPECT_EQ(c.CodigoDoDriver(), 4);
        // Destroys the printer before the next start. modelo1() assigns caixa only after Cria
        // returns, so without this the second object would be built while the first was still
        // alive.
        caixa.reset();
    }
    const auto linhas = conn().Select(u8("SELECT Fabricante, NúmeroDeSérie FROM ImpressorasFiscais")).rows;
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_EQ(linhas[0][0].toInt(), 1);
    EXPECT_EQ(linhas[0][1].toString(), QStringLiteral("EMUL00000000001"));
    EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();
}

TEST_P(IFBMTeste, AClockFortyMinutesOffGivesNoCashPrinter)
{
    Emulada::TProgramacao p = dispositivo()->Programacao();
    // 40 minutes, in seconds, which is past the 30 minutes that the message names as the limit.
    p.DiferencaDoRelogio = 40 * 60;
    dispositivo()->Programa(p);
    agora = TDateTime::fromQDateTime(QDateTime::currentDateTime());
    const QString erro = MessageOf<EImpressoraFiscal>([&] { modelo1(); });
    EXPECT_TRUE(erro.startsWith(u8("Desculpe, a data/hora do computador '"))) << erro.toStdString();
    EXPECT_TRUE(erro.contains(u8("' está com uma diferença superior a 30 minutos em relação a impressora fiscal '")))
        << erro.toStdString();
    // Cria threw inside modelo1(), before its result could be assigned, so caixa still holds the
    // null it had from the start.
    EXPECT_EQ(caixa, nullptr);
}

// The crash is staged by hand: a coupon is opened, sold and paid but never given to
// FechaDocumento, the state text is written to the configuration, and the object is destroyed. The
// next modelo1() alone has to do the recovery, on the device, in the state text and in the launch.
TEST_P(IFBMTeste, ACouponLeftOpenByAProgramThatDiedIsCancelledAtTheNextStart)
{
    TImpressoraDoCaixa_IFBM &c = modelo1();
    // The number the next coupon will take, needed beforehand because the launch row stores it as
    // NF. The check on CupomAtual further down confirms that the coupon really got it.
    const qint32 coo = dispositivo()->Estado().Coo + 1;
    conn().Execute(u8("INSERT INTO Lançamentos (Código, Tipo, Unidade, NF, DataDeEmissão) VALUES (20001, 17, 1, :N, :D)"),
                   {coo, QDateTime::currentDateTime()});
    c.AbreDocumento(tdVenda, odRegistrar, 20001, 0, false);
    c.VendeItem(item("7.00", 2));
    c.Totaliza(0, cur("14.00"), {}, {}, {}, {}, 0, {}, {});
    c.EfetuaPagamento(pagamento(1, "14.00"));
    // The program dies as the coupon closes: its launch recorded, the coupon not finished.
    Funcoes::WriteSystemConfig(1, u8("CONFIGURAÇÕES"), QStringLiteral("CF"),
                               ImpressoraDoCaixa_IF::TextoDoEstado(c.CupomAtual, 20001, 0));
    EXPECT_EQ(c.CupomAtual, coo);
    caixa.reset();
    // Destroying the driver object must not close or cancel the coupon by itself; if it did, the
    // start below would have nothing to recover.
    ASSERT_EQ(dispositivo()->Estado().Documento, Emulada::docCupom);
    const int cancelados = dispositivo()->Estado().CuponsCancelados;
    boxes().clear();

    // Only the construction matters here, so the returned reference is dropped: the cancellation
    // happens during the start, before any document is asked for.
    modelo1();
    EXPECT_EQ(dispositivo()->Estado().Documento, Emulada::docNenhum);
    EXPECT_EQ(dispositivo()->Estado().CuponsCancelados, cancelados + 1);
    const QString cf = Funcoes::ReadSystemConfig(1, u8("CONFIGURAÇÕES"), QStringLiteral("CF"), QString());
    EXPECT_TRUE(cf.contains(QStringLiteral("Status=2"))) << cf.toStdString();
    EXPECT_TRUE(cf.contains(QStringLiteral("CF=%1").arg(coo))) << cf.toStdString();
    // The launch loses its emission date along with the coupon, so it no longer stands as issued.
    EXPECT_TRUE(conn().Select(u8("SELECT DataDeEmissão FROM Lançamentos WHERE Código = 20001")).rows.value(0).value(0).isNull());
}

TEST_P(IFBMTeste, TheFactoryMakesModels1And2AndNoneWithTheClockOff)
{
    // Installs the real search for this test only; it is taken out again at the end, and TearDown
    // does the same should an ASSERT leave early.
    ImpressoraDoCaixa::SetProcura(ImpressoraDoCaixa::ProcuraDoCaixa);
    for (const int modelo : {1, 2}) {
        SCOPED_TRACE(modelo);
        conn().Execute(u8("UPDATE Computadores SET Tipo = 3, ImpressoraFiscal = :M, Impressora = 'MEM:' WHERE Código = 1"),
                       {modelo});
        // Called after the computer's row changes, as produtoDeServico does after its insert, so
        // that the search works with the model just written.
        FuncoesInfo::FinalizaFuncoesInfo();
        ImpressoraDoCaixa::ProcureAImpressoraDoCaixa();
        TCustomImpressoraDoCaixa *c = ImpressoraDoCaixa::Global();
        ASSERT_NE(c, nullptr);
        EXPECT_NE(dynamic_cast<TImpressoraDoCaixa_IFBM *>(c), nullptr);
        // The cast to the model 1 class succeeds for both models, since the model 2 class derives
        // from it. Only this second cast tells them apart.
        EXPECT_EQ(dynamic_cast<TImpressoraDoCaixa_IFBMRE *>(c) != nullptr, modelo == 2);
        EXPECT_EQ(c->EhRestaurante(), modelo == 2);
        ImpressoraDoCaixa::Libera();
    }
    Emulada::TProgramacao p = dispositivo()->Programacao();
    p.DiferencaDoRelogio = 40 * 60;
    dispositivo()->Programa(p);
    boxes().clear();
    // Here the failure is not thrown at the caller, as it is with modelo1(). It ends in a box,
    // with the driver's own message after a general introduction, and no current printer is left.
    ImpressoraDoCaixa::ProcureAImpressoraDoCaixa();
    EXPECT_EQ(ImpressoraDoCaixa::Atual(), nullptr);
    ASSERT_FALSE(boxes().shown().isEmpty());
    EXPECT_TRUE(boxes().shown().first().text.startsWith(
        u8("Desculpe, não foi possível criar a impressora do caixa pelo seguinte motivo:\r\n\r\n"
           "Desculpe, a data/hora do computador '")))
        << boxes().texts().join(u'|').toStdString();
    ImpressoraDoCaixa::SetProcura({});
    ImpressoraDoCaixa::Libera();
}

// A negative argument is the code of a payment plan with its sign changed: -4 reaches plan 4,
// CONVÊNIO, and not form 4, VALE. A name the printer knows takes the printer's spelling; a plan
// with no form falls back on its own description, without accents.
TEST_P(IFBMTeste, PaymentFormsGoOutByThePrintersNames)
{
    TImpressoraDoCaixa_IFBM &c = modelo1();
    EXPECT_EQ(c.FormaDePagamentoDaImpressora(-1), QStringLiteral("Dinheiro"));   // DINHEIRO, as the printer spells it
    EXPECT_EQ(c.FormaDePagamentoDaImpressora(-2), QStringLiteral("Cheque"));
    EXPECT_EQ(c.FormaDePagamentoDaImpressora(-3), QStringLiteral("Cartao"));     // a card the printer does not know
    EXPECT_EQ(c.FormaDePagamentoDaImpressora(-4), QStringLiteral("CONVENIO"));   // a plan without a form
    EXPECT_EQ(c.FormaDePagamentoDaImpressora(0), QStringLiteral("Adiantamento"));
    EXPECT_EQ(c.FormaDePagamentoDaImpressora(1), QStringLiteral("Dinheiro"));
}

TEST_P(IFBMTeste, TaxCodesAndRatesPickThePrintersSlots)
{
    TImpressoraDoCaixa_IFBM &c = modelo1();
    struct Caso {
        const char *codigo;
        double aliquota;
        const char *indice;
        const char *erro;
    };
    // The index is the slot's position counted from 1, in two digits: 18% sits in Aliquotas[0] and
    // gives "01". C looks only among the ICMS slots and S only among the ISS ones, so the same 5%
    // is found for S and refused for C. I, N and U need no slot and have fixed letters.
    const Caso casos[] = {
        {"C", 18, "01", ""},
        {"C", 12, "02", ""},
        {"S", 5, "03", ""},
        {"I", 0, "II", ""},
        {"N", 0, "NN", ""},
        {"U", 0, "FF", ""},
        {"C", 7, "", "Alíquota de ICMS 7,00% não reconhecida."},
        {"C", 5, "", "Alíquota de ICMS 5,00% não reconhecida."},   // 5% is an ISS slot
        {"S", 18, "", "Alíquota de ISS 18,00% não reconhecida."},
        {"F", 0, "", "Alíquota 'F' não reconhecida."},
        {"", 0, "", "Alíquota '' não reconhecida."},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(std::string(k.codigo) + " " + std::to_string(k.aliquota));
        QString indice;
        const QString erro =
            MessageOf<EImpressoraFiscal>([&] { indice = c.IndiceDaAliquota(QString::fromLatin1(k.codigo), k.aliquota); });
        EXPECT_EQ(erro, *k.erro ? u8(k.erro) : NoError);
        // When the look-up throws, the assignment never takes place and indice stays empty, which
        // is what the refused cases expect.
        EXPECT_EQ(indice, QString::fromLatin1(k.indice));
    }
    EXPECT_TRUE(boxes().shown().isEmpty());
}

TEST_P(IFBMTeste, AnItemThatDoesNotFitOrAnUnknownRateIsNotSent)
{
    TImpressoraDoCaixa_IFBM &c = modelo1();
    c.AbreDocumento(tdVenda, odRegistrar, 0, 0, false);
    c.VendeItem(item("1.00", 1));
    TImpProduto muitas = item("0.01", 10000);
    // The message says item 2 because one item was already accepted. The refusal comes before
    // anything is sent, so the device's list does not grow.
    EXPECT_EQ(MessageOf<EImpressoraFiscal>([&] { c.VendeItem(muitas); }),
              u8("Desculpe, o item 2 'CHOPE' não pode ser registrado na impressora fiscal: o campo quantidade (10000) "
                 "não cabe em 4 dígitos."));
    TImpProduto taxado = item("2.00", 1);
    taxado.Tributacao = QStringLiteral("C");
    taxado.Aliquota = 7;
    EXPECT_EQ(MessageOf<EImpressoraFiscal>([&] { c.VendeItem(taxado); }), u8("Alíquota de ICMS 7,00% não reconhecida."));
    // Both refusals left the coupon as it was: still open, with just the first item, one unit
    // counted as 1000 thousandths.
    ASSERT_EQ(dispositivo()->Estado().Itens.size(), 1);
    EXPECT_EQ(dispositivo()->Estado().Itens[0].Milesimos, 1000);
    c.Cancela(tdVenda, odRegistrar, 0, 0, QString());
}

TEST_P(IFBMTeste, ASaleAsTheJournalShowsIt)
{
    TImpressoraDoCaixa_IFBM &c = modelo1();
    const int coo = dispositivo()->Estado().Coo;
    // 2.5 x 1.00 plus 3 x 10.00 makes the 32.50 passed as subtotal, or 3250 cents in the cash
    // total. A subtotal that did not match the items would bring up a box, and the last check
    // wants none.
    TImpProduto fracao = item("1.00", 2.5);
    TImpProduto taxado = item("10.00", 3, 12, "Porção de fritas");
    taxado.Tributacao = QStringLiteral("C");
    taxado.Aliquota = 18;
    venda(c, {fracao, taxado}, cur("32.50"));
    const Emulada::TEstado &e = dispositivo()->Estado();
    EXPECT_EQ(e.Documento, Emulada::docNenhum);
    EXPECT_GT(e.Coo, coo);
    EXPECT_EQ(e.TotaisDasFormas[0], 3250);
    const QString jornal = bobina();
    EXPECT_TRUE(jornal.contains(QStringLiteral("PORCAO DE FRITAS"))) << jornal.toStdString();
    EXPECT_TRUE(jornal.contains(QStringLiteral("Dinheiro"))) << jornal.toStdString();
    EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();
}

TEST_P(IFBMTeste, TheServiceChargeIsSoldOnTheServiceProduct)
{
    struct Caso {
        const char *preco;
        qint64 milesimos, centavos;   // the service item on the device; milesimos 0: none
        const char *jornal;           // its line on the journal
        qint64 acrescimo;             // the coupon's surcharge in cents
        bool aviso;
    };
    // The charge is 4.35 each time. At 0.50 it is 8.7 units, so 8700 thousandths at 50 cents. At
    // 5.00 it would be less than one unit, and the item goes out as 4.350 at 1.00. With no price
    // there is nothing to sell it on: it becomes a surcharge of 435 cents, with a warning.
    const Caso casos[] = {
        {"0.50", 8700, 50, "SERVICO 8,700 x 0,50 II 4,35", 0, false},
        {"5.00", 4350, 100, "SERVICO 4,350 x 1,00 II 4,35", 0, false},
        {"0.00", 0, 0, "", 435, true},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.preco);
        boxes().clear();
        // Clears the product of the previous pass, since produtoDeServico inserts code 90 again
        // with another price.
        conn().Execute(QStringLiteral("DELETE FROM Produtos WHERE Código = 90"));
        produtoDeServico(k.preco);
        TImpressoraDoCaixa_IFBM &c = modelo1();
        // The journal keeps the lines of earlier passes, so the length is noted here and only the
        // text printed after it is searched. Otherwise the last case would find the SERVICO lines
        // of the first two.
        const qsizetype impresso = bobina().size();
        c.AbreDocumento(tdVenda, odRegistrar, 0, 0, false);
        c.VendeItem(item("43.50", 1));
        c.Totaliza(0, cur("43.50"), {}, {}, {}, {}, 10, cur("4.35"), {});
        const Emulada::TEstado &e = dispositivo()->Estado();
        ASSERT_EQ(e.Itens.size(), k.milesimos ? 2 : 1);
        if (k.milesimos) {
            EXPECT_EQ(e.Itens[1].Milesimos, k.milesimos);
            EXPECT_EQ(e.Itens[1].PrecoCentavos, k.centavos);
            EXPECT_EQ(e.Itens[1].TotalCentavos, 435);
            EXPECT_TRUE(bobina().mid(impresso).contains(QString::fromLatin1(k.jornal))) << bobina().toStdString();
        } else {
            EXPECT_FALSE(bobina().mid(impresso).contains(QStringLiteral("SERVICO"))) << bobina().toStdString();
        }
        EXPECT_EQ(e.AcrescimoCentavos, k.acrescimo);
        if (k.aviso) {
            ASSERT_EQ(boxes().shown().size(), 1);
            EXPECT_EQ(boxes().last().text, u8("O sub-total do pedido não corresponde ao sub-total informado.\r\n\r\n"
                                             "É recomendável que esta venda seja cancelada."));
        } else {
            EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();
        }
        // The coupon was totalled but neither paid nor closed; it has to go before the next pass
        // can open another on the same device.
        c.Cancela(tdVenda, odRegistrar, 0, 0, QString());
        caixa.reset();
    }
}

TEST_P(IFBMTeste, SurchargeAndDiscountAreNettedAndSmallDifferencesAbsorbed)
{
    struct Caso {
        const char *nome;
        const char *adicional;   // of the line: in the system's subtotal, not on the device
        const char *acrescimo, *desconto;
        qint64 ajuste;           // the device's surcharge (negative: discount), cents
        bool aviso;
    };
    // 5.00 less 8.00 goes out as one discount of 300 cents. In the other rows the line's addition
    // is missing from the device's subtotal: 20.02 against 20.00 is made up with a 2-cent
    // surcharge in silence, while 20.04 is made up too, but with a warning.
    const Caso casos[] = {
        {"acréscimo 5, desconto 8", "0", "5.00", "8.00", -300, false},
        {"0,02 abaixo", "0.02", "0", "0", 2, false},
        {"0,04 abaixo", "0.04", "0", "0", 4, true},
    };
    TImpressoraDoCaixa_IFBM &c = modelo1();
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        boxes().clear();
        c.AbreDocumento(tdVenda, odRegistrar, 0, 0, false);
        TImpProduto i = item("20.00", 1);
        i.ValorAdicional = cur(k.adicional);
        c.VendeItem(i);
        // The addition is counted in the subtotal given here although the device did not receive
        // it with the item, which is what creates the difference under test.
        c.Totaliza(0, cur("20.00") + cur(k.adicional), cur(k.acrescimo), cur(k.desconto), {}, {}, 0, {}, {});
        EXPECT_EQ(dispositivo()->Estado().AcrescimoCentavos, k.ajuste);
        EXPECT_EQ(boxes().shown().size(), k.aviso ? 1 : 0) << boxes().texts().join(u'|').toStdString();
        c.Cancela(tdVenda, odRegistrar, 0, 0, QString());
    }
}

TEST_P(IFBMTeste, ASilentDeviceIsAskedForAndTheSaleGoesOn)
{
    TImpressoraDoCaixa_IFBM &c = modelo1();
    // Each question follows one unanswered status request (two library calls).
    dispositivo()->Falhas().Silencio = 4;
    // Silencio is 4, so two requests go unanswered and two questions come up, each needing its
    // scripted Yes. The third attempt is answered and the sale runs to its end.
    boxes().answer({Funcoes::IDYES, Funcoes::IDYES});
    venda(c, {item("3.00", 1)}, cur("3.00"));
    ASSERT_EQ(boxes().shown().size(), 2) << boxes().texts().join(u'|').toStdString();
    for (const ShownBox &b : boxes().shown())
        EXPECT_EQ(b.text, u8("A impressora fiscal não responde.\r\n\r\nTentar novamente?"));
    EXPECT_EQ(dispositivo()->Estado().TotaisDasFormas[0], 300);

    // No, without a card transaction: the operation stops silently.
    boxes().clear();
    dispositivo()->Falhas().Silencio = 2;
    boxes().answer(Funcoes::IDNO);
    // The operation is given up with an EAbort carrying its standard message, not with a printer
    // error. The user sees the question and nothing more, and the program is not marked as ending.
    EXPECT_EQ(MessageOf<EAbort>([&] { c.AbreDocumento(tdVenda, odRegistrar, 0, 0, false); }), EAbort().message());
    EXPECT_EQ(boxes().shown().size(), 1);
    EXPECT_FALSE(Funcoes::ApplicationTerminating());
}

TEST_P(IFBMTeste, LowPaperWarnsUnlessInputIsBlocked)
{
    TImpressoraDoCaixa_IFBM &c = modelo1();
    const QString aviso = u8("Pouco papel detectado na impressora fiscal.\r\n\r\nPrepare-se para a troca da bobina.");
    dispositivo()->DefinePoucoPapel(10);
    EXPECT_TRUE(c.PoucoPapel());
    // Blocked input withholds the warning but not the work: the coupon opens all the same and must
    // be cancelled before the next one.
    Funcoes::MyBlockInput(true);
    c.AbreDocumento(tdVenda, odRegistrar, 0, 0, false);
    EXPECT_FALSE(boxes().texts().contains(aviso));
    c.Cancela(tdVenda, odRegistrar, 0, 0, QString());
    Funcoes::MyBlockInput(false);
    boxes().clear();
    c.AbreDocumento(tdVenda, odRegistrar, 0, 0, false);
    EXPECT_TRUE(boxes().texts().contains(aviso)) << boxes().texts().join(u'|').toStdString();
    c.Cancela(tdVenda, odRegistrar, 0, 0, QString());
    dispositivo()->DefinePoucoPapel(0);
    EXPECT_FALSE(c.PoucoPapel());
}

TEST_P(IFBMTeste, StatusErrorsRaiseAndAFullFiscalMemoryWarnsOnceIn33Seconds)
{
    TImpressoraDoCaixa_IFBM &c = modelo1();
    qint32 cupom = 0;
    // The device answers the next ComStatus commands with these status bytes, whatever the
    // command. End of paper is an error that raises, unlike the full memory tested next.
    dispositivo()->Falhas().St1 = 128;
    dispositivo()->Falhas().ComStatus = 1;
    EXPECT_EQ(MessageOf<EImpressoraFiscal>([&] { c.InternalNumeroDoCupom(cupom); }),
              u8("A impressora fiscal retornou a seguinte mensagem de erro: \r\n\n* Fim de papel, providencie uma nova fita"));

    const QString lotada = u8("A impressora fiscal retornou a seguinte mensagem de erro: \r\n\n* Memória fiscal lotada");
    // St1 must be cleared by hand: it keeps its value after the count runs out, and end of paper
    // would raise before the full memory could be seen.
    dispositivo()->Falhas().St1 = 0;
    dispositivo()->Falhas().St2 = 64;
    // One for each of the five InternalNumeroDoCupom calls that follow.
    dispositivo()->Falhas().ComStatus = 5;
    c.InternalNumeroDoCupom(cupom);
    // TDateTime counts in days, so seconds are divided by 86400. At 20 seconds the warning is
    // still held back, and the list keeps a single box.
    agora = agora + 20.0 / 86400.0;
    c.InternalNumeroDoCupom(cupom);
    EXPECT_EQ(boxes().texts(), QStringList{lotada});
    agora = agora + 14.0 / 86400.0;   // 34 seconds after the first
    c.InternalNumeroDoCupom(cupom);
    EXPECT_EQ(boxes().texts(), (QStringList{lotada, lotada}));
    // With input blocked it is neither shown nor remembered.
    Funcoes::MyBlockInput(true);
    agora = agora + 40.0 / 86400.0;
    c.InternalNumeroDoCupom(cupom);
    Funcoes::MyBlockInput(false);
    EXPECT_EQ(boxes().shown().size(), 2);
    // No time has passed since the blocked call, so a box now proves that the blocked one did not
    // restart the 33 seconds.
    c.InternalNumeroDoCupom(cupom);
    EXPECT_EQ(boxes().shown().size(), 3);

    // The paper-low bit has no text of its own: beside a full memory the answer stays a warning.
    boxes().clear();
    agora = agora + 40.0 / 86400.0;
    dispositivo()->Falhas().St1 = Emulada::St1PoucoPapel;
    dispositivo()->Falhas().St2 = Emulada::St2MemoriaFiscalLotada;
    dispositivo()->Falhas().ComStatus = 1;
    // The answer carries a bit from each status byte, and still nothing is raised: the coupon
    // number is read and the box is the only sign.
    EXPECT_EQ(MessageOf<EImpressoraFiscal>([&] { c.InternalNumeroDoCupom(cupom); }), NoError);
    EXPECT_EQ(boxes().texts(), QStringList{lotada});
}

TEST_P(IFBMTeste, CashInAndOutGoOutAsDecimalTexts)
{
    TImpressoraDoCaixa_IFBM &c = modelo1();
    // Two entries of the same form go in one call, one of them below 1, which travels without a
    // digit before the comma.
    TAInfoRecebimento valores;
    valores << TInfoRecebimento{0, 1, cur("10.50")} << TInfoRecebimento{0, 1, cur("0.50")};
    c.Suprimento(valores);
    c.Sangria({TInfoRecebimento{0, 1, cur("3.25")}});
    const QString jornal = bobina();
    EXPECT_TRUE(jornal.contains(QStringLiteral("10,50"))) << jornal.toStdString();
    EXPECT_TRUE(jornal.contains(QStringLiteral("0,50"))) << jornal.toStdString();
    EXPECT_TRUE(jornal.contains(QStringLiteral("3,25"))) << jornal.toStdString();
    EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();
}

TEST_P(IFBMTeste, ANonFiscalReceiptTheDeviceRefusesIsAnError)
{
    TImpressoraDoCaixa_IFBM &c = modelo1();
    c.RecebimentoNaoFiscal(0, 2, 1, cur("12.00"));
    EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();
    // The system's totalizers were named in the printer's free slots.
    const auto &nomes = dispositivo()->Programacao().Totalizadores;
    const auto recebimentos = std::find(nomes.begin(), nomes.end(), QStringLiteral("Recebimentos"));
    // Must stop the test when the name is missing, because the iterator is used below to work out
    // the slot's index in TotaisNaoFiscais.
    ASSERT_NE(recebimentos, nomes.end());
    for (const char *nome : {"Adiantamento", "Pagamentos", "Suprimento", "Sangria"})
        EXPECT_NE(std::find(nomes.begin(), nomes.end(), u8(nome)), nomes.end()) << nome;
    EXPECT_EQ(dispositivo()->Estado().TotaisNaoFiscais[size_t(recebimentos - nomes.begin())], 1200);
    // Taken after the accepted receipt, so that an unchanged number after the refusal shows that
    // no second document was issued.
    const int coo = dispositivo()->Estado().Coo;
    // The printer refuses the next receipt: that is said, not taken for printed.
    dispositivo()->Falhas().St2 = Emulada::St2ComandoNaoExecutado;
    dispositivo()->Falhas().ComStatus = 1;
    EXPECT_EQ(MessageOf<EImpressoraFiscal>([&] { c.RecebimentoNaoFiscal(0, 2, 1, cur("5.00")); }),
              u8("A impressora fiscal retornou a seguinte mensagem de erro: \r\n\n* Comando não executado"));
    EXPECT_EQ(dispositivo()->Estado().Coo, coo);
    EXPECT_EQ(dispositivo()->Estado().TotaisNaoFiscais[size_t(recebimentos - nomes.begin())], 1200);
}

TEST_P(IFBMTeste, ACouponThePrinterWillNotCancelIsClosedAndThenCancelled)
{
    TImpressoraDoCaixa_IFBM &c = modelo1();
    const int cancelados = dispositivo()->Estado().CuponsCancelados;
    c.InternalAbreCupom();
    // Only the first attempt is refused. The driver then closes the coupon and tries again, and
    // that second cancellation is the one counted.
    dispositivo()->Falhas().RecusaCancelamento = 1;
    c.InternalCancelaCupom();
    EXPECT_EQ(dispositivo()->Estado().Documento, Emulada::docNenhum);
    EXPECT_EQ(dispositivo()->Estado().CuponsCancelados, cancelados + 1);

    // Refused again after closing: the coupon stays a sale, and that is an error.
    c.InternalAbreCupom();
    dispositivo()->Falhas().RecusaCancelamento = 2;
    EXPECT_NE(MessageOf<EImpressoraFiscal>([&] { c.InternalCancelaCupom(); }), NoError);
    // The one extra cancellation is still that of the first coupon; the second added nothing.
    EXPECT_EQ(dispositivo()->Estado().CuponsCancelados, cancelados + 1);
}

TEST_P(IFBMTeste, AReportGoesOutInBlocksOfAbout570Characters)
{
    TImpressoraDoCaixa_IFBM &c = modelo1();
    QStringList linhas;
    // Each line has 9 characters, so the 100 lines and their 99 breaks make 999, more than one
    // block can carry. Finding the first and last lines on the journal shows that the text went on
    // past the first block.
    for (int i = 0; i < 100; ++i) linhas << QStringLiteral("LINHA %1").arg(i, 3, 10, QChar(u'0'));
    c.ImprimeRelatorio(QString(), linhas.join(u'\n'));
    const QString jornal = bobina();
    EXPECT_TRUE(jornal.contains(QStringLiteral("LINHA 000")));
    EXPECT_TRUE(jornal.contains(QStringLiteral("LINHA 099")));
    EXPECT_EQ(dispositivo()->Estado().Documento, Emulada::docNenhum);
}

// The NAK ends the program: run in a child process of this test binary.
TEST_P(IFBMTeste, ANakEndsTheProgramAfterItsBox)
{
    // In this style the child runs the test binary again from the start of this test instead of
    // going on from a fork, so it builds its own printer and emulated device.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TImpressoraDoCaixa_IFBM &c = modelo1();
    // The child's exit code and error stream are all that can be checked from here, so the box
    // text is copied to std::cerr. If the call returned, the child would leave with code 3 and the
    // test would fail.
    EXPECT_EXIT(
        {
            boxes().onShow = [](const ShownBox &b) { std::cerr << b.text.toStdString() << std::endl; };
            dispositivo()->Falhas().Nak = 1;
            qint32 cupom = 0;
            c.InternalNumeroDoCupom(cupom);
            std::cerr << "continuou" << std::endl;
            std::exit(3);
        },
        // The whole box, its line breaks as any two characters.
        ::testing::ExitedWithCode(0),
        "Atenção!!!..A impressora fiscal retornou NAK, um erro irrecuperável\\.....O programa será encerrado\\.");
}

// TEST_P tests do not run until their fixture is instantiated; the plain IFBMFormatos tests above
// do not depend on this.
INSTANTIATE_ENGINES(IFBMTeste);
