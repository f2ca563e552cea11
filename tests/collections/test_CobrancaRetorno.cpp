// The return file readers: fixture files written line by line at the layouts' positions, read
// back, and what each record says. No database: the readers never touch one.

#include "LinhaFixa.h"

#include "collections/BankUtils.h"
#include "collections/UNCobrancaRetorno.h"

#include <QtCore/QDate>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <functional>

namespace TestesDoRetorno {

namespace {

// Pads to six digits, so 4 becomes "000004". A number of more than six digits would come out
// longer, since rightJustified does not cut it here.
QString Seis(int n) { return QString::number(n).rightJustified(6, u'0'); }

// ---- CNAB 400 fixture lines

QString Cabecalho400(const char *banco) { return Linha(400).em(1, "02RETORNO01COBRANCA").em(77, banco).em(395, "000001"); }
// A detail whose dates and amounts are zeros until a case writes them.
Linha D400()
{
    // Returns the Linha and not its text, so that a case can go on writing fields over the zeros:
    // .em(111, "100326") replaces those of 111-116.
    return Linha(400).em(1, "1").zeros(111, 6).zeros(147, 6).zeros(166, 36).zeros(254, 13).zeros(294, 8).zeros(329, 8);
}
// The position counts the trailer itself: a header, two details and the trailer make Rodape400(4).
// Blank lines written after it do not count.
QString Rodape400(int posicao) { return Linha(400).em(1, "9").em(395, Seis(posicao)); }

// ---- Multibank

QString CabecalhoMB() { return Linha(150).em(1, "A2").em(43, "001").em(80, "03"); }
QString RodapeMB(int registros) { return Linha(150).em(1, "Z").em(2, Seis(registros)); }
// A paid line: the bar code of the 9999 kind, paid on 12 March 2025 (factor 1016).
QString DetalheMB(int sequencia, const char *numero10)
{
    // The pieces make 5 + 4 + 10 + 10 + 15 = 44 digits when the number has its ten: factor at 6-9,
    // amount at 10-19, number at 20-29. left(44) below keeps the code inside columns 38-81, clear
    // of the amount at 82.
    const QString barras = u8("99991") + u8("1016") + u8("0000010000") + u8(numero10) + QString(15, u'0');
    return Linha(150)
        .em(1, "G")
        .em(22, "20250312")
        .em(38, barras.left(44))
        .em(82, "000000010000")
        .em(94, "0000150")
        .em(101, QString::number(sequencia).rightJustified(8, u'0'));
}

// ---- CNAB 240

QString Cabecalho240(const char *banco) { return Linha(240).em(1, banco).em(4, "00000").em(53, "01234").em(143, "2"); }
// The number sits at 47-56, after nine blanks. The sequence counts segments and not pairs, so a T
// and its U take two consecutive numbers.
QString T240(int sequencia, const char *movimento)
{
    return Linha(240)
        .em(1, "104")
        .em(8, "3")
        .em(9, QString::number(sequencia).rightJustified(5, u'0'))
        .em(14, "T")
        .em(16, movimento)
        .em(18, "01234")
        .em(38, "         9000001234")
        .em(131, "09")
        .zeros(199, 15);
}
// Column 138 holds two dates in a row, day first: 10 March 2026 for the payment and 11 March 2026
// for the credit. The movement is a parameter so that a case can make it differ from that of the T
// before it.
QString U240(int sequencia, const char *movimento)
{
    return Linha(240)
        .em(1, "104")
        .em(8, "3")
        .em(9, QString::number(sequencia).rightJustified(5, u'0'))
        .em(14, "U")
        .em(16, movimento)
        .em(78, "000000000010000")
        .em(138, "1003202611032026");
}

// What one record should say. A field left at its default is not compared, so a case states what
// matters to it; the message is the exception and is compared each time, an empty one meaning that
// the line was read normally.
struct TEsperado {
    TEsperado(const char *o = "", qint64 c = -1, QDate p = {}, QDate r = {}, QDate v = {}, qint64 t = -1,
              const QString &m = {})
        : ocorrencia(u8(o)), codigo(c), pagamento(p), repasse(r), vencimento(v), tarifaEmCentavos(t), memorando(m)
    {
    }
    QString ocorrencia;
    qint64 codigo;              // -1: not looked at
    // An invalid date is skipped, so {} here does not claim that the reader left the date empty.
    QDate pagamento, repasse, vencimento;
    qint64 tarifaEmCentavos;    // -1: not looked at
    QString memorando;
};

// One fixture file and its expected reading. An empty list of lines still creates a file of zero
// bytes, which is a different case from semArquivo, where the path does not exist.
struct TCaso {
    TCaso(const char *n, int l, const QStringList &ls, const char *c, const QList<TEsperado> &r = {}, bool s = false)
        : nome(n), layout(l), linhas(ls), cabecalho(c), registros(r), semArquivo(s)
    {
    }
    const char *nome;
    int layout;
    QStringList linhas;
    const char *cabecalho;      // the header's message
    // One entry for each record the reader hands over, which can be fewer than the details in the
    // file: a tariff line or the U of a pair adds none.
    QList<TEsperado> registros;
    bool semArquivo;            // no file at all
};

// Builds a slip code of fifteen digits: a 1, the bank in three digits and eleven digits for the
// number. Base(356) + 1234 is 135600000001234. The bank is widened to qint64 first because the
// product does not fit in 32 bits.
qint64 Base(int banco) { return 100000000000000LL + qint64(banco) * 100000000000LL; }

QList<TCaso> Casos()
{
    QList<TCaso> c;
    c << TCaso{"missing file", 5, {}, "Não é possível abrir o arquivo.", {}, true};
    c << TCaso{"empty file", 5, {}, "Arquivo danificado", {}};
    c << TCaso{"CBR120 of bank 237", 4,
               {Linha(120).em(1, "02RETORNO01COBRANCA").em(57, "237").em(115, "000001"),
                Linha(120).em(1, "9201237").em(31, "C").em(115, "000002")},
               "Banco sem implantação de retorno", {}};
    c << TCaso{"unknown CNAB 400 first line", 5, {Linha(400).em(1, "X"), Rodape400(2)}, "Arquivo não reconhecido", {}};
    {
        // Bank 1, column 63 blank: "9" and 71-80 make the number; blank lines after the trailer.
        TCaso k{"CNAB 400 bank 1, blank lines after the trailer", 5, {}, "", {}};
        // The tariff is the sum of two fields, 1.00 at 182 and 0.50 at 189, hence the 150 cents
        // expected. The second detail fills column 63, so its number is taken from there and not
        // from 71-80.
        k.linhas << Cabecalho400("001")
                 << D400()
                        .em(18, "1234")
                        .em(23, "00567890")
                        .em(71, "0000001234")
                        .em(109, "06")
                        .em(111, "100326")
                        .em(147, "050326")
                        .em(166, "001")
                        .em(169, "4321")
                        .em(176, "110326")
                        .em(182, "0000100")
                        .em(189, "0000000000050")
                        .em(254, "0000000010000")
                        .em(395, "000002")
                 << D400().em(63, "00000004321").em(109, "02").em(254, "0000000001000").em(395, "000003")
                 << Rodape400(4) << QString() << u8("   ");
        k.registros << TEsperado{"", Base(1) + 90000001234LL, {2026, 3, 10}, {2026, 3, 11}, {2026, 3, 5}, 150};
        // The occurrence 02 is not recognised, yet the slip code is still read, so the user can
        // tell which slip the line is about.
        k.registros << TEsperado{"Operação não reconhecida", Base(1) + 4321};
        c << k;
    }
    {
        TCaso k{"CNAB 400 bank 409 paid 30 Dec, credited 2 Jan", 5, {}, "", {}};
        // Column 293 gives day and month without a year. With the credit on 2 January 2027, 30
        // December must fall in 2026; taking the year of the credit would put the payment almost a
        // year after it.
        k.linhas << Cabecalho400("409")
                 << D400()
                        .em(66, "00000000077")
                        .em(109, "06")
                        .em(111, "020127")
                        .em(254, "0000000005000")
                        .em(176, "0000000000120")
                        .em(293, "3012")
                        .em(395, "000002")
                 << Rodape400(3);
        k.registros << TEsperado{"", Base(409) + 77, {2026, 12, 30}, {2027, 1, 2}, {}, 120};
        c << k;
    }
    {
        TCaso k{"CNAB 400 bank 748 with its tariff line", 5, {}, "", {}};
        // The line of occurrence 28 becomes no record of its own: its 1.90 goes to the slip before
        // it. Three details therefore give two records, numbered 1 and 2.
        k.linhas << Cabecalho400("748")
                 << D400()
                        .em(48, "26000012")
                        .em(109, "06")
                        .em(111, "100326")
                        .em(254, "0000000010000")
                        .em(329, "20260311")
                        .em(395, "000002")
                 << D400().em(109, "28").em(153, "0000000000190").em(395, "000003")
                 << D400()
                        .em(48, "26000013")
                        .em(109, "06")
                        .em(111, "100326")
                        .em(254, "0000000010000")
                        .em(329, "20260311")
                        .em(395, "000004")
                 << Rodape400(5);
        k.registros << TEsperado{"", Base(748) + 26000012, {2026, 3, 10}, {2026, 3, 11}, {}, 190};
        // The tariff of 0 is compared, unlike the dates left out here: it shows that the 1.90 of
        // the previous slip does not carry over to a slip without a tariff line.
        k.registros << TEsperado{"", Base(748) + 26000013, {}, {}, {}, 0};
        c << k;
    }
    {
        // Bank 356: a refused line names the cause by its code; its company field is kept. A
        // code of another bank in the company field names no slip.
        TCaso k{"CNAB 400 bank 356 refused", 5, {}, "", {}};
        k.linhas << Cabecalho400("356")
                 << D400()
                        .em(38, "135600000001234")
                        .em(65, "0001234")
                        .em(109, "03")
                        .em(254, "0000000000000")
                        .em(395, "000002")
                 << D400()
                        .em(38, "110400000001234")
                        .em(65, "0001234")
                        .em(109, "06")
                        .em(111, "100326")
                        .em(296, "110326")
                        .em(254, "0000000002000")
                        .em(395, "000003")
                 << D400().em(109, "77").em(342, "  TITULO JA BAIXADO  ").em(395, "000004")
                 << D400().em(109, "77").em(395, "000005") << Rodape400(6);
        k.registros << TEsperado{"Registro recusado", Base(356) + 1234, {}, {}, {}, -1, u8("135600000001234")};
        // The company field starts with 1104, which is bank 104, so the code stays at Base(356)
        // with no number added, even though column 65 holds 0001234. The dates are still read.
        k.registros << TEsperado{"", Base(356), {2026, 3, 10}, {2026, 3, 11}};
        // The text at 342 loses its surrounding blanks and takes the place of the general message;
        // the next line has no text there and so gets the message with its code 77.
        k.registros << TEsperado{"TITULO JA BAIXADO"};
        k.registros << TEsperado{"Operação 77 não reconhecida"};
        c << k;
    }
    {
        // One line out of sequence; the following lines are read normally. The factor 1016 of
        // a payment in 2025 is 10 March 2025, not 2000.
        TCaso k{"Multibank with a line out of sequence", 129, {}, "", {}};
        // The second detail says 4 where 3 is due, and the third says 4 where 4 is due. The
        // expected number follows the place of the line in the file and not the last number read,
        // otherwise the third would fail too.
        k.linhas << CabecalhoMB() << DetalheMB(2, "0000000011") << DetalheMB(4, "0000000012")
                 << DetalheMB(4, "0000000013") << RodapeMB(3);
        const TEsperado pago{"", 320000000000011LL, {2025, 3, 12}, {2025, 3, 12}, {2025, 3, 10}, 150};
        k.registros << pago << TEsperado{"Registro fora da seqüência"};
        k.registros << TEsperado{"", 320000000000013LL, {2025, 3, 12}, {2025, 3, 12}, {2025, 3, 10}, 150};
        c << k;
    }
    {
        // The "0991" bar code carries its due date in full and its number in two pieces
        // ("91", then 39-41, then 32-37); a bar code of neither kind names no slip.
        TCaso k{"Multibank 0991 and an unknown bar code", 129, {}, "", {}};
        // The due date lies at 18-25, the last six digits of the number at 32-37 and its middle
        // three at 39-41. "91", "456" and "000123" give 91456000123.
        const QString barras0991 = u8("0991") + QString(13, u'0') + u8("10032025") + QString(6, u'0') + u8("000123")
                                   + u8("0") + u8("456") + u8("000");
        const auto detalhe = [](int sequencia, const QString &barras) {
            return Linha(150)
                .em(1, "G")
                .em(22, "20250312")
                .em(38, barras)
                .em(82, "000000010000")
                .em(94, "0000095")
                .em(101, QString::number(sequencia).rightJustified(8, u'0'));
        };
        // The second code also has 44 digits, so what makes it unknown is its beginning and not
        // its length.
        k.linhas << CabecalhoMB() << detalhe(2, barras0991) << detalhe(3, u8("1234") + QString(40, u'0'))
                 << RodapeMB(2);
        k.registros << TEsperado{"", 320000000000000LL + 91456000123LL, {2025, 3, 12}, {2025, 3, 12}, {2025, 3, 10}, 95};
        k.registros << TEsperado{"Código de barras não reconhecido"};
        c << k;
    }
    {
        // CBR120 of bank 33: the credit date comes from the trailer for every line; a line of
        // another occurrence or out of place is named, the rest read normally.
        TCaso k{"CBR120 of bank 33", 4, {}, "", {}};
        const auto detalhe = [](int posicao, const char *numero, const char *ocorrencia) {
            return Linha(120)
                .em(1, "1")
                .em(13, numero)
                .em(24, ocorrencia)
                .em(26, "100326")
                .em(37, "0000000000210")
                .em(76, "0000000012345")
                .em(102, "C")
                .em(115, Seis(posicao));
        };
        // The fourth line claims position 9 and is refused; the fifth says 5, its true place, and
        // is read. The trailer's 120326 becomes the credit date of both slips that were paid.
        k.linhas << Linha(120).em(1, "02RETORNO01COBRANCA").em(57, "033").em(115, "000001")
                 << detalhe(2, "0000004711", "06") << detalhe(3, "0000004712", "02") << detalhe(9, "0000004713", "06")
                 << detalhe(5, "0000004714", "06")
                 << Linha(120).em(1, "9201033").em(31, "C").em(32, "120326").em(115, "000006");
        k.registros << TEsperado{"", Base(33) + 4711, {2026, 3, 10}, {2026, 3, 12}, {}, 210};
        k.registros << TEsperado{"Registro não reconhecido", Base(33) + 4712};
        k.registros << TEsperado{"Registro fora da seqüência"};
        k.registros << TEsperado{"", Base(33) + 4714, {2026, 3, 10}, {2026, 3, 12}, {}, 210};
        c << k;
    }
    {
        // A CBR120 trailer that does not count the file's lines: the file is damaged.
        TCaso k{"CBR120 trailer miscounting its lines", 4, {}, "Arquivo danificado", {}};
        // The file has two lines and its trailer says 3. The error goes to the header's message,
        // so no record is expected.
        k.linhas << Linha(120).em(1, "02RETORNO01COBRANCA").em(57, "033").em(115, "000001")
                 << Linha(120).em(1, "9201033").em(31, "C").em(32, "120326").em(115, "000003");
        c << k;
    }
    {
        // T and U with different movement codes count as code 0; an unknown code is named.
        TCaso k{"CNAB 240 pairs", 7, {}, "", {}};
        // The lot header and the trailers make no record. The ten segments make five pairs, and
        // the last is numbered 11 and 12 where 9 and 10 are due.
        k.linhas << Cabecalho240("104") << Linha(240).em(1, "104").em(8, "1").em(54, "01234")   // lot header
                 << T240(1, "06") << U240(2, "06") << T240(3, "06") << U240(4, "09") << T240(5, "03")
                 << U240(6, "03") << T240(7, "77") << U240(8, "77") << T240(11, "06") << U240(12, "06")
                 << Linha(240).em(1, "104").em(8, "5") << Linha(240).em(1, "104").em(8, "9");
        // A 9 goes in front of the ten digits of segment T: 9000001234 becomes 99000001234.
        k.registros << TEsperado{"", Base(104) + 99000001234LL, {2026, 3, 10}, {2026, 3, 11}};
        k.registros << TEsperado{"Instrução '0' não reconhecida"};
        k.registros << TEsperado{"03-Entrada rejeitada"};
        k.registros << TEsperado{"Instrução '77' não reconhecida"};
        k.registros << TEsperado{"Registro fora da seqüência"};
        c << k;
    }
    return c;
}

// Each case is written to disk, loaded through the reader its layout selects and checked in two
// stages: the header's message first, then the records one by one. A case expected to fail ends at
// the first stage.
TEST(CobrancaRetorno, FixtureFilesReadAsTheLayoutsSay)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    int n = 0;
    for (const TCaso &c : Casos()) {
        SCOPED_TRACE(c.nome);
        // The number grows for the case without a file too, so its path cannot match a file left
        // by another case.
        const QString arquivo = pasta.filePath(QStringLiteral("R%1.ret").arg(++n));
        if (!c.semArquivo) {
            // The inner block closes the file before the reader opens it; without that, lines
            // still in the buffer could be missing from the disk.
            QFile f(arquivo);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // Latin-1 keeps one byte per character. In UTF-8 an accented letter takes two, which
            // would push the later columns to the right.
            for (const QString &l : c.linhas) f.write(l.toLatin1() + "\r\n");
        }
        auto leitor = TCobrancaRetorno::Cria(c.layout);
        ASSERT_TRUE(leitor);
        TRegistroDeRetorno cabecalho;
        int quantos = 0;
        leitor->CarregaArquivo(arquivo, cabecalho, quantos);
        EXPECT_EQ(cabecalho.Ocorrencia, u8(c.cabecalho));
        EXPECT_EQ(cabecalho.Arquivo, arquivo);
        // After a message in the header there are no records to compare. An unwanted message has
        // already been reported above, and the remaining cases still run.
        if (!cabecalho.Ocorrencia.isEmpty()) continue;
        EXPECT_EQ(quantos, c.registros.size());
        QList<TRegistroDeRetorno> lidos;
        for (leitor->Primeiro(); !leitor->Fim(); leitor->Proximo()) {
            TRegistroDeRetorno r;
            int numero = 0;
            leitor->Registro(r, numero);
            // Records are numbered from 1, and lidos does not hold the current one yet, hence the
            // + 1.
            EXPECT_EQ(numero, lidos.size() + 1);
            EXPECT_EQ(r.Arquivo, arquivo);
            lidos << r;
        }
        // Stops here on a different count, because the loop below uses one index for both lists.
        ASSERT_EQ(lidos.size(), c.registros.size());
        for (int i = 0; i < lidos.size(); ++i) {
            SCOPED_TRACE(i + 1);
            const TEsperado &e = c.registros[i];
            const TRegistroDeRetorno &r = lidos[i];
            EXPECT_EQ(r.Ocorrencia, e.ocorrencia);
            if (e.codigo >= 0) {
                EXPECT_EQ(r.CodigoDeBaixa, e.codigo);
            }
            if (e.pagamento.isValid()) {
                EXPECT_EQ(r.DataDePagamento.date(), e.pagamento);
            }
            if (e.repasse.isValid()) {
                EXPECT_EQ(r.DataDoRepasse.date(), e.repasse);
            }
            if (e.vencimento.isValid()) {
                EXPECT_EQ(r.DataDeVencimento.date(), e.vencimento);
            }
            if (e.tarifaEmCentavos >= 0) {
                // Multiplies before dividing so that the cents survive: 150 / 100 in whole numbers
                // would already have lost the 50.
                EXPECT_EQ(r.TarifaDeCobranca, Currency::fromRaw(e.tarifaEmCentavos * Currency::Scale / 100));
            }
            if (!e.memorando.isEmpty()) {
                EXPECT_EQ(r.Memorando, e.memorando);
            }
        }
        // After clearing, going to the first record must land at the end at once, so that a loop
        // like the one above runs zero times.
        leitor->Limpa();
        leitor->Primeiro();
        EXPECT_TRUE(leitor->Fim());
    }
}

TEST(CobrancaRetorno, RecordOutsideTheLoadedOnesComesBackEmpty)
{
    TCobrancaRetorno_CNAB400 leitor;
    TRegistroDeRetorno r;
    // Starts from values other than the defaults, so that a record left untouched can be told from
    // one that was emptied. The number, on the contrary, must keep its 42.
    r.Ocorrencia = u8("antes");
    r.CodigoDeBaixa = 5;
    int numero = 42;
    leitor.Registro(r, numero);
    EXPECT_TRUE(r.Ocorrencia.isEmpty());
    EXPECT_EQ(r.CodigoDeBaixa, 0);
    EXPECT_EQ(numero, 42);
    EXPECT_EQ(TCobrancaRetorno::Cria(0), nullptr);
    EXPECT_EQ(TCobrancaRetorno::Cria(129)->Layout(), 129);
}

TEST(CobrancaRetorno, DueDateFactorIsTakenNearestItsReference)
{
    struct {
        int fator;
        QDate referencia, esperado;
    } casos[] = {
        {1016, {2025, 3, 12}, {2025, 3, 10}},   // after the restart
        {1016, {2000, 7, 1}, {2000, 7, 19}},    // before it
        {9999, {2025, 2, 1}, {2025, 2, 21}},
        {1000, {2025, 2, 1}, {2025, 2, 22}},    // the first day after the restart
        {999, {2026, 1, 1}, {2000, 7, 2}},      // never reused
        {0, {2026, 1, 1}, {}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.fator);
        const TDateTime d = BankUtils::VencimentoDoFator(c.fator, TDateTime::fromDate(c.referencia));
        if (!c.esperado.isValid()) {
            // Factor 0 stands for no due date, which shows as a value of zero or less and not as a
            // calendar day.
            EXPECT_LE(d.value(), 0);
        } else {
            EXPECT_EQ(d.date(), c.esperado);
        }
        // The way back starts at 1000, where a factor has two dates: both days of 1016 must return
        // the same 1016.
        if (c.esperado.isValid() && c.fator >= 1000) {
            EXPECT_EQ(BankUtils::FatorDeVencimento(TDateTime::fromDate(c.esperado)), c.fator);
        }
    }
}

} // namespace

} // namespace TestesDoRetorno
