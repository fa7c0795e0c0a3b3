// Opening a project with 500 estimates, 500 invoices, 2,000 payments and
// 1,000 orders: the project row, its totals and its four lists
// (BM_OpenProject, no window), the same with the editor's window and its
// four grids (BM_OpenWindow), beside BM_OpenRaw, the raw fetch of the same
// six statements in the same run. Goal: within 1.5 times the raw fetch.
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/project_open_bench

#include "bench/bench_modules.h"
#include "editors/project/f_koji_sub.h"
#include "editors/project/koji_project.h"
#include "platform/dataset/dataset.h"
#include "platform/os/registry.h"

#include <QApplication>

namespace {

// Must match the literal id in the T_KOJI insert below; all seeded estimates, invoices, payments
// and orders refer to it.
const QString kProject = QStringLiteral("0000000001");

// Seeds one project with all its documents in a single transaction. The foreign ids are computed
// with modulo from the row number, so they always hit a seeded row.
struct Bench : BenchModules {
    Bench()
    {
        // The window's settings go to the run's own folder.
        os::Registry::SetRootFolder(dir.path());
        buildDataSets();
        // The lookup is opened once here and shared by every project and window, so this call is
        // not part of the measured opening.
        lookup.Master_Open();
        fb::Connection &c = m.SQLC_DB;
        c.startTransaction(1);
        // The code '1' is the one open() hands over as OLD_CD.
        c.execute(QStringLiteral("INSERT INTO T_KOJI (KOJI_ID, KOJI_CD, KOJI_NAME) VALUES ('0000000001', '1', '本社改装')"));
        fb::Statement syain(c, QStringLiteral("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME) VALUES (:I, :I, :N)"));
        for (int i = 1; i <= 10; ++i) {
            syain.set(QStringLiteral("I"), fb::formatId(i));
            syain.set(QStringLiteral("N"), QStringLiteral("担当%1").arg(i));
            syain.execute();
        }
        fb::Statement supplier(c, QStringLiteral("INSERT INTO T_HATTYUSAKI (HATTYUSAKI_ID, HATTYUSAKI_CD, "
                                                 "HATTYUSAKI_NAME) VALUES (:I, :I, :N)"));
        for (int i = 1; i <= 20; ++i) {
            supplier.set(QStringLiteral("I"), fb::formatId(i));
            supplier.set(QStringLiteral("N"), QStringLiteral("協力会社%1").arg(i));
            supplier.execute();
        }
        fb::Statement est(c, QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, M_DATE, KOJI_ID, SYAIN_ID, JYOKYO_FLG, "
                                            "KEIYAKU_FLG, CUST_NAME, KOJI_NAME, KOJI_BASYO, M_KEI, M_TAX, M_KEI_KOMI, "
                                            "M_BIKOU) VALUES (:I, :N, CURRENT_DATE, :K, :S, '受注', :F, '山田工務店', "
                                            ":W, '東京都千代田区', :A, :T, :AT, 'メモ')"));
        for (int i = 1; i <= 500; ++i) {
            est.set(QStringLiteral("I"), fb::formatId(i));
            est.set(QStringLiteral("N"), QString::number(i));
            est.set(QStringLiteral("K"), kProject);
            // 1 + i % 10 stays within the ten staff ids seeded above. The invoices and orders
            // choose their staff the same way.
            est.set(QStringLiteral("S"), fb::formatId(1 + i % 10));
            // Every third estimate is marked 契約, 166 of the 500; the empty QVariant stores null in
            // the others.
            est.set(QStringLiteral("F"), i % 3 == 0 ? QVariant(QStringLiteral("契約")) : QVariant());
            est.set(QStringLiteral("W"), QStringLiteral("工事%1").arg(i));
            est.set(QStringLiteral("A"), 100000.0 + i);
            est.set(QStringLiteral("T"), 10000.0);
            // Kept equal to amount plus tax: i = 1 gives 100001 + 10000 = 110001.
            est.set(QStringLiteral("AT"), 110000.0 + i);
            est.execute();
        }
        fb::Statement inv(c, QStringLiteral("INSERT INTO T_SEIKYU (S_ID, S_NO, S_DATE, KOJI_ID, SYAIN_ID, JYOKYO_FLG, "
                                            "CUST_NAME, KOJI_NAME, S_KEI, S_TAX, S_KEI_KOMI, S_BIKOU) VALUES (:I, :N, "
                                            "CURRENT_DATE, :K, :S, '請求済', '山田工務店', :W, :A, :T, :AT, 'メモ')"));
        for (int i = 1; i <= 500; ++i) {
            inv.set(QStringLiteral("I"), fb::formatId(i));
            inv.set(QStringLiteral("N"), QString::number(i));
            inv.set(QStringLiteral("K"), kProject);
            inv.set(QStringLiteral("S"), fb::formatId(1 + i % 10));
            inv.set(QStringLiteral("W"), QStringLiteral("工事%1").arg(i));
            // Unlike the estimates, the invoices all have the same amounts, and 50000 + 5000 makes
            // the 55000 total.
            inv.set(QStringLiteral("A"), 50000.0);
            inv.set(QStringLiteral("T"), 5000.0);
            inv.set(QStringLiteral("AT"), 55000.0);
            inv.execute();
        }
        fb::Statement pay(c, QStringLiteral("INSERT INTO T_NYUKIN (NYUKIN_ID, NYUKIN_DATE, S_ID, KOJI_ID, N_KEI_KOMI, "
                                            "BIKOU, UCHIKIN_FLG) VALUES (:I, CURRENT_DATE, :S, :K, 10000, '振込', :U)"));
        for (int i = 1; i <= 2000; ++i) {
            pay.set(QStringLiteral("I"), fb::formatId(i));
            // Spreads the 2,000 payments evenly, four to an invoice: i = 500, 1000, 1500 and 2000
            // all go to invoice 1, and i = 499 goes to invoice 500.
            pay.set(QStringLiteral("S"), fb::formatId(1 + i % 500));
            pay.set(QStringLiteral("K"), kProject);
            // One payment in four is 内金. As 500 is a multiple of 4, the four payments of an
            // invoice are either all marked or all unmarked.
            pay.set(QStringLiteral("U"), i % 4 == 0 ? QVariant(QStringLiteral("内金")) : QVariant());
            pay.execute();
        }
        fb::Statement ord(c, QStringLiteral("INSERT INTO T_TYUMON (T_ID, T_NO, M_ID, KOJI_ID, HATTYUSAKI_ID, HAKKO_DATE, "
                                            "KOJI_NAME, T_KEI, T_TAX, T_KEI_KOMI, SYAIN_ID, JYOKYO_FLG, T_BIKOU) VALUES "
                                            "(:I, :N, :M, :K, :H, CURRENT_DATE, :W, 20000, 2000, 22000, :S, '発注済', "
                                            "'備考')"));
        for (int i = 1; i <= 1000; ++i) {
            ord.set(QStringLiteral("I"), fb::formatId(i));
            // The first part is the number of the estimate the order belongs to, the same 1 + i %
            // 500 as in M below. i = 1 gives 2-001, and i = 1000 gives 1-1000, as three digits are
            // only the minimum width. Each estimate gets two orders.
            ord.set(QStringLiteral("N"), QStringLiteral("%1-%2").arg(1 + i % 500).arg(i, 3, 10, QLatin1Char('0')));
            ord.set(QStringLiteral("M"), fb::formatId(1 + i % 500));
            ord.set(QStringLiteral("K"), kProject);
            // Stays within the 20 suppliers seeded above, so each of them receives 50 orders.
            ord.set(QStringLiteral("H"), fb::formatId(1 + i % 20));
            ord.set(QStringLiteral("W"), QStringLiteral("工事%1").arg(i));
            ord.set(QStringLiteral("S"), fb::formatId(1 + i % 10));
            ord.execute();
        }
        c.commit();
    }
};

// Built on the first call, which every benchmark makes ahead of its loop, so the seeding is not
// timed.
Bench &bench()
{
    static Bench b;
    return b;
}

// Both fields have to be set before Open() runs. Shared by the two benchmarks that open a project,
// so they open it in the same way.
void open(project::TKojiProject &p)
{
    p.OPEN_KOJI_ID = kProject;
    p.OLD_CD = QStringLiteral("1");
    p.Open();
}

void BM_OpenProject(benchmark::State &state)
{
    Bench &b = bench();
    int rows = 0;
    for (auto _ : state) {
        // A new project object for each iteration, so nothing loaded by the last one is reused.
        // Building and destroying it count towards the time.
        project::TKojiProject p(b.m, &b.lookup);
        open(p);
        // Reset in each iteration, so the counter shows the rows of one opening: 500 + 500 + 2,000
        // + 1,000 = 4,000 for the seeded data.
        rows = 0;
        for (project::ListKind k : {project::ListKind::Estimates, project::ListKind::Invoices,
                                    project::ListKind::Payments, project::ListKind::Orders})
            rows += p.List(k).RecordCount();
    }
    state.counters["rows"] = rows;
}

void BM_OpenWindow(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state) {
        project::TF_koji_sub w(b.m, &b.lookup);
        // The project inside the window is opened first, and the window's own open action runs
        // after it.
        open(w.Project());
        w.A_DATA_OPENExecute();
        // A fixed size keeps the painted area, and with it the painting work, the same in each
        // iteration. grab() renders the widget without showing it on a screen.
        w.resize(1200, 800);
        w.grab();  // the four grids painted
    }
}

void BM_OpenRaw(benchmark::State &state)
{
    Bench &b = bench();
    // The statements the project runs, as it runs them.
    project::TKojiProject p(b.m, &b.lookup);
    QStringList lists;
    for (project::ListKind k : {project::ListKind::Estimates, project::ListKind::Invoices,
                                project::ListKind::Payments, project::ListKind::Orders})
        lists << project::ListStatement(k, p.List(k), project::ListOrder(k, QString()));
    // One map serves all six statements, as each of them selects by the project's id.
    const QVariantMap params{{QStringLiteral("KOJI_ID"), kProject}};
    int rows = 0;
    for (auto _ : state) {
        // The project row is fetched twice, which together with the four lists makes the six
        // statements. This first fetch assigns and the others add, so the count starts afresh each
        // time and includes the project row twice on top of the list rows.
        rows = BenchRawFetch(b.m.SQLC_DB, QStringLiteral("SELECT * FROM T_KOJI WHERE KOJI_ID = :KOJI_ID"), params);
        rows += BenchRawFetch(b.m.SQLC_DB, QStringLiteral("SELECT * FROM T_KOJI WHERE KOJI_ID = :KOJI_ID"), params);
        for (const QString &sql : lists)
            rows += BenchRawFetch(b.m.SQLC_DB, sql, params);
    }
    state.counters["rows"] = rows;
}

}  // namespace

BENCHMARK(BM_OpenProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenWindow)->Unit(benchmark::kMillisecond);

// The window benchmark creates widgets, which need a QApplication, so the runner is given that
// type.
int main(int argc, char **argv) { return RunBenchmarks<QApplication>(argc, argv); }
