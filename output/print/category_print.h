#pragma once
// The category summary ("分類別集計表") printed on the fixed template
// "syukei_name_syukei.xlsx": pages copied from "内訳", 34 lines a page, one
// template row a line. A page carries eight category columns; a summary
// with more categories prints the whole table again for each further group
// of eight (a column group), every group starting on a new page. Two
// layouts:
//  - from the top (FromTop, A_SYUKEI_NAME_SYUKEI2): every row of the tree in
//    tree order, parents in bold;
//  - per level (PerLevel, A_SYUKEI_NAME_SYUKEI): the top-level rows, then
//    the children of every row that has any (a budget line's order rows
//    excepted) under a bold heading that repeats the parent, one after
//    another or each block on its own page
//    (DF_KAI_PAGE_FLG "○").
//
// Reads the summary's tree and category list as the window shows them and
// changes nothing. The page-header texts are written guarded; every other
// write fails the print when the template lacks its variable.

#include "output/print/template_document.h"
#include "editors/purchasing/syukei_name_model.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tplprint {

// What the category summary's outputs read of the open summary window.
struct CategoryTable {
    const TSyukeiNameTree *tree = nullptr;
    QStringList categories;  // the window's category columns in order; "" the lines without a category
    QString viewKubun;       // VIEW_KUBUN
    QString kubunText;       // the text of the mode box CB_M_Y
    QString kojiName;        // KOJI_NAME of the budget's estimate
};

// The display mode's side: the budget ("実行金額", "実行構成比") or the
// estimate (every other text).
bool CategoryBudgetSide(const QString &viewKubun);
// "実行数量" on the budget side, else "見積数量".
QString CategoryQuantityName(const QString &viewKubun);
// The value of category slot `slot` (0-based) of a row in a display mode:
// the amount, the gross profit, or the composition ratio in percent (the
// slot's amount over the row's amount, over the running sum on a subtotal
// or total row, rounded to four decimals, ties to even; 0 on a zero base).
// None for a mode text that is none of the five.
std::optional<Money> CategoryValue(const TSyukeiNameSyukeiTreeData &d, int slot, const QString &viewKubun);

// The first row of each block of the summary by heading, in the print and
// the workbook alike: the first row, then the first child of every row that
// has children, in tree order. A budget line whose orders the budget hung
// below it is one line of its heading's block, as in the budget's own
// outputs: its order rows make no block, so no amount is listed twice.
std::vector<tree::NodeId> CategoryBlockList(const TSyukeiNameTree &tree);

class CategoryPrint : public TemplateDocument {
public:
    static constexpr int kGroupColumns = 8;

    // `settings`: the output settings row (T_SYUKEI_NAME_PRINT); `Y`,
    // `PRINT_SHEET` and the template rows per line are the print form's.
    CategoryPrint(TemplateSink &sink, ds::ClientDataSet &settings, const CategoryTable &table, int &Y,
                  QString &PRINT_SHEET, int INC_Y, int linesPerPage);

    // Column groups of eight categories (0 without a category).
    int ColumnGroups() const;
    // Both layouts print at least one page: a summary without categories
    // prints its rows without values, one without rows its page header.
    // The first row of each block of the per-level print (CategoryBlockList).
    std::vector<tree::NodeId> BlockList() const;

    void FromTop();
    void PerLevel();

protected:
    void PAGE_HEADER_WRITE() override;

private:
    int pageGroups() const;
    void beginPage();
    void line(tree::NodeId n, bool parentsBold);
    void headingLine(tree::NodeId parent);
    const TSyukeiNameTree &tree() const { return *table_.tree; }

    const CategoryTable &table_;
    int group_ = 0;
};

}  // namespace tplprint
