#pragma once
// Funcoes: amounts in Portuguese words for cheques, receipts and promissory texts
// ("Cento e Vinte Reais e Cinquenta Centavos"), and the modulus-11 check digit of bank numbers.

#include "core/values/Currency.h"

#include <QtCore/QChar>
#include <QtCore/QString>
#include <QtCore/QVariant>

namespace Funcoes {

// The word of a digit in a table: 0 units, 1 ten to nineteen, 2 tens, 3 hundreds ("0" gives
// empty text except for ten). Another table or a character that is not a digit gives
// "<Erro ExtensoDigito>".
QString ExtensoDigito(QChar Digit, int Table);
// The words of 0 to 999 joined by " e " (0 gives empty text, 100 "Cem"); any other N gives
// "<Erro Extenso1_999>".
QString Extenso1_999(int N);
// Value in words, rounded to cents: groups joined by ", " and the last ", " turned into " e ";
// the unit names follow the whole part (Singular for one, Plural, after "de" for millions and
// billions, from two), the cent names the cents. Empty names are left out. Above
// 999.999.999.999,99 the result is "Valor muito grande"; a negative value raises EConvertError.
QString Extenso(double Value, const QString &Singular = QString(), const QString &Plural = QString(),
                const QString &CentSingular = QString(), const QString &CentPlural = QString());
// Extenso in reais and centavos: 1,50 gives "Um Real e Cinquenta Centavos".
QString ExtensoDeGrana(Currency Value);
// The modulus-11 check digit of the digits of Value's text (weights 9 to 2 from the right,
// repeated; a remainder of 10 gives 0). A character that is not a digit raises EConvertError.
int DV11(const QVariant &Value);

} // namespace Funcoes
