#pragma once
// Where a document window's commands stand: one table per kind of window
// names, for each action, the menu path, the place on the tool bar or the
// pop-up menu that shows it. The menu bar, the tool bar and the pop-up menus
// are built from that table over the window's own actions, so the enabling
// rules of the actions hold wherever a command stands.

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <initializer_list>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;

namespace window {

// One command of a window: its action name, caption, key ("" for none) and
// hint; editKey marks a key taken away while a grid cell is edited; later
// marks a command whose work is not built yet (shown, but disabled).
struct ActionSpec {
    const char *name;
    const char *caption;
    const char *key;
    const char *hint;
    bool editKey = false;
    bool later = false;
};
using ActionSet = std::vector<ActionSpec>;

// The rows the kinds of document window share: each command with the same
// caption, key, hint and flags wherever it stands.
const ActionSet &SharedActions();

// A kind's set: `rows` in their order, each row given by its name alone
// ({"A_SAVE"}) being the shared row of that name.
ActionSet WithSharedRows(std::initializer_list<ActionSpec> rows);

// Makes the actions of `specs` on `window`. An action the window has
// already (by object name) keeps its handler and its caption (a missing
// caption is filled in); it takes the hint and key of its entry. Every key acts
// on the whole window. Returns every named action of the window.
QHash<QString, QAction *> MakeActions(QWidget &window, const ActionSet &specs);

// Takes the keys of the editKey commands away while a grid cell is edited
// (on false), so that the cell editor gets them, and gives them back.
void SetEditKeys(const QHash<QString, QAction *> &actions, const ActionSet &specs, bool on);

// Disables the commands marked later.
void DisableLater(const QHash<QString, QAction *> &actions, const ActionSet &specs);

// The entry of the command `name`; null when the set has none.
const ActionSpec *FindSpec(const ActionSet &specs, const QString &name);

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

// The same over a window's action set `actions`, which first takes in every
// named action the window made after the set was filled (the command
// helpers' own).
CommandBars BuildCommands(QWidget &window, const CommandTable &table, QHash<QString, QAction *> &actions);

// Puts the menu bar and the tool bar of `bars` at the top of the window's
// box layout; `stretch` (the pages) takes the height. The window is kept
// wide enough for every tool button (none behind the overflow arrow, where
// a drop-down could not open under it).
void PlaceBars(QWidget &window, const CommandBars &bars, QWidget *stretch);

// Opens `menu` just under `button` (at the pointer when there is none).
void DropDownUnder(QMenu &menu, QWidget *button);

// A table of rows `rows`, each a command placed at `where`: the kinds'
// tables share runs of rows wherever they stand.
CommandTable Placed(const char *where, std::initializer_list<const char *> actions);
// Tables one after the other.
CommandTable Joined(std::initializer_list<CommandTable> parts);
// The rows a line grid's pop-up ends with in every kind: the line copy
// buffer, the clipboard, the moves, the find, the pick lists.
CommandTable LineGridPopupRows(const char *where);

// The actions and bars of one document window, made from its kind's set
// and table.
class TCommandSet : public QObject {
    Q_OBJECT
public:
    QAction *Action(const QString &name) const { return actions_.value(name); }
    const QHash<QString, QAction *> &Actions() const { return actions_; }
    // Takes the edit keys away (a cell editor opened) or gives them back.
    void SetEditKeys(bool on);

    QToolBar *ToolBar1 = nullptr;
    QHash<QString, QMenu *> Popups;

protected:
    // Makes every action of `specs` on `w` (keys on the whole window);
    // actions `w` already has by that name keep their handlers.
    TCommandSet(QWidget &w, const ActionSet &specs, const QString &objectName);
    // Builds the bars of `table` at the top of the window, the commands
    // marked later disabled; the menu bar, null when the table has none.
    QMenuBar *buildBars(const CommandTable &table);
    // Drops `menu` down under the tool button `button`.
    void dropDown(const QString &menu, const char *button);

    QWidget &w_;
    const ActionSet &specs_;
    QHash<QString, QAction *> actions_;
};

// Opens `menu` where `target` is right-clicked (or gets the context-menu
// key), after `before` (the enabling rules) ran. For an item view the
// request comes from its viewport.
void AttachPopup(QWidget &target, QMenu &menu, std::function<void()> before = {});

}  // namespace window
