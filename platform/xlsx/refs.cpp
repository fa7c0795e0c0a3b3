#include "platform/xlsx/refs.h"

#include <cctype>

namespace xlsx::detail {

std::string colName(int col)
{
    std::string s;
    int c = col + 1;
    while (c > 0) {
        const int m = (c - 1) % 26;
        s.insert(s.begin(), char('A' + m));
        c = (c - 1) / 26;
    }
    return s;
}

std::string cellName(int col, int row, bool abs)
{
    std::string s;
    if (abs)
        s += '$';
    s += colName(col);
    if (abs)
        s += '$';
    s += std::to_string(row + 1);
    return s;
}

std::string partText(const RefPart& p)
{
    std::string s;
    if (p.col >= 0) {
        if (p.absCol)
            s += '$';
        s += colName(p.col);
    }
    if (p.row >= 0) {
        if (p.absRow)
            s += '$';
        s += std::to_string(p.row + 1);
    }
    return s;
}

std::string areaText(const RefArea& a)
{
    if (!a.range)
        return partText(a.a);
    return partText(a.a) + ':' + partText(a.b);
}

namespace {

bool isWordChar(unsigned char c)
{
    return std::isalnum(c) || c == '_' || c == '.' || c == '$' || c == '\\' || c >= 0x80;
}

// Parses one reference part covering the whole of `w`.
bool parsePart(std::string_view w, RefPart& p)
{
    p = RefPart{};
    size_t i = 0;
    if (i < w.size() && w[i] == '$') {
        p.absCol = true;
        ++i;
    }
    int col = 0;
    size_t letters = 0;
    while (i < w.size() && std::isalpha(static_cast<unsigned char>(w[i]))) {
        col = col * 26 + (std::toupper(static_cast<unsigned char>(w[i])) - 'A' + 1);
        ++i;
        if (++letters > 3)
            return false;
    }
    bool absRow = false;
    if (i < w.size() && w[i] == '$') {
        absRow = true;
        ++i;
    }
    size_t digits = 0;
    long row = 0;
    while (i < w.size() && std::isdigit(static_cast<unsigned char>(w[i]))) {
        row = row * 10 + (w[i] - '0');
        ++i;
        if (++digits > 7)
            return false;
    }
    if (i != w.size())
        return false;
    if (letters == 0) {
        // whole row: "$3" reads as an absolute row
        if (digits == 0 || row < 1 || row > kMaxRows || absRow)
            return false;
        p.row = int(row - 1);
        p.absRow = p.absCol;
        p.absCol = false;
        return true;
    }
    if (col > kMaxCols)
        return false;
    p.col = col - 1;
    if (digits == 0) {
        if (absRow)
            return false;
        return true;
    }
    if (row < 1 || row > kMaxRows)
        return false;
    p.row = int(row - 1);
    p.absRow = absRow;
    return true;
}

size_t wordEnd(std::string_view s, size_t i)
{
    while (i < s.size() && isWordChar(static_cast<unsigned char>(s[i])))
        ++i;
    return i;
}

// Parses a reference starting at i; on success sets end to just past it.
bool parseRefAt(std::string_view s, size_t i, RefArea& area, size_t& end)
{
    const size_t e1 = wordEnd(s, i);
    if (e1 == i)
        return false;
    RefPart p1;
    if (!parsePart(s.substr(i, e1 - i), p1))
        return false;
    if (e1 < s.size() && s[e1] == ':') {
        const size_t e2 = wordEnd(s, e1 + 1);
        RefPart p2;
        if (e2 > e1 + 1 && parsePart(s.substr(e1 + 1, e2 - e1 - 1), p2)) {
            const bool kind1c = p1.col >= 0, kind1r = p1.row >= 0;
            const bool kind2c = p2.col >= 0, kind2r = p2.row >= 0;
            if (kind1c == kind2c && kind1r == kind2r && (e2 >= s.size() || s[e2] != '(')) {
                area.a = p1;
                area.b = p2;
                area.range = true;
                end = e2;
                return true;
            }
        }
    }
    if (p1.col < 0 || p1.row < 0)
        return false;  // a lone column or row is a name or a number
    if (e1 < s.size() && s[e1] == '(')
        return false;  // a function such as LOG10(
    area.a = area.b = p1;
    area.range = false;
    end = e1;
    return true;
}

}  // namespace

bool parseArea(std::string_view text, RefArea& out)
{
    size_t end = 0;
    return parseRefAt(text, 0, out, end) && end == text.size();
}

bool parseCount(std::string_view text, int max, int& out)
{
    if (text.empty())
        return false;
    long long v = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9')
            return false;
        v = v * 10 + (ch - '0');
        if (v > max)
            return false;
    }
    out = int(v);
    return true;
}

bool parseCellName(std::string_view text, int& col, int& row)
{
    size_t i = 0;
    int c = 0;
    while (i < text.size() && text[i] >= 'A' && text[i] <= 'Z') {
        c = c * 26 + (text[i] - 'A' + 1);
        if (c > kMaxCols)
            return false;
        ++i;
    }
    int r = 0;
    if (c == 0 || i >= text.size() || text[i] == '0' || !parseCount(text.substr(i), kMaxRows, r))
        return false;
    col = c - 1;
    row = r - 1;
    return true;
}

std::string sheetPrefix(const std::string& sheet)
{
    std::string s = "'";
    for (char c : sheet) {
        if (c == '\'')
            s += '\'';
        s += c;
    }
    s += "'!";
    return s;
}

std::string rewriteRefs(std::string_view f, const RefVisitor& visit)
{
    std::string out;
    out.reserve(f.size() + 8);
    size_t i = 0;
    bool external = false;
    auto handleRef = [&](size_t tokenStart, size_t refStart, std::string sheet, bool hasSheet) -> bool {
        RefArea area;
        size_t end = 0;
        if (!parseRefAt(f, refStart, area, end))
            return false;
        if (external) {
            out.append(f.substr(tokenStart, end - tokenStart));
            external = false;
            i = end;
            return true;
        }
        const RefArea before = area;
        const std::string sheetBefore = sheet;
        const bool hadSheet = hasSheet;
        const bool keep = visit(sheet, hasSheet, area);
        if (!keep) {
            if (hasSheet)
                out += sheetPrefix(sheet);
            out += "#REF!";
        } else if (sheet == sheetBefore && hasSheet == hadSheet
                   && areaText(area) == areaText(before)) {
            out.append(f.substr(tokenStart, end - tokenStart));
        } else {
            if (hasSheet)
                out += sheetPrefix(sheet);
            out += areaText(area);
        }
        i = end;
        return true;
    };
    while (i < f.size()) {
        const char c = f[i];
        if (c == '"') {
            size_t j = i + 1;
            while (j < f.size()) {
                if (f[j] == '"') {
                    if (j + 1 < f.size() && f[j + 1] == '"') {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            j = std::min(j + 1, f.size());
            out.append(f.substr(i, j - i));
            i = j;
            continue;
        }
        if (c == '[') {
            size_t j = f.find(']', i);
            j = (j == std::string_view::npos) ? f.size() : j + 1;
            out.append(f.substr(i, j - i));
            external = true;
            i = j;
            continue;
        }
        if (c == '\'') {
            std::string name;
            size_t j = i + 1;
            while (j < f.size()) {
                if (f[j] == '\'') {
                    if (j + 1 < f.size() && f[j + 1] == '\'') {
                        name += '\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                name += f[j];
                ++j;
            }
            if (j + 1 < f.size() && f[j + 1] == '!') {
                const size_t tokenStart = i;
                if (handleRef(tokenStart, j + 2, name, true))
                    continue;
                out.append(f.substr(i, j + 2 - i));
                i = j + 2;
                external = false;
                continue;
            }
            j = std::min(j + 1, f.size());
            out.append(f.substr(i, j - i));
            i = j;
            continue;
        }
        if (isWordChar(static_cast<unsigned char>(c))) {
            const size_t e = wordEnd(f, i);
            if (e < f.size() && f[e] == '!') {
                std::string name(f.substr(i, e - i));
                if (handleRef(i, e + 1, name, true))
                    continue;
                out.append(f.substr(i, e + 1 - i));
                i = e + 1;
                external = false;
                continue;
            }
            if (e < f.size() && f[e] == '(') {
                out.append(f.substr(i, e - i));
                i = e;
                continue;
            }
            // numbers such as 1.5E+3 never start a reference with a letter;
            // a digit run is only a row range ("3:5")
            if (handleRef(i, i, std::string(), false))
                continue;
            out.append(f.substr(i, e - i));
            i = e;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

bool adjustSpan(int& v1, int& v2, int at, int count, int limit)
{
    if (count > 0) {
        if (v1 >= at)
            v1 += count;
        if (v2 >= at)
            v2 += count;
        if (v1 >= limit)
            return false;
        if (v2 >= limit)
            v2 = limit - 1;
        return true;
    }
    const int n = -count;
    const int last = at + n - 1;
    if (v1 >= at && v2 <= last)
        return false;
    const int n1 = v1 < at ? v1 : (v1 <= last ? at : v1 - n);
    const int n2 = v2 < at ? v2 : (v2 <= last ? at - 1 : v2 - n);
    v1 = n1;
    v2 = n2;
    return v1 <= v2;
}

bool adjustArea(RefArea& area, bool rows, int at, int count)
{
    int& v1 = rows ? area.a.row : area.a.col;
    int& v2 = rows ? area.b.row : area.b.col;
    if (v1 < 0)
        return true;  // whole column (row axis) or whole row (column axis)
    if (!area.range) {
        if (count < 0 && v1 >= at && v1 < at - count)
            return false;
        int w = v1;
        if (!adjustSpan(v1, w, at, count, rows ? kMaxRows : kMaxCols))
            return false;
        area.b = area.a;
        return true;
    }
    // a reversed range (B5:A1) is ordered first
    if (v1 > v2) {
        std::swap(v1, v2);
    }
    return adjustSpan(v1, v2, at, count, rows ? kMaxRows : kMaxCols);
}

bool translateArea(RefArea& area, int dc, int dr)
{
    auto move = [&](RefPart& p) {
        if (p.col >= 0 && !p.absCol) {
            p.col += dc;
            if (p.col < 0 || p.col >= kMaxCols)
                return false;
        }
        if (p.row >= 0 && !p.absRow) {
            p.row += dr;
            if (p.row < 0 || p.row >= kMaxRows)
                return false;
        }
        return true;
    };
    if (!move(area.a))
        return false;
    if (!area.range) {
        area.b = area.a;
        return true;
    }
    return move(area.b);
}

}  // namespace xlsx::detail
