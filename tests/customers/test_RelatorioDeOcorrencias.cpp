// The occurrences report on both engines, from its dialog: without grouping one "(GERAL)"
// group with its total, the position boxes choosing open or concluded ones, a customer group
// leaving every supplier's occurrence out, removed occurrences never listed.

#include "FixtureFavorecidos.h"
#include "customers/fmDIOcorrencias.h"
#include "shell/relatorios/DialogosDeVendas.h"
#include "shell/relatorios/Relatorio.h"

#include <QtWidgets/QCheckBox>

using namespace Qt::StringLiterals;

namespace {

// Works the dialog by keyboard and keeps what each run prints: texto holds only the latest run,
// while execucoes adds up over the whole test.
class OcorrenciasImpressas : public FixtureDeFavorecidos<T_fmDIOcorrencias> {
protected:
    void SetUp() override
    {
        FixtureDeFavorecidos::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it is
        // tested here before the connection is used.
        if (IsSkipped() || HasFatalFailure()) return;
        // ANA's open call, BETO's concluded visit, a supplier's open call, a removed one of ANA's
        conn().Execute(u"INSERT INTO TiposDeOcorrência (Código, Descrição) VALUES (1, 'LIGACAO'), (2, 'VISITA')"_s);
        // One argument serves all four rows, since arg() replaces every %1 in the statement.
        const QString cn = QString::number(conta(u"SELECT MAX(Código) FROM Conexões"_s));
        conn().Execute(u"INSERT INTO Ocorrências (Código, Status, Conexão, TipoDeOcorrência, Cliente, Fornecedor, Unidade, Memorando, "
                       "Conclusão) VALUES "
                       "(1, 0, %1, 1, 7, NULL, 1, 'PEDIU CARDAPIO', NULL), (2, 0, %1, 2, 8, NULL, 1, 'ENTREGA', '2026-11-02 10:00:00'), "
                       "(3, 0, %1, 1, NULL, 10, 1, 'FALTOU GELO', NULL), (4, 1, %1, 1, 7, NULL, 1, 'REMOVIDA', NULL)"_s.arg(cn));
        // Prepares the report without printing or previewing it; texto is cleared first, so a run
        // whose Prepare() returns false leaves it empty instead of showing the previous report.
        DialogosDeVendas::Mostra = [this](T_R_ &r, int) {
            ++execucoes;
            texto.clear();
            if (r.Prepare()) texto = r.qrRelatorio->AsText();
        };
    }
    void TearDown() override
    {
        // The hook outlives the fixture and its lambda holds this, so it is replaced before the
        // object goes away.
        DialogosDeVendas::Mostra = [](T_R_ &r, int t) { t == 1 ? r.Print() : r.Preview(); };
        FixtureDeFavorecidos::TearDown();
    }
    void escolhe(QComboBox *c, const QString &t)
    {
        foca(c->objectName());
        // Keys typed within the input interval extend the combo's previous search; the wait makes
        // t start a new one.
        QTest::qWait(QApplication::keyboardInputInterval() + 50);
        Teclado::Digita(t);
        ASSERT_TRUE(c->currentText().startsWith(t)) << c->currentText().toStdString();
    }
    void alterna(QCheckBox *c)
    {
        foca(c->objectName());
        Teclado::Pressiona(Qt::Key_Space);
    }
    int execucoes = 0;
    QString texto;
};

} // namespace

TEST_P(OcorrenciasImpressas, GroupsPositionsAndCustomerGroups)
{
    abre();
    escolhe(form->cbCompetencia, u"(T"_s);
    EXPECT_FALSE(form->cbCompetencia2->isEnabled());
    escolhe(form->cbAgrupar, u"(N"_s);
    ok();
    ASSERT_EQ(execucoes, 1);
    // Rows 1, 2 and 3 count; row 4 has Status 1 and stays out.
    EXPECT_TRUE(texto.contains(u"Total de (GERAL): 3"_s)) << texto.toStdString();
    EXPECT_TRUE(texto.contains(u"Total Geral: 3"_s));
    EXPECT_FALSE(texto.contains(u"REMOVIDA"_s));

    // Row 2 is the one with a Conclusão, so rows 1 and 3 remain.
    alterna(form->chConcluidos);
    ok();
    EXPECT_TRUE(texto.contains(u"Total Geral: 2"_s)) << texto.toStdString();
    EXPECT_FALSE(texto.contains(u"ENTREGA"_s));
    EXPECT_TRUE(texto.contains(u"Pendentes"_s));   // in the criteria

    // Brings row 2 back before the group is chosen. The total is 2 again, now from rows 1 and 2,
    // so the missing FALTOU GELO is what tells this result from the previous one.
    alterna(form->chConcluidos);
    escolhe(form->lcGrupo, u"GERAL"_s);
    ok();
    EXPECT_TRUE(texto.contains(u"Total Geral: 2"_s)) << texto.toStdString();
    EXPECT_FALSE(texto.contains(u"FALTOU GELO"_s));
    EXPECT_EQ(execucoes, 3);
}

INSTANTIATE_ENGINES(OcorrenciasImpressas);
