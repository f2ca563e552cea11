// The program's own set-up, as main() runs it, on the real schema: a failing statement opens
// the viewer for a logged-in administrator only; the SQL trace follows the administrators'
// group, never the name "ADMIN"; the session's code formats come from the shared settings once
// the login is done; Qt's own texts read in Portuguese.

#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "TestHelpers.h"
#include "app/Programa.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTemp.h"
#include "core/db/DataSetSQL.h"
#include "core/schema/SchemaSync.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "security/FuncoesCripto.h"
#include "security/Senhas.h"
#include "security/dlLogin.h"
#include "shell/T_dm.h"
#include "shell/Janelas.h"
#include "shell/cadastros/Cadastros.h"
#include "shell/cadastros/dbImpressoras.h"
#include "shell/cadastros/fmDBSimples.h"
#include "shell/dlSQLFalha.h"
#include "shell/ds.h"
#include "shell/fm.h"
#include "shell/fmDLLookup.h"
#include "shell/fmSplash.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtCore/QTranslator>
#include <QtTest/QTest>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

QString u8(const char *utf8) { return QString::fromUtf8(utf8); }

T_dlSQLFalha *openViewer() { return OpenWindow<T_dlSQLFalha>(); }

class Ganchos : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(dataHome_.isValid());
        dataEnv_.Set(dataHome_.path());   // the trace file of the day goes there
        dlLogin::LimpaUsuario();
        Funcoes::InfoSessao().Logado = false;
        ScriptedMessageBoxes::current().clear();
        Programa::InstalaGanchos();
    }
    void TearDown() override
    {
        DataBase::InstallSqlTrace(false);
        DataBase::SetSqlTracePolicy({});
        DataBase::SetSqlViewer({});
        DataBase::SetSqlViewerPolicy({});
        DataBaseCompare::SetSchemaSyncPolicy({});
        fm::UserIsAdministrator = {};
        fm::PrepareDataSets = {};
        fm::OpenLookupRecordForm = {};
        ds::LookupDialog = {};
        T_dm::ShowStatus = {};
        T_dm::DoLogin = {};
        T_dm::UnidadeExclusiva = {};
        T_dm::Publicacao = {};
        T_dm::ReplicacaoAtiva = {};
        T_fmSplash::BusinessName = {};
        dbImpressoras::Decodifica = {};
        FuncoesBusca::LookupDialog = {};
        FuncoesBusca::FocusControl = {};
        FuncoesBusca::FieldForControl = {};
        FuncoesBusca::ModuloClienteSetText = {};
        FuncoesBusca::ModuloClienteGetText = {};
        FuncoesBusca::ModuloFornecedorSetText = {};
        FuncoesBusca::ModuloFornecedorGetText = {};
        FuncoesGerais::EncerrarPeriodo = {};
        FuncoesBusca::CMC7Campos2 = {};
        FuncoesBusca::VerificaSenha = {};
        FuncoesBusca::SenhaAtualizada = {};
        for (const QString &classe : Cadastros::Classes()) Janelas::Remove(classe);
        Funcoes::SetUnidadeExclusivaReader({});
        Funcoes::ResetConfig();
        dlLogin::LimpaUsuario();
        Funcoes::InfoSessao().Logado = false;
        if (!IsSkipped()) QFile::remove(DataBase::SqlTraceFileName());
        dataEnv_.Restore();
        SchemaDatabaseTest::TearDown();
    }

    // A user with his password and his memberships (group, status: 0 enabled, 1 disabled).
    void addUser(int code, const QString &name, QList<QPair<int, int>> groups)
    {
        conn().Execute(u8("INSERT INTO Fornecedores (Código, Nome, Ativo, Usuário, Senha) VALUES (:C, :N, 1, 1, :S)"),
                       {code, name, Senhas::HashSenha(Password, 1000)});
        for (auto [regra, status] : groups)
            conn().Execute(QStringLiteral("INSERT INTO Fornecedores_Regras (Fornecedor, Regra, Status) VALUES (:F, :R, :S)"),
                           {code, regra, status});
    }
    // The login as the data module completes it.
    void logIn(const QString &name)
    {
        bool ok = false;
        dlLogin::VerifyUser(ok, name, Password);
        ASSERT_TRUE(ok);
        Funcoes::InfoSessao().Logado = true;
    }
    // The statement fails; the text the viewer showed, or "(sem visualizador)".
    QString failingStatement(const QString &sql)
    {
        QString shown = QStringLiteral("(sem visualizador)");
        QTimer guard;
        guard.setInterval(0);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            if (T_dlSQLFalha *viewer = openViewer()) {
                shown = viewer->mmSQL->toPlainText();
                viewer->buFechar()->click();
            }
        });
        guard.start();
        EXPECT_NE(MessageOf([&] { DataBase::SQLExec(sql); }), NoError);
        return shown;
    }

    const QString Password = QStringLiteral("Segredo#1");
    QTemporaryDir dataHome_;
    ScopedEnv dataEnv_{"XDG_DATA_HOME"};
};

TEST_P(Ganchos, AFailingStatementOpensTheViewerForALoggedInAdministratorOnly)
{
    addUser(10, QStringLiteral("MARIA"), {{1, 0}});
    addUser(11, QStringLiteral("JOAO"), {{2, 0}, {1, 1}});   // his administrator membership is disabled
    const QString sql = QStringLiteral("UPDATE TabelaQueNaoExiste SET Campo = 1");

    EXPECT_EQ(failingStatement(sql), QStringLiteral("(sem visualizador)")) << "nobody logged in";

    logIn(QStringLiteral("JOAO"));
    EXPECT_FALSE(Programa::AdministradorLogado());
    EXPECT_EQ(failingStatement(sql), QStringLiteral("(sem visualizador)"));

    logIn(QStringLiteral("MARIA"));
    EXPECT_TRUE(Programa::AdministradorLogado());
    EXPECT_TRUE(failingStatement(sql).startsWith(sql));
}

// A refused save, shown as the windows show any failure: the operator reads a Portuguese
// sentence without the statement or the driver's words; an administrator also gets them in the
// viewer, once, whether the statement ran through the query helpers or straight on the
// connection.
TEST_P(Ganchos, ARefusedSaveShowsASentenceAndTheStatementOnlyToTheAdministrator)
{
    addUser(10, QStringLiteral("MARIA"), {{1, 0}});
    addUser(11, QStringLiteral("JOAO"), {{2, 0}});
    const QString sql = u8("INSERT INTO Fornecedores (Código, Nome) VALUES (10, 'OUTRO')");
    struct Case {
        const char *user;
        bool helper;   // through DataBase::SQLExec, else the connection itself
        int views;
    };
    for (const Case c : {Case{"JOAO", true, 0}, Case{"JOAO", false, 0}, Case{"MARIA", true, 1}, Case{"MARIA", false, 1}}) {
        logIn(QString::fromUtf8(c.user));
        ScriptedMessageBoxes::current().clear();
        QStringList viewed;
        QTimer guard;
        guard.setInterval(0);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            if (T_dlSQLFalha *viewer = openViewer()) {
                viewed << viewer->mmSQL->toPlainText();
                viewer->buFechar()->click();
            }
        });
        guard.start();
        try {
            if (c.helper) {
                DataBase::SQLExec(sql);
            } else {
                conn().Execute(sql);
            }
            ADD_FAILURE() << "saved twice";
        } catch (...) {
            fm::HandleException();
        }
        QCoreApplication::processEvents();
        guard.stop();
        const QStringList boxes = ScriptedMessageBoxes::current().texts();
        ASSERT_EQ(boxes.size(), 1) << c.user;
        EXPECT_TRUE(boxes.first().startsWith(u8("Desculpe, já existe em Fornecedores um registro com o mesmo Código"))) << qPrintable(boxes.first());
        EXPECT_FALSE(boxes.first().contains(QStringLiteral("INSERT")));
        EXPECT_FALSE(boxes.first().contains(QStringLiteral("OUTRO")));
        EXPECT_EQ(viewed.size(), c.views) << c.user << (c.helper ? " helper" : " connection");
        if (!viewed.isEmpty()) {
            EXPECT_TRUE(viewed.first().startsWith(sql + QStringLiteral("\n\n"))) << qPrintable(viewed.first());
        }
    }
}

TEST_P(Ganchos, TheTraceFollowsTheAdministratorsGroupNotTheName)
{
    addUser(10, QStringLiteral("ADMIN"), {{2, 0}});      // named so, but no administrator
    addUser(11, QStringLiteral("MARIA"), {{1, 0}});
    const QString trace = DataBase::SqlTraceFileName();
    ASSERT_TRUE(trace.startsWith(dataHome_.path()));
    QWidget keyboard;   // where the operator holds Shift and Ctrl

    struct Case {
        const char *user;
        bool traced;
    };
    for (const Case c : {Case{"ADMIN", false}, Case{"MARIA", true}}) {
        QFile::remove(trace);
        logIn(QString::fromUtf8(c.user));
        EXPECT_EQ(DataBase::SqlTraceWanted(Qt::ShiftModifier | Qt::ControlModifier), c.traced) << c.user;

        QTest::keyPress(&keyboard, Qt::Key_Control, Qt::ShiftModifier | Qt::ControlModifier);
        conn().Select(QStringLiteral("SELECT Nome FROM Fornecedores WHERE Código = 10"));
        QTest::keyRelease(&keyboard, Qt::Key_Control, Qt::NoModifier);
        conn().Select(QStringLiteral("SELECT Nome FROM Fornecedores WHERE Código = 11"));

        QFile file(trace);
        if (!c.traced) {
            EXPECT_FALSE(file.exists()) << c.user;
            continue;
        }
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.user;
        const QString text = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(text.contains(QStringLiteral("SELECT Nome FROM Fornecedores WHERE Código = ?"))) << text.toStdString();
        EXPECT_EQ(text.count(QStringLiteral("SELECT Nome")), 1) << "the keys were let go";
    }
}

TEST_P(Ganchos, TheSessionReadsItsFormatsAfterTheLogin)
{
    Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, QStringLiteral("FormatoDoProduto"), QStringLiteral("#000000"));
    Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, QStringLiteral("FormatoDaMultiunidade"), QStringLiteral("#,##0"));
    const bool caixaAlta = Funcoes::InfoSessao().CaixaAlta, semAcentuacao = Funcoes::InfoSessao().SemAcentuacao;
    Funcoes::InfoSessao().CaixaAlta = false;
    Funcoes::InfoSessao().SemAcentuacao = true;
    EXPECT_TRUE(Programa::PreparaSessao());
    EXPECT_EQ(Constantes::FormatoDoProduto, QStringLiteral("#000000"));
    EXPECT_EQ(Constantes::FormatoDaMultiunidade, QStringLiteral("#,##0"));
    EXPECT_EQ(fm::TypedText(u8("ação")), u8("acao")) << "the session's typing rules";
    EXPECT_TRUE(ScriptedMessageBoxes::current().shown().isEmpty());

    Constantes::FormatoDoProduto = QStringLiteral("#0000");
    Constantes::FormatoDaMultiunidade = QStringLiteral("#,#00,000");
    Funcoes::InfoSessao().CaixaAlta = caixaAlta;
    Funcoes::InfoSessao().SemAcentuacao = semAcentuacao;
}

// The records layer's addresses, cheques and passwords reach the lookup dialog, the window
// focus, the collections split and the password module.
TEST_P(Ganchos, TheSearchRoutinesReachTheWindowsCollectionsAndPasswords)
{
    ASSERT_TRUE(FuncoesBusca::LookupDialog && FuncoesBusca::FocusControl && FuncoesBusca::CMC7Campos2
                && FuncoesBusca::VerificaSenha && FuncoesBusca::SenhaAtualizada);

    // One row matching answers without showing the dialog.
    conn().Execute(u8("INSERT INTO CEPs (Código, Tipo, Logradouro, Bairro, Cidade, UF) "
                      "VALUES (1310100, 'AV', 'PAULISTA', 'BELA VISTA', 'SAO PAULO', 'SP')"));
    QWidget owner;
    const QVariant row = FuncoesBusca::LookupDialog(&owner, QStringLiteral("CEPs"), QStringLiteral("Logradouro"),
                                                    QStringLiteral("PAULIS*"), u8("Código;Cidade"), {}, {}, {}, {});
    EXPECT_EQ(row.toList().value(0).toInt(), 1310100);
    EXPECT_EQ(row.toList().value(1).toString(), QStringLiteral("SAO PAULO"));

    // The control's tab page comes to the front and the control takes the focus, no error.
    QTabWidget pages;
    pages.addTab(new QWidget, QStringLiteral("A"));
    auto *page = new QWidget;
    auto *edit = new QLineEdit(page);
    pages.addTab(page, QStringLiteral("B"));
    pages.show();
    pages.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pages));
    EXPECT_NO_THROW(FuncoesBusca::FocusControl(edit));
    EXPECT_EQ(pages.currentWidget(), page);
    EXPECT_TRUE(edit->hasFocus());

    QString line = QStringLiteral("34101234 0180001235 700012345671");
    quint16 bank = 0, agency = 0;
    quint32 cheque = 0, account = 0;
    QString clearing, dvCheque, dvAccount;
    EXPECT_TRUE(FuncoesBusca::CMC7Campos2(line, bank, agency, clearing, dvCheque, cheque, dvAccount, account));
    EXPECT_EQ(line, QStringLiteral("<34101234<0180001235>700012345671:"));
    EXPECT_EQ(bank, 341);

    const QString old = Funcoes::CriptoStr255(Password);
    EXPECT_TRUE(FuncoesBusca::VerificaSenha(Password, old));
    EXPECT_FALSE(FuncoesBusca::VerificaSenha(Password.toLower(), old));
    EXPECT_TRUE(Senhas::EhHash(FuncoesBusca::SenhaAtualizada(Password, old)));
}

INSTANTIATE_ENGINES(Ganchos);

TEST_P(Ganchos, TheRecordDialogsSearchOpensTheLookupDialogAndF9TheRegister)
{
    // What the record dialogs' search by name calls is the program's lookup dialog: the operator
    // types "joao" without the accent and Enter answers JOÃO's code.
    ASSERT_TRUE(ds::LookupDialog);
    ASSERT_TRUE(fm::OpenLookupRecordForm);
    conn().Execute(u8("INSERT INTO Clientes (Código, Nome) VALUES (7, 'JOÃO'), (8, 'MARIANA')"));
    const QVariant joao = conn().Select(u8("SELECT Código FROM Clientes WHERE Nome = 'JOÃO'")).rows.value(0).value(0);
    QLineEdit host;
    host.show();
    bool shown = false;
    QTimer starter;
    starter.setInterval(5);
    QObject::connect(&starter, &QTimer::timeout, [&] {
        auto *dialog = OpenWindow<T_fmDLLookup>();
        if (!dialog) return;
        starter.stop();
        shown = true;
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        QTest::keyClicks(dialog->edLookup, QStringLiteral("joao"));
        QTest::keyClick(dialog->edLookup, Qt::Key_Return);
        if (dialog->isVisible()) dialog->reject();
    });
    starter.start();
    // As the record dialog asks: its find key shown, its key and find key answered.
    const QVariant result = ds::LookupDialog(&host, u8("Clientes"), QStringLiteral("Nome"), QStringLiteral("Nome"), u8("Código;Nome"));
    EXPECT_TRUE(shown);
    EXPECT_EQ(result.toList().value(0).toInt(), joao.toInt());
}

TEST_P(Ganchos, ThePrintersRegisterDecodesThroughThePrintingSubsystem)
{
    ASSERT_TRUE(dbImpressoras::Decodifica);
    const dbImpressoras::TDescricaoDaImpressora d = dbImpressoras::Decodifica(u8("COM2;DRIVER=bematech;COLUNAS=48;EJETAR=4"));
    EXPECT_EQ(d.Porta, u8("COM2"));
    EXPECT_EQ(d.Driver, u8("BEMATECH"));
    EXPECT_EQ(d.Colunas, 48);
    EXPECT_EQ(d.Ejetar, 4);
    EXPECT_FALSE(dbImpressoras::ConfigImpressora) << "the settings dialog is not part of the program yet";
}

// The fourteen registers open by their class names, each on its own table; in a branch only
// the postal codes may be written.
TEST_P(Ganchos, TheRegistersOfTheReferenceTablesOpenByClassNameAndOnlyPostalCodesAreWritableInABranch)
{
    Funcoes::SetUnidadeExclusivaReader([] { return 2; });
    Funcoes::ResetConfig();
    const QStringList classes = Cadastros::Classes();
    ASSERT_EQ(classes.size(), 14);
    QStringList tabelas;
    for (const QString &classe : classes) {
        ASSERT_TRUE(Janelas::Registrada(classe)) << classe.toStdString();
        std::unique_ptr<QWidget> janela(Janelas::Cria(classe, nullptr));
        auto *registro = qobject_cast<T_fmDBSimples *>(janela.get());
        ASSERT_NE(registro, nullptr) << classe.toStdString();
        registro->setAttribute(Qt::WA_DeleteOnClose, false);
        registro->show();
        EXPECT_TRUE(registro->tbDados->Active()) << classe.toStdString();
        EXPECT_EQ(registro->acAdicionar->isEnabled(), classe == u8("T_fmDBCEPs")) << classe.toStdString();
        tabelas << registro->FormTableName();
        registro->close();
    }
    tabelas.removeDuplicates();
    EXPECT_EQ(tabelas.size(), 14);
}

TEST(Traducao, QtsOwnTextsInPortuguese)
{
    std::unique_ptr<QTranslator> translator(Programa::InstalaTraducao());
    ASSERT_NE(translator, nullptr) << "qt6-translations-l10n is not installed";
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove(u'&'), QStringLiteral("Cancelar"));

    QLineEdit edit;
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList items;
    for (QAction *a : menu->actions())
        if (!a->isSeparator()) items << a->text().section(u'\t', 0, 0).remove(u'&');
    EXPECT_TRUE(items.contains(QStringLiteral("Copiar"))) << items.join('|').toStdString();
    EXPECT_TRUE(items.contains(QStringLiteral("Colar"))) << items.join('|').toStdString();
}

} // namespace
