#pragma once
// "Tabela de Preços": the price list of the active products on sale in one of the configured
// price tables, of a category or of the products a supplier delivers (any supplier line of
// theirs, main supplier or not), grouped by category or not, by code or by description. The
// dialog stays open after each report.

#include "shell/fmDI.h"
#include "shell/relatorios/RL_G1.h"

#include <QtCore/QVariantList>
#include <functional>

class QComboBox;
class TDBLookupComboBox;
class TQuery;

namespace fmDITabelaDePrecos {

struct TCriterios {
    int Preco = 1;            // the price table, 1 to the configured number
    qint16 Categoria = 0;
    QString Fornecedor;       // a supplier's code, empty for all
    int Agrupar = 1;          // 1 by category, 9 none
    int Ordenar = 2;          // 1 code, 2 description
    QString NomeDaCategoria, NomeDoFornecedor;
};

// The statement; its parameters (category, supplier) in Valores by position.
QString Sql(const TCriterios &Criterios, QVariantList &Valores);
// "Preço: ...;Categoria: ...;Fornecedor: ..." (the price only with more than one table).
QString TextoDosCriterios(const TCriterios &Criterios);
// "0 Item", "1 Item", "1.234 Itens".
QString Contagem(int Itens);

} // namespace fmDITabelaDePrecos

class T_fmDITabelaDePrecos_RL : public T_RL_G1 {
    Q_OBJECT
public:
    explicit T_fmDITabelaDePrecos_RL(QObject *parent = nullptr);
    void SetSql(const QString &Sql, const QVariantList &Valores);

protected:
    void qrRelatorioBeforePrint(bool &PrintReport) override;

private:
    int noGrupo_ = 0, noTotal_ = 0;
};

class T_fmDITabelaDePrecos : public T_fmDI {
    Q_OBJECT
public:
    explicit T_fmDITabelaDePrecos(QWidget *parent = nullptr);

    QComboBox *cbPreco, *cbAgrupar, *cbOrdenar;
    TDBLookupComboBox *lcCategoria, *lcFornecedor;

    fmDITabelaDePrecos::TCriterios Criterios() const;
    // Shows a prepared report: a preview (Tag 0) or the printer (1). Tests put their own.
    static std::function<void(T_R_ &Relatorio, int Tag)> Mostra;

protected:
    void FormCreate() override;
    void FormShow() override;
    void buOKClick() override;
    void tbListagemBeforePost(TDataSet *DataSet) override;

private:
    void novosParametros();
    TQuery *qeCategorias_, *qeFornecedores_;
    bool abertas_ = false;
};
