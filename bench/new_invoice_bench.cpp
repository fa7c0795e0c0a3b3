// A new invoice from the stored estimate of 10,023 lines: the header by the
// company's transfer flags, every line with a new row and link id and its
// parent link mapped, the tree built. Beside it, in the same run, the floor:
// a bare clone of the invoice lines taking the same rows from the same query
// with events off, ids counted in memory, no tree.
//
// Goal: within 2x of the floor and under 1 s.
//
// Run: build/bench/new_invoice_bench

#include "bench/bench_main.h"
#include "bench/bench_invoice.h"
#include "editors/document/seikyu_document.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/db/fbdb.h"
#include "platform/ui/message_box.h"

namespace {

// Both benchmarks write into the one invoice reserved here, and both compare their result with
// lines, the line count of the source estimate.
struct BenchInvoice : BenchModules {
    int lines = 0;
    QString invoiceId;
    BenchInvoice()
    {
        lines = BenchOpenInvoiceModules(*this);
        // Set before the first call that could ask something, so that no message box waits for a
        // user during the run.
        MessageBox::setAnswerer([](const MessageBox::Request &) { return MessageBox::Result::Yes; });
        invoiceId = m.INSERT_T_SEIKYU();
        // NO_ID means the reservation failed. Neither benchmark can work without an invoice, so
        // the program ends here.
        if (invoiceId == TDM_db_m::NO_ID)
            qFatal("no invoice reserved: %s", qPrintable(m.LastErrorText));
    }
};

BenchInvoice &bench()
{
    static BenchInvoice instance;
    return instance;
}

// Times only A_INS_MITSUMORI_READ and the check of the tree's node count. Each iteration needs a
// fresh document opened as new, and both its opening and its destruction happen while the clock is
// stopped.
void BM_NewInvoiceFromEstimate(benchmark::State &state)
{
    BenchInvoice &b = bench();
    for (auto _ : state) {
        state.PauseTiming();
        auto d = std::make_unique<TSeikyuDocument>(b.m, b.lookup);
        d->OPEN_S_ID = b.invoiceId;
        d->IS_NEW = true;
        d->INS_COPY_M_ID = QStringLiteral("0000000001");
        if (!d->Open()) {
            state.SkipWithError(qPrintable(QStringLiteral("not opened: ") + d->ErrorText));
            break;
        }
        state.ResumeTiming();
        try {
            if (!d->A_INS_MITSUMORI_READ() || d->VST().Count() != b.lines)
                state.SkipWithError("not read");
        } catch (const std::exception &e) {
            // Reports the exception as this benchmark's error, so the next benchmark can still
            // run.
            state.SkipWithError(e.what());
            break;
        }
        state.PauseTiming();
        d.reset();
        state.ResumeTiming();
    }
    state.counters["lines"] = b.lines;
}
BENCHMARK(BM_NewInvoiceFromEstimate)->Unit(benchmark::kMillisecond)->UseRealTime();

// Copies the estimate's lines field by field into a clone of the invoice line dataset. The parent
// links go over unchanged and no tree is built, which is the work the real read has on top of
// this.
void BM_BareCloneCopy(benchmark::State &state)
{
    BenchInvoice &b = bench();
    ds::ClientDataSet &lines = *b.m.CDS_SEIKYU_SUB;
    lines.Close();
    lines.Params()[QStringLiteral("S_ID")] = b.invoiceId;
    lines.Open(b.m.SQLC_DB);
    // Columns with the same name in both tables. The pairs below are for those whose names differ,
    // with the invoice field first and the estimate column second.
    static const char *const kSame[] = {
        "NODE_LEVEL", "CHILD_COUNT", "KUBUN_FLG", "KOMOKU_NO", "KOMOKU_NAME", "SHIYO", "TEIKA", "TANI",
        "NEBIKI_RITSU", "TEKIYO", "TAX_FLG", "HIDE_CHILD_FLG", "TENKI_KUBUN", "KEIHI_RITSU", "KEIHI_RIEKI_RITSU",
        "KEIHI_MARUME", "KEIHI_HASU_SYORI", "ROUMUHI_FLG", "TANKA_MARUME", "MEMO"};
    static const std::pair<const char *, const char *> kMoney[] = {
        {"S_SU", "M_SU"}, {"S_TANKA", "M_TANKA"}, {"S_KEI", "M_KEI"}, {"S_SU_SYOKEI", "M_SU_SYOKEI"},
        {"S_SYOKEI", "M_SYOKEI"}, {"S_PRINT_FLG", "M_PRINT_FLG"}, {"S_LINK_ID", "M_LINK_ID"},
        {"P_S_LINK_ID", "P_M_LINK_ID"}};
    // Declared outside the loop, so ids go on rising across iterations: with 10,023 lines the
    // second pass starts at 10024.
    int next = 1;
    for (auto _ : state) {
        ds::ClientDataSet clone;
        clone.CloneCursor(lines, true);
        fb::Statement q(b.m.SQLC_DB, QStringLiteral("SELECT * FROM T_MITSUMORI_SUB WHERE M_ID = :ID ORDER BY "
                                                    "NODE_LEVEL, M_SUB_ID"));
        q.set(QStringLiteral("ID"), QStringLiteral("0000000001"));
        q.open();
        // Looks up each name once per pass, so the row loop works with field pointers and column
        // numbers only. The pointers belong to this pass's clone, so the map has to be rebuilt
        // with it.
        std::vector<std::pair<ds::Field *, int>> map;
        for (const char *n : kSame)
            map.emplace_back(&clone.FieldByName(QString::fromLatin1(n)), q.columnIndex(QString::fromLatin1(n)));
        for (const auto &[to, from] : kMoney)
            map.emplace_back(&clone.FieldByName(QString::fromLatin1(to)), q.columnIndex(QString::fromLatin1(from)));
        ds::Field &sId = clone.FieldByName(QStringLiteral("S_ID"));
        ds::Field &subId = clone.FieldByName(QStringLiteral("S_SUB_ID"));
        int rows = 0;
        while (q.fetch()) {
            clone.Append();
            sId.SetAsString(b.invoiceId);
            subId.SetAsString(fb::formatId(next++));
            for (const auto &[f, col] : map)
                f->SetValue(q.value(col));
            clone.Post();
            ++rows;
        }
        if (rows != b.lines)
            state.SkipWithError("not copied");
        state.PauseTiming();
        // Throws away the rows just added through the clone, which shares its data with lines, so
        // the next pass starts from the same state. The clone itself is destroyed after the clock
        // has resumed.
        lines.CancelUpdates();
        state.ResumeTiming();
    }
    lines.Close();
    state.counters["lines"] = b.lines;
}
BENCHMARK(BM_BareCloneCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarks(argc, argv);
    // Cleared before main returns, and so before the static bench object and its modules are
    // destroyed.
    F_seikyu_sub = nullptr;
    return rc;
}
