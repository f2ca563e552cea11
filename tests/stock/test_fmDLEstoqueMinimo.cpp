// The minimum-stock e-mail, typed as an operator does on both engines, against the test's
// SMTP sink: the recipients go in lower case with the subject, the message and the attached
// file's very bytes; without a configured sender nothing is sent and the operator is told.

#include "JanelaModal.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "SmtpSink.h"
#include "Teclado.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/config/FuncoesEmail.h"
#include "shell/Janelas.h"
#include "stock/RelatoriosDeProdutos.h"
#include "stock/fmDLEstoqueMinimo.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace estoqueminimo {

// Both tests go through envia() against a local sink; what differs is whether the EMAIL setting
// was written before. The certificate file, the pause and the redirections are static hooks of
// FuncoesEmail that outlive a test, so TearDown empties them.
class EmailDeEstoque : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Funcoes::ResetConfig();
        FuncoesEmail::SetArquivoCA(SmtpSink::arquivoCA());
        // Makes the pause return at once, so the tests do not wait in real time.
        FuncoesEmail::SetPausa([](int) {});
        RelatoriosDeProdutos::Instala();
        // Clears what an earlier run may have left. When the file is not there, remove just
        // returns false, which is fine here.
        QFile::remove(Funcoes::ArquivoDeCredenciaisDeEmail());
        anexo = pasta.filePath(u"EstoqueMin.xlsx"_s);
        // 31 is odd, so i * 31 % 256 passes through all 256 byte values before it repeats, zeros
        // and line ends among them. The comparison at the sink then shows whether the attachment's
        // encoding kept each of them.
        for (int i = 0; i < 3000; ++i) bytes += char(i * 31 % 256);
        // f closes when SetUp returns, which writes out its buffer before the dialog reads the
        // file.
        QFile f(anexo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    void TearDown() override
    {
        RelatoriosDeProdutos::Desinstala();
        FuncoesEmail::SetArquivoCA({});
        FuncoesEmail::SetPausa({});
        FuncoesEmail::SetRedirecionamentos({});
        if (!IsSkipped()) Funcoes::ResetConfig();
        SchemaDatabaseTest::TearDown();
    }
    // Types everything and presses "Enviar"; the dialog stays open, then closed with Escape.
    void envia()
    {
        JanelaModal::Com<T_fmDLEstoqueMinimo>([] { Janelas::Abre(u"T_fmDLEstoqueMinimo"_s); },
                                              [&](T_fmDLEstoqueMinimo *w) {
                                                  EXPECT_TRUE(w->edAnexos->text().endsWith(u"EstoqueMin.xlsx"_s));
                                                  // Both addresses carry capitals, to be lowered once
                                                  // the field is left, while the comma between them
                                                  // has to stay.
                                                  JanelaModal::Digita(w, u"edDestinatario"_s, u"Compras@Bar.COM.br,Dono@BAR.com.br"_s);
                                                  EXPECT_EQ(w->edDestinatario->text(), u"compras@bar.com.br,dono@bar.com.br"_s);
                                                  JanelaModal::Digita(w, u"edAssunto"_s, u"Estoque mínimo"_s);
                                                  w->meMensagem->setFocus(Qt::OtherFocusReason);
                                                  // The angle brackets try the escaping: the message
                                                  // travels as HTML, where a raw <anexa> would be
                                                  // taken for a tag.
                                                  Teclado::Digita(u"Segue a lista <anexa>."_s);
                                                  JanelaModal::Digita(w, u"edAnexos"_s, anexo);
                                                  w->buOK->setFocus(Qt::OtherFocusReason);
                                                  Teclado::Pressiona(Qt::Key_Space, Qt::NoModifier, u" "_s);
                                                  EXPECT_TRUE(w->isVisible()) << "the dialog stays open after sending";
                                                  // The dialog does not close itself whether the
                                                  // message was sent or refused, so both tests need
                                                  // this Escape.
                                                  Teclado::Pressiona(Qt::Key_Escape);
                                              });
    }

    QTemporaryDir pasta;
    QString anexo;
    QByteArray bytes;
};

TEST_P(EmailDeEstoque, TheMessageReachesTheSinkInLowerCaseWithItsAttachment)
{
    if (IsSkipped()) return;
    SmtpSink sink({SmtpSink::Tls::Nenhum, false, {}});
    Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, u"EMAIL"_s,
                               u"Remetente_Nome=Bar;Remetente_Email=caixa@bar.com.br;Servidor_SMTP=127.0.0.1;"
                               "Servidor_SMTP_Porta=25;Servidor_Autenticar=0"_s);
    // Comes after the write, so that the new setting is read rather than values kept from before.
    Funcoes::ResetConfig();
    // The setting's port 25 is led to the sink, so no real mail server is needed.
    FuncoesEmail::SetRedirecionamentos({sink.redirecionamento(25)});
    ScriptedMessageBoxes &caixas = ScriptedMessageBoxes::install();
    envia();
    EXPECT_TRUE(caixas.shown().isEmpty()) << caixas.texts().join(u'|').toStdString();
    ASSERT_EQ(sink.mensagens().size(), 1);
    const SmtpSink::Mensagem m = sink.mensagens().first();
    EXPECT_EQ(m.de, u"caixa@bar.com.br"_s);
    EXPECT_EQ(m.para, (QStringList{u"compras@bar.com.br"_s, u"dono@bar.com.br"_s}));
    const MensagemMime mime = MensagemMime::le(m.dados);
    EXPECT_EQ(mime.assunto(), u"Estoque mínimo"_s);
    // Part 0 is the message and part 1 the attachment. The check is fatal because both are indexed
    // below.
    ASSERT_EQ(mime.partes.size(), 2);
    EXPECT_TRUE(QString::fromUtf8(mime.partes[0].conteudo).contains(u"Segue a lista &lt;anexa&gt;."_s));
    EXPECT_EQ(mime.partes[1].conteudo, bytes);
}

TEST_P(EmailDeEstoque, WithoutTheSettingNothingIsSentAndTheOperatorIsTold)
{
    if (IsSkipped()) return;
    SmtpSink sink({SmtpSink::Tls::Nenhum, false, {}});
    // Both ports lead to the sink, so an attempt on either would show up as a connection. No EMAIL
    // setting is written in this test.
    FuncoesEmail::SetRedirecionamentos({sink.redirecionamento(25), sink.redirecionamento(465)});
    ScriptedMessageBoxes &caixas = ScriptedMessageBoxes::install();
    envia();
    // Asks for more than an empty mailbox: the sending has to stop before it even connects.
    EXPECT_TRUE(sink.conexoes().isEmpty());
    ASSERT_EQ(caixas.shown().size(), 1);
    EXPECT_TRUE(caixas.texts()[0].contains(u"o envio de e-mail não está configurado"_s)) << caixas.texts()[0].toStdString();
}

INSTANTIATE_ENGINES(EmailDeEstoque);

} // namespace estoqueminimo
