// The bank arithmetic of a slip: each bank's check-digit rule on sums worked by hand, the
// due-date factor across its 2025 restart, and a whole bar code, own number and typeable line
// per supported bank and portfolio. The expected codes were worked out from the banks' rules
// outside this code (field by field, then the general digit and the three field digits).

#include "collections/BankUtils.h"

#include "core/values/Exception.h"
#include "TestHelpers.h"

#include <QtCore/QDate>
#include <gtest/gtest.h>

namespace TestesDoBoleto {

using namespace BankUtils;

namespace {

// Decodes the tables' plain literals as UTF-8, which the accented messages and bank texts need in
// order to compare equal.
QString U(const char *s) { return QString::fromUtf8(s); }

TDateTime Dia(int a, int m, int d) { return TDateTime::encode(a, m, d); }

} // namespace

TEST(BoletoBancario, EachBankRuleMapsItsSum)
{
    struct Caso {
        // The rules in this table share one signature, text in and text out. DVHSBC and DVBANESPA
        // take a number and are therefore checked separately after the loop.
        QString (*regra)(const QString &);
        const char *valor;
        const char *dv;
        // Printed when a row fails and never evaluated, so it has to be kept in step with the
        // digit by hand.
        const char *conta;   // the sum worked by hand
    };
    const Caso casos[] = {
        // Weights 9..2 from the right; remainder 10 gives "X".
        {DVBB, "99", "X", "9x9 + 9x8 = 153; 153 mod 11 = 10"},
        {DVBB, "0123456789", "7", "293 mod 11 = 7"},
        {DVBB, "12345678", "9", "240 mod 11 = 9"},
        {DVBB, "0", "0", "0"},
        // Weights 2..9 from the right; 11 - remainder, 10 and 11 give 0.
        {DVCEF, "0123456789", "7", "202 mod 11 = 4; 11 - 4"},
        {DVCEF, "0", "0", "11 - 0 = 11 -> 0"},
        {DVCEF, "5", "1", "5x2 = 10; 11 - 10 = 1"},
        {DVSICREDI, "0123456789", "7", "as the CEF rule"},
        // Weights 2..7; remainders 0 -> "0", 1 and 10 -> "P".
        {DVBRADESCO, "0", "0", "remainder 0"},
        {DVBRADESCO, "5", "P", "5x2 = 10: remainder 10"},
        {DVBRADESCO, "6", "P", "6x2 = 12: remainder 1"},
        {DVBRADESCO, "1", "9", "1x2 = 2: 11 - 2"},
        {DVBRADESCO, "0912345678901", "0", "N(2) portfolio + own number of the Bradesco slip below"},
        // Modulus 10, weights 2,1 from the right, products above 9 lose 9.
        {DVITAU, "0123456789", "7", "43 mod 10 = 3; 10 - 3"},
        {DVUNIBANCO, "0123456789", "7", "as the Itaú rule"},
        {DVITAU, "0", "0", "10 - 0 = 10 -> 0"},
        // Banco Real: a 9 at a weight-2 position counts 0 (18 mod 9), a non-digit counts 0.
        {DVREAL, "9", "0", "9x2 = 18 -> 0; 10 - 0 -> 0"},
        {DVREAL, "8", "3", "8x2 = 16 -> 7; 10 - 7"},
        {DVREAL, "9X", "1", "X counts 0 at weight 2; 9x1 = 9; 10 - 9 = 1"},
        {DVREAL, "19", "9", "9x2 -> 0, 1x1 = 1; 10 - 1"},
        // MultiBank: weights 1, 2, 3.. from the left; (sum mod 11) mod 10.
        {DVMULTIBANK, "123", "3", "1 + 4 + 9 = 14 mod 11 = 3"},
        {DVMULTIBANK, "55", "4", "5 + 10 = 15 mod 11 = 4"},
    };
    for (const Caso &c : casos) {
        const QString dv = c.regra(U(c.valor));
        EXPECT_EQ(dv, U(c.dv)) << c.valor << " (" << c.conta << ")";
    }
    // The numeric rules.
    // 1,0,9,8,7,6,5,4,3,2,1 from the right times 9,8,7,6,5,4,3,2,9,8,7 = 252; 252 mod 11 = 10 -> 0.
    EXPECT_EQ(DVHSBC(12345678901), QStringLiteral("0"));
    // 000001230145678 times 3,7,9,1 from the right = 167; (10 - 7) mod 10.
    EXPECT_EQ(DVBANESPA(1230145678), QStringLiteral("3"));
    // A base far longer than the fifteen digits worked above is refused with a message instead of
    // being cut to fit.
    EXPECT_EQ(MessageOf([] { DVBANESPA(100000000000000000LL); }),
              U("Base inválida para o cálculo do dígito verificador."));
    // The message quotes 'a' and not '12a', so the text is converted one character at a time.
    // DVREAL differs: there a non-digit counts 0 and raises nothing.
    EXPECT_EQ(MessageOf<EConvertError>([] { DVBB(QStringLiteral("12a")); }), U("'a' não é um valor inteiro válido."));
}

TEST(BoletoBancario, GeneralAndFieldDigits)
{
    // 5555555555: 5 x (3+2+9+8+7+6+5+4+3+2) = 245; 245 mod 11 = 3; 11 - 3 = 8.
    EXPECT_EQ(DVAC(QStringLiteral("5555555555")), 8);
    // Remainders 0 and 1 both give 1: never 0.
    EXPECT_EQ(DVAC(QStringLiteral("0")), 1);          // sum 0
    EXPECT_EQ(DVAC(QStringLiteral("50")), 7);         // 5x3 = 15; 15 mod 11 = 4; 11 - 4
    EXPECT_EQ(DVAC(QStringLiteral("6")), 1);          // 6x2 = 12; 12 mod 11 = 1
    // Sweeps 2000 multiples of 7919, from 0 to 15830081, so that many lengths and remainders meet
    // the rule that the general digit is never 0.
    for (int i = 0; i < 2000; ++i) EXPECT_NE(DVAC(QString::number(i * 7919)), 0);
    // The same sum as the DVITAU row: 9+8+5+6+1+4+6+2+2+0 = 43, and 10 - 3 = 7.
    EXPECT_EQ(DVCampoLivre(QStringLiteral("0123456789")), 7);
    // From the right: 5x2 = 10 -> 1, 4, 3x2 = 6, 2, 1x2 = 2, 9, 1x2 = 2, 0, 0: 26 -> 10 - 6 = 4.
    EXPECT_EQ(DVCampoLivre(QStringLiteral("001912345")), 4);
    // This digit tells two similar rules apart. With 9x2 = 18 reduced to 9 the sum is 43 and the
    // digit 7; counting that 9 as 0, as DVREAL does, would give 34 and the digit 6.
    EXPECT_EQ(DV033_12(QStringLiteral("0123456789")), 7);
    // Banespa second digit: weights 2..7 from the right, the remainder: 3x2 + 2x3 + 1x4 = 16 -> 5.
    EXPECT_EQ(DV033_234567(QStringLiteral("123")), 5);
    // Unibanco own-number digit: 1x2 = 2; 20 mod 11 = 9.
    EXPECT_EQ(DV(QStringLiteral("1")), 9);
}

// The factor is 1000 plus the days since 2000-07-03, taken modulo 9000. For 2026-03-10 that is
// 9381 days, 381 after the wrap, hence 1381. Two dates 9000 days apart therefore share a factor,
// and the factor alone does not identify the due date.
TEST(BoletoBancario, DueDateFactorRestartsAt1000)
{
    struct Caso {
        int a, m, d, fator;
    } const casos[] = {
        {2000, 7, 3, 1000}, {2000, 7, 5, 1002}, {2002, 5, 1, 1667}, {2010, 11, 17, 4789},
        {2025, 2, 21, 9999},
        // Four digits run out: the count starts again at 1000 instead of "0000" (no due date).
        {2025, 2, 22, 1000}, {2025, 2, 23, 1001}, {2026, 3, 10, 1381}, {2049, 10, 13, 9999}, {2049, 10, 14, 1000},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(FatorDeVencimento(Dia(c.a, c.m, c.d)), c.fator) << c.a << '-' << c.m << '-' << c.d;
}

TEST(BoletoBancario, DVBancoDispatchesByBank)
{
    struct Caso {
        qint16 banco;
        // Holds text or a number, since callers may pass either. Bank 33 is tried both ways with
        // the same base and must give the same digit, while the plain 5 for bank 237 has to reach
        // a rule that works on text.
        QVariant valor;
        const char *dv;
    } const casos[] = {
        {1, QStringLiteral("99"), "X"},
        {1, qint64(12345678), "9"},
        {33, qint64(1230145678), "3"},
        {33, QStringLiteral("1230145678"), "3"},
        {99, QStringLiteral("123"), "3"},
        {104, QStringLiteral("0123456789"), "7"},
        {237, 5, "P"},
        {341, QStringLiteral("0123456789"), "7"},
        {356, QStringLiteral("19"), "9"},
        {399, qint64(12345678901), "0"},
        {409, QStringLiteral("0123456789"), "7"},
        {748, QStringLiteral("0123456789"), "7"},
    };
    for (const Caso &c : casos) {
        QString dv;
        // The third argument asks for strictness: with true an unknown bank raises, with false it
        // returns quietly.
        DVBanco(c.valor, c.banco, true, dv);
        EXPECT_EQ(dv, U(c.dv)) << c.banco;
    }
    // An unknown bank: the caller's text when not strict, a refusal when strict.
    QString dv = QStringLiteral("?");
    // In the lenient form the output keeps what the caller put there, so a caller must set a
    // default before the call or it will read an old digit.
    EXPECT_EQ(MessageOf([&] { DVBanco(QStringLiteral("123"), 745, false, dv); }), NoError);
    EXPECT_EQ(dv, QStringLiteral("?"));
    EXPECT_EQ(MessageOf([&] { DVBanco(QStringLiteral("123"), 745, true, dv); }), U("Banco não reconhecido para cálculo de DV"));
    // The strict refusal overwrites the output with one blank before raising, so the "?" from
    // above is gone even though the call failed.
    EXPECT_EQ(dv, QStringLiteral(" "));
    // Branch and account digits.
    EXPECT_EQ(DVAgencia(1, 1234), QChar(u'3'));    // 4x9+3x8+2x7+1x6 = 80; 80 mod 11 = 3
    // No digit is given for this bank, only a blank. The "1234-3" that the slip box prints for
    // bank 237 further down is therefore not taken from this call.
    EXPECT_EQ(DVAgencia(237, 1234), QChar(u' '));
    EXPECT_EQ(DVConta(1, 1234, 12345678), QChar(u'9'));
    // Checks how the base is put together, branch 1234, then 870, then the account in eight
    // digits, and leaves the digit to DVBanco_Nw. By hand the sum is 269; 269 mod 11 = 5 and 11 -
    // 5 = 6, the digit seen in "1234.870.12345678-6" in the slip box test.
    EXPECT_EQ(DVConta(104, 1234, 12345678), DVBanco_Nw(104, QStringLiteral("123487012345678")));
    EXPECT_EQ(DVConta(341, 1234, 1), QChar(u' '));
    EXPECT_EQ(DVAgencia_Conta(1, 1234, 1), QChar(u' '));
    // The answer depends on bank and portfolio together: 17 counts as registered for bank 1 but
    // not for bank 104.
    EXPECT_TRUE(CobrancaRegistrada(1, 17));
    EXPECT_TRUE(CobrancaRegistrada(356, 20));
    EXPECT_FALSE(CobrancaRegistrada(1, 18));
    EXPECT_FALSE(CobrancaRegistrada(104, 17));
}

namespace {

// One slip and its expected results. The fields up to centavos are copied into the slip by
// Boleto(); the last three texts are compared with what CodigoDeBarras and LinhaDigitavel return.
struct CasoDeBoleto {
    const char *nome;
    qint16 banco;
    qint16 agencia;
    int tipoDeConta;
    qint32 conta;
    qint32 cedente;
    int carteira;
    qint64 nossoNumero;
    // Shows in the Sicredi row, where 5 is written in two digits between branch and assignor: 1234
    // 05 12345.
    qint32 posto;
    qint32 tipoSicredi;
    qint64 centavos;
    // 44 digits: bank (3), currency digit 9, general digit, due-date factor (4), value in cents
    // (10) and the bank's own 25. The first row reads 001 9 2 1381 0000015075 and then 12345678901
    // 1234 00567890 17.
    const char *codigo;
    const char *textoDoNossoNumero;
    // The bank's 25 digits in groups of 5, 10 and 10, each closed by its own modulus 10 digit, the
    // first preceded by bank and currency. Then come the general digit and, last, factor and
    // value. In the first row 001912345 gets the digit 4, giving 00191.23454.
    const char *linha;
};

// Fills the slip from a row. The dates are fixed here, so each expected code in the table depends
// on them, and changing one means working the codes out again.
TInfoBoletoBanco Boleto(const CasoDeBoleto &c)
{
    TInfoBoletoBanco i;
    i.Tipo = CobrancaBancaria;
    i.Banco = c.banco;
    i.Agencia = c.agencia;
    i.TipoDeConta = c.tipoDeConta;
    i.Conta = c.conta;
    i.Cedente = c.cedente;
    i.Carteira = c.carteira;
    i.CodigoDeBaixa = c.nossoNumero;
    i.Posto = c.posto;
    i.TipoSicredi = c.tipoSicredi;
    i.DataDeEmissao = Dia(2026, 2, 10);
    // The HSBC row uses this date a second time: its code ends in 0696 and 2, where 10 March is
    // day 069 of the year and 6 is the last digit of 2026.
    i.DataDeVencimento = Dia(2026, 3, 10);   // factor 1381
    // Currency keeps four decimals in its raw value, so cents are multiplied by 100: 15075 becomes
    // 1507500, which is 150.75.
    i.ValorDaConta = Currency::fromRaw(c.centavos * 100);
    i.QtdeDeContas = 1;
    return i;
}

} // namespace

TEST(BoletoBancario, BarCodeAndTypeableLinePerBankAndPortfolio)
{
    const CasoDeBoleto casos[] = {
        {"BB 17 convênio de 6 dígitos", 1, 1234, 0, 567890, 123456, 17, 12345678901LL, 1, 0, 15075,
         "00192138100000150751234567890112340056789017", "12.345.678.901-X",
         "00191.23454  67890.112344  00567.890173  2    13810000015075"},
        // A 7-digit agreement: "000000" in front and the own number in 17 digits, no digit.
        {"BB 18 convênio de 7 dígitos", 1, 1234, 0, 567890, 1234567, 18, 1234567890123LL, 1, 0, 15075,
         "00199138100000150750000001234567456789012318", "12345674567890123",
         "00190.00009  01234.567459  67890.123184  9    13810000015075"},
        {"Banespa", 33, 123, 1, 45678, 0, 0, 9876543LL, 0, 0, 9999,
         "03397138100000099991230145678398765430003377", "000 9876543 4",
         "03391.23010  45678.398764  54300.033773  7    13810000009999"},
        // First digit 9 gives remainder 1: it moves on to 0 (remainder 5, second digit 6).
        {"Banespa, primeiro dígito 9 volta a 0", 33, 123, 1, 45678, 0, 0, 166LL, 0, 0, 9999,
         "03395138100000099991230145678300001660003306", "000 0000166 1",
         "03391.23010  45678.300000  16600.033068  5    13810000009999"},
        {"CEF carteira 1", 104, 1234, 0, 1, 654321, 1, 123456789LL, 0, 0, 100000,
         "10491138100001000001654321900123400123456789", "900123400123456789-8",
         "10491.65432  21900.123403  01234.567897  1    13810000100000"},
        {"CEF carteira 12", 104, 1234, 0, 1, 12345678, 12, 123456789LL, 0, 0, 100000,
         "10498138100001000009123456789123487012345678", "9123456789-2",
         "10499.12346  56789.123488  70123.456785  8    13810000100000"},
        {"CEF carteira 82", 104, 1234, 0, 1, 12345678, 82, 12345678LL, 0, 0, 100000,
         "10491138100001000008212345678123487012345678", "8212345678-3",
         "10498.21232  45678.123485  70123.456785  1    13810000100000"},
        {"Bradesco carteira 9", 237, 1234, 0, 1234567, 0, 9, 12345678901LL, 0, 0, 25050,
         "23791138100000250501234091234567890112345670", "09/12.345.678.901-0",
         "23791.23405  91234.567898  01123.456707  1    13810000025050"},
        {"Itaú carteira 175", 341, 1234, 0, 12345, 0, 175, 12345678LL, 0, 0, 25050,
         "34194138100000250501751234567851234123451000", "175-12345678-5",
         "34191.75124  34567.851232  41234.510000  4    13810000025050"},
        {"Real carteira 20", 356, 1234, 0, 1234567, 0, 20, 1234567LL, 0, 0, 25050,
         "35699138100000250501234123456790000001234567", "1234567",
         "35691.23411  23456.790007  00012.345674  9    13810000025050"},
        {"HSBC carteira 2", 399, 1234, 0, 1, 1234567, 2, 12345678901LL, 0, 0, 25050,
         "39995138100000250501234567001234567890106962", "012345678901049",
         "39991.23452  67001.234565  78901.069621  5    13810000025050"},
        {"Unibanco carteira 20", 409, 1234, 0, 123456, 1234567, 20, 12345678901LL, 0, 0, 25050,
         "40993138100000250505123456700000123456789010", "00012345678901-0",
         "40995.12347  56700.000120  34567.890107  3    13810000025050"},
        {"Sicredi carteira 1", 748, 1234, 0, 1, 12345, 1, 21000123LL, 5, 1, 25050,
         "74893138100000250501121000123812340512345103", "21/000123-8",
         "74891.12107  00123.812349  05123.451030  3    13810000025050"},
    };
    for (const CasoDeBoleto &c : casos) {
        // "antes" is a marker: if it survives the call, the branch/assignor output was not
        // written.
        QString agenciaCedente = QStringLiteral("antes"), codigo, nosso, linha;
        CodigoDeBarras(Boleto(c), agenciaCedente, codigo, nosso);
        EXPECT_EQ(codigo, U(c.codigo)) << c.nome;
        EXPECT_EQ(nosso, U(c.textoDoNossoNumero)) << c.nome;
        // Built from the code just produced and not from the expected one, so a wrong bar code
        // normally shows up here as a second failure for the same row.
        LinhaDigitavel(CobrancaBancaria, c.banco, codigo, linha);
        EXPECT_EQ(linha, U(c.linha)) << c.nome;
        // Only bank 356 writes the branch/assignor text, with the account's digit.
        EXPECT_EQ(agenciaCedente, c.banco == 356 ? QStringLiteral("1234/1234567-9") : QStringLiteral("antes")) << c.nome;
    }
}

// The groups have 4, 1, 12, 8, 6, 6, 1, 3 and 1 digits, 42 together. They hold among others the
// value in cents (000000004321), the due date as day, month and year (10032026), the assignor and
// the own number.
TEST(BoletoBancario, MultiBankCodeHas42DigitsInNineGroups)
{
    TInfoBoletoBanco i;
    i.Tipo = CobrancaMultiBank;
    i.Cedente = 123456;
    i.CodigoDeBaixa = 654321;
    i.DataDeEmissao = Dia(2026, 2, 10);
    i.DataDeVencimento = Dia(2026, 3, 10);
    i.ValorDaConta = Currency::fromRaw(432100);
    i.QtdeDeContas = 0;   // a sample slip: the year comes from the document date
    QString ac, codigo, nosso, linha;
    CodigoDeBarras(i, ac, codigo, nosso);
    EXPECT_EQ(codigo, QStringLiteral("099150000000043211003202612345665432120267"));
    // The own number text is the tail of the code, its last 17 digits starting at the assignor.
    EXPECT_EQ(nosso, QStringLiteral("12345665432120267"));
    LinhaDigitavel(CobrancaMultiBank, 99, codigo, linha);
    // For this type the line is the same 42 digits with dots between the groups; no field digits
    // are added and nothing changes place, unlike the bank slips.
    EXPECT_EQ(linha, QStringLiteral("0991.5.000000004321.10032026.123456.654321.2.026.7"));
    // The rest of the slip is still the valid one from above, so the missing assignor is the sole
    // cause of the refusal.
    i.Cedente = 0;
    EXPECT_EQ(MessageOf([&] { CodigoDeBarras(i, ac, codigo, nosso); }), U("Código do cedente inválido."));
}

TEST(BoletoBancario, BarCodeRefusalsAndTruncatedCents)
{
    // A valid Banco do Brasil slip that the cases below alter one step at a time. Its value is 0,
    // so the value tests set their own.
    const CasoDeBoleto bb = {"BB", 1, 1234, 0, 567890, 123456, 17, 12345678901LL, 1, 0, 0, "", "", ""};
    QString ac, codigo, nosso;
    // 12.345 is coded as 1234 cents: the bar code truncates what it is given.
    TInfoBoletoBanco i = Boleto(bb);
    i.ValorDaConta = Currency::fromRaw(123450);
    CodigoDeBarras(i, ac, codigo, nosso);
    EXPECT_EQ(codigo.mid(9, 10), QStringLiteral("0000001234"));
    // A rebate comes off the coded value.
    i.Abatimento = Currency::fromRaw(23450);
    CodigoDeBarras(i, ac, codigo, nosso);
    // 12.3450 less 2.3450 is 10.00, coded as 1000 cents. Index 9 is where the ten value digits
    // begin.
    EXPECT_EQ(codigo.mid(9, 10), QStringLiteral("0000001000"));

    struct Recusa {
        // A lambda without captures converts to this plain function pointer, which lets a row
        // carry its change as code. A row that moves to another bank must also leave the other
        // fields fit for the refusal it expects, as portfolio 1 does for the missing assignor of
        // bank 104.
        void (*muda)(TInfoBoletoBanco &);
        const char *mensagem;
    } const recusas[] = {
        {[](TInfoBoletoBanco &b) { b.DataDeVencimento = Dia(2000, 7, 2); }, "Data de vencimento muito antiga."},
        {[](TInfoBoletoBanco &b) { b.Agencia = 0; }, "Agência não informada."},
        {[](TInfoBoletoBanco &b) { b.Conta = 0; }, "Conta não informada."},
        {[](TInfoBoletoBanco &b) { b.CodigoDeBaixa = 0; }, "Código de baixa inválido."},
        {[](TInfoBoletoBanco &b) { b.CodigoDeBaixa = 1000000000000000LL; }, "Código de baixa inválido."},
        {[](TInfoBoletoBanco &b) { b.Carteira = 19; }, "Carteira inválida."},
        {[](TInfoBoletoBanco &b) { b.Banco = 745; }, "Banco não preparado para emissão de boleto bancário."},
        {[](TInfoBoletoBanco &b) { b.Banco = 33, b.TipoDeConta = 0; }, "Tipo de Conta não informada."},
        {[](TInfoBoletoBanco &b) { b.Banco = 104, b.Carteira = 1, b.Cedente = 0; }, "Código do cedente não informado."},
        {[](TInfoBoletoBanco &b) { b.Banco = 104, b.Carteira = 2; }, "Carteira inválida."},
        {[](TInfoBoletoBanco &b) { b.Banco = 237, b.Carteira = 17; }, "Carteira inválida."},
    };
    for (const Recusa &r : recusas) {
        // Starts again from the valid slip, so changes do not pile up from row to row.
        TInfoBoletoBanco b = Boleto(bb);
        r.muda(b);
        // Old text goes in so that the check after the refusal proves both outputs were cleared. A
        // caller that catches the error is then not left holding the previous slip's code.
        codigo = nosso = QStringLiteral("velho");
        EXPECT_EQ(MessageOf([&] { CodigoDeBarras(b, ac, codigo, nosso); }), U(r.mensagem));
        EXPECT_TRUE(codigo.isEmpty() && nosso.isEmpty()) << r.mensagem;
    }
    // The first day the factor exists is accepted.
    i.DataDeVencimento = Dia(2000, 7, 3);
    CodigoDeBarras(i, ac, codigo, nosso);
    EXPECT_EQ(codigo.mid(5, 4), QStringLiteral("1000"));
}

TEST(BoletoBancario, SlipBoxTextsPerBank)
{
    struct Caso {
        int tipo;
        qint16 banco;
        qint32 agencia;
        int tipoDeConta;
        qint32 conta;
        qint32 cedente;
        int carteira;
        // Passed as a one-item list, and its meaning depends on the bank: the variation 19 behind
        // "17-191" for bank 1, the 05 in "1234.05.12345" for bank 748.
        qint32 extra;
        const char *carteiraTexto;
        // For bank 341 the digit covers branch and account together: 123412345 gives
        // 1+4+6+2+2+4+6+2+2 = 29, so 1. The account alone would sum to 15 and give 5.
        const char *agenciaCedente;
    } const casos[] = {
        // 1: variation 19 -> "19" + DVBB("19") (9x9 + 1x8 = 89 mod 11 = 1); branch digit 3;
        // account 12345678 -> 9.
        {1, 1, 1234, 0, 12345678, 0, 17, 19, "17-191", "1234-3/12345678-9"},
        // 33: DVBANESPA of 1230145678 = 3.
        {1, 33, 123, 1, 45678, 0, 0, 0, "COB", "123 01 45678 3"},
        // 104/1: DVCEF of 1234654321 = 178 mod 11 = 2 -> 9.
        {1, 104, 1234, 0, 0, 654321, 1, 0, "01", "1234/654321-9"},
        {1, 104, 1234, 0, 0, 12345678, 12, 0, "CR", "1234.870.12345678-6"},
        {1, 104, 1234, 0, 0, 12345678, 82, 0, "SR", "1234.870.12345678-6"},
        {1, 237, 1234, 0, 1234567, 0, 9, 0, "09", "1234-3/1234567-4"},
        {1, 341, 1234, 0, 12345, 0, 175, 0, "175", "1234-12345-1"},
        {1, 356, 1234, 0, 1, 1234567, 20, 0, "20", "1234/1234567"},
        {1, 399, 1234, 0, 1, 1234567, 2, 0, "CNR", "1234567"},
        {1, 409, 1234, 0, 123456, 0, 20, 0, "ESPECIAL", "1234/123456-0"},
        {1, 748, 1234, 0, 1, 12345, 1, 5, "SR", "1234.05.12345"},
        {1, 745, 1234, 0, 1, 1, 1, 0, "", ""},
        {2, 1, 1234, 0, 1, 1, 17, 0, "", "** RECIBO **"},
        {200, 99, 0, 0, 0, 123456, 0, 0, "", "** MULTIBANK **"},
        {0, 1, 1234, 0, 1, 1, 17, 0, "", ""},
    };
    for (const Caso &c : casos) {
        // Both outputs start as "x" because even an unknown bank or a type without texts must
        // overwrite them, with empty text. CodigoDeBarras behaves differently and may leave its
        // branch/assignor output alone.
        QString carteira = QStringLiteral("x"), agencia = QStringLiteral("x");
        ConstantesDoBoleto(c.tipo, c.banco, c.agencia, c.tipoDeConta, c.conta, c.cedente, c.carteira, {c.extra}, carteira,
                           agencia);
        EXPECT_EQ(carteira, U(c.carteiraTexto)) << c.banco << '/' << c.carteira;
        EXPECT_EQ(agencia, U(c.agenciaCedente)) << c.banco << '/' << c.carteira;
    }
    // Portfolio 99 is not one these banks accept. The refusal is an assertion and not an ordinary
    // message, so the text is searched for inside the error instead of being compared whole.
    for (qint16 banco : {104, 356, 399, 748}) {
        QString a, b;
        EXPECT_EQ(MessageOf<EAssertionFailed>([&] { ConstantesDoBoleto(1, banco, 1, 1, 1, 1, 99, {}, a, b); })
                      .contains(U("Carteira inválida.")),
                  true)
            << banco;
    }
}

} // namespace TestesDoBoleto
