// The lines, closing lines and final passes of the budget workbook in the
// user's template (budget_user_book.h).

#include "output/workbook/budget_user_book.h"

#include "editors/purchasing/yosan_model.h"
#include "output/workbook/xls_m.h"

namespace tplbook {

struct BudgetBook::LineState {
};

void BudgetBook::LineStateDeleter::operator()(LineState *p) const
{
    delete p;
}

void BudgetBook::InitLines()
{
    lines_.reset(new LineState);
}

void BudgetBook::BlockLines(tree::NodeId first)
{
    for (tree::NodeId n = first; n != tree::NoNode; n = model_.VST().NextSibling(n)) {
        LineOverflow();
        DETAIL_ROW_ADD();
        LineRow(n);
        ++blockRows_;
        ++job_.Y;
    }
}

void BudgetBook::LineRow(tree::NodeId node)
{
    Marker().PutStr(data(node).R_M_LINK_ID);
}
void BudgetBook::ClosingLines() {}
void BudgetBook::HeadingStyling() {}
void BudgetBook::TotalStyling() {}
void BudgetBook::TaxFixUp() {}
void BudgetBook::ValueMode() {}

}  // namespace tplbook
