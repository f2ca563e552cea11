// The accounts browser on both engines: its filters as bound conditions finding their
// accounts, the refusals of an operation over a mixed selection, the condition of an opener
// replacing every filter, the automatic refresh under a clock of the test's own, a list larger
// than one fetch read in pages, and the preview of the list as the accounts report.

#include "FixtureFinanceira.h"
#include "TestHelpers.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/FuncoesDatas.h"
#include "finance/diContas.h"
#include "finance/diContas_RL.h"
#include "finance/fmDLEdicaoDeContas_VW.h"
#include "shell/relatorios/R_.h"
#include "shell/relatorios/Relatorio.h"

#include <QtTest/QTest>
#include <QtGui/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtCore/QItemSelectionModel>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

using fmDLEdicaoDeContas_VW::TFiltros;

namespace {

// Seeds eight accounts around a fixed noon and replaces the browser's links to the outside: its
// clock, its test for being the active window and the settlement window. The tests then open the
// real browser through abre, or run its conditions without a window through busca, and compare
// account codes in list order.
class Navegador : public FinanceiroDb {
protected:
    void SetUp() override
    {
        FinanceiroDb::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // A TDateTime counts days, so adding 0.5 gives noon. The seconds added later by the
        // refresh test cannot carry the clock into another day, which would change what "due
        // today" finds.
        agora_ = Funcoes::BeginOfDay(TDateTime::now()) + 0.5;
        // The function reads agora_ each time it is called, so a test moves the browser's time
        // just by assigning the member. It also holds this fixture, which is why TearDown must
        // replace it.
        fmDLEdicaoDeContas_VW::Agora = [this] { return agora_; };
        const QString hoje = Funcoes::FormatDateTime(u8("yyyy-mm-dd"), agora_);
        const QString ontem = Funcoes::FormatDateTime(u8("yyyy-mm-dd"), agora_ - 1);
        for (const QString &sql : {
                 // History 1.91 has a null Tipo on purpose. In SQL a comparison with null is not
                 // true, so a bare "differs from the transfer kind" would silently lose account
                 // 10006; the default filter is expected to list it.
                 u8("INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza, Tipo, Regras) VALUES "
                    "('1.90', 'TRANSFERÊNCIA', '190', 1, 0, 210, 2147483647), "
                    "('1.91', 'SEM TIPO', '191', 1, 1, NULL, 2147483647)"),
                 u8("INSERT INTO Fornecedores (Código, Nome, Apelido, Ativo, Usuário) VALUES (10, 'MARIA SOUZA', 'MARIA', 1, 1)"),
                 u8("INSERT INTO Conexões (Código, Usuário) VALUES (91, 10)"),
                 u8("INSERT INTO Lançamentos (Código, Unidade, Histórico, Cliente, Memorando, DataDeEmissão) VALUES "
                    "(10500, 1, '1.01', '7', 'MESA 4', '%1 10:00:00.000'), (10501, 1, '1.90', NULL, 'TRANSF', '%1 10:00:00.000'), "
                    "(10502, 1, '1.91', '8', NULL, '%1 10:00:00.000')").arg(hoje),
                 u8("INSERT INTO Lançamentos (Código, Unidade, Histórico, Fornecedor, Memorando, DataDeEmissão) VALUES "
                    "(10600, 1, '2.01', '5', 'ALUGUEL', '%1 10:00:00.000')").arg(hoje),
                 // 10001, 10002 open receivables due today; 10003 settled today by the user who
                 // entered it; 10004 open payable due today; 10005 a transfer; 10006 a history
                 // without kind; 10007 negotiated; 10008 open and due yesterday
                 u8("INSERT INTO Contas (Código, Lançamento, Natureza, FormaDePagamento, DataDeVencimento, ValorDaConta, "
                    "ValorPago, DataDePagamento, ContaCorrente, Conexão, ConexãoDoPagamento) VALUES "
                    "(10001, 10500, 1, 1, '%1 00:00:00.000', 100, NULL, NULL, NULL, 91, NULL), "
                    "(10002, 10500, 1, 2, '%1 00:00:00.000', 50, NULL, NULL, NULL, 91, NULL), "
                    "(10003, 10500, 1, 1, '%1 00:00:00.000', 30, 30, '%1 11:00:00.000', 1, 91, 91), "
                    "(10004, 10600, -1, 1, '%1 00:00:00.000', 900, NULL, NULL, NULL, NULL, NULL), "
                    "(10005, 10501, 1, 1, '%1 00:00:00.000', 70, NULL, NULL, NULL, NULL, NULL), "
                    "(10006, 10502, 1, 1, '%1 00:00:00.000', 20, NULL, NULL, NULL, NULL, NULL), "
                    "(10007, 10500, 0, 1, '%1 00:00:00.000', 5, NULL, NULL, NULL, NULL, NULL), "
                    "(10008, 10500, 1, 1, '%2 00:00:00.000', 40, NULL, NULL, NULL, NULL, NULL)")
                     .arg(hoje, ontem),
             })
            conn().Execute(sql);
        FuncoesBusca::JanelasDeContas = {};
        FuncoesBusca::JanelasDeContas.BaixaContas = [this](int operacao, const QList<qint32> &contas) {
            // The sum is evaluated before <<, so each call adds one string: the operation, a colon
            // and the codes in the order received, such as "4:10002,10001".
            baixas_ << QStringLiteral("%1:").arg(operacao) + [&] {
                QStringList s;
                for (qint32 c : contas) s << QString::number(c);
                return s.join(u',');
            }();
            return false;
        };
    }
    void TearDown() override
    {
        // The window goes first, while the clock, the links and the database it uses still exist.
        janela_.reset();
        fmDLEdicaoDeContas_VW::Agora = [] { return TDateTime::now(); };
        // Tag 1 prints and any other tag previews. The assignment also discards the function of
        // the preview test, which refers to a local variable of that test.
        diContas::Mostra = [](T_R_ &r, int tag) { tag == 1 ? r.Print() : r.Preview(); };
        FuncoesBusca::JanelasDeContas = {};
        FinanceiroDb::TearDown();
    }

    // The accounts the statement of the conditions finds, in the browser's order.
    QList<int> busca(const fmDLEdicaoDeContas_VW::TCondicoes &c)
    {
        QVariantList valores;
        TQuery q;
        // The statement comes from the browser's own Sql function, so its joins and its ordering
        // are tested along with the conditions.
        q.SetSQL(fmDLEdicaoDeContas_VW::Sql(c.Linhas));
        // Values are bound by name: the parameter's name is looked up in Parametros and the value
        // at the same position is taken. A name that is not there gives position -1, for which
        // value() returns an empty variant, so the parameter is bound without a value.
        for (int i = 0; i < q.Parameters().Count(); ++i)
            q.Parameters().Items(i).Value = c.Valores.value(int(c.Parametros.indexOf(q.Parameters().Items(i).Name)));
        q.Open();
        QList<int> r;
        for (q.First(); !q.Eof(); q.Next()) r << q.FieldByName(u8("Conta"))->AsInteger();
        return r;
    }
    // Opens the browser and waits until it is on screen. The fixture keeps ownership, so the
    // pointer is good until the next call or until janela_ is reset.
    T_fmDLEdicaoDeContas_VW *abre(const fmDLEdicaoDeContas_VW::TCondicoes *filtro = nullptr)
    {
        janela_ = std::make_unique<T_fmDLEdicaoDeContas_VW>();
        // The browser asks the test whether it is active, so the result does not depend on which
        // window the desktop has in front.
        janela_->EstaAtiva = [this] { return ativa_; };
        // The opener's condition is given before show, so that the first list displayed is already
        // the restricted one.
        if (filtro) janela_->SetFiltro(*filtro);
        janela_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(janela_.get()));
        return janela_.get();
    }
    QList<int> linhas(T_fmDLEdicaoDeContas_VW *w)
    {
        QList<int> r;
        TQuery *q = w->qeContas;
        // Rows are read by index, without First and Next, so that looking at the list does not
        // move the current record that the refresh test checks afterwards.
        for (int i = 0; i < q->RecordCount(); ++i) r << Funcoes::VarAsInteger(q->RowValue(i, q->FieldByName(u8("Conta"))));
        return r;
    }
    // Selects the given accounts in the given order, replacing the earlier selection. An account
    // that is not listed ends this helper with a fatal failure, but the calling test goes on.
    void seleciona(T_fmDLEdicaoDeContas_VW *w, const QList<int> &contas)
    {
        w->gvContas->clearSelection();
        const QList<int> todas = linhas(w);
        for (int c : contas) {
            const int linha = int(todas.indexOf(c));
            ASSERT_GE(linha, 0) << c;
            // The flags add a whole row and keep the ones already selected. The query's row number
            // is used as the view's row number, so both must be in the same order.
            w->gvContas->selectionModel()->select(w->gvContas->model()->index(linha, 0),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    TDateTime agora_;
    bool ativa_ = true;
    QStringList baixas_;
    std::unique_ptr<T_fmDLEdicaoDeContas_VW> janela_;
};

// Each case changes one or two filters from the default and names the accounts that must come
// back, in order: the payable 10004 first, then open receivables by due date, with 10008 of
// yesterday before 10001, and the settled 10003 last. The negotiated 10007 appears in no case.
TEST_P(Navegador, FiltersBecomeBoundConditionsThatFindTheirAccounts)
{
    if (IsSkipped()) return;
    const TDateTime hoje = Funcoes::BeginOfDay(agora_);
    struct Caso {
        const char *nome;
        std::function<void(TFiltros &)> muda;
        QList<int> contas;
    } casos[] = {
        {"default: open, both natures, no transfers, due today", [](TFiltros &) {}, {10004, 10001, 10002, 10006}},
        {"transfers too", [](TFiltros &f) { f.Transferencias = true; }, {10004, 10001, 10002, 10005, 10006}},
        {"open and settled both on", [](TFiltros &f) { f.Efetivadas = true; }, {10004, 10001, 10002, 10006, 10003}},
        {"open and settled both off list everything", [](TFiltros &f) { f.EmAberto = false; },
         {10004, 10001, 10002, 10006, 10003}},
        {"settled only", [](TFiltros &f) { f.EmAberto = false, f.Efetivadas = true; }, {10003}},
        {"payables only", [](TFiltros &f) { f.Receitas = false; }, {10004}},
        {"receivables only", [](TFiltros &f) { f.Despesas = false; }, {10001, 10002, 10006}},
        {"no date", [](TFiltros &f) { f.Data = 0; }, {10004, 10008, 10001, 10002, 10006}},
        {"due since yesterday", [](TFiltros &f) { f.De = f.De - 1; }, {10004, 10008, 10001, 10002, 10006}},
        {"by emission", [](TFiltros &f) { f.Data = 3; }, {10004, 10008, 10001, 10002, 10006}},
        {"paid today", [](TFiltros &f) { f.Data = 5, f.Efetivadas = true; }, {10003}},
        {"payment form bound", [](TFiltros &f) { f.FormaDePagamento = 2; }, {10002}},
        {"bank account bound", [](TFiltros &f) { f.ContaCorrente = 1, f.Efetivadas = true; }, {10003}},
    };
    // Two cases need care. By emission, 10008 is found because its entry was issued today,
    // although it fell due yesterday. Paid today, with both positions on, leaves just 10003, the
    // one account with a payment date.
    for (const Caso &c : casos) {
        TFiltros f;
        // The period is set before the case's change is applied, so a case can still move it, as
        // the one that takes De back a day does.
        f.De = hoje, f.Ate = hoje;
        c.muda(f);
        const auto condicoes = fmDLEdicaoDeContas_VW::Condicoes(f);
        EXPECT_EQ(condicoes.Linhas.last(), u8("(C.Natureza <> 0)")) << c.nome;
        // A quotation mark would mean that a text or a date had been written into the SQL instead
        // of being bound.
        for (const QString &l : condicoes.Linhas) EXPECT_FALSE(l.contains(u'\'')) << c.nome << ": no literal in " << l.toStdString();
        EXPECT_EQ(busca(condicoes), c.contas) << c.nome;
    }
}

TEST_P(Navegador, OpensOnTheDefaultFiltersAndRefusesASettledRowInASettlement)
{
    if (IsSkipped()) return;
    T_fmDLEdicaoDeContas_VW *w = abre();
    EXPECT_EQ(w->cbData->currentText(), u8("Vencimento"));
    EXPECT_TRUE(w->chReceitas->isChecked() && w->chDespesas->isChecked() && !w->chTransferencias->isChecked());
    EXPECT_TRUE(w->chEmAberto->isChecked() && !w->chEfetivadas->isChecked());
    // Missing here are 10003, settled; 10005, a transfer; 10007, negotiated; and 10008, due
    // yesterday.
    EXPECT_EQ(linhas(w), (QList<int>{10004, 10001, 10002, 10006}));
    EXPECT_TRUE(w->lbRodape->text().startsWith(u8("4 contas"))) << w->lbRodape->text().toStdString();

    // the settled account shows once the box is ticked and "Buscar" pressed
    w->chEfetivadas->setFocus();
    Teclado::Pressiona(Qt::Key_Space);
    QTest::mouseClick(w->buBuscar, Qt::LeftButton);
    EXPECT_EQ(linhas(w), (QList<int>{10004, 10001, 10002, 10006, 10003}));

    // One open and one settled account, both receivables, so the refusal can only come from the
    // position.
    seleciona(w, {10001, 10003});
    caixas().clear();
    // trigger() does nothing on a disabled action. Enabling it by force makes the operation run
    // and prove that it checks the selection by itself.
    w->acBaixar->setEnabled(true);
    w->acBaixar->trigger();
    EXPECT_EQ(caixas().texts(), QStringList{u8("Perdão, não é possível a baixa de contas efetivadas.")});
    EXPECT_TRUE(baixas_.isEmpty());

    // Both are open, but 10004 is payable and 10001 receivable; the nature is the only ground for
    // this refusal.
    seleciona(w, {10004, 10001});
    caixas().clear();
    w->acBaixar->setEnabled(true);
    w->acBaixar->trigger();
    EXPECT_EQ(caixas().texts(), QStringList{u8("Perdão, não é possível a baixa de contas com naturezas diferentes.")});

    // two open receivables go to one settlement, in the order they were selected
    seleciona(w, {10002, 10001});
    caixas().clear();
    w->acBaixar->setEnabled(true);
    w->acBaixar->trigger();
    EXPECT_EQ(caixas().texts(), QStringList());
    // The list shows 10001 above 10002, so receiving 10002 first proves that the order of
    // selection is passed on, not the order of the rows.
    EXPECT_EQ(baixas_, QStringList{u8("4:10002,10001")});

    // the right is asked again inside the operation, whatever the button shows
    Negados() << u8("opParcRBai_001");
    // A single open receivable passes the checks on the selection, which leaves the denied right
    // as the only thing that can stop it.
    seleciona(w, {10001});
    caixas().clear();
    w->acBaixar->setEnabled(true);
    w->acBaixar->trigger();
    ASSERT_EQ(caixas().texts().size(), 1);
    EXPECT_TRUE(caixas().texts().first().startsWith(u8("Desculpe, "))) << caixas().texts().first().toStdString();
    // The one entry is the settlement accepted earlier; the refused attempt added nothing.
    EXPECT_EQ(baixas_.size(), 1);

    // the filters are the operator's next time
    janela_.reset();
    // The old window was destroyed before this call. Assigning over it would have built the new
    // one first, before the old one had closed.
    w = abre();
    EXPECT_TRUE(w->chEfetivadas->isChecked());
}

TEST_P(Navegador, AnOpenersConditionReplacesEveryFilter)
{
    if (IsSkipped()) return;
    fmDLEdicaoDeContas_VW::TCondicoes filtro;
    // The three lists work together: the placeholder in the line, its name without the colon, and
    // at the same position its value.
    filtro.Linhas << u8("(C.Lançamento = :Lancamento)");
    filtro.Parametros << u8("Lancamento");
    filtro.Valores << 10500;
    T_fmDLEdicaoDeContas_VW *w = abre(&filtro);
    // With the filters out of force, the panel that holds them and the search action are hidden as
    // well.
    EXPECT_FALSE(w->pnFerramentas->isVisible());
    EXPECT_FALSE(w->acConsultar->isVisible());
    // the negotiated account and the settled one are there: nothing but the condition applies
    EXPECT_EQ(linhas(w), (QList<int>{10007, 10008, 10001, 10002, 10003}));
}

// Each condition for the refresh is broken in turn while the others are met, and the count of
// refreshes shows whether one took place. The steps build on each other: the clock is never set
// back, so after the second advance the interval is no longer the obstacle.
TEST_P(Navegador, RefreshesOnlyWhenDueActiveAndWithOneRowAtMost)
{
    if (IsSkipped()) return;
    T_fmDLEdicaoDeContas_VW *w = abre();
    // The real timer is stopped so that a refresh can come just from the direct calls below.
    w->tmAtualizacao->stop();
    // Opening may already have counted, so later checks are made against this figure and not
    // against zero.
    const int inicio = w->Atualizacoes();
    const double segundo = 1.0 / 86400;
    agora_ = agora_ + 5 * segundo;
    w->tmAtualizacaoTimer();
    EXPECT_EQ(w->Atualizacoes(), inicio) << "not yet ten seconds";

    // The account is moved out of today's period behind the browser's back; its disappearance will
    // show that the rows were really read again.
    conn().Execute(u8("UPDATE Contas SET DataDeVencimento = '2099-01-01 00:00:00.000' WHERE Código = 10006"));
    // Eleven seconds have now passed since opening, 5 + 6, which is beyond the ten required.
    agora_ = agora_ + 6 * segundo;
    ativa_ = false;
    w->tmAtualizacaoTimer();
    EXPECT_EQ(w->Atualizacoes(), inicio) << "another window is active";

    ativa_ = true;
    seleciona(w, {10001, 10002});
    w->tmAtualizacaoTimer();
    EXPECT_EQ(w->Atualizacoes(), inicio) << "two rows selected";

    seleciona(w, {10002});
    // Selecting a row does not by itself settle which record of the query is current, so it is
    // placed explicitly; the refresh must come back to it.
    w->qeContas->Locate(u8("Conta"), 10002);
    w->tmAtualizacaoTimer();
    EXPECT_EQ(w->Atualizacoes(), inicio + 1);
    EXPECT_EQ(linhas(w), (QList<int>{10004, 10001, 10002})) << "the account due later left";
    EXPECT_EQ(w->qeContas->FieldByName(u8("Conta"))->AsInteger(), 10002) << "the current account stays current";
    EXPECT_EQ(w->windowTitle(), u8("Consulta de Contas"));
}

// With a limit of 10 rows for a whole read and pages of 4, a list of 44 has to be partial when it
// opens, yet the footer must already give the full count and the rows must all be reachable.
TEST_P(Navegador, ALongListIsReadInPages)
{
    if (IsSkipped()) return;
    const int whole = TDataSet::WholeFetch(), page = TDataSet::PageFetch();
    TDataSet::SetFetchSizes(10, 4);
    // The sizes are shared by every data set, so they are put back when this object leaves scope,
    // however the test ends.
    struct Volta {
        int whole, page;
        ~Volta() { TDataSet::SetFetchSizes(whole, page); }
    } volta{whole, page};
    // The forty rows are written in one transaction instead of being committed one at a time.
    conn().BeginTransaction();
    // Codes 20000 to 20039 copy the due date of 10001, so they are open receivables due today and
    // pass the default filter: 4 accounts plus 40 make 44.
    for (int i = 0; i < 40; ++i)
        conn().Execute(u8("INSERT INTO Contas (Código, Lançamento, Natureza, FormaDePagamento, DataDeVencimento, "
                          "ValorDaConta) SELECT :C, 10500, 1, 1, DataDeVencimento, 1 FROM Contas WHERE Código = 10001"),
                       {20000 + i});
    conn().Commit();
    T_fmDLEdicaoDeContas_VW *w = abre();
    EXPECT_TRUE(w->qeContas->Partial());
    EXPECT_TRUE(w->lbRodape->text().startsWith(u8("44 contas"))) << w->lbRodape->text().toStdString();
    // Reading each row by index goes past the first page and makes the query fetch the others.
    QList<int> todas = linhas(w);
    EXPECT_EQ(todas.size(), 44);
    EXPECT_EQ(todas.first(), 10004);
}

TEST_P(Navegador, PreviewPrintsTheRowsOfTheListAsTheAccountsReport)
{
    if (IsSkipped()) return;
    QString texto;
    // Takes the place of the preview window: the report is prepared and its text kept. If Prepare
    // fails, the assertion leaves just this function, texto stays empty and the searches below
    // fail.
    diContas::Mostra = [&](T_R_ &r, int tag) {
        EXPECT_EQ(tag, 0);
        ASSERT_TRUE(r.Prepare());
        texto = r.qrRelatorio->AsText();
    };
    fmDLEdicaoDeContas_VW::TCondicoes filtro;
    // The condition mixes written codes with one bound value, so the report must receive both the
    // browser's lines and its values. It leaves 10001, 10002, 10003, 10004 and 10007.
    filtro.Linhas << u8("(C.Lançamento IN (10500, 10600)) AND (C.Código <> :Fora)");
    filtro.Parametros << u8("Fora");
    filtro.Valores << 10008;
    T_fmDLEdicaoDeContas_VW *w = abre(&filtro);
    w->acPreview->trigger();
    EXPECT_EQ(caixas().texts(), QStringList());
    const QString lancamento = FuncoesGerais::MultID(10500);
    // The first four texts are the headings of the groups these accounts fall into. MARIA is the
    // nickname of user 10, reached through connection 91; 10003 has that connection for both entry
    // and payment, hence the joined "+$" where 10001 has a plain "+".
    for (const QString &t : {u8("a receber (cr)"), u8("recebidas (cr)"), u8("a pagar (db)"), u8("*** CONTAS NEGOCIADAS ***"),
                             FuncoesGerais::MultID(10001) + u'/' + lancamento + u8(", +MARIA, VENDAS"),
                             FuncoesGerais::MultID(10003) + u'/' + lancamento + u8(", +$MARIA, VENDAS, MESA 4 de "),
                             u8("Saldo:"), u8("ALUGUEL")})
        EXPECT_TRUE(texto.contains(t)) << t.toStdString() << "\n" << texto.toStdString();
    EXPECT_FALSE(texto.contains(FuncoesGerais::MultID(10008) + u'/')) << "the bound value keeps it out";
}

// The day groups of the detailed report: a day of two accounts has its header and total, a day
// of one account neither, and its sums do not pass into the next day.
TEST_P(Navegador, ReportPrintsDayGroupsOnlyForDaysOfTwoAccounts)
{
    if (IsSkipped()) return;
    T_diContas_RL r;
    // The WHERE is added to the report's own FROM and its codes are written out, so the list of
    // values is empty.
    r.SetDeOnde(T_diContas_RL::DeOnde() + u8("\nWHERE (C.Código IN (10001, 10002, 10008))"), {});
    r.SetCriterios(u8("Teste"));
    ASSERT_TRUE(r.Prepare());
    const QString texto = r.qrRelatorio->AsText();
    const QString hoje = Funcoes::FormatDateTime(u8("dd/mm/yyyy"), agora_);
    const QString ontem = Funcoes::FormatDateTime(u8("dd/mm/yyyy"), agora_ - 1);
    // 10001 and 10002 share today; 10008 is alone on yesterday and must have no total line.
    EXPECT_TRUE(texto.contains(u8("Total de ") + hoje + u8(": 2 contas"))) << texto.toStdString();
    EXPECT_FALSE(texto.contains(u8("Total de ") + ontem)) << texto.toStdString();
    EXPECT_TRUE(texto.contains(u8("Total de a receber (cr): 3 contas"))) << texto.toStdString();
    EXPECT_FALSE(texto.contains(u8("Saldo:"))) << "one nature-and-position group only";
    // Today's sum is 100 + 50. If the 40 of yesterday were carried over, the day would show 190,00
    // and this text would be missing.
    EXPECT_TRUE(texto.contains(u8("150,00"))) << "the day's sum holds only its own two accounts\n" << texto.toStdString();
}

// The line under an account of the detailed report: its cheque (a post-dated one marked "*")
// or its card's authorisation, and nothing for any other account.
TEST_P(Navegador, ReportPrintsTheChequeOrCardUnderItsAccount)
{
    if (IsSkipped()) return;
    // Each account gets a different detail: 10001 a card, 10002 an ordinary cheque, 10008 a cheque
    // under the post-dated form. 10003 keeps its cash form and has none.
    for (const char *sql : {
             "INSERT INTO FormasDePagamento (Código, Descrição, Ativo, Sigla, Espécie) VALUES (12, 'PRÉ-DATADO', 1, 'PRE', 12)",
             "INSERT INTO Bancos (Código, Descrição) VALUES (1, 'BANCO UM'), (237, 'BANCO DOIS')",
             "UPDATE Contas SET FormaDePagamento = 3 WHERE Código = 10001",
             "UPDATE Contas SET FormaDePagamento = 12 WHERE Código = 10008",
             "INSERT INTO Contas_CC (Conta, Titular, Autorização, Número) VALUES (10001, 'ANA', '123456', '4111')",
             "INSERT INTO Contas_CH (Conta, Titular, Banco, Agência, Conta2, DVConta2, Série, Número, DVNúmero) VALUES "
             "(10002, 'ANA', 237, 123, 12345, '6', 'A', 789, '0'), "
             "(10008, 'ANA', 1, 4567, 1234567, 'X', 'B', 1234, '1')",
         })
        conn().Execute(u8(sql));
    T_diContas_RL r;
    r.SetDeOnde(T_diContas_RL::DeOnde() + u8("\nWHERE (C.Código IN (10001, 10002, 10003, 10008))"), {});
    ASSERT_TRUE(r.Prepare());
    const QString texto = r.qrRelatorio->AsText();
    // Numbers are padded and grouped: agency 123 becomes 0123, account 12345 with digit 6 becomes
    // 0.012.345-6, cheque 789 with digit 0 becomes 0.000.789-0, and bank 1 becomes 001. The series
    // closes the line.
    for (const char *esperado : {"Aut: 123.456", "CH: 237/0123-0.012.345-6 n° 0.000.789-0 A",
                                 "*CH: 001/4567-1.234.567-X n° 0.001.234-1 B"})
        EXPECT_TRUE(texto.contains(u8(esperado))) << esperado << "\n" << texto.toStdString();
    // "*CH: " contains "CH: " too, so two covers both cheques and leaves no room for a line under
    // another account.
    EXPECT_EQ(texto.count(u8("CH: ")), 2);
    EXPECT_EQ(texto.count(u8("Aut: ")), 1);
}

// The report dialog's conditions with their values bound: a customer's code and a group of
// histories find exactly their accounts.
TEST_P(Navegador, TheReportDialogBindsItsFilters)
{
    if (IsSkipped()) return;
    diContas::TParametros p;
    p.Competencia = 0;
    p.Cliente = 7;
    QString criterios;
    auto c = diContas::Condicoes(p, criterios);
    // The customer's code must not show in any line; it may only be among the values.
    for (const QString &l : c.Linhas) EXPECT_FALSE(l.contains(u8("7"))) << l.toStdString();
    // The second argument is filled with a description of the criteria for people to read, giving
    // the customer's name where the condition has the code.
    EXPECT_TRUE(criterios.startsWith(u8("Cliente: ANA"))) << criterios.toStdString();
    // Runs the conditions under the report's own SELECT and FROM, binding by name as busca does.
    // Ordering by code makes the expected lists independent of the report's order.
    const auto contas = [&](const fmDLEdicaoDeContas_VW::TCondicoes &cc) {
        TQuery q;
        q.SetSQL(T_diContas_RL::Selecao().join(u'\n') + u'\n' + T_diContas_RL::DeOnde() + u8("\nWHERE\n") +
                 cc.Linhas.join(u'\n') + u8("\nORDER BY C.Código"));
        for (int i = 0; i < q.Parameters().Count(); ++i)
            q.Parameters().Items(i).Value = cc.Valores.value(int(cc.Parametros.indexOf(q.Parameters().Items(i).Name)));
        q.Open();
        QList<int> r;
        for (q.First(); !q.Eof(); q.Next()) r << q.FieldByName(u8("Conta"))->AsInteger();
        return r;
    };
    // These are the accounts of entry 10500, the customer's own. 10007 belongs to it too, but
    // being negotiated it is left out.
    EXPECT_EQ(contas(c), (QList<int>{10001, 10002, 10003, 10008}));
    // Zero lifts the customer filter; the same parameters are then reused for the search by
    // history.
    p.Cliente = 0;
    p.Historico = u8("1");   // the group of receivables: every history below it
    p.Transferencias = false;
    c = diContas::Condicoes(p, criterios);
    // Group 1 takes in 1.01 and 1.91, which adds 10006. The transfer 10005 is also below it, under
    // 1.90, and is kept out by the flag; 10004 belongs to 2.01.
    EXPECT_EQ(contas(c), (QList<int>{10001, 10002, 10003, 10006, 10008}));

}

INSTANTIATE_ENGINES(Navegador);

} // namespace
