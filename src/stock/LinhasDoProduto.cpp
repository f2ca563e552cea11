/*
 * Finds the product a line query was opened for and makes an empty code field offer the whole
 * list.
 */
#include "stock/LinhasDoProduto.h"

#include "core/db/DataSetSQL.h"

namespace LinhasDoProduto {

QVariant ProdutoDaConsulta(TDataSet *d)
{
    if (auto *q = qobject_cast<TQuery *>(d))
        if (TParameter *p = q->Parameters().FindParam(QStringLiteral("P")); p && p->Value.isValid()) return p->Value;
    return Funcoes::VarNull();
}

void TDBEditCodigo::focusInEvent(QFocusEvent *event)
{
    TDBEdit::focusInEvent(event);
    TField *f = Field();
    if (!f || !f->IsNull() || !DataLink()->Editing() || !isEnabled() || isReadOnly() || !text().isEmpty()) return;
    setText(QStringLiteral("*"));
    selectAll();
    // setText is not typing, so the data link is told of the change here.
    DataLink()->Modified();
}

} // namespace LinhasDoProduto
