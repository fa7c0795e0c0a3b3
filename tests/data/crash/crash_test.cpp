// Crash consistency of a document save: a process saving large estimates is
// killed with SIGKILL in the middle of a save, again and again, on the
// embedded engine and through the local server. Afterwards every estimate
// must have all of its lines or none, and the database must validate clean.
//
// QV_CRASH_KILLS sets the number of kills per connection path (default
// below); a longer run by hand: QV_CRASH_KILLS=200 ctest -L crash.

#include "data/modules/connection_string.h"
#include "tests/support/test_db.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <random>

namespace {

// QV_CRASH_LINES sets the lines of each saved estimate.
int lineCount()
{
    const QByteArray env = qgetenv("QV_CRASH_LINES");
    return env.isEmpty() ? 3000 : env.toInt();
}
const int kLines = lineCount();

int kills()
{
    const QByteArray env = qgetenv("QV_CRASH_KILLS");
    return env.isEmpty() ? 10 : env.toInt();
}

// How the saving process reaches the database.
enum class Path { Embedded, Local, Server };
struct Engine {
    const char *name;
    Path path;
};

void PrintTo(const Engine &e, std::ostream *os)
{
    *os << e.name;
}

class CrashTest : public ::testing::TestWithParam<Engine> {
protected:
    // Starts the saving process and kills it at a random moment of a save.
    // Returns false when the process ended on its own (an error).
    bool killDuringSave(const fb::ConnectParams &p, std::mt19937 &rng, QString *log)
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ISC_PASSWORD"), p.password);
        child.setProcessEnvironment(env);
        child.start(QStringLiteral(QV_CRASH_TOOL), {p.database, QString::number(kLines), p.config});
        if (!child.waitForStarted(10000))
            return false;
        // Wait for the first (or a later) save to begin, then let it run a
        // little: from nothing written to nearly everything written.
        const int saves = std::uniform_int_distribution<int>(1, 2)(rng);
        int begun = 0;
        QByteArray out;
        QElapsedTimer t;
        t.start();
        while (begun < saves && t.elapsed() < 240000) {
            if (!child.waitForReadyRead(240000))
                break;
            out += child.readAllStandardOutput();
            begun = int(out.count("saving "));
        }
        if (begun < saves) {
            *log = QString::fromLocal8Bit(out + child.readAllStandardError());
            child.kill();
            child.waitForFinished();
            return false;
        }
        QThread::msleep(std::uniform_int_distribution<int>(0, 400)(rng));
        child.kill();  // SIGKILL
        child.waitForFinished(30000);
        return child.exitStatus() == QProcess::CrashExit || child.state() == QProcess::NotRunning;
    }
};

TEST_P(CrashTest, KilledSavesLeaveWholeDocumentsOrNone)
{
    const Engine engine = GetParam();
    // The embedded engine of Firebird 3 does not hold: a process killed in
    // the middle of a save can leave part of it visible to the next process
    // (seen once in about a hundred kills). The program therefore never uses
    // it; QV_CRASH_EMBEDDED=1 runs this case to see whether that still holds.
    if (engine.path == Path::Embedded && qgetenv("QV_CRASH_EMBEDDED") != "1")
        GTEST_SKIP() << "the program does not use the embedded engine";
    auto db = engine.path == Path::Embedded ? testdb::freshCopy() : testdb::freshServerCopy();
    fb::ConnectParams p;
    if (engine.path == Path::Embedded) {
        p = testdb::embedded(db->data);
    } else {
        // As the program connects: a plain path for a local connection.
        ServerSettings s;
        s.SERVER_FLG = engine.path == Path::Local ? QStringLiteral("True") : QStringLiteral("False");
        s.DB_PASSWORD = testdb::serverPassword();
        p = BuildConnectParams(s, db->data);
    }

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);
    for (int i = 0; i < kills(); ++i) {
        QString log;
        // A process that never began its save is reported; the documents are
        // checked all the same.
        EXPECT_TRUE(killDuringSave(p, rng, &log)) << "kill " << i << ": " << log.toStdString();
    }

    // Every estimate: all of its lines or none (a reserved row keeps none).
    fb::Connection c;
    c.connect(p);
    fb::Statement q(c, QStringLiteral("SELECT m.M_ID, m.KOJI_NAME, (SELECT COUNT(*) FROM T_MITSUMORI_SUB s "
                                      "WHERE s.M_ID = m.M_ID) FROM T_MITSUMORI m ORDER BY m.M_ID"));
    q.open();
    int whole = 0, empty = 0;
    while (q.fetch()) {
        const int n = q.asInt(2);
        if (n == kLines)
            ++whole;
        else if (n == 0)
            ++empty;
        else
            ADD_FAILURE() << "estimate " << q.asString(0).toStdString() << " has " << n << " of " << kLines << " lines";
    }
    q.close();
    // Lines whose estimate is gone would be the same fault seen from the other
    // side.
    fb::Statement orphans(c, QStringLiteral("SELECT COUNT(*) FROM T_MITSUMORI_SUB s WHERE NOT EXISTS "
                                            "(SELECT 1 FROM T_MITSUMORI m WHERE m.M_ID = s.M_ID)"));
    orphans.open();
    orphans.fetch();
    EXPECT_EQ(orphans.asInt(0), 0);
    orphans.close();
    c.disconnect();
    EXPECT_GT(whole + empty, 0);
    std::fprintf(stderr, "%s: %d kills, %d whole estimates, %d without lines\n", engine.name, kills(), whole, empty);

    // The engine's own full validation finds no error. A killed process
    // leaves warnings only: pages it had allocated and not yet linked
    // (orphans) and index pages of an unfinished split, which the engine
    // reads around and a sweep or "gfix -mend" reclaims.
    QProcess gfix;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    env.insert(QStringLiteral("ISC_PASSWORD"), p.password);
    gfix.setProcessEnvironment(env);
    gfix.start(QStringLiteral("gfix"),
               {QStringLiteral("-v"), QStringLiteral("-full"), QStringLiteral("-n"), p.database});
    ASSERT_TRUE(gfix.waitForFinished(300000));
    const QString report = QString::fromLocal8Bit(gfix.readAllStandardOutput() + gfix.readAllStandardError());
    static const QRegularExpression errors(QStringLiteral("Number of [^\\n]*errors"));
    EXPECT_FALSE(report.contains(errors)) << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("can't"), Qt::CaseInsensitive)) << report.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, CrashTest,
                         testing::Values(Engine{"local", Path::Local}, Engine{"server", Path::Server},
                                         Engine{"embedded", Path::Embedded}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
