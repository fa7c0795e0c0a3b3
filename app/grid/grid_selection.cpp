/*
 * Works out where a list window's current row stands among the visible rows, brings the grid back
 * to that place after a bulk move, and turns a click with its modifier keys into changes of the
 * list of selected ids.
 */
#include "app/grid/grid_selection.h"

#include "platform/dataset/dataset.h"

#include <QScrollBar>
#include <QTableView>

#include <algorithm>

namespace grid {

void SaveTopRow(const QTableView &grid, const ds::ClientDataSet &d, int &currentRowNo, int &topRowRecNo)
{
    const int top = std::max(0, grid.rowAt(0));
    // With record 12 current and row 4 at the top edge this gives offset 7 and topRowRecNo 5, from
    // which LocateTopRow rebuilds record 5 + 7 = 12.
    currentRowNo = std::max(0, d.RecNo() - 1 - top);
    topRowRecNo = d.RecNo() - currentRowNo;
}

void LocateTopRow(QTableView &grid, ds::ClientDataSet &d, int currentRowNo, int topRowRecNo)
{
    const int top = std::clamp(topRowRecNo, 1, d.RecordCount());
    d.SetRecNo(std::min(top + currentRowNo, d.RecordCount()));
    grid.verticalScrollBar()->setValue(top - 1);
}

void ClickSelection(QStringList &selection, const ds::ClientDataSet &d, int idIndex, int anchorRecNo, int recNo,
                    Qt::KeyboardModifiers modifiers)
{
    const QString id = d.VisibleValue(recNo - 1, idIndex).toString();
    if (modifiers & Qt::ControlModifier) {
        if (!selection.removeOne(id))
            selection << id;
    } else if (modifiers & Qt::ShiftModifier) {
        const int from = std::clamp(anchorRecNo, 1, d.RecordCount());
        for (int r = std::min(from, recNo); r <= std::max(from, recNo); ++r) {
            const QString rowId = d.VisibleValue(r - 1, idIndex).toString();
            if (!selection.contains(rowId))
                selection << rowId;
        }
    } else if (!selection.contains(id)) {
        selection = QStringList{id};
    }
}

}  // namespace grid
