/*
 * Decides on which invoice lines a grid cell shows the ellipsis button of its picker, and sets
 * that on the current column. A_BUTTONSTYLE_CONTROL finds the focused grid, reads the line's
 * KUBUN_FLG and asks EllipsisShown, a plain lookup in kButtons; when that gives no answer the
 * column keeps its style.
 */
#include "editors/invoice/seikyu_line_keys.h"

#include "app/grid/multi_title_grid.h"
#include "editors/invoice/f_seikyu_sub.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"

#include <QAction>

namespace seikyu {

namespace {

enum class Shown { OrdinaryLine, NotOnSums };

struct ButtonRow {
    const char *field;
    Shown when;
};

// The columns whose picker button follows the line (the others keep theirs).
const ButtonRow kButtons[] = {
    {"KOMOKU_NAME", Shown::OrdinaryLine},
    {"SHIYO", Shown::NotOnSums},
    {"S_SU", Shown::OrdinaryLine},
    {"S_TANKA", Shown::OrdinaryLine},
    {"TANI", Shown::NotOnSums},
};

}  // namespace

// S_SU shows its button on a line with an empty kubun and hides it on 小計; SHIYO hides it on 小計 and
// 合計 but shows it for other kinds. A field outside kButtons gives nullopt, which is not the same
// as false.
std::optional<bool> EllipsisShown(const QString &field, const QString &kubun)
{
    for (const ButtonRow &r : kButtons) {
        if (field != QLatin1String(r.field))
            continue;
        if (r.when == Shown::OrdinaryLine)
            return kubun.isEmpty();
        return kubun != QStringLiteral("小計") && kubun != QStringLiteral("合計");
    }
    return std::nullopt;
}

TSeikyuButtonStyle::TSeikyuButtonStyle(TF_seikyu_sub &w) : QObject(&w), w_(w)
{
    if (QAction *a = w_.Action(QStringLiteral("A_BUTTONSTYLE_CONTROL")))
        connect(a, &QAction::triggered, this, &TSeikyuButtonStyle::A_BUTTONSTYLE_CONTROL);
}

void TSeikyuButtonStyle::A_BUTTONSTYLE_CONTROL()
{
    // The window's focus widget, also while another window is active.
    QWidget *focused = w_.focusWidget();
    grid::TMultiTitleJvDBGrid *g = nullptr;
    for (grid::TMultiTitleJvDBGrid *x : {w_.DBGrid1, w_.DBGrid2})
        if (focused && (focused == x || x->isAncestorOf(focused)))
            g = x;
    if (!g || g->SelectedIndex() < 0)
        return;
    const ds::ClientDataSet &lines = w_.Document().Lines();
    // Stays empty when the lines are closed or empty, so the column is then treated as on an
    // ordinary line.
    QString kubun;
    if (lines.Active() && !lines.IsEmpty())
        if (const ds::Field *f = lines.FindField(QStringLiteral("KUBUN_FLG")))
            kubun = f->AsString();
    if (const std::optional<bool> shown = EllipsisShown(g->SelectedFieldName(), kubun))
        g->setColumnButtonStyle(g->SelectedIndex(), *shown ? grid::ButtonStyle::Ellipsis : grid::ButtonStyle::Auto);
}

}  // namespace seikyu
