#pragma once
// Funcoes: the date vocabulary of forms and reports: edit masks for typed dates and times,
// the boundaries of days, weeks, months and years, business days (weekends and holidays),
// short stamps for tickets and lists, the Portuguese titles of report periods and the
// completion of a partly typed date. Month names and separators are the default locale's
// (Brazilian Portuguese: "jan", "fev" ...).
//
// A date argument D of 0 means today at 00:00 unless said otherwise. Period ends are at
// 23:59:59.500, the half second keeping them inside the day on every engine's rounding.
// User-interface thread only.

#include "core/values/TDateTime.h"

#include <QtCore/QString>
#include <functional>
#include <vector>

namespace Funcoes {

// ---------------------------------------------------------------------------------------------
// Edit masks ("99/99/9999;1;_": literals stay in the value, "_" marks a blank position)

// Builds the three masks and the weekday format from the default locale. Called at start-up;
// a later change of the regional settings is not followed.
void InitFuncoes();
QString DateEditMask();        // "99/99/9999;1;_"
QString TimeEditMask();        // "99:99;1;_"
QString DateTimeEditMask();    // "99/99/9999 99:99;1;_"
// The locale's short date format followed by ", ddd" (a QLocale format).
QString DateFormatWithWeekDay();
// The mask of a date or time format without its suffix: every character but Separator is a
// "9", every Separator becomes MaskSeparator and a group of odd length before a separator
// gets one more "9" (d/M/yyyy and dd/MM/yyyy both give 99/99/9999).
QString BuildEditMask(const QString &Format, QChar Separator, QChar MaskSeparator);

// ---------------------------------------------------------------------------------------------
// Boundaries

TDateTime BeginOfDay(TDateTime D = {});
// D at 23:59:59, plus 500 milliseconds when HalfSecond.
TDateTime EndOfDay(bool HalfSecond, TDateTime D = {});
TDateTime BeginOfWeek(TDateTime D = {});   // the Sunday on or before D
TDateTime EndOfWeek(TDateTime D = {});     // the Saturday on or after D, 23:59:59.500
TDateTime BeginOfMonth(TDateTime D = {});
TDateTime EndOfMonth(TDateTime D = {});    // last day, 23:59:59.500
TDateTime BeginOfYear(TDateTime D = {});
TDateTime EndOfYear(TDateTime D = {});     // 31 December, 23:59:59.500
TDateTime CutSeconds(TDateTime D = {});    // seconds and milliseconds dropped

// ---------------------------------------------------------------------------------------------
// Business days

// D, or the first later day that is neither Saturday, Sunday nor an official or banking
// holiday. Holidays are whole dates: a D with a time part matches none. The holiday list comes
// from the installed reader on the first question and is kept; D = 0 re-reads it when it was
// read before (call it after changing the holidays) and returns 0. The reader's errors reach
// the caller.
TDateTime DiaUtil(TDateTime D);
// Forgets the holiday list: the next question reads it again (tests, a change of database).
void ResetFeriados();
// Where the holidays come from. This module reads no database: the data module installs the
// reader of table `Feriados` (DataBase::Feriados) when it opens the database. Without a
// reader only Saturdays and Sundays are skipped. Installing a reader forgets the list.
using HolidayReader = std::function<std::vector<TDateTime>()>;
void SetHolidayReader(HolidayReader reader);

// ---------------------------------------------------------------------------------------------
// Stamps and titles

// "dd/mm/yyyy" for a value with a date part (above 0), then "hh:nn" for one with a time
// part, separated by a blank; empty for 0.
QString MyFormatDateTime(TDateTime D);
// The shortest stamp: "hh:nn" alone for a time on the Reference day (0 = today); else
// "dd/mmm", "/yyyy" more than 360 days away from Reference, " hh:nn" when Value has a time.
// Empty for 0 (no date).
QString DataAbreviadissima(TDateTime Value, TDateTime Reference = {});
// Prefix + When as "dd/mmm" ("/yyyy" from 360 days back) + " às " + hh:nn; when ElapsedLabel
// is not empty and a minute or more has passed, a line feed, ElapsedLabel and the elapsed
// time in words. Reference 0 is now. The third text is not used.
QString MyDecodeDate2(const QString &Prefix, const QString &ElapsedLabel, const QString &,
                      TDateTime When, TDateTime Reference = {});
// A duration in days as words, plural-marked words resolved by Concorda: 1.5 gives
// "1 dia e 12 horas". Seconds are not written; no whole minute gives an empty text.
QString DateDiffDes(const QString &DayWord, const QString &HourWord, const QString &MinuteWord,
                    double Days);
// The period as a report title: Mode 0 dates only, 1 dates and times (a period of whole days
// is titled as Mode 0). "em jan/2009", "de 5 a 20/jan/2009", "de 05/jan a 03/fev/2009",
// "de 2008 a 2009", "em 05/jan/2009 de 08:00 às 12:30". End 0 titles the day of Start.
QString AmaciaPeriodo(quint8 Mode, bool ShowSeconds, TDateTime Start, TDateTime End);
// The twelve short month names of the locale, separated by line feeds.
QString StrShortMonthList();

// ---------------------------------------------------------------------------------------------
// Typed dates

// Completes a partly typed date from today for a dd/mm/yy(yy) edit: trailing non-digits are
// dropped, then a missing (or empty) day, month or year is today's: "5" -> "5/3/2009",
// "5/4" -> "5/4/2009"; "5/4/08" and "123" stay. Texts not completed come back with their
// trailing non-digits dropped ("0" as empty).
QString CompleteAData(const QString &Text, const QString &EditMask);
// The four-digit year of a year of up to two digits: it falls in (CurrentYear - window) ..
// (CurrentYear - window + 99), window being TwoDigitYearCenturyWindow.
int ExpandTwoDigitYear(int Year, int CurrentYear);
// A typed "d/m/yy", "d/m/yyyy" or either followed by " h:n" or " h:n:s" (the locale's
// separators) as a date-time; years of one or two digits by ExpandTwoDigitYear. Anything
// else raises EConvertError "'<text>' não é uma data válida.".
TDateTime MyStrToDate(const QString &Text);

} // namespace Funcoes
