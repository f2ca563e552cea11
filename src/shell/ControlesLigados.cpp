/*
 * Builds the two halves of a lookup list: a query locked read-only and given its SQL, and a combo
 * box bound to a field, whose rows come from such a query through a data source owned by the same
 * parent.
 */
#include "shell/ControlesLigados.h"

namespace ControlesLigados {

TQuery *Lista(QObject *Dono, const char *Nome, const QString &SQL)
{
    auto *q = new TQuery(Dono);
    q->setObjectName(QString::fromLatin1(Nome));
    q->LockType = ltReadOnly;
    q->SetSQL(SQL);
    return q;
}

TDBLookupComboBox *Consulta(QWidget *Pai, const char *Nome, TDataSource *Dados, const QString &Campo, TQuery *Lista,
                            const QString &Mostra, const QString &Vazio)
{
    auto *fonte = new TDataSource(Pai);
    fonte->SetDataSet(Lista);
    auto *l = Ligado<TDBLookupComboBox>(Pai, Nome, Dados, Campo);
    l->SetListSource(fonte);
    l->SetKeyField(QStringLiteral("Código"));
    l->SetListField(Mostra);
    if (!Vazio.isEmpty()) l->setPlaceholderText(Vazio);
    return l;
}

} // namespace ControlesLigados
