// The formula texts shared by the document workbooks, case by case.
#include "output/workbook/book_formulas.h"

#include "platform/xlsx/xlsx.h"

#include <gtest/gtest.h>

using namespace tplbook::fx;

TEST(BookFormulas, RoundingsRangesAndSums)
{
    const QString cover = QStringLiteral("'表紙'!");
    const struct {
        QString got;
        const char *want;
    } cases[] = {
        {RoundWhole(QStringLiteral("切捨て"), "E15*G15"), "TRUNC(E15*G15)"},
        {RoundWhole(QStringLiteral("切上げ"), "E15*G15"), "ROUNDUP(E15*G15,0)"},
        {RoundWhole(QStringLiteral("四捨五入"), "I15*J15/100"), "ROUND(I15*J15/100,0)"},
        {RoundWhole(QString(), "x"), "ROUND(x,0)"},
        {RoundDigits(QStringLiteral("切捨て"), "H15/E15", 0), "ROUNDDOWN(H15/E15,0)"},
        {RoundDigits(QStringLiteral("切上げ"), "H15/E15", 2), "ROUNDUP(H15/E15,2)"},
        {RoundDigits(QStringLiteral("その他"), "H15/E15", 1), "ROUND(H15/E15,1)"},
        {RoundUnit(QStringLiteral("切捨て"), "f", "100"), "TRUNC(f/100)*100"},
        {RoundUnit(QStringLiteral("切上げ"), "f", "10"), "ROUNDUP(f/10,0)*10"},
        {RoundUnit(QStringLiteral("四捨五入"), "f", "1"), "ROUND(f/1,0)*1"},
        {Range(QString(), "H", 6, 6), "H6:H6"},
        {Range(cover, "AB", 12, 21), "'表紙'!AB12:AB21"},
        // the subtotal of the worked example: the cover's rows, then the list's
        {Sum(cover, "H", 12, 21) + u'+' + Sum(QString(), "H", 6, 6), "SUM('表紙'!H12:H21)+SUM(H6:H6)"},
        {SumLessSubtotals(QString(), "H", "C", 12, 20),
         "SUM(H12:H20)-SUMIF(C12:C20,\"=[小　　　計]\",H12:H20)"},
        // a heading with a quote in its name gives a valid sheet reference
        {SumLessSubtotals(xlsx::SheetPrefix(QStringLiteral("A'棟")), "H", "C", 6, 9),
         "SUM('A''棟'!H6:H9)-SUMIF('A''棟'!C6:C9,\"=[小　　　計]\",'A''棟'!H6:H9)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.got, QString::fromUtf8(c.want));
}

TEST(BookFormulas, PercentUnits)
{
    EXPECT_TRUE(IsPercent(QStringLiteral("%")));
    EXPECT_TRUE(IsPercent(QStringLiteral("％")));
    EXPECT_FALSE(IsPercent(QStringLiteral("式")));
    EXPECT_FALSE(IsPercent(QString()));
}
