// The report manager's window. Its rules (who sees what, parametros.ini, loading a definition,
// deleting a report) are the routines of fmRptManager.cpp; this file only shows them.
#include "shell/relatorios/fmRptManager.h"

#include "core/config/FuncoesArquivos.h"
#include "core/db/Conexao.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"
#include "shell/DataBaseForm.h"
#include "shell/fm.h"
#include "shell/relatorios/UFormSearch.h"
#include "shell/relatorios/fmPreviewRelatorio.h"
#include "shell/relatorios/fmRptNovoParametro.h"
#include "shell/relatorios/fmRptNovoRelatorio.h"
#include "shell/relatorios/fmRptOrderParam.h"
#include "shell/relatorios/fmRptPermissoes.h"
#include "shell/relatorios/funcoes2.h"

#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

namespace fmRptManager {

// The first entry is the kind preset for the dialog. btnVisualizarClick takes the extension from
// what follows "*." less the final parenthesis, so an entry must hold a single pattern and end
// with ")".
QStringList ExportFilters()
{
    return {QStringLiteral("Documento PDF (*.pdf)"), QStringLiteral("Valores separados por vírgula (*.csv)"),
            QStringLiteral("Planilha Excel (*.xlsx)")};
}

// The filter goes in as the one preselected and comes back as the one the operator chose.
std::function<QString(QWidget *, const QString &, QString &)> ExportDialog = [](QWidget *parent, const QString &suggested,
                                                                                QString &filter) {
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Exportar o relatório"), suggested,
                                        ExportFilters().join(QStringLiteral(";;")), &filter);
};

} // namespace fmRptManager

using namespace fmRptManager;

namespace {

const QString kNenhum = QStringLiteral("Nenhum relatório selecionado.");


// The second format accepts days and months without a leading zero, such as 5/3/2024. A date that
// does not exist, such as 31/02/2024, passes neither and gives a null date.
QDate data(const QString &texto)
{
    for (const char *formato : {"dd/MM/yyyy", "d/M/yyyy"}) {
        const QDate d = QDate::fromString(texto.trimmed(), QLatin1String(formato));
        if (d.isValid()) return d;
    }
    return {};
}

// The last format lets the seconds be left out: "14:30" is read as 14:30:00. A text that fits none
// of the three gives a null time.
QTime hora(const QString &texto)
{
    for (const char *formato : {"hh:mm:ss", "h:m:s", "hh:mm"}) {
        const QTime t = QTime::fromString(texto.trimmed(), QLatin1String(formato));
        if (t.isValid()) return t;
    }
    return {};
}

// Text as a value of the type: Null when it is empty or does not convert (ok false then,
// unless it was empty).
QVariant tipado(TTipoParametro tipo, const QString &texto, bool *ok = nullptr)
{
    if (ok) *ok = true;
    const QString t = texto.trimmed();
    const QVariant nulo = Funcoes::VarNull();
    auto falha = [&] {
        if (ok) *ok = false;
        return nulo;
    };
    switch (tipo) {
    case tpInteiro: {
        if (t.isEmpty()) return nulo;
        bool n = false;
        // The user's locale is tried before the plain form, so where "." groups thousands "1.234"
        // is 1234. Text the locale refuses gets a second chance as plain digits.
        const qlonglong v = QLocale().toLongLong(t, &n);
        if (n) return v;
        const qlonglong c = t.toLongLong(&n);
        return n ? QVariant(c) : falha();
    }
    case tpReal: {
        if (t.isEmpty()) return nulo;
        bool n = false;
        const double v = QLocale().toDouble(t, &n);
        if (n) return v;
        // A decimal point is accepted as a fallback when the locale does not take the text. The
        // locale keeps precedence, so with "." as the thousands separator "1.234" is 1234 and not
        // 1.234.
        const double c = QLocale::c().toDouble(t, &n);
        return n ? QVariant(c) : falha();
    }
    case tpData: {
        // an empty masked editor reads "//"
        if (t.isEmpty() || t == u"//") return nulo;
        const QDate d = data(t);
        return d.isValid() ? QVariant::fromValue(TDateTime::fromDate(d)) : falha();
    }
    case tpHora: {
        if (t.isEmpty() || t == u"::") return nulo;
        const QTime h = hora(t);
        return h.isValid() ? QVariant::fromValue(TDateTime::fromTime(h)) : falha();
    }
    case tpDataHora: {
        if (t.isEmpty() || t == u"// ::") return nulo;
        // The first blank separates date from time. A date alone counts as midnight, but a blank
        // followed by an unreadable time makes the whole text fail.
        const qsizetype espaco = t.indexOf(u' ');
        const QDate d = data(espaco < 0 ? t : t.left(espaco));
        const QTime h = espaco < 0 ? QTime(0, 0) : hora(t.mid(espaco + 1));
        return d.isValid() && h.isValid() ? QVariant::fromValue(TDateTime::fromQDateTime(QDateTime(d, h))) : falha();
    }
    case tpSimNao: {
        const QString l = t.toLower();
        if (l.isEmpty()) return nulo;
        for (const char *s : {"true", "t", "1", "s", "sim", "y", "yes"})
            if (l == QLatin1String(s)) return true;
        // Read as UTF-8 and not as Latin-1 like the list above, because "não" has a letter outside
        // ASCII.
        for (const char *s : {"false", "f", "0", "n", "não", "nao", "no"})
            if (l == QString::fromUtf8(s)) return false;
        return falha();
    }
    default:
        // Text, look-up, hidden and unknown types keep the text as typed, outer blanks included; a
        // text of blanks alone is Null.
        return t.isEmpty() ? nulo : QVariant(texto);
    }
}

// A value as its field shows it (and as it is stored as the parameter's default).
QString comoTexto(TTipoParametro tipo, const QVariant &v)
{
    if (!v.isValid() || v.isNull()) return {};
    switch (tipo) {
    case tpInteiro: return QString::number(v.toLongLong());
    case tpReal: {
        // as the field shows it: no thousands separator
        QLocale l;
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        return l.toString(v.toDouble(), 'g', 15);
    }
    case tpData: return v.value<TDateTime>().toQDateTime().date().toString(QStringLiteral("dd/MM/yyyy"));
    case tpHora: return v.value<TDateTime>().toQDateTime().time().toString(QStringLiteral("hh:mm:ss"));
    case tpDataHora: return v.value<TDateTime>().toQDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    case tpSimNao: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: return v.toString();
    }
}

// Names of report parameters are compared ignoring case: one entry per name.
void poeValor(QMap<QString, QVariant> &valores, const QString &nome, const QVariant &valor)
{
    // QMap tells keys apart by case, so "Data" and "DATA" would be two entries. Each spelling
    // already present is removed first, and the name given last is the one kept.
    for (auto it = valores.begin(); it != valores.end();)
        it = it.key().compare(nome, Qt::CaseInsensitive) == 0 ? valores.erase(it) : std::next(it);
    valores.insert(nome, valor);
}

// Empty when the line has no "=" or begins with it, the same lines linhaDe passes over.
QString nomeDaLinha(const QString &linha)
{
    const qsizetype eq = linha.indexOf(u'=');
    return eq > 0 ? linha.left(eq).trimmed() : QString();
}

// Whether a parameter carries a value at all. A fixed one does whatever its type, and a hidden one
// does too; an unknown type that is not fixed has just its label and is left out of running,
// storing and look-ups.
bool temCampo(TTipoParametro tipo, bool fixo) { return fixo || tipo != tpDesconhecido; }

} // namespace

void T_fmRptManager::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (maximizada_) return;
    // Set before maximising, so a show event caused by that does not come back here, and a later
    // show keeps the size the user chose.
    maximizada_ = true;
    // Inside the document area the frame is the QMdiSubWindow around this widget, so that is what
    // must be maximised; a free-standing window changes its own state.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) sub->showMaximized();
    else if (isWindow()) setWindowState(windowState() | Qt::WindowMaximized);
}

T_fmRptManager::T_fmRptManager(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fmRptManager"));
    setWindowTitle(QStringLiteral("Relatórios"));
    // Closing frees the object, so it has to be created with new, and a pointer to it is not valid
    // after the close.
    setAttribute(Qt::WA_DeleteOnClose);

    tree = new QTreeWidget;
    tree->setObjectName(QStringLiteral("tree"));
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setMouseTracking(true);   // hot tracking
    tree->setContextMenuPolicy(Qt::CustomContextMenu);

    pnPrincipal = new QWidget;
    pnPrincipal->setObjectName(QStringLiteral("pnPrincipal"));
    pnPrincipal->setFixedWidth(270);
    jvlbTitulo = new QLabel(QStringLiteral("Gerenciador de Relatórios"));
    jvlbTitulo->setObjectName(QStringLiteral("jvlbTitulo"));
    jvlbTitulo->setWordWrap(true);
    jvlbTitulo->setStyleSheet(QStringLiteral(
        "QLabel { font-weight: bold; padding: 4px; color: white;"
        " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #1f3b73, stop:1 #8fa8d8); }"));
    ScrollBox1 = new QScrollArea;
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setWidgetResizable(false);
    pnParametros = new QWidget;
    pnParametros->setObjectName(QStringLiteral("pnParametros"));
    pnParametros->resize(262, 6);
    ScrollBox1->setWidget(pnParametros);
    btnVisualizar = new QPushButton(QStringLiteral("&Visualizar"));
    btnVisualizar->setObjectName(QStringLiteral("btnVisualizar"));
    btnImprimir = new QPushButton(QStringLiteral("&Imprimir"));
    btnImprimir->setObjectName(QStringLiteral("btnImprimir"));
    btnExportar = new QPushButton(QStringLiteral("&Exportar"));
    btnExportar->setObjectName(QStringLiteral("btnExportar"));
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(btnVisualizar);
    botoes->addWidget(btnImprimir);
    botoes->addWidget(btnExportar);
    auto *principal = new QVBoxLayout(pnPrincipal);
    principal->setContentsMargins(0, 0, 0, 0);
    principal->addWidget(jvlbTitulo);
    principal->addWidget(ScrollBox1, 1);
    principal->addLayout(botoes);

    sb = new QStatusBar;
    sb->setObjectName(QStringLiteral("sb"));
    sb->setSizeGripEnabled(false);
    sbTexto = new QLabel(kNenhum);
    sbTexto->setObjectName(QStringLiteral("sbTexto"));
    sb->addWidget(sbTexto, 1);

    auto *meio = new QHBoxLayout;
    meio->setContentsMargins(0, 0, 0, 0);
    meio->addWidget(tree, 1);
    meio->addWidget(pnPrincipal);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(meio, 1);
    layout->addWidget(sb);
    pnPrincipal->hide();

    treeMenu = new QMenu(this);
    treeMenu->setObjectName(QStringLiteral("treeMenu"));
    // Creates an item of the pop-up menu and ties it to a member function, keeping the caption,
    // the object name and the action together in one call.
    auto item = [this](const char *nome, const QString &texto, void (T_fmRptManager::*acao)()) {
        QAction *a = treeMenu->addAction(texto);
        a->setObjectName(QLatin1String(nome));
        fm::Handle(a, &QAction::triggered, this, [this, acao] { (this->*acao)(); });
        return a;
    };
    auto separador = [this](const char *nome) {
        QAction *a = treeMenu->addSeparator();
        a->setObjectName(QLatin1String(nome));
        return a;
    };
    NovoRelatorio = item("NovoRelatorio", QStringLiteral("&Novo relatório"), &T_fmRptManager::NovoRelatorioClick);
    EditarRelatorio = item("EditarRelatorio", QStringLiteral("&Editar relatório"), &T_fmRptManager::EditarRelatorioClick);
    ExcluirRelatorio = item("ExcluirRelatorio", QStringLiteral("E&xcluir relatório"), &T_fmRptManager::ExcluirRelatorioClick);
    N1 = separador("N1");
    NovoParametro = item("NovoParametro", QStringLiteral("&Novo parâmetro"), &T_fmRptManager::NovoParametroClick);
    EditarParametro = item("EditarParametro", QStringLiteral("&Editar parâmetro"), &T_fmRptManager::EditarParametroClick);
    ExcluirParametro = item("ExcluirParametro", QStringLiteral("E&xcluir parâmetro"), &T_fmRptManager::ExcluirParametroClick);
    OrdenarParametros = item("OrdenarParametros", QStringLiteral("&Ordenar Parâmetros"), &T_fmRptManager::OrdenarParametrosClick);
    N2 = separador("N2");
    Permissoes = item("Permissoes", QStringLiteral("&Permissões"), &T_fmRptManager::PermissoesClick);

    fm::Handle(tree, &QTreeWidget::currentItemChanged, this, [this] { treeChange(); });
    fm::Handle(tree, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // Sets which items are visible, so it must run before the loop. The menu opens at the
        // first visible item that is not a separator; for a user who is not an administrator none
        // is visible and nothing opens.
        treeMenuPopup();
        for (QAction *a : treeMenu->actions())
            if (a->isVisible() && !a->isSeparator()) {
                treeMenu->popup(tree->viewport()->mapToGlobal(pos));
                return;
            }
    });
    for (QPushButton *b : {btnVisualizar, btnImprimir, btnExportar})
        fm::Handle(b, &QPushButton::clicked, this, [this, b] { btnVisualizarClick(b); });

    resize(800, 560);
    // Comes last because it fills the tree and sets the labels, panel and buttons created above.
    FormCreate();
}

// Defined here, where the types held by the unique_ptr members are complete. Members go in reverse
// order of declaration, so the report is destroyed before the read-only connection it was opened
// on.
T_fmRptManager::~T_fmRptManager() = default;

// Serves both the first opening and each later refresh, including the one an editor dialog asks
// for through its callback. The order matters: the read-only connection must exist before the
// master group is read, because that value may be a "$" query, and the master group before the
// list of reports that depends on it.
void T_fmRptManager::FormCreate()
{
    UsuarioAdministrador = IsAdmin();
    ParametrosIni = LeParametrosIni();
    if (!leitura_) leitura_ = std::make_unique<funcoes2::TConexaoLeitura>(fmRptManager::Padrao());
    // The master group comes from parametros.ini alone: no product name of ours picks one.
    GrupoMestre = fnGetValArqParam2(ParametrosIni, QStringLiteral("GrupoMestre"), QString(), leitura_.get());
    // Taken now because treeChange, called at the end, resets sel_.
    const int lembrado = sel_ ? sel_->Codigo : 0;
    ModoEdicao = 1;
    const QList<TRelatorioVisivel> visiveis = RelatoriosVisiveis(GrupoMestre);
    // the refresh drops the values typed in the panel: it is rebuilt from the stored defaults
    limpaPainel();
    // With this false treeChange does not write the old panel back as defaults, which would
    // overwrite what an editor has just stored.
    aberto_ = false;

    QTreeWidgetItem *escolhido = nullptr;
    QTreeWidgetItem *raiz = nullptr;
    {
        // Clearing the tree and choosing an item would each set off treeChange on a half-built
        // tree. The signals stay blocked to the end of this block, and treeChange is then called
        // once by hand.
        const QSignalBlocker bloqueio(tree);
        tree->clear();
        raiz = new QTreeWidgetItem(tree, QStringList{QStringLiteral("Relatórios")});
        raiz->setData(0, Qt::UserRole, 0);
        QTreeWidgetItem *grupo = nullptr;
        QString anterior;
        // The list comes sorted by group name, so the reports of a group are consecutive and
        // remembering the previous name is enough.
        for (const TRelatorioVisivel &r : visiveis) {
            // two groups of one name (ignoring case) are one node, with the first one's code
            if (!grupo || r.Grupo.compare(anterior, Qt::CaseInsensitive) != 0) {
                grupo = new QTreeWidgetItem(raiz, QStringList{r.Grupo});
                grupo->setData(0, Qt::UserRole, r.CodigoGrupo);
                anterior = r.Grupo;
            }
            auto *no = new QTreeWidgetItem(grupo, QStringList{r.Relatorio});
            no->setData(0, Qt::UserRole, r.Codigo);
            if (lembrado > 0 && r.Codigo == lembrado) escolhido = no;
        }
        tree->expandAll();
        // When the earlier report is gone or was never chosen, the first group is selected, which
        // leaves the panel hidden. Without groups there is no current item, with the same result.
        if (!escolhido && raiz->childCount() > 0) escolhido = raiz->child(0);
        tree->setCurrentItem(escolhido);
    }
    treeChange();
}

// The tree has three levels: root, group, report. Groups keep their own codes in the same data
// role, so the level is checked first; otherwise group 7 would be taken for report 7.
int T_fmRptManager::RelatorioDoNo() const
{
    const QTreeWidgetItem *no = tree->currentItem();
    if (!no || !no->parent() || !no->parent()->parent()) return 0;
    return std::max(0, no->data(0, Qt::UserRole).toInt());
}

void T_fmRptManager::treeChange()
{
    sbTexto->clear();
    const int codigo = RelatorioDoNo();
    // Moving to a group or to the root drops the panel without storing its values; they are stored
    // when another report is chosen or the window closes.
    if (codigo <= 0) {
        limpaPainel();
        sbTexto->setText(kNenhum);
        pnPrincipal->hide();
        sel_.reset();
        aberto_ = false;
        return;
    }
    // The current item is already the new one here, but params_ still holds the former report's
    // parameters. They must be stored before MontaParametros replaces them.
    if (aberto_) gravaPadroes();
    // The report is read again instead of being kept in the tree, so its name, file and
    // permissions are current. The master group is checked once more.
    const TSqlRows rows = fmRptManager::Padrao().Select(
        QStringLiteral("SELECT g.nome AS grupo, r.codigo, r.nome AS relatorio, r.arquivo, r.PermVisualizar, "
                       "r.PermImprimir, r.PermExportar, r.auditar, r.AtualizarTabelas "
                       "FROM tb_Rel_Grupos g INNER JOIN tb_Rel_Relatorios r ON g.codigo = r.grupo "
                       "WHERE r.codigo = :codigo AND COALESCE(g.grupomestre, '') = :grupomestre"),
        {codigo, GrupoMestre.trimmed()});
    sel_.reset();
    // When no row comes back sel_ stays empty: the panel still opens, but its three buttons are
    // disabled and a run returns at once.
    if (!rows.rows.isEmpty()) {
        const QVector<QVariant> &r = rows.rows.first();
        TSelecionado s;
        s.Codigo = r[1].toInt();
        s.Nome = r[2].toString();
        s.Arquivo = r[3].toString();
        s.Visualizar = r[4].toInt() != 0;
        s.Imprimir = r[5].toInt() != 0;
        s.Exportar = r[6].toInt() != 0;
        // Index 7 is auditar, which is not used here, so this column is 8. A change in the SELECT
        // list has to be repeated in these indexes.
        s.AtualizarTabelas = r[8].toInt() != 0;
        sel_ = s;
        sbTexto->setText(QStringLiteral("Arquivo: ") + funcoes2::fnGetPathReports() + s.Arquivo);
        jvlbTitulo->setText(s.Nome);
    }
    aberto_ = true;
    pnPrincipal->show();
    MontaParametros();
}

void T_fmRptManager::limpaPainel()
{
    // Just the direct children are listed, since deleting one also frees what it contains, and a
    // nested widget in the list would then be deleted twice. The Editor pointers in params_ die
    // with them, so the list is emptied in the same routine.
    for (QWidget *w : pnParametros->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) delete w;
    params_.clear();
    pnParametros->resize(262, 6);
}

// Rebuilds the panel in two passes: the first creates a label and an editor for each parameter
// from top to bottom, the second fills in the values. Parameters without an order come first, then
// by order, with the code settling ties.
void T_fmRptManager::MontaParametros()
{
    limpaPainel();
    const int codigo = RelatorioDoNo();
    const TSqlRows rows = fmRptManager::Padrao().Select(
        QStringLiteral("SELECT p.codigo, p.nome, p.rotulo, t.nome AS tipo, p.valorpadrao "
                       "FROM tb_Rel_Parametros_Tipos t INNER JOIN tb_Rel_Parametros p ON t.codigo = p.tipo "
                       "WHERE p.relatorio = :codigo ORDER BY CASE WHEN p.ordem IS NULL THEN 0 ELSE 1 END, p.ordem, p.codigo"),
        {codigo});
    QStringList padroes;
    int top = 3;
    for (const QVector<QVariant> &r : rows.rows) {
        TParametro p;
        p.Codigo = r[0].toInt();
        p.Nome = r[1].toString();
        p.Rotulo = r[2].toString();
        p.Tipo = TipoDoParametro(r[3].toString());
        p.Fixo = ParametroFixo(ParametrosIni, p.Nome);
        // Kept in step with params_ by position, so it is added before the branch for fixed
        // parameters leaves the loop.
        padroes << r[4].toString();
        // A fixed parameter gets no control and takes no room, but stays in the list so that its
        // value takes part in the run.
        if (p.Fixo) {
            params_ << p;
            continue;
        }
        QLabel *rotulo = nullptr;
        if (p.Tipo != tpOculto) {
            rotulo = new QLabel(p.Rotulo + u':', pnParametros);
            rotulo->setObjectName(QStringLiteral("lb") + p.Nome);
            rotulo->setGeometry(5, top, 257, 15);
            rotulo->show();
            top += 15;
        }
        // The given widths were for other fonts: an editor is at least as wide as its mask.
        auto editor = [&](int largura, const QString &mascara, int tamanho) {
            auto *e = new QLineEdit(pnParametros);
            e->setObjectName(p.Nome);
            if (!mascara.isEmpty()) {
                // The part after ";" sets the blank character. QLineEdit leaves blanks out of
                // text(), which is why tipado takes "//" and "::" as empty.
                e->setInputMask(mascara + QStringLiteral(";_"));
                // The width is measured with zeros in place of the nines of the mask, plus 14
                // pixels for the frame and margins.
                largura = std::max(largura, e->fontMetrics().horizontalAdvance(QString(mascara).replace(u'9', u'0')) + 14);
            }
            if (tamanho > 0) e->setMaxLength(tamanho);
            e->setGeometry(5, top, largura, std::max(19, e->sizeHint().height()));
            e->show();
            return e;
        };
        switch (p.Tipo) {
        case tpSQL: {
            QLineEdit *e = editor(235, QString(), 255);
            e->setFocusPolicy(Qt::ClickFocus);   // not a tab stop: the look-up button fills it
            auto *bt = new QToolButton(pnParametros);
            bt->setObjectName(QStringLiteral("bt") + p.Nome);
            bt->setText(QStringLiteral("..."));
            bt->setToolTip(QStringLiteral("Buscar"));
            bt->setGeometry(240, top, 19, e->height());
            bt->show();
            // The button keeps the code and not a reference to p, which is gone after this turn of
            // the loop.
            const int codigoDoParametro = p.Codigo;
            fm::Handle(bt, &QToolButton::clicked, this, [this, codigoDoParametro] { BuscaSQLClick(codigoDoParametro); });
            p.Editor = e;
            break;
        }
        case tpInteiro:
        case tpReal: p.Editor = editor(65, QString(), 0); break;
        case tpTexto: p.Editor = editor(257, QString(), 255); break;
        case tpData: p.Editor = editor(65, QStringLiteral("99/99/9999"), 0); break;
        case tpHora: p.Editor = editor(65, QStringLiteral("99:99:99"), 0); break;
        case tpDataHora: p.Editor = editor(121, QStringLiteral("99/99/9999 99:99:99"), 0); break;
        // The caption goes on the box itself, and the label above becomes a greyed hint. That
        // label exists here because it is missing for hidden parameters alone.
        case tpSimNao: {
            auto *c = new QCheckBox(p.Rotulo + u'?', pnParametros);
            c->setObjectName(p.Nome);
            c->setGeometry(5, top, 238, std::max(17, c->sizeHint().height()));
            c->show();
            rotulo->setText(QStringLiteral("Opção de escolha..."));
            rotulo->setEnabled(false);
            p.Editor = c;
            break;
        }
        default: break;   // hidden: no control; an unknown type: only its label
        }
        // The next label goes below the control, at least 20 pixels further down. From top 3, the
        // label takes 15 and the editor stands at 18; if it is 22 high, the next label is at 18 +
        // 23 = 41. A hidden parameter adds nothing.
        if (p.Tipo != tpOculto) top += std::max(20, p.Editor ? p.Editor->height() + 1 : 20);
        params_ << p;
    }
    pnParametros->resize(262, top + 3);

    // defaults first, then every line of parametros.ini that names a parameter
    for (int i = 0; i < params_.size(); ++i) {
        TParametro &p = params_[i];
        if (!temCampo(p.Tipo, p.Fixo)) continue;
        poeTexto(p, padroes[i]);
        // Presence is tested apart from the value, because an entry such as "X=" must empty the
        // field, while a missing name must leave the default. The first line counts here but not
        // in ParametroFixo, so a parameter named on that line alone shows the file's value in an
        // editor that can still be changed.
        bool noArquivo = false;
        for (const QString &linha : ParametrosIni)
            if (nomeDaLinha(linha).compare(p.Nome, Qt::CaseInsensitive) == 0) noArquivo = true;
        if (noArquivo) poeTexto(p, fnGetValArqParam(ParametrosIni, p.Nome, leitura_.get()));
    }

    btnVisualizar->setEnabled(sel_ && sel_->Visualizar);
    btnImprimir->setEnabled(sel_ && sel_->Imprimir);
    btnExportar->setEnabled(sel_ && sel_->Exportar);
}

void T_fmRptManager::poeTexto(TParametro &p, const QString &texto)
{
    // a fixed parameter's field is a short text; the others keep up to 255 characters
    if (p.Fixo || !p.Editor) {
        p.Texto = texto.left(p.Fixo ? 20 : 255);
        return;
    }
    bool ok = true;
    // The text is converted and written out again, so a default such as 5/3/2024 appears as
    // 05/03/2024 and fits the mask. An empty text converts to Null and clears the field or unticks
    // the box.
    const QVariant v = tipado(p.Tipo, texto, &ok);
    if (!ok) return;   // a value that does not convert is skipped
    if (auto *c = qobject_cast<QCheckBox *>(p.Editor)) {
        c->setChecked(v.toBool());
        return;
    }
    // MontaParametros creates just check boxes and line edits as editors, so whatever is not a
    // check box is a line edit.
    auto *e = static_cast<QLineEdit *>(p.Editor);
    e->setText(p.Tipo == tpSQL || p.Tipo == tpTexto ? texto.left(255) : comoTexto(p.Tipo, v));
}

QVariant T_fmRptManager::valorDe(const TParametro &p) const
{
    // Without an editor the value stays text whatever the type of the parameter, with empty as
    // Null.
    if (p.Fixo || !p.Editor) return p.Texto.isEmpty() ? Funcoes::VarNull() : QVariant(p.Texto);
    if (auto *c = qobject_cast<QCheckBox *>(p.Editor)) return c->isChecked();
    return tipado(p.Tipo, static_cast<QLineEdit *>(p.Editor)->text());
}

QString T_fmRptManager::textoDe(const TParametro &p) const
{
    if (p.Fixo || !p.Editor) return p.Texto;
    // Going through the value gives the stored form: a number or date that does not convert is
    // stored as empty, and a tick as "True" or "False".
    return comoTexto(p.Tipo, valorDe(p));
}

QMap<QString, QVariant> T_fmRptManager::Parametros() const
{
    QMap<QString, QVariant> out;
    // When two parameters differ just in case, the later one in the panel's order wins.
    for (const TParametro &p : params_)
        if (temCampo(p.Tipo, p.Fixo)) poeValor(out, p.Nome, valorDe(p));
    return out;
}

// Rows are updated by parameter code and not through the selected node, because treeChange calls
// this after the selection has moved. Fixed and hidden parameters are stored too, with the text
// they hold.
void T_fmRptManager::gravaPadroes()
{
    for (const TParametro &p : params_) {
        if (!temCampo(p.Tipo, p.Fixo)) continue;
        try {
            fmRptManager::Padrao().Execute(QStringLiteral("UPDATE tb_Rel_Parametros SET valorpadrao = :valor WHERE codigo = :codigo"),
                             {textoDe(p), p.Codigo});
        } catch (const Exception &) {
            // one parameter that cannot be stored does not keep the others from it
        }
    }
}

void T_fmRptManager::treeMenuPopup()
{
    const bool admin = UsuarioAdministrador;
    const bool relatorio = RelatorioDoNo() > 0;
    bool campos = false;
    // At least one parameter must carry a value; a report whose parameters are all of unknown type
    // counts as having none, and the items that edit, delete or sort them stay hidden.
    for (const TParametro &p : params_) campos = campos || temCampo(p.Tipo, p.Fixo);
    // A new report is offered on the root or a group, the other items on a report.
    NovoRelatorio->setVisible(admin && !relatorio);
    for (QAction *a : {EditarRelatorio, ExcluirRelatorio, N1, NovoParametro, N2, Permissoes}) a->setVisible(admin && relatorio);
    for (QAction *a : {EditarParametro, ExcluirParametro, OrdenarParametros}) a->setVisible(admin && relatorio && campos);
}

// The three buttons share this path: load the definition, gather the values, open the report on
// the read-only connection, then preview, print or export. Each step that fails ends the run.
void T_fmRptManager::btnVisualizarClick(QPushButton *Sender)
{
    if (!sel_) return;
    std::optional<Definicao::TDefinicao> def = LoadReport(sel_->Arquivo, leitura_.get());
    if (!def) return;

    QMap<QString, QVariant> valores = Parametros();
    // every line of parametros.ini counts here, and wins over the panel; a value is bound with
    // its parameter's type when it converts to it
    for (const QString &linha : ParametrosIni) {
        const QString nome = nomeDaLinha(linha);
        // Lines that name nothing the definition asks for, such as GrupoMestre in most reports,
        // are passed over before their query would run.
        if (nome.isEmpty() || !def->Parametros.contains(nome, Qt::CaseInsensitive)) continue;
        // Read from the file again and not from the panel, where a fixed value is cut to 20
        // characters.
        const QString texto = fnGetValArqParam(ParametrosIni, nome, leitura_.get());
        QVariant valor = texto.isEmpty() ? Funcoes::VarNull() : QVariant(texto);
        for (const TParametro &p : params_)
            if (p.Nome.compare(nome, Qt::CaseInsensitive) == 0) {
                bool ok = false;
                const QVariant v = tipado(p.Tipo, texto, &ok);
                // For a parameter of type DATA, "05/03/2024" is bound as a date, while "hoje" does
                // not convert and is bound as text. A name the panel does not have is bound as
                // text as well.
                if (ok) valor = v;
            }
        poeValor(valores, nome, valor);
    }

    // The former report is released before the new one is built; the assignment alone would build
    // the new one while the old still exists.
    relatorio_.reset();
    relatorio_ = std::make_unique<TRelatorioDefinido>(*def);
    relatorio_->AuditCount = 1;   // the manager's reports write no audit row
    relatorio_->qrRelatorio->PrintIfEmpty = true;
    if (!relatorio_->Abre(*leitura_, valores)) return;

    // The button is recognised by its caption, "&" included, so a caption changed in the
    // constructor must be changed here too. Any other caption, or no Sender, means preview.
    const QString acao = Sender ? Sender->text() : QString();
    if (acao == u"&Exportar") {
        QString filtro = ExportFilters().first();
        const QString sugerido = Funcoes::UserDesktop() + u'/' + DataBaseForm::ExportBaseName(sel_->Nome);
        QString arquivo = ExportDialog ? ExportDialog(this, sugerido, filtro) : QString();
        if (arquivo.isEmpty()) return;
        QString ext = QFileInfo(arquivo).suffix().toLower();
        // A known extension in the typed name wins over the chosen filter.
        if (ext != u"pdf" && ext != u"csv" && ext != u"xlsx") {
            // no kind of ours in the name: the chosen filter's
            ext = filtro.contains(QStringLiteral("*.")) ? filtro.mid(filtro.indexOf(QStringLiteral("*.")) + 2).chopped(1).toLower()
                                                       : QStringLiteral("pdf");
            arquivo += u'.' + ext;
        }
        if (ext == u"csv") relatorio_->ExportaCsv(arquivo);
        else if (ext == u"xlsx") relatorio_->ExportaXlsx(arquivo);
        else relatorio_->ExportaPdf(arquivo);
    } else if (acao == u"&Imprimir") {
        relatorio_->Print();
    } else {
        if (!relatorio_->Prepare()) return;
        // The preview gets a plain pointer to the report. exec returns when the preview is closed,
        // so relatorio_ outlives it as long as nothing replaces it meanwhile.
        T_fmPreviewRelatorio preview(relatorio_.get(), this);
        preview.setWindowTitle(Funcoes::ApplicationTitle() + QStringLiteral(" - ") + sel_->Nome);
        preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
        preview.exec();
        relatorio_->Previewed = true;
    }
}

// Runs the look-up statement of one parameter with the panel's current values in its marks, so one
// look-up can depend on what another field holds. The statement is read from the program's
// connection but runs on the read-only one.
void T_fmRptManager::BuscaSQLClick(int Codigo)
{
    const TSqlRows rows = fmRptManager::Padrao().Select(
        QStringLiteral("SELECT sqltexto, sqlcampochave FROM tb_Rel_Parametros WHERE codigo = :codigo"), {Codigo});
    if (rows.rows.isEmpty()) return;
    QList<QPair<QString, QVariant>> marcas;
    for (const TParametro &p : params_)
        if (temCampo(p.Tipo, p.Fixo)) marcas << qMakePair(p.Nome, valorDe(p));
    const TConsultaLigada consulta = LigaMarcas(rows.rows[0][0].toString(), marcas);
    QString valor;
    TFormSearch::Busca(*leitura_, valor, QString(), rows.rows[0][1].toString(), consulta.Sql, consulta.Valores, this);
    // A blank result leaves the field as it was.
    if (valor.trimmed().isEmpty()) return;
    // The parameter is found by its code after the search window closes, and poeTexto applies the
    // same checks as for a default.
    for (TParametro &p : params_)
        if (p.Codigo == Codigo) poeTexto(p, valor.trimmed());
}

// Opens an editor for the selected report, with code 0 when the node is not a report. The dialog
// also receives FormCreate as a callback, so it can refresh the window while it is still open.
template <typename Dialogo> void T_fmRptManager::abreEditor(bool Atualiza)
{
    {
        Dialogo dialogo(RelatorioDoNo(), leitura_.get(), [this] { FormCreate(); }, this);
        dialogo.exec();
    }
    if (Atualiza) FormCreate();
}

void T_fmRptManager::NovoRelatorioClick()
{
    // Set before the dialog is created, because new and edit share one class and the mode is what
    // tells them apart. FormCreate puts it back to 1.
    ModoEdicao = 1;
    abreEditor<T_fmRptNovoRelatorio>(true);
}

void T_fmRptManager::EditarRelatorioClick()
{
    ModoEdicao = 2;
    abreEditor<T_fmRptNovoRelatorio>(true);
}

void T_fmRptManager::NovoParametroClick()
{
    ModoEdicao = 1;
    abreEditor<T_fmRptNovoParametro>(true);
}

void T_fmRptManager::EditarParametroClick()
{
    ModoEdicao = 2;
    abreEditor<T_fmRptNovoParametro>(true);
}

void T_fmRptManager::ExcluirParametroClick()
{
    // Deleting a parameter goes through the same dialog as editing it, unlike deleting a report,
    // which has no dialog beyond the confirmation.
    ModoEdicao = 3;
    abreEditor<T_fmRptNovoParametro>(true);
}

void T_fmRptManager::OrdenarParametrosClick() { abreEditor<T_fmRptOrderParam>(true); }

void T_fmRptManager::PermissoesClick()
{
    // The permissions dialog takes its report from this variable, so it is set first. Grants
    // change neither the tree nor the panel of an administrator, who sees every report, so no
    // refresh follows.
    RelatorioSelecionado = RelatorioDoNo();
    abreEditor<T_fmRptPermissoes>(false);
}

void T_fmRptManager::ExcluirRelatorioClick()
{
    const int codigo = RelatorioDoNo();
    if (codigo <= 0 || !Funcoes::Confirma(QStringLiteral("Confirma a exclusão do relatório?"))) return;
    try {
        ExcluiRelatorio(codigo);
    } catch (const Exception &) {
        Funcoes::Erro(QStringLiteral("Houve um erro durante a exclusão do relatório. Tente novamente."));
        return;
    }
    // The deleted report is no longer found in the tree, so the first group is selected. The
    // refresh also drops the panel without trying to store defaults for parameters that are gone.
    FormCreate();
}

void T_fmRptManager::closeEvent(QCloseEvent *event)
{
    if (aberto_) gravaPadroes();
    // A second close event then does not store the defaults again.
    aberto_ = false;
    event->accept();
}
