// "再集計" and one bulk price command on the estimate of 10,023 lines in 4
// levels: the full re-sum (every level once, the header chain), and the
// unit-price rule over every line of the estimate with its one undo point
// and the roll-up of every touched branch.
//
// Goals: "再集計" under 100 ms; the bulk price command under 500 ms.
//
// Run: build/bench/recalculation_bench

#include "bench/bench_document.h"
#include "editors/document/document_core.h"

namespace {

using Bench = BenchDocument;

Bench &bench()
{
    static Bench instance;
    return instance;
}

// The first run writes the sums of every parent line the benchmark estimate
// was stored without (about 2,700 rows); the later runs find them right, as
// an estimate saved by the editor has them.
void BM_AllRecalcFirst(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state)
        b.doc.A_ALL_RECALC();
    state.counters["lines"] = b.lines;
}
BENCHMARK(BM_AllRecalcFirst)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_AllRecalc(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state)
        b.doc.A_ALL_RECALC();
    state.counters["lines"] = b.lines;
}
BENCHMARK(BM_AllRecalc)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BulkPriceAllLines(benchmark::State &state)
{
    Bench &b = bench();
    b.doc.FocusLine(b.doc.VST().First());
    doc::PriceChange change{doc::PriceRule::EstimateByMargin, Money::fromInt(20), Money::fromInt(10),
                            RoundMode::Roundoff, doc::BulkRange::All};
    for (auto _ : state) {
        if (!b.doc.A_TANKA_CHANGE(change))
            state.SkipWithError("nothing ran");
    }
    state.counters["lines"] = b.lines;
    state.counters["changed"] = static_cast<double>(b.doc.BulkLines(doc::BulkRange::All).size());
}
BENCHMARK(BM_BulkPriceAllLines)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarks(argc, argv);
    bench().doc.Close();
    F_mitsumori_sub = nullptr;
    return rc;
}
