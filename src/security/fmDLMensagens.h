#pragma once
// fmDLMensagens: the mailbox, a child window of the main window. It lists the messages the
// logged-in user received ("Recebidas") or sent ("Enviadas"), shows the text of the one
// chosen, keeps the read flags ticked in the list, deletes messages and writes new ones.
//
// Every list item carries its row's code: selecting, ticking and deleting act on that row in
// whatever order the list is shown. Ticks are written when the list is left (another page,
// the window closing), each changed row posted by its key.

#include "shell/fm.h"

#include <QtCore/QString>

class QAction;
class QLabel;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TQuery;

class T_fmDLMensagens : public T_fm {
    Q_OBJECT
public:
    explicit T_fmDLMensagens(QWidget *parent = nullptr);
    ~T_fmDLMensagens() override;

    // The list's columns: the read flag, the other party, the subject, the date.
    enum TColuna { colLida = 0, colQuem = 1, colAssunto = 2, colEm = 3 };
    // An item's row: its code in `Mensagens` (Qt::UserRole of column 0).
    static int CodigoDoItem(const QTreeWidgetItem *Item);

    QAction *acNovaMensagem;
    QAction *acExcluir;
    QAction *acFechar;
    QToolButton *buNova;
    QToolButton *buExcluir;
    QTabWidget *pcMensagens;
    QWidget *tsRecebidas;
    QWidget *tsEnviadas;
    QWidget *pnMensagens;
    QTreeWidget *lvMensagens;
    QLabel *lbMensagem;
    QPlainTextEdit *meMessagem;
    TQuery *qeUsuarios;
    TQuery *qeMensagens;

    // Whether the sent page is shown.
    bool Enviadas() const;

    // The handlers of the actions and of the page control, as the window runs them.
    void acNovaMensagemExecute();
    void acExcluirExecute();
    void pcMensagensChange();

protected:
    void FormShow() override;
    void FormKeyDown(int &Key, Qt::KeyboardModifiers Shift) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Leaving the window: the ticks are written and both queries closed (once).
    void encerra();
    // Writes the ticks that differ from the rows' read flags, then closes the list's query.
    void fechaMensagens();
    void salvaLidas();
    void preencheLista();
    void mostraTexto();
    void ordena(int Coluna);

    bool usuariosAbertos_ = false;
};
