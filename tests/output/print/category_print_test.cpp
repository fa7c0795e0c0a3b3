// The category summary print, recorded instead of filling a report: the
// display modes and their values, the pages and column groups from the top,
// the blocks per level in both page modes, and the failures that end it.
#include "output/print/category_print.h"

#include "tests/output/print/category_fixture.h"
#include "tests/output/print/recording_sink.h"
#include "tests/support/qt_printers.h"

#include "platform/dataset/dataset.h"

#include <gtest/gtest.h>

using category_test::Summary;
using tplprint::CategoryPrint;
using tplprint_test::RecordingSink;
using tree::NoNode;

namespace {

class CategoryPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.AddDataField(QStringLiteral("DF_OUT"), ds::FieldType::WideString, 10);
        settings.AddDataField(QStringLiteral("DF_KAI_PAGE_FLG"), ds::FieldType::WideString, 2);
        settings.CreateDataSet();
        settings.Append();
        settings.Post();
    }
    void pagePerBlock(bool on)
    {
        settings.Edit();
        if (on)
            settings.FieldByName(QStringLiteral("DF_KAI_PAGE_FLG")).SetAsString(QStringLiteral("○"));
        else
            settings.FieldByName(QStringLiteral("DF_KAI_PAGE_FLG")).Clear();
        settings.Post();
    }
    void run(const Summary &s, bool fromTop)
    {
        table = s.table();
        Y = 0;
        CategoryPrint print(sink, settings, table, Y, sheet, 1, 34);
        if (fromTop)
            print.FromTop();
        else
            print.PerLevel();
    }
    // The item names of `page` by line.
    QStringList names(int page) const
    {
        QStringList out;
        for (const auto &w : sink.writes)
            if (w.page == page && w.var == u"**KOMOKU_NAME" && w.op == u"str") {
                while (out.size() < w.dRow)
                    out << QString();
                out << w.value.toString();
            }
        return out;
    }
    // The column offsets written to `var` on `page`.
    std::vector<int> offsets(const QString &var, int page, const QString &op) const
    {
        std::vector<int> out;
        for (const auto &w : sink.writes)
            if (w.page == page && w.var == var && w.op == op && std::find(out.begin(), out.end(), w.dCol) == out.end())
                out.push_back(w.dCol);
        std::sort(out.begin(), out.end());
        return out;
    }

    ds::ClientDataSet settings;
    RecordingSink sink;
    tplprint::CategoryTable table;
    int Y = 0;
    QString sheet;
};

// One row in every mode: the values and quantities each mode prints; the
// ratio rounds to four decimals with ties to even, a subtotal row takes its
// running sum as the base, a zero base or a zero value writes nothing.
TEST_F(CategoryPrintTest, ValuesByDisplayMode)
{
    TSyukeiNameSyukeiTreeData d;
    d.R_M[0] = Money::fromInt(1);
    d.R_M[1] = Money::fromInt(3);
    d.R_Y[0] = Money::fromInt(2);
    d.R_M_KEI = Money::fromInt(32);
    d.R_Y_KEI = Money::fromInt(8);
    d.R_M_SYOKEI = Money::fromInt(3);
    d.R_Y_SYOKEI = Money::fromInt(0);
    struct Case {
        const char *view;
        const char *kubun;
        int slot;
        const char *value;  // nullptr: no value in this mode
    };
    const Case cases[] = {
        {"見積金額", "", 1, "3"},
        {"実行金額", "", 0, "2"},
        {"粗利益", "", 0, "-1"},
        // 1 / 32 * 100 = 3.125 exactly; 3 / 32 * 100 = 9.375
        {"見積構成比", "", 0, "3.125"},
        {"見積構成比", "", 1, "9.375"},
        {"実行構成比", "", 0, "25"},
        // subtotal: base R_M_SYOKEI 3 → 1/3*100 = 33.33333… → 33.3333
        {"見積構成比", "小計", 0, "33.3333"},
        {"実行構成比", "合計", 0, "0"},  // base 0
        {"見積", "", 0, nullptr},
        {"", "", 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.view) + "/" + c.kubun + "/" + std::to_string(c.slot));
        d.R_KUBUN_FLG = QString::fromUtf8(c.kubun);
        const std::optional<Money> v = tplprint::CategoryValue(d, c.slot, QString::fromUtf8(c.view));
        if (!c.value)
            EXPECT_FALSE(v.has_value());
        else
            EXPECT_EQ(v, Money::parse(QString::fromLatin1(c.value)));
    }
    // Ties at the fifth decimal go to the even neighbour: 1/80000*100 =
    // 0.00125 → 0.0012; 3/80000*100 = 0.00375 → 0.0038.
    d.R_KUBUN_FLG.clear();
    d.R_M_KEI = Money::fromInt(80000);
    d.R_M[0] = Money::fromInt(1);
    EXPECT_EQ(tplprint::CategoryValue(d, 0, QStringLiteral("見積構成比")), Money::parse(QStringLiteral("0.0012")));
    d.R_M[0] = Money::fromInt(3);
    EXPECT_EQ(tplprint::CategoryValue(d, 0, QStringLiteral("見積構成比")), Money::parse(QStringLiteral("0.0038")));

    EXPECT_EQ(tplprint::CategoryQuantityName(QStringLiteral("実行構成比")), QStringLiteral("実行数量"));
    EXPECT_EQ(tplprint::CategoryQuantityName(QStringLiteral("粗利益")), QStringLiteral("見積数量"));
    EXPECT_EQ(tplprint::CategoryQuantityName(QStringLiteral("他")), QStringLiteral("見積数量"));
}

// 35 rows from the top with three categories: 34 lines on page 1, the 35th
// alone on page 2 under a repeated header; titles and values at offsets 0
// to 2 only; the row's quantities as texts, a zero value left out.
TEST_F(CategoryPrintTest, FromTopPagesAndColumns)
{
    Summary s;
    s.categories(3);
    s.names[1].clear();  // the lines without a category
    s.flat(35, 3);
    s.tree.Data(s.tree.First()).R_M[2] = Money();
    run(s, true);

    EXPECT_EQ(sink.pages, (QStringList{"内訳", "内訳"}));
    EXPECT_EQ(sink.ended, 2);
    EXPECT_EQ(names(0).size(), 34);
    EXPECT_EQ(names(1), QStringList{QStringLiteral("行35")});
    for (int page : {0, 1}) {
        EXPECT_EQ(sink.at(QStringLiteral("**KOJI_NAME"), page, 0, QStringLiteral("str")), QStringLiteral("駅前改修"));
        EXPECT_EQ(sink.at(QStringLiteral("**SU_NAME_M"), page, 0, QStringLiteral("str")), QStringLiteral("見積数量"));
        EXPECT_EQ(offsets(QStringLiteral("**TITLE"), page, QStringLiteral("str")), (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(offsets(QStringLiteral("**KIN"), page, QStringLiteral("value")), (std::vector<int>{0, 1, 2}));
    }
    QStringList titles;
    for (const auto &w : sink.of(QStringLiteral("**TITLE")))
        if (w.page == 0)
            titles << w.value.toString();
    EXPECT_EQ(titles, (QStringList{"分類1", "(分類なし)", "分類3"}));
    EXPECT_EQ(sink.at(QStringLiteral("**SU_M"), 0, 0, QStringLiteral("str")), QStringLiteral("2.5"));
    EXPECT_EQ(sink.at(QStringLiteral("**SU"), 0, 0, QStringLiteral("str")), QStringLiteral("1"));
    int firstRowValues = 0;
    for (const auto &w : sink.of(QStringLiteral("**KIN"), QStringLiteral("value")))
        if (w.page == 0 && w.dRow == 0) {
            ++firstRowValues;
            EXPECT_DOUBLE_EQ(w.value.toDouble(), 100.0);
        }
    EXPECT_EQ(firstRowValues, 2);  // the zero of category 3 is left out
}

// Nine categories: the second column group prints every row again with its
// texts and quantities, one title and one value column; fifty categories
// make seven groups, the last with two columns.
TEST_F(CategoryPrintTest, ColumnGroupsRepeatTheTable)
{
    Summary s;
    s.categories(9);
    const tree::NodeId parent = s.add(NoNode, QStringLiteral("躯体"), std::vector<qint64>(9, 10));
    s.add(parent, QStringLiteral("型枠"), std::vector<qint64>(9, 10));
    s.add(NoNode, QStringLiteral("諸経費"), std::vector<qint64>(9, 5));
    run(s, true);
    EXPECT_EQ(sink.pages.size(), 2);
    const QStringList rows{"躯体", "型枠", "諸経費"};
    EXPECT_EQ(names(0), rows);
    EXPECT_EQ(names(1), rows);
    EXPECT_EQ(offsets(QStringLiteral("**TITLE"), 1, QStringLiteral("str")), std::vector<int>{0});
    EXPECT_EQ(offsets(QStringLiteral("**KIN"), 1, QStringLiteral("value")), std::vector<int>{0});
    EXPECT_EQ(sink.at(QStringLiteral("**TITLE"), 1, 0, QStringLiteral("str")), QStringLiteral("分類9"));
    EXPECT_EQ(sink.at(QStringLiteral("**SU"), 1, 2, QStringLiteral("str")), QStringLiteral("1"));
    // From the top the parent is bold, its child regular; the child indented by its level.
    EXPECT_EQ(sink.at(QStringLiteral("**KOMOKU_NAME"), 0, 0, QStringLiteral("style")), 1);
    EXPECT_EQ(sink.at(QStringLiteral("**SHIYO"), 0, 0, QStringLiteral("style")), 1);
    EXPECT_EQ(sink.at(QStringLiteral("**KOMOKU_NAME"), 0, 1, QStringLiteral("style")), 0);
    EXPECT_EQ(sink.at(QStringLiteral("**KOMOKU_NAME"), 0, 1, QStringLiteral("indent")), 1);
    EXPECT_FALSE(sink.at(QStringLiteral("**KOMOKU_NAME"), 0, 0, QStringLiteral("indent")).isValid());

    Summary fifty;
    fifty.categories(50);
    fifty.flat(1, 50);
    sink = RecordingSink{};
    run(fifty, true);
    ASSERT_EQ(sink.pages.size(), 7);
    EXPECT_EQ(offsets(QStringLiteral("**TITLE"), 6, QStringLiteral("str")), (std::vector<int>{0, 1}));
    EXPECT_EQ(offsets(QStringLiteral("**KIN"), 6, QStringLiteral("value")), (std::vector<int>{0, 1}));
}

// Per level, continuous: the top-level rows fill their page alone, the other
// blocks follow one another with an empty line between them under a bold
// heading; a block that runs past the page goes on without its heading.
// Page per block: every block begins a page. Only headings are bold.
TEST_F(CategoryPrintTest, PerLevelBlocksInBothPageModes)
{
    Summary s;
    s.categories(2);
    const tree::NodeId a = s.add(NoNode, QStringLiteral("躯体"), {60, 0});
    s.add(NoNode, QStringLiteral("諸経費"), {0, 9});
    const tree::NodeId b = s.add(NoNode, QStringLiteral("外構"), {0, 40});
    for (int i = 1; i <= 3; ++i)
        s.add(a, QStringLiteral("躯体%1").arg(i), {20, 0});
    for (int i = 1; i <= 30; ++i)
        s.add(b, QStringLiteral("外構%1").arg(i), {0, 1});
    const tree::NodeId sub = s.add(b, QStringLiteral("[小　　　計]"), {0, 30}, {}, QStringLiteral("小計"));
    (void)sub;

    pagePerBlock(false);
    run(s, false);
    ASSERT_EQ(sink.pages.size(), 3);
    EXPECT_EQ(names(0), (QStringList{"躯体", "諸経費", "外構"}));
    // page 2: heading 躯体, its 3 rows, an empty line, heading 外構, then 外構1 ... 外構28
    const QStringList p1 = names(1);
    ASSERT_EQ(p1.size(), 34);
    EXPECT_EQ(p1.mid(0, 6), (QStringList{"躯体", "躯体1", "躯体2", "躯体3", "", "外構"}));
    EXPECT_EQ(p1.last(), QStringLiteral("外構28"));
    EXPECT_EQ(sink.at(QStringLiteral("**KOMOKU_NAME"), 1, 0, QStringLiteral("style")), 1);
    EXPECT_FALSE(sink.at(QStringLiteral("**KOMOKU_NAME"), 1, 1, QStringLiteral("style")).isValid());
    // page 3 goes on without the heading; the subtotal line is indented 22
    EXPECT_EQ(names(2), (QStringList{"外構29", "外構30", "[小　　　計]"}));
    EXPECT_EQ(sink.at(QStringLiteral("**KOMOKU_NAME"), 2, 2, QStringLiteral("indent")), 22);
    EXPECT_FALSE(sink.at(QStringLiteral("**KOMOKU_NAME"), 0, 0, QStringLiteral("style")).isValid());

    sink = RecordingSink{};
    pagePerBlock(true);
    run(s, false);
    ASSERT_EQ(sink.pages.size(), 3);
    EXPECT_EQ(names(1), (QStringList{"躯体", "躯体1", "躯体2", "躯体3"}));
    EXPECT_EQ(names(2).first(), QStringLiteral("外構"));
    EXPECT_EQ(names(2).size(), 32);
    EXPECT_FALSE(sink.open);
}

// Per level with nine categories, in both page modes: the second column
// group begins a new page and prints every block again, its heading
// included, under its one title.
TEST_F(CategoryPrintTest, PerLevelRepeatsTheBlocksForEachColumnGroup)
{
    Summary s;
    s.categories(9);
    const tree::NodeId a = s.add(NoNode, QStringLiteral("躯体"), std::vector<qint64>(9, 20));
    s.add(NoNode, QStringLiteral("諸経費"), std::vector<qint64>(9, 5));
    s.add(a, QStringLiteral("型枠"), std::vector<qint64>(9, 10));
    s.add(a, QStringLiteral("鉄筋"), std::vector<qint64>(9, 10));
    const QStringList top{"躯体", "諸経費"};
    const QStringList block{"躯体", "型枠", "鉄筋"};
    for (const bool perBlock : {false, true}) {
        SCOPED_TRACE(perBlock ? "a page a block" : "continuous");
        sink = RecordingSink{};
        pagePerBlock(perBlock);
        run(s, false);
        ASSERT_EQ(sink.pages.size(), 4);
        for (int page : {0, 2})
            EXPECT_EQ(names(page), top);
        for (int page : {1, 3}) {
            EXPECT_EQ(names(page), block);
            EXPECT_EQ(sink.at(QStringLiteral("**KOMOKU_NAME"), page, 0, QStringLiteral("style")), 1);
        }
        EXPECT_EQ(offsets(QStringLiteral("**TITLE"), 0, QStringLiteral("str")).size(), 8u);
        for (int page : {2, 3}) {
            EXPECT_EQ(offsets(QStringLiteral("**TITLE"), page, QStringLiteral("str")), std::vector<int>{0});
            EXPECT_EQ(sink.at(QStringLiteral("**TITLE"), page, 0, QStringLiteral("str")), QStringLiteral("分類9"));
        }
        EXPECT_EQ(offsets(QStringLiteral("**KIN"), 3, QStringLiteral("value")), std::vector<int>{0});
        EXPECT_FALSE(sink.open);
    }
}

// What ends the print and what does not: a line variable the template lacks
// fails the job; missing page-header texts are skipped; a summary without
// rows or categories still prints one page.
TEST_F(CategoryPrintTest, MissingVariablesAndEmptySummary)
{
    Summary s;
    s.categories(1);
    s.flat(2, 1);
    sink.vars = QSet<QString>{"**TITLE", "**KOMOKU_NAME", "**SHIYO", "**TANI", "**SU_M", "**SU", "**KIN"};
    EXPECT_NO_THROW(run(s, true));  // no **KOJI_NAME, **KUBUN nor **SU_NAME_M: skipped
    EXPECT_EQ(names(0).size(), 2);

    for (const char *missing : {"**TITLE", "**KIN", "**TANI"}) {
        SCOPED_TRACE(missing);
        sink = RecordingSink{};
        sink.vars = QSet<QString>{"**TITLE", "**KOMOKU_NAME", "**SHIYO", "**TANI", "**SU_M", "**SU", "**KIN"};
        sink.vars->remove(QString::fromLatin1(missing));
        EXPECT_THROW(run(s, true), report::VariableMissing);
    }

    // A mode the print does not know: texts only.
    sink = RecordingSink{};
    s.view = QStringLiteral("不明");
    run(s, true);
    EXPECT_EQ(names(0).size(), 2);
    EXPECT_TRUE(sink.of(QStringLiteral("**KIN"), QStringLiteral("value")).empty());
    EXPECT_TRUE(sink.of(QStringLiteral("**SU")).empty());
    EXPECT_EQ(sink.at(QStringLiteral("**SU_NAME_M"), 0, 0, QStringLiteral("str")), QStringLiteral("見積数量"));

    // Without rows or categories: one page, the page header alone, so that
    // the preview shows the empty table; rows without categories print
    // without values.
    Summary empty;
    for (bool fromTop : {true, false}) {
        SCOPED_TRACE(fromTop ? "from the top" : "per level");
        sink = RecordingSink{};
        EXPECT_NO_THROW(run(empty, fromTop));
        EXPECT_EQ(sink.pages.size(), 1);
        EXPECT_EQ(sink.ended, 1);
        EXPECT_TRUE(sink.of(QStringLiteral("**KOMOKU_NAME")).empty());
        EXPECT_EQ(sink.at(QStringLiteral("**KOJI_NAME"), 0, 0, QStringLiteral("str")), QStringLiteral("駅前改修"));
    }
    Summary texts;
    texts.flat(2, 0);
    for (bool fromTop : {true, false}) {
        SCOPED_TRACE(fromTop ? "from the top" : "per level");
        sink = RecordingSink{};
        run(texts, fromTop);
        EXPECT_EQ(sink.pages.size(), 1);
        EXPECT_EQ(names(0), (QStringList{"行1", "行2"}));
        EXPECT_TRUE(sink.of(QStringLiteral("**TITLE")).empty());
        EXPECT_TRUE(sink.of(QStringLiteral("**KIN"), QStringLiteral("value")).empty());
    }
}

}  // namespace

namespace {

// 80 rows with nine categories from the top, on the shipped template and
// rendered by LibreOffice: three pages for each of the two column groups,
// each report page one printed page.
TEST(CategoryPrintPdf, EveryPageOfEveryColumnGroupIsAPrintedPage)
{
    Summary s;
    s.categories(9);
    s.flat(80, 9);
    const tplprint::CategoryTable table = s.table();
    ds::ClientDataSet settings;
    settings.AddDataField(QStringLiteral("DF_KAI_PAGE_FLG"), ds::FieldType::WideString, 2);
    settings.CreateDataSet();
    report::TXlsxReport r;
    r.FileName = QStringLiteral(QV_PRINT_DIR "/syukei_name_syukei.xlsx");
    r.Begin();
    r.RequireSheets({QStringLiteral("内訳")});
    tplprint::ReportSink sink(r);
    int y = 0;
    QString sheet;
    CategoryPrint print(sink, settings, table, y, sheet, 1, 34);
    print.FromTop();
    EXPECT_EQ(r.Count(), 6);
    const QString pdf = r.RenderPdf();
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(report::PdfPageCount(pdf), 6);
}

}  // namespace
