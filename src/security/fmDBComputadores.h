#pragma once
// fmDBComputadores: the workstation profiles (Computadores). Each row says which branch and
// sector a computer works for, its main text printer, and whether it is a cash register: then
// its cash account and its kind of fiscal control, and for a fiscal printer its model. The
// cash-printer factory builds this computer's cash printer from the kind and the model stored
// here, so the model numbers of the combo are the factory's. "Configurações" opens the
// per-computer settings (T_fmDBComputadores_CA), and it opens by itself after every save;
// then the cached computer records are emptied here and on every running copy.

#include "shell/cadastros/fmDBSimples.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <functional>
#include <utility>

class QPushButton;
class TDBCheckBox;
class TDBEdit;
class TDBLookupComboBox;
class TQuery;

namespace fmDBComputadores {

// Kinds of fiscal control as stored in Tipo, with their captions.
const QList<std::pair<int, QString>> &Tipos();
// Fiscal printer models as stored in ImpressoraFiscal, in the order offered.
const QList<std::pair<int, QString>> &Modelos();

// The computers the workstation messenger has heard of, offered by "..." of Computador (a
// name may also be typed). Empty: the installed messenger's list.
inline std::function<QStringList()> ComputadoresConhecidos;

} // namespace fmDBComputadores

class T_fmDBComputadores : public T_fmDBSimples {
    Q_OBJECT
public:
    explicit T_fmDBComputadores(QWidget *parent = nullptr);

    TDBEdit *edCodigo, *edDescricao, *edComputador, *edImpressora, *edDriverNFCe, *edTurnos;
    QPushButton *buComputador, *buImpressora, *buConfiguracoesAdicionais;
    TDBCheckBox *ckAtivo, *ckCaixa;
    TDBLookupComboBox *cbUnidade, *cbSetor, *cbContaCorrente, *cbTipo, *cbImpressoraFiscal;

    // Whether "Configurações" may open the settings of the row shown.
    bool PodeConfigurar() const;
    // Opens the per-computer settings of the row shown; true when they were confirmed.
    bool AbreConfiguracoes();

protected:
    void FormCreate() override;
    void FormShow() override;
    void dsDadosDataChange(TField *Field) override;
    void dsDadosStateChange() override;
    void tbDadosNewRecord(TDataSet *DataSet) override;
    void tbDadosAfterPost(TDataSet *DataSet) override;

private:
    void buComputadorClick();
    void buImpressoraClick();
    void atualizaCaixa(bool ticou);
    void atualizaTipo();
    void atualizaBotoes();
    bool configura(int Codigo, qint16 Unidade);
    TQuery *qeUnidades_, *qeSetores_, *qeContas_;
};
