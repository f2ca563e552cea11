// Renegotiation of a customer's receivables on both engines: the simulation's interest and
// instalment; the negotiation written whole (the negotiation row, its links, the old accounts
// closed as negotiated, the new launch with its accounts and the receipt of the entry); every new
// account a slip without an open cash session; the refusals that write nothing, among them an
// old account paid meanwhile by another station; the contract's fields; and the dialog as the
// operator fills it from the customer's accounts.

#include "FixtureFinanceira.h"
#include "Planilha.h"
#include "TestHelpers.h"
#include "cash/UNPagamento.h"
#include "core/db/DataBase.h"
#include "finance/GanchosDeCobranca.h"
#include "finance/fmCNFavorecidosClientes_RN2.h"
#include "printing/ImpressoraDoCaixa.h"
#include "records/FuncoesGravaContas.h"
#include "shell/DocumentoDeModelo.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractItemView>

using namespace Qt::StringLiterals;
using FuncoesGrava::TAInfoConta;
using FuncoesGrava::TInfoConta;

namespace {

// Expected amounts go through Currency before any comparison, so values such as 66.67 are compared
// as money and not as binary doubles.
Currency reais(double v) { return Currency::fromDouble(v); }

// Fixture for all the tests here. It adds to the base data what a renegotiation needs (one history
// of Tipo 115 and two payment plans), builds receivables and a ready TNegociacao, and records the
// slips handed on for issue instead of printing them. Customer 7, history '1.01' and payment forms
// 1 and 4 are used without being inserted here, so they have to come from FinanceiroDb.
class Renegociacao_ : public FinanceiroDb {
protected:
    void SetUp() override
    {
        FinanceiroDb::SetUp();
        // A skip or fatal failure inside the base SetUp returns only from that function, so it has
        // to be tested here before conn() is used.
        if (IsSkipped() || HasFatalFailure()) return;
        // Paired with the same call in TearDown: the dialog tests install a register for the whole
        // process, and the next test must not start with it.
        ImpressoraDoCaixa::Libera();
        // This has to stay the only history of Tipo 115 inserted here: one dialog test expects it
        // to be chosen and locked, another adds '1.16' to get a choice, and a third deletes the
        // kind altogether.
        conn().Execute(u8("INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza, Tipo, Regras) VALUES "
                          "('1.15', 'NEGOCIAÇÃO', '115', 1, 1, 115, 2147483647)"));
        // Plan 1 is a single payment in form 1; plan 2 has three instalments in form 4, the form
        // the receivables and slips below also use.
        conn().Execute(u8("INSERT INTO PlanosDePagamento (Código, Descrição, Ativo, Natureza, Contas, Parcelas, Dias, Dias2, "
                          "FormaDePagamento) VALUES (1, 'À VISTA', 1, 0, 1, 1, 0, 0, 1), "
                          "(2, 'BOLETO 3X', 1, 1, 1, 3, 30, 30, 4)"));
        // The lambda keeps this fixture's address, so TearDown must empty the hook before the
        // object goes. Each call leaves one entry of the form "agent:number of accounts", such as
        // "1:3".
        GanchosDeCobranca::ImprimeBoletos3 = [this](qint32 agente, const QList<qint32> &contas) {
            boletos << QString::number(agente) + u':' + QString::number(contas.size());
        };
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, which returned before setting anything of its
        // own; only the base part is then undone.
        if (!IsSkipped()) {
            GanchosDeCobranca::ImprimeBoletos3 = {};
            ImpressoraDoCaixa::Libera();
        }
        FinanceiroDb::TearDown();
    }
    // An open receivable of ANA (customer 7), by slip.
    TInfoConta receita(double quantia, double acrescimos = 0)
    {
        // Inserts a launch and its account, then reads the account back through GetConta, so the
        // struct carries what the database holds, including the code it assigned.
        conn().Execute(u8("INSERT INTO Lançamentos (Unidade, Tipo, Status, Cliente, Histórico, DataDeEmissão) VALUES "
                          "(1, 0, 256, 7, '1.01', :E)"),
                       {QVariant::fromValue(TDateTime::encode(2026, 10, 1))});
        // MAX(Código) is the row just inserted as long as codes ascend and nothing else inserts in
        // between; the account's code is found the same way below.
        const qint32 l = Funcoes::VarAsInteger(valor(u8("SELECT MAX(Código) FROM Lançamentos")));
        conn().Execute(u8("INSERT INTO Contas (Lançamento, Natureza, Status, DataDeVencimento, FormaDePagamento, ValorDaConta) "
                          "VALUES (:L, 1, 0, :V, 4, :Va)"),
                       {l, QVariant::fromValue(TDateTime::encode(2026, 10, 10)), quantia});
        TInfoConta c;
        // An ASSERT cannot be used in a function that returns a value, hence EXPECT.
        EXPECT_TRUE(FuncoesGrava::GetConta(Funcoes::VarAsInteger(valor(u8("SELECT MAX(Código) FROM Contas"))), c));
        // The surcharge lives only in the struct; the row keeps the bare value. For receita(200,
        // 10) the table says 200.00 while ValorPago here is 210.00, which lets a test tell whether
        // the amount owed was really written on closing.
        c.Acrescimos = reais(acrescimos);
        c.ValorPago = c.ValorDaConta + c.Acrescimos;
        return c;
    }
    // The two debts of 100.00 and 200.00 + 10.00, paid 110.00 now in cash and 200.00 in three slips.
    Renegociacao::TNegociacao negociacao(bool caixaAberto)
    {
        // The struct is filled by hand as the dialog would leave it, so the writing can be tested
        // without a window. The totals must agree with each other: 300 + 10 = 310 owed, and 110 +
        // 200 = 310 paid.
        Renegociacao::TNegociacao n;
        n.Cliente = u"7"_s;
        n.Nome = u"ANA"_s;
        // A braced list is evaluated left to right, so Antigas[0] is the 100.00 account and has
        // the lower code. The query ordered by Código in the writing test relies on this.
        n.Antigas = {receita(100), receita(200, 10)};
        n.Historico = u"1.15"_s;
        n.ValorPrincipal = reais(300);
        n.Acrescimos = reais(10);
        n.TotalEmAberto = reais(310);
        n.ValorDaEntrada = reais(110);
        n.ValorDaParcela = reais(66.67);
        // Grava refuses when these two differ, even by a cent; the refusal test changes only
        // TotalPago.
        n.TotalDevido = n.TotalPago = reais(310);
        n.CaixaAberto = caixaAberto;
        TInfoConta entrada;
        entrada.FormaDePagamento = 1;
        // The entry carries its receipt and payment dates already, while the instalments below
        // leave theirs unset.
        entrada.DataDeVencimento = entrada.DataDeRecebimento = entrada.DataDePagamento = TDateTime::encode(2026, 12, 10);
        entrada.ValorDaConta = entrada.ValorPago = reais(110);
        entrada.ContaCorrente = 1;
        n.Novas << entrada;
        for (int i = 1; i <= 3; ++i) {
            TInfoConta p;
            p.FormaDePagamento = 4;
            p.DataDeVencimento = TDateTime::encode(2027, i, 10);
            // Three times 66.67 would be 200.01, so the last instalment is a cent lower: 66.67 +
            // 66.67 + 66.66 = 200.00.
            p.ValorDaConta = reais(i == 3 ? 66.66 : 66.67);
            p.Parcela = qint16(i);
            p.Parcelas = 3;
            n.Novas << p;
        }
        return n;
    }
    // Reads the first value of a query as an integer; meant for the COUNT(*) checks.
    int linhas(const char *sql) { return Funcoes::VarAsInteger(valor(u8(sql))); }
    // Turns a refusal into its message, so that it can be compared as text; an empty result means
    // nothing was raised. Other exception types pass through and fail the test.
    template <typename F> static QString recusa(F f)
    {
        try {
            f();
        } catch (const Exception &e) {
            return e.message();
        }
        return {};
    }
    // Filled by the hook set in SetUp, one entry per call.
    QStringList boletos;
};

} // namespace

TEST_P(Renegociacao_, TheSimulationsInterestAndInstalment)
{
    if (IsSkipped()) return;
    // Interest is what equal instalments add to the amount split. For 1,000.00 at 2 % over 3, the
    // factor 0.02 / (1 − 1.02^−3) = 0.34675 is taken to four places as 0.3468, giving 346.80 each
    // and 1,040.40 in all. With the unrounded factor the instalment would be 346.76 and the
    // interest 40.28, so the rounding of the factor is part of the expected result.
    struct Caso {
        double parcelado;
        int parcelas;
        double taxa, juros;
        const char *nome;
    } const juros[] = {
        {1000, 3, 2, 40.40, "3 × 346.80 less 1,000.00"},
        {1000, 1, 2, 20, "one instalment: the rate once"},
        {1000, 0, 2, 0, "no instalments"},
        {1000, 3, 0, 0, "no rate"},
        {0, 3, 2, 0, "nothing to split"},
    };
    for (const Caso &c : juros)
        EXPECT_EQ(Renegociacao::ValorDosJuros(reais(c.parcelado), c.parcelas, c.taxa), reais(c.juros)) << c.nome;
    // The instalment is rounded up to the cent: 100 / 3 = 33.333 gives 33.34, and 0.01 / 3 still
    // gives 0.01, while the exact 90 / 3 stays 30. With zero instalments there is no division and
    // the whole amount comes back.
    const struct {
        double restante;
        int parcelas;
        double parcela;
    } parcelas[] = {{100, 3, 33.34}, {1040.40, 3, 346.80}, {100, 0, 100}, {0.01, 3, 0.01}, {90, 3, 30}};
    for (const auto &p : parcelas)
        EXPECT_EQ(Renegociacao::ValorDaParcela(reais(p.restante), p.parcelas), reais(p.parcela)) << p.restante << "/" << p.parcelas;
}

// Two receivables become an entry received in cash and three slips: one negotiation row, the
// links 'N' and 'S', the old accounts closed as negotiated with what was owed, one launch, one
// receipt for the entry, and the slips handed on for issue.
TEST_P(Renegociacao_, TheNegotiationIsWrittenWhole)
{
    if (IsSkipped()) return;
    Renegociacao::TNegociacao n = negociacao(true);
    const Renegociacao::TResultado r = Renegociacao::Grava(n);
    EXPECT_EQ(r.Recebido, reais(110));
    EXPECT_EQ(r.Boletos.size(), 3);
    // The account codes come from the database, so the expected text is assembled from them. The
    // negotiation has no discount, and the text has no part for one.
    EXPECT_EQ(r.Texto, u"Contas: "_s + FuncoesGerais::MultID(n.Antigas[0].Codigo) + u", "_s
                           + FuncoesGerais::MultID(n.Antigas[1].Codigo) + u"; principal: "_s + Funcoes::MyFormatFloat(true, 2, reais(300))
                           + u"; acréscimos: "_s + Funcoes::MyFormatFloat(true, 2, reais(10)) + u"; valor negociado: "_s
                           + Funcoes::MyFormatFloat(true, 2, reais(310)));
    // The columns are read by position below: 2 is ValorPrincipal, 4 Descontos, 5 ValorNegociado
    // and 7 ValorDevido. A column added in the middle shifts them.
    const auto neg = conn().Select(u8("SELECT Cliente, Válido, ValorPrincipal, Acréscimos, Descontos, ValorNegociado, ValorDaEntrada, "
                                      "ValorDevido FROM Negociações WHERE Código = :C"),
                                   {r.Negociacao});
    // ASSERT and not EXPECT, because indexing rows[0] of an empty result would crash the run.
    ASSERT_EQ(neg.rows.size(), 1);
    EXPECT_EQ(Funcoes::VarAsInteger(neg.rows[0][0]), 7);
    EXPECT_EQ(Funcoes::VarAsInteger(neg.rows[0][1]), 1);
    EXPECT_EQ(Funcoes::VarAsCurrency(neg.rows[0][2]), reais(300));
    EXPECT_TRUE(Funcoes::VarIsNullOrEmpty(neg.rows[0][4])) << "no discount: Null";
    EXPECT_EQ(Funcoes::VarAsCurrency(neg.rows[0][5]), reais(310));
    EXPECT_EQ(Funcoes::VarAsCurrency(neg.rows[0][7]), reais(310));
    // Two links for the old accounts and four for the new ones, the entry plus three slips. The
    // counts cover the whole table, so they hold only while this test writes a single negotiation.
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM Negociações_Contas WHERE Tipo = 'N'"), 2);
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM Negociações_Contas WHERE Tipo = 'S'"), 4);
    const auto antigas = conn().Select(u8("SELECT Natureza, Status, ValorPago, DataDePagamento FROM Contas WHERE Código IN (:A, :B) "
                                          "ORDER BY Código"),
                                       {n.Antigas[0].Codigo, n.Antigas[1].Codigo});
    ASSERT_EQ(antigas.rows.size(), 2);
    for (const auto &a : antigas.rows) {
        // Closing turns Natureza from 1 to 0. The other tests count Natureza = 0 to learn how many
        // accounts were closed.
        EXPECT_EQ(Funcoes::VarAsInteger(a[0]), 0);
        // Only bit 128 is tested, so other status bits may be set beside it.
        EXPECT_EQ(Funcoes::VarAsInteger(a[1]) & 128, 128);
        EXPECT_FALSE(Funcoes::VarIsNullOrEmpty(a[3]));
    }
    // The second account was stored as 200.00; 210.00 shows that the surcharge from the struct was
    // written with it.
    EXPECT_EQ(Funcoes::VarAsCurrency(antigas.rows[1][2]), reais(210));
    const auto lanc = conn().Select(u8("SELECT Status, Histórico, Cliente, ValorDoLançamento FROM Lançamentos WHERE Código = :L"),
                                    {r.Lancamento});
    ASSERT_EQ(lanc.rows.size(), 1);
    EXPECT_EQ(Funcoes::VarAsInteger(lanc.rows[0][0]), 256);
    EXPECT_EQ(Funcoes::VarAsString(lanc.rows[0][1]), u"1.15"_s);
    EXPECT_EQ(Funcoes::VarAsCurrency(lanc.rows[0][3]), reais(310));
    // The negotiation's launch is the newest one, so MAX(Código) finds it and leaves out the
    // launches receita made for the old accounts.
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM Contas WHERE Natureza = 1 AND Lançamento = (SELECT MAX(Código) FROM Lançamentos)"), 4);
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM Recibos"), 1);
    // The receipt covers the 110.00 entry alone, not the 310.00 negotiated, and is linked to that
    // one account.
    EXPECT_EQ(Funcoes::VarAsCurrency(valor(u8("SELECT ValorPago FROM Recibos"))), reais(110));
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM Recibos_Contas"), 1);
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM Auditoria WHERE Local2 = 'Negociação' AND Procedimento2 = 'Inclusão'"), 1);
}

// No open cash session: the entry in cash becomes a slip like the instalments; no receipt.
TEST_P(Renegociacao_, WithoutACashSessionEveryNewAccountIsASlip)
{
    if (IsSkipped()) return;
    // Only CaixaAberto differs: the entry still arrives in form 1 with its payment dates filled.
    // The four unpaid rows in form 4 counted below therefore show that Grava itself rewrote it.
    Renegociacao::TNegociacao n = negociacao(false);
    const Renegociacao::TResultado r = Renegociacao::Grava(n);
    EXPECT_EQ(r.Recebido, Currency());
    EXPECT_EQ(r.Recibo, 0);
    EXPECT_EQ(r.Boletos.size(), 4);
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM Contas WHERE Natureza = 1 AND FormaDePagamento = 4 AND DataDePagamento IS NULL "
                     "AND Lançamento = (SELECT MAX(Código) FROM Lançamentos)"),
              4);
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM Recibos"), 0);
}

// Totals a cent apart, and an old account paid by another station after it was ticked, write
// nothing at all; the account is named.
TEST_P(Renegociacao_, RefusalsWriteNothing)
{
    if (IsSkipped()) return;
    // Each negotiation gets receivables of its own, so paying one of the second pair does not
    // disturb the first case.
    Renegociacao::TNegociacao curto = negociacao(true);
    curto.TotalPago = reais(309.99);
    Renegociacao::TNegociacao paga = negociacao(true);
    // A second connection plays the other station. It pays the account after receita read it, so
    // the struct in memory is stale and only a fresh look at the database can notice. The first
    // account of the pair is left open, to show that it is not closed before the second is
    // refused.
    std::unique_ptr<TConnection> outra = db().connect();
    outra->Execute(u8("UPDATE Contas SET DataDePagamento = :D, ValorPago = ValorDaConta WHERE Código = :C"),
                   {QVariant::fromValue(TDateTime::encode(2026, 12, 9)), paga.Antigas[1].Codigo});
    // Counted after both negotiations are built, because receita inserts a launch for every
    // receivable.
    const int lancamentos = linhas("SELECT COUNT(*) FROM Lançamentos");
    EXPECT_EQ(recusa([&] { Renegociacao::Grava(curto); }),
              u"Desculpe, os valores dos campos 'Total Devido' e 'Total pago' não correspondem."_s);
    EXPECT_EQ(recusa([&] { Renegociacao::Grava(paga); }),
              u"Desculpe, a conta "_s + FuncoesGerais::MultID(paga.Antigas[1].Codigo)
                  + u" não está mais em aberto. Nenhum pagamento foi efetivado."_s);
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM Lançamentos"), lancamentos);
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM Negociações"), 0);
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM Negociações_Contas"), 0);
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM Recibos"), 0);
    // Covers the old accounts of both refused negotiations, including the one that was still open.
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM Contas WHERE Natureza = 0"), 0);
}

// The contract's fields come from the customer's row, the old accounts and the new ones.
TEST_P(Renegociacao_, TheContractFields)
{
    if (IsSkipped()) return;
    conn().Execute(u8("INSERT INTO Grupos (Código, Descrição) VALUES ('3', 'VIP')"));
    // CPF is stored as a plain number and Grupo as a code; the contract must show 123.456.789-01
    // and the group's description, VIP.
    conn().Execute(u8("UPDATE Clientes SET Endereço = 'RUA A', Número = 12, Complemento = 'AP 3', Cidade = 'SANTOS', "
                      "UF = 'SP', CPF = 12345678901, Grupo = '3' WHERE Código = 7"));
    Renegociacao::TNegociacao n = negociacao(true);
    QMap<QString, QString> campos;
    // The fields arrive as name and value pairs; the map lets each be looked up by name whatever
    // their order.
    for (const auto &c : Renegociacao::CamposDoContrato(n)) campos.insert(c.first, c.second);
    EXPECT_EQ(campos.value(u"CPF"_s), u"123.456.789-01"_s);
    EXPECT_EQ(campos.value(u"Grupo"_s), u"VIP"_s);
    EXPECT_EQ(campos.value(u"Endereço"_s), Funcoes::MyEndereco2(u"RUA A"_s, 12, u"AP 3"_s));
    EXPECT_EQ(campos.value(u"Dívida"_s), u"310,00"_s);
    EXPECT_EQ(campos.value(u"Referência"_s),
              FuncoesGerais::MultID(n.Antigas[0].Codigo) + u", "_s + FuncoesGerais::MultID(n.Antigas[1].Codigo));
    const QStringList p = campos.value(u"Parcelamento"_s).split(u"\r\n"_s);
    ASSERT_EQ(p.size(), 7);
    EXPECT_EQ(p[0], u"Vencimento Valor          Forma de Pagamento   Banco/Cheque"_s);
    EXPECT_EQ(p[1], u"10/12/2026         110,00 DINHEIRO            "_s);
    EXPECT_EQ(p[4], u"10/03/2027          66,66 BOLETO              "_s);
    EXPECT_EQ(p[6], u"Total:             310,00"_s);
    EXPECT_TRUE(campos.contains(u"DívidaPorExtenso"_s));
    EXPECT_TRUE(campos.value(u"EstadoCivil"_s).isEmpty());
}

namespace {

// A register the dialog tests can install. It only fixes the constructor's arguments; a test that
// needs an open cash session sets Sessao and AberturaDaSessao itself.
class CaixaDaNegociacao : public TImpressoraDoCaixa_MT {
public:
    CaixaDaNegociacao() : TImpressoraDoCaixa_MT(1, 0, QStringLiteral("MEM:"), 1) {}
};

} // namespace

// From the customer's two open accounts: the single history of the kind is taken and locked,
// the entry typed leaves 200.00 for three instalments, each payment slot proposes what is still
// owed, the question is answered, and the negotiation, its contract from the template in the
// working folder and its slips follow.
TEST_P(Renegociacao_, TheDialogAsTheOperatorFillsIt)
{
    if (IsSkipped()) return;
    QTemporaryDir pastas;
    ASSERT_TRUE(pastas.isValid());
    // Data files kept under XDG_DATA_HOME go to the temporary folder and disappear with it.
    ScopedEnv dados("XDG_DATA_HOME");
    dados.Set(pastas.filePath(u"dados"_s));
    // The slash is needed because file names are appended to this path directly.
    const QString trabalho = pastas.filePath(u"rede"_s) + u'/';
    ASSERT_TRUE(QDir().mkpath(trabalho));
    Funcoes::InfoSessao().PastaDeTrabalho = trabalho;
    // The template is copied from the source tree, located relative to this file, so the sources
    // must be present when the test runs. QFile::copy does not overwrite, which is no obstacle in
    // a fresh folder.
    ASSERT_TRUE(QFile::copy(QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(u"../../src/finance/modelos/Contrato de Negociação.html"_s),
                            trabalho + u"Contrato de Negociação.html"_s));
    const auto abria = DocumentoDeModelo::AbreDocumento;
    QStringList abertos;
    // Records the document instead of starting a viewer, and reports success so that the flow goes
    // on.
    DocumentoDeModelo::AbreDocumento = [&](const QString &arquivo) {
        abertos << arquivo;
        return true;
    };
    // Declared after abertos and so run before it is destroyed: the replacement holds a reference
    // to that list. It also runs when an ASSERT leaves the test early.
    const auto restaura = qScopeGuard([&] { DocumentoDeModelo::AbreDocumento = abria; });
    conn().Execute(u8("UPDATE FormasDePagamento SET Pendente = 1 WHERE Código = 4"));
    // The plan is picked by typing its initial, so the two plans need different ones: D for this,
    // B for BOLETO 3X.
    conn().Execute(u8("UPDATE PlanosDePagamento SET Descrição = 'DINHEIRO' WHERE Código = 1"));
    conn().Execute(u8("INSERT INTO Conexões (Código) VALUES (95)"));
    Funcoes::InfoSessao().Sessao = 95;
    auto caixa = std::make_unique<CaixaDaNegociacao>();
    // The session is set before Instala takes ownership, since caixa is empty after the move. With
    // it the entry can be received in cash, as the single receipt at the end confirms.
    caixa->Sessao = 12;
    caixa->AberturaDaSessao = TDateTime::now();
    ImpressoraDoCaixa::Instala(std::move(caixa));
    const TAInfoConta contas{receita(100), receita(200, 10)};
    bool gravou = false;
    // Queued beforehand, because the question appears inside the click on buOK, which does not
    // return until it is answered.
    caixas().answer(Funcoes::IDYES);
    // The first function opens the dialog and stays in it; the second works on the window
    // meanwhile. gravou therefore has its value only once Com has returned.
    JanelaModal::Com<T_fmCNFavorecidosClientes_RN2>(
        [&] { gravou = fmCNFavorecidosClientes_RN2::Negociar(1, u"7"_s, u"ANA"_s, contas, 1); },
        [&](T_fmCNFavorecidosClientes_RN2 *w) {
            // Keeps the payment's own window from opening in the middle of the typing.
            w->Pagamento->MostraDialogo = [](T_UNPagamento &) {};

            EXPECT_FALSE(w->lcHistorico->isEnabled());
            EXPECT_EQ(w->tbParametros->FieldByName(u"Histórico"_s)->AsString(), u"1.15"_s);
            EXPECT_EQ(w->edTotalEmAberto->text(), u"310,00"_s);
            EXPECT_EQ(w->edFavorecido->text(), u"ANA"_s);
            // 310.00 less the 110.00 entry leaves 200.00 to split, which three instalments make
            // 66.67 each. The total due stays 310.00 and not 110.00 + 3 × 66.67 = 310.01, so the
            // rounding of an instalment does not leak into it.
            digita(w, "edValorDaEntrada", u"110"_s);
            EXPECT_EQ(w->edValorParcelado->text(), u"200,00"_s);
            ASSERT_TRUE(w->edParcelas->isEnabled());
            digita(w, "edParcelas", u"3"_s);
            EXPECT_EQ(w->edValorDaParcela->text(), u"66,67"_s);
            EXPECT_EQ(w->edTotalDevido->text(), u"310,00"_s);
            w->lcPlanoDePagamento[0]->setFocus();
            Teclado::Digita(u"D"_s);
            Teclado::Pressiona(Qt::Key_Tab);
            ASSERT_TRUE(w->edValorPago[0]->hasFocus());
            EXPECT_EQ(w->edValorPago[0]->text(), u"110,00"_s) << "the entry is proposed";
            Teclado::Pressiona(Qt::Key_Tab);
            EXPECT_EQ(w->edTotalPago->text(), u"110,00"_s);
            // Tab drops the next plan's list down: the operator picks the slips in it
            ASSERT_TRUE(w->lcPlanoDePagamento[1]->view()->isVisible());
            // The keys go to the open list and not to the combo box, because the list is what
            // takes input while it is down.
            QTest::keyClicks(w->lcPlanoDePagamento[1]->view(), "B");
            QTest::keyClick(w->lcPlanoDePagamento[1]->view(), Qt::Key_Return);
            ASSERT_EQ(w->lcPlanoDePagamento[1]->currentText(), u"BOLETO 3X"_s);
            // the offscreen platform gives the window back no focus when the list closes
            w->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(w));
            w->lcPlanoDePagamento[1]->setFocus();
            Teclado::Pressiona(Qt::Key_Tab);
            // 310.00 due less the 110.00 in the first slot.
            EXPECT_EQ(w->edValorPago[1]->text(), u"200,00"_s) << "what is still owed is proposed";
            // the slips' instalments were laid out at once, and their window took the focus
            w->edValorPago[1]->setFocus();
            Teclado::Pressiona(Qt::Key_Tab);
            EXPECT_EQ(w->edTotalPago->text(), u"310,00"_s);
            w->buOK->click();
        });
    EXPECT_TRUE(gravou) << caixas().texts().join(u'|').toStdString();
    EXPECT_EQ(caixas().texts().value(0), u"Esta negociação é válida?"_s);
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM Negociações"), 1);
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM Contas WHERE Natureza = 0"), 2);
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM Contas WHERE Natureza = 1 AND FormaDePagamento = 4 AND DataDePagamento IS NULL"), 3);
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM Recibos"), 1);
    // One call with three accounts: the entry was received in cash and is not among the slips.
    EXPECT_EQ(boletos, QStringList{u"1:3"_s});
    ASSERT_EQ(abertos.size(), 1);
    // The contract opened is a zipped OpenDocument package, whose text is in content.xml. It is
    // read here while the temporary folder still exists.
    const QString conteudo = QString::fromUtf8(Planilha::Parte(abertos[0], u"content.xml"_s));
    EXPECT_TRUE(conteudo.contains(u"ANA"_s));
    EXPECT_TRUE(conteudo.contains(u"310,00"_s));
}

// The simulation as the operator changes it: an entry above the debt is refused; the whole debt
// as the entry leaves nothing to split and clears the instalment fields; a second payment slot
// waits for the first, and a plan changed drops the value typed for it.
TEST_P(Renegociacao_, TheDialogsRulesFollowTheOperator)
{
    if (IsSkipped()) return;
    ImpressoraDoCaixa::Instala(std::make_unique<CaixaDaNegociacao>());
    // A second history of Tipo 115, so that the dialog can no longer choose by itself.
    conn().Execute(u8("INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza, Tipo, Regras) VALUES "
                      "('1.16', 'ACORDO', '116', 1, 1, 115, 2147483647)"));
    const TAInfoConta contas{receita(100), receita(200, 10)};
    // Negociar must return false, since the operator ends by leaving the dialog with reject.
    JanelaModal::Com<T_fmCNFavorecidosClientes_RN2>(
        [&] { EXPECT_FALSE(fmCNFavorecidosClientes_RN2::Negociar(1, u"7"_s, u"ANA"_s, contas, 1)); },
        [&](T_fmCNFavorecidosClientes_RN2 *w) {
            EXPECT_TRUE(w->lcHistorico->isEnabled()) << "two histories of the kind: the operator chooses";
            TField *entrada = w->tbParametros->FieldByName(u"ValorDaEntrada"_s);
            // The message box opens while digita is still leaving the field, so its answer has to
            // be waiting.
            caixas().answer(Funcoes::IDOK);
            // One cent above the debt; further down 310.00 exactly is accepted, so the limit
            // itself is allowed.
            digita(w, "edValorDaEntrada", u"310,01"_s);
            EXPECT_EQ(caixas().texts().value(0), u"Por favor, informe um valor igual ou inferior a "_s
                                                     + Funcoes::MyFormatFloat(true, 2, reais(310)) + u"."_s);
            // The refused value must not stay in the record. Whether the field is emptied or takes
            // another value is left open.
            EXPECT_TRUE(entrada->IsNull() || entrada->AsCurrency() != reais(310.01));
            // Drops the expected message, so the check after the dialog sees only boxes raised
            // from here on.
            caixas().clear();
            digita(w, "edValorDaEntrada", u"100"_s);
            digita(w, "edParcelas", u"3"_s);
            digita(w, "edPercentualDeJuros", u"2"_s);
            // 210.00 × 0.3468 = 72.828, cut to 72.82 by the rounding setting's default
            EXPECT_EQ(w->edValorDosJuros->text(), u"8,46"_s) << "3 × 72.82 less 210.00";
            EXPECT_EQ(w->edValorDaParcela->text(), u"72,82"_s);
            // The entry plus three instalments: 100.00 + 218.46. Interest is charged only on the
            // 210.00 split.
            EXPECT_EQ(w->edTotalDevido->text(), u"318,46"_s);
            // With nothing left to split, the zero remainder shows as an empty field, and the 8.46
            // of interest leaves the total, which returns to 310.00.
            digita(w, "edValorDaEntrada", u"310"_s);
            EXPECT_EQ(w->edValorParcelado->text(), QString());
            for (TDBEdit *e : {w->edParcelas, w->edPercentualDeJuros, w->edValorDosJuros}) {
                EXPECT_FALSE(e->isEnabled()) << e->objectName().toStdString();
                EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
            }
            EXPECT_EQ(w->edTotalDevido->text(), u"310,00"_s);
            EXPECT_FALSE(w->lcPlanoDePagamento[1]->isEnabled());
            EXPECT_FALSE(w->edValorPago[0]->isEnabled());
            // Field names count from 1 and the control arrays from 0, so PlanoDePagamento1 and
            // edValorPago1 belong to slot [0]. The plan is set through the field and not the combo
            // box, so the rules have to react to the record changing, not to keystrokes.
            w->tbParametros->FieldByName(u"PlanoDePagamento1"_s)->SetAsInteger(1);
            EXPECT_TRUE(w->lcPlanoDePagamento[1]->isEnabled());
            // Choosing a plan opens only the next slot, not all that follow.
            EXPECT_FALSE(w->lcPlanoDePagamento[2]->isEnabled());
            digita(w, "edValorPago1", u"50"_s);
            EXPECT_EQ(w->edTotalPago->text(), u"50,00"_s);
            w->tbParametros->FieldByName(u"PlanoDePagamento1"_s)->SetAsInteger(2);
            EXPECT_TRUE(w->edValorPago[0]->text().isEmpty()) << "a plan changed drops its value";
            w->reject();
        });
    EXPECT_TRUE(caixas().texts().isEmpty()) << caixas().texts().join(u'|').toStdString();
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM Negociações"), 0);
}

// Without an analytic history of the negotiation kind the dialog never opens.
TEST_P(Renegociacao_, NoHistoryOfTheKindRefusesBeforeOpening)
{
    if (IsSkipped()) return;
    // Removes the history inserted by SetUp, leaving the kind with none.
    conn().Execute(u8("DELETE FROM Históricos WHERE Tipo = 115"));
    ImpressoraDoCaixa::Instala(std::make_unique<CaixaDaNegociacao>());
    const TAInfoConta contas{receita(100)};
    // Called directly, without JanelaModal: the refusal must come before the window opens, and a
    // dialog that did open would wait here with nobody to close it.
    const QString m = recusa([&] { fmCNFavorecidosClientes_RN2::Negociar(1, u"7"_s, u"ANA"_s, contas, 1); });
    EXPECT_TRUE(m.startsWith(u"Por favor, informe um histórico analítico do tipo 'Negociação'"_s)) << m.toStdString();
}

// A TEST_P suite runs only when instantiated; this gives every test above its engine parameter.
INSTANTIATE_ENGINES(Renegociacao_);
