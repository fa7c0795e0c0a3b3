/*
 * Writes a small two-sheet workbook as raw XML and fills it through the report layer. The template
 * is made once, on the first call of fixture(), and lives in a temporary folder for the rest of
 * the program. fill() takes it from there, so a caller only supplies a report object and a page
 * count. The "**" markers in the template cells are the names fill() looks cells up by, so the two
 * must change together.
 */
#pragma once
// The estimate-like report of the report and preview benchmarks: a cover
// and line pages of 30 lines filled into a template written for the run.

#include "platform/report/report.h"
#include "tests/platform/xlsx/xlsx_books.h"

#include <QTemporaryDir>

#include <string>

namespace bench_report {

// Builds one cell with its text held inline, so no shared string table is needed. `text` goes into
// the XML unescaped and must not contain "&" or "<". `style` is an index into the cellXfs list of
// writeTemplate, 0 to 2.
inline std::string inl(const std::string &ref, const char *text, int style = 0)
{
    return "<c r=\"" + ref + "\" s=\"" + std::to_string(style) + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// A cover ("表紙") and a line sheet ("内訳") whose line row is repeated 30
// times below its header, as the estimate's templates are.
inline QString writeTemplate(const QString &path)
{
    xlsx_books::Parts p = xlsx_books::packageFrame(2, true);
    p["xl/workbook.xml"] = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook ") + xlsx_books::kMain
        + "><sheets><sheet name=\"表紙\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"内訳\" sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>";
    // The cellXfs entries are used by position: 0 is plain, 1 adds a thin bottom border, 2 has
    // that border and the number format "#,##0". A new entry belongs at the end, or the style
    // numbers in the sheets shift.
    p["xl/styles.xml"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<numFmts count=\"1\"><numFmt numFmtId=\"176\" formatCode=\"#,##0\"/></numFmts>"
        "<fonts count=\"1\"><font><sz val=\"10\"/><name val=\"Noto Sans CJK JP\"/></font></fonts>"
        "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
        "<borders count=\"2\"><border><left/><right/><top/><bottom/><diagonal/></border>"
        "<border><left/><right/><top/><bottom style=\"thin\"/><diagonal/></border></borders>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
        "<cellXfs count=\"3\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
        "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"1\" xfId=\"0\" applyBorder=\"1\"/>"
        "<xf numFmtId=\"176\" fontId=\"0\" fillId=\"0\" borderId=\"1\" xfId=\"0\" applyNumberFormat=\"1\" applyBorder=\"1\"/></cellXfs>"
        "</styleSheet>";
    p["xl/worksheets/sheet1.xml"] = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet ") + xlsx_books::kMain
        + "><sheetData><row r=\"2\">" + inl("B2", "**TITLE") + "</row><row r=\"5\">" + inl("B5", "**NAME")
        + "</row><row r=\"8\">" + inl("B8", "**KINGAKU", 2) + "</row></sheetData></worksheet>";
    std::string rows = "<row r=\"1\">" + inl("A1", "内訳明細書") + inl("E1", "**PAGE") + "</row><row r=\"3\">"
        + inl("A3", "**KOMOKU", 1) + inl("B3", "**SHIYO", 1) + inl("C3", "**SU", 2) + inl("D3", "**TANKA", 2)
        + inl("E3", "**M_KINGAKU", 2) + "</row>";
    // Rows 4 to 32 are 29 empty bordered rows; with the marker row 3 they make the 30 lines that
    // fill() writes on a page.
    for (int r = 4; r < 33; ++r) {
        rows += "<row r=\"" + std::to_string(r) + "\">";
        for (const char *c : {"A", "B"})
            rows += "<c r=\"" + std::string(c) + std::to_string(r) + "\" s=\"1\"/>";
        // The quantity, unit price and amount columns take the number style, matching the marker
        // row above them.
        for (const char *c : {"C", "D", "E"})
            rows += "<c r=\"" + std::string(c) + std::to_string(r) + "\" s=\"2\"/>";
        rows += "</row>";
    }
    p["xl/worksheets/sheet2.xml"] = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet ") + xlsx_books::kMain
        + "><sheetData>" + rows + "</sheetData></worksheet>";
    xlsx_books::writeZip(path, p);
    return path;
}

// `dir` must stay declared before `tpl`: members are initialised in that order, and `tpl` is
// written into the folder `dir` creates. The folder and the template go when the fixture is
// destroyed.
struct Fixture {
    QTemporaryDir dir;
    QString tpl = writeTemplate(dir.filePath("estimate.xlsx"));
};

inline Fixture &fixture()
{
    static Fixture f;
    return f;
}

// `pages` counts the cover: 4 gives the cover and three line pages, 90 lines in all, and 1 or less
// gives the cover alone. The report is left begun after its last page, so finishing it is up to
// the caller.
inline void fill(report::TXlsxReport &r, int pages)
{
    r.FileName = fixture().tpl;
    r.Begin();
    r.BeginPage("表紙", "1");
    r.Cell("**TITLE").PutStr("御見積書");
    r.Cell("**NAME").PutStr("山田工務店 様");
    r.Cell("**KINGAKU").PutValue(1234567);
    r.EndPage();
    for (int page = 1; page < pages; ++page) {
        r.BeginPage("内訳", "1");
        r.Cell("**PAGE").PutValue(page);
        for (int y = 0; y < 30; ++y) {
            // The last argument is the row offset from the marker cell: y 0 is row 3 of the sheet,
            // y 29 row 32.
            r.Cell("**KOMOKU", 0, y).PutStr(QStringLiteral("項目 %1-%2").arg(page).arg(y));
            r.Cell("**SHIYO", 0, y).PutStr(QStringLiteral("仕様 W900×H1800"));
            r.Cell("**SU", 0, y).PutValue(y + 1);
            r.Cell("**TANKA", 0, y).PutValue(1500);
            r.Cell("**M_KINGAKU", 0, y).PutValue(1500 * (y + 1));
            // Every tenth line (y 9, 19 and 29) is styled like a total line, so that cell
            // attributes are part of the work too.
            if (y % 10 == 9) {
                r.Cell("**KOMOKU", 0, y).Attr().PutIndent(report::kTotalLabelIndent);
                r.Cell("**KOMOKU", 0, y).Attr().PutFontStyle(1);
            }
        }
        r.EndPage();
    }
}

}  // namespace bench_report
