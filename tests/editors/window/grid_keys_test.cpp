// The cells of every editor's line grids under the keyboard, one table over
// the estimate, the invoice and the order: a cell entered by Tab and typed
// into is replaced, F2 edits it in place, Escape in an open cell cancels the
// cell and keeps the window, a second Escape is the window's close request;
// Enter, F2 and Down answer alike however the cell was entered.

#include "editors/estimate/f_mitsumori_sub.h"
#include "editors/invoice/f_seikyu_sub.h"
#include "editors/purchasing/f_tyumon_sub.h"
#include "editors/purchasing/tyumon_output_commands.h"

#include "app/grid/multi_title_grid.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QKeySequence>
#include <QMenuBar>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <memory>

#include "tests/editors/window/line_grid_editors_fixture.h"

namespace {

class GridKeysTest : public LineGridEditorsFixture {
protected:
    // The three editors with line grids, one row each of a table over them.
    struct EditorCase {
        const char *editor;
        OpenEditor (GridKeysTest::*open)();
    };
    static std::vector<EditorCase> EditorCases()
    {
        return {{"estimate", &GridKeysTest::estimate},
                {"invoice", &GridKeysTest::invoice},
                {"order", &GridKeysTest::order}};
    }

    // The grid showing `field` and its column there.
    static std::pair<grid::TMultiTitleJvDBGrid *, int> place(const OpenEditor &e, const QString &field)
    {
        for (grid::TMultiTitleJvDBGrid *g : e.grids)
            if (const int c = g->indexOfField(field); c >= 0)
                return {g, c};
        return {nullptr, -1};
    }
    // The cell of `field` reached by Tab from the cell before it.
    static void tabInto(const OpenEditor &e, const QString &field)
    {
        const auto [g, c] = place(e, field);
        ASSERT_NE(g, nullptr) << field.toStdString();
        grid::TMultiTitleJvDBGrid *from = g;
        int at = c - 1;
        if (at < 0) {  // the first column of the right grid: from the left grid's last
            from = e.grids.first();
            at = from->columnCount() - 1;
        }
        from->setFocus();
        from->SetSelectedIndex(at);
        QCoreApplication::processEvents();
        key(Qt::Key_Tab);
        ASSERT_EQ(g->SelectedFieldName(), field);
    }
    // The cell `step` columns beside `field` (-1 before, +1 after), across
    // the two grids.
    static std::pair<grid::TMultiTitleJvDBGrid *, int> beside(const OpenEditor &e, const QString &field, int step)
    {
        const auto [g, c] = place(e, field);
        if (!g)
            return {nullptr, -1};
        const int i = e.grids.indexOf(g);
        if (c + step >= 0 && c + step < g->columnCount())
            return {g, c + step};
        if (step < 0 && i > 0)
            return {e.grids[i - 1], e.grids[i - 1]->columnCount() - 1};
        if (step > 0 && i + 1 < e.grids.size())
            return {e.grids[i + 1], 0};
        return {nullptr, -1};
    }
    // The ways into a cell: from the cell beside it, its editor closed or
    // open (F2 on it; an arrow moves the caret in an open cell).
    enum class Way { Tab, ShiftTab, Arrow, Click };
    struct WayCase {
        const char *name;
        Way way;
        bool fromOpen;
    };
    static constexpr WayCase kWays[] = {
        {"Tab", Way::Tab, false},           {"Tab from an open cell", Way::Tab, true},
        {"Shift+Tab", Way::ShiftTab, false}, {"Shift+Tab from an open cell", Way::ShiftTab, true},
        {"Right", Way::Arrow, false},       {"click", Way::Click, false},
        {"click from an open cell", Way::Click, true}};
    // The cell of `field` on the current line entered by `way`.
    static void enterBy(const OpenEditor &e, const QString &field, const WayCase &wc)
    {
        const Way way = wc.way;
        const auto [g, c] = place(e, field);
        ASSERT_NE(g, nullptr) << field.toStdString();
        const auto [from, at] = beside(e, field, way == Way::ShiftTab ? 1 : -1);
        ASSERT_NE(from, nullptr);
        for (grid::TMultiTitleJvDBGrid *each : e.grids)
            each->CancelEdit();
        from->setFocus();
        from->SetSelectedIndex(at);
        QCoreApplication::processEvents();
        ASSERT_FALSE(from->IsEditing());
        if (wc.fromOpen) {
            key(Qt::Key_F2);
            ASSERT_TRUE(from->IsEditing());
        }
        switch (way) {
        case Way::Tab: key(Qt::Key_Tab); break;
        case Way::ShiftTab: key(Qt::Key_Backtab, Qt::ShiftModifier); break;
        case Way::Arrow: key(Qt::Key_Right); break;
        case Way::Click: {
            const QModelIndex cell = g->model()->index(from->currentIndex().row(), g->horizontalHeader()->logicalIndex(c));
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(cell).center());
            QCoreApplication::processEvents();
            break;
        }
        }
        ASSERT_EQ(g->SelectedFieldName(), field);
        ASSERT_TRUE(focused() && (focused() == g || g->isAncestorOf(focused())));
    }
    // The selected field of the grid holding the focus.
    static QString focusedField(const OpenEditor &e)
    {
        for (grid::TMultiTitleJvDBGrid *each : e.grids)
            if (focused() && (focused() == each || each->isAncestorOf(focused())))
                return each->SelectedFieldName();
        return QString();
    }
    // Where Tab goes from the cell of `field` on the current line.
    static QString tabTarget(const OpenEditor &e, const QString &field)
    {
        const auto [g, c] = place(e, field);
        g->setFocus();
        g->SetSelectedIndex(c);
        QCoreApplication::processEvents();
        key(Qt::Key_Tab);
        for (grid::TMultiTitleJvDBGrid *each : e.grids)
            if (focused() == each || each->isAncestorOf(focused()))
                return each->SelectedFieldName();
        return QString();
    }
};

TEST_F(GridKeysTest, TabThenTypeReplacesF2AppendsEscapeCancelsTheCellAndKeepsTheWindow)
{
    for (const EditorCase &c : EditorCases()) {
        SCOPED_TRACE(c.editor);
        OpenEditor e = (this->*c.open)();
        QWidget &w = *e.window;
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        ds::ClientDataSet &lines = e.lines();
        auto value = [&](const QString &f) { return lines.FieldByName(f).AsString(); };
        shown.clear();

        // Tab into the quantity, type 7, Tab on: 7, not 27.
        tabInto(e, e.quantity);
        type("7");
        EXPECT_EQ(editorText(), QStringLiteral("7"));
        key(Qt::Key_Tab);
        EXPECT_EQ(value(e.quantity), QStringLiteral("7"));

        // Tab into the name and type: replaced; Escape cancels the cell only.
        tabInto(e, QStringLiteral("KOMOKU_NAME"));
        const auto [g, col] = place(e, QStringLiteral("KOMOKU_NAME"));
        type("abc");
        EXPECT_EQ(editorText(), QStringLiteral("abc"));
        key(Qt::Key_Escape);
        EXPECT_FALSE(g->IsEditing());
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
        EXPECT_EQ(value(QStringLiteral("KOMOKU_NAME")), QStringLiteral("足場"));
        EXPECT_EQ(focused(), g);

        // F2 edits in place: the typed text goes after the name.
        key(Qt::Key_F2);
        ASSERT_TRUE(g->IsEditing());
        type("x");
        EXPECT_EQ(editorText(), QStringLiteral("足場x"));
        key(Qt::Key_Escape);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(value(QStringLiteral("KOMOKU_NAME")), QStringLiteral("足場"));

        // With no cell open, Escape is the window's close request (its
        // question comes, as the quantity was changed; Cancel keeps it).
        answers = {MessageBox::Result::Cancel};
        key(Qt::Key_Escape);
        EXPECT_TRUE(w.isVisible());
        EXPECT_FALSE(shown.isEmpty());
        answers = {MessageBox::Result::No};
        w.close();
    }
}

}  // namespace

namespace {

// However a cell was entered (Tab, Shift+Tab, an arrow, a click, from a
// cell open or not), the keys answer alike in every editor: F2 edits the
// text in place (typing goes after it); Enter opens a closed cell; a value
// typed and Enter writes it and moves on to the cell Tab goes to, so that
// the next typing lands there; Down on the last line with the cell still
// open writes it and adds a line.
TEST_F(GridKeysTest, EnterF2AndDownAnswerAlikeAfterEveryWayIntoACell)
{
    // Up and Down copy from the lines above while a cell is open, as the
    // settings have it at first: Down still adds the line.
    settings::Current().UPKEY_COPY = QStringLiteral("True");
    for (const EditorCase &c : EditorCases()) {
        SCOPED_TRACE(c.editor);
        OpenEditor e = (this->*c.open)();
        QWidget &w = *e.window;
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        ds::ClientDataSet &lines = e.lines();
        auto value = [&](const QString &f) { return lines.FieldByName(f).AsString(); };
        const auto [g, col] = place(e, e.quantity);
        ASSERT_NE(g, nullptr);
        const QString next = tabTarget(e, e.quantity);
        ASSERT_FALSE(next.isEmpty());
        ASSERT_NE(next, e.quantity);

        int typed = 3;
        for (const WayCase &way : kWays) {
            SCOPED_TRACE(way.name);
            // F2 appends to the value.
            enterBy(e, e.quantity, way);
            const QString before = value(e.quantity);
            key(Qt::Key_F2);
            ASSERT_TRUE(g->IsEditing());
            type("5");
            EXPECT_EQ(editorText(), before + QStringLiteral("5"));
            key(Qt::Key_Escape);
            EXPECT_FALSE(g->IsEditing());
            EXPECT_EQ(value(e.quantity), before);

            // Enter with nothing typed: a closed cell opens, what is typed
            // then replaces its text; an open one is left for the next cell.
            enterBy(e, e.quantity, way);
            const bool wasOpen = g->IsEditing();
            key(Qt::Key_Return);
            if (wasOpen) {
                EXPECT_FALSE(g->IsEditing());
                EXPECT_EQ(focusedField(e), next);
            } else {
                ASSERT_TRUE(g->IsEditing());
                EXPECT_EQ(g->SelectedFieldName(), e.quantity);
                type("8");
                EXPECT_EQ(editorText(), QStringLiteral("8"));
                key(Qt::Key_Escape);
            }
            EXPECT_EQ(value(e.quantity), before);

            // Typed and Enter: written, and on to the next cell.
            enterBy(e, e.quantity, way);
            const QByteArray digit = QByteArray::number(typed++);
            type(digit.constData());
            key(Qt::Key_Return);
            EXPECT_EQ(value(e.quantity), QString::fromLatin1(digit));
            for (grid::TMultiTitleJvDBGrid *each : e.grids)
                EXPECT_FALSE(each->IsEditing()) << "a cell is still open";
            EXPECT_EQ(focusedField(e), next);
        }

        // A refused value keeps its cell: its message, then the cell open
        // again on what was typed.
        {
            SCOPED_TRACE("refused");
            enterBy(e, e.quantity, kWays[0]);
            const QString before = value(e.quantity);
            shown.clear();
            type("mai");
            key(Qt::Key_Return);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty() && g->IsEditing(); }, 2000));
            EXPECT_EQ(focusedField(e), e.quantity);
            EXPECT_EQ(editorText(), QStringLiteral("mai"));
            key(Qt::Key_Escape);
            EXPECT_EQ(value(e.quantity), before);
        }

        // Down on the last line, the cell still open, however it was entered.
        for (const WayCase &way : kWays) {
            SCOPED_TRACE(QStringLiteral("Down after %1").arg(QLatin1String(way.name)).toStdString());
            const int rows = g->model()->rowCount();
            ASSERT_EQ(g->currentIndex().row(), rows - 1);
            enterBy(e, e.quantity, way);
            type("4");
            ASSERT_TRUE(g->IsEditing());
            key(Qt::Key_Down);
            EXPECT_EQ(g->model()->rowCount(), rows + 1);
            EXPECT_EQ(g->currentIndex().row(), rows);
            ds::ClientDataSet c2;
            c2.CloneCursor(lines, true);
            int fours = 0;
            for (c2.First(); !c2.Eof(); c2.Next())
                fours += c2.FieldByName(e.quantity).AsString() == u"4";
            EXPECT_EQ(fours, rows) << "the typed quantity is not written";
        }
        answers = {MessageBox::Result::No};
        w.close();
    }
}

}  // namespace

namespace {

// With 「Enterキーで直前の項目を複写する」 on, Enter in an empty cell being
// edited copies the value of the line above, then moves on; a cell with
// typed text keeps it. Off, the empty cell stays empty. Every editor alike.
TEST_F(GridKeysTest, EnterInAnEmptyCellCopiesTheLineAboveOnlyWithTheSetting)
{
    for (const EditorCase &c : EditorCases()) {
        OpenEditor e = (this->*c.open)();
        QWidget &w = *e.window;
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        ds::ClientDataSet &lines = e.lines();
        auto value = [&](const QString &f) { return lines.FieldByName(f).AsString(); };
        const auto [g, name] = place(e, QStringLiteral("KOMOKU_NAME"));
        ASSERT_NE(g, nullptr);
        // On: a new line under 足場 (quantity 2) takes its quantity; off: a
        // new line under that one keeps its quantity empty.
        for (const bool on : {true, false}) {
            SCOPED_TRACE(::testing::Message() << c.editor << (on ? " on" : " off"));
            settings::Current().EnterKeyCopyFlg = on ? QStringLiteral("True") : QStringLiteral("False");
            const int rows = g->model()->rowCount();
            g->setFocus();
            g->SetSelectedIndex(name);
            QCoreApplication::processEvents();
            key(Qt::Key_Down);
            ASSERT_EQ(g->model()->rowCount(), rows + 1);
            ASSERT_EQ(g->currentIndex().row(), rows);

            // The quantity: Enter opens the cell, Enter again in it empty.
            const QString next = tabTarget(e, e.quantity);
            const auto [qg, qcol] = place(e, e.quantity);
            qg->setFocus();
            qg->SetSelectedIndex(qcol);
            QCoreApplication::processEvents();
            key(Qt::Key_Return);
            ASSERT_TRUE(qg->IsEditing());
            ASSERT_EQ(editorText(), QString());
            key(Qt::Key_Return);
            EXPECT_EQ(value(e.quantity), on ? QStringLiteral("2") : QString());
            EXPECT_EQ(focusedField(e), next);

            // The name with text typed: the text is kept.
            g->setFocus();
            g->SetSelectedIndex(name);
            QCoreApplication::processEvents();
            key(Qt::Key_Return);
            ASSERT_TRUE(g->IsEditing());
            type("kabe");
            key(Qt::Key_Return);
            EXPECT_EQ(value(QStringLiteral("KOMOKU_NAME")), QStringLiteral("kabe"));
        }
        answers = {MessageBox::Result::No};
        w.close();
    }
}

}  // namespace

namespace {

// Alt alone opens the editor's menu bar: its first menu is highlighted, Down
// drops it down; Escape closes the menu, a second Escape leaves the menu bar
// and gives the keys back to the grid they came from; the window stays.
TEST_F(GridKeysTest, AltAloneOpensTheMenuBarOfEveryEditor)
{
    for (const EditorCase &c : EditorCases()) {
        SCOPED_TRACE(c.editor);
        OpenEditor e = (this->*c.open)();
        QWidget &w = *e.window;
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        auto *bar = w.findChild<QMenuBar *>();
        ASSERT_NE(bar, nullptr);
        grid::TMultiTitleJvDBGrid *g = e.grids.first();
        g->setFocus();
        QCoreApplication::processEvents();
        ASSERT_EQ(focused(), g);
        EXPECT_EQ(bar->activeAction(), nullptr);

        key(Qt::Key_Alt);
        ASSERT_NE(bar->activeAction(), nullptr);
        EXPECT_EQ(bar->activeAction(), bar->actions().first());
        QMenu *menu = bar->activeAction()->menu();
        ASSERT_NE(menu, nullptr);
        key(Qt::Key_Down);
        EXPECT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
        // The open menu takes the first Escape (the keys of a popup go to it).
        ASSERT_EQ(QApplication::activePopupWidget(), menu);
        QTest::keyClick(menu, Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_FALSE(menu->isVisible());
        EXPECT_NE(bar->activeAction(), nullptr);
        key(Qt::Key_Escape);
        EXPECT_EQ(bar->activeAction(), nullptr);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(focused(), g);
        answers = {MessageBox::Result::No};
        w.close();
    }
}

}  // namespace

namespace {

// The line grids' moves, one table over the three editors: Down on the last
// line adds a line (none under a line still blank; a cell typed into is
// written first); Ctrl+Home and Ctrl+End, PageUp and PageDown go to the
// first and the last line; Home and End to the first and the last column.
TEST_F(GridKeysTest, DownOnTheLastLineAddsALineAndTheJumpKeysMoveInEveryEditor)
{
    for (const EditorCase &c : EditorCases()) {
        SCOPED_TRACE(c.editor);
        OpenEditor e = (this->*c.open)();
        QWidget &w = *e.window;
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        const auto [g, name] = place(e, QStringLiteral("KOMOKU_NAME"));
        ASSERT_NE(g, nullptr);
        auto rows = [g = g] { return g->model()->rowCount(); };
        ASSERT_EQ(rows(), 1);
        g->setFocus();
        g->SetSelectedIndex(name);
        QCoreApplication::processEvents();

        key(Qt::Key_Down);
        EXPECT_EQ(rows(), 2);
        key(Qt::Key_Down);
        EXPECT_EQ(rows(), 2) << "no second line under a blank one";
        // The new line typed into, then Down: written, and one more line.
        g->setFocus();
        g->SetSelectedIndex(name);
        QCoreApplication::processEvents();
        ASSERT_EQ(g->currentIndex().row(), 1);
        type("kabe");
        key(Qt::Key_Down);
        EXPECT_EQ(rows(), 3);
        ds::ClientDataSet c2;
        c2.CloneCursor(e.lines(), true);
        QStringList names;
        for (c2.First(); !c2.Eof(); c2.Next())
            names << c2.FieldByName(QStringLiteral("KOMOKU_NAME")).AsString();
        EXPECT_TRUE(names.contains(QStringLiteral("kabe"))) << names.join(u'|').toStdString();

        g->setFocus();
        const int last = rows() - 1;
        struct Jump {
            Qt::Key key;
            Qt::KeyboardModifiers mods;
            int row;  // -1: unchanged
            int column;  // -1: unchanged, -2: the last
        };
        const Jump jumps[] = {
            {Qt::Key_Home, Qt::ControlModifier, 0, -1},  {Qt::Key_End, Qt::ControlModifier, last, -1},
            {Qt::Key_PageUp, Qt::NoModifier, 0, -1},     {Qt::Key_PageDown, Qt::NoModifier, last, -1},
            {Qt::Key_Home, Qt::NoModifier, -1, 0},       {Qt::Key_End, Qt::NoModifier, -1, -2},
        };
        for (const Jump &j : jumps) {
            SCOPED_TRACE(QKeySequence(j.key | j.mods).toString().toStdString());
            ASSERT_EQ(focused(), g);
            const int row = g->currentIndex().row();
            key(j.key, j.mods);
            EXPECT_EQ(g->currentIndex().row(), j.row == -1 ? row : j.row);
            if (j.column != -1) {
                EXPECT_EQ(g->SelectedIndex(), j.column == -2 ? g->columnCount() - 1 : j.column);
            }
        }
        answers = {MessageBox::Result::No};
        w.close();
    }
}

}  // namespace

namespace {

// A function key works in a cover field just emptied: F11 (印刷) after the
// document's date was cleared runs the print command, in every editor.
TEST_F(GridKeysTest, F11AfterEmptyingTheCoverDateRunsThePrint)
{
    // The order's print is usable once its writers are set (the program
    // sets them at start-up).
    const tyumon::OrderOutputs kept = tyumon::Outputs();
    tyumon::SetOrderOutputs({[](TF_ap_m &, TTyumonDocument &, bool) {}, [](TF_xls_m &, TTyumonDocument &, bool) {}});
    struct Case {
        const char *editor;
        const char *date;
        std::function<OpenEditor(GridKeysTest &)> open;
    };
    const Case cases[] = {
        {"estimate", "DBE_M_DATE", [](GridKeysTest &t) { return t.estimate(); }},
        {"invoice", "DBE_S_DATE", [](GridKeysTest &t) { return t.invoice(); }},
        {"order", "DBE_HAKKO_DATE", [](GridKeysTest &t) { return t.order(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.editor);
        OpenEditor e = c.open(*this);
        QWidget &w = *e.window;
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        QAction *print = w.findChild<QAction *>(QStringLiteral("A_PRINT"));
        ASSERT_NE(print, nullptr);
        int printed = 0;
        QObject::disconnect(print, &QAction::triggered, nullptr, nullptr);  // no preview in the test
        QObject::connect(print, &QAction::triggered, &w, [&] { ++printed; });
        if (auto *pages = w.findChild<QTabWidget *>())
            pages->setCurrentIndex(0);
        auto *date = w.findChild<QLineEdit *>(QString::fromLatin1(c.date));
        ASSERT_NE(date, nullptr);
        date->setFocus();
        QCoreApplication::processEvents();
        date->selectAll();
        key(Qt::Key_Backspace);
        ASSERT_TRUE(date->text().isEmpty());
        key(Qt::Key_F11);
        EXPECT_EQ(printed, 1);
        answers = {MessageBox::Result::No, MessageBox::Result::No};
        w.close();
    }
    tyumon::SetOrderOutputs(kept);
}

}  // namespace
