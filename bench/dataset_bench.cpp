// Client dataset speed: loading a document-line sized table (20,000 rows of 80
// columns) compared with a plain fetch of the same rows, and setting a save
// point back over 1,000 changes on datasets of different sizes.
//
// Run: build/bench/dataset_bench

#include "platform/dataset/dataset.h"
#include "platform/db/fbdb.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>

namespace {

// A temporary database with one wide table serves three ways of reading it: values as QVariant,
// values through typed accessors, and a full load into a client dataset. All of them rely on
// columnName and isText, which fix the name and type of each column for the table, the insert and
// the dataset fields alike. The save point benchmark needs no database: it fills a dataset in
// memory, changes it and times only the way back. Row counts are checked in every loop, so an
// incomplete read or undo is reported as an error.
constexpr int kRows = 20000;
constexpr int kCols = 80;

// Two digits with a leading zero give C00 to C79. The same name is used as column, as statement
// parameter and as dataset field, so a change here reaches all three.
QString columnName(int c)
{
    return QStringLiteral("C%1").arg(c, 2, 10, QLatin1Char('0'));
}
bool isText(int c)
{
    return c % 2 == 0;  // C00 (the key) and every second column are texts
}

// One database for the whole run.
struct BenchDb {
    // Declared before the connection and therefore destroyed after it: the database is closed
    // before its directory is removed.
    QTemporaryDir dir;
    fb::Connection conn;

    BenchDb()
    {
        fb::ConnectParams p;
        p.database = dir.filePath(QStringLiteral("BENCH.FDB"));
        conn.createDatabase(p);
        QStringList cols;
        for (int c = 0; c < kCols; ++c)
            cols << columnName(c) + (isText(c) ? QStringLiteral(" VARCHAR(40)") : QStringLiteral(" DOUBLE PRECISION")) +
                        (c == 0 ? QStringLiteral(" NOT NULL PRIMARY KEY") : QString());
        conn.executeImmediate(QStringLiteral("CREATE TABLE T_LINE (") + cols.join(QStringLiteral(", ")) +
                              QStringLiteral(")"));
        QStringList names, params;
        for (int c = 0; c < kCols; ++c) {
            names << columnName(c);
            params << QStringLiteral(":") + columnName(c);
        }
        conn.startTransaction();
        fb::Statement ins(conn, QStringLiteral("INSERT INTO T_LINE (") + names.join(QStringLiteral(",")) +
                                    QStringLiteral(") VALUES (") + params.join(QStringLiteral(",")) +
                                    QStringLiteral(")"));
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kCols; ++c) {
                // The order of the tests matters. The key comes first and is never null; then
                // columns 3, 10, 17 and so on up to 73 are null in every row, whether text or
                // number. The rest get a value by type: row 2 has 2 * 1.25 + 1 = 3.5 in C01.
                if (c == 0)
                    ins.set(columnName(c), fb::formatId(r + 1));
                else if (c % 7 == 3)
                    ins.setNull(columnName(c));  // some empty cells, as on real lines
                else if (isText(c))
                    ins.set(columnName(c), QStringLiteral("品名・規格 %1-%2").arg(r).arg(c));
                else
                    ins.set(columnName(c), r * 1.25 + c);
            }
            ins.execute();
        }
        conn.commit();
    }
};

BenchDb &db()
{
    static BenchDb instance;
    return instance;
}

void defineFields(ds::ClientDataSet &cds)
{
    for (int c = 0; c < kCols; ++c)
        cds.AddDataField(columnName(c), isText(c) ? ds::FieldType::WideString : ds::FieldType::Float,
                         isText(c) ? 160 : 0);
    // C00 is marked as the key, matching the primary key of the table.
    cds.FieldAt(0).Flags.inKey = true;
}

// What a fair consumer of the plain layer does: every value of every row read.
void BM_RawFetch(benchmark::State &state)
{
    fb::Connection &conn = db().conn;
    for (auto _ : state) {
        // The statement is created anew in each pass, so preparing it is timed along with the
        // fetch.
        fb::Statement st(conn, QStringLiteral("SELECT * FROM T_LINE"));
        st.open();
        int rows = 0;
        while (st.fetch()) {
            for (int c = 0; c < kCols; ++c) {
                QVariant v = st.value(c);
                // Keeps the compiler from discarding a value that nothing else uses.
                benchmark::DoNotOptimize(v);
            }
            ++rows;
        }
        if (rows != kRows)
            state.SkipWithError("wrong row count");
    }
}
BENCHMARK(BM_RawFetch)->Unit(benchmark::kMillisecond);

// The same through the typed accessors (no QVariant per value): the lower floor.
void BM_RawFetchTyped(benchmark::State &state)
{
    fb::Connection &conn = db().conn;
    for (auto _ : state) {
        fb::Statement st(conn, QStringLiteral("SELECT * FROM T_LINE"));
        st.open();
        int rows = 0;
        while (st.fetch()) {
            for (int c = 0; c < kCols; ++c) {
                // Null cells are skipped before a typed read, since a plain double has no way to
                // say that a cell was empty.
                if (st.isNull(c))
                    continue;
                if (isText(c)) {
                    QString v = st.asString(c);
                    benchmark::DoNotOptimize(v);
                } else {
                    double v = st.asDouble(c);
                    benchmark::DoNotOptimize(v);
                }
            }
            ++rows;
        }
        if (rows != kRows)
            state.SkipWithError("wrong row count");
    }
}
BENCHMARK(BM_RawFetchTyped)->Unit(benchmark::kMillisecond);

void BM_DataSetOpen(benchmark::State &state)
{
    fb::Connection &conn = db().conn;
    ds::ClientDataSet cds;
    // The fields are defined once, outside the loop, so that only the load itself is measured.
    defineFields(cds);
    cds.CommandText = QStringLiteral("SELECT * FROM T_LINE");
    for (auto _ : state) {
        cds.Open(conn);
        if (cds.RecordCount() != kRows)
            state.SkipWithError("wrong row count");
        state.PauseTiming();
        // Releasing the rows stays off the clock and leaves the dataset closed for the next Open.
        cds.Close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DataSetOpen)->Unit(benchmark::kMillisecond);

// 1,000 changes (edits, inserts, deletes) on a dataset of state.range(0) rows,
// timing only the return to the save point taken before them.
void BM_SavePointBack(benchmark::State &state)
{
    const int rows = static_cast<int>(state.range(0));
    ds::ClientDataSet cds;
    defineFields(cds);
    cds.CreateDataSet();
    cds.DisableControls();
    for (int r = 0; r < rows; ++r) {
        cds.Append();
        for (int c = 0; c < kCols; ++c)
            cds.FieldAt(c).SetValue(isText(c) ? QVariant(QStringLiteral("x%1").arg(r)) : QVariant(r * 1.5));
        cds.Post();
    }
    // Turns the loaded rows into the base state, so the appends above don't count as changes to be
    // undone.
    cds.MergeChangeLog();
    // A fixed seed picks the same series of records in every run, which keeps results comparable.
    // The generator isn't reset between passes, so each pass changes other records.
    std::mt19937 rnd(42);
    for (auto _ : state) {
        const int sp = cds.SavePoint();
        for (int i = 0; i < 1000; ++i) {
            // Record numbers start at 1, hence the + 1. The count is read each time because
            // inserts and deletes shift it.
            cds.SetRecNo(static_cast<int>(rnd() % static_cast<unsigned>(cds.RecordCount())) + 1);
            // Of 1,000 changes, 100 are inserts, 100 are deletes and 800 are edits of two fields.
            switch (i % 10) {
            case 0:
                cds.Insert();
                cds.FieldAt(0).SetAsString(QStringLiteral("new%1").arg(i));
                cds.Post();
                break;
            case 1:
                cds.Delete();
                break;
            default:
                cds.Edit();
                cds.FieldAt(1).SetAsFloat(i);
                cds.FieldAt(2).SetAsString(QStringLiteral("e%1").arg(i));
                cds.Post();
            }
        }
        const auto t0 = std::chrono::steady_clock::now();
        cds.SetSavePoint(sp);
        const auto t1 = std::chrono::steady_clock::now();
        // With manual timing only these seconds count, so making the changes costs nothing in the
        // result.
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        // The row count alone proves little, because 100 inserts and 100 deletes cancel out even
        // before the undo. The change count must therefore also be back at the save point.
        if (cds.RecordCount() != rows || cds.ChangeCount() != sp)
            state.SkipWithError("undo incomplete");
    }
}
// The number of changes is the same for both sizes, so a gap between the two results shows how far
// the undo depends on the size of the dataset.
BENCHMARK(BM_SavePointBack)->Arg(2000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
