#pragma once
// dlGerarContas: the monthly receivables of many customers in one batch ("Gerar Contas").
// For a history it selects customers (one, a list of codes, or by branch, group, customer type,
// collecting agent, situation and debt), works out each one's amount (the value typed, the
// customer's active contracts, or the server function fn_TOVRIN_ValorDaConta when the database
// has it), applies the customer type's discount, the agreement's share and the contract's due
// day, and prepares one launch and one receivable per customer, part and month. The whole batch
// is prepared in memory before anything is written, so the operator sees the count and totals
// and may decline; each launch is then written with its account in one transaction of its own.
// The new accounts go to the slip issue.

#include "records/FuncoesGravaContas.h"
#include "records/FuncoesGravaLancamentos.h"
#include "shell/dt.h"

#include <QtCore/QList>
#include <functional>

class QLabel;
class QTabWidget;
class TDBCheckBox;
class TDBComboBox;
class TDBDateEdit;
class TDBEdit;
class TDBLookupComboBox;
class TDBNumericEdit;
class TQuery;

namespace GerarContas {

struct TParametros {
    QString Historico;
    qint16 FormaDePagamento = 0;
    TDateTime DataDeEmissao, DataDeVencimento;
    Currency Valor;                  // above 0: the amount of every account
    int Contas = 1;                  // months (accounts per customer)
    bool DescontoAteOVencimento = false;
    double PercentualDeDesconto = 0, PercentualDeDesconto2 = 0;
    qint16 Dias = 0, Dias2 = 0;
    double PercentualDeMulta = 0, PercentualDeJuros = 0;
    qint16 DiasParaMulta = 0;
    QString Cliente;                 // one customer's code, or a list of codes
    int Situacao = 1;                // 1 active, 0 inactive, -1 any
    qint16 Unidade = 0, TipoDeCliente = 0, AgenteCobrador = 0;
    QString Grupo;
    bool SemDividas = false;
    TDateTime DataLimite;
    bool ContasNaMesmaEmissao = false;
    bool GerarConvenio = false;
    bool AceitarDescontos = true;
    int DiaDoVencimento1 = 0, DiaDoVencimento2 = 0;
    int Parcela = 0, Parcelas = 0;
};

// One prepared receivable: the launch and its account (the account's launch code is filled on
// writing).
struct TRegistro {
    FuncoesGrava::TInfoLancamento Lancamento;
    FuncoesGrava::TInfoConta Conta;
    QString Nome;                    // the customer's name, for the messages
};

struct TLote {
    QList<TRegistro> Registros;
    Currency Total, Descontos;
};

// The typed customer text as a list: line breaks and ";" become ",".
QString NormalizaLista(const QString &Texto);
// Whether the text names more than one customer.
bool EhLista(const QString &Texto);
// The codes of the list (or of the one customer): whole numbers only; an item that is not one is
// refused naming it. Empty items are skipped.
QList<qint64> CodigosDaLista(const QString &Texto);
// "(n cliente*s)" for the count of the list.
QString DescricaoDaLista(const QString &Texto);

// The due date moved to the due day: day Dia of the same month when N is before it, else of the
// next month, clamped to the month's length; Dia 0 keeps N.
TDateTime VencimentoNoDia(TDateTime N, int Dia);

// The checks of OK in their order. Foco names the field to focus on a refusal.
void Verifica(const TParametros &P, QString *Foco = nullptr);

// The customer query of one monthly pass; its parameters (the customer codes) in Valores.
QString SQLDosClientes(const TParametros &P, int TipoDoHistorico, TDateTime Emissao, bool ComFuncao,
                       QVariantList &Valores);

// Prepares the whole batch. Progresso is told the pass, the passes, the row, the rows and the
// customer's name, and answers false to cancel (nothing prepared is kept then).
using TProgresso = std::function<bool(int Passo, int Passos, int Linha, int Linhas, const QString &Nome)>;
TLote Prepara(const TParametros &P, const TProgresso &Progresso = {});

// The operator's question on the prepared batch.
QString Resumo(const TLote &Lote);

// Writes the batch, each launch with its account in one transaction; answers the new accounts'
// codes. A failure leaves the pairs written before it and raises; Continuar answers false to
// stop before the next pair.
QList<qint32> Grava(TLote &Lote, const std::function<bool(int Registro, int Registros)> &Continuar = {},
                    QList<qint32> *Gravadas = nullptr);

// The warning when nothing was prepared.
QString SemContas();

// Opens the slip issue for the new accounts (the slip issue dialog unless replaced).
inline std::function<void(qint32 Agente, const QList<qint32> &Contas)> AbreCobranca;

} // namespace GerarContas

class T_dlGerarContas : public T_dt {
    Q_OBJECT
public:
    explicit T_dlGerarContas(QWidget *parent = nullptr);
    ~T_dlGerarContas() override;

    QTabWidget *pcParametros;
    TDBLookupComboBox *lcHistorico, *lcFormaDePagamento, *lcSituacao, *lcUnidade, *lcGrupo, *lcTipoDeCliente,
        *lcAgenteCobrador;
    TDBDateEdit *edDataDeEmissao, *edDataDeVencimento, *edDataLimite;
    TDBNumericEdit *edValor, *edPercentualDeDesconto, *edPercentualDeDesconto2, *edPercentualDeMulta,
        *edPercentualDeJuros;
    TDBEdit *edContas, *edDias, *edDias2, *edDiasParaMulta, *edCliente, *edClienteNome, *edParcela, *edParcelas;
    TDBCheckBox *ckDescontoAteOVencimento, *ckSemDividas, *ckContasNaMesmaEmissao, *ckGerarConvenio,
        *ckAceitarDescontos;
    TDBLookupComboBox *cbDiaDoVencimento1, *cbDiaDoVencimento2;
    QLabel *lbDiaDaEmissao, *lbDiaDoVencimento;

    // The parameters as the row holds them.
    GerarContas::TParametros Parametros() const;
    // The accounts of the last run.
    QList<qint32> ContasCriadas;

protected:
    void FormShow() override;
    void ControlEnter(QWidget *Sender) override;
    void tbParametrosNewRecord(TDataSet *DataSet) override;
    void tbParametrosBeforePost(TDataSet *DataSet) override;

private:
    void regras(TField *Field);
    void lembra(bool semCliente);
    void executa(const GerarContas::TParametros &P);
    QList<TQuery *> listas_;
    bool aplicando_ = false;
};
