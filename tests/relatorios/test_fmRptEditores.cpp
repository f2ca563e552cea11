// The report manager's editors driven from the keyboard on both engines: granting groups,
// ordering parameters, a report whose file must be a definition before it can be confirmed,
// and the parameter wizard with its look-up statement tried on the read-only connection.

#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "Teclado.h"
#include "TestHelpers.h"
#include "Texto.h"
#include "core/config/FuncoesArquivos.h"
#include "core/db/Conexao.h"
#include "core/values/Funcoes.h"
#include "shell/relatorios/fmRptManager.h"
#include "shell/relatorios/fmRptNovoParametro.h"
#include "shell/relatorios/fmRptNovoRelatorio.h"
#include "shell/relatorios/fmRptOrderParam.h"
#include "shell/relatorios/fmRptPermissoes.h"
#include "shell/relatorios/funcoes2.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <memory>

namespace {

// Resolves the fixture from the directory of this source file, as the compiler recorded it in
// __FILE__, so the source tree has to be in place when the tests run.
QString fixture(const char *name)
{
    return QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(QStringLiteral("../fixtures/relatorios/") + q(name));
}

// Key events go to the focused widget of the active window, so a dialog is activated here before
// anything is typed into it. A timeout marks the test as failed but does not stop it, because
// ADD_FAILURE is not fatal.
void mostra(QWidget *w)
{
    w->show();
    w->activateWindow();
    if (!QTest::qWaitForWindowActive(w)) ADD_FAILURE() << "the window never became active";
}

// Searches all descendants by objectName, which ties these tests to the names the dialogs give
// their widgets. A miss records a failure with the name and returns null.
template <typename T> T *controle(QWidget *w, const char *nome)
{
    T *c = w->findChild<T *>(q(nome));
    if (!c) ADD_FAILURE() << "no control " << nome;
    return c;
}

// Focus to the control, then the text key by key.
void digita(QWidget *c, const QString &texto)
{
    c->setFocus();
    Teclado::Digita(texto);
}

// Everything in the focused editor selected and erased, as Ctrl+A and Backspace do.
void apaga(QWidget *c)
{
    c->setFocus();
    Teclado::Pressiona(Qt::Key_A, Qt::ControlModifier);
    Teclado::Pressiona(Qt::Key_Backspace);
}

// Wizard buttons are reached by role and not by name, so the page flow does not depend on their
// captions.
void clica(QWizard *w, QWizard::WizardButton b) { QTest::mouseClick(w->button(b), Qt::LeftButton); }

void clica(QWidget *w, const char *botao) { QTest::mouseClick(controle<QPushButton>(w, botao), Qt::LeftButton); }

// Reads the first column from top to bottom, which makes the result show the order of the rows as
// well as their content. Each row must have an item in column 0, since it is dereferenced without
// a test.
QStringList linhas(QTableWidget *grid)
{
    QStringList out;
    for (int i = 0; i < grid->rowCount(); ++i) out << grid->item(i, 0)->text();
    return out;
}

} // namespace

// Shared ground for the editor tests: rules, report groups and one report in the database, a
// temporary reports folder named in System.ini, a read-only connection for the dialogs and
// scripted answers for the message boxes. RptParametroDb builds on it too.
class RptEditoresDb : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // A skip raised in the base SetUp() only leaves that function, so it has to be tested here
        // before conn() is used.
        if (IsSkipped()) return;
        modo_ = fmRptManager::ModoEdicao;
        mestre_ = fmRptManager::GrupoMestre;
        // The mode and the master group are shared by the whole process, hence the copies taken
        // first and put back by TearDown().
        fmRptManager::GrupoMestre = q("Loja");
        TConnection &c = conn();
        c.Execute(q("INSERT INTO Regras (Código, Descrição) VALUES (1, 'ADMINISTRADORES'), (2, 'CAIXAS'), (3, 'GERENTES')"));
        // The parameters inserted by the tests carry type codes, so the type table is filled
        // before them. Code 1 is SQL, and 4 is what choosing TEXTO stores.
        fmRptManager::GaranteTipos();
        grupo_ = inserir(q("INSERT INTO tb_Rel_Grupos (nome, grupomestre) VALUES ('Vendas', 'Loja') RETURNING codigo"));
        inserir(q("INSERT INTO tb_Rel_Grupos (nome, grupomestre) VALUES ('Compras', 'Loja') RETURNING codigo"));
        // The same name as grupo_ under another master group. An editor that ignored the master
        // group could pick this row, and the comparison with grupo_ after saving would show it.
        inserir(q("INSERT INTO tb_Rel_Grupos (nome, grupomestre) VALUES ('Vendas', 'Fábrica') RETURNING codigo"));
        rel_ = inserir(q("INSERT INTO tb_Rel_Relatorios (nome, grupo, arquivo, PermVisualizar) "
                         "VALUES ('Caixa do dia', %1, 'grupos_de_usuarios.json', 1) RETURNING codigo").arg(grupo_));

        // the reports folder: one definition and one file that is not
        ASSERT_TRUE(pasta_.isValid());
        const QString definicao = pasta_.filePath(q("grupos_de_usuarios.json"));
        ASSERT_TRUE(QFile::copy(fixture("grupos_de_usuarios.json"), definicao));
        // QFile::copy takes the permissions of its source along. Setting them here keeps the
        // result independent of how the source tree was checked out.
        ASSERT_TRUE(QFile::setPermissions(definicao, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QFile notas(pasta_.filePath(q("notas.txt")));
        ASSERT_TRUE(notas.open(QIODevice::WriteOnly));
        notas.write("compras de segunda-feira\n");
        notas.close();
        ASSERT_TRUE(QFile::setPermissions(notas.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        // System.ini where the program looks for it: the private settings folder of the test
        const QString ini = Funcoes::SystemIniFileName();
        // The settings file is about to be written and later removed, so one that already exists
        // has to stop the test instead of being overwritten.
        ASSERT_FALSE(QFileInfo::exists(ini));
        QDir().mkpath(QFileInfo(ini).path());
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[Reports]\nReportsPath=%1\n").arg(pasta_.path()).toUtf8());
        f.close();
        // Assigned only once the file has been written here. TearDown() deletes whatever ini_
        // names, so after an earlier assertion failure it stays empty and nothing is removed.
        ini_ = ini;

        leitura_ = std::make_unique<funcoes2::TConexaoLeitura>(conn());
        // The pointer is borrowed from install(), and the fixture never deletes it.
        caixas_ = &ScriptedMessageBoxes::install();
    }
    void TearDown() override
    {
        // Released before the base TearDown(), because the read-only connection was made from
        // conn(). This also runs after a skipped or failed SetUp(), when the pointer is still null
        // and reset() does nothing.
        leitura_.reset();
        if (!ini_.isEmpty()) QFile::remove(ini_);
        fmRptManager::ModoEdicao = modo_;
        fmRptManager::GrupoMestre = mestre_;
        SchemaDatabaseTest::TearDown();
    }
    // The insert goes through Select() because RETURNING hands the new code back as a row. A
    // statement without that clause would leave no rows[0] to read.
    int inserir(const QString &sql, const QVariantList &params = {}) { return conn().Select(sql, params).rows[0][0].toInt(); }
    // Adds a parameter to rel_ unless another report's code is given; 0 stands for rel_. The label
    // is the name in lower case, so "Tipo" gets "tipo", which the editing test later expects in
    // the label field.
    int parametro(const char *nome, int tipo, const QVariant &padrao, const QVariant &ordem, int relatorio = 0)
    {
        return inserir(q("INSERT INTO tb_Rel_Parametros (relatorio, nome, rotulo, tipo, valorpadrao, ordem) "
                         "VALUES (:r, :nome, :rotulo, :tipo, :padrao, :ordem) RETURNING codigo"),
                       {relatorio ? relatorio : rel_, q(nome), q(nome).toLower(), tipo, padrao, ordem});
    }
    // Returns the first row, or an empty vector when nothing matches. Callers then use value(i),
    // which yields an empty QVariant past the end, or assert the size before indexing, so a
    // missing row ends as a failed comparison.
    QVector<QVariant> linha(const QString &sql, const QVariantList &params = {})
    {
        const TSqlRows rows = conn().Select(sql, params);
        return rows.rows.isEmpty() ? QVector<QVariant>{} : rows.rows[0];
    }
    int conta(const char *sql) { return conn().Select(q(sql)).rows[0][0].toInt(); }

    int grupo_ = 0, rel_ = 0;
    QTemporaryDir pasta_;
    QString ini_;
    std::unique_ptr<funcoes2::TConexaoLeitura> leitura_;
    ScriptedMessageBoxes *caixas_ = nullptr;

private:
    // Google Test calls TearDown() even after a skip, so this initial value is what goes back into
    // the mode when SetUp() returned before saving the real one.
    int modo_ = 1;
    QString mestre_;
};

// ---------------------------------------------------------------------------------------------
// Granted groups

TEST_P(RptEditoresDb, GrantingMovesAGroupAcrossAndAnEmptyLeftGridDoesNothing)
{
    T_fmRptPermissoes d(rel_, leitura_.get(), {});
    mostra(&d);
    auto *esquerda = controle<QTableWidget>(&d, "DBGrid1");
    auto *direita = controle<QTableWidget>(&d, "DBGrid2");
    EXPECT_EQ(d.windowTitle(), q("Grupos que Podem Acessar"));
    EXPECT_EQ(linhas(esquerda), (QStringList{q("ADMINISTRADORES"), q("CAIXAS"), q("GERENTES")}));
    EXPECT_TRUE(linhas(direita).isEmpty());

    esquerda->setFocus();
    // One step down from the first row selects CAIXAS, whose rule code 2 is then expected in the
    // granted row.
    Teclado::Pressiona(Qt::Key_Down);
    clica(&d, "BitBtn2");
    EXPECT_EQ(linhas(esquerda), (QStringList{q("ADMINISTRADORES"), q("GERENTES")}));
    EXPECT_EQ(linhas(direita), (QStringList{q("CAIXAS")}));
    EXPECT_EQ(linha(q("SELECT regra FROM tb_Rel_Permissoes_Regras WHERE relatorio = :r"), {rel_}).value(0).toInt(), 2);

    // No row is chosen between these clicks, so the left grid must keep a current row after each
    // grant for ADMINISTRADORES and GERENTES to follow.
    clica(&d, "BitBtn2");
    clica(&d, "BitBtn2");
    ASSERT_TRUE(linhas(esquerda).isEmpty());
    clica(&d, "BitBtn2");   // nothing left to grant
    EXPECT_EQ(linhas(direita).size(), 3);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM tb_Rel_Permissoes_Regras"), 3);

    direita->setFocus();
    // Ctrl+End moves to the last granted group, GERENTES. Revoking it returns it to the left grid
    // and takes the stored grants from 3 to 2.
    Teclado::Pressiona(Qt::Key_End, Qt::ControlModifier);
    clica(&d, "BitBtn1");
    EXPECT_EQ(linhas(esquerda), (QStringList{q("GERENTES")}));
    EXPECT_EQ(conta("SELECT COUNT(*) FROM tb_Rel_Permissoes_Regras"), 2);
    // Neither the moves nor the click on the empty grid may raise a message.
    EXPECT_TRUE(caixas_->shown().isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Parameter order

TEST_P(RptEditoresDb, OpeningNumbersTheParametersAndTheEndsDoNotMove)
{
    const int a = parametro("A", 4, {}, 2);
    const int b = parametro("B", 4, {}, 1);
    const int c = parametro("C", 4, {}, Funcoes::VarNull());   // new: no position yet
    const int outro = inserir(q("INSERT INTO tb_Rel_Relatorios (nome, grupo) VALUES ('Outro', :g) RETURNING codigo"), {grupo_});
    // Belongs to another report, so its position 5 must survive each renumbering below.
    const int d = parametro("D", 4, {}, 5, outro);
    // Reads the positions from the database in the fixed order A, B, C, D, whatever the grid
    // shows. {3, 2, 1, 5} therefore means that C comes first, B second and A third, with D
    // untouched.
    auto ordens = [&] {
        QList<int> out;
        for (int p : {a, b, c, d}) out << linha(q("SELECT ordem FROM tb_Rel_Parametros WHERE codigo = :c"), {p}).value(0).toInt();
        return out;
    };

    T_fmRptOrderParam o(rel_, leitura_.get(), {});
    mostra(&o);
    auto *grid = controle<QTableWidget>(&o, "DBGrid1");
    // An empty position sorts before the numbered ones. Opening the dialog then writes 1 to 3 over
    // the rows as they stand: C from empty to 1, B from 1 to 2, A from 2 to 3.
    EXPECT_EQ(linhas(grid), (QStringList{q("C"), q("B"), q("A")}));
    EXPECT_EQ(ordens(), (QList<int>{3, 2, 1, 5}));
    EXPECT_EQ(grid->currentRow(), 0);

    clica(&o, "BitBtn2");   // up on the first
    EXPECT_EQ(ordens(), (QList<int>{3, 2, 1, 5}));
    clica(&o, "BitBtn1");   // down: C changes places with B and stays selected
    EXPECT_EQ(linhas(grid), (QStringList{q("B"), q("C"), q("A")}));
    EXPECT_EQ(grid->currentRow(), 1);
    // C went from 1 to 2 and B from 2 to 1; A keeps 3.
    EXPECT_EQ(ordens(), (QList<int>{3, 1, 2, 5}));

    grid->setFocus();
    Teclado::Pressiona(Qt::Key_End, Qt::ControlModifier);
    clica(&o, "BitBtn1");   // down on the last
    EXPECT_EQ(ordens(), (QList<int>{3, 1, 2, 5}));
    clica(&o, "BitBtn2");
    // A was last with 3 and moves up: A gets 2 and C gets 3. The selection follows A to row 1, so
    // repeated clicks would go on moving the same parameter.
    EXPECT_EQ(linhas(grid), (QStringList{q("B"), q("A"), q("C")}));
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_EQ(ordens(), (QList<int>{2, 1, 3, 5}));
}

// ---------------------------------------------------------------------------------------------
// Report editor

TEST_P(RptEditoresDb, ANewReportIsConfirmedOnlyWhenItsFileIsADefinition)
{
    // The mode has to be set before the dialog is built. Here 1 opens the insertion page, and the
    // editing test uses 2.
    fmRptManager::ModoEdicao = 1;
    int atualizacoes = 0;
    T_fmRptNovoRelatorio d(0, leitura_.get(), [&] { ++atualizacoes; });
    mostra(&d);
    EXPECT_EQ(d.currentPage()->objectName(), q("JvWizardWelcomePage1"));
    EXPECT_EQ(d.currentPage()->title(), q("Inserção de Relatório"));
    QAbstractButton *confirmar = d.button(QWizard::FinishButton);
    EXPECT_EQ(confirmar->text(), q("&Confirmar"));
    EXPECT_FALSE(confirmar->isEnabled());

    digita(controle<QLineEdit>(&d, "DBEdit1"), q("Grupos de usuários"));
    auto *arquivo = controle<QLineEdit>(&d, "DBEdit4");
    digita(arquivo, q("notas.txt"));
    // only the whole name is a file: tested once, and refused
    const QString invalido = q("O arquivo informado não é um arquivo de relatório válido, a query SQL é inválida ou está corrompido.");
    EXPECT_EQ(caixas_->texts().count(q("O arquivo existe.  Aguarde enquanto o arquivo é avaliado...")), 1);
    EXPECT_EQ(caixas_->last().text, invalido);
    // Tested as a bit, since the flags of a message box can combine an icon with its buttons.
    EXPECT_TRUE(caixas_->last().flags & Funcoes::MB_ICONERROR);
    EXPECT_FALSE(confirmar->isEnabled());

    apaga(arquivo);
    // Emptied so that the list compared below holds just the messages of the second file name.
    caixas_->clear();
    digita(arquivo, q("grupos_de_usuarios.json"));
    EXPECT_EQ(caixas_->texts(), (QStringList{q("O arquivo existe.  Aguarde enquanto o arquivo é avaliado..."),
                                             q("Arquivo em perfeito estado.")}));
    EXPECT_TRUE(confirmar->isEnabled());
    digita(arquivo, q("x"));   // no longer a file
    EXPECT_FALSE(confirmar->isEnabled());
    // Taking the x away makes the name a file again. The button has to follow each change of the
    // text, not just the first successful test.
    Teclado::Pressiona(Qt::Key_Backspace);
    EXPECT_TRUE(confirmar->isEnabled());

    digita(controle<QComboBox>(&d, "DBLookupComboBox1"), q("V"));
    EXPECT_EQ(conta("SELECT COUNT(*) FROM tb_Rel_Relatorios"), 1);   // nothing before the confirmation
    caixas_->clear();
    // The answer is queued before the click because mouseClick() returns only after the handler,
    // message box included, has run.
    caixas_->answer(Funcoes::IDYES);
    clica(&d, QWizard::FinishButton);
    EXPECT_EQ(caixas_->texts(), (QStringList{q("Confirma a inclusão do novo relatório?")}));
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // The callback given to the constructor has run exactly once, after the confirmation.
    EXPECT_EQ(atualizacoes, 1);
    const auto r = linha(q("SELECT grupo, arquivo, PermVisualizar, PermImprimir, PermExportar, auditar, AtualizarTabelas "
                           "FROM tb_Rel_Relatorios WHERE nome = :n"),
                         {q("Grupos de usuários")});
    ASSERT_EQ(r.size(), 7);
    // Typing V chose the group by its name, but the stored code shows that it was the one under
    // Loja.
    EXPECT_EQ(r[0].toInt(), grupo_);
    EXPECT_EQ(r[1].toString(), q("grupos_de_usuarios.json"));
    // Columns 2 to 6 are the five flags. A NULL would also read as 0 through toInt(), so isNull()
    // has to be tested apart.
    for (int i = 2; i < 7; ++i) {
        EXPECT_FALSE(r[i].isNull()) << i;   // unticked flags are stored false, not empty
        EXPECT_EQ(r[i].toInt(), 0) << i;
    }
}

// Without a report group of the master group or without a reports folder no report can be
// registered: the editor says so, naming the table or the settings file, before anything is typed.
TEST_P(RptEditoresDb, TheEditorSaysWhatIsMissingBeforeAReportCanBeRegistered)
{
    fmRptManager::ModoEdicao = 1;
    {
        // The counterpart: with the groups and the folder in place the warning stays hidden. The
        // dialog is shown first because isVisible() is false for a child of a hidden window, which
        // would let the check pass for the wrong reason.
        T_fmRptNovoRelatorio d(0, leitura_.get(), {});
        mostra(&d);
        EXPECT_FALSE(controle<QLabel>(&d, "lbAviso")->isVisible());
    }
    fmRptManager::GrupoMestre = q("Filial sem grupos");
    // TearDown() removes the same path again; QFile::remove() then returns false and the result is
    // ignored.
    ASSERT_TRUE(QFile::remove(ini_));
    T_fmRptNovoRelatorio d(0, leitura_.get(), {});
    mostra(&d);
    auto *aviso = controle<QLabel>(&d, "lbAviso");
    EXPECT_TRUE(aviso->isVisible());
    // Both conditions fail at once here, so the single label has to name the group table and the
    // settings file together.
    EXPECT_TRUE(aviso->text().contains(q("tb_Rel_Grupos"))) << aviso->text().toStdString();
    EXPECT_TRUE(aviso->text().contains(q("\"Filial sem grupos\""))) << aviso->text().toStdString();
    EXPECT_TRUE(aviso->text().contains(q("ReportsPath da seção [Reports] do arquivo \"") + ini_ + q("\"")))
        << aviso->text().toStdString();
}

// Both cases edit the same row, so their order matters. If No wrote anything, the second round
// would start from "Caixa do dia 2" and end with " 2" twice, and the export flag would be toggled
// back to 0.
TEST_P(RptEditoresDb, EditingTestsTheStoredFileQuietlyAndWritesOnlyOnYes)
{
    fmRptManager::ModoEdicao = 2;
    const struct {
        int resposta;
        const char *nome;
        int exportar;
    } casos[] = {{Funcoes::IDNO, "Caixa do dia", 0}, {Funcoes::IDYES, "Caixa do dia 2", 1}};
    for (const auto &c : casos) {
        caixas_->clear();
        T_fmRptNovoRelatorio d(rel_, leitura_.get(), {});
        EXPECT_TRUE(caixas_->shown().isEmpty());   // the stored file was tested before the dialog showed
        mostra(&d);
        EXPECT_EQ(d.currentPage()->objectName(), q("JvWizardWelcomePage2"));
        EXPECT_EQ(d.currentPage()->title(), q("Edição de Relatório"));
        EXPECT_TRUE(d.button(QWizard::FinishButton)->isEnabled());
        EXPECT_EQ(controle<QComboBox>(&d, "DBLookupComboBox1")->currentText(), q("Vendas"));
        EXPECT_TRUE(controle<QCheckBox>(&d, "DBCheckBox1")->isChecked());
        // Nothing is erased first: the text is added after the stored name, giving "Caixa do dia
        // 2".
        digita(controle<QLineEdit>(&d, "DBEdit1"), q(" 2"));
        controle<QCheckBox>(&d, "DBCheckBox3")->setFocus();
        // Space toggles the focused box. The report was inserted without an export permission, so
        // one press turns it on, and it reaches the table only in the Yes case.
        Teclado::Pressiona(Qt::Key_Space);
        caixas_->answer(c.resposta);
        clica(&d, QWizard::FinishButton);
        EXPECT_EQ(caixas_->last().text, q("Salvar as informações?"));
        const auto r = linha(q("SELECT nome, PermExportar, PermVisualizar FROM tb_Rel_Relatorios WHERE codigo = :c"), {rel_});
        EXPECT_EQ(r.value(0).toString(), q(c.nome));
        EXPECT_EQ(r.value(1).toInt(), c.exportar);
        // The view permission was not touched and has to stay as SetUp() stored it in both cases.
        EXPECT_EQ(r.value(2).toInt(), 1);
    }
}

// ---------------------------------------------------------------------------------------------
// Parameter wizard

class RptParametroDb : public RptEditoresDb {
protected:
    // A new parameter's wizard driven up to its look-up statement page.
    std::unique_ptr<T_fmRptNovoParametro> ateOSql(const char *nome)
    {
        fmRptManager::ModoEdicao = 1;
        // Handed back open, for the caller to go on from the statement page. It keeps a plain
        // pointer argument from leitura_, which lives until TearDown().
        auto w = std::make_unique<T_fmRptNovoParametro>(rel_, leitura_.get(), std::function<void()>{});
        mostra(w.get());
        digita(controle<QLineEdit>(w.get(), "DBEdit1"), q(nome));
        clica(w.get(), QWizard::NextButton);
        digita(controle<QLineEdit>(w.get(), "DBEdit2"), q("Cliente"));
        clica(w.get(), QWizard::NextButton);
        EXPECT_EQ(controle<QComboBox>(w.get(), "DBLookupComboBox1")->currentText(), q("SQL"));   // a new one's type
        clica(w.get(), QWizard::NextButton);
        // EXPECT and not ASSERT, because the fatal macros return without a value and cannot be
        // used in a function that returns the wizard.
        EXPECT_EQ(w->currentId(), T_fmRptNovoParametro::JvWizardInteriorPage3);
        return w;
    }
};

TEST_P(RptParametroDb, TheStatementIsTriedWithTheOtherParametersDefaultsAndGivesItsSecondField)
{
    // Stored as "Tipo" while the statement below marks it as $TIPO$, so the name has to be matched
    // apart from case and the value "Vendas" left as it is.
    parametro("Tipo", 4, q("Vendas"), 1);
    const struct {
        const char *sql;
        const char *campo;    // chosen return field ("" none)
        int linhas;
    } casos[] = {
        // the stored default keeps its case: an upper-cased VENDAS would find nothing
        {"SELECT codigo, nome FROM tb_Rel_Grupos WHERE nome = '$TIPO$' AND grupomestre = 'Loja'", "nome", 1},
        {"select nome from tb_Rel_Grupos", "", 3},
    };
    for (const auto &c : casos) {
        // No wizard in this loop is finished, so nothing is written and the name CLIENTE can be
        // used again.
        auto w = ateOSql("CLIENTE");
        digita(controle<QPlainTextEdit>(w.get(), "DBMemo1"), q(c.sql));
        clica(w.get(), QWizard::NextButton);
        // The messages shown so far are printed on failure, since they tell why the wizard refused
        // to leave the statement page.
        ASSERT_EQ(w->currentId(), T_fmRptNovoParametro::JvWizardInteriorPage4) << caixas_->texts().join(u'|').toStdString();
        EXPECT_EQ(w->qrSQL().rows.size(), c.linhas) << c.sql;
        auto *campo = controle<QComboBox>(w.get(), "DBComboBox1");
        // The second field is proposed as the return field: "nome" for the statement with two
        // fields. The other statement has one field, so the choice stays empty, although its three
        // rows make it valid.
        EXPECT_EQ(campo->currentText(), q(c.campo)) << c.sql;
        if (c.linhas == 1) {
            EXPECT_EQ(w->qrSQL().rows[0][1].toString(), q("Vendas"));
        }
    }
}

TEST_P(RptParametroDb, ANewParameterIsWrittenOnConfirmationWithoutAPositionAndComesFirst)
{
    parametro("Tipo", 4, q("Vendas"), 1);
    parametro("Fim", 5, {}, 2);
    fmRptManager::ModoEdicao = 1;
    T_fmRptNovoParametro w(rel_, leitura_.get(), {});
    mostra(&w);
    EXPECT_EQ(w.windowTitle(), q("Parâmetros"));
    EXPECT_EQ(w.currentId(), T_fmRptNovoParametro::JvWizardWelcomePage1);
    EXPECT_EQ(w.currentPage()->title(), q("Assistente de Criação de Parâmetro"));
    EXPECT_EQ(w.button(QWizard::NextButton)->text(), q("&Próximo >"));
    EXPECT_EQ(w.button(QWizard::BackButton)->text(), q("< &Anterior"));

    // An empty name keeps the wizard on its first page.
    clica(&w, QWizard::NextButton);   // no name
    EXPECT_EQ(caixas_->last().text, q("Insira um nome para o parâmetro."));
    EXPECT_EQ(w.currentId(), T_fmRptNovoParametro::JvWizardWelcomePage1);
    digita(controle<QLineEdit>(&w, "DBEdit1"), q("CLIENTE"));
    clica(&w, QWizard::NextButton);
    digita(controle<QLineEdit>(&w, "DBEdit2"), q("Cliente do mês"));
    clica(&w, QWizard::NextButton);
    // Leaves the type page with the preset SQL unchanged, which is why the stored type is expected
    // to be 1.
    clica(&w, QWizard::NextButton);
    ASSERT_EQ(w.currentId(), T_fmRptNovoParametro::JvWizardInteriorPage3);

    clica(&w, QWizard::NextButton);
    EXPECT_EQ(caixas_->last().text, q("Nenhuma query digitada."));
    auto *memo = controle<QPlainTextEdit>(&w, "DBMemo1");
    digita(memo, q("DELETE FROM tb_Rel_Grupos"));
    // The statement is tried on the read-only connection, so a DELETE is refused there; the three
    // groups counted below show that none was lost.
    clica(&w, QWizard::NextButton);
    EXPECT_TRUE(caixas_->last().text.startsWith(q("A query não é válida!")));
    EXPECT_EQ(w.currentId(), T_fmRptNovoParametro::JvWizardInteriorPage3);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM tb_Rel_Grupos"), 3);

    // digita() adds to what is there, so the refused statement must go before the next one is
    // typed.
    apaga(memo);
    // The aliases give both engines the same field names. The second, nome, is proposed on the
    // next page and ends up stored as the return field.
    const QString sql = q("SELECT Código AS codigo, Descrição AS nome FROM Regras");
    digita(memo, sql);
    clica(&w, QWizard::NextButton);
    ASSERT_EQ(w.currentId(), T_fmRptNovoParametro::JvWizardInteriorPage4);
    clica(&w, QWizard::NextButton);
    ASSERT_EQ(w.currentId(), T_fmRptNovoParametro::JvWizardInteriorPage5);
    // The last page offers no Next button, so the wizard can end only by confirming or cancelling.
    EXPECT_FALSE(w.button(QWizard::NextButton)->isVisible());
    EXPECT_EQ(w.button(QWizard::FinishButton)->text(), q("&Concluir"));
    digita(controle<QLineEdit>(&w, "DBEdit3"), q("3"));
    EXPECT_EQ(conta("SELECT COUNT(*) FROM tb_Rel_Parametros"), 2);   // nothing before the confirmation
    caixas_->answer(Funcoes::IDYES);
    clica(&w, QWizard::FinishButton);
    EXPECT_EQ(caixas_->last().text, q("Deseja realmente salvar o parâmetro?"));
    const auto r = linha(q("SELECT rotulo, tipo, valorpadrao, sqltexto, sqlcampochave, ordem FROM tb_Rel_Parametros "
                           "WHERE nome = 'CLIENTE' AND relatorio = :r"),
                         {rel_});
    ASSERT_EQ(r.size(), 6);
    EXPECT_EQ(r[0].toString(), q("Cliente do mês"));
    EXPECT_EQ(r[1].toInt(), 1);
    EXPECT_EQ(r[2].toString(), q("3"));
    EXPECT_EQ(r[3].toString(), sql);
    EXPECT_EQ(r[4].toString(), q("nome"));
    // The position is left empty on purpose of the rule checked next: the order dialog puts empty
    // positions first.
    EXPECT_TRUE(r[5].isNull());

    // the order dialog numbers the new one first
    T_fmRptOrderParam o(rel_, leitura_.get(), {});
    // This dialog is never shown, so loading the grid and writing the positions both happen while
    // it is being built. CLIENTE goes from empty to 1, ahead of Tipo and Fim.
    EXPECT_EQ(linhas(controle<QTableWidget>(&o, "DBGrid1")), (QStringList{q("CLIENTE"), q("Tipo"), q("Fim")}));
    EXPECT_EQ(linha(q("SELECT ordem FROM tb_Rel_Parametros WHERE nome = 'CLIENTE'")).value(0).toInt(), 1);
}

TEST_P(RptParametroDb, EditingNeedsAChoiceAndAnotherTypeSkipsTheStatementPages)
{
    const int tipo = parametro("Tipo", 1, q("Vendas"), 1);
    // The return field is stored in upper case with blanks around it, unlike the field name codigo
    // that the statement yields, to exercise the tolerant match further down.
    conn().Execute(q("UPDATE tb_Rel_Parametros SET sqltexto = 'SELECT codigo, nome FROM tb_Rel_Grupos', "
                     "sqlcampochave = ' CODIGO ' WHERE codigo = :c"),
                   {tipo});
    fmRptManager::ModoEdicao = 2;
    T_fmRptNovoParametro w(rel_, leitura_.get(), {});
    mostra(&w);
    EXPECT_EQ(w.currentId(), T_fmRptNovoParametro::JvWizardWelcomePage2);
    EXPECT_EQ(w.currentPage()->title(), q("Edição de Parâmetro"));
    clica(&w, QWizard::NextButton);
    EXPECT_EQ(caixas_->last().text, q("Selecione o parâmetro a ser editado."));
    EXPECT_TRUE(caixas_->last().flags & Funcoes::MB_ICONERROR);
    EXPECT_EQ(w.currentId(), T_fmRptNovoParametro::JvWizardWelcomePage2);

    // A single letter is enough to choose Tipo, the one parameter of the report.
    digita(controle<QComboBox>(&w, "DBLookupComboBox2"), q("T"));
    clica(&w, QWizard::NextButton);
    ASSERT_EQ(w.currentId(), T_fmRptNovoParametro::JvWizardInteriorPage1);
    EXPECT_EQ(controle<QLineEdit>(&w, "DBEdit2")->text(), q("tipo"));
    clica(&w, QWizard::NextButton);
    // Type 1 is SQL, so leaving the type page leads to the statement page.
    clica(&w, QWizard::NextButton);
    ASSERT_EQ(w.currentId(), T_fmRptNovoParametro::JvWizardInteriorPage3);
    clica(&w, QWizard::NextButton);
    // the stored return field is found apart from case and blanks
    EXPECT_EQ(controle<QComboBox>(&w, "DBComboBox1")->currentText(), q("codigo"));

    // back to the type: TEXTO goes straight to the default value
    clica(&w, QWizard::BackButton);
    clica(&w, QWizard::BackButton);
    ASSERT_EQ(w.currentId(), T_fmRptNovoParametro::JvWizardInteriorPage2);
    // Changing to TEXTO alters the route: from page 2 the wizard goes to page 5, past the
    // statement and the return field. Back must take the same short way.
    digita(controle<QComboBox>(&w, "DBLookupComboBox1"), q("TE"));
    clica(&w, QWizard::NextButton);
    EXPECT_EQ(w.currentId(), T_fmRptNovoParametro::JvWizardInteriorPage5);
    clica(&w, QWizard::BackButton);
    EXPECT_EQ(w.currentId(), T_fmRptNovoParametro::JvWizardInteriorPage2);
    clica(&w, QWizard::CustomButton2);   // to the last page
    EXPECT_EQ(w.currentId(), T_fmRptNovoParametro::JvWizardInteriorPage5);

    // The stored default "Vendas" is erased first; otherwise the new text would be joined to it.
    apaga(controle<QLineEdit>(&w, "DBEdit3"));
    digita(controle<QLineEdit>(&w, "DBEdit3"), q("Compras"));
    caixas_->answer(Funcoes::IDYES);
    clica(&w, QWizard::FinishButton);
    const auto r = linha(q("SELECT tipo, valorpadrao, sqlcampochave, ordem FROM tb_Rel_Parametros WHERE codigo = :c"), {tipo});
    EXPECT_EQ(r.value(0).toInt(), 4);
    EXPECT_EQ(r.value(1).toString(), q("Compras"));
    // The statement pages were skipped on the second pass, yet the field matched earlier is what
    // gets saved, so ' CODIGO ' has become "codigo".
    EXPECT_EQ(r.value(2).toString(), q("codigo"));
    EXPECT_EQ(r.value(3).toInt(), 1);
    // Still one row: the parameter was updated in place, and its position 1 was kept.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM tb_Rel_Parametros"), 1);
}

TEST_P(RptParametroDb, DeletingAsksAndCancellingWritesNothing)
{
    parametro("Tipo", 4, q("Vendas"), 1);
    parametro("Fim", 5, {}, 2);
    // Mode 3 opens the deletion page, where Next is hidden and Finish carries out the deletion.
    fmRptManager::ModoEdicao = 3;
    {
        T_fmRptNovoParametro w(rel_, leitura_.get(), {});
        mostra(&w);
        EXPECT_EQ(w.currentPage()->title(), q("Exclusão de Parâmetro"));
        EXPECT_FALSE(w.button(QWizard::NextButton)->isVisible());
        clica(&w, QWizard::FinishButton);   // nothing chosen: closes without asking
        EXPECT_TRUE(caixas_->shown().isEmpty());
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    // No comes first because Yes removes the row that both rounds need. The count of Tipo is
    // expected to be 1 after No and 0 after Yes.
    for (int resposta : {Funcoes::IDNO, Funcoes::IDYES}) {
        T_fmRptNovoParametro w(rel_, leitura_.get(), {});
        mostra(&w);
        digita(controle<QComboBox>(&w, "DBLookupComboBox3"), q("T"));
        caixas_->answer(resposta);
        clica(&w, QWizard::FinishButton);
        EXPECT_EQ(caixas_->last().text, q("Tem certeza que deseja excluir o parâmetro?"));
        EXPECT_EQ(conta("SELECT COUNT(*) FROM tb_Rel_Parametros WHERE nome = 'Tipo'"), resposta == Funcoes::IDYES ? 0 : 1);
    }

    fmRptManager::ModoEdicao = 1;
    T_fmRptNovoParametro w(rel_, leitura_.get(), {});
    mostra(&w);
    digita(controle<QLineEdit>(&w, "DBEdit1"), q("NOVO"));
    clica(&w, QWizard::NextButton);
    clica(&w, QWizard::CancelButton);
    EXPECT_EQ(w.result(), QDialog::Rejected);
    // Fim is the one parameter left after the deletion, so 1 shows that the cancelled NOVO was not
    // written.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM tb_Rel_Parametros"), 1);
}

INSTANTIATE_ENGINES(RptEditoresDb);
// Parameterised tests are instantiated by suite name, so the derived fixture needs its own line
// although it inherits its setup.
INSTANTIATE_ENGINES(RptParametroDb);
