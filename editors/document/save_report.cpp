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
    r.detail = errorText;
    prompts.Show(r);
    if (prompts.yes(exportOffer) && onExport)
        onExport();
}

}  // namespace doc
