/*
 * Keeps the e-mail settings and sends HTML messages through libcurl. The settings live in two
 * places: the shared store holds one parameter text for all computers, and an ini file of the
 * current user holds the password; Default_Email joins them into a TEMail_Sender and Grava_Email
 * splits them again. Send_Mail makes up to three attempts, each of which checks the input, builds
 * the complete message and hands it to a worker thread while the calling thread goes on processing
 * events. Between these steps a reason is passed as text, and an empty text means success.
 */
#include "core/config/FuncoesEmail.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeDatabase>
#include <QtCore/QStandardPaths>
#include <QtCore/QUuid>

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <mutex>
#include <unistd.h>

namespace Funcoes {

namespace {

// The key of the shared parameter text and the section of the credentials file; reading and saving
// both use these constants, so they have to stay in step with data already stored.
const QString kEmail = QStringLiteral("EMAIL");
const QString kSecao = QStringLiteral("SMTP");

// Turns a Servidor_Senha found in the shared text into a usable password. While it is not
// installed, such a value is ignored.
std::function<QString(const QString &)> g_senhaAntiga;

// Goes to the store on each call, so a saved change is seen by the next Default_Email without a
// ResetConfig.
QString ConfiguracaoEmail() { return ReadSystemConfig(0, SC_CONFIGURACOES, kEmail, QString()); }

// The credentials file may be read by its owner alone: anything else lets another account of
// the computer read the mail password.
void VerificaCredenciais(const QString &path)
{
    const QFileInfo info(path);
    // A file with mode 600 passes, while 640 is refused because of the group's read bit. The owner
    // is compared too, since the owner of a file can change its content and mode at will.
    const QFileDevice::Permissions outros = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                          | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (info.ownerId() != ::geteuid() || (info.permissions() & outros))
        MyExcept_Sorry(QStringLiteral("o arquivo de credenciais de e-mail \"%1\" pode ser lido ou alterado por outros "
                                      "usuários, e a senha de e-mail não será lida dele. Torne-o só seu (chmod 600 "
                                      "\"%1\") e troque a senha da conta de e-mail, que pode ter sido vista.")
                           .arg(path));
}

// "Name=value" for the parameter string; a value holding the separator goes in double quotes,
// which the value itself cannot hold.
QString Item(const QString &name, QString value)
{
    // Quotes go first, so that those added below are the only ones in the item. The name Loja;
    // Centro becomes Remetente_Nome="Loja; Centro" and its semicolon does not end the item.
    value.remove(u'"');
    value.remove(u'\r');
    value.remove(u'\n');
    if (value.contains(u';')) value = u'"' + value + u'"';
    return name + u'=' + value;
}

} // namespace

QString ArquivoDeCredenciaisDeEmail()
{
    return AdjustFolderTerm(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
         + QStringLiteral("EMail.ini");
}

void SetEMailSenhaAntigaReader(std::function<QString(const QString &)> reader) { g_senhaAntiga = std::move(reader); }

// Reads this one field from the shared text and leaves the credentials file alone, so that file's
// permission check plays no part here.
QString Auditoria_Email()
{
    const QString text = ConfiguracaoEmail();
    return text.isEmpty() ? QString() : StrParamValue(text, QStringLiteral("Auditoria_Email")).trimmed();
}

void Default_Email(TEMail_Sender &Sender)
{
    // Reset before the early return, so a Sender used before does not keep old values when nothing
    // is configured.
    Sender = TEMail_Sender();
    const QString text = ConfiguracaoEmail();
    if (text.isEmpty()) return;
    const auto valor = [&text](const char *name) { return StrParamValue(text, QString::fromLatin1(name)); };
    Sender.Remetente_Nome = valor("Remetente_Nome");
    Sender.Remetente_Email = valor("Remetente_Email").trimmed();
    Sender.Servidor_SMTP = valor("Servidor_SMTP").trimmed();
    bool numero = false;
    const int porta = valor("Servidor_SMTP_Porta").trimmed().toInt(&numero);
    // Text that is no number, or one outside 0 to 65535, becomes 25. A stored 0 is kept and means
    // "choose by authentication", which Tentativa resolves to 465 or 25.
    Sender.Servidor_SMTP_Porta = numero && porta >= 0 && porta <= 65535 ? quint16(porta) : quint16(25);
    Sender.Servidor_Conta = valor("Servidor_Conta");
    Sender.Servidor_Autenticar = valor("Servidor_Autenticar") == QLatin1String("1");
    Sender.Auditoria_Email = valor("Auditoria_Email").trimmed();
    // A sender address and a server are enough to count as configured; a missing password does not
    // change this.
    Sender.Configurado = !Sender.Remetente_Email.isEmpty() && !Sender.Servidor_SMTP.isEmpty();

    const QString arquivo = ArquivoDeCredenciaisDeEmail();
    if (QFileInfo::exists(arquivo)) {
        // Must come before the file is opened for reading, so that no password is taken from a
        // file that others can read or alter.
        VerificaCredenciais(arquivo);
        const TIniFile ini(arquivo);
        // The password goes only to the server and account it was stored for.
        if (ini.ReadString(kSecao, QStringLiteral("Servidor"), QString()).compare(Sender.Servidor_SMTP, Qt::CaseInsensitive) == 0
            && ini.ReadString(kSecao, QStringLiteral("Conta"), QString()) == Sender.Servidor_Conta) {
            // A match ends the search even if the stored password is empty. The server is compared
            // ignoring case, the account exactly; when either differs, the older password in the
            // shared text is tried.
            Sender.Servidor_Senha = ini.ReadString(kSecao, QStringLiteral("Senha"), QString());
            return;
        }
    }
    // Reached when there is no credentials file or it belongs to another server or account.
    // Without a value here or a reader, the password stays empty.
    const QString antiga = valor("Servidor_Senha");
    if (!antiga.isEmpty() && g_senhaAntiga) Sender.Servidor_Senha = g_senhaAntiga(antiga);
}

void Grava_Email(const TEMail_Sender &Sender)
{
    const QString arquivo = ArquivoDeCredenciaisDeEmail();
    const QString pasta = QFileInfo(arquivo).absolutePath();
    // The mode is set only on a folder created here; one that already exists keeps its
    // permissions.
    if (!QFileInfo::exists(pasta)) {
        QDir().mkpath(pasta);
        TornaPrivado(pasta);
    }
    // Written whole into a new owner-only file, then renamed over the old one: the password
    // is never in a file that others may read, nor in half a file.
    const QString novo = arquivo + QStringLiteral(".novo");
    // A file left by an interrupted save would make the NewOnly open below fail.
    QFile::remove(novo);
    QFile f(novo);
    // A line break inside a value would start a new line of the ini file and could be read as
    // another key.
    const auto umValor = [](QString v) { return v.remove(u'\r').remove(u'\n'); };
    // Servidor and Conta are stored beside the password because Default_Email compares them before
    // using it. The server is trimmed as on reading.
    const QByteArray conteudo = (u'[' + kSecao + QStringLiteral("]\nServidor=") + umValor(Sender.Servidor_SMTP.trimmed())
                                 + QStringLiteral("\nConta=") + umValor(Sender.Servidor_Conta)
                                 + QStringLiteral("\nSenha=") + umValor(Sender.Servidor_Senha) + u'\n')
                                    .toUtf8();
    // The permissions are given to open, so the file has them from its creation and there is no
    // moment with a wider mode. The tests stop at the first failure, and a short write counts as
    // one.
    bool gravado = f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
                && f.write(conteudo) == conteudo.size() && f.flush();
    f.close();
    // std::rename replaces an existing target in one step on this platform, whereas QFile::rename
    // refuses when the target exists.
    gravado = gravado && std::rename(QFile::encodeName(novo).constData(), QFile::encodeName(arquivo).constData()) == 0;
    if (!gravado) {
        // Takes away the partial file, which may already hold the password.
        QFile::remove(novo);
        MyExcept_Sorry(QStringLiteral("não foi possível gravar o arquivo de credenciais de e-mail \"%1\". Verifique "
                                      "se a pasta existe e se você pode escrever nela.")
                           .arg(arquivo));
    }

    // The password is left out on purpose of the text that other computers share. As the text is
    // rewritten whole, a Servidor_Senha that an earlier text held disappears from it. Another user
    // of these settings needs a credentials file of their own.
    QStringList itens{Item(QStringLiteral("Remetente_Nome"), Sender.Remetente_Nome),
                      Item(QStringLiteral("Remetente_Email"), Sender.Remetente_Email.trimmed()),
                      Item(QStringLiteral("Servidor_SMTP"), Sender.Servidor_SMTP.trimmed()),
                      Item(QStringLiteral("Servidor_SMTP_Porta"), QString::number(Sender.Servidor_SMTP_Porta)),
                      Item(QStringLiteral("Servidor_Conta"), Sender.Servidor_Conta),
                      Item(QStringLiteral("Servidor_Autenticar"), Sender.Servidor_Autenticar ? QStringLiteral("1")
                                                                                             : QStringLiteral("0")),
                      Item(QStringLiteral("Auditoria_Email"), Sender.Auditoria_Email.trimmed())};
    WriteSystemConfig(0, SC_CONFIGURACOES, kEmail, itens.join(u';'));
}

} // namespace Funcoes

namespace FuncoesEmail {

using Funcoes::TEMail_Sender;

namespace {

constexpr int kTentativas = 3;
// Milliseconds between two attempts.
constexpr int kPausa = 1200;
constexpr long kTempoDeConexao = 15;   // seconds to reach the server
constexpr long kTempoTotal = 120;      // seconds for one attempt, attachment included

// These settings are read on the calling thread. What the transfer needs of them is copied into
// TPedido, so the worker reads none of them.
TProgresso g_progresso;
QString g_arquivoCA;
std::function<void(int)> g_pausa;
// Items in the form of curl's CONNECT_TO, host:port:new host:new port. They change where the
// connection goes, while the certificate is still checked against the original host name.
QStringList g_redirecionamentos;

const QString kCRLF2 = QStringLiteral("\r\n\r\n");

// Lets paints and timers through while the caller waits; the operator's input waits until
// the sending is over (the wait window disables the other windows anyway).
void Processa()
{
    // Without an application object there is no event loop to serve, and the callers simply wait.
    // Timers do run in here, so their code may execute in the middle of a Send_Mail.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
}

void Espera(int ms)
{
    // An installed pause replaces the wait entirely, event processing included.
    if (g_pausa) {
        g_pausa(ms);
        return;
    }
    QDeadlineTimer fim(ms);
    while (!fim.hasExpired()) {
        Processa();
        // Sleeps 20 ms at most, to keep the windows responsive, and no longer than the time left:
        // with 7 ms to go it sleeps 7. The lower bound of 1 covers a deadline that passed during
        // Processa.
        std::this_thread::sleep_for(std::chrono::milliseconds(qMin<qint64>(20, qMax<qint64>(1, fim.remainingTime()))));
    }
}

// An address as it may go into the envelope and the headers: no line breaks, no brackets.
QString Endereco(QString s)
{
    // Removes characters and does not parse: a display name before the address would stay in the
    // result, so callers pass bare addresses.
    s.removeIf([](QChar c) { return c.unicode() < 0x20 || c == u'<' || c == u'>' || c == u'"'; });
    return s.trimmed();
}

QByteArray Base64Linhas(const QByteArray &data)
{
    const QByteArray b64 = data.toBase64();
    QByteArray out;
    // Room for the text, two bytes per full line and two for a last short one. 100 bytes give 136
    // characters in lines of 76 and 60, which with their line ends fill the 140 reserved.
    out.reserve(b64.size() + b64.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < b64.size(); i += 76) out += b64.mid(i, 76) + "\r\n";
    return out;
}

// RFC 2047: UTF-8 in base64 encoded words of at most 75 characters, never splitting a
// character, folded onto continuation lines.
QByteArray Codificado(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    qsizetype i = 0;
    while (i < utf8.size()) {
        // 45 bytes become 60 base64 characters, and the 12 around them make 72, within the limit
        // of 75. If a two-byte character starts at byte 44, the loop below steps back to 44 bytes
        // and the character opens the next word.
        qsizetype n = qMin<qsizetype>(45, utf8.size() - i);
        while (i + n < utf8.size() && (uchar(utf8[i + n]) & 0xC0) == 0x80) --n;   // a character's middle
        if (!out.isEmpty()) out += "\r\n ";
        // Plain ASCII text is encoded too. A line break in a subject or name therefore ends up
        // inside the base64 and cannot begin a new header.
        out += "=?UTF-8?B?" + utf8.mid(i, n).toBase64() + "?=";
        i += n;
    }
    return out;
}

// Holds what the worker needs for one transfer, as bytes ready for curl. It belongs to Tentativa,
// which keeps it alive and unchanged until the worker has finished.
struct TPedido {
    QByteArray url;
    bool autenticar = false;
    // TLS from the first byte (smtps), as opposed to a plain connection that is upgraded later.
    bool implicito = false;
    QByteArray conta, senha;
    QByteArray de;
    QList<QByteArray> para;
    QByteArray mensagem;
    QByteArray certificados;   // the CA bundle blob, empty: curl's own
    QList<QByteArray> redirecionamentos;
};

// Reading position in the message for Le. It points to the bytes without owning them, so the
// message must outlive the transfer.
struct TLeitura {
    const QByteArray *data;
    qsizetype pos = 0;
};

size_t Le(char *buffer, size_t size, size_t count, void *user)
{
    auto *l = static_cast<TLeitura *>(user);
    // Copies no more than curl's buffer takes and no more than is left; at the end this is 0,
    // which tells curl that the data is complete. A 40000-byte message and a 16384-byte buffer
    // give 16384, 16384 and 7232.
    const size_t n = qMin<size_t>(size * count, size_t(l->data->size() - l->pos));
    memcpy(buffer, l->data->constData() + l->pos, n);
    l->pos += qsizetype(n);
    return n;
}

void IniciaCurl()
{
    static std::once_flag once;
    // The flag makes the global initialisation run once per process, however many messages are
    // sent.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One SMTP transaction on a worker thread: empty on success, else the reason.
QString Transmite(const TPedido &p)
{
    CURL *h = curl_easy_init();
    if (!h) return QStringLiteral("Não foi possível iniciar o envio de e-mail.");
    // Curl writes its detailed message here, so the buffer has to exist for as long as the handle
    // does. Zeroed, so an untouched buffer reads as empty further down.
    char erro[CURL_ERROR_SIZE] = {};
    curl_slist *rcpt = nullptr;
    // curl_slist_append copies the string, so the temporary may go at the end of the statement.
    for (const QByteArray &a : p.para) rcpt = curl_slist_append(rcpt, ('<' + a + '>').constData());
    curl_slist *connectTo = nullptr;
    for (const QByteArray &r : p.redirecionamentos) connectTo = curl_slist_append(connectTo, r.constData());
    TLeitura leitura{&p.mensagem};

    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, erro);
    curl_easy_setopt(h, CURLOPT_VERBOSE, 0L);   // its trace would show the AUTH exchange
    // Keeps curl from using signals for its timeouts, which is required when transfers run outside
    // the main thread.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(h, CURLOPT_URL, p.url.constData());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kTempoDeConexao);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, kTempoTotal);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate carries the name of the server; together with the
    // line above, a certificate that is valid for another host is refused.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // Sets the lowest version accepted; newer ones may still be negotiated.
    curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    // With credentials, TLS is required before anything else is said; without, it is taken
    // whenever the server offers it.
    curl_easy_setopt(h, CURLOPT_USE_SSL, long(p.autenticar || p.implicito ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    if (p.autenticar) {
        curl_easy_setopt(h, CURLOPT_USERNAME, p.conta.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, p.senha.constData());
        // Both methods merely encode the password in base64, so its secrecy rests on the TLS
        // demanded above.
        curl_easy_setopt(h, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN;AUTH=PLAIN");
    }
    curl_blob blob{};
    if (!p.certificados.isEmpty()) {
        blob.data = const_cast<char *>(p.certificados.constData());
        blob.len = size_t(p.certificados.size());
        // Curl does not copy these bytes, so p.certificados must stay untouched until the transfer
        // ends. The blob takes the place of curl's default store, which is why Certificados puts
        // the system's certificates in it as well.
        blob.flags = CURL_BLOB_NOCOPY;
        curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob);
    }
    if (connectTo) curl_easy_setopt(h, CURLOPT_CONNECT_TO, connectTo);
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, ('<' + p.de + '>').constData());
    // Unlike the option strings, curl keeps a pointer to this list, as it does to connectTo;
    // neither may be freed before the handle.
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(p.mensagem.size()));
    curl_easy_setopt(h, CURLOPT_READFUNCTION, Le);
    curl_easy_setopt(h, CURLOPT_READDATA, &leitura);

    const CURLcode rc = curl_easy_perform(h);
    QString motivo;
    // The buffer usually says more than the generic text for the code, which serves when the
    // buffer is empty. A failure needs some text, because callers take an empty one as success.
    if (rc != CURLE_OK) motivo = QString::fromUtf8(erro[0] ? erro : curl_easy_strerror(rc)).trimmed();
    // The handle goes first, since it still refers to the two lists.
    curl_easy_cleanup(h);
    curl_slist_free_all(rcpt);
    curl_slist_free_all(connectTo);
    return motivo;
}

// The system's certificate store plus the named CA file, as one bundle; empty without a
// named file (curl then reads the system's store itself).
QByteArray Certificados()
{
    if (g_arquivoCA.isEmpty()) return {};
    QByteArray bundle;
    if (CURL *h = curl_easy_init()) {
        char *sistema = nullptr;
        if (curl_easy_getinfo(h, CURLINFO_CAINFO, &sistema) == CURLE_OK && sistema) {
            // The line end added after the system's certificates keeps the last line of that file
            // apart from the first of the extra one. A file that cannot be opened adds nothing,
            // and an empty bundle leaves curl with its own store.
            QFile f(QFile::decodeName(sistema));
            if (f.open(QIODevice::ReadOnly)) bundle = f.readAll() + '\n';
        }
        curl_easy_cleanup(h);
    }
    QFile extra(g_arquivoCA);
    if (extra.open(QIODevice::ReadOnly)) bundle += extra.readAll();
    return bundle;
}

bool HostValido(const QString &host)
{
    if (host.isEmpty()) return false;
    // Blanks and characters such as / @ ? are refused because the name is pasted into a URL, where
    // they would change its meaning. Colons and brackets are allowed for IPv6 addresses.
    for (QChar c : host)
        if (!(c.isLetterOrNumber() || c == u'.' || c == u'-' || c == u':' || c == u'[' || c == u']' || c == u'_'))
            return false;
    return true;
}

// The whole message in RFC 5322 form.
QByteArray Mensagem(const TEMail_Sender &s, const QList<QByteArray> &para, const QString &subject,
                    const QString &html, const QString &anexo, const QByteArray &dadosDoAnexo)
{
    const QString dominio = s.Remetente_Email.section(u'@', 1).trimmed();
    const QByteArray remetente = Endereco(s.Remetente_Email).toUtf8();
    QByteArray m;
    m += "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    // Only the name is encoded; the address must stay readable for mail servers. Without a name
    // the bare address stands alone.
    m += "From: " + (s.Remetente_Nome.trimmed().isEmpty() ? remetente
                                                           : Codificado(s.Remetente_Nome.trimmed()) + " <" + remetente + '>')
       + "\r\n";
    QByteArray to;
    // One recipient per line: the blank after the line end marks a continuation of the same
    // header.
    for (const QByteArray &a : para) to += (to.isEmpty() ? "" : ",\r\n ") + a;
    m += "To: " + to + "\r\n";
    m += "Subject: " + Codificado(subject) + "\r\n";
    // A new identifier is made whenever a message is built, so a repeated attempt does not carry
    // the previous one's. A sender domain with unusual characters is replaced by localhost.
    m += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + '@'
       + (HostValido(dominio) ? Endereco(dominio).toUtf8() : QByteArray("localhost")) + ">\r\n";
    m += "MIME-Version: 1.0\r\n";
    // Carries its own headers and the blank line that ends them. It can thus finish the main
    // headers of a simple message or stand as the first part of one with an attachment.
    const QByteArray corpo = "Content-Type: text/html; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                           + Base64Linhas(html.toUtf8());
    if (anexo.isEmpty()) return m + corpo;

    // Base64 has no underscore, so this boundary cannot occur inside the encoded parts.
    const QByteArray limite = "=_parte_" + QUuid::createUuid().toString(QUuid::Id128).toLatin1();
    const QString nome = QFileInfo(anexo).fileName();
    const QByteArray tipo = QMimeDatabase().mimeTypeForFile(anexo).name().toLatin1();
    const QByteArray nomeCodificado = '"' + Codificado(nome) + '"';
    m += "Content-Type: multipart/mixed; boundary=\"" + limite + "\"\r\n\r\n";
    m += "--" + limite + "\r\n" + corpo;
    m += "--" + limite + "\r\n";
    m += "Content-Type: " + (tipo.isEmpty() ? QByteArray("application/octet-stream") : tipo) + "; name=" + nomeCodificado
       + "\r\n";
    m += "Content-Disposition: attachment; filename=" + nomeCodificado + "\r\n";
    m += "Content-Transfer-Encoding: base64\r\n\r\n" + Base64Linhas(dadosDoAnexo);
    // The two hyphens after the boundary close the last part.
    m += "--" + limite + "--\r\n";
    return m;
}

// One attempt: empty on success, else the reason.
QString Tentativa(const TEMail_Sender &s, const QString &recipients, const QString &subject, const QString &headExtra,
                  const QString &body, const QString &attachment)
{
    const QString destino = recipients.trimmed().isEmpty() ? s.Auditoria_Email : recipients;
    QList<QByteArray> para;
    int pos = 1;
    QString parte;
    // Entries that are empty once cleaned are dropped, so a stray comma between addresses does no
    // harm.
    while (Funcoes::ExtractStrDelim(destino, parte, pos, QStringLiteral(",")))
        if (const QString a = Endereco(parte); !a.isEmpty()) para += a.toUtf8();
    if (para.isEmpty()) return QStringLiteral("Nenhum destinatário: informe um e-mail ou o e-mail de auditoria.");
    if (!HostValido(s.Servidor_SMTP.trimmed()))
        return QStringLiteral("O servidor SMTP \"%1\" não é um nome válido.").arg(s.Servidor_SMTP);

    quint16 porta = s.Servidor_SMTP_Porta;
    // Applies only to a port of 0. The choice also decides how TLS starts: 465 uses it from the
    // first byte, while another port such as 587 opens plainly and upgrades.
    if (porta == 0) porta = s.Servidor_Autenticar ? 465 : 25;
    QByteArray dadosDoAnexo;
    if (!attachment.isEmpty()) {
        // Read again in each attempt, so a file that was locked or missing at first can still be
        // sent by a later one.
        QFile f(attachment);
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("Não foi possível ler o anexo \"%1\": %2").arg(attachment, f.errorString());
        dadosDoAnexo = f.readAll();
    }

    QStringList linhas{QStringLiteral("<html>"), QStringLiteral("<head>"),
                       QStringLiteral("<title>") + HtmlEscape(subject) + QStringLiteral("</title>")};
    // headExtra and body go in as HTML, unescaped; of the caller's texts in the page, only the
    // subject is treated as plain text.
    if (!headExtra.isEmpty()) linhas << headExtra;
    linhas << QStringLiteral("</head>")
           << QStringLiteral("<body style=\"width: 100%; font-family: Tahoma; font-size: medium;\">") << body
           << QStringLiteral("</body>") << QStringLiteral("</html>");
    QString html = linhas.join(u'\n');
    // The order matters: existing CRLF pairs are first reduced to LF, then each LF becomes CRLF.
    // The second step alone would turn CRLF into CR CR LF.
    html.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n"));

    TPedido p;
    p.implicito = porta == 465;
    p.autenticar = s.Servidor_Autenticar;
    QString host = s.Servidor_SMTP.trimmed();
    // A bare IPv6 address needs brackets in a URL, or its colons would run into the port: ::1
    // becomes [::1].
    if (host.contains(u':') && !host.startsWith(u'[')) host = u'[' + host + u']';
    p.url = (p.implicito ? QByteArray("smtps://") : QByteArray("smtp://")) + host.toUtf8() + ':' + QByteArray::number(porta);
    // Without authentication the stored account and password do not enter the request at all.
    if (p.autenticar) {
        p.conta = s.Servidor_Conta.toUtf8();
        p.senha = s.Servidor_Senha.toUtf8();
    }
    p.de = Endereco(s.Remetente_Email).toUtf8();
    p.para = para;
    p.mensagem = Mensagem(s, para, subject, html, attachment, dadosDoAnexo);
    p.certificados = Certificados();
    for (const QString &r : g_redirecionamentos) p.redirecionamentos += r.toUtf8();

    // The transfer runs on a worker so that the caller's window keeps painting.
    IniciaCurl();
    // The worker holds a reference to p. Should an exception leave this function, the destructor
    // of a future from std::async waits for the thread, and envio is destroyed before p, so the
    // reference stays valid.
    auto envio = std::async(std::launch::async, [&p] { return Transmite(p); });
    while (envio.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) Processa();
    // Also rethrows here what the worker threw, so Send_Mail can treat it as a failed attempt.
    return envio.get();
}

} // namespace

QString HtmlEscape(const QString &S)
{
    QString r;
    r.reserve(S.size());
    // Works in a single pass, so an ampersand produced by one replacement is not escaped again.
    // The apostrophe is left as it is: the result suits element text and attributes in double
    // quotes, not in single ones.
    for (QChar c : S) {
        switch (c.unicode()) {
        case '<': r += QLatin1String("&lt;"); break;
        case '>': r += QLatin1String("&gt;"); break;
        case '&': r += QLatin1String("&amp;"); break;
        case '"': r += QLatin1String("&quot;"); break;
        default: r += c;
        }
    }
    return r;
}

void SetProgresso(TProgresso Progresso) { g_progresso = std::move(Progresso); }
void SetArquivoCA(const QString &Path) { g_arquivoCA = Path; }
void SetPausa(std::function<void(int)> Pausa) { g_pausa = std::move(Pausa); }
void SetRedirecionamentos(const QStringList &Items) { g_redirecionamentos = Items; }

bool Send_Mail(const TEMail_Sender &Sender, const QString &Recipients, const QString &Subject, const QString &HeadExtra,
               const QString &Body, QString &Msg, const QString &Attachment, bool ShowProgress)
{
    const bool mostra = ShowProgress && g_progresso.Processe;
    QString descricao;
    // The description is built only in this case, so the failure alert at the end has no account
    // and recipient details when ShowProgress is false.
    if (ShowProgress) {
        descricao = QStringLiteral("Remetente: ") + Sender.Remetente_Nome + QStringLiteral("\nSMTP: ")
                  + Sender.Servidor_SMTP + QStringLiteral("\nConta: ") + Sender.Servidor_Conta
                  + (Sender.Servidor_Autenticar ? QStringLiteral(" (com autenticação)")
                                                : QStringLiteral(" (sem autenticação)"))
                  + QStringLiteral("\n \nDestinatário\nE-mail: ") + Recipients;
        if (g_progresso.Ative) g_progresso.Ative();
    }
    const QString titulo = QStringLiteral("E-mail: ") + Subject;
    QString motivos;
    bool enviado = false;
    // The loop does not sort failures by kind: a missing recipient is tried again just like a lost
    // connection.
    for (int tentativa = 1; tentativa <= kTentativas && !enviado; ++tentativa) {
        QString sufixo;
        // Shown from the second attempt on, as (2/3)... and (3/3)...
        if (tentativa > 1) sufixo = kCRLF2 + QStringLiteral("(%1/%2)...").arg(tentativa).arg(kTentativas);
        if (mostra) {
            g_progresso.Processe(titulo, QStringLiteral("Preparando...") + kCRLF2 + descricao + sufixo);
            g_progresso.Processe(titulo, QStringLiteral("Conectando...") + kCRLF2 + descricao + sufixo);
        }
        Msg.clear();
        QString motivo;
        try {
            motivo = Tentativa(Sender, Recipients, Subject, HeadExtra, Body, Attachment);
        } catch (const std::exception &e) {
            motivo = QString::fromUtf8(e.what());
            if (motivo.isEmpty()) motivo = QStringLiteral("e-mail send exception.");
        }
        if (motivo.isEmpty()) {
            enviado = true;
            Msg = QStringLiteral("Mensagem enviada com sucesso.");
            break;
        }
        // Msg ends with the reason of the last attempt, while motivos gathers the different ones
        // for the alert. Three identical timeouts appear there once; a reason contained in an
        // earlier text is not added either.
        Msg = motivo;
        if (!motivos.contains(motivo)) Funcoes::AddStrLF(motivos, QStringLiteral("  *") + motivo);
        // A short pause before trying again; none after the last attempt.
        if (tentativa < kTentativas) Espera(kPausa);
    }
    // Closes what Ative opened, after success and failure alike and before the alert appears.
    if (ShowProgress && g_progresso.Desative) g_progresso.Desative();
    // The alert does not depend on ShowProgress, so a caller that sends without a progress window
    // still gets a message on failure.
    if (!enviado)
        Funcoes::Alerta(QStringLiteral("O envio do e-mail falhou pelo seguinte motivo: ") + kCRLF2 + motivos + kCRLF2
                        + descricao);
    return enviado;
}

} // namespace FuncoesEmail
