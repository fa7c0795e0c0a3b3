// The workbook of an invoice of 5,050 lines in four levels (10 top lines,
// 4 children each, 5 below each of those, 24 below each of those: 251
// blocks, one sheet each, 30 lines a page) through the invoice workbook
// into the shipped sample template, beside the bare layer writing the same
// sheets, rows and cells (values and formulas with their cached figures),
// in the same run. Goal: the workbook within 3x the bare write, under 5 s.
//
// /0 keeps the formulas, /1 turns them into values and sets the total-line
// fonts (the heaviest final pass). The invoice carries closing lines
// (total, tax, earlier invoice, total with tax, advances and the amount
// billed); their share and the final pass's show in a profile of the run
// (InvoiceBook::ClosingLines, InvoiceBook::FinalPass).
//
// Run: build/bench/invoice_book_bench

#include "bench/bench_modules.h"
#include "editors/document/seikyu_document.h"
#include "output/workbook/xls_m.h"
#include "platform/dataset/dataset.h"
#include "platform/xlsx/xlsx.h"

#include <QApplication>
#include <QDir>
#include <QFile>

namespace {

const QString kTemplate = QStringLiteral(QV_SAMPLE_DIR "/seikyu.xlsx");

struct Bench : BenchModules {
    std::unique_ptr<TSeikyuDocument> doc;
    std::vector<int> blockSizes;  // lines per block, in the order written

    Bench()
    {
        buildDataSets();
        lookup.Master_Open();
        fb::Connection &c = m.SQLC_DB;
        c.execute(QStringLiteral("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_NAME, CUST_NAME, KEISYO, S_KEI, KEI_HASU, "
                                 "TAX_PRINT, TANKA_KUBUN, FORMAT_ID, S_KEI_TAX, S_TAX, S_KISEIKYU, S_KISEIKYU_TAX, S_KEI_KOMI) "
                                 "VALUES ('0000000001', 'B-1', '改修工事', '山田工務店', '様', 1000000, '切捨て', "
                                 "'消費税出力', '税抜', '0000000002', 100000, 90000, -110000, -10000, 990000)"));
        BenchLines lines(c, 2, BenchLines::InvoiceLines);
        auto add = [&](const QString &parent, int level, int children, int i) {
            return lines.add(parent, level, children, i);
        };
        blockSizes.push_back(10);
        for (int a = 0; a < 10; ++a) {
            const QString pa = add(TDM_db_m::NO_ID, 0, 4, a);
            blockSizes.push_back(4);
            for (int b = 0; b < 4; ++b) {
                const QString pb = add(pa, 1, 5, b);
                blockSizes.push_back(5);
                for (int k = 0; k < 5; ++k) {
                    const QString pc = add(pb, 2, 24, k);
                    blockSizes.push_back(24);
                    for (int i = 0; i < 24; ++i)
                        add(pc, 3, 0, i);
                }
            }
        }
        lines.commit();

        ds::ClientDataSet &f = *lookup.CDS_T_FORMAT;
        f.Locate(QStringLiteral("FORMAT_ID"), QStringLiteral("0000000002"));
        f.Edit();
        f.FieldByName(QStringLiteral("XLS_PATH1")).SetAsString(kTemplate);
        f.FieldByName(QStringLiteral("HIDE_CHILD_PRINT_FLG")).SetAsString(QStringLiteral("○"));
        f.FieldByName(QStringLiteral("RECORD_SU2")).SetAsInteger(30);
        f.Post();

        doc = std::make_unique<TSeikyuDocument>(m, lookup);
        doc->OPEN_S_ID = QStringLiteral("0000000001");
        doc->Open();
    }
};

Bench &bench()
{
    static Bench instance;
    return instance;
}

const QString outPath()
{
    return QDir::temp().filePath(QStringLiteral("invoice_book_bench.xlsx"));
}

// The format's switches of a run: 0 formulas kept; 1 values in place of
// formulas with the total-line fonts, the heaviest final pass.
void setVariant(int variant)
{
    ds::ClientDataSet &f = *bench().lookup.CDS_T_FORMAT;
    f.Edit();
    if (variant == 1) {
        f.FieldByName(QStringLiteral("FUNC_FLG")).Clear();
        f.FieldByName(QStringLiteral("KEI_FLG")).SetAsString(QStringLiteral("○"));
        f.FieldByName(QStringLiteral("KEI_B_FLG")).SetAsString(QStringLiteral("○"));
    } else {
        f.FieldByName(QStringLiteral("FUNC_FLG")).SetAsString(QStringLiteral("○"));
        f.FieldByName(QStringLiteral("KEI_FLG")).Clear();
        f.FieldByName(QStringLiteral("KEI_B_FLG")).Clear();
    }
    f.Post();
}

void BM_InvoiceWorkbook(benchmark::State &state)
{
    Bench &b = bench();
    setVariant(int(state.range(0)));
    int sheets = 0;
    for (auto _ : state) {
        TF_xls_m job;
        job.CALL = QStringLiteral("請求書");
        job.OUT_FILE = outPath();
        job.A_SEIKYU(*b.doc);
        state.PauseTiming();
        xlsx::TXlsx r;
        r.ReadBook(outPath());
        sheets = r.SheetCount();
        r.CloseBook();
        state.ResumeTiming();
    }
    state.counters["sheets"] = sheets;
    state.counters["lines"] = b.doc->Lines().RecordCount();
}
BENCHMARK(BM_InvoiceWorkbook)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same sheets, rows and cells written straight through the layer: a
// breakdown sheet per block, each line row copied from the detail row and
// written (marker, number, item, specification, quantity, unit, unit price,
// amount formula, remark), the fill rows copied, the sheet header.
void BM_BareLayerWrite(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state) {
        xlsx::TXlsx x;
        x.OpenBook(outPath(), kTemplate);
        const int tpl = x.SheetNo2(QStringLiteral("内訳"));
        constexpr int dsr = 3;
        int n = 0;
        for (size_t blk = 0; blk < b.blockSizes.size(); ++blk) {
            x.CopySheet(tpl, x.SheetCount(), QStringLiteral("工事項目 %1").arg(blk));
            x.SetSheetNo(x.SheetCount() - 1);
            x.Cell(QStringLiteral("**KAISYA")).PutStr(QStringLiteral("会社"));
            const int lines = b.blockSizes[blk];
            const int rows = (lines + 29) / 30 * 30;
            for (int y = 0; y < rows; ++y) {
                if (y)
                    x.RowCopy(dsr, dsr + y);
                for (int c = 1; c <= 8; ++c)
                    x.Pos(c, dsr + y).PutValue(QVariant());
                if (y >= lines)
                    continue;
                const int r = dsr + y + 1;
                x.Pos(0, dsr + y).PutStr(QStringLiteral("%1").arg(++n, 10, 10, QLatin1Char('0')));
                x.Pos(2, dsr + y).PutStr(QStringLiteral("工事項目"));
                x.Pos(3, dsr + y).PutStr(QStringLiteral("仕様"));
                x.Pos(4, dsr + y).Attr().PutFormat(QStringLiteral("#,##0"));
                x.Pos(4, dsr + y).PutDouble(3);
                x.Pos(5, dsr + y).PutStr(QStringLiteral("式"));
                x.Pos(6, dsr + y).Attr().PutFormat(QStringLiteral("#,##0"));
                x.Pos(6, dsr + y).PutDouble(1000);
                x.Pos(7, dsr + y).Attr().PutFontColor(0x8000000C);
                x.Pos(7, dsr + y).PutFunc(QStringLiteral("TRUNC(E%1*G%1)").arg(r), 3000.0);
                x.Pos(8, dsr + y).PutStr(QString());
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
