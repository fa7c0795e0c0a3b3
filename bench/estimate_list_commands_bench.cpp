// The estimate list's "新規" and "編集" up to the editor's first painted
// page, on a list of 20,000 estimates; "編集" on an estimate of 1,000
// lines. Beside each, the editor's own opening (TF_mitsumori_sub::RunModal
// with the same request) up to the same paint, measured in the same run:
// the difference is what the list adds (reservation, lock test, acting set).
// The editor is cancelled after its first paint; that is not timed.
//
// Goal: the list adds under 100 ms.
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/estimate_list_commands_bench

#include "bench/bench_modules.h"
#include "app/settings/main_settings.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "lists/commands/estimate_commands.h"
#include "lists/window/list_window.h"
#include "platform/dataset/dataset.h"
#include "platform/os/registry.h"
#include "platform/ui/message_box.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <optional>

namespace {

constexpr int kEstimates = 20000;
const QString kBigId = fb::formatId(kEstimates);  // the estimate of 1,000 lines

struct Bench : BenchModules {
    std::unique_ptr<lists::TListWindow> list;
    Bench()
    {
        os::Registry::SetRootFolder(dir.path());
        {
            os::Registry reg;
            reg.OpenKey(QStringLiteral("\\Kankyo"), true);
            reg.WriteString(QStringLiteral("AUTO_SAVE_INI"), QStringLiteral("True"));
            reg.WriteString(QStringLiteral("VIEW_COLUMN_INI"), QStringLiteral("True"));
        }
        settings::Current().AUTO_SAVE_FLG = QStringLiteral("しない");
        MessageBox::setAnswerer([](const MessageBox::Request &) { return MessageBox::Result::No; });
        buildDataSets();
        lookup.Master_Open();
        fb::Connection &c = m.SQLC_DB;
        c.execute(QStringLiteral("ALTER SEQUENCE GEN_M_ID RESTART WITH 1000000"));
        c.startTransaction(1);
        {
            fb::Statement ins(c, QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, M_DATE, CUST_NAME, KOJI_NAME, "
                                                "M_KEI, M_KEI_KOMI, TAX_HASU, KEI_HASU) VALUES (:I, :N, :D, :C, :K, "
                                                ":M, :M, '切捨て', '切捨て')"));
            for (int i = 1; i <= kEstimates; ++i) {
                ins.set(QStringLiteral("I"), fb::formatId(i));
                ins.set(QStringLiteral("N"), QStringLiteral("M%1").arg(i, 6, 10, QLatin1Char('0')));
                ins.set(QStringLiteral("D"), QStringLiteral("2026-%1-%2 10:00:00").arg(i % 12 + 1).arg(i % 28 + 1));
                ins.set(QStringLiteral("C"), QStringLiteral("顧客%1").arg(i));
                ins.set(QStringLiteral("K"), QStringLiteral("工事%1").arg(i));
                ins.set(QStringLiteral("M"), 100000.0 + i);
                ins.execute();
            }
            // 10 top lines of 99 lines each.
            fb::Statement line(c, QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, "
                                                 "NODE_LEVEL, CHILD_COUNT, KOMOKU_NAME, M_SU, M_TANKA, M_KEI, "
                                                 "TENKI_KUBUN) VALUES (:ID, :M, :ID, :P, :LV, :CC, :NAME, :SU, :T, "
                                                 ":K, :TENKI)"));
            int next = 5000001;
            for (int top = 0; top < 10; ++top) {
                const QString parent = fb::formatId(next++);
                auto put = [&](const QString &id, const QString &p, int lv, int cc, double tanka) {
                    line.set(QStringLiteral("ID"), id);
                    line.set(QStringLiteral("M"), kBigId);
                    line.set(QStringLiteral("P"), p);
                    line.set(QStringLiteral("LV"), lv);
                    line.set(QStringLiteral("CC"), cc);
                    line.set(QStringLiteral("NAME"), QStringLiteral("項目 %1").arg(id));
                    line.set(QStringLiteral("SU"), 1);
                    line.set(QStringLiteral("T"), tanka);
                    line.set(QStringLiteral("K"), tanka);
                    line.set(QStringLiteral("TENKI"), cc ? QVariant(QStringLiteral("単価")) : QVariant());
                    line.execute();
                };
                put(parent, TDM_db_m::NO_ID, 0, 99, 99 * 1000.0);
                for (int i = 0; i < 99; ++i)
                    put(fb::formatId(next++), parent, 1, 0, 1000.0);
            }
        }
        c.commit();
        list = std::make_unique<lists::TListWindow>(lists::EstimateListDescriptor(), nullptr);
        list->resize(1200, 800);
        list->A_EXECSQLExecute();
    }
};

lists::ListWindowParts registered()
{
    lists::ListWindowParts parts;
    parts.commands = &lists::AddEstimateListCommands;
    return parts;
}

template <class Open>
double untilFirstPaint(Open open);

Bench &bench()
{
    static Bench instance;
    static const bool warm = [] {
        // One showing first, so that no figure carries the first window's
        // one-time costs (fonts, styles).
        TF_mitsumori_sub::OpenRequest req;
        req.OPEN_M_ID = kBigId;
        untilFirstPaint([&] { TF_mitsumori_sub::RunModal(instance.list.get(), instance.m, instance.lookup, req); });
        return true;
    }();
    (void)warm;
    return instance;
}

// Runs `open` and returns the seconds until the editor it shows has painted
// its first page; the editor is then cancelled.
template <class Open>
double untilFirstPaint(Open open)
{
    QElapsedTimer clock;
    std::optional<qint64> painted;
    struct Filter : QObject {
        std::function<void()> onPaint;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint && onPaint)
                onPaint();
            return false;
        }
    } filter;
    TF_mitsumori_sub::OnCreated = [&](TF_mitsumori_sub &e) {
        filter.onPaint = [&] {
            if (painted)
                return;
            painted = clock.nsecsElapsed();
            QTimer::singleShot(0, &e, [&e] { e.CANCEL_SUB(); });
        };
        e.installEventFilter(&filter);
        e.resize(1200, 800);
    };
    clock.start();
    open();
    TF_mitsumori_sub::OnCreated = {};
    return painted ? double(*painted) / 1e9 : 0;
}

// Each iteration opens through the list and through RunModal in turn, so
// that both figures see the same load of the machine; the iteration's time
// is the list's, the editor's own and the difference are counters (ms).
void report(benchmark::State &state, double list, double editor, int n)
{
    state.counters["editor_ms"] = editor * 1000 / n;
    state.counters["list_ms"] = list * 1000 / n;
    state.counters["added_ms"] = (list - editor) * 1000 / n;
}

void BM_NewToFirstPaint(benchmark::State &state)
{
    Bench &b = bench();
    lists::TEstimateListCommands *cmd = lists::EstimateListCommands(*b.list);
    TF_mitsumori_sub::OpenRequest req;
    req.isNew = true;
    double list = 0, editor = 0;
    int n = 0;
    for (auto _ : state) {
        const double l = untilFirstPaint([&] { cmd->A_INSERTExecute(); });
        editor += untilFirstPaint([&] { TF_mitsumori_sub::RunModal(b.list.get(), b.m, b.lookup, req); });
        list += l;
        ++n;
        state.SetIterationTime(l);
    }
    report(state, list, editor, n);
}

void BM_EditBigToFirstPaint(benchmark::State &state)
{
    Bench &b = bench();
    lists::TEstimateListCommands *cmd = lists::EstimateListCommands(*b.list);
    TF_mitsumori_sub::OpenRequest req;
    req.OPEN_M_ID = kBigId;
    double list = 0, editor = 0;
    int n = 0;
    for (auto _ : state) {
        b.list->DataSet()->Locate(QStringLiteral("M_ID"), kBigId);
        const double l = untilFirstPaint([&] { cmd->A_LOADExecute(); });
        editor += untilFirstPaint([&] { TF_mitsumori_sub::RunModal(b.list.get(), b.m, b.lookup, req); });
        list += l;
        ++n;
        state.SetIterationTime(l);
    }
    state.counters["lines"] = 1000;
    report(state, list, editor, n);
}

}  // namespace

BENCHMARK(BM_NewToFirstPaint)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BM_EditBigToFirstPaint)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

int main(int argc, char **argv)
{
    lists::TListWindow::RegisterParts(QStringLiteral("TF_mitsumori"), registered());
    const int rc = RunBenchmarks<QApplication>(argc, argv);
    F_mitsumori_sub = nullptr;
    return rc;
}
