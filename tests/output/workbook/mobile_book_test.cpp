// The mobile estimate workbook: written on the shipped templates and read
// back into the open estimate (values, the tree flattened to top-level
// lines), the closing block and its rows, the welfare sheet's cached figures
// and widened ranges, a book that is no mobile estimate, and books that
// LibreOffice has opened and saved.
#include "output/workbook/mobile_book.h"

#include "app/settings/main_settings.h"
#include "editors/document/document_text.h"
#include "editors/document/mobile_import.h"
#include "editors/document/mobile_layout.h"
#include "output/workbook/xls_m.h"
#include "platform/dataset/dataset.h"
#include "platform/xlsx/xlsx.h"
#include "tests/editors/document/open_document_fixture.h"
#include "tests/output/workbook/book_fixture.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

#include <pugixml.hpp>

namespace {

// The formula of a cell of worksheet `n` (1-based) of a written book, as
// stored; empty when the cell holds none.
QString formulaOf(const QString &book, int n, const char *cell)
{
    // A missing cell gives the same result as one without a formula: pugixml hands back a null
    // node, and the text of its absent child is an empty string. A mistyped cell name in a test
    // therefore shows up as an empty formula, not as a crash.
    pugi::xml_document sheet;
    sheet.load_string(xlsx_books::readEntry(book, "xl/worksheets/sheet" + std::to_string(n) + ".xml").c_str());
    // local-name() finds the cell whatever namespace the worksheet declares, where a plain "c" in
    // the XPath could miss it. The child is looked up by its literal name "f", so the helper
    // relies on the sheet using unprefixed element names.
    const pugi::xml_node c = sheet.select_node((std::string("//*[local-name()='c'][@r='") + cell + "']").c_str()).node();
    return QString::fromUtf8(c.child("f").text().get());
}

// Fixture for the workbook tests: SetUpLines puts the rows of an estimate into the database,
// exportBook writes the open estimate to a file, and header and topNames read the open estimate
// back for comparison. SetUpLines reads tankaKubun and lineCount, so a derived fixture has to set
// them before it calls this version.
class MobileBookTest : public OpenDocumentFixture {
protected:
    void SetUpLines() override
    {
        // The export looks for its templates in this folder. The setting lives outside the
        // fixture, which is why TearDown clears it again, also for the test that points it at a
        // folder of its own.
        settings::SetPrintFolder(QStringLiteral(QV_PRINT_DIR) + QLatin1Char('/'));
        ASSERT_TRUE(dir.isValid());
        // The supplier has both an id and a code. The breakdown shows the code H77, while the line
        // stores the id 0000000077, so the round trip has to translate between the two.
        exec(QStringLiteral("INSERT INTO T_HATTYUSAKI (HATTYUSAKI_ID, HATTYUSAKI_CD, HATTYUSAKI_NAME) "
                            "VALUES ('0000000077', 'H77', '山田工務店')"));
        // M_AF_NEBIKI is left out on purpose of the round trip, which expects it to come back null
        // and not as zero. The -100 in M_BE_NEBIKI becomes the discount row of the closing block.
        exec(QStringLiteral(
            "INSERT INTO T_MITSUMORI (M_ID, M_NO, M_TITLE, KOJI_NAME, CUST_NAME, TANKA_KUBUN, KEI_HASU, TAX_HASU, "
            "TAX_RITSU, TAX_PRINT, M_BE_NEBIKI, M_BE_NEBIKI_TEKIYO, M_KOMOKU1_STR, M_KOMOKU1, M_DATE) VALUES ('%1', "
            "'123', '外壁塗装', '山田邸', '山田太郎', '%2', '四捨五入', '切捨て', 10, '消費税出力', -100, "
            "'端数値引', '工期', '10日', '2024-04-01 00:00:00')")
                 .arg(sid(1), tankaKubun));
        // With a line count the estimate is flat: ids from 10 upwards and amounts 1000, 2000, 3000
        // and so on. Ten lines sum to 55000 and a hundred to 5050000, figures that the derived
        // tests check.
        if (lineCount > 0) {
            for (int i = 0; i < lineCount; ++i)
                line(10 + i, 0, 0, QStringLiteral("行%1").arg(i + 1), 1000 * (i + 1));
            return;
        }
        // A parent summing two children (unit price), a percent line, a
        // non-taxable labour line with a supplier.
        line(1, 0, 0, QStringLiteral("仮設工事"), 3000);
        // The children's 1000 + 2000 goes into this parent as its unit price, so the 3000 must
        // turn up as M_TANKA and in J2 although the children themselves are not written to the
        // book.
        exec(QStringLiteral("UPDATE T_MITSUMORI_SUB SET CHILD_COUNT = 2, TENKI_KUBUN = '単価', KOMOKU_NO = '1', "
                            "TANI = '式' WHERE M_SUB_ID = '%1'").arg(sid(1)));
        line(2, 1, 1, QStringLiteral("足場"), 1000);
        line(3, 1, 1, QStringLiteral("養生"), 2000);
        line(4, 0, 0, QStringLiteral("諸経費"), 300);
        // The amount 300 given at first is replaced by 3, which is 3 × 100 %. The lone % in the
        // unit survives arg(), since a place marker needs a digit after the sign.
        exec(QStringLiteral("UPDATE T_MITSUMORI_SUB SET M_SU = 3, M_TANKA = 100, M_KEI = 3, TANI = '%' WHERE M_SUB_ID = '%1'")
                 .arg(sid(4)));
        line(5, 0, 0, QStringLiteral("塗装工"), 5000);
        // The sales side is 2 × 2500 = 5000, the cost side 2 × 2000 = 4000. The two differ so that
        // a mix-up of the M_ and Y_ columns would be noticed.
        exec(QStringLiteral("UPDATE T_MITSUMORI_SUB SET M_SU = 2, M_TANKA = 2500, Y_SU = 2, Y_TANKA = 2000, "
                            "Y_KEI = 4000, TAX_FLG = '※', ROUMUHI_FLG = '●', HATTYUSAKI_ID = '0000000077', "
                            "TEKIYO = '2回塗り', SHIYO = 'シリコン' WHERE M_SUB_ID = '%1'")
                 .arg(sid(5)));
    }
    void TearDown() override
    {
        // Cleared before the base class tears down, so a later test in the same process does not
        // inherit this template folder.
        settings::SetPrintFolder(QString());
        OpenDocumentFixture::TearDown();
    }

    // Writes the open estimate's workbook; the book's path.
    QString exportBook(const mobile::ShownColumns &shown = {})
    {
        // Tests compare cells of the book with totals in the header, so the totals are brought up
        // to date with the lines before anything is written.
        d->A_ALL_RECALC();
        shown_.clear();
        const QString path = dir.filePath(QStringLiteral("mobile.xlsx"));
        TF_xls_m job;
        job.CALL = QStringLiteral("モバイル見積書");
        job.OUT_FILE = path;
        // Needed for the supplier checks: the code expected in S4 and the HATTYUSAKI_ID expected
        // after the import.
        job.HATTYUSAKI_OUT_FLG = true;
        job.A_MOBILE_MITSUMORI2(*d, shown);
        return path;
    }
    QString header(const char *name) { return d->Header().FieldByName(QString::fromLatin1(name)).AsString(); }
    // The top-level lines' names in tree order.
    QStringList topNames()
    {
        QStringList names;
        TMitsumoriTree &t = d->VST();
        // Steps from sibling to sibling and never descends, so a child that came back by mistake
        // would not be listed here. Tests that must exclude children also check the node count of
        // the tree.
        for (PVirtualNode n = t.First(); n != tree::NoNode; n = t.NextSibling(n))
            names << t.Data(n).R_KOMOKU_NAME;
        return names;
    }

    QString tankaKubun = QStringLiteral("税抜");
    // Zero selects the five-line sample tree, a positive number that many plain top-level lines.
    int lineCount = 0;
    QTemporaryDir dir;
    QStringList shown_;
};

// Exports, changes the title, imports, and then undoes the import. The total is remembered before
// the change because flattening the tree must not alter it: the parent keeps its 3000 when its two
// children are dropped.
TEST_F(MobileBookTest, RoundTripKeepsTheValuesAndFlattensTheTree)
{
    const QString path = exportBook();
    const QString kei = header("M_KEI");
    // the estimate is changed, then read back from its workbook
    exec(QStringLiteral("UPDATE T_MITSUMORI SET M_TITLE = 'x' WHERE M_ID = '%1'").arg(sid(1)));
    // The database now says 'x' and the open estimate 変更, so the title expected below can come
    // from neither of them, just from the workbook.
    d->Header().Edit();
    d->Header().FieldByName(QStringLiteral("M_TITLE")).SetAsString(QStringLiteral("変更"));
    d->Header().Post();
    ASSERT_TRUE(d->MOBILE_IMPORT_SUB(path)) << shown.join(u'|').toStdString();
    EXPECT_EQ(header("M_TITLE"), QStringLiteral("外壁塗装"));
    EXPECT_EQ(header("M_NO"), QStringLiteral("123"));
    EXPECT_EQ(header("TANKA_KUBUN"), QStringLiteral("税抜"));
    EXPECT_EQ(header("M_KOMOKU1"), QStringLiteral("10日"));
    EXPECT_EQ(d->Header().FieldByName(QStringLiteral("M_DATE")).AsTimestamp().toDate(), QDate(2024, 4, 1));
    EXPECT_EQ(d->Header().FieldByName(QStringLiteral("M_BE_NEBIKI")).AsMoney(), Money::fromInt(-100));
    EXPECT_EQ(header("M_BE_NEBIKI_TEKIYO"), QStringLiteral("端数値引"));
    EXPECT_TRUE(d->Header().FieldByName(QStringLiteral("M_AF_NEBIKI")).IsNull());
    // the children are not in the book: three top-level lines come back
    EXPECT_EQ(topNames(), (QStringList{QStringLiteral("仮設工事"), QStringLiteral("諸経費"), QStringLiteral("塗装工")}));
    // The list of names covers top-level nodes alone; the count of 3 proves that no children hang
    // below them.
    EXPECT_EQ(d->VST().Count(), 3);
    EXPECT_EQ(header("M_KEI"), kei);
    ds::ClientDataSet lines;
    // Searching goes through a cursor of its own, so Locate does not have to move the current line
    // of the document.
    lines.CloneCursor(d->Lines(), true);
    ASSERT_TRUE(lines.Locate(QStringLiteral("KOMOKU_NAME"), QStringLiteral("塗装工")));
    EXPECT_EQ(lines.FieldByName(QStringLiteral("HATTYUSAKI_ID")).AsString(), QStringLiteral("0000000077"));
    EXPECT_EQ(lines.FieldByName(QStringLiteral("TAX_FLG")).AsString(), QStringLiteral("※"));
    EXPECT_EQ(lines.FieldByName(QStringLiteral("Y_KEI")).AsMoney(), Money::fromInt(4000));
    EXPECT_EQ(lines.FieldByName(QStringLiteral("NODE_LEVEL")).AsInteger(), 0);
    ASSERT_TRUE(lines.Locate(QStringLiteral("KOMOKU_NAME"), QStringLiteral("諸経費")));
    EXPECT_EQ(lines.FieldByName(QStringLiteral("M_KEI")).AsMoney(), Money::fromInt(3));  // 3 × 100 %
    ASSERT_TRUE(lines.Locate(QStringLiteral("KOMOKU_NAME"), QStringLiteral("仮設工事")));
    EXPECT_EQ(lines.FieldByName(QStringLiteral("M_TANKA")).AsMoney(), Money::fromInt(3000));
    // one undo step takes the whole import back
    answer = MessageBox::Result::Yes;
    // The answer is set beforehand for the question the undo may put to the user. Afterwards the
    // title is the one from just before the import, and the two children are back, making five
    // nodes.
    EXPECT_TRUE(d->A_UNDO());
    EXPECT_EQ(header("M_TITLE"), QStringLiteral("変更"));
    EXPECT_EQ(d->VST().Count(), 5);
}

// Three lines push the end mark from row 52 of the template to row 55, which also holds the
// discount. The sums follow from row 56, so every reference in the closing block depends on the
// number of lines.
TEST_F(MobileBookTest, ThreeLinesGiveTheClosingBlockFromRow55)
{
    const QString path = exportBook();
    xlsx::TXlsx b;
    b.ReadBook(path);
    b.SetSheetNo(b.SheetNo2(QStringLiteral("内訳")));
    // L56 sums down to row 55 and so includes the discount, while the non-taxable sum in L59 stops
    // at row 54. Here L56 is 3000 + 3 + 5000 - 100 = 7903, and L59 takes the 5000 of the line
    // marked ※. The rounding of the tax is chosen inside the formula from the TAX_HASU cell, and
    // the IF around each ratio avoids a division by zero.
    const struct {
        const char *cell;
        const char *formula;
    } cases[] = {
        {"L56", "SUM(L2:L55)"}, {"M56", "SUM(M2:M55)"}, {"N56", "L56-M56"}, {"O56", "IF(L56=0,0,N56/L56)"},
        {"L57", "M_H_FUKURIHI"}, {"M57", "Y_H_FUKURIHI"}, {"L58", "L56+L57"}, {"O58", "IF(L58=0,0,N58/L58)"},
        {"L59", "SUMIF(R2:R54,\"※\",L2:L54)"}, {"C60", "TAX_RITSU&\"%\""},
        {"L60", "IF(TAX_HASU=\"切上げ\",ROUNDUP(((L58-L59)*TAX_RITSU/100),0),IF(TAX_HASU=\"切捨て\",ROUNDDOWN(((L58-L59)*TAX_RITSU/100),0),ROUND(((L58-L59)*TAX_RITSU/100),0)))"},
        {"L62", "L58+L60+L61"}, {"N62", "L62-M62"},
        {"H3", "IF(G3<>0,J3/G3,0)"}, {"N4", "L4-M4"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(formulaOf(path, 3, c.cell).toStdString(), c.formula);
    }
    // the welfare sheet's sums widened with the three inserted rows
    EXPECT_EQ(formulaOf(path, 2, "D6").toStdString(), "SUMIF('内訳'!Q2:Q71,\"●\",'内訳'!L2:L71)");
    // The cover refers to the closing block by cell address, so these three references must have
    // moved down together with the rows they point at.
    EXPECT_EQ(formulaOf(path, 1, "B21").toStdString(), "内訳!L58");
    EXPECT_EQ(formulaOf(path, 1, "B22").toStdString(), "内訳!L60");
    EXPECT_EQ(formulaOf(path, 1, "B23").toStdString(), "内訳!L62");
    EXPECT_EQ(b.Cell(QStringLiteral("L55")).GetDouble(), -100);
    EXPECT_EQ(b.Cell(QStringLiteral("P55")).GetStr(), QStringLiteral("端数値引"));
    EXPECT_EQ(b.Cell(QStringLiteral("V55")).GetStr(), mobileimport::EndMark);
    // Row 4 is the third top-level line, 塗装工; the children took no rows of their own.
    EXPECT_EQ(b.Cell(QStringLiteral("S4")).GetStr(), QStringLiteral("H77"));
    EXPECT_EQ(b.Cell(QStringLiteral("J2")).GetDouble(), 3000);
    // Cell also accepts a defined name. This one must lead to the same figure as L55, which shows
    // that the name moved along with the discount row.
    EXPECT_EQ(b.Cell(QStringLiteral("M_BE_NEBIKI")).GetDouble(), -100);
    // The figure held beside the formula has to agree with the estimate's own total, so that a
    // reader who does not recalculate sees the right amount.
    EXPECT_EQ(b.Cell(QStringLiteral("L56")).GetDouble(), d->Header().FieldByName(QStringLiteral("M_KOJI_KEI")).AsMoney().toDouble());
    EXPECT_EQ(b.Cell(QStringLiteral("C60")).GetStr(), QStringLiteral("10%"));
    b.SetSheetNo(b.SheetNo2(QStringLiteral("表紙")));
    EXPECT_EQ(b.Cell(QStringLiteral("B21")).GetDouble(), d->Header().FieldByName(QStringLiteral("M_KEI")).AsMoney().toDouble());
    EXPECT_EQ(b.Cell(QStringLiteral("M_TITLE")).GetStr(), QStringLiteral("外壁塗装"));
}

TEST(MobileBookRules, LabourByRateRoundsByTheAmountsMode)
{
    // An empty mode behaves here like 四捨五入. At .75 rounding to nearest and rounding up both give
    // 1852, so 切捨て is the one mode these positive cases tell apart.
    const struct {
        const char *hasu;
        int expected;
    } cases[] = {{"四捨五入", 1852}, {"切捨て", 1851}, {"切上げ", 1852}, {"", 1852}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hasu);
        // 12345 × 15 % = 1851.75
        EXPECT_EQ(mobile::LabourByRate(Money::fromInt(12345), Money::fromInt(15), QString::fromUtf8(c.hasu)),
                  Money::fromInt(c.expected));
    }
    // Rounding up means towards the larger number, not away from zero: -1851.75 becomes -1851 and
    // not -1852.
    EXPECT_EQ(mobile::LabourByRate(Money::fromInt(-12345), Money::fromInt(15), QStringLiteral("切上げ")),
              Money::fromInt(-1851));
}

// Builds a small tree by hand, without a database, to pin down which nodes count as labour and
// when the parent's quantity multiplies them.
TEST(MobileBookRules, LabourSumTakesFlaggedLeavesTimesTheirUnitPriceParents)
{
    TMitsumoriTree t;
    // Quantities are the same on both sides and the cost amount is half the sales amount, so the
    // cost sum must come out as exactly half the sales sum.
    auto node = [&](PVirtualNode parent, const char *tenki, int su, int kei, const char *roumuhi,
                    const char *kubun = "") {
        const PVirtualNode n = t.AddChild(parent);
        TMitsumoriTreeData &d = t.Data(n);
        d.R_TENKI_KUBUN = QString::fromUtf8(tenki);
        d.R_M_SU = d.R_Y_SU = Money::fromInt(su);
        d.R_M_KEI = Money::fromInt(kei);
        d.R_Y_KEI = Money::fromInt(kei / 2);
        d.R_ROUMUHI_FLG = QString::fromUtf8(roumuhi);
        d.R_KUBUN_FLG = QString::fromUtf8(kubun);
        return n;
    };
    const PVirtualNode tanka = node(tree::NoNode, "単価", 3, 0, "●");  // has children: not counted itself
    node(tanka, "", 1, 1000, "●");                                      // 3 × 1000
    node(tanka, "", 1, 500, "");                                        // not flagged
    node(tanka, "", 1, 700, "●", "小計");                               // a subtotal
    // The quantity 4 must have no effect: a parent of kind 金額 does not multiply its children,
    // unlike the 単価 parent above.
    const PVirtualNode kingaku = node(tree::NoNode, "金額", 4, 0, "");
    node(kingaku, "", 1, 1000, "●");                                    // 1000, no factor
    node(tree::NoNode, "", 1, 200, "●");                                // a top-level line
    // Sales: 3 × 1000 + 1000 + 200 = 4200. Cost: 3 × 500 + 500 + 100 = 2100. Had the subtotal been
    // counted, the sales sum would be 3 × 700 = 2100 higher.
    const mobile::LabourSums s = mobile::LabourSum(t);
    EXPECT_EQ(s.m, Money::fromInt(4200));
    EXPECT_EQ(s.y, Money::fromInt(2100));
}

// Same header as the base fixture but ten plain lines; the count is set first because the base
// version branches on it.
class MobileTenLinesTest : public MobileBookTest {
protected:
    void SetUpLines() override
    {
        lineCount = 10;
        MobileBookTest::SetUpLines();
    }
};

TEST_F(MobileTenLinesTest, TenLinesPutTheClosingBlockAtRow62AndItsNamesMoveWithIt)
{
    const QString path = exportBook();
    xlsx::TXlsx b;
    b.ReadBook(path);
    b.SetSheetNo(b.SheetNo2(QStringLiteral("内訳")));
    // Pos takes column and row counted from zero, so (1, 10) is B11: row 1 holds the headings and
    // the tenth line stands in row 11.
    EXPECT_EQ(b.Pos(1, 10).GetStr(), QStringLiteral("行10"));
    EXPECT_EQ(b.Pos(1, 11).GetStr(), QString());  // the unwritten copy of the line row
    EXPECT_EQ(b.Pos(21, 61).GetStr(), mobileimport::EndMark);
    EXPECT_EQ(formulaOf(path, 3, "L63").toStdString(), "SUM(L2:L62)");
    // Comparing the first 18 characters is enough to show that the last line still has the amount
    // formula with its own row number in it, here F11.
    EXPECT_EQ(formulaOf(path, 3, "L11").toStdString().substr(0, 18), "IF(OR(F11=\"%\",F11=");
    EXPECT_EQ(b.Cell(QStringLiteral("M_BE_NEBIKI")).GetDouble(), -100);
    // 55000 for the lines less the discount of 100. Reading it by name shows that the name
    // followed the block down to row 63.
    EXPECT_EQ(b.Cell(QStringLiteral("M_KOJI_KEI")).GetDouble(), 54900);
    // read back: the ten lines, not the closing rows below the end mark
    ASSERT_TRUE(d->MOBILE_IMPORT_SUB(path));
    EXPECT_EQ(d->VST().Count(), 10);
    EXPECT_EQ(header("M_KOJI_KEI"), QStringLiteral("54900"));
}

TEST_F(MobileBookTest, ATemplateWithoutASheetWritesNoBook)
{
    QTemporaryDir templates;
    // The sheet is removed from both templates, so the outcome does not depend on which of them
    // the export picks.
    for (const char *name : {"m_mobile_h_fukurihi_nuki.xlsx", "m_mobile_h_fukurihi_komi.xlsx"}) {
        xlsx::TXlsx b;
        // The first argument is the file to be written and the second the book it starts from, so
        // the shipped template stays untouched.
        b.OpenBook(templates.filePath(QString::fromLatin1(name)), QStringLiteral(QV_PRINT_DIR "/") + QString::fromLatin1(name));
        b.DelSheet(b.SheetNo2(QStringLiteral("部材マスタ")));
        b.CloseBook();
    }
    settings::SetPrintFolder(templates.path() + QLatin1Char('/'));
    const QString path = dir.filePath(QStringLiteral("mobile.xlsx"));
    TF_xls_m job;
    job.CALL = QStringLiteral("モバイル見積書");
    job.OUT_FILE = path;
    try {
        job.A_MOBILE_MITSUMORI2(*d, {});
        // Without this, an export that raised no error would pass the test unnoticed.
        ADD_FAILURE() << "no failure";
    } catch (const xlsx::XlsxError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("「部材マスタ」ワークシートが存在しません。"));
    }
    // The error must come before a file appears under the output name; a half-made book must not
    // be left behind.
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(MobileBookTest, AWorkbookNotAMobileEstimateChangesNothingAndAMissingNameStopsTheImport)
{
    const QString path = exportBook();
    const QString edited = dir.filePath(QStringLiteral("noname.xlsx"));
    {
        // the cover's TANKA_KUBUN cell renamed away
        xlsx::TXlsx b;
        b.OpenBook(edited, path);
        b.SetSheetNo(b.SheetNo2(QStringLiteral("内訳")));
        b.Pos(1, 1).PutStr(QStringLiteral("書き換え"));
        b.SetSheetNo(b.SheetNo2(QStringLiteral("表紙")));
        // Under its new name the cover can no longer be found, which is what the import reports.
        // The line name in B2 was changed as well, so the book differs from the estimate in its
        // lines too.
        b.RenameSheet(b.SheetNo2(QStringLiteral("表紙")), QStringLiteral("表紙2"));
        b.CloseBook();
    }
    // The length of the undo list before the attempt; a refused import must not add a point to it.
    const int points = d->SL_SV_LIST().size();
    shown.clear();
    EXPECT_FALSE(d->MOBILE_IMPORT_SUB(edited));
    EXPECT_EQ(shown, QStringList{mobileimport::NoCoverText});
    EXPECT_EQ(d->VST().Count(), 5);
    EXPECT_EQ(d->SL_SV_LIST().size(), points);

    // a text where a line takes a number: the whole book is refused
    {
        xlsx::TXlsx b;
        // Starts again from the book as exported, so the cover is back in place and the bad
        // quantity in D3 is the single thing wrong.
        b.OpenBook(edited, path);
        b.SetSheetNo(b.SheetNo2(QStringLiteral("内訳")));
        b.Pos(3, 2).PutStr(QStringLiteral("三"));
        b.CloseBook();
    }
    shown.clear();
    EXPECT_FALSE(d->MOBILE_IMPORT_SUB(edited));
    EXPECT_EQ(shown.size(), 1);
    // An import that had gone through would have left the three top-level lines of the book
    // instead of five nodes.
    EXPECT_EQ(d->VST().Count(), 5);
    EXPECT_EQ(header("M_TITLE"), QStringLiteral("外壁塗装"));
}

// What the import names to the user is the caption of the value, and what
// it cannot take it refuses: a cover or welfare value is said and left, a
// line value refuses the book, lines summing beyond the range of amounts
// refuse it too and leave the estimate as it stood.
TEST_F(MobileBookTest, RefusedValuesAreNamedByTheirCaptionsAndWideSumsRefuseTheBook)
{
    const QString path = exportBook();
    struct Case {
        const char *what;
        std::function<void(xlsx::TXlsx &)> edit;
        QString message;  // the first message shown
        bool imported;
    };
    // The returned function runs after this call has ended, so it captures by value; a captured
    // reference to the text would dangle by then.
    auto cell = [](const char *sheet, const char *name, const QString &text) {
        return [=](xlsx::TXlsx &b) {
            b.SetSheetNo(b.SheetNo2(QString::fromUtf8(sheet)));
            b.Cell(QString::fromLatin1(name)).PutStr(text);
        };
    };
    // The first four cases damage a value outside the breakdown: the user is told, and the import
    // goes on. The last two concern the lines, where the book is refused as a whole. 1e20 is a
    // readable number, so those cases test the range and not the parsing.
    const Case cases[] = {
        {"a tax rate that is no number", cell("表紙", "TAX_RITSU", QStringLiteral("十")),
         QStringLiteral("消費税率 エラー。"), true},
        {"a labour rate that is no number", cell("法定福利費", "ROUMUHI_RITSU", QStringLiteral("三割")),
         QStringLiteral("労務費率 エラー。"), true},
        {"an insurance rate beyond the range", cell("法定福利費", "KENPO_RITSU", QStringLiteral("1e20")),
         QStringLiteral("健康保険の料率 エラー。"), true},
        {"a target profit rate beyond the range", cell("表紙", "MOKUHYO_RIEKI_RITSU", QStringLiteral("1e20")),
         QStringLiteral("目標利益率 エラー。"), true},
        {"a quantity that is no number",
         [](xlsx::TXlsx &b) {
             b.SetSheetNo(b.SheetNo2(QStringLiteral("内訳")));
             b.Pos(3, 2).PutStr(QStringLiteral("三"));
         },
         doctext::BadValueText(3, QStringLiteral("見積数量")), false},
        {"lines summing beyond the range",
         [](xlsx::TXlsx &b) {
             b.SetSheetNo(b.SheetNo2(QStringLiteral("内訳")));
             // Each of the two lines becomes 1 × 9e14, together 1.8e15; the message expected is
             // the one about the range of amounts, not one naming a single cell.
             for (int row : {1, 2}) {
                 b.Pos(3, row).PutDouble(1);
                 b.Pos(9, row).PutDouble(9e14);
             }
         },
         doctext::NotReadableText + QStringLiteral("\r\n\r\n金額が扱える範囲を超えています。"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString edited = dir.filePath(QStringLiteral("edited.xlsx"));
        {
            xlsx::TXlsx b;
            b.OpenBook(edited, path);
            c.edit(b);
            b.CloseBook();
        }
        // Taken anew for each case, because the cases that import replace the lines and leave a
        // different estimate for the next one.
        const int lines = d->VST().Count();
        const QString total = header("M_KEI");
        shown.clear();
        EXPECT_EQ(d->MOBILE_IMPORT_SUB(edited), c.imported);
        ASSERT_FALSE(shown.isEmpty());
        // Further messages may follow the first; the test fixes what the user sees first.
        EXPECT_EQ(shown.first().toStdString(), c.message.toStdString());
        if (!c.imported) {
            EXPECT_EQ(d->VST().Count(), lines);
            EXPECT_EQ(header("M_KEI"), total);
        }
    }
}

// Both templates carry the breakdown's layout as the import checks it.
TEST(MobileBookLayout, BothTemplatesHaveTheLayoutTheImportChecks)
{
    for (const char *name : {"m_mobile_h_fukurihi_nuki.xlsx", "m_mobile_h_fukurihi_komi.xlsx"}) {
        SCOPED_TRACE(name);
        xlsx::TXlsx b;
        b.ReadBook(QStringLiteral(QV_PRINT_DIR "/") + QString::fromLatin1(name));
        b.SetSheetNo(b.SheetNo2(QStringLiteral("内訳")));
        EXPECT_EQ(mobile::LayoutDifference(b), QString());
        // Row index 51 is row 52. The export adds one row per line above the mark, which gives row
        // 55 for three lines and row 62 for ten.
        EXPECT_EQ(b.Pos(mobile::kEndColumn, 51).GetStr(), mobileimport::EndMark);
    }
}

// `book` with the columns of 内訳 edited by LibreOffice (edit_columns.py),
// saved as `out`; false when LibreOffice or its Python bridge is missing.
bool editColumns(const QString &book, const QString &out, const QStringList &edits)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    const QString python = QStringLiteral("/usr/bin/python3");
    // The conditions are tried in order, so Python is started just when both programs exist. The
    // trial import of uno tells whether the bridge is installed for this interpreter.
    if (soffice.isEmpty() || !QFileInfo::exists(python) ||
        QProcess::execute(python, {QStringLiteral("-c"), QStringLiteral("import uno")}) != 0)
        return false;
    QProcess p;
    p.start(python, QStringList{QStringLiteral(QV_EDIT_COLUMNS_SCRIPT), soffice, book, out, QStringLiteral("内訳")} + edits);
    // Three minutes in place of Qt's default of 30 seconds, as the script has to work through
    // LibreOffice.
    EXPECT_TRUE(p.waitForFinished(180000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QFileInfo::exists(out);
}

// A book whose breakdown columns were deleted, moved or shifted in the
// spreadsheet would be read one column off (unit prices from the cost side,
// the end mark missed, the closing rows taken for lines): it is refused with
// the sheet and the first column that differs, and the estimate stays as it
// was, without an undo point.
TEST_F(MobileBookTest, ABookWhoseColumnsWereEditedInLibreOfficeIsRefusedAndTheEstimateStays)
{
    mobile::ShownColumns columns;
    columns.TEIKA = false;  // 掛率 (H) is a hidden helper column
    const QString path = exportBook(columns);
    // Changed after the export, so the title tells the two outcomes apart: 変更 after a refusal,
    // 外壁塗装 after an import.
    d->Header().Edit();
    d->Header().FieldByName(QStringLiteral("M_TITLE")).SetAsString(QStringLiteral("変更"));
    d->Header().Post();
    // A flat list of header totals and line values; comparing two such lists shows any change in
    // these fields, in the number of lines or in their order.
    auto state = [&] {
        QStringList out{header("M_TITLE"), header("M_KEI"), header("Y_KEI"), header("M_KOJI_KEI")};
        ds::ClientDataSet lines;
        lines.CloneCursor(d->Lines(), true);
        for (lines.First(); !lines.Eof(); lines.Next())
            for (const char *f : {"KOMOKU_NAME", "M_TANKA", "Y_TANKA", "M_KEI", "Y_KEI", "NODE_LEVEL"})
                out << lines.FieldByName(QString::fromLatin1(f)).AsString();
        return out;
    };
    const QStringList before = state();
    const int points = d->SL_SV_LIST().size();
    const QString tail = QStringLiteral("\r\n\r\n列を削除・移動・挿入したブックは読み込めません。");
    const QString head = QStringLiteral("「内訳」ワークシートの列の並びが、出力したときと異なります。\r\n");
    // Deleting H moves 仕切率 into its place, and moving C away lets 見積数量 slide into C, so the
    // heading gives the edit away. In the last two cases it is the missing end mark in V that
    // does. The message names the first column that differs.
    const struct {
        const char *what;
        QStringList edits;
        QString message;
    } cases[] = {
        {"the hidden 掛率 deleted", {QStringLiteral("delete:H")},
         head + QStringLiteral("H列：見出しが「掛率」ではなく「仕切率」です。") + tail},
        {"仕様 moved to the right", {QStringLiteral("move:C:V")},
         head + QStringLiteral("C列：見出しが「仕様」ではなく「見積数量」です。") + tail},
        {"the end mark's column deleted", {QStringLiteral("delete:V")},
         head + QStringLiteral("V列：行の終わりを示す「削除不可」がありません。") + tail},
        {"a column put in front of the end mark", {QStringLiteral("move:Z:V")},
         head + QStringLiteral("V列：行の終わりを示す「削除不可」がありません。") + tail},
    };
    QTemporaryDir out;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString edited = out.filePath(QString::fromUtf8(c.what) + QStringLiteral(".xlsx"));
        // Skipping leaves the whole test, not just this case.
        if (!editColumns(path, edited, c.edits))
            GTEST_SKIP() << "LibreOffice with python3-uno is not available";
        shown.clear();
        EXPECT_FALSE(d->MOBILE_IMPORT_SUB(edited));
        EXPECT_EQ(shown, QStringList{c.message});
        EXPECT_EQ(state(), before);
        EXPECT_EQ(d->VST().Count(), 5);
        EXPECT_EQ(d->SL_SV_LIST().size(), points);
    }
    // the book as written still reads
    ASSERT_TRUE(d->MOBILE_IMPORT_SUB(path)) << shown.join(u'|').toStdString();
    EXPECT_EQ(header("M_TITLE"), QStringLiteral("外壁塗装"));
}

// More lines than the 67 rows that the welfare ranges of the template cover, which makes the
// widening of those ranges matter. The base version runs first because the updates need its rows.
class MobileHundredLinesTest : public MobileBookTest {
protected:
    void SetUpLines() override
    {
        lineCount = 100;
        MobileBookTest::SetUpLines();
        // every line labour; the welfare cost computed from the flagged lines
        exec(QStringLiteral("UPDATE T_MITSUMORI_SUB SET ROUMUHI_FLG = '●'"));
        // The rates must give a welfare cost above zero, or the comparison in the test would prove
        // nothing.
        exec(QStringLiteral("UPDATE T_MITSUMORI SET H_FUKURIHI_CALC_FLG = '1', ROUMUHI_HOU = '積算', "
                            "KENPO_K_RITSU = 100, KENPO_RITSU = 5, KOSEI_K_RITSU = 80, KOSEI_RITSU = 9.15"));
    }
};

TEST_F(MobileHundredLinesTest, LibreOfficeRecalculatesTheCachedWelfareFiguresAndTheBookStillImports)
{
    const QString path = exportBook();
    const double welfare = d->Header().FieldByName(QStringLiteral("M_H_FUKURIHI")).AsMoney().toDouble();
    // Guards against an empty comparison: with a cost of zero, a formula that found no labour
    // lines would match as well.
    ASSERT_GT(welfare, 0);
    QTemporaryDir out;
    const QString saved = book_test::recalculated(out, path);
    if (saved.isEmpty())
        GTEST_SKIP() << "LibreOffice is not available";
    xlsx::TXlsx b;
    b.ReadBook(saved);
    // more than 67 lines are counted: the range widened with the rows
    b.SetSheetNo(b.SheetNo2(QStringLiteral("法定福利費")));
    // 1000 + 2000 + ... + 100000 = 5050 × 1000. Had the range kept its 67 rows, the sum would stop
    // at 2278 × 1000.
    EXPECT_EQ(b.Cell(QStringLiteral("D6")).GetDouble(), 5050 * 1000.0);
    // Two independent calculations meet here: the formulas worked out by LibreOffice and the total
    // the estimate computed itself.
    EXPECT_EQ(b.Cell(QStringLiteral("M_H_FUKURIHI")).GetDouble(), welfare);
    b.SetSheetNo(b.SheetNo2(QStringLiteral("内訳")));
    EXPECT_EQ(b.Cell(QStringLiteral("M_KOJI_KEI")).GetDouble(),
              d->Header().FieldByName(QStringLiteral("M_KOJI_KEI")).AsMoney().toDouble());
    b.CloseBook();

    // Reads the file as LibreOffice saved it, not the one the export wrote, so the import must
    // cope with another program's way of storing names, dates and texts.
    ASSERT_TRUE(d->MOBILE_IMPORT_SUB(saved)) << shown.join(u'|').toStdString();
    EXPECT_EQ(d->VST().Count(), 100);
    EXPECT_EQ(header("TANKA_KUBUN"), QStringLiteral("税抜"));
    EXPECT_EQ(d->Header().FieldByName(QStringLiteral("M_H_FUKURIHI")).AsMoney().toDouble(), welfare);
    EXPECT_EQ(d->Header().FieldByName(QStringLiteral("M_DATE")).AsTimestamp().toDate(), QDate(2024, 4, 1));
}

}  // namespace
