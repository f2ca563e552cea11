// The report manager's rules: who sees which report, parameter types, parametros.ini (its
// first line, its "$" queries, a file others may change), deleting a report with everything
// that hangs on it, and look-up marks that become bound parameters.

#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "TestHelpers.h"
#include "Texto.h"
#include "core/config/FuncoesArquivos.h"
#include "core/db/Conexao.h"
#include "core/values/Funcoes.h"
#include "shell/relatorios/fmRptManager.h"
#include "shell/relatorios/funcoes2.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

namespace {

// The mode is set after the file is closed, so the umask does not decide the final permissions. A
// failed ASSERT leaves just this helper; the calling test goes on with its failure recorded.
void escreve(const QString &arquivo, const QByteArray &texto, QFileDevice::Permissions modo)
{
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(texto);
    f.close();
    ASSERT_TRUE(QFile::setPermissions(arquivo, modo));
}

} // namespace

// Blanks around the name and the case of plain letters do not matter, but the accented letter must
// be a capital: "sim/nÃo" is recognised and "Sim/Não" is not. An unlisted name such as MOEDA gives
// tpDesconhecido.
TEST(fmRptManager, RecognisesTheNineTypeNamesOnly)
{
    using namespace fmRptManager;
    const struct {
        const char *nome;
        TTipoParametro tipo;
    } casos[] = {
        {"SQL", tpSQL},           {" numero inteiro ", tpInteiro}, {"Numero Real", tpReal}, {"texto", tpTexto},
        {"DATA", tpData},         {"hora", tpHora},                {"data/hora", tpDataHora}, {"SIM/NÃO", tpSimNao},
        {"sim/nÃo", tpSimNao},    {"Sim/Não", tpDesconhecido},     {"OCULTO", tpOculto},    {"MOEDA", tpDesconhecido},
    };
    for (const auto &c : casos) EXPECT_EQ(TipoDoParametro(q(c.nome)), c.tipo) << c.nome;
}

// Each known mark becomes :p1, :p2 and so on in the order it appears, and the quotes around it go.
// Inside a longer literal the text is split and joined with ||, so '%$CLIENTE$%' turns into '%' ||
// :p1 || '%'. Unknown marks and a lone dollar sign stay as they are.
TEST(fmRptManager, MarksBecomeBoundParametersAndTheStatementKeepsItsCase)
{
    using fmRptManager::LigaMarcas;
    // The apostrophe in O'Brien would end a quoted literal if it were pasted into the statement;
    // as a bound value it travels unchanged.
    const QList<QPair<QString, QVariant>> valores{{q("TIPO"), q("a")}, {q("CLIENTE"), q("O'Brien")}};
    const struct {
        const char *sql;
        const char *ligada;
        int valores;
    } casos[] = {
        {"select nome from x where tipo = '$tipo$'", "select nome from x where tipo = :p1", 1},
        {"select nome from x where tipo = $TIPO$ and c = '$Cliente$'", "select nome from x where tipo = :p1 and c = :p2", 2},
        {"select nome from x where nome like '%$CLIENTE$%'", "select nome from x where nome like '%' || :p1 || '%'", 1},
        {"select 'R$ 1,00' as v, '$OUTRO$' as o", "select 'R$ 1,00' as v, '$OUTRO$' as o", 0},
    };
    for (const auto &c : casos) {
        const auto r = LigaMarcas(q(c.sql), valores);
        EXPECT_EQ(r.Sql, q(c.ligada));
        EXPECT_EQ(r.Valores.size(), c.valores) << c.sql;
    }
    // The values must come in the order of the placeholders, or :p1 would receive the client.
    EXPECT_EQ(LigaMarcas(q("where a = '$tipo$' and b = '$cliente$'"), valores).Valores, (QVariantList{q("a"), q("O'Brien")}));
}

TEST(fmRptManager, TheFirstLineOfParametrosIniDoesNotFixAnything)
{
    using namespace fmRptManager;
    const QStringList linhas{q("INICIO=01/01/2024"), q("GrupoMestre=Loja"), q("ShowPrompt=N"), q("inicio=02/02/2024")};
    // The first matching line wins: the later inicio line with 02/02/2024 is not used.
    EXPECT_EQ(fnGetValArqParam(linhas, q("INICIO"), nullptr), q("01/01/2024"));   // every line counts
    EXPECT_EQ(fnGetValArqParam(linhas, q("Fim"), nullptr), QString());
    EXPECT_EQ(fnGetValArqParam2(linhas, q("GrupoMestre"), QString(), nullptr), q("Loja"));
    EXPECT_EQ(fnGetValArqParam2(linhas, q("ShowPrompt"), q("S"), nullptr), q("N"));
    // The first line is left out of this search, so the match comes from the fourth,
    // inicio=02/02/2024.
    EXPECT_TRUE(ParametroFixo(linhas, q("inicio")));
    const QStringList soPrimeira{q("GrupoMestre=Loja"), q("ShowPrompt=N")};
    // GrupoMestre stands on the first line, which fnGetValArqParam2() passes over, so the given
    // default comes back.
    EXPECT_EQ(fnGetValArqParam2(soPrimeira, q("GrupoMestre"), q("padrão"), nullptr), q("padrão"));
    EXPECT_FALSE(ParametroFixo(soPrimeira, q("GrupoMestre")));
    EXPECT_TRUE(ParametroFixo(soPrimeira, q("ShowPrompt")));
}

TEST(fmRptManager, ParametrosIniIsReadOnlyWhenNobodyElseCanWriteIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString arquivo = dir.filePath(QStringLiteral("parametros.ini"));
    const QFileDevice::Permissions dono = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
    auto &caixas = ScriptedMessageBoxes::install();

    EXPECT_TRUE(fmRptManager::LeParametrosIni(dir.path()).isEmpty());   // missing: nothing, quietly
    EXPECT_TRUE(caixas.shown().isEmpty());

    // Being readable by others is no obstacle; only write access for the group or for others makes
    // the file unacceptable.
    escreve(arquivo, "x=1\nGrupoMestre=Loja\n", dono | QFileDevice::ReadOther);
    EXPECT_EQ(fmRptManager::LeParametrosIni(dir.path()), (QStringList{q("x=1"), q("GrupoMestre=Loja")}));

    // Each write permission is tried alone, since either must be enough for refusal. Unlike a
    // missing file, a refused one is reported, in one message that names it.
    for (const auto outro : {QFileDevice::WriteGroup, QFileDevice::WriteOther}) {
        caixas.clear();
        ASSERT_TRUE(QFile::setPermissions(arquivo, dono | outro));
        EXPECT_TRUE(fmRptManager::LeParametrosIni(dir.path()).isEmpty());
        ASSERT_EQ(caixas.shown().size(), 1);
        EXPECT_TRUE(caixas.last().text.contains(arquivo));
    }
}

// ---------------------------------------------------------------------------------------------

class RptManagerDb : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped()) return;
        // The session is shared by the whole process and entra() changes it, so a copy is kept for
        // TearDown().
        savedSession_ = Funcoes::InfoSessao();
        TConnection &c = conn();
        c.Execute(q("INSERT INTO Regras (Código, Descrição) VALUES (1, 'ADMINISTRADORES'), (2, 'CAIXAS'), (3, 'GERENTES')"));
        // 10 an active cashier, 11 an inactive cashier, 12 an administrator without grants,
        // 13 a cashier whose membership is disabled
        c.Execute(q("INSERT INTO Fornecedores (Código, Nome, Ativo, Usuário) VALUES "
                    "(10, 'ana', 1, 1), (11, 'bia', 0, 1), (12, 'chefe', 1, 1), (13, 'davi', 1, 1)"));
        c.Execute(q("INSERT INTO Fornecedores_Regras (Fornecedor, Regra, Status) VALUES (10, 2, 0), (11, 2, 0), (12, 1, 0), (13, 2, 1)"));
        grupo_ = inserir(q("INSERT INTO tb_Rel_Grupos (nome, grupomestre) VALUES ('Vendas', 'Loja') RETURNING codigo"));
        // A second group called Vendas under another master group. Its report is granted to the
        // cashiers as well, so it can stay hidden only because of its master group.
        const int outroMestre = inserir(q("INSERT INTO tb_Rel_Grupos (nome, grupomestre) VALUES ('Vendas', 'Fábrica') RETURNING codigo"));
        r1_ = inserir(q("INSERT INTO tb_Rel_Relatorios (nome, grupo, arquivo) VALUES ('Caixa do dia', %1, 'a.json') RETURNING codigo").arg(grupo_));
        r2_ = inserir(q("INSERT INTO tb_Rel_Relatorios (nome, grupo, arquivo) VALUES ('Margens', %1, 'b.json') RETURNING codigo").arg(grupo_));
        r3_ = inserir(q("INSERT INTO tb_Rel_Relatorios (nome, grupo, arquivo) VALUES ('Produção', %1, 'c.json') RETURNING codigo").arg(outroMestre));
        // the cashiers are granted one report of the master group and the other master group's
        c.Execute(q("INSERT INTO tb_Rel_Permissoes_Regras (relatorio, regra) VALUES (:a, 2), (:b, 2), (:a, 3)"), {r1_, r3_});
    }
    void TearDown() override
    {
        Funcoes::InfoSessao() = savedSession_;
        SchemaDatabaseTest::TearDown();
    }
    int inserir(const QString &sql) { return conn().Select(sql).rows[0][0].toInt(); }
    // The groups are a bit mask indexed by rule code, so 1u << 2, which is 4, means rule 2, the
    // cashiers. Logado is assigned after the user is changed, so that the requested state is the
    // one that remains.
    void entra(const char *codigo, quint32 grupos, bool logado = true)
    {
        Funcoes::InfoSessao().TrocaUsuario(q(codigo), q("qualquer"), grupos);
        Funcoes::InfoSessao().Logado = logado;
    }
    // Asks for the master group Loja and joins group and report, giving entries such as
    // "Vendas/Caixa do dia".
    QStringList visiveis()
    {
        QStringList nomes;
        for (const auto &r : fmRptManager::RelatoriosVisiveis(q("Loja"))) nomes << r.Grupo + u'/' + r.Relatorio;
        return nomes;
    }

    int grupo_ = 0, r1_ = 0, r2_ = 0, r3_ = 0;

private:
    Funcoes::TInfoSessao savedSession_;
};

// The cashier sees the granted report but not Margens, which has no grant. The administrator has
// no grants at all and sees both reports of Loja, though not Produção from the other master group.
// An inactive user, a disabled membership or a missing login leaves the list empty.
TEST_P(RptManagerDb, ReportsAreShownByUserCodeAndTheAdministratorRole)
{
    const struct {
        const char *codigo;
        quint32 grupos;
        bool logado;
        QStringList esperado;
    } casos[] = {
        {"10", 1u << 2, true, {q("Vendas/Caixa do dia")}},
        {"12", 1u << 1, true, {q("Vendas/Caixa do dia"), q("Vendas/Margens")}},
        {"11", 1u << 2, true, {}},   // inactive
        {"13", 1u << 2, true, {}},   // membership disabled
        {"10", 1u << 2, false, {}},  // nobody logged in
        {"12", 1u << 1, false, {}},  // an administrator's role needs the login
    };
    for (const auto &c : casos) {
        entra(c.codigo, c.grupos, c.logado);
        EXPECT_EQ(visiveis(), c.esperado) << c.codigo << " logado " << c.logado;
    }
}

TEST_P(RptManagerDb, DeletingAReportTakesItsParametersAndGrantsInOneTransaction)
{
    fmRptManager::GaranteTipos();
    // One parameter for each of two reports, so that the deletion of r1_ can be seen to leave the
    // other's alone.
    conn().Execute(q("INSERT INTO tb_Rel_Parametros (relatorio, nome, tipo) VALUES (:r, 'INICIO', 5), (:s, 'FIM', 5)"), {r1_, r2_});
    fmRptManager::ExcluiRelatorio(r1_);
    auto conta = [&](const char *sql) { return conn().Select(q(sql)).rows[0][0].toInt(); };
    EXPECT_EQ(conta("SELECT COUNT(*) FROM tb_Rel_Relatorios"), 2);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM tb_Rel_Parametros"), 1);
    // Of the three grants two belonged to r1_, for rules 2 and 3; the one left is that of r3_.
    EXPECT_EQ(conn().Select(q("SELECT relatorio FROM tb_Rel_Permissoes_Regras")).rows.size(), 1);
    EXPECT_EQ(conn().Select(q("SELECT relatorio FROM tb_Rel_Permissoes_Regras")).rows[0][0].toInt(), r3_);

    // a delete that fails half-way leaves everything in place
    conn().Execute(q("CREATE TABLE Trava (relatorio INTEGER REFERENCES tb_Rel_Relatorios (codigo))"));
    conn().Execute(q("INSERT INTO Trava VALUES (:r)"), {r2_});
    // SQLite enforces foreign keys only when this is switched on for the connection, while
    // PostgreSQL does so by itself. Without it the reference from Trava would not block the
    // deletion.
    if (!isPostgres()) conn().Execute(q("PRAGMA foreign_keys = ON"));
    EXPECT_ANY_THROW(fmRptManager::ExcluiRelatorio(r2_));
    // FIM belongs to r2_, so finding it after the failure shows that the parameters were not lost
    // although the report could not be deleted.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM tb_Rel_Parametros"), 1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM tb_Rel_Relatorios"), 2);
}

TEST_P(RptManagerDb, AnEmptyTypeTableGetsTheNineTypesOnce)
{
    fmRptManager::GaranteTipos();
    // The second call finds the table filled and must add nothing: 9 rows, not 18.
    fmRptManager::GaranteTipos();
    const TSqlRows rows = conn().Select(q("SELECT codigo, nome FROM tb_Rel_Parametros_Tipos ORDER BY codigo"));
    ASSERT_EQ(rows.rows.size(), 9);
    EXPECT_EQ(rows.rows[0][0].toInt(), 1);
    EXPECT_EQ(rows.rows[0][1].toString(), q("SQL"));
    EXPECT_EQ(rows.rows[7][1].toString(), q("SIM/NÃO"));
}

TEST_P(RptManagerDb, ADollarValueIsOneQueryRunReadOnly)
{
    funcoes2::TConexaoLeitura leitura(conn());
    // The "-" takes up the first line, which fnGetValArqParam2() does not search. A value that
    // begins with $ is run as a query and its first result becomes the value.
    const QStringList linhas{q("-"), q("GrupoMestre=$SELECT nome FROM tb_Rel_Grupos WHERE grupomestre = 'Loja'"),
                             q("Apaga=$DELETE FROM tb_Rel_Relatorios"), q("Nada=$SELECT nome FROM tb_Rel_Grupos WHERE 1 = 0")};
    EXPECT_EQ(fmRptManager::fnGetValArqParam2(linhas, q("GrupoMestre"), QString(), &leitura), q("Vendas"));
    // A refused statement and a query without rows both give an empty value. The three reports
    // counted below show that the DELETE had no effect.
    EXPECT_EQ(fmRptManager::fnGetValArqParam(linhas, q("Apaga"), &leitura), QString());
    EXPECT_EQ(fmRptManager::fnGetValArqParam(linhas, q("Nada"), &leitura), QString());
    EXPECT_EQ(conn().Select(q("SELECT COUNT(*) FROM tb_Rel_Relatorios")).rows[0][0].toInt(), 3);
}

INSTANTIATE_ENGINES(RptManagerDb);
