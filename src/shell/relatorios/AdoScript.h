#pragma once
// AdoScript: a holder of a string list that forms keep as a component, and the
// case-insensitive replace-all the report statements are prepared with.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace AdoScript {

// Text with every occurrence of Search replaced by Replace, compared without regard to case.
// The scan runs left to right and resumes after each inserted replacement, so a replacement
// that contains Search is never replaced again. An empty Search leaves Text as it is.
QString BuscaTroca(const QString &Text, const QString &Search, const QString &Replace);

} // namespace AdoScript

// A component that owns one string list. Assigning the list copies its lines.
class TObjStrings : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QStringList &Lines() const { return lines_; }
    QStringList &Lines() { return lines_; }
    void SetLines(const QStringList &lines) { lines_ = lines; }
    // The lines joined by line feeds.
    QString Text() const { return lines_.join(u'\n'); }

private:
    QStringList lines_;
};
