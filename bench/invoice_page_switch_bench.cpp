// Switching the page the invoice editor shows, on an invoice of 10,023
// lines in 4 levels (read from the benchmark estimate and stored): the focus
// moves to a line of another page in the line tree, both grids are
// refiltered to that page and painted; and a rebuild of the tree that keeps
// the expansions, the focused line and its page. Beside them, in the same
// run: the refilter of the lines dataset alone, and the estimate editor's
// page switch on the estimate the invoice was read from.
//
// Goal: a page switch and a rebuild each under 50 ms, the page switch
// within 1.2x of the estimate's.
//
// Run: build/bench/invoice_page_switch_bench (offscreen)

#include "bench/bench_invoice.h"
#include "app/grid/multi_title_grid.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "editors/invoice/f_seikyu_sub.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/db/fbdb.h"
#include "platform/os/registry.h"
#include "platform/tree/tree_model.h"
#include "platform/ui/message_box.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QTreeView>

#include <vector>

namespace {

template <class T>
std::vector<tree::NodeId> pagesOf(T &t)
{
    std::vector<tree::NodeId> pages;  // one line of each of several level-2 pages
    for (tree::NodeId n = t.First(); n != tree::NoNode && pages.size() < 20; n = t.Next(n))
        if (t.Level(n) == 2 && t.PrevSibling(n) == tree::NoNode)
            pages.push_back(n);
    return pages;
}

struct Bench : BenchModules {
    int lines = 0;
    QString invoiceId;
    std::unique_ptr<TF_seikyu_sub> invoice;
    std::unique_ptr<TF_mitsumori_sub> estimate;
    std::vector<tree::NodeId> invoicePages, estimatePages;
    Bench()
    {
        os::Registry::SetRootFolder(dir.path());
        {
            os::Registry reg;
            reg.OpenKey(QStringLiteral("\\Kankyo"), true);
            reg.WriteString(QStringLiteral("VIEW_COLUMN_INI"), QStringLiteral("True"));
            reg.WriteString(QStringLiteral("AUTO_SAVE_INI"), QStringLiteral("True"));
        }
        lines = BenchOpenInvoiceModules(*this);
        MessageBox::setAnswerer([](const MessageBox::Request &) { return MessageBox::Result::No; });
        // The invoice: the estimate read into a new one and stored.
        invoiceId = BenchStoreInvoice(*this, QStringLiteral("0000000001"));
        F_seikyu_sub = nullptr;
        invoice = std::make_unique<TF_seikyu_sub>(m, lookup);
        TF_seikyu_sub::OpenRequest r;
        r.OPEN_S_ID = invoiceId;
        invoice->Apply(r);
        invoice->resize(1200, 800);
        invoice->show();
        invoice->A_PAGE_CHANGEExecute();  // the breakdown
        invoicePages = pagesOf(invoice->Document().VST());
        QApplication::processEvents();
    }
    void openEstimate()
    {
        if (estimate)
            return;
        estimate = std::make_unique<TF_mitsumori_sub>(m, lookup);
        estimate->SetOpenId(QStringLiteral("0000000001"));
        estimate->resize(1200, 800);
        estimate->show();
        estimate->A_PAGE_CHANGEExecute();
        estimatePages = pagesOf(estimate->Document().VST());
        QApplication::processEvents();
    }
};

Bench &bench()
{
    static Bench instance;
    return instance;
}

template <class W>
void switchPage(W &w, tree::NodeId n)
{
    w.VST->setFocus();
    w.VST->selectionModel()->setCurrentIndex(w.VST_MODEL->IndexOf(n), QItemSelectionModel::ClearAndSelect);
    w.DBGrid1->viewport()->repaint();
    w.DBGrid2->viewport()->repaint();
}

void BM_InvoicePageSwitch(benchmark::State &state)
{
    Bench &b = bench();
    if (b.invoicePages.empty()) {
        state.SkipWithError("no pages");
        return;
    }
    size_t i = 0;
    for (auto _ : state)
        switchPage(*b.invoice, b.invoicePages[i++ % b.invoicePages.size()]);
    state.counters["lines"] = b.lines;
    state.counters["pageRows"] = b.invoice->Document().Lines().RecordCount();
}
BENCHMARK(BM_InvoicePageSwitch)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InvoiceRebuildKeepingTheFocus(benchmark::State &state)
{
    Bench &b = bench();
    TSeikyuDocument &d = b.invoice->Document();
    switchPage(*b.invoice, b.invoicePages.front());
    const QString focused = d.VST().Data(d.VST().FocusedNode).R_S_SUB_ID;
    ds::ClientDataSet &lines = d.Lines();
    int lost = 0;
    int i = 0;
    for (auto _ : state) {
        // A changed line, so that the tree is really built again.
        state.PauseTiming();
        lines.Edit();
        lines.FieldByName(QStringLiteral("TEKIYO")).SetAsString(QString::number(i++));
        lines.Post();
        state.ResumeTiming();
        d.A_RE_MAKE_VST();
        b.invoice->ShowLinesChanged();
        if (d.VST().FocusedNode == tree::NoNode || d.VST().Data(d.VST().FocusedNode).R_S_SUB_ID != focused)
            ++lost;
    }
    state.counters["lost"] = lost;
    state.counters["lines"] = b.lines;
}
BENCHMARK(BM_InvoiceRebuildKeepingTheFocus)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InvoiceRefilterAlone(benchmark::State &state)
{
    Bench &b = bench();
    TSeikyuDocument &d = b.invoice->Document();
    ds::ClientDataSet &lines = d.Lines();
    size_t i = 0;
    for (auto _ : state) {
        lines.SetFilter(d.PageFilter(b.invoicePages[i++ % b.invoicePages.size()]));
        benchmark::DoNotOptimize(lines.RecordCount());
    }
}
BENCHMARK(BM_InvoiceRefilterAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EstimatePageSwitch(benchmark::State &state)
{
    Bench &b = bench();
    b.invoice->hide();
    b.openEstimate();
    size_t i = 0;
    for (auto _ : state)
        switchPage(*b.estimate, b.estimatePages[i++ % b.estimatePages.size()]);
    state.counters["pageRows"] = b.estimate->Document().Lines().RecordCount();
}
BENCHMARK(BM_EstimatePageSwitch)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    bench().estimate.reset();
    bench().invoice.reset();
    F_mitsumori_sub = nullptr;
    F_seikyu_sub = nullptr;
    return 0;
}
