// The label sheet's arithmetic: the dialog's tests in their order, the
// whole-millimetre page margins, the frames that carry their fractions and
// the lines kept inside their frame.
#include "app/print/label_sheet.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using labels::Check;

Money mm(const char *text) { return Money::fromDouble(QString::fromLatin1(text).toDouble()); }

// A4, 2 columns of 105 × 6 rows of 49.5: the sheet filled exactly.
labels::Sheet a4()
{
    labels::Sheet s;
    s.size = QStringLiteral("A4");
    s.cols = 2;
    s.rows = 6;
    s.width = mm("105");
    s.height = mm("49.5");
    s.writeLeft = 5;
    s.writeTop = 4;
    s.fontSize = 10;
    return s;
}

TEST(LabelSheet, DialogTestsRunInOrderAndStopAtTheFirstFailure)
{
    struct Case {
        const char *what;
        std::function<void(labels::Sheet &)> change;
        Check expected;
    };
    const Case cases[] = {
        {"filled exactly: both rests 0", [](labels::Sheet &) {}, Check::Ok},
        {"0.0001 too wide", [](labels::Sheet &s) { s.left = mm("0.0001"); }, Check::Width},
        {"0.0001 too high", [](labels::Sheet &s) { s.top = mm("0.0001"); }, Check::Height},
        {"both too big: width first",
         [](labels::Sheet &s) {
             s.left = mm("1");
             s.top = mm("1");
             s.writeLeft = -1;
         },
         Check::Width},
        {"gaps take no part", [](labels::Sheet &s) { s.gap = mm("30"); }, Check::Ok},
        {"inset equal to the width", [](labels::Sheet &s) { s.writeLeft = 105; }, Check::Ok},
        {"inset over the width", [](labels::Sheet &s) { s.writeLeft = 106; }, Check::WriteLeft},
        {"negative inset", [](labels::Sheet &s) { s.writeLeft = -1; }, Check::WriteLeft},
        {"negative top inset", [](labels::Sheet &s) { s.writeTop = -1; }, Check::WriteTop},
        {"top inset over the height", [](labels::Sheet &s) { s.writeTop = 50; }, Check::WriteTop},
        {"no font size", [](labels::Sheet &s) { s.fontSize = 0; }, Check::FontSize},
        {"another paper, before anything else",
         [](labels::Sheet &s) {
             s.size = QStringLiteral("B5");
             s.left = mm("500");
         },
         Check::Paper},
        {"zero columns and rows", [](labels::Sheet &s) { s.cols = s.rows = 0; }, Check::Ok},
    };
    for (const Case &c : cases) {
        labels::Sheet s = a4();
        c.change(s);
        EXPECT_EQ(labels::Test(s), c.expected) << c.what;
    }
    EXPECT_EQ(labels::CheckText(Check::WriteTop), QStringLiteral("印刷開始位置設定が正しくありません。"));
    EXPECT_TRUE(labels::CheckText(Check::Paper, QStringLiteral("B5")).contains(QStringLiteral("B5")));
}

TEST(LabelSheet, MarginsAreCutToWholeMillimetresAndFramesCarryTheFractions)
{
    labels::Sheet s = a4();
    s.cols = 2;
    s.width = mm("86.4");
    s.left = mm("18.6");
    s.gap = mm("2.5");
    s.rows = 6;
    s.height = mm("42.3");
    s.top = mm("21.5");
    s.writeLeft = 3;
    s.writeTop = 2;
    const labels::Margins m = labels::PageMargins(s);
    EXPECT_EQ(m.left, 18);
    EXPECT_EQ(m.top, 21);
    EXPECT_EQ(m.right, 19);   // 210 − 18 − 172.8 = 19.2: the gap not counted
    EXPECT_EQ(m.bottom, 22);  // 297 − 21 − 253.8 = 22.2
    const labels::Frame first = labels::FrameAt(s, m, 0, 0);
    EXPECT_EQ(first.x, mm("3.6"));  // 0.6 + 3
    EXPECT_EQ(first.y, mm("2.5"));  // 0.5 + 2
    EXPECT_EQ(first.width, mm("80.4"));
    EXPECT_EQ(first.height, mm("38.3"));
    // column 1, row 5: exact at four decimals
    const labels::Frame last = labels::FrameAt(s, m, 1, 5);
    EXPECT_EQ(last.x, mm("92.5"));   // 0.6 + 3 + 88.9
    EXPECT_EQ(last.y, mm("214"));    // 0.5 + 2 + 211.5
    // the label's edge from the paper's edge: margin + frame − inset
    EXPECT_EQ(Money::fromInt(m.left) + last.x - Money::fromInt(s.writeLeft), mm("107.5"));  // 18.6 + 88.9

    // an inset of more than half the label leaves an empty frame
    s.writeLeft = 50;
    s.writeTop = 30;
    const labels::Frame empty = labels::FrameAt(s, m, 0, 0);
    EXPECT_EQ(empty.width, Money());
    EXPECT_EQ(empty.height, Money());
}

// A label's lines are kept inside its frame: a line too wide is made
// smaller (just enough), lines too tall together are all made smaller alike
// (but none below the least readable size), lines that fit stay as they
// are; an empty frame changes nothing.
TEST(LabelSheet, LinesAreMadeSmallerOnlyAsFarAsTheirFrameNeeds)
{
    auto lines = [](int points, const QString &address) {
        QList<labels::Line> l{{QStringLiteral("100-0001\r\n"), labels::kPostalFont, double(points)},
                              {address + QStringLiteral("\r\n"), labels::kTextFont, double(points)},
                              {QStringLiteral(" \r\n"), labels::kTextFont, 3},
                              {QStringLiteral("顧客1　様\r\n"), labels::kTextFont, double(points)}};
        return l;
    };
    const QString shortAddress = QStringLiteral("東京都千代田区丸の内");
    const QString longAddress = QStringLiteral("グランドメゾン丸の内パークタワーレジデンス東館二十三階二三〇五号室");
    const labels::Frame frame{Money(), Money(), mm("80.4"), mm("38.3")};
    struct Case {
        const char *what;
        int points;
        QString address;
        labels::Frame frame;
        bool smaller;  // only the address line / every line
        bool all;
    } cases[] = {
        {"fits", 10, shortAddress, frame, false, false},
        {"long line", 10, longAddress, frame, true, false},
        {"too tall", 20, shortAddress, {Money(), Money(), mm("80.4"), mm("20")}, true, true},
        {"empty frame", 10, longAddress, {Money(), Money(), Money(), Money()}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QList<labels::Line> before = lines(c.points, c.address);
        QList<labels::Line> after = before;
        labels::FitLines(after, c.frame);
        double height = 0;
        for (int i = 0; i < after.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(after[i].text, before[i].text);
            // A line already below the least readable size (the gap) stays.
            const bool changed = c.smaller && (c.all || i == 1) && before[i].points > labels::kLeastPoints;
            if (changed)
                EXPECT_LT(after[i].points, before[i].points);
            else
                EXPECT_EQ(after[i].points, before[i].points);
            EXPECT_GE(after[i].points, 1.0);
            const labels::LineSize size = labels::MeasureLine(after[i]);
            if (c.frame.width > Money())
                EXPECT_LE(size.width, c.frame.width.toDouble());
            height += size.height;
        }
        if (c.frame.height > Money())
            EXPECT_LE(height, c.frame.height.toDouble());
    }
}

// A line that would have to be smaller than can be read keeps the least
// readable size and goes on in further lines inside the frame: nothing of
// its text is lost or runs past the frame's edge; the other lines stay.
TEST(LabelSheet, ALineTooLongForTheLeastSizeWrapsInsideItsFrame)
{
    const labels::Frame frame{Money(), Money(), mm("80.4"), mm("38.3")};
    struct Case {
        const char *what;
        QString address;
    } cases[] = {
        {"120 characters, no blank", QString(120, QChar(0x6F22))},
        {"words with blanks", QStringLiteral("Room 2305 East Tower Grand Maison Marunouchi Park ").repeated(3)},
        {"characters outside the basic plane", QString::fromUtf16(u"𠀋").repeated(100)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QList<labels::Line> lines{{QStringLiteral("100-0001\r\n"), labels::kPostalFont, 10},
                                  {c.address + QStringLiteral("\r\n"), labels::kTextFont, 10},
                                  {QStringLiteral("顧客1　様\r\n"), labels::kTextFont, 10}};
        labels::FitLines(lines, frame);
        ASSERT_GE(lines.size(), 4);
        EXPECT_EQ(lines.first().text, QStringLiteral("100-0001\r\n"));
        EXPECT_EQ(lines.last().text, QStringLiteral("顧客1　様\r\n"));
        QString joined;
        for (int i = 1; i < lines.size() - 1; ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(lines[i].text.endsWith(QStringLiteral("\r\n")));
            joined += lines[i].text.chopped(2);
            EXPECT_GE(lines[i].points, labels::kLeastPoints);
            EXPECT_LE(labels::MeasureLine(lines[i]).width, frame.width.toDouble());
        }
        EXPECT_EQ(joined, c.address);
    }
}

}  // namespace
