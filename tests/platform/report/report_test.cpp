#include "platform/report/report.h"

#include "platform/ui/progress_window.h"
#include "platform/xlsx/xlsx.h"
#include "tests/platform/xlsx/xlsx_books.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using xlsx_books::Parts;

std::string inl(const char* ref, const char* text, int style = 0)
{
    return std::string("<c r=\"") + ref + "\" s=\"" + std::to_string(style) + "\" t=\"inlineStr\"><is><t>" + text
        + "</t></is></c>";
}

// Two sheets: "表紙" with a title, a name and a variable nobody writes, and
// "内訳" with one line row (row 3, bordered cells, a money format in B) that
// the lines repeat below, and a print area.
Parts reportTemplate()
{
    xlsx_books::Parts p = xlsx_books::packageFrame(2, true);
    p["xl/workbook.xml"] = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook ") + xlsx_books::kMain + ">"
        "<sheets><sheet name=\"表紙\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"内訳\" sheetId=\"2\" r:id=\"rId2\"/></sheets>"
        "<definedNames><definedName name=\"_xlnm.Print_Area\" localSheetId=\"1\">'内訳'!$A$1:$C$40</definedName></definedNames>"
        "</workbook>";
    p["xl/styles.xml"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<numFmts count=\"1\"><numFmt numFmtId=\"176\" formatCode=\"#,##0&quot;円&quot;\"/></numFmts>"
        "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Noto Sans CJK JP\"/></font></fonts>"
        "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
        "<borders count=\"2\"><border><left/><right/><top/><bottom/><diagonal/></border>"
        "<border><left/><right/><top/><bottom style=\"thin\"><color indexed=\"64\"/></bottom><diagonal/></border></borders>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
        "<cellXfs count=\"3\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
        "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"1\" xfId=\"0\" applyBorder=\"1\"/>"
        "<xf numFmtId=\"176\" fontId=\"0\" fillId=\"0\" borderId=\"1\" xfId=\"0\" applyNumberFormat=\"1\" applyBorder=\"1\"/></cellXfs>"
        "</styleSheet>";
    p["xl/worksheets/sheet1.xml"] = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet ") + xlsx_books::kMain + ">"
        "<sheetData><row r=\"1\">" + inl("A1", "**TITLE") + inl("C1", "**LEFTOVER", 2) + "</row>"
        "<row r=\"3\">" + inl("A3", "宛名") + inl("B3", "**NAME") + "</row></sheetData>"
        "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/></worksheet>";
    p["xl/worksheets/sheet2.xml"] = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet ") + xlsx_books::kMain + ">"
        "<sheetData><row r=\"1\">" + inl("A1", "内訳明細") + "</row>"
        "<row r=\"3\">" + inl("A3", "**KOMOKU", 1) + inl("B3", "**KINGAKU", 2) + "<c r=\"C3\" s=\"1\"/></row></sheetData>"
        "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/></worksheet>";
    return p;
}

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        templatePath = dir.filePath("template.xlsx");
        ASSERT_TRUE(xlsx_books::writeZip(templatePath, reportTemplate()));
    }
    // An executable shell script standing in for the office program.
    QString script(const QString& name, const QByteArray& body)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body + "\n");
        f.close();
        f.setPermissions(f.permissions() | QFile::ExeOwner);
        return path;
    }
    // A PDF of `pages` empty pages.
    QString pdfOfPages(int pages)
    {
        const QString path = dir.filePath(QStringLiteral("pages%1.pdf").arg(pages));
        QPdfWriter w(path);
        QPainter p(&w);
        for (int i = 0; i < pages; ++i) {
            if (i > 0)
                w.newPage();
            p.drawText(100, 100, QString::number(i + 1));
        }
        return path;
    }
    // A script that puts `pdf` where the office program leaves its output.
    QString fakeOffice(const QString& pdf)
    {
        return script("fake-office",
                      "out=''\nwhile [ $# -gt 0 ]; do [ \"$1\" = --outdir ] && out=\"$2\"; shift; done\n"
                      "cp '" + pdf.toUtf8() + "' \"$out/book.pdf\"");
    }
    // Three pages: the cover, then two line pages of three lines each.
    void fill(report::TXlsxReport& r)
    {
        r.FileName = templatePath;
        r.Begin();
        r.BeginPage("表紙", "1");
        r.Cell("**TITLE").PutStr("御見積書");
        r.Cell("**NAME").PutStr("山田工務店 様");
        r.EndPage();
        for (int page = 0; page < 2; ++page) {
            r.BeginPage("内訳", "1");
            for (int y = 0; y < 3; ++y) {
                r.Cell("**KOMOKU", 0, y).PutStr(QStringLiteral("項目%1-%2").arg(page + 1).arg(y + 1));
                r.Cell("**KINGAKU", 0, y).PutValue(1000 * (y + 1));
            }
            r.EndPage();
        }
    }

    QTemporaryDir dir;
    QString templatePath;
};

TEST_F(ReportTest, PagesAreCopiesOfTemplateSheetsAndTheTemplatesGo)
{
    report::TXlsxReport r;
    fill(r);
    EXPECT_EQ(r.Count(), 3);
    const QString book = r.Finish();

    xlsx::TXlsx x;
    x.ReadBook(book);
    ASSERT_EQ(x.SheetCount(), 3);
    EXPECT_EQ(x.SheetName2(0), "1");
    x.SetSheetNo(0);
    EXPECT_EQ(x.Pos(0, 0).GetStr(), "御見積書");
    EXPECT_EQ(x.Pos(1, 2).GetStr(), "山田工務店 様");
    EXPECT_EQ(x.Pos(0, 2).GetStr(), "宛名");  // template text kept
    // the variable nobody wrote is empty but keeps its format
    EXPECT_EQ(x.Pos(2, 0).GetStr(), "");
    EXPECT_EQ(x.Pos(2, 0).GetAttrNo(), 176);
    x.SetSheetNo(2);
    EXPECT_EQ(x.Pos(0, 4).GetStr(), "項目2-3");
    EXPECT_EQ(x.Pos(1, 4).GetDouble(), 3000);
    // line cells below the template's row take the format of the variable's row
    EXPECT_EQ(x.Pos(1, 4).GetAttrNo(), 176);
    EXPECT_EQ(x.Pos(1, 4).GetDouble(), 3000);

    const std::string wb = xlsx_books::readEntry(book, "xl/workbook.xml");
    EXPECT_EQ(wb.find("表紙"), std::string::npos);
    EXPECT_EQ(wb.find("内訳"), std::string::npos);
    EXPECT_NE(wb.find("_xlnm.Print_Area"), std::string::npos);  // follows the line pages
    for (int i = 1; i <= 3; ++i) {
        const std::string sheet = xlsx_books::readEntry(book, "xl/worksheets/sheet" + std::to_string(i) + ".xml");
        SCOPED_TRACE(i);
        EXPECT_NE(sheet.find("fitToPage=\"1\""), std::string::npos);
        EXPECT_NE(sheet.find("fitToHeight=\"1\""), std::string::npos);
    }
}

TEST_F(ReportTest, VariablePositionSurvivesWritesAndPositionsAddressThePage)
{
    report::TXlsxReport r;
    r.FileName = templatePath;
    r.Begin();
    r.BeginPage("内訳");
    r.Cell("**KOMOKU").PutStr("上書き");
    r.Cell("**KOMOKU", 2, 1).PutStr("右下");  // found again after its text was replaced
    r.Pos(0, 0).PutStr("見出し");
    r.Pos(0, 9, 2, -1).Attr().PutLineBottom(5);  // a run of one row
    EXPECT_EQ(r.Cell("**KOMOKU", 2, 1).col(), 2);
    EXPECT_EQ(r.Cell("**KOMOKU", 2, 1).row(), 3);
    const QString book = r.Finish();
    xlsx::TXlsx x;
    x.ReadBook(book);
    EXPECT_EQ(x.Pos(0, 2).GetStr(), "上書き");
    EXPECT_EQ(x.Pos(2, 3).GetStr(), "右下");
    EXPECT_EQ(x.Pos(0, 0).GetStr(), "見出し");
    EXPECT_NE(xlsx_books::readEntry(book, "xl/styles.xml").find("<bottom style=\"thick\""), std::string::npos);
}

TEST_F(ReportTest, CellAttributesReachTheBook)
{
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::red);
    const QString png = dir.filePath("seal.png");
    ASSERT_TRUE(img.save(png));

    struct Case {
        const char* name;
        std::function<void(report::XlsAttr)> apply;
        const char* inStyles;  // text the written styles must hold
    };
    const Case cases[] = {
        {"format", [](report::XlsAttr a) { a.PutFormat("0.000\"坪\""); }, "formatCode=\"0.000&quot;坪&quot;\""},
        {"font name", [](report::XlsAttr a) { a.PutFontName("IPAGothic"); }, "val=\"IPAGothic\""},
        {"bold italic", [](report::XlsAttr a) { a.PutFontStyle(3); }, "<i/>"},
        {"underline", [](report::XlsAttr a) { a.PutFontULine(1); }, "<u/>"},
        {"colour", [](report::XlsAttr a) { a.PutFontColor(0x0000FF); }, "FFFF0000"},
        {"top line", [](report::XlsAttr a) { a.PutLineTop(2); }, "<top style=\"medium\""},
        {"left line", [](report::XlsAttr a) { a.PutLineLeft(6); }, "<left style=\"double\""},
        {"right line", [](report::XlsAttr a) { a.PutLineRight(4); }, "<right style=\"dotted\""},
        {"indent", [](report::XlsAttr a) { a.PutIndent(3); }, "indent=\"3\""},
        {"total label", [](report::XlsAttr a) { a.PutIndent(report::kTotalLabelIndent); }, "horizontal=\"center\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        report::TXlsxReport r;
        r.FileName = templatePath;
        r.Begin();
        r.BeginPage("内訳");
        c.apply(r.Cell("**KOMOKU").Attr());
        r.Cell("**KINGAKU").Picture().AddImage(png, 1.0, 1.0, QVariant(), 10.0);
        const QString book = r.Finish();
        EXPECT_NE(xlsx_books::readEntry(book, "xl/styles.xml").find(c.inStyles), std::string::npos);
        EXPECT_EQ(xlsx_books::readEntry(book, "xl/styles.xml").find("indent=\"22\""), std::string::npos);
        EXPECT_NE(xlsx_books::readEntry(book, "xl/drawings/drawing1.xml").find("<xdr:pic>"), std::string::npos);
    }
}

TEST_F(ReportTest, BadTemplatesSheetsAndVariablesAreTypedErrors)
{
    QFile junk(dir.filePath("junk.xlsx"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("this is no workbook");
    junk.close();

    struct Case {
        const char* name;
        std::function<void(report::TXlsxReport&)> run;
        const char* message;
    };
    const QString tpl = templatePath;
    const Case cases[] = {
        {"no template named", [](report::TXlsxReport& r) { r.Begin(); }, "テンプレートが指定されていません"},
        {"missing template",
         [&](report::TXlsxReport& r) {
             r.FileName = dir.filePath("nowhere.xlsx");
             r.Begin();
         },
         "が見つかりません"},
        {"unreadable template",
         [&](report::TXlsxReport& r) {
             r.FileName = junk.fileName();
             r.Begin();
         },
         "を開けません"},
        {"missing sheet",
         [&](report::TXlsxReport& r) {
             r.FileName = tpl;
             r.Begin();
             r.BeginPage("請求", "1");
         },
         "にシート「請求」がありません"},
        {"page is no template",
         [&](report::TXlsxReport& r) {
             r.FileName = tpl;
             r.Begin();
             r.BeginPage("内訳");
             r.BeginPage("1");
         },
         "にシート「1」がありません"},
        {"cell without a page",
         [&](report::TXlsxReport& r) {
             r.FileName = tpl;
             r.Begin();
             r.Cell("**TITLE");
         },
         "ページが開始されていません"},
        {"no pages",
         [&](report::TXlsxReport& r) {
             r.FileName = tpl;
             r.Begin();
             r.EndPage();  // harmless without a page
             r.Finish();
         },
         "印刷するページがありません"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        report::TXlsxReport r;
        try {
            c.run(r);
            ADD_FAILURE() << "no error";
        } catch (const report::VariableMissing&) {
            ADD_FAILURE() << "not a missing variable";
        } catch (const report::ReportError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
    }
}

TEST_F(ReportTest, MissingVariableFailsOnlyThatCell)
{
    report::TXlsxReport r;
    r.FileName = templatePath;
    r.Begin();
    r.BeginPage("内訳");
    EXPECT_THROW(r.Cell("**TITLE"), report::VariableMissing);  // only the cover has it
    r.Cell("**KOMOKU").PutStr("続きも書ける");
    const QString book = r.Finish();
    xlsx::TXlsx x;
    x.ReadBook(book);
    EXPECT_EQ(x.Pos(0, 2).GetStr(), "続きも書ける");
}

TEST_F(ReportTest, FailedConversionLeavesNoPdf)
{
    const QString one = pdfOfPages(1);
    struct Case {
        const char* name;
        QString program;
        const char* message;
    };
    const Case cases[] = {
        {"program fails", script("failing-office", "echo broken >&2\nexit 3"), "終了コード 3"},
        {"page count differs", fakeOffice(one), "PDF のページ数 (1) が帳票のページ数 (3)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        report::TXlsxReport r;
        fill(r);
        r.Finish();
        // a PDF of an earlier run must not survive a failed one
        QFile old(QDir(r.WorkFolder()).filePath("report.pdf"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("%PDF-1.4 stale");
        old.close();
        office::PdfOptions o;
        o.program = c.program;
        try {
            r.RenderPdf(o);
            ADD_FAILURE() << "no error";
        } catch (const report::ReportError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
        EXPECT_FALSE(QFile::exists(old.fileName()));
    }
}

TEST_F(ReportTest, AbortStopsTheConversion)
{
    report::TXlsxReport r;
    fill(r);
    office::PdfOptions o;
    o.program = script("slow-office", "exec sleep 60");
    bool clicked = false;
    QTimer::singleShot(300, [&] {
        if (F_progress) {
            F_progress->B_ABORT->click();
            clicked = true;
        }
    });
    QElapsedTimer t;
    t.start();
    EXPECT_THROW(r.RenderPdf(o), report::Cancelled);
    EXPECT_TRUE(clicked);
    EXPECT_LT(t.elapsed(), 20000);
    EXPECT_EQ(F_progress, nullptr);
    EXPECT_FALSE(QFile::exists(QDir(r.WorkFolder()).filePath("report.pdf")));
}

TEST_F(ReportTest, LongReportGetsTimeForItsPages)
{
    // Slower than the set limit, within a limit scaled by the three pages.
    report::TXlsxReport r;
    fill(r);
    office::PdfOptions o;
    o.program = script("slow-office", "sleep 1\nout=''\nwhile [ $# -gt 0 ]; do [ \"$1\" = --outdir ] && out=\"$2\"; shift; done\n"
                                      "cp '" + pdfOfPages(3).toUtf8() + "' \"$out/book.pdf\"");
    o.timeoutMs = 300;
    o.perPageMs = 1500;
    const QString pdf = r.RenderPdf(o);
    EXPECT_EQ(report::PdfPageCount(pdf), 3);
}

TEST_F(ReportTest, WorkFolderIsPrivateAndGoesWithTheReport)
{
    QString folder;
    {
        report::TXlsxReport r;
        fill(r);
        folder = r.WorkFolder();
        EXPECT_EQ(QFile::permissions(folder) & (QFile::ReadGroup | QFile::ReadOther), 0);
        report::TXlsxReport other;
        other.FileName = templatePath;
        other.Begin();
        EXPECT_NE(other.WorkFolder(), folder);
    }
    EXPECT_FALSE(QDir(folder).exists());
}

TEST_F(ReportTest, RendersOnePdfPagePerReportPage)
{
    if (office::FindOfficeProgram().isEmpty() || QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "LibreOffice or pdftotext is not installed";
    report::TXlsxReport r;
    fill(r);
    const QString pdf = r.RenderPdf();
    EXPECT_EQ(report::PdfPageCount(pdf), 3);
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    const QStringList pages = text.split(QLatin1Char('\f'));
    ASSERT_GE(pages.size(), 3);
    EXPECT_TRUE(pages[0].contains("御見積書"));
    EXPECT_TRUE(pages[0].contains("山田工務店 様"));
    EXPECT_TRUE(pages[1].contains("項目1-3"));
    EXPECT_TRUE(pages[1].contains("3,000円"));
    EXPECT_TRUE(pages[2].contains("項目2-1"));
    EXPECT_FALSE(text.contains("**"));
}

}  // namespace

// A variable the template holds in several cells is written into each of
// them, values, attributes and row offsets alike.
TEST(ReportVariables, EveryCellOfAVariableIsFilled)
{
    QTemporaryDir dir;
    const QString tpl = dir.filePath("twice.xlsx");
    {
        xlsx::TXlsx b;
        b.NewBook(tpl);
        b.RenameSheet(0, QStringLiteral("表紙"));
        b.Pos(2, 8).PutStr(QStringLiteral("**M_KEI"));   // 御見積金額
        b.Pos(2, 17).PutStr(QStringLiteral("**M_KEI"));  // 工事価格
        b.Pos(1, 3).PutStr(QStringLiteral("**NAME"));
        b.CloseTemplate();
    }
    report::TXlsxReport r;
    r.FileName = tpl;
    r.Begin();
    r.BeginPage(QStringLiteral("表紙"));
    r.Cell(QStringLiteral("**M_KEI")).PutValue(756000);
    r.Cell(QStringLiteral("**M_KEI")).Attr().PutFontStyle(1);
    r.Cell(QStringLiteral("**M_KEI"), 0, 1).PutStr(QStringLiteral("税抜"));
    r.Cell(QStringLiteral("**NAME")).PutStr(QStringLiteral("山田"));
    EXPECT_EQ(r.Cell(QStringLiteral("**M_KEI")).row(), 8);  // the first one's place
    const QString book = r.Finish();

    xlsx::TXlsx x;
    x.ReadBook(book);
    for (const int row : {8, 17}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(x.Pos(2, row).GetDouble(), 756000);
        EXPECT_EQ(x.Pos(2, row + 1).GetStr(), QStringLiteral("税抜"));
    }
    EXPECT_EQ(x.Pos(1, 3).GetStr(), QStringLiteral("山田"));
    // the bold style reached both cells and only them
    const std::string sheet = xlsx_books::readEntry(book, "xl/worksheets/sheet1.xml");
    auto styleOf = [&](const std::string &ref) {
        const size_t at = sheet.find("r=\"" + ref + "\"");
        const size_t s = sheet.find(" s=\"", at);
        return at == std::string::npos || s == std::string::npos || s > sheet.find('>', at) ? std::string("0")
                                                                                           : sheet.substr(s + 4, sheet.find('"', s + 4) - s - 4);
    };
    EXPECT_EQ(styleOf("C9"), styleOf("C18"));
    EXPECT_NE(styleOf("C9"), styleOf("B4"));
}
