// How the writes of every record kind reach the database: values always bound, so the same
// statements serve every row; a value never frozen into a kept statement; and a failing
// insert, update or delete shown to the administrator alike.

#include "SchemaDatabase.h"
#include "TestHelpers.h"
#include "core/config/FuncoesArquivos.h"
#include "core/db/DataBase.h"
#include "core/values/Currency.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"
#include "records/FuncoesGrava.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"

#include <gtest/gtest.h>
#include <functional>

using namespace FuncoesGrava;

namespace {

Currency dinheiro(int centavos) { return Currency::fromRaw(qint64(centavos) * 100); }

} // namespace

class RecordsRoutesDb : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        sessao_ = Funcoes::InfoSessao().Sessao;
        for (const char *sql : {
                 "INSERT INTO Lançamentos (Código, Unidade, Tipo) VALUES (20000, 1, 0)",
                 "INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie) VALUES (2, 'CHEQUE', 'CH', 2)",
                 "INSERT INTO Bancos (Código, Descrição) VALUES (341, 'ITAÚ')",
                 "INSERT INTO PlanosDePagamento (Código, Descrição) VALUES (1, 'DINHEIRO')",
                 "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'GERAL')",
                 "INSERT INTO Setores (Código, Descrição) VALUES (1, 'SALÃO')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE) VALUES (1, 'CHOPP', 'P', 1, 'UN', 'UN')",
             })
            conn().Execute(QString::fromUtf8(sql));
    }
    void TearDown() override
    {
        TConnection::SetStatementTrace({});
        DataBase::SetSqlViewer({});
        DataBase::SetSqlViewerPolicy({});
        Funcoes::InfoSessao().Sessao = sessao_;
        FinalizaFuncoesGrava();
        FuncoesInfo::FinalizaFuncoesInfo();
        SchemaDatabaseTest::TearDown();
    }
    qint64 contagem(const QString &tabelaECondicao, const QVariant &params = {})
    {
        return Funcoes::VarAsInteger(
            DataBase::ResultQuery(QStringLiteral("SELECT COUNT(*) FROM ") + tabelaECondicao, params));
    }

    // Every writer's insert, update and delete once, for keys and values that depend on n; all
    // rows are gone at the end.
    void ciclo(int n)
    {
        TInfoLancamento l;
        l.Tipo = 17;
        l.Atendimento = n;
        l.Unidade = 1;
        l.Cliente = QStringLiteral("0");
        l.EncargosCarregados = true;
        l.ValorDoLancamento = dinheiro(1000 + n);
        l.Planos[0] = {0, 1, dinheiro(1000 + n)};
        SetLancamento(1, l, false);
        l.RegravarPlanos = true;
        l.Planos[0].ValorPago = dinheiro(900 + n);
        SetLancamento(2, l, true);

        TInfoPedido p;
        p.Lancamento = l.Codigo;
        p.Atendimento = n;
        p.Unidade = 1;
        p.Natureza = 1;
        p.DataDaRequisicao = TDateTime(45000 + n);
        SetPedido2(1, p);
        p.Setor = 1;
        SetPedido2(2, p);
        TAInfoPedido_Produto linhas;
        for (int item = 1; item <= 2; ++item) {
            TInfoPedido_Produto linha;
            linha.Pedido = p.Codigo;
            linha.Item = qint16(n * 10 + item);
            linha.Produto = 1;
            linha.Qde = n;
            linha.Fator = 1;
            linha.Setor = 1;
            linha.Preco = dinheiro(500 + n);
            linha.PrecoTotal = linha.Preco;
            linhas.append(linha);
        }
        SetPedidos_Produtos(1, linhas, false);
        linhas[0].Qde = n + 1;
        SetPedido_Produto(2, linhas[0]);
        SetPedido_Produto(3, linhas[0]);
        SetPedidos_Produtos(2, linhas, true);
        SetPedido2(3, p);

        TInfoConta c;
        c.Lancamento = l.Codigo;
        c.Natureza = 1;
        c.DataDeVencimento = TDateTime(45000 + n);
        c.FormaDePagamento = 2;
        c.ValorDaConta = dinheiro(300 + n);
        c.TemCheque = true;
        c.CH.Banco = 341;
        c.CH.Numero = 850000 + n;
        SetConta(1, c);
        c.CH.Numero += 1;
        SetConta(2, c);

        TInfoRecibo r;
        r.Natureza = 1;
        r.Unidade = 1;
        r.ValorPago = c.ValorDaConta;
        SetRecibo(1, r);
        r.Favorecido = QStringLiteral("FAVORECIDO %1").arg(n);
        SetRecibo(2, r);
        SetRecibo_Conta(1, {r.Codigo, c.Codigo});
        SetRecibo(3, r);
        SetConta(3, c);
    }

    int sessao_ = 0;
};

// A key or a value pasted into the text would make each row's statement a text of its own:
// the statements of a second round over other keys and values must be those of the first.
TEST_P(RecordsRoutesDb, EveryRecordKindRunsTheSameStatementsWhateverItsKeysAndValues)
{
    ciclo(1);   // first questions answered once and kept (numbering, dialect)
    QStringList rodadas[2];
    for (int i = 0; i < 2; ++i) {
        TConnection::SetStatementTrace([&rodada = rodadas[i]](const QString &sql) { rodada << sql; });
        ciclo(2 + i);
        TConnection::SetStatementTrace({});
    }
    EXPECT_EQ(contagem(QStringLiteral("Pedidos_Produtos")) + contagem(QStringLiteral("Contas_CH")) +
                  contagem(QStringLiteral("Recibos_Contas")),
              0);
    ASSERT_FALSE(rodadas[0].isEmpty());
    EXPECT_EQ(rodadas[1], rodadas[0]);
}

// The session is written by each order: a second station (or a new login) in the same run
// must not inherit the first writer's session from a statement kept since its first order.
TEST_P(RecordsRoutesDb, EachOrderCarriesTheSessionThatWroteIt)
{
    const int outra = int(DataBase::InsertReturningID(
        QStringLiteral("INSERT INTO Conexões (Aplicativo, Computador) VALUES (1, 1)"), {}, QStringLiteral("Código")));
    ASSERT_NE(outra, sessao_);
    for (const int sessao : {sessao_, outra, sessao_}) {
        Funcoes::InfoSessao().Sessao = sessao;
        TInfoPedido p;
        p.Lancamento = 20000;
        p.Unidade = 1;
        p.Natureza = 1;
        p.DataDaRequisicao = TDateTime(45000);
        SetPedido2(1, p);
        TInfoPedido lido;
        ASSERT_TRUE(GetPedido(p.Codigo, lido));
        EXPECT_EQ(lido.Conexao, sessao);
    }
}

// A write the database refuses shows its statement to the administrator, whether it was an
// insert, an update or a delete.
TEST_P(RecordsRoutesDb, ARefusedWriteShowsItsStatementWhateverItsKind)
{
    QStringList vistos;
    DataBase::SetSqlViewerPolicy([] { return true; });
    DataBase::SetSqlViewer([&vistos](const QString &texto) { vistos << texto; });

    TInfoConta conta;
    conta.Lancamento = 20000;
    conta.Natureza = 1;
    conta.DataDeVencimento = TDateTime(45000);
    conta.FormaDePagamento = 2;
    conta.ValorDaConta = dinheiro(100);
    SetConta(1, conta);
    TInfoRecibo recibo;
    recibo.Unidade = 1;
    SetRecibo(1, recibo);
    conn().Execute(QStringLiteral("INSERT INTO Recibos_Contas (Recibo, Conta) VALUES (:R, :C)"),
                   {recibo.Codigo, conta.Codigo});

    const struct {
        const char *inicio;
        std::function<void()> grava;
    } casos[] = {
        {"INSERT INTO Recibos_Contas", [] { SetRecibo_Conta(1, {999999, 999999}); }},
        {"INSERT INTO Pedidos_Produtos",
         [] {
             TInfoPedido_Produto linha;
             linha.Pedido = 999999;
             linha.Item = 1;
             linha.Produto = 1;
             SetPedido_Produto(1, linha);
         }},
        {"UPDATE Contas",
         [conta]() mutable {
             conta.Lancamento = 999999;
             SetConta(2, conta);
         }},
        {"DELETE FROM Contas", [conta]() mutable { SetConta(3, conta); }},
    };
    for (const auto &caso : casos) {
        vistos.clear();
        EXPECT_THROW(caso.grava(), EDatabaseError) << caso.inicio;
        ASSERT_EQ(vistos.size(), 1) << caso.inicio;
        EXPECT_TRUE(vistos[0].startsWith(QString::fromUtf8(caso.inicio))) << caso.inicio << ": " << vistos[0].toStdString();
    }
}

INSTANTIATE_ENGINES(RecordsRoutesDb);
