#pragma once
// fmDLPropriedades: the properties dialog of a register form: which fields are visible and
// the filter of its rows, typed per field or as an expression.

class QWidget;
class TDataSet;

namespace fmDLPropriedades {
// Shows the dialog modally over owner for dataSet and releases it.
void Propriedades(QWidget *owner, TDataSet *dataSet);
} // namespace fmDLPropriedades
