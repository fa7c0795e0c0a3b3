#include "shell/main/f_main.h"
#include "shell/main/startup_choices.h"
#include "data/modules/data_modules.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/os/registry.h"
#include "platform/ui/message_box.h"
#include "tests/support/tcp_relay.h"
#include "tests/support/test_db.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <QCryptographicHash>


#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

const QStringList kAllActions = {
    "A_KOJI", "A_MITSUMORI", "A_SEIKYU", "A_NYUKIN", "A_TYUMON", "A_M_BUZAI", "A_M_FORMAT",
    "A_M_CUSTMOR", "A_M_HATTYUSAKI", "A_M_SYAIN", "A_M_G_SYOZOKU", "A_M_GYOSYA", "A_M_KAISYA",
    "A_KANKYO", "A_LOCK", "A_BACKUP", "A_RESTORE", "A_YUBIN_UTIL", "A_CONVERT", "A_M_REFRESH",
    "A_CLOSE", "A_MANUAL", "A_HOMEPAGE", "A_HOMEPAGE_UPDATE", "A_MENU", "A_CHILD_COUNT",
    "A_ENABLED", "A_DISABLED", "A_AUTO_BACKUP", "A_OLD_DATA_CHK", "A_FB_SVC_CHK",
    "A_RIEKI_RITSU_FORMAT_CHANGE", "A_MITSUMORI_SUB"};

// A main window started against a private profile and fresh databases, the
// message boxes answered and recorded.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
        qputenv("XDG_DOCUMENTS_DIR", (home.path() + "/Documents").toUtf8());
        os::Registry::SetRootFolder(home.path() + "/config");
        // A local connection is served by this machine's server.
        db = testdb::freshServerCopy();
        setPath("DBPath", db->data);
        setPath("DB_PASSWORD", testdb::serverPassword());
        setPath("ZIPPath", db->zip);
        setKankyo("Server", "True");
        setKankyo("KIDO_ACTION", QStringLiteral(u"なし"));
        MessageBox::setAnswerer([this](const MessageBox::Request &r) {
            shown << r.text;
            return r.buttons == MessageBox::Buttons::Ok ? MessageBox::Result::Ok : MessageBox::Result::No;
        });
        CreateDataModules();
    }
    void TearDown() override
    {
        window.reset();
        FreeDataModules();
        MessageBox::setAnswerer({});
        for (const char *form : {"TF_mitsumori", "TF_koji", "TF_syain", "TF_password", "A_AUTO_BACKUP"}) {
            TF_main::RegisterChildWindow(form, {});
            TF_main::RegisterDialog(form, {});
        }
    }

    static void write(const QString &key, const QString &name, const QString &value)
    {
        os::Registry reg;
        ASSERT_TRUE(reg.OpenKey(key, true));
        reg.WriteString(name, value);
    }
    static void setPath(const QString &n, const QString &v) { write("\\Path", n, v); }
    static void setKankyo(const QString &n, const QString &v) { write("\\Kankyo", n, v); }

    void exec(const QString &sql)
    {
        fb::Connection c;
        c.connect(testdb::viaServer(db->data));
        c.executeImmediate(sql);
        c.disconnect();
    }

    TF_main &start()
    {
        window = std::make_unique<TF_main>(QStringList{});
        return *window;
    }
    // Starts with the program's connections through `relay`, every message
    // box answered OK and kept in `boxes`.
    TF_main &startThrough(const testsupport::TcpRelay &relay)
    {
        setPath("FBPort", QString::number(relay.port()));
        boxes.clear();
        MessageBox::setAnswerer([this](const MessageBox::Request &r) {
            boxes.push_back(r);
            return MessageBox::Result::Ok;
        });
        return start();
    }

    QStringList enabledWork() const
    {
        QStringList names;
        for (QAction *a : window->WorkActions())
            if (a->isEnabled())
                names << a->objectName();
        return names;
    }

    QTemporaryDir home;
    std::unique_ptr<testdb::Copy> db;
    std::unique_ptr<TF_main> window;
    QStringList shown;
    std::vector<MessageBox::Request> boxes;
};

// A copy of a database whose header names another on-disk structure
// version (its major number, the engine's own flag kept).
QByteArray withOds(QByteArray bytes, quint16 major)
{
    constexpr int kOdsOffset = 18;  // the page's 16-byte header, then the page size
    const quint16 v = 0x8000 | major;
    bytes[kOdsOffset] = char(v & 0xff);
    bytes[kOdsOffset + 1] = char(v >> 8);
    return bytes;
}

}  // namespace

TEST_F(MainWindowTest, GoodDatabaseEnablesTheTwentyWorkActionsAndRepointsTemplatesOnce)
{
    TF_main &w = start();
    EXPECT_FALSE(w.CONNECT_NG_FLG);
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
    for (const QString &name : kAllActions)
        EXPECT_NE(w.ActionByName(name), nullptr) << name.toStdString();
    EXPECT_EQ(w.WorkActions().size(), 20);
    EXPECT_TRUE(enabledWork().isEmpty());  // until the first activation
    EXPECT_EQ(w.A_MENU->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F12));

    w.FormActivate();
    // All but the ten list and master windows, which this test does not have.
    EXPECT_EQ(enabledWork().size(), 10);
    EXPECT_FALSE(w.OPEN_FLG);

    // The shipped template paths now point into this user's documents.
    ds::ClientDataSet *formats = DM_db_lookup->CDS_T_FORMAT;
    int repointed = 0;
    for (formats->First(); !formats->Eof(); formats->Next()) {
        const QString path = formats->FieldByName("XLS_PATH1").AsString();
        EXPECT_FALSE(path.contains("/home/design/Documents")) << path.toStdString();
        repointed += path.startsWith(settings::MyDocumentsPath()) ? 1 : 0;
    }
    EXPECT_GT(repointed, 0);
    os::Registry reg;
    ASSERT_TRUE(reg.OpenKey("\\Kankyo", false));
    EXPECT_EQ(reg.ReadString("FirstTime").value_or(""), "False");

    // The rate fields take the display format of the settings.
    EXPECT_EQ(DM_db_m->CDS_MITSUMORI_SUB->FieldByName("RIEKI_RITSU").DisplayFormat, ",0.0");
}

TEST_F(MainWindowTest, MissingServerLeavesOnlyTheSettingsAction)
{
    struct Case {
        const char *connect;
        const char *name;
        const char *expected;
    };
    const Case cases[] = {
        {"IP", "", "sudo systemctl start firebird3.0"},
        {"NAME", "nosuchhost.invalid", "③　ファイアウォールでポートの53051番が塞がれていないか。"},
    };
    for (const Case &c : cases) {
        shown.clear();
        setKankyo("Server", "False");
        setPath("SV_CONNECT", c.connect);
        setPath("SV_NAME", c.name);
        setPath("FBPort", "1");
        TF_main &w = start();
        EXPECT_TRUE(w.CONNECT_NG_FLG);
        ASSERT_EQ(shown.size(), 2) << shown.join('\n').toStdString();
        EXPECT_FALSE(shown[0].isEmpty());  // the connection's own error text
        EXPECT_TRUE(shown[1].contains(QString::fromUtf8(c.expected))) << shown[1].toStdString();
        EXPECT_FALSE(DM_db_m->SQLC_DB.connected());
        w.FormActivate();
        EXPECT_EQ(enabledWork(), QStringList{"A_KANKYO"});
        window.reset();
    }
}

// A path that names no usable database of this program, given as either
// database: the user is told which of the faults it is, with the path (the
// engine's words go behind "詳細"); nothing sends the user to start the
// server, only the settings stay usable, and the file is left as it was:
// a foreign database is never upgraded.
TEST_F(MainWindowTest, AWrongDatabaseFileIsNamedForWhatItIsAndLeftAsItWas)
{
    using F = TF_main::DatabaseFault;
    const QDir dir = QFileInfo(db->data).dir();
    QByteArray real;
    {
        QFile f(db->data);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        real = f.readAll();
    }
    const auto everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                          QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    auto file = [&](const char *name, const QByteArray &bytes) {
        const QString path = dir.filePath(QLatin1String(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.setPermissions(everyone);
        return path;
    };
    const QString folder = dir.filePath(QStringLiteral("FOLDER.FDB"));
    ASSERT_TRUE(dir.mkdir(QStringLiteral("FOLDER.FDB")));
    QFile::setPermissions(folder, everyone | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    const QString engineEmpty = dir.filePath(QStringLiteral("EMPTY_ENGINE.FDB"));
    {
        fb::Connection c;
        c.createDatabase(testdb::viaServer(engineEmpty));
        c.disconnect();
    }
    // The tables of a database, read through a connection of its own.
    auto tables = [](const QString &path) {
        fb::Connection c;
        c.connect(testdb::viaServer(path));
        fb::Statement q(c, QStringLiteral("SELECT LIST(TRIM(RDB$RELATION_NAME)) FROM "
                                          "(SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 "
                                          "ORDER BY 1)"));
        q.open();
        const QString list = q.fetch() && !q.isNull(0) ? q.asString(0) : QString();
        q.close();
        c.disconnect();
        return list;
    };
    // What shows that the file was left as it was: its bytes; for a file
    // the engine attaches (and so stamps its header page), its size or its
    // tables.
    enum class Kept { Bytes, Size, Tables };
    struct Case {
        const char *what;
        QString path;
        F fault;
        Kept kept;
    };
    const Case cases[] = {
        {"an empty file", file("ZERO.FDB", {}), F::Damaged, Kept::Bytes},
        {"a truncated database", file("TRUNC.FDB", real.left(3000)), F::Damaged, Kept::Bytes},
        {"half a real database", file("HALF.FDB", real.left(real.size() / 2)), F::Damaged, Kept::Size},
        {"a text file", file("NOTES.FDB", QByteArray(16384, 'x')), F::NotADatabase, Kept::Bytes},
        {"a folder", folder, F::Folder, Kept::Bytes},
        {"a missing path", dir.filePath(QStringLiteral("NOWHERE/DATA.FDB")), F::Missing, Kept::Bytes},
        {"a database of an older engine", file("ODS11.FDB", withOds(real, 11)), F::OtherEngineVersion, Kept::Bytes},
        {"a database of a newer engine", file("ODS13.FDB", withOds(real, 13)), F::OtherEngineVersion, Kept::Bytes},
        {"the postal-code database", db->zip, F::NotOurs, Kept::Tables},
        {"an empty database of the engine", engineEmpty, F::NotOurs, Kept::Tables},
    };
    std::vector<MessageBox::Request> boxes;
    MessageBox::setAnswerer([&](const MessageBox::Request &r) {
        boxes.push_back(r);
        return MessageBox::Result::Ok;
    });
    for (const char *which : {"DBPath", "ZIPPath"}) {
        for (const Case &c : cases) {
            // Nothing looks into the postal-code database: a file the engine
            // attaches is no fault there.
            if (QLatin1String(which) == QLatin1String("ZIPPath") && c.kept != Kept::Bytes)
                continue;
            SCOPED_TRACE(std::string(which) + ": " + c.what);
            const QFileInfo before(c.path);
            QByteArray bytes;
            if (before.isFile()) {
                QFile f(c.path);
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                bytes = f.readAll();
            }
            const QString tablesBefore = c.kept == Kept::Tables ? tables(c.path) : QString();
            boxes.clear();
            setPath("DBPath", db->data);
            setPath("ZIPPath", db->zip);
            setPath(QLatin1String(which), c.path);
            TF_main &w = start();
            EXPECT_TRUE(w.CONNECT_NG_FLG);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].icon, MessageBox::Icon::Error);
            EXPECT_EQ(boxes[0].text, TF_main::DatabaseFaultText(c.fault, c.path));
            EXPECT_TRUE(boxes[0].text.contains(c.path));
            EXPECT_FALSE(boxes[0].text.contains(QStringLiteral("systemctl")));
            EXPECT_FALSE(boxes[0].text.contains(QStringLiteral("アップデート")));
            EXPECT_EQ(boxes[0].detail.isEmpty(), c.fault == F::NotOurs);  // the engine's words, when it had any
            EXPECT_FALSE(DM_db_m->SQLC_DB.connected());
            EXPECT_FALSE(DM_db_m->SQLC_ZIP.connected());
            w.FormActivate();
            EXPECT_EQ(enabledWork(), QStringList{"A_KANKYO"});
            window.reset();
            // Left as it was.
            EXPECT_EQ(QFileInfo(c.path).exists(), before.exists());
            EXPECT_EQ(QFileInfo(c.path).isDir(), before.isDir());
            if (before.isFile() && c.kept == Kept::Bytes) {
                QFile f(c.path);
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                EXPECT_TRUE(f.readAll() == bytes);
            }
            if (c.kept == Kept::Size)
                EXPECT_EQ(QFileInfo(c.path).size(), bytes.size());
            if (c.kept == Kept::Tables)
                EXPECT_EQ(tables(c.path), tablesBefore);
        }
    }
    // The texts tell the faults apart.
    QSet<QString> texts;
    for (F f : {F::Missing, F::Folder, F::NotADatabase, F::Damaged, F::Unreadable, F::NotOurs, F::OtherEngineVersion,
                F::ConnectionLost})
        texts.insert(TF_main::DatabaseFaultText(f, QStringLiteral("/x")));
    EXPECT_EQ(texts.size(), 8);
    // Only a damaged file is sent to its backups.
    for (F f : {F::OtherEngineVersion, F::ConnectionLost}) {
        EXPECT_FALSE(TF_main::DatabaseFaultText(f, QStringLiteral("/x")).contains(QStringLiteral("バックアップから")));
    }
}

// The connection to the server lost right after the database was attached
// (the first read of its tables fails): the user is told so and sent to the
// server and the network, not to a restore; the file is left as it was.
TEST_F(MainWindowTest, AConnectionLostRightAfterAttachingIsToldAsSuch)
{
    using F = TF_main::DatabaseFault;
    auto read = [](const QString &path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    };
    const QByteArray before = read(db->data);
    // The program's connections go through a relay that cuts the first (the
    // business database) once the second (the postal codes) comes.
    testsupport::TcpRelay relay(53051);  // the test server
    relay.cutFirstOnSecond();
    ASSERT_GT(relay.port(), 0);
    TF_main &w = startThrough(relay);
    EXPECT_TRUE(w.CONNECT_NG_FLG);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, MessageBox::Icon::Error);
    EXPECT_EQ(boxes[0].text, TF_main::DatabaseFaultText(F::ConnectionLost, db->data));
    EXPECT_FALSE(boxes[0].detail.isEmpty());  // the engine's words
    EXPECT_FALSE(DM_db_m->SQLC_DB.connected());
    w.FormActivate();
    EXPECT_EQ(enabledWork(), QStringList{"A_KANKYO"});
    window.reset();
    FreeDataModules();
    // Left as it was: the engine's attachment leaves its marks in the
    // header page (counters) and the transaction inventory only; every
    // other page is as it was.
    const QByteArray after = read(db->data);
    ASSERT_EQ(after.size(), before.size());
    constexpr int kPage = 16384;
    constexpr char kHeaderPage = 1, kTransactionPage = 3;
    for (qsizetype at = 0; at < before.size(); at += kPage) {
        if (before.mid(at, kPage) == after.mid(at, kPage))
            continue;
        EXPECT_TRUE(before[at] == kHeaderPage || before[at] == kTransactionPage) << "page " << at / kPage;
        EXPECT_EQ(before[at], after[at]);
    }
}

// The line cut at any point of the start's schema check: the user is told
// that the connection was lost, never a change statement, the engine's
// words as the message or an upgrade that failed.
TEST_F(MainWindowTest, AConnectionCutDuringTheSchemaCheckIsToldAsALostConnection)
{
    using F = TF_main::DatabaseFault;
    for (int answers = 6; answers <= 30; ++answers) {
        SCOPED_TRACE(answers);
        testsupport::TcpRelay relay(53051);
        ASSERT_GT(relay.port(), 0);
        relay.cutFirstAfterAnswers(answers);
        TF_main &w = startThrough(relay);
        EXPECT_TRUE(w.CONNECT_NG_FLG);
        QStringList texts;
        for (const MessageBox::Request &r : boxes)
            texts << r.text;
        ASSERT_EQ(boxes.size(), 1u) << texts.join(QStringLiteral(" / ")).toStdString();
        EXPECT_EQ(boxes[0].text, TF_main::DatabaseFaultText(F::ConnectionLost, db->data));
        window.reset();
    }
}

TEST_F(MainWindowTest, FailedUpgradeSaysSoAndLeavesOnlyTheSettingsAction)
{
    exec("ALTER TABLE T_KAISYA DROP M_FOLDER_ID, DROP S_FOLDER_ID, DROP K_FOLDER_ID, "
         "DROP M_FOLDER_FLG, DROP S_FOLDER_FLG, DROP K_FOLDER_FLG");
    exec("CREATE EXCEPTION E_KAISYA_FROZEN 'company record frozen'");
    exec("CREATE TRIGGER T_KAISYA_FROZEN FOR T_KAISYA BEFORE UPDATE AS BEGIN EXCEPTION E_KAISYA_FROZEN; END");
    TF_main &w = start();
    EXPECT_TRUE(w.CONNECT_NG_FLG);
    EXPECT_EQ(shown.value(shown.size() - 1), QStringLiteral(u"データベースのアップデートに失敗しました。"));
    w.FormActivate();
    EXPECT_EQ(enabledWork(), QStringList{"A_KANKYO"});
    // The first start's repointing waits for a good start.
    os::Registry reg;
    ASSERT_TRUE(reg.OpenKey("\\Kankyo", false));
    EXPECT_FALSE(reg.ReadString("FirstTime").has_value());
}

TEST_F(MainWindowTest, StartUpPasswordGatesTheWorkActionsAndTheAutomaticBackup)
{
    exec("UPDATE T_KAISYA SET L_PASSWORD = 'hash'");
    int backups = 0;
    TF_main::RegisterDialog("A_AUTO_BACKUP", [&](TMainFrame &) { return ++backups > 0; });
    for (const bool right : {false, true}) {
        TF_main::RegisterDialog("TF_password", [right](TMainFrame &) { return right; });
        TF_main &w = start();
        w.FormActivate();
        EXPECT_EQ(enabledWork().size(), right ? 10 : 0);
        shown.clear();
        EXPECT_EQ(w.CheckRight(w.A_M_SYAIN), right);
        EXPECT_EQ(shown, right ? QStringList{} : QStringList{QStringLiteral(u"実行する権限がありません。")});
        ASSERT_TRUE(w.FormCloseQuery());
        EXPECT_EQ(backups, right ? 1 : 0);  // no backup after a wrong password
        window.reset();
    }
}

TEST_F(MainWindowTest, ChildWindowIsMadeOnceAndFreedOnClose)
{
    int made = 0;
    TF_main::RegisterChildWindow("TF_mitsumori", [&](TMainFrame &) {
        ++made;
        auto *w = new QWidget;
        w->setWindowTitle(QStringLiteral(u"見積書一覧"));
        return w;
    });
    TF_main &w = start();
    w.FormActivate();
    w.show();
    w.A_MITSUMORI->trigger();
    w.A_MITSUMORI->trigger();
    EXPECT_EQ(made, 1);
    ASSERT_EQ(w.MdiArea->subWindowList().size(), 1);
    EXPECT_TRUE(w.MdiArea->subWindowList().first()->isMaximized());  // the first child
    EXPECT_TRUE(w.A_MITSUMORI->isEnabled());

    w.MdiArea->subWindowList().first()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w.ChildWindow("TF_mitsumori"), nullptr);
    w.A_MITSUMORI->trigger();
    EXPECT_EQ(made, 2);
}

TEST_F(MainWindowTest, AWorkActionWaitsForItsWindowAndForTheRightsOfTheRun)
{
    // The start-up choice names a list whose window is not there: nothing
    // opens and nothing is said.
    setKankyo("KIDO_ACTION", QStringLiteral(u"工事"));
    TF_main &w = start();
    w.show();
    w.FormActivate();
    EXPECT_TRUE(w.MdiArea->subWindowList().isEmpty());
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
    for (QAction *a : {w.A_KOJI, w.A_MITSUMORI, w.A_SEIKYU, w.A_NYUKIN, w.A_TYUMON, w.A_M_BUZAI,
                       w.A_M_FORMAT, w.A_M_CUSTMOR, w.A_M_HATTYUSAKI, w.A_M_SYAIN})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    // The right itself is there: a pick list may still change employees.
    EXPECT_TRUE(w.CheckRight(w.A_M_SYAIN));
    EXPECT_TRUE(shown.isEmpty());

    // A window registered while the program runs makes its action usable.
    TF_main::RegisterChildWindow("TF_koji", [](TMainFrame &) { return new QWidget; });
    EXPECT_TRUE(w.A_KOJI->isEnabled());
    w.A_KOJI->trigger();
    EXPECT_EQ(w.MdiArea->subWindowList().size(), 1);
    EXPECT_TRUE(w.A_KOJI->isEnabled());

    // Without the rights of the run, a registered window does not enable it.
    w.A_DISABLED->trigger();
    TF_main::RegisterChildWindow("TF_syain", [](TMainFrame &) { return new QWidget; });
    EXPECT_FALSE(w.A_M_SYAIN->isEnabled());
    EXPECT_FALSE(w.A_KOJI->isEnabled());
    w.A_ENABLED->trigger();
    EXPECT_TRUE(w.A_M_SYAIN->isEnabled());
}

TEST_F(MainWindowTest, ManualSaysWhyItCannotBeShown)
{
    TF_main &w = start();
    const QString manual = TF_main::ManualFile();
    ASSERT_FALSE(QFile::exists(manual));
    w.A_MANUAL->trigger();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral(u"マニュアルのファイルが見つかりません。"))) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(manual));

    // The test platform has no desktop to open files with.
    QFile file(manual);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4\n");
    file.close();
    const auto removeManual = qScopeGuard([&] { QFile::remove(manual); });
    shown.clear();
    w.A_MANUAL->trigger();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral(u"マニュアルを開くプログラムが見つかりません。"))) << shown[0].toStdString();
}

TEST_F(MainWindowTest, BoundsAreWrittenAtCloseAndRestoredAtTheNextStart)
{
    {
        TF_main &w = start();
        w.move(40, 30);
        w.resize(900, 650);
        ASSERT_TRUE(w.FormCloseQuery());
        EXPECT_FALSE(DM_db_m->SQLC_DB.connected());
        window.reset();
    }
    TF_main &again = start();  // no longer the first start
    EXPECT_EQ(again.pos(), QPoint(40, 30));
    EXPECT_EQ(again.size(), QSize(900, 650));
}

TEST_F(MainWindowTest, ClosingWhileADialogIsOpenSendsItAltC)
{
    TF_main &w = start();
    w.FormActivate();
    w.show();
    QDialog dlg(&w);
    auto *layout = new QVBoxLayout(&dlg);
    auto *closeButton = new QPushButton(QStringLiteral(u"閉じる(&C)"), &dlg);
    layout->addWidget(closeButton);
    QObject::connect(closeButton, &QPushButton::clicked, &dlg, &QDialog::reject);
    bool refused = false;
    QTimer::singleShot(0, &w, [&] { refused = !w.close(); });
    QTimer::singleShot(5000, &dlg, &QDialog::accept);  // a safety net only
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(w.isVisible());
}

TEST_F(MainWindowTest, FirstStartAsksForTheStartUpWindowAndStoresTheChoice)
{
    setKankyo("KIDO_ACTION", "");
    int made = 0;
    TF_main::RegisterChildWindow("TF_mitsumori", [&](TMainFrame &) {
        ++made;
        return new QWidget;
    });
    TF_main &w = start();
    w.show();
    // Closed with the window's own close button: the first choice stands.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &w, [] {
        if (auto *dlg = qobject_cast<TF_kido_select *>(QApplication::activeModalWidget()))
            dlg->reject();
    });
    poll.start(20);
    w.FormActivate();
    poll.stop();
    EXPECT_EQ(w.KIDO_ACTION, QStringLiteral(u"見積書"));
    EXPECT_EQ(made, 1);
    os::Registry reg;
    ASSERT_TRUE(reg.OpenKey("\\Kankyo", false));
    EXPECT_EQ(reg.ReadString("KIDO_ACTION").value_or(""), QStringLiteral(u"見積書"));
}

// A start with an estimate on the command line shows only that estimate's
// editor, on the given line, and the program ends when the editor closes.
TEST_F(MainWindowTest, CommandLineStartOpensOnlyTheEstimateEditorAndEndsWithIt)
{
    exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, KOJI_NAME) VALUES ('0000000001', '別窓の見積')"));
    exec(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, "
                        "KOMOKU_NAME) VALUES ('0000000101', '0000000001', '0000001101', '0000000000', 0, '行')"));
    setKankyo("VIEW_COLUMN_INI", "True");
    TF_mitsumori_sub::RegisterCommandLineStart();
    const auto unregister = qScopeGuard([] { TF_main::OpenCommandLineEditor = {}; });
    window = std::make_unique<TF_main>(
        QStringList{"0000000001", "100", "50", "1200", "800", "0000000101"});
    ASSERT_TRUE(window->StartUp());

    TF_mitsumori_sub *editor = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *e = qobject_cast<TF_mitsumori_sub *>(w); e && e->isVisible())
            editor = e;
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(editor->STAND_ALONE);
    EXPECT_FALSE(editor->IsCoverShown());  // on the line it was started for
    EXPECT_EQ(editor->Document().VST().Data(editor->Document().VST().FocusedNode).R_M_SUB_ID,
              QStringLiteral("0000000101"));

    QPointer<TF_mitsumori_sub> alive(editor);
    QTimer::singleShot(0, editor, [editor] { editor->close(); });
    QTimer::singleShot(20000, qApp, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(alive.isNull());  // freed on close
}

TEST(FirstStartSamples, MissingTemplatesAreCopiedNeverOverTheUsers)
{
    QTemporaryDir samples, docs, elsewhere;
    for (const char *name : {"mitsumori.xlsx", "mitsumori_betto.xlsx"}) {
        QFile f(samples.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("sample");
    }
    const QString excel = docs.filePath("QuillmarkVela3/excel");
    ASSERT_TRUE(QDir().mkpath(excel));
    {
        QFile mine(excel + "/mitsumori_betto.xlsx");
        ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
        mine.write("mine");
    }
    const QStringList paths{excel + "/mitsumori.xlsx", excel + "/mitsumori_betto.xlsx",
                            elsewhere.filePath("mitsumori.xlsx"), excel + "/unknown.xlsx"};
    EXPECT_EQ(TF_main::CopyMissingSamples(paths, samples.path(), docs.path()), 1);
    auto content = [](const QString &p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    };
    EXPECT_EQ(content(excel + "/mitsumori.xlsx"), QByteArray("sample"));
    EXPECT_EQ(content(excel + "/mitsumori_betto.xlsx"), QByteArray("mine"));
    EXPECT_FALSE(QFile::exists(elsewhere.filePath("mitsumori.xlsx")));
    EXPECT_FALSE(QFile::exists(excel + "/unknown.xlsx"));
    EXPECT_TRUE(QFileInfo(excel + "/mitsumori.xlsx").isWritable());
}
