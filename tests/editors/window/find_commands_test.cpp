// The find of a line editor window on the offscreen platform, in the
// estimate editor: "検索" walking the lines (a collapsed branch included)
// and moving the tree and grids to each hit.
#include "editors/window/find_commands.h"

#include "app/grid/multi_title_grid.h"
#include "editors/estimate/serch_dialog.h"
#include "platform/dataset/field.h"
#include "platform/tree/tree_model.h"
#include "platform/ui/edit_widgets.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include "tests/editors/estimate/editor_fixture.h"

using window::TFindCommands;

namespace {

// Runs the search command of an estimate window over three lines, with a test hook in place of the
// dialog's normal showing. The hook plays the user: it fills in the dialog, presses its buttons
// and records the focused line, messages and focused widget after each press. The recorded steps
// are compared once the command has returned. A second run of the command then looks at what the
// dialog kept.
class FindCommandsWindowTest : public EditorWindowFixture {
protected:
    void SetUp() override
    {
        EditorWindowFixture::SetUp();
        // 101 仮設工事 / 102 足場 (m) below it / 103 足場撤去
        exec("INSERT INTO T_MITSUMORI (M_ID, KOJI_NAME, TAX_HASU, KEI_HASU) VALUES "
             "('0000090001', '元', '切捨て', '切捨て')");
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, CHILD_COUNT, "
             "KOMOKU_NAME, M_SU, M_TANKA, M_KEI) VALUES ('0000090101', '0000090001', '0000091101', '0000000000', "
             "0, 1, '仮設工事', 1, 1000, 1000)");
        // The parent is named by its M_LINK_ID (0000091101), not by its M_SUB_ID. This is the one
        // line with a unit, so a search for m has a single hit.
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, CHILD_COUNT, "
             "KOMOKU_NAME, TANI, M_SU, M_TANKA, M_KEI) VALUES ('0000090102', '0000090001', '0000091102', "
             "'0000091101', 1, 0, '足場', 'm', 1, 1000, 1000)");
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, CHILD_COUNT, "
             "KOMOKU_NAME, M_SU, M_TANKA, M_KEI) VALUES ('0000090103', '0000090001', '0000091103', '0000000000', "
             "0, 0, '足場撤去', 1, 500, 500)");
    }
    void TearDown() override
    {
        // The hook is static and the test's lambda holds references to its locals, so it must not
        // outlive the test.
        TFindCommands::ShowDialog = nullptr;
        EditorWindowFixture::TearDown();
    }
    static QString focusedId(TF_mitsumori_sub &w)
    {
        TMitsumoriTree &t = w.Document().VST();
        // Without a focused node there is no data to read, so the id is empty.
        return t.FocusedNode == tree::NoNode ? QString() : t.Data(t.FocusedNode).R_M_SUB_ID;
    }
};

TEST_F(FindCommandsWindowTest, FindMovesTheTreeAndGridsToEachHit)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    // Keyboard focus is checked throughout, and Qt gives it to widgets of the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    focus(w, "0000090101");
    w.VST->collapseAll();
    // Asks the document's tree rather than the view, to be sure the collapse reached it before the
    // search starts.
    ASSERT_FALSE(w.Document().VST().Expanded(w.Document().VST().Find(QStringLiteral("0000090101"))));

    struct Step {
        QString id;        // focused line afterwards
        QStringList shown;  // messages
        QWidget *grid;      // focused widget of the editor
    };
    std::vector<Step> steps;
    QWidget *focusAtShow = nullptr;
    QString lastField;  // the focused grid's selected column
    TFindCommands::ShowDialog = [&](QDialog &dlg) {
        auto *s = qobject_cast<TF_serch *>(&dlg);
        // A failure here leaves just the lambda; the count of steps checked after the command then
        // stops the test.
        ASSERT_NE(s, nullptr);
        // Read before the dialog is shown, so it tells where the focus was when the command
        // started.
        focusAtShow = w.focusWidget();
        s->show();
        auto click = [&](QPushButton *b) {
            // Cleared before each press, so a step holds the messages of its own press alone.
            shown.clear();
            b->click();
            TMultiTitleJvDBGrid *g = w.focusWidget() == w.DBGrid2 ? w.DBGrid2 : w.DBGrid1;
            steps.push_back({focusedId(w), shown, w.focusWidget()});
            EXPECT_EQ(lineValue(w, "M_SUB_ID").toString(), focusedId(w));  // the grids on its row
            // The view's current row and the document's focused node must be the same line, or the
            // tree would show one line while the grids edit another.
            EXPECT_EQ(w.VST_MODEL->NodeOf(w.VST->currentIndex()), w.Document().VST().FocusedNode);
            lastField = g->SelectedFieldName();
        };
        s->E_NAME->setText(QStringLiteral("足場"));
        click(s->B_SERCH);  // 0: 102 inside the collapsed branch
        EXPECT_EQ(lastField, QStringLiteral("KOMOKU_NAME"));
        // The hit 102 lies under 101, which was collapsed, so the search must have opened that
        // branch.
        EXPECT_TRUE(w.VST->isExpanded(w.VST_MODEL->IndexOf(w.Document().VST().Find(QStringLiteral("0000090101")))));
        click(s->B_NEXT);   // 1: 103
        click(s->B_NEXT);   // 2: the end
        // The focus is on 103 at this point; landing on 102 again shows that this button starts
        // from the top, where B_NEXT goes on from the current hit.
        click(s->B_SERCH);  // 3: back to the first hit
        s->CB_COLUMN->setCurrentIndex(2);  // 単位
        s->E_NAME->setText(QStringLiteral("ｍ"));
        click(s->B_SERCH);  // 4: full width does not match
        s->E_NAME->setText(QStringLiteral("m"));
        click(s->B_SERCH);  // 5: 102 in the right grid
        EXPECT_EQ(lastField, QStringLiteral("TANI"));
        s->E_NAME->clear();
        click(s->B_SERCH);  // 6: no text
        s->B_CLOSE->click();
    };
    trigger(w, "A_SERCH");
    EXPECT_EQ(focusAtShow, w.VST);
    // Must stop the test on a mismatch, as the lines below index steps up to 6.
    ASSERT_EQ(steps.size(), 7u);
    EXPECT_EQ(steps[0].id, QStringLiteral("0000090102"));
    EXPECT_TRUE(steps[0].shown.isEmpty());
    EXPECT_EQ(steps[0].grid, w.DBGrid1);
    EXPECT_EQ(steps[1].id, QStringLiteral("0000090103"));
    // Reaching the end shows a message and leaves the focus on the last hit.
    EXPECT_EQ(steps[2].id, QStringLiteral("0000090103"));
    EXPECT_EQ(steps[2].shown, QStringList{TF_serch::EndText});
    EXPECT_EQ(steps[3].id, QStringLiteral("0000090102"));
    EXPECT_EQ(steps[4].shown, QStringList{TF_serch::NotFoundText});
    EXPECT_EQ(steps[5].id, QStringLiteral("0000090102"));
    EXPECT_EQ(steps[5].grid, w.DBGrid2);
    EXPECT_EQ(steps[6].shown, QStringList{TF_serch::EmptyText});
    EXPECT_FALSE(w.FindCommands->Dialog->isVisible());

    // The dialog keeps its column and text for the next use.
    TFindCommands::ShowDialog = [](QDialog &dlg) {
        auto *s = qobject_cast<TF_serch *>(&dlg);
        // Column 2 was chosen during the first run, and nothing in this hook sets it.
        EXPECT_EQ(s->CB_COLUMN->currentIndex(), 2);
    };
    trigger(w, "A_SERCH");
}

}  // namespace
