// The category summary of a budget of 2,000 lines (40 headings of 49 lines)
// with 24 categories (three column groups), as its window holds it:
//  - the print on the fixed template syukei_name_syukei.xlsx from the top
//    and per level (report begun, pages filled, book written) beside the
//    PDF conversion of the same book by LibreOffice, in the same run. Goal:
//    the fill under 10 % of the conversion;
//  - the workbook on syukei_name_syukei_x.xlsx from the top and by heading
//    (one sheet) beside the bare workbook layer writing the same cells of
//    the same number of rows into the same template. Goal: at most 3 times
//    the bare write.
//
// Run: build/bench/category_outputs_bench

#include "app/settings/main_settings.h"
#include "bench/bench_main.h"
#include "bench/bench_outputs.h"
#include "output/print/category_print.h"
#include "output/workbook/category_book.h"
#include "output/workbook/xls_m.h"
#include "platform/dataset/dataset.h"
#include "platform/office/office.h"
#include "platform/report/report.h"
#include "platform/xlsx/xlsx.h"

#include <QDir>
#include <QFile>

namespace {

// 40 headings plus 40 × 49 lines below them make 2,000 rows.
constexpr int kHeadings = 40;
constexpr int kPerHeading = 49;
constexpr int kCategories = 24;

// Holds the summary in memory, with no database behind it. table points at tree in the same
// object, so the object must stay where it was built; the static in bench() sees to that.
struct Bench {
    TSyukeiNameTree tree;
    QStringList names;
    tplprint::CategoryTable table;
    ds::ClientDataSet settings;
    // Path of the last printed book, set by printFill and read by convert; empty until a print
    // benchmark has run.
    QString book;
    int rows = 0;

    Bench()
    {
        // The trailing slash is needed because file names are appended directly to PrintFolder().
        settings::SetPrintFolder(QStringLiteral(QV_PRINT_DIR) + QLatin1Char('/'));
        for (int i = 1; i <= kCategories; ++i)
            names << QStringLiteral("分類%1").arg(i);
        for (int h = 0; h < kHeadings; ++h) {
            const tree::NodeId p = tree.AddChild(tree::NoNode);
            // A heading's figures are its own pattern times 49, not the sum of its lines; no
            // roll-up is run over this tree.
            fillRow(p, QStringLiteral("工種%1").arg(h + 1), h, kPerHeading);
            for (int i = 0; i < kPerHeading; ++i) {
                const tree::NodeId n = tree.AddChild(p);
                fillRow(n, QStringLiteral("部材%1-%2").arg(h + 1).arg(i + 1), h + i, 1);
                // The last line of each heading (i = 48) is flagged as a subtotal, so that kind of
                // row is in the data too.
                if (i == kPerHeading - 1)
                    tree.Data(n).R_KUBUN_FLG = QStringLiteral("小計");
            }
        }
        // Counts headings and lines alike by walking the tree in the same order as the bare write,
        // giving the 2,000 reported as rows.
        for (tree::NodeId n = tree.First(); n != tree::NoNode; n = tree.Next(n))
            ++rows;
        table.tree = &tree;
        table.categories = names;
        table.viewKubun = QStringLiteral("見積金額");
        table.kubunText = table.viewKubun;
        table.kojiName = QStringLiteral("改修工事");
        settings.AddDataField(QStringLiteral("DF_KAI_PAGE_FLG"), ds::FieldType::WideString, 2);
        settings.CreateDataSet();
        // One record is posted with its flag left unset, so the print finds a current record to
        // read.
        settings.Append();
        settings.Post();
    }
    // Call it once per node: the two totals are added onto what the node already holds.
    void fillRow(tree::NodeId n, const QString &name, int seed, int weight)
    {
        TSyukeiNameSyukeiTreeData &d = tree.Data(n);
        // The node number padded to ten digits serves as a unique key; node 7 becomes 0000000007.
        d.R_M_LINK_ID = QStringLiteral("%1").arg(n, 10, 10, QLatin1Char('0'));
        d.R_KOMOKU_NAME = name;
        d.R_SHIYO = QStringLiteral("規格");
        d.R_TANI = QStringLiteral("m2");
        d.R_M_SU = d.R_Y_SU = *Money::parse(QStringLiteral("2.5"));
        d.R_M_SU_M = d.R_Y_SU_M = *Money::parse(QStringLiteral("12.5"));
        for (int s = 0; s < kCategories; ++s) {
            // Figures repeat with seed and category, so they differ between cells yet are the same
            // on each run. Seed 3, category 5, weight 1: 8 % 7 + 1 = 2 gives 2,000 here, and 8 % 5
            // + 1 = 4 gives 3,200 for R_Y.
            d.R_M[size_t(s)] = Money::fromInt(((seed + s) % 7 + 1) * 1000 * weight);
            d.R_Y[size_t(s)] = Money::fromInt(((seed + s) % 5 + 1) * 800 * weight);
            d.R_M_KEI += d.R_M[size_t(s)];
            d.R_Y_KEI += d.R_Y[size_t(s)];
        }
        // Copied after the loop, once the totals are complete.
        d.R_M_SYOKEI = d.R_M_KEI;
        d.R_Y_SYOKEI = d.R_Y_KEI;
    }
};

Bench &bench()
{
    static Bench instance;
    return instance;
}

// Times a whole print, from a new report to the written file, and leaves a copy of the book for
// the conversion that follows.
void printFill(benchmark::State &state, bool fromTop)
{
    Bench &b = bench();
    int pages = 0;
    for (auto _ : state) {
        report::TXlsxReport r;
        r.FileName = settings::PrintFolder() + QStringLiteral("syukei_name_syukei.xlsx");
        r.Begin();
        tplprint::ReportSink sink(r);
        int y = 0;
        QString sheet;
        tplprint::CategoryPrint print(sink, b.settings, b.table, y, sheet, 1, 34);
        if (fromTop)
            print.FromTop();
        else
            print.PerLevel();
        pages = r.Count();
        const QString written = r.Finish();
        // Keeping the copy is not part of the print, so the clock stops for it. The old copy is
        // removed first because QFile::copy does not overwrite an existing file.
        state.PauseTiming();
        b.book = QDir::temp().filePath(QStringLiteral("category_print_bench.xlsx"));
        QFile::remove(b.book);
        QFile::copy(written, b.book);
        state.ResumeTiming();
    }
    state.counters["pages"] = pages;
}

// Needs a print benchmark to have run earlier in the same process, since it converts whatever book
// that one left.
void convert(benchmark::State &state)
{
    BenchPdfConvert(state, bench().book, QStringLiteral("category_print_bench.pdf"));
}

// Each iteration makes a new job and book and writes to the same path. Preparation and filling are
// handed to RunAction as separate steps, and both are inside the measured time.
void bookWrite(benchmark::State &state, bool fromTop)
{
    Bench &b = bench();
    const QString out = QDir::temp().filePath(QStringLiteral("category_book_bench.xlsx"));
    for (auto _ : state) {
        TF_xls_m job;
        job.CALL = QStringLiteral("分類別集計表");
        job.OUT_FILE = out;
        catbook::CategoryBook book(job, b.table, true);
        job.RunAction([&] { book.Prepare(); },
                      [&] {
                          if (fromTop)
                              book.FromTop();
                          else
                              book.PerHeading();
                      },
                      {});
    }
    state.counters["rows"] = b.rows;
    QFile::remove(out);
}

// The floor: the same template opened, the surplus columns deleted, one
// sheet copied, the same cells of every row written by position (texts,
// quantities and the category figures), the book written.
void bareWrite(benchmark::State &state)
{
    Bench &b = bench();
    const QString out = QDir::temp().filePath(QStringLiteral("category_bare_bench.xlsx"));
    const QString tpl = settings::PrintFolder() + QStringLiteral("syukei_name_syukei_x.xlsx");
    for (auto _ : state) {
        xlsx::TXlsx x;
        x.OpenBook(out, tpl);
        // Keeps the first 24 category columns and deletes the rest of those the template provides,
        // starting right behind the last one used.
        x.ColumnDelete(catbook::kFirstCategoryCol + kCategories, catbook::kTemplateCategories - kCategories);
        x.CopySheet(0, 1, QStringLiteral("内訳一覧"));
        x.SetSheetNo(1);
        int row = catbook::kFirstRow;
        // Node and row advance together, so the rows follow the tree order without gaps, headings
        // included.
        for (tree::NodeId n = b.tree.First(); n != tree::NoNode; n = b.tree.Next(n), ++row) {
            const TSyukeiNameSyukeiTreeData &d = b.tree.Data(n);
            x.Pos(0, row).PutStr(d.R_M_LINK_ID);
            x.Pos(1, row).PutStr(d.R_KOMOKU_NAME);
            x.Pos(2, row).PutStr(d.R_SHIYO);
            x.Pos(3, row).PutDouble(d.R_M_SU_M.toDouble());
            x.Pos(4, row).PutDouble(d.R_M_SU.toDouble());
            x.Pos(5, row).PutStr(d.R_TANI);
            // Only the R_M figures are written, in line with the single amount kind chosen in the
            // table.
            for (int s = 0; s < kCategories; ++s)
                x.Pos(catbook::kFirstCategoryCol + s, row).PutDouble(d.R_M[size_t(s)].toDouble());
        }
        // The template sheet goes last: removing it earlier would shift the copy away from index 1
        // while its rows are being written.
        x.DelSheet(0, 1);
        x.CloseBook();
    }
    state.counters["rows"] = b.rows;
    QFile::remove(out);
}

// The order of registration matters: benchmarks run in that order and both prints save to the same
// path, so each conversion must directly follow its own print. Iterations(1) limits the conversion
// to a single run.
void BM_PrintFillFromTop(benchmark::State &state) { printFill(state, true); }
BENCHMARK(BM_PrintFillFromTop)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_PrintConvertFromTop(benchmark::State &state) { convert(state); }
BENCHMARK(BM_PrintConvertFromTop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_PrintFillPerLevel(benchmark::State &state) { printFill(state, false); }
BENCHMARK(BM_PrintFillPerLevel)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_PrintConvertPerLevel(benchmark::State &state) { convert(state); }
BENCHMARK(BM_PrintConvertPerLevel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_BookFromTop(benchmark::State &state) { bookWrite(state, true); }
BENCHMARK(BM_BookFromTop)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_BookByHeading(benchmark::State &state) { bookWrite(state, false); }
BENCHMARK(BM_BookByHeading)->Unit(benchmark::kMillisecond)->UseRealTime();
// One floor serves both workbook benchmarks; it writes all 2,000 rows to one sheet, whichever way
// the book groups them.
void BM_BareLayerWrite(benchmark::State &state) { bareWrite(state); }
BENCHMARK(BM_BareLayerWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks(argc, argv);
}
