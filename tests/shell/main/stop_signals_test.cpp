// The session's stop signals sent to the program: to the real program start
// (a probe process over a fresh database, with an estimate or a project open
// and changed), and inside this process for what the user's "キャンセル", a
// question nobody answers and a refused save in the windows with plain
// fields do.

#include "app/dialogs/kaisya_dialog.h"
#include "app/frame/stop_request.h"
#include "data/modules/dm_db_m.h"
#include "editors/payment/f_nyukin_sub.h"
#include "editors/purchasing/yosan_info.h"
#include "editors/purchasing/yosan_print_dialog.h"
#include "editors/purchasing/yosan_model.h"
#include "masters/buzai_sub.h"
#include "masters/phrase_dialogs.h"
#include "tests/app/dialogs/dialog_fixture.h"
#include "platform/os/stop_signals.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/message_box.h"
#include "tests/support/asking_window.h"
#include "tests/support/test_db.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGridLayout>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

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

// The project editor has no text file of its own: its typed 工事名, whose
// save is refused at the stop (another workstation holds the project's row),
// keeps the time running, so a second signal ends the program at once (it
// starts no new request and no second question); its fields are in a
// readable copy, and the next start names it with how to get it back.
TEST_F(StopProbeTest, TheProjectEditorsRefusedSaveEndsAtTheSecondSignalWithItsFieldsKept)
{
    fb::Connection c;
    c.connect(testdb::viaServer(db->data));
    c.executeImmediate(
        QStringLiteral("INSERT INTO T_KOJI (KOJI_ID, KOJI_CD, KOJI_NAME) VALUES ('0000080001', '8', '元の工事')"));
    fb::Connection holder;
    holder.connect(testdb::viaServer(db->data));
    holder.startTransaction();
    holder.execute(QStringLiteral("UPDATE T_KOJI SET KOJI_NAME = KOJI_NAME WHERE KOJI_ID = '0000080001'"));

    auto p = start({"koji:0000080001:8", QStringLiteral("署名の後の工事"), "--answer=Yes"});
    readUntil(*p, "ready");
    const auto pid = static_cast<pid_t>(p->processId());
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGTERM);
    const QStringList question = readUntil(*p, "asked: ");
    const QStringList refusal = readUntil(*p, "asked: ");  // the save's refusal
    ASSERT_FALSE(refusal.isEmpty());
    ASSERT_EQ(p->state(), QProcess::Running);
    ::kill(pid, SIGHUP);
    ASSERT_TRUE(p->waitForFinished(30000));
    const QString out = QString::fromUtf8(p->readAllStandardOutput());
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 128 + SIGHUP) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("asked: "))) << out.toStdString();  // asked once only
    EXPECT_EQ(question.last(), QStringLiteral("asked: 内容を保存しますか？"));
    holder.rollback();
    {
        fb::Statement s(c, QStringLiteral("SELECT KOJI_NAME FROM T_KOJI WHERE KOJI_ID = '0000080001'"));
        s.open();
        ASSERT_TRUE(s.fetch());
        EXPECT_EQ(s.asString(0), QStringLiteral("元の工事"));
    }

    const QStringList copies = QDir(recoveryFolder()).entryList({"*.txt"}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    QFile copy(QDir(recoveryFolder()).filePath(copies.first()));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(copy.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("工事名: 署名の後の工事\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("工事No: 8\r\n"))) << text.toStdString();
    // Each line a field of the project under its caption: no view's filter box.
    for (const QString &never : {QStringLiteral("すべて>"), QStringLiteral("（見出しのない欄")})
        EXPECT_FALSE(text.contains(never)) << text.toStdString();

    const QString said =
        QStringLiteral("asked: ") +
        stop::RecoveryNoteText({copy.fileName()}, {copy.fileName()}).replace(QLatin1String("\r\n"), QLatin1String("|"));
    auto next = start({"--answer=Yes"});
    const QStringList seen = readUntil(*next, "ready");
    EXPECT_TRUE(seen.contains(said)) << seen.join('\n').toStdString();
    ::kill(static_cast<pid_t>(next->processId()), SIGINT);
    readUntil(*next, "ended");
    EXPECT_TRUE(next->waitForFinished(30000));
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

namespace {

// The data modules on a fresh database, a shown main window, and the stop's
// end caught.
class StopFieldsTest : public DialogFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
        DialogFixture::SetUp();
        dm.SAVE_LOCK_TIMEOUT = 1;
        main.show();
    }
    void TearDown() override
    {
        stop::TStopRequest::End = {};
        stop::TStopRequest::GraceMs = 60000;
        DialogFixture::TearDown();
    }
    void exec(const QString &sql)
    {
        dm.SQLC_DB.startTransaction();
        dm.SQLC_DB.execute(sql);
        dm.SQLC_DB.commit();
    }
    // Types `text` over what `field` holds, committed through the input
    // method as Japanese text arrives.
    static void type(QWidget *field, const QString &text)
    {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(field, &commit);
    }

    QTemporaryDir home;
    QWidget main;
};

}  // namespace

// Every window whose copy lists its fields (the payment entry, master record
// dialogs, the budget information, the company information and the budget
// print format), with typed input whose save at the stop is refused
// (another connection holds the row): none of them declines the stop, the
// time runs on to its end, and their fields are in a readable copy the next
// start names as such, each under its caption and as it was typed (not as
// the display format rounds it); the database keeps the other connection's
// state.
TEST_F(StopFieldsTest, ARefusedSaveKeepsTheTimeRunningAndTheFieldsInACopy)
{
    exec("INSERT INTO T_KOMOKU (KOMOKU_NAME, SORT_ID) VALUES ('解体工事', 1)");
    exec("INSERT INTO T_KOJI (KOJI_ID, KOJI_CD) VALUES ('0000000201', 'K-1')");
    exec("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_ID, KOJI_NAME, TAX_HASU, KEI_HASU, TAX_RITSU, TANKA_KUBUN, "
         "S_KEI_KOMI) VALUES ('0000080001', 'S-1', '0000000201', '外壁', '切捨て', '切捨て', 10, '税抜', 110000)");
    exec("INSERT INTO T_NYUKIN (NYUKIN_ID, S_ID, NYUKIN_DATE, N_KEI_KOMI) VALUES "
         "('0000000301', '0000080001', '2026-06-01', 30000)");
    exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, TANKA_KUBUN) VALUES ('0000070001', 'A-1', '外壁', '税抜')");
    exec("INSERT INTO T_MITSUMORI_Y (M_ID, Y_BIKOU) VALUES ('0000070001', '前の覚え')");
    exec("INSERT INTO T_BUZAI (BUZAI_ID, BUZAI_CD, KOMOKU_NAME, TEIKA, M_TANKA) VALUES ('0000000401', '401', '瓦', "
         "1000, 800)");
    TYosanModel budget(dm);
    budget.Load(QStringLiteral("0000070001"), QDate::currentDate());

    struct Case {
        const char *window;
        QString hold;  // what the other connection holds
        std::function<QWidget *()> open;  // shown, with input typed
        QString line;  // in the copy
        QString stored;  // what the database still holds
        QString check;
        QStringList absent = {};  // never in the copy
        QStringList also = {};  // further lines in the copy
    };
    const QStringList unnamed = {QStringLiteral("（見出しのない欄")};
    std::unique_ptr<QWidget> open;
    const Case cases[] = {
        {"payment entry", "UPDATE T_NYUKIN SET N_KEI_KOMI = N_KEI_KOMI",
         [&] {
             auto *w = new TF_nyukin_sub(dm, &main);
             w->Entry().OPEN_NYUKIN_ID = QStringLiteral("0000000301");
             w->SetKubun(false);
             w->show();
             type(w->DBE_N_KEI_KOMI, QStringLiteral("45000"));
             return w;
         },
         QStringLiteral("入金額: 45000\r\n"), QStringLiteral("30000"), "SELECT CAST(N_KEI_KOMI AS INTEGER) FROM T_NYUKIN WHERE NYUKIN_ID = '0000000301'"},
        {"master record", "UPDATE T_KOMOKU SET SORT_ID = SORT_ID",
         [&] {
             auto *w = new masters::TF_komoku_sub(&main);
             w->SetMode(false);
             w->OPEN_KEY = QStringLiteral("解体工事");
             w->show();
             type(w->DBE_KOMOKU_NAME, QStringLiteral("解体工事（内装）"));
             return w;
         },
         QStringLiteral(": 解体工事（内装）\r\n"), QStringLiteral("1"),
         "SELECT COUNT(*) FROM T_KOMOKU WHERE KOMOKU_NAME = '解体工事' AND SORT_ID = 1"},
        {"budget information", "UPDATE T_MITSUMORI SET M_NO = M_NO",
         [&] {
             auto *w = new TF_yosan_sub_edit(budget, dm, &main);
             w->show();
             type(w->E_Y_BIKOU, QStringLiteral("新しい覚え\n二行目"));
             return w;
         },
         QStringLiteral("実行予算メモ: 新しい覚え\r\n　　二行目\r\n"), QStringLiteral("前の覚え"),
         "SELECT Y_BIKOU FROM T_MITSUMORI_Y WHERE M_ID = '0000070001'"},
        {"material editor", "UPDATE T_BUZAI SET KOMOKU_NAME = KOMOKU_NAME",
         [&] {
             auto *w = new masters::TF_buzai_sub(&main);
             w->SetMode(false);
             w->OPEN_KEY = QStringLiteral("0000000401");
             w->show();
             type(w->DBE_TEIKA, QStringLiteral("12345.678"));
             QTest::keyClick(w->DBE_TEIKA, Qt::Key_Tab);  // shown rounded now
             return w;
         },
         QStringLiteral("定価: 12345.678\r\n"), QStringLiteral("1000"),
         "SELECT CAST(TEIKA AS INTEGER) FROM T_BUZAI WHERE BUZAI_ID = '0000000401'",
         unnamed + QStringList{QStringLiteral("金額:"), QStringLiteral("12,345.68")}},
        {"company information", "UPDATE T_KAISYA SET KAISYA_NAME = KAISYA_NAME",
         [&] {
             auto *w = new TF_kaisya(&main);
             w->show();
             type(w->FieldWidget(QStringLiteral("KAISYA_NAME")), QStringLiteral("鷺沼工務店"));
             type(w->FieldWidget(QStringLiteral("M_KOMOKU1")), QStringLiteral("着工より30日"));
             QWidget *rate = w->FieldWidget(QStringLiteral("INI_RIEKI_RITSU"));
             type(rate, QStringLiteral("12.345"));
             QTest::keyClick(rate, Qt::Key_Tab);  // shown in its format now
             return w;
         },
         QStringLiteral("会社名: 鷺沼工務店\r\n"), QStringLiteral("<null>"), "SELECT KAISYA_NAME FROM T_KAISYA",
         // Each cover item under its title as shown beside it, each format
         // name under its row's caption; the folder lists, still on the
         // "<すべて>" they were loaded with, say nothing; each 転記 box is
         // named by its item.
         unnamed + QStringList{QStringLiteral("すべて>"), QStringLiteral("\n転記: ")},
         {QStringLiteral("工期: 着工より30日\r\n"), QStringLiteral("見積単価算出方法の率: 12.345\r\n"),
          QStringLiteral("の転記: チェック"),
          QStringLiteral("見積書・初期設定: 工期\r\n"), QStringLiteral("見積書書式: 見積書（標準）\r\n")}},
        {"budget print format", "UPDATE T_YOSAN_PRINT SET RECORD_SU2 = RECORD_SU2",
         [&] {
             auto *w = new TF_yosan_print_sub(&main);
             w->show();
             type(w->E_RECORD_SU2, QStringLiteral("45"));
             return w;
         },
         QStringLiteral("内訳: 45\r\n"), QString(), "SELECT CAST(RECORD_SU2 AS INTEGER) FROM T_YOSAN_PRINT", unnamed},
    };
    auto read = [this](const QString &sql) {
        fb::Statement s(dm.SQLC_DB, sql);
        s.open();
        const QString v = !s.fetch() ? QStringLiteral("<no row>") : s.isNull(0) ? QStringLiteral("<null>") : s.asString(0);
        s.close();
        return v;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        const QString before = read(c.check);
        fb::Connection holder;
        holder.connect(testdb::embedded(db->data));
        holder.startTransaction();
        holder.execute(c.hold);
        open.reset(c.open());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(open.get()));

        // The forced end leaves its own answerer behind: every case sets
        // the user's again (はい to the question, OK to the refusal).
        shown.clear();
        MessageBox::setAnswerer([this](const MessageBox::Request &r) {
            shown << r.text;
            return r.buttons == MessageBox::Buttons::YesNoCancel ? MessageBox::Result::Yes : MessageBox::Result::Ok;
        });
        int code = -1;
        stop::TStopRequest::End = [&](int e) { code = e; };
        stop::TStopRequest::GraceMs = 3000;
        stop::TStopRequest request(main);
        bool declined = false;
        QObject::connect(&request, &stop::TStopRequest::declined, [&] { declined = true; });
        QElapsedTimer clock;
        clock.start();
        request.Request(SIGTERM);
        EXPECT_TRUE(QTest::qWaitFor([&] { return code != -1; }, 15000));
        EXPECT_GE(clock.elapsed(), 2700);  // timers may fire a little early
        EXPECT_EQ(code, 128 + SIGTERM);
        EXPECT_FALSE(declined);
        EXPECT_EQ(shown.size(), 2) << shown.join(u'|').toStdString();  // the question, the refusal
        EXPECT_TRUE(open->isVisible());

        QStringList fields;
        const QStringList copies = stop::TakeLastRecoveryCopies(&fields);
        ASSERT_EQ(copies.size(), 1);
        EXPECT_EQ(fields, copies);
        QFile copy(copies.first());
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        const QByteArray bytes = copy.readAll();
        EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
        for (const QString &line : QStringList{c.line} + c.also)
            EXPECT_TRUE(QString::fromUtf8(bytes).contains(line)) << line.toStdString() << "\n" << bytes.toStdString();
        for (const QString &never : c.absent)
            EXPECT_FALSE(QString::fromUtf8(bytes).contains(never)) << never.toStdString() << "\n" << bytes.toStdString();
        EXPECT_TRUE(stop::RecoveryNoteText(copies, fields).contains(QStringLiteral("同じ画面を開いて入力し直して")));
        copy.remove();

        holder.rollback();
        EXPECT_EQ(read(c.check), c.stored.isEmpty() ? before : c.stored);
        // Put away without storing.
        MessageBox::setAnswerer([](const MessageBox::Request &) { return MessageBox::Result::No; });
        open->close();
        open.reset();
    }
}

// What a list of fields holds: each field under the caption that names it
// (its buddy label, the label to its left in a grid, the caption above it in
// a column), the lines of a memo, a check box's state; never a password, and
// nothing for an empty field that is only shown.
TEST(FieldsCopyTest, EachFieldUnderItsCaptionAndNoPassword)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QDialog w;
    w.setWindowTitle(QStringLiteral("自社情報"));
    auto *column = new QVBoxLayout(&w);
    auto *grid = new QGridLayout;
    column->addLayout(grid);
    auto *name = new QLineEdit(QStringLiteral("鷺沼工務店"), &w);
    grid->addWidget(name, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("会社名"), &w), 0, 0);  // made after its field
    auto *password = new QLineEdit(QStringLiteral("s3cret"), &w);
    password->setEchoMode(QLineEdit::Password);
    grid->addWidget(new QLabel(QStringLiteral("パスワード"), &w), 1, 0);
    grid->addWidget(password, 1, 1);
    auto *shownOnly = new QLineEdit(&w);
    shownOnly->setReadOnly(true);
    grid->addWidget(new QLabel(QStringLiteral("更新日"), &w), 2, 0);
    grid->addWidget(shownOnly, 2, 1);
    column->addWidget(new QLabel(QStringLiteral("備考"), &w));
    auto *memo = new QPlainTextEdit(QStringLiteral("一行目\n二行目"), &w);
    column->addWidget(memo);
    auto *buddy = new QLabel(QStringLiteral("&担当"), &w);
    auto *staff = new QLineEdit(QStringLiteral("山田"), &w);
    buddy->setBuddy(staff);
    column->addWidget(staff);
    column->addWidget(buddy);
    auto *check = new QCheckBox(QStringLiteral("内金(&U)"), &w);
    check->setChecked(true);
    column->addWidget(check);
    column->addWidget(new QLineEdit(QStringLiteral("名前なし"), &w));
    w.show();

    const QString path = stop::WriteFieldsCopy(w, folder.path(), QStringLiteral("自社情報"));
    ASSERT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("自社情報_"))) << path.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 1);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("【自社情報】保存されていない入力内容"))) << lines.first().toStdString();
    EXPECT_EQ(lines.mid(1), (QStringList{QStringLiteral("会社名: 鷺沼工務店"), QStringLiteral("備考: 一行目"),
                                         QStringLiteral("　　二行目"), QStringLiteral("担当: 山田"),
                                         QStringLiteral("内金: チェックあり"),
                                         QStringLiteral("（見出しのない欄1）: 名前なし"), QString()}))
        << lines.join('\n').toStdString();
    EXPECT_FALSE(bytes.contains("s3cret"));
}
