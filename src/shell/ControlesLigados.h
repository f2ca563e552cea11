#pragma once
// A dialog's data controls built in code: a control bound to a field of a data source, a
// read-only list query, and a lookup list over such a query (its key the "Código" column).

#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "shell/DBControls.h"

#include <QtCore/QString>

namespace ControlesLigados {

template <typename W> W *Ligado(QWidget *Pai, const QString &Nome, TDataSource *Dados, const QString &Campo)
{
    auto *w = new W(Pai);
    w->setObjectName(Nome);
    w->SetDataSource(Dados);
    w->SetDataField(Campo);
    return w;
}

template <typename W> W *Ligado(QWidget *Pai, const char *Nome, TDataSource *Dados, const QString &Campo)
{
    return Ligado<W>(Pai, QString::fromLatin1(Nome), Dados, Campo);
}

TQuery *Lista(QObject *Dono, const char *Nome, const QString &SQL);

// Vazio: the text shown while nothing is chosen.
TDBLookupComboBox *Consulta(QWidget *Pai, const char *Nome, TDataSource *Dados, const QString &Campo, TQuery *Lista,
                            const QString &Mostra, const QString &Vazio = {});

} // namespace ControlesLigados
