// The order list of one estimate with 300 orders (TF_tyumon_list): the
// window made, shown, the list loaded and painted, then sorted by the
// ordered amount; beside it, the floor: a raw fetch of the same rows
// through the plain database layer.
//
// Goal: within twice the floor.
//
// Run: build/bench/estimate_orders_bench (offscreen)

#include "app/grid/multi_title_grid.h"
#include "bench/bench_modules.h"
#include "editors/purchasing/tyumon_list.h"
#include "platform/dataset/dataset.h"
#include "platform/os/registry.h"
#include "platform/ui/message_box.h"

#include <QApplication>

namespace {

// One shared fixture holds an estimate, seven T_HATTYUSAKI rows and 300 orders, and both
// benchmarks reach it through bench(). The first times a new window from construction to the
// repaint after sorting, with closing left off the clock. The second sends a joined SELECT for the
// same estimate through BenchRawFetch. Both publish their row count, so a reader can see that the
// two times cover the same amount of data. main creates the QApplication before it runs them,
// because the fixture and the windows are built inside the benchmarks.
const QString kEst = QStringLiteral("0000000001");
constexpr int kOrders = 300;

struct Bench : BenchModules {
    Bench()
    {
        os::Registry::SetRootFolder(dir.path());
        buildDataSets();
        lookup.Master_Open();
        // Every message box is answered Ok by code, since an offscreen run has no user to close
        // one.
        MessageBox::setAnswerer([](const MessageBox::Request &) { return MessageBox::Result::Ok; });
        m.SQLC_DB.execute(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME) VALUES ('%1', 'B-1', "
                                         "'駅前改修')")
                              .arg(kEst));
        // All supplier and order rows go in under one transaction with two reused statements,
        // which keeps the set-up short.
        m.SQLC_DB.startTransaction(1);
        fb::Statement sup(m.SQLC_DB, QStringLiteral("INSERT INTO T_HATTYUSAKI (HATTYUSAKI_ID, HATTYUSAKI_CD, "
                                                    "HATTYUSAKI_NAME) VALUES (:H, :C, :N)"));
        for (int h = 0; h < 7; ++h) {
            sup.set(QStringLiteral("H"), QStringLiteral("H%1").arg(h));
            sup.set(QStringLiteral("C"), QString::number(h));
            sup.set(QStringLiteral("N"), QStringLiteral("発注先%1").arg(h));
            sup.execute();
        }
        fb::Statement head(m.SQLC_DB, QStringLiteral("INSERT INTO T_TYUMON (T_ID, M_ID, T_NO, HAKKO_DATE, "
                                                     "HATTYUSAKI_ID, T_KEI, T_KEI_KOMI, T_BIKOU) VALUES (:T, :M, "
                                                     ":NO, :D, :H, :K, :K, :B)"));
        for (int o = 0; o < kOrders; ++o) {
            head.set(QStringLiteral("T"), fb::formatId(o + 1));
            head.set(QStringLiteral("M"), kEst);
            // Padding to three digits keeps text order equal to number order: o = 0 gives B-1-001
            // and o = 299 gives B-1-300.
            head.set(QStringLiteral("NO"), QStringLiteral("B-1-%1").arg(o + 1, 3, 10, QLatin1Char('0')));
            head.set(QStringLiteral("D"), QDate(2024, 1, 1).addDays(o % 60));
            head.set(QStringLiteral("H"), QStringLiteral("H%1").arg(o % 7));
            // Multiplying by 37 modulo 101 scatters the amounts, so the sort has real work: orders
            // 0, 1, 2, 3 get 0, 37000, 74000, 10000. The values repeat after 101 orders, which
            // also gives ties. The one :K value fills both T_KEI and T_KEI_KOMI.
            head.set(QStringLiteral("K"), 1000.0 * ((o * 37) % 101));
            head.set(QStringLiteral("B"), QStringLiteral("備考 %1").arg(o));
            head.execute();
        }
        m.SQLC_DB.commit();
    }
};

Bench &bench()
{
    static Bench b;
    return b;
}

void BM_OrderListOpenedAndSorted(benchmark::State &state)
{
    Bench &b = bench();
    int rows = 0;
    for (auto _ : state) {
        TF_tyumon_list w(b.m, b.list);
        w.OPEN_M_ID = kEst;
        w.show();
        QApplication::processEvents();
        w.SortBy(QStringLiteral("T_KEI_KOMI"));
        // repaint() draws at once, where update() would only queue the work and could let it slip
        // past the clock.
        w.RxDBGrid1->viewport()->repaint();
        rows = w.List().RecordCount();
        state.PauseTiming();
        w.close();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_OrderListOpenedAndSorted)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the list's rows read through the plain database layer.
void BM_RawFetchOfTheSameRows(benchmark::State &state)
{
    Bench &b = bench();
    const QVariantMap p{{QStringLiteral("M_ID"), kEst}};
    int rows = 0;
    for (auto _ : state)
        rows = BenchRawFetch(b.m.SQLC_DB,
                             QStringLiteral("SELECT T.*, H.HATTYUSAKI_CD, H.HATTYUSAKI_NAME, S.SYAIN_NAME FROM "
                                            "T_TYUMON T LEFT OUTER JOIN T_HATTYUSAKI H ON T.HATTYUSAKI_ID = "
                                            "H.HATTYUSAKI_ID LEFT OUTER JOIN T_SYAIN S ON T.SYAIN_ID = S.SYAIN_ID "
                                            "WHERE T.M_ID = :M_ID ORDER BY T.T_NO"),
                             p);
    state.counters["rows"] = rows;
}
BENCHMARK(BM_RawFetchOfTheSameRows)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    // The platform must be chosen before QApplication is constructed, and a value already set by
    // the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
