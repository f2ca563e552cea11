// The model 3 library as its driver sees it: opened before any command, commands taken at once
// and answered through OBTEMRETORNO (with its header, "not yet" a set number of times, or the
// printer's code), arguments out of their formats refused by the command itself.

#include "platform/BibliotecaFiscal.h"
#include "platform/BibliotecaFiscalModelo3.h"
#include "platform/ImpressoraFiscalEmulada.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace Plataforma;
namespace M3 = Plataforma::Modelo3;
using E = TImpressoraFiscalEmulada;

// Every command here has two results: the code returned at once, and the printer's answer fetched
// afterwards through resposta(). The tests keep the two apart, as a command that returns 0 may
// still be refused in its answer.
class BibliotecaModelo3 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        const QString p = tmp.path();
        TBibliotecaFiscal::DefineLocalizador([p](const QString &) { return p; });
        // The library's state, such as the count set by DefinePendencias, lives outside the
        // biblioteca object. It is cleared before loading and again in TearDown so that it does
        // not pass from one test to the next.
        M3::Esquece();
        // One ICMS slot at 18%, no ISS slot.
        auto dispositivo = E::Da(p);
        E::TProgramacao programacao = dispositivo->Programacao();
        // All slots are emptied first, so the rate set next is the only one. The cases with T09
        // and T00 depend on the others being unprogrammed.
        programacao.Aliquotas.fill({});
        programacao.Aliquotas[0] = {1800, false};
        dispositivo->Programa(programacao);
        biblioteca = TBibliotecaFiscal::Carrega(QStringLiteral("ecf3e32.dll"));
        // These functions are exported under bare names, so this only wraps the text and adds no
        // prefix.
        auto f = [&](const char *nome) { return QLatin1String(nome); };
        abre = biblioteca->CarregaFuncao<M3::POPENCIF>(f("OPENCIF"));
        fecha = biblioteca->CarregaFuncao<M3::PCLOSECIF>(f("CLOSECIF"));
        parametros = biblioteca->CarregaFuncao<M3::PECFPAR>(f("ECFPAR"));
        abreCupom = biblioteca->CarregaFuncao<M3::PABRECUPOMFISCAL>(f("ABRECUPOMFISCAL"));
        vende = biblioteca->CarregaFuncao<M3::PVENDAITEM>(f("VENDAITEM"));
        totaliza = biblioteca->CarregaFuncao<M3::PTOTALIZARCUPOM>(f("TOTALIZARCUPOM"));
        paga = biblioteca->CarregaFuncao<M3::PPAGAMENTO>(f("PAGAMENTO"));
        fechaCupom = biblioteca->CarregaFuncao<M3::PFECHACUPOMFISCAL>(f("FECHACUPOMFISCAL"));
        memoria = biblioteca->CarregaFuncao<M3::PLEMEMFISCALDATA>(f("LEMEMFISCALDATA"));
        cancela = biblioteca->CarregaFuncao<M3::PCANCELACUPOMFISCAL>(f("CANCELACUPOMFISCAL"));
        obtem = biblioteca->CarregaFuncao<M3::POBTEMRETORNO>(f("OBTEMRETORNO"));
    }
    void TearDown() override
    {
        // Closes until CLOSECIF stops answering 0, which also covers a test that an ASSERT ended
        // while the library was open. The pointer is null if SetUp stopped before binding it. This
        // must come before the library is released, since the pointer leads into it.
        while (fecha && fecha() == 0) {
        }
        M3::Esquece();
        biblioteca.reset();
        TImpressoraFiscalEmulada::Esquece(tmp.path());
        TBibliotecaFiscal::DefineLocalizador({});
    }
    // The answer of the last command: its code and text.
    std::pair<int, QString> resposta()
    {
        // A new buffer of full size for each fetch, as a shorter one is refused with -5. The text
        // is returned only with code 0; otherwise it is empty.
        QByteArray buffer(M3::TamanhoRetorno, ' ');
        const int r = obtem(buffer.data());
        return {r, r == 0 ? QString::fromLatin1(buffer.constData()) : QString()};
    }
    // The result is the immediate code of VENDAITEM, not the printer's verdict. The defaults
    // describe a valid item, so a case changes only the argument it is about.
    int vendeItem(const char *quantidade, const char *tributo = "I00", const char *tamanho = "1")
    {
        // The 38 characters are a length accepted with size "1"; passing "2" with the same
        // description is refused.
        const QByteArray descricao = QByteArray("CHOPE").leftJustified(38, ' ');
        return vende("", quantidade, "00000000450", tributo, "&", "000000000000000", "UN", "0000000000012", tamanho,
                     descricao.constData(), "              ");
    }

    QTemporaryDir tmp;
    std::unique_ptr<TBibliotecaFiscal> biblioteca;
    // Null until SetUp binds them, which is what lets TearDown test fecha.
    M3::POPENCIF abre = nullptr;
    M3::PCLOSECIF fecha = nullptr;
    M3::PECFPAR parametros = nullptr;
    M3::PABRECUPOMFISCAL abreCupom = nullptr;
    M3::PVENDAITEM vende = nullptr;
    M3::PTOTALIZARCUPOM totaliza = nullptr;
    M3::PPAGAMENTO paga = nullptr;
    M3::PFECHACUPOMFISCAL fechaCupom = nullptr;
    M3::PLEMEMFISCALDATA memoria = nullptr;
    M3::PCANCELACUPOMFISCAL cancela = nullptr;
    M3::POBTEMRETORNO obtem = nullptr;
};

TEST_F(BibliotecaModelo3, CommandsNeedTheLibraryOpenedAndAnswerWithTheirHeader)
{
    EXPECT_EQ(parametros(), -1);
    ASSERT_EQ(abre(), 0);
    ASSERT_EQ(parametros(), 0);
    QByteArray curto(10, ' ');
    // Ten characters are too few for the answer, so the call fails without touching the buffer.
    // The answer is not lost: the next fetch, with a full buffer, still receives it.
    EXPECT_EQ(obtem(curto.data()), -5);
    EXPECT_EQ(curto, QByteArray(10, ' '));
    const auto [codigo, texto] = resposta();
    ASSERT_EQ(codigo, 0);
    // The header: "+" and the command's sequence number; the next command takes the next.
    ASSERT_TRUE(QRegularExpression(QStringLiteral("^\\+[0-9]{4}$")).match(texto.left(5)).hasMatch()) << texto.toStdString();
    ASSERT_EQ(parametros(), 0);
    // The number takes four digits and wraps, so "+0001" is followed by "+0002" and "+9999" by
    // "+0000".
    EXPECT_EQ(resposta().second.left(5), QStringLiteral("+%1").arg((texto.mid(1, 4).toInt() + 1) % 10000, 4, 10, QChar(u'0')));
    // Five characters of header and 618 of body. The offsets below add 5 because they count from
    // the start of the body.
    EXPECT_EQ(texto.size(), 5 + 618);
    EXPECT_EQ(texto.mid(5 + 74, 16), QString(16, u' '));               // register 00
    // This name starts 32 characters after the blank one, at 74 + 32 = 106 in the body, and fills
    // 16 characters with blanks on the right.
    EXPECT_EQ(texto.mid(5 + 74 + 32, 16), QStringLiteral("Dinheiro").leftJustified(16));
    // Fetched once: nothing waits any more.
    EXPECT_EQ(resposta().first, M3::RetornoPendente);
    EXPECT_EQ(fecha(), 0);
    // Closing brings back the refusal seen before the first open.
    EXPECT_EQ(parametros(), -1);
}

TEST_F(BibliotecaModelo3, TheAnswerIsNotYetThereASetNumberOfTimes)
{
    ASSERT_EQ(abre(), 0);
    // Set before the command whose answer it delays. With 2, the first two fetches say "not yet"
    // and the third delivers.
    M3::DefinePendencias(2);
    ASSERT_EQ(parametros(), 0);
    EXPECT_EQ(resposta().first, M3::RetornoPendente);
    EXPECT_EQ(resposta().first, M3::RetornoPendente);
    EXPECT_EQ(resposta().first, 0);
    // A printer that does not answer leaves it at "not yet".
    E::Da(tmp.path())->Falhas().Silencio = 1;
    // The count goes back to zero so that "not yet" can come only from the silent printer. The
    // code is the same in both situations, and also when nothing waits at all.
    M3::DefinePendencias(0);
    // The silence does not show here: the command is still taken with 0.
    ASSERT_EQ(parametros(), 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(resposta().first, M3::RetornoPendente);
    fecha();
}

TEST_F(BibliotecaModelo3, ArgumentsOutOfTheirFormatsAreRefusedAtOnce)
{
    ASSERT_EQ(abre(), 0);
    // The coupon is opened and its answer fetched first, so that the codes below can come only
    // from the arguments.
    ASSERT_EQ(abreCupom(), 0);
    ASSERT_EQ(resposta().first, 0);
    struct Caso {
        const char *nome;
        std::function<int()> chamada;
        int codigo;
    };
    const QByteArray brancos(14, ' ');
    // These codes are returned by the commands themselves, with no fetch. The quantity needs six
    // digits, as in "001000"; "S005" announces five characters but "abc" has three; "320126" has a
    // day 32.
    const Caso casos[] = {
        {"quantidade de 4 dígitos", [&] { return vendeItem("1500"); }, 3},
        {"tamanho sem descrição do seu comprimento", [&] { return vendeItem("001000", "I00", "2"); }, 10},
        {"acréscimo de tipo desconhecido", [&] { return totaliza("X", "&", "000000000000100", brancos.constData()); }, 10},
        {"registrador 17", [&] { return paga("17", "000000000000100", "0"); }, 10},
        {"tamanho da mensagem diferente", [&] { return fechaCupom("S005", "abc"); }, 10},
        {"data inexistente", [&] { return memoria("320126", "010226", "0"); }, 16},
    };
    for (const Caso &c : casos) EXPECT_EQ(c.chamada(), c.codigo) << c.nome;
    // The coupon is still open and empty, so the malformed sales did not reach it.
    EXPECT_TRUE(E::Da(tmp.path())->Estado().Itens.isEmpty());
    cancela();
    fecha();
}

TEST_F(BibliotecaModelo3, ThePrintersRefusalComesAsTheAnswersCode)
{
    ASSERT_EQ(abre(), 0);
    struct Caso {
        const char *nome;
        std::function<int()> chamada;
        int codigo;
    };
    // The cases form one sequence and cannot be reordered: the first sale fails because no coupon
    // is open, the second case opens it, and the payment refused with 51 comes before the item and
    // the total that the last two need. Register "09" is well formed, unlike "17" in the test
    // above, so it gets as far as the printer. "S000" agrees with its empty text for the same
    // reason.
    const Caso casos[] = {
        {"item sem cupom", [&] { return vendeItem("001000"); }, 22},
        {"cupom aberto", [&] { return abreCupom(); }, 0},
        {"alíquota sem registrador", [&] { return vendeItem("001000", "T09"); }, 18},
        {"ISS sem registrador", [&] { return vendeItem("001000", "T00"); }, 18},
        {"pagamento antes do total", [&] { return paga("01", "000000000000100", "0"); }, 51},
        {"item", [&] { return vendeItem("001000"); }, 0},
        {"total", [&] { return totaliza("", "&", "000000000000000", "              "); }, 0},
        {"registrador não programado", [&] { return paga("09", "000000000000100", "0"); }, 57},
        {"fechamento sem pagamento", [&] { return fechaCupom("S000", ""); }, 58},
    };
    for (const Caso &c : casos) {
        // Every command is taken with 0, even those the printer refuses. Its verdict is fetched
        // before the next command is sent, so each code belongs to its own case.
        ASSERT_EQ(c.chamada(), 0) << c.nome;
        EXPECT_EQ(resposta().first, c.codigo) << c.nome;
    }
    // Cancels the coupon that the refused closing left open.
    cancela();
    fecha();
}

TEST_F(BibliotecaModelo3, APrinterSwitchedOffCannotBeOpened)
{
    E::Da(tmp.path())->DesligaEnergia();
    EXPECT_EQ(abre(), -8);
    E::Da(tmp.path())->LigaEnergia();
    // The failed attempt leaves nothing behind: once the power is back, the same call succeeds.
    EXPECT_EQ(abre(), 0);
    fecha();
}

} // namespace
