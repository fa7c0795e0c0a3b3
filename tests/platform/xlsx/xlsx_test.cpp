// Workbook layer: templates written by hand, filled, changed, written and read back.
#include "platform/xlsx/xlsx.h"
#include "tests/platform/xlsx/xlsx_books.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <map>
#include <string>

using xlsx::TXlsx;
using xlsx::XlsxError;
using namespace xlsx_books;

namespace {

// Gives each test its own folder with a fresh template in it, an output path and one workbook
// object. The usual course is to open the template, change the book, call closeAndRead, check the
// values through the layer, close again and then check the raw XML through part.
class XlsxTest : public ::testing::Test {
protected:
    // The written book as LibreOffice reads it, converted to CSV in a fresh
    // private profile with the program's default settings.
    QString convertToCsv(const QString &soffice)
    {
        QProcess p;
        // LibreOffice expects the profile location as a file URL, not as a plain path.
        const QString profile = QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString();
        // The filter options fix separator, quoting and character set, and both the decoding below
        // and the text the callers search for depend on them. The result is named after the input,
        // so out.xlsx becomes out.csv in the same folder.
        p.start(soffice, {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                          QStringLiteral("--convert-to"), QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"),
                          QStringLiteral("--outdir"), dir.path(), out});
        // Allows two minutes, since a new profile has to be set up first. These are EXPECT checks
        // because the ASSERT forms cannot be used in a function that returns a value.
        EXPECT_TRUE(p.waitForFinished(120000));
        QFile csv(dir.filePath(QStringLiteral("out.csv")));
        EXPECT_TRUE(csv.open(QIODevice::ReadOnly)) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(csv.readAll());
    }

    // A failed ASSERT here keeps the test body from running, so the tests can take the folder and
    // the template for granted.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        tmpl = dir.filePath(QStringLiteral("template.xlsx"));
        out = dir.filePath(QStringLiteral("out.xlsx"));
        ASSERT_TRUE(writeZip(tmpl, templateParts()));
    }
    // Writes the book and opens the result for reading.
    void closeAndRead()
    {
        // The book is written when it is closed, so the result can be read only afterwards. The
        // book is left open on the written file, and the tests close it once more when they are
        // done with it.
        book.CloseBook();
        book.ReadBook(out);
    }
    // Bypasses the workbook layer and looks into the zip directly, so the checks see the XML as it
    // was stored. Before the book has been written it yields only a marker text.
    std::string part(const std::string& name) const { return readEntry(out, name); }

    // Declared before the workbook, so it is destroyed after it: the folder is still there while
    // the book object is torn down.
    QTemporaryDir dir;
    QString tmpl, out;
    TXlsx book;
};

// Addresses cells in each supported way (variable text, defined name, cell reference, zero-based
// position) and then checks the result twice, through the layer and in the stored XML.
TEST_F(XlsxTest, VariablesNamesAndReferencesAreFilledAndReadBack)
{
    book.OpenBook(out, tmpl);
    EXPECT_EQ(book.SheetCount(), 2);
    // The template's workbook part says activeTab="1", yet the book starts on the first sheet.
    EXPECT_EQ(book.SheetNo(), 0);
    EXPECT_EQ(book.SheetName(), QStringLiteral("表紙"));
    EXPECT_EQ(book.SheetNo2(QStringLiteral("内訳")), 1);
    EXPECT_EQ(book.SheetNo2(QStringLiteral("ない")), -1);

    book.Cell(QStringLiteral("**KAISYA")).PutStr(QStringLiteral("最初"));
    // the variable stays addressable after its cell was written; a later write replaces
    book.Cell(QStringLiteral("**KAISYA")).PutStr(QStringLiteral("株式会社 テスト"));
    int col = 0, row = 0;
    // Positions are zero-based with the column first, so column 1, row 1 is B2.
    book.GetVarNamePos(QStringLiteral("**KAISYA"), col, row);
    EXPECT_EQ(col, 1);
    EXPECT_EQ(row, 1);
    EXPECT_THROW(book.GetVarNamePos(QStringLiteral("**NONE"), col, row), XlsxError);
    // The outputs are set to -1 even though the call throws, so a caller that catches the error
    // does not go on with the old position.
    EXPECT_EQ(col, -1);
    EXPECT_EQ(row, -1);
    EXPECT_THROW(book.Cell(QStringLiteral("**NONE")), XlsxError);

    book.Cell(QStringLiteral("**M_DATE")).PutDate(46000);  // keeps the template's number format
    book.Cell(QStringLiteral("TOTAL")).PutDouble(250);       // workbook-scope name
    book.Cell(QStringLiteral("LOCALNAME")).PutStr(QStringLiteral("局所"));  // sheet-scope name
    // The leading equals sign is accepted but not stored, as the check on the XML shows. The
    // second argument is the answer to keep with the formula, here 250 * 2.
    book.Cell(QStringLiteral("D7")).PutFunc(QStringLiteral("=D6*2"), 500);
    book.Pos(5, 30).PutFunc(QStringLiteral("TEXT(D6,\"0\")"), QStringLiteral("250"));
    // Column 3, row 40 is D41. The second argument is the number format, read back below with
    // GetAttrNo.
    book.Pos(3, 40).PutDouble2(1234.5, 4);  // below the template's last row
    book.Pos(0, 11).PutValue(QStringLiteral("x"));
    book.Pos(0, 11).PutValue(QVariant());  // null clears
    book.Pos(1, 11).PutValue(7.0);
    book.Pos(1, 11).PutValue(0);  // 0 clears as well
    // A date put into an unformatted cell gets number format 14, whereas the date written to C4
    // above leaves format 176 in place.
    book.Pos(2, 11).PutValue(QDate(2026, 4, 1));
    // The refused calls sit between the writes and the close on purpose of the sequence: the book
    // must still be written in full after them.
    EXPECT_THROW(book.Pos(-1, 0), XlsxError);
    EXPECT_THROW(book.Cell(QStringLiteral("NO_SUCH_NAME")), XlsxError);
    EXPECT_THROW(book.SetSheetNo(2), XlsxError);
    closeAndRead();

    EXPECT_EQ(book.Cell(QStringLiteral("B2")).GetStr(), QStringLiteral("株式会社 テスト"));
    EXPECT_EQ(book.Cell(QStringLiteral("B3")).GetStr(), QString());  // unwritten variable cleared
    EXPECT_EQ(book.Cell(QStringLiteral("A1")).GetStr(), QStringLiteral("見積書"));
    EXPECT_EQ(book.Cell(QStringLiteral("C2")).GetStr(), QStringLiteral("太字 と普通"));
    EXPECT_EQ(book.Cell(QStringLiteral("E1")).GetStr(), QStringLiteral("インライン"));
    // The number passed to PutDate comes back unchanged as the cell's value.
    EXPECT_EQ(book.Cell(QStringLiteral("C4")).GetDouble(), 46000);
    EXPECT_EQ(book.Cell(QStringLiteral("C4")).GetAttrNo(), 176);
    EXPECT_EQ(book.Cell(QStringLiteral("TOTAL")).GetDouble(), 250);
    EXPECT_EQ(book.Cell(QStringLiteral("B5")).GetStr(), QStringLiteral("局所"));
    EXPECT_EQ(book.Cell(QStringLiteral("D7")).GetDouble(), 500);  // formula: its cached answer
    EXPECT_EQ(book.Pos(5, 30).GetStr(), QStringLiteral("250"));
    EXPECT_EQ(book.Pos(3, 40).GetDouble(), 1234.5);
    EXPECT_EQ(book.Pos(3, 40).GetAttrNo(), 4);
    EXPECT_EQ(book.Pos(0, 11).GetStr(), QString());
    EXPECT_EQ(book.Pos(1, 11).GetValue(), QVariant());
    // 2026-01-01 is day 46023, and 90 days later gives 46113.
    EXPECT_EQ(book.Pos(2, 11).GetDouble(), 46113);  // 2026-04-01 as a day number
    EXPECT_EQ(book.Pos(2, 11).GetAttrNo(), 14);
    book.CloseBook();

    const std::string sheet1 = part("xl/worksheets/sheet1.xml");
    EXPECT_NE(sheet1.find("<f>D6*2</f><v>500</v>"), std::string::npos);  // the program's answer is kept
    // template answers are left out, so a program that does not recalculate computes them
    EXPECT_NE(part("xl/worksheets/sheet2.xml").find("<c r=\"C10\"><f>SUM(C3:C9)</f></c>"), std::string::npos);
    EXPECT_NE(sheet1.find("<mergeCell ref=\"A1:C1\"/>"), std::string::npos);
    // Goes with the dropped answers: the flag asks a program that honours it to compute all
    // formulas when it loads the book.
    EXPECT_NE(part("xl/workbook.xml").find("fullCalcOnLoad=\"1\""), std::string::npos);
    // The template's chain lists D7. Both the part and its content type entry have to go, since an
    // entry for a part that does not exist would leave the package inconsistent.
    EXPECT_EQ(part("xl/calcChain.xml"), "<missing xl/calcChain.xml>");
    EXPECT_EQ(part("[Content_Types].xml").find("calcChain"), std::string::npos);
}

// One insertion on the second sheet has to shift everything that refers to its rows, including a
// formula on the other sheet and names kept in the workbook part.
TEST_F(XlsxTest, RowInsertMovesFormulasNamesMergesBreaksAndVariables)
{
    book.OpenBook(out, tmpl);
    book.SetSheetNo(1);
    book.SetAutoFilter(QStringLiteral("A2:D9"));
    book.SetColHidden(4, true);
    book.SetColWidth(2, 20);
    // Row index 9 is row 10, the total row. The height is set before the insertion, so it has to
    // move along to row 12.
    book.SetRowHeight(9, 30);
    // Index 4 is row 5, so rows 3 and 4 stay and row 10 becomes row 12.
    book.RowInsert(4, 2);  // two rows above the total row, inside SUM(C3:C9)
    int col = 0, row = 0;
    book.GetVarNamePos(QStringLiteral("**HINMEI"), col, row);
    EXPECT_EQ(row, 2);  // above the insertion: unchanged
    EXPECT_EQ(book.Pos(0, 11).GetStr(), QStringLiteral("合計"));
    EXPECT_EQ(book.Pos(2, 3).GetDouble(), 60);  // the shared formula's second row stayed
    closeAndRead();
    book.CloseBook();

    const std::string s1 = part("xl/worksheets/sheet1.xml");
    const std::string s2 = part("xl/worksheets/sheet2.xml");
    const std::string wb = part("xl/workbook.xml");
    // The range starts above the insertion and ends below it, so only its end moves: C3:C9 becomes
    // C3:C11.
    EXPECT_NE(s2.find("<c r=\"C12\"><f>SUM(C3:C11)</f>"), std::string::npos) << s2;
    EXPECT_NE(s2.find("<f>B4*2</f>"), std::string::npos);  // shared formula expanded
    EXPECT_NE(s1.find("'内訳'!C12"), std::string::npos) << s1;  // other sheet's reference moved
    EXPECT_NE(s2.find("<mergeCell ref=\"A12:B12\"/>"), std::string::npos);
    EXPECT_NE(s2.find("<mergeCell ref=\"D3:E3\"/>"), std::string::npos);
    // The break after row 8 lies below the insertion and becomes a break after row 10.
    EXPECT_NE(s2.find("<brk id=\"10\""), std::string::npos);
    EXPECT_NE(s2.find("<row r=\"3\" ht=\"20\" customHeight=\"1\">"), std::string::npos);
    EXPECT_NE(s2.find("<row r=\"12\" ht=\"30\" customHeight=\"1\">"), std::string::npos);
    EXPECT_NE(s2.find("<autoFilter ref=\"A2:D11\"/>"), std::string::npos);
    EXPECT_NE(s2.find("<col min=\"3\" max=\"3\" width=\"20\" customWidth=\"1\"/>"), std::string::npos);
    // Hidden column index 4 is column 5 in the XML. It never got a width here, so it is written
    // with 8.43.
    EXPECT_NE(s2.find("<col min=\"5\" max=\"5\" width=\"8.43\" hidden=\"1\"/>"), std::string::npos) << s2;
    // Setting the filter also created a hidden name local to the sheet, and its range has to
    // follow the rows like the filter itself.
    EXPECT_NE(wb.find("localSheetId=\"1\" hidden=\"1\">'内訳'!$A$2:$D$11"), std::string::npos);
    EXPECT_NE(wb.find("'内訳'!$A$1:$F$22"), std::string::npos) << wb;  // print area grows
    EXPECT_NE(wb.find("'内訳'!$1:$2"), std::string::npos);             // titles above: unchanged
    // The insertion was on the other sheet, so a name that points at 表紙 must not move.
    EXPECT_NE(wb.find("'表紙'!$D$6"), std::string::npos);
}

// Deleting cells has two outcomes for references: a range that loses only part of its cells
// shrinks, and a reference whose target is gone turns into #REF!.
TEST_F(XlsxTest, RowAndColumnDeleteShrinkOrBreakReferences)
{
    book.OpenBook(out, tmpl);
    book.SetSheetNo(1);
    book.RowDelete(2, 2);  // the detail rows 3 and 4
    EXPECT_EQ(book.Pos(0, 7).GetStr(), QStringLiteral("合計"));
    EXPECT_THROW(book.Cell(QStringLiteral("**HINMEI")), XlsxError);  // its row went
    // Removes column A, so C10, already at C8 after the row deletion, ends up at B8. The label in
    // A8 goes with its column.
    book.ColDelete(0, 1);
    EXPECT_EQ(book.Pos(1, 7).GetDouble(), 60);  // C10 moved to B8
    book.CloseBook();
    const std::string s2 = part("xl/worksheets/sheet2.xml");
    // C3:C9 loses rows 3 and 4 and becomes C3:C7; the deleted column then makes it B3:B7.
    EXPECT_NE(s2.find("<c r=\"B8\"><f>SUM(B3:B7)</f>"), std::string::npos) << s2;
    EXPECT_NE(s2.find("<brk id=\"6\""), std::string::npos);
    EXPECT_EQ(s2.find("mergeCell ref=\"A8"), std::string::npos);  // A10:B10 shrank to one cell: gone
    EXPECT_NE(part("xl/worksheets/sheet1.xml").find("'内訳'!B8"), std::string::npos);
    // The print area A1:F20 loses two rows and one column, which gives A1:E18.
    EXPECT_NE(part("xl/workbook.xml").find("'内訳'!$A$1:$E$18"), std::string::npos);

    // Starts again from the unchanged template, so the deletions above have no effect on this
    // second case.
    book.OpenBook(out, tmpl);
    book.SetSheetNo(1);
    // Index 9 is row 10, which holds the C10 that D7 of the first sheet refers to. The other half
    // of that formula must survive unchanged.
    book.RowDelete(9, 1);  // the total row itself
    book.SetSheetNo(0);
    book.CloseBook();
    EXPECT_NE(part("xl/worksheets/sheet1.xml").find("SUM(D5:D6)+'内訳'!#REF!"), std::string::npos);
}

TEST_F(XlsxTest, RowCopyCarriesValuesFormatsFormulasMergesAndVariables)
{
    book.OpenBook(out, tmpl);
    book.SetSheetNo(1);
    // The source is index 2, row 3, and y = 1 to 3 gives the targets 13, 14 and 15.
    for (int y = 1; y <= 3; ++y)
        book.RowCopy(2, 2 + y + 10);  // rows 14..16, below the total
    // Overwrites the variable text in the first copy. The lookup with occurrence 1 must still find
    // that row, so variables are remembered by position and not searched for in the current text.
    book.Pos(0, 13).PutStr(QStringLiteral("品名1"));
    int col = 0, row = 0;
    book.GetVarNamePos(QStringLiteral("**HINMEI"), col, row, 1);  // the copy is an occurrence too
    EXPECT_EQ(row, 13);
    book.GetVarNamePos(QStringLiteral("**HINMEI"), col, row);
    EXPECT_EQ(row, 2);  // the first occurrence stays the template's
    closeAndRead();
    book.SetSheetNo(1);
    EXPECT_EQ(book.Pos(0, 13).GetStr(), QStringLiteral("品名1"));
    EXPECT_EQ(book.Pos(0, 14).GetStr(), QString());  // variable text cleared at close
    // C15 is a copy of C3, whose style record carries number format 176.
    EXPECT_EQ(book.Pos(2, 14).GetAttrNo(), 176);
    book.CloseBook();
    const std::string s2 = part("xl/worksheets/sheet2.xml");
    // The copied shared formula is stored as an ordinary one, shifted by the 12 rows between
    // source and target: B3*2 becomes B15*2.
    EXPECT_NE(s2.find("<c r=\"C15\" s=\"1\"><f>B15*2</f>"), std::string::npos) << s2;
    EXPECT_NE(s2.find("<mergeCell ref=\"D16:E16\"/>"), std::string::npos);
    EXPECT_NE(s2.find("<row r=\"16\" ht=\"20\" customHeight=\"1\">"), std::string::npos);
}

TEST_F(XlsxTest, SheetCopyRenameDeleteAndRefusedNames)
{
    book.OpenBook(out, tmpl);
    book.SetSheetNo(1);
    // The return value is the new sheet's index; passing SheetCount() as the position appends it.
    EXPECT_EQ(book.CopySheet(1, book.SheetCount(), QStringLiteral("内訳一覧")), 2);
    EXPECT_EQ(book.SheetNo(), 1);  // the selection stays on its sheet
    book.CopySheet(1, book.SheetCount());
    EXPECT_EQ(book.SheetName2(3), QStringLiteral("内訳 (2)"));
    // Inserting at the front pushes each sheet one place back, so the selected 内訳 goes from index
    // 1 to 2. The source index 1 is meant as it was before the insertion.
    book.CopySheet(1, 0);
    EXPECT_EQ(book.SheetName2(0), QStringLiteral("内訳 (3)"));
    EXPECT_EQ(book.SheetNo(), 2);

    // Covers empty, already used, longer than 31 characters, forbidden characters, an apostrophe
    // at either end, and the reserved History. The long name has 5 wide letters plus 30, so 35
    // characters.
    const QString bad[] = {QString(""), QStringLiteral("内訳"), QStringLiteral("ＮＡＩＹＯ") + QString(30, QLatin1Char('x')),
                           QStringLiteral("a/b"), QStringLiteral("a[1]"), QStringLiteral("a:b"), QStringLiteral("q?"),
                           QStringLiteral("s*"), QStringLiteral("back\\"), QStringLiteral("'quoted"),
                           QStringLiteral("quoted'"), QStringLiteral("内訳一覧"), QStringLiteral("History")};
    for (const auto& n : bad)
        EXPECT_THROW(book.CopySheet(1, book.SheetCount(), n), XlsxError) << n.toStdString();
    // The five sheets are the two of the template and three copies; a refused copy must not leave
    // a sheet behind.
    EXPECT_EQ(book.SheetCount(), 5);

    book.SetSheetNo(book.SheetNo2(QStringLiteral("内訳一覧")));
    book.Cell(QStringLiteral("**HINMEI")).PutStr(QStringLiteral("コピー先"));
    book.RenameSheet(book.SheetNo2(QStringLiteral("表紙")), QStringLiteral("表紙改"));
    EXPECT_THROW(book.RenameSheet(0, QStringLiteral("表紙改")), XlsxError);
    // Would remove all five sheets, and a workbook has to keep at least one.
    EXPECT_THROW(book.DelSheet(0, 5), XlsxError);
    book.DelSheet(0);  // "内訳 (3)"
    EXPECT_EQ(book.SheetCount(), 4);
    closeAndRead();
    EXPECT_EQ(book.SheetName2(0), QStringLiteral("表紙改"));
    EXPECT_EQ(book.SheetName2(2), QStringLiteral("内訳一覧"));
    book.SetSheetNo(2);
    // Each copy has variables of its own, so filling **HINMEI on the copy leaves the source
    // sheet's cell alone.
    EXPECT_EQ(book.Pos(0, 2).GetStr(), QStringLiteral("コピー先"));
    EXPECT_EQ(book.Pos(0, 9).GetStr(), QStringLiteral("合計"));
    book.SetSheetNo(1);
    EXPECT_EQ(book.Pos(0, 2).GetStr(), QString());  // the source kept its variable (cleared at close)
    book.CloseBook();

    const std::string wb = part("xl/workbook.xml");
    // Names local to a sheet are copied with it. The index 2 reflects the order after the front
    // sheet was deleted.
    EXPECT_NE(wb.find("<definedName name=\"_xlnm.Print_Area\" localSheetId=\"2\">'内訳一覧'!$A$1:$F$20"),
              std::string::npos) << wb;
    EXPECT_NE(wb.find("<definedName name=\"_xlnm.Print_Area\" localSheetId=\"1\">'内訳'!$A$1:$F$20"), std::string::npos);
    EXPECT_NE(wb.find("'表紙改'!$D$6"), std::string::npos);
    EXPECT_EQ(wb.find("activeTab"), std::string::npos);
    const std::string copy = part("xl/worksheets/sheet3.xml");
    // The rename came after the copy was made, so it has to reach the formulas on copied sheets
    // too.
    EXPECT_NE(copy.find("<f>'表紙改'!D6</f>"), std::string::npos) << copy;
    EXPECT_NE(copy.find("<mergeCell ref=\"A10:B10\"/>"), std::string::npos);
    EXPECT_NE(copy.find("<brk id=\"8\""), std::string::npos);
}

// Applies the same chain of changes to many cells and checks that equal results share one style
// record instead of adding a record per cell.
TEST_F(XlsxTest, AttributesReuseStyleRecords)
{
    book.OpenBook(out, tmpl);
    for (int r = 20; r < 120; ++r) {
        auto a = book.Pos(0, r, 3).Attr();
        // The high bit marks a palette colour and the low part is its index: 0x8000000C is written
        // as indexed="12".
        a.PutFontColor(0x8000000C);  // palette blue
        a.PutFontStyle(3);
        a.PutFontULine(1);
        a.PutLineBottom(0x1000000, 0x80000000);
        a.PutFormat(QStringLiteral("#,##0;[赤]-#,##0"));
        // Puts a number into a cell formatted just before; writing a value must not cost it its
        // format.
        book.Pos(1, r).PutDouble(r);
    }
    book.Pos(0, 200).Attr().PutFontName(QStringLiteral("ＭＳ 明朝"));
    // Red is the lowest byte, so 0x00FF8000 has blue FF, green 80 and red 00, and is stored as
    // FF0080FF with the alpha in front.
    book.Pos(0, 201).Attr().PutFontColor(0x00FF8000);  // BBGGRR
    book.Pos(0, 202).Attr().PutIndent(2);
    book.Pos(0, 203).Attr().PutPosHorz(22);
    // Blue 00, green FF and red FF, stored in the fill as FFFFFF00.
    book.Pos(0, 204).Attr().PutBackColor(0x0000FFFF);
    EXPECT_THROW(book.Pos(0, 205).Attr().PutLineTop(99, 0), XlsxError);
    const int fmt = book.Pos(0, 20).GetAttrNo();
    // The template already uses format number 176, so a new format must get a higher one.
    EXPECT_GE(fmt, 177);
    closeAndRead();
    EXPECT_EQ(book.Pos(3, 119).GetAttrNo(), fmt);
    book.CloseBook();

    const std::string st = part("xl/styles.xml");
    // The colour name in the format is given in Japanese but has to be stored in English, the form
    // the file format uses.
    EXPECT_NE(st.find("formatCode=\"#,##0;[Red]-#,##0\""), std::string::npos) << st;
    EXPECT_NE(st.find("<color indexed=\"12\"/>"), std::string::npos);
    EXPECT_NE(st.find("<color rgb=\"FF0080FF\"/>"), std::string::npos);
    EXPECT_NE(st.find("<bottom style=\"thin\"><color indexed=\"64\"/></bottom>"), std::string::npos);
    EXPECT_NE(st.find("<name val=\"ＭＳ 明朝\"/>"), std::string::npos);
    EXPECT_NE(st.find("indent=\"2\""), std::string::npos);
    EXPECT_NE(st.find("horizontal=\"center\""), std::string::npos);
    EXPECT_NE(st.find("<fgColor rgb=\"FFFFFF00\"/>"), std::string::npos);
    // 400 formatted cells, a handful of records: 2 template + 5 steps + 5 single changes
    const auto xfs = st.find("<cellXfs count=\"");
    ASSERT_NE(xfs, std::string::npos);
    // The searched text is 16 characters long, so the number starts right behind it and stoi stops
    // at the closing quote. An upper bound is used, so fewer records would pass as well.
    EXPECT_LE(std::stoi(st.substr(xfs + 16)), 12);
}

TEST_F(XlsxTest, PicturesAndPageBreaksFollowRows)
{
    const QString png = dir.filePath(QStringLiteral("seal.png"));
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(png));
    book.OpenBook(out, tmpl);
    // **KOJI is in B3. The last two numbers are width and height in millimetres, at 36000 units
    // each: 30 gives 1080000 and 15 gives 540000.
    book.Cell(QStringLiteral("**KOJI")).Picture().AddImage(png, 5.0, 2.0, 30.0, 15.0);
    // A bare number addresses a whole row. A page starting at row 8 is stored as a break after row
    // 7, and the row inserted next makes that 8.
    book.Cell(QStringLiteral("8")).PutBreak(true);  // row 8 begins a page
    book.RowInsert(0, 1);
    EXPECT_THROW(book.Pos(0, 0).Picture().AddImage(dir.filePath(QStringLiteral("none.png")), 0, 0, 1, 1), XlsxError);
    // Copied after the picture was added, so the copy needs a drawing part of its own, the
    // drawing2.xml checked below.
    book.CopySheet(0, 2, QStringLiteral("表紙2"));
    book.CloseBook();

    const std::string s1 = part("xl/worksheets/sheet1.xml");
    EXPECT_NE(s1.find("<brk id=\"8\""), std::string::npos) << s1;
    EXPECT_NE(s1.find("<drawing r:id="), std::string::npos);
    const std::string d1 = part("xl/drawings/drawing1.xml");
    // The cell's zero-based row was 2, and the row inserted above it makes that 3.
    EXPECT_NE(d1.find("<xdr:row>3</xdr:row>"), std::string::npos) << d1;  // moved down with its cell
    EXPECT_NE(d1.find("cx=\"1080000\" cy=\"540000\""), std::string::npos);
    EXPECT_NE(part("xl/drawings/drawing2.xml").find("oneCellAnchor"), std::string::npos);  // the copy's own
    EXPECT_NE(part("xl/drawings/_rels/drawing1.xml.rels").find("media/image_qv1.png"), std::string::npos);
    // The template declares no type for png, so adding the picture has to add one.
    EXPECT_NE(part("[Content_Types].xml").find("Extension=\"png\""), std::string::npos);
    EXPECT_NE(part("xl/media/image_qv1.png").find("PNG"), std::string::npos);
}

TEST_F(XlsxTest, FailedWriteLeavesNoFile)
{
    // Opening succeeds although the output folder does not exist, because the path is first used
    // when the book is written.
    book.OpenBook(dir.filePath(QStringLiteral("missing/out.xlsx")), tmpl);
    EXPECT_THROW(book.CloseBook(), XlsxError);
    // A failed close still ends the session, so the same object can be used for another book.
    EXPECT_FALSE(book.IsOpen());
    EXPECT_THROW(book.OpenBook(out, dir.filePath(QStringLiteral("nope.xlsx"))), XlsxError);
    // a successful write leaves only the book itself
    book.OpenBook(out, tmpl);
    book.CloseBook();
    // Hidden files are counted too, so a leftover temporary file would raise the number above 2.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);  // template + out
}

TEST_F(XlsxTest, NewBookWithoutTemplateTakesValuesLandscapeAndHairlines)
{
    book.NewBook(out);
    EXPECT_EQ(book.SheetCount(), 1);
    EXPECT_EQ(book.SheetName(), QStringLiteral("Sheet1"));
    book.Pos(0, 0).PutStr(QStringLiteral("【一覧】"));
    // A line break inside a cell has to survive the round trip as text.
    book.Pos(1, 2).PutStr(QStringLiteral("上段\n下段"));
    auto a = book.Pos(0, 2, 1, 3).Attr();
    // Loops over pointers to member functions to give the four edges the same hair line.
    for (auto put : {&xlsx::XlsAttr::PutLineLeft, &xlsx::XlsAttr::PutLineRight, &xlsx::XlsAttr::PutLineTop,
                     &xlsx::XlsAttr::PutLineBottom})
        (a.*put)(7, 0x80000000);
    book.SetColWidth(0, 12);
    book.SetColHidden(1, true);
    // Set twice on purpose of the later check that the sheet has exactly one pageSetup element.
    book.SetLandscape(false);
    book.SetLandscape(true);  // changes the one record, adds no second
    closeAndRead();
    EXPECT_EQ(book.Pos(0, 0).GetStr(), QStringLiteral("【一覧】"));
    EXPECT_EQ(book.Pos(1, 2).GetStr(), QStringLiteral("上段\n下段"));
    book.CloseBook();

    const std::string sh = part("xl/worksheets/sheet1.xml");
    // the empty boxed cells are written with the one boxed style
    const auto styleOf = [&](const std::string& ref) {
        const auto p = sh.find("<c r=\"" + ref + "\" s=\"");
        return p == std::string::npos ? std::string("none") : sh.substr(p, sh.find('"', p + ref.size() + 10) - p).substr(ref.size() + 10);
    };
    EXPECT_NE(styleOf("A4"), "none") << sh;
    for (const char* ref : {"A3", "B3", "B4"})
        EXPECT_EQ(styleOf(ref), styleOf("A4")) << ref;
    const auto margins = sh.find("<pageMargins");
    const auto setup = sh.find("<pageSetup orientation=\"landscape\"/>");
    ASSERT_NE(setup, std::string::npos) << sh;
    EXPECT_LT(margins, setup);  // schema order
    EXPECT_EQ(sh.find("<pageSetup", setup + 1), std::string::npos);
    EXPECT_NE(sh.find("hidden=\"1\""), std::string::npos);
    const std::string st = part("xl/styles.xml");
    for (const char* edge : {"left", "right", "top", "bottom"})
        EXPECT_NE(st.find(std::string("<") + edge + " style=\"hair\">"), std::string::npos) << edge << st;
    EXPECT_EQ(part("[Content_Types].xml").find("<missing"), std::string::npos);
}

TEST_F(XlsxTest, NewBookTakesSheetsNamesMergesAndPageSetup)
{
    book.NewBook(out);
    book.SetDefaultFont(QStringLiteral("Noto Sans CJK JP"), 9);
    EXPECT_EQ(book.AddSheet(QStringLiteral("表紙")), 1);
    EXPECT_EQ(book.AddSheet(QStringLiteral("一覧")), 2);
    EXPECT_EQ(book.SheetNo(), 0);  // the current sheet stays
    // Sheet names are compared without regard to case, so sheet1 clashes with the existing Sheet1.
    // The last name has 32 characters, one over the limit.
    for (const QString& bad : {QStringLiteral("sheet1"), QStringLiteral("一覧"), QString(), QStringLiteral("a/b"),
                               QString(32, QLatin1Char('x'))})
        EXPECT_THROW(book.AddSheet(bad), XlsxError) << bad.toStdString();
    EXPECT_EQ(book.SheetCount(), 3);

    book.AddName(QStringLiteral("明細"), QStringLiteral("A1"), true);  // local to Sheet1
    book.SetSheetNo(2);
    book.AddName(QStringLiteral("TOTAL"), QStringLiteral("F9"));
    // The corners are given in reverse and stored in order as B2:C3. A name local to a sheet may
    // repeat one that is local to another sheet.
    book.AddName(QStringLiteral("明細"), QStringLiteral("C3:B2"), true);  // same name, another scope
    book.AddName(QStringLiteral("COVER"), QStringLiteral("='Sheet1'!$A$1"));
    const struct {
        const char* name;
        const char* ref;
    } badNames[] = {{"A1", "F9"},        {"xfd100", "F9"},    {"R1C1", "F9"},   {"r", "F9"},
                    {"1st", "F9"},       {"a b", "F9"},       {"", "F9"},       {"total", "F9"},
                    {"_xlnm.Print_Area", "A1"},            {"NOREF", "合計"},
                    {"WHOLEROW", "3:4"}, {"NOSHEET", "'ない'!A1"}};
    // The first group could be read as cell references, in A1 or R1C1 style. The others break the
    // rules for names, repeat TOTAL in another case, use a reserved prefix, or have a target that
    // is not a cell range on an existing sheet.
    for (const auto& b : badNames) {
        SCOPED_TRACE(b.name);
        EXPECT_THROW(book.AddName(QString::fromUtf8(b.name), QString::fromUtf8(b.ref)), XlsxError);
    }
    EXPECT_THROW(book.AddName(QStringLiteral("明細"), QStringLiteral("A1"), true), XlsxError);

    book.MergeCells(QStringLiteral("A1:C1"));
    book.MergeCells(QStringLiteral("B4:A3"));
    // The first two overlap ranges merged just above, A1:C1 and A3:B4. The rest are a single cell,
    // an incomplete range, and whole rows or columns.
    for (const char* bad : {"B1:D2", "A4:A5", "E5", "E5:", "1:2", "A:B"})
        EXPECT_THROW(book.MergeCells(QString::fromUtf8(bad)), XlsxError) << bad;
    book.Pos(0, 0, 2).Attr().PutPosVert(2);
    EXPECT_THROW(book.Pos(0, 0).Attr().PutPosVert(6), XlsxError);
    // Column 5, row 8 is F9, the cell TOTAL was defined on.
    book.Pos(5, 8).PutDouble(42);
    book.SetPrintTitles(0, 1);
    book.SetPrintArea(QStringLiteral("A1:F44"));
    EXPECT_THROW(book.SetPrintTitles(2, 1), XlsxError);
    EXPECT_THROW(book.SetPrintArea(QStringLiteral("A")), XlsxError);
    book.SetPaperSize(9);
    // Given in millimetres and stored in inches: 10 / 25.4 = 0.3937, 12 / 25.4 = 0.4724 and 5 /
    // 25.4 = 0.1969.
    book.SetMargins(10, 10, 12, 12, 5, 5);
    book.SetDefaultRowHeight(12);
    book.SetLandscape(true);
    // One page wide and 0 for the height, which leaves the number of pages downwards open.
    book.SetFitToPage(1, 0);
    // rows inserted below the titles move the names and merges under them
    book.RowInsert(2, 2);
    book.SetSheetNo(1);
    book.SetPrintTitles(0, 0);
    book.SetPrintTitles(-1, -1);  // removed again
    book.SetSheetNo(0);
    // Names local to a later sheet must be renumbered, so those of 一覧 go from localSheetId 2 to 1.
    book.DelSheet(1);  // "表紙": "一覧" moves to index 1
    EXPECT_EQ(book.AddSheet(QStringLiteral("後")), 2);
    closeAndRead();

    EXPECT_EQ(book.SheetName2(1), QStringLiteral("一覧"));
    const auto total = book.Cell(QStringLiteral("TOTAL"));
    EXPECT_EQ(total.GetDouble(), 42);
    // F9 moved down by the two inserted rows to F11, whose zero-based row is 10.
    EXPECT_EQ(total.row(), 10);
    EXPECT_EQ(book.Cell(QStringLiteral("明細")).row(), 0);  // Sheet1's own
    book.SetSheetNo(1);
    const auto local = book.Cell(QStringLiteral("明細"));
    EXPECT_EQ(local.col(), 1);
    EXPECT_EQ(local.row(), 1);
    book.CloseBook();

    const std::string wb = part("xl/workbook.xml");
    EXPECT_NE(wb.find("<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"1\">'一覧'!$1:$2</definedName>"),
              std::string::npos) << wb;
    EXPECT_NE(wb.find("<definedName name=\"_xlnm.Print_Area\" localSheetId=\"1\">'一覧'!$A$1:$F$46</definedName>"),
              std::string::npos);
    // The insertion at row 3 falls inside B2:C3, so the start stays and the end moves to row 5.
    EXPECT_NE(wb.find("<definedName name=\"明細\" localSheetId=\"1\">'一覧'!$B$2:$C$5</definedName>"),
              std::string::npos);
    EXPECT_NE(wb.find("<definedName name=\"TOTAL\">'一覧'!$F$11</definedName>"), std::string::npos);
    EXPECT_NE(wb.find("<definedName name=\"COVER\">'Sheet1'!$A$1</definedName>"), std::string::npos);
    // nothing left of the titles of the deleted sheet, nor of refused names
    EXPECT_EQ(wb.find("localSheetId=\"2\""), std::string::npos) << wb;
    // Searches again from behind the first hit, so a second set of print titles would be found.
    EXPECT_EQ(wb.find("_xlnm.Print_Titles", wb.find("_xlnm.Print_Titles") + 1), std::string::npos);
    EXPECT_EQ(wb.find("<definedName name=\"明細\">"), std::string::npos);
    const std::string sh = part("xl/worksheets/sheet2.xml");
    // The merge given as B4:A3 was put in order as A3:B4 and then moved down by two rows.
    EXPECT_NE(sh.find("<mergeCells count=\"2\"><mergeCell ref=\"A1:C1\"/><mergeCell ref=\"A5:B6\"/></mergeCells>"),
              std::string::npos) << sh;
    EXPECT_NE(sh.find("<sheetFormatPr defaultRowHeight=\"12\" customHeight=\"1\"/>"), std::string::npos);
    EXPECT_NE(sh.find("<pageMargins left=\"0.3937\" right=\"0.3937\" top=\"0.4724\" bottom=\"0.4724\" "
                      "header=\"0.1969\" footer=\"0.1969\"/>"),
              std::string::npos);
    EXPECT_NE(sh.find("<pageSetup paperSize=\"9\" orientation=\"landscape\" fitToWidth=\"1\" fitToHeight=\"0\"/>"),
              std::string::npos);
    EXPECT_NE(part("xl/worksheets/sheet3.xml").find("<sheetData>"), std::string::npos);
    const std::string st = part("xl/styles.xml");
    EXPECT_NE(st.find("<fonts count=\"1\"><font><sz val=\"9\"/><name val=\"Noto Sans CJK JP\"/></font>"),
              std::string::npos) << st;
    EXPECT_NE(st.find("vertical=\"center\""), std::string::npos);

    // the written book as a template: a row inserted above moves merges and names
    const QString again = dir.filePath(QStringLiteral("again.xlsx"));
    book.OpenBook(again, out);
    book.SetSheetNo(1);
    book.RowInsert(0, 1);
    EXPECT_EQ(book.Cell(QStringLiteral("TOTAL")).row(), 11);
    book.CloseBook();
    EXPECT_NE(readEntry(again, "xl/worksheets/sheet2.xml").find("<mergeCell ref=\"A2:C2\"/>"), std::string::npos);

    // a book written as a template keeps its variables for the books made from it
    book.NewBook(tmpl);
    book.Pos(1, 1).PutStr(QStringLiteral("**KEEP"));
    // CloseBook clears variables that were never filled, as earlier tests show. CloseTemplate has
    // to leave them, or **KEEP could not be found in the next book.
    book.CloseTemplate();
    book.OpenBook(out, tmpl);
    EXPECT_EQ(book.Cell(QStringLiteral("**KEEP")).col(), 1);
    book.CloseBook();
    book.ReadBook(out);
    // A book opened with ReadBook has no output to write, so closing it as a template is refused.
    EXPECT_THROW(book.CloseTemplate(), XlsxError);
}

TEST_F(XlsxTest, SpreadsheetProgramOpensTheWrittenBook)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    book.OpenBook(out, tmpl);
    // The variable is on the first sheet, so its text must turn up in the CSV.
    book.Cell(QStringLiteral("**KAISYA")).PutStr(QStringLiteral("検証会社"));
    book.Cell(QStringLiteral("D6")).PutDouble(40);
    book.SetSheetNo(1);
    book.RowInsert(4, 1);
    book.Pos(1, 4).PutDouble(5);
    // C5 = B5*2 = 10 is added to the total, whose range grew to C3:C10 with the inserted row: 60 +
    // 10 = 70.
    book.Pos(2, 4).PutFunc(QStringLiteral("B5*2"), 10);
    book.CopySheet(1, 2, QStringLiteral("コピー"));
    book.CloseBook();

    // a fresh private profile with the program's default settings, which do
    // not recalculate on load: formulas taken over from the template must still show their answers
    const QString text = convertToCsv(soffice);
    EXPECT_TRUE(text.contains(QStringLiteral("検証会社"))) << text.toStdString();
    // SUM(D5:D6) + '内訳'!C11 (60 + 10) = 40 + 70
    EXPECT_TRUE(text.contains(QStringLiteral("110"))) << text.toStdString();
}

TEST_F(XlsxTest, SpreadsheetProgramOpensANewBook)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    book.NewBook(out);
    book.SetDefaultFont(QStringLiteral("Noto Sans CJK JP"), 10);
    book.Pos(0, 0).PutStr(QStringLiteral("新規ブック"));
    book.MergeCells(QStringLiteral("A1:B1"));
    // Written as a string, so the comma is part of the text and forces quotes around the field in
    // the CSV.
    book.Pos(1, 1).PutStr(QStringLiteral("1,234"));
    book.Pos(0, 1, 1).Attr().PutLineBottom(7, 0x80000000);
    book.SetLandscape(true);
    book.SetPaperSize(9);
    book.SetMargins(10, 10, 10, 10, 5, 5);
    book.SetPrintTitles(0, 0);
    // a name defined on an added sheet, used by a formula the program calculates
    book.SetSheetNo(book.AddSheet(QStringLiteral("集計")));
    book.Pos(5, 8).PutDouble(21);
    book.AddName(QStringLiteral("TOTAL"), QStringLiteral("F9"));
    book.SetPrintArea(QStringLiteral("A1:F9"));
    book.SetSheetNo(0);
    // No answer is passed here, so the 42 in the CSV can only come from the program computing 21 *
    // 2 through the name.
    book.Pos(2, 2).PutFunc(QStringLiteral("TOTAL*2"));
    book.CloseBook();
    const QString text = convertToCsv(soffice);
    EXPECT_TRUE(text.startsWith(QStringLiteral("新規ブック,"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(",\"1,234\""))) << text.toStdString();
    // C3 is the third field of its line, and the two commas before it stand for the empty A3 and
    // B3.
    EXPECT_TRUE(text.contains(QStringLiteral(",,42"))) << text.toStdString();
}

}  // namespace
