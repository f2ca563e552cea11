// The check-in types register, typed as a manager types it: a new type is active, for cards,
// for both sexes and every group, keeps a typed zero as zero, shows its ticket's description
// and lets its price be typed only when it has a ticket; a type without ticket keeps no price.

#include "../cadastros/CadastroTeste.h"
#include "shell/DBControls.h"
#include "tabs/fmDBCheckIns.h"

#include <QtWidgets/QComboBox>

namespace {

class TiposDeCheckIn : public CadastroTeste {
protected:
    void SetUp() override
    {
        CadastroTeste::SetUp();
        if (!Pronto()) return;
        for (const char *sql : {"INSERT INTO Setores (Código, Descrição) VALUES (1, 'PORTARIA')",
                                "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'GERAL')",
                                "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda, Setor) "
                                "VALUES (900, 'INGRESSO PISTA', 'P', 1, 'UN', 'UN', 20, 1)"})
            ASSERT_NO_THROW(conn().Execute(QString::fromUtf8(sql))) << sql;
    }
    T_fmDBCheckIns *registro() const { return static_cast<T_fmDBCheckIns *>(form); }
};

TEST_P(TiposDeCheckIn, ANewTypeIsActiveForCardsBothSexesAndEveryGroupAndKeepsItsZeros)
{
    if (!Pronto()) return;
    abre(new T_fmDBCheckIns);
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Checkin's"));
    atalho(QKeySequence(Qt::CTRL | Qt::Key_A));
    ASSERT_EQ(form->tbDados->State(), dsInsert);
    EXPECT_EQ(registro()->cbTipo->currentText(), QString::fromUtf8("Cartão"));
    EXPECT_EQ(registro()->cbTipo->count(), 1) << "types apply to cards only";
    EXPECT_EQ(registro()->cbSexo->currentText(), QString::fromUtf8("Ambos"));
    EXPECT_TRUE(registro()->ckAtivo->isChecked());
    EXPECT_FALSE(registro()->edIngresso_Preco->isEnabled()) << "no ticket yet";
    EXPECT_FALSE(registro()->edIngresso_Descricao->isEnabled());

    redigita("edDescricao", "PISTA");
    redigita("edIngresso", "900");
    foco("edConsumacao");   // leaving the ticket reads its product
    EXPECT_EQ(registro()->edIngresso_Descricao->text(), QString::fromUtf8("INGRESSO PISTA"));
    EXPECT_TRUE(registro()->edIngresso_Preco->isEnabled());
    redigita("edIngresso_Preco", "0");
    redigita("edConsumacao", "50");
    redigita("edCredito", "300");
    confirma();
    EXPECT_TRUE(boxes().texts().isEmpty()) << boxes().texts().join(u'|').toStdString();
    EXPECT_EQ(inteiro("COUNT(*) FROM CheckIns WHERE Código = 1 AND Descrição = 'PISTA' AND Ativo = 1 AND Tipo = 5 "
                      "AND Sexo = 0 AND Status = 0 AND Ingresso = 900 AND Ingresso_Preço = 0 AND Consumação = 50 AND "
                      "Crédito = 300 AND Regras = 2147483647 AND DataDaInclusão IS NOT NULL AND DataDeEdição IS NOT NULL"),
              1);

    // The next type, without a ticket: nothing to price.
    ASSERT_EQ(form->tbDados->State(), dsInsert);
    EXPECT_FALSE(registro()->edIngresso_Preco->isEnabled());
    redigita("edDescricao", "CAMAROTE");
    confirma();
    EXPECT_TRUE(boxes().texts().isEmpty()) << boxes().texts().join(u'|').toStdString();
    EXPECT_EQ(inteiro("COUNT(*) FROM CheckIns WHERE Código = 2 AND Descrição = 'CAMAROTE' AND Ingresso IS NULL "
                      "AND Ingresso_Preço IS NULL AND Sexo = 0"),
              1);
}

TEST_P(TiposDeCheckIn, ABranchDatabaseOnlyShowsTheTypes)
{
    if (!Pronto()) return;
    Filial();
    abre(new T_fmDBCheckIns);
    EXPECT_TRUE(form->FormReadOnly);
}

INSTANTIATE_ENGINES(TiposDeCheckIn);

} // namespace
