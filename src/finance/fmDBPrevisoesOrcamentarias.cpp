/*
 * Two budget screens. The first is a register form of planned monthly amounts: Realizado gathers
 * what was paid into twelve slots, the button handler writes them beside the plan, and a change of
 * row or of date basis puts the dashes back so that old results do not stay next to another plan.
 * The second is a dialog that turns its controls into one parameter record, checks the period,
 * stores the choices, and then calculates the lines, writes them to a temporary table and exports
 * them. That table is kept from run to run and handed back when the dialog is destroyed.
 */
#include "finance/fmDBPrevisoesOrcamentarias.h"

#include "cash/ControlesDoCaixa.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseSchema.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesFinanceiras.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/fmProgresso.h"

#include <QtCore/QLocale>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace fmDBPrevisoesOrcamentarias {

namespace {
// The order fixes the numbering used by Realizado, number 1 being position 0. The words are also
// the endings of column names: "Vencimento" becomes DataDeVencimento in the statement, so an entry
// cannot be reworded or translated for the screen alone.
const QStringList &basesDeData()
{
    static const QStringList bases{u"Emissão"_s, u"Vencimento"_s, u"Pagamento"_s};
    return bases;
}
} // namespace

// Sums ValorPago by the month of the chosen date. The basis moves an amount between months but
// does not widen the selection, since a payment date is required in all three cases: a launch
// issued in March and paid in May counts in March under basis 1 and in May under basis 3, and an
// unpaid account counts in neither.
QList<QVariant> Realizado(int Exercicio, const QString &Historico, int Competencia)
{
    // The list has twelve null entries from the start, so callers may index 0 to 11 whatever
    // happens, including the early return for a basis outside 1 to 3.
    QList<QVariant> meses(12);
    if (Competencia < 1 || Competencia > 3) return meses;
    // Years up to 2000 are looked up as 2001, so a row for 1999 shows the payments of 2001.
    const int ano = Exercicio <= 2000 ? 2001 : Exercicio;
    // The issue date is taken through the prefix that LPrefix supplies, while due and payment
    // dates belong to the account, alias C. Basis 2 gives C.DataDeVencimento.
    const QString coluna = (Competencia == 1 ? FuncoesFinanceiras::LPrefix() : u"C"_s) + u".DataDe"_s +
                           basesDeData().at(Competencia - 1);
    const QString mes = DataBase::SrvDatePart(u"month"_s, coluna);
    // The range runs to the end of 31 December, so a date stored with a time on that day still
    // counts. Accounts of nature 0 are left out. The month expression has to be the same text in
    // the select list and in the grouping.
    const QStringList s{
        u"SELECT"_s,
        mes + u" AS Mês, SUM(C.ValorPago) AS ValorPago"_s,
        u"FROM Contas C INNER JOIN Lançamentos L ON C.Lançamento = L.Código"_s,
        u"WHERE"_s,
        u"  ("_s + coluna + u" BETWEEN "_s + DataBase::SrvFDateTime(TDateTime::encode(ano, 1, 1)) + u" AND "_s +
            DataBase::SrvFDateTime(Funcoes::EndOfDay(true, TDateTime::encode(ano, 12, 31))) + u") AND"_s,
        u"  (L.Histórico = :Historico) AND"_s,
        u"  (C.DataDePagamento IS NOT NULL) AND"_s,
        u"  NOT (C.Natureza = 0)"_s,
        u"GROUP BY "_s + mes};
    const TSqlRows r = TConnection::Default()->Select(s.join(u'\n'), {Historico});
    // Months without payments return no row and keep their null. For the others the month number
    // picks the slot, month 3 going to index 2, and the range test keeps a null or odd month from
    // writing outside the list.
    for (const auto &l : r.rows) {
        const int m = Funcoes::VarAsInteger(l.value(0));
        if (m >= 1 && m <= 12 && !Funcoes::VarIsNullOrEmpty(l.value(1))) meses[m - 1] = l.value(1);
    }
    return meses;
}

} // namespace fmDBPrevisoesOrcamentarias

// ---------------------------------------------------------------------------------------------
// The forecasts

T_fmDBPrevisoesOrcamentarias::T_fmDBPrevisoesOrcamentarias(QWidget *parent)
    : T_fmDBSimples(parent, u"Históricos_Previsões"_s, u"Previsões orçamentárias"_s)
{
    // Builds the fields first and then the controls bound to them by name. The two lists edMeses
    // and edRealizados are filled in month order, and buVerRealizadoClick depends on that to match
    // amounts with boxes.
    setObjectName(u"fmDBPrevisoesOrcamentarias"_s);
    // a company's own plans, kept wherever it works
    EditavelNaFilial = true;
    TField *exercicio = Campo("Exercício", TFieldType::Smallint);
    exercicio->Required = true;
    // A null year shows as empty text instead of zeros, and a short one is padded, 24 becoming
    // "0024". The last argument is ignored, so the text is the same whether it is shown or edited.
    exercicio->OnGetText = [](TField *f, QString &t, bool) {
        t = f->IsNull() ? QString() : QString::number(f->AsInteger()).rightJustified(4, u'0');
    };
    Campo("Histórico", TFieldType::String, 10)->Required = true;
    Campo("Status", TFieldType::Integer)->Visible = false;
    const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    for (int m = 1; m <= 12; ++m) {
        // The number is padded to two digits, giving P01 to P12. The same names are built again
        // below for the edit boxes and must agree with these.
        TField *f = Campo(u"P%1"_s.arg(m, 2, 10, QChar(u'0')), TFieldType::Currency);
        // The short month name loses its full stop and gets a capital, so "jan." gives the column
        // title "P Jan".
        QString curto = brasil.monthName(m, QLocale::ShortFormat).remove(u'.');
        if (!curto.isEmpty()) curto[0] = curto[0].toUpper();
        f->DisplayLabel = u"P "_s + curto;
        // Setting the next month triggers that field's own handler, which is how one entry
        // travels: 100 typed in P03 fills P04, then P05, up to P12, which has no handler and ends
        // the chain. Later months are overwritten, so a year with differing amounts is typed from
        // left to right.
        if (m < 12)
            f->OnChange = [this, m](TField *campo) {
                // a month typed carries on into the months after it, one by one
                if (!Editando()) return;
                Field(QStringLiteral("P%1").arg(m + 1, 2, 10, QChar(u'0')).toLatin1().constData())
                    ->SetValue(campo->Value());
            };
    }

    edExercicio = Ligado(u"&Exercício:"_s, new TDBEdit, "edExercicio", "Exercício");
    qeHistoricos = new TQuery(this);
    // Ordering by level lists the histories in the order of the chart. Group histories are listed
    // too; tbDadosBeforePost is what refuses them.
    qeHistoricos->SetSQL(u"SELECT Código, Código || ' ' || Descrição AS Descrição, Nível FROM Históricos ORDER BY Nível"_s);
    auto *historicos = new TDataSource(this);
    historicos->SetDataSet(qeHistoricos);
    lcHistorico = Lista(u"&Histórico:"_s, "lcHistorico", "Histórico", historicos);
    lcHistorico->setMaxVisibleItems(16);
    lcHistorico->setMinimumWidth(400);

    auto *meses = new QWidget;
    auto *h = new QHBoxLayout(meses);
    h->setContentsMargins(0, 0, 0, 0);
    const QStringList nomes{u"&Janeiro:"_s, u"&Fevereiro:"_s, u"&Março:"_s, u"&Abril:"_s, u"Mai&o:"_s, u"J&unho:"_s,
                            u"Ju&lho:"_s, u"A&gosto:"_s, u"&Setembro:"_s, u"Ou&tubro:"_s, u"&Novembro:"_s,
                            u"&Dezembro:"_s};
    for (int semestre = 0; semestre < 2; ++semestre) {
        auto *g = new QGroupBox(semestre == 0 ? u"1o. Semestre"_s : u"2o. Semestre"_s, meses);
        auto *grade = new QGridLayout(g);
        grade->addWidget(new QLabel(u"Previsto"_s, g), 0, 1);
        grade->addWidget(new QLabel(u"Realizado"_s, g), 0, 2);
        for (int i = 0; i < 6; ++i) {
            // Half-year and row give the month: the second half (1) and the third row (2) make 1 *
            // 6 + 2 + 1 = 9, hence ed09, P09 and edR09. Row 0 of the grid holds the headings, so
            // the boxes start at row 1.
            const int m = semestre * 6 + i + 1;
            const QString dois = QString::number(m).rightJustified(2, u'0');
            auto *ed = new TDBEdit(g);
            ed->setObjectName(u"ed"_s + dois);
            ed->SetDataSource(dsDados);
            ed->SetDataField(u"P"_s + dois);
            auto *rotulo = new QLabel(nomes.at(m - 1), g);
            rotulo->setBuddy(ed);
            auto *r = new QLineEdit(g);
            r->setObjectName(u"edR"_s + dois);
            // The realised boxes are plain text outside the record. Without focus, the Tab key
            // goes from one planned month straight to the next.
            r->setReadOnly(true);
            r->setFocusPolicy(Qt::NoFocus);
            r->setAlignment(Qt::AlignRight);
            // amounts, not texts: both half-years fit side by side on a small screen
            ed->setMaximumWidth(96);
            r->setMaximumWidth(96);
            grade->addWidget(rotulo, i + 1, 0);
            grade->addWidget(ed, i + 1, 1);
            grade->addWidget(r, i + 1, 2);
            edMeses << ed;
            edRealizados << r;
        }
        h->addWidget(g);
    }
    Linha(meses, "pnMeses");

    auto *resultado = new QGroupBox(u"Resultado"_s);
    auto *f = new QFormLayout(resultado);
    cbCompetencia = new QComboBox(resultado);
    cbCompetencia->setObjectName(u"cbCompetencia"_s);
    cbCompetencia->addItems(fmDBPrevisoesOrcamentarias::basesDeData());
    f->addRow(u"&Competência:"_s, cbCompetencia);
    buVerRealizado = new QPushButton(u"Conferir o realizado..."_s, resultado);
    buVerRealizado->setObjectName(u"buVerRealizado"_s);
    f->addRow(buVerRealizado);
    Linha(resultado, "gbResultado");
    connect(buVerRealizado, &QPushButton::clicked, this, [this] { buVerRealizadoClick(); });

    // The activated signal comes from a choice by the user and not from setCurrentIndex, so
    // restoring the stored basis in FormCreate does not refresh the data. The wait is ended on
    // failure too, before the exception is passed on. Amounts already shown belong to the previous
    // basis and are cleared.
    connect(cbCompetencia, &QComboBox::activated, this, [this] {
        Funcoes::StartWait();
        try {
            if (tbDados->Active()) tbDados->Refresh();
        } catch (...) {
            Funcoes::StopWait();
            throw;
        }
        Funcoes::StopWait();
        limpaRealizados();
    });
    limpaRealizados();
}

void T_fmDBPrevisoesOrcamentarias::FormCreate()
{
    T_fmDBSimples::FormCreate();
    DataBase::AbreDataSet(qeHistoricos);
    lcHistorico->RefreshList();
    // The default, index 2, is the payment date. Clamping allows -1, an empty choice, which
    // becomes basis 0 in buVerRealizadoClick and gives twelve dashes.
    cbCompetencia->setCurrentIndex(std::clamp(ReadControlConfig(cbCompetencia, 2), -1, 2));
}

void T_fmDBPrevisoesOrcamentarias::closeEvent(QCloseEvent *event)
{
    WriteControlConfig(cbCompetencia, cbCompetencia->currentIndex());
    T_fmDBSimples::closeEvent(event);
}

void T_fmDBPrevisoesOrcamentarias::tbDadosNewRecord(TDataSet *DataSet)
{
    T_fmDBSimples::tbDadosNewRecord(DataSet);
    if (SearchMode()) return;
    const QDate hoje = QDate::currentDate();
    // In December the plan proposed is for the next year: a row started in December 2024 gets
    // 2025, one started in November 2024 gets 2024. In search mode the row holds criteria, so no
    // defaults are put in it.
    Field("Exercício")->SetAsInteger(hoje.month() == 12 ? hoje.year() + 1 : hoje.year());
    Field("Status")->SetAsInteger(0);
}

void T_fmDBPrevisoesOrcamentarias::tbDadosBeforePost(TDataSet *DataSet)
{
    // A plan must belong to an analytic history. An empty code is refused without a lookup. Search
    // criteria are exempt, since they are not a plan to be stored.
    if (!SearchMode()) {
        FuncoesInfo::TInfoHistorico info;
        const QString historico = Field("Histórico")->AsString();
        if (!historico.isEmpty()) FuncoesInfo::GetInfoHistorico(historico, info);
        if (historico.isEmpty() || !info.Analitico) {
            Field("Histórico")->FocusControl();
            Funcoes::MyExcept_Please(u"informe um histórico analítico."_s);
        }
    }
    T_fmDBSimples::tbDadosBeforePost(DataSet);
}

void T_fmDBPrevisoesOrcamentarias::dsDadosDataChange(TField *Field)
{
    T_fmDBSimples::dsDadosDataChange(Field);
    // A null Field stands for the record as a whole, such as a move to another row. A change in
    // one field arrives with that field and leaves the results on screen.
    if (!Field) limpaRealizados();
}

void T_fmDBPrevisoesOrcamentarias::dsDadosStateChange()
{
    T_fmDBSimples::dsDadosStateChange();
    habilita();
}

void T_fmDBPrevisoesOrcamentarias::habilita()
{
    // Results can be asked for only while browsing, not during an edit or a search. The button
    // also needs a row to take year and history from; the date basis can be chosen on an empty
    // table.
    const bool navegando = tbDados && tbDados->Active() && tbDados->State() == dsBrowse && !SearchMode();
    cbCompetencia->setEnabled(navegando);
    buVerRealizado->setEnabled(navegando && !tbDados->IsEmpty());
}

void T_fmDBPrevisoesOrcamentarias::limpaRealizados()
{
    // Starting from the application's palette also undoes the white text and the red or green
    // background that buVerRealizadoClick sets. The bold font set here stays, because that method
    // changes only the text and the palette.
    for (QLineEdit *r : edRealizados) {
        r->setText(u"-"_s);
        QFont fonte = r->font();
        fonte.setBold(true);
        r->setFont(fonte);
        QPalette p = QApplication::palette();
        p.setColor(QPalette::Base, p.color(QPalette::Button));
        r->setPalette(p);
    }
}

void T_fmDBPrevisoesOrcamentarias::buVerRealizadoClick()
{
    if (!tbDados->Active() || tbDados->IsEmpty()) return;
    const QString historico = Field("Histórico")->AsString();
    // The combo box counts from 0 and Realizado from 1, hence the added 1.
    const QList<QVariant> meses = fmDBPrevisoesOrcamentarias::Realizado(
        Field("Exercício")->AsInteger(), historico, cbCompetencia->currentIndex() + 1);
    FuncoesInfo::TInfoHistorico info;
    FuncoesInfo::GetInfoHistorico(historico, info);
    QPalette p = QApplication::palette();
    // The nature of the history colours all twelve boxes, red for -1 and green for 1; other values
    // get the neutral button colour. A month without payments shows a dash, while a sum of zero is
    // formatted as an amount.
    if (info.Natureza == -1 || info.Natureza == 1) {
        p.setColor(QPalette::Base, info.Natureza == -1 ? FuncoesForm::MyMoneyRed() : FuncoesForm::MyMoneyGreen());
        p.setColor(QPalette::Text, Qt::white);
    } else {
        p.setColor(QPalette::Base, p.color(QPalette::Button));
        p.setColor(QPalette::Text, p.color(QPalette::WindowText));
    }
    for (int m = 0; m < 12; ++m) {
        QLineEdit *r = edRealizados.at(m);
        r->setText(Funcoes::VarIsNullOrEmpty(meses.at(m))
                       ? u"-"_s
                       : Funcoes::MyFormatFloat(false, 2, Funcoes::VarAsCurrency(meses.at(m))));
        r->setPalette(p);
    }
}

// ---------------------------------------------------------------------------------------------
// The spreadsheet

T_fmDLPlanilhaOrcamentaria::T_fmDLPlanilhaOrcamentaria(QWidget *parent) : T_fmDT(parent)
{
    // Only the unit is bound to the parameter record through a data control; the other choices
    // live in plain widgets, which is why Parametros reads from both places.
    setObjectName(u"fmDLPlanilhaOrcamentaria"_s);
    setWindowTitle(u"Planilha Orçamentária"_s);
    tbParametros->AddFieldDef(u"Unidade"_s, TFieldType::Smallint);
    tbParametros->AddFieldDef(u"Competência"_s, TFieldType::Integer);
    tbPlanilha = new TTable(this);
    tbPlanilha->setObjectName(u"tbPlanilha"_s);

    qeUnidades = new TQuery(this);
    qeUnidades->SetSQL(u"SELECT Código, Nome AS Descrição FROM Unidades ORDER BY Nome"_s);
    auto *unidades = new TDataSource(this);
    unidades->SetDataSet(qeUnidades);
    lcUnidade = ControlesDoCaixa::NovaLista(pnCampos, dsDados, u"lcUnidade"_s, u"Unidade"_s, unidades);
    lcUnidade->setPlaceholderText(u"(Todas)"_s);
    cbCompetencia = new QComboBox(pnCampos);
    cbCompetencia->setObjectName(u"cbCompetencia"_s);
    // The item data, 1 to 3, is the basis number that Parametros passes on and that is stored, not
    // the position in the list.
    cbCompetencia->addItem(u"Emissão"_s, 1);
    cbCompetencia->addItem(u"Vencimento"_s, 2);
    cbCompetencia->addItem(u"Pagamento"_s, 3);
    const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    const auto mes = [&](const char *nome) {
        auto *c = new QComboBox(pnCampos);
        c->setObjectName(QString::fromLatin1(nome));
        for (int m = 1; m <= 12; ++m) c->addItem(brasil.monthName(m, QLocale::ShortFormat), m);
        return c;
    };
    const auto ano = [&](const char *nome) {
        auto *s = new QSpinBox(pnCampos);
        s->setObjectName(QString::fromLatin1(nome));
        s->setRange(2000, 2100);
        return s;
    };
    cbMesInicial = mes("cbMesInicial");
    spExercicioInicial = ano("spExercicioInicial");
    cbMesFinal = mes("cbMesFinal");
    spExercicioFinal = ano("spExercicioFinal");
    chDistinguirUnidades = new QCheckBox(u"Distinguir &unidades"_s, pnCampos);
    chDistinguirUnidades->setObjectName(u"chDistinguirUnidades"_s);
    chTransferencias = new QCheckBox(u"Exibir tranferências"_s, pnCampos);
    chTransferencias->setObjectName(u"chTransferencias"_s);

    auto *f = new QFormLayout;
    f->addRow(u"&Unidade:"_s, lcUnidade);
    f->addRow(u"&Competência:"_s, cbCompetencia);
    auto *de = new QHBoxLayout;
    de->addWidget(cbMesInicial);
    de->addWidget(spExercicioInicial);
    f->addRow(FuncoesForm::Rotulo(u"&Período de:"_s, cbMesInicial), de);
    auto *a = new QHBoxLayout;
    a->addWidget(cbMesFinal);
    a->addWidget(spExercicioFinal);
    f->addRow(FuncoesForm::Rotulo(u"&a:"_s, cbMesFinal), a);
    f->addRow(chDistinguirUnidades);
    f->addRow(chTransferencias);
    // A widget accepts one layout at a time, so the inherited one is deleted before the new one is
    // installed. Deleting a layout leaves the widgets themselves alive.
    delete pnCampos->layout();
    auto *v = new QVBoxLayout(pnCampos);
    v->addLayout(f);
    v->addStretch(1);
}

T_fmDLPlanilhaOrcamentaria::~T_fmDLPlanilhaOrcamentaria()
{
    // The table has a name only after a run has filled it. Exceptions are swallowed because one
    // leaving a destructor would end the program.
    if (!tbPlanilha->TableName().isEmpty()) {
        try {
            DataBase::TemporaryTable(tbPlanilha, false);
        } catch (...) {
        }
    }
}

void T_fmDLPlanilhaOrcamentaria::FormCreate()
{
    T_fmDT::FormCreate();
    CloseAfterOK = false;
    DataBase::AbreDataSet(qeUnidades);
    lcUnidade->RefreshList();
    const QDate hoje = QDate::currentDate();
    // With nothing stored, the period runs from January to the current month of this year. The
    // months are stored as positions 0 to 11, the basis as 1 to 3, so only the latter is reduced
    // by 1 here.
    cbMesInicial->setCurrentIndex(std::clamp(ReadControlConfig(cbMesInicial, 0), 0, 11));
    spExercicioInicial->setValue(ReadControlConfig(spExercicioInicial, hoje.year()));
    cbMesFinal->setCurrentIndex(std::clamp(ReadControlConfig(cbMesFinal, hoje.month() - 1), 0, 11));
    spExercicioFinal->setValue(ReadControlConfig(spExercicioFinal, hoje.year()));
    cbCompetencia->setCurrentIndex(std::clamp(ReadControlConfig(cbCompetencia, 3), 1, 3) - 1);
    chDistinguirUnidades->setChecked(ReadControlConfig(chDistinguirUnidades, false));
    // transfers are a choice of the moment: they always start hidden
    chTransferencias->setChecked(false);
}

void T_fmDLPlanilhaOrcamentaria::FormShow()
{
    T_fmDT::FormShow();
    // With a single unit there is nothing to choose: the list is disabled, and Parametros then
    // leaves the unit at its default. The stored unit fills the field only if that is still null,
    // and a stored 0, meaning all units, is skipped.
    const bool varias = FuncoesGerais::NumeroDeUnidades() > 1;
    if (varias && tbParametros->Active() && tbParametros->FieldByName(u"Unidade"_s)->IsNull()) {
        const int unidade = ReadControlConfig(lcUnidade, 0);
        if (unidade > 0) {
            if (!tbParametros->isEditing()) tbParametros->Edit();
            tbParametros->FieldByName(u"Unidade"_s)->SetAsInteger(unidade);
        }
    }
    lcUnidade->setEnabled(varias);
}

PlanilhaOrcamentaria::TParametros T_fmDLPlanilhaOrcamentaria::Parametros() const
{
    PlanilhaOrcamentaria::TParametros p;
    if (lcUnidade->isEnabled()) p.Unidade = qint16(tbParametros->FieldByName(u"Unidade"_s)->AsInteger());
    p.Competencia = cbCompetencia->currentData().toInt();
    p.MesInicial = cbMesInicial->currentIndex() + 1;
    p.AnoInicial = spExercicioInicial->value();
    p.MesFinal = cbMesFinal->currentIndex() + 1;
    p.AnoFinal = spExercicioFinal->value();
    p.DistinguirUnidades = chDistinguirUnidades->isChecked();
    p.Transferencias = chTransferencias->isChecked();
    return p;
}

void T_fmDLPlanilhaOrcamentaria::tbParametrosBeforePost(TDataSet *DataSet)
{
    T_fmDT::tbParametrosBeforePost(DataSet);
    const PlanilhaOrcamentaria::TParametros p = Parametros();
    // The period covers whole months: March to March of one year runs from the 1st to the 31st and
    // is accepted, while May to April of the same year ends before it begins and is refused.
    const TDateTime inicio = TDateTime::encode(p.AnoInicial, p.MesInicial, 1);
    const TDateTime fim = Funcoes::EndOfMonth(TDateTime::encode(p.AnoFinal, p.MesFinal, 1));
    FuncoesBusca::ValidateDataRelatorio(cbMesInicial, inicio);
    FuncoesBusca::ValidateDataRelatorio(cbMesFinal, fim);
    if (fim.value() < inicio.value()) {
        cbMesFinal->setFocus();
        Funcoes::MyExcept_Sorry(u"o período final é anterior ao inicial."_s);
    }
    // The choices are stored once the period is accepted and before the calculation, so they are
    // kept even if that fails.
    WriteControlConfig(lcUnidade, int(p.Unidade), true);
    WriteControlConfig(cbCompetencia, p.Competencia, true);
    WriteControlConfig(chDistinguirUnidades, p.DistinguirUnidades);
    WriteControlConfig(cbMesInicial, cbMesInicial->currentIndex());
    WriteControlConfig(spExercicioInicial, p.AnoInicial);
    WriteControlConfig(cbMesFinal, cbMesFinal->currentIndex());
    WriteControlConfig(spExercicioFinal, p.AnoFinal);

    QString criterios = cbCompetencia->currentText() + u' ' + Funcoes::AmaciaPeriodo(1, false, inicio, fim);
    if (p.Unidade > 0) criterios += u";Unidade: "_s + lcUnidade->currentText();
    if (p.DistinguirUnidades) criterios += u";Unidades distintas"_s;
    if (p.Transferencias) criterios += u";Com transferências"_s;

    Funcoes::StartWait();
    try {
        const QList<PlanilhaOrcamentaria::TLinha> linhas =
            PlanilhaOrcamentaria::Calcula(p, [this](const QString &texto) { fmProgresso::Progresso(this, 0, 1, texto); });
        // An unnamed table marks the first run. This has to be read before Grava receives the
        // table, and the destructor relies on the same test.
        const bool primeira = tbPlanilha->TableName().isEmpty();
        PlanilhaOrcamentaria::Grava(linhas, tbPlanilha, primeira);
        fmProgresso::Progresso();
        Funcoes::StopWait();
        Arquivo = PlanilhaOrcamentaria::Exporta(linhas, criterios);
    } catch (...) {
        fmProgresso::Progresso();
        Funcoes::StopWait();
        throw;
    }
}
