// Stock documents without their windows, on both engines: the kinds by module number, line
// totals and quantities, the IPI of a stored line, the price check of purchases, the
// one-transaction save with its optimistic check and partial deliveries, the branch's single
// open quotation, the reopening of a closed document and the price updates after a purchase.
//
// Branch 1 with sector 1; supplier 5; products 10 (CAFÉ, whole units, bought at 2.00) and 11
// (FARINHA, sold in fractions).

#include "BytesImpressos.h"
#include "JanelaModal.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "SpoolDeTeste.h"
#include "StationProcess.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/db/Autorizacao.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesFinanceiras.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"
#include "records/FuncoesPedidos.h"
#include "core/values/Codec.h"
#include "printing/ImpressoraDoCaixa.h"
#include "printing/ImpressoraDoCaixaTexto.h"
#include "stock/MovimentoDeEstoque.h"
#include "security/Senhas.h"
#include "stock/fmDSMovimento.h"
#include "stock/fmDSMovimento__Desfazer.h"
#include "shell/ImpressoraDoCaixa.h"
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include "stock/fmDSMovimento__Funcoes.h"
#include "shell/Janelas.h"
#include "shell/dmVendas.h"
#include "shell/fmDLMyInputBox.h"
#include "core/db/DataBaseTransacoes.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <iostream>
#include <tuple>
#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>
#include <QtTest/QTest>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMenu>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace MovimentoDeEstoque;
using FuncoesGrava::TAInfoPedido_Produto;
using FuncoesGrava::TInfoPedido_Produto;

namespace {

// Narrow literals here hold UTF-8 bytes, so a text or SQL statement with accented names has to
// pass through this before it reaches Qt or the database.
QString u8t(const char *s) { return QString::fromUtf8(s); }

// The message of what f raises; empty when it raises nothing.
template <typename F> QString falha(F &&f)
{
    // Catches only Exception. Any other type passes through and fails the calling test, so an
    // unexpected kind of error never turns up as a message to compare. An Exception with an empty
    // message would look the same as no failure.
    try {
        f();
    } catch (const Exception &e) {
        return e.message();
    }
    return {};
}

// Base fixture of the tests below: it seeds one small branch and offers helpers that build
// documents in memory, save them, load them and read single values back. The derived fixtures add
// a printer, a window or a closed purchase and call this SetUp and TearDown from their own.
class DocumentosDeEstoque : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, as conn() is needed for the seeds. If it skipped or failed
        // fatally there may be no database to fill, so the rest is left out; the derived fixtures
        // repeat the check because a return here does not stop them.
        SchemaDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Constantes::InitConstantes();
        // The two products differ in Fracionado, 0 for 10 and 1 for 11, which the quantity check
        // relies on. Supplier 0 stands for none and supplier 5 is the one that entrada() uses. The
        // histórico with Tipo 200 is the one a saved quotation is expected to carry.
        for (const char *sql : {
                 "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'GERAL')",
                 "INSERT INTO Setores (Código, Descrição) VALUES (1, 'ESTOQUE')",
                 "INSERT INTO Fornecedores (Código, Nome) VALUES (0, 'NENHUM')",
                 "INSERT INTO Fornecedores (Código, Nome) VALUES (5, 'MOINHO SUL')",
                 "INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie) VALUES (1, 'DINHEIRO', 'DI', 1)",
                 "INSERT INTO PlanosDePagamento (Código, Descrição, FormaDePagamento) VALUES (1, 'À VISTA', 1)",
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Tipo) VALUES ('200', 'COTAÇÕES', '200', 1, 200)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra, Fracionado) "
                 "VALUES (10, 'CAFÉ', 'P', 1, 'UN', 'UN', 2, 0)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra, Fracionado) "
                 "VALUES (11, 'FARINHA', 'P', 1, 'KG', 'KG', 3, 1)",
             })
            conn().Execute(QString::fromUtf8(sql));
        // Settings are read through a cache that outlives a test. Without this a value kept from
        // an earlier test, such as Arredondar, could still rule here; tests that write a setting
        // call it again after writing.
        Funcoes::ResetConfig();
    }
    void TearDown() override
    {
        // The writers and readers keep statements built for this test's engine.
        FuncoesGrava::FinalizaFuncoesGrava();
        FuncoesInfo::FinalizaFuncoesInfo();
        FuncoesPedidos::FinalizaFuncoesPedidos();
        FuncoesFinanceiras::FinalizaFuncoesFinanceiras();
        // Comes last, so that the finalisers above let go of their statements while the base
        // fixture still stands. Googletest runs TearDown after a skipped or failed SetUp as well,
        // so all of this must cope with a fixture that was never filled.
        SchemaDatabaseTest::TearDown();
    }

    // First column of the first row. With no row, value(0) yields a default, null QVariant, so a
    // missing row and a NULL column look alike; the isNull checks below therefore ask about rows
    // known to exist.
    QVariant valor(const QString &sql, const QVariantList &params = {})
    {
        return conn().Select(sql, params).rows.value(0).value(0);
    }
    int inteiro(const QString &sql, const QVariantList &params = {}) { return Funcoes::VarAsInteger(valor(sql, params)); }
    // The column is read as a double and turned back into Currency, so amounts are compared as
    // Currency values and not as whatever text or number type an engine returns.
    Currency moeda(const QString &sql, const QVariantList &params = {})
    {
        return Currency::fromDouble(Funcoes::VarAsFloat(valor(sql, params)));
    }

    // Builds a line whose stored total includes the IPI, which is an amount for the whole line and
    // not a rate: 5 at 2.00 with an IPI of 1.50 gives 10.00 + 1.50 = 11.50. The product part comes
    // from TotalDaLinha and so follows the rounding setting in force at the call.
    static TInfoPedido_Produto linha(qint16 item, qint32 produto, double qde, const char *preco, const char *ipi = "0")
    {
        TInfoPedido_Produto l;
        l.Item = item;
        l.Produto = produto;
        l.Qde = qde;
        l.Fator = 1;
        l.Setor = 1;
        l.Preco = Currency::fromString(QString::fromUtf8(preco));
        l.IPI = Currency::fromString(QString::fromUtf8(ipi));
        l.PrecoTotal = TotalDaLinha(l.Preco, qde) + l.IPI;
        return l;
    }
    // An entry of the lines given, pending unless emitted.
    static TDocumento entrada(const TAInfoPedido_Produto &linhas, bool emitida = false)
    {
        // The requisition is dated a day back, so it never coincides with the emission that
        // emite() sets to the present moment. The kind is module 3, an entry; tests that need a
        // purchase change Tipo afterwards, which keeps the positive sign both kinds share.
        TDocumento d;
        d.Lancamento.Tipo = TipoDoModulo(3);
        d.Lancamento.Status = 512;
        d.Lancamento.Unidade = 1;
        d.Lancamento.Fornecedor = u"5"_s;
        d.Lancamento.DataDeRequisicao = TDateTime::now() - 1;
        d.Pedido.Natureza = NaturezaDoModulo(3);
        d.Pedido.Unidade = 1;
        d.Pedido.Setor = 1;
        d.Pedido.DataDaRequisicao = d.Lancamento.DataDeRequisicao;
        d.Linhas = linhas;
        // Sums line totals only. Encargos and Abatimento set by a test after this call are not
        // part of the value it leaves.
        for (const TInfoPedido_Produto &l : linhas) d.Lancamento.ValorDoLancamento += l.PrecoTotal;
        if (emitida) emite(d);
        return d;
    }
    // Closes the document in memory: a filled DataDeEmissao is what the tests take as closed. The
    // delivery takes the same instant as the emission, and the connection recorded is the one the
    // undo dialog later uses to find what this session closed. Nothing is written until the
    // document is saved.
    static void emite(TDocumento &d)
    {
        d.Lancamento.DataDeEmissao = TDateTime::now();
        d.Lancamento.ConexaoDaEmissao = Funcoes::InfoSessao().Sessao;
        d.Pedido.DataDaEntrega = d.Lancamento.DataDeEmissao;
    }
    static void valores(TDocumento &d)
    {
        // Starts again from zero because a loaded or built document already carries a value. After
        // 10 units at 2.00 are replaced by 7, adding to the old value would give 34.00 where the
        // lines are worth 14.00.
        d.Lancamento.ValorDoLancamento = Currency();
        for (const TInfoPedido_Produto &l : d.Linhas) d.Lancamento.ValorDoLancamento += l.PrecoTotal;
    }
    // Saves as a new document, with Modo left at its default. The parameter is a copy, so the code
    // given by the save is seen only in the return value and the caller's own document keeps the
    // code it had. Saving over a stored document needs Modo 2 and Carregado, which the tests set
    // themselves.
    qint32 grava(TDocumento d)
    {
        TGravacao g;
        g.Documento = d;
        Grava(g);
        return g.Documento.Lancamento.Codigo;
    }
    TDocumento carrega(qint32 codigo)
    {
        // A failed load is reported with its message but does not stop the test, since EXPECT goes
        // on; the caller then works with whatever Carrega left in the document.
        TDocumento d;
        QString erro;
        EXPECT_TRUE(Carrega(codigo, d, erro)) << erro.toStdString();
        return d;
    }
    QString quantidades(qint32 lancamento)
    {
        // Gives the stored lines as item:quantity pairs in item order, such as "1:1 2:1", so one
        // comparison checks which lines exist and how much each holds. It covers all orders of the
        // launch, and a launch without lines gives an empty string.
        QStringList r;
        const TSqlRows rows = conn().Select(u8t("SELECT PP.Item, PP.QDE FROM Pedidos_Produtos PP JOIN Pedidos P ON "
                                                "P.Código = PP.Pedido WHERE P.Lançamento = :L ORDER BY PP.Item"),
                                            {lancamento});
        for (const auto &row : rows.rows) r << row.value(0).toString() + u':' + QString::number(row.value(1).toDouble());
        return r.join(u' ');
    }
};

TEST_P(DocumentosDeEstoque, EachModuleHasItsTipoNameAndSign)
{
    struct Caso {
        int modulo;
        int tipo;
        const char *nome;
        int natureza;
    };
    // The sign is 1 for stock coming in, -1 for stock going out, and 0 for kinds that have no
    // single direction, such as a transfer. Modules 0 and 12 check the fallback: an unknown number
    // gives type 0, the name for invalid and sign 0, and raises nothing.
    for (const Caso &c : {Caso{0, 0, "Inválido", 0}, Caso{1, 201, "Compra", 1}, Caso{2, 16, "Venda", -1},
                          Caso{3, 205, "Entrada", 1}, Caso{4, 206, "Saída", -1}, Caso{5, 210, "Transferência", 0},
                          Caso{8, 215, "Inventário", 0}, Caso{9, 200, "Cotação", 0}, Caso{12, 0, "Inválido", 0}}) {
        SCOPED_TRACE(c.modulo);
        EXPECT_EQ(TipoDoModulo(c.modulo), c.tipo);
        EXPECT_EQ(NomeDoModulo(c.modulo), u8t(c.nome));
        EXPECT_EQ(NaturezaDoModulo(c.modulo), c.natureza);
    }
}

TEST_P(DocumentosDeEstoque, LineTotalsFollowTheRoundingSettingAndWholeUnitsRefuseFractions)
{
    for (bool arredonda : {false, true}) {
        // The setting changes the cents of 3 at 1.333, which is 3.999: rounding gives 4.00 and
        // cutting gives 3.99. The reset after the write is needed, or the second round would still
        // calculate with the cached value of the first.
        Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, u"Arredondar"_s, arredonda ? 1 : 0);
        Funcoes::ResetConfig();
        EXPECT_EQ(TotalDaLinha(Currency::fromString(u"1.333"_s), 3),
                  Currency::fromString(arredonda ? u"4.00"_s : u"3.99"_s));
    }
    // The refusal depends on the product and the value, not on the type of the argument: 2.0 is a
    // double and passes for the whole-unit product 10, while 2.5 is refused there and accepted for
    // product 11.
    EXPECT_EQ(falha([] { ValidaQuantidade(10, 2.5); }), u8t("O produto informado não aceita quantidade fracionada."));
    EXPECT_EQ(falha([] { ValidaQuantidade(10, 2.0); }), QString());
    EXPECT_EQ(falha([] { ValidaQuantidade(11, 2.5); }), QString());
}

TEST_P(DocumentosDeEstoque, TheIpiOfAStoredLineIsCountedOnceThroughReloadAndSave)
{
    // 5 at 2.00 plus 1.50 of IPI is stored as 11.50. This test has a single line in the database,
    // so the SELECTs need no condition.
    const qint32 codigo = grava(entrada({linha(1, 10, 5, "2.00", "1.50")}));
    EXPECT_EQ(moeda(u8t("SELECT PreçoTotal FROM Pedidos_Produtos")), Currency::fromString(u"11.50"_s));

    // The grid shows the total apart from the IPI, and the save adds the IPI again.
    TDocumento d = carrega(codigo);
    ASSERT_EQ(d.Linhas.size(), 1);
    // Taking the IPI out of the loaded total gives back 11.50 - 1.50 = 10.00. Adding the IPI to
    // the loaded total directly would store 13.00, and each further save would add another 1.50.
    EXPECT_EQ(TotalSemIPI(d.Linhas[0]), Currency::fromString(u"10.00"_s));
    TGravacao g;
    g.Modo = 2;
    // Carregado keeps the document exactly as it was read, as the save compares it with the stored
    // one; only Documento may be edited.
    g.Carregado = d;
    g.Documento = d;
    g.Documento.Linhas[0].PrecoTotal = TotalSemIPI(d.Linhas[0]) + d.Linhas[0].IPI;
    Grava(g);
    EXPECT_EQ(moeda(u8t("SELECT PreçoTotal FROM Pedidos_Produtos")), Currency::fromString(u"11.50"_s));
}

TEST_P(DocumentosDeEstoque, MissingQuantitiesComeFromTheLatestLoadedLinesOfTheProduct)
{
    // 10 requested, 7 delivered: 3 missing on the one line.
    TAInfoPedido_Produto f = Faltas({linha(1, 10, 10, "2.00")}, {linha(1, 10, 7, "2.00")});
    // The first argument is what was loaded and the second what is delivered now. The missing line
    // keeps its price and gets a new total, 3 at 2.00 = 6.00.
    ASSERT_EQ(f.size(), 1);
    EXPECT_EQ(f[0].Qde, 3);
    EXPECT_EQ(f[0].PrecoTotal, Currency::fromString(u"6.00"_s));
    // linha() sets only the product's code, so the name in the question has to be looked up from
    // the product's record.
    EXPECT_TRUE(PerguntaDasFaltas(f).startsWith(u8t("Nem todos os itens foram entregues.\r\n \r\nFalta:\r\n3 CAFÉ")));
    EXPECT_TRUE(PerguntaDasFaltas(f).endsWith(u8t("Você deseja manter esta diferença para baixá-la depois?")));

    // Two loaded lines of 5, one grid line of 7: the later line goes first, 3 stay on the earlier.
    f = Faltas({linha(1, 10, 5, "2.00"), linha(2, 10, 5, "2.00"), linha(3, 11, 1, "3.00")},
               {linha(1, 10, 7, "2.00"), linha(3, 11, 1, "3.00")});
    // The 7 delivered use up all 5 of item 2 and then 2 of item 1, which leaves 3 there. Product
    // 11 is matched in full and gives no line at all, so the list holds shortages only and never
    // lines of zero.
    ASSERT_EQ(f.size(), 1);
    EXPECT_EQ(f[0].Item, 1);
    EXPECT_EQ(f[0].Qde, 3);

    // The IPI of what is missing goes with it.
    f = Faltas({linha(1, 10, 10, "1.00", "2.00")}, {linha(1, 10, 5, "1.00")});
    ASSERT_EQ(f.size(), 1);
    // The IPI is shared out by quantity: 5 of 10 are missing, so half of 2.00 goes along. The
    // total is then 5 at 1.00 plus 1.00 = 6.00.
    EXPECT_EQ(f[0].IPI, Currency::fromString(u"1.00"_s));
    EXPECT_EQ(f[0].PrecoTotal, Currency::fromString(u"6.00"_s));

    // Delivering more than was asked, 12 for 10, is no shortage, and no negative quantity comes
    // out of it.
    EXPECT_TRUE(Faltas({linha(1, 10, 10, "2.00")}, {linha(1, 10, 12, "2.00")}).isEmpty());
}

TEST_P(DocumentosDeEstoque, ClosingAPartialDeliveryKeepsOrDropsTheRemainder)
{
    // Both rounds pass the same shortage list, and only ManterFaltas decides what becomes of it.
    // When kept, the delivered part closes under a new code and the pending document keeps the
    // rest; when dropped, the pending document itself is closed with what was delivered.
    for (bool manter : {true, false}) {
        SCOPED_TRACE(manter);
        const qint32 pendente = grava(entrada({linha(1, 10, 10, "2.00")}));
        TDocumento carregado = carrega(pendente);
        TGravacao g;
        g.Modo = 2;
        g.Carregado = carregado;
        g.Documento = carregado;
        // The order of steps matters: the delivered lines go in first, as the new value and the
        // shortages are both worked out from them. Faltas compares them with carregado, which must
        // still hold the 10 that were asked for.
        g.Documento.Linhas = {linha(1, 10, 7, "2.00")};
        emite(g.Documento);
        valores(g.Documento);
        g.FaltasMantidas = Faltas(carregado.Linhas, g.Documento.Linhas);
        g.ManterFaltas = manter;
        Grava(g);
        const qint32 fechado = g.Documento.Lancamento.Codigo;
        // The closed document has 7 at 2.00 = 14.00 in both rounds. Together with the 6.00 of the
        // kept remainder that makes up the 20.00 first requested.
        EXPECT_EQ(quantidades(fechado), u"1:7"_s);
        EXPECT_FALSE(valor(u8t("SELECT DataDeEmissão FROM Lançamentos WHERE Código = :C"), {fechado}).isNull());
        EXPECT_EQ(moeda(u8t("SELECT ValorDoLançamento FROM Lançamentos WHERE Código = :C"), {fechado}),
                  Currency::fromString(u"14.00"_s));
        if (manter) {
            EXPECT_NE(fechado, pendente);
            // The pending remainder holds 3, and its value is that of the 3.
            EXPECT_EQ(quantidades(pendente), u"1:3"_s);
            EXPECT_TRUE(valor(u8t("SELECT DataDeEmissão FROM Lançamentos WHERE Código = :C"), {pendente}).isNull());
            EXPECT_EQ(moeda(u8t("SELECT ValorDoLançamento FROM Lançamentos WHERE Código = :C"), {pendente}),
                      Currency::fromString(u"6.00"_s));
        } else {
            EXPECT_EQ(fechado, pendente);
        }
        // Lines go before orders and orders before documents, so no row is left pointing to a
        // parent already gone. The second round starts with empty tables.
        conn().Execute(u8t("DELETE FROM Pedidos_Produtos"));
        conn().Execute(u8t("DELETE FROM Pedidos"));
        conn().Execute(u8t("DELETE FROM Lançamentos"));
    }
}

TEST_P(DocumentosDeEstoque, TheLaterOfTwoSavesOfOnePendingDocumentIsRefused)
{
    const qint32 codigo = grava(entrada({linha(1, 10, 10, "2.00")}));
    // Both copies are read before either is saved, as two stations with the same document open
    // would hold them. The second save must be judged against what b read, not against what is
    // stored by then.
    const TDocumento a = carrega(codigo);
    const TDocumento b = carrega(codigo);
    const auto salva = [](const TDocumento &lido, double qde) {
        TGravacao g;
        g.Modo = 2;
        g.Carregado = lido;
        g.Documento = lido;
        g.Documento.Linhas = {linha(1, 10, qde, "2.00")};
        valores(g.Documento);
        Grava(g);
    };
    // The first save changes the stored document, so b's Carregado no longer matches it. The
    // refusal must be complete: both the line and the header value, 5 at 2.00 = 10.00, stay as the
    // first save left them.
    salva(a, 5);
    const QString erro = falha([&] { salva(b, 7); });
    EXPECT_TRUE(erro.contains(u8t("Lançamento modificado por outra conexão"))) << erro.toStdString();
    EXPECT_EQ(quantidades(codigo), u"1:5"_s);
    EXPECT_EQ(moeda(u8t("SELECT ValorDoLançamento FROM Lançamentos")), Currency::fromString(u"10.00"_s));

    // Read again, the later station saves over what the first wrote.
    salva(carrega(codigo), 7);
    EXPECT_EQ(quantidades(codigo), u"1:7"_s);
}

TEST_P(DocumentosDeEstoque, ADocumentDeletedElsewhereIsToldNotFatal)
{
    const qint32 codigo = grava(entrada({linha(1, 10, 10, "2.00")}));
    const TDocumento lido = carrega(codigo);
    // The rows are removed behind the back of lido, in the order lines, orders, documents, to
    // stand for another station's deletion.
    conn().Execute(u8t("DELETE FROM Pedidos_Produtos"));
    conn().Execute(u8t("DELETE FROM Pedidos"));
    conn().Execute(u8t("DELETE FROM Lançamentos"));

    TDocumento d;
    QString erro;
    // A document that is gone is an ordinary answer of Carrega, false with a message, and not an
    // exception; the window can tell the user and go on.
    EXPECT_FALSE(Carrega(codigo, d, erro));
    EXPECT_EQ(erro, u8t("Lançamento não encontrado"));

    // A dialog that still holds it cannot save it.
    TGravacao g;
    g.Modo = 2;
    g.Carregado = lido;
    g.Documento = lido;
    // To the save, a missing document counts as a changed one and gives the same conflict message.
    // The count after it makes sure that no order was written for a document that no longer
    // exists.
    erro = falha([&] { Grava(g); });
    EXPECT_TRUE(erro.contains(u8t("Lançamento modificado por outra conexão"))) << erro.toStdString();
    EXPECT_EQ(inteiro(u8t("SELECT COUNT(*) FROM Pedidos")), 0);
}

TEST_P(DocumentosDeEstoque, ABranchHasOneOpenQuotationWithOneOrderPerSupplier)
{
    // A codigo of 0 asks for a new quotation; the code of the open one adds an order to it. A
    // fornecedor of 0 makes the order the branch's own request, any other number a supplier's
    // quote.
    const auto cotacao = [](qint32 codigo, int fornecedor) {
        TDocumento d;
        d.Lancamento.Codigo = codigo;
        d.Lancamento.Unidade = 1;
        d.Pedido.Setor = 1;
        d.Pedido.DataDaRequisicao = TDateTime::now();
        d.Pedido.Vendedor = fornecedor;
        d.Linhas = {linha(1, 10, 8, "3.00")};
        return d;
    };
    // CotacaoAberta answers 0 when the branch has no open quotation, the same 0 that GravaCotacao
    // takes as a request to start one.
    EXPECT_EQ(CotacaoAberta(1), 0);
    TDocumento primeira = cotacao(0, 0);
    // The save fills the codes of both the document and its order in primeira, and the queries
    // below depend on them. A request is stored with status 1024 and a NULL Vendedor, not with
    // supplier 0.
    GravaCotacao(1, primeira);
    const qint32 codigo = primeira.Lancamento.Codigo;
    EXPECT_EQ(CotacaoAberta(1), codigo);
    EXPECT_EQ(inteiro(u8t("SELECT Status FROM Pedidos WHERE Código = :P"), {primeira.Pedido.Codigo}), 1024);
    EXPECT_TRUE(valor(u8t("SELECT Vendedor FROM Pedidos WHERE Código = :P"), {primeira.Pedido.Codigo}).isNull());
    EXPECT_EQ(inteiro(u8t("SELECT Tipo FROM Lançamentos")), 200);
    EXPECT_EQ(valor(u8t("SELECT Histórico FROM Lançamentos")).toString(), u"200"_s);

    // A second station that saw no open quotation either: refused, nothing written.
    TDocumento outra = cotacao(0, 0);
    // The save has to check again for an open quotation, since codigo 0 only tells what this
    // station saw when it looked. The counts show that neither a second document nor an order of
    // the first one was left behind.
    const QString erro = falha([&] { GravaCotacao(1, outra); });
    EXPECT_TRUE(erro.contains(u8t("Outra estação acaba de abrir a cotação desta unidade"))) << erro.toStdString();
    EXPECT_EQ(inteiro(u8t("SELECT COUNT(*) FROM Lançamentos")), 1);
    EXPECT_EQ(inteiro(u8t("SELECT COUNT(*) FROM Pedidos")), 1);

    // A supplier's quote is one more order; the header stays as it was.
    const QVariant edicao = valor(u8t("SELECT DataDeEdição FROM Lançamentos"));
    TDocumento quote = cotacao(codigo, 5);
    // The order of supplier 5 gets status 2048, which tells it apart from the request. The edit
    // date is compared before and after because a quote must not touch the header: a station that
    // has the quotation loaded would otherwise meet a false conflict.
    GravaCotacao(1, quote);
    EXPECT_EQ(quote.Lancamento.Codigo, codigo);
    EXPECT_EQ(inteiro(u8t("SELECT Status FROM Pedidos WHERE Código = :P"), {quote.Pedido.Codigo}), 2048);
    EXPECT_EQ(inteiro(u8t("SELECT Vendedor FROM Pedidos WHERE Código = :P"), {quote.Pedido.Codigo}), 5);
    EXPECT_EQ(valor(u8t("SELECT DataDeEdição FROM Lançamentos")), edicao);

    // Once closed, the branch may start a new one.
    conn().Execute(u8t("UPDATE Lançamentos SET DataDeEmissão = DataDaInclusão"));
    // A filled DataDeEmissão is what closes a quotation, for the search here and for the check
    // inside the save, so codigo 0 is accepted again and yields another code.
    EXPECT_EQ(CotacaoAberta(1), 0);
    TDocumento nova = cotacao(0, 0);
    GravaCotacao(1, nova);
    EXPECT_NE(nova.Lancamento.Codigo, codigo);
}

TEST_P(DocumentosDeEstoque, TheBrowserFindsStockDocumentsByStatePeriodAndBoundPayee)
{
    // Four documents, of which the default search may show one: entregue has its emission date,
    // cancelado has the lowest bit of its status set (512 + 1 = 513), and comanda has Tipo 17,
    // which is no stock kind.
    const qint32 pendente = grava(entrada({linha(1, 10, 1, "2.00")}));
    const qint32 entregue = grava(entrada({linha(1, 10, 1, "2.00")}, true));
    const qint32 cancelado = grava(entrada({linha(1, 10, 1, "2.00")}));
    conn().Execute(u8t("UPDATE Lançamentos SET Status = 513 WHERE Código = :C"), {cancelado});
    const qint32 comanda = grava(entrada({linha(1, 10, 1, "2.00")}));
    conn().Execute(u8t("UPDATE Lançamentos SET Tipo = 17 WHERE Código = :C"), {comanda});

    // SqlDaBusca returns the statement and fills params in the same call, so both must come from
    // one call and go to the query together.
    const auto busca = [](const TBusca &b) {
        QVariantList params;
        const QString sql = SqlDaBusca(b, params);
        DataBase::TConsultaAvulsa q(sql, params);
        QList<qint32> r;
        for (q->First(); !q->Eof(); q->Next()) r << q->FieldByName(u8t("Código"))->AsInteger();
        return r;
    };
    TBusca b;
    EXPECT_EQ(busca(b), QList<qint32>{pendente});
    b.TipoDeFavorecido = 2;
    b.Favorecido = u"5"_s;
    EXPECT_EQ(busca(b), QList<qint32>{pendente});
    // The payee reaches the statement as a parameter. A text that is not the code of a supplier
    // matches no document, and nothing in it can widen the condition to the other rows.
    for (const QString &outro : {u"6"_s, u"5) OR (1=1"_s, u"5' OR '1'='1"_s}) {
        b.Favorecido = outro;
        EXPECT_TRUE(busca(b).isEmpty()) << outro.toStdString();
    }
    // Without a period the delivered view lists every document, the pending ones last.
    b = TBusca();
    // cancelado and comanda stay out of this view too; only the state condition is lifted, not the
    // ones on kind and deletion.
    b.Pendentes = false;
    EXPECT_EQ(busca(b), (QList<qint32>{entregue, pendente}));
    // With a period set, a pending document drops out, as it has no emission date to fall inside
    // it. The same day given as both ends takes in what was emitted during that day, and the range
    // ending yesterday finds nothing.
    b.Competencia = 3;
    b.DataInicial = TDateTime::today();
    b.DataFinal = TDateTime::today();
    EXPECT_EQ(busca(b), QList<qint32>{entregue});
    b.DataInicial = TDateTime::today() - 3;
    b.DataFinal = TDateTime::today() - 1;
    EXPECT_TRUE(busca(b).isEmpty());
    // A fresh list, because the earlier searches had their own parameters. Without any filter the
    // statement carries a limit, so opening the browser on a large database stays bounded.
    QVariantList params;
    EXPECT_TRUE(SqlDaBusca(TBusca(), params).contains(u"LIMIT 1000"_s));
}

TEST_P(DocumentosDeEstoque, DeletingEscalatesFromTheLastItemToTheDocumentAndIsAudited)
{
    // Two lines on one order, so that the first deletion leaves the document alive and the second
    // has to take it whole. The account is there to show that the deletion reaches the money as
    // well.
    const qint32 codigo = grava(entrada({linha(1, 10, 1, "2.00"), linha(2, 11, 1, "3.00")}));
    conn().Execute(u8t("INSERT INTO Contas (Lançamento, Natureza, SP, ValorDaConta) VALUES (:L, -1, 1, 5)"), {codigo});
    const qint32 pedido = inteiro(u8t("SELECT Código FROM Pedidos"));
    // These texts go into the audit row. auditorias() counts by the same procedure name, so the
    // two must stay equal.
    fmDLSenha::TAutorizacao a;
    a.Procedimento = u8t("Exclusão");
    a.Mensagem = u8t("EXCLUSÃO");
    const auto status = [&] { return inteiro(u8t("SELECT Status FROM Lançamentos WHERE Código = :C"), {codigo}); };
    const auto auditorias = [&] { return inteiro(u8t("SELECT COUNT(*) FROM Auditoria WHERE Procedimento2 = 'Exclusão'")); };

    // EscalaExclusao takes the order and the item by reference and sets them to 0 when the
    // deletion has to grow: item 0 means the whole order, order 0 the whole document. With two
    // lines present, item 1 stays as it is.
    qint32 p = pedido;
    qint16 i = 1;
    EscalaExclusao(codigo, p, i);
    EXPECT_EQ(p, pedido);
    EXPECT_EQ(i, 1);
    Exclui(codigo, p, i, status(), a);
    EXPECT_EQ(quantidades(codigo), u"2:1"_s);
    EXPECT_TRUE(valor(u8t("SELECT DataDeEmissão FROM Lançamentos")).isNull());

    // Closed meanwhile by another station: nothing changes, no audit row stays.
    const int lido = status();
    conn().Execute(u8t("UPDATE Lançamentos SET DataDeEmissão = DataDaInclusão"));
    i = 2;
    EscalaExclusao(codigo, p, i);
    // Item 2 is now the last of the only order, so both numbers fall to 0. They are not set again
    // before the final deletion below, which therefore works on the whole document.
    EXPECT_EQ(i, 0);
    EXPECT_EQ(p, 0);
    const QString erro = falha([&] { Exclui(codigo, p, i, lido, a); });
    EXPECT_TRUE(erro.contains(u8t("Lançamento modificado por outra conexão"))) << erro.toStdString();
    EXPECT_EQ(quantidades(codigo), u"2:1"_s);
    // Still the one row of the first deletion: the audit belongs to the same transaction as the
    // deletion, and a refused attempt leaves no trace of it.
    EXPECT_EQ(auditorias(), 1);

    // The last item takes the whole document.
    conn().Execute(u8t("UPDATE Lançamentos SET DataDeEmissão = NULL"));
    Exclui(codigo, p, i, status(), a);
    // A deleted document stays as a row. Its lines go, the lowest status bit marks it, it gets an
    // emission date so that it is no longer pending, and the sign of its orders and accounts
    // becomes 0, so that they stop counting.
    EXPECT_EQ(quantidades(codigo), QString());
    EXPECT_EQ(status() & 1, 1);
    EXPECT_FALSE(valor(u8t("SELECT DataDeEmissão FROM Lançamentos")).isNull());
    EXPECT_EQ(inteiro(u8t("SELECT Natureza FROM Pedidos")), 0);
    EXPECT_EQ(inteiro(u8t("SELECT Natureza FROM Contas")), 0);
    EXPECT_EQ(auditorias(), 2);
}

// A station process: saves the one pending entry (LANCAMENTO) read before the start with its
// role's quantity, or starts the branch's quotation (COTACAO); it prints whether it was saved
// or refused as a conflict, and any other failure fails it.
TEST(DocumentosDeEstoqueStation, Saves)
{
    // A plain TEST that the test below starts by name in processes of its own. In an ordinary run
    // of the binary it has no station around it and skips itself.
    if (!Station::Active()) GTEST_SKIP() << "only as a station process";
    StationSession sessao;
    Constantes::InitConstantes();
    const qint32 lancamento = Station::Var(u"LANCAMENTO"_s).toInt();
    TDocumento lido;
    QString erro;
    if (lancamento > 0) {
        // The load has to happen before WaitForStart. Both stations then hold the same state when
        // they are released, so whichever saves second is sure to be out of date.
        ASSERT_TRUE(Carrega(lancamento, lido, erro)) << erro.toStdString();
    }
    ASSERT_TRUE(Station::WaitForStart());
    // The work runs inside a lambda so that a conflict becomes a text and not the end of the
    // process. Only Exception is caught; another type fails this process and, through Finish(),
    // the test that started it.
    const QString falha = [&] {
        try {
            if (lancamento > 0) {
                TGravacao g;
                g.Modo = 2;
                g.Carregado = lido;
                g.Documento = lido;
                // Each role writes its own quantity, so the parent can tell from the stored line
                // which save survived.
                g.Documento.Linhas[0].Qde = Station::Role() == 1 ? 5 : 7;
                Grava(g);
            } else {
                TDocumento c;
                c.Lancamento.Unidade = 1;
                c.Pedido.Setor = 1;
                c.Pedido.DataDaRequisicao = TDateTime::now();
                TInfoPedido_Produto l;
                l.Item = 1;
                l.Produto = 10;
                l.Qde = 8;
                l.Fator = 1;
                l.Setor = 1;
                c.Linhas = {l};
                GravaCotacao(1, c);
            }
        } catch (const Exception &e) {
            return e.message();
        }
        return QString();
    }();
    // The parent reads these lines back: it looks for the first word, takes the role number from
    // before the colon and the result from the last word. A change of wording here has to be made
    // there too.
    if (falha.isEmpty()) std::cout << "estação " << Station::Role() << ": gravou" << std::endl;
    else {
        // Losing is allowed for these two reasons only. A lock timeout or any other database error
        // in the losing station counts as a failure.
        EXPECT_TRUE(falha.contains(u8t("Lançamento modificado por outra conexão")) ||
                    falha.contains(u8t("Outra estação acaba de abrir a cotação")))
            << falha.toStdString();
        std::cout << "estação " << Station::Role() << ": recusada" << std::endl;
    }
    // Releases the prepared statements while sessao is still alive; its destructor runs only when
    // the test body ends.
    FuncoesGrava::FinalizaFuncoesGrava();
    FuncoesInfo::FinalizaFuncoesInfo();
}

TEST_P(DocumentosDeEstoque, TwoStationsSavingAtOnceLeaveOneSaveAndOneConflict)
{
    const qint32 pendente = grava(entrada({linha(1, 10, 10, "2.00")}));
    // The first round lets both stations save the same stored document; the second passes 0, and
    // both try to open the branch's quotation. The pending entry stays in the database, so the
    // second round counts by Tipo and Status.
    for (const qint32 lancamento : {pendente, 0}) {
        SCOPED_TRACE(lancamento);
        // A new barrier for each round. Both processes are started first and released together,
        // which puts the two saves as close in time as possible.
        StationBarrier largada;
        std::vector<std::unique_ptr<StationProcess>> estacoes;
        for (int e = 1; e <= 2; ++e) {
            estacoes.push_back(std::make_unique<StationProcess>(u"DocumentosDeEstoqueStation.Saves"_s,
                                                                db().connectionString(), e,
                                                                QMap<QString, QString>{{u"LANCAMENTO"_s, QString::number(lancamento)}},
                                                                &largada));
            estacoes.back()->Start();
        }
        EXPECT_TRUE(largada.Release(2));
        int gravaram = 0, recusadas = 0, vencedora = 0;
        for (auto &p : estacoes) {
            // A refused station still ends well, because it expects its conflict. A failed
            // Finish() therefore means something other than losing, and its output is shown.
            EXPECT_TRUE(p->Finish()) << qPrintable(p->Output());
            for (const QString &l : p->Output().split(u'\n')) {
                if (!l.startsWith(u8t("estação"))) continue;
                if (l.endsWith(u"gravou"_s)) {
                    ++gravaram;
                    // For "estação 2: gravou" the second word is "2:", and cutting its last
                    // character leaves the role number 2. Other lines of the process output, such
                    // as those of googletest, are passed over by the check on the first word.
                    vencedora = l.section(u' ', 1, 1).chopped(1).toInt();
                }
                if (l.endsWith(u"recusada"_s)) ++recusadas;
            }
        }
        EXPECT_EQ(gravaram, 1);
        EXPECT_EQ(recusadas, 1);
        if (lancamento > 0) {
            // The stored quantity must be that of the station which reported success. Any other
            // value would mean that the refused save left something behind or that the winner was
            // overwritten.
            EXPECT_EQ(quantidades(pendente), vencedora == 1 ? u"1:5"_s : u"1:7"_s);
        } else {
            EXPECT_EQ(inteiro(u8t("SELECT COUNT(*) FROM Lançamentos WHERE Tipo = 200")), 1);
            EXPECT_EQ(inteiro(u8t("SELECT COUNT(*) FROM Pedidos WHERE Status = 1024")), 1);
        }
    }
}

// Adds a closed purchase with a payment plan and accounts of three origins, which the reopening
// has to tell apart by their SP column.
class ReaberturaDeDocumentos : public DocumentosDeEstoque {
protected:
    qint32 compraFechada()
    {
        // Built as an emitted entry and then turned into a purchase. Its value is 10 at 2.00 =
        // 20.00, and the three accounts below add up to it: 15 with SP 1, 3 with no SP and 2 with
        // SP 200. The first two belong to the closing; the one with SP 200 must survive a
        // reopening.
        TDocumento d = entrada({linha(1, 10, 10, "2.00")}, true);
        d.Lancamento.Tipo = TipoDoModulo(1);
        const qint32 codigo = grava(d);
        for (const char *sql : {
                 "INSERT INTO Lançamentos_PlanosDePagamento (Lançamento, SP, PlanoDePagamento, ValorPago) VALUES (:L, 1, 1, 20)",
                 "INSERT INTO Contas (Lançamento, Natureza, SP, ValorDaConta) VALUES (:L, -1, 1, 15)",
                 "INSERT INTO Contas (Lançamento, Natureza, SP, ValorDaConta) VALUES (:L, -1, NULL, 3)",
                 "INSERT INTO Contas (Lançamento, Natureza, SP, ValorDaConta) VALUES (:L, -1, 200, 2)",
             })
            conn().Execute(QString::fromUtf8(sql), {codigo});
        return codigo;
    }
    int auditorias() { return inteiro(u8t("SELECT COUNT(*) FROM Auditoria WHERE Procedimento2 = 'Reabertura'")); }
};

TEST_P(ReaberturaDeDocumentos, ReopeningCancelsTheAccountsOfTheClosingOnly)
{
    const qint32 codigo = compraFechada();
    Reabre(codigo, u"REABERTURA\nMotivo: erro"_s);
    // Reopening undoes what emite() set, on the document and on its order alike, and removes the
    // payment plan rows. The accounts of the closing are kept as rows with sign 0 and status 1,
    // while the one with SP 200 keeps its sign of -1.
    EXPECT_TRUE(valor(u8t("SELECT DataDeEmissão FROM Lançamentos WHERE Código = :C"), {codigo}).isNull());
    EXPECT_TRUE(valor(u8t("SELECT DataDaEntrega FROM Pedidos")).isNull());
    EXPECT_EQ(inteiro(u8t("SELECT COUNT(*) FROM Lançamentos_PlanosDePagamento")), 0);
    EXPECT_EQ(inteiro(u8t("SELECT COUNT(*) FROM Contas WHERE Natureza = 0 AND Status = 1")), 2);
    EXPECT_EQ(inteiro(u8t("SELECT Natureza FROM Contas WHERE SP = 200")), -1);
    EXPECT_EQ(auditorias(), 1);

    // Reopened already: the second station finds nothing, and no audit row stays of it.
    const QString erro = falha([&] { Reabre(codigo, u"outra"_s); });
    // The second call looks for a closed document and there is none left. Its error also takes
    // back the audit row, so the count stays at one.
    EXPECT_TRUE(erro.contains(u8t("Registro não encontrado."))) << erro.toStdString();
    EXPECT_EQ(auditorias(), 1);
}

TEST_P(ReaberturaDeDocumentos, APaidAccountOrALaunchOfTheSalesIsRefusedBeforeAnyWrite)
{
    const qint32 codigo = compraFechada();
    conn().Execute(u8t("UPDATE Contas SET DataDePagamento = DataDaInclusão WHERE SP IS NULL"));
    // The account without SP is the paid one. Its code is needed because the message names the
    // account that blocks the reopening.
    const qint32 paga = inteiro(u8t("SELECT Código FROM Contas WHERE SP IS NULL"));
    QString erro = falha([&] { Reabre(codigo, u"x"_s); });
    EXPECT_TRUE(erro.contains(u8t("a conta ") + Funcoes::MultID(paga) + u8t(" deste lançamento já foi paga")))
        << erro.toStdString();
    EXPECT_FALSE(valor(u8t("SELECT DataDeEmissão FROM Lançamentos WHERE Código = :C"), {codigo}).isNull());
    // Not even the unpaid account with SP 1 was cancelled: one paid account stops the whole
    // reopening, with the document still closed and no audit row written.
    EXPECT_EQ(inteiro(u8t("SELECT COUNT(*) FROM Contas WHERE Natureza = 0")), 0);
    EXPECT_EQ(auditorias(), 0);

    // The payment is cleared along with the change of kind, so the Tipo is the only reason left to
    // refuse.
    conn().Execute(u8t("UPDATE Lançamentos SET Tipo = 17"));
    conn().Execute(u8t("UPDATE Contas SET DataDePagamento = NULL"));
    erro = falha([&] { Reabre(codigo, u"x"_s); });
    EXPECT_TRUE(erro.contains(u8t("não é um documento de estoque"))) << erro.toStdString();
    EXPECT_FALSE(valor(u8t("SELECT DataDeEmissão FROM Lançamentos WHERE Código = :C"), {codigo}).isNull());
    EXPECT_EQ(auditorias(), 0);
}

TEST_P(DocumentosDeEstoque, APurchaseKeepsThePricesOfProductAndSupplier)
{
    // A price above zero is stored for the product and for the pair of product and supplier. A
    // price of 0 is stored as NULL in both places, and it replaces the 3 that product 11 was
    // seeded with.
    AtualizaPrecos(u"5"_s, {linha(1, 10, 1, "2.50"), linha(2, 11, 1, "0")});
    EXPECT_EQ(moeda(u8t("SELECT PreçoDeCompra FROM Produtos WHERE Código = 10")), Currency::fromString(u"2.50"_s));
    EXPECT_TRUE(valor(u8t("SELECT PreçoDeCompra FROM Produtos WHERE Código = 11")).isNull());
    EXPECT_EQ(moeda(u8t("SELECT Preço FROM Produtos_Fornecedores WHERE Produto = 10 AND Fornecedor = 5")),
              Currency::fromString(u"2.50"_s));
    EXPECT_EQ(inteiro(u8t("SELECT Status FROM Produtos_Fornecedores WHERE Produto = 10")), 0);
    EXPECT_TRUE(valor(u8t("SELECT Preço FROM Produtos_Fornecedores WHERE Produto = 11")).isNull());

    AtualizaPrecos(u"5"_s, {linha(1, 10, 1, "2.75")});
    // The second purchase updates the existing row of product 10. The count stays at 2, one row
    // for each of the two products bought before.
    EXPECT_EQ(inteiro(u8t("SELECT COUNT(*) FROM Produtos_Fornecedores")), 2);
    EXPECT_EQ(moeda(u8t("SELECT Preço FROM Produtos_Fornecedores WHERE Produto = 10")), Currency::fromString(u"2.75"_s));

    // Supplier "0" (none) and a code that is no number touch only the product.
    for (const QString &f : {u"0"_s, u"5) OR (1=1"_s}) {
        AtualizaPrecos(f, {linha(1, 10, 1, "3.00")});
        // Only the product's own price moves to 3.00. The supplier row keeps the 2.75 of the last
        // purchase that had a usable supplier code.
        EXPECT_EQ(moeda(u8t("SELECT PreçoDeCompra FROM Produtos WHERE Código = 10")), Currency::fromString(u"3.00"_s));
        EXPECT_EQ(moeda(u8t("SELECT Preço FROM Produtos_Fornecedores WHERE Produto = 10")),
                  Currency::fromString(u"2.75"_s));
    }
}

TEST_P(DocumentosDeEstoque, APriceRiseOfTheToleranceNeedsAnAuthorisationAndAFallIsTold)
{
    const Currency dois = Currency::fromString(u"2.00"_s);
    struct Caso {
        const char *preco;
        double tolerancia;
        TReajuste esperado;
    };
    // The limit itself counts in both directions: from 2.00, 2.20 is a rise of exactly 10% and
    // 1.80 a fall of exactly 10%, while 2.19 and 1.81 are 9.5% away and pass. With 0.5 even one
    // cent, 2.01, is a rise. A tolerance of 0 turns the check off, so 9.00 passes as well.
    for (const Caso &c : {Caso{"2.20", 10, TReajuste::Aumento}, Caso{"2.19", 10, TReajuste::Nenhum},
                          Caso{"1.80", 10, TReajuste::Reducao}, Caso{"1.81", 10, TReajuste::Nenhum},
                          Caso{"2.01", 0.5, TReajuste::Aumento}, Caso{"2.00", 0.5, TReajuste::Nenhum},
                          Caso{"9.00", 0, TReajuste::Nenhum}}) {
        SCOPED_TRACE(c.preco);
        EXPECT_EQ(AvaliaPreco(10, u8t("CAFÉ"), Currency::fromString(QString::fromUtf8(c.preco)), dois, c.tolerancia).Reajuste,
                  c.esperado);
    }
    const TAvaliacaoDoPreco queda = AvaliaPreco(10, u8t("CAFÉ"), Currency::fromString(u"1.80"_s), dois, 10);
    // A fall is told with the percentage, its sign and the difference of 0,20; a rise shows its
    // percentage with four decimals. The amounts are in Brazilian format, with a decimal comma.
    EXPECT_TRUE(queda.Mensagem.startsWith(u8t("O produto CAFÉ\r\nsofreu uma diminuição de preço de -10,00% ")))
        << queda.Mensagem.toStdString();
    EXPECT_TRUE(queda.Mensagem.endsWith(u8t("0,20."))) << queda.Mensagem.toStdString();
    const TAvaliacaoDoPreco alta = AvaliaPreco(10, u8t("CAFÉ"), Currency::fromString(u"2.20"_s), dois, 10);
    EXPECT_TRUE(alta.Mensagem.contains(u8t(" CAFÉ\r\nReajuste: de "))) << alta.Mensagem.toStdString();
    EXPECT_TRUE(alta.Mensagem.endsWith(u8t("(10,0000%)"))) << alta.Mensagem.toStdString();
    // Never bought: any price is a rise.
    EXPECT_EQ(AvaliaPreco(10, u8t("CAFÉ"), Currency::fromString(u"0.01"_s), Currency(), 10).Reajuste, TReajuste::Aumento);
}

TEST_P(DocumentosDeEstoque, TheQuotationPlanTakesTheCheapestQuotesByExactPriceThenSupplier)
{
    using fmDSMovimento__Funcoes::TPedidoImpresso;
    // Makes an order in memory only, without saving. A fornecedor of 0 marks it as the request
    // that says how much is wanted; the others are quotes. All lines are of product 10, so the
    // quotes compete with one another.
    const auto pedido = [](qint32 codigo, qint32 fornecedor, std::initializer_list<std::pair<double, const char *>> linhas) {
        TPedidoImpresso p;
        p.Pedido.Codigo = codigo;
        p.Pedido.Vendedor = fornecedor;
        qint16 item = 0;
        for (const auto &[qde, preco] : linhas) {
            TInfoPedido_Produto l;
            l.Item = ++item;
            l.Produto = 10;
            l.Qde = qde;
            l.Preco = Currency::fromString(QString::fromUtf8(preco));
            l.PrecoTotal = l.Preco * Currency::fromDouble(qde);
            p.Linhas << l;
        }
        return p;
    };
    // Flattens the plan to supplier:quantity@price entries in the order the plan gives them, so
    // the expected strings check the choice, the cut quantities and the sequence at once.
    const auto plano = [](const QList<TPedidoImpresso> &pedidos) {
        QStringList r;
        for (const TPedidoImpresso &p : fmDSMovimento__Funcoes::PlanoDeCompra(pedidos))
            for (const TInfoPedido_Produto &l : p.Linhas)
                r << QString::number(p.Pedido.Vendedor) + u':' + QString::number(l.Qde) + u'@' + l.Preco.toString();
        return r.join(u' ');
    };
    // 5 at 3.00, 5 at 2.50 and 10 at 2.75 for 8: the 2.50 whole and the 2.75 cut to 3.
    EXPECT_EQ(plano({pedido(1, 0, {{8, "0"}}), pedido(2, 5, {{5, "3.00"}}), pedido(3, 6, {{5, "2.50"}}),
                     pedido(4, 7, {{10, "2.75"}})}),
              u"6:5@2.5 7:3@2.75"_s);
    // Prices within one quarter still compare exactly; equal prices go to the lower supplier.
    EXPECT_EQ(plano({pedido(1, 0, {{4, "0"}}), pedido(2, 7, {{4, "2.60"}}), pedido(3, 9, {{4, "2.50"}})}), u"9:4@2.5"_s);
    // At the same price supplier 7 comes before 9, although its quote was passed later. The result
    // does not depend on the order in which the quotes are read.
    EXPECT_EQ(plano({pedido(1, 0, {{4, "0"}}), pedido(2, 9, {{4, "2.50"}}), pedido(3, 7, {{4, "2.50"}})}), u"7:4@2.5"_s);
    // No request order: every quote as it is.
    EXPECT_EQ(plano({pedido(2, 7, {{4, "2.60"}}), pedido(3, 9, {{4, "2.50"}})}), u"7:4@2.6 9:4@2.5"_s);
}

// Adds a cash printer that writes plain text to a file in a test spool folder, so a test can read
// back what a voucher printed.
class ImpressaoDeDocumentos : public DocumentosDeEstoque {
protected:
    void SetUp() override
    {
        DocumentosDeEstoque::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The spool comes first, since arquivo() builds its path from the spool's folder and the
        // printer below is given that path.
        ASSERT_TRUE(spool_.Instala());
        conn().Execute(u8t("INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie) VALUES (4, 'BOLETO', 'BO', 4)"));
        caixa_ = std::make_unique<TImpressoraDoCaixa_MT>(1, 0, arquivo() + u";DRIVER=TEXT;COLUNAS=40;CODEPAGE=850"_s, 1);
        // Starts without an output file, so that the first impresso() of a test sees only what the
        // test itself printed.
        QFile::remove(arquivo());
    }
    void TearDown() override
    {
        // The printer goes before the spool whose folder holds its file. Resetting is harmless
        // when SetUp stopped early or when a test has moved the printer elsewhere.
        caixa_.reset();
        spool_.Desinstala();
        DocumentosDeEstoque::TearDown();
    }
    QString arquivo() const { return spool_.Pasta() + u"/caixa.prn"_s; }
    QString impresso()
    {
        // Decodes with the same code page 850 that the printer was set up with, and then deletes
        // the file. Each call therefore returns only what was printed since the last one, and an
        // empty text when nothing was.
        const QString t = SingleByteCodec::forCodePage(850).decode(LeBytes(arquivo()));
        QFile::remove(arquivo());
        return t;
    }
    SpoolDeTeste spool_;
    std::unique_ptr<TCustomImpressoraDoCaixa> caixa_;
};

TEST_P(ImpressaoDeDocumentos, AVoucherShowsTheLinesAndTheAccountsOrASignatureLine)
{
    TDocumento d = entrada({linha(1, 10, 5, "2.00"), linha(2, 11, 1.5, "3.00")}, true);
    d.Lancamento.Tipo = TipoDoModulo(1);
    const qint32 compra = grava(d);
    // The answers are used up in order: Yes for the first voucher and No for the second. Each
    // printing asks once, so a new question in the code would shift the answers.
    ScriptedMessageBoxes::current().answer({Funcoes::IDYES, Funcoes::IDNO});
    fmDSMovimento__Funcoes::ImprimirLancamento(compra, 0, caixa_.get());
    QString t = impresso();
    EXPECT_EQ(ScriptedMessageBoxes::current().last().text, u8t("Você deseja emitir o relatório de Compra?"));
    EXPECT_TRUE(t.contains(u8t("CAFÉ"))) << t.toStdString();
    EXPECT_TRUE(t.contains(u8t("FARINHA"))) << t.toStdString();
    // Without accounts the voucher ends in a line to be signed. Once the account of 14.50 exists,
    // which is 5 at 2.00 plus 1.5 at 3.00, the table of accounts takes its place.
    EXPECT_TRUE(t.contains(u8t("RESPONSÁVEL"))) << t.toStdString();

    conn().Execute(u8t("INSERT INTO Contas (Lançamento, Natureza, SP, FormaDePagamento, ValorDaConta, DataDeVencimento) "
                       "VALUES (:L, -1, 1, 4, 14.50, '2026-12-20 00:00:00')"),
                   {compra});
    fmDSMovimento__Funcoes::ImprimirLancamento(compra, 0, caixa_.get());
    EXPECT_TRUE(impresso().isEmpty()) << "No: nothing printed";
    ScriptedMessageBoxes::current().answer(Funcoes::IDYES);
    fmDSMovimento__Funcoes::ImprimirLancamento(compra, 0, caixa_.get());
    t = impresso();
    // The table is 48 columns wide: a 40-column printer wraps it.
    EXPECT_TRUE(t.contains(u8t("Conta      FP Vencimento Valor        Pa"))) << t.toStdString();
    // The expected pieces end at column 40, where the printer breaks the row; the rest of the 48
    // columns goes on the next line.
    EXPECT_TRUE(t.contains(u8t("    10.001 BO 20/12/2026        14,50 <P"))) << t.toStdString();
    EXPECT_FALSE(t.contains(u8t("RESPONSÁVEL"))) << t.toStdString();

    conn().Execute(u8t("UPDATE Lançamentos SET Status = 513"));
    EXPECT_EQ(falha([&] { fmDSMovimento__Funcoes::ImprimirLancamento(compra, 0, caixa_.get()); }),
              u8t("Desculpe, lançamento excluído."));
    // The refusal comes before any output, so a deleted document leaves no half-printed voucher.
    EXPECT_TRUE(impresso().isEmpty());
}

TEST_P(ImpressaoDeDocumentos, AQuotationPrintsItsPurchasePlanAndManufacturingItsTwoGroups)
{
    conn().Execute(u8t("INSERT INTO Fornecedores (Código, Nome) VALUES (6, 'GRANJA NORTE'), (7, 'ARMAZÉM LESTE')"));
    TDocumento c;
    c.Lancamento.Unidade = 1;
    c.Pedido.Setor = 1;
    c.Pedido.DataDaRequisicao = TDateTime::now();
    c.Linhas = {linha(1, 10, 8, "0")};
    // The save puts the new code into c. The copies made below carry it along, and so each of them
    // adds an order to this quotation where a code of 0 would be refused.
    GravaCotacao(1, c);
    for (const auto &[fornecedor, qde, preco] : {std::tuple{5, 5.0, "3.00"}, {6, 5.0, "2.50"}, {7, 10.0, "2.75"}}) {
        TDocumento q = c;
        // Starts the order afresh, because the copy holds the code of the request already saved.
        // Only the document's code is to be shared between the quotes.
        q.Pedido = FuncoesGrava::TInfoPedido();
        q.Pedido.Setor = 1;
        q.Pedido.DataDaRequisicao = TDateTime::now();
        q.Pedido.Vendedor = fornecedor;
        q.Linhas = {linha(1, 10, qde, preco)};
        GravaCotacao(1, q);
    }
    ScriptedMessageBoxes::current().answer(Funcoes::IDYES);
    fmDSMovimento__Funcoes::ImprimirLancamento(c.Lancamento.Codigo, 0, caixa_.get());
    const QString t = impresso();
    // The plan for 8 units is 5 at 2.50 = 12.50 and 3 at 2.75 = 8.25, cheapest first. The quote at
    // 3.00 is not needed, so its supplier does not appear.
    EXPECT_FALSE(t.contains(u8t("MOINHO SUL"))) << "the 3.00 quote is dropped\n" << t.toStdString();
    EXPECT_TRUE(t.contains(u8t("GRANJA NORTE"))) << t.toStdString();
    EXPECT_TRUE(t.contains(u8t("ARMAZÉM LESTE"))) << t.toStdString();
    EXPECT_LT(t.indexOf(u8t("GRANJA NORTE")), t.indexOf(u8t("ARMAZÉM LESTE"))) << t.toStdString();
    EXPECT_TRUE(t.contains(u8t("0010 CAFÉ         5      2,50      12,50"))) << t.toStdString();
    EXPECT_TRUE(t.contains(u8t("0010 CAFÉ         3      2,75       8,25"))) << t.toStdString();

    // Manufacturing: what is made, then what it takes.
    TDocumento f = entrada({linha(1, 10, 2, "2.00")}, true);
    f.Lancamento.Tipo = TipoDoModulo(6);
    f.Pedido.Natureza = 1;
    const qint32 fabricacao = grava(f);
    FuncoesGrava::TInfoPedido saida;
    saida.Lancamento = fabricacao;
    saida.Natureza = -1;
    saida.Unidade = 1;
    saida.Setor = 1;
    saida.DataDaEntrega = TDateTime::now();
    // The order is saved first because its lines need saida.Codigo, which the save fills in. The
    // negative sign puts these lines among what the manufacturing takes out.
    FuncoesGrava::SetPedido2(1, saida);
    TAInfoPedido_Produto usados = {linha(1, 11, 1.5, "3.00")};
    usados[0].Pedido = saida.Codigo;
    FuncoesGrava::SetPedidos_Produtos(1, usados, false);
    ScriptedMessageBoxes::current().answer(Funcoes::IDYES);
    fmDSMovimento__Funcoes::ImprimirLancamento(fabricacao, 0, caixa_.get());
    const QString m = impresso();
    EXPECT_LT(m.indexOf(u8t(">ENTRADAS")), m.indexOf(u8t("CAFÉ"))) << m.toStdString();
    EXPECT_LT(m.indexOf(u8t("CAFÉ")), m.indexOf(u8t(">SAÍDAS"))) << m.toStdString();
    EXPECT_LT(m.indexOf(u8t(">SAÍDAS")), m.indexOf(u8t("FARINHA"))) << m.toStdString();
    // A missing text has index -1 and would slip through the first comparison as being before
    // everything else. With this check the chain proves that all four texts are present and in
    // order.
    EXPECT_GE(m.indexOf(u8t(">ENTRADAS")), 0) << m.toStdString();
}

// The expected voucher texts, kept beside the other printed fixtures.
QString voucherEsperado(const QString &nome)
{
    // The path is taken from this source file, not from the working directory. A fixture that
    // cannot be opened gives an empty text, which shows as a failed comparison and not as a
    // skipped one.
    QFile f(QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(u"../fixtures/estoque/"_s + nome));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST_P(ImpressaoDeDocumentos, EachKindsVoucherMatchesItsExpectedTextAt40And48Columns)
{
    // The vouchers print times, the user, the product and its version, so all of these are fixed
    // for the comparison with stored texts. s refers to the live session data; sessao is the copy
    // to go back to.
    ImpressoraDoCaixaTexto::SetRelogio([] { return TDateTime::encode(2026, 12, 15, 14, 30); });
    Funcoes::TInfoSessao &s = Funcoes::InfoSessao();
    const Funcoes::TInfoSessao sessao = s;
    s.NomeDoUsuario = u"MARIA"_s;
    s.NomeDoProduto = u8t("GestãoBar");
    s.VersaoDoProduto = u"0.1.0"_s;
    // Runs on every way out of the test, including an exception, so that the fixed clock and the
    // invented session do not reach the next test.
    const auto restaura = qScopeGuard([&] {
        ImpressoraDoCaixaTexto::SetRelogio({});
        Funcoes::InfoSessao() = sessao;
    });
    conn().Execute(u8t("INSERT INTO Setores (Código, Descrição) VALUES (2, 'COZINHA')"));
    conn().Execute(u8t("INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie) VALUES (2, 'CHEQUE', 'CH', 2)"));
    const TDateTime requisicao = TDateTime::encode(2026, 12, 14, 9, 15);
    const TDateTime emissao = TDateTime::encode(2026, 12, 14, 16, 40);
    const auto documento = [&](int modulo, const TAInfoPedido_Produto &linhas, bool emitida) {
        // The document is built unemitted and its dates are set here by hand, as emite() would
        // stamp the present time and the printed text would change from run to run.
        TDocumento d = entrada(linhas);
        d.Lancamento.Tipo = TipoDoModulo(modulo);
        d.Pedido.Natureza = NaturezaDoModulo(modulo);
        d.Lancamento.DataDeRequisicao = requisicao;
        d.Pedido.DataDaRequisicao = requisicao;
        if (emitida) {
            d.Lancamento.DataDeEmissao = emissao;
            d.Lancamento.ConexaoDaEmissao = Funcoes::InfoSessao().Sessao;
            d.Pedido.DataDaEntrega = emissao;
        }
        return d;
    };
    // A second order of a document: its sign, place and lines.
    const auto outraOrdem = [&](qint32 lancamento, qint16 natureza, qint16 setor, const TAInfoPedido_Produto &linhas) {
        FuncoesGrava::TInfoPedido p;
        p.Lancamento = lancamento;
        p.Natureza = natureza;
        p.Unidade = 1;
        p.Setor = setor;
        p.DataDaRequisicao = requisicao;
        p.DataDaEntrega = emissao;
        // The save gives p its code, and the lines can only be tied to the order after that. They
        // also take its sector in place of the one linha() sets.
        FuncoesGrava::SetPedido2(1, p);
        TAInfoPedido_Produto l = linhas;
        for (TInfoPedido_Produto &x : l) {
            x.Pedido = p.Codigo;
            x.Setor = setor;
        }
        FuncoesGrava::SetPedidos_Produtos(1, l, false);
    };

    // A closed purchase with an invoice, one account paid and one open.
    TDocumento c = documento(1, {linha(1, 10, 5, "2.00"), linha(2, 11, 1.5, "3.00")}, true);
    // The invoice number goes in before the save. The two accounts that follow, 7.00 paid and 7.50
    // open, add up to the 14.50 of the lines; the open one also has its own charges and discount.
    c.Lancamento.NF = 4711;
    c.Lancamento.NFSerie = u"1"_s;
    const qint32 compra = grava(c);
    conn().Execute(u8t("INSERT INTO Contas (Lançamento, Natureza, SP, FormaDePagamento, ValorDaConta, DataDeVencimento, "
                       "ValorPago, DataDePagamento) VALUES (:L, -1, 1, 1, 7.00, '2026-12-14 00:00:00', 7.00, "
                       "'2026-12-14 00:00:00')"),
                   {compra});
    conn().Execute(u8t("INSERT INTO Contas (Lançamento, Natureza, SP, FormaDePagamento, ValorDaConta, Acréscimos, "
                       "Descontos, DataDeVencimento) VALUES (:L, -1, 2, 2, 7.50, 0.30, 0.10, '2027-01-14 00:00:00')"),
                   {compra});
    // A pending purchase with charges, printed with each product's stock: 20 coffees came in before.
    grava(documento(3, {linha(1, 10, 20, "1.90")}, true));
    TDocumento p = documento(1, {linha(1, 10, 4, "2.10"), linha(2, 11, 2, "3.05")}, false);
    p.Lancamento.Encargos = Currency::fromString(u"1.00"_s);
    p.Lancamento.Abatimento = Currency::fromString(u"0.50"_s);
    const qint32 pendente = grava(p);
    // A transfer from the stock room to the kitchen: the destination's lines only.
    TDocumento t = documento(5, {linha(1, 10, 3, "2.00")}, true);
    // A transfer has no sign of its own, so this order is made the leaving side by hand. The order
    // added next brings the same 3 units into sector 2 with sign 1.
    t.Pedido.Natureza = -1;
    const qint32 transferencia = grava(t);
    outraOrdem(transferencia, 1, 2, {linha(1, 10, 3, "2.00")});
    // Manufacturing: what is made, then what it takes.
    TDocumento f = documento(6, {linha(1, 10, 2, "2.00")}, true);
    f.Pedido.Natureza = 1;
    const qint32 fabricacao = grava(f);
    outraOrdem(fabricacao, -1, 1, {linha(1, 11, 1.5, "3.00")});
    // A quotation of 8 coffees: three suppliers' quotes, the cheapest covering it.
    conn().Execute(u8t("INSERT INTO Fornecedores (Código, Nome) VALUES (6, 'GRANJA NORTE'), (7, 'ARMAZÉM LESTE')"));
    TDocumento q;
    q.Lancamento.Unidade = 1;
    q.Pedido.Setor = 1;
    q.Pedido.DataDaRequisicao = requisicao;
    q.Linhas = {linha(1, 10, 8, "0")};
    GravaCotacao(1, q);
    for (const auto &[fornecedor, qde, preco] : {std::tuple{5, 5.0, "3.00"}, {6, 5.0, "2.50"}, {7, 10.0, "2.75"}}) {
        TDocumento o = q;
        // As the copy of q carries the request's order, a blank one is needed for each quote,
        // while the document code stays to keep them in the same quotation.
        o.Pedido = FuncoesGrava::TInfoPedido();
        o.Pedido.Setor = 1;
        o.Pedido.DataDaRequisicao = requisicao;
        o.Pedido.Vendedor = fornecedor;
        o.Linhas = {linha(1, 10, qde, preco)};
        GravaCotacao(1, o);
    }
    // The quotation was saved without a requisition date set here, so all documents get the one
    // fixed moment that the expected texts were written for.
    conn().Execute(u8t("UPDATE Lançamentos SET DataDeRequisição = '2026-12-14 09:15:00'"));
    // Switched on only after all the saves and before the printing, so that the pending purchase
    // is printed with stock figures. The reset makes the printing read the new value.
    Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, u"ControlaEstoque"_s, true);
    Funcoes::ResetConfig();
    // The stock balances are read on a closed previous month.
    const QDate anterior = QDate::currentDate().addMonths(-1);
    conn().Execute(u8t("INSERT INTO Períodos (Código, Status) VALUES (:C, 384)"),
                   {anterior.year() * 10000 + anterior.month() * 100});

    // Each name is also the stem of its expected file, so "compra" at 40 columns is compared with
    // compra_40.txt. A new kind needs one file for each width.
    const std::pair<const char *, qint32> vouchers[] = {{"compra", compra},           {"compra_pendente", pendente},
                                                         {"transferencia", transferencia}, {"fabricacao", fabricacao},
                                                         {"cotacao", q.Lancamento.Codigo}};
    for (int colunas : {40, 48}) {
        // A printer keeps the width it was created with, so each round replaces the fixture's
        // printer. The output file stays the same, which lets impresso() read both.
        caixa_ = std::make_unique<TImpressoraDoCaixa_MT>(
            1, 0, arquivo() + QString(u";DRIVER=TEXT;COLUNAS=%1;CODEPAGE=850"_s).arg(colunas), 1);
        for (const auto &[nome, codigo] : vouchers) {
            const QString arquivoEsperado = QString(u"%1_%2.txt"_s).arg(QString::fromLatin1(nome)).arg(colunas);
            SCOPED_TRACE(arquivoEsperado.toStdString());
            ScriptedMessageBoxes::current().answer(Funcoes::IDYES);
            fmDSMovimento__Funcoes::ImprimirLancamento(codigo, 0, caixa_.get());
            // The local text hides the member function of the same name, hence the explicit this.
            // Reading also removes the file, so the next voucher starts empty.
            const QString impresso = this->impresso();
            const QString esperado = voucherEsperado(arquivoEsperado);
            // Compared as lists of lines, so a failure points to the line that differs.
            EXPECT_EQ(impresso.split(u'\n'), esperado.split(u'\n'));
        }
    }
}

TEST_P(ImpressaoDeDocumentos, DeletingAsksTheDeleteRightAndPrintsItsVoucher)
{
    const qint32 codigo = grava(entrada({linha(1, 10, 1, "2.00"), linha(2, 11, 1, "3.00")}));
    const qint32 pedido = inteiro(u8t("SELECT Código FROM Pedidos"));
    QString direito;
    bool autoriza = false;
    // Stands in for the password dialog: it notes which right was asked for, fills the
    // authorisation as the dialog would and answers with autoriza, which the test changes between
    // the calls.
    fmDLSenha::SetSabeDaSenha([&](const QString &local, const QString &procedimento, const QString &mensagem,
                                  const QString &opcao, fmDLSenha::TAutorizacao &a) {
        direito = opcao;
        a.Local = local;
        a.Procedimento = procedimento;
        a.Mensagem = mensagem;
        a.Usuario = u"SUPERVISOR"_s;
        return autoriza;
    });
    // The hook refers to local variables of this test, so it must be gone before they are.
    const auto restaura = qScopeGuard([] { fmDLSenha::SetSabeDaSenha({}); });

    // A refused authorisation ends in false, not in an exception, and comes before any change:
    // both lines stay and nothing is printed.
    EXPECT_FALSE(fmDSMovimento__Funcoes::ExcluirSelecao(codigo, pedido, 1, caixa_.get()));
    EXPECT_EQ(direito, u"opEstoqueExc"_s);
    EXPECT_EQ(quantidades(codigo), u"1:1 2:1"_s);
    EXPECT_TRUE(impresso().isEmpty());

    autoriza = true;
    EXPECT_TRUE(fmDSMovimento__Funcoes::ExcluirSelecao(codigo, pedido, 1, caixa_.get()));
    EXPECT_EQ(quantidades(codigo), u"2:1"_s);
    const QString t = impresso();
    EXPECT_TRUE(t.contains(u8t("EXCLUSÃO"))) << t.toStdString();
    EXPECT_TRUE(t.contains(u8t("SUPERVISOR"))) << t.toStdString();

    // Closed by another station meanwhile: refused, nothing changed nor printed.
    conn().Execute(u8t("UPDATE Lançamentos SET DataDeEmissão = DataDaInclusão"));
    // The user is authorised this time, but the document was closed after the first deletion. The
    // conflict is raised before the voucher is printed, so no paper claims a deletion that did not
    // happen.
    const QString erro = falha([&] { fmDSMovimento__Funcoes::ExcluirSelecao(codigo, pedido, 2, caixa_.get()); });
    EXPECT_TRUE(erro.contains(u8t("Lançamento modificado por outra conexão"))) << erro.toStdString();
    EXPECT_EQ(quantidades(codigo), u"2:1"_s);
    EXPECT_TRUE(impresso().isEmpty());
}

// Adds the stock window with a clock that the tests move by hand and with all rights granted.
// Tests that need fewer rights replace the hook before they open the window.
class JanelaDeEstoque : public DocumentosDeEstoque {
protected:
    void SetUp() override
    {
        DocumentosDeEstoque::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        T_fmDSMovimento_E::Relogio = [this] { return agora_; };
        TDireitos::UserAccessHook = [](const QString &, const QString &) { return true; };
    }
    void TearDown() override
    {
        // The window goes while its clock still works, as the clock function reads a member of
        // this fixture. Deleting is harmless when no window was opened or when the test has
        // deleted it, because the QPointer is null then.
        delete janela_;
        T_fmDSMovimento_E::Relogio = [] { return QDateTime::currentMSecsSinceEpoch(); };
        TDireitos::UserAccessHook = {};
        DocumentosDeEstoque::TearDown();
    }
    // Opens the window on the data and rights of that moment, so documents, hooks and registered
    // dialogs must be in place before the call. Key events need the active window, hence the wait.
    // The ASSERT leaves only this helper, not the test that called it.
    void abre()
    {
        janela_ = new T_fmDSMovimento_E;
        janela_->show();
        janela_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(janela_));
    }
    // The documents under a folder, as their node texts begin.
    QStringList pasta(const char *texto)
    {
        // The folders are the children of the first root node. Of each document only the first
        // word of its text is kept, which is the formatted code, so the rest of the node's wording
        // does not matter here.
        for (int i = 0; i < janela_->tvLancamentos->topLevelItem(0)->childCount(); ++i) {
            QTreeWidgetItem *p = janela_->tvLancamentos->topLevelItem(0)->child(i);
            if (p->text(0) != u8t(texto)) continue;
            QStringList r;
            for (int j = 0; j < p->childCount(); ++j) r << p->child(j)->text(0).section(u' ', 0, 0);
            return r;
        }
        // Tells a folder that is not there from one that is empty: a missing folder gives "?", an
        // empty one gives an empty list.
        return {u"?"_s};
    }
    // Milliseconds, like the real clock that TearDown puts back. It stands still unless a test
    // adds to it, so no refresh can come from the time a slow test takes.
    qint64 agora_ = 1000000;
    QPointer<T_fmDSMovimento_E> janela_;
};

TEST_P(JanelaDeEstoque, TheWindowListsPendingOrDeliveredDocumentsByKindAndRefreshesOnItsClock)
{
    const qint32 pendente = grava(entrada({linha(1, 10, 1, "2.00")}));
    const qint32 entregue = grava(entrada({linha(1, 10, 1, "2.00")}, true));
    abre();
    EXPECT_EQ(janela_->windowTitle(), u"Estoque"_s);
    EXPECT_EQ(pasta("Entradas"), QStringList{FuncoesGerais::MultID(pendente)});
    // The plus key changes to the delivered documents and the minus key back to the pending ones.
    // The buttons must follow, and the folder must then hold only documents of that state.
    QTest::keyClicks(janela_->tvLancamentos, u"+"_s);
    EXPECT_TRUE(janela_->buEntregues->isChecked());
    EXPECT_EQ(pasta("Entradas"), QStringList{FuncoesGerais::MultID(entregue)}) << "emitted in the last days";
    QTest::keyClicks(janela_->tvLancamentos, u"-"_s);
    EXPECT_TRUE(janela_->buPendentes->isChecked());
    EXPECT_EQ(pasta("Entradas"), QStringList{FuncoesGerais::MultID(pendente)});

    // Another station's document shows at the refresh a minute later, never inside a transaction.
    const qint32 outra = grava(entrada({linha(1, 11, 1, "3.00")}));
    // After 59 seconds a tick changes nothing; the 2 seconds added below bring it to 61, past the
    // minute.
    agora_ += 59000;
    janela_->Tick();
    EXPECT_EQ(pasta("Entradas").size(), 1);
    EXPECT_TRUE(janela_->lbStatus->text().startsWith(u" F5  "_s)) << janela_->lbStatus->text().toStdString();
    agora_ += 2000;
    {
        // The refresh is due by now but must wait while a transaction is open. Once the block
        // ends, the next tick does it without any further advance of the clock, so a postponed
        // refresh is not lost.
        DataBase::TTransacao t;
        janela_->Tick();
        EXPECT_EQ(pasta("Entradas").size(), 1);
    }
    janela_->Tick();
    EXPECT_EQ(pasta("Entradas"), (QStringList{FuncoesGerais::MultID(pendente), FuncoesGerais::MultID(outra)}));
}

TEST_P(JanelaDeEstoque, ASelectedPurchaseShowsItsOrderLinesChargesAndAccounts)
{
    TDocumento d = entrada({linha(1, 10, 5, "2.00"), linha(2, 11, 1.5, "3.00")});
    d.Lancamento.Tipo = TipoDoModulo(1);
    d.Lancamento.Encargos = Currency::fromString(u"1.00"_s);
    d.Lancamento.Abatimento = Currency::fromString(u"0.50"_s);
    const qint32 compra = grava(d);
    conn().Execute(u8t("INSERT INTO Contas (Lançamento, Natureza, SP, FormaDePagamento, ValorDaConta, DataDeVencimento) "
                       "VALUES (:L, -1, 1, 1, 15, '2026-12-20 00:00:00')"),
                   {compra});
    abre();
    // LocalizaNo finds the node by the document's code, and making it current is what fills the
    // list of orders read below.
    janela_->tvLancamentos->setCurrentItem(janela_->LocalizaNo(compra));
    QStringList linhas;
    for (int i = 0; i < janela_->lvPedidos->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *l = janela_->lvPedidos->topLevelItem(i);
        linhas << l->text(0) + u'|' + l->text(4);
    }
    // Eight rows: one for the order, two for its lines, four for the totals and one for the
    // account. The ASSERT protects the indexes used after it. The total is 10.00 + 4.50 = 14.50,
    // plus 1.00 of charges, less 0.50 of discount = 15.00.
    ASSERT_EQ(linhas.size(), 8) << linhas.join(u'\n').toStdString();
    EXPECT_TRUE(linhas[0].endsWith(u" en|"_s) || linhas[0].contains(u" en "_s)) << linhas[0].toStdString();
    EXPECT_EQ(linhas[1], u8t("0010 CAFÉ|10,00"));
    EXPECT_EQ(linhas[2], u8t("0011 FARINHA|4,50"));
    EXPECT_EQ(linhas.mid(3, 4), (QStringList{u"Sub-total:|14,50"_s, u8t("Acréscimos:|1,00"), u"Descontos:|0,50"_s,
                                             u"Total:|15,00"_s}));
    EXPECT_TRUE(linhas[7].contains(u" DI Vnc: "_s)) << linhas[7].toStdString();
    EXPECT_TRUE(linhas[7].endsWith(u"|15,00"_s)) << linhas[7].toStdString();
}

// An entry dialog as the stock window sees it: what it was asked, and the document it answers.
class DialogoFalso : public QDialog, public TDialogoDeEstoque {
public:
    using QDialog::QDialog;
    qint32 Executa(quint8 Modo, bool Conferir, bool Encerrar, qint32 Lancamento, qint32 Pedido) override
    {
        // The arguments are kept as a string of five values, with the flags as 0 or 1, so "2 0 1 8
        // 9" would be a modification that closes document 8 on order 9.
        chamadas << QString(u"%1 %2 %3 %4 %5"_s).arg(Modo).arg(Conferir).arg(Encerrar).arg(Lancamento).arg(Pedido);
        return resposta;
    }
    // Static because the window creates the dialog itself through the registered factory and the
    // test never holds a pointer to it. Being shared, it has to be cleared between uses.
    static inline QStringList chamadas;
    static inline qint32 resposta = 0;
};

TEST_P(JanelaDeEstoque, LettersAddByRightAndRegisteredDialogAndF2ModifiesTheSelection)
{
    const qint32 pendente = grava(entrada({linha(1, 10, 1, "2.00")}));
    const qint32 pedido = inteiro(u8t("SELECT Código FROM Pedidos"));
    for (const QString &classe : {u"T_fmDSMovimento_AD_ES_EN"_s, u"T_fmDSMovimento_AD_TR"_s, u"T_fmDSMovimento_AD_IN"_s})
        Janelas::Registra(classe, [](QWidget *parent) { return new DialogoFalso(parent); });
    // Takes the false dialogs out of the register and empties their record, which would otherwise
    // still be there when the test runs on the other engine.
    const auto remove = qScopeGuard([] {
        for (const QString &classe : {u"T_fmDSMovimento_AD_ES_EN"_s, u"T_fmDSMovimento_AD_TR"_s, u"T_fmDSMovimento_AD_IN"_s})
            Janelas::Remove(classe);
        DialogoFalso::chamadas.clear();
    });
    // Every right but the one for transfers, so T has its dialog registered and is held back by
    // the right alone.
    TDireitos::UserAccessHook = [](const QString &opcao, const QString &) { return opcao != u"opEstoqueMTr"_s; };
    abre();
    EXPECT_TRUE(janela_->Adicionar.value(u'E')->isEnabled());
    EXPECT_FALSE(janela_->Adicionar.value(u'T')->isEnabled()) << "no right";
    // processing by right, as long as its dialog is in the program
    EXPECT_EQ(janela_->Adicionar.value(u'B')->isEnabled(), Janelas::Registrada(u"T_fmDSMovimento_AD_TN_BN"_s));
    EXPECT_FALSE(janela_->Adicionar.value(u'I')->isEnabled()) << "never from here";

    DialogoFalso::resposta = pendente;
    QTest::keyClicks(janela_->tvLancamentos, u"tie"_s);
    EXPECT_EQ(DialogoFalso::chamadas, QStringList{u"1 0 0 0 0"_s});

    DialogoFalso::chamadas.clear();
    janela_->tvLancamentos->setCurrentItem(janela_->LocalizaNo(pendente));
    janela_->lvPedidos->setFocus();
    // Row 0 is the order and row 1 its first line. Choosing a line must still hand the dialog the
    // order it belongs to.
    janela_->lvPedidos->setCurrentItem(janela_->lvPedidos->topLevelItem(1));
    QTest::keyClick(janela_->lvPedidos, Qt::Key_F2);
    EXPECT_EQ(DialogoFalso::chamadas, QStringList{QString(u"2 0 0 %1 %2"_s).arg(pendente).arg(pedido)});
    DialogoFalso::chamadas.clear();
    QTest::keyClick(janela_->lvPedidos, Qt::Key_F12);
    // F12 differs from F2 only in the third value, which asks the same dialog to close the
    // document.
    EXPECT_EQ(DialogoFalso::chamadas, QStringList{QString(u"2 0 1 %1 %2"_s).arg(pendente).arg(pedido)});
}

TEST_P(JanelaDeEstoque, TheReportsMenuOpensEachRegisteredReportByItsRightFromTheKeyboard)
{
    const QString analise = u"T_fmDSMovimento_RL_AnaliseDeProducao"_s, fichas = u"T_fmDSMovimento_RL_FichasTecnicas"_s;
    // Static so that the factory, which captures only the class name, can write to it. It keeps
    // its content between runs and is therefore cleared at once.
    static QStringList abertas;
    abertas.clear();
    const auto registra = [](const QString &classe) {
        Janelas::Registra(classe, [classe](QWidget *parent) {
            auto *d = new QDialog(parent);
            abertas << classe;
            // Queued before the dialog is shown: it closes itself as soon as its event loop runs,
            // and the test does not hang in a modal window.
            QTimer::singleShot(0, d, &QDialog::reject);
            return d;
        });
    };
    const auto remove = qScopeGuard([&] {
        Janelas::Remove(analise);
        Janelas::Remove(fichas);
    });

    // Neither report in the program yet: both items stand disabled, whatever the rights.
    Janelas::Remove(analise);
    Janelas::Remove(fichas);
    abre();
    EXPECT_FALSE(janela_->meAnaliseDeProducao->isEnabled());
    EXPECT_FALSE(janela_->meFichasTecnicas->isEnabled());
    // The first window was opened with no report registered. A new one is opened after
    // registering, so that the items are judged again.
    delete janela_;

    registra(analise);
    registra(fichas);
    TDireitos::UserAccessHook = [](const QString &opcao, const QString &) { return opcao != u"opEstoqueFTc"_s; };
    abre();
    EXPECT_TRUE(janela_->meAnaliseDeProducao->isEnabled());
    EXPECT_FALSE(janela_->meFichasTecnicas->isEnabled()) << "no right";
    EXPECT_EQ(janela_->meAnaliseDeProducao->text(), u8t("&Análise de produção"));
    EXPECT_EQ(janela_->meFichasTecnicas->text(), u8t("&Fichas técnicas"));
    // The tree's context menu offers the analysis under the same right.
    const QList<QAction *> contexto = janela_->pmPedidos->actions();
    // first() on an empty list is not allowed, so the test stops here if the menu has no items.
    ASSERT_FALSE(contexto.isEmpty());
    EXPECT_EQ(contexto.first()->text(), u8t("Adicione um lançamento de:"));
    EXPECT_FALSE(contexto.first()->isEnabled());
    EXPECT_TRUE(contexto.contains(janela_->meAnaliseDeProducao));
    EXPECT_FALSE(contexto.contains(janela_->Adicionar.value(u'O'))) << "quotations by their letter only";

    // Alt+R drops the menu under its button; the item's mnemonic opens the report.
    bool caiu = false;
    // Set before the key press, because the menu holds the control while it is open and the lines
    // after the press would come too late. The Escape closes whatever popup is left, so a failing
    // mnemonic ends in a failed check and not in a hang.
    QTimer::singleShot(0, [&] {
        QWidget *menu = QApplication::activePopupWidget();
        caiu = menu == janela_->pmRelatorios;
        if (menu) QTest::keyClick(menu, Qt::Key_A);
        if (QApplication::activePopupWidget()) QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    });
    QTest::keyClick(janela_->tvLancamentos, Qt::Key_R, Qt::AltModifier);
    EXPECT_TRUE(caiu) << "the menu drops under its button";
    EXPECT_EQ(abertas, QStringList{analise});
}

TEST_P(JanelaDeEstoque, ADigitOpensTheSearchWhichFindsADeliveredDocument)
{
    grava(entrada({linha(1, 10, 1, "2.00")}));
    const qint32 entregue = grava(entrada({linha(1, 10, 1, "2.00")}, true));
    abre();
    const QString numero = QString::number(entregue);
    // The digit typed in the tree opens the box and is already in it, so only the remaining digits
    // are typed there. For code 12 the 1 opens the box and the 2 follows; for a code of one digit
    // nothing more is typed.
    JanelaModal::Com<T_fmDLMyInputBox>([&] { QTest::keyClicks(janela_->tvLancamentos, numero.left(1)); },
                                       [&](T_fmDLMyInputBox *busca) {
                                           EXPECT_EQ(busca->windowTitle(), u"Busca"_s);
                                           EXPECT_EQ(busca->edRetorno->text(), numero.left(1));
                                           QTest::keyClicks(busca->edRetorno, numero.mid(1));
                                           QTest::keyClick(busca->edRetorno, Qt::Key_Return);
                                       });
    // The window opened on the pending documents. As the one found is delivered, the search also
    // has to change the view before it can select the node.
    EXPECT_TRUE(janela_->buEntregues->isChecked());
    EXPECT_EQ(T_fmDSMovimento_E::CodigoDoNo(janela_->tvLancamentos->currentItem()), entregue);
}

TEST_P(JanelaDeEstoque, F12ClosesAQuotationAfterTheQuestion)
{
    TDocumento c;
    c.Lancamento.Unidade = 1;
    c.Pedido.Setor = 1;
    c.Pedido.DataDaRequisicao = TDateTime::now();
    c.Linhas = {linha(1, 10, 8, "3.00")};
    GravaCotacao(1, c);
    abre();
    QTreeWidgetItem *no = janela_->LocalizaNo(c.Lancamento.Codigo);
    // A quotation that is not in the tree gives a null node, and the test stops before using it.
    ASSERT_NE(no, nullptr);
    janela_->tvLancamentos->setCurrentItem(no);
    janela_->tvLancamentos->setFocus();
    // With No the quotation must stay open. The question is repeated on the next F12, so the two
    // answers are given one at a time.
    ScriptedMessageBoxes::current().answer(Funcoes::IDNO);
    QTest::keyClick(janela_->tvLancamentos, Qt::Key_F12);
    EXPECT_EQ(ScriptedMessageBoxes::current().last().text,
              u8t("Você realmente deseja encerrar a cotação ") + FuncoesGerais::MultID(c.Lancamento.Codigo) + u8t(" ?"));
    EXPECT_EQ(CotacaoAberta(1), c.Lancamento.Codigo);
    ScriptedMessageBoxes::current().answer(Funcoes::IDYES);
    QTest::keyClick(janela_->tvLancamentos, Qt::Key_F12);
    EXPECT_EQ(CotacaoAberta(1), 0);
    // The closing records the connection that made it, in the same way as emite() does for the
    // documents built here.
    EXPECT_EQ(inteiro(u8t("SELECT ConexãoDaEmissão FROM Lançamentos")), Funcoes::InfoSessao().Sessao);
}

TEST_P(ImpressaoDeDocumentos, TheUndoDialogProposesTheSessionsLatestAndReopensWithAVoucher)
{
    // The dialog checks the person who signs against the database, so the right has to exist
    // there: a rule that holds it, a person with a hashed password, and the link between the two.
    for (const char *sql : {
             "INSERT INTO Regras (Código, Descrição) VALUES (1, 'GERENTES')",
             "INSERT INTO Regras_Direitos (Regra, Aplicativo, Opção, Status, Direito_0, Direito_1, Direito_2, Direito_3, "
             "Direito_4, Direito_5, Direito_6) VALUES (1, 1, 'opEstoqueDEn', 0, 1, 0, 0, 0, 0, 0, 0)",
             "INSERT INTO Sessões (Código, Computador) VALUES (7, 1)",
         })
        conn().Execute(QString::fromUtf8(sql));
    conn().Execute(u8t("INSERT INTO Fornecedores (Código, Nome, Ativo, Usuário, Senha) VALUES (20, 'GERENTE', 1, 1, :S)"),
                   {Senhas::HashSenha(u"123"_s, 1000)});
    conn().Execute(u8t("INSERT INTO Fornecedores_Regras (Fornecedor, Regra, Status) VALUES (20, 1, 0)"));
    // Documents record the connection that closed them, and the printer knows a cash session. This
    // row joins the two, so that the dialog can find what session 7 closed last.
    conn().Execute(u8t("INSERT INTO Sessões_Conexões (Sessão, Conexão) VALUES (7, :C)"), {Funcoes::InfoSessao().Sessao});
    caixa_->Sessao = 7;
    // The dialog prints through the installed printer, so the fixture gives its own away and
    // caixa_ is empty from here on. impresso() still works, as it reads only the file. The guard
    // frees the printer before TearDown removes the spool.
    ImpressoraDoCaixa::Instala(std::move(caixa_));
    const auto libera = qScopeGuard([] { ImpressoraDoCaixa::Libera(); });
    // The logged-in user is denied everything, which leaves the user field empty and makes the
    // dialog depend on the rights stored for the person typed in.
    TDireitos::UserAccessHook = [](const QString &, const QString &) { return false; };
    const auto direitos = qScopeGuard([] { TDireitos::UserAccessHook = {}; });

    grava(entrada({linha(1, 10, 1, "2.00")}, true));
    // The later of two closed documents is the one to be proposed, although a pending document
    // with a higher place in the sequence follows it.
    const qint32 ultimo = grava(entrada({linha(1, 10, 2, "2.00")}, true));
    grava(entrada({linha(1, 10, 3, "2.00")}));   // pending: never proposed

    T_fmDSMovimento__Desfazer dialogo;
    dialogo.show();
    dialogo.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialogo));
    EXPECT_TRUE(dialogo.edUsuario->text().isEmpty()) << "the logged-in user lacks the right";
    QTest::keyClicks(dialogo.edUsuario, u"GERENTE"_s);
    QTest::keyClicks(dialogo.edSenha, u"123"_s);
    // The dialog works as the focus moves: leaving the password brings the proposed document, and
    // leaving the document number fills its description. The test has to take the fields in this
    // order.
    dialogo.edLancamento->setFocus();
    EXPECT_EQ(dialogo.edLancamento->text(), QString::number(ultimo));
    dialogo.meMotivo->setFocus();
    EXPECT_FALSE(dialogo.meDescricao->toPlainText().isEmpty());
    QTest::keyClicks(dialogo.meMotivo, u"CONTAGEM ERRADA"_s);
    QTest::mouseClick(dialogo.buOK, Qt::LeftButton);
    // If the dialog was not confirmed, the texts of the message boxes shown are printed, as they
    // hold the reason.
    EXPECT_TRUE(dialogo.Confirmed) << ScriptedMessageBoxes::current().texts().join(u'|').toStdString();
    EXPECT_TRUE(valor(u8t("SELECT DataDeEmissão FROM Lançamentos WHERE Código = :C"), {ultimo}).isNull());
    EXPECT_EQ(inteiro(u8t("SELECT COUNT(*) FROM Auditoria WHERE Procedimento2 = 'Reabertura'")), 1);
    const QString t = impresso();
    EXPECT_TRUE(t.contains(u8t("REABERTURA"))) << t.toStdString();
    EXPECT_TRUE(t.contains(u8t("Motivo: CONTAGEM ERRADA"))) << t.toStdString();
    EXPECT_TRUE(t.contains(u8t("GERENTE"))) << t.toStdString();
}

} // namespace

// Each fixture must be instantiated by itself: a TEST_P belongs to the fixture it names, so the
// derived ones do not repeat the tests of DocumentosDeEstoque, and one left out here would run
// none of its own.
INSTANTIATE_ENGINES(JanelaDeEstoque);
INSTANTIATE_ENGINES(ImpressaoDeDocumentos);
INSTANTIATE_ENGINES(DocumentosDeEstoque);
INSTANTIATE_ENGINES(ReaberturaDeDocumentos);
