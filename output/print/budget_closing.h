#pragma once
// The closing lines of the execution budget, written once for its four
// outputs (the fixed print, the print and the workbook in the user's
// template, the default workbook): each line's label, the header fields of
// its amounts on the four sides (estimate, budget, ordered, remaining), its
// profits, its remark and the cover variables its amounts link to. Each
// output keeps its own order of the lines by price kind and its own cells;
// the condition of a line is the table's unless the output names another.

#include <QString>

#include <vector>

namespace ds {
class ClientDataSet;
}

namespace tplprint {

enum class BudgetLine {
    DiscountBefore,  // "[値　　　引]" before tax
    WorksTotal,      // "[工　事　計]"
    Welfare,         // "[法定福利費]"
    Total,           // "[合　　　計]"
    NonTaxable,      // "[うち非課税]"
    Tax,             // "[消　費　税]"
    DiscountAfter,   // "[値　　　引]" after tax
    TotalWithTax,    // "[税込み合計]"
};

struct BudgetClosingLine {
    BudgetLine id;
    const char *label;
    // The amounts: estimate, budget, ordered, remaining (null: none there).
    const char *m, *y, *t, *zan;
    // The profit rate and profit of the budget and of the orders (null: none).
    const char *riekiRitsu, *rieki, *tRiekiRitsu, *tRieki;
    const char *remark;  // the discount's remark
    // The cover variables of the amounts (null: not linked).
    const char *mVar, *yVar, *tVar, *zanVar;
};

// When a line is written.
enum class BudgetWhen {
    Table,    // the table's condition: a discount when its amount is not
              // null, the works total and the welfare cost with a welfare
              // cost, the non-taxable part with an estimate or ordered
              // non-taxable amount, any other line always
    Always,
    NotNull,  // the line's estimate amount is not null
};

const BudgetClosingLine &BudgetClosingOf(BudgetLine id);
bool BudgetLineShown(const BudgetClosingLine &line, BudgetWhen when, const ds::ClientDataSet &header);

// A line in an output's order, with its condition.
struct BudgetStep {
    BudgetLine id;
    BudgetWhen when = BudgetWhen::Table;
};
// The prices of the budget include tax (TANKA_KUBUN "税込").
bool BudgetTaxIncluded(const ds::ClientDataSet &header);

}  // namespace tplprint
