#pragma once
// The page mechanics that every document printed into a user's template
// shares (estimate, invoice, order, execution budget): the cover sheet
// "表紙" and the breakdown sheet "内訳" with their lines per page from the
// report format, the page break and the page-full check, the heading and
// total-row fonts, the closing-line block and the number-format rule. A
// document adds its page header, its rows and its closing lines.
//
// The line counter Y and the current sheet are the print form's (TF_ap_m.Y,
// PRINT_SHEET); a row's cells are the variables' cells moved down by
// Y * INC_Y rows.

#include "output/print/template_sink.h"
#include "platform/dataset/money.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>
#include <vector>

namespace ds {
class ClientDataSet;
class Field;
}

namespace tplprint {

class TemplateDocument {
public:
    // `format`: the report-format row (T_FORMAT) positioned on the document's
    // format.
    TemplateDocument(TemplateSink &sink, ds::ClientDataSet &format, int &Y, QString &PRINT_SHEET, int INC_Y);
    virtual ~TemplateDocument();
    TemplateDocument(const TemplateDocument &) = delete;
    TemplateDocument &operator=(const TemplateDocument &) = delete;

    // Lines per page of the current sheet.
    int LinesPerPage() const { return linesPerPage_; }

    // A fixed template instead of the user's: the breakdown pages copy
    // `sheet` with `lines` lines each, whatever the format row says
    // (UCHIWAKE_SET and the page break then use them).
    void FixedLayout(const QString &sheet, int lines);

    // A closing line's value cell: variable and value (a null value is
    // written as such and empties the cell).
    using Values = std::vector<std::pair<QString, QVariant>>;

    // The cells of a document's line (estimate, invoice, order) by its
    // kind: "**NO" and "**KOMOKU" (indented on a subtotal or total line),
    // the texts before the quantities, each side's quantity, "**TANI", the
    // list price and its rates, each side's unit price (none for a
    // quantity of exactly 1 unless the format asks), the amounts (a
    // subtotal or total line's from its subtotal field) and the texts after
    // them. Variables and fields as pairs (variable, field).
    using VarFields = std::vector<std::pair<const char *, const char *>>;
    struct LineLayout {
        struct Side {
            const char *suVar, *suField, *tankaVar, *tankaField;
        };
        struct Amount {
            const char *var, *field, *totalField;
        };
        VarFields leading;
        std::vector<Side> sides;
        bool listPrice = false;  // "**TEIKA" from TEIKA
        VarFields rates;         // plain values after the list price
        std::vector<Amount> amounts;
        VarFields texts;
        QStringList keiCells;  // the total-row font of a subtotal or total line
    };

protected:
    // Output on the cover sheet with RECORD_SU1 lines per page, or on the
    // breakdown sheet with RECORD_SU2. A count below 1 (formats from older
    // data) counts as 1. HYOSHI_SET refuses (report::ReportError with
    // NoCoverLinesText) a cover sheet that holds none of the variables of a
    // line: the lines would have nowhere to go.
    void HYOSHI_SET();
    void UCHIWAKE_SET();
    // Ends the current page (guarded when `guardedEnd`), goes on on the
    // breakdown sheet with a new page "1", writes the page header, Y := 0.
    void PageBreak(bool guardedEnd = false);
    // A page break when the current page is full (its end guarded).
    void PageFullCheck();
    virtual void PAGE_HEADER_WRITE() = 0;

    // Fonts of row Y: the heading font on `cells` always; the total-row font
    // only when KEI_FLG is set.
    void MIDASHI_FONT_SET(const QStringList &cells);
    void KEI_FONT_SET(const QStringList &cells);

    // The current line of `lines` at row Y by `layout`; `tankaFlg`: unit
    // prices of a quantity of 1 are printed too.
    void LineCells(const LineLayout &layout, const ds::ClientDataSet &lines, bool tankaFlg);

    // One closing line: page-full check, total-row font on `keiCells`,
    // label indent, the label on "**KOMOKU", the values, Y := Y + 1.
    void ClosingLineBlock(const QStringList &keiCells, const QString &label, const Values &values);

    // Guarded writes into row Y (dRow = Y * INC_Y).
    CellRef At(const QString &var) const;
    void Str(const QString &var, const QString &text);
    void Value(const QString &var, const QVariant &value);
    void Format(const QString &var, const QString &format);
    void Indent(const QString &var, int level);
    // Guarded writes at offsets 0, 0 (page header, cover).
    void HeaderStr(const QString &var, const QString &text);
    void HeaderValue(const QString &var, const QVariant &value);

    // The number-format rule: the whole-number format when the value has no
    // fraction in four decimals, else the fractional one.
    static QString NumberFormat(const Money &value, const QString &whole, const QString &fractional);

    // A text of the format row ("" for null), a switch of it ("○").
    QString FormatText(const char *field) const;
    bool FormatOn(const char *field) const { return FormatText(field) == QStringLiteral("○"); }

    TemplateSink &sink_;
    ds::ClientDataSet &format_;
    int &Y;
    QString &PRINT_SHEET;
    const int INC_Y;

private:
    void fontSet(const QStringList &cells, const char *bold, const char *italic, const char *underline,
                 const char *font);
    int linesPerPage_ = 1;
    QString fixedSheet_;
    int fixedLines_ = 0;
};

// The refusal of lines on a cover sheet that has no place for them, the
// same for the print and the workbook.
QString NoCoverLinesText();

// A field's text, "" for null or a missing field.
QString FieldText(const ds::ClientDataSet &set, const char *field);
// A field's fixed-point value, 0 for null or a missing field.
Money FieldMoney(const ds::ClientDataSet &set, const char *field);
// A field's value as a cell takes it: null stays null, a fixed-point field
// reads with four decimals.
QVariant FieldValue(const ds::ClientDataSet &set, const char *field);
bool FieldIsNull(const ds::ClientDataSet &set, const char *field);

}  // namespace tplprint
