/*
 * Computes and words dates: edit masks, period boundaries, business days, short titles and typed
 * dates. Separators and month names come from the default QLocale, while titles and typed dates
 * keep a fixed day, month, year order. Two states are shared: the masks, built on first use, and
 * the holiday list, read when DiaUtil first needs it and dropped when the reader changes. For
 * typed text, CompleteAData fills in missing parts and MyStrToDate turns a full text into a value
 * or throws.
 */
#include "core/values/FuncoesDatas.h"

#include "core/values/Exception.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/TDateTime.h"

#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>
#include <algorithm>
#include <cmath>
#include <vector>

namespace Funcoes {

namespace {

constexpr int HalfSecondMs = 500;

// The first character of a locale format that is not a letter: its separator.
QChar separatorOf(const QString &format, QChar fallback)
{
    for (QChar c : format)
        if (!c.isLetter()) return c;
    return fallback;
}

QString shortDateFormat() { return QLocale().dateFormat(QLocale::ShortFormat); }
QString dateSeparator() { return separatorOf(shortDateFormat(), u'/'); }
QString timeSeparator() { return separatorOf(QLocale().timeFormat(QLocale::ShortFormat), u':'); }

QString two(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// Titles write "jan": the locale data abbreviates with a point ("jan.").
QString shortMonthName(int month)
{
    QString name = QLocale().monthName(month, QLocale::ShortFormat);
    if (name.endsWith(u'.')) name.chop(1);
    return name;
}

QDate dayOf(TDateTime D) { return (D.isNull() ? TDateTime::today() : D).date(); }

TDateTime at(const QDate &d, int hour = 0, int minute = 0, int second = 0, int msec = 0)
{
    return TDateTime::encode(d.year(), d.month(), d.day(), hour, minute, second, msec);
}

TDateTime endOf(const QDate &d) { return at(d, 23, 59, 59, HalfSecondMs); }

bool hasTime(TDateTime D) { return !D.timePart().isNull(); }

// "dd/mmm", "dd/mmm/yyyy", "mmm/yyyy"
QString ddmmm(const QDate &d) { return two(d.day()) + dateSeparator() + shortMonthName(d.month()); }
QString withYear(const QString &s, const QDate &d) { return s + dateSeparator() + QString::number(d.year()); }
QString ddmmmyyyy(const QDate &d) { return withYear(ddmmm(d), d); }
QString mmmyyyy(const QDate &d) { return withYear(shortMonthName(d.month()), d); }

QString hhnn(TDateTime D)
{
    const QTime t = D.time();
    return two(t.hour()) + timeSeparator() + two(t.minute());
}

// ---------------------------------------------------------------------------------------------

struct MaskState {
    bool built = false;
    QString date, time, dateTime, weekDayFormat;
};

// Raw access for InitFuncoes, which must not go through masks(): with built still false the two
// would call each other without end.
MaskState &maskState()
{
    static MaskState state;
    return state;
}

const MaskState &masks()
{
    if (!maskState().built) InitFuncoes();
    return maskState();
}

// The official and banking holidays, sorted; read on the first business-day question.
struct HolidayState {
    bool loaded = false;
    // Kept in ascending order, as binary_search requires. A day matches only if its value is
    // exactly equal, so a differing time of day prevents a match.
    std::vector<double> days;
    HolidayReader reader;
};

HolidayState &holidays()
{
    static HolidayState state;
    return state;
}

void loadHolidays()
{
    HolidayState &h = holidays();
    h.loaded = false;   // a failed read leaves no stale list behind
    h.days.clear();
    if (h.reader)
        for (TDateTime day : h.reader()) h.days.push_back(day.value());
    std::sort(h.days.begin(), h.days.end());
    // Set last: if the reader throws, the list stays marked as not loaded and the next
    // business-day question reads again.
    h.loaded = true;
}

bool isHoliday(TDateTime D)
{
    const std::vector<double> &days = holidays().days;
    return std::binary_search(days.begin(), days.end(), D.value());
}

} // namespace

// =============================================================================================
// Edit masks

QString BuildEditMask(const QString &Format, QChar Separator, QChar MaskSeparator)
{
    QString mask;
    int group = 0;
    for (QChar c : Format) {
        if (c == Separator) {
            // Pads an odd group so that one-letter fields take two digits: "d/M/yyyy" gives
            // "99/99/9999". Only a group closed by a separator is padded; the last one keeps its
            // length.
            if (group % 2 != 0) mask += u'9';
            mask += MaskSeparator;
            group = 0;
        } else {
            mask += u'9';
            ++group;
        }
    }
    return mask;
}

// Call it again after the default locale changes, since masks() builds only once. With dd/MM/yyyy
// and HH:mm the combined mask is "99/99/9999 99:99;1;_"; date and time stay without the suffix so
// that it appears there once.
void InitFuncoes()
{
    static const QString suffix = QStringLiteral(";1;_");
    const QLocale locale;
    const QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
    const QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    MaskState &m = maskState();
    const QString date = BuildEditMask(dateFormat, separatorOf(dateFormat, u'/'), u'/');
    const QString time = BuildEditMask(timeFormat, separatorOf(timeFormat, u':'), u':');
    m.date = date + suffix;
    m.time = time + suffix;
    m.dateTime = date + u' ' + time + suffix;
    m.weekDayFormat = dateFormat + QStringLiteral(", ddd");
    m.built = true;
}

QString DateEditMask() { return masks().date; }
QString TimeEditMask() { return masks().time; }
QString DateTimeEditMask() { return masks().dateTime; }
QString DateFormatWithWeekDay() { return masks().weekDayFormat; }

// =============================================================================================
// Boundaries

TDateTime BeginOfDay(TDateTime D) { return at(dayOf(D)); }

TDateTime EndOfDay(bool HalfSecond, TDateTime D)
{
    return at(dayOf(D), 23, 59, 59, HalfSecond ? HalfSecondMs : 0);
}

TDateTime BeginOfWeek(TDateTime D)
{
    const QDate d = dayOf(D);
    return at(d.addDays(-(d.dayOfWeek() % 7)));   // dayOfWeek: Monday 1 .. Sunday 7
}

TDateTime EndOfWeek(TDateTime D)
{
    const QDate d = dayOf(D);
    // Weeks run from Sunday to Saturday: Sunday gives 6 % 7 = 6 days ahead, Wednesday 10 % 7 = 3
    // and Saturday 7 % 7 = 0.
    return endOf(d.addDays((13 - d.dayOfWeek()) % 7));   // Saturday is 6
}

TDateTime BeginOfMonth(TDateTime D)
{
    const QDate d = dayOf(D);
    return at(QDate(d.year(), d.month(), 1));
}

TDateTime EndOfMonth(TDateTime D)
{
    const QDate d = dayOf(D);
    return endOf(QDate(d.year(), d.month(), d.daysInMonth()));
}

TDateTime BeginOfYear(TDateTime D) { return at(QDate(dayOf(D).year(), 1, 1)); }
TDateTime EndOfYear(TDateTime D) { return endOf(QDate(dayOf(D).year(), 12, 31)); }

TDateTime CutSeconds(TDateTime D)
{
    if (D.isNull()) D = TDateTime::today();
    const QTime t = D.time();
    return at(D.date(), t.hour(), t.minute());
}

// =============================================================================================
// Business days

TDateTime DiaUtil(TDateTime D)
{
    HolidayState &h = holidays();
    if (D.isNull()) {
        // The refresh call of the holidays register: re-read only a list already in use.
        if (h.loaded) loadHolidays();
        return {};
    }
    if (!h.loaded) loadHolidays();
    // Steps a day at a time, keeping the time of day: a Saturday followed by a holiday on Monday
    // ends on Tuesday. With an empty holiday list only weekends are skipped.
    for (;;) {
        const int weekDay = D.date().dayOfWeek();
        if (weekDay != Qt::Saturday && weekDay != Qt::Sunday && !isHoliday(D)) return D;
        D += 1;
    }
}

// Only forgets the list; the reader stays and runs at the next DiaUtil call that has a date to
// check.
void ResetFeriados()
{
    holidays().loaded = false;
    holidays().days.clear();
}

void SetHolidayReader(HolidayReader reader)
{
    holidays().reader = std::move(reader);
    ResetFeriados();
}

// =============================================================================================
// Stamps and titles

QString MyFormatDateTime(TDateTime D)
{
    QString s;
    if (D.datePart().value() > 0) {
        const QDate d = D.date();
        const QString sep = dateSeparator();
        s = two(d.day()) + sep + two(d.month()) + sep + QString::number(d.year());
    }
    if (hasTime(D)) AddStr(s, hhnn(D), QStringLiteral(" "));
    return s;
}

// Seen from 12 March 2024, a value of 10 March 2024 14:30 reads "10/mar 14:30"; seen on its own
// day it is just "14:30". Beyond 360 days in either direction the year is added.
QString DataAbreviadissima(TDateTime Value, TDateTime Reference)
{
    if (Value.isNull()) return {};
    if (Reference.isNull()) Reference = TDateTime::today();
    if (hasTime(Value) && Value.date() == Reference.date()) return hhnn(Value);
    QString s = ddmmm(Value.date());
    if (std::fabs(Value - Reference) > 360) s = withYear(s, Value.date());
    if (hasTime(Value)) s += u' ' + hhnn(Value);
    return s;
}

QString MyDecodeDate2(const QString &Prefix, const QString &ElapsedLabel, const QString &, TDateTime When,
                      TDateTime Reference)
{
    // The elapsed time is counted to now: from midnight it would be wrong all day long.
    if (Reference.isNull()) Reference = TDateTime::now();
    const double elapsed = Reference - When;
    QString s = ddmmm(When.date());
    if (elapsed >= 360) s = withYear(s, When.date());
    s = Prefix + s + QStringLiteral(" às ") + hhnn(When);
    // Under a minute DateDiffDes has no unit to name, so the label is left out too. The limit lies
    // one millisecond below sixty seconds, leaving room for rounding in the subtraction.
    if (!ElapsedLabel.isEmpty() && elapsed >= 59.999 / 86400)
        s += u'\n' + ElapsedLabel +
             DateDiffDes(QStringLiteral("dia*s"), QStringLiteral("hora*s"), QStringLiteral("minuto*s"), elapsed);
    return s;
}

// Units that are zero are skipped and seconds dropped: 0.0625 is 90 minutes, told as 1 hour and 30
// minutes, while less than a minute gives an empty text.
QString DateDiffDes(const QString &DayWord, const QString &HourWord, const QString &MinuteWord, double Days)
{
    // Split to the millisecond as every date-time is, so that 1.5 is exactly 1 day and 12 hours.
    const TDateTime value(Days);
    const double days = value.datePart().value();
    const QTime time = value.time();
    QString s;
    if (days > 0) s = MyFormatInt(days) + u' ' + Concorda(DayWord, QChar(), days);
    if (time.hour() != 0)
        AddStr(s, QString::number(time.hour()) + u' ' + Concorda(HourWord, QChar(), time.hour()), QStringLiteral(" e "));
    if (time.minute() != 0)
        AddStr(s, QString::number(time.minute()) + u' ' + Concorda(MinuteWord, QChar(), time.minute()),
               QStringLiteral(" e "));
    return s;
}

// Mode 0 asks for dates alone; another mode keeps the times unless the period covers whole days.
// The lambdas change the parameters in place.
QString AmaciaPeriodo(quint8 Mode, bool ShowSeconds, TDateTime Start, TDateTime End)
{
    const auto asDates = [&] {
        Mode = 0;
        Start = Start.datePart();
        // A null End has to stay null, meaning a single day or moment: EndOfDay would turn it into
        // today.
        if (!End.isNull()) End = EndOfDay(true, End);
    };
    // A period of whole days typed with times (an end at 23:59:59, .500 or .999) is a period of dates.
    const auto endsItsDay = [&] {
        // Accepts 23:59:58.500 to 23:59:59.999; an end typed as 23:59 keeps its times.
        return !End.isNull() &&
               std::abs(End.time().msecsSinceStartOfDay() - QTime(23, 59, 59, HalfSecondMs).msecsSinceStartOfDay()) <= 1000;
    };
    if (Mode == 0 || (!hasTime(Start) && endsItsDay())) asDates();
    const bool withTimes = Mode != 0;

    const auto timeText = [&](TDateTime D) {
        QString s = hhnn(D);
        const int second = D.time().second();
        if (ShowSeconds && second != 0) s += timeSeparator() + two(second);
        return s;
    };

    const QDate s = Start.date();
    const QDate e = End.date();
    if (End.isNull() || s == e) {
        QString title = QStringLiteral("em ") + ddmmmyyyy(s);
        if (withTimes) {
            if (!End.isNull() && End != Start)
                title += QStringLiteral(" de ") + timeText(Start) + QStringLiteral(" às ") + timeText(End);
            else
                title += QStringLiteral(" às ") + timeText(Start);
        }
        return title;
    }
    if (!withTimes) {
        // Start is at 00:00 and End at 23:59:59.500 here: whole months and years show by their dates.
        const bool fromFirst = s.day() == 1;
        const bool toLast = e.day() == e.daysInMonth();
        // Full calendar spans drop their days: 1 March to 30 April 2024 becomes "de mar/2024 a
        // abr/2024", 1 January to 31 December 2024 just "em 2024".
        if (fromFirst && toLast) {
            if (s.month() == 1 && e.month() == 12) {
                if (s.year() == e.year()) return QStringLiteral("em ") + QString::number(s.year());
                return QStringLiteral("de %1 a %2").arg(s.year()).arg(e.year());
            }
            if (s.year() == e.year() && s.month() == e.month()) return QStringLiteral("em ") + mmmyyyy(s);
            // Years and months become one month count, so December 2023 (24288) comes before
            // January 2024 (24289). A reversed period fails the test and is told by its days.
            if (e.year() * 12 + e.month() > s.year() * 12 + s.month())
                return QStringLiteral("de ") + mmmyyyy(s) + QStringLiteral(" a ") + mmmyyyy(e);
        }
    }
    QString title = QStringLiteral("de ");
    // The start leaves out what the end repeats: "de 5 a 10/mar/2024", but "de 05/mar a
    // 10/abr/2024" across months.
    if (!withTimes && s.year() == e.year() && s.month() == e.month())
        title += QString::number(s.day());
    else if (s.year() == e.year())
        title += ddmmm(s);
    else
        title += ddmmmyyyy(s);
    if (withTimes) title += QStringLiteral(" às ") + timeText(Start);
    title += QStringLiteral(" a ") + ddmmmyyyy(e);
    if (withTimes) title += QStringLiteral(" às ") + timeText(End);
    return title;
}

QString StrShortMonthList()
{
    QStringList names;
    for (int month = 1; month <= 12; ++month) names << shortMonthName(month);
    return names.join(u'\n');
}

// =============================================================================================
// Typed dates

QString CompleteAData(const QString &Text, const QString &EditMask)
{
    QString s = Text;
    while (!s.isEmpty() && !(s.back() >= u'0' && s.back() <= u'9')) s.chop(1);
    if (s == u"0") s.clear();

    const QString mask = EditMask.left(8);
    // Completes only text with a slash or of one or two characters, and only under a dd/MM/yy
    // style locale and a matching mask; other input goes back merely trimmed. Comparing eight
    // characters lets 99/99/9999 pass as well.
    if (s.isEmpty() || !(s.contains(u'/') || s.size() < 3) || s.contains(u' ') ||
        !shortDateFormat().startsWith(QLatin1String("dd/MM/yy")) ||
        (mask != QLatin1String("00/00/00") && mask != QLatin1String("99/99/99")))
        return s;

    QStringList parts = s.split(u'/');
    if (parts.size() > 3) return s;   // not a date: left for the edit to refuse
    const QDate today = QDate::currentDate();
    const int todays[] = {today.day(), today.month(), today.year()};
    // On 10 March 2024, "5" becomes "5/3/2024" and "/4" becomes "10/4/2024".
    for (int i = 0; i < 3; ++i) {
        if (i == parts.size()) parts << QString();
        if (parts[i].isEmpty()) parts[i] = QString::number(todays[i]);
    }
    return parts.join(u'/');
}

int ExpandTwoDigitYear(int Year, int CurrentYear)
{
    const int window = TwoDigitYearCenturyWindow;
    // The result lies in the hundred years that start at the pivot. With a window of 50 in 2024
    // the pivot is 1974: 80 gives 1980, while 30 gives 1930, which is too early and moves to 2030.
    const int pivot = CurrentYear - window;
    int year = Year + pivot / 100 * 100;
    if (year < pivot && window != 0) year += 100;
    return year;
}

TDateTime MyStrToDate(const QString &Text)
{
    // Escaped because a separator such as '.' would otherwise match any character.
    const QString d = QRegularExpression::escape(dateSeparator());
    const QString t = QRegularExpression::escape(timeSeparator());
    const QRegularExpression pattern(QStringLiteral(R"(^\s*(\d{1,2})%1(\d{1,2})%1(\d{1,4})(?:\s+(\d{1,2})%2(\d{1,2})(?:%2(\d{1,2}))?)?\s*$)")
                                         .arg(d, t));
    const QRegularExpressionMatch m = pattern.match(Text);
    if (m.hasMatch()) {
        int year = m.captured(3).toInt();
        // Only one or two digits are expanded; "024" is taken as the year 24.
        if (m.captured(3).size() <= 2) year = ExpandTwoDigitYear(year, QDate::currentDate().year());
        // Groups of an absent time are empty and convert to 0, so a date alone means midnight.
        const TDateTime result = TDateTime::encode(year, m.captured(2).toInt(), m.captured(1).toInt(),
                                                   m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        // A null result falls through to the same exception as a text that does not match, the
        // empty text included.
        if (!result.isNull()) return result;
    }
    throw EConvertError(QStringLiteral("'%1' não é uma data válida.").arg(Text));
}

} // namespace Funcoes
