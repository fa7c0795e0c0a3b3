// The purchase-order list on 20,000 orders: opening, a search word and the
// sort by the suppliers' readings, every row read, each beside a raw fetch
// of the statement the window runs through fb::Statement in the same run
// (goal: within 1.5 times).
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/order_list_bench

#include "bench/bench_modules.h"
#include "lists/window/list_window.h"
#include "lists/window/statement_builder.h"
#include "lists/window/tyumon_list.h"
#include "platform/dataset/dataset.h"

#include <QApplication>
#include <QComboBox>

namespace {

// Fills the database once with orders, staff and suppliers, then times a list window against bare
// fetches of SQL taken from a window prepared the same way. A step value picks the state:
// untouched, a search word or a sort. The same preparation serves both sides, so a change to it
// moves the benchmark and its floor together. The filled database is shared by the benchmarks and
// is only read after the fill.
constexpr int kOrders = 20000;

struct Bench : BenchModules {
    Bench()
    {
        buildDataSets();
        fb::Connection &c = m.SQLC_DB;
        // One transaction spans the three fills; the prepared statements are executed again and
        // again with new values, and nothing is committed until the last order is in.
        c.startTransaction(1);
        fb::Statement syain(c, QStringLiteral("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME, SYAIN_NAME_KANA) "
                                              "VALUES (:I, :I, :N, :K)"));
        for (int i = 1; i <= 10; ++i) {
            syain.set(QStringLiteral("I"), fb::formatId(i));
            syain.set(QStringLiteral("N"), QStringLiteral("担当%1").arg(i));
            syain.set(QStringLiteral("K"), QStringLiteral("たんとう%1").arg(i));
            syain.execute();
        }
        const QString names[] = {QStringLiteral("山田建材"), QStringLiteral("田中設備"), QStringLiteral("佐藤塗装"),
                                 QStringLiteral("鈴木電気"), QStringLiteral("高橋左官")};
        // Runs parallel to the names above: both are indexed with i % 5, so a supplier's reading
        // matches its name only while the two arrays keep the same order and length.
        const QString kana[] = {QStringLiteral("やまだ"), QStringLiteral("たなか"), QStringLiteral("さとう"),
                                QStringLiteral("すずき"), QStringLiteral("たかはし")};
        fb::Statement sup(c, QStringLiteral("INSERT INTO T_HATTYUSAKI (HATTYUSAKI_ID, HATTYUSAKI_CD, HATTYUSAKI_NAME, "
                                            "HATTYUSAKI_NAME_KANA) VALUES (:I, :I, :N, :K)"));
        for (int i = 1; i <= 200; ++i) {
            sup.set(QStringLiteral("I"), fb::formatId(i));
            sup.set(QStringLiteral("N"), names[i % 5] + QString::number(i));
            sup.set(QStringLiteral("K"), kana[i % 5] + QString::number(i));
            sup.execute();
        }
        fb::Statement ins(c, QStringLiteral("INSERT INTO T_TYUMON (T_ID, T_NO, M_ID, M_ID_NO, HAKKO_DATE, SYAIN_ID, "
                                            "HATTYUSAKI_ID, JYOKYO_FLG, KOJI_NAME, KOJI_BASYO, T_KEI, T_TAX, T_KEI_KOMI, "
                                            "T_BIKOU) VALUES (:I, :N, :M, :C, :D, :S, :H, :J, :K, :B, :A, :T, :Z, :R)"));
        for (int i = 1; i <= kOrders; ++i) {
            ins.set(QStringLiteral("I"), fb::formatId(i));
            // The pair of i / 3 and i % 3 + 1 keeps the numbers distinct: order 7 becomes
            // M000002-002, with M_ID 3 and M_ID_NO 2.
            ins.set(QStringLiteral("N"), QStringLiteral("M%1-%2").arg(i / 3, 6, 10, QLatin1Char('0')).arg(i % 3 + 1, 3, 10,
                                                                                                        QLatin1Char('0')));
            ins.set(QStringLiteral("M"), fb::formatId(i / 3 + 1));
            ins.set(QStringLiteral("C"), i % 3 + 1);
            // The day stops at 28, so it exists in whichever month it meets; order 12 gets
            // 2026-1-13.
            ins.set(QStringLiteral("D"), QStringLiteral("2026-%1-%2 10:00:00").arg(i % 12 + 1).arg(i % 28 + 1));
            ins.set(QStringLiteral("S"), fb::formatId(i % 10 + 1));
            // The remainder plus one stays within 1 to 200, the suppliers inserted above; changing
            // their number means changing this divisor too.
            ins.set(QStringLiteral("H"), fb::formatId(i % 200 + 1));
            ins.set(QStringLiteral("J"), i % 3 ? QStringLiteral("発注済") : QStringLiteral("納品済"));
            // The shift by 2 makes the project's name differ from the supplier's: order 3 has 山田建材
            // in its project name, while order 4 has it as supplier 5.
            ins.set(QStringLiteral("K"), QStringLiteral("%1様邸 改修工事").arg(names[(i + 2) % 5]));
            ins.set(QStringLiteral("B"), QStringLiteral("東京都千代田区%1").arg(i % 100));
            // Multiplication and remainder go left to right, so order 1 gets 10013 and order 20000
            // gets 270000.
            const double amount = 10000 + i * 13 % 900000;
            ins.set(QStringLiteral("A"), amount);
            ins.set(QStringLiteral("T"), amount / 10);
            ins.set(QStringLiteral("Z"), amount * 1.1);
            ins.set(QStringLiteral("R"), QStringLiteral("備考 %1").arg(i));
            ins.execute();
        }
        c.commit();
    }
};

Bench &bench()
{
    // Built on the first call and kept until the program ends, so a filtered run still gets its
    // data, whichever benchmark comes first.
    static Bench instance;
    return instance;
}

enum class Step { Open, Word, Sort };

// The window's state of a step: a search word, or the sort of a click on
// the supplier-name title (its reading, descending).
void prepare(lists::TListWindow &w, Step step)
{
    if (step == Step::Word)
        w.CB_WORD->setEditText(QStringLiteral("山田"));
    if (step == Step::Sort) {
        // The sort column is handed over as its position in the descriptor, written as text, and
        // is looked up by field name so that it follows a reordering of the fields.
        w.ORDER_COLUMN =
            QString::number(lists::FieldPosition(w.Descriptor(), QStringLiteral("HATTYUSAKI_NAME_KANA")));
        w.SORT_DIRECTION = QStringLiteral("降順");
    }
}

void BM_Window(benchmark::State &state, Step step)
{
    // Called only for its effect: the window takes no Bench, yet the data must exist before the
    // first one is made. It stands outside the loop, so the fill is not timed.
    bench();
    for (auto _ : state) {
        lists::TListWindow w(lists::TyumonListDescriptor(), nullptr);
        prepare(w, step);
        w.A_EXECSQLExecute();
        // Reading to the end puts the window on equal terms with the raw fetch.
        w.ReadAll();
        state.counters["rows"] = w.DataSet()->RecordCount();
        // Only the close is left out of the time; making the window, preparing it and destroying
        // it at the end of the body all count.
        state.PauseTiming();
        w.DataSet()->Close();
        state.ResumeTiming();
    }
}

// The window's own statement and the list statement as written, fetched raw.
void BM_Raw(benchmark::State &state, Step step, bool keyed)
{
    Bench &b = bench();
    lists::TListWindow w(lists::TyumonListDescriptor(), nullptr);
    prepare(w, step);
    // Taken after prepare, since the statement depends on the window's state. The window itself is
    // never executed here, and the loop below times the fetch alone.
    const lists::ListStatement st = keyed ? w.CurrentStatement() : w.PlainStatement();
    for (auto _ : state)
        state.counters["rows"] = BenchRawFetch(b.m.SQLC_DB, st.sql, st.params);
}

}  // namespace

BENCHMARK_CAPTURE(BM_Window, Open, Step::Open)->Unit(benchmark::kMillisecond);
// The last argument picks the statement: true for the window's current one, false for the plain
// one.
BENCHMARK_CAPTURE(BM_Raw, Open, Step::Open, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Raw, OpenPlain, Step::Open, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Window, Word, Step::Word)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Raw, Word, Step::Word, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Raw, WordPlain, Step::Word, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Window, SortReading, Step::Sort)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Raw, SortReading, Step::Sort, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Raw, SortReadingPlain, Step::Sort, false)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return RunBenchmarks<QApplication>(argc, argv); }
