// The finance services the other subsystems call: the account dialog to insert, edit or view
// an account through them, and the dialog classes registered by name.

#include "FixtureFinanceira.h"
#include "core/db/DataBaseTransacoes.h"
#include "finance/ServicosFinanceiros.h"
#include "finance/dlContas.h"
#include "shell/Financas.h"
#include "shell/Janelas.h"

#include <QtTest/QTest>
#include <QtWidgets/QPushButton>

// Runs the finance database fixture with the services installed, so the test reaches the dialogs
// through Financas::Servicos() and the window registry as another subsystem would.
class ServicosDb : public FinanceiroDb {
protected:
    void SetUp() override
    {
        FinanceiroDb::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ServicosFinanceiros::Instala();
    }
    // The services and the window registry are global to the process, so the installed services
    // and the two account dialogs are withdrawn before the database is torn down.
    void TearDown() override
    {
        Financas::InstalaServicos(nullptr);
        Janelas::Remove(QStringLiteral("T_dlContas"));
        Janelas::Remove(QStringLiteral("T_dlContas3"));
        FinanceiroDb::TearDown();
    }
};

TEST_P(ServicosDb, TheAccountDialogOpensThroughTheServices)
{
    EXPECT_TRUE(Janelas::Registrada(QStringLiteral("T_dlContas")));
    EXPECT_TRUE(Janelas::Registrada(QStringLiteral("T_dlContas3")));
    // the windows of the statements and the budget, opened by their menu items
    for (const char *classe : {"T_fmDBDemonstrativos", "T_fmDBPrevisoesOrcamentarias", "T_fmDLPlanilhaOrcamentaria"})
        EXPECT_TRUE(Janelas::Registrada(QString::fromLatin1(classe))) << classe;

    // a new account with the fields the caller presets
    qint32 nova = 0;
    bool confirmada = false;
    // The first function opens the dialog and the second drives it while it is open, so the result
    // variables are read after Com returns.
    JanelaModal::Com<T_dlContas>(
        [&] {
            // Field names and values are paired by position: Histórico takes 2.01 and Fornecedor
            // takes 5.
            confirmada = Financas::Servicos().InsereConta({u8("Histórico"), QStringLiteral("Fornecedor")},
                                                          {u8("2.01"), QStringLiteral("5")}, nova);
        },
        [&](T_dlContas *w) {
            // The caller never passes a nature or a supplier name: -1 follows from the expense
            // history 2.01, and the name from supplier code 5.
            EXPECT_EQ(w->tbParametros->FieldByName(QStringLiteral("Natureza"))->AsInteger(), -1);
            EXPECT_EQ(w->tbParametros->FieldByName(QStringLiteral("Fornecedor_Nome"))->AsString(),
                      QStringLiteral("BEBIDAS SA"));
            digitaData(w, "edDataDeEmissao", QStringLiteral("02/03/2030"));
            digitaData(w, "edDataDeVencimento", QStringLiteral("10/03/2030"));
            digita(w, "edValorDaConta", QStringLiteral("40"));
            digita(w, "edFormaDePagamento", QStringLiteral("1"));
            QTest::mouseClick(w->buOK, Qt::LeftButton);
        });
    // Fatal on purpose, since the later steps view and edit the account whose code was returned in
    // nova.
    ASSERT_TRUE(confirmada);
    EXPECT_EQ(Funcoes::VarAsInteger(valor(u8("SELECT MAX(Código) FROM Contas"))), nova);
    // The supplier is stored on the launch, not on the account, so the check has to join the two;
    // the memo below is read the same way.
    EXPECT_EQ(Funcoes::VarAsString(valor(u8("SELECT L.Fornecedor FROM Contas C INNER JOIN Lançamentos L ON "
                                            "L.Código = C.Lançamento WHERE C.Código = :C"), {nova})),
              QStringLiteral("5"));

    // read-only, under the caller's caption; its OK confirms (an authorisation is given so)
    bool vista = false;
    JanelaModal::Com<T_dlContas>(
        [&] { vista = Financas::Servicos().VisualizaConta(nova, u8("Autorização de pagamento"), QColor(Qt::darkGreen)); },
        [&](T_dlContas *w) {
            EXPECT_TRUE(w->windowTitle().startsWith(u8("Autorização de pagamento"))) << w->windowTitle().toStdString();
            EXPECT_FALSE(w->tbParametros->isEditing());
            EXPECT_EQ(w->tbParametros->FieldByName(QStringLiteral("ValorDaConta"))->AsFloat(), 40);
            // Typing is attempted to prove that the field rejects it: the data set does not enter
            // edit mode and the value stays 40.
            digita(w, "edValorDaConta", QStringLiteral("99"));   // refused: nothing is edited here
            EXPECT_FALSE(w->tbParametros->isEditing());
            EXPECT_EQ(w->tbParametros->FieldByName(QStringLiteral("ValorDaConta"))->AsFloat(), 40);
            QTest::mouseClick(w->buOK, Qt::LeftButton);
        });
    // True here means that OK was pressed, not that anything was saved.
    EXPECT_TRUE(vista);
    // Neither dialog may leave a transaction open behind it, whether it wrote an account or just
    // showed one.
    EXPECT_EQ(DataBase::TransactionDepth(), 0);

    // edited: true when confirmed
    bool editada = false;
    JanelaModal::Com<T_dlContas>([&] { editada = Financas::Servicos().EditaConta(nova); },
                                 [&](T_dlContas *w) {
                                     digita(w, "edMemorando", QStringLiteral("LUZ"));
                                     QTest::mouseClick(w->buOK, Qt::LeftButton);
                                 });
    EXPECT_TRUE(editada);
    EXPECT_EQ(Funcoes::VarAsString(valor(u8("SELECT L.Memorando FROM Contas C INNER JOIN Lançamentos L ON "
                                            "L.Código = C.Lançamento WHERE C.Código = :C"), {nova})),
              QStringLiteral("LUZ"));
}

INSTANTIATE_ENGINES(ServicosDb);
