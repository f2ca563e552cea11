#pragma once
// What the finance report dialogs share: conditions whose values travel bound (never pasted
// into the statement), the criteria line they print, the period typed in a date and a time
// box, and the show-or-print step that tests replace.

#include "core/values/TDateTime.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtCore/QVariantMap>

class QDateEdit;
class QFormLayout;
class QTimeEdit;
class QWidget;
class TDBLookupComboBox;
class TQuery;
class T_R_;

namespace RelatoriosFinanceiros {

// A choice of a filter: its code (invalid when nothing is chosen) and the text shown for it.
struct TEscolha {
    QVariant Codigo;
    QString Nome;
    bool Tem() const { return Codigo.isValid() && !Codigo.isNull() && !Codigo.toString().isEmpty(); }
};
// The choice shown by a look-up box.
TEscolha Escolha(const TDBLookupComboBox *Lista);

// Condition lines of a WHERE clause, the values of their parameters and the criteria texts.
struct TCondicoes {
    QStringList Linhas;
    QVariantMap Valores;
    QStringList Criterios;
    void Linha(const QString &Texto) { Linhas << Texto; }
    void Valor(const QString &Nome, const QVariant &V) { Valores.insert(Nome, V); }
    void Criterio(const QString &Texto) { Criterios << Texto; }
    QString CriteriosJuntos() const { return Criterios.join(u';'); }
};

// The history condition on Coluna with the code bound: an analytic history is itself, a
// synthetic one every history below its level. Parametro names the bound value.
QString CondicaoDeHistorico(const QString &Coluna, const QString &Historico, const QString &Parametro,
                            TCondicoes &Condicoes);
// The name of a history for the criteria.
QString NomeDoHistorico(const QString &Historico);

// Sets the parameters of Query from Valores by name; the others become Null.
void AplicaValores(TQuery *Query, const QVariantMap &Valores);

// The day of a date box from 00:00 (a period typed with times goes through
// DialogosDeVendas::Inicio and Fim).
TDateTime InicioDoDia(const QDateEdit *Data);

// A date box (dd/MM/yyyy) and a time box (HH:mm:ss) named NomeData and NomeHora.
struct TDataHora {
    QDateEdit *Data;
    QTimeEdit *Hora;
};
TDataHora DataHora(QWidget *Pai, const QString &NomeData, const QString &NomeHora);
QDateEdit *Data(QWidget *Pai, const QString &Nome);

// Shows a prepared report: previewed (Tag 0) or printed (1).
void Mostra(T_R_ &Relatorio, int Tag);

} // namespace RelatoriosFinanceiros
