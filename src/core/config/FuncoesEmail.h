#pragma once
// E-mail: the sender's settings (Funcoes::Default_Email, the shared setting
// CONFIGURAÇÕES\EMAIL of computer 0 plus this user's credentials file) and the sending of one
// HTML message over SMTP (FuncoesEmail::Send_Mail), on libcurl.
//
// The SMTP password is never stored where others can read it: the shared settings are
// readable by everyone who reaches the database, so the password lives in a credentials file
// of this operating-system user, readable by its owner only, in this user's configuration
// folder (the folder System.ini lives in when it is not beside the executable). The file
// names the server and the account it belongs to, and is used only while the shared settings
// name the same ones: changing the server in the database never sends the password elsewhere.
// Databases of older versions keep a scrambled Servidor_Senha in the shared settings; it is
// still read (through the unscrambler the program installs) until the settings are saved
// again, which moves it into the credentials file.
//
// Transport: TLS 1.2 or later, the peer's certificate and host name verified against the
// system's certificate store (plus a CA file the program may name). With authentication:
// implicit TLS on port 465 (and port 0), elsewhere a STARTTLS the server must accept; AUTH
// LOGIN or PLAIN only inside TLS. Without authentication no credentials are sent at all, and
// STARTTLS is used whenever the server offers it (port 465 is implicit TLS either way).
// Time-outs: 15 seconds to connect, 120 seconds for a whole attempt.
//
// The message: HTML in UTF-8 (every character the database holds, where the older
// ISO-8859-1 lost some), the subject and the sender's name encoded per RFC 2047, an optional
// attachment in base64, a Message-ID made of a new UUID.

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <functional>

namespace Funcoes {

struct TEMail_Sender {
    bool Configurado = false;        // sender address and SMTP server are both set
    QString Remetente_Nome;
    QString Remetente_Email;
    QString Servidor_SMTP;
    quint16 Servidor_SMTP_Porta = 0; // 25 when the setting has none
    QString Servidor_Conta;
    QString Servidor_Senha;          // plain text, in memory only
    bool Servidor_Autenticar = false;
    QString Auditoria_Email;
};

// The sender settings. Refuses (Desculpe, ...) a credentials file that others may read or
// write, or that belongs to another user, naming the file and what to do. Needs the default
// connection open.
void Default_Email(TEMail_Sender &Sender);
// The audit address of the mail settings alone (no credentials read); empty when unset.
QString Auditoria_Email();
// Stores the settings: the password into this user's credentials file (owner-only, written
// whole), everything else into CONFIGURAÇÕES\EMAIL of computer 0 without any password (an old
// scrambled Servidor_Senha goes). Raises when the credentials file cannot be written.
void Grava_Email(const TEMail_Sender &Sender);
// The path of this user's credentials file ("EMail.ini" in the configuration folder).
QString ArquivoDeCredenciaisDeEmail();

// Databases of older versions: the unscrambler of a stored Servidor_Senha. Without one, such
// a password is not read.
void SetEMailSenhaAntigaReader(std::function<QString(const QString &Scrambled)> reader);

} // namespace Funcoes

namespace FuncoesEmail {

// Sends one HTML message with up to three attempts, 1.2 seconds apart. Recipients are split
// at ","; empty Recipients go to the audit address. Msg gets "Mensagem enviada com sucesso."
// or the last failure's reason. When every attempt failed the operator is warned once, with
// each distinct reason (and, with ShowProgress, the description of the message). With
// ShowProgress the wait window shows what is being sent. The caller's thread keeps its
// events (paints, timers; input waits) flowing while the transfer runs on a worker thread.
bool Send_Mail(const Funcoes::TEMail_Sender &Sender, const QString &Recipients, const QString &Subject,
               const QString &HeadExtra, const QString &Body, QString &Msg, const QString &Attachment = QString(),
               bool ShowProgress = true);

// "<", ">", "&" and double quotes as HTML entities: for every value put into a message's HTML.
QString HtmlEscape(const QString &S);

// ---- What the layers above (and tests) provide

// The wait window: Ative begins a section, Processe shows Caption and Message (plain text
// with line breaks), Desative ends the section. Without it nothing is shown.
struct TProgresso {
    std::function<void()> Ative;
    std::function<void(const QString &Caption, const QString &Message)> Processe;
    std::function<void()> Desative;
};
void SetProgresso(TProgresso Progresso);
// A PEM file of certificates trusted besides the system's store; empty: none.
void SetArquivoCA(const QString &Path);
// The pause after a failed attempt, in milliseconds; by default the caller's thread waits
// with its events flowing. An empty function restores the default.
void SetPausa(std::function<void(int Milliseconds)> Pausa);
// Connections to "host:port" go to another "host:port" instead ("host:port:other:port"
// items, as curl's connect-to): the tests' sink listens on a free port while the message
// still goes to the port the settings name.
void SetRedirecionamentos(const QStringList &Items);

} // namespace FuncoesEmail
