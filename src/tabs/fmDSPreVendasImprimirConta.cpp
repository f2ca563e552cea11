/*
 * Asks how the bill of one open tab, or of the tabs marked by this session as a group, is to be
 * printed, then hands the request to DialogosDoAtendimento::ImprimaConta. ImprimirConta() runs the
 * dialog; the text typed for the tab goes to carregaAtendimento(), which fills comanda_ and
 * proposes the other fields. Field changes then keep percentage and discount in step and pass
 * through atualizaControles(), which decides what may be typed. On confirmation
 * tbParametrosBeforePost() checks the record, asks authorisation for a discount and starts the
 * printing. comanda_ with Codigo 0 means that no tab is loaded.
 */
#include "tabs/fmDSPreVendasImprimirConta.h"

#include "cash/FuncoesCaixa.h"
#include "cash/FuncoesCaixaValidacao.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Autorizacao.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaLancamentos.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/ImpressoraDoCaixa.h"
#include "shell/dmDefault.h"
#include "shell/fmDLLookup.h"
#include "tabs/DialogosDoAtendimento.h"
#include "tabs/FuncoesRestaurante.h"

#include <QtCore/QLocale>
#include <QtCore/QScopedValueRollback>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <algorithm>

using FuncoesGrava::TInfoLancamento;

namespace {

// These names create the fields, bind the controls and are compared in atualizaControles(), so the
// three uses must share the same constant.
const QString icAtendimento = QStringLiteral("Atendimento");
const QString icAnalitica = QString::fromUtf8("Analítica");
const QString icTotal = QStringLiteral("Total");
const QString icTaxaDeServico = QString::fromUtf8("TaxaDeServiço");
const QString icDescontoPercentual = QStringLiteral("DescontoPercentual");
const QString icDesconto = QStringLiteral("Desconto");
const QString icVendedor = QStringLiteral("Vendedor");
const QString icPessoas = QStringLiteral("Pessoas");
const QString icHomens = QStringLiteral("Homens");
const QString icMulheres = QStringLiteral("Mulheres");
const QString icCriancas = QString::fromUtf8("Crianças");
const QString icMotivo = QStringLiteral("Motivo");

// Bits of a tab's Status, tested with &: a Status of 96 carries both, a bill already printed (32)
// and the service charge (64).
constexpr qint32 icContaImpressa = 32;
constexpr qint32 icComServico = 64;
// Guest counting: 0 not counted, 1 men, women and children, 2 or more a total only.
constexpr qint16 icContaDetalhada = 1;
// Service kinds served in the house (counter, table, room, card, service) and those whose
// guests are asked.
constexpr int icMesa = 2, icApartamento = 3;
// forma() answers 0 while no tab is loaded, which falls outside 1 to 5, so an empty dialog does
// not count as in the house.
bool icNaCasa(int forma) { return forma >= 1 && forma <= 5; }

} // namespace

namespace fmDSPreVendasImprimirConta {

// Lancamento is read as the tab to propose and, after a confirmed dialog, overwritten with the tab
// printed, 0 for a grouped bill. A cancelled dialog returns false and leaves it as it was.
bool ImprimirConta(qint32 &Lancamento, bool Fixo)
{
    T_fmDSPreVendasImprimirConta dialogo(nullptr);
    // Both members must be set before exec(), because the handlers that run while the dialog opens
    // read them.
    dialogo.Lancamento = Lancamento;
    // Without a positive launch there is no tab to hold on to, so Fixo is dropped and the tab can
    // be typed.
    dialogo.Fixo = Fixo && Lancamento > 0;
    dialogo.exec();
    if (!dialogo.Confirmed) return false;
    Lancamento = dialogo.LancamentoImpresso();
    return true;
}

} // namespace fmDSPreVendasImprimirConta

T_fmDSPreVendasImprimirConta::T_fmDSPreVendasImprimirConta(QWidget *parent)
    : T_dt(parent), comanda_(std::make_unique<TInfoLancamento>())
{
    setObjectName(QStringLiteral("fmDSPreVendasImprimirConta"));
    setWindowTitle(QStringLiteral("Imprimir Conta"));
    CloseAfterOK = true;
    // The way of counting guests is read once and kept, so the controls hidden here and the rules
    // applied later by the handlers agree for the life of the dialog.
    modo_ = Funcoes::ContarOsClientes2();

    TMemTable *t = tbParametros;
    auto campo = [t](const QString &nome, TFieldType tipo, int tamanho = 0) {
        t->AddFieldDef(nome, tipo, tamanho, false);
        return t->AddField(nome, tipo, fkData, tamanho);
    };
    TField *atendimento = campo(icAtendimento, TFieldType::Integer);
    atendimento->DisplayFormat = QStringLiteral("#000");
    atendimento->EditFormat = QStringLiteral("#0");
    atendimento->ValidChars = QStringLiteral("0123456789*");   // "*" lists the open tabs
    campo(icAnalitica, TFieldType::Boolean);
    campo(icTotal, TFieldType::BCD)->DisplayFormat = QStringLiteral(",0.00");
    campo(icTaxaDeServico, TFieldType::Boolean);
    TField *percentual = campo(icDescontoPercentual, TFieldType::BCD);
    percentual->DisplayFormat = QStringLiteral("0.00");
    percentual->MinValue = 0;
    percentual->MaxValue = 100;
    TField *desconto = campo(icDesconto, TFieldType::BCD);
    desconto->DisplayFormat = QStringLiteral(",0.00");
    campo(icVendedor, TFieldType::Integer);
    // The range 0 to 255 is also what lets tbParametrosBeforePost() cast the counts to quint8
    // without losing anything.
    for (const QString &nome : {icPessoas, icHomens, icMulheres, icCriancas}) {
        TField *f = campo(nome, TFieldType::Smallint);
        f->MinValue = 0;
        f->MaxValue = 255;   // kept in a byte of the tab
    }
    campo(icMotivo, TFieldType::String, 255);

    // The typed text is handled whole by carregaAtendimento(), which sets the field itself; a
    // plain number conversion would not know "*" or load the tab.
    atendimento->OnSetText = [this](TField *f, const QString &texto) { carregaAtendimento(f, texto); };
    // A discount equal to the total passes; one cent more is refused. The check reads the total
    // field, so the total has to be in place before a discount is set.
    desconto->OnValidate = [this](TField *f) {
        if (f->AsCurrency() > tbParametros->FieldByName(icTotal)->AsCurrency())
            Funcoes::MyExcept(u8("Desculpe, o desconto não pode ser superior ao valor da conta"));
    };
    percentual->OnChange = [this](TField *) { percentualMudou(); };
    desconto->OnChange = [this](TField *) { descontoMudou(); };

    QWidget *p = pnCampos;
    auto edit = [this, p](TDBEdit *ed, const char *nome, const QString &campo) {
        ed->setObjectName(QString::fromLatin1(nome));
        ed->SetDataSource(dsDados);
        ed->SetDataField(campo);
        return ed;
    };
    auto caixa = [this, p](const char *nome, const QString &texto, const QString &campo) {
        auto *ch = new TDBCheckBox(p);
        ch->setObjectName(QString::fromLatin1(nome));
        ch->setText(texto);
        ch->SetDataSource(dsDados);
        ch->SetDataField(campo);
        return ch;
    };
    edAtendimento = edit(new TDBNumericEdit(p), "edAtendimento", icAtendimento);
    chAnalitica = caixa("chAnalitica", u8("&Analítica"), icAnalitica);
    edTotal = edit(new TDBNumericEdit(p), "edTotal", icTotal);
    edTotal->SetReadOnly(true);
    chTaxaDeServico = caixa("chTaxaDeServico", u8("&Taxa de serviço"), icTaxaDeServico);
    edDescontoPercentual = edit(new TDBNumericEdit(p), "edDescontoPercentual", icDescontoPercentual);
    edDesconto = edit(new TDBNumericEdit(p), "edDesconto", icDesconto);
    edVendedor = edit(new TDBNumericEdit(p), "edVendedor", icVendedor);
    // Shares the field of edVendedor, so a code typed there and a name picked here are the same
    // value.
    lcVendedor = new TDBLookupComboBox(p);
    lcVendedor->setObjectName(QStringLiteral("lcVendedor"));
    lcVendedor->SetDataSource(dsDados);
    lcVendedor->SetDataField(icVendedor);
    edPessoas = edit(new TDBNumericEdit(p), "edPessoas", icPessoas);
    edHomens = edit(new TDBNumericEdit(p), "edHomens", icHomens);
    edMulheres = edit(new TDBNumericEdit(p), "edMulheres", icMulheres);
    edCriancas = edit(new TDBNumericEdit(p), "edCriancas", icCriancas);
    edMotivo = edit(new TDBEdit(p), "edMotivo", icMotivo);

    // The buddy gives the label's & shortcut its target, so the edits must exist before their
    // labels are made.
    auto rotulo = [p](const char *nome, const QString &texto, QWidget *buddy) {
        auto *l = new QLabel(texto, p);
        l->setObjectName(QString::fromLatin1(nome));
        l->setBuddy(buddy);
        return l;
    };
    auto *grade = new QGridLayout;
    grade->addWidget(rotulo("lbAtendimento", u8("&Atendimento:"), edAtendimento), 0, 0);
    grade->addWidget(edAtendimento, 0, 1);
    grade->addWidget(chAnalitica, 0, 2, 1, 2);
    grade->addWidget(rotulo("lbTotal", u8("Sub-total:"), edTotal), 1, 0);
    grade->addWidget(edTotal, 1, 1);
    grade->addWidget(chTaxaDeServico, 1, 2, 1, 2);
    grade->addWidget(rotulo("lbDesconto", u8("&Desconto:"), edDescontoPercentual), 2, 0);
    grade->addWidget(edDescontoPercentual, 2, 1);
    grade->addWidget(new QLabel(QStringLiteral("%"), p), 2, 2);
    grade->addWidget(edDesconto, 2, 3);
    grade->addWidget(rotulo("lbVendedor", u8("&Responsável:"), edVendedor), 3, 0);
    grade->addWidget(edVendedor, 3, 1);
    grade->addWidget(lcVendedor, 3, 2, 1, 2);
    grade->addWidget(rotulo("lbPessoas", u8("Pe&ssoas:"), edPessoas), 4, 0);
    grade->addWidget(edPessoas, 4, 1);
    auto *detalhes = new QHBoxLayout;
    for (auto [nome, texto, ed] : {std::tuple{"lbHomens", "&Homens:", edHomens}, {"lbMulheres", "M&ulheres:", edMulheres},
                                   {"lbCriancas", "&Crianças:", edCriancas}}) {
        detalhes->addWidget(rotulo(nome, u8(texto), ed));
        detalhes->addWidget(ed);
    }
    grade->addLayout(detalhes, 5, 0, 1, 4);
    grade->addWidget(rotulo("lbMotivo", u8("M&otivo da reimpressão"), edMotivo), 6, 0, 1, 4);
    grade->addWidget(edMotivo, 7, 0, 1, 4);
    grade->setColumnStretch(3, 1);
    grade->setRowStretch(8, 1);
    // QWidget::setLayout() does not replace a layout that is already installed, so the inherited
    // one has to be deleted first.
    delete p->layout();
    p->setLayout(grade);
    // guests counted as a total have no men, women and children to show
    if (modo_ != icContaDetalhada)
        for (QWidget *w : {static_cast<QWidget *>(edHomens), static_cast<QWidget *>(edMulheres),
                           static_cast<QWidget *>(edCriancas)})
            w->setVisible(false), w->setEnabled(false);
    // Finds the labels by the object names given through rotulo(). The result is used without a
    // null test, so a label renamed there must be renamed here too.
    for (const char *nome : {"lbHomens", "lbMulheres", "lbCriancas"})
        if (modo_ != icContaDetalhada) findChild<QWidget *>(QString::fromLatin1(nome))->setVisible(false);

    QWidget *ordem[] = {edAtendimento, chAnalitica, chTaxaDeServico, edDescontoPercentual, edDesconto, edVendedor,
                        lcVendedor,    edPessoas,   edHomens,        edMulheres,           edCriancas, edMotivo};
    // Chains the controls pairwise in typing order. edTotal is left out of the chain and takes no
    // focus, since it is for reading.
    for (size_t i = 1; i < std::size(ordem); ++i) setTabOrder(ordem[i - 1], ordem[i]);
    edTotal->setFocusPolicy(Qt::NoFocus);

    // A null field stands for a change of the whole record and makes atualizaControles() do a full
    // pass.
    connect(dsDados, &TDataSource::dataChanged, this, [this](TField *f) { atualizaControles(f); });
}

// Qt would drop this connection by itself only in the QObject destructor, after comanda_ is gone.
// Cutting it here keeps a late data change from running atualizaControles() on destroyed members.
T_fmDSPreVendasImprimirConta::~T_fmDSPreVendasImprimirConta() { disconnect(dsDados, nullptr, this, nullptr); }

// Tells ImprimirConta() what was printed: the code of the loaded tab, which can differ from the
// one the caller proposed, or 0 for a group.
qint32 T_fmDSPreVendasImprimirConta::LancamentoImpresso() const { return agrupada() ? 0 : comanda_->Codigo; }

// Example: 12.5 % of 80.00 is 125000 * 800000 / 1000000 = 100000, that is 10.00. The integer
// division drops what is below a ten-thousandth before MyTrunc works on two decimals.
Currency T_fmDSPreVendasImprimirConta::DescontoDoPercentual(Currency Percentual, Currency Total)
{
    // both in ten-thousandths: the product over 100 % gives ten-thousandths of the value
    return Funcoes::MyTrunc(2, Currency::fromRaw(Percentual.raw() * Total.raw() / 1000000));
}

// Example: 5.00 of 30.00 is 50000 * 1000 / 300000 = 166 with a remainder, so 167 tenths, 16.7 %.
// Rounding up means the percentage shown is not below the real one, but it does not convert back
// exactly: 16.7 % of 30.00 is 5.01.
Currency T_fmDSPreVendasImprimirConta::PercentualDoDesconto(Currency Desconto, Currency Total)
{
    // Avoids the division by zero: without a positive total the discount counts as the whole bill.
    if (Total.raw() <= 0) return Currency(100);
    // tenths of a per cent, rounded up
    const qint64 num = Desconto.raw() * 1000, den = Total.raw();
    qint64 decimos = num / den + (num % den > 0 ? 1 : 0);
    // Keeps the answer within 0 and 100 %, the range the percentage field accepts.
    decimos = std::clamp<qint64>(decimos, 0, 1000);
    // One tenth of a per cent is 1000 in the raw ten-thousandths of Currency.
    return Currency::fromRaw(decimos * 1000);
}

void T_fmDSPreVendasImprimirConta::FormCreate()
{
    T_dt::FormCreate();
    // When the data module is not a T_dmDefault the list gets no source here; haGarcons() answers
    // false for a missing source, and the waiter is then not asked.
    if (auto *dados = qobject_cast<T_dmDefault *>(T_dmVendas::dmVendas())) {
        lcVendedor->SetListSource(dados->dsGarcons);
        lcVendedor->SetKeyField(QString::fromUtf8("Código"));
        lcVendedor->SetListField(QStringLiteral("Nome"));
    }
}

void T_fmDSPreVendasImprimirConta::FormShow()
{
    // A group has no single tab in comanda_, so the two facts the controls depend on are collected
    // from the marked tabs. This must come before atualizaControles(), which reads both flags.
    if (agrupada()) {
        // what the marked tabs ask of the grouped bill
        jaImpressa_ = temCasa_ = false;
        DataBase::TConsultaAvulsa q(u8("SELECT Código, Status, Tipo, Vendedor FROM Lançamentos WHERE "
                                       "(DataDeEmissão IS NULL) AND (ConexãoDaEmissão = :C)"),
                                    QVariantList{Funcoes::InfoSessao().Sessao});
        // The flags are only ever raised: one tab already printed is enough to ask for a reason,
        // and one tab served in the house is enough to ask for a waiter.
        for (q->First(); !q->Eof(); q->Next()) {
            if (q->FieldByName(QStringLiteral("Status"))->AsInteger() & icContaImpressa) jaImpressa_ = true;
            if (icNaCasa(Constantes::TipoToFormaDeAtendimento(q->FieldByName(QStringLiteral("Tipo"))->AsInteger())))
                temCasa_ = true;
        }
    }
    T_dt::FormShow();
    atualizaControles(nullptr);
}

void T_fmDSPreVendasImprimirConta::tbParametrosAfterInsert(TDataSet *d)
{
    T_dt::tbParametrosAfterInsert(d);
    // The group's 0 is stored as a plain value, while a fixed tab goes in as text so that it takes
    // the same path as a typed one and loads comanda_.
    if (agrupada()) d->FieldByName(icAtendimento)->SetAsInteger(0);
    else if (Fixo) d->FieldByName(icAtendimento)->SetText(QString::number(Lancamento));
    d->FieldByName(icAnalitica)->SetAsBoolean(false);
    d->FieldByName(icTaxaDeServico)->SetAsBoolean(true);
}

// The 0 for no loaded tab is what closes the controls that depend on the kind of service.
int T_fmDSPreVendasImprimirConta::forma() const
{
    return comanda_->Codigo > 0 ? Constantes::TipoToFormaDeAtendimento(comanda_->Tipo) : 0;
}

// Opens the waiters' list when it is still closed, so the first call may run a query. The waiter
// is a required field where it is enabled, and an empty list would leave nothing to choose.
bool T_fmDSPreVendasImprimirConta::haGarcons() const
{
    TDataSource *lista = lcVendedor->ListSource();
    TDataSet *d = lista ? lista->DataSet() : nullptr;
    if (!d) return false;
    if (!d->Active()) d->Open();
    return !d->IsEmpty();
}

// The text typed for the tab: "*" chooses among the open tabs, a number is a service number
// or a launch code, empty clears. The tab must take a change; its total, discount, service
// charge, waiter and guests are proposed.
void T_fmDSPreVendasImprimirConta::carregaAtendimento(TField *Campo, const QString &Texto)
{
    *comanda_ = TInfoLancamento();
    // comanda_ has just been emptied, so leaving by an empty text, a cancelled choice or an
    // exception cannot keep the former tab; tbParametrosBeforePost() then finds Codigo 0 and
    // refuses the record.
    const QString texto = Texto.trimmed();
    if (texto.isEmpty()) {
        Campo->Clear();
        return;
    }
    qint32 numero = 0;
    if (texto == u"*") {
        const QVariant escolha = fmDLLookup::LookupResult(
            edAtendimento, u8("Lançamentos"), {}, {}, u8("Código;Atendimento;DataDaInclusão"), {},
            u8("Lançamento:\"DF=#,#00,000\";Atendimento:\"DF=#000\";Abertura:\"DF=dd/mm/yyyy hh:nn"),
            u8("(DataDeEmissão IS NULL) AND (Tipo BETWEEN 16 AND 64)"));
        // Leaving the list without a choice aborts the entry, so no number is looked up.
        if (Funcoes::VarIsNullOrEmpty(escolha)) throw EAbort();
        // The first column asked of the list is the code, so a choice from it is looked up by
        // launch code and not by service number.
        numero = escolha.toList().value(0).toInt();
    } else {
        numero = Campo->Convert(texto).toInt();
    }
    // Loaded into a local record and copied to comanda_ after the checks, so a check that throws
    // leaves comanda_ empty. The tab must exist, not be deleted and still be open.
    TInfoLancamento comanda;
    if (!FuncoesGrava::GetLancamento(numero, comanda, false))
        FuncoesForm::FieldValidateError(Campo, u8("Desculpe, ") + FuncoesGerais::DescricaoDoAtendimento(numero)
                                                   + u8(" não está disponível, por favor confira a sua existência."));
    FuncoesCaixa::ValidaLancamento(edAtendimento, comanda,
                                   FuncoesCaixa::vlExiste | FuncoesCaixa::vlNaoExcluido | FuncoesCaixa::vlAberto);
    *comanda_ = comanda;
    // Shows the service number where the tab has one, otherwise its launch code, whichever of the
    // two was typed. Setting the value, not the text, keeps this handler from being entered again.
    Campo->SetValue(comanda.Atendimento != 0 ? comanda.Atendimento : comanda.Codigo);

    TDataSet *d = tbParametros;
    // Must precede the discount below: its validation compares with this total, and
    // descontoMudou() takes the percentage from it.
    d->FieldByName(icTotal)->SetAsCurrency(FuncoesCaixa::TotalDoLancamento(comanda.Codigo, 0, false, false));
    TField *desconto = d->FieldByName(icDesconto);
    // A zero discount is stored as null, which leaves the percentage empty and lets ControlEnter()
    // propose the customer type's discount.
    if (comanda.Abatimento.isZero()) desconto->Clear();
    else desconto->SetAsCurrency(comanda.Abatimento);
    d->FieldByName(icTaxaDeServico)->SetAsBoolean(comanda.Status & icComServico);

    qint32 vendedor = comanda.Vendedor;
    if (vendedor == 0 && icNaCasa(forma())) {
        // the one waiter of the tab's rounds, when there is exactly one
        DataBase::TConsultaAvulsa q(u8("SELECT DISTINCT Vendedor FROM Pedidos WHERE (Lançamento = :L) AND (Natureza = -1)"),
                                    QVariantList{comanda.Codigo});
        // Rounds by waiters 7 and 7 propose 7; rounds by 7 and 9 give two rows and propose nobody.
        if (q->RecordCount() == 1) vendedor = q->FieldByName(QStringLiteral("Vendedor"))->AsInteger();
    }
    if (vendedor > 0) d->FieldByName(icVendedor)->SetAsInteger(vendedor);

    if (modo_ != 0) {
        // The sum serves both ways of counting, because a count taken as a total is handed over
        // entirely in Homens by tbParametrosBeforePost().
        d->FieldByName(icPessoas)->SetAsInteger(comanda.Homens + comanda.Mulheres + comanda.Criancas);
        if (modo_ == icContaDetalhada) {
            d->FieldByName(icHomens)->SetAsInteger(comanda.Homens);
            d->FieldByName(icMulheres)->SetAsInteger(comanda.Mulheres);
            d->FieldByName(icCriancas)->SetAsInteger(comanda.Criancas);
        }
    }
}

// A percentage gives the value; a value typed afterwards adjusts the percentage. Each change
// made here leaves the other side alone.
void T_fmDSPreVendasImprimirConta::percentualMudou()
{
    // Without this flag each side would recompute the other. A discount typed as 5.00 on 30.00
    // gives 16.7 %, and that percentage would turn the typed value into 5.01. The rollback object
    // clears the flag on an exception too.
    if (sincronizando_) return;
    const QScopedValueRollback<bool> guarda(sincronizando_, true);
    TField *percentual = tbParametros->FieldByName(icDescontoPercentual);
    TField *desconto = tbParametros->FieldByName(icDesconto);
    // No percentage and 0 % are the same: the value becomes null, not zero.
    if (percentual->IsNull() || percentual->AsCurrency().isZero()) desconto->Clear();
    else
        desconto->SetAsCurrency(
            DescontoDoPercentual(percentual->AsCurrency(), tbParametros->FieldByName(icTotal)->AsCurrency()));
}

void T_fmDSPreVendasImprimirConta::descontoMudou()
{
    if (sincronizando_) return;
    const QScopedValueRollback<bool> guarda(sincronizando_, true);
    TField *percentual = tbParametros->FieldByName(icDescontoPercentual);
    TField *desconto = tbParametros->FieldByName(icDesconto);
    // The reverse of percentualMudou(): a value of zero removes the percentage as well.
    if (desconto->IsNull() || desconto->AsCurrency().isZero()) percentual->Clear();
    else
        percentual->SetAsCurrency(
            PercentualDoDesconto(desconto->AsCurrency(), tbParametros->FieldByName(icTotal)->AsCurrency()));
}

// Which controls may be typed, as the tab and the values change.
void T_fmDSPreVendasImprimirConta::atualizaControles(TField *Campo)
{
    // Enabling and disabling controls can itself raise data changes; the flag keeps them from
    // starting a pass inside this one. Before the record is open there are no values to decide by.
    if (atualizando_ || !tbParametros->Active()) return;
    const QScopedValueRollback<bool> guarda(atualizando_, true);
    const QString nome = Campo ? Campo->FieldName() : QString();
    const bool tudo = !Campo;
    const bool contados = modo_ != 0;
    const bool descontos = Funcoes::PermiteDescontos();
    // There may be no cash device at all, which counts as a closed register. For a single tab the
    // percentage can be typed only with discounts allowed and the register open.
    TInterfaceDoCaixa *caixa = ImpressoraDoCaixa::Atual();
    const bool caixaAberto = caixa && caixa->CaixaAberto();
    edTotal->setEnabled(false);

    if (agrupada()) {
        // What a grouped bill may take depends on the flags from FormShow() and not on typed
        // values, so changes of a single field need no work.
        if (!tudo) return;
        CtrlAccess({edAtendimento, chTaxaDeServico, edDesconto, chAnalitica, edPessoas, edHomens, edMulheres, edCriancas},
                   false, FuncoesForm::caKeepValues);
        // the grouped bill carries no discount of its own
        CtrlAccess({edDescontoPercentual}, false);
        const bool garcom = temCasa_ && haGarcons();
        CtrlAccess({edVendedor, lcVendedor}, garcom, FuncoesForm::caKeepValues | FuncoesForm::caRequired);
        CtrlAccess({edMotivo}, jaImpressa_, FuncoesForm::caRequired);
        return;
    }

    if (tudo) {
        CtrlAccess({edAtendimento}, !Fixo, FuncoesForm::caKeepValues);
        if (!contados) CtrlAccess({edPessoas}, false);
        if (modo_ != icContaDetalhada) CtrlAccess({edHomens, edMulheres, edCriancas}, false);
        CtrlAccess({edDescontoPercentual}, descontos && caixaAberto);
    }
    // The value opens once there is a percentage other than zero: typing 10 % fills the value and
    // lets it be adjusted, which then corrects the percentage.
    if (tudo || nome == icDescontoPercentual) {
        TField *percentual = tbParametros->FieldByName(icDescontoPercentual);
        CtrlAccess({edDesconto}, descontos && !percentual->IsNull() && !percentual->AsCurrency().isZero());
    }
    if (tudo || nome == icAtendimento) {
        const int f = forma();
        bool servico = false;
        // The service charge can be changed when four things hold: a tab is loaded, the
        // configuration lets it be waived, the user has the right, and the tab's kind of service
        // has such a charge. The last is looked up after the others have passed.
        if (f > 0 && Funcoes::DispensaTaxaDeServico() && TDireitos::UserAccess(QStringLiteral("opVendasTxs"))) {
            FuncoesInfo::TInfoTipoAtendimento tipo;
            FuncoesInfo::GetInfoTipoAtendimento(f, tipo);
            servico = tipo.TaxaDeServico;
        }
        CtrlAccess({chTaxaDeServico}, servico, FuncoesForm::caKeepValues | FuncoesForm::caRequired);
        CtrlAccess({edVendedor, lcVendedor}, icNaCasa(f) && haGarcons(),
                   FuncoesForm::caKeepValues | FuncoesForm::caRequired);
        if (contados)
            CtrlAccess({edPessoas}, f == icMesa || f == icApartamento,
                       FuncoesForm::caKeepValues | FuncoesForm::caRequired);
        // A reason is required when the loaded tab's bill was printed before.
        CtrlAccess({edMotivo}, (comanda_->Status & icContaImpressa) != 0, FuncoesForm::caRequired);
    }
    if (modo_ == icContaDetalhada) {
        const auto valor = [this](const QString &n) { return tbParametros->FieldByName(n)->AsInteger(); };
        // Each guest field opens while guests are left for it. With 4 guests, 4 men close women
        // and children; 2 men and 1 woman leave 1, so children stay open. This runs on a change of
        // any field, since all three counts take part.
        const int pessoas = valor(icPessoas), homens = valor(icHomens), mulheres = valor(icMulheres);
        CtrlAccess({edHomens}, pessoas > 0, FuncoesForm::caKeepValues);
        CtrlAccess({edMulheres}, pessoas - homens > 0, FuncoesForm::caKeepValues);
        CtrlAccess({edCriancas}, pessoas - homens - mulheres > 0, FuncoesForm::caKeepValues);
    }
}

// Entering an empty field proposes: the caller's tab; for a guest edit the guests not yet
// counted; for the percentage the customer type's discount. Each proposal is selected, so that
// typing replaces it and Enter takes it.
void T_fmDSPreVendasImprimirConta::ControlEnter(QWidget *Sender)
{
    T_dt::ControlEnter(Sender);
    // Proposals write to fields, which needs a record in edit or insert state.
    if (!tbParametros->isEditing()) return;
    auto *ed = qobject_cast<TDBEdit *>(Sender);
    if (!ed || !ed->Field()) return;
    TField *f = ed->Field();
    const bool convidados = ed == edHomens || ed == edMulheres || ed == edCriancas;
    // a guest count read from the tab as 0 is as good as empty
    if (convidados ? f->AsInteger() != 0 : (!f->IsNull() || !ed->text().isEmpty())) return;
    if (ed == edAtendimento) {
        if (Lancamento <= 0) return;
        // Entered as text, so the proposed tab is loaded at once like a typed one.
        f->SetText(QString::number(Lancamento));
    } else if (convidados) {
        // Takes the other two counts from the total: of 5 guests with 2 men and no children,
        // entering women proposes 3. With nobody left to count, nothing is proposed.
        int resto = tbParametros->FieldByName(icPessoas)->AsInteger();
        for (const QString &nome : {icHomens, icMulheres, icCriancas})
            if (nome != f->FieldName()) resto -= tbParametros->FieldByName(nome)->AsInteger();
        if (resto <= 0) return;
        f->SetAsInteger(resto);
    } else if (ed == edDescontoPercentual) {
        const qint32 cliente = comanda_->Cliente.toInt();
        // A discount already on the tab is not replaced by the customer type's, and a tab without
        // a customer has no type to ask.
        if (cliente <= 0 || !comanda_->Abatimento.isZero()) return;
        FuncoesInfo::TInfoFavorecido info;
        FuncoesInfo::GetInfoCliente(comanda_->Cliente, info);
        FuncoesInfo::TInfoTipoDeCliente tipo;
        FuncoesInfo::GetInfoTipoDeCliente(info.TipoDeCliente, tipo);
        if (tipo.Desconto <= 0) return;
        // Setting the percentage also fills the discount value, through percentualMudou().
        f->SetAsCurrency(Currency::fromDouble(tipo.Desconto));
    } else {
        return;
    }
    ed->selectAll();
}

// The last gate before printing: the checks and the authorisation come first and ImprimaConta()
// last, so a refusal by exception prints nothing and stops the post.
void T_fmDSPreVendasImprimirConta::tbParametrosBeforePost(TDataSet *d)
{
    T_dt::tbParametrosBeforePost(d);
    // A number in the field is not enough; comanda_ must hold a loaded tab. A grouped bill has
    // none and skips the test.
    if (!agrupada() && comanda_->Codigo == 0)
        FuncoesForm::FieldValidateError(d->FieldByName(icAtendimento), u8("Desculpe, lançamento não encontrado."));
    const Currency desconto = d->FieldByName(icDesconto)->AsCurrency();
    const Currency total = d->FieldByName(icTotal)->AsCurrency();

    DialogosDoAtendimento::TConta conta;
    if (desconto > Currency()) {
        // the supervisor sees the tab and the discount asked for
        QString descricao;
        FuncoesCaixa::DescricaoDoLancamento2(descricao, FuncoesRestaurante::ColunasDoCaixa(), comanda_->Codigo);
        if (!descricao.isEmpty() && !descricao.endsWith(u'\n')) descricao += u'\n';
        const QString mensagem =
            descricao + u8("DESCONTO:\n")
            + Funcoes::FormatFloat(QStringLiteral("0.00"), PercentualDoDesconto(desconto, total).toDouble()) + u8("% ")
            + QLocale().currencySymbol(QLocale::CurrencySymbol) + u' '
            + Funcoes::PadL(Funcoes::FormatFloat(QStringLiteral(",0.00;(,0.00);-"), desconto.toDouble()), 10) + u'\n';
        fmDLSenha::TAutorizacao autorizacao;
        // Without the authorisation the post is aborted, so a bill with a discount is not printed.
        if (!fmDLSenha::SabeDaSenha(u8("Lançamentos"), QStringLiteral("Desconto"), mensagem, QStringLiteral("opVendasDsc"),
                                    autorizacao))
            throw EAbort();
        // written with the bill, under the logged-in user
        autorizacao.Usuario.clear();
        conta.Autorizacao = autorizacao;
    }

    const auto valor = [d](const QString &nome) { return d->FieldByName(nome)->AsInteger(); };
    if (modo_ == icContaDetalhada) {
        // The parts must add up exactly: 4 guests with 2 men and 1 woman are refused until the
        // fourth is counted.
        if (valor(icHomens) + valor(icMulheres) + valor(icCriancas) != valor(icPessoas))
            FuncoesForm::FieldValidateError(
                d->FieldByName(icHomens),
                u8("Perdão, não é possível validar os dados pois o campo 'Pessoas' deve ser igual à soma dos campos "
                   "'Homens', 'Mulheres' e 'Crianças'."));
        conta.Homens = quint8(valor(icHomens));
        conta.Mulheres = quint8(valor(icMulheres));
        conta.Criancas = quint8(valor(icCriancas));
    } else if (modo_ != 0) {
        // A count taken as a total travels in Homens alone; carregaAtendimento() adds the three
        // counts and so reads it back as the number of guests.
        conta.Homens = quint8(valor(icPessoas));
    }

    // A group is sent as launch 0, with -1 for the percentage and an empty discount, whatever the
    // fields hold.
    conta.Lancamento = agrupada() ? 0 : comanda_->Codigo;
    conta.Detalhado = d->FieldByName(icAnalitica)->AsBoolean();
    conta.Mensagem = Funcoes::MensagemPromocional2();
    conta.PercentualDeDesconto = agrupada() ? -1 : d->FieldByName(icDescontoPercentual)->AsCurrency().toDouble();
    conta.Desconto = agrupada() ? Currency() : desconto;
    conta.ComTaxaDeServico = d->FieldByName(icTaxaDeServico)->AsBoolean();
    conta.Final = true;
    conta.Motivo = d->FieldByName(icMotivo)->AsString();
    conta.Vendedor = valor(icVendedor);
    // Printing happens while the record is being posted, so an exception from it also keeps the
    // post from completing.
    DialogosDoAtendimento::ImprimaConta(conta);
}
