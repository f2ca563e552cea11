// Card slots of the payment split authorised through the TEF manager on a fiscal coupon of the
// emulated model 1 printer: the card payments of a sale may not pass its total, and a declined
// card leaves its slot without lines.

#include "../printing/test_IFBMComum.h"
#include "RespondedorTEF.h"
#include "cash/TEFOperacoes.h"
#include "cash/UNPagamento.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataSet.h"
#include "shell/Caixa.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <memory>

namespace {


// Drives card payments through T_UNPagamento while a responder plays the TEF manager over request
// and response folders in a temporary directory. SetUp gives the responder and the local
// configuration the same paths, installs the model 1 printer as the register's own and then builds
// the payment object. A test opens a coupon with cupom, describes a card with cartao, hands it to
// DefinePagamento and reads the resulting lines back through codigos. The TEF clock and component
// are shared by the whole process, so TearDown releases them once the payment object is gone.
class UNPagamentoTEF : public ifbm::IFBMTeste {
protected:
    void SetUp() override
    {
        ifbm::IFBMTeste::SetUp();
        if (IsSkipped()) return;
        // The manager answers during the exchange's own waits, as the TEF operations' tests do.
        ASSERT_TRUE(pastas_.isValid());
        const QString base = pastas_.path() + QStringLiteral("/gestor1/");
        QDir().mkpath(base + QStringLiteral("req"));
        QDir().mkpath(base + QStringLiteral("resp"));
        responder->Requisicao[1] = base + QStringLiteral("req/");
        responder->Resposta[1] = base + QStringLiteral("resp/");
        Funcoes::WriteLocalConfig(QStringLiteral("TEF"), QStringLiteral("Gestor1.Requisicao"), responder->Requisicao[1]);
        Funcoes::WriteLocalConfig(QStringLiteral("TEF"), QStringLiteral("Gestor1.Resposta"), responder->Resposta[1]);
        TEF::InstalaRelogioTEF(responder);
        Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, QStringLiteral("TEF"), 1);
        // The cached settings and the TEF list are dropped only after the new values are written,
        // so the next read finds this test's folders.
        Funcoes::ResetConfig();
        TEF::EsqueceTEFs();
        conn().Execute(u8("UPDATE FormasDePagamento SET Administradora = 1 WHERE Código = 3"));
        // Payment form 3, the one cartao uses, was changed by direct SQL, so rows already held in
        // memory have to be forgotten.
        FuncoesInfo::FinalizaFuncoesInfo();
        Caixa::InstalaTEF([]() -> Caixa::TTEF * { return TEF::TEFComp(); });
        TEF::LiberaTEF();
        ImpressoraDoCaixa::Libera();
        modelo1();
        // The raw pointer is taken before the move empties caixa; afterwards it only borrows the
        // installed printer.
        impressora = caixa.get();
        ImpressoraDoCaixa::Instala(std::move(caixa));
        m = std::make_unique<T_UNPagamento>();
        // Replaces the payment dialog with a counter, so a test can prove that none was asked for.
        m->MostraDialogo = [this](T_UNPagamento &) { ++dialogos; };
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            // The payment object goes first, while the TEF component it worked with is still
            // installed.
            m.reset();
            Caixa::InstalaTEF({});
            TEF::LiberaTEF();
            TEF::InstalaRelogioTEF(nullptr);
            TEF::EsqueceTEFs();
        }
        ifbm::IFBMTeste::TearDown();
    }

    // A coupon of 100.00, totalled, waiting for its payments.
    qint32 cupom()
    {
        impressora->AbreDocumento(tdVenda, odRegistrar, 0, 0, false);
        impressora->VendeItem(ifbm::item("100.00", 1));
        impressora->Totaliza(0, cur("100.00"), {}, {}, {}, {}, 0, {}, {});
        return impressora->NumeroDoCupom(true);
    }
    TInfoPagamento &cartao(quint8 sp, qint32 numero, const char *valor)
    {
        // The reference returned points into infos, so sp must stay within 0 to 3 and a second
        // call for the same slot overwrites the first.
        TInfoPagamento &i = infos[sp];
        i = TInfoPagamento();
        i.SP = sp;
        i.Natureza = 1;
        i.Total = cur("100.00");
        i.Cupom = numero;
        i.Valor = cur(valor);
        i.Plano.Descricao = QStringLiteral("VISA");
        i.Plano.Contas = true;
        i.Plano.Parcelas = 1;
        i.Plano.FormaDePagamento = 3;
        i.Plano.TEF = true;
        return i;
    }
    // The TEF codes of a slot's lines.
    QList<int> codigos(quint8 sp) const
    {
        // An empty list means the slot has no lines.
        QList<int> r;
        TMemTable *t = m->tbPagamentos;
        for (int i = 0; i < t->RecordCount(); ++i)
            if (t->RowValue(i, t->FieldByName(UNPagamento::fSP)).toInt() == sp)
                r << t->RowValue(i, t->FieldByName(UNPagamento::fTEF)).toInt();
        return r;
    }

    QTemporaryDir pastas_;
    std::shared_ptr<respondedor::TResponder> responder = std::make_shared<respondedor::TResponder>();
    TCustomImpressoraDoCaixa *impressora = nullptr;
    std::unique_ptr<T_UNPagamento> m;
    TInfoPagamento infos[4];
    int dialogos = 0;
};

TEST_P(UNPagamentoTEF, CardSlotsMayNotPassTheSaleTotalByMoreThanACent)
{
    struct Caso {
        const char *primeiro, *segundo;
        // 60.00 + 50.00 = 110.00 is refused, while 50.00 + 50.01 = 100.01 passes the 100.00 coupon
        // by exactly the tolerated cent.
        bool passa;
    } casos[] = {{"60.00", "50.00", false}, {"50.00", "50.01", true}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.segundo);
        m->Limpa();
        const qint32 numero = cupom();
        m->DefinePagamento(cartao(1, numero, c.primeiro));
        // Must stop the test on failure, since the next line indexes the first code.
        ASSERT_EQ(codigos(1).size(), 1);
        EXPECT_GT(codigos(1)[0], 0);
        const QString erro = MessageOf([&] { m->DefinePagamento(cartao(2, numero, c.segundo)); });
        if (c.passa) {
            EXPECT_EQ(erro, NoError);
            EXPECT_EQ(codigos(2).size(), 1);
        } else {
            EXPECT_EQ(erro, u8("Desculpe, os pagamentos TEF não podem ultrapassar o total da venda."));
            EXPECT_TRUE(codigos(2).isEmpty());
        }
        // The coupon goes first: the card cancellations print their receipts on the free printer.
        impressora->Cancela(tdVenda, odRegistrar, 0, 0, QString());
        TEF::TEF_Cancelar(true);
    }
    EXPECT_EQ(dialogos, 0);
}

TEST_P(UNPagamentoTEF, ADeclinedCardLeavesItsSlotEmpty)
{
    const qint32 numero = cupom();
    responder->Recusa = true;
    // The answer is queued beforehand because the message box opens inside DefinePagamento, before
    // it throws.
    boxes().answer(Funcoes::IDOK);
    EXPECT_THROW(m->DefinePagamento(cartao(1, numero, "40.00")), EAbort);
    EXPECT_TRUE(codigos(1).isEmpty());
}

} // namespace

INSTANTIATE_ENGINES(UNPagamentoTEF);
