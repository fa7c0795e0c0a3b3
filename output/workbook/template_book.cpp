/*
 * Fills a user's document template with lines, moving from the cover sheet to appended copies of
 * the breakdown sheet. Prepare locates the "**" variables and must run before Fill, which calls
 * the document's three phases in order and then removes template sheets. A layout switch sets the
 * columns, letters, first row and page length together, and the row methods address the current
 * row through that layout and the job's DSR and Y. The range methods keep formula start rows
 * across the move from cover to breakdown, and the fill methods pad pages with cleared rows.
 */
#include "output/workbook/template_book.h"

#include "app/settings/main_settings.h"
#include "output/print/template_document.h"
#include "output/workbook/book_formulas.h"
#include "output/workbook/xls_m.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/filter.h"
#include "platform/text/unicode_str_utils.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>

namespace tplbook {

// Names are matched by their text, not by pointer. The profile keeps the raw pointers, so the
// strings must outlive it, as literals do. numeric, fallback and keepCover stay at their defaults;
// a document that needs them sets them on the result.
Profile DetailProfile(const std::vector<const char *> &detail, const std::vector<const char *> &lettered,
                      std::vector<const char *> linkedHeader)
{
    Profile p;
    for (const char *v : detail)
        p.detail.push_back(
            {v, std::any_of(lettered.begin(), lettered.end(), [v](const char *l) { return qstrcmp(v, l) == 0; })});
    p.linkedHeader = std::move(linkedHeader);
    return p;
}

const QString kCover = QStringLiteral("表紙");
const QString kBreakdown = QStringLiteral("内訳");
const QString kListSheet = QStringLiteral("内訳一覧");
const QString kSeparatorMarker = QStringLiteral("9999999999");
const QString kHeadingMarker = QStringLiteral("-999999999");

const QString TemplateBook::NoCoverDetailText = tplprint::NoCoverLinesText();
const QString TemplateBook::NoBreakdownDetailText =
    QStringLiteral("内訳ワークシートに内訳の項目が存在しません。\r\n\r\nテンプレートを確認してください。");

namespace {

// The workbook layer's horizontal position that stands for the plain item
// text.
constexpr int kItemAlign = 21;

constexpr int kSheetNameChars = 31;

// The day count since 30 December 1899 plus the time as a fraction of a day: 1 January 2024 at
// 12:00 gives 45292 + 0.5 = 45292.5.
double dateSerial(const QDateTime &dt)
{
    static const QDate epoch(1899, 12, 30);
    return double(epoch.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

// A header value written as it is: a text, or a date as its serial number.
void putPlain(xlsx::XlsCell cell, const QVariant &value)
{
    if (value.typeId() == QMetaType::QDateTime)
        cell.PutDouble(dateSerial(value.toDateTime()));
    else
        cell.PutStr(value.toString());
}

// The result is used as a divisor when pages are counted, so a missing field, Null, 0 or a
// negative number becomes 1.
int countOf(const ds::ClientDataSet &format, const char *field)
{
    const ds::Field *f = format.FindField(QString::fromLatin1(field));
    const int n = f && !f->IsNull() ? f->AsInteger() : 0;
    return std::max(1, n);  // a format from older data may hold 0
}

}  // namespace

// ---- Block rows ----

BlockRows::BlockRows(ds::ClientDataSet &lines, const QString &topFilter,
                     const std::function<QString(const QString &)> &childFilter, const char *parentField)
{
    // The record numbers collected below must count the unfiltered rows, so the filter goes off
    // before the walk.
    lines.SetFiltered(false);
    // The filter expressions address fields by index. The index is found by comparing field
    // addresses, so the name lookup follows the dataset's own rules; an unknown name gives -1.
    auto indexOf = [&lines](const QString &name) {
        const ds::Field *f = lines.FindField(name);
        for (int i = 0, n = lines.FieldCount(); f && i < n; ++i)
            if (&lines.FieldAt(i) == f)
                return i;
        return -1;
    };
    const int parentIndex = indexOf(QString::fromLatin1(parentField));
    if (parentIndex < 0)
        throw ds::DataSetError(QStringLiteral("Field '%1' not found").arg(QString::fromLatin1(parentField)));
    const ds::Field &parent = lines.FieldAt(parentIndex);
    // The child filter compares the parent link with one id: tried with an
    // id no line holds, standing in for the row's own parent, it takes the
    // row exactly when the filter of the row's parent takes it.
    const QString probe = QStringLiteral("\x01block\x01");
    // Both filters are parsed once and evaluated per row, so one walk serves the blocks of every
    // parent.
    const auto top = ds::FilterExpr::parse(topFilter, indexOf);
    const auto child = ds::FilterExpr::parse(childFilter(probe), indexOf);
    for (lines.First(); !lines.Eof(); lines.Next()) {
        auto value = [&lines](int i) { return lines.FieldAt(i).Value(); };
        if (top->matches(value))
            top_.push_back(lines.RecNo());
        // A row without a parent link can belong to the top block but to no child block.
        if (parent.IsNull())
            continue;
        // For a row whose parent is "7", the filter sees the probe in the parent field and the
        // row's own values elsewhere. If it matches, the row is listed under "7". Other conditions
        // of the child filter therefore still apply.
        if (child->matches([&](int i) { return i == parentIndex ? QVariant(probe) : value(i); }))
            children_[parent.AsString()].push_back(lines.RecNo());
    }
}

// A parent without lines gets a shared empty list, so callers can loop without a test. The
// reference otherwise points into this object and must not outlive it.
const std::vector<int> &BlockRows::Of(const QString &parent) const
{
    static const std::vector<int> none;
    const auto it = children_.constFind(parent);
    return it == children_.constEnd() ? none : it.value();
}

// Job, profile and format are held by reference and must outlive the book. The column lists start
// at -1 and the letters empty, so Has is false for each variable until a layout is set.
TemplateBook::TemplateBook(TF_xls_m &job, const Profile &profile, ds::ClientDataSet &format,
                           ds::ClientDataSet *xlsCol)
    : job_(job), book_(job.Xls1), profile_(profile), format_(format)
{
    const size_t n = profile.detail.size();
    coverCol_.assign(n, -1);
    breakdownCol_.assign(n, -1);
    noCol_.assign(n, -1);
    coverLetters_.assign(n, QString());
    breakdownLetters_.assign(n, QString());
    noLetters_.assign(n, QString());
    coverHeader_.assign(profile.linkedHeader.size(), Pos());
    komokuVar_ = Var("**KOMOKU");
    if (xlsCol && xlsCol->Active()) {
        const ds::Field *i = xlsCol->FindField(QStringLiteral("COL_I"));
        const ds::Field *a = xlsCol->FindField(QStringLiteral("COL_A"));
        if (i && a) {
            // The letter table belongs to the caller, so its current row is noted and restored
            // after the walk. If an index occurs twice, the later row's letters replace the
            // earlier ones.
            const int keep = xlsCol->RecNo();
            for (xlsCol->First(); !xlsCol->Eof(); xlsCol->Next())
                if (!i->IsNull())
                    xlsCol_.insert(i->AsInteger(), a->AsString());
            if (keep > 0)
                xlsCol->SetRecNo(keep);
        }
    }
}

TemplateBook::~TemplateBook() = default;

// A missing field and a Null one both read as empty, so FormatOn is false for either.
QString TemplateBook::FormatText(const char *field) const
{
    const ds::Field *f = format_.FindField(QString::fromLatin1(field));
    return f && !f->IsNull() ? f->AsString() : QString();
}

int TemplateBook::FontStyle(const ds::ClientDataSet &format, const char *boldField, const char *italicField)
{
    auto state = [&](const char *field) {
        const ds::Field *f = format.FindField(QString::fromLatin1(field));
        if (!f || f->IsNull())
            return 0;  // unset
        return f->AsString() == QStringLiteral("○") ? 1 : 2;  // set, neither
    };
    // Bold "○" with italic Null gives 1 (bold), but bold "○" with some other text in italic gives
    // 0: the second mark has to be Null for the first to count alone.
    const int b = state(boldField), i = state(italicField);
    if (b == 1 && i == 1)
        return 3;
    if (b == 1 && i == 0)
        return 1;
    if (b == 0 && i == 1)
        return 2;
    return 0;
}

// Style and underline are written even when they are off, which clears what the cell had before;
// an empty font name keeps the cell's font. The columns come from the layout in force, so it must
// match the selected sheet.
void TemplateBook::Decorate(const char *group, const std::vector<int> &vars, int row)
{
    const QByteArray g(group);
    const int style = FontStyle(format_, (g + "_B_FLG").constData(), (g + "_I_FLG").constData());
    const bool underline = FormatOn((g + "_U_FLG").constData());
    const QString name = FormatText((g + "_FONT").constData());
    for (const int v : vars) {
        if (!Has(v))
            continue;
        xlsx::XlsAttr a = book_.Pos(Col(v), row).Attr();
        a.PutFontStyle(style);
        a.PutFontULine(underline ? 1 : 0);
        if (!name.isEmpty())
            a.PutFontName(name);
    }
}

int TemplateBook::Var(const char *name) const
{
    for (size_t i = 0; i < profile_.detail.size(); ++i)
        if (qstrcmp(profile_.detail[i].name, name) == 0)
            return int(i);
    return -1;
}

const QString &TemplateBook::Letters(int var) const
{
    static const QString none;
    return var < 0 ? none : (*letters_)[size_t(var)];
}

QString TemplateBook::lettersOf(int col) const
{
    if (col < 0)
        return {};
    // a column the letter table lacks is named from its index
    const auto it = xlsCol_.constFind(col);
    return it != xlsCol_.constEnd() ? it.value() : xlsx::ColumnName(col);
}

// A missing sheet ends the run here with a message naming the template file and the sheet, before
// later steps could write to the wrong sheet.
void TemplateBook::selectSheet(const QString &name)
{
    const int i = book_.SheetNo2(name);
    if (i < 0)
        throw xlsx::XlsxError(QStringLiteral("テンプレート「%1」にシート「%2」がありません。")
                                  .arg(QFileInfo(job_.FORMAT_FILE).fileName(), name));
    book_.SetSheetNo(i);
}

// Works on the selected sheet. detailRow takes the row of the last variable found and is left
// untouched when none is found, so it stays 0, which Prepare reads as no detail row.
void TemplateBook::scanSheet(std::vector<int> &cols, int &detailRow, bool breakdown)
{
    for (size_t i = 0; i < profile_.detail.size(); ++i) {
        const DetailVar &v = profile_.detail[i];
        auto find = [&](const char *name) {
            int c = -1, r = -1;
            try {
                book_.GetVarNamePos(QString::fromLatin1(name), c, r);
            } catch (const xlsx::XlsxError &) {
                return false;
            }
            cols[i] = c;
            detailRow = r;
            return true;
        };
        cols[i] = -1;
        if (!find(v.name) && breakdown && v.fallback)
            find(v.fallback);
    }
}

// The switches are read first, then the cover and the breakdown template are scanned in turn,
// since a scan looks at the selected sheet. The letters follow last because they are derived from
// the columns found.
void TemplateBook::Prepare()
{
    TANKA_FLG = FormatOn("TANKA_FLG");
    FUNC_FLG = FormatOn("FUNC_FLG");
    kind_ = FormatOn("DTL_ON_HYOSHI_FLG") ? Sheet::Cover : Sheet::Breakdown;
    linkColor_ = settings::Current().LINK_COLOR;

    selectSheet(kCover);
    for (size_t i = 0; i < profile_.linkedHeader.size(); ++i) {
        Pos &p = coverHeader_[i];
        try {
            book_.GetVarNamePos(QString::fromLatin1(profile_.linkedHeader[i]), p.col, p.row);
        } catch (const xlsx::XlsxError &) {
            p = Pos();
        }
    }
    scanSheet(coverCol_, coverRow_, false);
    selectSheet(kBreakdown);
    scanSheet(breakdownCol_, breakdownRow_, true);
    for (size_t i = 0; i < profile_.detail.size(); ++i)
        if (profile_.detail[i].lettered) {
            coverLetters_[i] = lettersOf(coverCol_[i]);
            breakdownLetters_[i] = lettersOf(breakdownCol_[i]);
        }

    // Stops before anything is written: lines would have nowhere to go.
    if (std::all_of(breakdownCol_.begin(), breakdownCol_.end(), [](int c) { return c < 0; }))
        throw xlsx::XlsxError(NoBreakdownDetailText);
    // Detail variables may be absent from the cover as long as the lines begin on a breakdown
    // sheet.
    if (kind_ == Sheet::Cover && coverRow_ == 0)
        throw xlsx::XlsxError(NoCoverDetailText);
}

void TemplateBook::Fill()
{
    currentSheet_ = kCover;
    selectSheet(kCover);
    // When the lines begin on a breakdown sheet, no layout is in force yet: columns read as -1
    // until a phase calls UCHIWAKE_SET.
    if (kind_ == Sheet::Cover)
        HYOSHI_SET();

    CoverBlock();
    Blocks();
    FinalPass();

    // Sheets are deleted after FinalPass, because deletion shifts the sheet indexes that
    // RememberRow stored.
    if (!profile_.keepCover && FormatText("HIDE_CHILD_PRINT_FLG") == QStringLiteral("●"))
        book_.DelSheet(book_.SheetNo2(kCover));
    // A workbook needs at least one sheet, so the breakdown template stays if it is the last one.
    // Its index is looked up afresh, as deleting the cover may have moved it.
    if (book_.SheetCount() >= 2) {
        const int t = book_.SheetNo2(kBreakdown);
        if (t >= 0)
            book_.DelSheet(t);
    }
}

// These values have to change together, or rows and letters of one sheet would be used on the
// other. Y and the selected sheet are left alone: a caller that really changes sheets resets Y
// itself, while RangeSum relies on Y surviving a switch there and back.
void TemplateBook::setColumns(Sheet kind)
{
    kind_ = kind;
    const bool cover = kind == Sheet::Cover;
    linesPerPage_ = cover ? CoverLinesPerPage() : BreakdownLinesPerPage();
    job_.DSR = cover ? coverRow_ : breakdownRow_;
    col_ = cover ? &coverCol_ : &breakdownCol_;
    letters_ = cover ? &coverLetters_ : &breakdownLetters_;
}

void TemplateBook::HYOSHI_SET()
{
    setColumns(Sheet::Cover);
}

void TemplateBook::UCHIWAKE_SET()
{
    setColumns(Sheet::Breakdown);
}

int TemplateBook::CoverLinesPerPage() const
{
    return countOf(format_, "RECORD_SU1");
}

int TemplateBook::BreakdownLinesPerPage() const
{
    return countOf(format_, "RECORD_SU2");
}

// Looks at the stored columns of the named sheet, whichever layout is in force. Breakdown sheets
// share one column list because they are copies of one template.
int TemplateBook::ColOn(const QString &sheetName, int var) const
{
    if (var < 0)
        return -1;
    return sheetName == kCover ? coverCol_[size_t(var)] : breakdownCol_[size_t(var)];
}

int TemplateBook::DetailRowOn(const QString &sheetName) const
{
    return sheetName == kCover ? coverRow_ : breakdownRow_;
}

// With number and item name switched on and the specification off, "1", "基礎" and "A" give "1基礎".
// Line breaks and tabs are taken out before the cut, so they use up none of the 31 characters.
QString HeadingSheetName(const QString &no, const QString &itemName, const QString &spec)
{
    const TMainSettings &s = settings::Current();
    const QString on = QStringLiteral("True");
    QString name;
    if (s.SHEET_NAME_NO == on)
        name += no;
    if (s.SHEET_NAME_KOMOKU == on)
        name += itemName;
    if (s.SHEET_NAME_KIKAKU == on)
        name += spec;
    name.remove(QStringLiteral("\r\n"));
    name.remove(u'\t');
    if (UnicodeStrUtils::CountChars(name) > kSheetNameChars)
        name = UnicodeStrUtils::CutToChars(name, kSheetNameChars);
    return name;
}

// The copy goes to the end, which keeps the indexes of the template and of earlier sheets valid.
// Without reuse, a second block named "A" gets a default name, since two sheets cannot share one.
bool AddBlockSheet(xlsx::TXlsx &book, int templateIndex, const QString &name, bool reuse)
{
    int found = -1;
    if (!name.isEmpty())
        for (int i = 0, n = book.SheetCount(); i < n; ++i)
            if (book.SheetName2(i) == name) {
                found = i;
                break;
            }
    if (reuse && found >= 0) {
        book.SetSheetNo(found);
        return false;
    }
    const int at = book.SheetCount();
    if (name.isEmpty() || found >= 0) {
        book.CopySheet(templateIndex, at, QVariant());
    } else {
        try {
            book.CopySheet(templateIndex, at, name);
        } catch (const xlsx::XlsxError &) {
            // a name a spreadsheet program refuses: the default name
            book.CopySheet(templateIndex, at, QVariant());
        }
    }
    book.SetSheetNo(book.SheetCount() - 1);
    return true;
}

// Adds and labels the sheet but sets neither the layout nor Y; CoverOverflow shows the full
// sequence of UCHIWAKE_SET, this call and Y = 0.
void TemplateBook::UCHIWAKE_SHEET_ADD()
{
    const int templateIndex = book_.SheetNo2(kBreakdown);
    sheetAdded_ = true;
    const bool continuous = FormatOn("DTL_NOT_KAIPAGE_FLG");

    QString name;
    // The top-level block goes to the list sheet, and on a continuous list so do the blocks of the
    // headings. The label is not set on this path, so a continuous list writes an empty
    // "**MIDASHI".
    if (!heading.present || continuous) {
        name = kListSheet;
    } else {
        headingLabel_ = heading.label;
        name = HeadingSheetName(heading.no, heading.name, heading.spec);
    }

    if (!AddBlockSheet(book_, templateIndex, name, continuous)) {
        // the list sheet goes on below the rows of the earlier blocks (or
        // is the template's own): the lines' references name it
        sheetAdded_ = false;
        currentSheet_ = book_.SheetName();
    } else {
        // The name is read back from the book because the copy may have received a default name,
        // and formulas and fill rows refer to the sheet by its real name.
        currentSheet_ = book_.SheetName();
        Guarded([&] { book_.Cell(QStringLiteral("**MIDASHI")).PutStr(headingLabel_); });
    }

    // This is the mark by which Fill deletes the cover. Links to the cover would then lose their
    // target, so plain values are written instead.
    const bool plain = FormatText("HIDE_CHILD_PRINT_FLG") == QStringLiteral("●");
    for (const HeaderValue &h : SheetHeader()) {
        const QString var = QString::fromLatin1(h.var);
        Pos at;
        for (size_t i = 0; i < profile_.linkedHeader.size(); ++i)
            if (qstrcmp(profile_.linkedHeader[i], h.var) == 0)
                at = coverHeader_[i];
        if (!plain && at.col >= 0 && at.row >= 0) {
            // Lookup, colour and formula share one guard: if the variable is absent from this
            // sheet, the whole write is dropped and the next header value follows.
            Guarded([&] {
                xlsx::XlsCell cell = book_.Cell(var);
                cell.Attr().PutFontColor(linkColor_);
                // an empty cover cell (no company name, no date yet) shows
                // as empty, not as 0 or the day 0 of a date format
                const QString ref = xlsx::SheetPrefix(kCover) + xlsx::CellName(at.col, at.row);
                cell.PutFunc(QStringLiteral("IF(%1=\"\",\"\",%1)").arg(ref), h.value);
            });
        } else if (!(h.skipPlainWhenNull && h.value.isNull())) {
            Guarded([&] { putPlain(book_.Cell(var), h.value); });
        }
    }
}

// DSR is the 0-based first detail row and Y the lines already passed: DSR 9 and Y 2 give row 11
// here and row 12 in Row1, the number used in formulas.
int TemplateBook::Row0() const
{
    return job_.DSR + job_.Y;
}

int TemplateBook::Row1() const
{
    return job_.DSR + job_.Y + 1;
}

xlsx::XlsCell TemplateBook::At(int var)
{
    return book_.Pos(Col(var), Row0());
}

xlsx::XlsCell TemplateBook::Marker()
{
    return book_.Pos(0, Row0());
}

void TemplateBook::DETAIL_ROW_ADD()
{
    if (kind_ == Sheet::Cover)
        return;  // the cover's rows stand ready in the template
    // The first line uses the template's own row; later rows are copied from it. By then that row
    // holds the first line's data, so the clearing below is needed. With 20 lines per page, the
    // rows at Y 20 and Y 40 get a page break.
    if (job_.Y != 0) {
        book_.RowCopy(job_.DSR, Row0());
        if (job_.Y % linesPerPage_ == 0)
            book_.Cell(QString::number(Row1())).PutBreak(true);
    }
    DETAIL_ROW_CLEAR();
}

// Besides the values, the item's position is reset, because the copied first row may have been a
// total with a centred label. Numeric columns get 0, the others become empty.
void TemplateBook::DETAIL_ROW_CLEAR()
{
    const int row = Row0();
    const int komoku = Col(komokuVar_);
    if (komoku >= 0)
        book_.Pos(komoku, row).Attr().PutPosHorz(kItemAlign);
    for (size_t i = 0; i < col_->size(); ++i)
        if (const int c = (*col_)[i]; c >= 0)
            book_.Pos(c, row).PutValue(profile_.detail[i].numeric ? QVariant(0.0) : QVariant());
}

// The test is for equality, so it has to run before each row while Y grows by one. With 10 cover
// lines, Y 0 to 9 stay on the cover and Y 10 moves on. Once on a breakdown sheet it does nothing.
bool TemplateBook::CoverOverflow()
{
    if (kind_ != Sheet::Cover || job_.Y != linesPerPage_)
        return false;
    UCHIWAKE_SET();
    UCHIWAKE_SHEET_ADD();
    job_.Y = 0;
    return true;
}

// The column must exist: unlike putText and putFormatted, this and putNumber do not test Has
// themselves.
void TemplateBook::putFormula(int var, const QString &formula, const QVariant &cached)
{
    xlsx::XlsCell cell = At(var);
    cell.Attr().PutFontColor(linkColor_);
    cell.PutFunc(formula, cached);
}

// The colour is reset explicitly because a row copied from the first line can carry that line's
// link colour.
void TemplateBook::putNumber(int var, const QVariant &value)
{
    xlsx::XlsCell cell = At(var);
    cell.Attr().PutFontColor(kResetColor);
    if (value.isNull())
        cell.PutValue(QVariant());
    else
        cell.PutDouble(value.toDouble());
}

void TemplateBook::putText(int var, const ds::Field *field)
{
    if (Has(var))
        At(var).PutStr(field && !field->IsNull() ? field->AsString() : QString());
}

// A value of 12 takes the whole-number format and 12.5 the fractional one. For Null the cell keeps
// what the row clearing left in it.
void TemplateBook::putFormatted(int var, const ds::Field *field, const char *whole, const char *fraction)
{
    if (!Has(var) || !field || field->IsNull())
        return;
    const Money v = field->AsMoney();
    xlsx::XlsCell cell = At(var);
    cell.Attr().PutFormat(FormatText(v.isWhole() ? whole : fraction));
    cell.PutDouble(v.toDouble());
}

// The number is written with the field's own type, the name as text. The position is set for total
// rows alone; other rows rely on the one they already have.
void TemplateBook::putItem(int noVar, int itemVar, const ds::Field *no, const ds::Field *name, bool totalRow)
{
    if (Has(noVar) && no && !no->IsNull())
        At(noVar).PutValue(no->Value());
    if (Has(itemVar)) {
        if (totalRow)
            At(itemVar).Attr().PutPosHorz(kTotalAlign);
        putText(itemVar, name);
    }
}

// The sheet is kept as an index, which stays valid while sheets are merely appended and until Fill
// deletes some.
void TemplateBook::RememberRow(const QString &linkId)
{
    if (!rowOf_.contains(linkId))
        rowOf_.insert(linkId, {book_.SheetNo(), Row0()});
}

// The pointer leads into the hash, so use it before the next RememberRow, which may move the
// entries.
const TemplateBook::RowAt *TemplateBook::RowOf(const QString &linkId) const
{
    const auto it = rowOf_.constFind(linkId);
    return it == rowOf_.constEnd() ? nullptr : &it.value();
}

// Takes the current row as it stands, so the layout and Y must already be those of the first line.
// The starts are 1-based, as formulas need them.
void TemplateBook::StartRanges()
{
    job_.SYOKEI_S_ROW = job_.GOKEI_S_ROW = sectionRow_ = levelRow_ = Row1();
    syokeiSheet_ = gokeiSheet_ = sectionSheet_ = levelSheet_ = kind_;
}

bool TemplateBook::LineOverflow()
{
    // Taken before CoverOverflow, which replaces DSR and the page length with the breakdown's.
    // With DSR 9 and 10 lines the cover's last row is 19: a start at 20 moves to the new sheet,
    // one at 15 stays and keeps its cover part.
    const int coverEnd = job_.DSR + linesPerPage_;
    if (!CoverOverflow())
        return false;
    auto move = [&](int &row, Sheet &sheet) {
        if (row > coverEnd) {
            row = job_.DSR + 1;
            sheet = Sheet::Breakdown;
        }
    };
    move(job_.SYOKEI_S_ROW, syokeiSheet_);
    move(sectionRow_, sectionSheet_);
    move(levelRow_, levelSheet_);
    return true;
}

// Call it before Y is raised, since the new start is the row after the current one. On the last
// cover line, Y 9 of 10, the next row lies past the cover, so the start is marked as Breakdown and
// LineOverflow later gives it the real row. If both flags are set, the subtotal wins.
void TemplateBook::RestartRanges(bool subtotal, bool totalOrExpense)
{
    const Sheet next = OnCover() && CoverLinesPerPage() <= job_.Y + 1 ? Sheet::Breakdown : kind_;
    const int r = Row1() + 1;
    if (subtotal) {
        job_.SYOKEI_S_ROW = sectionRow_ = r;
        syokeiSheet_ = sectionSheet_ = next;
    } else if (totalOrExpense) {
        sectionRow_ = levelRow_ = r;
        sectionSheet_ = levelSheet_ = next;
    }
}

QString TemplateBook::RangeSum(int kin, int start, Sheet startSheet, bool lessSubtotals)
{
    // the letters in force when each part is built: the cover's, then this sheet's
    auto part = [&](const QString &prefix, int from, int to) {
        return lessSubtotals ? fx::SumLessSubtotals(prefix, Letters(kin), Letters(komokuVar_), from, to)
                             : fx::Sum(prefix, Letters(kin), from, to);
    };
    // The range began on the cover and the lines now stand on a breakdown sheet. The layout is
    // switched to the cover and back so that each part uses its own letters and rows. Start 12 on
    // a cover with DSR 9 and 10 lines, then a breakdown with DSR 4 and Y 3, gives cover rows 12 to
    // 19 plus rows 5 to 7.
    if (startSheet != kind_) {
        HYOSHI_SET();
        QString f = part(xlsx::SheetPrefix(kCover), start, job_.DSR + linesPerPage_);
        UCHIWAKE_SET();
        if (job_.Y != 0)
            f += u'+' + part(QString(), job_.DSR + 1, Row0());
        return f;
    }
    // Row0 read as a 1-based number is the row above the current one, so the sum leaves out the
    // cell that will hold it. A start below that row means an empty range.
    if (Row0() >= start)
        return part(QString(), start, Row0());
    return {};
}

// The overflow check comes first because it can change the sheet and Y that the new row depends
// on. The amounts are written between this call and CloseClosingRow, while Y still points at the
// row. An empty but non-null label is still written and positioned.
void TemplateBook::OpenClosingRow(const QString &label)
{
    CoverOverflow();
    DETAIL_ROW_ADD();
    Marker().PutStr(kSeparatorMarker);
    const int komoku = Col(komokuVar_);
    if (!label.isNull() && komoku >= 0) {
        xlsx::XlsCell cell = book_.Pos(komoku, Row0());
        cell.Attr().PutPosHorz(kTotalAlign);
        cell.PutStr(label);
    }
}

void TemplateBook::CloseClosingRow()
{
    ++blockRows_;
    ++job_.Y;
}

// The row looks blank but keeps its marker in column 0, so the walks do not take it for the end of
// the rows.
void TemplateBook::BlankClosingRow()
{
    OpenClosingRow(QString());
    CloseClosingRow();
}

// The flag has three cases: "○" pads the continuous list after the top block, an empty flag pads
// the sheet of a block, and other text pads nothing.
void TemplateBook::FillBlockEnd(bool topLevel)
{
    const QString notKaipage = FormatText("DTL_NOT_KAIPAGE_FLG");
    if (topLevel && notKaipage == QStringLiteral("○") && kind_ == Sheet::Breakdown) {
        const int perPage = BreakdownLinesPerPage();
        // With 20 lines per page and Y 13, six rows are added and Y becomes 19, leaving one row
        // for the separator. A page that is exactly full gets none.
        const int r = job_.Y % perPage;
        if (r > 0)
            for (int n = perPage - r - 1; n > 0; --n)
                FillRow();
    }
    if (notKaipage.isEmpty() && kind_ == Sheet::Breakdown) {
        int c = blockRows_;
        if (FormatOn("DTL_ON_HYOSHI_FLG") && currentSheet_ == kListSheet)
            c -= CoverLinesPerPage();  // the rows that went to the cover
        const int perPage = linesPerPage_;
        // With 20 per page, 13 rows get 7 more, 45 get 15 to reach 60, and 40 get none. A count of
        // 0 is filled to a whole page.
        const int n = perPage > c ? perPage - c : (c % perPage == 0 ? 0 : perPage - c % perPage);
        for (int i = 0; i < n; ++i)
            FillRow();
    }
}

void TemplateBook::FillListEnd()
{
    if (currentSheet_ == kCover || !FormatOn("DTL_NOT_KAIPAGE_FLG") || kind_ != Sheet::Breakdown)
        return;
    // Here the page is filled completely, as no separator follows: Y 33 at 20 per page gets 7 rows
    // and ends at 40.
    const int perPage = BreakdownLinesPerPage();
    const int r = job_.Y % perPage;
    if (r > 0)
        for (int n = perPage - r; n > 0; --n)
            FillRow();
}

// Adds no page break and does not count in blockRows_, unlike a closing row.
void TemplateBook::FillRow()
{
    if (job_.Y != 0) {
        book_.RowCopy(job_.DSR, Row0());
        // the copy took the first line's key: a fill row has none
        Marker().PutValue(QVariant());
    }
    DETAIL_ROW_CLEAR();
    // The row is noted under its sheet's name because its empty column 0 would otherwise read as
    // the end of the written rows.
    fillRows_[book_.SheetName()].insert(Row0());
    ++job_.Y;
}

}  // namespace tplbook
