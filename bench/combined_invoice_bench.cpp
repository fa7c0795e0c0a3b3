// A combined invoice of 500 estimates: the dialog's list read (500 bound
// ids, sorted), the 1,500 lines built (a top line and two totals for each
// estimate), the roll-up and "再集計". Beside it, in the same run, the
// floor: the same statement fetched raw and the same 1,500 rows appended to
// a clone of the invoice lines with events off, no tree, no roll-up.
//
// Goal: within 2x of the floor.
//
// Run: build/bench/combined_invoice_bench

#include "bench/bench_main.h"
#include "bench/bench_modules.h"
#include "editors/document/seikyu_document.h"
#include "editors/document/seikyu_gokei.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/db/fbdb.h"
#include "platform/ui/message_box.h"

namespace {

// Both benchmarks share one fixture holding 500 stored estimates and one reserved invoice id. The
// measured one opens a fresh document on that invoice off the clock, then times reading the
// estimates and building their lines. The other fetches the statement for the same number of ids
// and appends as many rows through a cloned cursor, which it cancels off the clock. Both check
// their counts, because a pass that did less work would only look fast.
constexpr int kEstimates = 500;

struct BenchCombined : BenchModules {
    QStringList ids;
    QString invoiceId;
    BenchCombined()
    {
        buildDataSets();
        lookup.Master_Open();
        // Every message box is answered with Yes at once, so a question raised during the build
        // can't stall a run.
        MessageBox::setAnswerer([](const MessageBox::Request &) { return MessageBox::Result::Yes; });
        fb::Statement ins(m.SQLC_DB, QStringLiteral(
                                         "INSERT INTO T_MITSUMORI (M_ID, M_NO, M_DATE, KOJI_NAME, KOJI_BASYO, CUST_NAME, "
                                         "TAX_RITSU, TAX_HASU, TANKA_KUBUN, M_KEI, M_KEI_KOMI, M_HIKAZEI, M_AF_NEBIKI) "
                                         "VALUES (:ID, :NO, CURRENT_DATE, :NAME, '東京都', '顧客', 10, '切捨て', '税抜', "
                                         ":KEI, :KOMI, :HIKAZEI, -100)"));
        m.SQLC_DB.startTransaction();
        for (int i = 1; i <= kEstimates; ++i) {
            const QString id = fb::formatId(500000 + i);
            ins.set(QStringLiteral("ID"), id);
            // The numbers fall while the ids rise: i = 1 gives E-00499 and i = 500 gives E-00000.
            // Reading by M_NO therefore has an order of its own, not the one the ids were inserted
            // in.
            ins.set(QStringLiteral("NO"), QStringLiteral("E-%1").arg(kEstimates - i, 5, 10, QLatin1Char('0')));
            ins.set(QStringLiteral("NAME"), QStringLiteral("工事%1").arg(i));
            ins.set(QStringLiteral("KEI"), 100000.0 + i);
            ins.set(QStringLiteral("KOMI"), 110000.0 + i);
            ins.set(QStringLiteral("HIKAZEI"), i % 3 ? 0.0 : 5000.0);
            ins.execute();
            ids << id;
        }
        m.SQLC_DB.commit();
        invoiceId = m.INSERT_T_SEIKYU();
        // Both benchmarks depend on this id, one to open the document and the other as the S_ID
        // parameter, so the process ends here if none was reserved.
        if (invoiceId == TDM_db_m::NO_ID)
            qFatal("no invoice reserved: %s", qPrintable(m.LastErrorText));
    }
};

BenchCombined &bench()
{
    // Built on the first call, which each benchmark makes ahead of its loop, so filling the tables
    // isn't timed. Later calls reuse the same data.
    static BenchCombined instance;
    return instance;
}

void BM_CombinedInvoice(benchmark::State &state)
{
    BenchCombined &b = bench();
    gokei::Options o;
    o.taxIncluded = true;
    for (auto _ : state) {
        state.PauseTiming();
        // The build adds lines to the document, so each pass needs a new one. Creating and opening
        // it stays off the clock.
        auto d = std::make_unique<TSeikyuDocument>(b.m, b.lookup);
        d->OPEN_S_ID = b.invoiceId;
        d->IS_NEW = true;
        d->GOKEI_SEIKYU_MODE = true;
        if (!d->Open()) {
            state.SkipWithError(qPrintable(QStringLiteral("not opened: ") + d->ErrorText));
            break;
        }
        state.ResumeTiming();
        try {
            gokei::OpenEstimates(*b.m.CDS_MITSUMORI_GOKEI, b.m.SQLC_DB, b.ids, QStringLiteral("M_NO"), false);
            const std::vector<gokei::Estimate> rows = gokei::ReadEstimates(*b.m.CDS_MITSUMORI_GOKEI);
            // Three lines for each of 500 estimates make 1,500; any other count fails the run even
            // when the call returns true.
            if (!d->A_GOKEI_SEIKYU(o, rows) || d->VST().Count() != 3 * kEstimates)
                state.SkipWithError("not built");
        } catch (const std::exception &e) {
            state.SkipWithError(e.what());
            break;
        }
        state.PauseTiming();
        // Destroyed off the clock and before the next pass creates its successor on the same data
        // modules.
        d.reset();
        state.ResumeTiming();
    }
    state.counters["lines"] = 3 * kEstimates;
}
BENCHMARK(BM_CombinedInvoice)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawFetchAndAppend(benchmark::State &state)
{
    BenchCombined &b = bench();
    ds::ClientDataSet &lines = *b.m.CDS_SEIKYU_SUB;
    lines.Close();
    // The parameter has to be set before Open, so that the rows loaded are those of this invoice.
    lines.Params()[QStringLiteral("S_ID")] = b.invoiceId;
    lines.Open(b.m.SQLC_DB);
    const QString sql =
        gokei::EstimatesStatement(*b.m.CDS_MITSUMORI_GOKEI, kEstimates, QStringLiteral("M_NO"), false);
    QVariantMap params;
    // The bound names run from ID0 to ID499 and must match the parameter names in the statement
    // built above for kEstimates ids.
    for (int i = 0; i < b.ids.size(); ++i)
        params.insert(QStringLiteral("ID%1").arg(i), b.ids[i]);
    // Kept outside the loop, so ids go on rising: the first pass uses 1 to 1500 for S_SUB_ID, the
    // second starts at 1501.
    int next = 1;
    for (auto _ : state) {
        if (BenchRawFetch(b.m.SQLC_DB, sql, params) != kEstimates)
            state.SkipWithError("not fetched");
        ds::ClientDataSet clone;
        clone.CloneCursor(lines, true);
        // The fields are looked up once per pass, which keeps the search by name out of the 1,500
        // appends.
        ds::Field &sId = clone.FieldByName(QStringLiteral("S_ID"));
        ds::Field &subId = clone.FieldByName(QStringLiteral("S_SUB_ID"));
        ds::Field &link = clone.FieldByName(QStringLiteral("S_LINK_ID"));
        ds::Field &parent = clone.FieldByName(QStringLiteral("P_S_LINK_ID"));
        ds::Field &name = clone.FieldByName(QStringLiteral("KOMOKU_NAME"));
        ds::Field &su = clone.FieldByName(QStringLiteral("S_SU"));
        ds::Field &kei = clone.FieldByName(QStringLiteral("S_KEI"));
        for (int i = 0; i < 3 * kEstimates; ++i) {
            clone.Append();
            sId.SetAsString(b.invoiceId);
            subId.SetAsString(fb::formatId(next++));
            // The counter has already moved on here, so the first row gets S_SUB_ID 1 and
            // S_LINK_ID 2, the second 2 and 3.
            link.SetAsString(fb::formatId(next));
            parent.SetAsString(TDM_db_m::NO_ID);
            name.SetAsString(QStringLiteral("課税合計"));
            su.SetAsMoney(Money::fromInt(1));
            kei.SetAsMoney(Money::fromInt(1000));
            clone.Post();
        }
        state.PauseTiming();
        // Drops the rows appended through the clone, so that the next pass doesn't start on a
        // longer dataset.
        lines.CancelUpdates();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RawFetchAndAppend)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarks(argc, argv);
    // The static fixture is destroyed only after main returns, so this global is cleared while the
    // fixture still exists. That is why the result is held in rc first.
    F_seikyu_sub = nullptr;
    return rc;
}
