#pragma once
// The estimate editor's outputs: "印刷" (A_PRINT, F11) shows the estimate in
// the template of its report format in the preview, "Excelファイル" (A_EXCEL,
// F9) writes it as a workbook and opens it, "PDFファイル" (A_EXCEL_TO_PDF,
// Shift+F9) writes it as a PDF and opens it. All three first refuse on a
// locked estimate when the lock settings forbid the output, post the pending
// edits, recalculate when the settings ask for it, ask about tax-inclusive
// prices and an unexpected tax rate, make sure a format is chosen, its
// template exists and, for a format that prints only hidden levels, that a
// hidden level exists; then they offer to save. The workbook and PDF
// commands remember their folder under "Mitsumori_XlsPath" and
// "Mitsumori_PDFPath".

#include "app/print/ap_m.h"
#include "editors/window/output_steps.h"
#include "data/rules/estimate/mitsumori_editor.h"
#include "platform/dataset/money.h"
#include "platform/office/office.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <functional>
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
// The name an output proposes: "<format> No<number><suffix>" when
// SAVE_FILE_NAME is "No", else "<format> <project name><suffix>";
// characters no file name may hold are dropped.
QString ProposedFileName(const QString &saveFileName, const QString &formatName, const QString &mNo,
                         const QString &kojiName, const QString &suffix);
using window::MissingTemplateText;
// Whether some line lies under a heading marked "○" (its children hidden).
bool HiddenLevelExists(const TMitsumoriTree &tree);

// ---- The commands ----

class TMitsumoriOutputCommands : public QObject {
    Q_OBJECT
public:
    // Made by the window after its action set: connects the three actions.
    explicit TMitsumoriOutputCommands(TF_mitsumori_sub &w);

    // True when the output was made (preview shown, book or PDF written).
    bool A_PRINTExecute();
    bool A_EXCELExecute();
    bool A_EXCEL_TO_PDFExecute();

    // The shared checks; true: go on.
    // Tax-inclusive prices (when TANKA_KUBUN_CHECK_FLG is "True"): asks,
    // No focused.
    bool TANKA_KUBUN_CHECK();
    // An unexpected tax rate (TaxRateQuestion): asks, No focused.
    bool TAX_RITSU_CHECK();
    // The template of the current format row exists; when it does not, says
    // so and offers the format editor (EditFormat): true only when the
    // editor saved the format.
    bool TEMPLATE_EXIST_CHK();
    // Some line lies under a heading marked "○".
    bool HIDE_CHILD_EXIST_CHK() const;

    static const QString TankaKubunQuestionText;
    static const QString NoHiddenLevelText;
    static const QString SaveQuestionText;
    static const QString NoFormatText;
    // "<made>を作成しました。" and the file's path.
    static QString WrittenText(const QString &made, const QString &path);

    // The format editor of a format id (modal); true when it saved the
    // format. None installed: a missing template stops the output.
    static inline std::function<bool(QWidget *owner, const QString &formatId)> EditFormat;
    // Opens a written workbook or PDF (false: it could not be opened); by
    // default the desktop's handler.
    static inline std::function<bool(const QString &)> OpenFile;
    // The preview of the print; by default the program's preview window.
    static inline PreviewFactory MakePreview;
    // The office program and time limit of the print and the PDF.
    static inline office::PdfOptions PdfOptions;

private:
    // The preparation the three outputs share, up to the save question.
    // False when an output must not go on.
    bool prepare(const char *lockFlag);
    bool chooseFormat();
    QString proposedName(const QString &suffix) const;
    // Opens a written file through the desktop and says where it went (and,
    // when it could not be opened, why); `made` names the kind of file.
    void openFile(const QString &path, const QString &made);

    TF_mitsumori_sub &w_;
    bool running_ = false;  // an output is under way (the PDF keeps the window live)
};

}  // namespace mitsumori
