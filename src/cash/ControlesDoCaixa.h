#pragma once
// The data-aware controls the till's windows build by hand: an edit bound to a field, and a
// look-up list of codes showing a description.

#include "shell/DBControls.h"

#include <QtCore/QEvent>
#include <QtCore/QString>
#include <QtGui/QKeyEvent>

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

// A payee edit entered empty while the row is edited shows "*", selected: confirmed as it is
// (Enter) it searches every entry; typing replaces it. For an event filter: true when the
// event was handled here (the edit's own focus handling ran first, so it does not reload the
// empty field over the proposal).
inline bool ProponhaTodos(TDBEdit *ed, QEvent *event, bool editando)
{
    if (event->type() == QEvent::FocusIn && editando && ed->text().isEmpty() && !ed->IsModified()) {
        static_cast<QObject *>(ed)->event(event);
        ed->setText(QStringLiteral("*"));
        ed->selectAll();
        return true;
    }
    if (event->type() == QEvent::KeyPress && ed->text() == u"*" && !ed->IsModified()) {
        const int tecla = static_cast<QKeyEvent *>(event)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) ed->DataLink()->Modified();
    }
    return false;
}

} // namespace ControlesDoCaixa
