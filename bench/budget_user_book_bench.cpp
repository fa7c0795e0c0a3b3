// The execution budget of an estimate of 10,023 lines in four levels
// (bench_modules.h: 1,111 blocks) written into the sample user template
// yosan.xlsx through TF_xls_m::A_YOSAN3: all blocks on "内訳一覧", and a
// sheet per heading; beside them, in the same run, the bare layer writing
// the same rows into a copy of the template's breakdown sheet: a row copy a
// line and two more a block (separator, heading), and a line's cells (texts,
// numbers and four formulas with their cached figures). Goal: within 3x the
// bare write, under 5 s.
//
// Run: build/bench/budget_user_book_bench

#include "app/settings/main_settings.h"
#include "bench/bench_modules.h"
#include "bench/bench_outputs.h"
#include "editors/purchasing/yosan_model.h"
#include "output/workbook/xls_m.h"
#include "platform/dataset/dataset.h"
#include "platform/xlsx/xlsx.h"

#include <QApplication>
#include <QFile>

namespace {

const QString kEst = QStringLiteral("0000000001");

struct Bench : BenchModules {
    int lines = 0;
    std::unique_ptr<TYosanModel> model;
    QString tpl;
    Bench()
    {
        buildDataSets();
        lookup.Master_Open();
        tpl = dir.filePath(QStringLiteral("yosan_tpl.xlsx"));
        QFile::copy(QStringLiteral(QV_SAMPLE_DIR "/yosan.xlsx"), tpl);
        BenchEstimate estimate(m.SQLC_DB, kEst);
        lines = estimate.lines;
        fb::Statement head(m.SQLC_DB, QStringLiteral("UPDATE T_MITSUMORI SET M_NO = 'B-1', KOJI_NAME = :K, KEI_HASU = "
                                                     "'四捨五入', TANKA_KUBUN = '税抜' WHERE M_ID = :M"));
        head.set(QStringLiteral("K"), QStringLiteral("改修工事"));
        head.set(QStringLiteral("M"), kEst);
        head.execute();
        model = std::make_unique<TYosanModel>(m);
        model->Load(kEst, QDate(2024, 12, 31), true);
    }
    void format(bool listSheet)
    {
        fb::Statement q(m.SQLC_DB,
                        QStringLiteral("UPDATE T_YOSAN_PRINT SET PRINT_KUBUN = 'オリジナル', XLS_PATH = :P, "
                                       "DTL_NOT_KAIPAGE_FLG = %1, DTL_ON_HYOSHI_FLG = NULL, HIDE_CHILD_PRINT_FLG = "
                                       "NULL, FUNC_FLG = '○', RECORD_SU1 = 30, RECORD_SU2 = 30")
                            .arg(listSheet ? QStringLiteral("'○'") : QStringLiteral("NULL")));
        q.set(QStringLiteral("P"), tpl);
        q.execute();
        lookup.CDS_T_YOSAN_PRINT->Close();
        lookup.CDS_T_YOSAN_PRINT->Open(m.SQLC_DB);
    }
    QString out() const { return dir.filePath(QStringLiteral("yosan_user.xlsx")); }
};

Bench &bench()
{
    static Bench b;
    return b;
}

void BM_BudgetUserBook(benchmark::State &state)
{
    Bench &b = bench();
    b.format(state.range(0) == 1);
    for (auto _ : state) {
        TF_xls_m job;
        job.CALL = QStringLiteral("実行予算書・オリジナル");
        job.OUT_FILE = b.out();
        job.A_YOSAN3(*b.model, QStringLiteral("2024/12/31"));
    }
    state.counters["lines"] = b.lines;
}
// 1: one list sheet; 0: a sheet per heading
BENCHMARK(BM_BudgetUserBook)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the template opened, its breakdown sheet copied, one row a
// line and two more a block, each a row copy and a line's cells written.
void BM_BareLayerWrite(benchmark::State &state)
{
    Bench &b = bench();
    static const BudgetRowLayout layout{{0, 1, 2, 3, 5, 19, 20, 21, 22, 23},
                                        2,
                                        {4, 6, 8, 9, 12, 13, 14, 17},
                                        {7, 10, 15, 18},
                                        {"ROUND(E%1*G%1,0)", "ROUND(I%1*J%1,0)", "ROUND(N%1*O%1,0)", "K%1-P%1"}};
    BenchBudgetBareWrite(state, *b.model, b.lines, b.tpl, b.out(), layout);
}
BENCHMARK(BM_BareLayerWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks<QApplication>(argc, argv);
}
