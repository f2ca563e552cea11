// The payment-plan register: the day boxes open as the instalments need them, a plan with
// financial entries asks for its instalments, and a new plan is active, for both natures
// and every group.

#include "CadastroTeste.h"
#include "Texto.h"
#include "shell/DBControls.h"
#include "shell/cadastros/fmDBPlanosDePagamento.h"

namespace {

using PlanosDePagamento = CadastroTeste;

TEST_P(PlanosDePagamento, TheDayBoxesFollowTheInstalmentsAndTheDownPayment)
{
    if (!Pronto()) return;
    abre(new T_fmDBPlanosDePagamento);
    atalho(QKeySequence(Qt::CTRL | Qt::Key_A));
    ASSERT_EQ(form->tbDados->State(), dsInsert);
    EXPECT_FALSE(controle("ckEntrada")->isEnabled()) << "no instalments yet";

    struct Caso {
        const char *parcelas;
        bool entrada, dias, dias2;
    };
    const Caso casos[] = {
        {"3", true, true, true},     // down payment and 3 instalments: 3 payments
        {"2", false, true, true},    // 2 instalments, the first one paid later: 3 payments
        {"2", true, true, false},
        {"1", false, true, false},
        {"1", true, false, false},   // one payment: no interval at all
    };
    for (const Caso &c : casos) {
        redigita("edParcelas", c.parcelas);
        foco("edDescricao");   // leaving the instalments writes them
        foco("ckEntrada");
        if (campo("Entrada")->AsBoolean() != c.entrada) tecla(Qt::Key_Space, Qt::NoModifier, q(" "));
        ASSERT_EQ(campo("Entrada")->AsBoolean(), c.entrada) << c.parcelas;
        EXPECT_EQ(controle("edDias")->isEnabled(), c.dias) << c.parcelas << " " << c.entrada;
        EXPECT_EQ(controle("edDias2")->isEnabled(), c.dias2) << c.parcelas << " " << c.entrada;
    }

    // Closing the boxes empties them.
    redigita("edParcelas", "3");
    foco("edDescricao");
    redigita("edDias", "30");
    redigita("edDias2", "30");
    redigita("edParcelas", "1");
    foco("edDescricao");
    EXPECT_TRUE(campo("Dias")->IsNull());
    EXPECT_TRUE(campo("Dias2")->IsNull());
}

TEST_P(PlanosDePagamento, ANewPlanIsActiveForBothNaturesAndEveryGroup)
{
    if (!Pronto()) return;
    abre(new T_fmDBPlanosDePagamento);
    atalho(QKeySequence(Qt::CTRL | Qt::Key_A));
    ASSERT_EQ(form->tbDados->State(), dsInsert);
    EXPECT_EQ(controle<QComboBox>("cbNatureza")->currentText(), q("Todas"));
    redigita("edDescricao", "A VISTA");

    // A plan with financial entries needs its instalments.
    confirma();
    EXPECT_EQ(boxes().texts().value(0), q("Por favor, preencha os campos 'Parcelas' e 'Forma de Pagamento'"));
    EXPECT_EQ(form->tbDados->State(), dsInsert);

    // Without them the instalment boxes close.
    foco("ckContas");
    tecla(Qt::Key_Space, Qt::NoModifier, q(" "));
    EXPECT_FALSE(campo("Contas")->AsBoolean());
    for (const char *c : {"edParcelas", "cbFormaDePagamento", "edPercentualDaEntrada", "ckEntrada"})
        EXPECT_FALSE(controle(c)->isEnabled()) << c;
    boxes().clear();
    confirma();
    EXPECT_TRUE(boxes().texts().isEmpty()) << boxes().texts().join(u'|').toStdString();
    EXPECT_EQ(Funcoes::VarAsInteger(coluna(q("COUNT(*) FROM PlanosDePagamento WHERE Descrição = 'A VISTA' AND Ativo = 1 "
                                             "AND Natureza = 0 AND Regras = 2147483647 AND Status = 0 AND Contas = 0 "
                                             "AND Entrada = 0 AND Crédito = 0 AND Comissionado = 1 AND TEF = 0 AND "
                                             "Código = 1"))),
              1);
}

INSTANTIATE_ENGINES(PlanosDePagamento);

} // namespace
