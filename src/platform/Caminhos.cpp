#include "platform/Caminhos.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace Plataforma {

namespace {

bool dentroDe(const QString &Canonico, const QString &Pasta)
{
    return !Pasta.isEmpty() && (Canonico == Pasta || Canonico.startsWith(Pasta + u'/'));
}

bool pareceTerminal(const QString &Caminho)
{
    return QFileInfo(Caminho).fileName().startsWith(QStringLiteral("tty")) || Caminho.startsWith(QStringLiteral("/dev/pts/"));
}

// A terminal is driven as a serial line (speed, bits, parity); any other character device
// takes the bytes as they are. Pseudo-terminal slaves have majors of their own and no sysfs
// entry; other devices tell their class in sysfs, and only without sysfs does the name decide.
bool ehTerminal(const struct stat &St, const QString &Caminho)
{
    const unsigned maior = major(St.st_rdev);
    if (maior >= 136 && maior <= 143) return true;
    const QFileInfo classe(QStringLiteral("/sys/dev/char/%1:%2/subsystem").arg(maior).arg(minor(St.st_rdev)));
    if (classe.exists()) return classe.symLinkTarget().endsWith(QStringLiteral("/tty"));
    return pareceTerminal(Caminho);
}

} // namespace

TExameDeCaminho ExaminaCaminho(const QString &Caminho, const QString &Spool)
{
    TExameDeCaminho r;
    if (!Caminho.startsWith(u'/')) {
        r.Motivo = QStringLiteral("'%1' não é um caminho completo.").arg(Caminho);
        return r;
    }
    const QByteArray nativo = QFile::encodeName(Caminho);
    const QString semPasta =
        Spool.isEmpty() ? QStringLiteral(" Nenhuma pasta de impressão está configurada (System.ini, seção [Impressao], "
                                         "chave PastaDeSpool).")
                        : QStringLiteral(" Arquivos só são aceitos dentro da pasta de impressão '%1'.").arg(Spool);

    struct stat lst {};
    if (::lstat(nativo.constData(), &lst) != 0) {
        if (errno != ENOENT) {
            r.Motivo = QStringLiteral("'%1' não pode ser examinado: %2.").arg(Caminho, QString::fromLocal8Bit(std::strerror(errno)));
            return r;
        }
        // Not there: a spool file to be made, or a device not plugged in now. Nothing else.
        const QString pai = QFileInfo(QFileInfo(Caminho).absolutePath()).canonicalFilePath();
        if (dentroDe(pai, Spool)) {
            r.Tipo = TExameDeCaminho::Arquivo;
            return r;
        }
        // /dev/usb itself is gone while no USB printer is plugged in.
        if (QDir::cleanPath(Caminho).startsWith(QStringLiteral("/dev/"))) {
            r.Tipo = pareceTerminal(Caminho) ? TExameDeCaminho::Serial : TExameDeCaminho::Dispositivo;
            return r;
        }
        r.Motivo = QStringLiteral("'%1' não existe e não fica na pasta de impressão.").arg(Caminho) + semPasta;
        return r;
    }

    if (S_ISLNK(lst.st_mode)) {
        // Stable device names (/dev/serial/by-id/...) are links; a link to anything else is refused.
        struct stat st {};
        if (::stat(nativo.constData(), &st) == 0 && S_ISCHR(st.st_mode)) {
            r.Tipo = ehTerminal(st, QFileInfo(Caminho).canonicalFilePath()) ? TExameDeCaminho::Serial : TExameDeCaminho::Dispositivo;
            r.Existe = true;
            return r;
        }
        r.Motivo = QStringLiteral("'%1' é um link simbólico: um arquivo de impressão é indicado pelo seu próprio caminho "
                                  "dentro da pasta de impressão.")
                       .arg(Caminho);
        return r;
    }
    if (S_ISCHR(lst.st_mode)) {
        r.Tipo = ehTerminal(lst, Caminho) ? TExameDeCaminho::Serial : TExameDeCaminho::Dispositivo;
        r.Existe = true;
        return r;
    }
    if (!S_ISREG(lst.st_mode)) {
        r.Motivo = QStringLiteral("'%1' não é um dispositivo de caracteres nem um arquivo comum.").arg(Caminho);
        return r;
    }
    const QString pai = QFileInfo(QFileInfo(Caminho).absolutePath()).canonicalFilePath();
    if (!dentroDe(pai, Spool)) {
        r.Motivo = QStringLiteral("'%1' não é um dispositivo e fica fora da pasta de impressão.").arg(Caminho) + semPasta;
        return r;
    }
    if (lst.st_nlink > 1) {
        // Another name of the same file may lie anywhere: appending here would write there too.
        r.Motivo = QStringLiteral("'%1' tem mais de um nome (link físico) e não recebe impressões.").arg(Caminho);
        return r;
    }
    r.Tipo = TExameDeCaminho::Arquivo;
    r.Existe = true;
    return r;
}

} // namespace Plataforma
