#pragma once
// The execution budget printed on the fixed template "yosan_p.xlsx": the
// cover from the sheet "表紙" (shared with the budget in the user's
// template), then detail pages copied from "実行予算書", 17 lines a page and
// two template rows a line. Two layouts:
//  - per heading (PerHeading): the top-level lines with the closing lines,
//    then for every line that has children a bold heading and its children;
//  - as displayed (AsDisplayed): every line once in tree order, parents in
//    bold without their amounts, then the closing lines.
//
// Reads the budget model's tree and header (CDS_YOSAN), the company row, the
// budget print settings row (T_YOSAN_PRINT) and the budget's cover texts
// (CDS_MITSUMORI_Y, opened and closed by the cover); changes nothing else.

#include "output/print/template_vars.h"
#include "output/print/tree_document.h"
#include "platform/tree/node_store.h"

#include <QString>

#include <functional>
#include <vector>

class TDM_db_m;
class TYosanModel;
struct TJikkoTreeData;

namespace tplprint {

// Which budget print the settings row asks for.
enum class BudgetVariant {
    PerHeading,    // A_YOSAN
    AsDisplayed,   // A_YOSAN2
    UserTemplate,  // A_YOSAN3
};
// PRINT_KUBUN "既定" prints on the fixed template, as displayed when DF_OUT
// is "先頭から", else per heading; any other PRINT_KUBUN in the user's
// template.
BudgetVariant BudgetVariantOf(const QString &printKubun, const QString &dfOut);

// The cover of every budget print (sheet "表紙"): the budget's cover
// variables, its own cover texts (CDS_MITSUMORI_Y of `dm`, opened for the
// header's estimate and closed again whatever happens), and with `picture`
// the employee's picture placed by the settings row. The page is ended
// unless `leaveOpen` (the lines go on on the cover page).
struct BudgetCoverInput {
    TDM_db_m &dm;
    ds::ClientDataSet &header;    // CDS_YOSAN as the model loaded it
    ds::ClientDataSet &kaisya;    // the own company
    ds::ClientDataSet &settings;  // T_YOSAN_PRINT (picture placement)
    QString summaryDate;
    QString riekiRitsuFormat;  // "" the default ",0.0"
    bool picture = false;
};
void WriteBudgetCover(TemplateSink &sink, const BudgetCoverInput &in, bool leaveOpen = false);
// The budget's own cover texts (tplvars::BudgetCoverTexts) read from
// CDS_MITSUMORI_Y of `dm`, opened for the header's estimate and closed
// again whatever happens: the print's cover and the workbook's.
tplvars::VarList ReadBudgetCoverTexts(TDM_db_m &dm, const ds::ClientDataSet &header);

// The lines of a budget printed block by block, in both the fixed and the
// user's template (print and workbook). A line whose orders the load hung
// below it (OrdersBelowOnly: an order with other texts than the line, or
// several orders) is one line of its parent's block, not a heading: its
// order rows make no block, and the line shows what was ordered once, as
// the view rolled it up (the sum, and the supplier and order number its
// orders share). With a single order below it the line also shows that
// order's quantity, unit, unit price, marks and remark, as a line whose
// order has its own texts does.
TJikkoTreeData BudgetBlockLine(const TYosanModel &model, tree::NodeId n);
// The blocks of the budget in the user's template (absolute pre-order
// index of each block's first node): every line prints, HIDE_CHILD_PRINT_FLG
// (`mode`) picks the levels, and the children of a hiding line still make
// their block, except the order rows below a line.
std::vector<int> BudgetBlockList(const TYosanModel &model, const QString &mode);

class BudgetPrint : public TemplateDocument {
public:
    struct Options {
        QString summaryDate;         // the view's summary date as shown ("yyyy/mm/dd" or "")
        QString tankaDecimalFormat;  // unit prices with a fraction ("" the default)
        QString riekiRitsuFormat;    // the rates of the cover ("" the default ",0.0")
        bool userTemplate = false;   // the cover places the employee's picture
    };

    // `settings`: the budget print settings row; `Y`, `PRINT_SHEET` and the
    // template rows per line are the print form's; `linesPerPage` the fixed
    // template's lines per detail page.
    BudgetPrint(TemplateSink &sink, TDM_db_m &dm, const TYosanModel &model, ds::ClientDataSet &kaisya,
                ds::ClientDataSet &settings, Options options, int &Y, QString &PRINT_SHEET, int INC_Y,
                int linesPerPage);

    // The cover page (begun and ended here; no page is open afterwards).
    void Cover();
    // The whole job after the template was opened: cover, detail pages and
    // closing lines, the last page ended.
    void PerHeading();
    void AsDisplayed();

    // The first node of each block of the per-heading print: the first
    // node, then the first child of every line that has children, in tree
    // order (not of a line whose order rows hang below it).
    std::vector<tree::NodeId> BlockList() const;
    // The closing lines by the header's price kind.
    void ClosingLines();

    // A quantity and its unit as one text ("2.5m2", "1,000式"); zero gives
    // the unit alone.
    static QString QuantityText(const Money &su, const QString &tani);

protected:
    void PAGE_HEADER_WRITE() override;

private:
    void beginPage();
    void headingLine(tree::NodeId parent);
    void detailLine(tree::NodeId n, bool asDisplayed);
    // Unguarded writes into row Y: a variable the template lacks ends the print.
    void put(const QString &var, const QString &text);
    void putValue(const QString &var, const QVariant &value);
    void putMoney(const QString &var, const Money &value, bool unlessZero);
    void unitPrice(const QString &var, const Money &value, bool formatFirst);

    TDM_db_m &dm_;
    const TYosanModel &model_;
    ds::ClientDataSet &kaisya_;
    Options options_;
    bool headerAsValue_ = false;
    bool pageBegun_ = false;
};

// The execution budget printed into the user's own template (the workbook
// of the settings row's XLS_PATH): the cover from "表紙", then the blocks
// of the tree's lines (every line prints; HIDE_CHILD_PRINT_FLG picks the
// levels) on "内訳" or on from the cover, each with its heading, and the
// closing lines after the top-level block. The settings row is the format
// row: rows per page, layout marks, number formats and decoration.
class BudgetTemplatePrint : public DocumentPrint {
public:
    // `supplierCd`: the code of a supplier id ("" when none).
    BudgetTemplatePrint(TemplateSink &sink, TDM_db_m &dm, const TYosanModel &model, ds::ClientDataSet &kaisya,
                        ds::ClientDataSet &settings, BudgetPrint::Options options,
                        std::function<QString(const QString &)> supplierCd, int &Y, QString &PRINT_SHEET, int INC_Y);

    // The cover page, left open when the lines begin on it.
    void Cover() override;
    // The first node (absolute pre-order index) of each block.
    std::vector<int> BlockList() const;
    void Breakdown() override;
    void ClosingLines() override;

protected:
    void PAGE_HEADER_WRITE() override;
    QString blockFilter(tree::NodeId, bool) const override { return {}; }
    QString blockLabel(tree::NodeId first) const override;
    Heading heading(tree::NodeId parent) const override;
    void lineRow() override;
    void blockLines(tree::NodeId first, bool top) override;

private:
    TDM_db_m &dm_;
    const TYosanModel &model_;
    ds::ClientDataSet &kaisya_;
    BudgetPrint::Options options_;
    std::function<QString(const QString &)> supplierCd_;
    tree::NodeId line_ = tree::NoNode;  // the line lineRow prints
};

}  // namespace tplprint
