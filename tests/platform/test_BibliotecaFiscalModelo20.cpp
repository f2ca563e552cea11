// The library of models 20 and 21 as its drivers see it: every name they bind, the formats of
// the item, amount and totalizer arguments, the printer's menu and counter coupon, and the
// answer files of the serial functions in the folder the library's settings name.

#include "platform/BibliotecaFiscal.h"
#include "platform/BibliotecaFiscalModelo20.h"
#include "platform/BibliotecaFiscalModelo21.h"
#include "platform/ImpressoraFiscalEmulada.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using namespace Plataforma;
using E = TImpressoraFiscalEmulada;
namespace M20 = Plataforma::Modelo20;
namespace M21 = Plataforma::Modelo21;

// The ASSERT needs a void function and leaves only this helper when it fails, so the calling test
// goes on without the file. The mode is set explicitly after writing, which makes it independent
// of the umask.
void gravaArquivo(const QString &caminho, const QByteArray &dados)
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(dados);
    f.close();
    ::chmod(QFile::encodeName(caminho).constData(), 0600);
}

// A file that cannot be opened reads as empty, the same as an empty one. Callers compare against
// non-empty text, so a missing answer file still fails the test.
QByteArray leArquivo(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Two folders take part: pasta is the one the locator answers and under which the emulated printer
// is kept, and retorno is the one the settings file names for the serial answers. Keeping them
// apart shows that the answers follow the Path setting and do not simply land beside the library.
class BibliotecaFiscalModelo20 : public ::testing::Test {
protected:
    // Declared before pasta and retorno because their initializers call tmp.path(), and members
    // are initialized in the order of declaration.
    QTemporaryDir tmp;
    QString pasta = tmp.path() + QStringLiteral("/ecf");
    QString retorno = tmp.path() + QStringLiteral("/retorno");
    std::unique_ptr<TBibliotecaFiscal> biblioteca;

    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(pasta));
        ASSERT_TRUE(QDir().mkpath(retorno));
        for (const QString &p : {tmp.path(), pasta, retorno}) ::chmod(QFile::encodeName(p).constData(), 0700);
        // The Path entry sends the serial answers to retorno. TablesAndTheirAnswers deletes this
        // file after loading and expects the next serial call to notice, so the setting must not
        // be treated as read once at load time.
        gravaArquivo(pasta + QStringLiteral("/DARUMA32.INI"), "[ECF]\r\nPath=" + retorno.toUtf8() + "\r\n");
        // Installed before Carrega, so that the library loaded next belongs to pasta. The lambda
        // captures this, so TearDown must remove it before the fixture is destroyed.
        TBibliotecaFiscal::DefineLocalizador([this](const QString &) { return pasta; });
        biblioteca = TBibliotecaFiscal::Carrega(QStringLiteral("daruma32.dll"));
        // The programming is taken, changed and handed back whole, which leaves its other settings
        // as they were. Rates are in hundredths of a percent, so 1800 is 18%; the tests name this
        // first slot "01".
        E::TProgramacao p = i().Programacao();
        p.Aliquotas[0] = {1800, false};
        i().Programa(p);
    }
    void TearDown() override
    {
        // The library is released first, then the locator that points into this fixture, and last
        // the emulated printer kept for pasta.
        biblioteca.reset();
        TBibliotecaFiscal::DefineLocalizador({});
        TImpressoraFiscalEmulada::Esquece(pasta);
    }
    // Valid only between Carrega in SetUp and the reset in TearDown, as neither pointer is checked
    // here.
    E &i() { return *biblioteca->Impressora(); }
    // F is a function type, not a pointer, so callers pass signatures such as M20::TBuffer and get
    // a pointer to call. A name the library lacks does not come back as null: CarregaFuncao throws
    // EBibliotecaFiscal.
    template <class F>
    F *fi(const char *nome)
    {
        return biblioteca->CarregaFuncao<F *>(QStringLiteral("Daruma_FI_") + QLatin1String(nome));
    }
    template <class F>
    F *fir(const char *nome)
    {
        return biblioteca->CarregaFuncao<F *>(QStringLiteral("Daruma_FIR_") + QLatin1String(nome));
    }
};

TEST_F(BibliotecaFiscalModelo20, ExportsThePlainAndTheRestaurantFormsTheDriversBind)
{
    // The library was loaded as "daruma32.dll"; the name it reports is in capitals whatever the
    // case asked for here.
    EXPECT_EQ(biblioteca->Nome(), QStringLiteral("DARUMA32.DLL"));
    const char *ambas[] = {"RetornoImpressora", "RetornaErroExtendido", "VerificaEpromConectada", "VersaoFirmware",
                           "StatusCupomFiscal", "SubTotal", "IniciaFechamentoCupom", "CancelaCupom", "ReducaoZ",
                           "AbreCupom", "Suprimento", "VerificaFormasPagamento"};
    for (const char *nome : ambas) {
        EXPECT_NE(biblioteca->Procedure(QStringLiteral("Daruma_FI_") + QLatin1String(nome)), nullptr) << nome;
        EXPECT_NE(biblioteca->Procedure(QStringLiteral("Daruma_FIR_") + QLatin1String(nome)), nullptr) << nome;
    }
    // These must be absent from the restaurant prefix as well as present in the plain one, so
    // adding a Daruma_FIR_ form of any of them breaks the test.
    const char *soPlanas[] = {"AbrePortaSerial", "VendeItem", "VendeItem1Lin13Dig", "CancelaItemGenerico",
                              "FechaCupomResumido", "RelatorioGerencial", "VerificaTotalizadoresNaoFiscaisEx",
                              "VerificaXPendente", "AcionaGaveta"};
    for (const char *nome : soPlanas) {
        EXPECT_NE(biblioteca->Procedure(QStringLiteral("Daruma_FI_") + QLatin1String(nome)), nullptr) << nome;
        EXPECT_EQ(biblioteca->Procedure(QStringLiteral("Daruma_FIR_") + QLatin1String(nome)), nullptr) << nome;
    }
    // Only the presence of the restaurant form is checked here. The strings are looked up exactly
    // as written, so TranferirMesa and TranferirVenda must keep this spelling.
    const char *restaurante[] = {"FechaCupomRestauranteResumido", "ZeraCardapio", "ConferenciaMesa", "FechaConferenciaMesa",
                                 "CardapioSerial", "AdicionaProdutoCardapio", "CancelarVenda", "AbreCupomRestaurante",
                                 "RegistrarVenda", "AbreCupomBalcao", "VendeItemBalcao", "CancelaItemBalcao",
                                 "RegistroVendaSerial", "TranferirMesa", "TranferirVenda", "LimparMesa",
                                 "RelatorioMesasAbertas", "RelatorioMesasAbertasSerial", "ImprimeCardapio"};
    for (const char *nome : restaurante)
        EXPECT_NE(biblioteca->Procedure(QStringLiteral("Daruma_FIR_") + QLatin1String(nome)), nullptr) << nome;
    // The prefix counts in the lookup: VendeItem exists, but not under this one.
    EXPECT_EQ(biblioteca->Procedure(QStringLiteral("Bematech_FI_VendeItem")), nullptr);
    // Procedure answers null for an unknown name while CarregaFuncao throws. ADD_FAILURE is
    // reached only if nothing was thrown, and the message must quote the full name with its
    // prefix.
    try {
        fi<M20::TSemArgumentos>("MonitoramentoPapel");
        ADD_FAILURE() << "bound a name the library lacks";
    } catch (const EBibliotecaFiscal &e) {
        EXPECT_EQ(e.message(), QStringLiteral("A procedure de impressão 'Daruma_FI_MonitoramentoPapel' não foi encontrada."));
    }
}

TEST_F(BibliotecaFiscalModelo20, ArgumentsOutOfTheirFormatsAnswerMinusTwo)
{
    auto vende = fi<M20::TVendeItem1Lin13Dig>("VendeItem1Lin13Dig");
    // The coupon has to be open before the table runs, since its first two cases really sell
    // items.
    ASSERT_EQ(fi<M20::TUmTexto>("AbreCupom")(""), 1);
    struct Caso {
        const char *nome;
        std::function<int()> chamada;
        int retorno;
    };
    // The length of the quantity selects its unit: "0001500" has 7 digits and is 1500 thousandths,
    // "0002" has 4 and is 2 units, or 2000 thousandths. Five digits fit neither form. The lambdas
    // run later, in this order, and the checks after the loop rely on the first two being the
    // sales.
    const Caso casos[] = {
        {"7 dígitos são milésimos", [&] { return vende("1", "CHOPE", "II", "0001500", "00000200", "D", "0000"); }, 1},
        {"4 dígitos são unidades", [&] { return vende("1", "CHOPE", "II", "0002", "00000200", "D", "0000"); }, 1},
        {"5 dígitos", [&] { return vende("1", "CHOPE", "II", "00015", "00000200", "D", "0000"); }, -2},
        {"sem D", [&] { return vende("1", "CHOPE", "II", "0001", "00000200", "$", "0000"); }, -2},
        {"preço de 9 dígitos", [&] { return vende("1", "CHOPE", "II", "0001", "000000200", "D", "0000"); }, -2},
        {"suprimento de 9 dígitos", [&] { return fi<M20::TDoisTextos>("Suprimento")("100000000", "Dinheiro"); }, -2},
        {"totalizador 17", [&] { return fi<M20::TTresTextos>("RecebimentoNaoFiscal")("17", "00000000000100", "Dinheiro"); }, -2},
        {"nomear o totalizador 2", [&] { return fi<M20::TNomeiaTotalizador>("NomeiaTotalizadorNaoSujeitoIcms")(2, "X"); }, -2},
        {"fechamento sem $", [&] { return fi<M20::TTresTextos>("IniciaFechamentoCupom")("A", "%", "0000"); }, -2},
    };
    for (const Caso &c : casos) EXPECT_EQ(c.chamada(), c.retorno) << c.nome;
    // Exactly two items means that the calls answered with -2 registered nothing.
    ASSERT_EQ(i().Estado().Itens.size(), 2);
    EXPECT_EQ(i().Estado().Itens[0].Milesimos, 1500);
    EXPECT_EQ(i().Estado().Itens[1].Milesimos, 2000);

    // Buffers come in their sizes: the coupon number in 7, the subtotal in 15.
    QByteArray numero(M20::TamanhoNumeroCupom, ' '), subtotal(M20::TamanhoSubTotal, ' ');
    // The coupon was opened through the plain form and is read through the restaurant one, so both
    // act on the same printer. Six digits go into the 7 characters and the last keeps its preset
    // blank; a terminator written there would fail the comparison.
    EXPECT_EQ(fir<M20::TBuffer>("NumeroCupom")(numero.data()), 1);
    EXPECT_EQ(numero, "000001 ");
    EXPECT_EQ(fi<M20::TBuffer>("SubTotal")(subtotal.data()), 1);
    // The two sales at 2,00 give 1.5 x 200 = 300 and 2 x 200 = 400 centavos, hence 700 in 14
    // digits, with the fifteenth character left blank.
    EXPECT_EQ(subtotal, "00000000000700 ");
    // The function receives only a pointer, so the room can be told only from the blanks before
    // the terminator that QByteArray keeps. Three are too few for the four-digit code.
    QByteArray curto(3, ' ');
    EXPECT_EQ(fi<M20::TBuffer>("RetornaErroExtendido")(curto.data()), -2);
    // The extended error a test sets is read once.
    i().Falhas().ErroExtendido = 99;
    QByteArray erro(M20::TamanhoErroExtendido, ' ');
    fi<M20::TBuffer>("RetornaErroExtendido")(erro.data());
    EXPECT_EQ(erro, "0099");
    fi<M20::TBuffer>("RetornaErroExtendido")(erro.data());
    EXPECT_EQ(erro, "0000");
}

TEST_F(BibliotecaFiscalModelo20, TheMenuAndTheCounterCoupon)
{
    auto adiciona = fir<M21::TProdutoCardapio>("AdicionaProdutoCardapio");
    auto vende = fir<M21::TVendaBalcao>("VendeItemBalcao");
    int ack = 0, st1 = 0, st2 = 0;
    // A return of 1 does not mean that the printer carried the command out; a refusal shows only
    // in this bit of the second status byte. Call it right after the command in question, because
    // it reports on the latest one.
    auto recusado = [&] {
        fir<M20::TStatus>("RetornoImpressora")(&ack, &st1, &st2);
        return (st2 & E::St2ComandoNaoExecutado) != 0;
    };
    // The price is accepted with a comma here and with a point in the next call.
    EXPECT_EQ(adiciona("12", "4,50", "01", "CHOPE"), 1);
    EXPECT_FALSE(recusado());
    EXPECT_EQ(adiciona("999", "1.00", "II", "DIVERSOS"), 1);
    EXPECT_FALSE(recusado());
    EXPECT_EQ(adiciona("1000", "1,00", "II", "X"), 1);
    EXPECT_TRUE(recusado()) << "codes go up to 999";
    EXPECT_EQ(adiciona("12", "5,00", "01", "CHOPE"), 1);
    EXPECT_TRUE(recusado()) << "a code already in the menu";
    EXPECT_EQ(adiciona("13", "1,00", "09", "AGUA"), 1);
    EXPECT_TRUE(recusado()) << "a tax slot not programmed";
    // The description field holds 20 characters. One more is a format error answered by the call
    // itself with -2, unlike the refusals above, which return 1 and set the status bit.
    EXPECT_EQ(adiciona("13", "1,00", "II", "DESCRICAO DE 21 CHARS"), -2);

    ASSERT_EQ(fir<M20::TSemArgumentos>("AbreCupomBalcao")(), 1);
    // "0012" finds the product entered as "12", so codes match by number. The call carries no
    // price: 4,50 comes from the menu, and 1,500 x 4,50 gives the 675 centavos checked below.
    EXPECT_EQ(vende("0012", "1,500", "D", "0,00"), 1);
    EXPECT_FALSE(recusado());
    EXPECT_EQ(vende("0013", "1,000", "D", "0,00"), 1);
    EXPECT_TRUE(recusado()) << "a product not in the menu";
    ASSERT_EQ(i().Estado().Itens.size(), 1);
    EXPECT_EQ(i().Estado().Itens[0].PrecoCentavos, 450);
    EXPECT_EQ(i().Estado().Itens[0].TotalCentavos, 675);

    // The menu answer: a count, records of 44 characters, a closing mark.
    const QString arquivo = retorno + QStringLiteral("/retorno.txt");
    ASSERT_EQ(fir<M20::TSemArgumentos>("CardapioSerial")(), 1);
    // Each record is code (4), tax (2), price in centavos (8), ten blanks and description (20),
    // which makes 44. The count of 2 shows that the refused products never entered the menu.
    EXPECT_EQ(leArquivo(arquivo), "0002" "001201" "00000450" "          " "CHOPE               "
                                  "0999II" "00000100" "          " "DIVERSOS            " "FIM");
    ASSERT_EQ(fir<M20::TSemArgumentos>("ZeraCardapio")(), 1);
    EXPECT_TRUE(recusado()) << "not with a coupon open";
    // The open coupon is what blocks ZeraCardapio, so it is cancelled before the second attempt.
    fir<M20::TSemArgumentos>("CancelaCupom")();
    ASSERT_EQ(fir<M20::TSemArgumentos>("ZeraCardapio")(), 1);
    EXPECT_TRUE(i().Estado().Cardapio.isEmpty());
}

TEST_F(BibliotecaFiscalModelo20, TablesAndTheirAnswers)
{
    auto registra = fir<M21::TVendaDaMesa>("RegistrarVenda");
    fir<M21::TProdutoCardapio>("AdicionaProdutoCardapio")("7", "2,00", "01", "CERVEJA");
    EXPECT_EQ(registra("015", "0007", "2,000", "D", "0,50"), 1);
    // Table 9345 serves two later checks: 120,000 is too large for one record, and its number lies
    // above the range of the open tables report.
    EXPECT_EQ(registra("9345", "7", "120,000", "D", "0,00"), 1);
    EXPECT_EQ(fir<M21::TVendaDaMesa>("CancelarVenda")("0015", "0007", "0,500", "D", "0,50"), 1);
    const QString arquivo = retorno + QStringLiteral("/retorno.txt");
    ASSERT_EQ(fir<M20::TUmTexto>("RegistroVendaSerial")("015"), 1);
    // After the table number, each record has code (4), quantity sold (5), quantity cancelled (5),
    // mark (1) and discount (4). The cancellation gets a record of its own: 02000 sold and 00500
    // cancelled, not 01500 left.
    EXPECT_EQ(leArquivo(arquivo), "0015" "0007" "02000" "00000" "D" "0050" "0007" "00000" "00500" "D" "0050");
    // A quantity beyond 5 digits of thousandths takes two records.
    ASSERT_EQ(fir<M20::TUmTexto>("RegistroVendaSerial")("9345"), 1);
    // 99999 + 20001 makes the 120000 thousandths sold. With a zero discount the mark is blank even
    // though "D" was passed.
    EXPECT_EQ(leArquivo(arquivo), "9345" "0007" "99999" "00000" " " "0000" "0007" "20001" "00000" " " "0000");
    // The open tables from 1 to 999, in groups of three.
    ASSERT_EQ(fir<M20::TSemArgumentos>("RelatorioMesasAbertasSerial")(), 1);
    // A count of 0001 and then table 015; table 9345 is open too but outside the range.
    EXPECT_EQ(leArquivo(arquivo), "0001015");
    // A bill for checking with its closing text; clearing a table sells nothing.
    const int coo = i().Estado().Coo;
    EXPECT_EQ(fir<M20::TDoisTextos>("ConferenciaMesa")("0015", "Acrescimos 1,00\n "), 1);
    EXPECT_GT(i().Estado().Coo, coo);
    // The lone blank after the line break in the closing text must not print a line of its own, so
    // SUBTOTAL follows directly.
    EXPECT_TRUE(i().Bobina().contains(QStringLiteral("Acrescimos 1,00\nSUBTOTAL")));
    EXPECT_EQ(fir<M20::TUmTexto>("LimparMesa")("0015"), 1);
    EXPECT_FALSE(i().Estado().Mesas.contains(15));
    // The first payment form still totals zero, so the table was dropped without being paid.
    EXPECT_EQ(i().Estado().TotaisDasFormas[0], 0);

    // Without the settings file the serial functions cannot answer.
    QFile::remove(pasta + QStringLiteral("/DARUMA32.INI"));
    EXPECT_EQ(fir<M20::TSemArgumentos>("CardapioSerial")(), E::RetornoIniNaoEncontrado);
}

} // namespace
