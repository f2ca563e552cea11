#pragma once
// The filters the purchase reports share: the emission period with its times, branch, sector,
// a product or its category and supplier, consignment, the grouping and the order, each
// remembered for the next time. A product chosen clears and locks the category and the
// supplier; a single branch or sector locks its list.

#include "shell/fmDI.h"

#include <QtCore/QStringList>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QTimeEdit;
class TDBEdit;
class TDBLookupComboBox;
class TQuery;

class T_fmDIFiltrosDeCompras : public T_fmDI {
    Q_OBJECT
public:
    // SemGrupo: the grouping list's first entry; Ordens: the orders offered, numbered from 1.
    T_fmDIFiltrosDeCompras(QWidget *parent, const QString &Nome, const QString &Titulo, const QString &SemGrupo,
                           const QStringList &Ordens);

    QDateEdit *dpDataInicial, *dpDataFinal;
    QTimeEdit *dpHoraInicial, *dpHoraFinal;
    TDBLookupComboBox *lcUnidade, *lcSetor, *lcCategoria, *lcFornecedor;
    TDBEdit *edProduto, *edProduto_Descricao;
    QCheckBox *chConsignado;
    QComboBox *cbAgrupar, *cbOrdenar;

protected:
    void FormCreate() override;
    void FormShow() override;
    void tbListagemBeforePost(TDataSet *DataSet) override;

private:
    void novosParametros();
    void habilita();
    TQuery *qeUnidades_, *qeSetores_, *qeCategorias_, *qeFornecedores_;
    bool abertas_ = false;
};
