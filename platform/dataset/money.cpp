/*
 * Does exact decimal arithmetic on a 64-bit count of ten-thousandths. Products and quotients are
 * formed as 128-bit numerators and denominators and pass through fromRatio, which widens the
 * divisor to the wanted number of decimals so that divRound rounds a single time; checkedRaw then
 * refuses what does not fit 64 bits. Sums and differences use the compiler's overflow builtins
 * instead. Doubles and text come in with ties to even, while toString rounds ties away from zero.
 */
#include "platform/dataset/money.h"

#include "platform/dataset/errors.h"

#include <cmath>
#include <limits>

namespace {

// 128-bit intermediates keep every product of two money values exact.
__extension__ typedef __int128 i128;

constexpr int64_t kMaxRaw = std::numeric_limits<int64_t>::max();
constexpr int64_t kMinRaw = std::numeric_limits<int64_t>::min();

[[noreturn]] void throwOverflow()
{
    throw ds::DataSetError(QStringLiteral("金額が扱える範囲を超えています。"));
}

[[noreturn]] void throwDivisionByZero()
{
    throw ds::DataSetError(QStringLiteral("0 で割ることはできません。"));
}

int64_t checkedRaw(i128 v)
{
    if (v > kMaxRaw || v < kMinRaw)
        throwOverflow();
    return static_cast<int64_t>(v);
}

// num ÷ den rounded to a whole number by `rounding`; den must not be 0.
i128 divRound(i128 num, i128 den, Money::Rounding rounding)
{
    // The divisor is made positive, so that the sign of the result is carried by num alone and
    // twice can be compared with den directly.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    i128 q = num / den;
    const i128 r = num % den;  // same sign as num
    if (r == 0)
        return q;
    // Needed because q is 0 for small quotients and then has no sign: −7 ÷ 10 gives q 0 and r −7,
    // and twice 14 > 10 leads to −1.
    const int sign = num < 0 ? -1 : 1;
    switch (rounding) {
    case Money::Rounding::TowardZero:
        return q;
    case Money::Rounding::Ceiling:
        // The division has truncated toward zero, so a negative quotient is already rounded up and
        // a positive one needs one more: 7 ÷ 2 gives 4, −7 ÷ 2 gives −3.
        return r > 0 ? q + 1 : q;
    case Money::Rounding::HalfAwayFromZero:
    case Money::Rounding::HalfEven: {
        const i128 twice = (r < 0 ? -r : r) * 2;
        if (twice > den)
            return q + sign;
        if (twice < den)
            return q;
        // On a tie an odd q moves away from zero to its even neighbour: 5 ÷ 2 gives 2 with
        // HalfEven and 3 with HalfAwayFromZero, 7 ÷ 2 gives 4 with both.
        if (rounding == Money::Rounding::HalfAwayFromZero || q % 2 != 0)
            return q + sign;
        return q;
    }
    }
    return q;
}

constexpr int64_t pow10(int n)
{
    int64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

int clampDecimals(int decimals)
{
    return decimals < 0 ? 0 : (decimals > Money::kDecimals ? Money::kDecimals : decimals);
}

// The value num ÷ den (in ten-thousandths) rounded to `decimals` decimals.
Money fromRatio(i128 num, i128 den, Money::Rounding rounding, int decimals)
{
    if (den == 0)
        throwDivisionByZero();
    // With 2 decimals step is 100: raw 12345 (1.2345) divided by 100 rounds to 123 and is scaled
    // back to 12300. Multiplying den by step, instead of dividing twice, avoids rounding an
    // already rounded value.
    const int64_t step = pow10(Money::kDecimals - clampDecimals(decimals));
    return Money::fromRaw(checkedRaw(divRound(num, den * step, rounding) * step));
}

}  // namespace

Money Money::fromDouble(double value)
{
    if (std::isnan(value))
        return {};
    if (std::isinf(value))
        throwOverflow();
    if (value == 0.0)
        return {};
    // value = mantissa × 2^exponent exactly, with a 53-bit whole mantissa.
    int exponent = 0;
    const double fraction = std::frexp(value, &exponent);
    const auto mantissa = static_cast<int64_t>(std::ldexp(fraction, 53));
    exponent -= 53;
    const i128 scaled = static_cast<i128>(mantissa) * kScale;  // below 2^67
    if (exponent >= 0) {
        // The mantissa is at least 2^52 in magnitude, so a shift above 60 cannot fit 64 bits; the
        // limit also keeps the shift itself inside 128 bits.
        if (exponent > 60)
            throwOverflow();
        return fromRaw(checkedRaw(scaled << exponent));
    }
    if (exponent < -120)
        return {};  // far below half a ten-thousandth
    return fromRaw(checkedRaw(divRound(scaled, static_cast<i128>(1) << -exponent, Rounding::HalfEven)));
}

double Money::toDouble() const
{
    return static_cast<double>(raw_) / static_cast<double>(kScale);
}

Money Money::fromInt(int64_t units)
{
    return fromRaw(checkedRaw(static_cast<i128>(units) * kScale));
}

Money Money::operator+(Money other) const
{
    int64_t sum = 0;
    if (__builtin_add_overflow(raw_, other.raw_, &sum))
        throwOverflow();
    return fromRaw(sum);
}

Money Money::operator-(Money other) const
{
    int64_t difference = 0;
    if (__builtin_sub_overflow(raw_, other.raw_, &difference))
        throwOverflow();
    return fromRaw(difference);
}

Money Money::operator-() const
{
    if (raw_ == kMinRaw)
        throwOverflow();
    return fromRaw(-raw_);
}

Money Money::operator*(Money other) const
{
    return mul(*this, other);
}

Money Money::operator/(Money other) const
{
    return div(*this, other);
}

Money Money::mulDiv(Money a, Money b, Money c, Rounding rounding, int decimals)
{
    // (A/S)(B/S)/(C/S) units = A·B/C ten-thousandths.
    return fromRatio(static_cast<i128>(a.raw_) * b.raw_, c.raw_, rounding, decimals);
}

Money Money::mul(Money a, Money b, Rounding rounding, int decimals)
{
    return fromRatio(static_cast<i128>(a.raw_) * b.raw_, kScale, rounding, decimals);
}

Money Money::div(Money a, Money b, Rounding rounding, int decimals)
{
    return fromRatio(static_cast<i128>(a.raw_) * kScale, b.raw_, rounding, decimals);
}

Money Money::rounded(Rounding rounding, int decimals) const
{
    return fromRatio(raw_, 1, rounding, decimals);
}

QString Money::toString(int decimals) const
{
    decimals = clampDecimals(decimals);
    // Rounding first lets the sign come from the rounded value: −0.001 with 2 decimals gives 0.00
    // without a minus. Near the ends of the range the rounding can itself overflow and throw.
    const int64_t raw = rounded(Rounding::HalfAwayFromZero, decimals).raw_;
    // The magnitude as unsigned, so that the smallest value has one too.
    const uint64_t magnitude = raw < 0 ? 0 - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
    QString text;
    if (raw < 0)
        text += QLatin1Char('-');
    text += QString::number(magnitude / kScale);
    if (decimals > 0) {
        const uint64_t fraction = (magnitude % kScale) / pow10(kDecimals - decimals);
        text += QLatin1Char('.');
        text += QStringLiteral("%1").arg(fraction, decimals, 10, QLatin1Char('0'));
    }
    return text;
}

QString Money::toShortString() const
{
    QString text = toString(kDecimals);
    // With four decimals the text has a point, where this loop stops at the latest, so the zeros
    // of 100 are kept: 100.0000 becomes 100. and then 100.
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

std::optional<Money> Money::parse(const QString &text)
{
    const QString s = text.trimmed();
    qsizetype i = 0;
    const qsizetype n = s.size();
    bool negative = false;
    if (i < n && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };

    // Magnitude in ten-thousandths; the bound keeps it far from i128 overflow.
    const i128 limit = static_cast<i128>(kMaxRaw) + 1;
    i128 magnitude = 0;
    int digits = 0;
    if (i < n && s[i] == QLatin1Char(','))
        return std::nullopt;
    for (; i < n && (isDigit(s[i]) || s[i] == QLatin1Char(',')); ++i) {
        if (s[i] == QLatin1Char(','))
            continue;
        magnitude = magnitude * 10 + (s[i].unicode() - '0');
        if (magnitude > limit)
            return std::nullopt;
        ++digits;
    }
    magnitude *= kScale;

    bool pastHalf = false;   // the dropped digits are above one half
    bool exactHalf = false;  // the dropped digits are exactly one half
    if (i < n && s[i] == QLatin1Char('.')) {
        ++i;
        int position = 0;
        for (; i < n && isDigit(s[i]); ++i, ++position) {
            const int d = s[i].unicode() - '0';
            ++digits;
            if (position < kDecimals) {
                magnitude += d * pow10(kDecimals - 1 - position);
            } else if (position == kDecimals) {
                pastHalf = d > 5;
                exactHalf = d == 5;
            } else if (d != 0 && exactHalf) {
                // Digits after the fifth matter just when the fifth was exactly 5: 0.00025 is a
                // tie and becomes 0.0002, 0.000251 lies past it and becomes 0.0003.
                exactHalf = false;
                pastHalf = true;
            }
        }
    }
    if (i != n || digits == 0)
        return std::nullopt;
    if (pastHalf || (exactHalf && magnitude % 2 != 0))
        magnitude += 1;
    if (negative)
        magnitude = -magnitude;
    // Checked after the sign is applied, because the range reaches one step further below zero
    // than above.
    if (magnitude > kMaxRaw || magnitude < kMinRaw)
        return std::nullopt;
    return fromRaw(static_cast<int64_t>(magnitude));
}
