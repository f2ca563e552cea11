// The cash printer's text documents: the receipt of a sale at three widths and in code page
// 850, compared byte for byte with the expected texts, and the parts of receipts and vouchers
// that change with the document: change and missing amount, partial bills, titles of stock
// documents, copies, ID lines, receipts in words, cash-in and cash-out, authentication strips.
// The printer writes into a file of a private spool folder, as a real one would.

#include "BytesImpressos.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "SpoolDeTeste.h"

#include "core/config/DadosDaEmpresa.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/values/Codec.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "platform/ImpressaoLocal.h"
#include "printing/ImpressoraDoCaixa.h"
#include "printing/ImpressoraDoCaixaTexto.h"
#include "printing/Impressoras.h"
#include "printing/TextPrinter.h"
#include "records/FuncoesGrava.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"
#include "shell/VVersionInfo.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <cstdio>

namespace {

using Funcoes::PadC;
using Funcoes::PadL;
using Funcoes::PadR;

// Builds the path from this source file's own location, so the expected texts are found whatever
// the working directory is, as long as the compiler was given an absolute path and the source tree
// is still in place when the tests run.
QString fixture(const QString &name)
{
    return QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(QStringLiteral("../fixtures/caixa/") + name);
}

// Takes the amount as text with a decimal comma, as in "9,90", so an expected value doesn't pass
// through a binary double on its way to Currency.
Currency reais(const char *texto) { return Currency::fromString(QString::fromUtf8(texto)); }

// Fills in the fields of an ordinary product line. The unit factor is 1, so the price counts for
// one unit as sold; tests that need packs, stock, a complement or a fixed total set those fields
// on the returned copy.
TImpProduto item(qint32 produto, const char *descricao, const char *un, double qde, const char *preco)
{
    TImpProduto p;
    p.Produto = produto;
    p.Descricao = QString::fromUtf8(descricao);
    p.UN = QString::fromUtf8(un);
    p.UNFator = 1;
    p.QDE = qde;
    p.Preco = reais(preco);
    return p;
}

// A form of 0 together with a plan means that the form has to be found through the plan:
// pagamento(0, 3, "30") pays by plan 3, whose row points to form 2, the credit card.
TImpPagamento pagamento(qint16 forma, qint16 plano, const char *valor)
{
    TImpPagamento p;
    p.FormaDePagamento = forma;
    p.PlanoDePagamento = plano;
    p.Valor = reais(valor);
    return p;
}

// Base of all the suites here. A test creates a printer with caixa(), prints through it, then
// takes the output with bytes() or linhas(), which also empty the spool file. The clock, session
// record and company data are global to the process, so SetUp fixes them and TearDown has to put
// them back. Document numbers live in the database, so they go on counting when a test replaces
// its printer.
class ImpressoraDoCaixaTextoTest : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // A skip or fatal failure inside the base class only returns from that function, so it has
        // to be checked here before the database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        Constantes::InitConstantes();
        ASSERT_TRUE(spool_.Instala());
        // The ID lines and authentication strips print the current time. With the real clock, the
        // byte-for-byte comparison would fail from one minute to the next.
        ImpressoraDoCaixaTexto::SetRelogio([] { return TDateTime::encode(2026, 12, 15, 14, 30); });

        Funcoes::TInfoSessao &s = Funcoes::InfoSessao();
        // The copy has to be taken before the assignments below, because s refers to the live
        // global record that TearDown restores from it.
        sessao_ = s;
        // The user name is printed in the ID lines and under the signature of receipts for money
        // received; the product name and version sign the footer.
        s.NomeDoUsuario = QStringLiteral("MARIA");
        s.NomeDoProduto = QStringLiteral("GestãoBar");
        s.VersaoDoProduto = QStringLiteral("0.1.0");

        // Rows come before those that refer to them: the category before the products, the payment
        // forms before the plan. Form 1 is the one that gives change (Troco = 1). Lançamento 10001
        // carries a delivery address different from the customer's own, so the expected texts show
        // which of the two is printed. The first statement that throws ends the set-up and is
        // named in the failure.
        for (const char *sql : {
                 "UPDATE Unidades SET Nome = 'BAR DO ZÉ', Endereço = 'RUA DAS FLORES', Número = 123, "
                 "Complemento = 'LOJA 2', Bairro = 'CENTRO', CEP = '01310100', Cidade = 'SÃO PAULO', UF = 'SP', "
                 "Telefones = '(11) 3333-4444', EMail = 'Contato@BarDoZe.com.br' WHERE Código = 1",
                 "INSERT INTO Setores (Código, Descrição) VALUES (1, 'SALÃO')",
                 "INSERT INTO Setores (Código, Descrição) VALUES (2, 'ADEGA')",
                 "INSERT INTO Unidades (Código, Nome) VALUES (2, 'FILIAL PRAIA')",
                 "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'DIVERSOS')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE) VALUES (1, 'CHOPE', 'P', 1, 'UN', 'UN')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE) VALUES (2, 'PICANHA', 'P', 1, 'KG', 'KG')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE) "
                 "VALUES (3, 'ENTREGA MOTOBOY', 'G', 1, 'UN', 'UN')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE) "
                 "VALUES (4, 'REFRIGERANTE', 'P', 1, 'UN', 'UN')",
                 "INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie, Troco) VALUES (1, 'DINHEIRO', 'DIN', 1, 1)",
                 "INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie, Troco) "
                 "VALUES (2, 'CARTÃO DE CRÉDITO', 'CC', 3, 0)",
                 "INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie, Troco) VALUES (4, 'BOLETO', 'BOL', 4, 0)",
                 "INSERT INTO PlanosDePagamento (Código, Descrição, FormaDePagamento) VALUES (3, 'CRÉDITO 30 DIAS', 2)",
                 "INSERT INTO Clientes (Código, Nome, Telefones, Endereço, Número, Complemento, Bairro, Cidade, UF, CEP, "
                 "Referência) VALUES (1234, 'JOÃO DA SILVA', '(11) 98888-7777', 'AV. PAULISTA', 1500, 'AP 12', "
                 "'BELA VISTA', 'SÃO PAULO', 'SP', '01310200', "
                 "'PRÓXIMO AO METRÔ TRIANON, PORTÃO AZUL AO LADO DA PADARIA')",
                 "INSERT INTO Fornecedores (Código, Nome, Vendedor) VALUES (7, 'CARLOS SOUZA', 1)",
                 "INSERT INTO Lançamentos (Código, Tipo, Unidade, DataDeRequisição, Entrega_Nome, Entrega_Telefones, "
                 "Entrega_Endereço, Entrega_Número, Entrega_Bairro, Entrega_Cidade, Entrega_UF, Entrega_CEP) "
                 "VALUES (10001, 19, 1, '2026-12-15 13:05:00', 'ANA DA SILVA', '(11) 97777-6666', "
                 "'RUA AUGUSTA', 2200, 'JARDINS', 'SÃO PAULO', 'SP', 1414000)",
             })
            ASSERT_NO_THROW(conn().Execute(QString::fromUtf8(sql))) << sql;
        // The company data is remembered between documents, so it is dropped after the UPDATE of
        // unit 1; otherwise a header could show what was read before it.
        Funcoes::EsqueceDadosDaEmpresa();
    }

    void TearDown() override
    {
        // The printer goes first, while its spool folder and the database are still there.
        caixa_.reset();
        spool_.Desinstala();
        // An empty function takes the fixed clock away again, so later suites don't print the date
        // set here.
        ImpressoraDoCaixaTexto::SetRelogio({});
        Funcoes::EsqueceDadosDaEmpresa();
        Funcoes::SetSharedSettingReader({});
        Funcoes::ResetNomenclaturaCache();
        // Also undoes what a test changed in the record itself, such as the product name and
        // version cleared by the footer test.
        Funcoes::InfoSessao() = sessao_;
        FuncoesGrava::FinalizaFuncoesGrava();
        FuncoesInfo::FinalizaFuncoesInfo();
        SchemaDatabaseTest::TearDown();
    }

    QString spool() const { return spool_.Pasta(); }
    // The writer and the readers share this one path: caixa() appends the printer's items to it,
    // and bytes() reads and deletes the same file.
    QString arquivo() const { return spool() + QStringLiteral("/caixa.prn"); }

    // The cash printer of computer 1 and cash account 1 on the spool file, with the items of
    // the description (";COLUNAS=40"...). Whatever its creation printed is dropped.
    TCustomImpressoraDoCaixa &caixa(const QString &itens = QStringLiteral(";DRIVER=TEXT;COLUNAS=40;CODEPAGE=850"))
    {
        // Replaces the printer of the previous call, so a reference returned earlier must not be
        // used after calling caixa() again. Tests that go on with the same printer use that
        // reference or caixa_.
        caixa_ = std::make_unique<TImpressoraDoCaixa_MT>(1, 0, arquivo() + itens, 1);
        QFile::remove(arquivo());
        return *caixa_;
    }

    // What reached the printer since the last call.
    QByteArray bytes()
    {
        // Reading and deleting go together: a second call without printing in between gives
        // nothing, so a test that compares the output twice must keep the result. Tests of
        // documents that print nothing rely on an absent file reading as empty.
        const QByteArray b = LeBytes(arquivo());
        QFile::remove(arquivo());
        return b;
    }
    // The same as text, one entry per line. The printers of these tests print in code page 850,
    // which keeps the accents the TEXT driver would otherwise drop.
    QStringList linhas()
    {
        QString texto = SingleByteCodec::forCodePage(850).decode(bytes());
        // Only the final line end is cut, so "A\r\nB\r\n" gives two entries and not a third empty
        // one, while blank lines fed at the end of a document remain as entries.
        if (texto.endsWith(QStringLiteral("\r\n"))) texto.chop(2);
        // Splitting an empty string would give a list with one empty entry, and the comparisons
        // with an empty QStringList would fail.
        return texto.isEmpty() ? QStringList() : texto.split(QStringLiteral("\r\n"));
    }

    // The sale every golden text prints: a delivery to a customer with a memo, a seller, an
    // attendance heading, a rule, a cancelled line and every charge; paid in cash and by a plan.
    void venda(TCustomImpressoraDoCaixa &c)
    {
        // The calls follow the order of a real sale: open, lines, cancellation, totals, payments,
        // close. The number 10001 is the row with the delivery address inserted in SetUp.
        c.AbreDocumento(tdVenda, odRegistrar, 10001, 12, false);
        c.VendeItem(item(1, "CHOPE", "UN", 3, "9,90"));
        TImpProduto cabecalho;
        cabecalho.Descricao = QStringLiteral("MESA 12 - ATENDIMENTO DA NOITE");
        // An informational line has no product, quantity or price; its text is all that is
        // printed.
        cabecalho.Informativo = true;
        c.VendeItem(cabecalho);
        TImpProduto picanha = item(2, "PICANHA", "KG", 0.45, "89,90");
        picanha.Complemento = QStringLiteral("AO PONTO");
        c.VendeItem(picanha);
        TImpProduto regua;
        // This item asks for a rule across the paper and nothing else, so its other fields stay at
        // their defaults.
        regua.SoRegua = true;
        c.VendeItem(regua);
        c.VendeItem(item(4, "REFRIGERANTE", "UN", 2, "6,50"));
        // The subtotal passed below fits a number 3 that counts product lines and passes over the
        // heading and the rule: 3 x 9,90 = 29,70 plus 0,45 x 89,90 = 40,455, taken as 40,45, make
        // 70,15. The 13,00 of the soft drinks is left out.
        c.Cancela(tdVenda, odRegistrar, 3, 10001, QString());
        // The caller supplies the amounts ready rounded: 10% of 70,15 is 7,015, passed as 7,02.
        // The last three arguments are the service percentage, the service amount and the
        // consumption charge, which is empty here.
        c.Totaliza(3, reais("70,15"), reais("5"), reais("7,02"), reais("20"), reais("6"), 10, reais("7,02"), Currency());
        c.EfetuaPagamento(pagamento(1, 0, "50"));
        // Paid by plan alone, so the receipt has to find the form's description through plan 3.
        c.EfetuaPagamento(pagamento(0, 3, "20"));
        // Customer, seller, memo, dates and labels reach the printer only with this record, at the
        // close, so nothing printed by the earlier calls can depend on them.
        TImpDocumento d;
        d.Tipo = tdVenda;
        d.Lancamento = 10001;
        d.Atendimento = 12;
        d.Cliente = QStringLiteral("1234");
        d.Memorando = QStringLiteral("SEM CEBOLA NA SALADA, ENTREGAR NA PORTARIA DO PRÉDIO");
        d.Vendedor = 7;
        // Request at 13:05, issue at 14:28 and the clock at 14:30 are all different, so a receipt
        // that prints one in place of another doesn't match the expected bytes.
        d.DataDeRequisicao = TDateTime::encode(2026, 12, 15, 13, 5);
        d.DataDeEmissao = TDateTime::encode(2026, 12, 15, 14, 28);
        // The two percentages are passed here as well as the amounts already given to Totaliza;
        // the record itself carries no discount or service amount.
        d.PercentualDeDesconto = 10;
        d.PercentualDeServico = 10;
        d.RotuloDoAcrescimo = QStringLiteral("Couvert artístico");
        d.Corpo = QStringLiteral("Obrigado pela preferência!");
        c.FechaDocumento(d);
    }

    // A sale of one line of 42,30 paid with the given lines.
    void vendaSimples(TCustomImpressoraDoCaixa &c, const QList<TImpPagamento> &pagamentos, quint8 opcoes = odRegistrar)
    {
        // No lançamento and no attendance, so neither a delivery address nor an identification
        // gets among the lines under test.
        c.AbreDocumento(tdVenda, opcoes, 0, 0, false);
        c.VendeItem(item(1, "CHOPE", "UN", 3, "14,10"));
        // 3 x 14,10 = 42,30 with no charges or discounts, so the change depends on the payments
        // alone.
        c.Totaliza(0, reais("42,30"), {}, {}, {}, {}, 0, {}, {});
        for (const TImpPagamento &p : pagamentos) c.EfetuaPagamento(p);
        TImpDocumento d;
        d.Tipo = tdVenda;
        d.DataDeEmissao = TDateTime::encode(2026, 12, 15, 14, 28);
        c.FechaDocumento(d);
    }

    // Keeps the order of the printed lines and gives an empty list when none matches. Counting the
    // lines that begin with "ID:" is how the tests count copies and vouchers.
    static QStringList comecandoPor(const QStringList &linhas, const QString &inicio)
    {
        QStringList r;
        for (const QString &l : linhas)
            if (l.startsWith(inicio)) r << l;
        return r;
    }

    // Tests ask this before anything else, so that none runs on a database that is absent or half
    // filled.
    bool Pronto() const { return !IsSkipped() && !HasFatalFailure(); }

    // Held through the base class, as the program's callers see it. Protected, because some tests
    // go on printing with the printer that caixa() created, and one builds its own with another
    // cash account.
    std::unique_ptr<TCustomImpressoraDoCaixa> caixa_;

private:
    SpoolDeTeste spool_;
    // The session record as it was before SetUp changed it.
    Funcoes::TInfoSessao sessao_;
};

// ---------------------------------------------------------------------------------------------
// The receipt of a sale, byte for byte

struct Golden {
    // The items appended to the spool file's path; they choose the driver, the width and the code
    // page.
    const char *descricao;
    const char *arquivo;
};

// The empty subclass gives these tests a suite of their own, which is instantiated at the end of
// the file.
class ReciboDeVendaTest : public ImpressoraDoCaixaTextoTest {};

TEST_P(ReciboDeVendaTest, SaleReceiptsMatchTheirExpectedBytes)
{
    if (!Pronto()) return;
    // The three TEXT rows give no CODEPAGE, so their accents are dropped, unlike in most other
    // tests here. That is why this test compares raw bytes and doesn't go through linhas(), which
    // decodes code page 850.
    const Golden casos[] = {
        {";DRIVER=TEXT;COLUNAS=40", "venda_40.bin"},
        {";DRIVER=TEXT;COLUNAS=48", "venda_48.bin"},
        {";DRIVER=TEXT;COLUNAS=80", "venda_80.bin"},
        // Code page 850, the printer's codes for the pitches, styles, bold and italic.
        {";DRIVER=BEMATECH;COLUNAS=48", "venda_bematech_cp850.bin"},
    };
    for (const Golden &caso : casos) {
        SCOPED_TRACE(caso.arquivo);
        TCustomImpressoraDoCaixa &c = caixa(QString::fromUtf8(caso.descricao));
        venda(c);
        // Kept in a variable because bytes() deletes the file and both comparisons need the
        // content.
        const QByteArray impresso = bytes();
        const QByteArray esperado = LeBytes(fixture(QString::fromUtf8(caso.arquivo)));
        // This comparison is here for its message, which shows the difference line by line; the
        // next one decides, on the exact bytes.
        EXPECT_EQ(BytesPorLinha(impresso), BytesPorLinha(esperado));
        EXPECT_EQ(impresso, esperado);
    }
}


TEST_P(ReciboDeVendaTest, AnInformationalLinePrintsInBoldAndItalic)
{
    if (!Pronto()) return;
    TCustomImpressoraDoCaixa &c = caixa(QStringLiteral(";DRIVER=BEMATECH;COLUNAS=48"));
    // Opened as a bill without effect, and Totaliza is not called, so the total checked below is
    // the printer's own sum of the lines.
    c.AbreDocumento(tdVenda, odSemEfeito, 0, 0, false);
    TImpProduto titulo;
    titulo.Descricao = QStringLiteral("MESA 12");
    titulo.Informativo = true;
    c.VendeItem(titulo);
    c.VendeItem(item(1, "CHOPE", "UN", 1, "9,90"));
    // A grouped bill's heading carries its attendance's total.
    TImpProduto comTotal = titulo;
    comTotal.Descricao = QStringLiteral("MESA 13");
    // Given as "31,5" and printed as 31,50. If the heading counted as a sale, the total would be
    // 41,40 and not 9,90.
    comTotal.PrecoTotal = reais("31,5");
    c.VendeItem(comTotal);
    TImpDocumento d;
    d.Tipo = tdVenda;
    c.FechaDocumento(d);
    const QByteArray impresso = bytes();
    // The literals are split because a hexadecimal escape takes in all the hex digits that follow
    // it: "\x1bE" would be read as one larger number, and the same goes for 4, 5 and F. Bold opens
    // first and closes last, and both open before the line end that precedes the text.
    EXPECT_TRUE(impresso.contains("\x1b" "E" "\x1b" "4" "\r\nMESA 12\x1b" "5" "\x1b" "F")) << BytesPorLinha(impresso);
    // The 7 characters of the text, 36 spaces and the 5 of the amount fill the 48 columns, so the
    // total is flush right.
    EXPECT_TRUE(impresso.contains("\x1b" "E" "\x1b" "4" "\r\nMESA 13" + QByteArray(36, ' ') + "31,50\x1b" "5" "\x1b" "F"))
        << BytesPorLinha(impresso);
    // Neither counts in the subtotal, and neither opens the drawer of a bill.
    EXPECT_TRUE(impresso.contains("Total:      R$      9,90")) << BytesPorLinha(impresso);
    EXPECT_FALSE(impresso.contains("\x1bv1"));
}

// ---------------------------------------------------------------------------------------------
// Change, missing amount and partial bills

struct Troco {
    const char *descricao;
    QList<TImpPagamento> pagamentos;
    const char *linha;   // the change line, or nullptr for none
};

// The sales of this suite all come from vendaSimples and total 42,30, so the expected values can
// be worked out from the payments.
class TrocoTest : public ImpressoraDoCaixaTextoTest {};

TEST_P(TrocoTest, ChangeIsTheCashAboveTheTotalAndAShortfallIsMissing)
{
    if (!Pronto()) return;
    // The label takes 30 columns and the value 10, which fills the 40-column paper, so the
    // alignment is checked along with the amount.
    const auto linha = [](const char *rotulo, const char *valor) {
        return PadR(QString::fromUtf8(rotulo), 30) + PadL(QString::fromUtf8(valor), 10);
    };
    // The expected change is the surplus, limited to what was paid in a form that gives change.
    // With 5,00 in cash and 40,00 on a card, 45,00 - 42,30 = 2,70, which is within the 5,00. With
    // 50,00 on a card the surplus is 7,70 but no cash was given, so there is no line. With no
    // payment at all, the open 42,30 is not reported as missing.
    const Troco casos[] = {
        {"50,00 in cash on 42,30", {pagamento(1, 0, "50")}, "Troco:|7,70"},
        {"30,00 in cash on 42,30", {pagamento(1, 0, "30")}, "Falta pagar:|12,30"},
        {"50,00 on a card gives no change", {pagamento(2, 0, "50")}, nullptr},
        {"a plan pays with its card form", {pagamento(0, 3, "30")}, "Falta pagar:|12,30"},
        {"change never above the cash given", {pagamento(1, 0, "5"), pagamento(2, 0, "40")}, "Troco:|2,70"},
        {"the exact amount", {pagamento(1, 0, "42,30")}, nullptr},
        {"nothing paid", {}, nullptr},
    };
    for (const Troco &caso : casos) {
        SCOPED_TRACE(caso.descricao);
        vendaSimples(caixa(), caso.pagamentos);
        const QStringList impresso = linhas();
        // Both kinds of line are collected into one list, so a document that prints a shortfall
        // beside the change, or the wrong one of the two, fails as well.
        QStringList troco = comecandoPor(impresso, QStringLiteral("Troco:")) + comecandoPor(impresso, QStringLiteral("Falta pagar"));
        // Cases without a change line end here, so their payment lines are not compared.
        if (!caso.linha) {
            EXPECT_EQ(troco, QStringList());
            continue;
        }
        const QStringList partes = QString::fromUtf8(caso.linha).split(u'|');
        EXPECT_EQ(troco, QStringList{linha(partes[0].toUtf8().constData(), partes[1].toUtf8().constData())});
        // The payment lines above it: the form's description (the plan's form for a plan).
        for (const TImpPagamento &p : caso.pagamentos) {
            // Any form other than 1 is expected to print as the credit card, either directly as
            // form 2 or through plan 3. A case with another form would need its description added
            // here.
            const QString forma = p.FormaDePagamento == 1 ? QStringLiteral("DINHEIRO:") : QStringLiteral("CARTÃO DE CRÉDITO:");
            // The description takes 28 columns and the amount 12; 30 is printed as "30,00".
            EXPECT_TRUE(impresso.contains(PadR(forma, 28) + PadL(Funcoes::FormatFloat(QStringLiteral(",0.00"), p.Valor.toDouble()), 12)))
                << forma.toStdString();
        }
    }
}

TEST_P(TrocoTest, APartialBillWarnsNotToPayIt)
{
    if (!Pronto()) return;
    // The text has 22 characters, so PadC puts nine stars on each side to reach 40.
    const QString aviso = PadC(QStringLiteral("> NÃO PAGUE ESTA VIA <"), 40, u'*');
    // The casts give the elements one common type, which a braced list in a range-for needs.
    for (const quint8 opcoes : {quint8(odSemEfeito | odParcial), quint8(odSemEfeito), quint8(odRegistrar)}) {
        // Converted to int because a quint8 would be written to the trace as a character.
        SCOPED_TRACE(int(opcoes));
        vendaSimples(caixa(), {}, opcoes);
        // The comparison works both ways: the warning has to be there with odParcial and absent
        // without it, also on a registered sale with nothing paid.
        EXPECT_EQ(linhas().contains(aviso), bool(opcoes & odParcial));
    }
}

// ---------------------------------------------------------------------------------------------
// Titles, where a document belongs, copies

class DocumentoTest : public ImpressoraDoCaixaTextoTest {
protected:
    // A stock document of one line.
    void estoque(TCustomImpressoraDoCaixa &c, const TImpDocumento &d)
    {
        // Opened without a lançamento or attendance: whatever the title shows of them comes from
        // the record given to FechaDocumento.
        c.AbreDocumento(d.Tipo, 0, 0, 0, false);
        TImpProduto chope = item(1, "CHOPE", "UN", 12, "4,50");
        // The stock of 30 is passed in every case, so when the column is missing it is the
        // printer's decision and not for want of a value.
        chope.Estoque = 30;
        c.VendeItem(chope);
        // Closed without Totaliza or payments, since a stock document has neither charges nor
        // change.
        c.FechaDocumento(d);
    }
};

struct Titulo {
    quint8 tipo;
    // An empty title asks for the name of the kind.
    const char *titulo;
    // Decides whether the document gets an issue date; a document without one counts as not yet
    // issued.
    bool emitido;
    const char *esperado;
};

TEST_P(DocumentoTest, TheTitleIsTheKindsNameAndPreBeforeEmission)
{
    if (!Pronto()) return;
    // The prefix belongs to the kind's name only: an unissued inventory becomes "PRÉ-INVENTÁRIO",
    // while a title given by the caller is put in capitals and gets no prefix.
    const Titulo casos[] = {
        {tdInventario, "", true, "INVENTÁRIO"},
        {tdInventario, "", false, "PRÉ-INVENTÁRIO"},
        {tdEntrada, "", true, "ENTRADA"},
        {tdInventario, "Contagem do bar", false, "CONTAGEM DO BAR"},
    };
    for (const Titulo &caso : casos) {
        SCOPED_TRACE(caso.esperado);
        TImpDocumento d;
        d.Tipo = caso.tipo;
        d.Titulo = QString::fromUtf8(caso.titulo);
        if (caso.emitido) d.DataDeEmissao = TDateTime::encode(2026, 12, 15, 9, 0);
        estoque(caixa(), d);
        const QStringList impresso = linhas();
        // The whole centred line is compared, so a prefix too many or a missing accent fails.
        EXPECT_TRUE(impresso.contains(PadC(QString::fromUtf8(caso.esperado), 40))) << impresso.join(u'\n').toStdString();
    }
}

TEST_P(DocumentoTest, StockColumnOnlyOnUnissuedEntriesWithStockControl)
{
    if (!Pronto()) return;
    Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, QStringLiteral("ControlaEstoque"), true);
    // The settings are remembered once read, so the value just written takes effect only after
    // this reset.
    Funcoes::ResetConfig();
    struct {
        quint8 tipo;
        bool emitido;
        bool comEstoque;
    } casos[] = {{tdEntrada, false, true}, {tdEntrada, true, false}, {tdInventario, false, false}, {tdSaida, false, true}};
    // The column shows on entries and exits that are not yet issued. Issuing the entry removes it,
    // and an inventory doesn't have it even before issue.
    for (const auto &caso : casos) {
        // Puts the kind and the issued flag into one number: the last digit is 1 for an issued
        // document.
        SCOPED_TRACE(int(caso.tipo) * 10 + caso.emitido);
        TImpDocumento d;
        d.Tipo = caso.tipo;
        if (caso.emitido) d.DataDeEmissao = TDateTime::encode(2026, 12, 15, 9, 0);
        estoque(caixa(), d);
        const QStringList impresso = linhas();
        // 40 columns do not hold the heading with the stock column beside "Produto".
        const QString cabecalho = caso.comEstoque ? PadL(QStringLiteral("Estoque  QDE     Preço    Prço Total"), 40)
                                                  : QStringLiteral("Produto") + PadL(QStringLiteral("QDE     Preço    Prço Total"), 33);
        EXPECT_TRUE(impresso.contains(cabecalho)) << impresso.join(u'\n').toStdString();
        // The figures alone take 23 characters and fit beside the 10 of "0001 CHOPE", 33 of 40
        // columns. With the 9 of the stock they take 32, and 42 no longer fit, so they move to the
        // next line.
        const QString figuras = (caso.comEstoque ? QStringLiteral("      30 ") : QString()) + QStringLiteral("12      4,50      54,00");
        // Beside the product when they fit, else right-aligned on the next line.
        if (caso.comEstoque) {
            // Looks for an entry equal to the product's text, so it also proves that nothing was
            // printed beside it.
            const qsizetype i = impresso.indexOf(QStringLiteral("0001 CHOPE"));
            ASSERT_GE(i, 0);
            // value() gives an empty string past the end of the list, so a missing line fails the
            // comparison instead of stopping the program.
            EXPECT_EQ(impresso.value(i + 1), PadL(figuras, 40));
        } else {
            EXPECT_TRUE(impresso.contains(QStringLiteral("0001 CHOPE") + PadL(figuras, 30))) << impresso.join(u'\n').toStdString();
        }
    }
}

struct Identificacao {
    qint32 lancamento;
    qint32 atendimento;
    // An invoice number of 0 means that there is none.
    qint32 nf;
    const char *subtitulo;
    const char *titulo;
    const char *linhaDoSubtitulo;   // nullptr: none
};

TEST_P(DocumentoTest, TheTitleNamesTheLaunchAndTheSubtitleTheInvoice)
{
    if (!Pronto()) return;
    // The attendance is padded to three digits and puts the lançamento in brackets, as in "012
    // (10.001)"; without an attendance the lançamento stands alone. The invoice follows the
    // subtitle on the same line, or takes the line by itself when there is no subtitle.
    const Identificacao casos[] = {
        {10001, 12, 0, "", "ENTRADA: 012 (10.001)", nullptr},
        {10001, 0, 0, "", "ENTRADA: 10.001", nullptr},
        {12345, 0, 4321, "", "ENTRADA: 12.345", "NF: 4.321A"},
        {12345, 0, 4321, "Fornecedor novo", "ENTRADA: 12.345", "FORNECEDOR NOVO NF: 4.321A"},
        // With an attendance the invoice is not shown.
        {12345, 7, 4321, "Mesa", "ENTRADA: 007 (12.345)", "MESA"},
    };
    for (const Identificacao &caso : casos) {
        SCOPED_TRACE(caso.titulo);
        TImpDocumento d;
        d.Tipo = tdEntrada;
        d.DataDeEmissao = TDateTime::encode(2026, 12, 15, 9, 0);
        d.Lancamento = caso.lancamento;
        d.Atendimento = caso.atendimento;
        d.NF = caso.nf;
        // The series is set in all the cases, so those without an invoice also prove that it
        // doesn't print by itself.
        d.NFSerie = QStringLiteral("A");
        d.SubTitulo = QString::fromUtf8(caso.subtitulo);
        estoque(caixa(), d);
        const QStringList impresso = linhas();
        const qsizetype i = impresso.indexOf(PadC(QString::fromUtf8(caso.titulo), 40));
        ASSERT_GE(i, 0) << impresso.join(u'\n').toStdString();
        // The line right under the title is checked. Where no subtitle is expected, it has to be
        // the rule of 40 dashes, which leaves no room for an empty subtitle line.
        EXPECT_EQ(impresso.value(i + 1), caso.linhaDoSubtitulo ? PadC(QString::fromUtf8(caso.linhaDoSubtitulo), 40) : QString(40, u'-'));
    }
}

TEST_P(DocumentoTest, TheSitesWordsNameTheSellerServiceAndConsumption)
{
    if (!Pronto()) return;
    // Lets the printer's words be looked up in the stored settings. It is a global hook, so it is
    // removed after printing and once more in TearDown, in case the test ends early.
    Funcoes::InstallSharedSettingsReader();
    // The words are cached, so one looked up by an earlier test would otherwise hide the values
    // written below.
    Funcoes::ResetNomenclaturaCache();
    Funcoes::WriteSystemConfig(0, QStringLiteral("NOMENCLATURAS"), QStringLiteral("Vendedor"), QStringLiteral("Garçom"));
    Funcoes::WriteSystemConfig(0, QStringLiteral("NOMENCLATURAS"), QStringLiteral("Taxa de Serviço"), QStringLiteral("Gorjeta"));
    Funcoes::WriteSystemConfig(0, QStringLiteral("NOMENCLATURAS"), QStringLiteral("Consumação"), QStringLiteral("Couvert"));
    TCustomImpressoraDoCaixa &c = caixa();
    c.AbreDocumento(tdVenda, odRegistrar, 0, 0, false);
    c.VendeItem(item(1, "CHOPE", "UN", 3, "14,10"));
    // The printed total has to include both charges: 42,30 + 4,23 + 15,00 = 61,53.
    c.Totaliza(0, reais("42,30"), {}, {}, {}, {}, 10, reais("4,23"), reais("15"));
    TImpDocumento d;
    d.Tipo = tdVenda;
    d.DataDeEmissao = TDateTime::encode(2026, 12, 15, 14, 28);
    // Sellers are read from Fornecedores, where SetUp inserted number 7.
    d.Vendedor = 7;
    d.PercentualDeServico = 10;
    c.FechaDocumento(d);
    Funcoes::SetSharedSettingReader({});
    const QStringList impresso = linhas();
    // The site's word is filled with dots to eleven characters before the colon, so a longer or
    // shorter word keeps the column.
    EXPECT_TRUE(impresso.contains(QStringLiteral("Garçom.....: CARLOS SOUZA"))) << impresso.join(u'\n').toStdString();
    // The parts add up to the paper's width: 19 for the label, 4 for the sign and currency, 17 for
    // the amount. The percentage follows the site's word.
    EXPECT_TRUE(impresso.contains(PadR(QStringLiteral("Gorjeta 10,0%:"), 19) + QStringLiteral("+ R$") + PadL(QStringLiteral("4,23"), 17)));
    EXPECT_TRUE(impresso.contains(PadR(QStringLiteral("Couvert:"), 19) + QStringLiteral("+ R$") + PadL(QStringLiteral("15,00"), 17)));
    EXPECT_TRUE(impresso.contains(PadR(QStringLiteral("Total:"), 28) + QStringLiteral("R$") + PadL(QStringLiteral("61,53"), 10)));
}

TEST_P(DocumentoTest, APurchaseInPacksShowsTheFactorAndTheUnitPrice)
{
    if (!Pronto()) return;
    // The wide paper has room for the unit and the pack factor beside the quantity.
    TCustomImpressoraDoCaixa &c = caixa(QStringLiteral(";DRIVER=TEXT;COLUNAS=80;CODEPAGE=850"));
    c.AbreDocumento(tdCompra, 0, 0, 0, false);
    // The price is that of a whole pack: 54,00 / 12 = 4,50 is shown as the unit price, while the
    // line's total stays 2 x 54,00 = 108,00.
    TImpProduto caixas = item(1, "CHOPE", "CX", 2, "54");
    caixas.UNFator = 12;
    c.VendeItem(caixas);
    TImpDocumento d;
    d.Tipo = tdCompra;
    d.DataDeEmissao = TDateTime::encode(2026, 12, 15, 9, 0);
    c.FechaDocumento(d);
    EXPECT_TRUE(linhas().contains(QStringLiteral("0001 CHOPE") + PadL(QStringLiteral("2 CX x12    4,50     108,00"), 70)));
}

TEST_P(DocumentoTest, ATransferNamesItsOriginAndDestination)
{
    if (!Pronto()) return;
    TImpDocumento d;
    d.Tipo = tdTransferencia;
    d.DataDeEmissao = TDateTime::encode(2026, 12, 15, 9, 0);
    d.Unidade = 1;
    d.Setor = 1;
    d.SetorDestino = 2;
    d.UnidadeDestino = 2;
    estoque(caixa(), d);
    const QStringList impresso = linhas();
    const qsizetype org = impresso.indexOf(QStringLiteral("ORG Unidade: BAR DO ZÉ"));
    ASSERT_GE(org, 0) << impresso.join(u'\n').toStdString();
    // Four consecutive lines are compared, which fixes the order as well: origin before
    // destination, and unit before sector.
    EXPECT_EQ(impresso.mid(org, 4), (QStringList{QStringLiteral("ORG Unidade: BAR DO ZÉ"), QStringLiteral("    Setor..: SALÃO"),
                                                 QStringLiteral("DST Unidade: FILIAL PRAIA"),
                                                 QStringLiteral("    Setor..: ADEGA")}));

    // Without units the three letters go on the sector's line.
    d.Unidade = d.UnidadeDestino = 0;
    estoque(caixa(), d);
    const QStringList semUnidades = linhas();
    EXPECT_TRUE(semUnidades.contains(QStringLiteral("ORG Setor..: SALÃO")));
    EXPECT_TRUE(semUnidades.contains(QStringLiteral("DST Setor..: ADEGA")));
}

struct Vias {
    quint8 tipo;
    int configurado;   // -100: not set
    // Copies the caller asks for on top of the configured number.
    quint8 adicionais;
    int esperadas;
};

TEST_P(DocumentoTest, CopiesComeFromTheKindsSettingPlusTheExtraOnes)
{
    if (!Pronto()) return;
    // Without a setting, a sale prints one copy and a transfer two. A setting of 3 plus one extra
    // gives 4, and a negative one such as -2 counts as 1. Zero is respected as it is, so 0 + 1
    // gives a single copy.
    const Vias casos[] = {
        {tdVenda, -100, 0, 1},
        {tdTransferencia, -100, 0, 2},
        {tdVenda, 3, 1, 4},
        {tdVenda, -2, 0, 1},
        // Set to none: the receipt is built and thrown away...
        {tdVenda, 0, 0, 0},
        // ...unless the caller asks for more.
        {tdVenda, 0, 1, 1},
    };
    for (const Vias &caso : casos) {
        SCOPED_TRACE(QStringLiteral("kind %1, set %2, extra %3").arg(caso.tipo).arg(caso.configurado).arg(caso.adicionais).toStdString());
        // The setting's key is the name of the kind, taken from the printer's own function so that
        // both use the same spelling.
        const QString chave = ImpressoraDoCaixa::NomeDoTipo(caso.tipo);
        // Removes the previous case's number; a case marked -100 has to find no setting at all.
        conn().Execute(QStringLiteral("DELETE FROM Computadores_Configs WHERE Computador = 0"));
        if (caso.configurado != -100) Funcoes::WriteSystemConfig(0, QStringLiteral("NÚMERODEVIAS"), chave, caso.configurado);
        TImpDocumento d;
        d.Tipo = caso.tipo;
        d.DataDeEmissao = TDateTime::encode(2026, 12, 15, 9, 0);
        d.ViasAdicionais = caso.adicionais;
        estoque(caixa(), d);
        const QStringList impresso = linhas();
        // A copy has one line beginning with "ID:", so the number of these lines is the number of
        // copies.
        EXPECT_EQ(comecandoPor(impresso, QStringLiteral("ID:")).size(), caso.esperadas)
            << impresso.join(u'\n').toStdString();
    }
}

// ---------------------------------------------------------------------------------------------
// Header and footer

TEST_P(DocumentoTest, NarrowPaperGetsTheCondensedIdLineFilledWithStars)
{
    if (!Pronto()) return;
    // Condensed print on this driver holds 50 characters on 40-column paper.
    struct {
        int sessao;
        const char *linha;
    } casos[] = {
        {0, "CN:0000001    01    01 MARIA **** 15/12/2026 14:30"},
        {12, "   0000012 0000001    01    01 MA 15/12/2026 14:30"},
    };
    // Both expected lines are exactly 50 characters. Without a session the user's name leaves a
    // gap that four stars fill; with session 12 there is one more number on the line, and the name
    // is cut to its first two letters.
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.sessao);
        TCustomImpressoraDoCaixa &c = caixa(QStringLiteral(";DRIVER=BEMATECH;COLUNAS=40"));
        // Set before printing, because the ID line is composed while the document prints.
        c.Sessao = caso.sessao;
        c.ImprimeDocumento(QStringLiteral("Teste"), QStringLiteral("linha"), 0, true, 0);
        // Decoded as a whole and searched for the text, since this driver puts control codes
        // around it and the lines wouldn't be equal to the bare text.
        const QString impresso = SingleByteCodec::forCodePage(850).decode(bytes());
        EXPECT_TRUE(impresso.contains(QString::fromUtf8(caso.linha))) << BytesPorLinha(impresso.toUtf8());
    }
}

TEST_P(DocumentoTest, WidePaperGetsTheIdLineAndTheEmailAtColumn50)
{
    if (!Pronto()) return;
    caixa(QStringLiteral(";DRIVER=TEXT;COLUNAS=80;CODEPAGE=850")).ImprimeDocumento(QStringLiteral("Teste"), QStringLiteral("linha"), 0, true, 0);
    // Goes on with the printer that the line above created, so this document takes number 2. A
    // header printed by itself has to be finished with FinalizaDocumento.
    caixa_->ImprimeCabecalho(QStringLiteral("Teste"), QString(), 0, 0);
    caixa_->FinalizaDocumento(1);
    const QStringList impresso = linhas();
    // "às" prints as "as": code page 850 keeps only the accents of its own table.
    const QString data = Funcoes::FormatDateTime(QStringLiteral("dd/mmm/yyyy"), TDateTime::encode(2026, 12, 15));
    // The free document has no address (option 2); the header of the second one has.
    EXPECT_EQ(comecandoPor(impresso, QStringLiteral("ID: ")),
              (QStringList{QStringLiteral("ID: 0000001 UN: 001 CA: 001 ") + data + QStringLiteral(" as 14:30 MARIA"),
                           QStringLiteral("ID: 0000002 UN: 001 CA: 001 ") + data + QStringLiteral(" as 14:30 MARIA")}));
    const QStringList telefone = comecandoPor(impresso, QStringLiteral("Telefone.: "));
    // Two documents were printed but only one has a telephone line, which shows that the free
    // document leaves the company's contact data out.
    ASSERT_EQ(telefone.size(), 1);
    // The telephone is padded to 50 columns so that the e-mail begins at a fixed place. The
    // address is stored with capitals and printed in small letters.
    EXPECT_EQ(telefone[0], PadR(QStringLiteral("Telefone.: (11) 3333-4444"), 50) + QStringLiteral("E-mail...: contato@bardoze.com.br"));
    // Narrower paper puts the e-mail on a line of its own.
    caixa(QStringLiteral(";DRIVER=TEXT;COLUNAS=48;CODEPAGE=850")).ImprimeCabecalho(QStringLiteral("Teste"), QString(), 0, 0);
    caixa_->FinalizaDocumento(1);
    const QStringList estreito = linhas();
    EXPECT_TRUE(estreito.contains(QStringLiteral("Telefone.: (11) 3333-4444")));
    EXPECT_TRUE(estreito.contains(QStringLiteral("E-mail...: contato@bardoze.com.br")));
}

TEST_P(DocumentoTest, TheDistrictFollowsTheAddressWhenBothFit)
{
    if (!Pronto()) return;
    struct {
        const char *bairro;
        QStringList linhas;
    } casos[] = {
        {"CENTRO", {QStringLiteral("RUA DAS FLORES, 123 LOJA 2 - CENTRO")}},
        {"JARDIM PAULISTA SUL", {QStringLiteral("RUA DAS FLORES, 123 LOJA 2"), QStringLiteral("JARDIM PAULISTA SUL")}},
    };
    // With the separator, the first district makes a line of 35 characters, within the 40 columns.
    // The second would make 48, so it gets a line of its own.
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.bairro);
        conn().Execute(QStringLiteral("UPDATE Unidades SET Bairro = '%1' WHERE Código = 1").arg(QString::fromUtf8(caso.bairro)));
        // Without this, the header would go on showing the district read for the previous case.
        Funcoes::EsqueceDadosDaEmpresa();
        caixa().ImprimeCabecalho(QStringLiteral("Teste"), QString(), 0, 0);
        caixa_->FinalizaDocumento(1);
        const QStringList impresso = linhas();
        // The comparison begins after the first line and takes one line more than the address, so
        // the postcode and city have to follow immediately. The eight digits are printed as
        // 01.310-100.
        EXPECT_EQ(impresso.mid(1, caso.linhas.size() + 1), caso.linhas + QStringList{QStringLiteral("01.310-100 SÃO PAULO-SP")});
    }
}

TEST_P(DocumentoTest, EveryHeaderClaimsTheNextIdOfItsCashAccount)
{
    if (!Pronto()) return;
    // Built here and not by caixa(), which fixes the cash account at 1; this test needs account 7
    // to see that its numbers are its own.
    caixa_ = std::make_unique<TImpressoraDoCaixa_MT>(1, 0, arquivo() + QStringLiteral(";DRIVER=TEXT;COLUNAS=40;CODEPAGE=850"), 7);
    caixa_->ImprimeDocumento(QStringLiteral("A"), QString(), 0, true, 0);
    caixa_->ImprimeDocumento(QStringLiteral("B"), QString(), 0, true, 0);
    // The property keeps the number claimed last.
    EXPECT_EQ(caixa_->Identificador, 2);
    const QStringList impresso = linhas();
    EXPECT_EQ(comecandoPor(impresso, QStringLiteral("ID:")).size(), 2);
    EXPECT_TRUE(comecandoPor(impresso, QStringLiteral("ID:0000002 ")).size() == 1);
    // The numbers are also stored as rows under a name made from the account's three digits, so
    // the claim is checked in the database as well as on paper.
    EXPECT_EQ(Funcoes::VarAsInteger(DataBase::QueryServer(
                  QString::fromUtf8("COUNT(*) FROM Seqüências WHERE Tabela = '#IDC007' AND ID IN (1, 2)"))),
              2);
}

TEST_P(DocumentoTest, TheFooterSignsWithTheProgramsNameAndVersion)
{
    if (!Pronto()) return;
    // Rebuilds the footer from its parts. With number 1 the ID takes 11 characters and the
    // signature with its space 16, which leaves 13 of 40: six ">" on the left and, as the odd one
    // goes to the right, seven "<". The ID has seven digits only for numbers below 10.
    const auto rodape = [](int numero, const QString &assinatura) {
        const int colunas = 40;
        const QString id = QStringLiteral("ID:000000%1 ").arg(numero);
        const QString s = u' ' + assinatura;
        const int livre = colunas - int(id.size()) - int(s.size());
        return id + QString(livre / 2, u'>') + s + QString(livre - livre / 2, u'<');
    };
    caixa().ImprimeDocumento(QStringLiteral("Teste"), QString(), 0, true, 0);
    EXPECT_TRUE(linhas().contains(rodape(1, QStringLiteral("GestãoBar 0.1.0"))));

    // Before the start-up filled the session record, the version information itself.
    Funcoes::InfoSessao().NomeDoProduto.clear();
    Funcoes::InfoSessao().VersaoDoProduto.clear();
    // Read the same way as the printer is expected to, so the test doesn't depend on the version
    // being built.
    const TVVersionInfo versao;
    caixa().ImprimeDocumento(QStringLiteral("Teste"), QString(), 0, true, 0);
    // The number is 2 although the printer is a new one, because the count is kept in the database
    // for the cash account.
    EXPECT_TRUE(linhas().contains(rodape(2, versao.ProductName + u' ' + versao.ProductVersion)));

    // Without the company's data: no company block, the plain footer.
    Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, QStringLiteral("ImprimirDadosDaEmpresa"), false);
    // The setting was read for the earlier documents, so it has to be dropped before the new value
    // counts.
    Funcoes::ResetConfig();
    caixa().ImprimeDocumento(QStringLiteral("Teste"), QString(), 0, true, 0);
    const QStringList simples = linhas();
    EXPECT_FALSE(simples.contains(QStringLiteral("BAR DO ZÉ")));
    EXPECT_TRUE(simples.contains(PadC(QStringLiteral("    NÃO FISCAL    "), 40)));
}

TEST_P(DocumentoTest, AFreeDocumentHasNoAddressAndOneCopy)
{
    if (!Pronto()) return;
    caixa().ImprimeDocumento(QStringLiteral("LISTAGEM DE CÁLCULOS"),
                             QStringLiteral("10,00 +\n5,00 =\n15,00 *\nUMA LINHA MUITO COMPRIDA QUE NÃO CABE EM QUARENTA COLUNAS"), 0,
                             true, 0);
    const QStringList impresso = linhas();
    // The company's name appears once in each copy, so a count of 1 also means one copy.
    EXPECT_EQ(impresso.count(QStringLiteral("BAR DO ZÉ")), 1);
    EXPECT_FALSE(impresso.join(u'\n').contains(QStringLiteral("RUA DAS FLORES")));
    EXPECT_EQ(impresso.count(PadC(QStringLiteral("LISTAGEM DE CÁLCULOS"), 40)), 1);
    const qsizetype texto = impresso.indexOf(QStringLiteral("10,00 +"));
    ASSERT_GE(texto, 0);
    // Line breaks in the text start new lines. The long line is cut after exactly 40 characters,
    // which is also the end of a word, and the rest keeps the space it begins with.
    EXPECT_EQ(impresso.mid(texto, 5),
              (QStringList{QStringLiteral("10,00 +"), QStringLiteral("5,00 ="), QStringLiteral("15,00 *"),
                           QStringLiteral("UMA LINHA MUITO COMPRIDA QUE NÃO CABE EM"), QStringLiteral(" QUARENTA COLUNAS")}));
}

// ---------------------------------------------------------------------------------------------
// Vouchers

struct Recibo {
    // +1 is money received, -1 money paid out, and 0 prints no receipt.
    qint16 natureza;
    const char *nome;
    const char *responsavel;
    const char *paragrafo;   // nullptr: nothing printed
    const char *recebedor;
};

class VoucherTest : public ImpressoraDoCaixaTextoTest {};

TEST_P(VoucherTest, AReceiptWritesTheAmountInWords)
{
    if (!Pronto()) return;
    // The direction decides who pays and who signs. For money received, the named person pays and
    // the session's user signs. For money paid out, the payer is the person configured as
    // responsible, with the surrounding spaces removed, and the named person signs.
    const Recibo casos[] = {
        {+1, "JOÃO DA SILVA", "", "Recebi de JOÃO DA SILVA a quantia de R$ 600,00 (Seiscentos Reais).", "MARIA"},
        {-1, "JOÃO DA SILVA", "  JOSÉ GERENTE ", "Recebi de JOSÉ GERENTE a quantia de R$ 600,00 (Seiscentos Reais).",
         "JOÃO DA SILVA"},
        {0, "JOÃO DA SILVA", "", nullptr, nullptr},
    };
    for (const Recibo &caso : casos) {
        SCOPED_TRACE(caso.natureza);
        // Clears the responsible person stored by the previous case, so a case that gives none
        // runs without one.
        conn().Execute(QStringLiteral("DELETE FROM Computadores_Configs WHERE Computador = 0"));
        if (*caso.responsavel)
            Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, QStringLiteral("ResponsávelPeloContas"),
                                       QString::fromUtf8(caso.responsavel));
        caixa(QStringLiteral(";DRIVER=TEXT;COLUNAS=80;CODEPAGE=850"))
            .EmiteRecibo(caso.natureza, 2, {TInfoRecebimento{0, 1, reais("600")}}, QString::fromUtf8(caso.nome),
                         QStringLiteral("Referente ao pedido 1.234."), 0);
        const QStringList impresso = linhas();
        if (!caso.paragrafo) {
            EXPECT_EQ(impresso, QStringList());
            continue;
        }
        // Two copies by default.
        EXPECT_EQ(impresso.count(PadC(QStringLiteral("RECIBO"), 80)), 2);
        // The paragraph has about 66 characters and fits one line of the 80-column paper, so it
        // can be searched for as a whole entry.
        const qsizetype i = impresso.indexOf(QString::fromUtf8(caso.paragrafo));
        ASSERT_GE(i, 0) << impresso.join(u'\n').toStdString();
        // The signature occupies the right half of the paper: a line of 40 underscores, with the
        // name centred in the same 40 columns beneath it.
        EXPECT_EQ(impresso.mid(i + 1, 5),
                  (QStringList{QString(80, u'-'), QStringLiteral("Referente ao pedido 1.234."), QStringLiteral(" "),
                               PadL(QString(40, u'_'), 80), PadL(PadC(QString::fromUtf8(caso.recebedor), 40), 80)}));
    }
}

TEST_P(VoucherTest, AReceiptWithoutANameShowsOnlyTheValue)
{
    if (!Pronto()) return;
    // One copy instead of the default two.
    Funcoes::WriteSystemConfig(0, QStringLiteral("NÚMERODEVIAS"), QStringLiteral("Recibo"), 1);
    TCustomImpressoraDoCaixa &c = caixa();
    c.EmiteRecibo(-1, 3, {TInfoRecebimento{0, 1, reais("1000")}, TInfoRecebimento{0, 2, reais("234,5")}}, QString(),
                  QString(), 0);
    // Two payments are added up into one value: 1.000,00 + 234,50 = 1.234,50.
    EXPECT_TRUE(linhas().contains(PadR(QStringLiteral("Valor:"), 25) + QStringLiteral("R$") + PadL(QStringLiteral("1.234,50"), 12)));
    // Nothing for no money.
    c.EmiteRecibo(1, 2, {TInfoRecebimento{0, 1, Currency()}}, QStringLiteral("X"), QString(), 0);
    // Both the zero amount and the empty list are issued before the output is read, so the single
    // check below covers the two.
    c.EmiteRecibo(1, 2, {}, QStringLiteral("X"), QString(), 0);
    EXPECT_EQ(linhas(), QStringList());
}

TEST_P(VoucherTest, CashInAndCashOutPrintOneVoucherPerLineAsOneCopy)
{
    if (!Pronto()) return;
    const auto valor = [](const char *v) {
        return PadR(QStringLiteral("Valor:"), 30) + PadR(QStringLiteral("= R$"), 6) + PadL(QString::fromUtf8(v), 12);
    };
    struct {
        const char *titulo;
        // A pointer to the method, so the same checks run for money put into the cash and money
        // taken out.
        void (TCustomImpressoraDoCaixa::*operacao)(const TAInfoRecebimento &);
    } casos[] = {{"SUPRIMENTO", &TCustomImpressoraDoCaixa::Suprimento}, {"SANGRIA", &TCustomImpressoraDoCaixa::Sangria}};
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.titulo);
        TCustomImpressoraDoCaixa &c = caixa();
        (c.*caso.operacao)({TInfoRecebimento{0, 1, reais("100")}, TInfoRecebimento{0, 2, reais("1250,5")}});
        const QStringList impresso = linhas();
        // Two amounts give two complete vouchers, each with its own title and number, and not one
        // voucher with the sum.
        EXPECT_EQ(impresso.count(PadC(QString::fromUtf8(caso.titulo), 40)), 2);
        EXPECT_EQ(comecandoPor(impresso, QStringLiteral("Valor:")), (QStringList{valor("100,00"), valor("1.250,50")}));
        EXPECT_EQ(comecandoPor(impresso, QStringLiteral("ID:000000")).size(), 2);
        (c.*caso.operacao)({});
        // An empty list prints nothing, not even a header.
        EXPECT_EQ(linhas(), QStringList());
    }
}

TEST_P(VoucherTest, AReceivingPrintsTheFormAndValueExceptForSlips)
{
    if (!Pronto()) return;
    TCustomImpressoraDoCaixa &c = caixa();
    // Form 4 is the bank slip, for which no voucher is expected; reading the output here also
    // keeps it apart from the next call's.
    c.Recebimento(QStringLiteral("Conta 55 de JOÃO"), 4, reais("12,5"));
    EXPECT_EQ(linhas(), QStringList());
    c.Recebimento(QStringLiteral("Conta 55 de JOÃO"), 1, reais("12,5"));
    const QStringList impresso = linhas();
    EXPECT_EQ(impresso.count(PadC(QStringLiteral("RECEBIMENTO"), 40)), 1);
    const qsizetype i = impresso.indexOf(QStringLiteral("Conta 55 de JOÃO"));
    ASSERT_GE(i, 0);
    // The form's description comes from its row in the database and shares the line with the
    // value.
    EXPECT_EQ(impresso.value(i + 1), QStringLiteral("DINHEIRO: R$ 12,50"));
}

TEST_P(VoucherTest, AuthenticationOnModel32PrintsAStripPerAnswer)
{
    if (!Pronto()) return;
    ScriptedMessageBoxes &caixas = ScriptedMessageBoxes::current();
    // The answers are used in the order of the questions: the document, the payer's receipt, then
    // the tape, which is offered again after a yes until the answer is no. Two OKs and one yes
    // make three strips.
    caixas.answer({Funcoes::IDOK, Funcoes::IDOK, Funcoes::IDYES, Funcoes::IDNO});
    caixa().Autentica(32, 1, 123, 0, TDateTime::encode(2026, 12, 15, 14, 30), reais("600"), QString(),
                      QStringLiteral("JOÃO DA SILVA"), QString());
    EXPECT_EQ(caixas.texts(), (QStringList{QStringLiteral("Por favor, posicione o documento a ser autenticado."),
                                           QStringLiteral("Por favor, posicione o recibo do sacado."),
                                           QStringLiteral("Autenticar a fita da impressora?"),
                                           QStringLiteral("Autenticar a fita da impressora?")}));
    // The name is padded to 16 characters, the number to seven digits, and date and time run
    // together as 151220261430. The amount is filled with stars on the left to ten characters,
    // which makes it hard to add digits in front of it.
    const QString fita = QStringLiteral("JOÃO DA SILVA   |0000123|151220261430****600,00+");
    // The first entry is the blank line fed before the strips.
    EXPECT_EQ(linhas(), (QStringList{QString(), fita, fita, fita}));
}

struct Autenticacao {
    const char *descricao;
    bool baixarSemCaixa;
    // 0 stands for a cash that is not open.
    int sessao;
    qint16 modelo;
    const char *esperado;   // "aviso", "recibo" or "fita"
};

TEST_P(VoucherTest, AuthenticationNeedsAnOpenCashUnlessSettlingWithoutIsAllowed)
{
    if (!Pronto()) return;
    // Model 1 refers to this setting, so the last case ends up printing strips as model 32 does.
    Funcoes::WriteSystemConfig(0, QStringLiteral("Receitas"), QStringLiteral("Recibo\\Modelo"), 32);
    const Autenticacao casos[] = {
        {"closed cash, not allowed", false, 0, 0, "aviso"},
        {"open cash", false, 5, 0, "recibo"},
        {"closed cash, allowed", true, 0, 0, "recibo"},
        {"model 1 takes the receipts' model", true, 0, 1, "fita"},
    };
    for (const Autenticacao &caso : casos) {
        SCOPED_TRACE(caso.descricao);
        Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, QStringLiteral("BaixarSemCaixaAberto"), caso.baixarSemCaixa);
        // The permission is written anew in each case, and the remembered settings would otherwise
        // keep the previous one.
        Funcoes::ResetConfig();
        // Fresh boxes for each case, so that texts() holds only the questions of that case and
        // unused answers don't carry over.
        ScriptedMessageBoxes &caixas = ScriptedMessageBoxes::install();
        caixas.answer({Funcoes::IDOK, Funcoes::IDOK, Funcoes::IDNO});
        TCustomImpressoraDoCaixa &c = caixa();
        c.Sessao = caso.sessao;
        c.Autentica(caso.modelo, 1, 123, 0, TDateTime::encode(2026, 12, 15, 14, 30), reais("600"), QString(),
                    QStringLiteral("JOÃO DA SILVA"), QStringLiteral("Conta 123"));
        const QStringList impresso = linhas();
        const QString esperado = QString::fromUtf8(caso.esperado);
        if (esperado == u"aviso") {
            EXPECT_EQ(caixas.texts(),
                      QStringList{QStringLiteral("Só é permitida a emissão de recibos em computadores com caixa aberto.")});
            EXPECT_EQ(impresso, QStringList());
        } else if (esperado == u"recibo") {
            // The ordinary receipt comes out in its default two copies, and no question is asked.
            EXPECT_EQ(impresso.count(PadC(QStringLiteral("RECIBO"), 40)), 2);
            EXPECT_EQ(caixas.texts(), QStringList());
        } else {
            // One blank line and two strips: the document and the receipt are confirmed, and the
            // tape is refused at the first question. That makes three questions as well.
            EXPECT_EQ(impresso.size(), 3);
            EXPECT_EQ(caixas.texts().size(), 3);
        }
    }
}

// Tests written with TEST_P run only through an instantiation, so a new suite in this file needs a
// line here too.
INSTANTIATE_ENGINES(ReciboDeVendaTest);
INSTANTIATE_ENGINES(TrocoTest);
INSTANTIATE_ENGINES(DocumentoTest);
INSTANTIATE_ENGINES(VoucherTest);

} // namespace
