// The model 250 library as its driver sees it: the 29 entry points under their exported names,
// the final 1, the amount fields, the information codes, the code and message of the last failure,
// and the payment forms and tax codes the printer does not hold.

#include "platform/BibliotecaFiscal.h"
#include "platform/BibliotecaFiscalModelo250.h"
#include "platform/ImpressoraFiscalEmulada.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using namespace Plataforma;
using namespace Plataforma::Modelo250;
using E = TImpressoraFiscalEmulada;

// A field of N characters preset to a text, with its terminator.
QByteArray campo(int N, const char *texto = "")
{
    // One byte beyond N holds the terminator. qstrncpy cuts a longer text to N characters and
    // always ends it with a zero.
    QByteArray c(N + 1, '\0');
    qstrncpy(c.data(), texto, size_t(N + 1));
    return c;
}
// Reads up to the first zero byte and drops the blanks around the text, so padding is not
// compared. Zeros on the left are kept.
QString lido(const QByteArray &c) { return QString::fromLatin1(c.constData()).trimmed(); }

class BibliotecaModelo250 : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    std::unique_ptr<TBibliotecaFiscal> biblioteca;

    void SetUp() override
    {
        ::chmod(QFile::encodeName(tmp.path()).constData(), 0700);
        const QString p = tmp.path();
        // The path is captured by value, so the locator does not depend on the fixture object.
        TBibliotecaFiscal::DefineLocalizador([p](const QString &) { return p; });
        biblioteca = TBibliotecaFiscal::Carrega(QString::fromLatin1(Biblioteca));
    }
    void TearDown() override
    {
        // The library is released before the emulated printer kept for this folder is forgotten.
        biblioteca.reset();
        TBibliotecaFiscal::DefineLocalizador({});
        TImpressoraFiscalEmulada::Esquece(tmp.path());
    }
    // P is already a pointer type, as the header's P names are, so it goes to CarregaFuncao
    // unchanged.
    template <class P>
    P f(const char *nome)
    {
        return biblioteca->CarregaFuncao<P>(QStringLiteral("AFRAC_") + QLatin1String(nome));
    }
    // The code and message the library keeps of its last failure.
    std::pair<QString, QString> erro()
    {
        // The call fills three buffers; the third is there because the signature asks for it, and
        // its content is not examined.
        QByteArray codigo = campo(TamanhoCodigoDeErro, "0"), mensagem = campo(TamanhoMensagemDeErro), outro = campo(6);
        EXPECT_EQ(f<PPegarCodigoErro>("PegarCodigoErro")(codigo.data(), mensagem.data(), outro.data()), 0);
        // The message carries accented letters and is decoded with the libraries' codec, while the
        // code is plain digits and goes through lido. Taking the view from constData() stops it at
        // the first zero byte instead of covering the whole field.
        return {lido(codigo), CodecDasBibliotecas().decode(QByteArrayView(mensagem.constData())).trimmed()};
    }
    E &dispositivo() { return *biblioteca->Impressora(); }
};

TEST_F(BibliotecaModelo250, EveryEntryPointIsExportedUnderItsName)
{
    for (const char *nome :
         {"AbrirPorta", "FecharPorta", "RetornarFeatures", "LeituraX", "ReducaoZ", "EmitirLeituraMemoriaFiscal",
          "LerInformacaoImpressora", "AbrirGaveta", "VerificarGaveta", "AbrirDia", "CancelarVinculado", "PegarCodigoErro",
          "AbrirCupom", "VenderItem", "CancelarItem", "AcrescimoDescontoCupom", "FormaPagamento", "InformarMensagemCupom",
          "FecharCupom", "FecharAcrescimoDesconto", "CancelarCupom", "VerificarEstado", "AbrirRelatorioGerencial",
          "ImprimirRelatorioGerencial", "FecharRelatorioGerencial", "AbrirVinculado", "ImprimirVinculado",
          "FecharVinculado", "LerTodasFormasPagamento"})
        EXPECT_NE(biblioteca->Procedure(QStringLiteral("AFRAC_") + QLatin1String(nome)), nullptr) << nome;
    // An unknown name must give null; otherwise the checks above would pass for any string.
    EXPECT_EQ(biblioteca->Procedure(QStringLiteral("AFRAC_Inexistente")), nullptr);
}

TEST_F(BibliotecaModelo250, AnswersAndFailuresAsTheDriverReadsThem)
{
    auto informacao = f<PLerInformacaoImpressora>("LerInformacaoImpressora");
    auto abre = f<PAbrirCupom>("AbrirCupom");
    auto vende = f<PVenderItem>("VenderItem");
    auto paga = f<PFormaPagamento>("FormaPagamento");
    auto mensagem = f<PInformarMensagemCupom>("InformarMensagemCupom");
    auto fecha = f<PFecharCupom>("FecharCupom");

    // This buffer is reused by the information calls below, so after a refused call its content
    // says nothing about that call.
    QByteArray r = campo(TamanhoInformacao, " ");
    ASSERT_EQ(informacao("023", r.data(), 1), 0);
    // Code "023" is the printer's current Coo in six digits with zeros on the left, so 7 would
    // read "000007".
    EXPECT_EQ(lido(r), QStringLiteral("%1").arg(dispositivo().Estado().Coo, 6, 10, QChar(u'0')));
    // The code is valid here and only the final argument differs from 1, which alone is enough for
    // the refusal.
    EXPECT_EQ(informacao("023", r.data(), 2), CodigoParametroInvalido);
    EXPECT_EQ(informacao("099", r.data(), 1), CodigoParametroInvalido);
    // Two calls failed in a row, and the message kept is that of the later one, quoting the code
    // it was given.
    EXPECT_EQ(erro().second, QStringLiteral("Parâmetro inválido: informação '099'"));

    // The sales below need an open coupon, so that the refusals come from their arguments and not
    // from the printer's state.
    ASSERT_EQ(abre(1), 0);
    // Amount fields only: 13 digits, a point, 2 digits.
    EXPECT_EQ(vende("12", "CHOPE", "1.5", "0000000000004.50", "1", "1", "0000000000000.00", "0000000000000.00", "MI00", "UN", "0", 1),
              CodigoParametroInvalido);
    // The amounts are now well formed and only the tax code is wrong, so the answer changes from
    // the parameter code to the one for a tax not programmed.
    EXPECT_EQ(vende("12", "CHOPE", "0000000000001.50", "0000000000004.50", "1", "1", "0000000000000.00",
                    "0000000000000.00", "M2500", "UN", "0", 1),
              CodigoAliquotaNaoProgramada);
    EXPECT_EQ(erro(), std::make_pair(QString::number(CodigoAliquotaNaoProgramada), QStringLiteral("Alíquota M2500 não programada")));
    ASSERT_EQ(vende("12", "CHOPE", "0000000000001.50", "0000000000004.50", "1", "1", "0000000000000.00",
                    "0000000000000.00", "MI00", "UN", "0", 1),
              0);
    // Only the third sale counts; the two refused ones left no item behind.
    ASSERT_EQ(dispositivo().Estado().Itens.size(), 1);
    // "0000000000001.50" becomes 1500 thousandths, and 1.50 x 4.50 = 6.75 is kept as 675 centavos.
    EXPECT_EQ(dispositivo().Estado().Itens[0].Milesimos, 1500);
    EXPECT_EQ(dispositivo().Estado().Itens[0].TotalCentavos, 675);
    ASSERT_EQ(informacao("001", r.data(), 1), 0);
    // The answer has a point and two decimals but no leading zeros. lido removes only blanks, so
    // the library itself leaves them out, unlike in the amount fields it receives.
    EXPECT_EQ(lido(r), QStringLiteral("6.75"));

    // A form the printer does not hold is refused, not programmed.
    const auto formas = dispositivo().Programacao().FormasDePagamento;
    EXPECT_EQ(paga("VALE REFEICAO", "", "0000000000006.75", "", 1), CodigoFormaNaoProgramada);
    EXPECT_EQ(erro().second, QStringLiteral("Forma de pagamento 'VALE REFEICAO' não programada"));
    // Compared with the copy taken before the refused payment: the list of forms must not have
    // grown.
    EXPECT_EQ(dispositivo().Programacao().FormasDePagamento, formas);
    // Paying 10.00 on a total of 6.75 leaves the change of 3,25 looked for in the printed text
    // below.
    ASSERT_EQ(paga("Dinheiro", "", "0000000000010.00", "", 1), 0);
    ASSERT_EQ(mensagem("OBRIGADO", 1), 0);
    ASSERT_EQ(fecha("0", "0", 1), 0);
    // The three lines are matched as one string, so the message has to stand directly between the
    // change and the end of the coupon.
    EXPECT_TRUE(dispositivo().Bobina().contains(QStringLiteral("TROCO 3,25\nOBRIGADO\nFIM CUPOM")))
        << dispositivo().Bobina().toStdString();
}

} // namespace
