// The administrators' SQL console and settings editor: who may open and use them, what a
// statement shows, the audit row each statement leaves, and the history kept in the local
// settings.

#include "RegistroTeste.h"

#include "Texto.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "security/fmDLConfigs.h"
#include "security/fmDLSQL.h"
#include "shell/DBControls.h"

#include <QtCore/QFileInfo>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QToolButton>

namespace {

// Comma texts as the history stores statements: each case round-trips and has its stored form.
TEST(TextoComVirgulas, LinesGoAndComeBackUnchanged)
{
    // Each case is checked in both directions. Plain words stay bare, while a line with blanks, a
    // quote or nothing at all is put in quotes and its inner quotes are doubled: SELECT "Q" FROM T
    // is stored as "SELECT ""Q"" FROM T". The empty line must come back too, hence the trailing
    // "".
    const struct {
        QStringList linhas;
        const char *texto;
    } casos[] = {
        {{QStringLiteral("select")}, "select"},
        {{QStringLiteral("SELECT *"), QStringLiteral("FROM Clientes")}, "\"SELECT *\",\"FROM Clientes\""},
        {{QStringLiteral("SELECT"), QStringLiteral("*"), QStringLiteral("FROM X")}, "SELECT,*,\"FROM X\""},
        {{QStringLiteral("UPDATE X SET Nome = 'a,b'"), QString()}, "\"UPDATE X SET Nome = 'a,b'\",\"\""},
        {{QStringLiteral("SELECT \"Q\" FROM T")}, "\"SELECT \"\"Q\"\" FROM T\""},
        {{QStringLiteral("  Setor = 1")}, "\"  Setor = 1\""},
    };
    for (const auto &c : casos) {
        EXPECT_EQ(fmDLSQL::ParaTextoComVirgulas(c.linhas), q(c.texto));
        EXPECT_EQ(fmDLSQL::DeTextoComVirgulas(q(c.texto)), c.linhas) << c.texto;
    }
}

TEST(HistoricoDoConsole, ARepeatMovesToTheEndAndTheOldestGoBeyondThirteen)
{
    // The call reports through primeira the first index whose entry differs from before. Repeating
    // b in a, b, c takes it out of index 1 and appends it, so index 0 keeps its entry and 1 and 2
    // change: primeira is 1. Starting at -1 makes a call that leaves it unset fail.
    int primeira = -1;
    QStringList h = fmDLSQL::AtualizaHistorico({"a", "b", "c"}, QStringLiteral("b"), primeira);
    EXPECT_EQ(h, (QStringList{"a", "c", "b"}));
    EXPECT_EQ(primeira, 1);
    // A new statement below the limit moves nothing: d lands at index 3, and that is the first key
    // that changed.
    h = fmDLSQL::AtualizaHistorico(h, QStringLiteral("d"), primeira);
    EXPECT_EQ(h, (QStringList{"a", "c", "b", "d"}));
    EXPECT_EQ(primeira, 3);
    // A full history holds "0" to "12". The fourteenth statement pushes "0" out, so "1" becomes
    // the first entry and the size stays at 13.
    QStringList cheio;
    for (int i = 0; i < 13; ++i) cheio << QString::number(i);
    h = fmDLSQL::AtualizaHistorico(cheio, QStringLiteral("novo"), primeira);
    EXPECT_EQ(h.size(), 13);
    EXPECT_EQ(h.first(), QStringLiteral("1"));
    EXPECT_EQ(h.last(), QStringLiteral("novo"));
    EXPECT_EQ(primeira, 0) << "every key moved down";
}

TEST(ConexaoDoConsole, ServerAndCatalogueJoinedByABackslash)
{
    EXPECT_EQ(fmDLSQL::DescricaoDaConexao(QStringLiteral("Provider=PostgreSQL;Data Source=db1:5433;Initial Catalog=bar;User ID=x")),
              QStringLiteral("db1:5433\\bar"));
    // Without an Initial Catalog there is no backslash, just the data source; the provider does
    // not appear in either description.
    EXPECT_EQ(fmDLSQL::DescricaoDaConexao(QStringLiteral("Provider=SQLite;Data Source=/dados/bar.db")),
              QStringLiteral("/dados/bar.db"));
}

// Fixture with ANA in group 1, BETO in group 2 and four rows in Setores, ANA being the session's
// user. Tests change the session and the membership rows separately, so they can make the two
// disagree and see which one the windows obey.
class ConsoleSQL : public RegistroTeste {
protected:
    void SetUp() override
    {
        RegistroTeste::SetUp();
        // Returning from SetUp does not by itself stop googletest from running the test body,
        // which is why each TEST_P repeats this check on its first line.
        if (!Pronto()) return;
        // The session is global to the process, so it is copied before entra changes it and put
        // back in TearDown.
        sessao_ = Funcoes::InfoSessao();
        conn().Execute(q("INSERT INTO Regras (Código, Descrição) VALUES (1, 'ADMINISTRADORES')"));
        conn().Execute(q("INSERT INTO Regras (Código, Descrição) VALUES (2, 'CAIXAS')"));
        usuario(10, "ANA", 1);
        usuario(11, "BETO", 2);
        entra(10, "ANA", 1);
        // Tests rely on these being exactly four rows coded 1 to 4: a full query returns 4, and an
        // update with Código > 1 touches 3.
        for (int i = 1; i <= 4; ++i)
            conn().Execute(q("INSERT INTO Setores (Código, Descrição) VALUES (:C, :D)"), {i, QStringLiteral("SETOR %1").arg(i)});
    }
    void TearDown() override
    {
        // A skipped test may have left SetUp before sessao_ was filled, so the copy is not written
        // back then.
        if (!IsSkipped()) Funcoes::InfoSessao() = sessao_;
        RegistroTeste::TearDown();
    }
    // Creates the person and the membership together. Status 0 is an enabled membership; the tests
    // set it to 1 to disable it.
    void usuario(int codigo, const char *nome, int grupo)
    {
        conn().Execute(q("INSERT INTO Fornecedores (Código, Nome, Ativo, Usuário) VALUES (:C, :N, 1, 1)"), {codigo, q(nome)});
        conn().Execute(QStringLiteral("INSERT INTO Fornecedores_Regras (Fornecedor, Regra, Status) VALUES (:F, :R, 0)"),
                       {codigo, grupo});
    }
    static void entra(int codigo, const char *nome, int grupo)
    {
        // The mask has bit 0 plus the bit numbered as the group: group 1 gives 1 | 2 = 3, group 2
        // gives 1 | 4 = 5. Nothing is written to the database here.
        Funcoes::InfoSessao().TrocaUsuario(QString::number(codigo), q(nome), 1u | (1u << grupo));
        Funcoes::InfoSessao().Logado = true;
    }
    void mostra(T_fm *d)
    {
        // The dialogs of these tests live on the stack or in a unique_ptr, so Qt must not delete
        // them when they close.
        d->setAttribute(Qt::WA_DeleteOnClose, false);
        // Modal but opened with show() rather than exec(), so control returns to the test, which
        // then drives the window.
        d->setModal(true);
        d->show();
        d->activateWindow();
        // Keys go to the active window, so nothing may be typed before this holds. A failed ASSERT
        // leaves this helper but not the calling test; the message lists the boxes that may have
        // taken the activation.
        ASSERT_TRUE(QTest::qWaitForWindowActive(d)) << boxes().texts().join(u'|').toStdString() << d->isVisible();
    }
    // Types the statement over the memo's text and presses Executar.
    void executa(T_fmDLSQL &d, const char *sql)
    {
        focoEm(d.meSQL);
        // Ctrl+A selects the old statement, so the first character typed replaces it.
        QTest::keyClick(d.meSQL, Qt::Key_A, Qt::ControlModifier);
        digita(sql);
        d.buOK->click();
        // Lets events queued by the click run before the caller looks at the grid, the boxes or
        // the history.
        QApplication::processEvents();
    }
    static int auditorias() { return inteiro("COUNT(*) FROM Auditoria WHERE Local2 = 'SQL'"); }

    Funcoes::TInfoSessao sessao_;
};

TEST_P(ConsoleSQL, OnlyAnAuthenticatedAdministratorOpensTheConsoleOrTheSettingsEditor)
{
    if (!Pronto()) return;
    // CAIO is inserted by hand because usuario() writes an enabled membership, and this one needs
    // Status 1.
    conn().Execute(q("INSERT INTO Fornecedores (Código, Nome, Ativo, Usuário) VALUES (12, 'CAIO', 1, 1)"));
    conn().Execute(QStringLiteral("INSERT INTO Fornecedores_Regras (Fornecedor, Regra, Status) VALUES (12, 1, 1)"));
    const struct {
        const char *caso;
        std::function<void()> sessao;
        bool abre;
    } casos[] = {
        {"administrador", [] { entra(10, "ANA", 1); }, true},
        {"ninguém logado", [] { Funcoes::InfoSessao().TrocaUsuario({}, {}, 0); }, false},
        {"caixa", [] { entra(11, "BETO", 2); }, false},
        // The session still says administrator; the database says the membership is disabled.
        {"associação desativada", [] { entra(12, "CAIO", 1); }, false},
    };
    for (const auto &c : casos) {
        c.sessao();
        for (int janela = 0; janela < 2; ++janela) {
            // The refusal comes out of the constructor: no window is shown in this test, and
            // MessageOf returns the text of what was thrown, or NoError.
            const QString erro = MessageOf([&] {
                std::unique_ptr<T_fm> d;
                if (janela == 0)
                    d = std::make_unique<T_fmDLSQL>();
                else
                    d = std::make_unique<T_fmDLConfigs>();
            });
            if (c.abre)
                EXPECT_EQ(erro, NoError) << c.caso;
            else
                EXPECT_EQ(erro, q("Desculpe, somente um administrador pode usar esta janela.")) << c.caso << janela;
        }
    }
}

TEST_P(ConsoleSQL, QueriesFillTheGridAndCommandsTellTheRowsTheyTouched)
{
    if (!Pronto()) return;
    T_fmDLSQL d;
    mostra(&d);
    EXPECT_EQ(d.lbConexao->text(), q("Conexão:"));
    EXPECT_EQ(d.lbServidor->text(), fmDLSQL::DescricaoDaConexao(conn().ConnectionString()));
    // A user without stored statements has nothing to choose, so the combo starts disabled.
    EXPECT_FALSE(d.cbHistorico->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), d.meSQL) << "the statement is typed as soon as the console opens";

    // The lower-case select shows that the test for a query ignores case. The result is then
    // checked in the query and again in the grid's model.
    executa(d, "select Código, Descrição from Setores order by Código");
    ASSERT_TRUE(d.qyResultado->Active());
    EXPECT_EQ(d.qyResultado->RecordCount(), 4);
    EXPECT_EQ(d.dgResultado->model()->rowCount(), 4);
    EXPECT_TRUE(boxes().texts().isEmpty()) << boxes().texts().join(u"|").toStdString();
    EXPECT_TRUE(d.isVisible()) << "OK does not close the console";

    // One row and several rows have different wording. The second update touches codes 2, 3 and 4,
    // hence 3.
    const struct {
        const char *sql;
        const char *aviso;
    } comandos[] = {
        {"UPDATE Setores SET Sigla = 'A' WHERE Código = 1", "Sucesso!\nFoi afetado 1 registro."},
        {"UPDATE Setores SET Sigla = 'B' WHERE Código > 1", "Sucesso!\nForam afetados 3 registros."},
    };
    for (const auto &c : comandos) {
        boxes().clear();
        executa(d, c.sql);
        EXPECT_EQ(boxes().texts(), QStringList{q(c.aviso)}) << c.sql;
        // A command also closes the result of an earlier query, so the grid does not go on showing
        // rows from before the update.
        EXPECT_FALSE(d.qyResultado->Active());
    }
    EXPECT_EQ(inteiro("COUNT(*) FROM Setores WHERE Sigla = 'B'"), 3);

    // A blank before SELECT runs it as a command: no grid, a count instead.
    boxes().clear();
    executa(d, " SELECT * FROM Setores");
    EXPECT_FALSE(d.qyResultado->Active());
    // ASSERT rather than EXPECT, since first() on the next line needs an entry. The count itself
    // is not compared, just the opening of the message.
    ASSERT_EQ(boxes().texts().size(), 1);
    EXPECT_TRUE(boxes().texts().first().startsWith(QStringLiteral("Sucesso!\n")));
}

TEST_P(ConsoleSQL, EachStatementIsAuditedWithItsLiteralsMaskedAndAnErrorChangesNothing)
{
    if (!Pronto()) return;
    T_fmDLSQL d;
    mostra(&d);
    // Carries a text literal and a number, so the audit row shows both kinds of masking: 'segredo'
    // becomes '?' with its quotes kept, and 11 becomes a bare ?.
    executa(d, "UPDATE Fornecedores SET Senha = 'segredo' WHERE Código = 11");
    ASSERT_EQ(auditorias(), 1);
    const QString mensagem = Funcoes::VarAsString(
        coluna(q("Mensagem FROM Auditoria WHERE Local2 = 'SQL' AND Procedimento2 = 'Execução'")));
    EXPECT_EQ(mensagem, q("UPDATE Fornecedores SET Senha = '?' WHERE Código = ?"));
    EXPECT_FALSE(mensagem.contains(QStringLiteral("segredo")));
    // The audit row names the connection in Conexão and leaves its Usuário column null.
    EXPECT_EQ(inteiro("COUNT(*) FROM Auditoria WHERE Local2 = 'SQL' AND Usuário IS NULL AND Conexão IS NOT NULL"), 1);

    // Taken after the accepted update, so it holds one statement; the failing one must leave it
    // equal.
    const QStringList historico = d.Historico();
    boxes().clear();
    executa(d, "UPDATE TabelaQueNaoExiste SET X = 1");
    EXPECT_EQ(boxes().shown().size(), 1) << "the error is shown";
    EXPECT_EQ(d.Historico(), historico);
    // The refused text stays in the memo for correction, while the combo and the stored SQL value
    // both stay at 1.
    EXPECT_EQ(d.meSQL->toPlainText(), QStringLiteral("UPDATE TabelaQueNaoExiste SET X = 1"));
    EXPECT_EQ(d.cbHistorico->count(), 1);
    EXPECT_EQ(Funcoes::ReadLocalConfig(QStringLiteral("fmDLSQL"), QStringLiteral("SQL"), 0), 1);
    EXPECT_TRUE(d.isVisible());
}

// With the session's typing rules on, as they are by default (capitals, accents dropped), the
// statement runs and the setting is stored exactly as typed: the engine reads "Código", not
// "CÓDIGO" nor "CODIGO", and a path or a key is no operator's text to put in capitals.
TEST_P(ConsoleSQL, StatementsAndSettingsKeepWhatIsTypedUnderTheTypingRules)
{
    if (!Pronto()) return;
    // These flags belong to the session, which TearDown restores.
    Funcoes::InfoSessao().CaixaAlta = true;
    Funcoes::InfoSessao().SemAcentuacao = true;
    // ANA belongs to the administrators' group but is not the built-in administrator, whose
    // accents the rules keep.
    Administrador = false;
    {
        // The inner block closes and destroys the console before the settings editor is shown and
        // needs the activation.
        T_fmDLSQL d;
        mostra(&d);
        // Mixes lower-case keywords, accented column names and a literal, so both typing rules
        // would alter it if they were applied to the memo.
        const char *sql = "select Código, Descrição from Setores where Descrição like 'SETOR%' order by Código";
        executa(d, sql);
        EXPECT_EQ(d.meSQL->toPlainText(), q(sql));
        EXPECT_TRUE(boxes().texts().isEmpty()) << boxes().texts().join(u'|').toStdString();
        ASSERT_TRUE(d.qyResultado->Active());
        EXPECT_EQ(d.qyResultado->RecordCount(), 4);
    }
    grava(0, "CONFIGURAÇÕES", "Teste", QStringLiteral("antes"));
    T_fmDLConfigs d;
    mostra(&d);
    ASSERT_TRUE(d.tbConfigs->Locate(QStringLiteral("Chave"), q("\\CONFIGURAÇÕES\\Teste")));
    d.nvEditar->click();
    // The row has a one-line value and a memo value. Both get the same lower-case, accented path
    // and are read back separately below.
    for (QWidget *w : std::initializer_list<QWidget *>{d.edValorString, d.meValorMemo}) {
        focoEm(w);
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        digita("/home/ana/Relatórios");
    }
    d.nvGravar->click();
    EXPECT_TRUE(boxes().texts().isEmpty()) << boxes().texts().join(u'|').toStdString();
    EXPECT_EQ(config(0, "CONFIGURAÇÕES", "Teste"), q("/home/ana/Relatórios"));
    EXPECT_EQ(Funcoes::VarAsString(coluna(q("ValorMemo FROM Computadores_Configs WHERE Chave = '\\CONFIGURAÇÕES\\Teste'"))),
              q("/home/ana/Relatórios"));
}

// A statement the engine refuses is told once, in the engine's own words: in the failing
// statement viewer when the program has one, else in one error box; never followed by the
// operator's sentence that sends the administrator to himself.
TEST_P(ConsoleSQL, ARefusedStatementIsToldOnceInTheEnginesWords)
{
    if (!Pronto()) return;
    QStringList vistos;
    // The viewer hooks are static and would outlive the test. The destructor clears them even when
    // an ASSERT returns early and, being declared after vistos, it runs before the list captured
    // by the hook is destroyed.
    struct Desliga {
        ~Desliga()
        {
            DataBase::SetSqlViewer({});
            DataBase::SetSqlViewerPolicy({});
        }
    } desliga;
    T_fmDLSQL d;
    mostra(&d);
    // The pass without the viewer must come first, because once installed the hooks stay until
    // desliga is destroyed.
    for (const bool visualizador : {false, true}) {
        if (visualizador) {
            DataBase::SetSqlViewerPolicy([] { return true; });
            DataBase::SetSqlViewer([&vistos](const QString &texto) { vistos << texto; });
        }
        // A query and a command, since the console runs them in different ways and both must
        // report the failure once.
        for (const char *sql : {"SELECT Nada FROM Setores", "UPDATE Setores SET Nada = 1"}) {
            SCOPED_TRACE(std::string(sql) + (visualizador ? " (visualizador)" : ""));
            boxes().clear();
            vistos.clear();
            executa(d, sql);
            const QStringList ditos = visualizador ? vistos : boxes().texts();
            ASSERT_EQ(ditos.size(), 1) << vistos.join(u'|').toStdString() << boxes().texts().join(u'|').toStdString();
            // The engine's text must name the missing column Nada; case is ignored so that an
            // engine may fold the name.
            EXPECT_TRUE(ditos.first().contains(QStringLiteral("nada"), Qt::CaseInsensitive)) << ditos.first().toStdString();
            EXPECT_FALSE(ditos.first().contains(QStringLiteral("administrador"))) << ditos.first().toStdString();
            if (visualizador) {
                EXPECT_TRUE(boxes().texts().isEmpty()) << boxes().texts().join(u'|').toStdString();
                EXPECT_TRUE(vistos.first().startsWith(q(sql))) << "the statement, then the engine's words";
            }
            EXPECT_FALSE(d.qyResultado->Active());
            EXPECT_TRUE(d.isVisible());
        }
    }
    EXPECT_TRUE(d.Historico().isEmpty()) << "a refused statement does not join the history";
}

TEST_P(ConsoleSQL, AnAdministratorRemovedMeanwhileRunsNothingMore)
{
    if (!Pronto()) return;
    T_fmDLSQL d;
    mostra(&d);
    // Disables the membership behind an open console. The session mask still says administrator,
    // so the refusal shows that the database is asked again at each run.
    conn().Execute(QStringLiteral("UPDATE Fornecedores_Regras SET Status = 1 WHERE Fornecedor = 10"));
    executa(d, "DELETE FROM Setores");
    EXPECT_EQ(boxes().texts(), QStringList{q("Desculpe, somente um administrador pode usar esta janela.")});
    EXPECT_EQ(inteiro("COUNT(*) FROM Setores"), 4);
    // The refusal comes before the audit, so no row is left for a statement that did not run.
    EXPECT_EQ(auditorias(), 0);
    EXPECT_TRUE(d.Historico().isEmpty());
}

TEST_P(ConsoleSQL, TheHistoryKeepsThirteenStatementsMovesRepeatsAndStaysTheOwners)
{
    if (!Pronto()) return;
    {
        T_fmDLSQL d;
        mostra(&d);
        // Fourteen different statements, S1 to S14: the last pushes S1 out. Repeating S5 then
        // gives S2, S3, S4, S6 to S14, S5, still 13.
        for (int i = 1; i <= 14; ++i) {
            // Kept in a named array because executa receives a bare pointer into it.
            const QByteArray sql = QStringLiteral("UPDATE Setores SET Sigla = 'S%1' WHERE Código = 1").arg(i).toUtf8();
            executa(d, sql.constData());
        }
        EXPECT_EQ(d.Historico().size(), 13);
        EXPECT_EQ(d.cbHistorico->count(), 13);
        executa(d, "UPDATE Setores SET Sigla = 'S5' WHERE Código = 1");
        EXPECT_EQ(d.Historico().size(), 13) << "a repeat is no new entry";
        EXPECT_EQ(d.Historico().last(), q("\"UPDATE Setores SET Sigla = 'S5' WHERE Código = 1\""));
        EXPECT_EQ(d.Historico().count(d.Historico().last()), 1);
        EXPECT_EQ(d.Historico().first(), q("\"UPDATE Setores SET Sigla = 'S2' WHERE Código = 1\""));
        // The audit does not merge repeats: 14 statements and the repeated S5 make 15 rows.
        EXPECT_EQ(auditorias(), 15);
        d.close();
    }
    const QString arquivo = Funcoes::ConfigIniFile()->FileName();
    // Qt reports the owner's bits and the current user's bits separately, so both pairs appear
    // when the owner runs the test. Equality also demands that group and others have no access.
    EXPECT_EQ(QFileInfo(arquivo).permissions(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);

    // Reopened: the history is read back, its last entry shown; choosing an older one loads it.
    T_fmDLSQL d;
    mostra(&d);
    EXPECT_EQ(d.cbHistorico->count(), 13);
    EXPECT_TRUE(d.cbHistorico->isEnabled());
    EXPECT_EQ(d.meSQL->toPlainText(), q("UPDATE Setores SET Sigla = 'S5' WHERE Código = 1"));
    focoEm(d.cbHistorico);
    // Home selects the oldest entry, and the selection alone loads it into the memo, without its
    // stored quotes.
    tecla(Qt::Key_Home);
    EXPECT_EQ(d.meSQL->toPlainText(), q("UPDATE Setores SET Sigla = 'S2' WHERE Código = 1"));
}

// The settings editor writes rows while its user is an administrator, and refuses the next row
// once he is not.
TEST_P(ConsoleSQL, TheSettingsEditorWritesRowsOnlyForAnAdministrator)
{
    if (!Pronto()) return;
    grava(0, "CONFIGURAÇÕES", "Teste", QStringLiteral("antes"));
    T_fmDLConfigs d;
    mostra(&d);
    EXPECT_EQ(d.windowTitle(), q("Configurações dos computadores"));
    EXPECT_FALSE(d.buFiltrar->isEnabled());
    ASSERT_TRUE(d.tbConfigs->Locate(QStringLiteral("Chave"), q("\\CONFIGURAÇÕES\\Teste")));
    d.nvEditar->click();
    focoEm(d.edValorString);
    QTest::keyClick(d.edValorString, Qt::Key_A, Qt::ControlModifier);
    digita("depois");
    d.nvGravar->click();
    EXPECT_TRUE(boxes().texts().isEmpty()) << boxes().texts().join(u'|').toStdString();
    EXPECT_EQ(config(0, "CONFIGURAÇÕES", "Teste"), QStringLiteral("depois"));

    // The editor stays open while the membership is disabled. Editing may still begin; the refusal
    // comes when the row is saved.
    conn().Execute(QStringLiteral("UPDATE Fornecedores_Regras SET Status = 1 WHERE Fornecedor = 10"));
    d.nvEditar->click();
    focoEm(d.edValorString);
    QTest::keyClick(d.edValorString, Qt::Key_A, Qt::ControlModifier);
    digita("intruso");
    d.nvGravar->click();
    EXPECT_EQ(boxes().texts(), QStringList{q("Desculpe, somente um administrador pode usar esta janela.")});
    EXPECT_EQ(config(0, "CONFIGURAÇÕES", "Teste"), QStringLiteral("depois"));
    // Ends the refused edit first, so the deletion is tried on a row that is not being edited.
    d.nvCancelar->click();
    boxes().clear();
    // Yes is answered in advance to a confirmation, so a row that survives was not saved by a
    // "no".
    boxes().answer(Funcoes::IDYES);
    d.nvExcluir->click();
    EXPECT_EQ(config(0, "CONFIGURAÇÕES", "Teste"), QStringLiteral("depois")) << "no row deleted either";
}

// Googletest runs no TEST_P body without an instantiation; each test above runs once for each
// engine given here.
INSTANTIATE_ENGINES(ConsoleSQL);

} // namespace
