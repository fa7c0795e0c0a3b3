#pragma once
// The default execution-budget workbook on the fixed template yosan_x.xlsx:
// the cover "表紙" (the budget cover values with live profit and rate
// formulas on its fixed cells) and the breakdown, copied from the template
// sheet "内訳" (35 detail rows a page, 25 columns A-Y from row 4):
//  - per heading (TF_xls_m::A_YOSAN): the top-level lines, then a block of
//    the children of every line that has any, each block on a sheet of its
//    own named from its heading, or all of them one after another on
//    "内訳一覧" when the print settings' DF_KAI_PAGE_FLG is not "○"; amount
//    cells hold formulas over the quantities, unit prices and the rows
//    above, with the stored amounts as their cached figures;
//  - as displayed (TF_xls_m::A_YOSAN2): every line in tree order on
//    "内訳一覧", parents in bold without amounts.
// Reads the budget model's tree and header (CDS_YOSAN), the company row, the
// print settings row and the budget's cover texts (CDS_MITSUMORI_Y, opened
// and closed again by the cover); changes nothing else.

#include "platform/dataset/money.h"
#include "platform/tree/node_store.h"

#include <QString>

#include <functional>

class QWidget;
class TF_xls_m;
class TDM_db_m;
class TYosanModel;
struct TJikkoTreeData;
namespace ds {
class ClientDataSet;
}
namespace xlsx {
class TXlsx;
class XlsCell;
}

namespace yosanbook {

// Rows of a breakdown page.
constexpr int kLinesPerPage = 35;
// The first detail row (0-based) of a breakdown sheet.
constexpr int kFirstRow = 3;

class YosanBook {
public:
    // `settings`: the budget print settings row (DF_KAI_PAGE_FLG);
    // `summaryDate`: the summary date as the budget view shows it.
    YosanBook(TF_xls_m &job, TDM_db_m &dm, TYosanModel &model, ds::ClientDataSet &kaisya,
              ds::ClientDataSet *settings, QString summaryDate);

    // The cover on "表紙", which stays selected: every item guarded by
    // itself, the profits and rates as formulas on the fixed cells (a rate
    // of a zero base shows 0), the budget's own texts from CDS_MITSUMORI_Y,
    // which is closed again on every path. Throws when the book has no
    // "表紙" or the budget texts cannot be read.
    void YOSAN_HYOSHI_WRITE();

    // The breakdown per heading / as displayed, then the template sheet
    // "内訳" deleted. Control failures end the run (the job drops the book).
    void PerHeading();
    void AsDisplayed();

    // Writes the closing lines of the top-level block below its lines
    // (both layouts) and returns how many rows it wrote; none when unset.
    std::function<int(YosanBook &)> closingLines;

    // ---- State and cells for the closing lines ----
    TF_xls_m &job() { return job_; }
    xlsx::TXlsx &book();
    ds::ClientDataSet &header() const;
    const QString &sheetName() const { return sheetName_; }
    bool asDisplayed() const { return asDisplayed_; }
    // A fresh row at DSR + Y: the first detail row copied there (when Y > 0),
    // then cleared.
    void PrepareRow();
    xlsx::XlsCell At(int col);  // the cell of `col` in row DSR + Y
    void PutValueCell(int col, double value);
    void PutFormulaCell(int col, const QString &formula, double cached);
    qint64 linkColor() const { return linkColor_; }

private:
    void UCHIWAKE_SET();
    void UCHIWAKE_SHEET_ADD(tree::NodeId heading);
    void DETAIL_ROW_CLEAR();
    void pageBreaks();
    void fill(int rows);
    void detailLine(tree::NodeId n);
    void displayedLine(tree::NodeId n);
    void quantities(const TJikkoTreeData &d, bool unitPrices);
    void putQuantity(int col, const Money &value, bool unitPrice);
    // The ordered amount of a line that nothing was ordered on shows
    // blank, as in the print, while its cell keeps what it holds.
    void unorderedBlank(const TJikkoTreeData &d);
    QString product(const char *x, const char *y, int r, const TJikkoTreeData &d, bool percent) const;

    TF_xls_m &job_;
    TDM_db_m &dm_;
    TYosanModel &model_;
    ds::ClientDataSet &kaisya_;
    ds::ClientDataSet *settings_;
    QString summaryDate_;
    qint64 linkColor_ = 0;
    QString hasu_;  // KEI_HASU of the budget

    bool oneSheet_ = false;
    bool asDisplayed_ = false;
    bool newSheet_ = false;
    QString sheetName_;
    int curRow_ = 0;
    int keihiSyokeiRow_ = 0;
    int keihiKaisoRow_ = 0;
    QString prevKeiCell_;
};

// The budget view's default Excel output into `outFile`: A_YOSAN2 when the
// print settings' DF_OUT is "先頭から", else A_YOSAN, run through
// xls_job::Run (the "in use" check, one error box on failure). True when the
// book was written.
bool WriteDefaultBudgetBook(QWidget *owner, TYosanModel &model, const QString &summaryDate, const QString &outFile);

// The closing lines of the budget by its price kind (TANKA_KUBUN "税込" or
// not), with their cover links; the rows written.
int ClosingLines(YosanBook &book);

}  // namespace yosanbook
