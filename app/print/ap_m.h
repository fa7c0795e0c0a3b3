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
class TMitsumoriDocument;
class TSeikyuDocument;
class TTyumonDocument;
class TYosanModel;
namespace tplprint {
struct SupplierSummary;
struct CategoryTable;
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

    // "見積書": the estimate open in `doc` printed into its format's template
    // (the format row positioned on the estimate's format by the caller):
    // cover, breakdown and closing lines. A failure after the set-up is
    // shown and leaves no preview.
    void A_MITSUMORI(TMitsumoriDocument &doc);
    // "請求書": the invoice open in `doc` printed into its format's template
    // (the format row positioned on the invoice's format by the caller), the
    // same way; the lines are left filtered on the last block.
    void A_SEIKYU(TSeikyuDocument &doc);

    // "注文書": the order open in `doc` printed into the template of the
    // format row the caller has made current in CDS_T_FORMAT: cover, lines
    // and closing lines, as a print job of kind "注文書" with that title. A
    // failure after the set-up is shown and leaves no preview; no current
    // format row or a template that cannot be opened throws
    // report::ReportError to the caller. The caller runs A_AFTER_SYORI and
    // puts the lines' cursor back.
    void A_TYUMON(TTyumonDocument &doc);
    // The same after making current the purchase order's format row
    // (H_FORMAT_ID) or, with `acknowledgement`, the order acknowledgement's
    // (U_FORMAT_ID): the two differ only by that row.
    void A_TYUMON(TTyumonDocument &doc, bool acknowledgement);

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

    // The execution budget of `model` as loaded, on the fixed template
    // (CALL "実行予算書"): "実行予算書（既定）" per heading (A_YOSAN) or
    // "実行予算書（既定・そのまま出力）" as displayed (A_YOSAN2); the cover,
    // the detail pages and the closing lines, then the preview.
    // `summaryDate` is the view's summary date as shown ("集計日：" and it
    // head each page). The settings row DM_db_lookup->CDS_T_YOSAN_PRINT gives
    // the page break per block. A failure after the set-up is shown in one
    // error box and leaves no preview.
    void A_YOSAN(const TYosanModel &model, const QString &summaryDate);
    void A_YOSAN2(const TYosanModel &model, const QString &summaryDate);
    // "実行予算書（オリジナル書式）" (CALL "実行予算書・オリジナル"): the budget in
    // the user's template of the settings row, with the sheets "表紙" and
    // "内訳". Does not show the preview: the caller runs A_AFTER_SYORI.
    void A_YOSAN3(const TYosanModel &model, const QString &summaryDate);

    // The supplier summary on its fixed templates: the breakdown
    // ("発注先別内訳集計表", A_YOSAN_SYUKEI) or the totals per supplier
    // ("発注先別集計表", A_YOSAN_SYUKEI_TOTAL), then the preview. The totals
    // dataset stands on its row again afterwards. A failure after the
    // set-up is shown in one error box and leaves no preview.
    void A_YOSAN_SYUKEI(const tplprint::SupplierSummary &summary);
    void A_YOSAN_SYUKEI_TOTAL(const tplprint::SupplierSummary &summary);
    // "分類別集計表" (CALL "分類別集計表"): the category summary as its window
    // shows it, per level (A_SYUKEI_NAME_SYUKEI, the page break per block
    // from DM_db_lookup->CDS_T_SYUKEI_NAME_PRINT) or from the top
    // (A_SYUKEI_NAME_SYUKEI2), eight categories a page, then the preview. A
    // failure after the set-up is shown in one error box and leaves no
    // preview.
    void A_SYUKEI_NAME_SYUKEI(const tplprint::CategoryTable &table);
    void A_SYUKEI_NAME_SYUKEI2(const tplprint::CategoryTable &table);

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

// The budget view's print once its format dialog was confirmed (and, for the
// user's template, the template found by the view's check): the variant the budget print
// settings row (PRINT_KUBUN, DF_OUT) names, run as one print job over the
// model as loaded with `summaryDate` the text of the view's date. False when
// the job failed or was stopped.
bool PrintBudget(QWidget *owner, const PreviewFactory &makePreview, const TYosanModel &model,
                 const QString &summaryDate, const std::function<void()> &callerRestore = {});

// The supplier summary window's print: the view named by `call`
// ("発注先別集計表" the totals, else the breakdown) as one print job. False
// when the job failed or was stopped.
bool PrintSupplierSummary(QWidget *owner, const PreviewFactory &makePreview, const QString &call,
                          const tplprint::SupplierSummary &summary);
// The category summary's print once its output settings were confirmed:
// from the top when `fromTop` (DF_OUT "先頭から"), else per level, run as one
// print job. False when the job failed or was stopped.
bool PrintCategorySummary(QWidget *owner, const PreviewFactory &makePreview, const tplprint::CategoryTable &table,
                          bool fromTop);
