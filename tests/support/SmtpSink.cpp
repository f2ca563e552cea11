/*
 * Runs a small SMTP server on the loopback address and reads back the messages it received. The
 * constructor opens the socket and starts a thread; roda accepts one connection at a time, and
 * atende talks to the client and fills a record, stored under the mutex once the connection is
 * over. Tests get copies of these records through conexoes() and mensagens(). The second half,
 * MensagemMime, works apart from the server: it splits a message's raw bytes into headers and
 * decoded parts.
 */
#include "SmtpSink.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <chrono>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// One client connection: a socket, TLS once started, and a line reader over either.
class Linha {
public:
    // Takes over the descriptor and closes it at the end; registro is only referred to and must
    // outlive this object.
    Linha(int fd, SmtpSink::Conexao &registro) : fd_(fd), registro_(registro) {}
    ~Linha()
    {
        // TLS says goodbye over the socket, so this comes before the close.
        if (ssl_) {
            SSL_shutdown(ssl_);
            SSL_free(ssl_);
        }
        ::close(fd_);
    }
    bool tls() const { return ssl_ != nullptr; }
    bool iniciaTls(SSL_CTX *ctx)
    {
        buffer_.clear();   // nothing said in the clear carries over
        ssl_ = SSL_new(ctx);
        SSL_set_fd(ssl_, fd_);
        if (SSL_accept(ssl_) != 1) {
            // Back to null, so that tls() stays false and the destructor does not free it a second
            // time.
            SSL_free(ssl_);
            ssl_ = nullptr;
            return false;
        }
        return true;
    }
    void envia(const QByteArray &linha)
    {
        // Callers pass the line without its ending. On the plain socket MSG_NOSIGNAL turns a write
        // to a departed client into an error instead of a signal that would end the test process.
        const QByteArray d = linha + "\r\n";
        if (ssl_) SSL_write(ssl_, d.constData(), int(d.size()));
        else ::send(fd_, d.constData(), size_t(d.size()), MSG_NOSIGNAL);
    }
    // The next line without its CRLF; false when the client is gone.
    bool le(QByteArray &linha)
    {
        for (;;) {
            // A read may bring half a line or several, and the rest waits in buffer_: "RSET\r\nQU"
            // returns "RSET" and keeps "QU" for the next call.
            const qsizetype fim = buffer_.indexOf("\r\n");
            if (fim >= 0) {
                linha = buffer_.left(fim);
                buffer_.remove(0, fim + 2);
                return true;
            }
            char b[4096];
            int n = 0;
            if (ssl_) {
                n = SSL_read(ssl_, b, sizeof b);
            } else {
                n = int(::recv(fd_, b, sizeof b, 0));
                // Only what arrives in the clear is kept here; what SSL_read delivers is not.
                if (n > 0) registro_.bruto.append(b, n);
            }
            // Covers a closed connection, an error and the receive timeout set in roda alike.
            if (n <= 0) return false;
            buffer_.append(b, n);
        }
    }

private:
    int fd_;
    SSL *ssl_ = nullptr;
    QByteArray buffer_;
    SmtpSink::Conexao &registro_;
};

QString Endereco(const QByteArray &linha)
{
    // "MAIL FROM:<x> SIZE=9" gives "x"; an empty pair or missing brackets give an empty string.
    const qsizetype a = linha.indexOf('<'), b = linha.indexOf('>');
    return a >= 0 && b > a ? QString::fromUtf8(linha.mid(a + 1, b - a - 1)) : QString();
}

} // namespace

QString SmtpSink::pastaDosCertificados()
{
    // Found from this source file's own path, not from the working folder. The closing slash is
    // needed, because callers append bare file names.
    return QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(QStringLiteral("../fixtures/smtp/"));
}

QString SmtpSink::arquivoCA() { return pastaDosCertificados() + QStringLiteral("ca.pem"); }

SmtpSink::SmtpSink(Opcoes opcoes) : opcoes_(std::move(opcoes))
{
    SSL_CTX *ctx = SSL_CTX_new(TLS_server_method());
    const QString nome = opcoes_.certificadoEstranho ? QStringLiteral("estranho") : QStringLiteral("servidor");
    const QByteArray cert = QFile::encodeName(pastaDosCertificados() + nome + QStringLiteral(".pem"));
    const QByteArray chave = QFile::encodeName(pastaDosCertificados() + nome + QStringLiteral(".key"));
    if (SSL_CTX_use_certificate_file(ctx, cert.constData(), SSL_FILETYPE_PEM) != 1
        || SSL_CTX_use_PrivateKey_file(ctx, chave.constData(), SSL_FILETYPE_PEM) != 1)
        qFatal("SmtpSink: certificado de teste ilegível em %s", cert.constData());
    ctx_ = ctx;

    escuta_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname then writes the chosen one into the
    // same structure.
    a.sin_port = 0;
    if (::bind(escuta_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(escuta_, 8) != 0)
        qFatal("SmtpSink: não foi possível escutar em 127.0.0.1");
    socklen_t len = sizeof a;
    ::getsockname(escuta_, reinterpret_cast<sockaddr *>(&a), &len);
    porta_ = ntohs(a.sin_port);
    // Started last, because the thread uses ctx_ and escuta_ at once.
    thread_ = std::thread([this] { roda(); });
}

SmtpSink::~SmtpSink()
{
    parar_ = true;
    // The thread must be gone before the socket is closed and the TLS context freed, as it uses
    // both. An idle thread notices parar_ within about 50 ms; one serving a client finishes with
    // it first.
    thread_.join();
    ::close(escuta_);
    SSL_CTX_free(static_cast<SSL_CTX *>(ctx_));
}

QString SmtpSink::redirecionamento(quint16 portaDoCliente) const
{
    return QStringLiteral("127.0.0.1:%1:127.0.0.1:%2").arg(portaDoCliente).arg(porta_);
}

QList<SmtpSink::Conexao> SmtpSink::conexoes() const
{
    // The client may be done before the sink: wait (a few seconds at most) until no
    // connection is being served or waits to be accepted.
    for (int i = 0; i < 1000; ++i) {
        // A zero timeout only asks whether a connection is waiting. At 5 ms a turn the 1000 turns
        // make about 5 seconds, after which whatever has been recorded is returned.
        pollfd p{escuta_, POLLIN, 0};
        if (!ocupado_ && ::poll(&p, 1, 0) == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::lock_guard lock(mutex_);
    return conexoes_;
}

QList<SmtpSink::Mensagem> SmtpSink::mensagens() const
{
    QList<Mensagem> todas;
    // Goes through conexoes(), so it waits in the same way; messages come in connection order,
    // then in the order received.
    for (const Conexao &c : conexoes()) todas += c.mensagens;
    return todas;
}

void SmtpSink::roda()
{
    int indice = 0;
    while (!parar_) {
        pollfd p{escuta_, POLLIN, 0};
        // The 50 ms limit brings the loop back to look at parar_ when nobody connects.
        if (::poll(&p, 1, 50) <= 0) continue;
        // Set before accept takes the connection out of the queue; otherwise it would for a moment
        // seem neither waiting nor being served.
        ocupado_ = true;
        const int fd = ::accept(escuta_, nullptr, nullptr);
        if (fd < 0) {
            ocupado_ = false;
            continue;
        }
        timeval t{10, 0};   // a silent client never holds the test for long
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
        atende(fd, indice++);
        ocupado_ = false;
    }
}

void SmtpSink::atende(int fd, int indice)
{
    Conexao registro;
    // Refusals go by connection number: with one entry, "MAIL", the first connection has its
    // sender refused and the second, being past the list, is accepted.
    const QString recusa = indice < opcoes_.recusas.size() ? opcoes_.recusas.at(indice) : QString();
    {
        // This inner block ends c, and so closes the socket, before the record it refers to is
        // copied into the list.
        Linha c(fd, registro);
        auto *ctx = static_cast<SSL_CTX *>(ctx_);
        // With implicit TLS the handshake precedes the greeting. If it fails the loop is skipped,
        // but the connection is still recorded, without commands.
        bool aberto = opcoes_.tls != Tls::Implicito || c.iniciaTls(ctx);
        if (aberto) c.envia("220 sink ESMTP pronto");
        Mensagem atual;
        QByteArray linha;
        while (aberto && c.le(linha)) {
            registro.comandos << QString::fromUtf8(linha);
            const qsizetype espaco = linha.indexOf(' ');
            // The verb ends at the first space, so "mail FROM:<x>" gives "MAIL".
            const QByteArray verbo = (espaco < 0 ? linha : linha.left(espaco)).toUpper();
            const auto recusado = [&](const char *v) { return recusa == QLatin1String(v); };
            if (verbo == "EHLO" || verbo == "HELO") {
                c.envia("250-sink");
                // A dash after the code means that more lines follow; the last line has a space.
                // STARTTLS is offered only while the connection is in the clear.
                if (opcoes_.tls == Tls::StartTls && !c.tls()) c.envia("250-STARTTLS");
                c.envia("250-AUTH LOGIN PLAIN");
                c.envia("250 8BITMIME");
            } else if (verbo == "STARTTLS" && opcoes_.tls == Tls::StartTls && !c.tls()) {
                c.envia("220 pode comecar");
                // A failed handshake ends the loop through aberto.
                aberto = c.iniciaTls(ctx);
            } else if (verbo == "AUTH") {
                // Noted before the mechanism is looked at, so an attempt counts even if it is
                // unknown or the client leaves halfway.
                registro.auth = true;
                registro.authComTls = c.tls();
                const QList<QByteArray> partes = linha.split(' ');
                const QByteArray mecanismo = partes.value(1).toUpper();
                if (mecanismo == "PLAIN") {
                    // PLAIN may send its data along with the command; if not, an empty 334 asks
                    // for it.
                    QByteArray dados = partes.value(2);
                    if (dados.isEmpty()) {
                        c.envia("334 ");
                        if (!c.le(dados)) break;
                        registro.comandos << QString::fromUtf8(dados);
                    }
                    // The decoded data is three fields parted by zero bytes: "\0u\0p" gives an
                    // empty field 0, user "u" and password "p". Whatever is given is accepted.
                    const QList<QByteArray> campos = QByteArray::fromBase64(dados).split('\0');
                    registro.usuario = QString::fromUtf8(campos.value(1));
                    registro.senha = QString::fromUtf8(campos.value(2));
                    c.envia("235 autenticado");
                } else if (mecanismo == "LOGIN") {
                    // LOGIN may bring the user name with the command, otherwise a first 334 asks
                    // for it; the password comes on a line of its own. Both are base64.
                    QByteArray u = partes.value(2), s;
                    if (u.isEmpty()) {
                        c.envia("334 VXNlcm5hbWU6");
                        if (!c.le(u)) break;
                        registro.comandos << QString::fromUtf8(u);
                    }
                    c.envia("334 UGFzc3dvcmQ6");
                    if (!c.le(s)) break;
                    registro.comandos << QString::fromUtf8(s);
                    registro.usuario = QString::fromUtf8(QByteArray::fromBase64(u));
                    registro.senha = QString::fromUtf8(QByteArray::fromBase64(s));
                    c.envia("235 autenticado");
                } else {
                    c.envia("504 mecanismo desconhecido");
                }
            } else if (verbo.startsWith("MAIL")) {
                if (recusado("MAIL")) {
                    c.envia("550 remetente recusado pelo sink");
                    continue;
                }
                // A new sender starts a new message and drops earlier recipients.
                atual = Mensagem();
                atual.de = Endereco(linha);
                c.envia("250 ok");
            } else if (verbo.startsWith("RCPT")) {
                if (recusado("RCPT")) {
                    c.envia("550 destinatario recusado pelo sink");
                    continue;
                }
                atual.para << Endereco(linha);
                c.envia("250 ok");
            } else if (verbo == "DATA") {
                c.envia("354 termine com um ponto");
                QByteArray l, dados;
                bool fim = false;
                while (c.le(l)) {
                    // A lone dot ends the data. A longer line that starts with a dot loses that
                    // one, as the client doubled it: "..a" is stored as ".a".
                    if (l == ".") {
                        fim = true;
                        break;
                    }
                    dados += (l.startsWith('.') ? l.mid(1) : l) + "\r\n";
                }
                // The client left before the final dot, so the unfinished message is not kept.
                if (!fim) break;
                // Refused only after the whole body is read, or its lines would be taken for
                // commands.
                if (recusado("DATA")) {
                    c.envia("554 mensagem recusada pelo sink");
                    continue;
                }
                atual.dados = dados;
                registro.mensagens << atual;
                c.envia("250 recebida");
            } else if (verbo == "RSET" || verbo == "NOOP") {
                c.envia("250 ok");
            } else if (verbo == "QUIT") {
                c.envia("221 tchau");
                break;
            } else {
                c.envia("502 comando desconhecido");
            }
        }
    }
    std::lock_guard lock(mutex_);
    conexoes_ << registro;
}

// ---------------------------------------------------------------------------------------------

namespace {

// Headers unfolded, one per line.
QList<QByteArray> Cabecalhos(const QByteArray &bloco)
{
    QList<QByteArray> linhas;
    for (const QByteArray &l : bloco.split('\n')) {
        const QByteArray t = l.endsWith('\r') ? l.chopped(1) : l;
        // A continuation line joins the header before it and loses its first blank or tab: "A: x;"
        // followed by " y" becomes "A: x;y".
        if ((t.startsWith(' ') || t.startsWith('\t')) && !linhas.isEmpty()) linhas.last() += t.mid(1);
        else if (!t.isEmpty()) linhas << t;
    }
    return linhas;
}

QByteArray Valor(const QByteArray &bloco, const QByteArray &nome)
{
    // The first match wins, whatever its case; the colon keeps "To" from matching a longer name.
    for (const QByteArray &l : Cabecalhos(bloco))
        if (l.toLower().startsWith(nome.toLower() + ':')) return l.mid(nome.size() + 1).trimmed();
    return {};
}

MensagemMime::Parte ParteDe(const QByteArray &texto)
{
    const qsizetype sep = texto.indexOf("\r\n\r\n");
    MensagemMime::Parte p;
    p.cabecalhos = texto.left(sep);
    // Text with no blank line after its headers has an empty content.
    p.conteudo = sep < 0 ? QByteArray() : texto.mid(sep + 4);
    if (Valor(p.cabecalhos, "Content-Transfer-Encoding").toLower() == "base64")
        p.conteudo = QByteArray::fromBase64(p.conteudo);
    return p;
}

} // namespace

QByteArray MensagemMime::cabecalho(const QByteArray &nome) const { return Valor(cabecalhos, nome); }

QString MensagemMime::assunto() const
{
    // Encoded words joined by folding whitespace read as one text.
    static const QRegularExpression palavra(QStringLiteral(R"(=\?UTF-8\?B\?([^?]*)\?=\s*)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString bruto = QString::fromLatin1(cabecalho("Subject"));
    // The bytes of all encoded words are gathered before they are read as UTF-8, so a character
    // split between two words comes out whole.
    QByteArray utf8;
    qsizetype pos = 0;
    QString resto;
    for (auto it = palavra.globalMatch(bruto); it.hasNext();) {
        const auto m = it.next();
        resto += bruto.mid(pos, m.capturedStart() - pos);
        utf8 += QByteArray::fromBase64(m.captured(1).toLatin1());
        pos = m.capturedEnd();
    }
    // With no encoded word pos is still 0, and the subject is returned as it stands.
    return resto + QString::fromUtf8(utf8) + bruto.mid(pos);
}

MensagemMime MensagemMime::le(const QByteArray &dados)
{
    MensagemMime m;
    const qsizetype sep = dados.indexOf("\r\n\r\n");
    m.cabecalhos = dados.left(sep);
    const QByteArray tipo = m.cabecalho("Content-Type");
    if (!tipo.toLower().startsWith("multipart/")) {
        // A message that is not multipart becomes one part that carries the message's own headers.
        m.partes << ParteDe(dados);
        return m;
    }
    const qsizetype b = tipo.indexOf("boundary=\"");
    // The text boundary=" is 10 characters long, so b + 10 is where the quoted value starts:
    // boundary="abc" gives "--abc". The value must be in quotes.
    const QByteArray limite = "--" + tipo.mid(b + 10, tipo.indexOf('"', b + 10) - b - 10);
    const QByteArray corpo = dados.mid(sep + 4);
    qsizetype pos = corpo.indexOf(limite);
    while (pos >= 0) {
        pos += limite.size();
        // Two dashes after the boundary mark the end of the last part.
        if (corpo.mid(pos, 2) == "--") break;
        pos += 2;   // CRLF after the boundary
        // The CRLF in front of a boundary belongs to the boundary, so it is left out of the part;
        // a part with no boundary after it is not added.
        const qsizetype proximo = corpo.indexOf("\r\n" + limite, pos);
        if (proximo < 0) break;
        m.partes << ParteDe(corpo.mid(pos, proximo - pos));
        // Steps over that CRLF to the boundary itself, which the next turn skips.
        pos = proximo + 2;
    }
    return m;
}
