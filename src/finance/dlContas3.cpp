/*
 * Turns a payable or receivable into editable instalment rows and writes them as accounts under
 * one launch or several. The parameters live in tbParametros and the rows in adParcelas; parameter
 * changes pass through Mudou and Regras, which drop stale rows and switch controls. Entering the
 * page tsVisualizar makes paginaMudou call GeraParcelas, which rebuilds the rows, so edits made by
 * hand last only until that page is entered again. buOKClick leads through the pages to
 * tsVisualizar before it asks for confirmation. tbParametrosBeforePost then checks the sum and
 * writes in one transaction, leaving in boletos_ the codes tbParametrosAfterPost offers to print.
 */
#include "finance/dlContas3.h"
#include "finance/ListasDeContas.h"

#include "cash/FuncoesCaixaValidacao.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSet.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesFinanceiras.h"
#include "records/FuncoesGravaContas.h"
#include "records/FuncoesGravaLancamentos.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/Janelas.h"
#include "shell/fm.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTabWidget>

#include <cmath>

using FuncoesGrava::TInfoConta;
using FuncoesGrava::TInfoLancamento;

namespace {

const QString cpDias = QStringLiteral("Dias");
const QString cpMensal = QStringLiteral("Dias_MesmoDia");
const QString cpMesmaCompetencia = u8("Dias_MesmaEmissão");
const QString cpLancaPaga = u8("LançaPaga");

// Instalments of a receivable billed by bank slip, species 4.
constexpr quint8 cpEspecieBoleto = 4;

QDateTime comoData(TDateTime d) { return d.toQDateTime(); }

// QDate::addMonths keeps the day of the month and falls back to the last day when the target month
// is shorter; the time of day is carried over. Monthly due dates and the issue dates of separate
// launches both step through here.
TDateTime maisUmMes(TDateTime d)
{
    const QDateTime q = comoData(d);
    return TDateTime::fromQDateTime(QDateTime(q.date().addMonths(1), q.time()));
}

} // namespace

namespace dlContas3 {

// Works on the raw integer, which counts ten-thousandths, so one cent is 100. For 100.00 in 3,
// 1000000 / 3 rounds to 333333 and is cut to 33.33; three of these make 99.99, and the 0.01 left
// over goes to the first share, giving 33.34, 33.33 and 33.33.
QList<Currency> Valores(Currency Total, int N)
{
    QList<Currency> r;
    if (N <= 0) return r;
    const Currency centavo = Currency::fromRaw(100);
    Currency parte = Funcoes::MyTrunc(-1, Currency::fromRaw(std::llround(double(Total.raw()) / N)));
    // A total of fewer than N cents has its quotient cut to zero and raised to one cent here. For
    // 0.02 in 3 the remainder is then -0.01, which the test below turns to zero; the rows add up
    // to 0.03, and tbParametrosBeforePost refuses them until they are edited to match the total.
    if (parte < centavo) parte = centavo;
    Currency resto = Total - parte * N;
    if (resto < centavo) resto = Currency();
    for (int i = 0; i < N; ++i) r << (i == 0 ? parte + resto : parte);
    return r;
}

QList<TDateTime> Vencimentos(TDateTime Inicial, int N, bool Mensal, int Dias)
{
    QList<TDateTime> r;
    TDateTime d = Inicial;
    for (int i = 0; i < N; ++i) {
        r << d;
        // Each step starts from the date just produced, so a day lost in a short month is not
        // regained: 31 January, 28 February in a common year, 28 March. With Dias 10 and a first
        // date on the 5th, the dates are the 5th, 15th and 25th.
        d = Mensal ? maisUmMes(d) : d + Dias;
    }
    return r;
}

void Registra()
{
    Janelas::Registra(QStringLiteral("T_dlContas3"), [](QWidget *parent) { return new T_dlContas3(parent); });
}

} // namespace dlContas3

T_dlContas3::T_dlContas3(QWidget *parent) : T_dlContas(parent, true)
{
    TMemTable *t = tbParametros;
    // Adds a parameter column and hooks its changes. Mudou runs before Regras so that the access
    // rules see the values Mudou has already adjusted.
    auto novo = [this, t](const QString &nome, TFieldType tipo, const QString &rotulo) {
        t->AddFieldDef(nome, tipo, 0, false);
        TField *f = t->AddField(nome, tipo, fkData, 0);
        f->DisplayLabel = rotulo;
        f->OnChange = [this](TField *c) {
            Mudou(c);
            Regras(c);
        };
        return f;
    };
    TField *parcelas = campo(QStringLiteral("Parcelas"));
    parcelas->Required = true;
    parcelas->DisplayLabel = QStringLiteral("No. parcelas");
    novo(cpDias, TFieldType::Smallint, QStringLiteral("Dias"))->Required = true;
    novo(cpMensal, TFieldType::Boolean, QStringLiteral("Parcelamento mensal"))->Required = true;
    novo(cpMesmaCompetencia, TFieldType::Boolean, u8("Mesma competência"));
    novo(cpLancaPaga, TFieldType::Boolean, u8("Ao lançar já efetua o pagamento"));

    // The instalments, reviewed and edited on "Visualizar".
    adParcelas = new TMemTable(this);
    adParcelas->setObjectName(QStringLiteral("adParcelas"));
    auto linha = [this](const QString &nome, TFieldType tipo, int tamanho, const QString &rotulo) {
        adParcelas->AddFieldDef(nome, tipo, tamanho, false);
        TField *f = adParcelas->AddField(nome, tipo, fkData, tamanho);
        f->DisplayLabel = rotulo;
        return f;
    };
    TField *parcela = linha(QStringLiteral("Parcela"), TFieldType::Smallint, 0, QStringLiteral("Parcela"));
    parcela->ReadOnly = true;
    // Shows row 2 of 5 as 2/5 while the stored value stays a plain number. The count comes from
    // the hidden Parcelas column, which GeraParcelas fills in each row.
    parcela->OnGetText = [this](TField *f, QString &texto, bool) {
        texto = f->IsNull() ? QString()
                            : Funcoes::MyFormatInt(f->AsInteger()) + u'/'
                                  + Funcoes::MyFormatInt(adParcelas->FieldByName(QStringLiteral("Parcelas"))->AsInteger());
    };
    linha(QStringLiteral("Parcelas"), TFieldType::Smallint, 0, QStringLiteral("Parcelas"))->Visible = false;
    TField *vencimento = linha(QStringLiteral("DataDeVencimento"), TFieldType::DateTime, 0, QStringLiteral("Vencimento"));
    vencimento->Required = true;
    vencimento->DisplayFormat = QStringLiteral("dd/mm/yyyy");
    TField *valor = linha(QStringLiteral("ValorDaConta"), TFieldType::Currency, 0, QStringLiteral("Valor"));
    valor->Required = true;
    valor->DisplayFormat = QStringLiteral(",0.00");
    valor->EditFormat = QStringLiteral("0.00");
    linha(QStringLiteral("FormaDePagamento"), TFieldType::Smallint, 0, QStringLiteral("Forma"))->Required = true;
    TField *pagamento = linha(QStringLiteral("DataDePagamento"), TFieldType::DateTime, 0, QStringLiteral("Pagamento"));
    pagamento->DisplayFormat = QStringLiteral("dd/mm/yyyy");
    // Clearing the date skips the check, because an empty payment date is how
    // tbParametrosBeforePost recognises an unpaid instalment.
    pagamento->OnValidate = [](TField *f) {
        if (!f->IsNull()) FuncoesBusca::ValidateDataLancamento(f, f->AsDateTime());
    };
    linha(QStringLiteral("ContaCorrente"), TFieldType::Smallint, 0, QStringLiteral("Conta corrente"));
    linha(QStringLiteral("Cheque_Banco"), TFieldType::Smallint, 0, QStringLiteral("Banco"));
    linha(u8("Cheque_Agência"), TFieldType::Smallint, 0, u8("Agência"));
    linha(QStringLiteral("Cheque_Conta2"), TFieldType::Integer, 0, QStringLiteral("Conta"));
    linha(QStringLiteral("Cheque_DVConta2"), TFieldType::String, 1, QStringLiteral("DV"));
    linha(u8("Cheque_Série"), TFieldType::String, 8, u8("Série"));
    linha(u8("Cheque_Número"), TFieldType::Integer, 0, u8("Cheque"));
    linha(u8("Cheque_DVNúmero"), TFieldType::String, 1, QStringLiteral("DV"));
    linha(QStringLiteral("Cheque_Titular"), TFieldType::String, 40, QStringLiteral("Titular"));
    linha(QStringLiteral("Cheque_Data"), TFieldType::DateTime, 0, QStringLiteral("Data"))->DisplayFormat =
        QStringLiteral("dd/mm/yyyy");
    linha(QStringLiteral("Cheque_Favorecido"), TFieldType::String, 40, QStringLiteral("Favorecido"));
    linha(QStringLiteral("Cheque_CMC7"), TFieldType::String, 40, QStringLiteral("CMC7"))->Visible = false;
    // The grid names each instalment's payment form, bank account and cheque bank, picked from
    // their lists in the cell; the codes stay behind in hidden columns.
    const auto consulta = [this](const QString &chave, ListasDeContas::TLista lista, const QString &rotulo) {
        TDataSource *fonte = ListasDeContas::Fonte(lista);
        if (!fonte || !fonte->DataSet()) return;   // without the data module the codes show
        TField *codigo = adParcelas->FieldByName(chave);
        // The lookup field takes the code from the row, finds it under Código in the list and
        // shows its Descrição. It is placed right after the code column, which is hidden only once
        // the name column stands in for it.
        TField *f = adParcelas->AddField(chave + QStringLiteral("_Nome"), TFieldType::String, fkLookup, 40);
        f->DisplayLabel = rotulo;
        f->DisplayWidth = 20;
        f->KeyFields = chave;
        f->LookupDataSet = fonte->DataSet();
        f->LookupKeyFields = u8("Código");
        f->LookupResultField = u8("Descrição");
        f->SetIndex(codigo->Index() + 1);
        codigo->Visible = false;
    };
    consulta(QStringLiteral("FormaDePagamento"), ListasDeContas::lsFormasDePagamento, QStringLiteral("Forma"));
    consulta(QStringLiteral("ContaCorrente"), ListasDeContas::lsContasCorrentes, QStringLiteral("Conta corrente"));
    consulta(QStringLiteral("Cheque_Banco"), ListasDeContas::lsBancos, QStringLiteral("Banco"));
    adParcelas->CreateDataSet();

    // Controls: the instalment group on "Conta", the grid on its own page.
    auto *grupo = new QGroupBox(QStringLiteral("Parcelamento"), tsConta);
    grupo->setObjectName(QStringLiteral("gbParcelamento"));
    auto edit = [this](QWidget *p, TDBEdit *ed, const char *nome, const QString &c) {
        ed->setObjectName(QString::fromLatin1(nome));
        ed->SetDataSource(dsDados);
        ed->SetDataField(c);
        return ed;
    };
    auto caixa = [this](QWidget *p, const char *nome, const QString &c, const QString &texto) {
        auto *ch = new TDBCheckBox(p);
        ch->setObjectName(QString::fromLatin1(nome));
        ch->setText(texto);
        ch->SetDataSource(dsDados);
        ch->SetDataField(c);
        return ch;
    };
    edNumeroDeParcelas = edit(grupo, new TDBNumericEdit(grupo), "edNumeroDeParcelas", QStringLiteral("Parcelas"));
    edDias = edit(grupo, new TDBNumericEdit(grupo), "edDias", cpDias);
    chMensal = caixa(grupo, "chMensal", cpMensal, QStringLiteral("Parcelamento mensal"));
    chMesmaCompetencia = caixa(grupo, "chMesmaCompetencia", cpMesmaCompetencia, u8("Mesma competência"));
    chLancaPaga = caixa(grupo, "chLancaPaga", cpLancaPaga, u8("Ao lançar já efetua o pagamento"));
    auto *g = new QGridLayout(grupo);
    // The label takes its control's name with the two-letter prefix replaced, so edDias gets
    // lbDias; the control must therefore be named already. The buddy link makes the shortcut
    // marked with & move the focus to the control.
    auto rotulo = [grupo](const QString &texto, QWidget *buddy) {
        auto *l = new QLabel(texto, grupo);
        l->setObjectName(QStringLiteral("lb") + buddy->objectName().mid(2));
        l->setBuddy(buddy);
        return l;
    };
    g->addWidget(rotulo(u8("No. &parcelas:"), edNumeroDeParcelas), 0, 0);
    g->addWidget(edNumeroDeParcelas, 0, 1);
    g->addWidget(rotulo(u8("&Dias:"), edDias), 0, 2);
    g->addWidget(edDias, 0, 3);
    g->addWidget(chMensal, 1, 0, 1, 2, Qt::AlignLeft);
    g->addWidget(chMesmaCompetencia, 1, 2, 1, 2, Qt::AlignLeft);
    g->addWidget(chLancaPaga, 2, 0, 1, 4, Qt::AlignLeft);
    // rowCount gives the first row after those in use, so the group lands below the fields already
    // laid out on the page, across four columns.
    if (auto *gConta = qobject_cast<QGridLayout *>(tsConta->layout())) gConta->addWidget(grupo, gConta->rowCount(), 0, 1, 4);

    tsVisualizar = new QWidget;
    tsVisualizar->setObjectName(QStringLiteral("tsVisualizar"));
    pcPaginas->addTab(tsVisualizar, QStringLiteral("Visualizar"));
    auto *dsParcelas = new TDataSource(this);
    dsParcelas->setObjectName(QStringLiteral("dsParcelas"));
    dsParcelas->SetDataSet(adParcelas);
    grParcelas = new TDBGrid(tsVisualizar);
    grParcelas->setObjectName(QStringLiteral("grParcelas"));
    grParcelas->SetDataSource(dsParcelas);
    grParcelas->setShowGrid(true);
    auto *v = new QVBoxLayout(tsVisualizar);
    v->addWidget(grParcelas);

    // currentChanged is emitted for a click on a tab and for setCurrentWidget alike, which is how
    // buOKClick gets the rows generated without calling GeraParcelas itself.
    connect(pcPaginas, &QTabWidget::currentChanged, this, [this](int i) { paginaMudou(i); });
}

T_dlContas3::~T_dlContas3() = default;

void T_dlContas3::FormShow()
{
    T_dlContas::FormShow();
    // Read after the base class has shown the form, so the page selected by then is the one
    // paginaMudou returns to if the first generation fails.
    paginaAnterior_ = pcPaginas->currentIndex();
}

// The dates start at this moment and the bank account at the one set for the nature; the other
// defaults are the account dialog's.
void T_dlContas3::ControlEnter(QWidget *Sender)
{
    TDataSet *d = tbParametros;
    auto *ed = qobject_cast<TDBEdit *>(Sender);
    // A value is proposed only while the record is being edited and the field is still empty, so
    // nothing already entered is overwritten. The text is selected so that typing replaces the
    // proposal.
    if (d->isEditing() && ed && ed->Field() && ed->Field()->IsNull()) {
        if (Sender == edDataDeEmissao || Sender == edDataDeVencimento) {
            ed->Field()->SetAsDateTime(TDateTime::now());
            ed->selectAll();
            return;
        }
        if (Sender == edContaCorrente) {
            const int natureza = d->FieldByName(QStringLiteral("Natureza"))->AsInteger();
            // The sign of Natureza picks the section: below zero reads the account from Despesas,
            // above zero from Receitas, and zero skips the lookup. When no positive account is
            // found the field stays empty, and the return below keeps the base class from
            // proposing one.
            const int conta = natureza == 0 ? 0
                                            : Funcoes::ReadSystemConfig(0, natureza < 0 ? QStringLiteral("Despesas")
                                                                                        : QStringLiteral("Receitas"),
                                                                        QStringLiteral("ContaCorrente"), 0);
            if (conta > 0) {
                ed->Field()->SetAsInteger(conta);
                ed->selectAll();
            }
            return;
        }
    }
    T_dlContas::ControlEnter(Sender);
}

void T_dlContas3::tbParametrosNewRecord(TDataSet *d)
{
    T_dlContas::tbParametrosNewRecord(d);
    adParcelas->EmptyTable();
    const bool antes = carregando_;
    // While the flag is up, this class's part of Mudou does nothing and Regras keeps values, so
    // loading the remembered options has no side effects here. The former value is restored
    // instead of false, because a caller may already be loading.
    carregando_ = true;
    d->FieldByName(cpMensal)->SetAsBoolean(ReadControlConfig(chMensal, false));
    d->FieldByName(cpMesmaCompetencia)->SetAsBoolean(ReadControlConfig(chMesmaCompetencia, false));
    d->FieldByName(cpLancaPaga)->SetAsBoolean(ReadControlConfig(chLancaPaga, false));
    carregando_ = antes;
}

void T_dlContas3::guardaOpcoes()
{
    // tbParametrosNewRecord reads these three back for the next record. tbParametrosBeforePost
    // calls this ahead of its checks, so the choices are kept even when that post is then refused.
    WriteControlConfig(chMensal, tbParametros->FieldByName(cpMensal)->AsBoolean());
    WriteControlConfig(chMesmaCompetencia, tbParametros->FieldByName(cpMesmaCompetencia)->AsBoolean());
    WriteControlConfig(chLancaPaga, tbParametros->FieldByName(cpLancaPaga)->AsBoolean());
}

void T_dlContas3::Mudou(TField *Campo)
{
    T_dlContas::Mudou(Campo);
    if (carregando_ || !tbParametros->isEditing()) return;
    const QString nome = Campo->FieldName();
    if (nome == u8("Histórico") && !Campo->IsNull()) {
        FuncoesInfo::TInfoHistorico h;
        FuncoesInfo::GetInfoHistorico(Campo->AsString(), h);
        // contracts run month by month, each month a launch of its own
        if (h.Tipo == 70 || h.Tipo == 93) {
            tbParametros->FieldByName(cpMensal)->SetAsBoolean(true);
            tbParametros->FieldByName(cpMesmaCompetencia)->SetAsBoolean(false);
        }
    }
    // Rows generated with the old spacing no longer fit. Once they are gone,
    // tbParametrosBeforePost refuses the record until tsVisualizar has been entered and has built
    // new ones.
    if (nome == cpDias || nome == cpMensal) adParcelas->EmptyTable();
}

void T_dlContas3::Regras(TField *Campo)
{
    T_dlContas::Regras(Campo);
    if (!tbParametros->Active() || !FormControlsEnabled()) return;
    TDataSet *d = tbParametros;
    const QString nome = Campo ? Campo->FieldName() : QString();
    // A null Campo runs the whole set of rules, while a field runs just those that depend on it.
    // While loading or outside an edit, caKeepValues is passed so that switching a control off
    // does not cost a stored value.
    const quint8 limpa = carregando_ || !d->isEditing() ? quint8(FuncoesForm::caKeepValues) : quint8(0);
    if (!Campo || nome == QStringLiteral("Natureza") || nome == QStringLiteral("FormaDePagamento")) {
        CtrlAccess({chLancaPaga}, PodeBaixar(), limpa);
        // An option that may not be used must not stay ticked, or GeraParcelas would still date
        // the instalments as paid.
        if (!PodeBaixar() && !carregando_ && d->isEditing()) d->FieldByName(cpLancaPaga)->SetAsBoolean(false);
        CtrlAccess({edValorDaConta},
                   Mode() == ds::mdInsert
                       || FuncoesCaixa::AcessoFinanceiro2(7, d->FieldByName(QStringLiteral("Natureza"))->AsInteger(), TDateTime()),
                   FuncoesForm::caKeepValues);
    }
    if (!carregando_ && (!Campo || nome == QStringLiteral("FormaDePagamento") || nome == cpLancaPaga)) {
        // The bank account is required when the instalments are launched as paid or when the
        // payment form has one of the four species listed. Of these, buOKClick treats 2 and 12 as
        // cheques and 3 as a card.
        const quint8 e = EspecieDaForma();
        CtrlAccess({edContaCorrente},
                   d->FieldByName(cpLancaPaga)->AsBoolean() || e == 2 || e == 3 || e == 7 || e == 12,
                   limpa | FuncoesForm::caRequired);
    }
    // Vencimentos ignores the days in a monthly plan, so the field is open and required only for
    // plans counted in days.
    if (!Campo || nome == cpMensal)
        CtrlAccess({edDias}, !d->FieldByName(cpMensal)->AsBoolean(), limpa | FuncoesForm::caRequired);
}

// Leaving for "Visualizar" generates the instalments; a required field missing keeps the page.
void T_dlContas3::paginaMudou(int Indice)
{
    // The setCurrentIndex in the handler below emits currentChanged again; the flag keeps that
    // nested call from being taken for a page change by the operator.
    if (trocandoPagina_) return;
    if (pcPaginas->widget(Indice) != tsVisualizar) {
        // tsVisualizar itself is not recorded, so a failed generation returns to the page the
        // operator came from.
        paginaAnterior_ = Indice;
        return;
    }
    try {
        GeraParcelas();
    } catch (...) {
        // Returns to the former page before the error is handled, so the missing data can be
        // filled in there. The exception is caught here because it must not travel through Qt's
        // signal emission.
        trocandoPagina_ = true;
        pcPaginas->setCurrentIndex(paginaAnterior_);
        trocandoPagina_ = false;
        fm::HandleException();
    }
}

void T_dlContas3::GeraParcelas()
{
    TDataSet *d = tbParametros;
    if (!d->isEditing()) return;
    // Moves text still pending in a control into the record; without this the check and the
    // calculation would work on the previous value.
    d->UpdateRecord();
    FuncoesForm::FormCheckRequiredFields(this, d);
    // Emptied only after the check has passed, so a missing field leaves the earlier rows alone. A
    // count of zero or less ends with no rows, which tbParametrosBeforePost refuses.
    adParcelas->EmptyTable();
    const int n = d->FieldByName(QStringLiteral("Parcelas"))->AsInteger();
    if (n <= 0) return;
    // the number of each row is the dialog's, never the operator's
    TField *numero = adParcelas->FieldByName(QStringLiteral("Parcela"));
    numero->ReadOnly = false;
    // n is positive here, so both lists hold exactly n entries and the loop may index them with i.
    const QList<Currency> valores = dlContas3::Valores(d->FieldByName(campoValor_)->AsCurrency(), n);
    const QList<TDateTime> datas =
        dlContas3::Vencimentos(d->FieldByName(QStringLiteral("DataDeVencimento"))->AsDateTime(), n,
                               d->FieldByName(cpMensal)->AsBoolean(), d->FieldByName(cpDias)->AsInteger());
    const bool paga = d->FieldByName(cpLancaPaga)->AsBoolean();
    const int contaCorrente = d->FieldByName(QStringLiteral("ContaCorrente"))->AsInteger();
    const int cheque = d->FieldByName(u8("Cheque_Número"))->AsInteger();
    for (int i = 0; i < n; ++i) {
        adParcelas->Append();
        auto poe = [this](const QString &nome, const QVariant &v) { adParcelas->FieldByName(nome)->SetValue(v); };
        poe(QStringLiteral("Parcela"), i + 1);
        poe(QStringLiteral("Parcelas"), n);
        poe(QStringLiteral("DataDeVencimento"), QVariant::fromValue(datas[i]));
        poe(QStringLiteral("ValorDaConta"), QVariant::fromValue(valores[i]));
        poe(QStringLiteral("FormaDePagamento"), d->FieldByName(QStringLiteral("FormaDePagamento"))->Value());
        // A plan launched as paid takes each due date as payment date. Otherwise the column stays
        // empty, and single rows can still be given a date in the grid.
        if (paga) poe(QStringLiteral("DataDePagamento"), QVariant::fromValue(datas[i]));
        if (contaCorrente > 0) poe(QStringLiteral("ContaCorrente"), contaCorrente);
        if (cheque > 0) {
            // Cheques are numbered consecutively: with 1001 as the first and three instalments,
            // the rows get 1001, 1002 and 1003. The other cheque data are copied from the
            // parameters, except the digit of the number, set to X in each row, and the date,
            // which follows the due date.
            poe(u8("Cheque_Número"), cheque + i);
            poe(u8("Cheque_DVNúmero"), QStringLiteral("X"));
            for (const QString &c : {QStringLiteral("Cheque_Banco"), u8("Cheque_Agência"), QStringLiteral("Cheque_Conta2"),
                                     QStringLiteral("Cheque_DVConta2"), u8("Cheque_Série"), QStringLiteral("Cheque_Titular"),
                                     QStringLiteral("Cheque_Favorecido")})
                poe(c, d->FieldByName(c)->Value());
            poe(QStringLiteral("Cheque_Data"), QVariant::fromValue(datas[i]));
        }
        adParcelas->Post();
    }
    numero->ReadOnly = true;
    adParcelas->First();
}

void T_dlContas3::buOKClick()
{
    QWidget *pagina = pcPaginas->currentWidget();
    const quint8 especie = EspecieDaForma();
    // OK acts as a next button until the review page is reached. Cheque and card species stop
    // first at their own page; a second OK there, or any other species, goes on to tsVisualizar.
    if (pagina == tsConta || pagina == tsEncargos) {
        if (especie == 2 || especie == 12) {
            pcPaginas->setCurrentWidget(tsCheque);
            Foca(edCheque_Banco->isEnabled() ? static_cast<QWidget *>(edCheque_Banco) : edCheque_Titular);
            return;
        }
        if (especie == 3) {
            pcPaginas->setCurrentWidget(tsCartao);
            Foca(edCartao_Titular);
            return;
        }
    }
    if (pagina != tsVisualizar) {
        // Checked before the page changes, so a missing field raises while the page being filled
        // in is still showing. The return below means that a second OK, given on the review page,
        // is needed to go on to the confirmation.
        tbParametros->UpdateRecord();
        FuncoesForm::FormCheckRequiredFields(this, tbParametros);
        pcPaginas->setCurrentWidget(tsVisualizar);   // generates them
        return;
    }
    if (adParcelas->isEditing()) adParcelas->Post();
    if (!Funcoes::Confirma(u8("Você realmente deseja realizar este parcelamento?"))) return;
    T_dlContas::buOKClick();
}

void T_dlContas3::tbParametrosBeforePost(TDataSet *d)
{
    // Calls T_dt directly and so bypasses the handler of T_dlContas; the writing is done by this
    // method itself.
    T_dt::tbParametrosBeforePost(d);
    if (carregando_) return;
    guardaOpcoes();
    VerificaComum(d);
    // A plan can only be created: any mode other than insertion raises here, before the first
    // write.
    if (Mode() != ds::mdInsert) Funcoes::MyExcept_Sorry(u8("procedimento inválido."));
    if (adParcelas->isEditing()) adParcelas->Post();
    const Currency total = d->FieldByName(campoValor_)->AsCurrency();
    Currency soma;
    for (adParcelas->First(); !adParcelas->Eof(); adParcelas->Next())
        soma += adParcelas->FieldByName(QStringLiteral("ValorDaConta"))->AsCurrency();
    // The comparison is exact, so a row changed by hand must be balanced in another: raising 33.34
    // to 40.00 in a plan of 100.00 means taking 6.66 from the other rows.
    if (adParcelas->IsEmpty() || soma != total) {
        Foca(edValorDaConta);
        Funcoes::MyExcept_Sorry(u8("o valor total das parcelas não coincide com o campo \"Valor total\"."));
    }

    const int natureza = d->FieldByName(QStringLiteral("Natureza"))->AsInteger();
    TInfoLancamento modelo;
    PreencheLancamento(d, modelo);
    const bool mesmaCompetencia = d->FieldByName(cpMesmaCompetencia)->AsBoolean();
    const bool autorizacao = Funcoes::AutorizacaoDePagamento();
    const qint32 sessao = Funcoes::InfoSessao().Sessao;

    // the accounts of the rows
    QList<TInfoConta> contas;
    for (adParcelas->First(); !adParcelas->Eof(); adParcelas->Next()) {
        auto f = [this](const QString &n) { return adParcelas->FieldByName(n); };
        TInfoConta C;
        C.Natureza = qint16(natureza);
        C.DataDeVencimento = f(QStringLiteral("DataDeVencimento"))->AsDateTime();
        C.FormaDePagamento = qint16(f(QStringLiteral("FormaDePagamento"))->AsInteger());
        C.DataDePagamento = f(QStringLiteral("DataDePagamento"))->AsDateTime();
        C.ValorDaConta = f(QStringLiteral("ValorDaConta"))->AsCurrency();
        // A row with a payment date is written as paid in full by the current session. An empty
        // date leaves the session and the paid amount at their defaults.
        if (!C.DataDePagamento.isNull()) {
            C.ConexaoDoPagamento = sessao;
            C.ValorPago = C.ValorDaConta;
        }
        C.ContaCorrente = f(QStringLiteral("ContaCorrente"))->AsInteger();
        C.Parcela = qint16(f(QStringLiteral("Parcela"))->AsInteger());
        C.Parcelas = qint16(f(QStringLiteral("Parcelas"))->AsInteger());
        const quint8 especie = FuncoesFinanceiras::Especie(C.FormaDePagamento);
        // the card's data come from the parameters, the cheque's from each row
        PreencheDetalhes(d, C);
        // Must follow PreencheDetalhes, so that the row's cheque wins over anything taken from the
        // parameters. The cuts to 40, 8 and 1 characters match the column sizes declared for
        // adParcelas.
        if (especie == 2 || especie == 12) {
            C.CH.Titular = f(QStringLiteral("Cheque_Titular"))->AsString().left(40);
            C.CH.CMC7 = f(QStringLiteral("Cheque_CMC7"))->AsString().left(40);
            C.CH.Banco = qint16(f(QStringLiteral("Cheque_Banco"))->AsInteger());
            C.CH.Agencia = qint16(f(u8("Cheque_Agência"))->AsInteger());
            C.CH.Conta2 = f(QStringLiteral("Cheque_Conta2"))->AsInteger();
            C.CH.DVConta2 = f(QStringLiteral("Cheque_DVConta2"))->AsString().left(1);
            C.CH.Serie = f(u8("Cheque_Série"))->AsString().left(8);
            C.CH.Numero = f(u8("Cheque_Número"))->AsInteger();
            C.CH.DVNumero = f(u8("Cheque_DVNúmero"))->AsString().left(1);
            C.CH.Data = f(QStringLiteral("Cheque_Data"))->AsDateTime();
            C.CH.Favorecido = f(QStringLiteral("Cheque_Favorecido"))->AsString().left(40);
        }
        contas << C;
    }

    DataBase::AssertTransaction();
    {
        DataBase::TTransacao transacao;
        // L lives across the turns of the loop. A shared launch is written on the first turn, and
        // its code serves the remaining accounts. Separate launches are rebuilt from modelo, but
        // the next issue date is taken from the previous L first, as the copy would reset it to
        // the first month.
        TInfoLancamento L = modelo;
        for (int i = 0; i < contas.size(); ++i) {
            TInfoConta &C = contas[i];
            if (i == 0 || !mesmaCompetencia) {
                if (i > 0) {
                    // each instalment in a month of its own
                    const TDateTime emissao = maisUmMes(L.DataDeEmissao);
                    L = modelo;
                    L.DataDeEmissao = emissao;
                }
                // Zero asks for a new launch, whose code is then read from L for the account. A
                // plan of 100.00 in three gives one launch of 100.00 when shared, or launches of
                // 33.34, 33.33 and 33.33.
                L.Codigo = 0;
                L.ValorDoLancamento = mesmaCompetencia ? total : C.ValorDaConta;
                L.ValorTotal = L.ValorDoLancamento;
                FuncoesGrava::SetLancamento(1, L, false);
            }
            // C refers to the element inside contas, so the code it receives on writing is still
            // there for the authorisation below and for the slip list after the commit.
            C.Lancamento = L.Codigo;
            FuncoesGrava::SetConta(1, C);
            // paid instalments carry the payment's authorisation from the same transaction
            if (autorizacao && !C.DataDePagamento.isNull())
                DataBase::SQLExec(u8("UPDATE Contas SET\n  Autorização_Conexão = :Conexao\nWHERE Código = :Codigo"),
                                  QVariantList{sessao, C.Codigo});
        }
        transacao.Commit();
    }
    Conta = contas.isEmpty() ? 0 : contas.first().Codigo;
    boletos_.clear();
    for (const TInfoConta &C : contas)
        if (C.Natureza == 1 && FuncoesFinanceiras::Especie(C.FormaDePagamento) == cpEspecieBoleto) boletos_ << C.Codigo;
}

void T_dlContas3::tbParametrosAfterPost(TDataSet *d)
{
    // The accounts are already committed, so a printing failure is handled here and does not pass
    // for a failed post. EAbort ends the printing without further handling.
    if (!carregando_ && !boletos_.isEmpty()) try {
            FuncoesInfo::TInfoAgenteCobrador agente;
            FuncoesInfo::GetInfoAgenteCobrador(AgenteDoCliente(), agente);
            if (agente.TipoDeCobranca > 0 && Funcoes::Confirma(u8("Você deseja imprimir o boleto agora?")))
                ImprimeBoletos(boletos_);
        } catch (const EAbort &) {
        } catch (...) {
            fm::HandleException();
        }
    // Emptied whether the slips were printed, declined or failed, so a later post does not offer
    // them again.
    boletos_.clear();
    T_dt::tbParametrosAfterPost(d);
}
