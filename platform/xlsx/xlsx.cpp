// Sheet, row, cell and attribute operations of the workbook layer.
#include "platform/xlsx/xlsx.h"
#include "platform/xlsx/xlsx_p.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

namespace xlsx {

QString ColumnName(int col)
{
    return detail::toQ(detail::colName(col));
}

QString CellName(int col, int row)
{
    return detail::toQ(detail::cellName(col, row));
}

QString SheetPrefix(const QString& sheet)
{
    return QString::fromStdString(detail::sheetPrefix(sheet.toStdString()));
}

using namespace detail;

namespace {

const char* const kTypeDrawing = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing";
const char* const kTypeImage = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
const char* const kNsXdr = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
const char* const kNsA = "http://schemas.openxmlformats.org/drawingml/2006/main";
const char* const kNsR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

bool sameName(std::string_view a, std::string_view b)
{
    return a == b || toQ(a).compare(toQ(b), Qt::CaseInsensitive) == 0;
}

// Why a spreadsheet program would refuse the sheet name; empty when usable.
QString sheetNameProblem(const QString& name, const Book& book, const Sheet* except)
{
    if (name.isEmpty())
        return QStringLiteral("シート名が空です");
    if (name.size() > 31)
        return QStringLiteral("シート名「%1」は31文字を超えています").arg(name);
    for (QChar c : name)
        if (QStringLiteral("[]:*?/\\").contains(c))
            return QStringLiteral("シート名「%1」に使えない文字 %2 があります").arg(name, c);
    if (name.startsWith(QLatin1Char('\'')) || name.endsWith(QLatin1Char('\'')))
        return QStringLiteral("シート名「%1」の先頭と末尾にアポストロフィは使えません").arg(name);
    if (name.compare(QLatin1String("History"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("シート名「%1」は予約されています").arg(name);
    for (const auto& s : book.sheets)
        if (s.get() != except && toQ(s->name).compare(name, Qt::CaseInsensitive) == 0)
            return QStringLiteral("シート名「%1」はすでにあります").arg(name);
    return QString();
}

void checkRow(int row)
{
    if (row < 0 || row >= kMaxRows)
        fail(QStringLiteral("行 %1 は範囲外です").arg(row));
}

void checkCol(int col)
{
    if (col < 0 || col >= kMaxCols)
        fail(QStringLiteral("列 %1 は範囲外です").arg(col));
}

std::string numberText(double v)
{
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Adjusts a space-separated list of areas ("A1:B2 D4"); empty when all went.
std::string adjustSqref(const std::string& list, bool rows, int at, int count)
{
    std::string out;
    size_t i = 0;
    while (i < list.size()) {
        size_t e = list.find(' ', i);
        if (e == std::string::npos)
            e = list.size();
        const std::string part = list.substr(i, e - i);
        RefArea a;
        if (!part.empty()) {
            if (!parseArea(part, a)) {
                out += (out.empty() ? "" : " ") + part;
            } else if (adjustArea(a, rows, at, count)) {
                out += (out.empty() ? "" : " ") + areaText(a);
            }
        }
        i = e + 1;
    }
    return out;
}

void adjustDrawing(pugi::xml_document& d, bool rows, int at, int count)
{
    for (auto anchor : d.document_element().children()) {
        const std::string ln = localName(anchor.name());
        if (ln != "twoCellAnchor" && ln != "oneCellAnchor")
            continue;
        for (const char* end : {"from", "to"}) {
            auto e = childLocal(anchor, end);
            auto v = childLocal(e, rows ? "row" : "col");
            if (!v)
                continue;
            const int limit = rows ? kMaxRows : kMaxCols;
            int x = 0;
            if (!parseCount(v.child_value(), limit - 1, x))
                continue;  // checked when the book was read; left as it is
            if (count > 0) {
                if (x >= at)
                    x = std::min(x + count, limit - 1);
            } else if (x >= at - count) {
                x += count;
            } else if (x >= at) {
                x = at;  // the anchor cell went: the picture moves to the gap
            }
            v.text().set(x);
        }
    }
}

}  // namespace

// ---------------------------------------------------------------- Book

void Book::shiftRefs(Sheet* target, bool rowsAxis, int at, int count)
{
    std::unordered_map<std::string, Sheet*> cache;
    auto sheetOf = [&](const std::string& name) -> Sheet* {
        auto it = cache.find(name);
        if (it != cache.end())
            return it->second;
        Sheet* s = findSheet(name);
        cache.emplace(name, s);
        return s;
    };
    for (auto& sp : sheets) {
        Sheet* own = sp.get();
        for (auto& f : own->formulas) {
            if (f.text.empty())
                continue;
            f.text = rewriteRefs(f.text, [&](std::string& sheet, bool& hasSheet, RefArea& a) {
                Sheet* s = hasSheet ? sheetOf(sheet) : own;
                return s != target || adjustArea(a, rowsAxis, at, count);
            });
            if (!f.arrayRef.empty() && own == target) {
                const std::string r = adjustSqref(f.arrayRef, rowsAxis, at, count);
                f.arrayRef = r;
            }
        }
    }
    for (auto& n : names)
        n.formula = rewriteRefs(n.formula, [&](std::string& sheet, bool& hasSheet, RefArea& a) {
            Sheet* s = hasSheet ? sheetOf(sheet) : n.local;
            return s != target || adjustArea(a, rowsAxis, at, count);
        });

    Sheet& sh = *target;
    std::vector<RefArea> merges;
    for (auto m : sh.merges)
        if (adjustArea(m, rowsAxis, at, count) && !(m.a.col == m.b.col && m.a.row == m.b.row))
            merges.push_back(m);
    std::sort(merges.begin(), merges.end(), mergeBefore);
    sh.merges = std::move(merges);
    const int limit = rowsAxis ? kMaxRows : kMaxCols;
    auto shiftBreaks = [&](std::map<int, std::string>& br) {
        std::map<int, std::string> out;
        for (auto& [id, extra] : br) {
            if (count > 0) {
                if (id < at)
                    out[id] = extra;
                else if (id + count < limit)  // breaks pushed off the sheet go
                    out[id + count] = extra;
            } else if (id < at)
                out[id] = extra;
            else if (id >= at - count)
                out[id + count] = extra;
        }
        out.erase(0);
        br = std::move(out);
    };
    shiftBreaks(rowsAxis ? sh.rowBreaks : sh.colBreaks);
    for (auto it = sh.vars.begin(); it != sh.vars.end();) {
        auto& list = it->second;
        std::vector<VarPos> kept;
        for (auto p : list) {
            int& v = rowsAxis ? p.row : p.col;
            if (count > 0) {
                if (v >= at)
                    v += count;
                if (v >= limit)
                    continue;
            } else if (v >= at && v < at - count) {
                continue;
            } else if (v >= at - count) {
                v += count;
            }
            kept.push_back(p);
        }
        if (kept.empty()) {
            it = sh.vars.erase(it);
        } else {
            list = std::move(kept);
            ++it;
        }
    }
    if (!rowsAxis) {
        std::vector<ColRange> cols;
        for (auto c : sh.cols)
            if (adjustSpan(c.min, c.max, at, count, kMaxCols))
                cols.push_back(c);
        sh.cols = std::move(cols);
    }
    auto root = sh.dom.document_element();
    auto fixAttr = [&](pugi::xml_node n, const char* attr) {
        auto a = n.attribute(attr);
        if (!a)
            return true;
        const std::string v = adjustSqref(a.value(), rowsAxis, at, count);
        if (v.empty())
            return false;
        a.set_value(v.c_str());
        return true;
    };
    if (auto af = root.child("autoFilter"); af && !fixAttr(af, "ref"))
        root.remove_child(af);
    for (const char* list : {"conditionalFormatting", "dataValidations", "hyperlinks"}) {
        std::vector<pugi::xml_node> gone;
        for (auto n : root.children(list)) {
            if (std::strcmp(list, "conditionalFormatting") == 0) {
                if (!fixAttr(n, "sqref"))
                    gone.push_back(n);
                continue;
            }
            std::vector<pugi::xml_node> goneItems;
            for (auto item : n.children())
                if (!fixAttr(item, std::strcmp(list, "hyperlinks") == 0 ? "ref" : "sqref"))
                    goneItems.push_back(item);
            for (auto g : goneItems)
                n.remove_child(g);
        }
        for (auto g : gone)
            root.remove_child(g);
    }
    if (sh.drawing)
        adjustDrawing(*sh.drawing, rowsAxis, at, count);
}

void Book::renameRefs(const std::string& from, const std::string& to, bool deleted)
{
    auto visit = [&](std::string& sheet, bool& hasSheet, RefArea&) {
        if (!hasSheet || !sameName(sheet, from))
            return true;
        if (deleted) {
            hasSheet = false;
            return false;
        }
        sheet = to;
        return true;
    };
    for (auto& sp : sheets)
        for (auto& f : sp->formulas)
            if (f.text.find('!') != std::string::npos)
                f.text = rewriteRefs(f.text, visit);
    for (auto& n : names)
        n.formula = rewriteRefs(n.formula, visit);
}

// ---------------------------------------------------------------- TXlsx

TXlsx::TXlsx() = default;
TXlsx::~TXlsx() = default;

bool TXlsx::IsOpen() const
{
    return book_ != nullptr;
}

void TXlsx::OpenBook(const QString& outPath, const QString& templatePath)
{
    book_.reset();
    auto b = std::make_unique<Book>();
    b->load(templatePath, true);
    book_ = std::move(b);
    outPath_ = outPath;
    writable_ = true;
}

void TXlsx::NewBook(const QString& outPath)
{
    book_.reset();
    auto b = std::make_unique<Book>();
    b->loadNew();
    book_ = std::move(b);
    outPath_ = outPath;
    writable_ = true;
}

void TXlsx::ReadBook(const QString& path)
{
    book_.reset();
    auto b = std::make_unique<Book>();
    b->load(path, false);
    book_ = std::move(b);
    outPath_.clear();
    writable_ = false;
}

void TXlsx::CloseTemplate()
{
    if (!book_)
        fail(QStringLiteral("ブックが開かれていません"));
    if (!writable_)
        fail(QStringLiteral("読み込んだブックは書けません"));
    std::unique_ptr<Book> b = std::move(book_);
    b->save(outPath_);
}

void TXlsx::CloseBook()
{
    if (!book_)
        fail(QStringLiteral("ブックが開かれていません"));
    std::unique_ptr<Book> b = std::move(book_);
    if (!writable_)
        return;
    // variables that received no value do not show in the finished book
    for (auto& sp : b->sheets)
        for (auto& row : sp->rows)
            for (auto& c : row.cells)
                if (c.kind == Kind::Text) {
                    const std::string& t = b->strings.texts[c.idx];
                    if (t.size() > 2 && t[0] == '*' && t[1] == '*')
                        c.kind = Kind::Blank;
                }
    b->save(outPath_);
}

void TXlsx::Discard()
{
    book_.reset();
    outPath_.clear();
    writable_ = false;
}

Sheet* TXlsx::current() const
{
    if (!book_)
        fail(QStringLiteral("ブックが開かれていません"));
    return book_->sheets[size_t(book_->current)].get();
}

int TXlsx::SheetCount() const
{
    current();
    return int(book_->sheets.size());
}

int TXlsx::SheetNo() const
{
    current();
    return book_->current;
}

void TXlsx::SetSheetNo(int index)
{
    if (index < 0 || index >= SheetCount())
        fail(QStringLiteral("シート番号 %1 はありません").arg(index));
    book_->current = index;
}

int TXlsx::SheetNo2(const QString& name) const
{
    current();
    const std::string n = fromQ(name);
    for (size_t i = 0; i < book_->sheets.size(); ++i)
        if (book_->sheets[i]->name == n)
            return int(i);
    for (size_t i = 0; i < book_->sheets.size(); ++i)
        if (sameName(book_->sheets[i]->name, n))
            return int(i);
    return -1;
}

QString TXlsx::SheetName() const
{
    return toQ(current()->name);
}

QString TXlsx::SheetName2(int index) const
{
    if (index < 0 || index >= SheetCount())
        fail(QStringLiteral("シート番号 %1 はありません").arg(index));
    return toQ(book_->sheets[size_t(index)]->name);
}

int TXlsx::CopySheet(int src, int insertPos, const QVariant& name)
{
    const int count = SheetCount();
    if (src < 0 || src >= count)
        fail(QStringLiteral("コピー元のシート番号 %1 はありません").arg(src));
    if (insertPos < 0 || insertPos > count)
        fail(QStringLiteral("シートの挿入位置 %1 は範囲外です").arg(insertPos));
    Book& b = *book_;
    Sheet& s = *b.sheets[size_t(src)];
    QString newName;
    if (name.isNull() || !name.isValid()) {
        const QString base = toQ(s.name);
        // the names taken, once: a book of hundreds of copies stays linear
        QSet<QString> taken;
        for (const auto& sheet : b.sheets)
            taken.insert(toQ(sheet->name).toCaseFolded());
        // a name the template should never have held ("a:b") gives no usable copy name
        for (int n = 2;; ++n) {
            const QString suffix = QStringLiteral(" (%1)").arg(n);
            newName = base.left(31 - suffix.size()) + suffix;
            if (!taken.contains(newName.toCaseFolded())) {
                const QString why = sheetNameProblem(newName, b, nullptr);
                if (why.isEmpty())
                    break;
                if (n > int(b.sheets.size()) + 1)
                    fail(why);
            } else if (n > int(b.sheets.size()) + 1) {
                fail(sheetNameProblem(newName, b, nullptr));
            }
        }
    } else {
        newName = name.toString();
        const QString why = sheetNameProblem(newName, b, nullptr);
        if (!why.isEmpty())
            fail(why);
    }
    Sheet* cur = b.sheets[size_t(b.current)].get();
    auto copy = std::make_unique<Sheet>();
    copy->name = fromQ(newName);
    copy->dom.reset(s.dom);
    copy->rows = s.rows;
    copy->formulas = s.formulas;
    for (auto& f : copy->formulas)
        f.ownAnswer = false;
    copy->vars = s.vars;
    copy->merges = s.merges;
    copy->rowBreaks = s.rowBreaks;
    copy->colBreaks = s.colBreaks;
    copy->cols = s.cols;
    copy->rels = s.rels;
    if (s.drawing) {
        copy->drawing = std::make_unique<pugi::xml_document>();
        copy->drawing->reset(*s.drawing);
        copy->drawingRels = s.drawingRels;
        copy->drawingRelId = s.drawingRelId;
    }
    // parts of the sheet other than its drawing (printer settings, comments...) get copies
    for (auto& r : copy->rels) {
        if (r.external || r.id == copy->drawingRelId)
            continue;
        auto it = b.parts.find(r.target);
        if (it == b.parts.end())
            continue;
        const auto dot = r.target.rfind('.');
        const std::string stem = dot == std::string::npos ? r.target : r.target.substr(0, dot);
        const std::string ext = dot == std::string::npos ? std::string() : r.target.substr(dot);
        std::string target;
        for (int n = 1;; ++n) {
            target = stem + "_" + std::to_string(n) + ext;
            if (!b.parts.count(target))
                break;
        }
        b.parts[target] = it->second;
        if (auto rr = b.parts.find(relsPathOf(r.target)); rr != b.parts.end())
            b.parts[relsPathOf(target)] = rr->second;
        if (auto ov = b.overrides.find(r.target); ov != b.overrides.end())
            b.overrides[target] = ov->second;
        r.target = target;
    }
    for (auto v : copy->dom.document_element().child("sheetViews").children("sheetView"))
        v.remove_attribute("tabSelected");
    Sheet* added = copy.get();
    b.sheets.insert(b.sheets.begin() + insertPos, std::move(copy));
    // names of the source sheet (print area, print titles ...) follow the copy
    std::vector<DefinedName> extra;
    for (const auto& n : b.names)
        if (n.local == &s) {
            DefinedName d = n;
            d.local = added;
            d.formula = rewriteRefs(n.formula, [&](std::string& sheet, bool& hasSheet, RefArea&) {
                if (hasSheet && sameName(sheet, s.name))
                    sheet = added->name;
                return true;
            });
            extra.push_back(std::move(d));
        }
    for (auto& d : extra)
        b.names.push_back(std::move(d));
    b.current = b.indexOf(cur);
    return insertPos;
}

void TXlsx::DelSheet(int index, int count)
{
    const int total = SheetCount();
    if (index < 0 || count < 1 || index + count > total)
        fail(QStringLiteral("削除するシート %1 (%2 枚) はありません").arg(index).arg(count));
    if (count >= total)
        fail(QStringLiteral("すべてのシートは削除できません"));
    Book& b = *book_;
    Sheet* cur = b.sheets[size_t(b.current)].get();
    std::vector<std::unique_ptr<Sheet>> gone;
    for (int i = 0; i < count; ++i) {
        gone.push_back(std::move(b.sheets[size_t(index)]));
        b.sheets.erase(b.sheets.begin() + index);
    }
    for (auto& g : gone) {
        std::erase_if(b.names, [&](const DefinedName& n) { return n.local == g.get(); });
        b.renameRefs(g->name, std::string(), true);
        // parts only the deleted sheet used
        for (const auto& r : g->rels) {
            if (r.external || r.id == g->drawingRelId)
                continue;
            bool used = false;
            for (const auto& s : b.sheets)
                for (const auto& o : s->rels)
                    used = used || o.target == r.target;
            if (!used) {
                b.parts.erase(r.target);
                b.parts.erase(relsPathOf(r.target));
            }
        }
    }
    const int ci = b.indexOf(cur);
    b.current = ci >= 0 ? ci : std::min(index, int(b.sheets.size()) - 1);
}

void TXlsx::RenameSheet(int index, const QString& name)
{
    if (index < 0 || index >= SheetCount())
        fail(QStringLiteral("シート番号 %1 はありません").arg(index));
    Sheet& s = *book_->sheets[size_t(index)];
    const QString why = sheetNameProblem(name, *book_, &s);
    if (!why.isEmpty())
        fail(why);
    const std::string n = fromQ(name);
    book_->renameRefs(s.name, n, false);
    s.name = n;
}

int TXlsx::AddSheet(const QString& name)
{
    current();
    const QString why = sheetNameProblem(name, *book_, nullptr);
    if (!why.isEmpty())
        fail(why);
    book_->sheets.push_back(book_->blankSheet(fromQ(name)));
    return int(book_->sheets.size()) - 1;
}

namespace {

// Why a spreadsheet program would refuse `name` as a defined name; empty
// when usable.
QString nameProblem(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("名前が空です");
    if (name.size() > 255)
        return QStringLiteral("名前「%1」は255文字を超えています").arg(name.left(40));
    const QChar first = name.front();
    if (!first.isLetter() && first != u'_' && first != u'\\')
        return QStringLiteral("名前「%1」は文字か「_」で始めてください").arg(name);
    for (QChar c : name)
        if (!c.isLetterOrNumber() && c != u'_' && c != u'.' && c != u'\\')
            return QStringLiteral("名前「%1」に使えない文字 %2 があります").arg(name, c);
    RefArea a;
    static const QRegularExpression r1c1(QStringLiteral("^([RrCc]|[Rr][0-9]*[Cc][0-9]*)$"));
    if ((parseArea(fromQ(name), a) && !a.range && a.a.col >= 0 && a.a.row >= 0) || r1c1.match(name).hasMatch())
        return QStringLiteral("名前「%1」はセル番地と紛らわしいので使えません").arg(name);
    if (name.startsWith(QLatin1String("_xlnm."), Qt::CaseInsensitive))
        return QStringLiteral("名前「%1」は予約されています").arg(name);
    return QString();
}

// The names of the sheet (print area, print titles) that the program keeps
// one of: set, or removed with an empty formula.
void setSheetName(Book& b, Sheet* sh, const std::string& name, const std::string& formula)
{
    for (auto it = b.names.begin(); it != b.names.end(); ++it)
        if (it->local == sh && sameName(it->name, name)) {
            if (formula.empty())
                b.names.erase(it);
            else
                it->formula = formula;
            return;
        }
    if (!formula.empty())
        b.names.push_back({name, sh, formula, {}});
}

// A cell or a range of cells ("B2", "B2:F9") as top left to bottom right.
bool cellArea(const QString& text, RefArea& a)
{
    if (!parseArea(fromQ(text.trimmed()), a) || a.a.col < 0 || a.a.row < 0)
        return false;
    RefArea n;
    n.a.col = std::min(a.a.col, a.b.col);
    n.a.row = std::min(a.a.row, a.b.row);
    n.b.col = std::max(a.a.col, a.b.col);
    n.b.row = std::max(a.a.row, a.b.row);
    n.range = n.a.col != n.b.col || n.a.row != n.b.row;
    a = n;
    return true;
}

void makeAbsolute(RefArea& a)
{
    a.a.absCol = a.a.absRow = a.b.absCol = a.b.absRow = true;
}

}  // namespace

void TXlsx::AddName(const QString& name, const QString& ref, bool sheetScope)
{
    Sheet* sh = current();
    const QString why = nameProblem(name);
    if (!why.isEmpty())
        fail(why);
    const std::string n = fromQ(name);
    Sheet* scope = sheetScope ? sh : nullptr;
    for (const auto& d : book_->names)
        if (d.local == scope && sameName(d.name, n))
            fail(QStringLiteral("名前「%1」はすでにあります").arg(name));
    std::string formula;
    QString text = ref.trimmed();
    if (text.startsWith(QLatin1Char('=')))
        text.remove(0, 1);
    if (text.contains(QLatin1Char('!'))) {
        // a reference text of its own: it must name a cell of a sheet of the book
        bool cell = false;
        rewriteRefs(fromQ(text), [&](std::string& s, bool& hasSheet, RefArea& a) {
            cell = cell || (hasSheet && book_->findSheet(s) && a.a.col >= 0 && a.a.row >= 0);
            return true;
        });
        if (!cell)
            fail(QStringLiteral("名前「%1」の参照 %2 はこのブックのセルではありません").arg(name, ref));
        formula = fromQ(text);
    } else {
        RefArea a;
        if (!cellArea(text, a))
            fail(QStringLiteral("名前「%1」の参照 %2 はセルではありません").arg(name, ref));
        makeAbsolute(a);
        formula = sheetPrefix(sh->name) + areaText(a);
    }
    book_->names.push_back({n, scope, formula, {}});
}

void TXlsx::MergeCells(const QString& range)
{
    Sheet* sh = current();
    RefArea n;
    if (!cellArea(range, n) || !n.range)
        fail(QStringLiteral("結合するセルの範囲 %1 が正しくありません").arg(range));
    for (const auto& m : sh->merges)
        if (!(m.b.col < n.a.col || n.b.col < m.a.col || m.b.row < n.a.row || n.b.row < m.a.row))
            fail(QStringLiteral("結合するセルの範囲 %1 は結合セル %2 と重なっています")
                     .arg(range, toQ(areaText(m))));
    sh->merges.insert(std::upper_bound(sh->merges.begin(), sh->merges.end(), n, mergeBefore), n);
}

void TXlsx::SetPrintTitles(int firstRow, int lastRow)
{
    Sheet* sh = current();
    if (firstRow == -1 && lastRow == -1) {
        setSheetName(*book_, sh, "_xlnm.Print_Titles", std::string());
        return;
    }
    if (firstRow < 0 || lastRow < firstRow || lastRow >= kMaxRows)
        fail(QStringLiteral("印刷タイトルの行 %1〜%2 が正しくありません").arg(firstRow + 1).arg(lastRow + 1));
    RefArea a;
    a.a.row = firstRow;
    a.b.row = lastRow;
    a.a.absRow = a.b.absRow = true;
    a.range = true;
    setSheetName(*book_, sh, "_xlnm.Print_Titles", sheetPrefix(sh->name) + areaText(a));
}

void TXlsx::SetPrintArea(const QString& range)
{
    Sheet* sh = current();
    if (range.trimmed().isEmpty()) {
        setSheetName(*book_, sh, "_xlnm.Print_Area", std::string());
        return;
    }
    RefArea a;
    if (!cellArea(range, a))
        fail(QStringLiteral("印刷範囲 %1 が正しくありません").arg(range));
    a.range = true;  // a single cell prints as "$A$1:$A$1"
    makeAbsolute(a);
    setSheetName(*book_, sh, "_xlnm.Print_Area", sheetPrefix(sh->name) + areaText(a));
}

bool TXlsx::HasPrintArea() const
{
    const Sheet* sh = current();
    for (const auto& n : book_->names)
        if (n.local == sh && sameName(n.name, "_xlnm.Print_Area"))
            return true;
    return false;
}

bool TXlsx::LastCell(int& col, int& row) const
{
    const Sheet* sh = current();
    col = row = -1;
    for (size_t r = 0; r < sh->rows.size(); ++r) {
        const auto& cells = sh->rows[r].cells;
        for (size_t c = cells.size(); c-- > 0;)
            if (cells[c].kind != Kind::Absent) {
                col = std::max(col, int(c));
                row = int(r);
                break;
            }
    }
    return col >= 0;
}

XlsCell TXlsx::Cell(const QString& refText, int colOffset, int rowOffset)
{
    Sheet* sh = current();
    const QString ref = refText.trimmed();
    auto shifted = [&](Sheet* s, int c1, int r1, int c2, int r2) {
        c1 += colOffset;
        c2 += colOffset;
        r1 += rowOffset;
        r2 += rowOffset;
        checkCol(c1);
        checkCol(c2);
        checkRow(r1);
        checkRow(r2);
        return XlsCell(book_.get(), s, c1, r1, c2, r2, false);
    };
    if (ref.startsWith(QLatin1String("**"))) {
        auto it = sh->vars.find(fromQ(ref));
        if (it == sh->vars.end() || it->second.empty())
            fail(QStringLiteral("シート「%1」に変数 %2 がありません").arg(toQ(sh->name), ref));
        const VarPos p = it->second.front();
        return shifted(sh, p.col, p.row, p.col, p.row);
    }
    bool isNumber = false;
    const int rowNo = ref.toInt(&isNumber);
    if (isNumber) {
        if (rowNo < 1 || rowNo > kMaxRows)
            fail(QStringLiteral("行番号 %1 は範囲外です").arg(ref));
        const int r = rowNo - 1 + rowOffset;
        checkRow(r);
        return XlsCell(book_.get(), sh, 0, r, kMaxCols - 1, r, true);
    }
    auto resolve = [&](const std::string& text, Sheet* deflt) -> std::optional<XlsCell> {
        std::optional<XlsCell> found;
        std::string f = text;
        if (!f.empty() && f[0] == '=')
            f.erase(0, 1);
        RefArea area;
        std::string sheetName;
        bool has = false, any = false;
        rewriteRefs(f, [&](std::string& s, bool& hs, RefArea& a) {
            if (!any) {
                any = true;
                area = a;
                sheetName = s;
                has = hs;
            }
            return true;
        });
        if (!any || area.a.col < 0 || area.a.row < 0)
            return found;
        Sheet* target = has ? book_->findSheet(sheetName) : deflt;
        if (!target)
            return found;
        found = shifted(target, std::min(area.a.col, area.b.col), std::min(area.a.row, area.b.row),
                        std::max(area.a.col, area.b.col), std::max(area.a.row, area.b.row));
        return found;
    };
    const std::string r8 = fromQ(ref);
    {
        RefArea a;
        if (parseArea(r8, a) || r8.find('!') != std::string::npos) {
            if (auto c = resolve(r8, sh))
                return *c;
        }
    }
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& n : book_->names) {
            if ((pass == 0) != (n.local == nullptr) || (pass == 1 && n.local != sh))
                continue;
            if (!sameName(n.name, r8))
                continue;
            if (auto c = resolve(n.formula, n.local ? n.local : sh))
                return *c;
            fail(QStringLiteral("名前 %1 はセルを指していません").arg(ref));
        }
    fail(QStringLiteral("シート「%1」にセル %2 がありません").arg(toQ(sh->name), ref));
}

XlsCell TXlsx::Pos(int col, int row, int endCol, int endRow)
{
    Sheet* sh = current();
    checkCol(col);
    checkRow(row);
    const int c2 = endCol < 0 ? col : endCol;
    const int r2 = endRow < 0 ? row : endRow;
    checkCol(c2);
    checkRow(r2);
    return XlsCell(book_.get(), sh, std::min(col, c2), std::min(row, r2), std::max(col, c2),
                   std::max(row, r2), false);
}

std::vector<XlsCell> TXlsx::Cells(const QString& name, int colOffset, int rowOffset)
{
    Sheet* sh = current();
    std::vector<XlsCell> out;
    auto it = sh->vars.find(fromQ(name.trimmed()));
    if (it == sh->vars.end())
        return out;
    for (const VarPos& p : it->second) {
        const int c = p.col + colOffset, r = p.row + rowOffset;
        checkCol(c);
        checkRow(r);
        out.push_back(XlsCell(book_.get(), sh, c, r, c, r, false));
    }
    return out;
}

void TXlsx::GetVarNamePos(const QString& name, int& col, int& row, int occurrence)
{
    col = -1;
    row = -1;
    Sheet* sh = current();
    auto it = sh->vars.find(fromQ(name));
    if (it == sh->vars.end() || occurrence < 0 || occurrence >= int(it->second.size()))
        fail(QStringLiteral("シート「%1」に変数 %2 がありません").arg(toQ(sh->name), name));
    col = it->second[size_t(occurrence)].col;
    row = it->second[size_t(occurrence)].row;
}

void TXlsx::RowCopy(int srcRow, int dstRow)
{
    Sheet* sh = current();
    checkRow(srcRow);
    checkRow(dstRow);
    if (srcRow == dstRow)
        return;
    sh->row(std::max(srcRow, dstRow));
    const Row src = srcRow < int(sh->rows.size()) ? sh->rows[size_t(srcRow)] : Row();
    Row& d = sh->rows[size_t(dstRow)];
    d = src;
    const int dr = dstRow - srcRow;
    for (auto& c : d.cells) {
        if (c.kind != Kind::Formula)
            continue;
        Formula f = sh->formulas[c.idx];
        f.ownAnswer = false;
        f.text = rewriteRefs(f.text, [&](std::string&, bool&, RefArea& a) { return translateArea(a, 0, dr); });
        if (!f.arrayRef.empty()) {
            RefArea a;
            if (parseArea(f.arrayRef, a) && translateArea(a, 0, dr))
                f.arrayRef = areaText(a);
        }
        c.idx = uint32_t(sh->formulas.size());
        sh->formulas.push_back(std::move(f));
    }
    for (size_t c = 0; c < d.cells.size(); ++c)
        if (d.cells[c].kind == Kind::Text) {
            const std::string& t = book_->strings.texts[d.cells[c].idx];
            if (t.size() > 2 && t[0] == '*' && t[1] == '*') {
                auto& list = sh->vars[t];
                bool known = false;
                for (const auto& p : list)
                    known = known || (p.col == int(c) && p.row == dstRow);
                if (!known)
                    list.push_back({int(c), dstRow});
            }
        }
    // merged cells of the source row are merged on the target row as well
    auto& ms = sh->merges;
    auto rowRange = [&](int r) {
        RefArea lo, hi;
        lo.a.row = r;
        lo.a.col = -1;
        hi.a.row = r;
        hi.a.col = kMaxCols;
        return std::make_pair(std::lower_bound(ms.begin(), ms.end(), lo, mergeBefore),
                              std::upper_bound(ms.begin(), ms.end(), hi, mergeBefore));
    };
    {
        auto [d0, dEnd] = rowRange(dstRow);
        auto keepEnd = std::remove_if(d0, dEnd, [&](const RefArea& m) { return m.b.row == dstRow; });
        ms.erase(keepEnd, dEnd);
    }
    std::vector<RefArea> copies;
    auto [s0, s1] = rowRange(srcRow);
    for (auto it = s0; it != s1; ++it)
        if (it->b.row == srcRow) {
            RefArea n = *it;
            n.a.row = n.b.row = dstRow;
            copies.push_back(n);
        }
    if (!copies.empty()) {
        ms.insert(rowRange(dstRow).second, copies.begin(), copies.end());
        auto [r0, r1] = rowRange(dstRow);
        std::sort(r0, r1, mergeBefore);
    }
}

void TXlsx::RowInsert(int row, int count)
{
    Sheet* sh = current();
    checkRow(row);
    if (count < 1 || count > kMaxRows)
        fail(QStringLiteral("挿入する行数 %1 が正しくありません").arg(count));
    if (row < int(sh->rows.size()))
        sh->rows.insert(sh->rows.begin() + row, size_t(count), Row());
    if (int(sh->rows.size()) > kMaxRows)
        sh->rows.resize(kMaxRows);
    book_->shiftRefs(sh, true, row, count);
}

void TXlsx::RowDelete(int row, int count)
{
    Sheet* sh = current();
    checkRow(row);
    if (count < 1 || count > kMaxRows)
        fail(QStringLiteral("削除する行数 %1 が正しくありません").arg(count));
    if (row < int(sh->rows.size()))
        sh->rows.erase(sh->rows.begin() + row, sh->rows.begin() + std::min<int>(row + count, int(sh->rows.size())));
    book_->shiftRefs(sh, true, row, -count);
}

void TXlsx::ColDelete(int col, int count)
{
    Sheet* sh = current();
    checkCol(col);
    if (count < 1 || count > kMaxCols)
        fail(QStringLiteral("削除する列数 %1 が正しくありません").arg(count));
    for (auto& r : sh->rows)
        if (col < int(r.cells.size()))
            r.cells.erase(r.cells.begin() + col, r.cells.begin() + std::min<int>(col + count, int(r.cells.size())));
    book_->shiftRefs(sh, false, col, -count);
}

namespace {

// The column range of exactly one column, split out of a wider range or new.
ColRange& colAt(Sheet& sh, int col)
{
    for (size_t i = 0; i < sh.cols.size(); ++i) {
        ColRange cr = sh.cols[i];
        if (col < cr.min || col > cr.max)
            continue;
        std::vector<ColRange> pieces;
        if (cr.min < col) {
            ColRange a = cr;
            a.max = col - 1;
            pieces.push_back(a);
        }
        ColRange m = cr;
        m.min = m.max = col;
        pieces.push_back(m);
        if (cr.max > col) {
            ColRange c = cr;
            c.min = col + 1;
            pieces.push_back(c);
        }
        sh.cols.erase(sh.cols.begin() + long(i));
        sh.cols.insert(sh.cols.begin() + long(i), pieces.begin(), pieces.end());
        return sh.cols[i + (cr.min < col ? 1 : 0)];
    }
    ColRange n;
    n.min = n.max = col;
    auto fmt = sh.dom.document_element().child("sheetFormatPr");
    n.width = fmt.attribute("defaultColWidth").as_double(fmt.attribute("baseColWidth").as_double(8) + 0.43);
    auto it = sh.cols.begin();
    while (it != sh.cols.end() && it->min < col)
        ++it;
    return *sh.cols.insert(it, n);
}

}  // namespace

void TXlsx::SetColHidden(int col, bool hidden)
{
    Sheet* sh = current();
    checkCol(col);
    colAt(*sh, col).hidden = hidden;
}

void TXlsx::SetColWidth(int col, double width)
{
    Sheet* sh = current();
    checkCol(col);
    if (!(width >= 0 && width <= 255))
        fail(QStringLiteral("列幅 %1 は範囲外です").arg(width));
    ColRange& c = colAt(*sh, col);
    c.width = width;
    c.customWidth = true;
    // a spreadsheet program shows a column of no width as a hidden one
    if (width == 0)
        c.hidden = true;
}

void TXlsx::SetRowHeight(int row, double points)
{
    Sheet* sh = current();
    checkRow(row);
    if (!(points >= 0 && points <= 409))
        fail(QStringLiteral("行の高さ %1 は範囲外です").arg(points));
    Row& r = sh->row(row);
    r.height = float(points);
    r.customHeight = true;
}

void TXlsx::SetAutoFilter(const QString& range)
{
    Sheet* sh = current();
    RefArea a;
    if (!parseArea(fromQ(range), a) || !a.range || a.a.col < 0 || a.a.row < 0)
        fail(QStringLiteral("オートフィルタの範囲 %1 が正しくありません").arg(range));
    a.a.absCol = a.a.absRow = a.b.absCol = a.b.absRow = false;
    auto root = sh->dom.document_element();
    auto af = insertOrdered(root, "autoFilter");
    if (!af.attribute("ref"))
        af.append_attribute("ref");
    af.attribute("ref").set_value(areaText(a).c_str());
    a.a.absCol = a.a.absRow = a.b.absCol = a.b.absRow = true;
    const std::string formula = sheetPrefix(sh->name) + areaText(a);
    for (auto& n : book_->names)
        if (n.local == sh && n.name == "_xlnm._FilterDatabase") {
            n.formula = formula;
            return;
        }
    book_->names.push_back({"_xlnm._FilterDatabase", sh, formula, {{"hidden", "1"}}});
}

void TXlsx::SetLandscape(bool landscape)
{
    Sheet* sh = current();
    auto ps = insertOrdered(sh->dom.document_element(), "pageSetup");
    if (!ps.attribute("orientation"))
        ps.append_attribute("orientation");
    ps.attribute("orientation").set_value(landscape ? "landscape" : "portrait");
}

void TXlsx::SetFitToPage(int wide, int tall)
{
    if (wide < 0 || tall < 0)
        fail(QStringLiteral("ページ数の指定 %1 x %2 は使えません").arg(wide).arg(tall));
    Sheet* sh = current();
    auto root = sh->dom.document_element();
    auto pr = insertOrdered(root, "sheetPr");
    auto fit = pr.child("pageSetUpPr");
    if (!fit)
        fit = pr.append_child("pageSetUpPr");
    if (!fit.attribute("fitToPage"))
        fit.append_attribute("fitToPage");
    fit.attribute("fitToPage").set_value("1");
    auto ps = insertOrdered(root, "pageSetup");
    for (const char* a : {"fitToWidth", "fitToHeight", "scale"})
        ps.remove_attribute(a);
    ps.append_attribute("fitToWidth").set_value(wide);
    ps.append_attribute("fitToHeight").set_value(tall);
}

void TXlsx::SetScale(int percent)
{
    if (percent < 10 || percent > 400)
        fail(QStringLiteral("倍率 %1 % は使えません").arg(percent));
    Sheet* sh = current();
    auto root = sh->dom.document_element();
    if (auto pr = root.child("sheetPr"))
        if (auto fit = pr.child("pageSetUpPr"))
            fit.remove_attribute("fitToPage");
    auto ps = insertOrdered(root, "pageSetup");
    for (const char* a : {"fitToWidth", "fitToHeight", "scale"})
        ps.remove_attribute(a);
    ps.append_attribute("scale").set_value(percent);
}

void TXlsx::SetPaperSize(int code)
{
    if (code < 1 || code > 118)
        fail(QStringLiteral("用紙の番号 %1 は使えません").arg(code));
    Sheet* sh = current();
    auto ps = insertOrdered(sh->dom.document_element(), "pageSetup");
    if (!ps.attribute("paperSize"))
        ps.append_attribute("paperSize");
    ps.attribute("paperSize").set_value(code);
}

void TXlsx::SetMargins(double leftMm, double rightMm, double topMm, double bottomMm, double headerMm,
                       double footerMm)
{
    const double mm[] = {leftMm, rightMm, topMm, bottomMm, headerMm, footerMm};
    for (double v : mm)
        if (!(v >= 0 && v <= 500))
            fail(QStringLiteral("余白 %1 mm は範囲外です").arg(v));
    Sheet* sh = current();
    auto pm = insertOrdered(sh->dom.document_element(), "pageMargins");
    const char* const attrs[] = {"left", "right", "top", "bottom", "header", "footer"};
    for (int i = 0; i < 6; ++i) {
        if (!pm.attribute(attrs[i]))
            pm.append_attribute(attrs[i]);
        pm.attribute(attrs[i]).set_value(numberText(std::round(mm[i] / 25.4 * 1e4) / 1e4).c_str());
    }
}

void TXlsx::SetDefaultRowHeight(double points)
{
    if (!(points > 0 && points <= 409))
        fail(QStringLiteral("行の高さ %1 は範囲外です").arg(points));
    Sheet* sh = current();
    auto fp = insertOrdered(sh->dom.document_element(), "sheetFormatPr");
    for (const char* a : {"defaultRowHeight", "customHeight"})
        if (!fp.attribute(a))
            fp.append_attribute(a);
    fp.attribute("defaultRowHeight").set_value(numberText(points).c_str());
    fp.attribute("customHeight").set_value("1");
}

void TXlsx::SetDefaultFont(const QString& name, double points)
{
    current();
    if (name.trimmed().isEmpty())
        fail(QStringLiteral("フォント名が空です"));
    if (!(points >= 1 && points <= 409))
        fail(QStringLiteral("フォントサイズ %1 は範囲外です").arg(points));
    book_->styles.setDefaultFont(fromQ(name), numberText(points));
}

// ---------------------------------------------------------------- XlsCell

XlsCell::XlsCell(Book* b, Sheet* s, int c1, int r1, int c2, int r2, bool wholeRow)
    : book_(b), sheet_(s), c1_(c1), r1_(r1), c2_(c2), r2_(r2), wholeRow_(wholeRow)
{
}

namespace {

void clearCell(Sheet& sh, int c, int r)
{
    if (r < int(sh.rows.size()) && c < int(sh.rows[size_t(r)].cells.size())) {
        Cell& cl = sh.rows[size_t(r)].cells[size_t(c)];
        if (cl.kind != Kind::Absent)
            cl.kind = Kind::Blank;
    }
}

double toSerial(const QDateTime& dt)
{
    static const QDate epoch(1899, 12, 30);
    return double(epoch.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

void setNumber(Book& b, Sheet& sh, int c, int r, double v)
{
    if (!std::isfinite(v))
        fail(QStringLiteral("数値が正しくありません"));
    Cell& cl = sh.cell(c, r);
    cl.kind = Kind::Number;
    cl.num = v;
    (void)b;
}

}  // namespace

void XlsCell::PutValue(const QVariant& value)
{
    if (value.isNull() || !value.isValid()) {
        clearCell(*sheet_, c1_, r1_);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QChar:
        PutStr(value.toString());
        return;
    case QMetaType::Bool: {
        Cell& cl = sheet_->cell(c1_, r1_);
        cl.kind = Kind::Bool;
        cl.num = value.toBool() ? 1 : 0;
        return;
    }
    case QMetaType::QDate:
        PutDate(toSerial(QDateTime(value.toDate(), QTime(0, 0))));
        return;
    case QMetaType::QDateTime:
        PutDate(toSerial(value.toDateTime()));
        return;
    default:
        break;
    }
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!ok) {
        PutStr(value.toString());
        return;
    }
    if (v == 0) {
        clearCell(*sheet_, c1_, r1_);
        return;
    }
    PutDouble(v);
}

void XlsCell::PutDouble(double value)
{
    setNumber(*book_, *sheet_, c1_, r1_, value);
}

void XlsCell::PutDouble2(double value, int formatNo)
{
    if (formatNo < 0)
        fail(QStringLiteral("書式番号 %1 が正しくありません").arg(formatNo));
    Cell& cl = sheet_->cell(c1_, r1_);
    cl.style = book_->changeStyle(cl.style, "fmtid", std::to_string(formatNo));
    setNumber(*book_, *sheet_, c1_, r1_, value);
}

void XlsCell::PutStr(const QString& text)
{
    if (text.isEmpty()) {
        clearCell(*sheet_, c1_, r1_);
        return;
    }
    Cell& cl = sheet_->cell(c1_, r1_);
    const QByteArray u = text.toUtf8();
    cl.idx = book_->strings.add(std::string_view(u.constData(), size_t(u.size())));
    cl.kind = Kind::Text;
}

void XlsCell::PutDate(double dayNumber)
{
    Cell& cl = sheet_->cell(c1_, r1_);
    const auto& xfs = book_->styles.xfs.items;
    const std::string* nf = cl.style < xfs.size() ? xfs[cl.style].attr("numFmtId") : nullptr;
    if (!nf || *nf == "0")
        cl.style = book_->changeStyle(cl.style, "fmtid", "14");
    setNumber(*book_, *sheet_, c1_, r1_, dayNumber);
}

void XlsCell::PutFunc(const QString& formula, const QVariant& cached)
{
    QString text = formula.trimmed();
    if (text.startsWith(QLatin1Char('=')))
        text.remove(0, 1);
    if (text.isEmpty())
        fail(QStringLiteral("計算式が空です"));
    Formula f;
    f.text = fromQ(text);
    f.ownAnswer = true;
    if (cached.isNull() || !cached.isValid()) {
        f.cached = Kind::Absent;
    } else if (cached.typeId() == QMetaType::QString) {
        f.cached = Kind::Text;
        f.str = fromQ(cached.toString());
    } else if (cached.typeId() == QMetaType::Bool) {
        f.cached = Kind::Bool;
        f.num = cached.toBool() ? 1 : 0;
    } else if (cached.typeId() == QMetaType::QDate || cached.typeId() == QMetaType::QDateTime) {
        f.cached = Kind::Number;
        f.num = toSerial(cached.typeId() == QMetaType::QDate ? QDateTime(cached.toDate(), QTime(0, 0))
                                                              : cached.toDateTime());
    } else {
        bool ok = false;
        f.num = cached.toDouble(&ok);
        if (ok) {
            f.cached = Kind::Number;
        } else {
            f.cached = Kind::Text;
            f.str = fromQ(cached.toString());
        }
    }
    Cell& cl = sheet_->cell(c1_, r1_);
    if (cl.kind == Kind::Formula && cl.idx < sheet_->formulas.size()) {
        sheet_->formulas[cl.idx] = std::move(f);
        return;
    }
    cl.kind = Kind::Formula;
    cl.idx = uint32_t(sheet_->formulas.size());
    sheet_->formulas.push_back(std::move(f));
}

void XlsCell::PutBreak(bool pageBreak)
{
    if (pageBreak) {
        if (r1_ > 0)
            sheet_->rowBreaks.emplace(r1_, std::string());
    } else {
        sheet_->rowBreaks.erase(r1_);
    }
}

QString XlsCell::GetStr() const
{
    const detail::Cell* c = sheet_->find(c1_, r1_);
    if (!c)
        return QString();
    switch (c->kind) {
    case Kind::Text:
    case Kind::Error:
        return toQ(book_->strings.texts[c->idx]);
    case Kind::Number:
        return toQ(numberText(c->num));
    case Kind::Bool:
        return c->num != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case Kind::Formula: {
        const Formula& f = sheet_->formulas[c->idx];
        switch (f.cached) {
        case Kind::Number: return toQ(numberText(f.num));
        case Kind::Text:
        case Kind::Error: return toQ(f.str);
        case Kind::Bool: return f.num != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        default: return QString();
        }
    }
    default:
        return QString();
    }
}

double XlsCell::GetDouble() const
{
    const detail::Cell* c = sheet_->find(c1_, r1_);
    if (!c)
        return 0;
    switch (c->kind) {
    case Kind::Number:
    case Kind::Bool:
        return c->num;
    case Kind::Formula: {
        const Formula& f = sheet_->formulas[c->idx];
        if (f.cached == Kind::Number || f.cached == Kind::Bool)
            return f.num;
        return f.cached == Kind::Text ? toQ(f.str).trimmed().toDouble() : 0;
    }
    case Kind::Text:
        return toQ(book_->strings.texts[c->idx]).trimmed().toDouble();
    default:
        return 0;
    }
}

bool XlsCell::HasFormula() const
{
    const detail::Cell* c = sheet_->find(c1_, r1_);
    return c && c->kind == Kind::Formula;
}

QVariant XlsCell::GetValue() const
{
    const detail::Cell* c = sheet_->find(c1_, r1_);
    if (!c)
        return QVariant();
    Kind k = c->kind;
    double num = c->num;
    QString str;
    if (k == Kind::Formula) {
        const Formula& f = sheet_->formulas[c->idx];
        k = f.cached;
        num = f.num;
        str = toQ(f.str);
    } else if (k == Kind::Text || k == Kind::Error) {
        str = toQ(book_->strings.texts[c->idx]);
    }
    switch (k) {
    case Kind::Number: return num;
    case Kind::Bool: return num != 0;
    case Kind::Text:
    case Kind::Error: return str;
    default: return QVariant();
    }
}

void XlsCell::PutStyleOf(const XlsCell& model)
{
    if (model.book_ != book_)
        fail(QStringLiteral("別のブックのセルの書式は使えません"));
    if (wholeRow_)
        fail(QStringLiteral("行全体には書式をまとめて設定できません"));
    const detail::Cell* m = model.sheet_->find(model.c1_, model.r1_);
    const uint32_t style = m ? m->style : 0;
    for (int r = r1_; r <= r2_; ++r)
        for (int c = c1_; c <= c2_; ++c)
            sheet_->cell(c, r).style = style;
}

bool XlsCell::Exists() const
{
    return sheet_->find(c1_, r1_) != nullptr;
}

int XlsCell::GetAttrNo() const
{
    const detail::Cell* c = sheet_->find(c1_, r1_);
    uint32_t style = 0;
    if (c) {
        style = c->style;
    } else if (r1_ < int(sheet_->rows.size()) && sheet_->rows[size_t(r1_)].customFormat) {
        style = sheet_->rows[size_t(r1_)].style;
    } else {
        style = sheet_->colStyle(c1_);
    }
    const auto& xfs = book_->styles.xfs.items;
    if (style >= xfs.size())
        return 0;
    const std::string* nf = xfs[style].attr("numFmtId");
    int id = 0;
    return nf && parseCount(*nf, INT32_MAX, id) ? id : 0;
}

XlsAttr XlsCell::Attr() const
{
    if (wholeRow_) {
        const int last = r1_ < int(sheet_->rows.size()) ? int(sheet_->rows[size_t(r1_)].cells.size()) - 1 : -1;
        return XlsAttr(book_, sheet_, 0, r1_, last, r1_);
    }
    return XlsAttr(book_, sheet_, c1_, r1_, c2_, r2_);
}

XlsPicture XlsCell::Picture() const
{
    return XlsPicture(book_, sheet_, c1_, r1_);
}

// ---------------------------------------------------------------- XlsAttr

XlsAttr::XlsAttr(Book* b, Sheet* s, int c1, int r1, int c2, int r2)
    : book_(b), sheet_(s), c1_(c1), r1_(r1), c2_(c2), r2_(r2)
{
}

namespace {

void applyStyle(Book& b, Sheet& sh, int c1, int r1, int c2, int r2, const std::string& op,
                const std::string& arg)
{
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c) {
            detail::Cell& cl = sh.cell(c, r);
            cl.style = b.changeStyle(cl.style, op, arg);
        }
}

std::string colourArg(qint64 colour)
{
    return std::to_string(quint32(colour & 0xFFFFFFFF));
}

}  // namespace

void XlsAttr::PutFormat(const QString& format)
{
    // format texts saved by a Japanese spreadsheet program name their colours in Japanese
    static const std::pair<const char*, const char*> colours[] = {
        {"[赤]", "[Red]"},     {"[黒]", "[Black]"},   {"[青]", "[Blue]"}, {"[緑]", "[Green]"},
        {"[白]", "[White]"},   {"[黄]", "[Yellow]"},  {"[紫]", "[Magenta]"}, {"[水]", "[Cyan]"}};
    QString f = format;
    for (const auto& [ja, en] : colours)
        f.replace(QString::fromUtf8(ja), QLatin1String(en));
    static const QRegularExpression numbered(QStringLiteral("\\[色(\\d+)\\]"));
    f.replace(numbered, QStringLiteral("[Color\\1]"));
    applyStyle(*book_, *sheet_, c1_, r1_, c2_, r2_, "fmt", fromQ(f));
}

void XlsAttr::PutFontName(const QString& name)
{
    if (name.trimmed().isEmpty())
        fail(QStringLiteral("フォント名が空です"));
    applyStyle(*book_, *sheet_, c1_, r1_, c2_, r2_, "fontname", fromQ(name));
}

void XlsAttr::PutFontSize(double points)
{
    if (!(points >= 1 && points <= 409))
        fail(QStringLiteral("フォントサイズ %1 は範囲外です").arg(points));
    applyStyle(*book_, *sheet_, c1_, r1_, c2_, r2_, "fontsize", numberText(points));
}

void XlsAttr::PutFontColor(qint64 colour)
{
    applyStyle(*book_, *sheet_, c1_, r1_, c2_, r2_, "fontcolor", colourArg(colour));
}

void XlsAttr::PutFontStyle(int style)
{
    if (style < 0 || style > 3)
        fail(QStringLiteral("フォントスタイル %1 は使えません").arg(style));
    applyStyle(*book_, *sheet_, c1_, r1_, c2_, r2_, "fontstyle", std::to_string(style));
}

void XlsAttr::PutFontULine(int underline)
{
    applyStyle(*book_, *sheet_, c1_, r1_, c2_, r2_, "uline", underline ? "1" : "0");
}

void XlsAttr::PutIndent(int level)
{
    if (level < 0 || level > 250)
        fail(QStringLiteral("インデント %1 は範囲外です").arg(level));
    applyStyle(*book_, *sheet_, c1_, r1_, c2_, r2_, "indent", std::to_string(level));
}

void XlsAttr::PutPosHorz(int position)
{
    applyStyle(*book_, *sheet_, c1_, r1_, c2_, r2_, "horz", std::to_string(position));
}

void XlsAttr::PutPosVert(int position)
{
    applyStyle(*book_, *sheet_, c1_, r1_, c2_, r2_, "vert", std::to_string(position));
}

void XlsAttr::PutWrap(bool wrap)
{
    applyStyle(*book_, *sheet_, c1_, r1_, c2_, r2_, "wrap", wrap ? "1" : "0");
}

void XlsAttr::PutShrink(bool shrink)
{
    applyStyle(*book_, *sheet_, c1_, r1_, c2_, r2_, "shrink", shrink ? "1" : "0");
}

void XlsAttr::PutBackColor(qint64 colour)
{
    applyStyle(*book_, *sheet_, c1_, r1_, c2_, r2_, "fill", colourArg(colour));
}

void XlsAttr::PutLineTop(int style, qint64 colour)
{
    applyStyle(*book_, *sheet_, c1_, r1_, c2_, r2_, "line:top", std::to_string(style) + "," + colourArg(colour));
}

void XlsAttr::PutLineBottom(int style, qint64 colour)
{
    applyStyle(*book_, *sheet_, c1_, r1_, c2_, r2_, "line:bottom", std::to_string(style) + "," + colourArg(colour));
}

void XlsAttr::PutLineLeft(int style, qint64 colour)
{
    applyStyle(*book_, *sheet_, c1_, r1_, c2_, r2_, "line:left", std::to_string(style) + "," + colourArg(colour));
}

void XlsAttr::PutLineRight(int style, qint64 colour)
{
    applyStyle(*book_, *sheet_, c1_, r1_, c2_, r2_, "line:right", std::to_string(style) + "," + colourArg(colour));
}

namespace {

// The sheet's own drawing part, made (and tied to the sheet) when it has none.
void ensureDrawing(Sheet& sh)
{
    if (!sh.drawing) {
        sh.drawing = std::make_unique<pugi::xml_document>();
        auto root = sh.drawing->append_child("xdr:wsDr");
        root.append_attribute("xmlns:xdr").set_value(kNsXdr);
        root.append_attribute("xmlns:a").set_value(kNsA);
        std::string id;
        for (int n = 1;; ++n) {
            id = "rIdQvD" + std::to_string(n);
            bool used = false;
            for (const auto& r : sh.rels)
                used = used || r.id == id;
            if (!used)
                break;
        }
        sh.rels.push_back({id, kTypeDrawing, std::string(), false});
        sh.drawingRelId = id;
        auto sroot = sh.dom.document_element();
        const std::string rp = relPrefix(sroot);
        // a <drawing> of the template whose part was not found is taken over
        auto d = insertOrdered(sroot, "drawing");
        const std::string attr = rp + ":id";
        if (!d.attribute(attr.c_str()))
            d.append_attribute(attr.c_str());
        d.attribute(attr.c_str()).set_value(id.c_str());
    }
}

}  // namespace

// ---------------------------------------------------------------- XlsPicture

XlsShape XlsCell::Shape() const
{
    return XlsShape(book_, sheet_);
}

XlsPicture::XlsPicture(Book* b, Sheet* s, int c, int r) : book_(b), sheet_(s), col_(c), row_(r) {}

void XlsPicture::AddImage(const QString& file, const QVariant& xOffsetMm, const QVariant& yOffsetMm,
                          const QVariant& widthMm, const QVariant& heightMm)
{
    constexpr double kEmuPerMm = 36000.0;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        fail(QStringLiteral("画像ファイル %1 を開けません").arg(file));
    const QByteArray bytes = in.readAll();
    QImageReader reader(file);
    const QByteArray fmt = reader.format().toLower();
    std::string ext;
    if (fmt == "png")
        ext = "png";
    else if (fmt == "jpeg" || fmt == "jpg")
        ext = "jpeg";
    else if (fmt == "gif")
        ext = "gif";
    else if (fmt == "bmp")
        ext = "bmp";
    else
        fail(QStringLiteral("画像ファイル %1 の形式は使えません").arg(file));
    double w = widthMm.isNull() || !widthMm.isValid() ? 0 : widthMm.toDouble();
    double h = heightMm.isNull() || !heightMm.isValid() ? 0 : heightMm.toDouble();
    if (w <= 0 || h <= 0) {
        const QSize px = reader.size();
        if (!px.isValid() || px.isEmpty())
            fail(QStringLiteral("画像ファイル %1 の大きさが分かりません").arg(file));
        const double pxMm = 25.4 / 96.0;
        if (w <= 0 && h <= 0) {
            w = px.width() * pxMm;
            h = px.height() * pxMm;
        } else if (w <= 0) {
            w = h * px.width() / px.height();
        } else {
            h = w * px.height() / px.width();
        }
    }
    Book& b = *book_;
    Sheet& sh = *sheet_;
    std::string media;
    do
        media = "xl/media/image_qv" + std::to_string(++b.mediaCounter) + "." + ext;
    while (b.parts.count(media));
    b.parts[media] = std::string(bytes.constData(), size_t(bytes.size()));

    ensureDrawing(sh);
    const std::string imgId = "rIdQvImg" + std::to_string(sh.drawingRels.size() + 1);
    sh.drawingRels.push_back({imgId, kTypeImage, media, false});

    // offsets walk across columns and rows so the anchor cell stays valid
    auto fmt2 = sh.dom.document_element().child("sheetFormatPr");
    const double defRowPt = fmt2.attribute("defaultRowHeight").as_double(13.5);
    const double defColW = fmt2.attribute("defaultColWidth").as_double(fmt2.attribute("baseColWidth").as_double(8) + 0.43);
    auto colEmu = [&](int c) {
        double wch = defColW;
        for (const auto& cr : sh.cols)
            if (c >= cr.min && c <= cr.max)
                wch = cr.hidden ? 0 : (cr.width > 0 ? cr.width : defColW);
        return std::floor(wch * 7 + (wch > 0 ? 5 : 0)) * 9525.0;
    };
    auto rowEmu = [&](int r) {
        if (r < int(sh.rows.size())) {
            const Row& rw = sh.rows[size_t(r)];
            if (rw.hidden)
                return 0.0;
            if (rw.height > 0)
                return rw.height * 12700.0;
        }
        return defRowPt * 12700.0;
    };
    int col = col_, row = row_;
    double xo = std::max(0.0, xOffsetMm.toDouble()) * kEmuPerMm;
    double yo = std::max(0.0, yOffsetMm.toDouble()) * kEmuPerMm;
    while (col < kMaxCols - 1 && colEmu(col) > 0 && xo >= colEmu(col)) {
        xo -= colEmu(col);
        ++col;
    }
    while (row < kMaxRows - 1 && rowEmu(row) > 0 && yo >= rowEmu(row)) {
        yo -= rowEmu(row);
        ++row;
    }
    int shapes = 0;
    for (auto c : sh.drawing->document_element().children())
        if (c.type() == pugi::node_element)
            ++shapes;
    const std::string cx = std::to_string(std::llround(w * kEmuPerMm));
    const std::string cy = std::to_string(std::llround(h * kEmuPerMm));
    const std::string no = std::to_string(shapes + 1);
    const std::string xml =
        std::string("<xdr:oneCellAnchor xmlns:xdr=\"") + kNsXdr + "\" xmlns:a=\"" + kNsA + "\" xmlns:r=\"" + kNsR
        + "\"><xdr:from><xdr:col>" + std::to_string(col) + "</xdr:col><xdr:colOff>" + std::to_string(std::llround(xo))
        + "</xdr:colOff><xdr:row>" + std::to_string(row) + "</xdr:row><xdr:rowOff>" + std::to_string(std::llround(yo))
        + "</xdr:rowOff></xdr:from><xdr:ext cx=\"" + cx + "\" cy=\"" + cy
        + "\"/><xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"" + no + "\" name=\"Picture " + no
        + "\"/><xdr:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></xdr:cNvPicPr></xdr:nvPicPr>"
          "<xdr:blipFill><a:blip r:embed=\"" + imgId + "\"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill>"
          "<xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" + cx + "\" cy=\"" + cy
        + "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic>"
          "<xdr:clientData/></xdr:oneCellAnchor>";
    sh.drawing->document_element().append_buffer(xml.data(), xml.size());
}

// ---------------------------------------------------------------- text frames

namespace {

constexpr double kFrameEmuPerMm = 36000.0;

// Marks the frames made by AddTextFrame (their <xdr:sp>): the texts added
// later go to the last of them.
const char* const kFrameName = "QvTextFrame";

std::string emu(double mm)
{
    return std::to_string(std::llround(mm * kFrameEmuPerMm));
}

}  // namespace

void XlsShape::AddTextFrame(double xMm, double yMm, double widthMm, double heightMm)
{
    if (!std::isfinite(xMm) || !std::isfinite(yMm) || !std::isfinite(widthMm) || !std::isfinite(heightMm)
        || std::abs(xMm) > 10000 || std::abs(yMm) > 10000 || widthMm > 10000 || heightMm > 10000)
        fail(QStringLiteral("枠の位置または大きさ (%1, %2, %3, %4 mm) は範囲外です")
                 .arg(xMm)
                 .arg(yMm)
                 .arg(widthMm)
                 .arg(heightMm));
    Sheet& sh = *sheet_;
    ensureDrawing(sh);
    const bool empty = !(widthMm > 0) || !(heightMm > 0);
    const double w = empty ? 0 : widthMm;
    const double h = empty ? 0 : heightMm;
    int shapes = 0;
    for (auto c : sh.drawing->document_element().children())
        if (c.type() == pugi::node_element)
            ++shapes;
    const std::string no = std::to_string(shapes + 1);
    const std::string cx = emu(w), cy = emu(h);
    const std::string xml =
        std::string("<xdr:absoluteAnchor xmlns:xdr=\"") + kNsXdr + "\" xmlns:a=\"" + kNsA + "\"><xdr:pos x=\""
        + emu(std::max(0.0, xMm)) + "\" y=\"" + emu(std::max(0.0, yMm)) + "\"/><xdr:ext cx=\"" + cx + "\" cy=\"" + cy
        + "\"/><xdr:sp macro=\"\" textlink=\"\"><xdr:nvSpPr><xdr:cNvPr id=\"" + no + "\" name=\"TextBox " + no
        + "\" descr=\"" + (empty ? "QvEmptyFrame" : kFrameName)
        + "\"/><xdr:cNvSpPr txBox=\"1\"/></xdr:nvSpPr><xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" + cx
        + "\" cy=\"" + cy
        + "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:noFill/><a:ln><a:noFill/></a:ln>"
          "</xdr:spPr><xdr:txBody><a:bodyPr vertOverflow=\"clip\" horzOverflow=\"clip\" wrap=\"none\" lIns=\"0\" "
          "tIns=\"0\" rIns=\"0\" bIns=\"0\" rtlCol=\"0\" anchor=\"t\"><a:noAutofit/></a:bodyPr><a:lstStyle/><a:p/>"
          "</xdr:txBody></xdr:sp><xdr:clientData/></xdr:absoluteAnchor>";
    sh.drawing->document_element().append_buffer(xml.data(), xml.size());
}

void XlsShape::AddFrameText(const QString& text, const QString& fontName, double points)
{
    if (!(points >= 1 && points <= 400))
        fail(QStringLiteral("文字の大きさ %1 ポイントは使えません").arg(points));
    Sheet& sh = *sheet_;
    pugi::xml_node sp;
    if (sh.drawing) {
        auto anchor = sh.drawing->document_element().last_child();
        sp = anchor.child("xdr:sp");
    }
    const std::string descr = sp.child("xdr:nvSpPr").child("xdr:cNvPr").attribute("descr").value();
    if (descr == "QvEmptyFrame")
        return;  // a frame of no size shows nothing
    if (descr != kFrameName)
        fail(QStringLiteral("文字を書き込む枠がありません"));
    auto body = sp.child("xdr:txBody");
    const std::string font = fromQ(fontName);
    const std::string size = std::to_string(std::lround(points * 100));
    auto props = [&](pugi::xml_node rpr) {
        rpr.append_attribute("lang").set_value("ja-JP");
        rpr.append_attribute("altLang").set_value("en-US");
        rpr.append_attribute("sz").set_value(size.c_str());
        auto fill = rpr.append_child("a:solidFill").append_child("a:srgbClr");
        fill.append_attribute("val").set_value("000000");
        for (const char* face : {"a:latin", "a:ea", "a:cs"})
            rpr.append_child(face).append_attribute("typeface").set_value(font.c_str());
    };
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList pieces = t.split(QLatin1Char('\n'));
    for (int i = 0; i < pieces.size(); ++i) {
        pugi::xml_node para = body.last_child();
        if (!pieces[i].isEmpty()) {
            auto run = para.append_child("a:r");
            props(run.append_child("a:rPr"));
            auto at = run.append_child("a:t");
            at.text().set(fromQ(pieces[i]).c_str());
        }
        if (i + 1 < pieces.size()) {
            // the paragraph ends: a blank one is as high as this text
            props(para.append_child("a:endParaRPr"));
            body.append_child("a:p");
        }
    }
}

}  // namespace xlsx
