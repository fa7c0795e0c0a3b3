// Export and import of the document text file on the estimate of 10,023
// lines in 4 levels: the export writes the whole estimate (UTF-8 and CP932);
// the import reads it back into the same estimate, checked as a whole first,
// with new line and link ids, the tree rebuilt and the totals recomputed.
// Beside them, parts of the import: the parse alone, and the two id
// procedures a new line costs (line id and link id).
//
// Goal: export and import under 1 s each.
//
// Run: build/bench/document_text_bench

#include "bench/bench_document.h"
#include "editors/document/document_core.h"
#include "editors/document/document_text.h"
#include "platform/db/fbdb.h"

#include <QFile>

namespace {

using Bench = BenchDocument;

Bench &bench()
{
    static Bench instance;
    return instance;
}

QString filePath(const char *name) { return bench().dir.filePath(QString::fromLatin1(name)); }

void BM_Export(benchmark::State &state, const char *encoding)
{
    Bench &b = bench();
    const QString path = filePath("export.txt");
    for (auto _ : state) {
        QString error;
        if (!b.doc.WriteDocumentText(path, QString::fromLatin1(encoding), &error))
            state.SkipWithError(error.toStdString().c_str());
    }
    state.counters["lines"] = b.lines;
    state.counters["bytes"] = static_cast<double>(QFile(path).size());
}
BENCHMARK_CAPTURE(BM_Export, utf8, "UTF8")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Export, ansi, "ANSI")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Import(benchmark::State &state)
{
    Bench &b = bench();
    const QString path = filePath("import.txt");
    // The file of a saved estimate carries the sums of its parent lines (the
    // benchmark's estimate is stored without them): the re-sum at the end of
    // the import then finds them right.
    b.doc.A_ALL_RECALC();
    if (!b.doc.WriteDocumentText(path, QStringLiteral("UTF8"))) {
        state.SkipWithError("export failed");
        return;
    }
    for (auto _ : state) {
        if (!b.doc.CSV_IMPORT_SUB(path))
            state.SkipWithError("import failed");
    }
    state.counters["lines"] = b.lines;
}
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ParseAlone(benchmark::State &state)
{
    Bench &b = bench();
    const QString path = filePath("parse.txt");
    b.doc.WriteDocumentText(path, QStringLiteral("UTF8"));
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    for (auto _ : state) {
        doctext::ParsedFile parsed;
        QString error;
        if (!doctext::Parse(bytes, doctext::Variant::Estimate, parsed, &error))
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(parsed.records.size());
    }
}
BENCHMARK(BM_ParseAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

// The id procedures of one import: a line id and a link id per line, each
// call in a short transaction of its own (as the reader runs them now), and
// the floor: all of them in one transaction.
void BM_IdProceduresForAllLines(benchmark::State &state, bool oneTransaction)
{
    Bench &b = bench();
    fb::Statement subId(b.m.SQLC_DB, QStringLiteral("EXECUTE PROCEDURE STR_GET_M_SUB_ID"));
    fb::Statement linkId(b.m.SQLC_DB, QStringLiteral("EXECUTE PROCEDURE STR_GET_M_LINK_ID"));
    for (auto _ : state) {
        if (oneTransaction)
            b.m.SQLC_DB.startTransaction();
        for (int i = 0; i < b.lines; ++i) {
            subId.execute();
            linkId.execute();
        }
        if (oneTransaction)
            b.m.SQLC_DB.commit();
    }
}
BENCHMARK_CAPTURE(BM_IdProceduresForAllLines, eachAlone, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_IdProceduresForAllLines, oneTransaction, true)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarks(argc, argv);
    bench().doc.Close();
    F_mitsumori_sub = nullptr;
    return rc;
}
