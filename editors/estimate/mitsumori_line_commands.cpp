/*
 * Turns the line actions of the estimate editor into operations on its document. The constructor
 * pairs action names with small functions that return whether the lines changed; run wraps each
 * call with the common guards, the wait cursor and the refresh of the views. Making a first child
 * enters from the tree through a static hook instead of an action, asks its questions first, and
 * then joins the same path through run.
 */
#include "editors/estimate/mitsumori_line_commands.h"

#include "app/grid/multi_title_grid.h"
#include "app/settings/main_settings.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "editors/estimate/mitsumori_actions.h"
#include "platform/tree/tree_model.h"
#include "platform/ui/message_box.h"
#include "platform/prompt/wait_cursor.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QTreeView>

namespace mitsumori {

TMitsumoriLineCommands::TMitsumoriLineCommands(TF_mitsumori_sub &w) : QObject(&w), w_(w)
{
    TMitsumoriDocument &d = w_.Document();
    connectAction("A_INSERT", [&d] { return d.A_INSERT(); });
    connectAction("A_INS_MEISAI", [&d] { return d.A_INS_MEISAI(); });
    connectAction("A_DELETE", [this, &d] {
        return d.A_DELETE(Selected(), settings::Current().DELETE_KAKUNIN == QLatin1String("True"));
    });
    connectAction("A_MOVE_UP", [&d] { return d.A_MOVE_UP(); });
    connectAction("A_MOVE_DOWN", [&d] { return d.A_MOVE_DOWN(); });
    connectAction("A_SYOKEI", [&d] { return d.A_SYOKEI(); });
    connectAction("A_GOKEI", [&d] { return d.A_GOKEI(); });
    connectAction("A_SYOKEIHI", [this, &d] {
        // Without the dialog hook or on a locked estimate the command reports no change. Pending
        // edits are posted before the dialog opens, and a cancelled dialog gives an empty v, so
        // the result is false and the views are not rebuilt.
        if (!AskKeihi || d.LockCheck(true))
            return false;
        d.PostAll();
        const std::optional<TMitsumoriDocument::KeihiValues> v = AskKeihi(&w_, {}, true);
        return v && d.A_SYOKEIHI(*v);
    });
    connectAction("A_SYOKEIHI_LOAD", [this, &d] {
        TMitsumoriDocument::KeihiValues current;
        // ReadKeihi fills current from the document, and its values become the dialog's starting
        // values; when it fails there is nothing to edit and no dialog appears.
        if (!AskKeihi || d.LockCheck(true) || !d.ReadKeihi(current))
            return false;
        const std::optional<TMitsumoriDocument::KeihiValues> v = AskKeihi(&w_, current, false);
        return v && d.A_SYOKEIHI_LOAD(*v);
    });
    connectAction("A_REC_COPY", [this, &d] { return d.A_REC_COPY(Selected()); });
    connectAction("A_REC_CUT", [this, &d] { return d.A_REC_CUT(Selected()); });
    connectAction("A_REC_PASTE", [&d] { return d.A_REC_PASTE(); });
    connectAction("A_REC_COPY_INSERT", [&d] { return d.A_REC_COPY_INSERT(); });
    // The hook is static and shared by every editor, so the function captures no window and finds
    // the right one from its argument. A later editor assigning it again therefore changes nothing
    // for the earlier ones; windows of another type are ignored.
    TF_mitsumori_sub::CreateFirstChild = [](window::TLineEditorWindow &window, PVirtualNode node) {
        auto *estimate = qobject_cast<TF_mitsumori_sub *>(&window);
        if (estimate && estimate->LineCommands)
            estimate->LineCommands->CreateFirstChild(node);
    };
}

void TMitsumoriLineCommands::connectAction(const char *name, const std::function<bool()> &command)
{
    // The lambda holds its own copy of command, since the reference passed in ends with the
    // constructor's statement.
    if (QAction *a = w_.ACTIONS->Action(QString::fromLatin1(name)))
        connect(a, &QAction::triggered, this, [this, command] { run(command); });
}

void TMitsumoriLineCommands::run(const std::function<bool()> &command)
{
    if (!w_.Document().IsOpen() || w_.IsCoverShown())
        return;
    // Declared outside the block so that the wait cursor is gone before the views are refreshed.
    bool changed = false;
    {
        WaitCursor wait;
        changed = command();
    }
    if (changed)
        w_.ShowLinesChanged();
    // Runs even when the command reported no change, so the enabled state of the actions is
    // renewed either way.
    w_.ACTIONS->A_ACTION_CONTROL();
}

QList<PVirtualNode> TMitsumoriLineCommands::Selected() const
{
    QList<PVirtualNode> nodes;
    // selectedRows gives one index per fully selected row, so a node is not listed once per
    // column. Indexes without a node are dropped.
    for (const QModelIndex &i : w_.VST->selectionModel()->selectedRows())
        if (const PVirtualNode n = w_.VST_MODEL->NodeOf(i); n != tree::NoNode)
            nodes << n;
    return nodes;
}

void TMitsumoriLineCommands::CreateFirstChild(PVirtualNode node)
{
    TMitsumoriDocument &d = w_.Document();
    // The document's CreateFirstChild takes no node and works from its own focus, so a node other
    // than the focused one is refused rather than giving the child to the wrong line.
    if (node != d.VST().FocusedNode || !d.FirstChildAllowed() || !AskTenki)
        return;
    if (MessageBox::confirm(TMitsumoriDocument::FirstChildQuestionText(
                                TMitsumoriDocument::GetKomokuName(d.VST().Data(node))),
                            MessageBox::Buttons::YesNo, MessageBox::Result::Yes) != MessageBox::Result::Yes)
        return;
    const std::optional<TMitsumoriDocument::TenkiSettings> s = AskTenki(&w_);
    if (!s)
        return;
    // Both dialogs are finished before run starts, so a refusal leaves the document untouched.
    // Capturing s by reference is fine because run calls the function before it returns.
    run([&d, &s] { return d.CreateFirstChild(*s); });
}

}  // namespace mitsumori
