/*
 * Fills a version record for one file: the strings and codes generated by the build when that file
 * is the running executable, blanks otherwise. Both constructors end in SetFileName, which stores
 * the path and calls ReadVersionInfo; that loads the key list first and then copies from it into
 * the public fields. The fields are a snapshot, so assigning FileName directly leaves them stale
 * until ReadVersionInfo runs again.
 */
#include "shell/VVersionInfo.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>

TVVersionInfo::TVVersionInfo() : TVVersionInfo(QCoreApplication::applicationFilePath()) {}

TVVersionInfo::TVVersionInfo(const QString &FileName) { SetFileName(FileName); }

void TVVersionInfo::SetFileName(const QString &Name)
{
    FileName = Name.isEmpty() ? QString() : QFileInfo(Name).absoluteFilePath();
    ReadVersionInfo();
}

void TVVersionInfo::ReadVersionInfo()
{
    // The program's own file, however it was named (a link, a relative path), carries the
    // version; the same file through another name is still the same file.
    const auto mesmoArquivo = [](const QString &a, const QString &b) {
        if (a.isEmpty() || b.isEmpty()) return false;
        const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
        // canonicalFilePath is empty for a file that does not exist, so two missing files would
        // compare equal by it; the absolute paths decide instead.
        return ca.isEmpty() || cb.isEmpty() ? QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath()
                                            : ca == cb;
    };
    const bool doPrograma = mesmoArquivo(FileName, QCoreApplication::applicationFilePath());
    valores_ = doPrograma ? VersaoGerada::Textos() : QList<std::pair<QString, QString>>();
    Language = doPrograma ? LinguaDoPrograma : 0;
    CodePage = doPrograma ? CodigoDePaginaDoPrograma : 0;
    // Built from Language and CodePage, so it must follow their assignment: 0x0416 and 1200
    // (0x04B0) give "041604B0".
    Translation = GetTranslation();
    CompanyName = GetValue(QStringLiteral("CompanyName"));
    FileDescription = GetValue(QStringLiteral("FileDescription"));
    FileVersion = GetValue(QStringLiteral("FileVersion"));
    InternalName = GetValue(QStringLiteral("InternalName"));
    LegalCopyright = GetValue(QStringLiteral("LegalCopyright"));
    LegalTrademarks = GetValue(QStringLiteral("LegalTrademarks"));
    // The key has a small n where the field has a capital one; GetValue compares case-sensitively,
    // so the spelling matters.
    OriginalFileName = GetValue(QStringLiteral("OriginalFilename"));
    ProductName = GetValue(QStringLiteral("ProductName"));
    ProductVersion = GetValue(QStringLiteral("ProductVersion"));
    Comments = GetValue(QStringLiteral("Comments"));
}

QString TVVersionInfo::GetTranslation() const
{
    const auto hex4 = [](quint16 n) { return QStringLiteral("%1").arg(n, 4, 16, QLatin1Char('0')).toUpper(); };
    return hex4(Language) + hex4(CodePage);
}

QString TVVersionInfo::GetValue(const QString &Key) const
{
    for (const auto &[chave, valor] : valores_)
        if (chave == Key) return valor;
    return {};
}

QDateTime TVVersionInfo::DataDaVersao()
{
    return QDateTime::fromSecsSinceEpoch(VersaoGerada::DataEmSegundos()).toLocalTime();
}
