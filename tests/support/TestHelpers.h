#pragma once
// Small helpers shared by the test files.

#include "core/config/FuncoesConfig.h"
#include "core/db/Conexao.h"
#include "core/values/Exception.h"

#include <QtCore/QString>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>
#include <optional>
#include <utility>

// What an operator would read: the message of the exception of type E that f raises, or
// NoError when f raises nothing.
inline const QString NoError = QStringLiteral("(nada)");

template <typename E = Exception, typename F> QString MessageOf(F &&f)
{
    try {
        f();
    } catch (const E &e) {
        return e.message();
    }
    return NoError;
}

// The window of that class on screen (a dialog a test waits for), or nullptr.
template <typename W> W *OpenWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<W *>(w); window && window->isVisible()) return window;
    return nullptr;
}

// An environment variable (XDG_CONFIG_HOME, XDG_DATA_HOME: a folder of the test's own, as test
// processes run in parallel) set from Set until Restore or the holder's end, then put back as
// it was (unset when it was unset).
class ScopedEnv {
public:
    explicit ScopedEnv(const char *name) : name_(name) {}
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;
    ~ScopedEnv() { Restore(); }

    void Set(const QString &value)
    {
        if (!set_) saved_ = qEnvironmentVariableIsSet(name_) ? std::optional(qgetenv(name_)) : std::nullopt;
        set_ = true;
        qputenv(name_, value.toUtf8());
    }
    void Restore()
    {
        if (!std::exchange(set_, false)) return;
        if (saved_) qputenv(name_, *saved_);
        else qunsetenv(name_);
    }

private:
    const char *name_;
    bool set_ = false;
    std::optional<QByteArray> saved_;
};

// A private local-settings folder and a default connection that names the settings (never
// opened: local settings need only its name), from Set until Restore or the holder's end.
class PrivateLocalSettings {
public:
    explicit PrivateLocalSettings(const QString &connectionString) : connection_(connectionString) {}
    ~PrivateLocalSettings() { Restore(); }

    // False when the folder could not be made.
    bool Set()
    {
        if (!home_.isValid()) return false;
        configHome_.Set(home_.path());
        previous_ = TConnection::Default();
        TConnection::SetDefault(&connection_);
        Funcoes::CloseConfigIniFile();
        set_ = true;
        return true;
    }
    void Restore()
    {
        if (!std::exchange(set_, false)) return;
        Funcoes::CloseConfigIniFile();
        TConnection::SetDefault(previous_);
        configHome_.Restore();
    }
    TConnection &Connection() { return connection_; }

private:
    QTemporaryDir home_;
    ScopedEnv configHome_{"XDG_CONFIG_HOME"};
    TConnection connection_;
    TConnection *previous_ = nullptr;
    bool set_ = false;
};
