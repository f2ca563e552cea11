#pragma once
// The dialog that collects what opening or closing a cash session needs: the amount in the
// drawer for each payment form, the account the fund comes from (opening) or the takings go
// to (closing) and the options. It writes nothing to the database: its caller writes the
// session with what it hands back. It only remembers the operator's choices of accounts,
// payment forms and options in the local settings, separately for opening and closing.

#include "printing/ImpressoraDoCaixa.h"
#include "shell/dt.h"

#include <array>

class QCheckBox;
class QLabel;
class QTimer;
class TDBCheckBox;
class TDBEdit;
class TDBLookupComboBox;
class TDataSource;
class TQuery;

class T_ImpressoraDoCaixa_TLMovimento2 : public T_dt {
    Q_OBJECT
public:
    // The rows of the dialog: row 1 is cash, rows 2 to 12 take any payment form, row 13
    // ("Outros valores:") the form of kind "A Definir".
    static constexpr int Linhas = 13;

    // Raises "Desculpe, forma de pagamento dinheiro não cadastrada." when payment form 1 does
    // not exist: the dialog cannot be shown.
    explicit T_ImpressoraDoCaixa_TLMovimento2(QWidget *parent = nullptr);
    ~T_ImpressoraDoCaixa_TLMovimento2() override;

    // 0 opening, 1 closing.
    quint8 Modo = 0;
    qint32 Sessao = 0;
    qint32 Computador = 0;
    qint32 ContaCorrente = 0;

    // The results, valid after OK.
    qint32 ResultadoConta = 0;
    TAImpPagamento ResultadoPagamentos;
    bool ResultadoEmitirRelatorio = false;
    bool ResultadoReiniciarSistema = false;

    // The controls, by row (index 0 is row 1).
    std::array<TDBEdit *, Linhas> edFormaDePagamento{};
    std::array<TDBLookupComboBox *, Linhas> lcFormaDePagamento{};
    std::array<TDBEdit *, Linhas> edValor{};
    std::array<QLabel *, Linhas> lbLinha{};
    TDBLookupComboBox *lcContaCorrente_Movimento;
    TDBEdit *edTotal;
    TDBCheckBox *chEmitirRelatorio;
    TDBCheckBox *chReiniciarSistema;
    QLabel *lbContaCorrente_Movimento;

protected:
    void FormShow() override;
    void buOKClick() override;
    void tbParametrosNewRecord(TDataSet *DataSet) override;
    void tbParametrosBeforePost(TDataSet *DataSet) override;

private:
    QString letra() const;
    void enviaEncerramento();
    void preparaCampos();
    // The enabling rules after a change of field (nullptr: all of them).
    void aplicaRegras(TField *Field);
    void regraDaLinha(int Linha);
    void somaTotal();

    TQuery *qeFormasDePagamento;
    TQuery *qeContasCorrentes;
    TDataSource *dsFormasDePagamento;
    TDataSource *dsContasCorrentes;
    QTimer *tmData;
    bool camposProntos_ = false;
    bool formasAbertas_ = false;
    bool novaLinha_ = false;
};

namespace ImpressoraDoCaixa_TLMovimento2 {

// Shows the dialog modally. On OK: true, the chosen account (0 when none), one payment line per
// filled row in row order, and the two flags. On cancel: false, nothing chosen. Errors of the
// dialog's creation (payment form 1 or the form of kind 9 missing) pass to the caller.
bool MovimentaCaixa2(quint8 Modo, qint32 Sessao, qint32 Computador, qint32 ContaCorrente,
                     qint32 &ContaCorrente_Movimento, TAImpPagamento &Pagamentos, bool &EmitirRelatorio,
                     bool &ReiniciarSistema);

} // namespace ImpressoraDoCaixa_TLMovimento2
