// Text, path and relationship helpers of the workbook layer.
#include "platform/xlsx/xlsx_p.h"
#include "platform/xlsx/xlsx.h"

#include <QString>

#include <cctype>
#include <cstring>

namespace xlsx {

XlsxError::XlsxError(const QString& message) : std::runtime_error(message.toStdString()) {}

namespace detail {

void fail(const QString& message)
{
    throw XlsxError(message);
}

std::string fromQ(const QString& s)
{
    return s.toStdString();
}

QString toQ(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

void appendEscaped(std::string& out, std::string_view s, bool attr)
{
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const char* rep = nullptr;
        char buf[16];
        switch (c) {
        case '&': rep = "&amp;"; break;
        case '<': rep = "&lt;"; break;
        case '>': rep = "&gt;"; break;
        case '"': rep = attr ? "&quot;" : nullptr; break;
        case '\n': rep = attr ? "&#10;" : nullptr; break;
        case '\r': rep = attr ? "&#13;" : "_x000D_"; break;
        case '\t': rep = attr ? "&#9;" : nullptr; break;
        default:
            if (c < 0x20) {
                std::snprintf(buf, sizeof buf, "_x%04X_", c);
                rep = buf;
            } else if (c == '_' && !attr && i + 6 < s.size() + 0 && s[i + 1] == 'x'
                       && s.size() - i >= 7 && s[i + 6] == '_') {
                rep = "_x005F_";  // a literal "_xHHHH_" must not read back as an escape
            }
        }
        if (rep) {
            out.append(s, start, i - start);
            out += rep;
            start = i + 1;
        }
    }
    out.append(s, start, std::string_view::npos);
}

std::string decodeEscapes(std::string_view s)
{
    if (s.find("_x") == std::string_view::npos)
        return std::string(s);
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == '_' && i + 6 < s.size() + 0 && s[i + 1] == 'x' && s.size() - i >= 7 && s[i + 6] == '_') {
            bool hex = true;
            unsigned v = 0;
            for (size_t k = i + 2; k < i + 6; ++k) {
                const char h = s[k];
                if (!std::isxdigit(static_cast<unsigned char>(h))) {
                    hex = false;
                    break;
                }
                v = v * 16 + unsigned(std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : (std::toupper(h) - 'A' + 10));
            }
            if (hex) {
                out += QString(QChar(char16_t(v))).toStdString();
                i += 7;
                continue;
            }
        }
        out += s[i++];
    }
    return out;
}

std::string dirOf(const std::string& path)
{
    const auto p = path.rfind('/');
    return p == std::string::npos ? std::string() : path.substr(0, p);
}

std::string resolvePath(const std::string& baseDir, const std::string& target)
{
    std::vector<std::string> parts;
    std::string full = target;
    if (!target.empty() && target[0] == '/')
        full = target.substr(1);
    else if (!baseDir.empty())
        full = baseDir + "/" + target;
    size_t start = 0;
    while (start <= full.size()) {
        size_t e = full.find('/', start);
        if (e == std::string::npos)
            e = full.size();
        std::string seg = full.substr(start, e - start);
        if (seg == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!seg.empty() && seg != ".") {
            parts.push_back(seg);
        }
        start = e + 1;
    }
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i)
            out += '/';
        out += parts[i];
    }
    return out;
}

std::string relativePath(const std::string& fromDir, const std::string& to)
{
    if (fromDir.empty())
        return to;
    if (to.rfind(fromDir + "/", 0) == 0)
        return to.substr(fromDir.size() + 1);
    // one level up covers every part layout this layer writes (xl/x -> xl/y)
    const std::string up = dirOf(fromDir);
    if (!up.empty() && to.rfind(up + "/", 0) == 0)
        return "../" + to.substr(up.size() + 1);
    return "/" + to;
}

std::string relsPathOf(const std::string& part)
{
    const std::string dir = dirOf(part);
    const std::string file = part.substr(dir.empty() ? 0 : dir.size() + 1);
    return (dir.empty() ? std::string() : dir + "/") + "_rels/" + file + ".rels";
}

std::vector<Rel> parseRels(const std::string& xml, const std::string& baseDir)
{
    std::vector<Rel> rels;
    pugi::xml_document d;
    if (!d.load_buffer(xml.data(), xml.size()))
        return rels;
    for (auto r : d.document_element().children()) {
        if (localName(r.name()) != "Relationship")
            continue;
        Rel rel;
        rel.id = r.attribute("Id").value();
        rel.type = r.attribute("Type").value();
        rel.external = std::strcmp(r.attribute("TargetMode").value(), "External") == 0;
        rel.target = rel.external ? r.attribute("Target").value()
                                  : resolvePath(baseDir, r.attribute("Target").value());
        rels.push_back(std::move(rel));
    }
    return rels;
}

std::string writeRels(const std::vector<Rel>& rels, const std::string& baseDir)
{
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (const auto& r : rels) {
        s += "<Relationship Id=\"";
        appendEscaped(s, r.id, true);
        s += "\" Type=\"";
        appendEscaped(s, r.type, true);
        s += "\" Target=\"";
        appendEscaped(s, r.external ? r.target : relativePath(baseDir, r.target), true);
        s += '"';
        if (r.external)
            s += " TargetMode=\"External\"";
        s += "/>";
    }
    s += "</Relationships>";
    return s;
}

std::string localName(const char* qname)
{
    const char* colon = std::strchr(qname, ':');
    return colon ? std::string(colon + 1) : std::string(qname);
}

std::string relPrefix(pugi::xml_node root)
{
    static const char* const kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // only a prefix that is an XML name: "xmlns:4" in a damaged file is none
    auto isName = [](const char* p) {
        if (!*p || !(std::isalpha(static_cast<unsigned char>(*p)) || *p == '_'))
            return false;
        for (; *p; ++p)
            if (!(std::isalnum(static_cast<unsigned char>(*p)) || *p == '_' || *p == '-' || *p == '.'))
                return false;
        return true;
    };
    for (auto a : root.attributes())
        if (std::strcmp(a.value(), kRelNs) == 0 && std::strncmp(a.name(), "xmlns:", 6) == 0 && isName(a.name() + 6))
            return a.name() + 6;
    std::string p = "r";
    while (root.attribute(("xmlns:" + p).c_str()))
        p += 'r';  // "r" bound to something else
    root.append_attribute(("xmlns:" + p).c_str()).set_value(kRelNs);
    return p;
}

pugi::xml_node childLocal(pugi::xml_node n, const char* local)
{
    for (auto c : n.children())
        if (c.type() == pugi::node_element && localName(c.name()) == local)
            return c;
    return {};
}

const std::vector<std::string_view> kSheetOrder = {
    "sheetPr", "dimension", "sheetViews", "sheetFormatPr", "cols", "sheetData", "sheetCalcPr",
    "sheetProtection", "protectedRanges", "scenarios", "autoFilter", "sortState",
    "dataConsolidate", "customSheetViews", "mergeCells", "phoneticPr", "conditionalFormatting",
    "dataValidations", "hyperlinks", "printOptions", "pageMargins", "pageSetup", "headerFooter",
    "rowBreaks", "colBreaks", "customProperties", "cellWatches", "ignoredErrors", "smartTags",
    "drawing", "legacyDrawing", "legacyDrawingHF", "drawingHF", "picture", "oleObjects",
    "controls", "webPublishItems", "tableParts", "extLst"};

// Markers are comment nodes: the layer reads every part without comments, so
// no text of a template can pose as one.
namespace {
const char* markerOf(const pugi::xml_node& c)
{
    if (c.type() == pugi::node_comment && std::strncmp(c.value(), "qv:", 3) == 0)
        return c.value() + 3;
    return nullptr;
}
std::string markerName(const pugi::xml_node& c)
{
    if (c.type() == pugi::node_element)
        return localName(c.name());
    if (const char* m = markerOf(c))
        return m;
    return std::string();
}
int rankIn(const std::vector<std::string_view>& order, std::string_view n)
{
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == n)
            return int(i);
    return -1;
}
struct StringWriter : pugi::xml_writer {
    std::string* s = nullptr;
    void write(const void* data, size_t size) override { s->append(static_cast<const char*>(data), size); }
};
}  // namespace

bool isMarker(const pugi::xml_node& c, std::string_view name)
{
    const char* m = markerOf(c);
    return m && name == m;
}

void placeMarker(pugi::xml_node parent, const char* name, const std::vector<std::string_view>& order)
{
    const std::string marker = std::string("qv:") + name;
    for (auto c : parent.children())
        if (c.type() == pugi::node_element && localName(c.name()) == name) {
            parent.insert_child_before(pugi::node_comment, c).set_value(marker.c_str());
            parent.remove_child(c);
            return;
        }
    const int r = rankIn(order, name);
    for (auto c : parent.children())
        if (rankIn(order, markerName(c)) > r) {
            parent.insert_child_before(pugi::node_comment, c).set_value(marker.c_str());
            return;
        }
    parent.append_child(pugi::node_comment).set_value(marker.c_str());
}

void expandMarkers(const pugi::xml_document& d, std::string& out,
                   const std::function<void(std::string_view, std::string&)>& fill)
{
    const auto root = d.document_element();
    if (!root)
        return;
    out += '<';
    out += root.name();
    for (auto a : root.attributes()) {
        out += ' ';
        out += a.name();
        out += "=\"";
        appendEscaped(out, a.value(), true);
        out += '"';
    }
    out += '>';
    StringWriter w;
    w.s = &out;
    for (auto c : root.children()) {
        if (const char* m = markerOf(c))
            fill(m, out);
        else
            c.print(w, "", pugi::format_raw | pugi::format_no_declaration);
    }
    out += "</";
    out += root.name();
    out += '>';
}

std::string saveDom(const pugi::xml_document& d)
{
    std::string s;
    StringWriter w;
    w.s = &s;
    d.save(w, "", pugi::format_raw | pugi::format_no_declaration);
    return s;
}

pugi::xml_node insertOrdered(pugi::xml_node parent, const char* name)
{
    const int r = rankIn(kSheetOrder, name);
    for (auto c : parent.children()) {
        const std::string n = markerName(c);
        if (n == name && c.type() == pugi::node_element)
            return c;
        if (rankIn(kSheetOrder, n) > r)
            return parent.insert_child_before(name, c);
    }
    return parent.append_child(name);
}

}  // namespace detail
}  // namespace xlsx
