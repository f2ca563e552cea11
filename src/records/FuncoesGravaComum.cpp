/*
 * Turns lists of columns and values into insert and update texts, runs them, and keeps texts,
 * read-query slots and table answers between calls. A caller fills a TColunas, a text is built
 * from its names, and its values travel separately to Executa, so the order of appending is what
 * joins the two. Kept objects enter themselves in the file-level lists at first use.
 * FinalizaFuncoesGrava walks those lists and empties them, after which the same objects can be
 * used again.
 */
#include "records/FuncoesGravaComum.h"

#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Currency.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"

#include <QtCore/QHash>
#include <vector>

namespace FuncoesGrava {

namespace {

QHash<QString, bool> g_sequenced;
// Every kept statement text, to forget at the end, and every query that claimed a slot, to
// give it back.
std::vector<TComandoGuardado *> g_comandos;
std::vector<TConsultaGuardada *> g_consultas;
// These lists hold plain pointers and own nothing, so a kept object has to live until
// FinalizaFuncoesGrava has run.
std::vector<TComandosGuardados *> g_textos;

QVariant nulo() { return Funcoes::VarNull(); }

} // namespace

// ---------------------------------------------------------------------------------------------
// Columns and texts

TColunas &TColunas::Valor(const QString &coluna, const QVariant &valor)
{
    nomes_ << coluna;
    valores_ << valor;
    return *this;
}

TColunas &TColunas::NuloSeZero(const QString &coluna, qint64 valor)
{
    return Valor(coluna, valor == 0 ? nulo() : QVariant(valor));
}

TColunas &TColunas::NuloSeZero(const QString &coluna, double valor)
{
    return Valor(coluna, valor == 0 ? nulo() : QVariant(valor));
}

TColunas &TColunas::NuloSeZero(const QString &coluna, Currency valor)
{
    return Valor(coluna, valor == Currency() ? nulo() : QVariant::fromValue(valor));
}

TColunas &TColunas::NuloSeZero(const QString &coluna, TDateTime valor)
{
    return Valor(coluna, valor.value() == 0 ? nulo() : QVariant::fromValue(valor));
}

TColunas &TColunas::NuloSeVazio(const QString &coluna, const QString &valor)
{
    return Valor(coluna, valor.isEmpty() ? nulo() : QVariant(valor));
}

TColunas &TColunas::Parametro(const QVariant &valor)
{
    // Only the values grow here, so this has to follow every column: a value appended earlier
    // would shift the later ones against their parameters.
    valores_ << valor;
    return *this;
}

QString TColunas::Nomes() const { return nomes_.join(u','); }

QString TColunas::Parametros() const
{
    // "A,B" -> "A;B" -> "A,:B" -> ":A,:B"
    using Funcoes::StrTrans;
    // The leading colon serves the first name, so the list needs at least one column; an empty one
    // would give a lone ":".
    return u':' + StrTrans(StrTrans(Nomes(), QStringLiteral(","), QStringLiteral(";")), QStringLiteral(";"),
                           QStringLiteral(",:"));
}

QString TextoInsert(const QString &insertInto, const TColunas &colunas, const QString &maisColunas,
                    const QString &maisValores)
{
    return insertInto + colunas.Nomes() + maisColunas + QStringLiteral(") VALUES (") + colunas.Parametros() +
           maisValores + u')';
}

QString TextoUpdate(const QString &updateSet, const TColunas &colunas, const QString &where)
{
    // The edit date comes first so that each column can start with a comma. The where text is
    // joined as it is and brings its own leading space.
    QString sql = updateSet + QStringLiteral("DataDeEdição = ") + DataBase::SrvNow();
    const QStringList nomes = colunas.Nomes().split(u',', Qt::SkipEmptyParts);
    for (const QString &nome : nomes) sql += u',' + nome + QStringLiteral(" = :") + nome;
    return sql + where;
}

// ---------------------------------------------------------------------------------------------
// Kept statements and queries

int Executa(const QString &texto, const QVariantList &valores)
{
    DataBase::SQLExec(texto, valores);
    return DataBase::MyRowsAffected();
}

const QString &TComandoGuardado::texto(const std::function<QString()> &monta)
{
    // Registered with its text so that the finalisation forgets the text: the next database
    // may number the table differently and need another column list.
    if (texto_.isEmpty()) {
        // Later calls ignore monta, so every call on one object must pass the same columns in the
        // same order. If monta throws, the text stays empty and the next call builds it again.
        texto_ = monta();
        g_comandos.push_back(this);
    }
    return texto_;
}

int TComandoGuardado::Executa(const std::function<QString()> &monta, const QVariantList &valores)
{
    // Qualified because the member of the same name hides the free function here.
    return FuncoesGrava::Executa(texto(monta), valores);
}

qint64 TComandoGuardado::ExecutaRetornando(const std::function<QString()> &monta, const QVariantList &valores,
                                           const QString &chave)
{
    return DataBase::InsertReturningID(texto(monta), valores, chave);
}

QString TComandosGuardados::Texto(const QString &chave, const std::function<QString()> &monta)
{
    if (const auto it = textos_.constFind(chave); it != textos_.constEnd()) return *it;
    // Tested before the map may be emptied below, so reaching 64 texts does not enter this object
    // in the list a second time.
    if (textos_.isEmpty()) g_textos.push_back(this);
    if (textos_.size() >= 64) textos_.clear();   // keys that carry a caller's values never repeat
    return *textos_.insert(chave, monta());
}

QString TextoInsertLinhas(const QString &insertInto, const TColunas &colunas, int linhas, const QString &maisColunas,
                          const QString &maisValores)
{
    const QStringList nomes = colunas.Nomes().split(u',', Qt::SkipEmptyParts);
    QString sql = insertInto + colunas.Nomes() + maisColunas + QStringLiteral(") VALUES ");
    // Columns A,B and two rows give (:A_1,:B_1),(:A_2,:B_2). With linhas below 1 the text would
    // end after VALUES, so callers need at least one row.
    for (int n = 1; n <= linhas; ++n) {
        if (n > 1) sql += u',';
        sql += u'(';
        for (int i = 0; i < nomes.size(); ++i) {
            if (i > 0) sql += u',';
            sql += u':' + nomes[i] + u'_' + QString::number(n);
        }
        sql += maisValores + u')';
    }
    return sql;
}

TQuery *TConsultaGuardada::Abre(const QVariant &params)
{
    // Noted before the call, which may fill slot_ in: only the claiming call registers this
    // object.
    const bool novo = slot_ < 1;
    const auto registra = [&] {
        if (novo && slot_ >= 1) g_consultas.push_back(this);
    };
    try {
        TQuery *query = DataBase::RecursiveQuery(slot_, params, sql_, DataBase::pltReadOnly, DataBase::pctStatic, true);
        registra();
        return query;
    } catch (...) {
        // The opening can fail after the slot was claimed; registering here too lets the
        // finalisation give it back.
        registra();
        throw;
    }
}

TQuery *TConsultaGuardada::Consulta() const { return slot_ < 1 ? nullptr : DataBase::RecursiveQuery(slot_); }

void FinalizaFuncoesGrava()
{
    for (TComandoGuardado *c : g_comandos) c->texto_.clear();
    for (TComandosGuardados *t : g_textos) t->textos_.clear();
    g_textos.clear();
    for (TConsultaGuardada *q : g_consultas) {
        if (q->slot_ >= 1) DataBase::RecursiveQueryFree(q->slot_);
        q->slot_ = -1;
    }
    g_comandos.clear();
    g_consultas.clear();
    g_sequenced.clear();
}

// ---------------------------------------------------------------------------------------------
// Keys

bool Sequenced(const QString &tabela)
{
    auto it = g_sequenced.constFind(tabela);
    if (it == g_sequenced.constEnd()) it = g_sequenced.insert(tabela, DataBase::SrvIsSequenced(tabela));
    // Stands outside the lookup so that a kept answer of false meets the requirement on each call,
    // not just the first.
    if (!*it && RequerNaReplicacao) RequerNaReplicacao(QStringLiteral("auto numeração"));
    return *it;
}

qint32 NovoCodigo(const QString &tabela, qint32 piso)
{
    int primeiro = 0, ultimo = 0;
    Constantes::IntervaloDaUnidade(Funcoes::UnidadeLocal(), primeiro, ultimo);
    // A range starting at 10000 or above keeps its start; a lower one is raised to piso. With piso
    // 10001, a start of 1 becomes 10001 and a start of 20000 stays.
    return DataBase::Seq_ID(tabela, QStringLiteral("Código"), primeiro >= 10000 ? primeiro : qMax(primeiro, piso),
                            ultimo);
}

// ---------------------------------------------------------------------------------------------
// Reading

QString Texto(TDataSet *ds, const QString &coluna, int tamanho)
{
    const QString texto = ds->FieldByName(coluna)->AsString();
    return tamanho > 0 ? Funcoes::CortaTexto(texto, tamanho) : texto;
}

qint64 Inteiro(TDataSet *ds, const QString &coluna)
{
    return ds->FieldByName(coluna)->AsLargeInt();
}

double Real(TDataSet *ds, const QString &coluna) { return ds->FieldByName(coluna)->AsFloat(); }
Currency Moeda(TDataSet *ds, const QString &coluna) { return ds->FieldByName(coluna)->AsCurrency(); }
TDateTime Data(TDataSet *ds, const QString &coluna) { return ds->FieldByName(coluna)->AsDateTime(); }
bool Logico(TDataSet *ds, const QString &coluna) { return ds->FieldByName(coluna)->AsBoolean(); }

} // namespace FuncoesGrava
