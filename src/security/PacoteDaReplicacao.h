#pragma once
// PacoteDaReplicacao: the packages of table files that the head office and its branches
// exchange. The head office sends its registers, a branch sends its movement; each side
// merges the other's package by primary key.
//
// A package is a folder: one recordset XML file per table ("<table>.zqi"), the information
// file "~info.zqi" ([REPLICAÇÃO] Unidade, Publicação, Data) and, written last, the manifest
// "~manifesto.zqi": the sender, the date, each file with its SHA-256 and the HMAC-SHA256 of
// all that under the secret of a replica (one signature line per replica when the head office
// signs, its own when a branch does). Packages travel by hand between sites; only the manifest
// tells a receiver that the package comes from the replica it names and is whole, so the
// import checks everything before it writes anything, and then writes in one transaction.
//
// A package never carries the replicas' secrets, the station messages' installation key or a
// mail password kept in the old way in the shared settings. Its files are the owner's only.

#include "core/db/Conexao.h"
#include "core/values/TDateTime.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <functional>

namespace PacoteDaReplicacao {

inline const QString ArquivoDeInformacoes = QStringLiteral("~info.zqi");
inline const QString ArquivoDoManifesto = QStringLiteral("~manifesto.zqi");
inline const QString Extensao = QStringLiteral(".zqi");

// The tables a side exports, in the order written (Matriz: the head office).
QStringList TabelasExportadas(bool Matriz);
// The tables a side imports, parents before children.
QStringList TabelasImportadas(bool Matriz);

// The package folder under Caminho (the desktop when empty): "<unit>.<publication> (<name>)/",
// the unit's name without the characters a file name cannot hold.
QString PastaDoPacote(const QString &Caminho, int UnidadeLocal, int Publicacao, const QString &NomeDaUnidade);

// Progress of a long run: the table (1-based) of the total, and the running text.
struct TAndamento {
    std::function<void(int Tabela, int Tabelas, const QString &Nome)> Tabela;
    std::function<void(int Tabela, const QString &Arquivo)> TabelaConcluida;
    std::function<void(const QString &Texto)> Status;
};

// ---------------------------------------------------------------------------------------------
// Export

struct TExportacao {
    QString Caminho;            // the chosen path; the package folder goes inside it
    bool Completa = false;      // full mode: whole tables
    TDateTime DataInicial;      // 0: whole tables; else rows edited since that day (see Exporta)
};
struct TResultadoDaExportacao {
    QString Pasta;
    qint64 Registros = 0;
};
// Writes the package of this database's side (its place read afresh from Replicações).
// Rows edited (or, without an edit date, created) on or after DataInicial go when that date
// is less than 7 days old; otherwise whole tables. Every row of each table is then marked as
// exported (Status bit value 2). The information file and the manifest of an earlier export
// are removed before anything else and written again only after every table succeeded.
// A branch sends only rows it may own: keys of its own range, rows of its own unit, and
// never the settings of computer 0.
TResultadoDaExportacao Exporta(const TExportacao &Exportacao, const TAndamento &Andamento = {});

// The value of the shared setting "EMAIL" without an old-style stored mail password.
QString SemSenhaAntiga(const QString &ValorEmail);

// ---------------------------------------------------------------------------------------------
// Import

struct TContagem {
    qint64 Verificados = 0, Incluidos = 0, Atualizados = 0;
};
// "%c registro*s verificado*s; %c incluido*s; %c atualizado*s" (the last two when above 0).
QString TextoDaContagem(const TContagem &Contagem);

// One table file of a package, checked: its columns are the live table's (in its spelling),
// its values converted to the live columns' types.
struct TTabelaDoPacote {
    QString Tabela;
    QString Arquivo;
    QStringList Colunas;               // live spelling, in file order
    QList<QVector<QVariant>> Linhas;   // values per column of Colunas
};

struct TResultadoDaImportacao {
    TContagem Contagem;
    TDateTime Data;          // the package's date
    int Unidade = 0, Publicacao = 0;
    QStringList Arquivos;    // the table files imported, in order
    // Set when this database's numbering could not be brought back into its range after the
    // import (the rows are imported): the operator must be told.
    QString AvisoDeNumeracao;
};

// Checks the package in Pasta whole (signature, hashes, files, tables, columns, values,
// sender, date, keys and units) and raises "Desculpe, o pacote não pode ser importado.
// Arquivo "<file>": <reason>." at the first fault, before anything is written. Then merges
// every table in one transaction with the replication guards suspended: new rows are
// inserted with their keys, a row is updated only from a newer edit date, and a row whose
// inclusion date differs by more than a minute is a conflict that undoes the whole package.
// Finally stamps the sender's Importação_Data and brings the numbering back into this
// database's ranges.
TResultadoDaImportacao Importa(const QString &Pasta, const TAndamento &Andamento = {});

// Merges one checked table inside the import's transaction, counting into Contagem.
void ImportaTabela(const TTabelaDoPacote &Tabela, TContagem &Contagem, int Numero, int Total,
                   const TAndamento &Andamento = {});

} // namespace PacoteDaReplicacao
