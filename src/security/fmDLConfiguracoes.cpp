/*
 * Builds the settings dialog, fills each page from the shared store the first time it is selected,
 * and on OK writes back just what the operator changed. The constructor only creates the widgets;
 * FormCreate then hooks them for change tracking, fills the tree and opens the page last used.
 * Tree and tabs drive each other through their signals, and selecionaPagina does the loading.
 * Edits collect in alterados_, which Grava consults inside the transaction opened by buOKClick.
 * While the dialog is shown the session's CaixaAlta is off, so FormShow must be paired with one
 * run of fecha, from done or from the destructor.
 */
#include "security/fmDLConfiguracoes.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/config/FuncoesEmail.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "security/FuncoesAcentuacao.h"
#include "shell/FuncoesForm.h"
#include "shell/fmProgresso.h"

#include <algorithm>

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QFileInfo>
#include <QtGui/QFocusEvent>
#include <QtGui/QImage>
#include <QtGui/QIntValidator>
#include <QtGui/QPixmap>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeWidget>

using Funcoes::SC_CONFIGURACOES;

namespace {

// Mail addresses and servers are kept in lower case as they are typed.
class MinusculasValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        input = input.toLower();
        return Acceptable;
    }
};

// Returns the pointer it was given, with its own type, so a widget can be created, named and
// assigned in one expression. Names must be Latin-1. Ownership does not change: the widget has no
// parent until a layout or tab takes it.
template <typename W> W *nomeado(W *w, const char *nome)
{
    w->setObjectName(QString::fromLatin1(nome));
    return w;
}

// Four characters make 9999 the largest number of days. There is no validator, so letters can be
// typed; Valida checks the field on OK.
QLineEdit *novoDias(const char *nome)
{
    auto *ed = nomeado(new QLineEdit, nome);
    ed->setMaxLength(4);
    ed->setMaximumWidth(60);
    return ed;
}

} // namespace

// A replaceable function rather than a method, so another chooser can be assigned. The contract is
// a full path, or an empty string when nothing was chosen; the button's handler also accepts an
// empty function and then does nothing.
std::function<QString(QWidget *, const QString &)> T_fmDLConfiguracoes::EscolheImagem =
    [](QWidget *parent, const QString &pasta) {
        QFileDialog dialogo(parent, QStringLiteral("Logotipo"), pasta);
        dialogo.setNameFilters({QStringLiteral("Arquivos de imagem (*.bmp *.jpg *.jpeg)"),
                                QStringLiteral("Todos os arquivos (*.*)")});
        dialogo.setFileMode(QFileDialog::ExistingFile);
        return dialogo.exec() == QDialog::Accepted && !dialogo.selectedFiles().isEmpty() ? dialogo.selectedFiles().first()
                                                                                         : QString();
    };

// No setting is read here. The order of the NovaPagina calls fixes the tab indexes and, with them,
// the order of the entries in the tree.
T_fmDLConfiguracoes::T_fmDLConfiguracoes(QWidget *parent) : T_dl(parent)
{
    setObjectName(QStringLiteral("_fmDLConfiguracoes"));
    setWindowTitle(u8("Configurações"));
    resize(640, 440);

    tvPaginas = nomeado(new QTreeWidget, "tvPaginas");
    tvPaginas->setHeaderHidden(true);
    tvPaginas->setRootIsDecorated(false);
    tvPaginas->setMaximumWidth(170);
    pcConfiguracoes = nomeado(new QTabWidget, "pcConfiguracoes");
    // Installing the layout on pnCampos makes it the parent of the tree and the tabs, which were
    // created without one.
    auto *campos = new QHBoxLayout(pnCampos);
    campos->addWidget(tvPaginas);
    campos->addWidget(pcConfiguracoes, 1);

    // ---- Teclas
    tsTeclas = NovaPagina(QStringLiteral("tsTeclas"), QStringLiteral("Teclas"));
    {
        auto *coluna = new QVBoxLayout(tsTeclas);
        chCaixaAlta = nomeado(new QCheckBox(u8("TODAS AS LETRAS EM &MAIÚSCULO")), "chCaixaAlta");
        chSemAcentuacao = nomeado(new QCheckBox(u8("Nao usar &acentuacao")), "chSemAcentuacao");
        rgEnter = nomeado(new QGroupBox(u8("<Enter>")), "rgEnter");
        rbEnterBotaoPadrao = nomeado(new QRadioButton(u8("&Clique no botão padrão")), "rbEnterBotaoPadrao");
        rbEnterProximoCampo = nomeado(new QRadioButton(u8("Mover para o &próximo campo")), "rbEnterProximoCampo");
        auto *enter = new QVBoxLayout(rgEnter);
        enter->addWidget(rbEnterBotaoPadrao);
        enter->addWidget(rbEnterProximoCampo);
        auto *logo = nomeado(new QGroupBox(u8("Logotipo")), "gbLogotipo");
        auto *grade = new QGridLayout(logo);
        edLogotipo = nomeado(new QLineEdit, "edLogotipo");
        edLogotipo->setMaxLength(255);
        buLogotipo = nomeado(new QPushButton(u8("Logotipo")), "buLogotipo");
        imLogotipo = nomeado(new QLabel, "imLogotipo");
        // The fixed size is also the target mostraLogotipo scales to, so a preview drawn before
        // the page is laid out already has the right measure.
        imLogotipo->setFixedSize(100, 100);
        imLogotipo->setFrameShape(QFrame::Box);
        imLogotipo->setAlignment(Qt::AlignCenter);
        lbLogotipoNota = nomeado(new QLabel(u8("Recomendamos que o arquivo fique numa pasta da rede, nos formatos "
                                               ".jpeg, .jpg ou .bmp, na proporção 1:1 e com 100 x 100 pixels.")),
                                 "lbLogotipoNota");
        lbLogotipoNota->setWordWrap(true);
        grade->addWidget(edLogotipo, 0, 0);
        grade->addWidget(buLogotipo, 0, 1);
        grade->addWidget(imLogotipo, 1, 0, Qt::AlignLeft);
        grade->addWidget(lbLogotipoNota, 1, 1);
        coluna->addWidget(chCaixaAlta);
        coluna->addWidget(chSemAcentuacao);
        coluna->addWidget(rgEnter);
        coluna->addWidget(logo);
        coluna->addStretch(1);
        fm::Handle(buLogotipo, &QPushButton::clicked, this, [this] {
            const QString arquivo = EscolheImagem ? EscolheImagem(this, Funcoes::InfoSessao().PastaDeTrabalho) : QString();
            // A cancelled choice comes back empty and leaves the present path alone; so does a
            // name that is not an existing file.
            if (arquivo.isEmpty() || !QFileInfo(arquivo).isFile()) return;
            // Setting the text fires textChanged, which both redraws the preview and, through
            // Monitora, marks the path as changed. Nothing else is needed here.
            edLogotipo->setText(arquivo);
        });
        // Connected to the text and not to the button, so a path typed by hand is previewed as
        // well, at each keystroke.
        connect(edLogotipo, &QLineEdit::textChanged, this, [this](const QString &t) { mostraLogotipo(t); });
    }

    // ---- E-mail
    tsEmail = NovaPagina(QStringLiteral("tsEmail"), QStringLiteral("E-mail"));
    {
        // One validator serves the three address and server fields. QLineEdit does not own its
        // validator, so the dialog is the parent.
        auto *minusculas = new MinusculasValidator(this);
        auto *coluna = new QVBoxLayout(tsEmail);
        auto *remetente = nomeado(new QGroupBox(u8("Remetente")), "gbRemetente");
        auto *fr = new QFormLayout(remetente);
        edRemetenteNome = nomeado(new QLineEdit, "edRemetenteNome");
        edRemetenteEmail = nomeado(new QLineEdit, "edRemetenteEmail");
        edRemetenteEmail->setValidator(minusculas);
        fr->addRow(u8("Nome:"), edRemetenteNome);
        fr->addRow(u8("E-mail:"), edRemetenteEmail);
        auto *servidor = nomeado(new QGroupBox(u8("Servidor")), "gbServidor");
        auto *fs = new QFormLayout(servidor);
        edServidorSMTP = nomeado(new QLineEdit, "edServidorSMTP");
        edServidorSMTP->setValidator(minusculas);
        // Lets eventFilter see the focus arrive, when an empty server box is given a suggestion.
        edServidorSMTP->installEventFilter(this);
        edServidorPorta = nomeado(new QLineEdit, "edServidorPorta");
        // Limits typing to a port number, but an empty box remains possible, which is why the
        // readers of this field convert and check the text again.
        edServidorPorta->setValidator(new QIntValidator(0, 65535, edServidorPorta));
        edServidorPorta->setMaximumWidth(70);
        edServidorConta = nomeado(new QLineEdit, "edServidorConta");
        edServidorSenha = nomeado(new QLineEdit, "edServidorSenha");
        edServidorSenha->setEchoMode(QLineEdit::Password);
        chServidorAutenticar = nomeado(new QCheckBox(u8("Autenticação de senha de segurança")), "chServidorAutenticar");
        fs->addRow(u8("Saída (SMTP):"), edServidorSMTP);
        fs->addRow(u8("Porta:"), edServidorPorta);
        fs->addRow(u8("Conta:"), edServidorConta);
        fs->addRow(u8("Senha:"), edServidorSenha);
        fs->addRow(QString(), chServidorAutenticar);
        auto *auditoria = nomeado(new QGroupBox(u8("Auditoria")), "gbAuditoria");
        auto *fa = new QFormLayout(auditoria);
        edAuditoriaEmail = nomeado(new QLineEdit, "edAuditoriaEmail");
        edAuditoriaEmail->setValidator(minusculas);
        fa->addRow(u8("E-mail:"), edAuditoriaEmail);
        buTestar = nomeado(new QPushButton(u8("Testar")), "buTestar");
        coluna->addWidget(remetente);
        coluna->addWidget(servidor);
        coluna->addWidget(auditoria);
        coluna->addWidget(buTestar, 0, Qt::AlignRight);
        coluna->addStretch(1);
        fm::Handle(buTestar, &QPushButton::clicked, this, [this] { testaEmail(); });
    }

    // ---- Segurança
    tsSeguranca = NovaPagina(QStringLiteral("tsSeguranca"), u8("Segurança"));
    {
        auto *coluna = new QVBoxLayout(tsSeguranca);
        auto *bloqueios = nomeado(new QGroupBox(u8("Bloquear datas retroativas")), "gbBloqueios");
        auto *grade = new QGridLayout(bloqueios);
        // Each lock is shown as three controls, a tick, a number of days and a tick for
        // administrators, but stored as one signed number; ValorDoBloqueio packs it and
        // CarregaPagina unpacks it.
        chBloquearLancamentos = nomeado(new QCheckBox(u8("Lançamentos até")), "chBloquearLancamentos");
        edBloquearLancamentos = novoDias("edBloquearLancamentos");
        chBloquearLancamentosAdm = nomeado(new QCheckBox(u8("Inclusive p/ administradores")), "chBloquearLancamentosAdm");
        chBloquearRelatorios = nomeado(new QCheckBox(u8("Relatórios até")), "chBloquearRelatorios");
        edBloquearRelatorios = novoDias("edBloquearRelatorios");
        chBloquearRelatoriosAdm = nomeado(new QCheckBox(u8("Inclusive p/ administradores")), "chBloquearRelatoriosAdm");
        grade->addWidget(chBloquearLancamentos, 0, 0);
        grade->addWidget(edBloquearLancamentos, 0, 1);
        grade->addWidget(new QLabel(u8("dias")), 0, 2);
        grade->addWidget(chBloquearLancamentosAdm, 0, 3);
        grade->addWidget(chBloquearRelatorios, 1, 0);
        grade->addWidget(edBloquearRelatorios, 1, 1);
        grade->addWidget(new QLabel(u8("dias")), 1, 2);
        grade->addWidget(chBloquearRelatoriosAdm, 1, 3);
        chAuditarRelatorios = nomeado(new QCheckBox(u8("Auditar relatórios")), "chAuditarRelatorios");
        coluna->addWidget(bloqueios);
        coluna->addWidget(chAuditarRelatorios);
        coluna->addStretch(1);
    }
}

// Covers a dialog destroyed without passing through done, so the session gets its upper-case flag
// back. The child widgets still exist at this point, since the base destructor deletes them later,
// and fecha can read the current page.
T_fmDLConfiguracoes::~T_fmDLConfiguracoes()
{
    if (mostrado_ && !fechado_) fecha();
}

// The tab widget becomes the owner of the page. Pages have to be added before FormCreate, which
// hooks their controls and lists them in the tree once.
QWidget *T_fmDLConfiguracoes::NovaPagina(const QString &Nome, const QString &Titulo)
{
    auto *pagina = new QWidget;
    pagina->setObjectName(Nome);
    pcConfiguracoes->addTab(pagina, Titulo);
    return pagina;
}

// Records the widget itself at its first change, and nothing about its old value: a text changed
// and then typed back still counts as changed and is written. The search is recursive, so controls
// inside group boxes are found too.
void T_fmDLConfiguracoes::Monitora(QWidget *Container)
{
    // Makes one slot per widget. The pointer is captured by value because the slot outlives this
    // call.
    const auto marca = [this](QWidget *w) {
        return [this, w] {
            if (!Carregando) alterados_.insert(w);
        };
    };
    for (QWidget *w : Container->findChildren<QWidget *>()) {
        // A combo box or a spin box has a line edit inside it. That inner edit is skipped because
        // callers ask about the outer control, not about a child they never see.
        if (auto *e = qobject_cast<QLineEdit *>(w); e && !qobject_cast<QComboBox *>(w->parentWidget())
                 && !qobject_cast<QAbstractSpinBox *>(w->parentWidget()))
            connect(e, &QLineEdit::textChanged, this, marca(w));
        else if (auto *b = qobject_cast<QAbstractButton *>(w); b && b->isCheckable())
            connect(b, &QAbstractButton::toggled, this, marca(w));
        else if (auto *c = qobject_cast<QComboBox *>(w))
            connect(c, &QComboBox::currentIndexChanged, this, marca(w));
        else if (auto *d = qobject_cast<QDateTimeEdit *>(w))
            connect(d, &QDateTimeEdit::dateTimeChanged, this, marca(w));
        else if (auto *t = qobject_cast<QTableWidget *>(w))
            connect(t, &QTableWidget::itemChanged, this, marca(w));
    }
}

// The order matters: session values are copied first, the controls are hooked next, and a page is
// selected last, because selecting it loads it.
void T_fmDLConfiguracoes::FormCreate()
{
    T_dl::FormCreate();
    const Funcoes::TInfoSessao &sessao = Funcoes::InfoSessao();
    // Copied before FormShow turns the session flag off. The final value starts equal to the
    // initial one, so closing without saving restores what was there.
    caixaAltaInicial_ = caixaAltaFinal_ = sessao.CaixaAlta;
    semAcentuacaoInicial_ = sessao.SemAcentuacao;
    Monitora(pcConfiguracoes);

    // The tree takes the visible pages in their order; the tabs themselves are not shown.
    for (int i = 0; i < pcConfiguracoes->count(); ++i) {
        // A hidden page gets no tree entry, so tree rows and tab indexes can differ: with tab 1 of
        // three hidden, row 1 stands for tab 2. The item therefore carries its tab index, and
        // paginasDaArvore_ maps rows to pages.
        if (!pcConfiguracoes->isTabVisible(i)) continue;
        auto *item = new QTreeWidgetItem(tvPaginas, {pcConfiguracoes->tabText(i).remove(u'&')});
        item->setData(0, Qt::UserRole, i);
        paginasDaArvore_ << pcConfiguracoes->widget(i);
    }
    pcConfiguracoes->tabBar()->hide();
    // A click in the tree changes the tab, whose signal calls selecionaPagina, which selects the
    // tree item in turn. The circle ends there because neither side signals when its current entry
    // stays the same.
    connect(tvPaginas, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item) pcConfiguracoes->setCurrentIndex(item->data(0, Qt::UserRole).toInt());
    });
    fm::Handle(pcConfiguracoes, &QTabWidget::currentChanged, this, [this](int i) { selecionaPagina(i); });

    // The remembered number is a tree row, not a tab index. A row that no longer exists, such as 5
    // when there are three entries, falls back to the first.
    int no = ReadFormConfig(pcConfiguracoes->objectName(), 0);
    if (no < 0 || no >= paginasDaArvore_.size()) no = 0;
    if (paginasDaArvore_.isEmpty()) return;
    const int indice = pcConfiguracoes->indexOf(paginasDaArvore_[no]);
    // Setting the index that is already current emits no signal, and the first tab added is
    // current from the start. Without the direct call in the other branch that page would stay
    // unloaded.
    if (pcConfiguracoes->currentIndex() != indice) pcConfiguracoes->setCurrentIndex(indice);
    else selecionaPagina(indice);
}

// Only the first showing acts.
void T_fmDLConfiguracoes::FormShow()
{
    T_dl::FormShow();
    if (mostrado_) return;
    // From here on done and the destructor know there is a session flag to put back.
    mostrado_ = true;
    // Typing in the dialog keeps the case the operator types.
    Funcoes::InfoSessao().CaixaAlta = false;
}

// Reached from the tab signal and directly from FormCreate. It brings the tree into step with the
// tab and loads the page if this is its first visit, so going back to a page keeps edits not yet
// saved.
void T_fmDLConfiguracoes::selecionaPagina(int indice)
{
    QWidget *pagina = pcConfiguracoes->widget(indice);
    const int no = int(paginasDaArvore_.indexOf(pagina));
    if (no >= 0 && tvPaginas->currentItem() != tvPaginas->topLevelItem(no)) tvPaginas->setCurrentItem(tvPaginas->topLevelItem(no));
    if (!pagina || carregadas_.contains(pagina)) return;
    carregadas_.insert(pagina);
    // Filling the controls fires the same signals as typing; while this is set, Monitora's slots
    // ignore them.
    Carregando = true;
    try {
        CarregaPagina(pagina);
    } catch (...) {
        // The flag must be lowered on failure too, otherwise later edits would go unrecorded and
        // OK would not write them.
        Carregando = false;
        throw;
    }
    Carregando = false;
}

// Goes through the tree, so the tab change and the loading follow from the signals. A page hidden
// when the tree was built is ignored.
void T_fmDLConfiguracoes::MostraPagina(QWidget *Pagina)
{
    const int no = int(paginasDaArvore_.indexOf(Pagina));
    if (no >= 0) tvPaginas->setCurrentItem(tvPaginas->topLevelItem(no));
}

// The size of the number is the days and its sign says whether administrators are included: 30
// days gives 30, or -30 with administrators, and an unticked lock gives 0. qAbs keeps a negative
// entry from changing that meaning.
int T_fmDLConfiguracoes::ValorDoBloqueio(bool Bloquear, int Dias, bool Administradores)
{
    if (!Bloquear) return 0;
    return Administradores ? -qAbs(Dias) : qAbs(Dias);
}

QString T_fmDLConfiguracoes::ServidorSugerido(const QString &Email)
{
    const qsizetype arroba = Email.indexOf(u'@');
    return QStringLiteral("smtp.") + (arroba < 0 ? QString() : Email.mid(arroba + 1));
}

void T_fmDLConfiguracoes::mostraLogotipo(const QString &Caminho)
{
    // Quotes are dropped here as they are in Grava, so a path pasted in quotes previews the same
    // file that will be stored.
    const QString arquivo = QString(Caminho).remove(u'"');
    QImage imagem;
    if (!arquivo.isEmpty() && QFileInfo(arquivo).isFile()) imagem.load(arquivo);
    // An empty path, a missing file and a file that is not a readable image all end here, with the
    // old preview removed.
    if (imagem.isNull()) {
        imLogotipo->clear();
        return;
    }
    // The proportion is kept within the 100 x 100 box: a 400 x 200 picture is drawn at 100 x 50
    // and centred by the label.
    imLogotipo->setPixmap(QPixmap::fromImage(imagem.scaled(imLogotipo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// Expects Carregando to be set by the caller, since every assignment below would otherwise count
// as an edit. A page it does not know is left as it is.
void T_fmDLConfiguracoes::CarregaPagina(QWidget *Pagina)
{
    const Funcoes::TInfoSessao &sessao = Funcoes::InfoSessao();
    if (Pagina == tsTeclas) {
        // Uses the copy taken in FormCreate: once the dialog is shown the session flag is false,
        // and a page first opened later would show the wrong state.
        chCaixaAlta->setChecked(caixaAltaInicial_);
        chSemAcentuacao->setChecked(sessao.SemAcentuacao);
        (sessao.Enter ? rbEnterProximoCampo : rbEnterBotaoPadrao)->setChecked(true);
        edLogotipo->setText(Funcoes::ReadSystemConfig(0, SC_CONFIGURACOES, QStringLiteral("Logotipo\\Caminho"), QString()));
        // Called directly because setText emits nothing when the text is the same as before.
        mostraLogotipo(edLogotipo->text());
    } else if (Pagina == tsEmail) {
        // A fresh installation offers no account: nothing is stored until it is filled in.
        const bool guardado =
            !Funcoes::ReadSystemConfig(0, SC_CONFIGURACOES, QStringLiteral("EMAIL"), QString()).isEmpty();
        Funcoes::TEMail_Sender s;
        if (guardado) Funcoes::Default_Email(s);
        edRemetenteNome->setText(s.Remetente_Nome);
        edRemetenteEmail->setText(s.Remetente_Email);
        edServidorSMTP->setText(s.Servidor_SMTP);
        // Without a stored account the box stays blank instead of showing a default port.
        edServidorPorta->setText(guardado ? QString::number(s.Servidor_SMTP_Porta) : QString());
        edServidorConta->setText(s.Servidor_Conta);
        // The stored password is not put on screen, so an empty box has to mean "unchanged" when
        // the fields are read back.
        edServidorSenha->clear();
        chServidorAutenticar->setChecked(s.Servidor_Autenticar);
        edAuditoriaEmail->setText(s.Auditoria_Email);
        // The password is remembered together with the server and account it belongs to;
        // testaEmail and Grava compare both before using it again.
        senhaGuardada_ = s.Servidor_Senha;
        servidorGuardado_ = s.Servidor_SMTP;
        contaGuardada_ = s.Servidor_Conta;
    } else if (Pagina == tsSeguranca) {
        // The reverse of ValorDoBloqueio: -15 gives a ticked lock, 15 days and administrators
        // included, while 0 leaves both boxes unticked.
        const auto bloqueio = [](const char *chave, QCheckBox *ch, QLineEdit *ed, QCheckBox *adm) {
            const int v = Funcoes::ReadSystemConfig(0, SC_CONFIGURACOES, u8(chave), 0);
            ch->setChecked(v != 0);
            ed->setText(QString::number(qAbs(v)));
            adm->setChecked(v < 0);
        };
        bloqueio("BloquearLançamentos", chBloquearLancamentos, edBloquearLancamentos, chBloquearLancamentosAdm);
        bloqueio("BloquearRelatórios", chBloquearRelatorios, edBloquearRelatorios, chBloquearRelatoriosAdm);
        chAuditarRelatorios->setChecked(
            Funcoes::ReadSystemConfig(0, SC_CONFIGURACOES, u8("Relatórios\\Auditar"), false));
    }
}

// The event is passed on to the base class in either case, so the box still receives its focus
// normally.
bool T_fmDLConfiguracoes::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edServidorSMTP && event->type() == QEvent::FocusIn && edServidorSMTP->text().isEmpty()) {
        // Offered only while the box is empty, so a server already typed is never replaced. Since
        // Carregando is off, the suggestion counts as an edit and is saved on OK.
        edServidorSMTP->setText(ServidorSugerido(edRemetenteEmail->text().trimmed()));
        // The cursor goes to the end so that typing continues the suggestion.
        edServidorSMTP->setCursorPosition(int(edServidorSMTP->text().size()));
    }
    return T_dl::eventFilter(watched, event);
}

// Sends with the values on the screen, saved or not, and stores nothing; the operator can try an
// account before pressing OK.
void T_fmDLConfiguracoes::testaEmail()
{
    Funcoes::TEMail_Sender s;
    s.Remetente_Nome = edRemetenteNome->text();
    s.Remetente_Email = edRemetenteEmail->text().trimmed();
    s.Servidor_SMTP = edServidorSMTP->text().trimmed();
    bool numero = false;
    const int porta = edServidorPorta->text().trimmed().toInt(&numero);
    // Blank or out-of-range text becomes port 0, and "587" becomes 587. The range is checked
    // before the narrowing, because 65536 would otherwise wrap round to 0.
    s.Servidor_SMTP_Porta = numero && porta >= 0 && porta <= 65535 ? quint16(porta) : quint16(0);
    s.Servidor_Conta = edServidorConta->text();
    s.Servidor_Senha = edServidorSenha->text();
    // The same rule as in Grava, so the test uses the password that saving would keep. Both places
    // must change together.
    if (s.Servidor_Senha.isEmpty() && s.Servidor_SMTP.compare(servidorGuardado_, Qt::CaseInsensitive) == 0
        && s.Servidor_Conta == contaGuardada_)
        s.Servidor_Senha = senhaGuardada_;
    s.Servidor_Autenticar = chServidorAutenticar->isChecked();
    s.Auditoria_Email = edAuditoriaEmail->text().trimmed();
    s.Configurado = !s.Remetente_Email.isEmpty() && !s.Servidor_SMTP.isEmpty();
    // The audit address, when there is one, is added as a second recipient, which lets one test
    // message check both.
    const QString para = s.Auditoria_Email.isEmpty() ? s.Remetente_Email : s.Remetente_Email + QStringLiteral(", ") + s.Auditoria_Email;
    const QString corpo = QStringLiteral("Em: ") + Funcoes::InfoSessao().NomeDaRede + u8(" às ")
                        + QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm"));
    QString status;
    // A failure was already told by the sender, with each reason; success is told here.
    if (FuncoesEmail::Send_Mail(s, para, QStringLiteral("Teste de mensagem"), QString(), corpo, status))
        Funcoes::Mensagem(status);
}

// Runs before anything is written. A lock that is not ticked is skipped, because Grava stores 0
// for it whatever its days box contains.
void T_fmDLConfiguracoes::Valida()
{
    // A page never opened has empty boxes that say nothing about the stored values, and nothing of
    // it will be written.
    if (!Carregada(tsSeguranca)) return;
    if (chBloquearLancamentos->isChecked())
        FuncoesForm::ValidateCtrl(edBloquearLancamentos, QStringLiteral("Dias"), Funcoes::varInteger);
    if (chBloquearRelatorios->isChecked())
        FuncoesForm::ValidateCtrl(edBloquearRelatorios, QStringLiteral("Dias"), Funcoes::varInteger);
}

// Must run inside the caller's transaction. Untouched settings are not rewritten, so a value
// changed elsewhere since the page was loaded is not overwritten with the older one.
void T_fmDLConfiguracoes::Grava()
{
    // The generic parameter lets text, booleans and integers each reach WriteSystemConfig with
    // their own type. The key goes through u8 because some keys have accents.
    const auto escreve = [](const char *chave, const auto &valor) {
        Funcoes::WriteSystemConfig(0, SC_CONFIGURACOES, u8(chave), valor);
    };
    if (Alterado(edLogotipo)) escreve("Logotipo\\Caminho", edLogotipo->text().remove(u'"'));
    if (Alterado(chSemAcentuacao)) escreve("SemAcentuacao", chSemAcentuacao->isChecked());
    if (Alterado(chCaixaAlta)) escreve("CaixaAlta", chCaixaAlta->isChecked());
    if (Alterado(rbEnterBotaoPadrao) || Alterado(rbEnterProximoCampo))
        escreve("Enter", rbEnterProximoCampo->isChecked() ? 1 : 0);

    if (Carregada(tsEmail)) {
        const QList<const QWidget *> controles{edRemetenteNome, edRemetenteEmail, edServidorSMTP, edServidorPorta,
                                               edServidorConta, edServidorSenha, chServidorAutenticar, edAuditoriaEmail};
        // The account is saved as one record, so a change in any of the eight controls writes them
        // all.
        if (std::any_of(controles.begin(), controles.end(), [this](const QWidget *w) { return Alterado(w); })) {
            Funcoes::TEMail_Sender s;
            s.Remetente_Nome = edRemetenteNome->text();
            s.Remetente_Email = edRemetenteEmail->text().trimmed();
            s.Servidor_SMTP = edServidorSMTP->text().trimmed();
            bool numero = false;
            const int porta = edServidorPorta->text().trimmed().toInt(&numero);
            s.Servidor_SMTP_Porta = numero && porta >= 0 && porta <= 65535 ? quint16(porta) : quint16(0);
            s.Servidor_Conta = edServidorConta->text();
            s.Servidor_Senha = edServidorSenha->text();
            // An empty box keeps the stored password, but only for the server and account it
            // was given for: it never follows the settings to another server.
            if (s.Servidor_Senha.isEmpty() && s.Servidor_SMTP.compare(servidorGuardado_, Qt::CaseInsensitive) == 0
                && s.Servidor_Conta == contaGuardada_)
                s.Servidor_Senha = senhaGuardada_;
            s.Servidor_Autenticar = chServidorAutenticar->isChecked();
            s.Auditoria_Email = edAuditoriaEmail->text().trimmed();
            Funcoes::Grava_Email(s);
        }
    }

    if (Carregada(tsSeguranca)) {
        const auto bloqueio = [&](const char *chave, QCheckBox *ch, QLineEdit *ed, QCheckBox *adm) {
            // Three controls share one stored number, so a change in any of them rebuilds it:
            // ticking administrators on a 30-day lock turns 30 into -30.
            if (!Alterado(ch) && !Alterado(ed) && !Alterado(adm)) return;
            // The days are read by the rules of the current locale. An unticked lock does not look
            // at the text at all.
            const int dias = ch->isChecked() ? QLocale().toInt(ed->text().trimmed()) : 0;
            escreve(chave, ValorDoBloqueio(ch->isChecked(), dias, adm->isChecked()));
        };
        bloqueio("BloquearLançamentos", chBloquearLancamentos, edBloquearLancamentos, chBloquearLancamentosAdm);
        bloqueio("BloquearRelatórios", chBloquearRelatorios, edBloquearRelatorios, chBloquearRelatoriosAdm);
        if (Alterado(chAuditarRelatorios)) escreve("Relatórios\\Auditar", chAuditarRelatorios->isChecked());
    }
}

// Each step is a condition for the next: an exception in checking, in removing the accents or in
// saving leaves before the session is touched and before the base class closes the dialog.
void T_fmDLConfiguracoes::buOKClick()
{
    // Takes the focus from the field being edited, so that its edit is finished before the values
    // are read.
    buOK->setFocus();
    Valida();

    // The accents go first, in a transaction of their own that the operator confirms: when he
    // cancels or says no, nothing at all is saved and the dialog stays open.
    if (Carregada(tsTeclas) && Alterado(chSemAcentuacao) && chSemAcentuacao->isChecked() && !semAcentuacaoInicial_) {
        // Stays false if EliminaAcentuacao throws, and otherwise receives its answer on whether
        // the change was written.
        bool gravou = false;
        try {
            gravou = FuncoesAcentuacao::EliminaAcentuacao(
                [this](const QString &texto, int posicao, int maximo) {
                    return fmProgresso::Progresso(this, posicao, maximo, texto);
                },
                [] {
                    // Called before the question is asked, and again on the exception path and
                    // after a normal return, so each way out goes through it.
                    fmProgresso::Progresso();
                    return Funcoes::Confirma(FuncoesAcentuacao::PerguntaDeGravacao);
                });
        } catch (...) {
            fmProgresso::Progresso();
            throw;
        }
        fmProgresso::Progresso();
        // Leaves before the settings transaction is opened, so a refusal here also holds back the
        // changes made on the other pages.
        if (!gravou) throw EAbort();
        // The accents are already gone. If saving fails below and the operator presses OK again,
        // this keeps the removal from running a second time.
        semAcentuacaoInicial_ = true;
    }

    DataBase::AssertTransaction();
    {
        // The block limits the life of the transaction object. If Grava throws, Commit is skipped
        // and so is everything below it.
        DataBase::TTransacao transacao;
        Grava();
        transacao.Commit();
    }

    // The running program follows at once; the upper-case flag when the dialog closes.
    Funcoes::TInfoSessao &sessao = Funcoes::InfoSessao();
    // The session is updated only after Commit, so the running program does not take on a setting
    // that failed to be stored.
    if (Alterado(chSemAcentuacao)) sessao.SemAcentuacao = chSemAcentuacao->isChecked();
    if (Alterado(rbEnterBotaoPadrao) || Alterado(rbEnterProximoCampo)) sessao.Enter = rbEnterProximoCampo->isChecked();
    if (Alterado(chCaixaAlta)) caixaAltaFinal_ = chCaixaAlta->isChecked();
    // The logo is handled only when its path was changed, and after the new path has been stored.
    if (Alterado(edLogotipo)) Funcoes::LogoFileName(true);
    Funcoes::ResetConfig();
    // Last, because closing leads to fecha, which copies caixaAltaFinal_ into the session; the new
    // choice must be there by then.
    T_dl::buOKClick();
}

// The counterpart of FormShow. Both callers test mostrado_ and fechado_ first, so it runs at most
// once, and not for a dialog that was never shown.
void T_fmDLConfiguracoes::fecha()
{
    fechado_ = true;
    const int no = int(paginasDaArvore_.indexOf(pcConfiguracoes->currentWidget()));
    // Stores the tree row, as FormCreate expects to read it. A current page without a tree entry
    // is stored as 0.
    WriteFormConfig(pcConfiguracoes->objectName(), no < 0 ? 0 : no);
    // After a cancel this is still the value found at the start; after a successful OK it is the
    // operator's new choice.
    Funcoes::InfoSessao().CaixaAlta = caixaAltaFinal_;
}

// QDialog brings both accept and reject here, so OK and cancel restore the flag alike. It happens
// before the base call, so code waiting for the dialog to end already finds the session restored.
void T_fmDLConfiguracoes::done(int result)
{
    if (mostrado_ && !fechado_) fecha();
    T_dl::done(result);
}
