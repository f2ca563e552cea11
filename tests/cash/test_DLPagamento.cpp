// Customers paying open receivables at the till: the settlement of ticked accounts by the
// payment lines, with the shares of additions, post-dated cheques and two tills racing for
// one account; then the dialog as the operator drives it, with its refusals.

#include "Dinheiro.h"
#include "JanelaModal.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "TestHelpers.h"
#include "cash/ImpressoraDoCaixa_DLPagamento.h"
#include "cash/UNPagamento.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/Utf8.h"
#include "shell/DBControls.h"
#include "printing/ImpressoraDoCaixa.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGrava.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"

#include <QtWidgets/QTreeWidget>
#include <memory>

namespace {

using namespace ImpressoraDoCaixa_DLPagamento;

// A text cash printer on memory, with an open session, that notes the receipts it is asked for.
class CaixaDeTeste : public TImpressoraDoCaixa_MT {
public:
    // Session number and opening time are set by hand, so this printer counts as having an open
    // session without an opening having been run. The "MEM:" port goes with it, which leaves the
    // tests free of any device.
    CaixaDeTeste() : TImpressoraDoCaixa_MT(1, 0, QStringLiteral("MEM:"), 1)
    {
        Sessao = 1;
        AberturaDaSessao = TDateTime::now();
    }
    // The call is noted first and then handed to the base class, so the ordinary printing still
    // runs on the memory port. The note joins nature, type, first value, name and text with bars;
    // an 80.00 payment starts "1|2|80|ANA|". The number of copies and values after the first are
    // left out of it, so a test cannot check those here.
    void EmiteRecibo(qint16 Natureza, quint8 Tipo, const TAInfoRecebimento &Valores, const QString &Nome,
                     const QString &Texto, qint16 Vias) override
    {
        recibos << QStringLiteral("%1|%2|%3|%4|%5").arg(Natureza).arg(Tipo).arg(Valores.value(0).Valor.toString(), Nome, Texto);
        TImpressoraDoCaixa_MT::EmiteRecibo(Natureza, Tipo, Valores, Nome, Texto, Vias);
    }
    QStringList recibos;
};

// One row of Contas as read back after a settlement. The flag paga comes from DataDePagamento
// being filled, not from the amount: a post-dated cheque kept open has valorPago 40.00 and paga
// false at once.
struct Conta {
    qint32 codigo;
    Currency valorDaConta, acrescimos, valorPago;
    bool paga;
    int natureza;
};

// Customer 1 "ANA" with launch 20001 and the receivables the tests add; payment forms 1 cash,
// 2 cheque, 3 card, 6 a pending credit form; plans 1 cash, 2 cheque, 3 card.
class DLPagamentoTeste : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // The base fixture may skip the test, and a skip in SetUp does not leave this function by
        // itself. Without this return the inserts below would run without a usable schema.
        if (IsSkipped()) return;
        // Rows that others name come first: forms before the plans that use them, customer and
        // history before the launch. Form 6 is the one marked Pendente, which is what makes an
        // account written with it an open receivable in these tests.
        for (const char *sql : {
                 "INSERT INTO ContasCorrentes (Código, Descrição, Ativo, Tipo) VALUES (1, 'CAIXA 1', 1, 'C')",
                 "INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie, Troco, Pendente) VALUES "
                 "(1, 'DINHEIRO', 'DIN', 1, 1, 0), (2, 'CHEQUE', 'CHQ', 2, 0, 0), (3, 'CARTÃO', 'CAR', 3, 0, 0), "
                 "(6, 'FIADO', 'FIA', 0, 0, 1)",
                 "INSERT INTO PlanosDePagamento (Código, Descrição, FormaDePagamento, Natureza, Contas, Parcelas) VALUES "
                 "(1, 'A VISTA', 1, 0, 1, 1), (2, 'CHEQUE', 2, 1, 1, 1), (3, 'CARTÃO', 3, 1, 1, 1)",
                 "INSERT INTO Clientes (Código, Nome) VALUES (1, 'ANA')",
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico) VALUES ('1', 'VENDAS', '1', 1)",
             })
            conn().Execute(u8(sql));
        // The issue date is bound as a parameter, so the statement holds no date literal whose
        // format could differ between engines. The same day comes back as 01/12/2026 in the
        // receipt text.
        conn().Execute(u8("INSERT INTO Lançamentos (Código, Unidade, Histórico, Tipo, Cliente, DataDeEmissão) "
                          "VALUES (20001, 1, '1', 16, 1, :D)"),
                       {QVariant::fromValue(TDateTime::encode(2026, 12, 1))});
        FuncoesInfo::FinalizaFuncoesInfo();
        FuncoesGrava::FinalizaFuncoesGrava();
        Funcoes::ResetConfig();
        Funcoes::InfoSessao().TrocaUsuario(QStringLiteral("7"), u8("MARIA"), 3);
        Funcoes::InfoSessao().CaixaAlta = false;
        Funcoes::InfoSessao().SemAcentuacao = false;
        ImpressoraDoCaixa::Libera();
        auto caixa = std::make_unique<CaixaDeTeste>();
        // The raw pointer is taken before the move, because afterwards the unique_ptr is empty.
        // Ownership passes to ImpressoraDoCaixa; caixa_ merely observes the printer and may be
        // used until Libera is called.
        caixa_ = caixa.get();
        ImpressoraDoCaixa::Instala(std::move(caixa));
        boxes().clear();
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            ImpressoraDoCaixa::Libera();
            FuncoesInfo::FinalizaFuncoesInfo();
            FuncoesGrava::FinalizaFuncoesGrava();
        FuncoesGrava::FinalizaFuncoesGrava();
            Funcoes::ResetConfig();
            Funcoes::InfoSessao().TrocaUsuario({}, {}, 0);
        }
        SchemaDatabaseTest::TearDown();
    }
    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }

    // Adds one open receivable to launch 20001, due the given number of days from today: -1 is
    // overdue, 0 is due today, 7 is next week. It is written with pending form 6 and no discount.
    // The additions are stored apart from the value, so "100.00" with "10.00" is a debt of 110.00.
    void conta(qint32 codigo, int dias, const char *valor, const char *acrescimos = "0")
    {
        conn().Execute(u8("INSERT INTO Contas (Código, Lançamento, Natureza, DataDeVencimento, FormaDePagamento, "
                          "ValorDaConta, Acréscimos, Descontos) VALUES (:C, 20001, 1, :V, 6, :X, :A, 0)"),
                       {codigo, QVariant::fromValue(TDateTime::today() + dias), cur(valor).toDouble(),
                        cur(acrescimos).toDouble()});
    }
    // Builds by hand the record that Baixa receives for an account, as if a till had read it
    // earlier. It is not read from the table, so value and additions must repeat what conta()
    // inserted for the same code. That independence is what lets a test hand over a stale account.
    static TContaAberta aberta(qint32 codigo, const char *valor, const char *acrescimos = "0")
    {
        TContaAberta c;
        c.Codigo = codigo;
        c.Lancamento = 20001;
        c.DataDeEmissao = TDateTime::encode(2026, 12, 1);
        c.Valor = cur(valor);
        c.Acrescimos = cur(acrescimos);
        return c;
    }
    // One payment line as a till would hand it over. The due date counts from today; a positive
    // number of days on form 2 makes a post-dated cheque.
    static TLinhaDePagamento linha(qint16 forma, const char *valor, int dias = 0)
    {
        TLinhaDePagamento l;
        l.FormaDePagamento = forma;
        l.Valor = cur(valor);
        l.DataDeVencimento = TDateTime::today() + dias;
        return l;
    }
    // The receivables of launch 20001, by code.
    QList<Conta> contas()
    {
        QList<Conta> r;
        DataBase::TConsultaAvulsa q(u8("SELECT Código, ValorDaConta, Acréscimos, ValorPago, DataDePagamento, Natureza "
                                       "FROM Contas WHERE Lançamento = 20001 ORDER BY Código"));
        // The rows arrive ordered by code, and the tests rely on that when they index the result:
        // r[0] is 30001 and r[1] is 30002 whatever order they were inserted in.
        for (q->First(); !q->Eof(); q->Next())
            r << Conta{q->FieldByName(u8("Código"))->AsInteger(), q->FieldByName(u8("ValorDaConta"))->AsCurrency(),
                       q->FieldByName(u8("Acréscimos"))->AsCurrency(), q->FieldByName(u8("ValorPago"))->AsCurrency(),
                       !q->FieldByName(u8("DataDePagamento"))->IsNull(), q->FieldByName(u8("Natureza"))->AsInteger()};
        return r;
    }

    CaixaDeTeste *caixa_ = nullptr;
};

// The two lines total 115.00, exactly the 110.00 and 5.00 owed. Cash of 60.00 goes to the first
// account; the card's 55.00 covers the 50.00 still missing there and then the 5.00 of the second.
// One account is thus paid in two forms, and its additions have to be divided between both
// portions without losing a cent.
TEST_P(DLPagamentoTeste, PortionsCarryTheirShareOfTheAdditionsUnderEitherRounding)
{
    for (bool arredonda : {false, true}) {
        SCOPED_TRACE(arredonda);
        // Both passes share one schema, so the rows of the first are removed. Contas_CC goes first
        // because its rows point to Contas through the column Conta.
        conn().Execute(u8("DELETE FROM Contas_CC"));
        conn().Execute(u8("DELETE FROM Contas"));
        Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, QStringLiteral("Arredondar"), arredonda ? 1 : 0);
        // The reset follows the write, so that the pass works with the value just stored and not
        // with one remembered from the pass before.
        Funcoes::ResetConfig();
        conta(30010, 0, "100.00", "10.00");
        conta(30011, 0, "5.00");
        TLinhaDePagamento cartao = linha(3, "55.00");
        cartao.Titular = QStringLiteral("ANA");
        // The authorisation mixes leading zeros with a letter, so it comes back equal only if it
        // is kept as text from the payment line to the table.
        cartao.Autorizacao = QStringLiteral("00A123");
        Baixa({linha(1, "60.00"), cartao}, {aberta(30010, "100.00", "10.00"), aberta(30011, "5.00")}, {}, 1);
        const QList<Conta> todas = contas();
        ASSERT_EQ(todas.size(), 3);
        Conta primeira{}, segunda{}, nova{};
        // The code of the added row is not known beforehand, so whatever is neither 30010 nor
        // 30011 lands in nova. The size check above guarantees that exactly one row is left for
        // it. The conditional yields a variable, not a copy, which is why it can be assigned to.
        for (const Conta &k : todas) (k.codigo == 30010 ? primeira : k.codigo == 30011 ? segunda : nova) = k;
        // the cash portion on the account's row, the card portion on a new row of it
        EXPECT_EQ(primeira.valorPago, cur("60.00"));
        // The cash share is 60.00 of 110.00, so 10.00 x 60 / 110 = 5.4545, kept as 5.45. The row's
        // own value is what remains of the portion, 60.00 - 5.45 = 54.55.
        EXPECT_EQ(primeira.acrescimos, cur("5.45"));
        EXPECT_EQ(primeira.valorDaConta, cur("54.55"));
        EXPECT_TRUE(primeira.paga);
        EXPECT_EQ(nova.valorPago, cur("50.00"));
        // The last portion takes what is left: 10.00 - 5.45 = 4.55, and 50.00 - 4.55 = 45.45.
        // Together the two rows give back 10.00 of additions and 100.00 of value. The same figures
        // are expected with the setting on and off.
        EXPECT_EQ(nova.acrescimos, cur("4.55"));
        EXPECT_EQ(nova.valorDaConta, cur("45.45"));
        EXPECT_FALSE(nova.paga) << "a card portion waits for the card administrator";
        // the second account, without additions, takes none from the same card line
        EXPECT_EQ(segunda.acrescimos, Currency());
        // This is the rest of the card line, 55.00 - 50.00 = 5.00.
        EXPECT_EQ(segunda.valorPago, cur("5.00"));
        DataBase::TConsultaAvulsa cc(u8("SELECT Autorização FROM Contas_CC WHERE Conta = :C"), {nova.codigo});
        EXPECT_EQ(cc->FieldByName(u8("Autorização"))->AsString(), u8("00A123"));
    }
}

// The same 40.00 cheque, dated ten days ahead, is settled twice under opposite settings. Both
// times the amount is recorded on the account's row; the setting decides just whether the payment
// date is filled too.
TEST_P(DLPagamentoTeste, APostDatedChequeStaysOpenOnlyWhenTheSettingKeepsIt)
{
    for (bool emAberto : {true, false}) {
        conn().Execute(u8("DELETE FROM Contas"));
        Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, u8("ChequesPréDatadosEmAberto"), emAberto ? 1 : 0);
        Funcoes::ResetConfig();
        conta(30020, 0, "40.00");
        Baixa({linha(2, "40.00", 10)}, {aberta(30020, "40.00")}, {}, 1);
        const QList<Conta> r = contas();
        ASSERT_EQ(r.size(), 1);
        EXPECT_EQ(r[0].paga, !emAberto) << emAberto;
        EXPECT_EQ(r[0].valorPago, cur("40.00")) << emAberto;
    }
}

TEST_P(DLPagamentoTeste, TheSecondTillToSettleAnAccountRollsItsWholePaymentBack)
{
    conta(30001, -1, "30.00");
    conta(30002, 0, "50.00");
    // both tills read the open accounts; the first settles the second account
    const QList<TContaAberta> lidas = {aberta(30001, "30.00"), aberta(30002, "50.00")};
    // The first till pays 30002 alone. From here on the second entry of lidas is stale, while the
    // first is still open.
    Baixa({linha(1, "50.00")}, {lidas[1]}, {}, 1);

    std::unique_ptr<TConnection> outra = db().connect();
    // Baixa takes no connection argument, so the second till is played by making another
    // connection the default. The two payments run one after the other; the conflict comes from
    // the stale list, not from threads.
    TConnection::SetDefault(outra.get());
    // The 80.00 covers both accounts, and 30001 comes first in the list. Its settlement is
    // therefore at stake when 30002 turns out to be paid already, and must be undone with it.
    const QString erro = MessageOf([&] { Baixa({linha(1, "80.00")}, lidas, {}, 1); });
    // The default goes back before contas() reads the result. It also has to go back before outra
    // is destroyed at the end of the test, or the default would point to a dead connection.
    TConnection::SetDefault(&conn());
    EXPECT_EQ(erro, u8("Desculpe, a conta ") + FuncoesGerais::MultID(30002) +
                        u8(" não está mais em aberto. Nenhum pagamento foi efetivado."));
    const QList<Conta> r = contas();
    ASSERT_EQ(r.size(), 2);
    EXPECT_FALSE(r[0].paga) << "the first account's settlement went back with the refusal";
    EXPECT_EQ(r[0].valorPago, Currency());
    EXPECT_TRUE(r[1].paga);
    // The amount is the first till's 50.00, untouched by the refused attempt.
    EXPECT_EQ(r[1].valorPago, cur("50.00"));
}

// The accounts are added out of order, 7 days, -1 and 0, so that neither insertion order nor a
// lucky read gives the expected list. Account 30004 is due today and unpaid as well, but its form
// 3 is not pending, which keeps it out.
TEST_P(DLPagamentoTeste, TheAccountsQueryListsOnlyTheCustomersOpenReceivablesInDueOrder)
{
    conta(30003, 7, "70.00");
    conta(30001, -1, "30.00");
    conta(30002, 0, "50.00");
    conn().Execute(u8("INSERT INTO Contas (Código, Lançamento, Natureza, DataDeVencimento, FormaDePagamento, ValorDaConta) "
                      "VALUES (30004, 20001, 1, :V, 3, 10)"),
                   {QVariant::fromValue(TDateTime::today())});
    TQuery q;
    q.SetSQL(SQLContas());
    q.Parameters().ParamByName(QStringLiteral("C")).Value = 1;
    q.Open();
    QList<int> codigos;
    for (q.First(); !q.Eof(); q.Next()) codigos << q.FieldByName(u8("Código"))->AsInteger();
    EXPECT_EQ(codigos, (QList<int>{30001, 30002, 30003}));
}

class DLPagamentoJanela : public DLPagamentoTeste {
protected:
    using W = T_ImpressoraDoCaixa_DLPagamento;
    // Opens the dialog, picks customer 1 and leaves the rest to the test.
    void paga(const std::function<void(W *)> &acao)
    {
        // Pagar() blocks while its dialog is open, so the keys are played from the second function
        // while the window is shown. The customer code is typed first because that is what fills
        // the account list the tests then look at.
        JanelaModal::Com<W>([] { Pagar(); },
                            [&](W *w) {
                                JanelaModal::Digita(w, QStringLiteral("edCodigo"), QStringLiteral("1"));
                                acao(w);
                                // The dialog has to be closed here, or Pagar() would not return
                                // and the test would hang. Escape is the operator's way out;
                                // reject() follows if the window is still there.
                                if (w->isVisible()) Teclado::Pressiona(Qt::Key_Escape);
                                if (w->isVisible()) w->reject();
                            });
    }
    // The ticks in display order, so the position in the result is the position in the list.
    static QList<bool> marcas(W *w)
    {
        QList<bool> r;
        for (int i = 0; i < w->lvContas->topLevelItemCount(); ++i)
            r << (w->lvContas->topLevelItem(i)->checkState(0) == Qt::Checked);
        return r;
    }
};

TEST_P(DLPagamentoJanela, TwoTickedAccountsArePaidInCashWithChangeAndAReceipt)
{
    conta(30001, -1, "30.00");
    conta(30002, 0, "50.00");
    conta(30003, 7, "70.00");
    // Two questions are answered in the order they come up: whether to make the payment, and
    // whether to print the receipt.
    boxes().answer({Funcoes::IDYES, Funcoes::IDYES});
    paga([&](W *w) {
        EXPECT_EQ(w->edNome->text(), u8("ANA"));
        // Accounts due up to today start ticked and later ones do not. With due days -1, 0 and 7
        // the first two are chosen, 30.00 + 50.00 = 80.00.
        EXPECT_EQ(marcas(w), (QList<bool>{true, true, false}));
        EXPECT_EQ(w->Selecionado(), cur("80.00"));
        JanelaModal::Digita(w, QStringLiteral("edPlanoDePagamento1"), QStringLiteral("1"));
        JanelaModal::Digita(w, QStringLiteral("edValorPago1"), QStringLiteral("100"));
        // The change is the amount typed less the amount ticked, 100.00 - 80.00.
        EXPECT_EQ(w->tbParametros->FieldByName(QStringLiteral("Troco"))->AsCurrency(), cur("20.00"));
        EXPECT_FALSE(w->edPlanoDePagamento[1]->isEnabled()) << "slot 1 covers the total";
        Teclado::Pressiona(Qt::Key_F12);
        EXPECT_EQ(w->lvContas->topLevelItemCount(), 0) << "ready for the next customer";
    });
    EXPECT_EQ(boxes().texts(), (QStringList{u8("Você deseja efetivar este pagamento?"),
                                            u8("Você deseja emitir um recibo destes pagamentos agora?")}));
    const QList<Conta> r = contas();
    ASSERT_EQ(r.size(), 3);
    EXPECT_TRUE(r[0].paga);
    // The accounts receive what they owe, 30.00 and 50.00; the 20.00 of change is not recorded as
    // paid on any row.
    EXPECT_EQ(r[0].valorPago, cur("30.00"));
    EXPECT_TRUE(r[1].paga);
    EXPECT_EQ(r[1].valorPago, cur("50.00"));
    EXPECT_FALSE(r[2].paga);
    ASSERT_EQ(caixa_->recibos.size(), 1);
    const QString data = Funcoes::FormatDateTime(QStringLiteral("dd/mm/yyyy"), TDateTime::today());
    // The receipt is for 80.00, the amount settled, not the 100.00 handed over. It lists the two
    // ticked accounts and leaves 30003 out. The padding to 10 and 12 characters follows the widths
    // of the dashed columns.
    EXPECT_EQ(caixa_->recibos[0],
              u8("1|2|80|ANA|Referente a\nLançamento Emissão    Vencimento Valor\n"
                 "---------- ---------- ---------- ------------\n") +
                  QStringLiteral("%1 01/12/2026 %2 %3\n%1 01/12/2026 %4 %5")
                      .arg(FuncoesGerais::MultID(20001).rightJustified(10), data, QStringLiteral("30.00").rightJustified(12),
                           data, QStringLiteral("50.00").rightJustified(12)));
}

TEST_P(DLPagamentoJanela, RefusedPaymentsWriteNothing)
{
    conta(30001, -1, "30.00");
    conta(30002, 0, "50.00");
    // A null mensagem stands for the refusal that quotes the selected amount, which is put
    // together with the number formatting further down instead of being a fixed text.
    struct Caso {
        const char *nome;
        bool desmarca;
        int plano;
        const char *valor;
        const char *mensagem;
    } casos[] = {
        {"nothing ticked", true, 1, "10", "Por favor, selecione as contas para a baixa."},
        {"too little", false, 1, "70", nullptr},
        {"change from a cheque", false, 2, "100", "Perdão, só é permitido o troco para valores em dinheiro."},
    };
    // The accounts are inserted once for all three cases. Each case therefore depends on the one
    // before having left them open.
    for (const Caso &c : casos) {
        boxes().clear();
        boxes().answer(Funcoes::IDYES);
        paga([&](W *w) {
            if (c.desmarca) {
                // The keys go to the focused widget and the space bar toggles the current item, so
                // focus and current item are both set first. Each account starts ticked, hence one
                // press on each brings the selection to zero.
                w->lvContas->setFocus();
                w->lvContas->setCurrentItem(w->lvContas->topLevelItem(0));
                Teclado::Pressiona(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
                w->lvContas->setCurrentItem(w->lvContas->topLevelItem(1));
                Teclado::Pressiona(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
                EXPECT_EQ(w->Selecionado(), Currency()) << c.nome;
            }
            JanelaModal::Digita(w, QStringLiteral("edPlanoDePagamento1"), QString::number(c.plano));
            // Against 80.00 selected, 70 is too little in cash, and 100 on a cheque would need
            // 20.00 of change, which only cash may give.
            JanelaModal::Digita(w, QStringLiteral("edValorPago1"), QString::fromLatin1(c.valor));
            Teclado::Pressiona(Qt::Key_F12);
        });
        const QString esperado = c.mensagem ? u8(c.mensagem)
                                            : u8("Desculpe, o valor informado é inferior ao valor das contas selecionadas ") +
                                                  Funcoes::MyFormatFloat(true, 2, cur("80.00")) + u8(".");
        // The text is searched for among all boxes shown, so other boxes on the way do not matter.
        EXPECT_TRUE(boxes().texts().contains(esperado)) << c.nome << ": " << boxes().texts().join(u'|').toStdString();
        for (const Conta &k : contas()) EXPECT_FALSE(k.paga) << c.nome;
        EXPECT_TRUE(caixa_->recibos.isEmpty()) << c.nome;
    }
}

} // namespace

INSTANTIATE_ENGINES(DLPagamentoTeste);
// A parameterised suite is instantiated by fixture name, so the derived fixture needs its own
// line; the one above does not cover its tests.
INSTANTIATE_ENGINES(DLPagamentoJanela);
