// Reading a workbook package into the model and writing it back.
#include "platform/xlsx/xlsx_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryFile>

#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <set>

namespace xlsx::detail {

namespace {

// 0666 less the process's umask (read from /proc: umask() would change it
// for a moment under the other threads), 0644 when it cannot be read.
QFile::Permissions normalPermissions()
{
    unsigned mask = 022;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) {
                bool ok = false;
                // The mask is written in octal: a line with 0022 gives 022, and 0666 less that is
                // 0644, so the owner reads and writes while group and others only read. A line
                // that does not parse leaves the default in place.
                const unsigned m = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    mask = m;
            }
    const unsigned mode = 0666 & ~mask;
    QFile::Permissions p;
    const std::pair<unsigned, QFile::Permission> bits[] = {
        {0400, QFile::ReadOwner}, {0200, QFile::WriteOwner}, {0040, QFile::ReadGroup},
        {0020, QFile::WriteGroup}, {0004, QFile::ReadOther}, {0002, QFile::WriteOther}};
    for (const auto &[bit, perm] : bits)
        if (mode & bit)
            p |= perm;
    // Qt has separate flags for the file's owner and for the current user; both are set so that
    // they agree.
    if (p & QFile::ReadOwner)
        p |= QFile::ReadUser;
    if (p & QFile::WriteOwner)
        p |= QFile::WriteUser;
    return p;
}

const char* const kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char* const kTypeWorksheet = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
const char* const kTypeSst = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings";
const char* const kTypeDrawing = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing";
const char* const kCtWorksheet = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
const char* const kCtSst = "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml";
const char* const kCtDrawing = "application/vnd.openxmlformats-officedocument.drawing+xml";
const char* const kXmlDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// The order in which the spreadsheet schema lists the children of the workbook element. loadParts
// hands it to placeMarker, so that sheets and definedNames are written back where readers expect
// them.
const std::vector<std::string_view> kWorkbookOrder = {
    "fileVersion", "fileSharing", "workbookPr", "workbookProtection", "bookViews", "sheets",
    "functionGroups", "externalReferences", "definedNames", "calcPr", "oleSize",
    "customWorkbookViews", "pivotCaches", "smartTagPr", "smartTagTypes", "webPublishing",
    "fileRecoveryPr", "webPublishObjects", "extLst"};

// Relationship types are compared by their tail, so that the transitional and the strict form of
// the format, whose addresses differ only in front of it, both match.
bool endsWith(const std::string& s, std::string_view tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Joins the plain text and the texts of the runs into one string: runs "ab" and "c" give "abc".
// Run formatting is dropped here and phonetic hints are not visited; loadParts keeps both apart as
// raw XML.
std::string richText(const pugi::xml_node& si)
{
    std::string s;
    if (auto t = si.child("t"))
        s += t.child_value();
    for (auto r : si.children("r"))
        s += r.child("t").child_value();
    return decodeEscapes(s);
}

}  // namespace

// Gives the id of a text, entering it only when it is new, so equal texts share one id. An id is
// the position in texts and is also the index the file uses for shared strings; an entry must
// therefore never be moved or taken out while cells refer to it.
uint32_t StringPool::add(std::string_view text)
{
    if (auto it = index.find(text); it != index.end())
        return it->second;
    const auto id = uint32_t(texts.size());
    texts.emplace_back(text);
    // rich runs parallel to texts; an empty entry means plain text, which sstXml then writes from
    // texts.
    rich.emplace_back();
    // The index key is a view, so the characters it points to must stay put. Growing texts moves
    // its strings, and short strings keep their characters inside themselves; the separate heap
    // copy does not move.
    owned.push_back(std::make_unique<std::string>(text));
    index.emplace(std::string_view(*owned.back()), id);
    return id;
}

void StringPool::clear()
{
    texts.clear();
    rich.clear();
    // The index goes before owned, since its keys view the strings that owned holds.
    index.clear();
    owned.clear();
}

// Looks for the sheet by address, not by name, and gives its zero-based position, or -1 for a
// pointer that is not in this book. save writes this position as the sheet number of a local name.
int Book::indexOf(const Sheet* s) const
{
    for (size_t i = 0; i < sheets.size(); ++i)
        if (sheets[i].get() == s)
            return int(i);
    return -1;
}

// The first sheet in book order that matches wins, with upper and lower case treated alike: "data"
// finds "DATA". The comparison of the raw bytes comes first and spares the conversion when the
// name is exact. Gives null when no sheet matches; the book keeps ownership of the result.
Sheet* Book::findSheet(std::string_view name) const
{
    const QString n = toQ(name);
    for (const auto& s : sheets)
        if (s->name == name || toQ(s->name).compare(n, Qt::CaseInsensitive) == 0)
            return s.get();
    return nullptr;
}

namespace {

// Memory a book may take while it is read (cells, rows, formula texts). A
// damaged or hostile file could otherwise ask for far more than any real one.
constexpr size_t kLoadBudget = size_t(1) << 30;
// Largest part read from a package, and all parts together.
constexpr zip_uint64_t kMaxPartSize = zip_uint64_t(512) << 20;
constexpr zip_uint64_t kMaxPackageSize = zip_uint64_t(1) << 30;
// A part that inflates past both 50 MB and 100 times its compressed size is
// not a spreadsheet program's: no real sheet is both that large and packed
// that tight, while reading one such would take minutes and gigabytes. The
// same holds for all parts together against the file's size, so many parts
// each just under the bound are refused as well.
constexpr zip_uint64_t kInflateFloor = zip_uint64_t(50) << 20;
// A part packed into 2 MB may grow to 200 MB. One packed into 100 KB may still grow to 50 MB,
// because the floor is larger than its hundredfold of about 10 MB.
constexpr zip_uint64_t kInflateRatio = 100;

// A text from the file as an error message shows it: short, never empty.
QString shown(std::string_view text)
{
    if (text.empty())
        return QStringLiteral("（空）");
    if (text.size() > 40)
        return toQ(text.substr(0, 40)) + QStringLiteral("…");
    return toQ(text);
}

// Callers count on this not returning: after a failed check they go straight on to use the value,
// with no branch for a bad one.
[[noreturn]] void damaged(const Book& book, const Sheet& sh, const QString& what)
{
    fail(QStringLiteral("%1 が壊れています（シート「%2」の%3）").arg(book.source, toQ(sh.name), what));
}

[[noreturn]] void tooLarge(const Book& book, const Sheet& sh)
{
    fail(QStringLiteral("%1 は大きすぎて読めません（シート「%2」）").arg(book.source, toQ(sh.name)));
}

// Moves one worksheet out of the package into the model. Cells, rows, columns, merges, breaks and
// the drawing become data of the sheet, while everything else stays in its DOM and is written back
// from there. Each part used here is erased from the book's parts, or save would carry the old
// copy along as an unused part. `used` runs on over all sheets, so the memory budget is one for
// the whole book, and the shared strings must already be loaded.
void loadSheet(Book& book, Sheet& sh, const std::string& path, size_t& used)
{
    // A part can be taken only once: a second sheet entry that names the same part ends here as
    // missing.
    auto it = book.parts.find(path);
    if (it == book.parts.end())
        fail(QStringLiteral("ワークシート %1 がありません").arg(toQ(path)));
    const std::string xml = std::move(it->second);
    book.parts.erase(it);
    const std::string relsPath = relsPathOf(path);
    if (auto r = book.parts.find(relsPath); r != book.parts.end()) {
        sh.rels = parseRels(r->second, dirOf(path));
        book.parts.erase(r);
    }
    book.overrides.erase(path);
    // The extra parse flag keeps a text that consists only of white space when it is the sole
    // child; an inline string of one blank would otherwise be read as empty.
    if (!sh.dom.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata_single))
        damaged(book, sh, QStringLiteral("内容 %1").arg(toQ(path)));
    auto root = sh.dom.document_element();

    // The cell that defines a shared formula: its text and its place. The other cells of the group
    // carry only the group number and get their text from this one.
    struct Shared {
        std::string text;
        int col, row;
    };
    std::unordered_map<int, Shared> shared;
    // Adds to the running total and stops the load once it passes the budget. Rows and cells are
    // charged before they are created, so a single cell far out is refused before its memory is
    // asked for.
    auto charge = [&](size_t bytes) {
        used += bytes;
        if (used > kLoadBudget)
            tooLarge(book, sh);
    };
    // Rows and cells may leave out their position and then follow the one before. The counters are
    // zero-based: after row 5, which has index 4, nextRow is 5 and an unnumbered row becomes row
    // 6.
    int nextRow = 0;
    for (auto rn : root.child("sheetData").children("row")) {
        int r = nextRow;
        if (auto a = rn.attribute("r")) {
            int no = 0;
            // Row numbers start at 1 in the file, and parseCount is given only the upper limit, so
            // zero is refused separately.
            if (!parseCount(a.value(), kMaxRows, no) || no == 0)
                damaged(book, sh, QStringLiteral("行 %1").arg(shown(a.value())));
            r = no - 1;
        } else if (nextRow >= kMaxRows) {
            damaged(book, sh, QStringLiteral("%1 行目より下の行").arg(kMaxRows));
        }
        nextRow = r + 1;
        // Storage has no gaps: row 1000 in a sheet that holds 10 rows so far creates 990 of them,
        // and all are charged. Cells within a row are charged the same way below.
        if (size_t(r) >= sh.rows.size())
            charge((size_t(r) + 1 - sh.rows.size()) * sizeof(Row));
        // The reference is used through the whole cell loop, so nothing in there may add rows to
        // the sheet; sh.cell below is called with this same row.
        Row& row = sh.row(r);
        if (auto a = rn.attribute("ht"))
            row.height = a.as_float();
        row.customHeight = rn.attribute("customHeight").as_bool();
        row.hidden = rn.attribute("hidden").as_bool();
        row.customFormat = rn.attribute("customFormat").as_bool();
        row.style = rn.attribute("s").as_uint();
        row.outline = uint8_t(rn.attribute("outlineLevel").as_uint());
        row.collapsed = rn.attribute("collapsed").as_bool();
        int nextCol = 0;
        for (auto cn : rn.children("c")) {
            int c = nextCol;
            if (auto ra = cn.attribute("r")) {
                int rr = -1;
                // a cell names its own row: anything else is no cell of this row
                if (!parseCellName(ra.value(), c, rr) || rr != r)
                    damaged(book, sh, QStringLiteral("セル %1").arg(shown(ra.value())));
            } else if (nextCol >= kMaxCols) {
                damaged(book, sh, QStringLiteral("%1 行目の XFD 列より右のセル").arg(r + 1));
            }
            nextCol = c + 1;
            if (size_t(c) >= row.cells.size())
                charge((size_t(c) + 1 - row.cells.size()) * sizeof(Cell));
            Cell& cell = sh.cell(c, r);
            cell.style = cn.attribute("s").as_uint();
            // pugixml gives an empty string, not null, for an absent attribute or child, so the
            // comparisons and conversions below need no checks. A cell that has only a style
            // matches none of the branches and keeps the kind that sh.cell gave it.
            const char* t = cn.attribute("t").value();
            auto fn = cn.child("f");
            auto vn = cn.child("v");
            const char* v = vn.child_value();
            if (fn) {
                Formula f;
                const std::string ft = fn.attribute("t").value();
                f.text = fn.child_value();
                if (ft == "shared") {
                    const int si = fn.attribute("si").as_int();
                    // A cell with text defines the group, also anew when the number was used
                    // before; a cell without text takes the definition that stands at that moment.
                    if (!f.text.empty()) {
                        shared[si] = Shared{f.text, c, r};
                    } else if (auto m = shared.find(si); m != shared.end()) {
                        // The text is shifted by the distance between the two cells. With A1+B1
                        // defined in C1, the cell C3 has dc 0 and dr 2 and gets A3+B3. Each
                        // formula then stands on its own, and writeSheetData needs no shared
                        // groups.
                        const int dc = c - m->second.col, dr = r - m->second.row;
                        f.text = rewriteRefs(m->second.text, [&](std::string&, bool&, RefArea& a) {
                            return translateArea(a, dc, dr);
                        });
                    }
                } else if (ft == "array") {
                    f.arrayRef = fn.attribute("ref").value();
                    RefArea a;
                    // An array formula needs a range with both columns and rows; a negative column
                    // or row, as for an area that lacks one of them, is refused.
                    if (!parseArea(f.arrayRef, a) || a.a.col < 0 || a.a.row < 0)
                        damaged(book, sh, QStringLiteral("セル %1 の配列数式の範囲 %2")
                                              .arg(toQ(cellName(c, r)), shown(f.arrayRef)));
                }
                charge(f.text.size() + f.arrayRef.size() + sizeof(Formula));
                // What follows is the answer the file stored beside the formula. Without a value
                // element there is none, which is different from an empty text or zero.
                if (!vn) {
                    f.cached = Kind::Absent;
                } else if (std::strcmp(t, "str") == 0 || std::strcmp(t, "s") == 0) {
                    f.cached = Kind::Text;
                    f.str = decodeEscapes(v);
                } else if (std::strcmp(t, "b") == 0) {
                    f.cached = Kind::Bool;
                    f.num = std::strtol(v, nullptr, 10) != 0;
                } else if (std::strcmp(t, "e") == 0) {
                    f.cached = Kind::Error;
                    f.str = v;
                } else {
                    f.cached = Kind::Number;
                    f.num = std::strtod(v, nullptr);
                }
                // The cell holds only the position in sh.formulas, so entries there must keep
                // their places as long as cells point at them.
                cell.kind = Kind::Formula;
                cell.idx = uint32_t(sh.formulas.size());
                sh.formulas.push_back(std::move(f));
            } else if (std::strcmp(t, "s") == 0) {
                // An absent value converts to 0, which would name the first shared string, hence
                // the test for the element itself. With no value or an index past the pool the
                // cell gets no text, and the load goes on.
                const auto i = uint32_t(std::strtoul(v, nullptr, 10));
                if (vn && i < book.strings.texts.size()) {
                    cell.kind = Kind::Text;
                    cell.idx = i;
                }
            } else if (std::strcmp(t, "inlineStr") == 0) {
                cell.kind = Kind::Text;
                // Texts written directly in the cell join the pool, so the writer has one form for
                // all of them: a shared string index. The same goes for the texts and the ISO
                // dates of the next branch, where a date stays text.
                cell.idx = book.strings.add(richText(cn.child("is")));
            } else if (std::strcmp(t, "str") == 0 || std::strcmp(t, "d") == 0) {
                cell.kind = Kind::Text;
                cell.idx = book.strings.add(decodeEscapes(v));
            } else if (std::strcmp(t, "b") == 0) {
                if (vn) {
                    cell.kind = Kind::Bool;
                    cell.num = std::strtol(v, nullptr, 10) != 0;
                }
            } else if (std::strcmp(t, "e") == 0) {
                cell.kind = Kind::Error;
                // An error cell keeps its code, such as #N/A, as a pooled text. The writer puts
                // out that text itself, not the index.
                cell.idx = book.strings.add(v);
            } else if (vn) {
                cell.kind = Kind::Number;
                cell.num = std::strtod(v, nullptr);
            }
        }
    }
    for (auto cn : root.child("cols").children("col")) {
        ColRange cr;
        const char* minText = cn.attribute("min").value();
        const char* maxText = cn.attribute("max").value();
        int lo = 0, hi = 0;
        // Columns are counted from 1 with both ends included. min 2 and max 4 mean B to D and are
        // stored as 1 to 3; zero or a reversed range is refused.
        if (!parseCount(minText, kMaxCols, lo) || lo == 0 || !parseCount(maxText, kMaxCols, hi) || hi < lo)
            damaged(book, sh, QStringLiteral("列の範囲 %1〜%2").arg(shown(minText), shown(maxText)));
        cr.min = lo - 1;
        cr.max = hi - 1;
        cr.width = cn.attribute("width").as_double();
        cr.style = cn.attribute("style").as_uint();
        cr.hidden = cn.attribute("hidden").as_bool();
        cr.customWidth = cn.attribute("customWidth").as_bool();
        cr.bestFit = cn.attribute("bestFit").as_bool();
        cr.collapsed = cn.attribute("collapsed").as_bool();
        cr.outline = cn.attribute("outlineLevel").as_int();
        sh.cols.push_back(cr);
    }
    // column ranges never overlap, so there are at most as many as columns
    std::sort(sh.cols.begin(), sh.cols.end(), [](const ColRange& x, const ColRange& y) { return x.min < y.min; });
    // Once sorted by first column, any overlap shows up between neighbours. Ranges 0 to 3 and 2 to
    // 5 fail since 2 is not above 3; 0 to 3 and 4 to 5 pass.
    for (size_t i = 1; i < sh.cols.size(); ++i)
        if (sh.cols[i].min <= sh.cols[i - 1].max)
            damaged(book, sh, QStringLiteral("列の範囲 %1〜%2（重なっています）")
                                  .arg(sh.cols[i].min + 1)
                                  .arg(sh.cols[i].max + 1));
    for (auto m : root.child("mergeCells").children("mergeCell")) {
        RefArea a;
        const char* ref = m.attribute("ref").value();
        if (!parseArea(ref, a) || a.a.col < 0 || a.a.row < 0)
            damaged(book, sh, QStringLiteral("結合セル %1").arg(shown(ref)));
        // kept as top left to bottom right, without '$'
        RefArea n;
        // The file may name any two opposite corners: C3:A1 is stored with the corner (0, 0) first
        // and (2, 2) second, so other code need not compare the ends.
        n.a.col = std::min(a.a.col, a.b.col);
        n.a.row = std::min(a.a.row, a.b.row);
        n.b.col = std::max(a.a.col, a.b.col);
        n.b.row = std::max(a.a.row, a.b.row);
        n.range = a.range;
        sh.merges.push_back(n);
    }
    std::sort(sh.merges.begin(), sh.merges.end(), mergeBefore);
    // Reads one list of page breaks into a map from position to the remaining attributes, kept as
    // ready XML text that sheetXml puts out unchanged. The parser has decoded the values, so they
    // are escaped again here. When a position occurs twice, the later entry replaces the earlier
    // one.
    auto breaks = [&](pugi::xml_node list, std::map<int, std::string>& out, int limit) {
        for (auto b : list.children("brk")) {
            const char* idText = b.attribute("id").value();
            int id = 0;
            if (!parseCount(idText, limit - 1, id))
                damaged(book, sh, QStringLiteral("改ページの位置 %1").arg(shown(idText)));
            std::string extra;
            for (auto a : b.attributes())
                if (std::strcmp(a.name(), "id") != 0) {
                    extra += ' ';
                    extra += a.name();
                    extra += "=\"";
                    appendEscaped(extra, a.value(), true);
                    extra += '"';
                }
            out[id] = extra;
        }
    };
    breaks(root.child("rowBreaks"), sh.rowBreaks, kMaxRows);
    breaks(root.child("colBreaks"), sh.colBreaks, kMaxCols);
    // Marks the places of the elements that the model now holds; sheetXml fills them by these
    // names. It has to come after the loops above, which read the real elements. blankSheet uses
    // the same list, and a name added to one belongs in the other and in sheetXml as well.
    for (const char* n : {"dimension", "cols", "sheetData", "mergeCells", "rowBreaks", "colBreaks"})
        placeMarker(root, n, kSheetOrder);

    // the sheet's drawing becomes its own
    const std::string rp = relPrefix(root);
    if (auto d = root.child("drawing")) {
        const std::string id = d.attribute((rp + ":id").c_str()).value();
        for (const auto& rel : sh.rels)
            if (rel.id == id && !rel.external) {
                // When the target is not among the parts, or another sheet has taken it already,
                // the sheet simply gets no drawing of its own and its relationship stays as it was
                // read.
                auto dp = book.parts.find(rel.target);
                if (dp == book.parts.end())
                    break;
                sh.drawing = std::make_unique<pugi::xml_document>();
                // without its declaration: the layer writes its own
                if (!sh.drawing->load_buffer(dp->second.data(), dp->second.size(), pugi::parse_default))
                    damaged(book, sh, QStringLiteral("図 %1").arg(toQ(rel.target)));
                // the anchor cells of pictures move with rows and columns
                for (auto anchor : sh.drawing->document_element().children()) {
                    const std::string ln = localName(anchor.name());
                    if (ln != "twoCellAnchor" && ln != "oneCellAnchor")
                        continue;
                    for (const char* end : {"from", "to"})
                        for (const char* axis : {"col", "row"}) {
                            // A picture anchored at one cell has no "to" element; the lookup then
                            // gives an empty node and the check is skipped. Positions here are
                            // zero-based, so the highest allowed value is one below the number of
                            // columns or rows.
                            auto v = childLocal(childLocal(anchor, end), axis);
                            int x = 0;
                            if (v && !parseCount(v.child_value(), (axis[0] == 'c' ? kMaxCols : kMaxRows) - 1, x))
                                damaged(book, sh, QStringLiteral("図の位置 %1").arg(shown(v.child_value())));
                        }
                }
                book.parts.erase(dp);
                book.overrides.erase(rel.target);
                const std::string drp = relsPathOf(rel.target);
                if (auto r = book.parts.find(drp); r != book.parts.end()) {
                    sh.drawingRels = parseRels(r->second, dirOf(rel.target));
                    book.parts.erase(r);
                }
                // save gives the drawing a new name and uses this id to find the relationship it
                // must point there. The drawing element in the sheet's DOM can stay as it is.
                sh.drawingRelId = id;
                break;
            }
    }

    // Indexes the text cells that start with two asterisks and have at least one character more:
    // "**abc" is entered, "**" alone is not. The key is the whole text with its asterisks, and one
    // key can have several cells, listed row by row from left to right. This goes by the pool and
    // not by the XML, so shared and inline strings are treated alike.
    for (int r = 0; r < int(sh.rows.size()); ++r) {
        const auto& cells = sh.rows[size_t(r)].cells;
        for (int c = 0; c < int(cells.size()); ++c)
            if (cells[size_t(c)].kind == Kind::Text) {
                const std::string& t = book.strings.texts[cells[size_t(c)].idx];
                if (t.size() > 2 && t[0] == '*' && t[1] == '*')
                    sh.vars[t].push_back({c, r});
            }
    }
}

// An empty worksheet as a new book or an added sheet starts.
const char* const kBlankSheetXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>"
    "<sheetFormatPr defaultRowHeight=\"15\"/><sheetData/>"
    "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
    "</worksheet>";

}  // namespace

// Makes a sheet with the same markers that loadSheet leaves, so that sheetXml can write either
// kind. It is not added to the book; the caller owns it and decides on its place.
std::unique_ptr<Sheet> Book::blankSheet(const std::string& name) const
{
    auto sh = std::make_unique<Sheet>();
    sh->name = name;
    sh->dom.load_string(kBlankSheetXml);
    auto root = sh->dom.document_element();
    for (const char* n : {"dimension", "cols", "sheetData", "mergeCells", "rowBreaks", "colBreaks"})
        placeMarker(root, n, kSheetOrder);
    return sh;
}

// Reads each file entry of the archive into memory and leaves its meaning to loadParts. The sizes
// are checked while inflating, and each way out closes the archive before fail leaves the
// function. `source` is set first because the error messages here and in loadSheet begin with it.
void Book::load(const QString& path, bool asTemplate)
{
    source = (asTemplate ? QStringLiteral("テンプレート %1") : QStringLiteral("ブック %1")).arg(path);
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!za)
        fail(QStringLiteral("%1 を開けません").arg(source));
    auto broken = [&](const QString& why) {
        zip_close(za);
        fail(QStringLiteral("%1 が壊れています（%2）").arg(source, why));
    };
    const zip_int64_t n = zip_get_num_entries(za, 0);
    const zip_uint64_t fileSize = zip_uint64_t(std::max<qint64>(QFileInfo(path).size(), 0));
    zip_uint64_t total = 0;
    const zip_uint64_t wholeInflateLimit = std::max(kInflateFloor, fileSize * kInflateRatio);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            continue;
        std::string name = st.name;
        if (!name.empty() && name.back() == '/')
            continue;
        // the sizes in the directory are the file's word only: what is read counts
        std::string data;
        // The declared size serves only to save reallocations and is capped at 16 MB, so a false
        // entry cannot make the program set aside a huge block.
        if (st.valid & ZIP_STAT_SIZE)
            data.reserve(size_t(std::min(st.size, zip_uint64_t(16) << 20)));
        // no part takes more than the whole package, whatever its entry says
        const zip_uint64_t packed = (st.valid & ZIP_STAT_COMP_SIZE) ? std::min(st.comp_size, fileSize) : fileSize;
        const zip_uint64_t inflateLimit = std::max(kInflateFloor, packed * kInflateRatio);
        zip_file_t* f = zip_fopen_index(za, zip_uint64_t(i), 0);
        if (!f)
            broken(toQ(name));
        char buf[65536];
        zip_int64_t got = 0;
        while ((got = zip_fread(f, buf, sizeof buf)) > 0) {
            total += zip_uint64_t(got);
            // Both limits are tested before the block is appended, so data never grows past them,
            // not even by one buffer.
            if (data.size() + size_t(got) > kMaxPartSize || total > kMaxPackageSize) {
                zip_fclose(f);
                zip_close(za);
                fail(QStringLiteral("%1 は大きすぎて読めません（%2）").arg(source, toQ(name)));
            }
            if (data.size() + size_t(got) > inflateLimit) {
                zip_fclose(f);
                zip_close(za);
                fail(QStringLiteral("%1 は読めません（%2 を展開すると50MBを超え、圧縮された大きさの100倍を超えます）")
                         .arg(source, toQ(name)));
            }
            data.append(buf, size_t(got));
        }
        zip_fclose(f);
        // zip_fread ends the loop with zero at the end of the entry and with a negative value on a
        // read error, so the two are told apart only here. The file handle is closed before that.
        if (got < 0)
            broken(toQ(name));
        // Counted as each part is done, so a part too large on its own is
        // refused as such; no part gets far, as it has its own bound.
        if (total > wholeInflateLimit) {
            zip_close(za);
            fail(QStringLiteral("%1 は読めません（%2 までの部品を展開すると合計が50MBを超え、ファイルの大きさの100倍を超えます）")
                     .arg(source, toQ(name)));
        }
        // With two entries of the same name, the later one replaces the earlier.
        parts[name] = std::move(data);
    }
    zip_close(za);
    loadParts(path);
}

// Builds the smallest complete package in memory and sends it down the same path as a file, so a
// new book and a loaded one end up with the same structure.
void Book::loadNew()
{
    static const char* const contentTypes =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "</Types>";
    static const char* const packageRels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"xl/workbook.xml\"/></Relationships>";
    static const char* const workbookXml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<bookViews><workbookView/></bookViews>"
        "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    static const char* const workbookRels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet1.xml\"/></Relationships>";
    // The part names have to fit the targets in the relationships above, which count from the
    // folder of the part they belong to: "worksheets/sheet1.xml" seen from xl is
    // "xl/worksheets/sheet1.xml".
    parts["[Content_Types].xml"] = contentTypes;
    parts["_rels/.rels"] = packageRels;
    parts["xl/workbook.xml"] = workbookXml;
    parts["xl/_rels/workbook.xml.rels"] = workbookRels;
    parts["xl/worksheets/sheet1.xml"] = kBlankSheetXml;
    // styles.xml is left out: loadParts gives the book the minimal style sheet
    source = QStringLiteral("新しいブック");
    loadParts(QStringLiteral("(new)"));
}

// Turns the raw parts into the model, in an order that matters. The relationships come first, as
// they tell where everything lies; the shared strings come before the sheets, which check their
// indexes against the pool; the sheets come before the names, which refer to them by number.
// Nothing is cleared beforehand, so the book has to be empty, or string ids would not match the
// file's. `path` is used only in messages.
void Book::loadParts(const QString& path)
{
    // Takes a required part out of the package, so that save does not copy it as an unused one,
    // and fails when it is missing.
    auto take = [&](const std::string& p) {
        auto it = parts.find(p);
        if (it == parts.end())
            fail(QStringLiteral("ブック %1 に %2 がありません").arg(path, toQ(p)));
        std::string s = std::move(it->second);
        parts.erase(it);
        return s;
    };
    {
        const std::string ct = take("[Content_Types].xml");
        pugi::xml_document d;
        d.load_buffer(ct.data(), ct.size());
        // The file writes part names with a leading slash, unlike the archive. Resolved from the
        // root they match the keys of parts, and save puts the slash back.
        for (auto c : d.document_element().children()) {
            const std::string ln = localName(c.name());
            if (ln == "Default")
                defaults[c.attribute("Extension").value()] = c.attribute("ContentType").value();
            else if (ln == "Override")
                overrides[resolvePath("", c.attribute("PartName").value())] = c.attribute("ContentType").value();
        }
    }
    // The workbook may lie anywhere, so its place is taken from the package relationships. Without
    // them, or without a fitting entry, workbookPath keeps the value it had.
    if (auto it = parts.find("_rels/.rels"); it != parts.end())
        for (const auto& r : parseRels(it->second, ""))
            if (endsWith(r.type, "/officeDocument"))
                workbookPath = r.target;
    const std::string wbDir = dirOf(workbookPath);
    const std::string wbXml = take(workbookPath);
    const std::string wbRelsPath = relsPathOf(workbookPath);
    const auto rels = parseRels(take(wbRelsPath), wbDir);
    std::string sstPath;
    // Splits the workbook's relationships: those for sheets and shared strings are left out,
    // because save makes new ones; the rest, styles included, is kept with its ids for writing
    // back.
    for (const auto& r : rels) {
        if (endsWith(r.type, "/sharedStrings")) {
            sstPath = r.target;
            continue;
        }
        // The calculation chain lists the formula cells in their order of calculation and would be
        // wrong after edits. It may be absent from a package, so it is dropped together with its
        // content type.
        if (endsWith(r.type, "/calcChain")) {
            parts.erase(r.target);
            overrides.erase(r.target);
            continue;
        }
        if (endsWith(r.type, "/worksheet"))
            continue;
        if (endsWith(r.type, "/styles"))
            stylesPath = r.target;
        workbookRels.push_back(r);
    }
    if (!stylesPath.empty() && parts.count(stylesPath)) {
        styles.load(take(stylesPath));
        parts[stylesPath] = std::string();  // rewritten on save
    } else {
        // A complete style sheet for books without one: cells without a style use format 0, so at
        // least that must exist. The format reserves the first two fills for none and gray125,
        // which is why both are listed although only the first is used.
        static const char* const minimal =
            "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
            "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
            "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
            "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
            "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
            "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
            "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
            "</styleSheet>";
        styles.load(minimal);
        stylesPath = (wbDir.empty() ? std::string() : wbDir + "/") + "styles.xml";
        workbookRels.push_back({"rIdQvStyles",
                                "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles",
                                stylesPath, false});
        overrides[stylesPath] = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
        // An empty entry only holds the place: save goes through parts, meets this name and writes
        // the real style sheet there.
        parts[stylesPath] = std::string();
    }
    if (!sstPath.empty() && parts.count(sstPath)) {
        const std::string sx = take(sstPath);
        pugi::xml_document d;
        if (!d.load_buffer(sx.data(), sx.size(), pugi::parse_default | pugi::parse_ws_pcdata_single))
            fail(QStringLiteral("%1 が壊れています（共有文字列 %2）").arg(source, toQ(sstPath)));
        for (auto si : d.document_element().children("si")) {
            const std::string text = richText(si);
            // Added directly and not through add(), because cells refer to strings by position: a
            // repeated text must still take up its own number.
            const auto id = uint32_t(strings.texts.size());
            strings.texts.push_back(text);
            // Plain items can be rebuilt from their text. Items with formatted runs or phonetic
            // hints also keep their children as raw XML, so that saving does not lose them.
            if (si.child("t") && !si.child("r") && !si.child("rPh")) {
                strings.rich.emplace_back();
            } else {
                std::string raw;
                for (auto c : si.children()) {
                    struct W : pugi::xml_writer {
                        std::string* s;
                        void write(const void* data, size_t size) override { s->append(static_cast<const char*>(data), size); }
                    } w;
                    w.s = &raw;
                    // Raw format adds no line breaks or indentation, which would otherwise end up
                    // among the stored runs.
                    c.print(w, "", pugi::format_raw | pugi::format_no_declaration);
                }
                strings.rich.push_back(std::move(raw));
            }
            strings.owned.push_back(std::make_unique<std::string>(text));
            // emplace leaves an existing key alone: for "a", "b", "a" the ids are 0, 1 and 2, and
            // a later add("a") gives 0.
            strings.index.emplace(std::string_view(*strings.owned.back()), id);
        }
        overrides.erase(sstPath);
    }

    if (!workbook.load_buffer(wbXml.data(), wbXml.size(), pugi::parse_default))
        fail(QStringLiteral("ブック %1 の構成 (workbook.xml) を読めません").arg(path));
    auto root = workbook.document_element();
    const std::string rp = relPrefix(root);
    size_t used = 0;
    for (auto s : root.child("sheets").children("sheet")) {
        const std::string id = s.attribute((rp + ":id").c_str()).value();
        const Rel* rel = nullptr;
        for (const auto& r : rels)
            if (r.id == id)
                rel = &r;
        // Chart sheets and other kinds have a different relationship type and no cell model here.
        // The whole book is refused, since leaving one out would lose it on saving and shift the
        // numbers of the sheets after it.
        if (!rel || !endsWith(rel->type, "/worksheet"))
            fail(QStringLiteral("ブック %1 のシート %2 は読めない種類です").arg(path, toQ(s.attribute("name").value())));
        auto sh = std::make_unique<Sheet>();
        sh->name = s.attribute("name").value();
        sh->state = s.attribute("state").value();
        loadSheet(*this, *sh, rel->target, used);
        // A sheet joins the book only once it is fully read, and in the order of the list, which
        // the sheet numbers of local names rely on.
        sheets.push_back(std::move(sh));
    }
    if (sheets.empty())
        fail(QStringLiteral("ブック %1 にシートがありません").arg(path));
    for (auto d : root.child("definedNames").children("definedName")) {
        DefinedName dn;
        dn.name = d.attribute("name").value();
        dn.formula = d.child_value();
        if (auto ls = d.attribute("localSheetId")) {
            int i = 0;
            if (!parseCount(ls.value(), int(sheets.size()) - 1, i))
                fail(QStringLiteral("%1 が壊れています（名前「%2」のシート番号 %3）")
                         .arg(source, shown(dn.name), shown(ls.value())));
            // The file limits a name to a sheet by its zero-based position. A pointer is kept
            // instead, so the name stays with its sheet when the order changes; save turns it back
            // into a number.
            dn.local = sheets[size_t(i)].get();
        }
        // The remaining attributes, such as hidden or a comment, are carried along unread so that
        // they survive a save.
        for (auto a : d.attributes())
            if (std::strcmp(a.name(), "name") != 0 && std::strcmp(a.name(), "localSheetId") != 0)
                dn.attrs.emplace_back(a.name(), a.value());
        names.push_back(std::move(dn));
    }
    // From here on the two lists live in the model; save writes them where these markers stand.
    for (const char* n : {"sheets", "definedNames"})
        placeMarker(root, n, kWorkbookOrder);
    current = 0;
}

namespace {

// to_chars gives the shortest text that reads back as the same double and always uses a point,
// whatever the locale: 0.1 is written as 0.1. The longest such text has 24 characters, so the
// buffer suffices and the result needs no check.
void appendNumber(std::string& out, double v)
{
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

// A 64-bit number takes at most 20 characters with its sign, so the conversion cannot run out of
// room.
void appendInt(std::string& out, long long v)
{
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

// Writes rows and cells straight into the output text, which spares building a DOM for them.
// colNames must hold a name for each column up to the widest row; save prepares it once for all
// sheets.
void writeSheetData(const Sheet& sh, const StringPool& pool, std::string& out,
                    const std::vector<std::string>& colNames)
{
    out += "<sheetData>";
    for (size_t r = 0; r < sh.rows.size(); ++r) {
        const Row& row = sh.rows[r];
        // A row is written when it has attributes of its own or at least one present cell; rows
        // that exist only to fill a gap cost nothing in the file.
        bool any = row.hasAttrs();
        for (const auto& c : row.cells)
            if (c.kind != Kind::Absent) {
                any = true;
                break;
            }
        if (!any)
            continue;
        std::string rowNo;
        appendInt(rowNo, long(r + 1));
        out += "<row r=\"";
        out += rowNo;
        out += '"';
        if (row.customFormat) {
            out += " s=\"";
            appendInt(out, row.style);
            out += "\" customFormat=\"1\"";
        }
        // A height of zero or less stands for no height of its own, and the custom mark is written
        // only together with a height.
        if (row.height > 0) {
            out += " ht=\"";
            appendNumber(out, double(row.height));
            out += '"';
            if (row.customHeight)
                out += " customHeight=\"1\"";
        }
        if (row.hidden)
            out += " hidden=\"1\"";
        if (row.outline) {
            out += " outlineLevel=\"";
            appendInt(out, row.outline);
            out += '"';
        }
        if (row.collapsed)
            out += " collapsed=\"1\"";
        out += '>';
        for (size_t c = 0; c < row.cells.size(); ++c) {
            const Cell& cell = row.cells[c];
            if (cell.kind == Kind::Absent)
                continue;
            out += "<c r=\"";
            out += colNames[c];
            out += rowNo;
            out += '"';
            // Style 0 is what a reader assumes when the attribute is absent, so it is left out.
            if (cell.style) {
                out += " s=\"";
                appendInt(out, cell.style);
                out += '"';
            }
            switch (cell.kind) {
            case Kind::Blank:
                out += "/>";
                break;
            case Kind::Number:
                out += "><v>";
                appendNumber(out, cell.num);
                out += "</v></c>";
                break;
            case Kind::Text:
                out += " t=\"s\"><v>";
                // The index is valid because sstXml writes the whole pool in its order, with
                // neither gaps nor sorting.
                appendInt(out, cell.idx);
                out += "</v></c>";
                break;
            case Kind::Bool:
                out += " t=\"b\"><v>";
                out += cell.num != 0 ? '1' : '0';
                out += "</v></c>";
                break;
            case Kind::Error:
                out += " t=\"e\"><v>";
                appendEscaped(out, pool.texts[cell.idx], false);
                out += "</v></c>";
                break;
            case Kind::Formula: {
                const Formula& f = sh.formulas[cell.idx];
                // A stored answer is written only when it is marked as the program's own. Any
                // other is left out, as it may no longer fit the cells; the recalculation that
                // save asks for fills it in when the book is opened.
                const Kind cached = f.ownAnswer ? f.cached : Kind::Absent;
                // The type of the answer is an attribute of the cell and has to come before the
                // formula, while the answer itself follows after it; hence two switches over the
                // same value. A number needs no type.
                switch (cached) {
                case Kind::Text: out += " t=\"str\""; break;
                case Kind::Bool: out += " t=\"b\""; break;
                case Kind::Error: out += " t=\"e\""; break;
                default: break;
                }
                out += "><f";
                if (!f.arrayRef.empty()) {
                    out += " t=\"array\" ref=\"";
                    appendEscaped(out, f.arrayRef, true);
                    out += '"';
                }
                out += '>';
                appendEscaped(out, f.text, false);
                out += "</f>";
                switch (cached) {
                case Kind::Number:
                    out += "<v>";
                    appendNumber(out, f.num);
                    out += "</v>";
                    break;
                case Kind::Text:
                case Kind::Error:
                    out += "<v>";
                    appendEscaped(out, f.str, false);
                    out += "</v>";
                    break;
                case Kind::Bool:
                    out += f.num != 0 ? "<v>1</v>" : "<v>0</v>";
                    break;
                default:
                    break;
                }
                out += "</c>";
                break;
            }
            case Kind::Absent:
                break;
            }
        }
        out += "</row>";
    }
    out += "</sheetData>";
}

// Puts the sheet's XML together: expandMarkers writes the kept DOM and calls back for each marker,
// and the model's data goes in there. A callback that returns without writing leaves the element
// out, as for columns, merges and breaks when there are none.
std::string sheetXml(const Sheet& sh, const StringPool& pool, const std::vector<std::string>& colNames)
{
    std::string out;
    size_t cells = 0;
    for (const auto& r : sh.rows)
        cells += r.cells.size();
    // An estimate to save reallocations, not a limit: 10,000 cells reserve 284,096 bytes.
    out.reserve(cells * 28 + 4096);
    out += kXmlDecl;
    expandMarkers(sh.dom, out, [&](std::string_view name, std::string& o) {
        if (name == "sheetData") {
            writeSheetData(sh, pool, o, colNames);
        } else if (name == "dimension") {
            // Finds the smallest rectangle around all present cells: B2 and D5 give B2:D5, a
            // single cell gives just its name. maxC still at -1 means that no cell was found, and
            // A1 is written then.
            int minC = INT32_MAX, minR = INT32_MAX, maxC = -1, maxR = -1;
            for (size_t r = 0; r < sh.rows.size(); ++r) {
                const auto& cells = sh.rows[r].cells;
                for (size_t c = 0; c < cells.size(); ++c)
                    if (cells[c].kind != Kind::Absent) {
                        minC = std::min(minC, int(c));
                        maxC = std::max(maxC, int(c));
                        minR = std::min(minR, int(r));
                        maxR = std::max(maxR, int(r));
                    }
            }
            o += "<dimension ref=\"";
            if (maxC < 0)
                o += "A1";
            else if (minC == maxC && minR == maxR)
                o += cellName(minC, minR);
            else
                o += cellName(minC, minR) + ":" + cellName(maxC, maxR);
            o += "\"/>";
        } else if (name == "cols") {
            if (sh.cols.empty())
                return;
            o += "<cols>";
            for (const auto& c : sh.cols) {
                o += "<col min=\"";
                appendInt(o, c.min + 1);
                o += "\" max=\"";
                appendInt(o, c.max + 1);
                o += "\" width=\"";
                // A width of 0 is kept only for a hidden column with a custom width. A range that
                // has, say, only a style gets 8.43 and not 0, which would make the column vanish.
                appendNumber(o, c.width > 0 || (c.customWidth && c.hidden) ? c.width : 8.43);
                o += '"';
                if (c.style) {
                    o += " style=\"";
                    appendInt(o, c.style);
                    o += '"';
                }
                if (c.hidden)
                    o += " hidden=\"1\"";
                if (c.bestFit)
                    o += " bestFit=\"1\"";
                if (c.customWidth)
                    o += " customWidth=\"1\"";
                if (c.outline) {
                    o += " outlineLevel=\"";
                    appendInt(o, c.outline);
                    o += '"';
                }
                if (c.collapsed)
                    o += " collapsed=\"1\"";
                o += "/>";
            }
            o += "</cols>";
        } else if (name == "mergeCells") {
            if (sh.merges.empty())
                return;
            o += "<mergeCells count=\"";
            appendInt(o, long(sh.merges.size()));
            o += "\">";
            for (const auto& m : sh.merges) {
                o += "<mergeCell ref=\"";
                o += areaText(m);
                o += "\"/>";
            }
            o += "</mergeCells>";
        } else if (name == "rowBreaks" || name == "colBreaks") {
            const auto& br = name == "rowBreaks" ? sh.rowBreaks : sh.colBreaks;
            if (br.empty())
                return;
            const std::string n(name);
            o += "<" + n + " count=\"" + std::to_string(br.size()) + "\" manualBreakCount=\""
                 + std::to_string(br.size()) + "\">";
            for (const auto& [id, extra] : br) {
                o += "<brk id=\"";
                appendInt(o, id);
                o += '"';
                // A break without stored attributes is written as a manual one over the full
                // extent of the sheet: 16383 is the last column and 1048575 the last row, both
                // counted from zero. A loaded break gets back exactly the attributes it had.
                if (extra.empty())
                    o += name == "rowBreaks" ? " max=\"16383\" man=\"1\"" : " max=\"1048575\" man=\"1\"";
                else
                    o += extra;
                o += "/>";
            }
            o += "</" + n + ">";
        }
    });
    return out;
}

// Writes the pool as the shared string table. The order must be that of the pool, because the
// cells name their texts by position.
std::string sstXml(const StringPool& pool)
{
    std::string out;
    size_t total = 0;
    for (const auto& t : pool.texts)
        total += t.size() + 16;
    out.reserve(total + 256);
    out += kXmlDecl;
    out += "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" uniqueCount=\"";
    appendInt(out, long(pool.texts.size()));
    out += "\">";
    for (size_t i = 0; i < pool.texts.size(); ++i) {
        out += "<si>";
        // Raw XML kept from loading goes out unescaped, since it is markup already; plain texts
        // are escaped.
        if (!pool.rich[i].empty()) {
            out += pool.rich[i];
        } else {
            const std::string& t = pool.texts[i];
            // Readers may strip white space at the ends of a text unless the element asks to
            // preserve it. " a" gets the mark, "a b" does not need it.
            const bool keepSpace = !t.empty() && (t.front() == ' ' || t.back() == ' ' || t.front() == '\n'
                                                  || t.back() == '\n' || t.front() == '\t');
            out += keepSpace ? "<t xml:space=\"preserve\">" : "<t>";
            appendEscaped(out, t, false);
            out += "</t>";
        }
        out += "</si>";
    }
    out += "</sst>";
    return out;
}

}  // namespace

// Makes all parts in memory first and writes them to a temporary file that replaces the target
// only when complete, so a failure leaves an existing book untouched. Sheets, drawings, shared
// strings and the workbook are made from the model; the other parts go out as they were loaded.
// Only a few attributes in the DOMs change, so the book can be edited and saved again.
void Book::save(const QString& path)
{
    // A deque does not move its elements when one is added at the end, so the pointers in entries
    // stay valid. A vector would break them as it grows.
    std::deque<std::string> store;  // entry contents alive until the archive is closed
    std::vector<std::pair<std::string, const std::string*>> entries;
    std::map<std::string, std::string> ct = overrides;
    auto add = [&](const std::string& name, std::string data) {
        store.push_back(std::move(data));
        entries.emplace_back(name, &store.back());
    };

    const std::string wbDir = dirOf(workbookPath);
    auto under = [&](const std::string& p) { return wbDir.empty() ? p : wbDir + "/" + p; };
    std::vector<std::string> colNames(kMaxCols);
    size_t maxCols = 0;
    for (const auto& s : sheets)
        for (const auto& r : s->rows)
            maxCols = std::max(maxCols, r.cells.size());
    // Names are made only up to the widest row in the book; the remaining entries stay empty and
    // are never asked for.
    for (size_t c = 0; c < std::min(maxCols, size_t(kMaxCols)); ++c)
        colNames[c] = colName(int(c));

    std::vector<Rel> wbRels = workbookRels;
    int drawingNo = 0;
    for (size_t i = 0; i < sheets.size(); ++i) {
        Sheet& sh = *sheets[i];
        // the first sheet is the selected one (activeTab is dropped below)
        for (auto v : sh.dom.document_element().child("sheetViews").children("sheetView")) {
            v.remove_attribute("tabSelected");
            if (i == 0)
                v.append_attribute("tabSelected").set_value("1");
        }
        const std::string sp = under("worksheets/sheet" + std::to_string(i + 1) + ".xml");
        std::vector<Rel> rels = sh.rels;
        if (sh.drawing) {
            std::string dp;
            // Numbers run on over all sheets and skip names still held by parts that no sheet
            // took. If parts holds drawing1.xml, the first drawing becomes drawing2.xml.
            do
                dp = under("drawings/drawing" + std::to_string(++drawingNo) + ".xml");
            while (parts.count(dp));
            // This changes the copy of the relationships only; the sheet keeps its own list, with
            // the target as it was loaded.
            for (auto& r : rels)
                if (r.id == sh.drawingRelId)
                    r.target = dp;
            add(dp, kXmlDecl + saveDom(*sh.drawing));
            ct[dp] = kCtDrawing;
            if (!sh.drawingRels.empty())
                add(relsPathOf(dp), writeRels(sh.drawingRels, dirOf(dp)));
        }
        add(sp, sheetXml(sh, strings, colNames));
        ct[sp] = kCtWorksheet;
        if (!rels.empty())
            add(relsPathOf(sp), writeRels(rels, dirOf(sp)));
        // The sheet list written below refers to the same ids, rIdQv1 for the first sheet and so
        // on, so both places must count alike. The unusual prefix keeps them apart from the ids
        // that came with the book.
        wbRels.push_back({"rIdQv" + std::to_string(i + 1), kTypeWorksheet, sp, false});
    }
    const std::string sstPath = under("sharedStrings.xml");
    add(sstPath, sstXml(strings));
    ct[sstPath] = kCtSst;
    wbRels.push_back({"rIdQvSst", kTypeSst, sstPath, false});

    // workbook.xml
    {
        auto root = workbook.document_element();
        const std::string rp = relPrefix(root);
        for (auto v : root.child("bookViews").children("workbookView")) {
            // Both attributes are positions in the old order of the sheets and could point past
            // the end once sheets were removed. Without them the first sheet is the active one.
            v.remove_attribute("activeTab");
            v.remove_attribute("firstSheet");
        }
        auto calc = root.child("calcPr");
        if (!calc) {
            // A missing calcPr has to go behind the names, as the schema fixes the order. The loop
            // looks for the first element after the marker of definedNames and inserts before it;
            // when none follows, calcPr goes to the end.
            pugi::xml_node before;
            bool afterNames = false;
            for (auto c : root.children()) {
                const bool marker = isMarker(c, "definedNames");
                // Tested before the flag is set, so that the marker itself is not taken for the
                // element after it.
                if (afterNames && c.type() == pugi::node_element) {
                    before = c;
                    break;
                }
                if (marker)
                    afterNames = true;
            }
            calc = before ? root.insert_child_before("calcPr", before) : root.append_child("calcPr");
        }
        // Asks the reading program to work out all formulas on opening, since most stored answers
        // may have been left out of the cells.
        if (!calc.attribute("fullCalcOnLoad"))
            calc.append_attribute("fullCalcOnLoad");
        calc.attribute("fullCalcOnLoad").set_value("1");
        std::string out = kXmlDecl;
        expandMarkers(workbook, out, [&](std::string_view name, std::string& o) {
            if (name == "sheets") {
                o += "<sheets>";
                for (size_t i = 0; i < sheets.size(); ++i) {
                    o += "<sheet name=\"";
                    appendEscaped(o, sheets[i]->name, true);
                    // Sheet ids are numbered anew by position, from 1, and agree with the file
                    // names and relationship ids given above.
                    o += "\" sheetId=\"" + std::to_string(i + 1) + '"';
                    if (!sheets[i]->state.empty())
                        o += " state=\"" + sheets[i]->state + '"';
                    o += ' ' + rp + ":id=\"rIdQv" + std::to_string(i + 1) + "\"/>";
                }
                o += "</sheets>";
            } else if (name == "definedNames") {
                if (names.empty())
                    return;
                o += "<definedNames>";
                for (const auto& n : names) {
                    o += "<definedName name=\"";
                    appendEscaped(o, n.name, true);
                    o += '"';
                    // The sheet of a local name must still be in the book: indexOf would give -1
                    // otherwise, which is no valid sheet number. Names therefore have to go
                    // together with their sheet.
                    if (n.local)
                        o += " localSheetId=\"" + std::to_string(indexOf(n.local)) + '"';
                    for (const auto& [k, v] : n.attrs) {
                        o += ' ' + k + "=\"";
                        appendEscaped(o, v, true);
                        o += '"';
                    }
                    o += '>';
                    appendEscaped(o, n.formula, false);
                    o += "</definedName>";
                }
                o += "</definedNames>";
            }
        });
        add(workbookPath, std::move(out));
        add(relsPathOf(workbookPath), writeRels(wbRels, wbDir));
    }
    // a part the book did not use never takes the place of one written above
    std::set<std::string> written;
    for (const auto& e : entries)
        written.insert(e.first);
    for (const auto& [name, data] : parts) {
        if (name.empty())
            continue;
        // The entry in parts is only an empty place holder; the style sheet is written from the
        // model at this point.
        if (name == stylesPath) {
            add(name, styles.save());
            continue;
        }
        // These entries point straight into parts without a copy, so parts must not change until
        // the archive is closed. The package relationships pass through here too, and they stay
        // right because the workbook is written under its old name.
        if (!written.count(name))
            entries.emplace_back(name, &data);
    }
    // content types of the parts actually written
    {
        std::string out = kXmlDecl;
        out += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">";
        std::map<std::string, std::string> defs = defaults;
        // emplace does not replace an existing key, so a type the book declared itself wins over
        // the ones given here.
        defs.emplace("rels", "application/vnd.openxmlformats-package.relationships+xml");
        defs.emplace("xml", "application/xml");
        for (const auto& [name, data] : entries) {
            const auto dot = name.rfind('.');
            if (dot == std::string::npos)
                continue;
            // Lower case, so that a picture named .PNG is recognised like one named .png.
            std::string ext = name.substr(dot + 1);
            for (auto& ch : ext)
                ch = char(std::tolower(static_cast<unsigned char>(ch)));
            if (ext == "png")
                defs.emplace(ext, "image/png");
            else if (ext == "jpeg" || ext == "jpg")
                defs.emplace(ext, "image/jpeg");
            else if (ext == "gif")
                defs.emplace(ext, "image/gif");
            else if (ext == "bmp")
                defs.emplace(ext, "image/bmp");
        }
        for (const auto& [ext, type] : defs) {
            out += "<Default Extension=\"";
            appendEscaped(out, ext, true);
            out += "\" ContentType=\"";
            appendEscaped(out, type, true);
            out += "\"/>";
        }
        for (const auto& [name, data] : entries) {
            // Only parts that are really in the archive get a line; a type left over from a
            // dropped part is passed over. A part without an entry here falls back on the default
            // for its extension.
            auto it = ct.find(name);
            if (it == ct.end())
                continue;
            out += "<Override PartName=\"/";
            appendEscaped(out, name, true);
            out += "\" ContentType=\"";
            appendEscaped(out, it->second, true);
            out += "\"/>";
        }
        out += "</Types>";
        store.push_back(std::move(out));
        // The list needs the names of all other parts and is therefore made last, but it goes to
        // the front of the archive, where such packages usually have it.
        entries.insert(entries.begin(), {"[Content_Types].xml", &store.back()});
    }

    // write to a temporary file beside the target, then rename over it
    const QFileInfo fi(path);
    // The temporary file lies in the target's own folder because a rename can replace a file in
    // one step only within one file system.
    QTemporaryFile tmp(fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".XXXXXX"));
    // The file is to become the book, so Qt must not delete it at the end; each failure below
    // removes it by hand instead.
    tmp.setAutoRemove(false);
    if (!tmp.open())
        fail(QStringLiteral("ブック %1 を書けません (一時ファイルを作れません)").arg(path));
    const QString tmpName = tmp.fileName();
    // Qt was needed only to find and create an unused name; libzip opens the file again by that
    // name.
    tmp.close();
    const QByteArray tmpPath = QFile::encodeName(tmpName);
    int err = 0;
    zip_t* za = zip_open(tmpPath.constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) {
        QFile::remove(tmpName);
        fail(QStringLiteral("ブック %1 を書けません").arg(path));
    }
    for (const auto& [name, data] : entries) {
        // With a last argument of 0, libzip neither copies nor frees the buffer. It reads the data
        // only in zip_close, so store and parts have to live until then.
        zip_source_t* src = zip_source_buffer(za, data->data(), data->size(), 0);
        const zip_int64_t idx = src ? zip_file_add(za, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) : -1;
        if (idx < 0) {
            // The archive takes over the source only when adding succeeds; after a failure it
            // still belongs to this code and has to be freed.
            if (src)
                zip_source_free(src);
            zip_discard(za);
            QFile::remove(tmpName);
            fail(QStringLiteral("ブック %1 を書けません (%2)").arg(path, toQ(name)));
        }
        zip_set_file_compression(za, zip_uint64_t(idx), ZIP_CM_DEFLATE, 6);
    }
    // Compression and writing happen here, so a full disk shows up at this call. After a failure
    // the archive is still open: its error text must be read before zip_discard frees it.
    if (zip_close(za) != 0) {
        const QString why = QString::fromUtf8(zip_strerror(za));
        zip_discard(za);
        QFile::remove(tmpName);
        fail(QStringLiteral("ブック %1 を書けません (%2)").arg(path, why));
    }
    // the book gets the permissions of the file it replaces, or the user's
    // normal ones (a private place is its folder's business)
    QFile::setPermissions(tmpName, QFileInfo::exists(path) ? QFile::permissions(path) : normalPermissions());
    std::error_code ec;
    // std::filesystem::rename replaces an existing file, which QFile::rename refuses to do. The
    // permissions are set before it, so the book never appears under its name with those of the
    // temporary file.
    std::filesystem::rename(std::filesystem::path(tmpPath.toStdString()),
                            std::filesystem::path(QFile::encodeName(path).toStdString()), ec);
    if (ec) {
        QFile::remove(tmpName);
        fail(QStringLiteral("ブック %1 を書けません (%2)").arg(path, QString::fromStdString(ec.message())));
    }
}

}  // namespace xlsx::detail
