#include "editors/window/output_commands.h"

#include "app/common/main_helpers.h"
#include "app/print/preview_vb.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_lookup.h"
#include "editors/document/open_document.h"
#include "editors/document/tax_checks.h"
#include "editors/window/editor_frame.h"
#include "editors/window/line_editor_window.h"
#include "output/workbook/xls_m.h"
#include "platform/dataset/dataset.h"
#include "platform/office/warm_office.h"
#include "platform/prompt/wait_cursor.h"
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

#include <optional>
#include <stdexcept>

namespace window {

namespace {

QString text(const ds::ClientDataSet &set, const char *field)
{
    const ds::Field *f = set.FindField(QString::fromLatin1(field));
    return f && !f->IsNull() ? f->AsString() : QString();
}

bool isOn(const QString &setting) { return setting == u"True"; }

// The current line comes back, found by its id, after a job walked the
// lines of a document without a line tree.
class KeepLine {
public:
    KeepLine(ds::ClientDataSet &lines, const char *idField, bool keep) : lines_(lines), field_(QString::fromLatin1(idField))
    {
        if (keep && lines_.Active() && !lines_.IsEmpty())
            id_ = lines_.FieldByName(field_).AsString();
    }
    ~KeepLine()
    {
        if (!id_.isEmpty() && lines_.Active())
            lines_.Locate(field_, id_);
    }
    KeepLine(const KeepLine &) = delete;
    KeepLine &operator=(const KeepLine &) = delete;

private:
    ds::ClientDataSet &lines_;
    QString field_;
    QString id_;
};

}  // namespace

const QString TOutputCommands::TankaKubunQuestionText = QStringLiteral("単価が税込みです。\r\n\r\nこのまま実行しますか？");
const QString TOutputCommands::NoHiddenLevelText = QStringLiteral("隠し階層が存在しません。書式の設定を見直してください");
const QString TOutputCommands::SaveQuestionText = QStringLiteral("保存しますか？");
const QString TOutputCommands::NoFormatText = QStringLiteral("帳票書式が選ばれていません。");
const QString TOutputCommands::PdfFailedText = QStringLiteral("PDFファイルの作成ができません。");

TOutputCommands::TOutputCommands(TEditorFrame &w, TDM_db_lookup &lookup, doc::TOpenDocument &doc,
                                 OutputProfile profile)
    : QObject(&w), w_(w), lookup_(lookup), doc_(doc), profile_(std::move(profile))
{
}

TOutputCommands::~TOutputCommands() = default;

void TOutputCommands::Connect(QAction *action, bool (TOutputCommands::*run)(), const char *hint)
{
    if (!action)
        return;
    if (hint)
        action->setToolTip(QString::fromUtf8(hint));
    connect(action, &QAction::triggered, this, [this, run] { (this->*run)(); });
}

// ---- The kind's document ----

bool TOutputCommands::DocumentReady() const
{
    return doc_.IsOpen() && doc_.Header().Active() && doc_.Lines().Active();
}

bool TOutputCommands::ExportReady() const { return DocumentReady() && (!doc_.HasCover() || doc_.Cover().Active()); }

bool TOutputCommands::LockedFor(const char *flag) { return doc_.LockSettingOn(flag) && doc_.LockCheck(true); }

ds::ClientDataSet &TOutputCommands::Header() const { return doc_.Header(); }

RecalcAt TOutputCommands::RecalcFor(const char *lockFlag) const
{
    return qstrcmp(lockFlag, "EXCEL_FLG") == 0 || qstrcmp(lockFlag, "PDF_FLG") == 0 ? profile_.fileRecalc
                                                                                     : profile_.printRecalc;
}

void TOutputCommands::Recalc()
{
    if (profile_.recalc)
        profile_.recalc(doc_);
}

bool TOutputCommands::HIDE_CHILD_EXIST_CHK() const { return !profile_.hiddenLevel || profile_.hiddenLevel(doc_); }

void TOutputCommands::WriteBook(TF_xls_m &job)
{
    // The commands are disabled without a writer; a run that gets here
    // anyway writes nothing.
    if (!BookOn())
        throw std::runtime_error((JobCall() + QStringLiteral("のExcelファイルを作成できません。")).toStdString());
    KeepLine keep(doc_.Lines(), doc_.Kind().lineIdField, !profile_.focusedLine);
    ds::ControlsOff controls(doc_.Lines());
    profile_.writeBook(job, doc_);
}

bool TOutputCommands::WriteText(const QString &path, const QString &encoding)
{
    QString error;
    if (doc_.WriteDocumentText(path, encoding, &error))
        return true;
    if (!error.isEmpty())  // empty: the user chose to write nothing
        MessageBox::error(error, &w_);
    return false;
}

bool TOutputCommands::TANKA_KUBUN_CHECK()
{
    if (!isOn(settings::Current().TANKA_KUBUN_CHECK_FLG))
        return true;
    if (text(Header(), "TANKA_KUBUN") != u"税込")
        return true;
    const MessageBox::Result answer = MessageBox::show(
        {MessageBox::Icon::Warning, MessageBox::Buttons::YesNo, MessageBox::Result::No, TankaKubunQuestionText, {}},
        &w_);
    w_.update();
    return answer == MessageBox::Result::Yes;
}

bool TOutputCommands::TAX_RITSU_CHECK()
{
    doc::TaxRateFacts facts = doc::TaxRateFactsOf(Header(), profile_.dateField, lookup_.CDS_T_KAISYA,
                                                  isOn(settings::Current().HOUTEI_TAX_RITSU_CHECK_FLG));
    facts.onlyWhenPrinted = profile_.taxOnlyWhenPrinted;
    const QString question = doc::TaxRateQuestion(facts);
    if (question.isEmpty())
        return true;
    const MessageBox::Result answer =
        MessageBox::show({MessageBox::Icon::Warning, MessageBox::Buttons::YesNo, MessageBox::Result::No, question, {}},
                         &w_);
    w_.update();
    return answer == MessageBox::Result::Yes;
}

bool TOutputCommands::TEMPLATE_EXIST_CHK()
{
    return TemplateExists(w_, lookup_, profile_.formatKind,
                          profile_.templateByTaxPrint ? text(Header(), "TAX_PRINT") : QString(), EditFormat);
}

bool TOutputCommands::BeforeFormat(const char *lockFlag)
{
    // A preview still open is brought forward instead of a second one.
    if (qstrcmp(lockFlag, "PRINT_FLG") == 0 && F_preview_vb) {
        F_preview_vb->raise();
        F_preview_vb->activateWindow();
        return false;
    }
    return true;
}

bool TOutputCommands::Prepare(const char *lockFlag)
{
    if (running_ || !DocumentReady())
        return false;
    if (LockedFor(lockFlag))
        return false;
    doc_.PostAll();
    const RecalcAt at = RecalcFor(lockFlag);
    if (at == RecalcAt::BeforeChecks || (at == RecalcAt::BySetting && isOn(settings::Current().RECALC_FLG))) {
        Recalc();
        doc_.PostAll();
    }
    if (!TANKA_KUBUN_CHECK() || !TAX_RITSU_CHECK())
        return false;
    if (at == RecalcAt::AfterChecks) {
        Recalc();
        doc_.PostAll();
    }
    if (!BeforeFormat(lockFlag))
        return false;
    const FormatFields fields{profile_.formatIdField, profile_.formatNameField};
    if (!ChooseFormat(w_, Header(), lookup_, profile_.call, fields))
        return false;
    // Never the template of another format than the document's.
    if (!LocateFormat(w_, Header(), lookup_, fields) || !TEMPLATE_EXIST_CHK())
        return false;
    if (PrintsHiddenOnly(lookup_) && !HIDE_CHILD_EXIST_CHK()) {
        MessageBox::error(NoHiddenLevelText, &w_);
        return false;
    }
    if (isOn(settings::Current().PRINT_BEFORE_SAVE_FLG) && doc_.DATA_CHANGE_CHECK()) {
        if (MessageBox::confirm(SaveQuestionText, MessageBox::Buttons::YesNo, MessageBox::Result::Yes, &w_) ==
            MessageBox::Result::Yes)
            w_.A_SAVE();
    }
    w_.update();
    return true;
}

QString TOutputCommands::ProposedName(const QString &suffix) const
{
    const ds::ClientDataSet *format = lookup_.CDS_T_FORMAT;
    return ProposedFileName(profile_.nameBySetting ? settings::Current().SAVE_FILE_NAME : QStringLiteral("No"),
                            format ? text(*format, "FORMAT_NAME") : QString(),
                            text(Header(), profile_.numberField), text(Header(), "KOJI_NAME"), suffix);
}

QString TOutputCommands::ProposedTextName() const
{
    // The number goes into a file name: characters no file name may hold are dropped.
    QString number = text(Header(), profile_.numberField);
    number.remove(QRegularExpression(QStringLiteral(R"([\\/:*?"<>|])")));
    return profile_.exportPrefix + number + QStringLiteral(".txt");
}

void TOutputCommands::OpenWritten(const QString &path, const QString &made)
{
    QString said;
    const QString why = OpenFile ? (OpenFile(path) ? QString() : QStringLiteral("このファイルを開くアプリケーションが見つかりません。"))
                                 : office::OpenWithDesktopHandler(path, 4000, &said);
    if (why.isEmpty()) {
        MessageBox::information(WrittenText(made, path), &w_);
        return;
    }
    // What the desktop's opener said is in English and often many lines:
    // kept behind the box's details.
    MessageBox::Request r;
    r.icon = MessageBox::Icon::Warning;
    r.text = NotOpenedText(made, path);
    r.detail = said.isEmpty() ? why : why + QStringLiteral("\n\n") + said;
    MessageBox::show(r, &w_);
}

QString TOutputCommands::WrittenText(const QString &made, const QString &path)
{
    return made + QStringLiteral("を作成しました。\r\n\r\n") + QDir::toNativeSeparators(path);
}

QString TOutputCommands::NotOpenedText(const QString &made, const QString &path)
{
    return xls_job::NotOpenedText(made, path);
}

QString TOutputCommands::RememberedFolder(const QString &name) const
{
    return window::RememberedFolder(w_.FormKey(), name);
}

void TOutputCommands::RememberFolder(const QString &name, const QString &file) const
{
    window::RememberFolder(w_.FormKey(), name, file);
}

std::function<void()> TOutputCommands::KeepView()
{
    const tree::NodeId node = profile_.focusedLine ? profile_.focusedLine(doc_) : tree::NoNode;
    QPointer<QWidget> focus = QApplication::focusWidget();
    w_.update();
    return [this, node, focus] {
        if (node != tree::NoNode && profile_.showLine(doc_, node))
            if (auto *lines = qobject_cast<TLineEditorWindow *>(&w_))
                lines->showFocus();
        if (focus)
            focus->setFocus();
    };
}

QString AskOutputFile(QWidget &owner, const QString &key, const QString &folder, SaveDialogFn dialog,
                      const QString &fileName)
{
    const QString path = FilePrompt::ask(dialog(RememberedFolder(key, folder), fileName), &owner);
    owner.update();
    if (path.isEmpty() || !xls_job::CheckOutFile(path, &owner))
        return {};
    return path;
}

bool WriteOutputFile(const QString &key, const QString &folder, const QString &path, const QString &book,
                     const std::function<bool()> &write)
{
    bool written = false;
    {
        WaitCursor wait;
        written = write();
    }
    RememberFolder(key, folder, path);
    return written && QFileInfo::exists(book);
}

bool TOutputCommands::A_PRINTExecute()
{
    if (!PrintOn() || !Prepare("PRINT_FLG"))
        return false;
    Running running(running_);
    // The print copy of the document as printed; nothing reads it back.
    const QString copy = profile_.printCopy ? doc_.WritePrintCopy(MainHelpers::GetAppDataFolderPath()) : QString();
    const std::function<void()> restore = KeepView();
    const bool ok = RunPrintJob(
        &w_, MakePreview ? MakePreview : PreviewFactory(&MakePreviewWindow), JobCall(),
        [&](TF_ap_m &job) {
            job.PdfOptions = PdfOptions;
            KeepLine keep(doc_.Lines(), doc_.Kind().lineIdField, !profile_.focusedLine);
            ds::ControlsOff controls(doc_.Lines());
            profile_.print(job, doc_);
        },
        true, [&] { restore(); });
    if (!copy.isEmpty())
        QFile::remove(copy);
    return ok;
}

bool TOutputCommands::A_EXCELExecute()
{
    if (!Prepare("EXCEL_FLG"))
        return false;
    Running running(running_);
    const std::function<void()> restore = KeepView();
    const QString path = AskOutputFile(w_, w_.FormKey(), profile_.xlsFolder, &TF_xls_m::SaveDialog1,
                                       ProposedName(QStringLiteral(".xlsx")));
    if (path.isEmpty())
        return false;
    const bool written = xls_job::Run(&w_, JobCall(), path, [&](TF_xls_m &job) { WriteBook(job); });
    restore();
    RememberFolder(profile_.xlsFolder, path);
    if (!written)
        return false;
    // Where the book went, and whether the desktop could open it.
    OpenWritten(path, QStringLiteral("Excelファイル"));
    return true;
}

bool TOutputCommands::A_EXCEL_TO_PDFExecute()
{
    if (!Prepare("PDF_FLG"))
        return false;
    Running running(running_);
    // the PDF's office program starts while the workbook is written
    office::WarmOffice::Instance().Start();
    const std::function<void()> restore = KeepView();
    const QString path = AskOutputFile(w_, w_.FormKey(), profile_.pdfFolder, &TF_xls_m::SD_PDF,
                                       ProposedName(QStringLiteral(".pdf")));
    if (path.isEmpty())
        return false;
    // The workbook is a work file of its own folder, gone with it.
    QTemporaryDir work(QDir(MainHelpers::GetTmpFolderPath()).filePath(profile_.workName + QStringLiteral("-pdf-XXXXXX")));
    if (!work.isValid()) {
        MessageBox::error(PdfFailedText + QStringLiteral("\r\n\r\n") + work.errorString(), &w_);
        return false;
    }
    const QString book = work.filePath(profile_.workName + QStringLiteral(".xlsx"));
    const bool written = xls_job::Run(&w_, JobCall(), book, [&](TF_xls_m &job) { WriteBook(job); });
    restore();
    RememberFolder(profile_.pdfFolder, path);
    if (!written || !QFileInfo::exists(book))
        return false;
    // The conversion runs beside the window, which keeps painting.
    if (!xls_job::MakePdf(book, path, &w_, PdfOptions))
        return false;
    if (QFileInfo::exists(path))
        OpenWritten(path, QStringLiteral("PDFファイル"));
    return true;
}

}  // namespace window
