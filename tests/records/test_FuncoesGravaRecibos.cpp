// Receipts and their account links on a real database: the Null rules, the key the insert
// returns, numbering without an identity, the delete, and the links' nested transaction.

#include "RecordsDatabase.h"
#include "SchemaDatabase.h"
#include "TestHelpers.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/values/Currency.h"
#include "core/values/Exception.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"
#include "records/FuncoesGrava.h"
#include "records/FuncoesGravaComum.h"

#include <gtest/gtest.h>

using namespace FuncoesGrava;

namespace {

// Reads the column back from the table by Código, so the checks compare what was stored and not
// what the record in memory still holds.
QVariant colunaDoRecibo(qint32 recibo, const QString &nome)
{
    return DataBase::LookupQuery(QStringLiteral("Recibos"), QStringLiteral("Código"), recibo, nome);
}

// Codigo and Memorando stay at their defaults: the insert supplies the number, the Null check
// needs the empty memo, and the "Recibo não informado" cases need a receipt without a number.
TInfoRecibo recibo(const char *favorecido)
{
    TInfoRecibo r;
    r.Natureza = 1;
    r.Unidade = 1;
    r.DataDePagamento = TDateTime(45000.25);
    r.ValorPago = Currency::fromString(QStringLiteral("12,34"));
    r.Favorecido = QString::fromUtf8(favorecido);
    return r;
}

} // namespace

// Gives each test one Lançamento with two Contas under it. Their keys are kept in contas_, so that
// links point to existing accounts and one receipt can be linked twice.
class FuncoesGravaRecibosDb : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function only. Without this
        // line the inserts below would run although the database was never prepared.
        if (IsSkipped() || HasFatalFailure()) return;
        const qint64 lancamento = DataBase::InsertReturningID(
            QStringLiteral("INSERT INTO Lançamentos (Unidade, Tipo) VALUES (1, 0)"), {}, QStringLiteral("Código"));
        // The loop variable is a reference, so the returned keys land in contas_ itself. A copy
        // would leave both elements at 0.
        for (qint32 &conta : contas_)
            conta = qint32(DataBase::InsertReturningID(
                QStringLiteral("INSERT INTO Contas (Lançamento, Natureza) VALUES (:L, 1)"), lancamento,
                QStringLiteral("Código")));
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the records code is finalized before the base
        // fixture takes its database down. GoogleTest calls TearDown after a skipped SetUp too, so
        // this call can come with nothing to finalize.
        FinalizaFuncoesGrava();
        SchemaDatabaseTest::TearDown();
    }
    qint32 contas_[2] = {};
};

TEST_P(FuncoesGravaRecibosDb, InsertAndUpdateFollowTheNullRulesAndTheReturnedKey)
{
    // Another station's receipt with a higher number: a table-wide last identity would name it.
    conn().Execute(QStringLiteral("INSERT INTO Recibos (Código, Unidade) VALUES (5000, 1)"));
    // This name has 48 characters and the column takes 40, so the stored text ends at the first
    // letter of the last word.
    TInfoRecibo r = recibo("FULANO DE TAL DA SILVA SAURO E MAIS UM SOBRENOME");
    r.Codigo = 0;
    SetRecibo(1, r);
    // ASSERT, because the look-ups below use this number; without it they would only repeat the
    // same failure.
    ASSERT_GT(r.Codigo, 0);
    EXPECT_NE(r.Codigo, 5000);
    EXPECT_EQ(Funcoes::VarAsString(colunaDoRecibo(r.Codigo, QStringLiteral("Favorecido"))), r.Favorecido.left(40));
    EXPECT_TRUE(Funcoes::VarIsNull(colunaDoRecibo(r.Codigo, QStringLiteral("Memorando"))));
    EXPECT_EQ(Funcoes::VarAsCurrency(colunaDoRecibo(r.Codigo, QStringLiteral("ValorPago"))), r.ValorPago);
    EXPECT_EQ(Funcoes::VarAsInteger(colunaDoRecibo(r.Codigo, QStringLiteral("Status"))), 0);
    EXPECT_EQ(Funcoes::VarAsInteger(colunaDoRecibo(r.Codigo, QStringLiteral("Conexão"))), Funcoes::InfoSessao().Sessao);
    EXPECT_FALSE(Funcoes::VarIsNull(colunaDoRecibo(r.Codigo, QStringLiteral("DataDaInclusão"))));

    // Same record, now through procedure 2. The memo goes from Null to a text, the date from a
    // value to Null, and -1 must be kept as a real value, not taken for an empty one.
    r.Memorando = QStringLiteral("REFERENTE À CONTA 1");
    r.DataDePagamento = TDateTime();
    r.Natureza = -1;
    SetRecibo(2, r);
    EXPECT_EQ(Funcoes::VarAsString(colunaDoRecibo(r.Codigo, QStringLiteral("Memorando"))), r.Memorando);
    EXPECT_TRUE(Funcoes::VarIsNull(colunaDoRecibo(r.Codigo, QStringLiteral("DataDePagamento"))));
    EXPECT_EQ(Funcoes::VarAsInteger(colunaDoRecibo(r.Codigo, QStringLiteral("Natureza"))), -1);
    // Receipt 5000 was inserted without a Natureza. Reading 0 here shows that the update kept to
    // the row of r.Codigo; an update without that condition would have left -1.
    EXPECT_EQ(Funcoes::VarAsInteger(colunaDoRecibo(5000, QStringLiteral("Natureza"))), 0);

    TInfoRecibo semNumero = recibo("X");
    // The procedures are 1 insert, 2 update and 3 delete, so 0 and 4 are the nearest values on
    // either side of the range.
    for (const int p : {0, 4})
        EXPECT_TRUE(MessageOf<EAssertionFailed>([&] { SetRecibo(quint8(p), semNumero); })
                        .contains(QStringLiteral("Procedimento não informado para recibos.")));
    for (const int p : {2, 3})
        EXPECT_TRUE(MessageOf<EAssertionFailed>([&] { SetRecibo(quint8(p), semNumero); })
                        .contains(QStringLiteral("Recibo não informado")));
    EXPECT_TRUE(MessageOf<EAssertionFailed>([&] { SetRecibo_Conta(2, {r.Codigo, contas_[0]}); })
                    .contains(QStringLiteral("Procedimento não informado para Recibos_Contas.")));
    // The two rows are number 5000 and r: none of the refused calls above wrote anything.
    EXPECT_EQ(contagem(QStringLiteral("Recibos")), 2);
    EXPECT_EQ(contagem(QStringLiteral("Recibos_Contas")), 0);
}

TEST_P(FuncoesGravaRecibosDb, LinksCommitAloneButAreUndoneWithTheCallersTransaction)
{
    auto outra = db().connect();   // what another station sees
    // The name is joined to the SQL as it stands, so this suits only table names written in the
    // test.
    const auto visto = [&](const QString &tabela) {
        return Funcoes::VarAsInteger(outra->Select(QStringLiteral("SELECT COUNT(*) FROM ") + tabela).rows[0][0]);
    };

    // Alone: committed at once.
    TInfoRecibo avulso = recibo("AVULSO");
    SetRecibo(1, avulso);
    SetRecibo_Conta(1, {avulso.Codigo, contas_[0]});
    EXPECT_EQ(DataBase::TransactionDepth(), 0);
    EXPECT_EQ(visto(QStringLiteral("Recibos_Contas")), 1);
    // A duplicate link fails at its own level and leaves the first one.
    EXPECT_NE(MessageOf([&] { SetRecibo_Conta(1, {avulso.Codigo, contas_[0]}); }), NoError);
    EXPECT_EQ(DataBase::TransactionDepth(), 0);
    EXPECT_EQ(visto(QStringLiteral("Recibos_Contas")), 1);

    // A receipt of two accounts inside the caller's transaction, rolled back: nothing stays.
    DataBase::MyBeginTransaction();
    TInfoRecibo r = recibo("DOIS");
    SetRecibo(1, r);
    SetRecibo_Conta(1, {r.Codigo, contas_[0]});
    SetRecibo_Conta(1, {r.Codigo, contas_[1]});
    // Each link opens and closes a level of its own within the caller's. The depth is back at 1,
    // so closing the inner level has not committed the outer one.
    EXPECT_EQ(DataBase::TransactionDepth(), 1);
    EXPECT_EQ(contagem(QStringLiteral("Recibos_Contas WHERE Recibo = %1").arg(r.Codigo)), 2);
    DataBase::MyRollBackTransaction();
    EXPECT_EQ(contagem(QStringLiteral("Recibos WHERE Código = %1").arg(r.Codigo)), 0);
    // The link left is the one of the first receipt, committed before this transaction began.
    EXPECT_EQ(contagem(QStringLiteral("Recibos_Contas")), 1);

    // A link failing inside the caller's transaction spoils it: the commit keeps nothing.
    DataBase::MyBeginTransaction();
    TInfoRecibo r2 = recibo("FALHA");
    SetRecibo(1, r2);
    SetRecibo_Conta(1, {r2.Codigo, contas_[1]});
    EXPECT_NE(MessageOf([&] { SetRecibo_Conta(1, {r2.Codigo, contas_[1]}); }), NoError);
    // The commit raises an error and still brings the depth to 0, so the caller has no level left
    // to roll back.
    EXPECT_NE(MessageOf([] { DataBase::MyCommitTransaction(); }), NoError);
    EXPECT_EQ(DataBase::TransactionDepth(), 0);
    EXPECT_EQ(visto(QStringLiteral("Recibos")), 1);
    EXPECT_EQ(visto(QStringLiteral("Recibos_Contas")), 1);
}

TEST_P(FuncoesGravaRecibosDb, DeleteTakesTheLinksWithItAndRefusesAMissingReceipt)
{
    TInfoRecibo fica = recibo("FICA");
    SetRecibo(1, fica);
    SetRecibo_Conta(1, {fica.Codigo, contas_[0]});
    TInfoRecibo sai = recibo("SAI");
    SetRecibo(1, sai);
    // Both receipts are linked to the first account. A delete that picked links by account instead
    // of by receipt would also take the link of the one that stays.
    SetRecibo_Conta(1, {sai.Codigo, contas_[0]});
    SetRecibo_Conta(1, {sai.Codigo, contas_[1]});

    SetRecibo(3, sai);
    EXPECT_EQ(contagem(QStringLiteral("Recibos")), 1);
    // Of three links, the two of the deleted receipt go and one remains.
    EXPECT_EQ(contagem(QStringLiteral("Recibos_Contas")), 1);
    EXPECT_EQ(contagem(QStringLiteral("Recibos_Contas WHERE Recibo = %1").arg(fica.Codigo)), 1);

    // Deleting it again: refused, the caller is not told it went.
    EXPECT_EQ(MessageOf([&] { SetRecibo(3, sai); }),
              QStringLiteral("Desculpe, o recibo %1 não foi encontrado.").arg(sai.Codigo));
    EXPECT_EQ(DataBase::TransactionDepth(), 0);
    EXPECT_EQ(contagem(QStringLiteral("Recibos")), 1);
    EXPECT_EQ(contagem(QStringLiteral("Recibos_Contas")), 1);
}

// An older database whose Recibos has no identity: numbers are claimed in the branch's range.
TEST_P(FuncoesGravaRecibosDb, WithoutIdentityNumbersComeFromTheBranchRange)
{
    // The links go first because they refer to Recibos; a foreign key would refuse the opposite
    // order.
    conn().Execute(QStringLiteral("DROP TABLE Recibos_Contas"));
    conn().Execute(QStringLiteral("DROP TABLE Recibos"));
    conn().Execute(QString::fromUtf8(
        "CREATE TABLE Recibos (Código INT NOT NULL PRIMARY KEY, DataDaInclusão TIMESTAMP, DataDeEdição TIMESTAMP, "
        "Conexão INT, Status INT NOT NULL DEFAULT 0, Natureza SMALLINT NOT NULL DEFAULT 0, Unidade SMALLINT NOT NULL, "
        "DataDePagamento TIMESTAMP, ValorPago NUMERIC(19,4), Favorecido VARCHAR(40), Memorando VARCHAR(120))"));
    // If this still answered true, the inserts below would expect a key from the database, which
    // this plain INT column does not generate.
    ASSERT_FALSE(SequencedRecibos());

    TInfoRecibo a = recibo("A"), b = recibo("B");
    SetRecibo(1, a);
    SetRecibo(1, b);
    // The new table is empty and the station belongs to branch 1, so numbering starts at 1 and the
    // next receipt takes 2.
    EXPECT_EQ(a.Codigo, 1);
    EXPECT_EQ(b.Codigo, 2);
    EXPECT_EQ(contagem(QStringLiteral("Recibos WHERE Código IN (1, 2)")), 2);

    conn().Execute(QStringLiteral("INSERT INTO Unidades (Código, Nome) VALUES (2, 'FILIAL')"));
    conn().Execute(QStringLiteral("UPDATE Computadores SET Unidade = 2 WHERE Código = 1"));
    // The station's branch is held in the configuration cache. Without the reset the program would
    // go on numbering for branch 1, which the ASSERT below guards against.
    Funcoes::ResetConfig();
    ASSERT_EQ(Funcoes::UnidadeLocal(), 2);
    TInfoRecibo filial = recibo("FILIAL");
    filial.Unidade = 2;
    SetRecibo(1, filial);
    int primeiro = 0, ultimo = 0;
    // Fills both limits by reference. The first number belongs to the range and the last does not,
    // hence GE for one and LT for the other.
    Constantes::IntervaloDaUnidade(2, primeiro, ultimo);
    EXPECT_GE(filial.Codigo, primeiro);
    EXPECT_LT(filial.Codigo, ultimo);
    EXPECT_EQ(Funcoes::VarAsString(colunaDoRecibo(filial.Codigo, QStringLiteral("Favorecido"))), QStringLiteral("FILIAL"));
}

INSTANTIATE_ENGINES(FuncoesGravaRecibosDb);
