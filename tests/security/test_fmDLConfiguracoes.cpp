// The general settings dialog: pages loaded when first shown and written only when changed,
// the dialog reopening on its last page, the logo and accent settings, the date locks, the
// outgoing mail (no built-in account, the password only in the owner-only credentials file,
// the test mail reaching the SMTP sink) and the removal of accents from descriptive texts only.

#include "ConfiguracoesTeste.h"
#include "SmtpSink.h"
#include "TestHelpers.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/config/FuncoesEmail.h"
#include "security/FuncoesAcentuacao.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QImage>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>

using namespace ConfiguracoesTeste;

namespace {

// The section name is itself accented: a key is stored as "\CONFIGURAÇÕES\BloquearLançamentos".
// The accent removal must therefore leave the keys alone, or later reads would miss their values.
const QString Config = Funcoes::SC_CONFIGURACOES;

class Configuracoes : public SchemaDatabaseTest {
protected:
    // The session flags are shared by the whole program and the dialog changes them, so each test
    // starts from the same state: upper case off, accents kept, and Enter moving to the next
    // field.
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped()) return;
        Funcoes::InfoSessao().CaixaAlta = false;
        Funcoes::InfoSessao().SemAcentuacao = false;
        Funcoes::InfoSessao().Enter = true;
    }

    // Rows that the accent removal must leave alone beside a customer it must change.
    void dadosAcentuados()
    {
        // Customer 1, supplier 4 and the description of the group must lose their accents.
        // Supplier 3 differs from 4 in having Usuário = 1, which makes the name a login that must
        // stay. The password, the group code and the audit row must stay too.
        for (const char *sql : {
                 "INSERT INTO Clientes (Código, Nome, Cidade, Senha) VALUES (1, 'JOSÉ', 'SÃO PAULO', 'çãé#hash')",
                 "INSERT INTO Clientes (Código, Nome) VALUES (2, 'MARIA')",
                 "INSERT INTO Fornecedores (Código, Nome, Ativo, Usuário) VALUES (3, 'JOÃO', 1, 1)",
                 "INSERT INTO Fornecedores (Código, Nome, Ativo, Usuário) VALUES (4, 'AÇOUGUE', 1, 0)",
                 "INSERT INTO Grupos (Código, Descrição) VALUES ('AÇÃO', 'AÇÃO SOCIAL')",
                 "INSERT INTO Auditoria (Usuário, Local2, Mensagem) VALUES (3, 'Lançamentos', 'Exclusão de lançamento')",
             })
            conn().Execute(q(sql));
        // Stored under an accented key so that a test can read the 7 back after the removal.
        Funcoes::WriteSystemConfig(0, Config, q("BloquearLançamentos"), 7);
    }
    QString texto(const char *sql) { return DataBase::ResultQuery(q(sql)).toString(); }

    SessaoGuardada sessao_;
};

} // namespace

TEST_P(Configuracoes, APageNeverShownIsNeverWrittenAndTheDialogReopensOnTheLastPage)
{
    // The baseline is taken before the dialog exists, so a row added by opening, paging or
    // confirming would show up in the later comparison.
    const int antes = linhasDeConfiguracao();
    {
        T_fmDLConfiguracoes dlg;
        dlg.show();
        QStringList nos;
        for (int i = 0; i < dlg.tvPaginas->topLevelItemCount(); ++i) nos << dlg.tvPaginas->topLevelItem(i)->text(0);
        EXPECT_EQ(nos, (QStringList{q("Teclas"), q("E-mail"), q("Segurança")}));
        // The tabs are hidden, so the tree is what the user sees for changing pages. Showing the
        // dialog loads the current page and no other.
        EXPECT_FALSE(dlg.pcConfiguracoes->tabBar()->isVisible());
        EXPECT_TRUE(dlg.Carregada(dlg.tsTeclas));
        EXPECT_FALSE(dlg.Carregada(dlg.tsEmail));
        // End jumps to the last page of the tree, over "E-mail".
        foca(dlg.tvPaginas);
        // Jumping straight to the last node passes over the mail page without showing it, which
        // leaves one page unloaded when the dialog is confirmed.
        Teclado::Pressiona(Qt::Key_End);
        EXPECT_EQ(dlg.pcConfiguracoes->currentWidget(), dlg.tsSeguranca);
        EXPECT_TRUE(dlg.Carregada(dlg.tsSeguranca));
        EXPECT_FALSE(dlg.Carregada(dlg.tsEmail));
        confirma(dlg);
        EXPECT_TRUE(dlg.Confirmed);
    }
    EXPECT_EQ(linhasDeConfiguracao(), antes) << "nothing changed, nothing written";
    EXPECT_FALSE(existe(Config, q("EMAIL")));

    T_fmDLConfiguracoes outro;
    outro.show();
    EXPECT_EQ(outro.pcConfiguracoes->currentWidget(), outro.tsSeguranca);
    EXPECT_EQ(outro.tvPaginas->currentItem()->text(0), q("Segurança"));
    // The second dialog opens directly on the security page, so this time the keys page is the one
    // left unloaded.
    EXPECT_FALSE(outro.Carregada(outro.tsTeclas));
}

// Changes two settings on one page and confirms once, then checks the stored values, the running
// session and the texts in the tables.
TEST_P(Configuracoes, TheLogoAndTheAccentsSaveTogetherAndOnlyDescriptiveTextsLoseTheirAccents)
{
    dadosAcentuados();
    QTemporaryDir pasta;
    const QString logo = pasta.filePath(q("logo.jpg"));
    QImage imagem(200, 100, QImage::Format_RGB32);
    imagem.fill(Qt::red);
    ASSERT_TRUE(imagem.save(logo));

    // The reply has to be queued before the confirmation, because the question comes up while the
    // dialog is saving.
    ScriptedMessageBoxes::current().answer(Funcoes::IDYES);
    T_fmDLConfiguracoes dlg;
    dlg.show();
    // The path is typed between double quotes, yet the preview finds the file and the stored path
    // has none. The 200 by 100 image is shown at 100 by 50, so its proportions are kept.
    digita(dlg, dlg.tsTeclas, dlg.edLogotipo, u'"' + logo + u'"');
    ASSERT_FALSE(dlg.imLogotipo->pixmap().isNull()) << "the preview shows the file";
    EXPECT_EQ(dlg.imLogotipo->pixmap().width(), 100);
    EXPECT_EQ(dlg.imLogotipo->pixmap().height(), 50);
    marca(dlg, dlg.tsTeclas, dlg.chSemAcentuacao);
    confirma(dlg);
    ASSERT_TRUE(dlg.Confirmed) << ScriptedMessageBoxes::current().texts().join(u'|').toStdString();
    EXPECT_EQ(ScriptedMessageBoxes::current().texts(), QStringList{FuncoesAcentuacao::PerguntaDeGravacao});

    EXPECT_EQ(guardado(Config, q("Logotipo\\Caminho")), logo);
    EXPECT_EQ(guardado(Config, q("SemAcentuacao")), q("1"));
    EXPECT_TRUE(Funcoes::InfoSessao().SemAcentuacao);
    EXPECT_EQ(texto("SELECT Nome FROM Clientes WHERE Código = 1"), q("JOSE"));
    EXPECT_EQ(texto("SELECT Cidade FROM Clientes WHERE Código = 1"), q("SAO PAULO"));
    EXPECT_EQ(texto("SELECT Nome FROM Fornecedores WHERE Código = 4"), q("ACOUGUE"));
    EXPECT_EQ(texto("SELECT Descrição FROM Grupos"), q("ACAO SOCIAL"));
    // Passwords, logins, codes, the trail and the settings' keys are as they were.
    EXPECT_EQ(texto("SELECT Senha FROM Clientes WHERE Código = 1"), q("çãé#hash"));
    // Fornecedores holds both kinds of name: row 4 lost its accent above, while row 3, a user of
    // the system, keeps the name used to log in.
    EXPECT_EQ(texto("SELECT Nome FROM Fornecedores WHERE Código = 3"), q("JOÃO"));
    EXPECT_EQ(texto("SELECT Código FROM Grupos"), q("AÇÃO"));
    EXPECT_EQ(texto("SELECT Mensagem FROM Auditoria"), q("Exclusão de lançamento"));
    EXPECT_EQ(texto("SELECT Local2 FROM Auditoria"), q("Lançamentos"));
    EXPECT_EQ(DataBase::ResultQuery(q("SELECT COUNT(*) FROM Computadores_Configs WHERE Chave = :C"),
                                    q("\\CONFIGURAÇÕES\\BloquearLançamentos"))
                  .toInt(),
              1);
    // The reset makes the next read fetch the settings again; a value remembered from before the
    // removal would prove nothing about the stored key.
    Funcoes::ResetConfig();
    EXPECT_EQ(Funcoes::BloqueioLancamentos(), 7) << "an accented key still reads its value";
}

// Saying no to the question, or cancelling the progress, leaves every text and setting as it
// was; the dialog stays open.
TEST_P(Configuracoes, RefusingTheAccentRemovalChangesNothing)
{
    dadosAcentuados();
    // Counted after the sample data, because that helper writes a setting of its own.
    const int antes = linhasDeConfiguracao();
    {
        ScriptedMessageBoxes::current().answer(Funcoes::IDNO);
        T_fmDLConfiguracoes dlg;
        dlg.show();
        // Upper case is ticked as well, to show that a refused accent removal holds back the other
        // changes on the page and not just its own.
        marca(dlg, dlg.tsTeclas, dlg.chCaixaAlta);
        marca(dlg, dlg.tsTeclas, dlg.chSemAcentuacao);
        confirma(dlg);
        EXPECT_FALSE(dlg.Confirmed);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(ScriptedMessageBoxes::current().texts(), QStringList{FuncoesAcentuacao::PerguntaDeGravacao});
        dlg.buCancelar->click();
    }
    EXPECT_EQ(linhasDeConfiguracao(), antes);
    EXPECT_FALSE(Funcoes::InfoSessao().SemAcentuacao);
    EXPECT_FALSE(Funcoes::InfoSessao().CaixaAlta);
    EXPECT_EQ(texto("SELECT Nome FROM Clientes WHERE Código = 1"), q("JOSÉ"));

    // The routine itself: a cancelled progress at any point, or a no at the end.
    const struct {
        // The cases cancel on the first progress call, cancel on the third, and let the progress
        // run to the end but refuse the final confirmation.
        int cancelaNaChamada;   // 0: never
        bool confirma;
    } casos[] = {{1, true}, {3, true}, {0, false}};
    for (const auto &c : casos) {
        int chamadas = 0;
        // The progress callback returns false to cancel. The counter is raised before it is
        // compared, so it starts at 1 and a value of 0 never matches. In the second case two calls
        // have already been accepted, and still both tables must show their original texts
        // afterwards.
        EXPECT_FALSE(FuncoesAcentuacao::EliminaAcentuacao(
            [&](const QString &, int, int) { return ++chamadas != c.cancelaNaChamada; }, [&] { return c.confirma; }));
        EXPECT_EQ(texto("SELECT Nome FROM Clientes WHERE Código = 1"), q("JOSÉ")) << c.cancelaNaChamada;
        EXPECT_EQ(texto("SELECT Nome FROM Fornecedores WHERE Código = 4"), q("AÇOUGUE")) << c.cancelaNaChamada;
    }
}

TEST_P(Configuracoes, TickingTheAccentBoxWhenAlreadyStoredOnStripsNothing)
{
    dadosAcentuados();
    Funcoes::WriteSystemConfig(0, Config, q("SemAcentuacao"), true);
    // The stored setting and the session flag are set together, as they would be in a program
    // already running with accents off.
    Funcoes::InfoSessao().SemAcentuacao = true;
    T_fmDLConfiguracoes dlg;
    dlg.show();
    ASSERT_TRUE(dlg.chSemAcentuacao->isChecked());
    // Each call flips the box, so it goes off and on again and ends equal to the stored value.
    // What counts is the difference from the stored setting, not the clicks: no question appears
    // and JOSÉ keeps the accent.
    marca(dlg, dlg.tsTeclas, dlg.chSemAcentuacao);
    marca(dlg, dlg.tsTeclas, dlg.chSemAcentuacao);
    confirma(dlg);
    EXPECT_TRUE(dlg.Confirmed);
    EXPECT_TRUE(ScriptedMessageBoxes::current().texts().isEmpty());
    EXPECT_EQ(texto("SELECT Nome FROM Clientes WHERE Código = 1"), q("JOSÉ"));
}

TEST_P(Configuracoes, TheEnterChoiceAndTheUpperCaseFlagReachTheRunningProgram)
{
    Funcoes::InfoSessao().CaixaAlta = true;
    {
        T_fmDLConfiguracoes dlg;
        dlg.show();
        // The dialog switches the session flag off while it is open, but the box still shows the
        // value from before. Reading the flag at this point would give the wrong state for the
        // box.
        EXPECT_FALSE(Funcoes::InfoSessao().CaixaAlta) << "typing in the dialog keeps its case";
        EXPECT_TRUE(dlg.chCaixaAlta->isChecked());
        EXPECT_TRUE(dlg.rbEnterProximoCampo->isChecked());
        paraPagina(dlg, dlg.tsTeclas);
        foca(dlg.rbEnterBotaoPadrao);
        Teclado::Pressiona(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        // The box was ticked, so this clears it. After confirming, both choices must be found in
        // the session and in the stored settings, the latter as "0".
        marca(dlg, dlg.tsTeclas, dlg.chCaixaAlta);
        confirma(dlg);
        ASSERT_TRUE(dlg.Confirmed);
    }
    EXPECT_FALSE(Funcoes::InfoSessao().Enter);
    EXPECT_FALSE(Funcoes::InfoSessao().CaixaAlta);
    EXPECT_EQ(guardado(Config, q("Enter")), q("0"));
    EXPECT_EQ(guardado(Config, q("CaixaAlta")), q("0"));

    // Cancel gives the running program back the flag it had.
    Funcoes::InfoSessao().CaixaAlta = true;
    T_fmDLConfiguracoes outro;
    outro.show();
    // The box is changed before cancelling, so the test tells restoring the earlier flag apart
    // from applying the edited one.
    marca(outro, outro.tsTeclas, outro.chCaixaAlta);
    outro.buCancelar->click();
    EXPECT_TRUE(Funcoes::InfoSessao().CaixaAlta);
}

TEST_P(Configuracoes, DateLocksStoreTheirSignAndShowItAgain)
{
    // One number holds the whole lock: zero means no lock, the size is the days, and a minus sign
    // means that the administrators' box is ticked. So 30 days with that box gives "-30", without
    // it "30", and an unticked lock gives "0" whatever the other two controls say.
    const struct {
        bool bloquear;
        const char *dias;
        bool administradores;
        const char *esperado;   // stored; nullptr: refused
    } casos[] = {{true, "30", true, "-30"}, {true, "30", false, "30"}, {false, "30", true, "0"}, {true, "3x", false, nullptr}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.dias);
        // Each case starts from 5, which opens with the lock ticked and the administrators' box
        // clear. The calls below flip boxes, so they depend on this state.
        Funcoes::WriteSystemConfig(0, Config, q("BloquearRelatórios"), 5);
        ScriptedMessageBoxes::current().clear();
        {
            T_fmDLConfiguracoes dlg;
            dlg.show();
            paraPagina(dlg, dlg.tsSeguranca);
            ASSERT_TRUE(dlg.chBloquearRelatorios->isChecked());
            ASSERT_EQ(dlg.edBloquearRelatorios->text(), q("5"));
            if (dlg.chBloquearRelatorios->isChecked() != c.bloquear) marca(dlg, dlg.tsSeguranca, dlg.chBloquearRelatorios);
            digita(dlg, dlg.tsSeguranca, dlg.edBloquearRelatorios, q(c.dias));
            if (c.administradores) marca(dlg, dlg.tsSeguranca, dlg.chBloquearRelatoriosAdm);
            confirma(dlg);
            EXPECT_EQ(dlg.Confirmed, c.esperado != nullptr);
            // "3x" is not an integer, so the save is refused: the message names the text, the
            // focus returns to the field, the stored 5 stays and the dialog remains open until it
            // is cancelled.
            if (!c.esperado) {
                EXPECT_EQ(ScriptedMessageBoxes::current().texts(), QStringList{q("'3x' não é um valor inteiro válido.")});
                EXPECT_EQ(QApplication::focusWidget(), dlg.edBloquearRelatorios);
                EXPECT_EQ(guardado(Config, q("BloquearRelatórios")), q("5"));
                dlg.buCancelar->click();
                continue;
            }
        }
        EXPECT_EQ(guardado(Config, q("BloquearRelatórios")), q(c.esperado));
        EXPECT_FALSE(existe(Config, q("BloquearLançamentos"))) << "the other lock was not changed";
        T_fmDLConfiguracoes outro;
        outro.show();
        paraPagina(outro, outro.tsSeguranca);
        EXPECT_EQ(outro.chBloquearRelatorios->isChecked(), c.bloquear);
        // An unticked lock is stored as 0, which has no sign, so the administrators' choice of the
        // third case is lost on reopening. Its days are not compared for the same reason.
        EXPECT_EQ(outro.chBloquearRelatoriosAdm->isChecked(), c.bloquear && c.administradores);
        if (c.bloquear) {
            EXPECT_EQ(outro.edBloquearRelatorios->text(), q(c.dias));
        }
        outro.buCancelar->click();
    }
    // The sign comes from the administrators' argument alone: a typed -12 without it is stored as
    // 12.
    EXPECT_EQ(T_fmDLConfiguracoes::ValorDoBloqueio(true, -12, false), 12);
}

TEST_P(Configuracoes, AFreshMailPageStoresNothingAndThePasswordGoesOnlyToTheOwnersFile)
{
    {
        T_fmDLConfiguracoes dlg;
        dlg.show();
        paraPagina(dlg, dlg.tsEmail);
        // The page has to be shown for its fields to be loaded. Confirming it untouched must then
        // create neither the EMAIL setting nor the credentials file.
        for (QLineEdit *ed : {dlg.edRemetenteNome, dlg.edRemetenteEmail, dlg.edServidorSMTP, dlg.edServidorPorta,
                              dlg.edServidorConta, dlg.edServidorSenha, dlg.edAuditoriaEmail})
            EXPECT_TRUE(ed->text().isEmpty()) << ed->objectName().toStdString() << ": no built-in account";
        confirma(dlg);
        EXPECT_TRUE(dlg.Confirmed);
    }
    EXPECT_FALSE(existe(Config, q("EMAIL")));
    EXPECT_FALSE(QFileInfo::exists(Funcoes::ArquivoDeCredenciaisDeEmail()));

    // The password ends in a letter outside ASCII, so its trip through the file also exercises the
    // text encoding.
    const QString senha = q("s3gredo-Ç");
    {
        T_fmDLConfiguracoes dlg;
        dlg.show();
        digita(dlg, dlg.tsEmail, dlg.edRemetenteNome, q("Bar do Zé"));
        digita(dlg, dlg.tsEmail, dlg.edRemetenteEmail, q("Caixa@Bar.com.BR"));
        EXPECT_EQ(dlg.edRemetenteEmail->text(), q("caixa@bar.com.br"));
        // Entering the empty server suggests one from the address's domain.
        foca(dlg.edServidorSMTP);
        EXPECT_EQ(dlg.edServidorSMTP->text(), q("smtp.bar.com.br"));
        // The cursor sits after the suggested name, so typing continues it.
        EXPECT_EQ(dlg.edServidorSMTP->cursorPosition(), dlg.edServidorSMTP->text().size());
        digita(dlg, dlg.tsEmail, dlg.edServidorPorta, q("587"));
        digita(dlg, dlg.tsEmail, dlg.edServidorConta, q("caixa"));
        digita(dlg, dlg.tsEmail, dlg.edServidorSenha, senha);
        marca(dlg, dlg.tsEmail, dlg.chServidorAutenticar);
        confirma(dlg);
        ASSERT_TRUE(dlg.Confirmed);
    }
    const QString arquivo = Funcoes::ArquivoDeCredenciaisDeEmail();
    // 0600: read and written by its owner, nothing for the group or others.
    const QFile::Permissions modo = QFile::permissions(arquivo);
    // Qt also reports what the current user may do in separate flags, so the value is masked to
    // the bits of interest. The owner must have exactly read and write; the group and others must
    // have nothing.
    EXPECT_EQ(modo & (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(modo & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
                      | QFile::ExeOther),
              QFile::Permissions());
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(senha));
    const QString email = guardado(Config, q("EMAIL"));
    EXPECT_TRUE(email.contains(q("smtp.bar.com.br")));
    EXPECT_TRUE(email.contains(q("Servidor_Autenticar=1")));
    // Searches every row and both value columns, so the password would be found under whatever key
    // it had been stored.
    EXPECT_EQ(DataBase::ResultQuery(q("SELECT COUNT(*) FROM Computadores_Configs WHERE ValorString LIKE :S OR "
                                      "ValorMemo LIKE :S"),
                                    QString(u'%' + senha + u'%'))
                  .toInt(),
              0);

    // Opened again the password box is empty, and a change elsewhere keeps the password.
    {
        T_fmDLConfiguracoes dlg;
        dlg.show();
        paraPagina(dlg, dlg.tsEmail);
        EXPECT_TRUE(dlg.edServidorSenha->text().isEmpty());
        EXPECT_EQ(dlg.edServidorPorta->text(), q("587"));
        // The password box is still empty when this is saved. An empty box therefore means
        // "unchanged", and the check below expects the earlier password together with the new
        // sender name.
        digita(dlg, dlg.tsEmail, dlg.edRemetenteNome, q("Bar do Zé e Filhos"));
        confirma(dlg);
        ASSERT_TRUE(dlg.Confirmed);
    }
    Funcoes::TEMail_Sender s;
    Funcoes::Default_Email(s);
    EXPECT_EQ(s.Servidor_Senha, senha);
    EXPECT_EQ(s.Remetente_Nome, q("Bar do Zé e Filhos"));

    // A new server does not take the old password along.
    {
        T_fmDLConfiguracoes dlg;
        dlg.show();
        // Here the server changes and no new password is typed, so the stored one must be dropped
        // instead of being sent to another host.
        digita(dlg, dlg.tsEmail, dlg.edServidorSMTP, q("smtp.outro.com"));
        confirma(dlg);
        ASSERT_TRUE(dlg.Confirmed);
    }
    // The same structure still holds the password from the previous read, so the call must clear
    // that field and not merely leave it alone.
    Funcoes::Default_Email(s);
    EXPECT_TRUE(s.Servidor_Senha.isEmpty());
}

TEST_P(Configuracoes, TheTestMailReachesTheSink)
{
    SmtpSink sink({SmtpSink::Tls::Nenhum, false, {}});
    // Connections meant for port 25 are led to the local sink, so the page can be filled with an
    // ordinary port. The pause is replaced by one that returns at once, which keeps the test from
    // waiting.
    FuncoesEmail::SetRedirecionamentos({sink.redirecionamento(25)});
    FuncoesEmail::SetPausa([](int) {});
    Funcoes::InfoSessao().NomeDaRede = q("CAIXA-01");
    T_fmDLConfiguracoes dlg;
    dlg.show();
    digita(dlg, dlg.tsEmail, dlg.edRemetenteEmail, q("caixa@bar.com.br"));
    digita(dlg, dlg.tsEmail, dlg.edServidorSMTP, q("127.0.0.1"));
    digita(dlg, dlg.tsEmail, dlg.edServidorPorta, q("25"));
    digita(dlg, dlg.tsEmail, dlg.edAuditoriaEmail, q("dono@bar.com.br"));
    // The message gives its time to the minute, and the minute may turn while it is being sent.
    // The text is therefore accepted with the time from before or after the click.
    const QDateTime antes = QDateTime::currentDateTime();
    foca(dlg.buTestar);
    Teclado::Pressiona(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    const QDateTime depois = QDateTime::currentDateTime();
    // The redirection and the pause are global, and a failed ASSERT leaves the test at once. They
    // are reset before the first check so that later tests do not inherit them.
    FuncoesEmail::SetRedirecionamentos({});
    FuncoesEmail::SetPausa({});

    ASSERT_EQ(sink.mensagens().size(), 1) << ScriptedMessageBoxes::current().texts().join(u'|').toStdString();
    const SmtpSink::Mensagem m = sink.mensagens().first();
    // The test mail goes to the sender's own address and to the audit address, so one message
    // carries two recipients.
    EXPECT_EQ(m.para, (QStringList{q("caixa@bar.com.br"), q("dono@bar.com.br")}));
    const MensagemMime mime = MensagemMime::le(m.dados);
    EXPECT_EQ(mime.assunto(), q("Teste de mensagem"));
    const QString dados = QString::fromUtf8(mime.partes.value(0).conteudo);
    const QString fmt = q("dd/MM/yyyy hh:mm");
    EXPECT_TRUE(dados.contains(q("Em: CAIXA-01 às ") + antes.toString(fmt))
                || dados.contains(q("Em: CAIXA-01 às ") + depois.toString(fmt)))
        << dados.toStdString();
    EXPECT_EQ(ScriptedMessageBoxes::current().texts(), QStringList{q("Mensagem enviada com sucesso.")});
    EXPECT_FALSE(existe(Config, q("EMAIL"))) << "the test stores nothing";
}

TEST(ConfiguracoesRegras, TheSuggestedServerFollowsTheAddressDomain)
{
    // The suggestion is "smtp." followed by what comes after the at sign. Without that sign, or
    // with nothing after it, the prefix stands alone: "a@" gives "smtp.".
    const struct {
        const char *email, *servidor;
    } casos[] = {{"ana@bar.com.br", "smtp.bar.com.br"}, {"sem-arroba", "smtp."}, {"", "smtp."}, {"a@", "smtp."}};
    for (const auto &c : casos) EXPECT_EQ(T_fmDLConfiguracoes::ServidorSugerido(q(c.email)), q(c.servidor)) << c.email;
}

// Runs the database tests of this suite on the configured engines; the rule about the suggested
// server is a plain TEST and needs none.
INSTANTIATE_ENGINES(Configuracoes);
