#pragma once
// fmCNFavorecidosVendedores: sellers and their sales targets. Sellers are rows of Fornecedores
// with Vendedor set, kept by the supplier register's rules (names, passwords, the deletion)
// with their commission and discount, and a page of targets (Metas): a value per weekday over
// a period, for the seller or for every seller.
//
// T_fmCNFavorecidosVendedores2 is the restaurant's variant for waiters and delivery men: the
// commission is the sum of four shares.

#include "customers/fmCNFavorecidosFornecedores.h"
#include "shell/ds.h"

class QPushButton;

class T_fmCNFavorecidosVendedores : public T_fmCNFavorecidosFornecedores {
    Q_OBJECT
public:
    explicit T_fmCNFavorecidosVendedores(QWidget *parent = nullptr);

    // The targets of the seller (the code as typed; empty reads as "-1") and, for a seller,
    // the targets of every seller; newest start first, those marked left out (bit 1) not.
    static QString SQLDasMetas(const QString &Codigo);

    QWidget *tsMetas;
    TDBEdit *edComissao, *edDesconto;
    TQuery *qeMetas;
    TDataSource *dsMetas;
    TDBGrid *qgMetas;
    QPushButton *buMetasNovo, *buMetasEditar, *buMetasExcluir;

    // What the target buttons do: 1 new, 2 edit, 3 delete.
    void Metas(int Botao);

protected:
    QList<QWidget *> PaginasVisiveis() const override { return {tsOcorrencias, tsContas, tsLancamentos}; }
    void novoRegistro(TDataSet *DataSet) override;
    void pcCamposChange() override;
    void acMSExcelExecute() override;
};

class T_fmCNFavorecidosVendedores2 : public T_fmCNFavorecidosVendedores {
    Q_OBJECT
public:
    explicit T_fmCNFavorecidosVendedores2(QWidget *parent = nullptr);

    // The words of the four commission shares.
    static const QStringList &Partes();

    TDBCheckBox *chGarcon, *chEntregador;
    QList<TDBEdit *> edComissoes;   // Comissão1 to Comissão4

protected:
    QList<QWidget *> PaginasVisiveis() const override { return {}; }
    void novoRegistro(TDataSet *DataSet) override;
    void aplicaRegrasExtras(TField *Field) override;
};

// The target dialog ("Metas"): one row of Metas, the week from Monday to Sunday, each empty
// day proposed from the day before it.
class T_fmCNFavorecidosVendedores_Metas : public T_ds {
    Q_OBJECT
public:
    explicit T_fmCNFavorecidosVendedores_Metas(QWidget *parent = nullptr);
    ~T_fmCNFavorecidosVendedores_Metas() override;

    // A new target of the seller (0: of every seller); the saved target's number, 0 when
    // cancelled.
    qint32 Novo(qint32 Vendedor);
    // Edits the target; its number when saved, 0 when cancelled.
    qint32 Edita(qint32 Meta);

    TQuery *qeDados;
    TDBEdit *edCodigo, *edUnidade, *edFornecedor, *edMemorando, *edInicio, *edConclusao, *edValor;
    QList<TDBEdit *> edDias;   // Monday to Sunday

protected:
    void ControlEnter(QWidget *Sender) override;

private:
    void antesDeGravar(TDataSet *DataSet);
    qint32 vendedor_ = 0;
};
