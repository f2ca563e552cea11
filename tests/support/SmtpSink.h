#pragma once
// A small SMTP server inside the test process, on 127.0.0.1 at a free port, on a thread of its
// own: plain SMTP, STARTTLS and implicit TLS with the test certificate of tests/fixtures/smtp.
// It always offers AUTH LOGIN and PLAIN (even in the clear, as a careless server would), so
// a test can prove the client never uses it there. It records every connection: the
// commands, the credentials of an AUTH and whether TLS was on, the envelope and the DATA.

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

class SmtpSink {
public:
    enum class Tls { Nenhum, StartTls, Implicito };
    struct Opcoes {
        Tls tls = Tls::StartTls;
        bool certificadoEstranho = false;   // a self-signed certificate nothing trusts
        // Per connection (in order), the command answered with a refusal: "MAIL", "RCPT" or
        // "DATA"; connections beyond the list are accepted.
        QStringList recusas;
    };
    struct Mensagem {
        QString de;
        QStringList para;
        QByteArray dados;   // as received, the dot-stuffing undone
    };
    struct Conexao {
        QStringList comandos;     // every line the client sent, AUTH's answers included
        QByteArray bruto;         // every byte received outside TLS
        bool auth = false;
        bool authComTls = false;
        QString usuario, senha;
        QList<Mensagem> mensagens;
    };

    explicit SmtpSink(Opcoes opcoes);
    ~SmtpSink();
    SmtpSink(const SmtpSink &) = delete;
    SmtpSink &operator=(const SmtpSink &) = delete;

    quint16 porta() const { return porta_; }
    // "127.0.0.1:<port>:127.0.0.1:<sink port>": where the client's redirection points.
    QString redirecionamento(quint16 portaDoCliente) const;
    // Once every connection made so far has been served.
    QList<Conexao> conexoes() const;
    QList<Mensagem> mensagens() const;   // of every connection

    static QString pastaDosCertificados();
    static QString arquivoCA();

private:
    void roda();
    void atende(int fd, int indice);

    Opcoes opcoes_;
    int escuta_ = -1;
    quint16 porta_ = 0;
    std::atomic<bool> parar_{false};
    std::atomic<bool> ocupado_{false};   // a connection is being accepted or served
    mutable std::mutex mutex_;
    QList<Conexao> conexoes_;
    void *ctx_ = nullptr;   // SSL_CTX
    std::thread thread_;
};

// A received message taken apart: its headers (unfolded), its decoded subject, its parts
// (the whole body when not multipart) with their decoded bytes.
struct MensagemMime {
    struct Parte {
        QByteArray cabecalhos;
        QByteArray conteudo;   // base64 decoded when so encoded
    };
    QByteArray cabecalhos;
    QList<Parte> partes;
    QByteArray cabecalho(const QByteArray &nome) const;   // first header of that name, unfolded
    QString assunto() const;                               // RFC 2047 decoded
    static MensagemMime le(const QByteArray &dados);
};
