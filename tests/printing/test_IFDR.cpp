// The fiscal printer of model 20 against the emulated device: the library's settings, the
// status check with the extended errors, the item fields by firmware, the refusals made before
// anything is sent, a sale as the journal shows it, reports and their time limit, non-fiscal
// receipts, the printer brought to rest at start, and the end of the program on a NAK.

#include "test_IFDRComum.h"

#include <iostream>

using namespace ifdr;

// =============================================================================================
// Texts and formats, without a device

TEST(IFDRFormatos, ReturnCodesStatusBitsAndExtendedErrorsHaveTheirTexts)
{
    // Zero and the listed negative codes have a text. The last two rows pin the other side: a
    // success code (1) and a negative code absent from the table (-9) both give an empty string.
    const std::pair<int, const char *> retornos[] = {
        {0, "Erro de comunicação, a função nao consegue enviar o comando"},
        {-1, "Erro de execução da função"},
        {-3, "Alíquota não programada no ECF"},
        {-4, "A chave/valor no registry não foi encontada"},
        {-8, "Erro ao criar/gravar no arquivo STATUS.TXT ou RETORNO.TXT."},
        {1, ""},
        {-9, ""},
    };
    for (const auto &[codigo, texto] : retornos) EXPECT_EQ(TImpressoraDoCaixa_IFDR::TextoDoRetorno(codigo), u8(texto)) << codigo;

    // Each row sets a single bit in one of the two bytes. The order of the rows matters too: the
    // first byte runs from its high bit down, then the second byte, which is the order in which
    // the combined check below expects the texts.
    const std::tuple<int, int, const char *> bits[] = {
        {128, 0, "* Papel Acabou"},          {64, 0, "* O papel está acabando"}, {32, 0, "* Erro no relógio"},
        {16, 0, "* Impressora em erro"},     {8, 0, "* Falta o ESC no comando"}, {4, 0, "* Não existe o comando"},
        {1, 0, "* Parâmetro errado"},        {0, 128, "* Parâmetro inválido"},   {0, 64, "* MF lotada"},
        {0, 32, "* Erro na RAM"},            {0, 16, "* Alíquota não programada"}, {0, 8, "* Não cabe mais alíquota"},
        {0, 4, "* Cancelamento não permitido"}, {0, 2, "* CNPJ não programado"}, {0, 1, "* Comando não executado"},
    };
    QString todos;
    // Each text comes with a newline before it, so joining the single results in row order gives
    // exactly what a status with all the bits set must return.
    for (const auto &[st1, st2, texto] : bits) {
        EXPECT_EQ(TImpressoraDoCaixa_IFDR::TextoDoStatus(st1, st2, true), u'\n' + u8(texto)) << texto;
        todos += u'\n' + u8(texto);
    }
    // Bit 2 of the first byte is not read; command-not-executed only in a strict check.
    EXPECT_EQ(TImpressoraDoCaixa_IFDR::TextoDoStatus(255, 255, true), todos);
    EXPECT_EQ(TImpressoraDoCaixa_IFDR::TextoDoStatus(2, 1, false), QString());

    // A known code shows two digits and its text, so 0 gives "00 IF em modo...". A code with no
    // text in the table that the flag selects becomes four bare digits: 99 gives "0099", and 10
    // gives "0010" when the restaurant table is asked.
    const std::tuple<int, bool, const char *> erros[] = {
        {99, false, "0099"},
        {0, false, "00 IF em modo Manutenção. Foi ligada sem o Jumper de Operação"},
        {17, false, "17 \"Estouro\" de capacidade numérica (overflow)"},
        {90, false, "90 Sequência de validação de número de série inválida"},
        {61, true, "61 Produto não cadastrado no cardápio"},
        {81, true, "81 Banco não cadastrado"},
        {10, true, "0010"},   // only in the fiscal table
    };
    for (const auto &[codigo, restaurante, texto] : erros)
        EXPECT_EQ(TImpressoraDoCaixa_IFDR::TextoDoErroExtendido(codigo, restaurante), u8(texto)) << codigo;
}

TEST(IFDRFormatos, TheItemGoesThroughTheFunctionOfTheFirmware)
{
    // One sale and what must come of it: either the full call, function name first and then its
    // fields, or a refusal text. In each row one of chamada and erro is empty.
    struct Caso {
        const char *firmware;
        const char *preco;
        double qde;
        QStringList chamada;   // empty: refused
        const char *erro;
    };
    // The description field has a fixed width: the 5 letters of CHOPE and 24 blanks.
    const QString descricao = QStringLiteral("CHOPE").leftJustified(29);
    // Firmware "0" goes through VendeItem1Lin13Dig, "0310" through VendeItem with two extra
    // fields. A fractional quantity travels in thousandths on seven digits (1.5 is "0001500"), a
    // whole one on four digits (3 is "0003"), the price in cents on eight (2.00 is "00000200").
    // The refusals are one digit too long: 10000 needs five, and 1000000.00 is 100000000 cents,
    // nine digits.
    const Caso casos[] = {
        {"0", "2.00", 1.5,
         {"VendeItem1Lin13Dig", "0000000000012", descricao, "II", "0001500", "00000200", "D", "0000"}, ""},
        {"0", "2.00", 3, {"VendeItem1Lin13Dig", "0000000000012", descricao, "II", "0003", "00000200", "D", "0000"}, ""},
        {"0310", "2.00", 1.5,
         {"VendeItem", "0000000000012", descricao, "II", "F", "0001500", "2", "00000200", "$", "0000"}, ""},
        {"0310", "0.01", 10000, {},
         "Desculpe, o item 1 'CHOPE' não pode ser registrado na impressora fiscal: o campo quantidade (10000) "
         "não cabe em 4 dígitos."},
        {"0", "1000000.00", 1, {},
         "Desculpe, o item 1 'CHOPE' não pode ser registrado na impressora fiscal: o campo preço unitário "
         "(100000000) não cabe em 8 dígitos."},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.firmware) + " " + c.preco);
        TImpProduto p = item(c.preco, c.qde);
        // The refusal text quotes this number ("o item 1"), so it has to be set before the call is
        // built.
        p.Item = 1;
        p.PrecoTotal = p.Preco * p.QDE;
        QStringList chamada;
        // The assignment happens only if ChamadaDaVenda returns. When it raises, chamada stays
        // empty, which is what the refused rows expect.
        const QString erro = MessageOf<EImpressoraFiscal>([&] {
            chamada = TImpressoraDoCaixa_IFDR::ChamadaDaVenda(p, QStringLiteral("II"), QString::fromLatin1(c.firmware), true);
        });
        // An empty erro in the row means that nothing may be raised, which MessageOf reports as
        // NoError.
        EXPECT_EQ(erro, *c.erro ? u8(c.erro) : NoError);
        EXPECT_EQ(chamada, c.chamada);
    }
}

TEST(IFDRFormatos, ReportLinesArePlainAndFitTheLine)
{
    // Three rules in one line: accents are dropped, the tab becomes a single blank and the blanks
    // at the end go.
    EXPECT_EQ(TImpressoraDoCaixa_IFDR::LinhaDoRelatorio(u8("Ação\tfinal   ")), QStringLiteral("Acao final"));
    // An empty line still becomes one blank, so a blank line of a report is never sent as an empty
    // text.
    EXPECT_EQ(TImpressoraDoCaixa_IFDR::LinhaDoRelatorio(QString()), QStringLiteral(" "));
    EXPECT_EQ(TImpressoraDoCaixa_IFDR::LinhaDoRelatorio(QString(60, u'x')), QString(48, u'x'));
}

// =============================================================================================
// Against the emulated device

TEST_P(IFDRTeste, TheStartReadsTheLibrarysSettingsAndKeepsItFromActingAlone)
{
    TImpressoraDoCaixa_IFDR &c = modelo20();
    // The folder comes back with a slash at its end, although the test's own folder name has none.
    EXPECT_EQ(c.PastaDaBiblioteca(), pasta + u'/');
    EXPECT_EQ(c.VersaoDoFirmware(), QStringLiteral("0310"));
    EXPECT_FALSE(c.EhRestaurante());
    EXPECT_GT(c.ImpressoraFiscal, 0);
    const QString ini = leConfiguracao();
    EXPECT_TRUE(ini.contains(QStringLiteral("AbrirDiaFiscal=0"))) << ini.toStdString();
    EXPECT_TRUE(ini.contains(QStringLiteral("ZAutomatica=0"))) << ini.toStdString();
    // Together with the two checks above, this shows that the old value was replaced and not
    // merely followed by a second entry for the same key.
    EXPECT_FALSE(ini.contains(QStringLiteral("AbrirDiaFiscal=1"))) << ini.toStdString();
    // The start also registers the printer in the database, in a single row whose Fabricante is
    // the model number.
    const auto linhas = conn().Select(u8("SELECT Fabricante FROM ImpressorasFiscais")).rows;
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_EQ(linhas[0][0].toInt(), 20);
    caixa.reset();

    // Without the section nothing is read or written.
    configuracao(QStringLiteral("[Outra]\r\nPath=/tmp\r\n"));
    // A second start, on the settings just written. The checks from here on use d, since the
    // driver behind c was let go by the reset.
    TImpressoraDoCaixa_IFDR &d = modelo20();
    EXPECT_EQ(d.PastaDaBiblioteca(), QString());
    EXPECT_EQ(leConfiguracao(), QStringLiteral("[Outra]\r\nPath=/tmp\r\n"));
    EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();
}

TEST_P(IFDRTeste, WithoutItsLibraryThereIsNoDriver)
{
    // The locator ignores the name it is asked for and always answers with a null string, so
    // neither model can find its library.
    Plataforma::TBibliotecaFiscal::DefineLocalizador([](const QString &) { return QString(); });
    for (const bool restaurante : {false, true}) {
        const QString erro = MessageOf<EImpressoraFiscal>([&] {
            if (restaurante) modelo21();
            else modelo20();
        });
        EXPECT_EQ(erro, u8("A biblioteca de impressão DARUMA32.DLL não foi encontrada.")) << restaurante;
    }
    // The failed starts must leave no half-made driver behind in the fixture.
    EXPECT_EQ(caixa, nullptr);
}

TEST_P(IFDRTeste, AStatusErrorEndsWithTheExtendedErrorAndPaperRunningLowOnlyWarns)
{
    TImpressoraDoCaixa_IFDR &c = modelo20();
    // Only there to receive the answer. InternalNumeroDoCupom serves in this test as a command
    // that is followed by the status check, and the number it reads is not looked at.
    qint32 cupom = 0;
    struct Caso {
        int st1, st2, extendido;
        const char *mensagem;   // raised
    };
    // The extended error is added on a line of its own, as the bare number when it has no text (99
    // gives "0099"). An extended code of 0 adds nothing, even though 0 has a text in the fiscal
    // table.
    const Caso casos[] = {
        {Emulada::St1ImpressoraEmErro, 0, 99,
         "A impressora fiscal retornou a seguinte mensagem de erro: \r\n\n* Impressora em erro\n\nErro extendido: 0099"},
        {0, Emulada::St2AliquotaNaoProgramada, 18,
         "A impressora fiscal retornou a seguinte mensagem de erro: \r\n\n* Alíquota não programada\n\n"
         "Erro extendido: 18 Selecionado totalizador tributado com alíquota de imposto não definida"},
        {0, Emulada::St2MemoriaFiscalLotada, 0,
         "A impressora fiscal retornou a seguinte mensagem de erro: \r\n\n* MF lotada"},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.mensagem);
        // The faults are set anew for each row because they hold for one command only: after the
        // loop the same call succeeds although nobody puts St1 and St2 back.
        dispositivo()->Falhas().St1 = k.st1;
        dispositivo()->Falhas().St2 = k.st2;
        dispositivo()->Falhas().ComStatus = 1;
        dispositivo()->Falhas().ErroExtendido = k.extendido;
        EXPECT_EQ(MessageOf<EImpressoraFiscal>([&] { c.InternalNumeroDoCupom(cupom); }), u8(k.mensagem));
    }

    // Paper running low: a warning, quiet for 33 seconds while it repeats.
    const QString aviso = u8("A impressora fiscal retornou a seguinte mensagem de erro: \r\n\n* O papel está acabando");
    dispositivo()->DefinePoucoPapel(5);
    EXPECT_TRUE(c.PoucoPapel());
    // Nothing is raised for this bit alone. The warning goes to a message box, and this first call
    // starts the quiet time.
    EXPECT_EQ(MessageOf<EImpressoraFiscal>([&] { c.InternalNumeroDoCupom(cupom); }), NoError);
    // TDateTime counts in days, so seconds are divided by 86400. At 20 seconds the repeated
    // warning is still held back, hence the single box below.
    agora = agora + 20.0 / 86400.0;
    c.InternalNumeroDoCupom(cupom);
    EXPECT_EQ(boxes().texts(), QStringList{aviso});
    // Now 34 seconds after the first box, past the 33, so a second one appears. The time runs from
    // the last box shown and not from the call at 20 seconds; otherwise only 14 seconds would have
    // passed and the warning would stay quiet.
    agora = agora + 14.0 / 86400.0;
    c.InternalNumeroDoCupom(cupom);
    EXPECT_EQ(boxes().texts(), (QStringList{aviso, aviso}));
    dispositivo()->DefinePoucoPapel(0);
    EXPECT_FALSE(c.PoucoPapel());

    // A return code below 1 raises its text.
    dispositivo()->Falhas().Silencio = 1;
    // A silent device comes out as return code 0, whose text in the return table is wrapped in
    // this message and closed with a full stop.
    EXPECT_EQ(MessageOf<EImpressoraFiscal>([&] { c.InternalNumeroDoCupom(cupom); }),
              u8("Desculpe, o controlador da impressora fiscal retornou a seguinte mensagem: \r\n\r\n"
                 "Erro de comunicação, a função nao consegue enviar o comando."));
}

TEST_P(IFDRTeste, FirmwareZeroSellsThroughTheOldFunctionAndASaleReachesTheJournal)
{
    // Set before the driver starts, so that the version it reports and the function it sells
    // through are those of firmware 0.
    firmware("0");
    TImpressoraDoCaixa_IFDR &c = modelo20();
    EXPECT_EQ(c.VersaoDoFirmware(), QStringLiteral("0"));
    // A taxed item beside the exempt-style "II" one: 18% under "C" must reach the journal as the
    // printer's own index "01". The accented name checks that the description is sent without
    // accents.
    TImpProduto taxado = item("10.00", 3, 12, "Porção de fritas");
    taxado.Tributacao = QStringLiteral("C");
    taxado.Aliquota = 18;
    // 1.5 x 2.00 is 3.00 and 3 x 10.00 is 30.00, so the payment of 33.00 covers the coupon
    // exactly. The device keeps the total in cents, 3300.
    venda(c, {item("2.00", 1.5), taxado}, cur("33.00"));
    const Emulada::TEstado &e = dispositivo()->Estado();
    EXPECT_EQ(e.Documento, Emulada::docNenhum);
    EXPECT_EQ(e.TotaisDasFormas[0], 3300);
    const QString jornal = bobina();
    EXPECT_TRUE(jornal.contains(QStringLiteral("ITEM 001 0000000000012 CHOPE 1,500 x 2,00 II 3,00"))) << jornal.toStdString();
    EXPECT_TRUE(jornal.contains(QStringLiteral("PORCAO DE FRITAS 3,000 x 10,00 01 30,00"))) << jornal.toStdString();
    EXPECT_TRUE(jornal.contains(QStringLiteral("PAGAMENTO Dinheiro 33,00"))) << jornal.toStdString();
    EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();
}

TEST_P(IFDRTeste, WhatDoesNotFitOrThePrinterLacksIsRefusedBeforeSending)
{
    TImpressoraDoCaixa_IFDR &c = modelo20();
    c.AbreDocumento(tdVenda, odRegistrar, 0, 0, false);
    // One good item goes first. It makes the refused quantity below count as item 2, and it is the
    // only item the device may hold at the end.
    c.VendeItem(item("1.00", 1));
    struct Caso {
        TImpProduto produto;
        const char *erro;
    };
    TImpProduto muitas = item("0.01", 10000);
    TImpProduto icms = item("2.00", 1);
    icms.Tributacao = QStringLiteral("C");
    icms.Aliquota = 7;
    // 18% is accepted under "C" in the sale test above but refused here under "S": a rate is
    // looked up within its own tax, so a match in the other one does not count.
    TImpProduto iss = item("2.00", 1);
    iss.Tributacao = QStringLiteral("S");
    iss.Aliquota = 18;
    TImpProduto codigo = item("2.00", 1);
    codigo.Tributacao = QStringLiteral("F");
    const Caso casos[] = {
        {muitas, "Desculpe, o item 2 'CHOPE' não pode ser registrado na impressora fiscal: o campo quantidade (10000) "
                 "não cabe em 4 dígitos."},
        {icms, "Alíquota de ICMS 7,00% não reconhecida."},
        {iss, "Alíquota de ISS 18,00% não reconhecida."},
        {codigo, "Alíquota 'F' não reconhecida."},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.erro);
        EXPECT_EQ(MessageOf<EImpressoraFiscal>([&] { c.VendeItem(k.produto); }), u8(k.erro));
    }
    // None of the four refusals reached the device, and the coupon is still open with its first
    // item.
    ASSERT_EQ(dispositivo()->Estado().Itens.size(), 1);
    // The coupon has to be closed before the cash-in checks, which start from a printer with no
    // document open.
    c.Cancela(tdVenda, odRegistrar, 0, 0, QString());
    EXPECT_EQ(dispositivo()->Estado().Documento, Emulada::docNenhum);

    // A cash-in beyond its 8 digits of cents is not cut either.
    const int coo = dispositivo()->Estado().Coo;
    // 1000000.00 is 100000000 cents, nine digits. The whole amount is refused, since dropping a
    // digit would record a different value.
    EXPECT_EQ(MessageOf<EImpressoraFiscal>([&] { c.Suprimento({TInfoRecebimento{0, 1, cur("1000000.00")}}); }),
              u8("Desculpe, o valor 1.000.000,00 não cabe nos 8 dígitos da impressora fiscal."));
    // An unchanged counter shows that no document was started for the refused amount. The two
    // smaller ones that follow show that the printer still works after it.
    EXPECT_EQ(dispositivo()->Estado().Coo, coo);
    c.Suprimento({TInfoRecebimento{0, 1, cur("10.50")}});
    c.Sangria({TInfoRecebimento{0, 1, cur("3.25")}});
    EXPECT_TRUE(bobina().contains(QStringLiteral("SUPRIMENTO Dinheiro 10,50")));
    EXPECT_TRUE(bobina().contains(QStringLiteral("SANGRIA 3,25")));
}

TEST_P(IFDRTeste, OnlyCardFormsGoByThePrintersList)
{
    TImpressoraDoCaixa_IFDR &c = modelo20();
    const std::pair<qint16, const char *> casos[] = {
        {-1, "DINHEIRO"},      // a form that is not a card goes under its own name
        {-2, "CHEQUE"},
        {-3, "Cartao"},        // a card the printer does not know
        {-4, "CONVENIO"},      // a plan without a form
        {0, "Adiantamento"},
    };
    for (const auto &[codigo, nome] : casos) EXPECT_EQ(c.FormaDePagamentoDaImpressora(codigo), u8(nome)) << codigo;
    // A card the printer knows goes by the printer's spelling.
    Emulada::TProgramacao p = dispositivo()->Programacao();
    // p is a copy, so the change reaches the device only through Programa.
    p.FormasDePagamento[3] = QStringLiteral("Visa Credito");
    dispositivo()->Programa(p);
    // A new driver is started after the change to the list. The same code -3 that gave "Cartao"
    // above now gives the printer's spelling.
    TImpressoraDoCaixa_IFDR &d = modelo20();
    EXPECT_EQ(d.FormaDePagamentoDaImpressora(-3), QStringLiteral("Visa Credito"));
}

TEST_P(IFDRTeste, NonFiscalReceiptsUseTheFixedSlotsAndARefusalIsAnError)
{
    TImpressoraDoCaixa_IFDR &c = modelo20();
    // The second argument picks the kind of receipt: 2 lands in "Recebimentos" here, and 4 further
    // down goes to the cash-in slot.
    c.RecebimentoNaoFiscal(0, 2, 1, cur("12.00"));
    EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();
    // The printer's slots 1 and 2 are its cash-out and cash-in: only the others were named.
    const auto &nomes = dispositivo()->Programacao().Totalizadores;
    for (const char *nome : {"Adiantamento", "Recebimentos", "Pagamentos"})
        EXPECT_NE(std::find(nomes.begin(), nomes.end(), u8(nome)), nomes.end()) << nome;
    // Both spellings are searched for because the comparison is exact and would miss a name
    // written in the other case.
    for (const char *nome : {"Suprimento", "Sangria", "SANGRIA", "SUPRIMENTO"})
        EXPECT_EQ(std::find(nomes.begin(), nomes.end(), u8(nome)), nomes.end()) << nome;
    // Names and totals share their index, so the position of the name finds its total: 12.00 is
    // 1200 cents.
    const auto recebimentos = std::find(nomes.begin(), nomes.end(), QStringLiteral("Recebimentos"));
    EXPECT_EQ(dispositivo()->Estado().TotaisNaoFiscais[size_t(recebimentos - nomes.begin())], 1200);
    // A cash-in receipt goes to the printer's own slot.
    c.RecebimentoNaoFiscal(0, 4, 1, cur("5.00"));
    EXPECT_TRUE(bobina().contains(QStringLiteral("SUPRIMENTO Dinheiro 5,00"))) << bobina().toStdString();

    const int coo = dispositivo()->Estado().Coo;
    dispositivo()->Falhas().St2 = Emulada::St2ComandoNaoExecutado;
    dispositivo()->Falhas().ComStatus = 1;
    // This bit is reported only by a strict status check, so the error shows that the receipt is
    // sent under one. Without it the refusal would pass for a printed receipt.
    EXPECT_EQ(MessageOf<EImpressoraFiscal>([&] { c.RecebimentoNaoFiscal(0, 2, 1, cur("5.00")); }),
              u8("A impressora fiscal retornou a seguinte mensagem de erro: \r\n\n* Comando não executado"));
    EXPECT_EQ(dispositivo()->Estado().Coo, coo);
}

TEST_P(IFDRTeste, AReportGoesLineByLineAndStopsAfterNineMinutesStillClosed)
{
    TImpressoraDoCaixa_IFDR &c = modelo20();
    QStringList linhas;
    for (int i = 0; i < 20; ++i) linhas << QStringLiteral("LINHA %1").arg(i, 2, 10, QChar(u'0'));
    c.ImprimeRelatorio(u8("Título"), linhas.join(u'\n'));
    QString jornal = bobina();
    EXPECT_TRUE(jornal.contains(QStringLiteral("LINHA 00\nLINHA 01\n"))) << jornal.toStdString();
    EXPECT_TRUE(jornal.contains(QStringLiteral("LINHA 19\nFIM RELATORIO GERENCIAL"))) << jornal.toStdString();
    // The expected title goes through the same steps as any report line: no accent, padded within
    // 48 columns, then without the blanks at its end.
    QString titulo = Funcoes::PadC(QStringLiteral("Titulo"), 48);
    while (titulo.endsWith(u' ')) titulo.chop(1);
    EXPECT_TRUE(jornal.contains(titulo + u'\n')) << jornal.toStdString();

    // Each line takes two minutes: the fifth passes nine minutes, the time-out line follows it.
    const qsizetype antes = bobina().size();
    ImpressoraDoCaixa_IF::SetRelogio([this] {
        const TDateTime t = agora;
        agora = agora + 2.0 / (24.0 * 60.0);
        return t;
    });
    c.ImprimeRelatorio(QString(), linhas.join(u'\n'));
    jornal = bobina().mid(antes);
    EXPECT_TRUE(jornal.contains(QStringLiteral("LINHA 04\nERRO: Tempo limite para impressao excedido.\n"
                                               "FIM RELATORIO GERENCIAL")))
        << jornal.toStdString();
    EXPECT_FALSE(jornal.contains(QStringLiteral("LINHA 05"))) << jornal.toStdString();
    // Running out of time still closes the report, so the next document does not find the printer
    // busy.
    EXPECT_EQ(dispositivo()->Estado().Documento, Emulada::docNenhum);
}

TEST_P(IFDRTeste, TheStartBringsThePrinterToRestAndAFailureDoesNotStopIt)
{
    // prepara acts straight on the device while no driver is running, leaving it as an interrupted
    // program would. confere then sees the device after the start, with only the journal written
    // by that start.
    struct Caso {
        const char *nome;
        std::function<void(Emulada &)> prepara;
        std::function<void(Emulada &, const QString &jornal)> confere;
    };
    // A complete paid sale made without the driver: 1000 thousandths at 450 cents, paid with 450.
    // The linked receipt below needs a finished coupon with a "Dinheiro" payment to refer to.
    auto vendaDireta = [](Emulada &d) {
        d.AbreCupom(QString());
        d.VendeItem(QStringLiteral("1"), QStringLiteral("CHOPE"), QStringLiteral("II"), 1000, 450, 0);
        d.IniciaFechamento(0);
        d.EfetuaPagamento(QStringLiteral("Dinheiro"), 450);
        d.TerminaFechamento(QString());
    };
    const Caso casos[] = {
        {"cupom aberto", [](Emulada &d) { d.AbreCupom(QString()); },
         [](Emulada &d, const QString &j) {
             EXPECT_EQ(d.Estado().Documento, Emulada::docNenhum);
             EXPECT_TRUE(j.contains(QStringLiteral("CUPOM CANCELADO"))) << j.toStdString();
         }},
        {"relatório aberto", [](Emulada &d) { d.RelatorioGerencial(QStringLiteral("ABERTO")); },
         [](Emulada &d, const QString &j) {
             EXPECT_EQ(d.Estado().Documento, Emulada::docNenhum);
             EXPECT_TRUE(j.contains(QStringLiteral("FIM RELATORIO GERENCIAL")));
         }},
        {"comprovante vinculado aberto",
         [vendaDireta](Emulada &d) {
             vendaDireta(d);
             d.AbreComprovanteVinculado(QStringLiteral("Dinheiro"), 0, 0);
         },
         [](Emulada &d, const QString &j) {
             EXPECT_EQ(d.Estado().Documento, Emulada::docNenhum);
             EXPECT_TRUE(j.contains(QStringLiteral("FIM COMPROVANTE NAO FISCAL VINCULADO")));
         }},
        {"leitura X pendente", [](Emulada &d) { d.Falhas().XPendente = true; },
         [](Emulada &d, const QString &j) {
             EXPECT_FALSE(d.Falhas().XPendente);
             EXPECT_TRUE(j.contains(QStringLiteral("LEITURA X")));
         }},
        // The day with movement has passed: the printer and the computer are a day ahead.
        {"redução Z pendente",
         [this](Emulada &d) {
             // The device's clock and the test's clock move together by one day (1.0 in
             // TDateTime), so the two still agree. Neither is put back, and the last row therefore
             // runs on the shifted day: keep this in mind when adding or moving rows.
             d.DefineRelogio([] { return QDateTime::currentDateTime().addDays(1); });
             agora = agora + 1.0;
         },
         [](Emulada &d, const QString &j) {
             EXPECT_EQ(d.Estado().Dia, Emulada::dfReducaoFeita);
             EXPECT_TRUE(j.contains(QStringLiteral("REDUCAO Z")));
         }},
        // Without paper the pending X reading fails: the start goes on without it.
        {"falha",
         [](Emulada &d) {
             d.Falhas().XPendente = true;
             d.DefineSemPapel(true);
         },
         [](Emulada &d, const QString &j) {
             // The flag still being set shows that the reading remains due, to be made by a later
             // start.
             EXPECT_TRUE(d.Falhas().XPendente);
             EXPECT_FALSE(j.contains(QStringLiteral("LEITURA X")));
             // The paper and the flag are put right here so that the fault does not outlast its
             // row.
             d.DefineSemPapel(false);
             d.Falhas().XPendente = false;
         }},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        boxes().clear();
        // The driver of the previous row is released before the device is prepared, so that
        // modelo20() below is a real start on that state.
        caixa.reset();
        k.prepara(*dispositivo());
        // Taken after prepara, so that neither its own printing nor that of earlier rows can
        // satisfy a check or, in the last row, break the one that wants no LEITURA X.
        const qsizetype antes = bobina().size();
        // It catches the general Exception and not just the printer's own class: no error of that
        // family may escape from the start, even in the row without paper.
        EXPECT_EQ(MessageOf<Exception>([&] { modelo20(); }), NoError);
        k.confere(*dispositivo(), bobina().mid(antes));
        EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();
    }
}

TEST_P(IFDRTeste, ALinkedReceiptAndTheDrawer)
{
    TImpressoraDoCaixa_IFDR &c = modelo20();
    // The linked receipt needs a coupon to belong to. Its number is read from the device below,
    // and its value is that of the payment, 2 x 4.50.
    venda(c, {item("4.50", 2)}, cur("9.00"));
    const int cupom = dispositivo()->Estado().CooDoUltimoCupom;
    EXPECT_TRUE(c.AbreComprovanteVinculado(cupom, 1, cur("9.00")));
    EXPECT_TRUE(c.LinhaComprovanteVinculado(u8("Via do cliente")));
    EXPECT_TRUE(c.FechaComprovanteVinculado());
    const QString jornal = bobina();
    EXPECT_TRUE(jornal.contains(QStringLiteral("Via do cliente\nFIM COMPROVANTE NAO FISCAL VINCULADO"))) << jornal.toStdString();
    // No call in this test asks for the drawer, so it was opened in the course of the sale or of
    // the receipt.
    EXPECT_GT(dispositivo()->Estado().Gaveta, 0);
}

TEST_P(IFDRTeste, TheFactoryMakesModels20And21)
{
    // From here the driver comes from the program's own search, which goes by the computer's row
    // in the database, and not from the fixture's modelo20() and modelo21().
    ImpressoraDoCaixa::SetProcura(ImpressoraDoCaixa::ProcuraDoCaixa);
    for (const int modelo : {20, 21}) {
        SCOPED_TRACE(modelo);
        conn().Execute(u8("UPDATE Computadores SET Tipo = 3, ImpressoraFiscal = :M, Impressora = 'MEM:' WHERE Código = 1"),
                       {modelo});
        FuncoesInfo::FinalizaFuncoesInfo();
        ImpressoraDoCaixa::ProcureAImpressoraDoCaixa();
        TCustomImpressoraDoCaixa *c = ImpressoraDoCaixa::Global();
        ASSERT_NE(c, nullptr) << boxes().texts().join(u'|').toStdString();
        // This holds for both models, since the class of model 21 is also a
        // TImpressoraDoCaixa_IFDR. Only the next check tells them apart.
        EXPECT_NE(dynamic_cast<TImpressoraDoCaixa_IFDR *>(c), nullptr);
        EXPECT_EQ(dynamic_cast<TImpressoraDoCaixa_IFDRRE *>(c) != nullptr, modelo == 21);
        EXPECT_EQ(c->EhRestaurante(), modelo == 21);
        // Released in each round, so that the second one cannot pass with the driver found in the
        // first.
        ImpressoraDoCaixa::Libera();
    }
    // The search function and the global driver belong to the whole process, so both are taken
    // back before other tests run.
    ImpressoraDoCaixa::SetProcura({});
    ImpressoraDoCaixa::Libera();
}

// The NAK ends the program: run in a child process of this test binary.
TEST_P(IFDRTeste, ANakRaisesAfterItsBoxAndTheProgramEnds)
{
    // In this style the child starts the test binary afresh and runs this test from its beginning,
    // so the driver set up above the macro is built again in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TImpressoraDoCaixa_IFDR &c = modelo20();
    // The block runs in the child, and its standard error is matched against the pattern, which is
    // why the box is echoed there. In the pattern an escaped dot is a full stop and a bare one is
    // any character, covering the line breaks between the sentences. Exit code 7 means that the
    // program had been told to end, 3 that it had not.
    EXPECT_EXIT(
        {
            boxes().onShow = [](const ShownBox &b) { std::cerr << b.text.toStdString() << std::endl; };
            dispositivo()->Falhas().Nak = 1;
            qint32 cupom = 0;
            try {
                // If the call returned, "continuou" would stand where the pattern wants the error,
                // right after the box. This fixes the order: box first, then the exception.
                c.InternalNumeroDoCupom(cupom);
                std::cerr << "continuou" << std::endl;
            } catch (const EImpressoraFiscal &e) {
                std::cerr << "erro: " << e.message().toStdString() << std::endl;
            }
            std::exit(Funcoes::ApplicationTerminating() ? 7 : 3);
        },
        ::testing::ExitedWithCode(7),
        "Atenção!!!..A impressora fiscal retornou NAK, um erro irrecuperável\\.....O programa será encerrado\\.\n"
        "erro: A impressora fiscal retornou NAK, um erro irrecuperável\\.");
}

// TEST_P cases run only once their fixture is instantiated. The plain TEST cases of IFDRFormatos
// at the top do not depend on this.
INSTANTIATE_ENGINES(IFDRTeste);
