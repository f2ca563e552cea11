#pragma once
// "Lançamentos": a printed account of launches (sales, tabs, stock documents and financial
// launches) with, under each one, its order rounds with their items and its accounts. A launch
// code overrides every other filter; a cash session replaces the period. Removed and cancelled
// launches are left out. The summary sums the six values and counts the launches by service
// kind. The dialog stays open after each report.
//
// Every code and date is bound; the rounds, items, payment plans, cheques and accounts of each
// launch come from pooled statements prepared once and run again with the launch's code.

#include "core/values/Currency.h"
#include "core/values/TDateTime.h"
#include "finance/RelatoriosFinanceiros.h"
#include "shell/fmDI.h"
#include "shell/relatorios/RL.h"

#include <array>
#include <deque>
#include <memory>
#include <vector>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QTimeEdit;
class TDBEdit;
class TDBLookupComboBox;
class TQuery;

namespace fmDILancamentos {

using RelatoriosFinanceiros::TEscolha;

struct TParametros {
    int Competencia = 3;   // 0 "(Todas)", 1 Inclusão, 2 Edição, 3 Emissão, 4 Contas.Vencimento,
                           // 5 Contas.Pagamento, 6 Pedidos.Requisição, 7 Pedidos.Entrega
    TDateTime De, Ate;
    TEscolha Unidade, Setor, Historico, PlanoDePagamento, Categoria, Vendedor, Usuario;
    TEscolha Cliente, Fornecedor, Produto;   // typed codes with their names
    qint32 Lancamento = 0, Atendimento = 0, Sessao = 0;
    int FormaDeAtendimento = -1;             // -1 every kind
    QString NomeDaForma;
};
QStringList Competencias();
RelatoriosFinanceiros::TCondicoes Condicoes(const TParametros &P);
QString Sql(const RelatoriosFinanceiros::TCondicoes &C);

} // namespace fmDILancamentos

class T_fmDILancamentos_RL : public T_RL {
    Q_OBJECT
public:
    explicit T_fmDILancamentos_RL(QObject *parent = nullptr);
    ~T_fmDILancamentos_RL() override;

    // One printed line: texts placed in millimetres, bold or not.
    struct TCelula {
        double Left, Width;
        QString Text;
        Qt::Alignment Alignment = Qt::AlignLeft;
    };
    struct TLinha {
        QList<TCelula> Celulas;
        bool Negrito = false;
        bool Sombreada = false;
        // the headings printed again above this line when it opens a new page (a round's
        // column titles and its header above its items)
        std::shared_ptr<const std::vector<TLinha>> Repete;
    };
    // The counts of each service kind of the last print (Constantes' nine kinds).
    const std::array<int, 9> &Contagens() const { return contagens_; }

protected:
    void qrRelatorioBeforePrint(bool &PrintReport) override;

private:
    void linhasDoLancamento();
    QString pagamentos(qint32 Lancamento);
    QString cheque(qint32 Conta);
    std::deque<TLinha> fila_;
    TLinha atual_;
    QList<TQRExpr *> celulas_;
    QList<TQRBand *> repetidas_;
    std::array<int, 9> contagens_{};
    Currency valores_[6];
    int slotPlanos_ = 0, slotPedidos_ = 0, slotContas_ = 0, slotCheque_ = 0, slotUsuario_ = 0;
    bool zebra_ = false;
};

class T_fmDILancamentos : public T_fmDI {
    Q_OBJECT
public:
    explicit T_fmDILancamentos(QWidget *parent = nullptr);

    QComboBox *cbCompetencia, *cbFormaDeAtendimento;
    QDateEdit *dpDataInicial, *dpDataFinal;
    QTimeEdit *dpHoraInicial, *dpHoraFinal;
    TDBLookupComboBox *lcUnidade, *lcSetor, *lcHistorico, *lcPlanoDePagamento, *lcCategoria, *lcVendedor, *lcUsuario;
    QLineEdit *edCliente, *edFornecedor, *edProduto, *edLancamento, *edAtendimento, *edSessao;

    fmDILancamentos::TParametros Parametros() const;

protected:
    void FormCreate() override;
    void buOKClick() override;

private:
    void regras();
    void novoRegistro();
    QList<TQuery *> listas_;
};
