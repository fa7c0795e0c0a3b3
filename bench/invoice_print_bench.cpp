// Printing an invoice of 1,000 lines (ten top lines with 99 lines each,
// page per block, 30 lines a page: 42 pages with the cover) into the
// shipped sample template: the fill (the report begun, cover, blocks,
// closing lines, the book written) beside the PDF conversion of the same
// book by LibreOffice, in the same run. Goal: the fill under 10 % of the
// conversion.
//
// Run: build/bench/invoice_print_bench

#include "bench/bench_modules.h"
#include "editors/document/seikyu_document.h"
#include "output/print/invoice_print.h"
#include "platform/dataset/dataset.h"
#include "platform/office/office.h"
#include "platform/report/report.h"

#include <QApplication>
#include <QDir>
#include <QFile>

namespace {

// Seeds a database with one invoice, then times filling the report from it and converting the
// resulting book to PDF. The fixture opens a single document that all fill iterations share. Each
// fill drives a fresh report through a sink and leaves a copy of the written book, with its page
// count, in the fixture. The conversion takes its input from that copy, so the fill has to run
// first, which the order of registration gives.
struct Bench : BenchModules {
    std::unique_ptr<TSeikyuDocument> doc;
    QString book;  // the book of the last fill
    int pages = 0;

    Bench()
    {
        buildDataSets();
        lookup.Master_Open();
        fb::Connection &c = m.SQLC_DB;
        c.execute(QStringLiteral("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_NAME, CUST_NAME, KEISYO, S_KEI, S_KEI_TAX, "
                                 "S_TAX, S_KEI_KOMI, TANKA_KUBUN, FORMAT_ID) VALUES ('0000000001', 'B-1', '改修工事', "
                                 "'山田工務店', '様', 1000000, 100000, 100000, 1100000, '税抜', '0000000002')"));
        c.startTransaction(1);
        {
            // The block ends the statement's life before the commit below.
            fb::Statement ins(c, QStringLiteral("INSERT INTO T_SEIKYU_SUB (S_SUB_ID, S_ID, S_LINK_ID, P_S_LINK_ID, "
                                                "NODE_LEVEL, CHILD_COUNT, KOMOKU_NAME, SHIYO, S_SU, TANI, S_TANKA, "
                                                "S_KEI) VALUES (:ID, '0000000001', :ID, :P, :LV, :CC, :NAME, :SHIYO, "
                                                ":SU, '式', :T, :K)"));
            int next = 1;
            // Inserts one line and returns its id, which the caller passes as the parent of the
            // lines beneath it. The id also goes into S_LINK_ID, as :ID is used twice. The
            // quantity cycles through 1.5, 2.5, 3.5 and 4.5: i = 5 gives 2.5 at a price of 1005,
            // so S_KEI is 2512.5.
            auto add = [&](const QString &parent, int level, int children, int i) {
                const QString id = fb::formatId(next++);
                const double su = 1.5 + i % 4;
                ins.set(QStringLiteral("ID"), id);
                ins.set(QStringLiteral("P"), parent);
                ins.set(QStringLiteral("LV"), level);
                ins.set(QStringLiteral("CC"), children);
                ins.set(QStringLiteral("NAME"), QStringLiteral("工事項目 %1").arg(i));
                ins.set(QStringLiteral("SHIYO"), QStringLiteral("仕様 %1 mm").arg(i * 3));
                ins.set(QStringLiteral("SU"), su);
                ins.set(QStringLiteral("T"), 1000 + i);
                ins.set(QStringLiteral("K"), su * (1000 + i));
                ins.execute();
                return id;
            };
            for (int top = 0; top < 10; ++top) {
                // The child count of 99 is written with the parent, before its children exist, so
                // it must match the bound of the inner loop. Ten parents with 99 children each
                // make the 1,000 lines.
                const QString p = add(TDM_db_m::NO_ID, 0, 99, top);
                for (int k = 0; k < 99; ++k)
                    add(p, 1, 0, k);
            }
        }
        c.commit();

        // The format edited here is the one the invoice header names in FORMAT_ID, so its template
        // path and the FileName set in the fill point to the same sample.
        ds::ClientDataSet &f = *lookup.CDS_T_FORMAT;
        f.Locate(QStringLiteral("FORMAT_ID"), QStringLiteral("0000000002"));
        f.Edit();
        f.FieldByName(QStringLiteral("XLS_PATH1")).SetAsString(QStringLiteral(QV_SAMPLE_DIR "/seikyu.xlsx"));
        f.Post();

        doc = std::make_unique<TSeikyuDocument>(m, lookup);
        doc->OPEN_S_ID = QStringLiteral("0000000001");
        doc->Open();
    }
};

Bench &bench()
{
    static Bench instance;
    return instance;
}

void BM_FillInvoiceReport(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state) {
        state.PauseTiming();
        // Constructing the report is left out of the timing; Begin, Run and Finish are in it.
        auto r = std::make_unique<report::TXlsxReport>();
        state.ResumeTiming();
        r->FileName = QStringLiteral(QV_SAMPLE_DIR "/seikyu.xlsx");
        r->Begin();
        tplprint::ReportSink sink(*r);
        int y = 0;
        QString sheet;
        tplprint::InvoicePrint print(sink, *b.doc, *b.lookup.CDS_T_FORMAT, *b.lookup.CDS_T_KAISYA,
                                     [](const QString &) { return QString(); }, y, sheet, 1);
        print.Run();
        const QString written = r->Finish();
        // The clock stops once Finish has returned, so copying the book and destroying the report
        // don't count as fill time.
        state.PauseTiming();
        b.pages = r->Count();
        b.book = QDir::temp().filePath(QStringLiteral("invoice_print_bench.xlsx"));
        // QFile::copy doesn't overwrite an existing file, so the copy of the previous iteration
        // has to go first.
        QFile::remove(b.book);
        QFile::copy(written, b.book);
        // The document outlives the iteration, so its lines are left unfiltered for the next fill.
        b.doc->Lines().SetFiltered(false);
        r.reset();
        state.ResumeTiming();
    }
    state.counters["pages"] = b.pages;
}
BENCHMARK(BM_FillInvoiceReport)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConvertTheSameBook(benchmark::State &state)
{
    Bench &b = bench();
    const QString pdf = QDir::temp().filePath(QStringLiteral("invoice_print_bench.pdf"));
    for (auto _ : state) {
        const office::PdfResult res = office::ConvertToPdf(b.book, pdf);
        if (!res.ok())
            state.SkipWithError(res.error.toStdString().c_str());
    }
    state.counters["pdf pages"] = report::PdfPageCount(pdf);
    QFile::remove(pdf);
}
// Two fixed conversions, instead of a count chosen by the library. Real time includes waiting,
// which the CPU time of the main thread would miss.
BENCHMARK(BM_ConvertTheSameBook)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks<QApplication>(argc, argv);
}
