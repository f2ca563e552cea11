/*
 * Settles a customer's open receivables against the amounts entered in payment slots, then offers
 * a receipt. The dialog loads the accounts once a customer is chosen, and ticks, plans and amounts
 * lead back to recalcula and regras, which refresh the totals and decide which slots are open.
 * UNPagamento splits each slot into payment lines; posting the record validates the totals and
 * hands those lines, with the ticked accounts, to Baixa, which writes everything in one
 * transaction. The flag mudando_ is shared by the field handlers and the list: while it is set,
 * changes made by the code do not start another round.
 */
#include "cash/ImpressoraDoCaixa_DLPagamento.h"

#include "cash/ControlesDoCaixa.h"
#include "cash/UNPagamento.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/db/dm.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "printing/ImpressoraDoCaixa.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesFinanceiras.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaContas.h"
#include "records/FuncoesInfo.h"
#include "records/InfoRecebimento.h"
#include "shell/DBControls.h"

#include <QtCore/QEvent>
#include <QtGui/QCloseEvent>
#include <QtGui/QFont>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>
#include <memory>

using namespace UNPagamento;
using FuncoesGrava::TInfoConta;
using namespace ImpressoraDoCaixa_DLPagamento;

namespace {

// Builds the numbered field and control names, such as "ValorPago2" for slot 2. The constructor
// defines the table's fields through it, so each later FieldByName has to use the same stem.
QString num(const char *nome, int n) { return QString::fromUtf8(nome) + QString::number(n); }
Currency centavos(Currency v) { return Funcoes::MyTrunc(2, v); }
// Formats for the screen with the default locale's separators. The receipt lines go through
// QString::number instead and so carry a decimal point whatever the locale.
QString dinheiro(Currency v) { return QLocale().toString(centavos(v).toDouble(), 'f', 2); }

// Serves both as a field of the parameter table and as the Código column of the accounts and plans
// queries, so it cannot be renamed for one use alone.
const QString fCodigo = QStringLiteral("Código");
const QString fNome = QStringLiteral("Nome");
const QString fTotal = QStringLiteral("Total");
const QString fTotalPago = QStringLiteral("TotalPago");
const QString fTroco = QStringLiteral("Troco");

// The list's columns and their initial widths.
const QStringList colunas = {QStringLiteral("Conta"), QStringLiteral("FP"),   QStringLiteral("Vencimento"),
                             QStringLiteral("Valor"), QStringLiteral("Acr."), QStringLiteral("Dsc."),
                             QStringLiteral("Devido")};
// Runs parallel to colunas: the constructor indexes both with the same counter, so a new column
// needs a width here too.
const int larguras[] = {70, 30, 70, 64, 48, 48, 64};
// Item role under which each row of the list keeps its index into contas_.
constexpr int PapelDaConta = Qt::UserRole + 1;

// Species whose portions get a receipt date and a paid value at the till even when the account
// stays unpaid. A card is the plain case: Baixa does not treat it as settled, yet it is recorded
// as received.
bool recebidaNaHora(quint8 e)
{
    return e == Especies::Dinheiro || e == Especies::Cheque || e == Especies::Cartao || e == Especies::Tiquete ||
           e == Especies::ChequeDevolvido;
}

} // namespace

// =============================================================================================
// The settlement

namespace ImpressoraDoCaixa_DLPagamento {

// Selects the unpaid receivables (nature +1) of customer :C, leaving out those already held in a
// form of species 2, 3 or 7. The order by due date matters beyond the display: marcadas keeps it
// and Baixa consumes the accounts in that order, so the oldest debt is paid first.
QString SQLContas()
{
    const QString l = FuncoesFinanceiras::LPrefix();
    return u8("SELECT C.Código, C.Lançamento, L.DataDeEmissão, H.Descrição AS Histórico, F.Sigla AS FormaDePagamento, "
              "C.Natureza, C.DataDeVencimento, C.ValorDaConta, ") +
           FuncoesFinanceiras::ContasQueryAcrescimos(l, QStringLiteral("C")) + u8(" AS Acréscimos, ") +
           FuncoesFinanceiras::ContasQueryDescontos(l, QStringLiteral("C")) +
           u8(" AS Descontos, C.SP, C.Parcela, C.Parcelas\n"
              "FROM ((Lançamentos L INNER JOIN Contas C ON L.Código = C.Lançamento) INNER JOIN FormasDePagamento F "
              "ON C.FormaDePagamento = F.Código) INNER JOIN Históricos H ON L.Histórico = H.Código\n"
              "WHERE (L.Cliente = :C) AND (C.DataDePagamento IS NULL) AND (C.FormaDePagamento NOT IN (SELECT Código "
              "FROM FormasDePagamento WHERE Espécie IN (2, 3, 7))) AND (C.Natureza = +1)\n"
              "ORDER BY C.DataDeVencimento");
}

// Lists the active plans usable for accounts, of nature 0 or 1, whose Regras match the given bit
// set. The IIf in the ORDER BY yields 0 for plan 1 and 1 for the others, which puts plan 1 first
// and sorts the rest by description.
QString SQLPlanos(quint32 Grupos)
{
    return u8("SELECT Código, Descrição, Ativo, FormaDePagamento\nFROM PlanosDePagamento\nWHERE ") +
           DataBase::SrvByteInByteSet(int(Grupos), QStringLiteral("Regras"), false) + u8(" AND (Ativo = ") +
           DataBase::SrvTrue() + u8(") AND (Natureza IN (0, 1)) AND (Contas = ") + DataBase::SrvTrue() +
           u8(")\nORDER BY ") + DataBase::SrvIIf(u8("Código = 1"), QStringLiteral("0"), QStringLiteral("1")) +
           u8(", Descrição");
}

namespace {

// Claims an account row for this payment: it must still be open. Under concurrent tills the
// first to claim it holds the row until its transaction ends; the other then finds it settled.
void reservaConta(qint32 Codigo)
{
    // Writes NULL over NULL, so no value changes; what counts is the write on the row and the
    // number of rows it reached. Zero rows means the account was paid in the meantime, is gone or
    // is no receivable, and the error leaves Baixa before its Commit.
    TCommand c;
    c.SetCommandText(u8("UPDATE Contas SET DataDePagamento = NULL WHERE (Código = :C) AND (DataDePagamento IS NULL) "
                        "AND (Natureza = 1)"));
    c.Parameters().ParamByName(QStringLiteral("C")).Value = Codigo;
    if (c.Execute() != 1)
        Funcoes::MyExcept_Sorry(u8("a conta ") + FuncoesGerais::MultID(Codigo) +
                                u8(" não está mais em aberto. Nenhum pagamento foi efetivado."));
}

// Lays out one receipt line in right-aligned columns of 10, 10, 10 and 12 characters with one
// space between them. The widths match the dashed heading in tbParametrosBeforePost, so both
// change together. rightJustified does not cut a longer text; it pushes the following columns to
// the right.
QString linhaDoRecibo(const TContaAberta &conta, TDateTime vencimento, Currency pago)
{
    auto direita = [](const QString &s, int n) { return s.rightJustified(n, u' '); };
    return direita(FuncoesGerais::MultID(conta.Lancamento), 10) + u' ' +
           direita(conta.DataDeEmissao.isNull() ? QString() : Funcoes::FormatDateTime(QStringLiteral("dd/mm/yyyy"), conta.DataDeEmissao), 10) +
           u' ' + direita(Funcoes::FormatDateTime(QStringLiteral("dd/mm/yyyy"), vencimento), 10) + u' ' +
           direita(QString::number(centavos(pago).toDouble(), 'f', 2), 12);
}

} // namespace

// Spreads the payment lines over the accounts, both in the order given, and returns the receipt
// lines. The caller must ensure that the lines, less the change, cover the accounts, because a
// shortfall is not detected here. Troco must not be negative: it would be added to the first cash
// line instead of taken from it.
QString Baixa(const QList<TLinhaDePagamento> &Linhas, const QList<TContaAberta> &Contas, Currency Troco,
              qint32 ContaCorrente)
{
    const bool arredonda = Funcoes::Arredondar2();
    const bool chequesEmAberto = Funcoes::ChequesPreDatadosEmAberto();
    const qint32 conexao = Funcoes::InfoSessao().Sessao;
    QStringList recibo;
    Currency troco = Troco;

    DataBase::AssertTransaction();
    // One transaction spans all the lines and accounts, so an account that can no longer be
    // claimed midway keeps the earlier portions from being committed.
    DataBase::TTransacao transacao;
    // Index and remaining amounts live outside the loop because an account may be finished by a
    // later payment line than the one that began it.
    int atual = -1;                   // index of the current account
    Currency devido;                  // its amount still due
    Currency acrescimosRestantes, descontosRestantes;
    for (const TLinhaDePagamento &l : Linhas) {
        const quint8 especie = Especie(l.FormaDePagamento);
        // One instant per payment line, shared by the payment and receipt dates of its portions.
        const TDateTime agora = TDateTime::now();
        TInfoConta r;
        r.FormaDePagamento = l.FormaDePagamento;
        r.DataDeVencimento = l.DataDeVencimento;
        r.ContaCorrente = ContaCorrente;
        // A cheque counts as paid now when its date has arrived, or on any date when the
        // configuration does not keep pre-dated cheques open. With that option on, a cheque dated
        // tomorrow gets no payment date and its account remains open.
        const bool chequeVencido = Especies::EhCheque(especie) &&
                                   (l.DataDeVencimento.datePart() <= agora.datePart() || !chequesEmAberto);
        const bool quitada = especie == Especies::Dinheiro || especie == Especies::Tiquete || chequeVencido;
        // Cards and cheques still to fall due skip this block, so their portions are written
        // without a payment date.
        if (quitada) {
            r.DataDePagamento = agora;
            r.ConexaoDoPagamento = conexao;
        }
        // Cheque details are attached only when a holder was given; without one the portion is
        // recorded with its form and due date alone.
        if (Especies::EhCheque(especie) && !l.Titular.isEmpty()) {
            r.TemCheque = true;
            r.CH.TEF = l.TEF;
            r.CH.Titular = l.Titular;
            r.CH.CMC7 = l.CMC7;
            r.CH.Banco = l.Banco;
            r.CH.Agencia = l.Agencia;
            r.CH.Conta2 = l.NumeroDaConta;
            r.CH.DVConta2 = l.DVNumeroDaConta;
            r.CH.Serie = l.Serie;
            r.CH.Numero = l.NumeroDoCheque;
            r.CH.DVNumero = l.DVNumeroDoCheque;
            r.CH.Data = l.DataDeVencimento;
        }
        // Card details need both the holder and the authorisation, which is cut to 16 characters.
        if (especie == Especies::Cartao && !l.Titular.isEmpty() && !l.Autorizacao.isEmpty()) {
            r.TemCartao = true;
            r.CC.TEF = l.TEF;
            r.CC.Titular = l.Titular;
            r.CC.Autorizacao = l.Autorizacao.left(16);
            r.CC.Data = l.DataDeVencimento;
        }

        Currency v = l.Valor;
        // The change leaves the drawer in cash, so it is taken off the cash lines before they pay
        // anything. With a change of 20 and cash lines of 15 and 50, the first becomes 0 and
        // leaves 5 of change, and the second becomes 45. A line reduced to 0 skips the loop below
        // and writes nothing.
        if (especie == Especies::Dinheiro) {
            if (v <= troco) {
                troco -= v;
                v = Currency();
            } else {
                v -= troco;
                troco = Currency();
            }
        }
        // Each turn writes one portion, the smaller of what the line still has and what the
        // account still owes. Lines of 70 and 50 against accounts of 100 and 20 give 70 on the
        // first account, then 30 on it and 20 on the second.
        while (v > 0) {
            quint8 procedimento;
            // The current account was begun by an earlier portion and still owes something, so
            // this portion goes in as a further one, with procedure 1 and code 0.
            if (atual >= 0 && devido > 0) {
                procedimento = 1;
            } else {
                if (atual + 1 >= Contas.size()) break;   // nothing left to settle: the rest is dropped
                // Moves on to the next account. Its first portion uses procedure 2 with the
                // account's own code, and the remaining additions and discounts start again from
                // this account's figures.
                ++atual;
                const TContaAberta &c = Contas[atual];
                devido = c.Devido();
                acrescimosRestantes = c.Acrescimos;
                descontosRestantes = c.Descontos;
                procedimento = 2;
            }
            const TContaAberta &c = Contas[atual];
            // Starts from the line's data, so each portion carries the payment's form, due date
            // and any cheque or card details, while launch, nature and parcel come from the
            // account being paid.
            TInfoConta p = r;
            p.Codigo = procedimento == 2 ? c.Codigo : 0;
            p.Lancamento = c.Lancamento;
            p.Natureza = c.Natureza;
            p.SP = c.SP;
            p.Parcela = c.Parcela;
            p.Parcelas = c.Parcelas;
            const Currency q = std::min(devido, v);
            devido -= q;
            v -= q;
            // Additions and discounts are shared in proportion to the portion; the zero test
            // avoids dividing when an account has nothing due. With 300 due, 10 of it additions,
            // three portions of 100 get 3.33 each, and the last one also takes the 0.01 left over,
            // making 3.34.
            const double razao = c.Devido().isZero() ? 0.0 : q / c.Devido();
            Currency acr = Funcoes::Rounded(arredonda, 2, c.Acrescimos * razao);
            Currency dsc = Funcoes::Rounded(arredonda, 2, c.Descontos * razao);
            // Rounding upwards on several portions could hand out more than the account has, so
            // each share is capped by what remains.
            acr = std::min(acr, acrescimosRestantes);
            dsc = std::min(dsc, descontosRestantes);
            acrescimosRestantes -= acr;
            descontosRestantes -= dsc;
            if (!(devido > 0)) {
                // the last portion takes whatever the rounding left over
                acr += acrescimosRestantes;
                dsc += descontosRestantes;
                acrescimosRestantes = descontosRestantes = Currency();
            }
            p.Acrescimos = acr;
            p.Descontos = dsc;
            // Takes the additions back out and puts the discounts back in, because they are stored
            // in fields of their own: a portion of 100 with 3.33 of additions stores 96.67. A
            // negative result is stored as zero.
            const Currency valor = q - acr + dsc;
            p.ValorDaConta = valor > 0 ? valor : Currency();
            // Portions in other forms keep the default receipt date and paid value, as they only
            // change how the debt is held.
            if (quitada || recebidaNaHora(especie)) {
                p.DataDeRecebimento = agora;
                p.ConexaoDoRecebimento = conexao;
                p.ValorPago = q;
            }
            // Claimed only on the first portion, and before SetConta may give the row a payment
            // date, which would make the test for an open account fail. Later portions belong to
            // an account this same transaction has already claimed.
            if (procedimento == 2) reservaConta(c.Codigo);
            FuncoesGrava::SetConta(procedimento, p);
            // The due date printed is that of the payment line, not the one the account had
            // before.
            recibo << linhaDoRecibo(c, p.DataDeVencimento, p.ValorPago);
        }
    }
    // The receipt text is handed back only after the commit, so it describes payments that were
    // really written.
    transacao.Commit();
    return recibo.join(u'\n');
}

// Shows the dialog modally; the unique_ptr releases it on return or on an exception, and its
// destructor then stores the column widths.
void Pagar()
{
    std::unique_ptr<T_ImpressoraDoCaixa_DLPagamento> dialogo(new T_ImpressoraDoCaixa_DLPagamento(nullptr));
    dialogo->exec();
}

} // namespace ImpressoraDoCaixa_DLPagamento

// =============================================================================================
// The dialog

T_ImpressoraDoCaixa_DLPagamento::T_ImpressoraDoCaixa_DLPagamento(QWidget *parent) : T_dt(parent)
{
    setObjectName(QStringLiteral("ImpressoraDoCaixa_DLPagamento"));
    setWindowTitle(QStringLiteral("Pagamento"));
    // The window serves one customer after another: tbParametrosAfterPost empties the record for
    // the next payment.
    CloseAfterOK = false;
    Pagamento = new T_UNPagamento(this);
    // One record per slot, owned by this dialog and deleted in its destructor. defineSlot refills
    // the record each time, and regras empties it when the slot closes.
    for (auto &i : infos_) i = new TInfoPagamento;

    qeContas = new TQuery(this);
    qeContas->setObjectName(QStringLiteral("qeContas"));
    qeContas->SetSQL(SQLContas());
    qePlanosDePagamento = new TQuery(this);
    qePlanosDePagamento->setObjectName(QStringLiteral("qePlanosDePagamento"));
    qePlanosDePagamento->LockType = ltReadOnly;
    // The plans offered depend on the rights of the session's user, read once as the dialog is
    // built.
    qePlanosDePagamento->SetSQL(SQLPlanos(Funcoes::InfoSessao().Direitos));
    auto *dsPlanos = new TDataSource(this);
    dsPlanos->SetDataSet(qePlanosDePagamento);

    TMemTable *t = tbParametros;
    t->AddFieldDef(fCodigo, TFieldType::String, 20);
    t->AddFieldDef(fNome, TFieldType::String, 40);
    t->AddFieldDef(fTotal, TFieldType::Currency);
    for (int n = 1; n <= Slots; ++n) t->AddFieldDef(num("PlanoDePagamento", n), TFieldType::Smallint);
    for (int n = 1; n <= Slots; ++n) t->AddFieldDef(num("FormaDePagamento", n), TFieldType::Smallint);
    for (int n = 1; n <= Slots; ++n) t->AddFieldDef(num("ValorPago", n), TFieldType::Currency);
    t->AddFieldDef(fTotalPago, TFieldType::Currency);
    t->AddFieldDef(fTroco, TFieldType::Currency);

    QWidget *p = pnCampos;
    edCodigo = ControlesDoCaixa::NovoEdit(p, dsDados, QStringLiteral("edCodigo"), fCodigo, false);
    edNome = ControlesDoCaixa::NovoEdit(p, dsDados, QStringLiteral("edNome"), fNome, false);
    edNome->setEnabled(false);
    edNome->setProperty("Tag", -1);
    lvContas = new QTreeWidget(p);
    lvContas->setObjectName(QStringLiteral("lvContas"));
    lvContas->setRootIsDecorated(false);
    lvContas->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvContas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvContas->setHeaderLabels(colunas);
    for (int i = 0; i < colunas.size(); ++i) {
        lvContas->setColumnWidth(i, larguras[i]);
        if (i >= 3) lvContas->headerItem()->setTextAlignment(i, Qt::AlignRight | Qt::AlignVCenter);
    }
    // Widths saved by the destructor under the same section and keys replace the defaults; 0 means
    // that nothing was stored.
    const QString secao = objectName();
    for (int i = 0; i < colunas.size(); ++i) {
        const int w = Funcoes::ReadLocalConfig(secao, QStringLiteral("lvContas.%1").arg(i), 0);
        if (w > 0) lvContas->setColumnWidth(i, w);
    }
    lbSelecionado = new QLabel(QStringLiteral("Selecionado:"), p);
    lbSelecionado->setObjectName(QStringLiteral("lbSelecionado"));
    lbSelecionadoValor = new QLabel(p);
    lbSelecionadoValor->setObjectName(QStringLiteral("lbSelecionadoValor"));
    QFont negrito = lbSelecionado->font();
    negrito.setBold(true);
    lbSelecionado->setFont(negrito);
    lbSelecionadoValor->setFont(negrito);

    auto *grade = new QGridLayout;
    auto *lbCliente = new QLabel(QStringLiteral("&Cliente:"), p);
    lbCliente->setBuddy(edCodigo);
    grade->addWidget(lbCliente, 0, 0);
    grade->addWidget(edCodigo, 0, 1);
    grade->addWidget(edNome, 0, 2, 1, 2);
    grade->addWidget(lvContas, 1, 0, 1, 4);
    grade->addWidget(lbSelecionado, 2, 0);
    grade->addWidget(lbSelecionadoValor, 2, 1, 1, 3);
    for (int n = 1; n <= Slots; ++n) {
        const int k = n - 1;
        edPlanoDePagamento[k] = ControlesDoCaixa::NovoEdit(p, dsDados, num("edPlanoDePagamento", n), num("PlanoDePagamento", n), true);
        lcPlanoDePagamento[k] = new TDBLookupComboBox(p);
        lcPlanoDePagamento[k]->setObjectName(num("lcPlanoDePagamento", n));
        lcPlanoDePagamento[k]->SetDataSource(dsDados);
        lcPlanoDePagamento[k]->SetDataField(num("PlanoDePagamento", n));
        lcPlanoDePagamento[k]->SetListSource(dsPlanos);
        lcPlanoDePagamento[k]->SetKeyField(fCodigo);
        lcPlanoDePagamento[k]->SetListField(u8("Descrição"));
        lcPlanoDePagamento[k]->setToolTip(QStringLiteral("Selecione o plano de pagamento %1.").arg(n));
        if (n > 1) lcPlanoDePagamento[k]->setPlaceholderText(QStringLiteral("(Nenhum)"));
        edValorPago[k] = ControlesDoCaixa::NovoEdit(p, dsDados, num("edValorPago", n), num("ValorPago", n), true);
        buValorPago[k] = new QPushButton(QStringLiteral("..."), p);
        buValorPago[k]->setObjectName(num("buValorPago", n));
        buValorPago[k]->setToolTip(QStringLiteral("Clique aqui para ver os valores informados."));
        buValorPago[k]->setAutoDefault(false);
        auto *lbPlano = new QLabel(QStringLiteral("Plano de pa&gamento:"), p);
        lbPlano->setBuddy(edPlanoDePagamento[k]);
        auto *lbValor = new QLabel(QStringLiteral("Valor:"), p);
        lbValor->setBuddy(edValorPago[k]);
        auto *linha = new QHBoxLayout;
        linha->addWidget(lbPlano);
        linha->addWidget(edPlanoDePagamento[k]);
        linha->addWidget(lcPlanoDePagamento[k], 1);
        linha->addWidget(lbValor);
        linha->addWidget(edValorPago[k]);
        linha->addWidget(buValorPago[k]);
        // Rows 0 to 2 hold the customer, the list and the selected total, so slot 1 falls on row
        // 3.
        grade->addLayout(linha, 2 + n, 0, 1, 4);
        // Opens the slot's details on request. A cancelled entry arrives as EAbort and ends
        // quietly here; other errors go on to the caller.
        connect(buValorPago[k], &QPushButton::clicked, this, [this, n] {
            try {
                defineSlot(n, true);
            } catch (const EAbort &) {
            }
        });
        edPlanoDePagamento[k]->installEventFilter(this);
        edValorPago[k]->installEventFilter(this);
    }
    // A widget takes a new layout only when it has none, so the inherited one goes first. Deleting
    // a layout does not delete the widgets it arranged.
    delete p->layout();
    p->setLayout(grade);

    // the confirmation panel: what was paid and the change
    edValorPagoTotal = ControlesDoCaixa::NovoEdit(pnConfirmacao, dsDados, QStringLiteral("edValorPago"), fTotalPago, true);
    edTroco = ControlesDoCaixa::NovoEdit(pnConfirmacao, dsDados, QStringLiteral("edTroco"), fTroco, true);
    // Both fields are computed by recalcula, so they accept neither typing nor focus.
    for (TDBEdit *ed : {edValorPagoTotal, edTroco}) {
        ed->SetReadOnly(true);
        ed->setFont(negrito);
        ed->setFocusPolicy(Qt::NoFocus);
    }
    QPalette vermelho = edTroco->palette();
    vermelho.setColor(QPalette::Text, Qt::red);
    edTroco->setPalette(vermelho);
    // On the row of the buttons, left of them: the bar's own layout stacks its line over that
    // row in a bar of fixed height, where four more rows would be crushed.
    QBoxLayout *caixa = qobject_cast<QBoxLayout *>(pnConfirmacao->layout());
    // Looks for the button row as the last item of the bar's layout; when that item is not a box
    // layout, the fields go into the outer layout instead.
    if (caixa && caixa->count() > 0)
        if (auto *linha = qobject_cast<QBoxLayout *>(caixa->itemAt(caixa->count() - 1)->layout())) caixa = linha;
    if (caixa) {
        caixa->insertWidget(0, new QLabel(QStringLiteral("Valor pago:"), pnConfirmacao));
        caixa->insertWidget(1, edValorPagoTotal);
        caixa->insertWidget(2, new QLabel(QStringLiteral("Troco:"), pnConfirmacao));
        caixa->insertWidget(3, edTroco);
    } else {
        // Without a box layout in the bar, the fields go into the grid, on the row after the last
        // slot.
        auto *caixaNova = new QHBoxLayout;
        caixaNova->addWidget(new QLabel(QStringLiteral("Valor pago:"), pnConfirmacao));
        caixaNova->addWidget(edValorPagoTotal);
        caixaNova->addWidget(new QLabel(QStringLiteral("Troco:"), pnConfirmacao));
        caixaNova->addWidget(edTroco);
        grade->addLayout(caixaNova, 3 + Slots, 0, 1, 4);
    }

    lvContas->installEventFilter(this);
    edCodigo->installEventFilter(this);
    // itemChanged also fires for texts and alignments. The tick lives in column 0, and mudando_
    // keeps the filling of the list from recalculating at every row.
    connect(lvContas, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *, int coluna) {
        if (coluna == 0 && !mudando_) recalcula();
    });
    // The slots are enabled only while the record is being edited, so each change of state has to
    // reapply the rules.
    connect(dsDados, &TDataSource::stateChanged, this, [this] { regras(); });
}

T_ImpressoraDoCaixa_DLPagamento::~T_ImpressoraDoCaixa_DLPagamento()
{
    // Stored under the object's name, the section the constructor reads the widths back from.
    const QString secao = objectName();
    for (int i = 0; i < colunas.size(); ++i)
        Funcoes::WriteLocalConfig(secao, QStringLiteral("lvContas.%1").arg(i), lvContas->columnWidth(i));
    // Although the dialog is its parent, it is deleted here, ahead of the slot records it was
    // handed by reference. Qt removes a deleted child from its parent, so it is not deleted twice.
    delete Pagamento;
    Pagamento = nullptr;
    for (auto &i : infos_) delete i;
    if (qePlanosDePagamento->Active()) qePlanosDePagamento->Close();
    if (qeContas->Active()) qeContas->Close();
}

// Sets the labels, formats and handlers of the fields, once per dialog even if it is shown again.
// The table must be open first, and regras does nothing until this has begun.
void T_ImpressoraDoCaixa_DLPagamento::preparaCampos()
{
    if (camposProntos_) return;
    camposProntos_ = true;
    TMemTable *t = tbParametros;
    if (!t->Active()) t->Open();
    for (int n = 1; n <= Slots; ++n) {
        TField *plano = t->FieldByName(num("PlanoDePagamento", n));
        plano->DisplayLabel = num("Plano de pagamento ", n);
        plano->DisplayFormat = QStringLiteral("000");
        TField *valor = t->FieldByName(num("ValorPago", n));
        valor->DisplayLabel = num("Valor pago ", n);
        valor->DisplayFormat = QStringLiteral(",0.00");
        // A new plan brings its own payment form and clears the amount, which was split under the
        // former plan and must be entered again.
        plano->OnChange = [this, n](TField *f) {
            if (mudando_) return;
            const QVariant forma = qePlanosDePagamento->Lookup(fCodigo, f->Value(), QStringLiteral("FormaDePagamento"));
            tbParametros->FieldByName(num("FormaDePagamento", n))->SetValue(forma);
            tbParametros->FieldByName(num("ValorPago", n))->Clear();
            regras();
        };
        // Splits the amount typed into payment lines, then refreshes the totals. When the split
        // fails or is cancelled the totals are still recomputed before the error goes on, so they
        // follow whatever the field holds.
        valor->OnChange = [this, n](TField *) {
            if (mudando_) return;
            try {
                defineSlot(n, false);
            } catch (...) {
                recalcula();
                throw;
            }
            recalcula();
        };
    }
    // Slot 1 is the one that must have a plan; the others may stay empty.
    t->FieldByName(num("PlanoDePagamento", 1))->Required = true;
    t->FieldByName(fTotal)->DisplayFormat = QStringLiteral(",0.00");
    t->FieldByName(fTotalPago)->DisplayLabel = QStringLiteral("Total pago");
    t->FieldByName(fTotalPago)->DisplayFormat = QStringLiteral(",0.00");
    // A negative change means money is missing and appears in parentheses: 80 entered for 100
    // selected shows 20 that way.
    t->FieldByName(fTroco)->DisplayFormat = QStringLiteral(",0.00;(,0.00)");
    for (const QString &n : {fTotal, fTotalPago, fTroco}) t->FieldByName(n)->Tag |= 1;
    TField *codigo = t->FieldByName(fCodigo);
    codigo->OnSetText = [this](TField *f, const QString &texto) {
        QVariant resultado;
        FuncoesBusca::ClienteSetText(edNome, f, texto.trimmed(), true, {}, {}, {}, {}, resultado);
        // the name shown comes with the code, whether or not the control names its field
        const QVariant nome = resultado.toList().value(1);
        TField *campoNome = tbParametros->FieldByName(fNome);
        if (Funcoes::VarIsNullOrEmpty(nome)) campoNome->Clear();
        else campoNome->SetAsString(nome.toString().left(campoNome->Size()));
        // Runs after every accepted entry, so typing the same code again rereads the accounts and
        // drops the amounts already entered.
        clienteEscolhido();
    };
}

// The plans must be open before any slot's plan changes, because the handler set in preparaCampos
// looks up the payment form in that query.
void T_ImpressoraDoCaixa_DLPagamento::FormShow()
{
    DataBase::AbreDataSet(qePlanosDePagamento);
    preparaCampos();
    T_dt::FormShow();
    regras();
    edCodigo->setFocus();
}

void T_ImpressoraDoCaixa_DLPagamento::tbParametrosNewRecord(TDataSet *d)
{
    T_dt::tbParametrosNewRecord(d);
}

// The customer's open receivables, those due by today ticked.
void T_ImpressoraDoCaixa_DLPagamento::clienteEscolhido()
{
    // Payment lines and slots of the previous customer are dropped first. The guard keeps each
    // cleared field from running its handler, and recalcula at the end does the work once.
    Pagamento->Limpa();
    mudando_ = true;
    for (int n = 1; n <= Slots; ++n) {
        tbParametros->FieldByName(num("PlanoDePagamento", n))->Clear();
        tbParametros->FieldByName(num("FormaDePagamento", n))->Clear();
        tbParametros->FieldByName(num("ValorPago", n))->Clear();
    }
    tbParametros->FieldByName(fTotal)->Clear();
    mudando_ = false;
    contas_.clear();
    lvContas->clear();
    const QVariant cliente = tbParametros->FieldByName(fCodigo)->Value();
    if (!Funcoes::VarIsNullOrEmpty(cliente)) {
        qeContas->Close();
        // the customer's code is bound as a number when it is one: the column is numeric
        bool numero = false;
        const qint64 codigo = cliente.toString().toLongLong(&numero);
        qeContas->Parameters().ParamByName(QStringLiteral("C")).Value = numero ? QVariant(codigo) : cliente;
        qeContas->Open();
        // Due dates are compared without their time, so an account due at any hour of today starts
        // ticked and one due tomorrow does not.
        const TDateTime hoje = TDateTime::today();
        mudando_ = true;
        for (qeContas->First(); !qeContas->Eof(); qeContas->Next()) {
            TContaAberta c;
            c.Codigo = qeContas->FieldByName(fCodigo)->AsInteger();
            c.Lancamento = qeContas->FieldByName(u8("Lançamento"))->AsInteger();
            c.DataDeEmissao = qeContas->FieldByName(u8("DataDeEmissão"))->AsDateTime();
            c.Historico = qeContas->FieldByName(u8("Histórico"))->AsString();
            c.Natureza = qint16(qeContas->FieldByName(QStringLiteral("Natureza"))->AsInteger());
            c.SP = qint16(qeContas->FieldByName(QStringLiteral("SP"))->AsInteger());
            c.Parcela = qint16(qeContas->FieldByName(QStringLiteral("Parcela"))->AsInteger());
            c.Parcelas = qint16(qeContas->FieldByName(QStringLiteral("Parcelas"))->AsInteger());
            // The three amounts are brought to cents one by one before the amount due is derived
            // from them, so the list and Baixa work on the same figures.
            c.Valor = centavos(qeContas->FieldByName(QStringLiteral("ValorDaConta"))->AsCurrency());
            c.Acrescimos = centavos(qeContas->FieldByName(u8("Acréscimos"))->AsCurrency());
            c.Descontos = centavos(qeContas->FieldByName(QStringLiteral("Descontos"))->AsCurrency());
            const TDateTime vencimento = qeContas->FieldByName(QStringLiteral("DataDeVencimento"))->AsDateTime();
            auto *item = new QTreeWidgetItem(lvContas);
            item->setText(0, FuncoesGerais::MultID(c.Codigo));
            item->setText(1, qeContas->FieldByName(QStringLiteral("FormaDePagamento"))->AsString());
            item->setText(2, Funcoes::FormatDateTime(QStringLiteral("dd/mm/yyyy"), vencimento));
            item->setText(3, dinheiro(c.Valor));
            item->setText(4, dinheiro(c.Acrescimos));
            item->setText(5, dinheiro(c.Descontos));
            item->setText(6, dinheiro(c.Devido()));
            for (int i = 3; i < 7; ++i) item->setTextAlignment(i, Qt::AlignRight | Qt::AlignVCenter);
            // The index is taken before the account is appended, so it points to the entry added
            // at the end of this turn. An early exit between the two would misalign the rows after
            // it.
            item->setData(0, PapelDaConta, int(contas_.size()));
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, vencimento.datePart() <= hoje ? Qt::Checked : Qt::Unchecked);
            contas_ << c;
        }
        mudando_ = false;
        // From here contas_ is a snapshot. Another till may settle one of these accounts
        // meanwhile, which is why Baixa claims each of them again.
        qeContas->Close();
    }
    recalcula();
    if (QTreeWidgetItem *primeiro = lvContas->topLevelItem(0)) {
        lvContas->setCurrentItem(primeiro);
        primeiro->setSelected(true);
    }
}

// Returns the ticked accounts in the order of the list, which is by due date. Each row finds its
// account through the stored index, so contas_ and the list must be filled and cleared together.
QList<TContaAberta> T_ImpressoraDoCaixa_DLPagamento::marcadas() const
{
    QList<TContaAberta> r;
    for (int i = 0; i < lvContas->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = lvContas->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked) r << contas_.value(item->data(0, PapelDaConta).toInt());
    }
    return r;
}

// The selected total, the labels, the payment's total and its change.
void T_ImpressoraDoCaixa_DLPagamento::recalcula()
{
    const QList<TContaAberta> lista = marcadas();
    // Kept in a member because tbParametrosBeforePost compares the amount paid with it.
    selecionado_ = Currency();
    for (const TContaAberta &c : lista) selecionado_ += c.Devido();
    lbSelecionado->setText(Funcoes::Concorda(QStringLiteral("Selecionado*s:"), u' ', double(lista.size())));
    lbSelecionadoValor->setText(QStringLiteral("%1 / %2").arg(lista.size()).arg(dinheiro(selecionado_)));
    // Outside editing only the labels are refreshed, as the fields cannot be written.
    if (!tbParametros->isEditing()) return;
    mudando_ = true;
    // Releases the guard even if a field write raises. It sets false rather than the former value,
    // so this method must not be called from a stretch that still relies on the guard.
    struct Volta {
        bool &b;
        ~Volta() { b = false; }
    } volta{mudando_};
    tbParametros->FieldByName(fTotal)->SetAsCurrency(selecionado_);
    Currency pago;
    for (int n = 1; n <= Slots; ++n) pago += tbParametros->FieldByName(num("ValorPago", n))->AsCurrency();
    tbParametros->FieldByName(fTotalPago)->SetAsCurrency(pago);
    // With accounts of 60 and 40 ticked and 120 entered, the total is 100, the amount paid 120 and
    // the change 20. The value goes below zero while the payment is incomplete.
    tbParametros->FieldByName(fTroco)->SetAsCurrency(pago - selecionado_);
    mudando_ = false;
    regras();
}

// Slots 2 and 3 open only while the slots before them leave something to pay.
void T_ImpressoraDoCaixa_DLPagamento::regras()
{
    if (!tbParametros->Active() || !camposProntos_) return;
    const bool editando = tbParametros->isEditing();
    auto plano = [this](int n) { return tbParametros->FieldByName(num("PlanoDePagamento", n))->AsInteger(); };
    auto valor = [this](int n) { return tbParametros->FieldByName(num("ValorPago", n))->AsCurrency(); };
    const Currency total = tbParametros->FieldByName(fTotal)->AsCurrency();
    // With a total of 100, an amount of 60 in slot 1 opens slot 2, and a further 40 there keeps
    // slot 3 closed. A slot without a plan opens nothing after it.
    const bool slot2 = plano(1) > 0 && valor(1) < total;
    const bool slot3 = slot2 && plano(2) > 0 && valor(1) + valor(2) < total;
    const bool abertos[Slots] = {true, slot2, slot3};
    for (int n = 2; n <= Slots; ++n) {
        const int k = n - 1;
        if (!abertos[k] && editando && (plano(n) > 0 || !valor(n).isZero())) {
            // The former value is put back, not false, because this may run inside a change that
            // is already guarded.
            const bool antes = mudando_;
            mudando_ = true;
            tbParametros->FieldByName(num("PlanoDePagamento", n))->Clear();
            tbParametros->FieldByName(num("FormaDePagamento", n))->Clear();
            tbParametros->FieldByName(num("ValorPago", n))->Clear();
            mudando_ = antes;
            // the slot's lines go with its value
            if (infos_[k]) {
                infos_[k]->SP = quint8(n);
                infos_[k]->Valor = Currency();
                infos_[k]->Campo = nullptr;
                FuncoesInfo::GetInfoPlanoDePagamento(0, infos_[k]->Plano);
                Pagamento->DefinePagamento(*infos_[k]);
            }
        }
        edPlanoDePagamento[k]->setEnabled(editando && abertos[k]);
        lcPlanoDePagamento[k]->setEnabled(editando && abertos[k]);
        // The amount needs a plan first, since defineSlot splits it according to the plan's data.
        edValorPago[k]->setEnabled(editando && abertos[k] && plano(n) > 0);
        buValorPago[k]->setEnabled(editando && abertos[k] && plano(n) > 0);
    }
}

void T_ImpressoraDoCaixa_DLPagamento::defineSlot(int n, bool Detalhar)
{
    TInfoPagamento &i = *infos_[n - 1];
    // Starts from a blank record so that nothing from the slot's previous use, such as another
    // plan, survives.
    i = TInfoPagamento();
    i.Form = this;
    i.Campo = tbParametros->FieldByName(num("ValorPago", n));
    i.SP = quint8(n);
    i.Valor = i.Campo->AsCurrency();
    i.Natureza = 1;
    // The customer's name goes along as the holder for the lines of this slot.
    i.Titular = tbParametros->FieldByName(fNome)->AsString();
    i.Detalhar = Detalhar;
    FuncoesInfo::GetInfoPlanoDePagamento(qint16(tbParametros->FieldByName(num("PlanoDePagamento", n))->AsInteger()),
                                         i.Plano);
    i.Total = Currency();
    i.Cupom = 0;
    const bool antes = mudando_;
    mudando_ = true;
    // Fields written while the payment is being defined do not start their handlers, which would
    // otherwise enter this method again. The former state returns even when the entry is cancelled
    // by an exception.
    struct Volta {
        bool &b;
        bool v;
        ~Volta() { b = v; }
    } volta{mudando_, antes};
    Pagamento->DefinePagamento(i);
}

bool T_ImpressoraDoCaixa_DLPagamento::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && tbParametros->isEditing()) {
        // an empty customer proposes "*", the list of every customer
        if (watched == edCodigo && tbParametros->FieldByName(fCodigo)->IsNull() && edCodigo->text().isEmpty()) {
            edCodigo->setText(QStringLiteral("*"));
            edCodigo->selectAll();
        }
        // Proposes the configured default plan when the first slot gains focus empty; 0 means that
        // none is configured.
        if (watched == edPlanoDePagamento[0] && tbParametros->FieldByName(num("PlanoDePagamento", 1))->IsNull()) {
            const int padrao = Funcoes::ReadSystemConfig(0, QStringLiteral("Receitas"), QStringLiteral("PlanoDePagamento"), 0);
            if (padrao != 0) tbParametros->FieldByName(num("PlanoDePagamento", 1))->SetAsInteger(padrao);
        }
        for (int n = 1; n <= Slots; ++n) {
            if (watched != edValorPago[n - 1]) continue;
            TField *valor = tbParametros->FieldByName(num("ValorPago", n));
            // An amount already entered is left as it is.
            if (!valor->IsNull()) break;
            Currency outros;
            for (int m = 1; m <= Slots; ++m)
                if (m != n) outros += tbParametros->FieldByName(num("ValorPago", m))->AsCurrency();
            // Proposes what the other slots leave unpaid: with a total of 100 and 60 in slot 1,
            // slot 2 receives 40. Nothing is written when the remainder is zero or negative.
            const Currency proposta = tbParametros->FieldByName(fTotal)->AsCurrency() - outros;
            if (proposta > 0) valor->SetAsCurrency(proposta);
            edValorPago[n - 1]->selectAll();
        }
    }
    if (watched == lvContas && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
        if (QTreeWidgetItem *item = lvContas->currentItem()) {
            item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            // The key ends here; if the tree handled it as well, it could toggle the same box
            // back.
            return true;
        }
    }
    return T_dt::eventFilter(watched, event);
}

// Confirms, validates and settles before the record is posted. The order matters: each refusal is
// raised before Baixa, so a refused payment has written nothing, and a declined confirmation
// leaves through EAbort.
void T_ImpressoraDoCaixa_DLPagamento::tbParametrosBeforePost(TDataSet *d)
{
    T_dt::tbParametrosBeforePost(d);
    if (!Funcoes::Confirma(u8("Você deseja efetivar este pagamento?"))) throw EAbort();
    const QList<TContaAberta> lista = marcadas();
    if (lista.isEmpty()) Funcoes::MyExcept_Please(u8("selecione as contas para a baixa."));
    const Currency totalPago = d->FieldByName(fTotalPago)->AsCurrency();
    if (totalPago < selecionado_)
        Funcoes::MyExcept_Sorry(u8("o valor informado é inferior ao valor das contas selecionadas ") +
                                Funcoes::MyFormatFloat(true, 2, selecionado_) + u8("."));
    Currency dinheiroPago;
    for (int n = 1; n <= Slots; ++n)
        if (Especie(qint16(d->FieldByName(num("FormaDePagamento", n))->AsInteger())) == Especies::Dinheiro)
            dinheiroPago += d->FieldByName(num("ValorPago", n))->AsCurrency();
    const Currency troco = d->FieldByName(fTroco)->AsCurrency();
    // Change may come only out of cash. For accounts of 100, a card payment of 120 is refused
    // because 20 of change exceeds 0 in cash, while 50 in cash plus 60 on a card passes with 10 of
    // change.
    if (troco > dinheiroPago) {
        d->FieldByName(num("PlanoDePagamento", 1))->FocusControl();
        Funcoes::MyExcept(u8("Perdão, só é permitido o troco para valores em dinheiro."));
    }
    const Currency pago = totalPago - troco;

    QList<TLinhaDePagamento> linhas;
    TMemTable *t = Pagamento->tbPagamentos;
    // The lines are those the slots were split into, so one slot can contribute several, each with
    // its own due date and cheque or card data.
    for (int r = 0; r < t->RecordCount(); ++r) {
        auto v = [t, r](const QString &nome) { return t->RowValue(r, t->FieldByName(nome)); };
        TLinhaDePagamento l;
        l.FormaDePagamento = qint16(v(fFormaDePagamento).toInt());
        l.DataDeVencimento = v(fDataDeVencimento).value<TDateTime>();
        l.Valor = v(fValor).value<Currency>();
        l.TEF = v(fTEF).toInt();
        l.Titular = v(fTitular).toString();
        l.CMC7 = v(fCMC7).toString();
        l.Banco = qint16(v(fBanco).toInt());
        l.Agencia = qint16(v(fAgencia).toInt());
        l.NumeroDaConta = v(fNumeroDaConta).toInt();
        l.DVNumeroDaConta = v(fDVNumeroDaConta).toString();
        l.Serie = v(fSerie).toString();
        l.NumeroDoCheque = v(fNumeroDoCheque).toInt();
        l.DVNumeroDoCheque = v(fDVNumeroDoCheque).toString();
        l.Autorizacao = v(fAutorizacao).toString();
        linhas << l;
    }
    TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global();
    // Without a cash printer object the payments are still settled, with current account 0.
    const QString porcoes = Baixa(linhas, lista, troco, caixa ? caixa->ContaCorrente() : 0);

    // The settlement is already committed at this point: declining the receipt or failing to print
    // it does not undo the payments.
    if (caixa && Funcoes::Confirma(u8("Você deseja emitir um recibo destes pagamentos agora?"))) {
        TAInfoRecebimento valores;
        TInfoRecebimento valor;
        // The receipt carries one value under form 1, the total less the change, whatever mix of
        // forms was used. The detail follows in the text built by Baixa.
        valor.FormaDePagamento = 1;
        valor.Valor = pago;
        valores << valor;
        caixa->EmiteRecibo(1, 2, valores, d->FieldByName(fNome)->AsString(),
                           u8("Referente a\nLançamento Emissão    Vencimento Valor\n"
                              "---------- ---------- ---------- ------------\n") + porcoes,
                           0);
    }
}

// The row is replaced by an empty one, ready for the next customer.
void T_ImpressoraDoCaixa_DLPagamento::tbParametrosAfterPost(TDataSet *d)
{
    mudando_ = true;
    {
        struct Volta {
            bool &b;
            ~Volta() { b = false; }
        } volta{mudando_};
        // The record goes back to editing and its fields are emptied under the guard, so no
        // handler tries to split or total a half-cleared record.
        tbParametros->Edit();
        for (TField *f : tbParametros->Fields()) f->Clear();
    }
    Pagamento->Limpa();
    contas_.clear();
    lvContas->clear();
    // Called after the guard's block has ended and the list is empty: the totals become zero and
    // the slots after the first are closed again.
    recalcula();
    (void)d;
    Engine.FocusFirst();
}

void T_ImpressoraDoCaixa_DLPagamento::closeEvent(QCloseEvent *event) { T_dt::closeEvent(event); }
