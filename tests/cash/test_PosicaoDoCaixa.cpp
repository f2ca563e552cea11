// The cash position report, compared to the character with texts kept in tests/fixtures/posicao
// (GESTAOBAR_REGRAVA_POSICAO=1 writes them anew from the current output).

#include "SchemaDatabase.h"
#include "cash/PosicaoDoCaixa.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/values/Utf8.h"
#include "printing/ImpressoraDoCaixa.h"
#include "printing/TextPrinter.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "shell/ImpressoraDoCaixa.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <gtest/gtest.h>
#include <algorithm>

namespace {

// The path is built from the place of this source file, not from the working directory, so the
// tests need the source tree at the path it was compiled from, and the regenerated texts land in
// that same tree.
QString fixture(const QString &name)
{
    return QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(QStringLiteral("../fixtures/posicao/") + name);
}

// Every date in these tests falls in March 2009, so a call needs only day, hour and minute: em(5,
// 8, 5) is 05/03/2009 08:05.
TDateTime em(int dia, int hora, int minuto) { return TDateTime::encode(2009, 3, dia, hora, minuto); }

// Base for all the report tests. SetUp seeds the reference rows, each test adds logins, sessions,
// entries and accounts through the insert helpers, gera runs the report, and the text is checked
// whole by confere or in part with contains. The helpers write straight to the tables with fixed
// codes, so a code may be used once per test unless the rows are deleted in between. The
// statistics hook belongs to the whole process, which is why it is cleared both before and after a
// test.
class PosicaoDoCaixa : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // The base class may skip the test, and a skip inside SetUp does not leave this function
        // by itself. Returning here keeps the inserts below from running without a database made
        // ready for them.
        if (IsSkipped()) return;
        FuncoesInfo::FinalizaFuncoesInfo();
        FuncoesGerais::Esvazia();
        ImpressoraDoCaixa::SetEstatisticasDaPosicao({});
        exec("INSERT INTO ContasCorrentes (Código, Descrição, Tipo) VALUES (5, 'CAIXA 1', 'C')");
        exec("INSERT INTO ContasCorrentes (Código, Descrição, Tipo) VALUES (6, 'CAIXA 2', 'C')");
        // Station 1 works on account 5 and station 2 on account 6. The tests tell the register's
        // own money from movements made elsewhere by this split.
        exec("UPDATE Computadores SET ContaCorrente = 5 WHERE Código = 1");
        exec("INSERT INTO Computadores (Código, Descrição, Computador, Unidade, ContaCorrente) "
             "VALUES (2, 'ESTAÇÃO 2', 'ESTACAO2', 1, 6)");
        // Code 1 is cash and code 9 is the form that the last slot of the report stands for; tests
        // below depend on both codes.
        forma(1, "Dinheiro", "DIN", 1);
        forma(2, "Cheque", "CHQ", 2);
        forma(3, "Cartão", "CAR", 3);
        forma(9, "A Definir", "ADF", 9);
        historico("1", "VENDAS", 0);
        historico("2", "DESPESAS GERAIS", 0);
        historico("3", "TRANSFERÊNCIA", 210);
        historico("4", "GORJETAS", 0);
        // Suppliers 7 and 8 are the people behind the logins: conexao receives these codes as its
        // user. One has a nickname and the other has none, so both cases occur in the printed
        // texts. Supplier 20 has no user and serves as a party to an entry.
        exec("INSERT INTO Fornecedores (Código, Nome, Usuário, Apelido) VALUES (7, 'MARIA', 1, 'MARI')");
        exec("INSERT INTO Fornecedores (Código, Nome, Usuário) VALUES (8, 'JOÃO', 1)");
        exec("INSERT INTO Fornecedores (Código, Nome) VALUES (20, 'DISTRIBUIDORA SUL')");
        exec("INSERT INTO Clientes (Código, Nome) VALUES (100, 'José da Silva')");
    }
    void TearDown() override
    {
        // A skipped test never got past the check in SetUp, so there is nothing here to undo; the
        // base TearDown runs in both cases.
        if (!IsSkipped()) {
            ImpressoraDoCaixa::SetEstatisticasDaPosicao({});
            FuncoesInfo::FinalizaFuncoesInfo();
        FuncoesGerais::Esvazia();
        }
        SchemaDatabaseTest::TearDown();
    }

    void exec(const char *sql, const QVariantList &p = {})
    {
        try {
            conn().Execute(u8(sql), p);
        } catch (...) {
            // The failure is recorded with the SQL text before rethrowing, because the exception
            // alone might not show which of the many inserts broke. Rethrowing stops the test
            // instead of letting it go on with half its data.
            ADD_FAILURE() << sql;
            throw;
        }
    }
    void forma(int codigo, const char *descricao, const char *sigla, int especie)
    {
        exec("INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie) VALUES (:C, :D, :S, :E)",
             {codigo, u8(descricao), u8(sigla), especie});
    }
    void historico(const char *codigo, const char *descricao, int tipo)
    {
        // :C appears twice but is given one value, so the code is also stored as the level. The
        // values follow the order in which the names first appear.
        exec("INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Tipo) VALUES (:C, :D, :C, 1, :T)",
             {u8(codigo), u8(descricao), tipo});
    }
    // Leaving out saida stores NULL, which is a login still open.
    void conexao(int codigo, int usuario, int computador, TDateTime entrada, TDateTime saida = {})
    {
        exec("INSERT INTO Conexões (Código, Aplicativo, Usuário, Computador, DataDaInclusão, DataDaSaída) "
             "VALUES (:C, 1, :U, :M, :E, :S)",
             {codigo, usuario, computador, QVariant::fromValue(entrada),
              saida.isNull() ? QVariant() : QVariant::fromValue(saida)});
    }
    // A null encerramento is stored as NULL and means the session is still open. Create the logins
    // with conexao before passing their codes in conexoes; an empty list gives a session without
    // logins.
    void sessao(int codigo, int computador, TDateTime abertura, TDateTime encerramento, QList<int> conexoes)
    {
        exec("INSERT INTO Sessões (Código, Computador, DataDaInclusão, DataDoEncerramento) VALUES (:C, :M, :A, :E)",
             {codigo, computador, QVariant::fromValue(abertura),
              encerramento.isNull() ? QVariant() : QVariant::fromValue(encerramento)});
        for (int c : conexoes) exec("INSERT INTO Sessões_Conexões (Sessão, Conexão) VALUES (:S, :C)", {codigo, c});
    }
    // The final amount is a QVariant so that a test can pass NULL for a session that was not
    // counted, which differs from a count of zero.
    void valor(int sessao, int forma, double inicial, QVariant final)
    {
        exec("INSERT INTO Sessões_Valores (Sessão, FormaDePagamento, ValorInicial, ValorFinal) VALUES (:S, :F, :I, :V)",
             {sessao, forma, inicial, final});
    }
    void lancamento(int codigo, int tipo, int status, const char *historico, int emissao, TDateTime data,
                    QVariant cliente = {}, QVariant fornecedor = {}, const char *memorando = "")
    {
        exec("INSERT INTO Lançamentos (Código, Tipo, Status, Unidade, Histórico, ConexãoDaEmissão, DataDeEmissão, "
             "Cliente, Fornecedor, Memorando) VALUES (:C, :T, :S, 1, :H, :E, :D, :CL, :F, :M)",
             {codigo, tipo, status, u8(historico), emissao, QVariant::fromValue(data), cliente, fornecedor,
              u8(memorando)});
    }
    // Tests fill this by position, so changing the order of the fields silently shifts values in
    // every call. The last three may be left out: no current account, no additions and no
    // discounts.
    struct Conta {
        int codigo, lancamento, conexao, natureza, status, forma;
        double valor;
        TDateTime recebimento;
        int conexaoDoRecebimento;
        TDateTime pagamento;
        int conexaoDoPagamento;
        int contaCorrente = 0;
        double acrescimos = 0, descontos = 0;
    };
    void conta(const Conta &c)
    {
        auto data = [](TDateTime d) { return d.isNull() ? QVariant() : QVariant::fromValue(d); };
        // Zero stands for "no reference" in Conta and is stored as NULL, as with a login that
        // received nothing or an account without a current account.
        auto inteiro = [](int v) { return v ? QVariant(v) : QVariant(); };
        // ValorPago is derived, not given: value plus additions minus discounts. Account 10003 in
        // duasSessoes has 20 + 2 - 0.5, so 21.50 is paid. The edit date is the receipt date, or
        // the payment date when there was no receipt.
        exec("INSERT INTO Contas (Código, Lançamento, Conexão, Natureza, Status, FormaDePagamento, ValorDaConta, "
             "Acréscimos, Descontos, ValorPago, DataDeRecebimento, ConexãoDoRecebimento, DataDePagamento, "
             "ConexãoDoPagamento, ContaCorrente, DataDeEdição) VALUES (:C, :L, :X, :N, :S, :F, :V, :A, :D, :P, :R, "
             ":XR, :G, :XG, :CC, :E)",
             {c.codigo, c.lancamento, c.conexao, c.natureza, c.status, c.forma, c.valor, c.acrescimos, c.descontos,
              c.valor + c.acrescimos - c.descontos, data(c.recebimento), inteiro(c.conexaoDoRecebimento),
              data(c.pagamento), inteiro(c.conexaoDoPagamento), inteiro(c.contaCorrente),
              data(c.recebimento.isNull() ? c.pagamento : c.recebimento)});
    }

    // Two sessions of the register: sales in three payment forms, a sale paid in advance in an
    // earlier session, a withdrawal made at another station, an expense of a sale paid days
    // later elsewhere, change paid out and a tip with a long memo.
    void duasSessoes()
    {
        // Login 900 is linked to neither session. Whatever it pays or receives reaches the report
        // by another route than the sessions' own logins.
        conexao(900, 8, 2, em(4, 10, 0), em(4, 22, 0));   // elsewhere, the day before
        conexao(501, 7, 1, em(5, 8, 5), em(5, 12, 0));
        conexao(502, 8, 1, em(5, 12, 5));
        conexao(503, 7, 1, em(5, 18, 35), em(5, 22, 50));
        sessao(12, 1, em(5, 8, 0), em(5, 18, 0), {501, 502});
        sessao(13, 1, em(5, 18, 30), em(5, 23, 0), {503});
        // Session 12 is counted in two forms and session 13 in cash alone, so the card sale of
        // session 13 has no counted value to be compared with.
        valor(12, 1, 100, 212.5);
        valor(12, 2, 0, 30);
        valor(13, 1, 50, 60);
        lancamento(10000, 16, 0, "1", 501, em(5, 9, 0), 100);
        conta({10001, 10000, 501, 1, 0, 1, 50, em(5, 9, 0), 501, em(5, 9, 0), 501});
        conta({10002, 10000, 501, 1, 0, 2, 30, em(5, 9, 0), 501, em(5, 9, 0), 501});
        // The change: nature -1 with status 16384, tied to the same sale as the 50 in cash and the
        // 30 by cheque.
        conta({10005, 10000, 501, -1, 16384, 1, 5, em(5, 9, 0), 501, em(5, 9, 0), 501});
        // This expense of the sale has no receipt, and its payment is made by login 900 five days
        // after the sale.
        conta({10007, 10000, 501, -1, 0, 1, 8, {}, 0, em(10, 15, 0), 900});
        lancamento(10001, 17, 0, "1", 503, em(5, 19, 0));
        conta({10003, 10001, 503, 1, 0, 3, 20, em(5, 19, 0), 503, em(5, 19, 0), 503, 0, 2, 0.5});
        lancamento(10002, 16, 0, "1", 502, em(5, 13, 0), 100);
        // The sale is issued by login 502 in session 12, but its money came in the evening before
        // through login 900.
        conta({10004, 10002, 900, 1, 0, 1, 15, em(4, 21, 0), 900, em(4, 21, 0), 900});
        lancamento(10003, 0, 256, "3", 900, em(5, 17, 0), {}, {}, "C/C origem: 005 CAIXA 1");
        // The withdrawal is made by login 900, at the other station, and names account 5, the one
        // this register works on. That account is the link to the register here, since the login
        // is outside both sessions.
        conta({10006, 10003, 900, -1, 0, 1, 40, {}, 0, em(5, 17, 0), 900, 5});
        // The memo has 58 characters, more than the 40 columns of the report, so it exercises the
        // fitting of long text that linhasLargas checks.
        lancamento(10004, 0, 256, "4", 502, em(5, 14, 0), {}, 20,
                   "gorjeta recolhida pela equipe do salão no almoço de quinta");
        conta({10008, 10004, 502, 1, 0, 1, 25, em(5, 14, 0), 502, em(5, 14, 0), 502});
    }

    // Runs the overload that takes a list of sessions. An empty list leaves the choice to the
    // period and the user, as the period tests do; with a list, the dates stay null.
    static QString gera(int colunas, const QList<qint32> &sessoes, TOpcoesDaPosicao opcoes, TDateTime de = {},
                        TDateTime ate = {}, const QString &usuario = {})
    {
        QString texto;
        ImpressoraDoCaixa::GetPosicaoDoCaixa(colunas, 0, sessoes, 0, 0, 0, usuario, de, ate, opcoes, texto);
        return texto;
    }
    static TOpcoesDaPosicao completa(bool resumo)
    {
        TOpcoesDaPosicao o;
        o.DetalhamentoDaSessao = o.PosicaoFinanceira = o.OutrasEntradas = true;
        o.Resumo = resumo;
        return o;
    }
    // With the variable set, the text is written first and then read back, so the comparison
    // passes by construction and the changed fixtures must be looked at by hand. The ASSERTs leave
    // only this function, and the calling test goes on.
    static void confere(const QString &nome, const QString &texto)
    {
        const QString caminho = fixture(nome);
        if (qEnvironmentVariableIsSet("GESTAOBAR_REGRAVA_POSICAO")) {
            // The inner file is closed at the end of this block, which puts the text on disk
            // before it is opened again below. It is opened without text mode so that the CRLF
            // endings stay exactly as generated.
            QFile f(caminho);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(texto.toUtf8());
        }
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << caminho.toStdString();
        EXPECT_EQ(QString::fromUtf8(f.readAll()).toStdString(), texto.toStdString());
    }
    // Widths are counted in QString characters, not in UTF-8 bytes, so an accented letter such as
    // "ã" takes one column.
    static int linhasLargas(const QString &texto, int largura)
    {
        int n = 0;
        for (const QString &l : texto.split(QStringLiteral("\r\n")))
            if (l.size() > largura) ++n;
        return n;
    }
};

TEST_P(PosicaoDoCaixa, ListedSessionsPrintEverySectionToTheCharacter)
{
    duasSessoes();
    const struct {
        const char *arquivo;
        bool resumo;
    } casos[] = {{"duas-sessoes-detalhada.txt", false}, {"duas-sessoes-resumo.txt", true}};
    // Both variants read the same data, one detailed and one with Resumo set. SCOPED_TRACE names
    // the fixture in a failure, since both go through the same confere.
    for (const auto &c : casos) {
        SCOPED_TRACE(c.arquivo);
        confere(QString::fromLatin1(c.arquivo), gera(40, {12, 13}, completa(c.resumo)));
    }
}

TEST_P(PosicaoDoCaixa, TheReportReadsAndWritesNothingBack)
{
    duasSessoes();
    // Ordering by code makes the two reads comparable row by row, whatever order the engine would
    // choose. Only these four columns of Contas are watched.
    const auto contas = [this] {
        return conn().Select(u8("SELECT Código, Natureza, ValorPago, Conexão FROM Contas ORDER BY Código")).rows;
    };
    const auto antes = contas();
    gera(40, {12, 13}, completa(false));
    EXPECT_EQ(contas(), antes);
}

TEST_P(PosicaoDoCaixa, ShortWidthsBuildFortyColumns)
{
    duasSessoes();
    // Zero, a width well under the minimum and one just below it must all give the 40-column text,
    // including the full rule of 40 dashes.
    for (int colunas : {0, 30, 39}) {
        SCOPED_TRACE(colunas);
        const QString texto = gera(colunas, {12, 13}, completa(false));
        EXPECT_EQ(texto, gera(40, {12, 13}, completa(false)));
        EXPECT_EQ(linhasLargas(texto, 40), 0);
        EXPECT_TRUE(texto.contains(QStringLiteral("\r\n") + QString(40, u'-') + QStringLiteral("\r\n")));
    }
}

TEST_P(PosicaoDoCaixa, AnEmptySessionShowsTheCashLineOnly)
{
    conexao(501, 7, 1, em(5, 8, 5), em(5, 12, 0));
    sessao(12, 1, em(5, 8, 0), {}, {501});
    confere(QStringLiteral("sessao-vazia.txt"), gera(40, {12}, completa(false)));
}

TEST_P(PosicaoDoCaixa, APeriodWithoutClosedSessionsShowsNoCountedColumns)
{
    conexao(501, 7, 1, em(5, 8, 5));
    sessao(12, 1, em(5, 8, 0), {}, {501});
    valor(12, 1, 100, QVariant());
    TOpcoesDaPosicao o;
    o.PosicaoFinanceira = true;
    // The session opened at 08:00 falls within the period but is still open, so the counted and
    // difference columns show dashes instead of a misleading zero.
    const QString aberta = gera(40, {}, o, em(5, 0, 0), em(5, 23, 59));
    EXPECT_TRUE(aberta.startsWith(u8("Abertura..: 05/03/2009 00:00\r\nAte.......: 05/03/2009 23:59\r\n")));
    EXPECT_TRUE(aberta.contains(u8("Dinheir     100,00          -          -"))) << aberta.toStdString();
    // Once the session is closed the counted columns appear.
    exec("UPDATE Sessões SET DataDoEncerramento = :E WHERE Código = 12", {QVariant::fromValue(em(5, 20, 0))});
    // The counted amount is still NULL in the table, but in a closed session it reads as 0,00, and
    // the difference is 0 - 100 = -100,00.
    const QString fechada = gera(40, {}, o, em(5, 0, 0), em(5, 23, 59));
    EXPECT_TRUE(fechada.contains(u8("Dinheir     100,00       0,00    -100,00"))) << fechada.toStdString();
}

TEST_P(PosicaoDoCaixa, SalesSharesAreOfTheSoldTotal)
{
    // The share is the form's amount over the total sold: 0,25 of 0,50 is 50,0%, and 75 of 100 is
    // 75,0%. The small amounts show that the divisor is the real total even when it is below 1. A
    // null cheque line means that no cheque is sold.
    const struct {
        double dinheiro, cheque;
        const char *linhaDinheiro, *linhaCheque;
    } casos[] = {
        {0.25, 0.25, "  Dinheiro                   0,25  50,0%", "  Cheque                     0,25  50,0%"},
        {0.50, 0, "  Dinheiro                   0,50 100,0%", nullptr},
        {75, 25, "  Dinheiro                  75,00  75,0%", "  Cheque                    25,00  25,0%"},
    };
    conexao(501, 7, 1, em(5, 8, 5));
    sessao(12, 1, em(5, 8, 0), {}, {501});
    lancamento(10000, 16, 0, "1", 501, em(5, 9, 0));
    int codigo = 20000;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.linhaDinheiro);
        // The sale itself is kept and only its payments are replaced, so each case starts from a
        // total of zero.
        exec("DELETE FROM Contas");
        conta({++codigo, 10000, 501, 1, 0, 1, c.dinheiro, em(5, 9, 0), 501, em(5, 9, 0), 501});
        if (c.cheque > 0) conta({++codigo, 10000, 501, 1, 0, 2, c.cheque, em(5, 9, 0), 501, em(5, 9, 0), 501});
        TOpcoesDaPosicao o;
        o.PosicaoFinanceira = true;
        const QString texto = gera(40, {12}, o);
        EXPECT_TRUE(texto.contains(u8(c.linhaDinheiro))) << texto.toStdString();
        if (c.linhaCheque) {
            EXPECT_TRUE(texto.contains(u8(c.linhaCheque))) << texto.toStdString();
        }
    }
}

TEST_P(PosicaoDoCaixa, PaymentFormsBeyondTheSlotsGoIntoOthers)
{
    // The temporary byte arrays live until the end of the whole call, so the pointers taken from
    // them are still valid inside forma.
    for (int f = 10; f <= 21; ++f)
        forma(f, QStringLiteral("FORMA %1").arg(f).toUtf8().constData(), QStringLiteral("F%1").arg(f).toUtf8().constData(), 0);
    // SetUp made these calls before the twelve new forms existed, so they are repeated here before
    // the forms are looked up.
    FuncoesInfo::FinalizaFuncoesInfo();
        FuncoesGerais::Esvazia();
    // Slot 0 is held by cash and slot 11 is the catch-all, which leaves slots 1 to 10 free. Each
    // unseen form takes the next free one and its description: 10 goes to slot 1 and 19 to slot
    // 10. Asking for 10 again returns slot 1. With no slot left, 20 and 21 fall into slot 11, as
    // does form 9 itself.
    TAInfoValor v(12);
    v[0].FormaDePagamento = 1;
    v[0].Descricao = u8("Dinheiro");
    v[11].FormaDePagamento = 9;
    v[11].Descricao = u8("OUTRAS");
    const struct {
        qint16 forma;
        int slot;
        const char *rotulo;
    } casos[] = {{1, 0, "Dinheiro"}, {10, 1, "FORMA 10"}, {11, 2, "FORMA 11"}, {10, 1, "FORMA 10"},
                 {12, 3, "FORMA 12"}, {13, 4, "FORMA 13"}, {14, 5, "FORMA 14"}, {15, 6, "FORMA 15"},
                 {16, 7, "FORMA 16"}, {17, 8, "FORMA 17"}, {18, 9, "FORMA 18"}, {19, 10, "FORMA 19"},
                 {20, 11, "OUTRAS"},  {9, 11, "OUTRAS"},   {21, 11, "OUTRAS"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.forma);
        const int slot = ImpressoraDoCaixa::GetFormadePagamentoIndex(v, c.forma);
        EXPECT_EQ(slot, c.slot);
        EXPECT_EQ(v[slot].Descricao, u8(c.rotulo));
    }
    // Forms that overflow must not take over the catch-all: it keeps code 9 even after 20 and 21
    // were sent to it.
    EXPECT_EQ(v[11].FormaDePagamento, 9);

    // In a report: eleven forms besides cash, the last two sold into "OUTRAS".
    conexao(501, 7, 1, em(5, 8, 5));
    sessao(12, 1, em(5, 8, 0), {}, {501});
    lancamento(10000, 16, 0, "1", 501, em(5, 9, 0));
    int codigo = 20000;
    // Twelve forms sell 10 each, 120 in total. Forms 20 and 21 share the last slot, so it shows 20
    // of 120, or 16,7%, while a form with its own slot shows 10 of 120, or 8,3%.
    for (int f = 10; f <= 21; ++f) conta({++codigo, 10000, 501, 1, 0, f, 10, em(5, 9, 0), 501, em(5, 9, 0), 501});
    TOpcoesDaPosicao o;
    o.PosicaoFinanceira = true;
    const QString texto = gera(40, {12}, o);
    EXPECT_TRUE(texto.contains(u8("  OUTRAS                    20,00  16,7%"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(u8("  FORMA 19                  10,00   8,3%"))) << texto.toStdString();
    EXPECT_FALSE(texto.contains(u8("FORMA 20")));
}

// Other entries alike in all the listing orders by (nature, dates) are listed by payment form,
// then by account, whatever order the engine returned them in.
TEST_P(PosicaoDoCaixa, EntriesAlikeAreListedByPaymentFormThenAccount)
{
    conexao(501, 7, 1, em(5, 8, 5));
    sessao(12, 1, em(5, 8, 0), {}, {501});
    lancamento(10010, 0, 256, "2", 501, em(5, 10, 0));
    // The insertion order matches neither key. By form and then account, the result is 30004 (form
    // 1), 30002 and 30003 (form 2), then 30001 (form 3).
    const int contas[][2] = {{30003, 2}, {30001, 3}, {30002, 2}, {30004, 1}};   // account, payment form
    for (const auto &c : contas) conta({c[0], 10010, 501, -1, 0, c[1], 5, em(5, 10, 0), 501, em(5, 10, 0), 501});
    TOpcoesDaPosicao o;
    o.PosicaoFinanceira = o.OutrasEntradas = true;
    const QString texto = gera(40, {12}, o);
    QList<qsizetype> posicoes;
    for (int c : {30004, 30002, 30003, 30001}) {
        // MultID gives the account code as the report prints it. A missing code yields -1, which
        // could pass as sorted, so the ASSERT below stops the test first.
        posicoes << texto.indexOf(FuncoesGerais::MultID(c));
        ASSERT_GE(posicoes.back(), 0) << c << '\n' << texto.toStdString();
    }
    EXPECT_TRUE(std::is_sorted(posicoes.begin(), posicoes.end())) << texto.toStdString();
}

TEST_P(PosicaoDoCaixa, ManyLoginsGoThroughASubqueryWithTheSameText)
{
    // 300 logins of which the first sells: the text matches the same session with 10 logins.
    TOpcoesDaPosicao o;
    o.PosicaoFinanceira = o.OutrasEntradas = true;
    QString textos[2];
    // The two sizes lie on either side of the limit of 255 logins: 10 must not use the subquery
    // and 300 must.
    const int logins[2] = {10, 300};
    for (int k = 0; k < 2; ++k) {
        // The same codes are inserted again in the second round, so the tables are emptied first,
        // with rows that refer to others deleted before those they refer to.
        exec("DELETE FROM Contas");
        exec("DELETE FROM Lançamentos");
        exec("DELETE FROM Sessões_Conexões");
        exec("DELETE FROM Sessões_Valores");
        exec("DELETE FROM Sessões");
        exec("DELETE FROM Conexões WHERE Código >= 1000");
        QList<int> conexoes;
        for (int i = 0; i < logins[k]; ++i) {
            conexao(1000 + i, 7, 1, em(5, 8, 5));
            conexoes << 1000 + i;
        }
        sessao(12, 1, em(5, 8, 0), em(5, 20, 0), conexoes);
        valor(12, 1, 100, 190);
        lancamento(10000, 16, 0, "1", 1000, em(5, 9, 0));
        conta({20001, 10000, 1000, 1, 0, 1, 60, em(5, 9, 0), 1000, em(5, 9, 0), 1000});
        // Login 1005 exists in both rounds, since the smaller one has 1000 to 1009. The opening
        // 100, the sale of 60 and the tip of 30 add up to the counted 190.
        lancamento(10001, 0, 256, "4", 1005, em(5, 9, 0));
        conta({20002, 10001, 1005, 1, 0, 1, 30, em(5, 10, 0), 1005, em(5, 10, 0), 1005});
        QStringList statements;
        // The trace is set for the connection class as a whole and holds a reference to the local
        // list, so it must be removed before statements goes out of scope.
        TConnection::SetStatementTrace([&statements](const QString &s) { statements << s; });
        textos[k] = gera(40, {12}, o);
        TConnection::SetStatementTrace({});
        const bool subconsulta = statements.join(u'\n').contains(
            u8("SELECT C.Conexão FROM Sessões S INNER JOIN Sessões_Conexões C ON S.Código = C.Sessão"));
        EXPECT_EQ(subconsulta, logins[k] > 255);
    }
    EXPECT_EQ(textos[1].toStdString(), textos[0].toStdString());
    EXPECT_TRUE(textos[0].contains(u8("=TOTAL DE SALDO FINAL          190,00"))) << textos[0].toStdString();
}

TEST_P(PosicaoDoCaixa, TheUserFilterIsBound)
{
    duasSessoes();
    TOpcoesDaPosicao o;
    o.DetalhamentoDaSessao = true;
    // User 7 has logins in both sessions and user 8 only in session 12, as login 900 belongs to
    // neither. The last two texts would match every session if they became part of the SQL; bound
    // as a value, they match no user.
    const struct {
        const char *usuario;
        bool sessao12, sessao13;
    } casos[] = {{"7", true, true}, {"8", true, false}, {"9", false, false}, {"7) OR (1 = 1", false, false},
                 {"7' OR '1' = '1", false, false}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.usuario);
        const QString texto = gera(40, {}, o, em(1, 0, 0), em(31, 0, 0), u8(c.usuario));
        EXPECT_EQ(texto.contains(u8("SE: 00.012")), c.sessao12) << texto.toStdString();
        EXPECT_EQ(texto.contains(u8("SE: 00.013")), c.sessao13) << texto.toStdString();
    }
}

TEST_P(PosicaoDoCaixa, ASessionCodeAloneIsTheListOfOne)
{
    duasSessoes();
    QString um, lista;
    // This calls the overload that takes a single session code. No cash printer is installed, so
    // no other session joins it and the text must equal that of the one-item list.
    ImpressoraDoCaixa::GetPosicaoDoCaixa(40, 0, 12, 0, 0, 0, {}, {}, {}, completa(false), um);
    lista = gera(40, {12}, completa(false));
    EXPECT_EQ(um.toStdString(), lista.toStdString());
    EXPECT_FALSE(um.contains(u8("SE: 00.013")));
    // Shows that session 13 does print this mark when it is included, so its absence above means
    // something.
    EXPECT_TRUE(gera(40, {12, 13}, completa(false)).contains(u8("SE: 00.013")));
}

// On a text register, one session reports with those another profile of the same machine and
// account held in its span (3 minutes' margin); without a register it stays alone.
TEST_P(PosicaoDoCaixa, OneSessionOnATextRegisterTakesTheOtherProfilesOfTheMachine)
{
    duasSessoes();
    // The machine name comes from the row of station 1, so stations 3 and 4 become profiles of
    // that same machine, differing in their current account.
    const QString maquina = conn().Select(u8("SELECT Computador FROM Computadores WHERE Código = 1")).rows.first().at(0).toString();
    exec("INSERT INTO Computadores (Código, Descrição, Computador, Unidade, ContaCorrente) VALUES "
         "(3, 'BALCÃO', :M, 1, 5), (4, 'DELIVERY', :M, 1, 6)", {maquina});
    // Session 12 runs from 08:00 to 18:00. This one starts 2 minutes earlier and ends 2 minutes
    // later, inside the margin of 3; the next starts 10 minutes earlier and is left out.
    sessao(14, 3, em(5, 7, 58), em(5, 18, 2), {});    // the same span within the margin
    sessao(15, 3, em(5, 7, 50), em(5, 12, 0), {});    // began before the margin
    sessao(16, 4, em(5, 9, 0), em(5, 10, 0), {});     // another account
    sessao(17, 2, em(5, 9, 0), em(5, 10, 0), {});     // another machine
    auto uma = [](qint32 sessao) {
        QString texto;
        ImpressoraDoCaixa::GetPosicaoDoCaixa(40, 0, sessao, 0, 0, 0, {}, {}, {}, completa(false), texto);
        return texto;
    };
    auto sessoes = [](const QString &texto) {
        QStringList achadas;
        for (const char *s : {"12", "14", "15", "16", "17"})
            if (texto.contains(u8("SE: 00.0") + u8(s))) achadas << u8(s);
        return achadas;
    };
    EXPECT_EQ(sessoes(uma(12)), QStringList{u8("12")}) << "no cash printer on this workstation";
    // The printer is installed for the process, not for this test, so it must be released at the
    // end or later tests would run as if on a register.
    ImpressoraDoCaixa::Instala(std::make_unique<TImpressoraDoCaixa_MT>(1, 0, QStringLiteral("MEM:"), 5));
    EXPECT_EQ(sessoes(uma(12)), (QStringList{u8("12"), u8("14")}));
    // A list is reported exactly as given.
    EXPECT_EQ(sessoes(gera(40, {12}, completa(false))), QStringList{u8("12")});
    // Session 16 is on another account, yet it is reported because the caller listed it: the
    // matching by machine, account and span applies only to a single code.
    EXPECT_EQ(sessoes(gera(40, {12, 16}, completa(false))), (QStringList{u8("12"), u8("16")}));
    ImpressoraDoCaixa::Libera();
}

TEST_P(PosicaoDoCaixa, TheClosingSettingPicksTheSections)
{
    duasSessoes();
    // No section is chosen here. With only Fechamento set, the sections come from the stored
    // setting.
    TOpcoesDaPosicao fechamento;
    fechamento.Fechamento = true;
    const QString texto = gera(40, {12}, fechamento);
    for (const char *parte : {" SESSAO/CONEXOES ", " POSICAO FINANCEIRA ", "RECEITAS", " VALORES DE CONFERENCIA "})
        EXPECT_TRUE(texto.contains(u8(parte))) << parte;
    Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, u8("RelatóriosDeFechamento"), 0);
    // The configuration has to be reset after the write for the next report to see the new value;
    // with 0 stored, the income section disappears.
    Funcoes::ResetConfig();
    EXPECT_FALSE(gera(40, {12}, fechamento).contains(u8("RECEITAS")));
}

TEST_P(PosicaoDoCaixa, StatisticsPrintWhereTheHookIsAndNothingWithoutOne)
{
    duasSessoes();
    const QString sem = gera(40, {12, 13}, completa(false));
    TContextoDaPosicao visto;
    // The hook receives the report's own printer, so what it writes joins the same text. It keeps
    // a reference to visto, and TearDown removes it after the test.
    ImpressoraDoCaixa::SetEstatisticasDaPosicao([&visto](TTextPrinter &impressora, const TContextoDaPosicao &c) {
        visto = c;
        impressora.WriteLn(QStringLiteral("ESTATISTICAS"));
    });
    const QString com = gera(40, {12, 13}, completa(false));
    // The report is otherwise unchanged: the hook's line comes at the very end after one blank
    // line, and the line break of its WriteLn does not remain in the text.
    EXPECT_EQ(com.toStdString(), (sem + QStringLiteral("\r\n\r\nESTATISTICAS")).toStdString());
    EXPECT_EQ(visto.Colunas, 40);
    // The context carries the logins of both sessions in one list; login 900 is absent although
    // its movements are part of the data.
    EXPECT_EQ(visto.Conexoes, QStringLiteral("501, 502, 503"));
    // completa does not assign Fechamento, so the test's own options are not what sets this to
    // true.
    EXPECT_TRUE(visto.Fechamento);
}

TEST_P(PosicaoDoCaixa, RequiredPaymentFormsAreCheckedFirst)
{
    // Form 9 backs the catch-all slot. The calls below are repeated because the row is removed
    // after SetUp made them.
    exec("DELETE FROM FormasDePagamento WHERE Código = 9");
    FuncoesInfo::FinalizaFuncoesInfo();
        FuncoesGerais::Esvazia();
    EXPECT_ANY_THROW(gera(40, {12}, completa(false)));
}

// The TEST_P bodies above only run through this instantiation, which supplies the engine
// parameter.
INSTANTIATE_ENGINES(PosicaoDoCaixa);

} // namespace
