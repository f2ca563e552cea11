#pragma once
// What the record writers of launches, accounts, orders and receipts share: the column list
// with its values, the insert and update texts built from it, the one way their statements
// reach the database, the question whether a table numbers its rows itself, and the claim of
// a new key within the local branch's range.
//
// Every insert, update and delete of a record runs through Executa (or, for an insert that
// must learn its new key, TComandoGuardado::ExecutaRetornando): the text holds column names,
// `:Name` parameters and dialect fragments only, never a value, integers included, so one
// text serves every row and the statement trace never carries a key; a failure reaches the
// SQL viewer and the rows touched reach MyRowsAffected the same way whatever the statement.
//
// A writer that writes more than one statement (or claims a key and then inserts) runs them in
// a nested transaction of its own, DataBase::TTransacao: alone it saves all of its work or none
// of it; inside the caller's transaction it is one more level of it, with no statement of its
// own, and its failure marks the caller's whole transaction failed (the caller's commit then
// undoes everything and raises). Writers never call DataBase::AssertTransaction, which refuses
// to run inside a transaction: the caller that begins one checks before it.

#include "core/values/Currency.h"
#include "core/values/TDateTime.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <functional>
#include <optional>

class TDataSet;
class TQuery;

namespace FuncoesGrava {

// Fails when the database takes part in an active replication; the operation names what is
// required there ("auto numeração"). The security layer installs it; empty, nothing is required.
inline std::function<void(const QString &operation)> RequerNaReplicacao;

// The columns of one statement with their values, in statement order.
class TColunas {
public:
    // Room for a usual record's columns from the start: they are appended one by one.
    TColunas()
    {
        nomes_.reserve(32);
        valores_.reserve(32);
    }
    TColunas &Valor(const QString &coluna, const QVariant &valor);   // written as it is
    TColunas &NuloSeZero(const QString &coluna, qint64 valor);
    TColunas &NuloSeZero(const QString &coluna, double valor);
    TColunas &NuloSeZero(const QString &coluna, Currency valor);
    TColunas &NuloSeZero(const QString &coluna, TDateTime valor);
    TColunas &NuloSeVazio(const QString &coluna, const QString &valor);
    // A value without a column: the parameters of an update's WHERE.
    TColunas &Parametro(const QVariant &valor);

    QString Nomes() const;          // "A,B,C"
    const QStringList &Colunas() const { return nomes_; }
    QString Parametros() const;     // ":A,:B,:C"
    QVariantList Valores() const { return valores_; }
    bool Vazia() const { return nomes_.isEmpty(); }

private:
    QStringList nomes_;
    QVariantList valores_;
};

// insertInto is the literal "INSERT INTO Tabela ("; further columns and values are each
// preceded by "," (",DataDaInclusão,DataDeEdição" and "," + SrvNow() ...).
QString TextoInsert(const QString &insertInto, const TColunas &colunas, const QString &maisColunas = {},
                    const QString &maisValores = {});
// updateSet is the literal "UPDATE Tabela SET "; where is the table's WHERE literal.
QString TextoUpdate(const QString &updateSet, const TColunas &colunas, const QString &where);

// Runs one write statement of a record with its values bound in the order of the parameters'
// first appearance; returns the rows it touched (also in DataBase::MyRowsAffected).
int Executa(const QString &texto, const QVariantList &valores);

// A write statement whose text is built on its first use and then kept until
// FinalizaFuncoesGrava (the next database may need another dialect or column list). monta
// must write no value into the text: a value pasted there would be kept for every later row.
class TComandoGuardado {
public:
    // Runs the kept statement through Executa; the text comes from monta on the first call.
    int Executa(const std::function<QString()> &monta, const QVariantList &valores);
    // Runs it as INSERT ... RETURNING chave and gives the key this very statement created,
    // never a session-wide or table-wide last identity that may be another station's row.
    qint64 ExecutaRetornando(const std::function<QString()> &monta, const QVariantList &valores,
                             const QString &chave);
    QString Texto() const { return texto_; }

private:
    friend void FinalizaFuncoesGrava();
    const QString &texto(const std::function<QString()> &monta);
    QString texto_;
};

// Write statements whose text varies with a few choices of the caller (its guards, a number of
// rows): one text per key, each built on its first use and kept as TComandoGuardado keeps its.
class TComandosGuardados {
public:
    QString Texto(const QString &chave, const std::function<QString()> &monta);

private:
    friend void FinalizaFuncoesGrava();
    QHash<QString, QString> textos_;
};

// insertInto as for TextoInsert; rows of colunas' columns and maisValores, one per row, with
// the parameters of row n named :Coluna_n, bound from the rows' values one row after another.
QString TextoInsertLinhas(const QString &insertInto, const TColunas &colunas, int linhas, const QString &maisColunas = {},
                          const QString &maisValores = {});

// A query kept in its pool slot for the program's life: the first call claims the slot.
class TConsultaGuardada {
public:
    explicit TConsultaGuardada(QString sql) : sql_(std::move(sql)) {}
    TQuery *Abre(const QVariant &params);
    TQuery *Consulta() const;   // nullptr before the first Abre
    const QString &Sql() const { return sql_; }

private:
    friend void FinalizaFuncoesGrava();
    QString sql_;
    int slot_ = -1;
};

// Whether the table numbers its rows itself, asked once per table and kept. When it does not
// and the database is replicated, the replication requirement for "auto numeração" fails.
bool Sequenced(const QString &tabela);

// A new key for a table that does not number itself, claimed within the local branch's range:
// from the branch's lowest identifier (raised to piso when below it) up to its highest.
qint32 NovoCodigo(const QString &tabela, qint32 piso);

// Gives back every kept slot and forgets the kept answers (the program's end; tests between
// databases).
void FinalizaFuncoesGrava();

// Reading a row: Null reads as 0 or empty text; texts are cut to their record length (0: any
// length).
QString Texto(TDataSet *ds, const QString &coluna, int tamanho = 255);
qint64 Inteiro(TDataSet *ds, const QString &coluna);
double Real(TDataSet *ds, const QString &coluna);
Currency Moeda(TDataSet *ds, const QString &coluna);
TDateTime Data(TDataSet *ds, const QString &coluna);
bool Logico(TDataSet *ds, const QString &coluna);

} // namespace FuncoesGrava
