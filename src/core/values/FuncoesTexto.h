#pragma once
// Funcoes: the small text and number routines every message, SQL statement, printed line and
// fixed-width field is built with. Positions are 1-based, as in every caller.

#include "core/values/Currency.h"

#include <QtCore/QChar>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <bitset>
#include <cstdint>
#include <functional>

namespace Funcoes {

// ---------------------------------------------------------------------------------------------
// Character sets: 256 members, the characters U+0000 to U+00FF. Anything above is never a
// member.

class TCharSet {
public:
    TCharSet() = default;
    // The characters of the text.
    TCharSet(QStringView members);
    TCharSet(const QString &members) : TCharSet(QStringView(members)) {}
    TCharSet(const char16_t *members) : TCharSet(QStringView(members)) {}
    static TCharSet range(char16_t first, char16_t last);

    bool contains(QChar c) const { return c.unicode() < 256 && bits_.test(c.unicode()); }
    TCharSet &operator+=(const TCharSet &other) { bits_ |= other.bits_; return *this; }
    friend TCharSet operator+(TCharSet a, const TCharSet &b) { return a += b; }

private:
    std::bitset<256> bits_;
};

// ---------------------------------------------------------------------------------------------
// String building (S changes)

void AddStr(QString &S, const QString &Add);
void AddStr(QString &S, const QString &Add, const QString &Sep);
void StrAdd(QString &S, const QString &Add, const QString &Sep);
void AddStrLF(QString &S, const QString &Add);   // separator: line feed
void AddStrSC(QString &S, const QString &Add);   // separator: ";"
// S + Sep + Add; an empty S becomes Add unless Always (which gives a leading separator).
void AddStrSep(QString &S, const QString &Sep, const QString &Add, bool Always = false);

// ---------------------------------------------------------------------------------------------
// Search and comparison (case folding by QString's Unicode rules)

// The first position of Sub in S ignoring case, skipping text between Quote characters
// (a null Quote: none). Position is 0 when absent.
bool FindStr(const QString &Sub, const QString &S, int &Position, QChar Quote = QChar());
// Every occurrence of Old (ignoring case, outside quotes) replaced by New, searching again
// from the start after each replacement. S unchanged when Old is empty or New contains Old.
// An empty New, or the one character U+0000, deletes.
QString StrTrans(const QString &S, const QString &Old, const QString &New, QChar Quote = QChar());
bool MyLeftSame(const QString &S, const QString &Prefix);
bool BeginWith(const QString &S, const QString &Prefix);
// Case and accents significant. Note the order: prefix first.
bool MyLikeText(const QString &Prefix, const QString &S);
bool BetWeenInt(qint64 Value, qint64 Low, qint64 High);
bool BetWeenFloat(double Value, double Low, double High);

// ---------------------------------------------------------------------------------------------
// Character filters

QString FilteredChars(const QString &S, const TCharSet &Set);
QString DeleteChars(const QString &S, const TCharSet &Set);
bool ValidateChars(const QString &S, const TCharSet &Set);   // true for an empty S
bool ContainsChars(const QString &S, const TCharSet &Set);
bool IsDigit(const QString &S);                             // true for an empty S
// S without accents for printers and exchange files: one character out per character in.
// Unaccented letters replace accented ones; any other character outside the printable ASCII
// range becomes a blank, control characters only when ControlsToBlank. With CodePage 850 the
// accented letters that code page holds are kept (they print once encoded for it).
QString PlainText(const QString &S, bool ControlsToBlank = false, int CodePage = 0);

// ---------------------------------------------------------------------------------------------
// Cutting, padding and small routines

// The first N characters of S, a character outside the basic plane (an emoji) counting as one
// and never cut in half: what a column of N characters holds on either engine. Every writer
// cuts its texts to their columns through it.
QString CortaTexto(const QString &S, int N);
QString MyLeft(const QString &S, int N);
QString MyRight(const QString &S, int N);
QString MySubs(const QString &S, int Start, int Count);
// Count characters ending at position From counted from the right (1 = the last character).
QString tbRCopy(const QString &S, int From, int Count);
// S without leading and trailing blanks and control characters.
QString AllTrim(const QString &S);
// Replaces Count characters at Pos by Str; Count 0 means the length of Str.
void MyStuff(QString &S, int Pos, const QString &Str, int Count = 0);
// Padding to Len characters; a longer S keeps its last (PadL) or first (PadR, PadC) Len.
QString PadL(const QString &S, int Len, QChar Ch = u' ');
QString PadR(const QString &S, int Len, QChar Ch = u' ');
QString PadC(const QString &S, int Len, QChar Ch = u' ');
// Prepends Fill until S has at least Len characters, then keeps the last Len.
QString tbPadL(const QString &S, int Len, const QString &Fill = QStringLiteral(" "));
QString Space(int N);
QString Repl(const QString &S, int N);
// Copies at most MaxLen characters of Source and a terminating zero into Dest, a buffer of
// MaxLen + 1 characters; Clear zeroes the whole buffer first.
void MyStrCopy(QChar *Dest, int MaxLen, const QString &Source, bool Clear = false);
QChar StrToChar(const QString &S);   // a blank for an empty S
QString PrimeiraLetraCaps(const QString &S);
QString Quoted(const QString &S);    // "S" with inner double quotes doubled
// S cut at a blank so that whole words fit in MaxLen characters (-1: the first word only);
// a first word longer than MaxLen leaves S whole.
QString DescricaoMinima(const QString &S, int MaxLen);
// S in lines of at most Width characters separated by line feeds, keeping its own breaks.
QString MyWrapText(const QString &S, int Width);
inline QString IIfStr(bool Cond, const QString &IfTrue, const QString &IfFalse) { return Cond ? IfTrue : IfFalse; }
inline qint64 IIfInt(bool Cond, qint64 IfTrue, qint64 IfFalse) { return Cond ? IfTrue : IfFalse; }
inline int MyInc(int &I) { return ++I; }
inline int MyDec(int &I) { return --I; }
inline qint64 MyMaxInt(qint64 A, qint64 B) { return A > B ? A : B; }
inline void Nada() {}

// ---------------------------------------------------------------------------------------------
// Numbers and money

// Money to Decimals places (-1: the currency's 2): positive halves up, negative halves to the
// even neighbour (2.345 -> 2.35, -2.345 -> -2.34, -2.355 -> -2.36). Decimals outside -1..3
// leave the value unchanged.
Currency MyRound(int Decimals, Currency Value);
// Money cut toward zero to Decimals places (same Decimals rule as MyRound).
Currency MyTrunc(int Decimals, Currency Value);
Currency Rounded(bool Round, int Decimals, Currency Value);
bool DiferencaIrrisoria(double X);     // |X| < 0.01
bool DiferencaIrrisoria(Currency X);
double MyDivision(double Dividend, double Divisor);   // a zero Divisor counts as 1
double OneIfZero(double X);
qint64 Power2(int N);                  // 2^N for 0 <= N <= 60, else 0
// The number made of the digits and the locale's decimal separator found in S (everything
// else, the minus sign included, dropped); 0 when that is not a number.
double MyStrToFloat(const QString &S);

// ---------------------------------------------------------------------------------------------
// Number and text formats (the locale's separators; halves rounded away from zero)

// "1.234,56" / "-1.234,56"; ShowCurrency puts the currency symbol and a blank in front of
// positive amounts and zero ("R$ 1.234,56").
QString MyFormatFloat(bool ShowCurrency, int Decimals, double Value);
QString MyFormatFloat(bool ShowCurrency, int Decimals, Currency Value);
// The same without the symbol; ZeroAsDash shows a value that rounds to zero as "-".
QString MyFormatFloat2(bool ZeroAsDash, int Decimals, double Value);
QString MyFormatFloat2(bool ZeroAsDash, int Decimals, Currency Value);
QString MyFormatInt(double Value);     // "1.234"
QString MultID(qint64 Code);           // at least five digits: 7 -> "00.007"
// The whole part of Value zero-filled to Width; when longer and Cut, its last Width
// characters. A negative value keeps its sign in front of the digits ("-005"). Width above
// 18 raises "Número muito grande.".
QString IntToStrZero(int Width, bool Cut, double Value);
QString MyCEP(const QVariant &CEP);    // "01.310-100"; Null gives empty, non-numbers 0
QString MyCNPJ(double CNPJ);           // "12.345.678/0001-95"
QString MyEndereco2(const QString &Street, int Number, const QString &Complement);

// ---------------------------------------------------------------------------------------------
// Plural markup of messages and configurable words

// Resolves the plural marks of Text for Count: "*" begins the plural ending, "+" the singular
// ending, "~" a part always dropped, "^" and "|" are only removed, and the first "%c" becomes
// Count with thousands separators. "Ite+m*ns": 1 -> "Item", 2 -> "Itens".
QString Concorda(const QString &Text, QChar Selector, double Count);
// The mark step of Concorda: each Mark in S is removed when it belongs to Set (kept
// otherwise), together with the characters after it whose unaccented form belongs to Set.
void ExcluaCharSet(QString &S, QChar Mark, const TCharSet &Set);

// What reads a shared setting of computer 0 (section, name -> text, empty when absent). The
// settings store installs it; without one every setting reads empty.
using SharedSettingReader = std::function<QString(const QString &section, const QString &name)>;
void SetSharedSettingReader(SharedSettingReader reader);
// The word this site configured for Term (NOMENCLATURAS\Term), or Term itself. Words are
// read once and kept for the rest of the run. User-interface thread only.
QString Nomenclatura2(const QString &Term);
// Forgets the words read so far (tests).
void ResetNomenclaturaCache();
// The registration numbers written behind "Matrícula anterior: " in the lines of Text,
// joined by ", ".
QString TEMPZUBMatriculas(const QString &Text);

// Two-digit years read from fields fall in (current year - window) .. (current year - window + 99).
inline int TwoDigitYearCenturyWindow = 50;

} // namespace Funcoes
