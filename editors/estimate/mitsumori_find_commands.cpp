#include "editors/estimate/mitsumori_find_commands.h"

#include "app/grid/multi_title_grid.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "editors/estimate/keihi_dialog.h"
#include "editors/estimate/mitsumori_actions.h"
#include "editors/window/line_commands.h"
#include "editors/estimate/serch_dialog.h"
#include "platform/tree/tree_model.h"
#include "platform/ui/edit_widgets.h"

#include <QAction>
#include <QTreeView>

namespace mitsumori {

namespace {

// Editors open: the first sets the expense-line hook, the last clears it.
int editors_ = 0;

void show(QDialog &dlg)
{
    if (TMitsumoriFindCommands::ShowDialog)
        TMitsumoriFindCommands::ShowDialog(dlg);
    else
        dlg.exec();
}

using AskKeihiFn = std::optional<TMitsumoriDocument::KeihiValues> (*)(
    QWidget *, const TMitsumoriDocument::KeihiValues &, bool);

// The grid and field a find column selects after a hit.
struct GridColumn {
    bool leftGrid;
    const char *field;
};
GridColumn gridColumnOf(TMitsumoriDocument::FindColumn column)
{
    switch (column) {
    case TMitsumoriDocument::FindColumn::Shiyo: return {true, "SHIYO"};
    case TMitsumoriDocument::FindColumn::Tani: return {false, "TANI"};
    case TMitsumoriDocument::FindColumn::Tekiyo: return {false, "TEKIYO"};
    case TMitsumoriDocument::FindColumn::KomokuName: break;
    }
    return {true, "KOMOKU_NAME"};
}

}  // namespace

TMitsumoriFindCommands::TMitsumoriFindCommands(TF_mitsumori_sub &w) : QObject(&w), w_(w)
{
    if (QAction *a = w_.ACTIONS->Action(QStringLiteral("A_SERCH")))
        connect(a, &QAction::triggered, this, &TMitsumoriFindCommands::A_SERCHExecute);
    if (editors_++ == 0 && !window::TLineCommands::AskKeihi)
        window::TLineCommands::AskKeihi = static_cast<AskKeihiFn>(&TMitsumoriFindCommands::AskKeihi);

    F_serch = new TF_serch(&w_);
    F_serch->OnSearch = [this](bool fromTop) { return Search(fromTop); };
}

TMitsumoriFindCommands::~TMitsumoriFindCommands()
{
    if (--editors_ == 0 && window::TLineCommands::AskKeihi &&
        window::TLineCommands::AskKeihi.target_type() == typeid(AskKeihiFn))
        window::TLineCommands::AskKeihi = nullptr;
    delete F_serch;
}

std::optional<TMitsumoriDocument::KeihiValues> TMitsumoriFindCommands::AskKeihi(
    QWidget *owner, const TMitsumoriDocument::KeihiValues &values, bool inserting)
{
    TF_mitsumori_keihi dlg(owner);
    dlg.INS_FLG = inserting;
    if (!inserting)
        dlg.SetValues(values);
    show(dlg);
    if (!dlg.OK_FLG)
        return std::nullopt;
    return dlg.Values();
}

void TMitsumoriFindCommands::A_SERCHExecute()
{
    if (!w_.Document().IsOpen() || w_.IsCoverShown())
        return;
    w_.VST->setFocus();
    show(*F_serch);
    w_.update();
}

void TMitsumoriFindCommands::selectColumn(TMitsumoriDocument::FindColumn column)
{
    const GridColumn c = gridColumnOf(column);
    TMultiTitleJvDBGrid *g = c.leftGrid ? w_.DBGrid1 : w_.DBGrid2;
    const int index = g->indexOfField(QString::fromLatin1(c.field));
    if (index >= 0)
        g->SetSelectedIndex(index);
}

bool TMitsumoriFindCommands::Search(bool fromTop)
{
    TMitsumoriDocument &d = w_.Document();
    if (!d.IsOpen())
        return false;
    const TMitsumoriDocument::FindColumn column = F_serch->Column();
    selectColumn(column);
    const PVirtualNode hit = d.FindLine(column, F_serch->E_NAME->text(), fromTop);
    if (hit == tree::NoNode)
        return false;
    MoveTo(hit, column);
    return true;
}

void TMitsumoriFindCommands::MoveTo(PVirtualNode node, TMitsumoriDocument::FindColumn column)
{
    TMitsumoriDocument &d = w_.Document();
    if (w_.IsCoverShown())
        w_.A_PAGE_CHANGEExecute();
    w_.VST->setFocus();
    d.FocusLine(node);
    w_.showFocus();
    const QModelIndex index = w_.VST_MODEL->IndexOf(node);
    if (index.isValid())
        w_.VST->scrollTo(index, QAbstractItemView::PositionAtTop);
    selectColumn(column);
    (gridColumnOf(column).leftGrid ? w_.DBGrid1 : w_.DBGrid2)->setFocus();
}

}  // namespace mitsumori
