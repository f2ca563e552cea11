/*
 * Keeps the payment lines of a sale in a memory table and turns them into account records.
 * DefinePagamento takes the data of one slot, builds or keeps that slot's lines, opens the dialog
 * when details are needed and writes the resulting total back to the form's field. The table's
 * hooks serve the operator's own edits; while a TInterno guard lives, they skip that work. The
 * hooks read the current slot through info_, a pointer to the caller's TInfoPagamento, so that
 * object must outlive its use here. GetContas finally reads the lines of all slots and takes the
 * change out of them.
 */
#include "cash/UNPagamento.h"

#include "cash/FuncoesCaixa.h"
#include "cash/TEFOperacoes.h"
#include "cash/UNPagamento_DL.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataSet.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/Utf8.h"
#include "printing/ImpressoraDoCaixa.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesFinanceiras.h"

#include <QtWidgets/QWidget>
#include <algorithm>
#include <cmath>

namespace UNPagamento {
// The field lists further down copy these strings during static initialisation, which follows the
// order of definition within a source file, so the names must stay above the lists.
const QString fSP = QStringLiteral("SP");
const QString fParcela = QStringLiteral("Parcela");
const QString fParcelas = QStringLiteral("Parcelas");
const QString fTEF = QStringLiteral("TEF");
const QString fFormaDePagamento = QStringLiteral("FormaDePagamento");
const QString fDataDeVencimento = QStringLiteral("DataDeVencimento");
const QString fValor = QStringLiteral("Valor");
const QString fContaCorrente = QStringLiteral("ContaCorrente");
const QString fConfirmado = QStringLiteral("Confirmado");
const QString fTitular = QStringLiteral("Titular");
const QString fCMC7 = QStringLiteral("CMC7");
const QString fBanco = QStringLiteral("Banco");
const QString fAgencia = QStringLiteral("Agência");
const QString fNumeroDaConta = QStringLiteral("NúmeroDaConta");
const QString fDVNumeroDaConta = QStringLiteral("DVNúmeroDaConta");
const QString fSerie = QStringLiteral("Série");
const QString fNumeroDoCheque = QStringLiteral("NúmeroDoCheque");
const QString fDVNumeroDoCheque = QStringLiteral("DVNúmeroDoCheque");
const QString fAutorizacao = QStringLiteral("Autorização");

quint8 Especie(qint16 FormaDePagamento) { return FuncoesFinanceiras::Especie(FormaDePagamento); }
} // namespace UNPagamento

using namespace UNPagamento;
using FuncoesGrava::TAInfoConta;
using FuncoesGrava::TInfoConta;
using FuncoesInfo::TInfoFormaDePagamento;

namespace {

// Cents: cut, or rounded with the rounding setting where the Part of the caller says so.
Currency centavos(Currency v) { return Funcoes::MyTrunc(2, v); }

// The date of D moved to the next working day, keeping its time of day (holidays are whole
// dates).
TDateTime diaUtil(TDateTime d)
{
    const TDateTime dia = d.datePart();
    return Funcoes::DiaUtil(dia) + (d - dia);
}

// What lembra carries from one cheque to the next. The check digit of the cheque number is left
// out: onNewRecord adds 1 to the copied number, so the old digit would belong to another cheque.
const QStringList camposDoCheque = {fTitular,         fBanco,          fAgencia,         fNumeroDaConta,
                                    fDVNumeroDaConta, fSerie,          fNumeroDoCheque};
const QStringList camposDoCartao = {fTitular, fAutorizacao};
// The details a cheque with a holder must carry.
const QStringList detalhesDoCheque = {fBanco,  fAgencia,         fNumeroDaConta,   fDVNumeroDaConta,
                                      fSerie,  fNumeroDoCheque,  fDVNumeroDoCheque};

} // namespace

// Marks the table's changes as the split's own: the hooks skip their operator-facing parts and
// the controls do not follow each step.
class TInterno {
public:
    // A counter instead of a flag lets guards nest, and the destructor restores both the counter
    // and the controls when an exception leaves the block.
    explicit TInterno(T_UNPagamento &m) : m_(m)
    {
        ++m_.interno_;
        m_.tbPagamentos->DisableControls();
    }
    ~TInterno()
    {
        --m_.interno_;
        m_.tbPagamentos->EnableControls();
    }
    // A copy would lower the counter and enable the controls a second time.
    TInterno(const TInterno &) = delete;
    TInterno &operator=(const TInterno &) = delete;

private:
    T_UNPagamento &m_;
};

T_UNPagamento::T_UNPagamento(QObject *parent) : QObject(parent)
{
    tbPagamentos = new TMemTable(this);
    tbPagamentos->setObjectName(QStringLiteral("tbPagamentos"));
    TMemTable *t = tbPagamentos;
    t->AddFieldDef(fSP, TFieldType::Word);
    t->AddFieldDef(fParcela, TFieldType::Word);
    t->AddFieldDef(fParcelas, TFieldType::Word);
    t->AddFieldDef(fTEF, TFieldType::Integer);
    t->AddFieldDef(fFormaDePagamento, TFieldType::Smallint, 0, true);
    t->AddFieldDef(fDataDeVencimento, TFieldType::DateTime, 0, true);
    t->AddFieldDef(fValor, TFieldType::Currency, 0, true);
    t->AddFieldDef(fContaCorrente, TFieldType::Smallint);
    t->AddFieldDef(fConfirmado, TFieldType::Boolean);
    t->AddFieldDef(fTitular, TFieldType::String, 40);
    t->AddFieldDef(fCMC7, TFieldType::String, 40);
    t->AddFieldDef(fBanco, TFieldType::Smallint);
    t->AddFieldDef(fAgencia, TFieldType::Smallint);
    t->AddFieldDef(fNumeroDaConta, TFieldType::Integer);
    t->AddFieldDef(fDVNumeroDaConta, TFieldType::String, 1);
    t->AddFieldDef(fSerie, TFieldType::String, 8);
    t->AddFieldDef(fNumeroDoCheque, TFieldType::Integer);
    t->AddFieldDef(fDVNumeroDoCheque, TFieldType::String, 1);
    // Text, not a number: authorisation codes carry letters and leading zeros, and the card
    // detail row keeps them as text.
    t->AddFieldDef(fAutorizacao, TFieldType::String, 16);
    t->CreateDataSet();

    t->FieldByName(fFormaDePagamento)->DisplayLabel = u8("Forma de pagamento");
    t->FieldByName(fDataDeVencimento)->DisplayLabel = u8("Data de vencimento");
    t->FieldByName(fDataDeVencimento)->DisplayFormat = QStringLiteral("dd/mm/yyyy");
    t->FieldByName(fValor)->DisplayFormat = QStringLiteral(",0.00");
    t->FieldByName(fValor)->Tag |= 1;   // keeps a zero
    t->FieldByName(fContaCorrente)->DisplayLabel = u8("Conta corrente");
    t->FieldByName(fContaCorrente)->DisplayFormat = QStringLiteral("000");
    t->FieldByName(fBanco)->DisplayFormat = QStringLiteral("000");
    t->FieldByName(fAgencia)->DisplayFormat = QStringLiteral("0000");
    t->FieldByName(fNumeroDaConta)->DisplayLabel = u8("Número da conta");
    t->FieldByName(fNumeroDaConta)->DisplayFormat = QStringLiteral("00\\.000\\.000");
    t->FieldByName(fDVNumeroDaConta)->DisplayLabel = u8("DV Conta");
    t->FieldByName(fNumeroDoCheque)->DisplayLabel = u8("Número do cheque");
    t->FieldByName(fNumeroDoCheque)->DisplayFormat = QStringLiteral("00\\.000\\.000");
    t->FieldByName(fDVNumeroDoCheque)->DisplayLabel = u8("DV Número");
    t->FieldByName(fAutorizacao)->DisplayLabel = u8("Autorização");
    // upper case: the check digits and the series
    for (const QString &nome : {fDVNumeroDaConta, fSerie, fDVNumeroDoCheque})
        t->FieldByName(nome)->OnSetText = [](TField *f, const QString &text) {
            f->SetValue(text.isEmpty() ? Funcoes::VarNull() : QVariant(text.toUpper().left(f->Size())));
        };
    t->FieldByName(fCMC7)->OnSetText = [t](TField *f, const QString &text) {
        FuncoesBusca::SetTextCMC7(text, f, t->FieldByName(fBanco), t->FieldByName(fAgencia), t->FieldByName(fSerie),
                                  t->FieldByName(fNumeroDaConta), t->FieldByName(fDVNumeroDaConta),
                                  t->FieldByName(fNumeroDoCheque), t->FieldByName(fDVNumeroDoCheque));
    };

    t->OnNewRecord = [this](TDataSet *d) { onNewRecord(d); };
    t->BeforePost = [this](TDataSet *d) { beforePost(d); };
    t->AfterPost = [this](TDataSet *d) { afterPost(d); };
    t->AfterEdit = [this](TDataSet *d) { afterEdit(d); };
    t->OnFilterRecord = [this](TDataSet *d, bool &accept) { filterRecord(d, accept); };

    // The dialog is reached through a replaceable function, and DefinePagamento tests it before
    // the call, so the split can also run with another dialog or none.
    MostraDialogo = [](T_UNPagamento &m) { UNPagamento_DL::Mostra(m); };
}

// Closes the table while the members its hooks use still exist; the table itself is a child
// object, which QObject frees later.
T_UNPagamento::~T_UNPagamento() { tbPagamentos->Close(); }

TField *T_UNPagamento::Campo(const QString &Nome) const { return tbPagamentos->FieldByName(Nome); }

quint8 T_UNPagamento::EspecieDoPlano() const { return info_ ? Especie(info_->Plano.FormaDePagamento) : 0; }

// ---------------------------------------------------------------------------------------------

void T_UNPagamento::Limpa()
{
    // An open edit is cancelled before the rows go, so a half-typed line is not posted.
    TInterno interno(*this);
    if (tbPagamentos->isEditing()) tbPagamentos->Cancel();
    tbPagamentos->EmptyTable();
}

void T_UNPagamento::DesfazCartoesDoSlot(quint8 SP)
{
    TField *fsp = Campo(fSP), *ftef = Campo(fTEF);
    // The codes are collected before the lines that hold them are deleted. divide writes one code
    // on all instalments of a card, so duplicates are dropped: three lines with code 57 lead to a
    // single TEF_Desfazer(57).
    QList<qint32> cartoes;
    for (int r = 0; r < tbPagamentos->RecordCount(); ++r) {
        const qint32 tef = tbPagamentos->RowValue(r, ftef).toInt();
        if (tbPagamentos->RowValue(r, fsp).toInt() == SP && tef > 0 && !cartoes.contains(tef)) cartoes << tef;
    }
    // the lines go first: a failure talking to the manager leaves no line of an undone card
    apagaLinhasDoSlot(SP);
    for (qint32 tef : cartoes) TEF::TEF_Desfazer(tef);
}

// An empty set of species means all of them, and SP 0 means all slots. The sum is rounded to two
// places at the end, not line by line.
Currency T_UNPagamento::ValorDasParcelas(const QSet<quint8> &Especies, quint8 SP)
{
    // read from the visible rows: the cursor and the controls are left alone
    TField *fsp = Campo(fSP), *fforma = Campo(fFormaDePagamento), *fvalor = Campo(fValor);
    Currency soma;
    for (int r = 0; r < tbPagamentos->RecordCount(); ++r) {
        if (SP != 0 && tbPagamentos->RowValue(r, fsp).toInt() != SP) continue;
        if (!Especies.isEmpty() && !Especies.contains(Especie(qint16(tbPagamentos->RowValue(r, fforma).toInt()))))
            continue;
        soma += tbPagamentos->RowValue(r, fvalor).value<Currency>();
    }
    return Funcoes::Rounded(Funcoes::Arredondar2(), 2, soma);
}

void T_UNPagamento::apagaLinhasDoSlot(quint8 SP)
{
    TInterno interno(*this);
    if (tbPagamentos->isEditing()) tbPagamentos->Cancel();
    tbPagamentos->First();
    while (!tbPagamentos->Eof()) {
        // Next is called just for lines that stay: after a Delete the loop counts on the cursor
        // standing on the following line, and moving again would skip one.
        if (Campo(fSP)->AsInteger() == SP)
            tbPagamentos->Delete();
        else
            tbPagamentos->Next();
    }
}

void T_UNPagamento::DefinePagamento(TInfoPagamento &Info)
{
    // The address is kept after this method returns, since the hooks and EspecieDoPlano go on
    // reading it. It is set before the table is changed because onNewRecord takes the slot and the
    // form of payment from it.
    info_ = &Info;
    const quint8 especie = Especie(Info.Plano.FormaDePagamento);
    bool dialogo = false;
    if (tbPagamentos->isEditing()) tbPagamentos->Cancel();

    // Cash with a value is kept as one line per slot: an existing line is edited, otherwise one is
    // appended. Cash without a value falls to the next branch, which clears the slot unless
    // Detalhar is set.
    if (especie == Especies::Dinheiro && Info.Valor > 0) {
        TInterno interno(*this);
        tbPagamentos->SetIndexFieldNames(fSP);
        if (tbPagamentos->Locate(fSP, Info.SP)) {
            tbPagamentos->Edit();
        } else {
            tbPagamentos->Append();
            Campo(fDataDeVencimento)->SetAsDateTime(FuncoesCaixa::DataDeEmissaoAjustada(true));
        }
        Campo(fValor)->SetAsCurrency(Info.Valor);
        tbPagamentos->Post();
        // The posted line is remembered by bookmark and the slot's other lines are removed, so a
        // slot that had been split in three ends with one line carrying the whole value.
        const TBookmark primeira = tbPagamentos->GetBookmark();
        tbPagamentos->First();
        while (!tbPagamentos->Eof()) {
            if (Campo(fSP)->AsInteger() == Info.SP && tbPagamentos->GetBookmark() != primeira)
                tbPagamentos->Delete();
            else
                tbPagamentos->Next();
        }
        tbPagamentos->SetIndexFieldNames(QString());
    } else if (!Info.Detalhar) {
        // Lines that already add up to the value are left alone, so a repeated call neither loses
        // details typed by the operator nor starts a second card operation. For 100.00, lines of
        // 33.34, 33.33 and 33.33 stay. The sum counts just the plan's own species, so lines of
        // another species do not pass for it.
        if (!Info.Valor.isZero() && Info.Plano.Contas &&
            ValorDasParcelas({especie}, Info.SP) == Info.Valor) {
            // the lines already cover the slot
        } else {
            apagaLinhasDoSlot(Info.SP);
            if (!Info.Plano.Contas) {
            } else if (Info.Plano.Parcelas < 1) {
                // A plan with fewer than one instalment gives no count to split by, so the lines
                // are left to the dialog. This test also keeps divide from dividing by zero.
                dialogo = Info.Valor > 0;
            } else if (Info.Valor > 0) {
                dialogo = divide(Info);
            }
        }
    }

    if (dialogo || Info.Detalhar) {
        // filterRecord accepts all lines until this flag is set, so it comes before the filter is
        // switched on.
        filtrando_ = true;
        tbPagamentos->SetFiltered(true);
        tbPagamentos->Refilter();
        // The destructor takes the filter off at the end of this block, even if the dialog throws,
        // so the total below and later readers see the lines of all slots again.
        struct Desfiltra {
            T_UNPagamento &m;
            ~Desfiltra()
            {
                m.filtrando_ = false;
                m.tbPagamentos->SetFiltered(false);
                if (m.info_ && m.info_->Form) {
                    if (QWidget *w = m.info_->Form->focusWidget()) w->clearFocus();
                }
            }
        } desfiltra{*this};
        if (MostraDialogo) MostraDialogo(*this);
    }

    // With accounts, the lines decide the total, since the operator may have changed them in the
    // dialog; without accounts there are no lines to add and the given value stands.
    const Currency total = Info.Plano.Contas ? ValorDasParcelas({}, Info.SP) : Info.Valor;
    if (Info.Campo) {
        const Currency atual = Info.Campo->AsCurrency();
        // The field is written just when the difference matters, which avoids a needless change on
        // the form.
        if (!Funcoes::DiferencaIrrisoria(atual - total)) Info.Campo->SetAsCurrency(total);
    }
}

bool T_UNPagamento::subTEF(TInfoPagamento &Info, qint32 &Codigo)
{
    Codigo = 0;
    // With no coupon number or no value there is nothing to authorise. That counts as success with
    // code 0, and divide then creates the lines without a TEF code.
    if (Info.Cupom == 0 || Info.Valor.isZero()) return true;
    TInfoFormaDePagamento forma;
    FuncoesInfo::GetInfoFormaDePagamento(Info.Plano.FormaDePagamento, forma);
    return TEF::TEF_TEF(forma.Administradora, Codigo, Info.Cupom, Info.Plano.FormaDePagamento, Info.Valor);
}

bool T_UNPagamento::divide(TInfoPagamento &Info)
{
    const bool usaTEF = Funcoes::UsaTEF();
    if (usaTEF && Info.Plano.TEF) {
        // Adds the TEF lines of all slots. DefinePagamento has already removed this slot's old
        // lines, so they are not counted twice. With 60.00 on another slot's card, 50.00 here and
        // a total of 100.00, the excess is 10.00 and the payment is refused.
        Currency comTEF;
        TField *ftef = Campo(fTEF), *fvalor = Campo(fValor);
        for (int r = 0; r < tbPagamentos->RecordCount(); ++r)
            if (tbPagamentos->RowValue(r, ftef).toInt() > 0) comTEF += tbPagamentos->RowValue(r, fvalor).value<Currency>();
        if (Info.Total > 0 && (comTEF + Info.Valor - Info.Total) > Currency::fromRaw(100))
            Funcoes::MyExcept_Sorry(u8("os pagamentos TEF não podem ultrapassar o total da venda."));
    }
    const quint8 especie = Especie(Info.Plano.FormaDePagamento);
    bool dialogo;
    // Decides whether the operator has to complete the lines. Cheques and cards ask when TEF is
    // off and the setting for that species wants details; tickets do not ask, and the remaining
    // species do.
    switch (especie) {
    case Especies::Cheque: dialogo = !usaTEF && Funcoes::InformacoesDaFormaDePagamento(Especies::Cheque); break;
    case Especies::Cartao: dialogo = !usaTEF && Funcoes::InformacoesDaFormaDePagamento(Especies::Cartao); break;
    case Especies::Tiquete: dialogo = false; break;
    default: dialogo = true;
    }
    qint32 codigoTEF = 0;
    // The card operation runs before any line is appended, so a refusal ends in EAbort with the
    // slot empty instead of with unpaid lines.
    if ((especie == Especies::Cheque || especie == Especies::Cartao) && usaTEF && Info.Plano.TEF) {
        if (!subTEF(Info, codigoTEF)) throw EAbort();
    }

    TDateTime vencimento = FuncoesCaixa::DataDeEmissaoAjustada(true);
    // Without Entrada the first due date is Dias after the issue date, and the following ones are
    // Dias2 apart. From 1 March with 30 and 30, the dates are 31 March and 30 April; with Entrada
    // the first is 1 March itself.
    if (!Info.Plano.Entrada) vencimento += Info.Plano.Dias;
    const int n = Info.Plano.Parcelas;
    // The share is cut to cents and the first line takes the remainder, so the lines add up to the
    // value exactly: 100.00 in three gives 33.33 with 0.01 left over, thus 33.34, 33.33 and 33.33.
    const Currency parcela = centavos(Currency::fromRaw(Info.Valor.raw() / n));
    const Currency resto = Info.Valor - parcela * n;

    // Under the guard beforePost returns early, so these lines keep the Confirmado = false set by
    // onNewRecord until the operator posts them.
    TInterno interno(*this);
    for (int i = 1; i <= n; ++i) {
        tbPagamentos->Append();
        if (especie == Especies::Cartao || especie == Especies::Boleto) {
            Campo(fParcela)->SetAsInteger(i);
            Campo(fParcelas)->SetAsInteger(n);
        }
        if (especie == Especies::Cartao) {
            // The move to a working day applies to the stored date, not to the running one, so a
            // shifted instalment does not push the later ones.
            Campo(fDataDeVencimento)->SetAsDateTime(diaUtil(vencimento));
            if (codigoTEF > 0) Campo(fTEF)->SetAsInteger(codigoTEF);
        } else {
            Campo(fDataDeVencimento)->SetAsDateTime(vencimento);
        }
        Campo(fValor)->SetAsCurrency(i == 1 ? parcela + resto : parcela);
        tbPagamentos->Post();
        vencimento += Info.Plano.Dias2;
    }
    return dialogo;
}

// ---------------------------------------------------------------------------------------------
// Hooks of the lines

void T_UNPagamento::onNewRecord(TDataSet *)
{
    if (!info_) return;
    Campo(fSP)->SetAsInteger(info_->SP);
    Campo(fFormaDePagamento)->SetAsInteger(info_->Plano.FormaDePagamento);
    Campo(fConfirmado)->SetAsBoolean(false);
    // The proposals are for lines the operator adds; divide and DefinePagamento fill in value and
    // date themselves.
    if (!Interno() && linhaDoOperador_) {
        if (info_->Restante > 0) Campo(fValor)->SetAsCurrency(info_->Restante);
        Campo(fDataDeVencimento)->SetAsDateTime(FuncoesCaixa::DataDeEmissaoAjustada(true));
        aplicaLembrados();
        if (Especies::EhCheque(EspecieDoPlano())) {
            TField *numero = Campo(fNumeroDoCheque);
            // Comes after aplicaLembrados, which would overwrite it: after cheque 1041 the next
            // line proposes 1042.
            numero->SetAsInteger(numero->AsInteger() + 1);
        }
    }
    const qint32 conta = FuncoesCaixa::ContaCorrenteDoCaixa();
    if (conta > 0) Campo(fContaCorrente)->SetAsInteger(conta);
}

void T_UNPagamento::beforePost(TDataSet *)
{
    if (Interno()) return;
    const quint8 especie = Especie(qint16(Campo(fFormaDePagamento)->AsInteger()));
    // A cheque without a holder may be posted with no details. Once a holder is given, all the
    // listed details are required, and the first missing one gets the focus and stops the post.
    if (Especies::EhCheque(especie) && !Campo(fTitular)->AsString().trimmed().isEmpty()) {
        for (const QString &nome : detalhesDoCheque) {
            TField *f = Campo(nome);
            if (f->IsNull() || f->AsString().trimmed().isEmpty()) {
                f->FocusControl();
                throw EDatabaseError(QStringLiteral("Por favor, preencha o campo '%1'").arg(f->DisplayName()));
            }
        }
    }
    // Reached by the operator's posts alone, so the mark tells lines the operator has accepted
    // from lines the split has just created.
    Campo(fConfirmado)->SetAsBoolean(true);
}

void T_UNPagamento::afterPost(TDataSet *)
{
    // Runs for internal posts too, so anything remembered is lost with each post until lembra
    // stores it again below.
    camposLembrados_.clear();
    valoresLembrados_.clear();
    if (info_) info_->Restante = 0;
    if (Interno() || !info_) return;
    const quint8 especie = Especie(qint16(Campo(fFormaDePagamento)->AsInteger()));
    if (info_->Plano.Parcelas > 1) {
        // A changed instalment shifts the difference to the lines after it. Card lines under
        // Natureza 1 are left as they were split.
        if (!(info_->Natureza == 1 && especie == Especies::Cartao)) reparte();
    } else {
        // What is still open becomes the proposal for the next line: with 60.00 posted of 100.00,
        // onNewRecord offers 40.00. An overpaid slot offers nothing.
        const Currency resta = info_->Valor - ValorDasParcelas({}, info_->SP);
        info_->Restante = resta > 0 ? resta : Currency();
    }
    // Must stay last: the posts made by reparte pass through this hook and clear the memory.
    // reparte also returns to the posted line, whose fields are read here.
    lembra();
}

// The value still open after the posted line, spread over the lines that follow it.
void T_UNPagamento::reparte()
{
    const quint8 sp = info_->SP;
    TField *fsp = Campo(fSP), *fvalor = Campo(fValor);
    // RecNo counts from 1 and RowValue from 0. Lines up to and including the posted one keep their
    // values; the ones after it are recalculated.
    const int atual = tbPagamentos->RecNo() - 1;
    Currency soma;
    QList<int> seguintes;
    for (int r = 0; r < tbPagamentos->RecordCount(); ++r) {
        if (sp != 0 && tbPagamentos->RowValue(r, fsp).toInt() != sp) continue;
        if (r <= atual)
            soma += tbPagamentos->RowValue(r, fvalor).value<Currency>();
        else
            seguintes << r;
    }
    const Currency resta = info_->Valor - soma;
    if (!(resta > 0) || seguintes.isEmpty()) return;
    const int n = int(seguintes.size());
    // Same split as in divide. If the first of three lines is changed to 49.99 of 100.00, 50.01 is
    // open; half of it cut to cents is 25.00, so the next lines get 25.01 and 25.00.
    const Currency parcela = centavos(Currency::fromRaw(resta.raw() / n));
    const Currency resto = resta - parcela * n;
    // The dates are counted from the posted line, so changing its due date moves the following
    // ones along with it.
    TDateTime vencimento = Campo(fDataDeVencimento)->AsDateTime();
    const TBookmark postada = tbPagamentos->GetBookmark();
    {
        // Without the guard, each Post here would enter afterPost as an operator's post and call
        // reparte again.
        TInterno interno(*this);
        for (int i = 0; i < n; ++i) {
            tbPagamentos->SetRecNo(seguintes[i] + 1);
            vencimento += info_->Plano.Dias2;
            tbPagamentos->Edit();
            Campo(fValor)->SetAsCurrency(i == 0 ? parcela + resto : parcela);
            Campo(fDataDeVencimento)->SetAsDateTime(vencimento);
            tbPagamentos->Post();
        }
        tbPagamentos->GotoBookmark(postada);
    }
}

void T_UNPagamento::lembra()
{
    const quint8 especie = Especie(qint16(Campo(fFormaDePagamento)->AsInteger()));
    // The holder's name is the sign that details were filled in; without it nothing is kept for
    // the next line.
    if (Campo(fTitular)->AsString().isEmpty()) return;
    const QStringList *campos = nullptr;
    if (Especies::EhCheque(especie))
        campos = &camposDoCheque;
    else if (especie == Especies::Cartao)
        campos = &camposDoCartao;
    if (!campos) return;
    camposLembrados_ = *campos;
    valoresLembrados_.clear();
    // Values are stored in the order of the names, because aplicaLembrados pairs the two lists by
    // index.
    for (const QString &nome : *campos) valoresLembrados_ << Campo(nome)->Value();
}

void T_UNPagamento::aplicaLembrados()
{
    for (int i = 0; i < camposLembrados_.size(); ++i) Campo(camposLembrados_[i])->SetValue(valoresLembrados_[i]);
}

void T_UNPagamento::afterEdit(TDataSet *)
{
    // Copies the last posted cheque or card details into the line the operator opens next, so the
    // details need not be typed for each instalment. The table's internal edits are left out.
    if (Interno() || camposLembrados_.isEmpty()) return;
    aplicaLembrados();
}

void T_UNPagamento::filterRecord(TDataSet *, bool &accept)
{
    // Leaves accept untouched when no slot is being shown; slot 0 stands for all slots here, as in
    // ValorDasParcelas.
    if (!filtrando_ || !info_ || info_->SP == 0) return;
    accept = Campo(fSP)->AsInteger() == info_->SP;
}

// ---------------------------------------------------------------------------------------------

void T_UNPagamento::GetContas(TAInfoConta &Contas, qint16 Natureza, Currency Troco, Currency Adiantamento)
{
    Contas.clear();
    if (tbPagamentos->isEditing()) tbPagamentos->Cancel();
    struct Linha {
        int sp, parcela;
        TDateTime vencimento;
        int ordem;
        QVector<QVariant> valores;
    };
    // The rows are copied out and the copies sorted, so the table's own order and cursor are not
    // disturbed.
    const QStringList nomes = tbPagamentos->GetDataFieldNames();
    QList<Linha> linhas;
    for (int r = 0; r < tbPagamentos->RecordCount(); ++r) {
        Linha l;
        for (const QString &nome : nomes) l.valores << tbPagamentos->RowValue(r, Campo(nome));
        l.sp = tbPagamentos->RowValue(r, Campo(fSP)).toInt();
        l.parcela = tbPagamentos->RowValue(r, Campo(fParcela)).toInt();
        l.vencimento = tbPagamentos->RowValue(r, Campo(fDataDeVencimento)).value<TDateTime>();
        l.ordem = r;
        linhas << l;
    }
    // Orders by slot, instalment and due date. Lines without an instalment number count as 0 and
    // so fall back on the date; lines equal in all three keep their table order.
    std::stable_sort(linhas.begin(), linhas.end(), [](const Linha &a, const Linha &b) {
        if (a.sp != b.sp) return a.sp < b.sp;
        if (a.parcela != b.parcela) return a.parcela < b.parcela;
        return a.vencimento < b.vencimento;
    });
    auto valor = [&nomes](const Linha &l, const QString &nome) { return l.valores.value(int(nomes.indexOf(nome))); };

    const TDateTime hoje = FuncoesCaixa::DataDeEmissaoAjustada(true);
    const qint32 caixa = FuncoesCaixa::ContaCorrenteDoCaixa();
    const qint32 conexao = Funcoes::InfoSessao().Sessao;
    for (const Linha &l : linhas) {
        TInfoConta c;
        const qint16 codigoForma = qint16(valor(l, fFormaDePagamento).toInt());
        const quint8 especie = Especie(codigoForma);
        TInfoFormaDePagamento forma;
        FuncoesInfo::GetInfoFormaDePagamento(codigoForma, forma);
        const Currency v = valor(l, fValor).value<Currency>();
        c.Codigo = 0;
        c.Natureza = Natureza;
        c.DataDeVencimento = l.vencimento.datePart();
        c.FormaDePagamento = codigoForma;
        c.ValorDaConta = v;
        static const QSet<quint8> pagas = {1, 2, 3, 5, 7, 8, 12};
        if (pagas.contains(especie) || !forma.Pendente) c.ValorPago = v;
        if (caixa > 0 && (especie == 1 || especie == 7 || especie == 8 || !forma.Pendente)) {
            // The due date has lost its time of day, so a line due today takes hoje itself; a line
            // due on another day is dated on its due date.
            c.DataDePagamento = c.DataDeVencimento.date() != hoje.date() ? c.DataDeVencimento : hoje;
            c.ConexaoDoPagamento = conexao;
        }
        static const QSet<quint8> recebidas = {1, 2, 3, 7, 12};
        // Depends on the payment date set just above: an account that got one also counts as
        // received, whatever its species.
        if (recebidas.contains(especie) || !c.DataDePagamento.isNull()) {
            c.DataDeRecebimento = hoje;
            c.ConexaoDoRecebimento = conexao;
        }
        // An account set on the form of payment wins over the one stored in the line.
        c.ContaCorrente = forma.ContaCorrente > 0 ? forma.ContaCorrente : valor(l, fContaCorrente).toInt();
        c.SP = qint16(l.sp);
        c.Parcela = qint16(l.parcela);
        c.Parcelas = qint16(valor(l, fParcelas).toInt());
        const QString titular = valor(l, fTitular).toString();
        const qint32 tef = valor(l, fTEF).toInt();
        if (Especies::EhCheque(especie) && !titular.isEmpty()) {
            c.TemCheque = true;
            c.CH.TEF = tef;
            c.CH.Titular = titular;
            c.CH.CMC7 = valor(l, fCMC7).toString();
            c.CH.Banco = qint16(valor(l, fBanco).toInt());
            c.CH.Agencia = qint16(valor(l, fAgencia).toInt());
            c.CH.Conta2 = valor(l, fNumeroDaConta).toInt();
            c.CH.DVConta2 = valor(l, fDVNumeroDaConta).toString();
            c.CH.Serie = valor(l, fSerie).toString();
            c.CH.Numero = valor(l, fNumeroDoCheque).toInt();
            c.CH.DVNumero = valor(l, fDVNumeroDoCheque).toString();
            c.CH.Data = c.DataDeVencimento;
        }
        const QString autorizacao = valor(l, fAutorizacao).toString();
        if (especie == Especies::Cartao && (tef > 0 || !autorizacao.isEmpty())) {
            c.TemCartao = true;
            c.CC.TEF = tef;
            c.CC.Titular = titular;
            c.CC.Autorizacao = autorizacao.left(16);
            c.CC.Data = c.DataDeVencimento;
        }
        Contas << c;
    }
    if (Natureza != 1) return;

    // the change comes out of the cash accounts first
    Currency troco = Troco;
    for (TInfoConta &c : Contas) {
        if (!(troco > 0)) break;
        if (Especie(c.FormaDePagamento) != Especies::Dinheiro) continue;
        // Cash accounts are used up in order. With change of 30.00 and cash of 20.00 and 50.00,
        // the first is zeroed and stays in the list with Natureza 0, and the second drops by the
        // remaining 10.00 to 40.00.
        if (c.ValorDaConta <= troco) {
            troco -= c.ValorDaConta;
            c.Status |= 1;
            c.Natureza = 0;
            c.ValorDaConta = c.Acrescimos = c.Descontos = c.ValorPago = Currency();
        } else {
            c.ValorDaConta = c.ValorDaConta - troco;
            c.ValorPago = c.ValorDaConta;
            troco = Currency();
        }
    }
    if (!(troco > 0)) return;
    // what is left is paid back from the drawer, covered by forms that allow change
    Currency devolvido = (Contas.isEmpty() && troco < Adiantamento) ? troco : Currency();
    for (const TInfoConta &c : Contas) {
        if (!(troco > 0)) break;
        if (Especie(c.FormaDePagamento) == Especies::Dinheiro) continue;
        TInfoFormaDePagamento forma;
        FuncoesInfo::GetInfoFormaDePagamento(c.FormaDePagamento, forma);
        if (!forma.Troco) continue;
        const Currency d = std::min(c.ValorDaConta, troco);
        devolvido += d;
        troco -= d;
    }
    if (!(devolvido > 0)) return;
    // Checked this late on purpose of need: a computer without a cash account can still close a
    // sale whose change came out of the cash lines.
    if (caixa <= 0) Funcoes::MyExcept_Sorry(u8("troco não habilitado para computadores sem caixa configurado."));
    // The money handed back becomes an account of its own, with Natureza -1, dated and settled
    // today in the drawer's account, so the covering accounts keep their full value.
    TInfoConta t;
    t.Natureza = -1;
    t.Status = 16384;
    t.FormaDePagamento = 1;
    t.ValorDaConta = devolvido;
    t.ValorPago = devolvido;
    t.DataDeVencimento = hoje;
    t.DataDePagamento = hoje;
    t.DataDeRecebimento = hoje;
    t.ConexaoDoPagamento = conexao;
    t.ConexaoDoRecebimento = conexao;
    t.ContaCorrente = caixa;
    Contas << t;
}

namespace UNPagamento {

void ValidaPlanoUnico(TDataSet *Planos, TField *Plano, TField *Valor, TField *Forma)
{
    // No plan, or plan 0, is accepted and leaves Forma unchanged.
    if (Plano->IsNull() || Plano->AsInteger() == 0) return;
    const QString codigo = QStringLiteral("Código");
    // Looking the code up to return itself is an existence test: an empty result means the plan is
    // not in the list.
    if (!Planos->Active() || Funcoes::VarIsNullOrEmpty(Planos->Lookup(codigo, Plano->AsInteger(), codigo))) throw EAbort();
    TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global();
    if (caixa && caixa->EhFiscal() && Valor->AsCurrency() > 0)
        Funcoes::MyException(u8("Desculpe, o cupom fiscal já foi totalizado."));
    FuncoesInfo::TInfoPlanoDePagamento plano;
    FuncoesInfo::GetInfoPlanoDePagamento(qint16(Plano->AsInteger()), plano);
    Forma->SetAsInteger(plano.FormaDePagamento);
}

void DefineSlotUnico(T_UNPagamento &Pagamento, TInfoPagamento &Info, QWidget *Form, TField *Valor, qint16 Plano,
                     bool Detalhar)
{
    // Starts from a fresh record, so nothing such as Restante survives from the previous choice.
    Info = TInfoPagamento();
    Info.Form = Form;
    Info.Campo = Valor;
    Info.SP = 1;
    Info.Total = Info.Valor = Valor->AsCurrency();
    TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global();
    // The number the next coupon will have; 0 without a printer, which makes subTEF skip the card
    // operation.
    Info.Cupom = caixa ? caixa->NumeroDoCupom(true) + 1 : 0;
    Info.Natureza = 1;
    Info.Detalhar = Detalhar;
    FuncoesInfo::GetInfoPlanoDePagamento(Plano, Info.Plano);
    // Cards are undone before DefinePagamento, which deletes lines that no longer match and with
    // them the TEF codes needed for undoing. Changing 80.00 to 100.00 undoes the card; calling
    // again with 80.00 keeps it.
    if (!Detalhar && !(Info.Valor > 0 && Pagamento.ValorDasParcelas({}, Info.SP) == Info.Valor))
        Pagamento.DesfazCartoesDoSlot(Info.SP);
    Pagamento.DefinePagamento(Info);
}

} // namespace UNPagamento
