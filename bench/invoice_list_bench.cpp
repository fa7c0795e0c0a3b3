// The invoice list on 20,000 invoices and the payment list on 40,000
// payments: opening, a search word and a change of the sort column of each
// list, every row read, each beside a raw fetch of the statement the window
// runs through fb::Statement in the same run (goal: within 1.5 times);
// and the first screen of each list (BM_FirstScreen, the count following it
// from the event loop as "to_count_ms") beside the raw fetch of the same
// first packet (BM_FirstPacketRaw).
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/invoice_list_bench

#include "bench/bench_modules.h"
#include "lists/window/list_window.h"
#include "lists/window/seikyu_list.h"
#include "platform/dataset/dataset.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>

namespace {

constexpr int kInvoices = 20000;
constexpr int kPayments = 40000;

struct Bench : BenchModules {
    Bench()
    {
        buildDataSets();
        fb::Connection &c = m.SQLC_DB;
        c.startTransaction(1);
        fb::Statement syain(c, QStringLiteral("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME) VALUES (:I, :I, :N)"));
        for (int i = 1; i <= 10; ++i) {
            syain.set(QStringLiteral("I"), fb::formatId(i));
            syain.set(QStringLiteral("N"), QStringLiteral("担当%1").arg(i));
            syain.execute();
        }
        const QString names[] = {QStringLiteral("山田工務店"), QStringLiteral("田中建設"), QStringLiteral("佐藤設備"),
                                 QStringLiteral("鈴木塗装"), QStringLiteral("高橋電気")};
        fb::Statement ins(c, QStringLiteral("INSERT INTO T_SEIKYU (S_ID, S_NO, S_DATE, SYAIN_ID, JYOKYO_FLG, CUST_NAME, "
                                            "S_SAKI, KOJI_NAME, KOJI_BASYO, S_KEI_KOMI, NYUKIN, S_BIKOU, UPDATE_DATE) "
                                            "VALUES (:I, :N, :D, :S, :J, :C, :C, :K, :B, :A, :P, :R, :D)"));
        for (int i = 1; i <= kInvoices; ++i) {
            ins.set(QStringLiteral("I"), fb::formatId(i));
            ins.set(QStringLiteral("N"), QStringLiteral("S%1").arg(i, 6, 10, QLatin1Char('0')));
            ins.set(QStringLiteral("D"), QStringLiteral("2026-%1-%2 10:00:00").arg(i % 12 + 1).arg(i % 28 + 1));
            ins.set(QStringLiteral("S"), fb::formatId(i % 10 + 1));
            ins.set(QStringLiteral("J"), i % 3 ? QStringLiteral("請求済") : QStringLiteral("入金済"));
            ins.set(QStringLiteral("C"), names[i % 5] + QString::number(i));
            ins.set(QStringLiteral("K"), QStringLiteral("%1様邸 改修工事").arg(names[(i + 2) % 5]));
            ins.set(QStringLiteral("B"), QStringLiteral("東京都千代田区%1").arg(i % 100));
            const double amount = 100000 + i * 13 % 900000;
            ins.set(QStringLiteral("A"), amount);
            if (i % 4)
                ins.set(QStringLiteral("P"), amount * 0.5);
            else
                ins.setNull(QStringLiteral("P"));
            ins.set(QStringLiteral("R"), QStringLiteral("備考 %1").arg(i));
            ins.execute();
        }
        fb::Statement pay(c, QStringLiteral("INSERT INTO T_NYUKIN (NYUKIN_ID, NYUKIN_DATE, UCHIKIN_FLG, S_ID, "
                                            "N_KEI_KOMI, BIKOU) VALUES (:I, :D, :U, :S, :A, :B)"));
        for (int i = 1; i <= kPayments; ++i) {
            pay.set(QStringLiteral("I"), fb::formatId(i));
            pay.set(QStringLiteral("D"), QStringLiteral("2026-%1-%2").arg(i % 12 + 1).arg(i % 28 + 1));
            if (i % 5)
                pay.setNull(QStringLiteral("U"));
            else
                pay.set(QStringLiteral("U"), QStringLiteral("内金"));
            pay.set(QStringLiteral("S"), fb::formatId((i - 1) / 2 + 1));
            pay.set(QStringLiteral("A"), 10000.0 + i % 500);
            pay.set(QStringLiteral("B"), QStringLiteral("振込 %1").arg(i));
            pay.execute();
        }
        c.commit();
    }
};

Bench &bench()
{
    static Bench instance;
    return instance;
}

enum class Step { Open, Word, Sort };

const lists::ListDescriptor &descriptorOf(int list)
{
    return list == 0 ? lists::SeikyuListDescriptor() : lists::NyukinListDescriptor();
}

// The window's state of a step: a search word or the second sort column;
// else the first start's sort (not the one a window before stored).
void prepare(lists::TListWindow &w, int list, Step step)
{
    w.ORDER_COLUMN = descriptorOf(list).defaultOrderColumn;
    w.SORT_DIRECTION = QStringLiteral("昇順");
    if (step == Step::Word)
        w.CB_WORD->setEditText(QStringLiteral("山田"));
    if (step == Step::Sort) {
        w.ORDER_COLUMN = list == 0 ? QStringLiteral("10") : QStringLiteral("7");  // customer, amount
        w.SORT_DIRECTION = QStringLiteral("降順");
    }
}

// The window's query with every row read.
void BM_Window(benchmark::State &state, int list, Step step)
{
    bench();
    for (auto _ : state) {
        lists::TListWindow w(descriptorOf(list), nullptr);
        prepare(w, list, step);
        w.A_EXECSQLExecute();
        w.ReadAll();
        state.counters["rows"] = w.DataSet()->RecordCount();
        state.PauseTiming();
        w.DataSet()->Close();
        state.ResumeTiming();
    }
}

// The same statement fetched raw.
void BM_Raw(benchmark::State &state, int list, Step step)
{
    Bench &b = bench();
    lists::TListWindow w(descriptorOf(list), nullptr);
    prepare(w, list, step);
    const lists::ListStatement st = w.CurrentStatement();
    for (auto _ : state)
        state.counters["rows"] = BenchRawFetch(b.m.SQLC_DB, st.sql, st.params);
}

// The window's query up to its first screen painted, then on to the count
// shown beside it (the event loop brings it; counter "to_count_ms").
void BM_FirstScreen(benchmark::State &state, int list, Step step)
{
    bench();
    double toCount = 0;
    for (auto _ : state) {
        lists::TListWindow w(descriptorOf(list), nullptr);
        prepare(w, list, step);
        w.resize(1200, 800);
        QElapsedTimer t;
        t.start();
        w.A_EXECSQLExecute();
        benchmark::DoNotOptimize(w.RxDBGrid1->grab());
        state.PauseTiming();
        while (!w.CountKnown())
            QCoreApplication::processEvents();
        toCount = t.nsecsElapsed() / 1e6;
        state.counters["rows"] = w.ListCount();
        w.DataSet()->Close();
        state.ResumeTiming();
    }
    state.counters["to_count_ms"] = toCount;
}

// The raw fetch of the first packet of the same statement.
void BM_FirstPacketRaw(benchmark::State &state, int list, Step step)
{
    Bench &b = bench();
    lists::TListWindow w(descriptorOf(list), nullptr);
    prepare(w, list, step);
    const lists::ListStatement st = w.CurrentStatement();
    const QString packet = st.sql + QStringLiteral(" ROWS 1 TO %1").arg(lists::TListWindow::FirstPacketRows);
    for (auto _ : state)
        state.counters["rows"] = BenchRawFetch(b.m.SQLC_DB, packet, st.params);
}

}  // namespace

BENCHMARK_CAPTURE(BM_FirstScreen, InvoiceOpen, 0, Step::Open)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstPacketRaw, InvoiceOpen, 0, Step::Open)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstScreen, InvoiceWord, 0, Step::Word)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstPacketRaw, InvoiceWord, 0, Step::Word)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstScreen, PaymentOpen, 1, Step::Open)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstPacketRaw, PaymentOpen, 1, Step::Open)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Window, InvoiceOpen, 0, Step::Open)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Raw, InvoiceOpen, 0, Step::Open)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Window, InvoiceWord, 0, Step::Word)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Raw, InvoiceWord, 0, Step::Word)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Window, InvoiceSort, 0, Step::Sort)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Raw, InvoiceSort, 0, Step::Sort)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Window, PaymentOpen, 1, Step::Open)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Raw, PaymentOpen, 1, Step::Open)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Window, PaymentWord, 1, Step::Word)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Raw, PaymentWord, 1, Step::Word)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Window, PaymentSort, 1, Step::Sort)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Raw, PaymentSort, 1, Step::Sort)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return RunBenchmarks<QApplication>(argc, argv); }
