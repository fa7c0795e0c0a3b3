// The invoice editor's commands where a user finds them: the menu bar, the
// tool bar and the menus its buttons drop down, walked by clicks; every key
// of the key table runs its command; the commands whose work is not built
// yet are shown greyed.

#include "editors/invoice/seikyu_actions.h"
#include "tests/support/menu_walker.h"
#include "tests/editors/invoice/seikyu_places.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using menuwalk::Expect;
using menuwalk::MenuWalker;

namespace {

// Hosts the command set in a bare dialog, with no invoice and no database behind it, so that the
// tests see just what SeikyuCommandSet builds: the menus, the tool bar and the shortcuts. The
// constructor leaves the dialog shown and active, because Qt matches shortcuts against the active
// window and the key tests would otherwise press keys into nothing.
struct Window {
    QDialog w;
    seikyu::SeikyuCommandSet *set;
    Window()
    {
        // Given the dialog as parent, the layout installs itself, so w.layout() is not null on the
        // next line.
        new QVBoxLayout(&w);
        w.layout()->addWidget(new QWidget(&w));
        set = new seikyu::SeikyuCommandSet(w);
        set->Build();
        w.resize(1008, 600);
        w.show();
        // EXPECT rather than ASSERT: a fatal assertion returns from its function, which gtest does
        // not allow in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    }
};

// Collects first and compares afterwards: each walk adds what it found to the walker, and Check
// holds the whole collection against the shared table of places. The checks below read the same
// collection, so the walks have to come before them.
TEST(SeikyuMenus, EveryCommandStandsInItsMenuAndOnTheToolBar)
{
    Window win;
    MenuWalker walker(win.w);
    ASSERT_TRUE(walker.WalkToolBar());
    const char *drops[] = {"計 ［F5］", "内訳読込(&R)", "一括 ［F7］", "書出し(&E)"};
    for (const char *b : drops)
        EXPECT_TRUE(walker.WalkDropDown(QString::fromUtf8(b))) << b;
    ASSERT_TRUE(walker.WalkMenuBar());
    const QStringList problems = walker.Check(placesTable());
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();

    // The tool bar's buttons in their order, and the menus in theirs.
    QStringList buttons, menus;
    // A place is a path such as "menu:ファイル/書出し". Its first section drops the submenu and mid(5)
    // drops "menu:", which leaves "ファイル". A name is added at its first sighting only, so the list
    // gives the order of the menus.
    for (const menuwalk::Found &f : walker.Commands()) {
        if (f.where == QLatin1String("toolbar"))
            buttons << f.caption;
        const QString top = f.where.section(u'/', 0, 0);
        if (top.startsWith(QLatin1String("menu:")) && !menus.contains(top.mid(5)))
            menus << top.mid(5);
    }
    EXPECT_EQ(buttons.join(u'|'), "保存(&S)|元に戻す(&Z)|上の階層(&U)|下の階層(&D)|挿入 ［F1］|削除 ［F3］|計 ［F5］|"
                                  "内訳読込(&R)|部材 ［F6］|一括 ［F7］|書出し(&E)|印刷 ［F11］|閉じる(&C)");
    EXPECT_EQ(menus.join(u'|'), "ファイル|編集|移動|表示|ヘルプ");

    // Each drop-down opens just under its button.
    for (const char *b : drops) {
        const auto drop = walker.DropDownRect(QString::fromUtf8(b));
        const auto under = walker.ButtonRect(QString::fromUtf8(b));
        ASSERT_TRUE(drop && under) << b;
        // QRect::bottom() is the last row inside the button, hence the + 1. A button with top 10
        // and height 20 has bottom 29, so the menu is expected at 30 and passes from 28 to 32.
        EXPECT_LE(std::abs(drop->top() - (under->bottom() + 1)), 2) << b;
    }
    // The menus show the keys beside the captions.
    struct Key {
        const char *caption, *key;
    };
    for (const Key &k : {Key{"保存", "Ctrl+S"}, Key{"元に戻す(&U)", "Ctrl+Z"}, Key{"印刷", "F11"},
                         Key{"PDFファイル", "Shift+F9"}, Key{"住所(&A)", "Alt+A"},
                         Key{"コピーした行の挿入", "Ctrl+Shift+B"}, Key{"値引・合計", "Ctrl+Shift+M"}}) {
        const QList<menuwalk::Found> found = walker.Find(QString::fromUtf8(k.caption));
        ASSERT_FALSE(found.isEmpty()) << k.caption;
        EXPECT_EQ(found.first().shortcut, QString::fromLatin1(k.key)) << k.caption;
    }
}

// Counts the triggered signal of the action named beside each key. A key bound to another command
// fails here, and so does one bound twice, since Qt triggers neither action of an ambiguous
// shortcut.
TEST(SeikyuMenus, EveryKeyOfTheTableRunsItsCommand)
{
    Window win;
    // Work not built yet greys a command; the key still belongs to it.
    for (QAction *a : win.set->Actions())
        a->setEnabled(true);
    struct Case {
        const char *action, *key;
    };
    const Case table[] = {
        {"A_SAVE", "Ctrl+S"},           {"A_UNDO", "Ctrl+Z"},
        {"A_PRINT", "F11"},             {"A_EXCEL", "F9"},
        {"A_EXCEL_TO_PDF", "Shift+F9"}, {"A_EXPORT", "Ctrl+E"},
        {"A_ADDRESS", "Alt+A"},         {"A_INSERT", "F1"},
        {"A_APPEND", "Shift+F1"},       {"A_DELETE", "F3"},
        {"A_LIST", "F4"},               {"A_KEI_POPUP", "F5"},
        {"A_BUZAI_LIST", "F6"},         {"A_IKKATSU", "F7"},
        {"A_COPY", "F8"},               {"A_UCHIWAKE_PRIOR", "Shift+Up"},
        {"A_UCHIWAKE_NEXT", "Shift+Down"}, {"A_VST_UP", "Shift+Left"},
        {"A_VST_DOWN", "Shift+Right"},  {"A_MOVE_UP", "Ctrl+Shift+Up"},
        {"A_MOVE_DOWN", "Ctrl+Shift+Down"}, {"A_REC_COPY", "Ctrl+Shift+C"},
        {"A_REC_CUT", "Ctrl+Shift+X"},  {"A_REC_PASTE", "Ctrl+Shift+V"},
        {"A_REC_COPY_INSERT", "Ctrl+Shift+B"}, {"A_CLEAR", "Ctrl+Shift+D"},
        {"A_SERCH", "Ctrl+F"},          {"A_KOMOKU_NO", "Ctrl+N"},
        {"A_TREE_VISIBLE", "Ctrl+Shift+N"}, {"A_TOTAL_VISIBLE", "Ctrl+Shift+M"},
        {"A_TEIKA_VISIBLE", "Ctrl+Shift+H"}, {"A_IMEMODE", "Alt+F12"},
        {"A_DUMMY", "Ctrl+Tab"},        {"A_DUMMY2", "Ctrl+Shift+Tab"},
    };
    for (const Case &c : table) {
        QAction *a = win.set->Action(QString::fromLatin1(c.action));
        ASSERT_NE(a, nullptr) << c.action;
        QSignalSpy ran(a, &QAction::triggered);
        QTest::keySequence(&win.w, QKeySequence(QString::fromLatin1(c.key)));
        EXPECT_EQ(ran.count(), 1) << c.action << " " << c.key;
        // Some keys drop down a menu, as F5 does. Left open, it would take the next key of the
        // table in place of the window.
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    }
}

TEST(SeikyuMenus, TheDropDownKeysOpenTheirMenusUnderTheButtonsAndLoseThemWhileACellIsEdited)
{
    Window win;
    struct Case {
        const char *key, *menu, *button;
    };
    for (const Case &c : {Case{"F5", "PM_KEI", "TB_KEI"}, Case{"F7", "PM_IKKATSU", "TB_IKKATSU"}}) {
        QTest::keySequence(&win.w, QKeySequence(QString::fromLatin1(c.key)));
        // The menu must still be open when keySequence returns, so the command has to open it
        // without blocking; a nested exec() would hold the test here.
        auto *open = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(open, nullptr) << c.menu;
        EXPECT_EQ(open->objectName(), QString::fromLatin1(c.menu));
        auto *b = win.w.findChild<QToolButton *>(QString::fromLatin1(c.button));
        ASSERT_NE(b, nullptr) << c.button;
        // Just under the button (the screen's edge may move it sideways).
        const QRect button(b->mapToGlobal(QPoint(0, 0)), b->size());
        EXPECT_LE(std::abs(open->geometry().top() - (button.bottom() + 1)), 2) << c.menu;
        EXPECT_TRUE(open->geometry().left() <= button.left() + 2 && open->geometry().right() >= button.left())
            << c.menu;
        // Closed before the next key, or F7 would go to the menu of F5.
        open->close();
    }
    // A cell editor takes the eight function keys; F4 stays for the pickers.
    win.set->SetEditKeys(false);
    QStringList keyless;
    for (const char *n : {"A_INSERT", "A_DELETE", "A_KEI_POPUP", "A_BUZAI_LIST", "A_IKKATSU", "A_COPY", "A_EXCEL",
                          "A_PRINT", "A_LIST"})
        if (win.set->Action(QString::fromLatin1(n))->shortcut().isEmpty())
            keyless << QString::fromLatin1(n);
    // The names are joined in the loop's order, so this one string pins both the eight actions
    // that lose their key and A_LIST, which is looked at last and keeps it.
    EXPECT_EQ(keyless.join(u' '), "A_INSERT A_DELETE A_KEI_POPUP A_BUZAI_LIST A_IKKATSU A_COPY A_EXCEL A_PRINT");
    win.set->SetEditKeys(true);
    EXPECT_EQ(win.set->Action(QStringLiteral("A_KEI_POPUP"))->shortcut(), QKeySequence(Qt::Key_F5));
}

}  // namespace
