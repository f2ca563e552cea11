#pragma once
// The slip issue dialogs ("Cobrança - Envio"). T_fmDLCobrancaEnvio2 issues slips for a given
// list of accounts through the customer's bound agent (the account dialogs reach it through
// fmDLCobrancaEnvio2::ImprimeBoletos3); T_fmDLCobrancaEnvio issues them for the open
// receivables its filters select and stays open for the next run. Both choose the destination
// ("Visualizar..." or one of the system's printers), the slips per page and up to five
// messages, and both check on OK that the user may issue slips.

#include "collections/UNCobranca.h"
#include "shell/fmDT.h"

class QComboBox;
class QLabel;
class QPushButton;
class TDBCheckBox;
class TDBComboBox;
class TDBDateEdit;
class TDBEdit;
class TDBLookupComboBox;
class TQuery;

namespace fmDLCobrancaEnvio2 {
// Opens the dialog for the accounts through the agent; nothing when the agent is 0 or there
// are no accounts.
void ImprimeBoletos3(qint32 Agente, const QList<qint32> &Contas);
} // namespace fmDLCobrancaEnvio2

// What both dialogs share.
class T_fmDLCobrancaEnvioBase : public T_fmDT {
    Q_OBJECT
public:
    TDBLookupComboBox *lcAgenteCobrador;
    TDBComboBox *cbDestino;
    QPushButton *buDestino;   // "..."
    TDBLookupComboBox *cbFormulario;
    TDBCheckBox *ckInformativoFinanceiro, *ckReceberAposOVencimento;
    QList<TDBEdit *> edMensagens;

    // The last options a run was started with (for the caller's checks).
    UNCobranca::TParametrosDeEnvio Opcoes;

    ~T_fmDLCobrancaEnvioBase() override;

protected:
    explicit T_fmDLCobrancaEnvioBase(QWidget *parent);
    TField *Campo(const QString &nome, TFieldType tipo, int tamanho = 0);
    TField *Campo(const char *nome, TFieldType tipo, int tamanho = 0) { return Campo(QString::fromUtf8(nome), tipo, tamanho); }
    void CriaComuns(QWidget *pai);
    void LeAgente();
    // The destination: a fixed list of "Visualizar..." and the printers, or free text.
    void ListaDeDestinos(bool lista);
    void HabilitaMensagens();
    void PreencheComuns(TDataSet *DataSet, bool informativoPadrao);
    void GravaComuns(TDataSet *DataSet);
    // Refuses a user who may not issue slips, as the menu item does.
    void VerificaDireito();
    void CopiaMensagens(TDataSet *DataSet);
    virtual void AplicaRegras() = 0;
    void FormShow() override;
    void dsDadosDataChange(TField *Field);

    FuncoesInfo::TInfoAgenteCobrador Agente;
    TQuery *qeAgentes_;
};

class T_fmDLCobrancaEnvio2 : public T_fmDLCobrancaEnvioBase {
    Q_OBJECT
public:
    explicit T_fmDLCobrancaEnvio2(QWidget *parent = nullptr);

    TDBCheckBox *ckArquivoDaEmpresa;
    qint32 AgenteDoChamador = 0;
    QList<qint32> Contas;

protected:
    void tbParametrosNewRecord(TDataSet *DataSet) override;
    void tbParametrosBeforePost(TDataSet *DataSet) override;
    void AplicaRegras() override;
};

class T_fmDLCobrancaEnvio : public T_fmDLCobrancaEnvioBase {
    Q_OBJECT
public:
    explicit T_fmDLCobrancaEnvio(QWidget *parent = nullptr);

    TDBLookupComboBox *lcHistorico, *lcUnidade, *lcGrupo, *lcSituacao, *cbData1, *cbData2;
    TDBDateEdit *edData1De, *edData1Ate, *edData2De, *edData2Ate;
    TDBCheckBox *ckClientesVinculados, *ckValor, *ckBoletosNaoImpressos;
    TDBEdit *edValorInicial, *edValorFinal;

protected:
    void tbParametrosNewRecord(TDataSet *DataSet) override;
    void tbParametrosBeforePost(TDataSet *DataSet) override;
    void AplicaRegras() override;

private:
    TQuery *qeHistoricos_, *qeUnidades_, *qeGrupos_;
};
