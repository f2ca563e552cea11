#pragma once
// The count window ("Balanços"): count sheets typed line by line for the open count, its
// position at any moment, its closing with one adjustment, and giving it up. When no count is
// open it asks to open one first and does not open when the operator declines.

#include "stock/Balancos.h"
#include "tabs/fmDSL.h"

class QPushButton;

class T_fmDSLIBalancos : public T_fmDSL {
    Q_OBJECT
public:
    explicit T_fmDSLIBalancos(QWidget *parent = nullptr);

    Balancos::TBalanco Balanco;
    TDBEdit *edMemorando = nullptr;
    QPushButton *buEncerrar = nullptr, *buPosicaoDoBalanco = nullptr, *buCancelarBalanco = nullptr, *buAjuda = nullptr;

    // The window for the main window's command: first the open count, or the opening of one;
    // nullptr (no window) when the operator gives the opening up.
    static T_fmDSLIBalancos *Cria(QWidget *parent);
    // The report of the count, at the cash printer's width (40 without one).
    static int Colunas();
    // Position (Encerrar false) or closing (true). Answers the adjustment launch when closed.
    void buEncerrarClick(bool Encerrar);
    void buCancelarBalancoClick();
    void Ajuda();

protected:
    void FormCreate() override;
    void Gravar() override;
    void ProdutoSetText(TField *Sender, const QString &Text) override;
};
