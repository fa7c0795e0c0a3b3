#include "app/frame/main_frame.h"

#include "app/settings/main_settings.h"
#include "platform/ui/message_box.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

struct Openers {
    QHash<QString, TMainFrame::ChildFactory> children;
    QHash<QString, TMainFrame::DialogRunner> dialogs;
    QHash<QString, TMainFrame::WindowFactory> windows;
};

Openers &openers()
{
    static Openers o;
    return o;
}

const QString kNoRight = QStringLiteral("実行する権限がありません。");

}  // namespace

TMainFrame *F_main = nullptr;

// ---------------------------------------------------------------- openers

namespace {

// An empty opener takes the form's opener away.
template <class F>
void setOpener(QHash<QString, F> &table, const QString &formName, F opener)
{
    if (opener)
        table.insert(formName, std::move(opener));
    else
        table.remove(formName);
}

}  // namespace

void TMainFrame::RegisterChildWindow(const QString &formName, ChildFactory factory)
{
    setOpener(openers().children, formName, std::move(factory));
    // The action of a window that arrives while the program runs becomes
    // usable (as far as the rights of the run allow).
    if (F_main)
        F_main->UpdateWorkActions();
}

void TMainFrame::RegisterDialog(const QString &formName, DialogRunner runner)
{
    setOpener(openers().dialogs, formName, std::move(runner));
}

void TMainFrame::RegisterWindow(const QString &formName, WindowFactory factory)
{
    setOpener(openers().windows, formName, std::move(factory));
}

bool TMainFrame::HasOpener(const QString &formName)
{
    const Openers &o = openers();
    return o.children.contains(formName) || o.dialogs.contains(formName) ||
           o.windows.contains(formName);
}

TMainFrame::Registered TMainFrame::RegisteredForms()
{
    const Openers &o = openers();
    Registered r{o.children.keys(), o.dialogs.keys(), o.windows.keys()};
    r.children.sort();
    r.dialogs.sort();
    r.windows.sort();
    return r;
}

bool TMainFrame::OpenForm(const QString &formName)
{
    const Openers &o = openers();
    if (o.children.contains(formName)) {
        QAction *action = childForms_.key(formName);
        if (!action)
            return false;
        OpenChild(action, formName);
        return ChildWindow(formName) != nullptr;
    }
    if (o.dialogs.contains(formName))
        return RunDialog(formName);
    if (o.windows.contains(formName))
        return ShowWindow(formName);
    return false;
}

QWidget *TMainFrame::ChildWindow(const QString &formName) const
{
    const QPointer<QMdiSubWindow> sub = children_.value(formName);
    return sub ? sub->widget() : nullptr;
}

QWidget *TMainFrame::OpenWindow(const QString &formName) const
{
    return windows_.value(formName).data();
}

TMainFrame::TMainFrame(const QStringList &args, QWidget *parent)
    : QMainWindow(parent), args_(args)
{
    F_main = this;
}

TMainFrame::~TMainFrame()
{
    if (F_main == this)
        F_main = nullptr;
}

// ---------------------------------------------------------------- actions and rights

QAction *TMainFrame::makeAction(QAction *&slot, const QString &name, const QString &caption,
                             const QString &hint, bool work)
{
    slot = new QAction(caption, this);
    slot->setObjectName(name);
    if (!hint.isEmpty()) {
        slot->setToolTip(hint);
        slot->setStatusTip(hint);
    }
    if (work) {
        slot->setEnabled(false);  // usable only after the first activation
        work_ << slot;
    }
    return slot;
}

QList<QAction *> TMainFrame::WorkActions() const
{
    return work_;
}

QAction *TMainFrame::ActionByName(const QString &name) const
{
    return findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

bool TMainFrame::HasRight(QAction *action) const
{
    return action && (granted_.contains(action) || !work_.contains(action));
}

void TMainFrame::UpdateWorkActions()
{
    for (QAction *a : std::as_const(work_)) {
        const auto form = childForms_.constFind(a);
        const bool windowThere = form == childForms_.cend() || openers().children.contains(*form);
        a->setEnabled(granted_.contains(a) && windowThere && !opening_.contains(a));
    }
}

bool TMainFrame::CheckRight(QAction *action)
{
    if (HasRight(action))
        return true;
    MessageBox::warning(kNoRight, this);
    return false;
}

// ---------------------------------------------------------------- opening

void TMainFrame::OpenChild(QAction *action, const QString &formName)
{
    // The action rests while its window is being made.
    opening_.insert(action);
    UpdateWorkActions();
    struct Reenable {
        TMainFrame *w;
        QAction *a;
        ~Reenable()
        {
            w->opening_.remove(a);
            w->UpdateWorkActions();
        }
    } reenable{this, action};

    QMdiSubWindow *sub = children_.value(formName);
    if (!sub) {
        const auto factory = openers().children.value(formName);
        if (!factory)
            return;  // its action is disabled until the window is registered
        A_CHILD_COUNT->trigger();
        QWidget *w = factory(*this);
        if (!w)
            return;
        sub = MdiArea->addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setWindowTitle(w->windowTitle());
        sub->setWindowIcon(action->icon());
        children_.insert(formName, sub);
        repaint();
        if (FIRST_CHILD)
            sub->showMaximized();
        else
            sub->show();
    } else {
        repaint();
        sub->show();
    }
    MdiArea->setActiveSubWindow(sub);
}

bool TMainFrame::RunDialog(const QString &formName)
{
    const auto runner = openers().dialogs.value(formName);
    if (!runner)
        return false;
    // The keys go back where the user was when the dialog closes (a backup
    // window closes itself when its work is done).
    const QPointer<QWidget> was = QApplication::focusWidget();
    const bool result = runner(*this);
    if (was && was->isVisible() && was->isEnabled() && !QApplication::activeModalWidget()) {
        QWidget *now = QApplication::focusWidget();
        if (!now || now == was->window()) {
            was->window()->activateWindow();
            was->setFocus(Qt::OtherFocusReason);
        }
    }
    return result;
}

bool TMainFrame::ShowWindow(const QString &name)
{
    QPointer<QWidget> w = windows_.value(name);
    if (!w) {
        const auto factory = openers().windows.value(name);
        if (!factory)
            return false;
        w = factory(*this);
        if (!w)
            return false;
        w->setAttribute(Qt::WA_DeleteOnClose);
        windows_.insert(name, w);
    }
    w->show();
    w->raise();
    w->activateWindow();
    return true;
}

QString TMainFrame::ManualFile()
{
    return settings::ProgramFolder() + QStringLiteral("manual.pdf");
}

