// The materials master window on 20,000 materials in 300 categories (20
// top categories of 14 subcategories each): opening the window (building
// the category tree and the first activation, which lists every material)
// and each query while typing an item name, with the root and with a top
// category focused (its subtree), beside a raw fetch of the same rows
// through fb::Statement.
//
// Goal: each within 2× of its raw fetch.
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/materials_master_bench

#include "bench/bench_modules.h"
#include "masters/buzai.h"
#include "platform/dataset/dataset.h"
#include "platform/tree/tree_view.h"

#include <QApplication>
#include <QComboBox>

namespace {

constexpr int kTop = 20;
constexpr int kSub = 14;
constexpr int kMaterials = 20000;
const char *const kWords[] = {"瓦", "瓦材", "瓦材1", "瓦材12"};

QString kubunId(int n) { return QStringLiteral("8%1").arg(n, 9, 10, QLatin1Char('0')); }
QString linkId(int n) { return QStringLiteral("7%1").arg(n, 9, 10, QLatin1Char('0')); }

struct Bench : BenchModules {
    Bench()
    {
        buildDataSets();
        fb::Connection &c = m.SQLC_DB;
        c.startTransaction(1);
        fb::Statement cat(c, QStringLiteral("INSERT INTO T_B_KUBUN (B_KUBUN_ID, B_LINK_ID, P_B_LINK_ID, NODE_LEVEL, "
                                            "B_KUBUN_CD, B_KUBUN_NAME) VALUES (:ID, :L, :P, :LV, :ID, :N)"));
        const QString rootLink = [&] {
            fb::Statement q(c, QStringLiteral("SELECT B_LINK_ID FROM T_B_KUBUN WHERE NODE_LEVEL = 0"));
            q.open();
            return q.fetch() ? q.asString(0) : QString();
        }();
        int n = 0;
        for (int t = 0; t < kTop; ++t) {
            const int top = ++n;
            cat.set(QStringLiteral("ID"), kubunId(top));
            cat.set(QStringLiteral("L"), linkId(top));
            cat.set(QStringLiteral("P"), rootLink);
            cat.set(QStringLiteral("LV"), QStringLiteral("1"));
            cat.set(QStringLiteral("N"), QStringLiteral("分類%1").arg(top));
            cat.execute();
            for (int s = 0; s < kSub; ++s) {
                ++n;
                cat.set(QStringLiteral("ID"), kubunId(n));
                cat.set(QStringLiteral("L"), linkId(n));
                cat.set(QStringLiteral("P"), linkId(top));
                cat.set(QStringLiteral("LV"), QStringLiteral("2"));
                cat.set(QStringLiteral("N"), QStringLiteral("小分類%1").arg(n));
                cat.execute();
            }
        }
        fb::Statement ins(c, QStringLiteral("INSERT INTO T_BUZAI (BUZAI_ID, BUZAI_CD, B_KUBUN_ID, KOMOKU_NAME, SHIYO, "
                                            "M_SU, Y_SU, TANI, TEIKA, NEBIKI_RITSU, SHIKIRI_RITSU, M_TANKA, Y_TANKA, "
                                            "TEKIYO) VALUES (:ID, :CD, :K, :N, :S, 1, 1, '枚', :T, 80, 60, :M, :Y, :B)"));
        const QString names[] = {QStringLiteral("瓦材"), QStringLiteral("合板"), QStringLiteral("鋼板"),
                                 QStringLiteral("塗料"), QStringLiteral("配管")};
        for (int i = 1; i <= kMaterials; ++i) {
            ins.set(QStringLiteral("ID"), fb::formatId(i));
            ins.set(QStringLiteral("CD"), QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')));
            ins.set(QStringLiteral("K"), kubunId(i % n + 1));
            ins.set(QStringLiteral("N"), names[i % 5] + QString::number(i));
            ins.set(QStringLiteral("S"), QStringLiteral("規格 %1x%2").arg(i % 90).arg(i % 45));
            ins.set(QStringLiteral("T"), QString::number(1000 + i % 900));
            ins.set(QStringLiteral("M"), QString::number(800 + i % 700));
            ins.set(QStringLiteral("Y"), QString::number(600 + i % 500));
            ins.set(QStringLiteral("B"), QStringLiteral("備考 %1").arg(i));
            ins.execute();
        }
        c.commit();
    }
};

Bench &bench()
{
    static Bench instance;
    return instance;
}

// Every row and column of a statement, read as the dataset would.
int rawFetch(fb::Connection &c, const QString &sql, const QVariantMap &params)
{
    fb::Statement q(c, sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.set(it.key(), it.value().toString());
    q.open();
    int rows = 0;
    const int cols = static_cast<int>(q.columns().size());
    while (q.fetch()) {
        for (int i = 0; i < cols; ++i)
            benchmark::DoNotOptimize(q.asString(i));
        ++rows;
    }
    return rows;
}

QString listSql(const masters::TF_buzai &w, QVariantMap *params)
{
    const masters::SearchStatement st = w.BuzaiStatement();
    *params = st.params;
    return st.sql + QStringLiteral("ORDER BY ") + w.ORDER_COLUMN;
}

void BM_OpenWindow(benchmark::State &state)
{
    bench();
    for (auto _ : state) {
        masters::TF_buzai w(nullptr);
        w.OPEN_FLG = true;  // as after its show: the first activation lists everything
        w.Activated();
        if (w.DataSet()->RecordCount() != kMaterials)
            state.SkipWithError("wrong count");
    }
}

void BM_OpenRaw(benchmark::State &state)
{
    Bench &b = bench();
    masters::TF_buzai w(nullptr);
    QVariantMap params;
    const QString sql = listSql(w, &params);
    for (auto _ : state) {
        rawFetch(b.m.SQLC_DB, QStringLiteral("SELECT * FROM T_B_KUBUN ORDER BY NODE_LEVEL, P_B_LINK_ID, B_KUBUN_CD"), {});
        if (rawFetch(b.m.SQLC_DB, sql, params) != kMaterials)
            state.SkipWithError("wrong count");
    }
}

// arg 0: the root focused; 1: the first top category (its subtree).
void focusFor(masters::TF_buzai &w, const benchmark::State &state)
{
    w.VST->FocusKey(state.range(0) ? kubunId(1) : masters::kRootBKubunId);
    w.VST->FlushChange();
}

void BM_TypeItemName(benchmark::State &state)
{
    bench();
    masters::TF_buzai w(nullptr);
    w.OPEN_FLG = true;
    w.Activated();
    focusFor(w, state);
    for (auto _ : state)
        for (const char *word : kWords) {
            w.E_KOMOKU_NAME->setEditText(QString::fromUtf8(word));
            w.A_ALLExecute();
        }
    state.counters["found"] = w.DataSet()->RecordCount();
}

void BM_TypeItemNameRaw(benchmark::State &state)
{
    Bench &b = bench();
    masters::TF_buzai w(nullptr);
    focusFor(w, state);
    std::vector<std::pair<QString, QVariantMap>> queries;
    for (const char *word : kWords) {
        w.E_KOMOKU_NAME->setEditText(QString::fromUtf8(word));
        QVariantMap params;
        const QString sql = listSql(w, &params);
        queries.emplace_back(sql, params);
    }
    for (auto _ : state)
        for (const auto &[sql, params] : queries)
            rawFetch(b.m.SQLC_DB, sql, params);
}

}  // namespace

BENCHMARK(BM_OpenWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeItemName)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeItemNameRaw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return RunBenchmarks<QApplication>(argc, argv); }
