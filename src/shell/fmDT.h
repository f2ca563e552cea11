#pragma once
// fmDT: the parameter dialog on the side-button record dialog (T_fmDT), the twin of T_dt
// (module dt): the row of tbParametros holds the parameters, OK posts it and the descendant's
// tbParametrosBeforePost checks them and performs the action; with CloseAfterOK off the row
// goes back into edit after each post.

#include "shell/fmDS.h"

class TMemTable;

class T_fmDT : public T_fmDS {
    Q_OBJECT
public:
    explicit T_fmDT(QWidget *parent = nullptr);

    TMemTable *tbParametros;

protected:
    void FormShow() override;
    virtual void tbParametrosBeforeInsert(TDataSet *DataSet) {}
    virtual void tbParametrosAfterInsert(TDataSet *DataSet) {}
    virtual void tbParametrosNewRecord(TDataSet *DataSet) {}
    virtual void tbParametrosBeforePost(TDataSet *DataSet) {}
    virtual void tbParametrosAfterPost(TDataSet *DataSet);
};
