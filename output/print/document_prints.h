#pragma once
// The documents' prints as print jobs: each action fills the print form
// (app/print/ap_m.h) of a job with a document, the budget or a summary and
// shows the preview; the windows run them through RunPrintJob or the
// Print... calls below.

#include "app/print/ap_m.h"

#include <QString>

#include <functional>

class QWidget;
class TMitsumoriDocument;
class TSeikyuDocument;
class TTyumonDocument;
class TYosanModel;

namespace tplprint {

struct SupplierSummary;
struct CategoryTable;

// "見積書": the estimate open in `doc` printed into its format's template
// (the format row positioned on the estimate's format by the caller):
// cover, breakdown and closing lines. A failure after the set-up is shown
// and leaves no preview.
void A_MITSUMORI(TF_ap_m &form, TMitsumoriDocument &doc);
// "請求書": the invoice open in `doc` printed into its format's template
// (the format row positioned on the invoice's format by the caller), the
// same way; the lines are left filtered on the last block.
void A_SEIKYU(TF_ap_m &form, TSeikyuDocument &doc);

// "注文書": the order open in `doc` printed into the template of the format
// row the caller has made current in CDS_T_FORMAT: cover, lines and closing
// lines, as a print job of kind "注文書" with that title. A failure after
// the set-up is shown and leaves no preview; no current format row or a
// template that cannot be opened throws report::ReportError to the caller.
// The caller runs A_AFTER_SYORI and puts the lines' cursor back.
void A_TYUMON(TF_ap_m &form, TTyumonDocument &doc);
// The same after making current the purchase order's format row
// (H_FORMAT_ID) or, with `acknowledgement`, the order acknowledgement's
// (U_FORMAT_ID): the two differ only by that row.
void A_TYUMON(TF_ap_m &form, TTyumonDocument &doc, bool acknowledgement);

// The execution budget of `model` as loaded, on the fixed template (CALL
// "実行予算書"): "実行予算書（既定）" per heading (A_YOSAN) or
// "実行予算書（既定・そのまま出力）" as displayed (A_YOSAN2); the cover, the
// detail pages and the closing lines, then the preview. `summaryDate` is
// the view's summary date as shown ("集計日：" and it head each page). The
// settings row DM_db_lookup->CDS_T_YOSAN_PRINT gives the page break per
// block. A failure after the set-up is shown in one error box and leaves
// no preview.
void A_YOSAN(TF_ap_m &form, const TYosanModel &model, const QString &summaryDate);
void A_YOSAN2(TF_ap_m &form, const TYosanModel &model, const QString &summaryDate);
// "実行予算書（オリジナル書式）" (CALL "実行予算書・オリジナル"): the budget in
// the user's template of the settings row, with the sheets "表紙" and
// "内訳". Does not show the preview: the caller runs A_AFTER_SYORI.
void A_YOSAN3(TF_ap_m &form, const TYosanModel &model, const QString &summaryDate);

// The supplier summary on its fixed templates: the breakdown
// ("発注先別内訳集計表", A_YOSAN_SYUKEI) or the totals per supplier
// ("発注先別集計表", A_YOSAN_SYUKEI_TOTAL), then the preview. The totals
// dataset stands on its row again afterwards. A failure after the set-up
// is shown in one error box and leaves no preview.
void A_YOSAN_SYUKEI(TF_ap_m &form, const SupplierSummary &summary);
void A_YOSAN_SYUKEI_TOTAL(TF_ap_m &form, const SupplierSummary &summary);
// "分類別集計表" (CALL "分類別集計表"): the category summary as its window
// shows it, per level (A_SYUKEI_NAME_SYUKEI, the page break per block from
// DM_db_lookup->CDS_T_SYUKEI_NAME_PRINT) or from the top
// (A_SYUKEI_NAME_SYUKEI2), eight categories a page, then the preview. A
// failure after the set-up is shown in one error box and leaves no preview.
void A_SYUKEI_NAME_SYUKEI(TF_ap_m &form, const CategoryTable &table);
void A_SYUKEI_NAME_SYUKEI2(TF_ap_m &form, const CategoryTable &table);

// The budget view's print once its format dialog was confirmed (and, for
// the user's template, the template found by the view's check): the variant
// the budget print settings row (PRINT_KUBUN, DF_OUT) names, run as one
// print job over the model as loaded with `summaryDate` the text of the
// view's date. False when the job failed or was stopped.
bool PrintBudget(QWidget *owner, const PreviewFactory &makePreview, const TYosanModel &model,
                 const QString &summaryDate, const std::function<void()> &callerRestore = {});

// The supplier summary window's print: the view named by `call`
// ("発注先別集計表" the totals, else the breakdown) as one print job. False
// when the job failed or was stopped.
bool PrintSupplierSummary(QWidget *owner, const PreviewFactory &makePreview, const QString &call,
                          const SupplierSummary &summary);
// The category summary's print once its output settings were confirmed:
// from the top when `fromTop` (DF_OUT "先頭から"), else per level, run as
// one print job. False when the job failed or was stopped.
bool PrintCategorySummary(QWidget *owner, const PreviewFactory &makePreview, const CategoryTable &table,
                          bool fromTop);

}  // namespace tplprint
