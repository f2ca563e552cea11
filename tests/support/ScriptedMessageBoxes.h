#pragma once
// Message boxes that tests answer from a script: queued answers, recorded captions, texts
// and flags. No test ever blocks on a modal box.

#include "core/values/Funcoes.h"

#include <QtCore/QList>
#include <QtCore/QString>

struct ShownBox {
    QString caption;
    QString text;
    unsigned flags = 0;
    int answer = 0;
    bool answeredByDefault = false;   // no scripted answer was queued
};

class ScriptedMessageBoxes : public Funcoes::MessageBoxPresenter {
public:
    // Installs a fresh scripted presenter into the message-box layer and returns it
    // (the layer owns it; it lives until the next install). Every test starts with a fresh one
    // (TestMain installs it as the test starts), so a fixture may ask for it in SetUp.
    static ScriptedMessageBoxes &install();
    static ScriptedMessageBoxes &current();

    // Answers for the next boxes, in order (Funcoes::IDYES, IDNO, IDCANCEL, IDOK).
    void answer(int result) { queue_.append(result); }
    void answer(std::initializer_list<int> results) { for (int r : results) queue_.append(r); }

    const QList<ShownBox> &shown() const { return shown_; }
    QStringList texts() const;
    const ShownBox &last() const { return shown_.last(); }
    int pendingAnswers() const { return int(queue_.size()); }
    int beeps() const { return beeps_; }
    // Called while a box is shown (for example to look at the splash window).
    std::function<void(const ShownBox &)> onShow;
    void clear() { shown_.clear(); queue_.clear(); beeps_ = 0; }

    int show(const QString &caption, const QString &text, unsigned flags) override;
    void beep(unsigned) override { ++beeps_; }

private:
    QList<int> queue_;
    QList<ShownBox> shown_;
    int beeps_ = 0;
};
