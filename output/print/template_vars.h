#pragma once
// The template variables that a document writes into its cover and page
// header ("**KAISYA", "**K_ADDRESS12", "**M_KOJI_KEI", ...), as one shared
// vocabulary: each group is built from the header, company or supplier row
// into a list of variables and values, which the printed documents write
// through their template sink and the workbook writers into their book.
// A template shows a value exactly where it holds the variable.
//
// Texts are written as text ("" for NULL); amounts, rates and dates as typed
// values (NULL stays NULL), so that the template's cell formats show them.

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace ds {
class ClientDataSet;
}

namespace tplprint {
class TemplateSink;
}

namespace xlsx {
class TXlsx;
}

namespace tplvars {

enum class As {
    Text,             // PutStr
    Value,            // PutValue (a null value empties the cell)
    ValueUnlessNull,  // PutValue, not written at all when null
};

struct VarValue {
    QString var;  // with its "**"
    QVariant value;
    As as = As::Text;
    QString format = QString();  // a number format set on the cell before the value ("" none)
};
using VarList = std::vector<VarValue>;

// The party a document is addressed to.
enum class Party {
    Customer,  // "**K_*", "**KOKYAKU", "**TANTOSYA" from the header
    Supplier,  // "**H_*", "**HATTYUSAKI" from the header's supplier fields
};

// Which header fields of a document kind feed the shared variables.
struct DocumentProfile {
    const char *noVar;         // "**M_NO"
    const char *noField;       // "M_NO"
    const char *dateVar;       // "**M_DATE"
    const char *dateField;     // "M_DATE"; a date, not written when empty
    const char *titleVar;      // "**M_TITLE"; nullptr: the document has no title
    const char *titleField;    // "M_TITLE"
    const char *sakiField;     // the customer's person in charge; nullptr: none
    const char *komokuPrefix;  // "M_KOMOKU": captions M_KOMOKUn_STR, contents M_KOMOKUn
    int komokuCount;           // free cover items written ("**TITLEn", "**KOMOKUn")
    const char *bikouField;    // the header's remarks ("**MEMO")
    Party party;
    bool period;  // "**KOKI_S", "**KOKI_E" (construction period)
};

// The estimate (T_MITSUMORI), the invoice (T_SEIKYU), the purchase order
// (T_TYUMON; its tenth free item is printed) and the execution budget (its
// header is the estimate's row).
extern const DocumentProfile Estimate;
extern const DocumentProfile Invoice;
extern const DocumentProfile Order;
extern const DocumentProfile Budget;

// The own company (T_KAISYA): "**KAISYA" .. "**URL".
VarList Company(const ds::ClientDataSet &kaisya);
// The customer of the header: "**K_YUBIN", "**K_ADDRESS1".."**K_ADDRESS45",
// "**K_TEL", "**K_FAX", "**KOKYAKU" and "**TANTOSYA" (when the document has
// a person in charge).
VarList Customer(const ds::ClientDataSet &header, const DocumentProfile &profile);
// The supplier of an order (the supplier's row, or the order header with its
// supplier fields): "**H_YUBIN" .. "**H_FAX", "**HATTYUSAKI".
VarList Supplier(const ds::ClientDataSet &supplier);
// The header of the cover: number, date, title, status, project code
// (`kojiCd`, "" when none), the party, work name and site, the period, the
// free items.
VarList DocumentHeader(const ds::ClientDataSet &header, const DocumentProfile &profile, const QString &kojiCd);
// The six enrolment ratios and the six rates of the welfare insurances.
VarList WelfareRates(const ds::ClientDataSet &header);
// The amounts of an estimate's cover: construction total, labour cost with
// its rate, the welfare rates and costs, the total without tax, with the
// profits.
VarList EstimateAmounts(const ds::ClientDataSet &header);
// The tax group of an estimate's cover: tax, after-tax discount, totals with
// tax and their profit, the tax rate, and "**M_KEI_AF_NEBIKI_MAE", the total
// without tax before the after-tax discount (M_KEI_KOMI - M_TAX -
// M_AF_NEBIKI, M_KEI itself for prices without tax), so that a cover
// listing it, the tax and the discount adds up to M_KEI_KOMI in both price
// modes.
VarList EstimateTax(const ds::ClientDataSet &header);
// The amounts of an invoice's cover: construction subtotal, labour cost with
// its ratio, the welfare rates and costs, the totals and tax, the earlier
// invoices, the advance payments ("**UCHIKIN", held negative; in the print
// only when not 0, with `zeroAdvances` (the workbook) 0 too) and the amount
// now billed ("**S_TOTAL"). The totals, the tax, the advance payments and
// the amount billed are written as amounts (NULL as 0); the others keep
// NULL. "**S_KEI_AF_NEBIKI_MAE" is the total without this invoice's tax
// before the after-tax discount and the earlier invoices (S_KEI_KOMI -
// S_KEI_TAX - S_AF_NEBIKI - S_KISEIKYU, S_KEI itself for prices without
// tax), so that a cover listing it, S_KEI_TAX, the discount and the earlier
// invoices adds up to S_KEI_KOMI in both price modes.
VarList InvoiceAmounts(const ds::ClientDataSet &header, bool zeroAdvances = false);
// The amounts of an order's cover: "**KEI", "**TAX", "**KEI_KOMI" (T_KEI,
// T_TAX, T_KEI_KOMI as amounts, NULL as 0) and "**TAX_RITSU" (TAX_RITSU as
// stored: NULL stays NULL).
VarList OrderAmounts(const ds::ClientDataSet &header);
// The employee in charge and the remarks: "**SYAIN", "**SYAIN_TEL",
// "**SYAIN_MAIL", "**MEMO".
VarList Staff(const ds::ClientDataSet &header, const DocumentProfile &profile);

// ---- The execution budget's cover (all budget prints and workbooks) ----

// The number format of the profit rates from the setting RIEKI_RITSU_FORMAT:
// every "," becomes "###,##", then a quoted space follows (",0.0" gives
// ###,##0.0" ").
QString BudgetRateFormat(const QString &riekiRitsuFormat);

// The cover of an execution budget from its header row (CDS_YOSAN with its
// order totals up to the summary date, remaining amounts, profits and
// rates) and the own company, in the order written: "**SYUKEI_DATE"
// ("集計日：" and `summaryDate`), number, date, title, project code, the
// customer, work name and site, the free items, the company, the amounts
// on the estimate, budget and order sides with the remaining amounts,
// profits and rates (the rates in `rateFormat`), the tax, the employee and
// the remarks. Amounts are written whatever their value, NULL as 0.
VarList BudgetCover(const ds::ClientDataSet &header, const ds::ClientDataSet &kaisya, const QString &summaryDate,
                    const QString &kojiCd, const QString &rateFormat);
// The budget's own cover texts (T_MITSUMORI_Y: "**Y_TITLE1".."**Y_TITLE9",
// "**Y_KOMOKU1".."**Y_KOMOKU9", "**Y_BIKOU"), then the estimate's status
// "**JYOKYO" from the header.
VarList BudgetCoverTexts(const ds::ClientDataSet &budgetTexts, const ds::ClientDataSet &header);

// CUST_NAME, a full-width space, KEISYO ("**KOKYAKU", also in page headers).
QString Kokyaku(const ds::ClientDataSet &header);

// The employee's stamp image ("**IMAGE1"), in millimetres: at the format's
// offsets (IMAGE1_XOFF, IMAGE1_YOFF), IMAGE1_WIDTH wide (20 when it is 0 or
// empty) and as high as the picture's aspect ratio makes it.
struct Stamp {
    QString file;
    double xMm = 0;
    double yMm = 0;
    double widthMm = 0;
    double heightMm = 0;
};
// None when the file is missing, unreadable or of zero width.
std::optional<Stamp> StampOf(const QString &file, const ds::ClientDataSet &format);

// Each variable at offsets 0, 0, every write guarded by itself: a variable
// the template lacks is skipped.
void Write(tplprint::TemplateSink &sink, const VarList &vars);
// The stamp image at "**IMAGE1" in one guarded step.
void WriteStamp(tplprint::TemplateSink &sink, const QString &file, const ds::ClientDataSet &format);

// The same into the current sheet of a workbook, each write guarded: texts
// as texts, amounts and rates as numbers (a null one as 0, so that the
// template's formulas compute with it), dates as day numbers in the cell's
// own date format.
void Write(xlsx::TXlsx &book, const VarList &vars);
void WriteStamp(xlsx::TXlsx &book, const QString &file, const ds::ClientDataSet &format);

}  // namespace tplvars
