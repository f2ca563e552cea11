#pragma once
// Stock counts ("balanços"): at most one open in the database, for one branch and sector at one
// adjustment date. Stock keepers enter count sheets for it; its position compares the counted
// quantities with the book stock at the adjustment date; closing it writes one adjustment launch
// that brings the books to what was counted; giving it up only marks it not valid.
//
// Nothing here holds a transaction while the operator reads: the position is built without
// writing, and the closing compares again inside its own short transaction, writing only when
// the result is still the one the operator saw.

#include "core/values/Currency.h"
#include "core/values/TDateTime.h"

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace Balancos {

struct TBalanco {
    qint32 Codigo = 0;
    quint8 Tipo = 1;        // 1 every product of the sector, 2 only those counted
    quint8 Preco = 3;       // price basis of the sheets: 2 sale, 3 cost
    qint16 Unidade = 0;
    qint16 Setor = 0;
    TDateTime DataDoEncerramento;
    QString NomeDaUnidade;
    QString NomeDoSetor;
};

// The open count (the lowest code when several); false when none.
bool Aberto(TBalanco &Balanco);

// Opens a count in one transaction, its code claimed in the branch's range. Another station's
// count opened meanwhile refuses it, nothing written, saying so.
qint32 Abre(qint16 Unidade, qint16 Setor, TDateTime DataDoEncerramento, quint8 Tipo, quint8 Preco);

// Saves one count sheet in one transaction: one line per product with the sum of its
// quantities. A count no longer open refuses it, nothing written. Answers the sheet's code.
qint32 GravaInventario(qint32 Balanco, const QString &Memorando, const QList<QPair<qint32, double>> &Linhas);

struct TLinha {
    qint32 Produto = 0;
    QString Descricao;
    QString UN;
    double Contado = 0;     // I
    double Estoque = 0;     // E: the book stock at the adjustment date
    Currency Preco;         // cost price at the adjustment date
    bool operator==(const TLinha &) const = default;
};

// The comparison of the counted with the book quantities, by description; products with
// nothing counted nor in stock are left out.
QList<TLinha> Posicao(const TBalanco &Balanco);

// The report at Colunas columns; with a launch above 0, its closing line.
QStringList Relatorio(const TBalanco &Balanco, const QList<TLinha> &Linhas, int Colunas, qint32 Lancamento = 0);

struct TEncerramento {
    bool Mudou = false;        // the comparison differs from the one shown: nothing written
    QList<TLinha> Linhas;      // the comparison the closing found
    qint32 Lancamento = 0;     // the adjustment launch; 0 when nothing differed
};
// Closes the count in one short transaction: the count held by a guarded update (still open,
// exactly one row, else "Registro não encontrado."), the comparison made again, and only when
// it is the one shown, the adjustment (an entry order for the surpluses and an exit order for
// the shortages) written and the count closed with it, or marked not valid when nothing differs.
TEncerramento Encerra(const TBalanco &Balanco, const QList<TLinha> &Mostradas);

// Gives the count up (not valid), only while it is still open: else "Registro não
// encontrado.", nothing written.
void Desiste(qint32 Balanco);

// Test hook: called inside the closing's and the sheet's transactions, before the commit.
inline void (*AntesDeConfirmar)(const char *Onde) = nullptr;

} // namespace Balancos
