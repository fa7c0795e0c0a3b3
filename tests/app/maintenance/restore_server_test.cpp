// Backup and restore through the local Firebird server with the real gbak.
#include "app/maintenance/backup_dialog.h"
#include "app/maintenance/restore_dialog.h"
#include "app/settings/main_settings.h"
#include "data/modules/catalogue.h"
#include "data/modules/dm_db_list.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "tests/app/maintenance/maintenance_fixture.h"
#include "tests/support/test_db.h"

#include <QAction>
#include <QDir>
#include <QFile>

namespace {

// Members are destroyed in reverse order of declaration, so the window data sets go first, then
// dm, then the database copy they ran on.
class RestoreServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Order matters: the parameters are built from the copy's paths, ConnectDatabases uses the
        // parameters, and BuildDataSets needs dm connected. The copy is made per test, so a
        // restore in one test cannot show in another.
        db = testdb::freshServerCopy();
        dm.DB_PARAMS = testdb::viaServer(db->data);
        dm.ZIP_PARAMS = testdb::viaServer(db->zip);
        dm.ConnectDatabases();
        Catalogue::BuildDataSets(dm, lookup, list);
        DM_db_m = &dm;
        DM_db_lookup = &lookup;
        DM_db_list = &list;
        prompts.install();
        // The settings object is shared by the whole process. TearDown puts the old folder back,
        // as work is deleted with the fixture and a later test would otherwise be left with a path
        // that is gone.
        oldBackup = settings::Current().BACKUPPass;
        settings::Current().BACKUPPass = work.path();
    }
    void TearDown() override
    {
        settings::Current().BACKUPPass = oldBackup;
        Prompts::uninstall();
        // These globals point at members of this fixture, so they are cleared before those members
        // are destroyed.
        DM_db_m = nullptr;
        DM_db_lookup = nullptr;
        DM_db_list = nullptr;
        dm.DisconnectDatabases();
    }
    // Gives the first column of the first row. The marker text keeps a missing row apart from an
    // empty value when a comparison fails.
    QString text(const QString &sql)
    {
        fb::Statement s(dm.SQLC_DB, sql);
        s.open();
        return s.fetch() ? s.asString(0) : QStringLiteral("<no row>");
    }
    void exec(const QString &sql, const QString &param = {})
    {
        fb::Statement s(dm.SQLC_DB, sql);
        // Tests for null, not for empty: the default argument is a null string and binds nothing,
        // while an empty but non-null text would still be bound to P.
        if (!param.isNull())
            s.set(QStringLiteral("P"), param);
        s.execute();
    }
    // A document saved now: an estimate with a work name.
    QString saveEstimate(const QString &name)
    {
        const QString id = dm.INSERT_T_MITSUMORI();
        EXPECT_NE(id, TDM_db_m::NO_ID);
        exec(QStringLiteral("UPDATE T_MITSUMORI SET KOJI_NAME = :P WHERE M_ID = '%1'").arg(id), name);
        return id;
    }
    // Answers the file prompt with the given path, runs a manual backup and returns the same path
    // for a later restore.
    QString backupTo(const QString &file)
    {
        prompts.files = {file};
        TF_backup b;
        EXPECT_TRUE(b.EXEC_CHECK);
        EXPECT_TRUE(b.MANUAL_BACKUP_EXE());
        EXPECT_EQ(prompts.shown.value(0), TF_backup::DoneText);
        // Callers count the messages of their own restore, so the one from the backup must not
        // stay in the list.
        prompts.shown.clear();
        // The whole database is in it: the user's alone.
        const auto perms = QFile::permissions(file);
        EXPECT_TRUE(perms & QFileDevice::ReadOwner);
        // The mask holds just the read and write bits of group and others, so execute bits do not
        // affect the result.
        EXPECT_EQ(perms & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                           QFileDevice::WriteOther),
                  0);
        return file;
    }

    PrivateSettings store;  // no GBAKPath: the server package's gbak
    Prompts prompts;
    QTemporaryDir work;
    QString oldBackup;
    std::unique_ptr<testdb::Copy> db;
    TDM_db_m dm;
    TDM_db_lookup lookup;
    TDM_db_list list;
};

TEST_F(RestoreServerTest, RestoreBringsBackTheBackedUpDataAndOffersTheTemplateFolder)
{
    const QString id = saveEstimate(QStringLiteral("保存した見積"));
    const QString file = backupTo(work.filePath(QStringLiteral("round.GBK")));
    // Changed after the backup, so the two states differ: a restore that did nothing would leave
    // this later text and fail the check below.
    exec(QStringLiteral("UPDATE T_MITSUMORI SET KOJI_NAME = :P WHERE M_ID = '%1'").arg(id),
         QStringLiteral("後で変えた見積"));

    // The stored template paths point to another machine; one of the files
    // is in this user's template folder.
    fb::Statement formats(dm.SQLC_DB, QStringLiteral("SELECT FORMAT_ID, XLS_PATH1, XLS_PATH2 FROM T_FORMAT ORDER BY FORMAT_ID"));
    formats.open();
    ASSERT_TRUE(formats.fetch());
    const QString movedId = formats.asString(0);
    const QString stored = formats.asString(1);
    const QString untouched2 = formats.asString(2);
    // The statement object lives to the end of the test, but the window below disconnects SQLC_DB,
    // so the cursor is closed first.
    formats.close();
    ASSERT_FALSE(stored.isEmpty());
    const QString templates = work.filePath(QStringLiteral("excel"));
    QDir().mkpath(templates);
    // Takes the part after the last separator of either kind. In C:\x\a.xlsx the last backslash is
    // at index 4, so mid(5) gives a.xlsx; without a separator, -1 + 1 = 0 keeps the whole text.
    const QString name = stored.mid(std::max(stored.lastIndexOf(u'/'), stored.lastIndexOf(u'\\')) + 1);
    // An empty file is enough, because the path is expected to change on the strength of the
    // file's presence under that name.
    QFile t(templates + u'/' + name);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.close();

    {
        TF_restore r;
        ASSERT_TRUE(r.EXEC_CHECK) << prompts.shown.join(u'|').toStdString();
        EXPECT_TRUE(r.A_RESTORE->isEnabled());
        // Creating the window is enough to drop the program's own connection; the checks that need
        // it again come after this scope.
        EXPECT_FALSE(dm.SQLC_DB.connected());
        r.TemplateFolder = templates;
        prompts.files = {file};
        EXPECT_TRUE(r.A_RESTOREExecute()) << prompts.shown.join(u'|').toStdString();
    }
    ASSERT_TRUE(dm.SQLC_DB.connected());
    EXPECT_EQ(text(QStringLiteral("SELECT KOJI_NAME FROM T_MITSUMORI WHERE M_ID = '%1'").arg(id)),
              QStringLiteral("保存した見積"));
    // Two messages in this order: first the notice about templates that were not found, then the
    // completion text.
    ASSERT_EQ(prompts.shown.size(), 2);
    EXPECT_TRUE(prompts.shown[0].startsWith(QStringLiteral("印刷用テンプレートファイルが見つかりません。")));
    EXPECT_EQ(prompts.shown[1], TF_restore::DoneText);
    // Only the path whose file exists in the folder changed.
    EXPECT_EQ(text(QStringLiteral("SELECT XLS_PATH1 FROM T_FORMAT WHERE FORMAT_ID = '%1'").arg(movedId)),
              templates + u'/' + name);
    // COALESCE turns NULL into a visible marker, and the expected side does the same with the null
    // string read earlier, so NULL and empty text are not confused.
    EXPECT_EQ(text(QStringLiteral("SELECT COALESCE(XLS_PATH2, '<null>') FROM T_FORMAT WHERE FORMAT_ID = '%1'").arg(movedId)),
              untouched2.isNull() ? QStringLiteral("<null>") : untouched2);
    // The lookup data was reopened on the restored database.
    EXPECT_TRUE(lookup.CDS_T_FORMAT->Active());
}

TEST_F(RestoreServerTest, RestoreIsRefusedWhileAnotherWorkstationIsAttached)
{
    // A second connection to the same database through the server plays the other workstation. It
    // stays open until the test ends.
    fb::Connection other;
    other.connect(testdb::viaServer(db->data));
    {
        TF_restore r;
        EXPECT_FALSE(r.EXEC_CHECK);
        EXPECT_FALSE(r.A_RESTORE->isEnabled());
        // Called directly although the action is disabled: the method has to refuse by itself. The
        // list below holds one text, so the check and this call together give a single message.
        EXPECT_FALSE(r.A_RESTOREExecute());
        EXPECT_EQ(prompts.shown, QStringList{TF_restore::OthersAttachedText});
        EXPECT_TRUE(prompts.asked.isEmpty());
    }
    EXPECT_TRUE(dm.SQLC_DB.connected());  // connected again when the window goes
}

TEST_F(RestoreServerTest, RestoreIsRefusedWhenTheAttachmentsCannotBeCounted)
{
    // The fixture's connection was opened with the earlier parameters and is still up; the change
    // affects only what reads DB_PARAMS from here on.
    dm.DB_PARAMS = testdb::viaServer(db->data, 1);  // nothing listens there
    TF_restore r;
    EXPECT_FALSE(r.EXEC_CHECK);
    EXPECT_EQ(prompts.shown, QStringList{TF_restore::CountUnknownText});
}

TEST_F(RestoreServerTest, DamagedBackupFileFailsAndLeavesTheDataAsItWas)
{
    const QString id = saveEstimate(QStringLiteral("今のデータ"));
    const QString bad = work.filePath(QStringLiteral("bad.GBK"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 5000 equal bytes are no gbak backup, so the failure comes from the content and not from a
    // missing or unreadable file.
    f.write(QByteArray(5000, 'x'));
    f.close();
    {
        TF_restore r;
        ASSERT_TRUE(r.EXEC_CHECK);
        prompts.files = {bad};
        EXPECT_FALSE(r.A_RESTOREExecute());
    }
    ASSERT_EQ(prompts.shown.size(), 1);
    // With an empty detail FailedText gives just its fixed wording. Trimming removes the white
    // space at its end, so it can be compared as the beginning of the real message, which goes on
    // with the tool's output.
    EXPECT_TRUE(prompts.shown[0].startsWith(TF_restore::FailedText(QString(), true).trimmed()))
        << prompts.shown[0].toStdString();
    EXPECT_TRUE(prompts.shown[0].contains(QStringLiteral("gbak")));
    ASSERT_TRUE(dm.SQLC_DB.connected());
    EXPECT_EQ(text(QStringLiteral("SELECT KOJI_NAME FROM T_MITSUMORI WHERE M_ID = '%1'").arg(id)),
              QStringLiteral("今のデータ"));
}

TEST_F(RestoreServerTest, BackupIntoAMissingFolderReportsTheToolsError)
{
    // The folder is never created. EXEC_CHECK still passes, so the error appears only when the
    // backup is run.
    prompts.files = {work.filePath(QStringLiteral("no-such-folder/x.GBK"))};
    TF_backup b;
    ASSERT_TRUE(b.EXEC_CHECK);
    EXPECT_FALSE(b.MANUAL_BACKUP_EXE());
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_TRUE(prompts.shown[0].startsWith(TF_backup::FailedText(QString())));
    EXPECT_TRUE(prompts.shown[0].contains(QStringLiteral("gbak"))) << prompts.shown[0].toStdString();
}

}  // namespace
