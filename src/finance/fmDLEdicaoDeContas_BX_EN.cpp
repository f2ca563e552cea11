/*
 * Asks for a percentage of additions and one of discounts, each open only if the caller allows it.
 * Pergunta sets the two permissions before running the dialog, FormShow applies them to the edits,
 * and the answer comes back as two numbers where -1 means that charge is left alone.
 */
#include "finance/fmDLEdicaoDeContas_BX_EN.h"

#include "core/db/DataSet.h"
#include "shell/DBControls.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>

namespace {

const QString enAcrescimos = QStringLiteral("Acréscimos");
const QString enDescontos = QStringLiteral("Descontos");

} // namespace

T_fmDLEdicaoDeContas_BX_EN::T_fmDLEdicaoDeContas_BX_EN(QWidget *parent) : T_dt(parent)
{
    setObjectName(QStringLiteral("fmDLEdicaoDeContas_BX_EN"));
    setWindowTitle(QStringLiteral("Encargos"));
    CloseAfterOK = true;
    auto *grade = new QGridLayout;
    int linha = 0;
    for (const QString &nome : {enAcrescimos, enDescontos}) {
        tbParametros->AddFieldDef(nome, TFieldType::Float);
        TField *f = tbParametros->AddField(nome, TFieldType::Float, fkData);
        f->DisplayFormat = QStringLiteral("#0.00");
        f->EditFormat = QStringLiteral("#0.00");
        // Typed percentages stay within 0 to 100, which keeps negative numbers free for Pergunta's
        // -1.
        f->MinValue = 0;
        f->MaxValue = 100;
        f->Tag |= 1;
        // An empty field changes nothing.
        f->OnGetText = [](TField *campo, QString &texto, bool exibicao) {
            // A null field shows a marker when displayed and empty text when edited; 2.5 reads as
            // 2,50.
            if (campo->IsNull()) texto = exibicao ? QStringLiteral("<padrão>") : QString();
            else texto = QString::number(campo->AsFloat(), 'f', 2).replace(u'.', u',');
        };
        auto *ed = new TDBNumericEdit(pnCampos);
        ed->setObjectName(nome == enAcrescimos ? QStringLiteral("edAcrescimos") : QStringLiteral("edDescontos"));
        ed->SetDataSource(dsDados);
        ed->SetDataField(nome);
        auto *l = new QLabel(nome == enAcrescimos ? QStringLiteral("&Acréscimos:") : QStringLiteral("&Descontos:"), pnCampos);
        l->setBuddy(ed);
        grade->addWidget(l, linha, 0);
        grade->addWidget(ed, linha, 1);
        (nome == enAcrescimos ? edAcrescimos : edDescontos) = ed;
        ++linha;
    }
    // The existing layout must go before another can be set.
    delete pnCampos->layout();
    pnCampos->setLayout(grade);
}

void T_fmDLEdicaoDeContas_BX_EN::FormShow()
{
    T_dt::FormShow();
    CtrlAccess({edAcrescimos}, comAcrescimos_);
    CtrlAccess({edDescontos}, comDescontos_);
}

bool T_fmDLEdicaoDeContas_BX_EN::Pergunta(bool ComAcrescimos, bool ComDescontos, double &Acrescimos, double &Descontos)
{
    T_fmDLEdicaoDeContas_BX_EN dialogo;
    dialogo.comAcrescimos_ = ComAcrescimos;
    dialogo.comDescontos_ = ComDescontos;
    dialogo.exec();
    // Without confirmation the caller's two variables keep what they held.
    if (!dialogo.Confirmed) return false;
    TField *a = dialogo.tbParametros->FieldByName(enAcrescimos), *d = dialogo.tbParametros->FieldByName(enDescontos);
    // Empty and 0 differ: additions left empty with discounts of 5 give -1 and 5, while a typed 0
    // is returned as 0 and counts as a percentage to apply.
    Acrescimos = ComAcrescimos && !a->IsNull() ? a->AsFloat() : -1;
    Descontos = ComDescontos && !d->IsNull() ? d->AsFloat() : -1;
    return true;
}
