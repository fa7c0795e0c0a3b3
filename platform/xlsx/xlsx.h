// Workbook layer: writes .xlsx books on a copy of a template and reads
// workbooks back. The operation names follow the spreadsheet-writer control
// that the output code was written against (TXlsx, XlsCell, XlsAttr,
// XlsPicture). Rows and columns are 0-based; every failure throws XlsxError.
#pragma once

#include <QString>
#include <QVariant>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace xlsx {

class XlsxError : public std::runtime_error {
public:
    explicit XlsxError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

namespace detail {
struct Book;
struct Sheet;
}

class TXlsx;

// Column letters of a 0-based column: 0 "A", 25 "Z", 26 "AA", 701 "ZZ",
// 702 "AAA", up to 16383 "XFD".
QString ColumnName(int col);
// The A1 name of the cell at 0-based column and row, without "$".
QString CellName(int col, int row);
// The sheet part of a reference to another sheet: the name in single quotes
// (a quote inside doubled) followed by "!", as "'表紙'!" or "'O''Neil邸'!".
QString SheetPrefix(const QString& sheet);

// Colours: 0x80000000 automatic, 0x800000NN entry NN of the default 56-colour
// palette (8 black, 12 blue ...), anything else 0x00BBGGRR. Only the low 32
// bits count, so a colour passed as a signed 32-bit integer works as well.
//
// Line styles: 0 none, 1 thin, 2 medium, 3 dashed, 4 dotted, 5 thick,
// 6 double, 7 hair, 8 medium dashed, 9 dash-dot, 10 medium dash-dot,
// 11 dash-dot-dot, 12 medium dash-dot-dot, 13 slanted dash-dot; the same codes
// shifted into the top byte (0x1000000 = thin) are accepted too.
//
// Horizontal positions (PutPosHorz): 0 general, 1 left, 2 centre, 3 right,
// 4 fill, 5 justify, 6 centre across selection, 7 distributed; 21 left
// (plain item text), 22 centre (subtotal and total labels).
//
// Vertical positions (PutPosVert): 0 as the program puts it (bottom), 1 top,
// 2 centre, 3 bottom, 4 justify, 5 distributed.
class XlsAttr {
public:
    void PutFormat(const QString& format);
    void PutFontName(const QString& name);
    void PutFontSize(double points);
    void PutFontColor(qint64 colour);
    void PutFontStyle(int style);  // 0 regular, 1 bold, 2 italic, 3 both
    void PutFontULine(int underline);  // 0 none, 1 single
    void PutIndent(int level);
    void PutPosHorz(int position);
    void PutPosVert(int position);
    void PutWrap(bool wrap);
    // The text shrinks until it fits its cell's width.
    void PutShrink(bool shrink);
    void PutBackColor(qint64 colour);
    void PutLineTop(int style, qint64 colour);
    void PutLineBottom(int style, qint64 colour);
    void PutLineLeft(int style, qint64 colour);
    void PutLineRight(int style, qint64 colour);

private:
    friend class XlsCell;
    XlsAttr(detail::Book* b, detail::Sheet* s, int c1, int r1, int c2, int r2);
    detail::Book* book_;
    detail::Sheet* sheet_;
    int c1_, r1_, c2_, r2_;
};

class XlsPicture {
public:
    // Places an image anchored at the cell, shifted by the offsets; sizes and
    // offsets in millimetres. A null width or height takes the image's own
    // size at 96 dpi (keeping the ratio when only one is given).
    void AddImage(const QString& file, const QVariant& xOffsetMm, const QVariant& yOffsetMm,
                  const QVariant& widthMm, const QVariant& heightMm);

private:
    friend class XlsCell;
    XlsPicture(detail::Book* b, detail::Sheet* s, int c, int r);
    detail::Book* book_;
    detail::Sheet* sheet_;
    int col_, row_;
};

// Text frames on a sheet, placed in millimetres from the sheet's top-left
// corner (the corner of the printable area when printed).
class XlsShape {
public:
    // A frame with its top-left corner xMm right of and yMm below that
    // corner: no border, no fill, no inner margins, its text clipped at its
    // edges and not wrapped. A width or height of 0 or less gives an empty
    // frame of no size: the texts added to it are dropped.
    void AddTextFrame(double xMm, double yMm, double widthMm, double heightMm);
    // Appends text to the frame last added on the sheet, in that font and
    // size (points, 1 to 400); each line break ("\r\n", "\n" or "\r") ends
    // a paragraph, so a line ending in "\r\n" stands on its own line, as
    // high as its font even when blank.
    void AddFrameText(const QString& text, const QString& fontName, double points);

private:
    friend class XlsCell;
    XlsShape(detail::Book* b, detail::Sheet* s) : book_(b), sheet_(s) {}
    detail::Book* book_;
    detail::Sheet* sheet_;
};

// A cell, a range of one row, or a whole row. Value writes and reads address
// the first cell; attributes apply to every addressed cell. A handle stays
// valid until its sheet is deleted or the book is closed.
class XlsCell {
public:
    void PutValue(const QVariant& value);  // null, empty text or 0 clear the cell
    void PutDouble(double value);
    void PutDouble2(double value, int formatNo);
    void PutStr(const QString& text);
    void PutDate(double dayNumber);  // day 0 = 1899-12-30
    void PutFunc(const QString& formula, const QVariant& cached = QVariant());
    void PutBreak(bool pageBreak);  // on a whole-row cell: the row begins a page
    QString GetStr() const;
    double GetDouble() const;
    QVariant GetValue() const;
    bool HasFormula() const;
    int GetAttrNo() const;
    // Gives the addressed cells the whole cell format of `model`'s first cell
    // (a cell of the same book); missing cells are created.
    void PutStyleOf(const XlsCell& model);
    // False when the first cell has never been written nor formatted.
    bool Exists() const;
    XlsAttr Attr() const;
    XlsPicture Picture() const;
    XlsShape Shape() const;

    int col() const { return c1_; }
    int row() const { return r1_; }

private:
    friend class TXlsx;
    XlsCell(detail::Book* b, detail::Sheet* s, int c1, int r1, int c2, int r2, bool wholeRow);
    detail::Book* book_;
    detail::Sheet* sheet_;
    int c1_, r1_, c2_, r2_;
    bool wholeRow_;
};

class TXlsx {
public:
    TXlsx();
    ~TXlsx();
    TXlsx(const TXlsx&) = delete;
    TXlsx& operator=(const TXlsx&) = delete;

    // A new book on a copy of the template; the first sheet is current.
    void OpenBook(const QString& outPath, const QString& templatePath);
    // A new book of one empty sheet "Sheet1" (no template), written to
    // outPath by CloseBook.
    void NewBook(const QString& outPath);
    // Writes the book opened by OpenBook (temporary file, then rename) and
    // closes it; after ReadBook it only closes. Cells still holding a "**"
    // variable text are emptied. The book asks for a full recalculation on
    // load; formulas keep a cached answer only when PutFunc gave one, so a
    // program that does not recalculate still computes template formulas.
    void CloseBook();
    // Closes the book without writing anything (the file at the output path
    // stays as it was).
    void Discard();
    // Writes a book that is itself a template, as CloseBook does, except
    // that its "**" variable texts stay.
    void CloseTemplate();
    void ReadBook(const QString& path);
    bool IsOpen() const;

    int SheetCount() const;
    int SheetNo() const;
    void SetSheetNo(int index);
    int SheetNo2(const QString& name) const;  // -1 when missing
    QString SheetName() const;
    QString SheetName2(int index) const;
    // Copies sheet src to insertPos (SheetCount appends). A null name gives
    // "<source> (2)" and so on. Returns the new sheet's index.
    int CopySheet(int src, int insertPos, const QVariant& name = QVariant());
    void DelSheet(int index, int count = 1);
    void RenameSheet(int index, const QString& name);
    // Appends an empty sheet and returns its index; a name a spreadsheet
    // program would refuse is refused, as by CopySheet and RenameSheet.
    int AddSheet(const QString& name);

    // Defines `name` for `ref`: a cell or range of the current sheet ("F9",
    // "B2:F9", kept as 'Sheet'!$B$2:$F$9), or, when it holds a "!", a whole
    // reference text taken as it is. sheetScope: the name belongs to the
    // current sheet. Refused: a text that is no name (empty, a cell such as
    // "AB12" or "R1C1", characters other than letters, digits, "_", ".",
    // "\"), a name the scope already has, and a reference that is no cell.
    void AddName(const QString& name, const QString& ref, bool sheetScope = false);
    // Merges the cells of a range of the current sheet ("A1:C1"); a single
    // cell and a range overlapping a merge already there are refused.
    void MergeCells(const QString& range);
    // Rows firstRow..lastRow print at the top of every page of the current
    // sheet; -1, -1 removes them.
    void SetPrintTitles(int firstRow, int lastRow);
    // The part of the current sheet that prints ("A1:F44"); an empty text
    // removes it, so that the whole sheet prints.
    void SetPrintArea(const QString& range);
    // True when the current sheet has a print area of its own.
    bool HasPrintArea() const;
    // The last column and the last row of the current sheet that hold a
    // cell (a value or a format of its own); false on a sheet without any.
    bool LastCell(int& col, int& row) const;

    // "**NAME" variable of the current sheet, a defined name (workbook scope,
    // then the current sheet's), an A1 reference or range ("D6", "B2:F2"), or a
    // 1-based row number as text for the whole row; shifted by the offsets.
    XlsCell Cell(const QString& ref, int colOffset = 0, int rowOffset = 0);
    // Every cell of the current sheet that holds the "**" variable `name` in
    // the template, in the order found, shifted by the offsets; empty when
    // the sheet has no such variable.
    std::vector<XlsCell> Cells(const QString& name, int colOffset = 0, int rowOffset = 0);
    // The cell at (col, row); with endCol, the cells col..endCol of the row.
    XlsCell Pos(int col, int row, int endCol = -1, int endRow = -1);
    // Position of the nth occurrence of a variable on the current sheet;
    // sets -1, -1 and throws when it is absent.
    void GetVarNamePos(const QString& name, int& col, int& row, int occurrence = 0);

    void RowCopy(int srcRow, int dstRow);
    void RowInsert(int row, int count = 1);
    void RowDelete(int row, int count = 1);
    void ColDelete(int col, int count = 1);
    void ColumnDelete(int col, int count = 1) { ColDelete(col, count); }
    void SetColHidden(int col, bool hidden);
    // In characters, as the program shows it; 0 hides the column.
    void SetColWidth(int col, double width);
    void SetRowHeight(int row, double points);
    void SetAutoFilter(const QString& range);
    // Page orientation of the current sheet when printed.
    void SetLandscape(bool landscape);
    // Scales the current sheet's print to `wide` x `tall` pages (0: as many
    // as needed in that direction).
    void SetFitToPage(int wide, int tall);
    // Prints the current sheet at `percent` % (10 to 400), never fitted to
    // a number of pages.
    void SetScale(int percent);
    // Paper of the current sheet by the spreadsheet programs' number: 9 A4,
    // 8 A3, 11 A5, 12 B4, 13 B5, 1 Letter ...
    void SetPaperSize(int code);
    // Page margins of the current sheet in millimetres; header and footer
    // are the distances of the page header and footer from the edge.
    void SetMargins(double leftMm, double rightMm, double topMm, double bottomMm, double headerMm,
                    double footerMm);
    // Height in points of every row of the current sheet without a height of
    // its own.
    void SetDefaultRowHeight(double points);
    // The book's standard font: the font of every cell without one of its
    // own, and the unit of column widths. Cells formatted before keep the
    // font they were given.
    void SetDefaultFont(const QString& name, double points);

private:
    detail::Sheet* current() const;
    std::unique_ptr<detail::Book> book_;
    QString outPath_;
    bool writable_ = false;
};

}  // namespace xlsx
