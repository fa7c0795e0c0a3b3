// The execution budget in the user's template, read back from the written
// book: the workbook layer's operations the writer relies on, the template
// scan and the stops, the cover and its formulas, the block list, the
// breakdown sheets with their names, header links, page breaks and fill
// rows, the heading links over all sheets, and the sample template printed
// to PDF page by page as its breaks make them.
#include "output/workbook/budget_user_book.h"

#include "app/settings/main_settings.h"
#include "output/workbook/xls_m.h"
#include "tests/output/print/budget_fixture.h"
#include "tests/output/workbook/book_fixture.h"

#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "platform/office/office.h"
#include "platform/xlsx/xlsx.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <map>

namespace {

using book_test::sheetNames;
using book_test::StoredSheet;
using Vars = std::map<QString, QString>;  // A1 cell → its text

// A template of the two sheets with the given cells, as a user saves it.
void makeTemplate(const QString &path, const Vars &cover, const Vars &breakdown, bool withBreakdown = true,
                  bool withListSheet = false)
{
    xlsx::TXlsx b;
    b.NewBook(path);
    b.RenameSheet(0, QStringLiteral("表紙"));
    for (const auto &[ref, text] : cover)
        b.Cell(ref).PutStr(text);
    if (withBreakdown) {
        b.SetSheetNo(b.AddSheet(QStringLiteral("内訳")));
        for (const auto &[ref, text] : breakdown)
            b.Cell(ref).PutStr(text);
    }
    if (withListSheet) {
        b.SetSheetNo(b.AddSheet(QStringLiteral("内訳一覧")));
        for (const auto &[ref, text] : breakdown)
            b.Cell(ref).PutStr(text);
    }
    b.CloseTemplate();
}

const Vars kCoverHead = {
    {"B2", "**M_NO"},   {"C2", "**M_DATE"},    {"D2", "**KAISYA"},   {"E2", "**KOJI"},
    {"F2", "**KOKYAKU"}, {"G2", "**SYUKEI_DATE"}, {"K3", "**M_KEI"},   {"K4", "**Y_KEI"},
    {"K5", "**T_KEI"},  {"K6", "**Z_KEI"},     {"K7", "**KEI_RIEKI"}, {"K8", "**KEI_RIEKI_RITSU"},
    {"M3", "**M_KOJI_KEI"}, {"M7", "**KOJI_KEI_RIEKI"}, {"M8", "**KOJI_KEI_RIEKI_RITSU"},
};
const Vars kCoverLines = {{"B16", "**NO"}, {"C16", "**KOMOKU"}, {"H16", "**M_KINGAKU"},
                          {"K16", "**Y_KINGAKU"}, {"P16", "**T_KINGAKU"}};
const Vars kBreakdown = {
    {"B1", "**MIDASHI"}, {"B2", "**M_NO"},      {"C2", "**KOJI"},       {"D2", "**KAISYA"},
    {"E2", "**M_DATE"},  {"F2", "**KOKYAKU"},   {"G2", "**SYUKEI_DATE"}, {"B4", "**NO"},
    {"C4", "**KOMOKU"},  {"D4", "**KIKAKU"},    {"E4", "**M_SU"},       {"H4", "**M_KINGAKU"},
    {"K4", "**Y_KINGAKU"}, {"P4", "**T_KINGAKU"}, {"X4", "**BIKOU"},
};

Vars merged(Vars a, const Vars &b)
{
    for (const auto &[k, v] : b)
        a[k] = v;
    return a;
}

// Column A of rows from..to (1-based) of a sheet.
QStringList markers(const StoredSheet &s, int from, int to)
{
    QStringList out;
    for (int r = from; r <= to; ++r)
        out << s.text(QStringLiteral("A%1").arg(r));
    return out;
}

class BudgetUserBookTest : public BudgetFixture {
protected:
    void SetUp() override
    {
        BudgetFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        TMainSettings &s = settings::Current();
        saved = s;
        s.SHEET_NAME_NO = QStringLiteral("True");
        s.SHEET_NAME_KOMOKU = QStringLiteral("True");
        s.SHEET_NAME_KIKAKU = QStringLiteral("False");
        s.LINK_COLOR = 0xFF0000;
        tpl = dir.filePath(QStringLiteral("tpl.xlsx"));
        makeTemplate(tpl, kCoverHead, kBreakdown);
        format(QStringLiteral("DTL_ON_HYOSHI_FLG = NULL, HIDE_CHILD_PRINT_FLG = NULL, DTL_NOT_KAIPAGE_FLG = NULL, "
                              "FUNC_FLG = '○', TANKA_FLG = NULL, KEI_FLG = NULL, RECORD_SU1 = 10, RECORD_SU2 = 5"));
    }
    void TearDown() override
    {
        settings::Current() = saved;
        BudgetFixture::TearDown();
    }
    void format(const QString &assignments)
    {
        settingsRow(QStringLiteral("PRINT_KUBUN = 'オリジナル', XLS_PATH = '%1', %2").arg(tpl, assignments));
    }
    void line(int n, const QString &assignments)
    {
        exec(QStringLiteral("UPDATE T_MITSUMORI_SUB SET %1 WHERE M_SUB_ID = '%2'")
                 .arg(assignments)
                 .arg(80000 + n, 10, 10, QLatin1Char('0')));
    }
    QString write(const QString &name = QStringLiteral("b.xlsx"))
    {
        TF_xls_m job;
        job.CALL = QStringLiteral("実行予算書・オリジナル");
        job.OUT_FILE = dir.filePath(name);
        job.A_YOSAN3(model, QStringLiteral("2024/03/10"));
        return job.OUT_FILE;
    }
    // The template opened and scanned as the action does it.
    struct Scanned {
        int coverRow, breakdownRow, coverBikou, breakdownBikou;
        QString stop;
    };
    Scanned scan()
    {
        TF_xls_m job;
        job.CALL = QStringLiteral("実行予算書・オリジナル");
        job.OUT_FILE = dir.filePath(QStringLiteral("scan.xlsx"));
        job.A_PRE_SYORI();
        tplbook::BudgetBook book(job, dm, model, *lookup.CDS_T_YOSAN_PRINT, *lookup.CDS_T_KAISYA,
                                 lookup.CDS_T_XLS_COL, QStringLiteral("2024/03/10"));
        Scanned s{};
        try {
            book.Prepare();
        } catch (const xlsx::XlsxError &e) {
            s.stop = e.message();
        }
        s.coverRow = book.CoverRow();
        s.breakdownRow = book.BreakdownRow();
        s.coverBikou = book.ColOn(QStringLiteral("表紙"), tplbook::BudgetBook::vBikou);
        s.breakdownBikou = book.ColOn(QStringLiteral("内訳"), tplbook::BudgetBook::vBikou);
        job.Xls1.Discard();
        return s;
    }
    QString linkId(const QString &name) { return data(name).R_M_LINK_ID; }

    QTemporaryDir dir;
    TMainSettings saved;
    QString tpl;
};

// ---- The workbook layer's operations ----

// Each operation the budget writer relies on, on a small book written and
// read back.
TEST(BudgetWriterContract, OperationsAsTheWriterUsesThem)
{
    QTemporaryDir d;
    const QString t = d.filePath(QStringLiteral("t.xlsx")), out = d.filePath(QStringLiteral("o.xlsx"));
    makeTemplate(t, {{"B2", "**M_NO"}, {"C5", "**KOMOKU"}}, {{"B4", "**NO"}, {"C4", "**KOMOKU"}});
    QImage img(200, 100, QImage::Format_RGB32);
    img.fill(Qt::red);
    const QString png = d.filePath(QStringLiteral("seal.png"));
    ASSERT_TRUE(img.save(png));

    xlsx::TXlsx b;
    b.OpenBook(out, t);
    const struct {
        const char *operation;
        std::function<void()> check;
    } rows[] = {
        {"OpenBook: every template sheet", [&] {
             EXPECT_EQ(b.SheetCount(), 2);
             EXPECT_EQ(b.SheetName2(1), QStringLiteral("内訳"));
         }},
        {"SheetNo2: index, -1 when none", [&] {
             EXPECT_EQ(b.SheetNo2(QStringLiteral("内訳")), 1);
             EXPECT_EQ(b.SheetNo2(QStringLiteral("内訳一覧")), -1);
         }},
        {"SheetNo and SheetName select and name", [&] {
             b.SetSheetNo(1);
             EXPECT_EQ(b.SheetName(), QStringLiteral("内訳"));
             b.SetSheetNo(0);
         }},
        {"GetVarNamePos: position, -1 and a failure when absent", [&] {
             int c = 0, r = 0;
             b.GetVarNamePos(QStringLiteral("**KOMOKU"), c, r);
             EXPECT_EQ(std::pair(c, r), std::pair(2, 4));
             EXPECT_THROW(b.GetVarNamePos(QStringLiteral("**NO"), c, r), xlsx::XlsxError);
             EXPECT_EQ(std::pair(c, r), std::pair(-1, -1));
         }},
        {"Cell: the variable found again after it was overwritten", [&] {
             b.Cell(QStringLiteral("**M_NO")).PutStr(QStringLiteral("B-12"));
             b.Cell(QStringLiteral("**M_NO")).PutStr(QStringLiteral("B-13"));
             EXPECT_EQ(b.Pos(1, 1).GetStr(), QStringLiteral("B-13"));
             EXPECT_THROW(b.Cell(QStringLiteral("**NONE")), xlsx::XlsxError);
         }},
        {"CopySheet: contents and variables, default name for null, bad name refused", [&] {
             EXPECT_THROW(b.CopySheet(1, b.SheetCount(), QStringLiteral("a[b]")), xlsx::XlsxError);
             EXPECT_EQ(b.SheetCount(), 2);
             b.CopySheet(1, 2, QStringLiteral("1基礎工事"));
             b.CopySheet(1, 3, QVariant());
             EXPECT_FALSE(b.SheetName2(3).isEmpty());
             EXPECT_NE(b.SheetName2(3), QStringLiteral("内訳"));
             b.SetSheetNo(2);
             int c = 0, r = 0;
             b.GetVarNamePos(QStringLiteral("**KOMOKU"), c, r);
             EXPECT_EQ(std::pair(c, r), std::pair(2, 3));
         }},
        {"RowCopy: the row's values, formats and variables below", [&] {
             b.Pos(2, 3).PutStr(QStringLiteral("基礎"));
             b.Pos(2, 3).Attr().PutFontStyle(1);
             b.RowCopy(3, 9);
             EXPECT_EQ(b.Pos(2, 9).GetStr(), QStringLiteral("基礎"));
             EXPECT_EQ(b.Pos(2, 9).GetAttrNo(), b.Pos(2, 3).GetAttrNo());
             int c = 0, r = 0;
             b.GetVarNamePos(QStringLiteral("**NO"), c, r, 1);
             EXPECT_EQ(std::pair(c, r), std::pair(1, 9));
         }},
        {"Pos: a cell far below the template's last row", [&] {
             b.Pos(4, 500).PutDouble(7);
             EXPECT_DOUBLE_EQ(b.Pos(4, 500).GetDouble(), 7);
         }},
        {"PutValue: empty text and 0 clear; GetStr of an empty cell is empty", [&] {
             b.Pos(5, 3).PutStr(QStringLiteral("x"));
             b.Pos(5, 3).PutValue(QString());
             b.Pos(6, 3).PutDouble(3);
             b.Pos(6, 3).PutValue(0.0);
             EXPECT_EQ(b.Pos(5, 3).GetStr(), QString());
             EXPECT_EQ(b.Pos(6, 3).GetStr(), QString());
         }},
        {"PutFunc and GetDouble: the cached figure of a formula", [&] {
             b.Pos(7, 3).PutFunc(QStringLiteral("SUM(E501:E501)"), 7.0);
             EXPECT_TRUE(b.Pos(7, 3).HasFormula());
             EXPECT_DOUBLE_EQ(b.Pos(7, 3).GetDouble(), 7);
         }},
        {"PutDouble2: number and its format", [&] {
             b.Pos(8, 3).PutDouble2(12.5, 4);
             EXPECT_DOUBLE_EQ(b.Pos(8, 3).GetDouble(), 12.5);
             EXPECT_EQ(b.Pos(8, 3).GetAttrNo(), 4);
         }},
        {"PutBreak on a whole row", [&] { b.Cell(QStringLiteral("11")).PutBreak(true); }},
        {"AddImage in millimetres", [&] {
             b.SetSheetNo(0);
             b.Cell(QStringLiteral("**M_NO")).Picture().AddImage(png, 3.0, 4.0, 20.0, 10.0);
         }},
        {"DelSheet", [&] {
             b.DelSheet(b.SheetNo2(QStringLiteral("内訳")), 1);
             EXPECT_EQ(b.SheetNo2(QStringLiteral("内訳")), -1);
             EXPECT_EQ(b.SheetCount(), 3);
         }},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.operation);
        r.check();
    }
    b.CloseBook();

    // read back
    const StoredSheet s(out, QStringLiteral("1基礎工事"));
    ASSERT_TRUE(s.found());
    EXPECT_EQ(s.pageStarts(), std::vector<int>{11});
    EXPECT_EQ(s.formula(QStringLiteral("H4")), QStringLiteral("SUM(E501:E501)"));
    EXPECT_DOUBLE_EQ(s.cached(QStringLiteral("H4")), 7);
    EXPECT_EQ(s.text(QStringLiteral("C10")), QStringLiteral("基礎"));
    EXPECT_DOUBLE_EQ(s.cached(QStringLiteral("E501")), 7);
    EXPECT_EQ(s.text(QStringLiteral("C4")), QStringLiteral("基礎"));
    const xlsx_books::Parts parts = xlsx_books::readParts(out);
    EXPECT_TRUE(std::any_of(parts.begin(), parts.end(), [](const auto &p) {
        return QString::fromStdString(p.first).startsWith(QStringLiteral("xl/media/"));
    }));
    const std::string drawing = xlsx_books::readEntry(out, "xl/drawings/drawing1.xml");
    // 20 mm wide, 10 mm high in EMU
    EXPECT_NE(drawing.find("cx=\"720000\""), std::string::npos) << drawing;
    EXPECT_NE(drawing.find("cy=\"360000\""), std::string::npos) << drawing;
    EXPECT_EQ(sheetNames(out), (QStringList{"表紙", "1基礎工事", sheetNames(out).value(2)}));
}

// ---- Scan and stops ----

TEST_F(BudgetUserBookTest, ScanKeepsTheLastRowFoundAndFallsBackToTheRemarksColumn)
{
    const struct {
        const char *name;
        Vars cover, breakdown;
        const char *flags;
        int coverRow, breakdownRow, coverBikou, breakdownBikou;
        QString stop;
    } cases[] = {
        // detail variables on different rows: the row of the last one in
        // table order ("**BIKOU" after "**KOMOKU")
        {"rows differ", {{"C16", "**KOMOKU"}, {"X18", "**BIKOU"}}, {{"C4", "**KOMOKU"}, {"X6", "**BIKOU"}},
         "NULL", 17, 5, 23, 23, QString()},
        // "**KOMOKU" without "**NO" on the cover: its row, the check passes
        {"no number", {{"C16", "**KOMOKU"}}, {{"C4", "**KOMOKU"}}, "'○'", 15, 3, -1, -1, QString()},
        // "**M_BIKOU" stands in for "**BIKOU" on the breakdown only
        {"remarks fallback", {{"C16", "**KOMOKU"}, {"W16", "**M_BIKOU"}}, {{"C4", "**KOMOKU"}, {"W4", "**M_BIKOU"}},
         "NULL", 15, 3, -1, 22, QString()},
        // no detail variable on the cover that should take lines
        {"cover without lines", {{"B2", "**M_NO"}}, {{"C4", "**KOMOKU"}}, "'○'", 0, 3, -1, -1,
         tplbook::TemplateBook::NoCoverDetailText},
        {"breakdown without lines", {{"C16", "**KOMOKU"}}, {{"B2", "**M_NO"}}, "NULL", 15, 0, -1, -1,
         tplbook::TemplateBook::NoBreakdownDetailText},
    };
    lines({{QStringLiteral("A"), 0}});
    load();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        makeTemplate(tpl, c.cover, c.breakdown);
        format(QStringLiteral("DTL_ON_HYOSHI_FLG = %1").arg(QString::fromUtf8(c.flags)));
        const Scanned s = scan();
        EXPECT_EQ(s.coverRow, c.coverRow);
        EXPECT_EQ(s.breakdownRow, c.breakdownRow);
        EXPECT_EQ(s.coverBikou, c.coverBikou);
        EXPECT_EQ(s.breakdownBikou, c.breakdownBikou);
        EXPECT_EQ(s.stop, c.stop);
    }
}

// A stop is a failure: the reason, and nothing written at the output path.
TEST_F(BudgetUserBookTest, StopsWriteNothing)
{
    lines({{QStringLiteral("A"), 0}, {QStringLiteral("A1"), 1}});
    load();
    const struct {
        const char *name;
        std::function<void()> arrange;
        QString message;  // contained in the reason
    } cases[] = {
        {"no template file", [&] { QFile::remove(tpl); }, QString()},
        {"no breakdown sheet", [&] { makeTemplate(tpl, merged(kCoverHead, kCoverLines), {}, false); },
         QStringLiteral("内訳")},
        {"no cover sheet", [&] {
             xlsx::TXlsx b;
             b.NewBook(tpl);
             b.RenameSheet(0, QStringLiteral("内訳"));
             b.Cell(QStringLiteral("C4")).PutStr(QStringLiteral("**KOMOKU"));
             b.CloseTemplate();
         },
         QStringLiteral("表紙")},
        {"cover without lines", [&] {
             makeTemplate(tpl, kCoverHead, kBreakdown);
             format(QStringLiteral("DTL_ON_HYOSHI_FLG = '○'"));
         },
         tplbook::TemplateBook::NoCoverDetailText},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const QString out = QStringLiteral("stop%1.xlsx").arg(++n);
        try {
            write(out);
            ADD_FAILURE() << "no stop";
        } catch (const xlsx::XlsxError &e) {
            EXPECT_TRUE(e.message().contains(c.message)) << e.message().toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(out)));
    }
}

// ---- Block list ----

// The pre-pass the budget print uses, run by the workbook: which lines head
// a block by HIDE_CHILD_PRINT_FLG and the hidden line A2.
TEST_F(BudgetUserBookTest, BlockListByHiddenLevels)
{
    lines({{"A", 0}, {"A1", 1}, {"A2", 1}, {"A2a", 2}, {"A2a1", 3}, {"A3", 1}, {"B", 0}, {"B1", 1}});
    load();
    std::vector<tree::NodeId> order;
    for (tree::NodeId n = model.VST().First(); n != tree::NoNode; n = model.VST().Next(n))
        order.push_back(n);
    const struct {
        const char *mode;
        bool hidden;
        QStringList blocks;
    } cases[] = {{"NULL", false, {"A", "A1", "A2a", "A2a1", "B1"}},
                 {"NULL", true, {"A", "A1", "A2a", "B1"}},
                 {"'○'", true, {"A", "A1", "A2a", "A2a1", "B1"}},
                 {"'●'", false, {}},
                 {"'●'", true, {"A2a", "A2a1"}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.hidden ? " hidden" : ""));
        format(QStringLiteral("HIDE_CHILD_PRINT_FLG = %1").arg(QString::fromUtf8(c.mode)));
        data(QStringLiteral("A2")).R_HIDE_CHILD_FLG = c.hidden ? QStringLiteral("○") : QString();
        TF_xls_m job;
        tplbook::BudgetBook book(job, dm, model, *lookup.CDS_T_YOSAN_PRINT, *lookup.CDS_T_KAISYA, nullptr,
                                 QString());
        QStringList names;
        for (int i : book.BlockList())
            names << model.VST().Data(order[size_t(i)]).R_KOMOKU_NAME;
        EXPECT_EQ(names, c.blocks);
    }
}

// ---- Cover ----

// Profit, rate and remaining-budget formulas only where both operands stand
// on the cover; a missing operand leaves the stored figure in the template's
// colour; a rate over a zero base shows 0.
TEST_F(BudgetUserBookTest, CoverFormulasWhereBothOperandsStandOnTheCover)
{
    lines({{QStringLiteral("A"), 0}});
    header(QStringLiteral("M_KOJI_KEI = 280000, Y_KOJI_KEI = 200000"));
    load();
    const ds::ClientDataSet &h = model.Header();
    auto field = [&h](const char *f) { return h.FieldByName(QString::fromLatin1(f)).AsMoney().toDouble(); };
    ASSERT_DOUBLE_EQ(field("KEI_RIEKI"), 60000);
    const StoredSheet cover(write(), QStringLiteral("表紙"));
    const struct {
        const char *cell;
        QString formula;
        double cached;
    } cells[] = {
        {"K7", QStringLiteral("K3-K4"), 60000},
        {"K8", QStringLiteral("IF(K3=0,0,(K3-K4)/K3*100)"), 20},
        {"K6", QStringLiteral("K4-K5"), field("ZAN")},
        {"M7", QString(), 80000},                    // "**Y_KOJI_KEI" is not on the cover
        {"M8", QString(), field("KOJI_KEI_RIEKI_RITSU")},
    };
    for (const auto &c : cells) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(cover.formula(QString::fromLatin1(c.cell)), c.formula);
        EXPECT_NEAR(cover.cached(QString::fromLatin1(c.cell)), c.cached, 1e-6);
    }
    // the link colour on the formula cells only
    EXPECT_NE(cover.style(QStringLiteral("K7")), cover.style(QStringLiteral("M7")));
    EXPECT_EQ(cover.style(QStringLiteral("M7")), 0);  // as the template has it
    EXPECT_EQ(cover.text(QStringLiteral("B2")), QStringLiteral("B-12"));
    EXPECT_EQ(cover.text(QStringLiteral("D2")), QStringLiteral("乙建設"));
    EXPECT_EQ(cover.text(QStringLiteral("F2")), QStringLiteral("甲商事　御中"));
    EXPECT_EQ(cover.text(QStringLiteral("G2")), QStringLiteral("集計日：2024/03/10"));
    EXPECT_DOUBLE_EQ(cover.cached(QStringLiteral("K3")), 300000);

    // a zero estimate total: the rate's formula with 0 as its figure
    header(QStringLiteral("M_KEI = 0"));
    load();
    const StoredSheet zero(write(QStringLiteral("zero.xlsx")), QStringLiteral("表紙"));
    EXPECT_EQ(zero.formula(QStringLiteral("K8")), QStringLiteral("IF(K3=0,0,(K3-K4)/K3*100)"));
    EXPECT_DOUBLE_EQ(zero.cached(QStringLiteral("K8")), 0);
}

// ---- Breakdown sheets ----

// A sheet per heading, named by the settings; a name taken or empty gets the
// default name, a long one is cut to 31 characters; the header links to the
// cover, and holds plain values when only the hidden levels print.
TEST_F(BudgetUserBookTest, HeadingSheetsNamesAndHeaderLinks)
{
    const QString forty = QString(39, u'あ') + QStringLiteral("x");
    lines({{QStringLiteral("基礎工事"), 0}, {QStringLiteral("布基礎"), 1},
           {QStringLiteral("基礎工事"), 0}, {QStringLiteral("土間"), 1},
           {forty, 0}, {QStringLiteral("壁"), 1},
           {QString(), 0}, {QStringLiteral("無名の子"), 1}});
    line(1, QStringLiteral("KOMOKU_NO = '1', SHIYO = '布基礎'"));
    line(3, QStringLiteral("KOMOKU_NO = '1'"));
    header(QStringLiteral("M_DATE = '2024-03-01'"));
    load();
    const QString book = write();
    const QStringList names = sheetNames(book);
    ASSERT_EQ(names.size(), 6) << names.join(u',').toStdString();
    EXPECT_EQ(names.mid(0, 3), (QStringList{"表紙", "内訳一覧", "1基礎工事"}));
    EXPECT_FALSE(names.contains(QStringLiteral("内訳")));
    EXPECT_FALSE(names[3].isEmpty());
    EXPECT_NE(names[3], QStringLiteral("1基礎工事"));
    EXPECT_EQ(names[4], QString(31, u'あ'));
    EXPECT_FALSE(names[5].isEmpty());

    const StoredSheet s(book, QStringLiteral("1基礎工事"));
    EXPECT_EQ(s.text(QStringLiteral("B1")), QStringLiteral("1. 基礎工事　布基礎"));
    EXPECT_EQ(s.text(QStringLiteral("G2")), QStringLiteral("集計日：2024/03/10"));
    const struct {
        const char *cell, *coverCell;
    } links[] = {{"B2", "B2"}, {"C2", "E2"}, {"D2", "D2"}, {"E2", "C2"}, {"F2", "F2"}};
    for (const auto &l : links)
        EXPECT_TRUE(s.formula(QString::fromLatin1(l.cell)).contains(QStringLiteral("'表紙'!") +
                                                                    QString::fromLatin1(l.coverCell)))
            << l.cell << " " << s.formula(QString::fromLatin1(l.cell)).toStdString();
    EXPECT_EQ(s.text(QStringLiteral("A4")), linkId(QStringLiteral("布基礎")));

    // only the hidden levels: plain header values, no cover in the book
    data(QStringLiteral("基礎工事")).R_HIDE_CHILD_FLG = QStringLiteral("○");
    format(QStringLiteral("HIDE_CHILD_PRINT_FLG = '●'"));
    const QString hidden = write(QStringLiteral("hidden.xlsx"));
    EXPECT_EQ(sheetNames(hidden), QStringList{QStringLiteral("1基礎工事")});
    const StoredSheet h(hidden, QStringLiteral("1基礎工事"));
    EXPECT_EQ(h.formula(QStringLiteral("B2")), QString());
    EXPECT_EQ(h.text(QStringLiteral("B2")), QStringLiteral("B-12"));
    EXPECT_EQ(h.text(QStringLiteral("D2")), QStringLiteral("乙建設"));
    EXPECT_GT(h.cached(QStringLiteral("E2")), 45000);  // the date as a day number
}

// Sheet per heading with RECORD_SU2 5: breaks every 5 lines and the last
// page filled; the heading's amounts on the list sheet sum its block.
TEST_F(BudgetUserBookTest, PageBreaksFillRowsAndHeadingLinks)
{
    std::vector<Line> ls = {{QStringLiteral("A"), 0, "12000"}};
    for (const Line &l : run(QStringLiteral("a"), 12, 1))
        ls.push_back(l);
    lines(ls);
    load();
    const QString book = write();
    const StoredSheet a(book, QStringLiteral("A"));
    ASSERT_TRUE(a.found());
    EXPECT_EQ(a.pageStarts(), (std::vector<int>{9, 14}));  // Y = 5 and 10 from row 4
    EXPECT_EQ(markers(a, 4, 5), (QStringList{linkId("a1"), linkId("a2")}));
    EXPECT_EQ(a.text(QStringLiteral("A15")), linkId("a12"));
    EXPECT_EQ(a.lastRow(), 18);  // 12 lines and 3 fill rows: 3 pages
    // fill rows are copies of the first detail row without its key
    EXPECT_EQ(markers(a, 16, 18), (QStringList{QString(), QString(), QString()}));
    EXPECT_EQ(a.text(QStringLiteral("C16")), QString());

    const StoredSheet list(book, QStringLiteral("内訳一覧"));
    EXPECT_EQ(list.text(QStringLiteral("A4")), linkId("A"));
    EXPECT_EQ(list.lastRow(), 8);  // one line, the page filled
    EXPECT_EQ(list.pageStarts(), std::vector<int>{});
    for (const char *col : {"H", "K", "P"}) {
        const QString c = QString::fromLatin1(col);
        EXPECT_EQ(list.formula(c + QStringLiteral("4")),
                  QStringLiteral("SUM('A'!%1%2:%1%3)-SUMIF('A'!C%2:C%3,\"=[小　　　計]\",'A'!%1%2:%1%3)"
                                 "-SUMIF('A'!C%2:C%3,\"=[合　　　計]\",'A'!%1%2:%1%3)")
                      .arg(c)
                      .arg(4)
                      .arg(18));
    }
    EXPECT_DOUBLE_EQ(list.cached(QStringLiteral("H4")), 12000);

    // a format holding 0 lines a page counts as 1: a break on every row
    // after the first, no fill rows
    format(QStringLiteral("RECORD_SU2 = 0"));
    const StoredSheet one(write(QStringLiteral("one.xlsx")), QStringLiteral("A"));
    std::vector<int> every;
    for (int r = 5; r <= 15; ++r)
        every.push_back(r);
    EXPECT_EQ(one.pageStarts(), every);
    EXPECT_EQ(one.lastRow(), 15);
}

// One list sheet, the top-level block on the cover: the first heading's
// block opens the list sheet with its heading row, the next one follows
// after a separator row; breaks every RECORD_SU2 rows counted from the
// sheet's first detail row, the list ending on a full page.
TEST_F(BudgetUserBookTest, ListSheetSeparatorsHeadingRowsAndPages)
{
    makeTemplate(tpl, merged(kCoverHead, kCoverLines), kBreakdown);
    std::vector<Line> ls = {{QStringLiteral("A"), 0, "12000"}};
    for (const Line &l : run(QStringLiteral("a"), 12, 1))
        ls.push_back(l);
    ls.push_back({QStringLiteral("B"), 0});
    ls.push_back({QStringLiteral("b1"), 1});
    lines(ls);
    line(1, QStringLiteral("KOMOKU_NO = '7', SHIYO = '仕様A'"));
    load();
    format(QStringLiteral("DTL_NOT_KAIPAGE_FLG = '○', DTL_ON_HYOSHI_FLG = '○', RECORD_SU1 = 20"));
    const QString book = write();
    EXPECT_EQ(sheetNames(book), (QStringList{"表紙", "内訳一覧"}));
    EXPECT_EQ(StoredSheet(book, QStringLiteral("表紙")).text(QStringLiteral("A16")), linkId("A"));
    const StoredSheet list(book, QStringLiteral("内訳一覧"));
    QStringList keys = {"-999999999"};
    for (int i = 1; i <= 12; ++i)
        keys << linkId(QStringLiteral("a%1").arg(i));
    keys << "9999999999" << "-999999999" << linkId("b1");
    EXPECT_EQ(markers(list, 4, 19), keys);
    EXPECT_EQ(list.text(QStringLiteral("B4")), QStringLiteral("7"));
    EXPECT_EQ(list.text(QStringLiteral("C4")), QStringLiteral("A"));
    EXPECT_EQ(list.text(QStringLiteral("D4")), QStringLiteral("仕様A"));
    EXPECT_EQ(list.text(QStringLiteral("C18")), QStringLiteral("B"));
    EXPECT_EQ(list.lastRow(), 23);  // b1 at Y = 15, four fill rows to the page's end
    EXPECT_EQ(list.pageStarts(), (std::vector<int>{9, 14, 19}));
    // the heading's amounts on the cover: its block's rows, no fill rows
    EXPECT_EQ(StoredSheet(book, QStringLiteral("表紙")).formula(QStringLiteral("H16")),
              QStringLiteral("SUM('内訳一覧'!H5:H16)-SUMIF('内訳一覧'!C5:C16,\"=[小　　　計]\",'内訳一覧'!H5:H16)"
                             "-SUMIF('内訳一覧'!C5:C16,\"=[合　　　計]\",'内訳一覧'!H5:H16)"));
}

// One list sheet after the top-level block: its page is filled to one row
// short of the end (nothing added when it ends on the last row or one
// short of it) so that the separator ends the page and the heading row
// begins the next.
TEST_F(BudgetUserBookTest, ListSheetTopLevelBlockFillsItsPage)
{
    for (int top = 1; top <= 5; ++top) {
        SCOPED_TRACE(top);
        exec(QStringLiteral("DELETE FROM T_MITSUMORI_SUB"));
        std::vector<Line> ls = run(QStringLiteral("t"), top, 0);
        ls.push_back({QStringLiteral("A"), 0});
        ls.push_back({QStringLiteral("a1"), 1});
        lines(ls);
        load();
        format(QStringLiteral("DTL_NOT_KAIPAGE_FLG = '○'"));
        const StoredSheet list(write(QStringLiteral("top%1.xlsx").arg(top)), QStringLiteral("内訳一覧"));
        auto key = [&list](int row) { return list.text(QStringLiteral("A%1").arg(row)); };
        // the top-level block's rows: its lines, then its closing rows
        // (labelled), then fill rows
        int y = top + 1;
        while (key(4 + y) == QStringLiteral("9999999999") && !list.text(QStringLiteral("C%1").arg(4 + y)).isEmpty())
            ++y;
        const int r = y % 5;
        const int fill = r >= 1 ? std::max(0, 5 - r - 1) : 0;
        const int separator = 4 + y + fill;
        EXPECT_EQ(key(separator), QStringLiteral("9999999999"));
        EXPECT_EQ(list.text(QStringLiteral("C%1").arg(separator)), QString());
        EXPECT_EQ(key(separator + 1), QStringLiteral("-999999999"));
        for (int row = 4 + y; row < separator; ++row)
            EXPECT_EQ(key(row), QString()) << row;  // fill rows carry no key
    }
}

// Lines on the cover: the top-level block starts there and goes on to
// "内訳一覧" when the cover is full; a heading standing on the cover gets
// its link there, the one on "内訳一覧" there (heading rows are looked for
// over all sheets).
TEST_F(BudgetUserBookTest, LinesOnTheCoverAndHeadingLinksOverAllSheets)
{
    makeTemplate(tpl, merged(kCoverHead, kCoverLines), kBreakdown);
    lines({{QStringLiteral("A"), 0}, {QStringLiteral("a1"), 1}, {QStringLiteral("B"), 0},
           {QStringLiteral("b1"), 1}});
    line(3, QStringLiteral("KOMOKU_NAME = 'B''棟'"));
    load();
    format(QStringLiteral("DTL_ON_HYOSHI_FLG = '○', RECORD_SU1 = 1"));
    const QString book = write();
    EXPECT_EQ(sheetNames(book), (QStringList{"表紙", "内訳一覧", "A", "B'棟"}));
    const StoredSheet cover(book, QStringLiteral("表紙"));
    const StoredSheet list(book, QStringLiteral("内訳一覧"));
    EXPECT_EQ(cover.text(QStringLiteral("A16")), linkId("A"));
    EXPECT_EQ(list.text(QStringLiteral("A4")), linkId("B'棟"));
    EXPECT_EQ(cover.formula(QStringLiteral("H16")).left(14), QStringLiteral("SUM('A'!H4:H8)"));
    // the quote of the sheet's name doubled in the reference
    EXPECT_EQ(list.formula(QStringLiteral("H4")).left(17), QStringLiteral("SUM('B''棟'!H4:H8)"));
}

// Only the hidden levels with lines on the cover: the cover goes at the
// end, so the blocks start on breakdown sheets and no line is lost with it.
TEST_F(BudgetUserBookTest, HiddenLevelsWithLinesOnTheCoverKeepEveryLine)
{
    makeTemplate(tpl, merged(kCoverHead, kCoverLines), kBreakdown);
    lines({{QStringLiteral("A"), 0}, {QStringLiteral("a1"), 1}, {QStringLiteral("a2"), 1}});
    load();
    data(QStringLiteral("A")).R_HIDE_CHILD_FLG = QStringLiteral("○");
    format(QStringLiteral("HIDE_CHILD_PRINT_FLG = '●', DTL_ON_HYOSHI_FLG = '○'"));
    const QString book = write();
    EXPECT_EQ(sheetNames(book), QStringList{QStringLiteral("A")});
    EXPECT_EQ(markers(StoredSheet(book, QStringLiteral("A")), 4, 5), (QStringList{linkId("a1"), linkId("a2")}));
}

// A template that already holds "内訳一覧": with one list sheet the lines
// go onto it, the first block after a separator row, and the heading's
// amounts sum rows of that sheet.
TEST_F(BudgetUserBookTest, TemplatesOwnListSheetTakesTheLines)
{
    makeTemplate(tpl, kCoverHead, kBreakdown, true, true);
    lines({{QStringLiteral("A"), 0, "2000"}, {QStringLiteral("a1"), 1}, {QStringLiteral("a2"), 1}});
    load();
    format(QStringLiteral("DTL_NOT_KAIPAGE_FLG = '○'"));
    const QString book = write();
    EXPECT_EQ(sheetNames(book), (QStringList{"表紙", "内訳一覧"}));
    const StoredSheet list(book, QStringLiteral("内訳一覧"));
    EXPECT_EQ(markers(list, 4, 5), (QStringList{"9999999999", linkId("A")}));
    EXPECT_TRUE(list.formula(QStringLiteral("H5")).startsWith(QStringLiteral("SUM('内訳一覧'!H")))
        << list.formula(QStringLiteral("H5")).toStdString();
    EXPECT_EQ(list.pageStarts(), std::vector<int>{9});  // the page filled: the separator row counts
}

// ---- The sample template to PDF ----

// A heading with 70 lines at 20 a page fills 4 printed pages of its sheet;
// the PDF has the cover and every sheet's pages as their breaks make them.
TEST_F(BudgetUserBookTest, SampleTemplatePrintsPageByPage)
{
    if (office::FindOfficeProgram().isEmpty())
        GTEST_SKIP() << "no office program";
    tpl = dir.filePath(QStringLiteral("yosan.xlsx"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QV_SAMPLE_DIR "/yosan.xlsx"), tpl));
    std::vector<Line> ls = {{QStringLiteral("基礎工事"), 0, "70000"}};
    for (const Line &l : run(QStringLiteral("部材"), 70, 1))
        ls.push_back(l);
    lines(ls);
    load();
    format(QStringLiteral("RECORD_SU2 = 20"));
    const QString book = write();
    const StoredSheet heading(book, QStringLiteral("基礎工事"));
    ASSERT_TRUE(heading.found());
    EXPECT_EQ(heading.pageStarts(), (std::vector<int>{24, 44, 64}));
    // the cover's profits and remaining budget over the totals beside them
    const StoredSheet cover(book, QStringLiteral("表紙"));
    EXPECT_EQ(cover.formula(QStringLiteral("K6")), QStringLiteral("K4-K5"));
    EXPECT_EQ(cover.formula(QStringLiteral("K7")), QStringLiteral("K3-K4"));
    EXPECT_EQ(cover.formula(QStringLiteral("K9")), QStringLiteral("K3-K5"));
    EXPECT_EQ(cover.formula(QStringLiteral("K10")), QStringLiteral("IF(K3=0,0,(K3-K5)/K3*100)"));

    int pages = 1;  // the cover
    for (const QString &name : sheetNames(book))
        if (name != QStringLiteral("表紙"))
            pages += int(StoredSheet(book, name).pageStarts().size()) + 1;
    EXPECT_EQ(pages, 1 + 1 + 4);
    const QString pdf = dir.filePath(QStringLiteral("b.pdf"));
    const office::PdfResult converted = office::ConvertToPdf(book, pdf, {});
    ASSERT_TRUE(converted.ok());
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(60000));
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(info.readAllStandardOutput()));
    ASSERT_TRUE(m.hasMatch());
    EXPECT_EQ(m.captured(1).toInt(), pages);
}

}  // namespace
