/*
 * Connects the line actions of an editor window to the document's line operations and brings the
 * view up to date afterwards. Actions go through Run, which refuses while no document is open or
 * the cover is shown, and then through RunOnLines, which detects changes by comparing the line and
 * tree counters before and after. Operations that need input first call a dialog hook, and an
 * unset hook or a cancelled dialog ends them without a change. CreateFirstChild is reached from
 * the window through a static hook that the constructor fills.
 */
#include "editors/window/line_commands.h"

#include "app/settings/main_settings.h"
#include "editors/window/line_editor_window.h"
#include "platform/prompt/wait_cursor.h"
#include "platform/tree/tree_model.h"
#include "platform/ui/message_box.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QTreeView>

namespace window {

TLineCommands::TLineCommands(TLineEditorWindow &w, ILineOperations &d) : QObject(&w), w_(w), d_(d)
{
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
        // Hook and lock are checked before PostAll, so a refused command posts nothing. Pending
        // input is posted before the dialog opens, and cancelling does not take that back.
        if (!AskKeihi || d.LockCheck(true))
            return false;
        d.PostAll();
        const std::optional<doc::KeihiValues> v = AskKeihi(&w_, {}, true);
        return v && d.A_SYOKEIHI(*v);
    });
    connectAction("A_SYOKEIHI_LOAD", [this, &d] {
        doc::KeihiValues current;
        // The dialog for an existing line starts from the values ReadKeihi filled in; when it
        // returns false, no dialog opens.
        if (!AskKeihi || d.LockCheck(true) || !d.ReadKeihi(current))
            return false;
        const std::optional<doc::KeihiValues> v = AskKeihi(&w_, current, false);
        return v && d.A_SYOKEIHI_LOAD(*v);
    });
    connectAction("A_REC_COPY", [this, &d] { return d.A_REC_COPY(Selected()); });
    connectAction("A_REC_CUT", [this, &d] { return d.A_REC_CUT(Selected()); });
    connectAction("A_REC_PASTE", [&d] { return d.A_REC_PASTE(); });
    connectAction("A_REC_COPY_INSERT", [&d] { return d.A_REC_COPY_INSERT(); });
    // The hook belongs to the class, not to one window, and each new TLineCommands sets the same
    // function again. It captures nothing and looks among the direct children of the window it is
    // given, which relies on the constructor making that window the parent.
    TLineEditorWindow::CreateFirstChild = [](TLineEditorWindow &window, tree::NodeId node) {
        if (auto *commands = window.findChild<TLineCommands *>(QString(), Qt::FindDirectChildrenOnly))
            commands->CreateFirstChild(node);
    };
}

void TLineCommands::connectAction(const char *name, const std::function<bool()> &command)
{
    // The command is captured by copy, since the reference ends with this call.
    if (QAction *a = w_.CommandAction(QString::fromLatin1(name)))
        connect(a, &QAction::triggered, this, [this, command] { Run(command); });
}

void TLineCommands::Run(const std::function<bool()> &command)
{
    if (!d_.IsOpen() || w_.IsCoverShown())
        return;
    RunOnLines(w_, d_.Lines(), d_.Tree(), command, [this] { w_.RefreshActions(); });
}

bool RunOnLines(TLineEditorWindow &w, const ds::ClientDataSet &lines, const tree::NodeStore &tree,
                const std::function<bool()> &command, const std::function<void()> &after)
{
    // Both counters are read before the command, so a command that alters lines and still returns
    // false, or throws, gets its refresh.
    const uint64_t stamp = lines.ChangeStamp();
    const uint64_t generation = tree.Generation();
    auto follow = [&](bool changed) {
        if (changed || lines.ChangeStamp() != stamp || tree.Generation() != generation)
            w.ShowLinesChanged();
        after();
    };
    bool changed = false;
    try {
        WaitCursor wait;
        changed = command();
    } catch (...) {
        // The view is brought in line before the exception goes on to the caller, and `after` runs
        // on this path too.
        follow(false);
        throw;
    }
    follow(changed);
    return changed;
}

QList<tree::NodeId> TLineCommands::Selected() const
{
    QList<tree::NodeId> nodes;
    // Unlike the clipboard commands, this does not fall back on the focused line, so the list can
    // be empty.
    for (const QModelIndex &i : w_.VST->selectionModel()->selectedRows())
        if (const tree::NodeId n = w_.VST_MODEL->NodeOf(i); n != tree::NoNode)
            nodes << n;
    return nodes;
}

void TLineCommands::CreateFirstChild(tree::NodeId node)
{
    // FirstChildAllowed and the creation take no node, so a request for a node other than the
    // focused one is dropped.
    if (node != d_.Focused() || !d_.FirstChildAllowed() || !AskTenki)
        return;
    if (MessageBox::confirm(d_.FirstChildQuestionText(d_.KomokuName(node)), MessageBox::Buttons::YesNo,
                            MessageBox::Result::Yes) != MessageBox::Result::Yes)
        return;
    const std::optional<doc::TenkiSettings> s = AskTenki(&w_);
    if (!s)
        return;
    // Run finishes before it returns, so the settings can be captured by reference.
    Run([this, &s] { return d_.CreateFirstChild(*s); });
}

}  // namespace window
