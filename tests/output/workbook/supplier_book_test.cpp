// The supplier summary's workbooks on the shipped templates, read back from
// the written files: the breakdown's cells and formulas by rounding mode
// and unit, its total line (plain zeros without lines), the rule from 32
// lines; the totals list with its rule and the dataset put back; and books
// that LibreOffice recalculates and prints one page wide on as many pages
// as the template's page set-up gives for their rows.
#include "output/workbook/supplier_book.h"

#include "app/settings/main_settings.h"
#include "output/workbook/book_formulas.h"
#include "output/workbook/xls_m.h"
#include "platform/office/office.h"
#include "platform/report/report.h"
#include "platform/ui/message_box.h"
#include "platform/xlsx/xlsx.h"
#include "tests/output/print/supplier_fixture.h"
#include "tests/app/print/pdf_fixture.h"
#include "tests/output/workbook/book_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cmath>

namespace {

using suppliertest::money;

using book_test::throughLibreOffice;
using pdf_test::pdfText;

// The first sheet of a book as stored, with its cell formats and page
// set-up.
class Stored : public book_test::StoredSheet {
public:
    explicit Stored(const QString &book) : StoredSheet(book), styles_(book) {}
    // The style of the cell's bottom edge ("" none).
    QString bottom(const QString &ref) const
    {
        const int id = styles_.xfOf(*this, ref).attribute("borderId").as_int();
        return QString::fromLatin1(styles_.border(id).child("bottom").attribute("style").value());
    }
    int indent(const QString &ref) const
    {
        return styles_.xfOf(*this, ref).child("alignment").attribute("indent").as_int();
    }

    // ---- Page set-up ----
    // The height one printed page gives to rows below the title rows, in
    // points at the sheet's scale, and the rows per page at `rowPt`.
    int rowsPerPage() const
    {
        const pugi::xml_node ws = sheetXml().child("worksheet");
        const pugi::xml_node setup = ws.child("pageSetup");
        const int paper = setup.attribute("paperSize").as_int();
        const bool landscape = QByteArray(setup.attribute("orientation").value()) == "landscape";
        const int scale = setup.attribute("scale").as_int(100);
        // A3 420 × 297 mm, A4 297 × 210 mm: the paper's height as printed
        const double heightMm = paper == 8 ? (landscape ? 297 : 420) : (landscape ? 210 : 297);
        const pugi::xml_node m = ws.child("pageMargins");
        const double usable = (heightMm / 25.4 - m.attribute("top").as_double() - m.attribute("bottom").as_double()) *
                              72 * 100 / scale;
        const double def = ws.child("sheetFormatPr").attribute("defaultRowHeight").as_double();
        // the title rows: the print titles' rows 1..last
        int last = 0;
        for (pugi::xml_node d : workbookXml().child("workbook").child("definedNames").children("definedName"))
            if (QByteArray(d.attribute("name").value()) == "_xlnm.Print_Titles") {
                const QRegularExpression re(QStringLiteral("\\$(\\d+):\\$(\\d+)"));
                last = re.match(QString::fromUtf8(d.text().get())).captured(2).toInt();
            }
        double titles = 0;
        for (int r = 1; r <= last; ++r) {
            const pugi::xml_node row =
                sheetXml().select_node(("//sheetData/row[@r='" + std::to_string(r) + "']").c_str()).node();
            titles += row.attribute("customHeight").as_bool() ? row.attribute("ht").as_double() : def;
        }
        titleRows_ = last;
        return int(std::floor((usable - titles) / def));
    }
    int titleRows() const { return titleRows_; }

private:
    book_test::StoredStyles styles_;
    mutable int titleRows_ = 0;
};

class SupplierBookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings::SetPrintFolder(QStringLiteral(QV_PRINT_DIR) + QLatin1Char('/'));
        kept = settings::Current();
        TMainSettings &s = settings::Current();
        s.SU_FORMAT = QStringLiteral("#,##0");
        s.SU_DECIMAL_FORMAT = QStringLiteral("#,##0.00");
        s.TANKA_FORMAT = QStringLiteral("#,##0");
        s.TANKA_DECIMAL_FORMAT = QStringLiteral("#,##0.0#");
        s.LINK_COLOR = 0xFF0000;
    }
    void TearDown() override
    {
        settings::Current() = kept;
        settings::SetPrintFolder(QString());
    }
    QString write(bool totals, const QString &name = QStringLiteral("out.xlsx"))
    {
        const QString path = dir.filePath(name);
        TF_xls_m job;
        job.CALL = totals ? QStringLiteral("発注先別集計表") : QStringLiteral("発注先別内訳集計表");
        job.OUT_FILE = path;
        if (totals)
            job.A_YOSAN_SYUKEI_TOTAL(sum.s);
        else
            job.A_YOSAN_SYUKEI(sum.s);
        return path;
    }

    QTemporaryDir dir;
    TMainSettings kept;
    suppliertest::Summary sum;
};

// Line 1 stands where the line row was, with its products rounded by the
// budget's mode and the remaining budget L - P; the total line sums each
// column's lines. Line 1 is written below the line row (ROUND(D6*F6,0),
// L6-P6) and moves up with its references when the line row goes, so the
// finished book reads row 5; a formula written for row 5 would have
// pointed at the deleted row (#REF!).
TEST_F(SupplierBookTest, BreakdownFormulasByRoundingMode)
{
    const struct {
        const char *hasu;
        const char *open, *close;  // around the product
    } modes[] = {{"", "ROUND(", ",0)"}, {"四捨五入", "ROUND(", ",0)"}, {"切捨て", "TRUNC(", ")"},
                 {"切上げ", "ROUNDUP(", ",0)"}};
    TJikkoTreeData &d = sum.line(QStringLiteral("型枠"), 2.5, 1000, 800, 2, 500);
    d.R_SHIYO = QStringLiteral("合板");
    d.R_TANI = d.R_T_TANI = QStringLiteral("m2");
    d.R_HATTYUSAKI_NAME = QStringLiteral("一建");
    d.R_T_NO = QStringLiteral("A-1-001");
    d.R_HAKKO_DATE = QStringLiteral("2024/03/01");
    d.R_MEMO = QStringLiteral("メモ");
    sum.line(QStringLiteral("鉄筋"), 10, 13000, 10000);
    for (const auto &m : modes) {
        SCOPED_TRACE(m.hasu);
        sum.hasu(QString::fromUtf8(m.hasu));
        const Stored b(write(false));
        auto rounded = [&m](const char *product) {
            return QLatin1String(m.open) + QLatin1String(product) + QLatin1String(m.close);
        };
        EXPECT_EQ(b.formula(QStringLiteral("G5")), rounded("D5*F5"));
        EXPECT_DOUBLE_EQ(b.cached(QStringLiteral("G5")), 2500);
        EXPECT_EQ(b.formula(QStringLiteral("L5")), rounded("I5*K5"));
        EXPECT_EQ(b.formula(QStringLiteral("P5")), rounded("M5*O5"));
        EXPECT_EQ(b.formula(QStringLiteral("Q5")), QStringLiteral("L5-P5"));
        EXPECT_DOUBLE_EQ(b.cached(QStringLiteral("Q5")), 1000);
        EXPECT_EQ(b.formula(QStringLiteral("Q6")), QStringLiteral("L6-P6"));
    }
    const Stored b(write(false));
    EXPECT_EQ(b.text(QStringLiteral("C1")), QStringLiteral("駅前改修"));
    EXPECT_EQ(b.text(QStringLiteral("A2")), QStringLiteral("<すべて>"));
    EXPECT_EQ(b.text(QStringLiteral("T2")), QStringLiteral("集計日：2024/03/10"));
    const struct {
        const char *ref;
        const char *text;
    } texts[] = {{"A5", "型枠"}, {"B5", "合板"}, {"E5", "m2"}, {"J5", "m2"}, {"N5", "m2"}, {"R5", "一建"},
                 {"T5", "A-1-001"}, {"U5", "2024/03/01"}, {"X5", "メモ"}, {"A6", "鉄筋"}};
    for (const auto &t : texts)
        EXPECT_EQ(b.text(QString::fromLatin1(t.ref)), QString::fromUtf8(t.text)) << t.ref;
    EXPECT_DOUBLE_EQ(b.cached(QStringLiteral("D5")), 2.5);
    EXPECT_DOUBLE_EQ(b.cached(QStringLiteral("F5")), 1000);
    // the second line has no order: its ordered cells stay as the row was
    EXPECT_FALSE(b.hasValue(QStringLiteral("M6")));
    EXPECT_FALSE(b.hasValue(QStringLiteral("P6")));
    // the total line below, its sums over the two lines
    EXPECT_EQ(b.text(QStringLiteral("A7")), QStringLiteral("[合　計]"));
    EXPECT_EQ(b.indent(QStringLiteral("A7")), 22);
    const struct {
        const char *ref;
        const char *formula;
        double cached;
    } totals[] = {{"G7", "SUM(G5:G6)", 132500}, {"L7", "SUM(L5:L6)", 102000}, {"P7", "SUM(P5:P6)", 1000},
                  {"Q7", "SUM(Q5:Q6)", 101000}};
    for (const auto &t : totals) {
        EXPECT_EQ(b.formula(QString::fromLatin1(t.ref)), QString::fromLatin1(t.formula)) << t.ref;
        EXPECT_DOUBLE_EQ(b.cached(QString::fromLatin1(t.ref)), t.cached) << t.ref;
    }
    EXPECT_EQ(b.bottom(QStringLiteral("A7")), QStringLiteral("hair"));  // the template's rule, not the list's
}

// A percentage unit divides all three products by 100, the ordered side
// too; a side without a unit price gets its amount as a plain figure.
TEST_F(SupplierBookTest, PercentUnitAndAmountsWithoutUnitPrice)
{
    for (const char *unit : {"%", "％"}) {
        SCOPED_TRACE(unit);
        sum.tree.Clear();
        TJikkoTreeData &d = sum.line(QStringLiteral("諸経費"), 10, 50000, 40000, 10, 30000);
        d.R_TANI = QString::fromUtf8(unit);
        d.R_T_TANI = QStringLiteral("式");
        d.R_M_KEI = money(5000);
        d.R_Y_KEI = money(4000);
        d.R_T_KEI = money(3000);
        TJikkoTreeData &plain = sum.line(QStringLiteral("値引"), 1, 0, 0);
        plain.R_M_KEI = money(-2000);
        plain.R_Y_KEI = money(-1500);
        const Stored b(write(false));
        EXPECT_EQ(b.formula(QStringLiteral("G5")), QStringLiteral("ROUND(D5*F5/100,0)"));
        EXPECT_EQ(b.formula(QStringLiteral("L5")), QStringLiteral("ROUND(I5*K5/100,0)"));
        EXPECT_EQ(b.formula(QStringLiteral("P5")), QStringLiteral("ROUND(M5*O5/100,0)"));
        EXPECT_TRUE(b.formula(QStringLiteral("G6")).isEmpty());
        EXPECT_DOUBLE_EQ(b.cached(QStringLiteral("G6")), -2000);
        EXPECT_DOUBLE_EQ(b.cached(QStringLiteral("L6")), -1500);
        EXPECT_DOUBLE_EQ(b.cached(QStringLiteral("G7")), 3000);
    }
}

// Without lines the total line holds plain zeros (a sum over the deleted
// line row would show #REF!); with the estimate columns hidden the total
// leaves the estimate empty.
TEST_F(SupplierBookTest, TotalLineWithoutLinesAndWithoutEstimate)
{
    {
        const Stored b(write(false));
        EXPECT_EQ(b.text(QStringLiteral("A5")), QStringLiteral("[合　計]"));
        for (const char *ref : {"G5", "L5", "P5", "Q5"}) {
            EXPECT_TRUE(b.formula(QString::fromLatin1(ref)).isEmpty()) << ref;
            EXPECT_TRUE(b.hasValue(QString::fromLatin1(ref))) << ref;
            EXPECT_DOUBLE_EQ(b.cached(QString::fromLatin1(ref)), 0) << ref;
        }
    }
    sum.lines(QStringLiteral("明細"), 2);
    sum.s.estimateShown = false;
    const Stored b(write(false));
    EXPECT_EQ(b.formula(QStringLiteral("G5")), QStringLiteral("ROUND(D5*F5,0)"));  // the lines keep theirs
    EXPECT_FALSE(b.hasValue(QStringLiteral("G7")));
    EXPECT_EQ(b.formula(QStringLiteral("L7")), QStringLiteral("SUM(L5:L6)"));
}

// The total line gets its own rule from 32 lines on, on A to W.
TEST_F(SupplierBookTest, BreakdownRuleFrom32Lines)
{
    for (int n : {31, 32}) {
        SCOPED_TRACE(n);
        sum.tree.Clear();
        sum.lines(QStringLiteral("明細"), n);
        const Stored b(write(false));
        const QString row = QString::number(5 + n);
        EXPECT_EQ(b.text(QStringLiteral("A") + row), QStringLiteral("[合　計]"));
        EXPECT_EQ(b.bottom(QStringLiteral("W") + row), n >= 32 ? QStringLiteral("thin") : QStringLiteral("hair"));
        EXPECT_EQ(b.bottom(QStringLiteral("A") + row), n >= 32 ? QStringLiteral("thin") : QStringLiteral("hair"));
        EXPECT_EQ(b.bottom(QStringLiteral("X") + row), QStringLiteral("hair"));
    }
}

// The totals in the dataset's order from row 4, the total row indented,
// plain figures; from 51 rows on the row below the total gets the rule;
// the dataset is back on the supplier chosen.
TEST_F(SupplierBookTest, TotalsList)
{
    sum.suppliers(3);
    sum.totals().Locate(QStringLiteral("HATTYUSAKI_ID"), QStringLiteral("S2"));
    {
        const Stored b(write(true));
        EXPECT_EQ(b.text(QStringLiteral("C1")), QStringLiteral("駅前改修"));
        EXPECT_EQ(b.text(QStringLiteral("D2")), QStringLiteral("集計日：2024/03/10"));
        EXPECT_EQ(b.text(QStringLiteral("A4")), QStringLiteral("101"));
        EXPECT_EQ(b.text(QStringLiteral("B6")), QStringLiteral("発注先3"));
        EXPECT_EQ(b.text(QStringLiteral("B7")), QStringLiteral("合　　　　計"));
        EXPECT_EQ(b.indent(QStringLiteral("B7")), 22);
        EXPECT_EQ(b.indent(QStringLiteral("B6")), 0);
        EXPECT_TRUE(b.formula(QStringLiteral("C7")).isEmpty());
        EXPECT_DOUBLE_EQ(b.cached(QStringLiteral("C7")), 3000);
        EXPECT_DOUBLE_EQ(b.cached(QStringLiteral("F5")), 500);
        EXPECT_FALSE(b.hasValue(QStringLiteral("A8")));
    }
    EXPECT_EQ(sum.currentSupplier(), QStringLiteral("S2"));
    // n suppliers and the total: the bottom edges of the total row and the
    // row below it (a line row copied onto the row that closes the
    // template's frame takes its place)
    const struct {
        int n;
        const char *total, *below;
    } rules[] = {{48, "hair", "hair"}, {50, "hair", "thin"}, {60, "hair", "thin"}};
    for (const auto &r : rules) {
        SCOPED_TRACE(r.n);
        sum.totals().Close();
        sum.totals().CreateDataSet();
        sum.suppliers(r.n);
        const Stored b(write(true));
        const int total = 4 + r.n;
        EXPECT_EQ(b.text(QStringLiteral("B%1").arg(total)), QStringLiteral("合　　　　計"));
        for (const char *col : {"A", "F"}) {
            EXPECT_EQ(b.bottom(QStringLiteral("%1%2").arg(QLatin1String(col)).arg(total)), QLatin1String(r.total));
            EXPECT_EQ(b.bottom(QStringLiteral("%1%2").arg(QLatin1String(col)).arg(total + 1)), QLatin1String(r.below));
        }
    }
}

// LibreOffice recalculating the breakdown arrives at the figures the
// program wrote as cached results, in each rounding mode: products that
// round differently by mode (832.5, 752.5, 1,301.3), a percentage line
// divided by 100 on all three sides, a line with plain amounts, and the
// total line summing them. A formula pointing at the wrong row (or at the
// deleted line row) would recalculate to another figure or an error.
TEST_F(SupplierBookTest, RecalculatedBreakdownShowsTheCachedFigures)
{
    const struct {
        const char *hasu;
        double (*round)(double);
    } modes[] = {{"", [](double v) { return std::round(v); }},
                 {"切捨て", [](double v) { return std::trunc(v); }},
                 {"切上げ", [](double v) { return v < 0 ? std::floor(v) : std::ceil(v); }}};
    const struct {
        const char *name, *tani;
        double su, mTanka, yTanka, tSu, tTanka;
    } rows[] = {{"型枠", "m2", 2.5, 333, 301, 1.3, 1001},
                {"諸経費", "％", 15, 33333, 33331, 15, 33329},
                {"鉄筋", "t", 10, 13000, 10000, 0, 0}};
    QStringList books;
    for (const auto &m : modes) {
        sum.tree.Clear();
        sum.hasu(QString::fromUtf8(m.hasu));
        for (const auto &r : rows) {
            TJikkoTreeData &d = sum.line(QString::fromUtf8(r.name), r.su, r.mTanka, r.yTanka, r.tSu, r.tTanka);
            d.R_TANI = QString::fromUtf8(r.tani);
            d.R_T_TANI = QStringLiteral("式");
            const double div = tplbook::fx::IsPercent(d.R_TANI) ? 100 : 1;
            d.R_M_KEI = money(m.round(r.su * r.mTanka / div));
            d.R_Y_KEI = money(m.round(r.su * r.yTanka / div));
            d.R_T_KEI = money(m.round(r.tSu * r.tTanka / div));
            d.R_YOSAN_ZAN = d.R_Y_KEI - d.R_T_KEI;
        }
        TJikkoTreeData &plain = sum.line(QStringLiteral("値引"), 1, 0, 0);
        plain.R_M_KEI = money(-2000);
        plain.R_Y_KEI = money(-1500);
        plain.R_YOSAN_ZAN = money(-1500);
        books << write(false, QStringLiteral("mode%1.xlsx").arg(books.size() + 1));
    }
    const QString outDir = dir.filePath(QStringLiteral("lo"));
    QDir().mkpath(outDir);
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "no office program";
    ASSERT_TRUE(throughLibreOffice(books, outDir)) << "LibreOffice did not convert the books";
    for (int i = 0; i < books.size(); ++i) {
        SCOPED_TRACE(modes[i].hasu);
        const Stored written(books[i]);
        const Stored again(QDir(outDir).filePath(QFileInfo(books[i]).fileName()));
        // the first line's products and the total line are formulas
        for (const char *ref : {"G5", "L5", "P5", "Q5", "G6", "P6", "G9", "Q9"})
            EXPECT_FALSE(written.formula(QString::fromLatin1(ref)).isEmpty()) << ref;
        EXPECT_EQ(written.text(QStringLiteral("A9")), QStringLiteral("[合　計]"));
        for (int row = 5; row <= 9; ++row)
            for (const char *col : {"G", "L", "P", "Q"}) {
                const QString ref = QLatin1String(col) + QString::number(row);
                if (!written.hasValue(ref))
                    continue;
                EXPECT_NE(QByteArray(again.cell(ref).attribute("t").value()), QByteArray("e")) << ref.toStdString();
                EXPECT_DOUBLE_EQ(again.cached(ref), written.cached(ref)) << ref.toStdString();
            }
    }
    // the modes give different figures, so a wrong wrapper would show
    EXPECT_NE(Stored(books[0]).cached(QStringLiteral("G5")), Stored(books[1]).cached(QStringLiteral("G5")));
    EXPECT_NE(Stored(books[0]).cached(QStringLiteral("P5")), Stored(books[2]).cached(QStringLiteral("P5")));
}

// A template missing from the print folder: one message, no file.
TEST_F(SupplierBookTest, MissingTemplateWritesNothing)
{
    QStringList shown;
    MessageBox::setAnswerer([&shown](const MessageBox::Request &r) {
        shown << r.text;
        return MessageBox::Result::Ok;
    });
    QDir(dir.path()).mkpath(QStringLiteral("print"));
    settings::SetPrintFolder(dir.filePath(QStringLiteral("print")) + QLatin1Char('/'));
    sum.lines(QStringLiteral("明細"), 2);
    const QString out = dir.filePath(QStringLiteral("book.xlsx"));
    EXPECT_FALSE(supplierbook::WriteSupplierBook(nullptr, QStringLiteral("発注先別内訳集計表"), sum.s, out));
    MessageBox::setAnswerer({});
    EXPECT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.value(0).contains(QStringLiteral("yosan_syukei_x.xlsx"))) << shown.join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(out));
}

// Books with rows for three printed pages: LibreOffice recalculates them to
// the written figures and prints one page wide, the pages the template's
// page set-up gives for those rows.
TEST_F(SupplierBookTest, LongBooksPrintPageByPage)
{
    if (office::FindOfficeProgram().isEmpty())
        GTEST_SKIP() << "no office program";
    const Stored tplBreakdown(QStringLiteral(QV_PRINT_DIR "/yosan_syukei_x.xlsx"));
    const Stored tplTotals(QStringLiteral(QV_PRINT_DIR "/yosan_syukei_total.xlsx"));
    const int perBreakdown = tplBreakdown.rowsPerPage();
    const int perTotals = tplTotals.rowsPerPage();
    ASSERT_GT(perBreakdown, 30);
    ASSERT_GT(perTotals, 40);

    // lines and the total line: two full pages and a part of the third
    const int lines = 2 * perBreakdown + 5 - 1;
    sum.lines(QStringLiteral("明細"), lines);
    const QString breakdown = write(false, QStringLiteral("breakdown.xlsx"));
    const int suppliers = 2 * perTotals + 5 - 1;
    sum.suppliers(suppliers);
    const QString totals = write(true, QStringLiteral("totals.xlsx"));

    const struct {
        QString book;
        int rows;
        int per;
        QString total;
    } cases[] = {
        {breakdown, lines + 1, perBreakdown,
         QStringLiteral("%L1").arg(1000 * lines) + QStringLiteral("\\s+.*") + QStringLiteral("%L1").arg(800 * lines)},
        {totals, suppliers + 1, perTotals,
         QStringLiteral("%L1").arg(1000 * suppliers) + QStringLiteral("\\s+") + QStringLiteral("%L1").arg(800 * suppliers)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.book.toStdString());
        const QString pdf = c.book + QStringLiteral(".pdf");
        office::PdfOptions o;
        o.warm = false;
        ASSERT_TRUE(office::ConvertToPdf(c.book, pdf, o).ok());
        EXPECT_EQ(report::PdfPageCount(pdf), (c.rows + c.per - 1) / c.per);
        EXPECT_EQ(c.rows / c.per, 2);
        const QString text = pdfText(pdf);
        EXPECT_TRUE(text.contains(QRegularExpression(c.total))) << text.right(1500).toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("#REF"))) << text.right(800).toStdString();
    }
}

}  // namespace
