// The program's start as the user meets it: the program started as a new
// process (start-up probe: main.cpp's steps and start::RunProgram, on a
// business database through the server) up to the main window's first paint
// and up to the first window on it (the estimate list of the start-up
// action "見積書"; the start-up choice's dialog on a fresh settings store).
// Beside it in the same run, the floor: a bare Qt program showing a main
// window, and the bare connection to the two databases. Goal: the first
// window under 2 s.

#include "bench/bench_main.h"
#include "data/schema/database_files.h"
#include "platform/db/fbdb.h"
#include "platform/os/registry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <ctime>

#include <benchmark/benchmark.h>

namespace {

qint64 monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

QString password()
{
    const QByteArray env = qgetenv("QV_DB_PASSWORD");
    return env.isEmpty() ? QStringLiteral("masterkey") : QString::fromUtf8(env);
}

struct Home {
    QTemporaryDir home;
    QString data, zip;
    Home()
    {
        // made by the embedded engine, then copied where the server reaches them
        const QString made = home.filePath(QStringLiteral("made"));
        const QString error = DatabaseFiles::CreateDatabasesInFolder(made);
        if (!error.isEmpty())
            qFatal("%s", qPrintable(error));
        seed(made + QStringLiteral("/DATA.FDB"));
        const QString served = home.filePath(QStringLiteral("db"));
        QDir().mkpath(served);
        QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther |
                                               QFile::ExeGroup);
        QFile::setPermissions(served, QFile::Permissions(0x7777));
        data = served + QStringLiteral("/DATA.FDB");
        zip = served + QStringLiteral("/ZIP.FDB");
        for (const auto &[from, to] : {std::pair{made + QStringLiteral("/DATA.FDB"), data},
                                       std::pair{made + QStringLiteral("/ZIP.FDB"), zip}}) {
            QFile::copy(from, to);
            QFile::setPermissions(to, QFile::Permissions(0x6666));
        }
    }
    // An office's years of work: 20,000 estimates of 10 lines each (200,000
    // lines) and 20,000 invoices, so that whatever the start reads or walks
    // in them shows.
    static void seed(const QString &path)
    {
        fb::Connection c;
        fb::ConnectParams p;
        p.database = path;
        c.connect(p);
        c.startTransaction(1);
        fb::Statement head(c, QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, M_DATE, KOJI_NAME) "
                                             "VALUES (:ID, :NO, DATEADD(:D DAY TO DATE '2020-01-01'), :NAME)"));
        fb::Statement bill(c, QStringLiteral("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_NAME) VALUES (:ID, :NO, :NAME)"));
        fb::Statement line(c, QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, "
                                             "NODE_LEVEL, KOMOKU_NAME, SHIYO, TANI, M_SU, M_TANKA, M_KEI) VALUES "
                                             "(:ID, :M_ID, :ID, '0000000000', 0, :NAME, :SHIYO, '本', 1, 100, 100)"));
        int id = 1;
        for (int e = 1; e <= 20000; ++e) {
            const QString mId = fb::formatId(e);
            head.set(QStringLiteral("ID"), mId);
            head.set(QStringLiteral("NO"), QStringLiteral("E-%1").arg(e));
            head.set(QStringLiteral("D"), e % 2000);
            head.set(QStringLiteral("NAME"), QStringLiteral("工事 %1").arg(e));
            head.execute();
            bill.set(QStringLiteral("ID"), mId);
            bill.set(QStringLiteral("NO"), QStringLiteral("S-%1").arg(e));
            bill.set(QStringLiteral("NAME"), QStringLiteral("工事 %1").arg(e));
            bill.execute();
            for (int i = 0; i < 10; ++i, ++id) {
                line.set(QStringLiteral("ID"), fb::formatId(1000000 + id));
                line.set(QStringLiteral("M_ID"), mId);
                line.set(QStringLiteral("NAME"), QStringLiteral("項目 %1-%2").arg(e % 997).arg(i));
                line.set(QStringLiteral("SHIYO"), QStringLiteral("W%1").arg(i));
                line.execute();
            }
        }
        c.commit();
        c.disconnect();
    }
    // The settings of an installed program pointed at the databases; the
    // start-up action `kido` (empty: the start-up choice is asked).
    void settings(const QString &kido)
    {
        QFile::remove(home.filePath(QStringLiteral("config")));
        QDir(home.filePath(QStringLiteral("config"))).removeRecursively();
        os::Registry::SetRootFolder(home.filePath(QStringLiteral("config")));
        os::Registry reg;
        reg.OpenKey(QStringLiteral("\\Path"), true);
        reg.WriteString(QStringLiteral("DBPath"), data);
        reg.WriteString(QStringLiteral("DB_PASSWORD"), password());
        reg.WriteString(QStringLiteral("ZIPPath"), zip);
        reg.CloseKey();
        reg.OpenKey(QStringLiteral("\\Kankyo"), true);
        reg.WriteString(QStringLiteral("Server"), QStringLiteral("True"));
        reg.WriteString(QStringLiteral("AutoBackUp"), QStringLiteral("False"));
        if (!kido.isEmpty())
            reg.WriteString(QStringLiteral("KIDO_ACTION"), kido);
        reg.CloseKey();
    }
    // Starts `program` and reads its milestones; ms from the start to each.
    QMap<QString, double> run(const QString &program, const QString &until = {})
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QV_PDF_WARM_START"), QStringLiteral("0"));
        if (!until.isEmpty())
            env.insert(QStringLiteral("QV_PROBE_UNTIL"), until);
        p.setProcessEnvironment(env);
        const qint64 t0 = monotonicNs();
        p.start(program, {});
        p.waitForFinished(60000);
        QMap<QString, double> at;
        for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() == 2)
                at[QString::fromLatin1(f[0])] = double(f[1].toLongLong() - t0) / 1e6;
        }
        return at;
    }
};

Home &home()
{
    static Home h;
    return h;
}

void report(benchmark::State &state, const QMap<QString, double> &sum, int n)
{
    for (auto it = sum.begin(); it != sum.end(); ++it)
        state.counters[it.key().toStdString() + " ms"] = it.value() / n;
}

// The program to its first window; the lines the probe printed averaged.
// `freshEachTime`: every start on a new settings store (the first start of
// a workstation: the templates' paths repointed, the start-up choice asked).
void startTo(benchmark::State &state, const QString &kido, const QString &until, bool freshEachTime = false)
{
    home().settings(kido);
    QMap<QString, double> sum;
    int n = 0;
    for (auto _ : state) {
        if (freshEachTime && n > 0)
            home().settings(kido);
        const QMap<QString, double> at = home().run(QStringLiteral(QV_STARTUP_PROBE), until);
        if (!at.contains(until.isEmpty() ? QStringLiteral("first-window") : until)) {
            state.SkipWithError("the probe did not reach its window");
            return;
        }
        for (auto it = at.begin(); it != at.end(); ++it)
            sum[it.key()] += it.value();
        ++n;
        state.SetIterationTime((until.isEmpty() ? at.value(QStringLiteral("first-window")) : at.value(until)) / 1000);
    }
    report(state, sum, n);
}

void BM_StartToMainWindow(benchmark::State &state)
{
    startTo(state, QStringLiteral("なし"), QStringLiteral("main-window"));
}

void BM_StartToEstimateList(benchmark::State &state)
{
    startTo(state, QStringLiteral("見積書"), {});
}

void BM_FreshStartToStartupChoice(benchmark::State &state)
{
    startTo(state, {}, {}, true);
}

// The floor: a bare Qt main window as a new process, and the connection to
// both databases through the server.
void BM_FloorBareWindow(benchmark::State &state)
{
    QMap<QString, double> sum;
    int n = 0;
    for (auto _ : state) {
        const QMap<QString, double> at = home().run(QStringLiteral(QV_STARTUP_FLOOR_PROBE));
        sum[QStringLiteral("main-window")] += at.value(QStringLiteral("main-window"));
        ++n;
        state.SetIterationTime(at.value(QStringLiteral("main-window")) / 1000);
    }
    report(state, sum, n);
}

void BM_FloorConnectBoth(benchmark::State &state)
{
    for (auto _ : state) {
        for (const QString &path : {home().data, home().zip}) {
            fb::Connection c;
            fb::ConnectParams p;
            p.database = QStringLiteral("127.0.0.1/53051:") + path;
            p.password = password();
            c.connect(p);
            c.disconnect();
        }
    }
}

}  // namespace

BENCHMARK(BM_FloorBareWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_FloorConnectBoth)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_StartToMainWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_StartToEstimateList)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_FreshStartToStartupChoice)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char **argv)
{
    return RunBenchmarks(argc, argv);
}
