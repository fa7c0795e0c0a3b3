#pragma once
// The supplier summary of an execution budget printed on its fixed
// templates:
//  - the breakdown ("yosan_syukei_p.xlsx", sheet "発注先別内訳集計表", 17
//    lines a page, two template rows a line): one line per top-level node
//    of the summary tree, a group node with its texts, estimate quantity,
//    unit price and amounts (no budget or ordered quantity or unit price),
//    and the total line "[合　計]" with the
//    sums of the top-level nodes' amounts;
//  - the totals ("yosan_syukei_total.xlsx", sheet "発注先別集計表", 52 lines a
//    page): one line per row of CDS_YOSAN_SYUKEI in its current order, the
//    total row ("-2") indented; the dataset stands on its row again
//    afterwards, also after a failure.
// Only the page-header cells and the page ends at the page-full check are
// guarded: any other failed write ends the print.

#include "output/print/template_document.h"
#include "platform/tree/node_store.h"

#include <QString>

struct TJikkoTreeData;

namespace tplprint {

// What the supplier summary window shows, as the outputs read it.
struct SupplierSummary {
    const tree::Tree<TJikkoTreeData> *tree = nullptr;  // the breakdown (level 0: the summary lines)
    ds::ClientDataSet *header = nullptr;               // CDS_YOSAN: KOJI_NAME, KEI_HASU
    ds::ClientDataSet *totals = nullptr;               // CDS_YOSAN_SYUKEI
    QString supplierText;                              // the supplier box as shown ("<すべて>" ...)
    QString summaryDate;                               // the summary date label as shown
    bool estimateShown = true;                         // 見積数量・金額 checked
};

// The total row of CDS_YOSAN_SYUKEI.
inline constexpr const char *kSupplierTotalId = "-2";

class SupplierPrint : public TemplateDocument {
public:
    // `tankaDecimalFormat`: unit prices with a fraction ("" the default).
    SupplierPrint(TemplateSink &sink, const SupplierSummary &summary, QString tankaDecimalFormat, int &Y,
                  QString &PRINT_SHEET, int INC_Y, int linesPerPage);

    // The whole breakdown / totals after the template was opened; the last
    // page ended.
    void Breakdown();
    void Totals();

protected:
    void PAGE_HEADER_WRITE() override;

private:
    void beginPage();
    void line(const TJikkoTreeData &d, bool group);
    void put(const QString &var, const QString &text);
    void putMoney(const QString &var, const Money &value, bool unlessZero);
    void unitPrice(const QString &var, const Money &value);

    SupplierSummary summary_;
    QString tankaDecimalFormat_;
    int linesPerPage_;
    bool totalsHeader_ = false;
};

}  // namespace tplprint
