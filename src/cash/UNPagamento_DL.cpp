/*
 * Builds and drives the window in which the operator completes the lines of one payment slot,
 * working directly on the module's tbPagamentos, so nothing has to be copied back when it closes.
 * FormShow opens the look-up queries and puts a line into editing; from then on field and state
 * changes reported by dsDados run regras, which enables the controls the plan's species needs.
 * buOKClick posts the line and moves to the next one, and closing goes through done, which may
 * refuse it. Slot value, plan and nature come from the module's Info, so DefinePagamento has to
 * come first.
 */
#include "cash/UNPagamento_DL.h"

#include "cash/ControlesDoCaixa.h"
#include "cash/UNPagamento.h"
#include "core/config/DadosDaEmpresa.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/Utf8.h"
#include "shell/DBControls.h"

#include <QtCore/QEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <memory>

using namespace UNPagamento;
using FuncoesInfo::TInfoFormaDePagamento;

namespace {

// A look-up list over one of the dialog's own queries.
TDBLookupComboBox *novaLista(QWidget *parent, TDataSource *fonte, const QString &nome, const QString &campo, TDataSet *lista)
{
    // The extra source is owned by parent and only links the list to its query, which stays closed
    // until FormShow.
    auto *fonteDaLista = new TDataSource(parent);
    fonteDaLista->SetDataSet(lista);
    return ControlesDoCaixa::NovaLista(parent, fonte, nome, campo, fonteDaLista);
}

// The buddy makes the letter after & in texto a shortcut that moves the focus to that field.
QLabel *rotulo(QWidget *parent, const QString &texto, QWidget *buddy)
{
    auto *lb = new QLabel(texto, parent);
    lb->setBuddy(buddy);
    return lb;
}

} // namespace

T_UNPagamento_DL::T_UNPagamento_DL(T_UNPagamento &Modulo, QWidget *parent) : T_ds(parent), modulo_(Modulo)
{
    setObjectName(QStringLiteral("UNPagamento_DL"));
    // Closing is decided in buOKClick and done, since one OK may only lead to the next line.
    CloseAfterOK = false;
    CloseAfterCancel = false;
    dsDados->SetDataSet(Modulo.tbPagamentos);
    SetFormDataSet(Modulo.tbPagamentos);
    SetAutoInsert(false);

    qeFormaDePagamento = new TQuery(this);
    qeFormaDePagamento->setObjectName(QStringLiteral("qeFormaDePagamento"));
    // Parameter F receives the code of the slot's payment form in FormShow, which has to set it
    // before opening the query.
    qeFormaDePagamento->SetSQL(u8("SELECT Código, Descrição FROM FormasDePagamento WHERE Código = :F"));
    qeContasCorrentes = new TQuery(this);
    qeContasCorrentes->setObjectName(QStringLiteral("qeContasCorrentes"));
    qeContasCorrentes->SetSQL(u8("SELECT Código, Descrição FROM ContasCorrentes ORDER BY Código"));
    qeBancos = new TQuery(this);
    qeBancos->setObjectName(QStringLiteral("qeBancos"));
    qeBancos->SetSQL(u8("SELECT Código, Descrição FROM Bancos ORDER BY Código"));

    QWidget *p = pnCampos;
    cbFormaDePagamento = novaLista(p, dsDados, QStringLiteral("cbFormaDePagamento"), fFormaDePagamento, qeFormaDePagamento);
    edValor = ControlesDoCaixa::NovoEdit(p, dsDados, QStringLiteral("edValor"), fValor, true);
    edDataDeVencimento = new TDBDateEdit(p);
    edDataDeVencimento->setObjectName(QStringLiteral("edDataDeVencimento"));
    edDataDeVencimento->SetDataSource(dsDados);
    edDataDeVencimento->SetDataField(fDataDeVencimento);
    lcContaCorrente = novaLista(p, dsDados, QStringLiteral("lcContaCorrente"), fContaCorrente, qeContasCorrentes);
    edTitular = ControlesDoCaixa::NovoEdit(p, dsDados, QStringLiteral("edTitular"), fTitular, false);
    edTitular->installEventFilter(this);

    pcDetalhes = new QStackedWidget(p);
    pcDetalhes->setObjectName(QStringLiteral("pcDetalhes"));
    // The pages start without a parent; addWidget hands them to the stack, which then owns them.
    // regras picks the page by species.
    tsCH = new QWidget;
    tsCH->setObjectName(QStringLiteral("CH"));
    tsCC = new QWidget;
    tsCC->setObjectName(QStringLiteral("CC"));
    pcDetalhes->addWidget(tsCH);
    pcDetalhes->addWidget(tsCC);

    edCMC7 = ControlesDoCaixa::NovoEdit(tsCH, dsDados, QStringLiteral("edCMC7"), fCMC7, false);
    lbExemploCMC7 = new QLabel(QStringLiteral("ex: 34138278 0080001857 101970727150"), tsCH);
    lbExemploCMC7->setObjectName(QStringLiteral("lbExemploCMC7"));
    lbExemploCMC7->setToolTip(u8("Os dígitos do canto inferior esquerdo do cheque."));
    edBanco = ControlesDoCaixa::NovoEdit(tsCH, dsDados, QStringLiteral("edBanco"), fBanco, true);
    lcBanco = novaLista(tsCH, dsDados, QStringLiteral("lcBanco"), fBanco, qeBancos);
    // the bank is typed in edBanco; the list beside it shows the name and is picked by mouse
    lcBanco->setFocusPolicy(Qt::ClickFocus);
    edAgencia = ControlesDoCaixa::NovoEdit(tsCH, dsDados, QStringLiteral("edAgencia"), fAgencia, true);
    edSerie = ControlesDoCaixa::NovoEdit(tsCH, dsDados, QStringLiteral("edSerie"), fSerie, false);
    edNumeroDaConta = ControlesDoCaixa::NovoEdit(tsCH, dsDados, QStringLiteral("edNumeroDaConta"), fNumeroDaConta, true);
    edDVConta2 = ControlesDoCaixa::NovoEdit(tsCH, dsDados, QStringLiteral("edDVConta2"), fDVNumeroDaConta, false);
    edNumero = ControlesDoCaixa::NovoEdit(tsCH, dsDados, QStringLiteral("edNumero"), fNumeroDoCheque, true);
    edDVNumero = ControlesDoCaixa::NovoEdit(tsCH, dsDados, QStringLiteral("edDVNumero"), fDVNumeroDoCheque, false);
    auto *gradeCH = new QGridLayout(tsCH);
    gradeCH->addWidget(rotulo(tsCH, QStringLiteral("CMC&7:"), edCMC7), 0, 0);
    gradeCH->addWidget(edCMC7, 0, 1, 1, 3);
    gradeCH->addWidget(lbExemploCMC7, 1, 1, 1, 3);
    gradeCH->addWidget(rotulo(tsCH, QStringLiteral("&Banco:"), edBanco), 2, 0);
    gradeCH->addWidget(edBanco, 2, 1);
    gradeCH->addWidget(lcBanco, 2, 2, 1, 2);
    gradeCH->addWidget(rotulo(tsCH, u8("&Agência:"), edAgencia), 3, 0);
    gradeCH->addWidget(edAgencia, 3, 1);
    gradeCH->addWidget(rotulo(tsCH, u8("&Série:"), edSerie), 3, 2);
    gradeCH->addWidget(edSerie, 3, 3);
    gradeCH->addWidget(rotulo(tsCH, QStringLiteral("C&onta:"), edNumeroDaConta), 4, 0);
    gradeCH->addWidget(edNumeroDaConta, 4, 1);
    gradeCH->addWidget(edDVConta2, 4, 2);
    gradeCH->addWidget(rotulo(tsCH, u8("Nú&mero:"), edNumero), 5, 0);
    gradeCH->addWidget(edNumero, 5, 1);
    gradeCH->addWidget(edDVNumero, 5, 2);
    edAutorizacao = ControlesDoCaixa::NovoEdit(tsCC, dsDados, QStringLiteral("edAutorizacao"), fAutorizacao, false);
    auto *gradeCC = new QGridLayout(tsCC);
    gradeCC->addWidget(rotulo(tsCC, u8("&Autorização:"), edAutorizacao), 0, 0);
    gradeCC->addWidget(edAutorizacao, 0, 1);
    gradeCC->setRowStretch(1, 1);

    buNovo = new QPushButton(QStringLiteral("Novo"), p);
    buNovo->setObjectName(QStringLiteral("buNovo"));
    buEditar = new QPushButton(QStringLiteral("Editar"), p);
    buEditar->setObjectName(QStringLiteral("buEditar"));
    buExcluir = new QPushButton(QStringLiteral("Excluir"), p);
    buExcluir->setObjectName(QStringLiteral("buExcluir"));
    buAnterior = new QPushButton(QStringLiteral("<"), p);
    buAnterior->setObjectName(QStringLiteral("buAnterior"));
    buProximo = new QPushButton(QStringLiteral(">"), p);
    buProximo->setObjectName(QStringLiteral("buProximo"));
    // Push buttons in a Qt dialog are auto-default, so Enter could press one of these; turned off,
    // Enter neither inserts nor deletes lines.
    for (QPushButton *b : {buNovo, buEditar, buExcluir, buAnterior, buProximo}) b->setAutoDefault(false);

    auto *grade = new QGridLayout;
    grade->addWidget(rotulo(p, QStringLiteral("&Forma de pgto:"), cbFormaDePagamento), 0, 0);
    grade->addWidget(cbFormaDePagamento, 0, 1, 1, 3);
    grade->addWidget(rotulo(p, QStringLiteral("&Valor:"), edValor), 1, 0);
    grade->addWidget(edValor, 1, 1);
    grade->addWidget(rotulo(p, QStringLiteral("Ve&ncimento:"), edDataDeVencimento), 1, 2);
    grade->addWidget(edDataDeVencimento, 1, 3);
    grade->addWidget(rotulo(p, QStringLiteral("&Conta corrente:"), lcContaCorrente), 2, 0);
    grade->addWidget(lcContaCorrente, 2, 1, 1, 3);
    grade->addWidget(rotulo(p, QStringLiteral("&Titular:"), edTitular), 3, 0);
    grade->addWidget(edTitular, 3, 1, 1, 3);
    grade->addWidget(pcDetalhes, 4, 0, 1, 4);
    auto *barra = new QHBoxLayout;
    for (QPushButton *b : {buNovo, buEditar, buExcluir, buAnterior, buProximo}) barra->addWidget(b);
    grade->addLayout(barra, 5, 0, 1, 4);
    // A Qt widget that already has a layout refuses a second one, so the existing one goes first.
    // Deleting a layout leaves its widgets alive, and deleting a null pointer does nothing.
    delete p->layout();
    p->setLayout(grade);

    TDataSet *d = Modulo.tbPagamentos;
    connect(buNovo, &QPushButton::clicked, this, [this] {
        novaLinha();
        Engine.FocusFirst();
    });
    connect(buEditar, &QPushButton::clicked, this, [this, d] {
        d->Edit();
        Engine.FocusFirst();
    });
    connect(buExcluir, &QPushButton::clicked, this, [d] {
        if (!d->IsEmpty()) d->Delete();
    });
    connect(buAnterior, &QPushButton::clicked, this, [d] { d->Prior(); });
    connect(buProximo, &QPushButton::clicked, this, [d] { d->Next(); });
    // Both signals are needed: the rules depend on values, such as the holder, and on whether the
    // line is being edited.
    connect(dsDados, &TDataSource::dataChanged, this, [this](TField *) { regras(); });
    connect(dsDados, &TDataSource::stateChanged, this, [this] { regras(); });
}

T_UNPagamento_DL::~T_UNPagamento_DL()
{
    // the record engine hooked the module's table while the dialog lived
    modulo_.tbPagamentos->BeforeDelete = nullptr;
    modulo_.tbPagamentos->OnPostError = nullptr;
    // the lines outlive the dialog: it lets go of the module's table before its bases close
    // what they still hold
    SetFormDataSet(nullptr);
    dsDados->SetDataSet(nullptr);
    // The queries are opened only in FormShow, so a dialog destroyed without being shown has none
    // to close.
    for (TQuery *q : {qeFormaDePagamento, qeContasCorrentes, qeBancos})
        if (q->Active()) q->Close();
}

// Appends a line that counts as the operator's. The flag has to be up before Append, because the
// new line is filled during that call.
void T_UNPagamento_DL::novaLinha()
{
    modulo_.SetLinhaDoOperador(true);
    // The destructor lowers the flag even when Append throws; left up, lines made later by the
    // split would pass for the operator's.
    struct Volta {
        T_UNPagamento &m;
        ~Volta() { m.SetLinhaDoOperador(false); }
    } volta{modulo_};
    modulo_.tbPagamentos->Append();
}

// Opens the lists and leaves the dialog on a line ready for typing: a new one when the slot has
// none, otherwise the current one. Without a slot record the form query looks for code 0.
void T_UNPagamento_DL::FormShow()
{
    TInfoPagamento *info = modulo_.Info();
    TInfoFormaDePagamento forma;
    if (info) FuncoesInfo::GetInfoFormaDePagamento(info->Plano.FormaDePagamento, forma);
    setWindowTitle(forma.Descricao);
    qeFormaDePagamento->Parameters().ParamByName(QStringLiteral("F")).Value = info ? info->Plano.FormaDePagamento : 0;
    qeFormaDePagamento->Open();
    qeContasCorrentes->Open();
    qeBancos->Open();
    // The remainder restarts from the full slot value each time the dialog opens. It is set before
    // the first line is opened, since a new operator line takes its value from it.
    if (info) info->Restante = info->Valor;
    T_ds::FormShow();
    TDataSet *d = modulo_.tbPagamentos;
    if (d->IsEmpty())
        novaLinha();
    else
        d->Edit();
    regras();
    Engine.FocusFirst();
}

// Novo, Editar and Excluir work only between edits, while the arrows depend on position alone.
// With three lines, the first enables only >, the second both and the third only <.
void T_UNPagamento_DL::botoes()
{
    TDataSet *d = modulo_.tbPagamentos;
    const bool navegando = d->State() == dsBrowse;
    buNovo->setEnabled(navegando);
    buEditar->setEnabled(navegando && !d->IsEmpty());
    buExcluir->setEnabled(navegando && !d->IsEmpty());
    buAnterior->setEnabled(d->RecNo() > 1);
    buProximo->setEnabled(d->RecNo() < d->RecordCount());
}

// What the line's species asks to be typed; run on every change of the line or its state.
void T_UNPagamento_DL::regras()
{
    TInfoPagamento *info = modulo_.Info();
    // Without a slot there is no plan to judge by, so the controls and buttons stay as they are.
    if (!info) return;
    TDataSet *d = modulo_.tbPagamentos;
    const quint8 especie = modulo_.EspecieDoPlano();
    const bool cheque = Especies::EhCheque(especie);
    const bool cartao = especie == Especies::Cartao;
    const bool editando = d->isEditing();
    cbFormaDePagamento->setEnabled(false);
    // The date opens only when the plan has an instalment besides the down payment. One instalment
    // with Entrada gives 1 > 1, locked; one without gives 1 > 0, open; three with Entrada give 3 >
    // 1, open.
    edDataDeVencimento->setEnabled(editando && info->Plano.Parcelas > (info->Plano.Entrada ? 1 : 0));
    lcContaCorrente->setEnabled(editando && info->Natureza == -1);
    edCMC7->setEnabled(editando && cheque);
    edTitular->setEnabled(editando && (cheque || cartao));
    // Details that do not belong to the species are emptied, which needs an open edit. A clearing
    // that signals dataChanged runs regras again; the IsNull tests end that, as the second pass
    // finds nothing left to clear.
    if (editando) {
        TField *cmc7 = modulo_.Campo(fCMC7), *titular = modulo_.Campo(fTitular);
        if (!cheque && !cmc7->IsNull()) cmc7->Clear();
        if (!cheque && !cartao && !titular->IsNull()) titular->Clear();
    }
    pcDetalhes->setVisible(cheque || cartao);
    if (cheque) pcDetalhes->setCurrentWidget(tsCH);
    if (cartao) pcDetalhes->setCurrentWidget(tsCC);
    // The holder gates the rest: the authorisation and the cheque's bank details stay locked until
    // it is filled.
    const bool comTitular = !modulo_.Campo(fTitular)->AsString().isEmpty();
    edAutorizacao->setEnabled(editando && cartao && comTitular);
    // With CMC7Ativado the eight bank controls stay locked and the cheque's numbers go in through
    // edCMC7; without it both ways are open.
    const bool detalhes = editando && cheque && comTitular && !Funcoes::CMC7Ativado();
    for (QWidget *w : std::initializer_list<QWidget *>{edBanco, lcBanco, edAgencia, edSerie, edNumeroDaConta,
                                                        edDVConta2, edNumero, edDVNumero})
        w->setEnabled(detalhes);
    botoes();
}

bool T_UNPagamento_DL::eventFilter(QObject *watched, QEvent *event)
{
    // an empty holder proposes the company (payables) or the slot's holder
    if (watched == edTitular && event->type() == QEvent::FocusIn) {
        TInfoPagamento *info = modulo_.Info();
        TField *titular = modulo_.Campo(fTitular);
        // The proposal is written into the field, so it needs an open edit, and it does not
        // replace a holder already there.
        if (info && modulo_.tbPagamentos->isEditing() && titular->AsString().isEmpty()) {
            const QString proposta = info->Natureza == -1 ? Funcoes::DadosDaEmpresa().RazaoSocial : info->Titular;
            if (!proposta.isEmpty()) {
                // Cut to the field's size so that a long name fits, then selected so that the
                // first key typed replaces it.
                titular->SetAsString(proposta.left(titular->Size()));
                edTitular->selectAll();
            }
        }
    }
    return T_ds::eventFilter(watched, event);
}

// Posts the current line and decides what follows: a card with an authorisation finishes at once;
// otherwise the next line is opened, or a new one while value remains uncovered. Outside an edit,
// OK goes straight to closing.
void T_UNPagamento_DL::buOKClick()
{
    TDataSet *d = modulo_.tbPagamentos;
    if (!d->isEditing()) {
        done(Accepted);
        return;
    }
    // UpdateRecord takes over text the focused control still holds, so that Post sees the last
    // typing. If Post throws, nothing below runs and the dialog stays on this line.
    d->UpdateRecord();
    d->Post();
    TInfoPagamento *info = modulo_.Info();
    const quint8 especie = modulo_.EspecieDoPlano();
    const QString autorizacao = modulo_.Campo(fAutorizacao)->AsString();
    if (especie == Especies::Cartao && !autorizacao.isEmpty()) {
        // one authorisation covers every instalment of the card
        const QString titular = modulo_.Campo(fTitular)->AsString();
        const TBookmark aqui = d->GetBookmark();
        d->Next();
        while (!d->Eof()) {
            d->Edit();
            modulo_.Campo(fTitular)->SetAsString(titular);
            modulo_.Campo(fAutorizacao)->SetAsString(autorizacao);
            d->Post();
            d->Next();
        }
        d->GotoBookmark(aqui);
        done(Accepted);
        return;
    }
    // With two lines, OK on the first opens the second. After the last, a Restante of 40.00 opens
    // a new line, while 0 leaves nothing in edit, which the test below takes as the end.
    d->Next();
    if (!d->Eof()) {
        d->Edit();
    } else if (info && info->Restante > 0) {
        novaLinha();
    }
    if (!d->isEditing()) {
        done(Accepted);
        return;
    }
    Engine.FocusFirst();
}

void T_UNPagamento_DL::done(int result)
{
    TDataSet *d = modulo_.tbPagamentos;
    // An unposted edit is dropped first, so the search below looks only at posted lines.
    if (d->isEditing()) d->Cancel();
    const quint8 especie = modulo_.EspecieDoPlano();
    if (Especies::EhCheque(especie) || especie == Especies::Cartao) {
        // The search stops at the first unconfirmed line; reaching Eof means that all are
        // confirmed. Other species skip this check.
        d->First();
        while (!d->Eof() && modulo_.Campo(fConfirmado)->AsBoolean()) d->Next();
        if (!d->Eof()) {
            if (Funcoes::Confirma(u8("Perdão, existem parcelamentos não confirmados.\r\nVocê deseja confirmá-los?"))) {
                // Yes keeps the dialog open: the table already stands on the unconfirmed line, and
                // T_ds::done is not called.
                d->Edit();
                Engine.FocusFirst();
                return;
            }
            // No removes all lines that pass the filter, the confirmed ones too, and the dialog
            // then closes with the result it was asked for.
            d->First();
            while (!d->IsEmpty()) d->Delete();
        }
    }
    T_ds::done(result);
}

namespace UNPagamento_DL {
// Blocks until the dialog closes. The result of exec is not used: the caller finds the outcome in
// the module's lines.
void Mostra(T_UNPagamento &Modulo)
{
    // the application owns it while it is shown; it is released afterwards
    std::unique_ptr<T_UNPagamento_DL> dialogo(new T_UNPagamento_DL(Modulo, QApplication::activeWindow()));
    dialogo->exec();
}
} // namespace UNPagamento_DL
