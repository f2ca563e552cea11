#pragma once
// "Consulta de Contas": the detailed search criteria of the accounts browser, turned into SQL
// lines that go between the browser's base SELECT (aliases C for Contas, L for Lançamentos, Cl
// for the launch's customer) and its ORDER BY: optional joins with the cheque, card or slip
// detail, then the WHERE. Every value the operator typed travels as a bound parameter, never in
// the statement's text: a quote or a wildcard typed into a text criterion is found literally.
//
// The browser owns one dialog for its life: closing only hides it, so the criteria persist
// between uses; the two position boxes persist between sessions, per user.

#include "core/values/TDateTime.h"
#include "shell/dt.h"

#include <QtCore/QStringList>
#include <QtCore/QVariantList>

class QGroupBox;
class TDBCheckBox;
class TDBEdit;
class TDBLookupComboBox;

namespace fmDLEdicaoDeContas_LC {

struct TCriterios {
    qint32 Conta = 0;             // alone: every other criterion is ignored
    bool EmAberto = false;
    bool Efetivadas = false;
    qint16 Unidade = 0;
    QString Historico;            // an analytic history, or a synthetic one and all below it
    QString Cliente;
    QString Fornecedor;
    QString Memorando;            // memos beginning with it
    qint16 FormaDePagamento = 0;
    bool Emissao = false, Vencimento = false, Pagamento = false;
    TDateTime EmissaoDe, EmissaoAte, VencimentoDe, VencimentoAte, PagamentoDe, PagamentoAte;
    qint16 ContaCorrente = 0;
    int Situacao = -1;            // Clientes.Ativo; -1 any
    QString Grupo;
    qint32 TipoDeCliente = 0;
    qint32 AgenteCobrador = 0;
    qint32 Convenio = 0;
    qint32 NF = 0;
    QString NFSerie;
    QString Documento;
    qint16 Documento_Banco = 0;
    QString CHTitular;
    qint16 CHBanco = 0;
    qint16 CHAgencia = 0;
    qint32 CHConta = 0;
    QString CHSerie;
    qint32 CHNumero = 0;
    QString CHFavorecido;
    QString CCTitular;
    QString CCNumero;             // up to 16 characters, compared as text
    QString CCAutorizacao;        // text, as stored
};

// The lines and, in the order their ":Name" parameters first appear, the values to bind.
struct TCondicoes {
    QStringList Linhas;
    QStringList Parametros;       // names without the colon
    QVariantList Valores;
};

// The lines of the criteria: the detail join of the payment form's species, "WHERE", one line
// per condition given, and "(C.Natureza <> 0)".
TCondicoes Condicoes(const TCriterios &Criterios);

} // namespace fmDLEdicaoDeContas_LC

class T_fmDLEdicaoDeContas_LC : public T_dt {
    Q_OBJECT
public:
    explicit T_fmDLEdicaoDeContas_LC(QWidget *parent = nullptr);

    // Built on OK, read by the browser.
    const fmDLEdicaoDeContas_LC::TCondicoes &Condicoes() const { return condicoes_; }
    // The criteria as the fields hold them now.
    fmDLEdicaoDeContas_LC::TCriterios Criterios() const;
    // Shows the dialog modally; true when confirmed (the lines are then in Condicoes()).
    bool Consulta();

    TDBEdit *edConta;
    TDBCheckBox *chEmAberto, *chEfetivadas;
    TDBEdit *edUnidade, *edHistorico, *edCliente, *edClienteNome, *edFornecedor, *edFornecedorNome, *edMemorando;
    TDBEdit *edFormaDePagamento;
    TDBCheckBox *chEmissao, *chVencimento, *chPagamento;
    TDBEdit *edEmissaoDe, *edEmissaoAte, *edVencimentoDe, *edVencimentoAte, *edPagamentoDe, *edPagamentoAte;
    TDBEdit *edContaCorrente, *edSituacao, *edGrupo, *edTipoDeCliente, *edAgenteCobrador, *edConvenio;
    TDBEdit *edNF, *edNFSerie, *edDocumento, *edDocumento_Banco;
    TDBEdit *edCHTitular, *edCHBanco, *edCHAgencia, *edCHConta, *edCHNumero, *edCHSerie, *edCHFavorecido;
    TDBEdit *edCCTitular, *edCCNumero, *edCCAutorizacao;
    // The lists beside the code edits.
    TDBLookupComboBox *lcUnidade, *lcHistorico, *lcFormaDePagamento, *lcContaCorrente, *lcSituacao, *lcGrupo,
        *lcTipoDeCliente, *lcAgenteCobrador, *lcConvenio, *lcDocumento_Banco, *lcCHBanco;

protected:
    void FormShow() override;
    void tbParametrosNewRecord(TDataSet *DataSet) override;
    void tbParametrosBeforePost(TDataSet *DataSet) override;
    void tbParametrosAfterPost(TDataSet *DataSet) override;

private:
    void regras(TField *Campo);
    QString chaveDaPosicao(const QString &Caixa) const;

    fmDLEdicaoDeContas_LC::TCondicoes condicoes_;
    bool aplicando_ = false;
};
