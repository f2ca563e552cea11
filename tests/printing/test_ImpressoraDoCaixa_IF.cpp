// The fiscal printer base over a small fake device: the subtotal reconciliation, the start-up
// checks (register of devices, clock, recovery of an unfinished coupon), the waits for a silent
// device, the paper warning, management reports and the coupon state.

#include "Dinheiro.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "Teclado.h"
#include "TestHelpers.h"
#include "core/config/DadosDaEmpresa.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "printing/ImpressoraDoCaixa_IF.h"
#include "printing/ImpressoraDoCaixa_IFDT.h"
#include "printing/Impressoras.h"
#include "records/FuncoesInfo.h"
#include "shell/Caixa.h"
#include "shell/DBControls.h"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

namespace {

// Runs the fiscal printer base against a fake device held in memory and checks what reaches the
// device, which message boxes appear and what stays in the database. A plain struct keeps the
// device's state, so destroying one printer object and creating another over the same struct plays
// a restart of the program. The fake printer implements the device primitives by changing that
// struct and appending a text line to its call list, and the tests compare that list with the
// expected one. The fixture supplies the clock, collects printed documents and queues answers for
// the boxes. Tests usually start the printer first and then clear the call list, so that start-up
// traffic stays out of the comparison.
const QString NaoResponde = u8("A impressora fiscal não responde.\r\n\r\nTentar novamente?");
const QString PoucoPapel = u8("Pouco papel detectado na impressora fiscal.\r\n\r\nPrepare-se para a troca da bobina.");
const QString SubTotalDiferente =
    u8("O sub-total do pedido não corresponde ao sub-total informado.\r\n\r\nÉ recomendável que esta venda seja cancelada.");

// What the fake device keeps between two objects (two starts of the program).
struct Dispositivo {
    // One text line per primitive that ran, in call order. A primitive that raises does so before
    // adding its line, so a failed call leaves no trace here.
    QStringList chamadas;
    int silencios = 0;              // Responde answers false this many times
    bool poucoPapel = false;
    int minutosDeDiferenca = 0;     // its clock against the computer's
    quint8 fabricante = 4;
    QString serie = QStringLiteral("SN-0001");
    // The number of the last coupon opened. Opening increments it first, so the first coupon over
    // a fresh device is 101, the number the state texts below expect.
    qint32 coo = 100;
    bool cupomAberto = false;
    // Goes back to zero when a coupon opens, not when it closes. Surcharges, discounts and
    // payments do not change it.
    Currency vendido;               // what its items add up to
    // A positive value makes the device report less than was sold and a negative one more: 10 sold
    // with 0.02 here gives 9.98, with -0.02 gives 10.02.
    Currency desvio;                // taken from its subtotal (its own rounding)
    // Holds the short names passed to falha, such as "FechaCupom", without the Internal prefix. A
    // primitive that does not call falha ignores this set.
    QSet<QString> falhas;           // primitives that raise
    int bloco = 0;                  // block size a report opening sets (0: leaves it)
    // Runs after a report block has been recorded, which lets a test move the clock while a report
    // is printing.
    std::function<void()> aCadaLinha;
};

// The fake keeps a reference to the device and no state of its own. A test can therefore change
// the device after start-up and the printer sees it at once, and the device has to outlive the
// printer object.
class TIFFalsa : public TImpressoraDoCaixa_IF {
public:
    TIFFalsa(Dispositivo &d, const QString &impressora = QStringLiteral("FILE:;COLUNAS=48"))
        : TImpressoraDoCaixa_IF(1, impressora, 1), d(d)
    {
    }
    Dispositivo &d;

    // Called as the first step of a primitive, so the exception leaves the device as it was: a
    // failing close keeps the coupon open and a failing open does not use up a number.
    void falha(const char *nome)
    {
        if (d.falhas.contains(QString::fromLatin1(nome)))
            throw EImpressoraFiscal(QStringLiteral("falha em ") + QString::fromLatin1(nome));
    }
    void anota(const QString &s) { d.chamadas << s; }

    bool CupomAberto() override { return d.cupomAberto; }
    bool Responde() override
    {
        // Every call to Responde uses up one silence, so a value of 2 means two unanswered
        // attempts and a reply at the third.
        if (d.silencios > 0) {
            --d.silencios;
            return false;
        }
        return true;
    }
    bool PoucoPapel() override { return d.poucoPapel; }
    void IdentificaImpressora(quint8 &f, QString &s) override
    {
        f = d.fabricante;
        s = d.serie;
    }
    void DataHora(TDateTime &dh) override
    {
        // Built from the same clock the base reads, so the difference is exactly the one the test
        // sets. The value counts days, hence 1440 minutes: 40 minutes turn 21:00 into 21:40.
        dh = TDateTime(ImpressoraDoCaixa_IF::Agora().value() + d.minutosDeDiferenca / 1440.0);
    }
    void Truncamento(bool &t) override { t = true; }
    void InternalColunas(qint32 &c) override { c = 48; }
    // The figure the base reconciles with its own subtotal. It covers items alone, since the
    // surcharge primitive leaves vendido untouched.
    void SubTotalDoCupom(Currency &s) override { s = d.vendido - d.desvio; }
    void InternalNumeroDoCupom(qint32 &c) override { c = d.coo; }
    void InternalLeituraX() override { anota(QStringLiteral("LeituraX")); }
    void InternalReducaoZ() override { anota(QStringLiteral("ReducaoZ")); }
    void InternalLeituraMemoriaFiscal(TDateTime i, TDateTime f) override
    {
        anota(QStringLiteral("MemoriaFiscal ") + i.date().toString(Qt::ISODate) + u' ' + f.date().toString(Qt::ISODate));
    }
    void InternalAbreCupom() override
    {
        falha("AbreCupom");
        ++d.coo;
        d.cupomAberto = true;
        d.vendido = Currency();
        anota(QStringLiteral("AbreCupom"));
    }
    void InternalVendeItem(const TImpProduto &p) override
    {
        // The line total is rounded to cents as it is added: 8.7 at 0.5 adds 4.35.
        d.vendido += Funcoes::MyRound(2, p.Preco * p.QDE);
        anota(QStringLiteral("VendeItem %1 %2 x %3").arg(p.Produto).arg(p.QDE).arg(p.Preco.toString()));
    }
    void InternalAcrescimoDesconto(Currency a, Currency dd) override
    {
        anota(QStringLiteral("AcrescimoDesconto ") + a.toString() + u' ' + dd.toString());
    }
    void InternalEfetuaPagamento(qint16 plano, Currency v) override
    {
        anota(QStringLiteral("Pagamento %1 ").arg(plano) + v.toString());
    }
    void InternalFechaCupom(const TImpDocumento &, const QString &texto) override
    {
        // The check comes before cupomAberto is cleared, so a failure here leaves an open coupon
        // for the next start to find.
        falha("FechaCupom");
        d.cupomAberto = false;
        // The closing text is recorded whole, line breaks included, and the tests split it again.
        anota(QStringLiteral("FechaCupom ") + texto);
    }
    void InternalCancelaItem(qint32 n, const TImpProduto &) override { anota(QStringLiteral("CancelaItem %1").arg(n)); }
    void InternalCancelaCupom() override
    {
        falha("CancelaCupom");
        d.cupomAberto = false;
        anota(QStringLiteral("CancelaCupom"));
    }
    void RecebimentoNaoFiscal(qint16, quint8 tipo, qint16 forma, Currency v) override
    {
        anota(QStringLiteral("Recebimento %1 %2 ").arg(tipo).arg(forma) + v.toString());
    }
    void InternalSuprimento(quint8 f, Currency v) override { anota(QStringLiteral("Suprimento %1 ").arg(f) + v.toString()); }
    void InternalSangria(quint8 f, Currency v) override { anota(QStringLiteral("Sangria %1 ").arg(f) + v.toString()); }
    void InternalAbreRelatorioGerencial(const QString &t, qint32 &b) override
    {
        falha("AbreRelatorio");
        // The block size is passed by reference. When the device has none set, the caller's own
        // value stays in force.
        if (d.bloco > 0) b = d.bloco;
        anota(QStringLiteral("AbreRelatorio ") + t);
    }
    void InternalLinhaRelatorioGerencial(const QString &t) override
    {
        // One call carries a whole block, which may be several report lines joined by line breaks,
        // so counting calls does not count lines.
        anota(QStringLiteral("Linha ") + t);
        if (d.aCadaLinha) d.aCadaLinha();
    }
    void InternalFechaRelatorioGerencial() override
    {
        falha("FechaRelatorio");
        anota(QStringLiteral("FechaRelatorio"));
    }
    void InternalAbreComprovanteVinculado(qint32, qint16, Currency) override { anota(QStringLiteral("AbreVinculado")); }
    void InternalLinhaComprovanteVinculado(const QString &t) override { anota(QStringLiteral("LinhaVinculado ") + t); }
    void InternalFechaComprovanteVinculado() override
    {
        falha("FechaVinculado");
        anota(QStringLiteral("FechaVinculado"));
    }
};

// A TEF component that records what the fiscal printer asks of it.
class TEFFalso : public Caixa::TTEF {
public:
    QStringList pedidos;
    bool Administrativo(int) override { return true; }
    void CancelamentoManual() override {}
    void IniciaCupom() override { pedidos << QStringLiteral("Inicia"); }
    // Accepts the transactions. The test of a refusal overrides this, calls it to keep the record
    // and then answers false.
    bool ConfirmaTransacoes(qint32 c) override
    {
        pedidos << QStringLiteral("Confirma %1").arg(c);
        return true;
    }
    // The flag is formatted as a number, so a cancellation of unconfirmed transactions reads
    // "Cancela 0".
    void CancelaTransacoes(bool confirmadas) override { pedidos << QStringLiteral("Cancela %1").arg(confirmadas); }
    void ResolvePendentes() override { pedidos << QStringLiteral("Pendentes"); }
    // Records how many accounts were passed and not which ones.
    void EstornaTransacoes(const QList<qint32> &contas) override { pedidos << QStringLiteral("Estorna %1").arg(contas.size()); }
};

// Builds a sale line for product 12. Expected texts and the search prefix "VendeItem 12" rely on
// that code, which differs from the service product's 900. The price is given as text and parsed
// by cur.
TImpProduto item(const char *preco, double qde)
{
    TImpProduto p;
    p.Produto = 12;
    p.Descricao = QStringLiteral("CHOPE");
    p.UN = QStringLiteral("UN");
    p.UNFator = 1;
    p.Preco = cur(preco);
    p.QDE = qde;
    return p;
}

} // namespace

// Joins the database fixture with one fake device, a clock the test controls and the list of
// documents shown. It sets and removes process-wide hooks, so what SetUp installs TearDown has to
// take away again.
class ImpressoraFiscalBase : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // A skip raised in the base SetUp returns from that function alone, so it has to be tested
        // here before the rest of the set-up goes on.
        if (IsSkipped()) return;
        Impressoras::EsvaziaCache();
        // Documents sent to a FILE: port arrive here as text, which lets a test tell paper from
        // calls on the device.
        Impressoras::SetMostraDocumento([this](const QString &text) { mostrados << text; });
        FuncoesInfo::FinalizaFuncoesInfo();
        Funcoes::EsqueceDadosDaEmpresa();
        Funcoes::ResetConfig();
        ImpressoraDoCaixa::SetDescricaoDoLancamento({});
        // The lambda reads agora at each call, so assigning to the member moves the time for the
        // base and the fake device together. It captures the fixture, which is why TearDown must
        // uninstall it.
        ImpressoraDoCaixa_IF::SetRelogio([this] { return agora; });
        Constantes::InitConstantes();
        ScriptedMessageBoxes::current().clear();
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            // The lambdas in the TEF tests return the address of a local object, so the hook must
            // not survive the test that installed it.
            Caixa::InstalaTEF({});
            // Input blocking and the termination tag are global. They are reset here too because a
            // failed assertion may leave a test before it restores them itself.
            Funcoes::MyBlockInput(false);
            Funcoes::SetApplicationTag(0);
            ImpressoraDoCaixa_IF::SetRelogio({});
            ImpressoraDoCaixa::SetDescricaoDoLancamento({});
            FuncoesInfo::FinalizaFuncoesInfo();
            Funcoes::EsqueceDadosDaEmpresa();
            Impressoras::SetMostraDocumento({});
            Impressoras::EsvaziaCache();
            Funcoes::ResetConfig();
        }
        SchemaDatabaseTest::TearDown();
    }
    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }
    // Creates the printer and runs the start-up checks, which may raise, as a wrong clock does.
    // Calling it again over the same dispositivo is a second start of the program with the same
    // machine attached.
    std::unique_ptr<TIFFalsa> inicia(const QString &impressora = QStringLiteral("FILE:;COLUNAS=48"))
    {
        return TImpressoraDoCaixa_IF::Cria<TIFFalsa>(dispositivo, impressora);
    }
    // Reads the coupon state text from the system configuration. It is stored apart from the
    // printer object, so it is still there after a restart.
    QString estado() { return Funcoes::ReadSystemConfig(1, QStringLiteral("CONFIGURAÇÕES"), QStringLiteral("CF"), QString()); }
    // Answers the first column of the first row, or -1 when there is no row, so a missing record
    // cannot pass for a value of zero.
    qint64 valor(const QString &sql, const QVariantList &params = {})
    {
        const TSqlRows r = conn().Select(sql, params);
        return r.rows.isEmpty() ? -1 : Funcoes::VarAsInteger(r.rows[0][0]);
    }
    // The service product, at a price.
    void produtoDeServico(const char *preco)
    {
        // The category goes in first because the product row refers to it. The cleaning in the
        // subtotal test deletes them in the opposite order.
        conn().Execute(u8("INSERT INTO Categorias (Código, Descrição) VALUES (1, 'GERAL')"));
        conn().Execute(u8("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, Tributação, Alíquota, "
                          "PreçoDeVenda) VALUES (900, 'SERVICO', 'X', 1, 'UN', 'UN', 'S', 5, :P)"),
                       {QVariant(cur(preco).toDouble())});
    }
    // An item sale of 10.00 on the device, then the total.
    void vendeETotaliza(TIFFalsa &c, quint8 opcoes, Currency acrescimo, Currency desconto, Currency adiantamento,
                        Currency taxaDeServico)
    {
        c.AbreDocumento(tdVenda, opcoes, 0, 0, false);
        c.VendeItem(item("5", 2));
        // The 10 is the system's own figure for the item, 2 x 5. The base sets it, with the
        // service charge, against the subtotal the device reports.
        c.Totaliza(0, cur("10"), acrescimo, desconto, adiantamento, {}, 0, taxaDeServico, {});
    }
    // Answers the calls from the first one with the prefix onwards, that one included, and an
    // empty list when none matches. Callers that index the result check for empty first.
    QStringList depoisDe(const QString &prefixo) const
    {
        QStringList r;
        bool achou = false;
        for (const QString &c : dispositivo.chamadas) {
            if (c.startsWith(prefixo)) achou = true;
            if (achou) r << c;
        }
        return r;
    }

    // A member of the fixture, so it outlives the printer objects that refer to it and carries the
    // device's state from one start to the next.
    Dispositivo dispositivo;
    // 10 March 2026 at 21:00, the hours being the fraction 21/24 = 0.875 of a day. The clock
    // message and the default period of the fiscal memory dialog depend on this date.
    TDateTime agora = TDateTime(TDateTime::fromDate(QDate(2026, 3, 10)).value() + 21.0 / 24);
    QStringList mostrados;
};

// =============================================================================================
// The subtotal

TEST_P(ImpressoraFiscalBase, TheTotalReconcilesTheDeviceSubtotalWithTheSystemOne)
{
    // One sale of 10.00 with its adjustments. Amounts are texts for cur, and desvio is how far the
    // device's subtotal falls below what was sold.
    struct Caso {
        const char *nome;
        const char *precoDoServico;   // nullptr: no service product
        quint8 opcoes;
        const char *acrescimo, *desconto, *adiantamento, *servico, *desvio;
        QStringList esperado;         // the device's calls after the item
        // True when the subtotal mismatch box must appear. The surcharge or discount is sent
        // whether or not it does.
        bool avisa;
    };
    const QStringList item10{QStringLiteral("VendeItem 12 2 x 5")};
    // A service charge of 4.35 becomes a product line: 4.35 / 0.5 = 8.7 units at 0.5, but with a
    // price of 5, above the charge, 4.35 units at 1.00. Without a service product it travels as a
    // surcharge. Surcharge and discount are netted, so 5 and 8 send a discount of 3. A device 0.02
    // off is corrected silently, one 0.04 off is corrected with the warning. With odSemEfeito a
    // difference of 0.5 is neither corrected nor reported. An advance of 2.5 is sent as a payment
    // under plan 0.
    const std::vector<Caso> casos = {
        {"serviço a 0,50", "0.5", odRegistrar, "0", "0", "0", "4.35", "0",
         {QStringLiteral("VendeItem 900 8.7 x 0.5"), QStringLiteral("AcrescimoDesconto 0 0")}, false},
        {"serviço a 5,00 vendido a 1,00", "5", odRegistrar, "0", "0", "0", "4.35", "0",
         {QStringLiteral("VendeItem 900 4.35 x 1"), QStringLiteral("AcrescimoDesconto 0 0")}, false},
        // The device never receives a line worth nothing: the charge reaches it as a surcharge.
        {"serviço a 0,00", "0", odRegistrar, "0", "0", "0", "4.35", "0", {QStringLiteral("AcrescimoDesconto 4.35 0")}, true},
        {"sem produto de serviço", nullptr, odRegistrar, "0", "0", "0", "4.35", "0",
         {QStringLiteral("AcrescimoDesconto 4.35 0")}, false},
        {"acréscimo e desconto", nullptr, odRegistrar, "5", "8", "0", "0", "0", {QStringLiteral("AcrescimoDesconto 0 3")}, false},
        {"desconto menor", nullptr, odRegistrar, "8", "5", "0", "0", "0", {QStringLiteral("AcrescimoDesconto 3 0")}, false},
        {"0,02 abaixo", nullptr, odRegistrar, "0", "0", "0", "0", "0.02", {QStringLiteral("AcrescimoDesconto 0.02 0")}, false},
        {"0,04 abaixo", nullptr, odRegistrar, "0", "0", "0", "0", "0.04", {QStringLiteral("AcrescimoDesconto 0.04 0")}, true},
        {"0,02 acima", nullptr, odRegistrar, "0", "0", "0", "0", "-0.02", {QStringLiteral("AcrescimoDesconto 0 0.02")}, false},
        {"conta: sem conferência", nullptr, odRegistrar | odSemEfeito, "0", "0", "0", "0", "0.5",
         {QStringLiteral("AcrescimoDesconto 0 0")}, false},
        {"adiantamento", nullptr, odRegistrar, "0", "0", "2.5", "0", "0",
         {QStringLiteral("AcrescimoDesconto 0 0"), QStringLiteral("Pagamento 0 2.5")}, false},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The cases share one database, so the products of the previous case go first, then the
        // category they refer to.
        conn().Execute(u8("DELETE FROM Produtos"));
        conn().Execute(u8("DELETE FROM Categorias"));
        if (caso.precoDoServico) produtoDeServico(caso.precoDoServico);
        // Done after the rows change and before the printer starts, so that the new case does not
        // work with information read for the previous one.
        FuncoesInfo::FinalizaFuncoesInfo();
        // A fresh device brings back coupon number 100 and an empty coupon. The printer of the
        // previous case is already destroyed here.
        dispositivo = Dispositivo();
        dispositivo.desvio = cur(caso.desvio);
        auto c = inicia();
        boxes().clear();
        dispositivo.chamadas.clear();
        vendeETotaliza(*c, caso.opcoes, cur(caso.acrescimo), cur(caso.desconto), cur(caso.adiantamento), cur(caso.servico));
        // The search finds the item sale, product 12, and mid(1) drops it, leaving what Totaliza
        // sent.
        EXPECT_EQ(depoisDe(QStringLiteral("VendeItem 12")).mid(1), caso.esperado);
        EXPECT_EQ(boxes().texts(), caso.avisa ? QStringList{SubTotalDiferente} : QStringList{});
    }
}

// With the service product priced at zero the charge cannot be a line on the device, yet the
// document still shows it. The system's subtotal is then 14.35 against 10 on the device, which is
// why a box has to be answered here.
TEST_P(ImpressoraFiscalBase, AServiceChargeOnAFreeProductStaysInTheDocumentOnly)
{
    produtoDeServico("0");
    auto c = inicia();
    boxes().answer(Funcoes::IDOK);
    vendeETotaliza(*c, odRegistrar, {}, {}, {}, cur("4.35"));
    ASSERT_EQ(c->Itens.size(), 2);
    const TImpProduto &l = c->Itens[1];
    EXPECT_EQ(l.Produto, 900);
    EXPECT_EQ(l.Descricao, QStringLiteral("SERVICO"));
    EXPECT_EQ(l.UN, QStringLiteral("UN"));
    // The quantity carries the charge and the price stays zero, so PrecoTotal is not quantity
    // times price on this line. Recomputing it that way would lose the 4.35.
    EXPECT_DOUBLE_EQ(l.QDE, 4.35);
    EXPECT_EQ(l.Preco, Currency());
    EXPECT_EQ(l.PrecoTotal, cur("4.35"));
    EXPECT_EQ(c->SubTotal, cur("14.35"));
    // The gap to the device's subtotal, 14.35 - 10, ends up as the surcharge, which is how the
    // device still reaches the full total.
    EXPECT_EQ(c->Acrescimo, cur("4.35"));
}

// Three lines are sold and one reaches the device: 3 x 0.001 = 0.003 is below a cent, the second
// is marked as informative, and the third, at exactly 0.01, is the smallest that is sent. The
// document keeps all three.
TEST_P(ImpressoraFiscalBase, LinesWorthLessThanACentAndTextLinesStayOffTheDevice)
{
    auto c = inicia();
    c->AbreDocumento(tdVenda, odRegistrar, 0, 0, false);
    dispositivo.chamadas.clear();
    TImpProduto texto = item("5", 1);
    texto.Informativo = true;
    c->VendeItem(item("0.001", 3));
    c->VendeItem(texto);
    c->VendeItem(item("0.01", 1));
    EXPECT_EQ(dispositivo.chamadas, QStringList{QStringLiteral("VendeItem 12 1 x 0.01")});
    EXPECT_EQ(c->Itens.size(), 3);
}

// =============================================================================================
// Start-up

TEST_P(ImpressoraFiscalBase, OneRegisterRowPerDeviceOverTwoStarts)
{
    // A serial number is the device's text: it is bound, whatever it holds.
    dispositivo.serie = QStringLiteral("BE'09) OR (1=1");
    // The temporary printer is destroyed at the end of the statement, so the next line is a true
    // second start. Both must find the same register row through the serial number.
    const qint32 primeira = inicia()->ImpressoraFiscal;
    const qint32 segunda = inicia()->ImpressoraFiscal;
    EXPECT_GT(primeira, 0);
    EXPECT_EQ(primeira, segunda);
    EXPECT_EQ(valor(u8("SELECT COUNT(*) FROM ImpressorasFiscais")), 1);
    EXPECT_EQ(valor(u8("SELECT Fabricante FROM ImpressorasFiscais WHERE NúmeroDeSérie = :S"), {dispositivo.serie}), 4);
    EXPECT_EQ(valor(u8("SELECT Status FROM ImpressorasFiscais")), 0);

    dispositivo.serie = QStringLiteral("SN-0002");
    const qint32 outra = inicia()->ImpressoraFiscal;
    EXPECT_NE(outra, primeira);
    // A device that cannot tell who it is gets no row.
    dispositivo.fabricante = 0;
    EXPECT_EQ(inicia()->ImpressoraFiscal, 0);
    EXPECT_EQ(valor(u8("SELECT COUNT(*) FROM ImpressorasFiscais")), 2);
}

TEST_P(ImpressoraFiscalBase, AClockMoreThanThirtyMinutesOffGivesNoCashPrinter)
{
    dispositivo.minutosDeDiferenca = 40;
    // Declared outside the lambda so that it can be checked afterwards: start-up raises before the
    // assignment, and the pointer stays null.
    std::unique_ptr<TIFFalsa> c;
    EXPECT_EQ(MessageOf<EImpressoraFiscal>([&] { c = inicia(); }),
              u8("Desculpe, a data/hora do computador '10/03/2026 21:00' está com uma diferença superior a 30 minutos "
                 "em relação a impressora fiscal '10/03/2026 21:40'."));
    EXPECT_EQ(c, nullptr);
    // A device 29 minutes behind, 20:31 against 21:00, is within the limit, and the same call now
    // yields a printer.
    dispositivo.minutosDeDiferenca = -29;
    EXPECT_NE(inicia(), nullptr);
}

// Plays two runs of the program. In the first the device fails while closing a sale, which leaves
// an open coupon, an emitted launch and a state text without a status. The second start has to
// cancel the coupon, reopen the launch and note the cancellation.
TEST_P(ImpressoraFiscalBase, ACouponLeftOpenIsCancelledAtTheNextStartAndItsLaunchReopened)
{
    conn().Execute(u8("INSERT INTO PlanosDePagamento (Código, Descrição) VALUES (1, 'A VISTA')"));
    {
        auto c = inicia();
        c->AbreDocumento(tdVenda, odRegistrar, 10001, 0, false);
        // The state is saved as soon as the coupon opens. It has the coupon number alone at this
        // point, although the launch was already passed in.
        EXPECT_EQ(estado(), QStringLiteral("CF=101"));
        c->VendeItem(item("5", 2));
        c->Totaliza(0, cur("10"), {}, {}, {}, {}, 0, {}, {});
        c->EfetuaPagamento(TImpPagamento{1, 0, cur("10")});
        // The closing screen has written the sale with the coupon's number.
        conn().Execute(u8("INSERT INTO Lançamentos (Código, Status, Tipo, Unidade, DataDeEmissão, ConexãoDaEmissão, NF, "
                          "ValorDoLançamento, ValorTotal) VALUES (10001, 0, 17, 1, :D, :X, 101, 10, 10)"),
                       {QVariant(QDateTime(QDate(2026, 3, 10), QTime(20, 55))), Funcoes::InfoSessao().Sessao});
        conn().Execute(u8("INSERT INTO Contas (Lançamento, Natureza, Status, SP, ValorDaConta) VALUES (10001, 1, 0, 1, 10)"));
        // The device fails while closing: the program ends, telling why.
        dispositivo.falhas << QStringLiteral("FechaCupom");
        TImpDocumento documento;
        documento.Lancamento = 10001;
        EXPECT_EQ(MessageOf<EAbort>([&] { c->FechaDocumento(documento); }), u8("Operação interrompida."));
        EXPECT_TRUE(Funcoes::ApplicationTerminating());
        ASSERT_FALSE(boxes().texts().isEmpty());
        EXPECT_TRUE(boxes().texts().last().startsWith(
            u8("Desculpe, não foi possível a conclusão desta venda pelo seguite motivo:\r\n\r\nfalha em FechaCupom")))
            << boxes().texts().last().toStdString();
        // The launch was added to the state even though the device then failed to close. That
        // entry is what tells the next start which sale to reopen; the absent Status marks the
        // coupon as unfinished.
        EXPECT_EQ(estado(), QStringLiteral("CF=101;Lancamento=10001"));
    }
    // Clears the termination mark left by the first run, since both runs take place in one
    // process.
    Funcoes::SetApplicationTag(0);
    dispositivo.falhas.clear();
    dispositivo.chamadas.clear();
    ASSERT_TRUE(dispositivo.cupomAberto);

    auto c = inicia();
    EXPECT_TRUE(dispositivo.chamadas.contains(QStringLiteral("CancelaCupom")));
    EXPECT_FALSE(dispositivo.cupomAberto);
    // Status=2 stands for a cancelled coupon, against 1 for a finished one. The number and the
    // launch are kept.
    EXPECT_EQ(estado(), QStringLiteral("CF=101;Lancamento=10001;Status=2"));
    // A launch is open again when its emission date is null, so the count of this launch with a
    // date must be zero.
    EXPECT_EQ(valor(u8("SELECT COUNT(*) FROM Lançamentos WHERE Código = 10001 AND DataDeEmissão IS NOT NULL")), 0)
        << "the launch is open again";
    // The account was inserted with Natureza 1 and goes back to 0 together with the reopened
    // launch.
    EXPECT_EQ(valor(u8("SELECT Natureza FROM Contas WHERE Lançamento = 10001")), 0);
    const TSqlRows a = conn().Select(u8("SELECT Mensagem FROM Auditoria WHERE Procedimento2 = 'Cancelamento'"));
    ASSERT_EQ(a.rows.size(), 1);
    // The mark at the end of the audit message tells this recovery from a cancellation the
    // operator asked for.
    EXPECT_TRUE(Funcoes::VarAsString(a.rows[0][0]).endsWith(u8("\r\n*CUPOM NÃO FINALIZADO*")));
    EXPECT_TRUE(mostrados.isEmpty()) << "a coupon cancelled on the device needs no paper";

    // The next start finds nothing to recover.
    dispositivo.chamadas.clear();
    // Now the device has no open coupon and the state already says Status=2, so start-up has
    // nothing to cancel.
    inicia();
    EXPECT_FALSE(dispositivo.chamadas.contains(QStringLiteral("CancelaCupom")));
}

// Here the device has no open coupon, and the launch carries number 55 while the state speaks of
// coupon 101. Since the device cannot cancel it, the recovery still marks the state as cancelled
// and puts a cancellation on paper.
TEST_P(ImpressoraFiscalBase, ARecoveredCouponTheDeviceDidNotNumberIsPrintedAsACancellation)
{
    conn().Execute(u8("INSERT INTO PlanosDePagamento (Código, Descrição) VALUES (1, 'A VISTA')"));
    conn().Execute(u8("INSERT INTO Lançamentos (Código, Status, Tipo, Unidade, DataDeEmissão, ConexãoDaEmissão, NF, "
                      "ValorDoLançamento, ValorTotal) VALUES (10001, 0, 17, 1, :D, :X, 55, 10, 10)"),
                   {QVariant(QDateTime(QDate(2026, 3, 10), QTime(20, 55))), Funcoes::InfoSessao().Sessao});
    // Writes by hand the text an interrupted close leaves behind: coupon and launch, with no
    // Status.
    Funcoes::WriteSystemConfig(1, QStringLiteral("CONFIGURAÇÕES"), QStringLiteral("CF"),
                               QStringLiteral("CF=101;Lancamento=10001"));
    inicia();
    EXPECT_FALSE(dispositivo.chamadas.contains(QStringLiteral("CancelaCupom")));
    EXPECT_EQ(estado(), QStringLiteral("CF=101;Lancamento=10001;Status=2"));
    ASSERT_EQ(mostrados.size(), 1);
    EXPECT_TRUE(mostrados[0].contains(QStringLiteral("CANCELAMENTO")));
    // The printed text has lost its accents, so it reads NAO where the audit message of the
    // previous test has NÃO.
    EXPECT_TRUE(mostrados[0].contains(QStringLiteral("*CUPOM NAO FINALIZADO*"))) << mostrados[0].toStdString();
}

// A launch that is zero or negative and a status of zero are left out when writing. When reading,
// the keys may come in any order, and a missing key or an unreadable number gives 0, so
// "CF=x;Lancamento=5" yields coupon 0 and launch 5.
TEST_P(ImpressoraFiscalBase, TheCouponStateTextReadsBackAndToleratesJunk)
{
    using namespace ImpressoraDoCaixa_IF;
    EXPECT_EQ(TextoDoEstado(7, 0, 0), QStringLiteral("CF=7"));
    EXPECT_EQ(TextoDoEstado(7, 10001, 2), QStringLiteral("CF=7;Lancamento=10001;Status=2"));
    EXPECT_EQ(TextoDoEstado(7, -3, 1), QStringLiteral("CF=7;Status=1"));
    struct Caso {
        const char *texto;
        qint32 cupom, lancamento;
        quint8 estado;
    };
    for (const Caso &caso : std::vector<Caso>{{"CF=7;Lancamento=10001;Status=2", 7, 10001, 2},
                                              {"", 0, 0, 0},
                                              {"CF=x;Lancamento=5", 0, 5, 0},
                                              {"Status=1;CF=9", 9, 0, 1},
                                              {"lixo", 0, 0, 0}}) {
        // The starting values differ from every expected result, so an output that the function
        // fails to set shows up as a mismatch.
        qint32 c = -1, l = -1;
        quint8 e = 99;
        LeTextoDoEstado(QString::fromLatin1(caso.texto), c, l, e);
        EXPECT_EQ(c, caso.cupom) << caso.texto;
        EXPECT_EQ(l, caso.lancamento) << caso.texto;
        EXPECT_EQ(e, caso.estado) << caso.texto;
    }
}

TEST_P(ImpressoraFiscalBase, AClosedSaleIsRecordedAsFinishedWithThePromotionalText)
{
    auto c = inicia();
    c->AbreDocumento(tdVenda, odRegistrar, 10001, 0, false);
    c->VendeItem(item("5", 2));
    c->Totaliza(0, cur("10"), {}, {}, {}, {}, 0, {}, {});
    TImpDocumento documento;
    documento.Lancamento = 10001;
    documento.Corpo = u8("Obrigado pela preferência");
    c->FechaDocumento(documento);
    EXPECT_EQ(estado(), QStringLiteral("CF=101;Lancamento=10001;Status=1"));
    const QStringList fecha = depoisDe(QStringLiteral("FechaCupom"));
    ASSERT_FALSE(fecha.isEmpty());
    // Drops the recorder's own prefix, leaving the text the device received: a first line with the
    // " SE: " mark, the body without accents and a rule of 47 dashes.
    const QStringList linhas = fecha[0].mid(QStringLiteral("FechaCupom ").size()).split(u'\n');
    ASSERT_EQ(linhas.size(), 3);
    EXPECT_TRUE(linhas[0].contains(QStringLiteral(" SE: "))) << linhas[0].toStdString();
    EXPECT_EQ(linhas[1], QStringLiteral("Obrigado pela preferencia"));
    EXPECT_EQ(linhas[2], QString(47, u'-'));

    // With the installation's web address, a last line centred in 47 columns.
    Funcoes::WriteSystemConfig(0, QStringLiteral("CONFIGURAÇÕES"), u8("EndereçoNaInternet"), QStringLiteral("www.bar.example"));
    c->AbreDocumento(tdVenda, odRegistrar, 10002, 0, false);
    c->VendeItem(item("5", 2));
    c->Totaliza(0, cur("10"), {}, {}, {}, {}, 0, {}, {});
    // Without this the search below would stop at the closing of the first sale, which had no
    // address line.
    dispositivo.chamadas.clear();
    c->FechaDocumento(TImpDocumento{});
    ASSERT_FALSE(depoisDe(QStringLiteral("FechaCupom")).isEmpty());
    // The address has 15 characters, so centring in 47 columns puts (47 - 15) / 2 = 16 blanks
    // before it.
    EXPECT_TRUE(depoisDe(QStringLiteral("FechaCupom"))[0].endsWith(QString(16, u' ') + QStringLiteral("www.bar.example")));
}

// =============================================================================================
// A silent device, the paper

TEST_P(ImpressoraFiscalBase, ASilentDeviceIsWaitedForWhileTheOperatorRetries)
{
    auto c = inicia();
    dispositivo.chamadas.clear();
    // Two silences take two questions. After the second Yes the device answers and the coupon
    // opens once, so the retries do not repeat the operation itself.
    dispositivo.silencios = 2;
    boxes().answer({Funcoes::IDYES, Funcoes::IDYES});
    c->AbreDocumento(tdVenda, odRegistrar, 0, 0, false);
    EXPECT_EQ(boxes().texts(), (QStringList{NaoResponde, NaoResponde}));
    EXPECT_EQ(dispositivo.chamadas, QStringList{QStringLiteral("AbreCupom")});

    // No, without TEF: the operation stops without a word more.
    boxes().clear();
    // The same two silences, but the second question gets a No, and the reading is abandoned
    // before it reaches the device.
    dispositivo.silencios = 2;
    boxes().answer({Funcoes::IDYES, Funcoes::IDNO});
    EXPECT_EQ(MessageOf<EAbort>([&] { c->LeituraX(); }), u8("Operação interrompida."));
    EXPECT_EQ(boxes().texts(), (QStringList{NaoResponde, NaoResponde}));
    EXPECT_FALSE(dispositivo.chamadas.contains(QStringLiteral("LeituraX")));
    // Without TEF, giving up ends the operation and not the program, unlike the next test.
    EXPECT_FALSE(Funcoes::ApplicationTerminating());
}

TEST_P(ImpressoraFiscalBase, GivingUpOnASilentDeviceWithTEFCancelsTheCardsAndEndsTheProgram)
{
    auto c = inicia();
    TEFFalso tef;
    // Installed after start-up, so the list has no "Pendentes" request and the cancellation is the
    // first entry.
    Caixa::InstalaTEF([&] { return &tef; });
    dispositivo.silencios = 1;
    boxes().clear();
    boxes().answer(Funcoes::IDNO);
    EXPECT_EQ(MessageOf<EAbort>([&] { c->LeituraX(); }), u8("Operação interrompida."));
    EXPECT_TRUE(Funcoes::ApplicationTerminating());
    EXPECT_EQ(tef.pedidos, QStringList{QStringLiteral("Cancela 0")});
    // The retry question comes first, then the message that there is no communication, because
    // here the whole program is about to end.
    ASSERT_EQ(boxes().texts().size(), 2);
    EXPECT_TRUE(boxes().texts()[1].startsWith(u8("Desculpe, não há comunicação com a impressora fiscal.")));
}

TEST_P(ImpressoraFiscalBase, TheLowPaperWarningWaitsWhileInputIsBlocked)
{
    auto c = inicia();
    dispositivo.poucoPapel = true;
    boxes().clear();
    // Blocked input holds back the box but not the reading. The count at the end shows that both
    // readings were printed, while the warning came up once, after input was released.
    Funcoes::MyBlockInput(true);
    c->LeituraX();
    EXPECT_TRUE(boxes().texts().isEmpty());
    Funcoes::MyBlockInput(false);
    c->LeituraX();
    EXPECT_EQ(boxes().texts(), QStringList{PoucoPapel});
    EXPECT_EQ(dispositivo.chamadas.count(QStringLiteral("LeituraX")), 2);
}

// =============================================================================================
// Management reports

TEST_P(ImpressoraFiscalBase, AReportGoesInBlocksThatPassTheSizeByOneLineAtMost)
{
    auto c = inicia();
    // A block closes once its text has passed the size. Eight lines of 48 characters make 384,
    // below 420, and the ninth takes it to 432, so 20 lines go as 9, 9 and 2.
    dispositivo.bloco = 420;
    dispositivo.chamadas.clear();
    QStringList linhas;
    for (int i = 0; i < 20; ++i) linhas << QString(48, QChar(u'a' + i));
    c->ImprimeRelatorio(QString(), linhas.join(QStringLiteral("\r\n")));
    QList<int> porBloco;
    // The lines of a block are joined by line breaks, so their number is the breaks plus one.
    for (const QString &chamada : dispositivo.chamadas)
        if (chamada.startsWith(QStringLiteral("Linha "))) porBloco << int(chamada.count(u'\n')) + 1;
    EXPECT_EQ(porBloco, (QList<int>{9, 9, 2}));
    EXPECT_EQ(dispositivo.chamadas.first(), QStringLiteral("AbreRelatorio "));
    EXPECT_EQ(dispositivo.chamadas.last(), QStringLiteral("FechaRelatorio"));

    // A title is centred above the text; empty lines print as one blank; accents go.
    dispositivo.bloco = 0;
    dispositivo.chamadas.clear();
    // CAIXA has 5 characters, so (48 - 5) / 2 gives 21 whole blanks. The title goes both to the
    // opening and to the first line of the text.
    c->ImprimeRelatorio(QStringLiteral("CAIXA"), u8("Posição\r\n\r\nfim"));
    EXPECT_EQ(dispositivo.chamadas,
              (QStringList{QStringLiteral("AbreRelatorio CAIXA"),
                           QStringLiteral("Linha ") + QString(21, u' ') + QStringLiteral("CAIXA\nPosicao\n \nfim"),
                           QStringLiteral("FechaRelatorio")}));
}

TEST_P(ImpressoraFiscalBase, AReportThatTakesOverNineMinutesIsCutShortAndStillClosed)
{
    auto c = inicia();
    // Two lines of 48 make 96, still under 100, so a block takes three lines.
    dispositivo.bloco = 100;
    // The clock jumps 5 minutes after each block. It stands at 5 after the first and at 10 after
    // the second, past the nine-minute limit, so the six remaining lines give way to the error
    // line.
    dispositivo.aCadaLinha = [this] { agora = TDateTime(agora.value() + 5.0 / 1440); };
    dispositivo.chamadas.clear();
    QStringList linhas;
    for (int i = 0; i < 12; ++i) linhas << QString(48, u'x');
    c->ImprimeRelatorio(QString(), linhas.join(u'\n'));
    const QStringList esperado{QStringLiteral("AbreRelatorio "), QStringLiteral("Linha ") + linhas.mid(0, 3).join(u'\n'),
                               QStringLiteral("Linha ") + linhas.mid(0, 3).join(u'\n'),
                               u8("Linha ERRO: Tempo limite para impressão excedido."), QStringLiteral("FechaRelatorio")};
    EXPECT_EQ(dispositivo.chamadas, esperado);
}

// These operations report failure by their return value and do not let the device's exception out,
// so the caller has to test the answer. The combination of a silence and a failure is covered too.
TEST_P(ImpressoraFiscalBase, ReportOperationsTryOnceMoreAndAnswerFalseOnFailure)
{
    auto c = inicia();
    dispositivo.falhas << QStringLiteral("AbreRelatorio");
    dispositivo.chamadas.clear();
    EXPECT_FALSE(c->AbreRelatorioGerencial(QStringLiteral("X")));
    dispositivo.silencios = 1;
    EXPECT_FALSE(c->AbreRelatorioGerencial(QStringLiteral("X")));
    dispositivo.falhas.clear();
    EXPECT_TRUE(c->AbreRelatorioGerencial(QStringLiteral("X")));
    EXPECT_TRUE(c->LinhaRelatorioGerencial(u8("ação\tfeita")));
    // The failed openings left no record, so the list starts with the one that worked. A tab is
    // printed as a blank and accents are removed.
    EXPECT_EQ(dispositivo.chamadas, (QStringList{QStringLiteral("AbreRelatorio X"), QStringLiteral("Linha acao feita")}));
}

// On a MEM: port the text goes through the fiscal device as a report and nothing reaches the
// document hook. The title SANGRIA is centred with (48 - 7) / 2 = 20 whole blanks.
TEST_P(ImpressoraFiscalBase, DocumentsOnAMemoryPortPrintAsManagementReports)
{
    auto c = inicia(QStringLiteral("MEM:"));
    dispositivo.chamadas.clear();
    c->ImprimeDocumento(QStringLiteral("SANGRIA"), QStringLiteral("Valor: 10,00"), 0, false, 0);
    EXPECT_EQ(dispositivo.chamadas,
              (QStringList{QStringLiteral("AbreRelatorio SANGRIA"),
                           QStringLiteral("Linha ") + QString(20, u' ') + QStringLiteral("SANGRIA\nValor: 10,00"),
                           QStringLiteral("FechaRelatorio")}));
    EXPECT_TRUE(mostrados.isEmpty());
}

// =============================================================================================
// The fiscal memory dialog

TEST_P(ImpressoraFiscalBase, TheFiscalMemoryReadingAsksForThePeriod)
{
    auto c = inicia();
    dispositivo.chamadas.clear();
    bool viu = false;
    // The dialog is modal, so the call that opens it does not return until it closes. The timer
    // fires inside the dialog's own event loop and plays the operator from there, which is why it
    // starts before the call.
    QTimer relogio;
    relogio.setInterval(5);
    QObject::connect(&relogio, &QTimer::timeout, [&] {
        auto *d = qobject_cast<T_ImpressoraDoCaixa_IFDT *>(QApplication::activeModalWidget());
        // Polls again until the dialog is on screen, since early ticks may find no modal window.
        if (!d || !d->isVisible()) return;
        // Stopped before anything else, because waiting for the window to become active processes
        // events and another tick would run this handler a second time.
        relogio.stop();
        viu = true;
        d->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(d));
        EXPECT_EQ(d->windowTitle(), u8("Memória Fiscal"));
        // The period offered runs from the first day of the current month to today, both taken
        // from the fixture's clock.
        EXPECT_EQ(d->dpDataInicial->text(), QStringLiteral("01/03/2026"));
        EXPECT_EQ(d->dpDataFinal->text(), QStringLiteral("10/03/2026"));
        auto *inicial = d->findChild<QLineEdit *>(QStringLiteral("dpDataInicial"));
        ASSERT_NE(inicial, nullptr);
        inicial->setFocus(Qt::OtherFocusReason);
        // Selecting the whole date makes the typed digits replace it instead of being inserted
        // into it.
        inicial->selectAll();
        Teclado::Digita(QStringLiteral("05032026"));
        auto *final_ = d->findChild<QLineEdit *>(QStringLiteral("dpDataFinal"));
        // Leaves the first field, as an operator would, before OK is clicked. The final date is
        // not changed.
        final_->setFocus(Qt::OtherFocusReason);
        d->buOK->click();
    });
    relogio.start();
    c->LeituraMemoriaFiscal();
    // Shows that the handler really met the dialog, so its inner checks cannot have been skipped
    // unnoticed.
    EXPECT_TRUE(viu);
    EXPECT_EQ(dispositivo.chamadas, QStringList{QStringLiteral("MemoriaFiscal 2026-03-05 2026-03-10")});
}

// =============================================================================================
// Cash operations and TEF

TEST_P(ImpressoraFiscalBase, CashOperationsReachTheDevice)
{
    auto c = inicia();
    // The middle number is the payment form and the last one the amount. Form 3 has a zero amount,
    // and both cash operations must pass over it without a call.
    const TAInfoRecebimento valores{{0, 1, cur("10.5")}, {0, 3, Currency()}, {0, 4, cur("0.5")}};
    struct Caso {
        const char *nome;
        std::function<void()> faz;
        QList<int> respostas;
        QStringList chamadas;
        QStringList caixas;
    };
    const QString troca = u8("Você realmente quer trocar a bobina da impressora fiscal?");
    const QString posicione = u8("Por favor, pressione o botão <Ok> quando a nova bobina estiver posicionada.");
    const QString restaurante = u8("Função disponível para impressoras fiscais de restaurante.");
    // Changing the paper roll takes two answers and prints two readings; a No to the first
    // question prints none. The last two entries belong to restaurant printers, so this one shows
    // a message and leaves the device alone.
    const std::vector<Caso> casos = {
        {"suprimento", [&] { c->Suprimento(valores); }, {}, {QStringLiteral("Suprimento 1 10.5"), QStringLiteral("Suprimento 4 0.5")}, {}},
        {"sangria", [&] { c->Sangria(valores); }, {}, {QStringLiteral("Sangria 1 10.5"), QStringLiteral("Sangria 4 0.5")}, {}},
        {"redução Z", [&] { c->ReducaoZ(); }, {}, {QStringLiteral("ReducaoZ")}, {}},
        {"troca de bobina", [&] { c->TrocaBobina(); }, {Funcoes::IDYES, Funcoes::IDOK},
         {QStringLiteral("LeituraX"), QStringLiteral("LeituraX")}, {troca, posicione}},
        {"troca recusada", [&] { c->TrocaBobina(); }, {Funcoes::IDNO}, {}, {troca}},
        {"mesas abertas", [&] { c->RelatorioDeMesasAbertas(); }, {Funcoes::IDOK}, {}, {restaurante}},
        {"cardápio", [&] { c->ImprimeCardapio(); }, {Funcoes::IDOK}, {}, {restaurante}},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        dispositivo.chamadas.clear();
        boxes().clear();
        // Queued after clear, in the order in which the boxes will ask.
        for (int r : caso.respostas) boxes().answer(r);
        caso.faz();
        EXPECT_EQ(dispositivo.chamadas, caso.chamadas);
        EXPECT_EQ(boxes().texts(), caso.caixas);
    }
    EXPECT_TRUE(c->EhFiscal());
    EXPECT_FALSE(c->EhRestaurante());
    EXPECT_EQ(c->Colunas(), 48);
    EXPECT_TRUE(c->Disponivel());
    c->AbreDocumento(tdVenda, odRegistrar, 0, 0, false);
    // An open coupon makes the printer unavailable, so this check comes last, after those that
    // need it free.
    EXPECT_FALSE(c->Disponivel());
}

TEST_P(ImpressoraFiscalBase, ASaleWithTEFStartsAndConfirmsItsCardTransactions)
{
    TEFFalso tef;
    // Installed before the printer starts, so start-up itself asks for pending transactions to be
    // resolved.
    Caixa::InstalaTEF([&] { return &tef; });
    auto c = inicia();
    EXPECT_EQ(tef.pedidos, QStringList{QStringLiteral("Pendentes")});
    tef.pedidos.clear();
    c->AbreDocumento(tdVenda, odRegistrar, 0, 0, false);
    c->VendeItem(item("5", 2));
    c->Totaliza(0, cur("10"), {}, {}, {}, {}, 0, {}, {});
    c->FechaDocumento(TImpDocumento{});
    // The card transactions begin with the coupon and are confirmed under its number, 101, when it
    // closes.
    EXPECT_EQ(tef.pedidos, (QStringList{QStringLiteral("Inicia"), QStringLiteral("Confirma 101")}));
    EXPECT_EQ(estado(), QStringLiteral("CF=101;Status=1"));
}

// The sale goes through on the device, but the cards are then refused. The transactions are
// reversed, the coupon is cancelled and the state ends as cancelled, while the program carries on.
TEST_P(ImpressoraFiscalBase, ASaleWhoseCardsAreNotConfirmedIsCancelled)
{
    class TEFRecusa : public TEFFalso {
    public:
        bool ConfirmaTransacoes(qint32 c) override
        {
            TEFFalso::ConfirmaTransacoes(c);
            return false;
        }
    } tef;
    Caixa::InstalaTEF([&] { return &tef; });
    auto c = inicia();
    tef.pedidos.clear();
    c->AbreDocumento(tdVenda, odRegistrar, 0, 0, false);
    c->VendeItem(item("5", 2));
    c->Totaliza(0, cur("10"), {}, {}, {}, {}, 0, {}, {});
    dispositivo.chamadas.clear();
    c->FechaDocumento(TImpDocumento{});
    EXPECT_EQ(tef.pedidos, (QStringList{QStringLiteral("Inicia"), QStringLiteral("Confirma 101"), QStringLiteral("Estorna 0")}));
    // The first call after the clear is the closing of the coupon, which mid(1) leaves out. What
    // follows must be the cancellation and nothing more.
    EXPECT_EQ(dispositivo.chamadas.mid(1), QStringList{QStringLiteral("CancelaCupom")});
    EXPECT_EQ(estado(), QStringLiteral("CF=101;Status=2"));
    EXPECT_FALSE(Funcoes::ApplicationTerminating());
}

TEST_P(ImpressoraFiscalBase, AReceiptPrintsItsTextAndANonFiscalReceiptPerValueLine)
{
    TEFFalso tef;
    Caixa::InstalaTEF([&] { return &tef; });
    auto c = inicia();
    dispositivo.chamadas.clear();
    tef.pedidos.clear();
    // The device gets one non-fiscal receipt per value line, with the type 2 and the payment form.
    // On this FILE: port the text of the receipt makes no call on the device.
    c->EmiteRecibo(1, 2, {{0, 1, cur("20")}, {0, 3, cur("7.5")}}, QStringLiteral("JOSE"), QStringLiteral("Recebido"), 0);
    EXPECT_EQ(dispositivo.chamadas, (QStringList{QStringLiteral("Recebimento 2 1 20"), QStringLiteral("Recebimento 2 3 7.5")}));
    // A receipt has no coupon of its own, so the cards are confirmed under number 0.
    EXPECT_EQ(tef.pedidos, QStringList{QStringLiteral("Confirma 0")});
}

// A bill, marked odSemEfeito, does open a coupon on the device, hence two AbreCupom calls. It must
// not replace the saved state, which still has to describe the last real sale, coupon 101 and
// launch 10001.
TEST_P(ImpressoraFiscalBase, BillsLeaveTheCouponStateAlone)
{
    auto c = inicia();
    c->AbreDocumento(tdVenda, odRegistrar, 10001, 0, false);
    c->VendeItem(item("5", 2));
    c->Totaliza(0, cur("10"), {}, {}, {}, {}, 0, {}, {});
    TImpDocumento venda;
    venda.Lancamento = 10001;
    c->FechaDocumento(venda);
    ASSERT_EQ(estado(), QStringLiteral("CF=101;Lancamento=10001;Status=1"));
    c->AbreDocumento(tdVenda, odRegistrar | odSemEfeito, 10002, 0, false);
    c->VendeItem(item("5", 2));
    c->Totaliza(0, cur("10"), {}, {}, {}, {}, 0, {}, {});
    TImpDocumento conta;
    conta.Lancamento = 10002;
    c->FechaDocumento(conta);
    EXPECT_EQ(estado(), QStringLiteral("CF=101;Lancamento=10001;Status=1"));
    EXPECT_EQ(dispositivo.chamadas.count(QStringLiteral("AbreCupom")), 2);
}

TEST_P(ImpressoraFiscalBase, OnAMemoryPortTheCopiesOfATextDocumentGoInOneManagementReport)
{
    auto c = inicia(QStringLiteral("MEM:"));
    dispositivo.chamadas.clear();
    c->EmiteRecibo(1, 2, {{0, 1, cur("20")}}, QStringLiteral("JOSE"), QStringLiteral("Recebido"), 0);
    // At least an opening, one block, the closing and the non-fiscal receipt. The receipt comes
    // last, once the report is closed.
    ASSERT_GE(dispositivo.chamadas.size(), 4);
    // Compares whole entries, so this counts openings with an empty title.
    EXPECT_EQ(dispositivo.chamadas.count(QStringLiteral("AbreRelatorio ")), 1);
    EXPECT_EQ(dispositivo.chamadas.count(QStringLiteral("FechaRelatorio")), 1);
    EXPECT_EQ(dispositivo.chamadas.last(), QStringLiteral("Recebimento 2 1 20"));
    QString impresso;
    // Strips the recorder's prefix of six characters and puts back the break between blocks, so
    // that a copy split over two blocks still reads as one text.
    for (const QString &chamada : dispositivo.chamadas)
        if (chamada.startsWith(QStringLiteral("Linha "))) impresso += chamada.mid(6) + u'\n';
    // The copies are separated by three empty lines, each printed as a single blank. Splitting
    // there must give the two copies, both with the customer's name.
    const QStringList copias = impresso.split(QStringLiteral("\n \n \n \n"));
    ASSERT_EQ(copias.size(), 2) << impresso.toStdString();
    EXPECT_TRUE(copias[0].contains(QStringLiteral("JOSE"))) << impresso.toStdString();
    EXPECT_TRUE(copias[1].contains(QStringLiteral("JOSE"))) << impresso.toStdString();
    EXPECT_TRUE(mostrados.isEmpty());
}

// Supplies the engine parameter to the tests above, which are parameterized and do not run without
// it.
INSTANTIATE_ENGINES(ImpressoraFiscalBase);
