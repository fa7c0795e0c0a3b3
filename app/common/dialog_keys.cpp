/*
 * Turns Enter, Down and Up into movement between a dialog's controls, lets Escape close a dialog
 * from its fields, and creates the function-key actions of record dialogs. InstallDialogKeys puts
 * a filter on the application, which either acts on a key press and consumes it or lets it through
 * to the control. CloseOnEscape instead puts a filter on the individual fields that exist when it
 * is called. Both filters are children of their dialog and go away with it.
 */
#include "app/common/dialog_keys.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QWidget>

namespace MainHelpers {
namespace {

class DialogKeyFilter : public QObject {
public:
    DialogKeyFilter(QWidget *dialog, EnterKey enter) : QObject(dialog), dialog_(dialog), enter_(enter) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *w = qobject_cast<QWidget *>(watched);
        // The dialog is not its own ancestor, so a key sent to the dialog itself passes through
        // too.
        if (!w || !dialog_ || !dialog_->isAncestorOf(w) || w->window() != dialog_)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // Enter on the numeric keypad carries KeypadModifier; without the mask it would count as a
        // modified key and be ignored here.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (mods != Qt::NoModifier)
            return false;  // Alt+Down and friends belong to the control
        if (droppedDown(w))
            return false;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // For a prompt, Enter outside a button is left to QDialog, which presses its default
            // button itself.
            if (enter_ == EnterKey::DefaultButton && !isButton(w))
                return false;
            // The parent is tested as well because the text area of these editors is a child
            // widget, the viewport.
            if (qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w) ||
                qobject_cast<QTextEdit *>(w->parentWidget()) ||
                qobject_cast<QPlainTextEdit *>(w->parentWidget()))
                return false;  // a new line in a memo
            if (isButton(w)) {
                // Enter presses the focused button, whatever its kind.
                if (w->isEnabled())
                    static_cast<QAbstractButton *>(w)->click();
                // The key is consumed even when the button is disabled, so Enter there never falls
                // through to another button.
                return true;
            }
            // Without a usable default button the choice is treated like any other field and Enter
            // moves on.
            if (enter_ == EnterKey::NextControlChoiceConfirms && isChoice(w)) {
                if (QPushButton *ok = defaultButton()) {
                    ok->click();
                    return true;
                }
            }
            // With the focus order edit, label, OK, Enter in the edit clicks the default button,
            // as the label takes no Tab focus. If there is no usable default button, the focus
            // moves to the next control instead.
            if (enter_ != EnterKey::DefaultButton && isLastField(w)) {
                // On the last field Enter confirms: the default button.
                if (QPushButton *ok = defaultButton()) {
                    ok->click();
                    return true;
                }
            }
            move(w, true);
            return true;
        case Qt::Key_Down:
            // These controls use the arrows themselves, to move the cursor or change the
            // selection. Elsewhere Down only moves: on the last field it goes to the button and
            // does not press it.
            if (isMultiLine(w) || qobject_cast<QComboBox *>(w) ||
                qobject_cast<QAbstractItemView *>(w))
                return false;
            move(w, true);
            return true;
        case Qt::Key_Up:
            if (isMultiLine(w) || qobject_cast<QComboBox *>(w) ||
                qobject_cast<QAbstractItemView *>(w))
                return false;
            move(w, false);
            return true;
        default:
            return false;
        }
    }

private:
    static void move(QWidget *w, bool next)
    {
        // A synthetic Tab lets the control apply its own Tab handling. It passes through this same
        // filter again without looping: Tab matches no case, and Backtab is turned away for its
        // Shift modifier.
        QKeyEvent tab(QEvent::KeyPress, next ? Qt::Key_Tab : Qt::Key_Backtab,
                      next ? Qt::NoModifier : Qt::ShiftModifier);
        QApplication::sendEvent(w, &tab);
    }
    // The control Tab goes to from `w` is a button, or the first control
    // again: `w` is the dialog's last field.
    bool isLastField(QWidget *w) const
    {
        // The focus chain is a ring that also holds labels, hidden widgets and the dialog itself,
        // so the walk ends at the dialog or back at `w`.
        for (QWidget *n = w->nextInFocusChain(); n && n != w; n = n->nextInFocusChain()) {
            if (n == dialog_)
                return true;  // round to the start
            // Passes over whatever Tab would not stop at; the first real stop after these decides
            // the answer.
            if (n->window() != dialog_ || !n->isEnabled() || !n->isVisibleTo(dialog_) ||
                !(n->focusPolicy() & Qt::TabFocus) || n->focusProxy())
                continue;
            return isButton(n);
        }
        return true;
    }
    // Returns null when no default button is enabled and visible; callers then fall back to moving
    // the focus. The window test leaves out buttons of dialogs nested below this one.
    QPushButton *defaultButton() const
    {
        for (QPushButton *b : dialog_->findChildren<QPushButton *>())
            if (b->isDefault() && b->isEnabled() && b->isVisibleTo(dialog_) && b->window() == dialog_)
                return b;
        return nullptr;
    }
    // Check boxes and radio buttons are QAbstractButtons too, but count as fields here, so Enter
    // does not toggle them.
    static bool isButton(QWidget *w) { return w->inherits("QAbstractButton") && !w->inherits("QCheckBox") && !w->inherits("QRadioButton"); }
    static bool isChoice(QWidget *w) { return w->inherits("QCheckBox") || w->inherits("QRadioButton"); }
    static bool isMultiLine(QWidget *w)
    {
        return qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w) ||
               qobject_cast<QTextEdit *>(w->parentWidget()) ||
               qobject_cast<QPlainTextEdit *>(w->parentWidget());
    }
    // An open popup anywhere in the program, a menu included, also suspends the key rules.
    static bool droppedDown(QWidget *w)
    {
        // A combo's list is a popup of its own; while it shows, keys go there.
        return QApplication::activePopupWidget() != nullptr ||
               (qobject_cast<QComboBox *>(w) && qobject_cast<QComboBox *>(w)->view()->isVisible());
    }

    QPointer<QWidget> dialog_;
    EnterKey enter_;
};

class EscapeCloses : public QObject {
public:
    explicit EscapeCloses(QDialog *dialog) : QObject(dialog), dialog_(dialog) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !dialog_)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Escape || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto *combo = qobject_cast<QComboBox *>(watched);
        if (combo && combo->view()->isVisible())
            return false;  // Escape closes the dropped-down list first
        // Consuming the key keeps it from the filters installed earlier and from the field itself.
        dialog_->reject();
        return true;
    }

private:
    QPointer<QDialog> dialog_;
};

}  // namespace

void CloseOnEscape(QDialog *dialog)
{
    // One filter serves all the fields. Fields created after this call are not covered, unlike
    // with InstallDialogKeys.
    auto *filter = new EscapeCloses(dialog);
    // Installed after the bindings' filters, so it sees the key before them.
    for (QWidget *w : dialog->findChildren<QWidget *>())
        if (w->inherits("QLineEdit") || w->inherits("QComboBox") || w->inherits("QAbstractSpinBox"))
            w->installEventFilter(filter);
}

void InstallDialogKeys(QWidget *dialog, EnterKey enter)
{
    // Application-wide, so the dialog sees every control's keys first, also
    // of controls added later; it acts only on keys of its own window.
    qApp->installEventFilter(new DialogKeyFilter(dialog, enter));
}

// The actions come back unconnected, so the caller links them to its own slots. A_LIST stays null
// unless withList is set.
RecordActions AddRecordActions(QWidget *dialog, bool withList)
{
    auto make = [dialog](const QString &name, const QString &caption, Qt::Key key) {
        auto *a = new QAction(caption, dialog);
        a->setObjectName(name);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        // A shortcut works only once its action belongs to a widget; being the dialog's child is
        // not enough.
        dialog->addAction(a);
        return a;
    };
    RecordActions r;
    r.A_COMMIT = make(QStringLiteral("A_COMMIT"), QStringLiteral("登録"), Qt::Key_F11);
    r.A_CANCEL = make(QStringLiteral("A_CANCEL"), QStringLiteral("中止"), Qt::Key_F12);
    if (withList)
        r.A_LIST = make(QStringLiteral("A_LIST"), QStringLiteral("一覧"), Qt::Key_F4);
    return r;
}

}  // namespace MainHelpers
