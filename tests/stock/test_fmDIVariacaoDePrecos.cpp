// The purchase price variation, from its dialog on both engines: a rise prints in red with
// three decimals, a fall in the band's colour; a product back at its first price, bought once
// or always at one price prints nothing; cancelled purchases and other documents do not count;
// a product given clears and disables category and supplier.

#include "JanelaModal.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "Teclado.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/Janelas.h"
#include "stock/RelatoriosDeProdutos.h"
#include "stock/fmDIVariacaoDePrecos.h"

#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace variacao {

// The change is measured against the first price: 10 to 12,5 is 2,5 over 10, hence 25 %, while the
// way back is 2,5 over 12,5, hence -20 %. Swapping the arguments therefore changes more than the
// sign. This is a plain TEST, as the function needs no database.
TEST(TextoDaVariacao, ThreeDecimalsAndAPercentSign)
{
    EXPECT_EQ(fmDIVariacaoDePrecos::TextoDaVariacao(10, 12.5), u"25,000%"_s);
    EXPECT_EQ(fmDIVariacaoDePrecos::TextoDaVariacao(12.5, 10), u"-20,000%"_s);
    EXPECT_EQ(fmDIVariacaoDePrecos::TextoDaVariacao(3, 4), u"33,333%"_s);
}

// Purchases of this month: SOBE 10,00 then 12,50; DESCE 12,50 then 10,00; VOLTA 10, 12, 10;
// UMA once; IGUAL twice at 5; CANCELADA 10 then 20 in a cancelled purchase; SAIDA 10 then 30
// in an entry document.
class VariacaoDePrecos : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // A skip or a fatal failure in the base's SetUp only returns from that call, so without
        // this check the inserts below would still run.
        if (IsSkipped() || HasFatalFailure()) return;
        Constantes::InitConstantes();
        conn().Execute(u8("INSERT INTO Categorias (Código, Descrição) VALUES (1, 'GERAL')"));
        const struct {
            int codigo;
            const char *nome;
        } produtos[] = {{1, "SOBE"}, {2, "DESCE"}, {3, "VOLTA"}, {4, "UMA"}, {5, "IGUAL"}, {6, "CANCELADA"}, {7, "SAIDA"}};
        for (const auto &p : produtos)
            conn().Execute(u8("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE) VALUES (:C, :D, 'P', 1, 'UN', 'UN')"),
                           QVariantList{p.codigo, u8(p.nome)});
        // Counts back to the first of the month: on the 17th, 1 - 17 adds -16 days. The purchases
        // thus fall in the current month whenever the test runs.
        const QDate inicio = QDate::currentDate().addDays(1 - QDate::currentDate().day());
        int documento = 0;
        // Writes one document at three levels: the Lançamentos row, a Pedidos row with the same
        // code, and one Pedidos_Produtos row for each product and price, items counted from 1.
        // Codes follow the order of the calls, so the five calls below are documents 1 to 5, and
        // the updates in a later test name them by those numbers.
        const auto compra = [&](int dia, int tipo, int status, const QList<std::pair<int, double>> &linhas) {
            ++documento;
            // dia ends up as the hour, not the day: 3 gives 03:00:00 on the first of the month.
            // The zero before the mark leaves room for one digit, so 9 is the highest usable
            // value.
            const QString quando = inicio.toString(u"yyyy-MM-dd"_s) + u" 0%1:00:00"_s.arg(dia);
            conn().Execute(u8("INSERT INTO Lançamentos (Código, Unidade, Tipo, Status, DataDeEmissão) VALUES (:C, 1, :T, :S, '%1')")
                               .arg(quando),
                           QVariantList{documento, tipo, status});
            conn().Execute(u8("INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade) VALUES (:C, :C, 1, 1)"), QVariantList{documento});
            int item = 0;
            for (const auto &[produto, preco] : linhas)
                conn().Execute(u8("INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Fator, Preço) "
                                  "VALUES (:P, :I, 0, :R, 1, 1, :V)"),
                               QVariantList{documento, ++item, produto, preco});
        };
        compra(1, 201, 0, {{1, 10}, {2, 12.5}, {3, 10}, {4, 7}, {5, 5}, {6, 10}, {7, 10}});
        compra(2, 201, 0, {{3, 12}, {5, 5}});
        compra(3, 201, 0, {{1, 12.5}, {2, 10}, {3, 10}});
        // Status 1 makes this the cancelled purchase. Were it counted, CANCELADA would go from 10
        // to 20 and print a rise of 100 %.
        compra(4, 201, 1, {{6, 20}});
        // Type 205 instead of the purchases' 201. Were it counted, SAIDA would go from 10 to 30
        // and print a rise of 200 %.
        compra(5, 205, 0, {{7, 30}});
        Funcoes::CloseConfigIniFile();
        Funcoes::ResetConfig();
        RelatoriosDeProdutos::Instala();
        FuncoesBusca::FieldForControl = [](QObject *control) -> TField * {
            auto *widget = qobject_cast<QWidget *>(control);
            return widget ? FuncoesForm::FieldForControl(widget) : nullptr;
        };
        // Kept so that TearDown can put it back: Mostra is static and its replacement captures
        // this fixture, so it must not be called once the fixture is gone.
        salvo_ = T_fmDIVariacaoDePrecos::Mostra;
        T_fmDIVariacaoDePrecos::Mostra = [this](T_R_ &r, int) {
            linhas.clear();
            if (!r.Prepare()) return;
            for (const TPage &p : r.qrRelatorio->Pages())
                for (const TPlacedBand &b : p.Bands) {
                    if (b.Type != rbDetail) continue;
                    QStringList textos;
                    QString cor;
                    for (const TPlacedText &t : b.Texts) {
                        textos << t.Text;
                        // The colour comes from the text printed by qrexVariacao and closes the
                        // line as #rrggbb. A band without that text would end in a bare '|'.
                        if (t.Control && t.Control->objectName() == u"qrexVariacao") cor = t.Color.name();
                    }
                    linhas << textos.join(u'|') + u'|' + cor;
                }
        };
    }
    void TearDown() override
    {
        RelatoriosDeProdutos::Desinstala();
        T_fmDIVariacaoDePrecos::Mostra = salvo_;
        if (!IsSkipped()) {
            FuncoesBusca::FieldForControl = {};
            FuncoesBusca::FinalizaFuncoesBusca();
            FuncoesInfo::FinalizaFuncoesInfo();
            Funcoes::CloseConfigIniFile();
            Funcoes::ResetConfig();
        }
        SchemaDatabaseTest::TearDown();
    }
    void abre(const std::function<void(T_fmDIVariacaoDePrecos *)> &acao)
    {
        JanelaModal::Com<T_fmDIVariacaoDePrecos>([] { Janelas::Abre(u"T_fmDIVariacaoDePrecos"_s); }, acao);
    }
    // Presses the button with focus and Space, as from the keyboard, so the control left behind
    // goes through its loss of focus first. ASSERT_NE returns from this helper alone: after a
    // missing button the caller still goes on to its Escape.
    static void visualiza(QWidget *w)
    {
        auto *b = qobject_cast<QPushButton *>(JanelaModal::Controle(w, u"buOK"_s));
        ASSERT_NE(b, nullptr);
        b->setFocus(Qt::OtherFocusReason);
        Teclado::Pressiona(Qt::Key_Space, Qt::NoModifier, u" "_s);
    }

    QStringList linhas;

private:
    std::function<void(T_R_ &, int)> salvo_;
};

TEST_P(VariacaoDePrecos, RisesInRedFallsPlainAndNothingForTheRest)
{
    if (IsSkipped()) return;
    ScriptedMessageBoxes::install();
    const QString dia = QDate::currentDate().addDays(1 - QDate::currentDate().day()).toString(u"dd/MM/yyyy"_s);
    abre([this](T_fmDIVariacaoDePrecos *w) {
        visualiza(w);
        Teclado::Pressiona(Qt::Key_Escape);
    });
    // DESCE comes before SOBE although its code is higher: the lines follow the names. VOLTA
    // changed price too, but its first and last are both 10, so it is absent. One arg(dia) fills
    // both %1 marks, and the % before '|' is left alone because no digit follows it.
    EXPECT_EQ(linhas, (QStringList{u"0002 DESCE|%1 01:00|12,500|%1 03:00|10,000|-20,000%|#000000"_s.arg(dia),
                                   u"0001 SOBE|%1 01:00|10,000|%1 03:00|12,500|25,000%|#ff0000"_s.arg(dia)}))
        << linhas.join(u'\n').toStdString();
}

TEST_P(VariacaoDePrecos, AProductGivenClearsAndDisablesCategoryAndSupplier)
{
    if (IsSkipped()) return;
    ScriptedMessageBoxes::install();
    abre([this](T_fmDIVariacaoDePrecos *w) {
        w->lcCategoria->setFocus(Qt::OtherFocusReason);
        Teclado::Digita(u"G"_s);
        // The category has to be set at this point, or the IsNull below would pass with nothing
        // cleared.
        EXPECT_EQ(w->tbListagem->FieldByName(u"Categoria"_s)->AsInteger(), 1);
        JanelaModal::Digita(w, u"edProduto"_s, u"1"_s);
        EXPECT_EQ(w->edProduto_Descricao->text(), u"SOBE"_s);
        EXPECT_FALSE(w->lcCategoria->isEnabled());
        EXPECT_FALSE(w->lcFornecedor->isEnabled());
        EXPECT_TRUE(w->tbListagem->FieldByName(u"Categoria"_s)->IsNull());
        visualiza(w);
        Teclado::Pressiona(Qt::Key_Escape);
    });
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_TRUE(linhas[0].startsWith(u"0001 SOBE|"_s));
}

// The statements on their own: the products bought at more than one price within each group
// (a product at one price per group is in none), two groups of one name as one, the filters
// on the product's register (DESCE consigned); and each product's first and last line, the
// first before.
TEST_P(VariacaoDePrecos, GroupsFiltersAndFirstAndLastLines)
{
    if (IsSkipped()) return;
    // Documents 1 and 2 come from supplier 1 and go to the BAR; document 3 comes from supplier 3,
    // also named ALFA, and goes to the COZINHA. Consignado is set to 0 in every product first, so
    // that DESCE alone differs.
    for (const char *sql : {"INSERT INTO Fornecedores (Código, Nome) VALUES (1, 'ALFA'), (2, 'BETA'), (3, 'ALFA')",
                            "INSERT INTO Setores (Código, Descrição) VALUES (1, 'BAR'), (2, 'COZINHA')",
                            "UPDATE Lançamentos SET Fornecedor = 1 WHERE Código IN (1, 2)",
                            "UPDATE Lançamentos SET Fornecedor = 3 WHERE Código = 3",
                            "UPDATE Pedidos_Produtos SET Setor = 1 WHERE Pedido IN (1, 2)",
                            "UPDATE Pedidos_Produtos SET Setor = 2 WHERE Pedido = 3",
                            "UPDATE Produtos SET Consignado = 0", "UPDATE Produtos SET Consignado = 1 WHERE Código = 2"})
        ASSERT_NO_THROW(conn().Execute(u8(sql))) << sql;
    const QDate inicio = QDate::currentDate().addDays(1 - QDate::currentDate().day());
    // The period ends at 23:59:59 of the month's last day, found as the day before the next
    // month's first, so its length needs no table. In the cases below Agrupar is 0 for no
    // grouping, 2 for sector, 3 for category and 4 for supplier.
    const auto criterios = [&inicio](int agrupar) {
        fmDIVariacaoDePrecos::TCriterios c;
        c.Inicio = TDateTime::fromDate(inicio);
        c.Fim = TDateTime::fromQDateTime(QDateTime(inicio.addMonths(1).addDays(-1), QTime(23, 59, 59)));
        c.Agrupar = agrupar;
        return c;
    };
    const auto linhas = [this](const QString &sql, const QVariantList &valores, const QList<int> &colunas) {
        QStringList l;
        for (const auto &r : conn().Select(sql, valores).rows) {
            QStringList campos;
            for (const int c : colunas) campos << (r[c].isNull() ? QString() : Funcoes::VarAsString(r[c]));
            l << campos.join(u'|');
        }
        return l;
    };
    const auto comCategoria = [&](int categoria) {
        auto c = criterios(3);
        c.Categoria = qint16(categoria);
        return c;
    };
    const auto consignados = [&](int consignado) {
        auto c = criterios(0);
        c.Consignado = consignado;
        return c;
    };
    auto produto = criterios(2);
    produto.Produto = 3;
    const struct {
        const char *caso;
        fmDIVariacaoDePrecos::TCriterios criterios;
        // By sector SOBE drops out: it cost 10 at the BAR and 12,5 at the COZINHA, one price in
        // each. By supplier it stays only because both ALFA make one group; with codes 1 and 3
        // apart it would again have one price in each.
        QStringList esperado;
    } casos[] = {
        {"no grouping", criterios(0), {u"|2|10|12,5"_s, u"|1|10|12,5"_s, u"|3|10|12"_s}},
        {"by sector", criterios(2), {u"BAR|3|10|12"_s}},
        {"by supplier, two named ALFA", criterios(4), {u"ALFA|2|10|12,5"_s, u"ALFA|1|10|12,5"_s, u"ALFA|3|10|12"_s}},
        {"by category, filtered", comCategoria(1), {u"GERAL|2|10|12,5"_s, u"GERAL|1|10|12,5"_s, u"GERAL|3|10|12"_s}},
        {"another category", comCategoria(2), {}},
        {"consigned only", consignados(1), {u"|2|10|12,5"_s}},
        {"not consigned", consignados(0), {u"|1|10|12,5"_s, u"|3|10|12"_s}},
        {"one product by sector", produto, {u"BAR|3|10|12"_s}},
    };
    for (const auto &caso : casos) {
        // New for each case, because Sql fills it with the values that its own statement binds.
        QVariantList valores;
        const QString sql = fmDIVariacaoDePrecos::Sql(caso.criterios, valores);
        // Columns 8 and 9 are the lowest and the highest price, not the first and the last: DESCE
        // reads 10|12,5 although it fell from 12,5 to 10.
        EXPECT_EQ(linhas(sql, valores, {0, 1, 8, 9}), caso.esperado) << caso.caso;
    }
    // EMPATE bought at 3 in document 6 and at 4 and 5 in document 7, all at one instant: the
    // first line is document 6's, the last document 7's second
    const QString instante = inicio.toString(u"yyyy-MM-dd"_s) + u" 06:00:00"_s;
    for (const QString &sql :
         {u8("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE) VALUES (8, 'EMPATE', 'P', 1, 'UN', 'UN')"),
          u8("INSERT INTO Lançamentos (Código, Unidade, Tipo, Status, DataDeEmissão) VALUES (6, 1, 201, 0, '%1'), "
             "(7, 1, 201, 0, '%1')")
              .arg(instante),
          u8("INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade) VALUES (6, 6, 1, 1), (7, 7, 1, 1)"),
          u8("INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Fator, Preço) VALUES (6, 1, 0, 8, 1, 1, 3), "
             "(7, 1, 0, 8, 1, 1, 4), (7, 2, 0, 8, 1, 1, 5)")})
        ASSERT_NO_THROW(conn().Execute(sql)) << sql.toStdString();
    QVariantList valores;
    const QString precos = fmDIVariacaoDePrecos::SqlDosPrecos(criterios(0), valores);
    // Equal first and last prices still come out here, as VOLTA's two 10 and IGUAL's two 5. A
    // product with a single counted line has one row, as UMA, CANCELADA and SAIDA. EMPATE's middle
    // price 4 is absent: at the same instant, the document and then the item decide the order.
    EXPECT_EQ(linhas(precos, valores, {0, 2}),
              (QStringList{u"1|10"_s, u"1|12,5"_s, u"2|12,5"_s, u"2|10"_s, u"3|10"_s, u"3|10"_s, u"4|7"_s, u"5|5"_s, u"5|5"_s,
                           u"6|10"_s, u"7|10"_s, u"8|3"_s, u"8|5"_s}));
}

INSTANTIATE_ENGINES(VariacaoDePrecos);

} // namespace variacao
