#include "editors/window/output_commands.h"

#include "app/common/main_helpers.h"
#include "app/print/preview_vb.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_lookup.h"
#include "editors/document/tax_checks.h"
#include "editors/window/editor_frame.h"
#include "output/workbook/xls_m.h"
#include "platform/dataset/dataset.h"
#include "platform/office/warm_office.h"
#include "platform/prompt/wait_cursor.h"
#include "platform/ui/file_prompt.h"
#include "platform/ui/message_box.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace window {

namespace {

QString text(const ds::ClientDataSet &set, const char *field)
{
    const ds::Field *f = set.FindField(QString::fromLatin1(field));
    return f && !f->IsNull() ? f->AsString() : QString();
}

bool isOn(const QString &setting) { return setting == u"True"; }

}  // namespace

const QString TOutputCommands::TankaKubunQuestionText = QStringLiteral("単価が税込みです。\r\n\r\nこのまま実行しますか？");
const QString TOutputCommands::NoHiddenLevelText = QStringLiteral("隠し階層が存在しません。書式の設定を見直してください");
const QString TOutputCommands::SaveQuestionText = QStringLiteral("保存しますか？");
const QString TOutputCommands::NoFormatText = QStringLiteral("帳票書式が選ばれていません。");
const QString TOutputCommands::PdfFailedText = QStringLiteral("PDFファイルの作成ができません。");

TOutputCommands::TOutputCommands(TEditorFrame &w, TDM_db_lookup &lookup, OutputProfile profile)
    : QObject(&w), w_(w), lookup_(lookup), profile_(std::move(profile))
{
}

TOutputCommands::~TOutputCommands() = default;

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
    PostAll();
    const RecalcAt at = RecalcFor(lockFlag);
    if (at == RecalcAt::BeforeChecks || (at == RecalcAt::BySetting && isOn(settings::Current().RECALC_FLG))) {
        Recalc();
        PostAll();
    }
    if (!TANKA_KUBUN_CHECK() || !TAX_RITSU_CHECK())
        return false;
    if (at == RecalcAt::AfterChecks) {
        Recalc();
        PostAll();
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
    if (isOn(settings::Current().PRINT_BEFORE_SAVE_FLG) && Changed()) {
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
    return made + QStringLiteral("は「") + QDir::toNativeSeparators(path) +
           QStringLiteral("」に作成しましたが、このファイルを開くことのできるプログラムが見つかりませんでした。");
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
    const tree::NodeId node = FocusedNode();
    QPointer<QWidget> focus = QApplication::focusWidget();
    w_.update();
    return [this, node, focus] {
        if (node != tree::NoNode)
            ShowNode(node);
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
