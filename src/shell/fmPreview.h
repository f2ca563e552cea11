#pragma once
// fmPreview: the base of the print previews: a tool bar for the pages (first, back, forward,
// last), the printer set-up, printing, closing and three exclusive zoom buttons; a status
// bar whose first panel shows the hints and the second the page; a pop-up menu with the same
// choices and their keys. The window opens maximised, handles the keys before its controls
// and none of its controls takes the focus. Descendants put the page in Cliente() and
// implement the handlers.

#include "shell/fm.h"

class QAction;
class QButtonGroup;
class QFrame;
class QLabel;
class QMenu;
class QStatusBar;
class QToolButton;

class T_fmPreview : public T_fm {
    Q_OBJECT
public:
    explicit T_fmPreview(QWidget *parent = nullptr);

    QFrame *pnFerramentasPreview;
    QToolButton *buInicio;
    QToolButton *buVoltar;
    QToolButton *buAvancar;
    QToolButton *buFim;
    QToolButton *buConfigurar;
    QToolButton *buImprimir;
    QToolButton *buPaginaInteira;
    QToolButton *bu100;
    QToolButton *buLarguraDaPagina;
    QToolButton *buFechar;
    QButtonGroup *grZoom;
    QStatusBar *sbStatus;
    QLabel *sbStatusHint;     // first panel
    QLabel *sbStatusPagina;   // second panel

    QMenu *pmOpcoes;
    QAction *miCaixaDeZoom;
    QAction *miZoom100;
    QAction *miLarguraDaPagina;
    QAction *miPaginaInteira;
    QAction *miPrimeiraPagina;
    QAction *miVoltar;
    QAction *miAvancar;
    QAction *miUltimaPagina;
    QAction *miConfigurar;
    QAction *miImprimir;
    QAction *miFechar;

protected:
    // The area under the tool bar for the page.
    QWidget *Cliente() const { return cliente_; }

    virtual void buInicioClick() {}
    virtual void buVoltarClick() {}
    virtual void buAvancarClick() {}
    virtual void buFimClick() {}
    virtual void buConfigurarClick() {}
    virtual void buImprimirClick() {}
    virtual void buPaginaInteiraClick() {}
    virtual void bu100Click() {}
    virtual void buLarguraDaPaginaClick() {}

    void FormShow() override;
    void FormActivate() override;
    void FormKeyDown(int &Key, Qt::KeyboardModifiers Shift) override;
    bool event(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *cliente_;
};
