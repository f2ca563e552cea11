// The parameters dialog on the program's open copy of the Parâmetros row.

#include "RegistroTeste.h"

#include "Texto.h"
#include "core/db/DataSetSQL.h"
#include "security/fmPA.h"
#include "shell/DBControls.h"

namespace {

// Runs the parameters dialogs over a query that is already open, and checks that both the stored
// row and that open copy end up right. SetUp seeds one row and opens copia on it; each test hands
// copia to a dialog on its own stack, shows it through mostra, types, then leaves by F12 or Esc.
// Results are read twice, by a separate COUNT against the table and through copia's fields, since
// either could be right while the other is stale.
class Parametros : public RegistroTeste {
protected:
    void SetUp() override
    {
        RegistroTeste::SetUp();
        // Returning here does not stop the test body from running, so each test repeats the Pronto
        // check before it touches copia.
        if (!Pronto()) return;
        conn().Execute(q("INSERT INTO Parâmetros (Código, PercentualDeDesconto, DiasParaDesconto, PercentualDeMulta, "
                         "DiasParaMulta, PercentualDeJuros) VALUES (1, 5, 10, 2, 3, 1)"));
        // The copy the data module keeps open for the program's life.
        copia.SetSQL(q("SELECT * FROM Parâmetros"));
        copia.Open();
    }
    void TearDown() override
    {
        copia.Close();
        RegistroTeste::TearDown();
    }
    void mostra(T_fmPA *d)
    {
        // The dialogs are local variables of the tests, so Qt must not delete them on close.
        d->setAttribute(Qt::WA_DeleteOnClose, false);
        d->setModal(true);   // a plain window frees itself when closed
        d->show();
        d->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    }
    static void limpa(QLineEdit *e)
    {
        focoEm(e);
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        tecla(Qt::Key_Delete);
    }
    static void redigitaEm(QLineEdit *e, const char *texto)
    {
        focoEm(e);
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        digita(texto);
    }
    TQuery copia;
};

TEST_P(Parametros, ClearingADiscountEmptiesAndClosesItsDays)
{
    if (!Pronto()) return;
    T_fmPAVendas dialogo(nullptr, &copia);
    mostra(&dialogo);
    EXPECT_EQ(copia.State(), dsEdit);
    EXPECT_EQ(QApplication::focusWidget(), dialogo.edPercentualDeDesconto);
    EXPECT_TRUE(dialogo.edDiasParaDesconto->isEnabled());
    limpa(dialogo.edPercentualDeDesconto);
    // Moving the focus away makes the emptied edit write Null to its field, and that closes the
    // days.
    focoEm(dialogo.edPercentualDeJuros);
    EXPECT_FALSE(dialogo.edDiasParaDesconto->isEnabled());
    EXPECT_TRUE(copia.FieldByName(q("DiasParaDesconto"))->IsNull());
    EXPECT_TRUE(dialogo.edDiasParaMulta->isEnabled()) << "the fine keeps its days";
    redigitaEm(dialogo.edPercentualDeJuros, "1,5");
    focoEm(dialogo.buOK);
    tecla(Qt::Key_F12);
    EXPECT_EQ(boxes().texts(), QStringList{});
    EXPECT_FALSE(dialogo.isVisible());
    // The fine's 3 days must survive, and "1,5" typed with a comma must be stored as 1.5.
    EXPECT_EQ(inteiro("COUNT(*) FROM Parâmetros WHERE PercentualDeDesconto IS NULL AND DiasParaDesconto IS NULL "
                      "AND DiasParaMulta = 3 AND PercentualDeJuros = 1.5"),
              1);
    EXPECT_EQ(copia.State(), dsBrowse);
    EXPECT_DOUBLE_EQ(copia.FieldByName(q("PercentualDeJuros"))->AsFloat(), 1.5);
}

TEST_P(Parametros, CancelLeavesTheRowAndTheOpenCopyAsTheyWere)
{
    if (!Pronto()) return;
    T_fmPARestaurante dialogo(nullptr, &copia);
    EXPECT_EQ(dialogo.windowTitle(), q("Restaurante"));
    mostra(&dialogo);
    redigitaEm(dialogo.edPercentualDeMulta, "9");
    redigitaEm(dialogo.edDiasParaMulta, "30");
    focoEm(dialogo.edPercentualDeJuros);
    // The 30 has reached the copy before Esc, so the cancel has a real change to undo: 30 back to
    // 3.
    EXPECT_EQ(copia.FieldByName(q("DiasParaMulta"))->AsInteger(), 30);
    tecla(Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(dialogo.isVisible());
    EXPECT_EQ(inteiro("COUNT(*) FROM Parâmetros WHERE PercentualDeMulta = 2 AND DiasParaMulta = 3"), 1);
    EXPECT_TRUE(copia.Active());
    EXPECT_EQ(copia.State(), dsBrowse);
    EXPECT_EQ(copia.FieldByName(q("DiasParaMulta"))->AsInteger(), 3);
    EXPECT_DOUBLE_EQ(copia.FieldByName(q("PercentualDeMulta"))->AsFloat(), 2);
}

INSTANTIATE_ENGINES(Parametros);

} // namespace
