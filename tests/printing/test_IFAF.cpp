// The fiscal printer of model 250 against the emulated device: its fields (amounts, quantities,
// tax codes, the port), the TOTAL rule, the date of the Z reduction, the payment names of the
// printer by payment kind, a sale with the base's subtotal reconciliation, the refusals that
// name what the printer lacks, reports, linked receipts and cash-in.

#include "test_IFBMComum.h"

#include "core/config/FuncoesConfigCache.h"
#include "platform/BibliotecaFiscalModelo250.h"
#include "printing/ImpressoraDoCaixa_IFAF.h"

using namespace ifbm;

namespace {

// =============================================================================================
// Formats, without a device

TEST(IFAFFormatos, AmountsAndQuantitiesGoOutAsSixteenCharacterFields)
{
    // Each field is thirteen digits, a point and two decimals, zeros on the left: 1234567.8999
    // goes out as 0000001234567.89, not .90, because the digits past the cents are cut instead of
    // rounded.
    const std::pair<const char *, const char *> valores[] = {
        {"12.34", "0000000000012.34"},
        {"0", "0000000000000.00"},
        {"0.009", "0000000000000.00"},          // cents truncated
        {"1234567.8999", "0000001234567.89"},
        {"9999999999999.99", "9999999999999.99"},
    };
    for (const auto &[valor, campo] : valores)
        EXPECT_EQ(TImpressoraDoCaixa_IFAF::CampoDeValor(cur(valor)), QString::fromLatin1(campo)) << valor;
    // The row above, 9999999999999.99, fills all thirteen digits. One cent more needs a
    // fourteenth, which would make a 17-character field, so the amount is refused with an
    // exception. The wording of the message is not checked.
    EXPECT_NE(MessageOf<EImpressoraFiscal>([] { TImpressoraDoCaixa_IFAF::CampoDeValor(cur("10000000000000.00")); }),
              NoError);

    // Two steps shape a quantity: rounding to four decimals, then cutting to two. 0.999999 becomes
    // 1.0000 and goes as 1.00, where a bare cut would send 0.99; 0.3399 is unchanged by the
    // rounding and is cut to 0.33.
    const std::pair<double, const char *> quantidades[] = {
        {0.333, "0000000000000.33"},   // two decimals: the base's subtotal check absorbs the rest
        {1.5, "0000000000001.50"},
        {0.999999, "0000000000001.00"},   // rounded to four decimals before the cut
        {2.0, "0000000000002.00"},
        {0.3399, "0000000000000.33"},
    };
    for (const auto &[qde, campo] : quantidades)
        EXPECT_EQ(TImpressoraDoCaixa_IFAF::CampoDeQuantidade(qde), QString::fromLatin1(campo)) << qde;
}

TEST(IFAFFormatos, AProductCodeLongerThanThePrintersFieldIsRefused)
{
    // Product code, field width, expected field and expected error. A short code is zero-filled to
    // the width and 123456 just fits in six digits. 1234567 is refused rather than cut, since a
    // shortened code could be that of another product.
    const std::tuple<qint32, int, const char *, const char *> casos[] = {
        {12, 13, "0000000000012", ""},
        {123456, 6, "123456", ""},
        {1234567, 6, "",
         "Desculpe, o item 3 'CHOPE' não pode ser registrado na impressora fiscal: o campo código (1234567) não cabe "
         "em 6 dígitos."},
    };
    for (const auto &[produto, largura, codigo, erro] : casos) {
        SCOPED_TRACE(produto);
        TImpProduto p = item("1.00", 1, produto);
        // The item number has to be set here because the refusal quotes it, along with the
        // description, so that the operator can tell which line of the sale is at fault.
        p.Item = 3;
        QString campo;
        // When the call throws, the assignment does not happen and the field keeps its empty
        // value, which is why the refused case expects an empty code.
        EXPECT_EQ(MessageOf<EImpressoraFiscal>([&] { campo = TImpressoraDoCaixa_IFAF::CodigoDoProduto(p, largura); }),
                  *erro ? u8(erro) : NoError);
        EXPECT_EQ(campo, QString::fromLatin1(codigo));
    }
}

TEST(IFAFFormatos, AFieldIsZeroFilledWithRoomForItsWholeText)
{
    // The result has the field's width plus one byte, so a text that fills the width still ends in
    // a zero. The expected arrays are given explicit sizes because the zeros inside them would
    // otherwise end the literal.
    EXPECT_EQ(TImpressoraDoCaixa_IFAF::Campo(QStringLiteral("COM1"), 4), QByteArray("COM1\0", 5));
    // A text longer than the width loses its tail without an error. The caller must therefore give
    // a width that holds the whole text; the test of the start shows what the library makes of a
    // port cut this way.
    EXPECT_EQ(TImpressoraDoCaixa_IFAF::Campo(QStringLiteral("COM1"), 3), QByteArray("COM\0", 4));
    EXPECT_EQ(TImpressoraDoCaixa_IFAF::Campo(QStringLiteral("50"), 2), QByteArray("50\0", 3));
    EXPECT_EQ(TImpressoraDoCaixa_IFAF::Campo(QString(), 3), QByteArray(4, '\0'));
    // Accented letters take one Latin-1 byte each: four characters give four bytes, then two zeros
    // of filling and the final one, seven in all. In UTF-8 the same text would take six bytes and
    // leave no filling.
    EXPECT_EQ(TImpressoraDoCaixa_IFAF::Campo(u8("AÇÃO"), 6), QByteArray("A\xC7\xC3O\0\0\0", 7));
}

TEST(IFAFFormatos, TaxCodesAndTheRefusalOfATaxationWithoutCode)
{
    struct Caso {
        const char *tributacao;
        double aliquota;
        const char *codigo;
        const char *erro;
    };
    // With a rate, the code is a prefix and the rate in hundredths of a percent on four digits: 18
    // gives M1800 and 7 gives M0700. I, U and N have fixed codes. The letter's case does not
    // matter, and C with a zero rate is refused by its rate, not by its letter.
    const Caso casos[] = {
        {"C", 18, "M1800", ""},
        {"c", 7, "M0700", ""},
        {"S", 5, "S0500", ""},
        {"I", 0, "MI00", ""},
        {"U", 0, "MF00", ""},
        {"N", 0, "MN00", ""},
        {"F", 0, "", "Alíquota 'F' não reconhecida."},
        {"", 0, "", "Alíquota '' não reconhecida."},
        {"C", 0, "", "Alíquota de ICMS 0,00% não reconhecida."},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(std::string(k.tributacao) + " " + std::to_string(k.aliquota));
        QString codigo;
        const QString erro = MessageOf<EImpressoraFiscal>(
            [&] { codigo = TImpressoraDoCaixa_IFAF::CodigoDaAliquota(QString::fromLatin1(k.tributacao), k.aliquota); });
        EXPECT_EQ(erro, *k.erro ? u8(k.erro) : NoError);
        EXPECT_EQ(codigo, QString::fromLatin1(k.codigo));
    }
}

TEST(IFAFFormatos, TheWordTotalNeverReachesThePrinter)
{
    // The search ignores case and also matches inside a longer word. Only the last letter of the
    // match changes, to a small x, so the line keeps its length and its columns stay aligned.
    const std::pair<const char *, const char *> casos[] = {
        {"TOTAL", "TOTAx"},
        {"Subtotal", "Subtotax"},
        {"SUBTOTAL E TOTAL", "SUBTOTAx E TOTAL"},   // the first occurrence only
        {"total geral: 10,00", "totax geral: 10,00"},
        {"TOTA", "TOTA"},
        {"", ""},
    };
    for (const auto &[linha, enviada] : casos)
        EXPECT_EQ(TImpressoraDoCaixa_IFAF::RegraDoTotal(u8(linha)), u8(enviada)) << linha;
}

TEST(IFAFFormatos, TheZReductionBefore8BelongsToTheDayBefore)
{
    // Day of March 2026, hour, minute and expected date. The limit is 8:00 sharp: 7:59 still
    // counts for the day before. The reduction at 0:30 on the 1st checks that stepping back
    // crosses the month, to 28 February.
    const std::tuple<int, int, int, QDate> casos[] = {
        {10, 7, 59, QDate(2026, 3, 9)},
        {10, 8, 0, QDate(2026, 3, 10)},
        {1, 0, 30, QDate(2026, 2, 28)},
        {10, 23, 59, QDate(2026, 3, 10)},
    };
    for (const auto &[dia, hora, minuto, data] : casos)
        EXPECT_EQ(TImpressoraDoCaixa_IFAF::DataDaReducao(TDateTime::encode(2026, 3, dia, hora, minuto)), data)
            << dia << " " << hora << ":" << minuto;
}

TEST(IFAFFormatos, PaymentKindNames)
{
    // Codes without a name of their own, such as 9 and 12, fall back to "Outros". Kind 7 holds two
    // spellings parted by a semicolon, and either may match a form of the printer, as the payment
    // test below shows.
    const std::pair<int, const char *> casos[] = {{-1, "Sem Financeiro"}, {0, "Outros"},   {1, "Dinheiro"},
                                                  {3, "Cartão"},          {7, "Tíquete;Ticket"}, {8, "Vale"},
                                                  {9, "Outros"},          {12, "Outros"}};
    for (const auto &[especie, nome] : casos) EXPECT_EQ(TImpressoraDoCaixa_IFAF::NomeDaEspecie(especie), u8(nome)) << especie;
    // The cash-in line: "Valor:" to the width less 15, the symbol, the amount in 12.
    const QString linha = TImpressoraDoCaixa_IFAF::LinhaDeValor(cur("1234.5"), 48);
    // The parts add up to the width: "Valor:" filled to 33 columns, 3 for the symbol and 12 for
    // the amount make 48.
    EXPECT_EQ(linha.size(), 48);
    EXPECT_TRUE(linha.startsWith(QStringLiteral("Valor:") + QString(27, u' ') + u' ')) << linha.toStdString();
    EXPECT_TRUE(linha.endsWith(QStringLiteral("    1.234,50"))) << linha.toStdString();
}

// =============================================================================================
// Against the emulated device

class IFAFTeste : public IFBMTeste {
protected:
    // The base goes first because formas() needs its device. A skip inside the base's SetUp only
    // leaves that function, so it has to be asked about here before the device is touched.
    void SetUp() override
    {
        IFBMTeste::SetUp();
        if (IsSkipped()) return;
        formas({"Dinheiro", "Cheque", "Cartao Credito", "Outros"});
    }
    // Replaces the whole table of payment forms: every slot is emptied, then the names fill it
    // from the first one on. There is no check against the size of the table, so a caller must not
    // pass more names than it has slots. Tests call this before modelo250(), whose start reads the
    // forms.
    void formas(std::initializer_list<const char *> nomes)
    {
        Emulada::TProgramacao p = dispositivo()->Programacao();
        p.FormasDePagamento.fill(QString());
        int n = 0;
        for (const char *nome : nomes) p.FormasDePagamento[size_t(n++)] = u8(nome);
        dispositivo()->Programa(p);
    }
    TImpressoraDoCaixa_IFAF &modelo250()
    {
        // The old printer is let go before the new one is made; with the assignment alone, both
        // would exist for a moment on the same port. It also leaves the pointer null when Cria
        // throws. A reference returned by an earlier call is dead from here on.
        caixa.reset();
        caixa = TImpressoraDoCaixa_IFAF::Cria(1, QStringLiteral("MEM:"), 1);
        return static_cast<TImpressoraDoCaixa_IFAF &>(*caixa);
    }
    // The journal printed from here on.
    qsizetype marca() { return bobina().size(); }
    // Returns what was printed after a position taken with marca(), so that a check cannot be met
    // by text of an earlier document.
    QString desde(qsizetype m) { return bobina().mid(m); }
};

TEST_P(IFAFTeste, TheStartOpensThePortByItsWholeNameAndReadsTheFeaturesAndForms)
{
    TImpressoraDoCaixa_IFAF &c = modelo250();
    EXPECT_EQ(c.Colunas(), 48);
    EXPECT_EQ(c.Feature(31), 13);
    EXPECT_EQ(c.Feature(35), 29);
    // The index counts from zero, so this is the third of the four names programmed in SetUp; the
    // fifth slot, checked next, was left empty.
    EXPECT_EQ(c.FormasDaImpressora()[2], QStringLiteral("Cartao Credito"));
    EXPECT_TRUE(c.FormasDaImpressora()[4].isEmpty());
    EXPECT_TRUE(c.EhFiscal());
    EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();

    // The library itself opens no port named by a cut field.
    auto biblioteca = Plataforma::TBibliotecaFiscal::Carrega(QStringLiteral("ECFAFRAC.DLL"));
    auto abre = biblioteca->CarregaFuncao<Plataforma::Modelo250::PAbrirPorta>(QStringLiteral("AFRAC_AbrirPorta"));
    // Width 3 turns COM1 into COM, which the library does not accept as a port. The next call
    // passes the full name with the same second argument and succeeds, so the cut alone explains
    // the refusal.
    EXPECT_EQ(abre(TImpressoraDoCaixa_IFAF::Campo(QStringLiteral("COM1"), 3).constData(), 1),
              Plataforma::Modelo250::CodigoPortaInvalida);
    EXPECT_EQ(abre("COM1", 1), 0);
    EXPECT_EQ(abre("COM1", 0), Plataforma::Modelo250::CodigoParametroInvalido);
}

TEST_P(IFAFTeste, APrinterThatTruncatesWarnsASystemThatRounds)
{
    struct Caso {
        bool trunca, arredondar, aviso;
    };
    // The warning needs both conditions, a printer that truncates and a system that rounds; either
    // one alone must stay silent.
    const Caso casos[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const Caso &k : casos) {
        SCOPED_TRACE(std::to_string(k.trunca) + " " + std::to_string(k.arredondar));
        Emulada::TProgramacao p = dispositivo()->Programacao();
        p.Trunca = k.trunca;
        dispositivo()->Programa(p);
        Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, QStringLiteral("Arredondar"), k.arredondar);
        // The setting just written is read through a cache, so the cache is dropped before the
        // printer is made. The warning comes up during the start, hence modelo250() runs after
        // both sides are set and the boxes are cleared.
        Funcoes::ResetConfig();
        boxes().clear();
        modelo250();
        EXPECT_EQ(boxes().texts().size(), k.aviso ? 1 : 0) << boxes().texts().join(u'|').toStdString();
        if (k.aviso) {
            EXPECT_TRUE(boxes().texts().first().contains(u8("a impressora fiscal está truncando")));
        }
    }
    // Leaves rounding off for whatever runs next, even if the order of the cases changes.
    Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, QStringLiteral("Arredondar"), false);
    Funcoes::ResetConfig();
}

TEST_P(IFAFTeste, WithoutTheLibraryThereIsNoPrinter)
{
    // An empty path from the locator means the library was not found.
    Plataforma::TBibliotecaFiscal::DefineLocalizador([](const QString &) { return QString(); });
    EXPECT_EQ(MessageOf([&] { modelo250(); }), u8("A biblioteca de impressão ECFAFRAC.DLL não foi encontrada."));
    // modelo250() had already let go of any earlier printer, so a failed creation leaves nothing
    // behind.
    EXPECT_EQ(caixa, nullptr);
}

TEST_P(IFAFTeste, ASaleWithATwoDecimalQuantityIsReconciledByTheBase)
{
    TImpressoraDoCaixa_IFAF &c = modelo250();
    const qsizetype m = marca();
    TImpProduto taxado = item("12.34", 1, 12, "Porção de fritas");
    taxado.Tributacao = QStringLiteral("C");
    taxado.Aliquota = 18;
    // 0.333 x 10.00 is 3.33 for the system; the printer takes 0.33 units, 3.30.
    venda(c, {taxado, item("10.00", 0.333)}, cur("15.67"));
    const QString jornal = desde(m);
    // Accents stripped, cut to the printer's description width.
    EXPECT_TRUE(jornal.contains(QStringLiteral("ITEM 001 0000000000012 Porcao de fritas 1,000 x 12,34 01 12,34"))) << jornal.toStdString();
    EXPECT_TRUE(jornal.contains(QStringLiteral("ITEM 002 0000000000012 CHOPE 0,330 x 10,00 II 3,30"))) << jornal.toStdString();
    // The 0.03 the printer lacks came back as a surcharge, without the subtotal warning.
    EXPECT_TRUE(jornal.contains(QStringLiteral("ACRESCIMO 0,03"))) << jornal.toStdString();
    // The printer counts 12.34 + 3.30 = 15.64; the surcharge of 0.03 brings it to 15.67, the
    // amount paid, so the coupon can be closed.
    EXPECT_TRUE(jornal.contains(QStringLiteral("PAGAMENTO Dinheiro 15,67"))) << jornal.toStdString();
    EXPECT_TRUE(jornal.contains(QStringLiteral("FIM CUPOM"))) << jornal.toStdString();
    EXPECT_EQ(dispositivo()->Estado().Documento, Emulada::docNenhum);
    EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();
    EXPECT_TRUE(c.EstadoDoCupom & TImpressoraDoCaixa_IF::ecFinalizado);
}

TEST_P(IFAFTeste, SurchargeAndDiscountAreSentOnlyWhenAboveZero)
{
    TImpressoraDoCaixa_IFAF &c = modelo250();
    struct Caso {
        const char *nome, *acrescimo, *desconto;
        qint64 ajuste;   // the device's surcharge (negative: discount), cents
        bool enviado;    // the coupon went to its totals
    };
    // With both values given, the surcharge wins and the discount is not sent: 1.00 and 0.50 leave
    // 100 cents on the device, not the net 50. With both at zero nothing is sent and the coupon
    // stays in its selling phase.
    const Caso casos[] = {
        {"nada", "0", "0", 0, false},
        {"acréscimo com desconto", "1.00", "0.50", 100, true},
        {"desconto", "0", "0.50", -50, true},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        // The Internal methods are called directly, so the device receives just these steps,
        // without the subtotal reconciliation of a whole sale.
        c.InternalAbreCupom();
        c.InternalVendeItem(item("5.00", 1));
        c.InternalAcrescimoDesconto(cur(k.acrescimo), cur(k.desconto));
        EXPECT_EQ(dispositivo()->Estado().Fase != Emulada::fcVendendo, k.enviado);
        EXPECT_EQ(dispositivo()->Estado().AcrescimoCentavos, k.ajuste);
        // Each case opens a coupon of its own, so this one has to be cancelled before the next
        // round.
        c.InternalCancelaCupom();
    }
}

TEST_P(IFAFTeste, PaymentsGoUnderThePrintersFormOfTheirKind)
{
    FuncoesInfo::FinalizaFuncoesInfo();
    struct Caso {
        const char *nome;
        std::initializer_list<const char *> formas;   // the printer's
        qint16 codigo;                                 // a form (> 0) or a kind
        const char *enviada;                           // empty: refused
    };
    // What comes back is the printer's own spelling, found by the name of the kind without regard
    // to case: "Cartão" finds "CARTÃO DÉBITO". A card is refused when the printer has no card
    // form, even if it has "Outros"; there is no silent fallback.
    const Caso casos[] = {
        {"dinheiro", {"Dinheiro", "Outros"}, 1, "Dinheiro"},
        {"cartão pelo nome com acento", {"Dinheiro", "CARTÃO DÉBITO"}, 3, "CARTÃO DÉBITO"},
        {"tíquete pela primeira alternativa", {"Dinheiro", "Tíquete Refeição"}, 4, "Tíquete Refeição"},
        {"tíquete pela segunda alternativa", {"Dinheiro", "TICKET"}, 4, "TICKET"},
        {"outros", {"Dinheiro", "OUTROS MEIOS"}, 0, "OUTROS MEIOS"},
        {"cartão que a impressora não tem", {"Dinheiro", "Outros"}, 3, ""},
        {"outros que a impressora não tem", {"Dinheiro"}, 0, ""},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        formas(k.formas);
        TImpressoraDoCaixa_IFAF &c = modelo250();
        QString nome;
        const QString erro = MessageOf<EImpressoraFiscal>([&] { nome = c.FormaDePagamentoDaImpressora(k.codigo); });
        if (*k.enviada) {
            EXPECT_EQ(erro, NoError);
            EXPECT_EQ(nome, u8(k.enviada));
        } else {
            EXPECT_TRUE(erro.startsWith(u8("Desculpe, a impressora fiscal não tem uma forma de pagamento '"))) << erro.toStdString();
        }
    }
    // A card payment the printer has no form for is refused naming the kind, and nothing is paid.
    formas({"Dinheiro", "Outros"});
    TImpressoraDoCaixa_IFAF &c = modelo250();
    // The order matters: a payment is taken only after the items are sold and the coupon is
    // totalled, so the refusal below concerns the form and not the phase of the coupon.
    c.AbreDocumento(tdVenda, odRegistrar, 0, 0, false);
    c.VendeItem(item("3.00", 1));
    c.Totaliza(0, cur("3.00"), {}, {}, {}, {}, 0, {}, {});
    EXPECT_EQ(MessageOf<EImpressoraFiscal>([&] { c.EfetuaPagamento(pagamento(3, "3.00")); }),
              u8("Desculpe, a impressora fiscal não tem uma forma de pagamento 'CARTAO' programada.\r\n\r\n"
                 "Não é possível registrar este pagamento."));
    EXPECT_TRUE(dispositivo()->Estado().Pagamentos.isEmpty());
    // A plan without a form pays as "Outros".
    c.EfetuaPagamento(pagamento(4, "3.00"));
    // The device numbers its forms from one while the programmed table counts from zero, hence the
    // subtraction below. The size is asserted first because the next check reads the first
    // payment.
    ASSERT_EQ(dispositivo()->Estado().Pagamentos.size(), 1);
    EXPECT_EQ(dispositivo()->Programacao().FormasDePagamento[size_t(dispositivo()->Estado().Pagamentos[0].Forma - 1)],
              QStringLiteral("Outros"));
    c.Cancela(tdVenda, odRegistrar, 0, 0, QString());
}

TEST_P(IFAFTeste, ARateOrTaxationThePrinterLacksIsRefusedNamingIt)
{
    TImpressoraDoCaixa_IFAF &c = modelo250();
    c.AbreDocumento(tdVenda, odRegistrar, 0, 0, false);
    c.VendeItem(item("1.00", 1));
    TImpProduto sete = item("2.00", 1);
    sete.Tributacao = QStringLiteral("C");
    sete.Aliquota = 7;
    // M0700 is a well-formed code, so it reaches the printer and the printer refuses it; the
    // message therefore carries the printer's code and the function called. Taxation 'F' below
    // fails earlier, while the code is being built, and has no function to name.
    EXPECT_EQ(MessageOf<EImpressoraFiscal>([&] { c.VendeItem(sete); }),
              u8("Desculpe, a impressora fiscal retornou o erro: '4 Alíquota M0700 não programada'.\r\n"
                 "Ao executar a função: 'AFRAC_VenderItem'.\r\n\r\nNão é possível concluir o comando."));
    TImpProduto semCodigo = item("2.00", 1);
    semCodigo.Tributacao = QStringLiteral("F");
    EXPECT_EQ(MessageOf<EImpressoraFiscal>([&] { c.VendeItem(semCodigo); }), u8("Alíquota 'F' não reconhecida."));
    TImpProduto iss = item("2.00", 1);
    iss.Tributacao = QStringLiteral("S");
    iss.Aliquota = 5;
    c.VendeItem(iss);
    // Two items, the first and the last: neither refused sale left anything on the coupon, and the
    // coupon could go on selling after them.
    ASSERT_EQ(dispositivo()->Estado().Itens.size(), 2);
    // The device keeps the position of the rate in its own table, not the code S0500 that was
    // sent.
    EXPECT_EQ(dispositivo()->Estado().Itens[1].Aliquota, QStringLiteral("03"));
    // A refusal of the printer names the function and the printer's own code and message.
    EXPECT_EQ(MessageOf<EImpressoraFiscal>([&] { c.InternalCancelaItem(9, TImpProduto()); }),
              u8("Desculpe, a impressora fiscal retornou o erro: '3 Comando não executado'.\r\n"
                 "Ao executar a função: 'AFRAC_CancelarItem'.\r\n\r\nNão é possível concluir o comando."));
    c.Cancela(tdVenda, odRegistrar, 0, 0, QString());
    EXPECT_EQ(dispositivo()->Estado().Documento, Emulada::docNenhum);
}

TEST_P(IFAFTeste, TheZReductionAtSevenFiftyNineSendsTheDayBefore)
{
    TImpressoraDoCaixa_IFAF &c = modelo250();
    struct Caso {
        int hora, minuto;
        const char *data;
    };
    const Caso casos[] = {{7, 59, "09/03/2026"}, {8, 0, "10/03/2026"}};
    int dias = 0;
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.data);
        // The printer takes one reduction a day: each case on a day of its own.
        dispositivo()->DefineRelogio([dias] { return QDateTime::currentDateTime().addDays(dias); });
        // The lambda copied the value of the counter, so this step moves the clock of the next
        // case and not the one just set.
        ++dias;
        const qsizetype m = marca();
        // This is the system's time, separate from the device's clock set above. The date printed
        // for the movement follows this one.
        agora = TDateTime::encode(2026, 3, 10, k.hora, k.minuto);
        c.ReducaoZ();
        const QString jornal = desde(m);
        EXPECT_TRUE(jornal.contains(QStringLiteral("REDUCAO Z"))) << jornal.toStdString();
        EXPECT_TRUE(jornal.contains(QStringLiteral("DATA DO MOVIMENTO ") + QLatin1String(k.data))) << jornal.toStdString();
    }
    dispositivo()->DefineRelogio({});
}

TEST_P(IFAFTeste, ReportAndLinkedReceiptLinesNeverCarryTheWordTotal)
{
    TImpressoraDoCaixa_IFAF &c = modelo250();
    qsizetype m = marca();
    c.ImprimeRelatorio(u8("Fechamento"), u8("TOTAL DO DIA: 10,00\nSubtotal: 8,00\nSem a palavra"));
    QString jornal = desde(m);
    EXPECT_TRUE(jornal.contains(QStringLiteral("RELATORIO GERENCIAL"))) << jornal.toStdString();
    EXPECT_TRUE(jornal.contains(QStringLiteral("TOTAx DO DIA: 10,00"))) << jornal.toStdString();
    EXPECT_TRUE(jornal.contains(QStringLiteral("Subtotax: 8,00"))) << jornal.toStdString();
    // Makes sure the line was replaced, and not printed a second time in its original wording.
    EXPECT_FALSE(jornal.contains(QStringLiteral("TOTAL DO DIA"))) << jornal.toStdString();
    EXPECT_TRUE(jornal.contains(QStringLiteral("FIM RELATORIO GERENCIAL"))) << jornal.toStdString();

    // A linked receipt of the card payment of the last coupon.
    venda(c, {item("20.00", 1)}, cur("20.00"), 3);
    m = marca();
    // The receipt is tied to the coupon by its number, and repeats the kind and the amount with
    // which that coupon was paid. The lines that follow need an open receipt, so a failure here
    // ends the test.
    ASSERT_TRUE(c.AbreComprovanteVinculado(dispositivo()->Estado().CooDoUltimoCupom, 3, cur("20.00")));
    EXPECT_TRUE(c.LinhaComprovanteVinculado(u8("Valor total: 20,00")));
    EXPECT_TRUE(c.FechaComprovanteVinculado());
    jornal = desde(m);
    EXPECT_TRUE(jornal.contains(QStringLiteral("COMPROVANTE NAO FISCAL VINCULADO"))) << jornal.toStdString();
    // The kind is named "Cartão", yet it found the form programmed without accents: the match
    // ignores accents as well as case.
    EXPECT_TRUE(jornal.contains(QStringLiteral("Cartao Credito 20,00"))) << jornal.toStdString();
    EXPECT_TRUE(jornal.contains(QStringLiteral("Valor totax: 20,00"))) << jornal.toStdString();
    EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();
}

TEST_P(IFAFTeste, CashInAndOutPrintAVoucherReport)
{
    TImpressoraDoCaixa_IFAF &c = modelo250();
    const qsizetype m = marca();
    c.Suprimento({TInfoRecebimento{0, 1, cur("10.50")}});
    c.Sangria({TInfoRecebimento{0, 1, cur("3.25")}});
    const QString jornal = desde(m);
    EXPECT_TRUE(jornal.contains(Funcoes::PadC(QStringLiteral("SUPRIMENTO"), 48).trimmed())) << jornal.toStdString();
    EXPECT_TRUE(jornal.contains(QStringLiteral("SANGRIA"))) << jornal.toStdString();
    // Amounts are right-aligned in 12 columns: seven blanks before 10,50 and eight before 3,25.
    EXPECT_TRUE(jornal.contains(QStringLiteral("       10,50"))) << jornal.toStdString();
    EXPECT_TRUE(jornal.contains(QStringLiteral("        3,25"))) << jornal.toStdString();
    // Each movement opens and closes a report of its own, so two endings are expected.
    EXPECT_EQ(jornal.count(QStringLiteral("FIM RELATORIO GERENCIAL")), 2) << jornal.toStdString();
}

TEST_P(IFAFTeste, TheFactoryMakesModel250)
{
    ImpressoraDoCaixa::SetProcura(ImpressoraDoCaixa::ProcuraDoCaixa);
    conn().Execute(u8("UPDATE Computadores SET Tipo = 3, ImpressoraFiscal = 250, Impressora = 'MEM:' WHERE Código = 1"));
    // Comes between the update and the search, so that the search works from the changed row.
    FuncoesInfo::FinalizaFuncoesInfo();
    ImpressoraDoCaixa::ProcureAImpressoraDoCaixa();
    // The cast gives null both when no printer was found and when the one found is of another
    // class, so one check covers the two.
    EXPECT_NE(dynamic_cast<TImpressoraDoCaixa_IFAF *>(ImpressoraDoCaixa::Global()), nullptr);
    EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();
    ImpressoraDoCaixa::SetProcura({});
    // The printer made by the search is global and would otherwise outlive this test.
    ImpressoraDoCaixa::Libera();
}

// GoogleTest runs the TEST_P cases only for a fixture that is instantiated; the plain TEST cases
// of the formats do not depend on it.
INSTANTIATE_ENGINES(IFAFTeste);

} // namespace
