// The program's own set-up, as main() runs it, on the real schema: a failing statement opens
// the viewer for a logged-in administrator only; the SQL trace follows the administrators'
// group, never the name "ADMIN"; the session's code formats come from the shared settings once
// the login is done; Qt's own texts read in Portuguese.

#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "SmtpSink.h"
#include "finance/fmDICobrancas.h"
#include "finance/fmDIReceitas.h"
#include "TestHelpers.h"
#include "app/Programa.h"
#include "cash/SessoesDoCaixa.h"
#include "core/values/Utf8.h"
#include "printing/ImpressoraDoCaixa.h"
#include "cash/TEFOperacoes.h"
#include "shell/Caixa.h"
#include "cash/fmDIPosicaoDoCaixa.h"
#include "cash/ImpressoraDoCaixa_TLLancamentos2.h"
#include "cash/ImpressoraDoCaixa_TLPermuta.h"
#include "cash/FuncoesCaixaAutenticacao.h"
#include "cash/rlRecibo_New.h"
#include "printing/ImpressoraDoCaixa.h"
#include "cash/fmDLSessoes.h"
#include "cash/PosicaoDoCaixa.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/config/FuncoesEmail.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTemp.h"
#include "core/db/DataSetSQL.h"
#include "core/schema/SchemaSync.h"
#include "core/values/FuncoesVariantes.h"
#include "printing/fmDLConfigImpressora.h"
#include "shell/ImpressoraDoCaixa.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "security/FuncoesCripto.h"
#include "security/Senhas.h"
#include "security/dlLogin.h"
#include "security/fmDLMensagens.h"
#include "security/fmDLSenha.h"
#include "security/fmDBComputadores.h"
#include "security/fmDBUnidades.h"
#include "security/fmPA.h"
#include "security/dlAtivarAmbientes.h"
#include "security/fmDLConfigs.h"
#include "security/fmDLSQL.h"
#include "printing/fmDLFichas.h"
#include "core/db/Autorizacao.h"
#include "shell/dmVendas.h"
#include "shell/fmPR.h"
#include "shell/DataBaseForm.h"
#include "shell/Financas.h"
#include "shell/T_dm.h"
#include "shell/Janelas.h"
#include "shell/cadastros/Cadastros.h"
#include "shell/cadastros/dbImpressoras.h"
#include "shell/cadastros/fmDBSimples.h"
#include "shell/dlSQLFalha.h"
#include "shell/ds.h"
#include "shell/fm.h"
#include "shell/fmDLLookup.h"
#include "shell/fmAguarde.h"
#include "shell/fmCalculadora.h"
#include "shell/fmSobre.h"
#include "shell/dl.h"
#include "shell/fmSplash.h"
#include "shell/relatorios/fmPreviewRelatorio.h"
#include "shell/relatorios/fmRptManager.h"
#include "tabs/fmDSPreVendas.h"
#include "tabs/fmDBAtendimentos.h"
#include "tabs/fmDBObservacoes.h"
#include "Teclado.h"
#include "JanelaModal.h"
#include "collections/BankUtils.h"
#include "customers/fmCNFavorecidosClientes.h"
#include "finance/GanchosDeCobranca.h"
#include "finance/fmDLTransferencia_CH.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <functional>
#include <QtCore/QTranslator>
#include <QtTest/QTest>
#include <QtGui/QAction>
#include <QtCore/QPointer>
#include <QtGui/QScreen>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QApplication>
#include <QtCore/QRegularExpression>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtCore/QDir>
#include "security/Backups.h"
#include "security/fmDLBackup.h"
#include <gtest/gtest.h>
#include <memory>

namespace {

T_dlSQLFalha *openViewer() { return OpenWindow<T_dlSQLFalha>(); }

// Runs Acao once on the first visible window of class W (the active modal window when Modal)
// as soon as it shows while the test opens it; a window that never shows lets the watch close
// whatever modal window holds the test, so a failure cannot hang it.
template <class W> class TVigia {
public:
    TVigia(bool Modal, std::function<void(W *)> Acao)
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this, Modal, Acao = std::move(Acao)] {
            W *janela = Modal ? qobject_cast<W *>(QApplication::activeModalWidget()) : OpenWindow<W>();
            if (!janela || !janela->isVisible()) {
                if (++tentativas_ > 1000 && QApplication::activeModalWidget()) QApplication::activeModalWidget()->close();
                return;
            }
            timer_.stop();
            Acao(janela);
        });
        timer_.start();
    }

private:
    QTimer timer_;
    int tentativas_ = 0;
};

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
        dbImpressoras::ConfigImpressora = {};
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
        TDireitos::UserAccessHook = {};
        TDireitos::MenuAccessHook = {};
        TDireitos::MyFormAccessHook = {};
        TDireitos::OpcoesConcedidasHook = {};
        fmDLSenha::SetSabeDaSenha({});
        // A main window shown by a test made this computer's cash printer: the next test starts
        // without one, as a program does before its login.
        ImpressoraDoCaixa::Libera();
        ImpressoraDoCaixa::SetProcura({});
        ImpressoraDoCaixa::SetDescricaoDoLancamento({});
        FuncoesCaixa::SetEmiteRecibosDasContas({});
        SessoesDoCaixa::SetDialogo({});
        SessoesDoCaixa::SetPosicao({});
        fmDIPosicaoDoCaixa::GeraPosicao = {};
        Janelas::Remove(QStringLiteral("T_fmDIPosicaoDoCaixa"));
        Janelas::Remove(QStringLiteral("T_ImpressoraDoCaixa_TLView"));
        Janelas::Remove(ImpressoraDoCaixa::ClasseLancamentos);
        Janelas::Remove(ImpressoraDoCaixa::ClassePermuta);
        for (const QString &classe : Cadastros::Classes()) Janelas::Remove(classe);
        Janelas::Remove(QStringLiteral("T_fmCalculadora"));
        Janelas::Remove(QStringLiteral("T_fmRptManager"));
        Janelas::Remove(QStringLiteral("T_fmSobre"));
        T_dm::VerificaBackups = {};
        T_fmPR::RunningBackups = {};
        DataBaseCompare::SetBackupRoutine({});
        Janelas::Remove(QStringLiteral("T_fmDLBackup"));
        ImpressoraDoCaixa::SetEstatisticasDaPosicao({});
        Janelas::Remove(QStringLiteral("T_fmDLSessoes"));
        for (const char *classe :
             {"T_fmDLAuditoria", "T_fmDLConexoes", "T_fmDLAuditoriaConfiguracoes", "T_fmDLMensagens", "T_fmDLMensagemNET",
              "T_fmDLSeguranca", "T_fmDLNovaSenha", "T_fmDBUnidades", "T_fmDBComputadores", "T_fmPAVendas",
              "T_fmPARestaurante", "T_dlReplica_Criar", "T_fmDLConfigs", "T_fmDLSQL", "T_fmDLFichas", "T_dlAtivarAmbientes",
              "T_fmDLConfiguracoes", "T_fmDLConfiguracoesVendas", "T_fmDLConfiguracoesRestaurante"})
            Janelas::Remove(QString::fromLatin1(classe));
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

// A refusal without a cause of its own: the operator reads the sentence that tells him to warn
// the administrator; the administrator reads the engine's words in the viewer, and nothing more.
TEST_P(Ganchos, AGeneralRefusalIsToldOnceToEach)
{
    addUser(10, QStringLiteral("MARIA"), {{1, 0}});
    addUser(11, QStringLiteral("JOAO"), {{2, 0}});
    const QString sql = QStringLiteral("UPDATE TabelaQueNaoExiste SET Campo = 1");
    struct Case {
        const char *user;
        int views, boxes;
    };
    for (const Case c : {Case{"JOAO", 0, 1}, Case{"MARIA", 1, 0}}) {
        logIn(QString::fromUtf8(c.user));
        ScriptedMessageBoxes::current().clear();
        int views = 0;
        QTimer guard;
        guard.setInterval(0);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            if (T_dlSQLFalha *viewer = openViewer()) {
                ++views;
                viewer->buFechar()->click();
            }
        });
        guard.start();
        try {
            DataBase::SQLExec(sql);
            ADD_FAILURE() << "the engine took it";
        } catch (...) {
            fm::HandleException();
        }
        QCoreApplication::processEvents();
        guard.stop();
        const QStringList boxes = ScriptedMessageBoxes::current().texts();
        EXPECT_EQ(views, c.views) << c.user;
        ASSERT_EQ(boxes.size(), c.boxes) << c.user << ": " << qPrintable(boxes.join(u'|'));
        if (!boxes.isEmpty()) {
            EXPECT_TRUE(boxes.first().contains(u8("avise o administrador"))) << qPrintable(boxes.first());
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

// "Configurações" of the "Arquivo" menu opens the restaurant edition's settings dialog
// modally; the general and sales settings dialogs are registered by class name too.
TEST_P(Ganchos, TheSettingsDialogsOpenFromTheMenuAndByName)
{
    addUser(10, QStringLiteral("MARIA"), {{1, 0}});
    logIn(QStringLiteral("MARIA"));
    struct Volta {
        ~Volta()
        {
            DataBaseForm::ClearDataForms();
            fm::SetMainForm(nullptr);
        }
    } volta;
    std::unique_ptr<T_fmPR> principal = Programa::CriaJanelaPrincipal();
    principal->show();
    principal->tmPrincipal->stop();
    QString classe, titulo;
    TVigia<TOkCancelDialog> vigia(true, [&](TOkCancelDialog *janela) {
        classe = QString::fromLatin1(janela->metaObject()->className());
        titulo = janela->windowTitle();
        janela->buCancelar->click();
    });
    QAction *item = principal->findChild<QAction *>(QStringLiteral("meArqConGerais"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isVisible());
    item->trigger();
    EXPECT_EQ(classe, u8("T_fmDLConfiguracoesRestaurante"));
    EXPECT_EQ(titulo, u8("Configurações"));
    for (const char *nome : {"T_fmDLConfiguracoes", "T_fmDLConfiguracoesVendas"})
        EXPECT_TRUE(Janelas::Registrada(QString::fromLatin1(nome))) << nome;
    EXPECT_TRUE(ScriptedMessageBoxes::current().shown().isEmpty());
    principal.reset();
}

// A settled expense authenticated at the till, with the receipt model of the report, records
// its receipt and shows it on the receipt report, through what the program installs.
TEST_P(Ganchos, ASettledExpensePrintsItsReceiptOnTheReceiptReport)
{
    Funcoes::InfoSessao().TrocaUsuario(QStringLiteral("7"), u8("MARIA"), 1);
    for (const char *sql : {
             "INSERT INTO Fornecedores (Código, Nome) VALUES (20, 'IMOBILIÁRIA CENTRO')",
             "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Tipo) VALUES ('2.01', 'ALUGUEL', '201', 1, 0)",
             "INSERT INTO ContasCorrentes (Código, Descrição, Ativo, Tipo) VALUES (2, 'CAIXA', 1, 'C')",
             "INSERT INTO Lançamentos (Código, Unidade, Histórico, Fornecedor, DataDeEmissão) VALUES (10001, 1, '2.01', 20, '2026-03-01')",
             "INSERT INTO Contas (Código, Lançamento, Natureza, ValorDaConta, Acréscimos, Descontos, ValorPago, ContaCorrente, "
             "DataDeVencimento, DataDePagamento) VALUES (501, 10001, -1, 600, 0, 0, 600, 2, '2026-03-10', '2026-03-10')",
         })
        conn().Execute(u8(sql));
    Funcoes::WriteSystemConfig(0, u8("Despesas"), u8("Recibo\\Modelo"), 8);
    Funcoes::ResetConfig();
    auto caixa = std::make_unique<TImpressoraDoCaixa_MT>(1, 0, QStringLiteral("MEM:"), 1);
    ImpressoraDoCaixa::Instala(std::move(caixa));
    const auto mostra = rlRecibo_New::Mostra;
    QString titulo;
    rlRecibo_New::Mostra = [&](T_R_ &relatorio) { titulo = relatorio.qrRelatorio->ReportTitle; };
    FuncoesCaixa::Autenticacao(false, 1, QList<qint32>{501}, -1);
    rlRecibo_New::Mostra = mostra;
    ImpressoraDoCaixa::Libera();
    Funcoes::InfoSessao().TrocaUsuario({}, {}, 0);
    // the records' caches and the writers' statements belong to this test's database
    FuncoesInfo::FinalizaFuncoesInfo();
    FuncoesGrava::FinalizaFuncoesGrava();
    Funcoes::ResetConfig();
    EXPECT_FALSE(titulo.isEmpty());
    // the authentication's own receipt row, and the one the report recorded for the account
    EXPECT_EQ(conn().Select(u8("SELECT COUNT(*) FROM Recibos_Contas WHERE Conta = 501")).rows[0][0].toInt(), 2);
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

// The report manager opens by its class name; with no report granted to anyone the tree holds
// the root alone and the status bar says nothing is selected.
TEST_P(Ganchos, TheReportManagerOpensByName)
{
    ASSERT_TRUE(Janelas::Registrada(u8("T_fmRptManager")));
    std::unique_ptr<QWidget> janela(Janelas::Cria(u8("T_fmRptManager"), nullptr));
    auto *gerenciador = qobject_cast<T_fmRptManager *>(janela.get());
    ASSERT_NE(gerenciador, nullptr);
    gerenciador->setAttribute(Qt::WA_DeleteOnClose, false);
    gerenciador->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(gerenciador));
    EXPECT_EQ(gerenciador->windowTitle(), u8("Relatórios"));
    auto *arvore = gerenciador->findChild<QTreeWidget *>(u8("tree"));
    ASSERT_NE(arvore, nullptr);
    ASSERT_EQ(arvore->topLevelItemCount(), 1);
    EXPECT_EQ(arvore->topLevelItem(0)->text(0), u8("Relatórios"));
    EXPECT_EQ(arvore->topLevelItem(0)->childCount(), 0);
    auto *status = gerenciador->findChild<QLabel *>(u8("sbTexto"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), u8("Nenhum relatório selecionado."));
    gerenciador->close();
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

// A supplier is typed into the payment-form register by its name: the records layer's search
// reaches the program's lookup dialog, which answers a single match at once and shows the
// choice when there are several. The supplier register is not part of the program yet, so the
// dialog offers no "Novo"; an unknown name, cancelled, is refused with the field's label.
TEST_P(Ganchos, APaymentFormsSupplierIsTypedByNameThroughTheLookupDialog)
{
    conn().Execute(u8("INSERT INTO Fornecedores (Código, Nome, Ativo) VALUES (7, 'REDE DE CARTOES', 1), "
                      "(8, 'REDE SUL', 1)"));
    std::unique_ptr<QWidget> janela(Janelas::Cria(u8("T_fmDBFormasDePagamento"), nullptr));
    auto *registro = qobject_cast<T_fmDBSimples *>(janela.get());
    ASSERT_NE(registro, nullptr);
    registro->setAttribute(Qt::WA_DeleteOnClose, false);
    registro->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(registro));
    registro->tbDados->Append();
    registro->tbDados->FieldByName(u8("Espécie"))->SetAsInteger(3);   // a card names its network
    auto *fornecedor = registro->findChild<QWidget *>(QStringLiteral("edFornecedor"));
    ASSERT_NE(fornecedor, nullptr);
    ASSERT_TRUE(fornecedor->isEnabled());
    TField *campo = registro->tbDados->FieldByName(u8("Fornecedor"));

    const auto digita = [&](const QString &texto) {
        registro->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(registro));
        fornecedor->setFocus();
        QTest::keyClick(fornecedor, Qt::Key_A, Qt::ControlModifier);
        Teclado::Digita(texto);
        Teclado::Pressiona(Qt::Key_Tab);
    };
    // Whatever the dialog shows: its search text, Novo and its rows; then the keys given.
    bool novo = true;
    int linhas = -1;
    QString procura;
    QTimer starter;
    starter.setInterval(5);
    QList<int> teclas;
    QObject::connect(&starter, &QTimer::timeout, [&] {
        auto *dialog = OpenWindow<T_fmDLLookup>();
        if (!dialog || !dialog->isVisible()) return;
        procura = dialog->edLookup->text();
        novo = dialog->buNovo->isVisible();
        linhas = dialog->qeLookup->Active() ? dialog->qeLookup->RecordCount() : 0;
        for (int tecla : teclas) QTest::keyClick(dialog->grLookup, Qt::Key(tecla));
        if (dialog->isVisible()) dialog->reject();
    });
    starter.start();

    digita(u8("REDE D"));
    EXPECT_EQ(linhas, -1) << "a single match is answered without the dialog; it showed '" << procura.toStdString() << "'";
    EXPECT_EQ(campo->AsInteger(), 7);
    EXPECT_EQ(registro->tbDados->FieldByName(u8("Fornecedor_Nome"))->AsString(), u8("REDE DE CARTOES"));

    teclas = {Qt::Key_Down, Qt::Key_Return};
    digita(u8("rede"));
    EXPECT_EQ(procura.toUpper(), u8("REDE"));
    EXPECT_EQ(linhas, 2);
    EXPECT_FALSE(novo);
    EXPECT_EQ(campo->AsInteger(), 8);

    ScriptedMessageBoxes::current().clear();
    teclas = {Qt::Key_Escape};
    linhas = -1;
    digita(u8("XPTO"));
    starter.stop();
    EXPECT_EQ(linhas, 0);
    EXPECT_EQ(ScriptedMessageBoxes::current().texts().value(0), u8("Fornecedor correspondente 'XPTO' não encontrado."))
        << ScriptedMessageBoxes::current().texts().join(u'|').toStdString();
    registro->tbDados->Cancel();
    registro->close();
}

// The calculator opens by its class name and, with no cash printer on this computer, its tape
// goes to the text-lines report, which the operator saves from the preview.
TEST_P(Ganchos, TheCalculatorOpensByNameAndItsTapeIsPreviewedWithoutACashPrinter)
{
    ASSERT_TRUE(Janelas::Registrada(u8("T_fmCalculadora")));
    std::unique_ptr<QWidget> janela(Janelas::Cria(u8("T_fmCalculadora"), nullptr));
    auto *calculadora = qobject_cast<T_fmCalculadora *>(janela.get());
    ASSERT_NE(calculadora, nullptr);
    calculadora->setAttribute(Qt::WA_DeleteOnClose, false);
    calculadora->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(calculadora));
    calculadora->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(calculadora));
    calculadora->meCalculos->setFocus();
    Teclado::Digita(u8("2+3="));
    EXPECT_EQ(calculadora->edResultado->text(), u8("5"));

    const QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString arquivo = pasta.filePath(u8("fita.txt"));
    fmPreviewRelatorio::SaveDialog = [&](QWidget *, const QString &, QString &filtro) {
        filtro.clear();
        return arquivo;
    };
    bool previa = false;
    QTimer starter;
    starter.setInterval(5);
    QObject::connect(&starter, &QTimer::timeout, [&] {
        auto *preview = OpenWindow<T_fmPreviewRelatorio>();
        if (!preview || !preview->isVisible()) return;
        starter.stop();
        previa = true;
        preview->buSalvar->click();
        preview->close();
    });
    starter.start();
    calculadora->spP->click();
    fmPreviewRelatorio::SaveDialog = {};
    EXPECT_TRUE(previa);
    QFile fita(arquivo);
    ASSERT_TRUE(fita.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(fita.readAll());
    EXPECT_TRUE(texto.contains(u8("2,00 +"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(u8("5,00"))) << texto.toStdString();
    calculadora->close();
}

// A stock view that needs a month closed opens the closing dialog for that month; giving it up
// answers False, so the view is not built.
TEST_P(Ganchos, ClosingAStockMonthOpensTheClosingDialogForThatMonth)
{
    ASSERT_TRUE(FuncoesGerais::EncerrarPeriodo);
    ScriptedMessageBoxes::current().clear();
    bool mostrado = false;
    QTimer vigia;
    vigia.setInterval(5);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!d || !d->isVisible() || d->objectName() != u8("fmDLEncerrarPeriodo")) return;
        vigia.stop();
        mostrado = true;
        EXPECT_EQ(d->windowTitle(), u8("Encerrar Período"));
        d->reject();
    });
    vigia.start();
    EXPECT_FALSE(FuncoesGerais::EncerrarPeriodo(TDateTime::encode(2009, 2, 1)));
    EXPECT_TRUE(mostrado);
    EXPECT_TRUE(ScriptedMessageBoxes::current().texts().isEmpty()) << ScriptedMessageBoxes::current().texts().join(u'\n').toStdString();
}

// The records layer's account operations open the finance subsystem's windows: an account
// inserted through EditarConta reaches the installed finance services with its preset fields,
// a view asks for the plain "Contas" dialog, and without finance installed the operator is
// told the window is not available.
TEST_P(Ganchos, AccountOperationsOfTheRecordsLayerReachTheFinanceServices)
{
    struct Financeiro : Financas::TServicos {
        QStringList chamadas;
        bool InsereConta(const QStringList &campos, const QVariantList &valores, qint32 &conta) override
        {
            QStringList v;
            for (const QVariant &valor : valores) v << valor.toString();
            chamadas << u8("insere ") + campos.join(u',') + u8(" = ") + v.join(u',');
            conta = 123;
            return true;
        }
        bool VisualizaConta(qint32 conta, const QString &titulo, const QColor &cor) override
        {
            chamadas << u8("vê %1 %2 %3").arg(conta).arg(titulo).arg(cor.isValid() ? u8("colorido") : u8("sem cor"));
            return false;
        }
    };
    struct Volta {
        ~Volta()
        {
            Financas::InstalaServicos(nullptr);
            FuncoesBusca::JanelasDeContas = {};
        }
    } volta;
    auto servicos = std::make_unique<Financeiro>();
    Financeiro *financeiro = servicos.get();
    Financas::InstalaServicos(std::move(servicos));

    EXPECT_EQ(FuncoesBusca::EditarConta(nullptr, QVariant(), 1, u8("Natureza;ValorDaConta"), QVariantList{1, 10},
                                        FuncoesBusca::ocInserir),
              123);
    EXPECT_EQ(FuncoesBusca::EditarConta(nullptr, 0, 1, {}, {}, FuncoesBusca::ocVisualizar), 0);
    EXPECT_EQ(financeiro->chamadas, (QStringList{u8("insere Natureza,ValorDaConta = 1,10"), u8("vê 0 Contas sem cor")}));

    Financas::InstalaServicos(nullptr);
    EXPECT_EQ(MessageOf([] { FuncoesBusca::EditarConta(nullptr, QVariant(), 1, {}, {}, FuncoesBusca::ocInserir); }),
              u8("Desculpe, a janela 'Contas' ainda não está disponível nesta versão do sistema."));
}

// The About box opens by its class name, modally, on the program's database: the server and
// the catalogue on PostgreSQL, the file on SQLite. OK closes it confirmed.
TEST_P(Ganchos, TheAboutBoxOpensByNameAndShowsTheDatabase)
{
    ASSERT_TRUE(Janelas::Registrada(u8("T_fmSobre")));
    QString conexao, versao;
    TVigia<T_fmSobre> vigia(false, [&](T_fmSobre *sobre) {
        conexao = sobre->dtConexao->text();
        versao = sobre->dtVersao->text();
        sobre->buOK->click();
    });
    EXPECT_EQ(Janelas::Abre(u8("T_fmSobre")), 1);
    EXPECT_TRUE(versao.startsWith(Funcoes::InfoSessao().VersaoDoArquivo + u8(" de "))) << versao.toStdString();
    const QString cs = TConnection::Default()->ConnectionString();
    if (GetParam() == prPostgreSQL) {
        QString servidor = qEnvironmentVariable("PGHOST");
        if (qEnvironmentVariableIsSet("PGPORT")) servidor += u':' + qEnvironmentVariable("PGPORT");
        EXPECT_EQ(conexao, servidor + u'\\' + Funcoes::StrParamValue(cs, u8("Initial Catalog"))) << cs.toStdString();
    } else {
        EXPECT_TRUE(conexao.endsWith(u8("/dados.db"))) << conexao.toStdString();
        EXPECT_TRUE(QFileInfo::exists(conexao)) << conexao.toStdString();
    }
}

// E-mail: the wait window shows the message being sent (its markup escaped), an old database's
// scrambled password is read through the security scrambler, and the audit address reaches
// the cached settings.
TEST_P(Ganchos, MailShowsTheWaitWindowReadsTheOldScrambledPasswordAndGivesTheAuditAddress)
{
    struct Volta {
        ~Volta()
        {
            FuncoesEmail::SetProgresso({});
            FuncoesEmail::SetPausa({});
            FuncoesEmail::SetRedirecionamentos({});
            Funcoes::SetEMailAuditoriaReader({});
            Funcoes::SetEMailSenhaAntigaReader({});
        }
    } volta;
    Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, u8("EMAIL"),
                               u8("Remetente_Nome=<Bar>;Remetente_Email=caixa@bar.com.br;Servidor_SMTP=127.0.0.1;"
                                  "Servidor_SMTP_Porta=25;Servidor_Conta=caixa;Auditoria_Email=auditoria@bar.com.br;"
                                  "Servidor_Senha=")
                                   + Funcoes::CriptoStr255(u8("antiga")));
    Funcoes::TEMail_Sender s;
    Funcoes::Default_Email(s);
    EXPECT_EQ(s.Servidor_Senha, u8("antiga"));
    EXPECT_EQ(Funcoes::EMailDestino(u8("9.99")), u8("auditoria@bar.com.br"));

    SmtpSink sink({SmtpSink::Tls::Nenhum, false, {u8("MAIL")}});
    FuncoesEmail::SetRedirecionamentos({sink.redirecionamento(25)});
    QString titulo, texto;
    FuncoesEmail::SetPausa([&](int) {
        if (T_fmAguarde *w = fmAguarde::Window()) {
            titulo = w->windowTitle();
            texto = w->lbMensagem->text();
        }
    });
    QString msg;
    EXPECT_TRUE(FuncoesEmail::Send_Mail(s, u8("cliente@x.com"), u8("Teste"), {}, u8("corpo"), msg, {}, true));
    EXPECT_EQ(titulo, u8("E-mail: Teste"));
    EXPECT_TRUE(texto.contains(u8("&lt;Bar&gt;")) && !texto.contains(u8("<Bar>"))) << texto.toStdString();
    EXPECT_EQ(fmAguarde::Window(), nullptr);
    EXPECT_EQ(sink.mensagens().size(), 1);
}

// "..." of the printers register opens the printer settings dialog on the description and
// takes back what OK builds from it.
TEST_P(Ganchos, ThePrintersRegisterEditsTheDescriptionInTheSettingsDialog)
{
    ASSERT_TRUE(dbImpressoras::ConfigImpressora);
    QString porta;
    bool shown = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        ADD_FAILURE() << "the settings dialog did not close";
        if (auto *dialog = OpenWindow<T_fmDLConfigImpressora>()) dialog->reject();
    });
    guard.start(10000);
    QTimer starter;
    starter.setInterval(5);
    QObject::connect(&starter, &QTimer::timeout, [&] {
        auto *dialog = OpenWindow<T_fmDLConfigImpressora>();
        if (!dialog) return;
        starter.stop();
        shown = true;
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        porta = dialog->cbPorta->currentText();
        Teclado::Pressiona(Qt::Key_F12);
        if (dialog->isVisible()) dialog->reject();
    });
    starter.start();
    const QString descricao = dbImpressoras::ConfigImpressora(u8("COM2;EJETAR=4;DRIVER=bematech"), false);
    EXPECT_TRUE(shown);
    EXPECT_EQ(porta, u8("COM2"));
    EXPECT_EQ(descricao, u8("COM2;DRIVER=BEMATECH;EJETAR=4"));
}

// In the program a user sees the menu items his groups grant and no other, and an
// authorisation opens the dialog "Autenticação".
TEST_P(Ganchos, RightsFilterTheMainMenuAndAnAuthorisationOpensItsDialog)
{
    conn().Execute(u8("INSERT INTO Regras (Código, Descrição) VALUES (2, 'CAIXAS')"));
    conn().Execute(u8("INSERT INTO Regras_Direitos (Regra, Aplicativo, Opção, Direito_0, Direito_1) VALUES (2, 1, 'meTabBancos', 1, 1)"));
    addUser(11, QStringLiteral("JOAO"), {{2, 0}});
    logIn(QStringLiteral("JOAO"));
    struct Volta {
        ~Volta()
        {
            DataBaseForm::ClearDataForms();
            fm::SetMainForm(nullptr);
        }
    } volta;
    std::unique_ptr<T_fmPR> principal = Programa::CriaJanelaPrincipal();
    const auto item = [&](const char *name) { return principal->findChild<QAction *>(QString::fromLatin1(name)); };
    ASSERT_NE(item("meTabBancos"), nullptr);
    ASSERT_NE(item("meTabCategorias"), nullptr);
    EXPECT_TRUE(item("meTabBancos")->isVisible());
    EXPECT_FALSE(item("meTabCategorias")->isVisible());
    EXPECT_FALSE(item("meTabCategorias")->isEnabled());
    EXPECT_EQ(TDireitos::MenuAccess(u8("meTabBancos")), 3);

    QString titulo;
    TVigia<T_fmDLSenha> vigia(false, [&](T_fmDLSenha *dialogo) {
        titulo = dialogo->windowTitle();
        dialogo->buCancelar->click();
    });
    EXPECT_FALSE(fmDLSenha::SabeDaSenha(u8("Vendas"), u8("Desconto"), u8("Mesa 5"), u8("opVendasDsc")));
    EXPECT_EQ(titulo, u8("Autenticação"));
    EXPECT_TRUE(conn().Select(u8("SELECT Código FROM Auditoria")).rows.isEmpty());
}

// The audit trail's dialogs open by their class names, modally, on the program's database;
// Cancel closes each without a report.
TEST_P(Ganchos, TheAuditDialogsOpenByName)
{
    const struct {
        const char *classe;
        const char *titulo;
    } casos[] = {{"T_fmDLAuditoria", "Auditoria"},
                 {"T_fmDLConexoes", "Conexões"},
                 {"T_fmDLAuditoriaConfiguracoes", "Configurações de Auditoria"}};
    for (const auto &c : casos) {
        const QString classe = QString::fromLatin1(c.classe);
        ASSERT_TRUE(Janelas::Registrada(classe)) << c.classe;
        QString aberta, titulo;
        TVigia<TOkCancelDialog> vigia(true, [&](TOkCancelDialog *janela) {
            aberta = QString::fromLatin1(janela->metaObject()->className());
            titulo = janela->windowTitle();
            janela->buCancelar->click();
        });
        EXPECT_EQ(Janelas::Abre(classe), 0) << c.classe;
        EXPECT_EQ(aberta, classe);
        EXPECT_EQ(titulo, u8(c.titulo));
    }
}

// Every user finds "Mensagens" on the main menu; it opens the mailbox as a child window of the
// main window, listing what the user received.
// The cash position dialog and viewer open by class name, and the dialog reports through the
// position report: a typed list of sessions reaches it as that list.
TEST_P(Ganchos, TheCashPositionDialogAndViewerAreRegisteredAndReportThroughThePositionReport)
{
    EXPECT_TRUE(Janelas::Registrada(QStringLiteral("T_fmDIPosicaoDoCaixa")));
    EXPECT_TRUE(Janelas::Registrada(QStringLiteral("T_ImpressoraDoCaixa_TLView")));
    ASSERT_TRUE(fmDIPosicaoDoCaixa::GeraPosicao);
    TOpcoesDaPosicao opcoes;
    opcoes.DetalhamentoDaSessao = true;
    QString texto, erro;
    // The empty database has no cash payment form: the real report says so (a stand-in would not).
    try {
        fmDIPosicaoDoCaixa::GeraPosicao(40, 0, {98765}, 0, 0, 0, QString(), TDateTime(), TDateTime(), opcoes, texto);
    } catch (const std::exception &e) {
        erro = QString::fromUtf8(e.what());
    }
    EXPECT_TRUE(erro.contains(u8("forma de pagamento da espécie 'Dinheiro'"))) << qPrintable(erro);
}

TEST_P(Ganchos, TheMailboxOpensFromTheMenuAsAChildWindow)
{
    conn().Execute(u8("INSERT INTO Regras (Código, Descrição) VALUES (2, 'CAIXAS')"));
    addUser(11, QStringLiteral("JOAO"), {{2, 0}});
    addUser(12, QStringLiteral("MARIA"), {{2, 0}});
    conn().Execute(u8("INSERT INTO Mensagens (Remetente, Destinatário, Assunto, Lida) VALUES (12, 11, 'Troco', 0)"));
    logIn(QStringLiteral("JOAO"));
    struct Volta {
        ~Volta()
        {
            DataBaseForm::ClearDataForms();
            fm::SetMainForm(nullptr);
        }
    } volta;
    std::unique_ptr<T_fmPR> principal = Programa::CriaJanelaPrincipal();
    principal->show();
    principal->tmPrincipal->stop();
    ASSERT_TRUE(Janelas::Registrada(u8("T_fmDLMensagens")));
    EXPECT_TRUE(principal->meArqMensagens->isVisible());
    principal->meArqMensagens->trigger();
    T_fmDLMensagens *caixa = nullptr;
    for (QWidget *w : principal->ChildForms())
        if (auto *m = qobject_cast<T_fmDLMensagens *>(w)) caixa = m;
    ASSERT_NE(caixa, nullptr);
    EXPECT_EQ(caixa->windowTitle(), u8("Mensagens"));
    ASSERT_EQ(caixa->lvMensagens->topLevelItemCount(), 1);
    EXPECT_EQ(caixa->lvMensagens->topLevelItem(0)->text(T_fmDLMensagens::colQuem), u8("MARIA"));
    principal->meArqMensagens->trigger();
    int abertas = 0;
    for (QWidget *w : principal->ChildForms()) abertas += qobject_cast<T_fmDLMensagens *>(w) ? 1 : 0;
    EXPECT_EQ(abertas, 1) << "the one open is brought forward";
    principal.reset();
}

// The registers of customers, suppliers and sellers, the occurrences and the agenda are
// registered by class name, so their menu items and buttons enable and open them as child
// windows; "E-Mail" opens the composition dialog.
TEST_P(Ganchos, TheCustomerWindowsOpenFromTheirMenuItems)
{
    addUser(10, QStringLiteral("MARIA"), {{1, 0}});
    logIn(QStringLiteral("MARIA"));
    struct Volta {
        ~Volta()
        {
            DataBaseForm::ClearDataForms();
            fm::SetMainForm(nullptr);
        }
    } volta;
    std::unique_ptr<T_fmPR> principal = Programa::CriaJanelaPrincipal();
    principal->show();
    principal->tmPrincipal->stop();
    const std::pair<const char *, const char *> itens[] = {
        {"acClientes", "T_fmCNFavorecidosClientes_DL"}, {"acFornecedores", "T_fmCNFavorecidosFornecedores"},
        {"meCadVendedores", "T_fmCNFavorecidosVendedores"}, {"meCadOcorrencias", "T_grOcorrencias"},
        {"acAgenda", "T_fmAgenda"}};
    for (const auto &[nome, classe] : itens) {
        SCOPED_TRACE(nome);
        ASSERT_TRUE(Janelas::Registrada(QString::fromLatin1(classe)));
        auto *item = principal->findChild<QAction *>(QString::fromLatin1(nome));
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        QApplication::processEvents();
        bool aberta = false;
        // The restaurant's edition opens its own sellers' variant.
        for (QWidget *w : principal->ChildForms()) aberta |= w->inherits(classe);
        EXPECT_TRUE(aberta);
        principal->mdiArea->closeAllSubWindows();
        QApplication::processEvents();
    }
    ASSERT_TRUE(Janelas::Registrada(u8("T_fmDLEMail")));
    auto *email = principal->findChild<QAction *>(QStringLiteral("acEMail"));
    ASSERT_NE(email, nullptr);
    EXPECT_TRUE(email->isEnabled());
    EXPECT_TRUE(ScriptedMessageBoxes::current().shown().isEmpty()) << ScriptedMessageBoxes::current().texts().join(u'\n').toStdString();
    principal.reset();
}

// "Transferir cheques" shows and opens the cheque deposit, whose file reaches the bank's check
// digits through the hooks the program fills; the customer register's "Negociar" reaches the
// renegotiation of finance.
TEST_P(Ganchos, TheChequeDepositOpensFromItsMenuAndTheRegisterNegotiatesThroughFinance)
{
    addUser(10, QStringLiteral("MARIA"), {{1, 0}});
    logIn(QStringLiteral("MARIA"));
    struct Volta {
        ~Volta()
        {
            DataBaseForm::ClearDataForms();
            fm::SetMainForm(nullptr);
        }
    } volta;
    std::unique_ptr<T_fmPR> principal = Programa::CriaJanelaPrincipal();
    principal->show();
    principal->tmPrincipal->stop();
    ASSERT_TRUE(Janelas::Registrada(u8("T_fmDLTransferencia_CH")));
    auto *item = principal->findChild<QAction *>(QStringLiteral("meMovTransferirCheques"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isVisible());
    ASSERT_TRUE(item->isEnabled());
    bool aberta = false;
    JanelaModal::Com<T_fmDLTransferencia_CH>([&] { item->trigger(); },
                                             [&](T_fmDLTransferencia_CH *w) {
                                                 aberta = w->windowTitle() == u8("Transferir Cheques");
                                                 w->reject();
                                             });
    EXPECT_TRUE(aberta);
    ASSERT_TRUE(GanchosDeCobranca::DVAgencia && GanchosDeCobranca::DVConta && GanchosDeCobranca::DVAgencia_Conta);
    EXPECT_EQ(GanchosDeCobranca::DVConta_(1, 1234, 56789), BankUtils::DVConta(1, 1234, 56789));
    EXPECT_TRUE(bool(T_fmCNFavorecidosClientes::Negociar));
    // the finance reports print a payee's position and the debtors on the customer layouts
    EXPECT_TRUE(bool(fmDIReceitas::PosicaoFinanceira));
    EXPECT_TRUE(bool(fmDICobrancas::ClientesDevedores));
    EXPECT_TRUE(ScriptedMessageBoxes::current().shown().isEmpty()) << ScriptedMessageBoxes::current().texts().join(u'\n').toStdString();
    principal.reset();
}

// "Vendas" (F6) shows once the open-tabs screen is registered, and opens it as the one child
// window; pressed again it brings the same one forward.
TEST_P(Ganchos, SalesOpensTheOpenTabsScreen)
{
    addUser(10, QStringLiteral("MARIA"), {{1, 0}});
    logIn(QStringLiteral("MARIA"));
    ImpressoraDoCaixa::Instala(std::make_unique<TInterfaceDoCaixa>());
    struct Volta {
        ~Volta()
        {
            DataBaseForm::ClearDataForms();
            fm::SetMainForm(nullptr);
            ImpressoraDoCaixa::Libera();
        }
    } volta;
    std::unique_ptr<T_fmPR> principal = Programa::CriaJanelaPrincipal();
    principal->show();
    principal->tmPrincipal->stop();
    ASSERT_TRUE(Janelas::Registrada(u8("T_fmDSPreVendas")));
    auto *vendas = principal->findChild<QAction *>(QStringLiteral("acVendas"));
    ASSERT_NE(vendas, nullptr);
    EXPECT_TRUE(vendas->isVisible());
    ASSERT_TRUE(vendas->isEnabled());
    for (int vez = 0; vez < 2; ++vez) vendas->trigger();
    int telas = 0;
    for (QWidget *w : principal->ChildForms()) telas += qobject_cast<T_fmDSPreVendas *>(w) ? 1 : 0;
    EXPECT_EQ(telas, 1);
    EXPECT_TRUE(ScriptedMessageBoxes::current().shown().isEmpty()) << ScriptedMessageBoxes::current().texts().join(u'\n').toStdString();
    principal.reset();
}

// The restaurant's registers of service numbers and order notes show in the main window's
// menus once registered and open as its child windows; the screen's printed message opens by
// its class name.
TEST_P(Ganchos, TheServicePointsAndOrderNotesItemsShowAndOpenTheirRegisters)
{
    addUser(10, QStringLiteral("MARIA"), {{1, 0}});
    logIn(QStringLiteral("MARIA"));
    struct Volta {
        ~Volta()
        {
            DataBaseForm::ClearDataForms();
            fm::SetMainForm(nullptr);
        }
    } volta;
    std::unique_ptr<T_fmPR> principal = Programa::CriaJanelaPrincipal();
    principal->show();
    principal->tmPrincipal->stop();
    QApplication::processEvents();
    EXPECT_TRUE(Janelas::Registrada(u8("T_fmDSPreVendasEnviarMensagem")));
    const struct {
        const char *item, *classe, *titulo;
    } casos[] = {{"meAtendimentos", "T_fmDBAtendimentos", "Atendimentos"},
                 {"meTabObservacoes", "T_fmDBObservacoes", "Observações"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.item);
        ASSERT_TRUE(Janelas::Registrada(QString::fromLatin1(c.classe)));
        QAction *item = principal->findChild<QAction *>(QString::fromLatin1(c.item));
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isVisible());
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        QApplication::processEvents();
        QWidget *aberta = nullptr;
        for (QWidget *w : principal->ChildForms())
            if (QString::fromLatin1(w->metaObject()->className()) == QString::fromLatin1(c.classe)) aberta = w;
        ASSERT_NE(aberta, nullptr);
        EXPECT_TRUE(aberta->windowTitle().startsWith(u8(c.titulo))) << aberta->windowTitle().toStdString();
    }
    EXPECT_TRUE(ScriptedMessageBoxes::current().shown().isEmpty()) << ScriptedMessageBoxes::current().texts().join(u'\n').toStdString();
    principal->mdiArea->closeAllSubWindows();
    QApplication::processEvents();
    principal.reset();
}

TEST_P(Ganchos, TheTEFComponentIsThereWithTEFInUseAndAFiscalCashPrinterOnly)
{
    struct TFiscal : TInterfaceDoCaixa {
        bool EhFiscal() const override { return true; }
    };
    EXPECT_EQ(Caixa::TEFComp(), nullptr);
    ImpressoraDoCaixa::Instala(std::make_unique<TFiscal>());
    EXPECT_EQ(Caixa::TEFComp(), nullptr);
    Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, QStringLiteral("TEF"), 1);
    Funcoes::ResetConfig();
    EXPECT_NE(dynamic_cast<TEF::TTEFOperacoes *>(Caixa::TEFComp()), nullptr);
    ImpressoraDoCaixa::Instala(std::make_unique<TInterfaceDoCaixa>());
    EXPECT_EQ(Caixa::TEFComp(), nullptr);
    TEF::LiberaTEF();
    Caixa::InstalaTEF({});
}

// "Permissões" of the security menu opens "Segurança" for an administrator, and "Nova Senha"
// opens for every user; each is the registered window, shown modally, and Cancel closes it.
TEST_P(Ganchos, TheSecurityMenuOpensUsersAndGroupsAndTheNewPasswordDialog)
{
    conn().Execute(u8("INSERT INTO Regras (Código, Descrição) VALUES (1, 'ADMINISTRADORES')"));
    addUser(10, QStringLiteral("MARIA"), {{1, 0}});
    logIn(QStringLiteral("MARIA"));
    struct Volta {
        ~Volta()
        {
            DataBaseForm::ClearDataForms();
            fm::SetMainForm(nullptr);
        }
    } volta;
    std::unique_ptr<T_fmPR> principal = Programa::CriaJanelaPrincipal();
    const struct {
        QAction *item;
        const char *classe;
        const char *titulo;
    } casos[] = {{principal->meArqSegPermissoes, "T_fmDLSeguranca", "Segurança"},
                 {principal->meArqSegNovaSenha, "T_fmDLNovaSenha", "Nova Senha"}};
    for (const auto &c : casos) {
        ASSERT_TRUE(c.item->isVisible()) << c.classe;
        QString aberta, titulo;
        TVigia<TOkCancelDialog> vigia(true, [&](TOkCancelDialog *janela) {
            aberta = QString::fromLatin1(janela->metaObject()->className());
            titulo = janela->windowTitle();
            janela->buCancelar->click();
        });
        c.item->trigger();
        EXPECT_EQ(aberta, QString::fromLatin1(c.classe));
        EXPECT_EQ(titulo, u8(c.titulo));
    }
    EXPECT_TRUE(ScriptedMessageBoxes::current().shown().isEmpty());
    principal.reset();
}

// The branches and computers registers open from "Tabelas" as child windows of the main
// window, and "Parâmetros" opens the restaurant edition's dialog modally.
TEST_P(Ganchos, TheBranchesComputersAndParametersOpenFromTheMenu)
{
    conn().Execute(u8("INSERT INTO Parâmetros (Código, PercentualDeJuros) VALUES (1, 2)"));
    addUser(10, QStringLiteral("MARIA"), {{1, 0}});
    logIn(QStringLiteral("MARIA"));
    struct Volta {
        ~Volta()
        {
            DataBaseForm::ClearDataForms();
            fm::SetMainForm(nullptr);
        }
    } volta;
    std::unique_ptr<T_fmPR> principal = Programa::CriaJanelaPrincipal();
    principal->show();
    principal->tmPrincipal->stop();
    const auto item = [&](const char *name) { return principal->findChild<QAction *>(QString::fromLatin1(name)); };
    const auto aberta = [&](const QMetaObject &classe) -> QWidget * {
        for (QWidget *w : principal->ChildForms())
            if (classe.cast(w)) return w;
        return nullptr;
    };
    for (const char *nome : {"meTabUnidades", "meTabComputadores"}) {
        ASSERT_NE(item(nome), nullptr) << nome;
        EXPECT_TRUE(item(nome)->isVisible()) << nome;
        item(nome)->trigger();
    }
    QWidget *unidades = aberta(T_fmDBUnidades::staticMetaObject);
    QWidget *computadores = aberta(T_fmDBComputadores::staticMetaObject);
    ASSERT_NE(unidades, nullptr);
    ASSERT_NE(computadores, nullptr);
    EXPECT_EQ(unidades->windowTitle().section(u' ', 0, 0), u8("Unidades"));
    EXPECT_EQ(computadores->windowTitle().section(u' ', 0, 0), u8("Computadores"));

    QString classe, titulo, juros;
    TVigia<T_fmPA> vigia(true, [&](T_fmPA *janela) {
        classe = QString::fromLatin1(janela->metaObject()->className());
        titulo = janela->windowTitle();
        juros = janela->edPercentualDeJuros->text();
        janela->buCancelar->click();
    });
    ASSERT_NE(item("meArqParametros"), nullptr);
    item("meArqParametros")->trigger();
    EXPECT_EQ(classe, u8("T_fmPARestaurante"));
    EXPECT_EQ(titulo, u8("Restaurante"));
    EXPECT_FALSE(juros.isEmpty());
    principal.reset();
}

// The replication packages' dialogs open by their class names; Cancel closes each without
// writing anything.
TEST_P(Ganchos, TheReplicationPackageDialogsOpenByName)
{
    const struct {
        const char *classe;
        const char *titulo;
    } casos[] = {{"T_dlReplica_Exportar", "Exportar"}, {"T_dlReplica_Importar", "Importar"}};
    for (const auto &c : casos) {
        const QString classe = QString::fromLatin1(c.classe);
        ASSERT_TRUE(Janelas::Registrada(classe)) << c.classe;
        QString aberta, titulo;
        TVigia<TOkCancelDialog> vigia(true, [&](TOkCancelDialog *janela) {
            aberta = QString::fromLatin1(janela->metaObject()->className());
            titulo = janela->windowTitle();
            janela->buCancelar->click();
        });
        EXPECT_EQ(Janelas::Abre(classe), 0) << c.classe;
        EXPECT_EQ(aberta, classe);
        EXPECT_EQ(titulo, u8(c.titulo));
    }
}

// The procedures of the file menu open their windows for an administrator: the settings
// editor, the SQL console, the visit slip and the rooms import. A cashier gets the console
// refused with a sentence instead of the window.
TEST_P(Ganchos, TheProceduresOpenTheAdministratorsToolsTheVisitSlipAndTheRoomsImport)
{
    conn().Execute(u8("INSERT INTO Regras (Código, Descrição) VALUES (1, 'ADMINISTRADORES')"));
    conn().Execute(u8("INSERT INTO Regras (Código, Descrição) VALUES (2, 'CAIXAS')"));
    addUser(10, QStringLiteral("MARIA"), {{1, 0}});
    addUser(11, QStringLiteral("BETO"), {{2, 0}});
    Funcoes::WriteSystemConfig(0, QStringLiteral("AMBIENTES"), QStringLiteral("1"), u8("Salão"));
    logIn(QStringLiteral("MARIA"));
    struct Volta {
        ~Volta()
        {
            DataBaseForm::ClearDataForms();
            fm::SetMainForm(nullptr);
        }
    } volta;
    std::unique_ptr<T_fmPR> principal = Programa::CriaJanelaPrincipal();
    const auto item = [&](const char *name) { return principal->findChild<QAction *>(QString::fromLatin1(name)); };
    const struct {
        const char *item;
        const char *classe;
        const char *titulo;
    } casos[] = {{"meArqProConfigs", "T_fmDLConfigs", "Configurações dos computadores"},
                 {"meArqProSQL", "T_fmDLSQL", "SQL"},
                 {"meArqProcFichas", "T_fmDLFichas", "Fichas"},
                 {"meArqProAmbientes", "T_dlAtivarAmbientes", "Importar ambientes"}};
    for (const auto &c : casos) {
        QAction *acao = item(c.item);
        ASSERT_NE(acao, nullptr) << c.item;
        QString aberta, titulo;
        TVigia<T_fm> vigia(true, [&](T_fm *janela) {
            aberta = QString::fromLatin1(janela->metaObject()->className());
            titulo = janela->windowTitle();
            janela->reject();
        });
        acao->trigger();
        EXPECT_EQ(aberta, QString::fromLatin1(c.classe));
        EXPECT_EQ(titulo, u8(c.titulo));
    }
    EXPECT_TRUE(ScriptedMessageBoxes::current().shown().isEmpty()) << ScriptedMessageBoxes::current().texts().join(u'|').toStdString();
    principal.reset();

    // A cashier whose menu showed the item would still get no console.
    logIn(QStringLiteral("BETO"));
    EXPECT_EQ(MessageOf([] { Janelas::Abre(QStringLiteral("T_fmDLSQL")); }),
              u8("Desculpe, somente um administrador pode usar esta janela."));
}

// Backups: the start-up check and the main window's wait are wired, the synchronisation's copy
// goes to the program's folder of backups, and "Backups" of the menu opens the schedule.
TEST_P(Ganchos, TheBackupsAreCheckedAtStartUpCopiedBeforeASynchronisationAndScheduledFromTheMenu)
{
    ASSERT_TRUE(T_dm::VerificaBackups);
    ASSERT_TRUE(T_fmPR::RunningBackups);
    EXPECT_EQ(T_fmPR::RunningBackups(), 0);
    QDir(Backups::PastaPadrao()).removeRecursively();
    DataBaseCompare::DoBackup();
    EXPECT_EQ(QDir(Backups::PastaPadrao()).entryList(QDir::Files).size(), 1);
    QDir(Backups::PastaPadrao()).removeRecursively();

    addUser(10, QStringLiteral("MARIA"), {{1, 0}});
    logIn(QStringLiteral("MARIA"));
    struct Volta {
        ~Volta()
        {
            DataBaseForm::ClearDataForms();
            fm::SetMainForm(nullptr);
        }
    } volta;
    std::unique_ptr<T_fmPR> principal = Programa::CriaJanelaPrincipal();
    principal->show();
    principal->tmPrincipal->stop();
    QAction *backups = principal->findChild<QAction *>(QStringLiteral("meArqBackups"));
    ASSERT_NE(backups, nullptr);
    QString classe, titulo;
    TVigia<T_fmDLBackup> vigia(true, [&](T_fmDLBackup *janela) {
        classe = QString::fromLatin1(janela->metaObject()->className());
        titulo = janela->windowTitle();
        janela->buCancelar->click();
    });
    backups->trigger();
    EXPECT_EQ(classe, u8("T_fmDLBackup"));
    EXPECT_EQ(titulo, u8("Backup's (Cópias de segurança)"));
    principal.reset();
}

// The cancellation of a launch describes it as the till does: the description closes with the
// launch's total line at the printer's width.
TEST_P(Ganchos, TheCancellationDescribesTheLaunchAsTheTillDoes)
{
    if (IsSkipped()) return;
    conn().Execute(u8("INSERT INTO Lançamentos (Código, Unidade) VALUES (20000, 1)"));
    const QStringList linhas = ImpressoraDoCaixa::DescricaoDoLancamento(48, 20000).split(u8("\r\n"));
    ASSERT_FALSE(linhas.isEmpty());
    EXPECT_EQ(linhas.last(), u8("Total Geral:") + QString(24, u' ') + u8("-") + QString(10, u' ') + u8("-"));
}

// The cash printer's Lancamentos and Permuta open the cash entries and barter dialogs, which the
// program registers by class name.
TEST_P(Ganchos, TheCashPrinterOpensTheCashEntriesAndBarterDialogs)
{
    ASSERT_TRUE(Janelas::Registrada(ImpressoraDoCaixa::ClasseLancamentos));
    ASSERT_TRUE(Janelas::Registrada(ImpressoraDoCaixa::ClassePermuta));
    Funcoes::InfoSessao().TrocaUsuario(QStringLiteral("7"), u8("MARIA"), 1);
    auto caixa = std::make_unique<TImpressoraDoCaixa_MT>(1, 0, QStringLiteral("MEM:"), 1);
    caixa->Sessao = 1;
    caixa->AberturaDaSessao = TDateTime::now();
    TCustomImpressoraDoCaixa *impressora = caixa.get();
    ImpressoraDoCaixa::Instala(std::move(caixa));
    QString lancamentos, permuta;
    {
        TVigia<T_ImpressoraDoCaixa_TLLancamentos2> vigia(true, [&](T_ImpressoraDoCaixa_TLLancamentos2 *janela) {
            lancamentos = janela->windowTitle();
            janela->reject();
        });
        impressora->Lancamentos();
    }
    {
        TVigia<T_ImpressoraDoCaixa_TLPermuta> vigia(true, [&](T_ImpressoraDoCaixa_TLPermuta *janela) {
            permuta = janela->windowTitle();
            janela->reject();
        });
        impressora->Permuta();
    }
    EXPECT_EQ(lancamentos, u8("Lançamentos no Caixa"));
    EXPECT_EQ(permuta, u8("Permuta"));
    Funcoes::InfoSessao().TrocaUsuario({}, {}, 0);
}

// The cash position ends with the counts and listings the program installs (the price list
// prints whatever the sessions), and the sessions list opens by name as a child window.
TEST_P(Ganchos, TheCashPositionEndsWithItsStatisticsAndTheSessionsListOpensByName)
{
    conn().Execute(u8("INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie) VALUES "
                      "(1, 'DINHEIRO', 'DIN', 1), (9, 'A DEFINIR', 'ADF', 9)"));
    conn().Execute(u8("INSERT INTO Categorias (Código, Descrição) VALUES (1, 'BEBIDAS')"));
    conn().Execute(u8("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda) "
                      "VALUES (7, 'CHOPE', 'P', 1, 'UN', 'UN', 6.5)"));
    FuncoesInfo::FinalizaFuncoesInfo();
    FuncoesGerais::Esvazia();
    TOpcoesDaPosicao opcoes;
    opcoes.TabelaDePrecos = true;
    QString texto;
    ImpressoraDoCaixa::GetPosicaoDoCaixa(40, 0, QList<qint32>{}, 0, 0, 0, QString(), TDateTime(), TDateTime(), opcoes,
                                         texto);
    EXPECT_TRUE(texto.contains(u8("TABELA DE PRECOS"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(u8("0007 CHOPE"))) << texto.toStdString();
    FuncoesInfo::FinalizaFuncoesInfo();
    FuncoesGerais::Esvazia();

    ASSERT_TRUE(Janelas::Registrada(u8("T_fmDLSessoes")));
    std::unique_ptr<QWidget> janela(Janelas::Cria(u8("T_fmDLSessoes"), nullptr));
    EXPECT_NE(qobject_cast<T_fmDLSessoes *>(janela.get()), nullptr);
}

namespace {

// What of a window an operator could not read whole: the window (its frame in the main
// window's document area) below its minimum size, and each control it shows (buttons, labels,
// boxes, combos, group titles) smaller than its size hint or reaching past a parent that clips
// it. A line edit shows its text by scrolling: only its height counts. A window that fills the
// screen (the document area for a child window) may scroll what the screen cannot hold.
QStringList Recortes(QWidget *janela)
{
    QStringList recortes;
    const auto tamanho = [](const QSize &s) { return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()); };
    QWidget *moldura = janela;
    QSize sala = janela->screen()->availableGeometry().size();
    if (auto *sub = qobject_cast<QMdiSubWindow *>(janela->parentWidget())) {
        moldura = sub;
        sala = sub->mdiArea()->viewport()->size();
    }
    const bool cheia = moldura->width() >= sala.width() || moldura->height() >= sala.height();
    const QSize minimo = moldura->minimumSizeHint().boundedTo(sala);
    if (moldura->width() < minimo.width() || moldura->height() < minimo.height())
        recortes << QStringLiteral("a janela tem ") + tamanho(moldura->size()) + QStringLiteral(", precisa de ") + tamanho(minimo);
    for (QWidget *w : janela->findChildren<QWidget *>()) {
        // A control of no size is there for the keyboard alone.
        if (!w->isVisible() || w->isWindow() || w->maximumWidth() == 0 || w->maximumHeight() == 0) continue;
        const bool texto = qobject_cast<QLineEdit *>(w) != nullptr;
        if (!texto && !qobject_cast<QAbstractButton *>(w) && !qobject_cast<QLabel *>(w) && !qobject_cast<QComboBox *>(w)
            && !qobject_cast<QAbstractSpinBox *>(w) && !qobject_cast<QGroupBox *>(w))
            continue;
        // The parts of a combo or a spin box follow their owner.
        if (qobject_cast<QComboBox *>(w->parentWidget()) || qobject_cast<QAbstractSpinBox *>(w->parentWidget())
            || qobject_cast<QLineEdit *>(w->parentWidget()))
            continue;
        QSize dica = w->sizeHint();
        if (!dica.isValid()) continue;
        if (texto || w->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored) dica.setWidth(0);
        if (w->sizePolicy().verticalPolicy() == QSizePolicy::Ignored) dica.setHeight(0);
        if (auto *rotulo = qobject_cast<QLabel *>(w); rotulo && rotulo->wordWrap()) {
            dica.setWidth(0);
            dica.setHeight(rotulo->heightForWidth(rotulo->width()));
        }
        dica = dica.boundedTo(w->maximumSize());
        const QString nome = QString::fromLatin1(w->metaObject()->className()) + u' '
                             + (w->objectName().isEmpty() ? QStringLiteral("\"") + w->property("text").toString() + u'"'
                                                          : w->objectName());
        if (w->width() < dica.width() || w->height() < dica.height()) {
            recortes << nome + QStringLiteral(" tem ") + tamanho(w->size()) + QStringLiteral(", precisa de ") + tamanho(dica);
            continue;
        }
        for (QWidget *pai = w->parentWidget(); pai && pai != moldura->parentWidget(); pai = pai->parentWidget()) {
            // What a full-screen window's scroll area holds is reached by scrolling it.
            if (cheia && qobject_cast<QAbstractScrollArea *>(pai->parentWidget())) break;
            const QRect area(w->mapTo(pai, QPoint(0, 0)), w->size());
            if (!pai->rect().contains(area)) {
                recortes << nome + QStringLiteral(" passa da borda de ") + QString::fromLatin1(pai->metaObject()->className())
                                + u' ' + pai->objectName();
                break;
            }
            if (pai->isWindow()) break;
        }
    }
    return recortes;
}

// Measures every modal window that shows while it lives (once it has been laid out: at the
// tick after it first appears) and closes it, as an operator would with Esc.
class TMedeModais {
public:
    explicit TMedeModais(std::function<void(QWidget *)> mede) : mede_(std::move(mede))
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible()) return;
            if (modal != visto_) {
                visto_ = modal;
                return;
            }
            visto_ = nullptr;
            mede_(modal);
            if (auto *dialogo = qobject_cast<QDialog *>(modal)) dialogo->reject();
            if (modal->isVisible()) modal->close();
        });
        timer_.start();
    }

private:
    std::function<void(QWidget *)> mede_;
    QTimer timer_;
    QPointer<QWidget> visto_;
};

// This computer as a till whose cash session is closed: every cash dialog would do nothing.
struct CaixaFechado : TInterfaceDoCaixa {
    CaixaFechado()
    {
        Computador = 1;
        Sessao = 0;
    }
};

} // namespace

// Every window the program opens by its class name, and every register of the data-form
// registry, opens as the menus open it (modal, or a child of the main window) at least at the
// size its layout needs: every control and caption it shows is whole.
TEST_P(Ganchos, EveryWindowOpensWholeWithItsControlsAndCaptions)
{
    if (isPostgres()) GTEST_SKIP() << "one engine is enough for the walk";
    addUser(10, QStringLiteral("MARIA"), {{1, 0}});
    logIn(QStringLiteral("MARIA"));
    // the batch of receivables opens only where slips can be issued
    conn().Execute(u8("INSERT INTO FormasDePagamento (Código, Descrição, Ativo, Sigla, Espécie) VALUES (40, 'BOLETO', 1, 'BOL', 4)"));
    struct Volta {
        ~Volta()
        {
            DataBaseForm::ClearDataForms();
            fm::SetMainForm(nullptr);
        }
    } volta;
    std::unique_ptr<T_fmPR> principal = Programa::CriaJanelaPrincipal();
    principal->show();
    principal->tmPrincipal->stop();
    QApplication::processEvents();

    // The registers of the data-form registry open through the window registry; those of
    // subsystems still to come (customers, products, histories...) are not there yet.
    QStringList classes = Janelas::Classes();
    for (const QString &c : DataBaseForm::FormClasses())
        if (!classes.contains(c) && Janelas::Registrada(c)) classes << c;
    ASSERT_TRUE(classes.contains(QStringLiteral("T_fmDBCentrosDeResultado")));
    ASSERT_TRUE(classes.contains(QStringLiteral("T_fmDBUnidades")));

    QStringList falhas, medidas;
    const auto mede = [&](QWidget *janela) {
        const QString classe = QString::fromLatin1(janela->metaObject()->className());
        medidas << classe;
        for (const QString &r : Recortes(janela)) falhas << classe + QStringLiteral(": ") + r;
        // A caption with a letter to press shows its "&" as text unless it names its control.
        static const QRegularExpression letra(QStringLiteral("(^|[^&])&[^&\\s]"));
        for (const QLabel *rotulo : janela->findChildren<QLabel *>())
            if (!rotulo->buddy() && rotulo->textFormat() != Qt::RichText && letra.match(rotulo->text()).hasMatch())
                falhas << classe + QStringLiteral(": o rótulo \"") + rotulo->text() + QStringLiteral("\" não leva a controle algum");
    };
    for (const QString &classe : classes) {
        SCOPED_TRACE(classe.toStdString());
        {
            TMedeModais modais(mede);
            try {
                Janelas::Abre(classe);
            } catch (const Exception &e) {
                falhas << classe + QStringLiteral(" não abriu: ") + e.message();
            }
        }
        QApplication::processEvents();
        for (QWidget *filha : principal->ChildForms()) {
            mede(filha);
            filha->window()->activateWindow();
        }
        principal->mdiArea->closeAllSubWindows();
        QApplication::processEvents();
        while (QWidget *sobra = QApplication::activeModalWidget()) sobra->close();
    }
    EXPECT_TRUE(falhas.isEmpty()) << falhas.join(u'\n').toStdString();
    // Registers whose page shows the tool bar, the spreadsheet button among its tools.
    for (const char *registro : {"T_fmDBCentrosDeResultado", "T_fmDBUnidades", "T_fmDBComputadores"})
        EXPECT_TRUE(medidas.contains(QString::fromLatin1(registro))) << registro << " was not measured";
    principal.reset();
}

// No enabled item of the main window's menus does nothing and says nothing: each opens a
// window or tells why it cannot. Walked on a till whose cash session is closed, where the
// cash dialogs have nothing to show: their items are grey as their tool bar buttons are.
TEST_P(Ganchos, NoEnabledMenuItemDoesNothingAndSaysNothing)
{
    if (isPostgres()) GTEST_SKIP() << "one engine is enough for the walk";
    addUser(10, QStringLiteral("MARIA"), {{1, 0}});
    logIn(QStringLiteral("MARIA"));
    ImpressoraDoCaixa::SetProcura([] { return std::unique_ptr<TInterfaceDoCaixa>(std::make_unique<CaixaFechado>()); });
    struct Volta {
        ~Volta()
        {
            DataBaseForm::ClearDataForms();
            fm::SetMainForm(nullptr);
            T_fmPR::StartProgram = {};
        }
    } volta;
    std::unique_ptr<T_fmPR> principal = Programa::CriaJanelaPrincipal();
    principal->show();
    principal->tmPrincipal->stop();
    QApplication::processEvents();
    ASSERT_NE(ImpressoraDoCaixa::Atual(), nullptr);

    // The items that end this run (log off, leave) are left out: they close the window.
    const QStringList encerram = {QStringLiteral("meArqSair"), QStringLiteral("meArqEfetuarLogoff"),
                                  QStringLiteral("meUsuario")};
    QList<QAction *> itens;
    const std::function<void(const QList<QAction *> &)> colhe = [&](const QList<QAction *> &lista) {
        for (QAction *a : lista) {
            if (a->isSeparator() || !a->isVisible() || !a->isEnabled()) continue;
            if (QMenu *sub = a->menu()) colhe(sub->actions());
            else if (!encerram.contains(a->objectName()) && !a->objectName().isEmpty()) itens << a;
        }
    };
    colhe(principal->menuBar()->actions());
    ASSERT_GT(itens.size(), 20);

    QStringList mudos, vistos;
    ScriptedMessageBoxes &caixas = ScriptedMessageBoxes::current();
    for (QAction *item : itens) {
        SCOPED_TRACE(item->objectName().toStdString());
        if (!item->isEnabled()) continue;   // another item's window changed what it may do
        const qsizetype mensagens = caixas.shown().size();
        int modais = 0;
        {
            TMedeModais medeModais([&](QWidget *) { ++modais; });
            item->trigger();
            QApplication::processEvents();
        }
        const bool filhas = !principal->ChildForms().isEmpty();
        principal->mdiArea->closeAllSubWindows();
        QApplication::processEvents();
        while (QWidget *sobra = QApplication::activeModalWidget()) sobra->close();
        vistos << item->objectName();
        if (modais == 0 && !filhas && caixas.shown().size() == mensagens)
            mudos << item->objectName() + QStringLiteral(" (\"") + item->text() + QStringLiteral("\")");
    }
    EXPECT_TRUE(mudos.isEmpty()) << mudos.join(u'\n').toStdString();
    for (const char *nome : {"meArqCxaPosicaoDoCaixa", "meArqCxaLancamentos", "meArqCxaPermuta"}) {
        QAction *item = principal->findChild<QAction *>(QString::fromLatin1(nome));
        ASSERT_NE(item, nullptr) << nome;
        EXPECT_TRUE(item->isVisible()) << nome;
        EXPECT_FALSE(item->isEnabled()) << nome << ": no open cash session";
        EXPECT_EQ(item->statusTip(), u8("Não há caixa aberto neste computador.")) << nome;
    }
    for (const char *nome : {"meAjuSobre", "meArqBackups", "meArqConGerais", "meMovCaiSessoes"})
        EXPECT_TRUE(vistos.contains(QString::fromLatin1(nome))) << nome << " cannot be reached";
    principal.reset();
}
