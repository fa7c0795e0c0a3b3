// Bulk unit prices over 20,000 selected materials (BUZAI_TANKA_UPDATE: the
// stored prices read in the routine's transaction, the new price and rate
// computed, one UPDATE per material, a commit), beside the floor: the same
// 20,000 UPDATEs of precomputed values through one prepared statement of
// the plain database layer, in one transaction.
//
// Each benchmark reports per_row, the wall time of one material.
//
// Run: build/bench/buzai_tanka_bench

#include "bench/bench_modules.h"
#include "masters/buzai_tanka.h"
#include "platform/db/fbdb.h"

namespace {

constexpr int kRows = 20000;

struct Materials {
    BenchModules b;
    QStringList ids;

    Materials()
    {
        b.m.SQLC_DB.startTransaction(1);
        fb::Statement ins(b.m.SQLC_DB,
                          QStringLiteral("INSERT INTO T_BUZAI (BUZAI_ID, BUZAI_CD, KOMOKU_NAME, TEIKA, NEBIKI_RITSU, "
                                         "M_TANKA, SHIKIRI_RITSU, Y_TANKA) VALUES (:ID, :ID, :NAME, :T, 80, :M, 60, :Y)"));
        for (int i = 0; i < kRows; ++i) {
            const QString id = fb::formatId(i + 1);
            ins.set(QStringLiteral("ID"), id);
            ins.set(QStringLiteral("NAME"), QStringLiteral("部材 %1").arg(i));
            ins.set(QStringLiteral("T"), 1000.0 + i);
            ins.set(QStringLiteral("M"), 800.0 + i);
            ins.set(QStringLiteral("Y"), 600.0 + i);
            ins.execute();
            ids << id;
        }
        b.m.SQLC_DB.commit();
    }
};

Materials &materials()
{
    static Materials instance;
    return instance;
}

// Between runs, outside the timing: a full read, which collects the record
// versions the last run left behind, so that every run starts from the same
// state.
void collect(benchmark::State &state, Materials &m)
{
    state.PauseTiming();
    fb::Statement all(m.b.m.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM T_BUZAI"));
    all.open();
    all.fetch();
    all.close();
    state.ResumeTiming();
}

void perRow(benchmark::State &state)
{
    state.counters["per_row"] =
        benchmark::Counter(kRows, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BulkPrices(benchmark::State &state)
{
    Materials &m = materials();
    for (auto _ : state) {
        if (!BUZAI_TANKA_UPDATE(m.b.m, doc::PriceRule::EstimateOfCost, Money::fromInt(120), 10, RoundMode::Ceil,
                                m.ids))
            state.SkipWithError(m.b.m.LastErrorText.toStdString().c_str());
        collect(state, m);
    }
    perRow(state);
}
BENCHMARK(BM_BulkPrices)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PreparedUpdate(benchmark::State &state)
{
    Materials &m = materials();
    fb::Connection &c = m.b.m.SQLC_DB;
    for (auto _ : state) {
        c.startTransaction(5);
        fb::Statement upd(c, QStringLiteral("UPDATE T_BUZAI SET NEBIKI_RITSU = :NEBIKI_RITSU, M_TANKA = :M_TANKA "
                                            "WHERE BUZAI_ID = :BUZAI_ID"));
        for (int i = 0; i < kRows; ++i) {
            upd.set(QStringLiteral("NEBIKI_RITSU"), 72.0);
            upd.set(QStringLiteral("M_TANKA"), 720.0 + i);
            upd.set(QStringLiteral("BUZAI_ID"), m.ids[i]);
            upd.execute();
        }
        c.commit();
        collect(state, m);
    }
    perRow(state);
}
BENCHMARK(BM_PreparedUpdate)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks(argc, argv);
}
