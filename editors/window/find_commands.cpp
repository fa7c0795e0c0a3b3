/*
 * Opens the find dialog from the window's A_SERCH action and carries its searches into the editor.
 * The dialog calls back into Search, which selects the chosen column, asks the kind's findLine for
 * a node and passes a hit to MoveTo. MoveTo leaves the cover if it is shown, focuses the line in
 * the document, then brings the tree and grids to it. Nothing is searched while the document is
 * closed.
 */
#include "editors/window/find_commands.h"

#include "app/grid/multi_title_grid.h"
#include "editors/window/editor_document.h"
#include "editors/window/line_editor_window.h"
#include "platform/tree/tree_model.h"
#include "platform/ui/edit_widgets.h"

#include <QAction>
#include <QComboBox>
#include <QTreeView>

namespace window {

namespace {

// The grid and field a find column selects after a hit.
struct GridColumn {
    bool leftGrid;
    const char *field;
};
GridColumn gridColumnOf(TFindDialog::Column column)
{
    switch (column) {
    case TFindDialog::Shiyo: return {true, "SHIYO"};
    case TFindDialog::Tani: return {false, "TANI"};
    case TFindDialog::Tekiyo: return {false, "TEKIYO"};
    case TFindDialog::KomokuName: break;
    }
    // KomokuName arrives here through its break, and so would a value outside the enum: the left
    // grid's name column is the fallback.
    return {true, "KOMOKU_NAME"};
}

}  // namespace

TFindCommands::TFindCommands(TLineEditorWindow &w, TFindDialog *dialog, FindKind kind)
    : QObject(&w), Dialog(dialog), w_(w), kind_(std::move(kind)), owned_(dialog)
{
    if (QAction *a = w_.CommandAction(QStringLiteral("A_SERCH")))
        connect(a, &QAction::triggered, this, &TFindCommands::A_SERCHExecute);
    Dialog->OnSearch = [this](bool fromTop) { return Search(fromTop); };
    if (kind_.selectOnChoice)
        connect(Dialog->CB_COLUMN, &QComboBox::activated, this, [this] { selectColumn(Dialog->ChosenColumn()); });
}

TFindCommands::~TFindCommands()
{
    // The dialog is a child of the window too: whichever goes first frees it.
    delete owned_.data();
}

void TFindCommands::A_SERCHExecute()
{
    if (!w_.LineDocument().IsOpen() || (kind_.notOnCover && w_.IsCoverShown()))
        return;
    w_.VST->setFocus();
    if (ShowDialog)
        ShowDialog(*Dialog);
    else
        Dialog->exec();
    w_.update();
}

void TFindCommands::selectColumn(TFindDialog::Column column)
{
    const GridColumn c = gridColumnOf(column);
    grid::TMultiTitleJvDBGrid *g = c.leftGrid ? w_.DBGrid1 : w_.DBGrid2;
    // A negative index means the grid has no such field; its selection then stays as it was.
    const int index = g->indexOfField(QString::fromLatin1(c.field));
    if (index >= 0)
        g->SetSelectedIndex(index);
}

bool TFindCommands::Search(bool fromTop)
{
    if (!w_.LineDocument().IsOpen())
        return false;
    const TFindDialog::Column column = Dialog->ChosenColumn();
    selectColumn(column);
    // The cast goes by number, so TFindDialog::Column and linefind::Field must keep matching
    // values.
    const tree::NodeId hit = kind_.findLine(static_cast<linefind::Field>(column), Dialog->E_NAME->text(), fromTop);
    if (hit == tree::NoNode)
        return false;
    MoveTo(hit, column);
    return true;
}

void TFindCommands::MoveTo(tree::NodeId node, TFindDialog::Column column)
{
    if (w_.IsCoverShown())
        w_.A_PAGE_CHANGEExecute();
    w_.VST->setFocus();
    // The page of the line shown and its row located.
    w_.LineDocument().FocusLine(node);
    w_.showFocus();
    const QModelIndex index = w_.VST_MODEL->IndexOf(node);
    // A node without a valid index skips the scroll; the grids are still moved.
    if (index.isValid())
        w_.VST->scrollTo(index, QAbstractItemView::PositionAtTop);
    // Repeated after Search because MoveTo can be called on its own.
    selectColumn(column);
    (gridColumnOf(column).leftGrid ? w_.DBGrid1 : w_.DBGrid2)->setFocus();
}

}  // namespace window
