#pragma once
// fmDBTiposDeOcorrencia: the register of occurrence kinds (meetings, calls, visits...). Three
// boxes that no field holds say which dates an occurrence of the kind uses (request, start,
// conclusion); they are kept in bits 32, 64 and 128 of Status, beside whatever else Status
// holds.

#include "shell/cadastros/fmDBSimples.h"

class QCheckBox;

class T_fmDBTiposDeOcorrencia : public T_fmDBSimples {
    Q_OBJECT
public:
    explicit T_fmDBTiposDeOcorrencia(QWidget *parent = nullptr);

    // Status with its date bits taken from the boxes and every other bit kept.
    static int StatusComDatas(int status, bool requisicao, bool inicio, bool conclusao);

protected:
    void dsDadosDataChange(TField *Field) override;
    void dsDadosStateChange() override;
    void tbDadosBeforePost(TDataSet *DataSet) override;

private:
    void mostraDatas();
    TDataSource *dsTipos;
    QCheckBox *ckRequisicao, *ckInicio, *ckConclusao;
};
