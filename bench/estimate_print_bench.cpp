// Printing an estimate of 1,000 lines (ten top lines with 99 lines each,
// page per block, 30 lines a page: 42 pages) into the shipped sample
// template: the fill (the report begun, cover, blocks, closing lines, the
// book written) beside the PDF conversion of the same book by LibreOffice,
// in the same run. Goal: the fill under 10 % of the conversion.
//
// Run: build/bench/estimate_print_bench

#include "bench/bench_modules.h"
#include "editors/document/document_core.h"
#include "output/print/estimate_print.h"
#include "platform/dataset/dataset.h"
#include "platform/office/office.h"
#include "platform/report/report.h"

#include <QApplication>
#include <QDir>
#include <QFile>

namespace {

// The fixture stores one estimate with its lines, points its format at the sample template and
// opens the document once for all iterations. The fill benchmark prints that document into a new
// report each time and keeps a copy of the finished book. The conversion benchmark turns that copy
// into a PDF, so the fill has to run first, which the order of registration provides. Page counts
// from both sides are published for comparison.
struct Bench : BenchModules {
    std::unique_ptr<TMitsumoriDocument> doc;
    QString book;  // the book of the last fill
    int pages = 0;

    Bench()
    {
        buildDataSets();
        lookup.Master_Open();
        fb::Connection &c = m.SQLC_DB;
        c.execute(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, CUST_NAME, KEISYO, M_KEI, M_TAX, "
                                 "M_KEI_KOMI, TAX_PRINT, TANKA_KUBUN, FORMAT_ID) VALUES ('0000000001', 'B-1', '改修工事', "
                                 "'山田工務店', '様', 1000000, 100000, 1100000, '消費税出力', '税抜', '0000000001')"));
        BenchLines lines(c, 1.5);
        auto add = [&](const QString &parent, int level, int children, int i) {
            return lines.add(parent, level, children, i);
        };
        // Ten top lines and 10 × 99 children make the 1,000 lines. The id returned for a top line
        // becomes the parent of its children.
        for (int top = 0; top < 10; ++top) {
            const QString p = add(TDM_db_m::NO_ID, 0, 99, top);
            for (int k = 0; k < 99; ++k)
                add(p, 1, 0, k);
        }
        lines.commit();

        ds::ClientDataSet &f = *lookup.CDS_T_FORMAT;
        // This id is the FORMAT_ID stored in the estimate's header above, and the row must be
        // current before Edit() changes its template path.
        f.Locate(QStringLiteral("FORMAT_ID"), QStringLiteral("0000000001"));
        f.Edit();
        f.FieldByName(QStringLiteral("XLS_PATH1")).SetAsString(QStringLiteral(QV_SAMPLE_DIR "/mitsumori.xlsx"));
        f.Post();

        doc = std::make_unique<TMitsumoriDocument>(m, lookup);
        doc->OPEN_M_ID = QStringLiteral("0000000001");
        doc->Open();
    }
};

Bench &bench()
{
    static Bench instance;
    return instance;
}

void BM_FillEstimateReport(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state) {
        state.PauseTiming();
        // Constructing and destroying the report stay off the clock; the timed part runs from
        // Begin() to Finish().
        auto r = std::make_unique<report::TXlsxReport>();
        state.ResumeTiming();
        r->FileName = QStringLiteral(QV_SAMPLE_DIR "/mitsumori.xlsx");
        r->Begin();
        tplprint::ReportSink sink(*r);
        int y = 0;
        QString sheet;
        tplprint::EstimatePrint print(sink, *b.doc, *b.lookup.CDS_T_FORMAT, *b.lookup.CDS_T_KAISYA,
                                      [](const QString &) { return QString(); }, y, sheet, 1);
        print.Run();
        const QString written = r->Finish();
        state.PauseTiming();
        b.pages = r->Count();
        b.book = QDir::temp().filePath(QStringLiteral("estimate_print_bench.xlsx"));
        // QFile::copy does not overwrite an existing file, so the previous iteration's book must
        // go first.
        QFile::remove(b.book);
        QFile::copy(written, b.book);
        // The lines are unfiltered again, so the next iteration starts from the whole document.
        b.doc->Lines().SetFiltered(false);
        r.reset();
        state.ResumeTiming();
    }
    state.counters["pages"] = b.pages;
}
BENCHMARK(BM_FillEstimateReport)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConvertTheSameBook(benchmark::State &state)
{
    Bench &b = bench();
    const QString pdf = QDir::temp().filePath(QStringLiteral("estimate_print_bench.pdf"));
    for (auto _ : state) {
        // b.book was set by the last fill iteration.
        const office::PdfResult res = office::ConvertToPdf(b.book, pdf);
        if (!res.ok())
            state.SkipWithError(res.error.toStdString().c_str());
    }
    state.counters["pdf pages"] = report::PdfPageCount(pdf);
    QFile::remove(pdf);
}
// A fixed count of two replaces the library's own search for a suitable number of iterations.
BENCHMARK(BM_ConvertTheSameBook)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks<QApplication>(argc, argv);
}
