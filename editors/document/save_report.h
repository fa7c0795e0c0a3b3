#pragma once
// What every document says when its commit failed: "登録エラーが発生しました。"
// with the reason, then the offer of the text export.

#include <QString>

#include <functional>

namespace doc {

class IPrompts;

// Shows SaveErrorText with the reason `errorText` under it (the engine's
// own text goes to the detail instead), then asks `exportOffer`;
// `onExport` runs on Yes.
void ReportSaveFailure(IPrompts &prompts, const QString &errorText, const QString &exportOffer,
                       const std::function<void()> &onExport);

}  // namespace doc
