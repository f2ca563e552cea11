#pragma once
// The people at a tab: how many guests sit at a table or room, counted as the restaurant's
// settings ask (ContarOsClientes2: 0 not counted, 1 as men, women and children, 3 as a total
// kept with the men). The tab is given, or typed as its service number or launch code ("*"
// lists the open tabs); it must be open, not cancelled and held by no station for closing,
// and it is written under the same guard, so a tab closed or marked meanwhile is refused with
// the save-conflict error and nothing is written.

#include "shell/fmDT.h"

#include <memory>

class QLabel;
class TDBEdit;
namespace FuncoesGrava {
struct TInfoLancamento;
}

namespace fmDSPreVendasPessoas {

// Shows the people dialog modally for the tab Lancamento (a launch code or a service number)
// and gives true when the operator confirmed and the people were written. A tab that cannot
// take them (missing, closed, cancelled, marked) raises its refusal.
bool InformeAsPessoas(qint32 Lancamento);

} // namespace fmDSPreVendasPessoas

class T_fmDSPreVendasPessoas : public T_fmDT {
    Q_OBJECT
public:
    explicit T_fmDSPreVendasPessoas(QWidget *parent = nullptr);
    ~T_fmDSPreVendasPessoas() override;

    // The tab loaded when the dialog opens (0: typed by the operator); set before showing it.
    qint32 Lancamento = 0;

    TDBEdit *edAtendimento;
    TDBEdit *edPessoas;
    TDBEdit *edHomens;
    TDBEdit *edMulheres;
    TDBEdit *edCriancas;
    QLabel *lbHomens;
    QLabel *lbMulheres;
    QLabel *lbCriancas;

    // Writes the men, women and children of the tab read in Comanda: one guarded update of
    // the tab (open and unmarked, exactly one row, else the save-conflict error) and its
    // women and children in the same transaction. On success Comanda holds what was written.
    static void GravaPessoas(FuncoesGrava::TInfoLancamento &Comanda, int Homens, int Mulheres, int Criancas);

protected:
    void FormShow() override;
    void ControlEnter(QWidget *Sender) override;
    void tbParametrosAfterInsert(TDataSet *DataSet) override;
    void tbParametrosBeforePost(TDataSet *DataSet) override;

private:
    void carregaAtendimento(TField *Campo, const QString &Texto);
    bool permitido(QWidget *Controle) const;
    void atualizaControles();

    qint16 modo_ = 0;
    std::unique_ptr<FuncoesGrava::TInfoLancamento> comanda_;
    bool atualizando_ = false;
};
