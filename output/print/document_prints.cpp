#include "output/print/document_prints.h"

#include "app/settings/main_settings.h"
#include "output/print/budget_print.h"
#include "output/print/category_print.h"
#include "output/print/estimate_print.h"
#include "output/print/invoice_print.h"
#include "output/print/order_print.h"
#include "output/print/supplier_print.h"
#include "editors/purchasing/tyumon_document.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "data/modules/report_formats.h"
#include "platform/dataset/dataset.h"

namespace tplprint {

namespace {

ds::ClientDataSet *formatRow()
{
    return DM_db_lookup ? DM_db_lookup->CDS_T_FORMAT : nullptr;
}

// A document of a line tree (estimate, invoice) printed by its print into
// the template of its report format (the current row of CDS_T_FORMAT).
template <class Print, class Document>
void treePrint(TF_ap_m &form, Document &doc)
{
    form.A_PRE_SYORI();
    form.Guarded([&] {
        form.XlsReport1.RequireSheets({QStringLiteral("表紙"), QStringLiteral("内訳")});
        ds::ClientDataSet *format = formatRow();
        ds::ClientDataSet *kaisya = DM_db_lookup ? DM_db_lookup->CDS_T_KAISYA : nullptr;
        if (!format || !kaisya || !format->Active() || format->IsEmpty())
            throw report::ReportError(QStringLiteral("帳票書式が選ばれていません。"));
        ReportSink sink(form.XlsReport1);
        Print print(
            sink, doc, *format, *kaisya,
            [](const QString &kojiId) { return DM_db_m ? DM_db_m->GET_KOJI_CD(kojiId) : QString(); }, form.Y,
            form.PRINT_SHEET, form.INC_Y);
        print.Run();
    });
}

}  // namespace

void A_MITSUMORI(TF_ap_m &form, TMitsumoriDocument &doc)
{
    treePrint<EstimatePrint>(form, doc);
}

void A_SEIKYU(TF_ap_m &form, TSeikyuDocument &doc)
{
    treePrint<InvoicePrint>(form, doc);
}

void A_TYUMON(TF_ap_m &form, TTyumonDocument &doc, bool acknowledgement)
{
    ds::ClientDataSet *format = formatRow();
    const QString formatId = CurrentRowText(&doc.Header(), acknowledgement ? "U_FORMAT_ID" : "H_FORMAT_ID");
    if (!format || !format->Active() || formatId.isEmpty() ||
        !format->Locate(QStringLiteral("FORMAT_ID"), formatId))
        throw report::ReportError(QStringLiteral("帳票書式が選ばれていません。"));
    A_TYUMON(form, doc);
}

void A_TYUMON(TF_ap_m &form, TTyumonDocument &doc)
{
    ds::ClientDataSet *format = formatRow();
    if (!format || !format->Active() || format->IsEmpty())
        throw report::ReportError(QStringLiteral("帳票書式が選ばれていません。"));
    // the acknowledgement too is a job of kind "注文書"
    form.CALL = report_formats::kOrder;
    form.A_PRE_SYORI();
    form.Guarded([&] {
        form.XlsReport1.RequireSheets({QStringLiteral("表紙"), QStringLiteral("内訳")});
        ds::ClientDataSet *kaisya = DM_db_lookup ? DM_db_lookup->CDS_T_KAISYA : nullptr;
        if (!kaisya)
            throw report::ReportError(QStringLiteral("会社情報が読めません。"));
        ReportSink sink(form.XlsReport1);
        OrderPrint print(
            sink, doc.Header(), doc.Lines(), *format, *kaisya,
            [](const QString &kojiId) { return DM_db_m ? DM_db_m->GET_KOJI_CD(kojiId) : QString(); }, form.Y,
            form.PRINT_SHEET, form.INC_Y);
        print.Run();
    });
}

// ---- Execution budget ----

namespace {

void budgetPrint(TF_ap_m &form, const TYosanModel &model, const QString &summaryDate, bool asDisplayed)
{
    form.A_PRE_SYORI();
    form.Guarded([&] {
        form.XlsReport1.RequireSheets({QStringLiteral("表紙"), QStringLiteral("実行予算書")});
        ds::ClientDataSet *kaisya = DM_db_lookup ? DM_db_lookup->CDS_T_KAISYA : nullptr;
        ds::ClientDataSet *settingsRow = DM_db_lookup ? DM_db_lookup->CDS_T_YOSAN_PRINT : nullptr;
        if (!DM_db_m || !kaisya || !settingsRow)
            throw report::ReportError(QStringLiteral("データベースが開かれていません。"));
        const TMainSettings &s = settings::Current();
        BudgetPrint::Options options;
        options.summaryDate = summaryDate;
        options.tankaDecimalFormat = s.TANKA_DECIMAL_FORMAT;
        options.riekiRitsuFormat = s.RIEKI_RITSU_FORMAT;
        options.userTemplate = form.CALL == QStringLiteral("実行予算書・オリジナル");
        ReportSink sink(form.XlsReport1);
        BudgetPrint print(sink, *DM_db_m, model, *kaisya, *settingsRow, options, form.Y, form.PRINT_SHEET,
                                    form.INC_Y, form.RECORD_SU);
        if (asDisplayed)
            print.AsDisplayed();
        else
            print.PerHeading();
    });
    if (!form.Failed())
        form.A_AFTER_SYORI();
}

}  // namespace

void A_YOSAN(TF_ap_m &form, const TYosanModel &model, const QString &summaryDate)
{
    budgetPrint(form, model, summaryDate, false);
}

void A_YOSAN2(TF_ap_m &form, const TYosanModel &model, const QString &summaryDate)
{
    budgetPrint(form, model, summaryDate, true);
}

void A_YOSAN3(TF_ap_m &form, const TYosanModel &model, const QString &summaryDate)
{
    form.A_PRE_SYORI();
    form.Guarded([&] {
        form.XlsReport1.RequireSheets({QStringLiteral("表紙"), QStringLiteral("内訳")});
        ds::ClientDataSet *kaisya = DM_db_lookup ? DM_db_lookup->CDS_T_KAISYA : nullptr;
        ds::ClientDataSet *settingsRow = DM_db_lookup ? DM_db_lookup->CDS_T_YOSAN_PRINT : nullptr;
        ds::ClientDataSet *suppliers = DM_db_lookup ? DM_db_lookup->CDS_T_HATTYUSAKI : nullptr;
        if (!DM_db_m || !kaisya || !settingsRow)
            throw report::ReportError(QStringLiteral("データベースが開かれていません。"));
        BudgetPrint::Options options;
        options.summaryDate = summaryDate;
        options.riekiRitsuFormat = settings::Current().RIEKI_RITSU_FORMAT;
        options.userTemplate = true;
        auto supplierCd = [suppliers](const QString &id) {
            if (id.isEmpty() || !suppliers || !suppliers->Active())
                return QString();
            const QVariant cd =
                suppliers->Lookup(QStringLiteral("HATTYUSAKI_ID"), id, QStringLiteral("HATTYUSAKI_CD"));
            return cd.isNull() ? QString() : cd.toString();
        };
        ReportSink sink(form.XlsReport1);
        BudgetTemplatePrint print(sink, *DM_db_m, model, *kaisya, *settingsRow, options, supplierCd, form.Y,
                                            form.PRINT_SHEET, form.INC_Y);
        print.Run();
    });
}

// ---- Category summary ----

namespace {

void categoryPrint(TF_ap_m &form, const CategoryTable &table, bool fromTop)
{
    form.PRINT_SHEET = QStringLiteral("内訳");
    form.A_PRE_SYORI();
    form.Guarded([&] {
        form.XlsReport1.RequireSheets({QStringLiteral("内訳")});
        ds::ClientDataSet *settingsRow = DM_db_lookup ? DM_db_lookup->CDS_T_SYUKEI_NAME_PRINT : nullptr;
        if (!settingsRow || !table.tree)
            throw report::ReportError(QStringLiteral("データベースが開かれていません。"));
        ReportSink sink(form.XlsReport1);
        CategoryPrint print(sink, *settingsRow, table, form.Y, form.PRINT_SHEET, form.INC_Y,
                                      form.RECORD_SU);
        if (fromTop)
            print.FromTop();
        else
            print.PerLevel();
    });
    if (!form.Failed())
        form.A_AFTER_SYORI();
}

}  // namespace

void A_SYUKEI_NAME_SYUKEI(TF_ap_m &form, const CategoryTable &table)
{
    categoryPrint(form, table, false);
}

void A_SYUKEI_NAME_SYUKEI2(TF_ap_m &form, const CategoryTable &table)
{
    categoryPrint(form, table, true);
}

bool PrintCategorySummary(QWidget *owner, const PreviewFactory &makePreview, const CategoryTable &table,
                          bool fromTop)
{
    return RunPrintJob(owner, makePreview, QStringLiteral("分類別集計表"), [&](TF_ap_m &f) {
        if (fromTop)
            A_SYUKEI_NAME_SYUKEI2(f, table);
        else
            A_SYUKEI_NAME_SYUKEI(f, table);
    });
}

bool PrintBudget(QWidget *owner, const PreviewFactory &makePreview, const TYosanModel &model,
                 const QString &summaryDate, const std::function<void()> &callerRestore)
{
    const QString kubun = CurrentRowText(DM_db_lookup ? DM_db_lookup->CDS_T_YOSAN_PRINT : nullptr, "PRINT_KUBUN");
    const QString dfOut = CurrentRowText(DM_db_lookup ? DM_db_lookup->CDS_T_YOSAN_PRINT : nullptr, "DF_OUT");
    switch (BudgetVariantOf(kubun, dfOut)) {
    case BudgetVariant::PerHeading:
        return RunPrintJob(
            owner, makePreview, QStringLiteral("実行予算書"),
            [&](TF_ap_m &f) { A_YOSAN(f, model, summaryDate); }, false, callerRestore);
    case BudgetVariant::AsDisplayed:
        return RunPrintJob(
            owner, makePreview, QStringLiteral("実行予算書"),
            [&](TF_ap_m &f) { A_YOSAN2(f, model, summaryDate); }, false, callerRestore);
    case BudgetVariant::UserTemplate:
        break;
    }
    return RunPrintJob(
        owner, makePreview, QStringLiteral("実行予算書・オリジナル"),
        [&](TF_ap_m &f) { A_YOSAN3(f, model, summaryDate); }, true, callerRestore);
}

// ---- Supplier summary ----

namespace {

void supplierPrint(TF_ap_m &form, const SupplierSummary &summary, bool totals)
{
    form.A_PRE_SYORI();
    form.Guarded([&] {
        form.XlsReport1.RequireSheets({totals ? QStringLiteral("発注先別集計表") : QStringLiteral("発注先別内訳集計表")});
        ReportSink sink(form.XlsReport1);
        SupplierPrint print(sink, summary, settings::Current().TANKA_DECIMAL_FORMAT, form.Y,
                                      form.PRINT_SHEET, form.INC_Y, form.RECORD_SU);
        if (totals)
            print.Totals();
        else
            print.Breakdown();
    });
    if (!form.Failed())
        form.A_AFTER_SYORI();
}

}  // namespace

void A_YOSAN_SYUKEI(TF_ap_m &form, const SupplierSummary &summary)
{
    supplierPrint(form, summary, false);
}

void A_YOSAN_SYUKEI_TOTAL(TF_ap_m &form, const SupplierSummary &summary)
{
    supplierPrint(form, summary, true);
}

bool PrintSupplierSummary(QWidget *owner, const PreviewFactory &makePreview, const QString &call,
                          const SupplierSummary &summary)
{
    const bool totals = call == QStringLiteral("発注先別集計表");
    return RunPrintJob(owner, makePreview, totals ? call : QStringLiteral("発注先別内訳集計表"), [&](TF_ap_m &f) {
        if (totals)
            A_YOSAN_SYUKEI_TOTAL(f, summary);
        else
            A_YOSAN_SYUKEI(f, summary);
    });
}

}  // namespace tplprint
