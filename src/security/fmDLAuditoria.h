#pragma once
// fmDLAuditoria: the criteria of the audit report: a period, a user, a workstation, a table,
// the operations and a text the message contains. It stays open after OK so that several
// reports can be run in a row, and keeps its choices in the local settings.

#include "core/values/TDateTime.h"
#include "security/fmDLPeriodo.h"

#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QTimeEdit;
class T_R_;

class T_fmDLAuditoria : public T_fmDLPeriodo {
    Q_OBJECT
public:
    explicit T_fmDLAuditoria(QWidget *parent = nullptr);

    // What the report is asked for. Empty texts and an empty operation list with Todos on
    // mean no condition.
    struct TCriterios {
        bool Periodo = true;
        TDateTime Inicio, Fim;
        QString Usuario, Computador, Tabela;
        bool Todos = true;                 // every operation
        QStringList Procedimentos;         // the checked ones when not Todos
        QString Texto;                     // typed: "*" and "?" are wildcards
    };
    // The report's query, its values bound to the parameters it names.
    static QString SQL(const TCriterios &Criterios, QVariantMap &Parametros);
    // The criteria line of the report.
    static QString Descricao(const TCriterios &Criterios);
    TCriterios Criterios() const;

    // What OK does with the report it made: the preview. Tests put their own.
    static std::function<void(T_R_ &Relatorio)> Mostra;

    QComboBox *cbTabela;
    QListWidget *clProcedimento;
    QLineEdit *edContendoTexto;

protected:
    void FormCreate() override;
    void buOKClick() override;
    void clProcedimentoClickCheck(int Linha);

private:
    bool marcando_ = false;
};
