// The backup window and the tool runner against a stand-in for gbak that
// records how it was called.
#include "app/maintenance/backup_dialog.h"
#include "app/maintenance/gbak.h"
#include "app/maintenance/restore_dialog.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_m.h"
#include "tests/app/maintenance/maintenance_fixture.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <sys/stat.h>

namespace {

// Backup and restore windows run here against a shell script that SetUp writes as gbak and enters
// in the private settings as the tool's path. The script leaves its arguments, its account and a
// small backup file in the work folder, where recorded and waitForArgs read them back; setExitCode
// decides how it ends. A manual backup waits for the tool, while an automatic one leaves it
// running, so its traces must be polled for. DM_db_m and settings::Current() are shared by the
// whole process, so the fixture sets them for each test and puts them back afterwards.
const QString kSecret = QStringLiteral("s3cret-pw");

class BackupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        prompts.install();
        // The script connects to nothing; this string only has to come back unchanged as its
        // second argument.
        dm.DB_PARAMS.database = QStringLiteral("127.0.0.1/53051:/nowhere/DATA.FDB");
        dm.DB_PARAMS.password = kSecret;
        DM_db_m = &dm;
        oldBackup = settings::Current().BACKUPPass;
        settings::Current().BACKUPPass = work.path();
        // A stand-in tool: records its arguments and account, prints a line
        // and ends with the code stored beside it.
        tool = work.filePath(QStringLiteral("gbak"));
        QFile f(tool);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // For "-b database file" the third argument is the target, which receives the word backup.
        // The arguments are written last and moved into place under their final name, so whoever
        // sees args.txt finds it complete, with env.txt and the backup file already written.
        // Without an exitcode file the script ends with 0.
        f.write("#!/bin/sh\n"
                "d=$(dirname \"$0\")\n"
                "printf '%s\\n%s\\n' \"$ISC_USER\" \"$ISC_PASSWORD\" > \"$d/env.txt\"\n"
                "if [ \"$1\" = -b ]; then printf 'backup' > \"$3\"; fi\n"
                "printf '%s\\n' \"$@\" > \"$d/args.tmp\" && mv \"$d/args.tmp\" \"$d/args.txt\"\n"
                "echo 'gbak: ERROR: something went wrong'\n"
                "exit $(cat \"$d/exitcode\" 2>/dev/null || echo 0)\n");
        f.close();
        QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        store.write(QStringLiteral("\\Path"), QStringLiteral("GBAKPath"), tool);
    }
    void TearDown() override
    {
        settings::Current().BACKUPPass = oldBackup;
        // dm is a member of this fixture, so the global pointer must not stay set after the test.
        DM_db_m = nullptr;
        Prompts::uninstall();
    }
    void setExitCode(int code)
    {
        QFile f(work.filePath(QStringLiteral("exitcode")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::number(code));
    }
    // A missing file gives an empty list, which the cancel test takes as proof that the tool did
    // not run. Empty lines are dropped, so the final line break adds no entry, but an empty
    // argument or account would vanish as well.
    QStringList recorded(const QString &name)
    {
        QFile f(work.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    // The detached tool has finished once it wrote its arguments.
    QStringList waitForArgs()
    {
        QElapsedTimer t;
        t.start();
        // Gives up after 10 seconds; the list is then empty and the caller's comparison fails
        // instead of hanging.
        while (!QFile::exists(work.filePath(QStringLiteral("args.txt"))) && t.elapsed() < 10000)
            QThread::msleep(20);
        const QStringList args = recorded(QStringLiteral("args.txt"));
        // Removed so that the next call waits for the next run and does not return the arguments
        // of this one.
        QFile::remove(work.filePath(QStringLiteral("args.txt")));
        return args;
    }

    // Constructed before SetUp runs, and its constructor moves the registry root, so the tool path
    // written there lands in the private folder.
    PrivateSettings store;
    Prompts prompts;
    QTemporaryDir work;
    QString tool;
    QString oldBackup;
    TDM_db_m dm;
};

TEST_F(BackupTest, ManualBackupPassesTheAccountThroughTheEnvironmentAndReportsTheExitCode)
{
    struct Case {
        int exitCode;
        bool ok;
    };
    for (const Case c : {Case{0, true}, Case{1, false}}) {
        SCOPED_TRACE(c.exitCode);
        setExitCode(c.exitCode);
        // Cleared for each case because the checks below expect exactly one message and one file
        // dialog per run. The scripted file answer is used up by each dialog and is set again too.
        prompts.shown.clear();
        prompts.asked.clear();
        const QString file = work.filePath(QStringLiteral("manual.GBK"));
        prompts.files = {file};

        TF_backup dlg;
        ASSERT_TRUE(dlg.EXEC_CHECK);
        EXPECT_TRUE(dlg.A_BACKUP->isEnabled());
        EXPECT_EQ(dlg.GBAKPass, tool);
        EXPECT_EQ(dlg.MANUAL_BACKUP_EXE(), c.ok);

        ASSERT_EQ(prompts.asked.size(), 1);
        EXPECT_EQ(prompts.asked[0].title, QStringLiteral("バックアップ"));
        EXPECT_EQ(prompts.asked[0].folder, work.path());
        // Only the start of the proposed name is compared; the version and date after it change.
        EXPECT_TRUE(prompts.asked[0].fileName.startsWith(QStringLiteral("KESTREL6_")));
        // The whole argument list is compared, so a password passed on the command line would fail
        // here. It may appear only in the environment, checked next.
        EXPECT_EQ(recorded(QStringLiteral("args.txt")),
                  QStringList({QStringLiteral("-b"), dm.DB_PARAMS.database, file}));
        EXPECT_EQ(recorded(QStringLiteral("env.txt")), QStringList({QStringLiteral("SYSDBA"), kSecret}));
        ASSERT_EQ(prompts.shown.size(), 1);
        // The script prints its error line in both cases, so the success text for code 0 shows
        // that the exit code decides and not the output. With code 1 the printed line becomes part
        // of the message.
        if (c.ok)
            EXPECT_EQ(prompts.shown[0], TF_backup::DoneText);
        else
            EXPECT_EQ(prompts.shown[0], TF_backup::FailedText(QStringLiteral("gbak: ERROR: something went wrong")));
    }
}

TEST_F(BackupTest, ToolThatCannotStartIsReportedAsFailure)
{
    // The file still exists, so the window's check of the tool passes and the failure comes only
    // when the backup tries to start it.
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner);  // not executable
    prompts.files = {work.filePath(QStringLiteral("x.GBK"))};
    TF_backup dlg;
    ASSERT_TRUE(dlg.EXEC_CHECK);
    EXPECT_FALSE(dlg.MANUAL_BACKUP_EXE());
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_TRUE(prompts.shown[0].startsWith(TF_backup::FailedText(QStringLiteral("Exec Error"))));
}

TEST_F(BackupTest, CancelledSaveDialogRunsNothing)
{
    // No file answer is scripted, so the save dialog returns an empty name, which counts as
    // cancelled.
    TF_backup dlg;
    EXPECT_FALSE(dlg.MANUAL_BACKUP_EXE());
    EXPECT_TRUE(recorded(QStringLiteral("args.txt")).isEmpty());
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(BackupTest, MissingToolSettingFallsBackForBackupButRestoreAsksAtOnce)
{
    const QString missing = work.filePath(QStringLiteral("gone/gbak"));
    store.write(QStringLiteral("\\Path"), QStringLiteral("GBAKPath"), missing);
    {
        TF_backup dlg;  // the server package's tool is installed on this machine
        EXPECT_TRUE(dlg.EXEC_CHECK);
        EXPECT_EQ(dlg.GBAKPass, gbak::BackupToolDefaults().whenMissing);
        EXPECT_TRUE(prompts.asked.isEmpty());
    }
    {
        TF_restore dlg;  // cancels the open dialog
        EXPECT_FALSE(dlg.EXEC_CHECK);
        EXPECT_FALSE(dlg.A_RESTORE->isEnabled());
        ASSERT_EQ(prompts.asked.size(), 1);
        EXPECT_EQ(prompts.asked[0].title, QStringLiteral("gbakユーティリティの指定"));
        // The first message comes before the file dialog; the second follows its cancellation and
        // names the path from the settings.
        EXPECT_EQ(prompts.shown,
                  QStringList({QStringLiteral("データベースを復元するためのユーティリティ「gbak.exe」が見つかりません。\r\n"),
                               QStringLiteral("リストアできません。\r\n\r\n※") + missing +
                                   QStringLiteral("が見つかりません。")}));
    }
    // A picked tool is stored for the next time.
    prompts.shown.clear();
    prompts.files = {tool};
    // The setting still holds the missing path here, so the window asks again and this time
    // receives the script.
    TF_restore picked;
    EXPECT_EQ(picked.GBAKPass, tool);
    EXPECT_EQ(gbak::ReadToolSetting(), tool);
}

TEST_F(BackupTest, AutomaticBackupRotatesThroughTheSlots)
{
    // The stored number is the slot used last: 49 leads to auto50.gbk, and the run after that
    // wraps round to auto1.gbk. The assertion on the maximum of 50 guards this arithmetic.
    store.writeInt(QStringLiteral("\\Kankyo"), QStringLiteral("BackUpCount"), 49);
    ASSERT_EQ(settings::Current().BackUpCountMax, 50);
    {
        TF_backup dlg;
        EXPECT_EQ(dlg.BACKUP_COUNT, 49);
        EXPECT_TRUE(dlg.AUTO_BACKUP_EXE());
        EXPECT_GT(dlg.AutoBackupPid, 0);
    }
    // Waiting for the arguments comes first, because the tool runs on its own and env.txt is
    // certain to be there only once args.txt is.
    EXPECT_EQ(waitForArgs(), QStringList({QStringLiteral("-b"), dm.DB_PARAMS.database,
                                          QDir(work.path()).filePath(QStringLiteral("auto50.gbk"))}));
    EXPECT_EQ(recorded(QStringLiteral("env.txt")), QStringList({QStringLiteral("SYSDBA"), kSecret}));
    EXPECT_EQ(store.readInt(QStringLiteral("\\Kankyo"), QStringLiteral("BackUpCount")), 50);

    RunAutoBackup(nullptr);
    // value(2) is the target file; after a timeout it gives an empty string where an index would
    // go out of range.
    EXPECT_EQ(waitForArgs().value(2), QDir(work.path()).filePath(QStringLiteral("auto1.gbk")));
    EXPECT_EQ(store.readInt(QStringLiteral("\\Kankyo"), QStringLiteral("BackUpCount")), 1);
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(BackupTest, BackupFilesAreReadableByTheUserOnly)
{
    // A fixed mask of 022 would leave a new file readable by everyone, so the test does not pass
    // merely because the machine's own mask is stricter.
    const mode_t usual = ::umask(022);
    // The content shows that the tool really wrote the file, so an old file with tightened rights
    // does not pass.
    const auto privateBackup = [](const QString &file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) && f.readAll() == "backup" &&
               (f.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                                   QFileDevice::WriteOther)) == 0;
    };
    const auto worldReadable = [](const QString &file) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
        f.close();
        ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ReadGroup | QFileDevice::ReadOther));
    };

    // The manual backup into a new file and over one the user chose.
    const QString fresh = work.filePath(QStringLiteral("new.GBK"));
    // A umask acts only when a file is created, so a file that already exists with open rights is
    // a case of its own.
    const QString chosen = work.filePath(QStringLiteral("old.GBK"));
    worldReadable(chosen);
    for (const QString &file : {fresh, chosen}) {
        prompts.files = {file};
        TF_backup dlg;
        EXPECT_TRUE(dlg.MANUAL_BACKUP_EXE());
        EXPECT_TRUE(privateBackup(file)) << file.toStdString();
    }

    // The automatic backup into a new slot and over an earlier one.
    QFile::remove(work.filePath(QStringLiteral("args.txt")));  // of the manual runs
    // From 1 the next two runs use slots 2 and 3; slot 3 already holds a world-readable file.
    store.writeInt(QStringLiteral("\\Kankyo"), QStringLiteral("BackUpCount"), 1);
    worldReadable(work.filePath(QStringLiteral("auto3.gbk")));
    for (const char *slot : {"auto2.gbk", "auto3.gbk"}) {
        RunAutoBackup(nullptr);
        EXPECT_EQ(waitForArgs().value(2).toStdString(), work.filePath(QString::fromLatin1(slot)).toStdString());
        EXPECT_TRUE(privateBackup(work.filePath(QString::fromLatin1(slot)))) << slot;
    }
    // umask returns the mask it replaces, so this one call puts back the usual mask and checks
    // that the backups left 022 in place.
    EXPECT_EQ(::umask(usual), 022u);  // the program's own mask is as it was
}

TEST_F(BackupTest, AutomaticBackupWithoutItsFolderKeepsTheSlot)
{
    store.writeInt(QStringLiteral("\\Kankyo"), QStringLiteral("BackUpCount"), 7);
    settings::Current().BACKUPPass = work.filePath(QStringLiteral("no-such-folder"));
    prompts.answer = MessageBox::Result::No;
    TF_backup dlg;
    EXPECT_FALSE(dlg.AUTO_BACKUP_EXE());
    // A failed run must not move the counter on, so the next backup still goes to slot 8.
    EXPECT_EQ(store.readInt(QStringLiteral("\\Kankyo"), QStringLiteral("BackUpCount")), 7);
    ASSERT_FALSE(prompts.shown.isEmpty());
    // Only the last message is compared, so others may come before it.
    EXPECT_TRUE(prompts.shown.last().startsWith(QStringLiteral("バックアップに失敗しました。")));
}

TEST(GbakRules, SlotsNamesAndShowModes)
{
    struct Slot {
        int count, max, next;
    };
    // The next slot is count + 1 while that stays within the maximum. 50 of 50 wraps to 1, and so
    // does 60, a count left above the maximum; 0 also gives 1.
    for (const Slot s : {Slot{49, 50, 50}, Slot{50, 50, 1}, Slot{60, 50, 1}, Slot{0, 50, 1}, Slot{1, 50, 2}})
        EXPECT_EQ(gbak::NextSlot(s.count, s.max), s.next) << s.count << "/" << s.max;

    // Month and day are padded to two digits, so 5 March 2025 becomes 20250305.
    EXPECT_EQ(gbak::DefaultBackupFileName(QStringLiteral("3.0.1"), QDate(2025, 3, 5)),
              QStringLiteral("KESTREL6_3.0.1_20250305.GBK"));

    EXPECT_EQ(gbak::ShowModeOf(QStringLiteral("非表示")), gbak::ShowMode::Hidden);
    EXPECT_EQ(gbak::ShowModeOf(QStringLiteral("表示")), gbak::ShowMode::Shown);
    EXPECT_EQ(gbak::ShowModeOf(QStringLiteral("最小化")), gbak::ShowMode::Minimized);
    // A text that is none of the three known modes falls back to minimized.
    EXPECT_EQ(gbak::ShowModeOf(QStringLiteral("なにか")), gbak::ShowMode::Minimized);
}

}  // namespace
