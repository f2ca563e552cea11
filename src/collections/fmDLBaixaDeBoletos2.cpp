/*
 * Settles slips one after another in a single window that alternates between two steps. In the
 * first, the code typed or read is split into five fields, and posting the row looks the account
 * up into baixa_ and shows its amounts. In the second, up to four payment rows are filled, and
 * posting again checks, confirms and writes the payment, then empties the row for the next code.
 * The flag pagamento_ says which step is on and steers posting, cancelling and the enabling of
 * controls. The flag ajustando_ is up while the code itself writes fields, so that their change
 * handlers do not answer as if the operator had typed.
 */
#include "collections/fmDLBaixaDeBoletos2.h"
#include "shell/FuncoesForm.h"

#include "cash/FuncoesCaixaAutenticacao.h"
#include "cash/FuncoesCaixaValidacao.h"
#include "cash/UNPagamento.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/config/FuncoesConfig.h"
#include "core/values/Funcoes.h"
#include "core/values/Utf8.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QLabel>

namespace BaixaDeBoletos2 {

// Names of numbered fields and controls: base "Campo" with 3 gives "Campo3". The same text serves
// to create a field and to find it again, so a base must be spelled alike everywhere.
QString Nome(const char *base, int n) { return u8(base) + QString::number(n); }

} // namespace BaixaDeBoletos2

using BaixaDeBoletos2::Nome;

// The order matters: fields are declared first, then the controls bound to them, then the
// handlers, and Passo last, because it opens the plans and sets the state of controls that must
// already exist.
T_fmDLBaixaDeBoletos2::T_fmDLBaixaDeBoletos2(QWidget *parent) : T_dt(parent)
{
    setObjectName(u8("fmDLBaixaDeBoletos2"));
    setWindowTitle(u8("Baixa de contas"));
    // The window has to outlive an OK, since the first one only leads to the payment and the
    // second returns to a new code.
    CloseAfterOK = false;
    Pagamento = new T_UNPagamento(this);
    qePlanos_ = new TQuery(this);
    qePlanos_->setObjectName(u8("qePlanosDePagamento"));
    qePlanos_->LockType = ltReadOnly;

    // Declares the column and creates its field in one go, returning the field so that labels and
    // formats can be set on it.
    const auto campo = [this](const QString &nome, TFieldType tipo, int tamanho = 0) {
        tbParametros->AddFieldDef(nome, tipo, tamanho);
        return tbParametros->AddField(nome, tipo, fkData, tamanho);
    };
    TField *c1 = campo(u8("Campo1"), TFieldType::String, 50);
    c1->DisplayLabel = u8("Campo 1");
    c1->Required = true;
    c1->ValidChars = u8(".0123456789");
    // Field 1 is the longest, 50 characters, because a whole bar code or typeable line is entered
    // there before being split. Fields 2 and 3 take 11 characters, field 4 one and field 5
    // fourteen.
    for (int i = 2; i <= 5; ++i) campo(Nome("Campo", i), TFieldType::String, i == 4 ? 1 : i == 5 ? 14 : 11)->DisplayLabel =
        Nome("Campo ", i);
    campo(u8("Sacado"), TFieldType::String, 60);
    campo(u8("Vencimento"), TFieldType::DateTime)->DisplayFormat = u8("dd/mm/yyyy");
    for (const char *n : {"ValorDoDocumento", "Acréscimos", "Descontos", "ValorTotal", "TotalPago", "Troco"}) {
        TField *f = campo(u8(n), TFieldType::Currency);
        f->DisplayFormat = u8(",0.00");
        f->EditFormat = u8("0.00");
    }
    // The change is below zero while less than the total is paid: what is still owed, shown in
    // brackets, not a value out of range.
    tbParametros->FieldByName(u8("Troco"))->DisplayFormat = u8(",0.00;(,0.00)");
    // With 100.00 due and 80.00 paid the field holds -20.00, which the second half of the format
    // shows as 20.00 in brackets. The bit is OR-ed in to keep the others.
    tbParametros->FieldByName(u8("Troco"))->Tag |= 2;
    campo(u8("Memorando"), TFieldType::String, 60);
    for (int n = 1; n <= 4; ++n) {
        campo(Nome("PlanoDePagamento", n), TFieldType::Smallint)->DisplayLabel = Nome("Plano de pagamento ", n);
        TField *v = campo(Nome("ValorPago", n), TFieldType::Currency);
        v->DisplayLabel = Nome("Valor pago ", n);
        v->DisplayFormat = u8(",0.00");
        v->EditFormat = u8("0.00");
    }

    auto *g = new QGridLayout(pnCampos);
    int linha = 0;
    // Adds one bound edit on the next grid row. The row counter is shared with the payment rows
    // below, so the order of the calls is the order on the screen.
    const auto edit = [&](const QString &campo_, const QString &rotulo) {
        auto *e = new TDBEdit(pnCampos);
        QString nome = campo_;
        // Object names carry no accent: the field Acréscimos gets the control edAcrescimos.
        nome.replace(u8("é"), u8("e"));
        e->setObjectName(u8("ed") + nome);
        e->SetDataSource(dsDados);
        e->SetDataField(campo_);
        if (!rotulo.isEmpty()) {
            auto *l = new QLabel(rotulo, pnCampos);
            l->setBuddy(e);
            g->addWidget(l, linha, 0);
        }
        g->addWidget(e, linha++, 1, 1, 2);
        return e;
    };
    for (int i = 0; i < 5; ++i)
        edCampo[size_t(i)] = edit(Nome("Campo", i + 1), i == 0 ? u8("Código de &barras/Linha digitável:") : QString());
    edSacado = edit(u8("Sacado"), u8("Sacado:"));
    edVencimento = edit(u8("Vencimento"), u8("Vencimento:"));
    edValorDoDocumento = edit(u8("ValorDoDocumento"), u8("Valor:"));
    edAcrescimos = edit(u8("Acréscimos"), u8("&Acréscimos:"));
    edDescontos = edit(u8("Descontos"), u8("&Descontos:"));
    edValorTotal = edit(u8("ValorTotal"), u8("Valor Total:"));
    edMemorando = edit(u8("Memorando"), u8("&Memorando:"));
    // One source serves the four look-ups, as they all list the same plans; reopening the query in
    // Passo renews them together.
    auto *fonte = new TDataSource(this);
    fonte->SetDataSet(qePlanos_);
    // Each payment row: the plan's code, its look-up, the amount and the detail button.
    for (int n = 1; n <= 4; ++n) {
        auto *e = new TDBEdit(pnCampos);
        e->setObjectName(Nome("edPlanoDePagamento", n));
        e->SetDataSource(dsDados);
        // The code edit and the look-up beside it are bound to the same field, so a plan can be
        // typed by number or picked by name.
        e->SetDataField(Nome("PlanoDePagamento", n));
        e->setFixedWidth(50);
        edPlanoDePagamento[size_t(n - 1)] = e;
        auto *l = new TDBLookupComboBox(pnCampos);
        l->setObjectName(Nome("lcPlanoDePagamento", n));
        l->SetDataSource(dsDados);
        l->SetDataField(Nome("PlanoDePagamento", n));
        l->SetListSource(fonte);
        l->SetKeyField(u8("Código"));
        l->SetListField(u8("Descrição"));
        l->setToolTip(u8("Selecione o plano de pagamento ") + QString::number(n) + u8("."));
        // Only rows 2 to 4 offer an empty choice: Baixa refuses a payment whose first row has no
        // plan.
        if (n > 1) l->setPlaceholderText(u8("(Nenhum)"));
        lcPlanoDePagamento[size_t(n - 1)] = l;
        auto *v = new TDBEdit(pnCampos);
        v->setObjectName(Nome("edValorPago", n));
        v->SetDataSource(dsDados);
        v->SetDataField(Nome("ValorPago", n));
        edValorPago[size_t(n - 1)] = v;
        auto *b = new QPushButton(u8("..."), pnCampos);
        b->setObjectName(Nome("buValorPago", n));
        b->setToolTip(u8("Clique aqui para ver os valores informados."));
        // A click leaves the focus where it was, so it neither changes the colours of the totals
        // nor makes Entra suggest an amount.
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedWidth(30);
        buValorPago[size_t(n - 1)] = b;
        connect(b, &QPushButton::clicked, this, [this, n] {
            // An exception must not escape a slot into Qt's event loop, so it is reported here.
            try {
                DefineLinha(n, true);
            } catch (...) {
                fm::HandleException();
            }
        });
        if (n == 1) g->addWidget(FuncoesForm::Rotulo(u8("Plano de pa&gamento:"), e, pnCampos), linha, 0);
        auto *h = new QHBoxLayout;
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(e);
        h->addWidget(l, 1);
        g->addLayout(h, linha, 1);
        auto *hv = new QHBoxLayout;
        hv->setContentsMargins(0, 0, 0, 0);
        hv->addWidget(v, 1);
        hv->addWidget(b);
        g->addLayout(hv, linha++, 2);
    }
    edTotalPago = edit(u8("TotalPago"), u8("Valor Pago:"));
    edTroco = edit(u8("Troco"), u8("Troco:"));
    for (TDBEdit *e : {edValorTotal, edTotalPago, edTroco}) {
        // These three are computed by Totais and never typed.
        e->setReadOnly(true);
        QFont f = e->font();
        f.setBold(true);
        e->setFont(f);
    }

    // The text rule of the first field: a bar code or a typeable line fills the five fields.
    c1->OnChange = [this](TField *f) {
        // The handler writes field 1 itself, so without the flag it would call itself again.
        // During the payment the code is fixed and is not split anew.
        if (ajustando_ || pagamento_) return;
        ajustando_ = true;
        try {
            const UNBaixaDeBoletos::TCampos c = UNBaixaDeBoletos::Reconhece(f->AsString());
            const QStringList v{c.Campo1, c.Campo2, c.Campo3, c.Campo4, c.Campo5};
            for (int i = 0; i < 5; ++i) {
                TField *x = tbParametros->FieldByName(Nome("Campo", i + 1));
                // Parts that the code does not have become null, not empty text, which also
                // removes what a former code left there.
                if (v[i].isEmpty()) x->Clear();
                else x->SetAsString(v[i]);
            }
            // Fields 2 to 5 can be edited only for a typeable line.
            for (int i = 1; i < 5; ++i) edCampo[size_t(i)]->setEnabled(c.Linha());
        } catch (...) {
            // Lowered before the exception goes on; left up, it would mute this handler for every
            // code typed afterwards.
            ajustando_ = false;
            throw;
        }
        ajustando_ = false;
    };
    for (int i = 1; i <= 3; ++i)
        tbParametros->FieldByName(Nome("Campo", i))->OnValidate = [](TField *f) {
            UNBaixaDeBoletos::VerificaCampo(f->AsString());
        };
    for (const char *n : {"ValorDoDocumento", "Acréscimos", "Descontos"})
        tbParametros->FieldByName(u8(n))->OnChange = [this](TField *) { Totais(); };
    for (int n = 1; n <= 4; ++n) {
        tbParametros->FieldByName(Nome("ValorPago", n))->OnChange = [this, n](TField *) {
            // Answers only to amounts entered in the payment step. An amount suggested by Entra
            // also passes here, because Entra does not raise the flag, and so it is registered
            // like a typed one.
            if (!ajustando_ && pagamento_) DefineLinha(n);
        };
        tbParametros->FieldByName(Nome("PlanoDePagamento", n))->OnChange = [this, n](TField *) {
            if (ajustando_ || !pagamento_) return;
            // Another plan makes the row's amount void. It is cleared with the flag up so that the
            // clearing does not start DefineLinha; the totals and the cascade of rows are then
            // redone by hand.
            ajustando_ = true;
            tbParametros->FieldByName(Nome("ValorPago", n))->Clear();
            ajustando_ = false;
            Totais();
            Habilita();
        };
    }
    // The totals light up while the operator is on the payment.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *agora) {
        Cores(agora);
        try {
            Entra(agora);
        } catch (...) {
            fm::HandleException();
        }
    });
    // The record's controls follow the step and the payment rows' cascade, whatever the
    // parameter row's state.
    CtrlEnabledRule = [this, base = CtrlEnabledRule](QWidget *c, TField *f, bool &decidiu) {
        if (base) base(c, f, decidiu);
        if (const int r = Regra(c); r >= 0) {
            c->setEnabled(r == 1);
            decidiu = true;
        }
    };
    Passo(false);
}

// Destroying the child controls can move the focus, and the signal would then reach a window whose
// own members are already gone. Qt's automatic disconnection comes only later, in the QObject
// destructor.
T_fmDLBaixaDeBoletos2::~T_fmDLBaixaDeBoletos2() { disconnect(qApp, nullptr, this, nullptr); }

void T_fmDLBaixaDeBoletos2::Cores(QWidget *Foco)
{
    // The two buttons count as part of the payment, so the totals stay lit while the operator
    // moves from the last amount to OK.
    bool pagando = pagamento_ && Foco && (Foco == buOK || Foco == buCancelar);
    for (int n = 0; n < 4; ++n)
        if (Foco && (Foco == edPlanoDePagamento[size_t(n)] || Foco == lcPlanoDePagamento[size_t(n)]
                     || lcPlanoDePagamento[size_t(n)]->isAncestorOf(Foco) || Foco == edValorPago[size_t(n)]))
            pagando = true;
    const auto pinta = [](QWidget *w, const QColor &fundo, const QColor &texto) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, fundo);
        p.setColor(QPalette::Text, texto);
        w->setPalette(p);
    };
    if (pagando) {
        // Bright red marks change to hand back: 100.00 paid for 80.00 leaves 20.00. With nothing
        // to give back, or with part still owed, the darker red is used.
        const bool troco = tbParametros->Active() && tbParametros->FieldByName(u8("Troco"))->AsCurrency() > Currency();
        pinta(edValorTotal, QColor(0, 0, 128), Qt::white);
        pinta(edTotalPago, QColor(0, 128, 0), Qt::white);
        pinta(edTroco, troco ? QColor(Qt::red) : QColor(128, 0, 0), Qt::white);
    } else {
        // Outside the payment the fields take the panel's own colours, so they blend into it under
        // any theme.
        const QColor fundo = pnCampos->palette().color(QPalette::Window);
        pinta(edValorTotal, fundo, pnCampos->palette().color(QPalette::WindowText));
        pinta(edTotalPago, fundo, Qt::gray);
        pinta(edTroco, fundo, Qt::gray);
    }
}

// Switches the window to the code step or to the payment step. Before the payment step baixa_ must
// already hold the account, because the rights and the list of plans are taken from its Natureza.
// Habilita comes last, since Regra reads the flag and the rights set here.
void T_fmDLBaixaDeBoletos2::Passo(bool Pagamento_)
{
    pagamento_ = Pagamento_;
    // The rights are asked for once per step and kept, so that Regra, which runs for each control,
    // needs no further look-up. In the code step both are false without being asked.
    direitoAcrescimos_ = pagamento_ && FuncoesCaixa::AcessoFinanceiro2(9, baixa_.Natureza, TDateTime());
    direitoDescontos_ = pagamento_ && FuncoesCaixa::AcessoFinanceiro2(8, baixa_.Natureza, TDateTime());
    // The plans of the accounts' nature, plan 1 first.
    qePlanos_->Close();
    // Lists active plans meant for accounts whose Regras admit one of the user's groups. The mask
    // drops the top bit so that the set stays positive as an int. In the payment step a plan must
    // also have Natureza 0 or that of the account.
    qePlanos_->SetSQL(u8("SELECT Código, Descrição, Ativo, Natureza FROM PlanosDePagamento\nWHERE ")
                      + DataBase::SrvByteInByteSet(int(DataBase::GroupSet() & 0x7FFFFFFFu), u8("Regras"), false)
                      + u8(" AND (Ativo = ") + DataBase::SrvTrue() + u8(") AND (Contas = ") + DataBase::SrvTrue() + u8(")")
                      + (pagamento_ ? u8(" AND ((Natureza = 0) OR (Natureza = ") + QString::number(baixa_.Natureza) + u8("))")
                                    : QString())
                      + u8("\nORDER BY CASE WHEN Código = 1 THEN 0 ELSE 1 END, Descrição"));
    DataBase::OpenDataSets({qePlanos_});
    Habilita();
}

// Answers 1 to enable, 0 to disable and -1 for a control it does not govern. It changes nothing,
// so both Habilita and the window's general rule can call it at any time.
int T_fmDLBaixaDeBoletos2::Regra(QWidget *Controle) const
{
    const bool ativa = tbParametros->Active();
    if (Controle == edCampo[0]) return !pagamento_;
    // The remaining fields open only when field 1 holds exactly 11 characters, the length of one
    // part; a bar code left whole in field 1 keeps them closed.
    for (int i = 1; i < 5; ++i)
        if (Controle == edCampo[size_t(i)])
            return !pagamento_ && ativa && tbParametros->FieldByName(u8("Campo1"))->AsString().size() == 11;
    if (Controle == edSacado || Controle == edVencimento || Controle == edValorDoDocumento || Controle == edMemorando)
        return 0;
    if (Controle == edAcrescimos) return pagamento_ && direitoAcrescimos_;
    if (Controle == edDescontos) return pagamento_ && direitoDescontos_;
    // The rows open in cascade: the next plan once this row has one and the amounts so far
    // leave something to pay; a row's amount (then required) and its details once it has a plan.
    const auto valor = [this](const QString &n) { return tbParametros->FieldByName(n)->AsCurrency(); };
    // With a total of 100.00 and 60.00 in row 1, 60.00 is below the total and row 2 opens. Once
    // row 2 holds 40.00 the sum reaches 100.00 and row 3 stays closed.
    const Currency total = ativa ? valor(u8("ValorTotal")) : Currency();
    Currency pago;
    bool anterior = true;
    for (int n = 1; n <= 4; ++n) {
        const size_t i = size_t(n - 1);
        const bool plano = ativa && tbParametros->FieldByName(Nome("PlanoDePagamento", n))->AsInteger() != 0;
        const bool aberta = pagamento_ && anterior;
        if (Controle == edPlanoDePagamento[i] || Controle == lcPlanoDePagamento[i]) return aberta;
        // The amount waits for the plan, because DefineLinha ignores a row without one.
        if (Controle == edValorPago[i] || Controle == buValorPago[i]) return aberta && plano;
        if (ativa) pago += valor(Nome("ValorPago", n));
        anterior = plano && pago < total;
    }
    return -1;
}

// Applies Regra at once to the controls of both steps. It is called after changes of step, plan or
// amount, each of which can open or close other rows.
void T_fmDLBaixaDeBoletos2::Habilita()
{
    const bool ativa = tbParametros->Active();
    QList<QWidget *> controles{edCampo.begin(), edCampo.end()};
    controles << edSacado << edVencimento << edValorDoDocumento << edMemorando << edAcrescimos << edDescontos;
    for (int n = 0; n < 4; ++n) {
        controles << edPlanoDePagamento[size_t(n)] << lcPlanoDePagamento[size_t(n)] << edValorPago[size_t(n)]
                  << buValorPago[size_t(n)];
        // An amount is required exactly while its edit is open, so closed rows do not hold up the
        // post.
        if (ativa) tbParametros->FieldByName(Nome("ValorPago", n + 1))->Required = Regra(edValorPago[size_t(n)]) == 1;
    }
    for (QWidget *c : controles)
        if (const int r = Regra(c); r >= 0) c->setEnabled(r == 1);
}

qint16 T_fmDLBaixaDeBoletos2::PlanoPadrao(int Natureza)
{
    // Read once per run of the program, for all computers.
    if (!PlanosPadrao.contains(Natureza))
        PlanosPadrao.insert(Natureza, qint16(Funcoes::ReadSystemConfig(0, Natureza == -1 ? u8("Despesas") : u8("Receitas"),
                                                                       u8("PlanoDePagamento"), int(0))));
    return PlanosPadrao.value(Natureza);
}

// Fills in a suggestion when the focus enters a payment field: the default plan in row 1, or the
// amount still owed in any row. It does nothing outside the payment step or when the row is not
// being edited.
void T_fmDLBaixaDeBoletos2::Entra(QWidget *Foco)
{
    if (!Foco || !pagamento_ || !tbParametros->Active() || !tbParametros->isEditing()) return;
    if (Foco == edPlanoDePagamento[0] || Foco == lcPlanoDePagamento[0] || lcPlanoDePagamento[0]->isAncestorOf(Foco)) {
        TField *f = tbParametros->FieldByName(u8("PlanoDePagamento1"));
        const qint16 padrao = PlanoPadrao(baixa_.Natureza);
        // No suggestion when none is configured, when a plan is already chosen, or when the
        // default is not among the plans listed for this account and user.
        if (padrao == 0 || !f->IsNull() || !qePlanos_->Locate(u8("Código"), padrao)) return;
        f->SetAsInteger(padrao);
        if (Foco == edPlanoDePagamento[0]) edPlanoDePagamento[0]->selectAll();
        return;
    }
    for (int n = 1; n <= 4; ++n) {
        if (Foco != edValorPago[size_t(n - 1)]) continue;
        TField *f = tbParametros->FieldByName(Nome("ValorPago", n));
        // An amount already given is respected; only an empty or zero one gets the suggestion.
        if (!f->IsNull() && f->AsCurrency() != Currency()) return;
        Currency resto = tbParametros->FieldByName(u8("ValorTotal"))->AsCurrency();
        // What is left after the other three rows: of 100.00 with 60.00 in row 1, row 2 is offered
        // 40.00. Nothing is offered when they already cover the total.
        for (int k = 1; k <= 4; ++k)
            if (k != n) resto -= tbParametros->FieldByName(Nome("ValorPago", k))->AsCurrency();
        if (resto <= Currency()) return;
        f->SetAsCurrency(resto);
        // The suggestion is selected so that typing replaces it.
        edValorPago[size_t(n - 1)]->selectAll();
        return;
    }
}

// Recomputes the three totals from the amounts in the row. A document of 100.00 with 2.00 added
// and 10.00 off gives 92.00; 100.00 paid against it leaves 8.00 in Troco.
void T_fmDLBaixaDeBoletos2::Totais()
{
    if (!tbParametros->Active() || !tbParametros->isEditing()) return;
    const auto v = [this](const QString &n) { return tbParametros->FieldByName(n)->AsCurrency(); };
    // A discount larger than the rest gives a total of zero, not a negative one.
    const Currency total =
        qMax(v(u8("ValorDoDocumento")) + v(u8("Acréscimos")) - v(u8("Descontos")), Currency());
    Currency pago;
    for (int n = 1; n <= 4; ++n) pago += v(Nome("ValorPago", n));
    // The former value is put back instead of false, because Totais also runs from change handlers
    // while a caller holds the flag up. Lowering it here would unmute the rest of that caller's
    // writes.
    const bool antes = ajustando_;
    ajustando_ = true;
    tbParametros->FieldByName(u8("ValorTotal"))->SetAsCurrency(total);
    tbParametros->FieldByName(u8("TotalPago"))->SetAsCurrency(pago);
    tbParametros->FieldByName(u8("Troco"))->SetAsCurrency(pago - total);
    ajustando_ = antes;
}

// Hands one payment row to Pagamento with its plan, amount and field. Detalhar is true when the
// operator presses the row's button and false when the amount has just changed.
void T_fmDLBaixaDeBoletos2::DefineLinha(int n, bool Detalhar)
{
    const qint16 plano = qint16(tbParametros->FieldByName(Nome("PlanoDePagamento", n))->AsInteger());
    if (plano == 0) return;
    static std::array<TInfoPagamento, 4> infos;
    // Each row has an entry of its own that lives on after the call; it is reset first so that
    // nothing of the former plan or amount remains.
    TInfoPagamento &i = infos[size_t(n - 1)];
    i = {};
    i.Form = this;
    i.Campo = tbParametros->FieldByName(Nome("ValorPago", n));
    i.SP = quint8(n);
    i.Natureza = baixa_.Natureza;
    i.Valor = i.Campo->AsCurrency();
    i.Titular = tbParametros->FieldByName(u8("Sacado"))->AsString().left(100);
    i.Detalhar = Detalhar;
    FuncoesInfo::GetInfoPlanoDePagamento(plano, i.Plano);
    // Pagamento receives the amount's field and may write to it; with the flag up such a write
    // does not come back here through the field's handler.
    ajustando_ = true;
    try {
        Pagamento->DefinePagamento(i);
    } catch (...) {
        ajustando_ = false;
        throw;
    }
    ajustando_ = false;
    // Needed even if Pagamento changed the amount, as the muted handler has not refreshed
    // anything.
    Totais();
    Habilita();
}

// Posting the parameter row drives both steps. In the payment step it settles and stops the post;
// in the code step it finds the account, shows it and moves on to the payment.
void T_fmDLBaixaDeBoletos2::tbParametrosBeforePost(TDataSet *DataSet)
{
    T_dt::tbParametrosBeforePost(DataSet);
    if (pagamento_) {
        Baixa();
        // Settled: the row was emptied for the next code and is not posted, or its empty code
        // would be refused as a field left blank after the payment was already written.
        throw EAbort();
    }
    UNBaixaDeBoletos::TCampos c;
    c.Campo1 = DataSet->FieldByName(u8("Campo1"))->AsString();
    c.Campo2 = DataSet->FieldByName(u8("Campo2"))->AsString();
    c.Campo3 = DataSet->FieldByName(u8("Campo3"))->AsString();
    c.Campo4 = DataSet->FieldByName(u8("Campo4"))->AsString();
    c.Campo5 = DataSet->FieldByName(u8("Campo5"))->AsString();
    // Comes before any field is written: if the code cannot be decoded or the account is not
    // found, the exception leaves the window in the code step with the code still there to
    // correct.
    baixa_ = UNBaixaDeBoletos::Procura(UNBaixaDeBoletos::Decodifica(c, TDateTime::today()));
    ajustando_ = true;
    DataSet->FieldByName(u8("Sacado"))->SetAsString(baixa_.Sacado);
    DataSet->FieldByName(u8("Vencimento"))->SetAsDateTime(baixa_.Vencimento);
    DataSet->FieldByName(u8("ValorDoDocumento"))->SetAsCurrency(baixa_.ValorDoDocumento);
    // A zero addition or discount is not written, so the field stays blank instead of showing
    // 0.00.
    if (baixa_.Acrescimos > Currency()) DataSet->FieldByName(u8("Acréscimos"))->SetAsCurrency(baixa_.Acrescimos);
    if (baixa_.Descontos > Currency()) DataSet->FieldByName(u8("Descontos"))->SetAsCurrency(baixa_.Descontos);
    DataSet->FieldByName(u8("Memorando"))->SetAsString(baixa_.Memorando);
    ajustando_ = false;
    Totais();
    // Drops the payment details of the account before, so that they cannot be counted for this
    // one.
    Pagamento->Limpa();
    Passo(true);
    // Must follow Passo, since a disabled control cannot take the focus. Its arrival makes Entra
    // suggest the default plan.
    edPlanoDePagamento[0]->setFocus();
}

// Checks the payment, asks for confirmation, writes it and prepares the window for the next code.
// Every refusal comes before the write, so a refused or declined payment leaves the row as it was
// typed.
void T_fmDLBaixaDeBoletos2::Baixa()
{
    TDataSet *d = tbParametros;
    const auto v = [d](const QString &n) { return d->FieldByName(n)->AsCurrency(); };
    if (d->FieldByName(u8("PlanoDePagamento1"))->AsInteger() == 0) {
        lcPlanoDePagamento[0]->setFocus();
        Funcoes::MyExcept_Please(u8("informe o plano de pagamento."));
    }
    // Adds up the rows paid in cash, Especie 1. Change may come out of cash only: for a total of
    // 80.00, 50.00 in cash and 50.00 by card allow 20.00 back, while 100.00 by card is refused.
    // When less than the total is paid Troco is negative and the test passes.
    Currency dinheiro;
    for (int n = 1; n <= 4; ++n) {
        FuncoesInfo::TInfoPlanoDePagamento p;
        FuncoesInfo::GetInfoPlanoDePagamento(qint16(d->FieldByName(Nome("PlanoDePagamento", n))->AsInteger()), p);
        if (p.Codigo != 0 && FuncoesInfo::Especie(p.FormaDePagamento) == 1) dinheiro += v(Nome("ValorPago", n));
    }
    const Currency troco = v(u8("Troco"));
    if (dinheiro < troco) {
        lcPlanoDePagamento[0]->setFocus();
        Funcoes::MyExcept_Sorry(u8("só é permitido o troco para valores em dinheiro."));
    }
    if (!Funcoes::Confirma(u8("Você deseja efetivar este pagamento?"))) throw EAbort();
    FuncoesGrava::TAInfoConta contas;
    // An underpayment has a negative Troco; zero is passed then, so that it is not taken for
    // change.
    Pagamento->GetContas(contas, baixa_.Natureza, qMax(troco, Currency()), Currency());
    // The codes answered by the write are kept in Gravadas and are what the authentication works
    // on, so it can only come afterwards.
    Gravadas = UNBaixaDeBoletos::Grava(baixa_, contas, v(u8("Acréscimos")), v(u8("Descontos")));
    FuncoesCaixa::Autenticacao(false, 1, Gravadas, baixa_.Natureza);
    // A new code: the row is emptied and the payment begins again.
    Pagamento->Limpa();
    ajustando_ = true;
    // Empties the code fields too, unlike a cancel. The flag keeps the handler of field 1 from
    // splitting an empty code.
    for (TField *f : d->Fields()) f->Clear();
    ajustando_ = false;
    Passo(false);
    edCampo[0]->setFocus();
}

// In the code step this is the ordinary cancel. In the payment step it goes back one step only:
// the account's data and the payment rows are cleared, while the five code fields stay for another
// try.
void T_fmDLBaixaDeBoletos2::buCancelarClick()
{
    if (!pagamento_) return T_dt::buCancelarClick();
    Pagamento->Limpa();
    ajustando_ = true;
    // The totals stand last on purpose: clearing the document's amount, the additions or the
    // discounts can run Totais, which writes all three of them again.
    for (const char *n : {"Sacado", "Vencimento", "ValorDoDocumento", "Acréscimos", "Descontos", "Memorando", "ValorTotal",
                          "TotalPago", "Troco"})
        tbParametros->FieldByName(u8(n))->Clear();
    for (int k = 1; k <= 4; ++k) {
        tbParametros->FieldByName(Nome("PlanoDePagamento", k))->Clear();
        tbParametros->FieldByName(Nome("ValorPago", k))->Clear();
    }
    ajustando_ = false;
    Passo(false);
    edCampo[0]->setFocus();
}
