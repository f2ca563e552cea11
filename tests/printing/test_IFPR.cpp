// The fiscal printer of model 3 against the emulated device: the item fields, the answer wait
// on the replaceable clock, the printer's registers for rates and payment forms, a sale end to
// end as the library's calls and the journal show it, the closing message, the paper warning,
// the start's pending work, reports and the error texts.

#include "test_IFBMComum.h"

#include "platform/BibliotecaFiscalModelo3.h"
#include "printing/ImpressoraDoCaixa_IFPR.h"

using namespace ifbm;

namespace {

namespace M3 = Plataforma::Modelo3;

// The calls of one entry point, from the library's log.
QStringList chamadasDe(const QStringList &chamadas, const char *nome)
{
    // A log entry is the name of the entry point and its arguments joined by bars. The name is
    // compared whole, so a longer name with the same beginning does not match, and the order of
    // the calls is kept.
    QStringList r;
    for (const QString &c : chamadas)
        if (c.section(u'|', 0, 0) == QLatin1String(nome)) r << c;
    return r;
}

// Adds to the shared fixture the library's call log and a replaced wait. Tests read what was sent
// from the log and what was done from the device and its journal.
class IFPRTeste : public IFBMTeste {
protected:
    void SetUp() override
    {
        IFBMTeste::SetUp();
        // The base can skip the test, and then nothing below is set up; TearDown makes the same
        // check.
        if (IsSkipped()) return;
        // The log outlives a single test, so it is emptied here for the first entry to be this
        // test's own.
        M3::Esquece();
        // Nothing really sleeps: each wait is added to pausas and moves the test's clock. The
        // clock counts in days, so the milliseconds are divided by 86400000.
        TImpressoraDoCaixa_IFPR::SetEspera([this](int ms) {
            pausas += ms;
            agora = agora + double(ms) / 86400000.0;
        });
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            // The printer is freed while the replaced wait is still in place, because closing it
            // calls the library. The wait is removed next, as it holds a pointer to this fixture.
            caixa.reset();
            TImpressoraDoCaixa_IFPR::SetEspera({});
            M3::Esquece();
        }
        IFBMTeste::TearDown();
    }
    TImpressoraDoCaixa_IFPR &modelo3()
    {
        // An assignment frees the earlier printer after the new one is made, so tests that start
        // twice reset caixa first. If Cria throws, caixa keeps its old value.
        caixa = TImpressoraDoCaixa_IFPR::Cria(1, QStringLiteral("MEM:"), 1);
        return static_cast<TImpressoraDoCaixa_IFPR &>(*caixa);
    }
    // ICMS slots at 12.00 and 18.00, ISS at 5.00.
    void programaDozeEDezoito()
    {
        // The rest of the programming is kept and three slots change. Rates are in hundredths of a
        // percent, 1200 being 12.00, and true marks ISS. Call it before modelo3(), because the
        // start reads the registers.
        Emulada::TProgramacao p = dispositivo()->Programacao();
        p.Aliquotas[0] = {1200, false};
        p.Aliquotas[1] = {1800, false};
        p.Aliquotas[2] = {500, true};
        dispositivo()->Programa(p);
    }
    QStringList chamadas(const char *nome) { return chamadasDe(M3::Chamadas(), nome); }
};

} // namespace

// =============================================================================================
// Formats, without a device

TEST(IFPRFormatos, TheElevenItemFieldsHaveTheirWidthsAndTooLongIsRefused)
{
    struct Caso {
        const char *nome;
        const char *preco;
        double qde;
        const char *total;   // "0": the price times the quantity
        const char *quantidade, *precoDigitos, *desconto;
        const char *erro;
    };
    // Quantities go out in thousandths and prices in cents: 1.5 is 001500 and 10.00 is
    // 00000001000. A price of 0.125 is 12.5 cents and rounds to 13. The discount is what the total
    // lacks: 10.00 - 8.50 gives 150. The quantity 999.999 is the largest that fits six digits.
    const Caso casos[] = {
        {"1,5 unidades a 10,00", "10.00", 1.5, "0", "001500", "00000001000", "000000000000000", ""},
        {"999,999 unidades", "0.01", 999.999, "0", "999999", "00000000001", "000000000000000", ""},
        {"desconto de 1,50", "10.00", 1, "8.50", "001000", "00000001000", "000000000000150", ""},
        {"meio centavo arredonda", "0.125", 2, "0", "002000", "00000000013", "000000000000000", ""},
        // 1,000 units would go out as 000000: refused before anything is sent.
        {"1.000 unidades", "0.01", 1000, "0", "", "", "",
         "Desculpe, o item 1 'CHOPE' não pode ser registrado na impressora fiscal: o campo quantidade (1000000) "
         "não cabe em 6 dígitos."},
        {"preço de 1.000.000.000,00", "1000000000.00", 1, "0", "", "", "",
         "Desculpe, o item 1 'CHOPE' não pode ser registrado na impressora fiscal: o campo preço unitário "
         "(100000000000) não cabe em 11 dígitos."},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        TImpProduto p = item(c.preco, c.qde);
        // The number is set because the refusal text names the item by it.
        p.Item = 1;
        p.PrecoTotal = cur(c.total);
        // With the exact total no discount is due. In the half cent case the total is 0.25, while
        // the rounded price times two would be 0.26; the expected discount of zero shows that it
        // is not taken from the rounded price.
        if (p.PrecoTotal.isZero()) p.PrecoTotal = p.Preco * p.QDE;
        QStringList campos;
        const QString erro = MessageOf<EImpressoraFiscal>(
            [&] { campos = TImpressoraDoCaixa_IFPR::CamposDoItem(p, QStringLiteral("I00"), true); });
        // A refused item returns no fields, so just its text is compared.
        if (*c.erro) {
            EXPECT_EQ(erro, u8(c.erro));
            continue;
        }
        ASSERT_EQ(erro, NoError);
        // The order of the fields is the order of the library's arguments. Quantity has 6 digits,
        // price 11, discount 15 and product code 13, all filled with zeros; the field after the
        // code tells the size of the description.
        const QStringList esperados{QString(),
                                    QString::fromLatin1(c.quantidade),
                                    QString::fromLatin1(c.precoDigitos),
                                    QStringLiteral("I00"),
                                    QStringLiteral("&"),
                                    QString::fromLatin1(c.desconto),
                                    QStringLiteral("UN"),
                                    QStringLiteral("0000000000012"),
                                    QStringLiteral("1"),
                                    QStringLiteral("CHOPE").leftJustified(38),
                                    QString(14, u' ')};
        EXPECT_EQ(campos, esperados);
    }
}

TEST(IFPRFormatos, TheDescriptionsLengthPicksItsSize)
{
    // Each tuple is the length of the text, the size code and the width of the field. The widths
    // are one, two and three times 38, and each limit is tested on both sides. A text of 130 is
    // cut to 114.
    const std::tuple<int, const char *, int> casos[] = {{38, "1", 38}, {39, "2", 76}, {76, "2", 76},
                                                        {77, "3", 114}, {130, "3", 114}};
    for (const auto &[tamanho, codigo, largura] : casos) {
        SCOPED_TRACE(tamanho);
        TImpProduto p = item("1.00", 1);
        p.Descricao = QString(tamanho, u'A');
        // The total equals the price, so no discount enters the fields.
        p.PrecoTotal = p.Preco;
        const QStringList campos = TImpressoraDoCaixa_IFPR::CamposDoItem(p, QStringLiteral("T01"), true);
        EXPECT_EQ(campos[8], QString::fromLatin1(codigo));
        EXPECT_EQ(campos[9].size(), largura);
        // The padding is trimmed to see how much text survived: 39 characters remain 39 in a field
        // of 76, while 130 become 114.
        EXPECT_EQ(campos[9].trimmed().size(), qMin(tamanho, largura));
    }
    // Accents go before the length is measured: "Ç" counts one character.
    TImpProduto p = item("1.00", 1, 12, "Porção");
    p.PrecoTotal = p.Preco;
    // The text is also put in upper case, and its six letters are filled up to 38.
    EXPECT_EQ(TImpressoraDoCaixa_IFPR::CamposDoItem(p, QStringLiteral("T01"), true)[9], QStringLiteral("PORCAO").leftJustified(38));
}

TEST(IFPRFormatos, TheClosingMessageIsCutTo384AndItsLengthSent)
{
    // The first field is "S" and the length in three digits. It counts what is sent, so 400
    // characters give S384, and an empty message still gives S000.
    const std::tuple<int, const char *> casos[] = {{0, "S000"}, {12, "S012"}, {384, "S384"}, {400, "S384"}};
    for (const auto &[tamanho, campo] : casos) {
        const QString mensagem = QString(tamanho, u'x');
        const QStringList c = TImpressoraDoCaixa_IFPR::CamposDoFechamento(mensagem);
        EXPECT_EQ(c[0], QString::fromLatin1(campo)) << tamanho;
        EXPECT_EQ(c[1], mensagem.left(384)) << tamanho;
    }
}

TEST(IFPRFormatos, EachCodeHasItsTextUnderThePrintersHeading)
{
    const QString cabecalho = u8("A impressora fiscal retornou a seguinte mensagem de erro: \r\n");
    // Positive and negative codes share one lookup. A code without a text still gets the heading,
    // and its number is named.
    const std::pair<int, const char *> casos[] = {
        {1, "O cabeçalho contém caracteres inválidos."},
        {22, "Necessário abrir cupom fiscal."},
        {62, "Comando desabilitado."},
        {-15, "Pouco papel."},
        {-26, "Ainda não obteve retorno."},
        // Codes the printer has no text for.
        {14, "Erro da impressora fiscal. Retorno desconhecido: 14"},
        {34, "Erro da impressora fiscal. Retorno desconhecido: 34"},
        {-2, "Erro da impressora fiscal. Retorno desconhecido: -2"},
        {-6, "Erro da impressora fiscal. Retorno desconhecido: -6"},
    };
    for (const auto &[codigo, texto] : casos)
        EXPECT_EQ(TImpressoraDoCaixa_IFPR::TextoDoErro(codigo), cabecalho + u8(texto)) << codigo;
}

// =============================================================================================
// Against the emulated device

TEST_P(IFPRTeste, TheStartOpensTheLibraryAndReadsThePrintersRegisters)
{
    // The slots are programmed first, since the registers are read once when the printer is
    // created.
    programaDozeEDezoito();
    TImpressoraDoCaixa_IFPR &c = modelo3();
    // value(0) gives an empty string for an empty log, so a start that called nothing fails here
    // and does not crash.
    EXPECT_EQ(M3::Chamadas().value(0), QStringLiteral("OPENCIF"));
    EXPECT_EQ(c.Aliquotas()[0], 5.0);    // the ISS register
    // ICMS registers are numbered one above the device's slots: slot 0 with 1200 is register 1 and
    // slot 1 with 1800 is register 2. Register 0 is kept for ISS.
    EXPECT_EQ(c.Aliquotas()[1], 12.0);
    EXPECT_EQ(c.Aliquotas()[2], 18.0);
    EXPECT_EQ(c.Aliquotas()[3], 0.0);    // ISS slots are no ICMS registers
    EXPECT_EQ(c.Formas()[0], QString());
    // The forms are also numbered from 1, and position 0 stays empty. These positions are the
    // numbers sent with a payment, as in "01" for Dinheiro.
    EXPECT_EQ(c.Formas()[1], QStringLiteral("Dinheiro"));
    EXPECT_EQ(c.Formas()[3], QStringLiteral("Cartao"));
    EXPECT_EQ(c.Colunas(), 48);
    EXPECT_TRUE(c.EhFiscal());
    caixa.reset();
    // Freeing the printer closes the library, and no call may come after that one.
    EXPECT_EQ(M3::Chamadas().constLast(), QStringLiteral("CLOSECIF"));
    EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();
}

TEST_P(IFPRTeste, WithoutTheLibrarysFolderThereIsNoDriver)
{
    // An empty path from the locator means that the library was not found.
    Plataforma::TBibliotecaFiscal::DefineLocalizador([](const QString &) { return QString(); });
    EXPECT_EQ(MessageOf<EImpressoraFiscal>([&] { modelo3(); }),
              u8("A biblioteca de impressão ECF3E32.DLL não foi encontrada."));
    // The exception leaves Cria before the assignment, so no half-made printer is kept.
    EXPECT_EQ(caixa, nullptr);
}

TEST_P(IFPRTeste, TheFactoryMakesModel3)
{
    ImpressoraDoCaixa::SetProcura(ImpressoraDoCaixa::ProcuraDoCaixa);
    // The computer's row must ask for model 3 before the search runs.
    conn().Execute(u8("UPDATE Computadores SET Tipo = 3, ImpressoraFiscal = 3, Impressora = 'MEM:' WHERE Código = 1"));
    FuncoesInfo::FinalizaFuncoesInfo();
    ImpressoraDoCaixa::ProcureAImpressoraDoCaixa();
    // The cast is null both when no printer was made and when another class was, so one check
    // covers the two cases.
    EXPECT_NE(dynamic_cast<TImpressoraDoCaixa_IFPR *>(ImpressoraDoCaixa::Global()), nullptr)
        << boxes().texts().join(u'|').toStdString();
    ImpressoraDoCaixa::SetProcura({});
    // This printer is held by the module and not by caixa, so the fixture's TearDown would not
    // free it.
    ImpressoraDoCaixa::Libera();
}

TEST_P(IFPRTeste, TheAnswerIsPolledEvery333MillisecondsThroughNotYet)
{
    TImpressoraDoCaixa_IFPR &c = modelo3();
    struct Caso {
        int pendencias;
        int consultas;   // OBTEMRETORNO calls
    };
    // Three "not yet" answers need four queries, the last of which brings the result. That makes 4
    // x 333 = 1332 ms of pauses; an answer ready at once costs one query and 333 ms.
    for (const Caso k : {Caso{0, 1}, Caso{3, 4}}) {
        SCOPED_TRACE(k.pendencias);
        M3::DefinePendencias(k.pendencias);
        // The log goes on through both cases, so the queries are counted as a difference.
        const qsizetype antes = chamadas("OBTEMRETORNO").size();
        pausas = 0;
        // The value -1 is no coupon number, so a result that was not filled in is noticed.
        qint32 cupom = -1;
        c.InternalNumeroDoCupom(cupom);
        EXPECT_EQ(cupom, dispositivo()->Estado().Coo);
        EXPECT_EQ(chamadas("OBTEMRETORNO").size() - antes, k.consultas);
        // Every poll, the last one included, is followed by a pause.
        EXPECT_EQ(pausas, 333 * k.consultas);
    }
    // The setting belongs to the library and not to the printer object, so it is put back to zero.
    M3::DefinePendencias(0);
}

TEST_P(IFPRTeste, APrinterSilentFor33SecondsIsACommunicationError)
{
    TImpressoraDoCaixa_IFPR &c = modelo3();
    dispositivo()->Falhas().Silencio = 1;
    // The start is read from the test's clock, which the replaced wait moves; no real time passes.
    const TDateTime inicio = agora;
    qint32 cupom = 0;
    EXPECT_EQ(MessageOf<EImpressoraFiscal>([&] { c.InternalNumeroDoCupom(cupom); }),
              u8("Erro de comunicação com a impressora fiscal!"));
    const double segundos = (agora - inicio) * 86400.0;
    // The wait ends at the first poll past 33.334 seconds. With pauses of 333 ms, 100 polls make
    // 33.300 and 101 make 33.633, which lies within one pause of the limit.
    EXPECT_GT(segundos, 33.334);
    EXPECT_LT(segundos, 33.334 + 0.334);
    // The printer answers again: the next command goes on.
    c.InternalNumeroDoCupom(cupom);
    EXPECT_EQ(cupom, dispositivo()->Estado().Coo);
}

TEST_P(IFPRTeste, TaxCodesAndRatesPickThePrintersRegisters)
{
    programaDozeEDezoito();
    TImpressoraDoCaixa_IFPR &c = modelo3();
    struct Caso {
        const char *codigo;
        double aliquota;
        const char *registrador;
        const char *erro;
    };
    // "C" looks for its rate among the ICMS registers, so 18 finds T02 and the ISS rate of 5 is
    // not found. "S" gives T00 whatever the rate, and "I", "N" and "U" ignore it. Lower case is
    // accepted.
    const Caso casos[] = {
        {"C", 18, "T02", ""},
        {"C", 12, "T01", ""},
        {"c", 12, "T01", ""},
        {"S", 5, "T00", ""},
        {"S", 18, "T00", ""},   // the ISS register is the one
        {"I", 0, "I00", ""},
        {"N", 0, "N00", ""},
        {"U", 0, "F00", ""},
        // A rate the printer lacks is refused, naming it: never sold under register 1.
        {"C", 25, "", "Alíquota de ICMS 25,00% não reconhecida."},
        {"C", 5, "", "Alíquota de ICMS 5,00% não reconhecida."},   // 5% is the ISS register's
        {"X", 0, "", "Alíquota 'X' não reconhecida."},
        {"", 0, "", "Alíquota '' não reconhecida."},
    };
    for (const Caso &k : casos) {
        // Codes repeat in the table, so the trace names the rate too.
        SCOPED_TRACE(std::string(k.codigo) + " " + std::to_string(k.aliquota));
        QString registrador;
        const QString erro = MessageOf<EImpressoraFiscal>(
            [&] { registrador = c.InternalAliquota(QString::fromLatin1(k.codigo), k.aliquota); });
        EXPECT_EQ(erro, *k.erro ? u8(k.erro) : NoError);
        // After a refusal the variable is still empty: the exception leaves no register that could
        // be used by mistake.
        EXPECT_EQ(registrador, QString::fromLatin1(k.registrador));
    }
    EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();
}

TEST_P(IFPRTeste, PaymentFormsGoToTheRegistersOfTheirNames)
{
    TImpressoraDoCaixa_IFPR &c = modelo3();
    struct Caso {
        qint16 codigo;
        const char *registrador;
        const char *forma;   // named in the refusal
    };
    // A negative code names a payment plan, -1 being plan 1, and a positive one names a form. The
    // register is found by name without regard to case, so DINHEIRO matches "Dinheiro". Without a
    // match the call is refused and no other register is used instead.
    const Caso casos[] = {
        {-1, "01", ""},                // plan 1, form DINHEIRO: the printer's "Dinheiro"
        {-2, "02", ""},
        {1, "01", ""},
        {-3, "", "VISA CREDITO"},      // a card the printer has no register for
        {-4, "", "CONVENIO"},          // a plan without a form: its description
        {0, "", "Adiantamento"},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.codigo);
        QString registrador;
        const QString erro = MessageOf<EImpressoraFiscal>([&] { registrador = c.FormaDePagamentoDaImpressora(k.codigo); });
        EXPECT_EQ(registrador, QString::fromLatin1(k.registrador));
        EXPECT_EQ(erro, *k.forma ? u8("Desculpe, a forma de pagamento '") + u8(k.forma)
                                       + u8("' não está programada na impressora fiscal.")
                                 : NoError);
    }
}

// One exempt item and one taxed item are followed through three places: the arguments given to the
// library, the totals on the device and the printed journal.
TEST_P(IFPRTeste, ASaleEndToEndAsTheLibraryAndTheJournalShowIt)
{
    programaDozeEDezoito();
    TImpressoraDoCaixa_IFPR &c = modelo3();
    const int coo = dispositivo()->Estado().Coo;
    // 10.00 x 1.5 = 15.00, and the second item adds 2.00 x 3 = 6.00, which makes the 21.00 paid
    // below.
    TImpProduto fracao = item("10.00", 1.5);
    TImpProduto taxado = item("2.00", 3, 15, "Porção de fritas");
    taxado.Tributacao = QStringLiteral("C");
    taxado.Aliquota = 18;
    // The calls of the start are dropped so that the log holds the sale alone.
    M3::Esquece();
    venda(c, {fracao, taxado}, cur("21.00"));

    const QStringList vendas = chamadas("VENDAITEM");
    ASSERT_EQ(vendas.size(), 2);
    // The two adjacent bars are the empty first field. The item carries no rate and goes under
    // I00.
    EXPECT_EQ(vendas[0], QStringLiteral("VENDAITEM||001500|00000001000|I00|&|000000000000000|UN|0000000000012|1|")
                             + QStringLiteral("CHOPE").leftJustified(38) + u'|' + QString(14, u' '));
    EXPECT_TRUE(vendas[1].startsWith(QStringLiteral("VENDAITEM||003000|00000000200|T02|&|")));
    // Without a surcharge or discount the amount is zero, yet the total is still sent, because the
    // coupon has to be totalled before it is paid.
    EXPECT_EQ(chamadas("TOTALIZARCUPOM"),
              QStringList{QStringLiteral("TOTALIZARCUPOM||&|000000000000000|") + QString(14, u' ')});
    // The first call carries 21.00 as 2100 cents in 15 digits. A second one with zero follows it
    // and is part of the expected sequence.
    EXPECT_EQ(chamadas("PAGAMENTO"), (QStringList{QStringLiteral("PAGAMENTO|01|000000000002100|0"),
                                                  QStringLiteral("PAGAMENTO|01|000000000000000|0")}));
    const QStringList fechamento = chamadas("FECHACUPOMFISCAL");
    ASSERT_EQ(fechamento.size(), 1);
    // Just the beginning is compared, since the message text is not what this test is about.
    EXPECT_TRUE(fechamento[0].startsWith(QStringLiteral("FECHACUPOMFISCAL|S"))) << fechamento[0].toStdString();
    EXPECT_EQ(c.TotalPago(), cur("21.00"));

    const Emulada::TEstado &e = dispositivo()->Estado();
    EXPECT_EQ(e.Documento, Emulada::docNenhum);
    EXPECT_EQ(e.Coo, coo + 1);
    EXPECT_EQ(c.CupomAtual, coo + 1);
    EXPECT_EQ(e.TotaisDasFormas[0], 2100);
    // Index 1 is the slot of 18.00, register T02. The value is the amount sold under the rate,
    // 6.00, and not the tax.
    EXPECT_EQ(e.TotaisDasAliquotas[1], 600);
    const QString jornal = bobina();
    EXPECT_TRUE(jornal.contains(QStringLiteral("0000000000012 CHOPE 1,500 x 10,00 II 15,00"))) << jornal.toStdString();
    EXPECT_TRUE(jornal.contains(QStringLiteral("PORCAO DE FRITAS 3,000 x 2,00 02 6,00"))) << jornal.toStdString();
    // The coupon number is printed with six digits, filled with zeros.
    EXPECT_TRUE(jornal.contains(QStringLiteral("FIM CUPOM COO:%1 TOTAL 21,00").arg(coo + 1, 6, 10, QChar(u'0'))))
        << jornal.toStdString();
    EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();
}

TEST_P(IFPRTeste, ItemsAndPaymentsThePrinterCannotTakeAreNotSent)
{
    TImpressoraDoCaixa_IFPR &c = modelo3();
    c.AbreDocumento(tdVenda, odRegistrar, 0, 0, false);
    // One good item goes first, so the refused one is number 2 in the error text.
    c.VendeItem(item("1.00", 1));
    M3::Esquece();
    // 1000 units are 1000000 thousandths, one digit more than the field takes.
    TImpProduto muitas = item("0.01", 1000);
    EXPECT_EQ(MessageOf<EImpressoraFiscal>([&] { c.VendeItem(muitas); }),
              u8("Desculpe, o item 2 'CHOPE' não pode ser registrado na impressora fiscal: o campo quantidade (1000000) "
                 "não cabe em 6 dígitos."));
    TImpProduto taxado = item("2.00", 1);
    taxado.Tributacao = QStringLiteral("C");
    taxado.Aliquota = 25;
    EXPECT_EQ(MessageOf<EImpressoraFiscal>([&] { c.VendeItem(taxado); }), u8("Alíquota de ICMS 25,00% não reconhecida."));
    // Both refusals come before the library is called, so the open coupon keeps its one item and
    // can go on.
    EXPECT_TRUE(chamadas("VENDAITEM").isEmpty());
    ASSERT_EQ(dispositivo()->Estado().Itens.size(), 1);
    c.Cancela(tdVenda, odRegistrar, 0, 0, QString());

    // A card the printer has no register for: the payment is refused, nothing is paid.
    c.AbreDocumento(tdVenda, odRegistrar, 0, 0, false);
    c.VendeItem(item("1.00", 1));
    c.Totaliza(0, cur("1.00"), {}, {}, {}, {}, 0, {}, {});
    M3::Esquece();
    EXPECT_EQ(MessageOf<EImpressoraFiscal>([&] { c.EfetuaPagamento(pagamento(3, "1.00")); }),
              u8("Desculpe, a forma de pagamento 'VISA CREDITO' não está programada na impressora fiscal."));
    // The form is looked up before the call, so neither the library nor the device sees a payment,
    // and the coupon can still be cancelled.
    EXPECT_TRUE(chamadas("PAGAMENTO").isEmpty());
    EXPECT_TRUE(dispositivo()->Estado().Pagamentos.isEmpty());
    c.Cancela(tdVenda, odRegistrar, 0, 0, QString());
    EXPECT_EQ(dispositivo()->Estado().Documento, Emulada::docNenhum);
}

TEST_P(IFPRTeste, SurchargeOrDiscountGoesAsTheTotalsKind)
{
    TImpressoraDoCaixa_IFPR &c = modelo3();
    struct Caso {
        const char *acrescimo, *desconto;
        const char *chamada;
        qint64 ajuste;
    };
    // A surcharge puts "@" in the first field, and a discount leaves it empty. The two share one
    // amount field in cents: 1.50 is 150 and 2.25 is 225. The device keeps the adjustment with its
    // sign, so the discount is -225.
    const Caso casos[] = {
        {"1.50", "0", "TOTALIZARCUPOM|@|&|000000000000150|", 150},
        {"0", "2.25", "TOTALIZARCUPOM||&|000000000000225|", -225},
        {"0", "0", "TOTALIZARCUPOM||&|000000000000000|", 0},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.chamada);
        c.InternalAbreCupom();
        c.InternalEfetuaPagamento(0, {});   // nothing for a zero amount
        TImpProduto i = item("20.00", 1);
        // The item itself has no discount, so the adjustment on the device comes from the total
        // alone.
        i.PrecoTotal = i.Preco;
        c.InternalVendeItem(i);
        M3::Esquece();
        c.InternalAcrescimoDesconto(cur(k.acrescimo), cur(k.desconto));
        // The last field is 14 blanks and is added here to keep the table readable.
        EXPECT_EQ(M3::Chamadas().value(0), QString::fromLatin1(k.chamada) + QString(14, u' '));
        EXPECT_EQ(dispositivo()->Estado().AcrescimoCentavos, k.ajuste);
        EXPECT_EQ(c.TotalPago(), Currency());
        // Each case needs a coupon of its own, so this one is cancelled before the next is opened.
        c.InternalCancelaCupom();
    }
}

TEST_P(IFPRTeste, AClosingMessageOf400CharactersPrintsItsFirst384)
{
    TImpressoraDoCaixa_IFPR &c = modelo3();
    c.InternalAbreCupom();
    TImpProduto i = item("5.00", 1);
    i.PrecoTotal = i.Preco;
    c.InternalVendeItem(i);
    // Called with two zeros because the total must be closed before the payment is accepted.
    c.InternalAcrescimoDesconto({}, {});
    c.InternalEfetuaPagamento(-1, cur("5.00"));
    QString mensagem;
    // Repeating the alphabet makes the place of the cut visible: character 384 is 'T' and the
    // first one dropped is 'U'. A text of equal letters would not show a shift.
    for (int n = 0; n < 400; ++n) mensagem += QChar(u'A' + n % 26);
    M3::Esquece();
    c.InternalFechaCupom(TImpDocumento{}, mensagem);
    EXPECT_EQ(chamadas("FECHACUPOMFISCAL"), QStringList{QStringLiteral("FECHACUPOMFISCAL|S384|") + mensagem.left(384)});
    const QString jornal = bobina();
    // The line break right after the 384 characters shows that nothing of the rest was printed.
    EXPECT_TRUE(jornal.contains(mensagem.left(384) + u'\n')) << jornal.toStdString();
    EXPECT_EQ(dispositivo()->Estado().Documento, Emulada::docNenhum);
}

TEST_P(IFPRTeste, CashInAndOutSendNothing)
{
    TImpressoraDoCaixa_IFPR &c = modelo3();
    const QString jornal = bobina();
    M3::Esquece();
    c.Suprimento({TInfoRecebimento{0, 1, cur("10.50")}});
    c.Sangria({TInfoRecebimento{0, 1, cur("3.25")}});
    // Both the log and the journal are compared: no call is made, not even one that prints
    // nothing.
    EXPECT_TRUE(M3::Chamadas().isEmpty()) << M3::Chamadas().join(u'\n').toStdString();
    EXPECT_EQ(bobina(), jornal);
}

TEST_P(IFPRTeste, LowPaperWarnsOnceIn33SecondsAndTheSaleGoesOn)
{
    TImpressoraDoCaixa_IFPR &c = modelo3();
    const QString aviso = u8("A impressora fiscal retornou a seguinte mensagem de erro: \r\nPouco papel.");
    dispositivo()->DefinePoucoPapel(10);
    c.AbreDocumento(tdVenda, odRegistrar, 0, 0, false);
    c.VendeItem(item("3.00", 1));
    // Opening and selling both meet the low paper, but one box is shown. Neither call raises an
    // error, so the warning does not stop the sale.
    EXPECT_EQ(boxes().texts(), QStringList{aviso});
    // The clock is moved by hand, in fractions of a day. 20 seconds are within the 33, so no
    // second box is due.
    agora = agora + 20.0 / 86400.0;
    c.VendeItem(item("3.00", 1));
    EXPECT_EQ(boxes().texts(), QStringList{aviso});
    agora = agora + 14.0 / 86400.0;   // 34 seconds after the first
    c.VendeItem(item("3.00", 1));
    EXPECT_EQ(boxes().texts(), (QStringList{aviso, aviso}));
    // With input blocked it is neither shown nor remembered.
    Funcoes::MyBlockInput(true);
    // 40 seconds are past the interval, so a box would be due here and just the blocked input
    // holds it back.
    agora = agora + 40.0 / 86400.0;
    c.VendeItem(item("3.00", 1));
    Funcoes::MyBlockInput(false);
    EXPECT_EQ(boxes().shown().size(), 2);
    // The four sales all reached the coupon, warned or not, which gives the subtotal of 4 x 3.00 =
    // 12.00 below.
    EXPECT_EQ(dispositivo()->Estado().Itens.size(), 4);
    // The subtotal read under the warning is the device's, not an older answer.
    Currency subtotal;
    c.SubTotalDoCupom(subtotal);
    EXPECT_EQ(subtotal, cur("12.00"));
    c.Cancela(tdVenda, odRegistrar, 0, 0, QString());
    dispositivo()->DefinePoucoPapel(0);
}

TEST_P(IFPRTeste, ThePrintersRefusalRaisesItsText)
{
    TImpressoraDoCaixa_IFPR &c = modelo3();
    TImpProduto i = item("1.00", 1);
    i.PrecoTotal = i.Preco;
    // No coupon is open yet, so the device refuses the item and the cancellation with the same
    // text. These refusals come from the printer itself, unlike those for fields that do not fit.
    EXPECT_EQ(MessageOf<EImpressoraFiscal>([&] { c.InternalVendeItem(i); }),
              u8("A impressora fiscal retornou a seguinte mensagem de erro: \r\nNecessário abrir cupom fiscal."));
    EXPECT_EQ(MessageOf<EImpressoraFiscal>([&] { c.InternalCancelaItem(1, i); }),
              u8("A impressora fiscal retornou a seguinte mensagem de erro: \r\nNecessário abrir cupom fiscal."));
    c.InternalAbreCupom();
    // An X reading is refused while a coupon is open, so one is opened to provoke it.
    EXPECT_EQ(MessageOf<EImpressoraFiscal>([&] { c.InternalLeituraX(); }),
              u8("A impressora fiscal retornou a seguinte mensagem de erro: \r\nComando não aceito durante cupom fiscal."));
    c.InternalCancelaCupom();
}

TEST_P(IFPRTeste, TheStartCancelsAnOpenCouponAndThenReducesAPendingDay)
{
    {
        // The block ends the life of c together with the printer it refers to, which is freed
        // inside it.
        TImpressoraDoCaixa_IFPR &c = modelo3();
        venda(c, {item("2.00", 1)}, cur("2.00"));
        // This coupon is left open on purpose. The sale before it gives the day the movement that
        // calls for a Z reduction.
        c.InternalAbreCupom();
        caixa.reset();
    }
    // Freeing the printer must not have cancelled the coupon, or the next start would have nothing
    // to do.
    ASSERT_EQ(dispositivo()->Estado().Documento, Emulada::docCupom);
    const int crz = dispositivo()->Estado().Crz;
    const int cancelados = dispositivo()->Estado().CuponsCancelados;
    // The next morning: the day sold yesterday wants its Z reduction, which the printer refuses
    // while a coupon is open; the coupon is cancelled first.
    const QDateTime amanha = QDateTime::currentDateTime().addDays(1);
    // The device's clock and the program's are moved to the same moment, so both see the new day.
    dispositivo()->DefineRelogio([amanha] { return amanha; });
    agora = TDateTime::fromQDateTime(amanha);
    M3::Esquece();
    modelo3();
    EXPECT_EQ(dispositivo()->Estado().CuponsCancelados, cancelados + 1);
    EXPECT_EQ(dispositivo()->Estado().Crz, crz + 1);
    EXPECT_EQ(dispositivo()->Estado().Documento, Emulada::docNenhum);
    const QStringList feitas = M3::Chamadas();
    // The counts above show that both were done; this compares their places in the log, as the
    // reduction is refused before the cancellation.
    EXPECT_LT(feitas.indexOf(QStringLiteral("CANCELACUPOMFISCAL")), feitas.indexOf(QStringLiteral("REDUCAOZ|0")));
    EXPECT_TRUE(bobina().contains(QStringLiteral("REDUCAO Z")));
    EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();
    // The printer is freed while the device still has the later date, and the device's own clock
    // comes back after that.
    caixa.reset();
    dispositivo()->DefineRelogio({});
}

TEST_P(IFPRTeste, AReportOpensWithAnXReadingAndClosesAfterItsLines)
{
    TImpressoraDoCaixa_IFPR &c = modelo3();
    M3::Esquece();
    c.ImprimeRelatorio(QStringLiteral("Caixa"), u8("Linha um\nLinha dois com acentuação"));
    EXPECT_EQ(chamadas("LEITURAX"), QStringList{QStringLiteral("LEITURAX|1")});
    const QStringList linhas = chamadas("IMPRIMELINHANAOFISCAL");
    // The title is the first line and the two lines of text follow it. Each is sent at the full
    // width of 48, in upper case and without accents.
    ASSERT_EQ(linhas.size(), 3);
    EXPECT_EQ(linhas[0], QStringLiteral("IMPRIMELINHANAOFISCAL|0|") + Funcoes::PadC(QStringLiteral("CAIXA"), 48));
    EXPECT_EQ(linhas[2], QStringLiteral("IMPRIMELINHANAOFISCAL|0|") + QStringLiteral("LINHA DOIS COM ACENTUACAO").leftJustified(48));
    EXPECT_EQ(chamadas("ENCERRARCUPOM").size(), 1);
    const QString jornal = bobina();
    EXPECT_TRUE(jornal.contains(QStringLiteral("LEITURA X"))) << jornal.toStdString();
    // The blanks that fill the line to 48 do not reach the journal.
    EXPECT_TRUE(jornal.contains(QStringLiteral("LINHA UM\n"))) << jornal.toStdString();
    EXPECT_TRUE(jornal.contains(QStringLiteral("FIM RELATORIO GERENCIAL"))) << jornal.toStdString();
    EXPECT_EQ(dispositivo()->Estado().Documento, Emulada::docNenhum);

    // A report that fails midway is still closed.
    M3::Esquece();
    // The open coupon makes the X reading fail, and with it the opening of the report.
    c.InternalAbreCupom();
    EXPECT_NE(MessageOf<EImpressoraFiscal>([&] { c.ImprimeRelatorio(QString(), QStringLiteral("X")); }), NoError);
    // The close is sent although the report failed, so a report is not left open on the printer.
    EXPECT_EQ(chamadas("ENCERRARCUPOM").size(), 1);
    c.InternalCancelaCupom();
}

TEST_P(IFPRTeste, ALinkedReceiptFollowsTheLastCoupon)
{
    TImpressoraDoCaixa_IFPR &c = modelo3();
    // The receipt is tied to a coupon that is already closed, so a sale comes first, with the same
    // amount of 8.00.
    venda(c, {item("8.00", 1)}, cur("8.00"));
    EXPECT_TRUE(c.AbreComprovanteVinculado(0, 1, cur("8.00")));
    EXPECT_TRUE(c.LinhaComprovanteVinculado(QStringLiteral("VIA DO CLIENTE")));
    EXPECT_TRUE(c.FechaComprovanteVinculado());
    const QString jornal = bobina();
    EXPECT_TRUE(jornal.contains(QStringLiteral("COMPROVANTE NAO FISCAL VINCULADO"))) << jornal.toStdString();
    // The closing text comes directly after the printed line, so nothing was added between the
    // two.
    EXPECT_TRUE(jornal.contains(QStringLiteral("VIA DO CLIENTE\nFIM COMPROVANTE NAO FISCAL VINCULADO")))
        << jornal.toStdString();
}

INSTANTIATE_ENGINES(IFPRTeste);
