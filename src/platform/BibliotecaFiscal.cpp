/*
 * Finds a fiscal-printer library by name in the compiled tables and ties it to the emulated device
 * of its configured folder. Carrega keeps one counted entry per library in a map shared by the
 * whole process and guarded by one mutex, and the destructor gives the count back. Entry points
 * receive no object: they look their device up in that map by library name, so they reach it only
 * while some TBibliotecaFiscal of that name is alive. The Fachada helpers convert texts, fill the
 * callers' buffers and write the answer file, turning failures into return codes.
 */
#include "platform/BibliotecaFiscal.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "platform/ArquivosProtegidos.h"
#include "platform/BibliotecaFiscalTabelas.h"
#include "platform/ImpressoraFiscalEmulada.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMap>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <cstring>

namespace Plataforma {

namespace {

// One entry serves all the loads of a library. The folder is settled by the first load, so a
// changed setting counts only after the last user has released the library.
struct TCarregada {
    QString pasta;
    std::shared_ptr<TImpressoraFiscalEmulada> impressora;
    int referencias = 0;
};

// Guards carregadas(). It is not recursive, and Carrega holds it while it calls the locator, so a
// locator that loads, releases or looks up a library would block forever.
QMutex &trava()
{
    static QMutex m;
    return m;
}
QMap<QString, TCarregada> &carregadas()
{
    static QMap<QString, TCarregada> c;
    return c;
}
std::function<QString(const QString &)> &localizador()
{
    static std::function<QString(const QString &)> l;
    return l;
}

// The compiled tables by library name.
QMap<QString, QList<TEntradaDaBiblioteca>> tabelas()
{
    // The lists of two models are joined under one library name. A lookup takes the first entry
    // with the name, so on a duplicate the list added first wins.
    QList<TEntradaDaBiblioteca> modelos = EntradasModelo1();
    modelos += EntradasModelo2();
    QList<TEntradaDaBiblioteca> modelos20 = EntradasModelo20();
    modelos20 += EntradasModelo21();
    return {{QString::fromLatin1(Fachada::Biblioteca), modelos},
            {QStringLiteral("DARUMA32.DLL"), modelos20},
            {QStringLiteral("ECF3E32.DLL"), EntradasModelo3()},
            {QStringLiteral("DLLG2.DLL"), EntradasModelo30()},
            {QStringLiteral("ECFAFRAC.DLL"), EntradasModelo250()}};
}

QString naoEncontrada(const QString &Nome)
{
    return QStringLiteral("A biblioteca de impressão %1 não foi encontrada.").arg(Nome);
}

} // namespace

SingleByteCodec CodecDasBibliotecas() { return SingleByteCodec::ansi(); }

QByteArray TextoParaBiblioteca(const QString &Texto)
{
    static const SingleByteCodec codec = CodecDasBibliotecas();
    return codec.encode(Texto);
}

QString TextoDaBiblioteca(const QByteArray &Buffer)
{
    static const SingleByteCodec codec = CodecDasBibliotecas();
    // The codec gets only the part before the NUL: "AB", NUL and blanks give "AB". Without a NUL
    // the whole buffer is decoded, blanks included.
    const qsizetype fim = Buffer.indexOf('\0');
    return codec.decode(fim < 0 ? QByteArrayView(Buffer) : QByteArrayView(Buffer).first(fim));
}

// Holds its own copy of the entries and its own share of the device, so lookups through a loaded
// library need no lock.
struct TBibliotecaFiscal::Dados {
    QString nome;
    QString pasta;
    QList<TEntradaDaBiblioteca> entradas;
    std::shared_ptr<TImpressoraFiscalEmulada> impressora;
};

TBibliotecaFiscal::TBibliotecaFiscal(std::unique_ptr<Dados> D) : d(std::move(D)) {}

std::unique_ptr<TBibliotecaFiscal> TBibliotecaFiscal::Carrega(const QString &Nome)
{
    const auto todas = tabelas();
    QString nome;
    // The table's spelling replaces the caller's from here on: " bemafi32.dll " becomes
    // "BEMAFI32.DLL". The shared map is keyed by that spelling, and ImpressoraDaBiblioteca and
    // PastaDaBiblioteca compare it exactly.
    for (auto it = todas.cbegin(); it != todas.cend(); ++it)
        if (it.key().compare(Nome.trimmed(), Qt::CaseInsensitive) == 0) nome = it.key();
    if (nome.isEmpty()) throw EBibliotecaFiscal(EBibliotecaFiscal::BibliotecaNaoEncontrada, naoEncontrada(Nome));

    // Held to the end, so two threads loading the same library at once cannot create two entries.
    // The entry is inserted after every check has passed; a refused load leaves the map as it was.
    QMutexLocker t(&trava());
    auto &c = carregadas();
    auto it = c.find(nome);
    if (it == c.end()) {
        const QString configurada = PastaConfigurada(nome).trimmed();
        // Not installed on this computer: no folder set, or none there.
        if (configurada.isEmpty() || !QDir::isAbsolutePath(configurada) || !QFileInfo(configurada).isDir())
            throw EBibliotecaFiscal(EBibliotecaFiscal::BibliotecaNaoEncontrada, naoEncontrada(nome));
        TCarregada nova;
        nova.pasta = QDir::cleanPath(configurada);
        // A folder of another user, or one others may change, could feed the drivers anything.
        if (const QString motivo = ExaminaPastaConfiavel(nova.pasta); !motivo.isEmpty())
            throw EBibliotecaFiscal(EBibliotecaFiscal::BibliotecaNaoEncontrada,
                                    naoEncontrada(nome) + QStringLiteral("\r\n\r\nMotivo: ") + motivo);
        // A device that cannot be set up is reported as a library not found, with the device's
        // message appended, so a driver has one kind of loading failure to handle.
        try {
            nova.impressora = TImpressoraFiscalEmulada::Da(nova.pasta);
        } catch (const Exception &e) {
            throw EBibliotecaFiscal(EBibliotecaFiscal::BibliotecaNaoEncontrada,
                                    naoEncontrada(nome) + QStringLiteral("\r\n\r\n") + e.message());
        }
        it = c.insert(nome, nova);
    }
    // A new entry starts at 0 and becomes 1 here; a second load makes it 2.
    ++it->referencias;
    auto d = std::make_unique<Dados>();
    d->nome = nome;
    d->pasta = it->pasta;
    d->entradas = todas.value(nome);
    d->impressora = it->impressora;
    return std::unique_ptr<TBibliotecaFiscal>(new TBibliotecaFiscal(std::move(d)));
}

// With two loads the first release leaves 1 and the entry stays; the second reaches 0 and removes
// it. Whoever still holds the device's shared pointer keeps the device alive.
TBibliotecaFiscal::~TBibliotecaFiscal()
{
    QMutexLocker t(&trava());
    auto &c = carregadas();
    auto it = c.find(d->nome);
    if (it != c.end() && --it->referencias <= 0) c.erase(it);
}

const QString &TBibliotecaFiscal::Nome() const { return d->nome; }
const QString &TBibliotecaFiscal::Pasta() const { return d->pasta; }
QString TBibliotecaFiscal::Caminho() const { return d->pasta + u'/' + d->nome; }

// Unlike the library's name, an exported name must match in case too. The signature is not checked
// here, so the caller must cast to the right type.
void (*TBibliotecaFiscal::Procedure(const QString &Exportado) const)()
{
    for (const TEntradaDaBiblioteca &e : d->entradas)
        if (Exportado == QLatin1String(e.Nome)) return e.Endereco;
    return nullptr;
}

void (*TBibliotecaFiscal::procedure(const QString &Exportado, const std::type_info &Tipo) const)()
{
    for (const TEntradaDaBiblioteca &e : d->entradas) {
        if (Exportado != QLatin1String(e.Nome)) continue;
        // Compares the type_info objects, not their addresses. Calling through a pointer of
        // another signature is undefined behaviour, so a mismatch stops before any address is
        // handed out.
        if (*e.Tipo != Tipo)
            throw EAssertionFailed(QStringLiteral("A procedure de impressão '%1' foi pedida com outra assinatura.").arg(Exportado));
        return e.Endereco;
    }
    throw EBibliotecaFiscal(EBibliotecaFiscal::ProcedureNaoEncontrada,
                            QStringLiteral("A procedure de impressão '%1' não foi encontrada.").arg(Exportado));
}

std::shared_ptr<TImpressoraFiscalEmulada> TBibliotecaFiscal::Impressora() const { return d->impressora; }

QString TBibliotecaFiscal::PastaConfigurada(const QString &Nome)
{
    // A locator that is set has the last word: its empty answer is not completed from System.ini.
    if (localizador()) return localizador()(Nome);
    return Funcoes::TIniFile(Funcoes::SystemIniFileName())
        .ReadString(QLatin1String(SecaoDasPastas), Nome, QString());
}

void TBibliotecaFiscal::DefineLocalizador(std::function<QString(const QString &)> Localizador)
{
    localizador() = std::move(Localizador);
}

QStringList TBibliotecaFiscal::Bibliotecas() { return tabelas().keys(); }

// The pointer is copied under the lock, so the device outlives a release made by another thread
// during the call.
std::shared_ptr<TImpressoraFiscalEmulada> ImpressoraDaBiblioteca(const QString &Nome)
{
    QMutexLocker t(&trava());
    const auto &c = carregadas();
    auto it = c.find(Nome);
    return it == c.end() ? nullptr : it->impressora;
}

QString PastaDaBiblioteca(const QString &Nome)
{
    QMutexLocker t(&trava());
    const auto &c = carregadas();
    auto it = c.find(Nome);
    return it == c.end() ? QString() : it->pasta;
}

// ---- what the entry points share ----------------------------------------------------------

namespace Fachada {

QString Texto(const char *Argumento)
{
    if (!Argumento) return {};
    return CodecDasBibliotecas().decode(QByteArrayView(Argumento));
}

// The caller shows the room it has by filling it with non-NUL characters. For size 6, six blanks
// pass; two blanks and a NUL fail at index 2, before anything beyond is read.
bool BufferValido(const char *Buffer, int Tamanho)
{
    if (!Buffer) return false;
    // Only as far as the size asked: the caller's blanks, not beyond.
    for (int i = 0; i < Tamanho; ++i)
        if (Buffer[i] == '\0') return false;
    return true;
}

bool Responde(char *Buffer, int Tamanho, const QString &Resposta)
{
    if (!BufferValido(Buffer, Tamanho)) return false;
    // Exactly Tamanho bytes are written and no NUL: "123" for size 6 becomes "123" and three
    // blanks. Longer answers lose their end.
    QByteArray bytes = CodecDasBibliotecas().encode(Resposta).left(Tamanho);
    bytes = bytes.leftJustified(Tamanho, ' ');
    std::memcpy(Buffer, bytes.constData(), size_t(Tamanho));
    return true;
}

// Accepts plain digits only, no sign, blank or separator: "0050" gives 50. A Maximo up to 18
// cannot overflow the qint64.
std::optional<qint64> Digitos(const QString &Texto, int Maximo)
{
    if (Texto.isEmpty() || Texto.size() > Maximo) return std::nullopt;
    qint64 v = 0;
    for (QChar c : Texto) {
        if (c < u'0' || c > u'9') return std::nullopt;
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

int Retorno(const TImpressoraFiscalEmulada::TResposta &Resposta) { return Resposta.Retorno; }

std::shared_ptr<TImpressoraFiscalEmulada> Impressora() { return ImpressoraDaBiblioteca(QString::fromLatin1(Biblioteca)); }

// Keeps exceptions from leaving an entry point, whose callers expect a return code.
int Protegido(const std::function<int()> &Corpo)
{
    try {
        return Corpo();
    } catch (...) {
        return TImpressoraFiscalEmulada::RetornoErroDeExecucao;
    }
}

int PastaDeRetorno(QString *Pasta) { return PastaDeRetorno(Pasta, Biblioteca, ArquivoIni, "Sistema"); }

int GravaRetorno(const QString &Texto) { return GravaRetorno(Texto, Biblioteca, ArquivoIni, "Sistema"); }

std::shared_ptr<TImpressoraFiscalEmulada> ImpressoraDe(const char *Biblioteca_)
{
    return ImpressoraDaBiblioteca(QString::fromLatin1(Biblioteca_));
}

// Writes *Pasta only when it returns RetornoOk. The codes tell apart a library not loaded, an INI
// file missing or unreadable, and an answer folder that is refused.
int PastaDeRetorno(QString *Pasta, const char *Biblioteca_, const char *Ini, const char *Secao)
{
    const QString biblioteca = PastaDaBiblioteca(QString::fromLatin1(Biblioteca_));
    if (biblioteca.isEmpty()) return TImpressoraFiscalEmulada::RetornoSemComunicacao;
    const QString ini = biblioteca + u'/' + QLatin1String(Ini);
    QString motivo;
    const auto path = LeChaveDeIni(ini, QLatin1String(Secao), QStringLiteral("Path"), &motivo);
    if (!path && !QFileInfo::exists(ini)) return TImpressoraFiscalEmulada::RetornoIniNaoEncontrado;
    if (!motivo.isEmpty()) return TImpressoraFiscalEmulada::RetornoIniNaoEncontrado;
    // "/tmp/ret/" becomes "/tmp/ret", while a lone "/" is kept. An absent or blank Path falls back
    // to the library's own folder.
    QString pasta = path ? path->trimmed() : QString();
    while (pasta.size() > 1 && (pasta.endsWith(u'/') || pasta.endsWith(u'\\'))) pasta.chop(1);
    if (pasta.isEmpty()) pasta = biblioteca;
    // Checked at each call, the library's own folder included, since rights may have changed since
    // the load.
    if (!QDir::isAbsolutePath(pasta) || !ExaminaPastaConfiavel(pasta).isEmpty())
        return TImpressoraFiscalEmulada::RetornoErroNoArquivoDeRetorno;
    *Pasta = pasta;
    return TImpressoraFiscalEmulada::RetornoOk;
}

int GravaRetorno(const QString &Texto, const char *Biblioteca_, const char *Ini, const char *Secao)
{
    QString pasta;
    const int r = PastaDeRetorno(&pasta, Biblioteca_, Ini, Secao);
    if (r != TImpressoraFiscalEmulada::RetornoOk) return r;
    // The file name is fixed, so libraries that share an answer folder also share this file.
    const QString motivo = GravaArquivoAtomico(pasta + QStringLiteral("/retorno.txt"), CodecDasBibliotecas().encode(Texto));
    return motivo.isEmpty() ? TImpressoraFiscalEmulada::RetornoOk : TImpressoraFiscalEmulada::RetornoErroNoArquivoDeRetorno;
}

} // namespace Fachada
} // namespace Plataforma
