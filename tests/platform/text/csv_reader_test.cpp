// Reading CSV files as a table: records with enclosures that hold commas,
// quotes and line breaks, and rows read through a column description.
#include "platform/text/comma_text.h"
#include "platform/text/cp932.h"
#include "platform/text/csv_reader.h"

#include <gtest/gtest.h>

namespace {

using Type = text::CsvColumn::Type;

TEST(CsvReader, SplitsRecordsOnCommasAndEnclosures)
{
    struct Case {
        const char16_t *text;
        QList<QStringList> records;
    };
    const Case cases[] = {
        {u"a,\"b,c\",,d", {{"a", "b,c", "", "d"}}},
        {u"\"say \"\"hi\"\"\",\"\"", {{"say \"hi\"", ""}}},         // doubled quotes, an empty enclosure
        {u"\"two\r\nlines\",x\r\ny", {{"two\r\nlines", "x"}, {"y"}}},  // a quoted line break is no record end
        {u" a , b ,", {{" a ", " b ", ""}}},                         // blanks kept, a trailing comma
        {u"a\"b,c", {{"a\"b", "c"}}},                                // a quote inside a field is text
        {u"\"ab\"cd,e", {{"abcd", "e"}}},                            // text after the closing quote stays
        {u"h\r\n1\r\n\r\n", {{"h"}, {"1"}}},                         // empty last lines give no record
        {u"h\n\n1\r2", {{"h"}, {"1"}, {"2"}}},                       // LF and CR; an inner empty line is no record
        {u"\r\nh\r\n\r\n\r\n1\r\n\n", {{"h"}, {"1"}}},                // empty lines anywhere give no record
        {u"h\r\n\"\"\r\n,\r\n", {{"h"}, {""}, {"", ""}}},          // an empty enclosure or a comma is a record
        {u"\"open,\r\nto the end", {{"open,\r\nto the end"}}},
        {u"", {}},
    };
    for (const Case &c : cases) {
        const QString t = QString::fromUtf16(c.text);
        SCOPED_TRACE(t.toStdString());
        EXPECT_EQ(text::SplitCsvRecords(t), c.records);
    }
}

// An enclosure that runs over a line break and then breaks off has
// swallowed the records after its start: it is reported at its start.
TEST(CsvReader, AnEnclosureThatSwallowsLaterRecordsIsReportedAtItsStart)
{
    struct Case {
        const char16_t *text;
        int record;  // -1: none
        int field;
        bool toEnd;
    };
    const Case cases[] = {
        {u"cd,name\r\nP006,\"open\r\nP007,x\r\nP008,y\r\n", 1, 1, true},           // never closed
        {u"cd,name\r\nP006,\"open\r\nP007,x\r\nP008,\"y\"\r\n", 1, 1, false},       // closed on a later opening quote
        {u"cd,name\r\nP006,ok\r\nP007,\"memo\r\nline two\"\r\nP008,z\r\n", -1, 0, false},  // a real two-line value
        {u"cd,name\r\nP006,\"one line\"x\r\n", -1, 0, false},  // text after a quote on one line stays text
        {u"\"cd\r\nname\r\n", 0, 0, true},
    };
    for (const Case &c : cases) {
        const QString t = QString::fromUtf16(c.text);
        SCOPED_TRACE(t.toStdString());
        text::CsvBrokenField broken;
        text::SplitCsvRecords(t, &broken);
        EXPECT_EQ(broken.record, c.record);
        const text::CsvTable table(t, {});
        EXPECT_EQ(table.Broken().has_value(), c.record >= 0);
        if (c.record >= 0) {
            EXPECT_EQ(broken.field, c.field);
            EXPECT_EQ(broken.toEnd, c.toEnd);
        }
    }
}

TEST(CsvReader, TheSameFileInUtf8AndCp932GivesTheSameTexts)
{
    const QString body = QString::fromUtf16(u"コード,名前\r\n1,\"①㈱髙\\1,234\"\r\n");
    for (const QByteArray &bytes : {QByteArray("\xEF\xBB\xBF") + body.toUtf8(), text::ToCp932(body)}) {
        bool ok = false;
        const QString decoded = text::DecodeUtf8OrCp932(bytes, nullptr, &ok);
        ASSERT_TRUE(ok);
        const text::CsvTable t(decoded, {{"コード", Type::Char, 10}, {"名前", Type::Char, 20}});
        EXPECT_EQ(t.Header(), QStringList({QString::fromUtf16(u"コード"), QString::fromUtf16(u"名前")}));
        ASSERT_EQ(t.RecordCount(), 1);
        EXPECT_EQ(t.Value(0, 1), QString::fromUtf16(u"①㈱髙\\1,234"));  // 0x5C stays a backslash
    }
}

TEST(CsvReader, RowsAreReadThroughTheDescription)
{
    const QString file = QString::fromUtf16(u"a,b,c,d\r\n"
                                            u"\U00020BB7\U00020BB7x, 1.5 ,long,zz,extra\r\n"
                                            u"short\r\n");
    const text::CsvTable t(file, {{"a", Type::Char, 2}, {"b", Type::Double, 0}, {"c", Type::Guess, 0},
                                  {"d", Type::LongChar, 300}});
    ASSERT_TRUE(t.HasHeader());
    ASSERT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(t.Value(0, 0), QString::fromUtf16(u"\U00020BB7\U00020BB7"));  // cut by characters, pairs whole
    EXPECT_EQ(t.Value(0, 1), "1.5");                                          // a number without its blanks
    EXPECT_EQ(t.Value(0, 2), "long");
    EXPECT_EQ(t.Value(0, 3), "zz");  // the field beyond the description is ignored
    EXPECT_EQ(t.Value(0, 4), "");
    EXPECT_EQ(t.Value(1, 0), "sh");
    EXPECT_EQ(t.RawValue(0, 0), QString::fromUtf16(u"\U00020BB7\U00020BB7x"));  // the field whole
    EXPECT_EQ(t.Value(1, 1), "");  // a short record's missing fields are empty
    EXPECT_EQ(t.Value(1, 3), "");

    // Rows keep the numbers a spreadsheet shows, empty lines counted.
    const text::CsvTable gaps(QStringLiteral("h\r\n\r\n1\r\n\r\n\r\n2\r\n"), {});
    ASSERT_EQ(gaps.RecordCount(), 2);
    EXPECT_EQ(gaps.RowNumber(0), 2);
    EXPECT_EQ(gaps.RowNumber(1), 5);

    const text::CsvTable empty(QString(), {});
    EXPECT_FALSE(empty.HasHeader());
    EXPECT_EQ(empty.RecordCount(), 0);
}

// A row with nothing in it (blanks, separators alone, empty enclosures: what
// a spreadsheet writes for an empty row) is an empty line to the table: no
// row, but counted in the numbers of the rows after it. A header of
// separators alone stays the header.
TEST(CsvReader, BlankRowsAreSkippedLikeEmptyLines)
{
    const QString file = QString::fromUtf16(u",,\r\n"                    // line 1: the header
                                            u"a,1\r\n"                   // line 2
                                            u"   \r\n"                   // blanks
                                            u",,,\r\n"                   // separators
                                            u"\"\",\"\"\r\n"               // empty enclosures
                                            u"\t,\u3000 ,\" \"\r\n"         // a tab, a full-width blank
                                            u" b ,\r\n"                  // line 7
                                            u",\"\",x\r\n"                // line 8: a value in the last field
                                            u",,\r\n");
    const text::CsvTable t(file, {});
    EXPECT_EQ(t.Header(), QStringList({"", "", ""}));
    ASSERT_EQ(t.RecordCount(), 3);
    EXPECT_EQ(t.RawValue(0, 0), "a");
    EXPECT_EQ(t.RawValue(1, 0), " b ");
    EXPECT_EQ(t.RawValue(2, 2), "x");
    EXPECT_EQ(t.RowNumber(0), 1);
    EXPECT_EQ(t.RowNumber(1), 6);
    EXPECT_EQ(t.RowNumber(2), 7);

    // A broken enclosure after blank rows is still found at its own row.
    const text::CsvTable broken(QStringLiteral("cd,name\r\n,\r\n  \r\nP1,\"open\r\nP2,x\r\n"), {});
    ASSERT_TRUE(broken.Broken().has_value());
    EXPECT_EQ(broken.RowNumber(broken.Broken()->record - 1), 3);
}

}  // namespace
