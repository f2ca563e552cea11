// The main window's workstation messenger between real processes on 127.0.0.1, both engines:
// a sales main window with an open cash session in a station process hears the station
// messages another computer sends over the network, and only an authentic 201 for its session
// and database ends it; the drawer never opens from the network.

#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "MensagensDeTeste.h"
#include "StationProcess.h"
#include "TestHelpers.h"
#include "Texto.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesMensagens.h"
#include "core/db/ChaveDaInstalacao.h"
#include "core/db/DataBase.h"
#include "platform/Messenger.h"
#include "security/MensageiroDaEstacao.h"
#include "shell/ImpressoraDoCaixa.h"
#include "shell/fm.h"
#include "shell/fmPRVendas.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTimer>
#include <QtNetwork/QUdpSocket>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

namespace {

const QString Banco = QStringLiteral("SRV01\\Gestao");
constexpr int SessaoDoCaixa = 12;

// A fiscal cash printer with an open session, as the printers subsystem would find it.
struct ImpressoraFalsa : TInterfaceDoCaixa {
    int gavetas = 0;
    bool EhFiscal() const override { return true; }
    void AbreGaveta(bool) override { ++gavetas; }
};

} // namespace

// Lines from the network reach the relay unless they ask for the drawer.
TEST(MensageiroDaEstacao, GavetaNuncaPelaRede)
{
    const struct {
        const char *linha;
        bool aceita;
    } casos[] = {
        {"BROADCAST=Computer=X;System=1;ClassName=T_fm;Message=2024;iParam=-2147483647", false},
        {"broadcast=Computer=X;Message= 2024 ;iParam=0", false},
        {"BROADCAST=Computer=X;System=1;ClassName=T_fm;Message=201;iParam=12;sParam=\"A\"", true},
        {"BROADCAST=Computer=X;Message=20240", true},
        {"outra linha", true},
    };
    for (const auto &c : casos) EXPECT_EQ(MensageiroDaEstacao::AceitaDaRede(q(c.linha)), c.aceita) << c.linha;
}

class MensageiroDaEstacaoRede : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped()) return;
        if (QFileInfo::exists(Funcoes::ArqSis(q("System.ini")))) GTEST_SKIP() << "a System.ini lies beside the test program";
        computador_ = Funcoes::InfoSessao().NomeDaRede;
        Funcoes::InfoSessao().NomeDaRede = q("CAIXA1");
        ChaveDaInstalacao::Esquece();
        porta_ = MensagensDeTeste::PortaLivre();
        MensagensDeTeste::ConfiguraRede(porta_);
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            Funcoes::InfoSessao().NomeDaRede = computador_;
            ChaveDaInstalacao::Esquece();
        }
        SchemaDatabaseTest::TearDown();
    }
    quint16 porta_ = 0;
    QString computador_;
};

// The other register ends only at the last message: the drawer request, a 201 without a
// session, a 201 of another database and the 201s that are not authentic change nothing, then
// the authentic one shows its notice and ends the program (the station checks both).
TEST_P(MensageiroDaEstacaoRede, SoUm201AutenticoEncerraOutroCaixa)
{
    const int fechada = int(DataBase::InsertReturningID(
        q("INSERT INTO Conexões (Aplicativo, Computador, DataDaSaída) VALUES (1, 1, GETDATE())"), {}, q("Código")));
    StationBarrier barrier;
    StationProcess caixa2(q("MensageiroDaEstacaoEstacao.Caixa"), db().connectionString(), 1,
                          {{q("PORTA"), QString::number(porta_)}}, &barrier);
    caixa2.Start();
    ASSERT_TRUE(barrier.Release(1)) << caixa2.Output().toStdString();

    TMessenger m;
    const TMessengerAuth autentica = MensageiroDaEstacao::AutenticacaoDoBanco();
    m.SetAuth(autentica);
    m.SetBoxName(MensageiroDaEstacao::BoxName);
    QStringList erros;
    m.OnError = [&](TMainMessenger *, const QString &e) { erros << e; };
    const auto envia = [&](qint32 codigo, qint32 iParam, const QString &texto) {
        EXPECT_TRUE(m.SendLine(Funcoes::BroadcastLine(q("CAIXA1"), q("T_fm"), codigo, iParam, texto)));
        QTest::qWait(20);
    };
    QByteArray outra(ChaveDaInstalacao::Tamanho, Qt::Uninitialized);
    QRandomGenerator::global()->generate(outra.begin(), outra.end());

    envia(2024, qint32(0x80000001u), {});
    envia(201, 0, Banco);
    envia(201, SessaoDoCaixa, q("OUTRO\\Banco"));
    TMessengerAuth falsa = autentica;
    falsa.Key = [outra] { return outra; };
    m.SetAuth(falsa);
    envia(201, SessaoDoCaixa, Banco);
    TMessengerAuth encerrada = autentica;
    encerrada.Connection = [fechada] { return fechada; };
    m.SetAuth(encerrada);
    envia(201, SessaoDoCaixa, Banco);
    m.SetAuth(autentica);
    envia(201, SessaoDoCaixa, Banco);

    EXPECT_TRUE(caixa2.Finish(90000)) << caixa2.Output().toStdString();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'|').toStdString();
}

INSTANTIATE_ENGINES(MensageiroDaEstacaoRede);

// The other register: the sales main window of a logged-in user with session 12 open on a
// fiscal printer, its messenger installed as the program installs it.
TEST(MensageiroDaEstacaoEstacao, Caixa)
{
    if (!Station::Active()) GTEST_SKIP() << "only as a station process";
    StationSession session;
    Funcoes::TInfoSessao &s = Funcoes::InfoSessao();
    s.NomeDaRede = q("CAIXA2");
    s.TrocaUsuario(q("7"), q("MARIA"), 1u | (1u << 1));
    s.Logado = true;
    s.CaminhoDoBanco = Banco;
    MensagensDeTeste::ConfiguraRede(Station::Var(q("PORTA")).toUShort());
    ScriptedMessageBoxes &boxes = ScriptedMessageBoxes::install();
    ImpressoraFalsa *impressora = nullptr;
    ImpressoraDoCaixa::SetProcura([&impressora] {
        auto p = std::make_unique<ImpressoraFalsa>();
        p->Computador = 1;
        p->Sessao = SessaoDoCaixa;
        impressora = p.get();
        return std::unique_ptr<TInterfaceDoCaixa>(std::move(p));
    });
    int encerramentos = 0;
    T_fmPRVendas::EncerraAplicacao = [&encerramentos] { ++encerramentos; };
    {
        T_fmPRVendas principal;
        principal.show();
        principal.tmPrincipal->stop();
        QApplication::processEvents();
        ASSERT_NE(impressora, nullptr);
        TMessenger *m = MensageiroDaEstacao::Instala(&principal);
        ASSERT_TRUE(m->Active());
        ASSERT_TRUE(Station::WaitForStart());
        EXPECT_TRUE(QTest::qWaitFor([&] { return encerramentos > 0; }, 60000));
        QTest::qWait(200);   // anything that would still come
        EXPECT_EQ(encerramentos, 1);
        EXPECT_EQ(impressora->gavetas, 0);
        EXPECT_EQ(boxes.texts(), QStringList{q("Esta sessão será encerrada.\n\nUma outra conexão requisitou o "
                                               "fechamento desta sessão.")});
    }
    T_fmPRVendas::EncerraAplicacao = {};
    ImpressoraDoCaixa::SetProcura({});
    ImpressoraDoCaixa::Libera();
    fm::SetMainForm(nullptr);
}
