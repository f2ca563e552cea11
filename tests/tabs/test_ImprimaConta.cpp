// The bill of a tab and the grouped bill of the tabs held by this station, on both engines: what
// the cash printer receives (items merged or apart, headings, totals, the footer's people and
// card lines), what is written on the tabs and in the audit trail, and that a tab changed by
// another connection leaves every tab as it was and prints nothing. The cash printer is the
// text printer writing into a file of a private spool folder (it notes each document it is
// handed), or the emulated restaurant-mode fiscal printer.

#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "SpoolDeTeste.h"
#include "TestHelpers.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/config/DadosDaEmpresa.h"
#include "core/db/Conexao.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/values/Codec.h"
#include "core/values/Exception.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "platform/BibliotecaFiscal.h"
#include "platform/ImpressaoLocal.h"
#include "platform/ImpressoraFiscalEmulada.h"
#include "printing/ImpressoraDoCaixa.h"
#include "printing/ImpressoraDoCaixaTexto.h"
#include "printing/ImpressoraDoCaixa_IF.h"
#include "printing/ImpressoraDoCaixa_IFBM.h"
#include "printing/ImpressoraDoCaixa_IFBMRE.h"
#include "printing/Impressoras.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGrava.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"
#include "shell/ImpressoraDoCaixa.h"
#include "tabs/DialogosDoAtendimento.h"
#include "tabs/FuncoesRestaurante.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using DialogosDoAtendimento::TConta;

namespace {

// Amounts go in as text, so an expected value such as "130.70" is parsed straight into Currency
// and does not pass through a binary double first.
Currency reais(const char *texto) { return Currency::fromString(QString::fromUtf8(texto)); }

// What the cash printer was handed for one document.
struct TDocumentoRecebido {
    // The member order matters: CaixaQueAnota fills this aggregate by position, so a field added
    // or moved here has to be added or moved in its initialiser too.
    TImpDocumento Documento;
    TAImpProduto Itens;
    TAImpPagamento Pagamentos;
    quint8 Opcoes = 0;
    qint32 Lancamento = 0, Atendimento = 0;
    Currency SubTotal, Desconto, TaxaDeServico, Consumacao, TaxaDeEntrega;
    double PercentualDeServico = 0;
};

// The text receipt printer, noting each document before printing it.
class CaixaQueAnota : public TImpressoraDoCaixa_MT {
public:
    using TImpressoraDoCaixa_MT::TImpressoraDoCaixa_MT;
    // The document and the printer's own fields are copied before the base class prints, so the
    // note does not depend on what closing a document does to Itens, Pagamentos or the totals.
    void FechaCupom(const TImpDocumento &d) override
    {
        // Positional values in the declaration order of TDocumentoRecebido. Several neighbours
        // share the type Currency, so two swapped amounts would still compile and only show up as
        // wrong figures in the tests.
        recebidos.append({d, Itens, Pagamentos, OpcoesDoDocumento, Lancamento, Atendimento, SubTotal, Desconto,
                          TaxaDeServico, Consumacao, TaxaDeEntrega, PercentualDeServico});
        TImpressoraDoCaixa_MT::FechaCupom(d);
    }
    // One entry for each closed document, in printing order. unico() hands out a reference into
    // this list, so clearing it or printing again can leave that reference dangling.
    QList<TDocumentoRecebido> recebidos;
};

// An item as "product|description|quantity|price|total|order|text line".
QString descreve(const TImpProduto &p)
{
    // Gives six fields, the last being T for an informative line and empty for a sold item.
    // Amounts go through double, which drops trailing zeros: three beers at 9.90 read
    // "1|CHOPE|3|9.9|29.7|".
    return QStringLiteral("%1|%2|%3|%4|%5|%6")
        .arg(p.Produto)
        .arg(p.Descricao)
        .arg(p.QDE)
        .arg(QString::number(p.Preco.toDouble()), QString::number(p.PrecoTotal.toDouble()))
        .arg(p.Informativo ? u"T"_s : u""_s);
}
QStringList descreve(const TAImpProduto &itens)
{
    QStringList l;
    for (const TImpProduto &p : itens) l << descreve(p);
    return l;
}

QString fixture(const QString &nome)
{
    // The path is built from this source file's own location, so the tests find the fixtures
    // whatever the working directory is, as long as the source tree stays where it was compiled.
    return QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(QStringLiteral("../fixtures/conta/") + nome);
}

} // namespace

// The fixture seeds one small bar in the database and replaces process-wide state: the session,
// both clocks, the spool folder and the installed cash printer. What SetUp replaces here TearDown
// has to put back, or the next test in the same process inherits it.
class ImprimaContaTest : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // The base class may skip the test or fail to prepare the schema. Nothing below can run
        // without a database, and TearDown checks IsSkipped() for the same reason.
        if (IsSkipped() || HasFatalFailure()) return;
        // The products differ on purpose. CHOPE is a plain unit item, PICANHA is sold by KG, and
        // PORÇÃO and COUVERT differ from CHOPE in Status (512 and 4096). The first item test
        // relies on those differences to tell merged, separate and free-but-printed lines apart.
        for (const char *sql : {
                 "UPDATE Unidades SET Nome = 'BAR DO ZÉ', Endereço = 'RUA DAS FLORES', Número = 123, Bairro = 'CENTRO', "
                 "Cidade = 'SÃO PAULO', UF = 'SP', Telefones = '(11) 3333-4444' WHERE Código = 1",
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Tipo) VALUES ('1.01', 'VENDAS', '101', 1, 16)",
                 "INSERT INTO Clientes (Código, Nome, Ativo) VALUES (0, '(GERAL)', 1)",
                 "INSERT INTO Clientes (Código, Nome, Ativo) VALUES (40, 'JOÃO DA SILVA', 1)",
                 "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'GERAL')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, Tributação, Status) "
                 "VALUES (1, 'CHOPE', 'P', 1, 'UN', 'UN', 'I', 0)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, Tributação, Status) "
                 "VALUES (2, 'PICANHA', 'P', 1, 'KG', 'KG', 'I', 0)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, Tributação, Status) "
                 "VALUES (3, 'PORÇÃO', 'P', 1, 'UN', 'UN', 'I', 512)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, Tributação, Status) "
                 "VALUES (4, 'GELO', 'P', 1, 'UN', 'UN', 'I', 0)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, Tributação, Status) "
                 "VALUES (5, 'COUVERT', 'P', 1, 'UN', 'UN', 'I', 4096)",
                 "INSERT INTO Fornecedores (Código, Nome, Vendedor) VALUES (7, 'CARLOS SOUZA', 1)",
                 "INSERT INTO Fornecedores (Código, Nome, Vendedor) VALUES (8, 'ANA LIMA', 1)",
                 "INSERT INTO Fornecedores (Código, Nome, Entregador) VALUES (9, 'PEDRO MOTO', 1)",
                 "INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie, Troco) VALUES (1, 'DINHEIRO', 'DIN', 1, 1)",
                 "INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie, Troco) VALUES (2, 'CHEQUE', 'CHQ', 2, 0)",
                 "INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie, Troco) VALUES (3, 'VISA', 'VIS', 3, 0)",
                 "INSERT INTO PlanosDePagamento (Código, Descrição, Contas, FormaDePagamento) VALUES (1, 'À VISTA', 1, 1)",
             })
            ASSERT_NO_THROW(conn().Execute(u8(sql))) << sql;
        // Numbers 5, 7 and 12 are the tables used by the tabs of Tipo 17, and 20 is the number the
        // delivery tab uses. A test that needs other numbers registers them first, as the people
        // test does.
        for (int n : {5, 7, 12}) atendimento(n, 1);
        atendimento(20, 6);
        for (const char *tipo : {"1", "6"}) Funcoes::WriteSystemConfig(0, Funcoes::SC_ATENDIMENTOSX(1), u8(tipo), u"PREÇO=0"_s);
        // The configuration is read through a cache, so it is reset after the writes for the bill
        // to see the new values. Tests that write a setting themselves do the same.
        Funcoes::ResetConfig();
        FuncoesInfo::GetInfoTipoAtendimento(-1, tipoLido_);
        Funcoes::EsqueceDadosDaEmpresa();

        Funcoes::TInfoSessao &s = Funcoes::InfoSessao();
        // InfoSessao() returns a reference to shared state, so a full copy is kept before the
        // fields are overwritten and TearDown assigns it back.
        sessao_ = s;
        // Session 70 is this station. A tab whose ConexãoDaEmissão is 70 belongs to it, while the
        // tests use 99 for a tab held by someone else.
        s.Sessao = 70;
        s.CodigoDoUsuario = u"8"_s;
        s.NomeDoUsuario = u"MARIA"_s;
        s.NomeDoProduto = u"GestãoBar"_s;
        s.VersaoDoProduto = u"0.1.0"_s;

        ASSERT_TRUE(spool_.Instala());
        // The printer's clock and the bill's clock are fixed at the same moment, 14:30 on the day
        // the tabs open at 13:05. Without this the printed text would change from run to run and
        // could not be compared with the stored fixture.
        ImpressoraDoCaixaTexto::SetRelogio([] { return TDateTime::encode(2026, 12, 15, 14, 30); });
        FuncoesRestaurante::RelogioDaConta = [] { return TDateTime::encode(2026, 12, 15, 14, 30); };

        auto caixa = std::make_unique<CaixaQueAnota>(1, 0, arquivo() + u";DRIVER=TEXT;COLUNAS=40;CODEPAGE=850"_s, 1);
        // The raw pointer is taken before ownership moves to ImpressoraDoCaixa. It stays usable
        // only until Libera() is called.
        caixa_ = caixa.get();
        ImpressoraDoCaixa::Instala(std::move(caixa));
        // Removed after the printer is installed, so a file found later was written by the bill
        // under test. The conflict tests depend on this when they check that the file does not
        // exist.
        QFile::remove(arquivo());
        if (qEnvironmentVariableIsSet("TRACE_SQL")) TConnection::SetStatementTrace([](const QString &q) { qWarning().noquote() << q; });
        boxes().clear();
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            // The installed printer goes first, while the spool folder and clocks it uses are
            // still in place, and caixa_ is cleared because it pointed into that object.
            ImpressoraDoCaixa::Libera();
            caixa_ = nullptr;
            // These hooks are global and may hold lambdas that capture a finished test's local
            // variables, so they are emptied before another test can trigger them.
            FuncoesRestaurante::AntesDeGravarAConta = {};
            FuncoesRestaurante::RelogioDaConta = {};
            ImpressoraDoCaixaTexto::SetRelogio({});
            spool_.Desinstala();
            // fiscal_ is filled only by modelo2(), so a test that stayed with the text printer
            // skips the clean-up of the emulated one.
            if (!fiscal_.isEmpty()) {
                Plataforma::TImpressoraFiscalEmulada::Esquece(fiscal_);
                Plataforma::TBibliotecaFiscal::DefineLocalizador({});
                TImpressoraDoCaixa_IFBM::SetEspera({});
                ImpressoraDoCaixa_IF::SetRelogio({});
            }
            Funcoes::EsqueceDadosDaEmpresa();
            FuncoesGrava::FinalizaFuncoesGrava();
            FuncoesInfo::FinalizaFuncoesInfo();
            FuncoesInfo::GetInfoTipoAtendimento(-1, tipoLido_);
            Funcoes::ResetConfig();
            // Restored last, after the calls above that reset the caches and shared tables.
            Funcoes::InfoSessao() = sessao_;
        }
        SchemaDatabaseTest::TearDown();
    }
    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }

    QString spool() const { return spool_.Pasta(); }
    QString arquivo() const { return spool() + u"/caixa.prn"_s; }
    // What reached the printer, as lines.
    QStringList impresso()
    {
        QFile f(arquivo());
        // A file that is not there gives an empty list, the same as nothing printed, so a check on
        // the text then fails on its content instead of stopping here.
        if (!f.open(QIODevice::ReadOnly)) return {};
        // Code page 850 has to match the CODEPAGE given to the printer in SetUp, otherwise
        // accented text such as NÃO would not compare equal.
        QString texto = SingleByteCodec::forCodePage(850).decode(f.readAll());
        // The final line break is cut first, since split() would otherwise add an empty last line.
        if (texto.endsWith(u"\r\n"_s)) texto.chop(2);
        return texto.split(u"\r\n"_s);
    }

    void atendimento(int numero, int tipo)
    {
        conn().Execute(u8("INSERT INTO Atendimentos (Unidade, Atendimento, Tipo, Status) VALUES (1, :N, :T, 0)"), {numero, tipo});
    }
    // An open tab of the given Tipo opened at 13:05 of the bill's day.
    qint32 aba(int tipo, int numero, int status = 64, int conexao = 0)
    {
        // A conexao of 0 is stored as NULL, meaning no station holds the tab. The code returned
        // comes from the engine's own numbering, so tests keep it in a variable and do not assume
        // its value.
        return qint32(DataBase::InsertReturningID(
            u8("INSERT INTO Lançamentos (Tipo, Unidade, Atendimento, Status, Cliente, Histórico, DataDaInclusão, "
               "DataDeEdição, ConexãoDaEmissão) VALUES (:T, 1, :A, :S, '0', '1.01', :I, :E, :X)"),
            QVariantList{tipo, numero, status, TDateTime::encode(2026, 12, 15, 13, 5).toQDateTime(),
                         TDateTime::encode(2026, 12, 15, 13, 5).toQDateTime(), conexao ? QVariant(conexao) : QVariant()},
            u8("Código")));
    }
    qint32 pedido(qint32 lancamento, int vendedor = 0, double comissao = 0)
    {
        // A vendedor of 0 is stored as NULL. The commission is a percentage and becomes the
        // service charge: 10 on an order gives 10% in the discount test. Orders are dated 13:10,
        // five minutes after the tab, so a heading shows which of the two dates it used.
        return qint32(DataBase::InsertReturningID(
            u8("INSERT INTO Pedidos (Lançamento, Natureza, Unidade, DataDaInclusão, DataDeEdição, Vendedor, Comissão) "
               "VALUES (:L, -1, 1, :D, :E, :V, :C)"),
            QVariantList{lancamento, TDateTime::encode(2026, 12, 15, 13, 10).toQDateTime(),
                         TDateTime::encode(2026, 12, 15, 13, 10).toQDateTime(), vendedor ? QVariant(vendedor) : QVariant(), comissao},
            u8("Código")));
    }
    // A line; status 64 earns the service charge.
    void linha(qint32 ped, int item, int produto, double qde, const char *preco, int subItem = 0, int status = 64)
    {
        const Currency p = reais(preco);
        // The line total is stored, not left for the bill to work out: 0.45 at 90.00 gives 40.50.
        // A subItem above 0 makes the line a component of the item with the same number.
        const Currency total = Currency::fromDouble(p.toDouble() * qde);
        conn().Execute(u8("INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Preço, PreçoTotal, Status) "
                          "VALUES (:P, :I, :S, :R, :Q, :U, :T, :X)"),
                       {ped, item, subItem, produto, qde, p.toDouble(), total.toDouble(), status});
    }
    QVariant coluna(qint32 lancamento, const char *nome)
    {
        // The name is pasted into the SQL text, which also lets a caller pass an expression such
        // as a CAST. Only literals written in the tests should reach it.
        return DataBase::ResultQuery(u8("SELECT ") + u8(nome) + u8(" FROM Lançamentos WHERE Código = :L"), QVariantList{lancamento});
    }
    int status(qint32 lancamento) { return coluna(lancamento, "Status").toInt(); }
    int auditorias()
    {
        return DataBase::ResultQuery(u8("SELECT COUNT(*) FROM Auditoria"), QVariant()).toInt();
    }
    // Lancamento is used in three ways by the tests: the code of a tab, a table's number such as
    // 5, or 0 for the grouped bill of the tabs this station holds.
    static TConta conta(qint32 lancamento, bool final)
    {
        TConta c;
        c.Lancamento = lancamento;
        c.Final = final;
        return c;
    }
    const TDocumentoRecebido &unico()
    {
        // EXPECT_EQ does not stop the test, so an empty static document is returned when nothing
        // was printed. The caller's checks then fail on their values instead of reading past the
        // end of the list.
        static const TDocumentoRecebido vazio;
        EXPECT_EQ(caixa_->recebidos.size(), 1);
        return caixa_->recebidos.isEmpty() ? vazio : caixa_->recebidos.first();
    }
    static QString mensagem(const std::function<void()> &f)
    {
        // Returns the message of whatever was thrown, or an empty string when nothing was.
        // Database errors are caught first so the driver's text can be appended, which is why the
        // conflict tests look for a part of the message and not the whole of it.
        try {
            f();
        } catch (const EDatabaseError &e) {
            return QString::fromUtf8(e.what()) + (e.driverText().isEmpty() ? QString() : u" / "_s + e.driverText());
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }

    // The emulated restaurant-mode fiscal printer (model 2) as this station's cash printer.
    void modelo2()
    {
        // The text printer is released before the fiscal one takes its place, and caixa_ becomes
        // null. A test that calls modelo2() must therefore not use unico() or caixa_ afterwards.
        ImpressoraDoCaixa::Libera();
        caixa_ = nullptr;
        // Set before the first ASSERT, so TearDown still undoes the emulated printer when the
        // preparation stops halfway. An ASSERT only leaves this function, which is why callers
        // check HasFatalFailure() next.
        fiscal_ = spool_.Raiz() + u"/fiscal"_s;
        ASSERT_TRUE(QDir().mkpath(fiscal_));
        QFile ini(fiscal_ + u"/BEMAFI32.INI"_s);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(Plataforma::CodecDasBibliotecas().encode(u"[Sistema]\r\nPath="_s + fiscal_ + u"\r\n"_s));
        ini.close();
        ini.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // A local copy lets the locator capture the path by value. Capturing the fixture itself
        // would leave a pointer to a destroyed object in global state if the locator outlived the
        // test.
        const QString p = fiscal_;
        Plataforma::TBibliotecaFiscal::DefineLocalizador([p](const QString &) { return p; });
        // The waits become empty calls, so the test does not sleep between commands.
        TImpressoraDoCaixa_IFBM::SetEspera([](int) {});
        ImpressoraDoCaixa_IF::SetRelogio([] { return TDateTime::now(); });
        ImpressoraDoCaixa::Instala(TImpressoraDoCaixa_IFBMRE::Cria(1, u"MEM:"_s, 1));
    }

    // Not owned, and null while the fiscal printer is installed.
    CaixaQueAnota *caixa_ = nullptr;
    QString fiscal_;
    FuncoesInfo::TInfoTipoAtendimento tipoLido_;

private:
    SpoolDeTeste spool_;
    Funcoes::TInfoSessao sessao_;
};

// ---------------------------------------------------------------------------------------------
// Items

TEST_P(ImprimaContaTest, ABeerMergesAtOnePriceAndStaysApartAtAnotherWeighedAndSingleLinesNeverMerge)
{
    if (IsSkipped()) return;
    const qint32 mesa = aba(17, 5);
    const qint32 p1 = pedido(mesa);
    // The 9.90 beers of both orders become one line, 2 + 1 = 3 for 29.70, while the one at 11.00
    // keeps its own. PICANHA (0.5 and 0.25) and PORÇÃO (1 and 1) are listed once for each order
    // line.
    linha(p1, 1, 1, 2, "9.90");
    linha(p1, 2, 2, 0.5, "80.00");
    linha(p1, 3, 3, 1, "15.00");
    // A composition line not marked to print and a free line are not billed; a free line of a
    // product always printed is.
    linha(p1, 3, 4, 1, "1.00", 1);
    linha(p1, 4, 4, 1, "0");
    linha(p1, 5, 5, 1, "0");
    const qint32 p2 = pedido(mesa);
    linha(p2, 1, 1, 1, "9.90");
    linha(p2, 2, 1, 1, "11.00");
    linha(p2, 3, 2, 0.25, "80.00");
    linha(p2, 4, 3, 1, "15.00");

    ASSERT_NO_THROW(FuncoesRestaurante::ImprimaConta(conta(5, false)));
    const TDocumentoRecebido &d = unico();
    // The sequence is part of the check: the items that may merge come first by product, then the
    // separate ones in the order they were launched. The sum is 29.70 + 11 + 40 + 15 + 20 + 15 =
    // 130.70, the free COUVERT adding nothing.
    EXPECT_EQ(descreve(d.Itens), (QStringList{
                                     u"1|CHOPE|3|9.9|29.7|"_s,
                                     u"1|CHOPE|1|11|11|"_s,
                                     u"5|COUVERT|1|0|0|"_s,
                                     u"2|PICANHA|0.5|80|40|"_s,
                                     u"3|PORÇÃO|1|15|15|"_s,
                                     u"2|PICANHA|0.25|80|20|"_s,
                                     u"3|PORÇÃO|1|15|15|"_s,
                                 }));
    EXPECT_EQ(d.SubTotal, reais("130.70"));
}

TEST_P(ImprimaContaTest, CompareItensOrdersByNumberLaunchOrderItemAndProduct)
{
    if (IsSkipped()) return;
    FuncoesRestaurante::TAItensDaConta itens;
    const auto item = [&](qint32 atendimento, qint32 lancamento, qint32 ped, qint32 it, qint32 produto) {
        // NewItem returns an index, so the element is looked up after the list has grown. The
        // reference is used only until the next call, which may move the elements.
        FuncoesRestaurante::TItemDaConta &i = itens[FuncoesRestaurante::NewItem(itens)];
        i.Atendimento = atendimento;
        i.Lancamento = lancamento;
        i.Pedido = ped;
        i.ItemDoPedido = it;
        i.Produto = produto;
    };
    // Added out of order, and table 7 has the lower launch code (10001 against 10002). It still
    // has to come last, which shows that the table number is compared before the launch.
    item(7, 10001, 0, 0, 0);
    item(5, 10002, 0, 0, 12);
    item(5, 10002, 30, 1, 3);
    item(5, 10002, 0, 0, 0);
    item(5, 10002, 30, 0, 0);
    EXPECT_EQ(itens.size(), 5);
    // CompareItens gives a negative, zero or positive result, and sorting needs a strict "less
    // than", hence the test against 0. An item compared with itself has to give 0 for this to be a
    // valid order.
    std::stable_sort(itens.begin(), itens.end(), [](const auto &a, const auto &b) {
        return FuncoesRestaurante::CompareItens(a, b) < 0;
    });
    QStringList ordem;
    for (const auto &i : itens) ordem << QStringLiteral("%1/%2/%3/%4").arg(i.Atendimento).arg(i.Pedido).arg(i.ItemDoPedido).arg(i.Produto);
    // Zeros sort ahead of real codes, so the entry with no order and no product comes before its
    // tab's items, and 5/30/0/0 comes before the first item of order 30.
    EXPECT_EQ(ordem, (QStringList{u"5/0/0/0"_s, u"5/0/0/12"_s, u"5/30/0/0"_s, u"5/30/1/3"_s, u"7/0/0/0"_s}));
    EXPECT_EQ(FuncoesRestaurante::CompareItens(itens[0], itens[0]), 0);
}

TEST_P(ImprimaContaTest, AGroupedBillHeadsEachTableOfThisStationWithItsDescriptionAndTotal)
{
    if (IsSkipped()) return;
    // Table 7 is opened before table 5 and so normally gets the lower code, but the bill is
    // expected to start with table 5.
    const qint32 sete = aba(17, 7, 64, 70);
    const qint32 cinco = aba(17, 5, 64, 70);
    const qint32 outra = aba(17, 12, 64, 99);   // held by another station
    linha(pedido(cinco), 1, 1, 2, "9.90");
    linha(pedido(sete), 1, 1, 1, "9.90");
    // The second order of table 7 has to fall under the same heading as its first one.
    linha(pedido(sete), 1, 2, 0.5, "80.00");
    linha(pedido(outra), 1, 1, 5, "9.90");

    ASSERT_NO_THROW(FuncoesRestaurante::ImprimaConta(conta(0, true)));
    const TDocumentoRecebido &d = unico();
    // The heading is composed with the same functions that format it elsewhere, because the tab's
    // code differs between engines and cannot be written into the expected text.
    const auto cabecalho = [](qint32 lancamento, int numero) {
        return FuncoesGerais::DescricaoDoAtendimento(17, lancamento, numero, false) + u' '
               + Funcoes::DataAbreviadissima(TDateTime::encode(2026, 12, 15, 13, 5));
    };
    // Headings have product 0 and quantity 0 and carry the table's total: 19.80 for table 5 and
    // 9.90 + 40 = 49.90 for table 7. The subtotal of 69.70 is the sum of the sold items alone, so
    // a heading's total must not be counted again.
    EXPECT_EQ(descreve(d.Itens), (QStringList{
                                     u"0|"_s + cabecalho(cinco, 5) + u"|0|0|19.8|T"_s,
                                     u"1|CHOPE|2|9.9|19.8|"_s,
                                     u"0|"_s + cabecalho(sete, 7) + u"|0|0|49.9|T"_s,
                                     u"1|CHOPE|1|9.9|9.9|"_s,
                                     u"2|PICANHA|0.5|80|40|"_s,
                                 }));
    EXPECT_EQ(d.Documento.Titulo, u"CONTA AGRUPADA"_s);
    EXPECT_EQ(d.Documento.SubTitulo, u"        PARA CONFERÊNCIA        "_s);
    EXPECT_EQ(d.Documento.Cliente, u"0"_s);
    // A grouped bill belongs to no single tab, so the code and number handed to the printer are 0.
    EXPECT_EQ(d.Lancamento, 0);
    EXPECT_EQ(d.Atendimento, 0);
    EXPECT_EQ(d.SubTotal, reais("69.70"));
    // A final bill adds bit 32 and keeps the bits already there: 64 becomes 96. The tab held by
    // station 99 is left at 64.
    EXPECT_EQ(status(cinco), 64 | 32);
    EXPECT_EQ(status(sete), 64 | 32);
    EXPECT_EQ(status(outra), 64);
    const QString texto = impresso().join(u'\n');
    EXPECT_TRUE(texto.contains(u"CONTA AGRUPADA"_s)) << texto.toStdString();
}

TEST_P(ImprimaContaTest, APartialBillSetsNoPrintedBitAndShowsNoPeopleTimeOrMessage)
{
    if (IsSkipped()) return;
    // Counting people is switched on so that their absence from the footer comes from the bill
    // being partial and not from the setting.
    Funcoes::WriteSystemConfig(0, u"RESTAURANTE"_s, u"ContarOsClientes"_s, 1);
    Funcoes::ResetConfig();
    const qint32 mesa = aba(17, 5);
    linha(pedido(mesa, 7), 1, 1, 2, "9.90");
    TConta c = conta(mesa, false);
    c.Homens = 2;
    c.Mensagem = u"VOLTE SEMPRE"_s;
    ASSERT_NO_THROW(FuncoesRestaurante::ImprimaConta(c));
    const TDocumentoRecebido &d = unico();
    EXPECT_EQ(d.Documento.SubTitulo, u"CONTA PARCIAL, NÃO PAGUE ESTA VIA"_s);
    EXPECT_EQ(d.Opcoes, odSemEfeito | odParcial);
    // The whole footer is compared, so an extra line for people, time or message would fail here.
    // The name is that of the order's seller, 7.
    EXPECT_EQ(d.Documento.Corpo, u"ATENDENTE...: CARLOS SOUZA"_s);
    EXPECT_EQ(status(mesa), 64);
    // The people are saved on the tab although the partial bill does not show them.
    EXPECT_EQ(coluna(mesa, "Homens").toInt(), 2);
    EXPECT_EQ(coluna(mesa, "Vendedor").toInt(), 8);   // the logged-in user's own code
    EXPECT_TRUE(impresso().join(u'\n').contains(u"NÃO PAGUE ESTA VIA"_s));
}

// ---------------------------------------------------------------------------------------------
// People

TEST_P(ImprimaContaTest, ThePeopleAndEachOnesShareRoundUpToTheCent)
{
    if (IsSkipped()) return;
    // Each tab comes to 4 x 25.00 = 100.00. Three adults owe 33.333..., rounded up to 33,34.
    // Children count only when there are no adults: two children alone give 2 people at 50,00,
    // while one adult with three children is 1 person and gets no share line.
    struct Caso {
        const char *nome;
        int contar;
        quint8 homens, mulheres, criancas;
        QStringList esperado;
    } casos[] = {
        {"three adults", 1, 2, 1, 0, {u"Pessoas.....: 3"_s, u"Vr p/ pessoa: R$ 33,34"_s}},
        {"two adults", 1, 1, 1, 0, {u"Pessoas.....: 2"_s, u"Vr p/ pessoa: R$ 50,00"_s}},
        {"children only", 1, 0, 0, 2, {u"Pessoas.....: 2"_s, u"Vr p/ pessoa: R$ 50,00"_s}},
        {"one adult", 1, 1, 0, 3, {u"Pessoas.....: 1"_s}},
        {"counting off", 0, 2, 1, 0, {}},
    };
    int numero = 100;
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        Funcoes::WriteSystemConfig(0, u"RESTAURANTE"_s, u"ContarOsClientes"_s, caso.contar);
        Funcoes::ResetConfig();
        // A new table number for each case keeps a tab already billed by an earlier case out of
        // the next one.
        atendimento(++numero, 1);
        const qint32 mesa = aba(17, numero, 0);
        linha(pedido(mesa), 1, 1, 4, "25.00");
        // unico() expects a single document, so the note of the previous case has to go before
        // this one prints.
        caixa_->recebidos.clear();
        TConta c = conta(mesa, true);
        // Without the service charge the amount shared is the plain 100.00.
        c.ComTaxaDeServico = false;
        c.Homens = caso.homens;
        c.Mulheres = caso.mulheres;
        c.Criancas = caso.criancas;
        ASSERT_NO_THROW(FuncoesRestaurante::ImprimaConta(c));
        const QStringList rodape = unico().Documento.Corpo.split(u'\n');
        QStringList pessoas;
        for (const QString &l : rodape)
            if (l.startsWith(u"Pessoas"_s) || l.startsWith(u"Vr p/"_s)) pessoas << l;
        EXPECT_EQ(pessoas, caso.esperado) << unico().Documento.Corpo.toStdString();
        EXPECT_EQ(coluna(mesa, "Crianças").toInt(), caso.criancas);
    }
}

// ---------------------------------------------------------------------------------------------
// Deliveries

TEST_P(ImprimaContaTest, ADeliveryBillShowsOnlyTheMaskedCardAndWhatIsPaidAtTheDoor)
{
    if (IsSkipped()) return;
    const qint32 entrega = aba(22, 20, 0);
    // The order note holds an escape character and a line break. The literal is split after \x1b
    // because the following E is a hexadecimal digit and would otherwise become part of the escape
    // sequence.
    conn().Execute(u8("UPDATE Lançamentos SET Dinheiro = 20, Cartão = 3, Cartão_Número = '4111111111111111', "
                      "Cartão_Validade = 122030, Cartão_CS = 737, Transportador = 9, Memorando = :M WHERE Código = :L"),
                   {u"TOCAR\x1b" "E A CAMPAINHA\r\nAPTO 12"_s, entrega});
    conn().Execute(u8("INSERT INTO Lançamentos_PlanosDePagamento (Lançamento, SP, PlanoDePagamento, ValorPago) "
                      "VALUES (:L, 201, 1, 10)"),
                   {entrega});
    linha(pedido(entrega), 1, 1, 2, "9.90");
    ASSERT_NO_THROW(FuncoesRestaurante::ImprimaConta(conta(entrega, true)));
    const TDocumentoRecebido &d = unico();
    // Only the last four of the sixteen digits stay readable, behind twelve asterisks.
    EXPECT_EQ(d.Documento.Corpo, u"**CR VISA: ************1111\n\nEntregador..: PEDRO MOTO"_s);
    // Control characters become one space each: the escape gives the space in "TOCAR E", and the
    // carriage return with line feed gives the two spaces before APTO.
    EXPECT_EQ(d.Documento.Memorando, u"TOCAR E A CAMPAINHA  APTO 12"_s);
    // Three payments in this order: the cash of 20 kept on the tab, the card for the 19.80 that
    // the items come to, and the 10 from the payment plan row.
    ASSERT_EQ(d.Pagamentos.size(), 3);
    EXPECT_EQ(d.Pagamentos[0].FormaDePagamento, 1);
    EXPECT_EQ(d.Pagamentos[0].Valor, reais("20"));
    EXPECT_EQ(d.Pagamentos[1].FormaDePagamento, 3);
    EXPECT_EQ(d.Pagamentos[1].Valor, reais("19.80"));
    EXPECT_EQ(d.Pagamentos[2].PlanoDePagamento, 1);
    EXPECT_EQ(d.Pagamentos[2].Valor, reais("10"));
    const QString texto = impresso().join(u'\n');
    // The raw printed text is searched as well as the document, since the card's number, security
    // code and expiry year could reach the paper by another field.
    EXPECT_FALSE(texto.contains(u"4111111111111111"_s)) << texto.toStdString();
    EXPECT_FALSE(texto.contains(u"737"_s)) << texto.toStdString();
    EXPECT_FALSE(texto.contains(u"2030"_s)) << texto.toStdString();
    EXPECT_FALSE(texto.contains(QChar(0x1b)));
}

// ---------------------------------------------------------------------------------------------
// Writing: one transaction, only with lines, refused when another connection took a tab

TEST_P(ImprimaContaTest, TheDiscountTheTabsAndTheAuditRowsAreWrittenTogether)
{
    if (IsSkipped()) return;
    const qint32 mesa = aba(17, 5);
    const qint32 vazia = aba(17, 7);
    linha(pedido(mesa, 0, 10), 1, 1, 10, "10.00");
    // The audit table may already hold rows, so the count is compared with this starting point.
    const int antes = auditorias();

    // A tab without lines: nothing printed, no discount stored.
    TConta c = conta(vazia, true);
    c.PercentualDeDesconto = 10;
    c.Desconto = reais("5");
    ASSERT_NO_THROW(FuncoesRestaurante::ImprimaConta(c));
    // A bill without items stops before anything is stored: no discount, no printed bit, even
    // though it was asked for as final.
    EXPECT_TRUE(caixa_->recebidos.isEmpty());
    EXPECT_TRUE(coluna(vazia, "Abatimento_Percentual").isNull());
    EXPECT_EQ(status(vazia), 64);

    // The same request is used again for the tab with items, so it still carries the 10% and the
    // 5.00.
    c.Lancamento = mesa;
    c.Motivo = u"cliente pediu outra via"_s;
    c.Autorizacao = fmDLSenha::TAutorizacao{u"Lançamentos"_s, u"Desconto"_s, u"JOSÉ"_s, u"cortesia"_s, u"Mesa 5"_s};
    ASSERT_NO_THROW(FuncoesRestaurante::ImprimaConta(c));
    const TDocumentoRecebido &d = unico();
    EXPECT_EQ(d.Desconto, reais("5"));
    EXPECT_EQ(d.TaxaDeServico, reais("9"));   // 10% of 100.00 less the 10% discount
    EXPECT_EQ(d.PercentualDeServico, 10);
    EXPECT_EQ(coluna(mesa, "Abatimento_Percentual").toDouble(), 10);
    // Read as whole cents, 5.00 giving 500, so the check does not hang on how each engine returns
    // a decimal.
    EXPECT_EQ(coluna(mesa, "CAST(Abatimento * 100 AS INTEGER)").toInt(), 500);
    EXPECT_EQ(status(mesa), 64 | 32);
    // Two rows: one for the reprint with its reason and one for the authorised discount.
    EXPECT_EQ(auditorias(), antes + 2);
    EXPECT_EQ(DataBase::ResultQuery(u8("SELECT Mensagem FROM Auditoria WHERE Procedimento2 = 'Reimpressão'"), QVariant())
                  .toString(),
              FuncoesGerais::DescricaoDoAtendimento(17, mesa, 5, false) + u";motivo: cliente pediu outra via"_s);
}

TEST_P(ImprimaContaTest, ATabMarkedElsewhereGivesTheSaveConflictChangesNothingAndPrintsNothing)
{
    if (IsSkipped()) return;
    // Held by station 99 while the session is 70, so the update of the tab must be refused.
    const qint32 mesa = aba(17, 5, 64, 99);
    linha(pedido(mesa), 1, 1, 2, "9.90");
    TConta c = conta(mesa, true);
    c.PercentualDeDesconto = 10;
    c.Desconto = reais("1.98");
    EXPECT_TRUE(mensagem([&] { FuncoesRestaurante::ImprimaConta(c); }).contains(u"Lançamento modificado por outra conexão"_s));
    // The discount column is still empty, so a refused bill leaves no part of its changes behind.
    EXPECT_TRUE(coluna(mesa, "Abatimento_Percentual").isNull());
    EXPECT_EQ(status(mesa), 64);
    EXPECT_TRUE(caixa_->recebidos.isEmpty());
    EXPECT_FALSE(QFile::exists(arquivo()));
}

TEST_P(ImprimaContaTest, ASecondTabTakenMeanwhileLeavesTheFirstUnbilled)
{
    if (IsSkipped()) return;
    const qint32 cinco = aba(17, 5, 64, 70);
    const qint32 sete = aba(17, 7, 64, 70);
    linha(pedido(cinco), 1, 1, 2, "9.90");
    linha(pedido(sete), 1, 1, 1, "9.90");
    const int antes = auditorias();
    int chamadas = 0;
    // Another station takes table 7 between the read and its update.
    FuncoesRestaurante::AntesDeGravarAConta = [&](qint32 lancamento) {
        ++chamadas;
        if (lancamento == sete)
            conn().Execute(u8("UPDATE Lançamentos SET ConexãoDaEmissão = 99 WHERE Código = :L"), {lancamento});
    };
    TConta c = conta(0, true);
    // A reason and an authorisation are given so that a successful bill would leave audit rows.
    // The unchanged count further down then means something.
    c.Motivo = u"reimpressão"_s;
    c.Autorizacao = fmDLSenha::TAutorizacao{u"Lançamentos"_s, u"Conta"_s, u"JOSÉ"_s, u"x"_s, u"y"_s};
    EXPECT_TRUE(mensagem([&] { FuncoesRestaurante::ImprimaConta(c); }).contains(u"Lançamento modificado por outra conexão"_s));
    // Two calls show that table 5 had already had its turn when table 7 failed, so its status of
    // 64 comes from a rollback and not from the bill stopping early.
    EXPECT_EQ(chamadas, 2);
    EXPECT_EQ(status(cinco), 64);
    EXPECT_EQ(status(sete), 64);
    // Back to 70, because the change made inside the hook was rolled back together with the bill.
    EXPECT_EQ(coluna(sete, "ConexãoDaEmissão").toInt(), 70);
    EXPECT_EQ(auditorias(), antes);
    EXPECT_TRUE(caixa_->recebidos.isEmpty());
    EXPECT_FALSE(QFile::exists(arquivo()));
}

TEST_P(ImprimaContaTest, AGroupedBillIsRefusedOnTheRestaurantFiscalPrinter)
{
    if (IsSkipped()) return;
    modelo2();
    if (HasFatalFailure()) return;
    ASSERT_NE(ImpressoraDoCaixa::Global(), nullptr);
    ASSERT_TRUE(ImpressoraDoCaixa::Global()->EhRestaurante());
    const qint32 cinco = aba(17, 5, 64, 70);
    linha(pedido(cinco), 1, 1, 2, "9.90");
    // The message is compared whole, so the refusal must be this one and not a database error with
    // driver text added.
    EXPECT_EQ(mensagem([] { FuncoesRestaurante::ImprimaConta(conta(0, true)); }),
              u"Desculpe, não é possível a impressão de conta com atendimentos agrupados, nesta impressora."_s);
    // The refusal comes without marking the tab as billed.
    EXPECT_EQ(status(cinco), 64);
}

TEST_P(ImprimaContaTest, ATablesBillIsRegisteredInTheRestaurantFiscalPrintersTableNeverDetailed)
{
    if (IsSkipped()) return;
    modelo2();
    if (HasFatalFailure()) return;
    const qint32 cinco = aba(17, 5);
    // Two orders with the same beer at the same price, 2 and 1, and Detalhado is asked for below.
    linha(pedido(cinco), 1, 1, 2, "9.90");
    linha(pedido(cinco), 1, 1, 1, "9.90");
    TConta c = conta(5, true);
    c.Detalhado = true;
    // Comparing with an empty string, instead of ASSERT_NO_THROW, puts the error's text in the
    // test report when the printer refuses.
    ASSERT_EQ(mensagem([&] { FuncoesRestaurante::ImprimaConta(c); }), QString());
    QMap<qint64, qint64> mesa;
    // Nets the entries of table 5 by product code, those marked C being subtracted. Quantities are
    // in thousandths, so three beers read 3000.
    for (const auto &r : Plataforma::TImpressoraFiscalEmulada::Da(fiscal_)->Estado().Mesas.value(5))
        mesa[r.Codigo.toLongLong()] += r.Estado == u'C' ? -r.Milesimos : r.Milesimos;
    // One merged line of three: a detailed bill would have registered two.
    EXPECT_EQ(mesa, (QMap<qint64, qint64>{{1, 3000}}));
    EXPECT_EQ(status(cinco), 64 | 32);
}

TEST_P(ImprimaContaTest, ADetailedBillHeadsEachOrderAndMergesNothing)
{
    if (IsSkipped()) return;
    const qint32 mesa = aba(17, 5);
    const qint32 p1 = pedido(mesa);
    // Two lines of the same beer at the same price in one order, which an ordinary bill would
    // merge. Detailed, they stay apart.
    linha(p1, 1, 1, 2, "9.90");
    linha(p1, 2, 1, 1, "9.90");
    const qint32 p2 = pedido(mesa);
    linha(p2, 1, 1, 1, "9.90");
    TConta c = conta(mesa, false);
    c.Detalhado = true;
    ASSERT_NO_THROW(FuncoesRestaurante::ImprimaConta(c));
    const auto cabecalho = [](qint32 ped) {
        // The heading shows the order's code and its own time of 13:10, not the tab's 13:05. Its
        // total is 0, unlike the heading of a table in a grouped bill.
        return u"0|"_s + Funcoes::FormatFloat(Constantes::FormatoDoLancamento, ped) + u' '
               + Funcoes::DataAbreviadissima(TDateTime::encode(2026, 12, 15, 13, 10)) + u"|0|0|0|T"_s;
    };
    EXPECT_EQ(descreve(unico().Itens), (QStringList{
                                           cabecalho(p1),
                                           u"1|CHOPE|2|9.9|19.8|"_s,
                                           u"1|CHOPE|1|9.9|9.9|"_s,
                                           cabecalho(p2),
                                           u"1|CHOPE|1|9.9|9.9|"_s,
                                       }));
}

TEST_P(ImprimaContaTest, TheScreensBillRoutineIsThisOne)
{
    if (IsSkipped()) return;
    // The hook is emptied first, so a bill that prints can only come from the routine that
    // Restaura() puts back.
    DialogosDoAtendimento::ImprimaConta = {};
    DialogosDoAtendimento::Restaura();
    const qint32 mesa = aba(17, 5);
    linha(pedido(mesa), 1, 1, 1, "9.90");
    ASSERT_NO_THROW(DialogosDoAtendimento::ImprimaConta(conta(mesa, false)));
    EXPECT_EQ(caixa_->recebidos.size(), 1);
}

// ---------------------------------------------------------------------------------------------
// The printed bill at 40 columns, line for line (GESTAOBAR_REGRAVA_CONTA=1 writes it anew)

TEST_P(ImprimaContaTest, TheBillOfATablePrintsAsExpected)
{
    if (IsSkipped()) return;
    Funcoes::WriteSystemConfig(0, u"RESTAURANTE"_s, u"ContarOsClientes"_s, 1);
    Funcoes::ResetConfig();
    const qint32 mesa = aba(17, 5);
    conn().Execute(u8("UPDATE Lançamentos SET Memorando = 'ANIVERSÁRIO' WHERE Código = :L"), {mesa});
    // Covers in one bill a merge across orders (2 + 1 beers at 9.90), a weighed item of 0.45 x
    // 90.00 = 40.50, two sellers at 10%, a note and a payment of 20.
    const qint32 p1 = pedido(mesa, 7, 10);
    linha(p1, 1, 1, 2, "9.90");
    linha(p1, 2, 2, 0.45, "90.00");
    linha(pedido(mesa, 8, 10), 1, 1, 1, "9.90");
    conn().Execute(u8("INSERT INTO Lançamentos_PlanosDePagamento (Lançamento, SP, PlanoDePagamento, ValorPago) "
                      "VALUES (:L, 201, 1, 20)"),
                   {mesa});
    TConta c = conta(5, true);
    c.Vendedor = 7;
    c.Homens = 2;
    c.Mulheres = 1;
    c.Mensagem = u"OBRIGADO PELA PREFERÊNCIA!"_s;
    ASSERT_NO_THROW(FuncoesRestaurante::ImprimaConta(c));
    const QString texto = impresso().join(u'\n') + u'\n';
    // The tab's code varies with the engine's numbering.
    QString comum = texto;
    // The code is replaced by a marker so that a single fixture serves both engines. The
    // replacement keeps the rest of the line as printed.
    comum.replace(Funcoes::FormatFloat(Constantes::FormatoDoLancamento, mesa), u"<LANÇAMENTO>"_s);
    // After rewriting the fixture the test goes on and compares with what it has just written, so
    // a run with this variable set passes and proves nothing. The new file has to be read through
    // by a person.
    if (qEnvironmentVariableIsSet("GESTAOBAR_REGRAVA_CONTA")) {
        QDir().mkpath(QFileInfo(fixture(u"conta_40.txt"_s)).absolutePath());
        // This inner file is closed at the end of the block, which flushes it before the same path
        // is opened for reading.
        QFile f(fixture(u"conta_40.txt"_s));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(comum.toUtf8());
    }
    QFile f(fixture(u"conta_40.txt"_s));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << fixture(u"conta_40.txt"_s).toStdString();
    EXPECT_EQ(comum.toStdString(), QString::fromUtf8(f.readAll()).toStdString());
}

// Each test above is parameterised and runs once for each engine, so the SQL and the expected
// values in this suite have to hold on both.
INSTANTIATE_ENGINES(ImprimaContaTest);
