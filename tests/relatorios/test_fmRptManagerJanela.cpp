// The report manager's window driven as an operator does: the tree each role sees, the
// parameter panel of every type, parametros.ini's first and later lines, defaults written back,
// a report previewed with a date typed and a look-up answered in the search form, exporting,
// deleting a report, and the pop-up menu per role. On both engines.

#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "Teclado.h"
#include "TestHelpers.h"
#include "Texto.h"
#include "core/config/FuncoesArquivos.h"
#include "core/db/Conexao.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/TDateTime.h"
#include "shell/DBControls.h"
#include "shell/relatorios/UFormSearch.h"
#include "shell/relatorios/fmPreviewRelatorio.h"
#include "shell/relatorios/fmRptManager.h"
#include "shell/relatorios/funcoes2.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

namespace {

// Runs the report manager's window against a seeded database and reads the results back from its
// widgets, the report's bands, the exported files and the parameter rows. A test logs a user in
// with entra, opens the window with abre, picks a node with escolhe, edits with digita and closes
// with fecha, which also makes the window store its defaults. Login and parametros.ini are settled
// before abre. The session record and the R_ and fmRptManager hooks are shared by the whole
// process, so SetUp replaces them and TearDown puts the saved ones back. Modal windows block their
// caller, so they are handled from timers in comJanela.
QString fixture(const char *name)
{
    return QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(QStringLiteral("../fixtures/relatorios/") + q(name));
}

// Replaces the whole content of the file and sets its mode explicitly. The ASSERTs return from
// this helper only: after a failure here the caller goes on, with the test already marked as
// failed.
void escreve(const QString &arquivo, const QByteArray &texto)
{
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(texto);
    f.close();
    ASSERT_TRUE(QFile::setPermissions(arquivo, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                                   QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther));
}

// The texts of a band of every page, each band's texts joined by "|".
QStringList bandas(const TQuickRep &r, const QString &nome)
{
    // One entry per placed band of that name, in page order, so the size of the list is the number
    // of printed rows. A detail row comes out as "101|O'Brien|10/03/2024|7".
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

// Runs disparo (which opens a modal window of class W); once W shows, naJanela runs and must
// close it. A window that never closes fails the test instead of hanging it.
template <typename W, typename D, typename F> bool comJanela(D disparo, F naJanela)
{
    // Set from inside the timer, because disparo() does not return before the modal window closes.
    // It stays false when no W ever showed, and callers assert on it.
    bool mostrou = false;
    QTimer guarda;
    guarda.setSingleShot(true);
    QObject::connect(&guarda, &QTimer::timeout, [] {
        // Runs only if the modal loop is still going after 15 seconds. Closing the window lets
        // disparo() return, and the failure keeps the test from passing. The timer is a local, so
        // it dies with a normal return and cannot fire into a later test.
        ADD_FAILURE() << "the window did not close";
        if (auto *w = OpenWindow<W>()) w->close();
    });
    guarda.start(15000);
    QTimer inicio;
    // The window does not exist until disparo() has run for a while, so it is polled for. A tick
    // that finds nothing simply waits for the next one.
    inicio.setInterval(5);
    QObject::connect(&inicio, &QTimer::timeout, [&] {
        W *w = OpenWindow<W>();
        if (!w) return;
        // Stopped before anything below handles events: waiting for the window to become active
        // spins the event loop, and another tick there would run naJanela a second time.
        inicio.stop();
        mostrou = true;
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        naJanela(w);
        // naJanela has to close the window itself. If it did not, closing it here ends the modal
        // loop at once instead of leaving that to the 15 second guard.
        if (w->isVisible()) {
            ADD_FAILURE() << "the window stayed open";
            w->close();
        }
    });
    // Both timers must be running before disparo(), since from then on only the modal window's own
    // event loop delivers their ticks.
    inicio.start();
    disparo();
    return mostrou;
}

} // namespace

// Seeds the data each test starts from and offers the operator's gestures as helpers. It holds one
// window at a time, in janela_.
class RptJanela : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // A skip raised in the base SetUp returns only from that function, so it is checked here
        // before the connection is used.
        if (IsSkipped()) return;
        ASSERT_TRUE(pasta_.isValid());
        savedSession_ = Funcoes::InfoSessao();
        savedViewer_ = R_::TextViewer;
        savedAudit_ = R_::AuditarRelatorios;
        savedExport_ = fmRptManager::ExportDialog;
        // No test here expects the text viewer to open, so whatever text reaches it becomes a
        // failure that carries that text.
        R_::TextViewer = [](const QString &, const QString &text) { ADD_FAILURE() << text.toStdString(); };
        R_::AuditarRelatorios = [] { return false; };

        // System.ini where the program finds it (the private configuration home), naming the
        // reports folder; parametros.ini beside it
        const QString ini = Funcoes::SystemIniFileName();
        QDir().mkpath(QFileInfo(ini).path());
        // Checked before the ini is written, so the set-up stops instead of overwriting a
        // System.ini that lies outside the directory XDG_CONFIG_HOME names.
        ASSERT_TRUE(ini.startsWith(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"))));
        QDir().mkpath(pasta_.filePath(QStringLiteral("rel")));
        escreve(ini, ("[Reports]\nReportsPath=" + pasta_.filePath(QStringLiteral("rel")) + "\n").toUtf8());
        parametrosIni_ = QFileInfo(ini).absoluteDir().filePath(QStringLiteral("parametros.ini"));
        // Only groups whose grupomestre is Loja reach the tree. No parameter is named here, so
        // panels start from the defaults stored in the database; a test that wants otherwise
        // rewrites the file before abre.
        iniDeParametros("# parâmetros do gerenciador\nGrupoMestre=Loja\n");
        QFile f(fixture("fornecedores_por_tipo.json"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Copied under the name that each report row below gives in arquivo, so the reports differ
        // in their parameters and grants but print from the same definition.
        escreve(pasta_.filePath(QStringLiteral("rel/cadastros.json")), f.readAll());

        TConnection &c = conn();
        fmRptManager::GaranteTipos();
        // Code 10 is the type of P_DESC below, the parameter that gets a label but no editor.
        c.Execute(q("INSERT INTO tb_Rel_Parametros_Tipos (codigo, nome) VALUES (10, 'Sim/Não')"));
        // These codes are also the bit positions in the masks given to entra: 1u << 1 for rule 1,
        // 1u << 2 for rule 2.
        c.Execute(q("INSERT INTO Regras (Código, Descrição) VALUES (1, 'ADMINISTRADORES'), (2, 'CAIXAS')"));
        // 10 an active cashier, 11 an inactive cashier, 12 an administrator without grants
        c.Execute(q("INSERT INTO Fornecedores (Código, Nome, Ativo, Usuário, DataDaInclusão) VALUES (10, 'ana', 1, 1, :d), "
                    "(11, 'bia', 0, 1, :d), (12, 'chefe', 1, 1, :d)"),
                  {QVariant::fromValue(TDateTime::fromDate(QDate(2000, 1, 1)))});
        // bia holds the same rule as ana, so only Ativo sets the two apart. chefe's rule 1 gets no
        // row in tb_Rel_Permissoes_Regras, so what he sees comes from being an administrator.
        c.Execute(q("INSERT INTO Fornecedores_Regras (Fornecedor, Regra, Status) VALUES (10, 2, 0), (11, 2, 0), (12, 1, 0)"));
        // the rows the report lists
        const struct {
            int codigo;
            // The apostrophe in O'Brien is deliberate test data: it has to survive the look-up,
            // the editor and the report's own filter without breaking the SQL.
            const char *nome;
            int usuario;
            // The dates are spread so that each starting date gives a different count: from
            // 01/03/2024 three rows, from 11/03/2024 two, from 12/03/2024 one. Carla, in January,
            // is outside all three, and so are the people dated 2000 above.
            QDate inclusao;
            int numero;
        } linhas[] = {
            {101, "O'Brien", 0, QDate(2024, 3, 10), 7}, {102, "Ana", 1, QDate(2024, 3, 11), 20},
            {103, "Bruno", 1, QDate(2024, 3, 12), 30},  {104, "Carla", 0, QDate(2024, 1, 5), 1000},
        };
        for (const auto &l : linhas)
            c.Execute(q("INSERT INTO Fornecedores (Código, Nome, Usuário, DataDaInclusão, Número) VALUES (:c, :n, :u, :d, :num)"),
                      {l.codigo, q(l.nome), l.usuario, QVariant::fromValue(TDateTime::fromDate(l.inclusao)), l.numero});

        // RETURNING hands back the key the engine assigned, which the report rows below need as
        // their group.
        const int vendas = inserir(q("INSERT INTO tb_Rel_Grupos (nome, grupomestre) VALUES ('Vendas', 'Loja') RETURNING codigo"));
        const int estoque = inserir(q("INSERT INTO tb_Rel_Grupos (nome, grupomestre) VALUES ('Estoque', 'Loja') RETURNING codigo"));
        // Same name as the first group but under another grupomestre. If it leaked into the tree,
        // Produção would appear in arvore(), and escolhe("Vendas") would find two nodes and fail.
        const int fabrica = inserir(q("INSERT INTO tb_Rel_Grupos (nome, grupomestre) VALUES ('Vendas', 'Fábrica') RETURNING codigo"));
        // Viewing and exporting are allowed and printing is not, which the panel test reads back
        // from the three buttons.
        auto relatorio = [&](const char *nome, int grupo) {
            return inserir(q("INSERT INTO tb_Rel_Relatorios (nome, grupo, arquivo, PermVisualizar, PermImprimir, PermExportar) "
                             "VALUES (:n, :g, 'cadastros.json', 1, 0, 1) RETURNING codigo"),
                           {q(nome), grupo});
        };
        cadastros_ = relatorio("Cadastros", vendas);
        tipos_ = relatorio("Tipos", vendas);
        saldos_ = relatorio("Saldos", estoque);
        relatorio("Produção", fabrica);
        // The only grant there is: rule 2 may see Cadastros, so ana's tree holds that one report.
        c.Execute(q("INSERT INTO tb_Rel_Permissoes_Regras (relatorio, regra) VALUES (:r, 2)"), {cadastros_});

        parametro(cadastros_, "INICIO", "Incluídos desde", 5, "01/01/2000", 1);
        // The query refers to the other parameter as $inicio$, in lower case although its name is
        // INICIO. The look-up therefore depends on the date in the panel at the moment it is
        // opened.
        parametro(cadastros_, "NOME", "Fornecedor", 1, "%", 2, "SELECT Nome, Código FROM Fornecedores WHERE DataDaInclusão >= $inicio$ ORDER BY Nome",
                  "Nome");
        // one of each type, in an order of their own; "Sim/Não" is no type the panel knows
        parametro(tipos_, "P_SQL", "Cliente", 1, "abc", 1, "SELECT Nome FROM Fornecedores", "Nome");
        parametro(tipos_, "P_INT", "Quantidade", 2, "12", 2);
        // Written with a decimal comma, as the operator would type it; Parametros() must give
        // 1234.5 for it.
        parametro(tipos_, "P_REAL", "Fator", 3, "1234,5", 3);
        // Its order places it between P_REAL and P_TEXTO, so any room left for the hidden
        // parameter would show as a gap between those two.
        parametro(tipos_, "P_OCULTO", "Oculto", 9, "segredo", 4);
        parametro(tipos_, "P_TEXTO", "Texto", 4, "livre", 5);
        parametro(tipos_, "P_DATA", "Data", 5, "07/03/2009", 6);
        parametro(tipos_, "P_HORA", "Hora", 6, "25:00:00", 7);   // does not convert: skipped
        parametro(tipos_, "P_DH", "Data e hora", 7, "07/03/2009 10:20:30", 8);
        // The tick is stored as the word True and is written back in the same form.
        parametro(tipos_, "P_SN", "Agrupar", 8, "True", 9);
        parametro(tipos_, "P_DESC", "Desconhecido", 10, "x", 10);
    }
    void TearDown() override
    {
        // Closing writes the parameters' defaults to the database, so it has to happen before the
        // base class tears down. janela_ is already null when the test closed the window itself.
        if (janela_) fecha();
        R_::TextViewer = savedViewer_;
        R_::AuditarRelatorios = savedAudit_;
        fmRptManager::ExportDialog = savedExport_;
        Funcoes::InfoSessao() = savedSession_;
        SchemaDatabaseTest::TearDown();
    }

    // Gives the first column of the first row, so the statement must return one, as an INSERT with
    // RETURNING does.
    int inserir(const QString &sql, const QVariantList &valores = {}) { return conn().Select(sql, valores).rows[0][0].toInt(); }
    // sql and chave matter only to a look-up parameter; the other types store them as empty text.
    void parametro(int relatorio, const char *nome, const char *rotulo, int tipo, const char *padrao, int ordem,
                   const char *sql = "", const char *chave = "")
    {
        conn().Execute(q("INSERT INTO tb_Rel_Parametros (relatorio, nome, rotulo, tipo, valorpadrao, ordem, sqltexto, sqlcampochave) "
                         "VALUES (:r, :n, :l, :t, :v, :o, :s, :c)"),
                       {relatorio, q(nome), q(rotulo), tipo, q(padrao), ordem, q(sql), q(chave)});
    }
    // Searches by name alone, without the report, so parameter names must stay unique across the
    // seeded reports.
    QString padrao(const char *nome)
    {
        return conn().Select(q("SELECT valorpadrao FROM tb_Rel_Parametros WHERE nome = :n"), {q(nome)}).rows[0][0].toString();
    }
    // Replaces the whole file, so a test that calls it must repeat the GrupoMestre line.
    void iniDeParametros(const char *texto) { escreve(parametrosIni_, QByteArray(texto)); }
    // Fills the session record directly, without a login window. codigo should be one of the
    // people seeded in Fornecedores, and grupos has one bit set per rule, at the position of the
    // rule's code.
    void entra(const char *codigo, quint32 grupos)
    {
        Funcoes::InfoSessao().TrocaUsuario(q(codigo), q("qualquer"), grupos);
        Funcoes::InfoSessao().Logado = true;
    }
    void entraAdministrador() { entra("12", 1u << 1); }

    T_fmRptManager *abre()
    {
        // The window has no owner and frees itself when closed, so there is no delete. A window
        // still open must go through fecha first, because this assignment drops the only pointer
        // to it.
        janela_ = new T_fmRptManager;
        janela_->show();
        janela_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(janela_));
        return janela_;
    }
    // Closed as the operator closes it: the window frees itself.
    void fecha()
    {
        janela_->close();
        // Outside a running event loop a deferred delete would stay queued. Delivering it here
        // frees the window at once, so janela_ is null when fecha returns.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QStringList arvore() const
    {
        // Lists reports as "Vendas/Cadastros", in tree order. A group without reports adds nothing
        // to the list, so a test that cares about empty groups has to look at the root's
        // childCount.
        QStringList out;
        QTreeWidgetItem *raiz = janela_->tree->topLevelItem(0);
        for (int g = 0; g < raiz->childCount(); ++g)
            for (int r = 0; r < raiz->child(g)->childCount(); ++r)
                out << raiz->child(g)->text(0) + u'/' + raiz->child(g)->child(r)->text(0);
        return out;
    }
    // A click on the tree node of that text.
    void escolhe(const QString &texto)
    {
        // The text must match exactly one node at any level, so group and report names in the
        // seeded tree may not repeat.
        const QList<QTreeWidgetItem *> achados = janela_->tree->findItems(texto, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(achados.size(), 1) << texto.toStdString();
        // visualItemRect gives viewport coordinates, hence the click goes to the viewport and not
        // to the tree widget itself.
        const QRect r = janela_->tree->visualItemRect(achados.first());
        QTest::mouseClick(janela_->tree->viewport(), Qt::LeftButton, {}, r.center());
        ASSERT_EQ(janela_->tree->currentItem(), achados.first());
    }
    // Finds a panel control by object name: the parameter's own name for its editor, with "bt" in
    // front for the look-up button and "lb" for the label. The result is null when there is none,
    // which tests use to prove that a control was not built.
    template <typename W = QWidget> W *controle(const QString &nome) const { return janela_->pnParametros->findChild<W *>(nome); }
    // Replaces an editor's text as the operator does: click, go to its start, select all, type.
    void digita(const QString &nome, const QString &texto)
    {
        auto *e = controle<QLineEdit>(nome);
        ASSERT_NE(e, nullptr) << nome.toStdString();
        // back from a modal window, the operator's window is the active one again
        janela_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(janela_));
        QTest::mouseClick(e, Qt::LeftButton);
        ASSERT_TRUE(e->hasFocus()) << nome.toStdString();
        Teclado::Pressiona(Qt::Key_Home);
        Teclado::Pressiona(Qt::Key_End, Qt::ShiftModifier);
        Teclado::Pressiona(Qt::Key_Delete);
        // In a masked editor typing starts where the cursor stands, so it must be at the first
        // position. The mask then supplies the separators: typing 11032024 gives 11/03/2024.
        Teclado::Pressiona(Qt::Key_Home);
        Teclado::Digita(texto);
    }

    // Becomes null by itself when the window is destroyed, which is how the tests see that closing
    // freed it.
    QPointer<T_fmRptManager> janela_;
    // Codes the engine assigned to the reports in SetUp; 0 until then.
    int cadastros_ = 0, tipos_ = 0, saldos_ = 0;

private:
    // Holds the reports folder and is removed from disk together with the fixture object.
    QTemporaryDir pasta_;
    QString parametrosIni_;
    Funcoes::TInfoSessao savedSession_;
    std::function<void(const QString &, const QString &)> savedViewer_;
    std::function<bool()> savedAudit_;
    std::function<QString(QWidget *, const QString &, QString &)> savedExport_;
};

// ana and bia log in with the same mask, so the difference between their trees has to come from
// the database. Groups are expected in alphabetical order, Estoque first although it was inserted
// after Vendas.
TEST_P(RptJanela, EachRoleSeesItsReportsAndTheRootAloneSelectsNothing)
{
    const struct {
        const char *codigo;
        quint32 grupos;
        QStringList esperado;
    } casos[] = {
        {"10", 1u << 2, {q("Vendas/Cadastros")}},                                          // granted
        {"12", 1u << 1, {q("Estoque/Saldos"), q("Vendas/Cadastros"), q("Vendas/Tipos")}}, // administrator
        {"11", 1u << 2, {}},                                                              // inactive
    };
    for (const auto &c : casos) {
        entra(c.codigo, c.grupos);
        abre();
        EXPECT_EQ(arvore(), c.esperado) << c.codigo;
        EXPECT_EQ(janela_->windowTitle(), q("Relatórios"));
        // the first group is selected: no report yet
        EXPECT_TRUE(janela_->pnPrincipal->isHidden());
        // The key goes to the focused widget, so the tree takes the focus first; Home then moves
        // the selection from the first group up to the root.
        janela_->tree->setFocus();
        Teclado::Pressiona(Qt::Key_Home);
        EXPECT_EQ(janela_->tree->currentItem(), janela_->tree->topLevelItem(0));
        EXPECT_EQ(janela_->sbTexto->text(), q("Nenhum relatório selecionado."));
        EXPECT_TRUE(janela_->pnPrincipal->isHidden());
        if (c.esperado.isEmpty()) {
            // An empty arvore() would also fit a group shown without reports, so the root is
            // checked to have no children at all.
            EXPECT_EQ(janela_->tree->topLevelItem(0)->childCount(), 0);
        }
        fecha();
        EXPECT_TRUE(janela_.isNull()) << "the window frees itself when closed";
    }
}

TEST_P(RptJanela, ThePanelBuildsEveryTypeAtItsPlace)
{
    entraAdministrador();
    abre();
    escolhe(q("Tipos"));
    EXPECT_FALSE(janela_->pnPrincipal->isHidden());
    EXPECT_EQ(janela_->jvlbTitulo->text(), q("Tipos"));
    EXPECT_TRUE(janela_->sbTexto->text().startsWith(q("Arquivo: ")));
    EXPECT_TRUE(janela_->sbTexto->text().endsWith(q("/cadastros.json")));

    const struct {
        const char *nome;
        const char *texto;   // as shown; a value that does not convert is skipped
        const char *mascara;
    } editores[] = {
        {"P_SQL", "abc", ""},        {"P_INT", "12", ""},          {"P_REAL", "1234,5", ""},
        {"P_TEXTO", "livre", ""},    {"P_DATA", "07/03/2009", "99/99/9999;_"},
        {"P_HORA", "::", "99:99:99;_"}, {"P_DH", "07/03/2009 10:20:30", "99/99/9999 99:99:99;_"},
    };
    for (const auto &e : editores) {
        auto *editor = controle<QLineEdit>(q(e.nome));
        ASSERT_NE(editor, nullptr) << e.nome;
        // An editor's text() leaves out the mask's blanks but keeps its separators. The time that
        // did not convert therefore reads "::" and not an empty string.
        EXPECT_EQ(editor->text(), q(e.texto)) << e.nome;
        EXPECT_EQ(editor->inputMask(), q(e.mascara)) << e.nome;
    }
    EXPECT_NE(controle<QToolButton>(q("btP_SQL")), nullptr);
    EXPECT_EQ(controle(q("P_SQL"))->focusPolicy() & Qt::TabFocus, 0) << "the look-up's editor is no tab stop";
    auto *sn = controle<QCheckBox>(q("P_SN"));
    ASSERT_NE(sn, nullptr);
    EXPECT_TRUE(sn->isChecked());
    // The question mark is added by the panel; the stored label is just "Agrupar".
    EXPECT_EQ(sn->text(), q("Agrupar?"));
    EXPECT_EQ(controle<QLabel>(q("lbP_SN"))->text(), q("Opção de escolha..."));
    EXPECT_FALSE(controle<QLabel>(q("lbP_SN"))->isEnabled());
    // hidden: no control, no label, no room; its default still is a value
    EXPECT_EQ(controle(q("P_OCULTO")), nullptr);
    EXPECT_EQ(controle(q("lbP_OCULTO")), nullptr);
    // P_TEXTO's label must come within 30 pixels of P_REAL's editor, which leaves no room for the
    // hidden P_OCULTO ordered between them.
    EXPECT_LT(controle(q("lbP_TEXTO"))->y() - controle(q("P_REAL"))->y(), 30);
    // a type name with a lower-case accented letter is not one the panel knows: its label only
    EXPECT_EQ(controle<QLabel>(q("lbP_DESC"))->text(), q("Desconhecido:"));
    EXPECT_EQ(controle(q("P_DESC")), nullptr);

    // Reads the panel back as typed values: a number, a date or a boolean instead of the text in
    // the editor.
    const QMap<QString, QVariant> valores = janela_->Parametros();
    EXPECT_EQ(valores.value(q("P_OCULTO")).toString(), q("segredo"));
    EXPECT_EQ(valores.value(q("P_INT")).toLongLong(), 12);
    EXPECT_DOUBLE_EQ(valores.value(q("P_REAL")).toDouble(), 1234.5);
    EXPECT_EQ(valores.value(q("P_DATA")).value<TDateTime>(), TDateTime::fromDate(QDate(2009, 3, 7)));
    EXPECT_TRUE(valores.value(q("P_HORA")).isNull());
    EXPECT_EQ(valores.value(q("P_SN")).toBool(), true);
    // The unknown type has no entry in the map, unlike the hidden parameter, which has no control
    // but does have a value.
    EXPECT_FALSE(valores.contains(q("P_DESC")));
    EXPECT_TRUE(janela_->btnVisualizar->isEnabled());
    // Even for an administrator the report's own flags decide: PermImprimir is 0 in the seeded
    // row, the other two are 1.
    EXPECT_FALSE(janela_->btnImprimir->isEnabled());
    EXPECT_TRUE(janela_->btnExportar->isEnabled());
}

TEST_P(RptJanela, TheFirstLineOfParametrosIniShowsItsValueALaterLineFixesIt)
{
    // The order of the lines is what is tested. INICIO on the first line only fills its editor,
    // while NOME on a later line fixes the value and takes the editor and its button away.
    iniDeParametros("INICIO=01/03/2024\nGrupoMestre=Loja\nNOME=O%\n");
    entraAdministrador();
    abre();
    escolhe(q("Cadastros"));
    ASSERT_NE(controle<QLineEdit>(q("INICIO")), nullptr);
    EXPECT_EQ(controle<QLineEdit>(q("INICIO"))->text(), q("01/03/2024"));
    EXPECT_EQ(controle(q("NOME")), nullptr);
    EXPECT_EQ(controle(q("btNOME")), nullptr);

    ASSERT_TRUE(comJanela<T_fmPreviewRelatorio>([&] { QTest::mouseClick(janela_->btnVisualizar, Qt::LeftButton); },
                                                [&](T_fmPreviewRelatorio *w) {
                                                    EXPECT_EQ(w->windowTitle(), Funcoes::ApplicationTitle() + q(" - Cadastros"));
                                                    EXPECT_TRUE(w->isMaximized());
                                                    w->close();
                                                }));
    ASSERT_NE(janela_->Relatorio(), nullptr);
    // Proves that the fixed NOME still filters without a control: the date alone would leave three
    // rows, and O% keeps only O'Brien.
    EXPECT_EQ(bandas(*janela_->Relatorio()->qrRelatorio, q("qrbnDetalhe")), QStringList{q("101|O'Brien|10/03/2024|7")});
}

TEST_P(RptJanela, ADateTypedAndALookUpChosenFilterThePreview)
{
    entraAdministrador();
    abre();
    escolhe(q("Cadastros"));
    // The date is only typed, not stored, so the look-up below must read it from the editor and
    // not from the saved default.
    digita(q("INICIO"), q("11032024"));
    EXPECT_EQ(controle<QLineEdit>(q("INICIO"))->text(), q("11/03/2024"));

    // the look-up lists what the date typed allows (bound, not pasted): O'Brien is before it
    ASSERT_TRUE(comJanela<TFormSearch>([&] { QTest::mouseClick(controle<QToolButton>(q("btNOME")), Qt::LeftButton); },
                                       [&](TFormSearch *f) {
                                           EXPECT_EQ(f->barPanel->text(), q("2 registros encontrados."));
                                           f->reject();
                                       }));
    EXPECT_EQ(controle<QLineEdit>(q("NOME"))->text(), q("%")) << "a cancelled search changes nothing";

    digita(q("INICIO"), q("01032024"));
    ASSERT_TRUE(comJanela<TFormSearch>([&] { QTest::mouseClick(controle<QToolButton>(q("btNOME")), Qt::LeftButton); },
                                       [&](TFormSearch *f) {
                                           EXPECT_EQ(f->barPanel->text(), q("3 registros encontrados."));
                                           // Ana, Bruno, O'Brien: the third row
                                           QTest::keyClick(f->DBGrid1, Qt::Key_Down);
                                           // The search opens on its first row and sorts by name,
                                           // so two steps down reach the third. The record is
                                           // checked before OK, so a wrong row fails here and not
                                           // later in the report.
                                           QTest::keyClick(f->DBGrid1, Qt::Key_Down);
                                           EXPECT_EQ(f->rs->FieldByName(q("Nome"))->AsString(), q("O'Brien"));
                                           QTest::mouseClick(f->btnOk, Qt::LeftButton);
                                       }));
    EXPECT_EQ(controle<QLineEdit>(q("NOME"))->text(), q("O'Brien"));

    ASSERT_TRUE(comJanela<T_fmPreviewRelatorio>([&] { QTest::mouseClick(janela_->btnVisualizar, Qt::LeftButton); },
                                                [&](T_fmPreviewRelatorio *w) { w->close(); }));
    // The chosen name replaces the % pattern, so of the three rows the date allows just one is
    // left, apostrophe included.
    EXPECT_EQ(bandas(*janela_->Relatorio()->qrRelatorio, q("qrbnDetalhe")), QStringList{q("101|O'Brien|10/03/2024|7")});
}

TEST_P(RptJanela, DefaultsAreWrittenBackMovingToAnotherReportAndOnClosing)
{
    entraAdministrador();
    abre();
    escolhe(q("Cadastros"));
    digita(q("INICIO"), q("02022022"));
    escolhe(q("Vendas"));   // a group in between drops what was typed
    escolhe(q("Cadastros"));
    // Read from the database, to show that going through a group stored nothing; the next line
    // shows that the editor was filled again from that same default.
    EXPECT_EQ(padrao("INICIO"), q("01/01/2000"));
    EXPECT_EQ(controle<QLineEdit>(q("INICIO"))->text(), q("01/01/2000"));

    digita(q("INICIO"), q("02022022"));
    // Going straight from one report to another is what stores the first one's values.
    escolhe(q("Tipos"));
    EXPECT_EQ(padrao("INICIO"), q("02/02/2022"));
    EXPECT_EQ(padrao("NOME"), q("%"));

    digita(q("P_INT"), q("77"));
    digita(q("P_DATA"), q("31122023"));
    // Closing stores the values of the report on show, here Tipos, without another node being
    // chosen.
    fecha();
    EXPECT_EQ(padrao("P_INT"), q("77"));
    EXPECT_EQ(padrao("P_DATA"), q("31/12/2023"));
    EXPECT_EQ(padrao("P_HORA"), QString()) << "what did not convert is stored empty";
    EXPECT_EQ(padrao("P_SN"), q("True"));
    EXPECT_EQ(padrao("P_OCULTO"), q("segredo"));
    EXPECT_EQ(padrao("P_DESC"), q("x")) << "an unknown type has no field to store";
}

TEST_P(RptJanela, ExportingWritesTheKindTheFileNames)
{
    entraAdministrador();
    abre();
    escolhe(q("Cadastros"));
    // Leaves Bruno as the only row, so the whole CSV can be compared as one short text.
    digita(q("INICIO"), q("12032024"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString resposta;
    QString sugerido;
    // Stands in for the save dialog. It captures this test's locals by reference and must not be
    // called once the test has returned; TearDown puts the saved hook back.
    fmRptManager::ExportDialog = [&](QWidget *, const QString &s, QString &filtro) {
        sugerido = s;
        // With a suffix in the name the filter is left untouched, so the export has only the file
        // name to tell the kind by.
        if (!QFileInfo(resposta).suffix().isEmpty()) return resposta;
        // "semtipo" has no suffix, so the chosen filter decides the kind and the file is written
        // as semtipo.xlsx.
        filtro = fmRptManager::ExportFilters().value(2);   // the spreadsheet's
        return resposta;
    };
    for (const char *nome : {"r.csv", "r.pdf", "r.xlsx", "semtipo"}) {
        resposta = dir.filePath(q(nome));
        QTest::mouseClick(janela_->btnExportar, Qt::LeftButton);
    }
    EXPECT_TRUE(sugerido.endsWith(u"Cadastros")) << sugerido.toStdString();
    QFile csv(dir.filePath(q("r.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Fixes the whole format: a header line, commas, CRLF after each line, dates as day/month/year
    // and UTF-8 accents.
    EXPECT_EQ(QString::fromUtf8(csv.readAll()), q("Código,Nome,Incluído em,Número\r\n103,Bruno,12/03/2024,30\r\n"));
    EXPECT_GT(QFileInfo(dir.filePath(q("r.pdf"))).size(), 0);
    EXPECT_GT(QFileInfo(dir.filePath(q("r.xlsx"))).size(), 0);
    EXPECT_GT(QFileInfo(dir.filePath(q("semtipo.xlsx"))).size(), 0);
}

TEST_P(RptJanela, DeletingAReportAsksAndTheTreeLosesItAndItsEmptiedGroup)
{
    entraAdministrador();
    abre();
    auto &caixas = ScriptedMessageBoxes::current();

    escolhe(q("Saldos"));
    // The answer is queued before the action is triggered, because the message box is answered
    // while trigger() is still running.
    caixas.answer(Funcoes::IDNO);
    janela_->ExcluirRelatorio->trigger();
    EXPECT_EQ(caixas.last().text, q("Confirma a exclusão do relatório?"));
    EXPECT_EQ(arvore().size(), 3);

    caixas.answer(Funcoes::IDYES);
    janela_->ExcluirRelatorio->trigger();
    EXPECT_EQ(arvore(), (QStringList{q("Vendas/Cadastros"), q("Vendas/Tipos")})) << "the group goes with its last report";

    escolhe(q("Cadastros"));
    caixas.answer(Funcoes::IDYES);
    janela_->ExcluirRelatorio->trigger();
    EXPECT_EQ(arvore(), QStringList{q("Vendas/Tipos")});
    // Always binds cadastros_, so it serves only for queries about that report. Its parameters and
    // its grant must go with it.
    auto conta = [&](const QString &sql) { return conn().Select(sql, {cadastros_}).rows[0][0].toInt(); };
    EXPECT_EQ(conta(q("SELECT COUNT(*) FROM tb_Rel_Relatorios WHERE codigo = :c")), 0);
    EXPECT_EQ(conta(q("SELECT COUNT(*) FROM tb_Rel_Parametros WHERE relatorio = :c")), 0);
    EXPECT_EQ(conta(q("SELECT COUNT(*) FROM tb_Rel_Permissoes_Regras WHERE relatorio = :c")), 0);

    // a delete that fails says so and leaves the tree as it was
    conn().Execute(q("CREATE TABLE Trava (relatorio INTEGER REFERENCES tb_Rel_Relatorios (codigo))"));
    // The row points at Tipos, so deleting that report breaks the foreign key and the delete
    // fails.
    conn().Execute(q("INSERT INTO Trava VALUES (:r)"), {tipos_});
    if (!isPostgres()) conn().Execute(q("PRAGMA foreign_keys = ON"));
    escolhe(q("Tipos"));
    caixas.answer(Funcoes::IDYES);
    janela_->ExcluirRelatorio->trigger();
    EXPECT_EQ(caixas.last().text, q("Houve um erro durante a exclusão do relatório. Tente novamente."));
    EXPECT_EQ(arvore(), QStringList{q("Vendas/Tipos")});
}

TEST_P(RptJanela, ThePopUpMenuFollowsTheRoleAndTheNode)
{
    // These are the object names of the menu's actions, separators N1 and N2 included, since those
    // are shown and hidden along with the rest.
    const QStringList relatorio{q("EditarRelatorio"), q("ExcluirRelatorio"), q("N1"), q("NovoParametro"), q("N2"), q("Permissoes")};
    const QStringList parametros{q("EditarParametro"), q("ExcluirParametro"), q("OrdenarParametros")};
    const struct {
        bool admin;
        const char *no;
        QStringList visiveis;
    } casos[] = {
        {true, "Relatórios", {q("NovoRelatorio")}},
        {true, "Vendas", {q("NovoRelatorio")}},
        {true, "Saldos", relatorio},                // no parameters
        {true, "Tipos", relatorio + parametros},
        {false, "Cadastros", {}},
        {false, "Vendas", {}},
    };
    for (const auto &c : casos) {
        if (c.admin) entraAdministrador();
        else entra("10", 1u << 2);
        // The previous case's window goes first, because abre overwrites janela_; the new one is
        // opened with the user just set.
        if (janela_) fecha();
        abre();
        escolhe(q(c.no));
        // Called directly to bring the actions' visibility up to date for the current node and
        // user; the list is read straight after.
        janela_->treeMenuPopup();
        QStringList visiveis;
        for (QAction *a : janela_->treeMenu->actions())
            if (a->isVisible()) visiveis << a->objectName();
        // in the menu's order
        QStringList ordem;
        // Puts the expected names in the menu's own order, so the comparison is about which
        // actions show and not about where they stand.
        for (QAction *a : janela_->treeMenu->actions())
            if (c.visiveis.contains(a->objectName())) ordem << a->objectName();
        EXPECT_EQ(visiveis, ordem) << c.no << " admin " << c.admin;
    }
}

INSTANTIATE_ENGINES(RptJanela);
