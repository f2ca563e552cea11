// The printer settings dialog, opened modally as the registers open it and driven by the
// keyboard: what a description shows in the controls, what comes back from OK (items in their
// fixed order, values the lists do not offer dropped), the refusals that keep it open, the
// device list read when the port list drops down, and "Testar" printing the description the
// controls say.

#include "ScriptedMessageBoxes.h"
#include "Teclado.h"
#include "TestHelpers.h"
#include "Texto.h"
#include "core/config/FuncoesArquivos.h"
#include "platform/ImpressaoBruta.h"
#include "printing/fmDLConfigImpressora.h"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The machine's printing services as the dialog sees them: a list of ports, nothing else.
class ServicosDeTeste : public Plataforma::TImpressao {
public:
    QStringList Portas;
    int Consultas = 0;

    Plataforma::TResolucao Localiza(const QString &, const QString &) override { return {}; }
    QStringList ImpressorasInstaladas() override { return {}; }
    std::unique_ptr<Plataforma::TSaidaBruta> CriaSaida(const Plataforma::TDestino &) override { return nullptr; }
    bool ImprimeArquivoDeTexto(const QString &, QString &) override { return false; }
    bool AbreNoPrograma(const QString &, QString &) override { return false; }
    QStringList PortasDisponiveis() override
    {
        ++Consultas;
        return Portas;
    }
};

struct Resultado {
    QString descricao;      // what ConfigImpressora returned
    bool ficouAberto = false;   // the actions left the dialog open (it was then cancelled)
};

class ConfigImpressora : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings_.Set());
        Plataforma::SetImpressao(&servicos_);
        paginaAnterior_ = fmDLConfigImpressora::PaginaDeTeste;
        fmDLConfigImpressora::PaginaDeTeste = [this](const QString &descricao) { testes_ << descricao; };
        sessao_ = Funcoes::InfoSessao();
        // Operators' typing in capitals is the installation's default.
        Funcoes::InfoSessao().CaixaAlta = true;
    }
    void TearDown() override
    {
        Funcoes::InfoSessao() = sessao_;
        fmDLConfigImpressora::PaginaDeTeste = paginaAnterior_;
        Plataforma::SetImpressao(nullptr);
        settings_.Restore();
    }
    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }

    // Opens the dialog on a description as "..." of a register does; acoes runs once it is
    // shown and active. A guard armed first fails and closes a dialog that never closes.
    Resultado abre(const QString &descricao, const std::function<void()> &acoes, bool rede = false)
    {
        Resultado r;
        bool mostrado = false;
        QTimer guarda;
        guarda.setSingleShot(true);
        QObject::connect(&guarda, &QTimer::timeout, [&] {
            ADD_FAILURE() << "the dialog did not close";
            if (auto *d = OpenWindow<T_fmDLConfigImpressora>()) d->reject();
        });
        guarda.start(10000);
        QTimer inicio;
        inicio.setInterval(5);
        QObject::connect(&inicio, &QTimer::timeout, [&] {
            dialogo_ = OpenWindow<T_fmDLConfigImpressora>();
            if (!dialogo_) return;
            inicio.stop();
            mostrado = true;
            dialogo_->activateWindow();
            if (!QTest::qWaitForWindowActive(dialogo_)) ADD_FAILURE() << "the dialog never became active";
            acoes();
            if (dialogo_->isVisible()) {
                r.ficouAberto = true;
                dialogo_->reject();
            }
        });
        inicio.start();
        r.descricao = fmDLConfigImpressora::ConfigImpressora(descricao, rede);
        dialogo_ = nullptr;
        EXPECT_TRUE(mostrado) << "the dialog never showed";
        return r;
    }
    Resultado abre(const char *descricao, const std::function<void()> &acoes, bool rede = false)
    {
        return abre(q(descricao), acoes, rede);
    }

    template <typename W = QWidget> W *controle(const char *nome) const
    {
        auto *w = dialogo_->findChild<W *>(QString::fromLatin1(nome));
        EXPECT_NE(w, nullptr) << nome;
        return w;
    }
    QString foco() const
    {
        QWidget *f = QApplication::focusWidget();
        // A combo's or spin box's own edit stands for its control.
        while (f && (f->objectName().isEmpty() || f->objectName().startsWith(u"qt_"))) f = f->parentWidget();
        return f ? f->objectName() : q("(nenhum)");
    }
    // A shortcut as the keyboard gives it to the window (Alt+C, F12...).
    void atalho(QKeySequence teclas) const
    {
        QTest::keySequence(dialogo_, teclas);
        QApplication::processEvents();
    }
    static void tecla(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) { Teclado::Pressiona(key, mods); }
    static void digita(const char *texto) { Teclado::Digita(q(texto)); }
    // Selects what the focused edit holds and types over it.
    static void redigita(const char *texto)
    {
        tecla(Qt::Key_A, Qt::ControlModifier);
        digita(texto);
    }
    // A check box's accelerator: the box is pressed and, a moment later, released.
    void alterna(Qt::Key letra, const char *nome) const
    {
        atalho(QKeySequence(Qt::ALT | letra));
        auto *caixa = controle<QAbstractButton>(nome);
        EXPECT_TRUE(QTest::qWaitFor([caixa] { return !caixa->isDown(); }, 2000)) << nome;
    }
    // The page of the tab control in front.
    QString pagina() const { return controle<QTabWidget>("pcPaginas")->currentWidget()->objectName(); }

    ServicosDeTeste servicos_;
    QStringList testes_;   // descriptions "Testar" printed
    T_fmDLConfigImpressora *dialogo_ = nullptr;

private:
    PrivateLocalSettings settings_{q("Provider=SQLite;Data Source=/tmp/impressoras.db")};
    std::function<void(const QString &)> paginaAnterior_;
    Funcoes::TInfoSessao sessao_;
};

// What the controls show of a description.
struct Tela {
    QString porta, driver, linhas, colunas, ejetar, codePage, buffer, wait, serial;
    Qt::CheckState condensar, expandir, guilhotina;
};

TEST_F(ConfigImpressora, ShowsEachItemOfTheDescriptionInItsControl)
{
    const auto G = Qt::PartiallyChecked, C = Qt::Checked, U = Qt::Unchecked;
    const QString padrao = q("(Padrão)"), def = q("(Default)");
    const struct {
        const char *descricao;
        Tela tela;
    } casos[] = {
        // A port alone: every control at the printer's own default.
        {"LPT1", {q("LPT1"), def, padrao, padrao, padrao, def, def, def, def, G, G, G}},
        {"COM2;DRIVER=epson;COLUNAS=80;GUILHOTINA=0",
         {q("COM2"), q("EPSON"), padrao, q("80"), padrao, def, def, def, def, G, G, U}},
        // Values the lists do not offer show no selection; numbers that do not read are 0;
        // a buffer below 1024 is shown as typed, not corrected.
        {"COM1;DRIVER=PROCOMP;CODEPAGE=437;LINHAS=abc;BUFFER=500;WAIT=0;CONDENSADO=1;EXPANDIDO=sim",
         {q("COM1"), {}, padrao, padrao, padrao, {}, q("500"), def, def, C, U, G}},
        {"/dev/ttyUSB0;CODEPAGE=-1;BUFFER=-5;EJETAR=6;LINHAS=66;WAIT=12;SERIAL=19200,7E1",
         {q("/dev/ttyUSB0"), def, q("66"), padrao, q("6"), def, def, q("12"), q("19200,7E1"), G, G, G}},
        // Quoted values lose their quotes; item names in any case; empty values are absent.
        {"TEXT:;driver=\"BEMATECH_TH\";CodePage=850;GUILHOTINA=;Expandido=1",
         {q("TEXT:"), q("BEMATECH_TH"), padrao, padrao, padrao, q("850 (ANSI)"), def, def, def, G, C, G}},
        {"$Cozinha;CODEPAGE=0", {q("$Cozinha"), def, padrao, padrao, padrao, q("0 (não acentuado)"), def, def, def, G, G, G}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.descricao);
        Tela visto;
        const Resultado r = abre(c.descricao, [&] {
            visto = {controle<QComboBox>("cbPorta")->currentText(),   controle<QComboBox>("cbDriver")->currentText(),
                     controle<QSpinBox>("cbLinhas")->text(),          controle<QSpinBox>("cbColunas")->text(),
                     controle<QSpinBox>("cbEjetar")->text(),          controle<QComboBox>("cbCodePage")->currentText(),
                     controle<QComboBox>("cbBuffer")->currentText(),  controle<QComboBox>("cbWait")->currentText(),
                     controle<QComboBox>("cbSerial")->currentText(),  controle<QCheckBox>("chCondensar")->checkState(),
                     controle<QCheckBox>("chExpandir")->checkState(), controle<QCheckBox>("chGuilhotina")->checkState()};
            EXPECT_EQ(foco(), q("cbPorta"));
            EXPECT_EQ(pagina(), q("tsConfiguracoes"));
        });
        EXPECT_EQ(visto.porta, c.tela.porta);
        EXPECT_EQ(visto.driver, c.tela.driver);
        EXPECT_EQ(visto.linhas, c.tela.linhas);
        EXPECT_EQ(visto.colunas, c.tela.colunas);
        EXPECT_EQ(visto.ejetar, c.tela.ejetar);
        EXPECT_EQ(visto.codePage, c.tela.codePage);
        EXPECT_EQ(visto.buffer, c.tela.buffer);
        EXPECT_EQ(visto.wait, c.tela.wait);
        EXPECT_EQ(visto.serial, c.tela.serial);
        EXPECT_EQ(visto.condensar, c.tela.condensar);
        EXPECT_EQ(visto.expandir, c.tela.expandir);
        EXPECT_EQ(visto.guilhotina, c.tela.guilhotina);
        EXPECT_EQ(r.descricao, QString()) << "left by cancelling";
    }
}

TEST_F(ConfigImpressora, OkWithoutChangesGivesTheItemsBackInTheirOrderAndDropsWhatTheListsLack)
{
    const struct {
        const char *dada, *devolvida;
    } casos[] = {
        {"LPT1", "LPT1"},
        {"COM2;DRIVER=EPSON;COLUNAS=80;GUILHOTINA=0", "COM2;DRIVER=EPSON;COLUNAS=80;GUILHOTINA=0"},
        {"COM2;GUILHOTINA=0;COLUNAS=80;DRIVER=epson", "COM2;DRIVER=EPSON;COLUNAS=80;GUILHOTINA=0"},
        // A driver no longer offered, a code page other than 0 and 850, unknown and zero items.
        {"COM1;DRIVER=PROCOMP;COLUNAS=40", "COM1;COLUNAS=40"},
        {"COM1;CODEPAGE=437;XYZ=1;EJETAR=0;BUFFER=0;WAIT=-2", "COM1"},
        // The text printer reads a buffer below 1024 as 8192; the description keeps what was typed.
        {"COM1;BUFFER=500;WAIT=3", "COM1;BUFFER=500;WAIT=3"},
        {"/dev/ttyS0;SERIAL=19200,7e1;WAIT=2;BUFFER=2048;GUILHOTINA=1;EXPANDIDO=0;CONDENSADO=1;CODEPAGE=0;"
         "EJETAR=5;COLUNAS=48;LINHAS=66;DRIVER=bematech",
         "/dev/ttyS0;DRIVER=BEMATECH;LINHAS=66;COLUNAS=48;EJETAR=5;CODEPAGE=0;CONDENSADO=1;EXPANDIDO=0;"
         "GUILHOTINA=1;BUFFER=2048;WAIT=2;SERIAL=19200,7E1"},
        {"socket://10.0.0.7:9100;CODEPAGE=850;COLUNAS=300", "socket://10.0.0.7:9100;COLUNAS=255;CODEPAGE=850"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.dada);
        const Resultado r = abre(c.dada, [&] { tecla(Qt::Key_F12); });
        EXPECT_FALSE(r.ficouAberto);
        EXPECT_EQ(r.descricao, q(c.devolvida));
    }
    EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();
}

TEST_F(ConfigImpressora, CancelGivesNothingBackWhateverWasChanged)
{
    for (const int chave : {int(Qt::Key_Escape), 0}) {
        const Resultado r = abre("COM2;DRIVER=EPSON", [&] {
            redigita("/dev/usb/lp0");
            if (chave) {
                tecla(Qt::Key_Escape);
            } else {
                controle<QPushButton>("buCancelar")->setFocus();
                tecla(Qt::Key_Space);
            }
        });
        EXPECT_FALSE(r.ficouAberto) << chave;
        EXPECT_EQ(r.descricao, QString()) << chave;
    }
}

TEST_F(ConfigImpressora, EditedByKeyboardOnBothPagesThePortKeepsItsCase)
{
    const Resultado r = abre("LPT1;GUILHOTINA=1", [&] {
        // A device path typed in a session that writes in capitals keeps its small letters.
        redigita("/dev/usb/lp0");
        EXPECT_EQ(controle<QComboBox>("cbPorta")->currentText(), q("/dev/usb/lp0"));
        atalho(QKeySequence(Qt::ALT | Qt::Key_V));
        ASSERT_EQ(foco(), q("cbDriver"));
        digita("b");   // the first driver starting with B
        atalho(QKeySequence(Qt::ALT | Qt::Key_C));
        ASSERT_EQ(foco(), q("cbColunas"));
        redigita("48");
        atalho(QKeySequence(Qt::ALT | Qt::Key_E));
        redigita("3");
        tecla(Qt::Key_Tab, Qt::ControlModifier);
        ASSERT_EQ(pagina(), q("tsAvancado"));
        atalho(QKeySequence(Qt::ALT | Qt::Key_P));
        ASSERT_EQ(foco(), q("cbCodePage"));
        tecla(Qt::Key_End);   // "850 (ANSI)"
        atalho(QKeySequence(Qt::ALT | Qt::Key_B));
        ASSERT_EQ(foco(), q("cbBuffer"));
        redigita("500");
        atalho(QKeySequence(Qt::ALT | Qt::Key_W));
        redigita("2");
        atalho(QKeySequence(Qt::ALT | Qt::Key_S));
        ASSERT_EQ(foco(), q("cbSerial"));
        redigita("38400,8n1");
        alterna(Qt::Key_O, "chCondensar");   // grayed: the next state is checked
        alterna(Qt::Key_X, "chExpandir");
        alterna(Qt::Key_X, "chExpandir");    // checked, then cleared
        tecla(Qt::Key_F12);
    });
    EXPECT_FALSE(r.ficouAberto);
    EXPECT_EQ(r.descricao, q("/dev/usb/lp0;DRIVER=BEMATECH;COLUNAS=48;EJETAR=3;CODEPAGE=850;CONDENSADO=1;EXPANDIDO=0;"
                             "GUILHOTINA=1;BUFFER=500;WAIT=2;SERIAL=38400,8N1"));
}

TEST_F(ConfigImpressora, ARefusedValueKeepsTheDialogOpenWithItsControlInFront)
{
    const struct {
        const char *descricao;
        const char *mensagem;
        const char *controle, *pagina;
    } casos[] = {
        {"", "Por favor, informe a porta de impressão.", "cbPorta", "tsConfiguracoes"},
        {"   ;DRIVER=EPSON", "Por favor, informe a porta de impressão.", "cbPorta", "tsConfiguracoes"},
        {"COM1;SERIAL=9600", "A linha serial '9600' não é válida. Informe a velocidade, os bits de dados, a paridade "
                             "(N, E, O, M ou S) e os bits de parada, como em 9600,8N1.",
         "cbSerial", "tsAvancado"},
        {"COM1;SERIAL=9600,9N1;COLUNAS=40", "A linha serial '9600,9N1' não é válida. Informe a velocidade, os bits de "
                                            "dados, a paridade (N, E, O, M ou S) e os bits de parada, como em 9600,8N1.",
         "cbSerial", "tsAvancado"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.descricao);
        boxes().clear();
        QString focado, emFrente;
        const Resultado r = abre(c.descricao, [&] {
            // Refused from the other page than the control's: its page comes to the front.
            if (q(c.pagina) == u"tsConfiguracoes") tecla(Qt::Key_Tab, Qt::ControlModifier);
            for (const char *botao : {"buTeste", "buOK"}) {
                controle<QPushButton>(botao)->setFocus();
                tecla(Qt::Key_Space);
                QApplication::processEvents();
                EXPECT_TRUE(dialogo_->isVisible()) << botao;
                EXPECT_EQ(foco(), q(c.controle)) << botao;
                EXPECT_EQ(pagina(), q(c.pagina)) << botao;
            }
        });
        EXPECT_TRUE(r.ficouAberto);
        EXPECT_EQ(r.descricao, QString());
        EXPECT_EQ(boxes().texts(), QStringList(2, q(c.mensagem)));
        EXPECT_EQ(testes_, QStringList()) << "nothing printed";
    }
}

TEST_F(ConfigImpressora, TestarPrintsTheDescriptionTheControlsSayWithoutKeepingIt)
{
    const Resultado r = abre("COM1;DRIVER=PROCOMP;COLUNAS=40;GUILHOTINA=0", [&] {
        atalho(QKeySequence(Qt::ALT | Qt::Key_E));
        redigita("4");
        controle<QPushButton>("buTeste")->setFocus();
        tecla(Qt::Key_Space);
        QApplication::processEvents();
        EXPECT_TRUE(dialogo_->isVisible());
        tecla(Qt::Key_Escape);
    });
    EXPECT_FALSE(r.ficouAberto);
    EXPECT_EQ(testes_, QStringList{q("COM1;COLUNAS=40;EJETAR=4;GUILHOTINA=0")});
    EXPECT_EQ(r.descricao, QString()) << "cancelled after the test page";
}

TEST_F(ConfigImpressora, ThePortListIsReadWhenItDropsDownSortedWithThePseudoPortsAndKeepsTheTypedPort)
{
    servicos_.Portas = {q("$Cozinha"), q("/dev/usb/lp0"), q("$bar"), q("/dev/ttyS0"), q("$\\\\outro\\caixa")};
    Funcoes::InfoSessao().NomeDaRede = q("BALCAO");
    const struct {
        bool rede;
        QStringList lista;
    } casos[] = {
        {false,
         {q("$\\\\outro\\caixa"), q("$bar"), q("$Cozinha"), q("/dev/ttyS0"), q("/dev/usb/lp0"), q("FILE:"), q("MEM:"),
          q("RICHTEXT:"), q("TEXT:")}},
        // Shared with the network, this machine's printers go by its name; others' stay.
        {true,
         {q("$\\\\BALCAO\\bar"), q("$\\\\BALCAO\\Cozinha"), q("$\\\\outro\\caixa"), q("/dev/ttyS0"), q("/dev/usb/lp0"),
          q("FILE:"), q("MEM:"), q("RICHTEXT:"), q("TEXT:")}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.rede);
        servicos_.Consultas = 0;
        QStringList antes, depois;
        QString digitado;
        const Resultado r = abre("lpt9;COLUNAS=40", [&] {
            auto *porta = controle<QComboBox>("cbPorta");
            for (int i = 0; i < porta->count(); ++i) antes << porta->itemText(i);
            tecla(Qt::Key_F4);
            EXPECT_TRUE(porta->view()->isVisible());
            for (int i = 0; i < porta->count(); ++i) depois << porta->itemText(i);
            digitado = porta->currentText();
            porta->hidePopup();
            tecla(Qt::Key_F12);
        }, c.rede);
        EXPECT_EQ(servicos_.Consultas, 1);
        EXPECT_EQ(antes, QStringList()) << "nothing asked before the list drops down";
        EXPECT_EQ(depois, c.lista);
        EXPECT_EQ(digitado, q("lpt9"));
        EXPECT_EQ(r.descricao, q("lpt9;COLUNAS=40"));
    }
}

} // namespace
