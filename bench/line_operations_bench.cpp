// Line operations on the estimate of 10,023 lines in 4 levels: two top
// lines with everything below them (2,004 lines) copied and inserted before
// another top line, and the same two deleted, each with its roll-up. Each
// run is undone outside the timing.
//
// Goal: each under 0.5 s.
//
// Run: build/bench/line_operations_bench

#include "bench/bench_document.h"
#include "editors/document/document_core.h"
#include "platform/dataset/dataset.h"
#include "platform/ui/message_box.h"

namespace {

struct Bench : BenchDocument {
    // The first two top lines, each with 1,001 lines below it.
    QList<PVirtualNode> twoSubtrees()
    {
        TMitsumoriTree &t = doc.VST();
        return {t.First(), t.NextSibling(t.First())};
    }
    void undo(benchmark::State &state)
    {
        state.PauseTiming();
        if (!doc.A_UNDO())
            state.SkipWithError("nothing undone");
        state.ResumeTiming();
    }
};

Bench &bench()
{
    static Bench instance;
    return instance;
}

void BM_CopyInsertSubtrees(benchmark::State &state)
{
    Bench &b = bench();
    TMitsumoriTree &t = b.doc.VST();
    for (auto _ : state) {
        state.PauseTiming();
        b.doc.FocusLine(t.First());
        b.doc.A_REC_COPY(b.twoSubtrees());
        // Before the fourth top line.
        b.doc.FocusLine(t.NextSibling(t.NextSibling(t.NextSibling(t.First()))));
        const int before = t.Count();
        state.ResumeTiming();
        if (!b.doc.A_REC_COPY_INSERT() || t.Count() != before + 2004)
            state.SkipWithError("not inserted");
        b.undo(state);
    }
    state.counters["lines"] = b.lines;
}
BENCHMARK(BM_CopyInsertSubtrees)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DeleteSubtrees(benchmark::State &state)
{
    Bench &b = bench();
    TMitsumoriTree &t = b.doc.VST();
    for (auto _ : state) {
        state.PauseTiming();
        b.doc.FocusLine(t.First());
        const int before = t.Count();
        state.ResumeTiming();
        if (!b.doc.A_DELETE(b.twoSubtrees(), false) || t.Count() != before - 2004)
            state.SkipWithError("not deleted");
        b.undo(state);
    }
    state.counters["lines"] = b.lines;
}
BENCHMARK(BM_DeleteSubtrees)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarks(argc, argv);
    bench().doc.Close();
    F_mitsumori_sub = nullptr;
    return rc;
}
