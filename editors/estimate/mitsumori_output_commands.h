#pragma once
// The estimate editor's outputs: "印刷" (A_PRINT, F11) shows the estimate in
// the template of its report format in the preview; "Excelファイル"
// (A_EXCEL, F9), "PDFファイル" (A_EXCEL_TO_PDF, Shift+F9) and the text
// export run the sequence every line editor shares
// (editors/window/output_commands.h) with the estimate's profile: the
// format list and the workbook of "見積書", the folders "Mitsumori_XlsPath"
// and "Mitsumori_PDFPath", the tax-rate question only when the tax is
// printed.

#include "app/print/ap_m.h"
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

    // True when the output was made (preview shown, book or PDF written).
    bool A_PRINTExecute();

    bool HIDE_CHILD_EXIST_CHK() const override;

    // The preview of the print; by default the program's preview window.
    static inline PreviewFactory MakePreview;

protected:
    bool DocumentReady() const override;
    bool ExportReady() const override;
    bool LockedFor(const char *flag) override;
    void PostAll() override;
    void Recalc() override;
    bool Changed() const override;
    ds::ClientDataSet &Header() const override;
    tree::NodeId FocusedNode() const override;
    void ShowNode(tree::NodeId node) override;
    void WriteBook(TF_xls_m &job) override;
    bool WriteText(const QString &path, const QString &encoding) override;

private:
    TF_mitsumori_sub &win_;
};

}  // namespace mitsumori
