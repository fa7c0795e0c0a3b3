#include "editors/estimate/mitsumori_output_commands.h"

#include "app/common/main_helpers.h"
#include "app/print/preview_vb.h"
#include "data/modules/dm_db_lookup.h"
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
#include "platform/prompt/wait_cursor.h"
#include "platform/ui/file_prompt.h"
#include "platform/ui/message_box.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPointer>

namespace mitsumori {

// ---- Decisions ----

QString TaxRateQuestion(const TaxRateFacts &f)
{
    // The estimate asks only when its tax is printed.
    doc::TaxRateFacts facts;
    facts.onlyWhenPrinted = true;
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
        p.taxOnlyWhenPrinted = true;
        return p;
    }();
    return profile;
}

// ---- Commands ----

TMitsumoriOutputCommands::TMitsumoriOutputCommands(TF_mitsumori_sub &w)
    : window::TOutputCommands(w, w.Lookup(), EstimateOutputProfile()), win_(w)
{
    const struct {
        const char *name;
        const char *hint;
        bool (TMitsumoriOutputCommands::*run)();
    } commands[] = {
        {"A_PRINT", "帳票の印刷プレビューを実行します。", &TMitsumoriOutputCommands::A_PRINTExecute},
        {"A_EXCEL", "帳票のExcelファイルを作成します。", &TMitsumoriOutputCommands::A_EXCELExecute},
        {"A_EXCEL_TO_PDF", "帳票のPDFファイルを作成します。", &TMitsumoriOutputCommands::A_EXCEL_TO_PDFExecute},
    };
    for (const auto &c : commands)
        if (QAction *a = win_.ACTIONS->Action(QString::fromLatin1(c.name))) {
            a->setToolTip(QString::fromUtf8(c.hint));
            connect(a, &QAction::triggered, this, [this, run = c.run] { (this->*run)(); });
        }
}

bool TMitsumoriOutputCommands::HIDE_CHILD_EXIST_CHK() const { return HiddenLevelExists(win_.Document().VST()); }

bool TMitsumoriOutputCommands::DocumentReady() const
{
    TMitsumoriDocument &d = win_.Document();
    return d.IsOpen() && d.Header().Active() && d.Lines().Active();
}

bool TMitsumoriOutputCommands::ExportReady() const { return DocumentReady() && win_.Document().Cover().Active(); }

bool TMitsumoriOutputCommands::LockedFor(const char *flag)
{
    TMitsumoriDocument &d = win_.Document();
    return d.LockSettingOn(flag) && d.LockCheck(true);
}

void TMitsumoriOutputCommands::PostAll() { win_.Document().PostAll(); }

void TMitsumoriOutputCommands::Recalc() { win_.Document().A_ALL_RECALC(); }

bool TMitsumoriOutputCommands::Changed() const { return win_.Document().DATA_CHANGE_CHECK(); }

ds::ClientDataSet &TMitsumoriOutputCommands::Header() const { return win_.Document().Header(); }

tree::NodeId TMitsumoriOutputCommands::FocusedNode() const { return win_.Document().VST().FocusedNode; }

void TMitsumoriOutputCommands::ShowNode(tree::NodeId node)
{
    TMitsumoriDocument &d = win_.Document();
    if (!d.VST().IsValid(node))
        return;
    d.DataSetFilter(node);
    d.DataSetLocate(node);
    win_.showFocus();
}

void TMitsumoriOutputCommands::WriteBook(TF_xls_m &job) { job.A_MITSUMORI(win_.Document()); }

bool TMitsumoriOutputCommands::WriteText(const QString &path, const QString &encoding)
{
    return win_.Document().CSV_EXPORT_SUB(path, encoding);
}

bool TMitsumoriOutputCommands::A_PRINTExecute()
{
    if (!Prepare("PRINT_FLG"))
        return false;
    Running running(running_);
    TMitsumoriDocument &d = win_.Document();
    // The print copy of the estimate as printed; nothing reads it back.
    const QString copy = d.WritePrintCopy(MainHelpers::GetAppDataFolderPath());
    const std::function<void()> restore = KeepView();
    const bool ok = RunPrintJob(
        &win_, MakePreview ? MakePreview : PreviewFactory(&MakePreviewWindow), Profile().call,
        [&](TF_ap_m &job) {
            job.PdfOptions = PdfOptions;
            ds::ControlsOff controls(d.Lines());
            tplprint::A_MITSUMORI(job, d);
        },
        true, [&] { restore(); });
    if (!copy.isEmpty())
        QFile::remove(copy);
    return ok;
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

bool TF_mitsumori_sub::A_EXPORT() { return OutputCommands && OutputCommands->A_EXPORTExecute(); }

bool TF_mitsumori_sub::WriteRecoveryText(const QString &folder, QString *path)
{
    if (!OutputCommands)
        return false;
    *path = OutputCommands->WriteRecoveryCopy(folder);
    return !path->isEmpty();
}

bool TF_mitsumori_sub::A_IMPORT()
{
    TMitsumoriDocument &d = doc_;
    if (!d.IsOpen() || !d.Header().Active() || !d.Cover().Active() || !d.Lines().Active() || d.LockCheck(true))
        return false;
    if (MessageBox::confirm(TMitsumoriDocument::ImportQuestionText, MessageBox::Buttons::YesNo,
                            MessageBox::Result::Yes, this) != MessageBox::Result::Yes)
        return false;
    update();
    FilePrompt::Request r;
    r.kind = FilePrompt::Kind::Open;
    r.title = QStringLiteral("ファイルを開く");
    r.filter = QStringLiteral("テキストファイル (*.txt)");
    r.folder = RememberedFolder(QStringLiteral("ImportPath"));
    const QString path = FilePrompt::ask(r, this);
    if (path.isEmpty())
        return false;
    RememberFolder(QStringLiteral("ImportPath"), path);
    bool ok = false;
    {
        WaitCursor wait;
        ok = d.CSV_IMPORT_SUB(path);
    }
    if (!ok)
        return false;
    ShowLinesChanged();
    GridModes->A_UCHIWAKE_SUMMARY_CHANGE();
    PriceCommands->A_MARUME_CAPTIONExecute();
    OBJECT_LOCK();
    if (IsCoverShown()) {
        DBE_CUST_NAME->setFocus();
        DBE_CUST_NAME->end(false);
    }
    ACTIONS->A_ACTION_CONTROL();
    if (d.TaxRateDiffers()) {
        MessageBox::warning(TaxRateWarningText, this);
        update();
    }
    if (QAction *a = ACTIONS->Action(QStringLiteral("A_BE_NEBIKI_CALC_NUKI")))
        a->setEnabled(d.Header().FieldByName(QStringLiteral("TANKA_KUBUN")).AsString() != u"税込");
    return true;
}
