/*
 * Stands in for modal boxes: show() answers from the queue, or with the default answer when it is
 * empty, and records what was asked. The message-box layer owns the presenter; g_current only
 * points at it.
 */
#include "ScriptedMessageBoxes.h"
#include "core/values/Funcoes.h"

namespace {
ScriptedMessageBoxes *g_current = nullptr;
}

ScriptedMessageBoxes &ScriptedMessageBoxes::install()
{
    auto presenter = std::make_unique<ScriptedMessageBoxes>();
    // Taken before the move below empties the unique_ptr.
    g_current = presenter.get();
    Funcoes::SetMessageBoxPresenter(std::move(presenter));
    return *g_current;
}

ScriptedMessageBoxes &ScriptedMessageBoxes::current()
{
    // Another presenter put in its place freed it: a new one, never the freed one.
    if (!g_current || &Funcoes::CurrentMessageBoxPresenter() != g_current) return install();
    return *g_current;
}

QStringList ScriptedMessageBoxes::texts() const
{
    QStringList out;
    for (const ShownBox &b : shown_) out << b.text;
    return out;
}

int ScriptedMessageBoxes::show(const QString &caption, const QString &text, unsigned flags)
{
    ShownBox box{caption, text, flags, 0, queue_.isEmpty()};
    box.answer = queue_.isEmpty() ? Funcoes::DefaultAnswer(flags) : queue_.takeFirst();
    // Runs before the box is recorded, so shown() does not hold it yet.
    if (onShow) onShow(box);
    shown_.append(box);
    return box.answer;
}
