// The budget workbook in the user's template, its lines, closing lines and
// final passes, read back from the written file: the line formulas of the
// three sides, the closing order by price kind with the cover's links, the
// tax formula, the styling; a table of budgets written with formulas gives
// the same figures when LibreOffice recalculates them, and written as
// values the same figures without formulas; a long list prints page by page;
// the sample template gives a whole book that recalculates to the budget's
// own figures.
#include "output/workbook/xls_m.h"

#include "app/settings/main_settings.h"
#include "editors/purchasing/yosan_model.h"
#include "output/workbook/template_book.h"
#include "tests/data/dm_fixture.h"
#include "tests/output/workbook/book_fixture.h"

#include "platform/dataset/dataset.h"
#include "platform/report/report.h"
#include "platform/xlsx/xlsx.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <pugixml.hpp>

#include <cmath>
#include <map>

#include "tests/support/qt_printers.h"

namespace {

using book_test::colRow;
using book_test::numberFormatOf;
using book_test::fontOf;
using book_test::sheetNames;
using book_test::StoredFont;
using book_test::StoredSheet;
using book_test::throughLibreOffice;

// The detail columns of the test template, the same on the cover (row 12)
// and on "内訳" (row 6): A the row keys, B item, C specification, D number,
// E/F/G estimate quantity, unit, unit price, H/I budget quantity and unit
// price, J/M ordered quantity and unit price, K/L/N the three amounts, O the
// remaining budget, P remark, Q supplier code, R order number.
const struct {
    int col;
    const char *var;
} kDetail[] = {{1, "**KOMOKU"},  {2, "**KIKAKU"},   {3, "**NO"},         {4, "**M_SU"},      {5, "**TANI"},
               {6, "**M_TANKA"}, {7, "**Y_SU"},     {8, "**Y_TANKA"},    {9, "**T_SU"},      {10, "**M_KINGAKU"},
               {11, "**Y_KINGAKU"}, {12, "**T_TANKA"}, {13, "**T_KINGAKU"}, {14, "**Y_ZANDAKA"}, {15, "**BIKOU"},
               {16, "**HATTYUSAKI_CD"}, {17, "**T_NO"}};

// The cover's totals linked by the closing rows, on row 4 from column B, and
// the remaining budget and profit on row 5.
const char *const kCoverTotals[] = {"**M_KOJI_KEI", "**Y_KOJI_KEI", "**T_KOJI_KEI", "**M_H_FUKURIHI",
                                    "**Y_H_FUKURIHI", "**M_KEI",     "**Y_KEI",      "**T_KEI",
                                    "**M_HIKAZEI",  "**Y_HIKAZEI",  "**T_HIKAZEI",  "**M_TAX",
                                    "**Y_TAX",      "**T_TAX",      "**M_AF_NEBIKI", "**M_KEI_KOMI",
                                    "**Y_KEI_KOMI", "**T_KEI_KOMI"};

// `listSheet`: the template holds a list sheet "内訳一覧" of its own, before "内訳".
void makeTemplate(const QString &path, bool coverDetail, bool listSheet = false)
{
    xlsx::TXlsx b;
    b.NewBook(path);
    b.RenameSheet(0, QStringLiteral("表紙"));
    b.Pos(1, 1).PutStr(QStringLiteral("**M_NO"));
    b.Pos(2, 1).PutStr(QStringLiteral("**KAISYA"));
    for (int i = 0; i < int(std::size(kCoverTotals)); ++i)
        b.Pos(1 + i, 3).PutStr(QString::fromLatin1(kCoverTotals[i]));
    b.Pos(1, 4).PutStr(QStringLiteral("**Z_KEI"));
    b.Pos(2, 4).PutStr(QStringLiteral("**KEI_RIEKI"));
    if (coverDetail)
        for (const auto &d : kDetail)
            b.Pos(d.col, 11).PutStr(QString::fromLatin1(d.var));
    b.SetFitToPage(1, 0);
    QStringList sheets{QStringLiteral("内訳")};
    if (listSheet)
        sheets.prepend(QStringLiteral("内訳一覧"));
    for (const QString &name : sheets) {
        b.SetSheetNo(b.AddSheet(name));
        b.Pos(1, 0).PutStr(QStringLiteral("**MIDASHI"));
        b.Pos(1, 1).PutStr(QStringLiteral("**M_NO"));
        b.Pos(2, 1).PutStr(QStringLiteral("**KAISYA"));
        for (const auto &d : kDetail)
            b.Pos(d.col, 5).PutStr(QString::fromLatin1(d.var));
        b.SetFitToPage(1, 0);
    }
    b.CloseTemplate();
}

// A budget line: its id is 80000 + n, its parent given by number.
struct Line {
    int n;
    int parent = 0;
    int children = 0;
    const char *name = "";
    const char *kubun = "";
    const char *tani = "";
    const char *mSu = "0", *mTanka = "0", *mKei = "0";
    const char *ySu = "0", *yTanka = "0", *yKei = "0";
    const char *syokei = "NULL", *ySyokei = "NULL";
    const char *keihiRitsu = "0", *rieki = "0", *marume = "0", *hasu = "";
    const char *taxFlg = "";
};

QString id(int n)
{
    return QStringLiteral("%1").arg(80000 + n, 10, 10, QLatin1Char('0'));
}

QString quoted(const char *v)
{
    return *v ? QStringLiteral("'%1'").arg(QString::fromUtf8(v)) : QStringLiteral("NULL");
}

// The header's figures of one budget of the worked lines: the totals as
// the closing formulas count them.
struct Figures {
    bool taxIncluded = false;
    double beNebiki = NAN, afNebiki = NAN;  // NAN: none
    double mWelfare = 0, yWelfare = 0;
    double mHikazei = 0, yHikazei = 0;
};

}  // namespace

class BudgetUserLinesTest : public ModulesFixture {
protected:
    static inline const QString kEst = QStringLiteral("0000070001");

    void SetUp() override
    {
        ModulesFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        MessageBox::setAnswerer([this](const MessageBox::Request &r) {
            shown << r.text;
            return MessageBox::Result::Ok;
        });
        TMainSettings &s = settings::Current();
        saved = s;
        s.SHEET_NAME_NO = QStringLiteral("True");
        s.SHEET_NAME_KOMOKU = QStringLiteral("True");
        s.SHEET_NAME_KIKAKU = QStringLiteral("False");
        s.LINK_COLOR = 0xFF0000;
        exec("INSERT INTO T_HATTYUSAKI (HATTYUSAKI_ID, HATTYUSAKI_CD, HATTYUSAKI_NAME) VALUES ('S1', '30', '一建')");
        exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, CUST_NAME, KEISYO, TANKA_KUBUN, "
                            "TAX_RITSU, TAX_HASU, KEI_HASU, JYOKYO_FLG) VALUES ('%1', 'B-12', '外壁改修', '甲商事', "
                            "'御中', '税抜', 10, '四捨五入', '四捨五入', '受注')")
                 .arg(kEst));
        exec("UPDATE T_KAISYA SET KAISYA_NAME = '乙建設'");
        ASSERT_TRUE(lookup.Master_Open());
        tpl = dir.filePath(QStringLiteral("tpl.xlsx"));
        makeTemplate(tpl, false);
        format(QStringLiteral("PRINT_KUBUN = 'オリジナル', XLS_PATH = '%1', FUNC_FLG = '○', RECORD_SU1 = 10, "
                              "RECORD_SU2 = 30, TANKA_FLG = NULL, DTL_ON_HYOSHI_FLG = NULL, "
                              "DTL_NOT_KAIPAGE_FLG = NULL, HIDE_CHILD_PRINT_FLG = '○', KEI_FLG = NULL, "
                              "SU_FORMAT = '#,##0', SU_DECIMAL_FORMAT = '#,##0.00', TANKA_FORMAT = '#,##0', "
                              "TANKA_DECIMAL_FORMAT = '#,##0.00'")
                   .arg(tpl));
    }
    void TearDown() override
    {
        settings::Current() = saved;
        ModulesFixture::TearDown();
    }
    void exec(const char *sql) { dm.SQLC_DB.execute(QString::fromUtf8(sql)); }
    void exec(const QString &sql) { dm.SQLC_DB.execute(sql); }
    void format(const QString &assignments)
    {
        exec(QStringLiteral("UPDATE T_YOSAN_PRINT SET %1").arg(assignments));
        lookup.CDS_T_YOSAN_PRINT->Close();
        testdm::openDesign(*lookup.CDS_T_YOSAN_PRINT, dm.SQLC_DB);
        lookup.CDS_T_YOSAN_PRINT->First();
    }
    void header(const QString &assignments)
    {
        exec(QStringLiteral("UPDATE T_MITSUMORI SET %1 WHERE M_ID = '%2'").arg(assignments, kEst));
    }
    // The lines in tree order: a parent before its children.
    void lines(const std::vector<Line> &ls)
    {
        QHash<int, int> level;
        for (const Line &l : ls) {
            level.insert(l.n, l.parent ? level.value(l.parent) + 1 : 0);
            exec(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, "
                                "CHILD_COUNT, KOMOKU_NAME, KUBUN_FLG, TANI, M_SU, M_TANKA, M_KEI, Y_SU, Y_TANKA, Y_KEI, "
                                "M_SYOKEI, Y_SYOKEI, KEIHI_RITSU, KEIHI_RIEKI_RITSU, KEIHI_MARUME, KEIHI_HASU_SYORI, "
                                "TAX_FLG, HATTYUSAKI_ID) VALUES ('%1', '%2', '%1', %3, %4, %5, '%6', %7, '%8', %9, "
                                "%10, %11, %12, %13, %14, %15, %16, %17, %18, %19, %20, %21, 'S1')")
                     .arg(id(l.n), kEst, l.parent ? QStringLiteral("'%1'").arg(id(l.parent)) : QStringLiteral("NULL"))
                     .arg(level.value(l.n))
                     .arg(l.children)
                     .arg(QString::fromUtf8(l.name), quoted(l.kubun), QString::fromUtf8(l.tani),
                          QString::fromLatin1(l.mSu), QString::fromLatin1(l.mTanka), QString::fromLatin1(l.mKei),
                          QString::fromLatin1(l.ySu), QString::fromLatin1(l.yTanka), QString::fromLatin1(l.yKei))
                     .arg(QString::fromLatin1(l.syokei), QString::fromLatin1(l.ySyokei),
                          QString::fromLatin1(l.keihiRitsu), QString::fromLatin1(l.rieki),
                          QString::fromLatin1(l.marume), quoted(l.hasu), quoted(l.taxFlg)));
        }
    }
    // An order with one line on budget line `n` named `name` (the line's own
    // name: the order stands on the line itself).
    void order(int k, const char *date, int n, const char *name, const char *su, const char *tanka, double kei, double tax,
               double komi)
    {
        exec(QStringLiteral("INSERT INTO T_TYUMON (T_ID, M_ID, T_NO, HAKKO_DATE, HATTYUSAKI_ID, T_HIKAZEI, T_KEI, "
                            "T_TAX, T_KEI_KOMI) VALUES ('%1', '%2', 'B-12-%3', '%4', 'S1', 0, %5, %6, %7)")
                 .arg(QStringLiteral("%1").arg(60000 + k, 10, 10, QLatin1Char('0')), kEst)
                 .arg(k)
                 .arg(QString::fromLatin1(date))
                 .arg(kei, 0, 'f', 0)
                 .arg(tax, 0, 'f', 0)
                 .arg(komi, 0, 'f', 0));
        exec(QStringLiteral("INSERT INTO T_TYUMON_SUB (T_SUB_ID, T_ID, M_ID, M_LINK_ID, KOMOKU_NAME, SU, T_TANKA, "
                            "T_KEI) VALUES ('%1', '%2', '%3', '%4', '%5', %6, %7, %8)")
                 .arg(QStringLiteral("%1").arg(61000 + k, 10, 10, QLatin1Char('0')),
                      QStringLiteral("%1").arg(60000 + k, 10, 10, QLatin1Char('0')), kEst, id(n),
                      QString::fromUtf8(name))
                 .arg(QString::fromLatin1(su), QString::fromLatin1(tanka))
                 .arg(QString::number(std::stod(su) * std::stod(tanka), 'f', 0)));
    }

    // The worked budget: a heading of two lines, a line ordered up to the
    // summary date, a percentage line, a section expense, a subtotal, an
    // expense on the line before and a total line; a later order that the
    // summary date leaves out. Lines estimate 176,750, budget 139,800,
    // ordered 36,000.
    void workedLines()
    {
        lines({{.n = 1, .children = 2, .name = "基礎工事", .tani = "式", .mSu = "1", .mTanka = "100000",
                .mKei = "100000", .ySu = "1", .yTanka = "80000", .yKei = "80000"},
               {.n = 11, .parent = 1, .name = "型枠", .tani = "m2", .mSu = "10", .mTanka = "5000", .mKei = "50000",
                .ySu = "10", .yTanka = "4000", .yKei = "40000"},
               {.n = 12, .parent = 1, .name = "鉄筋", .tani = "t", .mSu = "2", .mTanka = "25000", .mKei = "50000",
                .ySu = "2", .yTanka = "20000", .yKei = "40000"},
               {.n = 2, .name = "塗装", .tani = "m2", .mSu = "4", .mTanka = "13000", .mKei = "52000", .ySu = "4",
                .yTanka = "10000", .yKei = "40000"},
               {.n = 3, .name = "割増", .tani = "％", .mSu = "5", .mTanka = "20000", .mKei = "1000", .ySu = "5",
                .yTanka = "16000", .yKei = "800", .taxFlg = "※"},
               {.n = 4, .name = "現場管理費", .kubun = "経費(小計)", .mKei = "7650", .yKei = "6120",
                .keihiRitsu = "5", .rieki = "80", .marume = "0", .hasu = "切捨て"},
               {.n = 5, .name = "[小　　　計]", .kubun = "小計", .syokei = "160650", .ySyokei = "126920"},
               {.n = 6, .name = "諸経費", .kubun = "経費(直前)", .mKei = "16100", .yKei = "12880",
                .keihiRitsu = "10", .rieki = "80", .marume = "100", .hasu = "四捨五入"},
               {.n = 7, .name = "[合　　　計]", .kubun = "合計", .syokei = "176750", .ySyokei = "139800"}});
    }
    // The orders and header figures of a budget of the worked lines.
    void workedFigures(const Figures &f)
    {
        const double linesM = 176750, linesY = 139800, linesT = 36000;
        const auto round = [](double v) { return std::round(v); };
        const bool be = !std::isnan(f.beNebiki), af = !std::isnan(f.afNebiki);
        QStringList set;
        auto put = [&](const char *field, double v) { set << QStringLiteral("%1 = %2").arg(field).arg(v, 0, 'f', 0); };
        double tT = 0;
        if (f.taxIncluded) {
            const double komiM = linesM + (af ? f.afNebiki : 0) + f.mWelfare, komiY = linesY + f.yWelfare;
            const double taxM = round((komiM - f.mHikazei) * 10 / 110), taxY = round((komiY - f.yHikazei) * 10 / 110);
            tT = round(linesT * 10 / 110);
            order(1, "2024-03-01", 2, "塗装", "4", "9000", linesT - tT, tT, linesT);
            put("M_KOJI_KEI", linesM + (af ? f.afNebiki : 0));
            put("Y_KOJI_KEI", linesY);
            put("M_KEI_KOMI", komiM), put("Y_KEI_KOMI", komiY);
            put("M_TAX", taxM), put("Y_TAX", taxY);
            put("M_KEI", komiM - taxM), put("Y_KEI", komiY - taxY);
            set << QStringLiteral("TANKA_KUBUN = '税込'");
        } else {
            const double keiM = linesM + (be ? f.beNebiki : 0) + f.mWelfare, keiY = linesY + f.yWelfare;
            const double taxM = round((keiM - f.mHikazei) / 10), taxY = round((keiY - f.yHikazei) / 10);
            tT = round(linesT / 10);
            order(1, "2024-03-01", 2, "塗装", "4", "9000", linesT, tT, linesT + tT);
            put("M_KOJI_KEI", linesM + (be ? f.beNebiki : 0));
            put("Y_KOJI_KEI", linesY);
            put("M_KEI", keiM), put("Y_KEI", keiY);
            put("M_TAX", taxM), put("Y_TAX", taxY);
            put("M_KEI_KOMI", keiM + taxM + (af ? f.afNebiki : 0)), put("Y_KEI_KOMI", keiY + taxY);
            set << QStringLiteral("TANKA_KUBUN = '税抜'");
        }
        // issued after the summary date: not counted
        order(2, "2024-04-01", 12, "鉄筋", "2", "20000", 40000, 4000, 44000);
        put("M_H_FUKURIHI", f.mWelfare), put("Y_H_FUKURIHI", f.yWelfare);
        put("M_HIKAZEI", f.mHikazei), put("Y_HIKAZEI", f.yHikazei);
        set << (be ? QStringLiteral("M_BE_NEBIKI = %1").arg(f.beNebiki) : QStringLiteral("M_BE_NEBIKI = NULL"));
        set << (af ? QStringLiteral("M_AF_NEBIKI = %1").arg(f.afNebiki) : QStringLiteral("M_AF_NEBIKI = NULL"));
        set << QStringLiteral("M_BE_NEBIKI_TEKIYO = '端数値引', M_AF_NEBIKI_TEKIYO = '出精値引'");
        header(set.join(QStringLiteral(", ")));
    }
    void load() { model.Load(kEst, QDate(2024, 3, 10), true); }
    // The book through the job as the budget view runs it; true when written.
    bool write(const QString &out)
    {
        return xls_job::Run(nullptr, QStringLiteral("実行予算書・オリジナル"), out,
                            [this](TF_xls_m &job) { job.A_YOSAN3(model, QStringLiteral("2024/03/10")); });
    }

    QTemporaryDir dir;
    QString tpl;
    TMainSettings saved;
    TYosanModel model{dm};
    QStringList shown;
};

// ---- Line formulas ----

TEST_F(BudgetUserLinesTest, LineFormulasOfTheThreeSides)
{
    workedLines();
    workedFigures({});
    load();
    const QString out = dir.filePath(QStringLiteral("b.xlsx"));
    ASSERT_TRUE(write(out)) << shown.join('\n').toStdString();
    EXPECT_EQ(sheetNames(out), (QStringList{"表紙", "内訳一覧", "基礎工事"}));
    const StoredSheet list(out, QStringLiteral("内訳一覧")), heading(out, QStringLiteral("基礎工事"));
    // 内訳一覧 from row 6: 基礎工事, 塗装, 割増, 現場管理費, 小計, 諸経費, 合計
    const struct {
        const StoredSheet &sheet;
        const char *cell;
        const char *formula;
        double cached;
    } cases[] = {
        // a heading's unit price from its amount: empty for a quantity of 1
        {list, "G6", "IF(AND(E6<>0,E6<>1),ROUND(K6/E6,0),\"\")", 0},
        {list, "K7", "ROUND(E7*G7,0)", 52000},
        {list, "L7", "ROUND(H7*I7,0)", 40000},
        // ordered up to the summary date
        {list, "N7", "ROUND(J7*M7,0)", 36000},
        {list, "O7", "L7-N7", 4000},
        // a quantity in percent, the full-width sign
        {list, "K8", "ROUND(E8*G8/100,0)", 1000},
        // a section expense, its rounding unit of 0 counted as 1
        {list, "K9", "TRUNC((SUM(K6:K8)-SUMIF(B6:B8,\"=[小　　　計]\",K6:K8))*5/100/1)*1", 7650},
        {list, "L9", "TRUNC(K9*80/100)", 6120},
        {list, "K10", "SUM(K6:K9)", 160650},
        {list, "O10", "L10-N10", 126920 - 36000},
        // the previous line's amount: the subtotal's
        {list, "K11", "ROUND(K10*10/100/100,0)*100", 16100},
        {list, "L11", "ROUND(K11*80/100,0)", 12880},
        // a total less the subtotal and total rows above it
        {list, "K12",
         "SUM(K6:K11)-SUMIF(B6:B11,\"=[小　　　計]\",K6:K11)-SUMIF(B6:B11,\"=[合　　　計]\",K6:K11)", 176750},
        {heading, "K6", "ROUND(E6*G6,0)", 50000},
        {heading, "N7", "ROUND(J7*M7,0)", 0},  // ordered after the summary date: not counted
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(c.sheet.formula(QString::fromLatin1(c.cell)), QString::fromUtf8(c.formula));
        EXPECT_DOUBLE_EQ(c.sheet.cached(QString::fromLatin1(c.cell)), c.cached);
    }
    xlsx::TXlsx b;
    b.ReadBook(out);
    b.SetSheetNo(b.SheetNo2(QStringLiteral("内訳一覧")));
    EXPECT_EQ(b.Pos(0, 6).GetStr(), id(2));                  // the row's key
    EXPECT_EQ(b.Pos(16, 6).GetStr(), QStringLiteral("30"));  // the supplier's code
    EXPECT_EQ(b.Pos(1, 9).GetStr(), QStringLiteral("[小　　　計]"));
    b.CloseBook();
}

// ---- Closing lines ----

TEST_F(BudgetUserLinesTest, ClosingOrderByPriceKind)
{
    workedLines();
    const struct {
        const char *name;
        Figures figures;
        QStringList labels;
    } cases[] = {
        {"tax-exclusive, all rows",
         {.beNebiki = -750, .afNebiki = -600, .mWelfare = 5000, .yWelfare = 5000, .mHikazei = 1000, .yHikazei = 800},
         {"[値　　　引]", "[工　事　計]", "[法定福利費]", "[合　　　計]", "[うち非課税]", "[消　費　税]", "[値　　　引]",
          "[税込み合計]"}},
        {"tax-exclusive, no optional row", {}, {"[合　　　計]", "[消　費　税]", "[税込み合計]"}},
        {"tax-inclusive, all rows",
         {.taxIncluded = true, .afNebiki = -500, .mWelfare = 5000, .yWelfare = 5000, .mHikazei = 1000},
         {"[値　　　引]", "[工　事　計]", "[法定福利費]", "[税込み合計]", "[うち非課税]", "[消　費　税]"}},
        {"tax-inclusive, no optional row", {.taxIncluded = true}, {"[税込み合計]", "[消　費　税]"}},
    };
    int k = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM T_TYUMON_SUB");
        exec("DELETE FROM T_TYUMON");
        workedFigures(c.figures);
        load();
        const QString out = dir.filePath(QStringLiteral("c%1.xlsx").arg(++k));
        ASSERT_TRUE(write(out)) << shown.join('\n').toStdString();
        xlsx::TXlsx b;
        b.ReadBook(out);
        b.SetSheetNo(b.SheetNo2(QStringLiteral("内訳一覧")));
        QStringList labels;
        // the closing rows below the lines, up to the page's filling rows
        for (int r = 12; b.Pos(0, r).GetStr() == QStringLiteral("9999999999"); ++r)
            labels << b.Pos(1, r).GetStr();
        b.CloseBook();
        EXPECT_EQ(labels, c.labels);
    }
}

TEST_F(BudgetUserLinesTest, ClosingFormulasAndCoverLinks)
{
    workedLines();
    struct Cell {
        const char *sheet;
        const char *cell;
        const char *formula;
    };
    const struct {
        const char *name;
        Figures figures;
        std::vector<Cell> cells;
    } cases[] = {
        {"tax-exclusive",
         {.beNebiki = -750, .afNebiki = -600, .mWelfare = 5000, .yWelfare = 5000, .mHikazei = 1000},
         {// rows 13 discount, 14 works total, 15 welfare, 16 total, 17 non-taxable, 18 tax, 19 discount, 20 total with tax
          {"内訳一覧", "K14", "SUM(K6:K13)-SUMIF(B6:B13,\"=[小　　　計]\",K6:K13)-SUMIF(B6:B13,\"=[合　　　計]\",K6:K13)"},
          {"内訳一覧", "N14", "SUM(N6:N13)-SUMIF(B6:B13,\"=[小　　　計]\",N6:N13)-SUMIF(B6:B13,\"=[合　　　計]\",N6:N13)"},
          {"内訳一覧", "O14", "L14-N14"},
          {"内訳一覧", "K16",
           "SUM(K6:K15)-SUMIF(B6:B15,\"=[小　　　計]\",K6:K15)-SUMIF(B6:B15,\"=[合　　　計]\",K6:K15)"
           "-SUMIF(B6:B15,\"=[工　事　計]\",K6:K15)"},
          {"内訳一覧", "K20",
           "SUM(K6:K19)-SUMIF(B6:B19,\"=[小　　　計]\",K6:K19)-SUMIF(B6:B19,\"=[合　　　計]\",K6:K19)"
           "-SUMIF(B6:B19,\"=[工　事　計]\",K6:K19)-SUMIF(B6:B19,\"=[うち非課税]\",K6:K19)"},
          // the tax over the book's own cells; the ordered tax is the
          // orders' own, a value
          {"内訳一覧", "K18", "ROUND(('内訳一覧'!K16-'内訳一覧'!K17)*10/100, 0)"},
          {"内訳一覧", "N18", ""},
          {"表紙", "B4", "'内訳一覧'!K14"},
          {"表紙", "G4", "'内訳一覧'!K16"},
          {"表紙", "P4", "'内訳一覧'!K19"},
          {"表紙", "S4", "'内訳一覧'!N20"}}},
        {"tax-inclusive, tax rounded down",
         {.taxIncluded = true, .mHikazei = 1000},
         {// rows 13 total with tax, 14 non-taxable, 15 tax
          {"内訳一覧", "K13",
           "SUM(K6:K12)-SUMIF(B6:B12,\"=[小　　　計]\",K6:K12)-SUMIF(B6:B12,\"=[合　　　計]\",K6:K12)"
           "-SUMIF(B6:B12,\"=[工　事　計]\",K6:K12)"},
          {"内訳一覧", "K15", "ROUNDDOWN(('内訳一覧'!K13-'内訳一覧'!K14)*10/100/(1+10/100), 0)"},
          // the totals before tax: the total with tax less the tax, the rows as written
          {"表紙", "G4", "'内訳一覧'!K13-'内訳一覧'!K15"},
          {"表紙", "H4", "'内訳一覧'!L13-'内訳一覧'!L15"},
          {"表紙", "M4", "'内訳一覧'!K15"}}},
    };
    int k = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM T_TYUMON_SUB");
        exec("DELETE FROM T_TYUMON");
        workedFigures(c.figures);
        header(c.figures.taxIncluded ? QStringLiteral("TAX_HASU = '切捨て'") : QStringLiteral("TAX_HASU = '四捨五入'"));
        load();
        const QString out = dir.filePath(QStringLiteral("f%1.xlsx").arg(++k));
        ASSERT_TRUE(write(out)) << shown.join('\n').toStdString();
        for (const Cell &cell : c.cells) {
            SCOPED_TRACE(cell.cell);
            EXPECT_EQ(StoredSheet(out, QString::fromUtf8(cell.sheet)).formula(QString::fromLatin1(cell.cell)),
                      QString::fromUtf8(cell.formula));
        }
    }
}

// Closing rows on the cover: formulas and links without sheet names; the
// tax fix-up reads the cover.
TEST_F(BudgetUserLinesTest, ClosingLinesOnTheCover)
{
    makeTemplate(tpl, true);
    format(QStringLiteral("DTL_ON_HYOSHI_FLG = '○', RECORD_SU1 = 20"));
    workedLines();
    workedFigures({.taxIncluded = true});
    load();
    const QString out = dir.filePath(QStringLiteral("cover.xlsx"));
    ASSERT_TRUE(write(out)) << shown.join('\n').toStdString();
    const StoredSheet cover(out, QStringLiteral("表紙"));
    // lines on rows 12-18, total with tax 19, tax 20
    EXPECT_EQ(cover.formula("K19"),
              QStringLiteral("SUM(K12:K18)-SUMIF(B12:B18,\"=[小　　　計]\",K12:K18)-SUMIF(B12:B18,\"=[合　　　計]\",K12:K18)"
                             "-SUMIF(B12:B18,\"=[工　事　計]\",K12:K18)"));
    EXPECT_EQ(cover.formula("K20"), QStringLiteral("ROUND(('表紙'!K19)*10/100/(1+10/100), 0)"));
    EXPECT_EQ(cover.formula("G4"), QStringLiteral("K19-K20"));
    EXPECT_EQ(cover.formula("M4"), QStringLiteral("K20"));
}

// The cover's lines used up before the closing rows: the totals sum the
// cover's whole line area and the rows of the list sheet; the tax-inclusive
// totals before tax reach back to the total with tax on the cover.
TEST_F(BudgetUserLinesTest, ClosingRowsAfterTheCoverOverflow)
{
    makeTemplate(tpl, true);
    format(QStringLiteral("DTL_ON_HYOSHI_FLG = '○', RECORD_SU1 = 8"));
    workedLines();
    workedFigures({.taxIncluded = true, .mHikazei = 1000});
    load();
    const QString out = dir.filePath(QStringLiteral("over.xlsx"));
    ASSERT_TRUE(write(out)) << shown.join('\n').toStdString();
    // cover rows 12-19: seven lines and the total with tax; 内訳一覧 from row 6:
    // non-taxable, tax
    const StoredSheet cover(out, QStringLiteral("表紙")), list(out, QStringLiteral("内訳一覧"));
    EXPECT_EQ(cover.formula("K19"),
              QStringLiteral("SUM(K12:K18)-SUMIF(B12:B18,\"=[小　　　計]\",K12:K18)-SUMIF(B12:B18,\"=[合　　　計]\",K12:K18)"
                             "-SUMIF(B12:B18,\"=[工　事　計]\",K12:K18)"));
    EXPECT_EQ(list.formula("K7"), QStringLiteral("ROUND(('表紙'!K19-'内訳一覧'!K6)*10/100/(1+10/100), 0)"));
    EXPECT_EQ(cover.formula("G4"), QStringLiteral("'表紙'!K19-'内訳一覧'!K7"));
}

// The top-level block begun on the cover and going on on the list sheet:
// the expense on the previous line reaches back to the cover, the total
// line and the closing total sum both parts, never cover rows on the list.
TEST_F(BudgetUserLinesTest, RangesBegunOnTheCover)
{
    makeTemplate(tpl, true);
    format(QStringLiteral("DTL_ON_HYOSHI_FLG = '○', RECORD_SU1 = 5"));
    workedLines();
    workedFigures({});
    load();
    const QString out = dir.filePath(QStringLiteral("split.xlsx"));
    ASSERT_TRUE(write(out)) << shown.join('\n').toStdString();
    // cover rows 12-16: 基礎工事 .. the subtotal; 内訳一覧 rows 6, 7: the
    // expense, the total line; row 8 the closing total
    const StoredSheet list(out, QStringLiteral("内訳一覧"));
    EXPECT_EQ(list.formula("K6"), QStringLiteral("ROUND('表紙'!K16*10/100/100,0)*100"));
    const QString coverPart = QStringLiteral(
        "SUM('表紙'!K12:K16)-SUMIF('表紙'!B12:B16,\"=[小　　　計]\",'表紙'!K12:K16)"
        "-SUMIF('表紙'!B12:B16,\"=[合　　　計]\",'表紙'!K12:K16)");
    EXPECT_EQ(list.formula("K7"),
              coverPart + QStringLiteral("+SUM(K6:K6)-SUMIF(B6:B6,\"=[小　　　計]\",K6:K6)"
                                         "-SUMIF(B6:B6,\"=[合　　　計]\",K6:K6)"));
    EXPECT_EQ(list.formula("K8"),
              coverPart + QStringLiteral("-SUMIF('表紙'!B12:B16,\"=[工　事　計]\",'表紙'!K12:K16)"
                                         "+SUM(K6:K7)-SUMIF(B6:B7,\"=[小　　　計]\",K6:K7)"
                                         "-SUMIF(B6:B7,\"=[合　　　計]\",K6:K7)-SUMIF(B6:B7,\"=[工　事　計]\",K6:K7)"));
    EXPECT_DOUBLE_EQ(list.cached("K8"), 176750);
}

// The template's own list sheet, not the last one: every closing row goes
// onto it and the cover links name it.
TEST_F(BudgetUserLinesTest, ClosingRowsOnTheTemplatesOwnListSheet)
{
    makeTemplate(tpl, false, true);
    format(QStringLiteral("DTL_NOT_KAIPAGE_FLG = '○'"));
    workedLines();
    workedFigures({});
    load();
    const QString out = dir.filePath(QStringLiteral("own.xlsx"));
    ASSERT_TRUE(write(out)) << shown.join('\n').toStdString();
    EXPECT_EQ(sheetNames(out), (QStringList{"表紙", "内訳一覧"}));
    xlsx::TXlsx b;
    b.ReadBook(out);
    b.SetSheetNo(b.SheetNo2(QStringLiteral("内訳一覧")));
    // a separator row, the lines from row 7, the closing rows from row 14
    QStringList labels;
    for (int r = 13; r < 16; ++r)
        labels << b.Pos(1, r).GetStr();
    b.CloseBook();
    EXPECT_EQ(labels, (QStringList{"[合　　　計]", "[消　費　税]", "[税込み合計]"}));
    const StoredSheet cover(out, QStringLiteral("表紙"));
    EXPECT_EQ(cover.formula("G4"), QStringLiteral("'内訳一覧'!K14"));
    EXPECT_EQ(cover.formula("M4"), QStringLiteral("'内訳一覧'!K15"));
    EXPECT_EQ(cover.formula("Q4"), QStringLiteral("'内訳一覧'!K16"));
}

// The same with a cover that lacks the item column: the sums that would
// span it are written as their figures, never as references to whole rows.
TEST_F(BudgetUserLinesTest, RangesBegunOnACoverWithoutItemNames)
{
    makeTemplate(tpl, true);
    const QString bare = dir.filePath(QStringLiteral("bare.xlsx"));
    {
        xlsx::TXlsx b;
        b.OpenBook(bare, tpl);
        b.SetSheetNo(b.SheetNo2(QStringLiteral("表紙")));
        b.Pos(1, 11).PutValue(QVariant());  // "**KOMOKU"
        b.CloseTemplate();
    }
    format(QStringLiteral("XLS_PATH = '%1', DTL_ON_HYOSHI_FLG = '○', RECORD_SU1 = 5").arg(bare));
    workedLines();
    workedFigures({});
    load();
    const QString out = dir.filePath(QStringLiteral("nokomoku.xlsx"));
    ASSERT_TRUE(write(out)) << shown.join('\n').toStdString();
    const StoredSheet cover(out, QStringLiteral("表紙")), list(out, QStringLiteral("内訳一覧"));
    EXPECT_EQ(cover.formula("K16"), QStringLiteral("SUM(K12:K15)"));  // the subtotal needs no item names
    EXPECT_EQ(list.formula("K6"), QStringLiteral("ROUND('表紙'!K16*10/100/100,0)*100"));
    for (const char *cell : {"K7", "K8"}) {
        SCOPED_TRACE(cell);
        EXPECT_TRUE(list.formula(QString::fromLatin1(cell)).isEmpty());
        EXPECT_DOUBLE_EQ(list.cached(QString::fromLatin1(cell)), 176750);
    }
}

// ---- Styling, tax fix-up, value mode ----

TEST_F(BudgetUserLinesTest, TotalRowsInTheTotalFont)
{
    workedLines();
    workedFigures({});
    format(QStringLiteral("KEI_FLG = '○', KEI_B_FLG = '○', KEI_I_FLG = NULL, KEI_U_FLG = '○', KEI_FONT = 'IPAGothic'"));
    load();
    const QString out = dir.filePath(QStringLiteral("s.xlsx"));
    ASSERT_TRUE(write(out)) << shown.join('\n').toStdString();
    const StoredSheet list(out, QStringLiteral("内訳一覧"));
    const struct {
        const char *cell;
        bool styled;
    } cases[] = {
        {"B10", true},   // the subtotal line
        {"K10", true},
        {"B13", true},   // the closing total
        {"N13", true},
        {"R13", true},   // the order number column
        {"E10", false},  // the quantity stays
        {"B7", false},   // an ordinary line
        {"K7", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cell);
        const StoredFont f = fontOf(out, list, c.cell);
        EXPECT_EQ(f.bold, c.styled);
        EXPECT_EQ(f.underline, c.styled);
        EXPECT_FALSE(f.italic);
        if (c.styled) {
            EXPECT_EQ(f.name, QStringLiteral("IPAGothic"));
        }
    }
}

// Books of the table written with formulas recalculate in LibreOffice to the
// figures they hold; written as values they hold the same figures and no
// formula where the formula book had one below the header.
TEST_F(BudgetUserLinesTest, FormulasRecalculateToTheirFiguresAndValuesKeepThem)
{
    workedLines();
    const struct {
        const char *name;
        Figures figures;
        const char *layout;
    } cases[] = {
        {"tax-exclusive per heading", {}, "DTL_NOT_KAIPAGE_FLG = NULL, DTL_ON_HYOSHI_FLG = NULL"},
        {"tax-exclusive, discounts, welfare, non-taxable, on one list",
         {.beNebiki = -750, .afNebiki = -600, .mWelfare = 5000, .yWelfare = 5000, .mHikazei = 1000, .yHikazei = 800},
         "DTL_NOT_KAIPAGE_FLG = '○', DTL_ON_HYOSHI_FLG = NULL"},
        {"tax-inclusive, welfare, lines from the cover",
         {.taxIncluded = true, .afNebiki = -500, .mWelfare = 5000, .yWelfare = 5000, .mHikazei = 1000},
         "DTL_NOT_KAIPAGE_FLG = NULL, DTL_ON_HYOSHI_FLG = '○', RECORD_SU1 = 5"},
        {"tax-inclusive plain", {.taxIncluded = true}, "DTL_NOT_KAIPAGE_FLG = '○', DTL_ON_HYOSHI_FLG = '○'"},
    };
    makeTemplate(tpl, true);
    QStringList formulaBooks;
    std::vector<QString> valueBooks;
    int k = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM T_TYUMON_SUB");
        exec("DELETE FROM T_TYUMON");
        workedFigures(c.figures);
        load();
        ++k;
        format(QString::fromUtf8(c.layout) + QStringLiteral(", FUNC_FLG = '○'"));
        formulaBooks << dir.filePath(QStringLiteral("r%1.xlsx").arg(k));
        ASSERT_TRUE(write(formulaBooks.back())) << shown.join('\n').toStdString();
        format(QString::fromUtf8(c.layout) + QStringLiteral(", FUNC_FLG = NULL"));
        valueBooks.push_back(dir.filePath(QStringLiteral("v%1.xlsx").arg(k)));
        ASSERT_TRUE(write(valueBooks.back())) << shown.join('\n').toStdString();
    }

    // values: no formula in the detail rows nor on the cover, the same figures
    for (size_t i = 0; i < valueBooks.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const QStringList names = sheetNames(formulaBooks[int(i)]);
        EXPECT_EQ(sheetNames(valueBooks[i]), names);
        xlsx::TXlsx values;
        values.ReadBook(valueBooks[i]);
        xlsx::TXlsx formulas;
        formulas.ReadBook(formulaBooks[int(i)]);
        int compared = 0;
        for (const QString &sheet : names) {
            const int firstRow = sheet == QStringLiteral("表紙") ? 0 : 5;
            values.SetSheetNo(values.SheetNo2(sheet));
            formulas.SetSheetNo(formulas.SheetNo2(sheet));
            for (const QString &ref : StoredSheet(formulaBooks[int(i)], sheet).formulaCells()) {
                const auto [c, r] = colRow(ref);
                if (r < firstRow)
                    continue;
                SCOPED_TRACE((sheet + u'!' + ref).toStdString());
                EXPECT_FALSE(values.Pos(c, r).HasFormula());
                EXPECT_NEAR(values.Pos(c, r).GetDouble(), formulas.Pos(c, r).GetDouble(), 1e-6);
                ++compared;
            }
        }
        EXPECT_GE(compared, 20);
        values.CloseBook();
        formulas.CloseBook();
    }

    // formulas: LibreOffice arrives at every cached figure
    const QString outDir = dir.filePath(QStringLiteral("recalc"));
    QDir().mkpath(outDir);
    ASSERT_TRUE(throughLibreOffice(formulaBooks, outDir));
    for (const QString &book : formulaBooks) {
        SCOPED_TRACE(book.toStdString());
        const QString again = outDir + u'/' + QFileInfo(book).fileName();
        xlsx::TXlsx written, other;
        written.ReadBook(book);
        other.ReadBook(again);
        int compared = 0;
        for (int s = 0; s < written.SheetCount(); ++s) {
            written.SetSheetNo(s);
            other.SetSheetNo(other.SheetNo2(written.SheetName()));
            for (const QString &ref : StoredSheet(book, written.SheetName()).formulaCells()) {
                const auto [c, r] = colRow(ref);
                SCOPED_TRACE((written.SheetName() + u'!' + ref).toStdString());
                const QVariant mine = written.Pos(c, r).GetValue();
                const QVariant theirs = other.Pos(c, r).GetValue();
                if (mine.typeId() == QMetaType::QString)
                    EXPECT_EQ(theirs.toString(), mine.toString());
                else
                    EXPECT_NEAR(theirs.toDouble(), mine.toDouble(), 1e-6);
                ++compared;
            }
        }
        EXPECT_GE(compared, 30);
        written.CloseBook();
        other.CloseBook();
    }
}

// Orders whose own taxes were rounded one by one: the ordered tax is their
// sum (5,602), one yen more than the tax over the ordered total would be;
// recalculated, the tax row, the total with tax, the remaining budget and
// the cover keep the program's figures.
TEST_F(BudgetUserLinesTest, OrderedTaxKeepsTheOrdersOwnSumWhenRecalculated)
{
    workedLines();
    workedFigures({});
    order(3, "2024-03-02", 11, "型枠", "1", "10005", 10005, 1001, 11006);
    order(4, "2024-03-03", 12, "鉄筋", "1", "10005", 10005, 1001, 11006);
    load();
    const ds::ClientDataSet &h = model.Header();
    auto stored = [&h](const char *field) { return h.FieldByName(QString::fromLatin1(field)).AsFloat(); };
    ASSERT_DOUBLE_EQ(stored("T_KEI_KIKAN"), 56010);
    ASSERT_DOUBLE_EQ(stored("T_TAX_KIKAN"), 5602);
    format(QStringLiteral("DTL_NOT_KAIPAGE_FLG = '○', DTL_ON_HYOSHI_FLG = NULL, FUNC_FLG = '○'"));
    const QString out = dir.filePath(QStringLiteral("t.xlsx"));
    ASSERT_TRUE(write(out)) << shown.join('\n').toStdString();
    const QString again = book_test::recalculated(dir, out);
    ASSERT_FALSE(again.isEmpty()) << "LibreOffice did not recalculate the book";
    EXPECT_GE(book_test::compareRecalculated(out, again, [](int, int, int) { return 1e-6; }), 20);

    xlsx::TXlsx b;
    b.ReadBook(again);
    b.SetSheetNo(b.SheetNo2(QStringLiteral("内訳一覧")));
    auto rowOf = [&b](const QString &label) {
        for (int r = 6; r < 80; ++r)
            if (b.Pos(0, r).GetStr() == QStringLiteral("9999999999") && b.Pos(1, r).GetStr() == label)
                return r;
        return -1;
    };
    const int taxRow = rowOf(QStringLiteral("[消　費　税]")), komiRow = rowOf(QStringLiteral("[税込み合計]"));
    ASSERT_GT(taxRow, 0);
    ASSERT_GT(komiRow, 0);
    EXPECT_DOUBLE_EQ(b.Pos(13, taxRow).GetDouble(), 5602);  // T_KINGAKU
    EXPECT_DOUBLE_EQ(b.Pos(13, komiRow).GetDouble(), stored("T_KEI_KOMI_KIKAN"));
    EXPECT_DOUBLE_EQ(b.Pos(14, komiRow).GetDouble(), stored("ZAN_KOMI"));  // Y_ZANDAKA
    b.SetSheetNo(b.SheetNo2(QStringLiteral("表紙")));
    EXPECT_DOUBLE_EQ(b.Pos(14, 3).GetDouble(), 5602);  // **T_TAX
    EXPECT_DOUBLE_EQ(b.Pos(18, 3).GetDouble(), stored("T_KEI_KOMI_KIKAN"));  // **T_KEI_KOMI
    b.CloseBook();
}

TEST_F(BudgetUserLinesTest, HiddenCoverLeavesNoCoverSheet)
{
    workedLines();
    workedFigures({});
    format(QStringLiteral("HIDE_CHILD_PRINT_FLG = '●', FUNC_FLG = NULL"));
    exec(QStringLiteral("UPDATE T_MITSUMORI_SUB SET HIDE_CHILD_FLG = '○' WHERE M_SUB_ID = '%1'").arg(id(1)));
    load();
    const QString out = dir.filePath(QStringLiteral("h.xlsx"));
    ASSERT_TRUE(write(out)) << shown.join('\n').toStdString();
    EXPECT_FALSE(sheetNames(out).contains(QStringLiteral("表紙")));
}

// Bad input: no detail variable for the closing totals' criteria (no item
// column), a budget without lines, formulas off: valid books of numbers.
TEST_F(BudgetUserLinesTest, BooksStayValidWithoutTheColumnsFormulasNeed)
{
    workedLines();
    workedFigures({});
    // a breakdown template without the item name: totals as their figures
    {
        xlsx::TXlsx b;
        b.NewBook(tpl);
        b.RenameSheet(0, QStringLiteral("表紙"));
        b.Pos(1, 3).PutStr(QStringLiteral("**M_KEI"));
        b.SetSheetNo(b.AddSheet(QStringLiteral("内訳")));
        b.Pos(4, 5).PutStr(QStringLiteral("**M_SU"));
        b.Pos(6, 5).PutStr(QStringLiteral("**M_TANKA"));
        b.Pos(10, 5).PutStr(QStringLiteral("**M_KINGAKU"));
        b.CloseTemplate();
    }
    load();
    const QString out = dir.filePath(QStringLiteral("bad.xlsx"));
    ASSERT_TRUE(write(out)) << shown.join('\n').toStdString();
    const StoredSheet list(out, QStringLiteral("内訳一覧"));
    // the section expense and the total line need the item column: figures
    EXPECT_TRUE(list.formula("K9").isEmpty());
    EXPECT_DOUBLE_EQ(list.cached("K9"), 7650);
    EXPECT_TRUE(list.formula("K12").isEmpty());
    EXPECT_TRUE(list.formula("K13").isEmpty());  // the closing total
    EXPECT_DOUBLE_EQ(list.cached("K13"), 176750);
    EXPECT_EQ(list.formula("K10"), QStringLiteral("SUM(K6:K9)"));
    // no total row found by its label: the tax keeps its stored amount
    EXPECT_TRUE(list.formula("K14").isEmpty());
    EXPECT_DOUBLE_EQ(list.cached("K14"), 17675);

    // no line at all: the cover alone, its totals as values
    exec("DELETE FROM T_TYUMON_SUB");
    exec("DELETE FROM T_TYUMON");
    exec("DELETE FROM T_MITSUMORI_SUB");
    makeTemplate(tpl, false);
    format(QStringLiteral("FUNC_FLG = NULL"));
    load();
    const QString empty = dir.filePath(QStringLiteral("empty.xlsx"));
    ASSERT_TRUE(write(empty)) << shown.join('\n').toStdString();
    EXPECT_EQ(sheetNames(empty), QStringList{QStringLiteral("表紙")});
    EXPECT_TRUE(StoredSheet(empty, QStringLiteral("表紙")).formulaCells().isEmpty());
}

// A list of 60 top-level lines at 30 a page with its closing lines: three
// pages of "内訳一覧", the closing lines all on the third, between the
// cover and the heading's sheet.
TEST_F(BudgetUserLinesTest, LongListPrintsPageByPage)
{
    std::vector<Line> ls{{.n = 1, .children = 1, .name = "仮設", .tani = "式", .mSu = "1", .mKei = "1000",
                          .ySu = "1", .yKei = "800"},
                         {.n = 2, .parent = 1, .name = "足場", .tani = "式", .mSu = "1", .mTanka = "1000",
                          .mKei = "1000", .ySu = "1", .yTanka = "800", .yKei = "800"}};
    for (int i = 3; i <= 61; ++i)
        ls.push_back({.n = i, .name = "材料", .tani = "個", .mSu = "2", .mTanka = "100", .mKei = "200", .ySu = "2",
                      .yTanka = "80", .yKei = "160"});
    lines(ls);
    header(QStringLiteral("M_KEI = 12800, Y_KEI = 10240, M_TAX = 1280, Y_TAX = 1024, M_KEI_KOMI = 14080, "
                          "Y_KEI_KOMI = 11264"));
    load();
    const QString out = dir.filePath(QStringLiteral("long.xlsx"));
    ASSERT_TRUE(write(out)) << shown.join('\n').toStdString();
    EXPECT_EQ(sheetNames(out), (QStringList{"表紙", "内訳一覧", "仮設"}));
    const StoredSheet list(out, QStringLiteral("内訳一覧"));
    // 60 lines from row 6, the 3 closing rows from row 66: breaks at rows 36 and 66
    EXPECT_EQ(list.pageStarts(), (std::vector<int>{36, 66}));
    xlsx::TXlsx b;
    b.ReadBook(out);
    b.SetSheetNo(b.SheetNo2(QStringLiteral("内訳一覧")));
    EXPECT_EQ(b.Pos(1, 65).GetStr(), QStringLiteral("[合　　　計]"));
    EXPECT_EQ(b.Pos(1, 67).GetStr(), QStringLiteral("[税込み合計]"));
    b.CloseBook();

    const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
    ASSERT_TRUE(xls_job::MakePdf(out, pdf)) << shown.join('\n').toStdString();
    const int pages = report::PdfPageCount(pdf);
    EXPECT_EQ(pages, 1 + 3 + 1);
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-f"), QStringLiteral("4"), QStringLiteral("-l"), QStringLiteral("4"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("[税込み合計]")));
}

// ---- The whole book from the sample template ----

// A budget of three levels (headings with children, an expense over the
// level, a subtotal, an expense on the line before, a total line, a
// non-taxable line, lines with and without orders) written from the sample
// template with each price kind: with formulas the book recalculates in
// LibreOffice to every figure it holds, without an error, its cover totals
// those of the budget's header; as values it holds the same figures and no
// formula; no template variable is left in either. A heading's name with
// an apostrophe names its sheet in the heading's links.
TEST_F(BudgetUserLinesTest, SampleTemplateBookRecalculatesToTheBudgetsFigures)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "no office program";
    tpl = dir.filePath(QStringLiteral("yosan.xlsx"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QV_SAMPLE_DIR "/yosan.xlsx"), tpl));
    lines({{.n = 1, .children = 2, .name = "仮設工事", .tani = "式", .mSu = "1", .mTanka = "130000",
            .mKei = "130000", .ySu = "1", .yTanka = "100000", .yKei = "100000"},
           {.n = 11, .parent = 1, .children = 2, .name = "足場", .tani = "式", .mSu = "1", .mTanka = "100000",
            .mKei = "100000", .ySu = "1", .yTanka = "75000", .yKei = "75000"},
           {.n = 111, .parent = 11, .name = "足場架払", .tani = "m2", .mSu = "100", .mTanka = "800", .mKei = "80000",
            .ySu = "100", .yTanka = "600", .yKei = "60000"},
           {.n = 112, .parent = 11, .name = "養生シート", .tani = "m2", .mSu = "100", .mTanka = "200",
            .mKei = "20000", .ySu = "100", .yTanka = "150", .yKei = "15000"},
           {.n = 12, .parent = 1, .name = "仮設トイレ", .tani = "式", .mSu = "1", .mTanka = "30000", .mKei = "30000",
            .ySu = "1", .yTanka = "25000", .yKei = "25000", .taxFlg = "※"},
           {.n = 2, .children = 4, .name = "外壁''塗装",  // 外壁'塗装 as stored .tani = "m2", .mSu = "200", .mTanka = "1260",
            .mKei = "252000", .ySu = "200", .yTanka = "998", .yKei = "199600"},
           {.n = 21, .parent = 2, .name = "下塗り", .tani = "m2", .mSu = "200", .mTanka = "500", .mKei = "100000",
            .ySu = "200", .yTanka = "400", .yKei = "80000"},
           {.n = 22, .parent = 2, .name = "上塗り", .tani = "m2", .mSu = "200", .mTanka = "700", .mKei = "140000",
            .ySu = "200", .yTanka = "550", .yKei = "110000"},
           {.n = 23, .parent = 2, .name = "[小　　　計]", .kubun = "小計", .syokei = "240000", .ySyokei = "190000"},
           {.n = 24, .parent = 2, .name = "現場経費", .kubun = "経費(階層)", .mKei = "12000", .yKei = "9600",
            .keihiRitsu = "5", .rieki = "80", .marume = "0", .hasu = "切捨て"},
           {.n = 3, .name = "諸経費", .kubun = "経費(直前)", .mKei = "25200", .yKei = "20160", .keihiRitsu = "10",
            .rieki = "80", .marume = "100", .hasu = "四捨五入"},
           {.n = 4, .name = "[合　　　計]", .kubun = "合計", .syokei = "407200", .ySyokei = "319760"}});

    const struct {
        const char *name;
        bool taxIncluded;
        const char *header;  // the figures of the lines: 407,200 estimate, 319,760 budget, 30,000/25,000 non-taxable
        double orders[2][3];  // amount, tax, with tax of the two orders up to the summary date
        const char *layout;
        QStringList sheets;
        int hidden = 0;  // the line whose children are hidden
    } cases[] = {
        {"tax-exclusive, a sheet per heading",
         false,
         "TANKA_KUBUN = '税抜', M_KOJI_KEI = 407200, Y_KOJI_KEI = 319760, M_KEI = 407200, Y_KEI = 319760, "
         "M_TAX = 37720, Y_TAX = 29476, M_KEI_KOMI = 444920, Y_KEI_KOMI = 349236",
         {{55000, 5500, 60500}, {76000, 7600, 83600}},
         "DTL_NOT_KAIPAGE_FLG = NULL, DTL_ON_HYOSHI_FLG = NULL, HIDE_CHILD_PRINT_FLG = '○', RECORD_SU2 = 30",
         {"表紙", "内訳一覧", "仮設工事", "足場", "外壁'塗装"}},
        {"tax-inclusive, lines from the cover on one list",
         true,
         "TANKA_KUBUN = '税込', M_KOJI_KEI = 407200, Y_KOJI_KEI = 319760, M_KEI = 372909, Y_KEI = 292964, "
         "M_TAX = 34291, Y_TAX = 26796, M_KEI_KOMI = 407200, Y_KEI_KOMI = 319760",
         {{50000, 5000, 55000}, {69091, 6909, 76000}},
         "DTL_NOT_KAIPAGE_FLG = '○', DTL_ON_HYOSHI_FLG = '○', RECORD_SU1 = 3, HIDE_CHILD_PRINT_FLG = '○', "
         "RECORD_SU2 = 30",
         {"表紙", "内訳一覧"}},
        {"tax-exclusive, only the hidden level, no cover",
         false,
         "TANKA_KUBUN = '税抜', M_KOJI_KEI = 407200, Y_KOJI_KEI = 319760, M_KEI = 407200, Y_KEI = 319760, "
         "M_TAX = 37720, Y_TAX = 29476, M_KEI_KOMI = 444920, Y_KEI_KOMI = 349236",
         {{55000, 5500, 60500}, {76000, 7600, 83600}},
         "DTL_NOT_KAIPAGE_FLG = NULL, DTL_ON_HYOSHI_FLG = NULL, HIDE_CHILD_PRINT_FLG = '●', RECORD_SU2 = 30",
         {"足場"},
         11},
        {"tax-inclusive, a sheet per heading, lines from the cover, pages of 3 lines",
         true,
         "TANKA_KUBUN = '税込', M_KOJI_KEI = 407200, Y_KOJI_KEI = 319760, M_KEI = 372909, Y_KEI = 292964, "
         "M_TAX = 34291, Y_TAX = 26796, M_KEI_KOMI = 407200, Y_KEI_KOMI = 319760",
         {{50000, 5000, 55000}, {69091, 6909, 76000}},
         "DTL_NOT_KAIPAGE_FLG = NULL, DTL_ON_HYOSHI_FLG = '○', RECORD_SU1 = 2, HIDE_CHILD_PRINT_FLG = '○', "
         "RECORD_SU2 = 3",
         {"表紙", "内訳一覧", "仮設工事", "足場", "外壁'塗装"}},
    };
    QStringList formulaBooks;
    std::vector<QString> valueBooks;
    std::vector<std::map<QString, double>> headers;
    int k = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM T_TYUMON_SUB");
        exec("DELETE FROM T_TYUMON");
        header(QString::fromUtf8(c.header) +
               QStringLiteral(", M_HIKAZEI = 30000, Y_HIKAZEI = 25000, M_H_FUKURIHI = 0, Y_H_FUKURIHI = 0, "
                              "M_BE_NEBIKI = NULL, M_AF_NEBIKI = NULL, TAX_RITSU = 10, TAX_HASU = '四捨五入'"));
        order(1, "2024-03-01", 111, "足場架払", "100", "550", c.orders[0][0], c.orders[0][1], c.orders[0][2]);
        order(2, "2024-03-05", 21, "下塗り", "200", "380", c.orders[1][0], c.orders[1][1], c.orders[1][2]);
        order(3, "2024-04-01", 22, "上塗り", "200", "500", 100000, 10000, 110000);  // after the summary date
        exec("UPDATE T_MITSUMORI_SUB SET HIDE_CHILD_FLG = NULL");
        if (c.hidden)
            exec(QStringLiteral("UPDATE T_MITSUMORI_SUB SET HIDE_CHILD_FLG = '○' WHERE M_SUB_ID = '%1'").arg(id(c.hidden)));
        load();
        std::map<QString, double> h;
        for (const char *f : {"M_KEI", "Y_KEI", "T_KEI_KIKAN", "ZAN", "KEI_RIEKI", "KEI_RIEKI_RITSU", "T_KEI_RIEKI",
                              "T_KEI_RIEKI_RITSU"})
            h[QString::fromLatin1(f)] = model.Header().FieldByName(QString::fromLatin1(f)).AsFloat();
        headers.push_back(h);
        ++k;
        const QString layout = QStringLiteral("XLS_PATH = '%1', KEI_FLG = '○', KEI_B_FLG = '○', %2")
                                   .arg(tpl, QString::fromUtf8(c.layout));
        format(layout + QStringLiteral(", FUNC_FLG = '○'"));
        formulaBooks << dir.filePath(QStringLiteral("sample%1.xlsx").arg(k));
        ASSERT_TRUE(write(formulaBooks.back())) << shown.join('\n').toStdString();
        EXPECT_EQ(sheetNames(formulaBooks.back()), c.sheets);
        format(layout + QStringLiteral(", FUNC_FLG = NULL"));
        valueBooks.push_back(dir.filePath(QStringLiteral("sample_values%1.xlsx").arg(k)));
        ASSERT_TRUE(write(valueBooks.back())) << shown.join('\n').toStdString();
        EXPECT_EQ(sheetNames(valueBooks.back()), c.sheets);
    }
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
    {
        const StoredSheet list(formulaBooks[0], QStringLiteral("内訳一覧"));
        QStringList formulas;
        for (const QString &ref : list.formulaCells())
            formulas << list.formula(ref);
        EXPECT_TRUE(formulas.join(u'\n').contains(QStringLiteral("SUM('外壁''塗装'!H4:H33)")))
            << formulas.join(u'\n').toStdString();
    }

    // no template variable is left in a cell of either book
    for (const QString &book : formulaBooks + QStringList(valueBooks.begin(), valueBooks.end())) {
        xlsx::TXlsx b;
        b.ReadBook(book);
        for (int s = 0; s < b.SheetCount(); ++s) {
            b.SetSheetNo(s);
            for (int r = 0; r < 80; ++r)
                for (int c = 0; c < 26; ++c) {
                    const QString text = b.Pos(c, r).GetStr();
                    EXPECT_FALSE(text.startsWith(QStringLiteral("**")))
                        << QFileInfo(book).fileName().toStdString() << ' ' << b.SheetName().toStdString() << '!'
                        << xlsx::CellName(c, r).toStdString() << ' ' << text.toStdString();
                }
        }
        b.CloseBook();
    }

    const QString outDir = dir.filePath(QStringLiteral("sample_recalc"));
    QDir().mkpath(outDir);
    ASSERT_TRUE(throughLibreOffice(formulaBooks, outDir));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const QString book = formulaBooks[int(i)];
        const QString again = outDir + u'/' + QFileInfo(book).fileName();
        xlsx::TXlsx written, other, values;
        written.ReadBook(book);
        other.ReadBook(again);
        values.ReadBook(valueBooks[i]);
        int compared = 0;
        for (int s = 0; s < written.SheetCount(); ++s) {
            written.SetSheetNo(s);
            const QString sheet = written.SheetName();
            other.SetSheetNo(other.SheetNo2(sheet));
            values.SetSheetNo(values.SheetNo2(sheet));
            // formulas: every cached figure is LibreOffice's, no error
            for (const QString &ref : StoredSheet(book, sheet).formulaCells()) {
                const auto [c, r] = colRow(ref);
                SCOPED_TRACE((sheet + u'!' + ref).toStdString());
                const QVariant mine = written.Pos(c, r).GetValue();
                const QVariant theirs = other.Pos(c, r).GetValue();
                if (mine.typeId() == QMetaType::QString)
                    EXPECT_EQ(theirs.toString(), mine.toString());
                else  // rates are cached as the header holds them, to 4 decimals
                    EXPECT_NEAR(theirs.toDouble(), mine.toDouble(), 1e-4);
                // values: the same figure, no formula below the sheet's header
                if (sheet == QStringLiteral("表紙") || r >= 3) {
                    EXPECT_FALSE(values.Pos(c, r).HasFormula());
                    if (mine.typeId() != QMetaType::QString)
                        EXPECT_NEAR(values.Pos(c, r).GetDouble(), theirs.toDouble(), 1e-4);
                    else  // an empty unit price stays empty
                        EXPECT_EQ(values.Pos(c, r).GetValue().toString(), mine.toString());
                }
                ++compared;
            }
            const StoredSheet recalculated(again, sheet);
            for (const QString &ref : recalculated.formulaCells())
                EXPECT_NE(recalculated.cell(ref).attribute("t").value(), std::string("e"))
                    << (sheet + u'!' + ref).toStdString();
            for (const QString &ref : StoredSheet(valueBooks[i], sheet).formulaCells()) {
                const auto [c, r] = colRow(ref);
                EXPECT_TRUE(sheet != QStringLiteral("表紙") && r < 3) << (sheet + u'!' + ref).toStdString();
            }
        }
        EXPECT_GE(compared, cases[i].hidden ? 6 : 60);
        if (cases[i].hidden) {
            written.CloseBook();
            other.CloseBook();
            values.CloseBook();
            continue;
        }
        // the cover's totals recalculated are the budget's own
        other.SetSheetNo(other.SheetNo2(QStringLiteral("表紙")));
        values.SetSheetNo(values.SheetNo2(QStringLiteral("表紙")));
        const struct {
            const char *cell;
            const char *field;
        } totals[] = {{"K3", "M_KEI"},           {"K4", "Y_KEI"},       {"K5", "T_KEI_KIKAN"},
                      {"K6", "ZAN"},             {"K7", "KEI_RIEKI"},   {"K8", "KEI_RIEKI_RITSU"},
                      {"K9", "T_KEI_RIEKI"},     {"K10", "T_KEI_RIEKI_RITSU"}};
        for (const auto &t : totals) {
            SCOPED_TRACE(t.cell);
            const double expected = headers[i].at(QString::fromLatin1(t.field));
            EXPECT_NEAR(other.Cell(QString::fromLatin1(t.cell)).GetDouble(), expected, 0.01);
            EXPECT_NEAR(values.Cell(QString::fromLatin1(t.cell)).GetDouble(), expected, 0.01);
        }
        // the rates show one decimal in both books
        for (const QString &book : {formulaBooks[int(i)], valueBooks[i]})
            for (const char *rate : {"K8", "K10"})
                EXPECT_EQ(numberFormatOf(book, StoredSheet(book, QStringLiteral("表紙")), QString::fromLatin1(rate)),
                          QStringLiteral("#,##0.0"))
                    << rate;
        written.CloseBook();
        other.CloseBook();
        values.CloseBook();
    }
}
