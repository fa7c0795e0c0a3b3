#pragma once
// A document whose breakdown is a line tree (estimate, invoice, execution
// budget), printed into a user's template block by block: one block for
// the top-level lines and one for the children of every parent whose level
// prints, in tree order. This layer holds what those documents share: the
// block list over the tree, the block loop (the four ways a block starts,
// the breadcrumb of "**MIDASHI", continuous pages with a heading and one
// empty row between blocks, or a page per block), the heading row, the
// closing-line table and the welfare insurance rows. A document adds its
// lines' filter, its line row, its page header and its closing rows.

#include "output/print/template_document.h"
#include "output/print/template_vars.h"

#include "platform/tree/node_store.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace tplprint {

// The blocks of a breakdown over a tree: the absolute pre-order index of
// each block's first node, in tree order. `mode` is the format's
// HIDE_CHILD_PRINT_FLG: "○" every level, "" (NULL) all but the levels below
// a line that hides its children, "●" only those hidden levels (and then no
// top-level block). `sold` (optional) is the document's test of a parent
// whose children may print at all: it is asked about a block's parent, and
// in the "●" mode about the top-level line above it. `hiddenLevelPrints`
// (the execution budget): outside the "●" mode the children of a hiding line
// still make their block, and only the levels below them are left out.
std::vector<int> BlockListOfNodes(const tree::NodeStore &tree, const QString &mode,
                                  const std::function<bool(tree::NodeId)> &hidesChildren,
                                  const std::function<bool(tree::NodeId)> &sold = {},
                                  bool hiddenLevelPrints = false);

// The same over a tree whose records carry R_HIDE_CHILD_FLG ("○": the
// line's children form a hidden level).
template <class R>
std::vector<int> BlockList(const tree::Tree<R> &tree, const QString &mode,
                           const std::function<bool(tree::NodeId)> &sold = {}, bool hiddenLevelPrints = false)
{
    return BlockListOfNodes(
        tree, mode,
        [&tree](tree::NodeId n) { return tree.Data(n).R_HIDE_CHILD_FLG == QStringLiteral("○"); }, sold,
        hiddenLevelPrints);
}

// The nodes of a tree in pre-order, collapsed branches included: entry i is
// the node of absolute index i.
std::vector<tree::NodeId> PreOrder(const tree::NodeStore &tree);

// A parent id inside a filter text: quoted, a quote in it doubled.
QString FilterQuoted(const QString &id);

class TreeDocument : public TemplateDocument {
public:
    TreeDocument(TemplateSink &sink, ds::ClientDataSet &format, ds::ClientDataSet &lines,
                 const tree::NodeStore &tree, int &Y, QString &PRINT_SHEET, int INC_Y);

    // One closing line of a document's table, as data: its label, the
    // condition that prints it, its amounts and its remark.
    enum class When {
        Always,
        NonZero,  // the test field, read as an amount, is not 0 (NULL is 0)
        NotNull,  // the test field holds a value (a stored 0 prints)
    };
    struct ClosingRow {
        const char *label;
        When when = When::Always;
        const char *test = nullptr;  // the field of the condition
        // Variables and the header fields written to them as amounts.
        std::vector<std::pair<const char *, const char *>> amounts;
        const char *remark = nullptr;  // the header field written to "**BIKOU"
        // The welfare cost: with the format's H_FUKURIHI_DTL_FLG the
        // insurance rows come before it and one empty row after it.
        bool welfare = false;
        bool enabled = true;  // off: never printed
    };

protected:
    // The block loop over `blocks` (see BlockList): each block's lines
    // filtered, its start, its lines; after the top-level block the closing
    // lines (ClosingLines) and, for continuous printing, the rest of the
    // page left empty, so that the next block begins a new page; then on
    // breakdown sheets. The last page is ended after the loop.
    void Blocks(const std::vector<int> &blocks);

    // The closing rows in order, each with the page-full check, the
    // total-row font on `keiCells` and its values. `header` is the row the
    // conditions and amounts are read from; `sides` the prefixes of the
    // insurance rows' amounts ("M_", "Y_" or "S_").
    void ClosingTable(const std::vector<ClosingRow> &rows, const ds::ClientDataSet &header,
                      const QStringList &keiCells, const QStringList &sides);

    // The filter of a block's lines (the top-level block or the children of
    // the first node's parent).
    virtual QString blockFilter(tree::NodeId first, bool top) const = 0;
    // The breadcrumb of the block of `first`: its ancestors' names.
    virtual QString blockLabel(tree::NodeId first) const = 0;
    // A heading row's texts: the parent's number, name and remark.
    struct Heading {
        QString no;
        QString name;
        QString remark;
    };
    virtual Heading heading(tree::NodeId parent) const = 0;
    // One line of the current record at row Y (the page-full check made).
    virtual void lineRow() = 0;
    // The lines of a block, each after the page-full check, Y moving on by
    // one a line: by default the rows of the lines dataset under the
    // block's filter. A document that prints from its tree's records walks
    // the first node's siblings instead.
    virtual void blockLines(tree::NodeId first, bool top);
    // The closing lines after the top-level block.
    virtual void ClosingLines() = 0;

    ds::ClientDataSet &lines_;
    const tree::NodeStore &tree_;
    QString label_;  // the current block's breadcrumb

private:
    void blockStart(tree::NodeId parent, bool &firstBlock);
    void headingRow(tree::NodeId parent);
    void welfareBreakdown(const ds::ClientDataSet &header, const QStringList &sides);
};

// A document printed in the same three steps, whatever its kind: the
// opening (the unit-price switch and the sheet the lines start on), the
// cover page and the breakdown with its closing lines.
class DocumentPrint : public TreeDocument {
public:
    using TreeDocument::TreeDocument;

    // Everything after the print job's set-up: the opening, the cover, the
    // breakdown with the closing lines, the last page ended.
    void Run()
    {
        Opening();
        Cover();
        Breakdown();
    }
    // The unit-price switch and the sheet the output starts on.
    void Opening();
    // The cover page from "表紙" (none in the mode that prints only the
    // hidden levels); left open for the breakdown.
    virtual void Cover() = 0;
    // The block loop, the closing lines after the top-level block, and the
    // last page ended.
    virtual void Breakdown() = 0;

protected:
    // The cover page from "表紙" (none in the mode that prints only the
    // hidden levels): the header of `profile` with the project code
    // `kojiCd` gives (none: no code), the company, the `amounts`, the
    // employee in charge and the stamp. Left open for the breakdown.
    void CoverPage(const ds::ClientDataSet &header, const ds::ClientDataSet &kaisya,
                   const tplvars::DocumentProfile &profile, const std::function<QString(const QString &)> &kojiCd,
                   const std::vector<tplvars::VarList> &amounts);
    // The header of a breakdown page: the block's breadcrumb on a page per
    // block, the company, the document's number, project, date and customer.
    void DocumentPageHeader(const ds::ClientDataSet &header, const ds::ClientDataSet &kaisya,
                            const tplvars::DocumentProfile &profile);

    bool tankaFlg_ = false;  // unit prices of a quantity of 1 are printed too
};

// A document of a line tree (estimate, invoice) printed by its kind: the
// cover profile, the line layout; the kind adds its cover amounts, its
// blocks and their filter and its closing lines. The members are defined in
// tree_print_impl.h, instantiated once by each kind.
template <class Document>
class TreePrint : public DocumentPrint {
public:
    // `kojiCd`: the project code of a project id ("" when none).
    TreePrint(TemplateSink &sink, Document &doc, ds::ClientDataSet &format, ds::ClientDataSet &kaisya,
              std::function<QString(const QString &)> kojiCd, int &y, QString &printSheet, int incY,
              const tplvars::DocumentProfile &profile, const LineLayout &line);

    // The blocks: for each, the absolute pre-order index of its first node.
    virtual std::vector<int> BlockList() const = 0;
    // The block loop, the closing lines after the top-level block, and the
    // last page ended.
    void Breakdown() override;

protected:
    void PAGE_HEADER_WRITE() override;
    QString blockLabel(tree::NodeId first) const override;
    Heading heading(tree::NodeId parent) const override;
    void lineRow() override;
    // The cover page with the kind's `amounts`.
    void coverPage(const std::vector<tplvars::VarList> &amounts);

    ds::ClientDataSet &header() const;
    ds::ClientDataSet &lines() const;

    Document &doc_;
    ds::ClientDataSet &kaisya_;
    std::function<QString(const QString &)> kojiCd_;
    const tplvars::DocumentProfile &profile_;
    const LineLayout &line_;
};

}  // namespace tplprint
