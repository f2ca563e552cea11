#include "tabs/fmDSPreVendasPessoas.h"

#include "cash/FuncoesCaixaValidacao.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSet.h"
#include "core/values/Exception.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaLancamentos.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "tabs/FuncoesRestaurante.h"

#include <QtCore/QScopedValueRollback>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

using FuncoesGrava::TInfoLancamento;

namespace {

const QString psAtendimento = QStringLiteral("Atendimento");
const QString psPessoas = QStringLiteral("Pessoas");
const QString psHomens = QStringLiteral("Homens");
const QString psMulheres = QStringLiteral("Mulheres");
const QString psCriancas = QString::fromUtf8("Crianças");

// Guest-counting modes.
constexpr qint16 ContaDetalhada = 1;   // men, women and children
constexpr qint16 ContaTotal = 3;       // a total, kept with the men

} // namespace

namespace fmDSPreVendasPessoas {

bool InformeAsPessoas(qint32 Lancamento)
{
    T_fmDSPreVendasPessoas dialogo(nullptr);
    dialogo.Lancamento = Lancamento;
    dialogo.exec();
    return dialogo.Confirmed;
}

} // namespace fmDSPreVendasPessoas

T_fmDSPreVendasPessoas::T_fmDSPreVendasPessoas(QWidget *parent)
    : T_fmDT(parent), comanda_(std::make_unique<TInfoLancamento>())
{
    setObjectName(QStringLiteral("fmDSPreVendasPessoas"));
    setWindowTitle(QStringLiteral("Pessoas"));
    CloseAfterOK = true;
    modo_ = Funcoes::ContarOsClientes2();

    TMemTable *t = tbParametros;
    auto campo = [t](const QString &nome, TFieldType tipo, bool obrigatorio) {
        t->AddFieldDef(nome, tipo, 0, obrigatorio);
        TField *f = t->AddField(nome, tipo, fkData);
        f->Required = obrigatorio;
        return f;
    };
    TField *atendimento = campo(psAtendimento, TFieldType::Integer, true);
    atendimento->DisplayFormat = QStringLiteral("#000");
    atendimento->EditFormat = QStringLiteral("#0");
    atendimento->ValidChars = QStringLiteral("0123456789*");   // "*" lists the open tabs
    // each count is kept in a byte of the tab
    for (TField *f : {campo(psPessoas, TFieldType::Smallint, true), campo(psHomens, TFieldType::Smallint, false),
                      campo(psMulheres, TFieldType::Smallint, false), campo(psCriancas, TFieldType::Smallint, false)}) {
        f->MinValue = 0;
        f->MaxValue = 255;
    }
    atendimento->OnSetText = [this](TField *f, const QString &texto) { carregaAtendimento(f, texto); };

    QWidget *p = pnCampos;
    auto edit = [this, p](const char *nome, const QString &campo) {
        auto *ed = new TDBNumericEdit(p);
        ed->setObjectName(QString::fromLatin1(nome));
        ed->SetDataSource(dsDados);
        ed->SetDataField(campo);
        return ed;
    };
    edAtendimento = edit("edAtendimento", psAtendimento);
    edPessoas = edit("edPessoas", psPessoas);
    edHomens = edit("edHomens", psHomens);
    edMulheres = edit("edMulheres", psMulheres);
    edCriancas = edit("edCriancas", psCriancas);
    auto rotulo = [p](const char *nome, const QString &texto, QWidget *buddy) {
        auto *l = new QLabel(texto, p);
        l->setObjectName(QString::fromLatin1(nome));
        l->setBuddy(buddy);
        return l;
    };
    lbHomens = rotulo("lbHomens", u8("&Homens:"), edHomens);
    lbMulheres = rotulo("lbMulheres", u8("&Mulheres:"), edMulheres);
    lbCriancas = rotulo("lbCriancas", u8("C&rianças:"), edCriancas);

    auto *grade = new QGridLayout;
    grade->addWidget(rotulo("lbAtendimento", u8("Atendimento:"), edAtendimento), 0, 0);
    grade->addWidget(edAtendimento, 0, 1);
    grade->addWidget(rotulo("lbPessoas", u8("Pe&ssoas:"), edPessoas), 1, 0);
    grade->addWidget(edPessoas, 1, 1);
    grade->addWidget(lbHomens, 2, 0);
    grade->addWidget(edHomens, 2, 1);
    grade->addWidget(lbMulheres, 3, 0);
    grade->addWidget(edMulheres, 3, 1);
    grade->addWidget(lbCriancas, 4, 0);
    grade->addWidget(edCriancas, 4, 1);
    grade->setColumnStretch(2, 1);
    grade->setRowStretch(5, 1);
    delete p->layout();
    p->setLayout(grade);
    setTabOrder(edAtendimento, edPessoas);
    setTabOrder(edPessoas, edHomens);
    setTabOrder(edHomens, edMulheres);
    setTabOrder(edMulheres, edCriancas);
    buOK->setDefault(true);

    // a total has no men, women and children to show
    if (modo_ == ContaTotal)
        for (QWidget *w : std::initializer_list<QWidget *>{lbHomens, edHomens, lbMulheres, edMulheres, lbCriancas, edCriancas})
            w->hide();
    CtrlEnabledRule = [this, base = CtrlEnabledRule](QWidget *c, TField *f, bool &decidiu) {
        if (base) base(c, f, decidiu);
        if (!permitido(c)) {
            c->setEnabled(false);
            decidiu = true;
        }
    };
    connect(dsDados, &TDataSource::dataChanged, this, [this](TField *f) {
        if (!f || f->FieldName() == psAtendimento || f->FieldName() == psPessoas || f->FieldName() == psHomens
            || f->FieldName() == psMulheres)
            atualizaControles();
    });
}

T_fmDSPreVendasPessoas::~T_fmDSPreVendasPessoas() { disconnect(dsDados, nullptr, this, nullptr); }

void T_fmDSPreVendasPessoas::FormShow()
{
    T_fmDT::FormShow();
    atualizaControles();
}

void T_fmDSPreVendasPessoas::tbParametrosAfterInsert(TDataSet *d)
{
    T_fmDT::tbParametrosAfterInsert(d);
    if (Lancamento != 0) d->FieldByName(psAtendimento)->SetText(QString::number(Lancamento));
}

// The text typed for the tab: "*" chooses among the open tabs, a number is a service number
// or a launch code, empty clears. The tab must be able to take a change; the field then shows
// its service number (the number typed when the tab has none).
void T_fmDSPreVendasPessoas::carregaAtendimento(TField *Campo, const QString &Texto)
{
    const QString texto = Texto.trimmed();
    if (texto.isEmpty()) {
        *comanda_ = TInfoLancamento();
        Campo->Clear();
        return;
    }
    TInfoLancamento comanda;
    const qint32 numero = FuncoesRestaurante::ComandaDigitada(edAtendimento, Campo, texto, comanda);
    *comanda_ = comanda;
    Campo->SetValue(comanda.Atendimento != 0 ? comanda.Atendimento : numero);
}

// Which fields may be typed: the tab once loaded is fixed; a total has no details; men, women
// and children are open only while the people not yet counted leave room for them.
bool T_fmDSPreVendasPessoas::permitido(QWidget *Controle) const
{
    if (Controle == edAtendimento) return comanda_->Codigo == 0;
    const bool detalhe = Controle == edHomens || Controle == edMulheres || Controle == edCriancas;
    if (!detalhe) return true;
    if (modo_ != ContaDetalhada || !tbParametros->Active()) return false;
    const auto valor = [this](const QString &nome) { return tbParametros->FieldByName(nome)->AsInteger(); };
    int resto = valor(psPessoas);
    if (Controle == edHomens) return resto > 0;
    resto -= valor(psHomens);
    if (Controle == edMulheres) return resto > 0;
    return resto - valor(psMulheres) > 0;
}

// The fields follow the rule as the values change; a detail closed while the row is edited is
// emptied.
void T_fmDSPreVendasPessoas::atualizaControles()
{
    if (atualizando_ || !tbParametros->Active()) return;
    const QScopedValueRollback<bool> guarda(atualizando_, true);
    CtrlAccess({edAtendimento}, true, FuncoesForm::caKeepValues);
    for (QWidget *ed : std::initializer_list<QWidget *>{edHomens, edMulheres, edCriancas})
        CtrlAccess({ed}, permitido(ed), quint8(modo_ == ContaDetalhada ? 0 : FuncoesForm::caKeepValues));
}

// An empty detail entered while editing proposes the people not yet counted, selected, so
// that typing replaces it and Enter takes it.
void T_fmDSPreVendasPessoas::ControlEnter(QWidget *Sender)
{
    T_fmDT::ControlEnter(Sender);
    if (modo_ != ContaDetalhada || !tbParametros->isEditing()) return;
    auto *ed = qobject_cast<TDBEdit *>(Sender);
    if (!ed || (ed != edHomens && ed != edMulheres && ed != edCriancas)) return;
    TField *f = ed->Field();
    if (!f || !f->IsNull() || !ed->text().isEmpty()) return;
    int resto = tbParametros->FieldByName(psPessoas)->AsInteger();
    for (const QString &nome : {psHomens, psMulheres, psCriancas})
        if (nome != f->FieldName()) resto -= tbParametros->FieldByName(nome)->AsInteger();
    if (resto <= 0) return;
    f->SetAsInteger(resto);
    ed->selectAll();
}

void T_fmDSPreVendasPessoas::tbParametrosBeforePost(TDataSet *d)
{
    T_fmDT::tbParametrosBeforePost(d);
    const auto valor = [d](const QString &nome) { return d->FieldByName(nome)->AsInteger(); };
    const int pessoas = valor(psPessoas);
    int homens = 0, mulheres = 0, criancas = 0;
    if (modo_ == ContaDetalhada) {
        homens = valor(psHomens);
        mulheres = valor(psMulheres);
        criancas = valor(psCriancas);
        if (homens + mulheres + criancas != pessoas)
            FuncoesForm::FieldValidateError(
                d->FieldByName(psHomens),
                u8("Perdão, não é possível validar os dados pois o campo 'Pessoas' deve ser igual à soma dos campos "
                   "'Homens', 'Mulheres' e 'Crianças'."));
    } else if (modo_ == ContaTotal) {
        homens = pessoas;
    }
    if (comanda_->Codigo == 0) FuncoesForm::FieldValidateError(d->FieldByName(psAtendimento), u8("Desculpe, lançamento não encontrado."));
    GravaPessoas(*comanda_, homens, mulheres, criancas);
}

void T_fmDSPreVendasPessoas::GravaPessoas(TInfoLancamento &Comanda, int Homens, int Mulheres, int Criancas)
{
    TInfoLancamento gravada = Comanda;
    gravada.Homens = quint8(Homens);
    DataBase::TTransacao transacao;
    // The tab's guard: open and held by no station for closing, exactly one row. From here to
    // the commit the row is held, so the women and children land on the same tab.
    FuncoesGrava::SetLancamento(2, gravada, true);
    DataBase::SQLExec(u8("UPDATE Lançamentos SET Mulheres = :Mulheres, Crianças = :Criancas WHERE Código = :Codigo"),
                      QVariantList{Mulheres, Criancas, gravada.Codigo});
    transacao.Commit();
    gravada.Mulheres = quint8(Mulheres);
    gravada.Criancas = quint8(Criancas);
    Comanda = gravada;
}
