// Where a printer description's port leads, and which paths are refused: descriptions come
// from shared data, so a port may take bytes only to a CUPS queue already installed, a device,
// a network printer or a file of the spool folder.

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "platform/ImpressaoLocal.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace Plataforma;

QList<TDestinoCups> filas()
{
    return {
        {QStringLiteral("Cozinha"), QStringLiteral("usb://EPSON/TM-T20?serial=X1"), false},
        {QStringLiteral("Bar_Bematech_TH"), QStringLiteral("socket://10.0.0.7:9100"), true},
        {QStringLiteral("Copa"), QStringLiteral("serial:/dev/ttyUSB0?baud=9600"), false},
        {QStringLiteral("BarDoFundo"), QStringLiteral("usb://EPSON/TM-T20?serial=X1"), false},
    };
}

class Portas : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(raiz.isValid());
        ASSERT_TRUE(QDir(raiz.path()).mkpath(QStringLiteral("spool/sub")));
        ASSERT_TRUE(QDir(raiz.path()).mkpath(QStringLiteral("fora")));
        spool = QFileInfo(raiz.filePath(QStringLiteral("spool"))).canonicalFilePath();
        fora = QFileInfo(raiz.filePath(QStringLiteral("fora"))).canonicalFilePath();
    }
    TImpressaoDaMaquina servicos(QList<TDestinoCups> Lista = filas(), std::optional<QString> Spool = std::nullopt)
    {
        TOpcoesDaImpressao o;
        o.DestinosCups = [Lista] { return Lista; };
        o.PastaDeSpool = Spool ? *Spool : spool;
        o.NomeDoComputador = QStringLiteral("CAIXA01");
        return TImpressaoDaMaquina(o);
    }
    static void grava(const QString &Caminho, const QByteArray &Bytes)
    {
        QFile f(Caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Bytes);
    }
    static QByteArray le(const QString &Caminho)
    {
        QFile f(Caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
    }

    QTemporaryDir raiz;
    QString spool, fora;
};

TEST_F(Portas, ResolveEachKindOfPort)
{
    grava(spool + QStringLiteral("/existente.prn"), "x");
    struct Caso {
        QString porta;
        QString serial;
        TResolucao::TSituacao situacao;
        TDestino::TTipo tipo;
        QString nome;
        quint16 portaTcp;
        QString linha;
    };
    const auto E = TResolucao::Encontrada;
    const auto I = TResolucao::Invalida;
    const Caso casos[] = {
        // CUPS names, case ignored; the last queue that matches wins.
        {"$cozinha", "", E, TDestino::Cups, "Cozinha", 0, ""},
        {"$%BAR%", "", E, TDestino::Cups, "BarDoFundo", 0, ""},
        {"$%_th", "", E, TDestino::Cups, "Bar_Bematech_TH", 0, ""},
        {"$co%", "", E, TDestino::Cups, "Copa", 0, ""},
        {"$cozi", "", I, TDestino::Dispositivo, "", 0, ""},
        {"$%", "", I, TDestino::Dispositivo, "", 0, ""},
        {"$%%", "", I, TDestino::Dispositivo, "", 0, ""},
        {"$", "", I, TDestino::Dispositivo, "", 0, ""},
        // A share of this computer is its local queue; another computer's is never connected.
        {"$\\\\caixa01\\Copa", "", E, TDestino::Cups, "Copa", 0, ""},
        {"$\\\\CAIXA01\\%fundo", "", E, TDestino::Cups, "BarDoFundo", 0, ""},
        {"$\\\\SERVIDOR\\Copa", "", I, TDestino::Dispositivo, "", 0, ""},
        {"$\\\\CAIXA01Copa", "", I, TDestino::Dispositivo, "", 0, ""},
        // A queue's device written as CUPS shows it.
        {"USB://epson/TM-T20?serial=X1", "", E, TDestino::Cups, "BarDoFundo", 0, ""},
        {"serial:/dev/ttyUSB0?baud=9600", "", E, TDestino::Cups, "Copa", 0, ""},
        {"usb://EPSON/TM-T88", "", I, TDestino::Dispositivo, "", 0, ""},
        {"", "", I, TDestino::Dispositivo, "", 0, ""},
        {"cozinha.prn", "", I, TDestino::Dispositivo, "", 0, ""},
        // Network printers.
        {"socket://10.0.0.5", "", E, TDestino::Socket, "10.0.0.5", 9100, ""},
        {"SOCKET://impressora.local:9101", "", E, TDestino::Socket, "impressora.local", 9101, ""},
        {"socket://[::1]:9200/", "", E, TDestino::Socket, "::1", 9200, ""},
        {"socket://", "", I, TDestino::Dispositivo, "", 0, ""},
        {"socket://h:0", "", I, TDestino::Dispositivo, "", 0, ""},
        {"socket://h:70000", "", I, TDestino::Dispositivo, "", 0, ""},
        {"socket://u@h", "", I, TDestino::Dispositivo, "", 0, ""},
        {"socket://h/fila", "", I, TDestino::Dispositivo, "", 0, ""},
        {"socket://h?x=1", "", I, TDestino::Dispositivo, "", 0, ""},
        // Old port names and devices, present or not.
        {"LPT1", "", E, TDestino::Dispositivo, "/dev/lp0", 0, ""},
        {"lpt3", "", E, TDestino::Dispositivo, "/dev/lp2", 0, ""},
        {"COM2", "", E, TDestino::Serial, "/dev/ttyS1", 0, "9600,8N1"},
        {"COM1", "19200, 7e2", E, TDestino::Serial, "/dev/ttyS0", 0, "19200,7E2"},
        {"LPT0", "", I, TDestino::Dispositivo, "", 0, ""},
        {"/dev/null", "", E, TDestino::Dispositivo, "/dev/null", 0, ""},
        {"/dev/usb/lp7", "", E, TDestino::Dispositivo, "/dev/usb/lp7", 0, ""},
        {"/dev/ttyUSB9", "4800,8N1", E, TDestino::Serial, "/dev/ttyUSB9", 0, "4800,8N1"},
        // Files of the spool folder, new or not.
        {spool + "/cozinha.prn", "", E, TDestino::Arquivo, spool + "/cozinha.prn", 0, ""},
        {spool + "/sub/../existente.prn", "", E, TDestino::Arquivo, spool + "/sub/../existente.prn", 0, ""},
    };
    TImpressaoDaMaquina s = servicos();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.porta.toStdString() + " SERIAL=" + c.serial.toStdString());
        const TResolucao r = s.Localiza(c.porta, c.serial);
        EXPECT_EQ(r.Situacao, c.situacao) << r.Motivo.toStdString();
        if (c.situacao != TResolucao::Encontrada) {
            EXPECT_FALSE(r.Motivo.isEmpty());
            continue;
        }
        EXPECT_EQ(r.Destino.Tipo, c.tipo);
        EXPECT_EQ(r.Destino.Nome, c.nome);
        EXPECT_EQ(r.Destino.PortaTcp, c.portaTcp);
        EXPECT_EQ(r.Destino.Linha, c.linha);
    }
}

TEST_F(Portas, PortsThatNeedCupsFindNoneWhenNoQueueIsInstalled)
{
    TImpressaoDaMaquina s = servicos({});
    for (const char *porta : {"$Cozinha", "$%bar%", "usb://EPSON/TM-T20?serial=X1", ""})
        EXPECT_EQ(s.Localiza(QString::fromLatin1(porta), {}).Situacao, TResolucao::NenhumaInstalada) << porta;
    // The rest never needed a queue.
    EXPECT_EQ(s.Localiza(QStringLiteral("/dev/null"), {}).Situacao, TResolucao::Encontrada);
    EXPECT_EQ(s.Localiza(QStringLiteral("socket://10.0.0.5"), {}).Situacao, TResolucao::Encontrada);
    EXPECT_TRUE(s.ImpressorasInstaladas().isEmpty());
}

TEST_F(Portas, SerialSettingsAreReadOrRefused)
{
    struct Caso {
        const char *serial;
        bool aceita;
        const char *linha;
    };
    const Caso casos[] = {
        {"", true, "9600,8N1"},         {"  ", true, "9600,8N1"},       {"9600,8N1", true, "9600,8N1"},
        {"115200,8n2", true, "115200,8N2"}, {" 2400 , 7O1 ", true, "2400,7O1"}, {"1200,5M1", true, "1200,5M1"},
        {"300,6S2", true, "300,6S2"},   {"9600", false, ""},            {"9600,8N", false, ""},
        {"9600,9N1", false, ""},        {"9600,4N1", false, ""},        {"9600,8X1", false, ""},
        {"9600,8N3", false, ""},        {"abc,8N1", false, ""},         {"10,8N1", false, ""},
        {"9600;8N1", false, ""},        {"-9600,8N1", false, ""},       {"9600,8N1,X", false, ""},
    };
    TImpressaoDaMaquina s = servicos();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.serial);
        TLinhaSerial linha;
        QString erro;
        EXPECT_EQ(InterpretaSerial(QString::fromLatin1(c.serial), linha, erro), c.aceita);
        const TResolucao r = s.Localiza(QStringLiteral("COM1"), QString::fromLatin1(c.serial));
        if (c.aceita) {
            EXPECT_EQ(linha.Texto(), QString::fromLatin1(c.linha));
            EXPECT_EQ(r.Destino.Linha, QString::fromLatin1(c.linha));
        } else {
            EXPECT_TRUE(erro.contains(QStringLiteral("SERIAL="))) << erro.toStdString();
            EXPECT_EQ(r.Situacao, TResolucao::Invalida);
        }
    }
    // A printer device is not a serial line: SERIAL does not concern it.
    EXPECT_EQ(s.Localiza(QStringLiteral("/dev/null"), QStringLiteral("lixo")).Situacao, TResolucao::Encontrada);
}

// Every refused path is refused again by the outlet itself (a forged destination) and nothing
// reaches the file it names.
TEST_F(Portas, PathsOutsideTheSpoolFolderAreRefusedAndNothingIsWritten)
{
    const QString vitima = fora + QStringLiteral("/vitima.txt");
    grava(vitima, "original\n");
    grava(spool + QStringLiteral("/real.prn"), "real\n");
    ASSERT_EQ(::symlink(QFile::encodeName(vitima).constData(), QFile::encodeName(spool + "/link-fora.prn").constData()), 0);
    ASSERT_EQ(::symlink("/etc/passwd", QFile::encodeName(spool + "/link-passwd").constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(spool + "/real.prn").constData(),
                        QFile::encodeName(spool + "/link-dentro.prn").constData()),
              0);
    ASSERT_EQ(::symlink(QFile::encodeName(spool + "/real.prn").constData(), QFile::encodeName(fora + "/link-para-spool").constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(fora).constData(), QFile::encodeName(spool + "/pasta-fora").constData()), 0);
    ASSERT_EQ(::link(QFile::encodeName(vitima).constData(), QFile::encodeName(spool + "/hard.prn").constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(spool + "/fifo").constData(), 0600), 0);

    struct Caso {
        QString caminho;
        QString vigiado;   // a file whose bytes must stay as they are
        std::optional<QString> spool;
    };
    const Caso casos[] = {
        {"/etc/passwd", "", std::nullopt},
        {vitima, vitima, std::nullopt},
        {fora + "/nova.prn", fora + "/nova.prn", std::nullopt},
        {spool + "/link-fora.prn", vitima, std::nullopt},
        {spool + "/link-passwd", "", std::nullopt},
        {spool + "/link-dentro.prn", spool + "/real.prn", std::nullopt},
        {fora + "/link-para-spool", spool + "/real.prn", std::nullopt},
        {spool + "/pasta-fora/vitima.txt", vitima, std::nullopt},
        {spool + "/pasta-fora/nova2.prn", fora + "/nova2.prn", std::nullopt},
        {spool + "/../fora/vitima.txt", vitima, std::nullopt},
        {spool + "/hard.prn", vitima, std::nullopt},
        {spool + "/sub", "", std::nullopt},
        {spool + "/fifo", "", std::nullopt},
        {spool + "/nao-ha/nova.prn", spool + "/nao-ha/nova.prn", std::nullopt},
        // Without a spool folder no file takes documents.
        {spool + "/real.prn", spool + "/real.prn", QString()},
        {spool + "/nova3.prn", spool + "/nova3.prn", QString()},
        {spool + "/nova4.prn", spool + "/nova4.prn", raiz.filePath("nao-existe")},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.caminho.toStdString());
        TImpressaoDaMaquina s = servicos(filas(), c.spool);
        const QByteArray antes = le(c.vigiado);
        const TResolucao r = s.Localiza(c.caminho, {});
        EXPECT_EQ(r.Situacao, TResolucao::Invalida);
        EXPECT_FALSE(r.Motivo.isEmpty());
        for (const TDestino::TTipo tipo : {TDestino::Arquivo, TDestino::Dispositivo, TDestino::Serial}) {
            TDestino forjado;
            forjado.Tipo = tipo;
            forjado.Nome = forjado.Endereco = c.caminho;
            forjado.Linha = QStringLiteral("9600,8N1");
            auto saida = s.CriaSaida(forjado);
            ASSERT_TRUE(saida);
            EXPECT_FALSE(saida->Abre()) << "tipo " << int(tipo);
            EXPECT_FALSE(saida->Erro().isEmpty());
            EXPECT_EQ(saida->Escreve("escrito\n"), -1);
            saida->Fecha();
        }
        if (!c.vigiado.isEmpty()) {
            EXPECT_EQ(le(c.vigiado), antes);
        }
    }
}

TEST_F(Portas, ASpoolFileIsMadeOwnerOnlyAndOnlyAppendedTo)
{
    // A permissive umask must not widen the file.
    struct Mascara {
        mode_t antes = ::umask(0);
        ~Mascara() { ::umask(antes); }
    } mascara;
    TImpressaoDaMaquina s = servicos();
    const QString novo = spool + QStringLiteral("/cozinha.prn");
    const QString existente = spool + QStringLiteral("/bar.prn");
    grava(existente, "ANTES\r\n");
    static const char bruto1[] = "\x1b@\x00linha 1\r\n\xff";
    static const char bruto2[] = "\x1bW1linha 2\r\n\x0c";
    const QByteArray job1(bruto1, sizeof bruto1 - 1), job2(bruto2, sizeof bruto2 - 1);
    for (const QString &caminho : {novo, existente}) {
        SCOPED_TRACE(caminho.toStdString());
        const QByteArray antes = QFileInfo::exists(caminho) ? le(caminho) : QByteArray();
        const TResolucao r = s.Localiza(caminho, {});
        ASSERT_EQ(r.Situacao, TResolucao::Encontrada) << r.Motivo.toStdString();
        ASSERT_EQ(r.Destino.Tipo, TDestino::Arquivo);
        for (int copia = 0; copia < 2; ++copia) {
            auto saida = s.CriaSaida(r.Destino);
            ASSERT_TRUE(saida->Abre()) << saida->Erro().toStdString();
            for (const QByteArray &job : {job1, job2}) {
                ASSERT_TRUE(saida->IniciaJob(QStringLiteral("Pedido")));
                EXPECT_EQ(saida->Escreve(job), job.size());
                ASSERT_TRUE(saida->TerminaJob());
            }
            EXPECT_TRUE(saida->Fecha());
        }
        EXPECT_EQ(le(caminho), antes + job1 + job2 + job1 + job2);
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(novo).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(Portas, TheSpoolFolderComesFromSystemIni)
{
    const QString ini = Funcoes::SystemIniFileName();
    // Only the private configuration folder of the test run may be written.
    if (QFileInfo::exists(ini) || !ini.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")))
        GTEST_SKIP() << "System.ini fora da pasta particular do teste: " << ini.toStdString();
    QDir().mkpath(QFileInfo(ini).absolutePath());
    TOpcoesDaImpressao o;
    o.DestinosCups = [] { return filas(); };
    TImpressaoDaMaquina s(o);
    EXPECT_EQ(s.PastaDeSpool(), QString());
    EXPECT_EQ(s.Localiza(spool + QStringLiteral("/cozinha.prn"), {}).Situacao, TResolucao::Invalida);
    Funcoes::TIniFile(ini).WriteString(QStringLiteral("Impressao"), QStringLiteral("PastaDeSpool"), raiz.path() + "/spool/");
    EXPECT_EQ(s.PastaDeSpool(), spool);
    EXPECT_EQ(s.Localiza(spool + QStringLiteral("/cozinha.prn"), {}).Situacao, TResolucao::Encontrada);
    // A relative folder would depend on where the program started.
    Funcoes::TIniFile(ini).WriteString(QStringLiteral("Impressao"), QStringLiteral("PastaDeSpool"), QStringLiteral("spool"));
    EXPECT_EQ(s.PastaDeSpool(), QString());
    QFile::remove(ini);
}

TEST_F(Portas, OfferedPortsAreTheQueuesAndTheDevicesPresent)
{
    TImpressaoDaMaquina s = servicos();
    const QStringList portas = s.PortasDisponiveis();
    ASSERT_GE(portas.size(), 4);
    EXPECT_EQ(portas.mid(0, 4),
              QStringList({"$Cozinha", "$Bar_Bematech_TH", "$Copa", "$BarDoFundo"}));
    for (const QString &p : portas.mid(4)) {
        SCOPED_TRACE(p.toStdString());
        struct stat st {};
        EXPECT_TRUE(p.startsWith(QStringLiteral("/dev/")));
        EXPECT_TRUE(::stat(QFile::encodeName(p).constData(), &st) == 0 && S_ISCHR(st.st_mode));
        EXPECT_EQ(s.Localiza(p, {}).Situacao, TResolucao::Encontrada);
    }
}

TEST_F(Portas, TextAndRichTextFilesNeedAFileAndADefaultQueue)
{
    QList<TDestinoCups> semPadrao = filas();
    for (TDestinoCups &d : semPadrao) d.Padrao = false;
    TImpressaoDaMaquina s = servicos(semPadrao);
    const QString arquivo = raiz.filePath(QStringLiteral("doc.txt"));
    QString erro;
    EXPECT_FALSE(s.ImprimeArquivoDeTexto(arquivo, erro));
    EXPECT_TRUE(erro.contains(arquivo)) << erro.toStdString();
    grava(arquivo, "conta\n");
    erro.clear();
    EXPECT_FALSE(s.ImprimeArquivoDeTexto(arquivo, erro));
    EXPECT_TRUE(erro.contains(QStringLiteral("padrão"))) << erro.toStdString();
    erro.clear();
    EXPECT_FALSE(s.AbreNoPrograma(raiz.filePath(QStringLiteral("nao-ha.rtf")), erro));
    EXPECT_TRUE(erro.contains(QStringLiteral("nao-ha.rtf"))) << erro.toStdString();
}

TEST(Impressao, TheMachinesServicesAreInForceUnlessATestPutsOthers)
{
    SetImpressao(nullptr);
    EXPECT_NE(dynamic_cast<TImpressaoDaMaquina *>(&Impressao()), nullptr);
    TImpressaoDaMaquina outra;
    SetImpressao(&outra);
    EXPECT_EQ(&Impressao(), &outra);
    SetImpressao(nullptr);
    EXPECT_NE(&Impressao(), &outra);
}

} // namespace
