// The category summary workbook on the fixed template, read back from the
// written file: the blank-row table, the category columns cut to the
// summary's, the subtotal and total formulas by heading, the layouts by
// heading and from the top, bad input, and books that LibreOffice
// recalculates and prints.
#include "output/workbook/category_book.h"

#include "app/settings/main_settings.h"
#include "output/workbook/xls_m.h"
#include "platform/report/report.h"
#include "platform/ui/message_box.h"
#include "platform/xlsx/xlsx.h"
#include "tests/output/print/category_fixture.h"
#include "tests/output/workbook/book_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <pugixml.hpp>

using category_test::Summary;
using tree::NoNode;

namespace {

using book_test::sheetNames;
using book_test::throughLibreOffice;

// One sheet of a written book as stored, with the item names and the look
// of its cells.
class Sheet : public book_test::StoredSheet {
public:
    Sheet(const QString &book, const QString &sheet) : StoredSheet(book, sheet), styles_(book) {}
    // The item names (column B) of rows from..to, 1-based.
    QStringList items(int from, int to) const
    {
        QStringList out;
        for (int r = from; r <= to; ++r)
            out << text(QStringLiteral("B%1").arg(r));
        return out;
    }
    // The stored look of a cell: bold, indent, font colour (rgb text), number format.
    struct Look {
        bool bold = false;
        int indent = 0;
        QString color;
        QString format;
    };
    Look look(const QString &ref) const
    {
        const pugi::xml_node xf = styles_.xfOf(*this, ref);
        const pugi::xml_node font = styles_.font(xf.attribute("fontId").as_int());
        Look out;
        const pugi::xml_node b = font.child("b");
        out.bold = b && QByteArray(b.attribute("val").value()) != "0";
        out.indent = xf.child("alignment").attribute("indent").as_int();
        out.color = QString::fromUtf8(font.child("color").attribute("rgb").value());
        const int fmt = xf.attribute("numFmtId").as_int();
        if (fmt == 3 || fmt == 4)  // built in
            out.format = fmt == 3 ? QStringLiteral("#,##0") : QStringLiteral("#,##0.00");
        for (pugi::xml_node f : styles_.formats().children("numFmt"))
            if (f.attribute("numFmtId").as_int() == fmt)
                out.format = QString::fromUtf8(f.attribute("formatCode").value());
        return out;
    }

private:
    book_test::StoredStyles styles_;
};

class CategoryBookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings::SetPrintFolder(QStringLiteral(QV_PRINT_DIR) + QLatin1Char('/'));
        TMainSettings &s = settings::Current();
        saved = s;
        s.SHEET_NAME_NO = QStringLiteral("False");
        s.SHEET_NAME_KOMOKU = QStringLiteral("True");
        s.SHEET_NAME_KIKAKU = QStringLiteral("False");
        s.SU_FORMAT = QStringLiteral("#,##0");
        s.SU_DECIMAL_FORMAT = QStringLiteral("#,##0.00");
        s.LINK_COLOR = 0xFF0000;
        MessageBox::setAnswerer([this](const MessageBox::Request &r) {
            shown << r.text;
            return MessageBox::Result::Ok;
        });
    }
    void TearDown() override
    {
        MessageBox::setAnswerer(nullptr);
        settings::Current() = saved;
        settings::SetPrintFolder(QString());
    }
    // Writes the summary: by heading (one sheet or a sheet per group) or
    // from the top.
    QString write(const Summary &s, bool fromTop, bool continuous = true, const QString &name = QStringLiteral("c.xlsx"))
    {
        const QString path = dir.filePath(name);
        const tplprint::CategoryTable table = s.table();
        TF_xls_m job;
        job.CALL = QStringLiteral("分類別集計表");
        job.OUT_FILE = path;
        catbook::CategoryBook book(job, table, continuous);
        job.RunAction([&] { book.Prepare(); },
                      [&] {
                          if (fromTop)
                              book.FromTop();
                          else
                              book.PerHeading();
                      },
                      {});
        return path;
    }

    QTemporaryDir dir;
    TMainSettings saved;
    QStringList shown;
};

TEST(CategoryBookRules, BlankRowsFillTheLastPage)
{
    struct Case {
        int lines;
        bool continuousTop;
        int blank;
    };
    for (const Case &c : {Case{10, false, 24}, Case{10, true, 23}, Case{34, false, 0}, Case{34, true, 0},
                          Case{35, false, 33}, Case{35, true, 32}, Case{33, true, 0}, Case{1, false, 33},
                          Case{68, false, 0}, Case{0, false, 34}}) {
        SCOPED_TRACE(std::to_string(c.lines) + (c.continuousTop ? " top" : ""));
        EXPECT_EQ(catbook::BlankRows(c.lines, c.continuousTop), c.blank);
    }
}

// One sheet per group: a heading's group under its heading row, the
// subtotal summing the rows since the group's start, the total summing the
// group less its subtotal rows; the exact texts for category 1 (G) with the
// group starting at 0-based row 5 and the total on row 12.
TEST_F(CategoryBookTest, SubtotalAndTotalFormulasByHeading)
{
    Summary s;
    s.categories(2);
    const tree::NodeId p = s.add(NoNode, QStringLiteral("躯体"), {390, 30});
    s.add(NoNode, QStringLiteral("諸経費"), {5, 0});
    for (int i = 1; i <= 3; ++i)
        s.add(p, QStringLiteral("a%1").arg(i), {10 * i, 1});
    s.add(p, QStringLiteral("[小　　　計]"), {60, 3}, {}, QStringLiteral("小計"));
    for (int i = 1; i <= 3; ++i)
        s.add(p, QStringLiteral("b%1").arg(i), {100, 5});
    s.add(p, QStringLiteral("[合　　　計]"), {360, 18}, {}, QStringLiteral("合計"));
    s.add(p, QStringLiteral("[小　　　計]"), {300, 15}, {}, QStringLiteral("小計"));
    const QString book = write(s, false, false);
    EXPECT_EQ(sheetNames(book), (QStringList{"内訳一覧", "躯体"}));
    const Sheet g(book, QStringLiteral("躯体"));
    ASSERT_TRUE(g.found());
    EXPECT_EQ(g.text(QStringLiteral("A5")), QStringLiteral("9999999999"));
    EXPECT_EQ(g.text(QStringLiteral("B5")), QStringLiteral("躯体"));
    EXPECT_EQ(g.text(QStringLiteral("G4")), QStringLiteral("分類1"));
    EXPECT_EQ(g.formula(QStringLiteral("G9")), QStringLiteral("SUM(G6:G8)"));
    EXPECT_EQ(g.formula(QStringLiteral("H9")), QStringLiteral("SUM(H6:H8)"));
    EXPECT_EQ(g.formula(QStringLiteral("G13")),
              QStringLiteral("SUM(G6:G12)-SUMIF(B6:B12,\"=[小　　　計]\",G6:G12)"));
    EXPECT_DOUBLE_EQ(g.cached(QStringLiteral("G13")), 360);
    // a subtotal after the total sums from the row after the last subtotal, the total row included
    EXPECT_EQ(g.formula(QStringLiteral("G14")), QStringLiteral("SUM(G10:G13)"));
    EXPECT_TRUE(g.formula(QStringLiteral("G6")).isEmpty());
    EXPECT_DOUBLE_EQ(g.cached(QStringLiteral("G6")), 10);
    // 10 lines after the heading: 24 blank rows end the page at row 39,
    // the heading row riding above the page's 34 lines
    EXPECT_EQ(g.lastRow(), 5 + 10 + 24);
    EXPECT_TRUE(g.pageStarts().empty());
    EXPECT_DOUBLE_EQ(g.cached(QStringLiteral("D6")), 2.5);
    EXPECT_DOUBLE_EQ(g.cached(QStringLiteral("E6")), 1);

    // The ratio modes write plain figures, also on the closing rows.
    s.view = QStringLiteral("見積構成比");
    const Sheet r(write(s, false, false, QStringLiteral("r.xlsx")), QStringLiteral("躯体"));
    EXPECT_TRUE(r.formula(QStringLiteral("G13")).isEmpty());
    EXPECT_DOUBLE_EQ(r.cached(QStringLiteral("G13")), 95.2381);  // 360 / 378 * 100

    // 40 lines on a heading's sheet: the heading and 34 lines on page 1,
    // the other 6 lines and 28 blank rows on page 2.
    Summary longer;
    longer.categories(1);
    const tree::NodeId q = longer.add(NoNode, QStringLiteral("外構"), {40});
    for (int i = 1; i <= 40; ++i)
        longer.add(q, QStringLiteral("植栽%1").arg(i), {1});
    const Sheet l(write(longer, false, false, QStringLiteral("l.xlsx")), QStringLiteral("外構"));
    EXPECT_EQ(l.pageStarts(), std::vector<int>{40});
    EXPECT_EQ(l.lastRow(), 5 + 40 + 28);
}

// One sheet for every group: the top-level rows, blank rows to the page's
// 33rd row (its 34th is the next group's separator), then separator, heading and
// lines of each further group with no blank rows between them. Three of
// fifty category columns stay, the column after them is gone.
TEST_F(CategoryBookTest, ContinuousSheetAndCutColumns)
{
    Summary s;
    s.categories(3);
    const tree::NodeId a = s.add(NoNode, QStringLiteral("躯体"), {30, 0, 0});
    const tree::NodeId b = s.add(NoNode, QStringLiteral("外構"), {0, 0, 7});
    s.add(a, QStringLiteral("型枠"), {30, 0, 0});
    s.add(b, QStringLiteral("植栽"), {0, 0, 7});
    const QString book = write(s, false, true);
    EXPECT_EQ(sheetNames(book), QStringList{QStringLiteral("内訳一覧")});
    const Sheet l(book, QStringLiteral("内訳一覧"));
    EXPECT_EQ(l.items(5, 6), (QStringList{"躯体", "外構"}));
    EXPECT_EQ(l.items(7, 37), QStringList(31, QString()));
    EXPECT_EQ(l.text(QStringLiteral("A38")), QStringLiteral("9999999999"));
    EXPECT_EQ(l.items(38, 43), (QStringList{"", "躯体", "型枠", "", "外構", "植栽"}));
    EXPECT_EQ(l.lastRow(), 43);
    EXPECT_EQ(l.text(QStringLiteral("I4")), QStringLiteral("分類3"));
    EXPECT_FALSE(l.hasValue(QStringLiteral("J4")));
    EXPECT_DOUBLE_EQ(l.cached(QStringLiteral("I43")), 7);
    EXPECT_EQ(l.text(QStringLiteral("E4")), QStringLiteral("見積数量"));
    EXPECT_EQ(l.text(QStringLiteral("C1")), QStringLiteral("駅前改修"));
}

// From the top: every row in tree order on "内訳一覧", plain values only;
// the budget side in "実行金額"; a mode the book does not know leaves the
// category cells empty; a summary without categories keeps columns A-F.
TEST_F(CategoryBookTest, FromTopAndBadInput)
{
    Summary s;
    s.categories(2);
    const tree::NodeId a = s.add(NoNode, QStringLiteral("躯体"), {30, 5}, {20, 4});
    s.add(a, QStringLiteral("型枠"), {30, 5}, {20, 4});
    s.add(a, QStringLiteral("[小　　　計]"), {30, 5}, {20, 4}, QStringLiteral("小計"));
    s.view = QStringLiteral("実行金額");
    const QString book = write(s, true);
    EXPECT_EQ(sheetNames(book), QStringList{QStringLiteral("内訳一覧")});
    const Sheet t(book, QStringLiteral("内訳一覧"));
    EXPECT_EQ(t.items(5, 7), (QStringList{"躯体", "型枠", "[小　　　計]"}));
    EXPECT_EQ(t.lastRow(), 7);
    EXPECT_TRUE(t.formula(QStringLiteral("G7")).isEmpty());
    EXPECT_DOUBLE_EQ(t.cached(QStringLiteral("G7")), 20);
    EXPECT_EQ(t.text(QStringLiteral("E4")), QStringLiteral("実行数量"));

    s.view = QStringLiteral("不明");
    const Sheet u(write(s, true, true, QStringLiteral("u.xlsx")), QStringLiteral("内訳一覧"));
    EXPECT_EQ(u.text(QStringLiteral("B6")), QStringLiteral("型枠"));
    EXPECT_FALSE(u.hasValue(QStringLiteral("G6")));
    EXPECT_FALSE(u.hasValue(QStringLiteral("H6")));
    EXPECT_DOUBLE_EQ(u.cached(QStringLiteral("E6")), 1);

    Summary none;
    none.add(NoNode, QStringLiteral("空行"));
    const QString nb = write(none, false, true, QStringLiteral("n.xlsx"));
    const Sheet n(nb, QStringLiteral("内訳一覧"));
    ASSERT_TRUE(n.found());
    EXPECT_EQ(n.text(QStringLiteral("B5")), QStringLiteral("空行"));
    EXPECT_EQ(n.text(QStringLiteral("F4")), QStringLiteral("単位"));
    EXPECT_FALSE(n.hasValue(QStringLiteral("G4")));

    // No rows at all, by heading: still a sheet with the header, a book a
    // spreadsheet program opens.
    Summary empty;
    const QString eb = write(empty, false, true, QStringLiteral("e.xlsx"));
    EXPECT_EQ(sheetNames(eb), QStringList{QStringLiteral("内訳一覧")});

    // A missing template: one message, nothing written.
    settings::SetPrintFolder(dir.filePath(QStringLiteral("nowhere")) + QLatin1Char('/'));
    const QString missing = dir.filePath(QStringLiteral("m.xlsx"));
    const tplprint::CategoryTable table = s.table();
    EXPECT_FALSE(catbook::WriteCategoryBook(nullptr, table, true, missing));
    EXPECT_EQ(shown.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(missing));
}

// The cells of each row kind by heading: a closing row first in its group
// and a subtotal right after a subtotal keep plain figures, the others sum
// in the link colour; closing rows indented 22, a child by its level; the
// link id in column A; a fractional quantity in the decimal format, a whole
// one in the plain format, a zero one left as the cleared 0. From the top
// a parent's texts are bold and every figure is plain.
TEST_F(CategoryBookTest, RowKindsAndTheirCells)
{
    Summary s;
    s.categories(1);
    const tree::NodeId p = s.add(NoNode, QStringLiteral("躯体"), {90});
    const tree::NodeId first = s.add(p, QStringLiteral("[小　　　計]"), {0}, {}, QStringLiteral("小計"));
    const tree::NodeId a = s.add(p, QStringLiteral("a"), {40});
    s.add(p, QStringLiteral("[小　　　計]"), {40}, {}, QStringLiteral("小計"));
    s.add(p, QStringLiteral("[小　　　計]"), {40}, {}, QStringLiteral("小計"));
    s.add(p, QStringLiteral("b"), {50});
    s.add(p, QStringLiteral("[合　　　計]"), {90}, {}, QStringLiteral("合計"));
    s.tree.Data(a).R_M_SU = Money();
    s.tree.Data(first).R_M_SU_M = Money::fromInt(2);
    const QString book = write(s, false, false);
    const Sheet g(book, QStringLiteral("躯体"));
    ASSERT_TRUE(g.found());
    const QString link = g.look(QStringLiteral("G8")).color;
    EXPECT_FALSE(link.isEmpty());
    struct Row {
        int row;
        const char *item;
        const char *formula;  // "" plain
        double value;
        int indent;
    };
    const Row rows[] = {
        {6, "[小　　　計]", "", 0, 22},
        {7, "a", "", 40, 1},
        {8, "[小　　　計]", "SUM(G7:G7)", 40, 22},
        {9, "[小　　　計]", "", 40, 22},
        {10, "b", "", 50, 1},
        {11, "[合　　　計]", "SUM(G6:G10)-SUMIF(B6:B10,\"=[小　　　計]\",G6:G10)", 90, 22},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE("row " + std::to_string(r.row));
        const QString G = QStringLiteral("G%1").arg(r.row);
        const QString B = QStringLiteral("B%1").arg(r.row);
        EXPECT_EQ(g.text(B), QString::fromUtf8(r.item));
        EXPECT_EQ(g.formula(G), QString::fromUtf8(r.formula));
        EXPECT_DOUBLE_EQ(g.cached(G), r.value);
        EXPECT_EQ(g.look(G).color == link, *r.formula != 0);
        EXPECT_EQ(g.look(B).indent, r.indent);
        EXPECT_FALSE(g.look(B).bold);
        EXPECT_EQ(g.text(QStringLiteral("A%1").arg(r.row)), QStringLiteral("L%1").arg(r.row - 5));
    }
    EXPECT_TRUE(g.look(QStringLiteral("B5")).bold);  // the heading row
    EXPECT_EQ(g.look(QStringLiteral("D6")).format, QStringLiteral("#,##0"));     // 2
    EXPECT_EQ(g.look(QStringLiteral("D7")).format, QStringLiteral("#,##0.00"));  // 2.5
    EXPECT_DOUBLE_EQ(g.cached(QStringLiteral("E7")), 0);                          // a zero quantity
    EXPECT_NE(g.look(QStringLiteral("E7")).format, QStringLiteral("#,##0"));

    const Sheet t(write(s, true, false, QStringLiteral("t.xlsx")), QStringLiteral("内訳一覧"));
    EXPECT_TRUE(t.look(QStringLiteral("B5")).bold);
    EXPECT_TRUE(t.look(QStringLiteral("C5")).bold);
    EXPECT_FALSE(t.look(QStringLiteral("B7")).bold);
    EXPECT_EQ(t.look(QStringLiteral("B7")).indent, 1);
    EXPECT_TRUE(t.formula(QStringLiteral("G11")).isEmpty());
    EXPECT_DOUBLE_EQ(t.cached(QStringLiteral("G11")), 90);

    // Every row is a copy of the first: a top-level row after a first row
    // that is a subtotal does not take the subtotal's indent.
    Summary lead;
    lead.categories(1);
    lead.add(NoNode, QStringLiteral("[小　　　計]"), {0}, {}, QStringLiteral("小計"));
    lead.add(NoNode, QStringLiteral("諸経費"), {5});
    for (const bool fromTop : {true, false}) {
        SCOPED_TRACE(fromTop ? "from the top" : "by heading");
        const Sheet l(write(lead, fromTop, true, QStringLiteral("lead.xlsx")), QStringLiteral("内訳一覧"));
        EXPECT_EQ(l.look(QStringLiteral("B5")).indent, 22);
        EXPECT_EQ(l.text(QStringLiteral("B6")), QStringLiteral("諸経費"));
        EXPECT_EQ(l.look(QStringLiteral("B6")).indent, 0);
    }
}

// ---- LibreOffice ----

// Books by heading in both sheet modes, recalculated by LibreOffice, show
// the figures the program cached; 80 rows from the top print on as many
// pages as 34 rows a page give, one page wide, with the header on each.
TEST_F(CategoryBookTest, RecalculatedAndPrintedByLibreOffice)
{
    Summary s;
    s.categories(12);
    const tree::NodeId p = s.add(NoNode, QStringLiteral("躯体"), std::vector<qint64>(12, 90));
    for (int i = 1; i <= 2; ++i)
        s.add(p, QStringLiteral("a%1").arg(i), std::vector<qint64>(12, 10 * i));
    s.add(p, QStringLiteral("[小　　　計]"), std::vector<qint64>(12, 30), {}, QStringLiteral("小計"));
    s.add(p, QStringLiteral("b"), std::vector<qint64>(12, 60));
    s.add(p, QStringLiteral("[合　　　計]"), std::vector<qint64>(12, 90), {}, QStringLiteral("合計"));
    const QString perSheet = write(s, false, false, QStringLiteral("k1.xlsx"));
    const QString oneSheet = write(s, false, true, QStringLiteral("k2.xlsx"));
    const QString outDir = dir.filePath(QStringLiteral("lo"));
    QDir().mkpath(outDir);
    ASSERT_TRUE(throughLibreOffice({perSheet, oneSheet}, outDir));
    const struct {
        QString book, sheet;
        int subtotalRow, totalRow;
    } checks[] = {{perSheet, QStringLiteral("躯体"), 8, 10}, {oneSheet, QStringLiteral("内訳一覧"), 42, 44}};
    for (const auto &c : checks) {
        SCOPED_TRACE(c.book.toStdString());
        const Sheet before(c.book, c.sheet);
        const Sheet after(QDir(outDir).filePath(QFileInfo(c.book).fileName()), c.sheet);
        ASSERT_TRUE(after.found());
        for (int col = 6; col < 6 + 12; ++col)
            for (int row : {c.subtotalRow, c.totalRow}) {
                const QString ref = xlsx::CellName(col, row - 1);
                EXPECT_FALSE(before.formula(ref).isEmpty()) << ref.toStdString();
                EXPECT_DOUBLE_EQ(after.cached(ref), before.cached(ref)) << ref.toStdString();
            }
        EXPECT_DOUBLE_EQ(after.cached(xlsx::CellName(6, c.subtotalRow - 1)), 30);
        EXPECT_DOUBLE_EQ(after.cached(xlsx::CellName(6, c.totalRow - 1)), 90);
    }

    // Rows for three printed pages: 80 rows, 34 a page (the page set-up
    // holds the four header rows and a heading row with 34 lines of 13.2
    // points, not 36 rows).
    const double printable = 210.0 / 25.4 * 72 - 2 * 10.0 / 25.4 * 72;  // A4 across, margins 10 mm
    const double header = 20 + 14 + 12 + 28;
    ASSERT_GE(printable - header, 35 * 13.2);
    ASSERT_LT(printable - header, 36 * 13.2);
    Summary big;
    big.categories(24);
    big.flat(80, 24);
    const QString book = write(big, true, true, QStringLiteral("big.xlsx"));
    EXPECT_EQ(Sheet(book, QStringLiteral("内訳一覧")).pageStarts(), (std::vector<int>{39, 73}));
    const QString pdf = dir.filePath(QStringLiteral("big.pdf"));
    ASSERT_TRUE(xls_job::MakePdf(book, pdf));
    EXPECT_EQ(report::PdfPageCount(pdf), 3);
    // A sheet a group: the top-level rows filled to 34 rows, the heading's
    // sheet to its heading and 34 rows: a printed page each.
    const QString groups = dir.filePath(QStringLiteral("groups.pdf"));
    ASSERT_TRUE(xls_job::MakePdf(perSheet, groups));
    EXPECT_EQ(report::PdfPageCount(groups), 2);
}

// The printed pages at the two ends of the fit-to-width scale: with three
// categories the sheet prints at full size, with fifty at the smallest
// scale; either way a page holds the header and 34 lines (a heading's own
// sheet its heading row besides), never one shrunk page nor a page split.
TEST_F(CategoryBookTest, PrintedPagesAtEveryScale)
{
    struct Case {
        int categories;
        bool fromTop;
        int lines;
        int pages;  // of the lines' sheet
    };
    const Case cases[] = {
        {3, true, 80, 3},   {3, false, 40, 2},  {3, true, 34, 1},  {3, false, 34, 1},
        {50, true, 80, 3},  {50, false, 69, 3}, {50, true, 35, 2},
    };
    int k = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.categories) + (c.fromTop ? " from the top, " : " a heading's sheet, ") +
                     std::to_string(c.lines) + " lines");
        Summary s;
        s.categories(c.categories);
        if (c.fromTop) {
            s.flat(c.lines, c.categories);
        } else {
            const tree::NodeId p = s.add(NoNode, QStringLiteral("外構"), std::vector<qint64>(size_t(c.categories), 1));
            for (int i = 1; i <= c.lines; ++i)
                s.add(p, QStringLiteral("植栽%1").arg(i), std::vector<qint64>(size_t(c.categories), 1));
        }
        const QString book = write(s, c.fromTop, false, QStringLiteral("p%1.xlsx").arg(k));
        const QString pdf = dir.filePath(QStringLiteral("p%1.pdf").arg(k++));
        ASSERT_TRUE(xls_job::MakePdf(book, pdf));
        // by heading the top-level row's page comes first
        EXPECT_EQ(report::PdfPageCount(pdf), c.pages + (c.fromTop ? 0 : 1));
    }
}

}  // namespace
