#include "ScriptedMessageBoxes.h"
#include "core/values/Funcoes.h"

namespace {
ScriptedMessageBoxes *g_current = nullptr;
}

ScriptedMessageBoxes &ScriptedMessageBoxes::install()
{
    auto presenter = std::make_unique<ScriptedMessageBoxes>();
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

int ScriptedMessageBoxes::defaultAnswer(unsigned flags)
{
    using namespace Funcoes;
    switch (flags & 0x0F) {
    case MB_YESNO:
        return (flags & MB_DEFBUTTON2) ? IDNO : IDYES;
    case MB_YESNOCANCEL:
        if (flags & MB_DEFBUTTON3) return IDCANCEL;
        return (flags & MB_DEFBUTTON2) ? IDNO : IDYES;
    default:
        return IDOK;
    }
}

int ScriptedMessageBoxes::show(const QString &caption, const QString &text, unsigned flags)
{
    ShownBox box{caption, text, flags, 0, queue_.isEmpty()};
    box.answer = queue_.isEmpty() ? defaultAnswer(flags) : queue_.takeFirst();
    if (onShow) onShow(box);
    shown_.append(box);
    return box.answer;
}
