// The delivery map: the script texts that carry addresses into the page, the waiting caption,
// the addresses of the open tabs and the origin on both engines, and the window driven on a
// page that records the calls it gets (and on our own page, offline and with a map server that
// answers or not). Tests that need the browser skip when the program is built without it.

#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "core/config/DadosDaEmpresa.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Conexao.h"
#include "core/values/Utf8.h"
#include "shell/Janelas.h"
#include "tabs/mapa/MapaDeEntregas.h"
#ifdef GESTAOBAR_COM_MAPA
#include "tabs/mapa/fmDSPreVendasMapa.h"
#endif

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Texts a customer's register may hold, each of which would end or break a script call pasted
// between quotes.
const QStringList EnderecosPerigosos = {
    u8("Trav. d'Água \"B\""),
    u8("Rua \\\"); alert(1); (\""),
    u8("Av. </script><script>x()</script>"),
    u8("Linha 1\nLinha 2\r\tfim"),
    QStringLiteral("Sep") + QChar(0x2028) + QStringLiteral("arador") + QChar(0x2029),
    u8("`${fora}` e 'aspas'"),
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Script texts and the waiting caption

TEST(MapaDeEntregasScripts, AddressesTravelAsLiteralsThatGiveBackTheSameText)
{
    // SCOPED_TRACE names the address in any failure, since the checks below are the same for all
    // of them.
    for (const QString &endereco : EnderecosPerigosos) {
        SCOPED_TRACE(endereco.toStdString());
        const QString chamada = MapaDeEntregas::ShowAddress(endereco);
        ASSERT_TRUE(chamada.startsWith(u"showAddress(\""_s) && chamada.endsWith(u"\")"_s)) << chamada.toStdString();
        // The call's name with its bracket takes 12 characters and the closing bracket one, so
        // this keeps the literal together with its quotes.
        const QString literal = chamada.mid(12, chamada.size() - 13);
        // Nothing inside the literal can end it or the line.
        for (QChar c : {QChar(u'\n'), QChar(u'\r'), QChar(0x2028), QChar(0x2029)}) EXPECT_FALSE(literal.contains(c));
        // A JSON document must be an array or an object at the top, hence the brackets around the
        // literal. JSON accepts the two Unicode line separators unescaped inside a string, which
        // is why the loop above looks for them separately.
        const QJsonDocument lido = QJsonDocument::fromJson((u"["_s + literal + u"]"_s).toUtf8());
        ASSERT_TRUE(lido.isArray());
        EXPECT_EQ(lido.array().at(0).toString(), endereco);
    }
}

TEST(MapaDeEntregasScripts, CallsEndWithASemicolonAndDelayedOnesWaitTimeOut)
{
    // One call lacks the semicolon and gets it, while the other already has it and must not get a
    // second.
    const struct {
        QString chamada, esperado;
    } casos[] = {
        {u"Rota()"_s, u"Rota();"_s},
        {u"gotoAddress(2);"_s, u"gotoAddress(2);"_s},
    };
    for (const auto &c : casos) EXPECT_EQ(MapaDeEntregas::ComPontoEVirgula(c.chamada), c.esperado);
    // TIME_OUT is left as a name for the page to resolve, so whatever page is loaded has to define
    // it. The recording page further down sets it to 0.
    EXPECT_EQ(MapaDeEntregas::Atrasada(u"centerFirst()"_s),
              u"window.setTimeout(function() {centerFirst(); }, TIME_OUT);"_s);
}

TEST(MapaDeEntregasScripts, TheWaitingCaptionCyclesFromOneToSevenDots)
{
    QStringList legendas;
    // Starting at three, the nine steps give 4, 5, 6, 7, then back to 1, 2, 3, 4, 5. That covers
    // the wrap and shows that counting goes on normally after it.
    for (int pontos = 3, i = 0; i < 9; ++i) {
        pontos = MapaDeEntregas::ProximosPontos(pontos);
        legendas << MapaDeEntregas::TextoDeAguarde(pontos);
    }
    EXPECT_EQ(legendas, (QStringList{u"Aguarde...."_s, u"Aguarde....."_s, u"Aguarde......"_s, u"Aguarde......."_s,
                                     u"Aguarde."_s, u"Aguarde.."_s, u"Aguarde..."_s, u"Aguarde...."_s,
                                     u"Aguarde....."_s}));
}

// ---------------------------------------------------------------------------------------------
// Addresses and origin, on both engines

class EnderecosDoMapa : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The origin is built from company data kept in memory, so what an earlier test read is
        // dropped here, and again in TearDown before the database goes.
        Funcoes::EsqueceDadosDaEmpresa();
        // The general customer, code 0, has no address. entregas() opens a tab for it to show that
        // such a tab gives no entry.
        conn().Execute(u8("INSERT INTO Clientes (Código, Nome, Ativo) VALUES (0, '(GERAL)', 1)"));
    }
    void TearDown() override
    {
        Funcoes::EsqueceDadosDaEmpresa();
        SchemaDatabaseTest::TearDown();
    }
    // The number is a variant so that a customer without one can be stored as NULL. District,
    // state and postal code are the same for all, leaving street and number to tell the addresses
    // apart.
    void cliente(int codigo, const QVariant &endereco, const QVariant &numero, const QString &cidade = u"RECIFE"_s)
    {
        conn().Execute(u8("INSERT INTO Clientes (Código, Nome, Ativo, Endereço, Número, Bairro, Cidade, UF, CEP) "
                          "VALUES (:C, :N, 1, :E, :U, 'CENTRO', :D, 'PE', '50000000')"),
                       {codigo, u"CLIENTE %1"_s.arg(codigo), endereco, numero, cidade});
    }
    // A tab counts as open while its DataDeEmissão is NULL. Giving it the current time closes it.
    void atendimento(int cliente, bool aberto = true)
    {
        conn().Execute(u8("INSERT INTO Lançamentos (Tipo, Unidade, Cliente, DataDeEmissão) VALUES (20, 1, :C, :E)"),
                       {cliente, aberto ? QVariant() : QVariant(QDateTime::currentDateTime())});
    }
    // Three open deliveries at distinct addresses (one of them twice, for two customers), and
    // others that must not show: a closed tab, a customer without a number, the general
    // customer.
    void entregas()
    {
        // Customers 1 and 2 share street and number, and the street name holds both kinds of
        // quote, so the same rows also exercise the passage into a script.
        cliente(1, u8("Trav. d'Água \"B\""), 12);
        cliente(2, u8("Trav. d'Água \"B\""), 12);
        cliente(3, u8("Rua da Aurora"), 5);
        cliente(4, u8("Av. Boa Viagem"), 300);
        cliente(5, u8("Rua Fechada"), 1);
        cliente(6, u8("Rua Sem Número"), QVariant());
        // The tabs are opened in an order that is not the order of the streets, so a sorted result
        // cannot come from insertion order.
        for (int c : {1, 2, 3, 4, 6, 0}) atendimento(c);
        // A second open tab for customer 3, whose address must still come out once.
        atendimento(3);
        atendimento(5, false);
    }
};

TEST_P(EnderecosDoMapa, EachOpenTabsAddressComesOnceInStreetOrder)
{
    // Checked before any delivery exists, when the general customer is already registered.
    EXPECT_TRUE(MapaDeEntregas::Enderecos().isEmpty()) << "no open tab with a customer address";
    entregas();
    QStringList textos;
    for (const MapaDeEntregas::TEndereco &e : MapaDeEntregas::Enderecos()) textos << e.Texto();
    // Seven open tabs come down to three addresses: the shared one merges two customers, customer
    // 3 has two tabs, and customers 6 and 0 drop out.
    EXPECT_EQ(textos, (QStringList{u8("Av. Boa Viagem, 300"), u8("Rua da Aurora, 5"), u8("Trav. d'Água \"B\", 12")}));
    const MapaDeEntregas::TEndereco primeiro = MapaDeEntregas::Enderecos().first();
    EXPECT_EQ(primeiro.Cidade, u"RECIFE"_s);
    EXPECT_EQ(primeiro.CEP, u"50000000"_s);
}

TEST_P(EnderecosDoMapa, TheOriginIsTheCompanysStreetElseTheInstallationSetting)
{
    // With neither a company street nor a setting, the text falls back to the word Origem, which
    // the window tests also expect as the first address.
    EXPECT_EQ(MapaDeEntregas::Origem(), u"Origem"_s);
    Funcoes::WriteSystemConfig(0, Funcoes::SC_RESTAURANTE, MapaDeEntregas::ChaveOrigem, u8("Praça do Arsenal, 1"));
    EXPECT_EQ(MapaDeEntregas::Origem(), u8("Praça do Arsenal, 1"));
    // The setting written above is still there, so this shows that the company's street takes
    // precedence over it and does not merely fill a gap.
    conn().Execute(u8("UPDATE Unidades SET Endereço = 'Rua do Bom Jesus', Número = 87 WHERE Código = 1"));
    // Origem() has already read the company's data in this test. Without dropping it, the new
    // street would not be seen.
    Funcoes::EsqueceDadosDaEmpresa();
    EXPECT_EQ(MapaDeEntregas::Origem(), u8("Rua do Bom Jesus, 87"));
}

INSTANTIATE_ENGINES(EnderecosDoMapa);

// ---------------------------------------------------------------------------------------------
// The window

#ifdef GESTAOBAR_COM_MAPA

namespace {

// A page that only records the calls it gets.
const char *PaginaQueAnota = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><script>
var TIME_OUT = 0;
var chamadas = [];
function showAddress(e) { chamadas.push(["showAddress", e]); }
function Rota() { chamadas.push(["Rota"]); }
function centerFirst() { chamadas.push(["centerFirst"]); }
function gotoAddress(n) { chamadas.push(["gotoAddress", n]); }
</script></head><body></body></html>)";

// The path of the program's own page comes from the build, so the tests open that page itself and
// not a copy.
QString paginaDoPrograma() { return QStringLiteral(GESTAOBAR_PAGINA_DO_MAPA); }

} // namespace

// Adds the window to the address fixture. Clock and page are static settings of the window class,
// so a test that wants another page or server has to set it before abre().
class JanelaDoMapa : public EnderecosDoMapa {
protected:
    void SetUp() override
    {
        EnderecosDoMapa::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The window asks this function for the time, so tests move agora_ forward instead of
        // waiting. It captures the fixture and must therefore be cleared before the fixture goes.
        T_fmDSPreVendasMapa::Relogio = [this] { return agora_; };
        ASSERT_TRUE(pasta_.isValid());
        QFile f(pasta_.filePath(u"anota.html"_s));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(PaginaQueAnota);
        // Closing writes out what is still buffered, so that the browser finds the whole page when
        // it opens the file.
        f.close();
        T_fmDSPreVendasMapa::Pagina = f.fileName();
    }
    void TearDown() override
    {
        // The window goes first, while its clock, its page and the database still exist.
        janela_.reset();
        T_fmDSPreVendasMapa::Relogio = {};
        T_fmDSPreVendasMapa::Pagina.clear();
        EnderecosDoMapa::TearDown();
    }
    // The fixture keeps ownership and the caller gets a plain pointer, valid until the next abre()
    // or the end of the test.
    T_fmDSPreVendasMapa *abre()
    {
        janela_ = std::make_unique<T_fmDSPreVendasMapa>();
        janela_->show();
        return janela_.get();
    }
    // The eight seconds after the window's creation go by, and the timer comes.
    void oitoSegundos()
    {
        // The timer's handler is called directly once the clock has moved, so no test spends eight
        // real seconds here.
        agora_ += 8000;
        janela_->Timer1Timer();
    }
    QList<QStringList> chamadas()
    {
        QList<QStringList> lista;
        // The page turns its record into JSON text and it is parsed again here, which carries
        // names, numbers and any characters in the addresses across unchanged.
        const QJsonArray todas = QJsonDocument::fromJson(janela_->Avalia(u"JSON.stringify(chamadas)"_s).toString().toUtf8()).array();
        for (const QJsonValue &c : todas) {
            QStringList partes;
            // Numbers become text, so gotoAddress(2) is compared as gotoAddress and "2".
            for (const QJsonValue &p : c.toArray()) partes << (p.isDouble() ? QString::number(p.toInt()) : p.toString());
            lista << partes;
        }
        return lista;
    }
    void duploCliqueNaLinha(int linha)
    {
        QTableWidget *grade = janela_->findChild<QTableWidget *>(u"grEnderecos"_s);
        ASSERT_NE(grade, nullptr);
        QApplication::processEvents();   // the panel just shown is laid out
        const QRect r = grade->visualRect(grade->model()->index(linha, 0));
        ASSERT_TRUE(r.isValid());
        // A row scrolled out of view would receive no click, and the test would then blame the
        // window for a missing call. The sizes are printed to explain such a failure.
        ASSERT_TRUE(grade->viewport()->rect().contains(r.center()))
            << r.x() << "," << r.y() << " " << grade->viewport()->width() << "x" << grade->viewport()->height();
        // As the mouse gives it: a click, then the second press that comes as the double click.
        QTest::mouseClick(grade->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        QTest::mouseDClick(grade->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        QTest::mouseRelease(grade->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }
    void clica(const char *botao)
    {
        auto *b = janela_->findChild<QPushButton *>(QString::fromLatin1(botao));
        ASSERT_NE(b, nullptr);
        // A click on a hidden button does nothing, so visibility is demanded first. The buttons'
        // panel appears only after the wait.
        ASSERT_TRUE(b->isVisible());
        QTest::mouseClick(b, Qt::LeftButton);
    }

    qint64 agora_ = 1'000'000;
    QTemporaryDir pasta_;
    // Declared last and so destroyed first, should TearDown not have done it already.
    std::unique_ptr<T_fmDSPreVendasMapa> janela_;
};

TEST_P(JanelaDoMapa, WaitsEightSecondsThenGivesTheOriginAndEachAddressOnce)
{
    entregas();
    T_fmDSPreVendasMapa *mapa = abre();
    auto *aguarde = mapa->findChild<QLabel *>(u"pnlAguarde"_s);
    ASSERT_NE(aguarde, nullptr);
    EXPECT_TRUE(aguarde->isVisible());
    // Filter and address list are hidden while waiting and swap places with the caption once the
    // addresses are given.
    EXPECT_FALSE(mapa->findChild<QWidget *>(u"pnlFiltro"_s)->isVisible());
    EXPECT_FALSE(mapa->findChild<QWidget *>(u"pnlEnderecos"_s)->isVisible());
    ASSERT_TRUE(mapa->AguardaPagina());

    // The caption counts its dots a second at a time while the page waits; a second short of
    // eight, nothing yet.
    QStringList legendas;
    // The first tick comes with the clock unmoved and shows three dots. Each further second adds
    // one until seven, then the count returns to one.
    mapa->TimerPainelTimer();
    legendas << aguarde->text();
    for (int i = 0; i < 5; ++i) {
        agora_ += 1000;
        mapa->TimerPainelTimer();
        legendas << aguarde->text();
    }
    EXPECT_EQ(legendas, (QStringList{u"Aguarde..."_s, u"Aguarde...."_s, u"Aguarde....."_s, u"Aguarde......"_s,
                                     u"Aguarde......."_s, u"Aguarde."_s}));
    // Five seconds have gone by with the caption, so this makes seven and the page must not have
    // been called yet.
    agora_ += 2000;
    mapa->Timer1Timer();
    EXPECT_TRUE(chamadas().isEmpty());
    EXPECT_TRUE(aguarde->isVisible());

    // Exactly eight seconds now, which is already enough: the limit itself counts.
    agora_ += 1000;
    mapa->Timer1Timer();
    // The origin goes first and the addresses follow in street order, so the page can treat the
    // first call as the starting point.
    EXPECT_EQ(chamadas(), (QList<QStringList>{{u"showAddress"_s, u"Origem"_s},
                                              {u"showAddress"_s, u8("Av. Boa Viagem, 300")},
                                              {u"showAddress"_s, u8("Rua da Aurora, 5")},
                                              {u"showAddress"_s, u8("Trav. d'Água \"B\", 12")}}));
    EXPECT_FALSE(aguarde->isVisible());
    EXPECT_TRUE(mapa->findChild<QWidget *>(u"pnlFiltro"_s)->isVisible());
    EXPECT_TRUE(mapa->findChild<QWidget *>(u"pnlEnderecos"_s)->isVisible());
    // Both timers must be stopped, or the next tick would hand over the same addresses again.
    EXPECT_FALSE(mapa->Timer1->isActive());
    EXPECT_FALSE(mapa->TimerPainel->isActive());
    QTableWidget *grade = mapa->grEnderecos;
    ASSERT_EQ(grade->rowCount(), 3);
    EXPECT_EQ(grade->item(2, 0)->text(), u8("Trav. d'Água \"B\""));
    EXPECT_EQ(grade->item(2, 1)->text(), u"12"_s);
    EXPECT_TRUE(ScriptedMessageBoxes::current().shown().isEmpty());
}

TEST_P(JanelaDoMapa, TheButtonsAndADoubleClickOnTheThirdRowCallThePage)
{
    entregas();
    abre();
    oitoSegundos();
    // Four calls are already on record, the origin and three addresses, and the comparison below
    // starts after them.
    const qsizetype antes = chamadas().size();
    // The click before the double click must not call the page, since just one gotoAddress is
    // expected. The argument is the zero-based row.
    duploCliqueNaLinha(2);
    clica("buRota");
    clica("buOrigem");
    // The route and the origin come TIME_OUT later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return chamadas().size() == antes + 3; }, 5000));
    // The delayed calls keep the order of the buttons, because both wait the same TIME_OUT.
    EXPECT_EQ(chamadas().mid(antes),
              (QList<QStringList>{{u"gotoAddress"_s, u"2"_s}, {u"Rota"_s}, {u"centerFirst"_s}}));
    EXPECT_TRUE(ScriptedMessageBoxes::current().shown().isEmpty());
}

TEST_P(JanelaDoMapa, WithoutAnOpenCustomerAddressOnlyTheOriginIsShown)
{
    // No tab is opened here, so the installation's setting is the one text that reaches the page.
    Funcoes::WriteSystemConfig(0, Funcoes::SC_RESTAURANTE, MapaDeEntregas::ChaveOrigem, u8("Rua do Sol, 10"));
    abre();
    oitoSegundos();
    EXPECT_EQ(chamadas(), (QList<QStringList>{{u"showAddress"_s, u8("Rua do Sol, 10")}}));
    EXPECT_EQ(janela_->grEnderecos->rowCount(), 0);
}

TEST_P(JanelaDoMapa, APageThatDidNotLoadIsSaidOnceAndTheAddressesStillListed)
{
    entregas();
    // Set before the window is made, so that its very first load fails.
    T_fmDSPreVendasMapa::Pagina = pasta_.filePath(u"não existe.html"_s);
    T_fmDSPreVendasMapa *mapa = abre();
    EXPECT_FALSE(mapa->AguardaPagina());
    oitoSegundos();
    const QList<ShownBox> &caixas = ScriptedMessageBoxes::current().shown();
    // An origin and three addresses would be four chances to complain, yet a single box is shown.
    ASSERT_EQ(caixas.size(), 1);
    EXPECT_EQ(caixas[0].text, u8("Não foi possível carregar a página"));
    // The mask 0xF0 keeps the icon part of the message box flags, so buttons and other options do
    // not matter here.
    EXPECT_EQ(caixas[0].flags & 0xF0, unsigned(Funcoes::MB_ICONWARNING));
    EXPECT_EQ(mapa->grEnderecos->rowCount(), 3);
    EXPECT_TRUE(mapa->findChild<QWidget *>(u"pnlEnderecos"_s)->isVisible());
}

TEST_P(JanelaDoMapa, ACallThatRaisesShowsTheScriptInAnErrorBox)
{
    T_fmDSPreVendasMapa *mapa = abre();
    ASSERT_TRUE(mapa->AguardaPagina());
    // This script parses but fails when run, as the function does not exist. The next one is
    // missing its bracket and fails to parse, and both have to be reported as false.
    EXPECT_FALSE(mapa->ExecutaScript(u"naoExiste(1)"_s));
    EXPECT_FALSE(mapa->ExecutaScript(u"showAddress(\"a\""_s)) << "a text that does not even parse";
    // A correct call after two failures shows that the page is still usable, and it must add no
    // third box.
    EXPECT_TRUE(mapa->ExecutaScript(u"showAddress(\"a\")"_s));
    const QList<ShownBox> &caixas = ScriptedMessageBoxes::current().shown();
    ASSERT_EQ(caixas.size(), 2);
    // The box quotes the script as it was run, with the semicolon added, and not as the caller
    // wrote it.
    EXPECT_EQ(caixas[0].text, u8("Script contém erros:\rnaoExiste(1);"));
    EXPECT_EQ(caixas[0].flags & 0xF0, unsigned(Funcoes::MB_ICONERROR));
    EXPECT_EQ(caixas[1].text, u8("Script contém erros:\rshowAddress(\"a\";"));
}

TEST_P(JanelaDoMapa, DangerousAddressesReachThePageIntact)
{
    T_fmDSPreVendasMapa *mapa = abre();
    ASSERT_TRUE(mapa->AguardaPagina());
    for (const QString &e : EnderecosPerigosos) EXPECT_TRUE(mapa->ExecutaScript(MapaDeEntregas::ShowAddress(e)));
    QStringList recebidos;
    // value(1) gives an empty text for a call without an argument, so such a call shows up as a
    // difference instead of stopping the test run.
    for (const QStringList &c : chamadas()) recebidos << c.value(1);
    EXPECT_EQ(recebidos, EnderecosPerigosos);
    EXPECT_TRUE(ScriptedMessageBoxes::current().shown().isEmpty());
}

// Our own page: everything drawn locally, nothing fetched from anywhere.
TEST_P(JanelaDoMapa, OurPageDrawsTheOriginTheAddressesAndTheRouteOffline)
{
    entregas();
    T_fmDSPreVendasMapa::Pagina = paginaDoPrograma();
    T_fmDSPreVendasMapa *mapa = abre();
    oitoSegundos();
    EXPECT_EQ(mapa->Avalia(u"mapa.origem"_s).toString(), u"Origem"_s);
    EXPECT_EQ(mapa->Avalia(u"mapa.enderecos.join('|')"_s).toString(),
              u8("Av. Boa Viagem, 300|Rua da Aurora, 5|Trav. d'Água \"B\", 12"));
    // Three addresses and the origin. The mark with index 2 below is the third address, so the
    // origin has no place in that numbering.
    EXPECT_EQ(mapa->Avalia(u"document.querySelectorAll('#camada .marca').length"_s).toInt(), 4);
    EXPECT_EQ(mapa->Avalia(u"document.querySelector('.marca[data-indice=\"2\"] title').textContent"_s).toString(),
              u8("Trav. d'Água \"B\", 12"));

    duploCliqueNaLinha(2);
    EXPECT_EQ(mapa->Avalia(u"mapa.escolhido"_s).toInt(), 2);
    EXPECT_EQ(mapa->Avalia(u"document.querySelectorAll('.marca.escolhida').length"_s).toInt(), 1);
    clica("buRota");
    // The route is drawn only after the page's own delay, so the test polls for it with a limit of
    // five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return mapa->Avalia(u"document.querySelectorAll('.rota').length"_s).toInt() == 1; },
                                5000));
    EXPECT_TRUE(mapa->Avalia(u"document.getElementById('rodape').textContent"_s).toString().startsWith(u"Rota: 1. Av."_s));
    clica("buOrigem");
    EXPECT_TRUE(QTest::qWaitFor([&] { return mapa->Avalia(u"mapa.escolhido"_s).toString() == u"origem"_s; }, 5000));

    // Filtering again starts over from the origin.
    clica("buFiltrar");
    // Three and not six: the earlier addresses were dropped before the new ones came, and the
    // route drawn from them is gone as well.
    EXPECT_EQ(mapa->Avalia(u"mapa.enderecos.length"_s).toInt(), 3);
    EXPECT_FALSE(mapa->Avalia(u"mapa.rota"_s).toBool());

    // The browser lists here each resource a page loads besides the document itself, so zero means
    // no image, script or style sheet was fetched.
    EXPECT_EQ(mapa->Avalia(u"performance.getEntriesByType('resource').length"_s).toInt(), 0);
    EXPECT_EQ(mapa->Avalia(u"document.getElementById('aviso').textContent"_s).toString(), QString());
    EXPECT_TRUE(ScriptedMessageBoxes::current().shown().isEmpty());
}

namespace {

// A map server on this computer answering every request with a short page; it notes the paths
// asked for.
class ServidorDeMapas : public QTcpServer {
public:
    ServidorDeMapas()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so they are taken until none
            // is left.
            while (QTcpSocket *s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    const QByteArray pedido = s->readAll();
                    // The path is the second word of the request line, as in GET /lugar?q=...
                    // HTTP/1.1. Spaces in an address arrive percent-encoded, so they do not cut it
                    // short.
                    pedidos << QString::fromUtf8(pedido.split(' ').value(1));
                    s->write("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: 2\r\n\r\nok");
                    // The socket closes once the reply has been sent, and the handler below then
                    // deletes it.
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QStringList pedidos;
};

} // namespace

TEST_P(JanelaDoMapa, AnUnreachableMapServerIsSaidAndTheDrawingStays)
{
    entregas();
    quint16 porta = 0;
    {
        // The system picks a free port, and leaving this block closes it again, so a connection to
        // that number is refused at once rather than left to time out.
        QTcpServer livre;   // a port nobody listens on any more
        ASSERT_TRUE(livre.listen(QHostAddress::LocalHost));
        porta = livre.serverPort();
    }
    // The page replaces {endereco} with the address, while %1 is filled in here with the port.
    Funcoes::WriteSystemConfig(0, Funcoes::SC_RESTAURANTE, MapaDeEntregas::ChaveServidor,
                               u"http://127.0.0.1:%1/lugar?q={endereco}"_s.arg(porta));
    T_fmDSPreVendasMapa::Pagina = paginaDoPrograma();
    T_fmDSPreVendasMapa *mapa = abre();
    oitoSegundos();
    // The page finds out about the server on its own time, so the warning is waited for. The words
    // are only a part of the text, to allow for what surrounds them.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return mapa->Avalia(u"document.getElementById('aviso').textContent"_s).toString().contains(u"não pôde ser alcançado"_s);
        },
        10000));
    EXPECT_EQ(mapa->Avalia(u"document.querySelectorAll('#camada .marca').length"_s).toInt(), 4);
    // Choosing an address still works on the drawing, while the area for the server's page stays
    // hidden.
    duploCliqueNaLinha(0);
    EXPECT_EQ(mapa->Avalia(u"mapa.escolhido"_s).toInt(), 0);
    EXPECT_FALSE(mapa->Avalia(u"document.getElementById('online').classList.contains('visivel')"_s).toBool());
}

TEST_P(JanelaDoMapa, AReachableMapServerShowsTheChosenAddress)
{
    entregas();
    ServidorDeMapas servidor;
    ASSERT_TRUE(servidor.listen(QHostAddress::LocalHost));
    Funcoes::WriteSystemConfig(0, Funcoes::SC_RESTAURANTE, MapaDeEntregas::ChaveServidor,
                               u"http://127.0.0.1:%1/lugar?q={endereco}"_s.arg(servidor.serverPort()));
    T_fmDSPreVendasMapa::Pagina = paginaDoPrograma();
    T_fmDSPreVendasMapa *mapa = abre();
    oitoSegundos();
    // The choice is made only after the page has found the server, so that the next request
    // belongs to the chosen address.
    ASSERT_TRUE(QTest::qWaitFor([&] { return mapa->Avalia(u"mapa.online"_s).toBool(); }, 10000));
    duploCliqueNaLinha(2);
    // The first request came before any row was chosen, and the second, at index 1, is the one
    // with the address.
    EXPECT_TRUE(QTest::qWaitFor([&] { return servidor.pedidos.size() >= 2; }, 10000));
    // The path is decoded before comparing, which shows that accent, quotes and spaces all arrived
    // as they were.
    EXPECT_EQ(QUrl::fromPercentEncoding(servidor.pedidos.value(1).toUtf8()), u8("/lugar?q=Trav. d'Água \"B\", 12"));
    EXPECT_TRUE(mapa->Avalia(u"document.getElementById('online').classList.contains('visivel')"_s).toBool());
    EXPECT_EQ(mapa->Avalia(u"document.getElementById('aviso').textContent"_s).toString(), QString());
}

// The browser engine is not part of the program's start: nothing loads it until the first map
// window is made, and then the window works on it. Checked in a process of its own (the test run
// again from the start), as a window of an earlier test would have loaded it in this one.
TEST_P(JanelaDoMapa, TheBrowserEngineIsLoadedOnlyWithTheFirstMapWindow)
{
    // RTLD_NOLOAD gives a handle only if the library is already in the process and does not load
    // it otherwise, so asking leaves the answer unchanged.
    const auto carregado = [] { return dlopen("libQt6WebEngineCore.so.6", RTLD_NOW | RTLD_NOLOAD) != nullptr; };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child prints its three findings so that the parent can match them and a failure shows
    // which one was wrong. The window is destroyed by hand first, because _Exit runs no
    // destructors.
    EXPECT_EXIT(
        {
            MapaDeEntregas::Registra();
            const bool antes = carregado();
            T_fmDSPreVendasMapa *mapa = abre();
            const bool depois = carregado();
            const bool funciona = mapa->AguardaPagina() && mapa->ExecutaScript(MapaDeEntregas::ShowAddress(u"Rua do Sol, 10"_s));
            janela_.reset();
            std::fprintf(stderr, "antes=%d depois=%d funciona=%d\n", int(antes), int(depois), int(funciona));
            std::_Exit(!antes && depois && funciona ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "antes=0 depois=1 funciona=1");
    Janelas::Remove(u"T_fmDSPreVendasMapa"_s);
}

INSTANTIATE_ENGINES(JanelaDoMapa);

#else

// Keeps the suite's name visible in a build without the browser, as skipped with a reason instead
// of absent.
TEST(JanelaDoMapa, NeedsTheBrowser) { GTEST_SKIP() << "programa compilado sem Qt WebEngine: a janela do mapa não existe"; }

#endif

// The screen's "Mapa" opens the map by its class name; a build without the browser says, in one
// box, that there is no map.
TEST(MapaDeEntregasRegistro, TheClassOpensTheMapOrSaysItIsNotAvailable)
{
    MapaDeEntregas::Registra();
    // Both kinds of build run this test and each takes its own branch: with the browser the class
    // name is registered, without it opening returns 0 and explains itself.
    if (MapaDeEntregas::Disponivel()) {
        ASSERT_TRUE(Janelas::Registrada(u"T_fmDSPreVendasMapa"_s));
    } else {
        EXPECT_EQ(Janelas::Abre(u"T_fmDSPreVendasMapa"_s), 0);
        const QList<ShownBox> &caixas = ScriptedMessageBoxes::current().shown();
        ASSERT_EQ(caixas.size(), 1);
        EXPECT_EQ(caixas[0].text, MapaDeEntregas::MensagemIndisponivel);
        EXPECT_EQ(caixas[0].flags & 0xF0, unsigned(Funcoes::MB_ICONWARNING));
    }
    // The registry outlives the test, so the entry is taken out again for the tests that follow.
    Janelas::Remove(u"T_fmDSPreVendasMapa"_s);
}
