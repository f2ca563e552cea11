#pragma once
// "Extrato": for each product chosen, its stock before the period and every movement of the
// period (sales, purchases and stock documents) with a running balance, in red below zero.
// The balance before the period stops strictly before its first instant, so a movement at
// that instant is counted once, among the movements. Opened from the reports menu, or from
// the product register for one product, branch and sector over the last seven days.

#include "core/values/TDateTime.h"
#include "shell/relatorios/RL_G1.h"
#include "stock/RelatoriosDeEstoque.h"

#include <QtCore/QHash>
#include <QtCore/QVariantList>
#include <vector>

class QComboBox;
class QDateEdit;
class QTimeEdit;
class TDBEdit;

namespace fmDIExtrato {

struct TCriterios {
    TDateTime Inicio, Fim;
    qint16 Unidade = 0, Setor = 0, Categoria = 0;
    qint32 Produto = 0;
    QString Fornecedor;   // the main supplier
    int Agrupar = 2;      // 1 category, 2 main supplier, 9 none
    int Ordem = 3;        // 1 order code, 2 day, 3 instant
};

// The products' statement; product or category and supplier bound in Valores.
QString SqlDosProdutos(const TCriterios &Criterios, QVariantList &Valores);
// The movement lines in the period of every product the statement lists, in one statement:
// by product code, then in the order chosen; product or category and supplier bound in
// Valores.
QString SqlDosMovimentos(const TCriterios &Criterios, QVariantList &Valores);
// What the statement tells of each order of the period: branch, history, party, memo and
// invoice; an order without its document, branch or history shows no line.
QString SqlDosPedidos(const TCriterios &Criterios);

// The movements read whole at once, each product's rows found by its code, and what each
// line tells of its order and sector: the statement of every product costs three statements
// instead of one per product, and the names are read once per order instead of once per line.
class TMovimentos {
public:
    void Abre(TQuery *Movimentos, const TCriterios &Criterios);
    // From the product's first movement on.
    void Comeca(qint32 Produto);
    // The query on the product's next movement; false past its last.
    bool Proximo();
    // The current line's quantity in stock units as an entry or as an exit (0 otherwise).
    double Entrada() const;
    double Saida() const;
    // "order, branch, sector, history de party memo nf invoice series" of the current line.
    QString Descricao() const;

private:
    struct TPedido {
        QString Unidade, Historico, Favorecido, Memorando, NF, NFSerie;
    };
    TQuery *q_ = nullptr;
    TField *natureza_ = nullptr, *qde_ = nullptr;
    QHash<qint32, TPedido> pedidos_;
    QHash<qint32, QString> setores_;
    std::vector<int> linhas_;                     // the query's rows (from 1) shown, by product
    QHash<qint32, std::pair<int, int>> faixas_;   // where each product's rows start in linhas_, and how many
    int proxima_ = 0, fim_ = 0;
};
// Every product's balance strictly before Inicio for the branch and sector, read at once;
// kinds that keep no stock are left out (their balance is 0). With one branch only, the
// branch is not filtered, as a single product's balance does.
QHash<qint32, double> SaldosIniciais(qint16 Unidade, qint16 Setor, TDateTime Inicio);

} // namespace fmDIExtrato

class T_fmDIExtrato_RL : public T_RL_G1 {
    Q_OBJECT
public:
    explicit T_fmDIExtrato_RL(QObject *parent = nullptr);

    TQuery *qeMovimentos;
    TQRBand *qrbnMovimento, *qrbnMovimentoRodape;
    fmDIExtrato::TCriterios Criterios;

    void SetSql(const QString &Sql, const QVariantList &Valores);

protected:
    void qrRelatorioBeforePrint(bool &PrintReport) override;

private:
    QHash<qint32, double> saldos_;
    fmDIExtrato::TMovimentos movimentos_;
    double inicial_ = 0, saldo_ = 0, entradas_ = 0, saidas_ = 0;
    bool possuiEstoque_ = false;
    int noGrupo_ = 0, noTotal_ = 0;
};

class T_fmDIExtrato : public T_fmDIFiltrosDeEstoque {
    Q_OBJECT
public:
    explicit T_fmDIExtrato(QWidget *parent = nullptr);

    TDBEdit *edProduto, *edProduto_Descricao;
    QComboBox *cbAgrupar, *cbOrdem;

    fmDIExtrato::TCriterios Criterios() const;

protected:
    void FormShow() override;
    void buOKClick() override;
    void tbListagemBeforePost(TDataSet *DataSet) override;

private:
    void novosParametros();
    void habilita();
};
