// Opening an existing invoice of 10,023 lines in 4 levels (read from the
// benchmark estimate and stored) in its editor window, up to its first
// painted page: the window is made and shown, the invoice loads (header,
// lines, advances, the company's roundings, the line tree) and the page is
// painted. Beside it, in the same run, the floor: the bare open of the same
// three datasets (CDS_SEIKYU, CDS_SEIKYU_SUB, CDS_UCHIKIN_LIST); and the
// document's open without a window.
//
// Goal: the window's open within 2x of the bare open.
//
// Run: build/bench/open_invoice_bench (offscreen)

#include "bench/bench_invoice.h"
#include "editors/invoice/f_seikyu_sub.h"
#include "platform/dataset/dataset.h"
#include "platform/db/fbdb.h"
#include "platform/os/registry.h"
#include "platform/ui/message_box.h"

#include <QApplication>

namespace {

struct Bench : BenchModules {
    int lines = 0;
    QString invoiceId;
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
        invoiceId = BenchStoreInvoice(*this, QStringLiteral("0000000001"));
        // Two advances, so that the balance is worked out from them.
        for (int i = 1; i <= 2; ++i)
            m.SQLC_DB.execute(QStringLiteral("INSERT INTO T_NYUKIN (NYUKIN_ID, UCHIKIN_FLG, S_ID, N_KEI_KOMI) "
                                             "VALUES ('%1', '内金', '%2', 10000)")
                                  .arg(QStringLiteral("%1").arg(900000 + i, 10, 10, QLatin1Char('0')), invoiceId));
        F_seikyu_sub = nullptr;
    }
};

Bench &bench()
{
    static Bench instance;
    return instance;
}

void BM_OpenInvoiceWindowToFirstPaint(benchmark::State &state)
{
    Bench &b = bench();
    int rows = 0;
    for (auto _ : state) {
        auto w = std::make_unique<TF_seikyu_sub>(b.m, b.lookup);
        TF_seikyu_sub::OpenRequest r;
        r.OPEN_S_ID = b.invoiceId;
        w->Apply(r);
        w->resize(1200, 800);
        w->show();
        if (!w->IsOpened())
            state.SkipWithError("not opened");
        w->repaint();
        rows = w->Document().Lines().RecordCount();
        state.PauseTiming();
        w->Document().CLOSE_FLG = false;
        w->CLOSE_FLG = false;
        w.reset();
        F_seikyu_sub = nullptr;
        state.ResumeTiming();
    }
    state.counters["lines"] = b.lines;
    state.counters["pageRows"] = rows;
}
BENCHMARK(BM_OpenInvoiceWindowToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenInvoiceDocument(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state) {
        TSeikyuDocument d(b.m, b.lookup);
        d.OPEN_S_ID = b.invoiceId;
        if (!d.Open())
            state.SkipWithError("not opened");
        state.PauseTiming();
        d.Close();
        F_seikyu_sub = nullptr;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenInvoiceDocument)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the three datasets opened by the invoice, nothing else.
void BM_BareOpenOfTheInvoiceDatasets(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state) {
        for (ds::ClientDataSet *d : {b.m.CDS_SEIKYU, b.m.CDS_SEIKYU_SUB, b.m.CDS_UCHIKIN_LIST}) {
            d->Close();
            d->SetFiltered(false);
            d->SetFilter(QString());
            d->Params()[QStringLiteral("S_ID")] = b.invoiceId;
            d->Open(b.m.SQLC_DB);
        }
        benchmark::DoNotOptimize(b.m.CDS_SEIKYU_SUB->RecordCount());
    }
    for (ds::ClientDataSet *d : {b.m.CDS_SEIKYU, b.m.CDS_SEIKYU_SUB, b.m.CDS_UCHIKIN_LIST})
        d->Close();
}
BENCHMARK(BM_BareOpenOfTheInvoiceDatasets)->Unit(benchmark::kMillisecond)->UseRealTime();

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
