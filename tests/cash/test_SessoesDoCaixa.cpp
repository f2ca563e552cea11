// The cash sessions of a register: opening with the counted values or through a transfer,
// linking logins, closing (also another register's session, also twice at once), the daily
// closing question and the transfer voucher.

#include "Dinheiro.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "StationProcess.h"
#include "TestHelpers.h"
#include "cash/SessoesDoCaixa.h"
#include "core/config/DadosDaEmpresa.h"
#include "core/config/FuncoesArquivos.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "printing/ImpressoraDoCaixa.h"
#include "printing/Impressoras.h"
#include "records/FuncoesFinanceiras.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"
#include "security/FuncoesReplicacao.h"
#include "shell/dmVendas.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <iostream>

namespace {

// The value comes as text, so a test writes the exact decimal amount. Fields other than the form
// and the value keep their defaults.
TImpPagamento linha(qint16 forma, const char *valor)
{
    TImpPagamento p;
    p.FormaDePagamento = forma;
    p.Valor = cur(valor);
    return p;
}

// The registers, accounts, payment forms and the transfer history every test stands on:
// computer 1 is register "CAIXA 01" (account 1), computer 2 register "CAIXA 02" (account 3),
// account 2 the safe.
void cadastros(TConnection &c)
{
    for (const char *sql :
         {"INSERT INTO ContasCorrentes (Código, Descrição, Sigla, Tipo) VALUES (1, 'CAIXA 01', 'CX1', 'C')",
          "INSERT INTO ContasCorrentes (Código, Descrição, Sigla, Tipo) VALUES (2, 'COFRE', 'COF', 'C')",
          "INSERT INTO ContasCorrentes (Código, Descrição, Sigla, Tipo) VALUES (3, 'CAIXA 02', 'CX2', 'C')",
          "INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie) VALUES (1, 'DINHEIRO', 'DIN', 1)",
          "INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie) VALUES (2, 'CHEQUE', 'CH', 2)",
          "INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie) VALUES (3, 'VALE', 'VL', 7)",
          "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Tipo, Regras) VALUES "
          "('1.09', 'TRANSFERÊNCIAS', '109', 1, 210, 2147483647)",
          "INSERT INTO Fornecedores (Código, Nome, Ativo) VALUES (0, '(GERAL)', 1)",
          "UPDATE Computadores SET ContaCorrente = 1, Caixa = 1 WHERE Código = 1",
          "INSERT INTO Computadores (Código, Descrição, Computador, ContaCorrente, Caixa) VALUES "
          "(2, 'CAIXA 02', 'CAIXA2', 3, 1)"})
        try {
            // Each statement has its own try, so a failure is reported with its SQL and the
            // remaining ones still run.
            c.Execute(u8(sql));
        } catch (const EDatabaseError &e) {
            ADD_FAILURE() << sql << ": " << e.driverText().toStdString();
        }
}

} // namespace

// Runs the cash sessions against a real schema with every outside effect replaced by a hook. The
// dialog answers with movimento and confirmar, which a test sets before the call; dialogos,
// impressos, lancamentos and terminos record what the code asked for, and the SQL helpers turn the
// stored rows into short texts to compare.
class Sessoes : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // The base may have skipped, and a skip there does not end this function. TearDown makes
        // the same test, so hooks and environment are left alone in both.
        if (IsSkipped()) return;
        ASSERT_TRUE(dados_.isValid());
        // Kept as a QByteArray because a null one means the variable was not set, which TearDown
        // must tell apart from an empty value.
        dadosAnteriores_ = qgetenv("XDG_DATA_HOME");
        // Sends the closing files and the one-time login file to the temporary folder, away from
        // the user's own data.
        qputenv("XDG_DATA_HOME", dados_.path().toUtf8());
        cadastros(conn());
        esqueceOQueFoiLido();
        Impressoras::EsvaziaCache();
        // Printed documents arrive here as text, one entry for each, so a test can count them as
        // well as search them.
        Impressoras::SetMostraDocumento([this](const QString &text) { impressos << text; });
        ImpressoraDoCaixa::SetSessoes(std::make_unique<TSessoesDoCaixaBD>());
        // Records "mode session computer account": an opening on computer 1 gives "0 0 1 1", and
        // closing session 5 there gives "1 5 1 1".
        SessoesDoCaixa::SetDialogo([this](quint8 Modo, qint32 Sessao, qint32 Computador, qint32 Conta,
                                          SessoesDoCaixa::TMovimento &m) {
            dialogos << QStringLiteral("%1 %2 %3 %4").arg(Modo).arg(Sessao).arg(Computador).arg(Conta);
            // A cancelled dialog leaves m untouched; the call itself has already been recorded.
            if (!confirmar) return false;
            m = movimento;
            return true;
        });
        // Stands in for the position report with a short text such as "POSICAO 5 ABERTURA", which
        // can be looked for in the print, the table and the file. It can also throw, to break a
        // closing halfway.
        SessoesDoCaixa::SetPosicao([this](int, quint8, qint32 Sessao, TDateTime, bool Abertura) {
            if (falhaNaPosicao) throw Exception(QStringLiteral("falha depois da transferência"));
            return QStringLiteral("POSICAO %1 %2").arg(Sessao).arg(Abertura ? QStringLiteral("ABERTURA")
                                                                            : QStringLiteral("FECHAMENTO"));
        });
        // Only counts the request to end the program, so the test process goes on.
        SessoesDoCaixa::SetTermino([this] { ++terminos; });
        // Records the program followed by its arguments and reports success without starting a
        // process.
        SessoesDoCaixa::SetLancador([this](const QString &programa, const QStringList &argumentos) {
            lancamentos << (QStringList{programa} + argumentos);
            return true;
        });
        // A copy of the whole login state, since tests change the user, the network name and the
        // connection.
        sessao_ = Funcoes::InfoSessao();
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            // The hooks set in SetUp hold this and the clocks set by tests hold their locals, so
            // all are emptied before the fixture is destroyed.
            SessoesDoCaixa::SetDialogo({});
            SessoesDoCaixa::SetPosicao({});
            SessoesDoCaixa::SetTermino({});
            SessoesDoCaixa::SetLancador({});
            SessoesDoCaixa::SetRelogioLocal({});
            SessoesDoCaixa::SetRelogioDoServidor({});
            TDireitos::UserAccessHook = {};
            ImpressoraDoCaixa::SetSessoes(nullptr);
            Impressoras::SetMostraDocumento({});
            Impressoras::EsvaziaCache();
            esqueceOQueFoiLido();
            // Read before the assignment below overwrites them: the saved copy brings back the
            // user and the rest, while connection and computer keep their present values.
            const int conexao = Funcoes::InfoSessao().Sessao, computador = Funcoes::InfoSessao().Computador;
            Funcoes::InfoSessao() = sessao_;
            Funcoes::InfoSessao().Sessao = conexao;
            Funcoes::InfoSessao().Computador = computador;
            // Null means that the variable did not exist before, so it is removed instead of being
            // set to an empty text.
            if (dadosAnteriores_.isNull()) qunsetenv("XDG_DATA_HOME");
            else qputenv("XDG_DATA_HOME", dadosAnteriores_);
        }
        // Last, because the modules above have to let go of their kept statements while the base's
        // database is still there.
        SchemaDatabaseTest::TearDown();
    }
    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }
    // The record modules keep statements and answers of the database they last saw.
    static void esqueceOQueFoiLido()
    {
        // Called after the base rows are written and again in TearDown, so that one test's
        // database does not answer for the next one.
        FuncoesInfo::FinalizaFuncoesInfo();
        FuncoesGrava::FinalizaFuncoesGrava();
        FuncoesFinanceiras::FinalizaFuncoesFinanceiras();
    }

    qint64 valor(const QString &sql, const QVariantList &params = {})
    {
        const TSqlRows r = conn().Select(sql, params);
        // A query without rows gives -1, which cannot be mistaken for a count of 0.
        return r.rows.isEmpty() ? -1 : Funcoes::VarAsInteger(r.rows[0][0]);
    }
    QString texto(const QString &sql, const QVariantList &params = {})
    {
        // No row and an empty text both come back as an empty string.
        const TSqlRows r = conn().Select(sql, params);
        return r.rows.isEmpty() ? QString() : Funcoes::VarAsString(r.rows[0][0]);
    }
    static QString dinheiro(const QVariant &v)
    {
        // A null shows as "-", which keeps a value that was not counted apart from "0.00".
        return Funcoes::VarIsNull(v) ? QStringLiteral("-") : QString::number(Funcoes::VarAsFloat(v), 'f', 2);
    }
    // Shorthand for a query without parameters, mostly a COUNT; the literal goes through u8
    // because table and column names carry accents.
    qint64 conta(const char *sql) { return valor(u8(sql)); }
    // The rows of Sessões_Valores: "form initial final" per row, by form.
    QStringList valores(qint32 sessao)
    {
        // A row with form 1, 100.00 counted at opening and nothing yet at closing reads "1 100.00
        // -".
        QStringList r;
        for (const auto &row : conn().Select(u8("SELECT FormaDePagamento, ValorInicial, ValorFinal FROM "
                                                 "Sessões_Valores WHERE Sessão = :S ORDER BY FormaDePagamento"),
                                              {sessao})
                                   .rows)
            r << QStringLiteral("%1 %2 %3")
                     .arg(Funcoes::VarAsInteger(row[0]))
                     .arg(dinheiro(row[1]), dinheiro(row[2]));
        return r;
    }
    // The transfer's accounts: "nature account form value" in code order.
    QStringList contas()
    {
        // Nature -1 is money out and 1 is money in: "-1 2 1 100.00" takes 100.00 out of account 2
        // in form 1.
        QStringList r;
        for (const auto &row :
             conn().Select(u8("SELECT Natureza, ContaCorrente, FormaDePagamento, ValorDaConta FROM Contas ORDER BY "
                              "Código"))
                 .rows)
            r << QStringLiteral("%1 %2 %3 %4")
                     .arg(Funcoes::VarAsInteger(row[0]))
                     .arg(Funcoes::VarAsInteger(row[1]))
                     .arg(Funcoes::VarAsInteger(row[2]))
                     .arg(dinheiro(row[3]));
        return r;
    }
    // Opens a session on computer 1 as the dialog would and answers its code.
    qint32 abre(TCustomImpressoraDoCaixa &caixa, qint32 conta, TAImpPagamento linhas, bool imprimir = false)
    {
        // Starts from an empty answer, so a field set for an earlier session, such as
        // ReiniciarSistema, does not carry over. It has to be filled before ProcuraSessao, which
        // reaches the dialog hook that copies it.
        movimento = {};
        movimento.ContaCorrente = conta;
        movimento.Pagamentos = std::move(linhas);
        movimento.EmitirRelatorio = imprimir;
        // EXPECT and not ASSERT, because the fatal form can't be used in a function that returns a
        // value. Callers that depend on the session test the code themselves.
        EXPECT_TRUE(caixa.ProcuraSessao(true));
        return caixa.Sessao;
    }
    // The path lies under the XDG_DATA_HOME set in SetUp.
    QString pastaDeFechamentos() const { return dados_.path() + QStringLiteral("/GestaoBar/Fechamentos"); }
    QStringList arquivosDeFechamento() { return QDir(pastaDeFechamentos()).entryList(QDir::Files); }

    // By default the dialog is confirmed and the position report succeeds; a test changes these
    // flags for the path it needs.
    bool confirmar = true;
    bool falhaNaPosicao = false;
    SessoesDoCaixa::TMovimento movimento;
    QStringList dialogos, impressos;
    QList<QStringList> lancamentos;
    int terminos = 0;

private:
    QTemporaryDir dados_;
    QByteArray dadosAnteriores_;
    Funcoes::TInfoSessao sessao_;
};

// =============================================================================================
// Opening

TEST_P(Sessoes, OpeningWithoutAnAccountKeepsTheCountedValuesAndPrintsTheOpening)
{
    TImpressoraDoCaixa_MT caixa(1, 0, QStringLiteral("FILE:"), 1);
    // Account 0 means that the values are counted, not moved. The form 2 line is zero and so
    // leaves no row below.
    const qint32 sessao = abre(caixa, 0, {linha(1, "100.00"), linha(2, "0"), linha(3, "20.50")}, true);
    ASSERT_GT(sessao, 0);
    // Mode 0 is the opening, and the session is 0 because none exists yet.
    EXPECT_EQ(dialogos, QStringList{QStringLiteral("0 0 1 1")});
    EXPECT_EQ(valores(sessao), (QStringList{QStringLiteral("1 100.00 -"), QStringLiteral("3 20.50 -")}));
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Sessões_Conexões"), 1);
    // The session is linked to the login that opened it.
    EXPECT_EQ(valor(u8("SELECT Conexão FROM Sessões_Conexões")), Funcoes::InfoSessao().Sessao);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Lançamentos"), 0);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Sessões WHERE (Computador = 1) AND (DataDoEncerramento IS NULL)"), 1);
    // One document holds both the opening's title and the position text.
    ASSERT_EQ(impressos.size(), 1);
    EXPECT_TRUE(impressos[0].contains(u8("ABERTURA DO CAIXA"))) << impressos[0].toStdString();
    EXPECT_TRUE(impressos[0].contains(QStringLiteral("POSICAO %1 ABERTURA").arg(sessao))) << impressos[0].toStdString();
}

TEST_P(Sessoes, OpeningWithAnAccountMovesTheValuesThroughOneTransfer)
{
    TImpressoraDoCaixa_MT caixa(1, 0, QStringLiteral("FILE:"), 1);
    // Account 2, the safe, is where the money comes from. The zero line of form 3 yields no
    // accounts.
    const qint32 sessao = abre(caixa, 2, {linha(1, "100.00"), linha(2, "50.00"), linha(3, "0")});
    ASSERT_GT(sessao, 0);
    // The money is recorded by the transfer's accounts, so no counted values are kept beside it.
    EXPECT_TRUE(valores(sessao).isEmpty());
    ASSERT_EQ(conta("SELECT COUNT(*) FROM Lançamentos"), 1);
    EXPECT_EQ(valor(u8("SELECT Status FROM Lançamentos")), 256);
    EXPECT_EQ(texto(u8("SELECT Histórico FROM Lançamentos")), QStringLiteral("1.09"));
    // The source comes first, and the account codes are padded to three digits.
    EXPECT_EQ(texto(u8("SELECT Memorando FROM Lançamentos")), u8("C/C origem: 002 COFRE;C/C destino: 001 CAIXA 01"));
    // Each form makes a pair, out of account 2 and into account 1, and all pairs hang from the one
    // launch: two forms, four accounts.
    EXPECT_EQ(contas(), (QStringList{QStringLiteral("-1 2 1 100.00"), QStringLiteral("1 1 1 100.00"),
                                     QStringLiteral("-1 2 2 50.00"), QStringLiteral("1 1 2 50.00")}));
    // The register's side (the destination of a cash-in) carries this login.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Contas WHERE (ContaCorrente = 1) AND (ConexãoDoPagamento IS NOT NULL)"), 2);
    // The safe's side is not tied to the register's login.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Contas WHERE (ContaCorrente = 2) AND (ConexãoDoPagamento IS NOT NULL)"), 0);
    // The opening report was not asked for, so the one document is the transfer's voucher.
    ASSERT_EQ(impressos.size(), 1);
    EXPECT_TRUE(impressos[0].contains(QStringLiteral("SUPRIMENTO"))) << impressos[0].toStdString();
    EXPECT_TRUE(impressos[0].contains(u8("SAQUE    002 COFRE"))) << impressos[0].toStdString();
    EXPECT_TRUE(impressos[0].contains(u8("DEPOSITO 001 CAIXA 01"))) << impressos[0].toStdString();
}

TEST_P(Sessoes, ARegisterWithoutAnAccountOrACancelledDialogOpensNothing)
{
    // The two refusals differ in where they stop: a register with account 0 does not reach the
    // dialog, while a cancelled one has shown it once.
    struct Caso {
        const char *nome;
        qint32 conta;
        bool confirmar;
        int dialogos;
    } casos[] = {{"sem conta", 0, true, 0}, {"cancelado", 1, false, 1}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        dialogos.clear();
        confirmar = c.confirmar;
        TImpressoraDoCaixa_MT caixa(1, 0, QStringLiteral("FILE:"), c.conta);
        // There is money to store, so the empty tables below come from the refusal and not from a
        // lack of values.
        movimento.Pagamentos = {linha(1, "10.00")};
        EXPECT_FALSE(caixa.ProcuraSessao(true));
        EXPECT_EQ(caixa.Sessao, 0);
        EXPECT_EQ(dialogos.size(), c.dialogos);
        EXPECT_EQ(conta("SELECT COUNT(*) FROM Sessões"), 0);
        EXPECT_EQ(conta("SELECT COUNT(*) FROM Sessões_Valores"), 0);
    }
}

TEST_P(Sessoes, AnOpenSessionIsFoundAgainAndEachLoginLinkedOnce)
{
    // The printer object lives only inside the lambda, so the next one has to find the session in
    // the database.
    const qint32 sessao = [&] {
        TImpressoraDoCaixa_MT caixa(1, 0, QStringLiteral("FILE:"), 1);
        return abre(caixa, 0, {linha(1, "10.00")});
    }();
    dialogos.clear();
    // The program started again: the same login finds it without the dialog, a new one is linked.
    TImpressoraDoCaixa_MT caixa(1, 0, QStringLiteral("FILE:"), 1);
    EXPECT_TRUE(caixa.ProcuraSessao(true));
    EXPECT_EQ(caixa.Sessao, sessao);
    EXPECT_TRUE(dialogos.isEmpty());
    // The login was already linked at the opening, and finding the session again adds no second
    // row.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Sessões_Conexões"), 1);
    // RETURNING makes the INSERT answer with a row, so valor can read the new code from it.
    const qint32 nova = qint32(
        valor(u8("INSERT INTO Conexões (Código, Computador, DataDaInclusão) VALUES (900, 1, CURRENT_TIMESTAMP) "
                 "RETURNING Código")));
    Funcoes::InfoSessao().Sessao = nova;
    // Back to 0, as in a printer that has no session yet, so that the open one is looked for under
    // the new login.
    caixa.Sessao = 0;
    EXPECT_TRUE(caixa.ProcuraSessao(false));
    // The new login adds a link to the same session; the count of sessions stays at one.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Sessões_Conexões"), 2);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Sessões"), 1);
}

TEST_P(Sessoes, AServerClockAheadOfThisComputerWarnsOnceAtOpening)
{
    // One case on each side of the 20 minute limit that the message names.
    struct Caso {
        const char *nome;
        int minutos;
        int avisos;
    } casos[] = {{"25 minutos", 25, 1}, {"10 minutos", 10, 0}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Links and values go first because they refer to the sessions.
        conn().Execute(u8("DELETE FROM Sessões_Conexões"));
        conn().Execute(u8("DELETE FROM Sessões_Valores"));
        conn().Execute(u8("DELETE FROM Sessões"));
        boxes().clear();
        // Both clocks start from this one instant, so their difference is exactly the case's
        // minutes and the times in the message can be computed again below.
        const TDateTime agora = TDateTime::now();
        SessoesDoCaixa::SetRelogioLocal([agora] { return agora; });
        // A TDateTime counts days, and a day has 1440 minutes: 25 / 1440.0 is 25 minutes.
        SessoesDoCaixa::SetRelogioDoServidor([agora, c] { return agora + c.minutos / 1440.0; });
        TImpressoraDoCaixa_MT caixa(1, 0, QStringLiteral("FILE:"), 1);
        abre(caixa, 0, {linha(1, "10.00")});
        // Looking again with the session already open must not add a second warning to the count
        // below.
        EXPECT_TRUE(caixa.ProcuraSessao(true));
        ASSERT_EQ(boxes().shown().size(), c.avisos);
        if (c.avisos) {
            const QString f = QStringLiteral("dd/mm/yyyy hh:nn");
            // The first time is the server's, 25 minutes ahead, because it dates the opening; the
            // second is this computer's.
            EXPECT_EQ(boxes().last().text,
                      u8("Atenção, este caixa foi aberto em ") + Funcoes::FormatDateTime(f, agora + 25 / 1440.0)
                          + u8(".\r\nA diferença entre a data/hora deste computador ") + Funcoes::FormatDateTime(f, agora)
                          + u8(" e a data/hora do servidor é superior a 20 minutos.\r\n\r\nPor favor, verifique a "
                               "data/hora deste computador em relação ao servidor."));
        }
    }
}

// Two copies of the program on one register, both opening the cash at the same moment.
TEST(SessoesEstacao, AbreOCaixa)
{
    // The body runs only in the child processes that the next test starts; an ordinary run skips
    // it.
    if (!Station::Active()) GTEST_SKIP() << "only as a station process";
    StationSession sessao;
    Constantes::InitConstantes();
    ImpressoraDoCaixa::SetSessoes(std::make_unique<TSessoesDoCaixaBD>());
    // The child process does not pass through the fixture's SetUp, so it installs its own dialog
    // answer.
    SessoesDoCaixa::SetDialogo([](quint8, qint32, qint32, qint32, SessoesDoCaixa::TMovimento &m) {
        m.Pagamentos = {linha(1, "10.00")};
        return true;
    });
    TImpressoraDoCaixa_MT caixa(1, 0, QStringLiteral("MEM:"), 1);
    // Everything is prepared before the wait, so that what follows the start signal is the opening
    // itself and the two copies meet there.
    ASSERT_TRUE(Station::WaitForStart());
    try {
        // The parent looks for this mark in the output. A session that did not open prints -1,
        // which the parent's comparison rejects.
        std::cout << "RESULTADO=" << (caixa.ProcuraSessao(true) ? caixa.Sessao : -1) << std::endl;
    } catch (const Exception &e) {
        // A failure goes out under the same mark, so the parent's mismatch shows the message.
        std::cout << "RESULTADO=FALHOU " << qPrintable(e.message()) << std::endl;
    }
    SessoesDoCaixa::SetDialogo({});
    ImpressoraDoCaixa::SetSessoes(nullptr);
    FuncoesInfo::FinalizaFuncoesInfo();
}

TEST_P(Sessoes, TwoCopiesOpeningAtOnceLeaveOneSessionBothLinked)
{
    // Declared before the processes that receive its address, so it is destroyed after them.
    StationBarrier largada;
    std::vector<std::unique_ptr<StationProcess>> copias;
    for (int e = 1; e <= 2; ++e) {
        // The text has to match the suite and name of the station test above, and e tells the two
        // stations apart.
        copias.push_back(std::make_unique<StationProcess>(QStringLiteral("SessoesEstacao.AbreOCaixa"),
                                                          db().connectionString(), e, QMap<QString, QString>{},
                                                          &largada));
        copias.back()->Start();
    }
    // Both copies have to be waiting before they are let go; one starting early would open the
    // cash alone.
    ASSERT_TRUE(largada.Release(2));
    QStringList resultados;
    for (auto &c : copias) {
        // The output is read only after the process has finished.
        EXPECT_TRUE(c->Finish()) << qPrintable(c->Output());
        const qsizetype i = c->Output().indexOf(QStringLiteral("RESULTADO="));
        ASSERT_GE(i, 0) << qPrintable(c->Output());
        // Keeps the text from the mark to the end of its line, such as "RESULTADO=1", and drops
        // the rest of the test output.
        resultados << c->Output().mid(i).section(u'\n', 0, 0).trimmed();
    }
    // MIN gives a code to compare even if two sessions were made; the count below catches that
    // case.
    const qint64 sessao = conta("SELECT MIN(Código) FROM Sessões");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Sessões"), 1);
    // Both copies report the same code: the one that lost the race goes on with the winner's
    // session.
    EXPECT_EQ(resultados, QStringList(2, QStringLiteral("RESULTADO=%1").arg(sessao)));
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Sessões_Conexões"), 2);
    // Both dialogs gave a value, but only the opening that made the session stores its own.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Sessões_Valores"), 1);
}

// =============================================================================================
// Closing

TEST_P(Sessoes, ClosingStoresTheFinalValuesTheTextAndTheFile)
{
    TImpressoraDoCaixa_MT caixa(1, 0, QStringLiteral("FILE:"), 1);
    const qint32 sessao = abre(caixa, 0, {linha(1, "100.00"), linha(2, "30.00")});
    // From here on impressos holds only what the closing prints.
    impressos.clear();
    // The three lines meet the stored rows in different ways: form 1 has an initial value and gets
    // a final one, form 2 counts zero and keeps its final value null, and form 3 gets a new row
    // without an initial value.
    caixa.EncerraSessao(sessao, 0, true, {linha(1, "180.00"), linha(2, "0"), linha(3, "12.00")});
    EXPECT_EQ(valores(sessao), (QStringList{QStringLiteral("1 100.00 180.00"), QStringLiteral("2 30.00 -"),
                                            QStringLiteral("3 - 12.00")}));
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Sessões WHERE DataDoEncerramento IS NOT NULL"), 1);
    // The text stored with the session is the same one that the file holds further down.
    EXPECT_EQ(texto(u8("SELECT RelatórioDeEncerramento FROM Sessões")), QStringLiteral("POSICAO %1 FECHAMENTO").arg(sessao));
    ASSERT_EQ(impressos.size(), 1);
    EXPECT_TRUE(impressos[0].contains(u8("FECHAMENTO DO CAIXA"))) << impressos[0].toStdString();
    const QStringList arquivos = arquivosDeFechamento();
    ASSERT_EQ(arquivos.size(), 1);
    // 001 is the computer's code, not the account's: a session of computer 2, whose account is 3,
    // gives PSC002.
    EXPECT_TRUE(arquivos[0].startsWith(QStringLiteral("PSC001"))) << arquivos[0].toStdString();
    // The time in the name is not known here, so only the length is compared: 6 characters, 14
    // digits and ".txt" make 24.
    EXPECT_EQ(arquivos[0].size(), QStringLiteral("PSC001yyyymmddhhnnss.txt").size());
    const QString caminho = pastaDeFechamentos() + QStringLiteral("/") + arquivos[0];
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("POSICAO %1 FECHAMENTO").arg(sessao));
    // Neither the group nor others may read or write the file.
    EXPECT_EQ(f.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);
}

// A branch (a unit's replica, or a sub-replica of the head office's unit) sends its movement
// once a session is closed; the head office and a database outside any replication do not.
TEST_P(Sessoes, ClosingASessionAtABranchOpensTheReplicationExport)
{
    // The unit of the "filial" case has to exist before a replication row names it.
    conn().Execute(u8("INSERT INTO Unidades (Código, Nome) VALUES (3, 'LOJA 3')"));
    // Unit 1 exports only with a publication, unit 3 exports even without one, and no own row at
    // all means no export.
    const struct {
        const char *nome;
        int unidade, publicacao;   // the own row; unit 0: none
        bool exporta;
    } casos[] = {{"sem replicação", 0, 0, false}, {"matriz", 1, 0, false}, {"filial", 3, 0, true}, {"sub-réplica da matriz", 1, 2, true}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        // Leaves at most one row, the one of the present case.
        conn().Execute(u8("DELETE FROM Replicações"));
        if (c.unidade > 0)
            conn().Execute(u8("INSERT INTO Replicações (Unidade, Publicação, Status) VALUES (:U, :P, 4)"), {c.unidade, c.publicacao});
        // Asked again after the table changed, so that the case is not judged by the row of the
        // one before; the end of the test does the same with the table empty.
        Funcoes::Unidade_Replicacao(true);
        int exportacoes = 0;
        SessoesDoCaixa::SetExportacao([&] { ++exportacoes; });
        TImpressoraDoCaixa_MT caixa(1, 0, QStringLiteral("FILE:"), 1);
        const qint32 sessao = abre(caixa, 0, {linha(1, "100.00")});
        caixa.EncerraSessao(sessao, 0, false, {linha(1, "100.00")});
        // The hook refers to a local of this loop pass, so it is removed before that local goes
        // out of scope.
        SessoesDoCaixa::SetExportacao({});
        EXPECT_EQ(exportacoes, c.exporta ? 1 : 0);
        caixa.Sessao = 0;
    }
    conn().Execute(u8("DELETE FROM Replicações"));
    Funcoes::Unidade_Replicacao(true);
}

TEST_P(Sessoes, ASessionClosedElsewhereIsNotClosedAgainNorItsMoneyMoved)
{
    // The first closing comes either from the same printer object or from behind its back, through
    // the database alone.
    struct Caso {
        const char *nome;
        bool outraConexao;   // the other closing comes from another workstation's connection
    } casos[] = {{"segundo fechamento", false}, {"fechado por outra estação", true}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        TImpressoraDoCaixa_MT caixa(1, 0, QStringLiteral("FILE:"), 1);
        const qint32 sessao = abre(caixa, 0, {linha(1, "100.00")});
        if (c.outraConexao) {
            // A second connection stands for the other workstation; the printer object gets no
            // notice of its update.
            auto outra = db().connect();
            outra->Execute(u8("UPDATE Sessões SET DataDoEncerramento = CURRENT_TIMESTAMP WHERE Código = :S"), {sessao});
        } else {
            // This closing does move money to account 2, so the counts are taken after it instead
            // of being expected to be zero.
            caixa.EncerraSessao(sessao, 2, false, {linha(1, "100.00")});
        }
        const qint64 lancamentos = conta("SELECT COUNT(*) FROM Lançamentos");
        const qint64 contasAntes = conta("SELECT COUNT(*) FROM Contas");
        impressos.clear();
        // The same closing again, asking for a transfer and a print, neither of which may happen.
        const QString falha = MessageOf([&] { caixa.EncerraSessao(sessao, 2, true, {linha(1, "100.00")}); });
        // The closing looks for a session that is still open, and for one already closed it fails
        // with this message.
        EXPECT_TRUE(falha.contains(u8("*Registro não encontrado.\r\n"))) << falha.toStdString();
        EXPECT_EQ(conta("SELECT COUNT(*) FROM Lançamentos"), lancamentos);
        EXPECT_EQ(conta("SELECT COUNT(*) FROM Contas"), contasAntes);
        EXPECT_TRUE(impressos.isEmpty());
        // The failed closing must not leave its transaction open, or the next case would run
        // inside it.
        EXPECT_FALSE(DataBase::TransactionDepth() > 0);
        caixa.Sessao = 0;
    }
}

TEST_P(Sessoes, AFailureAfterTheTransferLeavesNothingWritten)
{
    TImpressoraDoCaixa_MT caixa(1, 0, QStringLiteral("FILE:"), 1);
    const qint32 sessao = abre(caixa, 0, {linha(1, "100.00")});
    impressos.clear();
    // The position hook now throws while the closing is under way, and the empty tables below show
    // that the transfer was undone with it.
    falhaNaPosicao = true;
    EXPECT_EQ(MessageOf([&] { caixa.EncerraSessao(sessao, 2, true, {linha(1, "150.00")}); }),
              QStringLiteral("falha depois da transferência"));
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Lançamentos"), 0);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Contas"), 0);
    // The session stays open, so the operator can close it again.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Sessões WHERE DataDoEncerramento IS NULL"), 1);
    EXPECT_TRUE(impressos.isEmpty());
    // Neither a voucher nor a file may speak of a closing that was rolled back.
    EXPECT_TRUE(arquivosDeFechamento().isEmpty());
    // Once the failure is gone the same closing goes through, with one transfer.
    falhaNaPosicao = false;
    caixa.EncerraSessao(sessao, 2, false, {linha(1, "150.00")});
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Lançamentos"), 1);
    // The reverse of an opening: out of the register's account 1 and into the safe, account 2.
    EXPECT_EQ(contas(), (QStringList{QStringLiteral("-1 1 1 150.00"), QStringLiteral("1 2 1 150.00")}));
    // The closing report was not asked for, so this document is the transfer's voucher, titled as
    // a withdrawal from the register.
    ASSERT_EQ(impressos.size(), 1);
    EXPECT_TRUE(impressos[0].contains(QStringLiteral("SANGRIA"))) << impressos[0].toStdString();
}

TEST_P(Sessoes, AnotherRegistersSessionMovesThatRegistersAccount)
{
    // Written directly, since no printer of computer 2 takes part in this test.
    conn().Execute(u8("INSERT INTO Sessões (DataDaInclusão, DataDeEdição, Status, Computador) VALUES "
                      "(CURRENT_TIMESTAMP, CURRENT_TIMESTAMP, 0, 2)"));
    const qint32 sessao = qint32(conta("SELECT MAX(Código) FROM Sessões"));
    struct Caso {
        const char *nome;
        bool comImpressora;   // closed from register 1, else from a workstation without a cash printer
    } casos[] = {{"sem impressora do caixa", false}, {"de outro caixa", true}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // The first case closes the session, so it is opened again for the second one.
        conn().Execute(u8("UPDATE Sessões SET DataDoEncerramento = NULL WHERE Código = :S"), {sessao});
        // The accounts of the case before would otherwise appear in the list compared below.
        conn().Execute(u8("DELETE FROM Contas"));
        impressos.clear();
        if (c.comImpressora) {
            TImpressoraDoCaixa_MT caixa(1, 0, QStringLiteral("FILE:"), 1);
            caixa.EncerraSessao(sessao, 2, true, {linha(1, "40.00")});
        } else {
            // The case stands for a workstation without a cash printer, so none may be registered
            // while the free function runs.
            ASSERT_EQ(ImpressoraDoCaixa::Global(), nullptr);
            SessoesDoCaixa::EncerraSessao(sessao, 2, true, {linha(1, "40.00")});
        }
        // The money leaves account 3, which belongs to computer 2's register, and not account 1 of
        // the printer that does the closing.
        EXPECT_EQ(contas(), (QStringList{QStringLiteral("-1 3 1 40.00"), QStringLiteral("1 2 1 40.00")}));
        EXPECT_EQ(conta("SELECT COUNT(*) FROM Sessões WHERE DataDoEncerramento IS NOT NULL"), 1);
        // At least one and not an exact count, because both cases write to the same folder.
        EXPECT_TRUE(arquivosDeFechamento().filter(QStringLiteral("PSC002")).size() >= 1);
        // The report was asked for in both cases, but only the one with a cash printer has
        // somewhere to print it.
        EXPECT_EQ(impressos.isEmpty(), !c.comImpressora);
    }
}

TEST_P(Sessoes, TheOperatorsClosingEndsTheProgramAndRestartsItWithoutAPassword)
{
    // The restart needs both a yes from the caller and a yes in the dialog; either one alone ends
    // the program without starting it again.
    struct Caso {
        const char *nome;
        bool reiniciar, reiniciarNoDialogo;
        int lancamentos;
    } casos[] = {{"reinicia", true, true, 1}, {"dialogo não", true, false, 0}, {"menu não", false, true, 0}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        lancamentos.clear();
        terminos = 0;
        TImpressoraDoCaixa_MT caixa(1, 0, QStringLiteral("FILE:"), 1);
        const qint32 sessao = abre(caixa, 0, {linha(1, "10.00")});
        // Set after abre, which empties movimento; the closing's dialog takes the same answer.
        movimento.ReiniciarSistema = c.reiniciarNoDialogo;
        Funcoes::InfoSessao().TrocaUsuario(QStringLiteral("1"), QStringLiteral("ADMIN"), 1);
        Funcoes::InfoSessao().NomeDaRede = QStringLiteral("CAIXA1");
        // The count of one-time logins below is then this case's alone.
        conn().Execute(QStringLiteral("DELETE FROM EntradasDeUmaVez"));
        dialogos.clear();
        caixa.FechaOCaixa(c.reiniciar);
        // Mode 1 is the closing, and the dialog is told the session, computer 1 and account 1.
        EXPECT_EQ(dialogos, QStringList{QStringLiteral("1 %1 1 1").arg(sessao)});
        EXPECT_EQ(caixa.Sessao, 0);
        // The program ends once in each case, whether or not it is started again.
        EXPECT_EQ(terminos, 1);
        EXPECT_EQ(conta("SELECT COUNT(*) FROM Sessões WHERE DataDoEncerramento IS NULL"), 0);
        ASSERT_EQ(lancamentos.size(), c.lancamentos);
        if (c.lancamentos) {
            const QStringList l = lancamentos[0];
            ASSERT_EQ(l.size(), 3);
            EXPECT_EQ(l.mid(0, 2), (QStringList{QCoreApplication::applicationFilePath(), u8("/C:ESTAÇÃO 1")}));
            // The user goes over as a one-time login in a file only he reads.
            ASSERT_TRUE(l[2].startsWith(QStringLiteral("/T:")));
            // What follows the three characters "/T:" is the path of the file.
            const QString arquivo = l[2].mid(3);
            EXPECT_TRUE(arquivo.startsWith(QString::fromUtf8(qgetenv("XDG_DATA_HOME")))) << arquivo.toStdString();
            EXPECT_FALSE(QFile::permissions(arquivo)
                         & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther));
            EXPECT_EQ(conta("SELECT COUNT(*) FROM EntradasDeUmaVez"), 1);
            // The command line carries neither /P: nor /U:; the one-time login is what brings the
            // user over.
            for (const QString &a : l) {
                EXPECT_FALSE(a.startsWith(QStringLiteral("/P:"))) << a.toStdString();
                EXPECT_FALSE(a.startsWith(QStringLiteral("/U:"))) << a.toStdString();
            }
        }
    }
}

// =============================================================================================
// The daily closing

TEST_P(Sessoes, ASessionFromYesterdayIsQuestionedOnlyAfterTheBusinessDayBegins)
{
    const TDateTime hoje = TDateTime::today();
    // Yesterday at 22:00, since one day is 1 and hours are fractions of it.
    const TDateTime abertura = hoje - 1 + 22.0 / 24;
    // Grants just the right to close the cash and refuses the others.
    TDireitos::UserAccessHook = [](const QString &opcao, const QString &) {
        return opcao == QStringLiteral("meArqCxaFecharOCaixa");
    };
    const QString f = QStringLiteral("dd/mm/yyyy hh:nn");
    // The issue date in the message is the opening day at its last minute: 23 * 60 + 59 = 1439
    // minutes, over 1440 for the day.
    const QString inicio = u8("Atenção,\nO caixa foi aberto em ") + Funcoes::FormatDateTime(f, abertura)
                           + u8(".\nOs lançamentos terão a data de emissão em ")
                           + Funcoes::FormatDateTime(f, abertura.datePart() + (23 * 60 + 59) / 1440.0) + u8(".\n \n");
    // The steps share one printer, so their order matters. After a yes at 7.01 the question stays
    // away 2 seconds later and is back 6 seconds after that answer. The offer has no such pause:
    // at 7.02 it is made twice in a row. A no stops the operation only when the question was
    // whether to continue; refusing the offer lets it go on.
    struct Passo {
        const char *nome;
        double horas;          // the local clock, hours after today's midnight
        bool oferecer;
        int resposta;          // 0: no box expected
        bool interrompe;
        QString pergunta;
    } passos[] = {
        {"antes das 7", 6.99, false, 0, false, {}},
        {"depois das 7", 7.01, false, Funcoes::IDYES, false, u8("Você deseja continuar?")},
        {"2 s depois", 7.01 + 2.0 / 3600, false, 0, false, {}},
        {"4 s depois, não", 7.01 + 6.0 / 3600, false, Funcoes::IDNO, true, u8("Você deseja continuar?")},
        {"com a oferta, não", 7.02, true, Funcoes::IDNO, false, u8("Você deseja encerrá-lo agora?")},
        {"com a oferta logo depois", 7.02, true, Funcoes::IDNO, false, u8("Você deseja encerrá-lo agora?")},
    };
    TImpressoraDoCaixa_MT caixa(1, 0, QStringLiteral("FILE:"), 1);
    // Session and opening time are set by hand; no row is needed, because no step here closes the
    // session.
    caixa.Sessao = 1;
    caixa.AberturaDaSessao = abertura;
    for (const Passo &p : passos) {
        SCOPED_TRACE(p.nome);
        boxes().clear();
        // Hours become a fraction of a day: 7.01 is 07:00:36, just past the start of the business
        // day at 7.
        SessoesDoCaixa::SetRelogioLocal([&] { return hoje + p.horas / 24; });
        // An answer is queued only when a box is expected.
        if (p.resposta) boxes().answer(p.resposta);
        bool interrompeu = false;
        try {
            caixa.VerificaFechamentoDiario(p.oferecer);
        } catch (const EAbort &) {
            // EAbort is how the check stops the operation that called it; it is caught here to be
            // compared with the step.
            interrompeu = true;
        }
        EXPECT_EQ(interrompeu, p.interrompe);
        ASSERT_EQ(boxes().shown().size(), p.resposta ? 1 : 0);
        if (p.resposta) {
            EXPECT_EQ(boxes().last().text, inicio + p.pergunta);
            // The default button follows the question: yes for closing now, no for carrying on
            // with yesterday's cash.
            EXPECT_EQ(Funcoes::DefaultAnswer(boxes().last().flags), p.oferecer ? Funcoes::IDYES : Funcoes::IDNO);
        }
    }
}

TEST_P(Sessoes, TheDailyClosingOfferClosesTheCashAndStopsTheOperation)
{
    TDireitos::UserAccessHook = [](const QString &, const QString &) { return true; };
    TImpressoraDoCaixa_MT caixa(1, 0, QStringLiteral("FILE:"), 1);
    // A real session this time, because the yes below closes it in the database.
    const qint32 sessao = abre(caixa, 0, {linha(1, "10.00")});
    // Only the printer's copy of the opening time moves to yesterday at 22:00; the stored row
    // keeps its own.
    caixa.AberturaDaSessao = TDateTime::today() - 1 + 22.0 / 24;
    // 08:00, after the business day has begun.
    SessoesDoCaixa::SetRelogioLocal([] { return TDateTime::today() + 8.0 / 24; });
    boxes().answer(Funcoes::IDYES);
    // Even after a successful closing the operation is aborted, since the session it would have
    // written to is gone.
    EXPECT_THROW(caixa.VerificaFechamentoDiario(true), EAbort);
    EXPECT_EQ(caixa.Sessao, 0);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Sessões WHERE DataDoEncerramento IS NOT NULL"), 1);
    EXPECT_EQ(valor(u8("SELECT Código FROM Sessões")), sessao);
    // A closing through the offer ends the program too, as one through the menu does.
    EXPECT_EQ(terminos, 1);
}

// =============================================================================================
// Transfers

TEST_P(Sessoes, ATransferPrintsItsVoucherWithTheKindsTitle)
{
    // The nature only picks the title here; the accounts passed are the same in the three cases.
    struct Caso {
        qint16 natureza;
        const char *titulo;
    } casos[] = {{-1, "SANGRIA"}, {+1, "SUPRIMENTO"}, {0, "TRANFERENCIA DE VALORES"}};
    TImpressoraDoCaixa_MT caixa(1, 0, QStringLiteral("FILE:;COLUNAS=40"), 1);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.titulo);
        impressos.clear();
        // Just the first line moves money: form 2 has no value and the third line has no form.
        caixa.TransfereValores(c.natureza, 1, {linha(1, "1234.50"), linha(2, "0"), linha(0, "9.00")}, 2, 1);
        ASSERT_EQ(impressos.size(), 1);
        EXPECT_TRUE(impressos[0].contains(u8(c.titulo))) << impressos[0].toStdString();
    }
    // Three transfers with one valid line each make three launches and, with two sides each, six
    // accounts.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Lançamentos"), 3);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Contas"), 6);
    // Nothing to move: no launch, no voucher. (The printer writes without accents.)
    impressos.clear();
    // One line lacks a value and the other a form, so nothing is left to transfer.
    caixa.TransfereValores(-1, 1, {linha(1, "0"), linha(0, "5.00")}, 2, 1);
    EXPECT_TRUE(impressos.isEmpty());
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Lançamentos"), 3);
}

TEST(TextoDaTransferencia, LinesOfTheVoucher)
{
    const TDateTime data = TDateTime::encode(2009, 3, 5, 14, 30, 15);
    // Builds the text from its arguments alone, so the test needs no database. The two lists are
    // the accounts taken out and those paid in, each with its code, value and form.
    const QString texto = SessoesDoCaixa::TextoDaTransferencia(
        40, 1234567, data, Currency::fromString(QStringLiteral("1300.50")), 1, u8("CAIXA 01"),
        {{10001, Currency::fromString(QStringLiteral("1300.50")), u8("DINHEIRO")}}, 2, u8("COFRE"),
        {{10002, Currency::fromString(QStringLiteral("1300.50")), u8("DINHEIRO")}});
    // The seconds are dropped from the date, and the accents are still there; they are lost only
    // in the printed document. The signature line is 10 blanks and 30 underscores, which fills the
    // 40 columns.
    const QStringList esperado{
        u8("Lançamento.: 1.234.567"),
        u8("Data.......: 05/03/2009 14:30"),
        u8("Valor Total:     1.300,50"),
        u8("SAQUE    001 CAIXA 01"),
        u8("Conta......: 10.001"),
        u8("Valor......:     1.300,50 DINHEIRO"),
        u8("DEPÓSITO 002 COFRE"),
        u8("Conta......: 10.002"),
        u8("Valor......:     1.300,50 DINHEIRO"),
        QStringLiteral(" "), QStringLiteral(" "), QStringLiteral(" "), QStringLiteral(" "),
        QStringLiteral("          ______________________________"),
        u8("                   RESPONSÁVEL          "),
    };
    // Splitting at each line break also shows that the text does not end with one, which would add
    // an empty entry.
    EXPECT_EQ(texto.split(QStringLiteral("\r\n")), esperado);
}

// Runs the TEST_P cases above; the plain TESTs of this file do not depend on it.
INSTANTIATE_ENGINES(Sessoes);

TEST(SessoesDoCaixa, InstallsAsTheCashPrintersSessions)
{
    ImpressoraDoCaixa::SetSessoes(std::make_unique<TSessoesDoCaixaBD>());
    // The cast is made on the address, so sessions of another type give a null pointer instead of
    // an exception.
    EXPECT_NE(dynamic_cast<TSessoesDoCaixaBD *>(&ImpressoraDoCaixa::Sessoes()), nullptr);
    // The installed object is global, so it is removed for the tests that follow.
    ImpressoraDoCaixa::SetSessoes(nullptr);
}
