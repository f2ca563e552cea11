// The production tickets of an order, on both engines: the kitchen and the bar print on text
// printers whose outlets are files of a private spool folder, as a real port would take them.
// Whole tickets are compared byte for byte with their expected texts at 40 and 48 columns;
// the other cases look at the lines that tell them apart.

#include "BytesImpressos.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "SpoolDeTeste.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/values/Codec.h"
#include "core/values/Utf8.h"
#include "platform/ImpressaoLocal.h"
#include "printing/Impressoras.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"
#include "tabs/DialogosDoAtendimento.h"
#include "tabs/FuncoesRestaurante.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

QString esperado(const QString &nome)
{
    return QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(u"../fixtures/comandas/"_s + nome);
}

// Products of the order.
constexpr int Chope = 1, Pizza = 2, Bolo = 3, Molho = 4, Borda = 5;
// Sectors and printers.
constexpr int Cozinha = 1, Bar = 2;

} // namespace

class ImprimaPedido2Test : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Constantes::InitConstantes();
        ASSERT_TRUE(spool_.Instala());
        FuncoesRestaurante::SetRelogioDasComandas([] { return TDateTime::encode(2026, 12, 15, 14, 30); });
        sessao_ = Funcoes::InfoSessao();
        Funcoes::InfoSessao().NomeDaRede = u"CAIXA01"_s;
        Funcoes::InfoSessao().NomeDoUsuario = u"MARIA"_s;

        for (const char *sql : {
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Tipo) VALUES ('1.01', 'VENDAS', '101', 1, 16)",
                 "INSERT INTO Unidades (Código, Nome) VALUES (2, 'FILIAL PRAIA')",
                 "INSERT INTO Clientes (Código, Nome, Ativo) VALUES (0, '(GERAL)', 1)",
                 "INSERT INTO Clientes (Código, Nome, Ativo, Endereço, Número, Complemento, Bairro) VALUES "
                 "(40, 'JOÃO DA SILVA', 1, 'RUA DAS FLORES', 123, 'AP 12', 'CENTRO')",
                 "INSERT INTO Fornecedores (Código, Nome, Vendedor) VALUES (7, 'CARLOS', 1)",
                 "INSERT INTO Setores (Código, Descrição, Sigla) VALUES (1, 'COZINHA', 'COZ')",
                 "INSERT INTO Setores (Código, Descrição) VALUES (2, 'BAR')",
                 "INSERT INTO Setores (Código, Descrição) VALUES (3, 'CHURRASQUEIRA')",
                 "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'GERAL')",
                 "INSERT INTO Impressoras (Código, Descrição, Configuração) VALUES (1, 'COZINHA', 'FILE:')",
                 "INSERT INTO Impressoras (Código, Descrição, Configuração) VALUES (2, 'BAR', 'FILE:')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, Setor, Impressora) "
                 "VALUES (1, 'CHOPE CLARO', 'P', 1, 'UN', 'UN', 2, 2)",
                 "INSERT INTO Produtos (Código, Descrição, Apelido, Tipo, Categoria, UNA, UNE, Setor, Impressora) "
                 "VALUES (2, 'PIZZA DE CALABRESA GRANDE COM BORDA RECHEADA', 'PIZZA CALABRESA', 'P', 1, 'UN', 'UN', 1, 1)",
                 "INSERT INTO Produtos (Código, Descrição, Status, Tipo, Categoria, UNA, UNE, Setor, Impressora) "
                 "VALUES (3, 'BOLO DE CHOCOLATE', 65536, 'P', 1, 'KG', 'KG', 1, 1)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, Setor, Impressora, "
                 "ImprimirAProdução) VALUES (4, 'MOLHO DA CASA', 'I', 1, 'UN', 'UN', 1, 1, 1)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, Setor, Impressora, "
                 "ImprimirAProdução) VALUES (5, 'MASSA DE BORDA', 'I', 1, 'UN', 'UN', 1, 1, 0)",
             })
            ASSERT_NO_THROW(conn().Execute(u8(sql))) << sql;
        impressoras(u";DRIVER=TEXT;COLUNAS=40"_s);
        // A delivery of customer 40, asked for 13:05 today.
        lancamento_ = qint32(DataBase::InsertReturningID(
            u8("INSERT INTO Lançamentos (Tipo, Unidade, Atendimento, Status, Cliente, Histórico, DataDeRequisição) "
               "VALUES (22, 1, 0, 0, '40', '1.01', :R)"),
            QVariantList{QVariant::fromValue(TDateTime::encode(2026, 12, 15, 13, 5))}, u8("Código")));
        pedido_ = novoPedido(7);
        boxes().clear();
    }

    void TearDown() override
    {
        if (!IsSkipped()) {
            spool_.Desinstala();
            FuncoesRestaurante::SetRelogioDasComandas({});
            Funcoes::InfoSessao() = sessao_;
            FuncoesGrava::FinalizaFuncoesGrava();
            FuncoesInfo::FinalizaFuncoesInfo();
            Funcoes::ResetConfig();
        }
        SchemaDatabaseTest::TearDown();
    }

    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }
    bool Pronto() const { return !IsSkipped() && !HasFatalFailure(); }

    QString spool() const { return spool_.Pasta(); }
    QString arquivo(int impressora) const { return spool() + (impressora == Cozinha ? u"/cozinha.prn"_s : u"/bar.prn"_s); }

    // The kitchen and bar printers with the given items; the printers are made now so that
    // anything their creation sends is not taken for a ticket.
    void impressoras(const QString &itens)
    {
        Impressoras::EsvaziaCache();
        for (int i : {Cozinha, Bar}) {
            const QString configuracao = arquivo(i) + itens;
            conn().Execute(u8("UPDATE Impressoras SET Configuração = :F WHERE Código = :C"), {configuracao, i});
            ASSERT_NE(Impressoras::Impressora(configuracao), nullptr);
            QFile::remove(arquivo(i));
        }
        FuncoesInfo::FinalizaFuncoesInfo();
    }

    qint32 novoPedido(int vendedor)
    {
        return qint32(DataBase::InsertReturningID(
            u8("INSERT INTO Pedidos (Lançamento, Natureza, Unidade, Vendedor) VALUES (:L, -1, 1, :V)"),
            QVariantList{lancamento_, vendedor ? QVariant(vendedor) : QVariant()}, u8("Código")));
    }
    void linha(int item, int subItem, int produto, int setor, double qde, const QString &observacoes = {},
               qint32 pedido = 0)
    {
        conn().Execute(u8("INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, Setor, QDE, Observações) "
                          "VALUES (:P, :I, :S, :R, :T, :Q, :O)"),
                       {pedido ? pedido : pedido_, item, subItem, produto, setor, qde,
                        observacoes.isEmpty() ? QVariant() : QVariant(observacoes)});
    }
    // The order every whole ticket prints: two chopes at the bar; a pizza with a note, its
    // sauce (printed to production) and its crust (not); a cake printed apart, 2.5 kg.
    void pedidoCompleto()
    {
        linha(1, 0, Chope, Bar, 2);
        linha(2, 0, Pizza, Cozinha, 1, u"SEM CEBOLA"_s);
        linha(2, 1, Molho, Cozinha, 1);
        linha(2, 2, Borda, Cozinha, 1);
        linha(3, 0, Bolo, Cozinha, 2.5);
    }

    void imprime(quint8 modo, qint32 setor = 0, qint32 impressora = 0, qint32 pedido = 0)
    {
        DialogosDoAtendimento::ImprimaPedido2(modo, lancamento_, 22, 0, pedido ? pedido : pedido_, setor, impressora);
    }

    // What reached a printer since the last call.
    QByteArray bytes(int impressora)
    {
        const QByteArray b = LeBytes(arquivo(impressora));
        QFile::remove(arquivo(impressora));
        return b;
    }
    // The same as text lines (the TEXT printer: plain letters, no codes).
    QStringList linhas(int impressora)
    {
        QString t = QString::fromLatin1(bytes(impressora));
        if (t.endsWith(u"\r\n"_s)) t.chop(2);
        return t.isEmpty() ? QStringList() : t.split(u"\r\n"_s);
    }
    static int conta(const QStringList &l, const QString &trecho)
    {
        int n = 0;
        for (const QString &s : l) n += s.contains(trecho) ? 1 : 0;
        return n;
    }

    SpoolDeTeste spool_;
    Funcoes::TInfoSessao sessao_;
    qint32 lancamento_ = 0;
    qint32 pedido_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Whole tickets

TEST_P(ImprimaPedido2Test, TicketsMatchTheirExpectedBytesAt40And48Columns)
{
    if (!Pronto()) return;
    pedidoCompleto();
    Funcoes::WriteSystemConfig(0, Funcoes::SC_RESTAURANTE, u"ComandaCompleta"_s, 1);
    Funcoes::ResetConfig();
    Funcoes::Producao_Mensagem(u"CAPRICHE!"_s);
    Funcoes::Producao_Tema(u"ENTREGA «data» «endereço»"_s);
    struct Caso {
        const char *itens, *prefixo;
    };
    // The 48-column printer has the codes of its family and code page 850.
    for (const Caso &caso : {Caso{";DRIVER=TEXT;COLUNAS=40", "40"}, Caso{";DRIVER=BEMATECH;COLUNAS=48;CODEPAGE=850", "48"}}) {
        SCOPED_TRACE(caso.prefixo);
        impressoras(QString::fromUtf8(caso.itens));
        // A replacement of the whole order, then the tab's cancellation after its orders
        // were cancelled: the kitchen is told.
        imprime(2);
        conn().Execute(u8("UPDATE Pedidos SET Natureza = 0 WHERE Código = :P"), {pedido_});
        imprime(3, Cozinha, Cozinha);
        conn().Execute(u8("UPDATE Pedidos SET Natureza = -1 WHERE Código = :P"), {pedido_});
        for (int i : {Cozinha, Bar}) {
            const QString nome = QString::fromUtf8(caso.prefixo) + (i == Cozinha ? u"_cozinha.bin"_s : u"_bar.bin"_s);
            SCOPED_TRACE(nome.toStdString());
            const QByteArray impresso = bytes(i);
            if (qEnvironmentVariableIsSet("GESTAOBAR_NOVOS_ESPERADOS")) {
                QFile f(esperado(nome));
                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write(impresso);
            }
            const QByteArray certo = LeBytes(esperado(nome));
            EXPECT_EQ(BytesPorLinha(impresso), BytesPorLinha(certo));
            EXPECT_EQ(impresso, certo);
        }
        EXPECT_TRUE(boxes().shown().isEmpty());
    }
}

// ---------------------------------------------------------------------------------------------
// What tells tickets apart

TEST_P(ImprimaPedido2Test, EachSectorAndPrinterGetsItsTicketAndACakePrintsOnePerUnit)
{
    if (!Pronto()) return;
    pedidoCompleto();
    imprime(1);
    const QStringList bar = linhas(Bar);
    const QStringList cozinha = linhas(Cozinha);
    // The bar: one ticket with its line and quantity, none of the kitchen's.
    EXPECT_EQ(conta(bar, u"10.000"_s), 2) << bar.join(u'\n').toStdString();   // service line and footer
    EXPECT_EQ(conta(bar, u"0001 CHOPE CLARO"_s), 1);
    EXPECT_TRUE(bar.contains(u"0001 CHOPE CLARO"_s + QString(40 - 16 - 6, u' ') + u"  2 UN"_s)) << bar.join(u'\n').toStdString();
    EXPECT_EQ(conta(bar, u"PIZZA"_s), 0);
    // A first print carries no banner.
    EXPECT_EQ(conta(bar, u"SUBSTITUICAO"_s), 0);
    // The kitchen: three tickets of the cake (1, 1 and 0,5 kg, no code, the whole units
    // without quantity), then the pizza's ticket without the cake.
    EXPECT_EQ(conta(cozinha, u"BOLO DE CHOCOLATE"_s), 3) << cozinha.join(u'\n').toStdString();
    EXPECT_EQ(conta(cozinha, u"0003"_s), 0);
    EXPECT_EQ(conta(cozinha, u"0,500 KG"_s), 1);
    EXPECT_EQ(conta(cozinha, u"1,000 KG"_s), 0);
    EXPECT_EQ(conta(cozinha, u"0002 PIZZA CALABRESA"_s), 1);
    // The sauce names its dish and where it is made; the crust is not for production.
    EXPECT_EQ(conta(cozinha, u"0004 MOLHO DA CASA (PIZZA DE CALABRESA GRANDE COM BORDA RECHEADA em COZINHA)"_s.left(40)), 1);
    EXPECT_EQ(conta(cozinha, u"MASSA DE BORDA"_s), 0);
    EXPECT_EQ(conta(cozinha, u"Obs: SEM CEBOLA"_s), 1);
    // Four tickets, four footers with the sector's abbreviation.
    EXPECT_EQ(conta(cozinha, u" COZ "_s), 4);
    EXPECT_TRUE(boxes().shown().isEmpty());
}

TEST_P(ImprimaPedido2Test, TheCompleteOrderIsListedExceptOnACancellation)
{
    if (!Pronto()) return;
    pedidoCompleto();
    Funcoes::WriteSystemConfig(0, Funcoes::SC_RESTAURANTE, u"ComandaCompleta"_s, 1);
    Funcoes::ResetConfig();
    struct Caso {
        quint8 modo;
        int chopesNaCozinha;   // the bar's line listed on the kitchen's ticket
    };
    for (const Caso c : {Caso{1, 1}, Caso{2, 1}, Caso{3, 0}}) {
        SCOPED_TRACE(int(c.modo));
        imprime(c.modo, Cozinha, Cozinha);
        const QStringList cozinha = linhas(Cozinha);
        EXPECT_EQ(conta(cozinha, u"CHOPE CLARO"_s), c.chopesNaCozinha) << cozinha.join(u'\n').toStdString();
        // The cake has its own tickets and is not listed again on the pizza's.
        EXPECT_EQ(conta(cozinha, u"BOLO DE CHOCOLATE"_s), 3);
        // Only the kitchen was asked for.
        EXPECT_TRUE(linhas(Bar).isEmpty());
    }
}

TEST_P(ImprimaPedido2Test, DeletingTheLastLineOfASectorPrintsACancellationThere)
{
    if (!Pronto()) return;
    linha(1, 0, Chope, Bar, 2);
    linha(2, 0, Pizza, Cozinha, 1);
    linha(4, 0, Pizza, Cozinha, 1);
    // One of two kitchen lines deleted: a replacement with the one that remains.
    conn().Execute(u8("DELETE FROM Pedidos_Produtos WHERE (Pedido = :P) AND (Item = 4)"), {pedido_});
    imprime(2, Cozinha, Cozinha);
    QStringList cozinha = linhas(Cozinha);
    EXPECT_EQ(conta(cozinha, u"> SUBSTITUICAO <"_s), 1) << cozinha.join(u'\n').toStdString();
    EXPECT_EQ(conta(cozinha, u"PIZZA CALABRESA"_s), 1);
    EXPECT_EQ(conta(cozinha, u"CANCELAMENTO"_s), 0);
    // The last one deleted: a cancellation without lines, customer or seller.
    conn().Execute(u8("DELETE FROM Pedidos_Produtos WHERE (Pedido = :P) AND (Item = 2)"), {pedido_});
    imprime(2, Cozinha, Cozinha);
    cozinha = linhas(Cozinha);
    EXPECT_EQ(conta(cozinha, u"> CANCELAMENTO <"_s), 1) << cozinha.join(u'\n').toStdString();
    EXPECT_EQ(conta(cozinha, u"PIZZA"_s), 0);
    EXPECT_EQ(conta(cozinha, u"JOAO DA SILVA"_s), 0);
    EXPECT_EQ(conta(cozinha, u"CARLOS"_s), 0);
    EXPECT_TRUE(linhas(Bar).isEmpty());
    // A kitchen holding only a product printed apart still has lines: nothing is cancelled.
    linha(3, 0, Bolo, Cozinha, 1);
    imprime(2, Cozinha, Cozinha);
    cozinha = linhas(Cozinha);
    EXPECT_EQ(conta(cozinha, u"CANCELAMENTO"_s), 0) << cozinha.join(u'\n').toStdString();
    EXPECT_EQ(conta(cozinha, u"BOLO DE CHOCOLATE"_s), 1);
}

TEST_P(ImprimaPedido2Test, AnOrderWithoutCustomerOrSellerPrintsNeither)
{
    if (!Pronto()) return;
    conn().Execute(u8("UPDATE Lançamentos SET Cliente = '0', DataDeRequisição = NULL WHERE Código = :L"), {lancamento_});
    const qint32 semVendedor = novoPedido(0);
    linha(1, 0, Chope, Bar, 1, {}, semVendedor);
    imprime(1, 0, 0, semVendedor);
    const QStringList bar = linhas(Bar);
    ASSERT_FALSE(bar.isEmpty());
    // The first line after the header is the service line: kind, launch, the order at the end.
    const QString servico = u"DE: 10.000"_s;
    ASSERT_EQ(conta(bar, servico), 1) << bar.join(u'\n').toStdString();
    for (const QString &l : bar) {
        if (l.startsWith(servico)) {
            EXPECT_EQ(l.trimmed().size(), 40) << l.toStdString();
        }
    }
    EXPECT_EQ(conta(bar, u"JOAO"_s) + conta(bar, u"CARLOS"_s), 0);
    // A chope of 1 is no separate ticket: its quantity shows.
    EXPECT_EQ(conta(bar, u"  1 UN"_s), 1);
}

// The sector and printer of a line follow the tab's branch: another branch's room row is not
// this tab's.
TEST_P(ImprimaPedido2Test, TheRoomPrinterIsThatOfTheTabsBranch)
{
    if (!Pronto()) return;
    conn().Execute(u8("UPDATE Pedidos SET Ambiente = 1 WHERE Código = :P"), {pedido_});
    // In branch 2 the chope goes to the kitchen printer; here it stays at the bar.
    conn().Execute(u8("INSERT INTO Produtos_Ambientes (Produto, Unidade, Ambiente, Impressora) VALUES (1, 2, 1, 1)"));
    linha(1, 0, Chope, Bar, 2);
    imprime(1);
    EXPECT_EQ(conta(linhas(Bar), u"CHOPE CLARO"_s), 1);
    EXPECT_TRUE(linhas(Cozinha).isEmpty());
    // This branch's row does move it.
    conn().Execute(u8("INSERT INTO Produtos_Ambientes (Produto, Unidade, Ambiente, Impressora) VALUES (1, 1, 1, 1)"));
    imprime(1);
    EXPECT_TRUE(linhas(Bar).isEmpty());
    EXPECT_EQ(conta(linhas(Cozinha), u"CHOPE CLARO"_s), 1);
}

// ---------------------------------------------------------------------------------------------
// Faults

TEST_P(ImprimaPedido2Test, LinesWithoutAUsablePrinterAreListedInOneWarningAfterTheRestPrints)
{
    if (!Pronto()) return;
    // One printer row without a description, one whose description is only blanks.
    conn().Execute(u8("INSERT INTO Impressoras (Código, Descrição, Configuração) VALUES (8, 'VAZIA', ''), "
                      "(9, 'EM BRANCO', '   ')"));
    conn().Execute(u8("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, Setor, Impressora) "
                      "VALUES (6, 'PICANHA', 'P', 1, 'KG', 'KG', 3, 9)"));
    conn().Execute(u8("UPDATE Produtos SET Impressora = 8 WHERE Código = :P"), {Bolo});
    linha(1, 0, Chope, Bar, 1);
    linha(2, 0, 6, 3, 0.5);
    linha(3, 0, Bolo, Cozinha, 1);
    imprime(1);
    EXPECT_EQ(conta(linhas(Bar), u"CHOPE CLARO"_s), 1);
    EXPECT_TRUE(linhas(Cozinha).isEmpty());
    ASSERT_EQ(boxes().shown().size(), 1);
    const QString aviso = boxes().last().text;
    EXPECT_TRUE(aviso.contains(u"0006 PICANHA (setor CHURRASQUEIRA, impressora 9)"_s)) << aviso.toStdString();
    EXPECT_TRUE(aviso.contains(u"0003 BOLO DE CHOCOLATE (setor COZINHA, impressora 8)"_s)) << aviso.toStdString();
    EXPECT_TRUE(aviso.contains(u"Cadastre ou configure a impressora"_s));

    // A cancellation for a printer that is not there is told the same way.
    boxes().clear();
    conn().Execute(u8("DELETE FROM Pedidos_Produtos WHERE Pedido = :P"), {pedido_});
    imprime(2, Cozinha, 9);
    ASSERT_EQ(boxes().shown().size(), 1);
    EXPECT_TRUE(boxes().last().text.contains(u"cancelamento do setor COZINHA (impressora 9)"_s));
}

TEST_P(ImprimaPedido2Test, ControlCharactersInDataTextsPrintAsBlanks)
{
    if (!Pronto()) return;
    // A note that would cut the paper (ESC i), open the drawer (ESC p), feed a page or break its
    // line, and a customer name and product nickname with control characters of their own.
    conn().Execute(u8("UPDATE Clientes SET Nome = :N, Endereço = :E WHERE Código = 40"),
                   {u"JO\u001bAO"_s, u"RUA\u0007 A"_s});
    conn().Execute(u8("UPDATE Produtos SET Apelido = :A WHERE Código = :P"), {u"PIZZA\u001bp0"_s, Pizza});
    Funcoes::Producao_Tema(u"«endereço»"_s);
    linha(2, 0, Pizza, Cozinha, 1, u"SEM\u001bi\n\u000c\u001bp0\u0085X"_s);
    // The printer of a family that prints its own control codes.
    impressoras(u";DRIVER=EPSON_POS;COLUNAS=48"_s);
    imprime(1);
    const QByteArray b = bytes(Cozinha);
    EXPECT_TRUE(b.contains("Obs: SEM i   p0 X")) << BytesPorLinha(b);
    EXPECT_TRUE(b.contains("JO AO")) << BytesPorLinha(b);
    EXPECT_TRUE(b.contains("0002 PIZZA p0")) << BytesPorLinha(b);
    EXPECT_TRUE(b.contains("RUA  A")) << BytesPorLinha(b);
    // The only escapes are the printer's own: no cut or drawer code, no form feed, no bell
    // but the one at the end.
    EXPECT_FALSE(b.contains("\x1bi"));
    EXPECT_FALSE(b.contains("\x1bp"));
    EXPECT_FALSE(b.contains('\x0c'));
    EXPECT_EQ(b.count('\x07'), 1);
}

TEST(TextoDeDados, EveryControlCharacterBecomesABlank)
{
    struct Caso {
        QString entrada, saida;
    };
    const Caso casos[] = {
        {u"SEM CEBOLA"_s, u"SEM CEBOLA"_s},
        {u"A\u0000B\u001bC\u007fD"_s, u"A B C D"_s},
        {u"LINHA\r\nOUTRA\tFIM"_s, u"LINHA  OUTRA FIM"_s},
        {u"\u0080\u009b\u00a0ÇÃO"_s, u"  \u00a0ÇÃO"_s},
        {QString(), QString()},
    };
    for (const Caso &c : casos) EXPECT_EQ(Impressoras::TextoDeDados(c.entrada), c.saida) << c.entrada.toStdString();
}

INSTANTIATE_ENGINES(ImprimaPedido2Test);
