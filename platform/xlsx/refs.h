// Cell references inside formula texts: parsing "A1" style references and
// rewriting every reference of a formula (row/column shifts, sheet renames).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace xlsx::detail {

constexpr int kMaxRows = 1048576;
constexpr int kMaxCols = 16384;

// One end of a reference. col < 0: a whole-row reference ("3"), row < 0: a
// whole-column reference ("C"). Coordinates are 0-based.
struct RefPart {
    int col = -1;
    int row = -1;
    bool absCol = false;
    bool absRow = false;
};

struct RefArea {
    RefPart a;
    RefPart b;  // equal to a for a single cell
    bool range = false;
};

// Column letters of a 0-based column ("A", "AB").
std::string colName(int col);
// "A1" text of a cell; with abs, "$A$1".
std::string cellName(int col, int row, bool abs = false);
std::string partText(const RefPart& p);
std::string areaText(const RefArea& a);
// Parses "A1", "$A$1", "A1:C3", "A:C", "3:5". Returns false when the text is no reference.
bool parseArea(std::string_view text, RefArea& out);

// A cell as a worksheet names it ("B7": capital letters then digits without
// leading zeros, no '$'),
// within A1..XFD1048576; 0-based results. False for anything else.
bool parseCellName(std::string_view text, int& col, int& row);
// A plain decimal number (digits only, no sign) not above max. The work is
// bounded by the length of the text; nothing overflows.
bool parseCount(std::string_view text, int max, int& out);

// Called for each reference found in a formula. sheet/hasSheet carry the sheet
// prefix (unquoted) and may be changed; area may be changed. Return false to
// turn the reference into #REF!.
using RefVisitor = std::function<bool(std::string& sheet, bool& hasSheet, RefArea& area)>;

// Rewrites a formula; references the visitor leaves alone keep their text.
std::string rewriteRefs(std::string_view formula, const RefVisitor& visit);

// Adjusts the 0-based span [v1, v2] for `count` rows/columns inserted at `at`
// (count > 0) or deleted from `at` (count < 0). Returns false when the whole
// span was deleted.
bool adjustSpan(int& v1, int& v2, int at, int count, int limit);

// Adjusts an area on the row (rows = true) or column axis; false: deleted.
bool adjustArea(RefArea& area, bool rows, int at, int count);

// Moves the relative parts of an area by (dc, dr), as copying a formula does.
bool translateArea(RefArea& area, int dc, int dr);

// Quotes a sheet name for use as a prefix: 'name'!
std::string sheetPrefix(const std::string& sheet);

}  // namespace xlsx::detail
