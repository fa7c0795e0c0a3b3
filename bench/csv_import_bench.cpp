// CSV import of customers: 20,000 records of fourteen columns in a CP932
// file, read, decoded, mapped by caption, converted, checked and stored in
// one transaction as the import window does it (BM_CsvImport), beside the
// floor: the same rows, already split into strings in memory, inserted with
// one prepared statement of the same columns in one transaction
// (BM_BarePreparedInsert). Goal: within 1.5x of the floor.
//
// Run: build/bench/csv_import_bench

#include "bench/bench_modules.h"
#include "app/import/csv_import.h"
#include "platform/dataset/dataset.h"
#include "platform/db/fbdb.h"
#include "platform/text/cp932.h"
#include "platform/text/csv_writer.h"

#include <QFile>

#include <vector>

namespace {

// The fixture makes each customer row once and keeps it in two forms: as text in a CP932 file and
// as string lists in memory. The import benchmark starts from the file and goes through header
// mapping and the importer, while the other binds the string lists straight to an INSERT. Both
// empty the customer table off the clock before each pass, so they fill the same table from the
// same start. Captions, columns and row values are matched by position alone.
constexpr int kRows = 20000;

// Entry i here, entry i of kColumns and value i of each row belong together. A column added or
// moved in one has to change in all three.
const QStringList kCaptions = {"コードNo", "顧客名", "ふりがな", "敬称",     "TEL",     "FAX",     "E-mail",
                               "郵便番号", "都道府県", "市区町村", "町域", "番地", "ビル名等", "備考"};
const QStringList kColumns = {"CUST_CD", "CUST_NAME", "CUST_NAME_KANA", "KEISYO", "TEL",      "FAX",      "MAIL",
                              "YUBIN",   "ADDRESS1",  "ADDRESS2",       "ADDRESS3", "ADDRESS4", "ADDRESS5", "CUST_BIKOU"};

struct Bench {
    BenchModules modules;
    QString file;
    QList<csvimport::MappingRow> catalogue;
    std::vector<QStringList> rows;

    Bench()
    {
        modules.buildDataSets();
        ds::ClientDataSet &cl = *modules.list.CDS_COLUMN_LIST;
        cl.Params()[QStringLiteral("TABLE_NAME")] = QStringLiteral("顧客");
        cl.Open(modules.m.SQLC_DB);
        // The rows are copied into a list, so the dataset can be closed right after and the
        // mapping needs no open cursor later.
        catalogue = csvimport::ReadCatalogue(cl);
        cl.Close();

        // A plain join is enough for the captions, as none of them holds a comma or a quote.
        QString text = kCaptions.join(u',') + QStringLiteral("\r\n");
        rows.reserve(kRows);
        for (int i = 0; i < kRows; ++i) {
            // The last two values are often empty: row 0 has both a building and a remark, row 1
            // has neither, row 3 only a building. The code 100000 + i is unique, whereas the phone
            // number repeats after 10,000 rows.
            const QStringList r = {QString::number(100000 + i),
                                   QStringLiteral("株式会社髙橋工務店%1").arg(i),
                                   QStringLiteral("たかはしこうむてん%1").arg(i),
                                   QStringLiteral("様"),
                                   QStringLiteral("03-1234-%1").arg(i % 10000, 4, 10, QLatin1Char('0')),
                                   QStringLiteral("03-1234-9999"),
                                   QStringLiteral("info%1@example.jp").arg(i),
                                   QStringLiteral("100-0005"),
                                   QStringLiteral("東京都"),
                                   QStringLiteral("千代田区"),
                                   QStringLiteral("丸の内"),
                                   QStringLiteral("%1丁目%2番").arg(i % 9 + 1).arg(i % 30 + 1),
                                   i % 3 ? QString() : QStringLiteral("丸の内ビル%1F").arg(i % 40),
                                   i % 5 ? QString() : QStringLiteral("備考, \"引用\" 付き")};
            // The remark contains a comma and double quotes, so the row needs CSV quoting, and the
            // import has to undo it.
            text += text::CsvLine(r) + QStringLiteral("\r\n");
            rows.push_back(r);
        }
        file = modules.dir.filePath(QStringLiteral("customers.csv"));
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the bench file");
        // The file object goes out of scope as the constructor ends, which flushes and closes the
        // file before a benchmark reads it.
        f.write(text::ToCp932(text));
    }
    void empty()
    {
        modules.m.SQLC_DB.execute(QStringLiteral("DELETE FROM T_CUSTMOR"));
    }
};

Bench &bench()
{
    static Bench b;
    return b;
}

void BM_CsvImport(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state) {
        state.PauseTiming();
        b.empty();
        state.ResumeTiming();
        QString error;
        const std::optional<csvimport::SourceText> source = csvimport::ReadSource(b.file, &error);
        if (!source) {
            state.SkipWithError("cannot read the file");
            break;
        }
        // Only the text before the first line feed is parsed here, so finding the captions doesn't
        // split all 20,000 records. The carriage return stays at the end of that piece.
        const text::CsvTable header(source->text.left(source->text.indexOf(u'\n')), {});
        csvimport::Request request;
        request.CALL = QStringLiteral("顧客");
        csvimport::Importer importer(request, csvimport::MapHeader(header.Header(), b.catalogue));
        int seen = 0;
        // The callback returns true to let the import go on and keeps the last progress value for
        // the check below.
        const csvimport::Result r = importer.Run(b.modules.m.SQLC_DB, source->text, [&seen](int done, int) {
            seen = done;
            return true;
        });
        // Progress has to end at 40,000, twice the record count, so a committed import that
        // reported less still counts as failed.
        if (r.outcome != csvimport::Outcome::Committed || seen != 2 * kRows)
            state.SkipWithError(("import failed: " + r.message + r.engineText).toStdString().c_str());
    }
    // An invariant rate is multiplied by the iterations before the division by time: three passes
    // count as 60,000 rows.
    state.counters["rows/s"] = benchmark::Counter(double(kRows), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CsvImport)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BarePreparedInsert(benchmark::State &state)
{
    Bench &b = bench();
    const QString idName = QStringLiteral("CUST_ID");
    // Ids continue over the passes: the first ends at 20000, the second begins at 20001.
    int next = 1;
    for (auto _ : state) {
        state.PauseTiming();
        b.empty();
        state.ResumeTiming();
        fb::Connection &c = b.modules.m.SQLC_DB;
        c.startTransaction(112);
        QStringList values;
        for (const QString &col : kColumns)
            values << u':' + col;
        // Columns and placeholders both come from kColumns, so they can't drift apart. Preparing
        // the statement is part of the timed work.
        fb::Statement ins(c, QStringLiteral("INSERT INTO T_CUSTMOR (CUST_ID, %1) VALUES (:CUST_ID, %2)")
                                 .arg(kColumns.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))));
        for (const QStringList &r : b.rows) {
            ins.set(idName, fb::formatId(next++));
            for (qsizetype i = 0; i < kColumns.size(); ++i) {
                // Empty strings are stored as NULL, for instance the building and the remark of
                // row 1. Binding all columns each time also keeps a value from the previous row
                // from being carried over.
                if (r[i].isEmpty())
                    ins.setNull(kColumns[i]);
                else
                    ins.set(kColumns[i], r[i]);
            }
            ins.execute();
        }
        c.commit();
    }
    state.counters["rows/s"] = benchmark::Counter(double(kRows), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_BarePreparedInsert)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks(argc, argv);
}
