/*
 * Plays the TEF manager's side of an exchange made of files. Laco runs in its own thread, takes
 * each request file it finds, records it and hands its lines to Atende, which writes the
 * acknowledgement and then, for some headers, the answer the scenario asks for. The test's thread
 * shares the atomics and, under the mutex, the list of requests. Rede, LinhasDoComprovante and
 * TextoDeRecusa have no lock, so set them before a request is written.
 */
#include "SimuladorTEF.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMutexLocker>
#include <chrono>
#include <sys/stat.h>

namespace {

// Linha(1, "7") gives "001-000 = 7", and Linha(29, "x", 2) gives "029-002 = x".
QString Linha(int Campo, const QString &Valor, int Indice = 0)
{
    return QStringLiteral("%1-%2 = %3").arg(Campo, 3, 10, QLatin1Char('0')).arg(Indice, 3, 10, QLatin1Char('0')).arg(Valor);
}

// Finds only index 000 of a field; the prefix, such as "001-000 = ", is 10 characters long, hence
// mid(10). A missing field reads as an empty string.
QString Valor(const QStringList &Linhas, int Campo)
{
    const QString p = QStringLiteral("%1-000 = ").arg(Campo, 3, 10, QLatin1Char('0'));
    for (const QString &l : Linhas)
        if (l.startsWith(p)) return l.mid(10);
    return {};
}

QStringList Le(const QString &Arquivo)
{
    QFile f(Arquivo);
    if (!f.open(QIODevice::ReadOnly)) return {};
    // The CRLF after the last line leaves an empty item in the split; it must go for last() to be
    // the closing line.
    QStringList l = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
    while (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
    return l;
}

} // namespace

SimuladorTEF::SimuladorTEF(int Gestor) : gestor_(Gestor)
{
    for (const char *p : {"req", "resp", "local", "bin"}) QDir(dir_.path()).mkpath(QString::fromLatin1(p));
    ::chmod(QFile::encodeName(dir_.path()).constData(), 0700);
    // The starter leaves one mark per run; the simulator then takes requests.
    QFile f(Programa());
    f.open(QIODevice::WriteOnly);
    // "$1" is the path Gestor() passes in Argumentos, the same file Laco watches and Inicios
    // counts.
    f.write("#!/bin/sh\necho inicio >> \"$1\"\n");
    f.close();
    ::chmod(QFile::encodeName(Programa()).constData(), 0700);
}

SimuladorTEF::~SimuladorTEF() { Para(); }

void SimuladorTEF::Inicia(bool Ativo)
{
    ativo_ = Ativo;
    parar_ = false;
    // A second call while the thread exists only changes ativo_; after Para it starts a new
    // thread.
    if (!thread_.joinable()) thread_ = std::thread([this] { Laco(); });
}

void SimuladorTEF::Para()
{
    // Ends both the loop and a delay under way in Atende. Calling it again, as the destructor may,
    // does nothing more.
    parar_ = true;
    if (thread_.joinable()) thread_.join();
}

TEF::TGestorTEF SimuladorTEF::Gestor() const
{
    TEF::TGestorTEF g;
    g.Requisicao = Requisicao();
    g.Resposta = Resposta();
    g.Local = Local();
    g.Programa = Programa();
    g.Argumentos = {dir_.path() + QStringLiteral("/inicios")};
    g.Titulo = QStringLiteral("Gerenciador TEF %1").arg(gestor_);
    return g;
}

std::array<TEF::TGestorTEF, TEF::MaxGestor + 1> SimuladorTEF::Gestores() const
{
    // The other positions keep their default values; gestor_ must be an index from 0 to
    // TEF::MaxGestor.
    std::array<TEF::TGestorTEF, TEF::MaxGestor + 1> g;
    g[0].Titulo = QStringLiteral("?");
    g[gestor_] = Gestor();
    return g;
}

int SimuladorTEF::Inicios() const
{
    QFile f(dir_.path() + QStringLiteral("/inicios"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return int(f.readAll().count('\n'));
}

QList<SimuladorTEF::TRequisicao> SimuladorTEF::Requisicoes() const
{
    QMutexLocker l(&mutex_);
    return requisicoes_;
}

void SimuladorTEF::Grava(const QString &Arquivo, const QStringList &Linhas)
{
    // Whole files only, as a manager writes them: a new name, then the rename.
    const QString tmp = Arquivo + QStringLiteral(".sim");
    // The temporary name lies in the same folder as the final one, so the rename stays within one
    // file system and replaces an older file in one step.
    QFile f(tmp);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write((Linhas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    f.close();
    ::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(Arquivo).constData());
}

void SimuladorTEF::DeixaRespostaVelha(qint32 Identificacao)
{
    Grava(Resposta() + QStringLiteral("IntPos.001"),
          {Linha(0, QStringLiteral("CRT")), Linha(1, QString::number(Identificacao)), Linha(9, QStringLiteral("0")),
           Linha(999, QStringLiteral("0"), 999)});
}

void SimuladorTEF::Laco()
{
    const QString marca = dir_.path() + QStringLiteral("/inicios");
    const QString req = Requisicao() + QStringLiteral("IntPos.001");
    while (!parar_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // Once seen, the mark keeps the manager active. A mark left by an earlier start also
        // counts after Inicia(false).
        if (!ativo_ && QFile::exists(marca)) ativo_ = true;
        if (!ativo_ || !QFile::exists(req)) continue;
        TRequisicao r;
        struct stat st;
        // Read before the file is removed; the mask drops the file type and keeps the permission
        // bits.
        if (::stat(QFile::encodeName(req).constData(), &st) == 0) r.Modo = st.st_mode & 07777;
        r.Linhas = Le(req);
        r.Completa = !r.Linhas.isEmpty() && r.Linhas.last() == QStringLiteral("999-999 = 0");
        // Without this the next turn would take the same request again.
        QFile::remove(req);
        {
            // Recorded before it is answered, so a test that has seen the answer finds the request
            // in the list. The lock ends before Atende, whose delay would otherwise hold up
            // Requisicoes().
            QMutexLocker l(&mutex_);
            requisicoes_.append(r);
        }
        if (Cenario == NuncaConfirma) continue;
        Atende(r.Linhas);
    }
}

void SimuladorTEF::Atende(const QStringList &L)
{
    const QString cab = Valor(L, 0);
    const QString id = Valor(L, 1);
    Grava(Resposta() + QStringLiteral("IntPos.sts"), {Linha(0, cab), Linha(1, id), Linha(999, QStringLiteral("0"), 999)});
    // Any other header gets the acknowledgement alone.
    if (cab != QLatin1String("ADM") && cab != QLatin1String("CHQ") && cab != QLatin1String("CRT") &&
        cab != QLatin1String("CNC"))
        return;
    if (Cenario == Atrasa) {
        // Sleeps in short steps so that Para need not wait out the delay: an Atraso of 12 makes
        // three steps. The answer is written even when the wait is cut short.
        for (int t = 0; t < Atraso && !parar_; t += 5) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const QDateTime agora = QDateTime::currentDateTime();
    // Starts from 100, so the first answer carries "000101" in field 12 and "FIN101" in field 27.
    const qint64 nsu = ++nsu_;
    QStringList r{Linha(0, cab), Linha(1, id), Linha(2, Valor(L, 2)), Linha(3, Valor(L, 3))};
    const bool recusa = Cenario == Recusa;
    r << Linha(9, recusa ? QStringLiteral("5") : QStringLiteral("0"))
      << Linha(10, TEF::NomeDaRede(Rede))
      << Linha(12, QStringLiteral("%1").arg(nsu, 6, 10, QLatin1Char('0')))
      << Linha(15, agora.toString(QStringLiteral("ddMMHHmmss")))
      << Linha(22, agora.toString(QStringLiteral("ddMMyyyy")))
      << Linha(23, agora.toString(QStringLiteral("HHmmss")))
      << Linha(27, QStringLiteral("FIN%1").arg(nsu));
    if (cab == QLatin1String("ADM") && NSUCancelado > 0)
        r << Linha(25, QString::number(NSUCancelado.load())) << Linha(26, agora.toString(QStringLiteral("ddMMHHmmss")));
    if (recusa || Cenario == AprovaSemLinhas) {
        r << Linha(28, QStringLiteral("0")) << Linha(30, recusa ? TextoDeRecusa : QStringLiteral("APROVADA"));
    } else {
        r << Linha(28, QString::number(LinhasDoComprovante.size()));
        // Receipt lines are numbered from 1: the three default ones give "028-000 = 3" and then
        // 029-001 to 029-003, the last with an empty value.
        for (int i = 0; i < LinhasDoComprovante.size(); ++i) r << Linha(29, LinhasDoComprovante[i], i + 1);
        r << Linha(30, QStringLiteral("APROVADA"));
    }
    r << Linha(999, QStringLiteral("0"), 999);
    Grava(Resposta() + QStringLiteral("IntPos.001"), r);
}
