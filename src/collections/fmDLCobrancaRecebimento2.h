#pragma once
// "Cobrança - Recebimento": the return files a collecting agent's bank left in a folder, read with
// the agent's layout and settled (see UNCobrancaRecebimento). The folder's files are listed
// newest first; a file already processed and unchanged comes unticked, with "*" after its date
// when its last line was not settled. The status of each processed file is kept in "~info.ini"
// in the folder. The agent's folder, layout, tariff history and supplier and the deposit account
// are remembered per agent.

#include "collections/UNCobrancaRecebimento.h"
#include "shell/dt.h"

class QCheckBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDBEdit;
class TDBLookupComboBox;
class TQuery;
class T_R_;

class T_fmDLCobrancaRecebimento2 : public T_dt {
    Q_OBJECT
public:
    explicit T_fmDLCobrancaRecebimento2(QWidget *parent = nullptr);
    ~T_fmDLCobrancaRecebimento2() override;

    TDBLookupComboBox *lcAgenteCobrador, *cbFormaDeRetorno, *lcHistoricoDaTarifaDeCobranca,
        *lcFornecedorDaTarifaDeCobranca, *lcContaCorrenteDeDeposito, *lcContaCorrenteDeRecebimento;
    TDBEdit *edPastaDeRetorno, *edToleranciaParaDescontos;
    QPushButton *buPastaDeRetorno, *buTodos, *buNenhum;
    QTreeWidget *lvArquivos;
    QCheckBox *chEnviarAnaliseParaExcel, *chEnviarEMailDeAgradecimento;

    // Everything the last run produced, line by line (kept in memory only).
    QList<TRegistroDeRetorno> Trabalho;
    // The analysis spreadsheet of the last run (empty when not asked for).
    QString Planilha;
    // How the analysis report is shown (the preview unless a test replaces it).
    static std::function<void(T_R_ &)> MostraAnalise;
    // The folder chooser; tests replace it.
    static std::function<QString(QWidget *, const QString &Titulo, const QString &Inicial)> EscolhePasta;

    // Lists the folder's files again.
    void ExaminaPasta();

protected:
    void tbParametrosNewRecord(TDataSet *DataSet) override;
    void tbParametrosBeforePost(TDataSet *DataSet) override;

private:
    void MudouAgente();
    void EscrevePorAgente();
    QString Pasta() const;
    QString pastaExaminada_;
    int colunaOrdenada_ = -1;
    Qt::SortOrder ordem_ = Qt::AscendingOrder;
    qint32 agenteLido_ = -1;
    bool lendo_ = false;
    TQuery *qeAgentes_, *qeHistoricos_, *qeFornecedores_, *qeContas_;
};
