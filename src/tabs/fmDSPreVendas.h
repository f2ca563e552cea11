#pragma once
// The open-tabs screen: every open tab of this branch in a tree by service kind, with icons for
// tabs waiting too long, printed bills and tabs being closed; beside it what the selected tab
// holds (a summary by product, the totals, advances and the orders with their lines) and a
// panel with its times, customer, delivery data, waiter, memo and guests. It refreshes itself
// every minute, and its commands reach a tab by its number or a customer's phone, mark tabs for
// closing on this connection, and hand every other operation to the tab dialogs.

#include "core/values/Currency.h"
#include "core/values/TDateTime.h"
#include "shell/fm.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVector>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QTimer;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

// Roles of the tree's and the list's items: the item's data (a launch code, an order, a line's
// item number, a payment's SP or, in icon view, the tree item it stands for), its image and
// state image indices.
namespace PreVendas {
constexpr int PapelDados = Qt::UserRole;
constexpr int PapelImagem = Qt::UserRole + 1;
constexpr int PapelEstado = Qt::UserRole + 2;
constexpr int PapelNo = Qt::UserRole + 3;
// Columns of the list.
enum TColuna { colProduto, colPreco, colQde, colUnidade, colTotal, colModificar, colExcluir };
// The pictures of the image roles (tree, list and the large icons of the panel).
QPixmap Imagem(int Indice, int Tamanho = 16);
QPixmap ImagemDeEstado(int Indice);
} // namespace PreVendas

class T_fmDSPreVendas : public T_fm {
    Q_OBJECT
public:
    explicit T_fmDSPreVendas(QWidget *parent = nullptr);
    ~T_fmDSPreVendas() override;

    // One open tab as the open-tabs query reads it.
    struct TAberto {
        qint32 Lancamento = 0;
        TDateTime DataDaInclusao, DataDeEdicao;
        qint32 Status = 0;
        int Tipo = 0;
        qint32 Atendimento = 0;
        qint32 CheckIn = 0;
        qint32 Conexao = 0;          // ConexãoDaEmissão, 0 when unmarked
        QString Cliente;
        TDateTime DataDeRequisicao;
        QString Memorando;
        qint32 Frete = 0;
        Currency ValorDoFrete;
        TDateTime DataDeEnvio;
        qint32 Transportador = 0;
        qint32 Vendedor = 0;
        int Homens = 0, Mulheres = 0, Criancas = 0;
        TDateTime UltimoPedido;      // 0 for a tab without orders
        TDateTime DataServidor;
    };

    QToolBar *tbFerramentas = nullptr;
    QSplitter *spDivisao = nullptr;
    QTreeWidget *tvLancamentos = nullptr;
    QWidget *pnDescricao = nullptr;
    QLabel *lbDescricao = nullptr;
    QLabel *pbIcone = nullptr;
    QLabel *lbInformacoes = nullptr;
    QLabel *lbStatus = nullptr;
    QTreeWidget *lvPedidos = nullptr;
    QTimer *tmTimer = nullptr;
    QMenu *pmAdicionar = nullptr;
    QMenu *pmRelatorios = nullptr;
    QMenu *pmPopup = nullptr;

    QAction *acAdicionar, *acAdicionarBalcao, *acAdicionarMesa, *acAdicionarCartao, *acAdicionarServico,
        *acAdicionarApartamento, *acAdicionarDelivery, *acAdicionarEncomenda, *acAdicionarRapidamente, *acModificar,
        *acExcluir, *acVisualizar, *acLocalizar, *acImprimir, *acRefresh, *acAcima, *acExplorar, *acCheckIn,
        *acContaImprimir, *acContaImprimirParcial, *acContaEncerrar, *acContaDesfazer, *acTransferir, *acReabrir,
        *acRemover, *acEntregar, *acRelatorios, *acAtalhos, *acAdiantamento, *acStatusAtendimento, *acConfiguracoes,
        *acDesmarcar, *acEnviarMsgImp, *acMapa;

    // The clock of the refresh timer (a monotonic count of milliseconds); tests set it.
    static std::function<qint64()> Relogio;

    // Re-reads the open tabs, updates the tree in place and selects a tab: Lancamento 0 the one
    // selected now, -1 leaves the selection, 1 to 9999 a service number, above a launch code.
    // With Modo -2 the root is selected when no tab was. The in-house order entry calls it on
    // the one screen there is while a number is typed there.
    void SubRefreshAtendimentos(qint32 Lancamento, int Modo = 0);
    // The description panel and the list of a node.
    void SubDescricao(QTreeWidgetItem *No);
    // The screen there is, or nullptr.
    static T_fmDSPreVendas *Instancia();

    // Node routines.
    bool EhAtendimento(const QTreeWidgetItem *No) const;
    // The node's launch code; with Posicionar, the open-tabs rows are positioned on it and 0 is
    // given when it is no longer there.
    qint32 LancamentoDoNo(const QTreeWidgetItem *No, bool Posicionar);
    qint32 AtendimentoDoNo(const QTreeWidgetItem *No, bool Posicionar);
    QTreeWidgetItem *SubNodeFromLancamento2(QTreeWidgetItem *Pai, qint32 Lancamento) const;
    QTreeWidgetItem *SubNodeFromAtendimento(qint32 Numero) const;
    QTreeWidgetItem *NoDaForma(int Forma) const { return nosDasFormas_.value(Forma); }

    // Commands that do their own work here.
    void SubAtendimentos(const QString &Digito);
    void SubSeleciona(qint32 Numero);
    void SubFinaliza();
    void SubPedido(int Modo, int Forma);
    // True when the closing may go on.
    bool SubVerifica();

    // The open tabs as last read, sorted by launch code, and the one positioned on.
    const QVector<TAberto> &Abertos() const { return abertos_; }
    const TAberto *Atual() const { return atual_ >= 0 && atual_ < abertos_.size() ? &abertos_[atual_] : nullptr; }
    // The total of the tab (or marked tabs) the list shows; handed to the closing.
    Currency TotalDoAtendimento() const { return total_; }
    bool PodeEncerrar() const { return podeEncerrar_; }
    bool CaixaAberto() const;
    // Whether this window is the active one (single-key shortcuts and the timer's " F5  ").
    bool Ativa() const;

    // The one-second tick (public for tests that drive the clock).
    void tmTimerTimer();

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormActivate() override;
    void FormKeyDown(int &Key, Qt::KeyboardModifiers Shift) override;
    void FormKeyPress(QString &Key, Qt::KeyboardModifiers Shift, bool Keypad) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TLinha;       // a row of the tab's content
    struct TAdiantamento;

    void criaAcoes();
    void criaControles();
    void criaArvore();
    void leAbertos();
    void erro(const QString &Mensagem);
    void statusNormal(const QString &Texto);
    void subCheckNode(QTreeWidgetItem *No);
    void subRefreshItems(QTreeWidgetItem *No);
    void subRefreshPedidos(QTreeWidgetItem *No, const QList<TLinha> &Linhas, const QList<TAdiantamento> &Adiantamentos);
    void leConteudo(const TAberto &Aberto, QList<TLinha> &Linhas, QList<TAdiantamento> &Adiantamentos);
    QString informacoes(const TAberto &Aberto) const;
    void habilitaComandosDaLista();
    bool regraDaLista() const;
    bool selecionadoEhAtual();
    int estadoDoNo(const QTreeWidgetItem *No) const;
    int formaDoNo(const QTreeWidgetItem *No) const;
    void pedidoSelecionado(qint32 &Pedido, qint16 &Item, double &Qde, qint16 &SP) const;
    void refreshPara(qint32 Lancamento);
    void desmarcaTodos(bool Fechando);
    void encerra();
    void imprimeConta();
    void imprimeContaParcial();
    void reimprimePedido();
    void localiza();
    void mostraAtalhos();
    void executa(const std::function<bool(qint32 &)> &Dialogo, qint32 Inicial);
    void lvPedidosClick(QTreeWidgetItem *Item, int Coluna);
    QString dicaDoItem(QTreeWidgetItem *Item);
    void lvPedidosDblClick();
    void soltaEm(QTreeWidgetItem *Destino, QObject *Origem);

    QVector<TAberto> abertos_;
    int atual_ = -1;
    QHash<int, QTreeWidgetItem *> nosDasFormas_;
    QTreeWidgetItem *raiz_ = nullptr;
    qint64 ultimoRefresh_ = 0;
    Currency total_;
    Currency totalDaLista_;
    quint64 checksum_ = 0;
    quint64 tagDaLista_ = 0;
    bool podeEncerrar_ = false;
    bool erro_ = false;
    int ultimoIndice_ = -1;
    QString consultaAbertos_;
    QString consultaLinhas_[2];
    QString consultaAdiantamentos_[2];
    QList<int> formasComDireito_;
    bool abertosOsCadastros_ = false;
    QTreeWidgetItem *arrastado_ = nullptr;
};
