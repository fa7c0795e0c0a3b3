// Reserving 1,000 new estimates from one connection (INSERT_T_MITSUMORI: the
// number lock, the id procedure, the greatest number, the insert, a commit
// each), compared with the floor: 1,000 bare INSERTs of the same rows, each
// in a transaction of its own, through the plain database layer.
//
// Each runs on a table already holding 0 or 20,000 numbered estimates (the
// argument): the next number comes from indexes, so a reservation should
// cost the same on both.
//
// Each benchmark reports per_row, the wall time of one reservation or insert.
//
// Run: build/bench/reserve_numbers_bench

#include "bench/bench_modules.h"
#include "platform/db/fbdb.h"

#include <QDateTime>

namespace {

constexpr int kRows = 1000;

BenchModules &modules()
{
    static BenchModules instance;
    return instance;
}

// Estimates standing before the run have ids starting with "P"; the rows a
// run adds are removed after it.
void clear(BenchModules &b)
{
    b.m.SQLC_DB.execute(QStringLiteral("DELETE FROM T_MITSUMORI WHERE M_ID NOT STARTING WITH 'P'"));
}

void prefill(BenchModules &b, int rows)
{
    fb::Connection &c = b.m.SQLC_DB;
    c.execute(QStringLiteral("DELETE FROM T_MITSUMORI"));
    c.startTransaction(1);
    fb::Statement ins(c, QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME) VALUES (:M_ID, :M_NO, '工事')"));
    for (int i = 1; i <= rows; ++i) {
        ins.set(QStringLiteral("M_ID"), QStringLiteral("P%1").arg(i, 9, 10, QLatin1Char('0')));
        ins.set(QStringLiteral("M_NO"), QString::number(i).rightJustified(5, QLatin1Char('0')));
        ins.execute();
    }
    c.commit();
}

void perRow(benchmark::State &state)
{
    state.counters["per_row"] =
        benchmark::Counter(kRows, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ReserveEstimates(benchmark::State &state)
{
    BenchModules &b = modules();
    prefill(b, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (int i = 0; i < kRows; ++i)
            if (b.m.INSERT_T_MITSUMORI() == TDM_db_m::NO_ID)
                state.SkipWithError(b.m.LastErrorText.toStdString().c_str());
        state.PauseTiming();
        clear(b);
        state.ResumeTiming();
    }
    perRow(state);
}
BENCHMARK(BM_ReserveEstimates)->Arg(0)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareInsert(benchmark::State &state)
{
    BenchModules &b = modules();
    prefill(b, static_cast<int>(state.range(0)));
    fb::Statement ins(b.m.SQLC_DB, QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, INSERT_DATE, KOJI_NAME) "
                                                  "VALUES (:M_ID, :M_NO, :INSERT_DATE, :KOJI_NAME)"));
    int64_t next = 1;
    for (auto _ : state) {
        for (int i = 0; i < kRows; ++i, ++next) {
            b.m.SQLC_DB.startTransaction(1);
            ins.set(QStringLiteral("M_ID"), fb::formatId(next));
            ins.set(QStringLiteral("M_NO"), QString::number(next));
            ins.set(QStringLiteral("INSERT_DATE"), fb::Timestamp::fromDateTime(QDateTime::currentDateTime()));
            ins.set(QStringLiteral("KOJI_NAME"), TDM_db_m::RESERVED_KOJI_NAME);
            ins.execute();
            b.m.SQLC_DB.commit();
        }
        state.PauseTiming();
        clear(b);
        state.ResumeTiming();
    }
    perRow(state);
}
BENCHMARK(BM_BareInsert)->Arg(0)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks(argc, argv);
}
