// The supplier summary as a user meets it: its menus, tool bar and pop-ups
// walked, a new order made from a supplier row with the keyboard, and the
// delete of an order from the breakdown under the lock.

#include "editors/purchasing/yosan_syukei.h"

#include "app/grid/multi_title_grid.h"
#include "shell/main/f_main.h"
#include "app/settings/main_settings.h"
#include "editors/purchasing/f_tyumon_sub.h"
#include "editors/purchasing/f_yosan_sub.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/os/registry.h"
#include "platform/tree/tree_model.h"
#include "platform/ui/edit_widgets.h"
#include "tests/editors/purchasing/yosan_syukei_window_fixture.h"
#include "tests/support/menu_walker.h"
#include "tests/support/qt_printers.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace syukeitest;

namespace {

// Drives the summary window with simulated clicks and keys and checks the outcome in the widgets,
// in the budget view it was opened from and in the database rows. SetUp installs a message box
// answerer that logs each text in shown and answers at once, then opens both windows, so a test
// body starts in the totals view. From there clickRow picks a supplier, Return or a label switches
// to the breakdown, and clickNode picks a line. Tests clear shown just before a key whose messages
// they compare.
class YosanSyukeiTest : public SummaryWindowFixture {
protected:
    void SetUp() override
    {
        SummaryWindowFixture::SetUp();
        MessageBox::setAnswerer([this](const MessageBox::Request &r) {
            shown << r.text;
            // Yes to a delete, No to saving an order on closing.
            if (r.buttons == MessageBox::Buttons::YesNo)
                return MessageBox::Result::Yes;
            return r.buttons == MessageBox::Buttons::YesNoCancel ? MessageBox::Result::No : MessageBox::Result::Ok;
        });
        // Opened only after the answerer is set, so a box raised while the windows load is logged
        // and answered instead of waiting for a user.
        openWindows();
        summary->activateWindow();
    }
    void TearDown() override
    {
        // Cleared before the base TearDown because a test's hook captures locals by reference, and
        // those are gone once its body has returned.
        TF_tyumon_sub::OnCreated = {};
        SummaryWindowFixture::TearDown();
    }
    // Clicks the totals row of a supplier.
    void clickRow(const QString &id)
    {
        // Counts rows while walking the dataset, so the index fits only as long as the grid lists
        // the suppliers in dataset order. The walk also moves the dataset's cursor; the mouse
        // click then selects the row through the grid, at column 1.
        ds::ClientDataSet &d = *dm.CDS_YOSAN_SYUKEI;
        int row = 0;
        for (d.First(); !d.Eof(); d.Next(), ++row)
            if (d.FieldByName(QStringLiteral("HATTYUSAKI_ID")).AsString() == id)
                break;
        grid::TMultiTitleJvDBGrid *g = summary->DBGrid1;
        const QRect r = g->visualRect(g->model()->index(row, 1));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
    }
    void clickNode(tree::NodeId n)
    {
        const QModelIndex i = summary->VSTModel->IndexOf(n);
        // visualRect gives viewport coordinates, so a line outside the visible part has to be
        // scrolled in first or the click would miss it.
        summary->VST->scrollTo(i);
        QTest::mouseClick(summary->VST->viewport(), Qt::LeftButton, {}, summary->VST->visualRect(i).center());
    }

    QStringList shown;
};

TEST_F(YosanSyukeiTest, MenusToolBarAndPopupsHoldEveryCommand)
{
    TF_yosan_syukei &w = *summary;
    EXPECT_EQ(w.windowTitle(), u"発注先別集計 - [駅前改修]");
    menuwalk::MenuWalker walker(w);
    // The grid's pop-up is walked while the totals are shown and the other places after the
    // switch. That is why 内訳 is expected enabled under popup:PM_GRID yet disabled in the menu and
    // on the tool bar.
    ASSERT_TRUE(walker.WalkPopup(w.DBGrid1, w.DBGrid1->visualRect(w.DBGrid1->model()->index(0, 1)).center(),
                                 QStringLiteral("PM_GRID")));
    // The breakdown through its label, as a user switches.
    QTest::mouseClick(w.L_UCHIWAKE, Qt::LeftButton);
    ASSERT_FALSE(w.TotalsShown());
    ASSERT_TRUE(walker.WalkPopup(w.VST, w.VST->visualRect(w.VSTModel->IndexOf(w.Model().VST().First())).center(),
                                 QStringLiteral("PM_VST")));
    ASSERT_TRUE(walker.WalkToolBar());
    ASSERT_TRUE(walker.WalkMenuBar());
    const QString F = QStringLiteral("menu:ファイル"), V = QStringLiteral("menu:表示"), H = QStringLiteral("menu:ヘルプ"),
                  T = QStringLiteral("toolbar"), P = QStringLiteral("popup:PM_VST"), G = QStringLiteral("popup:PM_GRID");
    const std::optional<bool> on = true, off = false, either;
    // In the breakdown on a line without an order; find and the outputs wait for their hooks.
    const std::vector<menuwalk::Expect> places = {
        {"新規", F, on}, {"編集", F, off}, {"削除", F, off}, {"見積書", F, on}, {"設定", F, on}, {"検索", F, off},
        {"Excel出力", F, off}, {"印刷", F, off}, {"閉じる", F, on},
        {"合計", V, on}, {"内訳", V, off}, {"ツリーをすべて展開", V, on}, {"ツリーをすべて折りたたむ", V, on},
        {"見積数量・金額", V, on}, {"マニュアル", H, on}, {"ホームページ", H, on},
        {"合計(&G)", T, on}, {"内訳(&U)", T, off}, {"新規 ［F1］", T, on}, {"編集 ［F2］", T, off},
        {"削除 ［F3］", T, off}, {"見積書 ［F5］", T, on}, {"設定 ［F6］", T, on}, {"Excel ［F9］", T, off},
        {"印刷 ［F11］", T, off}, {"閉じる(&C)", T, on},
        {"新規", P, on}, {"編集", P, off}, {"削除", P, off}, {"見積書", P, on}, {"検索", P, off},
        {"ツリーをすべて展開", P, on}, {"ツリーをすべて折りたたむ", P, on}, {"合計", P, on},
        {"新規", G, on}, {"内訳", G, on},
    };
    const QStringList problems = walker.Check(places);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    const std::pair<const char *, const char *> keys[] = {{"新規", "F1"}, {"編集", "F2"}, {"削除", "F3"},
                                                          {"見積書", "F5"}, {"設定", "F6"}, {"検索", "Ctrl+F"},
                                                          {"Excel出力", "F9"}, {"印刷", "F11"}};
    // A caption can turn up in several places, 新規 for one in the file menu and both pop-ups, so it
    // is enough that one of the entries found carries the key.
    for (const auto &[caption, key] : keys) {
        bool found = false;
        for (const menuwalk::Found &f : walker.Find(QString::fromUtf8(caption)))
            found = found || f.shortcut == QString::fromLatin1(key);
        EXPECT_TRUE(found) << caption;
    }
}

// Money as the eye reads it: the suppliers' amounts in the grid carry
// thousands separators.
TEST_F(YosanSyukeiTest, MoneyShowsThousandsSeparators)
{
    TF_yosan_syukei &w = *summary;
    // Widened so that the amount columns fall inside the viewport; the grab below paints only what
    // is visible there.
    w.resize(1200, w.height());
    QMap<QString, QStringList> painted;
    // The window's own handler is kept and run first inside the replacement, so the text recorded
    // is the one left after its formatting.
    const auto drawn = w.DBGrid1->OnDrawColumnCell;
    w.DBGrid1->OnDrawColumnCell = [&](grid::CellDraw &c) {
        if (drawn)
            drawn(c);
        if (c.gridColumn)
            painted[c.gridColumn->fieldName] << c.text;
    };
    w.DBGrid1->viewport()->grab();
    // Put back before the checks: the replacement refers to painted and drawn, which end with this
    // test while the window lives on until TearDown.
    w.DBGrid1->OnDrawColumnCell = drawn;
    EXPECT_TRUE(painted.value(QStringLiteral("M_KEI")).contains(QStringLiteral("390,000")));
    EXPECT_TRUE(painted.value(QStringLiteral("M_KEI")).contains(QStringLiteral("52,000")));
    // Four digits in a row mean a missing separator: 390,000 has runs of three at most and passes,
    // 390000 would match.
    const QRegularExpression ungrouped(QStringLiteral("\\d{4}"));
    for (const QString &field : {QStringLiteral("M_KEI"), QStringLiteral("Y_KEI"), QStringLiteral("T_KEI"),
                                 QStringLiteral("YOSAN_ZAN")})
        for (const QString &text : painted.value(field))
            EXPECT_FALSE(ungrouped.match(text).hasMatch()) << field.toStdString() << " " << text.toStdString();
}

TEST_F(YosanSyukeiTest, NewOrderFromASupplierRowReadsItsOpenQuantities)
{
    TF_yosan_syukei &w = *summary;
    clickRow(QStringLiteral("S1"));
    QString supplier;
    QStringList lines;
    // The editor is read from a zero timer, not in the hook itself, so that the reading waits for
    // the event loop; the timer is tied to the editor and lapses if that is destroyed.
    TF_tyumon_sub::OnCreated = [&](TF_tyumon_sub &e) {
        QTimer::singleShot(0, &e, [&] {
            supplier = e.Document().Header().FieldByName(QStringLiteral("HATTYUSAKI_ID")).AsString();
            ds::ClientDataSet &l = e.Document().Lines();
            for (l.First(); !l.Eof(); l.Next())
                lines << QStringLiteral("%1 %2 %3 %4 %5")
                             .arg(l.FieldByName(QStringLiteral("M_LINK_ID")).AsString(),
                                  l.FieldByName(QStringLiteral("KOMOKU_NAME")).AsString(),
                                  l.FieldByName(QStringLiteral("SU")).AsMoney().toShortString(),
                                  l.FieldByName(QStringLiteral("T_TANKA")).AsMoney().toShortString(),
                                  l.FieldByName(QStringLiteral("T_KEI")).AsMoney().toShortString());
            e.close();
        });
    };
    QTest::keyClick(w.DBGrid1, Qt::Key_F1);
    // The box moved to S1 for the breakdown of that supplier.
    EXPECT_EQ(w.CB_HATTYUSAKI->currentText(), u"一建");
    EXPECT_EQ(supplier, u"S1");
    // Line a with its whole quantity at the budget price; b is ordered in full.
    EXPECT_EQ(lines, QStringList{"0000080011 型枠 100 1000 100000"});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM T_TYUMON")), 2);  // the reserved row is gone
}

// Minimised, the summary takes the program along; shown again it comes to
// the front on the breakdown of its line, read afresh: an order another
// workstation removed meanwhile is gone from it.
TEST_F(YosanSyukeiTest, MinimisedItTakesTheProgramAlongAndShownAgainItIsInFrontAndCurrent)
{
    TF_yosan_syukei &w = *summary;
    clickRow(QStringLiteral("S3"));
    QTest::keyClick(w.DBGrid1, Qt::Key_Return);
    ASSERT_FALSE(w.TotalsShown());
    clickNode(w.Model().VST().First());
    const tree::NodeId n = w.Focused();
    ASSERT_NE(n, tree::NoNode);
    const QString line = w.Model().VST().Data(n).R_M_SUB_ID;
    ASSERT_EQ(w.Model().VST().Data(n).R_T_ID, u"0000060003");

    // The main window over the fixture's modules, without a connection of its own.
    TDM_db_m *modules = DM_db_m;
    DM_db_m = nullptr;
    TF_main main(QStringList{});
    DM_db_m = modules;
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    w.showMinimized();
    EXPECT_TRUE(main.isMinimized());
    main.showNormal();
    w.showNormal();

    // Back to the totals first, so that finding the breakdown after the window is shown again
    // proves a switch took place.
    QTest::mouseClick(w.L_GOKEI, Qt::LeftButton);
    ASSERT_TRUE(w.TotalsShown());
    // Removed by SQL behind the window's back, so only a fresh read can make the order vanish from
    // both trees.
    exec("DELETE FROM T_TYUMON_SUB WHERE T_ID = '0000060003'");
    exec("DELETE FROM T_TYUMON WHERE T_ID = '0000060003'");
    // Gives the front to the main window, otherwise the summary could pass the wait below by
    // having stayed active.
    main.activateWindow();
    w.hide();
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_FALSE(w.TotalsShown());
    EXPECT_NE(w.Focused(), tree::NoNode);
    const auto &t = w.Model().VST();
    for (tree::NodeId m = t.First(); m != tree::NoNode; m = t.Next(m))
        EXPECT_NE(t.Data(m).R_T_ID, u"0000060003") << t.Data(m).R_M_SUB_ID.toStdString();
    // The budget line outlives its order: the node is still found and only its R_T_ID is empty.
    const tree::NodeId b = view->Model().FindNode(line);
    ASSERT_NE(b, tree::NoNode);
    EXPECT_TRUE(view->VST().Data(b).R_T_ID.isEmpty());
}

TEST_F(YosanSyukeiTest, DeletingFromTheBreakdownRespectsTheLockAndReloadsBothViews)
{
    TF_yosan_syukei &w = *summary;
    clickRow(QStringLiteral("S3"));
    QTest::keyClick(w.DBGrid1, Qt::Key_Return);
    ASSERT_FALSE(w.TotalsShown());
    EXPECT_EQ(w.CB_HATTYUSAKI->currentText(), u"三建");
    EXPECT_EQ(w.E_T_KEI->text(), u"17,000");
    clickNode(w.Model().VST().First());
    ASSERT_TRUE(w.Action(QStringLiteral("A_DELETE"))->isEnabled());

    // The flag is written straight to the order's row after the breakdown was loaded, so the
    // refusal below shows that the lock is looked up at delete time.
    exec("UPDATE T_TYUMON SET LOCK_FLG = '●' WHERE T_ID = '0000060003'");
    lockSettings(1, 1);
    shown.clear();
    QTest::keyClick(w.VST, Qt::Key_F3);
    // The question comes before the lock is reported: the answerer says Yes, and the order is
    // refused only then.
    EXPECT_EQ(shown, (QStringList{"選択している注文書を削除してよろしいですか？", "この注文書はロックされています。"}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM T_TYUMON_SUB WHERE T_ID = '0000060003'")), 1);
    EXPECT_EQ(w.CB_HATTYUSAKI->currentText(), u"三建");

    // Only the order's flag is cleared, the lock settings stay. The line keeps its focus from the
    // first attempt, so F3 works again without a new click.
    exec("UPDATE T_TYUMON SET LOCK_FLG = NULL WHERE T_ID = '0000060003'");
    shown.clear();
    QTest::keyClick(w.VST, Qt::Key_F3);
    EXPECT_EQ(shown, QStringList{"選択している注文書を削除してよろしいですか？"});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM T_TYUMON WHERE T_ID = '0000060003'")), 0);
    // Both views rebuilt: the box back on every supplier, the line refocused without its order.
    EXPECT_EQ(w.CB_HATTYUSAKI->currentText(), u"<すべて>");
    EXPECT_EQ(w.E_T_KEI->text(), u"98,000");
    const tree::NodeId n = w.Focused();
    ASSERT_NE(n, tree::NoNode);
    EXPECT_EQ(w.Model().VST().Data(n).R_M_SUB_ID, u"0000080002");
    EXPECT_TRUE(w.Model().VST().Data(n).R_T_ID.isEmpty());
    const tree::NodeId b = view->Model().FindNode(QStringLiteral("0000080002"));
    EXPECT_TRUE(view->VST().Data(b).R_T_ID.isEmpty());
}

}  // namespace
