// The supplier summary of the execution budget on the estimate of 10,023
// lines whose leaves are planned for 500 suppliers: both views (the totals
// per supplier and the breakdown of every supplier's lines grouped by item)
// built from the loaded budget, beside the floor: one bare walk of the
// budget tree summing the same fields per supplier.
//
// Goal: both views under 200 ms.
//
// Run: build/bench/supplier_summary_bench (offscreen)

#include "bench/bench_modules.h"
#include "editors/purchasing/yosan_model.h"
#include "editors/purchasing/yosan_syukei_model.h"
#include "platform/dataset/dataset.h"
#include "platform/os/registry.h"
#include "platform/ui/message_box.h"

#include <QApplication>
#include <QHash>

#include <array>

namespace {

const QString kEst = QStringLiteral("0000000001");
constexpr int kSuppliers = 500;
const QDate kDate(2024, 12, 31);

struct Bench : BenchModules {
    int lines = 0;
    TYosanModel model{m};
    Bench()
    {
        os::Registry::SetRootFolder(dir.path());
        buildDataSets();
        MessageBox::setAnswerer([](const MessageBox::Request &) { return MessageBox::Result::Ok; });
        BenchEstimate estimate(m.SQLC_DB, kEst);
        lines = estimate.lines;
        m.SQLC_DB.startTransaction(1);
        fb::Statement sup(m.SQLC_DB, QStringLiteral("INSERT INTO T_HATTYUSAKI (HATTYUSAKI_ID, HATTYUSAKI_CD, "
                                                    "HATTYUSAKI_NAME) VALUES (:I, :C, :N)"));
        for (int s = 0; s < kSuppliers; ++s) {
            sup.set(QStringLiteral("I"), QStringLiteral("S%1").arg(s));
            sup.set(QStringLiteral("C"), QStringLiteral("%1").arg(kSuppliers - s, 4, 10, QLatin1Char('0')));
            sup.set(QStringLiteral("N"), QStringLiteral("発注先%1").arg(s));
            sup.execute();
        }
        fb::Statement plan(m.SQLC_DB, QStringLiteral("UPDATE T_MITSUMORI_SUB SET HATTYUSAKI_ID = 'S' || "
                                                     "MOD(CAST(M_SUB_ID AS BIGINT), 500) WHERE M_ID = :M"));
        plan.set(QStringLiteral("M"), kEst);
        plan.execute();
        m.SQLC_DB.commit();
        lookup.Master_Open();
        model.Load(kEst, kDate);
    }
};

Bench &bench()
{
    static Bench b;
    return b;
}

void BM_SupplierSummaryBothViews(benchmark::State &state)
{
    Bench &b = bench();
    TYosanSyukeiModel summary(b.model, *b.m.CDS_YOSAN_SYUKEI);
    for (auto _ : state) {
        summary.A_GOKEI();
        summary.A_MAKE_VST();
        benchmark::DoNotOptimize(summary.VST().Count());
    }
    state.counters["lines"] = b.lines;
    state.counters["rows"] = b.m.CDS_YOSAN_SYUKEI->RecordCount();
    state.counters["groups"] = summary.VST().ChildCount(tree::NoNode);
}
BENCHMARK(BM_SupplierSummaryBothViews)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the budget tree walked once, its leaves' four amounts summed per supplier.
void BM_BareWalkOfTheBudgetTree(benchmark::State &state)
{
    Bench &b = bench();
    const tree::Tree<TJikkoTreeData> &t = b.model.VST();
    for (auto _ : state) {
        QHash<QString, std::array<Money, 4>> sums;
        for (tree::NodeId n = t.First(); n != tree::NoNode; n = t.Next(n)) {
            if (t.HasChildren(n) || t.Data(n).IsClosingLine())
                continue;
            const TJikkoTreeData &r = t.Data(n);
            std::array<Money, 4> &s = sums[r.R_TYUMON_HATTYUSAKI_ID.isEmpty() ? r.R_HATTYUSAKI_ID
                                                                              : r.R_TYUMON_HATTYUSAKI_ID];
            s[0] += r.R_M_KEI;
            s[1] += r.R_Y_KEI;
            s[2] += r.R_T_KEI;
            s[3] += r.R_YOSAN_ZAN;
        }
        benchmark::DoNotOptimize(sums.size());
    }
}
BENCHMARK(BM_BareWalkOfTheBudgetTree)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
