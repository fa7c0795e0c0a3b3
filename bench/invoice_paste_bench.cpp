// The paste of 5,000 clipboard rows (number, name, specification,
// quantity with a thousands separator, unit, unit price) into an invoice of
// 10,023 lines in 4 levels, from the last line of a page on, so that 5,000
// lines are appended to that page (the last row's end opens one more): one undo step, one roll-up. Beside it, in
// the same run, the same rows appended to a clone of the invoice's lines
// alone (no events, no tree, no undo), and the estimate's paste of the same
// rows. The paste is undone outside the timing.
//
// Goal: under 5 s, within 2x of the bare append and within 1.2x of the
// estimate.
//
// Run: build/bench/invoice_paste_bench

#include "bench/bench_main.h"
#include "bench/bench_invoice.h"
#include "editors/document/clipboard_rows.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/db/fbdb.h"
#include "platform/ui/message_box.h"

namespace {

constexpr int kRows = 5000;

struct Bench : BenchModules {
    int lines = 0;
    QString text;
    std::unique_ptr<TMitsumoriDocument> estimate;
    std::unique_ptr<TSeikyuDocument> invoice;
    Bench()
    {
        lines = BenchOpenInvoiceModules(*this);
        // The stored estimate's pages all end in an expense line, on which
        // nothing is pasted: the last page becomes one that ends in an
        // ordinary line, so that the rows run past its end.
        m.SQLC_DB.execute(QStringLiteral(
            "UPDATE T_MITSUMORI_SUB SET KUBUN_FLG = NULL, KEIHI_RITSU = NULL, KEIHI_RIEKI_RITSU = NULL, "
            "KEIHI_MARUME = NULL WHERE M_ID = '0000000001' AND NODE_LEVEL = 3 AND KUBUN_FLG = '経費(階層)' "
            "AND P_M_LINK_ID = (SELECT MAX(P_M_LINK_ID) FROM T_MITSUMORI_SUB WHERE M_ID = '0000000001' "
            "AND NODE_LEVEL = 3)"));
        MessageBox::setAnswerer([](const MessageBox::Request &) { return MessageBox::Result::Yes; });
        estimate = std::make_unique<TMitsumoriDocument>(m, lookup);
        estimate->OPEN_M_ID = QStringLiteral("0000000001");
        if (!estimate->Open())
            qFatal("estimate not opened: %s", qPrintable(estimate->ErrorText));
        invoice = BenchReadInvoice(*this, QStringLiteral("0000000001"));
        if (invoice->VST().Count() != lines)
            qFatal("invoice not read whole");
        invoice->RestartUndo();
        for (int i = 0; i < kRows; ++i)
            text += QStringLiteral("P-%1\t貼付%1\t仕様\t1,234.5\tm\t2,000\r").arg(i);
    }
};

Bench &bench()
{
    static Bench instance;
    return instance;
}

QList<cliprows::Column> columns(const char *prefix)
{
    QList<cliprows::Column> c;
    for (const QString &f : {QStringLiteral("KOMOKU_NO"), QStringLiteral("KOMOKU_NAME"), QStringLiteral("SHIYO"),
                             QLatin1String(prefix) + QLatin1String("SU"), QStringLiteral("TANI"),
                             QLatin1String(prefix) + QLatin1String("TANKA")})
        c.push_back({f, false});
    return c;
}

template <class Doc>
void paste(benchmark::State &state, Doc &d, const char *prefix)
{
    auto &t = d.LineTree();
    d.MakeCurrent();
    const QList<cliprows::Column> cols = columns(prefix);
    for (auto _ : state) {
        state.PauseTiming();
        // The last line of the last page that ends in an ordinary line.
        tree::NodeId last = tree::NoNode;
        for (tree::NodeId n = t.First(); n != tree::NoNode; n = t.Next(n))
            if (t.NextSibling(n) == tree::NoNode && t.Data(n).R_KUBUN_FLG.isEmpty() && !t.HasChildren(n))
                last = n;
        d.FocusLine(last);
        d.DataSetLocate(last);
        const int before = t.Count();
        state.ResumeTiming();
        const bool pasted = cliprows::PasteRows(d, bench().text, cols, 0);
        if (!pasted || t.Count() != before + kRows) {
            static std::string why;
            why = pasted ? "lines appended: " + std::to_string(t.Count() - before) : std::string("not pasted");
            state.SkipWithError(why.c_str());
            break;
        }
        state.PauseTiming();
        if (!d.A_UNDO()) {
            state.SkipWithError("nothing undone");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["rows"] = kRows;
    state.counters["lines"] = bench().lines;
}

void BM_InvoicePaste(benchmark::State &state) { paste(state, *bench().invoice, "S_"); }
void BM_EstimatePaste(benchmark::State &state) { paste(state, *bench().estimate, "M_"); }

// The floor: the same rows split and appended to a clone of the invoice
// lines, numbers converted, events off.
void BM_BareCloneAppend(benchmark::State &state)
{
    TSeikyuDocument &d = *bench().invoice;
    ds::ClientDataSet &lines = d.Lines();
    int next = 1;
    for (auto _ : state) {
        state.PauseTiming();
        const int savePoint = lines.SavePoint();
        state.ResumeTiming();
        ds::ClientDataSet c;
        c.CloneCursor(lines, true);
        ds::Field &id = c.FieldByName(QStringLiteral("S_SUB_ID"));
        std::vector<ds::Field *> f;
        for (const cliprows::Column &col : columns("S_"))
            f.push_back(&c.FieldByName(col.field));
        for (const QString &row : bench().text.split(u'\r', Qt::SkipEmptyParts)) {
            const QStringList v = row.split(u'\t');
            c.Append();
            id.SetAsString(fb::formatId(900000000 + next++));
            for (int i = 0; i < v.size() && i < int(f.size()); ++i) {
                if (i == 3 || i == 5) {
                    QString plain = v[i];
                    plain.remove(u',');
                    if (const std::optional<Money> m = Money::parse(plain))
                        f[i]->SetAsMoney(*m);
                } else {
                    f[i]->SetAsString(v[i]);
                }
            }
            c.Post();
        }
        state.PauseTiming();
        lines.SetSavePoint(savePoint);
        state.ResumeTiming();
    }
    state.counters["rows"] = kRows;
}

BENCHMARK(BM_InvoicePaste)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EstimatePaste)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareCloneAppend)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarks(argc, argv);
    bench().invoice.reset();
    bench().estimate.reset();
    F_mitsumori_sub = nullptr;
    F_seikyu_sub = nullptr;
    return rc;
}
