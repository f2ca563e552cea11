// The product query at the counter, typed as the operator types it, on both engines: a product
// typed by code shows its kind, unit, price and its balance in this branch and in each sector
// of this branch or of every branch (another branch's sector is not listed); a service shows
// "-" balances; an unknown code empties the field without a message; OK empties the field and
// leaves the figures; the Enter setting comes back when the dialog closes.

#include "JanelaModal.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "Teclado.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/db/Constantes.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/Utf8.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "records/FuncoesPedidos.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/Janelas.h"
#include "stock/Estoque.h"
#include "stock/fmDLConsultaProdutos.h"

#include <QtWidgets/QTreeWidget>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QStringList cpLinhas(const QTreeWidget *lista)
{
    QStringList r;
    for (int i = 0; i < lista->topLevelItemCount(); ++i)
        r << lista->topLevelItem(i)->text(0) + u'=' + lista->topLevelItem(i)->text(1);
    return r;
}

} // namespace

// Branches 1 MATRIZ (this one) and 2 FILIAL. Sectors: BAR and ADEGA of every branch (0 and
// none), COZINHA of branch 1, DEPÓSITO of branch 2. Last month is closed with 10 cans at the
// BAR and 5 in the COZINHA, 4 at the branch's DEPÓSITO; today 3 cans left the BAR. The fillet
// is weighed: 1.5 kg in the COZINHA.
class ConsultaProdutos : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Constantes::InitConstantes();
        const qint32 mesAnterior = [] {
            const QDate d = Funcoes::BeginOfMonth(TDateTime::today()).date().addMonths(-1);
            return d.year() * 10000 + d.month() * 100;
        }();
        const QString hoje = TDateTime::today().date().toString(u"yyyy-MM-dd"_s) + u" 00:00:00.000"_s;
        for (const QString &sql : {
                 u"INSERT INTO Unidades (Código, Nome) VALUES (2, 'FILIAL')"_s,
                 u"INSERT INTO Setores (Código, Descrição, Unidade) VALUES (1, 'BAR', 0)"_s,
                 u"INSERT INTO Setores (Código, Descrição, Unidade) VALUES (2, 'COZINHA', 1)"_s,
                 u"INSERT INTO Setores (Código, Descrição, Unidade) VALUES (3, 'DEPÓSITO', 2)"_s,
                 u"INSERT INTO Setores (Código, Descrição) VALUES (4, 'ADEGA')"_s,
                 u"INSERT INTO Categorias (Código, Descrição) VALUES (1, 'GERAL')"_s,
                 u"INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda) "
                 "VALUES (10, 'CERVEJA LATA', 'P', 1, 'UN', 'UN', 6.5)"_s,
                 u"INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda) "
                 "VALUES (20, 'MANOBRISTA', 'S', 1, 'UN', 'UN', 15)"_s,
                 u"INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda) "
                 "VALUES (30, 'FILÉ', 'I', 1, 'KG', 'KG', 0)"_s,
                 u"INSERT INTO Períodos (Código) VALUES (%1)"_s.arg(mesAnterior),
                 u"INSERT INTO Produtos_Inventários (Produto, Período, Unidade, Setor, QDE) VALUES "
                 "(10, %1, 1, 1, 10), (10, %1, 1, 2, 5), (10, %1, 2, 3, 4), (30, %1, 1, 2, 1.5)"_s.arg(mesAnterior),
                 u"INSERT INTO Lançamentos (Código, Unidade) VALUES (10001, 1)"_s,
                 u"INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade, DataDaEntrega) VALUES (10001, 10001, -1, 1, '%1')"_s.arg(hoje),
                 u"INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Fator, Setor) VALUES (10001, 1, 0, 10, 3, 1, 1)"_s,
             })
            ASSERT_NO_THROW(conn().Execute(sql)) << sql.toStdString();
        FuncoesGerais::NumeroDeUnidades(true);
        FuncoesBusca::FieldForControl = [](QObject *control) -> TField * {
            auto *widget = qobject_cast<QWidget *>(control);
            return widget ? FuncoesForm::FieldForControl(widget) : nullptr;
        };
        enter_ = Funcoes::InfoSessao().Enter;
        Estoque::Instala();
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            Funcoes::InfoSessao().Enter = enter_;
            FuncoesBusca::FieldForControl = {};
            FuncoesPedidos::FinalizaFuncoesPedidos();
            FuncoesInfo::FinalizaFuncoesInfo();
            FuncoesBusca::FinalizaFuncoesBusca();
            FuncoesGerais::NumeroDeUnidades(true);
        }
        SchemaDatabaseTest::TearDown();
    }
    bool Pronto() const { return !IsSkipped() && !HasFatalFailure(); }
    void abre(const std::function<void(T_fmDLConsultaProdutos *)> &acao)
    {
        JanelaModal::Com<T_fmDLConsultaProdutos>([] { Janelas::Abre(u"T_fmDLConsultaProdutos"_s); }, acao);
    }

    static void fecha(QWidget *w)
    {
        if (w->isVisible()) Teclado::Pressiona(Qt::Key_Escape);
        if (w->isVisible()) Teclado::Pressiona(Qt::Key_Escape);
    }

    bool enter_ = true;
};

TEST_P(ConsultaProdutos, ACodeShowsTheProductAndItsBalanceInThisBranchAndItsSectors)
{
    if (!Pronto()) return;
    const struct {
        const char *digitado, *descricao, *tipo, *une, *preco;
        QStringList estoque;
    } casos[] = {
        {"10", "CERVEJA LATA", "Produto", "UN", "R$ 6,50", {u"MATRIZ=12"_s, u"ADEGA=-"_s, u"BAR=7"_s, u"COZINHA=5"_s}},
        // not offered by the look-up, but taken by its code; it keeps no stock
        {"20", "MANOBRISTA", "Serviço", "UN", "R$ 15,00", {u"MATRIZ=-"_s, u"ADEGA=-"_s, u"BAR=-"_s, u"COZINHA=-"_s}},
        {"30", "FILÉ", "Insumo", "KG", "R$ 0,00", {u"MATRIZ=1,500"_s, u"ADEGA=-"_s, u"BAR=-"_s, u"COZINHA=1,500"_s}},
        {"999", "", "", "", "", {}},
    };
    abre([&](T_fmDLConsultaProdutos *w) {
        EXPECT_EQ(w->windowTitle(), u"Consulta Produtos"_s);
        for (const auto &c : casos) {
            SCOPED_TRACE(c.digitado);
            JanelaModal::Digita(w, u"edProduto"_s, u8(c.digitado));
            EXPECT_EQ(w->edDescricao->text(), u8(c.descricao));
            EXPECT_EQ(w->edTipo->text(), u8(c.tipo));
            EXPECT_EQ(w->edUNE->text(), u8(c.une));
            EXPECT_EQ(w->edPreco->text().replace(QChar(0xA0), u' '), u8(c.preco));
            EXPECT_EQ(cpLinhas(w->lvEstoque), c.estoque);
        }
        EXPECT_TRUE(w->tbParametros->FieldByName(u"Produto"_s)->IsNull()) << "an unknown code empties the field";
        EXPECT_TRUE(ScriptedMessageBoxes::current().texts().isEmpty()) << ScriptedMessageBoxes::current().texts().join(u'|').toStdString();
        fecha(w);
    });
}

TEST_P(ConsultaProdutos, OkEmptiesTheProductKeepsTheFiguresAndEnterComesBackOnClose)
{
    if (!Pronto()) return;
    Funcoes::InfoSessao().Enter = false;
    abre([&](T_fmDLConsultaProdutos *w) {
        EXPECT_TRUE(Funcoes::InfoSessao().Enter) << "Enter moves from field to field here";
        EXPECT_TRUE(w->edProduto->hasFocus());
        EXPECT_EQ(w->edProduto->text(), u"*"_s) << "the empty field offers every product";
        EXPECT_EQ(w->edProduto->selectedText(), u"*"_s);
        JanelaModal::Digita(w, u"edProduto"_s, u"10"_s);
        Teclado::Pressiona(Qt::Key_F12);
        EXPECT_TRUE(w->isVisible()) << "OK never closes the query";
        EXPECT_TRUE(w->tbParametros->isEditing());
        EXPECT_TRUE(w->tbParametros->FieldByName(u"Produto"_s)->IsNull());
        EXPECT_TRUE(w->edProduto->hasFocus());
        EXPECT_EQ(w->edDescricao->text(), u"CERVEJA LATA"_s);
        EXPECT_EQ(w->edPreco->text().replace(QChar(0xA0), u' '), u"R$ 6,50"_s);
        EXPECT_EQ(cpLinhas(w->lvEstoque).value(0), u"MATRIZ=12"_s);
        fecha(w);
    });
    EXPECT_FALSE(Funcoes::InfoSessao().Enter) << "the station's choice is back";
}

INSTANTIATE_ENGINES(ConsultaProdutos);
