/*
 * Sets up the register of coded notes on the base form: the constructor declares the fields and
 * binds two boxes to them, and the rest is left to the base.
 */
#include "tabs/fmDBObservacoes.h"

#include "core/values/Utf8.h"
#include "shell/DBControls.h"

T_fmDBObservacoes::T_fmDBObservacoes(QWidget *parent) : T_fmDBSimples(parent, u8("Observações"), u8("Observações"))
{
    setObjectName(QStringLiteral("fmDBObservacoes"));
    // The next free code within the range is proposed for a new note.
    TField *codigo = Campo("Código", TFieldType::Smallint);
    codigo->Required = true;
    codigo->MinValue = 1;
    codigo->MaxValue = 255;
    codigo->DisplayFormat = u8("000");
    codigo->EditFormat = u8("#0");
    codigo->Alignment = Qt::AlignRight;
    Campo("Descrição", TFieldType::String, 40)->Required = true;
    // Declared without a box, so it cannot be typed on this form.
    Campo("Status", TFieldType::Integer);

    edCodigo = Ligado(u8("&Observação:"), new TDBNumericEdit, "edCodigo", "Código");
    edDescricao = Ligado(u8("&Descrição:"), new TDBEdit, "edDescricao", "Descrição");
}
