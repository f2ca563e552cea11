#pragma once
// T_dmDefault: the program's data module in the restaurant edition. It adds to the sales data
// module the look-up lists of the restaurant windows: order notes, waiters, delivery men and
// delivery fees. Their SQL is built at the first open and only when the query has none, so
// SQL a window set on one of them stays in force.

#include "shell/dmVendas.h"

class T_dmDefault : public T_dmVendas {
    Q_OBJECT
public:
    explicit T_dmDefault(const QString &systemIni = {}, QObject *parent = nullptr);

    TQuery *qeObservacoes, *qeGarcons, *qeEntregadores, *qeTaxasDeEntrega;
    TDataSource *dsObservacoes, *dsGarcons, *dsEntregadores, *dsTaxasDeEntrega;
};
