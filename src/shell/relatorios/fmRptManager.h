#pragma once
// fmRptManager: the report manager's rules, kept apart from its window so that they can be
// called directly: which reports a user sees, the fixed values of parametros.ini, the
// parameter types of the panel, loading a report definition, and deleting a report.
//
// Everything a definition or a look-up statement brings is SQL that any user runs: it runs on
// the read-only second connection (funcoes2::TConexaoLeitura), never on the program's own.

#include "shell/relatorios/Definicao.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <optional>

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
