#pragma once
// The stock window ("Estoque"): the pending or the delivered stock documents in a tree by
// kind, what the selected document holds (orders, lines, totals and accounts) in a list, and
// the commands that print, delete (under the delete right), reopen and close them. It refreshes
// itself every minute while it is the active window and every four minutes otherwise, never
// while the connection is inside a transaction.

#include "core/values/Currency.h"
#include "core/values/TDateTime.h"
#include "shell/fm.h"

#include <QtCore/QHash>
#include <array>
#include <functional>

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// What the stock window asks of an entry dialog it opens by class name: the dialog shown
// modally in a mode (1 add, 2 modify, 4 view; modify also to check or to close), on the
// document and order given for modes above 1. The answer is the document saved or shown when
// the dialog ended confirmed, else 0.
class TDialogoDeEstoque {
public:
    virtual ~TDialogoDeEstoque() = default;
    virtual qint32 Executa(quint8 Modo, bool Conferir, bool Encerrar, qint32 Lancamento, qint32 Pedido) = 0;
};

class T_fmDSMovimento_E : public T_fm {
    Q_OBJECT
public:
    explicit T_fmDSMovimento_E(QWidget *parent = nullptr);
    ~T_fmDSMovimento_E() override;

    // The clock the timer reads, in milliseconds (tests move it).
    static std::function<qint64()> Relogio;

    QToolBar *tbFerramentas = nullptr;
    QToolButton *buPendentes = nullptr;
    QToolButton *buEntregues = nullptr;
    // The search conditions: a date column with its period (delivered view only) and a payee.
    QComboBox *cbCompetencia = nullptr;
    QDateEdit *dpDataInicial = nullptr;
    QDateEdit *dpDataFinal = nullptr;
    QComboBox *cbFavorecido = nullptr;
    QLineEdit *edFavorecido = nullptr;
    QLineEdit *edFavorecido_Nome = nullptr;
    QToolButton *buLocalizar = nullptr;
    QTreeWidget *tvLancamentos = nullptr;
    QTreeWidget *lvPedidos = nullptr;
    QLabel *lbDescricao = nullptr;
    QLabel *lbInformacoes = nullptr;
    QLabel *lbStatus = nullptr;
    QLabel *lbAlertas = nullptr;
    QTimer *tmTimer = nullptr;
    QAction *acExcluir = nullptr;
    QAction *acRefresh = nullptr;
    QAction *acAcima = nullptr;
    QAction *acLancamentoImprimir = nullptr;
    QAction *acLancamentoEncerrar = nullptr;
    QAction *acLancamentoDesfazer = nullptr;
    QAction *acModificar = nullptr;
    QAction *acVisualizar = nullptr;
    // The production reports, dropped from their tool button (alt+R): each by its right, and
    // only once its window is in the program.
    QToolButton *buRelatorios = nullptr;
    QMenu *pmRelatorios = nullptr;
    QAction *acRelatorios = nullptr;
    QAction *meAnaliseDeProducao = nullptr;
    QAction *meFichasTecnicas = nullptr;
    // The add menu, also the tree's context menu.
    QToolButton *buAdicionar = nullptr;
    QMenu *pmPedidos = nullptr;
    // The add commands by their letter (C compra, E entrada, S saída, T transferência,
    // B beneficiamento, F fabricação, O cotação, I inventário).
    QHash<QChar, QAction *> Adicionar;

    // The entry dialog class of each module (none for sales and for modules out of the table).
    static QString ClasseDoModulo(int Modulo);
    // Opens the entry dialog of a module (mode 1) or of the selected document (modes 2 and 4).
    void AbreLancamento(quint8 Modo, bool Conferir, bool Encerrar, int Modulo);

    // The document number of a document node; 0 for the root and the folders.
    static qint32 CodigoDoNo(const QTreeWidgetItem *No);
    // The first document node of that number; nullptr when none.
    QTreeWidgetItem *LocalizaNo(qint32 Codigo) const;
    // Reads the documents again and brings the tree up to date; Codigo above 0 is selected.
    void AtualizaArvore(qint32 Codigo = 0);
    // One tick of the timer.
    void Tick();
    // What the selection designates: the document, and from the list an order and an item.
    void Selecao(qint32 &Lancamento, qint32 &Pedido, qint16 &Item) const;

protected:
    void FormShow() override;
    void FormKeyPress(QString &Key, Qt::KeyboardModifiers Shift, bool Keypad) override;

private:
    struct TDocumento {
        qint32 Codigo = 0;
        int Modulo = 0;
        QString Nome;
        bool Conferido = false;
        bool Emitido = false;
        QString Informacoes;
        Currency Encargos, Abatimento;
    };
    void mostraNo(QTreeWidgetItem *No);
    void habilita();
    void estado(bool Pendentes);
    void pendentes();
    void entregues();
    void excluir();
    void imprimir();
    void encerrar();
    void desfazer();
    void modificar();
    void visualizar();
    void localiza(const QString &Digito);
    // The conditions of a view: the pending one starts clean, the delivered one as remembered.
    void condicoes(bool Pendentes);
    void habilitaCondicoes();
    void favorecidoExit();
    // The search button: the period checked, then the search.
    void localizar();
    void lembraCondicoes() const;

    QTreeWidgetItem *raiz_ = nullptr;
    QTreeWidgetItem *noMostrado_ = nullptr;
    std::array<QTreeWidgetItem *, 10> pastas_{};
    QHash<qint32, TDocumento> documentos_;
    qint64 ultimaAtualizacao_ = 0;
};
