// Opening the estimate of 10,023 lines in 4 levels up to its first page:
// the editor core loads header, budget cover and lines, builds the line
// tree and filters the lines to the top page. Beside it, the floor: the
// bare open of the same three datasets; and the tree build alone (one pass
// over the rows and one over the links: linear in the lines).
//
// Goal: the whole open under 1 s.
//
// Run: build/bench/open_estimate_bench

#include "bench/bench_modules.h"
#include "editors/document/document_core.h"
#include "editors/document/opening_state.h"
#include "platform/dataset/dataset.h"

namespace {

struct Bench : BenchModules {
    int lines = 0;
    Bench()
    {
        buildDataSets();
        lookup.Master_Open();
        BenchEstimate estimate(m.SQLC_DB, QStringLiteral("0000000001"));
        lines = estimate.lines;
    }
};

Bench &bench()
{
    static Bench instance;
    return instance;
}

void BM_OpenEstimateToFirstPage(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state) {
        TMitsumoriDocument d(b.m, b.lookup);
        d.OPEN_M_ID = QStringLiteral("0000000001");
        if (!d.Open())
            state.SkipWithError(d.ErrorText.toStdString().c_str());
        benchmark::DoNotOptimize(d.Lines().RecordCount());
        state.PauseTiming();
        d.Close();
        state.ResumeTiming();
    }
    state.counters["lines"] = b.lines;
}
BENCHMARK(BM_OpenEstimateToFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareOpenOfTheThreeDataSets(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state) {
        for (ds::ClientDataSet *d : {b.m.CDS_MITSUMORI, b.m.CDS_MITSUMORI_Y, b.m.CDS_MITSUMORI_SUB}) {
            d->Close();
            d->Params()[QStringLiteral("M_ID")] = QStringLiteral("0000000001");
            d->Open(b.m.SQLC_DB);
        }
        benchmark::DoNotOptimize(b.m.CDS_MITSUMORI_SUB->RecordCount());
    }
    for (ds::ClientDataSet *d : {b.m.CDS_MITSUMORI, b.m.CDS_MITSUMORI_Y, b.m.CDS_MITSUMORI_SUB})
        d->Close();
}
BENCHMARK(BM_BareOpenOfTheThreeDataSets)->Unit(benchmark::kMillisecond)->UseRealTime();

// The tree build alone over the loaded lines.
void BM_TreeBuild(benchmark::State &state)
{
    Bench &b = bench();
    ds::ClientDataSet &sub = *b.m.CDS_MITSUMORI_SUB;
    sub.Params()[QStringLiteral("M_ID")] = QStringLiteral("0000000001");
    sub.Open(b.m.SQLC_DB);
    TMitsumoriTree tree;
    for (auto _ : state) {
        TDM_db_m::Mitsumori_TreeBuild(tree, sub);
        benchmark::DoNotOptimize(tree.Count());
    }
    state.counters["lines"] = tree.Count();
    sub.Close();
}
BENCHMARK(BM_TreeBuild)->Unit(benchmark::kMillisecond)->UseRealTime();

// The opening state kept for the cancel and changed checks, alone: every
// stored value of the three opened datasets copied.
void BM_OpeningStateCapture(benchmark::State &state)
{
    Bench &b = bench();
    for (ds::ClientDataSet *d : {b.m.CDS_MITSUMORI, b.m.CDS_MITSUMORI_Y, b.m.CDS_MITSUMORI_SUB}) {
        d->Params()[QStringLiteral("M_ID")] = QStringLiteral("0000000001");
        d->Open(b.m.SQLC_DB);
    }
    for (auto _ : state) {
        doc::OpeningState s;
        s.Capture(*b.m.CDS_MITSUMORI, *b.m.CDS_MITSUMORI_Y, *b.m.CDS_MITSUMORI_SUB, QStringLiteral("M_SUB_ID"));
        benchmark::DoNotOptimize(s.LineCount());
    }
    for (ds::ClientDataSet *d : {b.m.CDS_MITSUMORI, b.m.CDS_MITSUMORI_Y, b.m.CDS_MITSUMORI_SUB})
        d->Close();
}
BENCHMARK(BM_OpeningStateCapture)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarks(argc, argv);
    F_mitsumori_sub = nullptr;
    return rc;
}
