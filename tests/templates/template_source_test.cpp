// The template source: every statement reaches the workbook, and a wrong
// statement is reported with its file and line while nothing is written.
#include "templates/template_source.h"

#include "platform/xlsx/xlsx.h"
#include "tests/platform/xlsx/xlsx_books.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

// Gives each test its own temporary directory and an output path where no file exists yet. The
// tests build a workbook there, through the library call or the command line tool, then read it
// back in two ways: through TXlsx for cells and names, and as raw XML parts for layout and styles.
class TemplateSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running without a directory.
        ASSERT_TRUE(dir.isValid());
        out = dir.filePath(QStringLiteral("out.xlsx"));
    }
    std::string part(const std::string& name) const { return xlsx_books::readEntry(out, name); }
    // Plain substring search, so attribute order and spacing in the expected XML count as well.
    static bool has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

    QTemporaryDir dir;
    QString out;
};

// One source that uses the statements together. A semicolon separates statements on a line, and a
// doubled quote inside a quoted text stands for one quote. A # in a colour or in a quoted format
// does not start a comment, while the ones set before remarks do. The raw string ends at the first
// closing bracket followed by a double quote, so that pair must not appear in the text.
const char* const kSource = R"(# a cover and a breakdown
book font "Noto Sans CJK JP" 10
sheet 表紙
page portrait paper a3 fit 1 1 titles 2 3 margins 5 6 7 8
area A1:F40
width A 10  B 24  C:D 14  E 0
height default 12.5  1 20  3:4 16
style head  font "IPAGothic" size 11 bold italic underline color #FF0000 fill #D9D9D9 border thin align center valign top
style money format "#,##0""円""" align right indent 1 wrap
style red   money border-left dashed #0000FF border-bottom double   # takes money over
A1 head "見積書"; B1 head   # two statements
A2 "**M_NO"
B2 money 1234.5
C2 = SUM(B2,1) # the answer is left to the program
D2 red
A3:C4 head
merge A1:C1
name TOTAL B2
name local 明細 A3:C4
sheet "内訳 一覧"
A1 "品名"
name COVER '表紙'!$A$2
)";

TEST_F(TemplateSourceTest, EveryStatementReachesTheBook)
{
    // The second argument is the name that error messages give to the source; it is not opened as
    // a file here.
    tpl::BuildTemplate(QString::fromUtf8(kSource), QStringLiteral("cover.txt"), out);

    xlsx::TXlsx book;
    book.ReadBook(out);
    ASSERT_EQ(book.SheetCount(), 2);
    EXPECT_EQ(book.SheetName2(0), QStringLiteral("表紙"));
    EXPECT_EQ(book.SheetName2(1), QStringLiteral("内訳 一覧"));
    EXPECT_EQ(book.Pos(0, 0).GetStr(), QStringLiteral("見積書"));
    EXPECT_EQ(book.Pos(0, 1).GetStr(), QStringLiteral("**M_NO"));  // the variable as the template holds it
    // Starting from -1 makes a lookup that sets nothing fail the check on the row.
    int col = -1, row = -1;
    book.GetVarNamePos(QStringLiteral("**M_NO"), col, row);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(book.Cell(QStringLiteral("TOTAL")).GetDouble(), 1234.5);
    // A name for a range leads to its top left cell: A3:C4 gives row index 2.
    EXPECT_EQ(book.Cell(QStringLiteral("明細")).row(), 2);
    EXPECT_EQ(book.Cell(QStringLiteral("COVER")).row(), 1);
    EXPECT_TRUE(book.Pos(1, 0).Exists());  // styled, no value
    EXPECT_EQ(book.Pos(1, 0).GetValue(), QVariant());
    // C4, the far corner of A3:C4, which has a style and no value.
    EXPECT_TRUE(book.Pos(2, 3).Exists());  // every cell of the styled range
    // Pos reads from the selected sheet, so the second one must be chosen before its A1 is read.
    book.SetSheetNo(1);
    EXPECT_EQ(book.Pos(0, 0).GetStr(), QStringLiteral("品名"));
    book.CloseBook();

    const std::string s1 = part("xl/worksheets/sheet1.xml");
    const std::string s2 = part("xl/worksheets/sheet2.xml");
    const std::string wb = part("xl/workbook.xml");
    const std::string st = part("xl/styles.xml");
    EXPECT_TRUE(has(s1, "tabSelected=\"1\"")) << s1;  // the first sheet shows on opening
    EXPECT_FALSE(has(s2, "tabSelected"));
    // The cell closing right after the formula proves that no value element follows it.
    EXPECT_TRUE(has(s1, "<f>SUM(B2,1)</f></c>"));  // no cached answer of its own
    EXPECT_TRUE(has(s1, "<mergeCell ref=\"A1:C1\"/>"));
    // The range C:D is written as one element for each column.
    EXPECT_TRUE(has(s1, "<col min=\"1\" max=\"1\" width=\"10\" customWidth=\"1\"/>"
                        "<col min=\"2\" max=\"2\" width=\"24\" customWidth=\"1\"/>"
                        "<col min=\"3\" max=\"3\" width=\"14\" customWidth=\"1\"/>"
                        "<col min=\"4\" max=\"4\" width=\"14\" customWidth=\"1\"/>"
                        // no width: a hidden column, nothing of it printed
                        "<col min=\"5\" max=\"5\" width=\"0\" hidden=\"1\" customWidth=\"1\"/>")) << s1;
    EXPECT_TRUE(has(s1, "<sheetFormatPr defaultRowHeight=\"12.5\" customHeight=\"1\"/>"));
    EXPECT_TRUE(has(s1, "<row r=\"1\" ht=\"20\" customHeight=\"1\">"));
    EXPECT_TRUE(has(s1, "<row r=\"4\" ht=\"16\" customHeight=\"1\">"));
    // The source gives millimetres in the order left, right, top, bottom, and the file holds
    // inches: 5 / 25.4 = 0.1969. Header and footer come out at half the top and bottom margins:
    // 3.5 / 25.4 = 0.1378 and 4 / 25.4 = 0.1575.
    EXPECT_TRUE(has(s1, "<pageMargins left=\"0.1969\" right=\"0.2362\" top=\"0.2756\" bottom=\"0.315\" "
                        "header=\"0.1378\" footer=\"0.1575\"/>")) << s1;
    // Paper size 8 is A3.
    EXPECT_TRUE(has(s1, "<pageSetup orientation=\"portrait\" paperSize=\"8\" fitToWidth=\"1\" fitToHeight=\"1\"/>"));
    EXPECT_TRUE(has(s1, "<pageSetUpPr fitToPage=\"1\"/>"));
    EXPECT_TRUE(has(wb, "<definedName name=\"TOTAL\">'表紙'!$B$2</definedName>")) << wb;
    // A local name carries the zero-based index of its sheet; the names without "local" have none
    // and belong to the whole book.
    EXPECT_TRUE(has(wb, "<definedName name=\"明細\" localSheetId=\"0\">'表紙'!$A$3:$C$4</definedName>"));
    EXPECT_TRUE(has(wb, "<definedName name=\"COVER\">'表紙'!$A$2</definedName>"));
    EXPECT_TRUE(has(wb, "<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"0\">'表紙'!$2:$3</definedName>"));
    EXPECT_TRUE(has(wb, "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">'表紙'!$A$1:$F$40</definedName>"));
    EXPECT_TRUE(has(st, "<font><sz val=\"10\"/><name val=\"Noto Sans CJK JP\"/></font>")) << st;
    // The six digits of the source colour gain a leading FF for full opacity.
    EXPECT_TRUE(has(st, "<font><b/><i/><u/><sz val=\"11\"/><color rgb=\"FFFF0000\"/><name val=\"IPAGothic\"/></font>"));
    EXPECT_TRUE(has(st, "<fgColor rgb=\"FFD9D9D9\"/>"));
    EXPECT_TRUE(has(st, "formatCode=\"#,##0&quot;円&quot;\""));
    EXPECT_TRUE(has(st, "<left style=\"dashed\"><color rgb=\"FF0000FF\"/></left>"));
    // A border given without a colour gets the indexed colour 64, while the dashed one keeps its
    // own.
    EXPECT_TRUE(has(st, "<bottom style=\"double\"><color indexed=\"64\"/></bottom>"));
    EXPECT_TRUE(has(st, "<alignment horizontal=\"center\" vertical=\"top\"/>"));
    EXPECT_TRUE(has(st, "<alignment horizontal=\"right\" indent=\"1\" wrapText=\"1\"/>"));
}

TEST_F(TemplateSourceTest, ErrorsNameTheFileAndLineAndWriteNothing)
{
    const struct {
        const char* source;
        int line;  // 0: the source as a whole
        const char* says;
    } cases[] = {
        {"A1 \"x\"", 1, "sheet が必要"},
        {"sheet S\nfoo 1", 2, "命令 foo"},
        {"sheet S\n\n# note\nA1 nostyle", 4, "書式 nostyle"},
        {"sheet S\nA1 \"open", 2, "閉じる"},
        {"sheet S\nA1 \"x\"y", 2, "空白"},
        {"sheet S\nA1", 2, "書式も値もありません"},
        {"sheet S\nA1 \"x\" \"y\"", 2, "余分な y"},
        {"sheet S\nA1:B2 \"x\"", 2, "範囲 A1:B2"},
        {"sheet S\nA1 12x", 2, "書式 12x"},
        {"sheet S\nA1 =", 2, "計算式"},
        {"sheet S\nstyle s bold\nstyle s italic", 3, "すでにあります"},
        {"sheet S\nstyle bold italic", 2, "書式の項目の名前"},
        {"sheet S\nstyle s", 2, "項目がありません"},
        {"sheet S\nstyle s shadow", 2, "書式の項目 shadow"},
        {"sheet S\nstyle s border thick2", 2, "罫線の種類 thick2"},
        {"sheet S\nstyle s color red", 2, "#RRGGBB"},
        {"sheet S\nstyle s align middle", 2, "横位置 middle"},
        {"sheet S\nstyle s size 0", 2, "フォントサイズ 0"},
        {"sheet S\nstyle s font Gothic", 2, "\"...\""},
        {"sheet S\npage", 2, "page の項目がありません"},
        {"sheet S\npage sideways", 2, "page の項目 sideways"},
        {"sheet S\npage paper a9", 2, "用紙 a9"},
        {"sheet S\npage fit 1", 2, "縦のページ数"},
        {"sheet S\npage fit 1.5 0", 2, "整数"},
        {"sheet S\npage titles 3 2", 2, "印刷タイトルの最後の行"},
        {"sheet S\npage margins 10 10 10", 2, "下の余白"},
        {"sheet S\nwidth A", 2, "列幅"},
        {"sheet S\nwidth 1 10", 2, "列 1"},
        {"sheet S\nwidth A 10 B", 2, "列幅"},
        {"sheet S\nheight 0 10", 2, "行 0"},
        {"sheet S\nheight 2:1 10", 2, "行 2:1"},
        {"sheet S\narea A", 2, "印刷範囲"},
        {"sheet S\nmerge A1:B2\nmerge B2:C3", 3, "重なって"},
        {"sheet S\nsheet s", 2, "すでにあります"},
        {"sheet S\nsheet a/b", 2, "使えない文字"},
        {"sheet S\nname A1 B2", 2, "紛らわしい"},
        {"sheet S\nname TOTAL", 2, "参照"},
        {"sheet S\nsheet T\nbook font \"X\" 9", 3, "最初の sheet より前"},
        {"book size 9", 1, "book の項目 size"},
        {"# only a comment", 0, "sheet がひとつもありません"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        try {
            // All cases share one output path, so a source that was accepted by mistake and
            // written would make the later existence checks fail too.
            tpl::BuildTemplate(QString::fromUtf8(c.source), QStringLiteral("bad.txt"), out);
            ADD_FAILURE() << "accepted";
        } catch (const tpl::SourceError& e) {
            const QString where = c.line ? QStringLiteral("bad.txt:%1: ").arg(c.line) : QStringLiteral("bad.txt: ");
            EXPECT_TRUE(e.message().startsWith(where)) << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << e.what();
        }
        EXPECT_FALSE(QFile::exists(out));
    }
}

TEST_F(TemplateSourceTest, ToolWritesTheBookOrSaysWhereTheSourceIsWrong)
{
    const QString good = dir.filePath(QStringLiteral("good.txt"));
    const QString bad = dir.filePath(QStringLiteral("bad.txt"));
    const QString notUtf8 = dir.filePath(QStringLiteral("latin1.txt"));
    // The assertion returns from the lambda only, not from the test. The file is closed when f
    // goes out of scope, so the tool finds the bytes complete.
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // A hex escape takes in every hex digit that follows it, so the character after one must not
    // be 0 to 9 or a to f; the s of sheet is fine.
    write(good, "\xEF\xBB\xBFsheet \xE4\xB8\x80\xE8\xA6\xA7\r\nA1 \"x\"\r\n");  // BOM and CR LF
    write(bad, "sheet S\nA1 \"x\"\nmerge A1\n");
    // The byte E9 announces a longer UTF-8 sequence, which the plain t after it breaks.
    write(notUtf8, "sheet \xE9t\xE9\n");
    // Runs the tool on a source with the shared output path, returns its exit code and replaces
    // err with what it wrote to standard error. The wait also fails when the program cannot be
    // started.
    auto run = [&](const QString& source, QString* err) {
        QProcess p;
        p.start(QStringLiteral(QV_MAKE_TEMPLATE), {source, out});
        EXPECT_TRUE(p.waitForFinished(30000));
        *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    };
    QString err;
    EXPECT_EQ(run(bad, &err), 1);
    // The tool was given a full path, yet the message begins with the bare file name.
    EXPECT_TRUE(err.startsWith(QStringLiteral("bad.txt:3: "))) << err.toStdString();
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_EQ(run(notUtf8, &err), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("UTF-8"))) << err.toStdString();
    EXPECT_EQ(run(dir.filePath(QStringLiteral("none.txt")), &err), 1);
    EXPECT_FALSE(QFile::exists(out));

    // The good source runs last because it creates the output file, which the checks above need to
    // be absent.
    ASSERT_EQ(run(good, &err), 0) << err.toStdString();
    xlsx::TXlsx book;
    book.ReadBook(out);
    // The exact name shows that neither the BOM nor the carriage return ended up in the text.
    EXPECT_EQ(book.SheetName(), QStringLiteral("一覧"));
    EXPECT_EQ(book.Pos(0, 0).GetStr(), QStringLiteral("x"));
}

}  // namespace
