// The budget view as a user meets it: its menus, tool bar and pop-ups
// walked, the view options at first use, the selected-level band, the
// status panels, the focus history across a reload, the summary date box.

#include "editors/purchasing/f_yosan_sub.h"

#include "app/settings/main_settings.h"
#include "data/modules/dm_db_m.h"
#include "editors/purchasing/budget_tree_window.h"
#include "platform/tree/tree_model.h"
#include "platform/ui/edit_widgets.h"
#include "tests/data/dm_fixture.h"
#include "tests/support/menu_walker.h"
#include "tests/support/painted_texts.h"
#include "tests/support/qt_printers.h"
#include "tests/support/test_home.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTest>
#include <QToolTip>
#include <QHelpEvent>
#include <QTreeView>

namespace {

const QString kEst = QStringLiteral("0000070001");

class YosanSubTest : public ModulesFixture {
protected:
    void SetUp() override
    {
        ModulesFixture::SetUp();
        ASSERT_TRUE(home.Enter());
        ASSERT_TRUE(lookup.Master_Open());
        exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, M_KEI, Y_KEI, TANKA_KUBUN) VALUES "
             "('0000070001', 'A-1', '駅前改修', 390000, 300000, '税抜')");
        // Two top-level lines; the first has five children, the third of
        // which has two children of its own.
        line("0000080001", "", 0, 5, "躯体");
        for (int i = 1; i <= 5; ++i)
            line(QStringLiteral("00000801%1").arg(i, 2, 10, QLatin1Char('0')).toLatin1().constData(), "0000080001", 1,
                 i == 3 ? 2 : 0, "子");
        line("0000080201", "0000080103", 2, 0, "孫1");
        line("0000080202", "0000080103", 2, 0, "孫2");
        line("0000080002", "", 0, 1, "諸経費");
        line("0000080301", "0000080002", 1, 0, "経費");
        exec("INSERT INTO T_TYUMON (T_ID, M_ID, T_NO, HAKKO_DATE, HATTYUSAKI_ID, T_KEI) VALUES "
             "('0000060001', '0000070001', 'A-1-001', '2024-03-01', 'H1', 1000)");
        exec("INSERT INTO T_TYUMON_SUB (T_SUB_ID, T_ID, M_ID, M_LINK_ID, KOMOKU_NAME, T_KEI) VALUES "
             "('0000061001', '0000060001', '0000070001', '0000080101', '子', 1000)");
    }
    void TearDown() override
    {
        home.Leave();
        ModulesFixture::TearDown();
    }
    void exec(const char *sql) { dm.SQLC_DB.execute(QString::fromUtf8(sql)); }
    void line(const char *id, const char *parent, int level, int children, const char *name)
    {
        dm.SQLC_DB.execute(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, "
                                          "NODE_LEVEL, CHILD_COUNT, KOMOKU_NAME, Y_SU, Y_KEI) VALUES ('%1', '%2', "
                                          "'%1', %3, %4, %5, '%6', 1, 100)")
                               .arg(QString::fromLatin1(id), kEst,
                                    *parent ? QStringLiteral("'%1'").arg(QString::fromLatin1(parent)) : "NULL")
                               .arg(level)
                               .arg(children)
                               .arg(QString::fromUtf8(name)));
    }
    void show(TF_yosan_sub &w)
    {
        w.OPEN_M_ID = kEst;
        w.E_DATE->setText(QStringLiteral("2024/03/10"));
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
    }
    tree::NodeId node(TF_yosan_sub &w, const char *id) { return w.Model().FindNode(QString::fromLatin1(id)); }
    // Clicks a node's row, as a user focuses a line.
    void click(TF_yosan_sub &w, tree::NodeId n)
    {
        const QModelIndex i = w.VSTModel->IndexOf(n);
        w.TreeView()->scrollTo(i);
        QTest::mouseClick(w.TreeView()->viewport(), Qt::LeftButton, {}, w.TreeView()->visualRect(i).center());
    }

    TestHome home;
};

TEST_F(YosanSubTest, MenusToolBarAndPopupsHoldEveryCommand)
{
    TF_yosan_sub w(dm);
    show(w);
    menuwalk::MenuWalker walker(w);
    const QRect first = w.TreeView()->visualRect(w.VSTModel->IndexOf(w.VST().First()));
    ASSERT_TRUE(walker.WalkPopup(w.TreeView(), first.center(), QStringLiteral("PM_VST")));
    ASSERT_TRUE(walker.WalkToolBar());
    EXPECT_TRUE(walker.WalkDropDown(QStringLiteral("書出し(&E)")));
    ASSERT_TRUE(walker.WalkMenuBar());
    const QString F = QStringLiteral("menu:ファイル"), M = QStringLiteral("menu:移動"),
                  V = QStringLiteral("menu:表示"), H = QStringLiteral("menu:ヘルプ"), T = QStringLiteral("toolbar"),
                  P = QStringLiteral("popup:PM_VST"), X = QStringLiteral("toolbar:書出し(&E)");
    const std::optional<bool> on = true, off = false, either;
    std::vector<menuwalk::Expect> places = {
        {"情報(&I)", F, on}, {"発注先別集計", F, off}, {"分類別集計", F, on}, {"注文一覧(&T)", F, on},
        {"新規", F, on}, {"編集", F, either}, {"削除", F, either}, {"見積書", F, on}, {"検索", F, on},
        {"PDFファイル", F + "/書出し", off}, {"Excelファイル", F + "/書出し", off}, {"印刷", F, off}, {"閉じる", F, on},
        {"ツリーをすべて展開", V, on}, {"ツリーをすべて折りたたむ", V, on}, {"見積数量・金額", V, on},
        {"合計", V, on}, {"オプション", V, on}, {"マニュアル", H, on}, {"ホームページ", H, on},
        {"情報(&I)", T, on}, {"発注先別(&Q)", T, off}, {"分類別(&A)", T, on}, {"戻る(&B)", T, either},
        {"進む(&F)", T, either}, {"注文一覧(&T)", T, on}, {"新規 ［F1］", T, on}, {"編集 ［F2］", T, either},
        {"削除 ［F3］", T, either}, {"見積書 ［F5］", T, on}, {"書出し(&E)", T, on}, {"印刷 ［F11］", T, off},
        {"閉じる(&C)", T, on}, {"PDFファイル", X, off}, {"Excelファイル", X, off},
        {"新規", P, on}, {"編集", P, either}, {"削除", P, either}, {"見積書", P, on}, {"検索", P, on},
        {"ツリーをすべて展開", P, on}, {"ツリーをすべて折りたたむ", P, on},
    };
    for (const QString &where : {M, P})
        for (const char *c : {"前に戻る", "次に進む", "上位の階層", "下位の階層", "前の内訳", "次の内訳", "前の未発注項目",
                              "次の未発注項目"})
            places.push_back({QString::fromUtf8(c), where, either});
    const QStringList problems = walker.Check(places);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();

    const std::pair<const char *, const char *> keys[] = {
        {"前に戻る", "Alt+Left"},  {"次に進む", "Alt+Right"},    {"上位の階層", "Shift+Left"},
        {"下位の階層", "Shift+Right"}, {"前の内訳", "Shift+Up"}, {"次の内訳", "Shift+Down"},
        {"前の未発注項目", "Ctrl+P"}, {"次の未発注項目", "Ctrl+N"}, {"検索", "Ctrl+F"},
        {"新規", "F1"}, {"編集", "F2"}, {"削除", "F3"}, {"見積書", "F5"}, {"印刷", "F11"}, {"Excelファイル", "F9"}};
    for (const auto &[caption, key] : keys) {
        const QList<menuwalk::Found> found = walker.Find(QString::fromUtf8(caption));
        ASSERT_FALSE(found.isEmpty()) << caption;
        bool shown = false;
        for (const menuwalk::Found &f : found)
            shown = shown || f.shortcut == QString::fromLatin1(key);
        EXPECT_TRUE(shown) << caption;
    }
    // The two view switches carry their check marks.
    EXPECT_TRUE(walker.Find(QStringLiteral("合計")).first().checked);
}

TEST_F(YosanSubTest, FirstUseDefaultsAndWhatTheyKeep)
{
    {
        TF_yosan_sub w(dm);
        EXPECT_TRUE(w.KAISO_KYOTYO_FLG);
        EXPECT_TRUE(w.OYA_KYOTYO_FLG);
        EXPECT_TRUE(w.KEI_KYOTYO_FLG);
        EXPECT_FALSE(w.MI_KYOTYO_FLG);
        EXPECT_FALSE(w.TREE_EXPAND);
        EXPECT_EQ(w.KAISO_KYOTYO_COLOR, settings::ToQColor(0xFF8000));
        EXPECT_TRUE(w.Action(QStringLiteral("A_M_VISIBLE"))->isChecked());
        EXPECT_TRUE(w.Action(QStringLiteral("A_TOTAL_VISIBLE"))->isChecked());
        show(w);
        for (tree::NodeId n = w.VST().First(); n != tree::NoNode; n = w.VST().Next(n))
            EXPECT_FALSE(w.TreeView()->isExpanded(w.VSTModel->IndexOf(n)));
        // The tree-lines box is ticked and the view draws them.
        TF_yosan_view_option opt(w);
        EXPECT_TRUE(opt.CB_T_LINE->isChecked());
        EXPECT_TRUE(static_cast<budget_tree::TreeView *>(w.TreeView())->TreeLines());
        EXPECT_FALSE(opt.CB_M->isChecked());
        // The estimate columns go, and stay gone for the next window.
        w.Action(QStringLiteral("A_M_VISIBLE"))->trigger();
        EXPECT_EQ(w.TreeView()->header()->sectionSize(2), 0);
    }
    TF_yosan_sub again(dm);
    EXPECT_FALSE(again.Action(QStringLiteral("A_M_VISIBLE"))->isChecked());
    EXPECT_TRUE(again.TreeView()->isColumnHidden(6));
}

// Scrolled sideways, the item and specification columns stay at the left,
// at the tree's widths, and a click on them focuses the line. The option
// "ツリー(&T)" draws the tree lines.
TEST_F(YosanSubTest, ItemColumnsStayAtTheLeftAndTheTreeLinesFollowTheOption)
{
    TF_yosan_sub w(dm);
    w.resize(640, 700);
    show(w);
    QTreeView *tree = w.TreeView();
    tree->expand(w.VSTModel->IndexOf(node(w, "0000080001")));
    const QModelIndex child = w.VSTModel->IndexOf(node(w, "0000080103"));
    tree->scrollTo(child);
    tree->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    ASSERT_GT(tree->horizontalScrollBar()->value(), 0);
    auto *fixed = tree->findChild<QTreeView *>(QStringLiteral("VST_FIXED"));
    ASSERT_NE(fixed, nullptr);
    ASSERT_TRUE(fixed->isVisible());
    EXPECT_EQ(fixed->mapTo(tree, QPoint(0, 0)).x(), tree->frameWidth());
    EXPECT_EQ(fixed->width(), tree->columnWidth(0) + tree->columnWidth(1));
    EXPECT_FALSE(fixed->isColumnHidden(1));
    EXPECT_TRUE(fixed->isColumnHidden(2));
    const QRect cell = fixed->visualRect(child);
    ASSERT_TRUE(cell.isValid());
    EXPECT_EQ(fixed->viewport()->mapTo(tree, cell.center()).y(),
              tree->viewport()->mapTo(tree, tree->visualRect(child).center()).y());
    QTest::mouseClick(fixed->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(w.Focused(), node(w, "0000080103"));
    // A wider item column in the tree is wider beside it too.
    tree->header()->resizeSection(0, 260);
    EXPECT_EQ(fixed->columnWidth(0), 260);
    EXPECT_EQ(fixed->width(), 260 + tree->columnWidth(1));

    // The tree lines: drawn from the first opening, as the options show their
    // box ticked on first use; the box unticked and confirmed takes them
    // away, ticked again brings back what the first opening drew.
    const QModelIndex fourth = w.VSTModel->IndexOf(node(w, "0000080104"));
    auto branches = [&] {
        const QRect r = fixed->visualRect(fourth);
        return fixed->viewport()->grab(QRect(0, r.top(), r.left(), r.height())).toImage();
    };
    auto confirm = [&](bool ticked) {
        QTimer answer;
        answer.setInterval(20);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto *d = qobject_cast<TF_yosan_view_option *>(QApplication::activeModalWidget())) {
                answer.stop();
                EXPECT_EQ(d->CB_T_LINE->isChecked(), !ticked);
                QTest::mouseClick(d->CB_T_LINE, Qt::LeftButton);
                QTest::mouseClick(d->B_OK, Qt::LeftButton);
            }
        });
        answer.start();
        ASSERT_TRUE(menuwalk::Choose(w, QStringLiteral("menu:表示"), QStringLiteral("オプション")));
        EXPECT_FALSE(answer.isActive());
    };
    const QImage first = branches();
    confirm(false);
    const QImage without = branches();
    EXPECT_NE(without, first);
    confirm(true);
    EXPECT_EQ(branches(), first);
}

TEST_F(YosanSubTest, BandAndStatusPanelsFollowTheFocusedLevel)
{
    TF_yosan_sub w(dm);
    show(w);
    // A top-level line: every line carries the band.
    w.FocusNode(node(w, "0000080002"));
    for (tree::NodeId n = w.VST().First(); n != tree::NoNode; n = w.VST().Next(n))
        EXPECT_TRUE(w.HasBand(n));
    // The third of five children: its sibling group and their children only.
    w.TreeView()->expand(w.VSTModel->IndexOf(node(w, "0000080001")));
    click(w, node(w, "0000080103"));
    EXPECT_EQ(w.Focused(), node(w, "0000080103"));
    EXPECT_EQ(w.StatusText(2), u"階層レベル:  2");
    EXPECT_EQ(w.StatusText(3), u"行:  3 / 5");
    EXPECT_EQ(w.L_KOMOKU_NAME->text(), u"躯体");
    EXPECT_TRUE(w.HasBand(node(w, "0000080105")));
    EXPECT_TRUE(w.HasBand(node(w, "0000080201")));
    EXPECT_FALSE(w.HasBand(node(w, "0000080001")));
    EXPECT_FALSE(w.HasBand(node(w, "0000080002")));
    // Parent lines take the parent colour; the order cells of an unordered
    // leaf only with the option.
    EXPECT_EQ(w.CellBackground(node(w, "0000080001"), 0), w.OYA_KYOTYO_COLOR);
    EXPECT_NE(w.CellBackground(node(w, "0000080102"), 12), w.MI_KYOTYO_COLOR);
    w.MI_KYOTYO_FLG = true;
    EXPECT_EQ(w.CellBackground(node(w, "0000080102"), 12), w.MI_KYOTYO_COLOR);
    EXPECT_NE(w.CellBackground(node(w, "0000080102"), 11), w.MI_KYOTYO_COLOR);
}

// What the eye sees of the tree: the focused row keeps its name and
// figures, and the selected-level band stands in the indentation, not over
// the names.
TEST_F(YosanSubTest, FocusedRowAndBandAsPainted)
{
    TF_yosan_sub w(dm);
    show(w);
    QTreeView *view = w.TreeView();
    view->expand(w.VSTModel->IndexOf(node(w, "0000080001")));
    click(w, node(w, "0000080103"));
    const QImage shot = view->viewport()->grab().toImage();
    // Pixels of text: dark (names, quantities) or blue (amounts).
    const auto inked = [&shot](const QRect &r) {
        int n = 0;
        for (int y = r.top() + 2; y < r.bottom() - 1; ++y)
            for (int x = r.left() + 2; x < r.right() - 1; ++x) {
                const QColor c = shot.pixelColor(x, y);
                n += c.lightness() < 110 || (c.blue() > 150 && c.red() < 80 && c.green() < 80) ? 1 : 0;
            }
        return n;
    };
    const QModelIndex focused = w.VSTModel->IndexOf(node(w, "0000080103"));
    for (int column : {0, 7, 11}) {
        SCOPED_TRACE(column);
        EXPECT_GT(inked(view->visualRect(focused.siblingAtColumn(column))), 3);
    }
    // A sibling with the band: the band at the row's left edge, the cell
    // (picture and name) free of it.
    const QModelIndex sibling = w.VSTModel->IndexOf(node(w, "0000080102"));
    ASSERT_TRUE(w.HasBand(node(w, "0000080102")));
    const QRect cell = view->visualRect(sibling);
    const int left = view->header()->sectionViewportPosition(0);
    EXPECT_EQ(shot.pixelColor(left + 3, cell.center().y()), w.KAISO_KYOTYO_COLOR);
    for (int x = cell.left(); x < cell.left() + 15; ++x)
        EXPECT_NE(shot.pixelColor(x, cell.center().y()), w.KAISO_KYOTYO_COLOR) << x;
    EXPECT_GT(inked(cell), 3);
}

// An amount wider than its column is painted as a fill of "#", never as
// its last digits, and shows its whole value on hover; one that fits is
// painted as it is.
TEST_F(YosanSubTest, AnAmountWiderThanItsColumnIsPaintedAsAFillAndShownWholeOnHover)
{
    exec("UPDATE T_MITSUMORI_SUB SET Y_KEI = 879999991200 WHERE M_SUB_ID = '0000080102'");
    TF_yosan_sub w(dm);
    show(w);
    QTreeView *view = w.TreeView();
    view->expand(w.VSTModel->IndexOf(node(w, "0000080001")));
    const int amount = 11;  // 実行金額
    struct Row {
        const char *id;
        const char *whole;
        bool fits;
    } rows[] = {{"0000080102", "879,999,991,200", false}, {"0000080104", "100", true}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.id);
        const QModelIndex at = w.VSTModel->IndexOf(node(w, r.id)).siblingAtColumn(amount);
        ASSERT_EQ(at.data(Qt::DisplayRole).toString(), QString::fromLatin1(r.whole));
        view->scrollTo(at);
        const QRect rect = view->visualRect(at);
        const QStringList texts = painted::TextsIn(*view->viewport(), rect);
        ASSERT_EQ(texts.size(), 1) << texts.join(QLatin1Char('|')).toStdString();
        if (r.fits)
            EXPECT_EQ(texts[0], QString::fromLatin1(r.whole));
        else
            EXPECT_EQ(texts[0], QString(std::max<qsizetype>(1, texts[0].size()), QLatin1Char('#')));

        QToolTip::hideText();
        QHelpEvent hover(QEvent::ToolTip, rect.center(), view->viewport()->mapToGlobal(rect.center()));
        QApplication::sendEvent(view->viewport(), &hover);
        EXPECT_EQ(QToolTip::isVisible() && QToolTip::text() == QString::fromLatin1(r.whole), !r.fits);
        QToolTip::hideText();
    }
    // Whatever the column's width, the amount is painted whole, starting
    // inside its cell, or as a fill.
    const QModelIndex at = w.VSTModel->IndexOf(node(w, "0000080102")).siblingAtColumn(amount);
    for (int width = 20; width <= 140; width += 3) {
        SCOPED_TRACE(width);
        view->header()->resizeSection(amount, width);
        view->scrollTo(at);
        const QRect rect = view->visualRect(at);
        int seen = 0;
        for (const painted::Text &t : painted::Texts(*view->viewport()))
            if (t.at.y() >= rect.top() && t.at.y() <= rect.bottom() && t.at.x() < rect.right() &&
                t.at.x() + t.width > rect.left()) {
                ++seen;
                if (t.text != QStringLiteral("879,999,991,200"))
                    EXPECT_EQ(t.text, QString(std::max<qsizetype>(1, t.text.size()), QLatin1Char('#')));
                else
                    EXPECT_GE(t.at.x(), rect.left());
            }
        EXPECT_EQ(seen, 1);
    }
}

TEST_F(YosanSubTest, HistoryAndMovesByKey)
{
    TF_yosan_sub w(dm);
    show(w);
    w.TreeView()->setFocus();
    QTest::keyClick(w.TreeView(), Qt::Key_Right, Qt::ShiftModifier);  // into the first child
    EXPECT_EQ(w.Focused(), node(w, "0000080101"));
    QTest::keyClick(w.TreeView(), Qt::Key_N, Qt::ControlModifier);  // next line without an order
    EXPECT_EQ(w.Focused(), node(w, "0000080102"));
    QTest::keyClick(w.TreeView(), Qt::Key_Down, Qt::ShiftModifier);  // the next breakdown
    EXPECT_EQ(w.Focused(), node(w, "0000080301"));
    QTest::keyClick(w.TreeView(), Qt::Key_Left, Qt::ShiftModifier);  // up
    EXPECT_EQ(w.Focused(), node(w, "0000080002"));
    EXPECT_FALSE(w.Action(QStringLiteral("A_UCHIWAKE_PRIOR"))->isEnabled());  // not at the top level
    EXPECT_EQ(w.History().size(), 5);

    QTest::keyClick(w.TreeView(), Qt::Key_Left, Qt::AltModifier);
    QTest::keyClick(w.TreeView(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(w.Focused(), node(w, "0000080102"));
    EXPECT_TRUE(w.Action(QStringLiteral("A_FORWARD"))->isEnabled());
    click(w, node(w, "0000080104"));
    EXPECT_FALSE(w.Action(QStringLiteral("A_FORWARD"))->isEnabled());
    EXPECT_EQ(w.History().size(), 4);

    // A reload rebuilds the tree; the focus and the expansion stay, and the
    // history still leads back.
    ASSERT_TRUE(w.A_DATA_OPEN());
    EXPECT_EQ(w.Focused(), node(w, "0000080104"));
    EXPECT_TRUE(w.TreeView()->isExpanded(w.VSTModel->IndexOf(node(w, "0000080001"))));
    QTest::keyClick(w.TreeView(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(w.Focused(), node(w, "0000080102"));
}

TEST_F(YosanSubTest, SummaryDateBox)
{
    TF_yosan_sub w(dm);
    show(w);
    EXPECT_EQ(w.VST().Data(node(w, "0000080101")).R_T_KEI, Money::fromInt(1000));
    // Only digits and "/" go in; a text that is no date is refused and the
    // last load stays.
    w.E_DATE->setFocus();
    w.E_DATE->selectAll();
    QTest::keyClicks(w.E_DATE, QStringLiteral("2024/02/3x"));
    EXPECT_EQ(w.E_DATE->text(), u"2024/02/3");
    QTest::keyClick(w.E_DATE, Qt::Key_Backspace);
    QTest::keyClicks(w.E_DATE, QStringLiteral("99"));
    w.TreeView()->setFocus();
    EXPECT_EQ(shown.value(0), TF_yosan_sub::DateErrorText);
    EXPECT_EQ(w.E_DATE->text(), u"2024/03/10");
    EXPECT_EQ(w.VST().Data(node(w, "0000080101")).R_T_KEI, Money::fromInt(1000));
    // A date before the order: reloaded without it.
    w.E_DATE->setFocus();
    w.E_DATE->selectAll();
    QTest::keyClicks(w.E_DATE, QStringLiteral("2024/2/29"));
    QTest::keyClick(w.E_DATE, Qt::Key_Return);  // Enter moves on
    EXPECT_EQ(w.E_DATE->text(), u"2024/02/29");
    EXPECT_TRUE(w.VST().Data(node(w, "0000080101")).R_T_KEI.isZero());
    EXPECT_EQ(w.windowTitle(), u"実行予算書 - [駅前改修]");
}

}  // namespace

// The tree lines as the eye finds them, with ツリー on and off: through the
// selected-level band (whose first step is the top level's), a top-level
// line with one child with its arrow, and the order rows below a line.
TEST_F(YosanSubTest, TheTreeLinesReachEveryRowThroughTheLevelBand)
{
    // Two orders with other texts below 経費: they hang below it as rows.
    exec("INSERT INTO T_TYUMON (T_ID, M_ID, T_NO, HAKKO_DATE, HATTYUSAKI_ID, T_KEI) VALUES "
         "('0000060002', '0000070001', 'A-1-002', '2024-03-02', 'H2', 300)");
    exec("INSERT INTO T_TYUMON_SUB (T_SUB_ID, T_ID, M_ID, M_LINK_ID, KOMOKU_NAME, T_KEI) VALUES "
         "('0000062001', '0000060002', '0000070001', '0000080301', '交通費', 100)");
    exec("INSERT INTO T_TYUMON_SUB (T_SUB_ID, T_ID, M_ID, M_LINK_ID, KOMOKU_NAME, T_KEI) VALUES "
         "('0000062002', '0000060002', '0000070001', '0000080301', '通信費', 200)");
    TF_yosan_sub w(dm);
    w.resize(640, 700);
    show(w);
    auto *tree = dynamic_cast<budget_tree::TreeView *>(w.TreeView());
    ASSERT_NE(tree, nullptr);
    tree->expandAll();
    auto *fixed = tree->findChild<QTreeView *>(QStringLiteral("VST_FIXED"));
    ASSERT_NE(fixed, nullptr);
    // The band on every line but the focused top-level one.
    click(w, node(w, "0000080001"));
    ASSERT_TRUE(w.HasBand(node(w, "0000080102")));
    const tree::NodeId expenses = node(w, "0000080301");
    const tree::NodeId order = w.VST().FirstChild(expenses);
    ASSERT_NE(order, tree::NoNode);
    ASSERT_TRUE(TYosanModel::IsOrderRow(w.VST().Data(order).R_M_SUB_ID));

    const int step = fixed->indentation();
    const QRgb line = QColor(Qt::gray).rgb();
    const QRgb band = w.KAISO_KYOTYO_COLOR.rgb();
    // The pixels of the line colour in step `level` (0 the top level's) of
    // a row's branches, and those of neither the line nor the band colour.
    struct Count {
        int line = 0;
        int other = 0;
    };
    auto count = [&](const QImage &img, tree::NodeId n, int level) {
        const QRect r = fixed->visualRect(w.VSTModel->IndexOf(n));
        Count c;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = level * step; x < (level + 1) * step; ++x) {
                const QRgb p = img.pixel(x, y);
                c.line += p == line;
                c.other += p != line && p != band;
            }
        return c;
    };
    auto grab = [&](bool on) {
        tree->SetTreeLines(on);
        QCoreApplication::processEvents();
        return fixed->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage with = grab(true);
    const QImage without = grab(false);

    const struct {
        const char *what;
        tree::NodeId node;
        int level;
    } lines[] = {
        {"a child's step of the top level, under the band", node(w, "0000080102"), 0},
        {"a grandchild's step of the top level, under the band", node(w, "0000080201"), 0},
        {"the last top-level line, from above to its arrow", node(w, "0000080002"), 0},
        {"a child's own step", node(w, "0000080104"), 1},
        {"an order row's own step", order, 2},
        {"a grandchild's own step", node(w, "0000080202"), 2},
    };
    for (const auto &c : lines) {
        EXPECT_GT(count(with, c.node, c.level).line, 0) << c.what;
        EXPECT_EQ(count(without, c.node, c.level).line, 0) << c.what;
    }
    // The last top-level line with its one child shows its arrow over the
    // band, with the lines on and off.
    for (const QImage *img : {&with, &without})
        EXPECT_GT(count(*img, node(w, "0000080002"), 0).other, 5);
    // Below the last top-level line nothing continues the top level.
    EXPECT_EQ(count(with, order, 0).line, 0);
}
