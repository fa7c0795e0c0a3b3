/*
 * Carries a print job from the document name to the closed preview. RunPrintJob makes the preview
 * and the form, sets CALL and runs the document's action on the form; A_PRE_SYORI chooses the
 * template and begins the report, and A_AFTER_SYORI turns the filled report into a PDF and shows
 * it. The preview pointer is the shared state: a failure or a finished preview sets it to null,
 * and later calls of A_AFTER_SYORI then do nothing. Failures already shown to the user are
 * remembered in failed_, from which RunPrintJob takes its result.
 */
#include "app/print/ap_m.h"

#include "app/print/preview_vb.h"
#include <QPointer>

#include "app/settings/main_settings.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "data/modules/report_formats.h"
#include "platform/dataset/dataset.h"
#include "platform/ui/message_box.h"
#include "platform/office/warm_office.h"
#include "platform/prompt/wait_cursor.h"

#include <optional>

QString CurrentRowText(ds::ClientDataSet *set, const char *field)
{
    if (!set || !set->Active() || set->IsEmpty())
        return {};
    try {
        return set->FieldByName(QString::fromLatin1(field)).AsString();
    } catch (const std::exception &) {
        // An exception while the field is looked up or converted also ends as an empty text, so
        // the caller cannot tell it from a blank value.
        return {};
    }
}

namespace {

ds::ClientDataSet *formatRow()
{
    // Null as long as DM_db_lookup does not exist.
    return DM_db_lookup ? DM_db_lookup->CDS_T_FORMAT : nullptr;
}

}  // namespace

// The form does not own the preview; whoever creates both must keep the preview alive longer than
// the form.
TF_ap_m::TF_ap_m(TPrintPreview *preview) : preview_(preview) {}

TF_ap_m::~TF_ap_m() = default;

// CALL must be set before this runs, and the report can be filled only afterwards. A name in the
// fixed table gets everything from there; other names take their template from a report format or
// from the current budget print row.
void TF_ap_m::A_PRE_SYORI()
{
    const QString folder = settings::PrintFolder();
    struct Fixed {
        const char *call;
        const char *file;
        int recordSu;
        int incY;
        const char *title;
    };
    // One entry gives file, RECORD_SU, INC_Y and title: "実行予算書" leads to yosan_p.xlsx with 17 and
    // 2. The file name is appended to the folder as it is, so the folder text has to end with its
    // separator.
    static const Fixed fixed[] = {
        {"顧客一覧表", "custmor.xlsx", 42, 1, "顧客一覧表"},
        {"発注先一覧表", "hattyusaki.xlsx", 42, 1, "発注先一覧表"},
        {"社員一覧表", "syain.xlsx", 42, 1, "社員一覧表"},
        {"見積一覧表", "m_ichiran.xlsx", 42, 1, "見積一覧表"},
        {"実行予算書", "yosan_p.xlsx", 17, 2, "実行予算書"},
        {"注文一覧表", "t_ichiran.xlsx", 42, 1, "注文一覧表"},
        {"発注先別内訳集計表", "yosan_syukei_p.xlsx", 17, 2, "発注先別内訳集計表"},
        {"発注先別集計表", "yosan_syukei_total.xlsx", 52, 1, "発注先別集計表"},
        {"分類別集計表", "syukei_name_syukei.xlsx", 34, 1, "分類別集計表"},
    };
    auto setTitle = [this](const QString &title) {
        if (preview_)
            preview_->SetTITLE1(title);
    };
    bool known = false;
    for (const Fixed &f : fixed)
        if (CALL == QString::fromUtf8(f.call)) {
            PRINT_FILE = folder + QString::fromUtf8(f.file);
            RECORD_SU = f.recordSu;
            INC_Y = f.incY;
            setTitle(QString::fromUtf8(f.title));
            known = true;
            break;
        }
    if (!known) {
        // documents printed into the template of their report format
        if (report_formats::KindOf(CALL)) {
            // The tax setting is read from the current estimate row for kEstimate alone; other
            // kinds pass an empty text.
            const QString taxPrint =
                CALL == report_formats::kEstimate
                    ? CurrentRowText(DM_db_m ? DM_db_m->CDS_MITSUMORI : nullptr, "TAX_PRINT")
                    : QString();
            PRINT_FILE = report_formats::TemplatePath(CALL, taxPrint, formatRow());
        } else if (CALL == QStringLiteral("実行予算書・オリジナル")) {
            // The path comes from the current row, and is empty when there is none.
            PRINT_FILE = CurrentRowText(DM_db_lookup ? DM_db_lookup->CDS_T_YOSAN_PRINT : nullptr, "XLS_PATH");
        }
        if (CALL == QStringLiteral("見積書") || CALL == QStringLiteral("請求書") || CALL == QStringLiteral("注文書")
            || CALL == QStringLiteral("実行予算書・オリジナル")) {
            // RECORD_SU is not set on this path and keeps what the form had, 0 on a new one.
            INC_Y = 1;
            setTitle(CALL == QStringLiteral("実行予算書・オリジナル") ? QStringLiteral("実行予算書") : CALL);
        }
    }
    // The template name has to be in place before Begin() below, which opens the report with it.
    XlsReport1.FileName = PRINT_FILE;

    const TMainSettings &s = settings::Current();
    XlsReport1.XlsOption.ExcelMode = s.EXCEL_MODE == QStringLiteral("True");
    // The colour setting is applied outside Excel mode only; a text other than these two leaves
    // PrinterColor as it was.
    if (!XlsReport1.XlsOption.ExcelMode) {
        if (s.PRINT_COLOR_MODE == QStringLiteral("カラー"))
            XlsReport1.PrinterColor = 2;
        else if (s.PRINT_COLOR_MODE == QStringLiteral("白黒"))
            XlsReport1.PrinterColor = 1;
    }
    XlsReport1.Begin();
    // A provisional count; A_AFTER_SYORI replaces it with the real number of pages.
    if (preview_)
        preview_->SetPAGE1(1);
}

void TF_ap_m::A_AFTER_SYORI()
{
    // Null after a failed action or after an earlier run, so a second call shows nothing.
    if (!preview_)
        return;
    preview_->SetPAGE1(XlsReport1.Count());
    XlsReport1.XlsOption.Zoom = -1;
    XlsReport1.XlsOption.CurrentPage = 1;
    // The PDF is made before the window opens; a failure (or "中止") shows
    // one message and no window, never the pages of an earlier job.
    const QString pdf = XlsReport1.RenderPdf(PdfOptions);
    // The busy cursor has to end before ShowPdf, which may show a message, and before the modal
    // window.
    if (BusyOff)
        BusyOff();
    // ShowPdf has already told the user; failed_ makes RunPrintJob return false without a second
    // message.
    if (!preview_->ShowPdf(pdf)) {
        preview_ = nullptr;
        failed_ = true;
        return;
    }
    preview_->ShowModal();
    preview_ = nullptr;  // the preview is done with once it has been closed
}

// These exceptions are not passed on: RunPrintJob sees the action return normally and learns of
// the failure from Failed(). Dropping the preview turns a following A_AFTER_SYORI into a no-op.
void TF_ap_m::Guarded(const std::function<void()> &body)
{
    try {
        body();
    } catch (const report::ReportError &e) {
        if (BusyOff)
            BusyOff();
        MessageBox::error(e.message());
        preview_ = nullptr;
        failed_ = true;
    } catch (const std::exception &e) {
        // a dataset or the tree failed under the document: said the same way
        if (BusyOff)
            BusyOff();
        MessageBox::error(QString::fromUtf8(e.what()));
        preview_ = nullptr;
        failed_ = true;
    }
}

namespace {

// The preview window frees itself when it closes; until then the job owns it.
class PreviewWindow : public TPrintPreview {
public:
    explicit PreviewWindow(QWidget *owner) : w_(new TF_preview_vb(owner)) {}
    // If the window has already freed itself the pointer is null and nothing is deleted twice.
    ~PreviewWindow() override { delete w_.data(); }
    void SetTITLE1(const QString &title) override
    {
        if (w_)
            w_->TITLE1 = title;
    }
    QString TITLE1() const override { return w_ ? w_->TITLE1 : QString(); }
    void SetPAGE1(int pages) override
    {
        if (w_)
            w_->PAGE1 = pages;
    }
    int PAGE1() const override { return w_ ? w_->PAGE1 : 0; }
    bool ShowPdf(const QString &pdfPath) override { return w_ && w_->LoadPdf(pdfPath); }
    void ShowModal() override
    {
        if (w_)
            w_->exec();
    }

private:
    // Turns null when the window is destroyed, so each method tests it before use.
    QPointer<TF_preview_vb> w_;
};

}  // namespace

std::unique_ptr<TPrintPreview> MakePreviewWindow(QWidget *owner)
{
    return std::make_unique<PreviewWindow>(owner);
}

bool RunPrintJob(QWidget *owner, const PreviewFactory &makePreview, const QString &call,
                 const std::function<void(TF_ap_m &)> &action, bool afterByCaller,
                 const std::function<void()> &callerRestore)
{
    // The listener of the PDF starts while the document is filled.
    office::WarmOffice::Instance().Start();
    // Busy while the document is filled and converted; never over the
    // preview, its dialogs or a message.
    std::optional<WaitCursor> wait(std::in_place);
    // Declared before the form, so that the form is destroyed first even when an exception not
    // caught here leaves the function.
    std::unique_ptr<TPrintPreview> preview;
    std::unique_ptr<TF_ap_m> form;
    bool restored = false;
    // The flag lets the restore be asked for both before the preview and at the end, while
    // callerRestore runs once.
    auto restore = [&] {
        if (!restored && callerRestore)
            callerRestore();
        restored = true;
    };
    bool ok = false;
    try {
        preview = makePreview(owner);
        form = std::make_unique<TF_ap_m>(preview.get());
        form->CALL = call;
        // Refers to the local `wait`, which outlives the form. Resetting it when already empty
        // does nothing, so BusyOff may run several times.
        form->BusyOff = [&] { wait.reset(); };
        action(*form);
        // An action that failed inside Guarded gets here too; its preview is gone, so
        // A_AFTER_SYORI returns at once.
        if (afterByCaller) {
            restore();
            form->A_AFTER_SYORI();
        }
        // Catches the failures that raised no exception here; after an exception `ok` simply stays
        // false.
        ok = !form->Failed();
    } catch (const report::Cancelled &) {
        // the user stopped it: nothing more to say
    } catch (const report::ReportError &e) {
        wait.reset();
        MessageBox::error(e.message());
    }
    wait.reset();
    restore();
    // the print form goes first: it refers to the preview
    form.reset();
    preview.reset();
    return ok;
}
