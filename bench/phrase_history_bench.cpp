// The item-name history of the phrase pick list over 200,000 estimate lines
// in 200 estimates (1,800 distinct item names, one line in ten a subtotal):
// the time from the query to a filled grid in the shown picker, beside the
// same GROUP BY fetched through fb::Statement alone in the same run.
//
// Goal: the picker within 1.5 × the bare statement.
//
// Run: build/bench/phrase_history_bench

#include "bench/bench_modules.h"
#include "masters/phrase_history.h"
#include "masters/phrase_lists.h"
#include "platform/dataset/dataset.h"

#include <QApplication>

namespace {

// Together 200,000 lines; the count of distinct names worked out in the fixture depends on both
// values.
constexpr int kEstimates = 200;
constexpr int kLinesEach = 1000;

// Fills the estimate lines and opens the picker once; both benchmarks then read the same data.
struct Bench : BenchModules {
    std::unique_ptr<masters::TF_komoku_list> picker;

    Bench()
    {
        buildDataSets();
        fb::Connection &c = m.SQLC_DB;
        c.startTransaction(1);
        fb::Statement line(c, QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, "
                                             "NODE_LEVEL, KOMOKU_NAME, KUBUN_FLG) VALUES "
                                             "(:ID, :M_ID, :ID, '0000000000', 0, :NAME, :KUBUN)"));
        int id = 1;
        // id is not reset between estimates, so it runs from 1 to 200,000 and each line gets its
        // own key.
        for (int e = 1; e <= kEstimates; ++e) {
            for (int i = 0; i < kLinesEach; ++i, ++id) {
                line.set(QStringLiteral("ID"), fb::formatId(id));
                line.set(QStringLiteral("M_ID"), fb::formatId(e));
                // The last of every ten lines, i = 9, 19 and so on, which are exactly the lines
                // whose id is a multiple of 10.
                const bool subtotal = i % 10 == 9;
                // 7 and 2000 share no factor, so 2,000 consecutive ids give 2,000 different
                // numbers; the 200 ids that are subtotals drop out and 1,800 names remain, each on
                // 100 lines. For example, id 1 gives 7 and id 301 gives 107.
                line.set(QStringLiteral("NAME"), subtotal ? QStringLiteral("小計")
                                                          : QStringLiteral("内装仕上げ工事 %1").arg((id * 7) % 2000));
                if (subtotal)
                    line.set(QStringLiteral("KUBUN"), QStringLiteral("小計"));
                else
                    line.setNull(QStringLiteral("KUBUN"));
                line.execute();
            }
        }
        c.commit();
        picker = std::make_unique<masters::TF_komoku_list>(nullptr);
        // Must stay the same word as in BM_GroupByAlone, or the two benchmarks would query
        // different histories.
        picker->CALL = QStringLiteral("見積");
        picker->show();
        picker->ShowPage(true);
        // Handles the events left by showing the window here, so they do not fall into the first
        // timed iteration.
        QApplication::processEvents();
    }
};

// Set only once the fixture exists, so main can release the picker without building a fixture when
// no benchmark ran.
Bench *made = nullptr;

Bench &bench()
{
    static Bench instance;
    made = &instance;
    return instance;
}

void BM_PickerHistory(benchmark::State &state)
{
    Bench &b = bench();
    ds::ClientDataSet &h = *b.list.CDS_KOMOKU_RIREKI;
    for (auto _ : state) {
        b.picker->A_RIREKI_OPENExecute();
        // Keeps the events queued by the new rows inside the measured time, since the goal is a
        // filled grid and not just a finished query.
        QApplication::processEvents();
        benchmark::DoNotOptimize(b.picker->RxDBGrid2->model()->rowCount());
    }
    if (h.RecordCount() == 0)
        state.SkipWithError("empty history");
    state.counters["texts"] = h.RecordCount();
}
BENCHMARK(BM_PickerHistory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GroupByAlone(benchmark::State &state)
{
    Bench &b = bench();
    // The SQL text is built once outside the loop; preparing, running and fetching it are timed.
    const auto st = masters::PhraseHistoryStatement(masters::PhraseKind::Komoku, QStringLiteral("見積"), {}, {},
                                                    masters::kOrderFrequency);
    int rows = 0;
    for (auto _ : state) {
        fb::Statement s(b.m.SQLC_DB, st->sql);
        s.open();
        rows = 0;
        while (s.fetch()) {
            // Both columns are read from each row, so the floor includes converting the values and
            // not only stepping through the rows.
            benchmark::DoNotOptimize(s.asString(0));
            benchmark::DoNotOptimize(s.asInt64(1));
            ++rows;
        }
    }
    state.counters["texts"] = rows;
}
BENCHMARK(BM_GroupByAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    // Has to happen before QApplication is constructed, which picks the platform plugin. A value
    // already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (made)
        made->picker.reset();  // while the application still exists
    return 0;
}
