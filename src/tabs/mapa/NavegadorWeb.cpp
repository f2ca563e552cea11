// The module of the delivery map's browser: TNavegador on Qt WebEngine. Opened by the program
// at the first map window (MapaDeEntregas::CriaNavegador), which has by then made the shared
// OpenGL context the engine asks for when it is loaded after the application.
#include "tabs/mapa/Navegador.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtCore/QVariant>
#include <QtPrintSupport/QPrinter>
#include <QtQuick/QQuickWindow>
#include <QtWebEngineCore/QWebEnginePage>
#include <QtWebEngineCore/QWebEngineProfile>
#include <QtWebEngineCore/QWebEngineSettings>
#include <QtWebEngineWidgets/QWebEngineView>

namespace {

class TNavegadorWeb final : public TNavegador {
public:
    explicit TNavegadorWeb(QWidget *Pai)
    {
        // The scene graph the view draws with must be OpenGL's, as when the engine is loaded
        // before the application (an explicit other choice of the user's is left alone).
        const auto api = QQuickWindow::graphicsApi();
        if (api != QSGRendererInterface::OpenGL && api != QSGRendererInterface::Vulkan
            && api != QSGRendererInterface::Metal && api != QSGRendererInterface::Direct3D11)
            QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        vista_ = new QWebEngineView(Pai);
        // The browser's own profile, kept in memory: the map leaves no cache or cookies behind.
        perfil_ = new QWebEngineProfile;
        vista_->setPage(new QWebEnginePage(perfil_, vista_));
    }
    ~TNavegadorWeb() override
    {
        // The page goes before the profile it was made with.
        delete vista_.data();
        delete perfil_;
    }

    QWidget *Vista() const override { return vista_; }

    void PermiteRede() override
    {
        vista_->page()->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    }

    void Carrega(const QUrl &Endereco, std::function<void(bool)> AoTerminar) override
    {
        QObject::disconnect(carga_);
        carga_ = QObject::connect(vista_, &QWebEngineView::loadFinished, vista_,
                                  [AoTerminar = std::move(AoTerminar)](bool ok) { AoTerminar(ok); });
        vista_->load(Endereco);
    }

    void Executa(const QString &Script, std::function<void(const QVariant &)> Resposta) override
    {
        vista_->page()->runJavaScript(Script, [Resposta = std::move(Resposta)](const QVariant &v) { Resposta(v); });
    }

    void Imprime(QPrinter *Impressora, std::function<void()> AoTerminar) override
    {
        auto ligacao = std::make_shared<QMetaObject::Connection>();
        *ligacao = QObject::connect(vista_, &QWebEngineView::printFinished, vista_,
                                    [ligacao, AoTerminar = std::move(AoTerminar)](bool) {
                                        QObject::disconnect(*ligacao);
                                        AoTerminar();
                                    });
        vista_->print(Impressora);
    }

private:
    QPointer<QWebEngineView> vista_;
    QWebEngineProfile *perfil_ = nullptr;
    QMetaObject::Connection carga_;
};

} // namespace

extern "C" Q_DECL_EXPORT TNavegador *gestaobar_cria_navegador(QWidget *Pai) { return new TNavegadorWeb(Pai); }
