// The accounts search: criteria turned into lines with bound values, run under a base SELECT as
// the browser runs them, on both engines; and the dialog's own rules as the operator meets them.

#include "JanelaModal.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "Teclado.h"
#include "TestHelpers.h"
#include "core/config/FuncoesArquivos.h"
#include "core/db/DataBase.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "finance/fmDLEdicaoDeContas_LC.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"

#include <QtWidgets/QCheckBox>

using fmDLEdicaoDeContas_LC::TCondicoes;
using fmDLEdicaoDeContas_LC::TCriterios;

namespace {

// Each test starts from the same five accounts under three entries, each account chosen to differ
// in position, nature, payment form or due date. The tests turn criteria into lines and values and
// hand them to busca, which runs them against these rows. A change to a seeded row can therefore
// alter the expected lists of several cases at once.
class Consulta : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // A skip raised inside the base SetUp returns from that function only, so it has to be
        // tested here before a connection is used.
        if (IsSkipped()) return;
        // The kept statements and answers belong to the previous test's database and engine.
        FuncoesGrava::FinalizaFuncoesGrava();
        FuncoesInfo::FinalizaFuncoesInfo();
        FuncoesGerais::Esvazia();
        // Rows go in with the referred ones first: payment forms, histories, customers and
        // suppliers, then the entries, then the accounts, then the cheque and card details that
        // name an account.
        for (const char *sql : {
                 "INSERT INTO Bancos (Código, Descrição) VALUES (1, 'BANCO UM')",
                 "INSERT INTO FormasDePagamento (Código, Descrição, Ativo, Sigla, Espécie) VALUES "
                 "(1, 'DINHEIRO', 1, 'DIN', 1), (2, 'CHEQUE', 1, 'CHQ', 2), (3, 'CARTÃO', 1, 'CAR', 3)",
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza) VALUES "
                 "('100', 'RECEITAS', '1', 0, 1), ('101', 'VENDAS', '101', 1, 1), ('102', 'SERVIÇOS', '102', 1, 1), "
                 "('201', 'ALUGUEL', '201', 1, -1)",
                 "INSERT INTO Clientes (Código, Nome, Ativo) VALUES (30, 'JOSÉ', 1), (31, 'ANA', 0)",
                 "INSERT INTO Fornecedores (Código, Nome) VALUES (20, 'IMOBILIÁRIA')",
                 "INSERT INTO Lançamentos (Código, Unidade, Histórico, Cliente, Memorando, NF, NFSérie, DataDeEmissão) VALUES "
                 "(500, 1, '101', '30', 'VENDA 50% À VISTA', 77, 'A', '2026-11-05 10:00:00'), "
                 "(501, 1, '102', '31', 'SERVIÇO O''BRIEN', 78, 'B', '2026-12-05 10:00:00')",
                 "INSERT INTO Lançamentos (Código, Unidade, Histórico, Fornecedor, Memorando, DataDeEmissão) VALUES "
                 "(600, 1, '201', '20', 'ALUGUEL DEZEMBRO', '2026-12-01 10:00:00')",
                 // 10001 open cash; 10002 settled cheque; 10003 open card; 10004 payable; 10005 deleted
                 "INSERT INTO Contas (Código, Lançamento, Natureza, FormaDePagamento, DataDeVencimento, ValorDaConta, "
                 "Documento, DataDePagamento) VALUES "
                 "(10001, 500, 1, 1, '2026-12-10 00:00:00', 100, 'NF 50%', NULL), "
                 "(10002, 500, 1, 2, '2026-12-20 00:00:00', 50, 'NF 50X', '2026-12-21 09:00:00'), "
                 "(10003, 501, 1, 3, '2027-01-10 00:00:00', 30, 'O''BRIEN', NULL), "
                 "(10004, 600, -1, 1, '2026-12-10 00:00:00', 900, NULL, NULL), "
                 "(10005, 500, 0, 1, '2026-12-10 00:00:00', 5, NULL, NULL)",
                 "INSERT INTO Contas_CH (Conta, Status, Titular, Banco, Agência, Conta2, Série, Número, Favorecido) VALUES "
                 "(10002, 0, 'JOSÉ_X', 1, 12, 345, 'AA', 9, 'BAR')",
                 "INSERT INTO Contas_CC (Conta, Status, Titular, Autorização, Número) VALUES "
                 "(10003, 0, 'ANA', '000123', '4111111111111111')",
             })
            conn().Execute(u8(sql));
        // Boxes gathered while the fixture was being built are dropped, so a test sees just its
        // own.
        boxes().clear();
    }
    void TearDown() override
    {
        // The kept statements are released before the base TearDown, while the database they were
        // prepared on is still there. A skipped test has nothing to release.
        if (!IsSkipped()) {
            FuncoesGrava::FinalizaFuncoesGrava();
            FuncoesInfo::FinalizaFuncoesInfo();
            FuncoesGerais::Esvazia();
        }
        SchemaDatabaseTest::TearDown();
    }
    // False after a skip or a fatal failure in SetUp. The tests assert it first, so none of them
    // runs its searches over half-seeded tables.
    bool Pronto() { return !IsSkipped() && !HasFatalFailure(); }
    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }

    // The codes the browser's statement finds with the lines in place.
    QList<int> busca(const TCondicoes &c)
    {
        // The lines are pasted straight after the FROM because they may begin with a join of their
        // own before the WHERE. Clientes is joined from the left so that payables, whose entry has
        // no customer, stay in the result. The ORDER BY lets the expected lists be written in
        // ascending code.
        const QString sql = u8("SELECT C.Código FROM ((Contas C JOIN Lançamentos L ON C.Lançamento = L.Código) "
                               "LEFT JOIN Clientes Cl ON L.Cliente = Cl.Código)\n") +
                            c.Linhas.join(u'\n') + u8("\nORDER BY C.Código");
        // Just the values are passed, not the names in Parametros, so Valores must be in the order
        // in which the placeholders appear in the lines.
        const TSqlRows r = conn().Select(sql, c.Valores);
        QList<int> codigos;
        for (const auto &l : r.rows) codigos << Funcoes::VarAsInteger(l.at(0));
        return codigos;
    }
};

// Midnight at the start of the given day, the same time the seeded due dates carry.
TDateTime dia(int a, int m, int d) { return TDateTime::fromDate(QDate(a, m, d)); }

} // namespace

// Each case is checked two ways: the exact text of the condition lines, and the accounts found
// when those lines are run. The first catches a changed condition that happens to find the same
// rows, the second a well-formed one that finds the wrong rows.
TEST_P(Consulta, CriteriaGiveTheirLinesAndFindTheirAccounts)
{
    ASSERT_TRUE(Pronto());
    struct Caso {
        const char *caso;
        std::function<void(TCriterios &)> criterios;
        // An empty list means the lines are not compared, not that there must be none; such a case
        // is judged by its accounts alone.
        QStringList linhas;      // the condition lines between "WHERE" and the natures' line
        QList<int> contas;
    };
    // Several cases depend on near misses in the seed. History 100 has level '1', a prefix of
    // '101' and '102' but not of '201', so 10004 stays out. 'NF 50%' must find 10001 and not
    // 10002, whose document is 'NF 50X'; as a wildcard, the percent sign or the underscore would
    // match both. With a customer condition, 10004 drops out because its Cl.Ativo is null after
    // the left join.
    const QList<Caso> casos = {
        {"nothing: every live account", [](TCriterios &) {}, {}, {10001, 10002, 10003, 10004}},
        {"an account alone, whatever else",
         [](TCriterios &k) {
             // The memo belongs to 10004, not to 10003. If it were still applied beside the
             // account code, the two conditions together would find nothing.
             k.Conta = 10003;
             k.Memorando = u8("ALUGUEL");
         },
         {u8("(C.Código = :CNConta) AND")},
         {10003}},
        {"a deleted account is not found by its code", [](TCriterios &k) { k.Conta = 10005; }, {u8("(C.Código = :CNConta) AND")}, {}},
        {"open only", [](TCriterios &k) { k.EmAberto = true; }, {u8("(C.DataDePagamento IS NULL) AND")}, {10001, 10003, 10004}},
        {"settled only", [](TCriterios &k) { k.Efetivadas = true; }, {u8("(C.DataDePagamento IS NOT NULL) AND")}, {10002}},
        {"both positions: no condition",
         [](TCriterios &k) { k.EmAberto = k.Efetivadas = true; },
         {},
         {10001, 10002, 10003, 10004}},
        {"due in December",
         [](TCriterios &k) {
             // Both ends are inclusive: 10002 falls due exactly on the 20th at midnight and is
             // found, while 10003, due on 10 January, is not.
             k.Vencimento = true;
             k.VencimentoDe = dia(2026, 12, 1);
             k.VencimentoAte = dia(2026, 12, 20);
         },
         {u8("(C.DataDeVencimento BETWEEN :CNVencimentoDe AND :CNVencimentoAte) AND")},
         {10001, 10002, 10004}},
        {"a synthetic history finds its descendants",
         [](TCriterios &k) { k.Historico = u8("100"); },
         {u8("(L.Histórico IN (SELECT Código FROM Históricos WHERE %1)) AND")
              .arg(DataBase::SrvLikeParam(u8("Nível"), u8("CNHistorico")))},
         {10001, 10002, 10003}},
        {"an analytic history by itself", [](TCriterios &k) { k.Historico = u8("102"); }, {u8("(L.Histórico = :CNHistorico) AND")}, {10003}},
        {"a memo's beginning, its percent sign literal",
         [](TCriterios &k) { k.Memorando = u8("venda 50%"); },
         {u8("(%1) AND").arg(DataBase::SrvLikeParam(u8("L.Memorando"), u8("CNMemorando")))},
         {10001, 10002}},
        {"a quote in a document finds it literally",
         [](TCriterios &k) { k.Documento = u8("O'BRIEN"); },
         {u8("(%1) AND").arg(DataBase::SrvLikeParam(u8("C.Documento"), u8("CNDocumento")))},
         {10003}},
        {"a typed wildcard is only itself", [](TCriterios &k) { k.Documento = u8("NF 50_"); }, {}, {}},
        {"a percent sign typed matches only a percent sign", [](TCriterios &k) { k.Documento = u8("NF 50%"); }, {}, {10001}},
        {"customer criteria leave payables out", [](TCriterios &k) { k.Situacao = 1; }, {u8("(Cl.Ativo = :CNSituacao) AND")}, {10001, 10002}},
        {"a supplier", [](TCriterios &k) { k.Fornecedor = u8("20"); }, {u8("(L.Fornecedor = :CNFornecedor) AND")}, {10004}},
        {"invoice and series",
         [](TCriterios &k) {
             // The series is typed in lower case but stored as 'B'; the search must still reach
             // entry 501 and through it account 10003.
             k.NF = 78;
             k.NFSerie = u8("b");
         },
         {u8("(L.NF = :CNNF) AND"), u8("(L.NFSérie = :CNNFSerie) AND")},
         {10003}},
        {"cheque holder with an underscore, literal",
         [](TCriterios &k) {
             // Form 2 has species 2, which brings in Contas_CH; the three cheque conditions name
             // that table's columns and could not run without the join.
             k.FormaDePagamento = 2;
             k.CHTitular = u8("JOSÉ_X");
             k.CHBanco = 1;
             k.CHAgencia = 12;
         },
         {u8("(C.FormaDePagamento = :CNFormaDePagamento) AND"),
          u8("(%1) AND").arg(DataBase::SrvLikeParam(u8("Contas_CH.Titular"), u8("CHTitular"))),
          u8("(Contas_CH.Banco = :CHBanco) AND"), u8("(Contas_CH.Agência = :CHAgencia) AND")},
         {10002}},
        {"card authorisation as text, leading zeros kept",
         [](TCriterios &k) {
             // The expected lines put the number before the authorisation, although they are
             // assigned here the other way round: the order of the conditions is fixed by
             // Condicoes, not by the caller.
             k.FormaDePagamento = 3;
             k.CCAutorizacao = u8("000123");
             k.CCNumero = u8("4111111111111111");
         },
         {u8("(C.FormaDePagamento = :CNFormaDePagamento) AND"), u8("(Contas_CC.Número = :CCNumero) AND"),
          u8("(Contas_CC.Autorização = :CCAutorizacao) AND")},
         {10003}},
        {"the authorisation without its zeros is another one",
         [](TCriterios &k) {
             // '123' and '000123' would be equal as numbers. Expecting no account shows that the
             // comparison is made on text.
             k.FormaDePagamento = 3;
             k.CCAutorizacao = u8("123");
         },
         {},
         {}},
    };
    // Criteria are built afresh for each case, so a field set by one cannot reach the next.
    for (const Caso &k : casos) {
        TCriterios criterios;
        k.criterios(criterios);
        const TCondicoes c = fmDLEdicaoDeContas_LC::Condicoes(criterios);
        // The shortest result is the WHERE and the natures' line. This stops the test before
        // last() and mid() are used on a shorter list.
        ASSERT_GE(c.Linhas.size(), 2) << k.caso;
        // This closing condition is what keeps 10005, the deleted account with nature 0, out of
        // every search, even one by its own code. Having no trailing AND, it also ends the chain
        // that the other lines leave open.
        EXPECT_EQ(c.Linhas.last(), u8("(C.Natureza <> 0)")) << k.caso;
        // WHERE is searched for instead of taken as the first line, because a cheque or card
        // search puts its join above it.
        const int onde = int(c.Linhas.indexOf(u8("WHERE")));
        ASSERT_GE(onde, 0) << k.caso;
        if (!k.linhas.isEmpty()) {
            // The slice leaves out WHERE and the natures' line. For invoice and series there are
            // four lines with WHERE at 0, so it takes 4 - 0 - 2 = 2 lines from position 1.
            EXPECT_EQ(c.Linhas.mid(onde + 1, c.Linhas.size() - onde - 2), k.linhas) << k.caso;
        }
        EXPECT_EQ(c.Parametros.size(), c.Valores.size()) << k.caso;
        // Typed text must travel as a value and not appear inside the SQL. Four of the free-text
        // criteria are checked against each line.
        for (const QString &l : c.Linhas)
            for (const QString &digitado : {criterios.Documento, criterios.Memorando, criterios.CHTitular, criterios.CCNumero})
                if (!digitado.isEmpty()) {
                    // Case is ignored because the text might have been turned to capitals on its
                    // way into a line, as 'venda 50%' would be to match the stored memo.
                    EXPECT_FALSE(l.contains(digitado, Qt::CaseInsensitive)) << k.caso << ": " << l.toStdString();
                }
        EXPECT_EQ(busca(c), k.contas) << k.caso;
    }
    // The species of the payment form brings its detail table before the WHERE.
    TCriterios cheque;
    cheque.FormaDePagamento = 2;
    EXPECT_EQ(fmDLEdicaoDeContas_LC::Condicoes(cheque).Linhas.first(), u8("LEFT JOIN Contas_CH ON C.Código = Contas_CH.Conta"));
}

// Typing an account code disables and clears the rest; clearing it sets both positions off.
// The criteria stay for the next use of the same dialog, the positions for the next dialog.
TEST_P(Consulta, AnAccountCodeDisablesTheRestAndTheCriteriaPersist)
{
    ASSERT_TRUE(Pronto());
    Funcoes::InfoSessao().CodigoDoUsuario = u8("7");
    {
        // The inner block destroys this dialog before the next one is built, so whatever the later
        // dialog remembers has outlived the object itself.
        T_fmDLEdicaoDeContas_LC dialogo;
        // Consulta holds control until its window closes. The second function works the window in
        // the meantime, and its last key ends the call.
        JanelaModal::Com<T_fmDLEdicaoDeContas_LC>([&] { EXPECT_TRUE(dialogo.Consulta()); },
                                                  [](T_fmDLEdicaoDeContas_LC *w) {
                                                      JanelaModal::Digita(w, u8("edMemorando"), u8("ALUGUEL"));
                                                      // The box is ticked with the keyboard so that the
                                                      // dialog's own handlers run, and it gives the later
                                                      // check on the cleared positions something to clear.
                                                      w->chEmAberto->setFocus();
                                                      Teclado::Pressiona(Qt::Key_Space);
                                                      JanelaModal::Digita(w, u8("edConta"), u8("10004"));
                                                      EXPECT_FALSE(w->edMemorando->isEnabled());
                                                      EXPECT_FALSE(w->chEmAberto->isEnabled());
                                                      EXPECT_TRUE(w->edMemorando->text().isEmpty());
                                                      // Emptying the code gives the fields back, but what
                                                      // was cleared does not return: the memo has to be
                                                      // typed again below.
                                                      JanelaModal::Digita(w, u8("edConta"), QString());
                                                      EXPECT_TRUE(w->edMemorando->isEnabled());
                                                      EXPECT_FALSE(w->chEmAberto->isChecked());
                                                      JanelaModal::Digita(w, u8("edMemorando"), u8("ALUGUEL"));
                                                      w->chEfetivadas->setFocus();
                                                      Teclado::Pressiona(Qt::Key_Space);
                                                      // Focus leaves the check box for the window itself,
                                                      // so that F12 is delivered to the window; it accepts
                                                      // the dialog and Consulta returns true.
                                                      w->setFocus();
                                                      Teclado::Pressiona(Qt::Key_F12);
                                                  });
        // The memo matches 10004 alone, and that account has no payment date, so together with
        // "settled" the search is empty.
        EXPECT_EQ(busca(dialogo.Condicoes()), QList<int>{}) << "the rent is open, not settled";
        // The same object is opened a second time, which is where the memo must still be present.
        JanelaModal::Com<T_fmDLEdicaoDeContas_LC>([&] { EXPECT_TRUE(dialogo.Consulta()); },
                                                  [](T_fmDLEdicaoDeContas_LC *w) {
                                                      EXPECT_EQ(w->edMemorando->text(), u8("ALUGUEL"));
                                                      // Space toggles, so this unticks the position left
                                                      // on by the first use and the next one ticks "open".
                                                      // The search then finds the unpaid rent.
                                                      w->chEfetivadas->setFocus();
                                                      Teclado::Pressiona(Qt::Key_Space);
                                                      w->chEmAberto->setFocus();
                                                      Teclado::Pressiona(Qt::Key_Space);
                                                      w->setFocus();
                                                      Teclado::Pressiona(Qt::Key_F12);
                                                  });
        EXPECT_EQ(busca(dialogo.Condicoes()), QList<int>{10004});
    }
    // A new object starts with the positions accepted last, open on and settled off, but with an
    // empty memo.
    T_fmDLEdicaoDeContas_LC outro;
    JanelaModal::Com<T_fmDLEdicaoDeContas_LC>([&] { outro.Consulta(); },
                                              [](T_fmDLEdicaoDeContas_LC *w) {
                                                  EXPECT_TRUE(w->chEmAberto->isChecked());
                                                  EXPECT_FALSE(w->chEfetivadas->isChecked());
                                                  EXPECT_TRUE(w->edMemorando->text().isEmpty());
                                                  // Closing by reject is enough here, since just the
                                                  // starting state is examined; the result of Consulta
                                                  // is not looked at.
                                                  w->reject();
                                              });
}

// Runs each test of the fixture once per engine, so an expected list has to hold on both.
INSTANTIATE_ENGINES(Consulta);
