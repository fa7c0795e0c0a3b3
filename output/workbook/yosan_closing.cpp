// The closing lines of the default budget workbook, as one plan per price
// kind: each line a row below the top-level list with the marker, its label
// and its amounts of the four sides (estimate G, budget L, ordered P,
// remaining Q), the totals as formulas over the rows above with the stored
// figures cached, and the cover cells linked to the row.
#include "output/workbook/yosan_book.h"

#include "output/print/budget_closing.h"
#include "output/print/template_document.h"
#include "output/workbook/book_formulas.h"
#include "output/workbook/template_book.h"
#include "output/workbook/xls_m.h"
#include "platform/dataset/dataset.h"
#include "platform/xlsx/xlsx.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace yosanbook {

namespace {

using tplprint::FieldMoney;
using tplprint::FieldText;

constexpr int kColA = 0, kColB = 1, kColG = 6, kColL = 11, kColP = 15, kColQ = 16, kColW = 22;
using tplbook::kPlainColor;

enum class Kind {
    None,
    Value,      // the field's amount
    Plain,      // the same in the plain colour
    Text,       // the field's text
    WorkSum,    // the list rows above less the subtotal and total rows
    Sum,        // the rows above from `from` less subtotal, total and works-total rows
    Plus,       // total plus tax (and the discount after tax): Derived from rows above
    Minus,      // tax-inclusive total less tax
    Remaining,  // L-P of the row
};

struct Entry {
    Kind kind = Kind::None;
    const char *field = nullptr;
};

struct Link {
    const char *var;
    int col;
    const char *field;
};

struct Line {
    QString label;
    std::function<bool(const ds::ClientDataSet &)> when;  // none: always
    Entry g, l, p, q, w;
    std::vector<Link> links;
};

bool nonZero(const ds::ClientDataSet &h, const char *f)
{
    return !FieldMoney(h, f).isZero();
}

QString letter(int col)
{
    return xlsx::ColumnName(col);
}

// The rows from..to of the list less the subtotal and total rows (and with
// `lessWorks` the works-total rows), whose amounts the rows above them
// already hold.
QString linesSum(const QString &c, int from, int to, bool lessWorks)
{
    namespace fx = tplbook::fx;
    const QString range = fx::Range(QString(), c, from, to);
    const QString items = fx::Range(QString(), QStringLiteral("B"), from, to);
    QString f = fx::SumLessSubtotals(QString(), c, QStringLiteral("B"), from, to) +
                QStringLiteral("-SUMIF(%1,%2,%3)").arg(items, fx::kGokeiCriterion, range);
    if (lessWorks)
        f += QStringLiteral("-SUMIF(%1,\"=%2\",%3)").arg(items, tplbook::kKojiKeiText, range);
    return f;
}

class Writer {
public:
    explicit Writer(YosanBook &b) : yb_(b), job_(b.job()), h_(b.header()) {}

    int Run(const std::vector<Line> &plan)
    {
        int rows = 0;
        for (const Line &line : plan) {
            if (line.when && !line.when(h_))
                continue;
            write(line);
            written_.push_back(&line);
            ++rows;
        }
        return rows;
    }

    // Whether a line of the plan with `label` and this condition was written.
    bool Written(const Line *line) const { return std::find(written_.begin(), written_.end(), line) != written_.end(); }

    std::function<QString(const QString &c)> plus;   // "+" line
    std::function<QString(const QString &c)> minus;  // "-" line
    // Start of the summed line's range.
    std::function<int()> sumFrom;

private:
    void write(const Line &line)
    {
        xlsx::TXlsx &b = yb_.book();
        yb_.PrepareRow();
        const int row0 = job_.DSR + job_.Y;
        const int r = row0 + 1;
        b.Pos(kColA, row0).PutStr(QStringLiteral("9999999999"));
        xlsx::XlsCell label = b.Pos(kColB, row0);
        label.Attr().PutIndent(tplbook::kTotalAlign);
        label.PutStr(line.label);
        const std::pair<int, const Entry *> cells[] = {
            {kColG, &line.g}, {kColL, &line.l}, {kColP, &line.p}, {kColQ, &line.q}, {kColW, &line.w}};
        for (const auto &[col, e] : cells)
            put(col, *e, r);
        links(line, r);
        ++job_.Y;
    }

    void put(int col, const Entry &e, int r)
    {
        xlsx::XlsCell cell = yb_.At(col);
        const double cached = e.field && e.kind != Kind::Text ? FieldMoney(h_, e.field).toDouble() : 0.0;
        const QString c = letter(col);
        QString formula;
        switch (e.kind) {
        case Kind::None:
            return;
        case Kind::Value:
            cell.PutDouble(cached);
            return;
        case Kind::Plain:
            cell.Attr().PutFontColor(kPlainColor);
            cell.PutDouble(cached);
            return;
        case Kind::Text:
            cell.PutStr(FieldText(h_, e.field));
            return;
        case Kind::WorkSum:
        case Kind::Sum: {
            const int from = e.kind == Kind::Sum && sumFrom ? sumFrom() : job_.DSR + 1;
            const int to = r - 1;
            if (to < from) {
                // the first row of the sheet: no rows above to sum
                cell.PutDouble(cached);
                return;
            }
            formula = linesSum(c, from, to, e.kind == Kind::Sum);
            break;
        }
        case Kind::Plus:
            formula = plus(c);
            break;
        case Kind::Minus:
            formula = minus(c);
            break;
        case Kind::Remaining:
            formula = QStringLiteral("L%1-P%1").arg(r);
            break;
        }
        cell.Attr().PutFontColor(yb_.linkColor());
        cell.PutFunc(formula, cached);
    }

    void links(const Line &line, int r)
    {
        std::vector<tplbook::CoverLink> links;
        for (const Link &lk : line.links) {
            const QString ref = letter(lk.col) + QString::number(r);
            links.push_back({QByteArray(lk.var), [ref](const QString &prefix) { return prefix + ref; },
                             FieldMoney(h_, lk.field).toDouble()});
        }
        xlsx::TXlsx &b = yb_.book();
        tplbook::WriteCoverLinks(b, xlsx::SheetPrefix(yb_.sheetName()), links, yb_.linkColor());
        if (!links.empty())
            b.SetSheetNo(b.SheetCount() - 1);
    }

    YosanBook &yb_;
    TF_xls_m &job_;
    ds::ClientDataSet &h_;
    std::vector<const Line *> written_;
};

// The row of a closing line of the budget's table: its amounts by their
// kind (`total`: the kind of the totals' formulas), its remark in W, its
// cover links.
Line lineOf(tplprint::BudgetLine id, Kind total = Kind::None)
{
    using L = tplprint::BudgetLine;
    const tplprint::BudgetClosingLine &r = tplprint::BudgetClosingOf(id);
    Line line;
    line.label = QString::fromUtf8(r.label);
    line.when = [&r](const ds::ClientDataSet &h) { return BudgetLineShown(r, tplprint::BudgetWhen::Table, h); };
    switch (id) {
    case L::DiscountBefore:
    case L::DiscountAfter:
        line.g = {Kind::Value, r.m};
        line.w = {Kind::Text, r.remark};
        break;
    case L::Welfare:
        line.g = {Kind::Value, r.m};
        line.l = {Kind::Value, r.y};
        break;
    case L::NonTaxable:
    case L::Tax:
        line.g = {Kind::Plain, r.m};
        line.l = {Kind::Plain, r.y};
        line.p = {Kind::Plain, r.t};
        break;
    case L::WorksTotal:
    case L::Total:
    case L::TotalWithTax: {
        const Kind k = id == L::WorksTotal ? Kind::WorkSum : total;
        line.g = {k, r.m};
        line.l = {k, r.y};
        line.p = {k, r.t};
        line.q = {Kind::Remaining, r.zan};
        break;
    }
    }
    const std::pair<const char *, std::pair<int, const char *>> links[] = {
        {r.mVar, {kColG, r.m}}, {r.yVar, {kColL, r.y}}, {r.tVar, {kColP, r.t}}, {r.zanVar, {kColQ, r.zan}}};
    for (const auto &[var, at] : links)
        if (var)
            line.links.push_back({var, at.first, at.second});
    return line;
}

// Prices without tax: discount, works total, welfare, total, tax,
// non-taxable part, discount after tax, total with tax.
int withoutTax(YosanBook &yb)
{
    using L = tplprint::BudgetLine;
    const ds::ClientDataSet &h = yb.header();
    TF_xls_m &job = yb.job();
    const std::vector<Line> plan{lineOf(L::DiscountBefore), lineOf(L::WorksTotal),   lineOf(L::Welfare),
                                 lineOf(L::Total, Kind::Sum), lineOf(L::Tax),         lineOf(L::NonTaxable),
                                 lineOf(L::DiscountAfter),   lineOf(L::TotalWithTax, Kind::Plus)};

    Writer w(yb);
    // the works total and the total sum the list from its first row (the
    // top-level block is the first block of its sheet)
    job.GOKEI_S_ROW = job.DSR + 1;
    w.sumFrom = [&] { return job.GOKEI_S_ROW; };
    const Line *nonTaxableLine = &plan[5];
    const Line *discountLine = &plan[6];
    w.plus = [&](const QString &c) {
        const int e = job.DSR + job.Y;  // the row above
        const int k = (w.Written(nonTaxableLine) ? 1 : 0) + (w.Written(discountLine) ? 1 : 0);
        QString f = c + QString::number(e - k - 1) + u'+' + c + QString::number(e - k);
        if (nonZero(h, "M_AF_NEBIKI"))
            f += u'+' + c + QString::number(e);
        return f;
    };
    return w.Run(plan);
}

// Prices with tax: discount after tax, works total, welfare, total with
// tax, non-taxable part, tax, total before tax.
int withTax(YosanBook &yb)
{
    using L = tplprint::BudgetLine;
    TF_xls_m &job = yb.job();
    std::vector<Line> plan{lineOf(L::DiscountAfter),         lineOf(L::WorksTotal), lineOf(L::Welfare),
                           lineOf(L::TotalWithTax, Kind::Sum), lineOf(L::NonTaxable), lineOf(L::Tax),
                           lineOf(L::Total, Kind::Minus)};
    if (!yb.asDisplayed())
        plan[1].links.pop_back();  // the remaining works budget keeps the cover's number
    Writer w(yb);
    w.sumFrom = [&] { return job.DSR + 1; };
    const Line *nonTaxableLine = &plan[4];
    w.minus = [&](const QString &c) {
        const int e = job.DSR + job.Y;
        const int a = w.Written(nonTaxableLine) ? e - 2 : e - 1;
        return c + QString::number(a) + u'-' + c + QString::number(e);
    };
    return w.Run(plan);
}

}  // namespace

int ClosingLines(YosanBook &book)
{
    if (tplprint::BudgetTaxIncluded(book.header()))
        return withTax(book);
    return withoutTax(book);
}

}  // namespace yosanbook
