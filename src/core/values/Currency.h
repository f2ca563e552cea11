#pragma once

#include "core/values/TDateTime.h"
// Money: a signed 64-bit count of ten-thousandths. Never use double for money.

#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <compare>
#include <cstdint>

class Currency {
public:
    static constexpr std::int64_t Scale = 10000;

    constexpr Currency() = default;
    // Whole units (reais); implicit so that literals like `Currency x = 5;` read naturally.
    constexpr Currency(int units) : raw_(std::int64_t(units) * Scale) {}

    static constexpr Currency fromRaw(std::int64_t tenThousandths) { Currency c; c.raw_ = tenThousandths; return c; }
    static constexpr Currency fromUnits(std::int64_t units) { return fromRaw(units * Scale); }
    // The nearest representable amount (ties to even, as a real assigned to money).
    static Currency fromDouble(double value);
    // Parses "1234.5678", "-0,5", "1.234,56" (a lone ',' or a ',' after '.' is the decimal point).
    // Surrounding blanks are allowed; anything else makes *ok false and returns 0.
    static Currency fromString(const QString &text, bool *ok = nullptr);

    constexpr std::int64_t raw() const { return raw_; }
    double toDouble() const { return double(raw_) / Scale; }
    // Plain decimal text with '.' and only the decimals needed: "12.5", "-0.0001", "3".
    QString toString() const;
    constexpr bool isZero() const { return raw_ == 0; }

    constexpr Currency operator-() const { return fromRaw(-raw_); }
    constexpr Currency &operator+=(Currency o) { raw_ += o.raw_; return *this; }
    constexpr Currency &operator-=(Currency o) { raw_ -= o.raw_; return *this; }
    friend constexpr Currency operator+(Currency a, Currency b) { return fromRaw(a.raw_ + b.raw_); }
    friend constexpr Currency operator-(Currency a, Currency b) { return fromRaw(a.raw_ - b.raw_); }
    friend constexpr Currency operator*(Currency a, std::int64_t n) { return fromRaw(a.raw_ * n); }
    friend constexpr Currency operator*(std::int64_t n, Currency a) { return fromRaw(a.raw_ * n); }
    friend constexpr Currency operator*(Currency a, int n) { return fromRaw(a.raw_ * n); }
    friend constexpr Currency operator*(int n, Currency a) { return fromRaw(a.raw_ * n); }
    // Exact product, then to four decimals with ties to even.
    friend Currency operator*(Currency a, Currency b);
    friend Currency operator*(Currency a, double f);
    friend Currency operator*(double f, Currency a) { return a * f; }
    // Quotients are reals, as with any money division.
    friend double operator/(Currency a, Currency b) { return double(a.raw_) / double(b.raw_); }
    friend Currency operator/(Currency a, double d);

    friend constexpr bool operator==(Currency a, Currency b) = default;
    friend constexpr auto operator<=>(Currency a, Currency b) = default;

private:
    std::int64_t raw_ = 0;
};

Q_DECLARE_METATYPE(Currency)
