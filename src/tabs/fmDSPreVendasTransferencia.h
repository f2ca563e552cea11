#pragma once
// Moving consumption from one open tab (the origin) to another (the destination): the whole
// tab, one order round, or chosen quantities of chosen products. The destination may be a
// service number without an open tab: its tab is opened in the transfer's own transaction, so
// a transfer that fails leaves no empty tab behind. An origin left without a live round is
// closed as cancelled and its advances and receivables follow to the destination, numbered
// after the destination's own. Everything is written in one transaction guarded by both tabs
// being open and held by no station for closing, with its audit row; only after the commit is
// a restaurant-mode fiscal printer told (whole table or item by item) or, on request, a
// "TRANSFERÊNCIA" voucher printed.

#include "shell/dt.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <functional>
#include <memory>
#include <utility>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class TDBEdit;
class TDBLookupComboBox;
namespace FuncoesGrava {
struct TInfoLancamento;
}

namespace fmDSPreVendasTransferencia {

// Shows the dialog modally, preset with what the caller gives (each 0 for none): the origin,
// a round, a product and its quantity, and the destination. True when the transfer was
// recorded; Destino then holds the destination as the dialog shows it (its service number
// when it has one, else its launch code).
bool Transferir2(qint32 Origem, qint32 Pedido, qint32 Produto, double Quantidade, qint32 &Destino);

// Called once both tabs were read again for the transfer, just before its transaction
// begins (tests make another station act there); empty in the program.
extern std::function<void()> AntesDeGravar;

// What moves.
enum TTipoDeTransferencia : quint8 { ttAtendimento = 1, ttPedido = 2, ttItens = 3 };

// One transfer as it is recorded.
struct TTransferencia {
    quint8 Tipo = ttAtendimento;
    qint32 Origem = 0;            // the origin tab's launch code
    qint32 Destino = 0;           // the destination tab's launch code; 0: opened for Atendimento
    qint32 Atendimento = 0;       // the destination's service number when its tab is to be opened
    qint32 Pedido = 0;            // ttPedido
    QList<std::pair<qint32, double>> Itens;   // ttItens: product and quantity, in list order
    qint32 Vendedor = 0;          // 0 keeps the rounds' own waiter
    double Comissao = 0;          // the waiter's commission on the moved rounds
    QString Descricao;            // what moves, as the audit row and the voucher tell it
    QString Usuario;              // who authorised it
};

// What a recorded transfer did.
struct TResultado {
    qint32 Destino = 0;            // the destination's launch code (opened when it had none)
    qint32 AtendimentoDestino = 0;
    bool OrigemEsvaziada = false;  // the origin was closed as cancelled
    QString Texto;                 // the audit text
};

// Records a transfer in one transaction on the default connection (nothing of it stays when
// anything fails): the audit row; the guard that both tabs are still open and held by no
// station for closing ("Lançamento modificado por outra conexão"), a destination without a
// tab being opened first under the one-open-tab-per-number rule (another station's tab on the
// number meanwhile is the same conflict); the rounds or lines moved, items from the newest
// rounds first, split in proportion with their components where only part of a line moves;
// a product whose live lines hold less than its listed quantity refuses the whole transfer;
// and an emptied origin closed as cancelled with its payments moved to the destination.
TResultado Grava(const TTransferencia &Transferencia);

} // namespace fmDSPreVendasTransferencia

class T_fmDSPreVendasTransferencia : public T_dt {
    Q_OBJECT
public:
    explicit T_fmDSPreVendasTransferencia(QWidget *parent = nullptr);
    ~T_fmDSPreVendasTransferencia() override;

    // The caller's presets; set before showing the dialog.
    qint32 PresetOrigem = 0;
    qint32 PresetPedido = 0;
    qint32 PresetProduto = 0;
    double PresetQuantidade = 0;
    qint32 PresetDestino = 0;
    // After a confirmation: the destination as shown (service number, else launch code).
    qint32 DestinoTransferido = 0;

    TDBEdit *edAtendimentoOrigem;
    QLabel *lbInformacoesOrigem;
    QComboBox *cbTransferir;
    QStackedWidget *pcTransferir;
    QWidget *tsPedido;
    QWidget *tsItens;
    TDBEdit *edPedido;
    TDBEdit *edProduto;
    TDBEdit *edProdutoDescricao;
    TDBEdit *edQDE;
    TDBEdit *edUN;
    QPushButton *buAd;
    QTreeWidget *lvProdutos;
    TDBEdit *edVendedor;
    TDBLookupComboBox *lcVendedor;
    TDBEdit *edVendedor_Senha;
    TDBEdit *edAtendimentoDestino;
    QLabel *lbInformacoesDestino;
    TDBEdit *edUsuario;
    TDBEdit *edSenha;

    // The listed products and quantities, in list order.
    QList<std::pair<qint32, double>> Itens() const;

protected:
    void FormCreate() override;
    void FormShow() override;
    void tbParametrosAfterInsert(TDataSet *DataSet) override;
    void tbParametrosBeforePost(TDataSet *DataSet) override;
    void tbParametrosAfterPost(TDataSet *DataSet) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void origemSetText(TField *Campo, const QString &Texto);
    void destinoSetText(TField *Campo, const QString &Texto);
    void produtoSetText(TField *Campo, const QString &Texto);
    void dsDadosDataChange(TField *Campo);
    void buAdClick();
    void lvProdutosDblClick();
    void removeItem(int Indice);
    void mostraTipo();
    qint32 numeroDigitado(TField *Campo, TDBEdit *Controle, const QString &Texto);
    // The destination's service kind: of its number's row, else of its tab; 0 when unknown.
    int formaDoDestino() const;
    void releAtendimento(FuncoesGrava::TInfoLancamento &Info, TDBEdit *Controle);
    void imprime(const fmDSPreVendasTransferencia::TTransferencia &T,
                 const fmDSPreVendasTransferencia::TResultado &R);

    std::unique_ptr<FuncoesGrava::TInfoLancamento> origem_;
    std::unique_ptr<FuncoesGrava::TInfoLancamento> destino_;
    bool atualizando_ = false;
    bool mudandoTipo_ = false;
};
