// Printing an order of 2,000 lines (30 lines a page, none on the cover: 68
// pages with the closing lines) into the shipped sample template of the
// purchase order: the fill (the report begun, cover, lines, closing lines,
// the book written) beside the PDF conversion of the same book by
// LibreOffice, in the same run. Goal: the fill under 10 % of the conversion.
//
// Run: build/bench/order_print_bench

#include "bench/bench_order.h"
#include "editors/purchasing/tyumon_document.h"
#include "output/print/order_print.h"
#include "platform/dataset/dataset.h"
#include "platform/office/office.h"
#include "platform/prompt/message_box.h"
#include "platform/report/report.h"

#include <QApplication>
#include <QDir>
#include <QFile>

namespace {

constexpr int kLines = 2000;
const char *const kSample = QV_SAMPLE_DIR "/tyumon.xlsx";

struct Bench : BenchModules {
    std::unique_ptr<TTyumonDocument> doc;
    QString book;  // the book of the last fill
    int pages = 0;

    Bench()
    {
        buildDataSets();
        lookup.Master_Open();
        MessageBox::setAnswerer([](const MessageBox::Request &) { return MessageBox::Result::Ok; });
        BenchInsertOrder(m.SQLC_DB, kLines);
        m.SQLC_DB.execute(QStringLiteral("UPDATE T_TYUMON SET T_KEI = 45000000, T_TAX = 4500000, "
                                         "T_KEI_KOMI = 49500000"));
        ds::ClientDataSet &f = *lookup.CDS_T_FORMAT;
        f.Locate(QStringLiteral("FORMAT_ID"), QStringLiteral("0000000003"));
        f.Edit();
        f.FieldByName(QStringLiteral("XLS_PATH1")).SetAsString(QString::fromUtf8(kSample));
        f.Post();

        doc = std::make_unique<TTyumonDocument>(m, lookup);
        doc->MakeCurrent();
        doc->OPEN_T_ID = kBenchOrder;
        doc->Open();
    }
};

Bench &bench()
{
    static Bench instance;
    return instance;
}

QString tempFile(const char *suffix)
{
    return QDir::temp().filePath(QStringLiteral("order_print_bench") + QString::fromLatin1(suffix));
}

void BM_FillOrderReport(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state) {
        state.PauseTiming();
        auto r = std::make_unique<report::TXlsxReport>();
        state.ResumeTiming();
        r->FileName = QString::fromUtf8(kSample);
        r->Begin();
        tplprint::ReportSink sink(*r);
        int y = 0;
        QString sheet;
        tplprint::OrderPrint print(
            sink, b.doc->Header(), b.doc->Lines(), *b.lookup.CDS_T_FORMAT, *b.lookup.CDS_T_KAISYA,
            [](const QString &) { return QString(); }, y, sheet, 1);
        print.Run();
        const QString written = r->Finish();
        state.PauseTiming();
        b.pages = r->Count();
        b.book = tempFile(".xlsx");
        QFile::remove(b.book);
        QFile::copy(written, b.book);
        r.reset();
        state.ResumeTiming();
    }
    state.counters["pages"] = b.pages;
}
BENCHMARK(BM_FillOrderReport)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConvertTheSameBook(benchmark::State &state)
{
    Bench &b = bench();
    const QString pdf = tempFile(".pdf");
    for (auto _ : state) {
        const office::PdfResult res = office::ConvertToPdf(b.book, pdf);
        if (!res.ok())
            state.SkipWithError(res.error.toStdString().c_str());
    }
    state.counters["pdf pages"] = report::PdfPageCount(pdf);
    QFile::remove(pdf);
}
BENCHMARK(BM_ConvertTheSameBook)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks<QApplication>(argc, argv);
}
