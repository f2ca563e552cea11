// A number typed by a waiter turned into a tab, the seller of a tab, the observations of an
// order line and the mark that holds a tab for one connection, on both engines; stations that
// open and mark one table at the same moment are processes of their own.

#include "core/values/Utf8.h"
#include "SchemaDatabase.h"
#include "StationProcess.h"
#include "TestHelpers.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesGravaLancamentos.h"
#include "records/FuncoesInfo.h"
#include "tabs/FuncoesRestaurante.h"

#include <QtCore/QMap>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <vector>

using namespace FuncoesRestaurante;

namespace {


const QString EstacaoDaMesa = QStringLiteral("FuncoesRestauranteStation.AbreEMarcaAMesa");

qint64 contagem(const char *tabelaECondicao)
{
    return Funcoes::VarAsInteger(DataBase::QueryServer(QStringLiteral("COUNT(*) FROM ") + u8(tabelaECondicao)));
}

QVariant coluna(qint32 lancamento, const char *nome)
{
    return DataBase::LookupQuery(QStringLiteral("Lançamentos"), QStringLiteral("Código"), lancamento, u8(nome));
}

// The module state of the record layers, given back between databases.
void liberaModulos()
{
    FuncoesGrava::FinalizaFuncoesGrava();
    FuncoesInfo::FinalizaFuncoesInfo();
    FuncoesGerais::FinalizaCusto();
    FuncoesGerais::Esvazia();
}

} // namespace

class Comandas : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Constantes::InitConstantes();
        for (const char *sql : {
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Tipo) VALUES ('1.01', 'VENDAS', '101', 1, 16)",
                 "INSERT INTO Observações (Código, Descrição) VALUES (3, 'Bem passado')",
             })
            conn().Execute(u8(sql));
    }
    void TearDown() override
    {
        TConnection::SetStatementTrace({});
        DataBase::SetSqlViewerPolicy({});
        DataBase::SetSqlViewer({});
        liberaModulos();
        SchemaDatabaseTest::TearDown();
    }
    bool Pronto() { return !IsSkipped() && !HasFatalFailure(); }
    // Service number n of the local branch, of the kind with that base type (1 table, 5 card).
    void numero(int n, int tipo, int status = 0)
    {
        conn().Execute(u8("INSERT INTO Atendimentos (Unidade, Atendimento, Tipo, Status) VALUES (1, :N, :T, :S)"),
                       {n, tipo, status});
    }
    // An open tab of table n written by another station.
    qint32 comandaDeOutraEstacao(TConnection &outra, int n)
    {
        return outra.Select(u8("INSERT INTO Lançamentos (Unidade, Tipo, Atendimento, Cliente, Histórico) "
                               "VALUES (1, 17, :N, '0', '1.01') RETURNING Código"),
                            {n})
            .rows.value(0)
            .value(0)
            .toInt();
    }
};

TEST_P(Comandas, UmNumeroDigitadoDaAComandaAbertaOuAbreUmaNova)
{
    ASSERT_TRUE(Pronto());
    // Tables without the service-charge key: the key counts as set for tables only.
    const QString secao = Funcoes::SC_ATENDIMENTOSX(1);
    Funcoes::WriteSystemConfig(0, secao, QStringLiteral("1"), u8("PREÇO=1"));
    Funcoes::WriteSystemConfig(0, secao, QStringLiteral("5"), u8("PREÇO=1"));

    enum Resultado { Nada, Nova, Existente };
    struct Caso {
        const char *nome;
        int tipoDoNumero;     // base type of number 5's row; -1: not registered
        int statusDoNumero;
        qint32 numero;
        bool criar;
        bool lancamentoFechado;   // launch 10500 exists, closed
        Resultado resultado;
        int tipo;
        qint32 status;
        const char *mensagem;
    };
    const Caso casos[] = {
        {"mesa 5 sem abrir", 1, 0, 5, false, false, Nada, 0, 0, nullptr},
        {"mesa 5 aberta", 1, 0, 5, true, false, Nova, 17, 64, nullptr},
        {"cartão 5 aberto", 5, 0, 5, true, false, Nova, 21, 0, nullptr},
        {"mesa 5 inativa", 1, 1, 5, true, false, Nada, 0, 0, "Desculpe, atendimento inativo."},
        {"5 não cadastrado", -1, 0, 5, true, false, Nada, 0, 0, "Desculpe, atendimento 005 não cadastrado."},
        {"lançamento 10500 inexistente", 1, 0, 10500, true, false, Nada, 0, 0, nullptr},
        {"lançamento 10500 fechado", 1, 0, 10500, true, true, Existente, 17, 0, nullptr},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        conn().Execute(u8("DELETE FROM Lançamentos"));
        conn().Execute(u8("DELETE FROM Atendimentos"));
        FuncoesInfo::FinalizaFuncoesInfo();
        if (caso.tipoDoNumero >= 0) numero(5, caso.tipoDoNumero, caso.statusDoNumero);
        if (caso.lancamentoFechado)
            conn().Execute(u8("INSERT INTO Lançamentos (Código, Unidade, Tipo, Atendimento, Cliente, DataDeEmissão) "
                              "VALUES (10500, 1, 17, 8, '0', '2024-01-05 22:00:00')"));
        const qint64 antes = contagem("Lançamentos");

        TInfoLancamento info;
        info.Codigo = -7;   // the record is always filled, blank when nothing is found
        qint32 codigo = -1;
        const QString mensagem = MessageOf([&] { codigo = LancamentoDoAtendimento(caso.numero, &info, caso.criar); });
        EXPECT_EQ(mensagem, caso.mensagem ? u8(caso.mensagem) : NoError);
        if (caso.mensagem) {
            EXPECT_EQ(contagem("Lançamentos"), antes);
            continue;
        }
        if (caso.resultado == Nada) {
            EXPECT_EQ(codigo, 0);
            EXPECT_EQ(info.Codigo, 0);
            EXPECT_EQ(contagem("Lançamentos"), antes);
            continue;
        }
        ASSERT_GT(codigo, 0);
        EXPECT_EQ(info.Codigo, codigo);
        EXPECT_EQ(info.Tipo, caso.tipo);
        EXPECT_EQ(info.Status, caso.status);
        if (caso.resultado == Existente) {
            EXPECT_EQ(codigo, caso.numero);
            EXPECT_EQ(contagem("Lançamentos"), antes);
            continue;
        }
        // The new tab as stored, and as the record gives it back.
        EXPECT_EQ(contagem("Lançamentos"), antes + 1);
        EXPECT_EQ(info.Atendimento, 5);
        EXPECT_EQ(info.Cliente, u8("0"));
        EXPECT_EQ(info.Natureza, 1);
        EXPECT_EQ(Funcoes::VarAsInteger(coluna(codigo, "Tipo")), caso.tipo);
        EXPECT_EQ(Funcoes::VarAsInteger(coluna(codigo, "Status")), caso.status);
        EXPECT_EQ(Funcoes::VarAsInteger(coluna(codigo, "Atendimento")), 5);
        EXPECT_EQ(Funcoes::VarAsInteger(coluna(codigo, "Unidade")), 1);
        EXPECT_EQ(Funcoes::VarAsString(coluna(codigo, "Cliente")), u8("0"));
        EXPECT_EQ(Funcoes::VarAsString(coluna(codigo, "Histórico")), u8("1.01"));
        EXPECT_TRUE(Funcoes::VarIsNull(coluna(codigo, "DataDeEmissão")));
        // Asked again, the number gives the same tab and opens no other.
        EXPECT_EQ(LancamentoDoAtendimento(5, nullptr, true), codigo);
        EXPECT_EQ(contagem("Lançamentos"), antes + 1);
    }

    // Without a sales history nothing can be opened, and nothing is written.
    conn().Execute(u8("DELETE FROM Lançamentos"));
    conn().Execute(u8("DELETE FROM Históricos"));
    liberaModulos();
    EXPECT_EQ(MessageOf([] { LancamentoDoAtendimento(5, nullptr, true); }),
              u8("Por favor, informe um histórico analítico do tipo 'Venda' na tabela de históricos."));
    EXPECT_EQ(contagem("Lançamentos"), 0);
}

// The station that loses the race for a number's first tab takes the one that won, alone and
// inside a transaction of its own caller, whose earlier work stays.
TEST_P(Comandas, QuemPerdeAAberturaDeUmNumeroFicaComAComandaQueGanhou)
{
    ASSERT_TRUE(Pronto());
    numero(7, 1);
    numero(8, 1);
    std::unique_ptr<TConnection> outra = db().connect();
    qint32 vencedora = 0;
    // The other station writes its tab between this one's look and its insert: just before
    // this station's transaction begins, or, inside the caller's, before its savepoint.
    const auto outraEstacaoAntesDe = [&](const QString &comeco, int mesa) {
        TConnection::SetStatementTrace([&, comeco, mesa](const QString &sql) {
            if (vencedora == 0 && sql.startsWith(comeco)) vencedora = comandaDeOutraEstacao(*outra, mesa);
        });
    };

    // Losing is no fault to show an administrator.
    QStringList vistos;
    DataBase::SetSqlViewerPolicy([] { return true; });
    DataBase::SetSqlViewer([&vistos](const QString &sql) { vistos << sql; });

    outraEstacaoAntesDe(QStringLiteral("BEGIN"), 7);
    TInfoLancamento info;
    EXPECT_EQ(LancamentoDoAtendimento(7, &info, true), vencedora);
    TConnection::SetStatementTrace({});
    EXPECT_TRUE(vistos.isEmpty()) << qPrintable(vistos.join(u'|'));
    ASSERT_GT(vencedora, 0);
    EXPECT_EQ(info.Codigo, vencedora);
    EXPECT_EQ(contagem("Lançamentos WHERE Atendimento = 7"), 1);
    EXPECT_FALSE(conn().InTransaction());
    EXPECT_EQ(DataBase::TransactionDepth(), 0);

    // SQLite: the caller's transaction holds the database from its start, so no other station
    // can write in between; on PostgreSQL the other station's tab arrives after the savepoint.
    vencedora = 0;
    if (isPostgres()) outraEstacaoAntesDe(QStringLiteral("SAVEPOINT"), 8);
    qint32 codigo = 0;
    {
        DataBase::AssertTransaction();
        DataBase::TTransacao transacao;
        conn().Execute(u8("INSERT INTO Observações (Código, Descrição) VALUES (4, 'Sem gelo')"));
        codigo = LancamentoDoAtendimento(8, &info, true);
        TConnection::SetStatementTrace({});
        transacao.Commit();
    }
    if (isPostgres()) {
        ASSERT_GT(vencedora, 0);
        EXPECT_EQ(codigo, vencedora);
    }
    EXPECT_TRUE(vistos.isEmpty()) << qPrintable(vistos.join(u'|'));
    EXPECT_EQ(info.Codigo, codigo);
    EXPECT_EQ(contagem("Lançamentos WHERE Atendimento = 8"), 1);
    EXPECT_EQ(Funcoes::VarAsInteger(coluna(codigo, "Atendimento")), 8);
    EXPECT_EQ(contagem("Observações WHERE Código = 4"), 1);
    EXPECT_EQ(DataBase::TransactionDepth(), 0);
}

TEST_P(Comandas, OVendedorDaComandaEODaRodadaMaisRecente)
{
    ASSERT_TRUE(Pronto());
    for (const char *sql : {
             "INSERT INTO Fornecedores (Código, Nome, Ativo) VALUES (7, 'ANA', 1), (9, 'BETO', 1), (11, 'CAIO', 1)",
             "INSERT INTO Lançamentos (Código, Unidade, Tipo, Atendimento, Cliente) VALUES (10100, 1, 17, 3, '0')",
             "INSERT INTO Lançamentos (Código, Unidade, Tipo, Atendimento, Cliente) VALUES (10200, 1, 17, 4, '0')",
             // Rounds of tab 10100: the newest sale round is Beto's; the stock return after it
             // (nature +1) counts for nothing.
             "INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade, Vendedor, DataDaInclusão) "
             "VALUES (20001, 10100, -1, 1, 7, '2024-01-05 19:00:00')",
             "INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade, Vendedor, DataDaInclusão) "
             "VALUES (20002, 10100, -1, 1, 9, '2024-01-05 20:00:00')",
             "INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade, Vendedor, DataDaInclusão) "
             "VALUES (20003, 10100, 1, 1, 11, '2024-01-05 21:00:00')",
         })
        conn().Execute(u8(sql));
    EXPECT_EQ(VendedorDoLancamento(10100), 9);
    EXPECT_EQ(VendedorDoLancamento(10200), 0);
    // A newer round of Ana's: the same kept statement answers again.
    conn().Execute(u8("INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade, Vendedor, DataDaInclusão) "
                      "VALUES (20004, 10100, -1, 1, 7, '2024-01-05 22:00:00')"));
    EXPECT_EQ(VendedorDoLancamento(10100), 7);
    // A round without a seller is a tab without one.
    conn().Execute(u8("INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade, DataDaInclusão) "
                      "VALUES (20005, 10100, -1, 1, '2024-01-05 23:00:00')"));
    EXPECT_EQ(VendedorDoLancamento(10100), 0);
}

TEST_P(Comandas, ObservacoesDigitadasViramDescricoes)
{
    ASSERT_TRUE(Pronto());
    const struct {
        const char *digitado;
        const char *esperado;
    } casos[] = {
        {"3+sem sal/12", "Bem passado;sem sal;Obs 12 inválida"},
        {"", ""},
        {"3", "Bem passado"},
        {"sem gelo", "sem gelo"},
        {"+3", "Bem passado"},           // no leading ";"
        {"3-", "Bem passado"},           // a last separator closes the piece once
        {"3,,limão", "Bem passado;;limão"},   // an empty piece keeps its place
        {"0.2x. 3", "0;2x;Bem passado"},  // neither 0 nor "2x" is a code
        {"99999", "Obs 99999 inválida"},
        {"'3' OR 1=1", "'3' OR 1=1"},
    };
    for (const auto &caso : casos) {
        QString resultado = QStringLiteral("lixo");
        VerificaObservacoes(u8(caso.digitado), resultado);
        EXPECT_EQ(resultado, u8(caso.esperado)) << caso.digitado;
    }
}

TEST_P(Comandas, UmaComandaMarcadaParaFecharFicaComUmaSoConexao)
{
    ASSERT_TRUE(Pronto());
    numero(5, 1);
    const qint32 minha = Funcoes::InfoSessao().Sessao;
    ASSERT_GT(minha, 0);
    const int outra = int(DataBase::InsertReturningID(u8("INSERT INTO Conexões (Aplicativo, Computador) VALUES (1, 1)"),
                                                      {}, QStringLiteral("Código")));
    const auto comoOutra = [&](auto &&f) {
        Funcoes::InfoSessao().Sessao = outra;
        const bool r = f();
        Funcoes::InfoSessao().Sessao = minha;
        return r;
    };
    const qint32 codigo = LancamentoDoAtendimento(5, nullptr, true);
    ASSERT_GT(codigo, 0);
    const auto marca = [&] { return Funcoes::VarAsInteger(coluna(codigo, "ConexãoDaEmissão")); };

    // Nothing is done where this station may not close tabs, nor for a number without a tab.
    EXPECT_FALSE(Reserva(5, true, false));
    EXPECT_EQ(marca(), 0);
    EXPECT_FALSE(Reserva(6, true, true));
    EXPECT_FALSE(Reserva(0, true, true));

    // Twice from this connection: true both times; the other one then changes nothing, not
    // even by unmarking.
    EXPECT_TRUE(Reserva(5, true, true));
    EXPECT_TRUE(Reserva(codigo, true, true));
    EXPECT_EQ(marca(), minha);
    EXPECT_FALSE(comoOutra([&] { return Reserva(5, true, true); }));
    EXPECT_FALSE(comoOutra([&] { return Reserva(5, false, true); }));
    EXPECT_EQ(marca(), minha);

    // Unmarked, the tab is free for the other connection, and then held by it.
    EXPECT_TRUE(Reserva(5, false, true));
    EXPECT_TRUE(Funcoes::VarIsNull(coluna(codigo, "ConexãoDaEmissão")));
    EXPECT_TRUE(comoOutra([&] { return Reserva(codigo, true, true); }));
    EXPECT_FALSE(Reserva(5, true, true));
    EXPECT_EQ(marca(), outra);

    // A mark written as 0 counts as none; a closed tab is never marked.
    conn().Execute(u8("UPDATE Lançamentos SET ConexãoDaEmissão = 0 WHERE Código = :C"), {codigo});
    EXPECT_TRUE(Reserva(codigo, true, true));
    EXPECT_TRUE(Reserva(codigo, false, true));
    conn().Execute(u8("UPDATE Lançamentos SET DataDeEmissão = '2024-01-05 22:00:00' WHERE Código = :C"), {codigo});
    EXPECT_FALSE(Reserva(codigo, true, true));
    EXPECT_TRUE(Funcoes::VarIsNull(coluna(codigo, "ConexãoDaEmissão")));
}

// A station process: opens the table and marks its tab as soon as every station is ready.
// Skipped in a normal run.
TEST(FuncoesRestauranteStation, AbreEMarcaAMesa)
{
    if (!Station::Active()) GTEST_SKIP() << "only as a station process";
    StationSession sessao;
    Constantes::InitConstantes();
    const qint32 mesa = Station::Var(QStringLiteral("MESA")).toInt();
    ASSERT_TRUE(Station::WaitForStart());
    qint32 codigo = 0;
    bool marcou = false;
    try {
        TInfoLancamento info;
        codigo = LancamentoDoAtendimento(mesa, &info, true);
        EXPECT_EQ(info.Codigo, codigo);
        marcou = Reserva(mesa, true, true);
    } catch (const Exception &e) {
        FAIL() << qPrintable(e.message());
    }
    std::cout << "estação " << Station::Role() << " comanda " << codigo << " sessão " << Funcoes::InfoSessao().Sessao
              << " marcou " << (marcou ? 1 : 0) << std::endl;
    liberaModulos();
}

TEST_P(Comandas, EstacoesQueAbremEMarcamAMesmaMesaAoMesmoTempo)
{
    ASSERT_TRUE(Pronto());
    constexpr int estacoes = 4;
    numero(7, 1);
    StationBarrier largada;
    std::vector<std::unique_ptr<StationProcess>> processos;
    for (int e = 1; e <= estacoes; ++e) {
        processos.push_back(std::make_unique<StationProcess>(EstacaoDaMesa, db().connectionString(), e,
                                                             QMap<QString, QString>{{QStringLiteral("MESA"), QStringLiteral("7")}},
                                                             &largada));
        processos.back()->Start();
    }
    ASSERT_TRUE(largada.Release(estacoes));
    static const QRegularExpression linha(QStringLiteral(R"(estação (\d+) comanda (\d+) sessão (\d+) marcou (\d))"));
    QSet<qint64> comandas;
    QList<qint64> quemMarcou;
    for (auto &p : processos) {
        ASSERT_TRUE(p->Finish()) << qPrintable(p->Output());
        const QRegularExpressionMatch m = linha.match(p->Output());
        ASSERT_TRUE(m.hasMatch()) << qPrintable(p->Output());
        comandas.insert(m.captured(2).toLongLong());
        if (m.captured(4) == u"1") quemMarcou << m.captured(3).toLongLong();
    }
    // One open tab, which every station got; one station holds it.
    ASSERT_EQ(comandas.size(), 1);
    const qint64 comanda = *comandas.begin();
    EXPECT_GT(comanda, 0);
    EXPECT_EQ(contagem("Lançamentos WHERE Atendimento = 7"), 1);
    ASSERT_EQ(quemMarcou.size(), 1);
    EXPECT_EQ(Funcoes::VarAsInteger(coluna(qint32(comanda), "ConexãoDaEmissão")), quemMarcou.first());
}

INSTANTIATE_ENGINES(Comandas);
