// The cheque report: the face's value, words and filler, date and payee; its copy record with
// every account paid; the bank's positions read back from the PDF; and the cheque's
// identification bound, quotes and all.

#include "SchemaDatabase.h"
#include "TextoDoPdf.h"
#include "cash/RLCheque.h"
#include "core/config/DadosDaEmpresa.h"
#include "core/config/FuncoesArquivos.h"
#include "core/values/TDateTime.h"
#include "core/values/Utf8.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The top of the first word that is Texto, in points from the page's top, from
// pdftotext -bbox; -1 when absent.
double topo(const QString &bbox, const QString &texto)
{
    // Built once for the process. The groups hold xMin, yMin and the word's text, and [^>]* passes
    // over the attributes between yMin and the closing bracket.
    static const QRegularExpression palavra(QStringLiteral(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)"[^>]*>([^<]*)</word>)re"));
    for (auto it = palavra.globalMatch(bbox); it.hasNext();) {
        const auto m = it.next();
        // The whole word has to be equal, so a search for "5" does not stop at a longer word that
        // contains it.
        if (m.captured(3) == texto) return m.captured(2).toDouble();
    }
    return -1;
}

} // namespace

TEST(RLCheque, ExtensoEPreenchimento)
{
    QString l1, l2;
    T_RLCheque::Extenso(Currency::fromDouble(150.50), l1, l2);
    // The closing blank counts: these are 45 characters, and the filler's repeat count comes from
    // that length.
    const QString palavras = u8("Cento e Cinquenta Reais e Cinquenta Centavos ");
    EXPECT_TRUE(l1.startsWith(palavras)) << l1.toStdString();
    // 45 / 4 gives 11 in whole numbers, so 36 - 11 = 25 fillers follow: 45 + 100 = 145 characters,
    // cut to 140.
    const QString inteiro = l1 + l2;
    // The second line ends at the 140th character: the filler is cut there.
    EXPECT_EQ(inteiro, (palavras + QStringLiteral("-xxx").repeated(36 - int(palavras.size() / 4))).left(140));
    // With 66 characters here, the 140 checked above leave 74 for the second line.
    EXPECT_EQ(l1.size(), 66);

    // Twenty characters and the blank: 31 fillers, 145 characters cut at 66 and 74.
    T_RLCheque::Extenso(Currency::fromDouble(600), l1, l2);
    EXPECT_TRUE(l1.startsWith(u8("Seiscentos Reais -xxx"))) << l1.toStdString();
    // Three wordings with a rule of their own: "Um" before "Mil", "de" before "Reais" after a
    // round million, and cents with no "Reais" at all.
    const struct {
        double valor;
        const char *palavras;
    } casos[] = {{1000, "Um Mil Reais"}, {1000000, "Um Milhão de Reais"}, {0.5, "Cinquenta Centavos"}};
    for (const auto &c : casos) {
        T_RLCheque::Extenso(Currency::fromDouble(c.valor), l1, l2);
        EXPECT_TRUE(l1.startsWith(u8(c.palavras) + QStringLiteral(" -xxx"))) << l1.toStdString();
    }
    // This checks the arithmetic alone, without calling Extenso. For n characters up to 147 the
    // text comes to 144 + n % 4, here 144 + 1, so the filler reaches the 140th character whatever
    // the words are.
    const QString vinte = QStringLiteral("x").repeated(20) + u' ';
    const int vezes = 36 - int(vinte.size() / 4);
    EXPECT_EQ(vezes, 31);
    EXPECT_EQ((vinte + QStringLiteral("-xxx").repeated(vezes)).size(), 145);
}

// Replaces RLCheque::Mostra with an export to PDF, so that imprime leaves its result in arquivo_
// and paginas_ for the test to read back. paga writes the rows that the cheque is built from.
class ChequeImpresso : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // A skip or a fatal failure in the base's SetUp returns only from that function, so it has
        // to be tested for here.
        if (IsSkipped() || HasFatalFailure()) return;
        // This skip comes before the hooks are saved, and TearDown restores them only when the
        // test was not skipped; otherwise it would put back empty functions.
        if (!TextoDoPdf::Disponivel()) GTEST_SKIP() << "pdftotext is not installed";
        ASSERT_TRUE(pasta_.isValid());
        auditoria_ = R_::AuditarRelatorios;
        R_::AuditarRelatorios = [] { return false; };
        mostra_ = RLCheque::Mostra;
        // The lambda holds this, so TearDown has to put the earlier function back before the
        // fixture goes away.
        RLCheque::Mostra = [this](T_R_ &r) {
            // Each print gets a new name, cheque1.pdf and then cheque2.pdf, and arquivo_ names the
            // latest one.
            arquivo_ = pasta_.filePath(QStringLiteral("cheque%1.pdf").arg(++impressos_));
            ASSERT_TRUE(r.Prepare());
            paginas_ = r.qrRelatorio->PageCount();
            ASSERT_TRUE(r.qrRelatorio->ExportToPdf(arquivo_));
        };
        conn().Execute(u8("UPDATE Unidades SET Nome = 'BAR DO PORTO', Cidade = 'Curitiba'"));
        // The row was changed directly, so company data read earlier is dropped for the report to
        // see the new name and city.
        Funcoes::EsqueceDadosDaEmpresa();
        Funcoes::InfoSessao().TrocaUsuario(QStringLiteral("7"), u8("MARIA"), 1);
        for (const char *sql : {
                 "INSERT INTO Bancos (Código, Descrição) VALUES (237, 'BANCO DOIS'), (341, 'BANCO TRES')",
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Tipo) VALUES ('2.01', 'ALUGUEL', '201', 1, 0)",
                 "INSERT INTO Fornecedores (Código, Nome) VALUES (20, 'IMOBILIÁRIA CENTRO')",
                 "INSERT INTO ContasCorrentes (Código, Descrição, Ativo, Tipo) VALUES (2, 'BANCO', 1, 'B')",
                 "INSERT INTO Lançamentos (Código, Unidade, Histórico, Fornecedor, Memorando, DataDeEmissão) "
                 "VALUES (10001, 1, '2.01', 20, 'MARÇO', '2026-03-01')",
             })
            conn().Execute(u8(sql));
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            RLCheque::Mostra = mostra_;
            R_::AuditarRelatorios = auditoria_;
            Funcoes::EsqueceDadosDaEmpresa();
        }
        SchemaDatabaseTest::TearDown();
    }
    // An expense account of Valor paid by the cheque (Banco, agency 1234, account 567890-1,
    // series Serie, number 4567-8) dated 5 March 2026.
    void paga(int conta, int natureza, double valor, int banco, const char *serie)
    {
        // The values follow the order in which the names first appear: :V fills both the due and
        // the paid value, :D both dates.
        conn().Execute(u8("INSERT INTO Contas (Código, Lançamento, Natureza, ValorDaConta, ValorPago, ContaCorrente, "
                          "DataDeVencimento, DataDePagamento) VALUES (:C, 10001, :N, :V, :V, 2, :D, :D)"),
                       {conta, natureza, valor, QVariant::fromValue(TDateTime::encode(2026, 3, 5))});
        // Accounts that share bank, series and the fixed numbers here belong to one cheque; Conta
        // ties this row to its account.
        conn().Execute(u8("INSERT INTO Contas_CH (Conta, Banco, Agência, Conta2, DVConta2, Série, Número, DVNúmero, Data, "
                          "Titular, Favorecido) VALUES (:C, :B, 1234, 567890, '1', :S, 4567, '8', :D, 'BAR DO PORTO LTDA', "
                          "'IMOBILIÁRIA CENTRO')"),
                       {conta, banco, u8(serie), QVariant::fromValue(TDateTime::encode(2026, 3, 5))});
    }
    void imprime(int banco, const char *serie)
    {
        // These literals have to match those in paga, or the cheque finds no account.
        RLCheque::ImprimaCheque(banco, 1234, 567890, QStringLiteral("1"), u8(serie), 4567, QStringLiteral("8"));
    }

    QTemporaryDir pasta_;
    QString arquivo_;
    int impressos_ = 0, paginas_ = 0;

private:
    std::function<void(T_R_ &)> mostra_;
    std::function<bool()> auditoria_;
};

TEST_P(ChequeImpresso, FaceECopia)
{
    // The apostrophe would end a quoted SQL text early if the series were pasted into a statement.
    // Accounts 31 and 32 make up the 150,50 expected below.
    paga(31, -1, 100, 237, "A'1");
    paga(32, -1, 50.50, 237, "A'1");
    paga(33, 1, 999, 237, "A'1");   // a receivable is no part of a cheque paid out
    imprime(237, "A'1");
    ASSERT_EQ(paginas_, 2);
    const QString face = TextoDoPdf::Le(arquivo_, {QStringLiteral("-layout"), QStringLiteral("-l"), QStringLiteral("1")});
    EXPECT_TRUE(face.contains(QStringLiteral("=150,50="))) << face.toStdString();
    EXPECT_TRUE(face.contains(u8("Cento e Cinquenta Reais e Cinquenta Centavos -xxx-xxx"))) << face.toStdString();
    EXPECT_TRUE(face.contains(u8("IMOBILIÁRIA CENTRO")));
    // The layout mode of pdftotext sets the gaps between the parts of the date by their position,
    // hence \s+.
    EXPECT_TRUE(QRegularExpression(u8("Curitiba\\s+5\\s+março\\s+2026")).match(face).hasMatch()) << face.toStdString();
    EXPECT_FALSE(face.contains(u8("CÓPIA DE CHEQUE")));

    const QString copia = TextoDoPdf::Le(arquivo_, {QStringLiteral("-layout"), QStringLiteral("-f"), QStringLiteral("2")});
    for (const char *esperado : {"CÓPIA DE CHEQUE", "BAR DO PORTO - MARIA", "237 BANCO DOIS", "1234", "00.567.890-1",
                                 "00.004.567-8", "05/03/2026", "BAR DO PORTO LTDA", "150,50", "ALUGUEL", "MARÇO", "100,00", "50,50"})
        EXPECT_TRUE(copia.contains(u8(esperado))) << esperado << "\n" << copia.toStdString();
    EXPECT_FALSE(copia.contains(QStringLiteral("999")));
    // One for each paid account, 31 and 32.
    EXPECT_EQ(copia.count(u8("Fornecedor:")), 2);

    // Another series finds no account: an empty face.
    imprime(237, "B");
    EXPECT_FALSE(TextoDoPdf::Le(arquivo_, {}).contains(QStringLiteral("-xxx")));
}

TEST_P(ChequeImpresso, PosicoesDoBanco)
{
    // The two cheques differ only in the bank, so a shift between the pages comes from the bank's
    // positions.
    paga(31, -1, 100, 237, "A");
    paga(41, -1, 100, 341, "A");
    imprime(237, "A");
    // Read before the next imprime, which points arquivo_ at another file.
    const QString padrao = TextoDoPdf::Le(arquivo_, {QStringLiteral("-bbox"), QStringLiteral("-l"), QStringLiteral("1")});
    imprime(341, "A");
    const QString banco341 = TextoDoPdf::Le(arquivo_, {QStringLiteral("-bbox"), QStringLiteral("-l"), QStringLiteral("1")});
    // 1/96 inch is 0.75 point.
    for (const char *palavra : {"Curitiba", "5", "março", "2026"})
        EXPECT_NEAR(topo(banco341, u8(palavra)) - topo(padrao, u8(palavra)), 8 * 0.75, 0.2) << palavra;
    // The y axis grows downwards, so the value sits 7 * 0.75 = 5.25 points higher for bank 341,
    // while the date sits 6 points lower.
    EXPECT_NEAR(topo(banco341, QStringLiteral("=100,00=")) - topo(padrao, QStringLiteral("=100,00=")), -7 * 0.75, 0.2);
    EXPECT_NEAR(topo(banco341, QStringLiteral("IMOBILIÁRIA")) - topo(padrao, QStringLiteral("IMOBILIÁRIA")), 0, 0.2);
}

// The TEST_P cases run only for the parameters of an instantiation.
INSTANTIATE_ENGINES(ChequeImpresso);
