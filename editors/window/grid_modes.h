#pragma once
// The column layouts of a line editor's two grids, for every kind: the
// columns of the frozen left grid, a column made from its description, the
// input-method mode of a column, the placement of the two grids side by
// side and the height of the totals footer. The kind names its right
// grid's columns and layout files (the estimate's 32 modes, the invoice's
// two column sets).

#include "app/grid/multi_title_grid.h"

#include <QFont>
#include <QList>
#include <QString>

namespace grid_modes {

// One column of a line grid as the kind describes it.
struct ColumnDef {
    const char *field;
    const char *title;
    int width;
    bool ellipsis = false;
    bool readOnly = false;
    bool gothic = false;
    const char *pick = nullptr;  // the single pick-list item (a mark column)
};
grid::GridColumn MakeColumn(const ColumnDef &d, int pointSize);

// The fixed-pitch font of the text columns, in `pointSize` (<= 0: default).
QFont GothicFont(int pointSize);

// Columns of the frozen left grid: number, item and "規格・摘要".
QList<grid::GridColumn> Grid1Columns(int pointSize);

// Input-method mode of a column; `control` is the setting GRID_IME_CNTRL_FLG
// being "True". `grid` is 1 or 2.
TImeMode ColumnImeMode(int grid, const QString &fieldName, bool control);

// Width the tree panel gets when it is shown again.
inline int TreeWidthOnShow(int stored) { return stored == 0 ? 174 : stored; }

// The placement of the two grids in a panel.
struct GridPlacement {
    int left = 0;          // DBGrid2's left edge (and DBGrid1's width)
    int width = 0;         // DBGrid2's width
    int grid1Bottom = 0;   // room under DBGrid1 that keeps the rows level (0: none)
};
// `grid1Widths`: widths of the first FIX_COLCOUNT columns of DBGrid1;
// `grid2Widths`: widths of DBGrid2's shown columns; `scrollBar`: the
// system's scroll-bar width.
GridPlacement PlaceGrids(const QList<int> &grid1Widths, const QList<int> &grid2Widths, int panelWidth,
                         int scrollBar);

// The totals footer: which panels are shown and its height.
struct FooterLayout {
    bool taxIncluded = false;  // the "税込" tab; else "税抜"
    bool welfare = false;      // the welfare-cost panels are shown
    int height = 0;
};
// Heights of the before-discount, welfare and after-discount panels of the tab.
FooterLayout ComputeFooter(bool welfareCalc, const QString &tankaKubun, int beforeHeight, int welfareHeight,
                           int afterHeight);

}  // namespace grid_modes
