#pragma once
// What the workbook tests share: a private folder with the template and the
// written book, the written book read back as stored (sheets, formulas,
// cached values, texts, fonts, page breaks), a document's line rows stored
// from a table of column values, and the book opened and saved again by
// LibreOffice with every formula recalculated on load.

#include "tests/platform/xlsx/xlsx_books.h"

#include "data/modules/dm_db_m.h"
#include "platform/xlsx/xlsx.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace book_test {

// The template and the written book of a test, in a folder of its own.
struct BookFiles {
    QTemporaryDir dir;
    QString tpl = dir.filePath(QStringLiteral("tpl.xlsx"));
    QString out = dir.filePath(QStringLiteral("out.xlsx"));
};

// One sheet of a written book as stored: formulas, cached values, texts,
// style indexes, page breaks.
class StoredSheet {
public:
    // The sheet named `sheet`; without a name, the book's first sheet.
    explicit StoredSheet(const QString &book, const QString &sheet = {})
    {
        wb_.load_string(xlsx_books::readEntry(book, "xl/workbook.xml").c_str());
        pugi::xml_document rels;
        rels.load_string(xlsx_books::readEntry(book, "xl/_rels/workbook.xml.rels").c_str());
        std::string rid, path;
        for (pugi::xml_node s : wb_.child("workbook").child("sheets").children("sheet"))
            if (sheet.isEmpty() || QString::fromUtf8(s.attribute("name").value()) == sheet) {
                rid = s.attribute("r:id").value();
                break;
            }
        for (pugi::xml_node r : rels.child("Relationships").children("Relationship"))
            if (!rid.empty() && rid == r.attribute("Id").value()) {
                path = r.attribute("Target").value();
                // a target from the package's root, or below xl/
                path = path.rfind("/", 0) == 0 ? path.substr(1) : "xl/" + path;
            }
        found_ = !path.empty();
        if (found_)
            doc_.load_string(xlsx_books::readEntry(book, path).c_str());
        shared_ = sharedStringsOf(book);
    }
    bool found() const { return found_; }
    pugi::xml_node cell(const QString &ref) const
    {
        return doc_.select_node(("//c[@r='" + ref.toStdString() + "']").c_str()).node();
    }
    QString formula(const QString &ref) const { return QString::fromUtf8(cell(ref).child("f").text().get()); }
    double cached(const QString &ref) const { return cell(ref).child("v").text().as_double(); }
    // Whether the cell holds a value or an inline text.
    bool hasValue(const QString &ref) const { return cell(ref).child("v") || cell(ref).child("is"); }
    int style(const QString &ref) const { return cell(ref).attribute("s").as_int(); }
    // The cell's text: a shared string, an inline one or the stored value.
    QString text(const QString &ref) const { return text(ref, shared_); }
    // The same with the shared strings given.
    QString text(const QString &ref, const QStringList &shared) const
    {
        const pugi::xml_node c = cell(ref);
        if (QByteArray(c.attribute("t").value()) == "s")
            return shared.value(c.child("v").text().as_int());
        if (QByteArray(c.attribute("t").value()) == "inlineStr")
            return QString::fromUtf8(c.child("is").child("t").text().get());
        return QString::fromUtf8(c.child("v").text().get());
    }
    // The sheet's and the workbook's XML as stored.
    const pugi::xml_document &sheetXml() const { return doc_; }
    const pugi::xml_document &workbookXml() const { return wb_; }
    // The 1-based number of the sheet's last row.
    int lastRow() const
    {
        int last = 0;
        for (pugi::xpath_node r : doc_.select_nodes("//sheetData/row"))
            last = std::max(last, r.node().attribute("r").as_int());
        return last;
    }
    // Every cell holding a formula, as its reference.
    QStringList formulaCells() const
    {
        QStringList out;
        for (pugi::xpath_node c : doc_.select_nodes("//c[f]"))
            out << QString::fromUtf8(c.node().attribute("r").value());
        return out;
    }
    // The row breaks as stored: the 1-based last row of each page.
    std::vector<int> breaks() const
    {
        std::vector<int> ids;
        for (pugi::xpath_node b : doc_.select_nodes("//rowBreaks/brk"))
            ids.push_back(b.node().attribute("id").as_int());
        return ids;
    }
    // The 1-based rows that begin a page after a break.
    std::vector<int> pageStarts() const
    {
        std::vector<int> rows = breaks();
        for (int &r : rows)
            ++r;
        return rows;
    }

    // The shared strings of a written book, rich text joined.
    static QStringList sharedStringsOf(const QString &book)
    {
        pugi::xml_document doc;
        doc.load_string(xlsx_books::readEntry(book, "xl/sharedStrings.xml").c_str());
        QStringList out;
        for (pugi::xml_node si : doc.child("sst").children("si")) {
            QString s;
            for (pugi::xpath_node t : si.select_nodes(".//t"))
                s += QString::fromUtf8(t.node().text().get());
            out << s;
        }
        return out;
    }

private:
    pugi::xml_document wb_, doc_;
    QStringList shared_;
    bool found_ = false;
};

// The shared strings of a written book, rich text joined.
inline QStringList sharedStrings(const QString &book)
{
    return StoredSheet::sharedStringsOf(book);
}

// The cell formats, fonts and borders of a written book as stored, by
// their 0-based index.
class StoredStyles {
public:
    explicit StoredStyles(const QString &book)
    {
        doc_.load_string(xlsx_books::readEntry(book, "xl/styles.xml").c_str());
    }
    pugi::xml_node xf(int i) const { return nth("cellXfs", i); }
    pugi::xml_node font(int i) const { return nth("fonts", i); }
    pugi::xml_node border(int i) const { return nth("borders", i); }
    // The number formats the book defines (numFmt by numFmtId).
    pugi::xml_node formats() const { return doc_.child("styleSheet").child("numFmts"); }
    // The cell format of the cell `ref` of `sheet`.
    pugi::xml_node xfOf(const StoredSheet &sheet, const QString &ref) const { return xf(sheet.style(ref)); }

private:
    pugi::xml_node nth(const char *list, int i) const
    {
        pugi::xml_node n = doc_.child("styleSheet").child(list).first_child();
        for (; i > 0 && n; --i)
            n = n.next_sibling();
        return n;
    }
    pugi::xml_document doc_;
};

// The font of a stored cell: bold, italic, underline and name.
struct StoredFont {
    bool bold = false, italic = false, underline = false;
    QString name;
};
inline StoredFont fontOf(const QString &book, const StoredSheet &sheet, const QString &ref)
{
    const StoredStyles styles(book);
    const pugi::xml_node f = styles.font(styles.xfOf(sheet, ref).attribute("fontId").as_int());
    auto on = [&](const char *tag) {
        const pugi::xml_node n = f.child(tag);
        return n && QByteArray(n.attribute("val").value()) != "0" && QByteArray(n.attribute("val").value()) != "none";
    };
    return {on("b"), on("i"), on("u"), QString::fromUtf8(f.child("name").attribute("val").value())};
}

// The number format code of a stored cell ("General" for the built-in one).
inline QString numberFormatOf(const QString &book, const StoredSheet &sheet, const QString &ref)
{
    const StoredStyles styles(book);
    const int id = styles.xfOf(sheet, ref).attribute("numFmtId").as_int();
    for (pugi::xml_node f : styles.formats().children("numFmt"))
        if (f.attribute("numFmtId").as_int() == id)
            return QString::fromUtf8(f.attribute("formatCode").value());
    return id == 0 ? QStringLiteral("General") : QString::number(id);
}

inline QStringList sheetNames(const QString &book)
{
    xlsx::TXlsx b;
    b.ReadBook(book);
    QStringList names;
    for (int i = 0; i < b.SheetCount(); ++i)
        names << b.SheetName2(i);
    b.CloseBook();
    return names;
}

// "K25" as 0-based column and row.
inline std::pair<int, int> colRow(const QString &ref)
{
    int c = 0, i = 0;
    while (i < ref.size() && ref[i].isLetter())
        c = c * 26 + (ref[i++].unicode() - 'A' + 1);
    return {c - 1, ref.mid(i).toInt() - 1};
}

// The INSERT of a line row of document `doc` in `table`, whose columns carry
// `prefix` ("M_", "S_"): row id `id`, link id `id` + 1000, under the line
// `parent` (0: the top) at `level`, no children unless `values` gives
// CHILD_COUNT; `values` are SQL literals. `sid` makes the ten-digit ids.
template <class Sid>
QString lineRowSql(const QString &table, const QString &prefix, const Sid &sid, int doc, int id, int parent,
                   int level, const std::map<std::string, std::string> &values)
{
    QStringList cols{prefix + "SUB_ID", prefix + "ID", prefix + "LINK_ID", "P_" + prefix + "LINK_ID", "NODE_LEVEL"};
    QStringList vals{"'" + sid(id) + "'", "'" + sid(doc) + "'", "'" + sid(id + 1000) + "'",
                     "'" + (parent ? sid(parent + 1000) : TDM_db_m::NO_ID) + "'",
                     QString::number(level)};
    if (!values.count("CHILD_COUNT"))
        cols << "CHILD_COUNT", vals << "0";
    for (const auto &[c, v] : values)
        cols << QString::fromStdString(c), vals << QString::fromStdString(v);
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(u','), vals.join(u','));
}

// Opens the books in LibreOffice (formulas recalculated on load) and saves
// them as .xlsx in `outDir`; false when the program is missing or failed.
inline bool throughLibreOffice(const QStringList &books, const QString &outDir)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        return false;
    QTemporaryDir work;
    QDir(work.path()).mkpath(QStringLiteral("profile/user"));
    QFile xcu(work.filePath(QStringLiteral("profile/user/registrymodifications.xcu")));
    if (!xcu.open(QIODevice::WriteOnly))
        return false;
    xcu.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" oor:op="fuse"><value>0</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>
</oor:items>
)");
    xcu.close();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), work.path());
    p.setProcessEnvironment(env);
    const QStringList args = {QStringLiteral("-env:UserInstallation=") +
                                  QUrl::fromLocalFile(work.filePath(QStringLiteral("profile"))).toString(),
                              QStringLiteral("--headless"), QStringLiteral("--norestore"),
                              QStringLiteral("--nolockcheck"), QStringLiteral("--convert-to"),
                              QStringLiteral("xlsx:Calc MS Excel 2007 XML"), QStringLiteral("--outdir"), outDir};
    p.start(soffice, args + books);
    return p.waitForFinished(300000) && p.exitCode() == 0;
}

// `book` recalculated by LibreOffice, saved in the folder "recalc" of `dir`
// (emptied first); its path, empty when it was not made.
inline QString recalculated(const QTemporaryDir &dir, const QString &book)
{
    const QString outDir = dir.filePath(QStringLiteral("recalc"));
    QDir(outDir).removeRecursively();
    QDir().mkpath(outDir);
    if (!throughLibreOffice({book}, outDir))
        return {};
    const QString path = QDir(outDir).filePath(QFileInfo(book).fileName());
    return QFileInfo::exists(path) ? path : QString();
}

// Which formula cells a comparison takes, by 0-based sheet, column and
// row, and to what difference; nothing: the cell is passed over.
using Tolerance = std::function<std::optional<double>(int sheet, int col, int row)>;

// Every formula cell of `out` that `tolerance` takes holds, in `again` (the
// book recalculated by LibreOffice), the figure cached in `out`. Returns how
// many were compared.
inline int compareRecalculated(const QString &out, const QString &again, const Tolerance &tolerance)
{
    xlsx::TXlsx written, other;
    written.ReadBook(out);
    other.ReadBook(again);
    int compared = 0;
    for (int s = 0; s < written.SheetCount(); ++s) {
        written.SetSheetNo(s);
        other.SetSheetNo(other.SheetNo2(written.SheetName()));
        for (const QString &ref : StoredSheet(out, written.SheetName()).formulaCells()) {
            const auto [c, r] = colRow(ref);
            const std::optional<double> within = tolerance(s, c, r);
            if (!within)
                continue;
            SCOPED_TRACE((written.SheetName() + u'!' + ref).toStdString());
            EXPECT_NEAR(other.Pos(c, r).GetDouble(), written.Pos(c, r).GetDouble(), *within);
            ++compared;
        }
    }
    written.CloseBook();
    other.CloseBook();
    return compared;
}

}  // namespace book_test
