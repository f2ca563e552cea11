/*
 * Converts calendar dates and clock times to a signed count of days and back. The builders give a
 * zero value for invalid input instead of failing. The readers take the number apart through
 * split, so day and time come from the same rounding to the millisecond.
 */
#include "core/values/TDateTime.h"

#include <cmath>

namespace {
constexpr qint64 MsecsPerDay = 86400000;
}

const QDate &TDateTime::epoch()
{
    static const QDate e(1899, 12, 30);
    return e;
}

void TDateTime::split(qint64 &days, qint64 &msecs) const
{
    // Truncating toward zero and taking the absolute remainder keeps the clock running forward
    // before the epoch: -1.25 gives day -1 and 0.25 of a day, 21600000 ms or 06:00.
    const double whole = std::trunc(value_);
    days = qint64(whole);
    msecs = qint64(std::llround(std::fabs(value_ - whole) * MsecsPerDay));
    if (msecs >= MsecsPerDay) {
        // 23:59:59.9996 rounds into the next day
        msecs -= MsecsPerDay;
        days += value_ < 0 ? -1 : 1;
    }
}

TDateTime TDateTime::fromDate(const QDate &date)
{
    if (!date.isValid()) return {};
    return TDateTime(double(epoch().daysTo(date)));
}

TDateTime TDateTime::fromTime(const QTime &time)
{
    if (!time.isValid()) return {};
    return TDateTime(double(time.msecsSinceStartOfDay()) / MsecsPerDay);
}

TDateTime TDateTime::fromQDateTime(const QDateTime &dt)
{
    // A local wall-clock time the zone skipped (midnight of a day daylight saving starts at
    // 00:00) is no valid QDateTime, yet its date and time are what the database holds.
    const bool skipped = !dt.isValid() && dt.timeSpec() == Qt::LocalTime && dt.date().isValid() && dt.time().isValid();
    if (!dt.isValid() && !skipped) return {};
    const QDateTime local = skipped ? dt : dt.toLocalTime();
    const double days = double(epoch().daysTo(local.date()));
    const double frac = double(local.time().msecsSinceStartOfDay()) / MsecsPerDay;
    // 29/12/1899 06:00 is day -1 with fraction 0.25, so it must become -1.25; adding would give
    // -0.75, which split reads as 18:00 on day 0.
    return TDateTime(days >= 0 ? days + frac : days - frac);
}

TDateTime TDateTime::encode(int year, int month, int day, int hour, int minute, int second, int msec)
{
    const QDate d(year, month, day);
    const QTime t(hour, minute, second, msec);
    if (!d.isValid() || !t.isValid()) return {};
    const double days = double(epoch().daysTo(d));
    const double frac = double(t.msecsSinceStartOfDay()) / MsecsPerDay;
    return TDateTime(days >= 0 ? days + frac : days - frac);
}

TDateTime TDateTime::now() { return fromQDateTime(QDateTime::currentDateTime()); }
TDateTime TDateTime::today() { return fromDate(QDate::currentDate()); }

QDate TDateTime::date() const
{
    qint64 days, msecs;
    split(days, msecs);
    return epoch().addDays(days);
}

QTime TDateTime::time() const
{
    qint64 days, msecs;
    split(days, msecs);
    return QTime::fromMSecsSinceStartOfDay(int(msecs));
}

QDateTime TDateTime::toQDateTime() const
{
    // A bare time such as 0.25 passes and yields 30/12/1899 06:00, but midnight of that day is 0
    // and counts as no date.
    if (isNull()) return {};
    return QDateTime(date(), time());
}

TDateTime TDateTime::datePart() const
{
    qint64 days, msecs;
    split(days, msecs);
    return TDateTime(double(days));
}

TDateTime TDateTime::timePart() const
{
    qint64 days, msecs;
    split(days, msecs);
    // The sign is gone here: -1.25 gives 0.25, so datePart plus timePart does not rebuild a value
    // before the epoch.
    return TDateTime(double(msecs) / MsecsPerDay);
}
