// Stock counts on both engines: sheets that sum a product's lines, the comparison with the book
// stock for every product of the sector or only the counted ones, the adjustment written only
// when the operator closes and only if nothing changed since the report, two stations closing
// or opening one count, giving a count up under a supervisor, and the window driven by keys.
//
// Branch 1 (MATRIZ) with sector 1 (ESTOQUE). Products 10 CAFÉ and 12 AÇÚCAR and 13 SAL (whole
// units), 11 FARINHA (KG, fractions). Book stock before the count: 10 CAFÉ, 5 AÇÚCAR, 3 SAL.

#include "JanelaModal.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "Teclado.h"
#include "cash/ImpressoraDoCaixa_TLView.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/db/Autorizacao.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesVariantes.h"
#include "printing/ImpressoraDoCaixa.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"
#include "records/FuncoesPedidos.h"
#include "shell/DBControls.h"
#include "shell/DBCtrlGrid2.h"
#include "shell/FuncoesForm.h"
#include "stock/Balancos.h"
#include "stock/MovimentoDeEstoque.h"
#include "stock/fmDSLIBalancos.h"
#include "stock/fmDSLIBalancos_AB.h"

#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtCore/QTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace Balancos;

namespace {

// The narrow literals hold accented table names, column names and messages in UTF-8, so they are
// decoded explicitly. The SQL sent and the texts compared then carry the same characters.
QString u8c(const char *s) { return QString::fromUtf8(s); }

// A text cash printer on memory that keeps the free texts it printed.
class CaixaDoBalanco : public TImpressoraDoCaixa_MT {
public:
    // The width goes into the device string, so caixa(40) opens "MEM:;COLUNAS=40". Reports printed
    // by the window are laid out for a known width without any real device.
    explicit CaixaDoBalanco(int colunas) : TImpressoraDoCaixa_MT(1, 0, u"MEM:;COLUNAS=%1"_s.arg(colunas), 1) {}
    // Nothing is sent to the device: title and text are kept as one string with a bar between
    // them. A test can then check the heading and the first lines with a single startsWith, as in
    // "ABERTURA DE BALANÇO|Balanço: ".
    void ImprimeDocumento(const QString &Titulo, const QString &Texto, int, bool, int) override
    {
        impressos << Titulo + u'|' + Texto;
    }
    // One entry per document, in printing order, so the size also tells how many documents were
    // printed.
    QStringList impressos;
};

} // namespace

// Each test starts with one closed month, one delivered entry as book stock and no open count.
// Tests either call the stock functions directly or drive the window, then read the tables back
// through conn(). Sheets are compared with the book stock as of agora_, which is why the entry is
// dated before it.
class BalancosDeEstoque : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be tested here before conn() is used.
        if (IsSkipped() || HasFatalFailure()) return;
        FuncoesInfo::FinalizaFuncoesInfo();
        FuncoesGerais::FinalizaCusto();
        Constantes::InitConstantes();
        // The order matters wherever one row names another: the category comes before the products
        // that carry it. Supplier '0' is the one estoque() puts on its entry, and 215 is the type
        // the adjustment launches are later searched by. The purchase prices 2, 4, 3 and 1 are
        // what the report test multiplies its differences by.
        for (const char *sql : {
                 "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'GERAL')",
                 "INSERT INTO Setores (Código, Descrição) VALUES (1, 'ESTOQUE')",
                 "INSERT INTO Fornecedores (Código, Nome) VALUES (0, 'NENHUM')",
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Tipo) VALUES ('215', 'INVENTÁRIOS', '215', 1, 215)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra, Fracionado) "
                 "VALUES (10, 'CAFÉ', 'P', 1, 'UN', 'UN', 2, 0)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra, Fracionado) "
                 "VALUES (11, 'FARINHA', 'P', 1, 'KG', 'KG', 4, 1)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra, Fracionado) "
                 "VALUES (12, 'AÇÚCAR', 'P', 1, 'UN', 'UN', 3, 0)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra, Fracionado) "
                 "VALUES (13, 'SAL', 'P', 1, 'UN', 'UN', 1, 0)",
             })
            conn().Execute(u8c(sql));
        // Added only when missing, so the fixture works whether or not the base set-up already
        // supplies branch 1.
        if (inteiro(u8c("SELECT COUNT(*) FROM Unidades WHERE Código = 1")) == 0)
            conn().Execute(u8c("INSERT INTO Unidades (Código, Nome) VALUES (1, 'MATRIZ')"));
        // counted again here: a test before may have left the count of its own branches
        FuncoesGerais::NumeroDeUnidades(true);
        // The month before the count is closed (empty): the book stock starts from this month.
        agora_ = Funcoes::CutSeconds(TDateTime::now());
        // Going through addMonths takes care of January, which falls back to December of the year
        // before.
        const QDate d = agora_.date().addMonths(-1);
        // The period code is year, month and two zeros: a test run in March 2024 closes 20240200,
        // one run in January 2024 closes 20231200.
        conn().Execute(u8c("INSERT INTO Períodos (Código, Status) VALUES (:C, 384)"), {d.year() * 10000 + d.month() * 100});
        // Must come after agora_ is set and the products exist, because the entry is dated from
        // agora_ and its lines name these products.
        estoque({{10, 10}, {12, 5}, {13, 3}});
        Funcoes::ResetConfig();
        // The search functions are handed a plain QObject and have no field for it by themselves.
        // The hook casts it to a widget and asks the form layer; anything that is not a widget
        // gets null. TearDown removes the hook again.
        FuncoesBusca::FieldForControl = [](QObject *control) -> TField * {
            auto *widget = qobject_cast<QWidget *>(control);
            return widget ? FuncoesForm::FieldForControl(widget) : nullptr;
        };
        ImpressoraDoCaixa::Libera();
        // Drops any text gathered during the set-up, so that a test reading texts() sees only its
        // own messages.
        boxes().clear();
    }
    // Undoes the process-wide state that SetUp or a test changed, such as hooks, printer, module
    // state and configuration. It does so before the base class tears down its part. A skipped
    // test never got as far as setting any of it.
    void TearDown() override
    {
        if (!IsSkipped()) {
            ImpressoraDoCaixa::Libera();
            FuncoesBusca::FieldForControl = {};
            // The supervisor hook of the giving-up test captures that test's locals by reference,
            // so it must not outlive the test.
            fmDLSenha::SetSabeDaSenha({});
            FuncoesGrava::FinalizaFuncoesGrava();
            FuncoesInfo::FinalizaFuncoesInfo();
            FuncoesPedidos::FinalizaFuncoesPedidos();
            FuncoesGerais::FinalizaCusto();
            Funcoes::ResetConfig();
        }
        SchemaDatabaseTest::TearDown();
    }
    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }
    // Replaces the current printer with a recording one. The reference is taken before the move
    // because c is empty afterwards; from then on ImpressoraDoCaixa owns the object and the test
    // only looks at it.
    CaixaDoBalanco &caixa(int colunas = 40)
    {
        ImpressoraDoCaixa::Libera();
        auto c = std::make_unique<CaixaDoBalanco>(colunas);
        CaixaDoBalanco &r = *c;
        ImpressoraDoCaixa::Instala(std::move(c));
        return r;
    }

    // An entry delivered a minute before the count, of the given products and quantities.
    void estoque(const QList<QPair<qint32, double>> &itens, int natureza = 1)
    {
        // The document is one launch with one order holding all the lines, saved through the same
        // GravaPedidos the stock dialogs' documents use. The book stock therefore comes from real
        // delivered orders and not from a balance written by hand.
        MovimentoDeEstoque::TDocumentoDePedidos d;
        d.Lancamento.Status = 512;
        d.Lancamento.Tipo = 205;
        d.Lancamento.Unidade = 1;
        d.Lancamento.Fornecedor = u"0"_s;
        // TDateTime counts in days, and a day has 1440 minutes. Dating the entry one minute back
        // puts it before the moment the count refers to, so it belongs to the book stock.
        d.Lancamento.DataDeEmissao = agora_ - 1.0 / 1440;
        MovimentoDeEstoque::TPedidoComLinhas pl;
        pl.Pedido.Natureza = qint16(natureza);
        pl.Pedido.Unidade = 1;
        pl.Pedido.Setor = 1;
        pl.Pedido.DataDaRequisicao = d.Lancamento.DataDeEmissao;
        // The delivery date is what makes the order count in the balance; an order that is only
        // requested moves nothing.
        pl.Pedido.DataDaEntrega = d.Lancamento.DataDeEmissao;
        qint16 item = 0;
        for (const auto &[produto, qde] : itens) {
            FuncoesGrava::TInfoPedido_Produto l;
            // Items are numbered from 1 in the order given.
            l.Item = ++item;
            l.Produto = produto;
            l.Qde = qde;
            l.Fator = 1;
            l.Setor = 1;
            pl.Linhas << l;
        }
        d.Pedidos << pl;
        MovimentoDeEstoque::GravaPedidos(d);
    }
    // Opens a count of branch 1 and sector 1 as of agora_ and reads it back, since the stored code
    // is needed by the calls that follow. Type 1 compares every product of the sector, type 2 only
    // the counted ones. The check is not fatal: if nothing is open, the test goes on with an empty
    // TBalanco.
    TBalanco abre(quint8 tipo)
    {
        Abre(1, 1, agora_, tipo, 3);
        TBalanco b;
        EXPECT_TRUE(Aberto(b));
        return b;
    }
    // value(0) is used on both levels because it gives a default value when the index is out of
    // range. A query without rows then fails the expectation instead of crashing the test.
    QVariant valor(const QString &sql, const QVariantList &params = {})
    {
        return conn().Select(sql, params).rows.value(0).value(0);
    }
    int inteiro(const QString &sql, const QVariantList &params = {}) { return Funcoes::VarAsInteger(valor(sql, params)); }
    // "product:counted/book" of a comparison.
    static QString posicao(const QList<TLinha> &linhas)
    {
        // The lines stay in the order received, so comparing this text also checks the sorting by
        // description: AÇÚCAR (12) comes before CAFÉ (10). QString::number writes no trailing
        // zeros, giving "10:9/10" and "11:2.5/0".
        QStringList r;
        for (const TLinha &l : linhas) r << QString::number(l.Produto) + u':' + QString::number(l.Contado) + u'/' + QString::number(l.Estoque);
        return r.join(u' ');
    }
    // "sign:product:quantity" of the adjustment's lines.
    QString ajuste(qint32 lancamento)
    {
        // Gathers the lines of all orders of the launch in one text. Sorting by sign and product
        // makes the result the same on both engines and puts the exits (-1) before the entries
        // (1).
        QStringList r;
        const TSqlRows rows = conn().Select(u8c("SELECT P.Natureza, R.Produto, R.QDE FROM Pedidos_Produtos R JOIN Pedidos P "
                                                "ON P.Código = R.Pedido WHERE P.Lançamento = :L ORDER BY P.Natureza, R.Produto"),
                                            {lancamento});
        for (const auto &row : rows.rows)
            r << row.value(0).toString() + u':' + row.value(1).toString() + u':' + QString::number(Funcoes::VarAsFloat(row.value(2)));
        return r.join(u' ');
    }

    // The moment the counts refer to, without seconds. It also dates the entry in estoque() and is
    // compared with the closing date printed to the minute.
    TDateTime agora_;
};

// Runs the same sheets through both types of count. CAFÉ is counted as 9 against 10 and FARINHA as
// 2.5 against 0. Type 1 takes the uncounted AÇÚCAR and SAL as zero and writes off 5 and 3, while
// type 2 leaves them out of both the comparison and the adjustment.
TEST_P(BalancosDeEstoque, SheetsSumTheirLinesAndTheComparisonTakesTheSectorOrOnlyWhatWasCounted)
{
    struct Caso {
        quint8 tipo;
        const char *posicao;   // product:counted/book, by description
        const char *ajuste;    // sign:product:quantity
    };
    const Caso casos[] = {
        {1, "12:0/5 10:9/10 11:2.5/0 13:0/3", "-1:10:1 -1:12:5 -1:13:3 1:11:2.5"},
        {2, "10:9/10 11:2.5/0", "-1:10:1 1:11:2.5"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(int(c.tipo));
        const TBalanco b = abre(c.tipo);
        // A product on two lines of one sheet is one row with the sum; two sheets add up.
        const qint32 folha = GravaInventario(b.Codigo, u"PRATELEIRA"_s, {{10, 4}, {11, 2.5}, {10, 4}});
        // Three lines were given but two products, so two rows are stored; CAFÉ holds 4 + 4 = 8.
        EXPECT_EQ(inteiro(u8c("SELECT COUNT(*) FROM Inventários_Produtos WHERE Inventário = :I"), {folha}), 2);
        EXPECT_EQ(Funcoes::VarAsFloat(valor(u8c("SELECT QDE FROM Inventários_Produtos WHERE Inventário = :I AND Produto = 10"), {folha})), 8);
        // A second sheet with one more CAFÉ brings the count to 8 + 1 = 9, the figure the expected
        // comparison shows.
        GravaInventario(b.Codigo, {}, {{10, 1}});
        const QList<TLinha> linhas = Posicao(b);
        EXPECT_EQ(posicao(linhas), u8c(c.posicao));
        EXPECT_FALSE(TConnection::Default()->InTransaction()) << "the report holds nothing while it is read";
        const TEncerramento r = Encerra(b, linhas);
        // Lancamento has a meaning only when the closing went through, so Mudou is ruled out
        // first.
        ASSERT_FALSE(r.Mudou);
        ASSERT_GT(r.Lancamento, 0);
        EXPECT_EQ(ajuste(r.Lancamento), u8c(c.ajuste));
        EXPECT_EQ(inteiro(u8c("SELECT LançamentoDeAjuste FROM Balanços WHERE Código = :B"), {b.Codigo}), r.Lancamento);
        EXPECT_EQ(inteiro(u8c("SELECT Tipo FROM Lançamentos WHERE Código = :L"), {r.Lancamento}), 215);
        // The adjustment brings the books to what was counted (for the next case, too).
        EXPECT_EQ(FuncoesPedidos::SaldoDoProduto(10, 1, 1), 9);
        // FARINHA had no entry at all, so its whole balance comes from the adjustment.
        EXPECT_EQ(FuncoesPedidos::SaldoDoProduto(11, 1, 1), 2.5);
        // Back to the starting stock for the next case.
        conn().Execute(u8c("UPDATE Pedidos SET Natureza = 0 WHERE Lançamento = :L"), {r.Lancamento});
        // The update above went straight to the table, behind the back of the stock functions, so
        // the cost state is finalised before the next case reads balances.
        FuncoesGerais::FinalizaCusto();
    }
}

// Two counts in a row. The first finds 12 CAFÉ against 10, so there is a surplus of 2 and no exit
// order is written. The second counts exactly what the books hold after that adjustment, which
// must close the count without a launch and with Válido at 0.
TEST_P(BalancosDeEstoque, OnlySurplusesGiveTheEntryOrderAndNoDifferenceMarksTheCountInvalid)
{
    TBalanco b = abre(2);
    GravaInventario(b.Codigo, {}, {{10, 12}});
    TEncerramento r = Encerra(b, Posicao(b));
    ASSERT_GT(r.Lancamento, 0);
    EXPECT_EQ(ajuste(r.Lancamento), u"1:10:2"_s);
    EXPECT_EQ(inteiro(u8c("SELECT COUNT(*) FROM Pedidos WHERE Lançamento = :L"), {r.Lancamento}), 1);

    // A new count can be opened because the closing above ended the first one.
    b = abre(2);
    // CAFÉ is 12 in the books by now, through the adjustment of 2, and AÇÚCAR still 5, so both
    // lines match.
    GravaInventario(b.Codigo, {}, {{10, 12}, {12, 5}});
    const QList<TLinha> linhas = Posicao(b);
    const QStringList relatorio = Relatorio(b, {}, 40);
    EXPECT_EQ(relatorio.last(), u"(Nenhum Ajuste)"_s);
    // The opening entry and the first adjustment are launches too, so the number is taken
    // beforehand and compared, not expected to be zero.
    const qint32 lancamentos = inteiro(u8c("SELECT COUNT(*) FROM Lançamentos"));
    r = Encerra(b, linhas);
    EXPECT_EQ(r.Lancamento, 0);
    EXPECT_EQ(inteiro(u8c("SELECT COUNT(*) FROM Lançamentos")), lancamentos) << "no launch";
    EXPECT_EQ(inteiro(u8c("SELECT Válido FROM Balanços WHERE Código = :B"), {b.Codigo}), 0);
    EXPECT_TRUE(valor(u8c("SELECT LançamentoDeAjuste FROM Balanços WHERE Código = :B"), {b.Codigo}).isNull());
}

// Encerra gets the lines the operator saw and compares them with the current position. If they
// differ it writes nothing, sets Mudou and returns the new lines to be shown. Closing again with
// those lines goes through once, and after that the count takes neither a closing, nor a giving
// up, nor a sheet.
TEST_P(BalancosDeEstoque, AClosingWritesNothingWhenTheCountChangedSinceTheReportAndASecondClosingIsRefused)
{
    const TBalanco b = abre(1);
    // Counted exactly as booked, so the only difference in this test is the one brought in by the
    // later sheet.
    GravaInventario(b.Codigo, {}, {{10, 10}, {12, 5}, {13, 3}});
    const QList<TLinha> mostradas = Posicao(b);
    // Another station saves a sheet while the report is read.
    GravaInventario(b.Codigo, {}, {{13, 1}});
    // SAL was shown as 3 against 3, but the other sheet made it 3 + 1 = 4, so the lines passed in
    // no longer hold.
    TEncerramento r = Encerra(b, mostradas);
    EXPECT_TRUE(r.Mudou);
    EXPECT_EQ(posicao(r.Linhas), u"12:5/5 10:10/10 13:4/3"_s) << "the new comparison, for a new report";
    EXPECT_EQ(inteiro(u8c("SELECT COUNT(*) FROM Lançamentos WHERE Tipo = 215")), 0);
    TBalanco ainda;
    ASSERT_TRUE(Aberto(ainda)) << "the count stays open";

    // Two stations at "Encerrar" with the same report: one adjustment.
    r = Encerra(b, r.Linhas);
    ASSERT_GT(r.Lancamento, 0);
    // Caught by hand because the message matters as well as the throw: the loser has to fail for
    // not finding an open count, not for some other reason.
    try {
        Encerra(b, r.Linhas);
        ADD_FAILURE() << "the second closing went through";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), u8c("Registro não encontrado."));
    }
    EXPECT_EQ(inteiro(u8c("SELECT COUNT(*) FROM Lançamentos WHERE Tipo = 215")), 1);
    EXPECT_THROW(Desiste(b.Codigo), Exception) << "a closed count cannot be given up";
    EXPECT_THROW(GravaInventario(b.Codigo, {}, {{10, 1}}), Exception) << "nor take sheets";
}

// The first Abre stands for the quicker station. The second one asks for another type of count on
// the same branch and sector and is still refused, so the rule does not depend on the type.
TEST_P(BalancosDeEstoque, TwoStationsOpeningACountAtOnceMakeOne)
{
    // Both found no open count before either saved.
    Abre(1, 1, agora_, 1, 3);
    try {
        Abre(1, 1, agora_, 2, 2);
        ADD_FAILURE() << "a second open count";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().startsWith(u8c("Outra estação acaba de abrir um balanço"))) << e.message().toStdString();
    }
    EXPECT_EQ(inteiro(u8c("SELECT COUNT(*) FROM Balanços")), 1);
    // Closed counts repeat freely.
    TBalanco b;
    // Fills b with the open count; its code is needed to give it up.
    ASSERT_TRUE(Aberto(b));
    // Giving up ends the count but keeps its row, which is why two rows exist after the next
    // opening.
    Desiste(b.Codigo);
    Abre(1, 1, agora_, 1, 3);
    EXPECT_EQ(inteiro(u8c("SELECT COUNT(*) FROM Balanços")), 2);
}

// Compares the whole layout, with differences of each kind: 10 and 11 above the books, 12 and 13
// below. At 40 columns the description stands on its own line above the figures; at 80 both share
// one line. Quantities of whole units print without decimals, FARINHA with three, and a zero
// prints as a dash.
TEST_P(BalancosDeEstoque, TheReportAtFortyAndEightyColumns)
{
    TBalanco b = abre(1);
    // Set by hand because the header prints this name and the test needs to know it.
    b.NomeDaUnidade = u"MATRIZ"_s;
    GravaInventario(b.Codigo, {}, {{10, 12}, {11, 1.5}});
    const QList<TLinha> linhas = Posicao(b);
    const QString data = Funcoes::FormatDateTime(u"dd/mm/yyyy hh:nn"_s, agora_);
    const QString codigo = FuncoesGerais::MultID(b.Codigo);
    const QStringList quarenta = {
        u"Balanço: "_s + codigo,
        u"Unidade: MATRIZ"_s,
        u"Setor..: ESTOQUE"_s,
        u"Preço..: Custo"_s,
        u"Contagem de todos os produtos"_s,
        u"Encerrada em "_s + data,
        QString(40, u'-'),
        u"Produto"_s,
        u"Estoque     Inventario   Diferenca  Qde/Valor"_s,
        u"----------- ----------- ----------- -----------"_s,
    };
    // The last argument is the adjustment's launch. With 0 the report ends at the totals. Each
    // value is difference times purchase price: AÇÚCAR -5 x 3 = -15,00 and CAFÉ 2 x 2 = 4,00. The
    // totals hold 5 + 10 + 3 = 18 booked and 12 + 1,5 = 13,5 counted; -18,00 adds up the losses
    // only, -15,00 and -3,00.
    const QStringList r40 = Relatorio(b, linhas, 40, 0);
    EXPECT_EQ(r40.mid(0, quarenta.size()), quarenta);
    EXPECT_EQ(r40.mid(quarenta.size()).join(u'\n'), u8c("0012 AÇÚCAR\n"
                                                        "          5           -          -5      -15,00\n"
                                                        "0010 CAFÉ\n"
                                                        "         10          12           2        4,00\n"
                                                        "0011 FARINHA\n"
                                                        "          -       1,500       1,500        6,00\n"
                                                        "0013 SAL\n"
                                                        "          3           -          -3       -3,00\n"
                                                        "----------- ----------- ----------- -----------\n"
                                                        "Total: 4 produtos\n"
                                                        "     18,000      13,500       30,00      -18,00"))
        << r40.join(u'\n').toStdString();
    // Any number will do for the launch here, since the test only looks at the line printed for
    // it.
    const QStringList r80 = Relatorio(b, linhas, 80, 123);
    EXPECT_EQ(r80.value(7), u"Produto                          Estoque     Inventario   Diferenca  Qde/Valor"_s);
    // 32 for the description, a space, and four columns of 11 with three spaces between them make
    // 80 exactly.
    EXPECT_EQ(r80.value(8), QString(32, u'-') + u" ----------- ----------- ----------- -----------"_s);
    EXPECT_EQ(r80.value(9), u8c("0012 AÇÚCAR                                5           -          -5      -15,00"));
    EXPECT_EQ(r80.value(13), QString(32, u'-') + u" ----------- ----------- ----------- -----------"_s);
    EXPECT_EQ(r80.value(14), u"Total: 4 produtos                     18,000      13,500       30,00      -18,00"_s);
    EXPECT_EQ(r80.value(15), u8c("*>Lançamento de Ajuste: ") + FuncoesGerais::MultID(123));
    for (const QString &l : r80) EXPECT_LE(l.size(), 80) << l.toStdString();
}

// Walks through the life of one count as an operator would, each step relying on the one before:
// open it, type a sheet, look at the position, close it. The modal dialogs block the call that
// opens them, so JanelaModal::Com gets the action and, separately, what to do inside the dialog.
TEST_P(BalancosDeEstoque, TheWindowOpensACountTakesASheetShowsThePositionAndCloses)
{
    CaixaDoBalanco &impressora = caixa(40);
    // No count open and the opening given up: no window.
    {
        JanelaModal::Com<T_fmDSLIBalancos_AB>([] { T_fmDSLIBalancos w; w.show(); },
                                              [](T_fmDSLIBalancos_AB *d) { d->buCancelar->click(); });
        EXPECT_EQ(inteiro(u8c("SELECT COUNT(*) FROM Balanços")), 0);
    }
    // A QPointer turns null if the window is deleted, so the checks and the clean-up further down
    // never touch a dead object.
    QPointer<T_fmDSLIBalancos> janela;
    JanelaModal::Com<T_fmDSLIBalancos_AB>(
        [&] {
            janela = new T_fmDSLIBalancos;
            janela->show();
        },
        [&](T_fmDSLIBalancos_AB *d) {
            EXPECT_FALSE(d->lcUnidade->isEnabled()) << "one branch, the local one";
            // Typing E in the list picks the sector by its first letter, ESTOQUE being the only
            // one.
            d->lcSetor->setFocus(Qt::OtherFocusReason);
            Teclado::Digita(u"E"_s);
            // The box is entered and left without typing, so the count takes the date the box
            // holds by itself.
            d->edDataDeEncerramento->setFocus(Qt::TabFocusReason);
            Teclado::Pressiona(Qt::Key_Tab);
            d->rbAlguns->setFocus(Qt::TabFocusReason);
            Teclado::Pressiona(Qt::Key_Space);
            d->buOK->click();
        });
    ASSERT_TRUE(janela);
    // A failed ASSERT leaves the test early; the guard deletes the window then too. Deleting a
    // null pointer does nothing.
    const auto apaga = qScopeGuard([&] { delete janela.data(); });
    TBalanco b;
    ASSERT_TRUE(Aberto(b)) << boxes().texts().join(u'\n').toStdString();
    EXPECT_EQ(b.Tipo, 2);
    ASSERT_EQ(impressora.impressos.size(), 1);
    // Only the beginning and the end are compared, because the date printed between them comes
    // from the dialog and is not known here.
    EXPECT_TRUE(impressora.impressos.first().startsWith(u8c("ABERTURA DE BALANÇO|Balanço: ") + FuncoesGerais::MultID(b.Codigo) +
                                                        u8c("\nUnidade: MATRIZ\nSetor..: ESTOQUE\nData...: ")))
        << impressora.impressos.first().toStdString();
    EXPECT_TRUE(impressora.impressos.first().endsWith(u8c("\nPreço..: Custo\nContagem de alguns produtos")));
    ASSERT_TRUE(janela->isVisible());
    EXPECT_EQ(janela->windowTitle(), u8c("Balanço: ") + FuncoesGerais::MultID(b.Codigo) + u8c(";Unidade: MATRIZ;Setor: ESTOQUE"));

    // A sheet typed with the keyboard, CAFÉ on two lines (the product, then its quantity),
    // then confirmed without printing.
    janela->activateWindow();
    // Without an active window the boxes get no keyboard focus, and both hasFocus() and the typed
    // keys would fail.
    ASSERT_TRUE(QTest::qWaitForWindowActive(janela));
    janela->edProduto->setFocus(Qt::TabFocusReason);
    for (const char *qde : {"7", "5"}) {
        ASSERT_TRUE(janela->edProduto->hasFocus());
        Teclado::DigitaTeclas(u"10"_s);
        Teclado::Pressiona(Qt::Key_Return);
        ASSERT_TRUE(janela->edQDE->hasFocus());
        // Selecting first makes the typed figure replace what the box already shows instead of
        // being added to it.
        janela->edQDE->selectAll();
        Teclado::DigitaTeclas(u8c(qde));
        Teclado::Pressiona(Qt::Key_Down);
    }
    // The answer is queued before the click because the question is asked while the click is still
    // being handled.
    boxes().answer(Funcoes::IDNO);
    janela->buOK->click();
    EXPECT_EQ(inteiro(u8c("SELECT COUNT(*) FROM Inventários")), 1) << boxes().texts().join(u'\n').toStdString();
    // 7 + 5 = 12 CAFÉ over the sheet.
    EXPECT_EQ(Funcoes::VarAsFloat(valor(u8c("SELECT SUM(QDE) FROM Inventários_Produtos"))), 12);

    // The position: the report without "Encerrar", nothing written.
    JanelaModal::Com<T_ImpressoraDoCaixa_TLView>([&] { janela->buPosicaoDoBalanco->click(); },
                                                 [](T_ImpressoraDoCaixa_TLView *v) {
                                                     EXPECT_FALSE(v->buOK->isVisible());
                                                     EXPECT_TRUE(v->reView->toPlainText().contains(u8c("0010 CAFÉ")));
                                                     v->buCancelar->click();
                                                 });
    ASSERT_TRUE(Aberto(b));
    // Closing: the report with "Encerrar", then the one with the adjustment.
    // The second report, with the adjustment, comes once "Encerrar" was pressed.
    QString fechado;
    // Remembers the first report, so that the timer does not take it for the second one.
    QPointer<QWidget> primeiro;
    QTimer vigia;
    vigia.setInterval(5);
    // The second report opens while the click on "Encerrar" is still running, so no code after
    // that click can reach it. The timer looks at the active modal window every 5 ms and ignores
    // the first report and anything not yet visible. It stops before closing the view, so it acts
    // once, and copies the text while the view still exists.
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        auto *w = qobject_cast<T_ImpressoraDoCaixa_TLView *>(QApplication::activeModalWidget());
        if (!w || !w->isVisible() || w == primeiro) return;
        vigia.stop();
        fechado = w->reView->toPlainText();
        w->buCancelar->click();
    });
    JanelaModal::Com<T_ImpressoraDoCaixa_TLView>([&] { janela->buEncerrar->click(); },
                                                 [&](T_ImpressoraDoCaixa_TLView *v) {
                                                     EXPECT_TRUE(v->buOK->isVisible());
                                                     EXPECT_EQ(v->buOK->text(), u"Encerrar"_s);
                                                     // The first report has to be known before the timer
                                                     // starts, and the timer has to run before the click,
                                                     // which may return only after the second report is
                                                     // closed.
                                                     primeiro = v;
                                                     vigia.start();
                                                     v->buOK->click();
                                                 });
    EXPECT_TRUE(fechado.contains(u8c("*>Lançamento de Ajuste: "))) << fechado.toStdString();
    // Lets events still queued by the closing run before the result is read.
    QTest::qWait(50);
    EXPECT_FALSE(Aberto(b));
    const qint32 ajuste = inteiro(u8c("SELECT MAX(LançamentoDeAjuste) FROM Balanços"));
    ASSERT_GT(ajuste, 0);
    // The local variable hides the method of the same name, hence this->.
    EXPECT_EQ(this->ajuste(ajuste), u"1:10:2"_s) << "only the counted product: 12 against 10";
}

// The blank line matters because a product typed over the previous line would replace it. Each
// case enters 7 CAFÉ, 2 AÇÚCAR and 3 SAL in its own way and must store the same three rows; "7*10"
// means seven of product 10.
TEST_P(BalancosDeEstoque, EachWayOfTypingASheetLineLeavesABlankLineForTheNextProduct)
{
    // A line is the product, Enter and its quantity, or "quantity*product" and Enter; either
    // way Down ends it and the next product goes into a new blank line.
    struct Caso {
        const char *nome;
        // A null quantity means it was already typed in the product box, so the quantity box is
        // left alone.
        QList<QPair<const char *, const char *>> linhas;   // product box, quantity box (none: skipped)
    };
    const QList<Caso> casos = {
        {"produto e quantidade", {{"10", "7"}, {"12", "2"}, {"13", "3"}}},
        {"quantidade*produto", {{"7*10", nullptr}, {"2*12", nullptr}, {"3*13", nullptr}}},
        {"misturadas", {{"7*10", nullptr}, {"12", "2"}, {"3*13", nullptr}}},
    };
    caixa(40);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Rows are removed from the sheets' lines up to the count, since each refers to the next.
        // With the count gone, abre() can open a new one for this case.
        conn().Execute(u8c("DELETE FROM Inventários_Produtos"));
        conn().Execute(u8c("DELETE FROM Inventários"));
        conn().Execute(u8c("DELETE FROM Balanços"));
        const TBalanco b = abre(1);
        // Finds the count just opened, so it shows directly, without the opening dialog.
        T_fmDSLIBalancos janela;
        janela.show();
        janela.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
        janela.edProduto->setFocus(Qt::TabFocusReason);
        for (const auto &[produto, qde] : c.linhas) {
            SCOPED_TRACE(produto);
            ASSERT_TRUE(janela.edProduto->hasFocus());
            ASSERT_TRUE(janela.edProduto->text().isEmpty()) << "a blank line for the next product";
            Teclado::DigitaTeclas(u8c(produto));
            Teclado::Pressiona(Qt::Key_Return);
            if (qde) {
                ASSERT_TRUE(janela.edQDE->hasFocus());
                janela.edQDE->selectAll();
                Teclado::DigitaTeclas(u8c(qde));
            }
            Teclado::Pressiona(Qt::Key_Down);
        }
        boxes().answer(Funcoes::IDNO);
        janela.buOK->click();
        const TSqlRows r = conn().Select(u8c("SELECT Produto, QDE FROM Inventários_Produtos ORDER BY Produto"));
        QStringList gravadas;
        for (const auto &row : r.rows) gravadas << row.value(0).toString() + u':' + QString::number(Funcoes::VarAsFloat(row.value(1)));
        EXPECT_EQ(gravadas.join(u' '), u"10:7 12:2 13:3"_s) << boxes().texts().join(u'\n').toStdString();
        EXPECT_EQ(b.Codigo, inteiro(u8c("SELECT Balanço FROM Inventários")));
        // Keeps one case's messages out of the failure text of the next.
        boxes().clear();
    }
}

// The same button is pressed twice, first with the supervisor refusing and then agreeing. The
// refusal must leave the count open; the agreement closes it, prints the cancellation and closes
// the window, while the sheet stays stored.
TEST_P(BalancosDeEstoque, GivingUpAsksASupervisorPrintsTheCancellationAndKeepsTheSheets)
{
    CaixaDoBalanco &impressora = caixa(40);
    const TBalanco b = abre(1);
    GravaInventario(b.Codigo, {}, {{10, 1}});
    QString direito;
    bool autoriza = false;
    // Stands in for the password dialog. It notes the right that was asked for and answers with
    // autoriza, which is captured by reference so that the test can change the answer between the
    // two clicks.
    fmDLSenha::SetSabeDaSenha([&](const QString &, const QString &, const QString &, const QString &d, fmDLSenha::TAutorizacao &) {
        direito = d;
        return autoriza;
    });
    T_fmDSLIBalancos janela;
    janela.show();
    ASSERT_TRUE(janela.isVisible());
    janela.buCancelarBalanco->click();
    EXPECT_EQ(direito, u"opEstoqueExc"_s);
    TBalanco ainda;
    EXPECT_TRUE(Aberto(ainda)) << "refused: nothing happens";
    autoriza = true;
    janela.buCancelarBalanco->click();
    EXPECT_FALSE(Aberto(ainda));
    // value(0) gives an empty text if nothing was printed, so the comparison fails cleanly.
    EXPECT_EQ(impressora.impressos.value(0), u8c("CANCELAMENTO DE BALANÇO|Balanço: ") + FuncoesGerais::MultID(b.Codigo) +
                                                 u8c(";Unidade: MATRIZ;Setor: ESTOQUE"));
    EXPECT_EQ(inteiro(u8c("SELECT COUNT(*) FROM Inventários WHERE Balanço = :B"), {b.Codigo}), 1);
    EXPECT_FALSE(janela.isVisible());
}

// Supplies the parameter the TEST_P cases run with; without it they would have no engine to run
// on.
INSTANTIATE_ENGINES(BalancosDeEstoque);
