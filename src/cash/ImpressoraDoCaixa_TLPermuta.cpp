/*
 * Runs the modal barter dialog and writes both sides of the barter when the operator confirms. The
 * constructor builds a one-row memory table, binds the edits to it and hooks field events that
 * keep the payment slot in step with the paid value. Posting the row checks it, turns the slot
 * into revenue accounts, writes launches and accounts in one transaction, and prints the voucher
 * only after the commit. A failure before that undoes the slot's card payments and empties the
 * slot. The flag mudando_ is shared by the handlers, so that changes the dialog makes itself do
 * not start them again.
 */
#include "cash/ImpressoraDoCaixa_TLPermuta.h"

#include "cash/ControlesDoCaixa.h"
#include "cash/FuncoesCaixa.h"
#include "cash/TEFOperacoes.h"
#include "cash/UNPagamento.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/db/dm.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "printing/ImpressoraDoCaixa.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaLancamentos.h"
#include "records/FuncoesInfo.h"
#include "records/InfoRecebimento.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"

#include <QtCore/QScopedValueRollback>
#include <QtCore/QEvent>
#include <QtCore/QLocale>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <memory>

using FuncoesGrava::TAInfoConta;
using FuncoesGrava::TInfoConta;
using FuncoesGrava::TInfoLancamento;
using ImpressoraDoCaixa_TLPermuta::TipoPermuta;

namespace {

// These names serve both to define the fields of the parameter row and to bind the edits to them;
// fCodigo instead is a column read from Históricos.
const QString fFornecedor = QStringLiteral("Fornecedor");
const QString fFornecedorNome = QStringLiteral("Fornecedor_Nome");
const QString fValor = QStringLiteral("Valor");
const QString fPlano = QStringLiteral("PlanoDePagamento1");
const QString fForma = QStringLiteral("FormaDePagamento1");
const QString fValorPago = QStringLiteral("ValorPago1");
const QString fCodigo = QStringLiteral("Código");

// A static inside a function is built on first use, so the hook can be set at any moment. It
// starts empty, which selects the normal writing in grava.
ImpressoraDoCaixa_TLPermuta::TGravaConta &gravaConta()
{
    static ImpressoraDoCaixa_TLPermuta::TGravaConta g;
    return g;
}

// Expense and revenue accounts both pass here, so a replacement set with SetGravaConta sees every
// account of the barter in the order of writing.
void grava(TInfoConta &c)
{
    if (gravaConta()) gravaConta()(1, c);
    else FuncoesGrava::SetConta(1, c);
}

} // namespace

namespace ImpressoraDoCaixa_TLPermuta {

void Caixa_Permuta()
{
    // The dialog has no parent to delete it, so the unique_ptr releases it, also when exec throws.
    // The result of exec is not needed, because the writing happens while the row is posted.
    std::unique_ptr<T_ImpressoraDoCaixa_TLPermuta> dialogo(new T_ImpressoraDoCaixa_TLPermuta(nullptr));
    dialogo->exec();
}

// The first sort key is 0 for plan 1 and 1 for the others, so plan 1 comes before a plan whose
// description sorts earlier; the rest follow by description.
QString SQLPlanos(quint32 Grupos)
{
    return QStringList{u8("SELECT Código, Descrição, FormaDePagamento"), u8("FROM PlanosDePagamento"),
                       u8("WHERE ") + DataBase::SrvByteInByteSet(int(Grupos), QStringLiteral("Regras"), false) +
                           u8(" AND (Ativo = ") + DataBase::SrvBool(true) +
                           u8(") AND (Natureza IN (0, 1)) AND (Contas = ") + DataBase::SrvBool(true) + u8(")"),
                       u8("ORDER BY ") + DataBase::SrvIIf(u8("Código = 1"), QStringLiteral("0"), QStringLiteral("1")) +
                           u8(", Descrição")}
        .join(u'\n');
}

// The replacement holds for the whole process, for dialogs opened later too, until the next call.
void SetGravaConta(TGravaConta Grava) { gravaConta() = std::move(Grava); }

} // namespace ImpressoraDoCaixa_TLPermuta

// =============================================================================================

T_ImpressoraDoCaixa_TLPermuta::T_ImpressoraDoCaixa_TLPermuta(QWidget *parent) : T_fmDT(parent)
{
    setObjectName(QStringLiteral("ImpressoraDoCaixa_TLPermuta"));
    setWindowTitle(QStringLiteral("Permuta"));
    CloseAfterOK = true;
    Pagamento = new T_UNPagamento(this);
    info_ = new TInfoPagamento;

    qePlanosDePagamento = new TQuery(this);
    qePlanosDePagamento->setObjectName(QStringLiteral("qePlanosDePagamento"));
    qePlanosDePagamento->LockType = ltReadOnly;
    // The rights of the session are built into the statement here, at construction; FormShow opens
    // it later.
    qePlanosDePagamento->SetSQL(ImpressoraDoCaixa_TLPermuta::SQLPlanos(Funcoes::InfoSessao().Direitos));
    auto *dsPlanos = new TDataSource(this);
    dsPlanos->SetDataSet(qePlanosDePagamento);

    TMemTable *t = tbParametros;
    // Adds the definition and the data field with the same type and size, and returns the field so
    // that its rules can be set below.
    auto campo = [t](const QString &nome, TFieldType tipo, int tamanho = 0) {
        t->AddFieldDef(nome, tipo, tamanho);
        return t->AddField(nome, tipo, fkData, tamanho);
    };
    TField *fornecedor = campo(fFornecedor, TFieldType::String, 20);
    campo(fFornecedorNome, TFieldType::String, 60);
    TField *valor = campo(fValor, TFieldType::Currency);
    TField *plano = campo(fPlano, TFieldType::Smallint);
    // No edit is bound to this field: validaPlano hands it to the plan's validation together with
    // the paid value.
    campo(fForma, TFieldType::Smallint);
    TField *pago = campo(fValorPago, TFieldType::Currency);
    fornecedor->Required = true;
    fornecedor->DisplayLabel = QStringLiteral("Fornecedor");
    valor->Required = true;
    valor->DisplayLabel = QStringLiteral("Valor");
    valor->DisplayFormat = QStringLiteral(",0.00");
    valor->EditFormat = QStringLiteral("0.00");
    plano->Required = true;
    plano->DisplayLabel = QStringLiteral("Plano de pagamento 1");
    plano->DisplayFormat = QStringLiteral("000");
    plano->EditFormat = QStringLiteral("#0");
    pago->DisplayLabel = QStringLiteral("Valor pago 1");
    pago->DisplayFormat = QStringLiteral(",0.00");
    pago->EditFormat = QStringLiteral("0.00");

    // The typed text goes through the supplier search, whose second result is taken as the name.
    // value(1) is an invalid variant when the list is shorter, so the name is then cleared instead
    // of staying from the previous supplier. A long name is cut to the field's size.
    fornecedor->OnSetText = [this](TField *f, const QString &texto) {
        QVariant resultado;
        FuncoesBusca::FornecedorSetText(edFornecedor_Nome, f, texto.trimmed(), {}, resultado);
        const QVariant nome = resultado.toList().value(1);
        TField *campoNome = tbParametros->FieldByName(fFornecedorNome);
        if (Funcoes::VarIsNullOrEmpty(nome)) campoNome->Clear();
        else campoNome->SetAsString(nome.toString().left(campoNome->Size()));
    };
    plano->OnValidate = [this](TField *f) { validaPlano(f); };
    // flChange runs for each change, but the slot is redone only for changes from outside: while
    // defineSlot or desfazCartoes writes the field, mudando_ is true and the handler stops.
    pago->OnChange = [this](TField *f) {
        dm::flChange(f);
        if (mudando_) return;
        defineSlot(false);
    };
    // the row's own zero rule: a numeric field taking 0 is emptied, typed or computed
    dm::PrepareFields(t);

    QWidget *p = pnCampos;
    // The buddy gives the focus to the edit when the operator presses the label's & letter.
    auto rotulo = [p](const QString &texto, QWidget *buddy) {
        auto *l = new QLabel(texto, p);
        l->setBuddy(buddy);
        return l;
    };
    edFornecedor = ControlesDoCaixa::NovoEdit(p, dsDados, QStringLiteral("edFornecedor"), fFornecedor, false);
    edFornecedor_Nome = ControlesDoCaixa::NovoEdit(p, dsDados, QStringLiteral("edFornecedor_Nome"), fFornecedorNome, false);
    edFornecedor_Nome->SetReadOnly(true);
    edFornecedor_Nome->setFocusPolicy(Qt::NoFocus);
    FuncoesForm::SetTag(edFornecedor_Nome, -1);
    edValor = ControlesDoCaixa::NovoEdit(p, dsDados, QStringLiteral("edValor"), fValor, true);
    edPlanoDePagamento1 = ControlesDoCaixa::NovoEdit(p, dsDados, QStringLiteral("edPlanoDePagamento1"), fPlano, true);
    // The list and the edit before it are bound to the same field, so the plan can be typed by
    // code or picked by name.
    lcPlanoDePagamento1 = ControlesDoCaixa::NovaLista(p, dsDados, QStringLiteral("lcPlanoDePagamento1"), fPlano, dsPlanos);
    lcPlanoDePagamento1->setToolTip(QStringLiteral("Selecione o plano de pagamento 1."));
    edValorPago1 = ControlesDoCaixa::NovoEdit(p, dsDados, QStringLiteral("edValorPago1"), fValorPago, true);
    buValorPago1 = new QPushButton(QStringLiteral("..."), p);
    buValorPago1->setObjectName(QStringLiteral("buValorPago1"));
    buValorPago1->setToolTip(QStringLiteral("Clique aqui para ver os valores informados."));
    // Qt makes the buttons of a dialog auto-default; without this, Enter on this button would
    // press it instead of OK.
    buValorPago1->setAutoDefault(false);
    // EAbort means a silent stop, so it ends the click without a message; other exceptions go on.
    connect(buValorPago1, &QPushButton::clicked, this, [this] {
        try {
            defineSlot(true);
        } catch (const EAbort &) {
        }
    });

    auto *grade = new QGridLayout;
    grade->addWidget(rotulo(QStringLiteral("Fornecedor:"), edFornecedor), 0, 0);
    grade->addWidget(edFornecedor, 0, 1);
    grade->addWidget(edFornecedor_Nome, 0, 2, 1, 3);
    grade->addWidget(rotulo(QStringLiteral("&Valor permutado:"), edValor), 1, 0);
    grade->addWidget(edValor, 1, 1);
    auto *linha = new QHBoxLayout;
    linha->addWidget(rotulo(QStringLiteral("Plano de pa&gamento:"), edPlanoDePagamento1));
    linha->addWidget(edPlanoDePagamento1);
    linha->addWidget(lcPlanoDePagamento1, 1);
    linha->addWidget(rotulo(QStringLiteral("Valor:"), edValorPago1));
    linha->addWidget(edValorPago1);
    linha->addWidget(buValorPago1);
    grade->addLayout(linha, 2, 0, 1, 5);
    // A widget that already has a layout refuses a second one, so the inherited layout must go
    // before setLayout.
    delete p->layout();
    p->setLayout(grade);
    setTabOrder(edFornecedor, edValor);
    setTabOrder(edValor, edPlanoDePagamento1);
    setTabOrder(edPlanoDePagamento1, lcPlanoDePagamento1);
    setTabOrder(lcPlanoDePagamento1, edValorPago1);
    setTabOrder(edValorPago1, buValorPago1);
    buOK->setDefault(true);

    edFornecedor->installEventFilter(this);
    edValorPago1->installEventFilter(this);
    // Leaving the row undoes the card payments of its coupon, confirmed ones too.
    tbParametros->BeforeCancel = [](TDataSet *) { TEF::TEF_Cancelar(true); };
    // A signal that carries no field disables the name edit again, as FormShow does.
    connect(dsDados, &TDataSource::dataChanged, this, [this](TField *f) {
        if (!f) edFornecedor_Nome->setEnabled(false);
    });
}

T_ImpressoraDoCaixa_TLPermuta::~T_ImpressoraDoCaixa_TLPermuta()
{
    // The base class and the child objects are destroyed after this body. Without the disconnect
    // and the reset of BeforeCancel, a late signal or a cancel of the row could still run handlers
    // that use this dialog or undo cards.
    disconnect(dsDados, nullptr, this, nullptr);
    tbParametros->BeforeCancel = nullptr;
    // Pagamento is also a Qt child of the dialog; deleting it here removes it from the children,
    // so it is not deleted twice. info_ has no other owner and must be deleted by hand.
    delete Pagamento;
    Pagamento = nullptr;
    delete info_;
    if (qePlanosDePagamento->Active()) qePlanosDePagamento->Close();
}

void T_ImpressoraDoCaixa_TLPermuta::FormShow()
{
    // The plans are opened before the base class shows the form, so that the list has its rows by
    // then.
    DataBase::AbreDataSet(qePlanosDePagamento);
    T_fmDT::FormShow();
    edFornecedor_Nome->setEnabled(false);
}

void T_ImpressoraDoCaixa_TLPermuta::tbParametrosNewRecord(TDataSet *d)
{
    T_fmDT::tbParametrosNewRecord(d);
    // A new row starts with an empty slot, so payment lines of an earlier row cannot enter its
    // accounts.
    Pagamento->Limpa();
}

void T_ImpressoraDoCaixa_TLPermuta::validaPlano(TField *f)
{
    if (mudando_) return;
    UNPagamento::ValidaPlanoUnico(qePlanosDePagamento, f, tbParametros->FieldByName(fValorPago), tbParametros->FieldByName(fForma));
}

// The slot's payment lines; the coupon the card payments belong to is the printer's next.
void T_ImpressoraDoCaixa_TLPermuta::defineSlot(bool Detalhar)
{
    // The "..." button can be clicked while the row is not being edited; its fields cannot be
    // written then, so nothing is done.
    if (!tbParametros->isEditing()) return;
    const QScopedValueRollback<bool> m(mudando_, true);   // no reaction to its own change
    // Detalhar is true from the "..." button and false from a change of the paid value. The
    // rollback above restores mudando_ even when this call throws.
    UNPagamento::DefineSlotUnico(*Pagamento, *info_, this, tbParametros->FieldByName(fValorPago),
                                 qint16(tbParametros->FieldByName(fPlano)->AsInteger()), Detalhar);
}

bool T_ImpressoraDoCaixa_TLPermuta::eventFilter(QObject *watched, QEvent *event)
{
    // When the proposal has handled the event, true keeps it from the edit; otherwise the event
    // goes on to the tests below.
    if (watched == edFornecedor && ControlesDoCaixa::ProponhaTodos(edFornecedor, event, tbParametros->isEditing()))
        return true;
    if (watched == edValorPago1 && event->type() == QEvent::FocusIn && tbParametros->isEditing()) {
        // the bartered value is proposed as if typed: it is taken when the operator leaves the
        // edit, and only then does the slot (and a card's authorisation) follow it
        const Currency permutado = tbParametros->FieldByName(fValor)->AsCurrency();
        // Only an empty edit receives the proposal, so a value already entered is kept. With 150
        // bartered and nothing paid, the edit shows 150 with two decimals, all selected, and
        // typing replaces it.
        if (edValorPago1->text().isEmpty() && permutado > 0) {
            edValorPago1->setText(QLocale().toString(permutado.toDouble(), 'f', 2));
            // Setting the text from code does not count as typing, so the data link is told that
            // the edit changed; otherwise the proposal would not be carried to the field.
            edValorPago1->DataLink()->Modified();
            edValorPago1->selectAll();
        }
    }
    return T_fmDT::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// OK

void T_ImpressoraDoCaixa_TLPermuta::tbParametrosBeforePost(TDataSet *d)
{
    TAInfoConta receitas;
    // A failed check of the row also ends in desfazCartoes. The exception is thrown again so that
    // the row is not posted and the dialog stays open for a correction.
    try {
        gravaPermuta(d, receitas);
    } catch (...) {
        desfazCartoes();
        throw;
    }

    // On a fiscal printer the voucher confirms the card payments with the TEF manager.
    TAInfoRecebimento valores;
    for (const TInfoConta &c : receitas) {
        TInfoRecebimento r;
        r.FormaDePagamento = c.FormaDePagamento;
        // An account without a payment date is still open and enters the voucher with its own
        // value; a settled one enters with what was paid.
        r.Valor = c.DataDePagamento.isNull() ? c.ValorDaConta : c.ValorPago;
        valores << r;
    }
    // Without a cash printer there is no voucher; the barter is already committed at this point.
    if (TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global()) {
        FuncoesInfo::TInfoFavorecido f;
        FuncoesInfo::GetInfoFornecedor(d->FieldByName(fFornecedor)->AsString(), f);
        caixa->EmiteRecibo(-1, 0, valores, f.Nome, u8("Referente a permuta de valores."), 0);
    }
}

// A barter not written leaves no card behind: an approved card still waiting for its
// confirmation would be confirmed, unrecorded, by the next card request. The slot is emptied
// so that the operator takes the card again.
void T_ImpressoraDoCaixa_TLPermuta::desfazCartoes()
{
    // undone and dropped from the manager's list, so that the card taken again is not held
    // back by it
    Pagamento->DesfazCartoesDoSlot(1);
    const QScopedValueRollback<bool> m(mudando_, true);   // no reaction to its own change
    Pagamento->Limpa();
    // With the paid value cleared, another OK fails the comparison in gravaPermuta until the
    // payment is entered again. A field can only be changed while the row is in edit.
    if (tbParametros->isEditing()) tbParametros->FieldByName(fValorPago)->Clear();
}

// Checks the row and writes the launches and accounts in one transaction; the revenue
// accounts written come back in Receitas.
void T_ImpressoraDoCaixa_TLPermuta::gravaPermuta(TDataSet *d, TAInfoConta &Receitas)
{
    T_fmDT::tbParametrosBeforePost(d);
    const Currency valor = d->FieldByName(fValor)->AsCurrency();
    // A negligible difference passes; 100.00 bartered against 90.00 paid leaves 10.00 and is
    // refused. The focus is set first, because the next call raises.
    if (!Funcoes::DiferencaIrrisoria(valor - d->FieldByName(fValorPago)->AsCurrency())) {
        d->FieldByName(fValor)->FocusControl();
        Funcoes::MyExcept_Please(u8("informe valores iguais para permuta e pagamento."));
    }
    QString codigo;
    // The nature of the history found for this kind decides below whether the barter is one launch
    // or two.
    FuncoesGerais::TipoToHistorico(TipoPermuta, true, codigo);
    FuncoesInfo::TInfoHistorico historico;
    FuncoesInfo::GetInfoHistorico(codigo, historico);

    const QString fornecedor = d->FieldByName(fFornecedor)->AsString();
    TInfoLancamento base;
    base.Unidade = Funcoes::UnidadeLocal();
    base.Tipo = TipoPermuta;
    base.Fornecedor = fornecedor.left(20);
    base.DataDeEmissao = FuncoesCaixa::DataDeEmissaoAjustada(true);

    QList<TInfoLancamento> lancamentos;
    // A history of nature 0 stands for both directions, so one launch holds the expense and the
    // revenue accounts. Otherwise each direction needs a launch with a history of its own nature.
    if (historico.Natureza == 0) {
        TInfoLancamento l = base;
        l.Historico = historico.Codigo;
        l.Natureza = 1;
        lancamentos << l;
    } else {
        QString despesa, receita;
        bool temDespesa = false, temReceita = false;
        // Where several histories share a nature, the last one read is used, and the statement
        // sets no order.
        DataBase::TConsultaAvulsa q(u8("SELECT Código, Natureza FROM Históricos WHERE Tipo = :T"), {int(TipoPermuta)});
        for (q->First(); !q->Eof(); q->Next()) {
            const int natureza = q->FieldByName(QStringLiteral("Natureza"))->AsInteger();
            if (natureza == -1) {
                despesa = q->FieldByName(fCodigo)->AsString();
                temDespesa = true;
            } else if (natureza == 1) {
                receita = q->FieldByName(fCodigo)->AsString();
                temReceita = true;
            }
        }
        // Both histories are required before the transaction starts, so a missing one leaves
        // nothing written.
        if (!temDespesa) Funcoes::MyExcept_Sorry(u8("informe um histórico de permuta com a natureza despesa."));
        if (!temReceita) Funcoes::MyExcept_Sorry(u8("informe um histórico de permuta com a natureza receita."));
        TInfoLancamento l1 = base;
        l1.Historico = despesa;
        l1.Natureza = -1;
        TInfoLancamento l2 = base;
        l2.Historico = receita;
        l2.Natureza = 1;
        l2.Status = 0;
        lancamentos << l1 << l2;
    }

    const TDateTime agora = TDateTime::now();
    const qint32 conexao = Funcoes::InfoSessao().Sessao;
    // The house's debt is created already settled: value and paid value are equal, received and
    // paid at the same instant, in the cash form and on the register's account.
    TInfoConta despesa;
    despesa.Natureza = -1;
    despesa.DataDeVencimento = base.DataDeEmissao.datePart();
    despesa.FormaDePagamento = FuncoesGerais::EspecieToFormaDePagamento(1, true);
    despesa.ValorDaConta = despesa.ValorPago = valor;
    despesa.DataDeRecebimento = despesa.DataDePagamento = agora;
    despesa.ConexaoDoRecebimento = despesa.ConexaoDoPagamento = conexao;
    despesa.ContaCorrente = FuncoesCaixa::ContaCorrenteDoCaixa();

    TAInfoConta &receitas = Receitas;
    // The slot becomes accounts before the transaction opens, so an error here has nothing to roll
    // back.
    Pagamento->GetContas(receitas, 1, Currency(), Currency());

    DataBase::AssertTransaction();
    try {
        // The transaction object lives inside the try block, so it is already destroyed when the
        // handler below runs.
        DataBase::TTransacao transacao;
        FuncoesGrava::SetLancamento(1, lancamentos[0], false);
        despesa.Lancamento = lancamentos[0].Codigo;
        grava(despesa);
        // The owner of the revenue accounts. With one launch 500, expense and revenue both point
        // to 500; with launches 500 and 501, the expense stays on 500, the revenue goes to 501,
        // and 501 names 500 as its origin.
        qint32 dono = lancamentos[0].Codigo;
        if (lancamentos.size() > 1) {
            lancamentos[1].LancamentoOrigem = lancamentos[0].Codigo;
            FuncoesGrava::SetLancamento(1, lancamentos[1], false);
            dono = lancamentos[1].Codigo;
        }
        // Taken by reference, so the caller's list holds the accounts as written when it builds
        // the voucher.
        for (TInfoConta &c : receitas) {
            c.Lancamento = dono;
            grava(c);
        }
        transacao.Commit();
    } catch (...) {
        DataBase::AssertTransaction();
        throw;
    }
    DataBase::AssertTransaction();
}
