#pragma once
// The supplier summary of an execution budget written as a workbook on its
// fixed templates, a flat list each, from the first sheet's line row:
//  - the breakdown ("yosan_syukei_x.xlsx", line row 5, columns A-X): one
//    row per top-level node of the summary tree with its quantities, unit
//    prices and amount formulas (quantity × unit price rounded by the
//    budget's KEI_HASU, the remaining budget L - P), then the total line
//    "[合　計]" summing the lines; a list of 32 lines or more gets its bottom
//    rule on the total line;
//  - the totals ("yosan_syukei_total.xlsx", line row 4, columns A-F): one
//    row per row of CDS_YOSAN_SYUKEI in its current order, plain figures;
//    the dataset stands on its row again afterwards, also after a failure.
// The line row is deleted at the end, so that the first line stands where
// it was. Header values are guarded one by one; a failure elsewhere ends
// the run and the job drops the book.

#include <QString>

#include <functional>

class QWidget;
class TF_xls_m;
namespace tplprint {
struct SupplierSummary;
}

namespace supplierbook {

// The line row (0-based) of each template.
constexpr int kBreakdownRow = 4;
constexpr int kTotalsRow = 3;
// From this many lines (rows) on the list gets its bottom rule.
constexpr int kBreakdownRuleFrom = 32;
constexpr int kTotalsRuleFrom = 51;

// The bodies of TF_xls_m::A_YOSAN_SYUKEI and A_YOSAN_SYUKEI_TOTAL on the
// open book of `job`.
void Breakdown(TF_xls_m &job, const tplprint::SupplierSummary &summary);
void Totals(TF_xls_m &job, const tplprint::SupplierSummary &summary);

// The supplier summary window's Excel output into `outFile`: the totals
// for `call` "発注先別集計表", else the breakdown, run through xls_job::Run
// (the "in use" check, one error box on failure). True when written.
bool WriteSupplierBook(QWidget *owner, const QString &call, const tplprint::SupplierSummary &summary,
                       const QString &outFile);

// Opens a written book for the user (false: it could not be opened); by
// default xls_job::OpenBook, tests stand in.
inline std::function<bool(const QString &path, QWidget *owner)> OpenBook;

}  // namespace supplierbook
