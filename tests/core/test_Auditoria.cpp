// The audit routine every subsystem writes its audit rows with.

#include "SchemaDatabase.h"
#include "TestHelpers.h"
#include "Texto.h"
#include "core/config/FuncoesArquivos.h"
#include "core/db/Auditoria.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"

#include <gtest/gtest.h>

namespace {

// Checks dm::NovaAuditagem by calling it and reading back the single row it leaves in Auditoria:
// who acted, the session, the place, the procedure and the message. SetUp prepares a logged-in
// user, other people to be named and a fixed clock, which the tests compare against. TearDown
// undoes the clock and the session, since both live outside the fixture and would reach later
// tests. The last test renames the audit table to see that a failed audit row takes the caller's
// work with it.
class AuditoriaDb : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that call, so it has to be
        // checked here before conn() is used.
        if (IsSkipped() || HasFatalFailure()) return;
        for (const auto &[codigo, nome] : {std::pair{10, "MARIA"}, std::pair{11, "JOÃO D'ÁVILA"}})
            conn().Execute(q("INSERT INTO Fornecedores (Código, Nome, Ativo, Usuário) VALUES (:C, :N, 1, 1)"),
                           {codigo, q(nome)});
        // Same table but Usuário = 0, so the name exists and still must not count as a user.
        conn().Execute(q("INSERT INTO Fornecedores (Código, Nome, Ativo, Usuário) VALUES (12, 'FORNECEDOR', 1, 0)"));
        // Copied before TrocaUsuario changes the shared session; TearDown writes this copy back.
        sessao_ = Funcoes::InfoSessao();
        Funcoes::InfoSessao().TrocaUsuario(q("10"), q("MARIA"), 3);
        // A fixed time lets DataDaInclusão be compared for equality instead of within a tolerance.
        DataBase::SetServerClock([] { return TDateTime::encode(2026, 12, 14, 21, 30, 0); });
    }
    void TearDown() override
    {
        DataBase::SetServerClock({});
        if (!IsSkipped()) Funcoes::InfoSessao() = sessao_;
        SchemaDatabaseTest::TearDown();
    }
    Funcoes::TInfoSessao sessao_;
};

} // namespace

TEST_P(AuditoriaDb, OneRowPerCallNamingTheActingUserOnlyWhenAnotherOne)
{
    // One call and the row it must leave: usuario is the name passed in, usuarioGravado the code
    // expected in the Usuário column.
    struct Caso {
        const char *usuario;
        const char *motivo;
        int sessao;
        QVariant usuarioGravado;   // Null: the logged-in user
        const char *mensagem;
    };
    // With code 10, MARIA, logged in, only JOÃO D'ÁVILA is both a user and someone else, so only
    // that case stores a code, 11. The quote in the name also has to survive the look-up.
    const Caso casos[] = {
        {"", "", 0, Funcoes::VarNull(), "Mensagem com 'aspas' e \\ barra"},
        {"MARIA", "", 7, Funcoes::VarNull(), "Mensagem com 'aspas' e \\ barra"},
        {"JOÃO D'ÁVILA", "conferido no caixa", 7, 11, "Mensagem com 'aspas' e \\ barra\nMotivo: conferido no caixa"},
        {"NINGUÉM", "", 7, Funcoes::VarNull(), "Mensagem com 'aspas' e \\ barra"},
        {"FORNECEDOR", "", 7, Funcoes::VarNull(), "Mensagem com 'aspas' e \\ barra"},   // not a user
    };
    for (const Caso &c : casos) {
        Funcoes::InfoSessao().Sessao = c.sessao;
        // Emptying the table lets the SELECT go without a WHERE and makes the count of one row
        // mean one row per call.
        conn().Execute(q("DELETE FROM Auditoria"));
        dm::NovaAuditagem(q("Lançamentos"), q("Exclusão"), q("Mensagem com 'aspas' e \\ barra"), q(c.usuario), q(c.motivo));
        const TSqlRows r = conn().Select(
            q("SELECT DataDaInclusão, Status, Usuário, Conexão, Local2, Procedimento2, Mensagem FROM Auditoria"));
        ASSERT_EQ(r.rows.size(), 1) << c.usuario;
        const auto &row = r.rows.first();
        EXPECT_EQ(Funcoes::VarAsDateTime(row[0]), TDateTime::encode(2026, 12, 14, 21, 30, 0)) << c.usuario;
        EXPECT_EQ(row[1].toInt(), 0);
        EXPECT_EQ(Funcoes::VarIsNull(row[2]), Funcoes::VarIsNull(c.usuarioGravado)) << c.usuario;
        if (!Funcoes::VarIsNull(c.usuarioGravado)) {
            EXPECT_EQ(row[2].toInt(), c.usuarioGravado.toInt());
        }
        // Session 0 must be stored as a null Conexão, while 7 must give a value.
        EXPECT_EQ(Funcoes::VarIsNull(row[3]), c.sessao == 0) << c.usuario;
        EXPECT_EQ(row[4].toString(), q("Lançamentos"));
        EXPECT_EQ(row[5].toString(), q("Exclusão"));
        EXPECT_EQ(row[6].toString(), q(c.mensagem));
    }
    // A reason without a message is the reason's line alone.
    conn().Execute(q("DELETE FROM Auditoria"));
    // With no message there must be no line break before "Motivo:".
    dm::NovaAuditagem(q("Caixa"), q("Sangria"), QString(), QString(), q("troco"));
    EXPECT_EQ(DataBase::ResultQuery(q("SELECT Mensagem FROM Auditoria")).toString(), q("Motivo: troco"));
}

TEST_P(AuditoriaDb, TextsAreStoredIntact)
{
    const struct {
        const char *local;
        const char *procedimento;
        const char *mensagem;
        const char *motivo;
        const char *gravada;
    } casos[] = {
        {"Contas", "Cancelamento de Baixa", "Conta 12 de O'Brien", "", "Conta 12 de O'Brien"},
        {"Lançamentos", "Exclusão", "linha 1\r\nlinha 2\n\tfim", "pedido d'O'Brien\nconferido",
         "linha 1\r\nlinha 2\n\tfim\nMotivo: pedido d'O'Brien\nconferido"},
        {"Pedidos_Produtos", "Reajuste", "100% de 50_%; DROP TABLE Auditoria; --", "", "100% de 50_%; DROP TABLE Auditoria; --"},
        {"Caixa", "Sangria", "", "r", "Motivo: r"},
    };
    for (const auto &c : casos) {
        conn().Execute(q("DELETE FROM Auditoria"));
        dm::NovaAuditagem(q(c.local), q(c.procedimento), q(c.mensagem), QString(), q(c.motivo));
        // Three columns come back as a list, whose size is checked before it is indexed.
        const QVariantList row = DataBase::ResultQuery(q("SELECT Local2, Procedimento2, Mensagem FROM Auditoria")).toList();
        ASSERT_EQ(row.size(), 3) << c.procedimento;
        EXPECT_EQ(row[0].toString(), q(c.local));
        EXPECT_EQ(row[1].toString(), q(c.procedimento));
        EXPECT_EQ(row[2].toString(), q(c.gravada)) << c.procedimento;
    }
}

TEST_P(AuditoriaDb, AFailingInsertFailsTheCallersTransaction)
{
    // The operation that asked for the row wrote first; the audit table is gone.
    conn().Execute(q("ALTER TABLE Auditoria RENAME TO AuditoriaAntiga"));
    bool falhou = false;
    try {
        // Declared inside the try so that the exception destroys it before the catch runs; leaving
        // without Commit is what undoes the insert of supplier 20.
        DataBase::TTransacao t;
        DataBase::SQLExec(q("INSERT INTO Fornecedores (Código, Nome, Ativo, Usuário) VALUES (20, 'NOVO', 1, 0)"));
        dm::NovaAuditagem(q("Fornecedores"), q("Inclusão"), q("NOVO"));
        t.Commit();
    } catch (const Exception &) {
        falhou = true;
    }
    EXPECT_TRUE(falhou);
    EXPECT_EQ(DataBase::ResultQuery(q("SELECT COUNT(*) FROM Fornecedores WHERE Código = 20")).toInt(), 0);
    // A depth above zero would mean the abandoned transaction was still open for whatever runs
    // next.
    EXPECT_EQ(DataBase::TransactionDepth(), 0);
}

INSTANTIATE_ENGINES(AuditoriaDb);
