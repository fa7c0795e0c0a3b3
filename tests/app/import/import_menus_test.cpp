// "インポート" where a user finds it: in the menu each master window merges
// into the main window's menu bar (customers, suppliers, employees,
// materials) and in the material categories' menu and pop-up. Each opens
// the import window with its target and the caller's defaults; after OK
// the customer list shows the new rows.

#include "app/import/import_window.h"
#include "shell/main/f_main.h"
#include "shell/start/windows.h"
#include "data/modules/data_modules.h"
#include "data/modules/dm_db_m.h"
#include "masters/b_kubun_tree.h"
#include "masters/buzai.h"
#include "masters/customers.h"
#include "platform/dataset/dataset.h"
#include "platform/os/registry.h"
#include "platform/text/csv_writer.h"
#include "platform/tree/tree_view.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/file_prompt.h"
#include "platform/ui/message_box.h"
#include "tests/support/menu_walker.h"
#include "tests/support/program_home.h"
#include "tests/support/test_db.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using menuwalk::MenuWalker;

namespace {

// Runs the main window with a copy of the database and takes the import through its menus. A test
// opens a master window first, because that puts its menu into the bar; a MenuWalker then collects
// the entries, entry picks one by caption and place, and runFrom triggers it and works on the
// modal import window from a timer. Prompts never wait for a person: message texts collect in
// shown, and file dialogs return whatever answer holds at that moment.
class ImportMenusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testprogram::PrepareStart(home, db);
        // Both answerers are set before the modules and the main window exist, so a message raised
        // while they start is recorded, and the connection assertion below can print it. A request
        // with buttons other than Ok is answered No.
        MessageBox::setAnswerer([this](const MessageBox::Request &r) {
            shown << r.text;
            return r.buttons == MessageBox::Buttons::Ok ? MessageBox::Result::Ok : MessageBox::Result::No;
        });
        FilePrompt::setAnswerer([this](const FilePrompt::Request &) { return answer; });
        CreateDataModules();
        start::RegisterWindows();
        main = std::make_unique<TF_main>(QStringList{});
        ASSERT_FALSE(main->CONNECT_NG_FLG) << shown.join('\n').toStdString();
        main->FormActivate();
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    }
    void TearDown() override
    {
        // The main window goes before the data modules it was built on. The answerers are cleared
        // last: they capture this fixture and must not outlive it, yet a message during the
        // teardown still finds them.
        main.reset();
        FreeDataModules();
        MessageBox::setAnswerer({});
        FilePrompt::setAnswerer({});
    }
    // Runs `act` on the import window once it shows modally.

    // The entry found at `where` with that caption, enabled.
    static QAction *entry(const MenuWalker &walk, const QString &caption, const QString &where)
    {
        // Several menus carry the same caption, so the place decides. A disabled entry is passed
        // over, and null then tells the caller that nothing usable was found.
        for (const menuwalk::Found &f : walk.Find(caption))
            if (f.where == where && f.enabled)
                return f.action.data();
        return nullptr;
    }
    // Opens the import window through the entry and hands it to `act`
    // while it is open; false when it did not open.
    bool runFrom(QAction *a, const std::function<void(csvimport::TF_import &)> &act)
    {
        bool opened = false;
        // The function holds itself through the shared pointer so that it can queue its own next
        // try, every 10 ms, until the active modal widget is a visible import window.
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [&opened, act, poll] {
            if (auto *w = qobject_cast<csvimport::TF_import *>(QApplication::activeModalWidget()); w && w->isVisible()) {
                opened = true;
                act(*w);
                // When act pressed OK and the import went through, the window is already hidden.
                // Otherwise Cancel closes it, since the modal loop inside trigger would not end by
                // itself.
                if (w->isVisible())
                    QTest::mouseClick(w->B_CANCEL, Qt::LeftButton);
            } else {
                QTimer::singleShot(10, *poll);
            }
        };
        QTimer::singleShot(10, *poll);
        // The first try has to be queued before this call, which stays in the import window's
        // modal loop until that window closes.
        a->trigger();
        return opened;
    }

    // Declared first and so destroyed last: the folder outlives the database copy and the main
    // window.
    QTemporaryDir home;
    std::unique_ptr<testdb::Copy> db;
    std::unique_ptr<TF_main> main;
    QStringList shown;
    QString answer;
};

TEST_F(ImportMenusTest, EachMasterWindowOpensTheImportOfItsTarget)
{
    struct Case {
        QAction *open;
        const char *menu;
        const char *call;
    };
    // Materials come last, and the part after the loop works on the materials window this case
    // leaves open.
    const Case cases[] = {
        {main->A_M_CUSTMOR, "顧客(&A)", "顧客"},
        {main->A_M_HATTYUSAKI, "発注先(&A)", "発注先"},
        {main->A_M_SYAIN, "社員(&A)", "社員"},
        {main->A_M_BUZAI, "部材(&A)", "部材"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.call);
        c.open->trigger();
        QApplication::processEvents();
        MenuWalker walk(*main);
        ASSERT_TRUE(walk.WalkMenuBar());
        QAction *import = entry(walk, QStringLiteral("インポート"), QStringLiteral("menu:") + QString::fromUtf8(c.menu));
        ASSERT_NE(import, nullptr) << walk.Check({{"インポート", QStringLiteral("menu:") + c.menu, true}}).join('\n').toStdString();
        // Copied out while the import window is open and compared after it has closed.
        QString call, category;
        EXPECT_TRUE(runFrom(import, [&](csvimport::TF_import &w) {
            call = w.CALL;
            category = w.INS_B_KUBUN_ID;
        }));
        EXPECT_EQ(call, QString::fromUtf8(c.call));
        if (c.open == main->A_M_BUZAI) {
            ASSERT_NE(masters::F_buzai, nullptr);
            EXPECT_EQ(category, masters::F_buzai->KubunTree->NewMaterialCategory());
        }
    }

    // The category tree's pop-up and the merged category menu.
    ASSERT_NE(masters::F_buzai, nullptr);
    masters::TF_buzai &buzai = *masters::F_buzai;
    // One walker takes both walks, so the entries of the pop-up and of the menu bar are searched
    // together and differ only in their place string.
    MenuWalker walk(*main);
    ASSERT_TRUE(walk.WalkPopup(buzai.VST, QPoint(20, 8), QStringLiteral("PM_VST")));
    ASSERT_TRUE(walk.WalkMenuBar());
    QAction *popup = entry(walk, QStringLiteral("インポート"), QStringLiteral("popup:PM_VST"));
    ASSERT_NE(popup, nullptr);
    EXPECT_NE(entry(walk, QStringLiteral("インポート"), QStringLiteral("menu:分類(&B)")), nullptr);
    QString call;
    // Starts below the accepted range, so the check for at least 1 fails if the window never
    // opened.
    int level = -1;
    EXPECT_TRUE(runFrom(popup, [&](csvimport::TF_import &w) {
        call = w.CALL;
        level = w.INS_NODE_LEVEL;
    }));
    EXPECT_EQ(call, QStringLiteral("部材の分類"));
    EXPECT_GE(level, 1);
}

TEST_F(ImportMenusTest, AfterOkTheCustomerListShowsTheNewRows)
{
    const QString file = home.filePath(QStringLiteral("c.csv"));
    ASSERT_TRUE(text::WriteCsvLines(file, {QStringLiteral("コードNo,顧客名"), QStringLiteral("X01,新しい顧客"),
                                           QStringLiteral("X02,もう一つ")},
                                    text::CsvEncoding::Cp932));
    main->A_M_CUSTMOR->trigger();
    QApplication::processEvents();
    ASSERT_NE(masters::F_custmor, nullptr);
    masters::F_custmor->Activated();  // the first activation reads the list
    ds::ClientDataSet *list = masters::F_custmor->DataSet();
    ASSERT_TRUE(list->Active());
    // Counted only after the activation, because the list has no rows to count before it is read.
    const int before = list->RecordCount();
    MenuWalker walk(*main);
    ASSERT_TRUE(walk.WalkMenuBar());
    QAction *import = entry(walk, QStringLiteral("インポート"), QStringLiteral("menu:顧客(&A)"));
    ASSERT_NE(import, nullptr);
    // Has to be set before the import window opens: F4 there asks the file prompt, which returns
    // this path.
    answer = file;
    EXPECT_TRUE(runFrom(import, [](csvimport::TF_import &w) {
        w.E_FILE->setFocus();
        QTest::keyClick(w.E_FILE, Qt::Key_F4);
        QTest::mouseClick(w.B_OK, Qt::LeftButton);
    }));
    // shown is not cleared after SetUp, so this also covers messages from the program's start.
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
    ASSERT_TRUE(list->Active());
    // The file has three lines, but the first is the header, so two rows are added.
    EXPECT_EQ(list->RecordCount(), before + 2);
    EXPECT_TRUE(list->Locate(QStringLiteral("CUST_CD"), QStringLiteral("X02")));
}

}  // namespace
