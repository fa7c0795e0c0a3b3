#pragma once
// Money: a four-decimal fixed-point value, held as a signed 64-bit count of
// ten-thousandths. Document arithmetic never uses double; values arrive from
// and go back to the database as double precision through fromDouble/toDouble.
//
// Sums and differences are exact. Products and quotients of two values are
// rounded to four decimals, to nearest with ties to even. Where a rule asks
// for a step in full precision (a × b ÷ c, a value divided by a coarse unit),
// mulDiv/mul/div compute the exact result and round it once, by the given
// rounding, to the given number of decimals.
//
// Every operation whose result leaves the 64-bit range, and every division by
// zero, throws ds::DataSetError.

#include <QString>

#include <compare>
#include <cstdint>
#include <optional>

class Money {
public:
    static constexpr int64_t kScale = 10000;  // ten-thousandths per unit
    static constexpr int kDecimals = 4;

    // How an exact intermediate result becomes a value of the target precision.
    enum class Rounding {
        HalfEven,          // to nearest, ties to even (the default of all arithmetic)
        HalfAwayFromZero,  // to nearest, ties away from zero: 2.5 → 3, −2.5 → −3
        TowardZero,        // truncation: 2.9 → 2, −2.9 → −2
        Ceiling,           // up: 2.0001 → 3, −2.5 → −2
    };

    constexpr Money() = default;

    // The nearest ten-thousandth to the double's exact binary value, ties to
    // even (0.03125 → 0.0312). NaN gives 0; infinities and values beyond the
    // range (about ±9.2 × 10^14) throw ds::DataSetError.
    static Money fromDouble(double value);
    // The nearest double to this value.
    double toDouble() const;

    static constexpr Money fromRaw(int64_t tenThousandths)
    {
        Money m;
        m.raw_ = tenThousandths;
        return m;
    }
    constexpr int64_t raw() const { return raw_; }
    // A whole number of units; throws ds::DataSetError when out of range.
    static Money fromInt(int64_t units);

    constexpr bool isZero() const { return raw_ == 0; }
    constexpr bool isNegative() const { return raw_ < 0; }
    // True when the value has no fraction.
    constexpr bool isWhole() const { return raw_ % kScale == 0; }

    Money operator+(Money other) const;
    Money operator-(Money other) const;
    Money operator-() const;
    Money &operator+=(Money other) { return *this = *this + other; }
    Money &operator-=(Money other) { return *this = *this - other; }
    // Rounded to four decimals, ties to even.
    Money operator*(Money other) const;
    Money operator/(Money other) const;  // throws on a zero divisor
    Money &operator*=(Money other) { return *this = *this * other; }
    Money &operator/=(Money other) { return *this = *this / other; }

    friend constexpr bool operator==(Money, Money) = default;
    friend constexpr std::strong_ordering operator<=>(Money, Money) = default;

    // Full-precision steps, rounded once by `rounding` to `decimals` (0..4;
    // 0 = whole units). a × b ÷ c is computed exactly (128-bit).
    static Money mulDiv(Money a, Money b, Money c, Rounding rounding = Rounding::HalfEven,
                        int decimals = kDecimals);
    static Money mul(Money a, Money b, Rounding rounding = Rounding::HalfEven,
                     int decimals = kDecimals);
    static Money div(Money a, Money b, Rounding rounding = Rounding::HalfEven,
                     int decimals = kDecimals);
    // This value rounded to `decimals` (0..4).
    Money rounded(Rounding rounding, int decimals = 0) const;

    // The whole part, truncated toward zero.
    constexpr int64_t wholeUnits() const { return raw_ / kScale; }

    // Plain text with exactly `decimals` decimals (0..4), a '.' as decimal
    // point and no thousands separators; dropped decimals are rounded half
    // away from zero ("1234.50" for 1234.5 with 2 decimals).
    QString toString(int decimals = kDecimals) const;
    // The shortest plain text: no trailing zeros, no decimal point for whole
    // values ("1234.5", "-12", "0").
    QString toShortString() const;

    // Reads "1,234.5", "-12", "+0.25", ".5", "12." (surrounding blanks allowed,
    // commas in the whole part ignored). More than four decimals round to
    // nearest, ties to even. Empty, malformed or out-of-range text gives
    // nullopt.
    static std::optional<Money> parse(const QString &text);

private:
    int64_t raw_ = 0;
};
