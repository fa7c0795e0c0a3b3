#pragma once
// What the list windows share about their multi-row selection of ids and
// the rows their grid shows while the selection changes.

#include <QStringList>
#include <Qt>

class QTableView;

namespace ds {
class ClientDataSet;
}

namespace grid {

// Keeps the place of the current row among the visible rows: `SaveTopRow`
// before the current row is moved over many rows (a range selected, a
// refill), `LocateTopRow` afterwards makes the grid show the same rows with
// the same current row again.
void SaveTopRow(const QTableView &grid, const ds::ClientDataSet &d, int &currentRowNo, int &topRowRecNo);
void LocateTopRow(QTableView &grid, ds::ClientDataSet &d, int currentRowNo, int topRowRecNo);

// A click on row `recNo` (1-based, made current before this is called):
// Ctrl toggles its id, Shift adds the ids of every row from the anchor row
// `anchorRecNo` to it (those not yet selected, in row order), and a plain
// click on an unselected row selects it alone. `idIndex` is the id field's
// index.
void ClickSelection(QStringList &selection, const ds::ClientDataSet &d, int idIndex, int anchorRecNo, int recNo,
                    Qt::KeyboardModifiers modifiers);

}  // namespace grid
