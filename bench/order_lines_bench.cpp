// The order's line commands on an order of 2,000 lines.
//
// Insert at the top: the first line emptied and every line's content moved
// down one line, a new last line, the sums; beside it, the floor: a bare
// loop copying the same fields from row to row through a second cursor.
// Goal: within three times the floor.
//
// Paste: 1,000 clipboard rows over the lines from the top. Counted: the undo
// entries after it (one: the point taken before the paste) and the header
// posts of the sums (one sum run).
//
// Run: build/bench/order_lines_bench

#include "bench/bench_order.h"
#include "editors/purchasing/tyumon_document.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/prompt/message_box.h"


namespace {

const QString &kOrder = kBenchOrder;
constexpr int kLines = 2000;

struct Bench : BenchModules {
    Bench()
    {
        buildDataSets();
        lookup.Master_Open();
        MessageBox::setAnswerer([](const MessageBox::Request &) { return MessageBox::Result::Ok; });
        BenchInsertOrder(m.SQLC_DB, kLines);
        d = std::make_unique<TTyumonDocument>(m, lookup);
        d->MakeCurrent();
        d->OPEN_T_ID = kOrder;
        d->Open();
    }
    std::unique_ptr<TTyumonDocument> d;
};

Bench &bench()
{
    static Bench instance;
    return instance;
}

void BM_InsertAtTheTopWithItsSums(benchmark::State &state)
{
    Bench &b = bench();
    ds::ClientDataSet &lines = b.d->Lines();
    const int savePoint = lines.SavePoint();
    for (auto _ : state) {
        lines.SetRecNo(1);
        if (!b.d->A_INSERT())
            state.SkipWithError("the insert was refused");
        state.PauseTiming();
        lines.SetSavePoint(savePoint);
        b.d->RestartUndo();
        state.ResumeTiming();
    }
    state.counters["lines"] = kLines;
}
BENCHMARK(BM_InsertAtTheTopWithItsSums)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the same seventeen fields copied from each row to the next.
void BM_BareLoopCopyingFieldsRowToRow(benchmark::State &state)
{
    Bench &b = bench();
    ds::ClientDataSet &lines = b.d->Lines();
    const QStringList names = b.d->ContentFields();
    const int savePoint = lines.SavePoint();
    for (auto _ : state) {
        ds::ClientDataSet c;
        c.CloneCursor(lines, true);
        std::vector<ds::Field *> fields;
        for (const QString &n : names)
            fields.push_back(&c.FieldByName(n));
        std::vector<QVariant> carried(fields.size());
        for (c.First(); !c.Eof(); c.Next()) {
            std::vector<QVariant> next;
            next.reserve(fields.size());
            for (ds::Field *f : fields)
                next.push_back(f->Value());
            c.Edit();
            for (size_t i = 0; i < fields.size(); ++i)
                fields[i]->SetValue(carried[i]);
            c.Post();
            carried = std::move(next);
        }
        state.PauseTiming();
        lines.SetSavePoint(savePoint);
        state.ResumeTiming();
    }
    state.counters["lines"] = kLines;
}
BENCHMARK(BM_BareLoopCopyingFieldsRowToRow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PasteOf1000Rows(benchmark::State &state)
{
    Bench &b = bench();
    ds::ClientDataSet &lines = b.d->Lines();
    const QStringList columns{"KOMOKU_NO", "KOMOKU_NAME", "SHIYO", "SU", "TANI", "T_TANKA", "T_KEI", "TEKIYO", "TAX_FLG"};
    QString text;
    for (int i = 0; i < 1000; ++i)
        text += QStringLiteral("%1\t足場 %1\t単管\t1,250.5\tm2\t900\t\t備考\t\r").arg(i);
    const int savePoint = lines.SavePoint();
    const int headerPoint = b.d->Header().SavePoint();
    double points = 0, headerPosts = 0;
    for (auto _ : state) {
        lines.SetRecNo(1);
        const int headerBefore = b.d->Header().SavePoint();
        if (!b.d->PasteText(text, columns, {}, 0))
            state.SkipWithError("the paste was refused");
        state.PauseTiming();
        points = static_cast<int>(b.d->SL_SV_LIST().size());
        headerPosts = b.d->Header().SavePoint() - headerBefore;
        lines.SetSavePoint(savePoint);
        b.d->Header().SetSavePoint(headerPoint);
        b.d->RestartUndo();
        state.ResumeTiming();
    }
    state.counters["rows"] = 1000;
    state.counters["undo_entries"] = points;
    state.counters["sum_runs"] = headerPosts;
}
BENCHMARK(BM_PasteOf1000Rows)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv) { return RunBenchmarks(argc, argv); }
