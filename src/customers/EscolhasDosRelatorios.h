#pragma once
// EscolhasDosRelatorios: the controls the sales report dialogs build alike: lists of choices
// read from a table with an empty entry first ("(Todos)", "(Todas)"), and the date and time
// pickers of a period.

#include "core/values/TDateTime.h"

#include <QtCore/QString>
#include <QtCore/QVariant>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class QWidget;
class T_fm;

namespace EscolhasDosRelatorios {

// A combo named Nome: Vazio (value Null), then the rows of Sql (code, description).
QComboBox *Lista(QWidget *Pai, const QString &Nome, const QString &Sql, const QString &Vazio);
// The chosen code, Null for the empty entry.
QVariant Valor(const QComboBox *Lista);
// Chooses the entry of Valor (the empty one when absent).
void Escolhe(QComboBox *Lista, const QVariant &Valor);
// The entry's caption when one is chosen, else empty.
QString Texto(const QComboBox *Lista);
// The remembered entry of the list in the form's settings, and its writing (empty removes it).
void Le(const T_fm *Form, QComboBox *Lista);
void Grava(const T_fm *Form, const QComboBox *Lista);

QDateEdit *Data(QWidget *Pai, const QString &Nome);
QTimeEdit *Hora(QWidget *Pai, const QString &Nome);
// The bound of a date picker and its time picker.
TDateTime Limite(const QDateEdit *Data, const QTimeEdit *Hora);
// Reads the remembered period of the pickers (dates and times apart), the current month by
// default; and writes it.
void LePeriodo(const T_fm *Form, QDateEdit *DataInicial, QTimeEdit *HoraInicial, QDateEdit *DataFinal, QTimeEdit *HoraFinal);
void GravaPeriodo(const T_fm *Form, const QDateEdit *DataInicial, const QTimeEdit *HoraInicial, const QDateEdit *DataFinal,
                  const QTimeEdit *HoraFinal);

// ---- Code boxes that search

// What a code box of a filter looks for.
enum TBusca { buCliente, buFornecedor, buProduto };
// Lets a code box take what the program's lookups take: a code, a name or part of it, a
// telephone ("CPF:" for customers), a product's description, barcode or reference. On leaving
// the box the text is resolved (the lookup window opens when several rows match) and the box
// shows the chosen row's code, Nome (when given) its name, or Vazio when the box is empty. A
// text that finds nothing brings back the code the box held, after the lookup's message.
// Filtro is an SQL condition on the table, as the lookups take it.
void Busca(QLineEdit *Codigo, TBusca Tipo, QLineEdit *Nome = nullptr, const QString &Vazio = {}, const QString &Filtro = {});

// ---- Criteria changed since the last run

// Paints Botao's caption red on any change of a filter control under Painel (edits, lists,
// dates, checks), until Atualizado brings back its colour once the results follow the
// criteria again.
void MarcaMudancas(QWidget *Painel, QPushButton *Botao);
void Atualizado(QPushButton *Botao);
// Whether Botao shows criteria not run yet.
bool Pendente(const QPushButton *Botao);

} // namespace EscolhasDosRelatorios
