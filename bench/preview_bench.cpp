// The wait for a print preview, from the command to the pages in the
// window: the estimate-like report of report_bench filled, written,
// converted to PDF and the PDF loaded as the preview loads it.
//
// The first preview of a session: LibreOffice started behind the main
// window once its start-up is done (as the program does), the command given
// a moment later (2 s: the user opens a document) and at once (the worst
// case); beside it the first preview without that start (the converter
// started by the command, as before) and a later preview, in the same run.
// Goal: the first preview within 1.5x a later one.
//
// Long documents: 42- and 86-page reports converted warm (goal <= 0.1 s a
// page) and the time to the first page of their preview, beside the floor
// of that first page: LibreOffice writes no page before it has read the
// whole book, so the reading (to the converter's first word of writing) is
// the least any first page can take on this path.
//
// Run: build/bench/preview_bench

#include "bench/bench_main.h"
#include "bench/bench_report.h"
#include "platform/office/office.h"
#include "platform/office/warm_office.h"
#include "platform/report/report.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPdfDocument>
#include <QThread>

#include <benchmark/benchmark.h>

namespace {

bool missing(benchmark::State &state)
{
    if (!office::WarmOffice::Instance().Available()) {
        state.SkipWithError("LibreOffice, the office helper or python3-uno is missing");
        return true;
    }
    return false;
}

// One preview: fill, book, PDF, loaded; false on failure.
bool preview(int pages)
{
    report::TXlsxReport r;
    bench_report::fill(r, pages);
    const QString pdf = r.RenderPdf();
    QPdfDocument doc;
    return doc.load(pdf) == QPdfDocument::Error::None && doc.pageCount() == pages;
}

// The first preview of a session: the converter stopped, started
// `startsBefore` ms before the command (negative: not started before).
void firstPreview(benchmark::State &state, int startsBefore)
{
    if (missing(state))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        office::WarmOffice::Instance().Stop();
        if (startsBefore >= 0) {
            office::WarmOffice::Instance().Start();
            QThread::msleep(startsBefore);
        }
        state.ResumeTiming();
        if (!preview(10))
            state.SkipWithError("the preview failed");
    }
}

void BM_FirstPreviewTwoSecondsAfterStartUp(benchmark::State &state)
{
    firstPreview(state, 2000);
}
BENCHMARK(BM_FirstPreviewTwoSecondsAfterStartUp)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_FirstPreviewRightAfterStartUp(benchmark::State &state)
{
    firstPreview(state, 0);
}
BENCHMARK(BM_FirstPreviewRightAfterStartUp)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_FirstPreviewWithoutStartUpStart(benchmark::State &state)
{
    firstPreview(state, -1);
}
BENCHMARK(BM_FirstPreviewWithoutStartUpStart)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_LaterPreview(benchmark::State &state)
{
    if (missing(state))
        return;
    if (!preview(10)) {
        state.SkipWithError("the preview failed");
        return;
    }
    for (auto _ : state)
        if (!preview(10))
            state.SkipWithError("the preview failed");
}
BENCHMARK(BM_LaterPreview)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// A long report through the warm converter: the whole preview, a page of
// it, and its floor for the first page (the book read).
void BM_LongPreviewWarm(benchmark::State &state)
{
    if (missing(state))
        return;
    const int pages = int(state.range(0));
    report::TXlsxReport r;
    bench_report::fill(r, pages);
    const QString book = r.Finish();
    const QString pdf = QDir(r.WorkFolder()).filePath("long.pdf");
    if (!office::ConvertToPdf(book, pdf).ok()) {
        state.SkipWithError("the conversion failed");
        return;
    }
    double read = 0, total = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        qint64 firstWrite = -1;
        office::PdfOptions options;
        options.progress = [&](const office::PdfProgress &p) {
            if (p.stage == office::PdfProgress::Stage::Writing && firstWrite < 0)
                firstWrite = clock.elapsed();
        };
        if (!office::ConvertToPdf(book, pdf, options).ok())
            state.SkipWithError("the conversion failed");
        QPdfDocument doc;
        doc.load(pdf);
        total += clock.elapsed();
        read += firstWrite;
    }
    state.counters["pages"] = pages;
    state.counters["s a page"] = total / 1000.0 / pages / state.iterations();
    state.counters["first page floor ms (book read)"] = read / state.iterations();
}
BENCHMARK(BM_LongPreviewWarm)->Arg(42)->Arg(86)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    // the report shows its progress window while converting
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    const int rc = RunBenchmarks<QApplication>(argc, argv);
    office::WarmOffice::Instance().Stop();
    return rc;
}
