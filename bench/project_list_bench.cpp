// The project list on 20,000 projects: opening, a search word and a change
// of the sort column, every row read, each beside a raw fetch of the
// statement the window runs through fb::Statement in the same run (goal:
// within 1.5 times).
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/project_list_bench

#include "bench/bench_modules.h"
#include "lists/window/koji_list.h"
#include "lists/window/list_window.h"
#include "platform/dataset/dataset.h"

#include <QApplication>
#include <QComboBox>

namespace {

// With this count the amounts below stay under their modulo limit; see the amount formula before
// raising it.
constexpr int kProjects = 20000;

// Seeds the staff and the projects once, in a single transaction, for all six benchmarks.
struct Bench : BenchModules {
    Bench()
    {
        buildDataSets();
        fb::Connection &c = m.SQLC_DB;
        c.startTransaction(1);
        fb::Statement syain(c, QStringLiteral("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME) VALUES (:I, :I, :N)"));
        for (int i = 1; i <= 10; ++i) {
            syain.set(QStringLiteral("I"), fb::formatId(i));
            syain.set(QStringLiteral("N"), QStringLiteral("担当%1").arg(i));
            syain.execute();
        }
        const QString names[] = {QStringLiteral("山田工務店"), QStringLiteral("田中建設"), QStringLiteral("佐藤設備"),
                                 QStringLiteral("鈴木塗装"), QStringLiteral("高橋電気")};
        // Repeated names put one value into several columns: :D is both start and end of the
        // period, and :A fills three of the totals.
        fb::Statement ins(c, QStringLiteral(
                                 "INSERT INTO T_KOJI (KOJI_ID, KOJI_CD, KOJI_NAME, KOJI_BASYO, CUST_NAME, SYAIN_ID, "
                                 "JYOKYO_FLG, KOKI_S, KOKI_E, M_KEI, M_KEI_KOMI, Y_KEI, Y_KEI_KOMI, S_KEI_KOMI, "
                                 "N_KEI_KOMI, T_KEI, T_KEI_KOMI, BIKOU) "
                                 "VALUES (:I, :N, :K, :B, :C, :S, :J, :D, :D, :A, :A, :Y, :Y, :A, :P, :T, :T, :R)"));
        for (int i = 1; i <= kProjects; ++i) {
            ins.set(QStringLiteral("I"), fb::formatId(i));
            ins.set(QStringLiteral("N"), QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')));
            // The offset of 2 takes the project name and the customer from different entries: i =
            // 3 has 山田 in the project name and 鈴木 in the customer. The search word 山田 thus occurs
            // in both columns, but in different rows.
            ins.set(QStringLiteral("K"), QStringLiteral("%1様邸 改修工事").arg(names[(i + 2) % 5]));
            ins.set(QStringLiteral("B"), QStringLiteral("東京都千代田区%1").arg(i % 100));
            // The appended number makes each customer name unique, so a sort on this column has no
            // ties.
            ins.set(QStringLiteral("C"), names[i % 5] + QString::number(i));
            ins.set(QStringLiteral("S"), fb::formatId(i % 10 + 1));
            ins.set(QStringLiteral("J"), i % 3 ? QStringLiteral("施工中") : QStringLiteral("完了"));
            // The month stays within 1 to 12 and the day within 1 to 28, so the date is valid in
            // every month; i = 11 gives 2026-12-12.
            ins.set(QStringLiteral("D"), QStringLiteral("2026-%1-%2").arg(i % 12 + 1).arg(i % 28 + 1));
            // Every seventh project has amount 0. Otherwise the product is reduced before the
            // addition: i = 1 gives 100013 and i = 20000 gives 360000.
            const double amount = i % 7 ? 100000 + i * 13 % 900000 : 0;
            ins.set(QStringLiteral("A"), amount);
            ins.set(QStringLiteral("Y"), amount * 0.7);
            ins.set(QStringLiteral("P"), amount * 0.5);
            // Every fourth project has null order totals, so the list also meets empty amounts.
            if (i % 4)
                ins.set(QStringLiteral("T"), amount * 0.6);
            else
                ins.setNull(QStringLiteral("T"));
            ins.set(QStringLiteral("R"), QStringLiteral("備考 %1").arg(i));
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

enum class Step { Open, Word, Sort };

// Used by both the window and the raw benchmark, so that the two run the same statement for a
// step. Step::Open leaves the window at its defaults.
void prepare(lists::TListWindow &w, Step step)
{
    if (step == Step::Word)
        w.CB_WORD->setEditText(QStringLiteral("山田"));
    if (step == Step::Sort) {
        w.ORDER_COLUMN = QStringLiteral("9");  // customer
        w.SORT_DIRECTION = QStringLiteral("降順");
    }
}

void BM_Window(benchmark::State &state, Step step)
{
    // Called only for its effect: the first call seeds the database before the timing starts.
    bench();
    for (auto _ : state) {
        lists::TListWindow w(lists::KojiListDescriptor(), nullptr);
        prepare(w, step);
        w.A_EXECSQLExecute();
        // Reads the rows to the end, because the raw fetch it is compared with does so too.
        w.ReadAll();
        state.counters["rows"] = w.DataSet()->RecordCount();
        // Closing the data set is not timed. The window is destroyed after the timer resumes, so
        // its destruction is.
        state.PauseTiming();
        w.DataSet()->Close();
        state.ResumeTiming();
    }
}

void BM_Raw(benchmark::State &state, Step step)
{
    Bench &b = bench();
    lists::TListWindow w(lists::KojiListDescriptor(), nullptr);
    prepare(w, step);
    // The window is never executed here; it only supplies the SQL and parameters, once, outside
    // the loop.
    const lists::ListStatement st = w.CurrentStatement();
    for (auto _ : state)
        state.counters["rows"] = BenchRawFetch(b.m.SQLC_DB, st.sql, st.params);
}

}  // namespace

// Each window benchmark is followed by its raw counterpart, so the two times to compare stand next
// to each other in the output.
BENCHMARK_CAPTURE(BM_Window, ProjectOpen, Step::Open)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Raw, ProjectOpen, Step::Open)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Window, ProjectWord, Step::Word)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Raw, ProjectWord, Step::Word)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Window, ProjectSort, Step::Sort)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Raw, ProjectSort, Step::Sort)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return RunBenchmarks<QApplication>(argc, argv); }
