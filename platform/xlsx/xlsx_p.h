// Inner model of the workbook layer: cells in compact per-row vectors, the
// rest of each part kept as XML.
#pragma once

#include "platform/xlsx/refs.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QString>

namespace xlsx::detail {

[[noreturn]] void fail(const QString& message);

enum class Kind : uint8_t { Absent = 0, Blank, Number, Text, Bool, Error, Formula };

struct Cell {
    union {
        double num;
        uint32_t idx;  // string pool index (Text, Error) or formula index
    };
    uint32_t style = 0;
    Kind kind = Kind::Absent;
    Cell() : num(0) {}
};

struct Formula {
    std::string text;  // without "="
    Kind cached = Kind::Absent;  // Number, Text, Bool, Error or Absent
    double num = 0;
    std::string str;
    std::string arrayRef;  // array formula range, empty for a plain formula
    // The cached answer is the program's own (PutFunc). Answers read from the
    // template, or copied with a row or sheet, are stale once cells change, so
    // they are not written: a program opening the book then calculates them
    // even when it does not recalculate on load.
    bool ownAnswer = false;
};

struct Row {
    std::vector<Cell> cells;  // dense from column 0
    float height = 0;  // points, 0: default
    uint32_t style = 0;
    uint8_t outline = 0;
    bool customHeight = false;
    bool hidden = false;
    bool customFormat = false;
    bool collapsed = false;
    bool hasAttrs() const { return height > 0 || hidden || customFormat || outline || collapsed; }
};

struct ColRange {
    int min, max;  // 0-based, inclusive
    double width = 0;
    uint32_t style = 0;
    bool hidden = false, customWidth = false, bestFit = false, collapsed = false;
    int outline = 0;
};

struct Rel {
    std::string id, type, target;  // target: absolute part path, or as is when external
    bool external = false;
};

struct VarPos {
    int col, row;
};

struct Sheet {
    std::string name;
    std::string state;  // "", "hidden", "veryHidden"
    pugi::xml_document dom;  // worksheet without sheetData, dimension, cols, merges, breaks
    std::vector<Row> rows;
    std::vector<Formula> formulas;
    std::unordered_map<std::string, std::vector<VarPos>> vars;  // "**NAME" -> occurrences
    std::vector<RefArea> merges;  // kept in (first row, first column) order
    std::map<int, std::string> rowBreaks, colBreaks;  // id -> extra attributes
    std::vector<ColRange> cols;  // in column order, never overlapping
    std::vector<Rel> rels;
    std::unique_ptr<pugi::xml_document> drawing;  // the sheet's own drawing part
    std::vector<Rel> drawingRels;
    std::string drawingRelId;

    Row& row(int r)
    {
        if (r >= int(rows.size()))
            rows.resize(size_t(r) + 1);
        return rows[size_t(r)];
    }
    const Cell* find(int c, int r) const
    {
        if (r < 0 || r >= int(rows.size()))
            return nullptr;
        const auto& cells = rows[size_t(r)].cells;
        if (c < 0 || c >= int(cells.size()) || cells[size_t(c)].kind == Kind::Absent)
            return nullptr;
        return &cells[size_t(c)];
    }
    // cols is kept in order and without overlaps
    uint32_t colStyle(int c) const
    {
        auto it = std::upper_bound(cols.begin(), cols.end(), c,
                                   [](int v, const ColRange& cr) { return v < cr.min; });
        if (it == cols.begin())
            return 0;
        --it;
        return c <= it->max ? it->style : 0;
    }
    Cell& cell(int c, int r)
    {
        Row& rw = row(r);
        if (c >= int(rw.cells.size()))
            rw.cells.resize(size_t(c) + 1);
        Cell& cl = rw.cells[size_t(c)];
        if (cl.kind == Kind::Absent) {
            cl.kind = Kind::Blank;
            cl.style = rw.customFormat ? rw.style : colStyle(c);
        }
        return cl;
    }
};

inline bool mergeBefore(const RefArea& x, const RefArea& y)
{
    return x.a.row != y.a.row ? x.a.row < y.a.row : x.a.col < y.a.col;
}

struct DefinedName {
    std::string name;
    Sheet* local = nullptr;  // sheet scope, nullptr: workbook scope
    std::string formula;
    std::vector<std::pair<std::string, std::string>> attrs;  // hidden, comment ...
};

// Minimal element tree for style records, compared by their XML text.
struct XNode {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attrs;
    std::vector<XNode> children;
    std::string text;

    static XNode from(const pugi::xml_node& n, int depth = 0);
    void write(std::string& out) const;
    std::string xml() const
    {
        std::string s;
        write(s);
        return s;
    }
    const std::string* attr(std::string_view n) const;
    void setAttr(const std::string& n, const std::string& v);
    void removeAttr(std::string_view n);
    XNode* child(std::string_view n);
    const XNode* child(std::string_view n) const;
    // Replaces or inserts a child, keeping the order given by `order`.
    XNode& setChild(XNode c, const std::vector<std::string_view>& order);
    void removeChild(std::string_view n);
};

struct StyleTable {
    std::vector<XNode> items;
    std::unordered_map<std::string, uint32_t> index;  // xml -> first index
    uint32_t add(XNode n);  // index of an identical record, appended when new
};

struct Styles {
    pugi::xml_document dom;  // styles.xml without numFmts, fonts, fills, borders, cellXfs
    std::map<int, std::string> numFmts;  // id -> code (custom formats)
    StyleTable fonts, fills, borders, xfs;
    std::unordered_map<std::string, uint32_t> memo;  // (xf, change) -> xf
    int numFmtFor(const std::string& code);
    // Changes the first font, the one of every cell without a font of its own.
    void setDefaultFont(const std::string& name, const std::string& size);
    void load(const std::string& xml);
    std::string save();
};

struct StringPool {
    std::vector<std::string> texts;  // plain text
    std::vector<std::string> rich;  // raw <si> content when formatted, else empty
    std::unordered_map<std::string_view, uint32_t> index;
    std::vector<std::unique_ptr<std::string>> owned;
    uint32_t add(std::string_view text);
    void clear();
};

struct Book {
    std::map<std::string, std::string> parts;  // untouched parts, by path
    std::map<std::string, std::string> overrides;  // content types by part path
    std::map<std::string, std::string> defaults;  // content types by extension
    std::vector<std::unique_ptr<Sheet>> sheets;
    std::vector<DefinedName> names;
    pugi::xml_document workbook;  // workbook.xml without sheets and definedNames
    std::vector<Rel> workbookRels;  // other than sheets, sharedStrings, calcChain
    std::string workbookPath = "xl/workbook.xml";
    std::string stylesPath;
    Styles styles;
    StringPool strings;
    int current = 0;
    int mediaCounter = 0;
    QString source;  // "テンプレート <path>" or "ブック <path>": names the file in errors

    // Reads a package; asTemplate only changes how errors name the file.
    void load(const QString& path, bool asTemplate);
    // A book of one empty sheet "Sheet1", made without a template.
    void loadNew();
    // Interprets `parts` as read from a package; `path` names it in errors.
    void loadParts(const QString& path);
    void save(const QString& path);

    // An empty worksheet of that name, not yet part of the book.
    std::unique_ptr<Sheet> blankSheet(const std::string& name) const;
    int indexOf(const Sheet* s) const;
    Sheet* findSheet(std::string_view name) const;  // case-insensitive
    // Rewrites every formula, defined name and sheet range that points at
    // `target` for rows/columns inserted (count > 0) or deleted (count < 0).
    void shiftRefs(Sheet* target, bool rows, int at, int count);
    void renameRefs(const std::string& from, const std::string& to, bool deleted);
    uint32_t changeStyle(uint32_t xf, const std::string& op, const std::string& arg);
};

std::string fromQ(const QString& s);
QString toQ(std::string_view s);
void appendEscaped(std::string& out, std::string_view s, bool attr);
std::string decodeEscapes(std::string_view s);  // _xHHHH_ sequences
std::string dirOf(const std::string& path);
std::string resolvePath(const std::string& baseDir, const std::string& target);
std::string relativePath(const std::string& fromDir, const std::string& to);
std::string relsPathOf(const std::string& part);
std::vector<Rel> parseRels(const std::string& xml, const std::string& baseDir);
std::string writeRels(const std::vector<Rel>& rels, const std::string& baseDir);
// Inserts `node` into the worksheet at its place in the schema order.
pugi::xml_node insertOrdered(pugi::xml_node parent, const char* name);
std::string localName(const char* qname);
// Prefix bound to the relationships namespace on the root element ("r"),
// declared there when it is not.
std::string relPrefix(pugi::xml_node root);
// First child element whose name without prefix is `local`.
pugi::xml_node childLocal(pugi::xml_node n, const char* local);
extern const std::vector<std::string_view> kSheetOrder;
// Swaps an element (or the place it belongs) for a marker of that name.
void placeMarker(pugi::xml_node parent, const char* name, const std::vector<std::string_view>& order);
bool isMarker(const pugi::xml_node& node, std::string_view name);
// Writes the document's root element to out, letting fill write the content
// of each marker.
void expandMarkers(const pugi::xml_document& d, std::string& out,
                   const std::function<void(std::string_view, std::string&)>& fill);
std::string saveDom(const pugi::xml_document& d);

}  // namespace xlsx::detail
