// The invoice printer (kind 2) on a file printer sink: the layout read from the shared setting,
// its lines skipped or placed at their row and column in their pitch, the parameters' values,
// the message of an unknown parameter, the form's length, the operator asked to put the form in
// when both documents share the port, and a document without an invoice code printing its
// receipt only.

#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "SpoolDeTeste.h"
#include "TestHelpers.h"

#include "core/config/DadosDaEmpresa.h"
#include "core/config/FuncoesConfig.h"
#include "core/db/Constantes.h"
#include "core/values/Funcoes.h"
#include "core/values/Utf8.h"
#include "platform/ImpressaoLocal.h"
#include "printing/ImpressoraDoCaixa.h"
#include "printing/ImpressoraDoCaixaTexto.h"
#include "printing/ImpressoraDoCaixa_NF.h"
#include "printing/Impressoras.h"
#include "printing/TextPrinter.h"
#include "records/FuncoesInfo.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

namespace {

using Linha = TImpressoraDoCaixa_NF::TLinhaDoLeiaute;

// =============================================================================================
// The layout, without a printer

TEST(NFLeiaute, SectionsAreReadWholeAndUnknownOnesAreSkipped)
{
    struct Caso {
        const char *nome;
        const char *texto;
        int linhas;
        QStringList cabecalho, detalhe, rodape;
    };
    // Linhas stays at 17 when it is absent or unreadable, as in "Linhas=muitas". Section names
    // match in either case and both line endings are accepted. Text before the first section is
    // dropped. An unknown section name is dropped too but leaves the current section open, so a
    // and b both land in Cabecalho. A bracket followed by more text opens nothing: after "[NF]
    // Linhas=5" the count is still 17 and y joins x in Rodape.
    const Caso casos[] = {
        {"sem [NF]", "[CABEÇALHO]\n0,1,1,X,5=NF", 17, {"0,1,1,X,5=NF"}, {}, {}},
        {"linhas", "[nf]\r\nLinhas=22\r\n[Detalhe]\r\n0,1,1,X,5=Total\r\n", 22, {}, {"0,1,1,X,5=Total"}, {}},
        {"antes da primeira seção", "0,9,9,X,1=NF\n[RODAPÉ]\n\n0,2,2,X,1=NF", 17, {}, {}, {"0,2,2,X,1=NF"}},
        {"seção desconhecida segue na anterior", "[CABEÇALHO]\na\n[OUTRA]\nb\n[DETALHE]\nc", 17, {"a", "b"}, {"c"}, {}},
        {"seção que não é a linha inteira", "[RODAPÉ]\nx\n[NF] Linhas=5\ny", 17, {}, {}, {"x", "y"}},
        {"linhas ilegíveis", "[NF]\nLinhas=muitas\nOutra=3", 17, {}, {}, {}},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        const auto l = TImpressoraDoCaixa_NF::LeLeiaute(u8(k.texto));
        EXPECT_EQ(l.Linhas, k.linhas);
        EXPECT_EQ(l.Cabecalho, k.cabecalho);
        EXPECT_EQ(l.Detalhe, k.detalhe);
        EXPECT_EQ(l.Rodape, k.rodape);
    }
}

// LeLinha expects style, row, column, alignment and width separated by commas, then "=" and the
// parameter's name. It returns false for a line it cannot read, which is how the printer knows to
// skip it.
TEST(NFLeiaute, ALineHasSixFieldsAndALetterForStyleSkipsIt)
{
    struct Caso {
        const char *texto;
        bool lida;
        int estilo, linha, coluna;
        QChar alinhamento;
        int largura;
        const char *parametro;
    };
    // Blanks around the fields and quotes around the parameter are removed, and the alignment
    // letter is raised to upper case. The numeric fields run from 0 to 255: 255 is read, while
    // 256, -1 and a letter each reject the whole line.
    const Caso casos[] = {
        {"0,3,10,E,8=NF", true, 0, 3, 10, u'E', 8, "NF"},
        {"1, 2, 0, c, 30 = Cliente.Nome", true, 1, 2, 0, u'C', 30, "Cliente.Nome"},
        {"2,255,255,X,255=\"Empresa.Nome\"", true, 2, 255, 255, u'X', 255, "Empresa.Nome"},
        {"A,3,10,E,8=NF", false, 0, 0, 0, {}, 0, ""},
        {"-1,3,10,E,8=NF", false, 0, 0, 0, {}, 0, ""},
        {"0,256,10,E,8=NF", false, 0, 0, 0, {}, 0, ""},
        {"0,3,x,E,8=NF", false, 0, 0, 0, {}, 0, ""},
        {"0,3,10,E,-8=NF", false, 0, 0, 0, {}, 0, ""},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.texto);
        Linha l;
        ASSERT_EQ(TImpressoraDoCaixa_NF::LeLinha(u8(k.texto), l), k.lida);
        // A rejected line promises nothing about the contents of l, so its fields are not
        // compared.
        if (!k.lida) continue;
        EXPECT_EQ(l.Estilo, k.estilo);
        EXPECT_EQ(l.Linha, k.linha);
        EXPECT_EQ(l.Coluna, k.coluna);
        EXPECT_EQ(l.Alinhamento, k.alinhamento);
        EXPECT_EQ(l.Largura, k.largura);
        EXPECT_EQ(l.Parametro, u8(k.parametro));
    }
}

TEST(NFLeiaute, ValuesAreCentredRightAlignedOrCut)
{
    // "123" in a width of 8 leaves five blanks. C puts two on the left and three on the right, the
    // odd one going right, and E puts all five on the left. X adds no padding, so an empty value
    // stays empty, but it still cuts a longer value to the width.
    const std::tuple<const char *, QChar, int, const char *> casos[] = {
        {"123", u'C', 8, "  123   "}, {"123", u'E', 8, "     123"}, {"123", u'X', 8, "123"},
        {"ABCDEFGHIJ", u'X', 4, "ABCD"}, {"", u'E', 8, "        "}, {"", u'X', 8, ""},
    };
    for (const auto &[valor, alinhamento, largura, texto] : casos)
        EXPECT_EQ(TImpressoraDoCaixa_NF::Alinha(u8(valor), alinhamento, largura), u8(texto)) << valor;
}

// =============================================================================================
// On a file printer sink

class NFTeste : public SchemaDatabaseTest {
protected:
    // The order matters: the base fixture opens the database, the spool and clock are replaced
    // next, the rows are written, and the cached records are forgotten last.
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // The base may have skipped or failed, and a return there does not stop this method by
        // itself. Without this check the statements below would run with no usable connection.
        if (IsSkipped() || HasFatalFailure()) return;
        Constantes::InitConstantes();
        ASSERT_TRUE(spool_.Instala());
        // A fixed clock lets two receipts printed one after the other be compared line by line.
        ImpressoraDoCaixaTexto::SetRelogio([] { return TDateTime::encode(2026, 12, 15, 14, 30); });
        // Client 1234 is the one venda puts on its documents, and unit 1 supplies the company
        // name. The accented names also show what the TEXT driver does with accents.
        for (const char *sql : {
                 "UPDATE Unidades SET Nome = 'BAR DO ZÉ', RazãoSocial = 'BAR DO ZÉ LTDA', Cidade = 'SÃO PAULO', "
                 "UF = 'SP' WHERE Código = 1",
                 "INSERT INTO Clientes (Código, Nome, Endereço, Número, Bairro, Cidade, UF) "
                 "VALUES (1234, 'JOÃO DA SILVA', 'AV. PAULISTA', 1500, 'BELA VISTA', 'SÃO PAULO', 'SP')",
             })
            ASSERT_NO_THROW(conn().Execute(u8(sql))) << sql;
        // Company data and records may have been cached before the updates above, so both are
        // dropped and the next read goes to the database.
        Funcoes::EsqueceDadosDaEmpresa();
        FuncoesInfo::FinalizaFuncoesInfo();
        boxes().clear();
    }
    void TearDown() override
    {
        // The printer goes first, while the spool, clock and database it works with are still in
        // place.
        caixa_.reset();
        spool_.Desinstala();
        ImpressoraDoCaixaTexto::SetRelogio({});
        Funcoes::EsqueceDadosDaEmpresa();
        FuncoesInfo::FinalizaFuncoesInfo();
        SchemaDatabaseTest::TearDown();
    }
    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }

    QString spool() const { return spool_.Pasta(); }
    // The port is a plain file path, so everything sent to the printer can be read back from disk.
    QString arquivo() const { return spool() + QStringLiteral("/caixa.prn"); }

    // Stores the layout text in the shared setting. It may be called before or after caixa(),
    // because the printer picks up a new layout at its next sale.
    void leiaute(const char *texto) { Funcoes::WriteSystemConfig(0, u8("CONFIGURAÇÕES"), QStringLiteral("NF"), u8(texto)); }

    // Makes the printer under test and keeps it in caixa_, so the reference is good until the next
    // call or TearDown. The items are appended to the port and choose the driver and columns.
    TImpressoraDoCaixa_NF &caixa(const QString &itens = QStringLiteral(";DRIVER=TEXT;COLUNAS=40"))
    {
        caixa_ = std::make_unique<TImpressoraDoCaixa_NF>(1, 0, arquivo() + itens, 1);
        // Output left by earlier use or by making the printer is removed, so linhas() sees what
        // the following sale prints.
        QFile::remove(arquivo());
        return *caixa_;
    }
    // What reached the printer since the last call, one entry per line.
    QStringList linhas()
    {
        QFile f(arquivo());
        // A file that was never created gives an empty list, the same as an empty one.
        QString texto = f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
        f.close();
        QFile::remove(arquivo());
        // One final line end is removed, so "a\r\nb\r\n" gives two entries and not three. Blank
        // lines before it stay in the list and count towards the form's length.
        if (texto.endsWith(QStringLiteral("\r\n"))) texto.chop(2);
        return texto.isEmpty() ? QStringList() : texto.split(QStringLiteral("\r\n"));
    }

    // A sale of 2 x 7.50 with an invoice number and code; Receber: the text receipt too.
    TImpDocumento venda(TCustomImpressoraDoCaixa &c, const QString &codigo, bool Receber = false)
    {
        // The calls follow a real sale: open, sell, total, close. The invoice data travels in the
        // document given to FechaDocumento, so nothing about the invoice is known before that
        // call.
        c.AbreDocumento(tdVenda, odSemEfeito, 0, 0, false);
        TImpProduto p;
        p.Produto = 1;
        p.Descricao = QStringLiteral("CHOPE");
        p.UN = QStringLiteral("UN");
        p.UNFator = 1;
        p.QDE = 2;
        p.Preco = Currency::fromString(QStringLiteral("7.50"));
        c.VendeItem(p);
        // The total agrees with the item, 2 x 7.50 = 15, and is what the Total parameter later
        // prints as "15,00".
        c.Totaliza(0, Currency::fromString(QStringLiteral("15")), {}, {}, {}, {}, 0, {}, {});
        TImpDocumento d;
        d.Tipo = tdVenda;
        // Without Receber the receipt is suppressed, so the file holds the invoice form alone and
        // its lines can be counted.
        d.NaoImprimir = !Receber;
        d.NF = 123;
        d.NFSerie = QStringLiteral("A");
        d.CodigoDaNF = codigo;
        d.Cliente = QStringLiteral("1234");
        d.DataDeEmissao = TDateTime::encode(2026, 12, 15, 14, 28);
        c.FechaDocumento(d);
        return d;
    }
    // The message names the port without the driver items that follow it in the description.
    QString aviso() const
    {
        return u8("Por favor, posicione o formulário de nota fiscal na impressora '") + arquivo() + u8("'.");
    }

    std::unique_ptr<TImpressoraDoCaixa_NF> caixa_;

private:
    SpoolDeTeste spool_;
};

TEST_P(NFTeste, WithoutAnInvoiceCodeOnlyTheReceiptPrints)
{
    if (IsSkipped()) return;
    leiaute("[CABEÇALHO]\n0,0,0,X,10=NF");
    // The receipt as the text receipt printer prints it.
    {
        TImpressoraDoCaixa_MT texto(1, 0, arquivo() + QStringLiteral(";DRIVER=TEXT;COLUNAS=40"), 1);
        // The inner block ends the text printer before the file is read and before the invoice
        // printer opens the same port.
        QFile::remove(arquivo());
        venda(texto, QString(), true);
    }
    // Each receipt has an ID number of its own.
    auto semId = [](QStringList l) {
        // The list is taken by value, so the number is blanked in a copy and the rest of the
        // receipt still has to match exactly.
        static const QRegularExpression id(QStringLiteral("^ID:[0-9]+"));
        for (QString &linha : l) linha.replace(id, QStringLiteral("ID:"));
        return l;
    };
    const QStringList recibo = semId(linhas());
    // Two empty receipts would compare equal, so the reference must hold something first.
    ASSERT_FALSE(recibo.isEmpty());
    TImpressoraDoCaixa_NF &c = caixa();
    EXPECT_TRUE(c.EmiteNotaFiscal());
    // A code made of blanks counts as no code: the layout is set, yet just the receipt comes out
    // and nobody is asked for a form.
    venda(c, QStringLiteral("  "), true);
    EXPECT_EQ(semId(linhas()), recibo);
    EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();
}

TEST_P(NFTeste, WithoutAnNFSectionTheFormHas17Lines)
{
    if (IsSkipped()) return;
    struct Caso {
        const char *leiaute;
        int linhas;
    };
    // Rows count from zero. In the last case row 8 is the ninth line, so 9 lines come out although
    // Linhas is 5.
    const Caso casos[] = {
        {"[CABEÇALHO]\n0,0,0,X,10=NF", 17},
        {"[NF]\nLinhas=5\n[CABEÇALHO]\n0,0,0,X,10=NF", 5},
        {"[NF]\nLinhas=5\n[RODAPÉ]\n0,8,0,X,10=NF", 9},   // a line below the form's end still prints
    };
    TImpressoraDoCaixa_NF &c = caixa();
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.leiaute);
        // The same printer serves all the cases, so this also shows that the layout is read again
        // for each sale.
        leiaute(k.leiaute);
        boxes().clear();
        venda(c, QStringLiteral("1"));
        const QStringList l = linhas();
        EXPECT_EQ(l.size(), k.linhas) << l.join(u'|').toStdString();
        // The line count alone would also accept a blank form, so the invoice number has to be
        // there too.
        EXPECT_TRUE(l.join(u'|').contains(QStringLiteral("123"))) << l.join(u'|').toStdString();
    }
}

TEST_P(NFTeste, EachLineIsPlacedAndAnUnknownParameterLeavesBlanks)
{
    if (IsSkipped()) return;
    leiaute("[CABEÇALHO]\n"
            "A,1,0,X,5=NF\n"                 // a letter for style: skipped
            "0,0,2,X,10=NF\n"
            "0,0,20,X,3=NFSerie\n"
            "[DETALHE]\n"
            "0,3,10,E,8=Desconhecido\n"
            "0,4,0,X,8=Desconhecido\n"       // the same name: its message is not repeated
            "0,5,0,X,30=Cliente.Nome\n"
            "0,6,0,E,12=Total\n"
            "[RODAPÉ]\n"
            "0,8,0,C,20=Empresa.Nome\n");
    TImpressoraDoCaixa_NF &c = caixa();
    venda(c, QStringLiteral("55"));
    ASSERT_GE(boxes().shown().size(), 1);
    EXPECT_EQ(boxes().shown().first().text, u8("O parâmetro 'Desconhecido' não foi encontrado."));
    // Desconhecido appears on two layout lines but is reported once. Other messages may follow,
    // which is why the size above is checked as a minimum.
    EXPECT_EQ(boxes().texts().count(u8("O parâmetro 'Desconhecido' não foi encontrado.")), 1);
    const QStringList l = linhas();
    ASSERT_EQ(l.size(), 17) << l.join(u'|').toStdString();
    // "123" starts at column 2 and ends at column 5, then 15 blanks lead to column 20. X alignment
    // does not fill NF's width of 10, otherwise the gap would be counted differently.
    EXPECT_EQ(l[0], QStringLiteral("  123               A"));
    EXPECT_EQ(l[1], QString());
    EXPECT_EQ(l[3], QString(18, u' '));   // eight blanks at column 10
    // X alignment of a missing value gives no text, so this line is empty where the E alignment
    // above gave blanks.
    EXPECT_EQ(l[4], QString());
    EXPECT_EQ(l[5], QStringLiteral("JOAO DA SILVA"));
    // "15,00" has five characters, so seven blanks fill the width of 12.
    EXPECT_EQ(l[6], QStringLiteral("       15,00"));
    // "BAR DO ZE" has nine characters. Of the 11 spare blanks in a width of 20, five go left and
    // six right. The accent is lost in the TEXT driver.
    EXPECT_EQ(l[8], QStringLiteral("     BAR DO ZE      "));
}

TEST_P(NFTeste, TheCondensedStyleUsesThePrintersPitch)
{
    if (IsSkipped()) return;
    leiaute("[CABEÇALHO]\n1,0,0,X,10=NF\n0,1,0,X,10=NF");
    TImpressoraDoCaixa_NF &c = caixa(QStringLiteral(";DRIVER=BEMATECH;COLUNAS=48"));
    venda(c, QStringLiteral("1"));
    QFile f(arquivo());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The literal is split because a hexadecimal escape would otherwise take in the digits that
    // follow it. The condensed code must stand right before the value, and the normal one must
    // also be sent for the second line.
    EXPECT_TRUE(bytes.contains("\x0F" "123")) << bytes.toHex().toStdString();
    EXPECT_TRUE(bytes.contains("\x12")) << bytes.toHex().toStdString();
}

TEST_P(NFTeste, OnePortForBothAsksForTheForm)
{
    if (IsSkipped()) return;
    leiaute("[CABEÇALHO]\n0,0,0,X,10=NF");
    TImpressoraDoCaixa_NF &c = caixa();
    EXPECT_EQ(c.ImpressoraDaNF->Port(), c.Impressora->Port());
    // The receipt is printed too, so both documents go through the one port and exactly one
    // request for the form is expected.
    venda(c, QStringLiteral("1"), true);
    EXPECT_EQ(boxes().texts(), QStringList{aviso()});
}

TEST_P(NFTeste, TheFactoryMakesTheInvoicePrinterForKind2)
{
    if (IsSkipped()) return;
    conn().Execute(u8("UPDATE Computadores SET Tipo = 2, ImpressoraFiscal = 0, Impressora = :I WHERE Código = 1"),
                   {arquivo() + QStringLiteral(";DRIVER=TEXT;COLUNAS=40")});
    // The computer's record may already be cached with its former kind, so it is forgotten before
    // the search reads it.
    FuncoesInfo::FinalizaFuncoesInfo();
    ImpressoraDoCaixa::SetProcura(ImpressoraDoCaixa::ProcuraDoCaixa);
    ImpressoraDoCaixa::ProcureAImpressoraDoCaixa();
    TCustomImpressoraDoCaixa *c = ImpressoraDoCaixa::Global();
    EXPECT_NE(dynamic_cast<TImpressoraDoCaixa_NF *>(c), nullptr);
    // The check above does not stop on failure, so c may still be null here and is tested before
    // use.
    EXPECT_FALSE(c && c->EhFiscal());
    EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();
    // The global printer and the search function outlive this test unless they are reset. c must
    // not be used after Libera.
    ImpressoraDoCaixa::SetProcura({});
    ImpressoraDoCaixa::Libera();
}

INSTANTIATE_ENGINES(NFTeste);

} // namespace
