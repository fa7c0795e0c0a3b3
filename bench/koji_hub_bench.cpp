// The project editor after an invoice editor closed: its invoices,
// payments and totals read again (BM_AfterInvoiceEditor, the editor's
// window with its grids, not shown) on a project with 1,000 invoices and
// 5,000 payments, beside BM_AfterInvoiceEditorRaw, the raw fetch of the
// same three statements in the same run. Goal: within 1.5 times the raw
// fetch.
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/koji_hub_bench

#include "bench/bench_modules.h"
#include "editors/project/f_koji_sub.h"
#include "editors/project/koji_hub.h"
#include "editors/project/koji_project.h"
#include "platform/dataset/dataset.h"
#include "platform/os/registry.h"

#include <QApplication>

namespace {

// Measures how long a project window takes to refresh its lists after an invoice editor closes,
// against fetching the same data with plain statements. Both benchmarks share one fixture, which
// seeds a single project with its invoices and payments and is built on first use, outside the
// timed loops. This id ties the seeded rows, the opened window and the raw query parameter
// together.
const QString kProject = QStringLiteral("0000000001");

struct Bench : BenchModules {
    Bench()
    {
        os::Registry::SetRootFolder(dir.path());
        buildDataSets();
        lookup.Master_Open();
        fb::Connection &c = m.SQLC_DB;
        c.startTransaction(1);
        c.execute(QStringLiteral("INSERT INTO T_KOJI (KOJI_ID, KOJI_CD, KOJI_NAME) VALUES ('0000000001', '1', '本社改装')"));
        fb::Statement inv(c, QStringLiteral("INSERT INTO T_SEIKYU (S_ID, S_NO, S_DATE, KOJI_ID, JYOKYO_FLG, CUST_NAME, "
                                            "KOJI_NAME, S_KEI, S_TAX, S_KEI_KOMI, S_BIKOU) VALUES (:I, :N, CURRENT_DATE, "
                                            ":K, '請求済', '山田工務店', :W, 50000, 5000, 55000, 'メモ')"));
        for (int i = 1; i <= 1000; ++i) {
            inv.set(QStringLiteral("I"), fb::formatId(i));
            inv.set(QStringLiteral("N"), QString::number(i));
            inv.set(QStringLiteral("K"), kProject);
            inv.set(QStringLiteral("W"), QStringLiteral("工事%1").arg(i));
            inv.execute();
        }
        fb::Statement pay(c, QStringLiteral("INSERT INTO T_NYUKIN (NYUKIN_ID, NYUKIN_DATE, S_ID, KOJI_ID, N_KEI_KOMI, "
                                            "BIKOU, UCHIKIN_FLG) VALUES (:I, CURRENT_DATE, :S, :K, 10000, '振込', :U)"));
        for (int i = 1; i <= 5000; ++i) {
            pay.set(QStringLiteral("I"), fb::formatId(i));
            // Spreads the payments evenly: i = 1 goes to invoice 2, i = 999 to invoice 1000 and i
            // = 1000 back to invoice 1, so each invoice gets five.
            pay.set(QStringLiteral("S"), fb::formatId(1 + i % 1000));
            pay.set(QStringLiteral("K"), kProject);
            // Every fourth payment carries the flag, the others NULL. As 1000 is divisible by 4,
            // the five payments of one invoice are all flagged or all not.
            pay.set(QStringLiteral("U"), i % 4 == 0 ? QVariant(QStringLiteral("内金")) : QVariant());
            pay.execute();
        }
        c.commit();
        // Both updates come after the commit, when all the invoices and payments they concern are
        // stored.
        m.KOJI_SEIKYU_UPDATE(kProject);
        m.KOJI_NYUKIN_UPDATE(kProject);
    }
};

Bench &bench()
{
    static Bench b;
    return b;
}

void BM_AfterInvoiceEditor(benchmark::State &state)
{
    Bench &b = bench();
    project::TF_koji_sub w(b.m, &b.lookup);
    // The project id and code are set before the open and match the seeded T_KOJI row. Opening
    // happens once, ahead of the loop, so only the refresh is timed.
    w.Project().OPEN_KOJI_ID = kProject;
    w.Project().OLD_CD = QStringLiteral("1");
    w.A_DATA_OPENExecute();
    int rows = 0;
    for (auto _ : state) {
        w.Hub->RefreshAfterInvoiceEditor(fb::formatId(500));
        // Assigned, not added up, so the counter shows the rows of one refresh and can be compared
        // with the raw benchmark's.
        rows = w.Project().List(project::ListKind::Invoices).RecordCount() +
               w.Project().List(project::ListKind::Payments).RecordCount() + w.Project().Totals().RecordCount();
    }
    state.counters["rows"] = rows;
}

void BM_AfterInvoiceEditorRaw(benchmark::State &state)
{
    Bench &b = bench();
    // The project object is here for its list datasets, from which the statements are built. That
    // is done once before the loop, so the timing covers the fetches and not the making of the
    // SQL.
    project::TKojiProject p(b.m, &b.lookup);
    QStringList statements;
    for (project::ListKind k : {project::ListKind::Invoices, project::ListKind::Payments})
        statements << project::ListStatement(k, p.List(k), project::ListOrder(k, QString()));
    // Selects by KOJI_ID, so it adds the one seeded project row, the counterpart of the totals in
    // the window.
    statements << QStringLiteral("SELECT * FROM T_KOJI WHERE KOJI_ID = :KOJI_ID");
    const QVariantMap params{{QStringLiteral("KOJI_ID"), kProject}};
    int rows = 0;
    for (auto _ : state) {
        // Reset on each pass, or the counter would grow with the number of iterations.
        rows = 0;
        for (const QString &sql : statements)
            rows += BenchRawFetch(b.m.SQLC_DB, sql, params);
    }
    state.counters["rows"] = rows;
}

}  // namespace

BENCHMARK(BM_AfterInvoiceEditor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AfterInvoiceEditorRaw)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return RunBenchmarks<QApplication>(argc, argv); }
