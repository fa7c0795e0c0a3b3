#pragma once
// When a line editor's commands are offered: one table of rows, each an
// action with its state on the cover page, on the breakdown without a
// focused line and on the breakdown with one (by the line's kind, the tree
// and the row buffer). The rows every line editor shares are here; a kind
// adds its own rows (a later row for the same action wins), and so can the
// command files of that kind. The window, its pop-ups and the tests read
// the same table.

#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace window {

// What the rules look at.
struct ActionContext {
    bool treeShown = true;     // "ツリー" checked
    bool coverShown = false;   // the cover page is shown
    bool gridEditing = false;  // a line grid has its cell editor open
    bool editKeysOff = false;  // A_INSERT has no key now
    bool hasFocusedNode = false;
    QString kubun;             // KUBUN_FLG of the current line
    bool expense = false;      // its KEIHI_RITSU is not 0
    bool hasChildren = false;  // the focused line has children
    bool belowTop = false;     // the focused line is below the top level
    QString grid2Field;        // field of the column selected in the right grid
    bool grid2Active = true;   // the right grid is the active control
    bool cutPending = false;   // CUT_FLG
    int copyCount = 0;         // entries of the row-copy buffer
    bool focusInLines = false; // a line grid or the tree has the focus
    bool pricesWithTax = false;  // TANKA_KUBUN is "税込"
};

// A state in a context; nothing: the action keeps its state.
using ActionState = std::function<std::optional<bool>(const ActionContext &)>;

struct ActionRule {
    QString action;
    ActionState onCover;      // the cover page is shown
    ActionState withoutLine;  // the breakdown, no focused line
    ActionState onLine;       // the breakdown with a focused line; empty: as withoutLine
};
using ActionRules = std::vector<ActionRule>;

// The common states.
ActionState On();
ActionState Off();
ActionState Keep();

// The rows every line editor shares.
const ActionRules &LineEditorRules();

// What the rules decide. Actions not named keep their state.
struct ActionDecision {
    QHash<QString, bool> enabled;
    QString copyInsertCaption;  // empty: left as it is
    bool restoreEditKeys = false;
};
// The tables in order, a later row for an action replacing an earlier one.
ActionDecision DecideActions(const ActionContext &c, const std::vector<const ActionRules *> &tables);

// Captions of A_REC_COPY_INSERT.
extern const QString CopyInsertCaptionText;
extern const QString CutInsertCaptionText;

}  // namespace window
