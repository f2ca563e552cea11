#pragma once
// FuncoesAcentuacao: the removal of accents from the stored texts, when the installation turns
// accents off ("Nao usar acentuacao" of the general settings).
//
// Only descriptive texts are rewritten: names, addresses, descriptions and notes people read,
// listed once in TabelasDescritivas. Keys, codes, passwords, logins, settings, the audit trail
// and the replication's own tables are never touched: rewriting them would break settings keys
// written with accents ("\CONFIGURAÇÕES\..."), codes other rows point at, password hashes and
// the trail's evidence. Users' login names (Fornecedores rows with Usuário) are left alone too,
// since a user types his name as it was registered.

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <functional>

namespace FuncoesAcentuacao {

// One table whose descriptive columns lose their accents: its key columns (together they
// identify a row), the columns rewritten, and an optional condition on the rows.
struct TTabelaDescritiva {
    QString Tabela;
    QStringList Chave;
    QStringList Colunas;
    QString Condicao;
};
const QList<TTabelaDescritiva> &TabelasDescritivas();

// Called per table and as rows are walked: the table's caption text, the row reached and the
// rows of the table; false stops the removal (the operator cancelled).
using TProgresso = std::function<bool(const QString &Texto, int Posicao, int Maximo)>;
// Asked once every table was walked: true keeps the changes.
using TConfirmacao = std::function<bool()>;

// Rewrites, in one transaction of the default connection, every non-empty descriptive text
// that holds an accent by its text without accents. True when the changes were committed;
// false when the progress was cancelled or the confirmation said no (everything rolled back).
// A failure rolls back and passes on with "Atualização dos acentos cancelada." added.
bool EliminaAcentuacao(const TProgresso &Progresso, const TConfirmacao &Confirmacao);

// The texts of the dialog's steps.
QString TextoDaTabela(const QString &Tabela);   // "Eliminando a acentuação da tabela '...'."
inline const QString PerguntaDeGravacao = QStringLiteral("Gravar a eliminação dos acentos?");

} // namespace FuncoesAcentuacao
