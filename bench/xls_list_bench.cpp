// A 20,000-row materials list through the workbook job (template copied,
// one template row copied per record, values written, the bottom rule, the
// template row deleted, the book written), beside the bare writes it is
// compared with in the same run: the same 20,000 x 9 values written straight
// into the template, and the 20,000 x 20 sheet of xlsx_write_bench.
//
// Run: build/bench/xls_list_bench

#include "app/settings/main_settings.h"
#include "output/workbook/xls_m.h"
#include "bench/bench_main.h"
#include "data/modules/dm_db_list.h"
#include "platform/dataset/dataset.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Prepares a small template and a filled materials dataset once, then times the list job against
// two plain cell loops over the same template. The job takes no data as an argument: the fixture
// hangs the dataset on the global DM_db_list before A_BUZAI() is called. Both the template and the
// outputs lie in the fixture's temporary folder, which goes when the static fixture is destroyed
// at exit.
constexpr int kRows = 20000;

// DM_db_list and CDS_BUZAI_LIST point at members of this object, so it has to stay where it is and
// outlive the jobs; fixture() holds it as a static.
struct Fixture {
    QTemporaryDir dir;
    QString templatePath;
    TDM_db_list list;
    ds::ClientDataSet materials;

    Fixture()
    {
        QDir().mkpath(dir.filePath("print"));
        settings::SetPrintFolder(dir.filePath("print"));
        templatePath = dir.filePath("print/buzai.xlsx");
        xlsx::TXlsx t;
        t.NewBook(templatePath);
        // Row 0 gets the headings, and row 1 the formatted line that stands as the template row.
        for (int c = 0; c < 9; ++c) {
            t.Pos(c, 0).PutStr(QStringLiteral("見出し"));
            t.Pos(c, 1).Attr().PutLineLeft(7, 0x80000000);
        }
        t.Pos(3, 1, 7).Attr().PutFormat(QStringLiteral("#,##0.####"));
        t.CloseBook();

        using ds::FieldType;
        for (const char *f : {"BUZAI_ID", "BUZAI_CD", "KOMOKU_NAME", "SHIYO", "TANI", "TEKIYO"})
            materials.AddDataField(QString::fromLatin1(f), FieldType::WideString, 400);
        for (const char *f : {"M_SU", "Y_SU", "M_TANKA", "Y_TANKA"})
            materials.AddDataField(QString::fromLatin1(f), FieldType::Float);
        // Field 0 is BUZAI_ID, the first one added above.
        materials.FieldAt(0).Flags.inKey = true;
        materials.CreateDataSet();
        for (int r = 0; r < kRows; ++r) {
            materials.Append();
            // Padding to ten digits makes the IDs sort as text in numeric order: 0000000009 comes
            // before 0000000010, whereas a plain 9 would come after 10.
            materials.FieldByName("BUZAI_ID").SetAsString(QString::number(r).rightJustified(10, u'0'));
            materials.FieldByName("BUZAI_CD").SetAsString(QString::number(r));
            // Names repeat every 1,500 records, so record 1500 has the name of record 0.
            materials.FieldByName("KOMOKU_NAME").SetAsString(QStringLiteral("構造用合板 %1").arg(r % 1500));
            materials.FieldByName("SHIYO").SetAsString(QStringLiteral("12mm 910x1820"));
            materials.FieldByName("TANI").SetAsString(QStringLiteral("枚"));
            // Records 0, 3, 6 and so on leave the remark unset, and every fourth leaves Y_TANKA
            // unset below, so the job also meets empty fields; record 12 lacks both.
            if (r % 3)
                materials.FieldByName("TEKIYO").SetAsString(QStringLiteral("在庫品"));
            materials.FieldByName("M_SU").SetAsFloat(r % 7 + 0.5);
            materials.FieldByName("Y_SU").SetAsFloat(r % 5);
            materials.FieldByName("M_TANKA").SetAsFloat(1200 + r % 100);
            if (r % 4)
                materials.FieldByName("Y_TANKA").SetAsFloat(980.25);
            materials.Post();
        }
        // Both assignments are needed before a job runs: the dataset goes into the module, and the
        // module into the global.
        list.CDS_BUZAI_LIST = &materials;
        DM_db_list = &list;
    }
};

Fixture &fixture()
{
    // The first benchmark to call this builds all records before its timed loop begins.
    static Fixture f;
    return f;
}

void BM_MaterialsListThroughTheJob(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString out = f.dir.filePath("list.xlsx");
    for (auto _ : state) {
        // A fresh job for each iteration, writing over the same output path.
        TF_xls_m job;
        job.CALL = QStringLiteral("部材リスト");
        job.OUT_FILE = out;
        job.A_BUZAI();
    }
}
BENCHMARK(BM_MaterialsListThroughTheJob)->Unit(benchmark::kMillisecond);

// The same values written straight into the template: no row copies, no
// dataset walk.
void BM_BareWriteSameCells(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString out = f.dir.filePath("bare.xlsx");
    for (auto _ : state) {
        xlsx::TXlsx book;
        book.OpenBook(out, f.templatePath);
        for (int r = 0; r < kRows; ++r) {
            // Skips the heading row, so record 0 lands on the template row itself. Unlike the
            // dataset, each record here has a remark and a Y_TANKA.
            const int row = r + 1;
            book.Pos(0, row).PutStr(QString::number(r));
            book.Pos(1, row).PutStr(QStringLiteral("構造用合板 %1").arg(r % 1500));
            book.Pos(2, row).PutStr(QStringLiteral("12mm 910x1820"));
            book.Pos(3, row).PutDouble(r % 7 + 0.5);
            book.Pos(4, row).PutDouble(r % 5);
            book.Pos(5, row).PutStr(QStringLiteral("枚"));
            book.Pos(6, row).PutDouble(1200 + r % 100);
            book.Pos(7, row).PutDouble(980.25);
            book.Pos(8, row).PutStr(QStringLiteral("在庫品"));
        }
        book.CloseBook();
    }
}
BENCHMARK(BM_BareWriteSameCells)->Unit(benchmark::kMillisecond);

// The 20,000 x 20 sheet of numbers and texts of xlsx_write_bench.
void BM_BareWrite20Columns(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString out = f.dir.filePath("bare20.xlsx");
    // Formats the 200,000 texts (20,000 rows, ten odd columns) before the loop, to keep string
    // building out of the measured time.
    std::vector<QString> texts;
    for (int r = 0; r < kRows; ++r)
        for (int c = 1; c < 20; c += 2)
            texts.push_back(QStringLiteral("品名 %1-%2").arg(r % 1500).arg(c));
    for (auto _ : state) {
        xlsx::TXlsx book;
        book.OpenBook(out, f.templatePath);
        // Starts again for each book. The texts are taken in the order they were pushed, row by
        // row over the odd columns, so both loops must keep the same order.
        size_t t = 0;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < 20; ++c) {
                if (c % 2 == 0)
                    book.Pos(c, r).PutDouble(r * 1.25 + c);
                else
                    book.Pos(c, r).PutStr(texts[t++]);
            }
        book.CloseBook();
    }
}
// No UseRealTime() on these three, so they are judged by CPU time.
BENCHMARK(BM_BareWrite20Columns)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks(argc, argv);
}
