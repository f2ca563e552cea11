#include "tabs/mapa/fmDSPreVendasMapa.h"

#include "core/config/BibliotecaSobDemanda.h"
#include "core/db/Conexao.h"
#include "core/values/Funcoes.h"
#include "tabs/mapa/MapaDeEntregas.h"
#include "tabs/mapa/Navegador.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QOpenGLContext>
#include <QtPrintSupport/QPrintPreviewDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>
#include <memory>

using namespace Qt::StringLiterals;

// Qt's own, exported by Qt GUI without a public header: the engine looks for the context there.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
QT_END_NAMESPACE

namespace {

qint64 relogioDoMapa()
{
    static QElapsedTimer t;
    if (!t.isValid()) t.start();
    return t.elapsed();
}

// How long the page may take to load or to answer a call before the window stops waiting:
// a page that never answers must not hold the operator.
constexpr int EsperaMaxima = 30000;
constexpr int EsperaDoFiltro = 8000;

QOpenGLContext *contextoCompartilhadoDoMapa = nullptr;

void liberaContextoDoMapa()
{
    if (QOpenGLContext::globalShareContext() == contextoCompartilhadoDoMapa) qt_gl_set_global_share_context(nullptr);
    delete contextoCompartilhadoDoMapa;
    contextoCompartilhadoDoMapa = nullptr;
}

// What the engine does for itself when it is loaded before the application is made: an OpenGL
// context every other one shares with (made even where it cannot be created, so that the
// engine then chooses its software drawing, as it did), kept to the end of the run.
void preparaContextoCompartilhado()
{
    if (QOpenGLContext::globalShareContext() || contextoCompartilhadoDoMapa) return;
    contextoCompartilhadoDoMapa = new QOpenGLContext;
    contextoCompartilhadoDoMapa->setFormat(QSurfaceFormat::defaultFormat());
    contextoCompartilhadoDoMapa->create();
    qAddPostRoutine(liberaContextoDoMapa);
    qt_gl_set_global_share_context(contextoCompartilhadoDoMapa);
}

// The module: beside the program, in the installed library folder (<prefix>/lib/gestaobar
// beside <prefix>/bin), else where the build made it (the tests, run from their own folders).
QString caminhoDoNavegador()
{
    const QString pasta = QCoreApplication::applicationDirPath();
    const QString nome = QStringLiteral(GESTAOBAR_NAVEGADOR);
    for (const QString &caminho : {QDir(pasta).filePath(nome), QDir::cleanPath(pasta + u"/../lib/gestaobar/"_s + nome)})
        if (QFileInfo(caminho).isFile()) return caminho;
    return QStringLiteral(GESTAOBAR_NAVEGADOR_NA_CONSTRUCAO);
}

} // namespace

std::unique_ptr<TNavegador> MapaDeEntregas::CriaNavegador(QWidget *Pai)
{
    static TCriaNavegador *cria = nullptr;
    if (!cria) {
        preparaContextoCompartilhado();
        const QByteArray caminho = QFile::encodeName(caminhoDoNavegador());
        cria = reinterpret_cast<TCriaNavegador *>(SobDemanda::Funcao(caminho.constData(), GESTAOBAR_CRIA_NAVEGADOR));
    }
    return std::unique_ptr<TNavegador>(cria(Pai));
}

std::function<qint64()> T_fmDSPreVendasMapa::Relogio = relogioDoMapa;
QString T_fmDSPreVendasMapa::Pagina;

T_fmDSPreVendasMapa::T_fmDSPreVendasMapa(QWidget *parent) : T_fm(parent)
{
    setObjectName(u"fmDSPreVendasMapa"_s);
    setWindowTitle(u"Mapas"_s);
    SetBorderStyle(bsSizeable);
    resize(900, 600);
    criaControles();
    pnlFiltro->hide();
    pnlEnderecos->hide();
    pnlAguarde->show();
    criadoEm_ = ultimoPonto_ = Relogio();
    carregaPagina();
    Timer1->start();
    TimerPainel->start();
}

T_fmDSPreVendasMapa::~T_fmDSPreVendasMapa()
{
    // The browser goes first, its page before its profile.
    navegador_.reset();
    wbMapa = nullptr;
}

void T_fmDSPreVendasMapa::criaControles()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlFiltro = new QWidget(this);
    pnlFiltro->setObjectName(u"pnlFiltro"_s);
    auto *filtro = new QHBoxLayout(pnlFiltro);
    const auto botao = [this, filtro](const char *nome, const QString &texto) {
        auto *b = new QPushButton(texto, pnlFiltro);
        b->setObjectName(QString::fromLatin1(nome));
        b->setAutoDefault(false);
        filtro->addWidget(b);
        return b;
    };
    buFiltrar = botao("buFiltrar", u"Filtrar"_s);
    buRota = botao("buRota", u"Traçar Rota"_s);
    buImprimir = botao("buImprimir", u"Imprimir"_s);
    buOrigem = botao("buOrigem", u"Origem"_s);
    filtro->addStretch(1);
    layout->addWidget(pnlFiltro);

    pnlAguarde = new QLabel(MapaDeEntregas::TextoDeAguarde(pontos_), this);
    pnlAguarde->setObjectName(u"pnlAguarde"_s);
    pnlAguarde->setAlignment(Qt::AlignCenter);
    pnlAguarde->setFrameShape(QFrame::Panel);
    pnlAguarde->setMinimumHeight(32);
    layout->addWidget(pnlAguarde);

    auto *corpo = new QHBoxLayout;
    corpo->setSpacing(0);
    layout->addLayout(corpo, 1);
    navegador_ = MapaDeEntregas::CriaNavegador(this);
    wbMapa = navegador_->Vista();
    wbMapa->setObjectName(u"wbMapa"_s);
    corpo->addWidget(wbMapa, 1);

    pnlEnderecos = new QWidget(this);
    pnlEnderecos->setObjectName(u"pnlEnderecos"_s);
    auto *lateral = new QVBoxLayout(pnlEnderecos);
    lateral->setContentsMargins(0, 0, 0, 0);
    grEnderecos = new QTableWidget(0, 2, pnlEnderecos);
    grEnderecos->setObjectName(u"grEnderecos"_s);
    grEnderecos->setHorizontalHeaderLabels({u"Endereço"_s, u"Número"_s});
    grEnderecos->setColumnWidth(0, 176);
    grEnderecos->setColumnWidth(1, 50);
    grEnderecos->verticalHeader()->hide();
    grEnderecos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grEnderecos->setSelectionBehavior(QAbstractItemView::SelectRows);
    grEnderecos->setSelectionMode(QAbstractItemView::SingleSelection);
    grEnderecos->setAlternatingRowColors(true);
    QPalette cores = grEnderecos->palette();
    cores.setColor(QPalette::AlternateBase, QColor(229, 229, 229));
    grEnderecos->setPalette(cores);
    grEnderecos->setMinimumWidth(176 + 50 + 24);
    lateral->addWidget(grEnderecos);
    corpo->addWidget(pnlEnderecos);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(u"Timer1"_s);
    Timer1->setSingleShot(true);
    Timer1->setInterval(EsperaDoFiltro);
    TimerPainel = new QTimer(this);
    TimerPainel->setObjectName(u"TimerPainel"_s);
    TimerPainel->setInterval(1000);

    fm::Handle(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    fm::Handle(TimerPainel, &QTimer::timeout, this, [this] { TimerPainelTimer(); });
    fm::Handle(buFiltrar, &QPushButton::clicked, this, [this] { buFiltrarClick(); });
    fm::Handle(buRota, &QPushButton::clicked, this, [this] { buRotaClick(); });
    fm::Handle(buImprimir, &QPushButton::clicked, this, [this] { buImprimirClick(); });
    fm::Handle(buOrigem, &QPushButton::clicked, this, [this] { buOrigemClick(); });
    fm::Handle(grEnderecos, &QTableWidget::cellDoubleClicked, this, [this](int linha, int) { grEnderecosDblClick(linha); });
}

void T_fmDSPreVendasMapa::carregaPagina()
{
    const QString caminho = Pagina.isEmpty() ? MapaDeEntregas::CaminhoDaPagina() : Pagina;
    QUrl url = QUrl::fromLocalFile(caminho);
    // The online map server, when the installation has one, reaches the page in its address;
    // only then may the local page reach the network.
    const QString servidor = MapaDeEntregas::Servidor();
    if (!servidor.isEmpty()) {
        url.setQuery(u"servidor="_s + QString::fromLatin1(QUrl::toPercentEncoding(servidor)));
        navegador_->PermiteRede();
    }
    carregando_ = true;
    carregada_ = false;
    navegador_->Carrega(url, [this](bool ok) {
        carregando_ = false;
        carregada_ = ok;
        if (esperaDaPagina_) esperaDaPagina_->quit();
    });
}

bool T_fmDSPreVendasMapa::AguardaPagina()
{
    if (carregando_) {
        QEventLoop espera;
        esperaDaPagina_ = &espera;
        QTimer::singleShot(EsperaMaxima, &espera, &QEventLoop::quit);
        if (carregando_) espera.exec();
    }
    return carregada_;
}

QVariant T_fmDSPreVendasMapa::Avalia(const QString &Expressao)
{
    if (!AguardaPagina()) return {};
    // The answer may come after the wait gave up: it then finds no loop to end.
    struct TResposta {
        QVariant valor;
        bool chegou = false;
        QPointer<QEventLoop> espera;
    };
    auto resposta = std::make_shared<TResposta>();
    navegador_->Executa(Expressao, [resposta](const QVariant &valor) {
        resposta->valor = valor;
        resposta->chegou = true;
        if (resposta->espera) resposta->espera->quit();
    });
    if (!resposta->chegou) {
        QEventLoop espera;
        resposta->espera = &espera;
        QTimer::singleShot(EsperaMaxima, &espera, &QEventLoop::quit);
        espera.exec();
    }
    return resposta->chegou ? resposta->valor : QVariant();
}

bool T_fmDSPreVendasMapa::ExecutaScript(const QString &Chamada)
{
    if (!AguardaPagina()) {
        Funcoes::Alerta(u"Não foi possível carregar a página"_s);
        return false;
    }
    if (!Avalia(MapaDeEntregas::Protegida(Chamada)).toBool()) {
        Funcoes::Erro(u"Script contém erros:\r"_s + MapaDeEntregas::ComPontoEVirgula(Chamada));
        return false;
    }
    return true;
}

void T_fmDSPreVendasMapa::TimerPainelTimer()
{
    // A dot a second by the clock: a tick that comes early, or on a test's clock that has not
    // moved, changes nothing.
    const qint64 agora = Relogio();
    if (agora - ultimoPonto_ < 900) return;
    ultimoPonto_ = agora;
    pontos_ = MapaDeEntregas::ProximosPontos(pontos_);
    pnlAguarde->setText(MapaDeEntregas::TextoDeAguarde(pontos_));
}

void T_fmDSPreVendasMapa::Timer1Timer()
{
    if (mostrados_) return;
    // The timer may fire a little early, and the clock of a test does not move by itself:
    // the addresses come when the clock says eight seconds have passed.
    const qint64 falta = EsperaDoFiltro - (Relogio() - criadoEm_);
    if (falta > 0) {
        Timer1->start(int(falta));
        return;
    }
    // Not while this workstation is saving something on the default connection.
    if (const TConnection *c = TConnection::Default(); c && c->InTransaction()) {
        Timer1->start(1000);
        return;
    }
    mostrados_ = true;
    Timer1->stop();
    TimerPainel->stop();
    try {
        buFiltrarClick();
    } catch (...) {
        mostraPaineis();
        throw;
    }
    mostraPaineis();
}

void T_fmDSPreVendasMapa::mostraPaineis()
{
    pnlAguarde->hide();
    pnlFiltro->show();
    pnlEnderecos->show();
}

void T_fmDSPreVendasMapa::buFiltrarClick()
{
    QPointer<T_fmDSPreVendasMapa> vivo(this);
    // After a refused call the others would be refused as well: one box is enough.
    bool pagina = ExecutaScript(MapaDeEntregas::ShowAddress(MapaDeEntregas::Origem()));
    if (!vivo) return;
    const QList<MapaDeEntregas::TEndereco> enderecos = MapaDeEntregas::Enderecos();
    grEnderecos->setRowCount(0);
    grEnderecos->setRowCount(int(enderecos.size()));
    for (int i = 0; i < enderecos.size(); ++i) {
        grEnderecos->setItem(i, 0, new QTableWidgetItem(enderecos[i].Endereco));
        auto *numero = new QTableWidgetItem(enderecos[i].Numero);
        numero->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grEnderecos->setItem(i, 1, numero);
    }
    for (const MapaDeEntregas::TEndereco &e : enderecos) {
        if (!pagina || !vivo) break;
        pagina = ExecutaScript(MapaDeEntregas::ShowAddress(e.Texto()));
    }
}

void T_fmDSPreVendasMapa::buRotaClick() { ExecutaScript(MapaDeEntregas::Atrasada(u"Rota()"_s)); }

void T_fmDSPreVendasMapa::buOrigemClick() { ExecutaScript(MapaDeEntregas::Atrasada(u"centerFirst()"_s)); }

void T_fmDSPreVendasMapa::grEnderecosDblClick(int Linha)
{
    if (Linha >= 0) ExecutaScript(u"gotoAddress(%1)"_s.arg(Linha));
}

void T_fmDSPreVendasMapa::buImprimirClick()
{
    if (!AguardaPagina()) {
        Funcoes::Alerta(u"Não foi possível carregar a página"_s);
        return;
    }
    QPrinter impressora(QPrinter::HighResolution);
    QPrintPreviewDialog previa(&impressora, this);
    previa.setWindowTitle(u"Mapas"_s);
    // The preview paints from the browser, which prints in the background: each painting waits
    // for it.
    connect(&previa, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *destino) {
        auto espera = std::make_shared<QPointer<QEventLoop>>();
        QEventLoop loop;
        *espera = &loop;
        bool terminou = false;
        QTimer::singleShot(EsperaMaxima, &loop, &QEventLoop::quit);
        navegador_->Imprime(destino, [espera, &terminou] {
            if (!*espera) return;
            terminou = true;
            (*espera)->quit();
        });
        if (!terminou) loop.exec();
    });
    previa.exec();
}
