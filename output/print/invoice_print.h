#pragma once
// The invoice printed into the template of its report format: the cover
// page from the sheet "表紙", the breakdown block by block (the top-level
// lines, then the children of every line whose level prints, in tree order)
// on pages from "内訳" (or continued on the cover), and after the top-level
// lines the closing lines: discounts, the welfare cost with its insurance
// rows, total, tax, earlier invoices, advance payments and the amount now
// billed.
//
// Reads the open invoice (header, lines, tree), the report format row and
// the company row; changes only the filter and position of the lines, which
// the caller restores.

#include "output/print/tree_document.h"

#include <functional>
#include <vector>

class TSeikyuDocument;

namespace tplprint {

extern template class TreePrint<TSeikyuDocument>;

class InvoicePrint : public TreePrint<TSeikyuDocument> {
public:
    // `kojiCd`: the project code of a project id ("" when none).
    InvoicePrint(TemplateSink &sink, TSeikyuDocument &doc, ds::ClientDataSet &format, ds::ClientDataSet &kaisya,
                 std::function<QString(const QString &)> kojiCd, int &Y, QString &PRINT_SHEET, int INC_Y);

    // The pieces of Run (DocumentPrint), in their order.
    // The cover page from "表紙" (none in the mode that prints only the
    // hidden levels); left open for the breakdown.
    void Cover() override;
    // The blocks: for each, the absolute pre-order index of its first node.
    std::vector<int> BlockList() const override;
    // The closing lines: the table of the invoice's price kind (with or
    // without tax), then the advance payments and the amount now billed.
    void ClosingLines() override;

    // The filter of a block's lines.
    static QString BlockFilter(bool top, const QString &parentLinkId);

protected:
    QString blockFilter(tree::NodeId first, bool top) const override;
};

}  // namespace tplprint
