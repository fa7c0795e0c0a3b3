#pragma once
// The execution budget written into the user's own template (the format
// row's XLS_PATH, CALL "実行予算書・オリジナル"): the cover "表紙" with the
// budget's header values and its profit, rate and remaining-budget formulas,
// then the budget view's line tree block by block (the blocks the budget
// print takes too) on breakdown sheets copied from "内訳", one per heading
// or all on "内訳一覧", or beginning on the cover; the closing lines after
// the top-level block; the styling, tax and value passes at the end.
//
// The phases, in the order they run:
//   cover                               budget_user_book.cpp  CoverBlock
//   block list (the shared pre-pass)    budget_user_book.cpp  BlockList
//   per block: head                     budget_user_book.cpp  blockHead
//              lines                    budget_user_lines.cpp BlockLines
//              closing lines (top)      budget_user_lines.cpp ClosingLines
//              end of block             budget_user_book.cpp  blockEnd
//   last page filled                    budget_user_book.cpp  Blocks
//   heading styling (list sheet)        budget_user_lines.cpp HeadingStyling
//   total-line styling (KEI_FLG)        budget_user_lines.cpp TotalStyling
//   tax fix-up (FUNC_FLG)               budget_user_lines.cpp TaxFixUp
//   value mode (no FUNC_FLG)            budget_user_lines.cpp ValueMode
//   cover deleted ("●"), template sheet deleted: the frame (TemplateBook::Fill)
//
// Reads the budget model (tree, header CDS_YOSAN), the budget's cover texts
// (CDS_MITSUMORI_Y, opened and closed again by the cover), the company row,
// the budget format row and the column-letter table; changes nothing else.

#include "output/workbook/template_book.h"

#include "platform/dataset/money.h"
#include "platform/tree/node_store.h"

#include <QHash>

#include <memory>
#include <vector>

class TDM_db_m;
class TYosanModel;
struct TJikkoTreeData;

namespace tplbook {

// The 30 detail variables of the budget (with "**BIKOU" falling back to
// "**M_BIKOU" on the breakdown template) and the header variables its
// breakdown sheets link to the cover.
const Profile &BudgetProfile();

class BudgetBook : public TemplateBook {
public:
    // Index of each detail variable in BudgetProfile(), for Col, Has,
    // Letters, At and CellRef.
    enum V {
        vNo,
        vKomoku,
        vKikaku,
        vMSu,
        vYSu,
        vTani,
        vMTanka,
        vYTanka,
        vMKingaku,
        vYKingaku,
        vRiekiRitsu,
        vRieki,
        vBikou,  // "**BIKOU", or "**M_BIKOU" on a breakdown template without it
        vHattyusakiCd,
        vHattyusakiName,
        vTaxFlg,
        vTSu,
        vTTani,
        vTTanka,
        vTKingaku,
        vYZandaka,
        vTBikou,
        vTNo,
        vTJyokyo,
        vTDate,
        vTHattyusakiCd,
        vTHattyusakiName,
        vTTaxFlg,
        vUchiwakeMemo,
        vSyukeiName,
        vCount
    };

    // `format`: the budget format row (T_YOSAN_PRINT); `summaryDate`: the
    // summary date as the budget view shows it.
    BudgetBook(TF_xls_m &job, TDM_db_m &dm, TYosanModel &model, ds::ClientDataSet &format,
               ds::ClientDataSet &kaisya, ds::ClientDataSet *xlsCol, QString summaryDate);
    ~BudgetBook() override;

    // The absolute index of the first line of every block, in tree order:
    // the same pre-pass as the budget print's.
    std::vector<int> BlockList() const;

    // The cover's profit, rate and remaining-budget formulas: result
    // variable, operands A and B, rate or difference, the header field of
    // the cached figure.
    struct CoverFormula {
        const char *result;
        const char *a;
        const char *b;
        bool rate;
        const char *field;
    };
    static const std::vector<CoverFormula> &CoverFormulas();

protected:
    void CoverBlock() override;
    void Blocks() override;
    void FinalPass() override;
    std::vector<HeaderValue> SheetHeader() const override;

    // ---- Blocks (budget_user_book.cpp) ----
    // The block whose first line has the absolute index `entry`: its
    // heading, sheet, separator and heading rows, range starts.
    void blockHead(int entry);
    // After its lines (and closing lines): the page filled, the heading's
    // amounts linked to the block's sum, on to the breakdown sheets.
    void blockEnd();
    void headingLinks();

    // ---- Lines, closing lines and final passes (budget_user_lines.cpp) ----
    // Once before the first block: the line writer's own state.
    void InitLines();
    // The block's first line and every following sibling, one row each,
    // with the cover overflow before each line; raises Y and blockRows_.
    void BlockLines(tree::NodeId first);
    // One line on the current row DSR + Y (opened by the caller's
    // DETAIL_ROW_ADD).
    void LineRow(tree::NodeId node);
    // After the lines of the top-level block: the closing lines by the
    // estimate's price kind (tax-exclusive or tax-inclusive).
    void ClosingLines();
    // The final passes, each over every sheet.
    void HeadingStyling();  // DTL_NOT_KAIPAGE_FLG "○"
    void TotalStyling();    // KEI_FLG "○"
    void TaxFixUp();        // FUNC_FLG "○"
    void ValueMode();       // FUNC_FLG off

    ds::ClientDataSet &header() const;  // CDS_YOSAN
    const TJikkoTreeData &data(tree::NodeId n) const;
    bool listSheet() const { return FormatOn("DTL_NOT_KAIPAGE_FLG"); }

    TDM_db_m &dm_;
    TYosanModel &model_;
    ds::ClientDataSet &kaisya_;
    QString summaryDate_;

    // The block being written.
    int blockIndex_ = 0;
    tree::NodeId first_ = tree::NoNode;    // its first line
    tree::NodeId heading_ = tree::NoNode;  // the parent of the first line; none for the top level
    // The tree's nodes by absolute index, for the block list's entries.
    std::vector<tree::NodeId> order_;

    // Column 0 of each sheet as far as it was read by the heading links:
    // the first row of every key, the row to read on from. Rows above it do
    // not change while the blocks are written.
    struct KeyIndex {
        int next = -1;
        QHash<QString, int> first;
    };
    std::vector<KeyIndex> keys_;

    // The line writer's state, defined with it (budget_user_lines.cpp).
    struct LineState;
    struct LineStateDeleter {
        void operator()(LineState *p) const;
    };
    std::unique_ptr<LineState, LineStateDeleter> lines_;
};

}  // namespace tplbook
