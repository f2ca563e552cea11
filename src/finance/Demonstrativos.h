#pragma once
// The statements the user composes: ordered lines, each a title, a signed amount (a history
// with every history below it in the chart, the period's net sales, or the cost of the goods
// sold) or a total of the signed lines above it. The engine evaluates the lines in order with
// three running totals (subgroup, group, general); the printed layout and the tests share it.

#include "core/values/Currency.h"
#include "core/values/TDateTime.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <utility>

namespace Demonstrativos {

// Line types.
enum TTipo : int { tpDescricao = 1, tpHistorico = 3, tpTotal = 9, tpVenda = 10, tpCMV = 11 };

// The operations: stored value and caption, in the combo's order.
const QList<std::pair<QString, QString>> &Operacoes();
// The line types: stored value and caption, in the combo's order.
const QList<std::pair<int, QString>> &Tipos();
// The caption of a stored operation (the value itself when unknown).
QString NomeDaOperacao(const QString &Operacao);
// The type an operation forces: 1 for a title, 9 for a total, 0 when the operator chooses.
int TipoForcado(const QString &Operacao);
// The text the register's grid shows of a line: the order's last two digits, a blank and the
// line's text (HistoricoDescricao for a history line).
QString TextoDaLinha(int Ordem, int Tipo, const QString &Descricao, const QString &HistoricoDescricao);

struct TLinha {
    QString Operacao;
    int Tipo = 0;
    QString Descricao;
    QString Historico;
};
// The lines of a statement, by Ordem.
QList<TLinha> Linhas(qint16 Demonstrativo);

// What a statement is run for: the branch (0 all), the date basis (1 emission, 2 due date,
// 3 payment) and the period.
struct TParametros {
    qint16 Unidade = 0;
    int Competencia = 1;
    TDateTime Inicio, Fim;
};

// How a printed line looks.
enum TEstilo { esNormal, esTitulo, esSubGrupo, esGrupo, esGeral };

struct TImpressa {
    QString Texto;
    Currency Valor;        // as printed: a subgroup total is its absolute value
    bool MostraValor = true;
    TEstilo Estilo = esNormal;
};

class TDemonstrativo {
public:
    explicit TDemonstrativo(const TParametros &Parametros);
    ~TDemonstrativo();
    TDemonstrativo(const TDemonstrativo &) = delete;
    TDemonstrativo &operator=(const TDemonstrativo &) = delete;

    // A new print pass: the three totals back to 0.
    void Reinicia();
    // The next line, in order: its text, its value, and the totals accumulated.
    TImpressa Avalia(const TLinha &Linha);
    // Every line from the start.
    QList<TImpressa> Avalia(const QList<TLinha> &Linhas);

    // The accounts of a history and of the histories below it, in the period.
    Currency ValorDoHistorico(const QString &Historico);
    // Net sales of the period by emission date (every branch).
    Currency Vendas() const;
    // Purchases of the period: lines, charges and freight less vouchers and rebates.
    Currency Compras() const;
    // The stock's value at a moment: quantity times cost of each stocked product of the branch.
    Currency ValorDoEstoque(TDateTime Momento) const;
    // Opening stock plus purchases less closing stock.
    Currency CMV() const;

private:
    Currency documentos(bool compras) const;
    TParametros p_;
    int slot_ = 0;
    Currency subgrupo_, grupo_, geral_;
};

} // namespace Demonstrativos
