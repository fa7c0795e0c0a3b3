// The estimate list window on 20,000 estimates: opening the list, a search
// word, a change of the sort column and Ctrl+A, each beside a raw fetch of
// the same statement through fb::Statement in the same run.
//
// The window shows its first packet, then the count of every row and the
// rest of the rows from the event loop: BM_Open, BM_SearchWord and
// BM_SortChange time the query up to the first screen painted (goal
// < 200 ms), beside BM_FirstPacketRaw, the raw fetch of the same first
// packet; BM_OpenToCount runs on until the count is shown (goal < 1 s),
// beside BM_Count, the count statement alone; BM_OpenAllRows runs the event
// loop until every row is in (its counter: the longest step, the longest
// the window does not answer meanwhile). Each window starts sorted by
// number, ascending, as on the first start. BM_OpenRaw is the raw fetch of every row of the list statement as
// written (its sort carries whole rows), BM_OpenRawKeyed the same rows read
// by the statement the window runs (the sort carries only the keys).
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/estimate_list_bench

#include "bench/bench_modules.h"
#include "lists/window/list_window.h"
#include "platform/dataset/dataset.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPixmap>

namespace {

constexpr int kEstimates = 20000;

struct Bench : BenchModules {
    Bench()
    {
        buildDataSets();
        fb::Connection &c = m.SQLC_DB;
        c.startTransaction(1);
        {
            fb::Statement syain(c, QStringLiteral("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME, "
                                                  "SYAIN_NAME_KANA) VALUES (:I, :I, :N, :K)"));
            for (int i = 1; i <= 10; ++i) {
                syain.set(QStringLiteral("I"), fb::formatId(i));
                syain.set(QStringLiteral("N"), QStringLiteral("担当%1").arg(i));
                syain.set(QStringLiteral("K"), QStringLiteral("たんとう%1").arg(i));
                syain.execute();
            }
            fb::Statement folder(c, QStringLiteral("INSERT INTO T_M_FOLDER (M_FOLDER_ID, M_FOLDER_CD, "
                                                   "M_FOLDER_NAME, IMG) VALUES (:I, :I, :N, 0)"));
            for (int i = 1; i <= 5; ++i) {
                folder.set(QStringLiteral("I"), fb::formatId(i));
                folder.set(QStringLiteral("N"), QStringLiteral("フォルダ%1").arg(i));
                folder.execute();
            }
        }
        fb::Statement ins(c, QStringLiteral(
                                 "INSERT INTO T_MITSUMORI (M_ID, M_NO, M_DATE, M_FOLDER_ID, SYAIN_ID, JYOKYO_FLG, "
                                 "CUST_NAME, KEISYO, M_SAKI, ADDRESS1, ADDRESS2, TEL, KOJI_NAME, KOJI_BASYO, M_KEI, "
                                 "M_KEI_KOMI, Y_KEI, Y_KEI_KOMI, T_KEI, T_KEI_KOMI, M_BIKOU, UPDATE_DATE) VALUES "
                                 "(:I, :N, :D, :F, :S, :J, :C, '様', :C, '東京都', '千代田区', :T, :K, :B, :M, :MK, "
                                 ":Y, :YK, :TK, :TKK, :R, :D)"));
        const QString names[] = {QStringLiteral("山田工務店"), QStringLiteral("田中建設"), QStringLiteral("佐藤設備"),
                                 QStringLiteral("鈴木塗装"), QStringLiteral("高橋電気")};
        for (int i = 1; i <= kEstimates; ++i) {
            ins.set(QStringLiteral("I"), fb::formatId(i));
            ins.set(QStringLiteral("N"), QStringLiteral("M%1").arg(i, 6, 10, QLatin1Char('0')));
            ins.set(QStringLiteral("D"), QStringLiteral("2026-%1-%2 10:00:00").arg(i % 12 + 1).arg(i % 28 + 1));
            ins.set(QStringLiteral("F"), fb::formatId(i % 5 + 1));
            ins.set(QStringLiteral("S"), fb::formatId(i % 10 + 1));
            ins.set(QStringLiteral("J"), i % 3 ? QStringLiteral("見積中") : QStringLiteral("受注"));
            ins.set(QStringLiteral("C"), names[i % 5] + QString::number(i));
            ins.set(QStringLiteral("T"), QStringLiteral("03-%1-%2").arg(i % 9000 + 1000).arg(i % 10000));
            ins.set(QStringLiteral("K"), QStringLiteral("%1様邸 改修工事").arg(names[(i + 2) % 5]));
            ins.set(QStringLiteral("B"), QStringLiteral("東京都千代田区%1").arg(i % 100));
            const double mKei = 100000 + i * 13 % 900000;
            ins.set(QStringLiteral("M"), mKei);
            ins.set(QStringLiteral("MK"), mKei * 1.1);
            ins.set(QStringLiteral("Y"), mKei * 0.7);
            ins.set(QStringLiteral("YK"), mKei * 0.77);
            if (i % 4) {
                ins.set(QStringLiteral("TK"), mKei * 0.6);
                ins.set(QStringLiteral("TKK"), mKei * 0.66);
            } else {
                ins.setNull(QStringLiteral("TK"));
                ins.setNull(QStringLiteral("TKK"));
            }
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

// The estimate list as on its first start: by number, ascending (the sort a
// window of an earlier benchmark stored is not taken over).
struct BenchWindow : lists::TListWindow {
    BenchWindow() : lists::TListWindow(lists::EstimateListDescriptor(), nullptr)
    {
        ORDER_COLUMN = QStringLiteral("9");
        SORT_DIRECTION = QStringLiteral("昇順");
    }
};

// Paints the grid as the screen would show it.
void paint(lists::TListWindow &w)
{
    benchmark::DoNotOptimize(w.RxDBGrid1->grab());
}

// The count once it has come in (the event loop brings it after the first
// screen).
int countOf(lists::TListWindow &w)
{
    while (!w.CountKnown())
        QCoreApplication::processEvents();
    return w.ListCount();
}

void BM_Open(benchmark::State &state)
{
    bench();
    for (auto _ : state) {
        BenchWindow w;
        w.resize(1200, 800);
        w.A_EXECSQLExecute();
        paint(w);
        state.PauseTiming();
        if (countOf(w) != kEstimates)
            state.SkipWithError("wrong count");
        w.DataSet()->Close();
        state.ResumeTiming();
    }
}

// To the count beside the first screen: the first screen painted, then the
// count from the event loop shown in the status bar.
void BM_OpenToCount(benchmark::State &state)
{
    bench();
    for (auto _ : state) {
        BenchWindow w;
        w.resize(1200, 800);
        w.A_EXECSQLExecute();
        paint(w);
        if (countOf(w) != kEstimates)
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(w.SB_SHITA[1]->grab());
        state.PauseTiming();
        w.DataSet()->Close();
        state.ResumeTiming();
    }
}

void BM_OpenAllRows(benchmark::State &state)
{
    bench();
    for (auto _ : state) {
        BenchWindow w;
        w.A_EXECSQLExecute();
        // The longest the window does not answer: one step of the reading
        // (the count's step included), and the longest step reading rows.
        double longest = 0, longestRead = 0;
        while (w.Reading()) {
            const bool counted = w.CountKnown();
            QElapsedTimer step;
            step.start();
            QCoreApplication::processEvents();
            const double ms = step.nsecsElapsed() / 1e6;
            longest = std::max(longest, ms);
            if (counted)
                longestRead = std::max(longestRead, ms);
        }
        state.counters["longest_step_ms"] = longest;
        state.counters["longest_read_step_ms"] = longestRead;
        if (w.DataSet()->RecordCount() != kEstimates)
            state.SkipWithError("wrong count");
    }
}

void BM_FirstPacketRaw(benchmark::State &state)
{
    Bench &b = bench();
    BenchWindow w;
    const lists::ListStatement st = w.CurrentStatement();
    const QString packet = st.sql + QStringLiteral(" ROWS 1 TO %1").arg(lists::TListWindow::FirstPacketRows);
    for (auto _ : state)
        if (BenchRawFetch(b.m.SQLC_DB, packet, st.params) != lists::TListWindow::FirstPacketRows)
            state.SkipWithError("wrong count");
}

void BM_Count(benchmark::State &state)
{
    Bench &b = bench();
    const lists::ListStatement st = lists::BuildCountStatement(lists::EstimateListDescriptor(), {});
    for (auto _ : state)
        if (BenchRawFetch(b.m.SQLC_DB, st.sql, st.params) != 1)
            state.SkipWithError("no count");
}

void BM_OpenRaw(benchmark::State &state)
{
    Bench &b = bench();
    BenchWindow w;
    const lists::ListStatement st = w.PlainStatement();
    for (auto _ : state)
        if (BenchRawFetch(b.m.SQLC_DB, st.sql, st.params) != kEstimates)
            state.SkipWithError("wrong count");
}

void BM_OpenRawKeyed(benchmark::State &state)
{
    Bench &b = bench();
    BenchWindow w;
    const lists::ListStatement st = w.CurrentStatement();
    for (auto _ : state)
        if (BenchRawFetch(b.m.SQLC_DB, st.sql, st.params) != kEstimates)
            state.SkipWithError("wrong count");
}

void BM_SearchWord(benchmark::State &state)
{
    bench();
    BenchWindow w;
    w.resize(1200, 800);
    w.CB_WORD->setEditText(QStringLiteral("山田"));
    for (auto _ : state) {
        w.A_EXECSQLExecute();
        paint(w);
    }
    state.counters["found"] = countOf(w);
}

void BM_SearchWordRaw(benchmark::State &state)
{
    Bench &b = bench();
    BenchWindow w;
    w.CB_WORD->setEditText(QStringLiteral("山田"));
    const lists::ListStatement st = w.CurrentStatement();
    const QString packet = st.sql + QStringLiteral(" ROWS 1 TO %1").arg(lists::TListWindow::FirstPacketRows);
    for (auto _ : state)
        benchmark::DoNotOptimize(BenchRawFetch(b.m.SQLC_DB, packet, st.params));
}

void BM_SortChange(benchmark::State &state)
{
    bench();
    BenchWindow w;
    w.resize(1200, 800);
    w.A_EXECSQLExecute();
    for (auto _ : state) {
        w.TitleClick(QStringLiteral("M_DATE"));  // each click flips the direction
        paint(w);
    }
}

void BM_SortChangeRaw(benchmark::State &state)
{
    Bench &b = bench();
    BenchWindow w;
    w.ORDER_COLUMN = QStringLiteral("10");
    lists::ListStatement asc = w.CurrentStatement();
    w.SORT_DIRECTION = QStringLiteral("降順");
    lists::ListStatement desc = w.CurrentStatement();
    const QString rows = QStringLiteral(" ROWS 1 TO %1").arg(lists::TListWindow::FirstPacketRows);
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        benchmark::DoNotOptimize(
            BenchRawFetch(b.m.SQLC_DB, (flip ? desc : asc).sql + rows, (flip ? desc : asc).params));
    }
}

void BM_SelectAll(benchmark::State &state)
{
    bench();
    BenchWindow w;
    w.A_EXECSQLExecute();
    for (auto _ : state)
        w.A_ALL_SELECTExecute();
    state.counters["selected"] = w.SL_SELECT_LIST().size();
}

}  // namespace

BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenToCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPacketRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Count)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAllRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenRawKeyed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchWordRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortChangeRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectAll)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return RunBenchmarks<QApplication>(argc, argv); }
