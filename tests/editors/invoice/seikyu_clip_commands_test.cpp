// The invoice editor's clipboard rows, "複写", "行のクリア", the Up/Down and
// Enter copy, the materials and the calculator as a user reaches them: the
// menu bar, the tool bar, the pop-ups of the tree and the grids, the keys and
// the cells' buttons, on an invoice of a heading with one line under it,
// two plain lines and an expense line.

#include "editors/invoice/f_seikyu_sub.h"
#include "editors/invoice/seikyu_dialog_commands.h"
#include "editors/invoice/seikyu_line_keys.h"
#include "editors/window/calc_dialogs.h"
#include "app/grid/multi_title_grid.h"
#include "app/settings/main_settings.h"
#include "data/modules/pick_lists.h"
#include "editors/document/clipboard_rows.h"
#include "editors/window/calc_commands.h"
#include "editors/window/line_commands.h"
#include "editors/window/line_grids.h"
#include "editors/window/material_commands.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTreeView>

#include "tests/data/document_fixture.h"
#include "tests/editors/estimate/editor_fixture.h"
#include "tests/editors/invoice/seikyu_window_steps.h"
#include "tests/support/menu_walker.h"

namespace {

class Picks : public IPickLists {
public:
    std::unique_ptr<IPickList> CreateCustList(QWidget *) override { return nullptr; }
    std::unique_ptr<IPickList> CreateHSyozokuList(QWidget *) override { return nullptr; }
    std::optional<PickResult> Pick(PickKind kind, const PickRequest &, QWidget *) override
    {
        asked << kind;
        // Only a request for material gets a result, the one the test has prepared; other kinds
        // get nullopt, that is, nothing picked.
        if (kind == PickKind::Buzai)
            return material;
        return std::nullopt;
    }
    void RegisterMaterial(ds::ClientDataSet &lines, QWidget *) override
    {
        // The name is taken from the line the dataset stands on, which shows which line the
        // command passed on.
        registered << lines.FieldByName(QStringLiteral("KOMOKU_NAME")).AsString();
    }
    PickResult material;
    QList<PickKind> asked;
    QStringList registered;
};

// Pads to ten digits, the form the ids have in the tables: 103 becomes "0000000103".
QString sid(int id) { return QStringLiteral("%1").arg(id, 10, 10, QLatin1Char('0')); }

// Top: 101 A (102 A1 under it), 103 B, 104 C, 105 諸経費.
class SeikyuClipCommandsTest : public EditorWindowFixture {
protected:
    // The settings are global, so they are set anew for each test; one that switches F8_MOVE on
    // does not influence the next. Neighbouring lines get different quantities, prices and
    // remarks, so a copied value shows which line it came from.
    void SetUp() override
    {
        EditorWindowFixture::SetUp();
        defaultAnswer = MessageBox::Result::Yes;
        // Points at a member of this fixture, so TearDown has to reset it before the fixture is
        // destroyed.
        PickLists = &picks;
        settings::Current().DELETE_KAKUNIN = QStringLiteral("False");
        settings::Current().RECALC_FLG = QStringLiteral("False");
        settings::Current().F8_MOVE = QStringLiteral("False");
        settings::Current().UPKEY_COPY = QStringLiteral("True");
        settings::Current().EnterKeyCopyFlg = QStringLiteral("True");
        settings::Current().TANKA_TOOL = QStringLiteral("電卓");
        exec("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_NAME, TAX_HASU, KEI_HASU, TAX_PRINT) VALUES "
             "('0000070001', 'S-7', '四行', '切捨て', '切捨て', '消費税出力')");
        // The heading's 500 equals the amount of A1, its only child.
        line(101, 0, 1, {{"KOMOKU_NAME", "A"}, {"S_SU", 1}, {"S_TANKA", 500}, {"S_KEI", 500}, {"TEKIYO", "東面"},
                         {"MEMO", "メモA"}});
        line(102, 101, 0, {{"KOMOKU_NAME", "A1"}, {"S_SU", 1}, {"S_TANKA", 500}, {"S_KEI", 500}});
        line(103, 0, 0, {{"KOMOKU_NAME", "B"}, {"S_SU", 2}, {"S_TANKA", 200}, {"S_KEI", 400}, {"TEKIYO", "南面"}});
        line(104, 0, 0, {{"KOMOKU_NAME", "C"}, {"S_SU", 3}, {"S_TANKA", 100}, {"S_KEI", 300}, {"TEKIYO", "西面"}});
        // The amount of 15 is 5 % of the 300 on C, the line directly above.
        line(105, 0, 0, {{"KOMOKU_NAME", "諸経費"}, {"KUBUN_FLG", "経費(直前)"}, {"KEIHI_RITSU", 5}, {"S_SU", 1},
                         {"S_KEI", 15}});
    }
    void TearDown() override
    {
        // The test's lambdas capture its local variables by reference, so a hook left in place
        // would refer to variables that no longer exist.
        window::TCalcCommands::Calculator = nullptr;
        window::TCalcCommands::ShowDialog = nullptr;
        PickLists = nullptr;
        EditorWindowFixture::TearDown();
    }
    void line(int id, int parent, int children, std::map<const char *, QVariant> values)
    {
        // Link ids are the line id plus 1000, so 102 under 101 gets link 1102 and parent link
        // 1101. A parent of 0 stands for a top line and is stored as NO_ID. The level is 1 for a
        // line with a parent, so this helper builds two levels, and the caller has to pass a
        // matching child count.
        Values v{{QStringLiteral("S_SUB_ID"), sid(id)},
                         {QStringLiteral("S_ID"), QStringLiteral("0000070001")},
                         {QStringLiteral("S_LINK_ID"), sid(id + 1000)},
                         {QStringLiteral("P_S_LINK_ID"), parent ? sid(parent + 1000) : TDM_db_m::NO_ID},
                         {QStringLiteral("NODE_LEVEL"), parent ? 1 : 0},
                         {QStringLiteral("CHILD_COUNT"), children}};
        for (const auto &[k, x] : values)
            v[QString::fromLatin1(k)] = x;
        docfix::insertRow(dm.SQLC_DB, QStringLiteral("T_SEIKYU_SUB"), v);
    }
    void open(TF_seikyu_sub &w)
    {
        TF_seikyu_sub::OpenRequest r;
        r.OPEN_S_ID = QStringLiteral("0000070001");
        // Opens on B, so the start line is known.
        r.LOCATE_S_SUB_ID = sid(103);
        w.Apply(r);
        // Large enough for the cells to be on screen, since several tests click at positions
        // computed from the grid.
        w.resize(1600, 900);
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        ASSERT_FALSE(w.IsCoverShown());
    }
    // A field of a line as stored in the lines (posted or being edited).
    QVariant value(TF_seikyu_sub &w, int id, const char *field)
    {
        ds::ClientDataSet &l = w.Document().Lines();
        // The current line is read straight from the dataset, so a value still being edited is
        // seen. Other lines are looked up through a cloned cursor, which leaves the window on its
        // current line.
        if (l.FieldByName(QStringLiteral("S_SUB_ID")).AsString() == sid(id))
            return l.FieldByName(QString::fromLatin1(field)).Value();
        ds::ClientDataSet c;
        c.CloneCursor(l, true);
        return c.Locate(QStringLiteral("S_SUB_ID"), sid(id)) ? c.FieldByName(QString::fromLatin1(field)).Value()
                                                             : QVariant(QStringLiteral("<none>"));
    }
    static void focusLine(TF_seikyu_sub &w, const QString &name) { seikyu_steps::focusLine(w, name); }
    static bool choose(TF_seikyu_sub &w, const QString &where, const QString &caption)
    {
        return seikyu_steps::choose(w, where, caption);
    }
    // Runs the pop-up entry of the tree (on its current line) or of a grid
    // (on `cell`); false when it is not there or not offered.
    static bool choosePopup(TF_seikyu_sub &w, QAbstractItemView *on, const QModelIndex &at, const QString &popup,
                            const QString &caption)
    {
        menuwalk::MenuWalker walker(w);
        // An index without a visible cell has an invalid rectangle; the pop-up is then asked for
        // near the top left corner of the view.
        const QRect r = on->visualRect(at);
        if (!walker.WalkPopup(on, r.isValid() ? r.center() : QPoint(10, 5), popup))
            return false;
        // Opening the pop-up may have taken the activation away, so the window is made active
        // again before the command runs.
        QApplication::setActiveWindow(&w);
        // The hit must come from the pop-up that was asked for and be enabled. A missing entry and
        // a disabled one both end in false, which the material test uses for the expense line.
        for (const menuwalk::Found &f : walker.Find(caption))
            if (f.where == QStringLiteral("popup:") + popup && f.enabled && f.action) {
                f.action->trigger();
                return true;
            }
        return false;
    }
    // The row of a line on the page the grids show, and a grid's column.
    static int row(TF_seikyu_sub &w, int id)
    {
        // Counts the rows the dataset currently shows, so the result fits the grid's model. A line
        // that is not on the page gives -1.
        ds::ClientDataSet &l = w.Document().Lines();
        const int idx = l.FieldByName(QStringLiteral("S_SUB_ID")).Index();
        for (int r = 0; r < l.VisibleRowCount(); ++r)
            if (l.VisibleValue(r, idx).toString() == sid(id))
                return r;
        return -1;
    }
    static int column(grid::TMultiTitleJvDBGrid *g, const char *field)
    {
        for (int c = 0; c < g->columnCount(); ++c)
            if (g->column(c).fieldName == QLatin1String(field))
                return c;
        return -1;
    }
    static QModelIndex cell(TF_seikyu_sub &w, grid::TMultiTitleJvDBGrid *g, int id, const char *field)
    {
        g->setFocus();
        // An unknown line or field arrives here as -1 and leads to an invalid index; the list
        // price test checks isValid() for this reason.
        const QModelIndex i = g->model()->index(row(w, id), column(g, field));
        g->setCurrentIndex(i);
        // The command states follow the line once the events are handled.
        QCoreApplication::processEvents();
        return i;
    }
    // The names of the top page in order, the kind of an expense line.
    static QString names(TF_seikyu_sub &w)
    {
        TSeikyuTree &t = w.Document().VST();
        QStringList out;
        // Walks the top level only, so A1 under A does not appear. The untouched invoice reads "A
        // B C 経費(直前)".
        for (tree::NodeId n = t.First(); n != tree::NoNode; n = t.NextSibling(n))
            out << (t.Data(n).R_KUBUN_FLG.isEmpty() ? t.Data(n).R_KOMOKU_NAME : t.Data(n).R_KUBUN_FLG);
        return out.join(u' ');
    }
    Picks picks;
};

const QString kEdit = QStringLiteral("menu:編集");

TEST_F(SeikyuClipCommandsTest, ClipboardRowsGoOutByTheMenuAndComeBackByTheTreesPopUpAllOrNothing)
{
    TF_seikyu_sub w(dm, lookup);
    open(w);
    focusLine(w, QStringLiteral("B"));
    ASSERT_TRUE(choose(w, kEdit, QStringLiteral("クリップボードへ行をコピー")));
    const QString copied = QGuiApplication::clipboard()->text();
    // The text begins with the empty number column, then the name, then another empty column. Rows
    // end with a carriage return alone.
    EXPECT_TRUE(copied.startsWith(QStringLiteral("\tB\t\t"))) << copied.toStdString();
    EXPECT_TRUE(copied.contains(QStringLiteral("南面")));
    EXPECT_TRUE(copied.endsWith(u'\r') && !copied.contains(u'\n'));

    // Two rows from C: the second would land on the expense line, so
    // nothing is written.
    focusLine(w, QStringLiteral("C"));
    // Two rows pasted from C onwards: 壁 would fit on C, but 床 would land on the expense line. The
    // names checked afterwards show that C was not changed either.
    QGuiApplication::clipboard()->setText(QStringLiteral("\t壁\t\r\t床\t\r"));
    // Cleared so that the comparison below sees only what the paste itself reports.
    shown.clear();
    ASSERT_TRUE(choosePopup(w, w.VST, w.VST->currentIndex(), QStringLiteral("PM_VST"),
                            QStringLiteral("クリップボードから貼り付け")));
    EXPECT_EQ(shown, QStringList{cliprows::SumLineText});
    EXPECT_EQ(names(w), QStringLiteral("A B C 経費(直前)"));

    // One row onto C from the tree: from the number column on.
    focusLine(w, QStringLiteral("C"));
    // Here the number column is filled, which proves that the columns are counted from the number
    // and not from the name.
    QGuiApplication::clipboard()->setText(QStringLiteral("C-1\t壁\t\r"));
    ASSERT_TRUE(choosePopup(w, w.VST, w.VST->currentIndex(), QStringLiteral("PM_VST"),
                            QStringLiteral("クリップボードから貼り付け")));
    EXPECT_EQ(names(w), QStringLiteral("A B 壁 経費(直前)"));
    EXPECT_EQ(value(w, 104, "KOMOKU_NO").toString(), QStringLiteral("C-1"));
    // One undo step takes it back.
    QTest::keySequence(w.VST, QKeySequence(QStringLiteral("Ctrl+Z")));
    EXPECT_EQ(names(w), QStringLiteral("A B C 経費(直前)"));
}

TEST_F(SeikyuClipCommandsTest, F8CopiesFromAboveAndClearEmptiesByKeyAndByTheGridsPopUp)
{
    TF_seikyu_sub w(dm, lookup);
    open(w);
    grid::TMultiTitleJvDBGrid *g2 = w.DBGrid2;
    // The first line of the page keeps its value.
    cell(w, g2, 101, "TEKIYO");
    QTest::keyClick(g2, Qt::Key_F8);
    EXPECT_EQ(value(w, 101, "TEKIYO").toString(), QStringLiteral("東面"));
    // C takes the remark of B, the line directly above it.
    cell(w, g2, 104, "TEKIYO");
    QTest::keyClick(g2, Qt::Key_F8);
    EXPECT_EQ(value(w, 104, "TEKIYO").toString(), QStringLiteral("南面"));
    // F8_MOVE: the next cell after the copy.
    settings::Current().F8_MOVE = QStringLiteral("True");
    // C's quantity of 3 becomes B's 2, and the selected column moves on; compare the index before
    // and after.
    cell(w, g2, 104, "S_SU");
    const int before = g2->SelectedIndex();
    QTest::keyClick(g2, Qt::Key_F8);
    EXPECT_EQ(value(w, 104, "S_SU").toString(), QStringLiteral("2"));
    EXPECT_GT(g2->SelectedIndex(), before);
    // Posts the copied values, so the clearing that follows starts from stored lines.
    w.Document().PostAll();

    // 行のクリア by its key on B: only its place stays.
    focusLine(w, QStringLiteral("B"));
    QTest::keySequence(w.VST, QKeySequence(QStringLiteral("Ctrl+Shift+D")));
    EXPECT_TRUE(value(w, 103, "KOMOKU_NAME").isNull());
    EXPECT_TRUE(value(w, 103, "S_SU").isNull());
    // The link id is what holds the line in the tree, so it has to survive while name and quantity
    // become null.
    EXPECT_EQ(value(w, 103, "S_LINK_ID").toString(), sid(1103));

    // From the grid's pop-up on the expense line: it becomes a plain line.
    const QModelIndex at = cell(w, w.DBGrid1, 105, "KOMOKU_NAME");
    ASSERT_TRUE(choosePopup(w, w.DBGrid1, at, QStringLiteral("PM_GRID"), QStringLiteral("行のクリア")));
    EXPECT_TRUE(value(w, 105, "KUBUN_FLG").isNull());
    EXPECT_TRUE(value(w, 105, "KEIHI_RITSU").isNull());
    // A heading from the edit menu keeps its amount.
    focusLine(w, QStringLiteral("A"));
    ASSERT_TRUE(choose(w, kEdit, QStringLiteral("行のクリア")));
    EXPECT_TRUE(value(w, 101, "KOMOKU_NAME").isNull());
    // The price of a heading stands for the lines under it, so it remains although the name is
    // emptied.
    EXPECT_EQ(value(w, 101, "S_TANKA").toString(), QStringLiteral("500"));
}

TEST_F(SeikyuClipCommandsTest, UpAndDownCopyFromLinesAboveAndEnterCopiesIntoAnEmptyCell)
{
    TF_seikyu_sub w(dm, lookup);
    open(w);
    grid::TMultiTitleJvDBGrid *g2 = w.DBGrid2;
    // Opens the cell's editor, so the arrow keys below go to the editor and not to the grid.
    g2->edit(cell(w, g2, 104, "TEKIYO"));
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Up);
    EXPECT_EQ(editor->text(), QStringLiteral("南面"));
    // The second Up reaches A: the count runs over the lines on the page, and A1 is passed over.
    QTest::keyClick(editor, Qt::Key_Up);
    EXPECT_EQ(editor->text(), QStringLiteral("東面"));
    // COPY_LINE holds how many lines above the current one the value comes from: 1 is B, 2 is A.
    // Down lowers it again, and at 0 the line's own value returns.
    EXPECT_EQ(w.Grids->COPY_LINE, 2);
    QTest::keyClick(editor, Qt::Key_Down);
    EXPECT_EQ(editor->text(), QStringLiteral("南面"));
    QTest::keyClick(editor, Qt::Key_Down);
    EXPECT_EQ(editor->text(), QStringLiteral("西面")) << "back to 0: the posted value";
    EXPECT_EQ(w.Grids->COPY_LINE, 0);
    // Escape leaves the editor, and Cancel then drops the pending change to the record, so the
    // second half starts clean.
    QTest::keyClick(editor, Qt::Key_Escape);
    w.Document().Lines().Cancel();

    // Enter on B's empty memo takes A's.
    g2->edit(cell(w, g2, 103, "MEMO"));
    editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(value(w, 103, "MEMO").toString(), QStringLiteral("メモA"));
}

TEST_F(SeikyuClipCommandsTest, MaterialsFillByTheirSwitchesAHeadingOnlyNameAndSpecification)
{
    // The material offers values in all six fields, and each is marked for transfer. What does not
    // arrive on a line was therefore held back by the command, not by the choice.
    picks.material.row = {{"KOMOKU_NAME", QStringLiteral("鋼材")}, {"SHIYO", QStringLiteral("SS400")},
                          {"M_SU", 4},                            {"TANI", QStringLiteral("t")},
                          {"M_TANKA", 700},                       {"TEKIYO", QStringLiteral("支給")}};
    picks.material.transfer = {QStringLiteral("KOMOKU_NAME"), QStringLiteral("SHIYO"), QStringLiteral("M_SU"),
                               QStringLiteral("TANI"), QStringLiteral("M_TANKA"), QStringLiteral("TEKIYO")};
    TF_seikyu_sub w(dm, lookup);
    open(w);
    // The heading A from the tool bar.
    focusLine(w, QStringLiteral("A"));
    ASSERT_TRUE(choose(w, QStringLiteral("toolbar"), QStringLiteral("部材 ［F6］")));
    EXPECT_EQ(value(w, 101, "KOMOKU_NAME").toString(), QStringLiteral("鋼材"));
    EXPECT_EQ(value(w, 101, "SHIYO").toString(), QStringLiteral("SS400"));
    // A heading keeps its quantity of 1 instead of taking 4, and gets no unit; its remark stays
    // 東面.
    EXPECT_EQ(value(w, 101, "S_SU").toString(), QStringLiteral("1"));
    EXPECT_TRUE(value(w, 101, "TANI").isNull());
    EXPECT_EQ(value(w, 101, "TEKIYO").toString(), QStringLiteral("東面"));
    w.Document().PostAll();

    // C by F6: the invoice's quantity and price take the material's.
    cell(w, w.DBGrid2, 104, "TANI");
    QTest::keyClick(w.DBGrid2, Qt::Key_F6);
    EXPECT_EQ(value(w, 104, "S_SU").toString(), QStringLiteral("4"));
    EXPECT_EQ(value(w, 104, "S_TANKA").toString(), QStringLiteral("700"));
    EXPECT_EQ(value(w, 104, "TANI").toString(), QStringLiteral("t"));
    w.Document().PostAll();

    // Registration from the grid's pop-up; not for the expense line.
    const QModelIndex c = cell(w, w.DBGrid1, 104, "KOMOKU_NAME");
    ASSERT_TRUE(choosePopup(w, w.DBGrid1, c, QStringLiteral("PM_GRID"), QStringLiteral("部材マスタへ登録")));
    EXPECT_EQ(picks.registered, QStringList{QStringLiteral("鋼材")});
    const QModelIndex e = cell(w, w.DBGrid1, 105, "KOMOKU_NAME");
    EXPECT_FALSE(choosePopup(w, w.DBGrid1, e, QStringLiteral("PM_GRID"), QStringLiteral("部材マスタへ登録")));
}

TEST_F(SeikyuClipCommandsTest, TheCellButtonOfTheUnitPriceRoundsToWholeYenAndTheListPriceHasNone)
{
    TF_seikyu_sub w(dm, lookup);
    open(w);
    int asked = 0;
    // Replaces the calculator: it counts the calls and returns a value with decimals, so there is
    // something to round.
    window::TCalcCommands::Calculator = [&](QWidget *, std::optional<Money>) {
        ++asked;
        return Money::parse(QStringLiteral("1234.5678"));
    };
    bool wholeYen = false;
    // Receives the rounding dialog instead of running it. The preselected unit is read before
    // anything is changed, then the dialog is filled in and confirmed from code.
    window::TCalcCommands::ShowDialog = [&](QDialog &dlg) {
        auto *m = qobject_cast<TF_marume *>(&dlg);
        ASSERT_NE(m, nullptr);
        wholeYen = m->RB_1->isChecked();
        m->show();
        // Cutting off gives 1234 from 1234.5678; rounding to the nearest would give 1235, so the
        // result shows that the choice was used.
        m->CB_TAX_KUBUN->setCurrentText(QStringLiteral("切捨て"));
        m->Button1Click();
    };
    grid::TMultiTitleJvDBGrid *g2 = w.DBGrid2;
    const QModelIndex price = cell(w, g2, 104, "S_TANKA");
    ASSERT_EQ(g2->column(price.column()).buttonStyle, grid::ButtonStyle::Ellipsis);
    // The button sits at the right end of the cell, so the click goes 3 pixels inside the right
    // edge and 4 below the top.
    QTest::mouseClick(g2->viewport(), Qt::LeftButton, {}, g2->visualRect(price).topRight() + QPoint(-3, 4));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(wholeYen) << "\"1 未満\" is preselected for a unit price";
    EXPECT_EQ(value(w, 104, "S_TANKA").toString(), QStringLiteral("1234"));

    // The list price has no button: a click there asks nothing, writes nothing.
    QTest::keySequence(w.VST, QKeySequence(QStringLiteral("Ctrl+Shift+H")));
    const QModelIndex teika = cell(w, g2, 104, "TEIKA");
    ASSERT_TRUE(teika.isValid());
    QTest::mouseClick(g2->viewport(), Qt::LeftButton, {}, g2->visualRect(teika).topRight() + QPoint(-3, 4));
    // The counter still stands at 1 from the unit price, so this click did not reach the
    // calculator.
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(value(w, 104, "TEIKA").isNull());
}

TEST_F(SeikyuClipCommandsTest, DoubleClickOnAnExpenseLineOpensItsDialogAndTheButtonsFollowTheLine)
{
    TF_seikyu_sub w(dm, lookup);
    open(w);
    bool opened = false;
    // The cast gives null for another kind of dialog, so `opened` becomes true only for the
    // expense dialog, and only if it is not inserting a new line. Rejecting it leaves the line as
    // it was.
    seikyu::TSeikyuDialogCommands::ShowDialog = [&](QDialog &d) {
        auto *keihi = qobject_cast<TF_seikyu_keihi *>(&d);
        opened = keihi && !keihi->INS_FLG;
        d.reject();
    };
    // Makes the expense line current first, because the enabled state of the command checked next
    // depends on the line.
    const QModelIndex e = cell(w, w.DBGrid1, 105, "KOMOKU_NAME");
    ASSERT_TRUE(w.Action(QStringLiteral("A_SYOKEIHI_LOAD"))->isEnabled());
    // Through the window, as the platform delivers a double click.
    QTest::mouseDClick(w.windowHandle(), Qt::LeftButton, {},
                       w.DBGrid1->viewport()->mapTo(&w, w.DBGrid1->visualRect(e).center()));
    // TearDown does not reset this hook, so it is done here, before `opened` goes out of scope.
    seikyu::TSeikyuDialogCommands::ShowDialog = nullptr;
    EXPECT_TRUE(opened) << "the expense dialog on the expense line, in edit mode";

    // The answer depends on the field and the kind of line together: the specification has a
    // button on an expense line but not on a total, while the quantity of the expense line has
    // none. For the remark no answer is expected at all, which nullopt keeps apart from false.
    const struct {
        const char *field, *kubun;
        std::optional<bool> shown;
    } cases[] = {
        {"KOMOKU_NAME", "", true}, {"KOMOKU_NAME", "小計", false}, {"SHIYO", "経費(直前)", true},
        {"SHIYO", "合計", false},   {"S_SU", "経費(直前)", false},  {"S_TANKA", "", true},
        {"TANI", "小計", false},    {"TEKIYO", "", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(seikyu::EllipsisShown(QString::fromLatin1(c.field), QString::fromUtf8(c.kubun)), c.shown)
            << c.field << " " << c.kubun;
}

}  // namespace
