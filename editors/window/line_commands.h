#pragma once
// The line commands of a line editor window: insert, first child, delete,
// moves, closing and expense lines, copy, cut and paste. Each action of the
// window's command set runs the document's line operation and then brings
// the tree view and the grids to the focused line.

#include "editors/window/line_operations.h"

#include <QObject>

#include <functional>
#include <optional>

namespace window {

class TLineEditorWindow;

// Runs `command`, a change of the lines of `w`'s document, then `after`,
// however it ended; the tree view follows whatever it changed (a command
// stopped or failed part way has put the lines back and built the tree
// again). True when the command said it changed the lines.
bool RunOnLines(TLineEditorWindow &w, const ds::ClientDataSet &lines, const tree::NodeStore &tree,
                const std::function<bool()> &command, const std::function<void()> &after);

class TLineCommands : public QObject {
    Q_OBJECT
public:
    // Connects the window's line actions (CommandAction) to `d`.
    TLineCommands(TLineEditorWindow &w, ILineOperations &d);

    // The line-settings dialog of a new lower level ("行の設定"); nothing:
    // cancelled. The first child is not made without it.
    static inline std::function<std::optional<doc::TenkiSettings>(QWidget *)> AskTenki;
    // The expense-line dialog ("諸経費行"), filled with `values`; nothing:
    // not confirmed. New and edited expense lines need it.
    static inline std::function<std::optional<doc::KeihiValues>(QWidget *, const doc::KeihiValues &values,
                                                                bool inserting)>
        AskKeihi;

    // The lines marked in the tree view, in no particular order.
    QList<tree::NodeId> Selected() const;
    // The first child of `node` after the question and the line settings.
    void CreateFirstChild(tree::NodeId node);
    // Runs a command and, when it changed the lines, shows the result.
    void Run(const std::function<bool()> &command);

private:
    void connectAction(const char *name, const std::function<bool()> &command);

    TLineEditorWindow &w_;
    ILineOperations &d_;
};

}  // namespace window
