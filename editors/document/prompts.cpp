/*
 * Falls back to one shared, lazily built prompter whose boxes are shown without naming a window.
 */
#include "editors/document/prompts.h"

namespace doc {

namespace {

class BoxPrompts final : public IPrompts {
public:
    PromptReply Show(const PromptRequest &r) override { return MessageBox::show(r); }
};

}  // namespace

IPrompts &DefaultPrompts()
{
    static BoxPrompts prompts;
    return prompts;
}

}  // namespace doc
