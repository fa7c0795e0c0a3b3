// The keyboard focus of the list windows across a search, in the program's
// main window as a user meets them: a word typed into the search box leaves
// the focus there, Return takes it to the found rows and Down moves on them;
// a search run while the rows have the focus gives it back to the rows.

#include "app/grid/multi_title_grid.h"
#include "shell/main/f_main.h"
#include "app/maintenance/backup_dialog.h"
#include "shell/start/windows.h"
#include "data/modules/data_modules.h"
#include "data/modules/dm_db_m.h"
#include "platform/db/fbdb.h"
#include "platform/ui/file_prompt.h"
#include "platform/ui/message_box.h"
#include "tests/support/menu_walker.h"
#include "tests/support/program_home.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class ListFocusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testprogram::PrepareStart(home, db);
        if (HasFatalFailure())
            return;
        MessageBox::setAnswerer([this](const MessageBox::Request &r) {
            boxes << r.text;
            return r.buttons == MessageBox::Buttons::Ok ? MessageBox::Result::Ok : MessageBox::Result::No;
        });
        CreateDataModules();
        start::RegisterWindows();
        main = std::make_unique<TF_main>(QStringList{});
        ASSERT_FALSE(main->CONNECT_NG_FLG) << boxes.join('\n').toStdString();
        main->FormActivate();
        main->resize(1300, 800);
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    }
    void TearDown() override
    {
        main.reset();
        FreeDataModules();
        MessageBox::setAnswerer({});
    }
    void exec(const char *sql) { DM_db_m->SQLC_DB.execute(QString::fromUtf8(sql)); }
    // The window's delayed search has run.
    static bool searched(QWidget *w)
    {
        for (QTimer *t : w->findChildren<QTimer *>())
            if (t->isActive() && t->isSingleShot())
                return false;
        return true;
    }

    // While `w` is disabled (busy with a query), the desktop gives the main
    // window the focus back as its activation does: to the first control
    // that takes it, when none of the window has it.
    struct DesktopFocus : QObject {
        QWidget *main = nullptr;
        int moved = 0;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            auto *w = qobject_cast<QWidget *>(o);
            if (e->type() == QEvent::EnabledChange && w && !w->isEnabled() &&
                qobject_cast<QMdiSubWindow *>(w->parentWidget()) && !QApplication::focusWidget()) {
                QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
                QCoreApplication::sendEvent(main, &tab);
                ++moved;
            }
            return false;
        }
    };

    QTemporaryDir home;
    std::unique_ptr<testdb::Copy> db;
    std::unique_ptr<TF_main> main;
    QStringList boxes;
};

}  // namespace

TEST_F(ListFocusTest, ASearchLeavesTheFocusWhereItWasAndReturnTakesItToTheFoundRows)
{
    // Two rows with the word in each seeded list, one without.
    exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME) VALUES ('0000090001', 'M1', 'Board95張り')");
    exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME) VALUES ('0000090002', 'M2', 'Board95撤去')");
    exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME) VALUES ('0000090003', 'M3', '塗装')");
    exec("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_NAME) VALUES ('0000080001', 'S1', 'Board95張り')");
    exec("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_NAME) VALUES ('0000080002', 'S2', 'Board95撤去')");
    exec("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_NAME) VALUES ('0000080003', 'S3', '塗装')");
    exec("INSERT INTO T_NYUKIN (NYUKIN_ID, NYUKIN_DATE, BIKOU) VALUES ('0000070001', '2024-04-01', 'Board95代')");
    exec("INSERT INTO T_NYUKIN (NYUKIN_ID, NYUKIN_DATE, BIKOU) VALUES ('0000070002', '2024-04-02', 'Board95残')");
    exec("INSERT INTO T_NYUKIN (NYUKIN_ID, NYUKIN_DATE, BIKOU) VALUES ('0000070003', '2024-04-03', '塗装')");
    exec("INSERT INTO T_KOJI (KOJI_ID, KOJI_CD, KOJI_NAME) VALUES ('0000060001', 'K1', 'Board95張り')");
    exec("INSERT INTO T_KOJI (KOJI_ID, KOJI_CD, KOJI_NAME) VALUES ('0000060002', 'K2', 'Board95撤去')");
    exec("INSERT INTO T_KOJI (KOJI_ID, KOJI_CD, KOJI_NAME) VALUES ('0000060003', 'K3', '塗装')");
    exec("INSERT INTO T_TYUMON (T_ID, T_NO, KOJI_NAME) VALUES ('0000050001', 'T1', 'Board95張り')");
    exec("INSERT INTO T_TYUMON (T_ID, T_NO, KOJI_NAME) VALUES ('0000050002', 'T2', 'Board95撤去')");
    exec("INSERT INTO T_TYUMON (T_ID, T_NO, KOJI_NAME) VALUES ('0000050003', 'T3', '塗装')");
    exec("INSERT INTO T_CUSTMOR (CUST_ID, CUST_CD, CUST_NAME) VALUES ('0000040001', 'C1', 'Board95商会')");
    exec("INSERT INTO T_CUSTMOR (CUST_ID, CUST_CD, CUST_NAME) VALUES ('0000040002', 'C2', 'Board95工業')");
    exec("INSERT INTO T_CUSTMOR (CUST_ID, CUST_CD, CUST_NAME) VALUES ('0000040003', 'C3', '塗装店')");
    const QStringList seeded{"TF_mitsumori", "TF_seikyu", "TF_nyukin", "TF_koji", "TF_tyumon", "TF_custmor"};

    DesktopFocus desktop;
    desktop.main = main.get();
    qApp->installEventFilter(&desktop);
    auto focusName = [] {
        QWidget *f = QApplication::focusWidget();
        return f ? (f->objectName().isEmpty() ? QString::fromLatin1(f->metaObject()->className()) : f->objectName()).toStdString()
                 : std::string("nothing");
    };
    QStringList walked;
    int moved = 0;  // the desktop took the focus away during a search
    for (const QString &form : TF_main::RegisteredForms().children) {
        SCOPED_TRACE(form.toStdString());
        ASSERT_TRUE(main->OpenForm(form));
        QWidget *w = main->ChildWindow(form);
        ASSERT_NE(w, nullptr);
        auto *word = w->findChild<QComboBox *>(QStringLiteral("CB_WORD"));
        auto *grid = w->findChild<grid::TMultiTitleJvDBGrid *>(QStringLiteral("RxDBGrid1"));
        if (!word || !grid) {
            w->close();
            continue;
        }
        walked << form;
        const bool rows = seeded.contains(form);
        ASSERT_TRUE(QTest::qWaitFor([&] { return searched(w) && grid->model() && (!rows || grid->model()->rowCount() > 0); }, 5000));
        // Into the search box by its key, a word typed: the search runs and
        // the focus stays in the box.
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(word->hasFocus()) << focusName();
        desktop.moved = 0;
        QTest::keyClicks(word, QStringLiteral("95"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return searched(w); }, 5000));
        QCoreApplication::processEvents();
        moved += desktop.moved;
        EXPECT_TRUE(word->hasFocus()) << focusName();
        if (rows)
            EXPECT_TRUE(QTest::qWaitFor([&] { return grid->model()->rowCount() == 2; }, 5000))
                << grid->model()->rowCount() << word->currentText().toStdString();

        // Return: on to the found rows, where Down moves.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_TRUE(grid->hasFocus()) << focusName();
        if (rows) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            EXPECT_EQ(grid->currentIndex().row(), 1);
        }

        // A search run while the rows have the focus gives it back to them.
        desktop.moved = 0;
        word->setEditText(QStringLiteral("9"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return searched(w); }, 5000));
        QCoreApplication::processEvents();
        EXPECT_TRUE(grid->hasFocus()) << focusName();
        w->close();
        QCoreApplication::processEvents();
    }
    qApp->removeEventFilter(&desktop);
    EXPECT_GT(moved, 0);
    for (const char *form : {"TF_mitsumori", "TF_seikyu", "TF_nyukin", "TF_koji", "TF_tyumon", "TF_custmor"})
        EXPECT_TRUE(walked.contains(QLatin1String(form))) << form;
}

// A function key works as soon as a list shows: F1 pressed right after the
// list was opened (no click into it first, the desktop having moved the
// focus while the list read its rows) opens its new record. And Alt alone
// opens the main window's menu bar from a list; Escape leaves it with the
// keys back where they were.
TEST_F(ListFocusTest, F1RightAfterAListOpensMakesANewRecordAndAltOpensTheMenuBar)
{
    auto focusName = [] {
        QWidget *f = QApplication::focusWidget();
        return f ? (f->objectName().isEmpty() ? QString::fromLatin1(f->metaObject()->className()) : f->objectName()).toStdString()
                 : std::string("nothing");
    };
    DesktopFocus desktop;
    desktop.main = main.get();
    qApp->installEventFilter(&desktop);
    for (const QString &form : TF_main::RegisteredForms().children) {
        SCOPED_TRACE(form.toStdString());
        ASSERT_TRUE(main->OpenForm(form));
        QWidget *w = main->ChildWindow(form);
        ASSERT_NE(w, nullptr);
        QTest::qWaitFor([&] { return searched(w); }, 5000);
        QCoreApplication::processEvents();
        QString opened;
        std::function<void()> hook = [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal) {
                QTimer::singleShot(10, hook);
                return;
            }
            opened = modal->windowTitle();
            if (auto *d = qobject_cast<QDialog *>(modal))
                d->QDialog::done(QDialog::Rejected);
        };
        QTimer::singleShot(0, hook);
        QWidget *at = QApplication::focusWidget() ? QApplication::focusWidget() : main.get();
        QTest::keyClick(at, Qt::Key_F1);
        QTest::qWaitFor([&] { return !opened.isEmpty(); }, 3000);
        EXPECT_FALSE(opened.isEmpty()) << focusName();
        w->close();
        QCoreApplication::processEvents();
    }
    qApp->removeEventFilter(&desktop);

    // Alt from the rows of a list: the main window's menu bar, its first menu
    // highlighted; Escape gives the keys back to the rows.
    ASSERT_TRUE(main->OpenForm(QStringLiteral("TF_custmor")));
    QWidget *w = main->ChildWindow(QStringLiteral("TF_custmor"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return searched(w); }, 5000));
    auto *grid = w->findChild<grid::TMultiTitleJvDBGrid *>(QStringLiteral("RxDBGrid1"));
    ASSERT_NE(grid, nullptr);
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    grid->setFocus();
    ASSERT_TRUE(grid->hasFocus()) << focusName();
    QMenuBar *bar = main->menuBar();
    QTest::keyClick(grid, Qt::Key_Alt);
    ASSERT_NE(bar->activeAction(), nullptr) << focusName();
    EXPECT_EQ(bar->activeAction()->text(), QStringLiteral("処理(&S)"));
    EXPECT_TRUE(bar->hasFocus()) << focusName();
    QTest::keyClick(bar, Qt::Key_Escape);
    EXPECT_EQ(bar->activeAction(), nullptr);
    EXPECT_TRUE(grid->hasFocus()) << focusName();
}

// The backup window as the user reaches it from a list: Return on its
// command button, the file named, the
// report of the finished backup confirmed; the window closes as it does
// after every backup, and the keys go back where the user was: the list's
// rows, where Down moves on.
TEST_F(ListFocusTest, AfterABackupTheKeysAreBackWhereTheUserWas)
{
    // A stand-in for the server's tool that writes the file and ends well.
    const QString tool = home.filePath(QStringLiteral("gbak"));
    {
        QFile f(tool);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nfor a; do last=$a; done\nprintf backup > \"$last\"\nexit 0\n");
    }
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    testprogram::WriteSetting("\\Path", "GBAKPath", tool);
    const QString file = home.filePath(QStringLiteral("today.GBK"));
    FilePrompt::setAnswerer([&](const FilePrompt::Request &) { return file; });

    exec("INSERT INTO T_CUSTMOR (CUST_ID, CUST_CD, CUST_NAME) VALUES ('0000040001', 'C1', '商会')");
    exec("INSERT INTO T_CUSTMOR (CUST_ID, CUST_CD, CUST_NAME) VALUES ('0000040002', 'C2', '工業')");
    ASSERT_TRUE(main->OpenForm(QStringLiteral("TF_custmor")));
    QWidget *w = main->ChildWindow(QStringLiteral("TF_custmor"));
    auto *grid = w->findChild<grid::TMultiTitleJvDBGrid *>(QStringLiteral("RxDBGrid1"));
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return searched(w) && grid->model() && grid->model()->rowCount() == 2; }, 5000));
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, grid->currentIndex().column() < 0 ? 0 : grid->currentIndex().column()));
    ASSERT_TRUE(grid->hasFocus());

    bool ran = false;
    std::function<void()> hook = [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            QTimer::singleShot(10, hook);
            return;
        }
        if (!modal->isActiveWindow()) {
            QTimer::singleShot(10, hook);  // not up yet
            return;
        }
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : modal, Qt::Key_Return);
        ran = true;
        if (modal && modal->isVisible())
            if (auto *d = qobject_cast<QDialog *>(modal))
                d->QDialog::done(QDialog::Rejected);
    };
    QTimer::singleShot(0, hook);
    main->OpenForm(QStringLiteral("TF_backup"));
    QCoreApplication::processEvents();
    FilePrompt::setAnswerer({});
    ASSERT_TRUE(ran);
    EXPECT_TRUE(boxes.contains(TF_backup::DoneText)) << boxes.join(u'|').toStdString();
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->hasFocus(); }, 2000))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : main.get(), Qt::Key_Down);
    EXPECT_EQ(grid->currentIndex().row(), 1);
}
