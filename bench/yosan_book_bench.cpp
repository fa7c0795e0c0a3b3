// The default execution-budget workbook of an estimate of 10,023 lines in
// four levels (bench_modules.h: 1,111 blocks with subtotal, expense and
// total lines) on the fixed template, all blocks on the sheet "内訳一覧":
// per heading (A_YOSAN) in both price kinds, the same without its closing
// lines, and as displayed (A_YOSAN2); beside them the bare layer writing the
// same rows and cells (a row copy, texts, numbers and four formulas with
// their cached figures a row) into a copy of the template's breakdown sheet,
// in the same run. Goal: within 3x the bare write; the closing lines add
// under 5 %.
//
// Run: build/bench/yosan_book_bench

#include "app/settings/main_settings.h"
#include "bench/bench_modules.h"
#include "bench/bench_outputs.h"
#include "editors/purchasing/yosan_model.h"
#include "output/workbook/xls_m.h"
#include "output/workbook/yosan_book.h"
#include "platform/dataset/dataset.h"
#include "platform/xlsx/xlsx.h"

#include <QApplication>

namespace {

const QString kEst = QStringLiteral("0000000001");

struct Bench : BenchModules {
    int lines = 0;
    std::unique_ptr<TYosanModel> model;
    Bench()
    {
        buildDataSets();
        lookup.Master_Open();
        settings::SetPrintFolder(QStringLiteral(QV_PRINT_DIR) + QLatin1Char('/'));
        BenchEstimate estimate(m.SQLC_DB, kEst);
        lines = estimate.lines;
        fb::Statement head(m.SQLC_DB, QStringLiteral("UPDATE T_MITSUMORI SET M_NO = 'B-1', KOJI_NAME = :K, KEI_HASU = "
                                                     ":H, M_H_FUKURIHI = 1000, Y_H_FUKURIHI = 800, M_AF_NEBIKI = -500, "
                                                     "M_HIKAZEI = 100 WHERE M_ID = :M"));
        head.set(QStringLiteral("K"), QStringLiteral("改修工事"));
        head.set(QStringLiteral("H"), QStringLiteral("四捨五入"));
        head.set(QStringLiteral("M"), kEst);
        head.execute();
        model = std::make_unique<TYosanModel>(m);
    }
    void kind(const char *tankaKubun)
    {
        fb::Statement q(m.SQLC_DB, QStringLiteral("UPDATE T_MITSUMORI SET TANKA_KUBUN = :T WHERE M_ID = :M"));
        q.set(QStringLiteral("T"), QString::fromUtf8(tankaKubun));
        q.set(QStringLiteral("M"), kEst);
        q.execute();
        model->Load(kEst, QDate(2024, 12, 31), true);
    }
    QString out() const { return dir.filePath(QStringLiteral("yosan.xlsx")); }
};

Bench &bench()
{
    static Bench b;
    return b;
}

void BM_YosanPerHeadingOneSheet(benchmark::State &state)
{
    Bench &b = bench();
    b.kind(state.range(0) ? "税込" : "税抜");
    for (auto _ : state) {
        TF_xls_m job;
        job.CALL = QStringLiteral("実行予算書");
        job.OUT_FILE = b.out();
        job.A_YOSAN(*b.model);
    }
    state.counters["lines"] = b.lines;
}
BENCHMARK(BM_YosanPerHeadingOneSheet)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same without the closing lines, for their share.
void BM_YosanPerHeadingWithoutClosingLines(benchmark::State &state)
{
    Bench &b = bench();
    b.kind("税抜");
    for (auto _ : state) {
        TF_xls_m job;
        job.CALL = QStringLiteral("実行予算書");
        job.OUT_FILE = b.out();
        yosanbook::YosanBook yb(job, b.m, *b.model, *b.lookup.CDS_T_KAISYA, b.lookup.CDS_T_YOSAN_PRINT,
                                QStringLiteral("2024/12/31"));
        job.RunAction([&] { yb.YOSAN_HYOSHI_WRITE(); }, [&] { yb.PerHeading(); }, {});
    }
}
BENCHMARK(BM_YosanPerHeadingWithoutClosingLines)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_YosanAsDisplayed(benchmark::State &state)
{
    Bench &b = bench();
    b.kind("税抜");
    for (auto _ : state) {
        TF_xls_m job;
        job.CALL = QStringLiteral("実行予算書");
        job.OUT_FILE = b.out();
        job.A_YOSAN2(*b.model);
    }
}
BENCHMARK(BM_YosanAsDisplayed)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the template opened, its breakdown sheet copied, one row a
// line and two more a block (separator, heading), each a row copy and the
// 25 cells (13 texts, 8 numbers, 4 formulas with their figures), written.
void BM_BareLayerWrite(benchmark::State &state)
{
    Bench &b = bench();
    b.kind("税抜");
    static const BudgetRowLayout layout{{0, 1, 4, 9, 13, 17, 18, 19, 20, 21, 22, 23, 24},
                                        1,
                                        {2, 3, 5, 7, 8, 10, 12, 14},
                                        {6, 11, 15, 16},
                                        {"ROUND(D%1*F%1,0)", "ROUND(I%1*K%1,0)", "ROUND(M%1*O%1,0)", "L%1-P%1"}};
    BenchBudgetBareWrite(state, *b.model, b.lines, settings::PrintFolder() + QStringLiteral("yosan_x.xlsx"), b.out(),
                         layout);
}
BENCHMARK(BM_BareLayerWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks<QApplication>(argc, argv);
}
