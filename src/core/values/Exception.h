#pragma once
// The exceptions of the system. Refusals and requests are raised with a Portuguese text; the
// application's exception handler shows it once in an error box.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString &message() const noexcept { return message_; }
    void setMessage(const QString &message) { message_ = message; utf8_ = message.toUtf8(); }
    const char *what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// The silent abort: unwinds the current event without any message.
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operação interrompida.")) {}
};

// A state no valid path reaches (Funcoes::Nunca).
class EAssertionFailed : public Exception {
public:
    using Exception::Exception;
};

// A text that does not convert to the number, date or type asked for.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};
