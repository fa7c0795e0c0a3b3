// The invoice text file of an invoice of 10,023 lines in 4 levels (read from
// the benchmark estimate and stored), written and read through the invoice
// window's commands ("エクスポート" with its encoding question and file
// dialog answered, "インポート" with its question and dialog answered: the
// file read, the tree rebuilt, the totals re-summed, the window brought up
// to date), beside the bare writer and reader of the document text file on
// the same invoice in the same run.
//
// Goal: each command within 1.2x of the bare writer or reader.
//
// Run: build/bench/invoice_text_bench (offscreen)

#include "bench/bench_invoice.h"
#include "editors/document/document_text.h"
#include "editors/invoice/f_seikyu_sub.h"
#include "editors/invoice/seikyu_output_commands.h"
#include "platform/dataset/dataset.h"
#include "platform/os/registry.h"
#include "platform/ui/file_prompt.h"
#include "platform/ui/message_box.h"

#include <QApplication>

namespace {

struct Bench : BenchModules {
    int lines = 0;
    QString file;
    std::unique_ptr<TF_seikyu_sub> invoice;
    Bench()
    {
        os::Registry::SetRootFolder(dir.path());
        lines = BenchOpenInvoiceModules(*this);
        // Questions answered Yes, the export's notice taken.
        MessageBox::setAnswerer([](const MessageBox::Request &) { return MessageBox::Result::Yes; });
        file = dir.filePath(QStringLiteral("請求.txt"));
        FilePrompt::setAnswerer([this](const FilePrompt::Request &) { return file; });
        window::TOutputCommands::AskEncoding = [](QWidget *) { return std::optional<QString>(QStringLiteral("UTF8")); };
        const QString id = BenchStoreInvoice(*this, QStringLiteral("0000000001"));
        F_seikyu_sub = nullptr;
        invoice = std::make_unique<TF_seikyu_sub>(m, lookup);
        TF_seikyu_sub::OpenRequest r;
        r.OPEN_S_ID = id;
        invoice->Apply(r);
        invoice->resize(1200, 800);
        invoice->show();
        QApplication::processEvents();
    }
};

Bench &bench()
{
    static Bench instance;
    return instance;
}

void BM_ExportThroughTheWindow(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state)
        if (!b.invoice->A_EXPORT())
            state.SkipWithError("not exported");
    state.counters["lines"] = b.lines;
}
BENCHMARK(BM_ExportThroughTheWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareWriteFile(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state) {
        doctext::Codes codes(b.m);
        QString error;
        if (!doctext::WriteFile(doctext::Variant::Invoice, doctext::SetsOf(b.m, doctext::Variant::Invoice), codes,
                                b.file, QStringLiteral("UTF8"), &error))
            state.SkipWithError(qPrintable(error));
    }
    state.counters["lines"] = b.lines;
}
BENCHMARK(BM_BareWriteFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportThroughTheWindow(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state)
        if (!b.invoice->A_IMPORT())
            state.SkipWithError("not imported");
    state.counters["lines"] = b.invoice->Document().Lines().RecordCount();
}
BENCHMARK(BM_ImportThroughTheWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareReadFile(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state) {
        doctext::Codes codes(b.m);
        QString error;
        if (!doctext::ReadFile(doctext::Variant::Invoice, b.m, codes, b.file, &error))
            state.SkipWithError(qPrintable(error));
    }
    state.counters["lines"] = b.lines;
}
BENCHMARK(BM_BareReadFile)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    bench().invoice.reset();
    F_seikyu_sub = nullptr;
    return 0;
}
