#include "platform/ui/message_box.h"

#include "platform/prompt/busy_notice.h"
#include "platform/ui/please_wait.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace {

using namespace MessageBox;

// A box that a letter typed on into the window below cannot answer: the
// bare mnemonic letters ("y" for "はい(&Y)") do nothing here. Alt with the
// letter, Enter or Space on the focused button, Tab, Escape and the mouse
// answer as usual.
class QuestionBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const bool bare = !(event->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier));
        const QString text = event->text();
        if (bare && !text.isEmpty() && text.at(0).isPrint() && event->key() != Qt::Key_Space) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
};

}  // namespace

namespace ui {

MessageBox::Result ShowBox(const MessageBox::Request &req, QWidget *parent)
{
    using namespace MessageBox;
    QuestionBox box(parent);
    box.setText(req.text);
    if (!req.detail.isEmpty())
        box.setDetailedText(req.detail);
    box.setWindowTitle(req.caption.isEmpty() ? QApplication::applicationName() : req.caption);
    switch (req.icon) {
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case Icon::None:
        break;
    }
    struct B {
        Result r;
        const char16_t *text;
        QMessageBox::ButtonRole role;
    };
    std::vector<B> buttons;
    switch (req.buttons) {
    case Buttons::Ok:
        buttons = {{Result::Ok, u"OK", QMessageBox::AcceptRole}};
        break;
    case Buttons::OkCancel:
        buttons = {{Result::Ok, u"OK", QMessageBox::AcceptRole}, {Result::Cancel, u"キャンセル", QMessageBox::RejectRole}};
        break;
    case Buttons::YesNo:
        buttons = {{Result::Yes, u"はい(&Y)", QMessageBox::YesRole}, {Result::No, u"いいえ(&N)", QMessageBox::NoRole}};
        break;
    case Buttons::YesNoCancel:
        buttons = {{Result::Yes, u"はい(&Y)", QMessageBox::YesRole},
                   {Result::No, u"いいえ(&N)", QMessageBox::NoRole},
                   {Result::Cancel, u"キャンセル", QMessageBox::RejectRole}};
        break;
    }
    std::vector<std::pair<QPushButton *, Result>> made;
    for (const B &b : buttons) {
        QPushButton *pb = box.addButton(QString::fromUtf16(b.text), b.role);
        made.emplace_back(pb, b.r);
        if (b.r == req.defaultButton)
            box.setDefaultButton(pb);
    }
    box.exec();
    for (auto &[pb, r] : made)
        if (box.clickedButton() == pb)
            return r;
    // Closed by the window frame or Escape: the "no" side.
    return req.buttons == Buttons::Ok ? Result::Ok
         : req.buttons == Buttons::YesNo ? Result::No
                                         : Result::Cancel;
}

namespace {
// A window with a frame the user works in (not the please-wait panel).
bool framed(const QWidget *w)
{
    return w && w->isVisible() && !(w->windowFlags() & Qt::FramelessWindowHint) &&
           (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog);
}
// `w` or a window it owns, at any depth, is `top`.
bool owns(const QWidget *w, const QWidget *top)
{
    for (const QWidget *t = top; t; t = t->parentWidget() ? t->parentWidget()->window() : nullptr)
        if (t == w)
            return true;
    return false;
}
}  // namespace

QWidget *BoxOwner(QWidget *named)
{
    QWidget *window = named ? named->window() : nullptr;
    QWidget *modal = QApplication::activeModalWidget();
    if (framed(modal) && (!window || !owns(modal, window)))
        return modal;  // the named window is blocked below it
    QWidget *active = QApplication::activeWindow();
    if (framed(active) && (!window || (window != active && owns(window, active))))
        return active;
    return named ? named : (framed(modal) ? modal : nullptr);
}

void InstallPrompts()
{
    MessageBox::setOwnerRule(&BoxOwner);
    MessageBox::setPresenter(&ShowBox);
    prompt::BusyNotice::setPresenter([](const QString &text, QWidget *owner) -> std::function<void()> {
        auto *panel = new TF_close(owner);
        panel->Label1->setText(text);
        panel->ShowNow();
        QPointer<TF_close> guard(panel);
        return [guard] {
            if (guard) {
                guard->close();
                delete guard.data();
            }
        };
    });
}

}  // namespace ui
