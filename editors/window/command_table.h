#pragma once
// Where a document window's commands stand: one table per kind of window
// names, for each action, the menu path, the place on the tool bar or the
// pop-up menu that shows it. The menu bar, the tool bar and the pop-up menus
// are built from that table over the window's own actions, so the enabling
// rules of the actions hold wherever a command stands.

#include <QHash>
#include <QString>

#include <functional>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;

namespace window {

// One place of one command. `where` is
//   "menu:<top>/<sub>/..."  an entry of the menu bar (submenus by caption),
//   "toolbar"               a button of the tool bar,
//   "popup:<name>/<sub>..." an entry of the pop-up menu <name> (or of a
//                           submenu of it).
// `action` is the action's object name; "-" is a separator. `caption` is the
// text where it stands when it is not the action's own (tool buttons such as
// "印刷 ［F11］"); `object` names the tool button, so that a drop-down finds
// the button to open under.
struct CommandEntry {
    const char *where;
    const char *action;
    const char *caption = nullptr;
    const char *object = nullptr;
};
using CommandTable = std::vector<CommandEntry>;

// What was built. Pop-up menus by name, each a child of the window.
struct CommandBars {
    QMenuBar *menuBar = nullptr;
    QToolBar *toolBar = nullptr;
    QHash<QString, QMenu *> popups;
};

using ActionFinder = std::function<QAction *(const QString &name)>;

// Builds the menu bar (only when the table has menu entries), the tool bar
// (only with tool-bar entries) and the pop-up menus. An entry whose action
// `find` does not know is left out.
CommandBars BuildCommands(QWidget &window, const CommandTable &table, const ActionFinder &find);

// Opens `menu` just under `button` (at the pointer when there is none).
void DropDownUnder(QMenu &menu, QWidget *button);

// Opens `menu` where `target` is right-clicked (or gets the context-menu
// key), after `before` (the enabling rules) ran. For an item view the
// request comes from its viewport.
void AttachPopup(QWidget &target, QMenu &menu, std::function<void()> before = {});

}  // namespace window
