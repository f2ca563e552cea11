// The fiscal printer of model 30 against the emulated device: the named parameters of its
// commands (decimals in pt_BR, cleaned texts), the reads that tolerate unprogrammed registers,
// the printer's registers for rates and payment forms, a sale with an item discount, reports
// and their titles, cash-in and cash-out as non-fiscal receipts, the Z reduction's time, the
// port setting and the start's pending work.

#include "test_IFBMComum.h"

#include "platform/BibliotecaFiscalModelo30.h"
#include "printing/ImpressoraDoCaixa_IFUR.h"

using namespace ifbm;

namespace {

namespace M30 = Plataforma::Modelo30;

// Fixture for the tests that need the emulated device. The library's command log outlives a
// printer object, so a test calls M30::Esquece() just before the step it measures; from then on
// comandos() and nomes() see only what that step sent.
class IFURTeste : public IFBMTeste {
protected:
    // A skip in the base SetUp only returns from that function, so the check here keeps the rest
    // of the set-up from running for a skipped test.
    void SetUp() override
    {
        IFBMTeste::SetUp();
        if (IsSkipped()) return;
        M30::Esquece();
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown for a skipped test too, hence the same check as in SetUp; the
        // base TearDown runs in both cases.
        if (!IsSkipped()) {
            // The printer goes first, while the base fixture it was made under still stands; the
            // log is emptied after it, so commands sent on its way out do not reach the next test.
            caixa.reset();
            // The port is a stored setting. Left at "/dev/ttyUSB0" by the start test, it would
            // break the expectation of COM1 wherever no port is set.
            Funcoes::WriteLocalConfig(QStringLiteral("ImpressoraFiscal"), QStringLiteral("Porta"), QString(), true);
            M30::Esquece();
        }
        IFBMTeste::TearDown();
    }
    // Makes the printer and keeps it in caixa, which owns it: the reference returned is good only
    // until caixa is reset or modelo30() is called again. If Cria throws, the assignment does not
    // happen and caixa keeps what it held before.
    TImpressoraDoCaixa_IFUR &modelo30()
    {
        caixa = TImpressoraDoCaixa_IFUR::Cria(1, QStringLiteral("MEM:"), 1);
        return static_cast<TImpressoraDoCaixa_IFUR &>(*caixa);
    }
    // The commands of one name, from the library's log.
    static QStringList comandos(const char *nome)
    {
        // An entry reads "Name|Param=value|...". The whole first section is compared, so a name
        // that is merely part of another does not match, and the entries keep the order in which
        // they were sent.
        QStringList r;
        for (const QString &c : M30::Comandos())
            if (c.section(u'|', 0, 0) == QLatin1String(nome)) r << c;
        return r;
    }
    // The names of the commands run, without the status reads of the waits.
    static QStringList nomes()
    {
        // Repetitions and order are kept, so the result can be compared with a full expected
        // sequence. LeInteiro is left out wherever it occurs, whatever it was reading.
        QStringList r;
        for (const QString &c : M30::Comandos())
            if (c.section(u'|', 0, 0) != u"LeInteiro") r << c.section(u'|', 0, 0);
        return r;
    }
};

} // namespace

// =============================================================================================
// Formats, without a device

TEST(IFURFormatos, TextsAreCleanedForTheLibrary)
{
    // Accents are dropped, an apostrophe or backslash becomes a space, and a control character
    // becomes a backslash, x and two hex digits, so a tab (9) gives \x09. The text's own
    // backslashes must be replaced before the codes are written: done afterwards, "\x0A" would
    // come out as " x0A".
    const std::pair<const char *, const char *> casos[] = {
        {"Açaí com guaraná", "Acai com guarana"},
        {"D'Avila", "D Avila"},
        {"C:\\caixa", "C: caixa"},
        {"linha\nseguinte", "linha\\x0Aseguinte"},
        {"sino\x07", "sino\\x07"},
        {"tab\there", "tab\\x09here"},
        {"~{}", "~{}"},
        {"", ""},
    };
    for (const auto &[texto, limpo] : casos)
        EXPECT_EQ(TImpressoraDoCaixa_IFUR::LimpaTexto(u8(texto)), QString::fromLatin1(limpo)) << texto;
}

// An empty or blank line becomes the code of a line feed instead of an empty parameter, and a long
// line is cut at 492 characters. In titles the characters 0, 1 and colon disappear: "10:30" loses
// 1, 0, colon and the last 0, leaving "3". An empty title gets a default name.
TEST(IFURFormatos, ReportLinesAndTitlesAsThePrinterTakesThem)
{
    EXPECT_EQ(TImpressoraDoCaixa_IFUR::LinhaDeTexto(QString()), QStringLiteral("\\x0A"));
    EXPECT_EQ(TImpressoraDoCaixa_IFUR::LinhaDeTexto(QStringLiteral("   ")), QStringLiteral("\\x0A"));
    EXPECT_EQ(TImpressoraDoCaixa_IFUR::LinhaDeTexto(QString(500, u'A')).size(), 492);
    const std::pair<const char *, const char *> titulos[] = {
        {"10:30", "3"},
        {"", "Relatorio Gerencial"},
        {"Fechamento 01/10", "Fechamento /"},
        {"Posição", "Posicao"},
    };
    for (const auto &[titulo, impresso] : titulos)
        EXPECT_EQ(TImpressoraDoCaixa_IFUR::TituloDoRelatorio(u8(titulo)), u8(impresso)) << titulo;
}

TEST(IFURFormatos, DecimalsGoInPortugueseWithoutGrouping)
{
    // The sum 0.1 + 0.2 is slightly above 0.3 in binary and must still print as "0,3"; 1234.5
    // shows that no thousands separator is put in, and 10 that a whole number gets no comma.
    const std::pair<double, const char *> numeros[] = {
        {1.5, "1,5"}, {2.5, "2,5"}, {-2.25, "-2,25"}, {10, "10"}, {0.1 + 0.2, "0,3"}, {1234.5, "1234,5"}, {0.333, "0,333"}};
    for (const auto &[v, texto] : numeros) EXPECT_EQ(TImpressoraDoCaixa_IFUR::Decimal(v), QString::fromLatin1(texto)) << v;
    // Money values follow the same form: the trailing zero of 2.50 is dropped although the value
    // carries two decimals.
    EXPECT_EQ(TImpressoraDoCaixa_IFUR::Decimal(cur("2.50")), QStringLiteral("2,5"));
    EXPECT_EQ(TImpressoraDoCaixa_IFUR::Decimal(cur("-1.50")), QStringLiteral("-1,5"));
    EXPECT_EQ(TImpressoraDoCaixa_IFUR::Decimal(cur("0")), QStringLiteral("0"));
}

// HoraDaReducao takes the printer's time and the computer's. At 3 or 5 minutes apart the result is
// the computer's time itself; at 7 minutes it is the printer's time moved 4:30 towards the
// computer's, on whichever side it lies.
TEST(IFURFormatos, TheZReductionsTimeMovesTowardsTheComputersWhenFarOff)
{
    const TDateTime meioDia = TDateTime::encode(2026, 3, 10, 12, 0, 0);
    // TDateTime counts in days, so a minute is 1/1440 and the offsets of the cases can be added to
    // noon directly.
    const double minuto = 1.0 / 1440.0;
    struct Caso {
        const char *nome;
        double impressora;   // minutes from noon
        const char *hora;
    };
    const Caso casos[] = {
        {"7 minutos atrasada", -7, "11:57:30"},    // 11:53:00 + 4:30
        {"7 minutos adiantada", 7, "12:02:30"},    // 12:07:00 - 4:30
        {"3 minutos atrasada", -3, "12:00:00"},
        {"5 minutos atrasada", -5, "12:00:00"},
    };
    for (const Caso &k : casos) {
        const TDateTime hora = TImpressoraDoCaixa_IFUR::HoraDaReducao(meioDia + k.impressora * minuto, meioDia);
        EXPECT_EQ(hora.toQDateTime().time().toString(QStringLiteral("hh:mm:ss")), QString::fromLatin1(k.hora)) << k.nome;
    }
}

TEST(IFURFormatos, ValuesAreReadFromTheResultList)
{
    // The list mixes quoted values, one with a space inside, and an unquoted one. "Pagamento" is
    // the tail of a name in the list, not a name itself, so looking it up must give an empty text
    // rather than "Cartao Credito".
    const QString lista = QStringLiteral("CodMeioPagamentoProgram=\"3\" NomeMeioPagamento=\"Cartao Credito\" X=1");
    EXPECT_EQ(TImpressoraDoCaixa_IFUR::ValorDaLista(lista, QStringLiteral("NomeMeioPagamento")), QStringLiteral("Cartao Credito"));
    EXPECT_EQ(TImpressoraDoCaixa_IFUR::ValorDaLista(lista, QStringLiteral("CodMeioPagamentoProgram")), QStringLiteral("3"));
    EXPECT_EQ(TImpressoraDoCaixa_IFUR::ValorDaLista(lista, QStringLiteral("X")), QStringLiteral("1"));
    EXPECT_EQ(TImpressoraDoCaixa_IFUR::ValorDaLista(lista, QStringLiteral("Pagamento")), QString());
}

// =============================================================================================
// Against the emulated device

TEST_P(IFURTeste, TheStartOpensThePortOfTheLocalSetting)
{
    // With no port set the driver starts on COM1. The port is taken when the printer is made,
    // which is why the second part writes the setting first and then makes a new printer.
    modelo30();
    EXPECT_EQ(comandos("IniciaDriver"), QStringList{QStringLiteral("IniciaDriver|COM1")});
    EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();
    caixa.reset();

    Funcoes::WriteLocalConfig(QStringLiteral("ImpressoraFiscal"), QStringLiteral("Porta"), QStringLiteral("/dev/ttyUSB0"));
    M30::Esquece();
    modelo30();
    EXPECT_EQ(comandos("IniciaDriver"), QStringList{QStringLiteral("IniciaDriver|/dev/ttyUSB0")});
    // Needed for the nullptr check below: modelo30() leaves caixa untouched when Cria throws, so a
    // printer still held here would survive the failed start.
    caixa.reset();

    // No driver on the port: the connection error, and no cash printer.
    dispositivo()->DesligaEnergia();
    EXPECT_EQ(MessageOf<EImpressoraFiscal>([&] { modelo30(); }),
              u8("Desculpe, não é possível a conexão com a porta \"/dev/ttyUSB0\"."));
    EXPECT_EQ(caixa, nullptr);
    dispositivo()->LigaEnergia();
}

TEST_P(IFURTeste, TheFactoryMakesModel30AndThePrinterIsRegistered)
{
    // The search and the printer it finds are static to ImpressoraDoCaixa, not part of the
    // fixture, so both are put back below before the test ends.
    ImpressoraDoCaixa::SetProcura(ImpressoraDoCaixa::ProcuraDoCaixa);
    conn().Execute(u8("UPDATE Computadores SET Tipo = 3, ImpressoraFiscal = 30, Impressora = 'MEM:' WHERE Código = 1"));
    FuncoesInfo::FinalizaFuncoesInfo();
    ImpressoraDoCaixa::ProcureAImpressoraDoCaixa();
    // The cast gives nullptr both when no printer was found and when one of another class was, so
    // this single check covers both failures.
    EXPECT_NE(dynamic_cast<TImpressoraDoCaixa_IFUR *>(ImpressoraDoCaixa::Global()), nullptr)
        << boxes().texts().join(u'|').toStdString();
    ImpressoraDoCaixa::SetProcura({});
    ImpressoraDoCaixa::Libera();
    const auto linhas = conn().Select(u8("SELECT Fabricante, NúmeroDeSérie FROM ImpressorasFiscais")).rows;
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_EQ(linhas[0][0].toInt(), 30);
    EXPECT_EQ(linhas[0][1].toString(), QStringLiteral("EMUL00000000001"));
}

// Rates are matched within their own kind: 5% exists for S but is refused for C, and 18% the other
// way round. The codes I, N and U go to fixed negative registers.
TEST_P(IFURTeste, TaxCodesAndRatesPickThePrintersRegistersAndUnprogrammedOnesAreNoError)
{
    TImpressoraDoCaixa_IFUR &c = modelo30();
    // Forgetting the log here leaves out whatever the start sent, so the count at the end covers
    // only the look-ups of the cases.
    M30::Esquece();
    struct Caso {
        const char *codigo;
        double aliquota;
        const char *registrador;
        const char *erro;
    };
    const Caso casos[] = {
        {"C", 18, "00", ""},
        {"C", 12, "01", ""},
        {"S", 5, "02", ""},
        {"I", 0, "-3", ""},
        {"N", 0, "-4", ""},
        {"U", 0, "-2", ""},
        // A rate the printer lacks is refused, naming it: never sold under register 0.
        {"C", 25, "", "Alíquota de ICMS 25,00% não reconhecida."},
        {"C", 5, "", "Alíquota de ICMS 5,00% não reconhecida."},
        {"S", 18, "", "Alíquota de ISS 18,00% não reconhecida."},
        {"X", 0, "", "Desculpe, Alíquota \"X\" não reconhecida."},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(std::string(k.codigo) + " " + std::to_string(k.aliquota));
        QString registrador;
        // When the look-up throws, the assignment inside the lambda is skipped and registrador
        // stays empty, which is what the refused cases expect.
        const QString erro = MessageOf<EImpressoraFiscal>(
            [&] { registrador = c.IndiceDaAliquota(QString::fromLatin1(k.codigo), k.aliquota); });
        EXPECT_EQ(erro, *k.erro ? u8(k.erro) : NoError);
        EXPECT_EQ(registrador, QString::fromLatin1(k.registrador));
    }
    // The 16 registers were read once, the unprogrammed ones (8005) without an error.
    EXPECT_EQ(comandos("LeAliquota").size(), 16);
    EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();
}

// The form's code leads to a name and the name to one of the printer's means, so two codes may
// share a means, as -1 and 1 do. A name without a means raises an error that quotes it.
TEST_P(IFURTeste, PaymentFormsGoToTheMeansOfTheirNames)
{
    TImpressoraDoCaixa_IFUR &c = modelo30();
    M30::Esquece();
    struct Caso {
        qint16 codigo;
        const char *meio;
        const char *forma;   // named in the refusal
    };
    const Caso casos[] = {
        {-1, "-2", ""},               // the printer's first means holds "Dinheiro"
        {-2, "01", ""},
        {1, "-2", ""},
        {-3, "", "VISA CREDITO"},     // a card the printer has no means for
        {-4, "", "CONVENIO"},
        {0, "", "Adiantamento"},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.codigo);
        QString meio;
        const QString erro = MessageOf<EImpressoraFiscal>([&] { meio = c.FormaDePagamentoDaImpressora(k.codigo); });
        EXPECT_EQ(meio, QString::fromLatin1(k.meio));
        EXPECT_EQ(erro, *k.forma ? u8("Desculpe, a forma de pagamento '") + u8(k.forma)
                                       + u8("' não está programada na impressora fiscal.")
                                 : NoError);
    }
    // Means -2 and 0 to 14 were read once; the unprogrammed ones (8014) are no error.
    EXPECT_EQ(comandos("LeMeioPagamento").size(), 16);
}

TEST_P(IFURTeste, ASaleSendsDecimalsInPortugueseAndTheItemsDiscountNegated)
{
    TImpressoraDoCaixa_IFUR &c = modelo30();
    // Taken before the sale, because the coupon is expected to get the next number, coo + 1.
    const int coo = dispositivo()->Estado().Coo;
    TImpProduto fracao = item("2.50", 1.5);
    // The 15 ends up in the product code (0000000000015) and is no percentage; the discount comes
    // from the prices set below.
    TImpProduto descontado = item("10.00", 1, 15, "Porção");
    descontado.Tributacao = QStringLiteral("C");
    descontado.Aliquota = 18;
    // The price is 10.00 for one unit and the total 8.50, so the item's discount is 1.50. With
    // 2.50 x 1.5 = 3.75 for the first item, the coupon adds up to the 12.25 paid.
    descontado.PrecoTotal = cur("8.50");
    M30::Esquece();
    venda(c, {fracao, descontado}, cur("12.25"));

    const QStringList vendas = comandos("VendeItem");
    ASSERT_EQ(vendas.size(), 2);
    EXPECT_EQ(vendas[0], QStringLiteral("VendeItem|CodProduto=0000000000012|NomeProduto=CHOPE|PrecoUnitario=2,5|"
                                        "Quantidade=1,5|Unidade=UN|CodAliquota=-3"));
    // The item is sold at its full price; its discount follows as a command of its own, a negative
    // surcharge that refers to the item by its position in the coupon, here 2.
    EXPECT_EQ(vendas[1], QStringLiteral("VendeItem|CodProduto=0000000000015|NomeProduto=Porcao|PrecoUnitario=10|"
                                        "Quantidade=1|Unidade=UN|CodAliquota=00"));
    EXPECT_EQ(comandos("AcresceItemFiscal"),
              QStringList{QStringLiteral("AcresceItemFiscal|Cancelar=False|NumItem=2|ValorAcrescimo=-1,5")});
    // No surcharge and no discount on the total: nothing is sent for them.
    EXPECT_TRUE(comandos("AcresceSubtotal").isEmpty());
    EXPECT_EQ(comandos("PagaCupom"), QStringList{QStringLiteral("PagaCupom|CodMeioPagamento=-2|Valor=12,25")});
    // Only the beginning of the closing command is compared, so the promotional text may change
    // without breaking the test.
    const QStringList fim = comandos("EncerraDocumento");
    ASSERT_EQ(fim.size(), 1);
    EXPECT_TRUE(fim[0].startsWith(QStringLiteral("EncerraDocumento|Operador=MARIA|TextoPromocional="))) << fim[0].toStdString();

    const Emulada::TEstado &e = dispositivo()->Estado();
    EXPECT_EQ(e.Documento, Emulada::docNenhum);
    EXPECT_EQ(c.CupomAtual, coo + 1);
    // The device keeps its totals in centavos: 12.25 is 1225.
    EXPECT_EQ(e.TotaisDasFormas[0], 1225);
    const QString jornal = bobina();
    EXPECT_TRUE(jornal.contains(QStringLiteral("CHOPE 1,500 x 2,50 II 3,75"))) << jornal.toStdString();
    EXPECT_TRUE(jornal.contains(QStringLiteral("Porcao 1,000 x 10,00 01 10,00\nDESCONTO ITEM 002 1,50")))
        << jornal.toStdString();
    EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();
}

// Both adjustments travel in one command, told apart by the sign: a surcharge of 1.50 goes as 1,5
// and a discount of 2.25 as -2,25, which the device holds as 150 and -225 centavos.
TEST_P(IFURTeste, SurchargeOrDiscountOnTheTotal)
{
    TImpressoraDoCaixa_IFUR &c = modelo30();
    struct Caso {
        const char *acrescimo, *desconto;
        const char *valor;
        qint64 ajuste;
    };
    for (const Caso &k : {Caso{"1.50", "0", "1,5", 150}, Caso{"0", "2.25", "-2,25", -225}}) {
        SCOPED_TRACE(k.valor);
        c.InternalAbreCupom();
        TImpProduto i = item("20.00", 1);
        // The total equals the price, so the item itself carries no discount and the adjustment on
        // the total is the only one in the coupon.
        i.PrecoTotal = i.Preco;
        c.InternalVendeItem(i);
        M30::Esquece();
        c.InternalAcrescimoDesconto(cur(k.acrescimo), cur(k.desconto));
        EXPECT_EQ(comandos("AcresceSubtotal"),
                  QStringList{QStringLiteral("AcresceSubtotal|Cancelar=False|ValorAcrescimo=") + QLatin1String(k.valor)});
        EXPECT_EQ(dispositivo()->Estado().AcrescimoCentavos, k.ajuste);
        // The coupon is cancelled so that the next pass can open its own.
        c.InternalCancelaCupom();
    }
}

TEST_P(IFURTeste, AReportTitleLosesZerosOnesAndColonsAndIsDefinedOnce)
{
    TImpressoraDoCaixa_IFUR &c = modelo30();
    M30::Esquece();
    // The second pass shows what is remembered: the title is looked up at each opening, but
    // defined only while the printer does not know it.
    for (int vez = 0; vez < 2; ++vez) {
        EXPECT_TRUE(c.AbreRelatorioGerencial(QStringLiteral("10:30")));
        EXPECT_TRUE(c.LinhaRelatorioGerencial(QStringLiteral("TOTAL")));
        EXPECT_TRUE(c.FechaRelatorioGerencial());
    }
    // The name sent is the cleaned title, "3" for "10:30"; the look-up and the definition must use
    // the same form, or the second look-up would miss what the first pass defined.
    EXPECT_EQ(comandos("LeGerencial"), (QStringList{QStringLiteral("LeGerencial|NomeGerencial=3"),
                                                   QStringLiteral("LeGerencial|NomeGerencial=3")}));
    // Not defined the first time (8018, no error): defined then, and only then.
    EXPECT_EQ(comandos("DefineGerencial"), QStringList{QStringLiteral("DefineGerencial|NomeGerencial=3")});
    EXPECT_EQ(comandos("AbreGerencial").size(), 2);
    EXPECT_TRUE(bobina().contains(QStringLiteral("RELATORIO GERENCIAL\n3\nTOTAL\nFIM RELATORIO GERENCIAL")))
        << bobina().toStdString();
    EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();
}

// The three lines cover an empty text, a text with an accent and an apostrophe, and a line given
// straight to the internal method, past the public one.
TEST_P(IFURTeste, ReportLinesGoCleanedAndEmptyLinesAsALineFeed)
{
    TImpressoraDoCaixa_IFUR &c = modelo30();
    ASSERT_TRUE(c.AbreRelatorioGerencial(QString()));
    M30::Esquece();
    EXPECT_TRUE(c.LinhaRelatorioGerencial(QString()));
    EXPECT_TRUE(c.LinhaRelatorioGerencial(u8("Conta d'água")));
    // A control character that reaches the printer's line goes as its code.
    c.InternalLinhaRelatorioGerencial(QStringLiteral("fim\x07"));
    EXPECT_EQ(comandos("ImprimeTexto"), (QStringList{QStringLiteral("ImprimeTexto|TextoLivre=\\x0A"),
                                                    QStringLiteral("ImprimeTexto|TextoLivre=Conta d agua"),
                                                    QStringLiteral("ImprimeTexto|TextoLivre=fim\\x07")}));
    EXPECT_TRUE(c.FechaRelatorioGerencial());
    // The roll holds the real character 7 where the command carried its code: the device turns
    // \x07 back into one character when it prints.
    EXPECT_TRUE(bobina().contains(u8("Conta d agua\nfim\x07\nFIM RELATORIO GERENCIAL"))) << bobina().toStdString();
}

TEST_P(IFURTeste, FortyEightColumnLinesGoNineToABlock)
{
    TImpressoraDoCaixa_IFUR &c = modelo30();
    QStringList linhas;
    // Each line is numbered and padded with X to exactly 48 columns, so a lost or shortened line
    // can be told from the others.
    for (int i = 0; i < 20; ++i) linhas << QStringLiteral("LINHA %1 ").arg(i, 2, 10, QChar(u'0')).leftJustified(48, u'X');
    M30::Esquece();
    c.ImprimeRelatorio(QString(), linhas.join(u'\n'));
    const QStringList blocos = comandos("ImprimeTexto");
    ASSERT_EQ(blocos.size(), 3);
    const QList<int> porBloco{9, 9, 2};
    // Line feed codes stand between lines, so their count plus one is the number of lines. Nine
    // lines make 9 x 48 + 8 x 4 = 464 characters; a tenth would make 516, over the 492 at which
    // LinhaDeTexto cuts.
    for (int b = 0; b < 3; ++b) EXPECT_EQ(blocos[b].count(QStringLiteral("\\x0A")) + 1, porBloco[b]) << b;
    EXPECT_EQ(comandos("EncerraDocumento").size(), 1);
    EXPECT_TRUE(bobina().contains(linhas[19] + QStringLiteral("\nFIM RELATORIO GERENCIAL"))) << bobina().toStdString();
}

// Each kind of receipt is looked up by name on its first use, defined if the printer lacks it, and
// then remembered by the printer object, so the second Sangria goes straight to opening its
// receipt.
TEST_P(IFURTeste, CashInAndOutAreNonFiscalReceiptsDefinedOnFirstUse)
{
    TImpressoraDoCaixa_IFUR &c = modelo30();
    // Without this the first Suprimento would read the table of payment means itself, and those
    // reads would appear in the sequence compared below.
    c.FormaDePagamentoDaImpressora(1);   // the payment means read beforehand
    M30::Esquece();
    c.Suprimento({TInfoRecebimento{0, 1, cur("10.50")}});
    c.Sangria({TInfoRecebimento{0, 1, cur("3.25")}});
    c.Sangria({TInfoRecebimento{0, 1, cur("1.00")}});
    // Only the cash-in has a PagaCupom step; the cash-out goes from its item directly to the
    // closing.
    EXPECT_EQ(nomes(), (QStringList{"LeNaoFiscal", "DefineNaoFiscal", "AbreCupomNaoFiscal", "EmiteItemNaoFiscal",
                                    "PagaCupom", "EncerraDocumento",
                                    "LeNaoFiscal", "DefineNaoFiscal", "AbreCupomNaoFiscal", "EmiteItemNaoFiscal",
                                    "EncerraDocumento",
                                    // the same kind again: no look-up
                                    "AbreCupomNaoFiscal", "EmiteItemNaoFiscal", "EncerraDocumento"}));
    EXPECT_EQ(comandos("DefineNaoFiscal"),
              (QStringList{QStringLiteral("DefineNaoFiscal|NomeNaoFiscal=Suprimento|TipoNaoFiscal=True"),
                           QStringLiteral("DefineNaoFiscal|NomeNaoFiscal=Sangria|TipoNaoFiscal=False")}));
    EXPECT_EQ(comandos("EmiteItemNaoFiscal").value(0), QStringLiteral("EmiteItemNaoFiscal|NomeNaoFiscal=Suprimento|Valor=10,5"));
    const QString jornal = bobina();
    EXPECT_TRUE(jornal.contains(QStringLiteral("RECEBIMENTO Suprimento 10,50"))) << jornal.toStdString();
    EXPECT_TRUE(jornal.contains(QStringLiteral("SANGRIA 3,25"))) << jornal.toStdString();
    EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();
}

TEST_P(IFURTeste, AZWithThePrinterSevenMinutesSlowSendsItsTimePlusFourAndAHalf)
{
    // Noon keeps the shifted times within the same day, and a fixed value instead of the running
    // clock makes the expected second exact.
    const QDateTime meioDia(QDate::currentDate(), QTime(12, 0, 0));
    dispositivo()->DefineRelogio([meioDia] { return meioDia; });
    Emulada::TProgramacao p = dispositivo()->Programacao();
    // In seconds: the printer's clock shows 11:53:00 while the device's base clock and the
    // program's time both stand at 12:00:00. 11:53:00 + 4:30 gives the 11:57:30 expected below.
    p.DiferencaDoRelogio = -7 * 60;
    dispositivo()->Programa(p);
    agora = TDateTime::fromQDateTime(meioDia);
    TImpressoraDoCaixa_IFUR &c = modelo30();
    M30::Esquece();
    c.InternalReducaoZ();
    EXPECT_EQ(comandos("EmiteReducaoZ"), QStringList{QStringLiteral("EmiteReducaoZ|Operador=MARIA|Hora=11:57:30")});
    EXPECT_TRUE(bobina().contains(QStringLiteral("REDUCAO Z")));
    caixa.reset();
    dispositivo()->DefineRelogio({});
}

TEST_P(IFURTeste, TheStartCancelsAnOpenCouponAndThenReducesAPendingDay)
{
    {
        // Prepares the first day: one finished sale and one coupon left open. Destroying the
        // printer object does not close that coupon; the device keeps it for the next start to
        // find.
        TImpressoraDoCaixa_IFUR &c = modelo30();
        venda(c, {item("2.00", 1)}, cur("2.00"));
        c.InternalAbreCupom();
        caixa.reset();
    }
    // The counters are read after the preparation and before the restart, so the differences
    // checked below belong to the restart alone.
    const int crz = dispositivo()->Estado().Crz;
    const int cancelados = dispositivo()->Estado().CuponsCancelados;
    const QDateTime amanha = QDateTime::currentDateTime().addDays(1);
    dispositivo()->DefineRelogio([amanha] { return amanha; });
    // The device's clock and the program's time move to tomorrow together, so the day of the sale
    // is past for both when the printer starts.
    agora = TDateTime::fromQDateTime(amanha);
    M30::Esquece();
    modelo30();
    EXPECT_EQ(dispositivo()->Estado().CuponsCancelados, cancelados + 1);
    EXPECT_EQ(dispositivo()->Estado().Crz, crz + 1);
    const QStringList feitos = nomes();
    // The open coupon has to go before the reduction. indexOf gives -1 for an absent name, so the
    // two counters above are what show that both commands really took effect.
    EXPECT_LT(feitos.indexOf(QStringLiteral("CancelaCupom")), feitos.indexOf(QStringLiteral("EmiteReducaoZ")));
    EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();
    caixa.reset();
    dispositivo()->DefineRelogio({});
}

// The item is sold with no coupon open, so the device refuses it; the message joins the error's
// number and name with the command that was refused.
TEST_P(IFURTeste, ThePrintersRefusalRaisesItsCodeNameAndCircumstance)
{
    TImpressoraDoCaixa_IFUR &c = modelo30();
    TImpProduto i = item("1.00", 1);
    i.PrecoTotal = i.Preco;
    EXPECT_EQ(MessageOf<EImpressoraFiscal>([&] { c.InternalVendeItem(i); }),
              u8("Desculpe, a impressora fiscal retornou a seguinte mensagem: \r\n\r\n8003-CupomFechado> "
                 "VendeItem: comando recusado pela impressora"));
    // A printer that does not answer: not answering, and no coupon open, rather than an error.
    dispositivo()->Falhas().Silencio = 2;
    EXPECT_FALSE(c.Responde());
    EXPECT_FALSE(c.CupomAberto());
    EXPECT_TRUE(c.Responde());
    dispositivo()->DefinePoucoPapel(5);
    EXPECT_TRUE(c.PoucoPapel());
    dispositivo()->DefinePoucoPapel(0);
    EXPECT_FALSE(c.PoucoPapel());
}

// The TEST_P bodies above run only through this instantiation; the IFURFormatos tests are plain
// TESTs and do not depend on it.
INSTANTIATE_ENGINES(IFURTeste);
