// The orders report on both engines, from its dialog: the detailed list of rounds by nature
// and delivery with their items, and the summary by carrier where a launch without one falls
// under "(Não Informada)".

#include "FixtureFavorecidos.h"
#include "customers/fmDIPedidos.h"
#include "shell/relatorios/DialogosDeVendas.h"
#include "shell/relatorios/Relatorio.h"

using namespace Qt::StringLiterals;

namespace {

// Runs the report from the dialog and searches its text; each run overwrites texto, so a check
// must come before the next ok().
class PedidosImpressos : public FixtureDeFavorecidos<T_fmDIPedidos> {
protected:
    void SetUp() override
    {
        FixtureDeFavorecidos::SetUp();
        // Without this return the inserts would still run after a skipped or failed base SetUp.
        if (IsSkipped() || HasFatalFailure()) return;
        // ANA's round to deliver without carrier, BETO's delivered one carried by MARIA
        for (const char *sql : {
                 "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'PIZZAS')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE) VALUES (1, 'PIZZA', 'P', 1, 'UN', 'UN')",
                 "INSERT INTO Lançamentos (Código, Unidade, Tipo, Histórico, Cliente, Transportador, DataDeEmissão, Status) VALUES "
                 "(11001, 1, 22, '1.01', 7, NULL, NULL, 0), (11002, 1, 22, '1.01', 8, 10, NULL, 0)",
                 "INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade, DataDaEntrega) VALUES "
                 "(1101, 11001, -1, 1, NULL), (1102, 11002, -1, 1, '2026-11-05 20:00:00')",
                 "INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Fator, Preço, PreçoTotal) VALUES "
                 "(1101, 1, 0, 1, 2, 1, 30, 60), (1102, 1, 0, 1, 1, 1, 30, 30)",
             })
            conn().Execute(QString::fromUtf8(sql));
        // Takes the place of printing and preview; an empty texto after a run means that Prepare()
        // returned false.
        DialogosDeVendas::Mostra = [this](T_R_ &r, int) {
            ++execucoes;
            texto.clear();
            if (r.Prepare()) texto = r.qrRelatorio->AsText();
        };
    }
    void TearDown() override
    {
        // Puts back print for 1 and preview for other values, as the lambda set above points to a
        // fixture about to be destroyed.
        DialogosDeVendas::Mostra = [](T_R_ &r, int t) { t == 1 ? r.Print() : r.Preview(); };
        FixtureDeFavorecidos::TearDown();
    }
    void escolhe(QComboBox *c, const QString &t)
    {
        foca(c->objectName());
        // Lets the combo forget the keys of an earlier search, which would otherwise be joined to
        // these.
        QTest::qWait(QApplication::keyboardInputInterval() + 50);
        Teclado::Digita(t);
        ASSERT_TRUE(c->currentText().startsWith(t)) << c->currentText().toStdString();
    }
    int execucoes = 0;
    QString texto;
};

} // namespace

TEST_P(PedidosImpressos, TheRoundsListWithTheirItemsAndTheCarrierSummary)
{
    abre();
    // Both launches have a NULL DataDeEmissão, and the run with this entry still has to list them.
    escolhe(form->cbCompetencia, u"(T"_s);
    ok();
    ASSERT_EQ(execucoes, 1);
    // Both rounds have Natureza -1; 1101 has no DataDaEntrega and falls here, 1102 has one and
    // falls under the delivered.
    EXPECT_TRUE(texto.contains(u"SAÍDAS A ENTREGAR"_s)) << texto.toStdString();
    EXPECT_TRUE(texto.contains(u"SAÍDAS ENTREGUES"_s));
    EXPECT_TRUE(texto.contains(u"de ANA"_s));
    EXPECT_TRUE(texto.contains(u"PIZZA"_s));
    // Counts item lines, not units: round 1101 has a single line with QDE 2.
    EXPECT_TRUE(texto.contains(u"1 produto"_s));

    // The form stays open, so the choice made in cbCompetencia still holds for this second run.
    escolhe(form->cbAgrupar, u"Transportadora"_s);
    ok();
    EXPECT_EQ(execucoes, 2);
    // Launch 11001 has a NULL Transportador and must still appear in the summary; 11002 has
    // Transportador 10, printed as MARIA.
    EXPECT_TRUE(texto.contains(u"(Não Informada)"_s)) << texto.toStdString();
    EXPECT_TRUE(texto.contains(u"MARIA"_s));
    EXPECT_TRUE(texto.contains(u"Pedidos Resumidos"_s));
}

INSTANTIATE_ENGINES(PedidosImpressos);
