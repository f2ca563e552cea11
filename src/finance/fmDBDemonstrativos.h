#pragma once
// "Demonstrativos": the register of the statements the user composes, the dialog of one of its
// lines, the report dialog that runs a statement for a period, a branch and a date basis, and
// the printed layout, which evaluates the lines through the statement engine.

#include "finance/Demonstrativos.h"
#include "shell/cadastros/fmDBSimples.h"
#include "shell/fmDI.h"
#include "shell/fmDS.h"
#include "shell/relatorios/RL.h"

#include <memory>

class QComboBox;
class QDateEdit;
class QPushButton;
class TDBGrid;
class TQRLabel;
class TQRShape;
class TQuery;

class T_fmDBDemonstrativos : public T_fmDBSimples {
    Q_OBJECT
public:
    explicit T_fmDBDemonstrativos(QWidget *parent = nullptr);

    TDBEdit *edCodigo, *edDescricao;
    QPushButton *buNivelNovo, *buNivelEditar, *buNivelExcluir, *buRelatorio;
    TDBGrid *dgDemonstratrivos;
    TQuery *tbDemonstrativos_Detalhes;
    TDataSource *dsDemonstrativos_Detalhes;

    // The statement shown (0 while none is).
    qint16 Demonstrativo() const;
    void buNivelNovoClick();
    void buNivelEditarClick();
    void buNivelExcluirClick();
    void buRelatorioClick();

protected:
    void FormShow() override;
    void dsDadosDataChange(TField *Field) override;
    void dsDadosStateChange() override;

private:
    void abreLinhas();
    void habilita();
    void linhaNova(TDataSet *d);
    void linhaAntesDeGravar(TDataSet *d);
    qint16 aberto_ = -1;
};

class T_fmDBDemonstrativos_Detalhes : public T_fmDS {
    Q_OBJECT
public:
    // Bound to the register's open lines.
    explicit T_fmDBDemonstrativos_Detalhes(T_fmDBDemonstrativos *Registro);
    ~T_fmDBDemonstrativos_Detalhes() override;

    TDBEdit *edOrdem, *edDescricao;
    TDBLookupComboBox *cbOperacao, *cbTipo, *lcHistorico;

private:
    void dadosMudaram(TField *Field);
    TQuery *qeHistoricos;
    std::function<void(TDataSource *, TField *)> anterior_;
};

class T_fmDBDemonstrativos_DL : public T_fmDI {
    Q_OBJECT
public:
    T_fmDBDemonstrativos_DL(qint16 Demonstrativo, const QString &Descricao, QWidget *parent = nullptr);

    TDBLookupComboBox *lcUnidade;
    QComboBox *cbCompetencia;
    QDateEdit *dpDataInicial, *dpDataFinal;

    Demonstrativos::TParametros Parametros() const;

protected:
    void FormCreate() override;
    void FormShow() override;
    void buOKClick() override;

private:
    qint16 demonstrativo_;
    TQuery *qeUnidades;
};

class T_fmDBDemonstrativos_RL : public T_RL {
    Q_OBJECT
public:
    explicit T_fmDBDemonstrativos_RL(const Demonstrativos::TParametros &Parametros, QObject *parent = nullptr);
    ~T_fmDBDemonstrativos_RL() override;

    TQRLabel *dtDetalhe, *dtSaldo;

protected:
    void qrRelatorioBeforePrint(bool &PrintReport) override;

private:
    void detalhe(TQRBand *Band);
    std::unique_ptr<Demonstrativos::TDemonstrativo> motor_;
    TQRShape *acima_, *abaixo_;
};
