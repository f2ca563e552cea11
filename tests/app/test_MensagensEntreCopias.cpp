// Station messages between running copies of the program on this computer, as the program
// wires them (Programa::AbreBarramentoLocal): each copy is a real process (a station of this
// test program) on the shared database, with its own cache, main window and cash printer.
// What a copy hears it writes to a file of the test's folder, read once the copies ended.

#include "SchemaDatabase.h"
#include "MensagensDeTeste.h"
#include "StationProcess.h"
#include "app/Programa.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesMensagens.h"
#include "core/values/Utf8.h"
#include "platform/BarramentoLocal.h"
#include "records/FuncoesInfo.h"
#include "shell/ImpressoraDoCaixa.h"
#include "shell/fm.h"
#include "shell/fmPRVendas.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

const QString EstacaoCopia = QStringLiteral("MensagensEntreCopiasStation.Copy");

// A cash printer as the printers subsystem would make it; the drawer openings are counted.
struct ImpressoraFalsa : TInterfaceDoCaixa {
    bool fiscal = false;
    int gavetas = 0;
    bool EhFiscal() const override { return fiscal; }
    void AbreGaveta(bool) override { ++gavetas; }
};

// This computer's cash printer, as the printers subsystem makes it once the user logged in.
void instalaImpressora(bool fiscal)
{
    auto p = std::make_unique<ImpressoraFalsa>();
    p->fiscal = fiscal;
    ImpressoraDoCaixa::Instala(std::move(p));
}

int gavetasAbertas()
{
    auto *p = static_cast<ImpressoraFalsa *>(ImpressoraDoCaixa::Atual());
    return p ? p->gavetas : -1;
}

// Runs the event loop until the condition holds; false when msecs passed first.
template <class F> bool processaAte(F condicao, int msecs = 60000)
{
    const QDeadlineTimer prazo(msecs);
    while (!condicao()) {
        if (prazo.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

QString ouvida(const Funcoes::TStationMessage &m) { return QStringLiteral("%1 %2").arg(m.Code).arg(m.iParam); }

} // namespace

// A copy of the program, as the test asks (MODO):
//  "cache"  keeps bank 341 in its cache of banks and waits for message 100 to empty it: then
//           it reads the bank's new description;
//  "janela" a sales main window with a cash printer (fiscal when FISCAL is 1) that writes the
//           messages its receivers hear to ouviu-<role>; a network line asking for the drawer
//           comes to it first; when the test makes "fim" it writes how often its drawer opened.
TEST(MensagensEntreCopiasStation, Copy)
{
    if (!Station::Active()) GTEST_SKIP() << "only as a station process";
    StationSession sessao;
    const QString pasta = Station::Var(QStringLiteral("DIR"));
    const QString modo = Station::Var(QStringLiteral("MODO"));
    const auto barramento = Programa::AbreBarramentoLocal();
    ASSERT_TRUE(barramento->Aberto()) << qPrintable(barramento->Erro());

    if (modo == QLatin1String("cache")) {
        QObject principal;
        FuncoesInfo::InstalaReceptorReload(&principal);
        bool chegou = false;
        Funcoes::AddStationMessageReceiver(&principal, {}, [&](const Funcoes::TStationMessage &m) {
            if (m.Code == 100 && m.iParam == 107) chegou = true;
        });
        FuncoesInfo::TInfoBanco banco;
        FuncoesInfo::GetInfoBanco(341, banco);
        EXPECT_EQ(banco.Descricao, QStringLiteral("ITAU"));
        EXPECT_EQ(statements([&] { FuncoesInfo::GetInfoBanco(341, banco); }), 0) << "kept in the cache";
        ASSERT_TRUE(Station::WaitForStart());
        ASSERT_TRUE(processaAte([&] { return chegou; }));
        FuncoesInfo::GetInfoBanco(341, banco);
        EXPECT_EQ(banco.Descricao, u8("ITAÚ NOVO"));
        FuncoesInfo::FinalizaFuncoesInfo();
        return;
    }

    const QString ouviu = pasta + QStringLiteral("/ouviu-%1").arg(Station::Role());
    instalaImpressora(Station::Var(QStringLiteral("FISCAL")) == QLatin1String("1"));
    {
        T_fmPRVendas janela;
        janela.show();
        janela.tmPrincipal->stop();
        QApplication::processEvents();
        Funcoes::AddStationMessageReceiver(&janela, {}, [&](const Funcoes::TStationMessage &m) { MensagensDeTeste::Anota(ouviu, ouvida(m)); });
        janela.msMensagensNewLine(
            QStringLiteral("BROADCAST=Computer=OUTRA;System=1;ClassName=T_fm;Message=2024;iParam=-2147483647"));
        ASSERT_TRUE(Station::WaitForStart());
        EXPECT_TRUE(processaAte([&] { return QFile::exists(pasta + QStringLiteral("/fim")); }));
        MensagensDeTeste::Anota(ouviu, QStringLiteral("gavetas %1").arg(gavetasAbertas()));
    }
    ImpressoraDoCaixa::Libera();
}

class MensagensEntreCopias : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped()) return;
        session_ = Funcoes::InfoSessao();
        barramento_ = Programa::AbreBarramentoLocal();
        ASSERT_TRUE(barramento_->Aberto()) << qPrintable(barramento_->Erro());
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            barramento_.reset();
            ImpressoraDoCaixa::Libera();
            fm::SetMainForm(nullptr);
            Funcoes::InfoSessao() = session_;
        }
        SchemaDatabaseTest::TearDown();
    }

    // The copies of a case, their files in a folder of their own.
    struct Copias {
        QTemporaryDir pasta;
        StationBarrier largada;
        std::vector<std::unique_ptr<StationProcess>> estacoes;
        QString Pasta() const { return pasta.path(); }
        QStringList Ouvidas(size_t copia) const { return MensagensDeTeste::LinhasDe(Pasta() + QStringLiteral("/ouviu-%1").arg(copia)); }
    };
    // Starts one copy per entry of modos (MODO and FISCAL), all listening before this returns.
    void inicia(Copias &copias, const std::vector<std::pair<QString, bool>> &modos)
    {
        for (size_t i = 0; i < modos.size(); ++i) {
            copias.estacoes.push_back(std::make_unique<StationProcess>(
                EstacaoCopia, db().connectionString(), int(i + 1),
                QMap<QString, QString>{{QStringLiteral("DIR"), copias.Pasta()},
                                       {QStringLiteral("MODO"), modos[i].first},
                                       {QStringLiteral("FISCAL"), modos[i].second ? QStringLiteral("1") : QStringLiteral("0")}},
                &copias.largada));
            copias.estacoes.back()->Start();
        }
        ASSERT_TRUE(copias.largada.Release(int(modos.size())));
    }
    // Lets the copies end and checks that each did well.
    static void encerra(Copias &copias)
    {
        QFile(copias.Pasta() + QStringLiteral("/fim")).open(QIODevice::WriteOnly);
        for (auto &e : copias.estacoes) EXPECT_TRUE(e->Finish()) << qPrintable(e->Output());
    }

    std::unique_ptr<Plataforma::TBarramentoLocal> barramento_;
    Funcoes::TInfoSessao session_;
};

// A register saved here empties the same cache in the other copy: the copy reads the bank
// again and sees its new description.
TEST_P(MensagensEntreCopias, MessageHundredEmptiesTheCacheOfAnotherCopy)
{
    conn().Execute(u8("INSERT INTO Bancos (Código, Descrição) VALUES (341, 'ITAU')"));
    Copias copias;
    ASSERT_NO_FATAL_FAILURE(inicia(copias, {{QStringLiteral("cache"), false}}));
    conn().Execute(u8("UPDATE Bancos SET Descrição = 'ITAÚ NOVO' WHERE Código = 341"));
    FuncoesInfo::Reload(107, true);   // what a register form does after saving
    encerra(copias);
}

// The drawer request goes to this user's other copies and is answered by the first whose
// main window has a fiscal cash printer: that one opens its drawer, once; a copy without one
// answers no. No receiver hears the request, and the drawer request that came to a copy as a
// network line opened nothing.
TEST_P(MensagensEntreCopias, TheDrawerRequestIsAnsweredByACopyWithAFiscalPrinter)
{
    struct Caso {
        const char *nome;
        std::vector<bool> fiscais;
        bool aberta;
    };
    const std::vector<Caso> casos = {
        {"no other copy", {}, false},
        {"a copy whose printer is not fiscal", {false}, false},
        {"a fiscal copy among others", {false, true, false}, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Copias copias;
        std::vector<std::pair<QString, bool>> modos;
        for (bool f : c.fiscais) modos.emplace_back(QStringLiteral("janela"), f);
        ASSERT_NO_FATAL_FAILURE(inicia(copias, modos));
        EXPECT_EQ(Funcoes::PedeAberturaDaGaveta(), c.aberta);
        encerra(copias);
        for (size_t i = 0; i < c.fiscais.size(); ++i) {
            SCOPED_TRACE(i + 1);
            EXPECT_EQ(copias.Ouvidas(i + 1), QStringList{QStringLiteral("gavetas %1").arg(c.fiscais[i] ? 1 : 0)});
        }
    }
}

// A line of the workstation messenger reaches this copy's receivers only: the other copies on
// this computer get the line themselves, so it must not come to them twice. A line of this
// computer, one with message 0 or no number, and the drawer request reach no one; a message
// sent here still reaches the other copy.
TEST_P(MensagensEntreCopias, NetworkLinesReachOnlyThisCopy)
{
    Funcoes::InfoSessao().NomeDaRede = QStringLiteral("CAIXA1");
    instalaImpressora(true);
    Copias copias;
    ASSERT_NO_FATAL_FAILURE(inicia(copias, {{QStringLiteral("janela"), true}}));
    QStringList aqui;
    {
        T_fmPRVendas janela;
        janela.show();
        janela.tmPrincipal->stop();
        QApplication::processEvents();
        Funcoes::AddStationMessageReceiver(&janela, {}, [&](const Funcoes::TStationMessage &m) { aqui << ouvida(m); });
        struct Caso {
            const char *linha;
            bool ouvida;
        };
        const std::vector<Caso> casos = {
            {"BROADCAST=Computer=CAIXA2;System=1;ClassName=T_fm;Message=100;iParam=101", true},
            {"BROADCAST=Computer=caixa1;System=1;ClassName=T_fm;Message=100;iParam=102", false},
            {"BROADCAST=Computer=CAIXA2;System=1;ClassName=T_fm;Message=0;iParam=103", false},
            {"BROADCAST=Computer=CAIXA2;System=1;ClassName=T_fm;Message=x;iParam=104", false},
            {"BROADCAST=Computer=CAIXA2;System=1;ClassName=T_fm;Message=2024;iParam=-2147483647", false},
        };
        for (const Caso &c : casos) {
            SCOPED_TRACE(c.linha);
            aqui.clear();
            janela.msMensagensNewLine(QString::fromLatin1(c.linha));
            EXPECT_EQ(aqui.size(), c.ouvida ? 1 : 0);
        }
        EXPECT_EQ(gavetasAbertas(), 0);
        aqui.clear();
        EXPECT_EQ(Funcoes::SendLocalMessage(nullptr, 55, 1), 2) << "the other copy's main window and its recorder";
        EXPECT_TRUE(aqui.isEmpty()) << "the sending main window is skipped";
    }
    encerra(copias);
    EXPECT_EQ(copias.Ouvidas(1), (QStringList{QStringLiteral("55 1"), QStringLiteral("gavetas 0")}));
}

INSTANTIATE_ENGINES(MensagensEntreCopias);
