/*
 * Checks the money rounding rules against tables of decimal texts, each parsed by M() and compared
 * as an exact Money value. The cases build up from whole units to mode texts, line amounts,
 * products divided in one step, coarse units and decimal places. The same three rules hold
 * throughout: Roundoff takes halves away from zero, Ceil goes towards positive infinity and
 * Truncate towards zero. Negative inputs are therefore the rows that tell the modes apart.
 */
#include "data/rules/rounding.h"

#include "tests/support/test_money.h"

#include <gtest/gtest.h>


// For -2.5, Roundoff gives -3 while CeilEx and Truncate both give -2; for 2.5 it is Roundoff and
// CeilEx that agree, on 3. The smallest fractions count too: 2.0001 already lifts CeilEx to 3, and
// -0.0001 must compare equal to plain 0 in every mode.
TEST(Rounding, WholeUnitHelpers)
{
    struct Case {
        const char *in;
        const char *roundoff, *ceil, *truncate;
    } cases[] = {
        {"2.5", "3", "3", "2"},
        {"2.4999", "2", "3", "2"},
        {"-2.5", "-3", "-2", "-2"},
        {"-2.4999", "-2", "-2", "-2"},
        {"0", "0", "0", "0"},
        {"2.0001", "2", "3", "2"},
        {"3", "3", "3", "3"},
        {"-3", "-3", "-3", "-3"},
        {"2.9999", "3", "3", "2"},
        {"-2.9999", "-3", "-2", "-2"},
        {"1234.5", "1235", "1235", "1234"},
        {"-0.0001", "0", "0", "0"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Roundoff(M(c.in)), M(c.roundoff)) << c.in;
        EXPECT_EQ(CeilEx(M(c.in)), M(c.ceil)) << c.in;
        EXPECT_EQ(Truncate(M(c.in)), M(c.truncate)) << c.in;
        // The mode dispatch is held to the same columns as the direct helpers, so the two ways of
        // rounding cannot drift apart.
        EXPECT_EQ(RoundByMode(M(c.in), RoundMode::Roundoff), M(c.roundoff)) << c.in;
        EXPECT_EQ(RoundByMode(M(c.in), RoundMode::Ceil), M(c.ceil)) << c.in;
        EXPECT_EQ(RoundByMode(M(c.in), RoundMode::Truncate), M(c.truncate)) << c.in;
    }
}

TEST(Rounding, ModeTexts)
{
    struct Case {
        QString text;
        // An empty text means Roundoff for both readers, but they part on a text they don't know:
        // amounts go to Ceil, expenses to Roundoff. Matching is exact, so a leading space or a
        // different spelling such as 切り上げ counts as unknown.
        RoundMode amount, expense;
    } cases[] = {
        {QString(), RoundMode::Roundoff, RoundMode::Roundoff},
        {QStringLiteral("四捨五入"), RoundMode::Roundoff, RoundMode::Roundoff},
        {QStringLiteral("切捨て"), RoundMode::Truncate, RoundMode::Truncate},
        {QStringLiteral("切上げ"), RoundMode::Ceil, RoundMode::Ceil},
        {QStringLiteral("切り上げ"), RoundMode::Ceil, RoundMode::Roundoff},
        {QStringLiteral("切捨"), RoundMode::Ceil, RoundMode::Roundoff},
        {QStringLiteral(" 四捨五入"), RoundMode::Ceil, RoundMode::Roundoff},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(RoundModeOfAmountText(c.text), c.amount) << c.text.toStdString();
        EXPECT_EQ(RoundModeOfExpenseText(c.text), c.expense) << c.text.toStdString();
    }
}

TEST(Rounding, LineAmountsByMode)
{
    // Quantity × unit price (four decimals), then rounded by the amount mode.
    struct Case {
        const char *qty, *price, *mode, *amount;
    } cases[] = {
        {"3", "1234.5", "四捨五入", "3704"}, {"3", "1234.5", "切捨て", "3703"},
        {"3", "1234.5", "切上げ", "3704"},   {"3", "1234.5", "", "3704"},
        {"-2", "100.25", "四捨五入", "-201"}, {"-2", "100.25", "切捨て", "-200"},
        {"-2", "100.25", "切上げ", "-200"},
    };
    for (const Case &c : cases) {
        // The mode comes from its text here, so the row with an empty mode also covers the
        // default: 3 × 1234.5 = 3703.5 becomes 3704.
        const RoundMode mode = RoundModeOfAmountText(QString::fromUtf8(c.mode));
        EXPECT_EQ(RoundByMode(M(c.qty) * M(c.price), mode), M(c.amount)) << c.qty << " × " << c.price << ' ' << c.mode;
    }
    // A percentage line: 10 × 12,345 ÷ 100 = 1,234.5.
    EXPECT_EQ(Roundoff(M("10") * M("12345") / M("100")), M("1235"));
}

// 250 × 64.4 is exactly 16100 in decimal, so Ceil finds no fraction to lift and 161 stands.
TEST(Rounding, ListPriceTimesRateRoundedUp)
{
    // The double computation gives 16100.000000000002 ÷ 100 and rounds up to 162.
    EXPECT_EQ(MulDivByMode(Money::fromDouble(250), Money::fromDouble(64.4), Money::fromInt(100), RoundMode::Ceil),
              Money::fromInt(161));
    EXPECT_EQ(MulDivByMode(M("10000"), M("85"), M("100"), RoundMode::Roundoff), M("8500"));
    EXPECT_EQ(MulDivByMode(M("10000"), M("33.3333"), M("100"), RoundMode::Truncate), M("3333"));
    EXPECT_EQ(MulDivByMode(M("10000"), M("33.3333"), M("100"), RoundMode::Ceil), M("3334"));
    // Full precision: 999 × 0.5005 ÷ 100 = 4.99999... is not rounded to 5 before the mode.
    EXPECT_EQ(MulDivByMode(M("999"), M("0.5005"), M("100"), RoundMode::Truncate), M("4"));
}

// The result is a multiple of the unit, chosen as if the count of units were rounded: -12350 / 100
// = -123.5 gives -12400 by Roundoff and -12300 by the other two. An exact multiple stays put even
// under Ceil, while 12300.0001 moves up to 12400.
TEST(Rounding, CoarseUnits)
{
    struct Case {
        const char *in, *unit;
        const char *roundoff, *truncate, *ceil;
    } cases[] = {
        {"12345", "100", "12300", "12300", "12400"},
        {"12350", "100", "12400", "12300", "12400"},
        {"-12350", "100", "-12400", "-12300", "-12300"},
        {"12345", "10", "12350", "12340", "12350"},
        {"12345", "1000", "12000", "12000", "13000"},
        {"12345", "10000", "10000", "10000", "20000"},
        {"150000", "100000", "200000", "100000", "200000"},
        {"12300", "100", "12300", "12300", "12300"},
        {"12300.0001", "100", "12300", "12300", "12400"},
        {"10142.8571", "100", "10100", "10100", "10200"},
        {"12345.5", "0", "12346", "12345", "12346"},  // no unit: whole units
        {"12345.5", "1", "12346", "12345", "12346"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(RoundToUnit(M(c.in), M(c.unit), RoundMode::Roundoff), M(c.roundoff)) << c.in << " / " << c.unit;
        EXPECT_EQ(RoundToUnit(M(c.in), M(c.unit), RoundMode::Truncate), M(c.truncate)) << c.in << " / " << c.unit;
        EXPECT_EQ(RoundToUnit(M(c.in), M(c.unit), RoundMode::Ceil), M(c.ceil)) << c.in << " / " << c.unit;
    }
}

// Ties are decided on the decimal digits: 1.2345 to three places is a true half and gives 1.235,
// which a binary double could miss. Asking for as many places as the value has leaves it
// unchanged.
TEST(Rounding, Decimals)
{
    struct Case {
        const char *in;
        int decimals;
        const char *roundoff, *truncate, *ceil;
    } cases[] = {
        {"3333.3333", 1, "3333.3", "3333.3", "3333.4"},
        {"3333.3333", 2, "3333.33", "3333.33", "3333.34"},
        {"3333.3333", 0, "3333", "3333", "3334"},
        {"1.25", 1, "1.3", "1.2", "1.3"},
        {"-1.25", 1, "-1.3", "-1.2", "-1.2"},
        {"1.2345", 4, "1.2345", "1.2345", "1.2345"},
        {"1.2345", 3, "1.235", "1.234", "1.235"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(RoundToDecimals(M(c.in), c.decimals, RoundMode::Roundoff), M(c.roundoff)) << c.in;
        EXPECT_EQ(RoundToDecimals(M(c.in), c.decimals, RoundMode::Truncate), M(c.truncate)) << c.in;
        EXPECT_EQ(RoundToDecimals(M(c.in), c.decimals, RoundMode::Ceil), M(c.ceil)) << c.in;
    }
}
