// Start-up reading of the lookup data: Master_Open on a business database of
// 5,000 customers, 2,000 suppliers and 20,000 materials, compared with a plain
// fetch of the same twenty queries (every value read).
//
// BM_MasterOpen is the whole call (it yields to the event loop and pauses
// 10 ms before reading); BM_LookupDataSetsOpen is the twenty dataset opens
// alone; BM_RawFetch is the floor they are compared with.
//
// Run: build/bench/master_open_bench

#include "data/modules/catalogue.h"
#include "data/schema/database_files.h"
#include "data/modules/dm_db_list.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "platform/db/fbdb.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include "bench/bench_modules.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kCustomers = 5000;
// Also the modulus that assigns a supplier to each material, so the supplier ids have to run from
// 1 to this number without gaps.
constexpr int kSuppliers = 2000;
constexpr int kMaterials = 20000;

// One database and one set of modules for the whole run.
struct Bench : BenchModules {
    Bench()
    {
        fill();
        buildDataSets();
    }

    // Inserts customers, suppliers and materials in one transaction. Each table has one statement,
    // built once and executed again for every row with new parameter values; columns that do not
    // vary are literals in the SQL.
    void fill()
    {
        fb::Connection &c = m.SQLC_DB;
        c.startTransaction();
        fb::Statement cust(c, QStringLiteral(
            "INSERT INTO T_CUSTMOR (CUST_ID, CUST_CD, CUST_NAME, CUST_NAME_KANA, KEISYO, YUBIN, ADDRESS1, ADDRESS2, "
            "ADDRESS3, ADDRESS4, TEL, FAX, MAIL, CUST_BIKOU) VALUES (:ID, :CD, :NAME, :KANA, '様', '530-0001', "
            "'大阪府', '大阪市北区', '梅田', :A4, '06-1234-5678', '06-1234-5679', 'info@example.jp', :BIKOU)"));
        for (int i = 1; i <= kCustomers; ++i) {
            cust.set(QStringLiteral("ID"), fb::formatId(i));
            cust.set(QStringLiteral("CD"), QString::number(i));
            cust.set(QStringLiteral("NAME"), QStringLiteral("株式会社テスト商事 第%1支店").arg(i));
            cust.set(QStringLiteral("KANA"), QStringLiteral("かぶしきがいしゃてすとしょうじ %1").arg(i));
            // Varies the address with two short cycles: customer 5000 gets 5000 % 9 + 1 = 6 and
            // 5000 % 30 + 1 = 21, so 6丁目21番.
            cust.set(QStringLiteral("A4"), QStringLiteral("%1丁目%2番").arg(i % 9 + 1).arg(i % 30 + 1));
            // Only every third customer has a remark; the others pass a null QString.
            cust.set(QStringLiteral("BIKOU"), i % 3 ? QString() : QStringLiteral("備考 %1").arg(i));
            cust.execute();
        }
        fb::Statement sup(c, QStringLiteral(
            "INSERT INTO T_HATTYUSAKI (HATTYUSAKI_ID, HATTYUSAKI_CD, HATTYUSAKI_NAME, HATTYUSAKI_NAME_KANA, KEISYO, "
            "YUBIN, ADDRESS1, ADDRESS2, ADDRESS3, TEL, FAX, T_KOMOKU1_STR, T_KOMOKU1, T_KOMOKU2_STR, T_KOMOKU2) "
            "VALUES (:ID, :CD, :NAME, :KANA, '御中', '100-0001', '東京都', '千代田区', '千代田', '03-1111-2222', "
            "'03-1111-2223', '支払条件', '月末締め翌月末払い', '納期', :NOKI)"));
        for (int i = 1; i <= kSuppliers; ++i) {
            sup.set(QStringLiteral("ID"), fb::formatId(i));
            sup.set(QStringLiteral("CD"), QString::number(i));
            sup.set(QStringLiteral("NAME"), QStringLiteral("有限会社発注先 %1 工務店").arg(i));
            sup.set(QStringLiteral("KANA"), QStringLiteral("ゆうげんがいしゃはっちゅうさき %1").arg(i));
            // The day stays within 1 to 28, so it exists in every month. Supplier 30 gets 30 % 12
            // + 1 = 7 and 30 % 28 + 1 = 3, so 7月3日.
            sup.set(QStringLiteral("NOKI"), QStringLiteral("%1月%2日").arg(i % 12 + 1).arg(i % 28 + 1));
            sup.execute();
        }
        fb::Statement mat(c, QStringLiteral(
            "INSERT INTO T_BUZAI (BUZAI_ID, B_KUBUN_ID, BUZAI_CD, KOMOKU_NAME, SHIYO, M_SU, Y_SU, TANI, TEIKA, "
            "NEBIKI_RITSU, M_TANKA, M_KEI, SHIKIRI_RITSU, Y_TANKA, Y_KEI, HATTYUSAKI_ID) VALUES (:ID, '0000000000', "
            ":CD, :NAME, :SHIYO, 1, 1, '個', :TEIKA, 80, :M, :M, 60, :Y, :Y, :SUP)"));
        for (int i = 1; i <= kMaterials; ++i) {
            mat.set(QStringLiteral("ID"), fb::formatId(i));
            mat.set(QStringLiteral("CD"), QString::number(i));
            mat.set(QStringLiteral("NAME"), QStringLiteral("構造用合板 %1").arg(i));
            mat.set(QStringLiteral("SHIYO"), QStringLiteral("12mm×910×1820 型%1").arg(i % 50));
            mat.set(QStringLiteral("TEIKA"), 1000.0 + i);
            // The factors 0.8 and 0.6 agree with the literal rates 80 and 60 in the insert, so
            // change them together. The quantities are 1, which lets one parameter serve as both
            // unit price and total: material 500 has list price 1500, M 1200 and Y 900.
            mat.set(QStringLiteral("M"), (1000.0 + i) * 0.8);
            mat.set(QStringLiteral("Y"), (1000.0 + i) * 0.6);
            // The result lies between 1 and kSuppliers, so it names a supplier inserted above.
            // Material 1999 gets supplier 2000, material 2000 gets supplier 1, and each supplier
            // ends up with ten materials.
            mat.set(QStringLiteral("SUP"), fb::formatId(i % kSuppliers + 1));
            mat.execute();
        }
        c.commit();
    }

    // Expands the shared dataset list into pointers to the members of lookup, so a dataset added
    // to that list is measured here without further change. The pointers are valid as long as the
    // Bench object lives.
    std::vector<ds::ClientDataSet *> lookups()
    {
// The comma after each item also leaves one after the last, which a braced initializer allows.
#define QV_ITEM(name) lookup.name,
        return {QV_DM_LOOKUP_DATASETS(QV_ITEM)};
#undef QV_ITEM
    }
};

// The object is built on the first call. Each benchmark makes that call before its loop, so
// filling the database is not timed.
Bench &bench()
{
    static Bench instance;
    return instance;
}

// Adds up the rows the lookup datasets hold at the moment, so it gives a meaningful count only
// after they have been opened. Both callers use it after their timed loop.
int lookupRows()
{
    int rows = 0;
    for (ds::ClientDataSet *d : bench().lookups())
        rows += d->RecordCount();
    return rows;
}

void BM_MasterOpen(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state) {
        if (!b.lookup.Master_Open())
            state.SkipWithError("Master_Open failed");
    }
    state.counters["rows"] = lookupRows();
}
BENCHMARK(BM_MasterOpen)->Unit(benchmark::kMillisecond);

void BM_LookupDataSetsOpen(benchmark::State &state)
{
    Bench &b = bench();
    // The list is built before the loop, which leaves nothing but the opens in the measured time.
    const std::vector<ds::ClientDataSet *> all = b.lookups();
    for (auto _ : state) {
        for (ds::ClientDataSet *d : all)
            d->Open(b.m.SQLC_DB);
    }
    state.counters["rows"] = lookupRows();
}
BENCHMARK(BM_LookupDataSetsOpen)->Unit(benchmark::kMillisecond);

// The floor: the same twenty queries through the plain layer, every value read.
void BM_RawFetch(benchmark::State &state)
{
    Bench &b = bench();
    QStringList sqls;
    // Taking the SQL from the datasets themselves keeps the floor on the same queries as the two
    // benchmarks above, even when a query changes.
    for (ds::ClientDataSet *d : b.lookups())
        sqls << d->CommandText;
    int rows = 0;
    for (auto _ : state) {
        // Reset in every iteration so that the counter shows the rows of one pass, comparable with
        // lookupRows(), and not a sum over all iterations.
        rows = 0;
        for (const QString &sql : sqls) {
            // Constructed and destroyed once per query and iteration, so the cost of setting up
            // the statement is part of the floor.
            fb::Statement st(b.m.SQLC_DB, sql);
            st.open();
            const int n = st.columnCount();
            while (st.fetch()) {
                for (int c = 0; c < n; ++c) {
                    // Each value is read with the getter for its own kind, and a QVariant is made
                    // only for kinds without a case here. DoNotOptimize stops the compiler from
                    // dropping reads whose result is otherwise unused.
                    switch (st.kind(c)) {
                    // A null holds no value to convert, so it costs only the test of its kind.
                    case fb::Kind::Null:
                        break;
                    case fb::Kind::Text: {
                        QString v = st.asString(c);
                        benchmark::DoNotOptimize(v);
                        break;
                    }
                    case fb::Kind::Double: {
                        double v = st.asDouble(c);
                        benchmark::DoNotOptimize(v);
                        break;
                    }
                    // Both integer widths are read through the 64-bit getter, which can hold
                    // either.
                    case fb::Kind::Int:
                    case fb::Kind::Int64: {
                        int64_t v = st.asInt64(c);
                        benchmark::DoNotOptimize(v);
                        break;
                    }
                    case fb::Kind::Timestamp: {
                        fb::Timestamp v = st.asTimestamp(c);
                        benchmark::DoNotOptimize(v);
                        break;
                    }
                    default: {
                        QVariant v = st.value(c);
                        benchmark::DoNotOptimize(v);
                    }
                    }
                }
                ++rows;
            }
        }
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_RawFetch)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks(argc, argv);
}
