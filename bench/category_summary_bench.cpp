// The category summary of the budget of 10,023 lines whose leaves carry 50
// summary categories.
//
// The summary: the category query and the build of its rows from the
// loaded budget tree (slots, parents, subtotal, total and grand-total rows);
// the window opened to its first paint; a switch of the display mode with
// the repaint of the tree. Beside them, the floor: one bare walk of the
// budget tree adding the same 50 + 50 slots per node.
//
// Goal: the summary under 300 ms, the mode switch under 50 ms.
//
// Run: build/bench/category_summary_bench (offscreen)

#include "app/settings/main_settings.h"
#include "bench/bench_modules.h"
#include "editors/purchasing/f_yosan_sub.h"
#include "editors/purchasing/syukei_name_model.h"
#include "editors/purchasing/syukei_name_syukei.h"
#include "platform/os/registry.h"
#include "platform/tree/tree_model.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/message_box.h"

#include <QApplication>
#include <QComboBox>
#include <QTreeView>

#include <array>

namespace {

const QString kEst = QStringLiteral("0000000001");

struct Bench : BenchModules {
    int lines = 0;
    // Left to the end of the process: the window must not outlive the
    // application object in a static destructor.
    TF_yosan_sub *view = nullptr;
    Bench()
    {
        os::Registry::SetRootFolder(dir.path());
        settings::Current().GRIDPass = dir.filePath(QStringLiteral("grids"));
        buildDataSets();
        lookup.Master_Open();
        MessageBox::setAnswerer([](const MessageBox::Request &) { return MessageBox::Result::Ok; });
        BenchEstimate estimate(m.SQLC_DB, kEst);
        lines = estimate.lines;
        m.SQLC_DB.startTransaction(1);
        m.SQLC_DB.execute(QStringLiteral("UPDATE T_MITSUMORI_SUB SET SYUKEI_NAME = '分類' || "
                                         "MOD(CAST(M_SUB_ID AS INTEGER), 50) WHERE CHILD_COUNT = 0"));
        m.SQLC_DB.commit();
        view = new TF_yosan_sub(m);
        view->OPEN_M_ID = kEst;
        view->E_DATE->setText(QStringLiteral("2024/12/31"));
        view->Model().Load(kEst, QDate(2024, 12, 31));
    }
};

Bench &bench()
{
    static Bench b;
    return b;
}

void BM_CategorySummaryBuild(benchmark::State &state)
{
    Bench &b = bench();
    TSyukeiNameModel model;
    for (auto _ : state) {
        model.Build(b.view->VST(), TSyukeiNameModel::ReadCategories(b.m.SQLC_DB, kEst), false);
        benchmark::DoNotOptimize(model.VST().Count());
    }
    state.counters["rows"] = model.VST().Count();
    state.counters["categories"] = model.SlotsInUse();
}
BENCHMARK(BM_CategorySummaryBuild)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CategorySummaryWindowToFirstPaint(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state) {
        TF_syukei_name_syukei s(*b.view, b.m);
        s.OPEN_M_ID = kEst;
        s.show();
        QApplication::processEvents();
        s.VST_->viewport()->repaint();
        benchmark::DoNotOptimize(s.VST().Count());
        state.PauseTiming();
        s.close();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CategorySummaryWindowToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ModeSwitchAndRepaint(benchmark::State &state)
{
    Bench &b = bench();
    TF_syukei_name_syukei s(*b.view, b.m);
    s.OPEN_M_ID = kEst;
    s.show();
    QApplication::processEvents();
    s.VST_->expandAll();
    int i = 0;
    for (auto _ : state) {
        i = (i + 1) % 5;
        s.CB_M_Y->setCurrentIndex(i);
        emit s.CB_M_Y->activated(i);
        s.VST_->viewport()->repaint();
    }
}
BENCHMARK(BM_ModeSwitchAndRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: one walk of the budget tree adding 50 + 50 slots per node.
void BM_BareWalkAddingTheSlots(benchmark::State &state)
{
    Bench &b = bench();
    const tree::Tree<TJikkoTreeData> &t = b.view->VST();
    for (auto _ : state) {
        std::array<Money, 50> m{}, y{};
        int k = 0;
        for (tree::NodeId n = t.First(); n != tree::NoNode; n = t.Next(n), ++k) {
            const TJikkoTreeData &d = t.Data(n);
            for (int s = 0; s < 50; ++s) {
                m[s] += s == k % 50 ? d.R_M_KEI : Money();
                y[s] += s == k % 50 ? d.R_Y_KEI : Money();
            }
        }
        benchmark::DoNotOptimize(m);
        benchmark::DoNotOptimize(y);
    }
}
BENCHMARK(BM_BareWalkAddingTheSlots)->Unit(benchmark::kMillisecond)->UseRealTime();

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
