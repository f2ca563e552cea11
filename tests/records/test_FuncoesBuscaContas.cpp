// Accounts described for audit rows and e-mails, and the one entry that changes them: the
// history's groups, the supervisor's authorisation, one audit row per account changed, the
// guarded deletion and undone settlement (also against another workstation settling at the
// same moment) and the finance windows the other operations open.

#include "RecordsDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "TestHelpers.h"
#include "core/config/FuncoesArquivos.h"
#include "core/db/Autorizacao.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/values/Exception.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/Utf8.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGrava.h"

#include <QtCore/QStringList>
#include <atomic>
#include <chrono>
#include <climits>
#include <gtest/gtest.h>
#include <thread>

using namespace FuncoesBusca;
using FuncoesGrava::TInfoConta;
using FuncoesGrava::TInfoLancamento;

namespace {

// The accounts of the fixture.
constexpr qint32 Aberta = 1;       // receivable, open, with everything a description shows
constexpr qint32 Paga = 2;         // receivable, paid in cash by JOÃO's connection
constexpr qint32 Despesa = 3;      // payable, open
constexpr qint32 Restrita = 4;     // payable, its history open to group 2 only
constexpr qint32 SoBit31 = 5;      // payable, its history carries bit 31 alone
// Bits 0 and 3, so the value is 9. A history is open when its Regras shares a group bit with this:
// 9 & 2147483647 is 9 for VENDAS, while 9 & 4 is 0 for DIRETORIA.
constexpr quint32 GruposDaMaria = 1u | (1u << 3);

// Holds characters special to HTML and also the « » marks that GetRow turns into bold, so the
// tests can tell database text from the program's own marking. It is longer than 40 characters
// because the plain description keeps only the first 40, ending at "entregue no".
const char *const Memorando = "Pedido <urgente> & «b»já«/b» entregue no balcão do bar da esquina";

// One request for the supervisor's authorisation, with the arguments the password hook received,
// in the order they came.
struct Pedido {
    QString local, procedimento, mensagem, direito;
};

} // namespace

// Seeds five accounts over four launches, logs MARIA in and replaces the supervisor's password
// dialog with a scripted answer. EditarConta then runs against a real database, and the tests read
// back what it left there: the account's columns, the audit rows, the requests in pedidos_ and the
// message boxes shown.
class FuncoesBuscaContasDb : public RecordsDatabaseTest {
protected:
    void SetUp() override
    {
        RecordsDatabaseTest::SetUp();
        // Without a ready database nothing is saved or seeded, so each test repeats this check
        // before touching the data.
        if (!Pronto()) return;
        // Must come before TrocaUsuario: this copy is what TearDown puts back, and taken later it
        // would already hold MARIA.
        sessao_ = Funcoes::InfoSessao();
        Funcoes::InfoSessao().TrocaUsuario(QStringLiteral("10"), QStringLiteral("MARIA"), GruposDaMaria);
        ScriptedMessageBoxes::current().clear();
        // Referenced rows go in before the rows that name them: people, connections and histories,
        // then launches, then accounts. Connection 21 belongs to MARIA (10) and 22 to JOÃO (11),
        // which is how the tests tell who created an account from who settled it. Accounts 1 and 2
        // share launch 10000, so both show its customer and memo.
        for (const char *sql : {
                 "INSERT INTO Fornecedores (Código, Nome, Ativo, Usuário) VALUES (10, 'MARIA', 1, 1)",
                 "INSERT INTO Fornecedores (Código, Nome, Ativo, Usuário) VALUES (11, 'JOÃO', 1, 1)",
                 "INSERT INTO Fornecedores (Código, Nome, Ativo, Usuário) VALUES (5, 'BEBIDAS SA', 1, 0)",
                 "INSERT INTO Clientes (Código, Nome) VALUES (7, 'ANA')",
                 "INSERT INTO Conexões (Código, Aplicativo, Usuário, Computador) VALUES (21, 1, 10, 1)",
                 "INSERT INTO Conexões (Código, Aplicativo, Usuário, Computador) VALUES (22, 1, 11, 1)",
                 "INSERT INTO Históricos (Código, Descrição, Nível, Regras) VALUES ('1.01', 'VENDAS', '101', 2147483647)",
                 "INSERT INTO Históricos (Código, Descrição, Nível, Regras) VALUES ('9.01', 'DIRETORIA', '901', 4)",
                 "INSERT INTO Históricos (Código, Descrição, Nível, Regras) VALUES ('9.02', 'RESERVADO', '902', -2147483648)",
                 "INSERT INTO CentrosDeResultado (Código, Descrição) VALUES (3, 'BAR')",
                 "INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie) VALUES (1, 'DINHEIRO', 'DIN', 1)",
                 "INSERT INTO ContasCorrentes (Código, Descrição, Tipo) VALUES (1, 'CAIXA', 'C')",
                 "INSERT INTO Bancos (Código, Descrição) VALUES (341, 'ITAÚ')",
                 "INSERT INTO Lançamentos (Código, Unidade, Histórico, CentroDeResultado, Cliente, Fornecedor, NF, "
                 "NFSérie, DataDeEmissão) VALUES (10000, 1, '1.01', 3, 7, 5, 123, 'A', '2026-03-14 00:00:00.000')",
                 "INSERT INTO Lançamentos (Código, Unidade, Histórico, Fornecedor) VALUES (10001, 1, '1.01', 5)",
                 "INSERT INTO Lançamentos (Código, Unidade, Histórico) VALUES (10002, 1, '9.01')",
                 "INSERT INTO Lançamentos (Código, Unidade, Histórico) VALUES (10003, 1, '9.02')",
                 "INSERT INTO Contas (Código, Conexão, Lançamento, Natureza, DataDeVencimento, FormaDePagamento, "
                 "ValorDaConta, Acréscimos, Descontos, Documento, Documento_Banco) VALUES (1, 21, 10000, 1, "
                 "'2026-03-15 00:00:00.000', 1, 1234.5, 10, 0, 'CH-1', 341)",
                 "INSERT INTO Contas (Código, Conexão, Lançamento, Natureza, DataDeVencimento, FormaDePagamento, "
                 "ValorDaConta, Acréscimos, Descontos, ValorPago, DataDePagamento, ConexãoDoPagamento, ContaCorrente, "
                 "Autorização_Conexão) VALUES (2, 21, 10000, 1, '2026-03-15 00:00:00.000', 1, 1234.5, 10, 0, "
                 "1244.5, '2026-03-20 00:00:00.000', 22, 1, 21)",
                 "INSERT INTO Contas (Código, Lançamento, Natureza, DataDeVencimento, ValorDaConta) "
                 "VALUES (3, 10001, -1, '2026-04-01 00:00:00.000', 50)",
                 "INSERT INTO Contas (Código, Lançamento, Natureza, ValorDaConta) VALUES (4, 10002, -1, 70)",
                 "INSERT INTO Contas (Código, Lançamento, Natureza, ValorDaConta) VALUES (5, 10003, -1, 80)",
             })
            conn().Execute(u8(sql));
        // Bound as a parameter, so its marks and accents reach the column without passing through
        // the SQL text.
        conn().Execute(u8("UPDATE Lançamentos SET Memorando = :M WHERE Código = 10000"), {u8(Memorando)});
        // Stands in for the password dialog. The request is recorded before the answer is decided,
        // so a refused one is counted too. An accepted one names JOÃO and the reason "conferido";
        // the audit rows later show these as user 11 and "Motivo: conferido".
        fmDLSenha::SetSabeDaSenha([this](const QString &local, const QString &procedimento, const QString &mensagem,
                                         const QString &direito, fmDLSenha::TAutorizacao &autorizacao) {
            pedidos_ << Pedido{local, procedimento, mensagem, direito};
            if (!autoriza_) return false;
            autorizacao = {local, procedimento, u8("JOÃO"), QStringLiteral("conferido"), mensagem};
            return true;
        });
    }
    void TearDown() override
    {
        // The hooks outlive the test while the installed functions refer to this fixture or to a
        // test's local variables, so they are emptied before those go away.
        fmDLSenha::SetSabeDaSenha({});
        JanelasDeContas = {};
        // A skipped test may have left SetUp before sessao_ was filled; copying it back then would
        // replace the session with an empty one.
        if (!IsSkipped()) Funcoes::InfoSessao() = sessao_;
        RecordsDatabaseTest::TearDown();
    }

    // Uses EXPECT because a gtest ASSERT cannot be used in a function that returns a value. A
    // missing account is reported with its code and the caller goes on with a default TInfoConta.
    static TInfoConta conta(qint32 codigo)
    {
        TInfoConta c;
        EXPECT_TRUE(FuncoesGrava::GetConta(codigo, c)) << codigo;
        return c;
    }
    static TInfoLancamento lancamento(qint32 codigo)
    {
        TInfoLancamento l;
        EXPECT_TRUE(FuncoesGrava::GetLancamento(codigo, l, false)) << codigo;
        return l;
    }
    // The audit rows: place | procedure | authorising user | message.
    QStringList auditoria()
    {
        // Read in code order, so the list follows the order in which the rows were written. The
        // authorising user appears as a code: 11, not JOÃO.
        QStringList linhas;
        for (const QVariantList &r : conn().Select(u8("SELECT Local2, Procedimento2, Usuário, Mensagem FROM Auditoria "
                                                      "ORDER BY Código")).rows)
            linhas << QStringList{r.value(0).toString(), r.value(1).toString(), r.value(2).toString(),
                                  r.value(3).toString()}
                          .join(u'|');
        return linhas;
    }
    // The columns a deletion or an undo changes, as text.
    QString linha(qint32 codigo)
    {
        // Null is written as "~" to keep it apart from an empty text. A code without a row gives
        // an empty result, since value(0) of no rows is an empty list.
        QStringList valores;
        for (const QVariant &v : conn().Select(u8("SELECT Natureza, DataDeEdição, DataDePagamento, ConexãoDoPagamento "
                                                  "FROM Contas WHERE Código = :C"), {codigo}).rows.value(0))
            valores << (v.isNull() ? QStringLiteral("~") : v.toString());
        return valores.join(u'|');
    }
    // Reads one column of one account afresh from the database, so a check sees what was stored
    // and not what an earlier structure still holds.
    QVariant coluna(qint32 codigo, const char *nome)
    {
        return DataBase::LookupQuery(QStringLiteral("Contas"), u8("Código"), codigo, u8(nome));
    }

    Funcoes::TInfoSessao sessao_;
    // The supervisor's answer to the next requests; a test sets it to false to have them refused.
    bool autoriza_ = true;
    QList<Pedido> pedidos_;
};

// Codes are filled to five digits and grouped (1 reads 00.001, 10000 reads 10.000), and amounts
// are right-aligned to one width. Natureza gives the heading: 1 is RECEITA, -1 is DESPESA. A
// discount of 0 has no line, and neither does the launch's NF, which appears in the HTML alone.
TEST_P(FuncoesBuscaContasDb, TheDescriptionShowsTheHeadingAndOnlyTheFieldsThatAreSet)
{
    if (!Pronto()) return;
    EXPECT_EQ(ContaDescricao(Aberta), u8("RECEITA\n"
                                         "Lançamento: 10.000\n"
                                         "Conta.....: 00.001\n"
                                         "Cnx inclus: 00.021 \\\\ESTAÇÃO 1\\MARIA\n"
                                         "Unidade...: MATRIZ\n"
                                         "Histórico.: VENDAS\n"
                                         "Centro res: BAR\n"
                                         "Emissão...: 14/03/2026\n"
                                         "Cliente...: 7 ANA\n"   // the supplier of the launch is left out
                                         "Memorando.: Pedido <urgente> & «b»já«/b» entregue no\n"
                                         "Documento.: 341.CH-1\n"
                                         "Vencimento: 15/03/2026\n"
                                         "Forma pgto: DINHEIRO\n"
                                         "Valor.....:     1.234,50\n"
                                         "Acréscimos:        10,00"));
    // This account was inserted without a connection or a payment form, and its launch has no
    // customer. Those lines disappear, and the supplier, hidden on the account above by the
    // customer, is shown.
    EXPECT_EQ(ContaDescricao(Despesa), u8("DESPESA\n"
                                          "Lançamento: 10.001\n"
                                          "Conta.....: 00.003\n"
                                          "Unidade...: MATRIZ\n"
                                          "Histórico.: VENDAS\n"
                                          "Fornecedor: 5 BEBIDAS SA\n"
                                          "Vencimento: 01/04/2026\n"
                                          "Valor.....:        50,00"));
    // Compares the end only, since the lines before it come from the same launch as the open
    // account. The authorising connection (21) comes before the payment and the connection that
    // paid (22).
    EXPECT_TRUE(ContaDescricao(Paga).endsWith(u8("Cnx Autorz: 00.021 \\\\ESTAÇÃO 1\\MARIA\n"
                                                 "Pagamento.: 20/03/2026\n"
                                                 "C/C.......: CAIXA\n"
                                                 "Cnx Pagto.: 00.022 \\\\ESTAÇÃO 1\\JOÃO")))
        << qPrintable(ContaDescricao(Paga));
    // Code 0 stands for a list of accounts and is answered with fixed words. A code that is not 0
    // and has no row, such as 99, throws.
    EXPECT_EQ(ContaDescricao(0), u8("Várias contas"));
    EXPECT_EQ(MessageOf([] { ContaDescricao(99); }), u8("Desculpe, conta não encontrada."));
}

// What an edit's audit row lists: the lines that differ from the account as it was.
TEST_P(FuncoesBuscaContasDb, TheChangeListNamesOnlyWhatDiffers)
{
    if (!Pronto()) return;
    const TInfoConta antes = conta(Aberta);
    const TInfoLancamento lAntes = lancamento(10000);
    // muda receives copies of the account and the launch and edits them; esperado is what the
    // comparison with the untouched originals must list.
    struct Caso {
        const char *nome;
        std::function<void(TInfoConta &, TInfoLancamento &)> muda;
        const char *esperado;
    };
    // The list is made of lines of the new description that the old one lacks, so a line that
    // merely disappears is not mentioned: neither the removed customer nor the additions set to
    // zero show up. Removing the customer also lets the supplier's line appear, here with the new
    // supplier 10.
    const Caso casos[] = {
        {"nothing", [](TInfoConta &, TInfoLancamento &) {}, ""},
        {"due date", [](TInfoConta &c, TInfoLancamento &) { c.DataDeVencimento = TDateTime::encode(2026, 3, 31); },
         "Vencimento: 31/03/2026"},
        {"customer removed, new supplier",
         [](TInfoConta &, TInfoLancamento &l) {
             l.Cliente.clear();
             l.Fornecedor = QStringLiteral("10");
         },
         "Fornecedor: 10 MARIA"},
        {"amount and additions to zero",
         [](TInfoConta &c, TInfoLancamento &) {
             c.ValorDaConta = dinheiro("99");
             c.Acrescimos = {};
         },
         "Valor.....:        99,00"},
        {"paid",
         [](TInfoConta &c, TInfoLancamento &) {
             c.DataDePagamento = TDateTime::encode(2026, 3, 20);
             c.ContaCorrente = 1;
             c.ConexaoDoPagamento = 22;
         },
         "Pagamento.: 20/03/2026\nC/C.......: CAIXA\nCnx Pagto.: 00.022 \\\\ESTAÇÃO 1\\JOÃO"},
    };
    for (const Caso &c : casos) {
        // Fresh copies for each case, so one case's edits do not show up as differences in the
        // next.
        TInfoConta depois = antes;
        TInfoLancamento lDepois = lAntes;
        c.muda(depois, lDepois);
        EXPECT_EQ(Contas_InfoDescricao(depois, lDepois, antes, lAntes), u8(c.esperado)) << c.nome;
    }
}

// Bold is requested with «b» and «/b», which GetRow turns into tags while escaping < and >. Text
// from the database must have its own « and » turned into entities first, or a memo containing «b»
// would be shown in bold.
TEST_P(FuncoesBuscaContasDb, TheHtmlEscapesTheDatabasesTextsAndBoldsOnlyThePaidAmount)
{
    if (!Pronto()) return;
    // Both rules in one value: the marked amount becomes <b>1,00</b>, while the literal <i> is
    // escaped and shows as text.
    EXPECT_EQ(GetRow(QStringLiteral("Valor pago"), u8("«b»1,00«/b» <i>")),
              u8("  <tr>\n    <td class=\"style1\">\n      Valor pago\n    </td>\n    <td class=\"style2\">\n"
                 "      <b>1,00</b> &lt;i&gt;\n    </td>\n  </tr>"));
    QString estilo, corpo;
    ContaDescricao_HTML(Paga, estilo, corpo);
    EXPECT_EQ(estilo, u8("<style type=\"text/css\">\n.style1\n  {\n  width: 150pt;\n  }\n.style2\n  {\n  }\n</style>"));
    EXPECT_TRUE(corpo.startsWith(u8("<table style=\"width: 100%; font-family: Tahoma; font-size: 12pt;\">\n")));
    EXPECT_TRUE(corpo.endsWith(u8("\n</table>")));
    EXPECT_TRUE(corpo.contains(u8("Pedido &lt;urgente&gt; & &laquo;b&raquo;já&laquo;/b&raquo; entregue")))
        << qPrintable(corpo);
    EXPECT_FALSE(corpo.contains(u8("<urgente>")));
    // The memo also contains «b», so a count of 2 would mean that its marks had been taken for the
    // program's.
    EXPECT_EQ(corpo.count(u8("<b>")), 1) << qPrintable(corpo);
    EXPECT_TRUE(corpo.contains(GetRow(QStringLiteral("Valor pago"), u8("«b»1.244,50«/b»"))));

    // The rows' labels, in order.
    QStringList rotulos;
    // GetRow puts the label on the line after the opening style1 cell, so the labels are found by
    // looking one line ahead. The loop stops one line early to keep that look within the list.
    const QStringList linhas = corpo.split(u'\n');
    for (int i = 0; i + 1 < linhas.size(); ++i)
        if (linhas[i] == u8("    <td class=\"style1\">")) rotulos << linhas[i + 1].trimmed();
    // The two &nbsp rows are spacers before the PAGAMENTO and CONEXÕES headings. Descontos is
    // listed although it is 0, unlike in the plain description, which drops zero amounts.
    EXPECT_EQ(rotulos.join(u'|'),
              u8("Conta|Unidade|Histórico|Centro resultado:|Cliente|NF|Memorando|Emissão|Vencimento|&nbsp|"
                 "PAGAMENTO|Conta corrente|Forma de pagamento|Valor|Acréscimos|Descontos|Valor pago|&nbsp|CONEXÕES|"
                 "Inclusão|Autorização|Pagamento"));
    EXPECT_TRUE(corpo.contains(GetRow(QStringLiteral("Conta"), u8("00.002 RECEITA"))));
    // The label is "NF " with a trailing space, which trimmed() removed from the list above.
    EXPECT_TRUE(corpo.contains(GetRow(QStringLiteral("NF "), u8("123A"))));
    EXPECT_TRUE(corpo.contains(GetRow(QStringLiteral("Pagamento"), u8("00.022 JOÃO em ESTAÇÃO 1"))));

    ContaDescricao_HTML(Aberta, estilo, corpo);
    EXPECT_EQ(corpo.count(u8("<b>")), 0) << "an open account has no paid amount";
    // Unlike ContaDescricao, which throws for code 99, the HTML form puts the message in the body.
    ContaDescricao_HTML(99, estilo, corpo);
    EXPECT_EQ(corpo, u8("conta não encontrada."));
    ContaDescricao_HTML(0, estilo, corpo);
    EXPECT_EQ(corpo, u8("Várias contas"));
}

// A list is authorised once, with "Várias contas" as the message, yet each account gets its own
// audit row with its own full description. The call returns the last account it changed.
TEST_P(FuncoesBuscaContasDb, DeletingTwoAccountsAsksOneAuthorisationAndAuditsEach)
{
    if (!Pronto()) return;
    // Taken before the deletion, because the audit rows must describe the accounts as they were;
    // the deletion sets Natureza to 0, and the heading depends on it.
    const QString descricao1 = ContaDescricao(Aberta), descricao3 = ContaDescricao(Despesa);
    EXPECT_EQ(EditarConta(nullptr, QVariantList{Aberta, Despesa}, 1, {}, {}, ocExcluir), Despesa);
    ASSERT_EQ(pedidos_.size(), 1);
    EXPECT_EQ(pedidos_[0].local, QStringLiteral("Contas"));
    EXPECT_EQ(pedidos_[0].procedimento, u8("Exclusão"));
    EXPECT_EQ(pedidos_[0].mensagem, u8("Várias contas"));
    EXPECT_EQ(pedidos_[0].direito, QStringLiteral("opParcRExc"));
    EXPECT_EQ(auditoria(), (QStringList{u8("Contas|Exclusão|11|") + descricao1 + u8("\nMotivo: conferido"),
                                        u8("Contas|Exclusão|11|") + descricao3 + u8("\nMotivo: conferido")}));
    // A deletion keeps the row: it sets Natureza to 0 and fills DataDeEdição, so the account can
    // still be read here.
    EXPECT_EQ(Funcoes::VarAsInteger(coluna(Aberta, "Natureza")), 0);
    EXPECT_EQ(Funcoes::VarAsInteger(coluna(Despesa, "Natureza")), 0);
    EXPECT_FALSE(Funcoes::VarIsNull(coluna(Aberta, "DataDeEdição")));
    EXPECT_TRUE(ScriptedMessageBoxes::current().shown().isEmpty());

    // One account: the supervisor reads its description; refused, nothing is done.
    autoriza_ = false;
    // Emptied so that the size checked below counts the second request alone.
    pedidos_.clear();
    // The right asked for follows the third argument and not the account: Paga is receivable, yet
    // -1 asks for opParcDCBa, while the 1 above asked for opParcRExc even with a payable account
    // in the list.
    EXPECT_EQ(EditarConta(nullptr, Paga, -1, {}, {}, ocCancelarBaixa), 0);
    ASSERT_EQ(pedidos_.size(), 1);
    EXPECT_EQ(pedidos_[0].mensagem, ContaDescricao(Paga));
    EXPECT_EQ(pedidos_[0].direito, QStringLiteral("opParcDCBa"));
    // Still the two rows of the deletion; a refusal adds none.
    EXPECT_EQ(auditoria().size(), 2);
    EXPECT_FALSE(Funcoes::VarIsNull(coluna(Paga, "DataDePagamento")));
}

// A deletion of a paid account or an undo of an open one changes nothing: the operator is told
// and no audit row claims it was done; the other accounts of the list go on.
TEST_P(FuncoesBuscaContasDb, AnAccountNoLongerInTheStateAskedIsToldAndNotAudited)
{
    if (!Pronto()) return;
    struct Caso {
        quint8 operacao;
        qint32 recusada;
        qint32 feita;
        const char *aviso;
    };
    // The order matters: the second case needs Paga still settled, which holds because the first
    // case's deletion of it is refused.
    for (const Caso c : {Caso{ocExcluir, Paga, Aberta, "Desculpe, a conta 00.002 já está paga."},
                         Caso{ocCancelarBaixa, Despesa, Paga, "Desculpe, a conta 00.003 não está baixada."}}) {
        ScriptedMessageBoxes::current().clear();
        conn().Execute(QStringLiteral("DELETE FROM Auditoria"));
        // Includes DataDeEdição, so even a refused operation that merely stamped the row would be
        // noticed.
        const QString estado = linha(c.recusada);
        EXPECT_EQ(EditarConta(nullptr, c.recusada, 1, {}, {}, c.operacao), 0) << c.aviso;
        EXPECT_EQ(ScriptedMessageBoxes::current().texts(), QStringList{u8(c.aviso)});
        EXPECT_TRUE(auditoria().isEmpty()) << c.aviso;
        EXPECT_EQ(linha(c.recusada), estado);

        ScriptedMessageBoxes::current().clear();
        // The refused account comes last, so the result shows that the call returns the last
        // account changed and not the last one in the list. The single audit row belongs to the
        // account that was changed.
        EXPECT_EQ(EditarConta(nullptr, QVariantList{c.feita, c.recusada}, 1, {}, {}, c.operacao), c.feita) << c.aviso;
        EXPECT_EQ(ScriptedMessageBoxes::current().texts(), QStringList{u8(c.aviso)});
        EXPECT_EQ(auditoria().size(), 1) << c.aviso;
    }
    // A refused account must also end its transaction; one left open would show here as a depth
    // above 0.
    EXPECT_EQ(DataBase::TransactionDepth(), 0);
}

// The groups are checked for the whole list before anything is done: Despesa comes first and is
// open to MARIA, yet no window opens, no password is asked and no audit row is written for it
// either.
TEST_P(FuncoesBuscaContasDb, AHistoryClosedToTheUsersGroupsStopsEveryOperationAndNamesIt)
{
    if (!Pronto()) return;
    int janelas = 0;
    JanelasDeContas.EditaConta = [&](qint32) { return ++janelas, true; };
    JanelasDeContas.VisualizaConta = [&](qint32) { return ++janelas, true; };
    struct Caso {
        qint32 conta;
        quint32 grupos;
        const char *historico;
    };
    // The second case gives the user bit 31, the one bit that the RESERVADO history carries, and
    // is still refused: sharing bit 31 does not open a history.
    for (const Caso c : {Caso{Restrita, GruposDaMaria, "DIRETORIA"}, Caso{SoBit31, GruposDaMaria | 0x80000000u, "RESERVADO"}}) {
        Funcoes::InfoSessao().Direitos = c.grupos;
        for (quint8 operacao : {ocEditar, ocVisualizar, ocExcluir, ocCancelarBaixa})
            EXPECT_EQ(MessageOf([&] { EditarConta(nullptr, QVariantList{Despesa, c.conta}, -1, {}, {}, operacao); }),
                      u8("Desculpe, você não tem autorização para editar contas com histórico de \"%1\".")
                          .arg(u8(c.historico)))
                << c.historico << " " << int(operacao);
    }
    EXPECT_EQ(janelas, 0);
    EXPECT_TRUE(pedidos_.isEmpty());
    EXPECT_TRUE(auditoria().isEmpty());

    // A member of group 2 may; codes without an account are passed over.
    Funcoes::InfoSessao().Direitos = 1u | (1u << 2);
    // The groups are now 5, and 5 & 4 is 4, so DIRETORIA is open. 404 and the Null have no history
    // to check, but the window is still called for them, which makes three calls. The result is
    // the last code, the Null read as 0.
    EXPECT_EQ(EditarConta(nullptr, QVariantList{Restrita, 404, QVariant()}, -1, {}, {}, ocEditar), 0);
    EXPECT_EQ(janelas, 3);
}

// The receipt is cleared when the same connection recorded both receipt and payment. In both cases
// the two dates are a day apart, so the connection and not the date decides: 22 with 22 is
// cleared, 21 with 22 is kept.
TEST_P(FuncoesBuscaContasDb, UndoingASettlementClearsTheReceiptOnlyWhenReceivedAndPaidInOneStep)
{
    if (!Pronto()) return;
    struct Caso {
        int conexaoDoRecebimento;
        bool recebimentoFica;
    };
    for (const Caso c : {Caso{22, false}, Caso{21, true}}) {
        // Settles the account again in each round, because the undo of the round before has
        // cleared the payment.
        conn().Execute(u8("UPDATE Contas SET DataDePagamento = '2026-03-20 00:00:00.000', ConexãoDoPagamento = 22, "
                          "DataDeRecebimento = '2026-03-19 00:00:00.000', ConexãoDoRecebimento = :R WHERE Código = 2"),
                       {c.conexaoDoRecebimento});
        EXPECT_EQ(EditarConta(nullptr, Paga, 1, {}, {}, ocCancelarBaixa), Paga);
        EXPECT_TRUE(Funcoes::VarIsNull(coluna(Paga, "DataDePagamento")));
        EXPECT_TRUE(Funcoes::VarIsNull(coluna(Paga, "ConexãoDoPagamento")));
        EXPECT_EQ(!Funcoes::VarIsNull(coluna(Paga, "DataDeRecebimento")), c.recebimentoFica) << c.conexaoDoRecebimento;
        // A cleared connection is Null, which VarAsInteger reads as 0.
        EXPECT_EQ(Funcoes::VarAsInteger(coluna(Paga, "ConexãoDoRecebimento")), c.recebimentoFica ? 21 : 0);
    }
    EXPECT_EQ(auditoria().size(), 2);
    EXPECT_TRUE(auditoria().value(0).startsWith(u8("Contas|Cancelamento de Baixa|11|RECEITA\n")));
}

// Another workstation settles the account while this one deletes it: the deletion waits for the
// settlement's transaction and then finds the account paid (or, the settlement given up, open).
// Exactly one of the two takes effect, and the audit says only what was done.
TEST_P(FuncoesBuscaContasDb, ASettlementAtTheSameMomentDecidesWhetherTheDeletionTakesEffect)
{
    if (!Pronto()) return;
    const bool postgres = isPostgres();
    for (const bool confirma : {true, false}) {
        // Each round must start from an open account without audit rows: Natureza is put back here
        // and the payment is cleared at the end of the loop.
        conn().Execute(u8("UPDATE Contas SET Natureza = -1 WHERE Código = 3"));
        conn().Execute(QStringLiteral("DELETE FROM Auditoria"));
        ScriptedMessageBoxes::current().clear();
        // Written by the other thread and read by this one, hence atomic. segura says that the
        // settlement holds the row; falhou carries a failure back, since an exception leaving a
        // thread's function would end the whole process.
        std::atomic<bool> segura{false}, falhou{false};
        std::thread estacao([&] {
            try {
                // A connection of its own: the two operations must be in separate transactions for
                // one to wait for the other.
                auto outra = db().connect();
                outra->BeginTransaction();
                outra->Execute(u8("UPDATE Contas SET DataDePagamento = '2026-04-01 00:00:00.000', ValorPago = 50, "
                                  "ContaCorrente = 1 WHERE (Código = 3) AND (DataDePagamento IS NULL) AND (Natureza <> 0)"));
                // Set after the UPDATE has run, so the deletion starts with the row already
                // changed but not committed.
                segura = true;
                // Waits until some session of this database is seen blocked on a lock, which means
                // the deletion has reached the held row, and only then ends the settlement. After
                // 20 seconds it goes on anyway, so a deletion that does not block cannot hang the
                // test.
                if (postgres) {
                    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                    while (std::chrono::steady_clock::now() < limite &&
                           outra->Select(u8("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                            "AND wait_event_type = 'Lock'")).rows.value(0).value(0).toInt() == 0)
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                } else {
                    // SQLite lets one writer at a time: the deletion waits for this end.
                    std::this_thread::sleep_for(std::chrono::milliseconds(400));
                }
                if (confirma) {
                    outra->Commit();
                } else {
                    outra->Rollback();
                }
            } catch (...) {
                falhou = true;
                // Also set on failure, or the loop that waits for segura would not end.
                segura = true;
            }
        });
        while (!segura) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Starts at -1, a value no outcome below expects, so a call that threw cannot pass for one
        // that returned 0.
        qint32 feita = -1;
        const QString erro = MessageOf([&] { feita = EditarConta(nullptr, Despesa, -1, {}, {}, ocExcluir); });
        // Joined before the checks, so the settlement has ended and the columns read below are
        // final.
        estacao.join();
        EXPECT_FALSE(falhou);
        EXPECT_EQ(erro, NoError);
        const bool paga = !Funcoes::VarIsNull(coluna(Despesa, "DataDePagamento"));
        const bool excluida = Funcoes::VarAsInteger(coluna(Despesa, "Natureza")) == 0;
        // With the commit the account is paid and keeps its Natureza; with the rollback it is
        // unpaid and Natureza is 0. Both true would be a paid account deleted, both false would be
        // two operations lost.
        EXPECT_NE(paga, excluida) << "exactly one takes effect";
        EXPECT_EQ(paga, confirma);
        EXPECT_EQ(feita, confirma ? 0 : Despesa);
        EXPECT_EQ(auditoria().size(), confirma ? 0 : 1);
        EXPECT_EQ(ScriptedMessageBoxes::current().texts(),
                  confirma ? QStringList{u8("Desculpe, a conta 00.003 já está paga.")} : QStringList{});
        conn().Execute(u8("UPDATE Contas SET DataDePagamento = NULL WHERE Código = 3"));
    }
}

// The operations that open the finance windows: what each window receives and what comes back.
TEST_P(FuncoesBuscaContasDb, TheFinanceWindowsReceiveTheAccountsAndAnswerTheResult)
{
    if (!Pronto()) return;
    QStringList chamadas;
    QList<bool> respostas;   // what the windows answer, in turn; true when the list runs out
    // Takes the answers from the front of the list, so each window call uses up one.
    const auto responde = [&] { return respostas.isEmpty() ? true : respostas.takeFirst(); };
    // The code is written even when the answer is false, so the expected result of 0 shows that a
    // cancelled insertion's code is ignored.
    JanelasDeContas.InsereConta = [&](const QStringList &campos, const QVariantList &valores, qint32 &codigo) {
        chamadas << u8("insere ") + campos.join(u',') + u8(" = ") + Funcoes::VarAsString(valores.value(0)) + u',' +
                        Funcoes::VarAsString(valores.value(1));
        codigo = 77;
        return responde();
    };
    // The comma records the call first and then returns the scripted answer; the handlers below do
    // the same.
    JanelasDeContas.EditaConta = [&](qint32 c) { return chamadas << u8("edita %1").arg(c), responde(); };
    JanelasDeContas.VisualizaConta = [&](qint32 c) { return chamadas << u8("vê %1").arg(c), responde(); };
    JanelasDeContas.BaixaContas = [&](int operacao, const QList<qint32> &contas) {
        QStringList cs;
        for (qint32 c : contas) cs << QString::number(c);
        return chamadas << u8("baixa %1: %2").arg(operacao).arg(cs.join(u',')), responde();
    };
    JanelasDeContas.Transfere = [&](qint32 &codigo) {
        codigo = 88;
        return chamadas << u8("transfere"), responde();
    };
    struct Caso {
        quint8 operacao;
        QVariant contas;
        QList<bool> respostas;
        qint32 resultado;
        const char *chamadas;
    };
    const QVariantList tres{Aberta, Paga, Despesa};
    // With three accounts, ocBaixar opens one window for the whole list and returns its last code,
    // 3. ocBaixarUmaAUma opens one for each and stops at the first refusal: account 1 is accepted,
    // 2 is refused, 3 is not offered and the result is 1. An edit answered yes, yes, no returns 2,
    // the last accepted. Operation 7 has no window and gives 0.
    const Caso casos[] = {
        {ocInserir, QVariant(), {true}, 77, "insere Lançamento,Natureza = 10001,-1"},
        {ocInserir, QVariant(), {false}, 0, "insere Lançamento,Natureza = 10001,-1"},
        {ocEditar, tres, {true, true, false}, Paga, "edita 1|edita 2|edita 3"},
        {ocVisualizar, Aberta, {true}, Aberta, "vê 1"},
        {ocBaixar, tres, {true}, Despesa, "baixa 4: 1,2,3"},
        {ocBaixar, tres, {false}, 0, "baixa 4: 1,2,3"},
        {ocBaixarUmaAUma, tres, {true, false, true}, Aberta, "baixa 5: 1|baixa 5: 2"},
        {ocTransferir, QVariant(), {true}, 88, "transfere"},
        {7, tres, {}, 0, ""},
    };
    for (const Caso &c : casos) {
        chamadas.clear();
        respostas = c.respostas;
        EXPECT_EQ(EditarConta(nullptr, c.contas, 1, u8("Lançamento;Natureza"), QVariantList{10001, -1}, c.operacao),
                  c.resultado)
            << int(c.operacao);
        EXPECT_EQ(chamadas.join(u'|'), u8(c.chamadas)) << int(c.operacao);
    }
    // Opening the windows writes no audit row by itself.
    EXPECT_TRUE(auditoria().isEmpty());

    // With no window installed the operation throws a message naming it, and does not return 0 as
    // if the operator had cancelled.
    JanelasDeContas = {};
    EXPECT_EQ(MessageOf([&] { EditarConta(nullptr, Aberta, 1, {}, {}, ocEditar); }),
              u8("Desculpe, a janela 'Contas' ainda não está disponível nesta versão do sistema."));
}

// TEST_P bodies run only for the parameters a suite is instantiated with, so a new fixture needs a
// line like this one.
INSTANTIATE_ENGINES(FuncoesBuscaContasDb);
