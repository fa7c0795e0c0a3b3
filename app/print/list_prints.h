#pragma once
// The pages of the list prints and of the address labels without the PDF
// and the preview (TF_ap_m's actions add those): for measuring the fill.

#include "app/print/ap_m.h"

#include <QStringList>

namespace list_prints {

enum class ListKind { Employees, Customers, Suppliers, Estimates, Orders };

// The template begun (A_PRE_SYORI, CALL set by the caller) and every row of
// the list's dataset on its pages; throws report::ReportError.
void FillList(TF_ap_m &form, ListKind kind);
// The label pages on a blank book; throws report::ReportError.
void FillLabels(TF_ap_m &form, bool customer, bool all, const QStringList &selection);

}  // namespace list_prints
