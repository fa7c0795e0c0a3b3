// Small workbooks written by hand for the workbook layer's tests: a template
// as a spreadsheet program saves it, and the zip helpers to write and read
// packages part by part.
#pragma once

#include <QString>

#include <map>
#include <string>

namespace xlsx_books {

using Parts = std::map<std::string, std::string>;

// Namespace declarations of a worksheet or workbook root element.
extern const char* const kMain;

// Writes the parts as a zip package (stored rather than deflated with
// store); false when that fails.
bool writeZip(const QString& path, const Parts& parts, bool store = false);
// One entry of a package, or "<missing NAME>" / "<no zip>".
std::string readEntry(const QString& path, const std::string& name);
// Every entry of a package; empty when it cannot be read.
Parts readParts(const QString& path);

// The package frame of a book of `sheets` worksheets (xl/worksheets/sheetN.xml)
// with a styles part when `styles`: content types and relationships; the
// caller adds the workbook, the sheets and the styles.
Parts packageFrame(int sheets, bool styles);

// Two sheets ("表紙", "内訳") with shared strings (rich text too), styles, a
// shared formula, cross-sheet formulas, merges, defined names, print area and
// titles, a page break and a calculation chain.
Parts templateParts();
// The same with a picture anchored on the first sheet (C2 to E5).
Parts withDrawing(Parts parts);

}  // namespace xlsx_books
