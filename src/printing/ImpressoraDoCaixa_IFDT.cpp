/*
 * Builds a two-date dialog on top of T_dt and hands the chosen period back to a caller of
 * PedeDatas. The constructor declares the two parameter fields and binds a date editor to each,
 * tbParametrosNewRecord fills in the default period, and tbParametrosBeforePost copies the edited
 * values into public members. PedeDatas reads those members once the dialog has been accepted.
 */
#include "printing/ImpressoraDoCaixa_IFDT.h"

#include "core/db/DataSet.h"
#include "core/values/Funcoes.h"
#include "printing/ImpressoraDoCaixa_IF.h"
#include "shell/DBControls.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <memory>

namespace {

// The parent owns the editor, as Qt children are deleted with their parent. The field name must be
// one of those added to tbParametros.
TDBDateEdit *novaData(QWidget *parent, TDataSource *fonte, const QString &nome, const QString &campo)
{
    auto *ed = new TDBDateEdit(parent);
    ed->setObjectName(nome);
    ed->SetDataSource(fonte);
    ed->SetDataField(campo);
    return ed;
}

} // namespace

T_ImpressoraDoCaixa_IFDT::T_ImpressoraDoCaixa_IFDT(QWidget *parent) : T_dt(parent)
{
    setWindowTitle(QStringLiteral("Memória Fiscal"));
    tbParametros->AddFieldDef(QStringLiteral("DataInicial"), TFieldType::Date);
    tbParametros->AddFieldDef(QStringLiteral("DataFinal"), TFieldType::Date);

    dpDataInicial = novaData(pnCampos, dsDados, QStringLiteral("dpDataInicial"), QStringLiteral("DataInicial"));
    dpDataFinal = novaData(pnCampos, dsDados, QStringLiteral("dpDataFinal"), QStringLiteral("DataFinal"));
    auto *grade = new QGridLayout(pnCampos);
    auto *lbInicial = new QLabel(QStringLiteral("&Data Inicial:"), pnCampos);
    lbInicial->setBuddy(dpDataInicial);
    auto *lbFinal = new QLabel(QStringLiteral("&Data final:"), pnCampos);
    lbFinal->setBuddy(dpDataFinal);
    grade->addWidget(lbInicial, 0, 0);
    grade->addWidget(dpDataInicial, 0, 1);
    grade->addWidget(lbFinal, 1, 0);
    grade->addWidget(dpDataFinal, 1, 1);
}

void T_ImpressoraDoCaixa_IFDT::tbParametrosNewRecord(TDataSet *d)
{
    T_dt::tbParametrosNewRecord(d);
    const QDate hoje = ImpressoraDoCaixa_IF::Agora().date();
    // The period starts on day 1 of the current month; on the 17th it runs from the 1st to the
    // 17th.
    d->FieldByName(QStringLiteral("DataInicial"))->SetAsDateTime(TDateTime::fromDate(QDate(hoje.year(), hoje.month(), 1)));
    d->FieldByName(QStringLiteral("DataFinal"))->SetAsDateTime(TDateTime::fromDate(hoje));
}

void T_ImpressoraDoCaixa_IFDT::tbParametrosBeforePost(TDataSet *d)
{
    T_dt::tbParametrosBeforePost(d);
    // The copies are taken after the inherited step, so an exception raised there leaves both
    // members as they were.
    DataInicial = d->FieldByName(QStringLiteral("DataInicial"))->AsDateTime();
    DataFinal = d->FieldByName(QStringLiteral("DataFinal"))->AsDateTime();
}

namespace ImpressoraDoCaixa_IFDT {

bool PedeDatas(TDateTime &DataInicial, TDateTime &DataFinal)
{
    auto dialogo = std::make_unique<T_ImpressoraDoCaixa_IFDT>();
    // Leaving here keeps the caller's two dates unchanged.
    if (dialogo->exec() != QDialog::Accepted) return false;
    DataInicial = dialogo->DataInicial;
    DataFinal = dialogo->DataFinal;
    return true;
}

} // namespace ImpressoraDoCaixa_IFDT
