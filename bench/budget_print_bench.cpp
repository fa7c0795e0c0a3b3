// The execution budget of 1,010 lines in four levels (10 top-level lines,
// 4 children each, 4 below each of those, 5 below those) printed on the
// fixed template yosan_p.xlsx, per heading with the blocks one after the
// other and as displayed, and into the sample template yosan.xlsx of the
// user's format (30 rows a page, continuous): the fill (report begun,
// cover, pages, closing lines, book written) beside the PDF conversion of
// the same book by LibreOffice, in the same run. Goal: the fill under 10 %
// of the conversion.
//
// Run: build/bench/budget_print_bench

#include "output/print/document_prints.h"
#include "app/settings/main_settings.h"
#include "bench/bench_modules.h"
#include "bench/bench_outputs.h"
#include "editors/purchasing/yosan_model.h"
#include "platform/dataset/dataset.h"
#include "platform/office/office.h"
#include "platform/report/report.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <functional>

namespace {

const QString kEst = QStringLiteral("0000000001");
// children per line at each level
constexpr int kFanOut[] = {4, 4, 5};

// The data and results shared by all benchmarks here. The constructor stores the estimate and
// loads the model from it; fill() then leaves its latest book and page count in `book` and
// `pages`, where convert() and the counters pick them up.
struct Bench : BenchModules {
    // Built from the module `m` of the base class. As a member of the derived struct it is
    // destroyed before `m` is.
    std::unique_ptr<TYosanModel> model;
    QString book;
    int pages = 0;

    Bench()
    {
        buildDataSets();
        lookup.Master_Open();
        settings::SetPrintFolder(QStringLiteral(QV_PRINT_DIR) + QLatin1Char('/'));
        fb::Connection &c = m.SQLC_DB;
        // The head's figures are fixed and agree among themselves: 9,600,000 + 960,000 tax =
        // 10,560,000 for the estimate, 8,000,000 + 800,000 = 8,800,000 for the budget.
        c.execute(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, CUST_NAME, TANKA_KUBUN, "
                                          "M_KEI, Y_KEI, M_TAX, Y_TAX, M_KEI_KOMI, Y_KEI_KOMI) VALUES ('%1', 'B-1', "
                                          "'改修工事', '顧客', '税抜', 9600000, 8000000, 960000, 800000, 10560000, "
                                          "8800000)")
                               .arg(kEst));
        c.startTransaction(1);
        // :ID fills both the line's id and its link id, and :SU both quantities, so one set()
        // serves two columns.
        fb::Statement ins(c, QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, "
                                            "NODE_LEVEL, CHILD_COUNT, KOMOKU_NO, KOMOKU_NAME, SHIYO, M_SU, Y_SU, "
                                            "TANI, M_TANKA, Y_TANKA, M_KEI, Y_KEI, TEKIYO) VALUES (:ID, :M, :ID, "
                                            ":P, :LV, :CC, :NO, :NAME, :SHIYO, :SU, :SU, :TANI, :MT, :YT, :MK, "
                                            ":YK, :TEKIYO)"));
        int id = 1;
        // Stores one line and returns its id, which the caller passes on as the parent of the next
        // level.
        auto line = [&](const QString &parent, int lv, int no, const QString &name) {
            const QString sid = fb::formatId(id++);
            ins.set(QStringLiteral("ID"), sid);
            ins.set(QStringLiteral("M"), kEst);
            // A top-level line is stored with a NULL parent link.
            if (parent.isEmpty())
                ins.setNull(QStringLiteral("P"));
            else
                ins.set(QStringLiteral("P"), parent);
            ins.set(QStringLiteral("LV"), lv);
            // The stored count has to match what children() inserts below the line: 4, 4 and 5 for
            // levels 0 to 2. Level 3 has no entry in kFanOut, so the test also keeps the index in
            // range.
            ins.set(QStringLiteral("CC"), lv < 3 ? kFanOut[lv] : 0);
            ins.set(QStringLiteral("NO"), QString::number(no));
            ins.set(QStringLiteral("NAME"), name);
            ins.set(QStringLiteral("SHIYO"), lv < 3 ? QString() : QStringLiteral("規格%1").arg(no));
            ins.set(QStringLiteral("SU"), lv < 3 ? 1.0 : 2.5);
            ins.set(QStringLiteral("TANI"), lv < 3 ? QStringLiteral("式") : QStringLiteral("m2"));
            ins.set(QStringLiteral("MT"), 4000.0);
            ins.set(QStringLiteral("YT"), 3333.33);
            // For a leaf the amounts follow from its quantity: 2.5 × 4,000 = 10,000, and 2.5 ×
            // 3,333.33 = 8,333.325, stored as 8,333. Headings get the same prices and amounts with
            // quantity 1.
            ins.set(QStringLiteral("MK"), 10000.0);
            ins.set(QStringLiteral("YK"), 8333.0);
            ins.set(QStringLiteral("TEKIYO"), QStringLiteral("摘要"));
            ins.execute();
            return sid;
        };
        // Inserts the lines of level `lv` depth first, each followed by its whole subtree. It is a
        // std::function because the lambda calls itself by name. A heading takes 1 + 4 + 16 + 80 =
        // 101 ids, so the second one starts at 102.
        std::function<void(const QString &, int, const QString &)> children = [&](const QString &parent, int lv,
                                                                                 const QString &prefix) {
            for (int i = 1; i <= kFanOut[lv - 1]; ++i) {
                // Names carry the path from the heading down, such as "工種1-2-3" for the third
                // child of the second child of heading 1.
                const QString name = prefix + QStringLiteral("-%1").arg(i);
                const QString sid = line(parent, lv, i, name);
                if (lv < 3)
                    children(sid, lv + 1, name);
            }
        };
        for (int h = 1; h <= 10; ++h) {
            const QString name = QStringLiteral("工種%1").arg(h);
            children(line(QString(), 0, h, name), 1, name);
        }
        c.commit();
        model = std::make_unique<TYosanModel>(m);
        model->Load(kEst, QDate(2024, 3, 31), true);
    }
};

// Built on the first call and then shared, so the database is filled once. fill() makes that call
// before its timing loop, which keeps the setup out of the measured time.
Bench &bench()
{
    static Bench instance;
    return instance;
}

enum class Variant { PerHeading, AsDisplayed, UserTemplate };

// Times one way of printing, from creating the form to the written book, and keeps a copy of the
// book for the conversion benchmark that follows.
void fill(benchmark::State &state, Variant variant)
{
    Bench &b = bench();
    // Without a WHERE clause the update reaches every row of the table. It runs for all three
    // variants, so each starts from the same settings.
    fb::Statement settingsRow(b.m.SQLC_DB, QStringLiteral("UPDATE T_YOSAN_PRINT SET DF_KAI_PAGE_FLG = NULL, "
                                                          "XLS_PATH = :X, DTL_NOT_KAIPAGE_FLG = :C, RECORD_SU1 = 30, "
                                                          "RECORD_SU2 = 30, DTL_ON_HYOSHI_FLG = NULL"));
    settingsRow.set(QStringLiteral("X"), QStringLiteral(QV_SAMPLE_DIR "/yosan.xlsx"));
    settingsRow.set(QStringLiteral("C"), QStringLiteral("○"));
    settingsRow.execute();
    // The dataset was filled before the update, so it is reopened to read the new values.
    b.lookup.CDS_T_YOSAN_PRINT->Close();
    b.lookup.CDS_T_YOSAN_PRINT->Open(b.m.SQLC_DB);
    const QString date = QStringLiteral("2024/03/31");
    for (auto _ : state) {
        auto form = std::make_unique<TF_ap_m>(nullptr);
        form->CALL = variant == Variant::UserTemplate ? QStringLiteral("実行予算書・オリジナル")
                                                      : QStringLiteral("実行予算書");
        switch (variant) {
        case Variant::PerHeading:
            tplprint::A_YOSAN(*form, *b.model, date);
            break;
        case Variant::AsDisplayed:
            tplprint::A_YOSAN2(*form, *b.model, date);
            break;
        case Variant::UserTemplate:
            tplprint::A_YOSAN3(*form, *b.model, date);
            break;
        }
        if (form->Failed())
            state.SkipWithError("the print failed");
        // Writing the book counts as part of the fill, so Finish() stays inside the timed section.
        const QString written = form->XlsReport1.Finish();
        // Counting the pages, copying the book and destroying the form are left out of the time.
        state.PauseTiming();
        b.pages = form->XlsReport1.Count();
        b.book = QDir::temp().filePath(QStringLiteral("budget_print_bench.xlsx"));
        // QFile::copy does not overwrite an existing file, so the copy of the previous iteration
        // or variant has to go first.
        QFile::remove(b.book);
        QFile::copy(written, b.book);
        form.reset();
        state.ResumeTiming();
    }
    state.counters["pages"] = b.pages;
}

// Converts whatever book the latest fill left behind, so it needs a fill to have run before it in
// the same process.
void convert(benchmark::State &state)
{
    BenchPdfConvert(state, bench().book, QStringLiteral("budget_print_bench.pdf"));
}

void BM_FillPerHeading(benchmark::State &state) { fill(state, Variant::PerHeading); }
// Each fill is registered directly before its conversion, and the runner keeps that order by
// default; convert() relies on it to get the right variant's book. Both use wall-clock time, so
// that the two figures can be compared.
BENCHMARK(BM_FillPerHeading)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_ConvertPerHeading(benchmark::State &state) { convert(state); }
// One timed iteration is enough here, as BenchPdfConvert already makes an untimed conversion
// first.
BENCHMARK(BM_ConvertPerHeading)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_FillAsDisplayed(benchmark::State &state) { fill(state, Variant::AsDisplayed); }
BENCHMARK(BM_FillAsDisplayed)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_ConvertAsDisplayed(benchmark::State &state) { convert(state); }
BENCHMARK(BM_ConvertAsDisplayed)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_FillUserTemplate(benchmark::State &state) { fill(state, Variant::UserTemplate); }
BENCHMARK(BM_FillUserTemplate)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_ConvertUserTemplate(benchmark::State &state) { convert(state); }
BENCHMARK(BM_ConvertUserTemplate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char **argv)
{
    // The application object is created before the benchmarks run, so the forms and the shared
    // fixture are built with it in place.
    return RunBenchmarks<QApplication>(argc, argv);
}
