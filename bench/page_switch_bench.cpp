// Switching the page the estimate editor shows, on the estimate of 10,023
// lines in 4 levels: the focus moves to a line of another page in the line
// tree, both grids are refiltered to that page and painted. Beside it, the
// floor: the refilter of the lines dataset alone, without a window.
//
// Goal: one page switch under 50 ms.
//
// A move of the grids' row by key (Down, then Up, on the largest page): the
// grid row, the document's focused line, the tree's focus and the status
// bar move together. Beside it the same refilter alone; goal under twice
// the refilter and under 20 ms.
//
// Run: build/bench/page_switch_bench (offscreen)

#include "bench/bench_modules.h"
#include "app/grid/multi_title_grid.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "platform/dataset/dataset.h"
#include "platform/os/registry.h"
#include "platform/ui/message_box.h"
#include "platform/tree/tree_model.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QTreeView>

#include <vector>

namespace {

struct Bench : BenchModules {
    int lines = 0;
    std::unique_ptr<TF_mitsumori_sub> window;
    std::vector<PVirtualNode> pages;  // one line of each of several level-2 pages
    Bench()
    {
        // The window keeps its view settings in this run's folder.
        os::Registry::SetRootFolder(dir.path());
        {
            os::Registry reg;
            reg.OpenKey(QStringLiteral("\\Kankyo"), true);
            reg.WriteString(QStringLiteral("VIEW_COLUMN_INI"), QStringLiteral("True"));
            reg.WriteString(QStringLiteral("AUTO_SAVE_INI"), QStringLiteral("True"));
        }
        buildDataSets();
        lookup.Master_Open();
        BenchEstimate estimate(m.SQLC_DB, QStringLiteral("0000000001"));
        lines = estimate.lines;
        MessageBox::setAnswerer([](const MessageBox::Request &) { return MessageBox::Result::No; });
        window = std::make_unique<TF_mitsumori_sub>(m, lookup);
        window->SetOpenId(QStringLiteral("0000000001"));
        window->resize(1200, 800);
        window->show();
        window->A_PAGE_CHANGEExecute();  // the breakdown
        TMitsumoriTree &t = window->Document().VST();
        for (PVirtualNode n = t.First(); n != tree::NoNode && pages.size() < 20; n = t.Next(n))
            if (t.Level(n) == 2 && t.PrevSibling(n) == tree::NoNode)
                pages.push_back(n);
        QApplication::processEvents();
    }
};

Bench &bench()
{
    static Bench instance;
    return instance;
}

void BM_SwitchPageInTheEditor(benchmark::State &state)
{
    Bench &b = bench();
    size_t i = 0;
    for (auto _ : state) {
        const PVirtualNode n = b.pages[i++ % b.pages.size()];
        b.window->VST->setFocus();
        b.window->VST->selectionModel()->setCurrentIndex(b.window->VST_MODEL->IndexOf(n),
                                                         QItemSelectionModel::ClearAndSelect);
        b.window->DBGrid1->viewport()->repaint();
        b.window->DBGrid2->viewport()->repaint();
    }
    state.counters["lines"] = b.lines;
    state.counters["pageRows"] = b.window->Document().Lines().RecordCount();
}
BENCHMARK(BM_SwitchPageInTheEditor)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RefilterAlone(benchmark::State &state)
{
    Bench &b = bench();
    ds::ClientDataSet &lines = b.window->Document().Lines();
    size_t i = 0;
    for (auto _ : state) {
        const PVirtualNode n = b.pages[i++ % b.pages.size()];
        lines.SetFilter(b.window->Document().PageFilter(n));
        benchmark::DoNotOptimize(lines.RecordCount());
    }
}
BENCHMARK(BM_RefilterAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first line of the page with the most lines.
PVirtualNode largestPage(TMitsumoriTree &t)
{
    PVirtualNode best = tree::NoNode;
    int most = 0;
    for (PVirtualNode n = t.First(); n != tree::NoNode; n = t.Next(n)) {
        if (t.PrevSibling(n) != tree::NoNode)
            continue;
        int count = 0;
        for (PVirtualNode s = n; s != tree::NoNode; s = t.NextSibling(s))
            ++count;
        if (count > most) {
            most = count;
            best = n;
        }
    }
    return best;
}

void BM_GridMoveByKey(benchmark::State &state)
{
    Bench &b = bench();
    TF_mitsumori_sub &w = *b.window;
    TMitsumoriDocument &d = w.Document();
    w.activateWindow();
    w.DBGrid1->setFocus();
    d.FocusLine(largestPage(d.VST()));
    w.showFocus();
    QApplication::processEvents();
    ds::ClientDataSet &lines = d.Lines();
    bool down = true;
    int outOfStep = 0;
    int moves = 0;
    for (auto _ : state) {
        const QString before = lines.FieldByName(QStringLiteral("M_SUB_ID")).AsString();
        QKeyEvent press(QEvent::KeyPress, down ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
        QApplication::sendEvent(w.DBGrid1, &press);
        down = !down;
        const PVirtualNode n = d.VST().FocusedNode;
        if (n == tree::NoNode || d.VST().Data(n).R_M_SUB_ID != lines.FieldByName(QStringLiteral("M_SUB_ID")).AsString() ||
            w.VST_MODEL->NodeOf(w.VST->currentIndex()) != n || w.SB_PANELS[2]->text() != d.Record_Count().row)
            ++outOfStep;
        if (lines.FieldByName(QStringLiteral("M_SUB_ID")).AsString() != before)
            ++moves;
    }
    state.counters["outOfStep"] = outOfStep;
    state.counters["moves"] = moves;
    state.counters["pageRows"] = lines.RecordCount();
}
BENCHMARK(BM_GridMoveByKey)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RefilterAloneOfTheLargestPage(benchmark::State &state)
{
    Bench &b = bench();
    TMitsumoriDocument &d = b.window->Document();
    ds::ClientDataSet &lines = d.Lines();
    const PVirtualNode page = largestPage(d.VST());
    const QString filters[2] = {d.PageFilter(page), QStringLiteral("NODE_LEVEL = 0")};
    int i = 0;
    for (auto _ : state) {
        lines.SetFilter(filters[i++ % 2]);
        benchmark::DoNotOptimize(lines.RecordCount());
    }
    lines.SetFilter(d.PageFilter(page));
}
BENCHMARK(BM_RefilterAloneOfTheLargestPage)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    bench().window.reset();
    F_mitsumori_sub = nullptr;
    return 0;
}
