#pragma once
// fmDLMemoView: a long text in a window of its own, read-only, from its start.

#include "shell/fmDL.h"

class QPlainTextEdit;

class T_fmDLMemoView : public T_fmDL {
    Q_OBJECT
public:
    explicit T_fmDLMemoView(QWidget *parent = nullptr);

    QPlainTextEdit *reMemoView;
};

namespace fmDLMemoView {
// Shows Text, modal and read-only, under Caption.
void MemoView(const QString &Caption, const QString &Text);
} // namespace fmDLMemoView
