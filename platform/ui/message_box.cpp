#include "platform/ui/message_box.h"

#include "platform/prompt/busy_notice.h"
#include "platform/ui/please_wait.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace {

using namespace MessageBox;

Result showBox(const Request &req, QWidget *parent)
{
    QMessageBox box(parent);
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

}  // namespace

namespace ui {

void InstallPrompts()
{
    MessageBox::setPresenter(&showBox);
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
