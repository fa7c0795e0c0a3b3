/*
 * Turns the documents' rounding texts into modes and applies them to money values. The text
 * functions give a RoundMode, ToMoneyRounding maps it to the rounding of Money, and the unit,
 * decimal, product and tax functions go through that one mapping. The functions share no state, so
 * they can be called in any order.
 */
#include "data/rules/rounding.h"

Money Roundoff(Money x)
{
    return x.rounded(Money::Rounding::HalfAwayFromZero);
}

Money CeilEx(Money x)
{
    return x.rounded(Money::Rounding::Ceiling);
}

Money Truncate(Money x)
{
    return x.rounded(Money::Rounding::TowardZero);
}

RoundMode RoundModeOfAmountText(const QString &text)
{
    if (text.isEmpty() || text == kRoundoffText)
        return RoundMode::Roundoff;
    if (text == kTruncateText)
        return RoundMode::Truncate;
    // Unknown text rounds up here, while the expense variant below falls back to half away from
    // zero; the two are not interchangeable.
    return RoundMode::Ceil;
}

RoundMode RoundModeOfExpenseText(const QString &text)
{
    if (text == kTruncateText)
        return RoundMode::Truncate;
    if (text == kCeilText)
        return RoundMode::Ceil;
    return RoundMode::Roundoff;
}

Money::Rounding ToMoneyRounding(RoundMode mode)
{
    switch (mode) {
    case RoundMode::Truncate:
        return Money::Rounding::TowardZero;
    case RoundMode::Ceil:
        return Money::Rounding::Ceiling;
    case RoundMode::Roundoff:
        break;
    }
    return Money::Rounding::HalfAwayFromZero;
}

Money RoundByMode(Money x, RoundMode mode)
{
    return x.rounded(ToMoneyRounding(mode));
}

Money RoundToUnit(Money x, Money unit, RoundMode mode)
{
    if (unit <= Money())
        unit = Money::fromInt(1);
    // Example: 1,250 to units of 100 is 12.5, which becomes 13 by Roundoff and gives 1,300.
    const Money units = Money::mulDiv(x, Money::fromInt(1), unit, ToMoneyRounding(mode), 0);
    return units * unit;  // a whole number times the unit: exact
}

Money RoundToDecimals(Money x, int decimals, RoundMode mode)
{
    return x.rounded(ToMoneyRounding(mode), decimals);
}

Money MulDivByMode(Money a, Money b, Money c, RoundMode mode)
{
    return Money::mulDiv(a, b, c, ToMoneyRounding(mode), 0);
}

Money TaxOnTop(Money taxable, Money ratePercent, RoundMode mode)
{
    return RoundByMode(taxable * (ratePercent / Money::fromInt(100)), mode);
}

Money TaxWithin(Money taxableWithTax, Money ratePercent, RoundMode mode)
{
    const Money one = Money::fromInt(1);
    const Money r = ratePercent / Money::fromInt(100);
    // At −100 % the divisor 1 + rate would be zero.
    if (r == -one)
        return Money();
    // rate × amount to four decimals first, then ÷ (1 + rate) to four
    // decimals, then the mode: the documents' money rule, step by step.
    return RoundByMode(r * taxableWithTax / (one + r), mode);
}
