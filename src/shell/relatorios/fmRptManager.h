#pragma once
// fmRptManager: the report manager's rules, kept apart from its window so that they can be
// called directly: which reports a user sees, the fixed values of parametros.ini, the
// parameter types of the panel, loading a report definition, and deleting a report; and the
// window T_fmRptManager over them (fmRptManagerJanela.cpp).
//
// Everything a definition or a look-up statement brings is SQL that any user runs: it runs on
// the read-only second connection (funcoes2::TConexaoLeitura), never on the program's own.

#include "shell/relatorios/Definicao.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtWidgets/QWidget>
#include <functional>
#include <memory>
#include <optional>

class TConnection;

namespace funcoes2 {
class TConexaoLeitura;
}

namespace fmRptManager {

// What the next editor dialog does: 1 new, 2 edit, 3 delete.
extern int ModoEdicao;
// The master group in force.
extern QString GrupoMestre;
// Whether the logged-in user is an administrator.
extern bool UsuarioAdministrador;
// The report whose granted groups the permissions dialog edits.
extern int RelatorioSelecionado;
// The lines of parametros.ini, each "name=value".
extern QStringList ParametrosIni;

// The program's own connection, where the report tables are read and written; raises when no
// database is open.
TConnection &Padrao();

// The logged-in user may edit reports: an authenticated administrator of the session.
bool IsAdmin();

struct TRelatorioVisivel {
    int CodigoGrupo = 0;
    QString Grupo;
    int Codigo = 0;
    QString Relatorio;
    QString Arquivo;
};
// The reports of master group Mestre the logged-in user may see, by group name and report
// name: all of them for an administrator; otherwise those granted to a group the user (by
// the session's user code) belongs to, while the user is active and the membership enabled.
QList<TRelatorioVisivel> RelatoriosVisiveis(const QString &Mestre);

// The parameter types the panel knows. Names are compared after trimming, with only the
// letters a to z upper-cased: a name with another lower-case letter is not one of these.
enum TTipoParametro { tpDesconhecido, tpSQL, tpInteiro, tpReal, tpTexto, tpData, tpHora, tpDataHora, tpSimNao, tpOculto };
TTipoParametro TipoDoParametro(const QString &Nome);
// The nine names, in the order of their codes (1 = "SQL").
QStringList NomesDosTipos();
// Gives an empty tb_Rel_Parametros_Tipos the nine types, code 1 being "SQL".
void GaranteTipos();

// parametros.ini beside System.ini (Pasta: the folder; empty: System.ini's folder). Read only
// when it belongs to this user (or root) and nobody else can write it; otherwise, or when it
// is missing, no lines (a refused file is told to the operator once, naming it).
QStringList LeParametrosIni(const QString &Pasta = QString());
// The value of Nome in Linhas (every line counts): a value that begins with "$" is a query
// run read-only on Leitura, its first field of the first row as text (empty when it fails or
// finds nothing, or without Leitura). Empty when Nome is missing.
QString fnGetValArqParam(const QStringList &Linhas, const QString &Nome, funcoes2::TConexaoLeitura *Leitura);
// Like fnGetValArqParam, but a plain value counts only when Nome is found on a line after the
// first; else Default. A "$" value is always resolved.
QString fnGetValArqParam2(const QStringList &Linhas, const QString &Nome, const QString &Default,
                          funcoes2::TConexaoLeitura *Leitura);
// Whether Nome is fixed by the file: found on a line other than the first.
bool ParametroFixo(const QStringList &Linhas, const QString &Nome);

// Reads the definition Arquivo (relative to the reports folder) and checks that its query
// compiles on Leitura, without running it. On failure shows why and gives nothing:
// "[001]" the reports folder is missing, "[002]" the file is missing, or the reader's refusal.
std::optional<Definicao::TDefinicao> LoadReport(const QString &Arquivo, funcoes2::TConexaoLeitura *Leitura);

// Deletes a report with its parameters and the groups it was granted to, in one transaction
// of the default connection. Raises on failure (nothing is deleted then).
void ExcluiRelatorio(int Codigo);

// A look-up statement with its "$NAME$" marks (names ignoring case) turned into bound
// parameters: Sql gets ":pN" in place of each mark and Valores the value of each, in order.
// The statement keeps its own case.
struct TConsultaLigada {
    QString Sql;
    QVariantList Valores;
};
TConsultaLigada LigaMarcas(const QString &Sql, const QList<QPair<QString, QVariant>> &Valores);

} // namespace fmRptManager

// ---------------------------------------------------------------------------------------------
// The window

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace fmRptManager {
// The file "Exportar" writes, proposed as Suggested; Filter then holds the chosen kind's
// filter. Empty when the operator gave up. Tests answer it.
extern std::function<QString(QWidget *Parent, const QString &Suggested, QString &Filter)> ExportDialog;
// The kinds "Exportar" writes, as file-dialog filters: PDF, CSV and xlsx.
QStringList ExportFilters();
} // namespace fmRptManager

// "Relatórios": the registered reports the user may see, in a tree of groups; the selected
// report's parameters in a panel built for it; running it to the preview, the printer or a
// file. Administrators maintain reports, parameters and grants through the tree's pop-up menu.
// A child of the main window's document area; it frees itself when closed.
class T_fmRptManager : public QWidget {
    Q_OBJECT
public:
    explicit T_fmRptManager(QWidget *parent = nullptr);
    ~T_fmRptManager() override;

    QTreeWidget *tree;
    QWidget *pnPrincipal;
    QLabel *jvlbTitulo;
    QScrollArea *ScrollBox1;
    QWidget *pnParametros;     // the parameter panel, inside ScrollBox1
    QPushButton *btnVisualizar;
    QPushButton *btnImprimir;
    QPushButton *btnExportar;
    QStatusBar *sb;
    QLabel *sbTexto;           // the status bar's one panel
    QMenu *treeMenu;
    QAction *NovoRelatorio;
    QAction *EditarRelatorio;
    QAction *ExcluirRelatorio;
    QAction *N1;
    QAction *NovoParametro;
    QAction *EditarParametro;
    QAction *ExcluirParametro;
    QAction *OrdenarParametros;
    QAction *N2;
    QAction *Permissoes;

    // Opening and refresh: rights, parametros.ini, the master group, the tree (the report
    // selected before is selected again). The values typed in the panel are dropped.
    void FormCreate();
    // Shows the panel of the selected report node (storing the values of the report shown
    // before as its defaults), or hides it.
    void treeChange();
    // Shows the menu items the user's role and the selected node allow.
    void treeMenuPopup();
    // "&Visualizar", "&Imprimir", "&Exportar": runs the selected report.
    void btnVisualizarClick(QPushButton *Sender);
    void NovoRelatorioClick();
    void EditarRelatorioClick();
    void ExcluirRelatorioClick();
    void NovoParametroClick();
    void EditarParametroClick();
    void ExcluirParametroClick();
    void OrdenarParametrosClick();
    void PermissoesClick();

    // The selected report's code (0 when no report node is selected).
    int RelatorioDoNo() const;
    // The values of the panel, typed per parameter (a text that does not convert is Null),
    // fixed parameters with their file value; empty without a report.
    QMap<QString, QVariant> Parametros() const;
    // The report last run (it stays until the next run or the window goes).
    TRelatorioDefinido *Relatorio() const { return relatorio_.get(); }

protected:
    void closeEvent(QCloseEvent *event) override;   // FormClose
    // The first show maximises the window (inside the main window's document area).
    void showEvent(QShowEvent *event) override;

private:
    bool maximizada_ = false;
    struct TParametro {
        int Codigo = 0;
        QString Nome;
        QString Rotulo;
        fmRptManager::TTipoParametro Tipo = fmRptManager::tpDesconhecido;
        bool Fixo = false;             // parametros.ini fixes it: no editor
        QWidget *Editor = nullptr;     // QLineEdit, or QCheckBox for SIM/NÃO; none for hidden or fixed
        QString Texto;                 // the value of a parameter without an editor
    };
    struct TSelecionado {
        int Codigo = 0;
        QString Nome;
        QString Arquivo;
        bool Visualizar = false, Imprimir = false, Exportar = false;
        bool AtualizarTabelas = false;   // kept for the editors: definitions always run on our database
    };

    void MontaParametros();
    void BuscaSQLClick(int Codigo);
    void limpaPainel();
    // The defaults written back: each parameter's current text, row by row.
    void gravaPadroes();
    QVariant valorDe(const TParametro &p) const;
    QString textoDe(const TParametro &p) const;
    void poeTexto(TParametro &p, const QString &texto);
    template <typename Dialogo> void abreEditor(bool Atualiza);

    std::unique_ptr<funcoes2::TConexaoLeitura> leitura_;
    std::optional<TSelecionado> sel_;
    QList<TParametro> params_;
    bool aberto_ = false;            // qrRelParam: a report's parameters are in the panel
    std::unique_ptr<TRelatorioDefinido> relatorio_;
};
