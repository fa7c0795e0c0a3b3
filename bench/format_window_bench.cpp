// The report-format window on 2,000 formats: its first showing (made,
// shown, the first activation's query, the grid painted) beside a raw
// fetch of its list statement; and the template folder change over all of
// them (every row repointed, one transaction) beside 2,000 prepared
// UPDATEs of the two paths in one transaction, and beside the same
// UPDATEs matching each row on every column as the window's save does.
//
// Goal: within 2× of each baseline.
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/format_window_bench

#include "app/grid/multi_title_grid.h"
#include "bench/bench_modules.h"
#include "masters/format_window.h"
#include "platform/dataset/dataset.h"
#include "platform/prompt/message_box.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

namespace {

constexpr int kFormats = 2000;

struct Bench : BenchModules {
    QTemporaryDir folders;
    QString folderA, folderB;

    Bench()
    {
        buildDataSets();
        m.TEMPLATE_PATH_CHK_FLG = QStringLiteral("True");
        folderA = folders.filePath(QStringLiteral("a"));
        folderB = folders.filePath(QStringLiteral("b"));
        for (const QString &f : {folderA, folderB}) {
            QDir().mkpath(f);
            for (int i = 1; i <= kFormats; ++i)
                for (const char *stem : {"mitsumori_", "betto_"}) {
                    QFile book(f + u'/' + QLatin1String(stem) + QString::number(i) + QStringLiteral(".xlsx"));
                    book.open(QIODevice::WriteOnly);
                }
        }
        fb::Connection &c = m.SQLC_DB;
        c.startTransaction(1);
        c.execute(QStringLiteral("DELETE FROM T_FORMAT"));  // the shipped ones
        fb::Statement ins(c, QStringLiteral(
                                 "INSERT INTO T_FORMAT (FORMAT_ID, FORMAT_CD, FORMAT_NAME, FORMAT_KUBUN, XLS_PATH1, "
                                 "XLS_PATH2, FUNC_FLG, RECORD_SU1, RECORD_SU2, SU_FORMAT, TANKA_FORMAT, "
                                 "SU_DECIMAL_FORMAT, TANKA_DECIMAL_FORMAT) VALUES (:ID, :CD, :N, :K, :P1, :P2, '○', "
                                 "30, 30, '#,###', '#,###', '#,##0.####', '#,##0.##')"));
        const QString kinds[] = {QStringLiteral("見積書"), QStringLiteral("請求書"), QStringLiteral("注文書"),
                                 QStringLiteral("注文請書")};
        for (int i = 1; i <= kFormats; ++i) {
            ins.set(QStringLiteral("ID"), fb::formatId(1000 + i));
            ins.set(QStringLiteral("CD"), QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')));
            ins.set(QStringLiteral("N"), QStringLiteral("書式 %1 （得意先別）").arg(i));
            ins.set(QStringLiteral("K"), kinds[i % 4]);
            ins.set(QStringLiteral("P1"), QStringLiteral("C:\\Users\\office\\Documents\\excel\\mitsumori_%1.xlsx").arg(i));
            ins.set(QStringLiteral("P2"), QStringLiteral("C:\\Users\\office\\Documents\\excel\\betto_%1.xlsx").arg(i));
            ins.execute();
        }
        c.commit();
        // The count question is answered No: the budget template stays.
        MessageBox::setAnswerer([](const MessageBox::Request &) { return MessageBox::Result::No; });
    }
};

Bench &bench()
{
    static Bench instance;
    return instance;
}

void BM_WindowFirstShown(benchmark::State &state)
{
    bench();
    for (auto _ : state) {
        masters::TF_format w(nullptr);
        w.show();
        w.Activated();
        w.RxDBGrid1->viewport()->repaint();
        if (w.RxDBGrid1->model()->rowCount() != kFormats)
            state.SkipWithError("wrong count");
    }
}

void BM_RawListFetch(benchmark::State &state)
{
    Bench &b = bench();
    const QString sql = QStringLiteral("SELECT * FROM T_FORMAT ORDER BY FORMAT_KUBUN, FORMAT_CD");
    for (auto _ : state)
        if (BenchRawFetch(b.m.SQLC_DB, sql, {}) != kFormats)
            state.SkipWithError("wrong count");
}

void BM_FolderChange(benchmark::State &state)
{
    Bench &b = bench();
    masters::TF_format w(nullptr);
    w.show();
    w.Activated();
    bool toA = true;
    for (auto _ : state) {
        if (!w.TEMPLATE_FOLDER_CHANGE(toA ? b.folderA : b.folderB))
            state.SkipWithError("not stored");
        toA = !toA;
    }
}

void BM_RawUpdates(benchmark::State &state)
{
    Bench &b = bench();
    fb::Connection &c = b.m.SQLC_DB;
    bool toA = true;
    for (auto _ : state) {
        const QString folder = toA ? b.folderA : b.folderB;
        c.startTransaction(1);
        fb::Statement up(c, QStringLiteral("UPDATE T_FORMAT SET XLS_PATH1 = :P1, XLS_PATH2 = :P2 WHERE FORMAT_ID = :ID"));
        for (int i = 1; i <= kFormats; ++i) {
            up.set(QStringLiteral("P1"), folder + QStringLiteral("/mitsumori_%1.xlsx").arg(i));
            up.set(QStringLiteral("P2"), folder + QStringLiteral("/betto_%1.xlsx").arg(i));
            up.set(QStringLiteral("ID"), fb::formatId(1000 + i));
            up.execute();
        }
        c.commit();
        toA = !toA;
    }
}

// The same 2,000 updates as the window's save makes them: each row matched
// on every column's old value (another workstation's change to any column
// refuses the change), one prepared statement per shape of NULL columns,
// one transaction, the rows in the list's order. The rows are read before
// the clock starts.
double rawUpdatesMatchingEveryColumn(fb::Connection &c, const QString &folder)
{
    QStringList columns;
    std::vector<QVariantList> rows;
    {
        fb::Statement q(c, QStringLiteral("SELECT * FROM T_FORMAT ORDER BY FORMAT_KUBUN, FORMAT_CD"));
        q.open();
        for (const auto &col : q.columns())
            columns << col.name;
        while (q.fetch()) {
            QVariantList values;
            for (int i = 0; i < columns.size(); ++i)
                values << (q.isNull(i) ? QVariant() : q.value(i));
            rows.push_back(std::move(values));
        }
    }
    const auto p1 = columns.indexOf(QStringLiteral("XLS_PATH1")), p2 = columns.indexOf(QStringLiteral("XLS_PATH2"));
    const auto name = [](const QString &path) {
        return path.mid(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
    };
    QElapsedTimer timer;
    timer.start();
    c.startTransaction(1);
    QHash<QString, std::shared_ptr<fb::Statement>> prepared;
    for (const QVariantList &o : rows) {
        QStringList where;
        for (int i = 0; i < columns.size(); ++i)
            where << (o.at(i).isNull() ? columns.at(i) + QStringLiteral(" IS NULL")
                                       : columns.at(i) + QStringLiteral(" = :W") + QString::number(i));
        const QString sql = QStringLiteral("UPDATE T_FORMAT SET XLS_PATH1 = :P1, XLS_PATH2 = :P2 WHERE ") +
                            where.join(QStringLiteral(" AND "));
        auto &st = prepared[sql];
        if (!st)
            st = std::make_shared<fb::Statement>(c, sql);
        st->clearParams();
        st->set(QStringLiteral("P1"), folder + u'/' + name(o.at(p1).toString()));
        st->set(QStringLiteral("P2"), folder + u'/' + name(o.at(p2).toString()));
        for (int i = 0; i < columns.size(); ++i)
            if (!o.at(i).isNull())
                st->set(QStringLiteral("W") + QString::number(i), o.at(i));
        if (st->execute() != 1)
            qFatal("a row was not matched");
    }
    c.commit();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// The window's folder change and the floor above in turns within one
// iteration, since the engine's cost of updating the same rows again grows
// and shrinks with the record versions left behind: the window moves the
// paths into one folder, the bare updates back into the other, and the
// window's list is read again untimed. The counters are each one's
// milliseconds; the time is the window's.
void BM_FolderChangeBesideUpdatesMatchingEveryColumn(benchmark::State &state)
{
    Bench &b = bench();
    masters::TF_format w(nullptr);
    w.show();
    w.Activated();
    double window = 0, raw = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (!w.TEMPLATE_FOLDER_CHANGE(b.folderA))
            state.SkipWithError("not stored");
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1e3);
        window += ms;
        raw += rawUpdatesMatchingEveryColumn(b.m.SQLC_DB, b.folderB);
        w.A_ALLExecute();
    }
    state.counters["window_ms"] = benchmark::Counter(window, benchmark::Counter::kAvgIterations);
    state.counters["bare_ms"] = benchmark::Counter(raw, benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(BM_WindowFirstShown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawListFetch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FolderChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawUpdates)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FolderChangeBesideUpdatesMatchingEveryColumn)->Unit(benchmark::kMillisecond)->UseManualTime();

int main(int argc, char **argv) { return RunBenchmarks<QApplication>(argc, argv); }
