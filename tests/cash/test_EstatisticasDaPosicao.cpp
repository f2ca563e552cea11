// The counts and listings that close the cash position, compared to the character with texts
// kept in tests/fixtures/posicao (GESTAOBAR_REGRAVA_POSICAO=1 writes them anew).

#include "SchemaDatabase.h"
#include "cash/EstatisticasDaPosicao.h"
#include "cash/PosicaoDoCaixa.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataBase.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/Utf8.h"
#include "printing/ImpressoraDoCaixa.h"
#include "printing/Impressoras.h"
#include "printing/TextPrinter.h"
#include "shell/ImpressoraDoCaixa.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <gtest/gtest.h>

namespace {

// The path starts from this source file, not from the working directory, so a regravação writes
// the texts back into the source tree, beside the tests.
QString fixture(const QString &name)
{
    return QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(QStringLiteral("../fixtures/posicao/") + name);
}

// Dates are all in March 2009, so a test names only the day and the time: em(5, 13, 0) is 5 March
// at 13:00.
TDateTime em(int dia, int hora, int minuto) { return TDateTime::encode(2009, 3, dia, hora, minuto); }

// Each test starts from the small register seeded in SetUp: one workstation, one session (12) and
// one connection (501) through which the sales and audit rows are made. The helpers below add rows
// to it, estatisticas prints the sections to a string, and confere compares that string with a
// kept text.
class Estatisticas : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be tested again
        // here before the database is touched.
        if (IsSkipped()) return;
        limpa();
        // The clock stands still at 20 March 2009, 12:00. The wording of audit rows depends on it:
        // a row of the 20th shows only its time, one of the 19th says "ontem" and one of the 5th
        // shows its date.
        EstatisticasDaPosicao::SetRelogio([] { return em(20, 12, 0); });
        exec("INSERT INTO ContasCorrentes (Código, Descrição, Tipo) VALUES (5, 'CAIXA 1', 'C')");
        exec("UPDATE Computadores SET ContaCorrente = 5 WHERE Código = 1");
        exec("INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie) VALUES (1, 'Dinheiro', 'DIN', 1), "
             "(9, 'A Definir', 'ADF', 9)");
        // Plans 5 and 6 have Contas = 0 and no form of payment. They are the ones that make no
        // accounts, while plan 1 is an ordinary cash plan.
        exec("INSERT INTO PlanosDePagamento (Código, Descrição, Contas, FormaDePagamento) VALUES "
             "(1, 'A VISTA', 1, 1), (5, 'CORTESIA', 0, NULL), (6, 'PERMUTA DE SERVIÇOS PRESTADOS', 0, NULL)");
        exec("INSERT INTO Históricos (Código, Descrição, Nível, Analítico) VALUES ('1', 'VENDAS', '1', 1)");
        // MARIA has code 7, the user of connection 501 below. Audit rows saved without a user of
        // their own are therefore still expected under her name.
        exec("INSERT INTO Fornecedores (Código, Nome, Usuário) VALUES (7, 'MARIA', 1)");
        exec("INSERT INTO Fornecedores (Código, Nome) VALUES (30, 'PEDRO'), (31, 'CARLOS'), (32, 'ANA')");
        exec("INSERT INTO Clientes (Código, Nome) VALUES (0, 'CONSUMIDOR'), (100, 'José da Silva')");
        exec("INSERT INTO Categorias (Código, Descrição) VALUES (1, 'BEBIDAS'), (2, 'PRATOS')");
        // Products 5 and 6 differ from the others in one flag each, Ativo = 0 and Disponível = 0,
        // so the price list test can tell that either flag alone keeps a product out.
        exec("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda, Ativo, Disponível) "
             "VALUES (1, 'CHOPE', 'P', 1, 'UN', 'UN', 6.5, 1, 1), (2, 'PICANHA', 'P', 2, 'KG', 'KG', 80, 1, 1), "
             "(3, 'REFRIGERANTE', 'P', 1, 'UN', 'UN', 5, 1, 1), (4, 'TAXA DE ENTREGA', 'G', 2, 'UN', 'UN', 4, 1, 1), "
             "(5, 'VINHO ANTIGO', 'P', 1, 'UN', 'UN', 40, 0, 1), (6, 'SUCO EM FALTA', 'P', 1, 'UN', 'UN', 7, 1, 0)");
        exec("INSERT INTO Conexões (Código, Aplicativo, Usuário, Computador, DataDaInclusão) VALUES (501, 1, 7, 1, :E)",
             {QVariant::fromValue(em(5, 8, 5))});
        // The session is saved as closed at 23:00. The test of pending tabs sets
        // DataDoEncerramento back to NULL to reopen it.
        exec("INSERT INTO Sessões (Código, Computador, DataDaInclusão, DataDoEncerramento) VALUES (12, 1, :A, :E)",
             {QVariant::fromValue(em(5, 8, 0)), QVariant::fromValue(em(5, 23, 0))});
        exec("INSERT INTO Sessões_Conexões (Sessão, Conexão) VALUES (12, 501)");
    }
    void TearDown() override
    {
        if (!IsSkipped()) limpa();
        SchemaDatabaseTest::TearDown();
    }
    // The hook, the installed printer, the clock, the caches and the configuration belong to the
    // process and not to the fixture object, so they would pass from one test to the next. It runs
    // both before the seeding and after the test, which also covers whatever ran earlier in the
    // same process.
    void limpa()
    {
        ImpressoraDoCaixa::SetEstatisticasDaPosicao({});
        ImpressoraDoCaixa::Libera();
        EstatisticasDaPosicao::SetRelogio({});
        FuncoesInfo::FinalizaFuncoesInfo();
        FuncoesGerais::Esvazia();
        FuncoesInfo::TInfoTipoAtendimento nenhum;
        FuncoesInfo::GetInfoTipoAtendimento(-1, nenhum);
        Funcoes::ResetConfig();
    }

    // A failed statement is recorded with its SQL text and then thrown again, so the test stops
    // there instead of going on with half of its rows.
    void exec(const char *sql, const QVariantList &p = {})
    {
        try {
            conn().Execute(u8(sql), p);
        } catch (...) {
            ADD_FAILURE() << sql;
            throw;
        }
    }
    // The reset after the write makes the next reading fetch the new value instead of one kept
    // from before, so a test can change a setting halfway through.
    void configura(const QString &secao, const char *chave, int valor)
    {
        Funcoes::WriteSystemConfig(0, secao, u8(chave), valor);
        Funcoes::ResetConfig();
    }

    // A null emissao leaves the tab open, as the pending tabs need; a closed sale passes its date.
    // The history and the connection are fixed, which ties each row to session 12 through
    // connection 501.
    void lancamento(int codigo, int tipo, int status, QVariant emissao, QVariant cliente = {})
    {
        exec("INSERT INTO Lançamentos (Código, Tipo, Status, Unidade, Histórico, ConexãoDaEmissão, DataDeEmissão, "
             "Cliente) VALUES (:C, :T, :S, 1, '1', 501, :D, :CL)",
             {codigo, tipo, status, emissao, cliente});
    }
    void pedido(int codigo, int lancamento, int vendedor, double comissao)
    {
        exec("INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade, DataDaEntrega, Vendedor, Comissão) "
             "VALUES (:C, :L, -1, 1, :D, :V, :P)",
             {codigo, lancamento, QVariant::fromValue(em(5, 12, 0)), vendedor, comissao});
    }
    // The total is worked out from quantity and price, so the two can't disagree: 0.35 of a
    // product at 80 is saved as 28. The price is the one passed in, not the one in Produtos.
    void item(int pedido, int item, int produto, double qde, double preco, int status = 64)
    {
        exec("INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Fator, Preço, PreçoTotal, Status) "
             "VALUES (:P, :I, 0, :R, :Q, 1, :V, :T, :S)",
             {pedido, item, produto, qde, preco, qde * preco, status});
    }
    // sp numbers the payments within one sale, so a sale split over two plans needs two different
    // values, as sale 10000 has.
    void plano(int lancamento, int sp, int plano, double valor)
    {
        exec("INSERT INTO Lançamentos_PlanosDePagamento (Lançamento, SP, PlanoDePagamento, ValorPago) "
             "VALUES (:L, :S, :P, :V)",
             {lancamento, sp, plano, valor});
    }
    // The procedure comes before the place in the parameters but after it in the INSERT. The list
    // of values follows the order of the columns, so a change to one has to be made in the other.
    void auditoria(const char *procedimento, const char *local, const char *mensagem, TDateTime quando,
                   QVariant usuario = {})
    {
        exec("INSERT INTO Auditoria (DataDaInclusão, Conexão, Usuário, Local2, Procedimento2, Mensagem) "
             "VALUES (:D, 501, :U, :L, :P, :M)",
             {QVariant::fromValue(quando), usuario, u8(local), u8(procedimento), u8(mensagem)});
    }

    // A day of a bar: two tables and a delivery sold, one sale cancelled, the tables with
    // guests, a part of each paid in plans that make no accounts, and the day's audit rows.
    void umDia()
    {
        lancamento(10000, 17, 0, QVariant::fromValue(em(5, 13, 0)), 100);
        // The amounts close: 4 x 6.50 + 0.35 x 80 = 54.00, less 2.00 of discount and plus 5.40 of
        // charges gives 57.40, which is the 40.00 and 17.40 paid below. The guests add up to 2 + 1
        // + 1 = 4.
        exec("UPDATE Lançamentos SET Status = 64, Abatimento = 2, Encargos = 5.4, Homens = 2, Mulheres = 1, Crianças = 1 "
             "WHERE Código = 10000");
        pedido(20000, 10000, 30, 10);
        item(20000, 1, 1, 4, 6.5);
        item(20000, 2, 2, 0.35, 80);
        plano(10000, 1, 1, 40);
        plano(10000, 2, 5, 17.4);
        lancamento(10001, 17, 0, QVariant::fromValue(em(5, 14, 0)));
        pedido(20001, 10001, 32, 10);
        item(20001, 1, 1, 2, 6.5);
        plano(10001, 1, 6, 13);
        lancamento(10002, 22, 0, QVariant::fromValue(em(5, 20, 0)));
        // The freight enters the amount to pay: 2 x 5.00 + 4.00 = 14.00, paid whole in plan 5.
        exec("UPDATE Lançamentos SET ValorDoFrete = 4, Transportador = 31 WHERE Código = 10002");
        pedido(20002, 10002, 30, 0);
        item(20002, 1, 3, 2, 5, 0);
        plano(10002, 1, 5, 14);
        // cancelled: counted nowhere
        lancamento(10003, 17, 1, QVariant::fromValue(em(5, 15, 0)));
        pedido(20003, 10003, 30, 10);
        item(20003, 1, 1, 10, 6.5);
        plano(10003, 1, 5, 65);
        // Only the second line of this message is a total line. With the next row, ESTORNO adds up
        // to 3 + 1 = 4 and 150.00 + 10.50 = 160.50.
        auditoria("Estorno", "Pedidos", "Item cancelado: CHOPE\r\nTotal geral: 3 150,00", em(5, 15, 10));
        auditoria("Estorno", "Pedidos", "Total geral: 1 10,50", em(19, 9, 30), 7);
        // With 72 characters this message is wider than 40 columns but not than 80, so the narrow
        // report has to break it. It has no total line, and so LOGIN gets no total.
        auditoria("Login", "Sistema", "Entrada no sistema pelo caixa do salão principal, com a senha do gerente",
                  em(20, 8, 0));
    }

    static TOpcoesDaPosicao todas()
    {
        TOpcoesDaPosicao o;
        o.PosicaoFinanceira = o.Produtos = o.TabelaDePrecos = o.Auditoria = true;
        return o;
    }
    // The statistics alone of session 12, on a memory printer as the position makes it.
    static QString estatisticas(int colunas, TOpcoesDaPosicao opcoes, qint32 sessao = 12)
    {
        // The width is given twice, to the printer here and to the context below, and both must be
        // the same number.
        TTextPrinter impressora(u8("MEM:;COLUNAS=") + QString::number(colunas) + u8(";DRIVER=")
                                + Impressoras::PrinterCodes(0).Name);
        TContextoDaPosicao c;
        c.Colunas = colunas;
        c.Opcoes = opcoes;
        c.Sessao = sessao;
        // The filter is a piece of SQL that uses the alias S for the sessions. It changes with
        // sessao, while the connections stay at 501 whatever session is asked for.
        c.FiltroDeSessoes = u8("(S.Código = ") + QString::number(sessao) + u')';
        c.Conexoes = u8("501");
        EstatisticasDaPosicao::Imprime(impressora, c);
        // Trailing line breaks are cut so that the text can also be looked for inside a longer
        // report, where something else may follow it.
        QString texto = impressora.GetText();
        while (texto.endsWith(u8("\r\n"))) texto.chop(2);
        return texto;
    }
    // With the variable set, the text is written and then read back, so the comparison passes by
    // construction and the new fixture has to be read by a person. Neither file is opened in text
    // mode, which keeps the CRLF of the printer as it is. The function returns void because the
    // ASSERT macros need it.
    static void confere(const QString &nome, const QString &texto)
    {
        const QString caminho = fixture(nome);
        if (qEnvironmentVariableIsSet("GESTAOBAR_REGRAVA_POSICAO")) {
            QFile f(caminho);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(texto.toUtf8());
        }
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << caminho.toStdString();
        EXPECT_EQ(QString::fromUtf8(f.readAll()).toStdString(), texto.toStdString());
    }
    static int linhasLargas(const QString &texto, int largura)
    {
        // The width is measured on the QString and not on its UTF-8 bytes, so an accented letter
        // such as "ã" counts as one column.
        int n = 0;
        for (const QString &l : texto.split(QStringLiteral("\r\n")))
            if (l.size() > largura) ++n;
        return n;
    }
};

TEST_P(Estatisticas, EverySectionToTheCharacterAtFortyAndEightyColumns)
{
    configura(Funcoes::SC_RESTAURANTE, "ContarOsClientes", 1);
    umDia();
    for (int colunas : {40, 80}) {
        SCOPED_TRACE(colunas);
        const QString texto = estatisticas(colunas, todas());
        confere(QStringLiteral("estatisticas-%1.txt").arg(colunas), texto);
        // This holds apart from the kept text: a fixture written anew with a line too wide would
        // match itself, but still fail here.
        EXPECT_EQ(linhasLargas(texto, colunas), 0) << texto.toStdString();
    }
}

// Installed at the position's hook, they follow the conference values of the same report.
TEST_P(Estatisticas, ThePositionPrintsThemAfterTheConferenceValues)
{
    umDia();
    ImpressoraDoCaixa::SetEstatisticasDaPosicao(EstatisticasDaPosicao::Imprime);
    QString texto;
    ImpressoraDoCaixa::GetPosicaoDoCaixa(40, 0, 12, 0, 0, 0, {}, {}, {}, todas(), texto);
    const qsizetype conferencia = texto.indexOf(u8(" VALORES DE CONFERENCIA "));
    // The test stops if the heading is missing, because mid(-1) would give back the whole report
    // and the search below would no longer prove the order.
    ASSERT_GE(conferencia, 0) << texto.toStdString();
    // The expected block is printed directly with the same width, options and clock, so this
    // checks where the statistics stand in the report; their contents are checked against the
    // fixtures.
    EXPECT_TRUE(texto.mid(conferencia).contains(u8("\r\n") + estatisticas(40, todas()))) << texto.toStdString();
}

TEST_P(Estatisticas, GuestsCountedInTotalOnlyPrintPeople)
{
    configura(Funcoes::SC_RESTAURANTE, "ContarOsClientes", 3);
    umDia();
    const QString texto = estatisticas(40, todas());
    // The four people are the 2 men, 1 woman and 1 child of sale 10000, the only one with guests.
    EXPECT_TRUE(texto.contains(u8("\r\nPessoas:                    4\r\n"))) << texto.toStdString();
    EXPECT_FALSE(texto.contains(u8("Homens:")));
    configura(Funcoes::SC_RESTAURANTE, "ContarOsClientes", 0);
    EXPECT_FALSE(estatisticas(40, todas()).contains(u8("Pessoas:")));
}

// Only the tabs still open on this workstation's own session of a text register are listed,
// and of those only the ones of a service kind in use with something to pay.
TEST_P(Estatisticas, NoClosedSaleSaysSoUnlessTheOpenSessionHasPendingTabs)
{
    exec("UPDATE Sessões SET DataDoEncerramento = NULL WHERE Código = 12");
    TOpcoesDaPosicao o;
    o.PosicaoFinanceira = true;
    // At this point the session is open but has no tabs and no sales, so the notice is expected.
    EXPECT_TRUE(estatisticas(40, o).contains(u8(" INFORMACOES --------------\r\nNenhuma venda efetuada")))
        << estatisticas(40, o).toStdString();

    // Open tabs: a table (in use, 19,50), a counter sale of nothing and a delivery of a kind
    // not in use.
    const QString secao = Funcoes::SC_ATENDIMENTOSX(1);
    // Only the kinds "1" and "0" are written, and none for the delivery, which is what makes it a
    // kind not in use.
    Funcoes::WriteSystemConfig(0, secao, u8("1"), u8("PREÇO=1"));
    Funcoes::WriteSystemConfig(0, secao, u8("0"), u8("PREÇO=1"));
    Funcoes::ResetConfig();
    lancamento(10010, 17, 0, QVariant());
    pedido(20010, 10010, 30, 0);
    // Three at 6.50 make the 19.50 expected below; the list price of 5.00 for product 3 plays no
    // part.
    item(20010, 1, 3, 3, 6.5);
    lancamento(10011, 16, 0, QVariant());
    lancamento(10012, 22, 0, QVariant());
    pedido(20012, 10012, 30, 0);
    // The delivery does have 5.00 to pay, so only its kind can keep it out of the list.
    item(20012, 1, 3, 1, 5);
    // The service kinds and other data may already have been read by the printing above, so they
    // are dropped before the new settings and tabs are looked at.
    FuncoesInfo::FinalizaFuncoesInfo();
    FuncoesGerais::Esvazia();

    // The tabs exist by now, but without an installed printer there is no own session to match
    // them with, so the notice stays.
    EXPECT_TRUE(estatisticas(40, o).contains(u8("Nenhuma venda efetuada"))) << "no cash printer here";
    ImpressoraDoCaixa::Instala(std::make_unique<TImpressoraDoCaixa_MT>(1, 0, QStringLiteral("MEM:"), 5));
    // The printer has to find session 12 open, which works because of the UPDATE at the start of
    // the test. Without it the listing below would have no session to belong to.
    ASSERT_TRUE(ImpressoraDoCaixa::Global()->LeSessaoAberta());
    const QString texto = estatisticas(40, o);
    EXPECT_TRUE(texto.contains(u8("PENDENTE\r\n----------------------------------------\r\n"
                                  "MESAS                       1      19,50\r\n"
                                  "----------------------------------------\r\n"
                                  "Total de PENDENTE:          1      19,50")))
        << texto.toStdString();
    EXPECT_FALSE(texto.contains(u8("BALC"))) << "nothing to pay";
    EXPECT_FALSE(texto.contains(u8("DELIVERY"))) << "a kind not in use";
    EXPECT_FALSE(texto.contains(u8("Nenhuma venda efetuada")));
    // The installed printer is on session 12, so a report of session 13 must not show its tabs.
    EXPECT_TRUE(estatisticas(40, o, 13).contains(u8("Nenhuma venda efetuada"))) << "another session";
}

TEST_P(Estatisticas, ProductsWithoutTheFinancialPositionHaveNoNetTotal)
{
    umDia();
    TOpcoesDaPosicao o;
    o.Produtos = true;
    const QString sem = estatisticas(40, o);
    EXPECT_TRUE(sem.contains(u8(" PRODUTOS E SERVICOS "))) << sem.toStdString();
    EXPECT_FALSE(sem.contains(u8("Total Liquido:"))) << sem.toStdString();
    EXPECT_FALSE(sem.contains(u8(" INFORMACOES ")));
    o.PosicaoFinanceira = true;
    // The net total is that of the three sales that count: 57.40 + 13.00 + 14.00 = 84.40. The
    // cancelled sale would have raised it by 65.00.
    EXPECT_TRUE(estatisticas(40, o).contains(u8("Total Liquido:              =      84,40")))
        << estatisticas(40, o).toStdString();
}

TEST_P(Estatisticas, ThePriceListHasOnlyActiveAvailableProductsWhateverTheSessions)
{
    TOpcoesDaPosicao o;
    o.TabelaDePrecos = true;
    // Grouping 0 makes a block with its own count for each category, while grouping 1 puts all the
    // products under one "(GERAL)" heading. Both cases expect the same four products, the service
    // TAXA DE ENTREGA among them.
    const struct {
        quint8 agrupar, ordenar;
        const char *linhas;
    } casos[] = {
        {0, 0,
         "BEBIDAS\r\n"
         "0001 CHOPE                          6,50\r\n"
         "0003 REFRIGERANTE                   5,00\r\n"
         "Total de BEBIDAS 2 Itens\r\n"
         "\r\n"
         "PRATOS\r\n"
         "0002 PICANHA                       80,00\r\n"
         "0004 TAXA DE ENTREGA                4,00\r\n"
         "Total de PRATOS 2 Itens"},
        {1, 1,
         "(GERAL)\r\n"
         "0001 CHOPE                          6,50\r\n"
         "0002 PICANHA                       80,00\r\n"
         "0003 REFRIGERANTE                   5,00\r\n"
         "0004 TAXA DE ENTREGA                4,00\r\n"
         "Total de (GERAL) 4 Itens"},
    };
    for (const auto &c : casos) {
        // The cast makes the trace print a number, since a quint8 would be streamed as a
        // character.
        SCOPED_TRACE(int(c.agrupar));
        o.Agrupar = c.agrupar;
        o.Ordenar = c.ordenar;
        // Session 999 isn't in the database, so a list that depended on the sessions would come
        // out empty.
        const QString texto = estatisticas(40, o, 999);
        EXPECT_TRUE(texto.contains(u8(c.linhas))) << texto.toStdString();
        EXPECT_FALSE(texto.contains(u8("VINHO")));
        EXPECT_FALSE(texto.contains(u8("SUCO")));
    }
}

// A message line "Total geral:" adds its last number to the procedure's value and the one
// before it to its quantity; rows of today and yesterday say so.
TEST_P(Estatisticas, AuditTotalsAddTheNumbersOfTheirTotalLines)
{
    umDia();
    TOpcoesDaPosicao o;
    o.Auditoria = true;
    const QString texto = estatisticas(40, o);
    EXPECT_TRUE(texto.contains(u8("Total de ESTORNO:           4     160,50"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(u8("MARIA em 05/mar. as 15:10\r\nem Pedidos\r\n"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(u8("MARIA ontem as 09:30"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(u8("MARIA as 08:00\r\nem Sistema"))) << texto.toStdString();
    EXPECT_FALSE(texto.contains(u8("Total de LOGIN"))) << texto.toStdString();

    // One total line alone, as its procedure's sums.
    const struct {
        // The cases vary the letter case, the spaces around the numbers and the dot of the
        // thousands: "2 1.234,56" must be read as a quantity of 2 and a value of 1234.56.
        const char *linha, *total;
    } casos[] = {{"Total geral: 3 150,00", "Total de AJUSTE:            3     150,00"},
                 {"TOTAL GERAL: 2 1.234,56", "Total de AJUSTE:            2   1.234,56"},
                 {"total geral:   7   0,50 ", "Total de AJUSTE:            7       0,50"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.linha);
        // The totals add up over all the rows of a procedure, so the row of the case before has to
        // go, along with those of umDia.
        exec("DELETE FROM Auditoria");
        auditoria("Ajuste", "Caixa", c.linha, em(20, 9, 0));
        const QString t = estatisticas(40, o);
        EXPECT_TRUE(t.contains(u8(c.total))) << t.toStdString();
    }
}

TEST_P(Estatisticas, SectionsWithoutRowsWriteNothing)
{
    TOpcoesDaPosicao o;
    o.Produtos = o.Auditoria = true;
    // SetUp seeds products but no sales or audit rows, so both sections are asked for and find
    // nothing: not even their headings may appear.
    EXPECT_EQ(estatisticas(40, o).toStdString(), "");
}

// The TEST_P bodies above run only through an instantiation of the suite, so this line has to stay
// for any of them to be executed.
INSTANTIATE_ENGINES(Estatisticas);

} // namespace
