// The list print of 20,000 customers (466 pages of 43 lines) on the shipped
// template and 1,200 address labels (100 pages of 2 × 6): the fill (report
// begun, pages, book written) beside the PDF conversion of the same book by
// LibreOffice, in the same run. Goal: the fill under 10 % of the conversion.
//
// Run: build/bench/list_print_bench

#include "app/print/list_prints.h"
#include "app/settings/main_settings.h"
#include "bench/bench_modules.h"
#include "platform/dataset/dataset.h"
#include "platform/office/office.h"
#include "platform/report/report.h"

#include <QApplication>
#include <QDir>
#include <QFile>

namespace {

// Carries results from one benchmark to the next: each fill stores its page count and the path of
// its kept book here, and the two conversions read those paths. A conversion therefore needs its
// fill to have run earlier in the same process.
struct Bench : BenchModules {
    QString listBook, labelBook;
    int listPages = 0, labelPages = 0;
    QStringList selection;

    Bench()
    {
        buildDataSets();
        settings::SetPrintFolder(QStringLiteral(QV_PRINT_DIR) + QLatin1Char('/'));
        fb::Connection &c = m.SQLC_DB;
        // The loop runs inside the database server, so all 20,000 rows take a single statement.
        // LPAD gives fixed-width keys: customer 42 gets id 0000000042 and code 000042.
        c.executeImmediate(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= 20000) DO BEGIN "
            "INSERT INTO T_CUSTMOR (CUST_ID, CUST_CD, CUST_NAME, KEISYO, TEL, FAX, YUBIN, ADDRESS1, ADDRESS2, ADDRESS3, "
            "ADDRESS4, ADDRESS5, M_SAKI, CUST_BIKOU) VALUES (LPAD(:i, 10, '0'), LPAD(:i, 6, '0'), '株式会社顧客' || :i, "
            "'御中', '03-1234-5678', '03-1234-5679', '100-0001', '東京都', '千代田区', '丸の内', '一丁目' || :i, "
            "'丸の内ビル' || :i || '階', 'ご担当者様', '備考' || :i); i = i + 1; END END"));
        // Opened after the insert so that the new customers are among the rows read.
        m.CDS_Q_CUSTMOR->Open(c);
        m.CDS_LABEL->Open(c);
        // Must give the same ten-digit form as LPAD in the insert, or the ids select no customer:
        // 7 becomes 0000000007. The 1,200 ids fill 100 pages of 12 labels.
        for (int i = 1; i <= 1200; ++i)
            selection << QStringLiteral("%1").arg(i, 10, 10, QLatin1Char('0'));
    }
};

Bench &bench()
{
    static Bench instance;
    return instance;
}

// Copies a finished book to a fixed name in the temporary folder, so a later conversion can use it
// after the form that wrote it has been destroyed. QFile::copy does not overwrite, hence the
// removal first.
QString keep(const QString &written, const char *name)
{
    const QString kept = QDir::temp().filePath(QString::fromLatin1(name));
    QFile::remove(kept);
    QFile::copy(written, kept);
    return kept;
}

void BM_FillCustomerList(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state) {
        auto form = std::make_unique<TF_ap_m>(nullptr);
        form->CALL = QStringLiteral("顧客一覧表");
        list_prints::FillList(*form, list_prints::ListKind::Customers);
        // Finish belongs to the timed part, because the fill counts as done only when the book is
        // written.
        const QString written = form->XlsReport1.Finish();
        state.PauseTiming();
        b.listPages = form->XlsReport1.Count();
        b.listBook = keep(written, "list_print_bench.xlsx");
        // Destroyed while the clock is stopped, and only after the page count has been read and
        // the book copied. Creating the form at the top of the loop is timed.
        form.reset();
        state.ResumeTiming();
    }
    state.counters["pages"] = b.listPages;
}
BENCHMARK(BM_FillCustomerList)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FillLabels(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state) {
        auto form = std::make_unique<TF_ap_m>(nullptr);
        form->CALL = QStringLiteral("顧客一覧");
        list_prints::FillLabels(*form, true, true, b.selection);
        const QString written = form->XlsReport1.Finish();
        state.PauseTiming();
        b.labelPages = form->XlsReport1.Count();
        b.labelBook = keep(written, "label_print_bench.xlsx");
        form.reset();
        state.ResumeTiming();
    }
    state.counters["pages"] = b.labelPages;
}
BENCHMARK(BM_FillLabels)->Unit(benchmark::kMillisecond)->UseRealTime();

// Converts one book per iteration to the same PDF path. The pages are counted after the loop, so
// this costs no measured time, and the PDF must exist until then.
void convert(benchmark::State &state, const QString &book)
{
    const QString pdf = QDir::temp().filePath(QStringLiteral("list_print_bench.pdf"));
    for (auto _ : state) {
        const office::PdfResult res = office::ConvertToPdf(book, pdf);
        if (!res.ok())
            state.SkipWithError(res.error.toStdString().c_str());
    }
    state.counters["pdf pages"] = report::PdfPageCount(pdf);
    QFile::remove(pdf);
}

void BM_ConvertTheListBook(benchmark::State &state) { convert(state, bench().listBook); }
// Iterations(1) fixes the run at one conversion instead of letting the library repeat it until its
// minimum time is reached.
BENCHMARK(BM_ConvertTheListBook)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_ConvertTheLabelBook(benchmark::State &state) { convert(state, bench().labelBook); }
BENCHMARK(BM_ConvertTheLabelBook)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks<QApplication>(argc, argv);
}
