// The TEF exchange files: line format, encodings, one request with its waits, the start of a
// manager that does not answer.
#include "cash/TEF.h"

#include "core/config/FuncoesConfig.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "platform/ArquivosProtegidos.h"
#include "shell/fmAguarde.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QStringDecoder>
#include <QtCore/QThread>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <cerrno>
#include <cmath>
#include <limits>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TEF {

namespace {

const QString Secao = QStringLiteral("TEF");

// Pairs a network name, as it arrives in field 10, with its code. CodigoDaRede searches the table
// by name and NomeDaRede by code, so one new row serves both directions.
struct TRede {
    const char *Nome;
    int Codigo;
};
constexpr TRede Redes[] = {{"REDECARD", RedeRedecard}, {"VISANET", RedeVisanet}, {"AMEX", RedeAmex},
                           {"HCARD", RedeHCard}};

// One request header with its number and the name shown to the user. Nome holds UTF-8 text, hence
// the fromUtf8 in NomeDaOperacao, while Cabecalho is plain ASCII and compared as Latin-1.
struct TOperacao {
    const char *Cabecalho;
    int Numero;
    const char *Nome;
};
const TOperacao Operacoes[] = {{"ATV", OpATV, "Ativação"},  {"ADM", OpADM, "Administrativo"},
                               {"CHQ", OpCHQ, "Cheque"},    {"CRT", OpCRT, "Cartão"},
                               {"CNC", OpCNC, "Cancelamento"}, {"CNF", OpCNF, "Confirmação"},
                               {"NCN", OpNCN, "Não confirmação"}};

// The prefix is ten characters long: 7 gives "007-000 = ". Decodifica and LeIdentificacao rely on
// that length when they take the value from position 10.
QString Campo(int Numero) { return QStringLiteral("%1-000 = ").arg(Numero, 3, 10, QLatin1Char('0')); }

// Only ASCII 0 to 9 count, which QChar::isDigit would not guarantee, and an empty text is refused.
bool SoDigitos(const QString &t)
{
    if (t.isEmpty()) return false;
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

// An empty folder stays empty. Adding a bar to it would turn a setting that was left out into the
// root folder.
QString ComBarra(const QString &Pasta)
{
    if (Pasta.isEmpty() || Pasta.endsWith(QLatin1Char('/'))) return Pasta;
    return Pasta + QLatin1Char('/');
}

// The manager's files come in its own code page when they are not UTF-8.
QStringList Linhas(const QByteArray &Dados)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString texto = utf8.decode(Dados);
    // One invalid sequence makes the whole file be read again as Latin-1, where any byte is a
    // character, so the two encodings are not mixed within one file.
    if (utf8.hasError()) texto = QString::fromLatin1(Dados);
    QStringList linhas = texto.split(QLatin1Char('\n'));
    for (QString &l : linhas)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    while (!linhas.isEmpty() && linhas.last().isEmpty()) linhas.removeLast();
    // Blank lines at the end are gone by now, so last() is the closing 999-999 line when the file
    // is complete. LeIdentificacao depends on this.
    return linhas;
}

// Lines go out as Latin-1 with CR LF after each one, the last included, whatever encoding they
// were read in.
QByteArray Dados(const QStringList &Linhas)
{
    QByteArray d;
    for (const QString &l : Linhas) d += l.toLatin1() + "\r\n";
    return d;
}

// lstat looks at the entry itself, so a symbolic link that points nowhere still counts as a taken
// name, just as it does for O_EXCL in CriaArquivo.
bool Existe(const QString &Arquivo)
{
    struct stat st;
    return ::lstat(QFile::encodeName(Arquivo).constData(), &st) == 0;
}

// Syncing a file does not store its folder entry. This syncs the folder so that a new name
// survives a power cut; a failure is ignored, since the file is already in place.
void SincronizaPasta(const QString &Arquivo)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(Arquivo).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Writes a new file whole (0600, synced); false when it exists already or cannot be written.
bool CriaArquivo(const QString &Arquivo, const QByteArray &Conteudo)
{
    // O_EXCL makes the test for an existing file and the creation one single step, so of two
    // processes that try the same name only one succeeds.
    const int fd = ::open(QFile::encodeName(Arquivo).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    qint64 feito = 0;
    bool ok = true;
    // write may take only part of the data, so the loop goes on from the bytes already done. An
    // interrupted call is repeated and is not counted as a failure.
    while (ok && feito < Conteudo.size()) {
        const ssize_t n = ::write(fd, Conteudo.constData() + feito, size_t(Conteudo.size() - feito));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else feito += n;
    }
    // The calls stand before "&& ok" so that they run even after a failed write. With the order
    // reversed, the descriptor would stay open on failure.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    // A partly written file is removed, otherwise its name would block later attempts.
    if (!ok) ::unlink(QFile::encodeName(Arquivo).constData());
    return ok;
}

// Moves a written file to its final name, never over an existing one.
bool MoveSemSubstituir(const QString &De, const QString &Para)
{
    // link fails when the target name exists, where rename would replace it. Both names must be on
    // the same file system, which is why temporary files are written in the target's own folder.
    if (::link(QFile::encodeName(De).constData(), QFile::encodeName(Para).constData()) != 0) return false;
    ::unlink(QFile::encodeName(De).constData());
    SincronizaPasta(Para);
    return true;
}

// A copy that never replaces the file at Para: written whole beside it first.
bool CopiaSemSubstituir(const QByteArray &Conteudo, const QString &Para)
{
    // The process number keeps two running copies of the program from sharing one temporary name.
    // A leftover under the same name is removed first, because CriaArquivo refuses existing files.
    const QString tmp = Para + QStringLiteral(".%1.novo").arg(QCoreApplication::applicationPid());
    ::unlink(QFile::encodeName(tmp).constData());
    if (!CriaArquivo(tmp, Conteudo)) return false;
    if (MoveSemSubstituir(tmp, Para)) return true;
    ::unlink(QFile::encodeName(tmp).constData());
    return false;
}

// Returns a reference to the static pointer itself, so InstalaRelogioTEF can replace the clock
// that RelogioTEF hands out. The default clock is created on first use.
std::shared_ptr<TRelogioTEF> &RelogioInstalado()
{
    static std::shared_ptr<TRelogioTEF> r = std::make_shared<TRelogioTEF>();
    return r;
}

// Trims before cutting, so leading blanks do not use up the allowed length.
QString Texto(const QString &v, int Tamanho) { return TEF_ParamValueStr(v).left(Tamanho); }

} // namespace

// Case and outer blanks do not matter: " visanet " is found as VISANET. A name outside the table,
// or an empty one, gives RedeOutras.
int CodigoDaRede(const QString &Rede)
{
    const QString r = Rede.trimmed().toUpper();
    for (const TRede &x : Redes)
        if (r == QLatin1String(x.Nome)) return x.Codigo;
    return RedeOutras;
}

// The first test is a range, so it depends on the numeric order of the constants: any code between
// RedeRedecard and RedeAmex goes to manager 1.
int GestorDaRede(int Codigo)
{
    if (Codigo >= RedeRedecard && Codigo <= RedeAmex) return 1;
    if (Codigo == RedeHCard) return 2;
    return GestorNenhum;
}

QString NomeDaRede(int Codigo)
{
    for (const TRede &x : Redes)
        if (x.Codigo == Codigo) return QLatin1String(x.Nome);
    return QStringLiteral("(Outras)");
}

QString NomeDaOperacao(const QString &Cabecalho)
{
    for (const TOperacao &o : Operacoes)
        if (Cabecalho == QLatin1String(o.Cabecalho)) return QString::fromUtf8(o.Nome);
    return QStringLiteral("?");
}

// Starts from a fresh object and carries over only the manager and the payment form, so a field
// added to the type later is cleared without being listed here. Decodifica needs the manager kept,
// as the response is read from that manager's folder.
void TInfoTEF::Limpa()
{
    TInfoTEF vazio;
    vazio.Gestor = Gestor;
    vazio.FormaDePagamento = FormaDePagamento;
    *this = std::move(vazio);
}

// ---------------------------------------------------------------------------------------------
// Lines

QString TEF_ParamItemStr(int Campo_, const QString &Valor) { return Campo(Campo_) + Valor; }
QString TEF_ParamItemInt(int Campo_, qint64 Valor) { return Campo(Campo_) + QString::number(Valor); }

// Writes the whole part only, dropping the fraction, padded with zeros to Digitos characters. The
// minus sign counts towards the width: -42 with Digitos 5 is padded to "0042" and becomes "-0042".
// A longer number is not cut.
QString TEF_ParamItemFloat(int Campo_, double Valor, int Digitos)
{
    const qint64 inteiro = qint64(std::trunc(Valor));
    QString t = QString::number(inteiro < 0 ? -inteiro : inteiro).rightJustified(Digitos - (inteiro < 0 ? 1 : 0), QLatin1Char('0'));
    if (inteiro < 0) t.prepend(QLatin1Char('-'));
    return Campo(Campo_) + t;
}

QString TEF_ParamItemCurrency(int Campo_, Currency Valor)
{
    // Ten-thousandths to cents, half away from zero.
    const qint64 raw = Valor.raw();
    // For 12.345 raw is 123450, and (123450 + 50) / 100 gives 1235 cents. The negative branch
    // rounds the positive amount and then restores the sign, because integer division cuts towards
    // zero.
    const qint64 centavos = raw >= 0 ? (raw + 50) / 100 : -((-raw + 50) / 100);
    // At least three digits are written, so five cents become "005". The sign is put in front
    // after padding, giving "-005" for the negative amount.
    QString t = QString::number(centavos < 0 ? -centavos : centavos).rightJustified(3, QLatin1Char('0'));
    if (centavos < 0) t.prepend(QLatin1Char('-'));
    return Campo(Campo_) + t;
}

QString TEF_ParamItemDateTimeDMA(int Campo_, TDateTime Valor)
{
    // Eight digits, the length by which TEF_ParamValueDateTime recognises a date. The time written
    // by TEF_ParamItemDateTimeHMS has six.
    return Campo(Campo_) + Valor.date().toString(QStringLiteral("ddMMyyyy"));
}

QString TEF_ParamItemDateTimeHMS(int Campo_, TDateTime Valor)
{
    return Campo(Campo_) + Valor.time().toString(QStringLiteral("HHmmss"));
}

QString TEF_ParamFim() { return QStringLiteral("999-999 = 0"); }

QString TEF_ParamValueStr(const QString &Valor) { return Valor.trimmed(); }

// An empty field counts as 0, but text that is not a whole number throws EConvertError, which
// Decodifica passes on with the file name added and LeIdentificacao turns into -2.
qint64 TEF_ParamValueInt(const QString &Valor)
{
    const QString t = Valor.trimmed();
    if (t.isEmpty()) return 0;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    if (!ok) throw EConvertError(QStringLiteral("'%1' não é um valor inteiro válido.").arg(t));
    return n;
}

// Digitos receives the length of the trimmed text, since the number alone loses its leading zeros:
// "000123" gives 123 with 6 digits.
double TEF_ParamValueFloat(const QString &Valor, int *Digitos)
{
    const QString t = Valor.trimmed();
    if (Digitos) *Digitos = int(t.size());
    if (t.isEmpty()) return 0;
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        throw EConvertError(QStringLiteral("'%1' não é um valor de ponto flutuante válido.").arg(t));
    return d;
}

TNumeroTEF TEF_ParamValueNumero(const QString &Valor)
{
    TNumeroTEF n;
    n.Valor = TEF_ParamValueFloat(Valor, &n.Digitos);
    return n;
}

// The field holds cents: "1234" becomes raw 123400, which is 12.34. An empty field gives zero.
Currency TEF_ParamValueCurrency(const QString &Valor)
{
    const QString t = Valor.trimmed();
    if (t.isEmpty()) return {};
    bool ok = false;
    const qint64 centavos = t.toLongLong(&ok);
    // The limits keep the multiplication by 100 well inside 64 bits. Whole numbers take this path
    // without passing through a double, so no cent is lost to rounding.
    if (ok && centavos > -(qint64(1) << 50) && centavos < (qint64(1) << 50)) return Currency::fromRaw(centavos * 100);
    // Reached by text with a decimal point and by whole numbers outside the limits above. The
    // value is still in cents, so "1234.5" becomes 12.345.
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d) || std::abs(d) > 1e15)
        throw EConvertError(QStringLiteral("'%1' não é um valor monetário válido.").arg(t));
    return Currency::fromDouble(d / 100);
}

// The length chooses the format: 6 digits are HHmmss, 8 are ddMMyyyy and 10 are ddMMHHmmss. Any
// other length gives an empty value without an error, while wrong characters in an accepted length
// throw.
TDateTime TEF_ParamValueDateTime(const QString &Valor)
{
    const QString t = Valor.trimmed();
    if (t.size() != 6 && t.size() != 8 && t.size() != 10) return {};
    if (!SoDigitos(t)) throw EConvertError(QStringLiteral("'%1' não é uma data e hora válida.").arg(t));
    bool zeros = true;
    for (QChar c : t) zeros = zeros && c == QLatin1Char('0');
    // A field filled with zeros means no value. It has to be caught before the dates are built,
    // because day 00 of month 00 would be refused as invalid.
    if (zeros) return {};
    auto n = [&](int de, int tam) { return t.mid(de, tam).toInt(); };
    QDate data;
    QTime hora(0, 0);
    if (t.size() == 10) {
        // The ten-digit form carries no year, so the year comes from the installed clock:
        // "0503142530" is 5 March of the current year at 14:25:30.
        data = QDate(RelogioTEF().Agora().date().year(), n(2, 2), n(0, 2));
        hora = QTime(n(4, 2), n(6, 2), n(8, 2));
    } else if (t.size() == 8) {
        data = QDate(n(4, 4), n(2, 2), n(0, 2));
    } else {
        hora = QTime(n(0, 2), n(2, 2), n(4, 2));
        if (!hora.isValid()) throw EConvertError(QStringLiteral("'%1' não é uma hora válida.").arg(t));
        return TDateTime::fromTime(hora);
    }
    if (!data.isValid() || !hora.isValid())
        throw EConvertError(QStringLiteral("'%1' não é uma data e hora válida.").arg(t));
    return TDateTime::fromDate(data) + TDateTime::fromTime(hora).value();
}

// Builds the request from Info; the operation decides which fields go in. ATV, ADM and an unknown
// header get only fields 0 and 1 and the closing line.
QStringList LinhasDaRequisicao(const TInfoTEF &Info)
{
    const int op = TTEF::CodigoDaOperacao(Info.Cabecalho);
    QStringList l;
    l << TEF_ParamItemStr(0, Info.Cabecalho) << TEF_ParamItemInt(1, Info.Identificacao);
    const bool cnfNcn = op == OpCNF || op == OpNCN;
    if (op == OpCHQ || op == OpCRT || op == OpCNC || cnfNcn) {
        l << TEF_ParamItemInt(2, Info.COO);
        // A confirmation or its refusal names the receipt but carries neither amount nor currency.
        if (!cnfNcn) l << TEF_ParamItemCurrency(3, Info.Valor) << TEF_ParamItemInt(4, Info.Moeda);
    }
    if (op == OpCHQ)
        l << TEF_ParamItemStr(6, Info.TipoDePessoa) << TEF_ParamItemFloat(7, Info.Documento)
          << TEF_ParamItemDateTimeDMA(8, Info.DataDoCheque);
    if (op == OpCNC || cnfNcn) {
        l << TEF_ParamItemStr(10, Info.Rede) << TEF_ParamItemFloat(12, Info.NSU);
        if (op == OpCNC)
            l << TEF_ParamItemDateTimeDMA(22, Info.DataDoComprovante) << TEF_ParamItemDateTimeHMS(23, Info.HoraDoComprovante);
        else
            l << TEF_ParamItemStr(27, Info.Finalizacao);
    }
    // A cancellation carries the bank data only when a cheque date is set, which tells a cancelled
    // cheque from a cancelled card payment.
    if (op == OpCHQ || (op == OpCNC && !Info.DataDoCheque.isNull()))
        l << TEF_ParamItemInt(33, Info.Banco) << TEF_ParamItemInt(34, Info.Agencia) << TEF_ParamItemStr(35, Info.DVAgencia)
          << TEF_ParamItemInt(36, Info.Conta) << TEF_ParamItemStr(37, Info.DVConta) << TEF_ParamItemInt(38, Info.Cheque)
          << TEF_ParamItemStr(39, Info.DVCheque);
    l << TEF_ParamFim();
    return l;
}

// A number outside 1 to MaxGestor gives a record with empty folders and the title "?". The default
// constructor puts such a record in slot 0, where Gestor() sends invalid indexes.
TGestorTEF LeGestor(int Gestor)
{
    TGestorTEF g;
    if (Gestor < 1 || Gestor > MaxGestor) {
        g.Titulo = QStringLiteral("?");
        return g;
    }
    const QString p = QStringLiteral("Gestor%1.").arg(Gestor);
    g.Requisicao = ComBarra(Funcoes::ReadLocalConfig(Secao, p + QStringLiteral("Requisicao"), QString()));
    g.Resposta = ComBarra(Funcoes::ReadLocalConfig(Secao, p + QStringLiteral("Resposta"), QString()));
    g.Programa = Funcoes::ReadLocalConfig(Secao, p + QStringLiteral("Programa"), QString());
    const QString args = Funcoes::ReadLocalConfig(Secao, p + QStringLiteral("Argumentos"), QString());
    // Split as a command line is (quotes group), but never handed to a shell.
    g.Argumentos = QProcess::splitCommand(args);
    g.Conta = Funcoes::ReadLocalConfig(Secao, p + QStringLiteral("Conta"), QString()).trimmed();
    g.Titulo = Funcoes::ReadLocalConfig(Secao, p + QStringLiteral("Titulo"), QStringLiteral("Gerenciador TEF %1").arg(Gestor));
    g.Local = ComBarra(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                       QStringLiteral("/TEF/Gestor%1").arg(Gestor));
    return g;
}

// ---------------------------------------------------------------------------------------------
// Clock

TDateTime TRelogioTEF::Agora() { return TDateTime::now(); }

// Waits while the application goes on handling events, so windows keep repainting. Handlers can
// therefore run inside this call and find a request half done. Events are processed once even when
// the time is zero.
void TRelogioTEF::Espera(int Milissegundos)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const qint64 resta = Milissegundos - t.elapsed();
        if (resta <= 0) break;
        // Sleeps at most 10 ms at a time, so events are not held up, and less at the end, so the
        // wait does not overrun by a whole slice.
        QThread::msleep(quint64(std::min<qint64>(resta, 10)));
    }
}

TRelogioTEF &RelogioTEF() { return *RelogioInstalado(); }

// Returns the previous clock so that the caller can put it back. A null pointer installs a default
// clock, which keeps RelogioTEF() from dereferencing null.
std::shared_ptr<TRelogioTEF> InstalaRelogioTEF(std::shared_ptr<TRelogioTEF> Relogio)
{
    auto anterior = RelogioInstalado();
    RelogioInstalado() = Relogio ? std::move(Relogio) : std::make_shared<TRelogioTEF>();
    return anterior;
}

// ---------------------------------------------------------------------------------------------
// The component

TTEF::TTEF() : TTEF(std::array<TGestorTEF, MaxGestor + 1>{LeGestor(0), LeGestor(1), LeGestor(2)}) {}

TTEF::TTEF(const std::array<TGestorTEF, MaxGestor + 1> &Gestores) : Gestores_(Gestores)
{
    for (int i = 1; i <= MaxGestor; ++i) {
        TGestorTEF &g = Gestores_[i];
        // The manager's folders are made only when missing, and then for this user alone.
        for (const QString &pasta : {g.Requisicao, g.Resposta})
            if (!pasta.isEmpty() && !QFileInfo::exists(pasta)) Plataforma::PreparaPastaPrivada(pasta);
        // Without a private local folder there is no local copy of the responses.
        if (!g.Local.isEmpty() && !Plataforma::PreparaPastaPrivada(g.Local).isEmpty()) g.Local.clear();
        // Without an account for the manager, its files are accepted only when they belong to this
        // process's user or to another manager's account.
        if (g.Conta.isEmpty()) continue;
        // The account name is turned into a uid once, here, and LeArquivoDoGestor compares file
        // owners with it. An unknown name leaves the entry unchanged.
        if (const passwd *pw = ::getpwnam(g.Conta.toLocal8Bit().constData())) ContaUid_[i] = qint64(pw->pw_uid);
    }
}

TTEF::~TTEF() = default;

const TGestorTEF &TTEF::Gestor(int Indice) const
{
    return Gestores_[Indice >= 0 && Indice <= MaxGestor ? Indice : 0];
}

// The temporary file shares the folder of the final request because MoveSemSubstituir works with a
// hard link, which cannot cross file systems.
QString TTEF::ArquivoTemporario(int g) const { return Gestor(g).Requisicao + QStringLiteral("IntPos.tmp"); }
QString TTEF::ArquivoDeRequisicao(int g) const { return Gestor(g).Requisicao + QStringLiteral("IntPos.001"); }
QString TTEF::ArquivoDeStatus(int g) const { return Gestor(g).Resposta + QStringLiteral("IntPos.sts"); }
QString TTEF::ArquivoDeResposta(int g) const { return Gestor(g).Resposta + QStringLiteral("IntPos.001"); }
// An empty result means that no local copy is kept. Callers test for it before they touch the
// file.
QString TTEF::ArquivoLocal(int g) const
{
    return Gestor(g).Local.isEmpty() ? QString() : Gestor(g).Local + QStringLiteral("IntPos.001");
}

// The comparison is exact, in case and in blanks. Code that receives -1 matches none of the
// operation tests.
int TTEF::CodigoDaOperacao(const QString &Cabecalho)
{
    for (const TOperacao &o : Operacoes)
        if (Cabecalho == QLatin1String(o.Cabecalho)) return o.Numero;
    return -1;
}

QString TTEF::NomeDeArquivo(int g)
{
    return Gestor(g).Resposta + QStringLiteral("~zq_") +
           RelogioTEF().Agora().toQDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz")) + QStringLiteral(".tmp");
}

bool TTEF::LeArquivoDoGestor(const QString &Arquivo, QStringList &Linhas_, QString *Motivo)
{
    Linhas_.clear();
    // O_NONBLOCK keeps the open from hanging when the name belongs to a pipe without a writer, and
    // O_NOFOLLOW makes a symbolic link fail with ELOOP, the case reported below.
    const int fd = ::open(QFile::encodeName(Arquivo).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (Motivo) *Motivo = errno == ELOOP ? QStringLiteral("ligação simbólica") : QString();
        return false;
    }
    struct stat st;
    // The checks use the open descriptor and not the name, so they apply to the very file that is
    // read even if the name is replaced meanwhile.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        bool dono = st.st_uid == ::getuid();
        // The owner may be this user or the account of any configured manager, not only of the one
        // being asked. A negative entry means no account.
        for (int i = 1; i <= MaxGestor && !dono; ++i) dono = ContaUid_[i] >= 0 && st.st_uid == uid_t(ContaUid_[i]);
        ok = dono;
    }
    if (!ok) {
        ::close(fd);
        if (Motivo) *Motivo = QStringLiteral("não é um arquivo comum deste usuário ou do gerenciador");
        return false;
    }
    QByteArray dados;
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        dados.append(buf, n);
        if (dados.size() > 4 * 1024 * 1024) break;   // no response is near this size
    }
    ::close(fd);
    Linhas_ = Linhas(dados);
    return true;
}

bool TTEF::GravaArquivo(const QString &Arquivo, const QStringList &Linhas_)
{
    // GravaArquivoAtomico reports by text, and an empty text means success.
    return Plataforma::GravaArquivoAtomico(Arquivo, Dados(Linhas_)).isEmpty();
}

// Returns the number in field 1, or a negative code. -1 means the file cannot be read or is not
// complete yet, so the caller tries again; -2 means it is complete but its number is unusable,
// which LeResposta treats like a foreign response and deletes.
qint32 TTEF::LeIdentificacao(const QString &Arquivo, QStringList &Linhas_)
{
    if (!LeArquivoDoGestor(Arquivo, Linhas_)) return -1;
    // Header, number and closing line make three lines at least. A file the manager is still
    // writing lacks the closing line and so gives -1 instead of being decoded half done.
    if (Linhas_.size() < 3 || !Linhas_.first().startsWith(QLatin1String("000-000 = ")) ||
        !Linhas_.last().startsWith(QLatin1String("999-999 = ")))
        return -1;
    for (const QString &l : Linhas_)
        if (l.startsWith(QLatin1String("001-000 = "))) {
            try {
                const qint64 n = TEF_ParamValueInt(l.mid(10));
                // The result shares its type with the error codes, so negative numbers are refused
                // here and cannot be mistaken for them.
                if (n < 0 || n > std::numeric_limits<qint32>::max()) return -2;
                return qint32(n);
            } catch (const EConvertError &) {
                return -2;
            }
        }
    return -1;
}

// Fills Info from the lines, clearing it first. In "019-002 = 15052024" the field is 19, the index
// 2 and the value starts at position 10. A value that cannot be converted throws, and Info then
// holds only the fields read so far.
bool TTEF::Decodifica(TInfoTEF &Info, const QString &Arquivo, const QStringList &Linhas_)
{
    if (Linhas_.size() < 2) return false;
    Info.Limpa();
    Info.Arquivo = Arquivo.left(128);
    try {
        for (const QString &linha : Linhas_) {
            bool ok = false;
            const int campo = linha.left(3).toInt(&ok);
            // A line that does not begin with a field number is skipped, and so are field numbers
            // the switch does not know, such as the closing 999.
            if (!ok || linha.size() < 3) continue;
            int indice = linha.mid(4, 3).toInt(&ok);
            // -1 fails the range tests of the indexed fields, so a line with an unreadable index
            // is dropped.
            if (!ok) indice = -1;
            const QString v = linha.mid(10);
            switch (campo) {
            case 0: Info.Cabecalho = Texto(v, 5); break;
            case 1: Info.Identificacao = qint32(TEF_ParamValueInt(v)); break;
            case 2: Info.COO = qint32(TEF_ParamValueInt(v)); break;
            case 3: Info.Valor = TEF_ParamValueCurrency(v); break;
            case 4: Info.Moeda = quint8(TEF_ParamValueInt(v)); break;
            case 6: Info.TipoDePessoa = Texto(v, 1); break;
            case 7: Info.Documento = TEF_ParamValueFloat(v); break;
            case 8: Info.DataDoCheque = TEF_ParamValueDateTime(v); break;
            case 9: Info.Status = Texto(v, 3); break;
            case 10: Info.Rede = Texto(v, 10); break;
            case 11: Info.Campo011 = qint32(TEF_ParamValueInt(v)); break;
            case 12: Info.NSU = TEF_ParamValueNumero(v); break;
            case 13: Info.Campo013 = Texto(v, 30); break;
            case 14: Info.Campo014 = TEF_ParamValueFloat(v); break;
            case 15: Info.DataHora = TEF_ParamValueNumero(v); break;
            case 16: Info.Campo016 = TEF_ParamValueDateTime(v); break;
            case 17: Info.Campo017 = qint32(TEF_ParamValueInt(v)); break;
            case 18: Info.Parcelas = qint32(TEF_ParamValueInt(v)); break;
            case 19:
                // The index comes from the file, so it is checked before it selects an array
                // element. Instalments count from 1.
                if (indice >= 1 && indice <= TInfoTEF::MaxParcelas) Info.VencimentoDaParcela[indice] = TEF_ParamValueDateTime(v);
                break;
            case 20:
                if (indice >= 1 && indice <= TInfoTEF::MaxParcelas) Info.ValorDaParcela[indice] = TEF_ParamValueCurrency(v);
                break;
            case 21:
                if (indice >= 1 && indice <= TInfoTEF::MaxParcelas) Info.NSUDaParcela[indice] = TEF_ParamValueFloat(v);
                break;
            case 22: Info.DataDoComprovante = TEF_ParamValueDateTime(v); break;
            case 23: Info.HoraDoComprovante = TEF_ParamValueDateTime(v); break;
            case 24: Info.Campo024 = TEF_ParamValueDateTime(v); break;
            case 25: Info.NSUCancelado = TEF_ParamValueNumero(v); break;
            case 26: Info.DataHoraCancelada = TEF_ParamValueNumero(v); break;
            case 27: Info.Finalizacao = Texto(v, 30); break;
            case 28: Info.Linhas = qint16(TEF_ParamValueInt(v)); break;
            case 29:
                if (indice >= 1 && indice <= TInfoTEF::MaxLinhas) {
                    QString l = v.trimmed();
                    // The outer trim stops at the quotes, so spaces inside them survive: only
                    // those at the right are removed afterwards, and the left margin of a printed
                    // line is kept.
                    if (l.size() >= 2 && l.startsWith(QLatin1Char('"')) && l.endsWith(QLatin1Char('"'))) l = l.mid(1, l.size() - 2);
                    while (!l.isEmpty() && l.back().isSpace()) l.chop(1);
                    // A blank receipt line becomes one space, so it remains distinct from a slot
                    // that was not filled. Lines are cut at 40 characters.
                    Info.Linha[indice] = l.isEmpty() ? QStringLiteral(" ") : l.left(40);
                }
                break;
            case 30:
                Info.Texto = Texto(v, 40);
                // The text becomes a message only if no receipt lines have been announced. This
                // works by file order: field 28 must have been read before field 30.
                if (Info.Linhas == 0) Info.Mensagem = Info.Texto;
                break;
            case 31: Info.Linha[0] = Texto(v, 40); break;
            case 32: Info.Campo032 = Texto(v, 40); break;
            case 33: Info.Banco = qint16(TEF_ParamValueInt(v)); break;
            case 34: Info.Agencia = qint16(TEF_ParamValueInt(v)); break;
            case 35: Info.DVAgencia = Texto(v, 1); break;
            case 36: Info.Conta = qint32(TEF_ParamValueInt(v)); break;
            case 37: Info.DVConta = Texto(v, 1); break;
            case 38: Info.Cheque = qint32(TEF_ParamValueInt(v)); break;
            case 39: Info.DVCheque = Texto(v, 1); break;
            case 40: Info.Campo040 = Texto(v, 12); break;
            default: break;
            }
        }
    } catch (const EConvertError &e) {
        throw EConvertError(QStringLiteral("Erro ao decodificar o arquivo TEF '%1':\r\n\r\n%2").arg(Arquivo, e.message()));
    }
    // A manager already set by the caller survives Limpa and wins. Only when there is none is it
    // derived from the network name in field 10.
    if (Info.Gestor == 0) Info.Gestor = quint8(GestorDaRede(CodigoDaRede(Info.Rede)));
    return true;
}

// One attempt to read the response; false asks the caller to try again. The wait at the top sets
// the pace of the loop in RequisitaUmaVez.
bool TTEF::LeResposta(TInfoTEF &Info, qint32 Identificacao)
{
    RelogioTEF().Espera(100);
    const int g = Info.Gestor;
    const QString resposta = ArquivoDeResposta(g);
    const QString local = ArquivoLocal(g);
    // The local copy stands in when the manager's file is gone. It goes back through
    // CopiaSemSubstituir, so a response that arrives at the same moment is not overwritten, and
    // then takes the same checks as any other.
    if (!local.isEmpty() && !Existe(resposta) && Existe(local)) {
        QStringList copia;
        if (LeArquivoDoGestor(local, copia)) CopiaSemSubstituir(Dados(copia), resposta);
    }
    QStringList linhas;
    const qint32 id = LeIdentificacao(resposta, linhas);
    // Missing or still being written: the file must stay where it is for the next attempt.
    if (id == -1) return false;
    // The response belongs to another request or has an unusable number. Both files go, because a
    // local copy left behind would be restored on the next attempt.
    if (id != Identificacao) {
        Plataforma::ExcluiArquivo(resposta);
        if (!local.isEmpty()) Plataforma::ExcluiArquivo(local);
        return false;
    }
    bool ok = false;
    try {
        ok = Decodifica(Info, resposta, linhas);
    } catch (...) {
        // A response that cannot be decoded would fail again on each reading, so both files are
        // deleted before the error goes on to Requisita.
        Plataforma::ExcluiArquivo(resposta);
        if (!local.isEmpty()) Plataforma::ExcluiArquivo(local);
        throw;
    }
    if (!ok) {
        Plataforma::ExcluiArquivo(resposta);
        if (!local.isEmpty()) Plataforma::ExcluiArquivo(local);
        return false;
    }
    // Saved only after decoding succeeded, so the copy used for recovery is one that can be read.
    // The manager's own file is left in place.
    if (!local.isEmpty()) GravaArquivo(local, linhas);
    LinhasDaResposta_ = linhas;
    return true;
}

// Wraps one request: shows the waiting window, limits the number of manager starts, turns errors
// into a message and false, and restores window and focus at the end.
bool TTEF::Requisita(TInfoTEF &Info, bool Reativar)
{
    if (Info.Gestor < 1 || Info.Gestor > MaxGestor) {
        Finaliza(QStringLiteral("Rede não informada."));
        // Finaliza as written in this class throws EAbort, so this return matters only to a
        // replacement that comes back.
        return false;
    }
    const int op = CodigoDaOperacao(Info.Cabecalho);
    // An activation runs inside another request, whose waiting window must neither be replaced nor
    // closed by it.
    const bool espera = op != OpATV;
    // Events are handled during the waits, so either widget may be destroyed meanwhile. QPointer
    // then turns null and Fim skips it.
    QPointer<QWidget> janela = QApplication::activeWindow();
    QPointer<QWidget> foco = QApplication::focusWidget();
    QString mensagem;
    if (espera) {
        mensagem = QStringLiteral("Requisitando:\t") + NomeDaOperacao(Info.Cabecalho).toUpper() + QLatin1Char('\n');
        if (Info.FormaDePagamento > 0) {
            const QString d = DescricaoDaForma(Info.FormaDePagamento);
            if (!d.isEmpty()) mensagem += QStringLiteral("\nForma de pagamento:\t\t") + d;
        }
        if (!Info.Rede.isEmpty()) mensagem += QStringLiteral("\nRede:\t\t") + Info.Rede;
        if (Info.COO > 0) mensagem += QStringLiteral("\nCOO:\t\t") + QString::number(Info.COO);
        if (Info.Valor > Currency()) mensagem += QStringLiteral("\nValor:\t\t") + QLocale().toCurrencyString(Info.Valor.toDouble(), QLocale().currencySymbol(), 2);
        fmAguarde::Aguarde_Ative();
        fmAguarde::Aguarde_Processe(QStringLiteral("conexão.avi"), Gestor(Info.Gestor).Titulo, mensagem);
    }
    // The destructor does the clean-up, so it also happens when an exception leaves the function.
    struct Fim {
        bool espera;
        QPointer<QWidget> janela, foco;
        ~Fim()
        {
            if (espera) fmAguarde::Aguarde_Desative();
            if (janela) {
                janela->show();
                janela->activateWindow();
            }
            if (foco) foco->setFocus();
        }
    } fim{espera, janela, foco};
    // Only the outermost request resets the count. AtivaGestor calls Requisita again from within a
    // request, and a reset there would defeat MaxInicios.
    if (Profundidade_ == 0) Inicios_ = 0;
    struct Nivel {
        int &p;
        Nivel(int &p_) : p(p_) { ++p; }
        ~Nivel() { --p; }
    } nivel(Profundidade_);
    try {
        return RequisitaUmaVez(Info, Reativar, mensagem);
    } catch (const EAbort &) {
        // Goes on untouched, so the shutdown begun by Finaliza is not turned into an error message
        // and a plain false.
        throw;
    } catch (const Exception &e) {
        Erro(e.message());
        return false;
    }
}

// Runs the exchange in order: write the request under a temporary name, move it to its final name,
// wait for the status file, then, for operations that have one, wait for the response. Without a
// status it may start the manager and begin again.
bool TTEF::RequisitaUmaVez(TInfoTEF &Info, bool Reativar, const QString &Mensagem)
{
    const int g = Info.Gestor;
    const int op = CodigoDaOperacao(Info.Cabecalho);
    const QString tmp = ArquivoTemporario(g);
    const QString req = ArquivoDeRequisicao(g);

    // Another request being written holds "IntPos.tmp": wait for it to go.
    bool criado = false;
    // Up to 70 tries with 100 ms between them, about seven seconds. Existe only avoids pointless
    // attempts; the decision lies with CriaArquivo, which refuses a name taken in the meantime.
    for (int i = 0; i < 70 && !criado; ++i) {
        if (!Existe(tmp)) criado = CriaArquivo(tmp, Dados(LinhasDaRequisicao(Info)));
        if (!criado) RelogioTEF().Espera(100);
    }
    if (!criado)
        throw Exception(QStringLiteral("Desculpe, o arquivo '%1' não pode ser criado agora.\r\n\r\n"
                                       "Não é possível fazer uma requisição neste momento.").arg(tmp));
    // The manager sees the final name only once the content is complete. The move fails while an
    // earlier request is still waiting under that name, and then the temporary file must go, or it
    // would block later requests.
    if (!MoveSemSubstituir(tmp, req)) {
        if (QWidget *w = QApplication::activeWindow()) w->raise();
        Plataforma::ExcluiArquivo(tmp);
        throw Exception(QStringLiteral("Desculpe, o arquivo de '%1' não pode ser criado agora.\r\n\r\n"
                                       "Não é possível fazer uma requisição neste momento.").arg(req));
    }

    const QString sts = ArquivoDeStatus(g);
    for (int i = 0; i < 70; ++i) {
        RelogioTEF().Espera(100);
        QStringList linhas;
        // A missing, unfinished or foreign status does not end the wait. Only the number just sent
        // counts as an acknowledgement.
        if (LeIdentificacao(sts, linhas) != Info.Identificacao) continue;
        Plataforma::ExcluiArquivo(sts);
        // These operations have a response file to read. For the others the status alone completes
        // the request.
        if (op == OpADM || op == OpCHQ || op == OpCRT || op == OpCNC) {
            const QString aguardando = QStringLiteral("Aguardando o Gerenciador Padrão:\n\n") + Mensagem;
            // Kept apart because LeResposta rewrites Info, while the comparison must use the
            // number that was sent.
            const qint32 id = Info.Identificacao;
            // Unlike the wait for the status, this one has no limit of attempts. It ends with a
            // matching response or an exception.
            while (!LeResposta(Info, id))
                fmAguarde::Aguarde_Processe(QStringLiteral("conexão.avi"), Gestor(g).Titulo, aguardando);
            if (QWidget *w = QApplication::activeWindow()) {
                w->showNormal();
                w->raise();
            }
            int registrada = op;
            // An administrative session can end in a cancellation. It is recognised by the number
            // and the time of the cancelled transaction, both present, and is then recorded as
            // CNC.
            if (op == OpADM && Info.NSUCancelado.Valor > 0 && Info.DataHoraCancelada.Valor > 0) {
                Info.Cabecalho = QStringLiteral("CNC");
                registrada = OpCNC;
            }
            RegistraComando(Info, registrada, LinhasDaResposta_);
        } else if (op == OpCNF) {
            // The status is recorded under the number ten below that of the confirmation: request
            // 250 marks 240. The value is 1 for CNF and 2 for NCN.
            RegistraStatus(Info.Identificacao - 10, 1);
        } else if (op == OpNCN) {
            RegistraStatus(Info.Identificacao - 10, 2);
        }
        return true;
    }

    // The unanswered request is withdrawn, so a manager that starts later does not carry it out.
    Plataforma::ExcluiArquivo(req);
    // An activation sent without Reativar only asks whether the manager is there, so silence
    // simply gives false.
    if (op != OpATV || Reativar) {
        // An activation that is never acknowledged would start the manager for ever.
        if (Inicios_ >= MaxInicios) {
            Finaliza(QStringLiteral("o Gerenciador Padrão não pode ser ativado."));
            return false;
        }
        Alerta(QStringLiteral("O gerenciador padrão não está ativo e será ativado automaticamente."));
        // Begins again from the start with a newly written request. Another silence can lead to
        // another start, until Inicios_ reaches MaxInicios.
        if (AtivaGestor(g)) return RequisitaUmaVez(Info, false, Mensagem);
        Plataforma::ExcluiArquivo(req);
        Finaliza(QStringLiteral("o Gerenciador Padrão não pode ser ativado."));
    }
    return false;
}

// Starts the manager's program and asks for an acknowledgement with an ATV request. True means
// that the manager answered, not merely that the program was launched.
bool TTEF::AtivaGestor(int g)
{
    if (g < 1 || g > MaxGestor) throw EAssertionFailed(QStringLiteral("Rede não autorizada."));
    const TGestorTEF &gestor = Gestor(g);
    const QString motivo = ProgramaConfiavel(gestor.Programa);
    if (!motivo.isEmpty()) {
        Finaliza(QStringLiteral("não é possível encontrar o aplicativo de Gerenciador Padrão:\r\n\r\n%1.")
                     .arg(gestor.Programa));
        return false;
    }
    // Counted before the launch, so a start that fails uses up an attempt too.
    ++Inicios_;
    // The program runs detached and outlives this application. Its arguments go as a list, so no
    // shell interprets them.
    QProcess::startDetached(gestor.Programa, gestor.Argumentos, QFileInfo(gestor.Programa).absolutePath());
    TInfoTEF atv;
    atv.Gestor = quint8(g);
    atv.Cabecalho = QStringLiteral("ATV");
    atv.Identificacao = 0;
    // With Reativar true, silence leads RequisitaUmaVez back here for another start, so the two
    // functions call each other until an answer comes or the limit is reached.
    if (Requisita(atv, true)) {
        MostraEAprova(atv);
        return true;
    }
    // Manager 1 ends the application here. For another one a warning appears and false goes back
    // to the caller, and RequisitaUmaVez ends the application on it.
    if (g == 1) {
        Finaliza(QStringLiteral("não é possível iniciar o Gerenciador Padrão."));
        return false;
    }
    Alerta(QStringLiteral("não é possível iniciar o Gerenciador Padrão."));
    return false;
}

// Returns the reason for refusing the program, or an empty text when it may be started. It walks
// from the file up to the root, for example /opt/x/prog, /opt/x, /opt and then /.
QString TTEF::ProgramaConfiavel(const QString &Programa)
{
    if (Programa.isEmpty() || !QDir::isAbsolutePath(Programa)) return QStringLiteral("caminho não absoluto");
    // The program and every folder above it may be written only by root or this user.
    QString caminho = QDir::cleanPath(Programa);
    // The tests for a regular, executable file apply only to the first step; the rest of the path
    // consists of folders.
    bool primeiro = true;
    while (true) {
        struct stat st;
        if (::lstat(QFile::encodeName(caminho).constData(), &st) != 0) return QStringLiteral("não existe");
        // A link anywhere in the path is refused, because the folders above its target are not the
        // ones checked here.
        if (S_ISLNK(st.st_mode)) return QStringLiteral("ligação simbólica");
        if (primeiro && !S_ISREG(st.st_mode)) return QStringLiteral("não é um arquivo comum");
        if (st.st_uid != 0 && st.st_uid != ::getuid()) return QStringLiteral("de outro usuário");
        if (primeiro && !(st.st_mode & S_IXUSR)) return QStringLiteral("não é executável");
        // A shared folder with the sticky bit (as /tmp) lets nobody replace another's entries.
        const bool fixo = S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) && st.st_uid == 0;
        // A folder with mode 0775 is refused for its group write bit, while /tmp with mode 1777
        // passes when it belongs to root.
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !fixo) return QStringLiteral("gravável por outros");
        primeiro = false;
        // Tested after the checks, so the root folder is examined too. Its parent is itself, so
        // without this the loop would not end.
        if (caminho == QLatin1String("/")) break;
        caminho = QFileInfo(caminho).absolutePath();
    }
    return {};
}


// ---------------------------------------------------------------------------------------------
// What the operations replace

void TTEF::Finaliza(const QString &Texto_)
{
    Funcoes::SetApplicationTag(Funcoes::ApplicationTerminatingTag);
    Funcoes::Erro(QStringLiteral("Desculpe, ") + Texto_ + QStringLiteral("\r\nO aplicativo será finalizado."));
    QCoreApplication::quit();
    // quit() only asks the event loop to stop and then returns. The exception is what keeps the
    // callers from going on with the request.
    throw EAbort();
}

void TTEF::Alerta(const QString &Texto_) { Funcoes::Alerta(Texto_); }
void TTEF::Erro(const QString &Texto_) { Funcoes::Erro(Texto_); }
// With no description, Requisita leaves the payment form out of the waiting text.
QString TTEF::DescricaoDaForma(qint16) { return {}; }
void TTEF::RegistraComando(const TInfoTEF &, int, const QStringList &) {}
void TTEF::RegistraStatus(qint32, int) {}
// Shows nothing here and only judges the status from field 9, where "0" means approved.
bool TTEF::MostraEAprova(TInfoTEF &Info) { return Info.Status.trimmed() == QLatin1String("0"); }

} // namespace TEF
