/*
 * Keeps one shared wait window with a turning animation and a message, driven by free functions
 * over three pieces of module state: the window, the nesting count and the time of the last
 * refresh. Aguarde_Ative clears that time, Aguarde_Processe creates the window on demand and drops
 * calls that come too soon, and Aguarde_Desative closes it once the count is down to zero. When
 * the window hides, FormHide gives activation and focus back to where the user was.
 */
#include "shell/fmAguarde.h"

#include "core/values/Funcoes.h"
#include "shell/FuncoesForm.h"

#include <QtCore/QBasicTimer>
#include <QtCore/QTimerEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <optional>

namespace {

// The animation: a ring of twelve strokes turning, one step every 80 ms.
class TSpinner : public QWidget {
public:
    explicit TSpinner(QWidget *parent) : QWidget(parent) { setFixedSize(32, 32); }
    void start() { timer_.start(80, this); }

protected:
    void timerEvent(QTimerEvent *event) override
    {
        if (event->timerId() != timer_.timerId()) return QWidget::timerEvent(event);
        step_ = (step_ + 1) % 12;
        update();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // With the origin at the centre, each rotate(30) adds to the one before, so the same short
        // line drawn twelve times fills the circle.
        p.translate(width() / 2.0, height() / 2.0);
        const QColor base = palette().color(QPalette::Highlight);
        for (int i = 0; i < 12; ++i) {
            QColor c = base;
            // Opacity runs from 1/12 at stroke step_ up to full at the stroke just before it. With
            // step_ 3, stroke 3 gets (0 + 1) / 12 and stroke 2 gets (11 + 1) / 12. Adding 12 keeps
            // the remainder from going negative.
            c.setAlphaF(float(((i - step_ + 12) % 12) + 1) / 12);
            p.setPen(QPen(c, 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(0, -8), QPointF(0, -14));
            p.rotate(30);
        }
    }

private:
    QBasicTimer timer_;
    int step_ = 0;
};

// Module state.
QPointer<T_fmAguarde> g_window;
int g_count = 0;
std::optional<qint64> g_lastRefresh;   // none: the next call shows at once

} // namespace

T_fmAguarde::T_fmAguarde(QWidget *parent) : TWaitWindow(parent)
{
    resize(438, 218);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    pnAguarde = new QWidget(this);
    pnAguarde->setObjectName(QStringLiteral("pnAguarde"));
    outer->addWidget(pnAguarde);

    auto *layout = new QHBoxLayout(pnAguarde);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(16);
    JvGIFAnimator = new TSpinner(pnAguarde);
    JvGIFAnimator->setObjectName(QStringLiteral("JvGIFAnimator"));
    layout->addWidget(JvGIFAnimator, 0, Qt::AlignTop);
    lbMensagem = new QLabel(pnAguarde);
    lbMensagem->setObjectName(QStringLiteral("lbMensagem"));
    lbMensagem->setTextFormat(Qt::AutoText);   // simple markup, or plain text with its breaks
    lbMensagem->setWordWrap(true);
    lbMensagem->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(lbMensagem, 1);
    WaitWindows::CenterOnScreen(this);
}

void T_fmAguarde::FormCreate()
{
    setWindowTitle(Funcoes::ApplicationTitle());
    TWaitWindow::FormCreate();
    FuncoesForm::CreateGradient2(this, palette().color(QPalette::Window));
    // The cast holds because the constructor stores a TSpinner here; the header can only say
    // QWidget, as the class is local to this file.
    static_cast<TSpinner *>(JvGIFAnimator)->start();
    QFont f = font();
    f.setPointSizeF(f.pointSizeF() + 2);
    setFont(f);
    lbMensagem->clear();
}

void T_fmAguarde::FormHide()
{
    // The base goes first, so the isEnabled tests below see the state it leaves.
    TWaitWindow::FormHide();
    // The window the user was in gets its control back (it may have gone meanwhile).
    if (ActiveForm && ActiveForm->isEnabled()) {
        ActiveForm->activateWindow();
        if (ActiveControl && ActiveControl->isEnabled()) ActiveControl->setFocus();
    }
}

namespace fmAguarde {

void Aguarde_Ative()
{
    g_lastRefresh.reset();
    // A count that fell below zero restarts at 1: -2 gives max(-1, 1) = 1, while 2 gives 3.
    g_count = std::max(g_count + 1, 1);
    if (QWidget *main = fm::MainForm()) main->repaint();
}

void Aguarde_Processe(const QString &, const QString &Caption, const QString &Message)
{
    const qint64 now = WaitWindows::Now();
    // A call within the second is dropped together with its caption and message: after a refresh
    // at 5000, one at 5900 does nothing and one at 6000 refreshes.
    if (g_lastRefresh && now - *g_lastRefresh < 1000) return;
    if (!g_window) g_window = new T_fmAguarde();
    g_window->show();
    g_window->setWindowTitle(Caption);
    g_window->lbMensagem->setText(Message);
    WaitWindows::Refresh(g_window);
    // The clock is read again, so the second counts from the end of the repaint, however long that
    // took.
    g_lastRefresh = WaitWindows::Now();
}

void Aguarde_Desative()
{
    --g_count;
    if (g_count <= 0) WaitWindows::Close(g_window);
}

T_fmAguarde *Window() { return g_window; }
int NestingCount() { return g_count; }

} // namespace fmAguarde
