#pragma once
// The estimate editor's two line grids: the shared grid rules and grids at
// work (editors/window/line_grids.h) over the estimate's fields (M_ with the
// cost side Y_, the supplier and the summary category).

#include "data/rules/estimate/mitsumori_editor.h"
#include "editors/window/line_grids.h"

#include <QColor>
#include <QString>

#include <optional>

class TF_mitsumori_sub;

namespace mitsumori_grid {

using namespace line_grid;

// The estimate's lines: M_ fields, the cost side (Y_), the supplier and the
// summary category.
const LineFields &Fields();

inline bool MayEditCell(const LineKind &kind, const QString &field, bool columnReadOnly, bool locked)
{
    return line_grid::MayEditCell(Fields(), kind, field, columnReadOnly, locked);
}
inline bool TakesTyping(const LineKind &kind, const QString &field)
{
    return line_grid::TakesTyping(Fields(), kind, field);
}
inline bool MayClearCell(const LineKind &kind, const QString &field, bool columnReadOnly, bool lookup)
{
    return line_grid::MayClearCell(Fields(), kind, field, columnReadOnly, lookup);
}
inline QColor FontColor(const Colors &c, const RowValue &row, const LineKind &kind, const QString &field, bool numeric,
                        bool columnReadOnly, const std::optional<QColor> &categoryColor = std::nullopt)
{
    return line_grid::FontColor(Fields(), c, row, kind, field, numeric, columnReadOnly, categoryColor);
}
// `inputOrder`: "見積→実行" or "実行→見積".
QColor StandardBackground(const Colors &c, const RowValue &row, const LineKind &kind, const QString &field,
                          const QString &inputOrder, const CellPlace &place);
inline QColor PrintBackground(const Colors &c, const RowValue &row, const LineKind &kind, const CellPlace &place,
                              const PrintContext &print)
{
    return line_grid::PrintBackground(Fields(), c, row, kind, place, print);
}
inline std::optional<SumCell> SubtotalCell(const Colors &c, const RowValue &row, const LineKind &kind,
                                           const QString &field, const QString &displayFormat)
{
    return line_grid::SubtotalCell(Fields(), c, row, kind, field, displayFormat);
}

// ---- The line tree ----
QString NodeCaption(const TMitsumoriTreeData &d, const CaptionFlags &flags);
QColor NodeFontColor(const TMitsumoriTreeData &d, const QColor &windowText);
int NodeImageIndex(const TMitsumoriTree &tree, PVirtualNode n, bool selected);

inline QString DisplayFormatOf(const QString &field, bool header)
{
    return line_grid::DisplayFormatOf(Fields(), field, header);
}
inline void ApplyDisplayFormats(ds::ClientDataSet &d, bool header)
{
    line_grid::ApplyDisplayFormats(Fields(), d, header);
}
inline QString EditButtonAction(bool leftGrid, const QString &field, bool formulaTool)
{
    return line_grid::EditButtonAction(Fields(), leftGrid, field, formulaTool);
}

}  // namespace mitsumori_grid

namespace window {
class TLineGrids;
}
using TMitsumoriGrids = window::TLineGrids;

// The estimate's line grids on the window: the rules over its fields, the
// lock, the input order, the print view over the estimate's tree and
// format, the category colours and the tree's captions.
TMitsumoriGrids *MakeMitsumoriGrids(TF_mitsumori_sub &w);
