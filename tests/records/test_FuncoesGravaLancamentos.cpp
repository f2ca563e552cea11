// Launch records on a real database: the reader by code and by service number, the writer with
// its payment split and inventory header, the open-launch guard between two stations, and the
// card data that must never be stored in the clear.

#include "RecordsDatabase.h"
#include "TestHelpers.h"
#include "core/config/FuncoesArquivos.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/values/Currency.h"
#include "core/values/Exception.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"
#include "records/FuncoesGrava.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"

#include <gtest/gtest.h>

using namespace FuncoesGrava;

namespace {

// An open tab of service kind "Mesa" (launch kind 16 + 1) in branch 1 without a customer.
TInfoLancamento comanda(qint32 atendimento)
{
    TInfoLancamento l;
    l.Tipo = 17;
    l.Atendimento = atendimento;
    l.Unidade = 1;
    l.Cliente = QStringLiteral("0");
    return l;
}

} // namespace

TEST(FuncoesGravaLancamentos, CardNumbersKeepOnlyTheirLastFourDigits)
{
    const struct {
        const char *numero;
        const char *guardado;
    } casos[] = {
        {"4111 1111 1111 1234", "************1234"},
        {"5500-0000-0000-0004", "************0004"},
        {"************1234", "************1234"},            // already masked: unchanged
        {"6011000990139424123", "***************4123"},        // 19 digits fit in 20
        {"123456789012345678901234", "****************1234"},  // cut to 20, last four kept
        {"1234", "1234"},
        {"", ""},
    };
    for (const auto &c : casos)
        EXPECT_EQ(MascaraCartao(QString::fromUtf8(c.numero)), QString::fromUtf8(c.guardado)) << c.numero;
}

class FuncoesGravaLancamentosDb : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        formatoCliente_ = Constantes::FormatoDoCliente;
        formatoFornecedor_ = Constantes::FormatoDoFornecedor;
        Constantes::FormatoDoCliente.Numerico = true;
        Constantes::FormatoDoFornecedor.Numerico = true;
        for (const char *sql : {
                 "INSERT INTO PlanosDePagamento (Código, Descrição) VALUES (1, 'DINHEIRO')",
                 "INSERT INTO PlanosDePagamento (Código, Descrição) VALUES (2, 'CHEQUE')",
                 "INSERT INTO PlanosDePagamento (Código, Descrição) VALUES (3, 'CARTÃO')",
                 "INSERT INTO Setores (Código, Descrição) VALUES (1, 'ESTOQUE')",
                 "INSERT INTO Unidades (Código, Nome) VALUES (2, 'FILIAL')",
             })
            conn().Execute(QString::fromUtf8(sql));
    }
    void TearDown() override
    {
        FinalizaFuncoesGrava();
        FuncoesInfo::FinalizaFuncoesInfo();
        Constantes::FormatoDoCliente = formatoCliente_;
        Constantes::FormatoDoFornecedor = formatoFornecedor_;
        SchemaDatabaseTest::TearDown();
    }
    // A split row written behind the writer's back, as another program or an old version would.
    void planoDireto(qint32 lancamento, int sp, int plano, const char *valor)
    {
        conn().Execute(QStringLiteral("INSERT INTO Lançamentos_PlanosDePagamento (Lançamento, SP, PlanoDePagamento, "
                                      "ValorPago) VALUES (:L, :SP, :P, :V)"),
                       {lancamento, sp, plano, QVariant::fromValue(dinheiro(valor))});
    }

private:
    Constantes::TFormatoDoCodigo formatoCliente_;
    Constantes::TFormatoDoCodigo formatoFornecedor_;
};

TEST_P(FuncoesGravaLancamentosDb, InsertWritesTheRecordAndItsSplitUnderTheKeyItCreated)
{
    // Another station's launch with a higher code: a table-wide "last identity" would name it.
    conn().Execute(QStringLiteral("INSERT INTO Lançamentos (Código, Unidade, Tipo, Memorando) VALUES (90000, 1, 0, 'OUTRA')"));

    TInfoLancamento l = comanda(12);
    l.Codigo = 77777;   // not written: the table numbers its rows itself
    l.Cliente = QStringLiteral("123");
    l.Memorando = QStringLiteral("MESA 12 ") + QString(300, u'x');
    l.ValorDoLancamento = dinheiro("100,10");
    l.Abatimento = dinheiro("10");
    l.Encargos = dinheiro("9,01");
    l.ContraVale = dinheiro("0,0001");
    l.Consumacao = dinheiro("5");
    l.ValorDoFrete = dinheiro("3,5");
    l.ValorTotal = dinheiro("1");   // recomputed
    l.Vendedor = 0;
    l.Homens = 2;
    l.Mulheres = 3;                 // never written here
    l.Dinheiro = dinheiro("50");
    l.Cartao_Numero = QStringLiteral("4111 1111 1111 1234");
    l.Cartao_Validade = 122030;
    l.Cartao_CS = 123;
    l.Entrega_Referencia = QString(100, u'r');
    l.Planos[0] = {0, 2, dinheiro("60")};
    l.Planos[1] = {128, 1, dinheiro("47,6101")};
    l.Planos[3] = {0, 3, dinheiro("1")};   // after the end of the list (entry 3 is empty)
    l.EncargosCarregados = true;
    SetLancamento(1, l, false);

    ASSERT_GE(l.Codigo, Funcoes::PrimeiroLancamento());
    EXPECT_NE(l.Codigo, 77777);
    EXPECT_NE(l.Codigo, 90000);
    EXPECT_EQ(l.ValorTotal, dinheiro("107,6101"));
    EXPECT_EQ(Funcoes::VarAsString(coluna(l.Codigo, QStringLiteral("Memorando"))).size(), 250);
    EXPECT_EQ(contagem(QStringLiteral("Lançamentos_PlanosDePagamento WHERE Lançamento = %1").arg(l.Codigo)), 2);
    EXPECT_EQ(contagem(QStringLiteral("Lançamentos_PlanosDePagamento WHERE Lançamento = 90000")), 0);

    // Card data: the number masked, the security code never stored.
    EXPECT_EQ(Funcoes::VarAsString(coluna(l.Codigo, QStringLiteral("Cartão_Número"))), QStringLiteral("************1234"));
    EXPECT_TRUE(Funcoes::VarIsNull(coluna(l.Codigo, QStringLiteral("Cartão_CS"))));
    // Null rules: zero and empty are Null, the history is written as it is.
    EXPECT_TRUE(Funcoes::VarIsNull(coluna(l.Codigo, QStringLiteral("Vendedor"))));
    EXPECT_TRUE(Funcoes::VarIsNull(coluna(l.Codigo, QStringLiteral("Mulheres"))));
    EXPECT_TRUE(Funcoes::VarIsNull(coluna(l.Codigo, QStringLiteral("NFSérie"))));
    EXPECT_FALSE(Funcoes::VarIsNull(coluna(l.Codigo, QStringLiteral("Histórico"))));
    EXPECT_EQ(Funcoes::VarAsInteger(coluna(l.Codigo, QStringLiteral("Conexão"))), Funcoes::InfoSessao().Sessao);

    TInfoLancamento lido;
    ASSERT_TRUE(GetLancamento(l.Codigo, lido, true));
    EXPECT_GT(lido.DataDaInclusao.value(), 0);
    EXPECT_EQ(lido.Tipo, 17);
    EXPECT_EQ(lido.Atendimento, 12);
    EXPECT_EQ(lido.Cliente, QStringLiteral("123"));
    EXPECT_EQ(lido.Memorando, l.Memorando.left(250));

    // an emoji at the cut is kept whole: 249 letters and the emoji fill the 250 characters
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8D\xBA");
    lido.Memorando = QString(249, u'm') + emoji + QStringLiteral("resto");
    SetLancamento(2, lido, false);
    TInfoLancamento relido;
    ASSERT_TRUE(GetLancamento(l.Codigo, relido, false));
    EXPECT_EQ(relido.Memorando, QString(249, u'm') + emoji);
    EXPECT_EQ(lido.Entrega_Referencia, QString(80, u'r'));
    EXPECT_EQ(lido.ValorTotal, l.ValorTotal);
    EXPECT_EQ(lido.ContraVale, dinheiro("0,0001"));
    EXPECT_EQ(lido.Homens, 2);
    EXPECT_EQ(lido.Mulheres, 0);
    EXPECT_EQ(lido.Dinheiro, dinheiro("50"));
    EXPECT_EQ(lido.Cartao_Numero, QStringLiteral("************1234"));
    EXPECT_EQ(lido.Cartao_Validade, 122030);
    EXPECT_EQ(lido.Cartao_CS, 0);
    // Kind 17 carries no split: the details leave Planos alone.
    EXPECT_EQ(lido.Planos[0].PlanoDePagamento, 0);
}

TEST_P(FuncoesGravaLancamentosDb, TermsComeFromThePayeeOnInsertUnlessAlreadyLoaded)
{
    conn().Execute(QStringLiteral("INSERT INTO Clientes (Código, Nome, PercentualDeMulta, DiasParaMulta, "
                                  "PercentualDeJuros, PercentualDeDesconto, DiasParaDesconto) "
                                  "VALUES (5, 'FULANO', 2, 3, 1.5, 4, 10)"));
    const QStringList termos{QStringLiteral("PercentualDeMulta"), QStringLiteral("DiasParaMulta"),
                             QStringLiteral("PercentualDeJuros"), QStringLiteral("PercentualDeDesconto"),
                             QStringLiteral("DiasParaDesconto"), QStringLiteral("PercentualDeDesconto2"),
                             QStringLiteral("DiasParaDesconto2")};

    TInfoLancamento receber = comanda(0);
    receber.Tipo = 0;
    receber.Cliente = QStringLiteral("5");
    receber.Natureza = 1;
    SetLancamento(1, receber, false);
    EXPECT_TRUE(receber.EncargosCarregados);
    EXPECT_EQ(receber.PercentualDeMulta, 2);
    EXPECT_EQ(receber.DiasParaDesconto, 10);
    EXPECT_EQ(Funcoes::VarAsFloat(coluna(receber.Codigo, QStringLiteral("PercentualDeJuros"))), 1.5);

    // Neither side: every term Null.
    TInfoLancamento neutro = comanda(0);
    neutro.Tipo = 0;
    neutro.Cliente = QStringLiteral("5");
    SetLancamento(1, neutro, false);
    for (const QString &t : termos) EXPECT_TRUE(Funcoes::VarIsNull(coluna(neutro.Codigo, t))) << qPrintable(t);

    // Terms set by the caller stay.
    TInfoLancamento proprio = receber;
    proprio.Codigo = 0;
    proprio.PercentualDeMulta = 7;
    SetLancamento(1, proprio, false);
    EXPECT_EQ(Funcoes::VarAsFloat(coluna(proprio.Codigo, QStringLiteral("PercentualDeMulta"))), 7);
}

TEST_P(FuncoesGravaLancamentosDb, RefusalsComeBeforeAnyWrite)
{
    TInfoLancamento existente = comanda(1);
    SetLancamento(1, existente, false);

    const struct {
        int procedimento;
        qint32 codigo;
        bool semFavorecido;
        const char *mensagem;
        bool assercao;
    } casos[] = {
        {0, 0, false, "Procedimento não informado para lançamentos.", true},
        {4, existente.Codigo, false, "Procedimento não informado para lançamentos.", true},
        {2, 0, false, "Lançamento não informado.", true},
        {3, 0, false, "Lançamento não informado.", true},
        {3, existente.Codigo, false, "Não implantado", true},
        {1, 0, true, "Por favor, informe o cliente ou o fornecedor.", false},
        {2, existente.Codigo, true, "Por favor, informe o cliente ou o fornecedor.", false},
    };
    for (const auto &c : casos) {
        TInfoLancamento l = comanda(1);
        l.Codigo = c.codigo;
        if (c.semFavorecido) l.Cliente.clear();
        const QString esperada = QString::fromUtf8(c.mensagem);
        if (c.assercao) {
            EXPECT_TRUE(MessageOf<EAssertionFailed>([&] { SetLancamento(quint8(c.procedimento), l, false); })
                            .contains(esperada))
                << c.procedimento << " " << c.mensagem;
        } else {
            EXPECT_EQ(MessageOf([&] { SetLancamento(quint8(c.procedimento), l, false); }), esperada) << c.procedimento;
        }
    }
    EXPECT_EQ(contagem(QStringLiteral("Lançamentos")), 1);
}

TEST_P(FuncoesGravaLancamentosDb, ReaderFindsTheOpenTabOfTheLocalBranchOrBlanksTheRecord)
{
    TInfoLancamento fechada = comanda(7);
    fechada.DataDeEmissao = TDateTime(45000);
    SetLancamento(1, fechada, false);
    TInfoLancamento outraFilial = comanda(7);
    outraFilial.Unidade = 2;
    SetLancamento(1, outraFilial, false);

    TInfoLancamento l;
    l.Memorando = QStringLiteral("intocado");
    EXPECT_FALSE(GetLancamento(0, l, true));
    EXPECT_FALSE(GetLancamento(-5, l, true));
    EXPECT_EQ(l.Memorando, QStringLiteral("intocado"));
    EXPECT_FALSE(GetLancamento(7, l, true));       // closed here, open only in branch 2
    EXPECT_EQ(l.Memorando, QString());
    l.Memorando = QStringLiteral("intocado");
    EXPECT_FALSE(GetLancamento(99999, l, false));  // no such code: blank
    EXPECT_TRUE(l.Memorando.isEmpty());

    // Two open tabs of one service number: the older is read. The one-open-tab index forbids
    // them; an older database whose repeated tabs keep that index out still has them.
    conn().Execute(QStringLiteral("DROP INDEX IX_Lançamentos_Abertos"));
    TInfoLancamento primeira = comanda(7);
    primeira.Memorando = QStringLiteral("PRIMEIRA");
    SetLancamento(1, primeira, false);
    TInfoLancamento segunda = comanda(7);
    segunda.Memorando = QStringLiteral("SEGUNDA");
    SetLancamento(1, segunda, false);
    ASSERT_TRUE(GetLancamento(7, l, false));
    EXPECT_EQ(l.Codigo, primeira.Codigo);
    EXPECT_EQ(l.Memorando, QStringLiteral("PRIMEIRA"));
    ASSERT_TRUE(GetLancamento(segunda.Codigo, l, false));
    EXPECT_EQ(l.Memorando, QStringLiteral("SEGUNDA"));
}

TEST_P(FuncoesGravaLancamentosDb, SplitRowsAreReadByPositionAndNeverDropped)
{
    struct Caso {
        const char *nome;
        std::vector<int> posicoes;   // SP of the rows, in the order they were written
        const char *erro;            // part of the refusal; nullptr: read
    };
    const Caso casos[] = {
        {"fora de ordem", {3, 1, 2}, nullptr},
        {"com lacuna", {5, 2}, nullptr},
        {"adiantamentos à parte", {1, 201, 202}, nullptr},
        {"oito linhas", {1, 2, 3, 4, 5, 6, 7, 8}, "tem mais de 7 planos de pagamento"},
        {"posição 9", {1, 9}, "na posição 9, fora das posições de 1 a 7"},
        {"posição 0", {0}, "na posição 0, fora das posições de 1 a 7"},
    };
    for (const Caso &c : casos) {
        TInfoLancamento l = comanda(3);
        l.Tipo = 16;
        l.DataDeEmissao = TDateTime(45000);
        SetLancamento(1, l, false);
        // Each row's plan and value tell its position: plan 1 + SP % 3, value = SP.
        for (int sp : c.posicoes) planoDireto(l.Codigo, sp, 1 + sp % 3, QByteArray::number(sp).constData());

        TInfoLancamento lido;
        lido.Planos.fill({1, 3, dinheiro("9")});   // left over from an earlier read
        if (c.erro) {
            EXPECT_TRUE(MessageOf([&] { GetLancamento(l.Codigo, lido, true); })
                            .contains(QString::fromUtf8(c.erro)))
                << c.nome << ": " << qPrintable(MessageOf([&] { GetLancamento(l.Codigo, lido, true); }));
            continue;
        }
        ASSERT_TRUE(GetLancamento(l.Codigo, lido, true)) << c.nome;
        for (int sp = 1; sp <= 7; ++sp) {
            const bool tem = std::find(c.posicoes.begin(), c.posicoes.end(), sp) != c.posicoes.end();
            const TInfoLancamento_Plano &p = lido.Planos[size_t(sp - 1)];
            EXPECT_EQ(p.PlanoDePagamento, tem ? 1 + sp % 3 : 0) << c.nome << " SP " << sp;
            EXPECT_EQ(p.ValorPago, tem ? Currency(sp) : Currency()) << c.nome << " SP " << sp;
        }
    }
}

TEST_P(FuncoesGravaLancamentosDb, GuardedUpdateAndTheSplitAndInventoryItWrites)
{
    TInfoLancamento l = comanda(4);
    l.Tipo = 16;
    l.Planos[0] = {0, 1, dinheiro("10")};
    SetLancamento(1, l, false);
    planoDireto(l.Codigo, 201, 2, "30");   // an advance paid on the tab
    const QString planos = QStringLiteral("Lançamentos_PlanosDePagamento WHERE Lançamento = %1").arg(l.Codigo);

    // Replacing the split keeps the advance; a first empty entry writes nothing more.
    l.RegravarPlanos = true;
    l.Planos = {};
    l.Planos[0] = {0, 2, dinheiro("15")};
    l.Planos[1] = {0, 3, dinheiro("5")};
    SetLancamento(2, l, true);
    EXPECT_EQ(contagem(planos), 3);
    EXPECT_EQ(contagem(planos + QStringLiteral(" AND SP = 201")), 1);
    l.Planos = {};
    l.Planos[1] = {0, 3, dinheiro("5")};
    SetLancamento(2, l, true);
    EXPECT_EQ(contagem(planos), 1);

    // Closed meanwhile: the guarded update touches nothing, the split is not written.
    conn().Execute(QStringLiteral("UPDATE Lançamentos SET DataDeEmissão = %1 WHERE Código = %2")
                       .arg(DataBase::SrvNow())
                       .arg(l.Codigo));
    TInfoLancamento antiga = l;
    antiga.Memorando = QStringLiteral("ALTERADA");
    antiga.Planos[0] = {0, 1, dinheiro("1")};
    const QString falha = MessageOf([&] { SetLancamento(2, antiga, true); });
    EXPECT_TRUE(falha.startsWith(QStringLiteral("Desculpe, no momento é impossível gravar"))) << qPrintable(falha);
    EXPECT_TRUE(falha.contains(QStringLiteral("Lançamento modificado por outra conexão"))) << qPrintable(falha);
    EXPECT_EQ(contagem(planos), 1);
    EXPECT_TRUE(Funcoes::VarIsNull(coluna(l.Codigo, QStringLiteral("Memorando"))));
    // An extra condition that excludes the row fails the same way.
    EXPECT_TRUE(MessageOf([&] { SetLancamento(2, antiga, false, QStringLiteral("ConexãoDaEmissão = 999")); })
                    .contains(QStringLiteral("Lançamento modificado por outra conexão")));
    // Without the guard the same update goes through, writing only what the record changed:
    // the emission date set meanwhile stays.
    antiga.Planos = {};
    SetLancamento(2, antiga, false);
    EXPECT_EQ(Funcoes::VarAsString(coluna(l.Codigo, QStringLiteral("Memorando"))), QStringLiteral("ALTERADA"));
    EXPECT_FALSE(Funcoes::VarIsNull(coluna(l.Codigo, QStringLiteral("DataDeEmissão"))));

    // Inventory header: only kind 215 with a sector; written and then updated.
    TInfoLancamento contagemSemSetor = comanda(0);
    contagemSemSetor.Tipo = 215;
    // closed: a branch holds one open inventory at a time
    contagemSemSetor.DataDeEmissao = TDateTime(45000.5);
    SetLancamento(1, contagemSemSetor, false);
    TInfoLancamento inventario = contagemSemSetor;
    inventario.Codigo = 0;
    inventario.DataDeEmissao = TDateTime();
    inventario.Inventario_Tipo = 1;
    inventario.Inventario_Setor = 1;
    SetLancamento(1, inventario, false);
    EXPECT_EQ(contagem(QStringLiteral("Lançamentos_Inventários")), 1);
    inventario.Inventario_Tipo = 2;
    inventario.Inventario_DataDoEncerramento = TDateTime(45001.5);
    SetLancamento(2, inventario, true);
    TInfoLancamento lido;
    ASSERT_TRUE(GetLancamento(inventario.Codigo, lido, true));
    EXPECT_EQ(lido.Inventario_Tipo, 2);
    EXPECT_EQ(lido.Inventario_Setor, 1);
    EXPECT_DOUBLE_EQ(lido.Inventario_DataDoEncerramento.value(), 45001.5);
    lido.Inventario_Setor = 9;
    ASSERT_TRUE(GetLancamento(contagemSemSetor.Codigo, lido, true));
    EXPECT_EQ(lido.Inventario_Setor, 0);
}

// Station X reads a shared tab; station Y, on a connection of its own, changes other columns
// and commits; X saves its own change. Each save writes only what X's record changed since it
// was read or last saved, so nothing Y committed is reverted.
TEST_P(FuncoesGravaLancamentosDb, AnUpdateWritesOnlyWhatTheRecordChangedAndKeepsAnotherStationsChanges)
{
    TInfoLancamento mesa = comanda(30);
    mesa.Memorando = QStringLiteral("ORIGINAL");
    SetLancamento(1, mesa, false);
    TInfoLancamento outra = comanda(31);
    outra.Memorando = QStringLiteral("OUTRA MESA");
    SetLancamento(1, outra, false);
    auto estacaoY = db().connect();
    const auto yGrava = [&](const char *colunaEValor, const QVariant &valor) {
        estacaoY->Execute(QStringLiteral("UPDATE Lançamentos SET ") + QString::fromUtf8(colunaEValor) +
                              QStringLiteral(" WHERE Código = :C"),
                          {valor, mesa.Codigo});
    };

    TInfoLancamento x;
    ASSERT_TRUE(GetLancamento(mesa.Codigo, x, false));
    yGrava("Memorando = :M", QStringLiteral("DE Y"));
    x.Homens = 4;
    SetLancamento(2, x, true);
    EXPECT_EQ(Funcoes::VarAsString(coluna(mesa.Codigo, QStringLiteral("Memorando"))), QStringLiteral("DE Y"));
    EXPECT_EQ(Funcoes::VarAsInteger(coluna(mesa.Codigo, QStringLiteral("Homens"))), 4);

    // The second save counts the first one's values as read: X's four men, saved, are not
    // written again over the six Y stored since.
    yGrava("Homens = :H", 6);
    yGrava("Memorando = :M", QStringLiteral("DE Y DE NOVO"));
    x.Dinheiro = dinheiro("12,5");
    x.ValorDoLancamento = dinheiro("30");
    SetLancamento(2, x, true);
    EXPECT_EQ(Funcoes::VarAsInteger(coluna(mesa.Codigo, QStringLiteral("Homens"))), 6);
    EXPECT_EQ(Funcoes::VarAsString(coluna(mesa.Codigo, QStringLiteral("Memorando"))), QStringLiteral("DE Y DE NOVO"));
    EXPECT_EQ(Funcoes::VarAsCurrency(coluna(mesa.Codigo, QStringLiteral("Dinheiro"))), dinheiro("12,5"));
    EXPECT_EQ(Funcoes::VarAsCurrency(coluna(mesa.Codigo, QStringLiteral("ValorTotal"))), dinheiro("30"));

    // A save that changes nothing still refuses the tab Y closed meanwhile.
    yGrava("DataDeEmissão = :D", QVariant::fromValue(TDateTime(45000)));
    const QString falha = MessageOf([&] { SetLancamento(2, x, true); });
    EXPECT_TRUE(falha.contains(QStringLiteral("Lançamento modificado por outra conexão"))) << qPrintable(falha);

    // A record read for one tab and saved as another writes every column, as one never read.
    TInfoLancamento copia = x;
    copia.Codigo = outra.Codigo;
    SetLancamento(2, copia, false);
    EXPECT_EQ(Funcoes::VarAsString(coluna(outra.Codigo, QStringLiteral("Memorando"))), QStringLiteral("ORIGINAL"));
    EXPECT_EQ(Funcoes::VarAsInteger(coluna(outra.Codigo, QStringLiteral("Homens"))), 4);
}

// Two stations on one open tab. Station 1 marks it for closing; station 2, holding a copy read
// before, adds a round and rewrites the split under the open-launch guard: the guard refuses,
// and station 2's rollback leaves neither split, round nor line behind.
TEST_P(FuncoesGravaLancamentosDb, MarkedTabRefusesTheOtherStationsWriteAndItsRollbackLeavesNothing)
{
    conn().Execute(QStringLiteral("INSERT INTO Categorias (Código, Descrição) VALUES (1, 'GERAL')"));
    conn().Execute(QString::fromUtf8("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE) "
                                     "VALUES (1, 'CHOPP', 'P', 1, 'UN', 'UN')"));
    const int sessao1 = Funcoes::InfoSessao().Sessao;
    const int sessao2 = int(DataBase::InsertReturningID(
        QStringLiteral("INSERT INTO Conexões (Aplicativo, Computador) VALUES (1, 1)"), {}, QStringLiteral("Código")));
    auto segunda = db().connect();
    struct Estacao {
        TConnection *conexao;
        int sessao;
    };
    const Estacao estacao1{&conn(), sessao1}, estacao2{segunda.get(), sessao2};
    const auto em = [](const Estacao &e) {
        TConnection::SetDefault(e.conexao);
        Funcoes::InfoSessao().Sessao = e.sessao;
    };
    struct Volta {
        std::function<void()> f;
        ~Volta() { f(); }
    } volta{[&] { em(estacao1); }};

    TInfoLancamento mesa = comanda(21);
    mesa.Tipo = 16;
    SetLancamento(1, mesa, false);

    em(estacao2);
    TInfoLancamento copia2;
    ASSERT_TRUE(GetLancamento(21, copia2, true));
    ASSERT_EQ(copia2.Codigo, mesa.Codigo);

    em(estacao1);
    TInfoLancamento copia1;
    ASSERT_TRUE(GetLancamento(21, copia1, true));
    copia1.ConexaoDaEmissao = sessao1;
    SetLancamento(2, copia1, true);

    em(estacao2);
    DataBase::AssertTransaction();
    DataBase::MyBeginTransaction();
    QString falha;
    try {
        TInfoPedido rodada;
        rodada.Lancamento = copia2.Codigo;
        rodada.Atendimento = 21;
        rodada.Natureza = -1;
        rodada.Unidade = 1;
        rodada.Setor = 1;
        SetPedido2(1, rodada);
        TAInfoPedido_Produto linhas(2);
        for (int i = 0; i < linhas.size(); ++i) {
            linhas[i].Pedido = rodada.Codigo;
            linhas[i].Item = qint16(i + 1);
            linhas[i].Produto = 1;
            linhas[i].Qde = 1;
            linhas[i].Fator = 1;
            linhas[i].Preco = linhas[i].PrecoTotal = dinheiro("8");
        }
        SetPedidos_Produtos(1, linhas, false);
        copia2.ValorDoLancamento = dinheiro("16");
        copia2.RegravarPlanos = true;
        copia2.Planos[0] = {0, 1, dinheiro("16")};
        SetLancamento(2, copia2, true);
        DataBase::MyCommitTransaction();
    } catch (const Exception &e) {
        falha = e.message();
        DataBase::MyRollBackTransaction();
    }
    EXPECT_EQ(DataBase::TransactionDepth(), 0);
    EXPECT_TRUE(falha.contains(QStringLiteral("Lançamento modificado por outra conexão"))) << qPrintable(falha);

    // What either station sees now: the mark of station 1, nothing of station 2.
    for (const Estacao &e : {estacao1, estacao2}) {
        em(e);
        EXPECT_EQ(contagem(QStringLiteral("Lançamentos_PlanosDePagamento")), 0);
        EXPECT_EQ(contagem(QStringLiteral("Pedidos")), 0);
        EXPECT_EQ(contagem(QStringLiteral("Pedidos_Produtos")), 0);
        TInfoLancamento agora;
        ASSERT_TRUE(GetLancamento(mesa.Codigo, agora, true));
        EXPECT_EQ(agora.ConexaoDaEmissao, sessao1);
        EXPECT_EQ(agora.ValorTotal, Currency());
    }

    // Station 1 closes the tab it holds: only its own mark lets the write through.
    em(estacao1);
    copia1.DataDeEmissao = TDateTime(45000);
    copia1.Planos[0] = {0, 2, dinheiro("16")};
    SetLancamento(2, copia1, false,
                  QStringLiteral("(DataDeEmissão IS NULL) AND (ConexãoDaEmissão = %1)").arg(sessao1));
    EXPECT_EQ(contagem(QStringLiteral("Lançamentos_PlanosDePagamento WHERE PlanoDePagamento = 2")), 1);
    EXPECT_FALSE(GetLancamento(21, copia1, false));   // no longer open
}

INSTANTIATE_ENGINES(FuncoesGravaLancamentosDb);
