// The invoice workbook in the user's template: the line formulas across the
// cover and the list sheet, the heading links, the blocks of the three
// printed-level modes, the refusals, read back from the written file; the
// book recalculated by LibreOffice gives the figures it was written with,
// and the sample template's list prints page by page.
#include "output/workbook/xls_m.h"

#include "output/workbook/template_book.h"
#include "tests/output/print/invoice_fixture.h"
#include "tests/output/workbook/book_fixture.h"

#include "platform/report/report.h"
#include "platform/xlsx/xlsx.h"

#include <QFileInfo>
#include <QProcess>

namespace {

using namespace book_test;

// A template laid out as the worked examples: on "内訳" the header in rows
// 1-4 and the detail row 6 (DSR 5) with B number, C item, E quantity,
// G unit price, H amount, J list price, K rate; column A left to the
// markers. The cover holds header variables and, with `coverDetail`, the
// detail row 12 (rows 12-21 with 10 lines a page).
void makeTemplate(const QString &path, bool coverDetail, bool breakdown = true)
{
    const struct {
        int col;
        const char *var;
    } detail[] = {{1, "**NO"},    {2, "**KOMOKU"},    {3, "**KIKAKU"}, {4, "**S_SU"}, {5, "**TANI"},
                  {6, "**S_TANKA"}, {7, "**S_KINGAKU"}, {8, "**BIKOU"},  {9, "**TEIKA"}, {10, "**NEBIKI_RITSU"}};
    xlsx::TXlsx b;
    b.NewBook(path);
    b.RenameSheet(0, QStringLiteral("表紙"));
    b.Pos(1, 1).PutStr(QStringLiteral("**S_NO"));
    b.Pos(1, 2).PutStr(QStringLiteral("**KOKYAKU"));
    b.Pos(1, 3).PutStr(QStringLiteral("**S_TOTAL"));
    b.Pos(2, 3).PutStr(QStringLiteral("**S_KISEIKYU"));
    // the cover's totals, linked by the closing lines
    const char *const totals[] = {"**S_KOJI_KEI", "**S_H_FUKURIHI", "**S_KEI", "**S_KEI_TAX",
                                  "**S_TAX",      "**S_KEI_KOMI",   "**UCHIKIN"};
    for (int i = 0; i < 7; ++i)
        b.Pos(1 + i, 4).PutStr(QString::fromLatin1(totals[i]));
    if (coverDetail)
        for (const auto &d : detail)
            b.Pos(d.col, 11).PutStr(QString::fromLatin1(d.var));
    if (breakdown) {
        b.SetSheetNo(b.AddSheet(QStringLiteral("内訳")));
        b.Pos(1, 0).PutStr(QStringLiteral("**MIDASHI"));
        b.Pos(1, 1).PutStr(QStringLiteral("**S_NO"));
        b.Pos(1, 2).PutStr(QStringLiteral("**KOKYAKU"));
        for (const auto &d : detail)
            b.Pos(d.col, 5).PutStr(QString::fromLatin1(d.var));
    }
    b.CloseTemplate();
}

class InvoiceBookTest : public InvoiceFixture, protected BookFiles {
protected:
    void SetUpLines() override
    {
        invoice();
        Lines();
    }
    virtual void Lines() {}
    void row(int id, int parent, int level, const std::map<std::string, std::string> &values)
    {
        exec(lineRowSql(QStringLiteral("T_SEIKYU_SUB"), QStringLiteral("S_"), sid, 1, id, parent, level, values));
    }
    void SetUp() override
    {
        InvoiceFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        makeTemplate(tpl, true);
        setFormat({{"XLS_PATH1", tpl}, {"RECORD_SU1", 10}, {"RECORD_SU2", 30}, {"FUNC_FLG", QStringLiteral("○")},
                   {"DTL_ON_HYOSHI_FLG", QVariant()}, {"DTL_NOT_KAIPAGE_FLG", QVariant()},
                   {"HIDE_CHILD_PRINT_FLG", QStringLiteral("○")}, {"TANKA_FLG", QVariant()}});
    }
    // The workbook through the job as the editor runs it; true when written.
    bool write()
    {
        return xls_job::Run(nullptr, QStringLiteral("請求書"), out, [this](TF_xls_m &job) { job.A_SEIKYU(*d); });
    }
};

// Twelve top-level lines with ten on the cover: the rest, a subtotal, a
// total and an expense on the preceding line go onto "内訳一覧".
class WorkedInvoiceTest : public InvoiceBookTest {
protected:
    void Lines() override
    {
        // a heading whose amount is carried up from its one child
        row(1, 0, 0, {{"KOMOKU_NAME", "'A''棟'"}, {"TENKI_KUBUN", "'金額'"}, {"CHILD_COUNT", "1"}, {"S_SU", "2"},
                      {"S_TANKA", "150"}, {"S_KEI", "300"}, {"TANKA_MARUME", "0"}});
        row(2, 0, 0, {{"KOMOKU_NAME", "'塗料'"}, {"S_SU", "2"}, {"TEIKA", "200"}, {"NEBIKI_RITSU", "50"},
                      {"S_TANKA", "100"}, {"S_KEI", "200"}});
        row(3, 0, 0, {{"KOMOKU_NAME", "'割増'"}, {"S_SU", "2"}, {"TANI", "'％'"}, {"S_TANKA", "100"}, {"S_KEI", "2"}});
        for (int i = 4; i <= 11; ++i)
            row(i, 0, 0, {{"KOMOKU_NAME", "'材料'"}, {"S_SU", "2"}, {"S_TANKA", "100"}, {"S_KEI", "200"}});
        row(12, 0, 0, {{"KOMOKU_NAME", "'[小　　　計]'"}, {"KUBUN_FLG", "'小計'"}, {"S_SYOKEI", "2102"}});
        row(13, 0, 0, {{"KOMOKU_NAME", "'[合　　　計]'"}, {"KUBUN_FLG", "'合計'"}, {"S_SYOKEI", "2102"}});
        // a rounding unit of 0 rounds to whole yen
        row(14, 0, 0, {{"KOMOKU_NAME", "'諸経費'"}, {"KUBUN_FLG", "'経費(直前)'"}, {"KEIHI_RITSU", "5"},
                       {"KEIHI_MARUME", "0"}, {"KEIHI_HASU_SYORI", "'四捨五入'"}, {"S_KEI", "105"}});
        row(20, 1, 1, {{"KOMOKU_NAME", "'柱'"}, {"S_SU", "3"}, {"S_TANKA", "100"}, {"S_KEI", "300"}});
    }
};

TEST_F(WorkedInvoiceTest, LineFormulasAcrossTheCoverAndTheListRecalculateToTheCachedFigures)
{
    setFormat({{"DTL_ON_HYOSHI_FLG", QStringLiteral("○")}});
    d->Lines().SetFilter(QStringLiteral("NODE_LEVEL = 1"));
    d->Lines().SetFiltered(true);
    ASSERT_TRUE(write()) << shown.join('\n').toStdString();
    EXPECT_EQ(sheetNames(out), (QStringList{"表紙", "内訳一覧", "A'棟"}));

    const StoredSheet cover(out, QStringLiteral("表紙")), list(out, QStringLiteral("内訳一覧")),
        child(out, QStringLiteral("A'棟"));
    const struct {
        const StoredSheet &sheet;
        const char *cell;
        const char *formula;
        double cached;
    } cases[] = {
        {cover, "G12", "IF(AND(E12<>0,E12<>1),ROUNDDOWN(H12/E12,0),\"\")", 150},
        // the heading's amount: its block's total, the quote doubled
        {cover, "H12",
         "SUM('A''棟'!H6:H35)-SUMIF('A''棟'!C6:C35,\"=[小　　　計]\",'A''棟'!H6:H35)"
         "-SUMIF('A''棟'!C6:C35,\"=[合　　　計]\",'A''棟'!H6:H35)",
         300},
        {cover, "G13", "TRUNC(J13*K13/100)", 100},
        {cover, "H13", "TRUNC(E13*G13)", 200},
        {cover, "H14", "TRUNC(E14*G14/100)", 2},
        {list, "H6", "TRUNC(E6*G6)", 200},
        {list, "H7", "SUM('表紙'!H12:H21)+SUM(H6:H6)", 2102},
        // the total's range began on the cover too: both parts, subtotals out
        {list, "H8",
         "SUM('表紙'!H12:H21)-SUMIF('表紙'!C12:C21,\"=[小　　　計]\",'表紙'!H12:H21)"
         "+SUM(H6:H7)-SUMIF(C6:C7,\"=[小　　　計]\",H6:H7)",
         2102},
        {list, "H9", "ROUND(H7*5/100/1,0)*1", 105},
        {child, "H6", "TRUNC(E6*G6)", 300},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(c.sheet.formula(QString::fromLatin1(c.cell)), QString::fromUtf8(c.formula));
        EXPECT_DOUBLE_EQ(c.sheet.cached(QString::fromLatin1(c.cell)), c.cached);
    }
    // the page header linked to the cover, the cover's values
    EXPECT_EQ(list.formula("B2"), QStringLiteral("IF('表紙'!B2=\"\",\"\",'表紙'!B2)"));
    xlsx::TXlsx b;
    b.ReadBook(out);
    b.SetSheetNo(0);
    EXPECT_EQ(b.Pos(1, 1).GetStr(), QStringLiteral("S-7"));
    EXPECT_EQ(b.Pos(1, 2).GetStr(), QStringLiteral("甲\u3000様"));
    EXPECT_EQ(b.Pos(0, 11).GetStr(), sid(1001));  // the line's key
    b.CloseBook();
    // the editor's filter is back
    EXPECT_EQ(d->Lines().Filter(), QStringLiteral("NODE_LEVEL = 1"));
    EXPECT_TRUE(d->Lines().Filtered());

    // LibreOffice arrives at every cached amount and unit price
    const QString again = recalculated(dir, out);
    ASSERT_FALSE(again.isEmpty());
    const int compared = compareRecalculated(out, again, [](int, int c, int r) -> std::optional<double> {
        if (r >= 40 || (c != 6 && c != 7))
            return std::nullopt;
        return 1e-6;
    });
    EXPECT_GE(compared, 12);
}

// An expense line of a kind of its own sums its section like one of the
// subtotal's, and a section that began on the cover with both parts, as the
// estimate's does.
class OtherExpenseKindTest : public InvoiceBookTest {
protected:
    void Lines() override
    {
        for (int i = 1; i <= 12; ++i)
            row(i, 0, 0, {{"KOMOKU_NAME", "'材料'"}, {"S_SU", "1"}, {"S_TANKA", "100"}, {"S_KEI", "100"}});
        row(13, 0, 0, {{"KOMOKU_NAME", "'諸経費'"}, {"KUBUN_FLG", "'経費'"}, {"KEIHI_RITSU", "10"},
                       {"KEIHI_MARUME", "1"}, {"S_KEI", "0"}});
    }
};

TEST_F(OtherExpenseKindTest, SumsTheCoverPartToo)
{
    setFormat({{"DTL_ON_HYOSHI_FLG", QStringLiteral("○")}});
    ASSERT_TRUE(write()) << shown.join('\n').toStdString();
    const StoredSheet list(out, QStringLiteral("内訳一覧"));
    EXPECT_EQ(list.formula("H8"),
              QStringLiteral("ROUND((SUM('表紙'!H12:H21)-SUMIF('表紙'!C12:C21,\"=[小　　　計]\",'表紙'!H12:H21)"
                             "+SUM(H6:H7)-SUMIF(C6:C7,\"=[小　　　計]\",H6:H7))*10/100/1,0)*1"));
}

// An expense on the preceding line that opens a block has no line above it
// in its block: it keeps its stored amount, as the estimate's does.
class InvoiceBlockOpeningExpenseTest : public InvoiceBookTest {
protected:
    void Lines() override
    {
        row(1, 0, 0, {{"KOMOKU_NAME", "'足場'"}, {"S_SU", "2"}, {"S_TANKA", "1000"}, {"S_KEI", "2000"}});
        row(2, 0, 0, {{"KOMOKU_NAME", "'乙棟'"}, {"CHILD_COUNT", "2"}, {"S_SU", "1"}, {"S_KEI", "1105"}});
        row(3, 2, 1, {{"KOMOKU_NAME", "'諸経費'"}, {"KUBUN_FLG", "'経費(直前)'"}, {"KEIHI_RITSU", "5"},
                      {"KEIHI_MARUME", "1"}, {"S_KEI", "105"}});
        row(4, 2, 1, {{"KOMOKU_NAME", "'屋根'"}, {"S_SU", "2"}, {"S_TANKA", "500"}, {"S_KEI", "1000"}});
    }
};

TEST_F(InvoiceBlockOpeningExpenseTest, KeepsItsAmount)
{
    ASSERT_TRUE(write()) << shown.join('\n').toStdString();
    const StoredSheet child(out, QStringLiteral("乙棟"));
    ASSERT_TRUE(child.found());
    EXPECT_EQ(child.formula("H6"), QString());
    EXPECT_DOUBLE_EQ(child.cached("H6"), 105);
    EXPECT_EQ(child.formula("H7"), QStringLiteral("TRUNC(E7*G7)"));
}

// Blocks by the printed-level mode, with the first heading hiding its
// children: sheets, and under "●" no line on the cover that goes away.
class HiddenLevelsTest : public InvoiceBookTest {
protected:
    void Lines() override
    {
        row(1, 0, 0, {{"KOMOKU_NAME", "'甲棟'"}, {"HIDE_CHILD_FLG", "'○'"}, {"CHILD_COUNT", "1"}, {"S_KEI", "100"}});
        row(2, 1, 1, {{"KOMOKU_NAME", "'基礎'"}, {"S_SU", "1"}, {"S_TANKA", "100"}, {"S_KEI", "100"}});
        row(3, 0, 0, {{"KOMOKU_NAME", "'乙棟'"}, {"CHILD_COUNT", "1"}, {"S_KEI", "50"}});
        row(4, 3, 1, {{"KOMOKU_NAME", "'屋根'"}, {"S_SU", "1"}, {"S_TANKA", "50"}, {"S_KEI", "50"}});
    }
};

TEST_F(HiddenLevelsTest, BlocksAndSheetsByMode)
{
    const struct {
        QVariant mode;
        QStringList sheets;
    } cases[] = {
        // the two top-level lines stay on the cover
        {QVariant(), {"表紙", "乙棟"}},
        {QStringLiteral("○"), {"表紙", "甲棟", "乙棟"}},
        {QStringLiteral("●"), {"甲棟"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode.toString().toStdString());
        // the lines would start on the cover
        setFormat({{"HIDE_CHILD_PRINT_FLG", c.mode}, {"DTL_ON_HYOSHI_FLG", QStringLiteral("○")}});
        ASSERT_TRUE(write()) << shown.join('\n').toStdString();
        EXPECT_EQ(sheetNames(out), c.sheets);
    }
    // "●": the hidden block's line stands on its own sheet, its header plain
    xlsx::TXlsx b;
    b.ReadBook(out);
    b.SetSheetNo(0);
    EXPECT_EQ(b.Pos(0, 5).GetStr(), sid(1002));
    EXPECT_EQ(b.Pos(2, 5).GetStr(), QStringLiteral("基礎"));
    EXPECT_EQ(b.Pos(1, 1).GetStr(), QStringLiteral("S-7"));
    EXPECT_FALSE(b.Pos(1, 1).HasFormula());
    b.CloseBook();
}

TEST_F(HiddenLevelsTest, TemplatesThatCannotTakeTheInvoiceWriteNothing)
{
    const struct {
        bool coverDetail, breakdown;
        QString message;
    } cases[] = {
        {false, true, tplbook::TemplateBook::NoCoverDetailText},
        {true, false, QStringLiteral("内訳")},
    };
    setFormat({{"DTL_ON_HYOSHI_FLG", QStringLiteral("○")}});
    for (const auto &c : cases) {
        makeTemplate(tpl, c.coverDetail, c.breakdown);
        QFile::remove(out);
        shown.clear();
        EXPECT_FALSE(write());
        EXPECT_FALSE(QFileInfo::exists(out));
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].contains(c.message)) << shown[0].toStdString();
    }
}

struct ClosingRowCase {
    const char *cell;
    const char *label;
    const char *formula;  // in formula mode; "" a value
    double value;
};
struct CoverCase {
    const char *cell;
    const char *formula;
    double value;
};

// One sheet per heading, 20 rows a page: each heading's sheet is filled to
// the end of its page.
class PageFillTest : public InvoiceBookTest {
protected:
    void Lines() override
    {
        const int counts[] = {5, 20, 23};
        int id = 100;
        for (int h = 0; h < 3; ++h) {
            row(h + 1, 0, 0, {{"KOMOKU_NAME", "'見出し" + std::to_string(h + 1) + "'"},
                              {"CHILD_COUNT", std::to_string(counts[h])}, {"S_KEI", "0"}});
            for (int i = 0; i < counts[h]; ++i) {
                std::map<std::string, std::string> v{{"KOMOKU_NAME", "'材料'"}, {"S_SU", "1"}, {"S_TANKA", "10"},
                                                     {"S_KEI", "10"}};
                row(++id, h + 1, 1, v);
            }
        }
    }
};

TEST_F(PageFillTest, HeadingSheetsEndAtAPageEnd)
{
    setFormat({{"RECORD_SU2", 20}});
    ASSERT_TRUE(write()) << shown.join('\n').toStdString();
    // lines plus filled rows from the detail row 6 on: 5+15, 20, 23+17
    const struct {
        const char *sheet;
        int lastRow;
    } cases[] = {{"見出し1", 25}, {"見出し2", 25}, {"見出し3", 45}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sheet);
        EXPECT_EQ(StoredSheet(out, QString::fromUtf8(c.sheet)).lastRow(), c.lastRow);
    }
}

// The continuous list, 20 rows a page: 27 top-level rows are filled with 12
// (the next block's separator ends the page), and the list that ends at
// row 47 with 13.
class ListFillTest : public InvoiceBookTest {
protected:
    void Lines() override
    {
        row(1, 0, 0, {{"KOMOKU_NAME", "'見出し'"}, {"CHILD_COUNT", "6"}, {"S_KEI", "60"}});
        for (int i = 2; i <= 27; ++i)
            row(i, 0, 0, {{"KOMOKU_NAME", "'材料'"}, {"S_SU", "1"}, {"S_TANKA", "10"}, {"S_KEI", "10"}});
        for (int i = 100; i < 106; ++i)
            row(i, 1, 1, {{"KOMOKU_NAME", "'柱'"}, {"S_SU", "1"}, {"S_TANKA", "10"}, {"S_KEI", "10"}});
    }
};

TEST_F(ListFillTest, TheListFillsItsPages)
{
    setFormat({{"RECORD_SU2", 20}, {"DTL_NOT_KAIPAGE_FLG", QStringLiteral("○")}, {"MIDASHI_B_FLG", QStringLiteral("○")}});
    ASSERT_TRUE(write()) << shown.join('\n').toStdString();
    xlsx::TXlsx b;
    b.ReadBook(out);
    b.SetSheetNo(b.SheetNo2(QStringLiteral("内訳一覧")));
    // detail row 6 (index 5): 27 rows, 12 filled, the separator at Y 39
    // and the heading below it
    EXPECT_EQ(b.Pos(0, 5 + 39).GetStr(), QStringLiteral("9999999999"));
    EXPECT_EQ(b.Pos(0, 5 + 40).GetStr(), QStringLiteral("-999999999"));
    EXPECT_EQ(b.Pos(2, 5 + 46).GetStr(), QStringLiteral("柱"));
    // filled rows carry no line's key in column A
    for (int y = 27; y < 60; y += y == 38 ? 9 : 1) {
        SCOPED_TRACE(y);
        EXPECT_EQ(b.Pos(0, 5 + y).GetStr(), QString());
    }
    b.CloseBook();
    // 47 rows and 13 filled: three full pages
    const StoredSheet list(out, QStringLiteral("内訳一覧"));
    EXPECT_EQ(list.lastRow(), 5 + 60);
    // the walk of the final pass goes on past the filled rows to the heading
    EXPECT_TRUE(fontOf(out, list, QStringLiteral("C%1").arg(6 + 40)).bold);
}

// Without advance payments the cover's "**UCHIKIN" shows 0, with formulas
// and without.
TEST_F(InvoiceBookTest, NoAdvancesShowZeroOnTheCover)
{
    for (const bool formulas : {true, false}) {
        SCOPED_TRACE(formulas);
        setFormat({{"FUNC_FLG", formulas ? QVariant(QStringLiteral("○")) : QVariant()}});
        ASSERT_TRUE(write()) << shown.join('\n').toStdString();
        const StoredSheet cover(out, QStringLiteral("表紙"));
        EXPECT_TRUE(cover.hasValue(QStringLiteral("H5")));
        EXPECT_DOUBLE_EQ(cover.cached(QStringLiteral("H5")), 0);
    }
}

// The closing lines of an invoice without tax in its prices: discount,
// welfare cost itemised (two insurances), total, tax, earlier invoices,
// total with tax, advance payments and the amount billed.
class ClosingInvoiceTest : public InvoiceBookTest {
protected:
    void Lines() override
    {
        for (int i = 1; i <= 3; ++i)
            row(i, 0, 0, {{"KOMOKU_NAME", "'材料'"}, {"S_SU", "2"}, {"S_TANKA", "500"}, {"S_KEI", "1000"}});
    }
    void SetUp() override
    {
        InvoiceBookTest::SetUp();
        setFormat({{"H_FUKURIHI_DTL_FLG", QStringLiteral("○")}, {"SU_FORMAT", QStringLiteral("#,##0")},
                   {"SU_DECIMAL_FORMAT", QStringLiteral("#,##0.0#")}});
        setHeader({{"TANKA_KUBUN", QStringLiteral("税抜")}, {"S_BE_NEBIKI", -200}, {"S_KOJI_KEI", 2800},
                   {"S_ROUMUHI", 10000}, {"KAIGO_STR", QStringLiteral("介護保険")}, {"KAIGO_K_RITSU", 100},
                   {"KAIGO_RITSU", 1}, {"S_H_FUKURIHI_KAIGO", 100}, {"ROSAI_STR", QStringLiteral("労災保険")},
                   {"ROSAI_K_RITSU", 80}, {"ROSAI_RITSU", 2.5}, {"S_H_FUKURIHI_ROSAI", 200},
                   {"S_H_FUKURIHI", 300}, {"S_KEI", 3100}, {"S_KEI_TAX", 310}, {"S_KISEIKYU_TAX", -100},
                   {"S_TAX", 210}, {"S_KISEIKYU", -1100}, {"S_KEI_KOMI", 2310}, {"UCHIKIN", -300},
                   {"SASHIHIKI", 2010}});
    }
    // Both modes: the closing rows of "内訳一覧" with their labels and the cover's
    // totals hold the figures given, as formulas (which LibreOffice, recalculating
    // the book, brings to the same figures) or as plain values.
    void expectBothModes(const std::vector<ClosingRowCase> &rows, const std::vector<CoverCase> &cover)
    {
        for (const bool formulas : {true, false}) {
            SCOPED_TRACE(formulas ? "formulas" : "values");
            setFormat({{"FUNC_FLG", formulas ? QVariant(QStringLiteral("○")) : QVariant()}});
            ASSERT_TRUE(write()) << shown.join('\n').toStdString();
            const StoredSheet list(out, QStringLiteral("内訳一覧")), front(out, QStringLiteral("表紙"));
            xlsx::TXlsx b;
            b.ReadBook(out);
            b.SetSheetNo(b.SheetNo2(QStringLiteral("内訳一覧")));
            for (const auto &r : rows) {
                SCOPED_TRACE(r.cell);
                const int row = QString::fromLatin1(r.cell).mid(1).toInt() - 1;
                EXPECT_EQ(b.Pos(0, row).GetStr(), QStringLiteral("9999999999"));
                EXPECT_EQ(b.Pos(2, row).GetStr(), QString::fromUtf8(r.label));
                EXPECT_EQ(list.formula(r.cell), formulas ? QString::fromUtf8(r.formula) : QString());
                EXPECT_DOUBLE_EQ(list.cached(r.cell), r.value);
            }
            b.CloseBook();
            for (const auto &c : cover) {
                SCOPED_TRACE(c.cell);
                EXPECT_EQ(front.formula(c.cell), formulas ? QString::fromUtf8(c.formula) : QString());
                EXPECT_DOUBLE_EQ(front.cached(c.cell), c.value);
            }
            if (!formulas)
                continue;
            // LibreOffice recalculating the book arrives at the same figures
            const QString again = recalculated(dir, out);
            ASSERT_FALSE(again.isEmpty());
            xlsx::TXlsx other;
            other.ReadBook(again);
            other.SetSheetNo(other.SheetNo2(QStringLiteral("内訳一覧")));
            for (const auto &r : rows) {
                SCOPED_TRACE(r.cell);
                EXPECT_NEAR(other.Pos(7, QString::fromLatin1(r.cell).mid(1).toInt() - 1).GetDouble(), r.value, 1e-6);
            }
            other.SetSheetNo(other.SheetNo2(QStringLiteral("表紙")));
            for (const auto &c : cover) {
                SCOPED_TRACE(c.cell);
                const QString ref = QString::fromLatin1(c.cell);
                EXPECT_NEAR(other.Pos(ref[0].unicode() - 'A', ref.mid(1).toInt() - 1).GetDouble(), c.value, 1e-6);
            }
            other.CloseBook();
        }
    }
};

TEST_F(ClosingInvoiceTest, FormulaAndValueModesShowTheProgramsFigures)
{
    // the amount column of the list, rows 6-21 (lines, then closing rows)
    const std::vector<ClosingRowCase> rows = {
        {"H9", "[値　　　引]", "", -200},
        // the line rows less their subtotals and totals
        {"H10", "[工　事　計]",
         "SUM(H6:H9)-SUMIF(C6:C9,\"=[小　　　計]\",H6:H9)-SUMIF(C6:C9,\"=[合　　　計]\",H6:H9)", 2800},
        {"H12", "介護保険", "TRUNC(100/100*E12/100*G12)", 100},
        {"H13", "労災保険", "TRUNC(80/100*E13/100*G13)", 200},
        {"H14", "[法定福利費]", "H12+H13", 300},
        {"H16", "[合　　　計]",
         "SUMIF(C6:C15,\"=[工　事　計]\",H6:H15)+SUMIF(C6:C15,\"=[法定福利費]\",H6:H15)", 3100},
        {"H17", "[消　費　税]", "", 310},
        {"H18", "[既請求金額]", "", -1100},
        {"H19", "[税込み合計]",
         "SUM(H6:H18)-SUMIF(C6:C18,\"=[小　　　計]\",H6:H18)-SUMIF(C6:C18,\"=[合　　　計]\",H6:H18)"
         "-SUMIF(C6:C18,\"=[工　事　計]\",H6:H18)-SUMIF(C6:C18,\"=[うち非課税]\",H6:H18)"
         "-SUMIF(C6:C18,\"=[法定福利費]\",H6:H18)",
         2310},
        {"H20", "[内　　　金]", "", -300},
        {"H21", "[御請求金額]", "'内訳一覧'!H19+'内訳一覧'!H20", 2010},
    };
    // the cover's totals (row 5): links to the closing rows
    const std::vector<CoverCase> cover = {
        {"B5", "'内訳一覧'!H10", 2800}, {"C5", "'内訳一覧'!H14", 300},      {"D5", "'内訳一覧'!H16", 3100},
        {"E5", "'内訳一覧'!H17", 310},  {"F5", "'内訳一覧'!H17-100", 210}, {"G5", "'内訳一覧'!H19", 2310},
        {"H5", "'内訳一覧'!H20", -300}, {"B4", "'内訳一覧'!H21", 2010},
    };
    expectBothModes(rows, cover);
}

// An earlier tax to add back keeps its operator in front of it in the
// cover's link, in both price kinds.
TEST_F(ClosingInvoiceTest, EarlierTaxCarriesItsOperator)
{
    const struct {
        const char *kubun;
        const char *cell;  // the cover link that carries the earlier tax
        const char *formula;
    } cases[] = {
        {"税抜", "F5", "'内訳一覧'!H17+5000"},
        {"税込", "E5", "'内訳一覧'!H11-5000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kubun);
        setHeader({{"TANKA_KUBUN", QString::fromUtf8(c.kubun)}, {"S_KISEIKYU_TAX", 5000}});
        if (QByteArray(c.kubun) == "税込")
            setHeader({{"S_BE_NEBIKI", QVariant()}, {"S_H_FUKURIHI", 0}});
        ASSERT_TRUE(write()) << shown.join('\n').toStdString();
        EXPECT_EQ(StoredSheet(out, QStringLiteral("表紙")).formula(c.cell), QString::fromUtf8(c.formula));
    }
}

// Prices with tax: the earlier invoice inside the total with tax, the tax
// as a formula over the book's cells less the earlier tax, the amount billed
// over the total and the advances; the cover's tax links carry their operator.
TEST_F(ClosingInvoiceTest, PricesWithTax)
{
    setFormat({{"H_FUKURIHI_DTL_FLG", QVariant()}});
    setHeader({{"TANKA_KUBUN", QStringLiteral("税込")}, {"TAX_PRINT", QStringLiteral("消費税出力")},
               {"S_BE_NEBIKI", QVariant()}, {"S_H_FUKURIHI", 0}, {"S_KISEIKYU", -1100}, {"S_KEI_KOMI", 1900},
               {"S_KEI_TAX", 272}, {"S_KISEIKYU_TAX", -100}, {"S_TAX", 172}, {"S_KEI", 1728}, {"UCHIKIN", -300},
               {"SASHIHIKI", 1600}});
    const std::vector<ClosingRowCase> rows = {
        {"H9", "[既請求金額]", "", -1100},
        {"H10", "[税込み合計]",
         "SUM(H6:H9)-SUMIF(C6:C9,\"=[小　　　計]\",H6:H9)-SUMIF(C6:C9,\"=[合　　　計]\",H6:H9)", 1900},
        {"H11", "[消　費　税]", "ROUNDDOWN(('内訳一覧'!H10-'内訳一覧'!H9)*10/100/(1+10/100), 0)-100", 172},
        {"H12", "[内　　　金]", "", -300},
        {"H13", "[御請求金額]", "'内訳一覧'!H10+'内訳一覧'!H12", 1600},
    };
    const std::vector<CoverCase> cover = {
        {"D5", "'内訳一覧'!H10-'内訳一覧'!H11", 1728}, {"E5", "'内訳一覧'!H11+100", 272},
        {"F5", "'内訳一覧'!H11", 172},                  {"G5", "'内訳一覧'!H10", 1900},
        {"H5", "'内訳一覧'!H12", -300},                 {"B4", "'内訳一覧'!H13", 1600},
    };
    expectBothModes(rows, cover);
}

// The shipped template: a list of 70 lines at 20 a page prints as four
// pages after the cover, page by page at its breaks; 80 lines with their
// closing lines as five, the amount billed on the last.
class LongInvoiceTest : public InvoiceBookTest {
protected:
    void Lines() override
    {
        for (int i = 1; i <= count; ++i)
            row(i, 0, 0, {{"KOMOKU_NAME", "'材料'"}, {"S_SU", "2"}, {"S_TANKA", "100"}, {"S_KEI", "200"}});
    }
    void SetUp() override
    {
        InvoiceBookTest::SetUp();
        setFormat({{"XLS_PATH1", QStringLiteral(QV_SAMPLE_DIR "/seikyu.xlsx")}, {"RECORD_SU2", 20},
                   {"DTL_NOT_KAIPAGE_FLG", QStringLiteral("○")}});
    }
    // The PDF of the written book: its page count and its last page's text.
    std::pair<int, QString> pdf()
    {
        const QString path = dir.filePath("out.pdf");
        if (!xls_job::MakePdf(out, path))
            return {0, shown.join('\n')};
        const int pages = report::PdfPageCount(path);
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(pages), QStringLiteral("-l"),
                                              QString::number(pages), path, QStringLiteral("-")});
        p.waitForFinished(60000);
        return {pages, QString::fromUtf8(p.readAllStandardOutput())};
    }
    int count = 70;
};

TEST_F(LongInvoiceTest, ListPrintsPageByPage)
{
    ASSERT_TRUE(write()) << shown.join('\n').toStdString();
    EXPECT_EQ(pdf().first, 1 + 4);
}

class ClosedLongInvoiceTest : public LongInvoiceTest {
protected:
    ClosedLongInvoiceTest() { count = 80; }
};

TEST_F(ClosedLongInvoiceTest, ClosingLinesGoOntoAFifthPage)
{
    setHeader({{"TANKA_KUBUN", QStringLiteral("税抜")}, {"S_KEI", 16000}, {"S_KEI_TAX", 1600}, {"S_TAX", 1600},
               {"S_KEI_KOMI", 17600}, {"UCHIKIN", -600}, {"SASHIHIKI", 17000}});
    ASSERT_TRUE(write()) << shown.join('\n').toStdString();
    const auto [pages, last] = pdf();
    EXPECT_EQ(pages, 1 + 5);
    EXPECT_TRUE(last.contains(QStringLiteral("[御請求金額]"))) << last.toStdString();
    EXPECT_TRUE(last.contains(QStringLiteral("17,000"))) << last.toStdString();
}

}  // namespace
