// Switching the page the estimate editor's line grids show, on the estimate
// of 10,023 lines in 4 levels: the lines are refiltered to the children of
// another line, and both grids repaint every visible cell through the
// editor's colour rules. Pages alternate between two second-level lines.
//
// Goal: under 50 ms per switch.
//
// Run: build/bench/estimate_page_bench

#include "bench/bench_modules.h"
#include "app/grid/multi_title_grid.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "platform/dataset/dataset.h"
#include "platform/os/registry.h"

#include <QApplication>

namespace {

struct Bench : BenchModules {
    std::unique_ptr<TF_mitsumori_sub> w;
    PVirtualNode pages[2] = {tree::NoNode, tree::NoNode};
    Bench()
    {
        os::Registry::SetRootFolder(dir.path());
        buildDataSets();
        lookup.Master_Open();
        BenchEstimate estimate(m.SQLC_DB, QStringLiteral("0000000001"));
        w = std::make_unique<TF_mitsumori_sub>(m, lookup);
        auto cols = [](std::initializer_list<const char *> names) {
            QList<grid::GridColumn> list;
            for (const char *n : names) {
                grid::GridColumn c;
                c.fieldName = QString::fromLatin1(n);
                list << c;
            }
            return list;
        };
        w->DBGrid1->setColumns(cols({"KOMOKU_NO", "KOMOKU_NAME", "SHIYO"}));
        w->DBGrid2->setColumns(cols({"M_SU", "TANI", "M_TANKA", "M_KEI", "Y_SU", "Y_TANKA", "Y_KEI", "TEKIYO",
                                     "TAX_FLG", "ROUMUHI_FLG", "HATTYUSAKI_ID"}));
        w->SetOpenId(QStringLiteral("0000000001"));
        w->resize(1600, 900);
        w->show();
        w->A_PAGE_CHANGEExecute();
        // Two lines of the second level, each with a page of children.
        TMitsumoriTree &t = w->Document().VST();
        int found = 0;
        for (PVirtualNode n = t.First(); n != tree::NoNode && found < 2; n = t.Next(n))
            if (t.Level(n) == 1 && t.HasChildren(n))
                pages[found++] = t.FirstChild(n);
        QApplication::processEvents();
    }
};

Bench &bench()
{
    static Bench instance;
    return instance;
}

void BM_SwitchShownPage(benchmark::State &state)
{
    Bench &b = bench();
    if (b.pages[1] == tree::NoNode) {
        state.SkipWithError("no pages");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        b.w->Document().FocusLine(b.pages[i++ % 2]);
        b.w->DBGrid1->viewport()->repaint();
        b.w->DBGrid2->viewport()->repaint();
    }
    state.counters["rows"] = b.w->Document().Lines().VisibleRowCount();
}
BENCHMARK(BM_SwitchShownPage)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    bench().w.reset();
    return 0;
}
