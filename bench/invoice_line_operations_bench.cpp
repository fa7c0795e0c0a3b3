// Line operations on an invoice of 10,023 lines in 4 levels (the bench
// estimate read into a new invoice), each beside the same operation on the
// estimate and beside a bare clone doing the same rows with events off, in
// the same run: two top lines with everything below them (2,004 lines)
// copied and inserted before the fourth top line, the same two deleted, and
// the amount recalculation of every line. The operations are undone outside
// the timing.
//
// Goal: within 1.2x of the estimate and under 0.5 s.
//
// Run: build/bench/invoice_line_operations_bench

#include "bench/bench_main.h"
#include "bench/bench_invoice.h"
#include "editors/document/document_core.h"
#include "editors/document/seikyu_document.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/db/fbdb.h"
#include "platform/ui/message_box.h"

#include <QHash>

#include <vector>

namespace {

// Both documents are built on the inherited m and lookup. Members are destroyed before the base,
// invoice first, so neither document outlives the modules it was given.
struct Bench : BenchModules {
    int lines = 0;
    std::unique_ptr<TMitsumoriDocument> estimate;
    std::unique_ptr<TSeikyuDocument> invoice;
    Bench()
    {
        lines = BenchOpenInvoiceModules(*this);
        // Every message box gets the answer Yes, so an operation that asks a question cannot stop
        // the run waiting for a user.
        MessageBox::setAnswerer([](const MessageBox::Request &) { return MessageBox::Result::Yes; });
        estimate = std::make_unique<TMitsumoriDocument>(m, lookup);
        estimate->OPEN_M_ID = QStringLiteral("0000000001");
        if (!estimate->Open())
            qFatal("estimate not opened: %s", qPrintable(estimate->ErrorText));
        invoice = BenchReadInvoice(*this, QStringLiteral("0000000001"));
        // An invoice read only in part would still run but make the figures incomparable, so the
        // run ends here unless the tree holds as many lines as the estimate was given.
        if (invoice->VST().Count() != lines)
            qFatal("invoice not read whole");
        invoice->RestartUndo();
    }
};

// Built at the first call and shared by all benchmarks, which is why each of them must leave the
// lines as it found them.
Bench &bench()
{
    static Bench instance;
    return instance;
}

// The first two top lines, each with 1,001 lines below it.
template <class Doc>
QList<tree::NodeId> twoSubtrees(Doc &d)
{
    // Needs at least two top lines. With 1,001 lines below each, the pair covers 2 x (1 + 1,001) =
    // 2,004 lines, the number the callers check against.
    auto &t = d.LineTree();
    return {t.First(), t.NextSibling(t.First())};
}

// Called with the timer running and returns with it running. A failed undo marks the benchmark as
// failed, since the next pass would start from changed lines.
template <class Doc>
void undo(benchmark::State &state, Doc &d)
{
    state.PauseTiming();
    if (!d.A_UNDO())
        state.SkipWithError("nothing undone");
    state.ResumeTiming();
}

template <class Doc>
void copyInsert(benchmark::State &state, Doc &d)
{
    auto &t = d.LineTree();
    d.MakeCurrent();
    for (auto _ : state) {
        state.PauseTiming();
        // The copy is taken before the timer resumes, so only the insert is measured. It is taken
        // anew for each pass.
        d.FocusLine(t.First());
        d.A_REC_COPY(twoSubtrees(d));
        // Three steps from the first top line reach the fourth, which must exist. The insert then
        // lands outside the two subtrees copied.
        d.FocusLine(t.NextSibling(t.NextSibling(t.NextSibling(t.First()))));
        const int before = t.Count();
        state.ResumeTiming();
        // The result alone is not enough: the line count must also grow by exactly 2,004, so an
        // insert that leaves out children counts as an error.
        if (!d.A_REC_COPY_INSERT() || t.Count() != before + 2004)
            state.SkipWithError("not inserted");
        undo(state, d);
    }
    state.counters["lines"] = bench().lines;
}

template <class Doc>
void deleteSubtrees(benchmark::State &state, Doc &d)
{
    auto &t = d.LineTree();
    d.MakeCurrent();
    for (auto _ : state) {
        state.PauseTiming();
        d.FocusLine(t.First());
        // Counted anew in each pass, after the previous undo, so the check compares with the tree
        // as this deletion finds it.
        const int before = t.Count();
        state.ResumeTiming();
        if (!d.A_DELETE(twoSubtrees(d), false) || t.Count() != before - 2004)
            state.SkipWithError("not deleted");
        undo(state, d);
    }
    state.counters["lines"] = bench().lines;
}

// The amount column has a different name in each document, so the caller passes it: S_KEI for the
// invoice, M_KEI for the estimate.
template <class Doc>
void kingakuRecalc(benchmark::State &state, Doc &d, const char *keiField)
{
    d.MakeCurrent();
    ds::ClientDataSet &h = d.Header();
    for (auto _ : state) {
        state.PauseTiming();
        // Every amount off by one, so that the recalculation writes each line.
        {
            // The clone works on the same records as the document's lines but has its own cursor.
            // The inner block closes it before the recalculation starts.
            ds::ClientDataSet c;
            c.CloneCursor(d.Lines(), true);
            ds::Field &kei = c.FieldByName(QString::fromLatin1(keiField));
            for (c.First(); !c.Eof(); c.Next()) {
                c.Edit();
                // An empty amount counts as zero, so it becomes 1, while 1,500 becomes 1,501.
                kei.SetAsMoney((kei.IsNull() ? Money{} : kei.AsMoney()) + Money::fromInt(1));
                c.Post();
            }
        }
        // The edits above went through the clone and not through an operation of the document, so
        // the undo point is recorded by hand, after them and before the recalculation.
        d.RecordPoint();
        state.ResumeTiming();
        d.A_KINGAKU_RECALC();
        state.PauseTiming();
        // If the recalculation leaves the header in an edit, it is posted before the undo, and its
        // cost stays out of the timing.
        if (h.State() != ds::DataSetState::Browse)
            h.Post();
        state.ResumeTiming();
        undo(state, d);
    }
    state.counters["lines"] = bench().lines;
}

// The argument is evaluated before the timed loop is entered, so building the bench on first use
// is not part of any figure.
void BM_InvoiceCopyInsert(benchmark::State &state) { copyInsert(state, *bench().invoice); }
void BM_EstimateCopyInsert(benchmark::State &state) { copyInsert(state, *bench().estimate); }
void BM_InvoiceDelete(benchmark::State &state) { deleteSubtrees(state, *bench().invoice); }
void BM_EstimateDelete(benchmark::State &state) { deleteSubtrees(state, *bench().estimate); }
void BM_InvoiceKingakuRecalc(benchmark::State &state) { kingakuRecalc(state, *bench().invoice, "S_KEI"); }
void BM_EstimateKingakuRecalc(benchmark::State &state) { kingakuRecalc(state, *bench().estimate, "M_KEI"); }

// The floor: the same 2,004 rows appended to a clone of the invoice lines
// (content copied, ids counted in memory) and deleted again, events off.
void BM_BareCloneAppendDelete(benchmark::State &state, bool del)
{
    Bench &b = bench();
    TSeikyuDocument &d = *b.invoice;
    ds::ClientDataSet &lines = d.Lines();
    std::vector<QString> ids;
    auto &t = d.LineTree();
    // Walks each subtree in tree order, the top line first, and stops at the first node outside
    // it. The ids are gathered once, before the timed loop.
    for (tree::NodeId top : twoSubtrees(d))
        for (tree::NodeId n = top; n != t.NextSkippingChildren(top); n = t.Next(n))
            ids.push_back(t.Data(n).R_S_SUB_ID);
    // Counts on across the passes, so the new ids start at 900000001 and none is used twice within
    // one run of the loop.
    int next = 1;
    for (auto _ : state) {
        state.PauseTiming();
        // The appended or deleted rows are taken back by returning to this point, not by the
        // document's undo.
        const int savePoint = lines.SavePoint();
        const bool filtered = lines.Filtered();
        lines.SetFiltered(false);
        state.ResumeTiming();
        ds::ClientDataSet c;
        c.CloneCursor(lines, true);
        // Maps each line id to its record number in the clone, counted from 1: the third row read
        // is stored as 3. Building it belongs to the measured work.
        QHash<QString, int> place;
        {
            ds::Field &id = c.FieldByName(QStringLiteral("S_SUB_ID"));
            int r = 0;
            for (c.First(); !c.Eof(); c.Next())
                place.insert(id.AsString(), ++r);
        }
        std::vector<ds::Field *> content;
        // Only stored fields are copied. The id is left out because each new row gets its own.
        for (ds::Field *f : c.Fields())
            if (f->Kind() == ds::FieldKind::Data && f->FieldName() != QLatin1String("S_SUB_ID"))
                content.push_back(f);
        if (del) {
            std::vector<int> rows;
            for (const QString &id : ids)
                rows.push_back(place.value(id));
            // Deleting from the highest number down keeps the remaining numbers valid. With rows 3
            // and 5, deleting 3 first would turn 5 into 4.
            std::sort(rows.begin(), rows.end(), std::greater<int>());
            for (int r : rows) {
                c.SetRecNo(r);
                c.Delete();
            }
        } else {
            ds::Field &subId = c.FieldByName(QStringLiteral("S_SUB_ID"));
            std::vector<QVariant> v(content.size());
            for (const QString &id : ids) {
                // The map is not rebuilt after an append, so this relies on new rows being
                // numbered after the existing ones.
                c.SetRecNo(place.value(id));
                // The values are held in v because Append moves the cursor, after which the same
                // field objects refer to the new row.
                for (std::size_t i = 0; i < content.size(); ++i)
                    v[i] = content[i]->Value();
                c.Append();
                subId.SetAsString(fb::formatId(900000000 + next++));
                for (std::size_t i = 0; i < content.size(); ++i)
                    content[i]->SetValue(v[i]);
                c.Post();
            }
        }
        state.PauseTiming();
        // The rows are rolled back first, and only then does the filter get its earlier state
        // back.
        lines.SetSavePoint(savePoint);
        lines.SetFiltered(filtered);
        state.ResumeTiming();
    }
    state.counters["lines"] = b.lines;
}

// The floor of the recalculation: every row of a clone edited, its amount
// written from quantity and unit price, posted, events off.
void BM_BareCloneRecalc(benchmark::State &state)
{
    TSeikyuDocument &d = *bench().invoice;
    ds::ClientDataSet &lines = d.Lines();
    for (auto _ : state) {
        state.PauseTiming();
        const int savePoint = lines.SavePoint();
        state.ResumeTiming();
        ds::ClientDataSet c;
        c.CloneCursor(lines, true);
        ds::Field &su = c.FieldByName(QStringLiteral("S_SU"));
        ds::Field &tanka = c.FieldByName(QStringLiteral("S_TANKA"));
        ds::Field &kei = c.FieldByName(QStringLiteral("S_KEI"));
        for (c.First(); !c.Eof(); c.Next()) {
            c.Edit();
            // An empty quantity or price counts as zero. The added 1 keeps the result apart from
            // the plain product: 3 x 150 is written as 451, and an empty line as 1.
            kei.SetAsMoney(Money::mulDiv(su.IsNull() ? Money{} : su.AsMoney(),
                                         tanka.IsNull() ? Money{} : tanka.AsMoney(), Money::fromInt(1),
                                         Money::Rounding::TowardZero, 0) +
                           Money::fromInt(1));
            c.Post();
        }
        state.PauseTiming();
        // Brings the old amounts back, so every pass starts from the same rows.
        lines.SetSavePoint(savePoint);
        state.ResumeTiming();
    }
    state.counters["lines"] = bench().lines;
}

// Registered by operation, so that invoice, estimate and bare clone stand next to each other in
// the output.
BENCHMARK(BM_InvoiceCopyInsert)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EstimateCopyInsert)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_BareCloneAppendDelete, append, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InvoiceDelete)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EstimateDelete)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_BareCloneAppendDelete, delete, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InvoiceKingakuRecalc)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EstimateKingakuRecalc)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareCloneRecalc)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarks(argc, argv);
    // The bench itself lives until the program exits, so the documents are released here, while
    // main still runs. The two global pointers are cleared afterwards so that nothing running at
    // exit finds an old address in them.
    bench().invoice.reset();
    bench().estimate.reset();
    F_mitsumori_sub = nullptr;
    F_seikyu_sub = nullptr;
    return rc;
}
