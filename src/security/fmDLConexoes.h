#pragma once
// fmDLConexoes: the criteria of the connection report: a period, a user, a workstation and a
// grouping. It stays open after OK and keeps its choices in the local settings.

#include "core/values/TDateTime.h"
#include "security/fmDLPeriodo.h"

#include <QtCore/QVariant>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QTimeEdit;
class T_R_;

class T_fmDLConexoes : public T_fmDLPeriodo {
    Q_OBJECT
public:
    explicit T_fmDLConexoes(QWidget *parent = nullptr);

    enum TAgrupar { agNenhum = 0, agData = 1, agUsuario = 2, agComputador = 3 };
    struct TCriterios {
        bool Periodo = true;
        TDateTime Inicio, Fim;
        QString Usuario, Computador;   // empty: all
        int Agrupar = agData;
    };
    // The report's query, its values bound to the parameters it names.
    static QString SQL(const TCriterios &Criterios, QVariantMap &Parametros);
    // The criteria line: the period, the user, the workstation and the grouping.
    static QString Descricao(const TCriterios &Criterios, const QString &Agrupamento);
    TCriterios Criterios() const;

    // What OK does with the report it made: the preview. Tests put their own.
    static std::function<void(T_R_ &Relatorio)> Mostra;

    QComboBox *cbAgrupar;

protected:
    void FormCreate() override;
    void buOKClick() override;
};
