#pragma once
// What the files of FuncoesInfo share: reading a row's columns, running a look-up in a pool
// slot, the kept queries and the steps every cache follows. Not for other modules.

#include "core/values/Currency.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/TDateTime.h"
#include "records/FuncoesGravaComum.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <functional>

class TDataSet;
class TQuery;

namespace FuncoesInfo::Comum {

// A column of the current row; Null reads as 0, false or empty text. Texts are cut to 255.
using FuncoesGrava::Data;
using FuncoesGrava::Inteiro;
using FuncoesGrava::Logico;
using FuncoesGrava::Moeda;
using FuncoesGrava::Real;
using FuncoesGrava::Texto;
// Whether the row has the column (tables that may lack it).
bool Tem(TDataSet *ds, const QString &coluna);
// The first characters of nome when sigla is empty.
QString SiglaOu(const QString &sigla, const QString &nome);

// Runs sql in a pool slot freed on every path; when it gives a row, le reads the first one.
// False when there is no row.
bool LeLinha(const QString &sql, const std::function<void(TDataSet *)> &le, const QVariant &params = {});

// A query kept in its pool slot for the program's life, opened with params. When opening
// fails the slot is given back, so that the next call starts afresh.
TQuery *AbreGuardada(int &slot, const QVariant &params, const QString &sql);
void LiberaGuardada(int &slot);

// Step 1 of every reader: a reset order empties the cache; beyond its limit (0: none) it is
// emptied too. True when the cache was emptied.
template <typename T> bool Limita(QList<T> &cache, bool reset, int limite)
{
    if (reset || (limite > 0 && cache.size() > limite)) {
        cache.clear();
        return true;
    }
    return false;
}

// Steps 2 and 3: the element with the key, else the blank element 0 (created when missing).
// True when the key was found.
template <typename T, typename K> bool Procura(QList<T> &cache, K T::*campo, const K &chave, T &info)
{
    for (const T &e : std::as_const(cache))
        if (e.*campo == chave) {
            info = e;
            return true;
        }
    if (cache.isEmpty()) cache.append(T{});
    info = cache.first();
    return false;
}

// The readers whose key is an integer: the steps above, then the statement sql + key + fim; a
// row is appended to the cache through le, no row leaves the blank record and nothing cached.
// False only when the statement found no row.
template <typename T, typename K>
bool LeCodigo(QList<T> &cache, K T::*campo, qint64 codigo, int limite, const QString &sql, T &info,
              const std::function<void(TDataSet *, T &)> &le, const QString &fim = {})
{
    const bool reset = codigo < 0;
    Limita(cache, reset, limite);
    if (reset) codigo = 0;
    if (Procura(cache, campo, K(codigo), info) || codigo == 0) return true;
    T novo;
    if (!LeLinha(sql + QString::number(codigo) + fim, [&](TDataSet *ds) { le(ds, novo); })) return false;
    cache.append(novo);
    info = novo;
    return true;
}

// The same for a text key: "@" is the reset order and the empty text the blank record's key;
// keys are compared exactly. The statement is sql + the key as a bound value, never as text
// of the statement: a typed code cannot change what the statement does.
template <typename T>
void LeTexto(QList<T> &cache, const QString &codigo, int limite, const QString &sql, T &info,
             const std::function<void(TDataSet *, T &)> &le)
{
    const bool reset = codigo == u"@";
    Limita(cache, reset, limite);
    const QString chave = reset ? QString() : codigo;
    if (Procura(cache, &T::Codigo, chave, info) || chave.isEmpty()) return;
    T novo;
    if (!LeLinha(sql + QStringLiteral(":Chave"), [&](TDataSet *ds) { le(ds, novo); }, chave)) return;
    cache.append(novo);
    info = novo;
}

// The module's end for each of its files: what each keeps besides its caches.
void FinalizaFavorecidos();
void FinalizaProdutos();

} // namespace FuncoesInfo::Comum
