/*
 * Builds the About box as two layers in the same grid cells, the credits below and an opaque data
 * panel above, and switches between them by hiding or showing the panel. The constructor creates
 * the widgets and the double-click filter, FormCreate fills in the session, connection, disk and
 * memory data, and FormShow completes the legal notice. Static helpers turn raw input, such as the
 * text of /proc/meminfo or a connection string, into what the labels show, so they work without a
 * window. The disk bar computes its free share anew from the stored byte counts at each paint.
 */
#include "shell/fmSobre.h"

#include "core/config/FuncoesArquivos.h"
#include "core/db/Conexao.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "shell/FuncoesForm.h"
#include "shell/T_dm.h"

#include <QtCore/QFile>
#include <QtCore/QLocale>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtGui/QTextDocument>
#include <QtGui/QTextOption>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QVBoxLayout>

namespace {

const QString kSemAvaliacao = QStringLiteral("Não é possível avaliar");

// Calls its handler for every double click on the widgets it watches, and takes the click.
class DuploClique : public QObject {
public:
    DuploClique(QObject *parent, std::function<void()> handler) : QObject(parent), handler_(std::move(handler)) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Other events pass through untouched. Taking the double click also keeps it from
        // travelling up from a label to the panel, where the same filter would switch the layers a
        // second time.
        if (event->type() != QEvent::MouseButtonDblClick) return false;
        handler_();
        return true;
    }

private:
    std::function<void()> handler_;
};

// Empty when the file cannot be opened, as on a system without /proc; the memory labels then show
// "0 MB" and "0%".
QByteArray leMemInfo()
{
    QFile file(QStringLiteral("/proc/meminfo"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// =============================================================================================
// The disk bar

TBarraDoDisco::TBarraDoDisco(QWidget *parent) : QWidget(parent) {}

void TBarraDoDisco::SetEspaco(qint64 Livres, qint64 Totais)
{
    livres_ = Livres;
    totais_ = Totais;
    update();
}

// Example: 50 free of 200 on a bar of 289 pixels gives 14450 / 200 = 72. Multiplying before
// dividing keeps the fraction from being lost, and a free count above the total is capped, so the
// result never exceeds Largura.
int TBarraDoDisco::ParteLivre(qint64 Livres, qint64 Totais, int Largura)
{
    if (Totais <= 0 || Livres <= 0 || Largura <= 0) return 0;
    // In whole numbers: a disk of a thousand terabytes on a bar of some thousand pixels still
    // fits in 64 bits.
    return int(qMin(Livres, Totais) * Largura / Totais);
}

QString TBarraDoDisco::Texto() const
{
    return ParteLivre(livres_, totais_, width()) == 0 ? kSemAvaliacao : QString();
}

void TBarraDoDisco::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int W = width(), H = height();
    const int F = ParteLivre(livres_, totais_, W);
    if (F == 0) {
        p.fillRect(rect(), Qt::red);
        p.setPen(Qt::white);
        // The window's own font, because FormCreate enlarges the panel's and this bar would
        // inherit that one.
        p.setFont(window()->font());
        p.drawText(QRect(3, 2, W - 3, H - 2), Qt::AlignLeft | Qt::AlignTop, Texto());
        return;
    }
    // One pixel wider than the used share; the free part, painted second, covers the overlap. With
    // W = 289 and F = 72, blue fills pixels 0 to 217 and fuchsia 217 to 288, so the order of the
    // two fills matters.
    p.fillRect(QRect(0, 0, W - F + 1, H), Qt::blue);             // used
    p.fillRect(QRect(W - F, 0, F, H), QColor(0xFF, 0x00, 0xFF));   // free, fuchsia
}

// =============================================================================================
// The About box

T_fmSobre::T_fmSobre(QWidget *parent) : T_fm(parent), textoDosDireitos_(QStringLiteral("© %1"))
{
    setObjectName(QStringLiteral("_fmSobre"));
    setWindowTitle(QStringLiteral("Sobre"));
    SetBorderStyle(bsDialog);

    meSobre = new QTextEdit(this);
    meSobre->setObjectName(QStringLiteral("meSobre"));
    meSobre->setReadOnly(true);
    meSobre->setFrameShape(QFrame::NoFrame);
    meSobre->setFocusPolicy(Qt::NoFocus);
    meSobre->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    meSobre->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport is the widget under the mouse in a text edit, so the cursor here and the event
    // filter further down go on it and not on meSobre itself.
    meSobre->viewport()->setCursor(Qt::PointingHandCursor);
    QPalette cor = meSobre->palette();
    cor.setColor(QPalette::Base, palette().color(QPalette::Window));
    meSobre->setPalette(cor);
    // Set on the document, the alignment also holds for the text that FormCreate puts in later.
    QTextOption centrado = meSobre->document()->defaultTextOption();
    centrado.setAlignment(Qt::AlignHCenter);
    meSobre->document()->setDefaultTextOption(centrado);

    pnSobre = new QFrame(this);
    pnSobre->setObjectName(QStringLiteral("pnSobre"));
    pnSobre->setAutoFillBackground(true);   // hides the credits behind it
    pnSobre->setCursor(Qt::PointingHandCursor);

    // A null name leaves the label without an object name, as for the fixed captions of the data
    // rows.
    const auto rotulo = [this](const char *nome, const QString &texto = {}) {
        auto *l = new QLabel(texto, pnSobre);
        if (nome) l->setObjectName(QString::fromLatin1(nome));
        return l;
    };
    lbSistema = rotulo("lbSistema");
    QFont titulo(QStringLiteral("Tahoma"));
    titulo.setBold(true);
    titulo.setPointSize(20);
    lbSistema->setFont(titulo);
    lbSistema->setMinimumHeight(41);
    lbCopyright = rotulo("lbCopyright", textoDosDireitos_);
    dtVersao = rotulo("dtVersao");
    dtConexao = rotulo("dtConexao");
    bpEspacoEmDisco = new TBarraDoDisco(pnSobre);
    bpEspacoEmDisco->setObjectName(QStringLiteral("bpEspacoEmDisco"));
    bpEspacoEmDisco->setFixedHeight(17);
    bpEspacoEmDisco->setMinimumWidth(289);
    lbNMemoriaFisica = rotulo("lbNMemoriaFisica");
    lbNMemoriaLivre = rotulo("lbNMemoriaLivre");
    for (QLabel *l : {lbNMemoriaFisica, lbNMemoriaLivre}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setFixedWidth(97);
    }
    auto *linha = new QFrame(pnSobre);
    linha->setObjectName(QStringLiteral("bvSobre"));
    linha->setFrameShape(QFrame::HLine);
    linha->setFrameShadow(QFrame::Sunken);

    auto *dados = new QGridLayout;
    dados->setHorizontalSpacing(8);
    dados->setColumnStretch(2, 1);
    // A wide value spans columns 1 and 2. A narrow one stays in column 1 and leaves the stretch to
    // column 2, which keeps the two memory figures aligned under each other.
    const auto linhaDeDados = [&](int row, const QString &texto, QWidget *valor, bool larga) {
        dados->addWidget(rotulo(nullptr, texto), row, 0);
        if (larga) dados->addWidget(valor, row, 1, 1, 2);
        else dados->addWidget(valor, row, 1);
    };
    linhaDeDados(0, QStringLiteral("Versão:"), dtVersao, true);
    linhaDeDados(1, QStringLiteral("Conexão:"), dtConexao, true);
    linhaDeDados(2, QStringLiteral("Espaço em disco:"), bpEspacoEmDisco, true);
    linhaDeDados(3, QStringLiteral("Memória RAM física:"), lbNMemoriaFisica, false);
    linhaDeDados(4, QStringLiteral("Memória RAM livre:"), lbNMemoriaLivre, false);

    buOK = new QPushButton(QStringLiteral("OK"), this);
    buOK->setObjectName(QStringLiteral("buOK"));
    buOK->setDefault(true);
    buOK->setAutoDefault(true);
    CancelButton = buOK;
    buInfoSis = new QPushButton(this);
    buInfoSis->setObjectName(QStringLiteral("buInfoSis"));
    // Without a size it cannot be clicked; the tab focus and its place after OK in the tab order
    // leave it to the keyboard.
    buInfoSis->setFixedSize(0, 0);
    buInfoSis->setFocusPolicy(Qt::TabFocus);
    setTabOrder(buOK, buInfoSis);

    auto *painel = new QVBoxLayout(pnSobre);
    painel->setContentsMargins(8, 8, 8, 8);
    painel->addWidget(lbSistema);
    painel->addWidget(lbCopyright);
    painel->addStretch(1);
    painel->addLayout(dados);
    painel->addWidget(linha);
    painel->addSpacing(buOK->sizeHint().height() + 4);   // the OK button lies over the panel

    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(buInfoSis);
    botoes->addWidget(buOK);

    // The credits fill the window, the panel lies over them and the button over both.
    auto *janela = new QGridLayout(this);
    janela->setContentsMargins(0, 0, 8, 8);
    janela->setRowStretch(0, 1);
    janela->addWidget(meSobre, 0, 0, 2, 1);
    janela->addWidget(pnSobre, 0, 0, 2, 1);
    janela->addLayout(botoes, 1, 0);
    buOK->raise();
    buInfoSis->raise();

    resize(422, 283);
    if (QScreen *tela = screen()) move(tela->availableGeometry().center() - rect().center());

    auto *duploClique = new DuploClique(this, [this] { imSistemaDblClick(); });
    meSobre->viewport()->installEventFilter(duploClique);
    pnSobre->installEventFilter(duploClique);
    // The filter reaches only the children that exist now, so a widget added to the panel later
    // needs it installed as well. The two buttons are children of the window, not of the panel,
    // and keep their normal clicks.
    for (QWidget *w : pnSobre->findChildren<QWidget *>()) w->installEventFilter(duploClique);

    fm::Handle(buOK, &QPushButton::clicked, this, [this] {
        Confirmed = true;
        accept();
    });
    fm::Handle(buInfoSis, &QPushButton::clicked, this, [this] { buInfoSisClick(); });
}

void T_fmSobre::FormCreate()
{
    FuncoesForm::CreateGradient2(this, QColor());
    // Without a default connection the string is empty, and so is the label.
    const TConnection *conexao = TConnection::Default();
    dtConexao->setText(Conexao(conexao ? conexao->ConnectionString() : QString()));
    T_fm::FormCreate();

    const Funcoes::TInfoSessao &sessao = Funcoes::InfoSessao();
    dtVersao->setText(sessao.VersaoDoArquivo + QStringLiteral(" de ")
                      + Funcoes::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), sessao.DataDoExecutavel));
    // A font sized in pixels reports a point size of -1, hence the two branches. The result is
    // truncated: 9 points become 10. Labels in the panel inherit the new size, except lbSistema,
    // which has its own font with an explicit size.
    QFont fonte = pnSobre->font();
    if (fonte.pointSize() > 0) fonte.setPointSize(int(fonte.pointSize() * 1.2));
    else if (fonte.pixelSize() > 0) fonte.setPixelSize(int(fonte.pixelSize() * 1.2));
    pnSobre->setFont(fonte);
    lbSistema->setText(Funcoes::ApplicationTitle());

    // A volume the system cannot tell about shows as one with nothing free.
    const T_dm::TEspacoEmDisco disco = T_dm::LeEspacoEmDisco();
    bpEspacoEmDisco->SetEspaco(qMax<qint64>(disco.disponivel, 0), qMax<qint64>(disco.total, 0));

    // A replacement in MemInfo must be set before this runs, as the memory is read once here and
    // not refreshed while the box is open.
    const TMemoria memoria = LeMemoria(MemInfo ? MemInfo() : leMemInfo());
    lbNMemoriaFisica->setText(MemoriaFisica(memoria));
    lbNMemoriaLivre->setText(MemoriaLivre(memoria));

    meSobre->setPlainText(Creditos(sessao.NomeDoUsuario).join(u'\n'));
}

void T_fmSobre::FormShow()
{
    T_fm::FormShow();
    // Fills the stored pattern and not the label's current text, so showing the box again still
    // finds its %1.
    lbCopyright->setText(textoDosDireitos_.arg(Funcoes::InfoSessao().Copyright));
}

// With the panel hidden, the credits that share its cells come into view; the buttons stay, being
// outside the panel.
void T_fmSobre::imSistemaDblClick() { pnSobre->setVisible(!pnSobre->isVisible()); }

void T_fmSobre::buInfoSisClick()
{
    // No system information tool comes with the program.
    Funcoes::MyException(QStringLiteral("O recurso de informações do sistema não está instalado."));
}

T_fmSobre::TMemoria T_fmSobre::LeMemoria(const QByteArray &MemInfo)
{
    // Lines "MemTotal:       16318480 kB": the values are in kibibytes.
    TMemoria m;
    // -1 means that the line was not found, which keeps a reported 0 apart from a missing value.
    qint64 livre = -1, disponivel = -1;
    for (const QByteArray &linha : MemInfo.split('\n')) {
        const int doisPontos = linha.indexOf(':');
        // Skips lines without a key, such as the empty piece after the last line break.
        if (doisPontos < 0) continue;
        const QByteArray chave = linha.left(doisPontos).trimmed();
        QByteArray valor = linha.mid(doisPontos + 1).trimmed();
        qint64 fator = 1;
        // The unit must go before the conversion, as toLongLong refuses trailing letters. A value
        // without "kB" is taken as it stands, with a factor of 1.
        if (valor.endsWith("kB")) {
            valor = valor.chopped(2).trimmed();
            fator = 1024;
        }
        bool ok = false;
        const qint64 n = valor.toLongLong(&ok);
        if (!ok || n < 0) continue;
        if (chave == "MemTotal") m.Total = n * fator;
        else if (chave == "MemAvailable") disponivel = n * fator;
        else if (chave == "MemFree") livre = n * fator;
    }
    // MemAvailable wins whenever it was present, even at 0; MemFree only stands in for it. With
    // neither, the -1 is raised to 0.
    m.Disponivel = qMax<qint64>(disponivel >= 0 ? disponivel : livre, 0);
    return m;
}

QString T_fmSobre::MemoriaFisica(const TMemoria &Memoria)
{
    // Truncated to whole units of 1048576 bytes: 16318480 kB gives 15936. The thousands separator
    // follows the application's default locale.
    return QLocale().toString(Memoria.Total / 1048576) + QStringLiteral(" MB");
}

QString T_fmSobre::MemoriaLivre(const TMemoria &Memoria)
{
    // Guards the division below, since a text without MemTotal leaves the total at 0.
    if (Memoria.Total <= 0) return QStringLiteral("0%");
    // The share is truncated before the subtraction, so the load is rounded up: 1 available of 3
    // gives 33, a load of 67 and the text "33%". Capping at the total keeps the result within
    // 100%.
    const int carga = 100 - int(qMin(Memoria.Disponivel, Memoria.Total) * 100 / Memoria.Total);
    return QStringLiteral("%1%").arg(100 - carga);
}

QString T_fmSobre::Conexao(const QString &ConnectionString)
{
    const auto valor = [&](const char *nome) {
        return Funcoes::ParamValueStrDelim(ConnectionString, QString::fromLatin1(nome), Funcoes::varString).toString();
    };
    QString texto = valor("Data Source");
    const QString catalogo = valor("Initial Catalog");
    // An absent catalogue adds nothing, so a data source on its own gets no trailing backslash.
    if (!catalogo.isEmpty()) Funcoes::AddStrSep(texto, QStringLiteral("\\"), catalogo);
    return texto;
}

// Each entry becomes one line of the credits, an empty string a blank one; FormCreate joins them
// with line breaks.
QStringList T_fmSobre::Creditos(const QString &NomeDoUsuario)
{
    return {
        QString(),
        QStringLiteral("Feito em C++ com Qt, sobre PostgreSQL e SQLite."),
        QString(),
        QStringLiteral("[Análise]"),
        QStringLiteral("Análise do negócio e dos requisitos"),
        QStringLiteral("Desenho do atendimento, do caixa e do estoque"),
        QString(),
        QStringLiteral("[Desenvolvimento]"),
        QStringLiteral("Arquitetura e banco de dados"),
        QStringLiteral("Telas, relatórios e impressão"),
        QStringLiteral("Testes e integração contínua"),
        QString(),
        QStringLiteral("[Agradecimentos]"),
        QStringLiteral("Às equipes de bares e restaurantes que testaram cada tela"),
        QString(),
        QStringLiteral("E a você ") + NomeDoUsuario + QStringLiteral(", que é um dos nossos clientes favoritos"),
        QString(),
        QStringLiteral("Audaces fortuna juvat"),
        QStringLiteral("."),
        QStringLiteral(".."),
        QStringLiteral("..."),
    };
}
