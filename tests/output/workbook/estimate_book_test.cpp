// The estimate workbook in the user's template: the frame (scan, sheets,
// stops), the cover, the blocks with their line rows and the line formulas,
// read back from the written file; the sample template recalculated by
// LibreOffice gives the figures the book was written with.
#include "output/workbook/xls_m.h"

#include "app/settings/main_settings.h"
#include "tests/editors/document/open_document_fixture.h"
#include "tests/output/workbook/book_fixture.h"

#include "platform/dataset/dataset.h"
#include "platform/xlsx/xlsx.h"

#include <QFile>
#include <QFileInfo>

#include <map>

namespace {

using namespace book_test;

// A template laid out as the worked examples: on "内訳" the header in rows
// 1-6 and the detail row 8 with C item, E quantity, F unit price, H amount,
// K budget amount, M list price, N rate; column A left to the markers. The
// cover holds the linked header and, when `coverRow` > 0, a detail row
// there (1-based).
void makeTemplate(const QString &path, int coverRow = 0, bool itemName = true)
{
    xlsx::TXlsx b;
    b.NewBook(path);
    b.RenameSheet(0, QStringLiteral("表紙"));
    const struct {
        int col;
        const char *var;
    } detail[] = {{1, "**NO"},      {2, "**KOMOKU"},      {3, "**KIKAKU"},      {4, "**M_SU"},
                  {5, "**M_TANKA"}, {6, "**TANI"},        {7, "**M_KINGAKU"},   {8, "**Y_SU"},
                  {9, "**Y_TANKA"}, {10, "**Y_KINGAKU"},  {11, "**RIEKI"},      {12, "**TEIKA"},
                  {13, "**NEBIKI_RITSU"}, {14, "**RIEKI_RITSU"}, {15, "**SHIKIRI_RITSU"}, {16, "**BIKOU"}};
    b.Pos(1, 1).PutStr(QStringLiteral("**M_NO"));
    b.Pos(1, 2).PutStr(QStringLiteral("**KOKYAKU"));
    b.Pos(1, 3).PutStr(QStringLiteral("**M_KEI"));
    b.Pos(2, 3).PutStr(QStringLiteral("**URL"));
    b.Pos(1, 4).PutStr(QStringLiteral("**KOJI_CD"));
    if (coverRow > 0)
        for (const auto &d : detail)
            b.Pos(d.col, coverRow - 1).PutStr(QString::fromLatin1(d.var));
    b.SetSheetNo(b.AddSheet(QStringLiteral("内訳")));
    b.Pos(1, 0).PutStr(QStringLiteral("**MIDASHI"));
    b.Pos(1, 1).PutStr(QStringLiteral("**M_NO"));
    b.Pos(1, 2).PutStr(QStringLiteral("**KOKYAKU"));
    b.Pos(1, 3).PutStr(QStringLiteral("**KAISYA"));
    for (const auto &d : detail)
        if (itemName || qstrcmp(d.var, "**KOMOKU") != 0)
            b.Pos(d.col, 7).PutStr(QString::fromLatin1(d.var));
    b.CloseTemplate();
}

class EstimateBookTest : public OpenDocumentFixture, protected BookFiles {
protected:
    void SetUpLines() override
    {
        exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, CUST_NAME, KEISYO, KEI_HASU, TAX_RITSU, "
                            "TANKA_KUBUN, TAX_PRINT, FORMAT_ID, M_KEI, KOJI_ID) VALUES ('%1', 'M-0034', '外壁塗装工事', "
                            "'山田工務店', '様', '切捨て', 10, '税抜', '消費税出力', '0000000001', 14700, NULL)")
                 .arg(sid(1)));
        Lines();
    }
    // The estimate's lines; the default: the worked rows.
    virtual void Lines()
    {
        row(1, 0, 0, {{"KOMOKU_NAME", "'足場'"}, {"M_SU", "3"}, {"M_TANKA", "1000"}, {"M_KEI", "3000"},
                      {"Y_SU", "3"}, {"Y_TANKA", "700"}, {"Y_KEI", "2100"},
                      {"TANI", "'式'"}});
        row(2, 0, 0, {{"KOMOKU_NAME", "'塗料'"}, {"M_SU", "2"}, {"TEIKA", "2000"}, {"NEBIKI_RITSU", "80"},
                      {"M_TANKA", "1600"}, {"M_KEI", "3200"}});
        row(3, 0, 0, {{"KOMOKU_NAME", "'[小　　　計]'"}, {"KUBUN_FLG", "'小計'"}, {"M_SYOKEI", "6200"},
                      {"Y_SYOKEI", "2100"}});
        row(4, 0, 0, {{"KOMOKU_NAME", "'O''Neil邸'"}, {"TENKI_KUBUN", "'金額'"}, {"CHILD_COUNT", "1"},
                      {"M_SU", "2"}, {"M_TANKA", "2500"}, {"M_KEI", "5000"}, {"TANKA_MARUME", "0"}});
        row(5, 0, 0, {{"KOMOKU_NAME", "'諸経費'"}, {"KUBUN_FLG", "'経費(小計)'"}, {"KEIHI_RITSU", "10"},
                      {"KEIHI_MARUME", "100"}, {"KEIHI_HASU_SYORI", "'四捨五入'"}, {"KEIHI_RIEKI_RITSU", "70"},
                      {"M_KEI", "500"}, {"Y_KEI", "350"}});
        row(6, 4, 1, {{"KOMOKU_NAME", "'外壁'"}, {"M_SU", "2"}, {"M_TANKA", "2500"}, {"M_KEI", "5000"}});
    }
    void row(int id, int parent, int level, const std::map<std::string, std::string> &values)
    {
        exec(lineRowSql(QStringLiteral("T_MITSUMORI_SUB"), QStringLiteral("M_"), sid, 1, id, parent, level, values));
    }
    void SetUp() override
    {
        OpenDocumentFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        makeTemplate(tpl);
        setFormat({{"XLS_PATH1", tpl}, {"XLS_PATH2", tpl}, {"RECORD_SU2", 30}});
    }
    void setFormat(const std::map<QString, QVariant> &values)
    {
        ASSERT_TRUE(lookup.CDS_T_FORMAT->Locate("FORMAT_ID", QStringLiteral("0000000001")));
        testdm::setFields(*lookup.CDS_T_FORMAT, values);
    }
    // The workbook through the job as the editor runs it; true when written.
    bool write()
    {
        return xls_job::Run(nullptr, QStringLiteral("見積書"), out, [this](TF_xls_m &job) { job.A_MITSUMORI(*d); });
    }
};

TEST_F(EstimateBookTest, LineFormulasBlocksAndLinksAsWorked)
{
    d->Lines().SetFilter(QStringLiteral("NODE_LEVEL = 1"));
    d->Lines().SetFiltered(true);
    ASSERT_TRUE(write()) << shown.join('\n').toStdString();
    EXPECT_EQ(sheetNames(out), (QStringList{"表紙", "内訳一覧", "O'Neil邸"}));

    const StoredSheet list(out, QStringLiteral("内訳一覧"));
    ASSERT_TRUE(list.found());
    const struct {
        const char *cell;
        const char *formula;
        double cached;
    } cases[] = {
        {"H8", "TRUNC(E8*F8)", 3000},
        {"K8", "TRUNC(I8*J8)", 2100},
        {"O8", "(H8-K8)/H8*100", 30},
        {"L8", "H8-K8", 900},
        {"F9", "TRUNC(M9*N9/100)", 1600},
        {"H9", "TRUNC(E9*F9)", 3200},
        {"H10", "SUM(H8:H9)", 6200},
        {"K10", "SUM(K8:K9)", 2100},
        // the parent posting its amount: unit price back from it, amount
        // the total of its block on its own sheet (a quote in the name doubled)
        {"F11", "IF(AND(E11<>0,E11<>1),ROUNDDOWN(H11/E11,0),\"\")", 2500},
        {"H11",
         "SUM('O''Neil邸'!H8:H37)-SUMIF('O''Neil邸'!C8:C37,\"=[小　　　計]\",'O''Neil邸'!H8:H37)"
         "-SUMIF('O''Neil邸'!C8:C37,\"=[合　　　計]\",'O''Neil邸'!H8:H37)",
         5000},
        {"H12", "ROUND((SUM(H11:H11)-SUMIF(C11:C11,\"=[小　　　計]\",H11:H11))*10/100/100,0)*100", 500},
        {"K12", "ROUND(H12*70/100,0)", 350},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(list.formula(c.cell), QString::fromUtf8(c.formula));
        EXPECT_DOUBLE_EQ(list.cached(c.cell), c.cached);
    }
    // markers in column A, the header linked to the cover, fill rows to a page
    EXPECT_EQ(list.formula("B2"), QStringLiteral("IF('表紙'!B2=\"\",\"\",'表紙'!B2)"));
    EXPECT_EQ(list.formula("B3"), QStringLiteral("IF('表紙'!B3=\"\",\"\",'表紙'!B3)"));
    const StoredSheet child(out, QStringLiteral("O'Neil邸"));
    EXPECT_EQ(child.formula("H8"), QStringLiteral("TRUNC(E8*F8)"));

    // the cover: values and an absent variable skipped; the lines' filter
    // is back as the editor had it
    xlsx::TXlsx b;
    b.ReadBook(out);
    b.SetSheetNo(0);
    EXPECT_EQ(b.Pos(1, 1).GetStr(), QStringLiteral("M-0034"));
    EXPECT_EQ(b.Pos(1, 2).GetStr(), QStringLiteral("山田工務店\u3000様"));
    EXPECT_DOUBLE_EQ(b.Pos(1, 3).GetDouble(), d->Header().FieldByName("M_KEI").AsMoney().toDouble());
    EXPECT_EQ(b.Pos(2, 3).GetStr(), QString());
    b.SetSheetNo(1);
    EXPECT_EQ(b.Pos(0, 7).GetStr(), sid(1001));
    EXPECT_EQ(b.Pos(1, 0).GetStr(), QString());  // the top-level list has no heading
    b.SetSheetNo(2);
    EXPECT_EQ(b.Pos(1, 0).GetStr(), QStringLiteral("O'Neil邸"));
    b.CloseBook();
    EXPECT_EQ(d->Lines().Filter(), QStringLiteral("NODE_LEVEL = 1"));
    EXPECT_EQ(d->Lines().RecordCount(), 1);
}

// A parent posting its amount whose line holds no unit price: its unit
// price is a formula without a figure; with formulas off it becomes a plain
// value like every other amount cell.
TEST_F(EstimateBookTest, WithoutFormulasAFormulaWithoutItsFigureBecomesAValue)
{
    exec(QStringLiteral("UPDATE T_MITSUMORI_SUB SET M_TANKA = NULL WHERE M_SUB_ID = '%1'").arg(sid(4)));
    d->Close();
    ASSERT_TRUE(d->Open());
    ASSERT_TRUE(write()) << shown.join('\n').toStdString();
    EXPECT_FALSE(StoredSheet(out, QStringLiteral("内訳一覧")).formula("F11").isEmpty());
    EXPECT_FALSE(StoredSheet(out, QStringLiteral("内訳一覧")).cell("F11").child("v"));

    setFormat({{"FUNC_FLG", QVariant()}});
    ASSERT_TRUE(write()) << shown.join('\n').toStdString();
    const StoredSheet list(out, QStringLiteral("内訳一覧"));
    EXPECT_EQ(list.formula("F11"), QString());
    EXPECT_TRUE(list.cell("F11").child("v"));
    EXPECT_DOUBLE_EQ(list.cached("F11"), 0);
}

TEST_F(EstimateBookTest, RangeFromTheCoverOntoTheNextSheet)
{
    // cover detail rows 30-35; a section starting at cover row 30 whose
    // subtotal is the third row of the next sheet
    makeTemplate(tpl, 30);
    setFormat({{"DTL_ON_HYOSHI_FLG", QStringLiteral("○")}, {"RECORD_SU1", 6}});
    exec(QStringLiteral("DELETE FROM T_MITSUMORI_SUB"));
    for (int i = 1; i <= 8; ++i)
        row(i, 0, 0, {{"KOMOKU_NAME", "'行'"}, {"M_SU", "1"}, {"M_TANKA", "100"}, {"M_KEI", "100"}});
    row(9, 0, 0, {{"KOMOKU_NAME", "'[小　　　計]'"}, {"KUBUN_FLG", "'小計'"}, {"M_SYOKEI", "800"}});
    row(10, 0, 0, {{"KOMOKU_NAME", "'諸経費'"}, {"KUBUN_FLG", "'経費(直前)'"}, {"KEIHI_RITSU", "5"},
                   {"KEIHI_MARUME", "100"}, {"KEIHI_HASU_SYORI", "'切捨て'"}, {"M_KEI", "0"}});
    d->Close();
    ASSERT_TRUE(d->Open());
    ASSERT_TRUE(write()) << shown.join('\n').toStdString();

    const StoredSheet cover(out, QStringLiteral("表紙"));
    EXPECT_DOUBLE_EQ(cover.cached("H30"), 100);
    const StoredSheet list(out, QStringLiteral("内訳一覧"));
    EXPECT_EQ(list.formula("H10"), QStringLiteral("SUM('表紙'!H30:H35)+SUM(H8:H9)"));
    EXPECT_DOUBLE_EQ(list.cached("H10"), 800);
    // the expense line right after the subtotal takes its cell
    EXPECT_EQ(list.formula("H11"), QStringLiteral("TRUNC(H10*5/100/100)*100"));
    // quantity 1 without the unit-price switch: plain amount, no unit price
    EXPECT_EQ(list.formula("H8"), QString());
    EXPECT_DOUBLE_EQ(list.cached("H8"), 100);
    EXPECT_FALSE(list.cell("F8").child("v"));
}

// An expense line without a rounding unit (0 or none stored) rounds to
// whole yen, as the estimate does, instead of dividing by zero.
TEST_F(EstimateBookTest, ExpenseWithoutARoundingUnitRoundsToWholeYen)
{
    for (const char *unit : {"0", "NULL"}) {
        SCOPED_TRACE(unit);
        exec(QStringLiteral("UPDATE T_MITSUMORI_SUB SET KEIHI_MARUME = %1 WHERE M_SUB_ID = '%2'")
                 .arg(QString::fromLatin1(unit), sid(5)));
        d->Close();
        ASSERT_TRUE(d->Open());
        ASSERT_TRUE(write()) << shown.join('\n').toStdString();
        const StoredSheet list(out, QStringLiteral("内訳一覧"));
        EXPECT_EQ(list.formula("H12"),
                  QStringLiteral("ROUND((SUM(H11:H11)-SUMIF(C11:C11,\"=[小　　　計]\",H11:H11))*10/100/1,0)*1"));
        EXPECT_DOUBLE_EQ(list.cached("H12"), 500);
    }
}

// An expense line of a kind of its own sums its section like one of the
// subtotal's, and a section that began on the cover with both parts, as the
// invoice's does.
TEST_F(EstimateBookTest, ExpenseOfAnotherKindSumsTheCoverPartToo)
{
    makeTemplate(tpl, 30);
    setFormat({{"DTL_ON_HYOSHI_FLG", QStringLiteral("○")}, {"RECORD_SU1", 6}});
    exec(QStringLiteral("DELETE FROM T_MITSUMORI_SUB"));
    for (int i = 1; i <= 8; ++i)
        row(i, 0, 0, {{"KOMOKU_NAME", "'行'"}, {"M_SU", "1"}, {"M_TANKA", "100"}, {"M_KEI", "100"}});
    row(9, 0, 0, {{"KOMOKU_NAME", "'諸経費'"}, {"KUBUN_FLG", "'経費'"}, {"KEIHI_RITSU", "10"},
                  {"KEIHI_MARUME", "1"}, {"M_KEI", "0"}});
    d->Close();
    ASSERT_TRUE(d->Open());
    ASSERT_TRUE(write()) << shown.join('\n').toStdString();
    const StoredSheet list(out, QStringLiteral("内訳一覧"));
    EXPECT_EQ(list.formula("H10"),
              QStringLiteral("ROUND((SUM('表紙'!H30:H35)-SUMIF('表紙'!C30:C35,\"=[小　　　計]\",'表紙'!H30:H35)"
                             "+SUM(H8:H9)-SUMIF(C8:C9,\"=[小　　　計]\",H8:H9))*10/100/1,0)*1"));
}

// An expense on the preceding line that opens a block has no line above it
// in its block: it keeps its stored amount (the line it would take stands in
// another block, on another sheet), as the invoice's does.
class BlockOpeningExpenseTest : public EstimateBookTest {
protected:
    void Lines() override
    {
        row(1, 0, 0, {{"KOMOKU_NAME", "'足場'"}, {"M_SU", "2"}, {"M_TANKA", "1000"}, {"M_KEI", "2000"}});
        row(2, 0, 0, {{"KOMOKU_NAME", "'乙棟'"}, {"CHILD_COUNT", "2"}, {"M_SU", "1"}, {"M_KEI", "1105"}});
        row(3, 2, 1, {{"KOMOKU_NAME", "'諸経費'"}, {"KUBUN_FLG", "'経費(直前)'"}, {"KEIHI_RITSU", "5"},
                      {"KEIHI_MARUME", "1"}, {"M_KEI", "105"}});
        row(4, 2, 1, {{"KOMOKU_NAME", "'屋根'"}, {"M_SU", "2"}, {"M_TANKA", "500"}, {"M_KEI", "1000"}});
    }
};

TEST_F(BlockOpeningExpenseTest, KeepsItsAmount)
{
    ASSERT_TRUE(write()) << shown.join('\n').toStdString();
    const StoredSheet child(out, QStringLiteral("乙棟"));
    ASSERT_TRUE(child.found());
    EXPECT_EQ(child.formula("H8"), QString());
    EXPECT_DOUBLE_EQ(child.cached("H8"), 105);
    EXPECT_EQ(child.formula("H9"), QStringLiteral("TRUNC(E9*F9)"));
}

TEST_F(EstimateBookTest, PageBreaksEveryFiftyRows)
{
    setFormat({{"RECORD_SU2", 50}});
    exec(QStringLiteral("DELETE FROM T_MITSUMORI_SUB"));
    for (int i = 1; i <= 101; ++i)
        row(i, 0, 0, {{"KOMOKU_NAME", "'行'"}, {"M_SU", "2"}, {"M_TANKA", "100"}, {"M_KEI", "200"}});
    d->Close();
    ASSERT_TRUE(d->Open());
    ASSERT_TRUE(write()) << shown.join('\n').toStdString();
    const StoredSheet list(out, QStringLiteral("内訳一覧"));
    // rows Y = 50 and 100 below the detail row 8 (rows 58 and 108) begin
    // pages: breaks after rows 57 and 107; fill rows to 150 lines
    EXPECT_EQ(list.breaks(), (std::vector<int>{57, 107}));
    EXPECT_TRUE(list.cell("H157"));
    EXPECT_EQ(list.formula("H108"), QStringLiteral("TRUNC(E108*F108)"));
}

TEST_F(EstimateBookTest, TemplatesThatCannotTakeTheEstimateWriteNothing)
{
    const QString withoutDetail = dir.filePath("no_detail.xlsx");
    {
        xlsx::TXlsx b;
        b.NewBook(withoutDetail);
        b.RenameSheet(0, QStringLiteral("表紙"));
        b.SetSheetNo(b.AddSheet(QStringLiteral("内訳")));
        b.Pos(1, 0).PutStr(QStringLiteral("**MIDASHI"));
        b.CloseTemplate();
    }
    const QString withoutBreakdown = dir.filePath("cover_only.xlsx");
    {
        xlsx::TXlsx b;
        b.NewBook(withoutBreakdown);
        b.RenameSheet(0, QStringLiteral("表紙"));
        b.CloseTemplate();
    }
    const struct {
        const char *name;
        QString path;
        bool onCover;
        const char *message;
    } cases[] = {
        {"no detail variables", withoutDetail, false, "内訳ワークシートに内訳の項目が存在しません。"},
        {"no sheet 内訳", withoutBreakdown, false, "シート「内訳」がありません。"},
        {"lines on a cover without detail row", tpl, true, "表紙ワークシートに内訳の項目が存在しません。"},
        {"missing file", dir.filePath("gone.xlsx"), false, "見つかりません"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        setFormat({{"XLS_PATH1", c.path},
                   {"DTL_ON_HYOSHI_FLG", c.onCover ? QVariant(QStringLiteral("○")) : QVariant()}});
        const QString filter = d->Lines().Filter();
        EXPECT_FALSE(write());
        EXPECT_FALSE(QFileInfo::exists(out));
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].contains(QString::fromUtf8(c.message))) << shown[0].toStdString();
        EXPECT_EQ(d->Lines().Filter(), filter);
    }
}

// The sample template of the shipped format: LibreOffice, recalculating
// every formula on load, arrives at the figures the book was written with.
class SampleBookTest : public EstimateBookTest {
protected:
    void SetUp() override
    {
        EstimateBookTest::SetUp();
        setFormat({{"XLS_PATH1", QStringLiteral(QV_SAMPLE_DIR "/mitsumori.xlsx")}});
    }
};

// Every formula cell of the detail area: LibreOffice's figure equals the
// cached one; profit rates, which the program keeps to two decimals, to
// half a hundredth. Returns how many were compared.
int compareEstimateRecalculated(const QString &out, const QString &again, int rateCol = -1)
{
    return book_test::compareRecalculated(out, again, [rateCol](int, int c, int r) -> std::optional<double> {
        if (r >= 80 || c >= 20)
            return std::nullopt;
        return c == rateCol ? 0.005 : 1e-6;
    });
}

// The closing lines of a table of estimates: LibreOffice, recalculating the
// written book, arrives at the program's own totals, on the rows and in the
// cover cells linked to them.
TEST_F(EstimateBookTest, ClosingLinesRecalculateToTheProgramsTotals)
{
    const struct {
        const char *name;
        const char *kubun, *taxPrint;
        const char *beNebiki, *afNebiki;  // nullptr: Null
        bool welfare, itemised, nonTaxable;
        std::vector<const char *> labels;
    } cases[] = {
        {"without tax, tax printed", "税抜", "消費税出力", "-200", "-50", false, false, false,
         {"[値　　　引]", "[合　　　計]", "[消　費　税]", "[値　　　引]", "[税込み合計]"}},
        {"without tax, welfare itemised, non-taxable", "税抜", "消費税出力", nullptr, nullptr, true, true, true,
         {"[工　事　計]", "[法定福利費]", "[合　　　計]", "[うち非課税]", "[消　費　税]", "[税込み合計]"}},
        {"without tax, tax apart", "税抜", "消費税別途", "0", nullptr, true, false, false,
         {"[値　　　引]", "[工　事　計]", "[法定福利費]", "[合　　　計]"}},
        {"with tax", "税込", "消費税出力", nullptr, "-300", false, false, false,
         {"[値　　　引]", "[税込み合計]", "[消　費　税]"}},
        {"with tax, welfare, non-taxable", "税込", "消費税出力", nullptr, nullptr, true, true, true,
         {"[工　事　計]", "[法定福利費]", "[税込み合計]", "[うち非課税]", "[消　費　税]"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("UPDATE T_MITSUMORI_SUB SET TAX_FLG = %1 WHERE M_SUB_ID = '%2'")
                 .arg(c.nonTaxable ? "'※'" : "NULL", sid(1)));
        setFormat({{"H_FUKURIHI_DTL_FLG", c.itemised ? QVariant(QStringLiteral("○")) : QVariant()}});
        d->Close();
        ASSERT_TRUE(d->Open());
        ds::ClientDataSet &h = d->Header();
        h.Edit();
        h.FieldByName("TANKA_KUBUN").SetAsString(QString::fromUtf8(c.kubun));
        h.FieldByName("TAX_PRINT").SetAsString(QString::fromUtf8(c.taxPrint));
        for (const auto &[field, v] : {std::pair{"M_BE_NEBIKI", c.beNebiki}, std::pair{"M_AF_NEBIKI", c.afNebiki}})
            if (v)
                h.FieldByName(field).SetAsString(QString::fromLatin1(v));
            else
                h.FieldByName(field).Clear();
        h.FieldByName("H_FUKURIHI_CALC_FLG").SetAsString(c.welfare ? QStringLiteral("○") : QString());
        h.FieldByName("M_ROUMUHI").SetAsString(QStringLiteral("4000"));
        h.FieldByName("Y_ROUMUHI").SetAsString(QStringLiteral("3000"));
        for (const char *k : {"KENPO", "KOSEI", "KOYO"}) {
            h.FieldByName(QStringLiteral("%1_K_RITSU").arg(k)).SetAsString(QStringLiteral("80"));
            h.FieldByName(QStringLiteral("%1_RITSU").arg(k)).SetAsString(QStringLiteral("9.5"));
            h.FieldByName(QStringLiteral("%1_STR").arg(k)).SetAsString(QString::fromLatin1(k));
        }
        h.Post();
        d->A_ALL_RECALC();
        ASSERT_TRUE(write()) << shown.join('\n').toStdString();
        const QString again = recalculated(dir, out);
        ASSERT_FALSE(again.isEmpty());
        EXPECT_GE(compareEstimateRecalculated(out, again, 14), 10);

        // the closing rows in order below the lines, each marked
        xlsx::TXlsx b;
        b.ReadBook(again);
        b.SetSheetNo(b.SheetNo2(QStringLiteral("内訳一覧")));
        QStringList labels;
        std::map<QString, int> rowOf;
        for (int r = 7; !b.Pos(0, r).GetStr().isEmpty(); ++r) {
            const QString l = b.Pos(2, r).GetStr();
            if (b.Pos(0, r).GetStr() == QStringLiteral("9999999999") && l.startsWith(u'[')) {
                labels << l;
                rowOf[l] = r;
            }
        }
        QStringList expected;
        for (const char *l : c.labels)
            expected << QString::fromUtf8(l);
        EXPECT_EQ(labels, expected);
        const struct {
            const char *label, *m, *y;
        } totals[] = {{"[工　事　計]", "M_KOJI_KEI", "Y_KOJI_KEI"},
                      {"[法定福利費]", "M_H_FUKURIHI", "Y_H_FUKURIHI"},
                      {"[合　　　計]", "M_KEI", "Y_KEI"},
                      {"[税込み合計]", "M_KEI_KOMI", "Y_KEI_KOMI"},
                      {"[消　費　税]", "M_TAX", "Y_TAX"}};
        for (const auto &t : totals) {
            const auto at = rowOf.find(QString::fromUtf8(t.label));
            if (at == rowOf.end())
                continue;
            SCOPED_TRACE(t.label);
            EXPECT_DOUBLE_EQ(b.Pos(7, at->second).GetDouble(), h.FieldByName(t.m).AsMoney().toDouble());
            EXPECT_DOUBLE_EQ(b.Pos(10, at->second).GetDouble(), h.FieldByName(t.y).AsMoney().toDouble());
        }
        // the cover's "**M_KEI", linked to the total before tax
        b.SetSheetNo(0);
        EXPECT_DOUBLE_EQ(b.Pos(1, 3).GetDouble(), h.FieldByName("M_KEI").AsMoney().toDouble());
        b.CloseBook();
        QFile::remove(out);
    }
}

// Prices with tax, an after-tax discount and the health insurance itemised:
// the closing rows 13-20 below the five top-level lines of the list.
class ClosingFormulasTest : public EstimateBookTest {
protected:
    void SetUp() override
    {
        EstimateBookTest::SetUp();
        setFormat({{"H_FUKURIHI_DTL_FLG", QStringLiteral("○")}, {"FUNC_FLG", QStringLiteral("○")}});
        ds::ClientDataSet &h = d->Header();
        h.Edit();
        h.FieldByName("TANKA_KUBUN").SetAsString(QStringLiteral("税込"));
        h.FieldByName("KEI_HASU").SetAsString(QStringLiteral("四捨五入"));
        h.FieldByName("TAX_HASU").SetAsString(QStringLiteral("四捨五入"));
        h.FieldByName("M_AF_NEBIKI").SetAsString(QStringLiteral("-300"));
        h.FieldByName("H_FUKURIHI_CALC_FLG").SetAsString(QStringLiteral("○"));
        h.FieldByName("M_ROUMUHI").SetAsString(QStringLiteral("4000"));
        h.FieldByName("Y_ROUMUHI").SetAsString(QStringLiteral("3000"));
        h.FieldByName("KENPO_K_RITSU").SetAsString(QStringLiteral("100"));
        h.FieldByName("KENPO_RITSU").SetAsString(QStringLiteral("10"));
        h.Post();
        d->A_ALL_RECALC();
    }
    double field(const char *name) { return d->Header().FieldByName(name).AsMoney().toDouble(); }
};

TEST_F(ClosingFormulasTest, FormulasAndLinksAsWorked)
{
    ASSERT_TRUE(write()) << shown.join('\n').toStdString();
    const StoredSheet list(out, QStringLiteral("内訳一覧"));
    const QString lines = "SUM(H8:H13)-SUMIF(C8:C13,\"=[小　　　計]\",H8:H13)-SUMIF(C8:C13,\"=[合　　　計]\",H8:H13)";
    const struct {
        const char *cell;
        QString formula;
        double cached;
    } cases[] = {
        {"H13", "", -300},
        {"H14", lines, field("M_KOJI_KEI")},
        {"H16", "ROUND(100/100*E16/100*F16,0)", field("M_H_FUKURIHI_KENPO")},
        {"H17", "H16", field("M_H_FUKURIHI")},
        {"H19",
         "SUMIF(C8:C18,\"=[工　事　計]\",H8:H18)+SUMIF(C8:C18,\"=[法定福利費]\",H8:H18)", field("M_KEI_KOMI")},
        {"H20", "ROUND(('内訳一覧'!H19)*10/100/(1+10/100), 0)", field("M_TAX")},
        {"K20", "ROUND(('内訳一覧'!K19)*10/100/(1+10/100), 0)", field("Y_TAX")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(list.formula(c.cell), c.formula);
        EXPECT_DOUBLE_EQ(list.cached(c.cell), c.cached);
    }
    // the total before tax on the cover: the total including tax less the tax
    const StoredSheet cover(out, QStringLiteral("表紙"));
    EXPECT_EQ(cover.formula("B4"), QStringLiteral("'内訳一覧'!H19-'内訳一覧'!H20"));
    EXPECT_DOUBLE_EQ(cover.cached("B4"), field("M_KEI"));
}

TEST_F(ClosingFormulasTest, WithoutFormulasEveryAmountIsItsValue)
{
    setFormat({{"FUNC_FLG", QVariant()}});
    ASSERT_TRUE(write()) << shown.join('\n').toStdString();
    const StoredSheet list(out, QStringLiteral("内訳一覧"));
    xlsx::TXlsx b;
    b.ReadBook(out);
    b.SetSheetNo(b.SheetNo2(QStringLiteral("内訳一覧")));
    int values = 0;
    for (int r = 8; r <= 40; ++r)
        for (const char *col : {"F", "I", "H", "K", "O", "L", "M", "N", "P"}) {
            const QByteArray ref = QByteArray(col) + QByteArray::number(r);
            SCOPED_TRACE(ref.constData());
            EXPECT_EQ(list.formula(ref.constData()), QString());
            values += list.cell(ref.constData()).child("v") ? 1 : 0;
        }
    EXPECT_GE(values, 15);
    // the markers stay; the company name is plain text
    EXPECT_EQ(b.Pos(0, 12).GetStr(), QStringLiteral("9999999999"));
    EXPECT_DOUBLE_EQ(b.Pos(7, 18).GetDouble(), field("M_KEI_KOMI"));
    b.CloseBook();
    const StoredSheet cover(out, QStringLiteral("表紙"));
    EXPECT_EQ(cover.formula("B4"), QString());
    EXPECT_DOUBLE_EQ(cover.cached("B4"), field("M_KEI"));
}

// Without the item-name column the closing rows cannot be found by their
// labels: totals and tax are their values, the rows are still marked.
TEST_F(EstimateBookTest, ClosingLinesOfATemplateWithoutItemNames)
{
    makeTemplate(tpl, 0, false);
    setFormat({{"FUNC_FLG", QStringLiteral("○")}});
    d->A_ALL_RECALC();
    ASSERT_TRUE(write()) << shown.join('\n').toStdString();
    const StoredSheet list(out, QStringLiteral("内訳一覧"));
    ds::ClientDataSet &h = d->Header();
    const struct {
        const char *cell, *field;
    } cases[] = {{"H13", "M_KEI"}, {"K13", "Y_KEI"}, {"H14", "M_TAX"}, {"H15", "M_KEI_KOMI"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(list.formula(c.cell), QString());
        EXPECT_DOUBLE_EQ(list.cached(c.cell), h.FieldByName(c.field).AsMoney().toDouble());
    }
    // the profit still follows from the row's own amounts
    EXPECT_EQ(list.formula("L13"), QStringLiteral("H13-K13"));
}

// Lines on the cover (rows 30-35): the five lines and the total before tax
// fill it, the tax and the total including tax go to the list sheet; the
// tax names the cover's total, the last total adds both sheets' rows.
TEST_F(EstimateBookTest, ClosingLinesSplitBetweenTheCoverAndTheList)
{
    makeTemplate(tpl, 30);
    setFormat({{"DTL_ON_HYOSHI_FLG", QStringLiteral("○")}, {"RECORD_SU1", 6}, {"FUNC_FLG", QStringLiteral("○")}});
    d->A_ALL_RECALC();
    ASSERT_TRUE(write()) << shown.join('\n').toStdString();
    const StoredSheet cover(out, QStringLiteral("表紙"));
    const StoredSheet list(out, QStringLiteral("内訳一覧"));
    EXPECT_EQ(list.formula("H8"), QStringLiteral("ROUNDDOWN(('表紙'!H35)*10/100, 0)"));
    const QString coverPart = "SUM('表紙'!H30:H35)-SUMIF('表紙'!C30:C35,\"=[小　　　計]\",'表紙'!H30:H35)"
                              "-SUMIF('表紙'!C30:C35,\"=[合　　　計]\",'表紙'!H30:H35)";
    EXPECT_TRUE(list.formula("H9").startsWith(coverPart)) << list.formula("H9").toStdString();
    EXPECT_TRUE(list.formula("H9").contains(QStringLiteral("+SUM(H8:H8)")));

    const QString again = recalculated(dir, out);
    ASSERT_FALSE(again.isEmpty());
    EXPECT_GE(compareEstimateRecalculated(out, again, 14), 8);
    xlsx::TXlsx b;
    b.ReadBook(again);
    b.SetSheetNo(b.SheetNo2(QStringLiteral("内訳一覧")));
    EXPECT_DOUBLE_EQ(b.Pos(7, 8).GetDouble(), d->Header().FieldByName("M_KEI_KOMI").AsMoney().toDouble());
    b.CloseBook();
}

// The final pass on the continuous list: the last page filled up to the
// page length, the heading and the total-line fonts by the format's flags,
// where a flag holding the empty text counts as neither set nor unset.
TEST_F(EstimateBookTest, FinalPassFillsTheLastPageAndSetsFonts)
{
    const struct {
        const char *name;
        int perPage;
        QVariant keiItalic;
        bool totalItalic;
    } cases[] = {
        {"seven rows a page, italic totals", 7, QStringLiteral("○"), true},
        {"one row a page, the italic flag empty", 1, QString(""), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setFormat({{"DTL_NOT_KAIPAGE_FLG", QStringLiteral("○")}, {"RECORD_SU2", c.perPage},
                   {"MIDASHI_B_FLG", QStringLiteral("○")}, {"MIDASHI_I_FLG", QStringLiteral("○")},
                   {"MIDASHI_U_FLG", QVariant()}, {"MIDASHI_FONT", QVariant()},
                   {"KEI_FLG", QStringLiteral("○")}, {"KEI_B_FLG", QStringLiteral("○")}, {"KEI_I_FLG", c.keiItalic},
                   {"KEI_U_FLG", QStringLiteral("○")}, {"KEI_FONT", QStringLiteral("IPAGothic")}});
        ASSERT_TRUE(write()) << shown.join('\n').toStdString();
        const StoredSheet list(out, QStringLiteral("内訳一覧"));
        xlsx::TXlsx b;
        b.ReadBook(out);
        b.SetSheetNo(b.SheetNo2(QStringLiteral("内訳一覧")));
        int rows = 0, headings = 0, totals = 0, plain = 0;
        // filled rows carry no key in column A: the list ends at the sheet's last row
        for (int r = 7; r < list.lastRow(); ++r, ++rows) {
            const QString marker = b.Pos(0, r).GetStr(), label = b.Pos(2, r).GetStr();
            const QByteArray item = "C" + QByteArray::number(r + 1), amount = "H" + QByteArray::number(r + 1);
            SCOPED_TRACE(item.constData());
            const StoredFont name = fontOf(out, list, item.constData());
            if (marker == QStringLiteral("-999999999")) {
                ++headings;
                EXPECT_TRUE(name.bold && name.italic);
                EXPECT_FALSE(name.underline);
                EXPECT_NE(name.name, QStringLiteral("IPAGothic"));
            } else if (label.startsWith(u'[') && label.endsWith(u']')) {
                ++totals;
                for (const QByteArray &ref : {item, amount}) {
                    const StoredFont f = fontOf(out, list, ref.constData());
                    EXPECT_EQ(f.bold, c.totalItalic);  // the empty text makes the pair regular
                    EXPECT_EQ(f.italic, c.totalItalic);
                    EXPECT_TRUE(f.underline);
                    EXPECT_EQ(f.name, QStringLiteral("IPAGothic"));
                }
            } else if (!label.isEmpty()) {
                ++plain;
                EXPECT_FALSE(name.bold || name.italic || name.underline);
            }
        }
        EXPECT_EQ(headings, 1);
        EXPECT_GE(totals, 3);  // the subtotal line and the closing rows
        EXPECT_GE(plain, 5);
        // the list ends at the end of a page
        EXPECT_EQ(rows % c.perPage, 0) << rows;
        b.CloseBook();
        QFile::remove(out);
    }
}

// Only the hidden levels printed ("●"): the cover is deleted at the end, so
// nothing left in the book may refer to it; the closing rows below the one
// block still recalculate to the program's totals.
TEST_F(EstimateBookTest, HiddenLevelsOnlyLeaveNoReferenceToTheDeletedCover)
{
    exec(QStringLiteral("UPDATE T_MITSUMORI_SUB SET HIDE_CHILD_FLG = '○' WHERE M_SUB_ID = '%1'").arg(sid(4)));
    d->Close();
    ASSERT_TRUE(d->Open());
    d->A_ALL_RECALC();
    setFormat({{"HIDE_CHILD_PRINT_FLG", QStringLiteral("●")}, {"FUNC_FLG", QStringLiteral("○")}});
    ASSERT_TRUE(write()) << shown.join('\n').toStdString();
    const QStringList sheets = sheetNames(out);
    EXPECT_FALSE(sheets.contains(QStringLiteral("表紙"))) << sheets.join(',').toStdString();
    int formulas = 0;
    for (const QString &sheet : sheets) {
        const StoredSheet stored(out, sheet);
        for (int r = 0; r < 40; ++r)
            for (int c = 0; c < 20; ++c) {
                const QString f = stored.formula(xlsx::CellName(c, r).toLatin1().constData());
                formulas += f.isEmpty() ? 0 : 1;
                EXPECT_FALSE(f.contains(QStringLiteral("表紙"))) << (sheet + u'!' + xlsx::CellName(c, r)).toStdString();
            }
    }
    EXPECT_GE(formulas, 3);
    const QString again = recalculated(dir, out);
    ASSERT_FALSE(again.isEmpty());
    EXPECT_GE(compareEstimateRecalculated(out, again, 14), 3);
}

TEST_F(SampleBookTest, LibreOfficeRecalculatesTheCachedFigures)
{
    d->A_ALL_RECALC();
    ASSERT_TRUE(write()) << shown.join('\n').toStdString();
    const QString again = recalculated(dir, out);
    ASSERT_FALSE(again.isEmpty());
    EXPECT_GE(compareEstimateRecalculated(out, again), 5);
}

}  // namespace
