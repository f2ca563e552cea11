// The payment-confirmation e-mail, delivered to the tests' SMTP sink: who receives it, its
// exact body, escaping of what the database holds, and when nothing is sent.

#include "RecordsDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "SmtpSink.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/config/FuncoesEmail.h"
#include "core/values/Utf8.h"
#include "records/FuncoesFinanceiras.h"
#include "records/FuncoesGerais.h"

#include <gtest/gtest.h>

namespace {

// Each test runs Notifica_Baixa on accounts seeded in SetUp and reads the result back from sink_,
// an SMTP server held by the fixture. SetUp writes the mail settings to the database and redirects
// the configured port to the sink, so the real sending path runs without leaving the machine.
// Session data, redirects and the pause live outside the fixture, so TearDown has to put them back
// before the next test.
class NotificaBaixa : public RecordsDatabaseTest {
protected:
    void SetUp() override
    {
        RecordsDatabaseTest::SetUp();
        if (!Pronto()) return;
        // Saved before NomeFantasia changes, so that TearDown can restore the whole session.
        sessao_ = Funcoes::InfoSessao();
        Funcoes::InfoSessao().NomeFantasia = u8("BAR DO ZÉ & CIA");
        // Accounts 1 and 3 share launch 10000, which has both a customer and a supplier, but 3 has
        // no DataDePagamento and so counts as open. Account 2 reaches a supplier only, 4 a
        // customer whose name needs escaping, and 5 is paid but its customer has no EMail.
        for (const char *sql : {
                 "INSERT INTO Clientes (Código, Nome, EMail) VALUES (7, 'Maria da Silva', 'maria@x.com')",
                 "INSERT INTO Clientes (Código, Nome, EMail) VALUES (8, '<Ana> Souza', 'ana@x.com')",
                 "INSERT INTO Clientes (Código, Nome) VALUES (9, 'SEM ENDEREÇO')",
                 "INSERT INTO Fornecedores (Código, Nome, Ativo, Usuário, EMail) VALUES (5, 'BEBIDAS SA', 1, 0, "
                 "'bebidas@y.com')",
                 "INSERT INTO Históricos (Código, Descrição, Nível, Regras, Tipo) VALUES ('1.01', 'VENDAS', '101', "
                 "2147483647, 90)",
                 "INSERT INTO Históricos (Código, Descrição, Nível, Regras, Tipo) VALUES ('1.02', 'ALUGUEL', '102', "
                 "2147483647, 92)",
                 "INSERT INTO Lançamentos (Código, Unidade, Histórico, Cliente, Fornecedor, DataDeEmissão) "
                 "VALUES (10000, 1, '1.02', 7, 5, '2026-03-14 00:00:00.000')",
                 "INSERT INTO Lançamentos (Código, Unidade, Histórico, Fornecedor) VALUES (10001, 1, '1.01', 5)",
                 "INSERT INTO Lançamentos (Código, Unidade, Histórico, Cliente) VALUES (10002, 1, '1.01', 8)",
                 "INSERT INTO Lançamentos (Código, Unidade, Histórico, Cliente) VALUES (10003, 1, '1.01', 9)",
                 "INSERT INTO Contas (Código, Lançamento, Natureza, DataDeVencimento, ValorDaConta, DataDePagamento) "
                 "VALUES (1, 10000, 1, '2026-03-15 00:00:00.000', 100, '2026-03-20 00:00:00.000')",
                 "INSERT INTO Contas (Código, Lançamento, Natureza, DataDeVencimento, ValorDaConta, DataDePagamento) "
                 "VALUES (2, 10001, -1, '2026-04-01 00:00:00.000', 50, '2026-04-01 00:00:00.000')",
                 "INSERT INTO Contas (Código, Lançamento, Natureza, DataDeVencimento, ValorDaConta) "
                 "VALUES (3, 10000, 1, '2026-04-15 00:00:00.000', 100)",
                 "INSERT INTO Contas (Código, Lançamento, Natureza, DataDeVencimento, ValorDaConta, DataDePagamento) "
                 "VALUES (4, 10002, 1, '2026-05-02 00:00:00.000', 30, '2026-05-02 00:00:00.000')",
                 "INSERT INTO Contas (Código, Lançamento, Natureza, DataDeVencimento, ValorDaConta, DataDePagamento) "
                 "VALUES (5, 10003, 1, '2026-05-02 00:00:00.000', 30, '2026-05-02 00:00:00.000')",
             })
            conn().Execute(u8(sql));
        // The port must match the one given to redirecionamento below, or the message would not
        // reach the sink.
        Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, u8("EMAIL"),
                                   u8("Remetente_Nome=Bar;Remetente_Email=financeiro@bar.com.br;"
                                      "Servidor_SMTP=127.0.0.1;Servidor_SMTP_Porta=25"));
        FuncoesEmail::SetRedirecionamentos({sink_.redirecionamento(25)});
        // An empty pause function keeps the tests from really waiting.
        FuncoesEmail::SetPausa([](int) {});
    }
    void TearDown() override
    {
        FuncoesEmail::SetRedirecionamentos({});
        FuncoesEmail::SetPausa({});
        // A skipped test may have left SetUp before sessao_ was filled; restoring it then would
        // overwrite the session with a default one.
        if (!IsSkipped()) Funcoes::InfoSessao() = sessao_;
        RecordsDatabaseTest::TearDown();
    }
    // The HTML body of the one message the sink received, between the body tags.
    QString Corpo(const SmtpSink::Mensagem &m)
    {
        // With no MIME part, value(0) yields a default one and the text is empty instead of the
        // access failing.
        const QString html = QString::fromUtf8(MensagemMime::le(m.dados).partes.value(0).conteudo);
        const QString abre = u8("font-size: medium;\">\r\n");
        const qsizetype a = html.indexOf(abre), b = html.indexOf(u8("\r\n</body>"));
        // If either marker is missing the whole HTML is returned, so a failed comparison shows
        // what really arrived.
        return a < 0 || b < 0 ? html : html.mid(a + abre.size(), b - a - abre.size());
    }

    // googletest builds a new fixture for each test, so the list of received messages starts
    // empty.
    SmtpSink sink_{{SmtpSink::Tls::Nenhum, false, {}}};
    Funcoes::TInfoSessao sessao_;
};

} // namespace

TEST_P(NotificaBaixa, ASettledAccountThanksItsPayer)
{
    if (!Pronto()) return;
    struct Caso {
        qint32 conta;
        const char *para, *saudacao, *referente;
    };
    const Caso casos[] = {
        // Customer and supplier both on the launch: the customer; kind 92 names the month.
        {1, "maria@x.com", "<b>Maria</b>,", "ALUGUEL mar./2026</b> com data de vencimento em <b>15/03/2026"},
        // A supplier payment; kind 90 names no month.
        {2, "bebidas@y.com", "<b>BEBIDAS</b>,", "VENDAS</b> com data de vencimento em <b>01/04/2026"},
        {4, "ana@x.com", "<b>&lt;Ana&gt;</b>,", "VENDAS</b> com data de vencimento em <b>02/05/2026"},
    };
    int enviadas = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.conta);
        FuncoesFinanceiras::Notifica_Baixa(c.conta, true, false);
        // Exactly one more message per case; the ASSERT also stops the test before last() could be
        // called on an empty list.
        ASSERT_EQ(sink_.mensagens().size(), ++enviadas);
        const SmtpSink::Mensagem m = sink_.mensagens().last();
        // Comparing the whole list also proves that nobody else is addressed: for account 1 the
        // supplier gets no copy.
        EXPECT_EQ(m.para, QStringList{u8(c.para)});
        EXPECT_EQ(MensagemMime::le(m.dados).assunto(), u8("Confirmação de baixa"));
        // The greeting keeps the first word of the name, so 'BEBIDAS SA' becomes BEBIDAS. The date
        // is the due date: account 1 was paid on 20/03 but shows 15/03. Each referente leaves its
        // last bold tag open, and the text added after it closes it.
        EXPECT_EQ(Corpo(m), u8(c.saudacao) + u8("\r\n<br>Agradecemos o pagamento n° <b>")
                                + FuncoesGerais::MultID(c.conta) + u8("</b> referente a <b>") + u8(c.referente)
                                + u8("</b>.\r\n<br>Sua pontualidade contribui para a excelência em nossos serviços."
                                     "\r\n<br> \r\n<br>Atenciosamente,\r\n<br>Departamento Financeiro - "
                                     "BAR DO ZÉ &amp; CIA"));
    }
    EXPECT_TRUE(ScriptedMessageBoxes::current().shown().isEmpty());
}

TEST_P(NotificaBaixa, NothingIsSentForAnOpenAccountAPayerWithoutAddressOrMailNotSetUp)
{
    if (!Pronto()) return;
    FuncoesFinanceiras::Notifica_Baixa(3, false, false);    // open
    FuncoesFinanceiras::Notifica_Baixa(5, false, false);    // no address
    FuncoesFinanceiras::Notifica_Baixa(999, false, false);  // no such account
    // This replaces the settings from SetUp, so it must follow the calls above, whose silence has
    // to come from the account and not from the missing server. Account 1 is paid and has an
    // address, which leaves the settings as the reason here.
    Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, u8("EMAIL"),
                               u8("Remetente_Email=financeiro@bar.com.br;Servidor_SMTP_Porta=25"));
    FuncoesFinanceiras::Notifica_Baixa(1, false, false);    // no server
    // Checking connections is stricter than checking messages: the server must not even be
    // contacted.
    EXPECT_TRUE(sink_.conexoes().isEmpty());
    EXPECT_TRUE(ScriptedMessageBoxes::current().shown().isEmpty());
}

INSTANTIATE_ENGINES(NotificaBaixa);
