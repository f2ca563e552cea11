#pragma once
// Funcoes: variants (typed readers that treat Null and Empty as zero values, comparison and
// search, variant arrays), parameter strings ("Name=value;Name2=value"), delimited lists,
// small sets and the code-and-description records of the constant tables.
//
// Variants are QVariant: an invalid QVariant is Empty, a null one is Null. The one Null this
// module makes is VarNull(); any QVariant::isNull() value (the typed nulls database drivers
// give) is Null too. Variant arrays are QVariantList (bounds 0 .. N - 1).

#include "core/values/Currency.h"
#include "core/values/TDateTime.h"

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <span>

namespace Funcoes {

// ---------------------------------------------------------------------------------------------
// Null, Empty and type codes

QVariant VarNull();
inline QVariant VarEmpty() { return QVariant(); }
inline bool VarIsEmpty(const QVariant &V) { return !V.isValid(); }
inline bool VarIsNull(const QVariant &V) { return V.isValid() && V.isNull(); }
inline bool VarIsNullOrEmpty(const QVariant &V) { return V.isNull(); }   // invalid is null too
// True for a variant array (a QVariant holding a QVariantList).
bool VarIsArray(const QVariant &V);

enum TVarType : int {
    varEmpty = 0, varNull = 1, varSmallint = 2, varInteger = 3, varSingle = 4, varDouble = 5,
    varCurrency = 6, varDate = 7, varBoolean = 11, varVariant = 12, varByte = 17,
    varInt64 = 20, varString = 256, varArray = 0x2000,
};

// The type code of V: a variant array is varArray | varVariant; Currency is varCurrency;
// TDateTime, QDateTime, QDate and QTime are varDate; a type without a code gives varVariant.
int VarType(const QVariant &V);
// The classic name of a type code: "Integer", "Double", "Currency", "Date", "String"...
QString VarTypeAsText(int VarType);

// ---------------------------------------------------------------------------------------------
// Typed readers: Null and Empty give the zero value; a value that does not convert raises
// EConvertError ("'abc' não é um valor inteiro válido."). Text is read as a number in the
// Brazilian form ("1.234,56") or the plain one ("1234.56"), and as a date in the form
// "dd/MM/yyyy[ hh:mm[:ss]]" (or ISO "yyyy-MM-dd[ hh:mm:ss[.zzz]]", as SQLite stores them).

// Numbers without grouping, reals with 15 significant digits and the locale's decimal
// point, Booleans "True"/"False", dates "dd/MM/yyyy" with " hh:mm:ss" when there is a time.
QString VarAsString(const QVariant &V);
QChar VarAsChar(const QVariant &V);        // a blank for Null, Empty or empty text
int VarAsInteger(const QVariant &V);       // reals round to the nearest, halves to even
Currency VarAsCurrency(const QVariant &V);
double VarAsFloat(const QVariant &V);
TDateTime VarAsDateTime(const QVariant &V);
bool VarAsBoolean(const QVariant &V);      // numbers: not 0; text: "True"/"False" or a number
// The zero value of a type: 0 of that type for the whole and real types, Currency 0,
// TDateTime 0, false, empty text; Null for any other code.
QVariant VarZeroValue(int VarType);
// V as the type; a Null or Empty V, or one whose text is empty, gives VarZeroValue.
QVariant VarConvert(const QVariant &V, int VarType);

// ---------------------------------------------------------------------------------------------
// Comparison and search
//
// The ordering of variants: numbers compare by value whatever their types; text against a
// number is read as a number and against a date as a date; text against text is
// case-sensitive; Null equals only Null and Empty only Empty. Any other pair cannot be
// ordered.

// Equal by that ordering; a pair that cannot be compared is unequal. When A is an array, the
// elements of B are compared with those of A over A's bounds (an empty A equals anything).
bool CompareVar(const QVariant &A, const QVariant &B);
QVariant NullIfVar(const QVariant &V, const QVariant &X);   // Null when CompareVar(V, X)
bool NullInVar(const QVariant &V);                          // V, or any element of it, is Null
// The index of the first element of the array Values equal to V, -1 when none or when Values
// is Null or Empty; any other non-array raises "One-dimensional variant array expected".
int VarScan(const QVariant &Values, const QVariant &V);
bool InVarSet(const QVariant &Values, const QVariant &V);
// Low <= Value <= High; a pair that cannot be ordered raises EConvertError.
bool BetWeen(const QVariant &Value, const QVariant &Low, const QVariant &High);

// ---------------------------------------------------------------------------------------------
// Variant arrays and their text

QVariant MyVarArrayCreate(int N, const QVariant &V);   // bounds 0 .. N - 1, every element V
// Bounds of the array; anything else counts as an empty array (0 and -1).
int MyVarArrayLowBound(const QVariant &V);
int MyVarArrayHighBound(const QVariant &V);
// Appends V to the array A; a non-array A becomes the one-element array [V].
void VarAdd(QVariant &A, const QVariant &V);
// An array's elements written recursively and joined by Sep (an element is taken without
// Sep while the text is still empty). With a Format, numbers are written in that numeric
// pattern (",0.00;-,0.00": sections for positive, negative and zero, "0" and "#" digits, ","
// thousands, "." the decimal point, literals in quotes) and dates in that date pattern
// ("dd/mm/yyyy hh:nn:ss", with "mmm"/"mmmm" month names, "ddd"/"dddd" day names, "zzz"
// milliseconds); else VarAsString.
QString VarToDelimStr(const QVariant &V, const QString &Sep, const QString &Format = QString());
// A number in that numeric pattern (display formats of fields: ",0.00;(,0.00);-", "000",
// ",0.0000\"%\"", "#0"); a date in that date pattern ("dd/mm/yyyy hh:nn:ss").
QString FormatFloat(const QString &Format, double Value);
QString FormatDateTime(const QString &Format, TDateTime Value);

// ---------------------------------------------------------------------------------------------
// Parameter strings: items "Name=value" separated by Separator; names compared ignoring case
// and only at the start of an item; a value in double quotes keeps separators and loses the
// quotes when read.

// The first non-empty value of Name; Default when there is none.
QString StrParamValue(const QString &Text, const QString &Name, const QString &Default = QString(),
                      QChar Separator = u';');
// The value of Name (";" list, empty default) as the type: text as is for varString, else
// VarConvert; a value that does not convert raises EConvertError naming the value, the
// parameter and the type.
QVariant ParamValueStrDelim(const QString &Text, const QString &Name, int VarType);

// ---------------------------------------------------------------------------------------------
// Delimited lists. A part in double quotes loses them; a delimiter inside single or double
// quotes does not end a part, unless it is a line break.

// False (Part empty) when Pos (1-based) lies beyond Text; else the next Part, Pos moved past
// its delimiter. A delimiter at the very end yields no further part.
bool ExtractStrDelim(const QString &Text, QString &Part, int &Pos, const QString &Delimiter);
QString ExtractStrDelim(const QString &Text, int &Pos, const QString &Delimiter);
// Some part of List equals Str ignoring case.
bool StrInStrDelim(const QString &Str, const QString &List, const QString &Delimiter);
// The N-th part (from 1) of Text split at Separator, quotes not considered; empty when absent.
QString StringPart(const QString &Text, QChar Separator, int N);

// ---------------------------------------------------------------------------------------------
// Small sets

bool IntInSet(const QList<int> &Values, int Value, int &Index);
bool IntInSet(const QList<int> &Values, int Value);
int AddIntInSet(QList<int> &Values, int Value);   // the index of Value, appended when absent
QString IntArrayToStr(const QList<int> &Values, const QString &Sep);
bool StrInSet(const QStringList &Values, const QString &S, int &Index);   // case significant
bool StrInSet(const QStringList &Values, const QString &S);
// A and B share a bit, the bitwise and read as a signed 32-bit number being above 0 (bit 31
// alone does not count).
inline bool ByteInByteSet2(qint32 A, qint32 B) { return (A & B) > 0; }

// ---------------------------------------------------------------------------------------------
// Code-and-description records of the constant tables

struct TInfoDesc {
    qint32 Código = 0;
    QString Descrição;
    QString Extra;
};
using TAInfoDesc = QList<TInfoDesc>;

// The first entry with that code (or description, case significant); {0, ""} when none.
TInfoDesc InfoDesc(qint32 Code, std::span<const TInfoDesc> Table);
TInfoDesc InfoDesc(const QString &Description, std::span<const TInfoDesc> Table);
// Both lists cleared and filled in table order with the code in decimal and the description.
void DecodeInfoDesc(std::span<const TInfoDesc> Table, QStringList &Codes, QStringList &Descriptions);
// The items of a combo box: each description with its code as the item's value.
void DecodeInfoDesc(std::span<const TInfoDesc> Table, QList<QPair<QString, int>> &Items);

} // namespace Funcoes
