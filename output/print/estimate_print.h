#pragma once
// The estimate printed into the template of its report format: the cover
// page from the sheet "表紙", the breakdown block by block (the level-0
// lines, then the children of every line whose children are printed, in
// tree order) on pages from "内訳" (or continued on the cover), and the
// closing lines after the level-0 lines.
//
// Reads the open estimate (header, lines, tree), the report format row and
// the company row; changes only the filter and position of the lines, which
// the caller restores.

#include "data/rules/estimate/mitsumori_editor.h"
#include "output/print/tree_document.h"

#include <functional>
#include <vector>

class TMitsumoriDocument;

namespace tplprint {

extern template class TreePrint<TMitsumoriDocument>;

class EstimatePrint : public TreePrint<TMitsumoriDocument> {
public:
    // `kojiCd`: the project code of a project id ("" when none).
    EstimatePrint(TemplateSink &sink, TMitsumoriDocument &doc, ds::ClientDataSet &format, ds::ClientDataSet &kaisya,
                  std::function<QString(const QString &)> kojiCd, int &Y, QString &PRINT_SHEET, int INC_Y);

    // The pieces of Run (DocumentPrint), in their order.
    // The cover page from "表紙" with its variables (none in the mode that
    // prints only the hidden levels); left open for the breakdown.
    void Cover() override;
    // The blocks: for each, the absolute pre-order index of its first node.
    std::vector<int> BlockList() const override;
    // The closing lines (only for an estimate that is not a unit-price one).
    void ClosingLines() override;

    // The filter of a block's lines.
    static QString BlockFilter(bool yFlg, bool level0, const QString &parentLinkId);

protected:
    QString blockFilter(tree::NodeId first, bool top) const override;
};

// The blocks of an estimate's breakdown over its tree: the absolute
// pre-order index of each block's first node, in tree order. `mode` is the
// format's HIDE_CHILD_PRINT_FLG ("○" every level, "" all but the levels
// below a hiding line, "●" only those), `yFlg` its Y_FLG ("○": also the
// blocks under lines with neither quantity nor amount).
std::vector<int> EstimateBlockList(const TMitsumoriTree &tree, const QString &mode, const QString &yFlg);

}  // namespace tplprint
