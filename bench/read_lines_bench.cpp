// Reading lines from another estimate: two top lines of the stored estimate
// of 10,023 lines, each with everything below it (2,004 lines), checked in
// the read tree and inserted before a top line of the open estimate, with
// the roll-up. Loading the source and building its tree are timed apart.
// Each run is undone outside the timing.
//
// Goal: the insertion under 0.5 s.
//
// Run: build/bench/read_lines_bench

#include "bench/bench_document.h"
#include "bench/bench_main.h"
#include "editors/document/read_lines.h"
#include "platform/dataset/dataset.h"

namespace {

BenchDocument &bench()
{
    static BenchDocument instance;
    return instance;
}

void BM_LoadSourceTree(benchmark::State &state)
{
    BenchDocument &b = bench();
    readlines::ReadTree t;
    for (auto _ : state) {
        readlines::OpenLines(b.m, readlines::EstimateSource, QStringLiteral("0000000001"));
        readlines::BuildTree(t, *b.m.CDS_MITSUMORI_READ, readlines::EstimateSource);
    }
    state.counters["lines"] = t.Count();
}
BENCHMARK(BM_LoadSourceTree)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadTwoBranches(benchmark::State &state)
{
    BenchDocument &b = bench();
    readlines::ReadTree src;
    readlines::OpenLines(b.m, readlines::EstimateSource, QStringLiteral("0000000001"));
    readlines::BuildTree(src, *b.m.CDS_MITSUMORI_READ, readlines::EstimateSource);
    src.SetChecked(src.First(), true);
    src.SetChecked(src.NextSibling(src.First()), true);
    TMitsumoriTree &t = b.doc.VST();
    for (auto _ : state) {
        state.PauseTiming();
        b.doc.FocusLine(t.NextSibling(t.NextSibling(t.NextSibling(t.First()))));
        const int before = t.Count();
        state.ResumeTiming();
        b.doc.A_REC_COPY_FROM_LIST(src);
        if (!b.doc.A_REC_COPY_INSERT_FROM_LIST(src, *b.m.CDS_MITSUMORI_READ) || t.Count() != before + 2004)
            state.SkipWithError("not read");
        state.PauseTiming();
        b.doc.SL_COPY_LIST.clear();
        if (!b.doc.A_UNDO())
            state.SkipWithError("nothing undone");
        state.ResumeTiming();
    }
    state.counters["lines"] = 2004;
}
BENCHMARK(BM_ReadTwoBranches)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarks(argc, argv);
    bench().doc.Close();
    F_mitsumori_sub = nullptr;
    return rc;
}
