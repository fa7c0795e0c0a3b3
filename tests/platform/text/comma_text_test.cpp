// Reading comma text: splitting one line into values, a text into physical
// lines, and the bytes of a file that may be UTF-8 or CP932.
#include "platform/text/comma_text.h"

#include "platform/text/cp932.h"

#include <gtest/gtest.h>

namespace {

TEST(CommaText, SplitsByTheQuoteBlankAndCommaRule)
{
    struct Case {
        const char16_t *line;
        QStringList values;
    };
    const Case cases[] = {
        {u"\"a\",\"b\",\"c\"", {"a", "b", "c"}},
        {u"a,b,c", {"a", "b", "c"}},
        {u"\"a,b\",\"c d\"", {"a,b", "c d"}},               // commas and blanks inside quotes stay
        {u"\"100  \",\"1000001\"", {"100  ", "1000001"}},  // so do trailing blanks
        {u"  a , b ", {"a", "b"}},
        {u"\"say \"\"hi\"\"\",\"\"\"\"", {"say \"hi\"", "\""}},  // a doubled quote is one quote
        {u"\"\",\"\",\"x\"", {"", "", "x"}},                // two quotes: an empty value
        {u"a,,b", {"a", "", "b"}},                          // an empty item between commas
        {u",a", {"", "a"}},
        {u"\"a\",", {"a", ""}},                             // a trailing comma gives a last empty value
        {u"a b,c", {"a", "b", "c"}},                        // a blank outside quotes ends a value
        {u"  \"a\" ,\t\"b\"  ", {"a", "b"}},                // blanks and controls around items skipped
        {u"\"ab\"cd,e", {"ab", "cd", "e"}},                 // text after the closing quote is a value of its own
        {u"\"open, still", {"open, still"}},                // an open quote runs to the end
        {u"\"丸の内　１丁目\",全角　空白", {"丸の内　１丁目", "全角　空白"}},  // a wide blank is text
        {u"", {}},
    };
    for (const Case &c : cases) {
        const QString line = QString::fromUtf16(c.line);
        EXPECT_EQ(text::SplitCommaText(line), c.values) << line.toStdString();
        // The view form gives the same values.
        text::CommaValues views;
        QString scratch;
        text::SplitCommaText(line, views, scratch);
        QStringList copies;
        for (QStringView v : views)
            copies << v.toString();
        EXPECT_EQ(copies, c.values) << line.toStdString();
    }
}

TEST(CommaText, ViewsOfSeveralDoubledQuotesStayApart)
{
    // Each quoted value with doubled quotes lives in the scratch text; an
    // earlier value must not be overwritten by a later one.
    text::CommaValues views;
    QString scratch;
    text::SplitCommaText(u"\"a\"\"1\",\"b\"\"2\",plain,\"c\"\"\"\"3\"", views, scratch);
    ASSERT_EQ(views.size(), 4);
    EXPECT_EQ(views[0].toString(), QStringLiteral("a\"1"));
    EXPECT_EQ(views[1].toString(), QStringLiteral("b\"2"));
    EXPECT_EQ(views[2].toString(), QStringLiteral("plain"));
    EXPECT_EQ(views[3].toString(), QStringLiteral("c\"\"3"));
}

TEST(CommaText, SplitsLinesAtCrLfCrAndLf)
{
    struct Case {
        const char16_t *text;
        QStringList lines;
    };
    const Case cases[] = {
        {u"a\r\nb\r\nc", {"a", "b", "c"}},
        {u"a\r\nb\r\n", {"a", "b"}},     // a final line end opens no further line
        {u"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {u"a\n\nb", {"a", "", "b"}},     // an empty line between
        {u"a\r\rb", {"a", "", "b"}},
        {u"a\n\r\nb", {"a", "", "b"}},   // LF, then CR LF: two line ends
        {u"\r\n", {""}},
        {u"", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(text::SplitLines(QString::fromUtf16(c.text)), c.lines)
            << QString::fromUtf16(c.text).toStdString();
}

TEST(CommaText, DecodesUtf8WithOrWithoutBomElseCp932)
{
    const QString sample = QStringLiteral("【表紙】\r\n\"見積書～①\"");
    struct Case {
        const char *what;
        QByteArray bytes;
        text::FoundEncoding found;
        bool ok;
        QString text;
    };
    const Case cases[] = {
        {"UTF-8 with BOM", QByteArray("\xEF\xBB\xBF") + sample.toUtf8(), text::FoundEncoding::Utf8, true, sample},
        {"UTF-8", sample.toUtf8(), text::FoundEncoding::Utf8, true, sample},
        {"CP932", text::ToCp932(sample), text::FoundEncoding::Cp932, true, sample},
        {"ASCII", QByteArray("abc"), text::FoundEncoding::Utf8, true, QStringLiteral("abc")},
        {"empty", QByteArray(), text::FoundEncoding::Utf8, true, QString()},
    };
    for (const Case &c : cases) {
        text::FoundEncoding found{};
        bool ok = false;
        EXPECT_EQ(text::DecodeUtf8OrCp932(c.bytes, &found, &ok), c.text) << c.what;
        EXPECT_EQ(found, c.found) << c.what;
        EXPECT_EQ(ok, c.ok) << c.what;
    }

    // Neither: a CP932 lead byte cut off at the end (and not UTF-8 either).
    text::FoundEncoding found{};
    bool ok = true;
    const QString s = text::DecodeUtf8OrCp932(text::ToCp932(QStringLiteral("見積")) + QByteArray("\x81"), &found, &ok);
    EXPECT_EQ(found, text::FoundEncoding::Cp932);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(s.startsWith(QStringLiteral("見積")));
    EXPECT_TRUE(s.contains(QChar(0xFFFD)));
}

}  // namespace
