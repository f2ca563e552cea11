#pragma once
// "Resumo por Atendimento": what the open tabs have consumed so far, by service kind and tab,
// with each tab's items, service charge, delivery fee and total and the totals per kind and
// overall; or, one product chosen, how much of it each tab holds. The text has the cash
// printer's width and is shown on screen or printed on the cash printer.

#include "shell/fmDI.h"

#include <QtCore/QString>
#include <memory>

class TDBEdit;
class TDBLookupComboBox;
namespace RelatoriosDoAtendimento {
class TListas;
}

namespace fmDSPreVendasRL_ResumoPorAtendimento {

struct TCriterios {
    qint16 Unidade = 0;     // 0: every branch
    qint16 Setor = 0;       // production sector of the lines; 0: all
    qint32 Produto = 0;     // 0: every product, listed per tab
    qint16 Categoria = 0;   // only without a product; 0: all
    qint32 Vendedor = 0;    // seller of the rounds; 0: all
    // The choices as their boxes show them, for the conditions line.
    QString NomeDaUnidade, NomeDoSetor, DescricaoDoProduto, NomeDaCategoria, NomeDoVendedor;
};

QString Sql(const TCriterios &Criterios);
// The summary, Colunas wide, lines joined by line feeds.
QString Texto(const TCriterios &Criterios, int Colunas);

} // namespace fmDSPreVendasRL_ResumoPorAtendimento

class T_fmDSPreVendasRL_ResumoPorAtendimento : public T_fmDI {
    Q_OBJECT
public:
    explicit T_fmDSPreVendasRL_ResumoPorAtendimento(QWidget *parent = nullptr);
    ~T_fmDSPreVendasRL_ResumoPorAtendimento() override;

    TDBLookupComboBox *lcUnidade, *lcSetor, *lcCategoria, *lcVendedor;
    TDBEdit *edProduto, *edProduto_Descricao;

    fmDSPreVendasRL_ResumoPorAtendimento::TCriterios Criterios() const;

protected:
    void FormCreate() override;
    void FormShow() override;
    void buOKClick() override;
    void tbListagemBeforePost(TDataSet *DataSet) override;

private:
    void tbListagemAfterInsert();
    void dsDadosDataChange();
    TDataSource *unidades_ = nullptr, *setores_ = nullptr;
    std::unique_ptr<RelatoriosDoAtendimento::TListas> listas_;
    bool prontos_ = false;
};
