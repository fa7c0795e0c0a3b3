#pragma once
// The frame of a workbook written into the user's own document template
// (estimate, invoice, order, execution budget): the template's cover sheet
// "表紙" and breakdown template "内訳" with their "**" variables, the scan
// of the detail variables on both, the run state, the sheet procedures that
// move between the cover and the breakdown sheets, and the row protocol
// with which every phase opens a row at DSR + Y of the job.
//
// A document kind gives a Profile (its detail variables, the header
// variables its breakdown sheets link to the cover) and its phases by
// overriding CoverBlock, Blocks and FinalPass; the frame runs them in order
// and deletes the template sheets at the end.
//
// Writes through a template variable are guarded one by one (the template
// decides what shows); positional writes, row and sheet operations are not:
// their failure ends the run and the job drops the book.

#include "output/print/template_sink.h"
#include "platform/xlsx/xlsx.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

class TF_xls_m;

namespace ds {
class ClientDataSet;
class Field;
}

namespace tplbook {

extern const QString kCover;      // "表紙"
extern const QString kBreakdown;  // "内訳"
extern const QString kListSheet;  // "内訳一覧"

// Row markers in column 0.
extern const QString kSeparatorMarker;  // "9999999999": separator and closing rows
extern const QString kHeadingMarker;    // "-999999999": heading rows

// Font colour of a cell whose number stands where a formula could.
constexpr qint64 kResetColor = 0x80000000;
// The workbook layer's horizontal position that stands for the centred
// label of subtotal, total and closing rows.
constexpr int kTotalAlign = 22;
// Font colour of the plain amounts of the closing rows (the non-taxable
// part, the tax, the amount billed).
constexpr qint64 kPlainColor = 0x80000008;

// The labels of the subtotal, total and closing rows, by which the closing
// formulas tell the rows apart (three full-width spaces where they stand).
extern const QString kSyokeiText;    // "[小　　　計]"
extern const QString kGokeiText;     // "[合　　　計]"
extern const QString kNebikiText;    // "[値　　　引]"
extern const QString kKojiKeiText;   // "[工　事　計]"
extern const QString kFukurihiText;  // "[法定福利費]"
extern const QString kHikazeiText;   // "[うち非課税]"
extern const QString kNukiText;      // "[税抜き合計]"
extern const QString kTaxText;       // "[消　費　税]"
extern const QString kKomiText;      // "[税込み合計]"
extern const QString kKiseikyuText;  // "[既請求金額]"
extern const QString kUchikinText;   // "[内　　　金]"
extern const QString kSeikyuText;    // "[御請求金額]"

// The lines of every block, found in one pass over the lines dataset: the
// rows the top-level block's filter takes and, per parent line, the rows
// the filter of that parent's block takes, each in dataset order (the
// 1-based record numbers of the unfiltered dataset). The same rows as the
// filters give one by one, without filtering the dataset again per block.
class BlockRows {
public:
    // `childFilter(parent)` is the filter of the block below `parent`;
    // `parentField` names the parent link it compares. Leaves the dataset
    // unfiltered.
    BlockRows(ds::ClientDataSet &lines, const QString &topFilter,
              const std::function<QString(const QString &)> &childFilter, const char *parentField);
    const std::vector<int> &Top() const { return top_; }
    const std::vector<int> &Of(const QString &parent) const;

private:
    std::vector<int> top_;
    QHash<QString, std::vector<int>> children_;
};

// The sheet name of a heading's block by the settings SHEET_NAME_NO,
// SHEET_NAME_KOMOKU and SHEET_NAME_KIKAKU: the parts switched on, joined;
// CR LF pairs and TABs removed, at most 31 characters (a surrogate pair is
// one). Empty when every part is off or empty.
QString HeadingSheetName(const QString &no, const QString &itemName, const QString &spec);
// A block's sheet: with `reuse` an existing sheet named `name` is selected
// (false); otherwise a copy of the sheet `templateIndex` is appended under
// `name`, or under the book's default name when `name` is empty, taken or
// refused, and selected (true).
bool AddBlockSheet(xlsx::TXlsx &book, int templateIndex, const QString &name, bool reuse);

struct DetailVar {
    const char *name;  // with its "**"
    bool lettered;     // its column letters are kept for formulas
    bool numeric = false;             // a cleared row gets 0 in it, not an empty value
    const char *fallback = nullptr;   // looked up on the breakdown template when `name` is absent there
};

struct Profile {
    // In the order of the scan, the column copies and the row clearing.
    std::vector<DetailVar> detail;
    // Header variables of a breakdown sheet that link to the cover's cell
    // when the cover holds them.
    std::vector<const char *> linkedHeader;
    // The cover stays in the book whatever HIDE_CHILD_PRINT_FLG says.
    bool keepCover = false;
};

// A profile of the detail variables `detail` (in the order of the scan),
// those of `lettered` keeping their column letters, and the header
// variables `linkedHeader`.
Profile DetailProfile(const std::vector<const char *> &detail, const std::vector<const char *> &lettered,
                      std::vector<const char *> linkedHeader);

// A cover variable linked to a closing cell: the formula made from the
// sheet prefix of the closing row ("" when it stands on the cover); without
// a formula the value is written.
struct CoverLink {
    QByteArray var;  // owned: some names are made up on the spot
    std::function<QString(const QString &prefix)> formula;
    double cached;
};
// The cover links of a closing row on the sheet "表紙" of `book`: every cell
// of each link's variable (each write guarded) in `color`; `prefix` is the
// closing row's sheet prefix. The selected sheet is selected again
// afterwards; nothing when the book has no cover. Every document workbook
// links its closing rows through it.
void WriteCoverLinks(xlsx::TXlsx &book, const QString &prefix, const std::vector<CoverLink> &links, qint64 color);

// A header value of a breakdown sheet.
struct HeaderValue {
    const char *var;
    QVariant value;      // a date as QDateTime
    bool skipPlainWhenNull = false;  // a plain write leaves the cell when the value is null
};

class TemplateBook {
public:
    enum class Sheet { Cover, Breakdown };

    // `format`: the report-format row; `xlsCol`: the column-letter table
    // (COL_I, COL_A), read once.
    TemplateBook(TF_xls_m &job, const Profile &profile, ds::ClientDataSet &format, ds::ClientDataSet *xlsCol);
    virtual ~TemplateBook();
    TemplateBook(const TemplateBook &) = delete;
    TemplateBook &operator=(const TemplateBook &) = delete;

    // Outside the protection: the format's switches and the template scan.
    // Throws xlsx::XlsxError when the template lacks "表紙" or "内訳".
    void Prepare();
    // The filling: cover, blocks, final pass, the template sheets deleted.
    // Throws xlsx::XlsxError with the text the user is shown when the cover
    // takes lines but holds no detail variable, or the breakdown template
    // holds none.
    void Fill();

    static const QString NoCoverDetailText;
    static const QString NoBreakdownDetailText;

    // ---- Sheet procedures ----
    void HYOSHI_SET();
    void UCHIWAKE_SET();
    // Adds (or, on the continuous list, reuses) the breakdown sheet of the
    // block described by `heading`, selects it and writes its header.
    void UCHIWAKE_SHEET_ADD();
    void DETAIL_ROW_ADD();
    void DETAIL_ROW_CLEAR();
    // Row protocol, step 1: on a full cover, on to a breakdown sheet at
    // Y = 0. True when it switched.
    bool CoverOverflow();
    // A fill row: a copy of the first detail row, cleared, with column 0
    // left empty (the walks below pass over it all the same).
    void FillRow();

    // ---- Access for the phases ----
    int Var(const char *name) const;  // index in the profile, -1 when unknown
    int Col(int var) const { return var < 0 ? -1 : (*col_)[size_t(var)]; }
    bool Has(int var) const { return Col(var) >= 0; }
    const QString &Letters(int var) const;
    // "<letters><row>" of a variable's column at a 1-based row.
    QString CellRef(int var, int row1) const { return Letters(var) + QString::number(row1); }
    // The cell of a variable in the current row DSR + Y.
    xlsx::XlsCell At(int var);
    xlsx::XlsCell Marker();  // column 0 of the current row
    int Row1() const;        // the current row, 1-based
    int Row0() const;        // the current row, 0-based

    Sheet kind() const { return kind_; }
    int LinesPerPage() const { return linesPerPage_; }
    int CoverRow() const { return coverRow_; }
    int BreakdownRow() const { return breakdownRow_; }
    bool OnCover() const { return kind_ == Sheet::Cover; }
    const QString &CurrentSheet() const { return currentSheet_; }
    bool SheetAdded() const { return sheetAdded_; }
    int CoverLinesPerPage() const;
    int BreakdownLinesPerPage() const;
    // The columns of a sheet of the book: the cover's for "表紙", else the
    // breakdown template's.
    int ColOn(const QString &sheetName, int var) const;
    int DetailRowOn(const QString &sheetName) const;

    // The font style of a format's bold and italic marks: only "○" sets
    // and only Null clears; any other text makes the pair regular.
    static int FontStyle(const ds::ClientDataSet &format, const char *boldField, const char *italicField);
    // The style, underline and font name (when not empty) of a group of the
    // format's decoration fields ("KEI": KEI_B_FLG, KEI_I_FLG, KEI_U_FLG,
    // KEI_FONT) on the cells of `vars` in the 0-based `row` of the
    // selected sheet, each when its column exists.
    void Decorate(const char *group, const std::vector<int> &vars, int row);

    QString FormatText(const char *field) const;
    bool FormatOn(const char *field) const { return FormatText(field) == QStringLiteral("○"); }

    bool TANKA_FLG = false;
    bool FUNC_FLG = false;

    // ---- Cells of the current row ----
    // A formula with its cached figure, in the link colour.
    void putFormula(int var, const QString &formula, const QVariant &cached);
    // A plain number (null: emptied), in the reset colour.
    void putNumber(int var, const QVariant &value);
    // A line field's text ("" for null), when the column exists.
    void putText(int var, const ds::Field *field);
    // A line field's number in the format's whole or fractional number
    // format (by the value), when the column exists and the field holds one.
    void putFormatted(int var, const ds::Field *field, const char *whole, const char *fraction);
    // A line's number and item name; a subtotal or total line's name at the
    // totals' position.
    void putItem(int noVar, int itemVar, const ds::Field *no, const ds::Field *name, bool totalRow);

    // ---- Where each line's row was written ----
    struct RowAt {
        int sheet = 0;  // sheet index
        int row = 0;    // 0-based
    };
    // The current row as the row of `linkId`; the first row written wins.
    void RememberRow(const QString &linkId);
    const RowAt *RowOf(const QString &linkId) const;

    // ---- Range starts of the line formulas ----
    // The subtotal (SYOKEI_S_ROW), total (GOKEI_S_ROW), section and level
    // ranges begin at the current row, on the current sheet kind.
    void StartRanges();
    // Row protocol for a line: CoverOverflow, and on a switch every start
    // past the cover's last detail row moves to the new sheet's first row
    // (the total's start stays: its sum takes the cover part).
    bool LineOverflow();
    // After a line: a subtotal restarts the subtotal and section ranges, a
    // total or an expense line the section and level ranges, at the next
    // row (on the breakdown sheet when this row ends the cover).
    void RestartRanges(bool subtotal, bool totalOrExpense);
    // The sum of the column of `kin` from `start` (on `startSheet`) to the
    // row above the current one; with `lessSubtotals` the subtotal rows
    // taken out. A range that began on the cover sums the cover's rows to
    // its last detail row and this sheet's rows above the current one.
    // Empty when no row lies in the range.
    QString RangeSum(int kin, int start, Sheet startSheet, bool lessSubtotals);

    // ---- Closing rows and page filling ----
    // A closing row: on a full cover on to a breakdown sheet, a fresh row,
    // the closing marker and the label at the totals' position (a null
    // label: none).
    void OpenClosingRow(const QString &label);
    // The row counted in blockRows_, Y on the next one.
    void CloseClosingRow();
    void BlankClosingRow();
    // The end of a block: after the top-level block on the list sheet, the
    // page filled to one row short of its end (the next block's separator
    // ends it); with a sheet per heading, the block's sheet filled to the
    // end of its last page (the rows that went to the cover not counted).
    void FillBlockEnd(bool topLevel);
    // After the last block: the list sheet filled to the end of its page.
    void FillListEnd();
    // Rows written for the block: its lines, raised by each closing row.
    int blockRows_ = 0;

    Sheet syokeiSheet_ = Sheet::Cover;
    Sheet gokeiSheet_ = Sheet::Cover;
    int sectionRow_ = 0;
    Sheet sectionSheet_ = Sheet::Cover;
    int levelRow_ = 0;
    Sheet levelSheet_ = Sheet::Cover;

    // ---- Closing layer (closing_layer.cpp), shared by the documents ----
    using CoverLink = tplbook::CoverLink;
    // The links on the cover, each write guarded; the lines' sheet is
    // selected again afterwards. Nothing when the book has no cover.
    void LinkCover(const std::vector<CoverLink> &links);
    // A link of `var` to the cell of `kin` in the current row.
    CoverLink CellLink(const char *var, int kin, double cached) const;
    // A closing total over the rows above the current row, `term` building
    // one sheet's part (its prefix and 1-based rows): the cover's rows and
    // this sheet's when the lines began on the cover, else this sheet's.
    // Empty when the item column is missing (rows are told apart by their
    // item names) or no row stands above it.
    QString ClosingSum(const std::function<QString(const QString &prefix, int from, int to)> &term);
    // SUMIF of one label over rows from..to: items in `items`, amounts of `kin`.
    QString LabelSum(const QString &prefix, int kin, int from, int to, const QString &label) const;
    // The rows less the subtotal and total rows and those of `less` labels.
    QString LinesLess(const QString &prefix, int kin, int from, int to, const QStringList &less) const;
    // A closing amount: a formula in the link colour (its value when the
    // formula is empty), or a value in `color` (negative: the row's own).
    void PutClosingFormula(int var, const QString &formula, double cached);
    void PutClosingValue(int var, double value, qint64 color = -1);

    // A document's closing plan: one row per step, written in order when
    // its condition holds, each on a closing row of its own.
    struct ClosingStep {
        QString label;                        // a null label: none
        std::function<bool()> when;           // none: always
        std::function<void()> write;          // the amounts of the row
        std::function<std::vector<CoverLink>()> links;  // the cover links
        std::function<void()> section;        // set: rows of its own in place of one
    };
    void RunClosingPlan(const std::vector<ClosingStep> &plan);

    // Welfare lines by field prefix: one side per amount column.
    struct WelfareSide {
        const char *prefix;  // "M_", "Y_", "S_": <prefix>H_FUKURIHI_<KEY>
        int kin, su, tanka;
        const char *roumuhi;  // the labour-cost field the rates apply to
    };
    // One insurance line of `key` (KENPO ...): name, enrolment ratio, rate,
    // "%", labour cost and the amount formula per side; the amount cells
    // joined by "+" into `refs` (one per side) for the welfare total.
    void InsuranceLine(const ds::ClientDataSet &header, const QByteArray &key, const std::vector<WelfareSide> &sides,
                       int specVar, int taniVar, const QString &hasu, bool emptyRatioShown,
                       std::vector<QString> &refs);
    static const char *const kInsuranceKeys[6];

    // ---- Final pass walks ----
    // The rows of the selected sheet from DSR down to the first one whose
    // column 0 is empty and which is no fill row; fill rows are passed over.
    void WalkRows(const std::function<void(int row, const QString &marker)> &each);
    // Column 0 of a row of the selected sheet: "" for a fill row, nothing
    // where the written rows end (column 0 empty on any other row).
    std::optional<QString> RowMarker(int row) const;
    // The cover's layout for "表紙", the breakdown's for any other sheet.
    void LayoutOf(const QString &sheet);
    // Heading rows of every sheet in the heading font (MIDASHI_*).
    void HeadingFonts(const std::vector<int> &vars);
    // Rows of every sheet whose item is one of `labels` in the total font
    // (KEI_*), on the cells of `vars`.
    void TotalFonts(const QStringList &labels, const std::vector<int> &vars);
    // On the cover (when the lines begin there) and "内訳一覧": the first
    // row of each that `match` takes, while `need` has a column there.
    struct Found {
        QString sheet;
        int row1 = 0;
    };
    std::vector<Found> FindRows(const std::function<bool(const QString &marker, const QString &label)> &match,
                                int need);
    // The reference of a found row's cell of `var`, with its sheet prefix.
    QString FoundRef(const Found &f, int var);
    // A formula into the found row's cell of `var` in the link colour.
    void PutFound(const Found &f, int var, const QString &formula, double cached);
    // The tax of `base` by the rounding word and rate: included, the tax
    // contained in a total that includes it. "ROUND((base)*10/100, 0)".
    static QString TaxFormula(const QString &hasu, const QString &base, const QString &rate, bool included);
    // Value mode: in the line rows of every sheet (the cover's when the
    // lines begin there) each cell of `columns` holding a number or a
    // formula becomes its value; empty and text cells stay. On the cover
    // each of `coverTotals` (with its "**") gets its figure, only where it
    // holds a formula when `onlyLinked`; on the other sheets "**KAISYA"
    // gets `company`. All in the reset colour.
    struct CoverTotal {
        QByteArray var;
        double value;
    };
    void ConvertValues(const std::vector<int> &columns, const std::vector<CoverTotal> &coverTotals, bool onlyLinked,
                       const std::vector<std::pair<QByteArray, QString>> &sheetTexts);

    // The block being written, read by UCHIWAKE_SHEET_ADD.
    struct Heading {
        bool present = false;  // false: the top-level block
        QString label;         // the block's breadcrumb, for "**MIDASHI"
        QString no, name, spec;
    } heading;

protected:
    virtual void CoverBlock() = 0;
    virtual void Blocks() = 0;
    virtual void FinalPass() {}
    // The header of every breakdown sheet, in the order written.
    virtual std::vector<HeaderValue> SheetHeader() const = 0;

    TF_xls_m &job_;
    xlsx::TXlsx &book_;
    const Profile &profile_;
    ds::ClientDataSet &format_;
    qint64 linkColor_ = 0;

private:
    void selectSheet(const QString &name);
    void scanSheet(std::vector<int> &cols, int &detailRow, bool breakdown);
    void setColumns(Sheet kind);
    QString lettersOf(int col) const;

    QHash<int, QString> xlsCol_;
    Sheet kind_ = Sheet::Breakdown;
    int linesPerPage_ = 1;
    QString currentSheet_;
    QHash<QString, QSet<int>> fillRows_;  // by sheet name
    int coverRow_ = 0;
    int breakdownRow_ = 0;
    std::vector<int> coverCol_, breakdownCol_, noCol_;
    std::vector<QString> coverLetters_, breakdownLetters_, noLetters_;
    // The columns and letters in force: the cover's, the breakdown's, or
    // none before the first HYOSHI_SET / UCHIWAKE_SET.
    const std::vector<int> *col_ = &noCol_;
    const std::vector<QString> *letters_ = &noLetters_;
    struct Pos {
        int col = -1, row = -1;
    };
    std::vector<Pos> coverHeader_;
    int komokuVar_ = -1;
    bool sheetAdded_ = false;
    QString headingLabel_;
    QHash<QString, RowAt> rowOf_;
};

// Runs one guarded write: a failure (the template lacks the variable, the
// cell refuses the value) is dropped.
using tplprint::Guarded;

}  // namespace tplbook
