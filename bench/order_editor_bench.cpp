// The order editor on an order of 2,000 lines.
//
// Opening: the window made, the order loaded and the line grid painted up
// to its first row; the same opening without a window; beside them, the
// floor: the bare open of the order's two datasets.
//
// Saving: after one change to each line, the save (update-time claim, the
// lines and the header applied, the estimate's and project's ordered totals)
// in one transaction; beside it, the floor: a prepared insert of the same
// 2,000 rows in one transaction.
//
// Goal: each within twice its floor.
//
// Run: build/bench/order_editor_bench (offscreen)

#include "bench/bench_order.h"
#include "app/grid/multi_title_grid.h"
#include "editors/purchasing/f_tyumon_sub.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/os/registry.h"
#include "platform/ui/message_box.h"

#include <QApplication>
#include <QScopedValueRollback>

namespace {

const QString &kOrder = kBenchOrder;
constexpr int kLines = 2000;

struct Bench : BenchModules {
    Bench()
    {
        os::Registry::SetRootFolder(dir.path());
        buildDataSets();
        lookup.Master_Open();
        MessageBox::setAnswerer([](const MessageBox::Request &) { return MessageBox::Result::No; });
        BenchInsertOrder(m.SQLC_DB, kLines);
    }
};

Bench &bench()
{
    static Bench instance;
    return instance;
}

void BM_OpenOrderToFirstPaintedRow(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state) {
        TF_tyumon_sub w(b.m, b.lookup);
        TF_tyumon_sub::OpenRequest r;
        r.OPEN_T_ID = kOrder;
        w.Apply(r);
        w.show();
        QApplication::processEvents();
        w.DBGrid1->viewport()->repaint();
        benchmark::DoNotOptimize(w.Document().Lines().RecordCount());
        state.PauseTiming();
        w.close();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["lines"] = kLines;
}
BENCHMARK(BM_OpenOrderToFirstPaintedRow)->Unit(benchmark::kMillisecond)->UseRealTime();

// The order's opening without the window, to tell the two apart.
void BM_OpenOrderWithoutAWindow(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state) {
        TTyumonDocument d(b.m, b.lookup);
        d.OPEN_T_ID = kOrder;
        if (!d.Open())
            state.SkipWithError(d.ErrorText.toStdString().c_str());
        benchmark::DoNotOptimize(d.Lines().RecordCount());
        state.PauseTiming();
        d.Close();
        state.ResumeTiming();
    }
    state.counters["lines"] = kLines;
}
BENCHMARK(BM_OpenOrderWithoutAWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareOpenOfTheOrderDataSets(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state) {
        for (ds::ClientDataSet *d : {b.m.CDS_TYUMON, b.m.CDS_TYUMON_SUB}) {
            d->Close();
            d->Params()[QStringLiteral("T_ID")] = kOrder;
            d->Open(b.m.SQLC_DB);
        }
        benchmark::DoNotOptimize(b.m.CDS_TYUMON_SUB->RecordCount());
    }
    for (ds::ClientDataSet *d : {b.m.CDS_TYUMON, b.m.CDS_TYUMON_SUB})
        d->Close();
}
BENCHMARK(BM_BareOpenOfTheOrderDataSets)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveAfterOneChangePerLine(benchmark::State &state)
{
    Bench &b = bench();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TTyumonDocument d(b.m, b.lookup);
        d.OPEN_T_ID = kOrder;
        if (!d.Open()) {
            state.SkipWithError(d.ErrorText.toStdString().c_str());
            break;
        }
        {
            // The edits are not what is measured: no sums between them.
            const QScopedValueRollback<bool> quiet(b.m.ON_TYUMON_READ_FLG, true);
            ds::ClientDataSet &lines = d.Lines();
            ds::Field &tekiyo = lines.FieldByName(QStringLiteral("TEKIYO"));
            ++round;
            for (lines.First(); !lines.Eof(); lines.Next()) {
                lines.Edit();
                tekiyo.SetAsString(QStringLiteral("変更 %1").arg(round));
                lines.Post();
            }
        }
        state.ResumeTiming();
        if (!d.Commit()) {
            state.SkipWithError(d.ErrorText.toStdString().c_str());
            break;
        }
        state.PauseTiming();
        d.Close();
        state.ResumeTiming();
    }
    state.counters["lines"] = kLines;
}
BENCHMARK(BM_SaveAfterOneChangePerLine)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PreparedInsertOfTheSameRows(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state) {
        BenchInsertOrderLines(b.m.SQLC_DB, QStringLiteral("0000000002"), 100000, kLines);
        state.PauseTiming();
        b.m.SQLC_DB.execute(QStringLiteral("DELETE FROM T_TYUMON_SUB WHERE T_ID = '0000000002'"));
        state.ResumeTiming();
    }
    state.counters["lines"] = kLines;
}
BENCHMARK(BM_PreparedInsertOfTheSameRows)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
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
