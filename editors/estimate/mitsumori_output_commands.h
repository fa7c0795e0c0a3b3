#pragma once
// The estimate editor's outputs: "印刷" (A_PRINT, F11) shows the estimate in
// the template of its report format in the preview; "Excelファイル"
// (A_EXCEL, F9), "PDFファイル" (A_EXCEL_TO_PDF, Shift+F9), the text export
// and the import run the sequence every editor shares
// (editors/window/output_commands.h) with the estimate's profile: the
// format list, the print and the workbook of "見積書", the folders
// "Mitsumori_XlsPath" and "Mitsumori_PDFPath", the tax-rate question only
// when the tax is printed, the print copy written while the print runs.

#include "editors/window/output_commands.h"
#include "data/rules/estimate/mitsumori_editor.h"
#include "platform/dataset/money.h"

#include <QDate>
#include <QString>

#include <optional>

class TF_mitsumori_sub;

namespace mitsumori {

// ---- The decisions of the outputs, without a window ----

// What the tax-rate question looks at.
struct TaxRateFacts {
    QString TAX_PRINT;               // of the estimate
    bool statutoryCheck = true;      // HOUTEI_TAX_RITSU_CHECK_FLG is "True"
    std::optional<QDate> M_DATE;     // nothing when the estimate has no date
    Money TAX_RITSU;                 // of the estimate, percent
    Money companyRate;               // of the company record, percent
};
// The question to ask before an output, empty when the rate needs none:
// only when the tax is printed; with the statutory check a rate other than
// 10 % on an estimate dated 2019-10-01 or later, otherwise a rate other
// than the company's.
QString TaxRateQuestion(const TaxRateFacts &facts);
using window::ProposedFileName;
using window::MissingTemplateText;
// Whether some line lies under a heading marked "○" (its children hidden).
bool HiddenLevelExists(const TMitsumoriTree &tree);

// The estimate's profile of the shared outputs.
const window::OutputProfile &EstimateOutputProfile();

// ---- The commands ----

class TMitsumoriOutputCommands : public window::TOutputCommands {
    Q_OBJECT
public:
    // Made by the window after its action set: connects the three actions.
    explicit TMitsumoriOutputCommands(TF_mitsumori_sub &w);
};

}  // namespace mitsumori
