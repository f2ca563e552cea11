/*
 * Connects the main window's network messenger to the rest of the program. Instala builds it,
 * gives it the database's signing, sends incoming lines through AceitaDaRede to the window and
 * shows incoming notes, and makes it the way out for station messages. The handlers are set before
 * Activate, so none is missing when messages start to arrive.
 */
#include "security/MensageiroDaEstacao.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesMensagens.h"
#include "core/db/ChaveDaInstalacao.h"
#include "core/values/Funcoes.h"
#include "shell/fmPR.h"

#include <QtCore/QPointer>

namespace MensageiroDaEstacao {

namespace {

QPointer<TMessenger> g_atual;

constexpr int MsgAcionaGaveta = 2024;

} // namespace

TMessengerAuth AutenticacaoDoBanco()
{
    TMessengerAuth auth;
    auth.Key = [] { return ChaveDaInstalacao::Chave(); };
    auth.Connection = [] { return qint32(Funcoes::InfoSessao().Sessao); };
    auth.ConnectionOpen = [](qint32 conexao) { return ChaveDaInstalacao::ConexaoAberta(conexao); };
    return auth;
}

// Only a BROADCAST line is looked into, in any case of letters; a line without "=" or with another
// command passes. A Message that is not a number reads as 0 and passes too.
bool AceitaDaRede(const QString &line)
{
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0 || line.left(equals).compare(QLatin1String("BROADCAST"), Qt::CaseInsensitive) != 0) return true;
    return Funcoes::StrParamValue(line.mid(equals + 1), QStringLiteral("Message")).trimmed().toInt() != MsgAcionaGaveta;
}

QString TextoDaNota(const QString &origin, const QString &time, const QStringList &lines)
{
    return QStringLiteral("Mensagem de %1 (%2):\n\n%3").arg(origin, time, lines.join(u'\n'));
}

TMessenger *Instala(T_fmPR *window)
{
    auto *messenger = new TMessenger(window);
    messenger->setObjectName(QStringLiteral("msMensagens"));
    messenger->SetAuth(AutenticacaoDoBanco());
    messenger->SetBoxName(BoxName);
    messenger->SetInterval(Interval);
    // The callbacks hold guarded pointers, which turn null when the window or the messenger is
    // destroyed, so a late call does nothing.
    QPointer<T_fmPR> relay(window);
    messenger->OnNewLine = [relay](TMainMessenger *, const QString &, const QString &, const QString &line) {
        if (relay && AceitaDaRede(line)) relay->msMensagensNewLine(line);
    };
    messenger->OnNewMemo = [](TMainMessenger *, const QString &origin, const QString &time, const QStringList &lines) {
        if (!Funcoes::ApplicationTerminating()) Funcoes::Mensagem(TextoDaNota(origin, time, lines));
    };
    messenger->OnUserListChange = [](TMainMessenger *, const QStringList &) {};
    g_atual = messenger;
    QPointer<TMessenger> guard(messenger);
    Funcoes::SetStationMessenger([guard](const QString &line) {
        if (guard) guard->SendLine(line);
    });
    // Takes the sender out when the messenger goes, so station messages are no longer handed to
    // it.
    QObject::connect(messenger, &QObject::destroyed, [] { Funcoes::SetStationMessenger({}); });
    messenger->Activate();
    return messenger;
}

TMessenger *Atual() { return g_atual; }

} // namespace MensageiroDaEstacao
