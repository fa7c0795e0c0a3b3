#pragma once
// Finds a window's commands where a user finds them: the menu bar (each
// menu opened by a click on its title), the tool bar's buttons, the menus
// that tool buttons drop down (the button clicked) and pop-up menus (a right
// click, then the context-menu event, on the control). A table of what must
// be found (caption, where, enabled or not) is checked against what was.
//
// Places are written as the command tables of the windows write them:
// "menu:ファイル(&F)/PC", "toolbar", "toolbar:一括 ［F7］" (the drop-down of
// that button), "popup:PM_VST/計の追加".

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace menuwalk {

struct Found {
    QString where;
    QString caption;   // as shown
    bool enabled = false;  // the entry and every menu above it
    bool checked = false;
    QString shortcut;  // the key shown beside it ("" for none)
    QPointer<QAction> action;
};

// What must be found. `enabled` unset: either.
struct Expect {
    QString caption;
    QString where;
    std::optional<bool> enabled;
};

class MenuWalker {
public:
    explicit MenuWalker(QWidget &window);

    // Opens every menu of the window's menu bar by a click on its title and
    // walks it with its submenus. False when the window has no menu bar.
    // On the offscreen platform the window stays inactive after a menu of
    // the menu bar closed: walk the menu bar after the pop-ups.
    bool WalkMenuBar();
    // The buttons of the window's tool bars. False without a tool bar.
    bool WalkToolBar();
    // Clicks the tool button with that caption and walks the menu it drops
    // down ("toolbar:<caption>"). False when no menu opened.
    bool WalkDropDown(const QString &buttonCaption);
    // Right click on `target` at `pos` (for an item view: on its viewport),
    // then the context-menu event; walks the menu that opens as
    // "popup:<name>". False when no menu opened.
    bool WalkPopup(QWidget *target, const QPoint &pos, const QString &name);

    const QList<Found> &Commands() const { return found_; }
    // Where the drop-down of that button opened, and the button (global).
    std::optional<QRect> DropDownRect(const QString &buttonCaption) const;
    std::optional<QRect> ButtonRect(const QString &buttonCaption) const;
    // The found entries with that caption.
    QList<Found> Find(const QString &caption) const;
    // The action of the first enabled entry with that caption at a place
    // starting with `where`; null when there is none.
    QAction *EnabledAction(const QString &caption, const QString &where) const;

    // One line per expectation not met; empty when all hold.
    QStringList Check(const std::vector<Expect> &table) const;

    // How long a menu may take to open: generous, since the sanitized suite
    // runs many window tests side by side on a loaded machine; a menu that
    // opens returns at once.
    int timeoutMs = 15000;

private:
    void walkMenu(QMenu *menu, const QString &where, bool enabled);
    // Runs `open`, then waits for a pop-up menu and walks it; false when none.
    bool openAndWalk(const std::function<void(const bool &walked)> &open, const QString &where, QRect *opened);
    QWidget *toolButton(const QString &caption) const;

    QWidget &w_;
    QList<Found> found_;
    QList<std::pair<QString, QRect>> dropDowns_;
};

// Runs the entry a user finds at `where` under `caption`: a menu of the
// menu bar ("menu:<caption>"), the tool bar ("toolbar") or a button's
// drop-down ("toolbar:<button>"). False when it is not there or not offered.
bool Choose(QWidget &window, const QString &where, const QString &caption);

}  // namespace menuwalk
