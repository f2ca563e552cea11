#pragma once
// DialogosDeVendas: what the report dialogs over sales, stock and money have in common. Each
// such dialog edits one row of options, turns it into SQL conditions (every value bound, never
// pasted into the text) and a criteria line, hands both to a layout and previews, prints or
// exports it. This unit holds what they share: the criteria line, the period bounds, the
// core condition of closed sales, the service-kind combo and its condition, the seller word,
// the unit and sector rules and the run of a layout by the pressed button's Tag.

#include "core/values/TDateTime.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTime>
#include <QtCore/QVariant>
#include <functional>

class QComboBox;
class QDateEdit;
class QTimeEdit;
class QWidget;
class TQuery;
class T_R_;

namespace DialogosDeVendas {

// The criteria line printed under a report's title: texts joined by ";", each only when it
// has a value.
class TCriterios {
public:
    // Rotulo + Valor (Rotulo may be empty); nothing when Valor is empty.
    void Adiciona(const QString &Rotulo, const QString &Valor);
    void Adiciona(const QString &Texto) { Adiciona({}, Texto); }
    // Palavra + " " + the period in words (Modo 0 dates only, 1 with times).
    void AdicionaPeriodo(const QString &Palavra, TDateTime De, TDateTime Ate, int Modo = 1);
    QString Texto() const { return texto_; }

private:
    QString texto_;
};

// SQL condition lines with their bound values. Each line ends its condition without "AND";
// Sql() joins them with AND, one a line.
class TCondicoes {
public:
    // Adds a line; the values it names with ":Nome" come in Valores in order of Nomes.
    void Adiciona(const QString &Linha) { linhas_ << Linha; }
    // A value bound as ":Nome"; returns ":Nome" to write into the line.
    QString Valor(const QString &Nome, const QVariant &Valor);
    // A fresh parameter name for a value ("p1", "p2" ...), bound and returned as ":pN".
    QString Liga(const QVariant &Valor);
    QString Sql(const QString &Separador = QStringLiteral(" AND\n")) const { return linhas_.join(Separador); }
    QStringList Linhas() const { return linhas_; }
    bool Vazia() const { return linhas_.isEmpty(); }
    // Puts the values into the query's parameters of the same names (the query's SQL set).
    void LigaEm(TQuery *Query) const;
    QVariant ValorDe(const QString &Nome) const;

private:
    QStringList linhas_;
    QStringList nomes_;
    QVariantList valores_;
};

// ---- Periods

// The time part of a period's end: 23:59:59.997.
inline QTime FimDoDia() { return QTime(23, 59, 59, 997); }
// A bound: the date part of Data with the time part of Hora.
TDateTime Limite(TDateTime Data, QTime Hora);
// A period typed in a date box and a time box. Its start is the whole second shown; its end
// keeps the last milliseconds of that second, so 23:59:59 reaches 23:59:59.997 and a moment
// stored with milliseconds in the last second shown is inside.
TDateTime Inicio(const QDateEdit *Data, const QTimeEdit *Hora);
TDateTime Fim(const QDateEdit *Data, const QTimeEdit *Hora);
// The current month: its first day at 00:00 and its last at 23:59:59.997.
TDateTime InicioDoMes();
TDateTime FimDoMes();

// ---- Sales

// The parts of the core condition of closed sales (launch L, round P, line R).
enum TPartesDaVenda {
    pvPeriodo = 1,         // L.DataDeEmissão between :Inicio and :Fim
    pvNaoCancelada = 2,    // status bit 0 clear
    pvTiposDeVenda = 4,    // L.Tipo between 16 and 64 (tabs and sales)
    pvRodadaDeVenda = 8,   // P.Natureza = -1
    pvLinhaPrincipal = 16, // R.SubItem = 0
    pvTodas = 31
};
// Adds the chosen parts to Condicoes, the period bound as Inicio and Fim.
void CondicaoDeVendas(TCondicoes &Condicoes, int Partes, TDateTime Inicio = {}, TDateTime Fim = {},
                      const QString &ColunaDaData = QStringLiteral("L.DataDeEmissão"));

// The service-kind combo: "(Todos)" (-1), then each kind configured at this site by its
// plural name with a capital first letter, valued by the kind's base launch type.
void PreencheAtendimentos(QComboBox *Combo);
// The condition of a chosen kind (empty for -1): the launch type without its tab flag 16
// equals the value.
QString CondicaoDeAtendimento(int Valor, const QString &ColunaDoTipo = QStringLiteral("L.Tipo"));

// The site's word for "Vendedor" + ":", its mnemonic on the third letter ("Ve&ndedor:").
QString RotuloDoVendedor();
// Unit and sector choices are enabled only when there is more than one of them.
void HabilitaUnidadeESetor(QWidget *Unidade, QWidget *Setor);

// ---- Run

// Shows a prepared layout by the Tag of the pressed button: 0 preview, 1 print, 2 export to a
// spreadsheet. Tests put their own.
extern std::function<void(T_R_ &Relatorio, int Tag)> Mostra;
// The Tag of the button that ran a dialog's OK (0 when it has none).
int TagDoBotao(const QObject *Botao);

} // namespace DialogosDeVendas
