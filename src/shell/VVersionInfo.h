#pragma once
// VVersionInfo: the program's version information. The build writes the version strings and
// the version's date into one generated source (cmake/VersaoGerada.cpp.in); everything that
// shows or records the version reads them through TVVersionInfo: the About box, the session
// record (T_dm) and the report manager's product name.
//
// A version belongs to the running program alone: any other file has none, and reads as
// empty strings with the translation "00000000".

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <utility>

class TVVersionInfo {
public:
    // Reads the running program's version information.
    TVVersionInfo();
    // Reads the version information of that file.
    explicit TVVersionInfo(const QString &FileName);

    // Takes the file's absolute path and reads its version information.
    void SetFileName(const QString &FileName);
    // Reads every value of the file named by FileName.
    void ReadVersionInfo();
    // The language and the code page, each in 4 hexadecimal digits; "00000000" without them.
    QString GetTranslation() const;
    // The version string of the key ("ProductName", "FileVersion", ...); empty when absent.
    QString GetValue(const QString &Key) const;

    QString FileName;
    QString Translation = QStringLiteral("00000000");
    quint16 Language = 0;
    quint16 CodePage = 0;
    QString CompanyName, FileDescription, FileVersion, InternalName, LegalCopyright, LegalTrademarks,
        OriginalFileName, ProductName, ProductVersion, Comments;

    // The translation of the program's strings: Brazilian Portuguese (0x0416) in Unicode (1200).
    static constexpr quint16 LinguaDoPrograma = 0x0416;
    static constexpr quint16 CodigoDePaginaDoPrograma = 1200;

    // The date of the program's version (the build's date), in local time.
    static QDateTime DataDaVersao();

private:
    QList<std::pair<QString, QString>> valores_;
};

// Written by the build (cmake/Versao.cmake): the version strings by key, and the version's date
// in seconds since 1970 (UTC).
namespace VersaoGerada {
QList<std::pair<QString, QString>> Textos();
qint64 DataEmSegundos();
} // namespace VersaoGerada
