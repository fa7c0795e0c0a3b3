// The environment settings dialog against a private settings store: the
// values it shows and stores, its checks, its immediate tools and the
// connection test on a real database.
#include "app/dialogs/kankyo_dialog.h"
#include "shell/main/f_main.h"
#include "app/settings/main_settings.h"
#include "platform/os/registry.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/message_box.h"
#include "tests/app/print/private_cups.h"
#include "tests/support/test_db.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QHelpEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The fixture puts this in FB_PWD before each test. The text is unlike any label or setting, so
// finding it in a widget can only mean that the password itself leaked there.
const QString kSecret = QStringLiteral("pw-Zq81-never-shown");

// Replaces what the dialog would reach outside the process or wait for: the registry root becomes
// a temporary folder, and message boxes and pickers are answered from members. A test first sets
// settings::Current() or the store, then calls open(), drives the widgets and reads back the
// properties, the store and the recorded messages. GoogleTest builds a new fixture for each test,
// so folders, answers and records start fresh.
class KankyoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(store.isValid());
        os::Registry::SetRootFolder(store.path());
        // Copied before the lines below change anything, so TearDown can give the next test the
        // settings as they were, and a test can compare against the untouched values.
        saved = settings::Current();
        settings::Current().FB_PWD = kSecret;
        // Folders that exist, so that OK passes unless a test spoils them.
        settings::Current().BACKUPPass = work.path();
        settings::Current().GRIDPass = work.path();
        // The handler reads `answer` when the box is raised, not when it is installed, so a test
        // may switch between Yes and No from one click to the next.
        MessageBox::setAnswerer([this](const MessageBox::Request &r) {
            shown << r.text;
            return answer;
        });
        TF_kankyo::SetFolderPicker([this](const QString &title, const QString &, QWidget *) {
            asked << title;
            return folderAnswer;
        });
        // Returns whatever colorAnswer holds at that moment. It starts empty, which stands for a
        // cancelled choice.
        TF_kankyo::SetColorPicker([this](int, QWidget *) { return colorAnswer; });
    }
    void TearDown() override
    {
        settings::Current() = saved;
        // The three handlers capture this fixture, which is destroyed after TearDown. Left
        // installed, they would point to a dead object in the next test that raises a box or a
        // picker.
        MessageBox::setAnswerer(nullptr);
        TF_kankyo::SetFolderPicker(nullptr);
        TF_kankyo::SetColorPicker(nullptr);
    }

    // Uses show() and not a modal run, so control returns to the test at once and it can work the
    // widgets itself. The caller owns the dialog, and it goes away at the end of the caller's
    // scope.
    std::unique_ptr<TF_kankyo> open()
    {
        auto dlg = std::make_unique<TF_kankyo>();
        dlg->show();
        return dlg;
    }
    // Returns void because ASSERT_TRUE needs that. A failed assertion leaves only this helper; the
    // calling test is marked as failed but runs on.
    static void write(const QString &key, const QString &name, const QString &value)
    {
        os::Registry reg;
        ASSERT_TRUE(reg.OpenKey(key, true));
        reg.WriteString(name, value);
        reg.Flush();
    }
    // Gives nullopt when the key does not open, so a test can tell "never stored" from a stored
    // empty text.
    static std::optional<QString> readStr(const QString &key, const QString &name)
    {
        os::Registry reg;
        if (!reg.OpenKey(key, false))
            return std::nullopt;
        return reg.ReadString(name);
    }
    // As readStr, for numbers. A name missing from an existing key also has no value instead of 0,
    // which the position reset test relies on.
    static std::optional<int> readInt(const QString &key, const QString &name)
    {
        os::Registry reg;
        if (!reg.OpenKey(key, false))
            return std::nullopt;
        return reg.ReadInteger(name);
    }

    // Holds the registry only. Folders and files that the tests create go into `work`, so neither
    // can disturb the other; both are removed with the fixture.
    QTemporaryDir store;
    QTemporaryDir work;
    TMainSettings saved;
    QStringList shown;
    QStringList asked;
    // Yes by default, so a tool that asks for confirmation goes ahead unless the test sets No
    // first.
    MessageBox::Result answer = MessageBox::Result::Yes;
    QString folderAnswer;
    std::optional<int> colorAnswer;
};

// One round trip: settings into widgets, changed widgets through OK into settings::Current() and
// the store, and the result into a second dialog. Some values are deliberately left alone, to see
// that OK stores those too.
TEST_F(KankyoTest, ShowsTheSettingsAndStoresTheChangesInPropertiesAndStore)
{
    // A reference and not a copy, so after OK the same `st` shows what the dialog wrote back.
    TMainSettings &st = settings::Current();
    st.SortOrder = QStringLiteral("登録順");
    st.AUTO_SAVE_FLG = QStringLiteral("いつでも");  // neither "する" nor "しない"
    st.AutoBackUpDisplay = QStringLiteral("表示");
    st.LINK_COLOR = settings::kLinkColorBlue;
    st.SV_CONNECT = QStringLiteral("NAME");
    st.SV_NAME = QStringLiteral("srv01");
    st.OS_BIT = QStringLiteral("32bit");
    st.SAVE_FILE_NAME = QStringLiteral("NAME");
    st.CSV_ENCODING = QStringLiteral("ANSI");
    st.MOKUHYO_RIEKI_RITSU = 35;
    st.GridColor = 0x123456;
    st.KIDO_ACTION = QString();
    // Planted under the key into which OK writes the SV_ values and the port, so an OK that
    // cleared or rewrote the whole key would be noticed below.
    write(QStringLiteral("\\Path"), QStringLiteral("DB_PASSWORD"), QStringLiteral("stored-pw"));

    auto dlg = open();
    EXPECT_FALSE(dlg->OK_FLG);
    EXPECT_TRUE(dlg->CB_SORT->isChecked());
    // The unknown value falls back to this entry. OK then writes the fallback back, although the
    // test never touches the box, so the odd text is gone from both the property and the store.
    EXPECT_EQ(dlg->CB_AUTO_SAVE->currentText(), "毎回確認");
    EXPECT_EQ(dlg->CB_AUTOBACKUPDISPLAY->currentIndex(), 0);
    EXPECT_EQ(dlg->CB_LINK_COLOR->currentText(), "青");
    EXPECT_EQ(dlg->CB_CONNECT->currentText(), "コンピュータ名");
    EXPECT_EQ(dlg->CB_SV_NAME->currentText(), "srv01");
    EXPECT_EQ(dlg->CB_OS->currentText(), "32bit");
    EXPECT_TRUE(dlg->RB_FILE_NAME_KOJI->isChecked());
    EXPECT_EQ(dlg->CB_CSV_ENCODING->currentText(), "ANSI");
    EXPECT_EQ(dlg->E_RIEKI_RITSU->text(), "35");
    EXPECT_EQ(TF_kankyo::PanelColor(dlg->P_C_119), 0x123456);
    // An empty setting selects nothing; it does not fall back to the first entry.
    EXPECT_EQ(dlg->CB_ACTION->currentIndex(), -1);
    // isHidden() and not !isVisible(): a widget on a page that is not in front is invisible
    // anyway, while isHidden() is true only if the widget itself was hidden.
    EXPECT_TRUE(dlg->CB_CSV_ENCODING->isHidden());
    EXPECT_TRUE(dlg->CB_SERVER->isHidden());
    EXPECT_TRUE(dlg->E_MS->isHidden());

    // Change a value of every kind.
    dlg->CB_SORT->setChecked(false);
    dlg->CB_HINT->setChecked(false);
    dlg->CB_RIEKI_RITSU_FORMAT->setCurrentText(QStringLiteral(",0.##"));
    dlg->CB_ACTION->setCurrentText(QStringLiteral("見積書"));
    dlg->CB_TANKA_TOOL->setCurrentIndex(1);
    dlg->E_AUTO_SAVE_INTERVAL->setValue(120);
    dlg->CB_LINK_COLOR->setCurrentIndex(1);
    dlg->RB_FILE_NAME_NO->setChecked(true);
    dlg->E_RIEKI_RITSU->setText(QStringLiteral("15"));
    dlg->VNE_MAX_SU->setText(QStringLiteral("7"));
    dlg->CB_BACKUP->setChecked(false);
    // Entry 1 is the IP address, stored as "IP"; entry 0 is the computer name, stored as "NAME".
    dlg->CB_CONNECT->setCurrentIndex(1);
    dlg->VNE_IP1->setText(QStringLiteral("192"));
    dlg->VNE_IP2->setText(QStringLiteral("168"));
    dlg->VNE_IP3->setText(QStringLiteral("1"));
    dlg->VNE_IP4->setText(QStringLiteral("20"));
    dlg->CB_PORT->setEditText(QStringLiteral("3050"));
    // Must be set before the click, because the picker is called from within it. The colour ends
    // up in EnterColor.
    colorAnswer = 0x0A0B0C;
    dlg->P_C_201->click();
    // Called directly instead of through the button for its return value: true when the checks
    // pass and the values are stored, false when a check refuses.
    ASSERT_TRUE(dlg->Button1Click());
    EXPECT_TRUE(dlg->OK_FLG);
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();

    // The properties of the run.
    EXPECT_EQ(st.SortOrder, "コードNo順");
    EXPECT_EQ(st.Show_Hint, "False");
    EXPECT_EQ(st.RIEKI_RITSU_FORMAT, ",0.##");
    EXPECT_EQ(st.AUTO_SAVE_FLG, "毎回確認");
    EXPECT_EQ(st.AUTO_SAVE_INTERVAL, 120);
    EXPECT_EQ(st.LINK_COLOR, settings::kLinkColorBlack);
    EXPECT_EQ(st.EnterColor, 0x0A0B0C);
    EXPECT_EQ(st.MOKUHYO_RIEKI_RITSU, 15);
    EXPECT_EQ(st.SV_CONNECT, "IP");
    EXPECT_EQ(st.SV_IP1, "192");
    EXPECT_EQ(st.FBPort, "3050");

    // The store.
    const QString P = QStringLiteral("\\Path"), K = QStringLiteral("\\Kankyo");
    // Rows such as SV_NAME, OS_BIT and CSV_ENCODING were not edited above, so the table also
    // proves that OK writes unchanged fields. SV_NAME is kept even though the connection is now by
    // IP.
    const struct {
        QString key, name, value;
    } strings[] = {
        {K, "SortOrder", "コードNo順"},     {K, "ShowHint", "False"},
        {K, "RIEKI_RITSU_FORMAT", ",0.##"}, {K, "KIDO_ACTION", "見積書"},
        {K, "TANKA_TOOL", "電卓"},          {K, "AutoSaveFlg", "毎回確認"},
        {K, "LINK_COLOR", "xclBlack"},      {K, "SAVE_FILE_NAME", "No"},
        {K, "CSV_ENCODING", "ANSI"},        {K, "AutoBackUp", "False"},
        {K, "AutoBackUpDisplay", "表示"},   {K, "Server", "False"},
        {P, "SV_CONNECT", "IP"},            {P, "SV_IP1", "192"},
        {P, "SV_IP4", "20"},                {P, "FBPort", "3050"},
        {P, "SV_NAME", "srv01"},            {P, "OS_BIT", "32bit"},
        {P, "GRIDPass", work.path()},       {P, "SV_PROTOCOL", "TCP"},
    };
    // "<missing>" stands in for an absent value, so a failure shows whether the name was never
    // written or holds the wrong text.
    for (const auto &e : strings)
        EXPECT_EQ(readStr(e.key, e.name).value_or("<missing>"), e.value) << e.name.toStdString();
    EXPECT_EQ(readInt(K, "AUTO_SAVE_INTERVAL"), 120);
    EXPECT_EQ(readInt(K, "BackUpCountMax"), 7);
    EXPECT_EQ(readInt(K, "MOKUHYO_RIEKI_RITSU"), 15);
    EXPECT_EQ(readInt(K, "EnterColor"), 0x0A0B0C);
    EXPECT_EQ(readInt(K, "GridColor"), 0x123456);
    // Colours under \PColor are stored as six hex digits of text, whereas those under \Kankyo,
    // such as GridColor, are stored as integers.
    EXPECT_EQ(readStr("\\PColor", "ColorA"), "E0E1FC");
    EXPECT_EQ(readStr("\\PColor", "ColorP"), "FFFFFF");
    // The database account is left as it was.
    EXPECT_EQ(readStr(P, "DB_PASSWORD"), "stored-pw");
    // The user name was never in the store, and OK must not create an entry for it either.
    EXPECT_FALSE(readStr(P, "DB_USER").has_value());

    // Reopened, the dialog shows what was stored.
    auto again = open();
    EXPECT_FALSE(again->CB_SORT->isChecked());
    EXPECT_EQ(again->CB_RIEKI_RITSU_FORMAT->currentText(), ",0.##");
    EXPECT_EQ(again->CB_ACTION->currentText(), "見積書");
    EXPECT_EQ(again->CB_LINK_COLOR->currentText(), "黒");
    EXPECT_TRUE(again->RB_FILE_NAME_NO->isChecked());
    EXPECT_EQ(again->CB_CONNECT->currentText(), "IPアドレス");
    EXPECT_EQ(again->VNE_IP4->text(), "20");
    EXPECT_EQ(TF_kankyo::PanelColor(again->P_C_201), 0x0A0B0C);
}

// Goes the whole way: the main window's action opens the registered dialog modally, OK closes it,
// and the main window takes over the new values and announces them once.
TEST_F(KankyoTest, OkFromTheMainWindowUpdatesItAtOnce)
{
    // Set before the main window is built, so that home and data lookups made from here on end up
    // in the private folder.
    qputenv("HOME", work.path().toUtf8());
    qputenv("XDG_DATA_HOME", (work.path() + "/data").toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (work.path() + "/Documents").toUtf8());
    // A starting format that differs from the one chosen below, so that the format action has a
    // real change to react to.
    write("\\Kankyo", "RIEKI_RITSU_FORMAT", ",0.0");
    TF_main main(QStringList{});  // no data modules: only the settings action works
    main.BACKUPPass = work.path();
    main.GRIDPass = work.path();
    TF_main::RegisterDialog("TF_kankyo", &TF_kankyo::Run);
    QSignalSpy formatRuns(main.A_RIEKI_RITSU_FORMAT_CHANGE, &QAction::triggered);
    QSignalSpy changed(&main, &TF_main::settingsChanged);
    // trigger() below does not return while the modal dialog is open, so the work on the dialog is
    // queued beforehand. The timer fires inside the dialog's own event loop, where
    // activeModalWidget() is that dialog.
    QTimer::singleShot(0, [] {
        auto *dlg = qobject_cast<TF_kankyo *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->CB_HINT->setChecked(false);
        dlg->CB_RIEKI_RITSU_FORMAT->setCurrentText(",0.###");
        // Ends the modal loop, so trigger() can return. Without this click the test would hang.
        dlg->Button1->click();
    });
    main.A_KANKYO->setEnabled(true);  // as after a failed connection
    main.A_KANKYO->trigger();
    // The registration is shared by the whole process, so it is emptied again for later tests.
    TF_main::RegisterDialog("TF_kankyo", {});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(formatRuns.count(), 1);
    EXPECT_EQ(main.RIEKI_RITSU_FORMAT, ",0.###");
    EXPECT_EQ(main.Show_Hint, "False");
    // The main window's hints are off at once, for everything in it.
    struct Counter : QObject {
        int seen = 0;
        // Counts tooltip events and lets everything through: ++seen is 1 or more, so `< 0` is
        // false and the filter returns false.
        bool eventFilter(QObject *, QEvent *e) override { return e->type() == QEvent::ToolTip && ++seen < 0; }
    } counter;
    // The filter installed last runs first among an object's filters. A count of 0 therefore means
    // the event was stopped before it got to the widget at all.
    main.PageControl1->installEventFilter(&counter);
    QHelpEvent tip(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
    QApplication::sendEvent(main.PageControl1, &tip);
    EXPECT_EQ(counter.seen, 0);
    EXPECT_EQ(readStr("\\Kankyo", "RIEKI_RITSU_FORMAT"), ",0.###");
}

// The printer list is asked of the print service while the window shows:
// the window is up at once, the chosen printer is kept while the list is
// asked for, and a service that does not answer leaves it as it was.
TEST_F(KankyoTest, ThePrinterListFillsWithoutHoldingTheWindow)
{
    cups_test::PrivateCups cups;
    const QString why = cups.startWithPdfPrinter();
    // An empty text means the private print service is running. Otherwise it gives the reason, and
    // the test is skipped, since the machine and not the dialog is at fault.
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    ASSERT_EQ(cups.addPdfPrinter(QStringLiteral("Other"), cups.path(QStringLiteral("out/Other.pdf"))), QString());
    cups_test::SilentService silent;
    // The shorter limit of 1000 ms keeps the case without an answer quick. It also stays far below
    // the 20000 ms that the loop waits for the search to end.
    const int savedTimeout = print_system::RequestTimeoutMsec.load();
    print_system::RequestTimeoutMsec = 1000;
    struct Case {
        bool answers;
        const char *setting;
        QStringList items;
        const char *chosen;  // after the list is in
        const char *stored;  // PR_NAME after OK
    };
    // The middle case loses its printer only because a list did arrive. Without an answer, as in
    // the last case, nothing proves the printer gone, so the setting survives OK.
    const Case cases[] = {
        {true, "Other", {"Other", "PDF"}, "Other", "Other"},
        {true, "Gone", {"Other", "PDF"}, "", ""},         // a printer no longer installed
        {false, "事務所", {"事務所"}, "事務所", "事務所"},  // the service does not answer: kept
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setting);
        if (c.answers)
            cups.use();
        else
            qputenv("CUPS_SERVER", silent.server().toUtf8());
        // The setting and the server address must both be in place before open(), because the
        // dialog is already looking for printers when it returns.
        settings::Current().PR_NAME = QString::fromUtf8(c.setting);
        auto dlg = open();
        EXPECT_TRUE(dlg->isVisible());
        // Still searching right after open() shows that opening did not wait for the service.
        EXPECT_TRUE(dlg->LookingForPrinters());
        EXPECT_EQ(dlg->CB_PRINTER->currentText(), QString::fromUtf8(c.setting));
        // qWaitFor keeps processing events while it waits, so the result can reach the dialog.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg->LookingForPrinters(); }, 20000));
        QStringList items;
        for (int i = 0; i < dlg->CB_PRINTER->count(); ++i)
            items << dlg->CB_PRINTER->itemText(i);
        // Sorted because the order in which the service names its printers is not part of the
        // check.
        items.sort();
        EXPECT_EQ(items, c.items);
        // No selection counts as empty text, so "Gone" must end with nothing chosen and not with
        // the first printer of the list.
        EXPECT_EQ(dlg->CB_PRINTER->currentIndex() < 0 ? QString() : dlg->CB_PRINTER->currentText(),
                  QString::fromUtf8(c.chosen));
        EXPECT_TRUE(dlg->CB_PRINTER->isEnabled());
        // The tooltip must be empty exactly when the service answered. After a timeout it has to
        // hold some text.
        EXPECT_EQ(dlg->CB_PRINTER->toolTip().isEmpty(), c.answers) << dlg->CB_PRINTER->toolTip().toStdString();
        ASSERT_TRUE(dlg->Button1Click());
        EXPECT_EQ(settings::Current().PR_NAME, QString::fromUtf8(c.stored));
    }
    print_system::RequestTimeoutMsec = savedTimeout;
    qunsetenv("CUPS_SERVER");
}

TEST_F(KankyoTest, CancelStoresNothing)
{
    auto dlg = open();
    // Flips whatever state the box has, so there is a real change to lose whatever the default is.
    dlg->CB_SORT->setChecked(!dlg->CB_SORT->isChecked());
    dlg->Button2->click();
    EXPECT_FALSE(dlg->OK_FLG);
    EXPECT_EQ(settings::Current().SortOrder, saved.SortOrder);
    EXPECT_FALSE(readStr("\\Kankyo", "SortOrder").has_value());
}

// Return on a check box confirms the dialog (the box keeps the state Space
// gave it); Return in a text field moves on to the next field.
TEST_F(KankyoTest, ReturnOnACheckBoxConfirmsAndInAFieldMovesOn)
{
    auto dlg = open();
    dlg->activateWindow();
    // Keyboard focus needs an active window, and the focus check at the end of the test would mean
    // nothing without it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    // The page must be in front before its check box can take the focus.
    dlg->PageControl1->setCurrentWidget(dlg->TS_MOVE);
    dlg->CB_ENTER_COPY->setFocus();
    const bool was = dlg->CB_ENTER_COPY->isChecked();
    QTest::keyClick(dlg->CB_ENTER_COPY, Qt::Key_Space);
    QTest::keyClick(dlg->CB_ENTER_COPY, Qt::Key_Return);
    EXPECT_TRUE(dlg->OK_FLG) << shown.join(u'|').toStdString();
    EXPECT_FALSE(dlg->isVisible());
    // Space inverted the box and Return must not invert it again, so the stored text is the
    // opposite of the state at opening.
    EXPECT_EQ(readStr("\\Kankyo", "EnterKeyCopyFlg"), was ? u"False" : u"True");

    auto again = open();
    again->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(again.get()));
    QLineEdit *field = nullptr;
    for (int page = 0; page < again->PageControl1->count() && !field; ++page) {
        again->PageControl1->setCurrentIndex(page);
        QList<QLineEdit *> fields;  // a page with two fields at least: the first is not the last
        // An editable combo box contains a QLineEdit of its own. Those are left out, because the
        // rule under test is about plain text fields.
        for (QLineEdit *e : again->PageControl1->currentWidget()->findChildren<QLineEdit *>())
            if (e->isVisible() && e->isEnabled() && !e->isReadOnly() && !qobject_cast<QComboBox *>(e->parentWidget()))
                fields << e;
        if (fields.size() >= 2)
            field = fields.first();
    }
    ASSERT_TRUE(field);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(again->isVisible());
    EXPECT_NE(QApplication::focusWidget(), field);
}

TEST_F(KankyoTest, EachCheckRefusesOnItsPageAndField)
{
    // A path inside the private folder that is never created, so it is certain not to exist.
    const QString missing = work.filePath(QStringLiteral("nowhere"));
    struct Case {
        const char *what;
        // Breaks one thing in a dialog that would otherwise pass, so the message that appears
        // belongs to that check.
        std::function<void(TF_kankyo &)> spoil;
        // A pointer to member, because the table is built before any dialog exists. It is applied
        // to each new dialog in the loop.
        QWidget *TF_kankyo::*page;
        QString message;
    };
    const std::vector<Case> cases = {
        {"empty target rate", [](TF_kankyo &d) { d.E_RIEKI_RITSU->clear(); }, &TF_kankyo::TS_COLOR,
         "色を変える利益率の値を入力してください。"},
        {"backup folder empty",
         [](TF_kankyo &d) {
             // The folder is checked only while the backup is switched on, so the case switches it
             // on itself and does not depend on the setting. The grid cases do the same.
             d.CB_BACKUP->setChecked(true);
             d.E_BACKUP_PASS->clear();
         },
         &TF_kankyo::TS_BACKUP, "自動バックアップファイルの保存先フォルダを入力してください。"},
        {"backup folder missing",
         [&](TF_kankyo &d) {
             d.CB_BACKUP->setChecked(true);
             d.E_BACKUP_PASS->setText(missing);
         },
         &TF_kankyo::TS_BACKUP, "自動バックアップファイルの保存先フォルダが存在しません。"},
        {"backup count empty", [](TF_kankyo &d) { d.VNE_MAX_SU->clear(); }, &TF_kankyo::TS_BACKUP,
         "自動バックアップファイルの作成数を入力してください。"},
        {"backup count 0", [](TF_kankyo &d) { d.VNE_MAX_SU->setText(QStringLiteral("0")); },
         &TF_kankyo::TS_BACKUP, "自動バックアップファイルの作成数を入力してください。"},
        {"grid folder empty",
         [](TF_kankyo &d) {
             d.CB_GRID->setChecked(true);
             d.E_GRID_PATH->clear();
         },
         &TF_kankyo::TS_GRID, "グリッドの状態を保存するフォルダを入力してください。"},
        {"grid folder missing",
         [&](TF_kankyo &d) {
             d.CB_GRID->setChecked(true);
             d.E_GRID_PATH->setText(missing);
         },
         &TF_kankyo::TS_GRID, "グリッドの状態を保存するフォルダが存在しません。"},
        {"fourth address part empty",
         [](TF_kankyo &d) {
             // Selects the IP entry, because the address parts matter only for that kind of
             // connection. The next case selects entry 0 for the computer name.
             d.CB_CONNECT->setCurrentIndex(1);
             d.VNE_IP4->clear();
         },
         &TF_kankyo::TS_SERVER, "IPアドレスが不正です。"},
        {"computer name empty",
         [](TF_kankyo &d) {
             d.CB_CONNECT->setCurrentIndex(0);
             d.CB_SV_NAME->setEditText(QString());
         },
         &TF_kankyo::TS_SERVER, "コンピュータ名を入力してください。"},
        {"port empty", [](TF_kankyo &d) { d.CB_PORT->setEditText(QString()); }, &TF_kankyo::TS_SERVER,
         "ポート番号を入力してください。"},
        {"wait time empty", [](TF_kankyo &d) { d.E_MS->clear(); }, &TF_kankyo::TS_SERVER,
         "待機時間を入力してください。"},
    };
    // The field each case must focus.
    const std::vector<std::function<QWidget *(TF_kankyo &)>> fields = {
        [](TF_kankyo &d) { return d.E_RIEKI_RITSU; },  [](TF_kankyo &d) { return d.E_BACKUP_PASS; },
        [](TF_kankyo &d) { return d.E_BACKUP_PASS; },  [](TF_kankyo &d) { return d.VNE_MAX_SU; },
        [](TF_kankyo &d) { return d.VNE_MAX_SU; },     [](TF_kankyo &d) { return d.E_GRID_PATH; },
        [](TF_kankyo &d) { return d.E_GRID_PATH; },    [](TF_kankyo &d) { return d.VNE_IP4; },
        [](TF_kankyo &d) { return d.CB_SV_NAME; },     [](TF_kankyo &d) { return d.CB_PORT; },
        [](TF_kankyo &d) { return d.E_MS; },
    };
    // `cases` and `fields` are matched by position: index 7 is the empty fourth address part and
    // VNE_IP4. A new case needs its field at the same place in the second list.
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.what);
        // Emptied for each case, because the comparison below wants exactly one message: a refusal
        // must stop the checks and not go on to complain about the next field.
        shown.clear();
        auto dlg = open();
        c.spoil(*dlg);
        EXPECT_FALSE(dlg->Button1Click());
        EXPECT_FALSE(dlg->OK_FLG);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(shown, QStringList{c.message});
        EXPECT_EQ(dlg->PageControl1->currentWidget(), (*dlg).*c.page);
        QWidget *field = fields[i](*dlg);
        // Focus may sit on an editor inside the field, as in a combo box, so a descendant counts
        // too. The dialog's own focusWidget() is asked, which does not need the window to be
        // active.
        EXPECT_TRUE(dlg->focusWidget() == field || field->isAncestorOf(dlg->focusWidget()));
    }
    // None of the refused attempts stored anything, not even a value that has no check of its own.
    EXPECT_FALSE(readStr("\\Kankyo", "ShowHint").has_value());
}

TEST_F(KankyoTest, SwitchedOffFeaturesAndOddAddressesPass)
{
    // Both folders would be refused if their features were on: one does not exist, the other is
    // empty.
    settings::Current().BACKUPPass = work.filePath(QStringLiteral("nowhere"));
    settings::Current().GRIDPass = QString();
    auto dlg = open();
    dlg->CB_BACKUP->setChecked(false);
    dlg->CB_GRID->setChecked(false);
    dlg->CB_CONNECT->setCurrentIndex(1);
    // 300 is beyond the range of an address part, yet it passes and is stored as typed.
    dlg->VNE_IP1->setText(QStringLiteral("300"));
    EXPECT_TRUE(dlg->Button1Click()) << shown.join('\n').toStdString();
    EXPECT_EQ(readStr("\\Path", "SV_IP1"), "300");
}

TEST_F(KankyoTest, NumberFieldsTakeDigitsOnly)
{
    auto dlg = open();
    for (QLineEdit *e : {dlg->E_RIEKI_RITSU, dlg->VNE_MAX_SU, dlg->VNE_IP1, dlg->E_MS}) {
        e->clear();
        // The minus, the point and the letter are dropped and the digits kept in order: 1, 5, 2
        // gives "152". The keys are sent straight to each field, so its page need not be in front.
        QTest::keyClicks(e, QStringLiteral("-1.5a2"));
        EXPECT_EQ(e->text(), "152") << e->objectName().toStdString();
    }
}

// With Excel mode off the colour mode can be chosen and the printer change box is locked;
// switching it on reverses both and sets the colour mode back to "not specified".
TEST_F(KankyoTest, ExcelModeLocksTheColourMode)
{
    settings::Current().PRINT_COLOR_MODE = QStringLiteral("白黒");
    settings::Current().EXCEL_MODE = QStringLiteral("False");
    // Stored as on, yet the box must open unchecked and locked, because it is only available in
    // Excel mode.
    settings::Current().DF_PRINTER_CHANGE_FLG = QStringLiteral("True");
    auto dlg = open();
    EXPECT_EQ(dlg->CB_COLOR_MODE->currentText(), "白黒");
    EXPECT_TRUE(dlg->CB_COLOR_MODE->isEnabled());
    EXPECT_FALSE(dlg->CB_DF_PRINTER_CHANGE_FLG->isChecked());
    EXPECT_FALSE(dlg->CB_DF_PRINTER_CHANGE_FLG->isEnabled());
    // click() and not setChecked(), so it acts as a user would and handlers of the clicked signal
    // run as well.
    dlg->CB_EXCEL_MODE->click();
    EXPECT_EQ(dlg->CB_COLOR_MODE->currentText(), "指定しない");
    EXPECT_FALSE(dlg->CB_COLOR_MODE->isEnabled());
    EXPECT_TRUE(dlg->CB_DF_PRINTER_CHANGE_FLG->isEnabled());
}

// Changes the width to 64bit and back. OK turns "C:\Program Files\X" into "C:\Program Files
// (x86)\X" in both stored paths, and 32bit restores the plain folder.
TEST_F(KankyoTest, WordWidthRewritesTheDatabasePaths)
{
    const QString plain = QStringLiteral("C:\\Program Files\\X\\data\\DATA.FDB");
    const QString x86 = QStringLiteral("C:\\Program Files (x86)\\X\\data\\DATA.FDB");
    write("\\Path", "DBPath", plain);
    write("\\Path", "ZIPPath", QStringLiteral("C:\\Program Files\\X\\data\\ZIP\\ZIP.FDB"));
    {
        auto dlg = open();
        dlg->CB_OS->setCurrentText(QStringLiteral("64bit"));
        ASSERT_TRUE(dlg->Button1Click());
    }
    EXPECT_EQ(readStr("\\Path", "DBPath"), x86);
    EXPECT_EQ(readStr("\\Path", "ZIPPath"), "C:\\Program Files (x86)\\X\\data\\ZIP\\ZIP.FDB");
    {
        auto dlg = open();
        EXPECT_EQ(dlg->CB_OS->currentText(), "64bit");
        dlg->CB_OS->setCurrentText(QStringLiteral("32bit"));
        ASSERT_TRUE(dlg->Button1Click());
    }
    EXPECT_EQ(readStr("\\Path", "DBPath"), plain);
    EXPECT_EQ(KankyoProgramFilesPath("/opt/Program Files/x", "64bit"), "/opt/Program Files (x86)/x");
    // A path that already has the (x86) folder must come back unchanged, or storing 64bit twice
    // would add the suffix twice.
    EXPECT_EQ(KankyoProgramFilesPath(x86, "64bit"), x86);
}

TEST_F(KankyoTest, GridResetDeletesOnlyLayoutFilesOfTheStoredFolder)
{
    QDir dir(work.path());
    ASSERT_TRUE(dir.mkdir("grids"));
    // A folder whose name looks like a layout file. The reset must neither remove it nor delete
    // the .grd file inside it.
    ASSERT_TRUE(dir.mkdir("grids/sub.grd"));
    const QString grids = dir.filePath("grids");
    auto touch = [](const QString &path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    };
    // Two names end in .grd and must go. The other two must stay; "F_a.grd.bak" contains .grd but
    // does not end in it.
    for (const char *name : {"F_koji_list.grd", "F_mitsumori_sub_GRID1.grd", "notes.txt", "F_a.grd.bak"})
        touch(grids + u'/' + QString::fromLatin1(name));
    touch(grids + "/sub.grd/inner.grd");
    settings::Current().GRIDPass = grids;

    auto dlg = open();
    dlg->E_GRID_PATH->setText(work.path());  // edited, not stored: not used
    answer = MessageBox::Result::No;
    dlg->Button4->click();
    // After No the four files are still there. The folder sub.grd is not in the count, since only
    // files are listed.
    EXPECT_EQ(QDir(grids).entryList(QDir::Files).size(), 4);

    answer = MessageBox::Result::Yes;
    dlg->Button4->click();
    EXPECT_EQ(shown.last(), "グリッドの設定を初期化してよろしいですか？");
    EXPECT_EQ(QDir(grids).entryList(QDir::Files, QDir::Name), (QStringList{"F_a.grd.bak", "notes.txt"}));
    EXPECT_TRUE(QFile::exists(grids + "/sub.grd/inner.grd"));
}

// The reset acts in two ways: the database paths go to the store at once, while the connection
// fields change only in the dialog and wait for OK. After reject() the new paths remain, but the
// old name and port are still in force.
TEST_F(KankyoTest, ServerResetIsStoredAtOnceEvenWhenCancelled)
{
    write("\\Path", "DBPath", "/srv/old/DATA.FDB");
    write("\\Path", "SV_NAME", "oldname");
    // Starting values that differ from those the reset puts in, so each field checked below has to
    // have been changed by it.
    settings::Current().SERVER_FLG = QStringLiteral("False");
    settings::Current().SV_CONNECT = QStringLiteral("IP");
    settings::Current().SV_IP1 = QStringLiteral("10");
    settings::Current().FBPort = QStringLiteral("3050");
    auto dlg = open();
    dlg->Button5->click();
    EXPECT_EQ(shown.last(), "サーバの設定を初期化してよろしいですか？");
    EXPECT_EQ(dlg->CB_CONNECT->currentText(), "コンピュータ名");
    EXPECT_EQ(dlg->CB_SV_NAME->currentText(), "localhost");
    EXPECT_EQ(dlg->VNE_IP1->text(), "127");
    EXPECT_EQ(dlg->VNE_IP4->text(), "1");
    EXPECT_EQ(dlg->CB_OS->currentText(), "32bit");
    EXPECT_EQ(dlg->CB_PORT->currentText(), "53051");
    dlg->reject();
    // The server's data folder, outside the program's own.
    EXPECT_EQ(readStr("\\Path", "DBPath"), "/var/lib/quillmarkvela3/DATA.FDB");
    EXPECT_EQ(readStr("\\Path", "ZIPPath"), "/var/lib/quillmarkvela3/ZIP/ZIP.FDB");
    EXPECT_EQ(readStr("\\Path", "SV_NAME"), "oldname");
    EXPECT_FALSE(readStr("\\Path", "FBPort").has_value());
    EXPECT_EQ(settings::Current().FBPort, "3050");

    // A local connection goes through this machine's server: the same folder.
    settings::Current().SERVER_FLG = QStringLiteral("True");
    auto local = open();
    local->Button5->click();
    EXPECT_EQ(readStr("\\Path", "DBPath"), "/var/lib/quillmarkvela3/DATA.FDB");
    EXPECT_EQ(readStr("\\Path", "ZIPPath"), "/var/lib/quillmarkvela3/ZIP/ZIP.FDB");
}

// Writes a position and a size for one window, refuses the reset once and then accepts it. Only
// the position may go; the width stays.
TEST_F(KankyoTest, PositionResetDeletesTopAndLeftOnly)
{
    {
        os::Registry reg;
        ASSERT_TRUE(reg.OpenKey("\\F_koji_list", true));
        reg.WriteInteger("Top", 10);
        reg.WriteInteger("Left", 20);
        reg.WriteInteger("Width", 300);
    }
    auto dlg = open();
    answer = MessageBox::Result::No;
    dlg->Button6->click();
    EXPECT_EQ(readInt("\\F_koji_list", "Top"), 10);
    answer = MessageBox::Result::Yes;
    dlg->Button6->click();
    EXPECT_EQ(shown.last(), "フォームの位置を初期化してよろしいですか？");
    EXPECT_FALSE(readInt("\\F_koji_list", "Top").has_value());
    EXPECT_FALSE(readInt("\\F_koji_list", "Left").has_value());
    EXPECT_EQ(readInt("\\F_koji_list", "Width"), 300);
    // The number of windows whose position is reset. It has to be adjusted here when a key is
    // added to or taken from the list.
    EXPECT_EQ(TF_kankyo::PositionKeys().size(), 31);
    // The test wrote only to \F_koji_list, but this key too must exist once the reset has run.
    EXPECT_TRUE(os::Registry().KeyExists("\\F_syukei_name_syukei"));
}

TEST_F(KankyoTest, ColourResetPutsTheShippedColoursBackButNotTheRate)
{
    // Colours that differ from the shipped ones, so a reset that skipped a panel would leave its
    // old value and be caught.
    settings::Current().GridColor = 0x010101;
    settings::Current().RiekiDownColor = 0x020202;
    settings::Current().TitleSelectFromColor = 0x030303;
    settings::Current().MOKUHYO_RIEKI_RITSU = 33;
    auto dlg = open();
    dlg->Button3->click();
    EXPECT_EQ(TF_kankyo::PanelColor(dlg->P_C_119), 0xE4FEE0);
    EXPECT_EQ(TF_kankyo::PanelColor(dlg->P_C_RIEKI_DOWN), settings::clRed);
    EXPECT_EQ(TF_kankyo::PanelColor(dlg->P_C_TITLE_S_FROM), 0xE8A766);
    EXPECT_EQ(TF_kankyo::PanelColor(dlg->P_C_TITLE_FONT), settings::clWhite);
    EXPECT_EQ(dlg->E_RIEKI_RITSU->text(), "33");
    EXPECT_EQ(settings::Current().GridColor, 0x010101);  // nothing stored before OK
    // A cancelled colour choice keeps the panel's colour.
    colorAnswer.reset();
    // The panel already shows its shipped colour from the reset, so the same value after the click
    // shows that the cancelled choice changed nothing.
    dlg->P_C_SU->click();
    EXPECT_EQ(TF_kankyo::PanelColor(dlg->P_C_SU), 0xE0E1FC);
}

TEST_F(KankyoTest, FolderButtonsAskForAFolder)
{
    auto dlg = open();
    folderAnswer = work.path();
    // Each button passes its own title, so the recorded order shows that the right button asked
    // for the right folder.
    dlg->E_GRID_PATH->clickButton();
    dlg->E_BACKUP_PASS->clickButton();
    EXPECT_EQ(asked, (QStringList{"グリッド保存フォルダの選択", "バックアップフォルダの選択"}));
    EXPECT_EQ(dlg->E_GRID_PATH->text(), work.path());
    EXPECT_EQ(dlg->E_BACKUP_PASS->text(), work.path());
    folderAnswer.clear();  // cancelled
    // Need not exist: folders are checked on OK, and this test never confirms the dialog.
    dlg->E_GRID_PATH->setText("/keep");
    dlg->E_GRID_PATH->clickButton();
    EXPECT_EQ(dlg->E_GRID_PATH->text(), "/keep");
}

TEST_F(KankyoTest, F1OnTheServerPageShowsTheExcelFields)
{
    auto dlg = open();
    // The key is sent straight to the port box while another page is in front. The same key on the
    // same box works further down, so it is the current page that decides.
    QTest::keyClick(dlg->CB_PORT, Qt::Key_F1);
    EXPECT_TRUE(dlg->E_MS->isHidden());  // not on the server page
    dlg->PageControl1->setCurrentWidget(dlg->TS_SERVER);
    QTest::keyClick(dlg->CB_PORT, Qt::Key_F1);
    EXPECT_FALSE(dlg->E_MS->isHidden());
    EXPECT_FALSE(dlg->CB_EXCEL_PROGID->isHidden());
}

TEST_F(KankyoTest, ConnectionTestReportsSuccessAndFailureWithoutThePassword)
{
    // The test always goes through the server, even with "local" chosen.
    auto db = testdb::freshServerCopy();
    write("\\Path", "DBPath", db->data);
    TMainSettings &st = settings::Current();
    st.SERVER_FLG = QStringLiteral("True");
    st.SV_CONNECT = QStringLiteral("IP");
    // Replaces the fixture's dummy password, since a real login has to succeed here. The last loop
    // therefore looks for this password in the messages and not for kSecret.
    st.FB_PWD = testdb::serverPassword();
    auto dlg = open();
    dlg->CB_PORT->setEditText(QStringLiteral("53051"));
    dlg->B_TESTClick();
    // Stops the test if the count is wrong, because the next line would otherwise index an empty
    // list.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], "サーバ：127.0.0.1\r\n\r\n接続に成功しました。");

    // Over the network to a port nothing listens on.
    dlg->CB_SERVER->setCurrentIndex(1);
    dlg->CB_PORT->setEditText(QStringLiteral("1"));
    dlg->B_TESTClick();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_FALSE(shown[1].contains("接続に成功しました。"));
    EXPECT_FALSE(shown[1].isEmpty());
    // Covers the success message as well as the failure, whose wording may come from the database
    // error.
    for (const QString &text : shown)
        EXPECT_FALSE(text.contains(testdb::serverPassword()));
}

TEST_F(KankyoTest, NoControlShowsTheDatabasePassword)
{
    settings::Current().DB_USER = QStringLiteral("SYSDBA");
    auto dlg = open();
    // Brings up the fields that are normally hidden, so that the search covers the dialog in its
    // fullest state.
    dlg->ShowExcelFields();
    QStringList texts;
    for (QWidget *w : dlg->findChildren<QWidget *>()) {
        // text() returns the real content even if a field shows only dots, so a masked password
        // would be found too.
        if (auto *e = qobject_cast<QLineEdit *>(w))
            texts << e->text();
        // Goes through the whole list of the box and not just the current entry, since a user can
        // open it and read the rest.
        if (auto *c = qobject_cast<QComboBox *>(w))
            for (int i = 0; i < c->count(); ++i)
                texts << c->itemText(i);
        if (auto *l = qobject_cast<QLabel *>(w))
            texts << l->text();
        // The common base class covers push buttons, check boxes and radio buttons in one go.
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            texts << b->text();
        texts << w->toolTip();
    }
    // Guards against an empty success: if the search found hardly any widgets, the loop below
    // would pass without having checked anything.
    EXPECT_GT(texts.size(), 80);
    for (const QString &t : texts)
        EXPECT_FALSE(t.contains(kSecret)) << t.toStdString();
}

}  // namespace
