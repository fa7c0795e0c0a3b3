// The estimate editor's commands where a user finds them: every command on
// the menu bar, the tool bar, the tool buttons' drop-downs and the pop-up
// menus of the line tree and the line grids, each menu opened by a click, a
// right click or its key, and enabled as the rules say for the line in hand.

#include "editors/estimate/f_mitsumori_sub.h"
#include "editors/estimate/mitsumori_actions.h"
#include "platform/dataset/dataset.h"
#include "tests/support/menu_walker.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include "app/grid/multi_title_grid.h"
#include "tests/editors/estimate/editor_fixture.h"

using menuwalk::Expect;
using menuwalk::MenuWalker;

namespace {

class MenusTest : public EditorWindowFixture {
protected:
    // Two headings with three and two lines.
    void twoHeadings()
    {
        exec("INSERT INTO T_MITSUMORI (M_ID, KOJI_NAME, TAX_HASU, KEI_HASU, TANKA_KUBUN) VALUES "
             "('0000090001', '元', '切捨て', '切捨て', '税抜')");
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, CHILD_COUNT, "
             "KOMOKU_NAME) VALUES ('0000090101', '0000090001', '0000091101', '0000000000', 0, 3, '仮設')");
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, CHILD_COUNT, "
             "KOMOKU_NAME) VALUES ('0000090102', '0000090001', '0000091102', '0000000000', 0, 2, '解体')");
        int n = 0;
        for (const char *parent : {"0000091101", "0000091101", "0000091101", "0000091102", "0000091102"}) {
            ++n;
            exec(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, "
                                "KOMOKU_NAME, M_SU, M_TANKA, M_KEI) VALUES ('00000902%1', '0000090001', "
                                "'00000922%1', '%2', 1, '明細%1', 2, 15000, 30000)")
                     .arg(n, 2, 10, QLatin1Char('0'))
                     .arg(QString::fromLatin1(parent))
                     .toUtf8()
                     .constData());
        }
    }
    void show(TF_mitsumori_sub &w)
    {
        open(w);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    static QToolButton *button(TF_mitsumori_sub &w, const QString &caption)
    {
        for (QToolButton *b : w.findChildren<QToolButton *>())
            if (b->text() == caption)
                return b;
        return nullptr;
    }
};

// Every command and where it stands; the enabled column is for an ordinary
// line of the second level on the breakdown page, nothing copied, the
// estimate unlocked and never saved (unset: the rule depends on the focus).
std::vector<Expect> breakdownTable()
{
    const QString F = QStringLiteral("menu:ファイル(&F)");
    const QString E = QStringLiteral("menu:編集(&E)");
    const QString V = QStringLiteral("menu:表示(&V)");
    const QString H = QStringLiteral("menu:ヘルプ(&H)");
    const QString T = QStringLiteral("toolbar");
    const QString VST = QStringLiteral("popup:PM_VST");
    const QString GRID = QStringLiteral("popup:PM_GRID");
    const std::optional<bool> on = true, off = false, either;
    std::vector<Expect> t = {
        {"保存", F, on},
        {"起動時のデータに戻す", F, off},
        {"自動保存", F, on},
        {"印刷", F, on},
        {"PDFファイル", F + "/書出し", on},
        {"Excelファイル", F + "/書出し", on},
        {"エクスポート", F + "/PC", on},
        {"インポート", F + "/PC", on},
        {"エクスポート（Excel)", F + "/モバイル", on},
        {"インポート（Excel)", F + "/モバイル", on},
        {"計算方法の設定", F, on},
        {"法定福利費の設定", F, on},
        {"プロパティ", F, on},
        {"ロック", F, on},
        {"解除", F, on},
        {"サーバ接続確認", F, on},
        {"中止", F, on},
        {"閉じる", F, on},

        {"元に戻す(&U)", E, on},
        {"行の挿入", E, on},
        {"行の追加", E, on},
        {"行の削除", E, on},
        {"行のクリア", E, on},
        {"諸経費", E + "/計の追加", on},
        {"小計", E + "/計の追加", on},
        {"合計", E + "/計の追加", on},
        {"複写", E, on},
        {"行を上へ移動", E, on},
        {"行を下へ移動", E, on},
        {"行の切り取り", E, on},
        {"行のコピー", E, on},
        {"コピーした行の貼り付け", E, off},
        {"コピーした行の挿入", E, off},
        {"クリップボードへ行をコピー", E, either},
        {"クリップボードから貼り付け", E, either},
        {"マスタリスト・電卓", E, on},
        {"部材リスト", E, on},
        {"部材マスタへ登録", E, on},
        {"履歴の検索", E, on},
        {"見積書から内訳を読込み", E, on},
        {"検索", E, on},
        {"No", E + "/一括設定", on},
        {"数量", E + "/一括設定", on},
        {"単価", E + "/一括設定", on},
        {"見積単価の再計算（既定）", E, on},
        {"見積単価の丸め設定", E, on},
        {"再集計", E, on},
        {"税込み合計", E + "/値引額の調整", on},
        {"税抜合計", E + "/値引額の調整", on},
        {"行の設定", E, off},
        {"非課税の設定", E, on},
        {"項目タイトルの編集", E, on},
        {"住所(&A)", E, on},

        {"表紙(&H)", V, on},
        {"内訳(&U)", V, off},
        {"上位の階層", V, on},
        {"下位の階層", V, on},
        {"前の内訳", V, on},
        {"次の内訳", V, on},
        {"表示項目の設定", V + "/表示項目", on},
        {"定価", V + "/表示項目", on},
        {"実行金額", V + "/表示項目", on},
        {"予定発注先", V + "/表示項目", on},
        {"集計分類", V + "/表示項目", on},
        {"入力順 - 見積/実行", V + "/表示項目", on},
        {"入力順 - 実行/見積", V + "/表示項目", on},
        {"ツリー", V, on},
        {"値引・合計", V, on},
        {"ツリーをすべて展開", V, on},
        {"ツリーを折りたたむ", V, on},
        {"色 - 標準", V, on},
        {"色 - 印刷", V, on},

        {"マニュアル", H, on},
        {"ホームページ", H, on},

        {"閉じる", T, on},
        {"保存", T, on},
        {"表紙・内訳", T, on},
        {"計 ［F5］", T, on},
        {"部材 ［F6］", T, on},
        {"一括 ［F7］", T, on},
        {"複写 ［F8］", T, on},
        {"内訳読込(&R)", T, on},
        {"印刷 ［F11］", T, on},
        {"書出し(&E)", T, on},
        {"諸経費", "toolbar:計 ［F5］", on},
        {"小計", "toolbar:計 ［F5］", on},
        {"合計", "toolbar:計 ［F5］", on},
        {"No", "toolbar:一括 ［F7］", on},
        {"数量", "toolbar:一括 ［F7］", on},
        {"単価", "toolbar:一括 ［F7］", on},
        {"PDFファイル", "toolbar:書出し(&E)", on},
        {"Excelファイル", "toolbar:書出し(&E)", on},

        // The tree's pop-up opens with the focus in the tree: the clipboard
        // rows are offered.
        {"行の挿入", VST, on},
        {"行の追加", VST, on},
        {"行の削除", VST, on},
        {"諸経費", VST + "/計の追加", on},
        {"小計", VST + "/計の追加", on},
        {"合計", VST + "/計の追加", on},
        {"行の切り取り", VST, on},
        {"行のコピー", VST, on},
        {"コピーした行の貼り付け", VST, off},
        {"コピーした行の挿入", VST, off},
        {"クリップボードへ行をコピー", VST, on},
        {"クリップボードから貼り付け", VST, on},
        {"行を上へ移動", VST, on},
        {"行を下へ移動", VST, on},
        {"行の設定", VST, off},
        {"検索", VST, on},
        {"ツリーをすべて展開", VST, on},
        {"ツリーを折りたたむ", VST, on},
        {"表示項目の設定", VST, on},

        {"行の挿入", GRID, on},
        {"行の追加", GRID, on},
        {"行の削除", GRID, on},
        {"行のクリア", GRID, on},
        {"複写", GRID, on},
        {"行の切り取り", GRID, on},
        {"行のコピー", GRID, on},
        {"コピーした行の貼り付け", GRID, off},
        {"コピーした行の挿入", GRID, off},
        {"クリップボードへ行をコピー", GRID, on},
        {"クリップボードから貼り付け", GRID, on},
        {"行を上へ移動", GRID, on},
        {"行を下へ移動", GRID, on},
        {"マスタリスト・電卓", GRID, on},
        {"部材リスト", GRID, on},
        {"部材マスタへ登録", GRID, on},
        {"履歴の検索", GRID, on},
        {"見積単価の再計算", GRID, on},
        {"行の設定", GRID, off},
        {"非課税の設定", GRID, on},
    };
    return t;
}

TEST_F(MenusTest, EveryCommandStandsWhereTheUserLooksAndIsOfferedByTheRules)
{
    twoHeadings();
    TF_mitsumori_sub w(dm, lookup);
    show(w);
    // To the breakdown by the tool button, then a click on a line of the
    // first heading's page.
    QToolButton *page = button(w, QStringLiteral("表紙・内訳"));
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(page, Qt::LeftButton);
    ASSERT_FALSE(w.IsCoverShown());
    focus(w, "0000090201");
    const QModelIndex cell = w.DBGrid2->model()->index(w.DBGrid2->currentIndex().row(), 1);
    QTest::mouseClick(w.DBGrid2->viewport(), Qt::LeftButton, {}, w.DBGrid2->visualRect(cell).center());

    // The menu bar last: on the offscreen platform a menu of the menu bar
    // leaves the window inactive once closed.
    MenuWalker walker(w);
    ASSERT_TRUE(walker.WalkToolBar());
    for (const char *b : {"計 ［F5］", "一括 ［F7］", "書出し(&E)"})
        EXPECT_TRUE(walker.WalkDropDown(QString::fromUtf8(b))) << b;
    EXPECT_TRUE(walker.WalkPopup(w.DBGrid2, w.DBGrid2->visualRect(cell).center(), QStringLiteral("PM_GRID")));
    EXPECT_EQ(w.Document().VST().Data(w.Document().VST().FocusedNode).R_M_SUB_ID, "0000090201");
    const QModelIndex node = w.VST->currentIndex();
    ASSERT_TRUE(node.isValid());
    EXPECT_TRUE(walker.WalkPopup(w.VST, w.VST->visualRect(node).center(), QStringLiteral("PM_VST")));
    ASSERT_TRUE(walker.WalkMenuBar());

    const QStringList problems = walker.Check(breakdownTable());
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();

    // The drop-downs open under their buttons, not at the pointer.
    for (const char *b : {"計 ［F5］", "一括 ［F7］", "書出し(&E)"}) {
        const auto drop = walker.DropDownRect(QString::fromUtf8(b));
        const auto under = walker.ButtonRect(QString::fromUtf8(b));
        ASSERT_TRUE(drop && under) << b;
        EXPECT_LE(std::abs(drop->top() - (under->bottom() + 1)), 2) << b;
        // Left-aligned with the button unless the screen's edge moves it.
        EXPECT_TRUE(drop->left() <= under->left() + 2 && drop->right() >= under->left()) << b;
    }
    // The menus show the keys.
    for (const menuwalk::Found &f : walker.Find(QStringLiteral("再集計")))
        EXPECT_TRUE(f.shortcut.isEmpty());
    const QList<menuwalk::Found> print = walker.Find(QStringLiteral("印刷"));
    ASSERT_FALSE(print.isEmpty());
    EXPECT_EQ(print.first().shortcut, "F11");
}

TEST_F(MenusTest, TheKeysOfTheDropDownsOpenThemUnderTheirButtons)
{
    twoHeadings();
    TF_mitsumori_sub w(dm, lookup);
    show(w);
    QTest::mouseClick(button(w, QStringLiteral("表紙・内訳")), Qt::LeftButton);
    focus(w, "0000090202");
    struct Case {
        Qt::Key key;
        const char *button;
        const char *menu;
    };
    for (const Case &c : {Case{Qt::Key_F7, "一括 ［F7］", "PM_IKKATSU"}, Case{Qt::Key_F5, "計 ［F5］", "PM_KEI"}}) {
        w.DBGrid2->setFocus();
        QTest::keyClick(QApplication::focusWidget(), c.key);
        auto *open = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(open, nullptr) << c.menu;
        EXPECT_EQ(open->objectName(), QString::fromLatin1(c.menu));
        QToolButton *b = button(w, QString::fromUtf8(c.button));
        ASSERT_NE(b, nullptr);
        const QPoint under = b->mapToGlobal(QPoint(0, b->height()));
        EXPECT_LE((open->geometry().topLeft() - under).manhattanLength(), 2) << c.menu;
        open->close();
    }
}

TEST_F(MenusTest, OnTheCoverTheLineCommandsAreGreyedAndTheBreakdownOffered)
{
    twoHeadings();
    TF_mitsumori_sub w(dm, lookup);
    show(w);
    ASSERT_TRUE(w.IsCoverShown());
    MenuWalker walker(w);
    ASSERT_TRUE(walker.WalkMenuBar());
    ASSERT_TRUE(walker.WalkToolBar());
    const QString E = QStringLiteral("menu:編集(&E)");
    const QString V = QStringLiteral("menu:表示(&V)");
    const std::vector<Expect> table = {
        {"行の挿入", E, false},         {"元に戻す(&U)", E, false}, {"検索", E, false},
        {"見積単価の再計算（既定）", E, false}, {"内訳(&U)", V, true},  {"表紙(&H)", V, false},
        {"下位の階層", V, true},        {"複写 ［F8］", "toolbar", false}, {"一括 ［F7］", "toolbar", false},
        {"印刷 ［F11］", "toolbar", true}, {"プロパティ", "menu:ファイル(&F)", true},
    };
    const QStringList problems = walker.Check(table);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    // F7 on the cover opens nothing.
    QTest::keyClick(&w, Qt::Key_F7);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(MenusTest, TheBreakdownGivesItsSpaceToTheTreeAndTheGrids)
{
    twoHeadings();
    TF_mitsumori_sub w(dm, lookup);
    w.resize(1000, 700);
    show(w);
    QTest::mouseClick(button(w, QStringLiteral("表紙・内訳")), Qt::LeftButton);
    ASSERT_FALSE(w.IsCoverShown());
    // Tree (under its page links) and grids take most of the window's
    // height: no empty band above.
    const int top = w.P_VST->mapTo(&w, QPoint(0, 0)).y();
    EXPECT_LT(top, w.height() / 5) << top;
    EXPECT_GT(w.DBGrid2->height(), w.height() / 2);
    EXPECT_GT(w.VST->height(), w.height() / 2);
}

}  // namespace
