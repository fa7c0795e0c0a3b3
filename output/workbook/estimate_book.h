#pragma once
// The estimate written into the workbook template of its report format:
// the cover block, then block by block (the top-level lines, then the
// children of every line whose level is printed, in tree order) the line
// rows with their formulas (unit prices, amounts, profits, subtotals,
// expense lines), each heading's amount linked to the total of its block,
// the closing lines after the top-level block and the final pass.
//
// Reads the open estimate (header, lines, tree), the report format row, the
// company row and the column-letter table; leaves the lines' filter and
// current row as it found them.

#include "output/workbook/line_book.h"

#include "data/rules/estimate/mitsumori_editor.h"

#include <functional>

class TMitsumoriDocument;
class TDM_db_lookup;

namespace ds {
class Field;
}

namespace tplbook {

// The detail variables and cover-linked header variables of the estimate.
const Profile &EstimateProfile();

extern template class TreeBook<TMitsumoriDocument>;

class EstimateBook : public TreeBook<TMitsumoriDocument> {
public:
    EstimateBook(TF_xls_m &job, TMitsumoriDocument &doc, ds::ClientDataSet &format, ds::ClientDataSet &kaisya,
                 ds::ClientDataSet *xlsCol);
    ~EstimateBook() override;

    // The filter of a block's lines.
    static QString BlockFilter(bool yFlg, bool level0, const QString &parentLinkId);

protected:
    std::vector<tplvars::VarList> CoverAmounts() const override;
    void Blocks() override;
    void FinalPass() override;

    // After the lines of the top-level block of an estimate that is not a
    // unit-price one: the closing lines; each raises Y and blockRows_.
    void ClosingLines() override;
    QString ParentKeyOf(tree::NodeId first) const override;
    BlockTotal TotalOf(tree::NodeId parent) const override;

    // ---- Closing lines ----
    // The statutory welfare cost after the construction total: its total
    // line, itemised per insurance when the format asks for it.
    virtual void WelfareSection();
    enum class Term { Lines, LabelSum, TaxIncluded };
    QString closingTerm(Term term, int kin, const QString &prefix, int from, int to) const;
    // The formula of a closing total of the current row; empty when no row
    // stands above it.
    QString closingFormula(Term term, int kin);
    void putTotal(int var, Term term, const char *field);
    void putClosingProfit(const char *rateField, const char *profitField, bool checked);
    void coverLinks(const std::vector<CoverLink> &links) { LinkCover(links); }
    CoverLink cellLink(const char *var, int kin, const char *field) const
    {
        return CellLink(var, kin, headerNumber(field));
    }
    // The estimate's closing plan by its price kind and tax print.
    std::vector<ClosingStep> ClosingPlan(bool taxIncluded);
    ClosingStep discountRow(const char *amount, const char *remark, bool linked);
    ClosingStep constructionTotal(const std::function<bool()> &when);
    ClosingStep sumRow(const QString &label, Term term, const char *const fields[4], const char *const vars[4],
                       bool checked);
    ClosingStep plainRow(const QString &label, const char *mField, const char *yField, const char *mVar,
                         const char *yVar, bool taxExclusiveLinks, const std::function<bool()> &when);
    // Final pass: the tax as a formula over the book's own cells, or every
    // formula of the amount columns and the cover totals as its value.
    void taxFormulas();
    void valueConversion();

    // ---- Line rows ----
    void LineProfit(bool subtotalKind) override;
    // The selling side by the frame, the cost side its share of it.
    void ExpenseAmounts() override;

    // The sheet index and 1-based row of the last closing total written.
    struct ClosingAt {
        int sheet = -1;
        int row = 0;
    } closingAt_;
    // The amount cells of the insurance lines, joined by "+".
    QString mWelfare_, yWelfare_;

    // Variable indexes.
    int vMSu_, vYSu_, vMTanka_, vYTanka_, vMKin_, vYKin_, vRiekiRitsu_, vRieki_, vBikou_, vHcd_, vHname_, vNebiki_,
        vShikiri_, vMemo_, vSyukei_;
};

}  // namespace tplbook
