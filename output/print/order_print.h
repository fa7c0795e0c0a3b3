#pragma once
// The purchase order (and its acknowledgement: the same order in the
// template of another format row) printed into the template of its report
// format: the cover page from "表紙" with the supplier, the company, the
// totals and the stamp; the flat lines in the order of the lines dataset,
// from the cover (when the format asks for lines on the cover) or from a
// first "内訳" page on, each later page a "内訳" page with its header; then
// the closing lines of the order's price kind. No tree, no headings, no
// blocks.
//
// Reads the order header and lines, the report format row and the company
// row; the lines' cursor is left at their end, which the caller restores.

#include "output/print/template_document.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace tplprint {

class OrderPrint : public TemplateDocument {
public:
    // `header`, `lines`: the order (T_TYUMON with its supplier and employee
    // fields) and its lines; `kojiCd`: the project code of a project id
    // ("" when none).
    OrderPrint(TemplateSink &sink, ds::ClientDataSet &header, ds::ClientDataSet &lines, ds::ClientDataSet &format,
               ds::ClientDataSet &kaisya, std::function<QString(const QString &)> kojiCd, int &Y, QString &PRINT_SHEET,
               int INC_Y);

    // Everything after the print job's set-up, in this order.
    void Run()
    {
        Opening();
        Cover();
        Lines();
        ClosingLines();
        sink_.EndPage();
    }
    // The unit-price switch and the sheet the lines start on.
    void Opening();
    // The cover page; without lines on the cover, the first "内訳" page
    // after it (the cover's end guarded).
    void Cover();
    // Every line of the dataset from its first, with the page-full check.
    void Lines();
    // The closing lines of the order's price kind, each only when its
    // amount is not empty.
    void ClosingLines();

    // One closing line: its label and the header field of its amount.
    struct ClosingRow {
        const char *label;
        const char *field;
    };
    // The closing lines of a price kind (TANKA_KUBUN), in order.
    static const std::vector<ClosingRow> &ClosingTable(const QString &tankaKubun);

protected:
    void PAGE_HEADER_WRITE() override;

private:
    void lineRow();

    ds::ClientDataSet &header_;
    ds::ClientDataSet &lines_;
    ds::ClientDataSet &kaisya_;
    std::function<QString(const QString &)> kojiCd_;
    bool tankaFlg_ = false;
};

}  // namespace tplprint
