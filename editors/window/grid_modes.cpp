#include "editors/window/grid_modes.h"

#include <QStringList>

#include <algorithm>

namespace grid_modes {

grid::GridColumn MakeColumn(const ColumnDef &s, int pointSize)
{
    grid::GridColumn c;
    c.fieldName = QString::fromLatin1(s.field);
    c.title = QString::fromUtf8(s.title);
    c.width = s.width;
    c.titleAlignment = Qt::AlignHCenter;
    c.readOnly = s.readOnly;
    if (s.ellipsis)
        c.buttonStyle = grid::ButtonStyle::Ellipsis;
    if (s.gothic)
        c.font = GothicFont(pointSize);
    if (s.pick) {
        c.pickList = {QString::fromUtf8(s.pick)};
        c.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
    }
    return c;
}

QFont GothicFont(int pointSize)
{
    QFont f(QStringLiteral("ＭＳ ゴシック"));
    f.setStyleHint(QFont::TypeWriter);
    if (pointSize > 0)
        f.setPointSize(pointSize);
    return f;
}

QList<grid::GridColumn> Grid1Columns(int pointSize)
{
    const ColumnDef defs[] = {
        {"KOMOKU_NO", "No;", 35, true},
        {"KOMOKU_NAME", "項目;", 170, true, false, true},
        {"SHIYO", "規格・摘要;", 150, true, false, true},
    };
    QList<grid::GridColumn> out;
    for (const ColumnDef &s : defs)
        out.push_back(MakeColumn(s, pointSize));
    return out;
}

TImeMode ColumnImeMode(int grid, const QString &fieldName, bool control)
{
    if (!control)
        return imDontCare;
    if (grid == 1)
        return fieldName == QLatin1String("KOMOKU_NO") ? imClose : imOpen;
    static const QStringList text = {QStringLiteral("TEKIYO"), QStringLiteral("TANI"), QStringLiteral("MEMO"),
                                     QStringLiteral("SYUKEI_NAME")};
    return text.contains(fieldName) ? imOpen : imClose;
}

GridPlacement PlaceGrids(const QList<int> &grid1Widths, const QList<int> &grid2Widths, int panelWidth, int scrollBar)
{
    GridPlacement p;
    for (int w : grid1Widths)
        p.left += w + 1;
    p.width = std::max(0, panelWidth - p.left);
    int needed = 0;
    for (int w : grid2Widths)
        needed += w + 1;
    p.grid1Bottom = p.width - scrollBar + 1 < needed ? scrollBar : 0;
    return p;
}

FooterLayout ComputeFooter(bool welfareCalc, const QString &tankaKubun, int beforeHeight, int welfareHeight,
                           int afterHeight)
{
    FooterLayout f;
    f.welfare = welfareCalc;
    f.taxIncluded = tankaKubun == QStringLiteral("税込");
    f.height = beforeHeight + afterHeight + 8 + (welfareCalc ? welfareHeight : 0);
    return f;
}

}  // namespace grid_modes
