/*
 * Reads a window's menus by opening them with simulated clicks and appends what it sees to found_,
 * with place, caption and state. openAndWalk does the opening for the menu bar, drop-downs and
 * pop-ups, each of which hands it a function that makes the menu appear; tool bar buttons are read
 * without a click. Find, EnabledAction, Check and DropDownRect consult only what earlier walks
 * recorded, so the walk must come first, while ButtonRect looks at the live window.
 */
#include "tests/support/menu_walker.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace menuwalk {

MenuWalker::MenuWalker(QWidget &window) : w_(window) {}

// Submenus are read in place without being shown, so entries filled in on their aboutToShow are
// not seen. A submenu gets no record of its own but extends the place: "Recent" under "menu:File"
// gives "menu:File/Recent". A disabled parent makes everything below it count as disabled.
void MenuWalker::walkMenu(QMenu *menu, const QString &where, bool enabled)
{
    for (QAction *a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        if (QMenu *sub = a->menu()) {
            walkMenu(sub, where + u'/' + a->text(), enabled && a->isEnabled());
            continue;
        }
        found_.append({where, a->text(), enabled && a->isEnabled(), a->isChecked(),
                       a->shortcut().toString(QKeySequence::PortableText), a});
    }
}

// Returns false when no menu showed up in time. The opener gets walked by reference, so it can see
// in the middle of its work that the menu has already been read.
bool MenuWalker::openAndWalk(const std::function<void(const bool &walked)> &open, const QString &where,
                             QRect *opened)
{
    bool walked = false;
    const bool wasActive = w_.isActiveWindow();
    // The menu may be run by exec (the walk then happens inside its loop) or
    // shown by popup; either way it is found as the active pop-up.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *m = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!m || !m->isVisible())
            return;
        // The timer may fire again before the menu is gone; the flag keeps its entries from being
        // recorded twice.
        if (!walked) {
            walked = true;
            if (opened)
                *opened = m->geometry();
            walkMenu(m, where, m->isEnabled());
        }
        // Closing the menu ends the loop of an exec, which lets open return.
        m->close();
    });
    // The timer must run before open is called: an exec blocks there, and only its inner event
    // loop can fire the poll.
    poll.start();
    open(walked);
    // The wait counts from the return of open, so time spent inside an exec does not use it up.
    const QDeadlineTimer deadline(timeoutMs);
    while (!walked && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    poll.stop();
    // Pop-ups that are not a QMenu are ignored by the poll and would otherwise stay open into the
    // next walk.
    while (QWidget *p = QApplication::activePopupWidget())
        p->close();
    QCoreApplication::processEvents();
    // A closed menu gives the window back its activation (the offscreen
    // platform does not do it by itself).
    if (wasActive && !w_.isActiveWindow()) {
        // The closed menu's window may still count as the active one (its
        // window is a transient of ours); the window is made active again.
        w_.activateWindow();
        QTest::qWaitForWindowActive(&w_, timeoutMs);
        QWidget *stale = QApplication::activeWindow();
        if (stale && !stale->isVisible())
            QApplication::setActiveWindow(w_.window());
        QCoreApplication::processEvents();
    }
    return walked;
}

bool MenuWalker::WalkMenuBar()
{
    auto *bar = w_.findChild<QMenuBar *>();
    if (!bar)
        return false;
    bool all = true;
    for (QAction *top : bar->actions()) {
        if (!top->menu() || !top->isVisible())
            continue;
        const QString where = QStringLiteral("menu:") + top->text();
        // A click does not open a disabled menu, so its entries are read while it is closed and
        // recorded as disabled.
        if (!top->isEnabled()) {
            walkMenu(top->menu(), where, false);
            continue;
        }
        const QPoint at = bar->actionGeometry(top).center();
        const bool opened = openAndWalk([&](const bool &) { QTest::mouseClick(bar, Qt::LeftButton, {}, at); },
                                        where, nullptr);
        // A menu that fails to open makes the result false, but the remaining ones are still
        // walked.
        all = all && opened;
    }
    return all;
}

bool MenuWalker::WalkToolBar()
{
    const QList<QToolBar *> bars = w_.findChildren<QToolBar *>();
    for (QToolBar *tb : bars) {
        for (QAction *a : tb->actions()) {
            if (a->isSeparator() || !a->isVisible())
                continue;
            auto *button = qobject_cast<QToolButton *>(tb->widgetForAction(a));
            // A button made from an action shows its icon text, which by default drops the
            // ampersand and dots: "&Open..." reads "Open". toolButton compares the same text, so
            // these captions can be passed to WalkDropDown.
            const QString caption = button ? button->text() : a->text();
            found_.append({QStringLiteral("toolbar"), caption, a->isEnabled() && tb->isEnabled(), a->isChecked(),
                           a->shortcut().toString(QKeySequence::PortableText), a});
        }
    }
    return !bars.isEmpty();
}

QWidget *MenuWalker::toolButton(const QString &caption) const
{
    for (QToolBar *tb : w_.findChildren<QToolBar *>())
        for (QAction *a : tb->actions())
            if (auto *b = qobject_cast<QToolButton *>(tb->widgetForAction(a)); b && b->text() == caption)
                return b;
    return nullptr;
}

bool MenuWalker::WalkDropDown(const QString &buttonCaption)
{
    QWidget *button = toolButton(buttonCaption);
    if (!button)
        return false;
    QRect opened;
    const bool walked = openAndWalk([&](const bool &) { QTest::mouseClick(button, Qt::LeftButton); },
                                    QStringLiteral("toolbar:") + buttonCaption, &opened);
    if (walked)
        dropDowns_.append({buttonCaption, opened});
    return walked;
}

bool MenuWalker::WalkPopup(QWidget *target, const QPoint &pos, const QString &name)
{
    // An item view receives its mouse events on the viewport, so pos is taken in viewport
    // coordinates.
    if (auto *view = qobject_cast<QAbstractItemView *>(target))
        target = view->viewport();
    return openAndWalk(
        [&](const bool &walked) {
            // The right click selects what is under it; the context-menu
            // event that the platform sends after it opens the menu.
            QTest::mouseClick(target, Qt::RightButton, {}, pos);
            // If the click alone has opened the menu, whether already walked or still showing, a
            // second event would open another.
            if (walked || QApplication::activePopupWidget())
                return;
            QContextMenuEvent event(QContextMenuEvent::Mouse, pos, target->mapToGlobal(pos));
            QApplication::sendEvent(target, &event);
        },
        QStringLiteral("popup:") + name, nullptr);
}

std::optional<QRect> MenuWalker::DropDownRect(const QString &buttonCaption) const
{
    for (const auto &[caption, rect] : dropDowns_)
        if (caption == buttonCaption)
            return rect;
    return std::nullopt;
}

std::optional<QRect> MenuWalker::ButtonRect(const QString &buttonCaption) const
{
    QWidget *b = toolButton(buttonCaption);
    if (!b)
        return std::nullopt;
    // Screen coordinates, like the menu geometry kept by WalkDropDown, so the two rectangles can
    // be compared.
    return QRect(b->mapToGlobal(QPoint(0, 0)), b->size());
}

QList<Found> MenuWalker::Find(const QString &caption) const
{
    QList<Found> out;
    for (const Found &f : found_)
        if (f.caption == caption)
            out.append(f);
    return out;
}

QAction *MenuWalker::EnabledAction(const QString &caption, const QString &where) const
{
    // The place is matched by its beginning, so "menu:" accepts any menu of the bar, whereas Check
    // wants the exact place.
    for (const Found &f : found_)
        if (f.caption == caption && f.where.startsWith(where) && f.enabled && f.action)
            return f.action;
    return nullptr;
}

QStringList MenuWalker::Check(const std::vector<Expect> &table) const
{
    QStringList problems;
    for (const Expect &e : table) {
        const Found *hit = nullptr;
        QStringList elsewhere;
        for (const Found &f : found_) {
            if (f.caption != e.caption)
                continue;
            if (f.where == e.where) {
                hit = &f;
                break;
            }
            elsewhere << f.where;
        }
        // A caption found only in other places is reported with them, as in "is not in menu:File
        // (found in: menu:Edit)".
        if (!hit) {
            problems << QStringLiteral("「%1」 is not in %2%3")
                            .arg(e.caption, e.where,
                                 elsewhere.isEmpty() ? QStringLiteral(" (nowhere)")
                                                     : QStringLiteral(" (found in: ") + elsewhere.join(QStringLiteral(", ")) + QLatin1Char(')'));
            continue;
        }
        // An expectation without an enabled value checks only that the entry is there.
        if (e.enabled && hit->enabled != *e.enabled)
            problems << QStringLiteral("「%1」 in %2 is %3").arg(e.caption, e.where,
                                                                hit->enabled ? QStringLiteral("enabled")
                                                                             : QStringLiteral("disabled"));
    }
    return problems;
}

bool Choose(QWidget &window, const QString &where, const QString &caption)
{
    MenuWalker walker(window);
    const QString dropDown = QStringLiteral("toolbar:");
    // "toolbar:Print" walks the drop-down of the button "Print"; anything that is not a tool bar
    // place is looked for in the menu bar.
    const bool walked = where == u"toolbar"              ? walker.WalkToolBar()
                        : where.startsWith(dropDown) ? walker.WalkDropDown(where.mid(dropDown.size()))
                                                     : walker.WalkMenuBar();
    if (!walked)
        return false;
    QApplication::setActiveWindow(&window);
    for (const Found &f : walker.Find(caption))
        if (f.where == where && f.enabled && f.action) {
            // The action is triggered directly, since the walk has already closed its menu.
            // Disabled entries with the same caption are passed over, and the first enabled one
            // ends the search.
            f.action->trigger();
            return true;
        }
    return false;
}

}  // namespace menuwalk
