#pragma once
// The stock window's two text reports, written at the cash printer's width: the production
// analysis (what the closed manufacturing or processing documents of a period took from and
// put into the stock, losses apart) and the technical sheets (the recipe of each composed
// product with its preparation notes). Each is shown in the text viewer, printed on the cash
// printer's text printer or, on a fiscal printer, handed over as a free-text document.

#include "core/values/TDateTime.h"
#include "shell/fmDI.h"

#include <QtCore/QString>
#include <QtCore/QVariantList>

class QComboBox;
class QDateEdit;
class QTimeEdit;
class TDBEdit;
class TDBLookupComboBox;
class TQuery;
class TTextPrinter;

namespace fmDSMovimento_RL_AnaliseDeProducao {

struct TCriterios {
    TDateTime Inicio, Fim;   // emission of the documents
    int Tipo = 223;          // 223 processing, 221 manufacturing
    qint16 Unidade = 0, Setor = 0, Categoria = 0;
    qint32 Produto1 = 0, Produto2 = 0;   // primary and secondary product, 0 for none
    QString NomeDoTipo, NomeDaUnidade, NomeDoSetor, NomeDaCategoria, DescricaoDoProduto1, DescricaoDoProduto2;
};

// +1 for manufacturing, -1 for processing, 0 for anything else.
int SinalPrimario(int Tipo);
// The statement, rows in print order; the products bound in Valores.
QString Sql(const TCriterios &Criterios, QVariantList &Valores);
void Escreve(TTextPrinter &Impressora, const TCriterios &Criterios, int Colunas);
QString Texto(const TCriterios &Criterios, int Colunas);

} // namespace fmDSMovimento_RL_AnaliseDeProducao

namespace fmDSMovimento_RL_FichasTecnicas {

struct TCriterios {
    qint32 Produto = 0;     // one product whatever its kind, or 0 for the active F and C ones
    qint16 Categoria = 0;   // with no product: one category, or 0 for all
};

QString Sql(const TCriterios &Criterios, QVariantList &Valores);
void Escreve(TTextPrinter &Impressora, const TCriterios &Criterios, int Colunas);
QString Texto(const TCriterios &Criterios, int Colunas);

} // namespace fmDSMovimento_RL_FichasTecnicas

class T_fmDSMovimento_RL_AnaliseDeProducao : public T_fmDI {
    Q_OBJECT
public:
    explicit T_fmDSMovimento_RL_AnaliseDeProducao(QWidget *parent = nullptr);

    TDBLookupComboBox *lcUnidade, *lcSetor, *lcCategoria;
    QDateEdit *dpDataInicial, *dpDataFinal;
    QTimeEdit *dpHoraInicial, *dpHoraFinal;
    QComboBox *cbTipo;
    TDBEdit *edProduto1, *edProduto1_Descricao, *edProduto2, *edProduto2_Descricao;

    fmDSMovimento_RL_AnaliseDeProducao::TCriterios Criterios() const;

protected:
    void FormCreate() override;
    void FormShow() override;
    void buOKClick() override;
    void tbListagemBeforePost(TDataSet *DataSet) override;

private:
    void novosParametros();
    TQuery *qeUnidades_, *qeSetores_, *qeCategorias_;
    bool abertas_ = false;
};

class T_fmDSMovimento_RL_FichasTecnicas : public T_fmDI {
    Q_OBJECT
public:
    explicit T_fmDSMovimento_RL_FichasTecnicas(QWidget *parent = nullptr);

    TDBEdit *edProduto, *edProduto_Descricao;
    TDBLookupComboBox *lcCategoria;

    fmDSMovimento_RL_FichasTecnicas::TCriterios Criterios() const;

protected:
    void FormCreate() override;
    void FormShow() override;
    void buOKClick() override;
    void tbListagemBeforePost(TDataSet *DataSet) override;

private:
    void novosParametros();
    void habilita();
    TQuery *qeCategorias_;
    bool abertas_ = false;
};
