/*
 * Fits the estimate to the output sequence that the editors share. The profile supplies the
 * estimate's format kind, field names, folders and the functions that print it or write its
 * workbook; the commands class passes that profile to its base and connects the actions. The
 * window's members at the end forward to these commands or to the shared folder store, and after a
 * text import they also refresh the window.
 */
#include "editors/estimate/mitsumori_output_commands.h"

#include "data/modules/report_formats.h"
#include "editors/document/document_core.h"
#include "editors/document/tax_checks.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "editors/estimate/mitsumori_actions.h"
#include "editors/estimate/mitsumori_grid_modes.h"
#include "editors/estimate/mitsumori_price_commands.h"
#include "output/print/document_prints.h"
#include "output/workbook/xls_m.h"
#include "platform/dataset/dataset.h"
#include "platform/ui/message_box.h"

#include <QAction>
#include <QLineEdit>

namespace mitsumori {

// ---- Decisions ----

QString TaxRateQuestion(const TaxRateFacts &f)
{
    // The estimate asks only when its tax is printed.
    doc::TaxRateFacts facts;
    facts.onlyWhenPrinted = true;
    // The other facts pass unchanged to the shared rule. An estimate without a date hands on an
    // empty optional, not some default day.
    facts.TAX_PRINT = f.TAX_PRINT;
    facts.statutoryCheck = f.statutoryCheck;
    facts.date = f.M_DATE;
    facts.TAX_RITSU = f.TAX_RITSU;
    facts.companyRate = f.companyRate;
    return doc::TaxRateQuestion(facts);
}

bool HiddenLevelExists(const TMitsumoriTree &tree) { return window::HiddenLevelExists(tree); }

const window::OutputProfile &EstimateOutputProfile()
{
    // Built on the first call and kept until the program ends, so the reference given to the base
    // class stays good for as long as a window's commands exist.
    static const window::OutputProfile profile = [] {
        window::OutputProfile p;
        p.call = report_formats::kEstimate;
        p.formatKind = report_formats::kEstimate;
        p.xlsFolder = QStringLiteral("Mitsumori_XlsPath");
        p.pdfFolder = QStringLiteral("Mitsumori_PDFPath");
        p.workName = QStringLiteral("mitsumori");
        p.dateField = "M_DATE";
        p.numberField = "M_NO";
        p.exportPrefix = QStringLiteral("見積No");
        // States the same rule as onlyWhenPrinted in TaxRateQuestion above; change the two
        // together.
        p.taxOnlyWhenPrinted = true;
        p.printCopy = true;
        // The shared sequence knows the document only as a TOpenDocument. The static_cast has no
        // run-time check, so this profile may be used only with a TMitsumoriDocument, which the
        // constructor below ensures by passing w.Document().
        p.print = [](TF_ap_m &job, doc::TOpenDocument &d) {
            tplprint::A_MITSUMORI(job, static_cast<TMitsumoriDocument &>(d));
        };
        p.writeBook = [](TF_xls_m &job, doc::TOpenDocument &d) {
            job.A_MITSUMORI(static_cast<TMitsumoriDocument &>(d));
        };
        window::SetLineTreeHooks<TMitsumoriDocument>(p);
        return p;
    }();
    return profile;
}

// ---- Commands ----

TMitsumoriOutputCommands::TMitsumoriOutputCommands(TF_mitsumori_sub &w)
    : window::TOutputCommands(w, w.Lookup(), w.Document(), EstimateOutputProfile())
{
    Connect(w.ACTIONS->Action(QStringLiteral("A_PRINT")), &TOutputCommands::A_PRINTExecute,
            "帳票の印刷プレビューを実行します。");
    Connect(w.ACTIONS->Action(QStringLiteral("A_EXCEL")), &TOutputCommands::A_EXCELExecute,
            "帳票のExcelファイルを作成します。");
    Connect(w.ACTIONS->Action(QStringLiteral("A_EXCEL_TO_PDF")), &TOutputCommands::A_EXCEL_TO_PDFExecute,
            "帳票のPDFファイルを作成します。");
}

}  // namespace mitsumori

// ---- The estimate window's file commands ----

QString TF_mitsumori_sub::RememberedFolder(const QString &name)
{
    return window::RememberedFolder(TF_mitsumori_sub::RegistryKey(), name);
}

void TF_mitsumori_sub::RememberFolder(const QString &name, const QString &file)
{
    window::RememberFolder(TF_mitsumori_sub::RegistryKey(), name, file);
}

// Also false while the window has no output commands, because the pointer is tested before the
// call.
bool TF_mitsumori_sub::A_EXPORT() { return OutputCommands && OutputCommands->A_EXPORTExecute(); }

// The caller must pass a valid `path`. Without output commands it is left untouched; otherwise it
// is assigned before the result is known, so a failed copy leaves it empty.
bool TF_mitsumori_sub::WriteRecoveryText(const QString &folder, QString *path)
{
    if (!OutputCommands)
        return false;
    *path = OutputCommands->WriteRecoveryCopy(folder);
    return !path->isEmpty();
}

bool TF_mitsumori_sub::A_IMPORT()
{
    // ImportText may give no value, false or true. The first two are folded together here, so the
    // refreshes below run only after a text was really read in.
    if (!OutputCommands || !OutputCommands->ImportText().value_or(false))
        return false;
    TMitsumoriDocument &d = doc_;
    ShowLinesChanged();
    GridModes->A_UCHIWAKE_SUMMARY_CHANGE();
    PriceCommands->A_MARUME_CAPTIONExecute();
    OBJECT_LOCK();
    // The customer name takes the focus only while the cover is shown; end(false) puts the cursor
    // behind the last character without selecting the text.
    if (IsCoverShown()) {
        DBE_CUST_NAME->setFocus();
        DBE_CUST_NAME->end(false);
    }
    ACTIONS->A_ACTION_CONTROL();
    // Comes after the refresh, so the window behind the warning already shows the imported
    // estimate. The warning does not undo the import, and the result stays true.
    if (d.TaxRateDiffers()) {
        MessageBox::warning(TaxRateWarningText, this);
        update();
    }
    if (QAction *a = ACTIONS->Action(QStringLiteral("A_BE_NEBIKI_CALC_NUKI")))
        a->setEnabled(d.Header().FieldByName(QStringLiteral("TANKA_KUBUN")).AsString() != u"税込");
    return true;
}
