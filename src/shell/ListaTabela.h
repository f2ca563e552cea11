#pragma once
// ListaTabela: a dataset listed as a paged table of fixed-width columns, on the printer or in
// a preview.

#include <QtCore/QString>

class TDataSet;

class TDataSetReport {
public:
    TDataSetReport(TDataSet *DataSet, const QString &Title);
    // The preview, modal, over the active window.
    void Visualizar();
    // The print dialog with the page range, then the chosen pages.
    void Imprimir();

private:
    TDataSet *dataSet_;
    QString title_;
};
