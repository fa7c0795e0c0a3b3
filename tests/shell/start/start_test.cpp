/*
 * Checks the start of the program in two ways. The fixture's tests launch the probe as separate
 * processes that share one lock name and compare the lines each prints, in order, because
 * ownership of the lock shows between processes. The other tests call the start functions in this
 * process; those on settings point the store at a temporary folder and record each message box
 * through an answerer. Folder and answerer are set through static calls and outlive a single
 * check, so these tests set both before checking and clear the answerer afterwards.
 */
#include "shell/start/program_start.h"
#include "platform/os/registry.h"
#include "platform/os/single_instance.h"
#include "platform/ui/message_box.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Starts of the cut-down program, each in a private home so no real
// settings are touched.
class ProgramStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        static int serial = 0;
        // The process id keeps test programs running side by side apart, and the serial keeps the
        // tests within one apart: the second test in process 412 gets "KESTREL6Mutex-test-412-2".
        name = QStringLiteral("KESTREL6Mutex-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(++serial);
    }

    // Every probe of one test gets the same lock name and home, so the probes compete with each
    // other and with nothing else. The caller owns the process; destroying the QProcess kills one
    // that still runs, so a failed test leaves none behind.
    std::unique_ptr<QProcess> start(QStringList args)
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.path() + "/config");
        env.insert("XDG_DATA_HOME", home.path() + "/data");
        env.insert("XDG_RUNTIME_DIR", home.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p->setProcessEnvironment(env);
        args.prepend("--name=" + name);
        p->start(QStringLiteral(QV_START_PROBE), args);
        EXPECT_TRUE(p->waitForStarted());
        return p;
    }

    // Reads lines until `line` arrives; the lines read on the way.
    static QStringList readUntil(QProcess &p, const QString &line, int timeoutMs = 15000)
    {
        QStringList seen;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            while (p.canReadLine()) {
                seen << QString::fromUtf8(p.readLine()).trimmed();
                if (seen.last() == line)
                    return seen;
            }
            // A process that has ended with no whole line left can't deliver the awaited one, so
            // the loop stops early. The lines seen so far are returned, and the caller's
            // comparison shows what came instead.
            if (p.state() == QProcess::NotRunning && !p.canReadLine())
                break;
            // Waits in slices of 200 ms so that the time limit and the process state are looked at
            // again between them.
            p.waitForReadyRead(200);
        }
        return seen;
    }

    // Returns what has not been read yet: lines already taken by readUntil would be missing, so
    // the tests use it on processes they have not read from.
    static QStringList finish(QProcess &p)
    {
        EXPECT_TRUE(p.waitForFinished(15000));
        return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir home;
    QString name;
};

}  // namespace

TEST_F(ProgramStartTest, SecondStartAsksAndOnNoRaisesTheFirst)
{
    auto first = start({"--hold"});
    // Waiting for "ready" matters: the second start must not come before the first has taken the
    // lock and begun to listen.
    EXPECT_EQ(readUntil(*first, "ready"), (QStringList{"owner", "ready"}));

    auto second = start({"--answer=No"});
    EXPECT_EQ(finish(*second), (QStringList{"asked", "handed-over"}));

    // The first was hidden: it is restored and brought forward.
    EXPECT_EQ(readUntil(*first, "raised-and-restored").value(0), "raised-and-restored");
    // The wait of 15 seconds is shorter than the probe's own limit of 30, so passing shows that
    // the raise ended the first process, not the timer.
    EXPECT_TRUE(first->waitForFinished(15000));
}

TEST_F(ProgramStartTest, SecondStartAnsweredYesRunsWithoutTheLockAndAThirdAsksAgain)
{
    auto first = start({"--hold"});
    readUntil(*first, "ready");
    auto second = start({"--answer=Yes", "--hold"});
    EXPECT_EQ(readUntil(*second, "ready"), (QStringList{"asked", "second", "ready"}));
    auto third = start({"--answer=Yes"});
    EXPECT_EQ(finish(*third), (QStringList{"asked", "second"}));

    // Once the first has ended, the next start owns the lock without asking,
    // although the second still runs.
    first->kill();
    // kill() returns at once; the lock counts as given up when the process is really gone, so the
    // fourth start has to wait for that.
    first->waitForFinished();
    auto fourth = start({});
    EXPECT_EQ(finish(*fourth), QStringList{"owner"});
    second->kill();
    second->waitForFinished();
}

TEST_F(ProgramStartTest, CommandLineStartNeverAsksNorOwns)
{
    auto owner = start({"--hold"});
    readUntil(*owner, "ready");
    // None of these six arguments is an option of the probe, so they all reach the decision as
    // program arguments. "second" without "asked" before it shows that no question came up.
    auto editor = start({"0000000001", "10", "20", "800", "600", "0000000002"});
    EXPECT_EQ(finish(*editor), QStringList{"second"});
    owner->kill();
    owner->waitForFinished();

    // With only a command-line start running, an ordinary start finds the
    // lock free.
    auto held = start({"--hold", "0000000001", "10", "20", "800", "600", "0000000002"});
    EXPECT_EQ(readUntil(*held, "ready"), (QStringList{"second", "ready"}));
    auto ordinary = start({});
    // Had the held process taken the lock, this start would have printed "asked" first.
    EXPECT_EQ(finish(*ordinary), QStringList{"owner"});
    held->kill();
    held->waitForFinished();
}

TEST(ProgramStart, DateFormatIsFixed)
{
    start::FixDateFormat();
    // A default-constructed QLocale takes the application's default locale, which is what the call
    // above must have changed. Month and day are padded: 5 January gives "01/05".
    EXPECT_EQ(QLocale().toString(QDate(2026, 1, 5), QLocale::ShortFormat), "2026/01/05");
}

// A settings file that cannot be read, an empty one among them (the store
// never writes one: the database paths were lost), is named and kept aside
// once; the start goes on from the defaults.
TEST(ProgramStart, DamagedSettingsFileIsReportedOnceAndKept)
{
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"cut short", "{\"Path\": {\"DBPath\": \"/srv/DA"},
        {"no byte", QByteArray()},
        {"blanks only", "\r\n  \r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        // A fresh folder for each case, so the single kept file counted below can't stem from an
        // earlier one.
        os::Registry::SetRootFolder(root.path());
        QStringList shown;
        MessageBox::setAnswerer([&](const MessageBox::Request &r) {
            shown << r.text;
            EXPECT_EQ(r.icon, MessageBox::Icon::Warning);
            return MessageBox::Result::Ok;
        });

        // A first start: no file, nothing to say.
        EXPECT_FALSE(start::CheckSettingsFile());
        EXPECT_TRUE(shown.isEmpty());

        const QString file = os::Registry::FilePath();
        QDir().mkpath(QFileInfo(file).absolutePath());
        {
            // The inner scope closes the file, which writes out its buffered bytes before the
            // check reads it.
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        EXPECT_TRUE(start::CheckSettingsFile());
        EXPECT_FALSE(start::CheckSettingsFile());  // once: the next start finds a new store
        MessageBox::setAnswerer({});

        const QStringList kept =
            QFileInfo(file).dir().entryList({QFileInfo(file).fileName() + QStringLiteral(".damaged-*")}, QDir::Files);
        // One copy after two checks: the second call neither reported nor kept anything again.
        ASSERT_EQ(kept.size(), 1);
        const QString keptPath = QFileInfo(file).dir().filePath(kept.first());
        QFile copy(keptPath);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), c.bytes);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown.first(), start::DamagedSettingsText(keptPath));
        // Spelled out beside the comparison with DamagedSettingsText, so that a change to the
        // wording in that function fails here.
        EXPECT_EQ(shown.first(), QStringLiteral("設定ファイルを読み込めませんでした。\r\n初期設定で起動します。\r\n\r\n"
                                                "壊れたファイルは次の名前で保存しました：\r\n") + keptPath);
    }
}

// A value of the wrong kind is named once, the file as it stood is kept
// aside before the start writes anything back, and the run takes the default
// of that value alone.
TEST(ProgramStart, WrongTypedSettingsAreNamedAndTheFileKeptBeforeAnythingIsWritten)
{
    struct Case {
        const char *what;
        QByteArray file;
        QString named;  // the key named in the message
    };
    const Case cases[] = {
        {"a number for a path", R"({"Path": {"DBPath": 12345, "SV_IP1": "192"}})", "\\Path\\DBPath"},
        {"a text for an integer", R"({"Kankyo": {"TitleColor": "red"}, "Path": {"SV_IP1": "192"}})",
         "\\Kankyo\\TitleColor"},
        {"true/false for a switch", R"({"Kankyo": {"GridSave": false}, "Path": {"SV_IP1": "192"}})",
         "\\Kankyo\\GridSave"},
        {"a key that holds no values", R"({"Path": "/srv/DATA.FDB", "Kankyo": {"SortOrder": "登録順"}})", "\\Path"},
        {"a text for ScrollSize", R"({"Kankyo": {"ScrollSize": "abc"}, "Path": {"SV_IP1": "192"}})",
         "\\Kankyo\\ScrollSize"},
        {"an empty database path", R"({"Path": {"DBPath": "", "SV_IP1": "192"}})", "\\Path\\DBPath"},
        {"an empty postal-code path", R"({"Path": {"ZIPPath": "", "SV_IP1": "192"}})", "\\Path\\ZIPPath"},
        {"a database path of blanks", R"({"Path": {"DBPath": "   ", "SV_IP1": "192"}})", "\\Path\\DBPath"},
        {"a postal-code path of full-width blanks", R"({"Path": {"ZIPPath": "\u3000\u3000", "SV_IP1": "192"}})",
         "\\Path\\ZIPPath"},
        {"a negative ScrollSize", R"({"Kankyo": {"ScrollSize": -7}, "Path": {"SV_IP1": "192"}})",
         "\\Kankyo\\ScrollSize"},
        {"no lines for ScrollSize", R"({"Kankyo": {"ScrollSize": 0}, "Path": {"SV_IP1": "192"}})",
         "\\Kankyo\\ScrollSize"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        os::Registry::SetRootFolder(root.path());
        // Called before each case so that a value noted for the previous one is not named again in
        // this one's message.
        os::Registry::ForgetWrongTypedValues();
        const QString file = os::Registry::FilePath();
        QDir().mkpath(QFileInfo(file).absolutePath());
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.file);
        }
        QStringList shown;
        MessageBox::setAnswerer([&](const MessageBox::Request &r) {
            shown << r.text;
            return MessageBox::Result::Ok;
        });
        EXPECT_FALSE(start::CheckSettingsFile());  // readable: not damaged
        EXPECT_TRUE(start::CheckSettingsValues());
        MessageBox::setAnswerer({});

        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].contains(c.named)) << shown[0].toStdString();
        const QStringList kept =
            QFileInfo(file).dir().entryList({QFileInfo(file).fileName() + QStringLiteral(".kept-*")}, QDir::Files);
        ASSERT_EQ(kept.size(), 1);
        const QString keptPath = QFileInfo(file).dir().filePath(kept.first());
        EXPECT_TRUE(shown[0].endsWith(keptPath)) << shown[0].toStdString();
        QFile copy(keptPath);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        // Equality byte for byte shows that the copy was taken before any default was written
        // back.
        EXPECT_EQ(copy.readAll(), c.file);  // the user's values as they were
        // The result is zero when neither bit is set: the copy must be readable by neither the
        // group nor others.
        EXPECT_FALSE(copy.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther));

        // The values of the right kind stayed in the store.
        os::Registry reg;
        // The case where "Path" itself is a text has no SV_IP1 to look for.
        if (c.file.contains("SV_IP1")) {
            ASSERT_TRUE(reg.OpenKey("\\Path", false));
            EXPECT_EQ(reg.ReadStr("SV_IP1", ""), "192");
        }
        // The unusable value took its default.
        if (c.named.startsWith(QStringLiteral("\\Path\\"))) {
            ASSERT_TRUE(reg.OpenKey("\\Path", false));
            // section() splits at the backslashes and counts from 0: "\Path\DBPath" gives "",
            // "Path", "DBPath", so 2 picks the value's name. The default must hold more than
            // blanks, as blanks are among the bad values.
            EXPECT_FALSE(reg.ReadStr(c.named.section(u'\\', 2), "").trimmed().isEmpty());
        }
        if (c.named.endsWith(QStringLiteral("ScrollSize"))) {
            ASSERT_TRUE(reg.OpenKey("\\Kankyo", false));
            // The text "abc", -7 and 0 all have to end at the default of 3.
            EXPECT_EQ(reg.ReadInteger("ScrollSize"), 3);
        }
    }
    // Leaves nothing noted for tests that run later in this process.
    os::Registry::ForgetWrongTypedValues();
}

TEST(ProgramStart, GoodSettingsSayNothing)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    os::Registry::SetRootFolder(root.path());
    os::Registry::ForgetWrongTypedValues();
    bool asked = false;
    MessageBox::setAnswerer([&](const MessageBox::Request &) {
        asked = true;
        return MessageBox::Result::Ok;
    });
    EXPECT_FALSE(start::CheckSettingsValues());  // a first start: the defaults written
    // The second call checks what the first one wrote: a default that failed the program's own
    // check would be reported here.
    EXPECT_FALSE(start::CheckSettingsValues());  // and read back
    MessageBox::setAnswerer({});
    EXPECT_FALSE(asked);
}
