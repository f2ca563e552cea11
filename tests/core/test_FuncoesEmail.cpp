// E-mail: the sender's settings with the password kept out of the shared settings, and the
// sending over SMTP against the in-process sink: delivery, TLS before any credential, and the
// one warning after three failed attempts.

#include "ScriptedMessageBoxes.h"
#include "SmtpSink.h"
#include "TestDatabase.h"
#include "TestHelpers.h"
#include "Texto.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/config/FuncoesEmail.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

using namespace Funcoes;

namespace {

// Checks the e-mail settings and the sending of messages. The settings tests write one shared text
// into database tables and read it back with Default_Email, while the password travels through a
// separate credentials file. The sending tests hand a filled TEMail_Sender to Send_Mail and then
// examine what the in-process SMTP sink received. Both fixtures install process-wide hooks and
// must remove them in TearDown, or they would leak into the next test. This password is shared by
// both halves, and the tests search for it in places where it must not appear.
const QString kSenha = q("s3nh@-Secreta");

// Writes this user's credentials file with the given mode.
void Credenciais(const QString &servidor, const QString &conta, const QString &senha, QFileDevice::Permissions modo)
{
    const QString arquivo = ArquivoDeCredenciaisDeEmail();
    // The directory may not exist yet on a fresh machine, and opening the file would then fail.
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    QFile f(arquivo);
    // A failed ASSERT returns from this helper only; the calling test carries on and fails at its
    // own checks.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write((q("[SMTP]\nServidor=") + servidor + q("\nConta=") + conta + q("\nSenha=") + senha + u'\n').toUtf8());
    f.close();
    // The mode is set explicitly because a new file gets its mode from the process umask, and
    // truncating an existing file keeps the old mode.
    ASSERT_TRUE(f.setPermissions(modo));
}

// Read and write for the owner alone, mode 0600. Tests add further bits to it to build a mode that
// must be refused.
const QFileDevice::Permissions kSoDoDono = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Fixture for the settings half, run with each engine the suite is instantiated for. It builds the
// two tables the settings live in and removes the credentials file before and after each test,
// since that file lies outside the database.
class EmailSettings : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be tested here before the connection is used.
        if (IsSkipped() || HasFatalFailure()) return;
        const QString ts = isPostgres() ? q("TIMESTAMP(3)") : q("TIMESTAMP");
        conn().Execute(q("CREATE TABLE Computadores (Código INTEGER PRIMARY KEY, Descrição VARCHAR(60), "
                         "DataDaInclusão %1, DataDeEdição %1, Ativo SMALLINT, Status INTEGER, Computador VARCHAR(60))")
                           .arg(ts));
        // The three-argument arg() fills %1, %2 and %3 in one pass with the type names of the
        // current engine. The primary key allows one row per computer and key, so saving a setting
        // again has to replace its row.
        conn().Execute(q("CREATE TABLE Computadores_Configs (Computador INTEGER, Chave VARCHAR(120), DataDeEdição %1, "
                         "ValorString VARCHAR(255), ValorReal %2, ValorMemo TEXT, ValorBytes %3, Status INTEGER, "
                         "PRIMARY KEY (Computador, Chave))")
                           .arg(ts, isPostgres() ? q("DOUBLE PRECISION") : q("REAL"),
                                isPostgres() ? q("BYTEA") : q("BLOB")));
        // A file left by an earlier run could supply a password and change the result of tests
        // that expect none.
        QFile::remove(ArquivoDeCredenciaisDeEmail());
    }
    void TearDown() override
    {
        // The reader is global, so an empty one is put back before the next test. The base
        // TearDown comes last.
        SetEMailSenhaAntigaReader({});
        QFile::remove(ArquivoDeCredenciaisDeEmail());
        DatabaseTest::TearDown();
    }
    void Configura(const QString &texto) { WriteSystemConfig(0, SC_CONFIGURACOES, q("EMAIL"), texto); }
    // Every text the shared settings hold, all computers and keys.
    QString TudoQueOBancoGuarda()
    {
        // Reads the table with plain SQL instead of the settings functions, so a password stored
        // under an unexpected key or in either text column would still be found.
        QString tudo;
        for (const auto &row : conn().Select(q("SELECT Chave, ValorString, ValorMemo FROM Computadores_Configs")).rows)
            for (const QVariant &v : row) tudo += v.toString() + u'\n';
        return tudo;
    }
};

} // namespace

TEST_P(EmailSettings, TheSharedSettingGivesTheSenderRecord)
{
    struct Caso {
        const char *texto;
        bool configurado;
        int porta;
        bool autenticar;
    };
    // Configurado needs both a sender address and a server. A missing or unreadable port such as
    // "vinte" gives 25, but an explicit 0 is kept, and with no text at all the port is 0.
    // Authentication is on for "1" and stays off for "S".
    const Caso casos[] = {
        {"", false, 0, false},
        {"Remetente_Email=caixa@bar.com.br;Servidor_SMTP=smtp.bar.com.br", true, 25, false},
        {"Remetente_Email=caixa@bar.com.br;Servidor_SMTP=smtp.bar.com.br;Servidor_SMTP_Porta=587;Servidor_Autenticar=1",
         true, 587, true},
        {"Remetente_Email=caixa@bar.com.br;Servidor_SMTP=smtp.bar.com.br;Servidor_SMTP_Porta=vinte;Servidor_Autenticar=S",
         true, 25, false},
        {"Remetente_Email=caixa@bar.com.br;Servidor_SMTP=smtp.bar.com.br;Servidor_SMTP_Porta=0", true, 0, false},
        {"Remetente_Email=;Servidor_SMTP=smtp.bar.com.br", false, 25, false},
        {"Remetente_Email=caixa@bar.com.br;Servidor_SMTP_Porta=465", false, 465, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto);
        // The sender name holds a semicolon, which is also the separator between entries. The
        // quotes must keep it inside the value, otherwise the name would end at "Bar".
        Configura(q(c.texto) + (*c.texto ? q(";Remetente_Nome=\"Bar; Restaurante\";Servidor_Conta=caixa;"
                                            "Auditoria_Email=auditoria@bar.com.br")
                                         : QString()));
        TEMail_Sender s;
        // The record starts with a leftover password to prove that Default_Email clears the field
        // when it finds no password, instead of leaving the old content.
        s.Servidor_Senha = q("resto de antes");
        Default_Email(s);
        EXPECT_EQ(s.Configurado, c.configurado);
        EXPECT_EQ(s.Servidor_SMTP_Porta, c.porta);
        EXPECT_EQ(s.Servidor_Autenticar, c.autenticar);
        EXPECT_EQ(s.Servidor_Senha, QString());
        EXPECT_EQ(s.Remetente_Nome, *c.texto ? q("Bar; Restaurante") : QString());
        EXPECT_EQ(s.Auditoria_Email, *c.texto ? q("auditoria@bar.com.br") : QString());
    }
}

TEST_P(EmailSettings, ThePasswordComesFromTheOwnersFileForItsServerAndAccountElseFromAnOldScrambledSetting)
{
    // The unscrambler of older databases stands in here as a reversal; the program installs
    // the real one (tests/app checks that wiring).
    SetEMailSenhaAntigaReader([](const QString &s) {
        QString r = s;
        std::reverse(r.begin(), r.end());
        return r;
    });
    // With the reversing reader installed above, the stored "agitna" must come out as "antiga". No
    // credentials file exists yet, so this is the fallback path.
    Configura(q("Remetente_Email=caixa@bar.com.br;Servidor_SMTP=smtp.bar.com.br;Servidor_Conta=caixa;"
                "Servidor_Autenticar=1;Servidor_Senha=agitna"));
    TEMail_Sender s;
    Default_Email(s);
    EXPECT_EQ(s.Servidor_Senha, q("antiga"));

    // The file now wins over the old setting. Its server name differs from the setting in letter
    // case only, which must still count as a match.
    Credenciais(q("SMTP.bar.com.br"), q("caixa"), kSenha, kSoDoDono);
    Default_Email(s);
    EXPECT_EQ(s.Servidor_Senha, kSenha);

    // A password stored for another server or account never goes to this one.
    Credenciais(q("smtp.outro.com"), q("caixa"), kSenha, kSoDoDono);
    // The file names another server, so its password is ignored and the lookup falls back to the
    // old setting. The next step does the same with a different account.
    Default_Email(s);
    EXPECT_EQ(s.Servidor_Senha, q("antiga"));
    Credenciais(q("smtp.bar.com.br"), q("outra"), kSenha, kSoDoDono);
    Default_Email(s);
    EXPECT_EQ(s.Servidor_Senha, q("antiga"));

    // Without a reader the scrambled text cannot be turned back, and the result must be an empty
    // password, not the scrambled text itself.
    SetEMailSenhaAntigaReader({});
    Default_Email(s);
    EXPECT_EQ(s.Servidor_Senha, QString());
}

TEST_P(EmailSettings, ACredentialsFileOthersCanReadOrWriteIsRefused)
{
    Configura(q("Remetente_Email=caixa@bar.com.br;Servidor_SMTP=smtp.bar.com.br;Servidor_Conta=caixa"));
    // Each extra bit is tried alone on top of the owner's rights, giving modes 0640, 0604 and
    // 0602. One of them is enough for a refusal, even though server and account match.
    for (const QFileDevice::Permissions outros :
         {QFileDevice::Permissions(QFileDevice::ReadGroup), QFileDevice::Permissions(QFileDevice::ReadOther),
          QFileDevice::Permissions(QFileDevice::WriteOther)}) {
        Credenciais(q("smtp.bar.com.br"), q("caixa"), kSenha, kSoDoDono | outros);
        TEMail_Sender s;
        const QString msg = MessageOf([&] { Default_Email(s); });
        // The message has to name the file and the command that cures the problem, without quoting
        // the password it found there.
        EXPECT_TRUE(msg.startsWith(q("Desculpe, o arquivo de credenciais de e-mail \"") + ArquivoDeCredenciaisDeEmail()))
            << msg.toStdString();
        EXPECT_TRUE(msg.contains(q("chmod 600"))) << msg.toStdString();
        EXPECT_FALSE(msg.contains(kSenha));
        EXPECT_EQ(s.Servidor_Senha, QString());
    }
}

TEST_P(EmailSettings, SavingPutsThePasswordIntoTheOwnersFileAndNowhereInTheDatabase)
{
    // The save starts from a setting that still carries an old scrambled password, so the checks
    // below can show that Grava_Email removes it and does not merely add new entries.
    Configura(q("Remetente_Email=velho@bar.com.br;Servidor_SMTP=smtp.bar.com.br;Servidor_Senha=agitna"));
    TEMail_Sender s;
    s.Remetente_Nome = q("Bar \"do Zé\"");
    s.Remetente_Email = q("caixa@bar.com.br");
    s.Servidor_SMTP = q("smtp.bar.com.br");
    s.Servidor_SMTP_Porta = 587;
    s.Servidor_Conta = q("caixa");
    s.Servidor_Senha = kSenha;
    s.Servidor_Autenticar = true;
    s.Auditoria_Email = q("auditoria@bar.com.br");
    QStringList sql;
    // Collects the SQL text of both the save and the reload. The lambda holds a reference to the
    // local list, so the trace must be cleared before the test returns.
    TConnection::SetStatementTrace([&sql](const QString &t) { sql << t; });
    Grava_Email(s);
    TEMail_Sender lido;
    Default_Email(lido);
    TConnection::SetStatementTrace({});

    EXPECT_TRUE(lido.Configurado);
    // Double quotes delimit values in the stored text, so those inside the name are dropped on the
    // way: Bar "do Zé" is read back as Bar do Zé.
    EXPECT_EQ(lido.Remetente_Nome, q("Bar do Zé"));
    EXPECT_EQ(lido.Remetente_Email, s.Remetente_Email);
    EXPECT_EQ(lido.Servidor_SMTP_Porta, 587);
    EXPECT_EQ(lido.Servidor_Conta, s.Servidor_Conta);
    EXPECT_EQ(lido.Servidor_Senha, kSenha);
    EXPECT_TRUE(lido.Servidor_Autenticar);
    EXPECT_EQ(lido.Auditoria_Email, s.Auditoria_Email);
    EXPECT_EQ(Auditoria_Email(), s.Auditoria_Email);

    const QString banco = TudoQueOBancoGuarda();
    EXPECT_FALSE(banco.contains(kSenha));
    EXPECT_FALSE(banco.contains(q("Servidor_Senha"))) << "the old scrambled password stays behind";
    EXPECT_FALSE(sql.join(u'\n').contains(kSenha));
    const QFileInfo arquivo(ArquivoDeCredenciaisDeEmail());
    // Qt also reports the current user's rights as ReadUser and WriteUser. They are masked out so
    // that the comparison covers just owner, group and others.
    EXPECT_EQ(arquivo.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), kSoDoDono);
    // No file with the suffix .novo may remain beside the credentials file after the save, as it
    // could hold a second copy of the password.
    EXPECT_FALSE(QFileInfo::exists(arquivo.filePath() + q(".novo")));
}

// Tests written with TEST_P run only once their suite is instantiated with parameters.
INSTANTIATE_ENGINES(EmailSettings);

// ---------------------------------------------------------------------------------------------
// Sending

namespace {

// One recorded call to a progress hook. Title and message stay empty for "ative" and "desative",
// which take no arguments.
struct Chamada {
    QString tipo, titulo, mensagem;
};

// Fixture for the sending half. It trusts the sink's certificate authority, records pauses instead
// of waiting, and logs progress calls in order, so tests can compare exact sequences without
// delays or windows.
class EmailSending : public ::testing::Test {
protected:
    void SetUp() override
    {
        FuncoesEmail::SetArquivoCA(SmtpSink::arquivoCA());
        FuncoesEmail::SetPausa([this](int ms) { pausas << ms; });
        FuncoesEmail::SetProgresso({[this] { progresso << Chamada{q("ative"), {}, {}}; },
                                    [this](const QString &t, const QString &m) { progresso << Chamada{q("processe"), t, m}; },
                                    [this] { progresso << Chamada{q("desative"), {}, {}}; }});
    }
    void TearDown() override
    {
        // The hooks capture this fixture by pointer and would dangle if they stayed installed
        // after it is destroyed.
        FuncoesEmail::SetArquivoCA({});
        FuncoesEmail::SetPausa({});
        FuncoesEmail::SetProgresso({});
        FuncoesEmail::SetRedirecionamentos({});
    }
    // Settings that reach the sink: the server 127.0.0.1 at Porta, redirected to the sink.
    TEMail_Sender Remetente(const SmtpSink &sink, quint16 porta, bool autenticar)
    {
        TEMail_Sender s;
        s.Configurado = true;
        s.Remetente_Nome = q("Bar do Zé");
        s.Remetente_Email = q("caixa@bar.com.br");
        s.Servidor_SMTP = q("127.0.0.1");
        s.Servidor_SMTP_Porta = porta;
        s.Servidor_Conta = q("caixa@bar.com.br");
        // Account and password are filled in even when authentication is off, so a test can notice
        // if they are sent anyway.
        s.Servidor_Senha = kSenha;
        s.Servidor_Autenticar = autenticar;
        s.Auditoria_Email = q("auditoria@bar.com.br");
        // The redirection must match the port the sender will really use. Port 0 stands for a
        // default: 465 with authentication, otherwise 25.
        const quint16 efetiva = porta ? porta : (autenticar ? 465 : 25);
        FuncoesEmail::SetRedirecionamentos({sink.redirecionamento(efetiva)});
        return s;
    }
    QList<int> pausas;
    QList<Chamada> progresso;
};

} // namespace

TEST_F(EmailSending, AMessageReachesTheSinkWithItsHtmlSubjectRecipientsAndAttachment)
{
    SmtpSink sink({});
    QTemporaryDir pasta;
    const QString anexo = pasta.filePath(q("Relação de preços.xlsx"));
    QByteArray bytes;
    // 37 is odd, so i * 37 modulo 256 runs through all 256 byte values before it repeats.
    for (int i = 0; i < 5000; ++i) bytes += char(i * 37 % 256);   // every byte value, lines of dots too
    // SMTP ends a message at a line holding a single dot. An attachment with such lines must still
    // arrive byte for byte.
    bytes += "\r\n.\r\n..\n";
    {
        // The inner block closes the file, which flushes the bytes to disk before Send_Mail reads
        // it.
        QFile f(anexo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QString msg;
    // The recipients are one comma-separated string and must reach the server as two addresses.
    // The style argument belongs in the head of the generated page, not in its body.
    ASSERT_TRUE(FuncoesEmail::Send_Mail(Remetente(sink, 25, false), q("a@x.com, b@y.com"), q("Confirmação de baixa"),
                                        q("<style>p {}</style>"), q("<b>Olá</b>, ação € ✓"), msg, anexo, false));
    EXPECT_EQ(msg, q("Mensagem enviada com sucesso."));
    EXPECT_TRUE(ScriptedMessageBoxes::current().shown().isEmpty());
    ASSERT_EQ(sink.mensagens().size(), 1);
    const SmtpSink::Mensagem m = sink.mensagens().first();
    EXPECT_EQ(m.de, q("caixa@bar.com.br"));
    EXPECT_EQ(m.para, QStringList({q("a@x.com"), q("b@y.com")}));

    const MensagemMime mime = MensagemMime::le(m.dados);
    EXPECT_EQ(mime.assunto(), q("Confirmação de baixa"));
    // The identifier is a UUID in lower-case hex followed by the domain of the sender's address.
    EXPECT_TRUE(QRegularExpression(q("^<[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}@bar\\.com\\.br>$"))
                    .match(QString::fromLatin1(mime.cabecalho("Message-ID")))
                    .hasMatch())
        << mime.cabecalho("Message-ID").constData();
    ASSERT_EQ(mime.partes.size(), 2);
    EXPECT_TRUE(mime.partes[0].cabecalhos.contains("text/html; charset=UTF-8"));
    const QString html = QString::fromUtf8(mime.partes[0].conteudo);
    EXPECT_TRUE(html.startsWith(q("<html>\r\n<head>\r\n<title>Confirmação de baixa</title>\r\n<style>p {}</style>\r\n"
                                  "</head>\r\n<body style=\"width: 100%; font-family: Tahoma; font-size: medium;\">\r\n"
                                  "<b>Olá</b>, ação € ✓\r\n</body>\r\n</html>")))
        << html.toStdString();
    EXPECT_TRUE(mime.partes[1].cabecalhos.contains("attachment"));
    EXPECT_EQ(mime.partes[1].conteudo, bytes);

    // The server offered STARTTLS: it was taken although nobody authenticates, and no
    // credential was ever sent.
    const SmtpSink::Conexao c = sink.conexoes().first();
    EXPECT_TRUE(c.comandos.contains(q("STARTTLS")));
    EXPECT_FALSE(c.auth);
    EXPECT_TRUE(pausas.isEmpty());
    EXPECT_TRUE(progresso.isEmpty()) << "no wait window without ShowProgress";
}

TEST_F(EmailSending, WithoutRecipientsTheMessageGoesToTheAuditAddressAndTheSubjectIsEscapedInTheTitle)
{
    SmtpSink sink({SmtpSink::Tls::Nenhum, false, {}});
    QString msg;
    ASSERT_TRUE(FuncoesEmail::Send_Mail(Remetente(sink, 25, false), q("  "), q("A <b> & \"c\""), {}, q("x"), msg));
    ASSERT_EQ(sink.mensagens().size(), 1);
    EXPECT_EQ(sink.mensagens().first().para, QStringList{q("auditoria@bar.com.br")});
    const MensagemMime mime = MensagemMime::le(sink.mensagens().first().dados);
    // The subject header keeps the characters as typed; only the HTML title needs them escaped.
    EXPECT_EQ(mime.assunto(), q("A <b> & \"c\""));
    EXPECT_TRUE(mime.partes.value(0).conteudo.contains("<title>A &lt;b&gt; &amp; &quot;c&quot;</title>"));
    // A server without TLS and no authentication: plain delivery, and still no credentials
    // although the settings hold an account and a password and the server offers AUTH.
    EXPECT_FALSE(sink.conexoes().first().auth);
    EXPECT_FALSE(sink.conexoes().first().bruto.contains(kSenha.toUtf8()));
}

TEST_F(EmailSending, CredentialsGoOnlyInsideVerifiedTls)
{
    struct Caso {
        const char *nome;
        SmtpSink::Tls tls;
        bool estranho;
        quint16 porta;
        bool entrega;
    };
    // The last three servers cannot offer a verified encrypted channel, so delivery must fail
    // there instead of falling back to plain text. In the second case port 0 with authentication
    // resolves to 465.
    const Caso casos[] = {
        {"implicit TLS on 465", SmtpSink::Tls::Implicito, false, 465, true},
        {"port 0 means implicit TLS on 465", SmtpSink::Tls::Implicito, false, 0, true},
        {"STARTTLS on 587", SmtpSink::Tls::StartTls, false, 587, true},
        {"a server without STARTTLS", SmtpSink::Tls::Nenhum, false, 587, false},
        {"STARTTLS with an untrusted certificate", SmtpSink::Tls::StartTls, true, 587, false},
        {"implicit TLS with an untrusted certificate", SmtpSink::Tls::Implicito, true, 465, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Fresh message boxes for each case, so the texts checked below belong to this case alone.
        ScriptedMessageBoxes::install();
        SmtpSink sink({c.tls, c.estranho, {}});
        QStringList logs;
        // A Qt message handler is a plain function pointer, so the lambda cannot capture the list.
        // A static pointer, reset on each pass, leads it to the current one.
        static QStringList *destino;
        destino = &logs;
        const QtMessageHandler anterior = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &t) { *destino << t; });
        QString msg;
        const bool ok = FuncoesEmail::Send_Mail(Remetente(sink, c.porta, true), q("cliente@x.com"), q("Teste"), {},
                                                q("corpo"), msg, {}, true);
        // The earlier handler goes back before logs is destroyed at the end of the pass, since
        // later output would be written through a dangling pointer.
        qInstallMessageHandler(anterior);
        EXPECT_EQ(ok, c.entrega) << msg.toStdString();
        EXPECT_EQ(sink.mensagens().size(), c.entrega ? 1 : 0);
        for (const SmtpSink::Conexao &k : sink.conexoes()) {
            EXPECT_FALSE(k.bruto.contains(kSenha.toUtf8()));
            // Login data may be sent base64-encoded, which a search for the password itself would
            // miss, so the command is looked for too. Upper-casing is needed because SMTP commands
            // ignore case.
            EXPECT_FALSE(k.bruto.toUpper().contains("AUTH ")) << "AUTH in the clear";
            EXPECT_EQ(k.auth, c.entrega);
            if (c.entrega) {
                EXPECT_TRUE(k.authComTls);
                EXPECT_EQ(k.usuario, q("caixa@bar.com.br"));
                EXPECT_EQ(k.senha, kSenha);
            }
        }
        // A delivery takes one connection; a refusal is tried three times like other failures.
        EXPECT_EQ(sink.conexoes().size(), c.entrega ? 1 : 3);
        EXPECT_FALSE(logs.join(u'\n').contains(kSenha));
        EXPECT_FALSE(msg.contains(kSenha));
        for (const Chamada &p : progresso) EXPECT_FALSE(p.mensagem.contains(kSenha));
        for (const QString &t : ScriptedMessageBoxes::current().texts()) EXPECT_FALSE(t.contains(kSenha));
        progresso.clear();
    }
}

TEST_F(EmailSending, ThreeFailedAttemptsGiveOneWarningWithEachReasonOnce)
{
    for (const bool mostrar : {true, false}) {
        SCOPED_TRACE(mostrar ? "with the wait window" : "without it");
        ScriptedMessageBoxes::install();
        pausas.clear();
        progresso.clear();
        // The sink rejects one command per connection: MAIL in the first two attempts, RCPT in the
        // third.
        SmtpSink sink({SmtpSink::Tls::StartTls, false, {q("MAIL"), q("MAIL"), q("RCPT")}});
        QString msg;
        EXPECT_FALSE(FuncoesEmail::Send_Mail(Remetente(sink, 25, false), q("cliente@x.com"), q("Aviso"), {}, q("corpo"),
                                             msg, {}, mostrar));
        EXPECT_EQ(sink.conexoes().size(), 3);
        EXPECT_TRUE(sink.mensagens().isEmpty());
        // Pauses come only between attempts, so three attempts give two.
        EXPECT_EQ(pausas, QList<int>({1200, 1200}));

        const QString descricao = mostrar ? q("Remetente: Bar do Zé\nSMTP: 127.0.0.1\nConta: caixa@bar.com.br (sem "
                                              "autenticação)\n \nDestinatário\nE-mail: cliente@x.com")
                                          : QString();
        ASSERT_EQ(ScriptedMessageBoxes::current().shown().size(), 1);
        const QString aviso = ScriptedMessageBoxes::current().last().text;
        const QString prefixo = q("O envio do e-mail falhou pelo seguinte motivo: \r\n\r\n");
        ASSERT_TRUE(aviso.startsWith(prefixo)) << aviso.toStdString();
        ASSERT_TRUE(aviso.endsWith(q("\r\n\r\n") + descricao)) << aviso.toStdString();
        // Cuts out the reasons between the fixed opening and the end; the 4 is the length of the
        // two line breaks before the description.
        const QStringList motivos =
            aviso.mid(prefixo.size(), aviso.size() - prefixo.size() - 4 - descricao.size()).split(u'\n');
        // Three failures give two lines, because the repeated MAIL reason is listed once.
        ASSERT_EQ(motivos.size(), 2) << aviso.toStdString();
        EXPECT_TRUE(motivos[0].startsWith(q("  *")) && motivos[0].contains(q("MAIL"))) << motivos[0].toStdString();
        EXPECT_EQ(motivos[1], q("  *") + msg) << "the last reason is the one Msg keeps";
        EXPECT_TRUE(msg.contains(q("RCPT"))) << msg.toStdString();

        if (!mostrar) {
            EXPECT_TRUE(progresso.isEmpty());
            continue;
        }
        // Guards the indexing below. One opening call, two calls per attempt and one closing call
        // make 1 + 3 * 2 + 1 = 8, which puts the third attempt's first message at index 5.
        ASSERT_GE(progresso.size(), 8);
        EXPECT_EQ(progresso.first().tipo, q("ative"));
        EXPECT_EQ(progresso.last().tipo, q("desative"));
        EXPECT_EQ(progresso[1].titulo, q("E-mail: Aviso"));
        EXPECT_EQ(progresso[1].mensagem, q("Preparando...\r\n\r\n") + descricao);
        EXPECT_EQ(progresso[2].mensagem, q("Conectando...\r\n\r\n") + descricao);
        EXPECT_EQ(progresso[5].mensagem, q("Preparando...\r\n\r\n") + descricao + q("\r\n\r\n(3/3)..."));
    }
}
