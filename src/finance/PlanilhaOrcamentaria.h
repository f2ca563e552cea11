#pragma once
// The budget spreadsheet: planned against realised amounts per history (its top level, its
// second level and itself), year and month, for a range of months. One grouped query reads
// the realised amounts of the accounts and the planned amounts of the forecasts; three passes
// then make the month rows and each line's total, the shares of each top-level group with the
// period totals (and the running totals over several months), and the months' names. The
// rows fill the workstation's temporary table PlanilhaOrcamentária and a spreadsheet.
//
// The level groups take their lengths from the chart's mask, so another mask gives right groups.

#include "core/values/Currency.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <functional>

class TTable;

namespace PlanilhaOrcamentaria {

struct TParametros {
    qint16 Unidade = 0;         // 0 every branch
    int Competencia = 3;        // 1 emission, 2 due date, 3 payment
    int MesInicial = 1, AnoInicial = 2000, MesFinal = 1, AnoFinal = 2000;
    bool DistinguirUnidades = false;
    bool Transferencias = false;
};

struct TLinha {
    QString Nivel1, Nivel2, Nivel3, Unidade, FormaDePagamento, Ano, Mes;
    QVariant Natureza;          // null on a line's total row
    Currency Previsto, Realizado, Diferenca;
    double PercentualPrevisto = 0, PercentualRealizado = 0, PercentualReceita = 0;
};

// The grouped query of planned and realised amounts.
QString Sql(const TParametros &P);
// The rows of the spreadsheet; Progresso hears each stage's text.
QList<TLinha> Calcula(const TParametros &P, const std::function<void(const QString &)> &Progresso = {});
// The columns of the temporary table, in order.
QStringList Colunas();
// Empties (or creates) the temporary table of the workstation and writes the rows into it,
// then closes it. Conecta: the first run, which opens the temporary database too.
void Grava(const QList<TLinha> &Linhas, TTable *Tabela, bool Conecta);
// The rows to a new spreadsheet in the export folder, the criteria in its first cell, and opens
// it; returns the file.
QString Exporta(const QList<TLinha> &Linhas, const QString &Criterios);

} // namespace PlanilhaOrcamentaria
