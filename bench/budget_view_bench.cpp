// The execution budget view on the estimate of 10,023 lines with 300
// orders of 10 lines each (3,000 order lines: most on a line with its own
// texts, one in five under another name, one in fifty without a line).
//
// Opening: the window made, the view loaded (header, order totals, lines,
// order lines attached, tree built and rolled up) and the tree painted; the
// same load without a window; beside them, the floor: a raw fetch of the
// same rows (header, order totals, lines, order lines) through the plain
// database layer.
//
// Goal: under 1 s to the first paint and within three times the floor.
//
// Run: build/bench/budget_view_bench (offscreen)

#include "bench/bench_modules.h"
#include "editors/purchasing/f_yosan_sub.h"
#include "editors/purchasing/yosan_model.h"
#include "platform/os/registry.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/message_box.h"

#include <QApplication>
#include <QTreeView>

namespace {

// The seeding, the view, the model and the raw queries all use this key, so they work on the same
// estimate.
const QString kEst = QStringLiteral("0000000001");
constexpr int kOrders = 300;
constexpr int kOrderLines = 10;

// Builds the estimate first and then the orders on top of it, because each order line takes its
// link and name from a leaf line already stored.
struct Bench : BenchModules {
    int lines = 0;
    Bench()
    {
        // The registry root is moved into the bench's own folder before the data sets and windows
        // exist, so what they keep through os::Registry stays apart from the user's settings.
        os::Registry::SetRootFolder(dir.path());
        buildDataSets();
        lookup.Master_Open();
        // Any message box is answered with Ok at once; nobody is there to press a button, and a
        // waiting dialog would stall the run.
        MessageBox::setAnswerer([](const MessageBox::Request &) { return MessageBox::Result::Ok; });
        BenchEstimate estimate(m.SQLC_DB, kEst);
        lines = estimate.lines;

        // Parallel lists: names[i] is the item name of the line whose link id is leaves[i], so
        // both must be filled from the same fetch.
        QStringList leaves, names;
        {
            // The block ends the reading statement before the transaction for the inserts is
            // started.
            fb::Statement q(m.SQLC_DB, QStringLiteral("SELECT M_LINK_ID, KOMOKU_NAME FROM T_MITSUMORI_SUB WHERE "
                                                      "M_ID = :M AND CHILD_COUNT = 0 AND KUBUN_FLG IS NULL "
                                                      "ORDER BY M_SUB_ID"));
            q.set(QStringLiteral("M"), kEst);
            q.open();
            while (q.fetch()) {
                leaves << q.asString(0);
                names << q.asString(1);
            }
        }
        // All 300 order headers and 3,000 order lines go in under one transaction, which spares a
        // commit per row.
        m.SQLC_DB.startTransaction(1);
        fb::Statement head(m.SQLC_DB, QStringLiteral("INSERT INTO T_TYUMON (T_ID, M_ID, T_NO, HAKKO_DATE, "
                                                     "HATTYUSAKI_ID, T_KEI) VALUES (:T, :M, :NO, :D, :H, :K)"));
        fb::Statement line(m.SQLC_DB, QStringLiteral("INSERT INTO T_TYUMON_SUB (T_SUB_ID, T_ID, M_ID, M_LINK_ID, "
                                                     "KOMOKU_NAME, SU, T_TANKA, T_KEI) VALUES (:S, :T, :M, :L, :N, "
                                                     "1, :K, :K)"));
        int sub = 1;
        for (int o = 0; o < kOrders; ++o) {
            const QString tId = fb::formatId(o + 1);
            head.set(QStringLiteral("T"), tId);
            head.set(QStringLiteral("M"), kEst);
            // Padded to three digits, from B-1-001 to B-1-300, so that sorting the order numbers
            // as text, as the raw query below does, gives their numeric order.
            head.set(QStringLiteral("NO"), QStringLiteral("B-1-%1").arg(o + 1, 3, 10, QLatin1Char('0')));
            // Dates run from 2024-01-01 to 2024-02-29 (o % 60 is at most 59), all before kDate, so
            // the date limit leaves no order out.
            head.set(QStringLiteral("D"), QDate(2024, 1, 1).addDays(o % 60));
            head.set(QStringLiteral("H"), QStringLiteral("H%1").arg(o % 7));
            // The header total matches its lines: 10 lines of 10,000 each give 100,000.
            head.set(QStringLiteral("K"), 10000.0 * kOrderLines);
            head.execute();
            for (int i = 0; i < kOrderLines; ++i, ++sub) {
                const int leaf = (o * kOrderLines + i) % static_cast<int>(leaves.size());
                line.set(QStringLiteral("S"), fb::formatId(sub));
                line.set(QStringLiteral("T"), tId);
                line.set(QStringLiteral("M"), kEst);
                if (sub % 50 == 0)
                    line.setNull(QStringLiteral("L"));
                else
                    line.set(QStringLiteral("L"), leaves.at(leaf));
                line.set(QStringLiteral("N"), sub % 5 == 0 ? QStringLiteral("別名 %1").arg(sub) : names.at(leaf));
                line.set(QStringLiteral("K"), 10000.0);
                line.execute();
            }
        }
        m.SQLC_DB.commit();
    }
};

Bench &bench()
{
    // Built on the first call, when main has already made the QApplication. Each benchmark calls
    // this before its timed loop, so the seeding is not measured.
    static Bench b;
    return b;
}

const QDate kDate(2024, 12, 31);

void BM_OpenBudgetViewToFirstPaint(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state) {
        TF_yosan_sub w(b.m);
        // The estimate and the date are set before show(), since nothing later in the loop passes
        // them to the window.
        w.OPEN_M_ID = kEst;
        w.E_DATE->setText(kDate.toString(u"yyyy/MM/dd"));
        w.show();
        // Pending events are handled first, then repaint() paints the tree synchronously, so the
        // paint falls inside the measured time instead of waiting in the event queue.
        QApplication::processEvents();
        w.TreeView()->viewport()->repaint();
        benchmark::DoNotOptimize(w.VST().Count());
        state.PauseTiming();
        w.close();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["lines"] = b.lines;
}
BENCHMARK(BM_OpenBudgetViewToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadBudgetWithoutAWindow(benchmark::State &state)
{
    Bench &b = bench();
    // One model serves all iterations, so from the second one on Load also replaces the tree of
    // the previous load.
    TYosanModel model(b.m);
    for (auto _ : state) {
        model.Load(kEst, kDate);
        benchmark::DoNotOptimize(model.VST().Count());
    }
    state.counters["nodes"] = model.VST().Count();
}
BENCHMARK(BM_LoadBudgetWithoutAWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the same rows read through the plain database layer.
void BM_RawFetchOfTheSameRows(benchmark::State &state)
{
    Bench &b = bench();
    // The limit is the day after kDate, compared with "<", so orders issued on 31 December itself
    // still count, even with a time of day.
    const QVariantMap p{{QStringLiteral("M_ID"), kEst}, {QStringLiteral("NEXT_DAY"), kDate.addDays(1)}};
    int rows = 0;
    for (auto _ : state) {
        // Assigned here and added to below, so the counter shows the rows of one iteration and not
        // a running sum.
        rows = BenchRawFetch(b.m.SQLC_DB, QStringLiteral("SELECT * FROM T_MITSUMORI WHERE M_ID = :M_ID"), p);
        rows += BenchRawFetch(b.m.SQLC_DB,
                              QStringLiteral("SELECT SUM(T_HIKAZEI), SUM(T_KEI), SUM(T_TAX), SUM(T_KEI_KOMI) FROM "
                                             "T_TYUMON WHERE M_ID = :M_ID AND HAKKO_DATE < :NEXT_DAY"),
                              p);
        rows += BenchRawFetch(b.m.SQLC_DB,
                              QStringLiteral("SELECT * FROM T_MITSUMORI_SUB WHERE M_ID = :M_ID AND M_PRINT_FLG IS "
                                             "NULL ORDER BY NODE_LEVEL, M_SUB_ID"),
                              p);
        // Lines without a link still pass because their T_KEI is set, so all 3,000 seeded lines
        // are read. The date test sits in WHERE, so a line with no matching order would drop out
        // despite the outer join.
        rows += BenchRawFetch(b.m.SQLC_DB,
                              QStringLiteral("SELECT T.*, TM.HATTYUSAKI_ID, TM.T_NO, TM.HAKKO_DATE, TM.JYOKYO_FLG FROM "
                                             "T_TYUMON_SUB T LEFT OUTER JOIN T_TYUMON TM ON T.T_ID = TM.T_ID WHERE "
                                             "T.M_ID = :M_ID AND (T.T_KEI IS NOT NULL OR T.M_LINK_ID IS NOT NULL) AND "
                                             "TM.HAKKO_DATE < :NEXT_DAY ORDER BY TM.T_NO, T.T_SUB_ID"),
                              p);
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_RawFetchOfTheSameRows)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    // Must come before the QApplication, which picks its platform plugin while being constructed;
    // a value already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Qt and the benchmark library each take their own options out of argv in turn; whatever is
    // left after both is an error and ends the run with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
