/*
 * Builds a resizable dialog around one read-only text box and reuses the base dialog's two buttons
 * for copying and closing. Mostra runs it modally on the stack, hiding a visible splash window
 * first and showing it again afterwards.
 */
#include "shell/dlSQLFalha.h"

#include "shell/fmSplash.h"

#include <QtCore/QPointer>
#include <QtGui/QClipboard>
#include <QtGui/QFontDatabase>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

T_dlSQLFalha::T_dlSQLFalha(const QString &Text, QWidget *parent) : T_dl(parent)
{
    setObjectName(QStringLiteral("dlSQLFalha"));
    setWindowTitle(QStringLiteral("Comando SQL com falha"));
    SetBorderStyle(bsSizeable);
    CloseAfterOK = false;
    OkBtnDefault = false;

    mmSQL = new QPlainTextEdit(pnCampos);
    mmSQL->setObjectName(QStringLiteral("mmSQL"));
    mmSQL->setReadOnly(true);
    mmSQL->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmSQL->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    mmSQL->setPlainText(Text);
    auto *fields = new QVBoxLayout(pnCampos);
    fields->setContentsMargins(8, 8, 8, 8);
    fields->addWidget(mmSQL);

    buOK->setText(QStringLiteral("&Copiar"));
    buOK->setObjectName(QStringLiteral("buCopiar"));
    buOK->setDefault(false);
    buCancelar->setText(QStringLiteral("&Fechar"));
    buCancelar->setObjectName(QStringLiteral("buFechar"));
    resize(640, 360);
}

void T_dlSQLFalha::buOKClick()
{
    if (QClipboard *clipboard = QGuiApplication::clipboard()) clipboard->setText(mmSQL->toPlainText());
}

void T_dlSQLFalha::Mostra(const QString &Text)
{
    // The QPointer turns null if the splash is deleted while exec() runs its event loop, so the
    // test after the dialog closes does not touch a dead object.
    QPointer<T_fmSplash> splash = T_fmSplash::Splash();
    // Remembered before hiding, so a splash that was already hidden stays hidden.
    const bool splashShown = splash && splash->isVisible();
    if (splashShown) splash->hide();
    {
        T_dlSQLFalha viewer(Text);
        viewer.exec();
    }
    if (splashShown && splash) splash->show();
}
