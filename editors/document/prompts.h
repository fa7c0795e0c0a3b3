#pragma once
// Every question and message of the document core goes through an IPrompts:
// a window gives its document one that shows its boxes over the window; a
// document without one uses DefaultPrompts(), which hands each request to
// the program's message boxes (platform/prompt).

#include "platform/prompt/message_box.h"

#include <QString>

namespace doc {

using PromptIcon = MessageBox::Icon;
using PromptButtons = MessageBox::Buttons;
using PromptReply = MessageBox::Result;
using PromptRequest = MessageBox::Request;

class IPrompts {
public:
    virtual ~IPrompts() = default;
    // Shows one request and returns the button pressed.
    virtual PromptReply Show(const PromptRequest &r) = 0;

    void error(const QString &text) { tell(PromptIcon::Error, text); }
    void warning(const QString &text) { tell(PromptIcon::Warning, text); }
    void information(const QString &text) { tell(PromptIcon::Information, text); }
    // A question with its buttons and its focused button.
    PromptReply ask(const QString &text, PromptButtons buttons, PromptReply focused,
                    PromptIcon icon = PromptIcon::Question)
    {
        PromptRequest r;
        r.icon = icon;
        r.text = text;
        r.buttons = buttons;
        r.defaultButton = focused;
        return Show(r);
    }
    // Yes/No question; true only for Yes.
    bool yes(const QString &text, PromptReply focused = PromptReply::Yes, PromptIcon icon = PromptIcon::Question)
    {
        return ask(text, PromptButtons::YesNo, focused, icon) == PromptReply::Yes;
    }

private:
    void tell(PromptIcon icon, const QString &text)
    {
        PromptRequest r;
        r.icon = icon;
        r.text = text;
        Show(r);
    }
};

// The prompts of an editor window: each box over the window.
class WindowPrompts : public IPrompts {
public:
    explicit WindowPrompts(QWidget &w) : w_(w) {}
    PromptReply Show(const PromptRequest &r) override { return MessageBox::show(r, &w_); }

private:
    QWidget &w_;
};

// The prompts of a document no window gave any.
IPrompts &DefaultPrompts();

}  // namespace doc
