#include "core/config/FuncoesArquivos.h"

#include "core/config/FuncoesConfig.h"
#include "core/db/Conexao.h"
#include "core/values/Funcoes.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QStandardPaths>
#include <QtCore/QSysInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>

#include <memory>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <pwd.h>
#include <unistd.h>

namespace Funcoes {

namespace {

// This run's private temporary folder; none until first asked, none again after the end.
std::unique_ptr<QTemporaryDir> g_privateTemp;
QString g_tempPath;

// The logo's path as read from the shared settings; "." until read.
QString g_logo = QStringLiteral(".");

QString systemUserName()
{
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

} // namespace

TInfoSessao &InfoSessao()
{
    static TInfoSessao session;
    return session;
}

QString ArqSis(const QString &Name) { return AdjustFolderTerm(QCoreApplication::applicationDirPath()) + Name; }

QString UserProfile() { return QDir::homePath(); }

QString UserDesktop() { return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation); }

QString AdjustFolderTerm(const QString &Folder) { return Folder.endsWith(u'/') ? Folder : Folder + u'/'; }

QString SystemIniFileName()
{
    const QString beside = ArqSis(QStringLiteral("System.ini"));
    if (QFileInfo::exists(beside)) return beside;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)).filePath(QStringLiteral("System.ini"));
}

QString SubTempPath()
{
    QString folder = TIniFile(SystemIniFileName())
                         .ReadString(QStringLiteral("AppInfo"), QStringLiteral("TempDir"), QString())
                         .trimmed();
    if (folder.isEmpty()) folder = QDir::tempPath();
    if (folder.isEmpty()) folder = QCoreApplication::applicationDirPath();
    return AdjustFolderTerm(folder);
}

QString TempPath()
{
    if (!g_tempPath.isEmpty()) return g_tempPath;
    // Temporary files of other programs (and other runs of this one) share the system's
    // temporary folder: ours live in a folder only this run uses and removes.
    const QString base = SubTempPath();
    QDir().mkpath(base);
    auto dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("~zq_XXXXXX"));
    if (dir->isValid()) {
        g_tempPath = AdjustFolderTerm(dir->path());
        g_privateTemp = std::move(dir);
    } else {
        g_tempPath = base;
    }
    return g_tempPath;
}

QString RandomName()
{
    return QStringLiteral("~zq_") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
}

QString ArqTemp(const QString &Ext, const QString &Folder)
{
    const QString folder = AdjustFolderTerm(Folder.isEmpty() ? TempPath() : Folder);
    const QString suffix = Ext.isEmpty() ? QString() : u'.' + Ext;
    if (QDir().mkpath(folder)) {
        // Names differ only by the millisecond: after a taken name, wait for the next one.
        for (int attempt = 0; attempt < 33; ++attempt) {
            if (attempt > 0) QThread::msleep(1);
            QFile file(folder + RandomName() + suffix);
            if (file.open(QIODevice::ReadWrite | QIODevice::NewOnly)) {
                file.close();
                return file.fileName();
            }
        }
    }
    MyExcept_Sorry(QStringLiteral("não é possível criar um arquivo temporário em \"%1\".").arg(folder));
}

bool TornaPrivado(const QString &path)
{
    // chmod, unlike a mode given at creation, is not cut by the umask.
    const QFileInfo info(path);
    if (!info.exists()) return false;
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    return QFile::setPermissions(path, info.isDir() ? owner | QFileDevice::ExeOwner : owner);
}

QString PastaPrivadaDosDados(const QString &Nome)
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/share");
    const QString pasta = base + QStringLiteral("/GestaoBar/") + Nome;
    QDir().mkpath(pasta);
    TornaPrivado(pasta);
    return pasta;
}

bool SaveText2(const QString &FileName, const QString &Text)
{
    QFile file(FileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    QString text = Text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    if (!text.isEmpty() && !text.endsWith(u'\n')) text += u'\n';
    const QByteArray bytes = text.toUtf8();
    return file.write(bytes) == bytes.size() && file.flush();
}

void EditText(const QString &Text, bool IsFileName)
{
    QString path = Text;
    if (IsFileName) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.size() == 0) return;
    } else {
        path = ArqTemp(QStringLiteral("txt"));
        if (!SaveText2(path, Text)) return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

QString LogoFileName(bool Reset)
{
    if (Reset) {
        g_logo = QStringLiteral(".");
        return QString();
    }
    if (g_logo == u'.')
        g_logo = ReadSystemConfig(0, QStringLiteral("CONFIGURAÇÕES"), QStringLiteral("Logotipo\\Caminho"), QString());
    return !g_logo.isEmpty() && QFileInfo(g_logo).isFile() ? g_logo : QString();
}

bool IsAdmin() { return InfoSessao().NomeDoUsuario.compare(QStringLiteral("ADMIN"), Qt::CaseInsensitive) == 0; }

bool InDebug(short Mode)
{
    if (Mode >= 0) SetDebugMode(Mode == 1);
    return DebugMode();
}

void InitFunctions()
{
#if defined(__GLIBC__)
    // A statement that sorts, groups or reads a subquery builds a scratch table whose page
    // cache (a few hundred kilobytes) is freed when the statement ends. By default glibc gives
    // the heap's free top back to the system at every such free and takes it again at the next
    // statement: saving a round of a tab paid two system calls and a flush of every core's
    // address cache per statement, more than the round's own work. Up to 32 MB freed stay
    // with the program instead, and the heap grows 4 MB at a time.
    mallopt(M_TRIM_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TOP_PAD, 4 * 1024 * 1024);
#endif
    // The program speaks Brazilian Portuguese: its numbers and dates read so on any system.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    TInfoSessao &s = InfoSessao();
    s = TInfoSessao();
    s.NomeDaRede = QSysInfo::machineHostName();
    if (s.NomeDaRede.isEmpty()) s.NomeDaRede = QStringLiteral("..");
    s.UsuarioDoSistema = systemUserName();
    if (s.UsuarioDoSistema.isEmpty()) s.UsuarioDoSistema = QStringLiteral(".");
    s.PastaInicial = QDir::currentPath();
}

void FinalizeFunctions()
{
    // Only this run's folder: the shared temporary folder holds files of running programs.
    if (g_privateTemp) g_privateTemp->remove();
    g_privateTemp.reset();
    g_tempPath.clear();
    CloseConfigIniFile();
    if (TConnection *c = TConnection::Default(); c && c->Connected() && c->InTransaction()) {
        try {
            c->Rollback();
        } catch (const std::exception &) {
            // the program is ending; the server drops the transaction with the connection
        }
    }
}

} // namespace Funcoes
