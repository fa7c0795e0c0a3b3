#include "editors/document/save_report.h"

#include "editors/document/open_document.h"
#include "editors/document/prompts.h"

namespace doc {

void ReportSaveFailure(IPrompts &prompts, const QString &errorText, const QString &exportOffer,
                       const std::function<void()> &onExport)
{
    PromptRequest r;
    r.icon = PromptIcon::Error;
    r.text = TOpenDocument::SaveErrorText;
    // The program's own reason (a Japanese sentence: locked, being saved or
    // changed elsewhere, with what to do) is part of the message the user
    // reads at once; only the engine's text (English, often many lines)
    // stays behind the details, as the editor window reports it.
    if (!errorText.isEmpty() && errorText.front().unicode() >= 0x80)
        r.text += QStringLiteral("\r\n\r\n") + errorText;
    else
        r.detail = errorText;
    prompts.Show(r);
    if (prompts.yes(exportOffer) && onExport)
        onExport();
}

}  // namespace doc
