#pragma once
// "Sessões": the cash sessions of every register, filtered by opening date, computer and cash
// account, or only the pending (open) ones. A session's cash position is shown from here, and
// a session of any register is closed from any workstation, with or without a cash printer of
// its own: a register left open the night before is closed by a supervisor elsewhere.
//
// The rights are read once, when the window is made: closing is the right on the sales main
// window's "meArqCxaFecharOCaixa", the position the right on "meArqCxaPosicaoDoCaixa".

#include "shell/fm.h"

#include <QtCore/QString>
#include <functional>

class QCheckBox;
class QDateEdit;
class QPushButton;
class TDBGrid;
class TDBLookupComboBox;
class TDataSource;
class TMemTable;
class TQuery;

class T_fmDLSessoes : public T_fm {
    Q_OBJECT
public:
    explicit T_fmDLSessoes(QWidget *parent = nullptr);
    ~T_fmDLSessoes() override;

    QCheckBox *chDataInicial;
    QDateEdit *dpDataInicial;
    QDateEdit *dpDataFinal;
    QCheckBox *chPendentes;
    TDBLookupComboBox *lcComputador;
    TDBLookupComboBox *lcContaCorrente;
    QPushButton *buConsultar;
    QPushButton *buPosicao;
    QPushButton *buEncerrar;
    TDBGrid *gvSessoes;
    TQuery *qeSessoes;
    TDataSource *dsSessoes;

    bool DireitoDeEncerrar() const { return direitoDeEncerrar_; }
    bool DireitoDePosicao() const { return direitoDePosicao_; }

    // The handlers, as the window runs them.
    void buConsultarClick();
    void chPendentesClick();
    void chDataInicialClick();
    void buPosicaoClick();
    void buEncerrarClick();

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormCloseDataSets() override;

private:
    // The statement of the list from the filters as they stand, with its values bound.
    void qeSessoesBeforeOpen();
    void abreSessoes();
    void dsSessoesDataChange();
    void guardaFiltros();

    TMemTable *tbFiltros;
    TDataSource *dsFiltros;
    TQuery *qeComputadores;
    TQuery *qeContasCorrentes;
    TDataSource *dsComputadores;
    TDataSource *dsContasCorrentes;
    bool direitoDeEncerrar_ = false;
    bool direitoDePosicao_ = false;
};

namespace fmDLSessoes {

// Where "Posicao" puts the text on a workstation without a cash printer: the plain-text report
// (previewed). Tests record it.
extern std::function<void(const QString &Texto)> RelatorioDeTexto;

} // namespace fmDLSessoes
