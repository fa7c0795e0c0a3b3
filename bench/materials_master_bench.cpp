// The materials master window on 20,000 materials in 300 categories (20
// top categories of 14 subcategories each): opening the window (building
// the category tree and the first activation, which lists every material)
// and each query while typing an item name, with the root and with a top
// category focused (its subtree), beside a raw fetch of the same rows
// through fb::Statement.
//
// Goal: each within 2× of its raw fetch.
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/materials_master_bench

#include "bench/bench_modules.h"
#include "bench/materials_seed.h"
#include "masters/buzai.h"
#include "platform/dataset/dataset.h"
#include "platform/tree/tree_view.h"

#include <QApplication>
#include <QComboBox>

namespace {

using namespace bench_materials;
const char *const kWords[] = {"瓦", "瓦材", "瓦材1", "瓦材12"};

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

QString listSql(const masters::TF_buzai &w, QVariantMap *params)
{
    const masters::SearchStatement st = w.BuzaiStatement();
    *params = st.params;
    return st.sql + QStringLiteral("ORDER BY ") + w.ORDER_COLUMN;
}

void BM_OpenWindow(benchmark::State &state)
{
    bench();
    for (auto _ : state) {
        masters::TF_buzai w(nullptr);
        w.OPEN_FLG = true;  // as after its show: the first activation lists everything
        w.Activated();
        if (w.DataSet()->RecordCount() != kMaterials)
            state.SkipWithError("wrong count");
    }
}

void BM_OpenRaw(benchmark::State &state)
{
    Bench &b = bench();
    masters::TF_buzai w(nullptr);
    QVariantMap params;
    const QString sql = listSql(w, &params);
    for (auto _ : state) {
        BenchRawFetch(b.m.SQLC_DB, QStringLiteral("SELECT * FROM T_B_KUBUN ORDER BY NODE_LEVEL, P_B_LINK_ID, B_KUBUN_CD"), {});
        if (BenchRawFetch(b.m.SQLC_DB, sql, params) != kMaterials)
            state.SkipWithError("wrong count");
    }
}

// arg 0: the root focused; 1: the first top category (its subtree).
void focusFor(masters::TF_buzai &w, const benchmark::State &state)
{
    w.VST->FocusKey(state.range(0) ? kubunId(1) : masters::kRootBKubunId);
    w.VST->FlushChange();
}

void BM_TypeItemName(benchmark::State &state)
{
    bench();
    masters::TF_buzai w(nullptr);
    w.OPEN_FLG = true;
    w.Activated();
    focusFor(w, state);
    for (auto _ : state)
        for (const char *word : kWords) {
            w.E_KOMOKU_NAME->setEditText(QString::fromUtf8(word));
            w.A_ALLExecute();
        }
    state.counters["found"] = w.DataSet()->RecordCount();
}

void BM_TypeItemNameRaw(benchmark::State &state)
{
    Bench &b = bench();
    masters::TF_buzai w(nullptr);
    focusFor(w, state);
    std::vector<std::pair<QString, QVariantMap>> queries;
    for (const char *word : kWords) {
        w.E_KOMOKU_NAME->setEditText(QString::fromUtf8(word));
        QVariantMap params;
        const QString sql = listSql(w, &params);
        queries.emplace_back(sql, params);
    }
    for (auto _ : state)
        for (const auto &[sql, params] : queries)
            BenchRawFetch(b.m.SQLC_DB, sql, params);
}

}  // namespace

BENCHMARK(BM_OpenWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeItemName)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeItemNameRaw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return RunBenchmarks<QApplication>(argc, argv); }
