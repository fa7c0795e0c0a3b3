#pragma once
// The invoice editor's line grids: the grid rules over the invoice's
// fields (S_SU, S_TANKA, S_KEI; no cost side, no supplier), the right
// grid's two column sets (with and without the list price) and the layout
// files of both grids, the text of a node of the line tree under the four
// view switches, and what the shared grids at work ask of the invoice.

#include "app/grid/multi_title_grid.h"
#include "data/rules/invoice/seikyu_editor.h"
#include "editors/window/line_grids.h"

#include <QList>
#include <QString>

class TF_seikyu_sub;

namespace seikyu_grid {

const line_grid::LineFields &Fields();

// The right grid's columns: S_SU .. HIDE_CHILD_FLG, TEIKA and NEBIKI_RITSU
// only with the list price shown.
QList<grid::GridColumn> Grid2Columns(bool teika, int pointSize);

// The layout files of each list-price mode: the right grid's
// ("F_seikyu_sub_GRID2_UCHWAKE_T_S", "..._S"), read and written; the left
// grid's per-mode ones ("F_seikyu_sub_GRID1_UCHWAKE_T_S", "..._S"), read only.
QString Grid1ModeLayoutName(bool teika);
QString Grid2LayoutName(bool teika);

// The node text under the view switches V_KOMOKU_NAME_FLG, V_SHIYO_FLG,
// V_S_SU_FLG and V_S_KEI_FLG.
QString NodeText(const TSeikyuTreeData &d, const line_grid::CaptionFlags &flags);

// What the shared grids ask of the invoice window.
window::LineGridHost MakeHost(TF_seikyu_sub &w);

}  // namespace seikyu_grid
