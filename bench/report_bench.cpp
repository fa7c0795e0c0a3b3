// Template report speed: a 10-page estimate-like report (a cover and nine
// line pages of 30 lines) from fill to PDF. The same finished workbook is
// converted by a cold LibreOffice (one started for the job) and by the warm
// converter (one kept listening for the program run), in the same run: goal
// warm <= 0.15 x cold. The program's own fill (fill and write the book)
// beside the warm conversion: goal under 10 % of it. And the fill of a
// 200-page report (goal: under 2 s).
//
// Run: build/bench/report_bench

#include "bench/bench_main.h"
#include "platform/office/office.h"
#include "platform/office/warm_office.h"
#include "platform/report/report.h"
#include "tests/platform/xlsx/xlsx_books.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

std::string inl(const std::string &ref, const char *text, int style = 0)
{
    return "<c r=\"" + ref + "\" s=\"" + std::to_string(style) + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// A cover ("表紙") and a line sheet ("内訳") whose line row is repeated 30
// times below its header, as the estimate's templates are.
QString writeTemplate(const QString &path)
{
    xlsx_books::Parts p = xlsx_books::packageFrame(2, true);
    p["xl/workbook.xml"] = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook ") + xlsx_books::kMain
        + "><sheets><sheet name=\"表紙\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"内訳\" sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>";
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
    for (int r = 4; r < 33; ++r) {
        rows += "<row r=\"" + std::to_string(r) + "\">";
        for (const char *c : {"A", "B"})
            rows += "<c r=\"" + std::string(c) + std::to_string(r) + "\" s=\"1\"/>";
        for (const char *c : {"C", "D", "E"})
            rows += "<c r=\"" + std::string(c) + std::to_string(r) + "\" s=\"2\"/>";
        rows += "</row>";
    }
    p["xl/worksheets/sheet2.xml"] = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet ") + xlsx_books::kMain
        + "><sheetData>" + rows + "</sheetData></worksheet>";
    xlsx_books::writeZip(path, p);
    return path;
}

struct Fixture {
    QTemporaryDir dir;
    QString tpl = writeTemplate(dir.filePath("estimate.xlsx"));
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void fill(report::TXlsxReport &r, int pages)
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
            r.Cell("**KOMOKU", 0, y).PutStr(QStringLiteral("項目 %1-%2").arg(page).arg(y));
            r.Cell("**SHIYO", 0, y).PutStr(QStringLiteral("仕様 W900×H1800"));
            r.Cell("**SU", 0, y).PutValue(y + 1);
            r.Cell("**TANKA", 0, y).PutValue(1500);
            r.Cell("**M_KINGAKU", 0, y).PutValue(1500 * (y + 1));
            if (y % 10 == 9) {
                r.Cell("**KOMOKU", 0, y).Attr().PutIndent(report::kTotalLabelIndent);
                r.Cell("**KOMOKU", 0, y).Attr().PutFontStyle(1);
            }
        }
        r.EndPage();
    }
}

bool officeMissing(benchmark::State &state)
{
    if (office::FindOfficeProgram().isEmpty()) {
        state.SkipWithError("LibreOffice is not installed");
        return true;
    }
    return false;
}

// The program's own part: fill the pages and write the workbook.
void BM_TenPagesFill(benchmark::State &state)
{
    for (auto _ : state) {
        report::TXlsxReport r;
        fill(r, 10);
        benchmark::DoNotOptimize(r.Finish());
    }
}
BENCHMARK(BM_TenPagesFill)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// The finished workbook converted by a LibreOffice started for the job.
void BM_TenPagesColdConversion(benchmark::State &state)
{
    if (officeMissing(state))
        return;
    report::TXlsxReport r;
    fill(r, 10);
    const QString book = r.Finish();
    const QString pdf = QDir(r.WorkFolder()).filePath("cold.pdf");
    office::PdfOptions cold;
    cold.warm = false;
    for (auto _ : state)
        if (!office::ConvertToPdf(book, pdf, cold).ok())
            state.SkipWithError("cold conversion failed");
}
BENCHMARK(BM_TenPagesColdConversion)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same workbook sent to the warm converter; its start (once per
// program run, in the background while the first report fills) is left out.
void BM_TenPagesWarmConversion(benchmark::State &state)
{
    if (officeMissing(state))
        return;
    if (!office::WarmOffice::Instance().Available()) {
        state.SkipWithError("the office helper or python3-uno is missing");
        return;
    }
    report::TXlsxReport r;
    fill(r, 10);
    const QString book = r.Finish();
    const QString pdf = QDir(r.WorkFolder()).filePath("warm.pdf");
    if (!office::ConvertToPdf(book, pdf).ok()) {
        state.SkipWithError("warm conversion failed");
        return;
    }
    const int starts = office::WarmOffice::Instance().Starts();
    for (auto _ : state)
        if (!office::ConvertToPdf(book, pdf).ok())
            state.SkipWithError("warm conversion failed");
    if (office::WarmOffice::Instance().Starts() != starts)
        state.SkipWithError("the listener was started again");
}
BENCHMARK(BM_TenPagesWarmConversion)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// Fill, write and convert warm: what a print job spends before the preview.
void BM_TenPagesFillToPdfWarm(benchmark::State &state)
{
    if (officeMissing(state))
        return;
    for (auto _ : state) {
        report::TXlsxReport r;
        fill(r, 10);
        benchmark::DoNotOptimize(r.RenderPdf());
    }
}
BENCHMARK(BM_TenPagesFillToPdfWarm)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The fill of a long report, written to its workbook (goal < 2 s).
void BM_TwoHundredPagesFill(benchmark::State &state)
{
    for (auto _ : state) {
        report::TXlsxReport r;
        fill(r, 200);
        benchmark::DoNotOptimize(r.Finish());
    }
}
BENCHMARK(BM_TwoHundredPagesFill)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char **argv)
{
    // the report shows its progress window while converting
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    const int rc = RunBenchmarks<QApplication>(argc, argv);
    office::WarmOffice::Instance().Stop();
    return rc;
}
