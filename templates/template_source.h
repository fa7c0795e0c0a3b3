// The readable source of a fixed report template and the workbook built from
// it. The templates under templates/src/ are kept as these texts; the build turns
// each into its .xlsx with qv-make-template, through the workbook layer.
//
// The source is UTF-8 text, one statement a line; ";" separates statements on
// one line. A "#" that stands alone or is followed by a blank starts a comment
// (outside quotes), so "#D9D9D9" is a colour. Texts stand in double quotes,
// a doubled quote within one is a quote ("a""b"). Rows and columns are
// written as the spreadsheet program shows them: rows from 1, columns A, B ...
//
//   book font "NAME" SIZE        the book's standard font: every cell without
//                                a font of its own, and the unit of column
//                                widths; before the first sheet
//   sheet NAME                   the first one names the book's first sheet
//                                (the one shown on opening), each later one
//                                adds a sheet; the statements below address it
//   page OPTION...               landscape | portrait
//                                | paper a3|a4|a5|b4|b5|letter
//                                | fit WIDE TALL      (pages; 0: as many as needed)
//                                | scale PERCENT      (a fixed scale, no fitting)
//                                | titles FIRST LAST  (rows repeated on every page)
//                                | margins LEFT RIGHT TOP BOTTOM [HEADER FOOTER]  (mm)
//   area RANGE                   the part of the sheet that prints
//   width COLUMNS CHARS ...      column widths in characters, as pairs:
//                                "width A 10 B 24 C:D 14"; 0 hides the
//                                column (nothing of it shows or prints)
//   height ROWS POINTS ...       row heights, as pairs: "height 1 20 3:5 12";
//                                "height default 12" is every row without
//                                a height of its own
//   style NAME ITEM...           a cell format used by name below. ITEM:
//                                the name of an earlier style (taken over),
//                                font "NAME", size POINTS, bold, italic,
//                                underline, color #RRGGBB, fill #RRGGBB|none,
//                                border LINE [#RRGGBB] (all four edges),
//                                border-left|-right|-top|-bottom LINE [#RRGGBB],
//                                align general|left|center|right|fill|justify|distributed,
//                                valign top|center|bottom|justify|distributed,
//                                wrap, shrink (to fit the cell), indent N,
//                                format "CODE".
//                                LINE: none thin medium dashed dotted thick
//                                double hair
//   CELL [STYLE...] [VALUE]      a cell ("A1"): its styles in order, later
//                                ones winning, then its value: "text" (also a
//                                template variable "**NAME"), a number, or
//                                "= FORMULA" (the rest of the line, without
//                                the "="). A range ("A2:F2") takes styles only.
//   merge RANGE                  merged cells
//   name [local] NAME REF        a defined name of the book, or with local of
//                                the sheet; REF a cell or range of the sheet
//                                ("F9", "B2:F9") or a reference with its sheet
//                                ('表紙'!$A$1)
//
// Example:
//   book font "Noto Sans CJK JP" 10
//   sheet 顧客
//   page landscape paper a4 fit 1 0 titles 1 1
//   width A 10 B 24 C:D 14
//   style head bold fill #D9D9D9 border thin align center
//   A1 head "コード"
//   A2:F2 head
//   C2 0
//   D2 = SUM(A1:A3)
//   merge A1:B1
//   name TOTAL F9
#pragma once

#include <QString>

#include <stdexcept>

namespace tpl {

// A statement of the source that is wrong or that the workbook refuses; the
// message begins with the source's name and line ("buzai.txt:12: ...").
class SourceError : public std::runtime_error {
public:
    explicit SourceError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// Builds the workbook the source text describes and writes it to outPath.
// Nothing is written when the source has an error. sourceName names the
// source in error messages.
void BuildTemplate(const QString& text, const QString& sourceName, const QString& outPath);
// The same for a source file (UTF-8); the file's name names it in messages.
void BuildTemplateFile(const QString& sourcePath, const QString& outPath);

}  // namespace tpl
