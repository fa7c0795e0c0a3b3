// The format picker on 2,000 formats of one kind (and 2,000 of another that
// it leaves out): from the pick call's set-up to the grid filled and
// painted, beside a raw fetch of the same statement's rows through
// fb::Statement.
//
// Goal: within 2× of the raw fetch.
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/format_list_bench

#include "app/grid/multi_title_grid.h"
#include "bench/bench_modules.h"
#include "masters/format_list.h"
#include "platform/dataset/dataset.h"

#include <QApplication>

namespace {

// The fixture replaces the format table with 4,000 rows of two alternating kinds, of which the
// picker must show one half. BM_PickerFilled times a new picker from construction to its painted
// grid. BM_RawFetch opens a picker once, takes the command text and parameters from its list and
// times just the fetch. Both check for kFormats rows, so a broken filter fails the run instead of
// giving a misleading time.
constexpr int kFormats = 2000;

struct Bench : BenchModules {
    Bench()
    {
        buildDataSets();
        fb::Connection &c = m.SQLC_DB;
        c.startTransaction(1);
        // Without this, the rows already in the table could add to the count the benchmarks check.
        c.execute(QStringLiteral("DELETE FROM T_FORMAT"));  // the shipped ones
        fb::Statement ins(c, QStringLiteral(
                                 "INSERT INTO T_FORMAT (FORMAT_ID, FORMAT_CD, FORMAT_NAME, FORMAT_KUBUN, XLS_PATH1, "
                                 "XLS_PATH2, FUNC_FLG, RECORD_SU1, RECORD_SU2, SU_FORMAT, TANKA_FORMAT, "
                                 "SU_DECIMAL_FORMAT, TANKA_DECIMAL_FORMAT) VALUES (:ID, :CD, :N, :K, :P1, :P2, '○', "
                                 "30, 30, '#,###', '#,###', '#,##0.####', '#,##0.##')"));
        for (int i = 1; i <= 2 * kFormats; ++i) {
            // The ids run from 1001 to 5000.
            ins.set(QStringLiteral("ID"), fb::formatId(1000 + i));
            ins.set(QStringLiteral("CD"), QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')));
            ins.set(QStringLiteral("N"), QStringLiteral("見積書 書式 %1 （得意先別）").arg(i));
            // Odd numbers get 見積書 and even ones 請求書, so each kind has exactly 2,000 rows, mixed
            // through the table.
            ins.set(QStringLiteral("K"), i % 2 ? QStringLiteral("見積書") : QStringLiteral("請求書"));
            ins.set(QStringLiteral("P1"), QStringLiteral("/home/office/Documents/QuillmarkVela3/excel/mitsumori_%1.xlsx").arg(i));
            ins.set(QStringLiteral("P2"), QStringLiteral("/home/office/Documents/QuillmarkVela3/excel/betto_%1.xlsx").arg(i));
            ins.execute();
        }
        c.commit();
    }
};

Bench &bench()
{
    static Bench instance;
    return instance;
}

void BM_PickerFilled(benchmark::State &state)
{
    bench();
    for (auto _ : state) {
        masters::TF_format_list l(nullptr);
        // The kind has to be set before the data set is opened, since it decides which formats are
        // listed.
        l.CALL = QStringLiteral("見積書");
        l.A_DATASET_OPENExecute();
        l.show();
        l.RxDBGrid1->viewport()->repaint();
        if (l.RxDBGrid1->model()->rowCount() != kFormats)
            state.SkipWithError("wrong count");
        l.hide();
    }
}

void BM_RawFetch(benchmark::State &state)
{
    Bench &b = bench();
    masters::TF_format_list l(nullptr);
    l.CALL = QStringLiteral("見積書");
    // Opening the list here, untimed, makes its statement and parameters available to copy.
    l.A_DATASET_OPENExecute();
    const QString sql = l.List()->CommandText;
    const QVariantMap params = l.List()->Params();
    for (auto _ : state)
        if (BenchRawFetch(b.m.SQLC_DB, sql, params) != kFormats)
            state.SkipWithError("wrong count");
}

}  // namespace

BENCHMARK(BM_PickerFilled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawFetch)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return RunBenchmarks<QApplication>(argc, argv); }
