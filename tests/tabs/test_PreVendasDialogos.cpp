// The small dialogs of the open-tabs screen, driven from the keyboard on both engines: the sales
// settings, a service number blocked and released under a supervisor's authorisation (and
// another running copy refusing it at once), and the people of a tab, whose write respects the
// mark for closing and a closing made meanwhile.

#include "JanelaModal.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "StationProcess.h"
#include "Teclado.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Autorizacao.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Utf8.h"
#include "platform/BarramentoLocal.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"
#include "shell/fmDLLookup.h"
#include "tabs/fmDSPreVendasConfiguracoes.h"
#include "tabs/fmDSPreVendasPessoas.h"
#include "tabs/fmDSPreVendasStatus.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

namespace {

// A supervisor's answer as the security subsystem's dialog gives it.
struct Pedido {
    // One entry per call of the authorisation hook that SetUp installs, with the members in the
    // order of the hook's first four arguments. The tests check the list's length as well as its
    // contents, so a question asked twice shows up.
    QString local, procedimento, mensagem, direito;
};

QString texto(QWidget *form, const char *nome)
{
    // A control that is not found gives a readable marker instead of a null dereference: for "edX"
    // the text is "<sem edX>", so the failed comparison names the control.
    auto *ed = form->findChild<QLineEdit *>(QString::fromLatin1(nome));
    return ed ? ed->text() : QStringLiteral("<sem %1>").arg(QString::fromLatin1(nome));
}

bool habilitado(QWidget *form, const char *nome)
{
    // A missing control counts as disabled, so a false answer alone does not prove that the
    // control exists.
    QWidget *w = form->findChild<QWidget *>(QString::fromLatin1(nome));
    return w && w->isEnabled();
}

void foco(QWidget *form, const char *nome)
{
    QWidget *w = JanelaModal::Controle(form, QString::fromLatin1(nome));
    // A fatal assertion returns from this helper only; the caller goes on with the next key, so a
    // failure here may be followed by others.
    ASSERT_NE(w, nullptr);
    w->setFocus(Qt::OtherFocusReason);
}

// Runs the event loop until the condition holds; false when msecs passed first.
template <class F> bool processaAte(F condicao, int msecs = 60000)
{
    const QDeadlineTimer prazo(msecs);
    // The condition is tested before the deadline, so one that becomes true during the last pass
    // still counts. Each pass handles pending events for at most 20 ms, which lets queued messages
    // and timers arrive while waiting.
    while (!condicao()) {
        if (prazo.hasExpired()) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void esvaziaCaches()
{
    // These caches belong to the process and not to a test, so rows read from one test's database
    // would otherwise be answered in the next one.
    FuncoesInfo::FinalizaFuncoesInfo();
    FuncoesGrava::FinalizaFuncoesGrava();
    FuncoesGerais::Esvazia();
    Funcoes::ResetConfig();
}

} // namespace

// Branch 1 with Mesa 12 (status bit 4 set, not the inactive bit) and Mesa 15 and 16; the open
// tab 10000 of Mesa 15, with 2 women and 1 child counted before.
class PreVendasDialogos : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // A skip or a fatal failure in the base does not leave this function by itself, and the
        // inserts below need the connection it prepares.
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char *sql : {
                 "INSERT INTO Atendimentos (Unidade, Atendimento, Status, Tipo) VALUES (1, 12, 4, 1)",
                 "INSERT INTO Atendimentos (Unidade, Atendimento, Status, Tipo) VALUES (1, 15, 0, 1)",
                 "INSERT INTO Atendimentos (Unidade, Atendimento, Status, Tipo) VALUES (1, 16, 0, 1)",
                 "INSERT INTO Lançamentos (Código, Unidade, Tipo, Atendimento, Cliente, Status, Mulheres, Crianças) "
                 "VALUES (10000, 1, 17, 15, '0', 0, 2, 1)",
             })
            conn().Execute(u8(sql));
        // Emptied after the inserts, so the first lookup in the test reads these rows from the
        // database.
        esvaziaCaches();
        // Stands in for the supervisor's dialog, which would otherwise wait for a person. The
        // lambda holds this fixture's address, so TearDown has to take it away again.
        fmDLSenha::SetSabeDaSenha([this](const QString &local, const QString &procedimento, const QString &mensagem,
                                         const QString &direito, fmDLSenha::TAutorizacao &autorizacao) {
            // Recorded before the decision, so a refused request is counted like a granted one.
            pedidos << Pedido{local, procedimento, mensagem, direito};
            if (!autoriza) return false;
            // The reason is appended to the message, giving for instance "Mesa: 012 (Bloqueio).
            // Motivo: conferido"; the audit query further down therefore matches by prefix.
            autorizacao = {local, procedimento, {}, QStringLiteral("conferido"), mensagem + QStringLiteral(". Motivo: conferido")};
            return true;
        });
    }
    void TearDown() override
    {
        // Removed first, while the fixture the lambda points to still exists.
        fmDLSenha::SetSabeDaSenha({});
        // Emptied before the base tears down, so nothing read from this database is left for the
        // next test.
        if (!IsSkipped()) esvaziaCaches();
        SchemaDatabaseTest::TearDown();
    }

    ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }
    // The texts shown so far, joined by a bar; an empty string means that no message box appeared.
    QString caixas() const { return ScriptedMessageBoxes::current().texts().join(u'|'); }

    QVariant valor(const QString &sql) { return DataBase::ResultQuery(sql); }
    int status(int atendimento)
    {
        // Unit 1 is fixed, like the rows of SetUp. A missing row or a Null converts to 0, the same
        // as an active number without other bits.
        return valor(QStringLiteral("SELECT Status FROM Atendimentos WHERE (Unidade = 1) AND (Atendimento = %1)")
                         .arg(atendimento))
            .toInt();
    }
    // Men, women and children of tab 10000 as "H,M,C" (Null as 0).
    QString pessoas()
    {
        // The row inserted by SetUp gives no men, so it reads "0,2,1" until a dialog writes to it;
        // the tests use that value as the sign that nothing was saved.
        DataBase::TConsultaAvulsa q(u8("SELECT COALESCE(Homens, 0) AS H, COALESCE(Mulheres, 0) AS M, "
                                       "COALESCE(Crianças, 0) AS C FROM Lançamentos WHERE Código = 10000"));
        return QStringLiteral("%1,%2,%3")
            .arg(q->FieldByName(QStringLiteral("H"))->AsInteger())
            .arg(q->FieldByName(QStringLiteral("M"))->AsInteger())
            .arg(q->FieldByName(QStringLiteral("C"))->AsInteger());
    }
    void modo(int contar)
    {
        // In the tests below 1 means men, women and children counted separately, and 3 means a
        // single total. The configuration is reset after the write so the next dialog reads the
        // new value.
        Funcoes::WriteSystemConfig(0, Funcoes::SC_RESTAURANTE, QStringLiteral("ContarOsClientes"), contar);
        Funcoes::ResetConfig();
    }

    // The status dialog: the number typed, Ativo toggled when asked, then OK (F12).
    void alteraStatus(const char *numero, bool alternaAtivo, const std::function<void(T_fmDSPreVendasStatus *)> &depois = {})
    {
        // The first lambda stays inside exec() while the second works on the open dialog, so the
        // second must see to it that the dialog closes.
        JanelaModal::Com<T_fmDSPreVendasStatus>(
            [] {
                T_fmDSPreVendasStatus dialogo(nullptr);
                dialogo.exec();
            },
            [&](T_fmDSPreVendasStatus *w) {
                EXPECT_FALSE(habilitado(w, "lcUnidade"));
                JanelaModal::Digita(w, QStringLiteral("edAtendimento"), QString::fromLatin1(numero));
                // Space toggles whatever state the number was loaded with, so the same call blocks
                // an active number and releases a blocked one.
                if (alternaAtivo) {
                    foco(w, "chAtivo");
                    Teclado::Pressiona(Qt::Key_Space);
                }
                Teclado::Pressiona(Qt::Key_F12);
                // Runs between OK and the clean-up below, the one moment at which a test can tell
                // whether OK closed the dialog or left it open.
                if (depois) depois(w);
                // A refused OK leaves the dialog open, and exec() would never return. Escape is
                // tried first, and reject() covers the case where Escape does not close it.
                if (w->isVisible()) Teclado::Pressiona(Qt::Key_Escape);
                if (w->isVisible()) w->reject();
            });
    }

    // The test framework builds a new fixture object for each test, so the list starts empty and
    // authorisation starts as granted.
    QList<Pedido> pedidos;
    bool autoriza = true;
};

// ---------------------------------------------------------------------------------------------
// Settings

TEST_P(PreVendasDialogos, TheSettingsShowTheStoredValuesAndStoreWhatIsTyped)
{
    // With an argument the function stores the value, without one it reads it, as the check after
    // saving does.
    Funcoes::MensagemPromocional2(u8("VOLTE SEMPRE"));
    // Opens a fresh dialog on each call, so the second opening has to load what the first one
    // saved.
    const auto abre = [](const std::function<void(T_fmDSPreVendasConfiguracoes *)> &acao) {
        JanelaModal::Com<T_fmDSPreVendasConfiguracoes>(
            [] {
                T_fmDSPreVendasConfiguracoes dialogo(nullptr);
                dialogo.exec();
            },
            acao);
    };
    abre([](T_fmDSPreVendasConfiguracoes *w) {
        EXPECT_EQ(w->windowTitle(), u8("Configurações de Venda"));
        EXPECT_EQ(texto(w, "edMensagem"), u8("VOLTE SEMPRE"));
        // The test stored neither limit, so 15 and 5 are what the dialog shows without a change
        // made here. Just the first is edited below; the second must come through the save
        // unchanged.
        EXPECT_EQ(texto(w, "edPedido_TempoLimite"), QStringLiteral("15"));
        EXPECT_EQ(texto(w, "edConta_TempoLimite"), QStringLiteral("5"));
        JanelaModal::Digita(w, QStringLiteral("edProducao_Tema"), u8("FESTA JUNINA"));
        JanelaModal::Digita(w, QStringLiteral("edPedido_TempoLimite"), QStringLiteral("30"));
        Teclado::Pressiona(Qt::Key_F12);
    });
    EXPECT_EQ(caixas(), QString());
    // Dropping the cached configuration makes the getters read what was really stored, not a value
    // the dialog may have left in memory.
    Funcoes::ResetConfig();
    EXPECT_EQ(Funcoes::Pedido_TempoLimite(), 30);
    EXPECT_EQ(Funcoes::Conta_TempoLimite(), 5);
    EXPECT_EQ(Funcoes::Producao_Tema(), u8("FESTA JUNINA"));
    EXPECT_EQ(Funcoes::MensagemPromocional2(), u8("VOLTE SEMPRE"));

    // Cancel leaves the settings as they were.
    abre([](T_fmDSPreVendasConfiguracoes *w) {
        EXPECT_EQ(texto(w, "edPedido_TempoLimite"), QStringLiteral("30"));
        JanelaModal::Digita(w, QStringLiteral("edPedido_TempoLimite"), QStringLiteral("45"));
        Teclado::Pressiona(Qt::Key_Escape);
        // A second Escape for the case where the first leaves the dialog open, since exec() must
        // end before the test can go on.
        if (w->isVisible()) Teclado::Pressiona(Qt::Key_Escape);
    });
    Funcoes::ResetConfig();
    // Still the 30 saved by the first dialog; 45 was typed but never confirmed.
    EXPECT_EQ(Funcoes::Pedido_TempoLimite(), 30);
}

// ---------------------------------------------------------------------------------------------
// Status of a service number

TEST_P(PreVendasDialogos, BlockingAndReleasingAskASupervisorAndChangeBitOneOnly)
{
    // Loading the number now matters for the end of the test: with a cold cache, the later refusal
    // would prove nothing about the cache being emptied.
    ASSERT_NO_THROW(FuncoesGerais::FormaDeAtendimento(12));   // active, and now in this copy's cache
    alteraStatus("12", true);
    // Fatal because the next lines index the first request; any message box shown is printed as a
    // hint.
    ASSERT_EQ(pedidos.size(), 1) << caixas().toStdString();
    EXPECT_EQ(pedidos[0].local, QStringLiteral("Atendimento"));
    EXPECT_EQ(pedidos[0].procedimento, QStringLiteral("Status"));
    // The number is padded to three digits, and the word in brackets names the direction of the
    // change.
    EXPECT_EQ(pedidos[0].mensagem, u8("Mesa: 012 (Bloqueio)"));
    EXPECT_EQ(pedidos[0].direito, QStringLiteral("opVendasASt"));
    // Status 4 with bit 1 added is 5: the number is inactive and its other bit is kept.
    EXPECT_EQ(status(12), 5);
    EXPECT_FALSE(valor(u8("SELECT DataDeEdição FROM Atendimentos WHERE Atendimento = 12")).isNull());
    EXPECT_EQ(valor(u8("SELECT COUNT(*) FROM Auditoria WHERE Mensagem LIKE 'Mesa: 012 (Bloqueio)%'")).toInt(), 1);
    EXPECT_EQ(caixas(), QString());
    // this copy's cache was emptied too: the number is refused at once
    try {
        // Expected to throw. Reaching the line after it means the active row cached at the start
        // was still being used.
        FuncoesGerais::FormaDeAtendimento(12);
        ADD_FAILURE() << "a blocked number was accepted";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), u8("Desculpe, atendimento inativo."));
    }

    // The dialog now loads the number as blocked, so the same toggle releases it: 5 without bit 1
    // is 4 again.
    alteraStatus("12", true);
    ASSERT_EQ(pedidos.size(), 2);
    EXPECT_EQ(pedidos[1].mensagem, u8("Mesa: 012 (Liberação)"));
    EXPECT_EQ(status(12), 4);
    // Accepted again with the cache emptied once more, since the last lookup had found the number
    // blocked.
    EXPECT_EQ(FuncoesGerais::FormaDeAtendimento(12), 2);
}

TEST_P(PreVendasDialogos, AnUnchangedStateAsksNothingAndARefusalWritesNothing)
{
    // OK with Ativo as the number shows it: nothing asked, nothing written, the dialog closes
    alteraStatus("12", false, [](T_fmDSPreVendasStatus *w) {
        EXPECT_FALSE(w->isVisible());
        EXPECT_TRUE(w->Confirmed);
    });
    EXPECT_TRUE(pedidos.isEmpty());
    EXPECT_EQ(status(12), 4);
    // SetUp leaves the edit date Null, so a write that stored the same status again would still be
    // noticed here.
    EXPECT_TRUE(valor(u8("SELECT DataDeEdição FROM Atendimentos WHERE Atendimento = 12")).isNull());

    // refused: the number stays as it was and the dialog stays open with what was typed
    autoriza = false;
    // Ativo was on and Space turned it off; finding it off after the refusal shows that the typed
    // change was not reloaded away.
    alteraStatus("12", true, [](T_fmDSPreVendasStatus *w) {
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(w->chAtivo->isChecked());
    });
    // One request in all: the first half of the test made none, and this one was asked and then
    // denied.
    EXPECT_EQ(pedidos.size(), 1);
    EXPECT_EQ(status(12), 4);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM Auditoria")).toInt(), 0);

    // an unregistered number is refused as it is typed
    alteraStatus("99", false);
    EXPECT_TRUE(boxes().texts().contains(u8("Desculpe, atendimento 099 não cadastrado."))) << caixas().toStdString();
    // The count has not moved since the refusal above, so an unknown number never gets as far as
    // the supervisor.
    EXPECT_EQ(pedidos.size(), 1);
}

// Another copy of the program on this computer: it has Mesa 12 in its cache as active, and the
// reload message of the blocking dialog makes it refuse the number.
TEST(PreVendasStation, Copy)
{
    // Started as a separate process by AnotherCopyRefusesTheBlockedNumberAtOnce; in an ordinary
    // run of the tests it has no partner and skips.
    if (!Station::Active()) GTEST_SKIP() << "only as a station process";
    StationSession sessao;
    // The directory comes from the parent process. Both sides must open the bus on the same one,
    // or no message would pass between them.
    Plataforma::TBarramentoLocal barramento(Station::Var(QStringLiteral("DIR")));
    ASSERT_TRUE(barramento.Abre()) << qPrintable(barramento.Erro());
    barramento.Instala();
    QObject principal;
    // Installed before the number is cached, so a reload message cannot slip by between the two
    // steps.
    FuncoesInfo::InstalaReceptorReload(&principal);
    bool chegou = false;
    // A second receiver that just notes the arrival, so the test knows when to ask for the number
    // again.
    Funcoes::AddStationMessageReceiver(&principal, {}, [&](const Funcoes::TStationMessage &m) {
        if (m.Code == FuncoesInfo::MSG_RELOAD && m.iParam == 119) chegou = true;
    });
    // Must come before WaitForStart: the parent blocks the number as soon as this process is
    // released, and the point is that the active state is already cached.
    EXPECT_EQ(FuncoesGerais::FormaDeAtendimento(12), 2);
    ASSERT_TRUE(Station::WaitForStart());
    // Messages are delivered through the event loop, so it has to run while waiting; a plain sleep
    // would not let the receivers work.
    ASSERT_TRUE(processaAte([&] { return chegou; }));
    try {
        FuncoesGerais::FormaDeAtendimento(12);
        ADD_FAILURE() << "the other copy still takes Mesa 12";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), u8("Desculpe, atendimento inativo."));
    }
    FuncoesInfo::FinalizaFuncoesInfo();
}

TEST_P(PreVendasDialogos, AnotherCopyRefusesTheBlockedNumberAtOnce)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    // A temporary directory of its own keeps this bus apart from other runs on the same computer.
    const QString dir = pasta.path() + QStringLiteral("/barramento");
    Plataforma::TBarramentoLocal barramento(dir);
    ASSERT_TRUE(barramento.Abre()) << qPrintable(barramento.Erro());
    barramento.Instala();
    StationBarrier largada;
    // The text must match the suite and test name of the station test above; the child gets the
    // same database and the bus directory.
    StationProcess copia(QStringLiteral("PreVendasStation.Copy"), db().connectionString(), 1,
                         {{QStringLiteral("DIR"), dir}}, &largada);
    copia.Start();
    // Returns once the copy is waiting at the barrier, by which time it has cached Mesa 12 as
    // active. Blocking earlier would let it read the new status directly.
    ASSERT_TRUE(largada.Release(1)) << qPrintable(copia.Abandon());
    alteraStatus("12", true);
    EXPECT_EQ(status(12), 5);
    // The copy checks the refusal in its own process; its result becomes part of this test here,
    // with its output shown on failure.
    EXPECT_TRUE(copia.Finish()) << qPrintable(copia.Output());
}

// ---------------------------------------------------------------------------------------------
// People

TEST_P(PreVendasDialogos, CountedInDetailTheRestIsProposedAndTheSumMustMatch)
{
    modo(1);
    bool confirmou = false;
    JanelaModal::Com<T_fmDSPreVendasPessoas>(
        [&] { confirmou = fmDSPreVendasPessoas::InformeAsPessoas(10000); },
        [&](T_fmDSPreVendasPessoas *w) {
            EXPECT_EQ(texto(w, "edAtendimento"), QStringLiteral("015"));
            EXPECT_FALSE(habilitado(w, "edAtendimento"));
            // Closed until the number of people is known; typing 4 in the next step opens it.
            EXPECT_FALSE(habilitado(w, "edHomens"));
            JanelaModal::Digita(w, QStringLiteral("edPessoas"), QStringLiteral("4"));
            JanelaModal::Digita(w, QStringLiteral("edHomens"), QStringLiteral("2"));
            JanelaModal::Digita(w, QStringLiteral("edMulheres"), QStringLiteral("1"));
            // Tab left the women for the children, entered empty: the one person left
            EXPECT_EQ(QApplication::focusWidget(), w->edCriancas);
            // 4 people less 2 men and 1 woman leaves 1. The proposal comes selected, so typing
            // another number replaces it, and it is already in the field without a key being
            // pressed.
            EXPECT_EQ(w->edCriancas->text(), QStringLiteral("1"));
            EXPECT_EQ(w->edCriancas->selectedText(), QStringLiteral("1"));
            EXPECT_EQ(w->tbParametros->FieldByName(u8("Crianças"))->AsInteger(), 1);

            // 2 + 1 + 0 is 3 and not 4, so OK must refuse, keep the dialog open and leave the
            // stored counts alone.
            JanelaModal::Digita(w, QStringLiteral("edCriancas"), QStringLiteral("0"));
            Teclado::Pressiona(Qt::Key_F12);
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(boxes().texts(),
                      QStringList{u8("Perdão, não é possível validar os dados pois o campo 'Pessoas' deve ser igual à "
                                     "soma dos campos 'Homens', 'Mulheres' e 'Crianças'.")});
            EXPECT_EQ(pessoas(), QStringLiteral("0,2,1"));

            // fewer people close the details that no longer fit, and empty them
            JanelaModal::Digita(w, QStringLiteral("edPessoas"), QStringLiteral("2"));
            // The 2 men already fill the new total of 2, so no one is left for the women's field.
            EXPECT_FALSE(habilitado(w, "edMulheres"));
            EXPECT_TRUE(w->tbParametros->FieldByName(QStringLiteral("Mulheres"))->IsNull());
            // Back to 4, which opens the details again. The men are not typed again: their 2
            // survived the reduction, and 2 + 1 + 1 makes the sum.
            JanelaModal::Digita(w, QStringLiteral("edPessoas"), QStringLiteral("4"));
            JanelaModal::Digita(w, QStringLiteral("edMulheres"), QStringLiteral("1"));
            JanelaModal::Digita(w, QStringLiteral("edCriancas"), QStringLiteral("1"));
            Teclado::Pressiona(Qt::Key_F12);
        });
    EXPECT_TRUE(confirmou);
    EXPECT_EQ(pessoas(), QStringLiteral("2,1,1"));
}

TEST_P(PreVendasDialogos, CountedAsATotalThePeopleAreKeptWithTheMen)
{
    modo(3);
    // neither a closed tab nor a launch that is not a tab is offered
    conn().Execute(u8("INSERT INTO Lançamentos (Código, Unidade, Tipo, Atendimento, Cliente, DataDeEmissão) "
                      "VALUES (10001, 1, 17, 16, '0', '2026-12-16 10:00:00.000')"));
    // Launch 10002 has neither the type of a tab nor a service number; had the list offered it or
    // the closed 10001, "*" would have found more than one entry.
    conn().Execute(u8("INSERT INTO Lançamentos (Código, Unidade, Tipo, Cliente) VALUES (10002, 1, 0, '0')"));
    JanelaModal::Com<T_fmDSPreVendasPessoas>(
        [] {
            T_fmDSPreVendasPessoas dialogo(nullptr);
            dialogo.exec();
        },
        [&](T_fmDSPreVendasPessoas *w) {
            for (const char *nome : {"edHomens", "edMulheres", "edCriancas", "lbHomens", "lbMulheres", "lbCriancas"})
                EXPECT_FALSE(w->findChild<QWidget *>(QString::fromLatin1(nome))->isVisible()) << nome;
            // a number without an open tab is refused; the tab's number is taken
            JanelaModal::Digita(w, QStringLiteral("edAtendimento"), QStringLiteral("16"));
            // Mesa 16 has a tab, but its issue date is set, so it counts as closed.
            ASSERT_EQ(boxes().texts().size(), 1);
            EXPECT_TRUE(boxes().texts()[0].startsWith(u8("Desculpe, mesa: ")));
            EXPECT_TRUE(boxes().texts()[0].endsWith(u8(" não está disponível, por favor confira a sua existência.")));
            // "*" lists the open tabs: here only Mesa 15's, taken at once without the list
            QTimer lista;
            // Were the list to open, it would block inside Digita. The timer fires within that
            // nested loop, records the failure and closes the list so the test can finish.
            lista.setInterval(20);
            QObject::connect(&lista, &QTimer::timeout, [] {
                if (auto *l = qobject_cast<T_fmDLLookup *>(QApplication::activeModalWidget())) {
                    ADD_FAILURE() << "the list of tabs was shown";
                    l->reject();
                }
            });
            lista.start();
            JanelaModal::Digita(w, QStringLiteral("edAtendimento"), QStringLiteral("*"));
            lista.stop();
            EXPECT_EQ(texto(w, "edAtendimento"), QStringLiteral("015"));
            EXPECT_FALSE(habilitado(w, "edAtendimento"));
            JanelaModal::Digita(w, QStringLiteral("edPessoas"), QStringLiteral("5"));
            Teclado::Pressiona(Qt::Key_F12);
        });
    // Still the one message about Mesa 16; choosing through "*" and saving added none.
    EXPECT_EQ(boxes().texts().size(), 1) << caixas().toStdString();
    // The whole total of 5 goes to the men, and the 2 women and 1 child counted before are
    // cleared, so the sum of the three columns stays right.
    EXPECT_EQ(pessoas(), QStringLiteral("5,0,0"));
}

// A tab marked for closing by another station, or closed by it, after the dialog loaded it:
// the save conflict, and nothing written. One already marked is refused as it loads.
TEST_P(PreVendasDialogos, ATabMarkedOrClosedMeanwhileGivesTheSaveConflict)
{
    modo(3);
    // A real connection row whose code can be used as the mark on the tab.
    const qint64 outra = DataBase::InsertReturningID(u8("INSERT INTO Conexões (Aplicativo, Computador) VALUES (1, 1)"), {},
                                                     u8("Código"));
    const QString casos[] = {
        u8("UPDATE Lançamentos SET ConexãoDaEmissão = %1 WHERE Código = 10000").arg(outra),
        u8("UPDATE Lançamentos SET DataDeEmissão = '2026-12-16 10:00:00.000' WHERE Código = 10000"),
    };
    // A second connection makes the change, as another station would, while the dialog works
    // through its own.
    auto outraEstacao = db().connect();
    for (const QString &sql : casos) {
        SCOPED_TRACE(sql.toStdString());
        boxes().clear();
        // Both columns go back to Null, so each case starts from an open, unmarked tab whatever
        // the previous one did.
        conn().Execute(u8("UPDATE Lançamentos SET ConexãoDaEmissão = NULL, DataDeEmissão = NULL WHERE Código = 10000"));
        // Starts as true, so the false expected below has to come from the dialog.
        bool confirmou = true;
        JanelaModal::Com<T_fmDSPreVendasPessoas>(
            [&] { confirmou = fmDSPreVendasPessoas::InformeAsPessoas(10000); },
            [&](T_fmDSPreVendasPessoas *w) {
                // The order is the point of the test: the tab is loaded already and nothing has
                // been saved yet, so the conflict can be found only when writing.
                outraEstacao->Execute(sql);
                JanelaModal::Digita(w, QStringLiteral("edPessoas"), QStringLiteral("5"));
                Teclado::Pressiona(Qt::Key_F12);
                EXPECT_TRUE(w->isVisible());
                ASSERT_EQ(boxes().texts().size(), 1);
                EXPECT_TRUE(boxes().texts()[0].contains(u8("Lançamento modificado por outra conexão")))
                    << caixas().toStdString();
                // The failed save leaves the dialog open, so it is cancelled, with a second Escape
                // if one is not enough.
                Teclado::Pressiona(Qt::Key_Escape);
                if (w->isVisible()) Teclado::Pressiona(Qt::Key_Escape);
            });
        EXPECT_FALSE(confirmou);
        EXPECT_EQ(pessoas(), QStringLiteral("0,2,1"));
    }

    // marked before the dialog opens: refused as the tab loads
    conn().Execute(u8("UPDATE Lançamentos SET DataDeEmissão = NULL WHERE Código = 10000"));
    // The loop ended with the closing case and the mark Null. The date has just been cleared, so
    // the mark alone is what refuses the tab here.
    outraEstacao->Execute(casos[0]);
    try {
        // Called without a handler for the dialog, because the exception is expected before any
        // window waits for input.
        fmDSPreVendasPessoas::InformeAsPessoas(10000);
        ADD_FAILURE() << "a marked tab was loaded";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().endsWith(u8(" está bloqueado."))) << e.message().toStdString();
    }
    EXPECT_EQ(pessoas(), QStringLiteral("0,2,1"));
}

// Runs the TEST_P cases above on each engine. PreVendasStation is a plain TEST and takes its
// database from the process that starts it.
INSTANTIATE_ENGINES(PreVendasDialogos);
