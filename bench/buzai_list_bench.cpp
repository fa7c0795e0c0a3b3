// The editors' materials list on 20,000 materials in 300 categories: the
// first showing (the window with its category tree, the COUNT of the
// materials and the first packet of 100 rows) and each filter query while
// typing an item name (count and first packet again), with the root and
// with a top category focused (its subtree), beside the same COUNT and a
// raw fetch of the first 100 rows through fb::Statement in the same run.
//
// Goal: each within 2× of its raw counterpart.
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/buzai_list_bench

#include "bench/bench_modules.h"
#include "bench/materials_seed.h"
#include "data/modules/buzai_list_owner.h"
#include "masters/b_kubun_tree.h"
#include "masters/buzai_list.h"
#include "platform/dataset/dataset.h"
#include "platform/tree/tree_view.h"

#include <QApplication>
#include <QComboBox>

namespace {

using namespace bench_materials;
const char *const kWords[] = {"瓦", "瓦材", "瓦材1", "瓦材12"};
constexpr int kPacket = 100;

struct Bench : BenchModules {
    Bench()
    {
        buildDataSets();
        Seed(m.SQLC_DB);
    }
};

Bench &bench()
{
    static Bench instance;
    return instance;
}

// The list only reads its owner when writing; an estimate editor's lines.
class Owner : public IBuzaiListOwner {
public:
    QString BuzaiKind() const override { return QStringLiteral("見積"); }
    ds::ClientDataSet &BuzaiLines() override { return lines; }
    bool LockCheck(bool) override { return false; }
    bool A_APPEND() override { return false; }
    bool A_INSERT() override { return false; }
    ds::ClientDataSet lines;
};

// The COUNT and the first packet of the list's own statements, read raw.
int rawCountAndPacket(fb::Connection &c, const masters::TF_buzai_list &w)
{
    const masters::SearchStatement count = w.Statement(true);
    fb::Statement cq(c, count.sql);
    for (auto it = count.params.begin(); it != count.params.end(); ++it)
        if (cq.hasParam(it.key()))
            cq.set(it.key(), it.value());
    cq.open();
    const int total = cq.fetch() ? cq.asInt(0) : 0;
    cq.close();
    const masters::SearchStatement rows = w.Statement(false);
    BenchRawFetch(c, rows.sql, rows.params, kPacket);
    return total;
}

// arg 0: the root focused; 1: the first top category (its subtree).
void focusFor(masters::TF_buzai_list &w, const benchmark::State &state)
{
    w.VST->FocusKey(state.range(0) ? kubunId(1) : masters::kRootBKubunId);
    w.VST->FlushChange();
}

void BM_FirstShowing(benchmark::State &state)
{
    bench();
    Owner owner;
    for (auto _ : state) {
        masters::TF_buzai_list w(owner, nullptr);
        w.A_DATA_OPENExecute();
        if (w.RecordCountValue != kMaterials)
            state.SkipWithError("wrong count");
    }
}

void BM_FirstShowingRaw(benchmark::State &state)
{
    Bench &b = bench();
    Owner owner;
    masters::TF_buzai_list w(owner, nullptr);
    for (auto _ : state) {
        BenchRawFetch(b.m.SQLC_DB, QStringLiteral("SELECT * FROM T_B_KUBUN ORDER BY NODE_LEVEL, P_B_LINK_ID, B_KUBUN_CD"), {});
        if (rawCountAndPacket(b.m.SQLC_DB, w) != kMaterials)
            state.SkipWithError("wrong count");
    }
}

void BM_TypeItemName(benchmark::State &state)
{
    bench();
    Owner owner;
    masters::TF_buzai_list w(owner, nullptr);
    focusFor(w, state);
    for (auto _ : state)
        for (const char *word : kWords) {
            w.E_KOMOKU_NAME->setEditText(QString::fromUtf8(word));
            w.A_DATA_OPENExecute();
        }
    state.counters["found"] = w.RecordCountValue;
}

void BM_TypeItemNameRaw(benchmark::State &state)
{
    Bench &b = bench();
    Owner owner;
    masters::TF_buzai_list w(owner, nullptr);
    focusFor(w, state);
    for (auto _ : state)
        for (const char *word : kWords) {
            w.E_KOMOKU_NAME->setEditText(QString::fromUtf8(word));
            rawCountAndPacket(b.m.SQLC_DB, w);
        }
}

}  // namespace

BENCHMARK(BM_FirstShowing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstShowingRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeItemName)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeItemNameRaw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return RunBenchmarks<QApplication>(argc, argv); }
