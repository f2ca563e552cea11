// The fiscal libraries as drivers see them: loading by file name from this computer's folder
// setting, binding entry points by exported name (the two loading errors), each entry point's
// argument and answer formats, the answer file of the serial functions, and the refusal of
// folders and files others could have changed.

#include "platform/BibliotecaFiscal.h"
#include "platform/BibliotecaFiscalModelo1.h"
#include "platform/BibliotecaFiscalModelo2.h"
#include "platform/BibliotecaFiscalTabelas.h"
#include "platform/ImpressoraFiscalEmulada.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace Plataforma;
using E = TImpressoraFiscalEmulada;
namespace M1 = Plataforma::Modelo1;
namespace M2 = Plataforma::Modelo2;

// The upper-case spelling matters: the loader accepts other cases but reports this one back from
// Nome(), and the same text serves as the settings key and appears in the "not found" messages.
const QString Dll = QStringLiteral("BEMAFI32.DLL");

// The mode is set by chmod after the file is closed, because the mode a new file gets from open
// depends on the process umask. Tests that need exactly 0666 or 0600 rely on this. A failed ASSERT
// here leaves only this helper, so the calling test goes on.
void gravaArquivo(const QString &caminho, const QByteArray &dados, mode_t modo = 0600)
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(dados);
    f.close();
    ::chmod(QFile::encodeName(caminho).constData(), modo);
}

// A file that cannot be opened gives an empty array, the same as an empty file. Callers compare
// with non-empty text, so a missing answer file still fails the comparison.
QByteArray leArquivo(const QString &caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// lstat looks at the entry itself and does not follow a link. The mask drops the file type and
// keeps the permission, setuid, setgid and sticky bits. If lstat fails, the zeroed struct gives 0,
// which cannot pass for 0600.
mode_t modo(const QString &caminho)
{
    struct stat st {};
    ::lstat(QFile::encodeName(caminho).constData(), &st);
    return st.st_mode & 07777;
}

// Fixture that gives each test a private library folder, a separate answer folder and an INI
// joining the two. A test calls carrega for the emulated printer behind the library, binds entry
// points through fi or fir, calls them as a driver would, and then inspects the printer's tape,
// state and injected failures. The locator is static and shared by the whole process, so SetUp
// installs it and TearDown must take it away again.
class BibliotecaFiscal : public ::testing::Test {
protected:
    // Must stay declared before pasta and retorno: members are initialised in declaration order
    // and both call tmp.path().
    QTemporaryDir tmp;
    QString pasta = tmp.path() + QStringLiteral("/ecf");
    QString retorno = tmp.path() + QStringLiteral("/retorno");

    // The three folders are closed to other users explicitly, since the loader and the serial
    // functions refuse folders others may write to and the umask alone would not settle that. No
    // DLL file is created: the folder and its INI are all that loading needs here.
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(pasta));
        ASSERT_TRUE(QDir().mkpath(retorno));
        ::chmod(QFile::encodeName(pasta).constData(), 0700);
        ::chmod(QFile::encodeName(retorno).constData(), 0700);
        ::chmod(QFile::encodeName(tmp.path()).constData(), 0700);
        // This Path ends in a backslash and the lines in CR LF, while later INIs in the serial
        // test use a bare path and LF. Both forms must lead to the same answer folder.
        gravaArquivo(pasta + QStringLiteral("/BEMAFI32.INI"), "[Sistema]\r\nPorta=COM1\r\nPath=" + retorno.toUtf8() + "\\\r\n");
        // The lambda holds this fixture's address, so it must not outlive the test. TearDown
        // replaces it with an empty one.
        TBibliotecaFiscal::DefineLocalizador([this](const QString &) { return pasta; });
    }
    void TearDown() override
    {
        // The order matters: the library lets go of its printer first, then the locator pointing
        // into this fixture goes, and last the emulator is told to forget the folder, when the
        // fixture no longer holds the device.
        biblioteca.reset();
        TBibliotecaFiscal::DefineLocalizador({});
        TImpressoraFiscalEmulada::Esquece(pasta);
    }

    std::unique_ptr<TBibliotecaFiscal> biblioteca;
    // Loads on the first call and reuses the library afterwards, so every function bound in one
    // test talks to the same printer. After biblioteca.reset() the next call loads again. Tests
    // that change the locator or the INI before loading depend on this delay.
    E &carrega()
    {
        if (!biblioteca) biblioteca = TBibliotecaFiscal::Carrega(Dll);
        return *biblioteca->Impressora();
    }
    // F is the function type and nome the exported name without its prefix. The library checks
    // both: an unknown name throws EBibliotecaFiscal, and a known name asked for with another type
    // throws EAssertionFailed. Calling carrega first means that binding also reloads a library
    // released earlier.
    template <class F>
    F *fi(const char *nome)
    {
        carrega();
        return biblioteca->CarregaFuncao<F *>(QStringLiteral("Bematech_FI_") + QLatin1String(nome));
    }
    // Same as fi for the restaurant entry points. The two prefixes are separate sets: LeituraX
    // does not exist under FIR, nor RegistraVenda under FI.
    template <class F>
    F *fir(const char *nome)
    {
        carrega();
        return biblioteca->CarregaFuncao<F *>(QStringLiteral("Bematech_FIR_") + QLatin1String(nome));
    }
    // The status of the last command: acknowledgement and the two bytes.
    std::array<int, 3> status()
    {
        // Starting at -1 makes a value the library did not write stand out, since 0 is a valid
        // status byte.
        int a = -1, s1 = -1, s2 = -1;
        // EXPECT is used because ASSERT needs a function returning void. On failure the array is
        // still returned, holding whatever was written.
        EXPECT_EQ(fi<M1::TRetornoImpressora>("RetornoImpressora")(&a, &s1, &s2), 1);
        return {a, s1, s2};
    }
    // Entry points receive only a pointer, so the run of blanks up to the terminating zero that
    // QByteArray keeps after its data is what tells them the room available. The blanks must
    // therefore match the size of the answer exactly.
    static QByteArray buffer(int n) { return QByteArray(n, ' '); }
    // Leaves a coupon open with one item of 2 x 1,50 = 3,00, the amount the linked receipt test
    // pays later. A failed ASSERT returns from this helper only, not from the test.
    void abreCupomComItem()
    {
        ASSERT_EQ(fi<M1::TAbreCupom>("AbreCupom")(""), 1);
        ASSERT_EQ(fi<M1::TVendeItem>("VendeItem")("0000000000001", "ITEM", "01", "I", "0002", 2, "00000150", "$", "0000"), 1);
    }
};

TEST_F(BibliotecaFiscal, ALibraryWhoseFolderIsMissingIsNotFound)
{
    // The three bad folders and the two bad names must all end in the same reason and the same
    // sentence, which quotes the name exactly as the caller gave it. The last two cases use a good
    // folder, so only the name can cause the refusal.
    const struct {
        const char *caso;
        QString nome;
        std::function<QString(const QString &)> localizador;
        QString mensagem;
    } casos[] = {
        {"no folder set", Dll, [](const QString &) { return QString(); },
         QStringLiteral("A biblioteca de impressão BEMAFI32.DLL não foi encontrada.")},
        {"folder missing", Dll, [this](const QString &) { return pasta + QStringLiteral("/nada"); },
         QStringLiteral("A biblioteca de impressão BEMAFI32.DLL não foi encontrada.")},
        {"relative folder", Dll, [](const QString &) { return QStringLiteral("ecf"); },
         QStringLiteral("A biblioteca de impressão BEMAFI32.DLL não foi encontrada.")},
        {"a library no table has", QStringLiteral("OUTRA.DLL"), [this](const QString &) { return pasta; },
         QStringLiteral("A biblioteca de impressão OUTRA.DLL não foi encontrada.")},
        {"a path instead of a name", QStringLiteral("/tmp/BEMAFI32.DLL"), [this](const QString &) { return pasta; },
         QStringLiteral("A biblioteca de impressão /tmp/BEMAFI32.DLL não foi encontrada.")},
    };
    for (const auto &c : casos) {
        TBibliotecaFiscal::DefineLocalizador(c.localizador);
        // A try block instead of EXPECT_THROW, because the reason and the text of the exception
        // are checked too.
        try {
            TBibliotecaFiscal::Carrega(c.nome);
            ADD_FAILURE() << c.caso << ": loaded";
        } catch (const EBibliotecaFiscal &e) {
            EXPECT_EQ(e.Motivo(), EBibliotecaFiscal::BibliotecaNaoEncontrada) << c.caso;
            EXPECT_EQ(e.message(), c.mensagem) << c.caso;
        }
    }
    TBibliotecaFiscal::DefineLocalizador([this](const QString &) { return pasta; });
    // Asked for in lower case, the library reports the spelling of its own table, and its path is
    // the cleaned folder plus that spelling, not the one requested.
    auto b = TBibliotecaFiscal::Carrega(QStringLiteral("bemafi32.dll"));
    EXPECT_EQ(b->Nome(), Dll) << "the name is found ignoring case, as the system's loader does";
    EXPECT_EQ(b->Caminho(), QDir::cleanPath(pasta) + QStringLiteral("/BEMAFI32.DLL"));
}

TEST_F(BibliotecaFiscal, TheFolderIsASettingOfThisComputer)
{
    // Without a locator the folder comes from the settings file, which is the path under test
    // here.
    TBibliotecaFiscal::DefineLocalizador({});
    const QString ini = Funcoes::SystemIniFileName();
    // An ASSERT, so that the test stops before it writes if the settings path lies outside the
    // test's configuration folder.
    ASSERT_TRUE(ini.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME"))) << "a test never writes the real settings";
    EXPECT_THROW(TBibliotecaFiscal::Carrega(Dll), EBibliotecaFiscal);
    QDir().mkpath(QFileInfo(ini).absolutePath());
    // The section is fixed and the key is the DLL name, so each library has its own folder entry.
    Funcoes::TIniFile(ini).WriteString(QStringLiteral("BibliotecasFiscais"), Dll, pasta);
    EXPECT_EQ(TBibliotecaFiscal::PastaConfigurada(Dll), pasta);
    EXPECT_NO_THROW(TBibliotecaFiscal::Carrega(Dll));
    // The settings file lives outside the temporary folder. A key left behind would make the
    // EXPECT_THROW above fail on the next run.
    Funcoes::TIniFile(ini).DeleteKey(QStringLiteral("BibliotecasFiscais"), Dll);
}

TEST_F(BibliotecaFiscal, AFolderOthersCouldChangeOrALinkIsRefused)
{
    const QString link = tmp.path() + QStringLiteral("/atalho");
    ASSERT_TRUE(QFile::link(pasta, link));
    // Each case spoils one thing only. The link points to a folder that is acceptable by its own
    // path, and the ownership case first restores 0700, because the case before it left the folder
    // at 0777 and would otherwise cause the refusal itself.
    const struct {
        const char *caso;
        QString folder;
        std::function<void()> prepara;
    } casos[] = {
        {"a link", link, [] {}},
        {"others may write", pasta, [this] { ::chmod(QFile::encodeName(pasta).constData(), 0777); }},
        {"another user's", pasta, [this] {
             ::chmod(QFile::encodeName(pasta).constData(), 0700);
             if (::geteuid() == 0) {
                 ASSERT_EQ(::chown(QFile::encodeName(pasta).constData(), 65534, 65534), 0);
             }
         }},
    };
    for (const auto &c : casos) {
        if (std::string(c.caso) == "another user's" && ::geteuid() != 0) continue;   // only root can give it away
        c.prepara();
        // Set after prepara, so the folder already has its bad state when Carrega asks for it and
        // checks it.
        TBibliotecaFiscal::DefineLocalizador([&](const QString &) { return c.folder; });
        try {
            TBibliotecaFiscal::Carrega(Dll);
            ADD_FAILURE() << c.caso << ": loaded";
        } catch (const EBibliotecaFiscal &e) {
            EXPECT_EQ(e.Motivo(), EBibliotecaFiscal::BibliotecaNaoEncontrada) << c.caso;
            // Only the start of the message is compared here, unlike the missing-folder test,
            // which compares the whole text.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("A biblioteca de impressão BEMAFI32.DLL não foi encontrada.")))
                << c.caso;
        }
    }
    if (::geteuid() == 0) ::chown(QFile::encodeName(pasta).constData(), 0, 0);
}

TEST_F(BibliotecaFiscal, BindsExactlyTheEntryPointsOfTheDriversByExportedName)
{
    // The order of this list is part of the check: it is compared with the library's table
    // position by position, so a new entry must go in the same place in both.
    const QStringList modelo1{
        "VerificaEpromConectada", "DataHoraImpressora", "LeituraMemoriaFiscalData", "VerificaTruncamento", "AbreCupom",
        "VendeItem", "CancelaItemGenerico", "SubTotal", "IniciaFechamentoCupom", "EfetuaFormaPagamento",
        "EfetuaFormaPagamentoImpAntiga", "TerminaFechamentoCupom", "NumeroCupom", "CancelaCupom", "RelatorioGerencial",
        "FechaRelatorioGerencial", "AbreComprovanteNaoFiscalVinculado", "UsaComprovanteNaoFiscalVinculado",
        "FechaComprovanteNaoFiscalVinculado", "Suprimento", "Sangria", "LeituraX", "ReducaoZ", "RetornoImpressora",
        "VerificaEstadoImpressora", "RetornoAliquotas", "VerificaFormasPagamento", "VerificaIndiceAliquotasIss",
        "VersaoFirmware", "AcionaGaveta", "NumeroSerie", "NomeiaTotalizadorNaoSujeitoIcms",
        "VerificaTotalizadoresNaoFiscais", "RecebimentoNaoFiscal", "MonitoramentoPapel"};
    const QStringList modelo2{"AbreConferenciaMesa", "AbreCupomRestaurante", "RegistraVenda", "FechaConferenciaMesa",
                              "FechaCupomRestaurante", "FechaCupomResumidoRestaurante", "CancelaVenda",
                              "RegistroVendaSerial", "TransferenciaMesa", "TransferenciaItem", "RelatorioMesasAbertas",
                              "RelatorioMesasAbertasSerial", "ImprimeCardapio"};
    // The sizes are asserted before the loops below, which index the tables up to 35 and 13 and
    // would run past the end of a shorter one.
    ASSERT_EQ(EntradasModelo1().size(), 35);
    ASSERT_EQ(EntradasModelo2().size(), 13);
    for (int n = 0; n < 35; ++n) EXPECT_EQ(QLatin1String(EntradasModelo1()[n].Nome), "Bematech_FI_" + modelo1[n]);
    for (int n = 0; n < 13; ++n) EXPECT_EQ(QLatin1String(EntradasModelo2()[n].Nome), "Bematech_FIR_" + modelo2[n]);
    carrega();
    for (const QString &n : modelo1) EXPECT_NE(biblioteca->Procedure("Bematech_FI_" + n), nullptr) << qPrintable(n);
    for (const QString &n : modelo2) EXPECT_NE(biblioteca->Procedure("Bematech_FIR_" + n), nullptr) << qPrintable(n);

    // Names that must not bind: one absent from the tables, one in lower case, two with the prefix
    // of the other set, one without a prefix and an empty one. Exported names are matched by case,
    // unlike the library's file name.
    for (const QString &fora : {QStringLiteral("Bematech_FI_ProgramaAliquota"), QStringLiteral("bematech_fi_leiturax"),
                                QStringLiteral("Bematech_FIR_LeituraX"), QStringLiteral("Bematech_FI_RegistraVenda"),
                                QStringLiteral("LeituraX"), QString()}) {
        // Procedure reports an unknown name with a null pointer, while CarregaFuncao throws for
        // the same name, with the name quoted in the message.
        EXPECT_EQ(biblioteca->Procedure(fora), nullptr) << qPrintable(fora);
        try {
            biblioteca->CarregaFuncao<M1::PLeituraX>(fora);
            ADD_FAILURE() << qPrintable(fora);
        } catch (const EBibliotecaFiscal &e) {
            EXPECT_EQ(e.Motivo(), EBibliotecaFiscal::ProcedureNaoEncontrada);
            EXPECT_EQ(e.message(), QStringLiteral("A procedure de impressão '%1' não foi encontrada.").arg(fora));
        }
    }
    // The name exists, so this is not a loading error: EAssertionFailed keeps a wrong type apart
    // from the two EBibliotecaFiscal reasons.
    EXPECT_THROW(biblioteca->CarregaFuncao<M1::PNumeroCupom>(QStringLiteral("Bematech_FI_LeituraX")), EAssertionFailed)
        << "a pointer of another type is a mistake of the caller";
}

TEST_F(BibliotecaFiscal, AnswersFillTheCallersBlanksInTheirFormats)
{
    E &i = carrega();
    // The programming is fetched, changed in p and handed back with Programa. The answers checked
    // below come from these values.
    auto p = i.Programacao();
    p.NumeroDeSerie = QStringLiteral("BE123");
    p.Firmware = QStringLiteral("0212");
    p.Aliquotas = {};
    // Rates are in hundredths of a percent, so 1800 is 18,00%. The flag puts a rate in the ISS
    // list, which counts from 1: array positions 1 and 14 come out as "02,15".
    p.Aliquotas[0] = {1800, false};
    p.Aliquotas[1] = {500, true};
    p.Aliquotas[14] = {250, true};
    p.Totalizadores[0] = QStringLiteral("Sangria");
    p.Totalizadores[15] = QStringLiteral("Recebimentos");
    // The clock answer is compared with the computer's time further down, so the printer must not
    // run ahead or behind.
    p.DiferencaDoRelogio = 0;
    i.Programa(p);

    // Works for any entry point with a single text answer: it hands over exactly tamanho blanks
    // and returns the result code with the whole buffer, so characters left untouched are checked
    // as well.
    auto pergunta = [](auto funcao, int tamanho) {
        QByteArray b = buffer(tamanho);
        const int r = funcao(b.data());
        return std::make_pair(r, b);
    };
    // Answers fill from the left and the rest stays blank. Fifteen rates of 4 digits with 14
    // commas take 74 of 80 characters, leaving 6 blanks. Totalizer names are padded to 19: 16
    // names and 15 commas take 319 of 320. The replace call turns each of 14 blanks into an empty
    // field of 19 blanks and a comma.
    const struct {
        const char *nome;
        std::function<std::pair<int, QByteArray>()> chamada;
        QByteArray resposta;
    } casos[] = {
        {"VerificaEpromConectada", [&] { return pergunta(fi<M1::TVerificaEpromConectada>("VerificaEpromConectada"), 2); }, "1 "},
        {"VerificaTruncamento", [&] { return pergunta(fi<M1::TVerificaTruncamento>("VerificaTruncamento"), 2); }, "0 "},
        {"NumeroCupom", [&] { return pergunta(fi<M1::TNumeroCupom>("NumeroCupom"), 6); }, "000000"},
        {"SubTotal", [&] { return pergunta(fi<M1::TSubTotal>("SubTotal"), 14); }, "00000000000000"},
        {"VersaoFirmware", [&] { return pergunta(fi<M1::TVersaoFirmware>("VersaoFirmware"), 4); }, "0212"},
        {"NumeroSerie", [&] { return pergunta(fi<M1::TNumeroSerie>("NumeroSerie"), 15); }, "BE123          "},
        {"RetornoAliquotas", [&] { return pergunta(fi<M1::TRetornoAliquotas>("RetornoAliquotas"), 80); },
         "1800,0500,0000,0000,0000,0000,0000,0000,0000,0000,0000,0000,0000,0000,0250      "},
        {"VerificaIndiceAliquotasIss", [&] { return pergunta(fi<M1::TVerificaIndiceAliquotasIss>("VerificaIndiceAliquotasIss"), 50); },
         "02,15" + QByteArray(45, ' ')},
        {"VerificaTotalizadoresNaoFiscais",
         [&] { return pergunta(fi<M1::TVerificaTotalizadoresNaoFiscais>("VerificaTotalizadoresNaoFiscais"), 320); },
         "Sangria            ," + QByteArray(14, ' ').replace(" ", QByteArray(19, ' ') + ",") + "Recebimentos        "},
    };
    for (const auto &c : casos) {
        const auto [r, b] = c.chamada();
        EXPECT_EQ(r, 1) << c.nome;
        EXPECT_EQ(b, c.resposta) << c.nome;
    }

    // Each payment form takes 58 characters starting with a 16-character name, so the second and
    // third names begin at 58 and 116. The 20 characters after the first name are zeros, and
    // everything past 16 x 58 = 928 must stay blank.
    QByteArray formas = buffer(M1::TamanhoFormasPagamento);
    ASSERT_EQ(fi<M1::TVerificaFormasPagamento>("VerificaFormasPagamento")(formas.data()), 1);
    EXPECT_EQ(formas.left(16), "Dinheiro        ");
    EXPECT_EQ(formas.mid(58, 16), "Cheque          ");
    EXPECT_EQ(formas.mid(116, 16), "Cartao          ");
    EXPECT_EQ(formas.mid(16, 20), QByteArray(20, '0'));
    EXPECT_EQ(formas.mid(16 * 58), QByteArray(M1::TamanhoFormasPagamento - 16 * 58, ' '));

    QByteArray data = buffer(6), hora = buffer(6);
    ASSERT_EQ(fi<M1::TDataHoraImpressora>("DataHoraImpressora")(data.data(), hora.data()), 1);
    // The date comes as day, month and two-digit year, so it is rebuilt in year order: "110326"
    // becomes "20260311".
    const QDateTime lida = QDateTime(QDate::fromString("20" + data.mid(4, 2) + data.mid(2, 2) + data.left(2), u"yyyyMMdd"),
                                     QTime::fromString(QString::fromLatin1(hora), u"hhmmss"));
    // A few seconds are allowed because the clock is read again after the printer has answered.
    EXPECT_LE(qAbs(lida.secsTo(QDateTime::currentDateTime())), 5);

    // A buffer shorter than its size is refused and left alone.
    QByteArray curto = buffer(5);
    // NumeroCupom needs 6 characters and finds only 5 blanks before the terminating zero. It must
    // refuse before writing, as a partial answer would look like a coupon number.
    EXPECT_EQ(fi<M1::TNumeroCupom>("NumeroCupom")(curto.data()), E::RetornoParametroInvalido);
    EXPECT_EQ(curto, buffer(5));
    EXPECT_EQ(fi<M1::TNumeroCupom>("NumeroCupom")(nullptr), E::RetornoParametroInvalido);

    int linhas = -1;
    // The number set here is the one the call returns through its pointer, and it differs from the
    // -1 placed in linhas before.
    i.DefinePoucoPapel(40);
    ASSERT_EQ(fi<M1::TMonitoramentoPapel>("MonitoramentoPapel")(&linhas), 1);
    EXPECT_EQ(linhas, 40);
}

TEST_F(BibliotecaFiscal, CommandsTakeTheirArgumentsInTheLibrarysFormats)
{
    E &i = carrega();
    auto vende = fi<M1::TVendeItem>("VendeItem");
    // The rows run in order on one printer, so each builds on the state left by those before it,
    // and a refused row must change nothing. Item amounts are plain digits with implied decimals:
    // "0002500" of kind F is 2,500 and "00000150" is 1,50. Cash amounts need a comma and two
    // decimals, and the whole part may be empty, so ",50" passes while "0,5", "1050" and "10.50"
    // do not.
    const struct {
        const char *caso;
        std::function<int()> chamada;
        int retorno;
    } casos[] = {
        {"open", [&] { return fi<M1::TAbreCupom>("AbreCupom")(""); }, 1},
        {"I 4 digits", [&] { return vende("0000000000001", "ITEM UM", "01", "I", "0003", 2, "00000150", "$", "0000"); }, 1},
        {"F 7 digits", [&] { return vende("0000000000002", "ITEM DOIS", "II", "F", "0002500", 2, "00000200", "$", "0050"); }, 1},
        {"I 2 digits", [&] { return vende("0002147483638", "PRODUTO", "II", "I", "01", 2, "00000100", "$", "0"); }, 1},
        {"I 5 digits", [&] { return vende("1", "X", "01", "I", "10000", 2, "00000100", "$", "0"); }, -2},
        {"F 8 digits", [&] { return vende("1", "X", "01", "F", "00025000", 2, "00000100", "$", "0"); }, -2},
        {"kind K", [&] { return vende("1", "X", "01", "K", "0001", 2, "00000100", "$", "0"); }, -2},
        {"code of 14", [&] { return vende("00000000000001", "X", "01", "I", "0001", 2, "00000100", "$", "0"); }, -2},
        {"description of 30", [&] { return vende("1", "123456789012345678901234567890", "01", "I", "0001", 2, "00000100", "$", "0"); }, -2},
        {"tax index of 1", [&] { return vende("1", "X", "F", "I", "0001", 2, "00000100", "$", "0"); }, -2},
        {"price of 9 digits", [&] { return vende("1", "X", "01", "I", "0001", 2, "000000100", "$", "0"); }, -2},
        {"price with a comma", [&] { return vende("1", "X", "01", "I", "0001", 2, "0001,00", "$", "0"); }, -2},
        {"decimals 4", [&] { return vende("1", "X", "01", "I", "0001", 4, "00000100", "$", "0"); }, -2},
        {"discount kind", [&] { return vende("1", "X", "01", "I", "0001", 2, "00000100", "R", "0"); }, -2},
        {"null argument", [&] { return vende("1", "X", "01", "I", nullptr, 2, "00000100", "$", "0"); }, -2},
        {"cancel item 2", [&] { return fi<M1::TCancelaItemGenerico>("CancelaItemGenerico")("2"); }, 1},
        {"cancel item x", [&] { return fi<M1::TCancelaItemGenerico>("CancelaItemGenerico")("x"); }, -2},
        {"total: kind", [&] { return fi<M1::TIniciaFechamentoCupom>("IniciaFechamentoCupom")("X", "$", "00000000000000"); }, -2},
        {"total: 15 digits", [&] { return fi<M1::TIniciaFechamentoCupom>("IniciaFechamentoCupom")("D", "$", "000000000000000"); }, -2},
        {"total", [&] { return fi<M1::TIniciaFechamentoCupom>("IniciaFechamentoCupom")("D", "$", "00000000000050"); }, 1},
        {"payment: 17 characters", [&] { return fi<M1::TEfetuaFormaPagamento>("EfetuaFormaPagamento")("12345678901234567", "00000000000100"); }, -2},
        {"payment: amount", [&] { return fi<M1::TEfetuaFormaPagamento>("EfetuaFormaPagamento")("Dinheiro", "1,00"); }, -2},
        {"payment", [&] { return fi<M1::TEfetuaFormaPagamento>("EfetuaFormaPagamento")("Dinheiro", "00000000000100"); }, 1},
        {"payment, old kind", [&] { return fi<M1::TEfetuaFormaPagamentoImpAntiga>("EfetuaFormaPagamentoImpAntiga")("DINHEIRO", "00000000001000"); }, 1},
        {"message of 491", [&] { return fi<M1::TTerminaFechamentoCupom>("TerminaFechamentoCupom")(QByteArray(491, 'x').constData()); }, -2},
        {"message of 490", [&] { return fi<M1::TTerminaFechamentoCupom>("TerminaFechamentoCupom")(QByteArray(490, 'x').constData()); }, 1},
        {"cash-in 10,50", [&] { return fi<M1::TSuprimento>("Suprimento")("10,50", "Dinheiro"); }, 1},
        {"cash-in ,50", [&] { return fi<M1::TSuprimento>("Suprimento")(",50", ""); }, 1},
        {"cash-in 1050", [&] { return fi<M1::TSuprimento>("Suprimento")("1050", "Dinheiro"); }, -2},
        {"cash-in 10.50", [&] { return fi<M1::TSuprimento>("Suprimento")("10.50", "Dinheiro"); }, -2},
        {"cash-out 0,5", [&] { return fi<M1::TSangria>("Sangria")("0,5"); }, -2},
        {"cash-out ,25", [&] { return fi<M1::TSangria>("Sangria")(",25"); }, 1},
        {"name totalizer 17", [&] { return fi<M1::TNomeiaTotalizadorNaoSujeitoIcms>("NomeiaTotalizadorNaoSujeitoIcms")(17, "Pagamentos"); }, -2},
        {"name totalizer", [&] { return fi<M1::TNomeiaTotalizadorNaoSujeitoIcms>("NomeiaTotalizadorNaoSujeitoIcms")(3, "Pagamentos"); }, 1},
        {"receipt slot of 1", [&] { return fi<M1::TRecebimentoNaoFiscal>("RecebimentoNaoFiscal")("3", "00000000000100", "Dinheiro"); }, -2},
        {"receipt", [&] { return fi<M1::TRecebimentoNaoFiscal>("RecebimentoNaoFiscal")("03", "00000000000100", "Dinheiro"); }, 1},
        {"report of 619", [&] { return fi<M1::TRelatorioGerencial>("RelatorioGerencial")(QByteArray(619, 'x').constData()); }, -2},
        {"report", [&] { return fi<M1::TRelatorioGerencial>("RelatorioGerencial")("LINHA 1\nLINHA 2"); }, 1},
        {"report closed", [&] { return fi<M1::TFechaRelatorioGerencial>("FechaRelatorioGerencial")(); }, 1},
        {"memory dates", [&] { return fi<M1::TLeituraMemoriaFiscalData>("LeituraMemoriaFiscalData")("010326", "310326"); }, 1},
        {"memory dates bad", [&] { return fi<M1::TLeituraMemoriaFiscalData>("LeituraMemoriaFiscalData")("01/03/26", "310326"); }, -2},
        {"drawer", [&] { return fi<M1::TAcionaGaveta>("AcionaGaveta")(); }, 1},
        {"X reading", [&] { return fi<M1::TLeituraX>("LeituraX")(); }, 1},
    };
    // Calls are made here and not while the table is built. Reordering rows breaks later ones: the
    // payments, for example, need the coupon totalled first.
    for (const auto &c : casos) EXPECT_EQ(c.chamada(), c.retorno) << c.caso;

    const QString bobina = i.Bobina();
    // The coupon adds up as follows: 3 x 1,50 = 4,50, then 2,5 x 2,00 = 5,00 less 0,50, then 1,00.
    // Cancelling item 2 removes 4,50 and leaves 5,50; the discount brings it to 5,00. Payments of
    // 1,00 and 10,00 give 6,00 change. The cash-in with no payment name is printed as Dinheiro.
    for (const char *linha : {"ITEM 001 0000000000001 ITEM UM 3,000 x 1,50 01 4,50", "ITEM 002 0000000000002 ITEM DOIS 2,500 x 2,00 II 5,00",
                              "DESCONTO ITEM 002 0,50", "ITEM 003 0002147483638 PRODUTO 1,000 x 1,00 II 1,00", "CANCELADO ITEM 002 4,50",
                              "DESCONTO 0,50", "PAGAMENTO Dinheiro 1,00", "PAGAMENTO Dinheiro 10,00", "TROCO 6,00",
                              "SUPRIMENTO Dinheiro 10,50", "SUPRIMENTO Dinheiro 0,50", "SANGRIA 0,25", "RECEBIMENTO Pagamentos 1,00",
                              "LINHA 1\nLINHA 2\nFIM RELATORIO GERENCIAL", "DE 01/03/2026 A 31/03/2026"})
        EXPECT_TRUE(bobina.contains(QLatin1String(linha))) << linha << "\n" << qPrintable(bobina);
    // Gaveta is 1 after the one AcionaGaveta call in the table.
    EXPECT_EQ(i.Estado().Gaveta, 1);
}

TEST_F(BibliotecaFiscal, TheStatusCallTellsTheLastCommandsBytes)
{
    E &i = carrega();
    EXPECT_EQ(fi<M1::TLeituraX>("LeituraX")(), 1);
    // 6 is the ASCII acknowledgement, and both status bytes are clear after a command that was
    // carried out.
    EXPECT_EQ(status(), (std::array<int, 3>{6, 0, 0}));
    abreCupomComItem();
    EXPECT_EQ(fi<M1::TLeituraX>("LeituraX")(), 1) << "a refusal still answers 1";
    // An X reading is refused while a coupon is open, and only these bytes say so. A driver that
    // trusts the return value 1 would miss the refusal.
    EXPECT_EQ(status(), (std::array<int, 3>{6, E::St1CupomAberto, E::St2ComandoNaoExecutado}));
    int a = 0, s1 = 0, s2 = 0;
    // VerificaEstadoImpressora fills the same three values, but here they are used to ask for the
    // printer's present state.
    ASSERT_EQ(fi<M1::TVerificaEstadoImpressora>("VerificaEstadoImpressora")(&a, &s1, &s2), 1);
    EXPECT_EQ(a, 6);
    EXPECT_EQ(s1, E::St1CupomAberto) << "the state: a coupon is open";

    // The knob counts commands: the next one is answered with NAK, 21 in ASCII, and the one after
    // that gets 6 again. The call still returns 1, because the printer did answer.
    i.Falhas().Nak = 1;
    EXPECT_EQ(fi<M1::TCancelaItemGenerico>("CancelaItemGenerico")("1"), 1);
    EXPECT_EQ(status(), (std::array<int, 3>{21, 0, 0}));
    i.Falhas().St2 = E::St2MemoriaFiscalLotada;
    // ComStatus limits the St2 value set above to one command, which then reports a full fiscal
    // memory although it is acknowledged.
    i.Falhas().ComStatus = 1;
    EXPECT_EQ(fi<M1::TCancelaItemGenerico>("CancelaItemGenerico")("1"), 1);
    EXPECT_EQ(status(), (std::array<int, 3>{6, 0, E::St2MemoriaFiscalLotada}));

    // Two commands go unanswered and return 0, unlike a refusal, which returns 1. The third call
    // works again without any reset.
    i.Falhas().Silencio = 2;
    QByteArray numero = buffer(6);
    EXPECT_EQ(fi<M1::TVerificaEpromConectada>("VerificaEpromConectada")(numero.data()), 0);
    EXPECT_EQ(fi<M1::TNumeroCupom>("NumeroCupom")(numero.data()), 0);
    EXPECT_EQ(numero, buffer(6)) << "nothing answered, nothing written";
    EXPECT_EQ(fi<M1::TNumeroCupom>("NumeroCupom")(numero.data()), 1);

    // The cancellation is acknowledged and returns 1, yet it is reported as not executed.
    i.Falhas().RecusaCancelamento = 1;
    EXPECT_EQ(fi<M1::TCancelaCupom>("CancelaCupom")(), 1);
    EXPECT_EQ(status(), (std::array<int, 3>{6, 0, E::St2ComandoNaoExecutado}));
}

TEST_F(BibliotecaFiscal, EightBitTextsGoThroughTheCodec)
{
    E &i = carrega();
    ASSERT_EQ(fi<M1::TAbreCupom>("AbreCupom")(""), 1);
    const QByteArray descricao = CodecDasBibliotecas().encode(u"AÇÚCAR");
    // One byte per character shows that the codec is eight-bit: the same word takes 8 bytes in
    // UTF-8, since two of its letters need two bytes each.
    ASSERT_EQ(descricao.size(), 6);
    ASSERT_EQ(fi<M1::TVendeItem>("VendeItem")("1", descricao.constData(), "01", "I", "0001", 2, "00000100", "$", "0"), 1);
    // The tape holds the accented text again, so the bytes were decoded on the library's side and
    // not stored raw.
    EXPECT_TRUE(i.Bobina().contains(QStringLiteral("AÇÚCAR")));
}

TEST_F(BibliotecaFiscal, AReleasedLibraryAnswersNothing)
{
    // The pointer is kept across the release on purpose: it must remain callable and answer 0
    // while no one holds the library.
    auto leituraX = fi<M1::TLeituraX>("LeituraX");
    biblioteca.reset();
    EXPECT_EQ(leituraX(), 0);
    EXPECT_EQ(ImpressoraDaBiblioteca(Dll), nullptr);
    // Two holders share the device until the last lets go.
    auto a = TBibliotecaFiscal::Carrega(Dll);
    auto b = TBibliotecaFiscal::Carrega(Dll);
    // Loading twice gives one printer, so commands sent through either holder act on the same
    // coupon and state.
    EXPECT_EQ(a->Impressora(), b->Impressora());
    a.reset();
    // The pointer bound before the release works again, because b still holds the printer. An
    // entry point therefore finds its device at each call and not when it is bound.
    EXPECT_EQ(leituraX(), 1);
}

TEST_F(BibliotecaFiscal, RestaurantItemsTakeTheirFormats)
{
    E &i = carrega();
    auto registra = fir<M2::TRegistraVenda>("RegistraVenda");
    auto cancela = fir<M2::TCancelaVenda>("CancelaVenda");
    // Rows run in order and share the tables' state. Quantities need exactly three decimals, with
    // a comma or a point; a table number has at most 4 digits, and "12" names the same table as
    // "0012". Table 12 gets 3 beers, one is cancelled and one moves to table 13, so one remains
    // for its coupon.
    const struct {
        const char *caso;
        std::function<int()> chamada;
        int retorno;
    } casos[] = {
        {"register", [&] { return registra("0012", "00000000000012", "CERVEJA", "01", "3,000", "00000650", "D", "00000000"); }, 1},
        {"register, point", [&] { return registra("0012", "00000000000013", "AGUA", "II", "1.000", "00000300", "D", "00000050"); }, 1},
        {"quantity with two decimals", [&] { return registra("0012", "1", "X", "01", "1,00", "00000100", "D", "00000000"); }, -2},
        {"quantity plain", [&] { return registra("0012", "1", "X", "01", "1", "00000100", "D", "00000000"); }, -2},
        {"table of 5", [&] { return registra("00012", "1", "X", "01", "1,000", "00000100", "D", "00000000"); }, -2},
        {"code of 15", [&] { return registra("0012", "000000000000001", "X", "01", "1,000", "00000100", "D", "00000000"); }, -2},
        {"description of 18", [&] { return registra("0012", "1", "123456789012345678", "01", "1,000", "00000100", "D", "00000000"); }, -2},
        {"price of 9", [&] { return registra("0012", "1", "X", "01", "1,000", "000000100", "D", "00000000"); }, -2},
        {"letter X", [&] { return registra("0012", "1", "X", "01", "1,000", "00000100", "X", "00000000"); }, -2},
        {"cancel", [&] { return cancela("0012", "00000000000012", "CERVEJA", "01", "1,000", "00000650", "D", "00000000"); }, 1},
        {"conference", [&] { return fir<M2::TAbreConferenciaMesa>("AbreConferenciaMesa")("0012"); }, 1},
        {"conference closed, bad kind", [&] { return fir<M2::TFechaConferenciaMesa>("FechaConferenciaMesa")("A", "%", "0"); }, -2},
        {"conference closed", [&] { return fir<M2::TFechaConferenciaMesa>("FechaConferenciaMesa")("A", "$", "0"); }, 1},
        {"item moved", [&] {
             // The last argument is the table that receives the item. The row after it moves table
             // 13, which now holds this beer, to 9345.
             return fir<M2::TTransferenciaItem>("TransferenciaItem")("0012", "00000000000012", "CERVEJA", "01", "1,000",
                                                                   "00000650", "D", "00000000", "0013");
         }, 1},
        {"table moved", [&] { return fir<M2::TTransferenciaMesa>("TransferenciaMesa")("0013", "9345"); }, 1},
        {"open tables, kind 2", [&] { return fir<M2::TRelatorioMesasAbertas>("RelatorioMesasAbertas")(2); }, -2},
        {"open tables", [&] { return fir<M2::TRelatorioMesasAbertas>("RelatorioMesasAbertas")(1); }, 1},
        {"menu", [&] { return fir<M2::TImprimeCardapio>("ImprimeCardapio")(); }, 1},
        {"coupon of table 12, plain", [&] { return fir<M2::TAbreCupomRestaurante>("AbreCupomRestaurante")("12", ""); }, 1},
        {"closed in one call", [&] { return fir<M2::TFechaCupomResumidoRestaurante>("FechaCupomResumidoRestaurante")("Dinheiro", ""); }, 1},
    };
    for (const auto &c : casos) EXPECT_EQ(c.chamada(), c.retorno) << c.caso;
    // Closing the coupon cleared table 12 and the transfer emptied 13, so only 9345 is left open.
    EXPECT_EQ(i.Estado().Mesas.keys(), QList<int>{9345});
    // The coupon opened as "12" prints 0012 and shows a single beer at 6,50, which proves that
    // both the cancellation and the transfer took effect.
    EXPECT_TRUE(i.Bobina().contains(QStringLiteral("CUPOM FISCAL MESA 0012\nITEM 001 00000000000012 CERVEJA 1,000 x 6,50 01 6,50")))
        << qPrintable(i.Bobina());
}

TEST_F(BibliotecaFiscal, SerialAnswersGoToTheFolderTheIniNames)
{
    E &i = carrega();
    auto serial = fir<M2::TRegistroVendaSerial>("RegistroVendaSerial");
    ASSERT_EQ(fir<M2::TRegistraVenda>("RegistraVenda")("0007", "00000000000012", "CERVEJA", "01", "2,000", "00000650", "D", "00000000"), 1);
    const QString arquivo = retorno + QStringLiteral("/retorno.txt");
    ASSERT_EQ(serial("7"), 1);
    // Fixed-width fields with no separators: table 0007, price 00000650, letter D, 00000000,
    // quantity 2,000 as 002000, the code in 14 characters, the name padded to 17, the tax index 01
    // and a final R.
    EXPECT_EQ(leArquivo(arquivo), "000700000650D00000000002000" "00000000000012" "CERVEJA          " "01" "R");
    EXPECT_EQ(modo(arquivo), 0600u);
    // Removed so that the later check for a missing file cannot be misled by this answer.
    QFile::remove(arquivo);
    EXPECT_EQ(serial("0007x"), -2);

    // For one call the function reports success without leaving a file, so a driver cannot take
    // the return value 1 as proof that an answer exists. The next serial call writes it again.
    i.Falhas().SemArquivoDeRetorno = 1;
    EXPECT_EQ(serial("7"), 1);
    EXPECT_FALSE(QFile::exists(arquivo)) << "the knob leaves the file out";
    EXPECT_EQ(fir<M2::TRelatorioMesasAbertasSerial>("RelatorioMesasAbertasSerial")(), 1);
    // The total has 12 digits with implied cents: 2 x 6,50 = 13,00 is written 000000001300.
    EXPECT_EQ(leArquivo(arquivo), "RELATORIO DE MESAS ABERTAS\r\nMESA  TOTAL\r\n----------------\r\n0007 000000001300\r\n");

    // No Path: the library's own folder.
    gravaArquivo(pasta + QStringLiteral("/BEMAFI32.INI"), "[Sistema]\nPorta=COM1\n");
    // The INI was rewritten without reloading the library, so the function must read it anew on
    // each call.
    EXPECT_EQ(serial("7"), 1);
    EXPECT_TRUE(QFile::exists(pasta + QStringLiteral("/retorno.txt")));

    // Both folders are refused for one reason each: the link leads to the good answer folder, and
    // aberta is a real folder that others may write to.
    const QString link = tmp.path() + QStringLiteral("/atalho");
    ASSERT_TRUE(QFile::link(retorno, link));
    const QString aberta = tmp.path() + QStringLiteral("/aberta");
    QDir().mkpath(aberta);
    ::chmod(QFile::encodeName(aberta).constData(), 0777);
    // An empty text means that no INI is written at all, and its mode is then unused. A bad INI
    // and a bad answer folder give different codes, so a driver can tell which of the two to
    // report.
    const struct {
        const char *caso;
        QByteArray ini;
        mode_t modoDoIni;
        int retorno;
    } casos[] = {
        {"INI missing", QByteArray(), 0, E::RetornoIniNaoEncontrado},
        {"INI others may change", "[Sistema]\nPath=" + retorno.toUtf8() + "\n", 0666, E::RetornoIniNaoEncontrado},
        {"answer folder a link", "[Sistema]\nPath=" + link.toUtf8() + "\n", 0600, E::RetornoErroNoArquivoDeRetorno},
        {"answer folder others may write", "[Sistema]\nPath=" + aberta.toUtf8() + "\n", 0600, E::RetornoErroNoArquivoDeRetorno},
        {"answer folder relative", "[Sistema]\nPath=retorno\n", 0600, E::RetornoErroNoArquivoDeRetorno},
    };
    for (const auto &c : casos) {
        // Each case starts without an INI, so the missing-file case is real and no content or mode
        // carries over from the case before.
        QFile::remove(pasta + QStringLiteral("/BEMAFI32.INI"));
        if (!c.ini.isEmpty()) gravaArquivo(pasta + QStringLiteral("/BEMAFI32.INI"), c.ini, c.modoDoIni);
        EXPECT_EQ(serial("7"), c.retorno) << c.caso;
    }
    // An INI that is a link to a file elsewhere is not read.
    QFile::remove(pasta + QStringLiteral("/BEMAFI32.INI"));
    // The target has good content and mode 0600, so only the link itself can be the cause of the
    // refusal.
    gravaArquivo(tmp.path() + QStringLiteral("/outro.ini"), "[Sistema]\nPath=" + retorno.toUtf8() + "\n");
    ASSERT_TRUE(QFile::link(tmp.path() + QStringLiteral("/outro.ini"), pasta + QStringLiteral("/BEMAFI32.INI")));
    EXPECT_EQ(serial("7"), E::RetornoIniNaoEncontrado);
    // Besides the error code, nothing may have been written to the folder open to others.
    EXPECT_FALSE(QFile::exists(aberta + QStringLiteral("/retorno.txt")));
}


TEST_F(BibliotecaFiscal, LinkedReceiptRestaurantClosingAndTheDayThroughTheLibrary)
{
    E &i = carrega();
    abreCupomComItem();
    ASSERT_EQ(fi<M1::TIniciaFechamentoCupom>("IniciaFechamentoCupom")("A", "$", "00000000000000"), 1);
    // Pays the whole 3,00 of the coupon, leaving a card payment for the linked receipt to refer
    // to.
    ASSERT_EQ(fi<M1::TEfetuaFormaPagamento>("EfetuaFormaPagamento")("Cartao", "00000000000300"), 1);
    ASSERT_EQ(fi<M1::TTerminaFechamentoCupom>("TerminaFechamentoCupom")(""), 1);
    // The receipt is opened with the amount and coupon number left empty, and the tape still shows
    // 3,00, taken from the card payment. The daily reduction comes last, because it ends selling
    // for the day.
    const struct {
        const char *caso;
        std::function<int()> chamada;
        int retorno;
    } casos[] = {
        {"receipt: amount of 15", [&] { return fi<M1::TAbreComprovanteNaoFiscalVinculado>("AbreComprovanteNaoFiscalVinculado")("Cartao", "000000000000300", ""); }, -2},
        {"receipt: coupon of 7", [&] { return fi<M1::TAbreComprovanteNaoFiscalVinculado>("AbreComprovanteNaoFiscalVinculado")("Cartao", "", "0000001"); }, -2},
        {"receipt", [&] { return fi<M1::TAbreComprovanteNaoFiscalVinculado>("AbreComprovanteNaoFiscalVinculado")("Cartao", "", ""); }, 1},
        {"receipt line", [&] { return fi<M1::TUsaComprovanteNaoFiscalVinculado>("UsaComprovanteNaoFiscalVinculado")("VIA DO CLIENTE\n"); }, 1},
        {"receipt empty line", [&] { return fi<M1::TUsaComprovanteNaoFiscalVinculado>("UsaComprovanteNaoFiscalVinculado")(""); }, -2},
        {"receipt closed", [&] { return fi<M1::TFechaComprovanteNaoFiscalVinculado>("FechaComprovanteNaoFiscalVinculado")(); }, 1},
        {"Z with a date", [&] { return fi<M1::TReducaoZ>("ReducaoZ")("10/03/2026x", ""); }, -2},
        {"Z", [&] { return fi<M1::TReducaoZ>("ReducaoZ")("", ""); }, 1},
    };
    for (const auto &c : casos) EXPECT_EQ(c.chamada(), c.retorno) << c.caso;
    EXPECT_TRUE(i.Bobina().contains(QStringLiteral("COMPROVANTE NAO FISCAL VINCULADO\nCOO DO CUPOM:")));
    EXPECT_TRUE(i.Bobina().contains(QStringLiteral("Cartao 3,00\nVIA DO CLIENTE\nFIM COMPROVANTE NAO FISCAL VINCULADO")));
    // One reduction was accepted; the refused call with a malformed date did not count.
    EXPECT_EQ(i.Estado().Crz, 1);
    // Returns 1 although the coupon is not opened. The status that follows carries the refusal.
    EXPECT_EQ(fi<M1::TAbreCupom>("AbreCupom")(""), 1);
    EXPECT_EQ(status(), (std::array<int, 3>{6, 0, E::St2ComandoNaoExecutado})) << "no sale after the day's reduction";

    // The next day, a table closed in one call with a surcharge and the amount paid.
    i.DefineRelogio([] { return QDateTime::currentDateTime().addDays(1); });
    ASSERT_EQ(fir<M2::TRegistraVenda>("RegistraVenda")("0003", "1", "PRATO", "01", "1,000", "00002000", "D", "00000000"), 1);
    ASSERT_EQ(fir<M2::TAbreCupomRestaurante>("AbreCupomRestaurante")("0003", ""), 1);
    // The A and $ arguments make the 2,00 a surcharge in money: 20,00 + 2,00 = 22,00, and 50,00
    // paid gives 28,00 change.
    ASSERT_EQ(fir<M2::TFechaCupomRestaurante>("FechaCupomRestaurante")("Dinheiro", "A", "$", "00000000000200", "00000000005000", "OBRIGADO"), 1);
    EXPECT_TRUE(i.Bobina().contains(QStringLiteral("ACRESCIMO 2,00\nTOTAL 22,00\nPAGAMENTO Dinheiro 50,00\nTROCO 28,00\nOBRIGADO")))
        << qPrintable(i.Bobina());
    EXPECT_TRUE(i.Estado().Mesas.isEmpty());

    // A clock difference is what the driver's clock check sees.
    auto p = i.Programacao();
    // The difference is in seconds: 40 minutes added to 23:50:05 on 10 March gives 00:30:05 on the
    // 11th, so the date must roll over together with the time.
    p.DiferencaDoRelogio = 40 * 60;
    i.Programa(p);
    i.DefineRelogio([] { return QDateTime(QDate(2026, 3, 10), QTime(23, 50, 5)); });
    QByteArray data(6, ' '), hora(6, ' ');
    ASSERT_EQ(fi<M1::TDataHoraImpressora>("DataHoraImpressora")(data.data(), hora.data()), 1);
    EXPECT_EQ(data, "110326");
    EXPECT_EQ(hora, "003005");

    // With 0 the next command is still answered, and power is gone from the one after it. The sale
    // and the X reading both return 0.
    i.Falhas().PerdeEnergiaApos = 0;
    ASSERT_EQ(fi<M1::TAbreCupom>("AbreCupom")(""), 1);
    EXPECT_EQ(fi<M1::TVendeItem>("VendeItem")("1", "X", "01", "I", "0001", 2, "00000100", "$", "0"), 0);
    EXPECT_EQ(fi<M1::TLeituraX>("LeituraX")(), 0) << "no power, no answer";
}

} // namespace
