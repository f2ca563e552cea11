#pragma once
// fmDBAgentesCobradores: the register of collecting agents, each a way of collecting
// receivables (a bank agreement for slips, a plain receipt, the MultiBank service) with what is
// printed on its slips and coded into their bar codes. The controls that apply follow the kind
// of collection and the form of sending. Kept at the head office only; after every post the
// agents' cache is emptied so that the next slip run reads the new values.

#include "shell/cadastros/fmDBSimples.h"

class QLabel;
class TDBCheckBox;
class TDBEdit;
class TDBLookupComboBox;
class TDBMemo;

class T_fmDBAgentesCobradores : public T_fmDBSimples {
    Q_OBJECT
public:
    explicit T_fmDBAgentesCobradores(QWidget *parent = nullptr);

    TDBEdit *edCodigo, *edDescricao, *edBanco, *edAgencia, *edDVAgencia, *edConta, *edDVConta, *edTipoDeConta,
        *edCodigoDoCedente, *edCarteira, *edAceite, *edEspecie, *edLocalDePagamento, *edCedente, *edInstrucao1,
        *edInstrucao2, *edInstrucao3, *edInstrucao4, *edNSA, *edPNB, *edUNB;
    TDBLookupComboBox *cbTipoDeCobranca, *cbFormaDeEnvio, *cbFormaDeEnvio_Layout, *cbBanco;
    TDBCheckBox *ckFavorito;
    TDBMemo *meParametros;
    QList<QLabel *> Secoes;   // the bold section captions

protected:
    void FormCreate() override;
    void tbDadosNewRecord(TDataSet *DataSet) override;
    void dsDadosDataChange(TField *Field) override;

private:
    void AplicaRegras();
    QLabel *Secao(const QString &texto, const char *objectName);
    QWidget *Par(TDBEdit *esquerda, TDBEdit *direita, const QString &separador, const char *objectName);
};
