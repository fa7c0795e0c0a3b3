/*
 * Drives TMathsParser through its public members: SetExpression compiles a text, Value evaluates
 * what was compiled, and the numeric searches and the integral take an expression of their own.
 * Variables sit in eight numbered slots, each with a name and a value. By default slot 1 is "a",
 * slot 2 "b" and slot 8 "x", and several tests lean on those names. Parsers are local to a test,
 * so nothing compiled carries over. The default locale and the message box answerer belong to the
 * whole process, so the tests that replace them put them back.
 */
#include "editors/window/maths_parser.h"

#include "platform/ui/message_box.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>

namespace {

// A refused expression throws out of SetExpression, so Value is reached only after a successful
// compilation. The parser is taken by reference and keeps the compiled state, which callers then
// inspect through Ready or RankingOfLength.
double evaluate(TMathsParser &parser, const QString &expression)
{
    parser.SetExpression(expression);
    return parser.Value();
}

struct ValueCase {
    const char *expression;
    double expected;
};

TEST(MathsParser, EvaluatesExpressions)
{
    // Here a is 2, b is 3 and x is 5. Powers group from the left, so 2^3^2 is 8^2 = 64 and not 2^9
    // = 512. A leading sign applies after the power, so -2^2 is -4 while (-2)^3 is -8. Division
    // and multiplication also run from the left: 8/-2*3 is -4*3 = -12. In x*2++-3-1 the doubled
    // plus collapses: 10-3-1 = 6.
    const ValueCase cases[] = {
        {"2*(3+4)", 14},
        {"[1+2]*{3}", 9},
        {"{[(1+2)]}", 3},
        {"(2)(3)", 6},
        {"x", 5},
        {"(x)+1", 6},
        {"2^3^2", 64},
        {"2^-2", 0.25},
        {"-2^2", -4},
        {"5--3", 8},
        {"2*-3", -6},
        {"2+-3", -1},
        {"2++-3-4", -5},    // a sign after "+" left by the first pass
        {"x*2++-3-1", 6},
        {"-(2+3)", -5},
        {"8/4*2", 4},
        {"8*4/2", 16},
        {"8/-2*3", -12},
        {"5-3+1", 3},
        {"5+3-1", 7},
        {"5-3-1", 1},
        {"1.5*.5", 0.75},
        {"(-2)^3", -8},
        {"0^0.5", 0},
        {"SQRT(16) + Abs(-3)", 7},
        {"2*pi", 2 * 3.14159265358979},
        {"ln(exp(2))", 2},
        {"log10(1000)", 3},
        {"sin(0)+cos(0)+tan(0)", 1},
        {"arcsin(1)*2-arccos(-1)", 0},
        {"arctan(1)*4", std::atan(1.0) * 4},
        {"erf(0)+erfc(0)", 1},
        {"2^0.5", std::sqrt(2.0)},
        {"x*a+b", 5 * 2 + 3},
    };
    // One parser compiles all the cases in turn, so a compilation must fully replace the one
    // before it while the slot values stay as set.
    TMathsParser parser;
    parser.SetV1(2);
    parser.SetV2(3);
    parser.SetV8(5);
    for (const ValueCase &c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_NEAR(evaluate(parser, QString::fromUtf8(c.expression)), c.expected, 1e-12);
        EXPECT_TRUE(parser.Ready);
    }
}

TEST(MathsParser, ValueIsZeroBeforeCompilingAndReevaluatesWithoutRecompiling)
{
    TMathsParser parser;
    // With nothing compiled, Value answers 0 instead of throwing.
    EXPECT_EQ(parser.Value(), 0.0);
    EXPECT_FALSE(parser.Ready);

    // Compiled before the values are set: they are read at each evaluation, not fixed at compile
    // time. So 1*10+2 = 12 becomes 3*10+2 = 32 with no second SetExpression.
    parser.SetExpression(QStringLiteral("a*10+x"));
    parser.SetV1(1);
    parser.SetV8(2);
    EXPECT_DOUBLE_EQ(parser.Value(), 12);
    parser.SetV1(3);
    EXPECT_DOUBLE_EQ(parser.Value(), 32);
}

TEST(MathsParser, NumbersIgnoreTheLocale)
{
    // A default-constructed QLocale copies the current default, which is how the old one is kept.
    // German writes the decimal point as a comma, so a locale-bound conversion would not read
    // "1.5" as one and a half.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TMathsParser parser;
    const double value = evaluate(parser, QStringLiteral("1.5*2"));
    // Put back before the check, because the default locale is shared with the tests that run
    // later.
    QLocale::setDefault(saved);
    EXPECT_DOUBLE_EQ(value, 3);
}

// Stands for the exception type a case expects. EXPECT_THROW needs the type at compile time, so
// the table holds this value and the switch below turns it into the type.
enum class Error { Bracket, Syntax, Convert };

struct ErrorCase {
    const char *expression;
    Error error;
};

TEST(MathsParser, RejectsMalformedExpressions)
{
    // Brackets are judged by their number, so ")1+2(" passes that check with one of each and falls
    // to the syntax error. "1..2" and "." are made of number characters that do not form a number,
    // hence the conversion error. The last literal is split in two because a hex escape takes
    // every hex digit after it and would swallow the 3.
    const ErrorCase cases[] = {
        {"(1+2", Error::Bracket},
        {"1+2]]", Error::Bracket},
        {"2+y", Error::Syntax},
        {"1..2", Error::Convert},
        {".", Error::Convert},
        {"2(3)", Error::Syntax},     // number before a group
        {"x(3)", Error::Syntax},     // variable before a group
        {"(3)2", Error::Syntax},     // number after a group
        {"(3)x", Error::Syntax},
        {"2*+3", Error::Syntax},     // "+" after another operator
        {"2-+3", Error::Syntax},
        {"5---3", Error::Syntax},
        {"+3", Error::Syntax},
        {"2+", Error::Syntax},
        {"2pi", Error::Syntax},      // two operands side by side
        {"a b", Error::Syntax},
        {"sin 2", Error::Syntax},    // function without its group
        {"sqrt", Error::Syntax},
        {"", Error::Syntax},
        {"()", Error::Syntax},
        {")1+2(", Error::Syntax},
        {"2#3", Error::Syntax},
        {"2\xee\x80\x81" "3", Error::Syntax},  // a private marker character typed in
    };
    for (const ErrorCase &c : cases) {
        SCOPED_TRACE(c.expression);
        // A new parser for each case, so that the checks after the switch cannot pass on the state
        // an earlier case left.
        TMathsParser parser;
        const QString text = QString::fromUtf8(c.expression);
        switch (c.error) {
        case Error::Bracket:
            EXPECT_THROW(parser.SetExpression(text), EMissMatchingBracket);
            break;
        case Error::Syntax:
            EXPECT_THROW(parser.SetExpression(text), ESyntaxError);
            break;
        case Error::Convert:
            EXPECT_THROW(parser.SetExpression(text), EConvertError);
            break;
        }
        // After a refusal the parser is not ready, keeps the message in ErrMsg and evaluates to 0,
        // so a caller that ignores the exception gets no stale result.
        EXPECT_FALSE(parser.Ready);
        EXPECT_FALSE(parser.ErrMsg.isEmpty());
        EXPECT_EQ(parser.Value(), 0.0);
    }
}

TEST(MathsParser, MessagesFollowTheLanguage)
{
    TMathsParser parser;
    EXPECT_EQ(parser.Language, 1);
    try {
        parser.SetExpression(QStringLiteral("(1+2"));
        // Reached only if SetExpression did not throw.
        FAIL() << "no exception";
    } catch (const EMathsParserError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("括弧の数が一致していません。式を再点検してください。"));
        // The text travels both ways, in the exception and in the parser, and the two must agree.
        EXPECT_EQ(parser.ErrMsg, e.message());
    }
    EXPECT_THROW(parser.SetExpression(QStringLiteral("2+y")), ESyntaxError);
    EXPECT_EQ(parser.ErrMsg, QStringLiteral("誤った表記が見られます。修正して下さい。"));

    // The language is looked up when an error is raised, so switching it on a used parser affects
    // the next message.
    parser.Language = 0;
    EXPECT_THROW(parser.SetExpression(QStringLiteral("(1+2")), EMissMatchingBracket);
    EXPECT_EQ(parser.ErrMsg,
              QStringLiteral("Number of bracket is miss-matching. Review your expression."));
    EXPECT_THROW(parser.SetExpression(QStringLiteral("2+y")), ESyntaxError);
    EXPECT_EQ(parser.ErrMsg, QStringLiteral("The expression is improper. Please check it."));
    // a^2+1 is 1 at a = 0 and 5 at a = 2. Without a change of sign between the bounds the interval
    // is refused.
    EXPECT_THROW(parser.FindRoot(QStringLiteral("a^2+1"), 0, 2, 1e-6), EInvalidInterval);
    EXPECT_EQ(parser.ErrMsg, QStringLiteral("You specified invalid initial range. No root or "
                                            "plural root lies in the range."));
}

TEST(MathsParser, AFailedCompilationDropsThePreviousOne)
{
    TMathsParser parser;
    EXPECT_EQ(evaluate(parser, QStringLiteral("2+3")), 5);
    EXPECT_THROW(parser.SetExpression(QStringLiteral("2+3+")), ESyntaxError);
    // The refused text is still what Expression returns, but the earlier program is gone: Value
    // gives 0 and not the former 5.
    EXPECT_EQ(parser.Expression(), QStringLiteral("2+3+"));
    EXPECT_EQ(parser.Value(), 0.0);
}

TEST(MathsParser, LongerNamesAreSubstitutedFirst)
{
    TMathsParser parser;
    parser.SortLengthOfVariable();
    // Equal lengths: the higher number goes first.
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(parser.RankingOfLength[n], 9 - n) << n;

    // "a" is also the start of "ab". Replaced first, it would break "ab" apart, so the longer name
    // has to go ahead: 10+1 = 11.
    parser.SetV1Name(QStringLiteral("ab"));
    parser.SetV2Name(QStringLiteral("a"));
    parser.SetV1(10);
    parser.SetV2(1);
    EXPECT_DOUBLE_EQ(evaluate(parser, QStringLiteral("ab+a")), 11);
    // "ab" ranks first, then the seven one-letter names from number 8 down to number 2. No sort is
    // requested here after the renaming, so the ranking has to be brought up to date on the way to
    // the result.
    EXPECT_EQ(parser.RankingOfLength[1], 1);
    EXPECT_EQ(parser.RankingOfLength[8], 2);
    EXPECT_EQ(parser.RankingOfLength[2], 8);

    // Names beyond nine characters still rank by length.
    parser.SetV1Name(QStringLiteral("Length1234"));
    // Ten characters against nine, and written in another case in the expression. If the shorter
    // one were substituted first, LENGTH1234 would leave a stray 4 behind; in the right order the
    // result is 7*2 = 14.
    parser.SetV2Name(QStringLiteral("length123"));
    parser.SetV1(7);
    parser.SetV2(2);
    EXPECT_DOUBLE_EQ(evaluate(parser, QStringLiteral("LENGTH1234*length123")), 14);
    EXPECT_EQ(parser.RankingOfLength[1], 1);
    EXPECT_EQ(parser.RankingOfLength[2], 2);
}

TEST(MathsParser, NamesAreCheckedAndDuplicatesCleared)
{
    TMathsParser parser;
    // Slot 1 is already called "a". The lower slot keeps a shared name and the higher one ends up
    // empty, so the expression reads 4 from slot 1.
    parser.SetV2Name(QStringLiteral("a"));
    parser.SetV1(4);
    EXPECT_DOUBLE_EQ(evaluate(parser, QStringLiteral("a")), 4);
    EXPECT_EQ(parser.V1Name(), QStringLiteral("a"));
    EXPECT_TRUE(parser.V2Name().isEmpty());

    // Letters outside ASCII are accepted in names: 3*4 = 12.
    parser.SetV3Name(QStringLiteral("幅"));
    parser.SetV3(3);
    EXPECT_DOUBLE_EQ(evaluate(parser, QStringLiteral("幅*a")), 12);

    // An operator, a blank, a leading digit and an underscore each spoil a name. Setting it does
    // not throw; the next compilation does, even though the expression "1" uses no variable.
    for (const char *bad : {"a-b", "a b", "1a", "x_1"}) {
        SCOPED_TRACE(bad);
        TMathsParser p;
        p.SetV3Name(QString::fromUtf8(bad));
        EXPECT_THROW(p.SetExpression(QStringLiteral("1")), ESyntaxError);
    }
}

// Fifteen groups of three numbers joined by "+": 45 constants and 44
// operations, the slots up to 99.
QString groupsOfThree(int groups, int &sum)
{
    QString text;
    sum = 0;
    int n = 1;
    for (int g = 0; g < groups; ++g) {
        if (g > 0)
            text += u'+';
        // A group starting at n adds up to n + (n+1) + (n+2) = 3n+3. Two groups give
        // (1+2+3)+(4+5+6), that is 6+15 = 21.
        text += QStringLiteral("(%1+%2+%3)").arg(n).arg(n + 1).arg(n + 2);
        sum += 3 * n + 3;
        n += 3;
    }
    return text;
}

TEST(MathsParser, CapacityIsEightyNineConstantsAndOperations)
{
    int sum = 0;
    // Fifteen groups hold 2*15 additions inside and 14 between them, 44 operations. With the 45
    // constants that makes 89, which must still compile.
    const QString full = groupsOfThree(15, sum);
    TMathsParser parser;
    EXPECT_DOUBLE_EQ(evaluate(parser, full), sum);

    // One more constant and one more operation are refused. So is the sqrt below, which adds no
    // constant: a function takes up room as well.
    EXPECT_THROW(parser.SetExpression(full + QStringLiteral("+1")), ESyntaxError);
    EXPECT_THROW(parser.SetExpression(QStringLiteral("sqrt(") + full + u')'), ESyntaxError);
    EXPECT_FALSE(parser.Ready);
}

TEST(MathsParser, FindRootBisects)
{
    TMathsParser parser;
    // The root is sought in the first variable. The interval of 2 is halved until it is narrower
    // than the accuracy: 20 halvings leave about 1.9e-6 and 21 leave about 9.5e-7, hence the count
    // checked next.
    const double root = parser.FindRoot(QStringLiteral("a^2-2"), 0, 2, 0.000001);
    EXPECT_EQ(parser.NumCalc, 21);
    EXPECT_NEAR(root, std::sqrt(2.0), 1e-6);

    EXPECT_THROW(parser.FindRoot(QStringLiteral("a^2+1"), 0, 2, 0.000001), EInvalidInterval);
    EXPECT_EQ(parser.ErrMsg, QStringLiteral(
        "初期値区間が適切に設定されていません。解が存在しないか，複数あります。"));

    // No accuracy: twenty halvings.
    EXPECT_NEAR(parser.FindRoot(QStringLiteral("a-1.3"), 0, 4, 0), 1.3, 4.0 / (1 << 20));
    EXPECT_EQ(parser.NumCalc, 20);

    // A root met exactly, at a midpoint or a bound, is kept.
    EXPECT_EQ(parser.FindRoot(QStringLiteral("a-1"), 0, 4, 1e-6), 1.0);
    // The function is 0 at the lower bound and -2 at the upper one, so the signs do not strictly
    // differ, yet the bound itself is the answer. The next line mirrors this at the upper bound.
    EXPECT_EQ(parser.FindRoot(QStringLiteral("a*(a-3)"), 0, 2, 1e-6), 0.0);
    EXPECT_EQ(parser.FindRoot(QStringLiteral("a*(a-3)"), 1, 3, 1e-6), 3.0);

    // An interval already narrower than the accuracy gives its midpoint.
    EXPECT_DOUBLE_EQ(parser.FindRoot(QStringLiteral("a-1"), 0.9, 1.1, 1), 1.0);
    // The width of 0.2 is already below the accuracy of 1, so nothing is halved.
    EXPECT_EQ(parser.NumCalc, 0);
}

TEST(MathsParser, FindOptimumValueSearchesByGoldenSection)
{
    TMathsParser parser;
    // Both -1 and 0 look for the minimum, here at a = 1, while the positive sign further down
    // looks for a maximum. The accuracy of 0 must not keep the search from ending.
    for (short sign : {short(-1), short(0)}) {
        SCOPED_TRACE(sign);
        EXPECT_NEAR(parser.FindOptimumValue(QStringLiteral("(a-1)^2"), 0, 3, 0, sign), 1, 1e-4);
        EXPECT_GT(parser.NumCalc, 2);
    }
    EXPECT_NEAR(parser.FindOptimumValue(QStringLiteral("4-(a-2)^2"), 0, 3, 1e-6, 1), 2, 1e-5);
    // A search that no accuracy can end still stops.
    EXPECT_DOUBLE_EQ(parser.FindOptimumValue(QStringLiteral("a"), 2, 2, 0, 1), 2);
    // A negative accuracy can never be met either, and the result still has to come out near 1.
    EXPECT_NEAR(parser.FindOptimumValue(QStringLiteral("(a-1)^2"), 0, 3, -1, -1), 1, 1e-4);
}

struct IntegralCase {
    const char *expression;
    double lower;
    double upper;
    int division;
    double expected;
    double tolerance;
};

TEST(MathsParser, IntegratesBySimpsonsRule)
{
    // Simpson's rule is exact for polynomials up to the third degree, so x^2 over 0 to 3 must give
    // 9 to rounding however few the divisions. Swapped bounds turn the sign, and equal bounds must
    // give exactly 0.
    const IntegralCase cases[] = {
        {"x^2", 0, 3, 20, 9, 1e-12},
        {"x^2", 0, 3, 2, 9, 1e-12},       // too few divisions: still the whole range
        {"x^2", 3, 0, 21, -9, 1e-12},     // reversed bounds; odd division
        {"2*x+1", 0, 3, 20, 12, 1e-12},   // no deviation anywhere
        {"sin(x)", 0, 3.14159265358979, 100, 2, 1e-6},
        {"exp(x)", 0, 1, 5000, std::exp(1.0) - 1, 1e-9},  // above the point capacity
        {"x", 1, 1, 10, 0, 0},
    };
    for (const IntegralCase &c : cases) {
        SCOPED_TRACE(c.expression);
        TMathsParser parser;
        // Integrate varies the first variable, but "x" is in slot 8 by default. Detection moves it
        // to slot 1, and the ASSERT stops the test if it did not, since the integral would then
        // run over something else.
        parser.DetectVariables(QString::fromUtf8(c.expression), QString());
        ASSERT_EQ(parser.V1Name(), QStringLiteral("x"));
        EXPECT_NEAR(parser.Integrate(QString::fromUtf8(c.expression), c.lower, c.upper,
                                     c.division),
                    c.expected, c.tolerance);
    }
}

TEST(MathsParser, DetectVariablesCollectsDistinctWords)
{
    TMathsParser parser;
    // "rate" is excepted and sin is a function, so h and t remain in order of appearance. The
    // slots left over are emptied, which also removes the default names.
    parser.DetectVariables(QStringLiteral("rate*h+sin(t)"), QStringLiteral("rate"));
    EXPECT_EQ(parser.V1Name(), QStringLiteral("h"));
    EXPECT_EQ(parser.V2Name(), QStringLiteral("t"));
    for (int n = 3; n <= 8; ++n)
        EXPECT_TRUE(parser.VName[n].isEmpty()) << n;

    // Exceptions regardless of case; functions and pi are no words; repeats
    // count once.
    parser.DetectVariables(QStringLiteral("Rate * width + ARCSIN(width) * PI / depth"),
                           QStringLiteral("x, RATE"));
    EXPECT_EQ(parser.V1Name(), QStringLiteral("width"));
    EXPECT_EQ(parser.V2Name(), QStringLiteral("depth"));
    EXPECT_TRUE(parser.V3Name().isEmpty());

    // Nothing to look at: the names stay.
    parser.DetectVariables(QString(), QString());
    parser.DetectVariables(QStringLiteral(" Pi "), QString());
    EXPECT_EQ(parser.V1Name(), QStringLiteral("width"));

    // More than eight distinct words: the first eight.
    parser.DetectVariables(QStringLiteral("a+b+c+d+e+f+g+h+i+j"), QString());
    EXPECT_EQ(parser.V8Name(), QStringLiteral("h"));
}

TEST(MathsParser, ShowHelpUsesThePlainMessageBox)
{
    QStringList texts;
    // The answerer holds a reference to the local texts, so it must be removed before the test
    // returns.
    MessageBox::setAnswerer([&](const MessageBox::Request &r) {
        EXPECT_EQ(r.icon, MessageBox::Icon::None);
        texts << r.text;
        return MessageBox::Result::Ok;
    });
    TMathsParser parser;
    parser.ShowHelp();
    parser.Language = 0;
    parser.ShowHelp();
    MessageBox::setAnswerer({});

    // An ASSERT, because the checks below index both entries. The first is the Japanese help, the
    // default language, and the second the English one.
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0].startsWith(
        QStringLiteral("括弧は(, ), [, ], {, }が使用可能です（使用順序・回数は自由）。\r\n")));
    EXPECT_TRUE(texts[0].endsWith(QStringLiteral("==== 定義済み定数 ====\r\n円周率    pi")));
    EXPECT_TRUE(texts[1].contains(QStringLiteral("    -\t    Negation (as in -1)\r\n")));
    EXPECT_TRUE(texts[1].endsWith(QStringLiteral("pi            3.14159265..")));
}

TEST(MathsParser, ErfcAndPower)
{
    EXPECT_NEAR(TMathsParser::Erfc(0), 1, 1.2e-7);
    EXPECT_NEAR(1 - TMathsParser::Erfc(1), std::erf(1.0), 1.2e-7);
    // The tolerance is relative here: erfc(2.5) is about 4e-4, so a fixed 1.2e-7 would hide a
    // large error in it.
    EXPECT_NEAR(TMathsParser::Erfc(-0.5), std::erfc(-0.5), 1.2e-7 * std::erfc(-0.5));
    EXPECT_NEAR(TMathsParser::Erfc(2.5), std::erfc(2.5), 1.2e-7 * std::erfc(2.5));

    // A negative base works with a whole exponent, and with a fractional one the result is not a
    // number, as the last line shows.
    EXPECT_EQ(TMathsParser::Power(-2, 3), -8);
    EXPECT_EQ(TMathsParser::Power(2, -2), 0.25);
    EXPECT_EQ(TMathsParser::Power(0, 0), 1);
    EXPECT_EQ(TMathsParser::Power(0, 0.5), 0);
    EXPECT_DOUBLE_EQ(TMathsParser::Power(3, 40), std::pow(3.0, 40));
    EXPECT_NEAR(TMathsParser::Power(8, 1.0 / 3), 2, 1e-12);
    EXPECT_TRUE(std::isnan(TMathsParser::Power(-8, 1.0 / 3)));
}

}  // namespace
