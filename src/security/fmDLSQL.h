#pragma once
// fmDLSQL: the administrators' SQL console. It runs any statement on the default connection,
// shows the rows of a query in a grid and keeps the last statements in a history.
//
// Whoever holds the console can read and change everything, so it is an authenticated
// administrator's tool: the right is asked of the database when the window opens and again
// before every statement, so that a membership removed meanwhile stops the next statement.
// Each statement leaves an audit row with its literals masked as the SQL trace masks them
// (values typed into a statement, passwords included, never reach the audit trail in clear).
// The history lives in the local settings file, which is readable by its owner only.

#include "shell/dl.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class TDBGrid;
class TDataSource;
class TQuery;
class EDatabaseError;

namespace fmDLSQL {

// The history holds at most this many statements.
constexpr int MaximoDoHistorico = 13;

// Whether someone is logged in and, as the database says now, holds an enabled membership of
// the administrators' group.
bool AdministradorAutenticado();
// Raises "Desculpe, somente um administrador pode usar esta janela." unless
// AdministradorAutenticado.
void ExigeAdministrador();

// Lines as one comma text: each line as is, or in double quotes (inner quotes doubled) when it
// is empty or holds a blank, a control character, a comma or a double quote; joined by ",".
QString ParaTextoComVirgulas(const QStringList &Linhas);
// The lines of a comma text: items separated by commas or blanks outside double quotes.
QStringList DeTextoComVirgulas(const QString &Texto);
// The connection shown in the dialog: "Data Source" and "Initial Catalog" of a connection
// string joined by "\" (the catalogue and its separator left out when there is none).
QString DescricaoDaConexao(const QString &ConnectionString);
// A statement the engine refused, told once to the administrator at the console: the failing
// statement viewer shows it with the engine's own words; without a viewer, one error box
// gives those words. Never the operator's sentence that sends him to the administrator: he is
// the administrator.
void MostraRecusa(const EDatabaseError &Erro);
// Whether a statement is opened as a query: its first six characters are SELECT, any case.
bool EConsulta(const QString &Sql);
// The history after running Entrada: a repeat moves to the end; a new entry is appended after
// the oldest are dropped down to MaximoDoHistorico - 1. Primeira receives the first position
// whose entry changed.
QStringList AtualizaHistorico(QStringList Historico, const QString &Entrada, int &Primeira);

} // namespace fmDLSQL

class T_fmDLSQL : public T_dl {
    Q_OBJECT
public:
    // Raises (see fmDLSQL::ExigeAdministrador) for anyone but an authenticated administrator.
    explicit T_fmDLSQL(QWidget *parent = nullptr);

    QLabel *lbConexao;
    QLabel *lbServidor;
    QComboBox *cbHistorico;
    QPlainTextEdit *meSQL;
    TDBGrid *dgResultado;
    TQuery *qyResultado;
    TDataSource *dsResultado;

    // The statements of the history, oldest first, as comma texts.
    const QStringList &Historico() const { return historico_; }

protected:
    void FormShow() override;
    void FormHide() override;
    void buOKClick() override;

private:
    void cbHistoricoChange(int Index);
    void preencheHistorico();
    void mostraHistorico();
    void gravaHistorico(int Primeira);

    QStringList historico_;
};
