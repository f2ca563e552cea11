#pragma once
// The data-aware controls the till's windows build by hand: an edit bound to a field, and a
// look-up list of codes showing a description.

#include "shell/DBControls.h"

#include <QtCore/QString>

namespace ControlesDoCaixa {

inline TDBEdit *NovoEdit(QWidget *parent, TDataSource *fonte, const QString &nome, const QString &campo, bool numerico)
{
    TDBEdit *ed = numerico ? new TDBNumericEdit(parent) : new TDBEdit(parent);
    ed->setObjectName(nome);
    ed->SetDataSource(fonte);
    ed->SetDataField(campo);
    return ed;
}

inline TDBLookupComboBox *NovaLista(QWidget *parent, TDataSource *fonte, const QString &nome, const QString &campo,
                                    TDataSource *lista, const QString &mostra = QString::fromUtf8("Descrição"))
{
    auto *lc = new TDBLookupComboBox(parent);
    lc->setObjectName(nome);
    lc->SetDataSource(fonte);
    lc->SetDataField(campo);
    lc->SetListSource(lista);
    lc->SetKeyField(QString::fromUtf8("Código"));
    lc->SetListField(mostra);
    return lc;
}

} // namespace ControlesDoCaixa
