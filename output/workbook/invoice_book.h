#pragma once
// The invoice written into the workbook template of its report format:
// the cover (header, customer, project, amounts, free items, company,
// staff, stamp), then block by block (the top-level lines, then the
// children of every line whose level is printed, in tree order) the line
// rows with their formulas (unit prices, amounts, subtotals, totals,
// expense lines), each heading's amount linked to the total of its block.
//
// Reads the open invoice (header, lines, tree), the report format row, the
// company row and the column-letter table; the caller restores the lines'
// filter and current row.

#include "output/workbook/line_book.h"

#include "data/rules/invoice/seikyu_editor.h"

#include <functional>

class TSeikyuDocument;

namespace tplbook {

// The 13 detail variables (7 of them lettered) and the 5 cover-linked
// header variables of the invoice.
const Profile &InvoiceProfile();

extern template class TreeBook<TSeikyuDocument>;

class InvoiceBook : public TreeBook<TSeikyuDocument> {
public:
    InvoiceBook(TF_xls_m &job, TSeikyuDocument &doc, ds::ClientDataSet &format, ds::ClientDataSet &kaisya,
                ds::ClientDataSet *xlsCol);
    ~InvoiceBook() override;

protected:
    std::vector<tplvars::VarList> CoverAmounts() const override;
    void Blocks() override;

    // After the lines of the top-level block: the closing lines, from the
    // discounts through the tax and the earlier invoices to the amount
    // billed; each raises Y and blockRows_.
    void ClosingLines() override;
    QString ParentKeyOf(tree::NodeId first) const override;
    BlockTotal TotalOf(tree::NodeId parent) const override;
    // Heading and total fonts; with formulas on, the tax and the amount
    // billed as formulas over the closing rows; with formulas off, every
    // formula of the amount columns and the cover totals as their values.
    void FinalPass() override;
    void taxFormulas();
    void valueConversion();

    // ---- Closing lines ----
    // The invoice's closing plan by its price kind, its advances last.
    std::vector<ClosingStep> ClosingPlan();
    // A cover variable linked to the amount cell of the current closing
    // row: the reference itself, or a formula made from it.
    struct RefLink {
        QByteArray var;
        std::function<QString(const QString &ref)> formula;  // none: the reference
        double cached;
    };
    std::vector<CoverLink> onRow(const std::vector<RefLink> &links) const;
    RefLink link(const char *var, const char *field) const;
    QString linesTotal();
    QString labelTotal(bool previous);
    QString komiTotal();
    void welfareSection();
    // The cover-side 1-based row and sheet index of "[税込み合計]".
    int komiRow_ = 0;
    int komiSheet_ = -1;


    int vSu_, vTanka_, vKin_, vBikou_, vNebiki_;
};

}  // namespace tplbook
