// The invoice editor's line grids: the rules over the invoice's fields as
// tables, the node text under the view switches, the column sets and
// layout files of the list-price modes, and the real editor driven by keys:
// cell colours of a three-level invoice in both colour modes, the moves
// across the two grids, Delete, the check box, a locked invoice, the
// pop-up menus and a rebuild after an insert.

#include "editors/invoice/f_seikyu_sub.h"
#include "editors/invoice/seikyu_actions.h"
#include "editors/invoice/seikyu_grids.h"

#include "app/grid/multi_title_grid.h"
#include "app/settings/main_settings.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/os/registry.h"
#include "platform/tree/tree_model.h"
#include "tests/editors/estimate/editor_fixture.h"
#include "tests/support/menu_walker.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFrame>
#include <QMap>
#include <QMenu>
#include <QTest>
#include <QTreeView>

using namespace line_grid;

namespace {

// Turns a map into the field reader the rules expect. The map is captured by value, so the reader
// may outlive its argument, and a name not in the map reads as an invalid QVariant, which lets a
// case list only the fields that matter to it.
RowValue rowOf(const QVariantMap &m)
{
    return [m](const QString &name) { return m.value(name); };
}

// An empty map stands for an ordinary line: no children, no KUBUN_FLG. The maps below each add
// just the fields that make KindOf() see another kind of line.
const QVariantMap kOrdinary{};
const QVariantMap kParent{{"CHILD_COUNT", 2}};
const QVariantMap kSubtotal{{"KUBUN_FLG", QStringLiteral("小計")}};
const QVariantMap kTotal{{"KUBUN_FLG", QStringLiteral("合計")}};
const QVariantMap kExpense{{"KUBUN_FLG", QStringLiteral("経費(小計)")}, {"KEIHI_RITSU", 5.0}};

TEST(SeikyuGridRules, EditableCellsByLineKindAndColumn)
{
    const LineFields &f = seikyu_grid::Fields();
    struct Case {
        const char *what;
        QVariantMap line;
        const char *field;
        bool readOnly;
        bool locked;
        bool editable;
    };
    // The three flags in each row are the column's read-only state, the invoice's lock and the
    // expected answer. A subtotal still takes a remark while an expense line refuses even that,
    // and a parent keeps its quantity editable but not its unit price or discount. S_KEI is
    // refused here with the read-only flag passed as true.
    const Case cases[] = {
        {"ordinary name", kOrdinary, "KOMOKU_NAME", false, false, true},
        {"locked invoice", kOrdinary, "KOMOKU_NAME", false, true, false},
        {"subtotal remark", kSubtotal, "TEKIYO", false, false, true},
        {"subtotal name", kSubtotal, "KOMOKU_NAME", false, false, false},
        {"total quantity", kTotal, "S_SU", false, false, false},
        {"tax mark", kOrdinary, "TAX_FLG", false, false, false},
        {"labour mark", kOrdinary, "ROUMUHI_FLG", false, false, false},
        {"expense remark", kExpense, "TEKIYO", false, false, false},
        {"expense name", kExpense, "KOMOKU_NAME", false, false, false},
        {"amount (read-only)", kOrdinary, "S_KEI", true, false, false},
        {"parent unit price", kParent, "S_TANKA", false, false, false},
        {"parent discount", kParent, "NEBIKI_RITSU", false, false, false},
        {"parent quantity", kParent, "S_SU", false, false, true},
        {"ordinary unit price", kOrdinary, "S_TANKA", false, false, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MayEditCell(f, KindOf(rowOf(c.line)), QString::fromLatin1(c.field), c.readOnly, c.locked),
                  c.editable)
            << c.what;
}

TEST(SeikyuGridRules, NodeTextUnderTheFourSwitches)
{
    TSeikyuTreeData d;
    d.R_KOMOKU_NO = QStringLiteral("1");
    d.R_KOMOKU_NAME = QStringLiteral("基礎工事");
    d.R_S_SU = Money::fromDouble(12.5);
    d.R_TANI = QStringLiteral("m");
    d.R_S_KEI = Money::fromInt(150000);
    struct Case {
        CaptionFlags flags;
        const char *expected;
    };
    // The first switch brings number and name together, the third the quantity with its unit, the
    // fourth the amount. Parts are joined by a full-width space, and a part that is switched off
    // leaves no separator behind, so the last two cases start directly with a bracket.
    const Case cases[] = {
        {{true, true, true, true}, "1.基礎工事　[12.5m]　[150,000円]"},
        {{true, false, false, false}, "1.基礎工事"},
        {{false, false, true, true}, "[12.5m]　[150,000円]"},
        {{false, false, false, true}, "[150,000円]"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(seikyu_grid::NodeText(d, c.flags), QString::fromUtf8(c.expected)) << c.expected;
    // Without a name the dot goes too: the text is "1", not "1.".
    d.R_KOMOKU_NAME.clear();
    EXPECT_EQ(seikyu_grid::NodeText(d, {true, false, false, false}), QStringLiteral("1")) << "the number alone";
}

TEST(SeikyuGridRules, ColumnSetsAndLayoutFilesOfTheListPriceModes)
{
    // Joins the field names in column order, so one string comparison catches a missing, an extra
    // and a misplaced column alike. The list-price mode differs by TEIKA and NEBIKI_RITSU, placed
    // just before S_TANKA.
    auto fields = [](bool teika) {
        QStringList names;
        for (const grid::GridColumn &c : seikyu_grid::Grid2Columns(teika, 9))
            names << c.fieldName;
        return names.join(u' ');
    };
    EXPECT_EQ(fields(false), "S_SU TANI S_TANKA S_KEI TEKIYO MEMO ROUMUHI_FLG TAX_FLG HIDE_CHILD_FLG");
    EXPECT_EQ(fields(true), "S_SU TANI TEIKA NEBIKI_RITSU S_TANKA S_KEI TEKIYO MEMO ROUMUHI_FLG TAX_FLG HIDE_CHILD_FLG");
    EXPECT_EQ(seikyu_grid::Grid2LayoutName(false), "F_seikyu_sub_GRID2_UCHWAKE_S");
    EXPECT_EQ(seikyu_grid::Grid2LayoutName(true), "F_seikyu_sub_GRID2_UCHWAKE_T_S");
    EXPECT_EQ(seikyu_grid::Grid1ModeLayoutName(false), "F_seikyu_sub_GRID1_UCHWAKE_S");
    EXPECT_EQ(seikyu_grid::Grid1ModeLayoutName(true), "F_seikyu_sub_GRID1_UCHWAKE_T_S");
}

// ---------------------------------------------------------------- the real editor

class SeikyuGridsTest : public EditorWindowFixture {
protected:
    void SetUp() override
    {
        EditorWindowFixture::SetUp();
        TMainSettings &s = settings::Current();
        // Every colour setting gets a value of its own, so the background of a painted cell tells
        // which rule chose it.
        s.InsRecColor = 0x000003;
        s.RecSumColor = 0x000004;
        s.CheckRecColor = 0x000005;
        s.SuColor = 0x000006;
        s.GridColor = 0x000002;
        s.EnterColor = 0x000001;
        s.GridSave = QStringLiteral("True");
        // A folder below the test's home directory, so the layout files written on closing can be
        // looked up afterwards.
        s.GRIDPass = home.filePath(QStringLiteral("grids"));
        exec("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_NAME, TAX_HASU, KEI_HASU) VALUES ('0000070001', 'S-7', '三階層', "
             "'切捨て', '切捨て')");
        // 工事 > 仮設 (per-unit transfer, no quantity) > 足場 (tax-free), 養生 (no quantity, no amount), 小計;
        line("'0000070101', '0000071101', '0000000000', 0, 2, NULL, '工事', 1, 1000, NULL, NULL, NULL");
        line("'0000070102', '0000071102', '0000071101', 1, 3, NULL, '仮設', NULL, 1000, NULL, '単価', NULL");
        line("'0000070103', '0000071103', '0000071102', 2, 0, NULL, '足場', 2, 1000, '※', NULL, NULL");
        line("'0000070104', '0000071104', '0000071102', 2, 0, NULL, '養生', NULL, NULL, NULL, NULL, NULL");
        line("'0000070105', '0000071105', '0000071102', 2, 0, '小計', '小計', NULL, NULL, NULL, NULL, 1000");
        // 工事 > 諸費 (a parent without quantity or amount) > 雑費.
        line("'0000070106', '0000071106', '0000071101', 1, 1, NULL, '諸費', NULL, 0, NULL, NULL, NULL");
        line("'0000070107', '0000071107', '0000071106', 2, 0, NULL, '雑費', 1, 500, NULL, NULL, NULL");
    }
    void TearDown() override
    {
        // The editor windows are locals of the test bodies and already destroyed here, so the
        // global pointer must not carry an address into the next test.
        F_seikyu_sub = nullptr;
        EditorWindowFixture::TearDown();
    }
    // Adds one invoice line from the first twelve column values; S_ID is appended here. A child
    // names its parent by the parent's S_LINK_ID, not its S_SUB_ID: 足場 carries 0000071102, the
    // link of 仮設. NODE_LEVEL and CHILD_COUNT are written by hand, so a new line in the set-up
    // means adjusting its parent's count as well.
    void line(const char *values)
    {
        dm.SQLC_DB.execute(
            QStringLiteral("INSERT INTO T_SEIKYU_SUB (S_SUB_ID, S_LINK_ID, P_S_LINK_ID, NODE_LEVEL, CHILD_COUNT, "
                           "KUBUN_FLG, KOMOKU_NAME, S_SU, S_KEI, TAX_FLG, TENKI_KUBUN, S_SYOKEI, S_ID) VALUES (") +
            QString::fromUtf8(values) + QStringLiteral(", '0000070001')"));
    }
    // Opens the editor on the page of 仮設's lines, 足場 current.
    void open(TF_seikyu_sub &w, const char *locate = "0000070103")
    {
        TF_seikyu_sub::OpenRequest r;
        r.OPEN_S_ID = QStringLiteral("0000070001");
        r.LOCATE_S_SUB_ID = QString::fromLatin1(locate);
        w.Apply(r);
        w.show();
        w.resize(1600, 900);  // every column in sight
        // The key tests ask for the application's focus widget, which is only meaningful while
        // this window is active; hence the wait below. A failed ASSERT returns from open() alone,
        // and the calling test goes on.
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        ASSERT_FALSE(w.IsCoverShown());
    }
    // indexOfField() gives -1 for a field without a column, so the name has to belong to the
    // column set currently shown.
    int column(grid::TMultiTitleJvDBGrid *g, const char *field) { return g->indexOfField(QString::fromLatin1(field)); }
    struct Drawn {
        QColor background;
        QColor text;
        QString shown;
    };
    // Paints both grids and records every cell by line name and field.
    QMap<QString, Drawn> paint(TF_seikyu_sub &w)
    {
        QMap<QString, Drawn> cells;
        // Pending events are handled first, so that a page change or a relayout is in effect
        // before the grids are painted.
        QApplication::processEvents();
        // The key is the line's name and the field, for example "足場.S_SU", so two lines of the
        // same name on one page would overwrite each other. Only cells that are really painted get
        // an entry; callers check contains() first, because operator[] would quietly add an empty
        // one.
        w.Grids->OnCellDrawn = [&](const grid::CellDraw &c) {
            if (c.gridColumn)
                cells[c.value(QStringLiteral("KOMOKU_NAME")).toString() + QLatin1Char('.') + c.gridColumn->fieldName] =
                    {c.background, c.textColor, c.text};
        };
        // grab() renders the widget synchronously, so the hook has run for both grids by the time
        // the map is returned.
        w.DBGrid1->grab();
        w.DBGrid2->grab();
        // The hook refers to the local map and has to be removed before this function returns; a
        // later repaint would write into a dead object.
        w.Grids->OnCellDrawn = {};
        return cells;
    }
};

TEST_F(SeikyuGridsTest, CellColoursOfAThreeLevelInvoiceInBothModes)
{
    TF_seikyu_sub w(dm, lookup);
    open(w);
    // The page holds the three children of 仮設: 足場, 養生 and 小計.
    ASSERT_EQ(w.Document().Lines().VisibleRowCount(), 3);
    const QColor window = QApplication::palette().color(QPalette::Base);
    const QColor grid = settings::ToQColor(0x000002);

    auto cells = paint(w);
    ASSERT_TRUE(cells.contains(QStringLiteral("足場.S_SU")));
    EXPECT_EQ(cells[QStringLiteral("足場.S_SU")].background, settings::ToQColor(0x000005));  // tax-free
    // 養生 has no quantity either, but as a leaf without per-unit transfer it keeps the plain
    // background.
    EXPECT_EQ(cells[QStringLiteral("養生.S_SU")].background, window);
    EXPECT_EQ(cells[QStringLiteral("小計.TEKIYO")].background, settings::ToQColor(0x000004));
    EXPECT_EQ(cells[QStringLiteral("小計.S_KEI")].text, QColor(Qt::blue));
    // The subtotal's S_KEI is NULL in the table and its 1,000 is stored in S_SYOKEI, yet the
    // amount cell has to show that figure.
    EXPECT_EQ(cells[QStringLiteral("小計.S_KEI")].shown, QStringLiteral("1,000"));
    EXPECT_EQ(cells[QStringLiteral("足場.S_KEI")].text, QColor(Qt::blue)) << "a read-only column";

    // Up one level: 仮設 is a parent transferring per unit without a quantity.
    w.A_VST_UPExecute();
    cells = paint(w);
    ASSERT_TRUE(cells.contains(QStringLiteral("仮設.S_SU")));
    // Two rules meet on this line. The missing quantity colours just the S_SU cell with SuColor,
    // while the amount cell beside it has InsRecColor, so the quantity rule has to win over the
    // line's colour in its own cell.
    EXPECT_EQ(cells[QStringLiteral("仮設.S_SU")].background, settings::ToQColor(0x000006));
    EXPECT_EQ(cells[QStringLiteral("仮設.S_KEI")].background, settings::ToQColor(0x000003));

    // Print colours, no report format: a parent without quantity or amount
    // is shaded, and so is every line under it; a leaf is printed.
    w.Action(QStringLiteral("A_PRINT_COLOR"))->trigger();
    cells = paint(w);
    ASSERT_TRUE(cells.contains(QStringLiteral("諸費.S_SU")));
    // 諸費 has a NULL quantity and an amount of 0, so a zero amount counts as none. 仮設 also lacks a
    // quantity, but its amount of 1,000 keeps it unshaded.
    EXPECT_EQ(cells[QStringLiteral("諸費.S_SU")].background, grid);
    EXPECT_EQ(cells[QStringLiteral("仮設.S_SU")].background, window);
    w.A_VST_DOWNExecute();
    cells = paint(w);
    ASSERT_TRUE(cells.contains(QStringLiteral("養生.S_SU")));
    // 養生 has neither quantity nor amount, like 諸費, but it is a leaf and so stays unshaded. The
    // tax-free and subtotal colours seen earlier on the other two lines are gone in this mode.
    EXPECT_EQ(cells[QStringLiteral("養生.S_SU")].background, window);
    EXPECT_EQ(cells[QStringLiteral("足場.S_SU")].background, window);
    EXPECT_EQ(cells[QStringLiteral("小計.TEKIYO")].background, window);
    const tree::NodeId other = w.Document().LocateNode(QStringLiteral("0000070107"));
    ASSERT_NE(other, tree::NoNode);
    // Moves the document to the page of 諸費; showFocus() then brings the window in line with it
    // before painting.
    w.Document().FocusLine(other);
    w.showFocus();
    cells = paint(w);
    ASSERT_TRUE(cells.contains(QStringLiteral("雑費.S_SU")));
    // 雑費 has a quantity of 1 and an amount of 500 of its own, so its shade can come only from the
    // parent.
    EXPECT_EQ(cells[QStringLiteral("雑費.S_SU")].background, grid) << "under a parent printed as nothing";
}

TEST_F(SeikyuGridsTest, KeysAcrossTheGridsDeleteAndTheCheckBox)
{
    TF_seikyu_sub w(dm, lookup);
    QAction *append = w.Action(QStringLiteral("A_APPEND"));
    // Counts how often the keys fire the append action; the test checks the trigger, not a new
    // line.
    int appended = 0;
    QObject::connect(append, &QAction::triggered, [&] { ++appended; });
    open(w);
    // Set after open(), which may change the action's state. A disabled QAction does not emit
    // triggered(), and the count would stay at 0.
    append->setEnabled(true);  // the operation itself is not this window's
    ds::ClientDataSet &lines = w.Document().Lines();
    grid::TMultiTitleJvDBGrid *g1 = w.DBGrid1;
    grid::TMultiTitleJvDBGrid *g2 = w.DBGrid2;

    // Right from the last fixed column, Left back.
    g1->setFocus();
    // Column 2 is the last one of the left grid. Going right must land on column 0 of the other
    // grid, and going left from there must come back to this same column.
    g1->setCurrentIndex(g1->model()->index(0, 2));
    QTest::keyClick(g1, Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), g2);
    EXPECT_EQ(g2->SelectedIndex(), 0);
    QTest::keyClick(g2, Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), g1);
    EXPECT_EQ(g1->SelectedIndex(), 2);

    // Shift+Tab on the number cell: the previous line's second-to-last column.
    g1->setCurrentIndex(g1->model()->index(1, 0));
    QTest::keyClick(g1, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), g2);
    EXPECT_EQ(g2->currentIndex().row(), 0);
    // In the nine-column set without list price, 9 - 2 = 7 is TAX_FLG. That makes this the reverse
    // of the next step, where Tab in TAX_FLG leads to the following line's number.
    EXPECT_EQ(g2->SelectedIndex(), g2->columnCount() - 2);

    // Tab in the tax mark: the next line's number; on the last line, an append.
    g2->setCurrentIndex(g2->model()->index(0, column(g2, "TAX_FLG")));
    QTest::keyClick(g2, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), g1);
    EXPECT_EQ(g1->currentIndex().row(), 1);
    EXPECT_EQ(g1->SelectedIndex(), 0);
    EXPECT_EQ(appended, 0);
    g2->setFocus();
    // Row 2 is the last of the three lines, so there is no next number cell to go to and Tab has
    // to ask for an append, exactly once.
    g2->setCurrentIndex(g2->model()->index(2, column(g2, "HIDE_CHILD_FLG")));
    QTest::keyClick(g2, Qt::Key_Tab);
    EXPECT_EQ(appended, 1);

    // Delete: a filled cell of an ordinary line becomes NULL; the subtotal's
    // name stays; an empty cell leaves the line unchanged.
    g2->setFocus();
    g2->setCurrentIndex(g2->model()->index(0, column(g2, "S_SU")));
    QTest::keyClick(g2, Qt::Key_Delete);
    // 足場 had a quantity of 2; the cleared cell holds NULL, not zero.
    EXPECT_TRUE(lines.FieldByName(QStringLiteral("S_SU")).IsNull());
    // Ends the edit that Delete began. The check for Browse further down needs a dataset with no
    // edit left open.
    lines.Post();
    g1->setFocus();
    g1->setCurrentIndex(g1->model()->index(2, 1));
    QTest::keyClick(g1, Qt::Key_Delete);
    EXPECT_EQ(lines.FieldByName(QStringLiteral("KOMOKU_NAME")).AsString(), QStringLiteral("小計"));
    // The number cell of 養生, which the set-up never fills. Delete on it must not even put the
    // dataset into edit mode.
    g1->setCurrentIndex(g1->model()->index(1, 0));
    QTest::keyClick(g1, Qt::Key_Delete);
    EXPECT_EQ(lines.State(), ds::DataSetState::Browse) << "nothing to clear, nothing changed";

    // Space on the tax mark of a leaf toggles "※" through the overlay.
    g2->setFocus();
    // 養生 again, whose tax mark starts as NULL. The check box overlay has to be visible once this
    // cell is current, since it takes part in the toggle.
    g2->setCurrentIndex(g2->model()->index(1, column(g2, "TAX_FLG")));
    ASSERT_TRUE(w.Grids->P_BOOL_C->isVisible());
    QTest::keyClick(g2, Qt::Key_Space);
    EXPECT_EQ(lines.FieldByName(QStringLiteral("TAX_FLG")).AsString(), QStringLiteral("※"));
    QTest::keyClick(g2, Qt::Key_Space);
    // Switching the mark off stores NULL again, so the field ends as it began rather than as an
    // empty string.
    EXPECT_TRUE(lines.FieldByName(QStringLiteral("TAX_FLG")).IsNull());
}

TEST_F(SeikyuGridsTest, SpaceOnAParentsTaxMarkChangesNothing)
{
    TF_seikyu_sub w(dm, lookup);
    // Locating 仮設 itself opens the page one level higher, among the children of 工事, with 仮設 as the
    // current line.
    open(w, "0000070102");  // 仮設, a parent
    ds::ClientDataSet &lines = w.Document().Lines();
    ASSERT_EQ(lines.FieldByName(QStringLiteral("KOMOKU_NAME")).AsString(), QStringLiteral("仮設"));
    grid::TMultiTitleJvDBGrid *g2 = w.DBGrid2;
    g2->setFocus();
    // Keeps the row that open() made current and changes only the column, so the key goes to 仮設
    // wherever it stands on the page.
    g2->setCurrentIndex(g2->model()->index(g2->currentIndex().row(), column(g2, "TAX_FLG")));
    EXPECT_FALSE(w.Grids->P_BOOL_C->isVisible());
    QTest::keyClick(g2, Qt::Key_Space);
    EXPECT_TRUE(lines.FieldByName(QStringLiteral("TAX_FLG")).IsNull());
    // A NULL mark alone could also follow from two toggles or an unposted edit; the Browse state
    // shows that no edit was started.
    EXPECT_EQ(lines.State(), ds::DataSetState::Browse);
}

TEST_F(SeikyuGridsTest, ALockedInvoiceWarnsOnDownFromTheLastLineAndOpensNoEditor)
{
    // The lock is written before the window is built, so that the editor loads the invoice as
    // locked.
    exec("UPDATE T_SEIKYU SET LOCK_FLG = '1' WHERE S_ID = '0000070001'");
    TF_seikyu_sub w(dm, lookup);
    open(w);
    grid::TMultiTitleJvDBGrid *g1 = w.DBGrid1;
    g1->setFocus();
    g1->setCurrentIndex(g1->model()->index(0, 1));
    shown.clear();
    // The name cell of an ordinary line, which takes typing in an unlocked invoice. Here the
    // letter must neither open an editor nor bring up a message.
    QTest::keyClick(g1, Qt::Key_A);
    EXPECT_FALSE(g1->EditorMode());
    EXPECT_TRUE(shown.isEmpty()) << "other keys are dropped silently";
    // Row 2 is the last line. Down from here would lead past the end of the page, and this is the
    // key that has to give the warning, once.
    g1->setCurrentIndex(g1->model()->index(2, 1));
    QTest::keyClick(g1, Qt::Key_Down);
    EXPECT_EQ(shown, QStringList{TF_seikyu_sub::LockedText});
}

TEST_F(SeikyuGridsTest, ThePopUpsHoldTheirCommandsAndTheGridsIsOffWhileACellIsEdited)
{
    TF_seikyu_sub w(dm, lookup);
    open(w);
    menuwalk::MenuWalker walker(w);
    // The pop-up is requested over a real cell of the right grid, not over empty space below the
    // lines.
    const QRect cell = w.DBGrid2->visualRect(w.DBGrid2->model()->index(0, 0));
    ASSERT_TRUE(walker.WalkPopup(w.DBGrid2, cell.center(), QStringLiteral("PM_GRID")));
    ASSERT_TRUE(walker.WalkPopup(w.VST, QPoint(10, 5), QStringLiteral("PM_VST")));
    using menuwalk::Expect;
    // The empty optional, either, is for a command whose enabled state is left open; it only has
    // to be present.
    const std::optional<bool> on = true, off = false, either;
    const QString G = QStringLiteral("popup:PM_GRID"), V = QStringLiteral("popup:PM_VST");
    // Each row names a command, the menu path it must be found under and whether it is enabled.
    // Pasting a copied line is expected to be off, since this test has copied none.
    const std::vector<Expect> table = {
        {"行の挿入", G, on},         {"小計", G + "/計の追加", on}, {"行のクリア", G, on},
        {"コピーした行の貼り付け", G, off}, {"マスタリスト・電卓", G, either}, {"複写", G, on},
        {"上位の階層", V, on},         {"前の内訳", V, on},          {"合計", V + "/計の追加", on},
        {"ツリーをすべて展開", V, on},    {"表示項目の設定", V, on},
    };
    // Check() returns its findings as text, so one run reports all deviations instead of stopping
    // at the first.
    const QStringList problems = walker.Check(table);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();

    // With a cell editor open the grid offers no menu of its own.
    grid::TMultiTitleJvDBGrid *g1 = w.DBGrid1;
    g1->setFocus();
    g1->setCurrentIndex(g1->model()->index(0, 1));
    g1->edit(g1->currentIndex());
    ASSERT_TRUE(g1->EditorMode());
    const QRect other = g1->visualRect(g1->model()->index(1, 1));
    // The request is made for another row than the edited one and sent straight to the viewport,
    // so it reaches the grid and not the open cell editor.
    QContextMenuEvent request(QContextMenuEvent::Keyboard, other.center(), g1->viewport()->mapToGlobal(other.center()));
    QApplication::sendEvent(g1->viewport(), &request);
    // Gives a menu that was merely queued the chance to appear before the test looks for one.
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // The refused request must also leave the running cell edit alone.
    EXPECT_TRUE(g1->EditorMode());
}

TEST_F(SeikyuGridsTest, TheListPriceSwitchReloadsTheRightGridAndOnlyItsLayoutIsWritten)
{
    {
        TF_seikyu_sub w(dm, lookup);
        open(w);
        // The window starts without list prices, so the shortcut below switches from the plain
        // column set to the longer one.
        EXPECT_EQ(w.DBGrid2->indexOfField(QStringLiteral("TEIKA")), -1);
        QTest::keySequence(&w, QKeySequence(QStringLiteral("Ctrl+Shift+H")));
        EXPECT_TRUE(w.TEIKA_VISIBLE_FLG);
        EXPECT_GE(w.DBGrid2->indexOfField(QStringLiteral("TEIKA")), 0);
        // A narrower price column in this mode, kept by the layout file.
        const int at = w.DBGrid2->indexOfField(QStringLiteral("S_TANKA"));
        w.DBGrid2->setColumnWidth(at, 99);
        // The reply is put in place before close(), so that a question asked on closing finds its
        // answer.
        answers = {MessageBox::Result::No};
        w.close();
    }
    // The window has been closed and destroyed with the block above, so the folder now holds all
    // it was going to write. Of the two right-grid layouts only that of the mode last shown may
    // exist; the left grid has a single file that does not depend on the mode.
    const QDir grids(settings::Current().GRIDPass);
    EXPECT_TRUE(grids.exists(QStringLiteral("F_seikyu_sub_GRID2_UCHWAKE_T_S.grd")));
    EXPECT_FALSE(grids.exists(QStringLiteral("F_seikyu_sub_GRID2_UCHWAKE_S.grd"))) << "the mode left is not saved";
    EXPECT_FALSE(grids.exists(QStringLiteral("F_seikyu_sub_GRID1_UCHWAKE_T_S.grd"))) << "never written";
    EXPECT_TRUE(grids.exists(QStringLiteral("F_seikyu_sub_GRID1.grd")));
}

TEST_F(SeikyuGridsTest, TheNodeTextFollowsATypedName)
{
    TF_seikyu_sub w(dm, lookup);
    open(w);
    ds::ClientDataSet &lines = w.Document().Lines();
    lines.Edit();
    lines.FieldByName(QStringLiteral("KOMOKU_NAME")).SetAsString(QStringLiteral("単管足場"));
    const tree::NodeId n = w.Document().VST().FocusedNode;
    // Checked before Post(), so the text has to follow the field change itself and not the saved
    // line. 足場 has no number, and its quantity and amount are not part of the text here, which
    // leaves the bare name.
    EXPECT_EQ(static_cast<window::TLineEditorWindow &>(w).LineDocument().NodeText(n), QStringLiteral("単管足場"));
    lines.Post();
}

}  // namespace

namespace {

TEST_F(SeikyuGridsTest, AnInsertThenARebuildKeepsTheSubtreeTheFocusAndThePage)
{
    TF_seikyu_sub w(dm, lookup);
    open(w);
    TSeikyuDocument &d = w.Document();
    TSeikyuTree &t = d.VST();
    // 工事 and 仮設 are open; 諸費 is not.
    w.A_FULL_EXPAND(false);
    for (const char *id : {"0000070101", "0000070102"}) {
        const tree::NodeId n = d.LocateNode(QString::fromLatin1(id));
        ASSERT_NE(n, tree::NoNode);
        t.SetExpanded(n, true);
    }
    // LocateNode() moves the focus, and the loop above has just used it twice; the focus therefore
    // goes to 養生 only now.
    const tree::NodeId back = d.LocateNode(QStringLiteral("0000070104"));  // 養生
    d.FocusLine(back);
    w.showFocus();
    // A plain append into 仮設's page (the line operation is the document's).
    ds::ClientDataSet &lines = d.Lines();
    lines.Append();
    lines.FieldByName(QStringLiteral("S_SUB_ID")).SetAsString(QStringLiteral("0000070199"));
    lines.FieldByName(QStringLiteral("S_ID")).SetAsString(QStringLiteral("0000070001"));
    lines.FieldByName(QStringLiteral("S_LINK_ID")).SetAsString(QStringLiteral("0000071199"));
    // The link of 仮設, with level 2 like its other children. A wrong link would put the line under
    // another parent when the tree is rebuilt from the rows.
    lines.FieldByName(QStringLiteral("P_S_LINK_ID")).SetAsString(QStringLiteral("0000071102"));
    lines.FieldByName(QStringLiteral("NODE_LEVEL")).SetAsInteger(2);
    lines.FieldByName(QStringLiteral("KOMOKU_NAME")).SetAsString(QStringLiteral("清掃"));
    lines.Post();
    ASSERT_NE(t.FocusedNode, tree::NoNode);
    // Focus and current line are remembered by S_SUB_ID, not by node, because a rebuild may hand
    // out different node ids. They are kept apart, since the append went through the dataset and
    // not through the tree.
    const QString focused = t.Data(t.FocusedNode).R_S_SUB_ID;
    const QString current = lines.FieldByName(QStringLiteral("S_SUB_ID")).AsString();
    w.Action(QStringLiteral("A_RE_MAKE_VST"))->trigger();

    // The focus, the current line and the page are kept.
    ASSERT_NE(t.FocusedNode, tree::NoNode);
    EXPECT_EQ(t.Data(t.FocusedNode).R_S_SUB_ID, focused);
    EXPECT_EQ(lines.FieldByName(QStringLiteral("S_SUB_ID")).AsString(), current);
    EXPECT_EQ(lines.VisibleRowCount(), 4) << "仮設's page with the new line";
    // The view is checked as well as the document: its current index has to map to the focused
    // node, or the highlight and the edited line would part ways.
    EXPECT_EQ(w.VST_MODEL->NodeOf(w.VST->currentIndex()), t.FocusedNode);
    // (LocateNode below moves the focus.)
    const tree::NodeId added = d.LocateNode(QStringLiteral("0000070199"));
    ASSERT_NE(added, tree::NoNode);
    // The tree has picked up the new line by its link: its parent node is the one of 仮設.
    EXPECT_EQ(t.Data(t.Parent(added)).R_S_SUB_ID, QStringLiteral("0000070102")) << "under 仮設";
    EXPECT_TRUE(t.Expanded(d.LocateNode(QStringLiteral("0000070101"))));
    EXPECT_TRUE(t.Expanded(d.LocateNode(QStringLiteral("0000070102"))));
    EXPECT_FALSE(t.Expanded(d.LocateNode(QStringLiteral("0000070106")))) << "a closed branch stays closed";
}

}  // namespace
