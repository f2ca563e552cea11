#include "shell/fmSplash.h"

#include "core/db/Conexao.h"
#include "core/values/Funcoes.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QLinearGradient>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace {

QPointer<T_fmSplash> g_splash;
int g_hiddenByBoxes = 0;   // boxes open that hid the splash

const QColor kSkyBlue(0x87, 0xCE, 0xEB);

// How long a step waits for the window system to expose the window (milliseconds). Mapping
// takes a few milliseconds; a window that stays hidden (another desktop) is not waited for
// again.
constexpr int ExposeWait = 500;

// The splash picture: a deep blue gradient the texts stand on, stretched over the window.
// A brush rather than a pixmap: the window is disabled, and a disabled label greys its pixmap.
QBrush splashPicture()
{
    QLinearGradient g(0, 0, 0, 1);
    g.setCoordinateMode(QGradient::ObjectBoundingMode);
    g.setColorAt(0, QColor(0x0B, 0x3D, 0x6E));
    g.setColorAt(1, QColor(0x02, 0x12, 0x2A));
    return QBrush(g);
}

QLabel *label(QWidget *parent, const char *name, int pointDelta = 0, bool bold = false)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAttribute(Qt::WA_TranslucentBackground);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(pal);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() + pointDelta);
    f.setBold(bold);
    l->setFont(f);
    return l;
}

QFrame *separator(QWidget *parent, const char *name)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QString::fromLatin1(name));
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, kSkyBlue);
    line->setPalette(pal);
    return line;
}

} // namespace

T_fmSplash::T_fmSplash(QWidget *parent) : T_fm(parent)
{
    SetBorderStyle(bsNone);
    setEnabled(false);   // it takes no input
    g_splash = this;
    resize(480, 300);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    imSplash = new QLabel(this);
    imSplash->setObjectName(QStringLiteral("imSplash"));
    imSplash->setAutoFillBackground(true);
    QPalette picture = imSplash->palette();
    picture.setBrush(QPalette::Window, splashPicture());
    imSplash->setPalette(picture);
    outer->addWidget(imSplash);

    // The texts stand on the picture.
    auto *texts = new QVBoxLayout(imSplash);
    texts->setContentsMargins(24, 20, 24, 16);
    imLogo = new QLabel(imSplash);
    imLogo->setObjectName(QStringLiteral("imLogo"));
    imLogo->setPixmap(QApplication::windowIcon().pixmap(48, 48));
    lbSistema = label(imSplash, "lbSistema", 10, true);
    lbVersao = label(imSplash, "lbVersao");
    lbCompany = label(imSplash, "lbCompany", 2, true);
    lbMensagem = label(imSplash, "lbMensagem");
    lbTexto1 = label(imSplash, "lbTexto1", -1);
    lbTexto2 = label(imSplash, "lbTexto2", -1);
    lbTexto3 = label(imSplash, "lbTexto3", -1);
    lbTexto1->setText(QStringLiteral("Gestão de bares e restaurantes"));
    lbTexto2->setText(QStringLiteral("Vendas, mesas, estoque e finanças"));
    bvSep1 = separator(imSplash, "bvSep1");
    bvSep2 = separator(imSplash, "bvSep2");
    for (QWidget *w : std::initializer_list<QWidget *>{imLogo, lbSistema, lbVersao, bvSep1, lbCompany})
        texts->addWidget(w);
    texts->addStretch(1);
    for (QWidget *w : std::initializer_list<QWidget *>{lbMensagem, bvSep2, lbTexto1, lbTexto2, lbTexto3})
        texts->addWidget(w);

    lbSistema->setText(Funcoes::ApplicationTitle());
    lbVersao->setText(QStringLiteral("Versão ") + QCoreApplication::applicationVersion());

    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->geometry().center());
        move(frame.topLeft());
    }

    // A box steps the splash aside and brings it back only when it was on screen: a box over
    // the login, which hides the splash itself, must not bring it back behind the dialog.
    Funcoes::SetSplashHooks({[] { return !g_splash.isNull(); },
                             [] {
                                 if (!g_splash || !g_splash->isVisible()) return;
                                 g_splash->hide();
                                 ++g_hiddenByBoxes;
                             },
                             [] {
                                 if (g_hiddenByBoxes == 0) return;
                                 if (--g_hiddenByBoxes == 0 && g_splash) g_splash->show();
                             }});

    tmPrincipal = new QTimer(this);
    tmPrincipal->setObjectName(QStringLiteral("tmPrincipal"));
    tmPrincipal->setInterval(250);
    fm::Handle(tmPrincipal, &QTimer::timeout, this, [this] { tmPrincipalTimer(); });
    tmPrincipal->start();
}

T_fmSplash::~T_fmSplash()
{
    if (g_splash == this) {
        g_splash = nullptr;
        g_hiddenByBoxes = 0;
        Funcoes::SetSplashHooks({});
    }
}

T_fmSplash *T_fmSplash::Splash() { return g_splash; }

void T_fmSplash::ShowSplashMessage(const QString &Text)
{
    T_fmSplash *splash = g_splash;
    if (!splash || splash->lbMensagem->text() == Text) return;
    splash->lbMensagem->setText(Text);
    splash->tmPrincipalTimer();
    if (g_splash == splash) splash->paintNow();
}

void T_fmSplash::setVisible(bool visible)
{
    T_fm::setVisible(visible);
    if (visible) paintNow();
}

void T_fmSplash::paintNow()
{
    // Only window-system work goes through here (the expose of the new window, paints,
    // timers); the operator's keys and clicks wait for the program's own loop.
    QPointer<T_fmSplash> self(this);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (!self || !isVisible()) return;
        if (windowHandle() && windowHandle()->isExposed()) break;
        if (exposeGivenUp_ || waited.elapsed() >= ExposeWait) {
            exposeGivenUp_ = true;
            return;
        }
        QThread::msleep(5);
    }
    repaint();
    // Hands the painted picture to the window system now, not at the next loop.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void T_fmSplash::tmPrincipalTimer()
{
    repaint();
    TConnection *connection = TConnection::Default();
    if (!connection || !connection->Connected()) return;
    if (!soundDone_) {
        soundDone_ = true;
        const bool administrator = fm::UserIsAdministrator && fm::UserIsAdministrator();
        if (!administrator && PlayStartSound) PlayStartSound();
    }
    // The name is read after the login: an empty one is no answer yet.
    if (!companyShown_) {
        const QString company = BusinessName ? BusinessName() : QString();
        if (!company.isEmpty()) {
            lbCompany->setText(company);
            companyShown_ = true;
        }
    }
}
