#pragma once
// The invoice editor's commands as data: each action with its caption, key
// and hint, where it stands (menu bar, tool bar with its drop-down buttons),
// and which commands wait for work not built yet (present, but disabled).
// SeikyuCommandSet makes the actions on a window and builds its bars from
// these tables, so that a test can walk them as a user finds them.

#include "editors/window/command_table.h"

#include <QString>

#include <vector>

namespace seikyu {

using window::ActionSpec;
// Every command of the editor, those with keys first.
const window::ActionSet &ActionSet();
const ActionSpec *FindSpec(const QString &name);

// The menu bar, the tool bar with its buttons' own captions, and the
// drop-down menus of the tool buttons (PM_KEI, PM_READ, PM_EXCEL, PM_IKKATSU).
const std::vector<window::CommandEntry> &CommandPlaces();

// A tool button that drops its menu down under itself.
struct DropDown {
    const char *action;  // the command the button runs
    const char *menu;    // the pop-up it drops down
    const char *button;  // the tool button's object name
};
const std::vector<DropDown> &DropDowns();

// The actions and bars of one window.
class SeikyuCommandSet : public window::TCommandSet {
    Q_OBJECT
public:
    // Makes every action of ActionSet on `w` (keys on the whole window);
    // actions `w` already has by that name keep their handlers.
    explicit SeikyuCommandSet(QWidget &w);

    // Builds the menu bar, the tool bar and the drop-downs, and connects
    // the drop-down commands. Commands marked `later` are disabled.
    void Build();
    // Drops `menu` under its tool button.
    void DropDownMenu(const QString &menu);

    QMenuBar *MainMenu = nullptr;
};

}  // namespace seikyu
