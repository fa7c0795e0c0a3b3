// The query behind one keystroke of the line history: 200,000 estimate
// lines in 200 estimates, of which 2,000 are named like the search words
// ("六角ボルト"); the search opens the history dataset with the query for
// the typed item name, partial and exact, and reads every row found.
//
// Goal: under 100 ms (the search runs 250 ms after the last keystroke).
// The window searches its index in memory (BM_HistoryKeystrokePartial,
// BM_HistoryKeystrokeExact: the check for changes, the search and the rows
// put into the history dataset); the index is read once per session
// (BM_HistoryIndexBuild). Beside them the query through the list of item
// names (BM_HistoryPartial, BM_HistoryExact, the search of a database
// without the change stamps), the plain query that tests every line, and
// the server's own work on the query.
//
// Run: build/bench/history_search_bench

#include "bench/bench_modules.h"
#include "editors/document/history_index.h"
#include "editors/document/history_search.h"
#include "platform/dataset/dataset.h"

#include <QFile>

#include <algorithm>

namespace {

constexpr int kEstimates = 200;
constexpr int kLinesEach = 1000;

// What the user typed: the item name, for the exact match with its
// specification and unit.
history::SearchTexts typed(history::Match match)
{
    history::SearchTexts texts;
    texts[0] = QStringLiteral("六角ボルト");
    if (match == history::Match::Exact) {
        texts[1] = QStringLiteral("M8");
        texts[4] = QStringLiteral("本");
    }
    return texts;
}

struct Bench : BenchModules {
    Bench()
    {
        buildDataSets();
        fb::Connection &c = m.SQLC_DB;
        c.startTransaction(1);
        fb::Statement head(c, QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, M_DATE, KOJI_NAME) "
                                             "VALUES (:ID, :NO, DATEADD(:D DAY TO DATE '2020-01-01'), :NAME)"));
        fb::Statement line(c, QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, "
                                             "NODE_LEVEL, KOMOKU_NAME, SHIYO, TANI, M_SU, M_TANKA, M_KEI) VALUES "
                                             "(:ID, :M_ID, :ID, '0000000000', 0, :NAME, :SHIYO, :TANI, :SU, :T, :K)"));
        int id = 1;
        for (int e = 1; e <= kEstimates; ++e) {
            const QString mId = fb::formatId(e);
            head.set(QStringLiteral("ID"), mId);
            head.set(QStringLiteral("NO"), QStringLiteral("E-%1").arg(e));
            head.set(QStringLiteral("D"), e);
            head.set(QStringLiteral("NAME"), QStringLiteral("工事 %1").arg(e));
            head.execute();
            for (int i = 0; i < kLinesEach; ++i, ++id) {
                line.set(QStringLiteral("ID"), fb::formatId(1000000 + id));
                line.set(QStringLiteral("M_ID"), mId);
                const bool bolt = i % 100 == 7;
                line.set(QStringLiteral("NAME"), bolt ? QStringLiteral("六角ボルト") : QStringLiteral("項目 %1").arg(i));
                line.set(QStringLiteral("SHIYO"), bolt ? QStringLiteral("M8") : QStringLiteral("W%1 L%2").arg(i % 50).arg(i % 7));
                line.set(QStringLiteral("TANI"), QStringLiteral("本"));
                line.set(QStringLiteral("SU"), 1.0 + i % 5);
                line.set(QStringLiteral("T"), 100.0 + i);
                line.set(QStringLiteral("K"), (1.0 + i % 5) * (100.0 + i));
                line.execute();
            }
        }
        c.commit();
    }
    void search(benchmark::State &state, history::Match match, bool viaNameList);
};

// The window's search through the query (a database without the change stamps).
void Bench::search(benchmark::State &state, history::Match match, bool viaNameList)
{
    const history::SearchTexts texts = typed(match);
    ds::ClientDataSet &r = *list.CDS_RIREKI_LIST;
    for (auto _ : state) {
        const auto q = history::BuildQuery(texts, match, QString(), viaNameList);
        r.Close();
        r.CommandText = q->sql;
        r.Params() = q->params;
        r.Open(m.SQLC_DB);
        r.Last();
        if (r.RecordCount() != kEstimates * kLinesEach / 100)
            state.SkipWithError("wrong count");
    }
    state.counters["found"] = r.RecordCount();
    state.counters["lines"] = kEstimates * kLinesEach;
}

Bench &bench()
{
    static Bench instance;
    return instance;
}

void keystroke(benchmark::State &state, history::Match match)
{
    Bench &b = bench();
    history::LineIndex &index = history::LineIndex::Of(b.m.SQLC_DB);
    index.Refresh(b.m.SQLC_DB);
    ds::ClientDataSet &r = *b.list.CDS_RIREKI_LIST;
    const history::SearchTexts texts = typed(match);
    for (auto _ : state) {
        r.Close();
        index.Refresh(b.m.SQLC_DB);
        index.Fill(r, *index.Find(texts, match));
        r.Last();
        if (r.RecordCount() != kEstimates * kLinesEach / 100)
            state.SkipWithError("wrong count");
    }
    state.counters["found"] = r.RecordCount();
    state.counters["lines"] = index.LineCount();
}

void BM_HistoryKeystrokePartial(benchmark::State &state) { keystroke(state, history::Match::Partial); }
BENCHMARK(BM_HistoryKeystrokePartial)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HistoryKeystrokeExact(benchmark::State &state) { keystroke(state, history::Match::Exact); }
BENCHMARK(BM_HistoryKeystrokeExact)->Unit(benchmark::kMillisecond)->UseRealTime();

// The search in memory alone (no dataset).
void BM_HistoryIndexFindOnly(benchmark::State &state)
{
    Bench &b = bench();
    history::LineIndex &index = history::LineIndex::Of(b.m.SQLC_DB);
    index.Refresh(b.m.SQLC_DB);
    const history::SearchTexts texts = typed(history::Match::Partial);
    for (auto _ : state)
        benchmark::DoNotOptimize(index.Find(texts, history::Match::Partial));
}
BENCHMARK(BM_HistoryIndexFindOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first search of a session: every line read into memory.
void BM_HistoryIndexBuild(benchmark::State &state)
{
    Bench &b = bench();
    // Resident memory in MB (the second field of /proc/self/statm, in pages).
    const auto residentMb = [] {
        QFile f(QStringLiteral("/proc/self/statm"));
        if (!f.open(QIODevice::ReadOnly))
            return 0.0;
        const QList<QByteArray> fields = f.readAll().split(' ');
        return fields.size() > 1 ? fields[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0.0;
    };
    double held = 0;
    for (auto _ : state) {
        const double before = residentMb();
        history::LineIndex index;
        index.Refresh(b.m.SQLC_DB);
        benchmark::DoNotOptimize(index.LineCount());
        held = std::max(held, residentMb() - before);
    }
    state.counters["held_mb"] = held;
}
BENCHMARK(BM_HistoryIndexBuild)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Beside it: the lines the index reads, fetched raw through platform/db.
void BM_HistoryIndexBuildRawFetch(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            BenchRawFetch(b.m.SQLC_DB, QStringLiteral("SELECT * FROM T_MITSUMORI_SUB WHERE M_PRINT_FLG IS NULL"), {}));
}
BENCHMARK(BM_HistoryIndexBuildRawFetch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_HistoryPartial(benchmark::State &state) { bench().search(state, history::Match::Partial, true); }
BENCHMARK(BM_HistoryPartial)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HistoryPartialPlainQuery(benchmark::State &state) { bench().search(state, history::Match::Partial, false); }
BENCHMARK(BM_HistoryPartialPlainQuery)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HistoryExact(benchmark::State &state) { bench().search(state, history::Match::Exact, true); }
BENCHMARK(BM_HistoryExact)->Unit(benchmark::kMillisecond)->UseRealTime();

// Where the time of BM_HistoryPartial goes: the server alone (finding,
// ordering and joining the rows, counted where they are, nothing sent);
// the same statement fetched raw through platform/db (the server and the
// wire, no dataset).
void BM_HistoryPartialServerOnly(benchmark::State &state)
{
    Bench &b = bench();
    history::SearchTexts texts;
    texts[0] = QStringLiteral("六角ボルト");
    const auto q = history::BuildQuery(texts, history::Match::Partial, QString(), true);
    for (auto _ : state)
        benchmark::DoNotOptimize(BenchRawFetch(b.m.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM (") + q->sql +
                                                                 QStringLiteral(")"), q->params));
}
BENCHMARK(BM_HistoryPartialServerOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HistoryPartialRawFetch(benchmark::State &state)
{
    Bench &b = bench();
    history::SearchTexts texts;
    texts[0] = QStringLiteral("六角ボルト");
    const auto q = history::BuildQuery(texts, history::Match::Partial, QString(), true);
    for (auto _ : state)
        if (BenchRawFetch(b.m.SQLC_DB, q->sql, q->params) != kEstimates * kLinesEach / 100)
            state.SkipWithError("wrong count");
}
BENCHMARK(BM_HistoryPartialRawFetch)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks(argc, argv);
}
