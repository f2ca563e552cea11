/*
 * Shows one group's rights as a tree of checks and turns the checks back into rights on OK.
 * LoadMenu and SubAditionalOptions build the tree from the main menu and the option list, and
 * Combina derives each parent's state from its children. A click passes through itemAlterado to
 * Alterna, which changes the node, then its descendants, then its ancestors. construindo_ is held
 * true while code changes nodes, because those changes fire itemChanged too. OK disables all the
 * group's rights first and then lets SaveRights grant the checked ones, in the visit's memory
 * only.
 */
#include "security/fmDLSegurancaRegrasOpcoes.h"

#include "core/config/FuncoesArquivos.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/values/Funcoes.h"
#include "security/fmDLSeguranca.h"
#include "shell/FuncoesForm.h"
#include "shell/dmVendas.h"
#include "shell/fmProgresso.h"

#include <QtGui/QAction>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

using namespace fmDLSeguranca;

namespace fmDLSegurancaRegrasOpcoes {

namespace {
// The data a node keeps beside its text.
constexpr int PapelImagem = Qt::UserRole;
// Kept as a plain pointer in a void *, so the menu's actions must outlive the tree: Opcao and
// SaveRights read through it.
constexpr int PapelItem = Qt::UserRole + 1;     // the menu item (QAction *)
constexpr int PapelChave = Qt::UserRole + 2;    // the option key of an option line
// Kept apart from Qt's check state, which cannot tell esNenhum from unchecked and has already been
// toggled by the time a click is reported.
constexpr int PapelEstado = Qt::UserRole + 3;   // TEstado

Qt::CheckState CheckDe(int estado)
{
    return estado == esMarcado ? Qt::Checked : estado == esParcial ? Qt::PartiallyChecked : Qt::Unchecked;
}

// A menu caption without its accelerator marks.
QString SemAceleradores(QString texto)
{
    // A doubled mark stands for a real ampersand, so it is parked as \x01 while the single marks
    // are removed: "Sal&var && Sair" becomes "Salvar & Sair".
    texto.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    texto.remove(u'&');
    texto.replace(u'\x01', u'&');
    return texto;
}
} // namespace

QStringList CaptionsDosBits()
{
    return {QStringLiteral("Propriedades"), QStringLiteral("Adicionar"), QStringLiteral("Modificar"),
            QStringLiteral("Exluir"),       QStringLiteral("Visualizar"), QStringLiteral("Imprimir"),
            QStringLiteral("Planilha")};
}

// Only leading spaces count, so a line indented with a tab has level 0. The number is compared
// with other levels and need not grow in fixed steps.
int GetLevel(const QString &Line)
{
    int n = 0;
    while (n < Line.size() && Line.at(n) == u' ') ++n;
    return n;
}

// Group 1 reads as checked whatever its rows say. For other groups a missing row and a disabled
// one (bit 0 of Status set) both read as unchecked, even if the disabled row still has bits. With
// Bits 0x12, Bit 4 gives 0x12 >> 4 = 1, checked, and Bit 0 gives unchecked.
int GetStateIndex(const TDadosDeSeguranca &Dados, int Grupo, const QString &Option, int Bit)
{
    if (Grupo == GrupoAdministradores) return esMarcado;
    const TDireito *d = Dados.Direito(Grupo, Option);
    if (!d || (d->Status & 1)) return esDesmarcado;
    return (d->Bits >> Bit) & 1 ? esMarcado : esDesmarcado;
}

// Children without a state are skipped, so separators do not affect their parent. {esNenhum,
// esMarcado, esMarcado} gives esMarcado, {esMarcado, esDesmarcado} gives esParcial, and an empty
// list or one of esNenhum alone gives esNenhum. A partial child makes the parent partial, whatever
// its siblings are.
int Combina(const QList<int> &Estados)
{
    int estado = esNenhum;
    for (int e : Estados) {
        if (e == esNenhum) continue;
        if (estado == esNenhum) estado = e;
        else if (e != estado) return esParcial;
    }
    return estado;
}

} // namespace fmDLSegurancaRegrasOpcoes

using namespace fmDLSegurancaRegrasOpcoes;

// =============================================================================================

T_fmDLSegurancaRegrasOpcoes::T_fmDLSegurancaRegrasOpcoes(TDadosDeSeguranca &Dados, int Grupo, QWidget *parent)
    : T_dl(parent), dados_(Dados), grupo_(Grupo), somenteLeitura_(Grupo == GrupoAdministradores)
{
    setObjectName(QStringLiteral("_fmDLSegurancaRegrasOpcoes"));
    setWindowTitle(QStringLiteral("Responsabilidades"));
    SetBorderStyle(bsSizeable);
    resize(460, 520);
    tvAcessos = new QTreeWidget;
    tvAcessos->setObjectName(QStringLiteral("tvAcessos"));
    tvAcessos->setHeaderHidden(true);
    tvAcessos->setColumnCount(1);
    tvAcessos->setItemsExpandable(false);
    tvAcessos->setExpandsOnDoubleClick(false);
    buExportar = new QPushButton(QStringLiteral("&Exportar"));
    buExportar->setObjectName(QStringLiteral("buExportar"));
    buExportar->setAutoDefault(false);
    buExportar->setMinimumSize(75, 25);
    auto *layout = new QVBoxLayout(pnCampos);
    layout->addWidget(tvAcessos);
    pnBotoes->setMinimumWidth(0);
    pnBotoes->setMaximumWidth(QWIDGETSIZE_MAX);
    if (auto *botoes = qobject_cast<QHBoxLayout *>(pnBotoes->layout())) {
        // The export button goes to the left end, and the stretch after it pushes the other
        // buttons to the right.
        botoes->insertWidget(0, buExportar);
        botoes->insertStretch(1, 1);
    }

    // The tree: the application's root, the main menu's items, then the option list.
    construindo_ = true;
    // LoadMenu and SubAditionalOptions return the state of what they added, so the root's own
    // state can only be set once both loops are done. Each turn of the second loop consumes at
    // least one line, because the level passed is that line's own; this is what ends the loop.
    auto *raiz = new QTreeWidgetItem(tvAcessos, QStringList{Funcoes::ApplicationTitle()});
    raiz->setData(0, PapelImagem, imRaiz);
    QList<int> estados;
    if (auto *principal = qobject_cast<QMainWindow *>(fm::MainForm()))
        for (QAction *item : principal->menuBar()->actions()) estados << LoadMenu(item, raiz);
    int linha = 0;
    while (linha < TDireitos::Opcoes.size()) estados << SubAditionalOptions(raiz, GetLevel(TDireitos::Opcoes.at(linha)), linha);
    defineEstado(raiz, Combina(estados));
    tvAcessos->expandAll();
    tvAcessos->setCurrentItem(raiz);
    construindo_ = false;

    fm::Handle(tvAcessos, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *node, int) { itemAlterado(node); });
    // The whole tree stays open: a node that collapses in spite of the settings above is expanded
    // again at once.
    fm::Handle(tvAcessos, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *node) { node->setExpanded(true); });
    fm::Handle(buExportar, &QPushButton::clicked, this, [this] { buExportarClick(); });
}

// The node joins its parent here but has no state yet. Until defineEstado is called it reads as
// esNenhum: no check, no part in the parent's state, not saved.
QTreeWidgetItem *T_fmDLSegurancaRegrasOpcoes::novo(QTreeWidgetItem *Parent, const QString &Texto, int Imagem)
{
    auto *node = new QTreeWidgetItem(Parent, QStringList{Texto});
    node->setData(0, PapelImagem, Imagem);
    return node;
}

// Stores the state and mirrors it in the check. With esNenhum it returns before any check state is
// set, so a fresh node shows no box. The tristate flags are removed so that Qt does not compute
// parents by itself or cycle a click through three states; ParentNodes and Alterna decide that
// here.
void T_fmDLSegurancaRegrasOpcoes::defineEstado(QTreeWidgetItem *Node, int Estado)
{
    Node->setData(0, PapelEstado, Estado);
    if (Estado == esNenhum) return;
    Qt::ItemFlags flags = Node->flags() & ~Qt::ItemIsUserTristate & ~Qt::ItemIsAutoTristate;
    // The administrators' rights cannot be changed: their checks take no click.
    flags.setFlag(Qt::ItemIsUserCheckable, !somenteLeitura_);
    Node->setFlags(flags);
    Node->setCheckState(0, CheckDe(Estado));
}

int T_fmDLSegurancaRegrasOpcoes::Estado(const QTreeWidgetItem *Node)
{
    const QVariant v = Node->data(0, PapelEstado);
    return v.isValid() ? v.toInt() : esNenhum;
}

// The image number is also the node's kind: SaveRights chooses by it what to write, and for a
// bit's node the distance from imBit is the bit number.
int T_fmDLSegurancaRegrasOpcoes::Imagem(const QTreeWidgetItem *Node) { return Node->data(0, PapelImagem).toInt(); }

// Menu nodes answer with the action's object name, option lines with their key. The root and the
// bit nodes have neither and give an empty string, which keeps SaveRights from writing them as
// options.
QString T_fmDLSegurancaRegrasOpcoes::Opcao(const QTreeWidgetItem *Node)
{
    if (auto *item = static_cast<QAction *>(Node->data(0, PapelItem).value<void *>())) return item->objectName();
    return Node->data(0, PapelChave).toString();
}

int T_fmDLSegurancaRegrasOpcoes::CreateSupOptions(QTreeWidgetItem *Node, const QString &Option, int Bit)
{
    QTreeWidgetItem *bit = novo(Node, CaptionsDosBits().at(Bit), imBit + Bit);
    const int estado = GetStateIndex(dados_, grupo_, Option, Bit);
    defineEstado(bit, estado);
    return estado;
}

// Adds the item with everything below it and returns its state for the parent's Combina. Submenus
// recurse, tags 2 and 8 get one child per access bit, and other items become a single command
// line.
int T_fmDLSegurancaRegrasOpcoes::LoadMenu(QAction *Item, QTreeWidgetItem *Parent)
{
    if (Item->isSeparator()) {
        novo(Parent, QStringLiteral("-"), imSeparador);
        return esNenhum;
    }
    const QString texto = SemAceleradores(Item->text());
    if (QMenu *menu = Item->menu()) {
        QTreeWidgetItem *node = novo(Parent, texto, imSubMenu);
        node->setData(0, PapelItem, QVariant::fromValue(static_cast<void *>(Item)));
        QList<int> estados;
        for (QAction *filho : menu->actions()) estados << LoadMenu(filho, node);
        const int estado = Combina(estados);
        defineEstado(node, estado);
        return estado;
    }
    const int tag = FuncoesForm::Tag(Item);
    if (tag == 2 || tag == 8) {
        QTreeWidgetItem *node = novo(Parent, texto, imCadastro);
        node->setData(0, PapelItem, QVariant::fromValue(static_cast<void *>(Item)));
        QList<int> estados;
        for (int bit = 0; bit < BitsDeDireito; ++bit) estados << CreateSupOptions(node, Item->objectName(), bit);
        const int estado = Combina(estados);
        defineEstado(node, estado);
        if (TDireitos::SubTables) {
            QStringList extras;
            TDireitos::SubTables(Item->objectName(), extras);
            // These lines get no state, so they show no check, leave the item's state alone and
            // are not saved.
            for (const QString &extra : extras) novo(node, extra, imCadastro);
        }
        return estado;
    }
    QTreeWidgetItem *node = novo(Parent, texto, imComando);
    node->setData(0, PapelItem, QVariant::fromValue(static_cast<void *>(Item)));
    // Tag 1 starts checked without looking at the rights, and SaveRights skips it. Tag 0 depends
    // on bit 0 of its right; any other tag gets no check.
    const int estado = tag == 1 ? esMarcado : tag == 0 ? GetStateIndex(dados_, grupo_, Item->objectName(), 0) : esNenhum;
    defineEstado(node, estado);
    return estado;
}

// Reads lines as siblings until one is indented less than Level. Index is shared with the
// recursion, so each line is consumed once. Indents 0, 2, 2, 0 give a parent with two children and
// then a second parent. With 0, 4, 2 the third line ends the inner call and becomes a sibling of
// the first.
int T_fmDLSegurancaRegrasOpcoes::SubAditionalOptions(QTreeWidgetItem *Parent, int Level, int &Index)
{
    const QStringList &linhas = TDireitos::Opcoes;
    QList<int> estados;
    while (Index < linhas.size()) {
        const QString linha = linhas.at(Index);
        const int nivel = GetLevel(linha);
        if (nivel < Level) break;
        const qsizetype ponto = linha.indexOf(u';');
        QTreeWidgetItem *node = novo(Parent, linha.left(ponto < 0 ? linha.size() : ponto).trimmed(), imOpcao);
        const QString chave = ponto < 0 ? QString() : linha.mid(ponto + 1).trimmed();
        node->setData(0, PapelChave, chave);
        ++Index;
        int estado;
        // A line with deeper lines below it is a heading: its state comes from them and its own
        // key is not looked up. SaveRights likewise writes only lines without children.
        if (Index < linhas.size() && GetLevel(linhas.at(Index)) > nivel)
            estado = SubAditionalOptions(node, GetLevel(linhas.at(Index)), Index);
        else
            estado = GetStateIndex(dados_, grupo_, chave, 0);
        defineEstado(node, estado);
        estados << estado;
    }
    return Combina(estados);
}

void T_fmDLSegurancaRegrasOpcoes::FormShow()
{
    T_dl::FormShow();
    tvAcessos->setFocus();
}

void T_fmDLSegurancaRegrasOpcoes::itemAlterado(QTreeWidgetItem *Node)
{
    // Lets through changes made by the operator only; without it, putting the check back below
    // would call this handler again.
    if (construindo_) return;
    const int estado = Estado(Node);
    // The check as Qt toggled it is put back: the node's own rule decides.
    construindo_ = true;
    Node->setCheckState(0, CheckDe(estado));
    construindo_ = false;
    if (estado == esNenhum || somenteLeitura_) return;
    Alterna(Node);
}

void T_fmDLSegurancaRegrasOpcoes::Alterna(QTreeWidgetItem *Node)
{
    const int estado = Estado(Node);
    if (somenteLeitura_ || estado == esNenhum) return;
    construindo_ = true;
    // A partial node is cleared by the first click and checked by the second. The new state must
    // be stored before DistribuiAcessos, which copies it downwards.
    defineEstado(Node, estado == esDesmarcado ? esMarcado : esDesmarcado);
    DistribuiAcessos(Node);
    construindo_ = false;
}

// Each level copies from the one just set, so the order is top down. Nodes without a state keep
// none.
void T_fmDLSegurancaRegrasOpcoes::ChildNodes(QTreeWidgetItem *Node)
{
    const int estado = Estado(Node);
    for (int i = 0; i < Node->childCount(); ++i) {
        QTreeWidgetItem *filho = Node->child(i);
        if (Estado(filho) != esNenhum) defineEstado(filho, estado);
        ChildNodes(filho);
    }
}

// Goes from the nearest parent up to the root, since each state depends on the one below it.
// Clearing one of seven checked bits makes the item partial, and then every ancestor too.
void T_fmDLSegurancaRegrasOpcoes::ParentNodes(QTreeWidgetItem *Node)
{
    for (QTreeWidgetItem *pai = Node->parent(); pai; pai = pai->parent()) {
        QList<int> estados;
        for (int i = 0; i < pai->childCount(); ++i) estados << Estado(pai->child(i));
        defineEstado(pai, Combina(estados));
    }
}

void T_fmDLSegurancaRegrasOpcoes::DistribuiAcessos(QTreeWidgetItem *Node)
{
    ChildNodes(Node);
    ParentNodes(Node);
}

void T_fmDLSegurancaRegrasOpcoes::SaveRights(QTreeWidgetItem *Node)
{
    const int imagem = Imagem(Node), estado = Estado(Node);
    // A menu item with bits is saved even when partial, because its bits are written one by one.
    // Anything else must be a checked leaf; submenus and headings only sum up their children.
    const bool salva = imagem == imCadastro ? estado == esParcial || estado == esMarcado
                                            : Node->childCount() == 0 && estado == esMarcado;
    const QString opcao = Opcao(Node);
    auto *item = static_cast<QAction *>(Node->data(0, PapelItem).value<void *>());
    if (salva && !opcao.isEmpty() && !(item && FuncoesForm::Tag(item) == 1)) {
        if (imagem == imSeparador || imagem == imComando || imagem == imOpcao) {
            // Mask 1 sets bit 0 and keeps the other stored bits.
            dados_.ConcedeDireito(grupo_, opcao, 1, 1);
        } else if (imagem == imCadastro && item) {
            quint8 bits = 0;
            for (int i = 0; i < Node->childCount(); ++i) {
                const int bit = Imagem(Node->child(i)) - imBit;
                if (bit >= 0 && bit < BitsDeDireito && Estado(Node->child(i)) == esMarcado) bits |= quint8(1u << bit);
            }
            // Mask 0x7F replaces all seven bits, so unchecked ones are cleared. With only
            // "Adicionar" (bit 1) and "Visualizar" (bit 4) checked, bits is 0x02 | 0x10 = 0x12.
            dados_.ConcedeDireito(grupo_, opcao, bits, 0x7F);
        }
    }
    for (int i = 0; i < Node->childCount(); ++i) SaveRights(Node->child(i));
}

void T_fmDLSegurancaRegrasOpcoes::buOKClick()
{
    DataBase::AssertDateTime();
    if (!somenteLeitura_) {
        struct Fim {
            // The destructor makes the final progress call on every way out of the block,
            // exceptions included.
            ~Fim() { fmProgresso::Progresso(); }
        } fim;
        fmProgresso::Progresso(0, 2, QStringLiteral("Eliminando as antigas responsabilidades..."));
        // Must come before SaveRights, which only grants: an unchecked option stays disabled
        // because of this call. So does any right of the group whose option is not in the tree.
        dados_.RemoveDireitos(grupo_);
        fmProgresso::Progresso(1, 2, QStringLiteral("Incluindo as novas responsabilidades..."));
        for (int i = 0; i < tvAcessos->topLevelItemCount(); ++i) SaveRights(tvAcessos->topLevelItem(i));
    }
    T_dl::buOKClick();
}

QString T_fmDLSegurancaRegrasOpcoes::Texto() const
{
    QStringList linhas;
    // A std::function because the lambda calls itself. Each level adds one tab, and the text holds
    // captions only, not the checks.
    const std::function<void(const QTreeWidgetItem *, int)> visita = [&](const QTreeWidgetItem *node, int nivel) {
        linhas << QString(nivel, u'\t') + node->text(0);
        for (int i = 0; i < node->childCount(); ++i) visita(node->child(i), nivel + 1);
    };
    for (int i = 0; i < tvAcessos->topLevelItemCount(); ++i) visita(tvAcessos->topLevelItem(i), 0);
    return linhas.join(u'\n');
}

void T_fmDLSegurancaRegrasOpcoes::buExportarClick()
{
    const QString arquivo = Funcoes::ArqTemp(QStringLiteral("txt"));
    if (!Funcoes::SaveText2(arquivo, Texto()))
        Funcoes::MyExcept_Sorry(QStringLiteral("não é possível gravar o arquivo \"%1\".").arg(arquivo));
    // A MostraArquivo that is set takes the place of opening the text with EditText.
    if (MostraArquivo) MostraArquivo(arquivo);
    else Funcoes::EditText(arquivo, true);
}
