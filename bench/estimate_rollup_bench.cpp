// One quantity change on an estimate of about 10,000 lines in 4 levels: the
// full event chain of the line (amount, copied quantity, post) and the
// roll-up through the three levels above it into the header sums.
//
// Every parent has nine ordinary lines, a subtotal line and an expense line
// ("経費(階層)"); the top level has ten ordinary lines and a total line
// besides. Parents take their children's sum as unit price. The lines
// dataset is filtered to the page of the changed line, as the editor shows
// it. Each iteration types a different quantity on the last leaf, so the leaf
// and every ancestor really change.
//
// Goal: under 5 ms per change.
//
// Run: build/bench/estimate_rollup_bench

#include "data/modules/catalogue.h"
#include "data/schema/database_files.h"
#include "data/modules/dm_db_list.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "data/rules/estimate/mitsumori_editor.h"
#include "platform/dataset/dataset.h"
#include "platform/db/fbdb.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include "bench/bench_modules.h"

#include <benchmark/benchmark.h>

namespace {

class BenchEditor : public IMitsumoriEditor {
public:
    TMitsumoriTree &VST() override { return tree; }
    QString M_Y_INPUT_ORDER() const override { return QStringLiteral("見積→実行"); }
    bool ON_INSERT_FLG() const override { return false; }
    bool DataSetFilter(PVirtualNode) override { return true; }
    void A_SV_POINT() override {}
    void A_ACTION_CONTROL() override {}
    void M_KAI_P_ROW_SET() override {}
    void FocusGridsAfterInsert() override {}
    TMitsumoriTree tree;
};

struct Bench : BenchModules {
    BenchEditor editor;
    int lines = 0;
    QString leafId, leafParent;

    Bench()
    {
        buildDataSets();

        BenchEstimate estimate(m.SQLC_DB, QStringLiteral("0000000001"));
        lines = estimate.lines;
        leafId = estimate.leafId;
        leafParent = estimate.leafParent;

        for (ds::ClientDataSet *d : {m.CDS_MITSUMORI, m.CDS_MITSUMORI_SUB}) {
            d->Params()[QStringLiteral("M_ID")] = QStringLiteral("0000000001");
            d->Open(m.SQLC_DB);
        }
        TDM_db_m::Mitsumori_TreeBuild(editor.tree, *m.CDS_MITSUMORI_SUB);
        F_mitsumori_sub = &editor;
        m.CHANGE_POST_FLG = true;
        // Bring every parent and summary line up to date, page by page.
        TMitsumoriTree &t = editor.tree;
        for (PVirtualNode n = t.First(); n != tree::NoNode; n = t.Next(n))
            if (t.Level(n) == 3 && t.PrevSibling(n) == tree::NoNode)
                m.CalcMitsumoriSumKin(n);

        ds::ClientDataSet &sub = *m.CDS_MITSUMORI_SUB;
        sub.SetFilter(QStringLiteral("P_M_LINK_ID = '%1'").arg(leafParent));
        sub.SetFiltered(true);
        sub.Locate(QStringLiteral("M_SUB_ID"), leafId);
        editor.tree.FocusedNode = editor.tree.Find(leafId);
        sub.Edit();
    }

};

Bench &bench()
{
    static Bench instance;
    return instance;
}

void BM_QuantityChangeWithRollUp(benchmark::State &state)
{
    Bench &b = bench();
    ds::Field &su = b.m.CDS_MITSUMORI_SUB->FieldByName(QStringLiteral("M_SU"));
    ds::Field &ySu = b.m.CDS_MITSUMORI_SUB->FieldByName(QStringLiteral("Y_SU"));
    int q = 10;
    for (auto _ : state) {
        state.PauseTiming();
        ySu.Clear();  // so that the quantity is copied again
        state.ResumeTiming();
        su.SetAsMoney(Money::fromInt(q));
        q = q == 10 ? 11 : 10;
    }
    state.counters["lines"] = b.lines;
    state.counters["header_sum"] =
        b.m.CDS_MITSUMORI->FieldByName(QStringLiteral("M_SUM_UCHIWAKE")).AsFloat();
}
BENCHMARK(BM_QuantityChangeWithRollUp)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarks(argc, argv);
    F_mitsumori_sub = nullptr;
    return rc;
}
