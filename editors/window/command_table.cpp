#include "editors/window/command_table.h"

#include <QAbstractScrollArea>
#include <QBoxLayout>
#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

namespace window {

namespace {

const QLatin1String kMenu("menu:");
const QLatin1String kPopup("popup:");
const QLatin1String kToolBar("toolbar");

// A tool button with a caption of its own stands for the action through a
// stand-in that follows the action's state and runs it.
QAction *standIn(QAction *action, const QString &caption, QObject *parent)
{
    auto *proxy = new QAction(caption, parent);
    proxy->setIconText(caption);  // the button shows the caption with its mnemonic
    proxy->setObjectName(action->objectName() + QStringLiteral("_TB"));
    auto follow = [proxy, action] {
        proxy->setEnabled(action->isEnabled());
        proxy->setVisible(action->isVisible());
        proxy->setCheckable(action->isCheckable());
        proxy->setChecked(action->isChecked());
        proxy->setToolTip(action->toolTip());
        proxy->setIcon(action->icon());
    };
    follow();
    QObject::connect(action, &QAction::changed, proxy, follow);
    QObject::connect(action, &QAction::toggled, proxy, follow);
    QObject::connect(proxy, &QAction::triggered, action, [action] {
        if (action->isEnabled())
            action->trigger();
    });
    return proxy;
}

}  // namespace

CommandBars BuildCommands(QWidget &window, const CommandTable &table, const ActionFinder &find)
{
    CommandBars bars;
    QHash<QString, QMenu *> menus;  // by full path ("menu:ファイル(&F)/PC")

    // The menu at `path`, made with its parents as needed.
    std::function<QMenu *(const QString &)> menuAt = [&](const QString &path) -> QMenu * {
        if (QMenu *m = menus.value(path))
            return m;
        const bool isMenu = path.startsWith(kMenu);
        const QString rest = path.mid(isMenu ? kMenu.size() : kPopup.size());
        const qsizetype slash = rest.lastIndexOf(u'/');
        QMenu *m = nullptr;
        if (slash < 0) {
            if (isMenu) {
                if (!bars.menuBar) {
                    bars.menuBar = new QMenuBar(&window);
                    bars.menuBar->setObjectName(QStringLiteral("MainMenu"));
                }
                m = bars.menuBar->addMenu(rest);
            } else {
                m = new QMenu(&window);
                m->setObjectName(rest);
                bars.popups.insert(rest, m);
            }
        } else {
            QMenu *parent = menuAt(path.left(path.size() - (rest.size() - slash)));
            m = parent->addMenu(rest.mid(slash + 1));
        }
        menus.insert(path, m);
        return m;
    };

    for (const CommandEntry &e : table) {
        const QString where = QString::fromUtf8(e.where);
        const bool separator = qstrcmp(e.action, "-") == 0;
        QAction *action = separator ? nullptr : find(QString::fromLatin1(e.action));
        if (!separator && !action)
            continue;
        if (where == kToolBar) {
            if (!bars.toolBar) {
                bars.toolBar = new QToolBar(&window);
                bars.toolBar->setObjectName(QStringLiteral("ToolBar1"));
                bars.toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
                bars.toolBar->setMovable(false);
                bars.toolBar->setFloatable(false);
            }
            if (separator) {
                bars.toolBar->addSeparator();
                continue;
            }
            QAction *shown = e.caption ? standIn(action, QString::fromUtf8(e.caption), bars.toolBar) : action;
            bars.toolBar->addAction(shown);
            if (e.object)
                if (QWidget *button = bars.toolBar->widgetForAction(shown))
                    button->setObjectName(QString::fromLatin1(e.object));
            continue;
        }
        if (!where.startsWith(kMenu) && !where.startsWith(kPopup))
            continue;
        QMenu *m = menuAt(where);
        if (separator)
            m->addSeparator();
        else
            m->addAction(action);
    }
    return bars;
}

void DropDownUnder(QMenu &menu, QWidget *button)
{
    const QPoint at = button && button->isVisible() ? button->mapToGlobal(QPoint(0, button->height()))
                                                    : QCursor::pos();
    menu.popup(at);
}

void AttachPopup(QWidget &target, QMenu &menu, std::function<void()> before)
{
    target.setContextMenuPolicy(Qt::CustomContextMenu);
    auto *area = qobject_cast<QAbstractScrollArea *>(&target);
    QObject::connect(&target, &QWidget::customContextMenuRequested, &menu,
                     [&target, &menu, area, before = std::move(before)](const QPoint &pos) {
                         if (before)
                             before();
                         // A scroll area reports the place in its viewport.
                         const QWidget *from = area ? area->viewport() : &target;
                         menu.popup(from->mapToGlobal(pos));
                     });
}

QHash<QString, QAction *> MakeActions(QWidget &window, const ActionSet &specs)
{
    QHash<QString, QAction *> actions;
    for (QAction *a : window.actions())
        if (!a->objectName().isEmpty())
            actions.insert(a->objectName(), a);
    for (const ActionSpec &spec : specs) {
        const QString name = QString::fromLatin1(spec.name);
        QAction *a = actions.value(name);
        if (!a) {
            a = new QAction(QString::fromUtf8(spec.caption), &window);
            a->setObjectName(name);
            window.addAction(a);
            actions.insert(name, a);
        } else if (a->text().isEmpty()) {
            a->setText(QString::fromUtf8(spec.caption));
        }
        if (*spec.hint)
            a->setToolTip(QString::fromUtf8(spec.hint));
        if (*spec.key) {
            a->setShortcut(QKeySequence(QString::fromLatin1(spec.key)));
            a->setShortcutContext(Qt::WindowShortcut);
        }
    }
    return actions;
}

void SetEditKeys(const QHash<QString, QAction *> &actions, const ActionSet &specs, bool on)
{
    for (const ActionSpec &spec : specs)
        if (spec.editKey)
            if (QAction *a = actions.value(QString::fromLatin1(spec.name)))
                a->setShortcut(on ? QKeySequence(QString::fromLatin1(spec.key)) : QKeySequence());
}

void DisableLater(const QHash<QString, QAction *> &actions, const ActionSet &specs)
{
    for (const ActionSpec &spec : specs)
        if (spec.later)
            if (QAction *a = actions.value(QString::fromLatin1(spec.name)))
                a->setEnabled(false);
}

const ActionSpec *FindSpec(const ActionSet &specs, const QString &name)
{
    for (const ActionSpec &s : specs)
        if (name == QLatin1String(s.name))
            return &s;
    return nullptr;
}

void PlaceBars(QWidget &window, const CommandBars &bars, QWidget *stretch)
{
    auto *box = qobject_cast<QBoxLayout *>(window.layout());
    if (!box)
        return;
    if (bars.menuBar)
        box->setMenuBar(bars.menuBar);
    if (bars.toolBar) {
        box->insertWidget(0, bars.toolBar);
        const QMargins m = box->contentsMargins();
        window.setMinimumWidth(
            std::max(window.minimumWidth(), bars.toolBar->sizeHint().width() + m.left() + m.right()));
    }
    if (stretch)
        box->setStretchFactor(stretch, 1);
}

}  // namespace window
