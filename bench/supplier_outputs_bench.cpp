// The supplier summary of a budget of 2,000 summary lines (and 300
// suppliers) on its fixed templates: the printed breakdown's fill (report
// begun, pages, book written) beside the PDF conversion of the same book
// by LibreOffice, and the breakdown workbook beside a bare write of the
// same cells through the workbook layer, each pair in the same run.
// Goals: the print's fill under 10 % of its conversion; the workbook at
// most 3 × the bare write.
//
// Run: build/bench/supplier_outputs_bench

#include "output/print/document_prints.h"
#include "app/settings/main_settings.h"
#include "bench/bench_main.h"
#include "bench/bench_outputs.h"
#include "editors/purchasing/yosan_model.h"
#include "output/print/supplier_print.h"
#include "output/workbook/xls_m.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/office/office.h"
#include "platform/report/report.h"
#include "platform/xlsx/xlsx.h"

#include <QApplication>
#include <QDir>
#include <QFile>

namespace {

// Builds one in-memory budget, then hands it to the print job and the workbook job, and writes its
// lines bare for comparison. The budget lives in a single Bench that the first call of bench()
// constructs, so filling the tree and the datasets stays outside the timed loops. BM_PrintFill
// leaves a copy of its finished book at Bench::book, which BM_PrintConvert then converts, so the
// fill has to run first. The two workbook benchmarks are independent of that pair and delete their
// output after the loop.
constexpr int kLines = 2000;
constexpr int kSuppliers = 300;

// Holds the data that summary points into. The pointers refer to members of this same object, so a
// Bench must not be copied or moved once built; the static in bench() keeps it in one place.
struct Bench {
    tree::Tree<TJikkoTreeData> tree;
    ds::ClientDataSet header, totals;
    tplprint::SupplierSummary summary;
    QString book;

    Bench()
    {
        // BM_BareLayer appends the template's file name straight to PrintFolder() with no
        // separator of its own, hence the trailing slash.
        settings::SetPrintFolder(QStringLiteral(QV_PRINT_DIR) + QLatin1Char('/'));
        header.AddDataField(QStringLiteral("KOJI_NAME"), ds::FieldType::WideString, 400);
        header.AddDataField(QStringLiteral("KEI_HASU"), ds::FieldType::WideString, 40);
        header.CreateDataSet();
        header.Append();
        header.FieldByName(QStringLiteral("KOJI_NAME")).SetAsString(QStringLiteral("改修工事"));
        header.Post();
        for (int i = 1; i <= kLines; ++i) {
            // Each line hangs directly under the root, so the tree is flat and a First/Next walk
            // meets the 2,000 lines as siblings.
            TJikkoTreeData &d = tree.Data(tree.AddChild(tree::NoNode));
            d.R_KOMOKU_NAME = QStringLiteral("項目%1").arg(i);
            d.R_SHIYO = QStringLiteral("規格%1").arg(i % 17);
            d.R_TANI = d.R_T_TANI = QStringLiteral("m2");
            d.R_M_SU = d.R_M_SU_M = d.R_Y_SU = d.R_Y_SU_M = Money::fromDouble(2.5);
            d.R_M_TANKA = Money::fromInt(4000);
            d.R_Y_TANKA = Money::fromDouble(3333.33);
            d.R_M_KEI = Money::fromInt(10000);
            // The amounts are fixed by hand to fit quantity times price: 2.5 × 4000 = 10000, and
            // 2.5 × 3333.33 = 8333.325, rounded to 8333.
            d.R_Y_KEI = Money::fromInt(8333);
            // Every third line also carries an order: 666 of the 2,000. The others keep their
            // order fields as the node was created with them.
            if (i % 3 == 0) {
                d.R_T_SU = Money::fromInt(2);
                d.R_T_TANKA = Money::fromInt(3000);
                d.R_T_KEI = Money::fromInt(6000);
                d.R_T_NO = QStringLiteral("B-1-%1").arg(i);
                d.R_HAKKO_DATE = QStringLiteral("2024/03/01");
            }
            // Has to follow the block above, which sets R_T_KEI: an ordered line gets 8333 - 6000
            // = 2333.
            d.R_YOSAN_ZAN = d.R_Y_KEI - d.R_T_KEI;
            d.R_HATTYUSAKI_NAME = QStringLiteral("発注先%1").arg(i % kSuppliers);
            d.R_TEKIYO = QStringLiteral("摘要");
        }
        for (const char *f : {"HATTYUSAKI_ID", "HATTYUSAKI_CD", "HATTYUSAKI_NAME"})
            totals.AddDataField(QString::fromLatin1(f), ds::FieldType::WideString, 400);
        for (const char *f : {"M_KEI", "Y_KEI", "T_KEI", "YOSAN_ZAN"})
            totals.AddDataField(QString::fromLatin1(f), ds::FieldType::Currency);
        totals.CreateDataSet();
        // Runs one past the suppliers: 300 rows with IDs 0 to 299, then a last row with ID -2,
        // whose name, ending in 300, matches no line of the tree. Of the four amounts just M_KEI
        // is filled.
        for (int i = 0; i <= kSuppliers; ++i) {
            totals.Append();
            totals.FieldByName(QStringLiteral("HATTYUSAKI_ID")).SetAsString(i < kSuppliers ? QString::number(i) : "-2");
            totals.FieldByName(QStringLiteral("HATTYUSAKI_NAME")).SetAsString(QStringLiteral("発注先%1").arg(i));
            totals.FieldByName(QStringLiteral("M_KEI")).SetAsMoney(Money::fromInt(66000));
            totals.Post();
        }
        summary.tree = &tree;
        summary.header = &header;
        summary.totals = &totals;
        summary.supplierText = QStringLiteral("<すべて>");
        summary.summaryDate = QStringLiteral("2024/03/31");
    }
};

Bench &bench()
{
    // Built on first use, inside a benchmark and so after main() has begun, not during static
    // initialisation.
    static Bench instance;
    return instance;
}

// A new form is made for each iteration. Its construction, the fill and Finish() are timed;
// counting pages, copying the book and destroying the form are not.
void BM_PrintFill(benchmark::State &state)
{
    Bench &b = bench();
    int pages = 0;
    for (auto _ : state) {
        auto form = std::make_unique<TF_ap_m>(nullptr);
        form->CALL = QStringLiteral("発注先別内訳集計表");
        tplprint::A_YOSAN_SYUKEI(*form, b.summary);
        if (form->Failed())
            state.SkipWithError("the print failed");
        const QString written = form->XlsReport1.Finish();
        state.PauseTiming();
        pages = form->XlsReport1.Count();
        b.book = QDir::temp().filePath(QStringLiteral("supplier_outputs_bench.xlsx"));
        // QFile::copy does not overwrite an existing file, so the copy of the previous iteration
        // has to go first.
        QFile::remove(b.book);
        QFile::copy(written, b.book);
        // Destroyed here, while the clock is stopped, and after the copy, since the form's report
        // produced the book.
        form.reset();
        state.ResumeTiming();
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_PrintFill)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reads the path that BM_PrintFill stored. Google Benchmark runs in registration order, so the
// fill comes first; a filter selecting this benchmark alone would leave the path empty.
void BM_PrintConvert(benchmark::State &state)
{
    BenchPdfConvert(state, bench().book, QStringLiteral("supplier_outputs_bench.pdf"));
}
BENCHMARK(BM_PrintConvert)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_Workbook(benchmark::State &state)
{
    Bench &b = bench();
    const QString out = QDir::temp().filePath(QStringLiteral("supplier_outputs_book.xlsx"));
    for (auto _ : state) {
        // The job lives inside the loop, so its construction and destruction count towards the
        // time.
        TF_xls_m job;
        job.CALL = QStringLiteral("発注先別内訳集計表");
        job.OUT_FILE = out;
        job.A_YOSAN_SYUKEI(b.summary);
    }
    QFile::remove(out);
}
BENCHMARK(BM_Workbook)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same rows and cells written straight through the workbook layer:
// the line row copied, 24 cells with their formats and formulas, the
// total line, the line row deleted.
void BM_BareLayer(benchmark::State &state)
{
    // Must precede the use of PrintFolder() below, because the constructor of Bench sets that
    // folder.
    Bench &b = bench();
    const QString out = QDir::temp().filePath(QStringLiteral("supplier_outputs_bare.xlsx"));
    const QString tpl = settings::PrintFolder() + QStringLiteral("yosan_syukei_x.xlsx");
    for (auto _ : state) {
        xlsx::TXlsx x;
        x.OpenBook(out, tpl);
        // Rows are 0-based here: index 4 is the template's line row and the copies start at 5.
        // Formulas count from 1, so r is row + 1, giving 6 for the first line.
        int row = 5;
        for (tree::NodeId n = b.tree.First(); n != tree::NoNode; n = b.tree.Next(n), ++row) {
            const TJikkoTreeData &d = b.tree.Data(n);
            const QString r = QString::number(row + 1);
            x.RowCopy(4, row);
            x.Pos(0, row).PutStr(d.R_KOMOKU_NAME);
            x.Pos(1, row).PutStr(d.R_SHIYO);
            for (int c : {2, 3, 7, 8}) {
                x.Pos(c, row).Attr().PutFormat(QStringLiteral("#,##0.00"));
                x.Pos(c, row).PutDouble(d.R_M_SU.toDouble());
            }
            for (int c : {4, 9, 13})
                x.Pos(c, row).PutStr(d.R_TANI);
            for (int c : {5, 10, 14}) {
                x.Pos(c, row).Attr().PutFormat(QStringLiteral("#,##0"));
                x.Pos(c, row).PutDouble(d.R_M_TANKA.toDouble());
            }
            x.Pos(12, row).PutDouble(d.R_T_SU.toDouble());
            for (int c : {6, 11, 15, 16}) {
                x.Pos(c, row).Attr().PutFontColor(0xFF0000);
                // For the first line this is ROUND(D6*F6,0). D is column 3 with 2.5 and F is
                // column 5 with 4000, which agrees with the 10000 passed along as the figure.
                x.Pos(c, row).PutFunc(QStringLiteral("ROUND(D") + r + QStringLiteral("*F") + r + QStringLiteral(",0)"),
                                      d.R_M_KEI.toDouble());
            }
            for (int c = 17; c <= 23; ++c)
                x.Pos(c, row).PutStr(d.R_TEKIYO);
        }
        x.RowCopy(4, row);
        x.Pos(0, row).PutStr(QStringLiteral("[合　計]"));
        // After 2,000 lines row is 2005, so the text is SUM(G5:G2005): 1-based, from the template
        // row to the last line.
        for (int c : {6, 11, 15, 16})
            x.Pos(c, row).PutFunc(QStringLiteral("SUM(G5:G%1)").arg(row), 0.0);
        // Comes last because the line rows and the total row are all copied from row 4; deleting
        // it earlier would shift the rows still to be written.
        x.RowDelete(4, 1);
        x.CloseBook();
    }
    QFile::remove(out);
}
BENCHMARK(BM_BareLayer)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks<QApplication>(argc, argv);
}
