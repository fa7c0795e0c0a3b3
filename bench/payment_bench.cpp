// Payments and the invoice's discount goal-seek.
//
// Saving a payment on a project with 500 invoices and 5,000 payments (the
// row and the four re-sums of NYUKIN_COMMIT) beside the same row write and
// four re-sum statements run raw in one transaction. Goal: within 1.5x.
//
// The goal-seek on an invoice of 10,023 lines with welfare cost by rate
// beside one header recomputation (a discount written, the header's events
// run) times the trial count of the search. Goal: within 1.2x.
//
// Run: build/bench/payment_bench

#include "bench/bench_main.h"
#include "bench/bench_invoice.h"
#include "data/rules/invoice/seikyu_adjust.h"
#include "editors/document/seikyu_document.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/db/fbdb.h"
#include "platform/ui/message_box.h"

namespace {

// The 500 seeded invoices and their payments belong to this one project, so a re-sum by project
// reads them all.
const QString kProject = QStringLiteral("0000000001");

// Fixture shared by the benchmarks below and built once. The two discount benchmarks work on the
// invoice opened here, the two commit benchmarks on the seeded payments.
struct Bench : BenchModules {
    int lines = 0;
    // Written by SeekDiscount in BM_GoalSeek and read by BM_HeaderRecomputeTimesTrials as its loop
    // count, so it is 0 until a goal-seek has run.
    int trials = 0;
    QString lastMessage;
    Money target;
    std::unique_ptr<TSeikyuDocument> invoice;
    Bench()
    {
        lines = BenchOpenInvoiceModules(*this);
        // A message box raised during a run is answered Yes at once, so no benchmark stops for
        // input; its text is kept for the error line of BM_GoalSeek. The lambda captures this,
        // which stays valid because the fixture is a static in bench().
        MessageBox::setAnswerer([this](const MessageBox::Request &r) {
            lastMessage = r.text;
            return MessageBox::Result::Yes;
        });
        seedPayments();
        invoice = BenchReadInvoice(*this, QStringLiteral("0000000001"));
        invoice->MakeCurrent();
        invoice->A_ALL_RECALC();
        // Welfare cost by rate on the invoice's work amount.
        ds::ClientDataSet &h = invoice->Header();
        h.Edit();
        h.FieldByName(QStringLiteral("TANKA_KUBUN")).SetAsString(QStringLiteral("税抜"));
        h.FieldByName(QStringLiteral("TAX_RITSU")).SetAsMoney(Money::fromInt(10));
        h.FieldByName(QStringLiteral("ROUMUHI_HOU")).SetAsString(QStringLiteral("労務費率"));
        h.FieldByName(QStringLiteral("ROUMUHI_RITSU")).SetAsMoney(Money::fromInt(25));
        h.FieldByName(QStringLiteral("H_FUKURIHI_CALC_FLG")).SetAsString(QStringLiteral("1"));
        const char *ratios[] = {"KENPO_K_RITSU", "KAIGO_K_RITSU", "KOSEI_K_RITSU", "JIDO_K_RITSU", "KOYO_K_RITSU",
                                "ROSAI_K_RITSU"};
        const char *rates[] = {"KENPO_RITSU", "KAIGO_RITSU", "KOSEI_RITSU", "JIDO_RITSU", "KOYO_RITSU", "ROSAI_RITSU"};
        // The two arrays are paired by index, so their order must stay in step. Each ratio is 50,
        // and the rates rise by one from 1.5 (KENPO_RITSU, i = 0) to 6.5 (ROSAI_RITSU, i = 5).
        for (int i = 0; i < 6; ++i) {
            h.FieldByName(QString::fromLatin1(ratios[i])).SetAsMoney(Money::fromInt(50));
            h.FieldByName(QString::fromLatin1(rates[i])).SetAsMoney(Money::fromDouble(1.5 + i));
        }
        h.Post();
        // Taken after Post(), when the rates above are in the header. The goal lies 1,234,567
        // under the total without discount, so the search has a discount to find.
        target = seikyu_adjust::TotalWithoutDiscount(m, seikyu_adjust::Goal::WithTax) -
                 Money::fromInt(1234567);
    }

    // One project, 500 invoices of 10 payments each.
    void seedPayments()
    {
        // The whole seed is one transaction, which saves a commit for each of its 5,501 rows.
        m.SQLC_DB.startTransaction();
        m.SQLC_DB.execute(QStringLiteral("INSERT INTO T_KOJI (KOJI_ID, KOJI_CD) VALUES ('%1', 'K-1')").arg(kProject));
        fb::Statement inv(m.SQLC_DB, QStringLiteral("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_ID, S_KEI_KOMI) "
                                                    "VALUES (:S_ID, :S_NO, :KOJI_ID, 100000)"));
        fb::Statement pay(m.SQLC_DB, QStringLiteral("INSERT INTO T_NYUKIN (NYUKIN_ID, S_ID, KOJI_ID, N_KEI_KOMI) "
                                                    "VALUES (:NYUKIN_ID, :S_ID, :KOJI_ID, 1000)"));
        for (int s = 1; s <= 500; ++s) {
            // Padded to nine digits after a leading 9: s = 250 gives 9000000250, the value of
            // kInvoice. The prefix keeps these ids apart from invoice 0000000001, which the
            // constructor reads.
            const QString sId = QStringLiteral("9%1").arg(s, 9, 10, QLatin1Char('0'));
            inv.set(QStringLiteral("S_ID"), sId);
            inv.set(QStringLiteral("S_NO"), QString::number(s));
            inv.set(QStringLiteral("KOJI_ID"), kProject);
            inv.execute();
            for (int p = 0; p < 10; ++p) {
                // s * 10 + p is unique because p stays below 10: s = 250 and p = 5 give
                // 8000002505, the value of kPayment.
                pay.set(QStringLiteral("NYUKIN_ID"), QStringLiteral("8%1").arg(s * 10 + p, 9, 10, QLatin1Char('0')));
                pay.set(QStringLiteral("S_ID"), sId);
                pay.set(QStringLiteral("KOJI_ID"), kProject);
                pay.execute();
            }
        }
        m.SQLC_DB.commit();
    }
};

// The fixture is built on the first call. The benchmarks call this ahead of their timing loops, so
// the seeding is not part of a measured iteration.
Bench &bench()
{
    static Bench instance;
    return instance;
}

// Both ids follow from the numbering in seedPayments() and must change with it.
const QString kPayment = QStringLiteral("8000002505");  // of invoice 9000000250
const QString kInvoice = QStringLiteral("9000000250");

void BM_NyukinCommit(benchmark::State &state)
{
    Bench &b = bench();
    ds::ClientDataSet &d = *b.m.CDS_NYUKIN;
    int n = 0;
    for (auto _ : state) {
        // Opening and editing the payment row stays out of the timing; only NYUKIN_COMMIT is
        // measured.
        state.PauseTiming();
        if (d.Active())
            d.Close();
        d.Params()[QStringLiteral("NYUKIN_ID")] = kPayment;
        d.Open(b.m.SQLC_DB);
        d.Edit();
        // n is raised first, so the amounts run from 1001 to 1006, then 1000, and start over.
        // Consecutive iterations differ, which gives the commit a changed row to write.
        d.FieldByName(QStringLiteral("N_KEI_KOMI")).SetAsMoney(Money::fromInt(1000 + (++n % 7)));
        d.Post();
        state.ResumeTiming();
        if (!b.m.NYUKIN_COMMIT(kProject, kProject, kInvoice, kInvoice))
            state.SkipWithError("not saved");
    }
}
BENCHMARK(BM_NyukinCommit)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the row and the four re-sums as plain statements.
void BM_RawRowAndResums(benchmark::State &state)
{
    Bench &b = bench();
    fb::Connection &c = b.m.SQLC_DB;
    int n = 0;
    for (auto _ : state) {
        c.startTransaction();
        fb::Statement row(c, QStringLiteral("UPDATE T_NYUKIN SET N_KEI_KOMI = :V WHERE NYUKIN_ID = :ID"));
        row.set(QStringLiteral("V"), 1000.0 + (++n % 7));
        row.set(QStringLiteral("ID"), kPayment);
        row.execute();
        // Two rounds of one project sum and one invoice sum make the four re-sums. Both rounds use
        // the same ids, just as the NYUKIN_COMMIT call above passes each id twice.
        for (int i = 0; i < 2; ++i) {
            fb::Statement koji(c, QStringLiteral("UPDATE T_KOJI SET N_KEI_KOMI = (SELECT SUM(N_KEI_KOMI) FROM "
                                                 "T_NYUKIN WHERE KOJI_ID = :ID) WHERE KOJI_ID = :ID"));
            koji.set(QStringLiteral("ID"), kProject);
            koji.execute();
            fb::Statement inv(c, QStringLiteral("UPDATE T_SEIKYU SET NYUKIN = (SELECT SUM(N_KEI_KOMI) FROM "
                                                "T_NYUKIN WHERE S_ID = :ID) WHERE S_ID = :ID"));
            inv.set(QStringLiteral("ID"), kInvoice);
            inv.execute();
        }
        c.commit();
    }
}
BENCHMARK(BM_RawRowAndResums)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GoalSeek(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state) {
        if (!seikyu_adjust::SeekDiscount(b.m, seikyu_adjust::Goal::WithTax, b.target, false, &b.trials))
            state.SkipWithError(qPrintable(b.lastMessage + QStringLiteral(" target ") + b.target.toString() +
                                           QStringLiteral(" total ") +
                                           b.invoice->Header().FieldByName(QStringLiteral("S_KEI_KOMI")).AsString()));
    }
    state.counters["lines"] = b.lines;
    state.counters["trials"] = b.trials;
}
BENCHMARK(BM_GoalSeek)->Unit(benchmark::kMillisecond)->UseRealTime();

// One header recomputation (a discount written through the header's
// events) times the trial count of the search.
void BM_HeaderRecomputeTimesTrials(benchmark::State &state)
{
    Bench &b = bench();
    ds::ClientDataSet &h = b.invoice->Header();
    // Falls back to one recomputation when the goal-seek was filtered out of the run and left the
    // count at 0.
    const int trials = std::max(1, b.trials);
    int n = 0;
    for (auto _ : state) {
        for (int i = 0; i < trials; ++i) {
            h.Edit();
            // Cycles through -1001 to -1096 and then -1000, so each write differs from the one
            // before it and really changes the discount.
            h.FieldByName(QStringLiteral("S_BE_NEBIKI")).SetAsMoney(Money::fromInt(-1000 - (++n % 97)));
            h.Post();
        }
    }
    state.counters["trials"] = trials;
}
// Registered after BM_GoalSeek on purpose: benchmarks run in registration order by default, and
// this one needs the trial count stored there.
BENCHMARK(BM_HeaderRecomputeTimesTrials)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarks(argc, argv);
    // The fixture is a static and outlives main, so the invoice is released here rather than
    // during static destruction.
    bench().invoice.reset();
    F_seikyu_sub = nullptr;
    return rc;
}
