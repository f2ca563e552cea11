#pragma once
// Reopening a tab whose bill was printed: a user who holds the reopening right confirms with
// his name and password and a reason; the bill-printed bit of the tab is cleared in one
// guarded statement (the tab as it was read: open, held by no station for closing, the same
// status), together with its audit row, and optionally a "REABERTURA" voucher is printed on
// the cash printer. The tab keeps its orders, advances and marks.

#include "shell/dt.h"

#include <memory>

class QTextEdit;
class TDBCheckBox;
class TDBEdit;
class TDBMemo;
namespace FuncoesGrava {
struct TInfoLancamento;
}

namespace fmDSPreVendasReabrir {

// Shows the reopening dialog modally for Lancamento (a launch code or a service number; 0
// lets the operator type it); with Fixo the tab cannot be changed. True when the tab was
// reopened; Lancamento then holds the tab's launch code.
bool Reabrir(qint32 &Lancamento, bool Fixo);

} // namespace fmDSPreVendasReabrir

class T_fmDSPreVendasReabrir : public T_dt {
    Q_OBJECT
public:
    explicit T_fmDSPreVendasReabrir(QWidget *parent = nullptr);
    ~T_fmDSPreVendasReabrir() override;

    // The tab proposed or fixed by the caller; set before showing the dialog.
    qint32 Lancamento = 0;
    bool Fixo = false;

    TDBEdit *edUsuario;
    TDBEdit *edSenha;
    TDBEdit *edLancamento;
    QTextEdit *meDescricao;
    TDBMemo *edMotivo;
    TDBCheckBox *chImprimir;

    // The tab reopened (valid once Confirmed).
    qint32 LancamentoReaberto() const;

    // The voucher's text: the tab's description and the reason, three blank lines, a signature
    // line and the authorising user's name centred under it, at Colunas characters.
    static QString TextoDoComprovante(const QString &Texto, const QString &Usuario, int Colunas);

protected:
    void FormCreate() override;
    void FormShow() override;
    void ControlEnter(QWidget *Sender) override;
    void tbParametrosNewRecord(TDataSet *DataSet) override;
    void tbParametrosAfterInsert(TDataSet *DataSet) override;
    void tbParametrosBeforePost(TDataSet *DataSet) override;
    void tbParametrosAfterPost(TDataSet *DataSet) override;

private:
    void carregaLancamento(TField *Campo, const QString &Texto);

    std::unique_ptr<FuncoesGrava::TInfoLancamento> comanda_;
};
