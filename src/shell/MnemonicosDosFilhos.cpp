#include "shell/MnemonicosDosFilhos.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

namespace {

// The letter a caption marks with "&" ("&&" is a plain ampersand), lower case; none gives null.
QChar letraDoTexto(const QString &texto)
{
    for (qsizetype i = 0; i + 1 < texto.size(); ++i) {
        if (texto[i] != u'&') continue;
        if (texto[i + 1] == u'&') {
            ++i;
            continue;
        }
        return texto[i + 1].toLower();
    }
    return {};
}

struct Alvo {
    QWidget *foco = nullptr;              // where the letter puts the focus
    QAbstractButton *botao = nullptr;     // clicked as well
};

// The controls of the window that answer the letter, in the window's order.
QList<Alvo> alvos(QWidget *janela, QChar letra)
{
    QList<Alvo> lista;
    for (QWidget *w : janela->findChildren<QWidget *>()) {
        if (!w->isVisible()) continue;
        if (auto *rotulo = qobject_cast<QLabel *>(w)) {
            QWidget *buddy = rotulo->buddy();
            if (buddy && buddy->isVisible() && buddy->isEnabled() && letraDoTexto(rotulo->text()) == letra)
                lista.append(Alvo{buddy, nullptr});
        } else if (auto *botao = qobject_cast<QAbstractButton *>(w)) {
            if (botao->isEnabled() && letraDoTexto(botao->text()) == letra) lista.append(Alvo{botao, botao});
        }
    }
    return lista;
}

QChar letraDaTecla(const QKeyEvent *k)
{
    const int key = k->key();
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return QChar(key).toLower();
    return {};
}

} // namespace

TMnemonicosDosFilhos::TMnemonicosDosFilhos(QMdiArea *area) : QObject(area), area_(area)
{
    qApp->installEventFilter(this);
}

bool TMnemonicosDosFilhos::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type tipo = event->type();
    if (tipo != QEvent::ShortcutOverride && tipo != QEvent::KeyPress) return false;
    auto *k = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers mods = k->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier);
    if (mods != Qt::AltModifier) return false;
    QWidget *foco = QApplication::focusWidget();
    if (!foco || watched != foco) return false;
    QMdiSubWindow *sub = area_->activeSubWindow();
    QWidget *janela = sub ? sub->widget() : nullptr;
    if (!janela || !janela->isAncestorOf(foco)) return false;
    const QChar letra = letraDaTecla(k);
    if (letra.isNull()) return false;
    const QList<Alvo> lista = alvos(janela, letra);
    if (lista.isEmpty()) return false;
    if (tipo == QEvent::ShortcutOverride) {
        // Taken as a key of the window: no menu shortcut fires; the key press comes next.
        event->accept();
        return true;
    }
    // Several controls with one letter take turns, as letters do in a dialog.
    qsizetype atual = -1;
    for (qsizetype i = 0; i < lista.size(); ++i)
        if (lista[i].foco == foco) atual = i;
    const Alvo &alvo = lista[(atual + 1) % lista.size()];
    alvo.foco->setFocus(Qt::ShortcutFocusReason);
    if (alvo.botao && lista.size() == 1) alvo.botao->animateClick();
    return true;
}
