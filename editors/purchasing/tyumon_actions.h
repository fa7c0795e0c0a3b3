#pragma once
// The order editor's commands as data: each action with its caption, key
// and hint, where it stands (menu bar, tool bar with its drop-down, the
// grid's pop-up), which commands wait for work not built yet (present, but
// disabled), and the rule that enables the line commands by the state of
// the line grid. TyumonCommandSet makes the actions on a window and builds
// its bars from these tables.

#include "editors/window/command_table.h"

#include <QString>

#include <utility>
#include <vector>

namespace tyumon {

// The order's commands are window command entries (editors/window).
using ActionSpec = window::ActionSpec;
// Every command of the editor, those with keys first.
const std::vector<ActionSpec> &ActionSet();
const ActionSpec *FindSpec(const QString &name);

// The menu bar, the tool bar with its buttons' own captions, the drop-down
// of the 計 button (PM_KEI) and the grid's pop-up (PM_GRID).
const std::vector<window::CommandEntry> &CommandPlaces();

// What the enabling of the line commands looks at.
struct LineFacts {
    bool gridFocused = false;
    int lineCount = 0;
    QString kubun;          // KUBUN_FLG of the current line
    bool copyHeld = false;  // the line copy buffer holds a line
};
// The commands the rule sets, each enabled or not, in the rule's order (a
// later entry for the same command wins). Commands it does not name keep
// their state.
std::vector<std::pair<QString, bool>> ActionStates(const LineFacts &facts);

// Page marks of the lines: without lines on the cover every RECORD_SU2-th
// line ends a page; with them (DTL_ON_HYOSHI_FLG "○") line RECORD_SU1 and
// every RECORD_SU2-th line after it. No repeating mark while RECORD_SU2 is 0.
bool PageMarkAfter(int lineNo, bool linesOnCover, int recordSu1, int recordSu2);

// The actions and bars of one window.
class TyumonCommandSet : public window::TCommandSet {
    Q_OBJECT
public:
    // Makes every action of ActionSet on `w` (keys on the whole window);
    // actions `w` already has by that name keep their handlers.
    explicit TyumonCommandSet(QWidget &w);

    // Builds the menu bar, the tool bar, the drop-down and the pop-up; the
    // parent items "Excelファイル" and "印刷" run their command when opened.
    // Commands marked `later` are disabled.
    void Build();
    // Applies ActionStates; a command marked `later` stays disabled.
    void Apply(const LineFacts &facts);
    bool EditKeysOn() const;
    void DropDownKei();

    QMenuBar *MainMenu1 = nullptr;
};

}  // namespace tyumon
