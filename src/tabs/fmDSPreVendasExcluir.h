#pragma once
// fmDSPreVendasExcluir: cancelling a whole open tab. A user holding the right to cancel tabs
// gives his password and a reason; the tab and its orders are marked cancelled and closed
// with the audit row in one transaction guarded by the tab being open and unmarked, and only
// then is the table cleared in a restaurant-mode fiscal printer, the tab printed as an
// "EXCLUSÃO DE ATENDIMENTO" document and every production sector warned with a cancellation
// ticket per order.

#include "records/FuncoesGravaLancamentos.h"
#include "shell/dt.h"

class QPlainTextEdit;
class TDBEdit;
class TDBMemo;

namespace fmDSPreVendasExcluir {

// Shows the dialog with Lancamento proposed; true when a tab was cancelled, Lancamento then
// holding its code.
bool ExcluirAtendimento(qint32 &Lancamento);

} // namespace fmDSPreVendasExcluir

class T_fmDSPreVendasExcluir : public T_dt {
    Q_OBJECT
public:
    explicit T_fmDSPreVendasExcluir(QWidget *parent = nullptr);

    TDBEdit *edUsuario;
    TDBEdit *edSenha;
    TDBEdit *edLancamento;
    TDBMemo *edMotivo;
    QPlainTextEdit *meDescricao;

    // The code the dialog was opened with, and the tab cancelled (its code once OK went through).
    qint32 Lancamento = 0;
    FuncoesGrava::TInfoLancamento InfoLancamento;

protected:
    void tbParametrosNewRecord(TDataSet *DataSet) override;
    void tbParametrosBeforePost(TDataSet *DataSet) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void lancamentoSetText(TField *Sender, const QString &Text);
};
