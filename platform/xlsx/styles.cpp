// Style records: fonts, fills, borders and cell formats, shared between cells
// and reused when an identical record already exists.
#include "platform/xlsx/xlsx_p.h"

#include <QString>

#include <cstdio>
#include <cstring>

namespace xlsx::detail {

namespace {

const std::vector<std::string_view> kFontOrder = {"b", "i", "strike", "condense", "extend",
                                                  "outline", "shadow", "u", "vertAlign", "sz",
                                                  "color", "name", "family", "charset", "scheme"};
const std::vector<std::string_view> kBorderOrder = {"left", "start", "right", "end", "top",
                                                    "bottom", "diagonal", "vertical", "horizontal"};
const std::vector<std::string_view> kXfOrder = {"alignment", "protection", "extLst"};
const std::vector<std::string_view> kStyleSheetOrder = {
    "numFmts", "fonts", "fills", "borders", "cellStyleXfs", "cellXfs",
    "cellStyles", "dxfs", "tableStyles", "colors", "extLst"};

struct BuiltinFormat {
    int id;
    const char* code;
};
const BuiltinFormat kBuiltins[] = {
    {1, "0"}, {2, "0.00"}, {3, "#,##0"}, {4, "#,##0.00"}, {9, "0%"}, {10, "0.00%"},
    {11, "0.00E+00"}, {12, "# ?/?"}, {13, "# ?\?/?\?"}, {14, "mm-dd-yy"}, {15, "d-mmm-yy"},
    {16, "d-mmm"}, {17, "mmm-yy"}, {18, "h:mm AM/PM"}, {19, "h:mm:ss AM/PM"}, {20, "h:mm"},
    {21, "h:mm:ss"}, {22, "m/d/yy h:mm"}, {37, "#,##0 ;(#,##0)"}, {38, "#,##0 ;[Red](#,##0)"},
    {39, "#,##0.00;(#,##0.00)"}, {40, "#,##0.00;[Red](#,##0.00)"}, {45, "mm:ss"},
    {46, "[h]:mm:ss"}, {47, "mmss.0"}, {48, "##0.0E+0"}, {49, "@"}};

XNode element(std::string name, std::vector<std::pair<std::string, std::string>> attrs = {})
{
    XNode n;
    n.name = std::move(name);
    n.attrs = std::move(attrs);
    return n;
}

// Colour element from a control colour code; an empty name for automatic.
XNode colourNode(const char* name, uint32_t v, bool autoAsIndexed)
{
    XNode c = element(name);
    if (v == 0x80000000u) {
        if (autoAsIndexed)
            c.setAttr("indexed", "64");
        else
            c.name.clear();
    } else if ((v & 0xFF000000u) == 0x80000000u) {
        c.setAttr("indexed", std::to_string(v & 0xFFu));
    } else {
        char buf[16];
        std::snprintf(buf, sizeof buf, "FF%02X%02X%02X", v & 0xFFu, (v >> 8) & 0xFFu,
                      (v >> 16) & 0xFFu);
        c.setAttr("rgb", buf);
    }
    return c;
}

const char* borderStyleName(int style)
{
    static const char* const names[] = {"",         "thin",         "medium",     "dashed",
                                        "dotted",   "thick",        "double",     "hair",
                                        "mediumDashed", "dashDot",  "mediumDashDot",
                                        "dashDotDot", "mediumDashDotDot", "slantDashDot"};
    if (style >= 0x1000000)
        style >>= 24;
    if (style < 0 || style > 13)
        fail(QStringLiteral("罫線の種類 %1 は使えません").arg(style));
    return names[style];
}

}  // namespace

XNode XNode::from(const pugi::xml_node& n, int depth)
{
    // a style record is a few levels deep; a deeper one is no record
    if (depth > 16)
        fail(QStringLiteral("書式情報 (styles.xml) が壊れています（入れ子が深すぎます）"));
    XNode x;
    x.name = n.name();
    for (auto a : n.attributes())
        x.attrs.emplace_back(a.name(), a.value());
    for (auto c : n.children()) {
        if (c.type() == pugi::node_element)
            x.children.push_back(from(c, depth + 1));
        else if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            x.text += c.value();
    }
    return x;
}

void XNode::write(std::string& out) const
{
    out += '<';
    out += name;
    for (const auto& [k, v] : attrs) {
        out += ' ';
        out += k;
        out += "=\"";
        appendEscaped(out, v, true);
        out += '"';
    }
    if (children.empty() && text.empty()) {
        out += "/>";
        return;
    }
    out += '>';
    appendEscaped(out, text, false);
    for (const auto& c : children)
        c.write(out);
    out += "</";
    out += name;
    out += '>';
}

const std::string* XNode::attr(std::string_view n) const
{
    for (const auto& a : attrs)
        if (a.first == n)
            return &a.second;
    return nullptr;
}

void XNode::setAttr(const std::string& n, const std::string& v)
{
    for (auto& a : attrs)
        if (a.first == n) {
            a.second = v;
            return;
        }
    attrs.emplace_back(n, v);
}

void XNode::removeAttr(std::string_view n)
{
    for (auto it = attrs.begin(); it != attrs.end(); ++it)
        if (it->first == n) {
            attrs.erase(it);
            return;
        }
}

XNode* XNode::child(std::string_view n)
{
    for (auto& c : children)
        if (c.name == n)
            return &c;
    return nullptr;
}

const XNode* XNode::child(std::string_view n) const
{
    for (const auto& c : children)
        if (c.name == n)
            return &c;
    return nullptr;
}

XNode& XNode::setChild(XNode c, const std::vector<std::string_view>& order)
{
    for (auto& e : children)
        if (e.name == c.name) {
            e = std::move(c);
            return e;
        }
    auto rank = [&](std::string_view n) {
        for (size_t i = 0; i < order.size(); ++i)
            if (order[i] == n)
                return int(i);
        return int(order.size());
    };
    const int r = rank(c.name);
    auto it = children.begin();
    while (it != children.end() && rank(it->name) <= r)
        ++it;
    return *children.insert(it, std::move(c));
}

void XNode::removeChild(std::string_view n)
{
    for (auto it = children.begin(); it != children.end(); ++it)
        if (it->name == n) {
            children.erase(it);
            return;
        }
}

uint32_t StyleTable::add(XNode n)
{
    std::string key = n.xml();
    auto it = index.find(key);
    if (it != index.end())
        return it->second;
    const auto id = uint32_t(items.size());
    items.push_back(std::move(n));
    index.emplace(std::move(key), id);
    return id;
}

int Styles::numFmtFor(const std::string& code)
{
    if (code.empty() || QString::fromStdString(code).compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return 0;
    for (const auto& [id, c] : numFmts)
        if (c == code)
            return id;
    for (const auto& b : kBuiltins)
        if (code == b.code)
            return b.id;
    int id = 163;
    for (const auto& [k, v] : numFmts)
        id = std::max(id, k);
    numFmts[id + 1] = code;
    return id + 1;
}

void Styles::setDefaultFont(const std::string& name, const std::string& size)
{
    XNode font = fonts.items[0];
    font.setChild(element("sz", {{"val", size}}), kFontOrder);
    font.setChild(element("name", {{"val", name}}), kFontOrder);
    font.removeChild("scheme");  // a theme font would override the name
    font.removeChild("family");
    font.removeChild("charset");
    if (auto it = fonts.index.find(fonts.items[0].xml()); it != fonts.index.end() && it->second == 0)
        fonts.index.erase(it);
    fonts.index.emplace(font.xml(), 0);
    fonts.items[0] = std::move(font);
    // changes remembered so far were made from the old first font
    memo.clear();
}

void Styles::load(const std::string& xml)
{
    dom.reset();
    fonts = {};
    fills = {};
    borders = {};
    xfs = {};
    numFmts.clear();
    memo.clear();
    if (!dom.load_buffer(xml.data(), xml.size(), pugi::parse_default))
        fail(QStringLiteral("書式情報 (styles.xml) を読めません"));
    auto root = dom.document_element();
    for (auto n : root.child("numFmts").children("numFmt")) {
        const char* idText = n.attribute("numFmtId").value();
        int id = 0;
        if (!parseCount(idText, 0xFFFF, id))
            fail(QStringLiteral("書式情報 (styles.xml) が壊れています（表示形式番号 %1）").arg(QString::fromUtf8(idText).left(40)));
        numFmts[id] = n.attribute("formatCode").value();
    }
    auto fillTable = [](pugi::xml_node list, StyleTable& t) {
        for (auto c : list.children()) {
            if (c.type() != pugi::node_element)
                continue;
            XNode x = XNode::from(c);
            std::string key = x.xml();
            t.index.emplace(std::move(key), uint32_t(t.items.size()));
            t.items.push_back(std::move(x));
        }
    };
    fillTable(root.child("fonts"), fonts);
    fillTable(root.child("fills"), fills);
    fillTable(root.child("borders"), borders);
    fillTable(root.child("cellXfs"), xfs);
    if (fonts.items.empty()) {
        XNode f = element("font");
        f.children.push_back(element("sz", {{"val", "11"}}));
        f.children.push_back(element("name", {{"val", "Calibri"}}));
        fonts.add(f);
    }
    if (xfs.items.empty()) {
        XNode x = element("xf", {{"numFmtId", "0"}, {"fontId", "0"}, {"fillId", "0"},
                                 {"borderId", "0"}, {"xfId", "0"}});
        xfs.add(x);
    }
    for (const char* n : {"numFmts", "fonts", "fills", "borders", "cellXfs"})
        placeMarker(root, n, kStyleSheetOrder);
}

std::string Styles::save()
{
    auto block = [](const char* name, const StyleTable& t) {
        std::string s = std::string("<") + name + " count=\"" + std::to_string(t.items.size()) + "\">";
        for (const auto& x : t.items)
            x.write(s);
        s += std::string("</") + name + ">";
        return s;
    };
    std::string nf;
    if (!numFmts.empty()) {
        nf = "<numFmts count=\"" + std::to_string(numFmts.size()) + "\">";
        for (const auto& [id, code] : numFmts) {
            nf += "<numFmt numFmtId=\"" + std::to_string(id) + "\" formatCode=\"";
            appendEscaped(nf, code, true);
            nf += "\"/>";
        }
        nf += "</numFmts>";
    }
    const std::pair<const char*, std::string> blocks[] = {
        {"numFmts", nf},
        {"fonts", block("fonts", fonts)},
        {"fills", fills.items.empty() ? std::string() : block("fills", fills)},
        {"borders", borders.items.empty() ? std::string() : block("borders", borders)},
        {"cellXfs", block("cellXfs", xfs)}};
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    expandMarkers(dom, out, [&](std::string_view name, std::string& o) {
        for (const auto& [m, r] : blocks)
            if (name == m)
                o += r;
    });
    return out;
}

uint32_t Book::changeStyle(uint32_t xfNo, const std::string& op, const std::string& arg)
{
    std::string key = std::to_string(xfNo);
    key += '\x1f';
    key += op;
    key += '\x1f';
    key += arg;
    if (auto it = styles.memo.find(key); it != styles.memo.end())
        return it->second;
    if (xfNo >= styles.xfs.items.size())
        xfNo = 0;
    XNode xf = styles.xfs.items[xfNo];
    // an index the template spoils reads as none: a new record is made
    auto intAttr = [&](const char* n) {
        const std::string* v = xf.attr(n);
        int i = 0;
        if (!v)
            return 0;
        return parseCount(*v, INT32_MAX, i) ? i : -1;
    };
    auto editFont = [&](auto&& fn) {
        uint32_t fid = uint32_t(intAttr("fontId"));
        XNode font = fid < styles.fonts.items.size() ? styles.fonts.items[fid] : element("font");
        if (font.name.empty())
            font.name = "font";
        fn(font);
        xf.setAttr("fontId", std::to_string(styles.fonts.add(std::move(font))));
        xf.setAttr("applyFont", "1");
    };
    auto editAlignment = [&](auto&& fn) {
        XNode* al = xf.child("alignment");
        XNode a = al ? *al : element("alignment");
        fn(a);
        xf.setChild(std::move(a), kXfOrder);
        xf.setAttr("applyAlignment", "1");
    };
    const bool numeric = op != "fmt" && op != "fontname" && op.rfind("line:", 0) != 0;
    const uint32_t v = numeric && !arg.empty() ? uint32_t(std::stoll(arg) & 0xFFFFFFFF) : 0;
    if (op == "fmt") {
        xf.setAttr("numFmtId", std::to_string(styles.numFmtFor(arg)));
        xf.setAttr("applyNumberFormat", "1");
    } else if (op == "fmtid") {
        xf.setAttr("numFmtId", arg);
        xf.setAttr("applyNumberFormat", "1");
    } else if (op == "fontname") {
        editFont([&](XNode& f) {
            f.setChild(element("name", {{"val", arg}}), kFontOrder);
            f.removeChild("scheme");  // a theme font would override the name
        });
    } else if (op == "fontsize") {
        editFont([&](XNode& f) { f.setChild(element("sz", {{"val", arg}}), kFontOrder); });
    } else if (op == "fontcolor") {
        editFont([&](XNode& f) {
            XNode c = colourNode("color", v, false);
            if (c.name.empty())
                f.removeChild("color");
            else
                f.setChild(std::move(c), kFontOrder);
        });
    } else if (op == "fontstyle") {
        editFont([&](XNode& f) {
            f.removeChild("b");
            f.removeChild("i");
            if (v & 1)
                f.setChild(element("b"), kFontOrder);
            if (v & 2)
                f.setChild(element("i"), kFontOrder);
        });
    } else if (op == "uline") {
        editFont([&](XNode& f) {
            f.removeChild("u");
            if (v)
                f.setChild(element("u"), kFontOrder);
        });
    } else if (op == "indent") {
        editAlignment([&](XNode& a) {
            if (v == 0) {
                a.removeAttr("indent");
                return;
            }
            const std::string* h = a.attr("horizontal");
            if (!h || (*h != "left" && *h != "right" && *h != "distributed"))
                a.setAttr("horizontal", "left");
            a.setAttr("indent", std::to_string(v));
        });
    } else if (op == "horz") {
        static const char* const names[] = {"general", "left", "center", "right", "fill",
                                            "justify", "centerContinuous", "distributed"};
        std::string h;
        if (v <= 7)
            h = names[v];
        else if (v == 21)
            h = "left";
        else if (v == 22)
            h = "center";
        else
            fail(QStringLiteral("横位置 %1 は使えません").arg(v));
        editAlignment([&](XNode& a) {
            if (h == "general")
                a.removeAttr("horizontal");
            else
                a.setAttr("horizontal", h);
            if (h != "left" && h != "right" && h != "distributed")
                a.removeAttr("indent");
        });
    } else if (op == "vert") {
        static const char* const names[] = {"", "top", "center", "bottom", "justify", "distributed"};
        if (v > 5)
            fail(QStringLiteral("縦位置 %1 は使えません").arg(v));
        editAlignment([&](XNode& a) {
            if (v == 0)
                a.removeAttr("vertical");
            else
                a.setAttr("vertical", names[v]);
        });
    } else if (op == "wrap") {
        editAlignment([&](XNode& a) {
            if (v)
                a.setAttr("wrapText", "1");
            else
                a.removeAttr("wrapText");
        });
    } else if (op == "shrink") {
        editAlignment([&](XNode& a) {
            if (v)
                a.setAttr("shrinkToFit", "1");
            else
                a.removeAttr("shrinkToFit");
        });
    } else if (op == "fill") {
        XNode fill = element("fill");
        XNode pf = element("patternFill");
        if (v == 0x80000000u) {
            pf.setAttr("patternType", "none");
        } else {
            pf.setAttr("patternType", "solid");
            pf.children.push_back(colourNode("fgColor", v, true));
            pf.children.push_back(element("bgColor", {{"indexed", "64"}}));
        }
        fill.children.push_back(std::move(pf));
        if (styles.fills.items.empty()) {
            // the two fills a spreadsheet program expects first
            XNode none = element("fill");
            none.children.push_back(element("patternFill", {{"patternType", "none"}}));
            styles.fills.add(none);
            XNode gray = element("fill");
            gray.children.push_back(element("patternFill", {{"patternType", "gray125"}}));
            styles.fills.add(gray);
        }
        xf.setAttr("fillId", std::to_string(styles.fills.add(std::move(fill))));
        xf.setAttr("applyFill", "1");
    } else if (op.rfind("line:", 0) == 0) {
        const std::string side = op.substr(5);
        const auto comma = arg.find(',');
        const int style = std::stoi(arg.substr(0, comma));
        const uint32_t colour = uint32_t(std::stoll(arg.substr(comma + 1)) & 0xFFFFFFFF);
        const uint32_t bid = uint32_t(intAttr("borderId"));
        XNode border = bid < styles.borders.items.size() ? styles.borders.items[bid] : element("border");
        if (border.name.empty())
            border.name = "border";
        XNode s = element(side);
        const char* st = borderStyleName(style);
        if (*st) {
            s.setAttr("style", st);
            s.children.push_back(colourNode("color", colour, true));
        }
        border.setChild(std::move(s), kBorderOrder);
        // left, right, top, bottom and diagonal all present, as programs write them
        for (const char* n : {"left", "right", "top", "bottom", "diagonal"})
            if (!border.child(n) && !(std::strcmp(n, "left") == 0 && border.child("start"))
                && !(std::strcmp(n, "right") == 0 && border.child("end")))
                border.setChild(element(n), kBorderOrder);
        if (styles.borders.items.empty())
            styles.borders.add(element("border"));
        xf.setAttr("borderId", std::to_string(styles.borders.add(std::move(border))));
        xf.setAttr("applyBorder", "1");
    } else {
        fail(QStringLiteral("unknown style change"));
    }
    const uint32_t result = styles.xfs.add(std::move(xf));
    styles.memo.emplace(std::move(key), result);
    return result;
}

}  // namespace xlsx::detail
