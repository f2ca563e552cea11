#pragma once
// fmDI: the report dialog on the side-button record dialog (T_fmDI), the twin of T_di (module
// di): "&Visualizar", "Im&primir" (Tag 1) and "Fecha&r" in the side column, "Confi&gurar..."
// below them, and a status bar sbDI that names the report printer and its paper. A confirmed
// print dialog updates the status bar at once.

#include "shell/fmDS.h"

class QBoxLayout;
class QFrame;
class QPushButton;
class QStatusBar;
class TMemTable;

class T_fmDI : public T_fmDS {
    Q_OBJECT
public:
    explicit T_fmDI(QWidget *parent = nullptr);

    TMemTable *tbListagem;
    QPushButton *buImprimir;
    QFrame *bvSep0;
    QPushButton *buConfigurar;
    QStatusBar *sbDI;
    // True after "&Visualizar"; false after printing or exporting.
    bool Preview = true;
    // The button whose click ran the last OK (buOK also for F12).
    QObject *OKSender() const { return okSender_; }

protected:
    void FormCreate() override;
    void FormShow() override;
    void buOKClick() override;
    virtual void buConfigurarClick();
    virtual void tbListagemBeforePost(TDataSet *DataSet) {}
    virtual void tbListagemAfterPost(TDataSet *DataSet);
    // Runs OK as if Sender had been clicked (the print and export buttons).
    void ClickOK(QObject *Sender);
    // The side column under the OK buttons, where descendants add buttons of their own.
    QBoxLayout *SideColumn() const { return side_; }
    void ShowPrinterLine();

private:
    QObject *okSender_;
    QBoxLayout *side_ = nullptr;
};
