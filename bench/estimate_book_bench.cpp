// The workbook of an estimate of 5,050 lines in four levels (10 top lines,
// 4 children each, 5 below each of those, 24 below each of those: 251
// blocks, one sheet each, 30 lines a page) through the estimate workbook
// into the shipped sample template, beside the bare layer writing the same
// sheets, rows and cells (values and formulas with their cached figures),
// in the same run. Goal: the workbook within 3x the bare write, under 5 s.
//
// /0 keeps the formulas, /1 turns them into values and sets the total-line
// fonts (the heaviest final pass). The closing lines and the final pass are
// a small part of either: their share shows in a profile of the run, e.g.
//   perf record --call-graph dwarf build/bench/estimate_book_bench
//   perf report --children (EstimateBook::ClosingLines, EstimateBook::FinalPass)
//
// Run: build/bench/estimate_book_bench

#include "bench/bench_book.h"
#include "editors/document/document_core.h"
#include "output/workbook/xls_m.h"
#include "platform/dataset/dataset.h"
#include "platform/xlsx/xlsx.h"

#include <QApplication>
#include <QDir>
#include <QFile>

namespace {

const QString kTemplate = QStringLiteral(QV_SAMPLE_DIR "/mitsumori.xlsx");

struct Bench : BenchModules {
    std::unique_ptr<TMitsumoriDocument> doc;
    std::vector<int> blockSizes;  // lines per block, in the order written

    Bench()
    {
        buildDataSets();
        lookup.Master_Open();
        fb::Connection &c = m.SQLC_DB;
        c.execute(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, CUST_NAME, KEISYO, M_KEI, KEI_HASU, "
                                 "TAX_PRINT, TANKA_KUBUN, FORMAT_ID) VALUES ('0000000001', 'B-1', '改修工事', "
                                 "'山田工務店', '様', 1000000, '切捨て', '消費税出力', '税抜', '0000000001')"));
        BenchLines lines(c, 2);
        blockSizes = BenchBookLines(lines);

        BenchBookFormat(lookup, QStringLiteral("0000000001"), kTemplate);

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

const QString outPath()
{
    return QDir::temp().filePath(QStringLiteral("estimate_book_bench.xlsx"));
}

void setVariant(int variant) { BenchBookVariant(bench().lookup, variant); }

void BM_EstimateWorkbook(benchmark::State &state)
{
    Bench &b = bench();
    setVariant(int(state.range(0)));
    int sheets = 0;
    for (auto _ : state) {
        TF_xls_m job;
        job.CALL = QStringLiteral("見積書");
        job.OUT_FILE = outPath();
        job.A_MITSUMORI(*b.doc);
        state.PauseTiming();
        sheets = BenchBookSheets(outPath());
        state.ResumeTiming();
    }
    state.counters["sheets"] = sheets;
    state.counters["lines"] = b.doc->Lines().RecordCount();
}
BENCHMARK(BM_EstimateWorkbook)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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
