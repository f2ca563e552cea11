// "Mensagem via rede" driven as an operator drives it, both engines: the note to "(Todos)"
// reaches the main windows of two other computers (station processes on 127.0.0.1), each
// showing it with the sender's name; what could not be sent is said, never reported as sent.

#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "MensagensDeTeste.h"
#include "StationProcess.h"
#include "Teclado.h"
#include "TestHelpers.h"
#include "Texto.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/db/ChaveDaInstalacao.h"
#include "platform/Messenger.h"
#include "security/MensageiroDaEstacao.h"
#include "security/fmDLMensagemNET.h"
#include "shell/fm.h"
#include "shell/fmPR.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtNetwork/QUdpSocket>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

const QString Nota = QStringLiteral("FECHEM A MESA 12, POR FAVOR");

ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }

} // namespace

// The computers a choice stands for.
TEST(fmDLMensagemNET, Destinos)
{
    const QStringList itens{q("(Todos)"), q("ESTACAO2"), q("ESTACAO3")};
    const struct {
        QStringList itens;
        int escolhido;
        QStringList destinos;
    } casos[] = {
        {itens, 0, {q("ESTACAO2"), q("ESTACAO3")}},
        {itens, 2, {q("ESTACAO3")}},
        {itens, -1, {}},
        {{q("(Todos)")}, 0, {}},
    };
    for (const auto &c : casos) EXPECT_EQ(fmDLMensagemNET::Destinos(c.itens, c.escolhido), c.destinos) << c.escolhido;
}

class MensagemViaRede : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped()) return;
        if (QFileInfo::exists(Funcoes::ArqSis(q("System.ini")))) GTEST_SKIP() << "a System.ini lies beside the test program";
        computador_ = Funcoes::InfoSessao().NomeDaRede;
        Funcoes::InfoSessao().NomeDaRede = q("ESTACAO1");
        ChaveDaInstalacao::Esquece();
        porta_ = MensagensDeTeste::PortaLivre();
        MensagensDeTeste::ConfiguraRede(porta_);
        boxes().clear();
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            dialogo_.reset();
            Funcoes::InfoSessao().NomeDaRede = computador_;
            ChaveDaInstalacao::Esquece();
        }
        SchemaDatabaseTest::TearDown();
    }
    std::unique_ptr<TMessenger> mensageiro()
    {
        auto m = std::make_unique<TMessenger>();
        m->SetAuth(MensageiroDaEstacao::AutenticacaoDoBanco());
        m->SetBoxName(MensageiroDaEstacao::BoxName);
        return m;
    }
    T_fmDLMensagemNET *abre(TMainMessenger *m)
    {
        dialogo_ = std::make_unique<T_fmDLMensagemNET>(nullptr, m);
        dialogo_->show();
        dialogo_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialogo_.get()));
        return dialogo_.get();
    }
    // Clicks the control, as the mouse gives the focus.
    static void foca(QWidget *w)
    {
        w->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), w) << w->objectName().toStdString();
    }
    // Chooses a computer of the list by typing the start of its name.
    static void escolhe(T_fmDLMensagemNET *d, const QString &inicio)
    {
        foca(d->cbComputador);
        Teclado::Digita(inicio);
    }
    static void digita(T_fmDLMensagemNET *d, const QString &texto)
    {
        foca(d->meMensagem);
        Teclado::Digita(texto);
    }
    static void ok(T_fmDLMensagemNET *d) { QTest::mouseClick(d->buOK, Qt::LeftButton); }

    quint16 porta_ = 0;
    QString computador_;
    std::unique_ptr<T_fmDLMensagemNET> dialogo_;
};

// "(Todos)" sends to every computer that answered this one; each shows the note naming this
// computer, and the dialog stays open for the next note.
TEST_P(MensagemViaRede, TodosChegaAosDoisComputadores)
{
    StationBarrier barrier;
    std::vector<std::unique_ptr<StationProcess>> estacoes;
    for (int role : {2, 3})
        estacoes.push_back(std::make_unique<StationProcess>(
            q("MensagemViaRedeEstacao.Recebe"), db().connectionString(), role,
            QMap<QString, QString>{{q("PORTA"), QString::number(porta_)}, {q("NOTA"), Nota}}, &barrier));
    for (auto &e : estacoes) e->Start();
    ASSERT_TRUE(barrier.Release(2)) << [&] {
        std::string saida;
        for (auto &e : estacoes) saida += e->Abandon().toStdString();
        return saida;
    }();

    auto m = mensageiro();
    m->Activate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m->UserList().size() == 2; }, 30000));

    T_fmDLMensagemNET *d = abre(m.get());
    ASSERT_EQ(d->cbComputador->count(), 3);
    EXPECT_EQ(d->cbComputador->itemText(0), q("(Todos)"));
    escolhe(d, q("("));
    EXPECT_EQ(d->cbComputador->currentText(), q("(Todos)"));
    digita(d, Nota);
    ok(d);
    EXPECT_EQ(boxes().texts(), QStringList{q("Mensagem enviada com sucesso.")});
    EXPECT_TRUE(d->isVisible());
    for (auto &e : estacoes) EXPECT_TRUE(e->Finish()) << e->Output().toStdString();
}

// Each refusal keeps the dialog open with the focus on what to mend; a send that could not
// happen says why and never claims success.
TEST_P(MensagemViaRede, RecusasEFalhasSaoDitas)
{
    auto m = mensageiro();
    m->Activate();
    ASSERT_TRUE(m->Active());
    T_fmDLMensagemNET *d = abre(m.get());
    ASSERT_EQ(d->cbComputador->count(), 1) << "nobody else is on the network";

    ok(d);
    EXPECT_EQ(boxes().texts(), QStringList{q("Por favor, especifique um computador para a mensagem.")});
    EXPECT_EQ(QApplication::focusWidget(), d->cbComputador);

    boxes().clear();
    escolhe(d, q("("));
    digita(d, q("   "));
    ok(d);
    EXPECT_EQ(boxes().texts(), QStringList{q("Por favor, especifique uma mensagem.")});
    EXPECT_EQ(QApplication::focusWidget(), d->meMensagem);

    boxes().clear();
    digita(d, Nota);
    ok(d);
    EXPECT_EQ(boxes().texts(), QStringList{fmDLMensagemNET::MsgNenhumComputador});
    EXPECT_TRUE(d->isVisible());

    // A computer that answered once, and a text too long for a datagram.
    const struct {
        const char *caso;
        TMainMessenger *mensageiro;
        QString texto;
        QString inicio;
    } casos[] = {
        {"sem mensageiro", nullptr, Nota, fmDLMensagemNET::MsgSemMensageiro},
        {"longo demais", m.get(), QString(TMainMessenger::TamanhoMaximo + 1, u'X'),
         q("A mensagem não foi enviada: A mensagem tem ")},
        {"enviada", m.get(), Nota, fmDLMensagemNET::MsgEnviada},
    };
    for (const auto &c : casos)
        EXPECT_TRUE(fmDLMensagemNET::Envia(c.mensageiro, {q("ESTACAO2")}, c.texto).startsWith(c.inicio)) << c.caso;
}

INSTANTIATE_ENGINES(MensagemViaRede);

// One of the other computers: a main window with its messenger as the program installs it,
// until the note arrives.
TEST(MensagemViaRedeEstacao, Recebe)
{
    if (!Station::Active()) GTEST_SKIP() << "only as a station process";
    StationSession session;
    Funcoes::InfoSessao().NomeDaRede = q("ESTACAO%1").arg(Station::Role());
    MensagensDeTeste::ConfiguraRede(Station::Var(q("PORTA")).toUShort());
    ScriptedMessageBoxes &shown = ScriptedMessageBoxes::install();
    {
        T_fmPR principal;
        TMessenger *m = MensageiroDaEstacao::Instala(&principal);
        ASSERT_TRUE(m->Active());
        ASSERT_TRUE(Station::WaitForStart());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.texts().isEmpty(); }, 60000));
        const QString texto = shown.texts().constFirst();
        EXPECT_TRUE(texto.startsWith(q("Mensagem de ESTACAO1 ("))) << texto.toStdString();
        EXPECT_TRUE(texto.endsWith(u'\n' + Station::Var(q("NOTA")))) << texto.toStdString();
        EXPECT_EQ(shown.texts().size(), 1);
    }
    fm::SetMainForm(nullptr);
}
