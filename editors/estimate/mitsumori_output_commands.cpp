#include "editors/estimate/mitsumori_output_commands.h"

#include "app/common/main_helpers.h"
#include "app/print/preview_vb.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/pick_lists.h"
#include "data/modules/report_formats.h"
#include "editors/document/document_core.h"
#include "editors/document/tax_checks.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "editors/estimate/mitsumori_actions.h"
#include "editors/window/output_steps.h"
#include "output/workbook/xls_m.h"
#include "platform/dataset/dataset.h"
#include "platform/office/warm_office.h"
#include "platform/ui/file_prompt.h"
#include "platform/ui/message_box.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace mitsumori {

namespace {

const QString kCall = QStringLiteral("見積書");
const QString kXlsFolder = QStringLiteral("Mitsumori_XlsPath");
const QString kPdfFolder = QStringLiteral("Mitsumori_PDFPath");

QString text(const ds::ClientDataSet &set, const char *field)
{
    const ds::Field *f = set.FindField(QString::fromLatin1(field));
    return f && !f->IsNull() ? f->AsString() : QString();
}

bool isOn(const QString &setting) { return setting == u"True"; }

// Sets a flag for a scope.
class Running {
public:
    explicit Running(bool &flag) : flag_(flag) { flag_ = true; }
    ~Running() { flag_ = false; }

private:
    bool &flag_;
};

// What an output puts back once the document action has run: the focused
// line's page in the grid, the line current, the control that had the
// focus.
class ViewKeeper {
public:
    ViewKeeper(TF_mitsumori_sub &w) : w_(w), node_(w.Document().VST().FocusedNode), focus_(QApplication::focusWidget())
    {
        w_.update();
    }
    void restore()
    {
        TMitsumoriDocument &d = w_.Document();
        if (node_ != tree::NoNode && d.VST().IsValid(node_)) {
            d.DataSetFilter(node_);
            d.DataSetLocate(node_);
            w_.showFocus();
        }
        if (focus_)
            focus_->setFocus();
    }

private:
    TF_mitsumori_sub &w_;
    PVirtualNode node_;
    QPointer<QWidget> focus_;
};

}  // namespace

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

QString ProposedFileName(const QString &saveFileName, const QString &formatName, const QString &mNo,
                         const QString &kojiName, const QString &suffix)
{
    QString name = saveFileName == u"No" ? formatName + QStringLiteral(" No") + mNo
                                         : formatName + u' ' + kojiName;
    // characters no file name may hold are dropped
    name.remove(QRegularExpression(QStringLiteral(R"([\\/:*?"<>|\r\n])")));
    return name + suffix;
}

bool HiddenLevelExists(const TMitsumoriTree &tree) { return window::HiddenLevelExists(tree); }

// ---- Commands ----

const QString TMitsumoriOutputCommands::TankaKubunQuestionText =
    QStringLiteral("単価が税込みです。\r\n\r\nこのまま実行しますか？");
const QString TMitsumoriOutputCommands::NoHiddenLevelText =
    QStringLiteral("隠し階層が存在しません。書式の設定を見直してください");
const QString TMitsumoriOutputCommands::SaveQuestionText = QStringLiteral("保存しますか？");
const QString TMitsumoriOutputCommands::NoFormatText = QStringLiteral("帳票書式が選ばれていません。");

TMitsumoriOutputCommands::TMitsumoriOutputCommands(TF_mitsumori_sub &w) : QObject(&w), w_(w)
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
        if (QAction *a = w_.ACTIONS->Action(QString::fromLatin1(c.name))) {
            a->setToolTip(QString::fromUtf8(c.hint));
            connect(a, &QAction::triggered, this, [this, run = c.run] { (this->*run)(); });
        }
}

bool TMitsumoriOutputCommands::TANKA_KUBUN_CHECK()
{
    if (!isOn(settings::Current().TANKA_KUBUN_CHECK_FLG))
        return true;
    if (text(w_.Document().Header(), "TANKA_KUBUN") != u"税込")
        return true;
    const MessageBox::Result answer = MessageBox::show(
        {MessageBox::Icon::Warning, MessageBox::Buttons::YesNo, MessageBox::Result::No, TankaKubunQuestionText, {}},
        &w_);
    w_.update();
    return answer == MessageBox::Result::Yes;
}

bool TMitsumoriOutputCommands::TAX_RITSU_CHECK()
{
    const ds::ClientDataSet &h = w_.Document().Header();
    TaxRateFacts facts;
    facts.TAX_PRINT = text(h, "TAX_PRINT");
    facts.statutoryCheck = isOn(settings::Current().HOUTEI_TAX_RITSU_CHECK_FLG);
    const ds::Field &date = h.FieldByName(QStringLiteral("M_DATE"));
    if (!date.IsNull())
        facts.M_DATE = date.AsTimestamp().toDate();
    facts.TAX_RITSU = h.FieldByName(QStringLiteral("TAX_RITSU")).AsMoney();
    // Without the company record there is nothing to compare with.
    facts.companyRate = facts.TAX_RITSU;
    const ds::ClientDataSet *kaisya = w_.Lookup().CDS_T_KAISYA;
    if (kaisya && kaisya->Active() && !kaisya->IsEmpty())
        facts.companyRate = kaisya->FieldByName(QStringLiteral("TAX_RITSU")).AsMoney();
    const QString question = TaxRateQuestion(facts);
    if (question.isEmpty())
        return true;
    const MessageBox::Result answer =
        MessageBox::show({MessageBox::Icon::Warning, MessageBox::Buttons::YesNo, MessageBox::Result::No, question, {}},
                         &w_);
    w_.update();
    return answer == MessageBox::Result::Yes;
}

bool TMitsumoriOutputCommands::TEMPLATE_EXIST_CHK()
{
    return window::TemplateExists(w_, w_.Lookup(), report_formats::kEstimate, text(w_.Document().Header(), "TAX_PRINT"),
                                  EditFormat);
}

bool TMitsumoriOutputCommands::HIDE_CHILD_EXIST_CHK() const { return HiddenLevelExists(w_.Document().VST()); }

bool TMitsumoriOutputCommands::chooseFormat()
{
    return window::ChooseFormat(w_, w_.Document().Header(), w_.Lookup(), kCall);
}

bool TMitsumoriOutputCommands::prepare(const char *lockFlag)
{
    TMitsumoriDocument &d = w_.Document();
    if (running_ || !d.IsOpen() || !d.Header().Active() || !d.Lines().Active())
        return false;
    if (d.LockSettingOn(lockFlag) && d.LockCheck(true))
        return false;
    d.PostAll();
    if (isOn(settings::Current().RECALC_FLG)) {
        d.A_ALL_RECALC();
        d.PostAll();
    }
    if (!TANKA_KUBUN_CHECK() || !TAX_RITSU_CHECK())
        return false;
    // A preview still open is brought forward instead of a second one.
    if (qstrcmp(lockFlag, "PRINT_FLG") == 0 && F_preview_vb) {
        F_preview_vb->raise();
        F_preview_vb->activateWindow();
        return false;
    }
    if (!chooseFormat())
        return false;
    // Never the template of another format than the estimate's.
    if (!window::LocateFormat(w_, d.Header(), w_.Lookup()) || !TEMPLATE_EXIST_CHK())
        return false;
    if (window::PrintsHiddenOnly(w_.Lookup()) && !HIDE_CHILD_EXIST_CHK()) {
        MessageBox::error(NoHiddenLevelText, &w_);
        return false;
    }
    if (isOn(settings::Current().PRINT_BEFORE_SAVE_FLG) && d.DATA_CHANGE_CHECK()) {
        if (MessageBox::confirm(SaveQuestionText, MessageBox::Buttons::YesNo, MessageBox::Result::Yes, &w_) ==
            MessageBox::Result::Yes)
            w_.A_SAVE();
    }
    w_.update();
    return true;
}

QString TMitsumoriOutputCommands::proposedName(const QString &suffix) const
{
    const ds::ClientDataSet &h = w_.Document().Header();
    const ds::ClientDataSet *format = w_.Lookup().CDS_T_FORMAT;
    return ProposedFileName(settings::Current().SAVE_FILE_NAME, format ? text(*format, "FORMAT_NAME") : QString(),
                            text(h, "M_NO"), text(h, "KOJI_NAME"), suffix);
}

void TMitsumoriOutputCommands::openFile(const QString &path, const QString &made)
{
    const QString why = OpenFile ? (OpenFile(path) ? QString() : QStringLiteral("このファイルを開くアプリケーションが見つかりません。"))
                                 : office::OpenWithDesktopHandler(path);
    if (why.isEmpty()) {
        MessageBox::information(WrittenText(made, path), &w_);
        return;
    }
    MessageBox::warning(WrittenText(made, path) + QStringLiteral("\r\n\r\nファイルを開けませんでした。\r\n") + why, &w_);
}

QString TMitsumoriOutputCommands::WrittenText(const QString &made, const QString &path)
{
    return made + QStringLiteral("を作成しました。\r\n\r\n") + QDir::toNativeSeparators(path);
}

bool TMitsumoriOutputCommands::A_PRINTExecute()
{
    if (!prepare("PRINT_FLG"))
        return false;
    Running running(running_);
    TMitsumoriDocument &d = w_.Document();
    // The print copy of the estimate as printed; nothing reads it back.
    const QString copy = d.WritePrintCopy(MainHelpers::GetAppDataFolderPath());
    ViewKeeper view(w_);
    const bool ok = RunPrintJob(
        &w_, MakePreview ? MakePreview : PreviewFactory(&MakePreviewWindow), kCall,
        [&](TF_ap_m &job) {
            job.PdfOptions = PdfOptions;
            ds::ControlsOff controls(d.Lines());
            job.A_MITSUMORI(d);
        },
        true, [&] { view.restore(); });
    if (!copy.isEmpty())
        QFile::remove(copy);
    return ok;
}

bool TMitsumoriOutputCommands::A_EXCELExecute()
{
    if (!prepare("EXCEL_FLG"))
        return false;
    Running running(running_);
    TMitsumoriDocument &d = w_.Document();
    ViewKeeper view(w_);
    const QString path = FilePrompt::ask(
        TF_xls_m::SaveDialog1(TF_mitsumori_sub::RememberedFolder(kXlsFolder), proposedName(QStringLiteral(".xlsx"))),
        &w_);
    w_.update();
    if (path.isEmpty() || !xls_job::CheckOutFile(path, &w_))
        return false;
    const bool written =
        xls_job::Run(&w_, kCall, path, [&](TF_xls_m &job) { job.A_MITSUMORI(d); });
    view.restore();
    TF_mitsumori_sub::RememberFolder(kXlsFolder, path);
    if (!written)
        return false;
    // Where the book went, and whether the desktop could open it.
    openFile(path, QStringLiteral("Excelファイル"));
    return true;
}

bool TMitsumoriOutputCommands::A_EXCEL_TO_PDFExecute()
{
    if (!prepare("PDF_FLG"))
        return false;
    Running running(running_);
    // the PDF's LibreOffice starts while the workbook is written
    office::WarmOffice::Instance().Start();
    TMitsumoriDocument &d = w_.Document();
    ViewKeeper view(w_);
    const QString path = FilePrompt::ask(
        TF_xls_m::SD_PDF(TF_mitsumori_sub::RememberedFolder(kPdfFolder), proposedName(QStringLiteral(".pdf"))), &w_);
    w_.update();
    if (path.isEmpty() || !xls_job::CheckOutFile(path, &w_))
        return false;
    // The workbook is a work file of its own folder, gone with it.
    QTemporaryDir work(QDir(MainHelpers::GetTmpFolderPath()).filePath(QStringLiteral("mitsumori-pdf-XXXXXX")));
    if (!work.isValid()) {
        MessageBox::error(QStringLiteral("PDFファイルの作成ができません。\r\n\r\n") + work.errorString(), &w_);
        return false;
    }
    const QString book = work.filePath(QStringLiteral("mitsumori.xlsx"));
    const bool written = xls_job::Run(&w_, kCall, book, [&](TF_xls_m &job) { job.A_MITSUMORI(d); });
    view.restore();
    TF_mitsumori_sub::RememberFolder(kPdfFolder, path);
    if (!written || !QFileInfo::exists(book))
        return false;
    // The conversion runs beside the window, which keeps painting.
    if (!xls_job::MakePdf(book, path, &w_, PdfOptions))
        return false;
    if (QFileInfo::exists(path))
        openFile(path, QStringLiteral("PDFファイル"));
    return true;
}

}  // namespace mitsumori
