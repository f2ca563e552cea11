// Report definition files: what the reader refuses (and says why), files others may change,
// and a definition run on the read-only connection with typed parameters, its group, sums
// and counts, and its exports.

#include "SchemaDatabase.h"
#include "TestHelpers.h"
#include "Texto.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/TDateTime.h"
#include "shell/relatorios/Definicao.h"
#include "shell/relatorios/funcoes2.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

namespace {

// Goes from this source's own path, as the compiler recorded it, up one directory and into
// fixtures/relatorios, so the source tree must still be in place when the tests run.
QString fixture(const char *name)
{
    return QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(QStringLiteral("../fixtures/relatorios/") + q(name));
}

// Both arguments are pasted into the JSON unescaped: sql may hold no bare double quote or
// backslash, and resto must be whole members separated by commas, without the outer braces. An
// empty sql still gives well-formed JSON, which is how the missing query case gets past the JSON
// parser.
QByteArray definicao(const char *sql, const char *resto = R"("colunas": [{"campo": "a"}])")
{
    return QByteArray(R"({"formato": 1, "titulo": "T", "sql": ")") + sql + "\", " + resto + "}";
}

// The texts of a band of every page, each band's texts joined by "|".
QStringList bandas(const TQuickRep &r, const QString &nome)
{
    // One entry for each time the band was placed, in page order, so a band printed on two pages
    // appears twice and a band never printed gives an empty list.
    QStringList out;
    for (const TPage &p : r.Pages())
        for (const TPlacedBand &b : p.Bands)
            if (b.Name == nome) {
                QStringList t;
                for (const TPlacedText &x : b.Texts) t << x.Text;
                out << t.join(u'|');
            }
    return out;
}

} // namespace

// Each text must raise an Exception whose message holds both the fragment in causa and the file
// name given to Interpreta. ADD_FAILURE does not stop the loop, so one accepted text still lets
// the remaining cases run.
TEST(Definicao, RefusesWhatItCannotRunAndSaysWhy)
{
    struct Caso {
        QByteArray texto;
        const char *causa;
    } casos[] = {
        {"isto não é uma definição", "formato esperado"},
        {R"({"titulo": "T", "sql": "SELECT 1 AS a", "colunas": [{"campo": "a"}]})", "versão do formato"},
        {R"({"formato": 2, "titulo": "T", "sql": "SELECT 1 AS a", "colunas": [{"campo": "a"}]})", "versão 2"},
        {R"({"formato": 1, "sql": "SELECT 1 AS a", "colunas": [{"campo": "a"}]})", "título"},
        {definicao(""), "falta a consulta"},
        {definicao("DELETE FROM Regras"), "único SELECT"},
        {definicao("UPDATE Regras SET Descrição = 'x'"), "único SELECT"},
        {definicao("SELECT 1 AS a; DROP TABLE Regras"), "único SELECT"},
        {definicao("SELECT 1 AS a", R"("colunas": [])"), "colunas"},
        {definicao("SELECT 1 AS a", R"("colunas": [{"campo": "a", "alinhamento": "meio"}])"), "alinhamento \"meio\""},
        {definicao("SELECT 1 AS a", R"("colunas": [{"campo": "a", "largura": 0}])"), "largura"},
        {definicao("SELECT 1 AS a", R"("colunas": [{"campo": "a"}], "totais": [{"campo": "b"}])"), "total do campo \"b\""},
        {definicao("SELECT 1 AS a", R"("colunas": [{"campo": "a"}], "totais": [{"campo": "a", "tipo": "média"}])"), "média"},
        {definicao("SELECT 1 AS a", R"("colunas": [{"campo": "a"}], "pagina": {"tamanho": "A3"})"), "A3"},
    };
    for (const Caso &c : casos) {
        try {
            Definicao::Interpreta(c.texto, QStringLiteral("teste.json"));
            ADD_FAILURE() << "accepted: " << c.texto.constData();
        } catch (const Exception &e) {
            EXPECT_TRUE(e.message().contains(q(c.causa))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(u"teste.json")) << e.message().toStdString();
        }
    }
}

TEST(Definicao, ReadsTheSampleFiles)
{
    const Definicao::TDefinicao d = Definicao::Interpreta(
        [] {
            // EXPECT_TRUE because ASSERT_TRUE returns without a value, which a lambda returning
            // the file's bytes does not allow. The second sample is opened in the test body, where
            // ASSERT_TRUE can be used.
            QFile f(fixture("fornecedores_por_tipo.json"));
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            return f.readAll();
        }(),
        QStringLiteral("fornecedores_por_tipo.json"));
    EXPECT_EQ(d.Titulo, q("Cadastros por tipo"));
    EXPECT_EQ(d.Parametros, (QStringList{q("INICIO"), q("NOME")}));
    // Sizes are asserted before elements are indexed, so a short list ends the test instead of
    // reading past its end.
    ASSERT_EQ(d.Colunas.size(), 4);
    EXPECT_EQ(d.Colunas[0].Alinhamento, Qt::AlignRight);
    EXPECT_EQ(d.Colunas[2].Formato, q("dd/mm/yyyy"));
    EXPECT_EQ(d.GrupoCampo, q("Usuário"));
    ASSERT_EQ(d.Totais.size(), 2);
    EXPECT_EQ(d.Totais[0].Tipo, Definicao::TTotal::Contagem);

    QFile g(fixture("grupos_de_usuarios.json"));
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    const Definicao::TDefinicao e = Definicao::Interpreta(g.readAll(), QStringLiteral("grupos_de_usuarios.json"));
    EXPECT_EQ(e.Orientacao, QPageLayout::Landscape);
    EXPECT_TRUE(e.Parametros.isEmpty());
    EXPECT_TRUE(e.GrupoCampo.isEmpty());
    EXPECT_EQ(e.Colunas[0].Titulo, q("Código"));   // a column without caption shows its field
}

TEST(Definicao, RefusesAFileOthersMayChange)
{
    // The permissions are changed on a copy, which leaves the shared sample alone and disappears
    // with the directory.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("r.json"));
    QFile::copy(fixture("grupos_de_usuarios.json"), file);
    // In octal the four modes are 600, 644, 620 and 606. Reading by others is accepted; a write
    // bit for the group or for others is enough to refuse the file.
    struct Caso {
        QFileDevice::Permissions modo;
        bool aceito;
    } casos[] = {
        {QFileDevice::ReadOwner | QFileDevice::WriteOwner, true},
        {QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther, true},
        {QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::WriteGroup, false},
        {QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther | QFileDevice::WriteOther, false},
    };
    for (const Caso &c : casos) {
        // On Unix, Qt maps the Owner and User flags to the same mode bits when setting
        // permissions, so the added User flags do not alter the mode under test.
        ASSERT_TRUE(QFile::setPermissions(file, c.modo | QFileDevice::ReadUser | (c.modo & QFileDevice::WriteOwner ? QFileDevice::WriteUser : QFileDevice::Permissions())));
        try {
            Definicao::LeArquivo(file);
            EXPECT_TRUE(c.aceito) << int(c.modo);
        } catch (const Exception &e) {
            EXPECT_FALSE(c.aceito) << e.message().toStdString();
            // The reason is checked too, so a file refused for some other cause, such as bad
            // content, does not pass as a permission refusal.
            EXPECT_TRUE(e.message().contains(u"outros usuários")) << e.message().toStdString();
        }
    }
}

// ---------------------------------------------------------------------------------------------

class DefinicaoDb : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // A skip in the base SetUp returns only from that function; without this check the hooks
        // would be replaced and the rows inserted anyway.
        if (IsSkipped()) return;
        savedViewer_ = R_::TextViewer;
        savedAudit_ = R_::AuditarRelatorios;
        // The lambda holds this fixture's address, so it must not stay installed after the test;
        // TearDown puts the saved viewer back.
        R_::TextViewer = [this](const QString &, const QString &text) { viewed << text; };
        R_::AuditarRelatorios = [] { return false; };
        // The numbers make a wrong selection visible: user 0 adds up to 5 + 7 = 12, user 1 to 20 +
        // 30 = 50, together 62, while letting Carla in would give 1062.
        struct Linha {
            int codigo;
            const char *nome;
            int usuario;
            QDate inclusao;
            int numero;
        } linhas[] = {
            {101, "O'Brien", 0, QDate(2024, 3, 10), 7},
            {102, "Ana", 1, QDate(2024, 3, 11), 20},
            {103, "Bruno", 1, QDate(2024, 3, 12), 30},
            {104, "Carla", 0, QDate(2024, 1, 5), 1000},   // before the date asked for
            {105, "Davi", 0, QDate(2024, 4, 1), 5},
        };
        // Values are bound, not written into the SQL, so the quote in O'Brien needs no escaping.
        for (const Linha &l : linhas)
            conn().Execute(q("INSERT INTO Fornecedores (Código, Nome, Usuário, DataDaInclusão, Número) "
                             "VALUES (:c, :n, :u, :d, :num)"),
                           {l.codigo, q(l.nome), l.usuario, QVariant::fromValue(TDateTime::fromDate(l.inclusao)), l.numero});
    }
    void TearDown() override
    {
        R_::TextViewer = savedViewer_;
        R_::AuditarRelatorios = savedAudit_;
        // The policy outlives a single test, so the one set by the operator and administrator
        // rounds is cleared here.
        DataBase::SetSqlViewerPolicy({});
        SchemaDatabaseTest::TearDown();
    }
    // Parses the file anew on each call, so every report starts from its own definition.
    Definicao::TDefinicao amostra()
    {
        QFile f(fixture("fornecedores_por_tipo.json"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return Definicao::Interpreta(f.readAll(), QStringLiteral("fornecedores_por_tipo.json"));
    }

    QStringList viewed;

private:
    std::function<void(const QString &, const QString &)> savedViewer_;
    std::function<bool()> savedAudit_;
};

TEST_P(DefinicaoDb, RunsWithTypedParametersAndTotals)
{
    funcoes2::TConexaoLeitura leitura(conn());
    TRelatorioDefinido r(amostra());
    // The definition lists INICIO and NOME, yet the values are given as inicio and Nome: names
    // must match whatever their case. On failure the texts sent to the viewer are printed.
    ASSERT_TRUE(r.Abre(leitura, {{q("inicio"), QVariant::fromValue(TDateTime::fromDate(QDate(2024, 3, 1)))},
                                 {q("Nome"), q("%")}}))
        << viewed.join(u'\n').toStdString();
    ASSERT_TRUE(r.Prepare());
    // group 0 (Davi, O'Brien) then group 1 (Ana, Bruno); Carla is before the date
    const QStringList detalhe = bandas(*r.qrRelatorio, QStringLiteral("qrbnDetalhe"));
    EXPECT_EQ(detalhe, (QStringList{q("105|Davi|01/04/2024|5"), q("101|O'Brien|10/03/2024|7"),
                                    q("102|Ana|11/03/2024|20"), q("103|Bruno|12/03/2024|30")}));
    // Each footer shows count, then sum: 2 rows and 5 + 7, then 2 rows and 20 + 30.
    EXPECT_EQ(bandas(*r.qrRelatorio, QStringLiteral("qrbnGrupoRodape")), (QStringList{q("2|12"), q("2|50")}));
    EXPECT_EQ(bandas(*r.qrRelatorio, QStringLiteral("qrbnSumario")), QStringList{q("4|62")});
    EXPECT_EQ(bandas(*r.qrRelatorio, QStringLiteral("qrbnCabecalho")), QStringList{q("Código|Nome|Incluído em|Número")});

    // a second preparation starts its sums again
    ASSERT_TRUE(r.Prepare());
    // Sums carried over from the first preparation would give 8|124.
    EXPECT_EQ(bandas(*r.qrRelatorio, QStringLiteral("qrbnSumario")), QStringList{q("4|62")});

    // a quote in a value is only a value
    TRelatorioDefinido s(amostra());
    // The year 2000 lets all five rows through by date, so the name alone must pick out the single
    // row.
    ASSERT_TRUE(s.Abre(leitura, {{q("INICIO"), QVariant::fromValue(TDateTime::fromDate(QDate(2000, 1, 1)))},
                                 {q("NOME"), q("O'Brien")}}));
    ASSERT_TRUE(s.Prepare());
    EXPECT_EQ(bandas(*s.qrRelatorio, QStringLiteral("qrbnDetalhe")), QStringList{q("101|O'Brien|10/03/2024|7")});

    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("r.csv"));
    s.ExportaCsv(csv);
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The exact comparison also shows that the CSV holds captions and detail rows only, without
    // group footers or totals, and that lines end in CR LF.
    EXPECT_EQ(QString::fromUtf8(f.readAll()), q("Código,Nome,Incluído em,Número\r\n101,O'Brien,10/03/2024,7\r\n"));
    const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
    s.ExportaPdf(pdf);
    // QFileInfo reports size 0 for a missing file, so this also catches an export that wrote
    // nothing.
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    const QString xlsx = dir.filePath(QStringLiteral("r.xlsx"));
    s.ExportaXlsx(xlsx);
    EXPECT_GT(QFileInfo(xlsx).size(), 0);
}

TEST_P(DefinicaoDb, AWriteDisguisedAsAQueryChangesNothingAndHidesItsSqlFromOperators)
{
    // passes the first-word check, so only the read-only connection stands in its way
    Definicao::TDefinicao d = Definicao::Interpreta(
        definicao("WITH x AS (DELETE FROM Fornecedores RETURNING Código) SELECT Código AS a FROM x"), QStringLiteral("w.json"));
    funcoes2::TConexaoLeitura leitura(conn());
    for (const bool admin : {false, true}) {
        DataBase::SetSqlViewerPolicy([admin] { return admin; });
        // The viewer appends, so without clearing, the second round would find two texts instead
        // of one.
        viewed.clear();
        TRelatorioDefinido r(d);
        EXPECT_FALSE(r.Abre(leitura, {}));
        ASSERT_EQ(viewed.size(), 1);
        // Compares with admin itself: the operator's text must leave the SQL out, and the
        // administrator's must contain it.
        EXPECT_EQ(viewed[0].contains(u"DELETE FROM Fornecedores"), admin) << viewed[0].toStdString();
    }
    // Counted through the ordinary connection after both rounds; BETWEEN includes its ends, so all
    // five rows from SetUp must remain.
    EXPECT_EQ(conn().Select(q("SELECT COUNT(*) FROM Fornecedores WHERE Código BETWEEN 101 AND 105")).rows[0][0].toInt(), 5);
}

INSTANTIATE_ENGINES(DefinicaoDb);
