#pragma once
// The category summary workbook ("分類別集計表") on the fixed template
// syukei_name_syukei_x.xlsx. The template sheet "内訳" has the header in
// rows 1-4 and its detail row in row 5 (DSR 4); columns A (link id), B item,
// C specification, D total quantity, E quantity, F unit, then fifty
// category columns G to BD. The columns of the categories the summary does
// not have are deleted from "内訳" before any sheet is copied from it, so
// every copy, header and formula sees the final columns. Two layouts:
//  - by heading (TF_xls_m::A_SYUKEI_NAME_SYUKEI): the top-level rows, then
//    the children of every row that has any under a heading row (a budget
//    line's order rows excepted: tplprint::CategoryBlockList); one sheet
//    a group ("○" in DF_KAI_PAGE_FLG) or all on "内訳一覧"; subtotal and
//    total rows hold SUM formulas (not in the two ratio modes); each group
//    filled with blank rows to the end of its 34-row page;
//  - from the top (TF_xls_m::A_SYUKEI_NAME_SYUKEI2): every row in tree
//    order on "内訳一覧", parents bold, values only.
// A printed page holds 34 lines: a page break stands every 34 rows below
// the header (after the heading row and 34 lines on a heading's own
// sheet), whatever scale fits the category columns on the page.
// Reads the summary as its window shows it; changes nothing.

#include "output/print/category_print.h"

#include <QString>

class QWidget;
class TF_xls_m;

namespace catbook {

constexpr int kLinesPerPage = 34;
constexpr int kFirstRow = 4;          // DSR, 0-based
constexpr int kFirstCategoryCol = 6;  // G
constexpr int kTemplateCategories = 50;

// Blank rows after a group of `lines` lines: to the end of its last page
// (none on a full page); `continuousTop`: the top-level group on the one
// sheet, one row less (the next group's separator row ends the page).
int BlankRows(int lines, bool continuousTop);

class CategoryBook {
public:
    // `continuous`: every group on one sheet (DF_KAI_PAGE_FLG not "○").
    CategoryBook(TF_xls_m &job, const tplprint::CategoryTable &table, bool continuous);

    // Outside the protection: the category count and the surplus category
    // columns deleted from "内訳". Throws when the book has no "内訳".
    void Prepare();
    void PerHeading();
    void FromTop();

    int Categories() const { return n_; }

private:
    void UCHIWAKE_SHEET_ADD(tree::NodeId parent);
    void newRow();
    void lineRow(tree::NodeId n, bool fromTop);
    void categoryCells(const TSyukeiNameSyukeiTreeData &d, bool formulas, int I);
    void putQuantity(int col, const Money &value);
    void pageBreaks();
    void finish();

    TF_xls_m &job_;
    const tplprint::CategoryTable &table_;
    const TSyukeiNameTree &tree_;
    bool continuous_;
    int n_ = 0;
    bool sheetAdded_ = false;
    bool headingFirst_ = false;  // the current sheet begins with a heading row
    qint64 linkColor_ = 0;
    QString suFormat_, suDecimalFormat_;
    QString sheet_;  // the output sheet being written
};

// The summary window's Excel output into `outFile`: A_SYUKEI_NAME_SYUKEI2
// when `fromTop`, else A_SYUKEI_NAME_SYUKEI, run through xls_job::Run (the
// "in use" check, one error box on failure). True when the book was written.
bool WriteCategoryBook(QWidget *owner, const tplprint::CategoryTable &table, bool fromTop, const QString &outFile);

}  // namespace catbook
