#pragma once
// T_fmDLPeriodo: what the audit and connection report dialogs share: a period (a check box
// and two date-and-time pairs, kept in the local settings), the user and workstation lists,
// and the grid the two lay their controls on.

#include "core/values/TDateTime.h"
#include "shell/dl.h"

#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QTimeEdit;

class T_fmDLPeriodo : public T_dl {
    Q_OBJECT
public:
    // The period's check box takes Rotulo ("&De:"), the line of the end RotuloFinal ("até:").
    T_fmDLPeriodo(const QString &Rotulo, const QString &RotuloFinal, QWidget *parent = nullptr);

    QCheckBox *cxData;
    QDateEdit *dpDataInicial;
    QTimeEdit *dpHoraInicial;
    QDateEdit *dpDataFinal;
    QTimeEdit *dpHoraFinal;
    QComboBox *cbUsuario;
    QComboBox *cbComputador;

    // The period as the server compares it.
    TDateTime Inicio() const;
    TDateTime Fim() const;

    // A caption whose accelerator focuses Buddy.
    static QLabel *Rotulo(const QString &Texto, QWidget *Buddy);
    // Primeiro ("(Todos)") followed by the first column of the query's rows; Salvo is chosen
    // when listed, else Primeiro.
    static void PreencheLista(QComboBox *Combo, const QString &Primeiro, const QString &Sql, const QString &Salvo = {});

    // The conditions of a period and of a user and workstation chosen by name, each followed
    // by "AND", their values bound; an empty name or no period adds nothing.
    static void Condicoes(QStringList &Sql, QVariantMap &Parametros, bool Periodo, const TDateTime &Inicio,
                          const TDateTime &Fim, const QString &Usuario, const QString &Computador,
                          const QString &ColunaDaData, const QString &ColunaDoComputador);

protected:
    // Rows 0 to 3 hold the period, the user and the workstation; the dialog adds its own below.
    QGridLayout *grade;
    // The period kept last time (else this month up to today) and the user and workstation lists.
    void CarregaPeriodo(const QString &UsuarioSalvo = {}, const QString &ComputadorSalvo = {});
    void GravaPeriodo();
    void cxDataClick();
};
