#pragma once
// Tells the main window how to open the windows of the rest of the program.

namespace start {

void RegisterWindows();

// Connects the document editors' address dialogs to the postal-code search
// (part of RegisterWindows).
void RegisterZipSearch();

// Connects the order editor's, the budget view's and the supplier
// summary's print and workbook commands to their writers (part of
// RegisterWindows).
void RegisterDocumentOutputs();
// The supplier summary's print and workbook (part of RegisterDocumentOutputs).
void RegisterSupplierSummaryOutputs();

}  // namespace start
