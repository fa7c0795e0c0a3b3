#pragma once
// The budget's printed and written forms, reached through hooks so that the
// budget view does not depend on the print and workbook layers: the print
// preview and the workbook of the budget loaded in a view, in the format
// the choice dialog left in CDS_T_YOSAN_PRINT. A hook left empty keeps its
// commands disabled (print: 印刷; book: Excelファイル and PDFファイル, the PDF
// being made of a work copy of the book).

#include <QString>

#include <functional>

class QWidget;
class TYosanModel;

// Which budget document an output makes.
enum class BudgetFormat {
    PerHeading,  // the fixed format, by heading level (DF_OUT other than "先頭から")
    FromTop,     // the fixed format, every line from the top ("先頭から")
    Template,    // the user's template file (PRINT_KUBUN other than "既定")
};

// The format of the current T_YOSAN_PRINT row (DM_db_lookup's CDS_T_YOSAN_PRINT).
BudgetFormat CurrentBudgetFormat();

struct BudgetOutputs {
    // Shows the print preview of the budget; true when it was shown.
    std::function<bool(QWidget *owner, TYosanModel &budget, BudgetFormat format)> print;
    // Writes the budget's workbook to `outFile`; true when written (a
    // failure has been shown).
    std::function<bool(QWidget *owner, TYosanModel &budget, BudgetFormat format, const QString &outFile)> book;
};

BudgetOutputs &BudgetOutputHooks();
