// Postal-code dictionary refill: a national-format file of 124,000 rows
// (CP932, 15 quoted values a line) read, decoded, split and inserted into
// T_ZIP in one transaction, as the update window does it (the per-row
// callback yields to the event loop as the window's does).
//
// BM_ZipRefill is the whole refill from the file on disk; BM_BarePreparedInsert
// is the floor: the same rows, already split into strings in memory, inserted
// with one prepared statement in one transaction. Target: under 5 s and
// within 2x of the floor.
//
// Run: build/bench/zip_refill_bench

#include "bench/bench_main.h"
#include "app/maintenance/zip_refill.h"
#include "data/schema/database_files.h"
#include "platform/db/fbdb.h"
#include "platform/text/cp932.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {

constexpr int kRows = 124000;

struct Bench {
    QTemporaryDir dir;
    fb::Connection zip;
    QString file;
    std::vector<std::array<QString, 4>> rows;  // the same rows, split

    Bench()
    {
        fb::ConnectParams p;
        p.database = dir.filePath(QStringLiteral("ZIP.FDB"));
        DatabaseFiles::CreateZipDatabase(p);
        zip.connect(p);

        QString text;
        text.reserve(kRows * 110);
        rows.reserve(kRows);
        for (int i = 0; i < kRows; ++i) {
            const QString code = QStringLiteral("%1").arg(1000000 + i * 71 % 8999999, 7, 10, QLatin1Char('0'));
            const QString pref = QStringLiteral("東京都");
            const QString city = QStringLiteral("千代田区%1").arg(i % 50);
            const QString town = i % 97 ? QStringLiteral("丸の内（%1丁目）").arg(i % 30)
                                        : QStringLiteral("大通西（１～１９丁目）, 南%1条").arg(i % 20);
            text += QStringLiteral("13101,\"%1  \",\"%2\",\"ﾄｳｷｮｳﾄ\",\"ﾁﾖﾀﾞｸ\",\"ﾏﾙﾉｳﾁ\",\"%3\",\"%4\",\"%5\",0,0,1,0,0,0\r\n")
                        .arg(code.left(3), code, pref, city, town);
            rows.push_back({code.left(3) + u'-' + code.mid(3), pref, city, town});
        }
        file = dir.filePath(QStringLiteral("KEN_ALL.CSV"));
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the bench file");
        f.write(text::ToCp932(text));
    }
};

Bench &bench()
{
    static Bench b;
    return b;
}

void BM_ZipRefill(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state) {
        const int lines = zip::GetLineCount(b.file, 1);
        QFile f(b.file);
        if (!f.open(QIODevice::ReadOnly))
            state.SkipWithError("cannot read the file");
        bool ok = false;
        const QString text = text::FromCp932(f.readAll(), &ok);
        int seen = 0;
        const zip::RefillResult r = zip::RefillZipTable(b.zip, text, [&seen](int count) {
            seen = count;
            QCoreApplication::processEvents();
            return true;
        });
        if (!ok || r != zip::RefillResult::Done || seen != kRows || lines != kRows + 1)
            state.SkipWithError("refill failed");
    }
    state.counters["rows/s"] = benchmark::Counter(double(kRows), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ZipRefill)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BarePreparedInsert(benchmark::State &state)
{
    Bench &b = bench();
    const QString n0 = QStringLiteral("ZIPCODE"), n1 = QStringLiteral("TODOUHUKEN"),
                  n2 = QStringLiteral("SIKUTYOUSON"), n3 = QStringLiteral("TYOUIKI");
    for (auto _ : state) {
        b.zip.startTransaction(100);
        b.zip.execute(QStringLiteral("DELETE FROM T_ZIP"));
        fb::Statement ins(b.zip, QStringLiteral("INSERT INTO T_ZIP (ZIPCODE, TODOUHUKEN, SIKUTYOUSON, TYOUIKI) "
                                                "VALUES (:ZIPCODE, :TODOUHUKEN, :SIKUTYOUSON, :TYOUIKI)"));
        for (const auto &r : b.rows) {
            ins.set(n0, r[0]);
            ins.set(n1, r[1]);
            ins.set(n2, r[2]);
            ins.set(n3, r[3]);
            ins.execute();
        }
        b.zip.commit();
    }
    state.counters["rows/s"] = benchmark::Counter(double(kRows), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_BarePreparedInsert)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks(argc, argv);
}
