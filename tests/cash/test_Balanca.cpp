// The weighing scale: the runs a read is split into, the reading that counts only when it
// repeats, the number it makes; and the whole reading against a scale emulated on a
// pseudo-terminal, both one that streams its weight and one that answers the poll.

#include "SchemaDatabase.h"
#include "cash/FuncoesCaixaBalanca.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/values/Funcoes.h"
#include "core/values/Utf8.h"

#include <QtCore/QByteArray>
#include <QtCore/QStringList>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

namespace Balanca = FuncoesCaixa::Balanca;

} // namespace

TEST(Balanca, LeiturasAceitasENumeros)
{
    const struct {
        const char *lido;
        int decimais;
        double peso;
        const char *porque;
    } casos[] = {
        {"  1.250\r  1.250\r  1.250\r", 0, 1.25, "three equal runs; the full stop is the decimal point"},
        {"01250", 3, 1.25, "a single run of five characters counts at once"},
        {"01250", 0, 1250, "no decimals implied"},
        {"01250\r01255", 3, 0, "the newest run differs from the one before"},
        {"1250", 0, 0, "four characters never count"},
        {"\r\r1250\r\r", 0, 0, "control characters around do not make it longer"},
        {"ST,GS,+001.250kg\r", 0, 1.25, "status, sign, commas and unit letters are dropped"},
        {"1.2.50", 0, 0, "two full stops do not convert"},
        {"12-50\r12-50", 0, 0, "a hyphen inside the number does not convert"},
        {"-01.250\r", 0, -1.25, "a leading hyphen is a sign"},
        {"9\r01250\r01250\r01250\r01250", 3, 1.25, "only the four newest runs are compared"},
        {"01250\r01250\r\r\r01250", 3, 1.25, "runs split by several control characters"},
        {"0000000000000000123456", 0, 0, "a run keeps its first 16 characters"},
    };
    for (const auto &c : casos) {
        const QString aceito = Balanca::Aceita(Balanca::Leituras(QString::fromLatin1(c.lido)));
        EXPECT_DOUBLE_EQ(Balanca::Converte(aceito, c.decimais), c.peso) << c.porque << " [" << aceito.toStdString() << "]";
    }
    EXPECT_EQ(Balanca::Leituras(QStringLiteral("0000000000000000123456")).value(0), QStringLiteral("0000000000000000"));
    EXPECT_EQ(Balanca::Leituras(QStringLiteral("1\r2\r3\r4\r5\r6")), (QStringList{"6", "5", "4", "3"}));

    const struct {
        int pedida, usada;
    } velocidades[] = {{1200, 1200}, {2400, 2400}, {4800, 4800}, {9600, 9600}, {19200, 9600}, {0, 9600}, {300, 9600}};
    for (const auto &v : velocidades) EXPECT_EQ(Balanca::Velocidade(v.pedida), v.usada) << v.pedida;
}

// A scale on the slave side of a pseudo-terminal; the test plays it on the master side. The
// pause after each poll is where it answers.
class BalancaNaPorta : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_EQ(openpty(&mestre, &escravo, nullptr, nullptr, nullptr), 0);
        termios t{};
        tcgetattr(escravo, &t);
        cfmakeraw(&t);
        tcsetattr(escravo, TCSANOW, &t);
        fcntl(mestre, F_SETFL, fcntl(mestre, F_GETFL) | O_NONBLOCK);
        Funcoes::WriteLocalConfig(QStringLiteral("Balanca"), QStringLiteral("COM1"), QString::fromLocal8Bit(ttyname(escravo)));
        configura(1, 9600, 0);
        Balanca::SetPausa([this](int ms) {
            pausas << ms;
            termios t{};
            if (tcgetattr(mestre, &t) == 0) velocidade = cfgetospeed(&t);
            char lido[64];
            const ssize_t n = ::read(mestre, lido, sizeof lido);
            for (ssize_t i = 0; i < n; ++i)
                if (lido[i] == '\x05') ++consultas;
            if (n > 0 && !respostas.isEmpty()) escreve(respostas.takeFirst());
        });
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            Balanca::SetPausa({});
            Balanca::Esquece();
            Funcoes::WriteLocalConfig(QStringLiteral("Balanca"), QStringLiteral("COM1"), QString(), true);
            ::close(mestre);
            ::close(escravo);
        }
        SchemaDatabaseTest::TearDown();
    }
    void configura(int porta, int baud, int decimais)
    {
        const int computador = Funcoes::InfoSessao().Computador;
        Funcoes::WriteSystemConfig(computador, u8("CONFIGURAÇÕES"), u8("BalançaPorta"), porta);
        Funcoes::WriteSystemConfig(computador, u8("CONFIGURAÇÕES"), u8("BaudRate"), baud);
        Funcoes::WriteSystemConfig(computador, u8("CONFIGURAÇÕES"), u8("BalançaDecimais"), decimais);
        Balanca::Esquece();
    }
    void escreve(const QByteArray &texto) { ASSERT_EQ(::write(mestre, texto.constData(), texto.size()), texto.size()); }

    int mestre = -1, escravo = -1;
    QList<int> pausas;
    QList<QByteArray> respostas;
    int consultas = 0;
    speed_t velocidade = 0;
};

TEST_P(BalancaNaPorta, LeAPesagem)
{
    // Streaming: read before any poll.
    escreve("  1.250\r  1.250\r  1.250\r");
    EXPECT_DOUBLE_EQ(FuncoesCaixa::GetPeso(), 1.25);
    EXPECT_EQ(consultas, 0);
    EXPECT_TRUE(pausas.isEmpty());

    // Two different readings: polled once, then the answer counts.
    configura(1, 9600, 3);
    escreve("01250\r01255");
    respostas = {"01255\r"};
    EXPECT_DOUBLE_EQ(FuncoesCaixa::GetPeso(), 1.255);
    EXPECT_EQ(consultas, 1);
    EXPECT_EQ(pausas, QList<int>{133});

    // A scale that answers only when polled, at the speed asked for.
    configura(1, 1200, 0);
    consultas = 0;
    respostas = {"01250\r"};
    EXPECT_DOUBLE_EQ(FuncoesCaixa::GetPeso(), 1250);
    EXPECT_EQ(consultas, 1);
    EXPECT_EQ(velocidade, speed_t(B1200));
}

TEST_P(BalancaNaPorta, SemPesagemDaZero)
{
    // Four characters every time: seven polls, then 0.
    respostas = {"1250\r", "1250\r", "1250\r", "1250\r", "1250\r", "1250\r", "1250\r"};
    EXPECT_DOUBLE_EQ(FuncoesCaixa::GetPeso(), 0);
    EXPECT_EQ(consultas, 7);

    // A silent scale at a speed the scale does not know: polled at 9600.
    configura(1, 19200, 0);
    consultas = 0;
    respostas.clear();
    EXPECT_DOUBLE_EQ(FuncoesCaixa::GetPeso(), 0);
    EXPECT_EQ(consultas, 7);
    EXPECT_EQ(velocidade, speed_t(B9600));

    // No scale: nothing opened, nothing sent.
    configura(0, 9600, 0);
    consultas = 0;
    pausas.clear();
    escreve("01250\r01250\r");
    EXPECT_DOUBLE_EQ(FuncoesCaixa::GetPeso(), 0);
    EXPECT_TRUE(pausas.isEmpty());
    char resto[64];
    EXPECT_EQ(::read(mestre, resto, sizeof resto), -1) << "the port was opened and read";

    // A device that does not open.
    configura(2, 9600, 0);
    Funcoes::WriteLocalConfig(QStringLiteral("Balanca"), QStringLiteral("COM2"), QStringLiteral("/nonexistent/ttyS9"));
    EXPECT_DOUBLE_EQ(FuncoesCaixa::GetPeso(), 0);
    Funcoes::WriteLocalConfig(QStringLiteral("Balanca"), QStringLiteral("COM2"), QString(), true);
    EXPECT_EQ(Balanca::Dispositivo(3), QStringLiteral("/dev/ttyS2"));
}

INSTANTIATE_ENGINES(BalancaNaPorta);
