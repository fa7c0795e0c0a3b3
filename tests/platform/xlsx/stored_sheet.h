// One sheet of a written book read as stored, for the tests of the
// workbook writers: formula texts, cached figures, texts, style indexes and
// page breaks, which the workbook layer does not read back.
#pragma once

#include "tests/platform/xlsx/xlsx_books.h"

#include <QString>
#include <QStringList>

#include <pugixml.hpp>

#include <string>
#include <vector>

namespace xlsx_books {

// The constructor loads everything; the queries then work on doc_ and shared_ without opening the
// book again. Nodes from cell() point into doc_ and must not outlive this object. For an unknown
// sheet the queries give empty or zero results, so check found() first.
class StoredSheet {
public:
    StoredSheet(const QString &book, const QString &sheet)
    {
        pugi::xml_document wb, rels, sst;
        wb.load_string(readEntry(book, "xl/workbook.xml").c_str());
        rels.load_string(readEntry(book, "xl/_rels/workbook.xml.rels").c_str());
        std::string rid, path;
        // The path takes two lookups: the sheet's name gives a relationship id, and that id gives
        // the target. Targets are taken as relative to xl, so worksheets/sheet1.xml becomes
        // xl/worksheets/sheet1.xml.
        for (pugi::xml_node s : wb.child("workbook").child("sheets").children("sheet"))
            if (QString::fromUtf8(s.attribute("name").value()) == sheet)
                rid = s.attribute("r:id").value();
        for (pugi::xml_node r : rels.child("Relationships").children("Relationship"))
            if (rid == r.attribute("Id").value())
                path = std::string("xl/") + r.attribute("Target").value();
        found_ = !path.empty();
        if (found_)
            doc_.load_string(readEntry(book, path).c_str());
        sst.load_string(readEntry(book, "xl/sharedStrings.xml").c_str());
        for (pugi::xml_node si : sst.child("sst").children("si")) {
            QString s;
            // A text may be split into several formatted runs, which are joined here. Each si adds
            // exactly one entry, even an empty one, because cells refer to them by position.
            for (pugi::xpath_node t : si.select_nodes(".//t"))
                s += QString::fromUtf8(t.node().text().get());
            shared_ << s;
        }
    }
    bool found() const { return found_; }
    pugi::xml_node cell(const QString &ref) const
    {
        // The reference must match the stored one exactly, such as D6 without $. No match gives a
        // null node, which pugixml reads as empty, so the callers need no check.
        return doc_.select_node(("//c[@r='" + ref.toStdString() + "']").c_str()).node();
    }
    QString formula(const QString &ref) const { return QString::fromUtf8(cell(ref).child("f").text().get()); }
    // A missing cell or figure also reads as 0.
    double cached(const QString &ref) const { return cell(ref).child("v").text().as_double(); }
    int style(const QString &ref) const { return cell(ref).attribute("s").as_int(); }
    QString text(const QString &ref) const
    {
        const pugi::xml_node c = cell(ref);
        const QByteArray t = c.attribute("t").value();
        // For type s the cell's v holds a 0-based index into shared_, not the text; an index out
        // of range gives an empty string.
        if (t == "s")
            return shared_.value(c.child("v").text().as_int());
        if (t == "inlineStr")
            return QString::fromUtf8(c.child("is").child("t").text().get());
        return QString::fromUtf8(c.child("v").text().get());
    }
    // 1-based rows that begin a printed page.
    std::vector<int> breaks() const
    {
        std::vector<int> out;
        // The stored id is the row above the break, so id 8 means that row 9 begins the page.
        for (pugi::xpath_node b : doc_.select_nodes("//rowBreaks/brk"))
            out.push_back(b.node().attribute("id").as_int() + 1);
        return out;
    }
    int lastRow() const
    {
        int last = 0;
        // Takes the highest number rather than the last element, so the order of rows does not
        // matter; a sheet without rows gives 0.
        for (pugi::xpath_node r : doc_.select_nodes("//sheetData/row"))
            last = std::max(last, r.node().attribute("r").as_int());
        return last;
    }

private:
    pugi::xml_document doc_;
    QStringList shared_;
    bool found_ = false;
};

}  // namespace xlsx_books
