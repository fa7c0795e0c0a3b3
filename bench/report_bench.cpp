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
#include "bench/bench_report.h"
#include "platform/office/office.h"
#include "platform/office/warm_office.h"
#include "platform/report/report.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using bench_report::fill;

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
