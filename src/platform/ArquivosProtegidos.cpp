/*
 * Reads, writes and removes files through POSIX calls, so that ownership, modes and symbolic links
 * are checked at the level of paths and descriptors. LeArquivoProtegido examines the folder, then
 * the file it has opened, and LeChaveDeIni parses what that read returns. GravaArquivoAtomico
 * writes under a temporary name carrying its process number, and RemoveTemporariosAbandonados
 * relies on that same name format to tell whose leftovers it sees. Failures are reported through
 * return values.
 */
#include "platform/ArquivosProtegidos.h"

#include "core/values/Codec.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRandomGenerator>
#include <QtCore/QStringDecoder>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Plataforma {

namespace {

QByteArray nativo(const QString &Caminho) { return QFile::encodeName(Caminho); }

// Must run before another system call can overwrite errno.
QString erroDoSistema() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Root is accepted because it could change this user's files anyway.
bool donoAceito(uid_t dono) { return dono == ::geteuid() || dono == 0; }

// Closes a descriptor on every way out.
struct TDescritor {
    int fd = -1;
    ~TDescritor()
    {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

QString ExaminaPastaConfiavel(const QString &Pasta)
{
    struct stat st {};
    // lstat describes a link itself; stat would follow it and the link test below could never
    // match.
    if (::lstat(nativo(Pasta).constData(), &st) != 0)
        return QStringLiteral("a pasta \"%1\" não existe.").arg(Pasta);
    if (S_ISLNK(st.st_mode)) return QStringLiteral("a pasta \"%1\" é um link simbólico.").arg(Pasta);
    if (!S_ISDIR(st.st_mode)) return QStringLiteral("\"%1\" não é uma pasta.").arg(Pasta);
    if (!donoAceito(st.st_uid)) return QStringLiteral("a pasta \"%1\" pertence a outro usuário.").arg(Pasta);
    // Whoever can write to a folder can replace its files whatever their own modes: 0755 passes,
    // 0775 is refused.
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("a pasta \"%1\" pode ser alterada por outros usuários.").arg(Pasta);
    return {};
}

QString PreparaPastaPrivada(const QString &Pasta)
{
    const QByteArray n = nativo(Pasta);
    struct stat st {};
    if (::lstat(n.constData(), &st) != 0) {
        if (errno != ENOENT) return QStringLiteral("a pasta \"%1\" não pode ser examinada: %2.").arg(Pasta, erroDoSistema());
        const QString pai = QFileInfo(Pasta).absolutePath();
        if (!QDir().mkpath(pai)) return QStringLiteral("a pasta \"%1\" não pôde ser criada.").arg(pai);
        // EEXIST means another process made it after the lstat above; the checks below then judge
        // what is there.
        if (::mkdir(n.constData(), 0700) != 0 && errno != EEXIST)
            return QStringLiteral("a pasta \"%1\" não pôde ser criada: %2.").arg(Pasta, erroDoSistema());
        if (::lstat(n.constData(), &st) != 0)
            return QStringLiteral("a pasta \"%1\" não pôde ser criada: %2.").arg(Pasta, erroDoSistema());
    }
    if (S_ISLNK(st.st_mode)) return QStringLiteral("a pasta \"%1\" é um link simbólico.").arg(Pasta);
    if (!S_ISDIR(st.st_mode)) return QStringLiteral("\"%1\" não é uma pasta.").arg(Pasta);
    // Stricter than donoAceito: even a folder of root is refused here.
    if (st.st_uid != ::geteuid()) return QStringLiteral("a pasta \"%1\" pertence a outro usuário.").arg(Pasta);
    // The mask 07777 includes the setuid, setgid and sticky bits, so 02700 is reset as well as
    // 0755.
    if ((st.st_mode & 07777) != 0700 && ::chmod(n.constData(), 0700) != 0)
        return QStringLiteral("a pasta \"%1\" não pôde ser tornada privada: %2.").arg(Pasta, erroDoSistema());
    return {};
}

TLeitura LeArquivoProtegido(const QString &Caminho, qint64 Maximo)
{
    TLeitura r;
    const QString pasta = QFileInfo(Caminho).absolutePath();
    const QByteArray n = nativo(Caminho);
    struct stat lst {};
    // A missing file returns before the folder is examined, so its Motivo stays empty even in a
    // folder that would be refused.
    if (::lstat(n.constData(), &lst) != 0) {
        if (errno != ENOENT) r.Motivo = QStringLiteral("o arquivo \"%1\" não pode ser examinado: %2.").arg(Caminho, erroDoSistema());
        return r;
    }
    if (const QString motivo = ExaminaPastaConfiavel(pasta); !motivo.isEmpty()) {
        r.Motivo = motivo;
        return r;
    }
    if (S_ISLNK(lst.st_mode)) {
        r.Motivo = QStringLiteral("o arquivo \"%1\" é um link simbólico.").arg(Caminho);
        return r;
    }
    TDescritor f;
    // O_NOFOLLOW fails if the name became a link after the lstat; O_NONBLOCK keeps a FIFO from
    // blocking the open until the regular-file test rejects it.
    f.fd = ::open(n.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (f.fd < 0) {
        if (errno == ENOENT) return r;
        r.Motivo = QStringLiteral("o arquivo \"%1\" não pode ser lido: %2.").arg(Caminho, erroDoSistema());
        return r;
    }
    struct stat st {};
    // From here on the checks concern the open descriptor, so renaming something over the path no
    // longer affects them.
    if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        r.Motivo = QStringLiteral("\"%1\" não é um arquivo comum.").arg(Caminho);
        return r;
    }
    if (!donoAceito(st.st_uid)) {
        r.Motivo = QStringLiteral("o arquivo \"%1\" pertence a outro usuário.").arg(Caminho);
        return r;
    }
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        r.Motivo = QStringLiteral("o arquivo \"%1\" pode ser alterado por outros usuários.").arg(Caminho);
        return r;
    }
    // Of a 4096-byte file, a Maximo of 100 reads 100 bytes; of a 40-byte file, 40. Bytes appended
    // after the fstat are not read.
    const qint64 limite = Maximo < 0 ? qint64(st.st_size) : qMin<qint64>(Maximo, st.st_size);
    QByteArray dados;
    dados.resize(qsizetype(limite));
    qint64 lidos = 0;
    while (lidos < limite) {
        const ssize_t n2 = ::read(f.fd, dados.data() + lidos, size_t(limite - lidos));
        if (n2 < 0) {
            if (errno == EINTR) continue;
            r.Motivo = QStringLiteral("o arquivo \"%1\" não pode ser lido: %2.").arg(Caminho, erroDoSistema());
            return r;
        }
        // The file shrank after the fstat; truncate below drops the unfilled tail.
        if (n2 == 0) break;
        lidos += n2;
    }
    dados.truncate(qsizetype(lidos));
    // Set only after a complete read, so an empty file gives true with no data, while an error
    // midway delivers nothing.
    r.Existe = true;
    r.Dados = dados;
    return r;
}

std::optional<QString> LeChaveDeIni(const QString &Arquivo, const QString &Secao, const QString &Chave, QString *Motivo)
{
    // Only the first 1048576 bytes are searched.
    const TLeitura l = LeArquivoProtegido(Arquivo, 1 << 20);
    if (Motivo) *Motivo = l.Motivo;
    if (!l.Existe) return std::nullopt;
    // Paths on this system are UTF-8; a file written on Windows is read in its code page.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString texto = utf8.decode(l.Dados);
    // One invalid sequence makes the whole text be decoded again in the code page, not just the
    // bad bytes.
    if (utf8.hasError()) texto = SingleByteCodec::ansi().decode(l.Dados);
    bool naSecao = false;
    for (QString linha : texto.split(u'\n')) {
        linha = linha.trimmed();
        if (linha.isEmpty() || linha.startsWith(u';')) continue;
        if (linha.startsWith(u'[') && linha.endsWith(u']')) {
            // Evaluated at each header, so a section that appears twice is searched in both places
            // and the first matching key wins.
            naSecao = linha.mid(1, linha.size() - 2).trimmed().compare(Secao, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!naSecao) continue;
        // Splits at the first sign only: "Chave=a=b" yields "a=b", and "Chave=" yields an empty
        // value rather than nullopt.
        const qsizetype igual = linha.indexOf(u'=');
        if (igual < 0) continue;
        if (linha.left(igual).trimmed().compare(Chave, Qt::CaseInsensitive) == 0) return linha.mid(igual + 1).trimmed();
    }
    return std::nullopt;
}

QString GravaArquivoAtomico(const QString &Caminho, const QByteArray &Dados)
{
    const QString pasta = QFileInfo(Caminho).absolutePath();
    // Named by the process and a counter: a forked process shares its parent's random state.
    static std::atomic<quint64> contador{0};
    QString temporario;
    QByteArray nt;
    TDescritor f;
    for (int tentativa = 0; tentativa < 100 && f.fd < 0; ++tentativa) {
        // Kept in the target's folder because rename cannot cross file systems. For dados.ini and
        // process 4321 the name looks like ".dados.ini.4321.9f3a.tmp".
        temporario = QStringLiteral("%1/.%2.%3.%4.tmp")
                         .arg(pasta, QFileInfo(Caminho).fileName())
                         .arg(::getpid())
                         .arg(contador.fetch_add(1) ^ QRandomGenerator::system()->generate(), 0, 16);
        nt = nativo(temporario);
        // O_EXCL refuses a name already taken, even by a link; the loop then tries another, while
        // any other error ends it.
        f.fd = ::open(nt.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (f.fd < 0 && errno != EEXIST) break;
    }
    if (f.fd < 0) return QStringLiteral("o arquivo \"%1\" não pôde ser criado: %2.").arg(temporario, erroDoSistema());
    qsizetype escritos = 0;
    while (escritos < Dados.size()) {
        const ssize_t n = ::write(f.fd, Dados.constData() + escritos, size_t(Dados.size() - escritos));
        if (n < 0) {
            if (errno == EINTR) continue;
            const QString erro = erroDoSistema();
            ::unlink(nt.constData());
            return QStringLiteral("o arquivo \"%1\" não pôde ser gravado: %2.").arg(temporario, erro);
        }
        // write may accept fewer bytes than asked, so the loop resumes after those taken.
        escritos += n;
    }
    // The contents must reach the disk before the rename, or a power cut could leave the final
    // name on an incomplete file.
    if (::fsync(f.fd) != 0) {
        const QString erro = erroDoSistema();
        ::unlink(nt.constData());
        return QStringLiteral("o arquivo \"%1\" não pôde ser gravado: %2.").arg(temporario, erro);
    }
    ::close(f.fd);
    // Keeps the destructor from closing the same number again, which might by then belong to
    // another file.
    f.fd = -1;
    // Readers find either the old file or the whole new one. A symbolic link at Caminho is itself
    // replaced, leaving its target untouched.
    if (::rename(nt.constData(), nativo(Caminho).constData()) != 0) {
        const QString erro = erroDoSistema();
        ::unlink(nt.constData());
        return QStringLiteral("o arquivo \"%1\" não pôde ser gravado: %2.").arg(Caminho, erro);
    }
    // The rename itself must reach the disk, or a power cut may bring the old file back.
    TDescritor d;
    d.fd = ::open(nativo(pasta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d.fd >= 0) ::fsync(d.fd);
    return {};
}

void RemoveTemporariosAbandonados(const QString &Caminho)
{
    const QFileInfo alvo(Caminho);
    const QDir pasta(alvo.absolutePath());
    const QString prefixo = u'.' + alvo.fileName() + u'.';
    // QDir::Hidden is needed because the names begin with a dot.
    for (const QString &nome : pasta.entryList(QStringList{prefixo + QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden)) {
        bool ok = false;
        // From ".dados.ini.4321.9f3a.tmp" the prefix ".dados.ini." is cut and 4321 remains. Signal
        // 0 below only tests for existence, and a process of another user gives EPERM, so its file
        // stays.
        const pid_t dono = pid_t(nome.mid(prefixo.size()).section(u'.', 0, 0).toLong(&ok));
        // Only a process that is gone left it: a running one may be about to rename it.
        if (ok && dono > 0 && ::kill(dono, 0) != 0 && errno == ESRCH) ::unlink(nativo(pasta.filePath(nome)).constData());
    }
}

bool ExcluiArquivo(const QString &Caminho)
{
    if (::unlink(nativo(Caminho).constData()) == 0) return true;
    // A file already missing counts as removed, so the call can be repeated.
    return errno == ENOENT;
}

} // namespace Plataforma
