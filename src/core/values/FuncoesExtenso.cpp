/*
 * Spells amounts in Portuguese words and computes a modulus-11 check digit. Extenso rounds the
 * value to cents through MyFormatFloat2, lays its digits out as a fixed string of fourteen and
 * reads that in groups of three, each spelled by Extenso1_999 with the words of ExtensoDigito.
 * Parts are first joined by commas, and only at the end does the last comma become " e". DV11
 * stands apart and works on the text of its argument.
 */
#include "core/values/FuncoesExtenso.h"
#include "core/values/Currency.h"
#include "core/values/Exception.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"

#include <cmath>

namespace Funcoes {

QString ExtensoDigito(QChar Digit, int Table)
{
    // The row is the table and the column the digit. Empty entries mark digits that are not
    // spoken; Extenso1_999 relies on them and removes them.
    static const char *const words[4][10] = {
        {"", "Um", "Dois", "Três", "Quatro", "Cinco", "Seis", "Sete", "Oito", "Nove"},
        {"Dez", "Onze", "Doze", "Treze", "Quatorze", "Quinze", "Dezesseis", "Dezessete", "Dezoito", "Dezenove"},
        {"", "", "Vinte", "Trinta", "Quarenta", "Cinquenta", "Sessenta", "Setenta", "Oitenta", "Noventa"},
        {"", "Cento", "Duzentos", "Trezentos", "Quatrocentos", "Quinhentos", "Seiscentos", "Setecentos",
         "Oitocentos", "Novecentos"},
    };
    if (Table < 0 || Table > 3 || Digit < u'0' || Digit > u'9') return QStringLiteral("<Erro ExtensoDigito>");
    return QString::fromUtf8(words[Table][Digit.unicode() - u'0']);
}

QString Extenso1_999(int N)
{
    if (N < 0 || N > 999) return QStringLiteral("<Erro Extenso1_999>");
    if (N == 100) return QStringLiteral("Cem");
    const QString digits = QString::number(N).rightJustified(3, u'0');
    QStringList words{ExtensoDigito(digits[0], 3)};
    // Ten to nineteen are single words, so a tens digit of 1 sends the units digit to table 1: 215
    // gives "Duzentos e Quinze".
    if (digits[1] == u'1') words << ExtensoDigito(digits[2], 1);
    else words << ExtensoDigito(digits[1], 2) << ExtensoDigito(digits[2], 0);
    // Without this, silent digits would leave stray " e " joins: 205 yields "Duzentos", an empty
    // word and "Cinco".
    words.removeAll(QString());
    return words.join(QStringLiteral(" e "));
}

QString Extenso(double Value, const QString &Singular, const QString &Plural, const QString &CentSingular,
                const QString &CentPlural)
{
    // NaN is tested first because it compares false with the limit below and would pass it.
    if (std::isnan(Value)) throw EConvertError(QStringLiteral("'NaN' não é um valor numérico válido."));
    if (Value > 999999999999.99) return QStringLiteral("Valor muito grande");
    // The amount to the cent as every number format rounds it: twelve digits of the whole
    // part (billions, millions, thousands, units) and two of the cents.
    const QString rounded = MyFormatFloat2(false, 2, Value);
    // Filtering drops separators and sign, and the padding fixes the positions: 1.234,50 becomes
    // "00000000123450", of which twelve digits are whole and two are cents.
    const QString digits = FilteredChars(rounded, TCharSet::range(u'0', u'9')).rightJustified(14, u'0');
    const qint64 whole = digits.left(12).toLongLong();
    const int cents = digits.right(2).toInt();
    // The test uses the rounded digits, so -0.001 counts as zero and is accepted.
    if (Value < 0 && (whole != 0 || cents != 0))
        throw EConvertError(QStringLiteral("O valor %1 é negativo e não pode ser escrito por extenso.").arg(rounded));

    QString text;
    const auto append = [&text](const QString &part) {
        if (!part.isEmpty()) AddStr(text, part, QStringLiteral(", "));
    };
    static const char *const groupNames[3][2] = {{"Bilhão", "Bilhões"}, {"Milhão", "Milhões"}, {"Mil", "Mil"}};
    for (int g = 0; g < 3; ++g) {
        const int n = digits.mid(g * 3, 3).toInt();
        if (n != 0) append(Extenso1_999(n) + u' ' + QString::fromUtf8(groupNames[g][n == 1 ? 0 : 1]));
    }
    append(Extenso1_999(digits.mid(9, 3).toInt()));
    // The unit name agrees with the whole part as written (1,999 is written "Dois").
    if (whole == 1 && !Singular.isEmpty()) {
        text += u' ' + Singular;
    } else if (whole >= 2 && !Plural.isEmpty()) {
        // "de" is needed only when the scale word comes last: "Um Milhão de Reais", but "Um Milhão
        // e Duzentos Mil Reais".
        if (text.endsWith(QStringLiteral("ão")) || text.endsWith(QStringLiteral("ões"))) text += QStringLiteral(" de");
        text += u' ' + Plural;
    }
    if (cents != 0) {
        QString part = Extenso1_999(cents);
        const QString &name = cents == 1 ? CentSingular : CentPlural;
        if (!name.isEmpty()) part += u' ' + name;
        append(part);
    }
    // This waits until the cents are appended, because the last comma may stand before them or
    // before the last group. Only the comma is replaced; the blank after it stays.
    const qsizetype lastComma = text.lastIndexOf(u',');
    if (lastComma >= 0) text.replace(lastComma, 1, QStringLiteral(" e"));
    return text;
}

QString ExtensoDeGrana(Currency Value)
{
    return Extenso(Value.toDouble(), QStringLiteral("Real"), QStringLiteral("Reais"), QStringLiteral("Centavo"),
                   QStringLiteral("Centavos"));
}

int DV11(const QVariant &Value)
{
    const QString text = VarAsString(Value);
    qint64 sum = 0;
    int weight = 9;
    // "123" gives 3*9 + 2*8 + 1*7 = 50, and 50 modulo 11 is 6. "6" gives 54, whose remainder 10
    // becomes 0. Empty text also gives 0.
    for (qsizetype i = text.size(); i-- > 0;) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9') throw EConvertError(QStringLiteral("'%1' não é um valor inteiro válido.").arg(text));
        sum += (c.unicode() - u'0') * weight;
        weight = weight == 2 ? 9 : weight - 1;
    }
    return int(sum % 11 % 10);
}

} // namespace Funcoes
