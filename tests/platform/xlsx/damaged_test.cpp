// Damaged and hostile workbooks: every reference read from a template is
// bounded, and a bad one is refused with the layer's own error naming the
// sheet and the reference, on reading and on opening as a template alike.
#include "platform/xlsx/xlsx.h"
#include "tests/platform/xlsx/xlsx_books.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using xlsx::TXlsx;
using xlsx::XlsxError;
using namespace xlsx_books;

namespace {

// Replaces the one occurrence of `from` in a part (the test fails when absent).
void replaceIn(Parts& parts, const std::string& part, const std::string& from, const std::string& to)
{
    std::string& s = parts[part];
    const auto at = s.find(from);
    ASSERT_NE(at, std::string::npos) << part << " has no " << from;
    s.replace(at, from.size(), to);
}

class XlsxDamagedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        tmpl = dir.filePath(QStringLiteral("template.xlsx"));
        out = dir.filePath(QStringLiteral("out.xlsx"));
    }

    // The error of reading the book and the error of opening it as a template
    // (which must leave no output behind); empty when no error came.
    std::pair<QString, QString> errors(const Parts& parts)
    {
        EXPECT_TRUE(writeZip(tmpl, parts));
        QString read, open;
        try {
            TXlsx b;
            b.ReadBook(tmpl);
        } catch (const XlsxError& e) {
            read = e.message();
        }
        try {
            TXlsx b;
            b.OpenBook(out, tmpl);
            b.CloseBook();
        } catch (const XlsxError& e) {
            open = e.message();
        }
        EXPECT_FALSE(QFile::exists(out));
        QFile::remove(out);
        return {read, open};
    }

    QTemporaryDir dir;
    QString tmpl, out;
};

struct BadCase {
    const char* part;   // the part changed, in the book of withDrawing(templateParts())
    std::string from, to;
    QString named;      // what the message names besides the sheet
    QString sheet = QStringLiteral("表紙");
};

TEST_F(XlsxDamagedTest, BadReferencesAreRefusedNamingSheetAndReference)
{
    const char* sheet1 = "xl/worksheets/sheet1.xml";
    const std::string cellE1 = "<c r=\"E1\" t=\"inlineStr\">";
    auto cellCase = [&](const std::string& ref, const QString& named) {
        return BadCase{sheet1, cellE1, "<c r=\"" + ref + "\" t=\"inlineStr\">", QStringLiteral("のセル ") + named};
    };
    auto cell = [&](const std::string& ref) { return cellCase(ref, QString::fromStdString(ref)); };
    auto rowCase = [&](const std::string& no, const QString& named) {
        return BadCase{sheet1, "<row r=\"6\">", "<row r=\"" + no + "\">", QStringLiteral("の行 ") + named};
    };
    const std::string digits(300, '9');
    std::vector<BadCase> cases = {
        // cell references: beyond XFD or row 1,048,576, overflowing, malformed
        cell("XFE1"),
        cell("ZZZZ1"),
        cell("ZZZZZZZ99999999999"),
        cell("AAAAAAAAAAAAAA1"),
        cell("XFD1048577"),
        cellCase("", QStringLiteral("（空）")),
        cell("A0"),
        cell("0"),
        cell("E"),
        cell("A-1"),
        cell("1A"),
        cell("e1"),      // lower case
        cell("$E$1"),    // a cell names itself without '$'
        cell("E01"),
        cellCase("E" + digits, QString::fromStdString("E" + digits.substr(0, 39)) + QStringLiteral("…")),
        cell("Ｅ1"),     // full-width letter
        cell("E１"),     // full-width digit
        cell("E2"),      // a cell of another row
        // row numbers
        rowCase("0", QStringLiteral("0")),
        rowCase("1048577", QStringLiteral("1048577")),
        rowCase("-6", QStringLiteral("-6")),
        rowCase("99999999999999999999", QStringLiteral("99999999999999999999")),
        rowCase("", QStringLiteral("（空）")),
        rowCase("6x", QStringLiteral("6x")),
        // merges, column ranges, page breaks, array formula ranges
        {sheet1, "ref=\"A1:C1\"", "ref=\"A1:XFE1\"", QStringLiteral("の結合セル A1:XFE1")},
        {sheet1, "ref=\"A1:C1\"", "ref=\"A:C\"", QStringLiteral("の結合セル A:C")},
        {sheet1, "ref=\"A1:C1\"", "ref=\"ZZZZZZZZZZ1\"", QStringLiteral("の結合セル ZZZZZZZZZZ1")},
        {sheet1, "min=\"1\" max=\"4\"", "min=\"0\" max=\"4\"", QStringLiteral("の列の範囲 0〜4")},
        {sheet1, "min=\"1\" max=\"4\"", "min=\"1\" max=\"16385\"", QStringLiteral("の列の範囲 1〜16385")},
        {sheet1, "min=\"1\" max=\"4\"", "min=\"4\" max=\"1\"", QStringLiteral("の列の範囲 4〜1")},
        {sheet1, "<col min=\"1\" max=\"4\" width=\"12\" customWidth=\"1\"/>",
         "<col min=\"1\" max=\"4\"/><col min=\"3\" max=\"5\"/>", QStringLiteral("の列の範囲 3〜5（重なっています）")},
        {"xl/worksheets/sheet2.xml", "<brk id=\"8\"", "<brk id=\"1048576\"", QStringLiteral("の改ページの位置 1048576"),
         QStringLiteral("内訳")},
        {"xl/worksheets/sheet2.xml", "<brk id=\"8\"", "<brk id=\"-8\"", QStringLiteral("の改ページの位置 -8"),
         QStringLiteral("内訳")},
        {"xl/worksheets/sheet2.xml", "<f>SUM(C3:C9)</f>", "<f t=\"array\" ref=\"C10:XFE10\">SUM(C3:C9)</f>",
         QStringLiteral("のセル C10 の配列数式の範囲 C10:XFE10"), QStringLiteral("内訳")},
        // picture anchors
        {"xl/drawings/drawing1.xml", "<xdr:col>2</xdr:col>", "<xdr:col>16384</xdr:col>", QStringLiteral("の図の位置 16384")},
        {"xl/drawings/drawing1.xml", "<xdr:row>4</xdr:row>", "<xdr:row>99999999999</xdr:row>",
         QStringLiteral("の図の位置 99999999999")},
        {"xl/drawings/drawing1.xml", "<xdr:row>4</xdr:row>", "<xdr:row>-1</xdr:row>", QStringLiteral("の図の位置 -1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part + (": " + c.to));
        Parts parts = withDrawing(templateParts());
        replaceIn(parts, c.part, c.from, c.to);
        const auto [read, open] = errors(parts);
        const QString where = QStringLiteral("（シート「%1」%2）").arg(c.sheet, c.named);
        EXPECT_TRUE(read.startsWith(QStringLiteral("ブック ") + tmpl + QStringLiteral(" が壊れています")))
            << read.toStdString();
        EXPECT_TRUE(read.endsWith(where)) << read.toStdString();
        EXPECT_TRUE(open.startsWith(QStringLiteral("テンプレート ") + tmpl + QStringLiteral(" が壊れています")))
            << open.toStdString();
        EXPECT_TRUE(open.endsWith(where)) << open.toStdString();
    }

    // a name scoped to a sheet the book does not have
    Parts parts = templateParts();
    replaceIn(parts, "xl/workbook.xml", "localSheetId=\"0\"", "localSheetId=\"2\"");
    EXPECT_TRUE(errors(parts).second.endsWith(QStringLiteral("が壊れています（名前「LOCALNAME」のシート番号 2）")));
}

TEST_F(XlsxDamagedTest, ReferencesAtTheEdgesOfTheSheetKeepWorking)
{
    Parts parts = withDrawing(templateParts());
    replaceIn(parts, "xl/worksheets/sheet1.xml", "</sheetData>",
              "<row r=\"1048576\"><c r=\"A1048576\"><v>1</v></c><c r=\"XFD1048576\"><v>7</v></c></row></sheetData>");
    replaceIn(parts, "xl/worksheets/sheet1.xml", "ref=\"A1:C1\"", "ref=\"$XFC$1048575:$XFD$1048576\"");
    replaceIn(parts, "xl/worksheets/sheet1.xml", "min=\"1\" max=\"4\"", "min=\"1\" max=\"16384\"");
    replaceIn(parts, "xl/drawings/drawing1.xml", "<xdr:row>4</xdr:row>", "<xdr:row>1048575</xdr:row>");
    // a row number with leading zeros is still a number
    replaceIn(parts, "xl/worksheets/sheet1.xml", "<row r=\"6\">", "<row r=\"0006\">");
    ASSERT_TRUE(writeZip(tmpl, parts));

    TXlsx book;
    book.OpenBook(out, tmpl);
    EXPECT_EQ(book.Pos(16383, 1048575).GetDouble(), 7);
    EXPECT_EQ(book.Cell(QStringLiteral("TOTAL")).GetDouble(), 100);  // D6
    book.Cell(QStringLiteral("A1")).PutStr(QStringLiteral("端"));
    book.RowInsert(1, 2);  // the last row is pushed off the sheet
    book.CloseBook();
    book.ReadBook(out);
    EXPECT_EQ(book.Cell(QStringLiteral("A1")).GetStr(), QStringLiteral("端"));
    EXPECT_EQ(book.Cell(QStringLiteral("D8")).GetDouble(), 100);
    const std::string s1 = readEntry(out, "xl/worksheets/sheet1.xml");
    EXPECT_NE(s1.find("<col min=\"1\" max=\"16384\""), std::string::npos) << s1;
    EXPECT_NE(readEntry(out, "xl/drawings/drawing1.xml").find("<xdr:row>1048575</xdr:row>"), std::string::npos);

    // the untouched template reads the edge cell back
    book.ReadBook(tmpl);
    EXPECT_EQ(book.Cell(QStringLiteral("XFD1048576")).GetDouble(), 7);
    EXPECT_EQ(book.Cell(QStringLiteral("A1048576")).GetDouble(), 1);
}

TEST_F(XlsxDamagedTest, TextsOfTheTemplateNeverActAsTheLayersOwnMarkers)
{
    // texts where the layer once put its place holders: an unclosed one hung
    // the write, a closed one wrote the sheet's cells a second time
    Parts parts = templateParts();
    replaceIn(parts, "xl/worksheets/sheet1.xml", "</worksheet>",
              "<headerFooter><oddHeader>{{qv:sheetData}}</oddHeader><oddFooter>{{qv:</oddFooter></headerFooter></worksheet>");
    replaceIn(parts, "xl/workbook.xml", "<calcPr", "<fileRecoveryPr>{{qv:definedNames}}</fileRecoveryPr><calcPr");
    replaceIn(parts, "xl/styles.xml", "</styleSheet>", "<extLst>{{qv:fonts</extLst></styleSheet>");
    ASSERT_TRUE(writeZip(tmpl, parts));
    TXlsx book;
    book.OpenBook(out, tmpl);
    book.CloseBook();
    const std::string s1 = readEntry(out, "xl/worksheets/sheet1.xml");
    EXPECT_NE(s1.find("<oddHeader>{{qv:sheetData}}</oddHeader><oddFooter>{{qv:</oddFooter>"), std::string::npos) << s1;
    EXPECT_EQ(s1.find("<sheetData>"), s1.rfind("<sheetData>"));
    const std::string wb = readEntry(out, "xl/workbook.xml");
    EXPECT_EQ(wb.find("<definedNames>"), wb.rfind("<definedNames>")) << wb;
    EXPECT_NE(readEntry(out, "xl/styles.xml").find("<extLst>{{qv:fonts</extLst>"), std::string::npos);
    book.ReadBook(out);
    EXPECT_EQ(book.Cell(QStringLiteral("TOTAL")).GetDouble(), 100);
}

TEST_F(XlsxDamagedTest, DamagedStyleRecordsAndPartsGiveTheLayersError)
{
    // an index that is no number reads as none: the change makes a new record
    Parts parts = templateParts();
    replaceIn(parts, "xl/styles.xml", "<xf numFmtId=\"176\" fontId=\"0\"", "<xf numFmtId=\"176\" fontId=\"x\"");
    ASSERT_TRUE(writeZip(tmpl, parts));
    TXlsx book;
    book.OpenBook(out, tmpl);
    book.Cell(QStringLiteral("D6")).Attr().PutFontStyle(1);
    book.CloseBook();
    EXPECT_NE(readEntry(out, "xl/styles.xml").find("<b/>"), std::string::npos);
    QFile::remove(out);

    // a sheet name a spreadsheet program refuses gives no name for a copy
    // (the search for one never ended)
    parts = templateParts();
    replaceIn(parts, "xl/workbook.xml", "name=\"内訳\"", "name=\"内:訳\"");
    ASSERT_TRUE(writeZip(tmpl, parts));
    book.OpenBook(out, tmpl);
    EXPECT_THROW(book.CopySheet(1, 2), XlsxError);
    EXPECT_EQ(book.CopySheet(1, 2, QStringLiteral("内訳2")), 2);
    book.CloseBook();
    QFile::remove(out);

    struct Case {
        const char* part;
        std::string from, to;
        QString message;
    } cases[] = {
        {"xl/styles.xml", "numFmtId=\"176\" formatCode", "numFmtId=\"99999999999\" formatCode",
         QStringLiteral("書式情報 (styles.xml) が壊れています（表示形式番号 99999999999）")},
        {"xl/styles.xml", "<b/>", "", QString()},  // placeholder replaced below
        {"xl/sharedStrings.xml", "</sst>", "", QStringLiteral("が壊れています（共有文字列 xl/sharedStrings.xml）")},
        {"xl/worksheets/sheet1.xml", "</worksheet>", "", QStringLiteral("が壊れています（シート「表紙」の内容 xl/worksheets/sheet1.xml）")},
    };
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<x>";
    for (int i = 0; i < 100000; ++i)
        deep += "</x>";
    cases[1] = {"xl/styles.xml", "<font><sz val=\"11\"/>", "<font>" + deep + "<sz val=\"11\"/>",
                QStringLiteral("書式情報 (styles.xml) が壊れています（入れ子が深すぎます）")};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        Parts p = templateParts();
        replaceIn(p, c.part, c.from, c.to);
        const auto [read, open] = errors(p);
        EXPECT_TRUE(read.endsWith(c.message)) << read.toStdString();
        EXPECT_TRUE(open.endsWith(c.message)) << open.toStdString();
    }
}

}  // namespace

namespace {

// A part that inflates far past its packed size (a few hundred kilobytes
// becoming hundreds of megabytes) is refused while it is inflated, naming
// the template and the part, before anything reads it; a part packed as
// tightly but of a sane size reads as before.
TEST_F(XlsxDamagedTest, APartInflatingFarPastItsPackedSizeIsRefusedNamingTheTemplate)
{
    struct Case {
        const char* what;
        size_t padding;  // blanks before the sheet's end
        bool refused;
    };
    const Case cases[] = {
        {"60 MB of blanks", size_t(60) << 20, true},
        {"2 MB of blanks", size_t(2) << 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Parts parts = templateParts();
        replaceIn(parts, "xl/worksheets/sheet1.xml", "</worksheet>", std::string(c.padding, ' ') + "</worksheet>");
        if (!c.refused) {
            ASSERT_TRUE(writeZip(tmpl, parts));
            TXlsx b;
            EXPECT_NO_THROW(b.ReadBook(tmpl));
            continue;
        }
        const auto [read, open] = errors(parts);
        ASSERT_LT(QFileInfo(tmpl).size(), 1 << 20);  // packed tight
        const QString expected = QStringLiteral("テンプレート %1 は読めません（xl/worksheets/sheet1.xml を展開すると50MBを超え、"
                                                "圧縮された大きさの100倍を超えます）")
                                     .arg(tmpl);
        EXPECT_TRUE(open.endsWith(expected)) << open.toStdString();
        EXPECT_TRUE(read.contains(tmpl) && read.contains(QStringLiteral("xl/worksheets/sheet1.xml")))
            << read.toStdString();
    }
}

// Many parts each inflating to less than the bound of one part, but all
// together past 50 MB and 100 times the file's size, are refused while they
// are inflated, naming the template; fewer such parts read as before.
TEST_F(XlsxDamagedTest, ManyPartsEachUnderTheBoundAreRefusedTogether)
{
    struct Case {
        int parts;  // left-over parts of 15 MB of blanks each
        bool refused;
    };
    for (const Case& c : {Case{4, true}, Case{3, false}}) {
        SCOPED_TRACE(c.parts);
        Parts parts = templateParts();
        for (int i = 1; i <= c.parts; ++i)
            parts["customXml/item" + std::to_string(i) + ".xml"] = std::string(size_t(15) << 20, ' ');
        if (!c.refused) {
            ASSERT_TRUE(writeZip(tmpl, parts));
            TXlsx b;
            EXPECT_NO_THROW(b.ReadBook(tmpl));
            continue;
        }
        const auto [read, open] = errors(parts);
        ASSERT_LT(QFileInfo(tmpl).size(), 1 << 20);  // packed tight
        const QString expected = QStringLiteral("テンプレート %1 は読めません（").arg(tmpl);
        const QString why = QStringLiteral("までの部品を展開すると合計が50MBを超え、ファイルの大きさの100倍を超えます）");
        EXPECT_TRUE(open.contains(expected) && open.endsWith(why)) << open.toStdString();
        EXPECT_TRUE(read.contains(tmpl) && read.endsWith(why)) << read.toStdString();
    }
}

TEST_F(XlsxDamagedTest, OddPrefixesAndLeftOverPartsDoNotSpoilTheWrittenBook)
{
    Parts parts = withDrawing(templateParts());
    // the relationships prefix declared under a name that is no XML name
    replaceIn(parts, "xl/worksheets/sheet1.xml", "xmlns:r=", "xmlns:4=");
    // the shared strings under another name, a part of no use where ours go
    parts["xl/strings2.xml"] = parts["xl/sharedStrings.xml"];
    parts["xl/sharedStrings.xml"] = "<sst>left over";
    replaceIn(parts, "xl/_rels/workbook.xml.rels", "Target=\"sharedStrings.xml\"", "Target=\"strings2.xml\"");
    ASSERT_TRUE(writeZip(tmpl, parts));
    const QString png = dir.filePath(QStringLiteral("seal.png"));
    QImage img(8, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(png));

    TXlsx book;
    book.OpenBook(out, tmpl);
    book.Pos(1, 1).Picture().AddImage(png, 0, 0, 10, 5);
    book.CloseBook();
    const std::string s1 = readEntry(out, "xl/worksheets/sheet1.xml");
    EXPECT_NE(s1.find("<drawing r:id=\"rIdPic\"/>"), std::string::npos) << s1;  // the template's own, taken on
    for (const char* name : {"xl/drawings/drawing1.xml", "xl/worksheets/sheet1.xml"}) {
        const std::string d = readEntry(out, name);
        EXPECT_EQ(d.find("<?xml"), d.rfind("<?xml")) << name;  // one declaration
    }
    book.ReadBook(out);
    EXPECT_EQ(book.Pos(0, 0).GetStr(), QStringLiteral("見積書"));
    const std::string d1 = readEntry(out, "xl/drawings/drawing1.xml");
    EXPECT_NE(d1.find("twoCellAnchor"), std::string::npos);
    EXPECT_NE(d1.find("oneCellAnchor"), std::string::npos) << d1;
}

}  // namespace
