#pragma once

#include "core/values/Currency.h"
// Date-times as days since 30 December 1899, the time of day as the fraction; 0 means no date.
// For days before the epoch the fraction still counts forward from midnight (-1.25 is
// 29/12/1899 06:00), as in the classic representation that stored values use.

#include <QtCore/QDateTime>
#include <QtCore/QMetaType>
#include <compare>

class TDateTime {
public:
    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double days) : value_(days) {}

    static TDateTime fromDate(const QDate &date);
    static TDateTime fromTime(const QTime &time);
    static TDateTime fromQDateTime(const QDateTime &dt);
    // Throws nothing: an invalid date gives 0.
    static TDateTime encode(int year, int month, int day, int hour = 0, int minute = 0,
                            int second = 0, int msec = 0);
    static TDateTime now();
    static TDateTime today();

    constexpr double value() const { return value_; }
    constexpr bool isNull() const { return value_ == 0; }

    // The calendar day and the time of day, both exact to the millisecond.
    QDate date() const;
    QTime time() const;
    // A local QDateTime; invalid for 0 (no date).
    QDateTime toQDateTime() const;
    TDateTime datePart() const;
    TDateTime timePart() const;

    TDateTime &operator+=(double days) { value_ += days; return *this; }
    TDateTime &operator-=(double days) { value_ -= days; return *this; }
    friend TDateTime operator+(TDateTime a, double days) { return TDateTime(a.value_ + days); }
    friend TDateTime operator-(TDateTime a, double days) { return TDateTime(a.value_ - days); }
    friend double operator-(TDateTime a, TDateTime b) { return a.value_ - b.value_; }
    friend constexpr bool operator==(TDateTime a, TDateTime b) = default;
    friend constexpr auto operator<=>(TDateTime a, TDateTime b) = default;

    static const QDate &epoch();

private:
    // Whole days and milliseconds of the day, with the millisecond rounding carried over.
    void split(qint64 &days, qint64 &msecs) const;
    double value_ = 0;
};

Q_DECLARE_METATYPE(TDateTime)
