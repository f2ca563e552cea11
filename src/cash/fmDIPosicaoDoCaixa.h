#pragma once
// The "Posição do Caixa" report dialog: one session, a list of sessions, or a period with
// filters (computer, unit, account, user), and the sections to print. It builds the cash
// position and shows it in the cash viewer (or, on a workstation without a cash printer, in
// the plain-text report). It stays open after each run so that another can follow.

#include "cash/PosicaoDoCaixa.h"
#include "shell/di.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QTimeEdit;
class QTabWidget;
class TDBEdit;
class TDBLookupComboBox;
class TDataSource;
class TQuery;

class T_fmDIPosicaoDoCaixa : public T_di {
    Q_OBJECT
public:
    explicit T_fmDIPosicaoDoCaixa(QWidget *parent = nullptr);

    // The session given by the caller (0: none).
    qint32 Sessao = 0;

    TDBEdit *edSessao;
    TDBLookupComboBox *lcComputador, *lcUnidade, *lcContaCorrente, *lcUsuario;
    QDateEdit *dpDataInicial, *dpDataFinal;
    QTimeEdit *dpHoraInicial, *dpHoraFinal;
    QCheckBox *chDetalhamentoDaSessao, *chPosicaoFinanceira, *chResumo, *chProdutos, *chAuditoria, *chTabelaDePrecos;
    QComboBox *cbAgrupar, *cbOrdenar;
    QTabWidget *pgPaginas;

    // The sessions typed in "Sessão" (empty when none or not all are numbers).
    QList<qint32> SessoesInformadas() const;

protected:
    void FormCreate() override;
    void FormShow() override;
    void buOKClick() override;
    void tbListagemBeforePost(TDataSet *DataSet) override;

private:
    void novaLinha();
    void habilitaOpcoes();
    void habilitaFiltros();

    TQuery *qeComputadores, *qeUnidades, *qeContasCorrentes, *qeUsuarios;
    TDataSource *dsComputadores, *dsUnidades, *dsContasCorrentes, *dsUsuarios;
    bool camposProntos_ = false;
};

namespace fmDIPosicaoDoCaixa {

// Opens the dialog modally, with this register's open session filled in.
void ViewPosicaoDoCaixa();

// What builds the report: the position report's generator, installed where the program is
// wired (empty: the dialog apologises that the report is not available); tests record the
// arguments.
using TGeraPosicao = std::function<void(int Colunas, quint8 Driver, const QList<qint32> &Sessoes, qint32 Computador,
                                        qint32 Unidade, qint32 ContaCorrente, const QString &Usuario,
                                        TDateTime DataInicial, TDateTime DataFinal, TOpcoesDaPosicao Opcoes,
                                        QString &Texto)>;
extern TGeraPosicao GeraPosicao;
// Where the text goes without a cash printer: the plain-text report (previewed, or printed
// when Imprimir).
extern std::function<void(const QString &Texto, bool Imprimir)> RelatorioDeTexto;

} // namespace fmDIPosicaoDoCaixa
