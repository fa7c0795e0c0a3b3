// The closing and final-pass layer of the document workbooks: closing
// totals over the split range of the cover and the lines' sheet, the links
// of the cover's totals, the welfare lines by field prefix, the closing plan
// as a table, and the walks of the final pass (fonts, rows found by label,
// the tax formula, the value mode).

#include "output/workbook/template_book.h"

#include "output/print/template_document.h"
#include "output/print/template_vars.h"
#include "output/workbook/book_formulas.h"
#include "output/workbook/xls_m.h"
#include "platform/dataset/dataset.h"

namespace tplbook {

// These labels are keys as well as text. LabelSum puts them into SUMIF criteria, and TotalFonts
// and FindRows compare them with the item cells, so a changed bracket or full-width space breaks
// the sums and the search.
const QString kSyokeiText = QStringLiteral("[小　　　計]");
const QString kGokeiText = QStringLiteral("[合　　　計]");
const QString kNebikiText = QStringLiteral("[値　　　引]");
const QString kKojiKeiText = QStringLiteral("[工　事　計]");
const QString kFukurihiText = QStringLiteral("[法定福利費]");
const QString kHikazeiText = QStringLiteral("[うち非課税]");
const QString kNukiText = QStringLiteral("[税抜き合計]");
const QString kTaxText = QStringLiteral("[消　費　税]");
const QString kKomiText = QStringLiteral("[税込み合計]");
const QString kKiseikyuText = QStringLiteral("[既請求金額]");
const QString kUchikinText = QStringLiteral("[内　　　金]");
const QString kSeikyuText = QStringLiteral("[御請求金額]");

// Each key is a piece of a field name: KENPO gives KENPO_RITSU, KENPO_K_RITSU, KENPO_STR and,
// behind a side's prefix, M_H_FUKURIHI_KENPO.
const char *const TemplateBook::kInsuranceKeys[6] = {"KENPO", "KAIGO", "KOSEI", "JIDO", "KOYO", "ROSAI"};

// Puts each link into every cover cell that carries its variable. The cover becomes the current
// sheet meanwhile, so the caller's sheet is noted first and restored at the end; a book without a
// cover is left as it is.
void WriteCoverLinks(xlsx::TXlsx &book, const QString &prefix, const std::vector<CoverLink> &links, qint64 color)
{
    if (links.empty())
        return;
    // The closing row's own sheet: a list sheet the template already held
    // need not be the last one nor the one added last.
    const int lines = book.SheetNo();
    const int cover = book.SheetNo2(kCover);
    if (cover < 0)
        return;
    book.SetSheetNo(cover);
    for (const CoverLink &l : links)
        for (xlsx::XlsCell &cell : book.Cells(QString::fromLatin1(l.var.constData())))
            Guarded([&] {
                cell.Attr().PutFontColor(color);
                // A link without a formula shows its cached value alone; the tax row uses this
                // when the total it would refer to stands on another sheet.
                if (l.formula)
                    cell.PutFunc(l.formula(prefix), l.cached);
                else
                    cell.PutDouble(l.cached);
            });
    // The caller is still in the middle of its closing row and goes on writing to this sheet.
    book.SetSheetNo(lines);
}

void TemplateBook::LinkCover(const std::vector<CoverLink> &links)
{
    // The prefix is empty unless the row stands on the breakdown kind of sheet, as a formula on
    // the cover needs no sheet name for its own rows. The sheet name has to be read here, before
    // the cover becomes current.
    WriteCoverLinks(book_, kind() == Sheet::Breakdown ? xlsx::SheetPrefix(book_.SheetName()) : QString(), links,
                    linkColor_);
}

// The cell reference is fixed now, while its row is the open one, because Row1 moves on with the
// next row. Only the sheet prefix is left open until the link is written.
TemplateBook::CoverLink TemplateBook::CellLink(const char *var, int kin, double cached) const
{
    const QString ref = CellRef(kin, Row1());
    return {var, [ref](const QString &p) { return p + ref; }, cached};
}

// Builds the range above the open row and lets `term` turn it into a formula. DSR is 0-based and
// formulas count from 1: with DSR 4 and Y 3 the range is rows 5 to 7. An empty result tells the
// caller to write the plain value.
QString TemplateBook::ClosingSum(const std::function<QString(const QString &prefix, int from, int to)> &term)
{
    if (!Has(komokuVar_))
        return {};  // the rows are told apart by their item names only
    // The two sheets have their own first row, page length and columns, so the cover's layout is
    // switched on for its term and the list layout back on for the second term.
    if (kind() == Sheet::Breakdown && FormatOn("DTL_ON_HYOSHI_FLG")) {
        // the block began on the cover: its rows there, then this sheet's
        HYOSHI_SET();
        // The cover counts with its whole page of lines, since the block ran over its end.
        QString f = term(xlsx::SheetPrefix(kCover), job_.DSR + 1, job_.DSR + LinesPerPage());
        UCHIWAKE_SET();
        // With Y at 0 the range would end above its own start, so the cover's term stands alone.
        if (job_.Y != 0)
            f += u'+' + term(QString(), job_.DSR + 1, job_.DSR + job_.Y);
        return f;
    }
    if (job_.Y == 0)
        return {};  // nothing above it: the value alone
    return term(QString(), job_.DSR + 1, job_.DSR + job_.Y);
}

// Adds up the amounts of the rows whose item cell equals the label. Both ranges must span the same
// rows, and the item column must exist, which ClosingSum checks before it asks for a term.
QString TemplateBook::LabelSum(const QString &prefix, int kin, int from, int to, const QString &label) const
{
    return QStringLiteral("SUMIF(%1,\"=%2\",%3)")
        .arg(fx::Range(prefix, Letters(komokuVar_), from, to), label, fx::Range(prefix, Letters(kin), from, to));
}

// Sums the whole range, then takes off the rows that repeat others. Lines of 100 and 200 with a
// subtotal of 300 sum to 600; less the SUMIF of 300 that leaves 300.
QString TemplateBook::LinesLess(const QString &prefix, int kin, int from, int to, const QStringList &less) const
{
    QString t = QStringLiteral("SUM(%1)").arg(fx::Range(prefix, Letters(kin), from, to));
    // the subtotal and total rows repeat the lines above them
    for (const QString &label : QStringList{kSyokeiText, kGokeiText} + less)
        t += u'-' + LabelSum(prefix, kin, from, to, label);
    return t;
}

// The cached number is stored with the formula as its result; with an empty formula, as ClosingSum
// may return, it becomes the cell's value.
void TemplateBook::PutClosingFormula(int var, const QString &formula, double cached)
{
    if (!Has(var))
        return;
    xlsx::XlsCell cell = At(var);
    cell.Attr().PutFontColor(linkColor_);
    if (formula.isEmpty())
        cell.PutDouble(cached);
    else
        cell.PutFunc(formula, cached);
}

// A negative colour leaves the cell's font colour as it is.
void TemplateBook::PutClosingValue(int var, double value, qint64 color)
{
    if (!Has(var))
        return;
    xlsx::XlsCell cell = At(var);
    if (color >= 0)
        cell.Attr().PutFontColor(color);
    cell.PutDouble(value);
}

// Runs the steps in the order of the list, which is also the order of the rows on the sheet. A
// condition is asked only when its step is reached.
void TemplateBook::RunClosingPlan(const std::vector<ClosingStep> &plan)
{
    for (const ClosingStep &s : plan) {
        if (s.when && !s.when())
            continue;
        // A section opens and closes its own rows, so the step's label, write and links are not
        // used.
        if (s.section) {
            s.section();
            continue;
        }
        OpenClosingRow(s.label);
        if (s.write)
            s.write();
        // The links are built after the write and before the row is closed: they refer to the open
        // row, and may need a position that this or an earlier write recorded.
        if (s.links)
            LinkCover(s.links());
        CloseClosingRow();
    }
}

// Writes one insurance as labour cost times rate times enrolment ratio, for each side. With ratio
// 100, rate 5 and labour cost 200000 the formula is 100/100*5/100*200000, which gives 10000. The
// amount cells are also collected in `refs` for the welfare total.
void TemplateBook::InsuranceLine(const ds::ClientDataSet &header, const QByteArray &key,
                                 const std::vector<WelfareSide> &sides, int specVar, int taniVar, const QString &hasu,
                                 bool nullRatioEmpty, std::vector<QString> &refs)
{
    auto money = [&](const QByteArray &field) { return tplprint::FieldMoney(header, field.constData()); };
    const QByteArray ratioField = key + "_K_RITSU";
    const bool ratioNull = tplprint::FieldIsNull(header, ratioField.constData());
    const Money ratio = money(ratioField);
    const Money rate = money(key + "_RITSU");
    // An empty text stands for a missing ratio when the caller wants it so; the formula below then
    // multiplies by 0.
    const QString ratioText = ratioNull && nullRatioEmpty ? QString() : ratio.toShortString();

    // The row opens without a label because the item name comes from the header's own field.
    OpenClosingRow(QString());
    const int r = Row1();
    if (Has(komokuVar_))
        At(komokuVar_).PutStr(tplprint::FieldText(header, (key + "_STR").constData()));
    // A full ratio of 100 is not worth a note in the specification column.
    if (Has(specVar) && ratio != Money::fromInt(100))
        At(specVar).PutStr(QStringLiteral("加入比率（") + ratioText + QStringLiteral("%）"));
    for (const WelfareSide &s : sides)
        if (Has(s.su) && !rate.isZero()) {
            xlsx::XlsCell cell = At(s.su);
            // A whole rate such as 5 takes the plain quantity format, one such as 4.95 the decimal
            // format.
            cell.Attr().PutFormat(FormatText(rate.isWhole() ? "SU_FORMAT" : "SU_DECIMAL_FORMAT"));
            cell.PutDouble(rate.toDouble());
        }
    if (Has(taniVar))
        At(taniVar).PutStr(QStringLiteral("%"));
    for (const WelfareSide &s : sides)
        if (Has(s.tanka))
            At(s.tanka).PutDouble(money(s.roumuhi).toDouble());
    std::vector<CoverLink> links;
    // Resizing keeps the strings of earlier calls, so the caller passes the same vector for each
    // insurance and the references add up.
    refs.resize(sides.size());
    for (size_t i = 0; i < sides.size(); ++i) {
        const WelfareSide &s = sides[i];
        if (!Has(s.kin))
            continue;
        const QByteArray field = QByteArray(s.prefix) + "H_FUKURIHI_" + key;
        const double amount = money(field).toDouble();
        // The formula needs both the rate cell and the labour cost cell; if either column is
        // absent, the header's amount is written instead.
        if (Has(s.su) && Has(s.tanka))
            putFormula(s.kin,
                       fx::RoundWhole(hasu, (ratioText.isEmpty() ? QStringLiteral("0") : ratioText) +
                                                QStringLiteral("/100*") + CellRef(s.su, r) + QStringLiteral("/100*") +
                                                CellRef(s.tanka, r)),
                       amount);
        else
            putNumber(s.kin, amount);
        // The list grows into a sum such as H12+H13. Rows on the cover carry its sheet name,
        // because the total that uses the list may come to stand on another sheet.
        QString &list = refs[i];
        if (!list.isEmpty())
            list += u'+';
        if (OnCover())
            list += xlsx::SheetPrefix(kCover);
        list += CellRef(s.kin, r);
        links.push_back(CellLink(("**" + field).constData(), s.kin, amount));
    }
    LinkCover(links);
    CloseClosingRow();
}

// ---- Final pass walks ----

std::optional<QString> TemplateBook::RowMarker(int row) const
{
    const QString marker = book_.Pos(0, row).GetStr();
    if (!marker.isEmpty())
        return marker;
    const auto fill = fillRows_.constFind(book_.SheetName());
    if (fill != fillRows_.constEnd() && fill->contains(row))
        return QString();
    return std::nullopt;
}

// Goes down from the first detail row to the first row that is neither marked nor filler, passing
// over the filler. The sheet and its layout must be set beforehand, since the start row comes from
// the layout.
void TemplateBook::WalkRows(const std::function<void(int row, const QString &marker)> &each)
{
    for (int row = job_.DSR;; ++row) {
        const std::optional<QString> marker = RowMarker(row);
        if (!marker)
            return;
        if (!marker->isEmpty())
            each(row, *marker);
    }
}

// Switches the column and row layout only; the current sheet has to be chosen separately.
void TemplateBook::LayoutOf(const QString &sheet)
{
    if (sheet == kCover)
        HYOSHI_SET();
    else
        UCHIWAKE_SET();
}

void TemplateBook::HeadingFonts(const std::vector<int> &vars)
{
    for (int i = 0, n = book_.SheetCount(); i < n; ++i) {
        book_.SetSheetNo(i);
        const QString sheet = book_.SheetName2(i);
        if (sheet == kCover)
            continue;  // heading rows stand on the list sheets only
        UCHIWAKE_SET();
        WalkRows([&](int row, const QString &marker) {
            if (marker == kHeadingMarker)
                Decorate("MIDASHI", vars, row);
        });
    }
}

// Rows are known by the exact text of their item cell, so a sheet whose layout has no item column
// is skipped.
void TemplateBook::TotalFonts(const QStringList &labels, const std::vector<int> &vars)
{
    for (int i = 0, n = book_.SheetCount(); i < n; ++i) {
        book_.SetSheetNo(i);
        LayoutOf(book_.SheetName2(i));
        if (!Has(komokuVar_))
            continue;
        WalkRows([&](int row, const QString &) {
            if (labels.contains(book_.Pos(Col(komokuVar_), row).GetStr()))
                Decorate("KEI", vars, row);
        });
    }
}

// Gives at most one row a sheet, the first that matches, in the order of the sheets in the book. A
// `need` of 0 or more names a column the sheet must have; a negative one asks for none.
std::vector<TemplateBook::Found> TemplateBook::FindRows(
    const std::function<bool(const QString &marker, const QString &label)> &match, int need)
{
    std::vector<Found> found;
    const bool onCover = FormatOn("DTL_ON_HYOSHI_FLG");
    for (int i = 0, n = book_.SheetCount(); i < n; ++i) {
        const QString sheet = book_.SheetName2(i);
        if (!((sheet == kCover && onCover) || sheet == kListSheet))
            continue;
        book_.SetSheetNo(i);
        LayoutOf(sheet);
        if (need >= 0 && !Has(need))
            continue;
        bool hit = false;
        WalkRows([&](int row, const QString &marker) {
            // WalkRows cannot be stopped early, so the rows after the first hit are passed over
            // here.
            if (hit)
                return;
            const QString label = Has(komokuVar_) ? book_.Pos(Col(komokuVar_), row).GetStr() : QString();
            if (match(marker, label)) {
                // Rows are kept 1-based, ready for CellRef; PutFound takes the 1 off again to
                // reach the cell.
                found.push_back({sheet, row + 1});
                hit = true;
            }
        });
    }
    return found;
}

// Leaves the layout of the found row's sheet switched on, which the column letter depends on;
// callers may rely on it for their next Has.
QString TemplateBook::FoundRef(const Found &f, int var)
{
    LayoutOf(f.sheet);
    return xlsx::SheetPrefix(f.sheet) + CellRef(var, f.row1);
}

void TemplateBook::PutFound(const Found &f, int var, const QString &formula, double cached)
{
    book_.SetSheetNo(book_.SheetNo2(f.sheet));
    LayoutOf(f.sheet);
    if (!Has(var))
        return;
    xlsx::XlsCell cell = book_.Pos(Col(var), f.row1 - 1);
    cell.Attr().PutFontColor(linkColor_);
    cell.PutFunc(formula, cached);
}

// Before tax, a base of 1000 at rate 10 gives 1000*10/100 = 100. With tax included, 1100 gives
// 1100*10/100/(1+10/100) = 100. The base is bracketed because it may be a difference, and every
// other rounding name rounds up.
QString TemplateBook::TaxFormula(const QString &hasu, const QString &base, const QString &rate, bool included)
{
    const QString call = hasu == QStringLiteral("四捨五入") ? QStringLiteral("ROUND(")
                         : hasu == QStringLiteral("切捨て") ? QStringLiteral("ROUNDDOWN(")
                                                              : QStringLiteral("ROUNDUP(");
    QString f = call + u'(' + base + QStringLiteral(")*") + rate + QStringLiteral("/100");
    if (included)
        f += QStringLiteral("/(1+") + rate + QStringLiteral("/100)");
    return f + QStringLiteral(", 0)");
}

namespace {

bool holdsNumber(const QVariant &v)
{
    const int t = v.typeId();
    return t == QMetaType::Double || t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::Bool;
}

}  // namespace

// Replaces formulas by their values and resets the font colour of the cells it converts. The
// cover's totals come from the given numbers, not from what their cells hold.
void TemplateBook::ConvertValues(const std::vector<int> &columns, const std::vector<CoverTotal> &coverTotals,
                                 bool onlyLinked, const std::vector<std::pair<QByteArray, QString>> &sheetTexts)
{
    auto convertRows = [&] {
        WalkRows([&](int row, const QString &) {
            for (const int v : columns) {
                if (!Has(v))
                    continue;
                xlsx::XlsCell cell = book_.Pos(Col(v), row);
                // an empty or text cell stays as it is; a formula becomes its
                // value even when it holds no cached result (0 then)
                const QVariant value = cell.GetValue();
                if (!holdsNumber(value) && !cell.HasFormula())
                    continue;
                if (cell.HasFormula() && value.typeId() == QMetaType::QString) {
                    // a formula showing a text (the empty unit price of a
                    // heading of quantity 1) keeps it, not a 0
                    cell.PutStr(value.toString());
                    cell.Attr().PutFontColor(kResetColor);
                    continue;
                }
                // The number goes back with the cell's own attribute number, so its format is
                // kept.
                cell.PutDouble2(cell.GetDouble(), cell.GetAttrNo());
                cell.Attr().PutFontColor(kResetColor);
            }
        });
    };
    for (int i = 0, n = book_.SheetCount(); i < n; ++i) {
        book_.SetSheetNo(i);
        const QString name = book_.SheetName2(i);
        if (name == kBreakdown)
            continue;  // the template, deleted at the end
        if (name == kCover) {
            HYOSHI_SET();
            for (const CoverTotal &t : coverTotals)
                for (xlsx::XlsCell &cell : book_.Cells(QString::fromLatin1(t.var)))
                    Guarded([&] {
                        // With `onlyLinked`, cover cells that hold no formula keep their content
                        // and colour.
                        if (onlyLinked && !cell.HasFormula())
                            return;
                        cell.PutDouble(t.value);
                        cell.Attr().PutFontColor(kResetColor);
                    });
            // The cover has detail rows to convert only when the details begin on it.
            if (FormatOn("DTL_ON_HYOSHI_FLG"))
                convertRows();
        } else {
            UCHIWAKE_SET();
            for (const auto &[var, text] : sheetTexts)
                for (xlsx::XlsCell &cell : book_.Cells(QString::fromLatin1(var)))
                    Guarded([&] {
                        cell.PutStr(text);
                        cell.Attr().PutFontColor(kResetColor);
                    });
            convertRows();
        }
    }
}

}  // namespace tplbook
