// Undo of one step on the estimate of 10,023 lines in 4 levels: the lines'
// and header's save points set back, the line tree rebuilt and the recorded
// line focused with its page. The step undone is one typed line; beside it,
// the floor: the tree rebuild alone on the same lines.
//
// Goal: one undo under 200 ms.
//
// Run: build/bench/undo_bench

#include "bench/bench_document.h"
#include "editors/document/document_core.h"
#include "platform/dataset/dataset.h"
#include "platform/ui/message_box.h"

namespace {

using Bench = BenchDocument;

Bench &bench()
{
    static Bench instance;
    return instance;
}

// Types into the last line of the deepest page and leaves it, as a user would.
void typeOneLine(TMitsumoriDocument &d)
{
    TMitsumoriTree &t = d.VST();
    PVirtualNode last = t.First();
    for (PVirtualNode n = last; n != tree::NoNode; n = t.Next(n))
        last = n;
    d.FocusLine(last);
    d.Lines().Edit();
    d.Lines().FieldByName(QStringLiteral("KOMOKU_NAME")).SetAsString(QStringLiteral("変更"));
    d.Lines().Post();
    d.FocusLine(t.First());
}

void BM_UndoOneStep(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state) {
        state.PauseTiming();
        typeOneLine(b.doc);
        state.ResumeTiming();
        if (!b.doc.A_UNDO())
            state.SkipWithError("nothing undone");
    }
    state.counters["lines"] = b.lines;
}
BENCHMARK(BM_UndoOneStep)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TreeRebuildAlone(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state)
        b.doc.A_MAKE_VST();
}
BENCHMARK(BM_TreeRebuildAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarks(argc, argv);
    bench().doc.Close();
    F_mitsumori_sub = nullptr;
    return rc;
}
