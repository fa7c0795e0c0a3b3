// The workbook of an invoice of 5,050 lines in four levels (10 top lines,
// 4 children each, 5 below each of those, 24 below each of those: 251
// blocks, one sheet each, 30 lines a page) through the invoice workbook
// into the shipped sample template, beside the bare layer writing the same
// sheets, rows and cells (values and formulas with their cached figures),
// in the same run. Goal: the workbook within 3x the bare write, under 5 s.
//
// /0 keeps the formulas, /1 turns them into values and sets the total-line
// fonts (the heaviest final pass). The invoice carries closing lines
// (total, tax, earlier invoice, total with tax, advances and the amount
// billed); their share and the final pass's show in a profile of the run
// (InvoiceBook::ClosingLines, InvoiceBook::FinalPass).
//
// Run: build/bench/invoice_book_bench

#include "bench/bench_book.h"
#include "editors/document/seikyu_document.h"
#include "output/workbook/xls_m.h"
#include "platform/dataset/dataset.h"
#include "platform/xlsx/xlsx.h"

#include <QApplication>
#include <QDir>
#include <QFile>

namespace {

const QString kTemplate = QStringLiteral(QV_SAMPLE_DIR "/seikyu.xlsx");

struct Bench : BenchModules {
    std::unique_ptr<TSeikyuDocument> doc;
    std::vector<int> blockSizes;  // lines per block, in the order written

    Bench()
    {
        buildDataSets();
        lookup.Master_Open();
        fb::Connection &c = m.SQLC_DB;
        c.execute(QStringLiteral("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_NAME, CUST_NAME, KEISYO, S_KEI, KEI_HASU, "
                                 "TAX_PRINT, TANKA_KUBUN, FORMAT_ID, S_KEI_TAX, S_TAX, S_KISEIKYU, S_KISEIKYU_TAX, S_KEI_KOMI) "
                                 "VALUES ('0000000001', 'B-1', '改修工事', '山田工務店', '様', 1000000, '切捨て', "
                                 "'消費税出力', '税抜', '0000000002', 100000, 90000, -110000, -10000, 990000)"));
        BenchLines lines(c, 2, BenchLines::InvoiceLines);
        blockSizes = BenchBookLines(lines);

        BenchBookFormat(lookup, QStringLiteral("0000000002"), kTemplate);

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

const QString outPath()
{
    return QDir::temp().filePath(QStringLiteral("invoice_book_bench.xlsx"));
}

void setVariant(int variant) { BenchBookVariant(bench().lookup, variant); }

void BM_InvoiceWorkbook(benchmark::State &state)
{
    Bench &b = bench();
    setVariant(int(state.range(0)));
    int sheets = 0;
    for (auto _ : state) {
        TF_xls_m job;
        job.CALL = QStringLiteral("請求書");
        job.OUT_FILE = outPath();
        job.A_SEIKYU(*b.doc);
        state.PauseTiming();
        sheets = BenchBookSheets(outPath());
        state.ResumeTiming();
    }
    state.counters["sheets"] = sheets;
    state.counters["lines"] = b.doc->Lines().RecordCount();
}
BENCHMARK(BM_InvoiceWorkbook)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same sheets, rows and cells written straight through the layer.
void BM_BareLayerWrite(benchmark::State &state)
{
    BenchBareLayerWrite(state, bench().blockSizes, kTemplate, outPath());
}
BENCHMARK(BM_BareLayerWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks<QApplication>(argc, argv);
}
