/*
 * Pins down the arithmetic of a decimal amount stored as a 64-bit count of ten-thousandths, and
 * the text formatting of doubles. Money's operators and its conversion from double round ties to
 * even at four decimals, while the named functions also accept a rounding mode and a number of
 * decimals. Results out of range and division by zero throw DataSetError, but unreadable text
 * gives an empty optional. Rounding differs between entry points, so an expectation from one test
 * does not carry over to another.
 */
#include "platform/dataset/money.h"

#include "platform/dataset/errors.h"

#include "tests/support/test_money.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using R = Money::Rounding;

}  // namespace

TEST(Money, FromDoubleRoundsTheExactBinaryValueTiesToEven)
{
    // The tie is judged on the exact value of the double. 0.03125 is a power of two, so it is
    // exactly 312.5 units and goes to the even 312; 0.1 + 0.2 lies slightly above 3000 units and
    // still gives 3000.
    struct Case {
        double in;
        int64_t raw;
    } cases[] = {
        {1234.5678, 12345678},
        {-1234.5678, -12345678},
        {64.4, 644000},
        {0.1 + 0.2, 3000},
        {0.03125, 312},    // exactly 312.5 ten-thousandths: to even
        {0.09375, 938},    // exactly 937.5: to even
        {-0.03125, -312},
        {0.00005, 1},      // the double lies just above the half
        {-0.00005, -1},
        {0.00015, 1},      // the double lies just below 1.5
        {1e-300, 0},
        {-0.0, 0},
        {900000000000000.0, 9000000000000000000},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Money::fromDouble(c.in).raw(), c.raw) << c.in;

    // NaN becomes zero instead of an error, unlike infinity below.
    EXPECT_EQ(Money::fromDouble(std::numeric_limits<double>::quiet_NaN()), Money());
    // 1e15 would need a raw value of 1e19, past the 64-bit limit of about 9.22e18; 9e14 in the
    // table above still fits.
    for (double bad : {1e300, -1e300, 1e15, std::numeric_limits<double>::infinity()})
        EXPECT_THROW(Money::fromDouble(bad), ds::DataSetError) << bad;
}

TEST(Money, DoubleRoundTripIsExact)
{
    // Every four-decimal value a document can hold survives the trip through
    // the database's double precision.
    for (int64_t raw = -5'000'000'000'000'000; raw <= 5'000'000'000'000'000; raw += 98'765'432'109'877)
        for (int64_t offset : {0, 1, 4999, 5000, 9999}) {
            // Amounts reach about 5e11, where neighbouring doubles are about 0.00006 apart. The
            // nearest double is then off by at most about 0.00003, less than the half unit of
            // 0.00005, so rounding brings back the same raw value.
            const Money m = Money::fromRaw(raw + offset);
            ASSERT_EQ(Money::fromDouble(m.toDouble()), m) << m.raw();
        }
    EXPECT_EQ(M("1234.5").toDouble(), 1234.5);
    EXPECT_EQ(M("0.0001").toDouble(), 0.0001);
}

TEST(Money, ProductsAndQuotientsRoundToFourDecimalsTiesToEven)
{
    // The tie cases are counted in ten-thousandths: 0.0003 * 0.5 is 1.5 units and goes to 2, while
    // 0.0001 * 0.5 is 0.5 units and goes to 0.
    struct Case {
        const char *a;
        char op;
        const char *b;
        const char *result;
    } cases[] = {
        {"0.0001", '*', "0.5", "0"},        // 0.00005: to even
        {"0.0003", '*', "0.5", "0.0002"},   // 0.00015: to even
        {"-0.0003", '*', "0.5", "-0.0002"},
        {"0.0001", '*', "0.6", "0.0001"},
        {"3", '*', "1234.5", "3703.5"},
        {"-2", '*', "100.25", "-200.5"},
        {"1", '/', "3", "0.3333"},
        {"2", '/', "3", "0.6667"},
        {"-2", '/', "3", "-0.6667"},
        {"0.0001", '/', "2", "0"},
        {"0.0003", '/', "2", "0.0002"},
        {"8333", '/', "10000", "0.8333"},
        {"3", '+', "-4.5", "-1.5"},
        {"3", '-', "4.5", "-1.5"},
    };
    for (const Case &c : cases) {
        const Money a = M(c.a), b = M(c.b);
        // Any op other than '*', '/' and '+' is taken as a subtraction.
        const Money r = c.op == '*' ? a * b : c.op == '/' ? a / b : c.op == '+' ? a + b : a - b;
        EXPECT_EQ(r, M(c.result)) << c.a << ' ' << c.op << ' ' << c.b << " = " << r.toString().toStdString();
    }
    // Stepwise, each quotient is rounded before the next step.
    EXPECT_EQ(M("1") / M("3") * M("3"), M("0.9999"));
}

TEST(Money, ListPriceTimesRateStaysExact)
{
    // In double: 250 * 64.4 = 16100.000000000002, and rounding up after ÷ 100 gives 162.
    const Money listPrice = Money::fromDouble(250), rate = Money::fromDouble(64.4);
    EXPECT_EQ(listPrice * rate / Money::fromInt(100), Money::fromInt(161));
    // Ceiling is the mode that would expose a leftover: the smallest excess over 161 would give
    // 162.
    EXPECT_EQ(Money::mulDiv(listPrice, rate, Money::fromInt(100), R::Ceiling, 0), Money::fromInt(161));
}

TEST(Money, FullPrecisionStepsRoundOnce)
{
    // a × b ÷ c exact: no rounding between the product and the quotient.
    EXPECT_EQ(Money::mulDiv(M("1"), M("3"), M("3")), M("1"));
    // The exact quotient is 10142.857142..., and the three calls differ only in how they round it:
    // to four decimals, to a whole number, and cut off after one decimal.
    EXPECT_EQ(Money::mulDiv(M("7100"), M("100"), M("70")), M("10142.8571"));
    EXPECT_EQ(Money::mulDiv(M("7100"), M("100"), M("70"), R::HalfEven, 0), M("10143"));
    EXPECT_EQ(Money::mulDiv(M("7100"), M("100"), M("70"), R::TowardZero, 1), M("10142.8"));
    // The product needs more than 64 bits.
    EXPECT_EQ(Money::mulDiv(M("123456789.1234"), M("98765.4321"), M("100")), M("121932631234.5118"));
    // The raw operands 1234567891234 and 987654321 multiply to about 1.2e21, while a 64-bit
    // integer ends near 9.2e18. The product is about 12193263123451.18, so Ceiling goes up to the
    // next whole number.
    EXPECT_EQ(Money::mul(M("123456789.1234"), M("98765.4321"), R::Ceiling, 0), M("12193263123452"));
    EXPECT_EQ(Money::div(M("10"), M("4"), R::HalfEven, 0), M("2"));            // 2.5 → 2
    EXPECT_EQ(Money::div(M("10"), M("4"), R::HalfAwayFromZero, 0), M("3"));
    EXPECT_EQ(Money::div(M("-10"), M("4"), R::HalfAwayFromZero, 0), M("-3"));
    // Ceiling goes towards positive infinity, so -2.5 becomes -2, the same as TowardZero; the two
    // modes part only for positive values.
    EXPECT_EQ(Money::div(M("-10"), M("4"), R::Ceiling, 0), M("-2"));
    EXPECT_EQ(Money::div(M("-10"), M("4"), R::TowardZero, 0), M("-2"));

    // The number of decimals acts as if limited to 0 to 4. Asking for 9 leaves 1.2345 unchanged,
    // and -1 rounds to a whole number, giving 2, not to tens.
    struct Case {
        const char *in;
        R mode;
        int decimals;
        const char *out;
    } cases[] = {
        {"2.5", R::HalfEven, 0, "2"},           {"3.5", R::HalfEven, 0, "4"},
        {"-2.5", R::HalfEven, 0, "-2"},         {"2.5", R::HalfAwayFromZero, 0, "3"},
        {"-2.5", R::HalfAwayFromZero, 0, "-3"}, {"2.0001", R::Ceiling, 0, "3"},
        {"-2.9999", R::Ceiling, 0, "-2"},       {"-2.9999", R::TowardZero, 0, "-2"},
        {"3333.3333", R::HalfAwayFromZero, 1, "3333.3"},
        {"1.2345", R::HalfEven, 3, "1.234"},    {"1.2345", R::HalfAwayFromZero, 3, "1.235"},
        {"1.2345", R::Ceiling, 4, "1.2345"},    {"1.2345", R::Ceiling, 9, "1.2345"},
        {"1.2345", R::Ceiling, -1, "2"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(M(c.in).rounded(c.mode, c.decimals), M(c.out)) << c.in << " to " << c.decimals;
}

TEST(Money, ErrorsThrow)
{
    const Money max = Money::fromRaw(std::numeric_limits<int64_t>::max());
    const Money min = Money::fromRaw(std::numeric_limits<int64_t>::min());
    EXPECT_THROW(M("1") / Money(), ds::DataSetError);
    EXPECT_THROW(Money::mulDiv(M("1"), M("1"), Money()), ds::DataSetError);
    EXPECT_THROW(max + Money::fromRaw(1), ds::DataSetError);
    EXPECT_THROW(min - Money::fromRaw(1), ds::DataSetError);
    // The smallest raw value has no positive counterpart in 64 bits, so negating it overflows.
    EXPECT_THROW(-min, ds::DataSetError);
    EXPECT_THROW(max * M("2"), ds::DataSetError);
    // Rounding can overflow too: the largest amount ends in .5807, and the next whole number is
    // out of range.
    EXPECT_THROW(max.rounded(R::Ceiling), ds::DataSetError);
    // The argument itself fits in 64 bits; it is the scaling by 10000 that overflows.
    EXPECT_THROW(Money::fromInt(std::numeric_limits<int64_t>::max() / 1000), ds::DataSetError);
    // Below the smallest value as well as above the largest, and the bounds
    // themselves still reachable.
    EXPECT_THROW(min * M("2"), ds::DataSetError);
    EXPECT_THROW(max * M("-2"), ds::DataSetError);
    EXPECT_THROW(min / M("0.5"), ds::DataSetError);
    EXPECT_THROW(max / M("-0.5"), ds::DataSetError);
    // The check applies to the final result: one and a half times the minimum is out of range.
    EXPECT_THROW(Money::mulDiv(min, M("3"), M("2")), ds::DataSetError);
    EXPECT_THROW(Money::fromInt(std::numeric_limits<int64_t>::min() / 1000), ds::DataSetError);
    EXPECT_THROW(Money::fromInt(-922337203685478), ds::DataSetError);
    // The magnitude of the minimum is one more than the maximum, so code that works on magnitudes
    // has to let it through for negative results.
    EXPECT_EQ(min * M("1"), min);
    EXPECT_EQ(min / M("1"), min);
    EXPECT_EQ(Money::fromInt(-922337203685477), M("-922337203685477"));
    try {
        (void)(M("1") / Money());
    } catch (const ds::DataSetError &e) {
        EXPECT_FALSE(e.text().isEmpty());
    }
}

TEST(Money, TextOut)
{
    // toString rounds halves away from zero, unlike the operators: 2.5 gives 3 where ties to even
    // would give 2. A negative amount that rounds to zero loses its sign, so -0.4 is "0".
    struct Case {
        const char *in;
        int decimals;
        const char *out;
    } cases[] = {
        {"1234.5", 4, "1234.5000"}, {"1234.5", 2, "1234.50"}, {"1234567.891", 0, "1234568"},
        {"2.5", 0, "3"},            {"-2.5", 0, "-3"},        {"-0.4", 0, "0"},
        {"-0.0001", 4, "-0.0001"},  {"0.00", 2, "0.00"},     {"0.125", 2, "0.13"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(M(c.in).toString(c.decimals), QString::fromUtf8(c.out)) << c.in;
    EXPECT_EQ(M("1234.5").toString(), QStringLiteral("1234.5000"));

    EXPECT_EQ(M("1234.5").toShortString(), QStringLiteral("1234.5"));
    EXPECT_EQ(M("-12").toShortString(), QStringLiteral("-12"));
    EXPECT_EQ(Money().toShortString(), QStringLiteral("0"));
    EXPECT_EQ(M("0.0001").toShortString(), QStringLiteral("0.0001"));
    // The minimum must be printed without negating it as a 64-bit number, which would overflow.
    EXPECT_EQ(Money::fromRaw(std::numeric_limits<int64_t>::min()).toString(),
              QStringLiteral("-922337203685477.5808"));
}

TEST(Money, ParseText)
{
    // Ties are judged on the decimal digits, with no double in between. "0.00005" is therefore an
    // exact tie and gives 0, whereas fromDouble(0.00005) gives 1. A further digit breaks the tie,
    // as in "0.000051".
    struct Case {
        const char *in;
        int64_t raw;
    } cases[] = {
        {"1,234.5", 12345000}, {"-12", -120000},     {"+0.25", 2500},
        {".5", 5000},          {"12.", 120000},      {"  7 ", 70000},
        {"0.00005", 0},        {"0.00015", 2},       {"0.000051", 1},   // ties to even, decimally
        {"-0.00005", 0},       {"-0.00015", -2},     {"0.00004999", 0},
        {"1,000,000", 10000000000}, {"922337203685477.5807", std::numeric_limits<int64_t>::max()},
        {"-922337203685477.5808", std::numeric_limits<int64_t>::min()},
    };
    for (const Case &c : cases) {
        const std::optional<Money> m = Money::parse(QString::fromUtf8(c.in));
        // ASSERT leaves the test here, because the next line dereferences the optional.
        ASSERT_TRUE(m.has_value()) << c.in;
        EXPECT_EQ(m->raw(), c.raw) << c.in;
    }
    // A comma needs a digit before it and may not follow the decimal point. The positive limit is
    // one unit smaller than the negative one, so 922337203685477.5808 is refused without its minus
    // sign.
    for (const char *bad : {"", " ", "-", ".", "1.2.3", "abc", "1e3", ",5", "12-", "1.2,3", "- 1",
                            "922337203685477.5808", "99999999999999999999", "１２"})
        EXPECT_FALSE(Money::parse(QString::fromUtf8(bad)).has_value()) << bad;
}

TEST(Money, ComparesAndConverts)
{
    EXPECT_LT(M("-1"), M("0.0001"));
    EXPECT_GT(M("2"), M("1.9999"));
    EXPECT_TRUE(Money().isZero());
    EXPECT_TRUE(M("-3").isWhole());
    EXPECT_FALSE(M("-3.5").isWhole());
    // The fraction is dropped towards zero; rounding down would give -4.
    EXPECT_EQ(M("-3.99").wholeUnits(), -3);
    EXPECT_EQ(Money::fromInt(-7).raw(), -70000);
    Money sum;
    sum += M("0.1");
    sum += M("0.2");
    // The raw values 1000 and 2000 add up to exactly 3000, whereas 0.1 + 0.2 in double is not
    // equal to 0.3.
    EXPECT_EQ(sum, M("0.3"));
}

#include "platform/dataset/format_float.h"

TEST(FormatFloat, DisplayFormatsOfTheSettings)
{
    // Sections split by semicolons serve positive, negative and zero values, and a negative
    // section supplies its own sign or brackets: -5 gives "(5)". Without a third section zero uses
    // the first, where "#,###" has no required digit and so prints nothing. A quoted percent sign
    // is plain text and does not multiply by 100.
    struct Case {
        const char *format;
        double value;
        const char *text;
    };
    // Halves go away from zero, judged on the decimal digits: 2.675 gives 2.68 although the
    // nearest double lies slightly below it. Rounding comes before grouping, so 999.5 becomes
    // 1,000 with its comma. A value that rounds to zero drops its minus sign, as -0.04 does.
    const Case cases[] = {
        {",0.0", 12345.67, "12,345.7"},
        {",0.0", -0.04, "0.0"},
        {",0.0", -12.25, "-12.3"},
        {",0", 999.5, "1,000"},
        {",0.##", 3.1, "3.1"},
        {",0.##", 3.0, "3"},
        {",0.####", 2.00005, "2.0001"},
        {"#,##0.####;-#,##0.####", -1234.5, "-1,234.5"},
        {"#,###;-#,###", 0, ""},
        {"#,###;-#,###", -1234567, "-1,234,567"},
        {"#,##0.##;-#,##0.##", 2.675, "2.68"},
        {"0.0\"%\"", 12.34, "12.3%"},
        {"#,##0;(#,##0);\"-\"", -5, "(5)"},
        {"#,##0;(#,##0);\"-\"", 0, "-"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ds::FormatFloat(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.text))
            << c.format << " " << c.value;
}
