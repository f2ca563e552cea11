#pragma once
// fmDLSegurancaRegrasOpcoes: what one group may do, "Responsabilidades", as a tree of checks
// built from the main window's menu (each command by its objectName and Tag) and the rights
// option list (TDireitos::Opcoes). A check spreads to every node below it, and each node above
// becomes checked, unchecked or partial by its children. OK rewrites the group's rights in the
// "Segurança" visit (TDadosDeSeguranca), which writes them with the visit's other changes.
// The administrators' group is shown all checked and cannot be changed.
//
// Menu items by Tag: 0 a command (one check, stored as Direito_0), 1 a command every user may
// use (shown checked, never stored), 2 and 8 a register with the seven access bits; other tags
// are shown without a check, and so are separators (they have no name to store).

#include "shell/dl.h"

#include <QtCore/QString>
#include <functional>

class QAction;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
namespace fmDLSeguranca { class TDadosDeSeguranca; }

namespace fmDLSegurancaRegrasOpcoes {

// The node kinds (the images of the tree).
enum TImagem : int {
    imRaiz = 0, imSubMenu = 4, imSeparador = 5, imComando = 6, imOpcao = 7, imCadastro = 8, imBit = 9,
};
// The states: no check (-1), unchecked, partial, checked.
enum TEstado : int { esNenhum = -1, esDesmarcado = 1, esParcial = 2, esMarcado = 3 };

// The captions of the seven access bits.
QStringList CaptionsDosBits();
// The level of an option line: its leading blanks.
int GetLevel(const QString &Line);
// The state of a right of the group: checked for group 1; unchecked when there is no row or it
// is removed; else by its bit.
int GetStateIndex(const fmDLSeguranca::TDadosDeSeguranca &Dados, int Grupo, const QString &Option, int Bit);
// The state of a parent: its children's common state, else partial (children without a check
// do not count).
int Combina(const QList<int> &Estados);

} // namespace fmDLSegurancaRegrasOpcoes

class T_fmDLSegurancaRegrasOpcoes : public T_dl {
    Q_OBJECT
public:
    T_fmDLSegurancaRegrasOpcoes(fmDLSeguranca::TDadosDeSeguranca &Dados, int Grupo, QWidget *parent = nullptr);

    QTreeWidget *tvAcessos;
    QPushButton *buExportar;

    // Shows the exported tree's file; by default the desktop's program for text files
    // (Funcoes::EditText). Tests replace it.
    static inline std::function<void(const QString &FileName)> MostraArquivo;

    // The state of a node (TEstado).
    static int Estado(const QTreeWidgetItem *Node);
    static int Imagem(const QTreeWidgetItem *Node);
    // The option a node stores: its menu item's objectName, or its option key.
    static QString Opcao(const QTreeWidgetItem *Node);
    // The tree as text: one line per node, indented by one tab per level.
    QString Texto() const;
    bool SomenteLeitura() const { return somenteLeitura_; }

    // Toggles the node as a click on its check does: unchecked becomes checked, partial or
    // checked becomes unchecked, spread down and up (DistribuiAcessos).
    void Alterna(QTreeWidgetItem *Node);
    void buExportarClick();

protected:
    void FormShow() override;
    void buOKClick() override;

private:
    int LoadMenu(QAction *Item, QTreeWidgetItem *Parent);
    int SubAditionalOptions(QTreeWidgetItem *Parent, int Level, int &Index);
    int CreateSupOptions(QTreeWidgetItem *Node, const QString &Option, int Bit);
    void SaveRights(QTreeWidgetItem *Node);
    void ParentNodes(QTreeWidgetItem *Node);
    void ChildNodes(QTreeWidgetItem *Node);
    void DistribuiAcessos(QTreeWidgetItem *Node);
    QTreeWidgetItem *novo(QTreeWidgetItem *Parent, const QString &Texto, int Imagem);
    void defineEstado(QTreeWidgetItem *Node, int Estado);
    void itemAlterado(QTreeWidgetItem *Node);

    fmDLSeguranca::TDadosDeSeguranca &dados_;
    int grupo_;
    bool somenteLeitura_;
    bool construindo_ = false;
};
