/*
 * Turns the copy, paste, clear and append actions of a line editor window, and certain keys typed
 * in an open grid cell, into calls on the document. The constructor connects the actions by name
 * and installs an event filter on the application. A command finds its target from the keyboard
 * focus and the tree selection, lets the document do the work and then refreshes the tree or the
 * grids. The copy on Up and Down keeps its place between key presses in COPY_LINE and COPY_RECNO
 * of the line grids, and the filter resets both when another key ends the run.
 */
#include "editors/window/line_clipboard.h"

#include "app/grid/multi_title_grid.h"
#include "app/settings/main_settings.h"
#include "editors/window/line_editor_window.h"
#include "editors/window/line_grids.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/tree/tree_model.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTreeView>

#include <optional>

namespace window {

namespace {

bool isTrue(const QString &setting) { return setting == QLatin1String("True"); }

// Keys act only on the window the user works in (a test drives it offscreen).
bool workingIn(const QWidget *w)
{
    return w->isActiveWindow() || QGuiApplication::platformName().contains(QLatin1String("offscreen"));
}

// Qt keeps override cursors on a stack, so each set needs its restore; the destructor gives it on
// an early return or an exception too.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// The text in the cell editor of `g`, when it is open.
QWidget *cellEditor(grid::TMultiTitleJvDBGrid *g)
{
    QWidget *focused = QApplication::focusWidget();
    return g && g->IsEditing() && focused && g->isAncestorOf(focused) ? focused : nullptr;
}

QString editorText(QWidget *e)
{
    if (auto *line = qobject_cast<QLineEdit *>(e))
        return line->text();
    if (auto *box = qobject_cast<QComboBox *>(e))
        return box->currentText();
    // A null widget also ends up here, because qobject_cast passes null through, so the result of
    // cellEditor can be handed in unchecked.
    return {};
}

}  // namespace

TLineClipboard::TLineClipboard(TLineEditorWindow &w, std::unique_ptr<IClipboardDocument> d,
                               ClipboardProfile profile)
    : QObject(&w), w_(w), d_(std::move(d)), profile_(std::move(profile))
{
    // A window without the named action just gets no connection. RefreshActions runs after each
    // trigger, also when the command returned early.
    auto on = [this](const char *name, void (TLineClipboard::*fn)()) {
        if (QAction *a = w_.CommandAction(QString::fromLatin1(name)))
            connect(a, &QAction::triggered, this, [this, fn] {
                (this->*fn)();
                w_.RefreshActions();
            });
    };
    on("A_CLIPBRD_COPY", &TLineClipboard::A_CLIPBRD_COPYExecute);
    on("A_CLIPBRD_PASTE", &TLineClipboard::A_CLIPBRD_PASTEExecute);
    on("A_COPY", &TLineClipboard::A_COPYExecute);
    on("A_COPY_SUB", &TLineClipboard::A_COPY_SUBExecute);
    on("A_CLEAR", &TLineClipboard::A_CLEARExecute);
    if (profile_.appendLine)
        on("A_APPEND", &TLineClipboard::A_APPENDExecute);
    // Installed after the grids' own filter, so it sees the keys first.
    qApp->installEventFilter(this);
}

TLineClipboard::~TLineClipboard() = default;

// Indexes that map to no node are dropped. The result is still empty when nothing is selected and
// no line has the focus.
std::vector<tree::NodeId> TLineClipboard::selectedNodes() const
{
    std::vector<tree::NodeId> nodes;
    for (const QModelIndex &i : w_.VST->selectionModel()->selectedIndexes())
        if (const tree::NodeId n = w_.VST_MODEL->NodeOf(i); n != tree::NoNode)
            nodes.push_back(n);
    // The focused line counts as selected when nothing else is.
    if (nodes.empty() && d_->Focused() != tree::NoNode)
        nodes.push_back(d_->Focused());
    return nodes;
}

grid::TMultiTitleJvDBGrid *TLineClipboard::focusedGrid() const
{
    // While a cell is edited the focus is on the editor inside the grid, so ancestors are checked
    // too; otherwise commands would find no grid during editing.
    QWidget *focused = QApplication::focusWidget();
    for (grid::TMultiTitleJvDBGrid *g : {w_.DBGrid1, w_.DBGrid2})
        if (focused && (focused == g || g->isAncestorOf(focused)))
            return g;
    return nullptr;
}

// Neither read-only nor a lookup.
bool TLineClipboard::editableColumn(grid::TMultiTitleJvDBGrid *g) const
{
    // The index must be checked before column(col) is asked, as it is negative when no column is
    // selected.
    const int col = g->SelectedIndex();
    if (col < 0 || g->column(col).readOnly)
        return false;
    const ds::Field *f = g->SelectedField();
    return f && f->Kind() == ds::FieldKind::Data;
}

// An open cell editor shows what was copied into its field.
void TLineClipboard::showCopied(grid::TMultiTitleJvDBGrid *g)
{
    // Only a line edit is refilled; an open combo box keeps its text.
    if (auto *line = qobject_cast<QLineEdit *>(cellEditor(g)))
        if (const ds::Field *f = g->SelectedField())
            line->setText(f->EditText());
    if (TLineGrids *grids = profile_.grids())
        grids->Invalidate();
}

void TLineClipboard::treeChanged()
{
    w_.ShowLinesChanged();
}

void TLineClipboard::A_CLIPBRD_COPYExecute()
{
    QStringList right;
    for (const grid::GridColumn &c : w_.DBGrid2->columns())
        right << c.fieldName;
    const QString text = d_->CopyRowsText(selectedNodes(), right);
    // An empty result leaves the clipboard as it was, so copying nothing does not lose its
    // contents.
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void TLineClipboard::A_CLIPBRD_PASTEExecute()
{
    if (d_->LockCheck(true))
        return;
    // Counts columns through both grids, in the order of the list built below: with 5 columns in
    // DBGrid1, index 2 of DBGrid2 gives 5 + 2 = 7. It stays -1 when the focus is neither in the
    // tree nor in a grid, and nothing is pasted.
    int start = -1;
    QWidget *focused = QApplication::focusWidget();
    if (focused && (focused == w_.VST || w_.VST->isAncestorOf(focused))) {
        w_.DBGrid1->setFocus();
        w_.DBGrid1->SetSelectedIndex(0);
        start = 0;
    } else if (grid::TMultiTitleJvDBGrid *g = focusedGrid()) {
        if (g->IsEditing())
            g->setFocus();  // the typed text goes in first
        start = g->SelectedIndex() + (g == w_.DBGrid2 ? w_.DBGrid1->columnCount() : 0);
    }
    if (start < 0)
        return;
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty())
        return;
    QList<cliprows::Column> columns;
    for (grid::TMultiTitleJvDBGrid *g : {w_.DBGrid1, w_.DBGrid2})
        for (const grid::GridColumn &c : g->columns())
            columns.push_back({c.fieldName, c.readOnly});
    bool pasted = false;
    {
        // The scope ends the wait cursor before the tree is refreshed and the recalculation
        // starts.
        WaitCursor wait;
        pasted = d_->PasteRows(text, columns, start);
    }
    // The tree follows even when PasteRows returned false; only the recalculation depends on its
    // answer.
    treeChanged();
    if (pasted)
        if (QAction *recalc = w_.CommandAction(QStringLiteral("A_ALL_RECALC")))
            recalc->trigger();
    if (TLineGrids *grids = profile_.grids())
        grids->Invalidate();
}

void TLineClipboard::A_COPYExecute()
{
    // The focus is tested first, so no lock message appears when the key was pressed outside the
    // grids.
    if (!focusedGrid() || d_->LockCheck(true))
        return;
    A_COPY_SUBExecute();
    if (!isTrue(settings::Current().F8_MOVE))
        return;
    if (focusedGrid()) {
        // The Tab goes to the focused widget like a typed one, passing eventFilter on its way. It
        // is sent even when nothing was copied, since A_COPY_SUBExecute reports no result.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &tab);
    }
}

void TLineClipboard::A_COPY_SUBExecute()
{
    grid::TMultiTitleJvDBGrid *g = focusedGrid();
    if (!g || !editableColumn(g))
        return;
    // Text already standing in the open editor is kept. With no editor open this test does not
    // apply and the copy goes ahead.
    if (QWidget *e = cellEditor(g); e && !editorText(e).isEmpty())
        return;
    if (d_->CopyFromAbove(g->SelectedFieldName()))
        showCopied(g);
}

void TLineClipboard::COPY_SUB(int step)
{
    grid::TMultiTitleJvDBGrid *g = focusedGrid();
    TLineGrids *gr = profile_.grids();
    if (!g || !gr)
        return;
    TLineGrids &grids = *gr;
    // Up, Up, Down takes COPY_LINE from 0 through 1 and 2 back to 1, and it never goes below 0
    // here. The document gets it by reference and can change it.
    grids.COPY_LINE = std::max(0, grids.COPY_LINE + step);
    grids.COPY_RECNO = d_->CopyFromLinesAbove(g->SelectedFieldName(), grids.COPY_LINE);
    showCopied(g);
}

void TLineClipboard::A_CLEARExecute()
{
    if (!workingIn(&w_) || d_->LockCheck(true))
        return;
    w_.DBGrid1->setFocus();
    // The scroll position is taken before the clear and put back after it, so the user stays at
    // the same place in the grid.
    const int top = w_.DBGrid1->verticalScrollBar()->value();
    if (!d_->ClearLines(selectedNodes(), isTrue(settings::Current().DELETE_KAKUNIN)))
        return;
    w_.DBGrid1->verticalScrollBar()->setValue(top);
    // The tree is only repainted here, not reset as it is after a paste.
    w_.VST->viewport()->update();
    if (TLineGrids *grids = profile_.grids())
        grids->Invalidate();
}

void TLineClipboard::A_APPENDExecute() { APPEND_SUB(); }

bool TLineClipboard::APPEND_SUB()
{
    w_.DBGrid1->setFocus();
    if (!profile_.appendLine || !profile_.appendLine())
        return false;
    treeChanged();
    // The cursor goes to the first column, ready for typing the new line. When appendLine returns
    // false, neither the tree nor the column changes.
    w_.DBGrid1->setFocus();
    w_.DBGrid1->SetSelectedIndex(0);
    return true;
}

bool TLineClipboard::eventFilter(QObject *watched, QEvent *event)
{
    // An application filter sees the events of all objects, and Qt can deliver one key press to
    // several of them in turn. Acting only for the focus widget keeps a key from being handled
    // twice.
    if (event->type() != QEvent::KeyPress || watched != QApplication::focusWidget())
        return false;
    grid::TMultiTitleJvDBGrid *g = focusedGrid();
    TLineGrids *gr = profile_.grids ? profile_.grids() : nullptr;
    if (!g || !g->IsEditing() || !gr)
        return false;
    ds::ClientDataSet *lines = g->dataSet();
    // The lock check asks for no message here, because it runs on ordinary typing.
    if (!lines || !lines->Active() || lines->IsEmpty() || d_->LockCheck(false))
        return false;
    const ds::Field *kubun = lines->FindField(QStringLiteral("KUBUN_FLG"));
    // A missing KUBUN_FLG field counts as not ordinary, so the copy keys do nothing then.
    const bool ordinary = kubun && kubun->AsString().isEmpty();
    if (!ordinary || !editableColumn(g))
        return false;
    const int k = static_cast<QKeyEvent *>(event)->key();
    TLineGrids &grids = *gr;
    if (isTrue(settings::Current().UPKEY_COPY)) {
        // Down is taken over only during a run: from COPY_LINE 2 it gives 1, then 0, and the next
        // Down goes to the grid as usual. Returning true keeps the key from moving the grid's row.
        if (k == Qt::Key_Up || (k == Qt::Key_Down && grids.COPY_LINE > 0)) {
            COPY_SUB(k == Qt::Key_Up ? 1 : -1);
            return true;
        }
        if (grids.COPY_LINE > 0 || grids.COPY_RECNO > 0) {
            grids.COPY_LINE = 0;
            grids.COPY_RECNO = 0;
            grids.Invalidate();
        }
    }
    // Enter on an empty cell first copies the value of the line above; the
    // grids then move on as usual.
    if ((k == Qt::Key_Return || k == Qt::Key_Enter) && isTrue(settings::Current().EnterKeyCopyFlg)) {
        // Both are tested because text just typed may stand only in the editor while the field is
        // still null.
        const ds::Field *f = g->SelectedField();
        if (f && f->IsNull() && editorText(cellEditor(g)).isEmpty())
            A_COPY_SUBExecute();
    }
    return false;
}

}  // namespace window
