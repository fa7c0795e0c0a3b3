#pragma once
// The purchase order (or its acknowledgement: the same writing into the
// template of the other format row) written into the workbook template of
// its report format: the cover with the supplier, the company, the staff
// member, the totals and the stamp; the flat list of lines in dataset order
// on the cover's detail rows and on the one list sheet "内訳一覧", with
// their amount, subtotal and total formulas; the closing lines by the price
// kind, linked to the cover's totals; the last page filled; then the tax
// formula less the lines without tax ("※"), the total-line fonts, or the
// value mode.
//
// Reads the open order (header, lines), the report format row, the company
// row and the column-letter table; the caller restores the lines' current
// row.

#include "output/workbook/line_book.h"

#include <memory>

namespace doc {
class TOpenDocument;
}

namespace tplbook {

// The 9 detail variables (5 of them lettered) and the 3 cover-linked header
// variables of the order.
const Profile &OrderProfile();

class OrderBook : public TemplateBook {
public:
    OrderBook(TF_xls_m &job, doc::TOpenDocument &doc, ds::ClientDataSet &format, ds::ClientDataSet &kaisya,
              ds::ClientDataSet *xlsCol);
    ~OrderBook() override;

    static const QString ListSheetTakenText;

protected:
    void CoverBlock() override;
    void Blocks() override;
    void FinalPass() override;
    std::vector<HeaderValue> SheetHeader() const override;

    // The closing lines by the price kind: the total without tax, the tax
    // and the total with tax; or the total with tax and the tax in it.
    std::vector<ClosingStep> ClosingPlan();
    void lineRow();
    void amount(bool subtotal, bool total);
    void restart(bool subtotal, bool total);
    void taxFormula();

    ds::ClientDataSet &header() const;
    ds::ClientDataSet &lines() const;
    double headerNumber(const char *field) const;

    doc::TOpenDocument &doc_;
    ds::ClientDataSet &kaisya_;
    QString keiHasu_;

    // Where the total the tax belongs to was written: the total without tax,
    // or with tax in the tax-inclusive layout (sheet index -1: not written).
    RowAt base_{-1, 0};

    int vNo_, vKomoku_, vKikaku_, vSu_, vTani_, vTanka_, vKin_, vBikou_, vTaxFlg_;
    std::unique_ptr<LineFields> f_;
};

}  // namespace tplbook
