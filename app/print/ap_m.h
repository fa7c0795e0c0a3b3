#pragma once
// The print form: one per print job, never shown. It chooses the template of
// the document named by CALL, holds the report the document action fills page
// by page, and hands the finished PDF to the preview window.

#include "platform/report/report.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;
namespace ds {
class ClientDataSet;
}

// What a print job needs of the preview window.
class TPrintPreview {
public:
    virtual ~TPrintPreview() = default;
    virtual void SetTITLE1(const QString &title) = 0;
    virtual QString TITLE1() const = 0;
    virtual void SetPAGE1(int pages) = 0;
    virtual int PAGE1() const = 0;
    // Loads the finished PDF; false (after saying so) when it cannot.
    virtual bool ShowPdf(const QString &pdfPath) = 0;
    // Shows the window modally until the user closes it.
    virtual void ShowModal() = 0;
};

class TF_ap_m {
public:
    explicit TF_ap_m(TPrintPreview *preview);
    ~TF_ap_m();

    QString CALL;
    QString PRINT_FILE;
    QString PRINT_SHEET;
    int RECORD_SU = 0;
    int INC_Y = 1;
    int Y = 0;

    // The report the document actions fill.
    report::TXlsxReport XlsReport1;
    // The office program and time limit of the PDF (tests set a stand-in).
    office::PdfOptions PdfOptions;

    // Template, lines per page and title by CALL; begins the report. Throws
    // report::ReportError when the template cannot be opened.
    void A_PRE_SYORI();
    // Page count to the preview, the PDF made and shown modally. Does nothing
    // once the preview has been dropped by a failed action.
    void A_AFTER_SYORI();
    // Runs a document action's body: a report::ReportError is shown in an
    // error box and drops the preview, so that no preview is shown.
    void Guarded(const std::function<void()> &body);

    // The documents, the budget and its summaries are printed by the
    // actions of output/print/document_prints.h on this form.

    // The list prints on their fixed templates ("社員一覧表", "顧客一覧表",
    // "発注先一覧表", "見積一覧表", "注文一覧表"): every row of the list's
    // dataset of DM_db_m in its order, 43 ruled lines a page, the frame rule
    // under the last line; the preview shown at the end. The caller puts
    // the dataset back on its row (app/print/list_prints.h).
    void A_SYAIN();
    void A_CUSTMOR();
    void A_HATTYUSAKI();
    void A_MITSUMORI_ICHIRAN();
    void A_TYUMON_ICHIRAN();

    // Address labels of the customer (CALL "顧客一覧") or supplier list
    // ("発注先一覧") on a blank book, laid out by the open label row
    // (DM_db_m->CDS_LABEL): `all` prints every row of the list whose id is
    // in `selection`, in the list's order, else one full sheet of the
    // current row. The preview shown at the end.
    void A_CUST_LABEL(bool all, const QStringList &selection);
    void A_HATTYUSAKI_LABEL(bool all, const QStringList &selection);

    // Ends the job's busy cursor; run before the preview or a message is
    // shown (set by RunPrintJob).
    std::function<void()> BusyOff;

    TPrintPreview *Preview() const { return preview_; }
    // True once an action failed (its message shown).
    bool Failed() const { return failed_; }

private:
    TPrintPreview *preview_;
    bool failed_ = false;
};

// A print command of a window: creates the preview and the print form, sets
// CALL, runs the document's action and frees both, also on failure (the
// failure shown in one error box). The action ends with A_AFTER_SYORI unless
// `afterByCaller` is set: then the job runs A_AFTER_SYORI after the action.
// `callerRestore` (the caller giving its window back) runs once in every
// case, before the preview when there is one. False when the job failed or
// was stopped.
using PreviewFactory = std::function<std::unique_ptr<TPrintPreview>(QWidget *owner)>;
// The program's preview window (TF_preview_vb) as a print job's preview.
std::unique_ptr<TPrintPreview> MakePreviewWindow(QWidget *owner);
bool RunPrintJob(QWidget *owner, const PreviewFactory &makePreview, const QString &call,
                 const std::function<void(TF_ap_m &)> &action, bool afterByCaller = false,
                 const std::function<void()> &callerRestore = {});

// A text of the current row of `set`, empty when the dataset is not open
// or empty.
QString CurrentRowText(ds::ClientDataSet *set, const char *field);
