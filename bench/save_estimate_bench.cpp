// Saving a new estimate of 5,000 lines with MITSUMORI_COMMIT (one
// transaction, the lines applied from the client dataset), compared with the
// floor: the same rows inserted with one prepared statement through the plain
// database layer, in one transaction.
//
// Argument 0: every line has the same columns filled. Argument 1: every tenth
// line is a heading whose quantities and prices are empty (NULL), as in a
// real estimate.
//
// Each benchmark reports per_line, the wall time per line; the goal is
// BM_SaveEstimate within twice BM_RawInsert.
//
// Run: build/bench/save_estimate_bench

#include "data/modules/catalogue.h"
#include "data/schema/database_files.h"
#include "data/modules/dm_db_list.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "platform/db/fbdb.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include "bench/bench_modules.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kLines = 5000;

const QStringList kColumns = {
    "M_SUB_ID", "M_ID",         "M_LINK_ID", "P_M_LINK_ID",   "NODE_LEVEL", "CHILD_COUNT", "KUBUN_FLG", "KOMOKU_NO",
    "KOMOKU_NAME", "SHIYO",     "TEIKA",     "M_SU",          "TANI",       "NEBIKI_RITSU", "M_TANKA",  "M_KEI",
    "Y_SU",     "SHIKIRI_RITSU", "Y_TANKA",  "Y_KEI",         "TAX_FLG",    "ROUMUHI_FLG", "TANKA_MARUME", "SYUKEI_NAME"};

// The values of line `i` in kColumns order; M_ID is filled in per estimate.
std::vector<QVariant> lineValues(int i, bool mixed)
{
    const bool heading = mixed && i % 10 == 0;
    const QVariant none;
    const double su = 1 + i % 7, tanka = 1000 + i % 300;
    return {fb::formatId(1000000 + i),
            QVariant(),
            fb::formatId(2000000 + i),
            fb::formatId(2000000 + (i / 10) * 10),
            heading ? 1 : 2,
            heading ? 9 : 0,
            heading ? QStringLiteral("見出し") : QStringLiteral("明細"),
            QString::number(i),
            QStringLiteral("構造用合板 %1").arg(i),
            QStringLiteral("12mm×910×1820 型%1").arg(i % 50),
            heading ? none : QVariant(tanka * 1.25),
            heading ? none : QVariant(su),
            heading ? none : QVariant(QStringLiteral("枚")),
            heading ? none : QVariant(80.0),
            heading ? none : QVariant(tanka),
            heading ? none : QVariant(su * tanka),
            heading ? none : QVariant(su),
            heading ? none : QVariant(60.0),
            heading ? none : QVariant(tanka * 0.75),
            heading ? none : QVariant(su * tanka * 0.75),
            QStringLiteral("1"),
            QStringLiteral("0"),
            0,
            heading ? none : QVariant(QStringLiteral("材料費"))};
}

struct Bench : BenchModules {
    std::vector<std::vector<QVariant>> uniform, mixed;

    Bench()
    {
        buildDataSets();
        for (int i = 0; i < kLines; ++i) {
            uniform.push_back(lineValues(i, false));
            mixed.push_back(lineValues(i, true));
        }
    }

    const std::vector<std::vector<QVariant>> &rows(bool isMixed) const { return isMixed ? mixed : uniform; }

    // A reserved estimate opened in the datasets with every line appended.
    QString prepareEstimate(bool isMixed)
    {
        const QString id = m.INSERT_T_MITSUMORI();
        for (ds::ClientDataSet *d : {m.CDS_MITSUMORI, m.CDS_MITSUMORI_Y, m.CDS_MITSUMORI_SUB}) {
            d->Close();
            d->Params()[QStringLiteral("M_ID")] = id;
            d->Open(m.SQLC_DB);
        }
        std::vector<ds::Field *> fields;
        for (const QString &c : kColumns)
            fields.push_back(&m.CDS_MITSUMORI_SUB->FieldByName(c));
        ds::ClientDataSet &lines = *m.CDS_MITSUMORI_SUB;
        lines.DisableControls();
        for (const std::vector<QVariant> &row : rows(isMixed)) {
            lines.Append();
            for (size_t c = 0; c < fields.size(); ++c)
                fields[c]->SetValue(c == 1 ? QVariant(id) : row[c]);
            lines.Post();
        }
        lines.EnableControls();
        m.CDS_MITSUMORI->Edit();
        m.CDS_MITSUMORI->FieldByName(QStringLiteral("KOJI_NAME")).SetAsString(QStringLiteral("ベンチマーク工事"));
        m.CDS_MITSUMORI->FieldByName(QStringLiteral("UPDATE_DATE"))
            .SetAsTimestamp(fb::Timestamp::fromDateTime(QDateTime::currentDateTime()));
        m.CDS_MITSUMORI->Post();
        return id;
    }
};

Bench &bench()
{
    static Bench instance;
    return instance;
}

void perLine(benchmark::State &state)
{
    state.counters["per_line"] =
        benchmark::Counter(kLines, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SaveEstimate(benchmark::State &state)
{
    Bench &b = bench();
    const bool isMixed = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString id = b.prepareEstimate(isMixed);
        state.ResumeTiming();
        if (!b.m.MITSUMORI_COMMIT(QString(), QString()))
            state.SkipWithError(b.m.LastErrorText.toStdString().c_str());
        state.PauseTiming();
        b.m.MITSUMORI_DELETE(id);
        state.ResumeTiming();
    }
    perLine(state);
}
BENCHMARK(BM_SaveEstimate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: one prepared INSERT of every column, the same values bound.
void BM_RawInsert(benchmark::State &state)
{
    Bench &b = bench();
    const bool isMixed = state.range(0) != 0;
    QStringList params;
    for (const QString &c : kColumns)
        params << u':' + c;
    const QString sql = QStringLiteral("INSERT INTO T_MITSUMORI_SUB (%1) VALUES (%2)")
                            .arg(kColumns.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")));
    const QString id = QStringLiteral("0999999999");
    for (auto _ : state) {
        b.m.SQLC_DB.startTransaction(3);
        fb::Statement ins(b.m.SQLC_DB, sql);
        for (const std::vector<QVariant> &row : b.rows(isMixed)) {
            for (int c = 0; c < kColumns.size(); ++c)
                ins.set(kColumns[c], c == 1 ? QVariant(id) : row[static_cast<size_t>(c)]);
            ins.execute();
        }
        b.m.SQLC_DB.commit();
        state.PauseTiming();
        b.m.SQLC_DB.execute(QStringLiteral("DELETE FROM T_MITSUMORI_SUB WHERE M_ID = '0999999999'"));
        state.ResumeTiming();
    }
    perLine(state);
}
BENCHMARK(BM_RawInsert)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks(argc, argv);
}
