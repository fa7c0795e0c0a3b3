/*
 * Checks which key presses make the keyboard hook open a grid's cell editor. Each test builds a
 * hook, then one or more windows with a header field and two grids over a shared two-row dataset,
 * and registers a window with its grids through WatchEditor. Synthetic key clicks follow, and
 * EditorMode, the focus widget and the clipboard show where each key ended up.
 */
#include "app/grid/multi_title_grid.h"
#include "app/frame/keyhook.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// An editor-like window with a header field and two line grids.
struct EditorWindow {
    EditorWindow()
    {
        lines.AddDataField(QStringLiteral("KOMOKU_NAME"), ds::FieldType::WideString, 40);
        lines.CreateDataSet();
        for (const char *name : {"合板", "釘"}) {
            lines.Append();
            lines.FieldByName(QStringLiteral("KOMOKU_NAME")).SetAsString(QString::fromUtf8(name));
            lines.Post();
        }
        // Appending leaves the cursor on the second row, so go back to the first before the grids
        // attach.
        lines.First();
        auto *layout = new QVBoxLayout(&window);
        header = new QLineEdit(&window);
        layout->addWidget(header);
        // The reference to the pointer makes the assignment fill the member array; a plain copy
        // would leave both entries null.
        for (auto *&g : grids) {
            g = new grid::TMultiTitleJvDBGrid(&window);
            g->setDataSet(&lines);
            grid::GridColumn column;
            column.fieldName = QStringLiteral("KOMOKU_NAME");
            column.title = QStringLiteral("項目");
            column.width = 120;
            g->setColumns({column});
            layout->addWidget(g);
        }
        window.show();
        QApplication::setActiveWindow(&window);
        // Focus changes take effect only in an active window, so wait for activation before any
        // test sends keys.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QWidget window;
    ds::ClientDataSet lines;
    // Owned by the window through Qt parentage, as the grids are; never delete these pointers
    // here.
    QLineEdit *header = nullptr;
    grid::TMultiTitleJvDBGrid *grids[2] = {};
};

}  // namespace

TEST(KeyHook, ClipboardKeysOpenTheCellEditorOfAnIdleLineGrid)
{
    TDM_keyhook hook;
    EditorWindow ed;
    TDM_keyhook::WatchEditor(&ed.window, {ed.grids[0], ed.grids[1]});
    QGuiApplication::clipboard()->setText(QStringLiteral("ABC"));

    // The second grid, idle: Ctrl+V opens its editor and pastes there.
    grid::TMultiTitleJvDBGrid *g = ed.grids[1];
    g->setFocus();
    g->setCurrentIndex(g->model()->index(0, 0));
    QTest::keyClick(g, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(g->EditorMode());
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->text().contains(QStringLiteral("ABC"))) << editor->text().toStdString();

    // Already editing: the key is the editor's own business.
    editor->setText(QStringLiteral("xyz"));
    // With everything selected, Ctrl+C replaces the clipboard's "ABC" with "xyz", which shows that
    // the editor handled the key.
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("xyz"));
}

TEST(KeyHook, OtherKeysAndPlacesAreLeftAlone)
{
    TDM_keyhook hook;
    EditorWindow ed;
    EditorWindow other;  // a window that is not a watched editor
    TDM_keyhook::WatchEditor(&ed.window, {ed.grids[0], ed.grids[1]});

    // Building the second window made that one active, so activation has to come back here before
    // focus is set.
    QApplication::setActiveWindow(&ed.window);
    grid::TMultiTitleJvDBGrid *g = ed.grids[0];
    g->setFocus();
    g->setCurrentIndex(g->model()->index(0, 0));
    // The added Shift makes this a different key from plain Ctrl+C, so the grid must stay idle.
    QTest::keyClick(g, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(g->EditorMode());

    ed.header->setFocus();
    QTest::keyClick(ed.header, Qt::Key_V, Qt::ControlModifier);
    EXPECT_FALSE(g->EditorMode());

    // This window never went through WatchEditor, so even plain Ctrl+C on its idle grid must open
    // nothing.
    QApplication::setActiveWindow(&other.window);
    other.grids[0]->setFocus();
    other.grids[0]->setCurrentIndex(other.grids[0]->model()->index(0, 0));
    QTest::keyClick(other.grids[0], Qt::Key_C, Qt::ControlModifier);
    EXPECT_FALSE(other.grids[0]->EditorMode());
}
