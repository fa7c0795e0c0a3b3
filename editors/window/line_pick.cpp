/*
 * Decides whether a line may take a pick list and clears the way for the picked value. PickLine in
 * the header asks LinePickAllowed before the list opens, then drops the open cell editor, writes
 * the field and may at last send Tab. The editor is found through the focus, so it counts only
 * while one of the two grids is editing and holds the focused widget.
 */
#include "editors/window/line_pick.h"

#include "app/grid/multi_title_grid.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QKeyEvent>

namespace window {

bool LinePickAllowed(ds::ClientDataSet &lines, LinePick::Check check)
{
    const QString kubun = lines.FieldByName(QStringLiteral("KUBUN_FLG")).AsString();
    const bool sum = kubun == QStringLiteral("小計") || kubun == QStringLiteral("合計");
    switch (check) {
    case LinePick::Check::Kind:
        return kubun.isEmpty();
    // A KUBUN_FLG that is neither empty nor a sum kind fails Kind but passes here.
    case LinePick::Check::SumKinds:
        return !sum;
    case LinePick::Check::SumKindsAndChildren:
        return lines.FieldByName(QStringLiteral("CHILD_COUNT")).AsInteger() <= 0 && !sum;
    case LinePick::Check::None:
        return true;
    }
    return true;
}

QWidget *OpenCellEditor(TLineEditorWindow &w)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return nullptr;
    for (grid::TMultiTitleJvDBGrid *g : {w.DBGrid1, w.DBGrid2}) {
        if (!g || !g->IsEditing() || !g->viewport()->isAncestorOf(focus))
            continue;
        // The focus can sit in a widget inside the editor, while closeEditor needs the viewport's
        // direct child.
        QWidget *e = focus;
        while (e->parentWidget() && e->parentWidget() != g->viewport())
            e = e->parentWidget();
        return e;
    }
    return nullptr;
}

void DropCellEditor(TLineEditorWindow &w)
{
    QWidget *e = OpenCellEditor(w);
    if (!e)
        return;
    for (grid::TMultiTitleJvDBGrid *g : {w.DBGrid1, w.DBGrid2})
        if (g && g->viewport()->isAncestorOf(e)) {
            emit g->itemDelegate()->closeEditor(e, QAbstractItemDelegate::NoHint);
            return;
        }
}

void SendTabToFocus()
{
    QWidget *to = QApplication::focusWidget();
    if (!to)
        return;
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(to, &tab);
}

}  // namespace window
