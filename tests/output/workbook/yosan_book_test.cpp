// The default execution-budget workbook on the fixed template, read back
// from the written file: the cover with its profit formulas on the fixed
// cells, sheet names from the headings, the line formulas by kind with
// their range starts, the page fill and page breaks, the tree as displayed,
// and books that LibreOffice recalculates and prints.
#include "output/workbook/xls_m.h"

#include "app/settings/main_settings.h"
#include "output/print/template_document.h"
#include "output/workbook/template_book.h"
#include "output/workbook/yosan_book.h"
#include "tests/output/print/budget_fixture.h"
#include "tests/output/workbook/book_fixture.h"

#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "platform/report/report.h"
#include "platform/xlsx/xlsx.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <map>

using namespace book_test;

class YosanBookTest : public BudgetFixture {
protected:
    void SetUp() override
    {
        BudgetFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        settings::SetPrintFolder(QStringLiteral(QV_PRINT_DIR) + QLatin1Char('/'));
        TMainSettings &s = settings::Current();
        saved = s;
        s.SHEET_NAME_NO = QStringLiteral("True");
        s.SHEET_NAME_KOMOKU = QStringLiteral("True");
        s.SHEET_NAME_KIKAKU = QStringLiteral("False");
        s.LINK_COLOR = 0xFF0000;
        header(QStringLiteral("KEI_HASU = '四捨五入'"));
    }
    void TearDown() override
    {
        settings::Current() = saved;
        BudgetFixture::TearDown();
    }
    // The columns of a line by its 1-based position in the fixture.
    void line(int n, const QString &assignments)
    {
        exec(QStringLiteral("UPDATE T_MITSUMORI_SUB SET %1 WHERE M_SUB_ID = '%2'")
                 .arg(assignments)
                 .arg(80000 + n, 10, 10, QLatin1Char('0')));
    }
    // Writes the loaded budget per heading (or as displayed); the book's path.
    QString write(bool oneSheet, bool asDisplayed = false, const QString &name = QStringLiteral("b.xlsx"))
    {
        settingsRow(oneSheet ? QStringLiteral("DF_KAI_PAGE_FLG = NULL") : QStringLiteral("DF_KAI_PAGE_FLG = '○'"));
        TF_xls_m job;
        job.CALL = QStringLiteral("実行予算書");
        job.OUT_FILE = dir.filePath(name);
        if (asDisplayed)
            job.A_YOSAN2(model, QStringLiteral("2024/03/10"));
        else
            job.A_YOSAN(model, QStringLiteral("2024/03/10"));
        return job.OUT_FILE;
    }

    QTemporaryDir dir;
    TMainSettings saved;
};

// ---- Sheet names ----

TEST(YosanSheetNames, HeadingNamesBySettingsCleanedAndCut)
{
    TMainSettings &s = settings::Current();
    const TMainSettings saved = s;
    s.SHEET_NAME_NO = QStringLiteral("True");
    s.SHEET_NAME_KOMOKU = QStringLiteral("True");
    s.SHEET_NAME_KIKAKU = QStringLiteral("False");
    const QString forty = QString(39, u'あ') + QStringLiteral("x");
    const QString pair = QStringLiteral("\U00020BB7");  // one character, two UTF-16 units
    const struct {
        QString no, name, spec, expected;
    } cases[] = {
        {QStringLiteral("3"), QStringLiteral("仮設工事"), QStringLiteral("足場"), QStringLiteral("3仮設工事")},
        {QString(), forty, QString(), QString(31, u'あ')},
        {QString(), QString(30, u'あ') + pair + QStringLiteral("いう"), QString(), QString(30, u'あ') + pair},
        {QStringLiteral("1"), QStringLiteral("仮設\t工事\r\n北\n棟"), QString(), QStringLiteral("1仮設工事北\n棟")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tplbook::HeadingSheetName(c.no, c.name, c.spec), c.expected) << c.name.toStdString();
    s.SHEET_NAME_NO = QStringLiteral("False");
    s.SHEET_NAME_KOMOKU = QStringLiteral("False");
    EXPECT_EQ(tplbook::HeadingSheetName(QStringLiteral("3"), QStringLiteral("仮設工事"), QString()), QString());
    s = saved;
}

TEST(YosanSheetNames, TakenRefusedAndEmptyNamesGetTheDefaultName)
{
    xlsx::TXlsx b;
    QTemporaryDir d;
    b.NewBook(d.filePath(QStringLiteral("n.xlsx")));
    b.RenameSheet(0, QStringLiteral("内訳"));
    EXPECT_TRUE(tplbook::AddBlockSheet(b, 0, QStringLiteral("3仮設工事"), false));
    EXPECT_EQ(b.SheetName(), QStringLiteral("3仮設工事"));
    for (const QString &name : {QStringLiteral("3仮設工事"), QStringLiteral("a[b]:c"), QString()}) {
        const int before = b.SheetCount();
        EXPECT_TRUE(tplbook::AddBlockSheet(b, 0, name, false));
        EXPECT_EQ(b.SheetCount(), before + 1);
        EXPECT_EQ(b.SheetNo(), before);
        EXPECT_NE(b.SheetName(), name);
        EXPECT_FALSE(b.SheetName().isEmpty());
    }
    // the continuous list goes on on its sheet
    EXPECT_FALSE(tplbook::AddBlockSheet(b, 0, QStringLiteral("3仮設工事"), true));
    EXPECT_EQ(b.SheetName(), QStringLiteral("3仮設工事"));
    EXPECT_TRUE(tplbook::AddBlockSheet(b, 0, QStringLiteral("A'棟"), false));
    EXPECT_EQ(b.SheetName(), QStringLiteral("A'棟"));
    EXPECT_EQ(xlsx::SheetPrefix(b.SheetName()), QStringLiteral("'A''棟'!"));
    b.Discard();
}

TEST_F(YosanBookTest, HeadingSheetsAreNamedFromTheirHeadings)
{
    std::vector<Line> ls = {{QStringLiteral("仮設工事"), 0}, {QStringLiteral("足場"), 1},
                            {QStringLiteral("仮設工事"), 0}, {QStringLiteral("養生"), 1},
                            {QStringLiteral("A''棟\t外壁"), 0}, {QStringLiteral("塗装"), 1}};
    lines(ls);
    line(1, QStringLiteral("KOMOKU_NO = '3'"));
    line(3, QStringLiteral("KOMOKU_NO = '3'"));
    load();
    const QString book = write(false);
    const QStringList names = sheetNames(book);
    ASSERT_EQ(names.size(), 5) << names.join(u',').toStdString();
    EXPECT_EQ(names[0], QStringLiteral("表紙"));
    EXPECT_EQ(names[1], QStringLiteral("内訳一覧"));
    EXPECT_EQ(names[2], QStringLiteral("3仮設工事"));
    EXPECT_NE(names[3], QStringLiteral("3仮設工事"));  // the same name again: the default name
    EXPECT_EQ(names[4], QStringLiteral("A'棟外壁"));
    EXPECT_FALSE(names.contains(QStringLiteral("内訳")));
    const QStringList shared = sharedStrings(book);
    const StoredSheet heading(book, names[4]);
    EXPECT_EQ(heading.text(QStringLiteral("B4"), shared), QStringLiteral("A'棟\t外壁"));
    EXPECT_EQ(heading.text(QStringLiteral("A4"), shared), QStringLiteral("9999999999"));
    EXPECT_EQ(heading.text(QStringLiteral("B5"), shared), QStringLiteral("塗装"));
}

// A line whose only order has other texts than the line keeps its place in
// its heading's sheet, with the order's figures, and gets no sheet of its own.
TEST_F(YosanBookTest, ALineWithItsOrderBelowItGetsNoSheet)
{
    lines({{QStringLiteral("仮設工事"), 0}, {QStringLiteral("足場"), 1}, {QStringLiteral("養生"), 1}});
    order(QStringLiteral("0000060001"), QStringLiteral("T-001"), QStringLiteral("H1"));
    orderLine(QStringLiteral("0000060001"), 61001, 2, QStringLiteral("くさび足場"), "2", "450", "900");
    load();
    const QString book = write(false);
    EXPECT_EQ(sheetNames(book), (QStringList{"表紙", "内訳一覧", "仮設工事"}));
    const QStringList shared = sharedStrings(book);
    const StoredSheet heading(book, QStringLiteral("仮設工事"));
    EXPECT_EQ(heading.text(QStringLiteral("B5"), shared), QStringLiteral("足場"));
    EXPECT_DOUBLE_EQ(heading.cached(QStringLiteral("P5")), 900);
    EXPECT_EQ(heading.text(QStringLiteral("T5"), shared), QStringLiteral("T-001"));
    EXPECT_EQ(heading.text(QStringLiteral("B6"), shared), QStringLiteral("養生"));
}

// ---- Line formulas ----

// The line at row 12 of a heading block whose first line is row 5 (the
// heading on row 4): seven ordinary lines above it, one of them (row 8) a
// subtotal when asked.
TEST_F(YosanBookTest, LineFormulasByKindWithTheirRangeStarts)
{
    const struct {
        const char *what;
        const char *kubun;
        const char *tani;
        QString assignments;  // of the line at row 12
        bool subtotalAbove;
        const char *cell;
        QString formula;
    } cases[] = {
        {"percent unit", "", "%", QString(), false, "G12", QStringLiteral("ROUND(D12*F12/100,0)")},
        {"percent unit, budget side", "", "％", QString(), false, "L12", QStringLiteral("ROUND(I12*K12/100,0)")},
        {"total", "合計", "", QString(), false, "G12",
         QStringLiteral("SUM(G5:G11)-SUMIF(B5:B11,\"=[小　　　計]\",G5:G11)")},
        {"subtotal after a subtotal", "小計", "", QString(), true, "G12", QStringLiteral("SUM(G9:G11)")},
        {"expense on the level", "経費(階層)", "",
         QStringLiteral("KEIHI_RITSU = 10, KEIHI_MARUME = 1, KEIHI_HASU_SYORI = '切捨て'"), false, "G12",
         QStringLiteral("TRUNC((SUM(G5:G11)-SUMIF(B5:B11,\"=[小　　　計]\",G5:G11))*10/100/1)*1")},
        {"expense on the line above", "経費(直前)", "",
         QStringLiteral("KEIHI_RITSU = 5, KEIHI_MARUME = 10, KEIHI_HASU_SYORI = '四捨五入'"), false, "G12",
         QStringLiteral("ROUND(G11*5/100/10,0)*10")},
        {"remaining", "", "", QString(), false, "Q12", QStringLiteral("L12-P12")},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("DELETE FROM T_MITSUMORI_SUB WHERE M_ID = '%1'").arg(kEst));
        std::vector<Line> ls = {{QStringLiteral("H"), 0}};
        for (const Line &l : run(QStringLiteral("x"), 7, 1))
            ls.push_back(l);
        ls.push_back({QStringLiteral("line"), 1, "1000", c.kubun, c.tani});
        if (c.subtotalAbove)
            ls[4].kubun = "小計";
        lines(ls);
        if (!c.assignments.isEmpty())
            line(9, c.assignments);
        load();
        const QString book = write(false, false, QStringLiteral("f%1.xlsx").arg(++n));
        const StoredSheet sheet(book, QStringLiteral("H"));
        ASSERT_TRUE(sheet.found());
        EXPECT_EQ(sheet.formula(QString::fromLatin1(c.cell)), c.formula);
    }
}

// An expense on the line above that opens a block has no line above it in
// the block: its stored amount, never a reference into an earlier block.
TEST_F(YosanBookTest, ExpenseOpeningABlockGetsItsStoredAmount)
{
    lines({{QStringLiteral("a"), 0}, {QStringLiteral("H"), 0}, {QStringLiteral("諸経費"), 1, "700", "経費(直前)"},
           {QStringLiteral("y"), 1}});
    line(3, QStringLiteral("KEIHI_RITSU = 5, KEIHI_MARUME = 1"));
    load();
    for (const bool oneSheet : {false, true}) {
        SCOPED_TRACE(oneSheet);
        const QString book = write(oneSheet, false, oneSheet ? QStringLiteral("one.xlsx") : QStringLiteral("per.xlsx"));
        const QStringList shared = sharedStrings(book);
        const StoredSheet sheet(book, oneSheet ? QStringLiteral("内訳一覧") : QStringLiteral("H"));
        // the expense's row: after the heading, on one sheet after the
        // filled first page and the separator
        const QString row = oneSheet ? QStringLiteral("40") : QStringLiteral("5");
        ASSERT_EQ(sheet.text(QStringLiteral("B") + row, shared), QStringLiteral("諸経費"));
        EXPECT_EQ(sheet.formula(QStringLiteral("G") + row), QString());
        EXPECT_EQ(sheet.cached(QStringLiteral("G") + row), data(QStringLiteral("諸経費")).R_M_KEI.toDouble());
    }
}

// ---- Cover ----

TEST_F(YosanBookTest, CoverValuesAndProfitFormulasOnTheFixedCells)
{
    header(QStringLiteral("M_KOJI_KEI = 0, Y_KOJI_KEI = 0, M_DATE = NULL"));
    exec(QStringLiteral("INSERT INTO T_MITSUMORI_Y (M_ID, Y_KOMOKU1_STR, Y_KOMOKU1, Y_BIKOU) VALUES ('%1', '工期', "
                        "'三か月', '予算の備考')")
             .arg(kEst));
    lines({{QStringLiteral("a"), 0}});
    load();
    const QString book = write(false);
    EXPECT_FALSE(dm.CDS_MITSUMORI_Y->Active());
    const QStringList shared = sharedStrings(book);
    const StoredSheet cover(book, QStringLiteral("表紙"));
    ASSERT_TRUE(cover.found());
    const struct {
        const char *cell;
        QString formula;
        double cached;
    } formulas[] = {
        {"BS32", QStringLiteral("O32-AC32"), 60000},
        {"CG32", QStringLiteral("IF(O32=0,0,BS32/O32*100)"), 20},
        {"CM32", QStringLiteral("O32-AQ32"), 300000},
        {"DA32", QStringLiteral("IF(O32=0,0,CM32/O32*100)"), 100},
        {"BS35", QStringLiteral("O35-AC35"), 66000},
        {"CG30", QStringLiteral("IF(O30=0,0,BS30/O30*100)"), 0},  // a zero base: 0, no division error
        {"DA30", QStringLiteral("IF(O30=0,0,CM30/O30*100)"), 0},
    };
    for (const auto &f : formulas) {
        EXPECT_EQ(cover.formula(QString::fromLatin1(f.cell)), f.formula) << f.cell;
        EXPECT_DOUBLE_EQ(cover.cached(QString::fromLatin1(f.cell)), f.cached) << f.cell;
    }
    const struct {
        const char *cell;
        QString text;
    } texts[] = {
        {"CM3", QStringLiteral("集計日：2024/03/10")}, {"CA5", QStringLiteral("B-12")},
        {"B5", QStringLiteral("甲商事　御中")},        {"L11", QStringLiteral("外壁改修")},
        {"BS9", QStringLiteral("乙建設")},             {"BS17", QStringLiteral("工期")},
        {"CG17", QStringLiteral("三か月")},            {"O40", QStringLiteral("予算の備考")},
        {"CA7", QStringLiteral("受注")},               {"CA6", QString()},  // no date: left empty
    };
    for (const auto &t : texts)
        EXPECT_EQ(cover.text(QString::fromLatin1(t.cell), shared), t.text) << t.cell;
    EXPECT_DOUBLE_EQ(cover.cached(QStringLiteral("AC32")), 240000);
}

// ---- Page fill and breaks ----

// Top-level lines only, with the three closing lines of a budget without
// discount, welfare cost and non-taxable part: the block is filled to the
// end of its page, one row short on the shared sheet.
TEST_F(YosanBookTest, TheTopLevelBlockIsFilledToItsPageEnd)
{
    constexpr int kClosing = 3;
    const struct {
        int counted;  // lines and closing lines
        int perHeading, oneSheet;
        std::vector<int> breaks;  // rows beginning a page, per heading
    } cases[] = {
        {25, 10, 9, {}},
        {35, 0, 0, {}},
        {36, 34, 33, {39}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.counted);
        exec(QStringLiteral("DELETE FROM T_MITSUMORI_SUB WHERE M_ID = '%1'").arg(kEst));
        lines(run(QStringLiteral("x"), c.counted - kClosing, 0));
        load();
        const QString per = write(false, false, QStringLiteral("p%1.xlsx").arg(c.counted));
        const StoredSheet perSheet(per, QStringLiteral("内訳一覧"));
        EXPECT_EQ(perSheet.lastRow(), 3 + c.counted + c.perHeading);
        EXPECT_EQ(perSheet.pageStarts(), c.breaks);
        const QString one = write(true, false, QStringLiteral("o%1.xlsx").arg(c.counted));
        EXPECT_EQ(StoredSheet(one, QStringLiteral("内訳一覧")).lastRow(), 3 + c.counted + c.oneSheet);
        const QStringList shared = sharedStrings(per);
        EXPECT_EQ(perSheet.text(QStringLiteral("B%1").arg(3 + c.counted), shared), QStringLiteral("[税込み合計]"));
    }
}

// A budget on more than two pages prints them all: on the shared sheet a
// break every 35 rows, per heading a heading of 80 lines on three pages.
TEST_F(YosanBookTest, LongBreakdownsPrintPageByPage)
{
    std::vector<Line> ls = run(QStringLiteral("t"), 39, 0);
    ls.push_back({QStringLiteral("H"), 0});
    for (const Line &l : run(QStringLiteral("c"), 80, 1))
        ls.push_back(l);
    lines(ls);
    load();
    const struct {
        bool oneSheet;
        int pages;
    } cases[] = {
        // 40 lines and 3 closing lines filled to 69 rows, the separator,
        // the heading and 80 lines: 151 rows, 5 pages
        {true, 1 + 5},
        // 内訳一覧 on 2 pages, the heading's sheet 81 rows filled to 105
        {false, 1 + 2 + 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.oneSheet);
        const QString book = write(c.oneSheet, false, c.oneSheet ? QStringLiteral("one.xlsx") : QStringLiteral("per.xlsx"));
        if (c.oneSheet) {
            const StoredSheet sheet(book, QStringLiteral("内訳一覧"));
            EXPECT_EQ(sheet.lastRow(), 3 + 151);
            EXPECT_EQ(sheet.pageStarts(), (std::vector<int>{39, 74, 109, 144}));
        } else {
            EXPECT_EQ(StoredSheet(book, QStringLiteral("H")).lastRow(), 3 + 105);
        }
        const QString pdf = dir.filePath(c.oneSheet ? QStringLiteral("one.pdf") : QStringLiteral("per.pdf"));
        ASSERT_TRUE(xls_job::MakePdf(book, pdf));
        EXPECT_EQ(report::PdfPageCount(pdf), c.pages);
    }
}

// ---- Closing lines ----

namespace {
const QString kSub = QStringLiteral("\"=[小　　　計]\"");
const QString kTot = QStringLiteral("\"=[合　　　計]\"");
const QString kWorks = QStringLiteral("\"=[工　事　計]\"");
// SUM of c from..to less the subtotal and total rows, and with `works` the
// works-total rows.
QString lessTotals(const QString &c, int from, int to, bool works)
{
    const QString r = QStringLiteral("%1%2:%1%3").arg(c).arg(from).arg(to);
    const QString b = QStringLiteral("B%1:B%2").arg(from).arg(to);
    QString f = QStringLiteral("SUM(%1)-SUMIF(%2,%3,%1)-SUMIF(%2,%4,%1)").arg(r, b, kSub, kTot);
    if (works)
        f += QStringLiteral("-SUMIF(%1,%2,%3)").arg(b, kWorks, r);
    return f;
}
}  // namespace

// The closing lines below the top-level list: which lines stand, on which
// rows, with which formulas, and the cover cells linked to them. Cover
// cells: O29 discount after tax, O30 / BE30 works total estimate /
// remaining, O32 total.
TEST_F(YosanBookTest, ClosingLinesByPriceKindAndCondition)
{
    const QString reset = QStringLiteral(
        "M_BE_NEBIKI = NULL, M_BE_NEBIKI_TEKIYO = NULL, M_AF_NEBIKI = NULL, M_H_FUKURIHI = NULL, "
        "Y_H_FUKURIHI = NULL, M_HIKAZEI = NULL, TANKA_KUBUN = '税抜'");
    enum Check { Formula, Text, CoverFormula };
    struct Expect {
        Check check;
        const char *cell;
        QString value;
    };
    const struct {
        const char *what;
        int lines;
        QString header;
        bool asDisplayed;
        std::vector<Expect> expect;
    } cases[] = {
        {"welfare, no discount", 17, QStringLiteral("M_H_FUKURIHI = 100, Y_H_FUKURIHI = 80"), false,
         {{Text, "B21", QStringLiteral("[工　事　計]")},
          {Formula, "G21", lessTotals(QStringLiteral("G"), 4, 20, false)},
          {Formula, "P21", lessTotals(QStringLiteral("P"), 4, 20, false)},
          {Formula, "Q21", QStringLiteral("L21-P21")},
          {CoverFormula, "O30", QStringLiteral("'内訳一覧'!G21")},
          {CoverFormula, "BE30", QStringLiteral("'内訳一覧'!Q21")},
          {Text, "B22", QStringLiteral("[法定福利費]")},
          {Formula, "G22", QString()},
          {Text, "B23", QStringLiteral("[合　　　計]")},
          {Formula, "G23", lessTotals(QStringLiteral("G"), 4, 22, true)},
          {CoverFormula, "O32", QStringLiteral("'内訳一覧'!G23")},
          {Text, "B24", QStringLiteral("[消　費　税]")},
          {Formula, "G25", QStringLiteral("G23+G24")}}},
        {"discount after tax, non-taxable part", 22, QStringLiteral("M_AF_NEBIKI = 50, M_HIKAZEI = 10"), false,
         {{Text, "B26", QStringLiteral("[合　　　計]")},
          {Text, "B28", QStringLiteral("[うち非課税]")},
          {Text, "B29", QStringLiteral("[値　　　引]")},
          {Formula, "G30", QStringLiteral("G26+G27+G29")},
          {CoverFormula, "O29", QStringLiteral("'内訳一覧'!G29")},
          {CoverFormula, "O30", QString()}}},  // no works total: the cover keeps its number
        {"discount after tax stored 0", 23, QStringLiteral("M_AF_NEBIKI = 0"), false,
         {{Text, "B29", QStringLiteral("[値　　　引]")}, {Formula, "G30", QStringLiteral("G27+G28")}}},
        {"no discount before tax", 17, QString(), false, {{Text, "B21", QStringLiteral("[合　　　計]")}}},
        {"discount before tax stored 0", 17, QStringLiteral("M_BE_NEBIKI = 0, M_BE_NEBIKI_TEKIYO = '端数'"), false,
         {{Text, "B21", QStringLiteral("[値　　　引]")},
          {Formula, "G21", QString()},
          {Text, "W21", QStringLiteral("端数")},
          {Text, "B22", QStringLiteral("[合　　　計]")}}},
        {"prices with tax", 17,
         QStringLiteral("TANKA_KUBUN = '税込', M_AF_NEBIKI = 50, M_H_FUKURIHI = 100, Y_H_FUKURIHI = 80"), false,
         {{Text, "B21", QStringLiteral("[値　　　引]")},
          {CoverFormula, "O29", QStringLiteral("'内訳一覧'!G21")},
          {Text, "B22", QStringLiteral("[工　事　計]")},
          {Formula, "G22", lessTotals(QStringLiteral("G"), 4, 21, false)},
          {CoverFormula, "BE30", QString()},
          {Text, "B24", QStringLiteral("[税込み合計]")},
          {Formula, "G24", lessTotals(QStringLiteral("G"), 4, 23, true)},
          {Text, "B25", QStringLiteral("[消　費　税]")},
          {Formula, "G26", QStringLiteral("G24-G25")},
          {Formula, "Q26", QStringLiteral("L26-P26")},
          {CoverFormula, "O32", QStringLiteral("'内訳一覧'!G26")}}},
        {"prices with tax, non-taxable part", 17,
         QStringLiteral("TANKA_KUBUN = '税込', M_AF_NEBIKI = 50, M_H_FUKURIHI = 100, M_HIKAZEI = 10"), false,
         {{Text, "B25", QStringLiteral("[うち非課税]")}, {Formula, "G27", QStringLiteral("G24-G26")}}},
        {"as displayed without lines", 0, QStringLiteral("M_H_FUKURIHI = 100"), true,
         {{Text, "B4", QStringLiteral("[工　事　計]")},
          {Formula, "G4", QString()},  // no rows above: its figure
          {Formula, "G6", lessTotals(QStringLiteral("G"), 4, 5, true)},
          {CoverFormula, "BE30", QStringLiteral("'内訳一覧'!Q4")}}},
        {"prices with tax as displayed", 17, QStringLiteral("TANKA_KUBUN = '税込', M_H_FUKURIHI = 100"), true,
         {{Text, "B21", QStringLiteral("[工　事　計]")}, {CoverFormula, "BE30", QStringLiteral("'内訳一覧'!Q21")}}},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("DELETE FROM T_MITSUMORI_SUB WHERE M_ID = '%1'").arg(kEst));
        if (c.lines > 0)
            lines(run(QStringLiteral("x"), c.lines, 0));
        header(reset);
        if (!c.header.isEmpty())
            header(c.header);
        load();
        const QString book = write(false, c.asDisplayed, QStringLiteral("c%1.xlsx").arg(++n));
        const QStringList shared = sharedStrings(book);
        const StoredSheet list(book, QStringLiteral("内訳一覧"));
        const StoredSheet cover(book, QStringLiteral("表紙"));
        for (const Expect &e : c.expect) {
            const QString cell = QString::fromLatin1(e.cell);
            if (e.check == Text)
                EXPECT_EQ(list.text(cell, shared), e.value) << e.cell;
            else if (e.check == Formula)
                EXPECT_EQ(list.formula(cell), e.value) << e.cell;
            else
                EXPECT_EQ(cover.formula(cell), e.value) << "cover " << e.cell;
        }
    }
}

// ---- Recalculation ----

// A budget whose lines hold a subtotal and a total line, with welfare cost
// and a discount after tax, written by both actions in both price kinds and
// recalculated by LibreOffice: every closing figure and every cover total
// comes out as the stored figure (a total counted twice would not).
TEST_F(YosanBookTest, RecalculatedBooksShowTheStoredFigures)
{
    lines({{QStringLiteral("a"), 0, "2000", "", "", "2"},
           {QStringLiteral("b"), 0, "500"},
           {QStringLiteral("[小　　　計]"), 0, "2500", "小計"},
           {QStringLiteral("c"), 0, "300", "", "", "3"},
           {QStringLiteral("[合　　　計]"), 0, "2800", "合計"}});
    line(1, QStringLiteral("M_TANKA = 1000, Y_TANKA = 800, Y_KEI = 1600"));
    line(2, QStringLiteral("M_TANKA = 500, Y_TANKA = 400, Y_KEI = 400"));
    line(3, QStringLiteral("Y_SYOKEI = 2000"));
    line(4, QStringLiteral("M_TANKA = 100, Y_TANKA = 90, Y_KEI = 270"));
    line(5, QStringLiteral("Y_SYOKEI = 2270"));
    const struct {
        const char *kind;
        QString header;
    } kinds[] = {
        {"without tax",
         QStringLiteral("TANKA_KUBUN = '税抜', M_H_FUKURIHI = 100, Y_H_FUKURIHI = 80, M_AF_NEBIKI = -90, "
                        "M_KOJI_KEI = 2800, Y_KOJI_KEI = 2270, M_KEI = 2900, Y_KEI = 2350, M_TAX = 290, Y_TAX = 235, "
                        "M_KEI_KOMI = 3100, Y_KEI_KOMI = 2585")},
        {"with tax",
         QStringLiteral("TANKA_KUBUN = '税込', M_H_FUKURIHI = 100, Y_H_FUKURIHI = 80, M_AF_NEBIKI = -90, "
                        "M_KOJI_KEI = 2710, Y_KOJI_KEI = 2270, M_KEI_KOMI = 2810, Y_KEI_KOMI = 2350, M_TAX = 255, "
                        "Y_TAX = 213, M_KEI = 2555, Y_KEI = 2137")},
    };
    const struct {
        QString label;
        const char *g, *l, *p, *q;
    } closing[] = {
        {QStringLiteral("[工　事　計]"), "M_KOJI_KEI", "Y_KOJI_KEI", "T_KOJI_KEI_KIKAN", "KOJI_KEI_ZAN"},
        {QStringLiteral("[合　　　計]"), "M_KEI", "Y_KEI", "T_KEI_KIKAN", "ZAN"},
        {QStringLiteral("[税込み合計]"), "M_KEI_KOMI", "Y_KEI_KOMI", "T_KEI_KOMI_KIKAN", "ZAN_KOMI"},
    };
    const struct {
        const char *cell, *field;
    } coverCells[] = {
        {"O30", "M_KOJI_KEI"}, {"AC30", "Y_KOJI_KEI"}, {"O32", "M_KEI"},      {"AC32", "Y_KEI"},
        {"O35", "M_KEI_KOMI"}, {"AC35", "Y_KEI_KOMI"}, {"BS32", "KEI_RIEKI"}, {"BS35", "KEI_KOMI_RIEKI"},
        {"CG32", "KEI_RIEKI_RITSU"}, {"BE32", "ZAN"},
    };
    struct Written {
        std::string what;
        QString book;
        std::map<std::string, double> stored;
    };
    std::vector<Written> books;
    auto storedOf = [this](const char *field) { return tplprint::FieldMoney(model.Header(), field).toDouble(); };
    for (const auto &k : kinds)
        for (const bool asDisplayed : {false, true}) {
            header(k.header);
            load();
            Written w{std::string(k.kind) + (asDisplayed ? ", as displayed" : ", per heading"),
                      write(false, asDisplayed, QStringLiteral("r%1.xlsx").arg(books.size() + 1)),
                      {}};
            for (const auto &c : closing)
                for (const char *f : {c.g, c.l, c.p, c.q})
                    w.stored[f] = storedOf(f);
            for (const auto &c : coverCells)
                w.stored[c.field] = storedOf(c.field);
            books.push_back(std::move(w));
        }
    QStringList paths;
    for (const Written &w : books)
        paths << w.book;
    const QString outDir = dir.filePath(QStringLiteral("lo"));
    QDir().mkpath(outDir);
    ASSERT_TRUE(throughLibreOffice(paths, outDir)) << "LibreOffice did not convert the books";
    for (const Written &w : books) {
        SCOPED_TRACE(w.what);
        const QString recalculated = QDir(outDir).filePath(QFileInfo(w.book).fileName());
        const QStringList shared = sharedStrings(recalculated);
        const StoredSheet list(recalculated, QStringLiteral("内訳一覧"));
        const StoredSheet cover(recalculated, QStringLiteral("表紙"));
        ASSERT_TRUE(list.found() && cover.found());
        for (const auto &c : closing) {
            int row = 0;  // the closing row of the label, not a list line of the same name
            for (int r = 4; r < 40 && !row; ++r)
                if (list.text(QStringLiteral("B%1").arg(r), shared) == c.label &&
                    list.text(QStringLiteral("A%1").arg(r), shared) == QStringLiteral("9999999999"))
                    row = r;
            ASSERT_GT(row, 0) << c.label.toStdString();
            const std::pair<char, const char *> cells[] = {{'G', c.g}, {'L', c.l}, {'P', c.p}, {'Q', c.q}};
            for (const auto &[col, field] : cells)
                EXPECT_DOUBLE_EQ(list.cached(QStringLiteral("%1%2").arg(QChar(col)).arg(row)), w.stored.at(field))
                    << c.label.toStdString() << " " << col;
        }
        for (const auto &c : coverCells)
            EXPECT_NEAR(cover.cached(QString::fromLatin1(c.cell)), w.stored.at(c.field), 0.05) << c.cell;
    }
}

// Two orders whose taxes were rounded one by one (1,001 each on 10,005):
// recalculated, the subtotal's remaining budget, the closing lines and the
// cover keep the program's figures, and the book caches what LibreOffice
// computes.
TEST_F(YosanBookTest, SubtotalsAndOrderedTaxRecalculateToTheProgramsFigures)
{
    lines({{QStringLiteral("a"), 0, "20000"},
           {QStringLiteral("b"), 0, "30000"},
           {QStringLiteral("[小　　　計]"), 0, "50000", "小計"},
           {QStringLiteral("c"), 0, "10000"},
           {QStringLiteral("[合　　　計]"), 0, "60000", "合計"}});
    for (int n : {1, 2, 4})
        line(n, QStringLiteral("M_TANKA = M_KEI, Y_TANKA = Y_KEI"));
    header(QStringLiteral("TANKA_KUBUN = '税抜', TAX_RITSU = 10, TAX_HASU = '四捨五入', M_KOJI_KEI = 60000, "
                          "Y_KOJI_KEI = 60000, M_KEI = 60000, Y_KEI = 60000, M_TAX = 6000, Y_TAX = 6000, "
                          "M_KEI_KOMI = 66000, Y_KEI_KOMI = 66000"));
    exec(QStringLiteral("INSERT INTO T_HATTYUSAKI (HATTYUSAKI_ID, HATTYUSAKI_CD, HATTYUSAKI_NAME) "
                        "VALUES ('S1', '30', '一建')"));
    for (int k = 1; k <= 2; ++k) {
        const QString t = QStringLiteral("%1").arg(60000 + k, 10, 10, QLatin1Char('0'));
        exec(QStringLiteral("INSERT INTO T_TYUMON (T_ID, M_ID, T_NO, HAKKO_DATE, HATTYUSAKI_ID, T_HIKAZEI, T_KEI, "
                            "T_TAX, T_KEI_KOMI) VALUES ('%1', '%2', 'B-12-%3', '2024-03-0%3', 'S1', 0, 10005, 1001, "
                            "11006)")
                 .arg(t, kEst)
                 .arg(k));
        exec(QStringLiteral("INSERT INTO T_TYUMON_SUB (T_SUB_ID, T_ID, M_ID, M_LINK_ID, KOMOKU_NAME, SU, T_TANKA, "
                            "T_KEI) VALUES ('%1', '%2', '%3', '%4', '%5', 1, 10005, 10005)")
                 .arg(QStringLiteral("%1").arg(61000 + k, 10, 10, QLatin1Char('0')), t, kEst,
                      QStringLiteral("%1").arg(80000 + k, 10, 10, QLatin1Char('0')),
                      k == 1 ? QStringLiteral("a") : QStringLiteral("b")));
    }
    load();
    auto stored = [this](const char *field) { return tplprint::FieldMoney(model.Header(), field).toDouble(); };
    ASSERT_DOUBLE_EQ(stored("T_KEI_KIKAN"), 20010);
    ASSERT_DOUBLE_EQ(stored("T_TAX_KIKAN"), 2002);  // not 2,001 of the total
    const double subtotalLeft = data(QStringLiteral("[小　　　計]")).R_YOSAN_ZAN_SYOKEI.toDouble();
    ASSERT_DOUBLE_EQ(subtotalLeft, 50000 - 20010);

    for (const bool asDisplayed : {false, true}) {
        SCOPED_TRACE(asDisplayed ? "as displayed" : "per heading");
        const QString book = write(false, asDisplayed, asDisplayed ? QStringLiteral("d.xlsx") : QStringLiteral("h.xlsx"));
        const QString again = recalculated(dir, book);
        ASSERT_FALSE(again.isEmpty()) << "LibreOffice did not recalculate the book";
        // rates are cached to four decimals; a yen off shows
        EXPECT_GE(compareRecalculated(book, again, [](int, int, int) { return 1e-3; }), 10);
        const QStringList shared = sharedStrings(again);
        const StoredSheet list(again, QStringLiteral("内訳一覧"));
        ASSERT_TRUE(list.found());
        auto rowOf = [&](const QString &label, bool closing) {
            for (int r = 4; r < 60; ++r)
                if (list.text(QStringLiteral("B%1").arg(r), shared) == label &&
                    (list.text(QStringLiteral("A%1").arg(r), shared) == QStringLiteral("9999999999")) == closing)
                    return r;
            return 0;
        };
        const int subtotal = rowOf(QStringLiteral("[小　　　計]"), false);
        ASSERT_GT(subtotal, 0);
        EXPECT_DOUBLE_EQ(list.cached(QStringLiteral("Q%1").arg(subtotal)), subtotalLeft);
        const struct {
            const char *label;
            const char *p, *q;
        } closing[] = {{"[消　費　税]", "T_TAX_KIKAN", nullptr},
                       {"[税込み合計]", "T_KEI_KOMI_KIKAN", "ZAN_KOMI"}};
        for (const auto &c : closing) {
            const int r = rowOf(QString::fromUtf8(c.label), true);
            ASSERT_GT(r, 0) << c.label;
            EXPECT_DOUBLE_EQ(list.cached(QStringLiteral("P%1").arg(r)), stored(c.p)) << c.label;
            if (c.q)
                EXPECT_DOUBLE_EQ(list.cached(QStringLiteral("Q%1").arg(r)), stored(c.q)) << c.label;
        }
        // the ordered amount of the line without an order shows blank, an
        // ordered line's shows its figure
        const StoredSheet written(book, QStringLiteral("内訳一覧"));
        auto formatOf = [&](const char *line) {
            return numberFormatOf(book, written, QStringLiteral("P%1").arg(rowOf(QString::fromUtf8(line), false)));
        };
        EXPECT_TRUE(formatOf("c").endsWith(u';'));
        EXPECT_FALSE(formatOf("a").endsWith(u';'));
    }
}

// Two full pages of top-level lines: the closing lines begin the third.
TEST_F(YosanBookTest, ClosingLinesAfterTwoFullPagesBeginTheThird)
{
    lines(run(QStringLiteral("x"), 70, 0));
    load();
    const QString book = write(false);
    const QStringList shared = sharedStrings(book);
    const StoredSheet list(book, QStringLiteral("内訳一覧"));
    EXPECT_EQ(list.text(QStringLiteral("B74"), shared), QStringLiteral("[合　　　計]"));
    EXPECT_EQ(list.pageStarts(), (std::vector<int>{39, 74}));
    const QString pdf = dir.filePath(QStringLiteral("b.pdf"));
    ASSERT_TRUE(xls_job::MakePdf(book, pdf));
    EXPECT_EQ(report::PdfPageCount(pdf), 1 + 3);
}

// ---- Bad input ----

TEST_F(YosanBookTest, ABudgetWithoutLinesStillGivesAValidBook)
{
    load();
    const QString perHeading = write(false, false, QStringLiteral("p.xlsx"));
    EXPECT_EQ(sheetNames(perHeading), QStringList{QStringLiteral("表紙")});  // no blocks, no closing lines
    const QString asDisplayed = write(false, true, QStringLiteral("d.xlsx"));
    EXPECT_EQ(sheetNames(asDisplayed), (QStringList{QStringLiteral("表紙"), QStringLiteral("内訳一覧")}));
    const QStringList shared = sharedStrings(asDisplayed);
    const StoredSheet list(asDisplayed, QStringLiteral("内訳一覧"));
    // the closing lines from the template row on; the first sums nothing
    EXPECT_EQ(list.text(QStringLiteral("B4"), shared), QStringLiteral("[合　　　計]"));
    EXPECT_EQ(list.formula(QStringLiteral("G4")), QString());
    EXPECT_EQ(list.text(QStringLiteral("B6"), shared), QStringLiteral("[税込み合計]"));
    EXPECT_EQ(list.formula(QStringLiteral("G6")), QStringLiteral("G4+G5"));
}

TEST_F(YosanBookTest, AMissingTemplateWritesNoFile)
{
    lines({{QStringLiteral("a"), 0}});
    load();
    QTemporaryDir empty;
    settings::SetPrintFolder(empty.path() + QLatin1Char('/'));
    TF_xls_m job;
    job.CALL = QStringLiteral("実行予算書");
    job.OUT_FILE = dir.filePath(QStringLiteral("none.xlsx"));
    EXPECT_THROW(job.A_YOSAN(model), std::exception);
    EXPECT_FALSE(QFileInfo::exists(job.OUT_FILE));
    EXPECT_FALSE(dm.CDS_MITSUMORI_Y->Active());
}

// The budget view's Excel output takes the layout of the print settings.
TEST_F(YosanBookTest, TheViewsOutputFollowsTheSettingsLayout)
{
    lines({{QStringLiteral("a"), 0}, {QStringLiteral("H"), 0}, {QStringLiteral("c"), 1}});
    load();
    const struct {
        QVariant dfOut;
        QStringList sheets;
    } cases[] = {
        {QStringLiteral("先頭から"), {QStringLiteral("表紙"), QStringLiteral("内訳一覧")}},
        {QVariant(), {QStringLiteral("表紙"), QStringLiteral("内訳一覧"), QStringLiteral("H")}},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dfOut.toString().toStdString());
        fb::Statement q(dm.SQLC_DB, QStringLiteral("UPDATE T_YOSAN_PRINT SET DF_OUT = :D"));
        if (c.dfOut.isNull())
            q.setNull(QStringLiteral("D"));
        else
            q.set(QStringLiteral("D"), c.dfOut.toString());
        q.execute();
        settingsRow(QStringLiteral("DF_KAI_PAGE_FLG = '○'"));
        const QString out = dir.filePath(QStringLiteral("v%1.xlsx").arg(++n));
        ASSERT_TRUE(yosanbook::WriteDefaultBudgetBook(nullptr, model, QStringLiteral("2024/03/10"), out));
        EXPECT_EQ(sheetNames(out), c.sheets);
    }
}

// A cover without one of the linked variables: the other links of the line
// are written, the closing lines go on.
TEST_F(YosanBookTest, ACoverWithoutALinkedVariableTakesTheOtherLinks)
{
    QTemporaryDir folder;
    {
        xlsx_books::Parts parts = xlsx_books::readParts(QStringLiteral(QV_PRINT_DIR "/yosan_x.xlsx"));
        ASSERT_FALSE(parts.empty());
        bool replaced = false;
        for (auto &[name, content] : parts) {
            const std::string var = ">**T_KEI<";
            if (const size_t at = content.find(var); at != std::string::npos) {
                content.replace(at, var.size(), ">発注<");
                replaced = true;
            }
        }
        ASSERT_TRUE(replaced);
        ASSERT_TRUE(xlsx_books::writeZip(folder.filePath(QStringLiteral("yosan_x.xlsx")), parts));
    }
    settings::SetPrintFolder(folder.path() + QLatin1Char('/'));
    lines({{QStringLiteral("a"), 0}});
    load();
    const QString book = write(false);
    const StoredSheet cover(book, QStringLiteral("表紙"));
    EXPECT_EQ(cover.formula(QStringLiteral("O32")), QStringLiteral("'内訳一覧'!G5"));
    EXPECT_EQ(cover.formula(QStringLiteral("AC32")), QStringLiteral("'内訳一覧'!L5"));
    EXPECT_EQ(cover.formula(QStringLiteral("AQ32")), QString());
    EXPECT_EQ(cover.formula(QStringLiteral("BE32")), QStringLiteral("'内訳一覧'!Q5"));
    const QStringList shared = sharedStrings(book);
    const StoredSheet list(book, QStringLiteral("内訳一覧"));
    EXPECT_EQ(list.text(QStringLiteral("B6"), shared), QStringLiteral("[消　費　税]"));
    EXPECT_EQ(list.formula(QStringLiteral("G7")), QStringLiteral("G5+G6"));
}
