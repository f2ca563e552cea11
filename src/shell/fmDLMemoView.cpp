/*
 * Fills a dialog's field panel with a plain text editor and loads it with the given text for one
 * modal showing.
 */
#include "shell/fmDLMemoView.h"

#include <QtGui/QTextCursor>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QPlainTextEdit>

T_fmDLMemoView::T_fmDLMemoView(QWidget *parent) : T_fmDL(parent)
{
    SetBorderStyle(bsSizeable);
    resize(480, 360);
    reMemoView = new QPlainTextEdit(pnCampos);
    reMemoView->setObjectName(QStringLiteral("reMemoView"));
    // Lines keep the breaks of the text itself; long ones are reached with the horizontal bar.
    reMemoView->setLineWrapMode(QPlainTextEdit::NoWrap);
    reMemoView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    reMemoView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *fields = new QVBoxLayout(pnCampos);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->addWidget(reMemoView);
}

namespace fmDLMemoView {

void MemoView(const QString &Caption, const QString &Text)
{
    T_fmDLMemoView view;
    view.setWindowTitle(Caption);
    // This stops the operator's typing only; setPlainText still works from code.
    view.reMemoView->setReadOnly(true);
    view.reMemoView->setPlainText(Text);
    view.reMemoView->moveCursor(QTextCursor::Start);
    view.exec();
}

} // namespace fmDLMemoView
