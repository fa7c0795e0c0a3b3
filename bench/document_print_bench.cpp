// Printing a document of 1,000 lines (ten top lines with 99 lines each,
// page per block, 30 lines a page: 42 pages) into the shipped sample
// template of its kind: the fill (the report begun, cover, blocks, closing
// lines, the book written) beside the PDF conversion of the same book by
// LibreOffice, in the same run. Goal: the fill under 10 % of the conversion.
// Built once per kind: estimate_print_bench and invoice_print_bench.
//
// Run: build/bench/estimate_print_bench, build/bench/invoice_print_bench

#include "bench/bench_modules.h"
#include "editors/document/document_core.h"
#include "editors/document/seikyu_document.h"
#include "output/print/estimate_print.h"
#include "output/print/invoice_print.h"
#include "platform/dataset/dataset.h"
#include "platform/office/office.h"
#include "platform/report/report.h"

#include <QApplication>
#include <QDir>
#include <QFile>

namespace {

// The benchmarks below reach a kind only through the alias Kind, chosen at compile time. Both kind
// structs must therefore offer the same member names; a member added to one and used through Kind
// breaks the build of the other program until it is added there too.
struct EstimateKind {
    using Doc = TMitsumoriDocument;
    using Print = tplprint::EstimatePrint;
    static constexpr const char *name = "estimate";
    static constexpr const char *fillName = "BM_FillEstimateReport";
    static constexpr const char *sample = QV_SAMPLE_DIR "/mitsumori.xlsx";
    // Has to equal the FORMAT_ID in header(): Bench writes the sample path into the format row
    // with this id, and the document row refers to that format by the same id.
    static constexpr const char *formatId = "0000000001";
    static QString header()
    {
        return QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, CUST_NAME, KEISYO, M_KEI, M_TAX, "
                              "M_KEI_KOMI, TAX_PRINT, TANKA_KUBUN, FORMAT_ID) VALUES ('0000000001', 'B-1', '改修工事', "
                              "'山田工務店', '様', 1000000, 100000, 1100000, '消費税出力', '税抜', '0000000001')");
    }
    static const QString &lines() { return BenchLines::EstimateLines; }
    static void setOpen(Doc &d) { d.OPEN_M_ID = QStringLiteral("0000000001"); }
};

struct InvoiceKind {
    using Doc = TSeikyuDocument;
    using Print = tplprint::InvoicePrint;
    static constexpr const char *name = "invoice";
    static constexpr const char *fillName = "BM_FillInvoiceReport";
    static constexpr const char *sample = QV_SAMPLE_DIR "/seikyu.xlsx";
    static constexpr const char *formatId = "0000000002";
    static QString header()
    {
        return QStringLiteral("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_NAME, CUST_NAME, KEISYO, S_KEI, S_KEI_TAX, "
                              "S_TAX, S_KEI_KOMI, TANKA_KUBUN, FORMAT_ID) VALUES ('0000000001', 'B-1', '改修工事', "
                              "'山田工務店', '様', 1000000, 100000, 100000, 1100000, '税抜', '0000000002')");
    }
    static const QString &lines() { return BenchLines::InvoiceLines; }
    static void setOpen(Doc &d) { d.OPEN_S_ID = QStringLiteral("0000000001"); }
};

#ifdef QV_INVOICE_PRINT_BENCH
using Kind = InvoiceKind;
#else
using Kind = EstimateKind;
#endif

// Fixture shared by both benchmarks. The steps depend on each other: header row, then lines, then
// commit, then the template path in the format row, and the document is opened last, on finished
// data.
struct Bench : BenchModules {
    std::unique_ptr<Kind::Doc> doc;
    // Empty until a fill has run; the conversion takes its input from here.
    QString book;  // the book of the last fill
    int pages = 0;

    Bench()
    {
        buildDataSets();
        lookup.Master_Open();
        fb::Connection &c = m.SQLC_DB;
        c.execute(Kind::header());
        BenchLines lines(c, 1.5, Kind::lines());
        for (int top = 0; top < 10; ++top) {
            // The id returned for a top line becomes the parent of its children. 10 top lines plus
            // 10 x 99 children give the 1,000 lines.
            const QString p = lines.add(TDM_db_m::NO_ID, 0, 99, top);
            for (int k = 0; k < 99; ++k)
                lines.add(p, 1, 0, k);
        }
        lines.commit();

        ds::ClientDataSet &f = *lookup.CDS_T_FORMAT;
        f.Locate(QStringLiteral("FORMAT_ID"), QString::fromLatin1(Kind::formatId));
        f.Edit();
        f.FieldByName(QStringLiteral("XLS_PATH1")).SetAsString(QString::fromUtf8(Kind::sample));
        f.Post();

        doc = std::make_unique<Kind::Doc>(m, lookup);
        Kind::setOpen(*doc);
        doc->Open();
    }
};

Bench &bench()
{
    // Built at the first call and kept. The library may call a benchmark function several times to
    // settle its iteration count, and the database is still filled only once, outside the timed
    // loops.
    static Bench instance;
    return instance;
}

// The kind's name is part of the file name, e.g. estimate_print_bench.xlsx, so the two programs do
// not overwrite each other's files.
QString tempFile(const char *suffix)
{
    return QDir::temp().filePath(QString::fromLatin1(Kind::name) + QStringLiteral("_print_bench") +
                                 QString::fromLatin1(suffix));
}

void BM_FillReport(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state) {
        state.PauseTiming();
        auto r = std::make_unique<report::TXlsxReport>();
        state.ResumeTiming();
        r->FileName = QString::fromUtf8(Kind::sample);
        r->Begin();
        tplprint::ReportSink sink(*r);
        int y = 0;
        QString sheet;
        Kind::Print print(sink, *b.doc, *b.lookup.CDS_T_FORMAT, *b.lookup.CDS_T_KAISYA,
                          [](const QString &) { return QString(); }, y, sheet, 1);
        print.Run();
        const QString written = r->Finish();
        state.PauseTiming();
        b.pages = r->Count();
        // The book is copied while the report still exists, so the conversion does not depend on
        // the report's own file. QFile::copy refuses to overwrite, hence the removal first.
        b.book = tempFile(".xlsx");
        QFile::remove(b.book);
        QFile::copy(written, b.book);
        // Every iteration prints the same open document, so its lines go back to unfiltered before
        // the next one.
        b.doc->Lines().SetFiltered(false);
        // Destroyed here, while the clock is stopped; at the end of the scope its cleanup would
        // count as fill time.
        r.reset();
        state.ResumeTiming();
    }
    state.counters["pages"] = b.pages;
}
BENCHMARK(BM_FillReport)->Name(Kind::fillName)->Unit(benchmark::kMillisecond)->UseRealTime();

// Needs BM_FillReport to have run earlier in the same process, which the order of registration
// provides.
void BM_ConvertTheSameBook(benchmark::State &state)
{
    Bench &b = bench();
    const QString pdf = tempFile(".pdf");
    for (auto _ : state) {
        const office::PdfResult res = office::ConvertToPdf(b.book, pdf);
        if (!res.ok())
            state.SkipWithError(res.error.toStdString().c_str());
    }
    // Counted after the loop and before the file is removed; comparable with the "pages" counter
    // of the fill.
    state.counters["pdf pages"] = report::PdfPageCount(pdf);
    QFile::remove(pdf);
}
BENCHMARK(BM_ConvertTheSameBook)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks<QApplication>(argc, argv);
}
