// The session's stop signals sent to the program: to the real program start
// (a probe process over a fresh database, with an estimate open and
// changed), and inside this process for what the user's "キャンセル" and a
// question nobody answers do.

#include "app/frame/stop_request.h"
#include "data/modules/dm_db_m.h"
#include "platform/os/stop_signals.h"
#include "platform/ui/message_box.h"
#include "tests/support/test_db.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <stdexcept>

namespace {

const QString kAsked = QStringLiteral("asked: 変更を保存しますか？");

class StopProbeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        db = testdb::freshServerCopy();
        fb::Connection c;
        c.connect(testdb::viaServer(db->data));
        c.executeImmediate(QStringLiteral(
            "INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, TAX_HASU, KEI_HASU, TAX_RITSU, TANKA_KUBUN, M_KEI) "
            "VALUES ('0000090001', 'E-1', '元の現場', '切捨て', '切捨て', 10, '税抜', 0)"));
    }

    std::unique_ptr<QProcess> start(const QStringList &args)
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.path() + "/config");
        env.insert("XDG_DATA_HOME", home.path() + "/data");
        env.insert("XDG_RUNTIME_DIR", home.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QV_PROBE_PASSWORD", testdb::serverPassword());
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(QStringLiteral(QV_STOP_PROBE), QStringList{db->data, db->zip} + args);
        EXPECT_TRUE(p->waitForStarted());
        return p;
    }

    // Reads lines until one starting with `line` arrives; the lines read on
    // the way.
    static QStringList readUntil(QProcess &p, const QString &line, int timeoutMs = 60000)
    {
        QStringList seen;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            while (p.canReadLine()) {
                seen << QString::fromUtf8(p.readLine()).trimmed();
                if (seen.last().startsWith(line))
                    return seen;
            }
            if (p.state() == QProcess::NotRunning)
                break;
            p.waitForReadyRead(200);
        }
        ADD_FAILURE() << "no \"" << line.toStdString() << "\" in: " << seen.join('\n').toStdString()
                      << "\nstderr: " << p.readAllStandardError().toStdString();
        return seen;
    }

    QString kojiName()
    {
        fb::Connection c;
        c.connect(testdb::viaServer(db->data));
        fb::Statement s(c, QStringLiteral("SELECT KOJI_NAME FROM T_MITSUMORI WHERE M_ID = '0000090001'"));
        s.open();
        return s.fetch() ? s.value(0).toString() : QString();
    }

    QString recoveryFolder() const { return home.path() + QStringLiteral("/data/TARNWICKS/KESTREL6/recovery"); }

    QTemporaryDir home;
    std::unique_ptr<testdb::Copy> db;
};

}  // namespace

// SIGTERM with a changed estimate open: its close question is asked as the
// close box asks it, the database connection is still there to store the
// answer, and the program then ends of itself.
TEST_F(StopProbeTest, TheSignalAsksTheEditorsQuestionAndYesStoresTheChange)
{
    auto p = start({"0000090001", QStringLiteral("署名の後の現場"), "--answer=Yes"});
    readUntil(*p, "ready");
    ::kill(static_cast<pid_t>(p->processId()), SIGTERM);
    const QStringList seen = readUntil(*p, "ended");
    EXPECT_TRUE(seen.contains(kAsked)) << seen.join('\n').toStdString();
    EXPECT_TRUE(p->waitForFinished(30000));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0);
    EXPECT_EQ(kojiName(), QStringLiteral("署名の後の現場"));
    EXPECT_FALSE(QDir(recoveryFolder()).exists());
}

// A second signal while the question waits: the program ends at once, the
// database untouched, the change in a recovery copy, and the next start
// says where it is.
TEST_F(StopProbeTest, ASecondSignalEndsTheProgramWithTheChangeInARecoveryCopy)
{
    auto p = start({"0000090001", QStringLiteral("署名の後の現場"), "--answer=none"});
    readUntil(*p, "ready");
    const auto pid = static_cast<pid_t>(p->processId());
    ::kill(pid, SIGTERM);
    readUntil(*p, kAsked);
    ::kill(pid, SIGHUP);
    ASSERT_TRUE(p->waitForFinished(30000));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 128 + SIGHUP);
    EXPECT_EQ(kojiName(), QStringLiteral("元の現場"));

    const QStringList copies = QDir(recoveryFolder()).entryList({"*.txt"}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    QFile copy(QDir(recoveryFolder()).filePath(copies.first()));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    const QByteArray bytes = copy.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << bytes.left(40).toStdString();
    const QString text = QString::fromUtf8(bytes);
    EXPECT_TRUE(text.contains(QStringLiteral("【表紙】"))) << text.left(40).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\"署名の後の現場\""))) << text.toStdString();
    EXPECT_EQ(QFileInfo(recoveryFolder()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);

    // The next start names the copy once; a signal with nothing changed
    // just ends it.
    const QString said = QStringLiteral("asked: ") +
                         stop::RecoveryNoteText({copy.fileName()}).replace(QLatin1String("\r\n"), QLatin1String("|"));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        auto next = start({"--answer=Yes"});
        const QStringList seen = readUntil(*next, "ready");
        ::kill(static_cast<pid_t>(next->processId()), SIGINT);
        const QStringList rest = readUntil(*next, "ended");
        EXPECT_EQ((seen + rest).contains(said), run == 0) << (seen + rest).join('\n').toStdString();
        EXPECT_TRUE(next->waitForFinished(30000));
        EXPECT_EQ(next->exitCode(), 0);
    }
}

// The user answers はい but the save is refused (another workstation holds
// the estimate's row): the editor stays open with the change, the time
// keeps running, and at its end the change is in a recovery copy and the
// program ends; the database keeps the other workstation's state.
TEST_F(StopProbeTest, ARefusedSaveKeepsTheTimeRunningAndEndsWithTheChangeInItsCopy)
{
    fb::Connection holder;
    holder.connect(testdb::viaServer(db->data));
    holder.startTransaction();
    holder.execute(QStringLiteral("UPDATE T_MITSUMORI SET M_KEI = M_KEI WHERE M_ID = '0000090001'"));

    auto p = start({"0000090001", QStringLiteral("署名の後の現場"), "--answer=Yes", "--grace=12000"});
    readUntil(*p, "ready");
    QElapsedTimer clock;
    clock.start();
    ::kill(static_cast<pid_t>(p->processId()), SIGTERM);
    readUntil(*p, kAsked);
    ASSERT_TRUE(p->waitForFinished(40000));
    const QString out = QString::fromUtf8(p->readAllStandardOutput());
    EXPECT_GE(clock.elapsed(), 11000) << out.toStdString();
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 128 + SIGTERM) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("ended"))) << out.toStdString();
    holder.rollback();
    EXPECT_EQ(kojiName(), QStringLiteral("元の現場"));

    const QStringList copies = QDir(recoveryFolder()).entryList({"*.txt"}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    QFile copy(QDir(recoveryFolder()).filePath(copies.first()));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(copy.readAll()).contains(QStringLiteral("\"署名の後の現場\"")));
}

// A workstation killed with a new estimate open leaves its reserved row;
// the next start of any workstation removes it, while the new invoice
// another workstation is still editing stays, and the removed estimate's
// number is not handed out again.
TEST_F(StopProbeTest, AKilledWorkstationsNewDocumentIsRemovedAtTheNextStart)
{
    {
        fb::Connection c;
        c.connect(testdb::viaServer(db->data));
        c.executeImmediate(QStringLiteral("UPDATE T_MITSUMORI SET M_NO = '0007' WHERE M_ID = '0000090001'"));
    }
    auto killed = start({"new", QStringLiteral("途中の現場"), "--answer=Yes"});
    const QStringList seen = readUntil(*killed, "ready ");
    ASSERT_FALSE(seen.isEmpty());
    const QString ghost = seen.last().section(QLatin1Char(' '), 1);
    ASSERT_EQ(ghost.size(), 10) << seen.join('\n').toStdString();

    // Another workstation, alive throughout, with a new invoice open.
    TDM_db_m live;
    live.DB_PARAMS = testdb::viaServer(db->data);
    live.SQLC_DB.connect(live.DB_PARAMS);
    const QString kept = live.INSERT_T_SEIKYU();
    ASSERT_NE(kept, TDM_db_m::NO_ID);

    ::kill(static_cast<pid_t>(killed->processId()), SIGKILL);
    ASSERT_TRUE(killed->waitForFinished(10000));

    fb::Connection c;
    c.connect(testdb::viaServer(db->data));
    auto rows = [&c](const QString &sql, const QString &id) {
        fb::Statement s(c, sql);
        s.set(QStringLiteral("ID"), id);
        s.open();
        int n = 0;
        while (s.fetch())
            ++n;
        return n;
    };
    const QString ghostNo = [&] {
        fb::Statement s(c, QStringLiteral("SELECT M_NO FROM T_MITSUMORI WHERE M_ID = :ID"));
        s.set(QStringLiteral("ID"), ghost);
        s.open();
        return s.fetch() ? s.asString(0) : QString();
    }();
    ASSERT_EQ(ghostNo, QStringLiteral("0008"));  // still there after the kill

    auto next = start({"--answer=Yes"});
    readUntil(*next, "ready");
    EXPECT_EQ(rows(QStringLiteral("SELECT 1 FROM T_MITSUMORI WHERE M_ID = :ID"), ghost), 0);
    EXPECT_EQ(rows(QStringLiteral("SELECT 1 FROM T_SEIKYU WHERE S_ID = :ID"), kept), 1);
    ::kill(static_cast<pid_t>(next->processId()), SIGINT);
    readUntil(*next, "ended");
    EXPECT_TRUE(next->waitForFinished(30000));

    const QString after = live.INSERT_T_MITSUMORI();
    fb::Statement s(c, QStringLiteral("SELECT M_NO FROM T_MITSUMORI WHERE M_ID = :ID"));
    s.set(QStringLiteral("ID"), after);
    s.open();
    ASSERT_TRUE(s.fetch());
    EXPECT_EQ(s.asString(0), QStringLiteral("0009"));
}

namespace {

// An editor stand-in: its close asks, and keeps the window open on
// "キャンセル".
class AskingWindow : public QDialog, public stop::IRecoverable {
public:
    using QDialog::QDialog;
    bool HasUnsavedWork() const override { return true; }
    QString WriteRecoveryCopy(const QString &folder) override
    {
        const QString path = stop::UniqueRecoveryPath(folder, QStringLiteral("E-1.txt"));
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write("kept") == 4 ? path : QString();
    }

protected:
    void closeEvent(QCloseEvent *e) override
    {
        if (MessageBox::confirm(QStringLiteral("変更を保存しますか？"), MessageBox::Buttons::YesNoCancel,
                                MessageBox::Result::Yes, this) == MessageBox::Result::Cancel)
            e->ignore();
    }
};

class StopRequestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
        QObject::connect(&signals_, &os::StopSignals::stopRequested, &request, &stop::TStopRequest::Request);
        main.show();
        editor.show();
    }
    void TearDown() override
    {
        MessageBox::setAnswerer({});
        stop::TStopRequest::End = {};
        stop::TStopRequest::GraceMs = 60000;
    }

    QTemporaryDir home;
    os::StopSignals signals_;
    QWidget main;
    AskingWindow editor{&main};
    stop::TStopRequest request{main};
};

}  // namespace

TEST_F(StopRequestTest, CancelOnTheQuestionKeepsTheProgramRunning)
{
    QStringList asked;
    MessageBox::setAnswerer([&](const MessageBox::Request &r) {
        asked << r.text;
        return MessageBox::Result::Cancel;
    });
    bool declined = false;
    QObject::connect(&request, &stop::TStopRequest::declined, [&] { declined = true; });
    bool ended = false;
    stop::TStopRequest::End = [&](int) { ended = true; };
    stop::TStopRequest::GraceMs = 50;

    ::raise(SIGTERM);
    EXPECT_TRUE(QTest::qWaitFor([&] { return declined; }, 5000));
    EXPECT_EQ(asked, QStringList{QStringLiteral("変更を保存しますか？")});
    EXPECT_TRUE(editor.isVisible());
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(request.Pending());
    // The time allowed no longer runs.
    QTest::qWait(100);
    EXPECT_FALSE(ended);
}

TEST_F(StopRequestTest, AQuestionNobodyAnswersEndsTheProgramWhenTheTimeIsOver)
{
    QEventLoop away;
    MessageBox::setAnswerer([&](const MessageBox::Request &) {
        away.exec();
        return MessageBox::Result::Cancel;
    });
    int code = -1;
    stop::TStopRequest::End = [&](int c) {
        code = c;
        away.quit();
    };
    stop::TStopRequest::GraceMs = 50;

    ::raise(SIGTERM);
    EXPECT_TRUE(QTest::qWaitFor([&] { return code != -1; }, 5000));
    EXPECT_EQ(code, 128 + SIGTERM);
    const QStringList copies = stop::TakeLastRecoveryCopies();
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(copies.first().startsWith(stop::RecoveryFolder() + QStringLiteral("/E-1_")));
    EXPECT_TRUE(stop::TakeLastRecoveryCopies().isEmpty());  // said once
}

namespace {

// An editor stand-in whose save is refused: the user answers はい, the save
// fails, the window stays open unsaved.
class RefusingWindow : public AskingWindow {
public:
    using AskingWindow::AskingWindow;
    bool CloseDeclined() const override { return false; }

protected:
    void closeEvent(QCloseEvent *e) override
    {
        MessageBox::confirm(QStringLiteral("変更を保存しますか？"), MessageBox::Buttons::YesNoCancel,
                            MessageBox::Result::Yes, this);
        e->ignore();  // the save was refused
    }
};

// One whose copy cannot be written at all (left hidden: only the forced
// end reaches it).
class ThrowingWindow : public QDialog, public stop::IRecoverable {
public:
    using QDialog::QDialog;
    bool HasUnsavedWork() const override { return true; }
    QString WriteRecoveryCopy(const QString &) override { throw std::runtime_error("disk gone"); }
};

class StopRefusedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
        main.show();
    }
    void TearDown() override
    {
        MessageBox::setAnswerer({});
        stop::TStopRequest::End = {};
        stop::TStopRequest::BeforeEnd = {};
        stop::TStopRequest::GraceMs = 60000;
    }

    QTemporaryDir home;
    QWidget main;
};

}  // namespace

// A refused save is no "キャンセル": the time keeps running, the window is
// asked no second time, and at the end its copy is written and the program
// ends; a window whose copy throws stops neither the others' copies nor what
// comes before the end nor the end itself.
TEST_F(StopRefusedTest, ARefusedSaveEndsAtTheLimitWithEveryOtherCopyWritten)
{
    for (const bool withThrowing : {false, true}) {
        SCOPED_TRACE(withThrowing);
        RefusingWindow refused(&main);
        std::optional<ThrowingWindow> throwing;
        if (withThrowing)
            throwing.emplace();
        refused.show();
        QStringList asked;
        MessageBox::setAnswerer([&](const MessageBox::Request &r) {
            asked << r.text;
            return MessageBox::Result::Yes;
        });
        int code = -1;
        stop::TStopRequest::End = [&](int c) { code = c; };
        bool beforeEnd = false;
        stop::TStopRequest::BeforeEnd = [&] {
            beforeEnd = true;
            throw std::runtime_error("converter gone");
        };
        stop::TStopRequest::GraceMs = 300;

        stop::TStopRequest request(main);
        bool declined = false;
        QObject::connect(&request, &stop::TStopRequest::declined, [&] { declined = true; });
        request.Request(SIGTERM);
        EXPECT_TRUE(QTest::qWaitFor([&] { return code != -1; }, 5000));
        EXPECT_EQ(code, 128 + SIGTERM);
        EXPECT_FALSE(declined);
        EXPECT_TRUE(beforeEnd);
        EXPECT_EQ(asked, QStringList{QStringLiteral("変更を保存しますか？")});
        EXPECT_TRUE(refused.isVisible());
        const QStringList copies = stop::TakeLastRecoveryCopies();
        ASSERT_EQ(copies.size(), 1);
        EXPECT_TRUE(copies.first().startsWith(stop::RecoveryFolder() + QStringLiteral("/E-1_")));
        QFile::remove(copies.first());
    }
}
