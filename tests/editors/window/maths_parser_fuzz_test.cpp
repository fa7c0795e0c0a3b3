// The expression parser fed mutated formulas and variable names for a
// bounded time, as the formula calculator hands it whatever the user typed.
// A text may be refused with one of the parser's own errors; nothing may
// crash, hang, read out of bounds or throw anything else, and a compiled
// formula evaluates.
#include "editors/window/maths_parser.h"
#include "tests/support/fuzz.h"

#include <gtest/gtest.h>

namespace {

// Input layout: the formula, then optionally "\n" and up to eight
// comma-separated variable names.
void runOne(const QByteArray &bytes)
{
    const QString text = QString::fromUtf8(bytes);
    const qsizetype cut = text.indexOf(u'\n');
    const QString expression = cut < 0 ? text : text.left(cut);
    TMathsParser p;
    if (cut < 0) {
        // The calculator's own names.
        const char *names[] = {"a", "b", "c", "d", "e", "f", "g", "x"};
        for (int i = 0; i < 8; ++i)
            p.VName[i + 1] = QString::fromLatin1(names[i]);
    } else {
        const QStringList names = text.mid(cut + 1).split(u',');
        for (int i = 0; i < 8 && i < names.size(); ++i)
            p.VName[i + 1] = names.at(i);
    }
    for (int i = 1; i <= 8; ++i)
        p.V[i] = i * 1.5 - 4;
    try {
        p.SetExpression(expression);
        EXPECT_TRUE(p.Ready);
        (void)p.Value();
        (void)p.Value();  // evaluating twice gives no different footing
    } catch (const EMathsParserError &e) {
        EXPECT_FALSE(p.Ready);
        EXPECT_FALSE(e.message().isEmpty());
    }
    // The word detection takes the same text.
    try {
        TMathsParser q;
        q.DetectVariables(expression, QStringLiteral("pi,exp,sin"));
        q.SetExpression(expression);
        (void)q.Value();
    } catch (const EMathsParserError &) {
    }
}

}  // namespace

TEST(MathsParserFuzz, FormulasAndVariableNames)
{
    const QByteArrayList seeds = {
        "1000/3",
        "(1.2+0.3)*2.5-a",
        "2^-2*[3+{4}](5)",
        "-2^2+sqrt(abs(-9))/ln(exp(1))",
        "a*b+c-d/e^f+g*x\nlen,width,h,a,b,c,d,e",
        "sin(pi/2)+cos(0)+tan(1)+arcsin(0.5)+arccos(0.5)+arctan(1)+erf(1)+erfc(1)+log10(100)",
        "((((1))))",
        "1..2",
        "",
    };
    fuzz::Options options;
    options.maxLength = 1 << 10;
    options.dictionary = {"(",    ")",    "[",      "]",      "{",     "}",    "^",     "*",     "/",      "+",
                          "-",    ".",    "pi",     "exp",    "ln",    "log10", "sin",   "cos",   "tan",    "abs",
                          "arcsin", "arccos", "arctan", "erf", "erfc", "sqrt", "a",     "x",     "\n",     ",",
                          " ",    "1e308", "99999999999", "0", "ａ", "（", "×", QByteArray("\0", 1), "\xff"};
    const uint64_t runs = fuzz::Run(seeds, runOne, options);
    EXPECT_GT(runs, 0u);
}
