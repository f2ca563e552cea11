// The restaurant main window on the whole schema, both engines: its own items, and the watcher
// of the sibling application (a script that records its arguments, an injected clock): at
// most one question per interval, No putting it off two minutes, no question while a copy
// runs, the arguments it gets (never a password), and no start from a path others can change.

#include "ScriptedMessageBoxes.h"
#include "SchemaDatabase.h"
#include "TestHelpers.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/values/Funcoes.h"
#include "core/values/Utf8.h"
#include "shell/DataBaseForm.h"
#include "shell/ImpressoraDoCaixa.h"
#include "shell/Janelas.h"
#include "shell/WaitWindows.h"
#include "shell/fm.h"
#include "shell/fmPRRestaurante.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <optional>

namespace {

constexpr quint32 Administradores = 1u | (1u << 1);

struct ImpressoraFalsa : TInterfaceDoCaixa {
    bool fiscal = false;
    int mesas = 0, cardapios = 0;
    bool EhFiscal() const override { return fiscal; }
    void RelatorioDeMesasAbertas() override { ++mesas; }
    void ImprimeCardapio() override { ++cardapios; }
};

} // namespace

class FmPRRestaurante : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(pasta_.isValid());
        session_ = Funcoes::InfoSessao();
        Funcoes::SetApplicationTitle(u8("GestãoBar"));
        fm::UserIsAdministrator = [] { return Funcoes::InfoSessao().Logado && Funcoes::InfoSessao().Administrador(); };
        Funcoes::InfoSessao().TrocaUsuario(QStringLiteral("7"), u8("MARIA"), Administradores);
        Funcoes::InfoSessao().Logado = true;
        now_ = 10'000'000;
        WaitWindows::SetClock([this] { return now_; });
        // The sibling: a script that writes its arguments, one a line, beside itself.
        script_ = QDir(pasta_.path()).filePath(QStringLiteral("pad.sh"));
        argumentos_ = QDir(pasta_.path()).filePath(QStringLiteral("argumentos.txt"));
        QFile f(script_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.tmp'\nmv '%1.tmp' '%1'\n").arg(argumentos_).toUtf8());
        f.close();
        QFile::setPermissions(script_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            delete main_;
            ImpressoraDoCaixa::SetProcura({});
            ImpressoraDoCaixa::Libera();
            DataBaseForm::ClearDataForms();
            WaitWindows::SetClock({});
            fm::UserIsAdministrator = {};
            fm::SetMainForm(nullptr);
            Funcoes::InfoSessao() = session_;
            Funcoes::SetApplicationTitle({});
        }
        SchemaDatabaseTest::TearDown();
    }
    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }

    void impressora(bool fiscal)
    {
        ImpressoraDoCaixa::SetProcura([fiscal] {
            auto p = std::make_unique<ImpressoraFalsa>();
            p->fiscal = fiscal;
            p->Computador = 1;
            p->Sessao = 4;
            return std::unique_ptr<TInterfaceDoCaixa>(std::move(p));
        });
    }
    void configura(const QString &valor)
    {
        Funcoes::WriteSystemConfig(1, QStringLiteral("KVMT"), QStringLiteral("KVMTAplicativo"), valor);
    }
    void recreate()
    {
        delete main_;
        main_ = new T_fmPRRestaurante;
        main_->resize(1000, 700);
        main_->show();
        main_->tmPrincipal->stop();   // the test ticks it
        QApplication::processEvents();
    }
    // One tick of the status timer, `seconds` after the last.
    void tick(int seconds)
    {
        now_ += qint64(seconds) * 1000;
        main_->tmPrincipalTimer();
    }
    // The arguments the script recorded (waits for it); nullopt when it never ran.
    std::optional<QStringList> recorded(int waitMs = 5000)
    {
        if (!QTest::qWaitFor([&] { return QFile::exists(argumentos_); }, waitMs)) return std::nullopt;
        QFile f(argumentos_);
        if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
        QStringList l = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
        f.close();
        QFile::remove(argumentos_);
        return l;
    }
    QString pergunta(const QString &path) const
    {
        return u8("O aplicativo: \n'") + path + u8("'\nEstá desativado.\n\nVocê deseja ativá-lo?");
    }

    T_fmPRRestaurante *main_ = nullptr;
    QTemporaryDir pasta_;
    QString script_, argumentos_;
    qint64 now_ = 0;
    Funcoes::TInfoSessao session_;
};

TEST_P(FmPRRestaurante, AddsTheRestaurantItems)
{
    for (const char *c : {"T_fmDBObservacoes", "T_fmDBAtendimentos", "T_fmDIPedidos", "T_fmDIEntregadores",
                          "T_fmDICurvaABCConsumoCliente", "T_fmPARestaurante", "T_fmCNFavorecidosVendedores2",
                          "T_fmSobre", "T_fmDLBackup"})
        Janelas::Registra(QString::fromLatin1(c), [](QWidget *p) { return new QDialog(p); });
    impressora(true);
    recreate();
    struct Item {
        const char *name, *caption;
    };
    for (const Item &i : std::vector<Item>{{"meTabObservacoes", "Ob&servações"},
                                           {"meAtendimentos", "Atendimentos"},
                                           {"meMovIFAtendimentosAbertos", "Atendimentos Abertos"},
                                           {"meMovIFCardapio", "Cardápio"},
                                           {"CurvaABCConsumodeClientes1", "Curva ABC Consumo de Clientes"},
                                           {"meRelPedidos", "Pedidos"},
                                           {"meRelVenTaxasDeEntrega", "Taxas de Entrega"},
                                           {"meArqParametros", "Parâmetros"},
                                           {"meCadVendedores", "Vendedores"}}) {
        SCOPED_TRACE(i.name);
        QAction *a = main_->findChild<QAction *>(QString::fromLatin1(i.name));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), u8(i.caption));
        EXPECT_TRUE(a->isVisible());
    }
    EXPECT_EQ(T_fmPR::ItemWindowClass(main_->meArqParametros), QStringLiteral("T_fmPARestaurante"));
    EXPECT_EQ(T_fmPR::ItemWindowClass(main_->meCadVendedores), QStringLiteral("T_fmCNFavorecidosVendedores2"));
    // The About box and the backups dialog keep the way the base window gives them: the help
    // menu, and "Backups" in "Arquivo" (a line in the sales edition).
    EXPECT_TRUE(main_->meAjuda->menuAction()->isVisible());
    EXPECT_TRUE(main_->meAjuda->menuAction()->isEnabled());
    EXPECT_EQ(main_->meAjuda->title(), u8("Aj&uda"));
    EXPECT_TRUE(main_->meAjuSobre->isVisible());
    EXPECT_FALSE(main_->meArqBackups->isSeparator());
    EXPECT_EQ(main_->meArqBackups->text(), u8("Backups"));
    EXPECT_TRUE(main_->meArqBackups->isVisible());
    EXPECT_EQ(T_fmPR::ItemWindowClass(main_->meArqBackups), QStringLiteral("T_fmDLBackup"));
    main_->findChild<QAction *>(QStringLiteral("meMovIFCardapio"))->trigger();
    EXPECT_EQ(static_cast<ImpressoraFalsa *>(ImpressoraDoCaixa::Atual())->cardapios, 1);
    for (const char *c : {"T_fmDBObservacoes", "T_fmDBAtendimentos", "T_fmDIPedidos", "T_fmDIEntregadores",
                          "T_fmDICurvaABCConsumoCliente", "T_fmPARestaurante", "T_fmCNFavorecidosVendedores2",
                          "T_fmSobre", "T_fmDLBackup"})
        Janelas::Remove(QString::fromLatin1(c));
}

// The check-in types register is offered in the tables menu under its own caption, once the
// program has the register: until then the entry stays out of sight.
TEST_P(FmPRRestaurante, TheCheckInTypesItemShowsOnceTheRegisterIsRegistered)
{
    impressora(true);
    recreate();
    QAction *item = main_->findChild<QAction *>(QStringLiteral("meTabCheckIns"));
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isSeparator());
    EXPECT_EQ(item->text(), u8("Tipos de Check-in"));
    EXPECT_EQ(T_fmPR::ItemWindowClass(item), QStringLiteral("T_fmDBCheckIns"));
    EXPECT_FALSE(item->isVisible()) << "no register yet";

    Janelas::Registra(QStringLiteral("T_fmDBCheckIns"), [](QWidget *p) { return new QDialog(p); });
    recreate();
    item = main_->findChild<QAction *>(QStringLiteral("meTabCheckIns"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isVisible());
    EXPECT_TRUE(item->isEnabled());
    Janelas::Remove(QStringLiteral("T_fmDBCheckIns"));
}

// With "<script>|60": one question a minute at most while the sibling is not running; No
// puts the next one two minutes further off; Yes starts it in its folder.
TEST_P(FmPRRestaurante, AsksAtMostOncePerIntervalAndNoDelaysTwoMinutes)
{
    configura(script_ + QStringLiteral("|60"));
    recreate();
    ASSERT_EQ(main_->SiblingPath(), script_);
    ASSERT_EQ(main_->SiblingInterval(), 60);

    boxes().answer(Funcoes::IDNO);
    tick(1);
    ASSERT_EQ(boxes().shown().size(), 1);
    EXPECT_EQ(boxes().last().text, pergunta(script_));
    for (int i = 0; i < 179; ++i) tick(1);   // the minute, and the two minutes No added
    EXPECT_EQ(boxes().shown().size(), 1);
    boxes().answer(Funcoes::IDNO);
    tick(2);
    EXPECT_EQ(boxes().shown().size(), 2);
    boxes().answer(Funcoes::IDNO);
    for (int i = 0; i < 61; ++i) tick(3);
    EXPECT_EQ(boxes().shown().size(), 3) << "the next question three minutes later";
    EXPECT_FALSE(recorded(200).has_value()) << "No starts nothing";
}

TEST_P(FmPRRestaurante, ArgumentsNeverCarryThePassword)
{
    configura(script_ + QStringLiteral("|60"));
    struct Case {
        const char *name;
        bool printer, fiscal;
        const char *user;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"fiscal printer", true, true, "MARIA", {}},
        {"no printer", false, false, "MARIA", {}},
        {"text printer", true, false, "MARIA", {u8("/u:MARIA"), u8("/c:ESTAÇÃO 1")}},
        {"a name with a double quote", true, false, "MA\"RIA", {u8("/c:ESTAÇÃO 1")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.printer) impressora(c.fiscal);
        else ImpressoraDoCaixa::SetProcura({});
        Funcoes::InfoSessao().TrocaUsuario(QStringLiteral("7"), u8(c.user), Administradores);
        Funcoes::InfoSessao().Senha = QStringLiteral("segredo");
        recreate();
        boxes().answer(Funcoes::IDYES);
        tick(61);
        ASSERT_EQ(boxes().shown().size(), 1);
        boxes().clear();
        const auto args = recorded();
        ASSERT_TRUE(args.has_value()) << "the sibling was not started";
        EXPECT_EQ(*args, c.expected);
        EXPECT_FALSE(args->join(u' ').contains(QStringLiteral("segredo")));
    }
}

// A running copy of the configured executable means no question; once it ends, the question
// comes back at the next look.
TEST_P(FmPRRestaurante, ARunningCopyMeansNoQuestion)
{
    const QString pad = QDir(pasta_.path()).filePath(QStringLiteral("pad"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), pad));
    QFile::setPermissions(pad, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess copia;
    copia.start(pad, {QStringLiteral("30")});
    ASSERT_TRUE(copia.waitForStarted());
    EXPECT_TRUE(T_fmPRRestaurante::SiblingRunning(pad));
    EXPECT_FALSE(T_fmPRRestaurante::SiblingRunning(script_));

    configura(pad + QStringLiteral("|60"));
    recreate();
    tick(61);
    tick(61);
    EXPECT_TRUE(boxes().shown().isEmpty());
    copia.kill();
    copia.waitForFinished();
    EXPECT_FALSE(T_fmPRRestaurante::SiblingRunning(pad));
    boxes().answer(Funcoes::IDNO);
    tick(61);
    EXPECT_EQ(boxes().shown().size(), 1);
}

// A script others can change, or whose folder they can, is not started: the operator reads
// why. A setting naming no file never asks.
TEST_P(FmPRRestaurante, RefusesWhatOthersCanChangeAndIgnoresMissingFiles)
{
    configura(script_ + QStringLiteral("|60"));
    QFile::setPermissions(script_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::WriteGroup);
    recreate();
    boxes().answer(Funcoes::IDYES);
    tick(61);
    ASSERT_EQ(boxes().shown().size(), 2);
    EXPECT_TRUE(boxes().last().text.contains(u8("pode ser alterado por outros usuários"))) << boxes().last().text.toStdString();
    EXPECT_FALSE(recorded(300).has_value());
    EXPECT_FALSE(T_fmPRRestaurante::MotivoParaNaoIniciar(QStringLiteral("pad.sh")).isEmpty()) << "relative path";

    boxes().clear();
    configura(QDir(pasta_.path()).filePath(QStringLiteral("nao-existe")) + QStringLiteral("|5"));
    recreate();
    EXPECT_TRUE(main_->SiblingPath().isEmpty());
    for (int i = 0; i < 5; ++i) tick(10);
    EXPECT_TRUE(boxes().shown().isEmpty());
}

INSTANTIATE_ENGINES(FmPRRestaurante);
