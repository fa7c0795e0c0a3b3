// The template report: a workbook whose output pages are copies of the
// sheets of a template, filled cell by cell, then rendered to one PDF.
//
// A report begins on a template (Begin) or on a blank book (BeginNew); each
// BeginPage appends a full copy of a named template sheet; cells of the open
// page are addressed by template variable ("**NAME") moved by column and row
// offsets, or by position (0-based). EndPage blanks the variables the page
// still shows. Finish() removes the template sheets and writes the book; every
// page is scaled to one printed page, so page n of the report is page n of
// the PDF, and the pages of one template sheet print one area (A1 to the last
// cell any of them holds), so that they share one scale. All files live in a private folder of the report, removed with it.
//
// Every failure throws ReportError; writing to a variable the page does not
// have throws its subclass VariableMissing, which the documents that print
// into a user's own template catch cell by cell.
#pragma once

#include "platform/office/office.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <stdexcept>
#include <vector>

class TF_progress;

namespace xlsx {
class TXlsx;
class XlsAttr;
class XlsCell;
}

namespace report {

class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

class VariableMissing : public ReportError {
public:
    using ReportError::ReportError;
};

// The conversion was stopped by the user.
class Cancelled : public ReportError {
public:
    using ReportError::ReportError;
};

// Indent value that marks the label of subtotal, total and closing lines:
// such a label is centred in its cell instead of indented.
inline constexpr int kTotalLabelIndent = 22;

class XlsAttr {
public:
    void PutFormat(const QString& format);
    void PutFontName(const QString& name);
    void PutFontColor(qint64 colour);
    void PutFontStyle(int style);  // 0 regular, 1 bold, 2 italic, 3 both
    void PutFontULine(int underline);  // 0 none, 1 single
    void PutLineTop(int style, qint64 colour = 0x80000000);
    void PutLineBottom(int style, qint64 colour = 0x80000000);
    void PutLineLeft(int style, qint64 colour = 0x80000000);
    void PutLineRight(int style, qint64 colour = 0x80000000);
    void PutIndent(int level);

private:
    friend class XlsCell;
    explicit XlsAttr(std::shared_ptr<std::vector<xlsx::XlsCell>> cells) : cells_(std::move(cells)) {}
    std::shared_ptr<std::vector<xlsx::XlsCell>> cells_;
};

class XlsPicture {
public:
    // An image file placed at the cell; offsets and size in millimetres, a
    // null width or height taking the image's own size.
    void AddImage(const QString& file, const QVariant& xOffsetMm, const QVariant& yOffsetMm,
                  const QVariant& widthMm, const QVariant& heightMm);

private:
    friend class XlsCell;
    explicit XlsPicture(std::shared_ptr<std::vector<xlsx::XlsCell>> cells) : cells_(std::move(cells)) {}
    std::shared_ptr<std::vector<xlsx::XlsCell>> cells_;
};

// The drawing of the open page: text frames placed in millimetres from the
// corner of the printable area (the corner the left and top page margins
// set).
class XlsShape {
public:
    // Opens a text frame of that size with its top-left corner x mm right
    // of and y mm below that corner. `kind` 21 is a plain text frame (no
    // border, no fill, no inner margins), `anchor` 1 sets its text from the
    // top, `zoom` 100 prints the text at its size and `clip` 1 cuts what
    // does not fit at the frame's edges; the report knows no other values.
    // A frame of no width or height stays empty.
    void SetFrame(double x, double y, double width, double height, int kind = 21, int anchor = 1, int zoom = 100,
                  int clip = 1);
    // Appends text in that font and size (points) to the frame last opened
    // on the page; "\r\n" ends a line. style 0 regular, colour 0 black,
    // underline 0 none (the only values the report knows).
    void AddText(const QString& text, const QString& fontName, double points, int style = 0, qint64 colour = 0,
                 int underline = 0);

private:
    friend class XlsCell;
    explicit XlsShape(std::shared_ptr<std::vector<xlsx::XlsCell>> cells) : cells_(std::move(cells)) {}
    std::shared_ptr<std::vector<xlsx::XlsCell>> cells_;
};

// The page set-up of the open page.
class XlsPageSetup {
public:
    // 0: the page prints its cells alone (no grid lines, no headings).
    void PutSwitch(int flags);
    // mode 2: the page prints at `scale` % (never fitted to the paper) on
    // the paper of spreadsheet number `paper` (9 = A4).
    void PutPageMode(int mode, int scale, int paper);
    // Page margins in millimetres; header and footer are the distances of
    // the page header and footer from the paper's edge. On a page of a
    // blank book printed at a fixed scale on A4, the page's one printed
    // area is then the printable area itself (a column and rows that fill
    // it), so that the converter makes one sheet of paper of it, whatever
    // its frames hold, and an empty page still prints.
    void PutMargin(double left, double right, double top, double bottom, double header, double footer);

private:
    friend class TXlsxReport;
    XlsPageSetup(xlsx::TXlsx* book, bool blank) : book_(book), blank_(blank) {}
    xlsx::TXlsx* book_;
    bool blank_;
    int paper_ = 0;  // set by PutPageMode
    int scale_ = 0;
};

// A cell (or a run of cells of one row) of the open page; for a variable
// that the template holds in several cells, all of them: writes and
// attributes go to each, reads and the position are the first one's.
class XlsCell {
public:
    void PutStr(const QString& text);
    // Number, date or text; a null or empty value clears the cell.
    void PutValue(const QVariant& value);
    QVariant GetValue() const;
    XlsAttr Attr() const;
    XlsPicture Picture() const;
    // The drawing of the cell's page.
    XlsShape Shape() const;
    int col() const;
    int row() const;

private:
    friend class TXlsxReport;
    explicit XlsCell(std::shared_ptr<std::vector<xlsx::XlsCell>> cells) : cells_(std::move(cells)) {}
    std::shared_ptr<std::vector<xlsx::XlsCell>> cells_;
};

class TXlsxReport {
public:
    TXlsxReport();
    ~TXlsxReport();
    TXlsxReport(const TXlsxReport&) = delete;
    TXlsxReport& operator=(const TXlsxReport&) = delete;

    // The template workbook that Begin opens.
    QString FileName;

    // Begins a report on FileName (a missing or unreadable template throws);
    // no page exists yet. A report begun before is dropped.
    void Begin();
    // Begins a report on a new blank book with the one sheet "Sheet1".
    void BeginNew();
    bool IsBegun() const;

    // Throws, naming the first that is missing, unless the template has all
    // of these sheets.
    void RequireSheets(const QStringList& sheets) const;
    // True when the template sheet `sheet` holds the variable `var`.
    bool SheetHolds(const QString& sheet, const QString& var) const;
    // Appends a copy of the template sheet `sheet` as the new open page,
    // ending a page still open. `pageName` is the caller's label of the page;
    // the sheet gets a unique name of the report's own.
    void BeginPage(const QString& sheet, const QString& pageName = QStringLiteral("1"));
    // Ends the open page (its leftover variables blanked); harmless when no
    // page is open.
    void EndPage();
    // The set-up of the open page (printed on one sheet of paper unless
    // the set-up says otherwise).
    XlsPageSetup Setup();
    // Pages begun so far.
    int Count() const;

    // The cells of variable `var` on the open page (every cell of the
    // template sheet that holds it), moved by the offsets. The variable's
    // place is the template's, whatever was written over it. A
    // cell beyond the template's cells gets the format of the template's cell
    // in the variable's own row and that column.
    XlsCell Cell(const QString& var, int colOffset = 0, int rowOffset = 0);
    // The cell at (col, row) of the open page, or the cells col..endCol.
    XlsCell Pos(int col, int row, int endCol = -1, int endRow = -1);

    // Ends the open page, removes the template sheets and writes the book;
    // returns its path. A report without pages throws.
    QString Finish();
    // The PDF of the finished book: office::ConvertToPdf runs on a worker
    // thread while the progress window stays responsive; its "中止" (or
    // `cancel`) stops the conversion. The PDF must have one page per report
    // page. Returns the PDF's path in the report's folder; on any failure no
    // PDF is left there. `options` picks the program and the time limit.
    QString RenderPdf(const office::PdfOptions& options = {});
    // The report's private work folder.
    QString WorkFolder() const;

    // View and print settings kept for the preview (no effect on the book).
    struct Options {
        bool ExcelMode = false;
        int Zoom = -1;  // -2 page width, -1 whole page, else percent
        int CurrentPage = 1;
    } XlsOption;
    int PrinterColor = 0;  // 0 as the printer does, 1 monochrome, 2 colour

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Pages of a PDF file, or -1 when it cannot be read.
int PdfPageCount(const QString& path);

// Converts the workbook `book` to the PDF `pdf` on a worker thread while a
// busy window ("PDF 作成中..." with "中止") shows, when the program has
// windows. Throws Cancelled when stopped, ReportError with the reason when
// the conversion fails.
void ConvertToPdfWithProgress(const QString& book, const QString& pdf, const office::PdfOptions& options = {});
// The busy window's title and bar for the converter's `stage` (an
// office::PdfProgress::Stage, -1 before the first word): LibreOffice
// starting, the book read (bar), "n / m ページ" written (bar).
void ShowPdfProgress(TF_progress& window, int stage, int value, int range);

}  // namespace report
