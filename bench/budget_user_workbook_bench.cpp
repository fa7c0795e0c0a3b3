// The execution budget of 5,050 lines in four levels (bench_book.h: 10 top
// lines, 4 children each, 5 below each of those, 24 below each of those:
// 211 blocks, one breakdown sheet each, 30 lines a page) written whole into
// a user's template: cover, blocks, line formulas of the three sides, the
// closing lines (welfare, non-taxable part and both discounts, so every
// closing row), the styling, tax fix-up or value mode; beside the bare
// layer writing the same sheets, rows and cells (the row copies and
// clearing, the texts, numbers and five formulas with their cached figures
// a line) in the same run. Goal: the workbook within 3x the bare write,
// under 5 s.
//
// /0 keeps the formulas (with the tax fix-up), /1 turns them into values
// and sets the total-line fonts.
//
// Run: build/bench/budget_user_workbook_bench

#include "bench/bench_book.h"
#include "app/settings/main_settings.h"
#include "editors/purchasing/yosan_model.h"
#include "output/workbook/xls_m.h"
#include "platform/dataset/dataset.h"
#include "platform/xlsx/xlsx.h"

#include <QApplication>
#include <QDir>

namespace {

const QString kEst = QStringLiteral("0000000001");

// The detail row of both sheets: A the row keys, then item, specification,
// number, the estimate, budget and ordered quantities, unit prices and
// amounts, the remaining budget, remark, supplier code and order number.
const struct {
    int col;
    const char *var;
} kDetail[] = {{1, "**KOMOKU"},  {2, "**KIKAKU"},     {3, "**NO"},         {4, "**M_SU"},      {5, "**TANI"},
               {6, "**M_TANKA"}, {7, "**Y_SU"},       {8, "**Y_TANKA"},    {9, "**T_SU"},      {10, "**M_KINGAKU"},
               {11, "**Y_KINGAKU"}, {12, "**T_TANKA"}, {13, "**T_KINGAKU"}, {14, "**Y_ZANDAKA"}, {15, "**BIKOU"},
               {16, "**HATTYUSAKI_CD"}, {17, "**T_NO"}};
constexpr int kDsr = 5;

struct Bench : BenchModules {
    std::vector<int> blockSizes;
    std::unique_ptr<TYosanModel> model;
    QString tpl;

    Bench()
    {
        buildDataSets();
        fb::Connection &c = m.SQLC_DB;
        c.execute(QStringLiteral(
            "INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, CUST_NAME, KEISYO, KEI_HASU, TAX_HASU, TAX_RITSU, "
            "TANKA_KUBUN, M_KEI, Y_KEI, M_TAX, Y_TAX, M_KEI_KOMI, Y_KEI_KOMI, M_H_FUKURIHI, Y_H_FUKURIHI, "
            "M_HIKAZEI, M_BE_NEBIKI, M_AF_NEBIKI) VALUES ('0000000001', 'B-1', '改修工事', '山田工務店', '様', "
            "'切捨て', '四捨五入', 10, '税抜', 1000000, 800000, 100000, 80000, 1100000, 880000, 5000, 4000, 100, "
            "-500, -300)"));
        BenchLines lines(c, 2);
        blockSizes = BenchBookLines(lines);

        tpl = dir.filePath(QStringLiteral("budget_template.xlsx"));
        xlsx::TXlsx b;
        b.NewBook(tpl);
        b.RenameSheet(0, QStringLiteral("表紙"));
        b.Pos(1, 1).PutStr(QStringLiteral("**M_NO"));
        b.Pos(2, 1).PutStr(QStringLiteral("**KAISYA"));
        int col = 1;
        for (const char *v : {"**M_KOJI_KEI", "**Y_KOJI_KEI", "**T_KOJI_KEI", "**M_KEI", "**Y_KEI", "**T_KEI",
                              "**Z_KEI", "**KEI_RIEKI", "**M_TAX", "**Y_TAX", "**T_TAX", "**M_KEI_KOMI",
                              "**Y_KEI_KOMI", "**T_KEI_KOMI"})
            b.Pos(col++, 3).PutStr(QString::fromLatin1(v));
        b.SetSheetNo(b.AddSheet(QStringLiteral("内訳")));
        b.Pos(1, 0).PutStr(QStringLiteral("**MIDASHI"));
        b.Pos(1, 1).PutStr(QStringLiteral("**M_NO"));
        b.Pos(2, 1).PutStr(QStringLiteral("**KAISYA"));
        for (const auto &d : kDetail)
            b.Pos(d.col, kDsr).PutStr(QString::fromLatin1(d.var));
        b.CloseTemplate();

        c.execute(QStringLiteral("UPDATE T_YOSAN_PRINT SET PRINT_KUBUN = 'オリジナル', XLS_PATH = '%1', "
                                 "RECORD_SU1 = 30, RECORD_SU2 = 30, HIDE_CHILD_PRINT_FLG = '○', "
                                 "KEI_B_FLG = '○', SU_FORMAT = '#,##0', TANKA_FORMAT = '#,##0'")
                      .arg(tpl));
        lookup.Master_Open();
        model = std::make_unique<TYosanModel>(m);
        model->Load(kEst, QDate(2024, 12, 31), true);
    }
    void variant(int v)
    {
        ds::ClientDataSet &f = *lookup.CDS_T_YOSAN_PRINT;
        f.First();
        f.Edit();
        if (v == 1) {
            f.FieldByName(QStringLiteral("FUNC_FLG")).Clear();
            f.FieldByName(QStringLiteral("KEI_FLG")).SetAsString(QStringLiteral("○"));
        } else {
            f.FieldByName(QStringLiteral("FUNC_FLG")).SetAsString(QStringLiteral("○"));
            f.FieldByName(QStringLiteral("KEI_FLG")).Clear();
        }
        f.Post();
    }
};

Bench &bench()
{
    static Bench instance;
    return instance;
}

QString outPath()
{
    return QDir::temp().filePath(QStringLiteral("budget_user_workbook_bench.xlsx"));
}

void BM_BudgetUserWorkbook(benchmark::State &state)
{
    Bench &b = bench();
    b.variant(int(state.range(0)));
    int sheets = 0;
    for (auto _ : state) {
        TF_xls_m job;
        job.CALL = QStringLiteral("実行予算書・オリジナル");
        job.OUT_FILE = outPath();
        job.A_YOSAN3(*b.model, QStringLiteral("2024/12/31"));
        state.PauseTiming();
        sheets = BenchBookSheets(outPath());
        state.ResumeTiming();
    }
    state.counters["sheets"] = sheets;
    state.counters["lines"] = b.model->VST().Count();
}
BENCHMARK(BM_BudgetUserWorkbook)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: a breakdown sheet per block with its header, every row of its
// pages copied from the detail row and its 17 cells cleared, each line's
// key, 7 texts, 6 numbers and 5 formulas with their figures.
void BM_BareLayerWrite(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state) {
        xlsx::TXlsx x;
        x.OpenBook(outPath(), b.tpl);
        const int tpl = x.SheetNo2(QStringLiteral("内訳"));
        int n = 0;
        for (size_t blk = 0; blk < b.blockSizes.size(); ++blk) {
            x.CopySheet(tpl, x.SheetCount(), QStringLiteral("工事項目 %1").arg(blk));
            x.SetSheetNo(x.SheetCount() - 1);
            x.Cell(QStringLiteral("**KAISYA")).PutStr(QStringLiteral("会社"));
            x.Cell(QStringLiteral("**M_NO")).PutStr(QStringLiteral("B-1"));
            const int lines = b.blockSizes[blk];
            const int rows = (lines + 29) / 30 * 30;
            for (int y = 0; y < rows; ++y) {
                const int row = kDsr + y, r = row + 1;
                if (y)
                    x.RowCopy(kDsr, row);
                for (const auto &d : kDetail)
                    x.Pos(d.col, row).PutValue(QVariant());
                if (y >= lines)
                    continue;
                x.Pos(0, row).PutStr(QStringLiteral("%1").arg(++n, 10, 10, QLatin1Char('0')));
                for (int c : {1, 2, 3, 5, 15, 16, 17})
                    x.Pos(c, row).PutStr(QStringLiteral("工事項目"));
                for (int c : {4, 6, 7, 8, 9, 12}) {
                    x.Pos(c, row).Attr().PutFormat(QStringLiteral("#,##0"));
                    x.Pos(c, row).PutDouble(3);
                }
                const QString f[] = {QStringLiteral("TRUNC(E%1*G%1)"), QStringLiteral("TRUNC(H%1*I%1)"),
                                     QStringLiteral("TRUNC(J%1*M%1)"), QStringLiteral("L%1-N%1")};
                const int at[] = {10, 11, 13, 14};
                for (int i = 0; i < 4; ++i) {
                    x.Pos(at[i], row).Attr().PutFontColor(0x8000000C);
                    x.Pos(at[i], row).PutFunc(f[i].arg(r), 3000.0);
                }
                x.Pos(6, row).PutFunc(QStringLiteral("IF(AND(E%1<>0,E%1<>1),TRUNC(K%1/E%1),\"\")").arg(r), 1000.0);
            }
        }
        x.DelSheet(tpl);
        x.CloseBook();
    }
}
BENCHMARK(BM_BareLayerWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks<QApplication>(argc, argv);
}
