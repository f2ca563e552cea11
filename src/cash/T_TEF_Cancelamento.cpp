/*
 * Asks the operator for the three values that identify a card transaction to cancel and hands them
 * to the caller. PerguntaCancelamento runs the dialog; tbParametrosBeforePost checks the row as it
 * is posted and copies it into the public members, which PerguntaCancelamento reads once exec()
 * reports acceptance. The list from Administradoras works both ways: it fills the combo box and
 * turns the chosen name back into its code.
 */
#include "cash/T_TEF_Cancelamento.h"

#include "core/db/DataSet.h"
#include "core/values/Funcoes.h"
#include "core/values/Utf8.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <cmath>
#include <memory>

QList<QPair<int, QString>> T_TEF_Cancelamento::Administradoras()
{
    return {{0, QStringLiteral("(Outras)")},
            {1, QStringLiteral("REDECARD")},
            {2, QStringLiteral("VISANET")},
            {3, QStringLiteral("AMEX")},
            {10, QStringLiteral("HIPERCARD")}};
}

T_TEF_Cancelamento::T_TEF_Cancelamento(QWidget *parent) : T_dt(parent)
{
    setWindowTitle(QStringLiteral("TEF - Cancelamento CNC"));
    tbParametros->AddFieldDef(QStringLiteral("Administradora"), TFieldType::String, 20, true);
    tbParametros->AddFieldDef(QStringLiteral("NSU"), TFieldType::Float, 0, true);
    tbParametros->AddFieldDef(QStringLiteral("Valor"), TFieldType::Currency, 0, true);

    cbAdministradora = new TDBComboBox(pnCampos);
    cbAdministradora->setObjectName(QStringLiteral("cbAdministradora"));
    cbAdministradora->SetDropDown(false);
    // The box holds just the names, so tbParametrosBeforePost finds the code by comparing text.
    // Names must therefore stay unique, and the position is not the code: HIPERCARD sits at index
    // 4 but gives 10.
    for (const auto &a : Administradoras()) cbAdministradora->addItem(a.second);
    cbAdministradora->SetDataSource(dsDados);
    cbAdministradora->SetDataField(QStringLiteral("Administradora"));
    edNSU = new TDBNumericEdit(pnCampos);
    edNSU->setObjectName(QStringLiteral("edNSU"));
    edNSU->SetDataSource(dsDados);
    edNSU->SetDataField(QStringLiteral("NSU"));
    edValor = new TDBNumericEdit(pnCampos);
    edValor->setObjectName(QStringLiteral("edValor"));
    edValor->SetDataSource(dsDados);
    edValor->SetDataField(QStringLiteral("Valor"));

    auto *grade = new QGridLayout;
    auto rotulo = [&](const QString &texto, QWidget *controle, int linha) {
        auto *l = new QLabel(texto, pnCampos);
        l->setBuddy(controle);
        grade->addWidget(l, linha, 0);
        grade->addWidget(controle, linha, 1);
    };
    rotulo(QStringLiteral("&Administradora:"), cbAdministradora, 0);
    rotulo(QStringLiteral("&NSU:"), edNSU, 1);
    rotulo(QStringLiteral("&Valor:"), edValor, 2);
    // A QWidget does not accept a new layout while it still has one, so the existing one goes
    // first; deleting a null pointer does nothing.
    delete pnCampos->layout();
    pnCampos->setLayout(grade);
}

void T_TEF_Cancelamento::tbParametrosBeforePost(TDataSet *d)
{
    T_dt::tbParametrosBeforePost(d);
    const QString nome = d->FieldByName(QStringLiteral("Administradora"))->AsString();
    // -1 stands for no match, because 0 is a valid code, that of (Outras).
    int codigo = -1;
    for (const auto &a : Administradoras())
        if (a.second == nome) codigo = a.first;
    if (codigo < 0) {
        FuncoesForm::MyFocusControl(cbAdministradora);
        Funcoes::MyExcept_Please(u8("informe a administradora."));
    }
    TField *nsu = d->FieldByName(QStringLiteral("NSU"));
    if (nsu->IsNull()) {
        FuncoesForm::MyFocusControl(edNSU);
        Funcoes::MyExcept_Please(u8("informe o NSU."));
    }
    // The fraction is dropped before the range check: 999999999999.5 becomes 999999999999 and
    // passes, 1000000000000 does not. A double holds whole numbers of this size exactly.
    const double n = std::trunc(nsu->AsFloat());
    if (n != 0 && n > 999999999999.0) {
        FuncoesForm::MyFocusControl(edNSU);
        Funcoes::MyExcept_Please(u8("informe um número de no máximo 12 dígitos."));
    }
    TField *valor = d->FieldByName(QStringLiteral("Valor"));
    if (valor->IsNull()) {
        FuncoesForm::MyFocusControl(edValor);
        Funcoes::MyExcept_Please(u8("informe o valor."));
    }
    Administradora = qint16(codigo);
    NSU = n;
    Valor = valor->AsCurrency();
}

namespace TEF {

bool PerguntaCancelamento(int &Administradora, double &NSU, Currency &Valor)
{
    auto dialogo = std::make_unique<T_TEF_Cancelamento>();
    // Giving up leaves the caller's three variables as they were.
    if (dialogo->exec() != QDialog::Accepted) return false;
    Administradora = dialogo->Administradora;
    NSU = dialogo->NSU;
    Valor = dialogo->Valor;
    return true;
}

} // namespace TEF
