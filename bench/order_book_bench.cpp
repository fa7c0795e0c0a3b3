// The workbook of an order of 2,000 lines (every 50th a subtotal, one line
// in ten without tax) through the order workbook into a template of the
// order's variables (the lines on the list sheet, 30 a page), beside the
// bare layer writing the same rows and cells (values and formulas with
// their cached figures) in the same run. Goal: the workbook within 3x the
// bare write.
//
// /0 keeps the formulas (the tax formula less the lines without tax),
// /1 turns them into values and sets the total-line fonts.
//
// Run: build/bench/order_book_bench

#include "bench/bench_book.h"
#include "editors/purchasing/tyumon_document.h"
#include "output/workbook/xls_m.h"
#include "platform/dataset/dataset.h"
#include "platform/db/fbdb.h"
#include "platform/xlsx/xlsx.h"

#include <QApplication>
#include <QDir>

namespace {

constexpr int kLines = 2000;

QString outPath()
{
    return QDir::temp().filePath(QStringLiteral("order_book_bench.xlsx"));
}

struct Bench : BenchModules {
    std::unique_ptr<TTyumonDocument> doc;
    QString tpl;

    Bench()
    {
        buildDataSets();
        lookup.Master_Open();
        fb::Connection &c = m.SQLC_DB;
        c.execute(QStringLiteral("INSERT INTO T_TYUMON (T_ID, T_NO, KOJI_NAME, TAX_RITSU, TAX_HASU, KEI_HASU, "
                                 "TANKA_KUBUN, H_FORMAT_ID, T_KEI, T_TAX, T_KEI_KOMI) VALUES ('0000060001', 'T-1', "
                                 "'改修工事', 10, '切捨て', '切捨て', '税抜', '0000000003', 6000000, 540000, 6540000)"));
        fb::Statement q(c, QStringLiteral("INSERT INTO T_TYUMON_SUB (T_SUB_ID, T_ID, KOMOKU_NAME, SHIYO, SU, TANI, "
                                          "T_TANKA, T_KEI, T_SYOKEI, KUBUN_FLG, TAX_FLG) VALUES (:ID, '0000060001', "
                                          ":NAME, '仕様', :SU, '式', :TANKA, :KEI, :SYOKEI, :KUBUN, :TAX)"));
        for (int i = 1; i <= kLines; ++i) {
            const bool sum = i % 50 == 0;
            q.set(QStringLiteral("ID"), QStringLiteral("%1").arg(i, 10, 10, QLatin1Char('0')));
            q.set(QStringLiteral("NAME"), sum ? QStringLiteral("[小　　　計]") : QStringLiteral("工事項目"));
            if (sum) {
                q.setNull(QStringLiteral("SU")), q.setNull(QStringLiteral("TANKA")), q.setNull(QStringLiteral("KEI"));
                q.set(QStringLiteral("SYOKEI"), 147000.0);
                q.set(QStringLiteral("KUBUN"), QStringLiteral("小計"));
            } else {
                q.set(QStringLiteral("SU"), 3.0), q.set(QStringLiteral("TANKA"), 1000.0);
                q.set(QStringLiteral("KEI"), 3000.0);
                q.setNull(QStringLiteral("SYOKEI")), q.setNull(QStringLiteral("KUBUN"));
            }
            if (i % 10 == 3)
                q.set(QStringLiteral("TAX"), QStringLiteral("※"));
            else
                q.setNull(QStringLiteral("TAX"));
            q.execute();
        }

        // the template: cover with the totals, the list's detail row 4
        tpl = dir.filePath(QStringLiteral("tyumon_bench.xlsx"));
        {
            const char *const detail[] = {"**NO",    "**KOMOKU",  "**KIKAKU", "**SU",     "**TANI",
                                          "**TANKA", "**KINGAKU", "**BIKOU",  "**TAX_FLG"};
            xlsx::TXlsx b;
            b.NewBook(tpl);
            b.RenameSheet(0, QStringLiteral("表紙"));
            b.Pos(1, 1).PutStr(QStringLiteral("**T_NO"));
            b.Pos(1, 2).PutStr(QStringLiteral("**KEI"));
            b.Pos(2, 2).PutStr(QStringLiteral("**TAX"));
            b.Pos(3, 2).PutStr(QStringLiteral("**KEI_KOMI"));
            b.SetSheetNo(b.AddSheet(QStringLiteral("内訳")));
            b.Pos(1, 0).PutStr(QStringLiteral("**KAISYA"));
            for (int i = 0; i < 9; ++i)
                b.Pos(i + 1, 3).PutStr(QString::fromLatin1(detail[i]));
            b.CloseTemplate();
        }
        ds::ClientDataSet &f = *lookup.CDS_T_FORMAT;
        f.Locate(QStringLiteral("FORMAT_ID"), QStringLiteral("0000000003"));
        f.Edit();
        f.FieldByName(QStringLiteral("XLS_PATH1")).SetAsString(tpl);
        f.FieldByName(QStringLiteral("DTL_ON_HYOSHI_FLG")).Clear();
        f.FieldByName(QStringLiteral("RECORD_SU2")).SetAsInteger(30);
        f.Post();

        doc = std::make_unique<TTyumonDocument>(m, lookup);
        doc->MakeCurrent();
        doc->OPEN_T_ID = QStringLiteral("0000060001");
        doc->Open();
    }
};

Bench &bench()
{
    static Bench instance;
    return instance;
}

void BM_OrderWorkbook(benchmark::State &state)
{
    Bench &b = bench();
    BenchBookVariant(b.lookup, int(state.range(0)));
    for (auto _ : state) {
        TF_xls_m job;
        job.CALL = QStringLiteral("注文書");
        job.OUT_FILE = outPath();
        job.A_TYUMON(*b.doc);
    }
    state.counters["lines"] = b.doc->Lines().RecordCount();
}
BENCHMARK(BM_OrderWorkbook)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same rows and cells written straight through the layer: one list
// sheet of 2,000 lines, filled to its page.
void BM_BareLayerWrite(benchmark::State &state)
{
    BenchBareLayerWrite(state, {kLines}, bench().tpl, outPath());
}
BENCHMARK(BM_BareLayerWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks<QApplication>(argc, argv);
}
