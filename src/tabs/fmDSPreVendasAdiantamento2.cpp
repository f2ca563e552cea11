/*
 * Takes an advance payment in a one-row dialog and writes it to the database, either on an open
 * tab or as a customer's credit. What is typed in the tab field goes through atendimentoSetText,
 * which keeps the tab read in comanda_ and shows its total; changes of plan and value go through
 * validaPlano and defineSlot, which keep the payment in Pagamento. Posting the row runs
 * tbParametrosBeforePost, which combines the row, comanda_ and Pagamento, has GravaAdiantamento
 * write them in one transaction, and then prints the receipt. The mudando_ flag stops the handlers
 * from reacting to changes defineSlot makes itself. Cancelling the row instead undoes the card
 * payments.
 */
#include "tabs/fmDSPreVendasAdiantamento2.h"

#include "cash/ControlesDoCaixa.h"
#include "cash/FuncoesCaixa.h"
#include "cash/FuncoesCaixaValidacao.h"
#include "cash/ImpressoraDoCaixa_TLPermuta.h"
#include "cash/TEFOperacoes.h"
#include "cash/UNPagamento.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/db/dm.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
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
#include "shell/fmDLLookup.h"

#include <QtCore/QEvent>
#include <QtCore/QScopedValueRollback>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <algorithm>
#include <optional>

using FuncoesGrava::TAInfoConta;
using FuncoesGrava::TInfoConta;
using FuncoesGrava::TInfoLancamento;
using fmDSPreVendasAdiantamento2::PrimeiroSPDeAdiantamento;
using fmDSPreVendasAdiantamento2::TipoAdiantamento;

namespace {

// Field names of the dialog's in-memory row. The constructor defines the fields with them, and the
// handlers and the posting find the fields by the same constants.
const QString adAtendimento = QStringLiteral("Atendimento");
const QString adTotal = QStringLiteral("Total");
const QString adCliente = QStringLiteral("Cliente");
const QString adClienteNome = QStringLiteral("Cliente_Nome");
const QString adPlano = QStringLiteral("PlanoDePagamento1");
const QString adForma = QStringLiteral("FormaDePagamento1");
const QString adValorPago = QStringLiteral("ValorPago1");

// Whether customer-credit plans exist, counted once per program run.
std::optional<bool> &planosDeCredito()
{
    // Three states: empty means not counted yet, which differs from a stored false. Being local to
    // the function, it is built on first use and does not depend on the start-up order of other
    // globals.
    static std::optional<bool> existem;
    return existem;
}

} // namespace

namespace fmDSPreVendasAdiantamento2 {

bool Adiantamento(qint32 &Lancamento)
{
    // The caller's Lancamento is overwritten only after a confirmation, so a cancelled dialog
    // leaves it as it was passed in.
    T_fmDSPreVendasAdiantamento2 dialogo(nullptr);
    dialogo.Lancamento = Lancamento;
    dialogo.exec();
    if (!dialogo.Confirmed) return false;
    Lancamento = dialogo.Lancamento;
    return true;
}

} // namespace fmDSPreVendasAdiantamento2

// =============================================================================================

bool T_fmDSPreVendasAdiantamento2::ExistemPlanosDeCredito()
{
    // A reference, so that the assignment below fills the shared static and not a copy.
    std::optional<bool> &existem = planosDeCredito();
    if (!existem) {
        const QVariant n = DataBase::ResultQuery(u8("SELECT COUNT(*) FROM PlanosDePagamento WHERE (Natureza IN (0, +1)) AND "
                                                    "(Ativo = ")
                                                 + DataBase::SrvBool(true) + u8(") AND (Crédito = ")
                                                 + DataBase::SrvBool(true) + u8(")"));
        // A count of 0 is stored as false, which is still an answer: the query is not run again
        // until EsquecePlanosDeCredito empties the value.
        existem = n.toInt() > 0;
    }
    return *existem;
}

// Resets to empty and not to false, since false would be taken as counted and close the customer
// field without asking the database.
void T_fmDSPreVendasAdiantamento2::EsquecePlanosDeCredito() { planosDeCredito().reset(); }

T_fmDSPreVendasAdiantamento2::T_fmDSPreVendasAdiantamento2(QWidget *parent)
    : T_fmDT(parent), comanda_(std::make_unique<TInfoLancamento>())
{
    setObjectName(QStringLiteral("fmDSPreVendasAdiantamento2"));
    setWindowTitle(QStringLiteral("Adiantamento"));
    CloseAfterOK = true;
    // Counted up front, so that the enabling rule and the dataChanged handler below, which ask
    // often, get the answer from memory instead of running a query in the middle of a change.
    ExistemPlanosDeCredito();
    Pagamento = new T_UNPagamento(this);
    // Owned by the dialog and freed in its destructor; every defineSlot call works on this same
    // object.
    info_ = new TInfoPagamento;

    qePlanosDePagamento = new TQuery(this);
    qePlanosDePagamento->setObjectName(QStringLiteral("qePlanosDePagamento"));
    qePlanosDePagamento->LockType = ltReadOnly;
    // the plans of revenue or either nature the user's groups may use that create accounts, plan 1
    // first: the till's list for a barter
    qePlanosDePagamento->SetSQL(ImpressoraDoCaixa_TLPermuta::SQLPlanos(Funcoes::InfoSessao().Direitos));
    auto *dsPlanos = new TDataSource(this);
    dsPlanos->SetDataSet(qePlanosDePagamento);

    TMemTable *t = tbParametros;
    auto campo = [t](const QString &nome, TFieldType tipo, int tamanho = 0) {
        t->AddFieldDef(nome, tipo, tamanho);
        return t->AddField(nome, tipo, fkData, tamanho);
    };
    TField *atendimento = campo(adAtendimento, TFieldType::Integer);
    TField *total = campo(adTotal, TFieldType::Currency);
    TField *cliente = campo(adCliente, TFieldType::String, 20);
    campo(adClienteNome, TFieldType::String, 60);
    TField *plano = campo(adPlano, TFieldType::Smallint);
    campo(adForma, TFieldType::Smallint);
    TField *pago = campo(adValorPago, TFieldType::Currency);
    atendimento->DisplayLabel = QStringLiteral("Atendimento");
    atendimento->DisplayFormat = QStringLiteral("#000");
    atendimento->EditFormat = QStringLiteral("#0");
    atendimento->ValidChars = QStringLiteral("0123456789*");   // "*" lists the open tabs
    // a tab's total may be below zero (advances beyond its consumption)
    total->Tag |= 2;
    total->DisplayLabel = QStringLiteral("Total");
    total->DisplayFormat = QStringLiteral(",0.00");
    total->EditFormat = QStringLiteral("0.00");
    cliente->DisplayLabel = QStringLiteral("Cliente");
    plano->Required = true;
    plano->DisplayLabel = QStringLiteral("Plano de pagamento");
    plano->DisplayFormat = QStringLiteral("000");
    plano->EditFormat = QStringLiteral("#0");
    pago->DisplayLabel = QStringLiteral("Valor");
    pago->DisplayFormat = QStringLiteral(",0.00");
    pago->EditFormat = QStringLiteral("0.00");

    atendimento->OnSetText = [this](TField *f, const QString &texto) { atendimentoSetText(f, texto); };
    cliente->OnSetText = [this](TField *f, const QString &texto) {
        QVariant resultado;
        FuncoesBusca::ClienteSetText(edCliente_Nome, f, texto.trimmed(), true, {}, {}, {}, {}, resultado);
        // The name is the second entry of the result. value(1) gives an invalid variant when the
        // list is shorter, so a customer that was not found empties the name field instead of
        // leaving the previous name there.
        const QVariant nome = resultado.toList().value(1);
        TField *campoNome = tbParametros->FieldByName(adClienteNome);
        if (Funcoes::VarIsNullOrEmpty(nome)) campoNome->Clear();
        else campoNome->SetAsString(nome.toString().left(campoNome->Size()));
    };
    plano->OnValidate = [this](TField *f) { validaPlano(f); };
    pago->OnChange = [this](TField *f) {
        dm::flChange(f);
        // defineSlot is handed this very field and may write it; without the flag that write would
        // come back here and call defineSlot again.
        if (mudando_) return;
        defineSlot(false);
    };
    // the row's own zero rule: a numeric field taking 0 is emptied, typed or computed
    dm::PrepareFields(t);

    QWidget *p = pnCampos;
    auto rotulo = [p](const QString &texto, QWidget *buddy) {
        auto *l = new QLabel(texto, p);
        l->setBuddy(buddy);
        return l;
    };
    edAtendimento = ControlesDoCaixa::NovoEdit(p, dsDados, QStringLiteral("edAtendimento"), adAtendimento, true);
    edTotal = ControlesDoCaixa::NovoEdit(p, dsDados, QStringLiteral("edTotal"), adTotal, true);
    // The total is worked out by atendimentoSetText, so the operator can neither type in it nor
    // stop on it.
    edTotal->SetReadOnly(true);
    edTotal->setFocusPolicy(Qt::NoFocus);
    FuncoesForm::SetTag(edTotal, -1);
    QFont negrito = edTotal->font();
    negrito.setBold(true);
    edTotal->setFont(negrito);
    edCliente = ControlesDoCaixa::NovoEdit(p, dsDados, QStringLiteral("edCliente"), adCliente, false);
    edCliente_Nome = ControlesDoCaixa::NovoEdit(p, dsDados, QStringLiteral("edCliente_Nome"), adClienteNome, false);
    edCliente_Nome->SetReadOnly(true);
    edCliente_Nome->setFocusPolicy(Qt::NoFocus);
    FuncoesForm::SetTag(edCliente_Nome, -1);
    edPlanoDePagamento1 = ControlesDoCaixa::NovoEdit(p, dsDados, QStringLiteral("edPlanoDePagamento1"), adPlano, true);
    lcPlanoDePagamento1 = ControlesDoCaixa::NovaLista(p, dsDados, QStringLiteral("lcPlanoDePagamento1"), adPlano, dsPlanos);
    lcPlanoDePagamento1->setToolTip(QStringLiteral("Selecione o plano de pagamento."));
    edValorPago1 = ControlesDoCaixa::NovoEdit(p, dsDados, QStringLiteral("edValorPago1"), adValorPago, true);
    buValorPago1 = new QPushButton(QStringLiteral("..."), p);
    buValorPago1->setObjectName(QStringLiteral("buValorPago1"));
    buValorPago1->setToolTip(QStringLiteral("Clique aqui para ver os valores informados."));
    buValorPago1->setAutoDefault(false);
    connect(buValorPago1, &QPushButton::clicked, this, [this] {
        // EAbort is the silent way out of the details, so it ends here without a message; let
        // through, it would escape from a Qt slot.
        try {
            defineSlot(true);
        } catch (const EAbort &) {
        }
    });

    auto *grade = new QGridLayout;
    grade->addWidget(rotulo(QStringLiteral("&Atendimento:"), edAtendimento), 0, 0);
    grade->addWidget(edAtendimento, 0, 1);
    auto *linhaTotal = new QHBoxLayout;
    linhaTotal->addStretch(1);
    linhaTotal->addWidget(rotulo(QStringLiteral("Total:"), edTotal));
    linhaTotal->addWidget(edTotal);
    grade->addLayout(linhaTotal, 0, 2, 1, 3);
    grade->addWidget(rotulo(QStringLiteral("C&liente:"), edCliente), 1, 0);
    grade->addWidget(edCliente, 1, 1);
    grade->addWidget(edCliente_Nome, 1, 2, 1, 3);
    auto *linha = new QHBoxLayout;
    linha->addWidget(rotulo(QStringLiteral("Plano de pa&gamento:"), edPlanoDePagamento1));
    linha->addWidget(edPlanoDePagamento1);
    linha->addWidget(lcPlanoDePagamento1, 1);
    linha->addWidget(rotulo(QStringLiteral("Valor:"), edValorPago1));
    linha->addWidget(edValorPago1);
    linha->addWidget(buValorPago1);
    grade->addLayout(linha, 2, 0, 1, 5);
    grade->setRowStretch(3, 1);
    // A widget that already has a layout does not accept another one, so the old one must be
    // deleted before setLayout.
    delete p->layout();
    p->setLayout(grade);
    // The tab order follows the order of entry and leaves out the total and the customer's name,
    // which take no focus.
    setTabOrder(edAtendimento, edCliente);
    setTabOrder(edCliente, edPlanoDePagamento1);
    setTabOrder(edPlanoDePagamento1, lcPlanoDePagamento1);
    setTabOrder(lcPlanoDePagamento1, edValorPago1);
    setTabOrder(edValorPago1, buValorPago1);
    buOK->setDefault(true);

    // Needed for the focus event in which eventFilter proposes the caller's tab.
    edAtendimento->installEventFilter(this);
    // Leaving the row undoes the card payments taken in the dialog, confirmed ones too.
    tbParametros->BeforeCancel = [](TDataSet *) { TEF::TEF_Cancelar(true); };
    // The customer is asked only for a credit (no tab) and only where credit plans exist; the
    // rule follows the row as it is loaded and as the tab is typed.
    CtrlEnabledRule = [this, base = CtrlEnabledRule](QWidget *c, TField *f, bool &decidiu) {
        // The earlier rule, captured before this one replaces it, runs first so that the
        // customer's condition has the last word. This rule only ever disables the field; when the
        // condition holds, the decision of the earlier rule stands.
        if (base) base(c, f, decidiu);
        if (c == edCliente && !(ExistemPlanosDeCredito() && tbParametros->FieldByName(adAtendimento)->AsInteger() < 1)) {
            c->setEnabled(false);
            decidiu = true;
        }
    };
    connect(dsDados, &TDataSource::dataChanged, this, [this](TField *f) {
        // No field given means the row as a whole changed, not one value, so a name left from the
        // earlier contents is dropped. The name can be written only while the row is in edit.
        if (!f) {
            edCliente_Nome->setEnabled(false);
            if (tbParametros->isEditing()) tbParametros->FieldByName(adClienteNome)->Clear();
        }
        if (!f || f->FieldName() == adAtendimento) atualizaCliente();
    });
}

T_fmDSPreVendasAdiantamento2::~T_fmDSPreVendasAdiantamento2()
{
    // The handlers below use the row's fields and this dialog's edits, so they are cut off before
    // any of these is destroyed.
    disconnect(dsDados, nullptr, this, nullptr);
    // With the handler removed, a cancel of the row during destruction cannot undo card payments
    // that belong to an advance already written.
    tbParametros->BeforeCancel = nullptr;
    delete Pagamento;
    Pagamento = nullptr;
    delete info_;
    if (qePlanosDePagamento->Active()) qePlanosDePagamento->Close();
}

void T_fmDSPreVendasAdiantamento2::FormShow()
{
    // Opened before the base class shows the form, so that the plan list already has its rows for
    // whatever is done there with the plan field.
    DataBase::AbreDataSet(qePlanosDePagamento);
    T_fmDT::FormShow();
    edCliente_Nome->setEnabled(false);
    atualizaCliente();
}

void T_fmDSPreVendasAdiantamento2::tbParametrosNewRecord(TDataSet *d)
{
    T_fmDT::tbParametrosNewRecord(d);
    *comanda_ = TInfoLancamento();
    // Together with the emptied comanda_ this keeps a new row from inheriting the tab or the
    // payments of an earlier one.
    Pagamento->Limpa();
}

// The customer field is open, and required, only for a credit where credit plans exist;
// closed, it is emptied.
void T_fmDSPreVendasAdiantamento2::atualizaCliente()
{
    if (!tbParametros->Active()) return;
    TField *cliente = tbParametros->FieldByName(adCliente);
    // An empty tab field reads as 0 and so counts as a credit. With credit plans in place, an
    // empty field asks for the customer, while 12 closes the field and empties it.
    const bool pede = ExistemPlanosDeCredito() && tbParametros->FieldByName(adAtendimento)->AsInteger() < 1;
    cliente->Required = pede;
    CtrlAccess({edCliente}, pede, FuncoesForm::caKeepValues);
    if (!pede && tbParametros->isEditing()) {
        // This runs from dataChanged itself, so a field that is already empty is left alone rather
        // than changed again.
        if (!cliente->IsNull()) cliente->Clear();
        TField *nome = tbParametros->FieldByName(adClienteNome);
        if (!nome->IsNull()) nome->Clear();
    }
}

// Entering the empty tab field proposes the caller's tab, once, as if typed: it is taken when
// the operator leaves the field.
bool T_fmDSPreVendasAdiantamento2::eventFilter(QObject *watched, QEvent *event)
{
    // The proposal is made only into a row with neither tab nor customer, so nothing the operator
    // has entered is overwritten.
    if (watched == edAtendimento && event->type() == QEvent::FocusIn && tbParametros->isEditing() && !propostos_
        && Lancamento > 0 && tbParametros->FieldByName(adAtendimento)->IsNull()
        && tbParametros->FieldByName(adCliente)->AsString().isEmpty()) {
        // Set before anything else, so that an operator who clears the proposal to sell a credit
        // does not get it back on returning to the field.
        propostos_ = true;
        // The edit gets its focus event first, by hand, so that its own focus handling cannot
        // replace the text set next. The call goes through QObject, where event() is public, and
        // still reaches the edit's override.
        static_cast<QObject *>(edAtendimento)->event(event);
        edAtendimento->setText(QString::number(Lancamento));
        // setText alone does not count as typing; marking the link as modified makes the field
        // take the text when the edit is left.
        edAtendimento->DataLink()->Modified();
        edAtendimento->selectAll();
        // The event was already delivered above; returning false would deliver it a second time.
        return true;
    }
    return T_fmDT::eventFilter(watched, event);
}

// The tab typed: "*" chooses among the open tabs, a number is a service number or a launch
// code, empty means a credit. A tab found must be able to take a payment; the field then shows
// its service number (its code when it has none). A number without a tab stays as typed, and
// the confirmation refuses it.
void T_fmDSPreVendasAdiantamento2::atendimentoSetText(TField *Campo, const QString &Texto)
{
    const QString texto = Texto.trimmed();
    TField *total = tbParametros->FieldByName(adTotal);
    // The tab read, the field and the total are emptied together. A comanda_ left behind would
    // describe a tab the field no longer shows.
    if (texto.isEmpty()) {
        *comanda_ = TInfoLancamento();
        Campo->Clear();
        total->Clear();
        return;
    }
    qint32 numero = 0;
    if (texto == u"*") {
        // The list is limited to launches without an emission date, which are the open ones, and
        // to kinds 16 to 64. A credit has kind 150 and an emission date, so it fails both
        // conditions.
        const QVariant escolha = fmDLLookup::LookupResult(
            edAtendimento, u8("Lançamentos"), {}, {}, u8("Código;Atendimento;DataDaInclusão"), {},
            u8("Lançamento:\"DF=") + Constantes::FormatoDoLancamento + u8("\";Atendimento:\"DF=#000\";Abertura"),
            u8("(DataDeEmissão IS NULL) AND (Tipo BETWEEN 16 AND 64)"));
        // Nothing has been changed at this point, so giving up the choice keeps the previous tab,
        // its total and comanda_ in step.
        if (Funcoes::VarIsNullOrEmpty(escolha)) throw EAbort();
        // The first column of the list is Código, so a choice always gives a launch code and never
        // a service number.
        numero = escolha.toList().value(0).toInt();
    } else {
        numero = Campo->Convert(texto).toInt();
    }
    // Read into a local and copied to comanda_ only after the validation, so a tab refused by an
    // exception does not replace the one accepted before.
    TInfoLancamento comanda;
    if (!FuncoesGrava::GetLancamento(numero, comanda, false)) {
        *comanda_ = TInfoLancamento();
        Campo->SetValue(numero);
        total->Clear();
        return;
    }
    FuncoesCaixa::ValidaLancamento(edAtendimento, comanda,
                                   FuncoesCaixa::vlExiste | FuncoesCaixa::vlNaoExcluido | FuncoesCaixa::vlAberto);
    *comanda_ = comanda;
    // A tab with service number 12 and code 48210 shows 12; without a service number it shows
    // 48210. comanda_ keeps the code in both cases, and the posting uses that code, not the number
    // shown.
    Campo->SetValue(comanda.Atendimento != 0 ? comanda.Atendimento : comanda.Codigo);
    total->SetAsCurrency(FuncoesCaixa::TotalDoLancamento(comanda.Codigo, 0, true, false));
}

void T_fmDSPreVendasAdiantamento2::validaPlano(TField *f)
{
    // defineSlot passes the plan on itself, so a validation set off by its own changes would only
    // repeat the work in the middle of it.
    if (mudando_) return;
    UNPagamento::ValidaPlanoUnico(qePlanosDePagamento, f, tbParametros->FieldByName(adValorPago), tbParametros->FieldByName(adForma));
}

// The slot's payment lines; the coupon the card payments belong to is the printer's next.
void T_fmDSPreVendasAdiantamento2::defineSlot(bool Detalhar)
{
    // The value field is handed over to be changed, which a row that is not in edit does not
    // allow.
    if (!tbParametros->isEditing()) return;
    // The rollback restores the flag on an exception too. A flag left true after an aborted entry
    // would make later changes of plan and value go unnoticed.
    const QScopedValueRollback<bool> m(mudando_, true);   // no reaction to its own change
    UNPagamento::DefineSlotUnico(*Pagamento, *info_, this, tbParametros->FieldByName(adValorPago),
                                 qint16(tbParametros->FieldByName(adPlano)->AsInteger()), Detalhar);
}

// ---------------------------------------------------------------------------------------------
// OK

qint16 T_fmDSPreVendasAdiantamento2::GravaAdiantamento(qint32 &Lancamento, TInfoLancamento &Credito, qint16 Plano,
                                                        Currency Valor, TAInfoConta &Contas)
{
    // Stays 0 for a credit, whose accounts carry no payment line number.
    qint16 sp = 0;
    // Only the Commit at the end keeps the work; an exception on the way leaves this scope without
    // it, and nothing is written.
    DataBase::TTransacao transacao;
    if (Lancamento > 0) {
        // The tab's guard holds its row until the commit: the next number is read only then, so
        // a station paying an advance on the same tab meanwhile waits here and reads ours.
        DataBase::SQLExec(u8("UPDATE Lançamentos SET DataDeEdição = ") + DataBase::SrvNow()
                              + u8(" WHERE (Código = :Codigo) AND (DataDeEmissão IS NULL) AND (ConexãoDaEmissão IS NULL)"),
                          QVariantList{Lancamento});
        // Zero rows means that the launch does not exist, is already closed or is marked by a
        // connection. This is also where a typed number that matched no tab ends, before any
        // payment line is read or written.
        if (DataBase::MyRowsAffected() != 1)
            DataBase::ImpossivelGravar2(u8("Lançamento modificado por outra conexão"));
        if (AposTravarOAtendimento) AposTravarOAtendimento(Lancamento);
        const QVariant maior = DataBase::ResultQuery(
            u8("SELECT MAX(SP) FROM Lançamentos_PlanosDePagamento WHERE Lançamento = :Codigo"), QVariantList{Lancamento});
        // On a tab without payment lines MAX is NULL and reads as 0, so max(1, 201) gives 201. If
        // the highest line is 3, the result is still 201; if it is 202, the next is 203.
        sp = qint16(std::max<int>(maior.toInt() + 1, PrimeiroSPDeAdiantamento));
        // A zero value is stored as NULL. The dialog itself never sends one, since
        // tbParametrosBeforePost refuses it, but other callers of this static method can.
        DataBase::SQLExec(u8("INSERT INTO Lançamentos_PlanosDePagamento (Lançamento, SP, DataDeEdição, Status, "
                             "PlanoDePagamento, ValorPago) VALUES (:Codigo, :SP, ")
                              + DataBase::SrvNow() + u8(", 0, :Plano, :Valor)"),
                          QVariantList{Lancamento, int(sp), int(Plano),
                                       Valor.isZero() ? QVariant() : QVariant::fromValue(Valor)});
    } else {
        // The insert puts the new launch's code in Credito.Codigo. The accounts below need it, and
        // imprimeRecibo later recognises a credit by it.
        FuncoesGrava::SetLancamento(1, Credito, false);
        Lancamento = Credito.Codigo;
    }
    // Taken by reference, so the caller's list comes back with the launch and line numbers filled
    // in. The accounts come after the launch or payment line because they refer to it.
    for (TInfoConta &c : Contas) {
        c.Lancamento = Lancamento;
        c.SP = sp;
        FuncoesGrava::SetConta(1, c);
    }
    transacao.Commit();
    return sp;
}

QString T_fmDSPreVendasAdiantamento2::TextoDoRecibo(const TInfoLancamento &Info, TDateTime Hoje)
{
    QString texto = u8("Referente ao adiantamento de valores de ") + FuncoesGerais::DescricaoDoLancamento(Info);
    constexpr int Encomenda = 7;
    // Only the days are compared: an order asked for later today gets no delivery text, one for
    // tomorrow at 08:00 does, although it may be less than a day away.
    if (Constantes::TipoToFormaDeAtendimento(Info.Tipo) == Encomenda && Info.DataDeRequisicao.datePart() > Hoje.datePart())
        texto += u8(" a ser entregue em ") + Funcoes::FormatDateTime(QStringLiteral("dd/mm/yyyy"), Info.DataDeRequisicao);
    return texto + u'.';
}

void T_fmDSPreVendasAdiantamento2::tbParametrosBeforePost(TDataSet *d)
{
    T_fmDT::tbParametrosBeforePost(d);
    const Currency valor = d->FieldByName(adValorPago)->AsCurrency();
    // An empty value reads as zero and is refused like a negative one. The exception stops the
    // post before anything is written.
    if (!(valor > Currency())) {
        edAtendimento->setFocus(Qt::OtherFocusReason);
        Funcoes::MyExcept(u8("Por favor, informe o valor a ser adiantado."));
    }
    TAInfoConta contas;
    // Taken before the transaction starts. The launch and line numbers are still missing here;
    // GravaAdiantamento fills them in.
    Pagamento->GetContas(contas, 1, Currency(), Currency());

    // The tab: the one read when typed, else the number as typed (which no open tab answers:
    // the guard refuses it).
    const qint32 atendimento = d->FieldByName(adAtendimento)->AsInteger();
    // With 12 in the field and code 48210 in comanda_ the result is 48210. With 9999 typed and no
    // tab found, comanda_ is empty and 9999 itself goes to the guard. An empty field gives 0, the
    // credit.
    qint32 lancamento = atendimento < 1 ? 0 : comanda_->Codigo > 0 ? comanda_->Codigo : atendimento;
    TInfoLancamento credito;
    if (lancamento == 0) {
        credito.Status = 0;
        credito.Unidade = Funcoes::UnidadeLocal();
        credito.Tipo = TipoAdiantamento;
        FuncoesGerais::TipoToHistorico(TipoAdiantamento, true, credito.Historico);
        // no customer asked (no credit plans): the launch is nobody's, as a tab without one
        credito.Cliente = d->FieldByName(adCliente)->AsString().left(20);
        if (credito.Cliente.isEmpty()) credito.Cliente = QStringLiteral("0");
        // An emission date from the start makes the credit a closed launch, so the list of open
        // tabs, which asks for launches without one, does not show it.
        credito.DataDeEmissao = FuncoesCaixa::DataDeEmissaoAjustada(true);
        credito.ConexaoDaEmissao = Funcoes::InfoSessao().Sessao;
        credito.Natureza = 1;
    }
    // Works on the local number; the member that the caller reads is set only after this returns,
    // so a failed write leaves the proposed tab in place.
    GravaAdiantamento(lancamento, credito, qint16(d->FieldByName(adPlano)->AsInteger()), valor, contas);
    Lancamento = lancamento;

    // The receipt, which on a fiscal printer also confirms the card payments with the manager.
    // The advance is written by now: a receipt that fails is told, and the dialog still ends,
    // since a second OK would write a second advance.
    try {
        imprimeRecibo(credito, lancamento, contas);
    } catch (...) {
        fm::HandleException();
    }
}

void T_fmDSPreVendasAdiantamento2::imprimeRecibo(const TInfoLancamento &credito, qint32 lancamento,
                                                 const TAInfoConta &contas)
{
    TInfoLancamento recebido = credito;
    // A credit just written has its code and is used as it is. For a tab credito is blank, so the
    // launch is read again, and if that fails the copy read when the tab was typed serves for the
    // text.
    if (credito.Codigo == 0 && !FuncoesGrava::GetLancamento(lancamento, recebido, false)) recebido = *comanda_;
    TAInfoRecebimento valores;
    for (const TInfoConta &c : contas) {
        TInfoRecebimento r;
        r.FormaDePagamento = c.FormaDePagamento;
        // An account without a payment date is still to be paid and counts with its full amount; a
        // paid one counts with what was paid. An account of 100.00 due next month thus appears on
        // the receipt as 100.00.
        r.Valor = c.DataDePagamento.isNull() ? c.ValorDaConta : c.ValorPago;
        valores << r;
    }
    // Without a cash printer there is no receipt, and the advance stands as written.
    if (TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global()) {
        FuncoesInfo::TInfoFavorecido cliente;
        // Without a customer the name stays empty. A credit sold to nobody carries "0", which is
        // not empty, so it is looked up as well.
        if (!recebido.Cliente.isEmpty()) FuncoesInfo::GetInfoCliente(recebido.Cliente, cliente);
        caixa->EmiteRecibo(1, 2, valores, cliente.Nome, TextoDoRecibo(recebido, TDateTime::today()), 0);
    }
}
