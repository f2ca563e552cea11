// A program that dies in the middle of a sale on a model 1 fiscal printer: another process of
// this test binary sells on the emulated device and is killed; the next start, in this process
// on the same device folder and database, finds the coupon left open.

#include "StationProcess.h"
#include "test_IFBMComum.h"

#include "core/db/Constantes.h"
#include "core/values/FuncoesVariantes.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <csignal>
#include <iostream>

using namespace ifbm;

namespace {

const qint32 Lancamento = 20001;

// A driver that dies (as a crash or a power cut of the computer would) as the coupon goes to
// close: after the closing recorded its launch, before the device heard of it.
class TIFBMQueCai : public TImpressoraDoCaixa_IFBM {
public:
    using TImpressoraDoCaixa_IFBM::TImpressoraDoCaixa_IFBM;
    using TImpressoraDoCaixa_IFBM::Conclui;
    void InternalFechaCupom(const TImpDocumento &, const QString &) override
    {
        std::cout << "FECHANDO" << std::endl;
        std::raise(SIGKILL);
    }
};

} // namespace

// The station: a register selling on the device folder the test names. Killed from outside
// after its item (MOMENTO=item) or killing itself as the coupon closes (MOMENTO=fechamento).
TEST(IFBMQuedaEstacao, VendeECai)
{
    if (!Station::Active()) GTEST_SKIP() << "only as a station process";
    StationSession sessao;
    Constantes::InitConstantes();
    const QString pasta = Station::Var(QStringLiteral("PASTA"));
    const bool noFechamento = Station::Var(QStringLiteral("MOMENTO")) == QStringLiteral("fechamento");
    Plataforma::TBibliotecaFiscal::DefineLocalizador([pasta](const QString &) { return pasta; });
    TImpressoraDoCaixa_IFBM::SetEspera([](int) {});
    Funcoes::InfoSessao().TrocaUsuario(QStringLiteral("7"), u8("MARIA"), 1u | (1u << 3));

    auto c = TImpressoraDoCaixa_IF::Cria<TIFBMQueCai>(1, QStringLiteral("MEM:"), 1);
    c->Conclui();
    ASSERT_TRUE(Station::WaitForStart());
    c->AbreDocumento(tdVenda, odRegistrar, noFechamento ? Lancamento : 0, 0, false);
    c->VendeItem(item("7.00", 2));
    if (!noFechamento) {
        QFile marca(Station::Var(QStringLiteral("MARCA")));
        ASSERT_TRUE(marca.open(QIODevice::WriteOnly));
        marca.close();
        // Killed here by the test.
        QThread::sleep(120);
        FAIL() << "not killed";
    }
    c->Totaliza(0, cur("14.00"), {}, {}, {}, {}, 0, {}, {});
    c->EfetuaPagamento(pagamento(1, "14.00"));
    // The closing screen writes the sale with the coupon's number, then closes the coupon.
    sessao.conn().Execute(u8("INSERT INTO Lançamentos (Código, Status, Tipo, Unidade, DataDeEmissão, ConexãoDaEmissão, NF, "
                      "ValorDoLançamento, ValorTotal) VALUES (:L, 0, 17, 1, :D, :X, :N, 14, 14)"),
                   {Lancamento, QDateTime::currentDateTime(), Funcoes::InfoSessao().Sessao, c->CupomAtual});
    sessao.conn().Execute(u8("INSERT INTO Contas (Lançamento, Natureza, Status, SP, ValorDaConta) VALUES (:L, 1, 0, 1, 14)"),
                          {Lancamento});
    TImpDocumento d;
    d.Tipo = tdVenda;
    d.Lancamento = Lancamento;
    c->FechaDocumento(d);
    FAIL() << "the coupon closed";
}

namespace {

class IFBMQueda : public IFBMTeste {
protected:
    // The station's run: it ends killed, never passing.
    void caiNaVenda(const char *momento)
    {
        QTemporaryDir marcas;
        const QString marca = marcas.path() + QStringLiteral("/vendido");
        StationProcess estacao(QStringLiteral("IFBMQuedaEstacao.VendeECai"), db().connectionString(), 1,
                               {{QStringLiteral("PASTA"), pasta},
                                {QStringLiteral("MOMENTO"), QString::fromLatin1(momento)},
                                {QStringLiteral("MARCA"), marca}});
        estacao.Start();
        if (QByteArrayView(momento) == "item") {
            QElapsedTimer t;
            t.start();
            while (!QFile::exists(marca) && estacao.Running() && t.elapsed() < 120000) QThread::msleep(20);
            ASSERT_TRUE(QFile::exists(marca)) << qPrintable(estacao.Abandon());
            estacao.Kill();
        }
        EXPECT_FALSE(estacao.Finish()) << "the station ends killed";
        EXPECT_FALSE(estacao.Output().contains(QStringLiteral("[  FAILED  ]"))) << qPrintable(estacao.Output());
        if (QByteArrayView(momento) == "fechamento") {
            EXPECT_TRUE(estacao.Output().contains(QStringLiteral("FECHANDO"))) << qPrintable(estacao.Output());
        }
    }
    QString cf() { return Funcoes::ReadSystemConfig(1, u8("CONFIGURAÇÕES"), QStringLiteral("CF"), QString()); }
};

TEST_P(IFBMQueda, AProgramKilledWithACouponOpenHasItCancelledAndItsLaunchReopenedAtTheNextStart)
{
    struct Caso {
        const char *momento;
        bool lancamentoGravado;   // the closing had recorded the launch of the coupon
    };
    for (const Caso &caso : {Caso{"item", false}, Caso{"fechamento", true}}) {
        SCOPED_TRACE(caso.momento);
        conn().Execute(u8("DELETE FROM Contas"));
        conn().Execute(u8("DELETE FROM Lançamentos"));
        conn().Execute(u8("DELETE FROM Auditoria"));
        // This process lets the device go: the station is another program on the same folder.
        Emulada::Esquece(pasta);
        const int coo = dispositivo()->Estado().Coo + 1;
        const int cancelados = dispositivo()->Estado().CuponsCancelados;
        Emulada::Esquece(pasta);

        caiNaVenda(caso.momento);

        // What the device and the database kept of the dead program.
        ASSERT_EQ(dispositivo()->Estado().Documento, Emulada::docCupom);
        EXPECT_EQ(dispositivo()->Estado().Coo, coo);
        Emulada::Esquece(pasta);
        const QString esperado = caso.lancamentoGravado
                                     ? QStringLiteral("CF=%1;Lancamento=%2").arg(coo).arg(Lancamento)
                                     : QStringLiteral("CF=%1").arg(coo);
        EXPECT_EQ(cf(), esperado);
        boxes().clear();

        modelo1();
        EXPECT_EQ(dispositivo()->Estado().Documento, Emulada::docNenhum);
        EXPECT_EQ(dispositivo()->Estado().CuponsCancelados, cancelados + 1);
        const QString jornal = bobina();
        EXPECT_TRUE(jornal.contains(QStringLiteral("CUPOM CANCELADO COO:%1 TOTAL 14,00").arg(coo, 6, 10, QChar(u'0'))))
            << jornal.right(600).toStdString();
        EXPECT_EQ(cf(), esperado + QStringLiteral(";Status=2"));
        const TSqlRows auditoria = conn().Select(u8("SELECT Mensagem FROM Auditoria WHERE Procedimento2 = 'Cancelamento'"));
        if (caso.lancamentoGravado) {
            EXPECT_TRUE(conn()
                            .Select(u8("SELECT DataDeEmissão FROM Lançamentos WHERE Código = :L"), {Lancamento})
                            .rows.value(0)
                            .value(0)
                            .isNull())
                << "the launch is open again";
            EXPECT_EQ(conn().Select(u8("SELECT Natureza FROM Contas WHERE Lançamento = :L"), {Lancamento}).rows.value(0).value(0).toInt(), 0);
            ASSERT_EQ(auditoria.rows.size(), 1);
            EXPECT_TRUE(Funcoes::VarAsString(auditoria.rows[0][0]).endsWith(u8("\r\n*CUPOM NÃO FINALIZADO*")))
                << Funcoes::VarAsString(auditoria.rows[0][0]).toStdString();
        } else {
            EXPECT_TRUE(auditoria.rows.isEmpty());
        }
        EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();

        // The start after that finds nothing to recover.
        caixa.reset();
        modelo1();
        EXPECT_EQ(dispositivo()->Estado().CuponsCancelados, cancelados + 1);
        caixa.reset();
    }
}

INSTANTIATE_ENGINES(IFBMQueda);

} // namespace
