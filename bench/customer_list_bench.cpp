// The customer master window on 20,000 customers: opening the window (the
// first activation lists every customer) and each word-search query while
// typing, beside a raw fetch of the same rows through fb::Statement; and
// the postal-code search "東京" over a national-size T_ZIP (124,000 rows,
// 3,800 of them in 東京都), beside the raw fetch of the same statement.
//
// Goal: each within 2× of its raw fetch.
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/customer_list_bench

#include "bench/bench_modules.h"
#include "masters/customers.h"
#include "masters/zip_search.h"
#include "platform/dataset/dataset.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

namespace {

// The fixture fills two databases, one with customers and one with postal codes, and the
// benchmarks come in pairs over them. In each pair one drives the real window or its search, and
// the other sends a statement through BenchRawFetch without a dataset. The windows are created
// with a null parent and never shown; the code sets their fields and calls their handlers
// directly. The fixture must exist before a window is made, so each benchmark calls bench() first.
constexpr int kCustomers = 20000;
constexpr int kZipRows = 124000;
// Each word is one character longer than the last, as if typed. All are prefixes of 山田工務店, the
// name given to customers whose number divides by 5, which is 4,000 of the 20,000.
const char *const kWords[] = {"山", "山田", "山田工", "山田工務"};

struct Bench : BenchModules {
    Bench()
    {
        fb::ConnectParams z;
        z.database = dir.filePath(QStringLiteral("ZIP.FDB"));
        DatabaseFiles::CreateZipDatabase(z);
        // The postal-code database is created, recorded in the module and connected before
        // buildDataSets runs.
        m.ZIP_PARAMS = z;
        m.SQLC_ZIP.connect(z);
        buildDataSets();
        fb::Connection &c = m.SQLC_DB;
        c.startTransaction(1);
        fb::Statement ins(c, QStringLiteral("INSERT INTO T_CUSTMOR (CUST_ID, CUST_CD, CUST_NAME, CUST_NAME_KANA, "
                                            "KEISYO, YUBIN, ADDRESS1, ADDRESS2, ADDRESS3, ADDRESS4, TEL, MAIL, "
                                            "CUST_BIKOU, LIST_FLG) VALUES (:ID, :CD, :N, :K, '様', :Y, '東京都', "
                                            "'千代田区', :A3, :A4, :TEL, :MAIL, :B, '●')"));
        const QString names[] = {QStringLiteral("山田工務店"), QStringLiteral("田中建設"), QStringLiteral("佐藤設備"),
                                 QStringLiteral("鈴木塗装"), QStringLiteral("高橋電気")};
        for (int i = 1; i <= kCustomers; ++i) {
            ins.set(QStringLiteral("ID"), fb::formatId(i));
            // Padded to five digits, 1 becomes 00001, so ordering CUST_CD as text gives the same
            // order as the numbers.
            ins.set(QStringLiteral("CD"), QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')));
            ins.set(QStringLiteral("N"), names[i % 5] + QString::number(i));
            ins.set(QStringLiteral("K"), QStringLiteral("かな%1").arg(i));
            ins.set(QStringLiteral("Y"), QStringLiteral("100-%1").arg(i % 10000, 4, 10, QLatin1Char('0')));
            ins.set(QStringLiteral("A3"), QStringLiteral("丸の内%1丁目").arg(i % 9));
            ins.set(QStringLiteral("A4"), QStringLiteral("%1-%2").arg(i % 30).arg(i % 17));
            // The middle part runs from 1000 to 9999 and so always has four digits; the last part
            // isn't padded.
            ins.set(QStringLiteral("TEL"), QStringLiteral("03-%1-%2").arg(i % 9000 + 1000).arg(i % 10000));
            ins.set(QStringLiteral("MAIL"), QStringLiteral("info%1@example.jp").arg(i));
            ins.set(QStringLiteral("B"), QStringLiteral("備考 %1").arg(i));
            ins.execute();
        }
        c.commit();
        m.SQLC_ZIP.startTransaction(1);
        // No column list is given, so the four values must match the columns of T_ZIP in number
        // and order.
        fb::Statement zip(m.SQLC_ZIP, QStringLiteral("INSERT INTO T_ZIP VALUES (:Z, :K, :S, :T)"));
        for (int i = 0; i < kZipRows; ++i) {
            // The largest product is 123,999 * 71 = 8,803,929, below the modulus, so nothing
            // wraps: every code is distinct and has seven digits. Row 1 gives 1000071, written as
            // 100-0071.
            const int code = 1000000 + i * 71 % 8999999;
            zip.set(QStringLiteral("Z"), QStringLiteral("%1-%2").arg(code / 10000).arg(code % 10000, 4, 10, QLatin1Char('0')));
            // Every 33rd row from row 0 on is in 東京都, 3,758 in all. The others are spread over 県0
            // to 県45, which the search for 東京 can't match.
            zip.set(QStringLiteral("K"), i % 33 == 0 ? QStringLiteral("東京都") : QStringLiteral("県%1").arg(i % 46));
            zip.set(QStringLiteral("S"), QStringLiteral("市区町村%1").arg(i % 1900));
            zip.set(QStringLiteral("T"), QStringLiteral("町域%1").arg(i));
            zip.execute();
        }
        m.SQLC_ZIP.commit();
    }
};

Bench &bench()
{
    static Bench instance;
    return instance;
}

void BM_OpenWindow(benchmark::State &state)
{
    // Called only for its effect: the data is ready before the first window opens, and its
    // creation isn't timed.
    bench();
    for (auto _ : state) {
        // The window is created and destroyed inside the loop, so both are part of the measured
        // time.
        masters::TF_custmor w(nullptr);
        w.OPEN_FLG = true;  // as after its show: the first activation lists everything
        w.Activated();
        if (w.DataSet()->RecordCount() != kCustomers)
            state.SkipWithError("wrong count");
    }
}

void BM_OpenRaw(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state)
        if (BenchRawFetch(b.m.SQLC_DB, QStringLiteral("SELECT  * FROM  T_CUSTMOR ORDER BY CUST_CD"), {}) != kCustomers)
            state.SkipWithError("wrong count");
}

void BM_WordSearch(benchmark::State &state)
{
    bench();
    masters::TF_custmor w(nullptr);
    w.OPEN_FLG = true;
    w.Activated();
    // One iteration runs all four searches, so the reported time is for the four words together,
    // here and in the raw counterpart.
    for (auto _ : state)
        for (const char *word : kWords) {
            w.CB_WORD->setEditText(QString::fromUtf8(word));
            w.A_EXECSQLExecute();
        }
    // Read after the loop, so this is the result of the last and longest word only.
    state.counters["found"] = w.DataSet()->RecordCount();
}

void BM_WordSearchRaw(benchmark::State &state)
{
    Bench &b = bench();
    // This window is never activated. It only turns the typed word into a statement and its
    // parameters, so the raw fetch runs the SQL the window itself would build.
    masters::TF_custmor w(nullptr);
    for (auto _ : state)
        for (const char *word : kWords) {
            w.CB_WORD->setEditText(QString::fromUtf8(word));
            QVariantMap params;
            const QString sql = w.SearchSql(&params);
            BenchRawFetch(b.m.SQLC_DB, sql, params);
        }
}

void BM_ZipSearch(benchmark::State &state)
{
    bench();
    masters::TF_zip z(nullptr);
    for (auto _ : state) {
        z.CB_KEN->setEditText(QStringLiteral("東京"));
        z.SearchExecute();
    }
    state.counters["found"] = masters::TF_zip::DataSet()->RecordCount();
}

void BM_ZipSearchRaw(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state)
        BenchRawFetch(b.m.SQLC_ZIP,
                 QStringLiteral("SELECT * FROM T_ZIP WHERE TODOUHUKEN LIKE CAST(:TODOUHUKEN AS VARCHAR(1000)) "),
                 {{QStringLiteral("TODOUHUKEN"), QStringLiteral("%東京%")}});
}

}  // namespace

BENCHMARK(BM_OpenWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordSearchRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZipSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZipSearchRaw)->Unit(benchmark::kMillisecond);

// The benchmarks create widgets, and Qt needs a QApplication to exist before the first of them.
int main(int argc, char **argv) { return RunBenchmarks<QApplication>(argc, argv); }
