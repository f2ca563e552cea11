// The workstation profiles and their per-computer settings, driven from the keyboard: what the
// cash-printer factory and the scale will read is what the operator chose.

#include "RegistroTeste.h"
#include "StationProcess.h"

#include "Texto.h"
#include "security/fmDBComputadores.h"
#include "security/fmDBComputadores_CA.h"
#include "shell/DBControls.h"
#include "shell/DataBaseForm.h"
#include "shell/Janelas.h"
#include "shell/cadastros/dbImpressoras.h"
#include "shell/cadastros/fmDBContasCorrentes.h"
#include "shell/cadastros/fmDBSetores.h"
#include "shell/fmDLMyInputBox.h"
#include "platform/BarramentoLocal.h"
#include "records/FuncoesInfo.h"

#include <QtCore/QDeadlineTimer>

#include <QtCore/QDir>
#include <QtCore/QScopeGuard>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <sys/stat.h>

namespace {

// Section that holds the scale's four keys and the list of price tables.
const char *const Config = "CONFIGURAÇÕES";

// Prepares one sector, one cash account and two rooms, and replaces the two places where a profile
// would ask the machine itself: the list of known computers and the printer setup.
class Computadores : public RegistroTeste {
protected:
    void SetUp() override
    {
        RegistroTeste::SetUp();
        // The base SetUp may end without a usable database, and returning from it does not stop
        // this one.
        if (!Pronto()) return;
        conn().Execute(q("INSERT INTO Setores (Código, Descrição) VALUES (1, 'SALÃO')"));
        conn().Execute(q("INSERT INTO ContasCorrentes (Código, Descrição, Tipo) VALUES (7, 'CAIXA SALÃO', 'C')"));
        conn().Execute(q("INSERT INTO Unidades_Ambientes (Unidade, Ambiente, Descrição) VALUES (1, 1, 'VARANDA')"));
        conn().Execute(q("INSERT INTO Unidades_Ambientes (Unidade, Ambiente, Descrição) VALUES (1, 2, 'BAR')"));
        // Both hooks are static, so they would stay in force for later tests; TearDown empties
        // them.
        fmDBComputadores::ComputadoresConhecidos = [] { return QStringList{q("CAIXA01"), q("BAR02")}; };
        dbImpressoras::ConfigImpressora = [](const QString &, bool) { return q("COM1;DRIVER=BEMATECH"); };
    }
    void TearDown() override
    {
        fmDBComputadores::ComputadoresConhecidos = {};
        dbImpressoras::ConfigImpressora = {};
        RegistroTeste::TearDown();
    }
    // Joins the columns of a profile into one text to compare in a single check, for example CAIXA
    // DA VARANDA|CAIXA-05|1|7|3|250. The COALESCE calls are needed because joining a NULL with ||
    // makes the whole result NULL; a dash stands for it instead.
    static QString linha(int codigo)
    {
        return Funcoes::VarAsString(coluna(
            QStringLiteral("Descrição || '|' || Computador || '|' || COALESCE(CAST(Caixa AS VARCHAR(3)), '-') || '|' || "
                           "COALESCE(CAST(ContaCorrente AS VARCHAR(5)), '-') || '|' || COALESCE(CAST(Tipo AS VARCHAR(5)), '-') "
                           "|| '|' || COALESCE(CAST(ImpressoraFiscal AS VARCHAR(5)), '-') FROM Computadores WHERE Código = %1")
                .arg(codigo)));
    }
};

// A new cash register with a fiscal printer: the two "..." buttons fill the machine's name and
// the printer, ticking the till asks for account and kind, the kind "Impressora Fiscal" for the
// model; saving opens the settings at once. Then the kind and the till are taken back.
TEST_P(Computadores, TheTillAndItsKindDecideWhatTheFactoryReads)
{
    if (!Pronto()) return;
    // Counts how often the settings window opens. Each of the three saves below must raise it by
    // exactly one.
    int configuracoes = 0;
    // The handlers have to exist before the windows they answer open, so they are set up ahead of
    // the form. Cancel closes the settings at once, without storing any.
    AoAbrir<T_fmDBComputadores_CA> ca([&](T_fmDBComputadores_CA *d) {
        ++configuracoes;
        EXPECT_EQ(d->Computador(), 5);
        d->buCancelar->click();
    });
    // The box offers the known computers and also takes a name that is not among them. Ctrl+A
    // selects the present text so that typing replaces it; the name typed in lower case arrives in
    // the field in capitals.
    AoAbrir<T_fmDLMyInputBox> nome([](T_fmDLMyInputBox *d) {
        ASSERT_NE(d->cbRetorno->findText(q("BAR02")), -1);
        focoEm(d->cbRetorno);
        QTest::keyClick(d->cbRetorno, Qt::Key_A, Qt::ControlModifier);
        digita("caixa-05");
        tecla(Qt::Key_F12);
    });
    abre(new T_fmDBComputadores);
    atalho(QKeySequence(Qt::CTRL | Qt::Key_A));
    ASSERT_EQ(form->tbDados->State(), dsInsert);
    // Defaults of a new profile: active, not a till, in unit 1. Kind and account stay closed until
    // the till is ticked.
    EXPECT_TRUE(campo("Ativo")->AsBoolean());
    EXPECT_FALSE(campo("Caixa")->AsBoolean());
    EXPECT_EQ(campo("Unidade")->AsInteger(), 1);
    EXPECT_FALSE(controle("cbUnidade")->isEnabled()) << "one branch: nothing to choose";
    EXPECT_FALSE(controle("cbTipo")->isEnabled());
    EXPECT_FALSE(controle("cbContaCorrente")->isEnabled());
    redigita("edCodigo", "5");
    redigita("edDescricao", "CAIXA DA VARANDA");
    foco("buComputador");
    tecla(Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_EQ(campo("Computador")->AsString(), q("CAIXA-05"));
    volta();
    foco("buImpressora");
    tecla(Qt::Key_Space);
    EXPECT_EQ(campo("Impressora")->AsString(), q("COM1;DRIVER=BEMATECH"));
    // The list is chosen by typing the start of an entry, so S selects SALÃO, whose code is 1.
    escolhe(controle("cbSetor"), "S");
    EXPECT_EQ(campo("Setor")->AsInteger(), 1);

    foco("ckCaixa");
    tecla(Qt::Key_Space, Qt::NoModifier, q(" "));
    ASSERT_TRUE(campo("Caixa")->AsBoolean());
    EXPECT_EQ(campo("Tipo")->AsInteger(), 1) << "ticking the till with no kind gives kind 1";
    EXPECT_TRUE(controle("cbTipo")->isEnabled());
    // Required changes with the till and the kind, not just the enabled state, so the save would
    // refuse a till without an account.
    EXPECT_TRUE(campo("ContaCorrente")->Required);
    EXPECT_FALSE(controle("cbImpressoraFiscal")->isEnabled());
    escolhe(controle("cbContaCorrente"), "C");
    EXPECT_EQ(campo("ContaCorrente")->AsInteger(), 7);
    escolhe(controle("cbTipo"), "I");
    ASSERT_EQ(campo("Tipo")->AsInteger(), 3);
    EXPECT_TRUE(controle("cbImpressoraFiscal")->isEnabled());
    EXPECT_TRUE(campo("ImpressoraFiscal")->Required);
    escolhe(controle("cbImpressoraFiscal"), "AF");
    EXPECT_EQ(campo("ImpressoraFiscal")->AsInteger(), 250);
    confirma();
    // The settings open through the event loop after the save, so the test processes events for up
    // to 10 seconds instead of checking at once.
    EXPECT_TRUE(processaAte([&] { return configuracoes == 1; }, 10000)) << "saving opens the settings of the computer";
    volta();
    EXPECT_EQ(boxes().texts(), QStringList{});
    EXPECT_EQ(linha(5), q("CAIXA DA VARANDA|CAIXA-05|1|7|3|250"));
    atalho(QKeySequence(Qt::Key_Escape));

    // "Nota Fiscal" needs no model; a computer that is no till has no account and no kind.
    modifica("5");
    escolhe(controle("cbTipo"), "N");
    EXPECT_EQ(campo("Tipo")->AsInteger(), 2);
    // Leaving kind 3 must clear the stored model as well as disable its list; otherwise 250 would
    // remain in a profile that has no fiscal printer.
    EXPECT_TRUE(campo("ImpressoraFiscal")->IsNull());
    EXPECT_FALSE(controle("cbImpressoraFiscal")->isEnabled());
    confirma();
    EXPECT_TRUE(processaAte([&] { return configuracoes == 2; }, 10000));
    volta();
    atalho(QKeySequence(Qt::Key_Escape));
    EXPECT_EQ(linha(5), q("CAIXA DA VARANDA|CAIXA-05|1|7|2|-"));
    modifica("5");
    foco("ckCaixa");
    tecla(Qt::Key_Space, Qt::NoModifier, q(" "));
    // Unticking the till empties account and kind, so the saved row reads 0 for Caixa and a dash
    // for the three fields that depend on it.
    EXPECT_TRUE(campo("ContaCorrente")->IsNull());
    EXPECT_TRUE(campo("Tipo")->IsNull());
    confirma();
    EXPECT_TRUE(processaAte([&] { return configuracoes == 3; }, 10000));
    volta();
    EXPECT_EQ(boxes().texts(), QStringList{});
    EXPECT_EQ(linha(5), q("CAIXA DA VARANDA|CAIXA-05|0|-|-|-"));
    EXPECT_EQ(configuracoes, 3);
    EXPECT_EQ(ca.Perdidos + nome.Perdidos, 0);
}

// OK on a new profile names every required field still empty in one box and puts the focus
// on the first; the operator fills them and each OK names what is left. They are the
// operator's to fill, not a statement the engine refused: the failing-statement viewer an
// administrator sees stays shut.
TEST_P(Computadores, OKNamesEveryEmptyRequiredFieldAtOnceInOneBox)
{
    if (!Pronto()) return;
    QStringList vistos;
    // The policy lets the viewer open, as for an administrator, and the viewer is replaced by a
    // list. An empty list therefore proves that no failing statement was shown, not merely that
    // the user may not see it.
    DataBase::SetSqlViewerPolicy([] { return true; });
    DataBase::SetSqlViewer([&vistos](const QString &texto) { vistos << texto; });
    // The destructor puts the static hooks back even when an ASSERT leaves the test early.
    struct Desliga {
        ~Desliga()
        {
            DataBase::SetSqlViewer({});
            DataBase::SetSqlViewerPolicy({});
        }
    } desliga;
    abre(new T_fmDBComputadores);
    atalho(QKeySequence(Qt::CTRL | Qt::Key_A));
    ASSERT_EQ(form->tbDados->State(), dsInsert);
    redigita("edDescricao", "CAIXA DA VARANDA");
    redigita("edComputador", "CAIXA-05");

    // Each step fills one more field, presses OK and expects the names still missing, in the order
    // Código, Impressora, Setor. The last step has a single name left, so its message is in the
    // singular.
    const struct {
        std::function<void()> preenche;
        const char *mensagem;
        const char *foco;
    } passos[] = {
        {[] {}, "Por favor, preencha os campos 'Código', 'Impressora' e 'Setor'", "edCodigo"},
        {[this] { redigita("edCodigo", "5"); }, "Por favor, preencha os campos 'Impressora' e 'Setor'", "edImpressora"},
        {[this] { redigita("edImpressora", "COM1"); }, "Por favor, preencha o campo 'Setor'", "cbSetor"},
    };
    for (const auto &p : passos) {
        p.preenche();
        boxes().clear();
        confirma();
        EXPECT_EQ(boxes().texts(), QStringList{q(p.mensagem)});
        EXPECT_TRUE(vistos.isEmpty()) << vistos.join(u'|').toStdString();
        // Still inserting means that the refused save kept what was typed, which the next step
        // builds on.
        EXPECT_EQ(form->tbDados->State(), dsInsert);
        // focusWidget may be null when no widget has the focus; the empty name then fails the
        // comparison instead of crashing.
        QWidget *focado = QApplication::focusWidget();
        EXPECT_EQ(focado ? focado->objectName() : QString(), q(p.foco)) << p.mensagem;
    }
    escolhe(controle("cbSetor"), "S");
    boxes().clear();
    // A new profile opens its settings once saved: closed here, they are not what is tested.
    AoAbrir<T_fmDBComputadores_CA> ca([](T_fmDBComputadores_CA *d) { d->buCancelar->click(); });
    confirma();
    EXPECT_TRUE(boxes().texts().isEmpty()) << boxes().texts().join(u'|').toStdString();
    EXPECT_EQ(inteiro("COUNT(*) FROM Computadores WHERE Código = 5 AND Impressora = 'COM1' AND Setor = 1"), 1);
    EXPECT_TRUE(vistos.isEmpty()) << vistos.join(u'|').toStdString();
}

TEST_P(Computadores, TheModelsAreTheFactorysNumbers)
{
    // The order is part of the check: the list is not sorted by number, and 250 is at index 4,
    // where the name AFRAC is expected.
    QList<int> numeros;
    for (const auto &[numero, nome] : fmDBComputadores::Modelos()) numeros << numero;
    EXPECT_EQ(numeros, (QList<int>{1, 3, 20, 30, 250, 2, 21}));
    EXPECT_EQ(fmDBComputadores::Modelos().at(4).second, q("AFRAC"));
}

// A profile is opened modally (its menu is out of reach) while the sector and the cash account
// it needs are not in the lists yet: F9 in each lookup opens that table's register, the
// row typed there is saved and chosen in the lookup, and the profile is saved with both. The
// registers are known only by the tables their menu items maintain: the profile's lists are its
// own queries.
TEST_P(Computadores, F9InALookupMakesTheMissingRowAndChoosesIt)
{
    if (!Pronto()) return;
    // These actions stand for the menu items of the two registers. Locals are destroyed in reverse
    // order, so the guard below clears the registrations while the actions they point to still
    // exist.
    QAction meTabSetores, meTabContasCorrentes;
    // The list of data forms is shared by the process, so entries of earlier tests are removed
    // before these two are added.
    DataBaseForm::ClearDataForms();
    DataBaseForm::AddDataForm(q("T_fmDBSetores"), &meTabSetores, nullptr, q("Setores"));
    DataBaseForm::AddDataForm(q("T_fmDBContasCorrentes"), &meTabContasCorrentes, nullptr, q("CONTASCORRENTES"));
    Janelas::Registra(q("T_fmDBSetores"), [](QWidget *parent) { return new T_fmDBSetores(parent); });
    Janelas::Registra(q("T_fmDBContasCorrentes"), [](QWidget *parent) { return new T_fmDBContasCorrentes(parent); });
    // The lookups reach the registers through this hook; without it F9 would have nothing to call
    // here.
    fm::OpenLookupRecordForm = DataBaseForm::OpenLookupRecordForm;
    // Runs on every way out of the test, failed assertions included, so later tests do not find
    // these registrations.
    const auto restaura = qScopeGuard([] {
        fm::OpenLookupRecordForm = {};
        Janelas::Remove(q("T_fmDBSetores"));
        Janelas::Remove(q("T_fmDBContasCorrentes"));
        DataBaseForm::ClearDataForms();
    });

    // What is typed in each register, then Esc: OK starts the next row of a continuous entry,
    // and Esc ends it.
    struct TCaso {
        // lookup is the control in the profile and campo the field behind it; escolhido is the
        // text that the lookup must show after the register closes.
        const char *lookup, *campo;
        std::function<void(QWidget *)> digitaNoCadastro;
        const char *escolhido;
    } casos[] = {
        {"cbSetor", "Setor",
         [](QWidget *d) {
             // A sector needs its code typed, here 4. The account below gets its code from the
             // database, so it is read back by description later.
             focoEm(d->findChild<QWidget *>(q("edCodigo")));
             digita("4");
             focoEm(d->findChild<QWidget *>(q("edDescricao")));
             digita("COZINHA");
         },
         "COZINHA"},
        {"cbContaCorrente", "ContaCorrente",
         [](QWidget *d) {
             focoEm(d->findChild<QWidget *>(q("edDescricao")));
             digita("CAIXA DO BALCÃO");
             escolhe(d->findChild<QWidget *>(q("cbTipo")), "C");
         },
         "CAIXA DO BALCÃO"},
    };
    int cadastros = 0;
    QStringList abertos;
    // Drives one register from inside its own modal loop. The mode must be insert, since F9 asks
    // for a new row and not for a choice among the existing ones.
    const auto noCadastro = [&](T_fmDB *d, const TCaso &caso) {
        ++cadastros;
        abertos << QString::fromLatin1(d->metaObject()->className());
        EXPECT_EQ(d->Mode(), ds::mdInsert);
        d->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(d));
        // The register starts its new row from a timer once it is active, and focuses it.
        EXPECT_TRUE(processaAte([d] { return d->tbDados->State() == dsInsert; }, 5000));
        // Lets the register finish moving the focus to its new row, or that late move could take
        // the keys away from the field typed in below.
        QTest::qWait(200);
        caso.digitaNoCadastro(d);
        // F12 saves the row and the register starts another one; Esc gives up that empty row and
        // closes the window, which returns control to the profile.
        tecla(Qt::Key_F12);
        QApplication::processEvents();
        tecla(Qt::Key_Escape);
    };
    // Each handler is tied by index to its row in casos, so the order of that array matters.
    AoAbrir<T_fmDBSetores> setores([&](T_fmDBSetores *d) { noCadastro(d, casos[0]); });
    AoAbrir<T_fmDBContasCorrentes> contas([&](T_fmDBContasCorrentes *d) { noCadastro(d, casos[1]); });
    AoAbrir<T_fmDBComputadores_CA> ca([](T_fmDBComputadores_CA *d) { d->buCancelar->click(); });

    auto *perfil = new T_fmDBComputadores;
    perfil->setWindowModality(Qt::ApplicationModal);
    abre(perfil);
    modifica("1");
    // The printer is required, so it is filled in order that the final save can pass.
    redigita("edImpressora", "FILE:");
    foco("ckCaixa");
    tecla(Qt::Key_Space, Qt::NoModifier, q(" "));
    // The account lookup is closed until the till is ticked, and F9 could not be pressed in a
    // disabled control.
    ASSERT_TRUE(controle("cbContaCorrente")->isEnabled());
    for (const TCaso &caso : casos) {
        foco(caso.lookup);
        tecla(Qt::Key_F9);
        // The profile becomes the active modal window again when the register has opened, been
        // filled and closed, so this wait covers the whole detour.
        ASSERT_TRUE(processaAte([&] { return QApplication::activeModalWidget() == form; }, 10000)) << caso.lookup;
        volta();
        EXPECT_FALSE(campo(caso.campo)->IsNull()) << caso.lookup;
        EXPECT_EQ(controle<QComboBox>(caso.lookup)->currentText(), q(caso.escolhido)) << caso.lookup;
    }
    EXPECT_EQ(abertos, (QStringList{q("T_fmDBSetores"), q("T_fmDBContasCorrentes")}));
    EXPECT_EQ(campo("Setor")->AsInteger(), 4);
    // Compares with the code the database gave, not with a fixed number. The check above 0 keeps a
    // missing row from passing as a match.
    const int conta = inteiro("Código FROM ContasCorrentes WHERE Descrição = 'CAIXA DO BALCÃO'");
    EXPECT_GT(conta, 0);
    EXPECT_EQ(campo("ContaCorrente")->AsInteger(), conta);
    // Both are required by now: a till has a kind, and kind 3 has a printer model.
    escolhe(controle("cbTipo"), "I");
    escolhe(controle("cbImpressoraFiscal"), "B");
    confirma();
    EXPECT_TRUE(processaAte([&] { return ca.Vezes == 1; }, 10000)) << "the profile was saved";
    EXPECT_EQ(boxes().texts(), QStringList{});
    EXPECT_EQ(inteiro("Setor FROM Computadores WHERE Código = 1"), 4);
    EXPECT_EQ(inteiro("ContaCorrente FROM Computadores WHERE Código = 1"), conta);
    // One sector from SetUp and COZINHA make 2; a third would mean that the row abandoned with Esc
    // had been saved.
    EXPECT_EQ(inteiro("COUNT(*) FROM Setores"), 2) << "Esc after the saved row adds nothing";

    // Once the register's menu item is out of the user's reach, F9 opens nothing.
    meTabSetores.setVisible(false);
    volta();
    modifica("1");
    foco("cbSetor");
    tecla(Qt::Key_F9);
    QTest::qWait(50);
    EXPECT_EQ(cadastros, 2);
    EXPECT_EQ(setores.Perdidos + contas.Perdidos + ca.Perdidos, 0);
}

// ---------------------------------------------------------------------------------------------
// The per-computer settings.

struct TCaso {
    // One row of the settings table. The name is the trace shown on failure, and the test also
    // recognises one case by how its name begins, so renaming that case changes what is compared.
    const char *nome;
    std::function<void(RegistroTeste &)> antes;                      // what is stored
    std::function<void(T_fmDBComputadores_CA *)> acoes;              // keys in the dialog
    QList<std::tuple<const char *, const char *, const char *>> depois;   // section, key, value ("" absent)
    const char *mensagem = "";                                      // the refusal, if any
};

// Adds the settings of computer 0, the ones the branch has in common, on top of the profiles'
// data, and helpers that work inside the settings dialog.
class ConfiguracoesDoComputador : public Computadores {
protected:
    void SetUp() override
    {
        Computadores::SetUp();
        if (!Pronto()) return;
        // The branch offers the counter and the tables; two price tables.
        grava(0, "ATENDIMENTOS_01", "0", q("PREÇO=1;AMBIENTE=0"));
        grava(0, "ATENDIMENTOS_01", "1", q("AMBIENTE=1"));
        // The list starts with the number of tables, then their names, so TABELA A is price 1 and
        // TABELA B price 2.
        grava(0, Config, "PreçosDeVenda", q("2;TABELA A;TABELA B"));
        grava(0, "RESTAURANTE", "KVMTAtivo", 1);
    }
    // Opens the settings of computer 1, runs the actions and presses OK.
    QStringList executa(const TCaso &c)
    {
        T_fmDBComputadores_CA dialogo(nullptr, 1, 1);
        // The dialog lives on the stack; letting Qt delete it on close would free memory that it
        // does not own.
        dialogo.setAttribute(Qt::WA_DeleteOnClose, false);
        dialogo.setModal(true);   // a plain window frees itself when closed
        dialogo.show();
        dialogo.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialogo));
        if (c.acoes) c.acoes(&dialogo);
        // Moving the focus to OK first makes the last edited control give up its value before F12
        // confirms.
        focoEm(dialogo.buOK);
        tecla(Qt::Key_F12);
        QApplication::processEvents();
        const bool fechou = !dialogo.isVisible();
        // The dialog must close exactly when the case expects no message. A refused save has to
        // leave it open, so that the operator can correct the entry.
        EXPECT_EQ(fechou, QByteArray(c.mensagem).isEmpty()) << c.nome;
        return boxes().texts();
    }
    static QCheckBox *caixa(QWidget *d, const char *nome) { return d->findChild<QCheckBox *>(QString::fromLatin1(nome)); }
    static QComboBox *combo(QWidget *d, const char *nome) { return d->findChild<QComboBox *>(QString::fromLatin1(nome)); }
    static QLineEdit *edicao(QWidget *d, const char *nome) { return d->findChild<QLineEdit *>(QString::fromLatin1(nome)); }
    // Toggles by keyboard, one state per call. A box with three states goes from unticked to
    // greyed, then ticked, then unticked again.
    static void marca(QWidget *d, const char *nome)
    {
        focoEm(caixa(d, nome));
        tecla(Qt::Key_Space, Qt::NoModifier, q(" "));
    }
    // Selects the present text so that the new one replaces it instead of being added to it.
    static void redigitaEm(QWidget *d, const char *nome, const QString &texto)
    {
        focoEm(edicao(d, nome));
        QTest::keyClick(edicao(d, nome), Qt::Key_A, Qt::ControlModifier);
        Teclado::Digita(texto);
    }

    // The folder and the programs put in it are removed when the fixture is destroyed.
    QTemporaryDir pasta_;
};

TEST_P(ConfiguracoesDoComputador, WhatTheOperatorChoosesIsWhatIsStored)
{
    if (!Pronto()) return;
    ASSERT_TRUE(pasta_.isValid());
    // A program of this user in a folder only he may change, and one others may change.
    const QString seguro = pasta_.path() + q("/seguro");
    ASSERT_TRUE(QDir().mkpath(seguro));
    ::chmod(QFile::encodeName(pasta_.path()).constData(), 0700);
    ::chmod(QFile::encodeName(seguro).constData(), 0700);
    const QString programa = seguro + q("/comandas");
    {
        QFile f(programa);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
    }
    ::chmod(QFile::encodeName(programa).constData(), 0700);
    // The folder alone is open to others; the copied program keeps mode 0700. Its refusal
    // therefore depends on the folder and not on the file.
    const QString aberto = pasta_.path() + q("/aberto");
    ASSERT_TRUE(QDir().mkpath(aberto));
    ::chmod(QFile::encodeName(aberto).constData(), 0777);
    const QString programaAberto = aberto + q("/comandas");
    QFile::copy(programa, programaAberto);
    ::chmod(QFile::encodeName(programaAberto).constData(), 0700);

    const TCaso casos[] = {
        {"port 3 is stored as 3 with the model, speed and decimals",
         nullptr,
         [](T_fmDBComputadores_CA *d) {
             // What is stored is not the text shown: COM3 becomes 3, BP becomes model 2, and
             // typing 4 selects 4800.
             marca(d, "chBalanca");
             escolhe(combo(d, "cbBalancaPorta"), "COM3");
             escolhe(combo(d, "cbBalanca"), "BP");
             escolhe(combo(d, "cbBaudRate"), "4");
             escolhe(combo(d, "cbBalancaDecimais"), "2");
         },
         {{Config, "BalançaPorta", "3"}, {Config, "Balança", "2"}, {Config, "BaudRate", "4800"}, {Config, "BalançaDecimais", "2"}}},
        {"a ticked scale needs all four choices",
         nullptr,
         [](T_fmDBComputadores_CA *d) {
             // With port chosen and model empty the save stops at the model, and the port must not
             // be stored either: a scale is written whole or not at all.
             marca(d, "chBalanca");
             escolhe(combo(d, "cbBalancaPorta"), "COM2");
         },
         {{Config, "BalançaPorta", ""}},
         "Por favor, preencha o campo 'Modelo'."},
        {"unticking the scale deletes its four keys",
         [](RegistroTeste &) {
             // All four keys exist first, so that their absence afterwards is the work of the
             // unticking.
             grava(1, Config, "BalançaPorta", 2);
             grava(1, Config, "Balança", 1);
             grava(1, Config, "BaudRate", 9600);
             grava(1, Config, "BalançaDecimais", 3);
         },
         [](T_fmDBComputadores_CA *d) {
             EXPECT_TRUE(caixa(d, "chBalanca")->isChecked());
             EXPECT_EQ(combo(d, "cbBalancaPorta")->currentText(), q("COM2:"));
             marca(d, "chBalanca");
         },
         {{Config, "BalançaPorta", ""}, {Config, "Balança", ""}, {Config, "BaudRate", ""}, {Config, "BalançaDecimais", ""}}},
        {"a stored 19200 shows 9600",
         [](RegistroTeste &) {
             // The action only looks at the box; pressing OK then writes the 9600 shown, so merely
             // opening and confirming replaces the stored 19200.
             grava(1, Config, "BalançaPorta", 1);
             grava(1, Config, "Balança", 1);
             grava(1, Config, "BaudRate", 19200);
             grava(1, Config, "BalançaDecimais", 0);
         },
         [](T_fmDBComputadores_CA *d) { EXPECT_EQ(combo(d, "cbBaudRate")->currentText(), q("9600")); },
         {{Config, "BaudRate", "9600"}, {Config, "BalançaPorta", "1"}}},
        {"a greyed box writes no ATIVO, and a room and a price are written",
         [](RegistroTeste &) { grava(1, "ATENDIMENTOS_01", "0", q("ATIVO=0")); },
         [](T_fmDBComputadores_CA *d) {
             // Greyed means that the computer has no opinion of its own, so ATIVO=0 disappears
             // from the value while BAR as room 2 and TABELA B as price 2 remain:
             // AMBIENTE=2;PREÇO=2.
             EXPECT_EQ(caixa(d, "chAtivoBalcao")->checkState(), Qt::Unchecked);
             marca(d, "chAtivoBalcao");   // unticked -> greyed
             EXPECT_EQ(caixa(d, "chAtivoBalcao")->checkState(), Qt::PartiallyChecked);
             escolhe(combo(d, "cbAmbienteBalcao"), "BAR");
             escolhe(combo(d, "cbPrecoBalcao"), "TABELA B");
         },
         {{"ATENDIMENTOS_01", "0", "AMBIENTE=2;PREÇO=2"}}},
        {"greyed with no room and no price deletes the key",
         [](RegistroTeste &) { grava(1, "ATENDIMENTOS_01", "1", q("ATIVO=1;PREÇO=1")); },
         [](T_fmDBComputadores_CA *d) {
             // Two presses take the box from ticked through unticked to greyed, and the entry
             // starting with (P removes the price. With nothing left to say the key itself is
             // deleted, not stored empty.
             EXPECT_EQ(caixa(d, "chAtivoMesa")->checkState(), Qt::Checked);
             EXPECT_EQ(combo(d, "cbPrecoMesa")->currentText(), q("TABELA A"));
             marca(d, "chAtivoMesa");   // ticked -> unticked
             marca(d, "chAtivoMesa");   // -> greyed
             escolhe(combo(d, "cbPrecoMesa"), "(P");
         },
         {{"ATENDIMENTOS_01", "1", ""}}},
        {"a kind the branch does not offer is closed and its key deleted",
         [](RegistroTeste &) { grava(1, "ATENDIMENTOS_01", "6", q("ATIVO=1")); },
         [](T_fmDBComputadores_CA *d) {
             // The case touches no control: OK alone deletes the setting of a kind that is closed.
             EXPECT_FALSE(caixa(d, "chAtivoDelivery")->isEnabled());
             EXPECT_FALSE(combo(d, "cbAmbienteDelivery")->isEnabled());
         },
         {{"ATENDIMENTOS_01", "6", ""}}},
        {"a stored order-pad path missing here still lets the scale be saved",
         [](RegistroTeste &) { grava(1, "KVMT", "KVMTAplicativo", q("/nao/existe/comandas|5")); },
         [](T_fmDBComputadores_CA *d) {
             // The stored value joins path and timer with a bar, here timer 5. The path is left as
             // it was, so its missing file does not hold back the scale's save.
             EXPECT_TRUE(caixa(d, "chKVMT")->isChecked());
             marca(d, "chBalanca");
             escolhe(combo(d, "cbBalancaPorta"), "COM1");
             escolhe(combo(d, "cbBalanca"), "CS");
             escolhe(combo(d, "cbBaudRate"), "9");
             escolhe(combo(d, "cbBalancaDecimais"), "(");
         },
         {{"KVMT", "KVMTAplicativo", "/nao/existe/comandas|5"}, {Config, "BalançaPorta", "1"}}},
        {"a path changed to a missing file is refused",
         nullptr,
         [](T_fmDBComputadores_CA *d) {
             // Unlike the case before, the path is newly typed, and this time the file must exist.
             marca(d, "chKVMT");
             redigitaEm(d, "edKVMTAplicativo", q("/nao/existe/comandas"));
             redigitaEm(d, "edKVMTTimer", q("3"));
         },
         {{"KVMT", "KVMTAplicativo", ""}},
         "Desculpe, o aplicativo não foi encontrado."},
        {"an administrator sets a program only he may change",
         nullptr,
         [programa](T_fmDBComputadores_CA *d) {
             // The path is known only when the test runs, so the loop compares it with programa
             // and the typed timer instead of the text of the table.
             marca(d, "chKVMT");
             redigitaEm(d, "edKVMTAplicativo", programa);
             redigitaEm(d, "edKVMTTimer", q("3"));
         },
         {{"KVMT", "KVMTAplicativo", ""}}},   // checked below: the path and its timer
        {"a program in a folder others may change is refused",
         nullptr,
         [programaAberto](T_fmDBComputadores_CA *d) {
             marca(d, "chKVMT");
             redigitaEm(d, "edKVMTAplicativo", programaAberto);
             redigitaEm(d, "edKVMTTimer", q("3"));
         },
         {{"KVMT", "KVMTAplicativo", ""}},
         "Desculpe, o aplicativo ou a sua pasta pode ser alterado por outros usuários. Deixe o arquivo e a pasta com "
         "permissão de escrita somente do seu dono (chmod go-w)."},
    };
    for (const TCaso &c : casos) {
        SCOPED_TRACE(c.nome);
        // The order matters: the rows go first, then the settings held in memory, and after that
        // the case stores its own. Otherwise one case could see the values of the one before.
        conn().Execute(q("DELETE FROM Computadores_Configs WHERE Computador = 1"));
        Funcoes::ResetConfig();
        boxes().clear();
        if (c.antes) c.antes(*this);
        const QStringList mensagens = executa(c);
        // Compares the whole list, so an unexpected second box fails the case as well.
        const QStringList esperadas = QByteArray(c.mensagem).isEmpty() ? QStringList{} : QStringList{q(c.mensagem)};
        EXPECT_EQ(mensagens, esperadas);
        for (const auto &[secao, chave, valor] : c.depois) {
            if (QByteArray(c.nome).startsWith("an administrator sets")) {
                EXPECT_EQ(config(1, "KVMT", "KVMTAplicativo"), programa + q("|3"));
                continue;
            }
            EXPECT_EQ(config(1, secao, chave), q(valor)) << secao << " " << chave;
            // An absent key and one stored empty both read as empty, so the row itself is looked
            // up to prove the deletion.
            if (QByteArray(valor).isEmpty()) {
                EXPECT_FALSE(existe(1, secao, chave)) << secao << " " << chave;
            }
        }
    }
}

// Only an administrator chooses what the program starts beside itself.
TEST_P(ConfiguracoesDoComputador, ANonAdministratorCannotChangeTheOrderPadPath)
{
    if (!Pronto()) return;
    // Set before the dialog is built, so that its controls are checked for a user without the
    // right from the start.
    Administrador = false;
    grava(1, "KVMT", "KVMTAplicativo", q("/opt/comandas/app|2"));
    T_fmDBComputadores_CA dialogo(nullptr, 1, 1);
    dialogo.setAttribute(Qt::WA_DeleteOnClose, false);
    dialogo.setModal(true);   // a plain window frees itself when closed
    dialogo.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialogo));
    EXPECT_TRUE(dialogo.chKVMT->isChecked());
    for (QWidget *w : {static_cast<QWidget *>(dialogo.chKVMT), static_cast<QWidget *>(dialogo.edKVMTAplicativo),
                       static_cast<QWidget *>(dialogo.buKVMTAplicativo), static_cast<QWidget *>(dialogo.edKVMTTimer)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // Even reached some other way, the change is refused and nothing is written.
    dialogo.edKVMTAplicativo->setText(q("/tmp/outro"));
    focoEm(dialogo.buOK);
    tecla(Qt::Key_F12);
    EXPECT_EQ(boxes().texts(),
              QStringList{q("Desculpe, somente um administrador pode alterar o aplicativo de comandas eletrônicas.")});
    EXPECT_TRUE(dialogo.isVisible());
    EXPECT_EQ(config(1, "KVMT", "KVMTAplicativo"), q("/opt/comandas/app|2"));
}

TEST(ConfiguracoesDoComputadorValor, ItemsOnlyWhenSet)
{
    const struct {
        // ativo is 0 for unticked, 1 for ticked and 2 for greyed, which differs from
        // Qt::CheckState, where 1 is partial and 2 is checked. For ambiente and preco 0 means
        // none. So 2, 0, 4 leaves PREÇO=4 alone, and 2, 0, 0 gives an empty value.
        int ativo, ambiente, preco;
        const char *valor;
    } casos[] = {{2, 0, 0, ""},
                 {0, 0, 0, "ATIVO=0"},
                 {1, 3, 0, "ATIVO=1;AMBIENTE=3"},
                 {2, 0, 4, "PREÇO=4"},
                 {1, 2, 5, "ATIVO=1;AMBIENTE=2;PREÇO=5"}};
    for (const auto &c : casos)
        EXPECT_EQ(T_fmDBComputadores_CA::ValorDoAtendimento(c.ativo, c.ambiente, c.preco), q(c.valor)) << c.valor;
}

// ---------------------------------------------------------------------------------------------
// Another running copy of the program on this computer.

const QString EstacaoCopia = QStringLiteral("ComputadoresStation.Copy");

// The copy keeps computer 1 in its cache until the station message tells it to read it again.
TEST(ComputadoresStation, Copy)
{
    // This test is the body of the second process. In an ordinary run it skips, because no parent
    // has given it a folder or a start signal.
    if (!Station::Active()) GTEST_SKIP() << "only as a station process";
    StationSession sessao;
    // The folder comes from the parent and must be the same one it opened, or the two processes
    // would not hear each other.
    Plataforma::TBarramentoLocal barramento(Station::Var(QStringLiteral("DIR")));
    ASSERT_TRUE(barramento.Abre()) << qPrintable(barramento.Erro());
    barramento.Instala();
    QObject principal;
    FuncoesInfo::InstalaReceptorReload(&principal);
    bool chegou = false;
    // This receiver merely notes that the message for computers, parameter 211, has arrived; the
    // one installed above is what makes the next read fetch the row again.
    Funcoes::AddStationMessageReceiver(&principal, {}, [&](const Funcoes::TStationMessage &m) {
        if (m.Code == FuncoesInfo::MSG_RELOAD && m.iParam == 211) chegou = true;
    });
    FuncoesInfo::TInfoComputador computador;
    // The first read fills the cache and has to come before the start signal; read after the
    // parent's save, it would already hold the new description and prove nothing.
    FuncoesInfo::GetInfoComputador(1, computador);
    const QString antes = computador.Descricao;
    ASSERT_TRUE(Station::WaitForStart());
    // Events are processed until the message arrives, and only then is the same call repeated,
    // this time expecting the new text.
    ASSERT_TRUE(processaAte([&] { return chegou; }));
    FuncoesInfo::GetInfoComputador(1, computador);
    EXPECT_EQ(computador.Descricao, q("CAIXA NOVO")) << "before: " << antes.toStdString();
    FuncoesInfo::FinalizaFuncoesInfo();
}

// Saving a profile tells the other copies to empty their cached computers (message 100, 211).
TEST_P(Computadores, AnotherCopyReadsTheSavedProfileAgain)
{
    if (!Pronto()) return;
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    Plataforma::TBarramentoLocal barramento(pasta.path() + q("/barramento"));
    // The bus is opened and installed before the other process starts, so the folder is ready when
    // the copy opens its own end.
    ASSERT_TRUE(barramento.Abre()) << qPrintable(barramento.Erro());
    barramento.Instala();
    StationBarrier largada;
    StationProcess copia(EstacaoCopia, db().connectionString(), 1,
                         {{QStringLiteral("DIR"), pasta.path() + q("/barramento")}}, &largada);
    copia.Start();
    // The profile must not be edited before the copy has reached its waiting point. If it never
    // gets there, the assertion shows its output.
    ASSERT_TRUE(largada.Release(1)) << qPrintable(copia.Abandon());

    AoAbrir<T_fmDBComputadores_CA> ca([](T_fmDBComputadores_CA *d) { d->buCancelar->click(); });
    abre(new T_fmDBComputadores);
    modifica("1");
    redigita("edDescricao", "CAIXA NOVO");
    // Printer and sector are required, and profile 1 may come without them, so they are filled
    // when empty to let the save pass.
    if (campo("Impressora")->IsNull()) {
        foco("buImpressora");
        tecla(Qt::Key_Space);
    }
    if (campo("Setor")->IsNull()) escolhe(controle("cbSetor"), "S");
    confirma();
    EXPECT_TRUE(processaAte([&] { return ca.Vezes == 1; }, 10000));
    EXPECT_EQ(boxes().texts(), QStringList{});
    // The comparison of descriptions happens inside the copy, so its result, and its output on
    // failure, decides this test.
    EXPECT_TRUE(copia.Finish()) << qPrintable(copia.Output());
}

// Both suites need their own line: deriving one fixture from the other does not carry over the
// parameterised tests or their engines.
INSTANTIATE_ENGINES(Computadores);
INSTANTIATE_ENGINES(ConfiguracoesDoComputador);

} // namespace
