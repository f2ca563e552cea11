// The account dialog as the operator uses it, on both engines: the nature following the
// history with the payee rows and terms, one payee at a time, the payment date and value
// rules, copies, the audit of edits, the receipt of an account entered settled, the refusals
// that write nothing, the card authorisation kept as typed, the payment-authorisation stamp
// inside the save's transaction and the bank slip offered for a receivable.

#include "FixtureFinanceira.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "finance/GanchosDeCobranca.h"
#include "finance/dlContas.h"
#include "cash/RLCheque.h"
#include "shell/relatorios/R_.h"

#include <QtTest/QTest>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>

namespace {

using Acao = std::function<void(T_dlContas *)>;

void ok(T_dlContas *w) { QTest::mouseClick(w->buOK, Qt::LeftButton); }
void cancela(T_dlContas *w)
{
    if (w->isVisible()) QTest::mouseClick(w->buCancelar, Qt::LeftButton);
}

} // namespace

class ContasDb : public FinanceiroDb {
protected:
    void insere(const Acao &acao, bool fechar = true, qint32 copia = 0)
    {
        T_dlContas dl;
        if (copia) dl.CopiarConta(copia);
        JanelaModal::Com<T_dlContas>([&] { dl.ExecuteInsert({}, {}, fechar); }, acao);
        ultima_ = dl.Conta;
    }
    void edita(qint32 codigo, const Acao &acao)
    {
        T_dlContas dl;
        JanelaModal::Com<T_dlContas>([&] { dl.ExecuteEdit(QStringLiteral("Conta"), codigo); }, acao);
    }
    void mostra(qint32 codigo, const Acao &acao)
    {
        T_dlContas dl;
        JanelaModal::Com<T_dlContas>([&] { dl.ExecuteView(QStringLiteral("Conta"), codigo, QStringLiteral("Contas"), 0); },
                                     acao);
    }
    // The main fields of an account: history, payee, dates, value and payment form.
    void preenche(T_dlContas *w, const char *historico, const char *cliente, const char *fornecedor, const char *valor,
                  const char *forma)
    {
        digita(w, "edHistorico", u8(historico));
        if (*cliente) digita(w, "edCliente", u8(cliente));
        if (*fornecedor) digita(w, "edFornecedor", u8(fornecedor));
        // a due date ahead of today: the payment date is not offered
        digitaData(w, "edDataDeEmissao", QStringLiteral("02/03/2030"));
        digitaData(w, "edDataDeVencimento", QStringLiteral("10/03/2030"));
        digita(w, "edValorDaConta", u8(valor));
        digita(w, "edFormaDePagamento", u8(forma));
    }
    // A saved account of nature Natureza (launch 10001), settled when Pago.
    void contaGravada(qint32 codigo, int natureza, bool pago)
    {
        conn().Execute(u8("INSERT INTO Lançamentos (Código, Unidade, Histórico, Fornecedor, Cliente, Memorando, "
                          "DataDeEmissão, Status) VALUES (:L, 1, :H, :F, :C, 'MARÇO', '2030-03-01 00:00:00.000', 256)"),
                       {90000 + codigo, natureza < 0 ? u8("2.01") : u8("1.01"), natureza < 0 ? QVariant(5) : QVariant(),
                        natureza > 0 ? QVariant(7) : QVariant()});
        conn().Execute(u8("INSERT INTO Contas (Código, Conexão, Lançamento, Natureza, DataDeVencimento, FormaDePagamento, "
                          "ValorDaConta, ValorPago, DataDePagamento, ContaCorrente) VALUES (:C, :S, :L, :N, "
                          "'2030-03-10 00:00:00.000', 1, 100, :V, :P, :CC)"),
                       {codigo, Funcoes::InfoSessao().Sessao, 90000 + codigo, natureza, pago ? QVariant(100) : QVariant(),
                        pago ? QVariant(u8("2030-03-10 00:00:00.000")) : QVariant(), pago ? QVariant(1) : QVariant()});
    }
    TField *campo(T_dlContas *w, const QString &nome) { return w->tbParametros->FieldByName(nome); }
    QStringList auditoria()
    {
        QStringList l;
        for (const auto &r : conn().Select(u8("SELECT Local2, Procedimento2, Mensagem FROM Auditoria ORDER BY Código")).rows)
            l << Funcoes::VarAsString(r[0]) + u'|' + Funcoes::VarAsString(r[1]) + u'|' + Funcoes::VarAsString(r[2]);
        return l;
    }

    qint32 ultima_ = 0;
};

// A history of the other nature turns the nature, puts that nature's payee on top and takes
// that payee's terms; typing one payee clears the other.
TEST_P(ContasDb, TheHistorysNatureMovesThePayeeRowsAndTheTerms)
{
    insere([&](T_dlContas *w) {
        digita(w, "edHistorico", QStringLiteral("2.01"));
        EXPECT_EQ(w->cbNatureza->currentText(), QStringLiteral("Despesa"));
        EXPECT_EQ(w->FavorecidoNoTopo(), -1);
        w->pnCampos->layout()->activate();
        w->tsConta->layout()->activate();
        EXPECT_LT(w->pnFornecedor->y(), w->pnCliente->y()) << "\"&Fornecedor:\" on top";
        digita(w, "edFornecedor", QStringLiteral("5"));
        EXPECT_EQ(campo(w, QStringLiteral("Fornecedor_Nome"))->AsString(), QStringLiteral("BEBIDAS SA"));
        EXPECT_DOUBLE_EQ(campo(w, QStringLiteral("PercentualDeMulta"))->AsFloat(), 2);
        EXPECT_DOUBLE_EQ(campo(w, QStringLiteral("PercentualDeJuros"))->AsFloat(), 1);

        digita(w, "edHistorico", QStringLiteral("1.01"));
        EXPECT_EQ(w->cbNatureza->currentText(), QStringLiteral("Receita"));
        EXPECT_EQ(w->FavorecidoNoTopo(), 1);
        w->tsConta->layout()->activate();
        EXPECT_LT(w->pnCliente->y(), w->pnFornecedor->y());
        // a receivable with only a supplier has no customer's terms
        EXPECT_TRUE(campo(w, QStringLiteral("PercentualDeMulta"))->IsNull());

        digita(w, "edCliente", QStringLiteral("7"));
        EXPECT_TRUE(campo(w, QStringLiteral("Fornecedor"))->IsNull());
        EXPECT_TRUE(campo(w, QStringLiteral("Fornecedor_Nome"))->IsNull());
        EXPECT_DOUBLE_EQ(campo(w, QStringLiteral("PercentualDeMulta"))->AsFloat(), 5);
        EXPECT_EQ(campo(w, QStringLiteral("DiasParaMulta"))->AsInteger(), 10);

        digita(w, "edFornecedor", QStringLiteral("5"));
        EXPECT_TRUE(campo(w, QStringLiteral("Cliente"))->IsNull());
        EXPECT_TRUE(campo(w, QStringLiteral("Cliente_Nome"))->IsNull());
        EXPECT_EQ(campo(w, QStringLiteral("Fornecedor"))->AsString(), QStringLiteral("5"));
        cancela(w);
    });
    EXPECT_EQ(conta(), 0);
}

// The payment date follows the payment form: never for a form "A definir".
TEST_P(ContasDb, AFormToBeDefinedKeepsThePaymentDateDisabled)
{
    insere([&](T_dlContas *w) {
        preenche(w, "2.01", "", "5", "100", "9");
        EXPECT_FALSE(w->edDataDePagamento->isEnabled());
        digita(w, "edFormaDePagamento", QStringLiteral("1"));
        EXPECT_TRUE(w->edDataDePagamento->isEnabled());
        digitaData(w, "edDataDePagamento", QStringLiteral("10/03/2030"));
        digita(w, "edFormaDePagamento", QStringLiteral("9"));
        EXPECT_FALSE(w->edDataDePagamento->isEnabled());
        EXPECT_TRUE(campo(w, QStringLiteral("DataDePagamento"))->IsNull()) << "a disabled payment date is emptied";
        cancela(w);
    });
}

// A settled account's value may no longer change (right 7 is refused for settled accounts);
// its charges still may.
TEST_P(ContasDb, EditingASettledAccountDisablesTheValueButNotTheCharges)
{
    contaGravada(1, -1, true);
    contaGravada(2, -1, false);
    edita(1, [&](T_dlContas *w) {
        EXPECT_FALSE(w->edValorDaConta->isEnabled());
        EXPECT_TRUE(w->edAcrescimos->isEnabled());
        EXPECT_TRUE(w->edDescontos->isEnabled());
        EXPECT_FALSE(campo(w, QStringLiteral("DataDePagamento"))->IsNull()) << "the settlement stays";
        cancela(w);
    });
    edita(2, [&](T_dlContas *w) {
        EXPECT_TRUE(w->edValorDaConta->isEnabled());
        cancela(w);
    });
}

// Copying: the first copy saved becomes what the next new record copies.
TEST_P(ContasDb, ACopySavedTwiceCopiesTheFirstCopy)
{
    contaGravada(1, -1, false);
    insere(
        [&](T_dlContas *w) {
            EXPECT_EQ(campo(w, QStringLiteral("Fornecedor"))->AsString(), QStringLiteral("5"));
            EXPECT_EQ(campo(w, QStringLiteral("Memorando"))->AsString(), u8("MARÇO"));
            EXPECT_TRUE(campo(w, QStringLiteral("Conta"))->IsNull());
            digita(w, "edMemorando", QStringLiteral("ABRIL"));
            ok(w);
            ASSERT_TRUE(w->isVisible());
            EXPECT_EQ(caixas().texts(), QStringList());
            EXPECT_TRUE(w->lbUltimaConta->text().startsWith(u8("Última conta incluída: ")));
            EXPECT_EQ(campo(w, QStringLiteral("Memorando"))->AsString(), QStringLiteral("ABRIL"));
            EXPECT_TRUE(campo(w, QStringLiteral("Conta"))->IsNull()) << "a new record";
            ok(w);
            EXPECT_EQ(caixas().texts(), QStringList());
            cancela(w);
        },
        false, 1);
    EXPECT_EQ(conta(), 3);
    const TSqlRows r = conn().Select(u8("SELECT C.Código, L.Memorando, L.Fornecedor, C.ValorDaConta FROM Contas C "
                                        "INNER JOIN Lançamentos L ON L.Código = C.Lançamento ORDER BY C.Código"));
    ASSERT_EQ(r.rows.size(), 3);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(Funcoes::VarAsString(r.rows[i][1]), QStringLiteral("ABRIL")) << i;
        EXPECT_EQ(Funcoes::VarAsInteger(r.rows[i][2]), 5);
        EXPECT_DOUBLE_EQ(Funcoes::VarAsFloat(r.rows[i][3]), 100);
    }
    EXPECT_EQ(Funcoes::VarAsInteger(valor(u8("SELECT COUNT(DISTINCT Lançamento) FROM Contas"))), 3);
}

// An edit without changes writes no audit row; a changed one writes the old description and
// the new values.
TEST_P(ContasDb, OnlyAChangedEditIsAudited)
{
    contaGravada(1, -1, false);
    edita(1, [&](T_dlContas *w) { ok(w); });
    EXPECT_EQ(auditoria(), QStringList());
    edita(1, [&](T_dlContas *w) {
        digita(w, "edMemorando", QStringLiteral("ABRIL"));
        digita(w, "edValorDaConta", QStringLiteral("120"));
        ok(w);
    });
    const QStringList linhas = auditoria();
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_TRUE(linhas[0].startsWith(u8("Contas|Edição|"))) << linhas[0].toStdString();
    EXPECT_TRUE(linhas[0].contains(QStringLiteral("NOVOS VALORES")));
    EXPECT_TRUE(linhas[0].contains(QStringLiteral("ABRIL")));
    EXPECT_DOUBLE_EQ(Funcoes::VarAsFloat(valor(u8("SELECT ValorDaConta FROM Contas WHERE Código = 1"))), 120);
}

// An account entered settled gets one receipt.
TEST_P(ContasDb, AnAccountEnteredSettledGetsOneReceipt)
{
    insere([&](T_dlContas *w) {
        preenche(w, "2.01", "", "5", "80", "1");
        digitaData(w, "edDataDePagamento", QStringLiteral("10/03/2030"));
        digita(w, "edContaCorrente", QStringLiteral("1"));
        EXPECT_DOUBLE_EQ(campo(w, QStringLiteral("ValorPago"))->AsFloat(), 80);
        ok(w);
    });
    ASSERT_GT(ultima_, 0);
    EXPECT_EQ(conta("DataDePagamento IS NOT NULL"), 1);
    EXPECT_EQ(Funcoes::VarAsInteger(valor(QStringLiteral("SELECT COUNT(*) FROM Recibos"))), 1);
    EXPECT_EQ(Funcoes::VarAsInteger(valor(QStringLiteral("SELECT Conta FROM Recibos_Contas"))), ultima_);
    EXPECT_EQ(Funcoes::VarAsInteger(valor(u8("SELECT Status FROM Lançamentos"))) & 256, 256);
}

// Each refusal names what to mend, and nothing is written.
TEST_P(ContasDb, RefusalsWriteNothing)
{
    struct Caso {
        const char *historico, *cliente, *forma, *mensagem;
    };
    for (const Caso &c : {Caso{"1", "7", "1", "Por favor, informe um histórico analítico."},
                          Caso{"1.01", "7", "6", "Por favor, informe uma forma de pagamento ativa."},
                          Caso{"1.01", "", "1", "Por favor, informe o cliente ou o fornecedor desse lançamento."}}) {
        caixas().clear();
        insere([&](T_dlContas *w) {
            preenche(w, c.historico, c.cliente, "", "50", c.forma);
            if (!*c.cliente) {
                // the nature comes from the history: the analytic one gives it
                EXPECT_EQ(w->cbNatureza->currentText(), QStringLiteral("Receita"));
            }
            ok(w);
            EXPECT_TRUE(w->isVisible()) << c.mensagem;
            cancela(w);
        });
        EXPECT_EQ(caixas().texts(), QStringList{u8(c.mensagem)});
        EXPECT_EQ(conta(), 0) << c.mensagem;
        EXPECT_EQ(Funcoes::VarAsInteger(valor(u8("SELECT COUNT(*) FROM Lançamentos"))), 0) << c.mensagem;
        EXPECT_EQ(DataBase::TransactionDepth(), 0);
    }
}

// A card's authorisation is text of 16 characters: leading zeros and letters stay, also when
// the account is opened again.
TEST_P(ContasDb, TheCardAuthorisationIsKeptAsTyped)
{
    insere([&](T_dlContas *w) {
        preenche(w, "1.01", "7", "", "75", "3");
        digita(w, "edContaCorrente", QStringLiteral("1"));
        w->pcPaginas->setCurrentWidget(w->tsCartao);
        digita(w, "edCartao_Autorizacao", QStringLiteral("000A12"));
        ok(w);
    });
    ASSERT_GT(ultima_, 0);
    EXPECT_EQ(Funcoes::VarAsString(valor(u8("SELECT Autorização FROM Contas_CC WHERE Conta = :C"), {ultima_})),
              QStringLiteral("000A12"));
    edita(ultima_, [&](T_dlContas *w) {
        EXPECT_EQ(campo(w, u8("Cartão_Autorização"))->AsString(), QStringLiteral("000A12"));
        ok(w);
    });
    EXPECT_EQ(Funcoes::VarAsString(valor(u8("SELECT Autorização FROM Contas_CC WHERE Conta = :C"), {ultima_})),
              QStringLiteral("000A12"));
}

// With payment authorisation in force, a payable entered settled is stamped by the save's own
// transaction, never after its commit.
TEST_P(ContasDb, ThePaymentAuthorisationStampIsPartOfTheSave)
{
    configura("AutorizaçãoDePagamento", 1);
    int profundidade = -1;
    TConnection::SetStatementTrace([&](const QString &sql) {
        if (sql.contains(u8("Autorização_Conexão")) && sql.startsWith(QStringLiteral("UPDATE")))
            profundidade = DataBase::TransactionDepth();
    });
    insere([&](T_dlContas *w) {
        preenche(w, "2.01", "", "5", "80", "1");
        digitaData(w, "edDataDePagamento", QStringLiteral("10/03/2030"));
        digita(w, "edContaCorrente", QStringLiteral("1"));
        ok(w);
    });
    TConnection::SetStatementTrace({});
    EXPECT_GT(profundidade, 0) << "the stamp runs inside the transaction";
    EXPECT_EQ(Funcoes::VarAsInteger(valor(u8("SELECT Autorização_Conexão FROM Contas WHERE Código = :C"), {ultima_})),
              Funcoes::InfoSessao().Sessao);
    configura("AutorizaçãoDePagamento", 0);
}

// A receivable billed by slip offers its slip through the customer's agent; an agent that
// issues no slips says so.
TEST_P(ContasDb, AReceivableBilledBySlipOffersItsSlip)
{
    QList<QPair<qint32, QList<qint32>>> chamadas;
    GanchosDeCobranca::ImprimeBoletos3 = [&](qint32 agente, const QList<qint32> &contas) {
        chamadas.append({agente, contas});
    };
    caixas().answer(Funcoes::IDYES);
    insere([&](T_dlContas *w) {
        preenche(w, "1.01", "7", "", "60", "4");
        ok(w);
    });
    EXPECT_EQ(caixas().texts(), QStringList{u8("Você deseja imprimir o boleto agora?")});
    ASSERT_EQ(chamadas.size(), 1);
    EXPECT_EQ(chamadas[0].first, 1);
    EXPECT_EQ(chamadas[0].second, QList<qint32>{ultima_});
    const qint32 comBoleto = ultima_;

    caixas().clear();
    insere([&](T_dlContas *w) {
        preenche(w, "1.01", "8", "", "60", "4");
        ok(w);
    });
    EXPECT_EQ(caixas().texts(), QStringList()) << "an agent without slips asks nothing";
    const qint32 semBoleto = ultima_;
    mostra(semBoleto, [&](T_dlContas *w) {
        ASSERT_TRUE(w->buBoleto->isEnabled());
        QTest::mouseClick(w->buBoleto, Qt::LeftButton);
        cancela(w);
    });
    EXPECT_EQ(caixas().texts(),
              QStringList{u8("Desculpe, o agente cobrador do cliente não está configurado para emissão de boletos.")});
    EXPECT_EQ(chamadas.size(), 1);

    // without the slips installed, the button says they are not available
    GanchosDeCobranca::ImprimeBoletos3 = {};
    caixas().clear();
    mostra(comBoleto, [&](T_dlContas *w) {
        QTest::mouseClick(w->buBoleto, Qt::LeftButton);
        cancela(w);
    });
    EXPECT_EQ(caixas().texts(), QStringList{u8("Desculpe, ") + GanchosDeCobranca::Indisponivel()});
}

// A payable paid by cheque carries the cheque's data from the bank account and offers to print
// the cheque once it is saved.
TEST_P(ContasDb, AChequePayableOffersItsCheque)
{
    conn().Execute(u8("INSERT INTO Bancos (Código, Descrição) VALUES (341, 'BANCO TRES')"));
    conn().Execute(u8("UPDATE ContasCorrentes SET Banco = 341, Agência = 1234, Conta = 56789, DVConta = '1' WHERE Código = 1"));
    const auto mostra = RLCheque::Mostra;
    const auto auditar = R_::AuditarRelatorios;
    QStringList impressos;
    RLCheque::Mostra = [&](T_R_ &) { impressos << QStringLiteral("cheque"); };
    R_::AuditarRelatorios = [] { return false; };
    caixas().answer(Funcoes::IDYES);
    insere([&](T_dlContas *w) {
        preenche(w, "2.01", "", "5", "250", "2");
        digita(w, "edContaCorrente", QStringLiteral("1"));
        // the bank account's data go into the cheque, whose page comes forward
        ASSERT_EQ(w->pcPaginas->currentWidget(), w->tsCheque);
        EXPECT_EQ(campo(w, QStringLiteral("Cheque_Banco"))->AsInteger(), 341);
        EXPECT_EQ(campo(w, QStringLiteral("Cheque_Conta2"))->AsInteger(), 56789);
        digita(w, "edCheque_Serie", QStringLiteral("A"));
        digita(w, "edCheque_Numero", QStringLiteral("4567"));
        digita(w, "edCheque_DVNumero", QStringLiteral("8"));
        digita(w, "edCheque_Titular", QStringLiteral("BAR DO PORTO"));
        digita(w, "edCheque_Favorecido", QStringLiteral("BEBIDAS SA"));
        ok(w);
    });
    RLCheque::Mostra = mostra;
    R_::AuditarRelatorios = auditar;
    EXPECT_EQ(caixas().texts(), QStringList{u8("Você deseja imprimir o cheque agora?")});
    EXPECT_EQ(impressos.size(), 1);
    EXPECT_EQ(Funcoes::VarAsInteger(valor(u8("SELECT Número FROM Contas_CH WHERE Conta = :C"), {ultima_})), 4567);
}


// The lists beside the code edits, with the sales data module at hand: a typed code shows its
// row, the row picked in a list becomes the code, a list follows its edit's state, and the
// history list's tree switch stays as the user left it.
TEST_P(ContasDb, TheListsBesideTheCodesShowAndChooseTheRows)
{
    T_dmVendas modulo;
    dm::PrepareDataSets(&modulo);
    insere([&](T_dlContas *w) {
        digita(w, "edFormaDePagamento", QStringLiteral("3"));
        EXPECT_EQ(w->lcFormaDePagamento->currentText(), u8("CARTÃO"));
        EXPECT_FALSE(w->lcFormaDePagamento->itemIcon(w->lcFormaDePagamento->currentIndex()).isNull());
        // the next row, picked in the list dropped down
        QTest::mouseClick(w->lcFormaDePagamento, Qt::LeftButton);
        ASSERT_TRUE(w->lcFormaDePagamento->view()->isVisible());
        QTest::keyClick(w->lcFormaDePagamento->view(), Qt::Key_Down);
        QTest::keyClick(w->lcFormaDePagamento->view(), Qt::Key_Return);
        EXPECT_EQ(campo(w, QStringLiteral("FormaDePagamento"))->AsInteger(), 4);
        EXPECT_EQ(w->lcFormaDePagamento->currentText(), u8("BOLETO"));
        // the bank of the document is enabled with its list only while there is a document
        EXPECT_FALSE(w->edDocumento_Banco->isEnabled());
        EXPECT_FALSE(w->lcDocumento_Banco->isEnabled());
        digita(w, "edDocumento", QStringLiteral("123"));
        EXPECT_TRUE(w->edDocumento_Banco->isEnabled());
        EXPECT_TRUE(w->lcDocumento_Banco->isEnabled());
        // the analytic histories with their place in the chart, then the whole chart as a tree
        digita(w, "edHistorico", QStringLiteral("1.01"));
        EXPECT_TRUE(w->lcHistorico->currentText().startsWith(u8("VENDAS"))) << w->lcHistorico->currentText().toStdString();
        EXPECT_TRUE(w->lcHistorico->currentText().contains(u8("RECEITAS"))) << w->lcHistorico->currentText().toStdString();
        EXPECT_EQ(w->lcHistorico->findText(u8("DESPESAS"), Qt::MatchStartsWith), -1);
        EXPECT_FALSE(w->chEmArvore->isChecked());
        QTest::mouseClick(w->chEmArvore, Qt::LeftButton);
        ASSERT_TRUE(w->chEmArvore->isChecked());
        EXPECT_NE(w->lcHistorico->findText(u8("DESPESAS"), Qt::MatchStartsWith), -1);
        EXPECT_TRUE(w->lcHistorico->currentText().endsWith(u8("VENDAS"))) << w->lcHistorico->currentText().toStdString();
        EXPECT_GT(w->lcHistorico->currentText().indexOf(u8("VENDAS")), 0);
        cancela(w);
    });
    insere([&](T_dlContas *w) {
        EXPECT_TRUE(w->chEmArvore->isChecked());
        EXPECT_NE(w->lcHistorico->findText(u8("DESPESAS"), Qt::MatchStartsWith), -1);
        QTest::mouseClick(w->chEmArvore, Qt::LeftButton);
        EXPECT_EQ(w->lcHistorico->findText(u8("DESPESAS"), Qt::MatchStartsWith), -1);
        cancela(w);
    });
    EXPECT_EQ(conta(), 0);
    // an account shown read-only: a row picked in a list changes nothing
    contaGravada(71, -1, false);
    mostra(71, [&](T_dlContas *w) {
        EXPECT_EQ(w->lcFormaDePagamento->currentText(), u8("DINHEIRO"));
        if (w->lcFormaDePagamento->isEnabled()) {
            QTest::mouseClick(w->lcFormaDePagamento, Qt::LeftButton);
            if (w->lcFormaDePagamento->view()->isVisible()) {
                QTest::keyClick(w->lcFormaDePagamento->view(), Qt::Key_Down);
                QTest::keyClick(w->lcFormaDePagamento->view(), Qt::Key_Return);
            }
        }
        EXPECT_EQ(campo(w, QStringLiteral("FormaDePagamento"))->AsInteger(), 1);
        EXPECT_EQ(w->lcFormaDePagamento->currentText(), u8("DINHEIRO"));
        cancela(w);
    });
    EXPECT_EQ(Funcoes::VarAsInteger(valor(u8("SELECT FormaDePagamento FROM Contas WHERE Código = 71"))), 1);
}

INSTANTIATE_ENGINES(ContasDb);
