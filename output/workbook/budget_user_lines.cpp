// The lines, closing lines and final passes of the budget workbook in the
// user's template (budget_user_book.h): the line rows of the estimate,
// budget and ordered sides with their formulas, the closing plan by price
// kind on the shared closing layer, and the styling, tax and value passes
// through the shared final-pass walks.

#include "output/workbook/budget_user_book.h"

#include "output/print/budget_closing.h"

#include "data/modules/dm_db_lookup.h"
#include "editors/purchasing/yosan_model.h"
#include "output/print/budget_print.h"
#include "output/print/template_document.h"
#include "output/workbook/book_formulas.h"
#include "output/workbook/xls_m.h"
#include "platform/dataset/dataset.h"

#include <QHash>

#include <functional>

namespace tplbook {

using namespace fx;

namespace {

const Money kOne = Money::fromInt(1);

// The whole or the decimal number format of a value.
const char *quantityFormat(const Money &v)
{
    return v.isWhole() ? "SU_FORMAT" : "SU_DECIMAL_FORMAT";
}
const char *priceFormat(const Money &v)
{
    return v.isWhole() ? "TANKA_FORMAT" : "TANKA_DECIMAL_FORMAT";
}

QString supplierCode(const QString &id)
{
    if (id.isEmpty() || !DM_db_lookup || !DM_db_lookup->CDS_T_HATTYUSAKI ||
        !DM_db_lookup->CDS_T_HATTYUSAKI->Active())
        return {};
    const QVariant v =
        DM_db_lookup->CDS_T_HATTYUSAKI->Lookup(QStringLiteral("HATTYUSAKI_ID"), id, QStringLiteral("HATTYUSAKI_CD"));
    return v.isNull() ? QString() : v.toString();
}

}  // namespace

struct BudgetBook::LineState {
    // The estimate amount cell of the last ordinary or subtotal line, the
    // sheet it stands on (-1: none yet) and whether that is the cover.
    QString prevRef;
    int prevSheet = -1;
    bool prevOnCover = false;
    QString keiHasu;
    // Supplier codes by id, looked up once each.
    QHash<QString, QString> codes;
    // The row of the total with tax of the tax-inclusive order, as written.
    int komiSheet = -1;
    int komiRow = 0;  // 1-based
    bool komiOnCover = false;

    const QString &code(const QString &id)
    {
        auto it = codes.find(id);
        if (it == codes.end())
            it = codes.insert(id, supplierCode(id));
        return it.value();
    }
};

void BudgetBook::LineStateDeleter::operator()(LineState *p) const
{
    delete p;
}

void BudgetBook::InitLines()
{
    lines_.reset(new LineState);
    lines_->keiHasu = tplprint::FieldText(header(), "KEI_HASU");
}

void BudgetBook::BlockLines(tree::NodeId first)
{
    for (tree::NodeId n = first; n != tree::NoNode; n = model_.VST().NextSibling(n)) {
        LineOverflow();
        DETAIL_ROW_ADD();
        if (kind() == Sheet::Breakdown)
            UCHIWAKE_SET();
        LineRow(n);
        ++blockRows_;
        ++job_.Y;
    }
}

// ---- Line rows ----

void BudgetBook::LineRow(tree::NodeId node)
{
    const tree::Tree<TJikkoTreeData> &t = model_.VST();
    const TJikkoTreeData d = tplprint::BudgetBlockLine(model_, node);
    LineState &s = *lines_;
    const bool children = t.HasChildren(node);
    const bool expense = !d.R_KEIHI_RITSU.isZero();
    const bool subtotal = !expense && d.R_KUBUN_FLG == QStringLiteral("小計");
    const bool total = !expense && d.R_KUBUN_FLG == QStringLiteral("合計");
    const bool percent = IsPercent(d.R_TANI);
    const int r = Row1();

    Marker().PutStr(d.R_M_LINK_ID);
    RememberRow(d.R_M_LINK_ID);

    auto text = [&](int v, const QString &value) {
        if (Has(v))
            At(v).PutStr(value);
    };
    auto quantity = [&](int v, const Money &value) {
        if (!Has(v) || value.isZero())
            return;
        xlsx::XlsCell cell = At(v);
        cell.Attr().PutFormat(FormatText(quantityFormat(value)));
        cell.PutDouble(value.toDouble());
    };
    // A split range: from `start` on `startSheet` to the row above this one,
    // the cover's part and this sheet's when it began on the cover; `term`
    // builds one sheet's part of the columns `need`. Empty when no row lies
    // in it, or a column is missing on a sheet it spans.
    auto split = [&](int start, Sheet startSheet, std::initializer_list<int> need,
                     const std::function<QString(const QString &, int, int)> &term) -> QString {
        for (const int v : need)
            if (!Has(v) || (startSheet != kind() && ColOn(kCover, v) < 0))
                return {};
        if (startSheet != kind()) {
            HYOSHI_SET();
            QString f = term(xlsx::SheetPrefix(kCover), start, job_.DSR + LinesPerPage());
            UCHIWAKE_SET();
            if (job_.Y != 0)
                f += u'+' + term(QString(), job_.DSR + 1, Row0());
            return f;
        }
        if (Row0() >= start)
            return term(QString(), start, Row0());
        return {};
    };
    auto setPrevious = [&] {
        if (!Has(vMKingaku))
            return;
        s.prevRef = CellRef(vMKingaku, r);
        s.prevSheet = book_.SheetNo();
        s.prevOnCover = OnCover();
    };

    if (Has(vNo) && !d.R_KOMOKU_NO.isEmpty())
        At(vNo).PutValue(d.R_KOMOKU_NO);
    if (Has(vKomoku)) {
        if (d.R_KUBUN_FLG == QStringLiteral("小計") || d.R_KUBUN_FLG == QStringLiteral("合計"))
            At(vKomoku).Attr().PutPosHorz(kTotalAlign);
        At(vKomoku).PutStr(d.R_KOMOKU_NAME);
    }
    text(vKikaku, d.R_SHIYO);
    quantity(vMSu, d.R_M_SU);
    quantity(vYSu, d.R_Y_SU);
    text(vTani, d.R_TANI);

    // Unit prices: a leaf's own, a heading's from its amount and quantity.
    for (const bool budget : {false, true}) {
        const int tanka = budget ? vYTanka : vMTanka;
        const int suVar = budget ? vYSu : vMSu;
        const int kin = budget ? vYKingaku : vMKingaku;
        const Money &su = budget ? d.R_Y_SU : d.R_M_SU;
        const Money &price = budget ? d.R_Y_TANKA : d.R_M_TANKA;
        if (!Has(tanka))
            continue;
        At(tanka).Attr().PutFormat(FormatText(priceFormat(price)));
        if (!children) {
            if ((su != kOne || TANKA_FLG) && !price.isZero())
                putNumber(tanka, price.toDouble());
        } else if (Has(suVar) && Has(kin)) {
            const QString q = CellRef(suVar, r);
            QString body = CellRef(kin, r) + u'/' + q;
            if (percent)
                body += QStringLiteral("*100");
            // a quantity of 0 or 1 shows no unit price: the cached answer
            // is the empty text the formula gives
            const QVariant cached = su.isZero() || su == kOne ? QVariant(QString()) : QVariant(price.toDouble());
            putFormula(tanka,
                       QStringLiteral("IF(AND(%1<>0,%1<>1),%2,\"\")")
                           .arg(q, RoundDigits(s.keiHasu, body, d.R_TANKA_MARUME)),
                       cached);
        }
    }

    quantity(vTSu, d.R_T_SU);
    text(vTTani, d.R_T_TANI);
    if (Has(vTTanka) && !d.R_T_TANKA.isZero()) {
        xlsx::XlsCell cell = At(vTTanka);
        cell.Attr().PutFormat(FormatText(priceFormat(d.R_T_TANKA)));
        cell.Attr().PutFontColor(kResetColor);
        cell.PutDouble(d.R_T_TANKA.toDouble());
    }

    // Amounts of one side as quantity times unit price, or the value.
    auto product = [&](int kin, int suVar, int tanka, const Money &su, const Money &value, bool scaled) {
        if (!Has(kin))
            return;
        if (!Has(suVar) || !Has(tanka) || children || (!TANKA_FLG && su == kOne)) {
            putNumber(kin, value.toDouble());
            return;
        }
        QString body = CellRef(suVar, r) + u'*' + CellRef(tanka, r);
        if (scaled && percent)
            body += QStringLiteral("/100");
        putFormula(kin, RoundWhole(s.keiHasu, body), value.toDouble());
    };

    if (expense) {
        const QString &kubun = d.R_KUBUN_FLG;
        const QString rate = d.R_KEIHI_RITSU.toShortString();
        const Money &unit = d.R_KEIHI_MARUME;
        if (Has(vMKingaku)) {
            QString body;
            bool write = true;
            if (kubun == QStringLiteral("経費(直前)")) {
                // the previous amount on this sheet, or on the cover while
                // it stays in the book; any other sheet: the stored value
                if (!s.prevRef.isEmpty()) {
                    if (s.prevSheet == book_.SheetNo())
                        body = s.prevRef;
                    else if (s.prevOnCover && FormatText("HIDE_CHILD_PRINT_FLG") != QStringLiteral("●"))
                        body = xlsx::SheetPrefix(kCover) + s.prevRef;
                    if (!body.isEmpty())
                        body += u'*' + rate + QStringLiteral("/100");
                }
            } else if (!d.R_M_KEI.isZero()) {
                const bool level = kubun == QStringLiteral("経費(階層)");
                const QString sum =
                    split(level ? levelRow_ : sectionRow_, level ? levelSheet_ : sectionSheet_, {vMKingaku, vKomoku},
                          [&](const QString &p, int from, int to) {
                              return SumLessSubtotals(p, Letters(vMKingaku), Letters(vKomoku), from, to);
                          });
                if (!sum.isEmpty())
                    body = u'(' + sum + QStringLiteral(")*") + rate + QStringLiteral("/100");
            } else {
                write = false;
            }
            if (write) {
                if (body.isEmpty())
                    putNumber(vMKingaku, d.R_M_KEI.toDouble());
                else
                    putFormula(vMKingaku, RoundUnit(d.R_KEIHI_HASU_SYORI, body, unit),
                               d.R_M_KEI.toDouble());
            }
        }
        if (Has(vYKingaku) && !d.R_Y_KEI.isZero()) {
            if (!Has(vMKingaku))
                putNumber(vYKingaku, d.R_Y_KEI.toDouble());
            else
                putFormula(vYKingaku,
                           RoundWhole(d.R_KEIHI_HASU_SYORI, CellRef(vMKingaku, r) + u'*' +
                                                                d.R_KEIHI_RIEKI_RITSU.toShortString() +
                                                                QStringLiteral("/100")),
                           d.R_Y_KEI.toDouble());
        }
        product(vTKingaku, vTSu, vTTanka, d.R_T_SU, d.R_T_KEI, false);
    } else if (subtotal || total) {
        const struct {
            int kin;
            const Money &value;
        } sides[] = {{vMKingaku, d.R_M_SYOKEI}, {vYKingaku, d.R_Y_SYOKEI}, {vTKingaku, d.R_T_SYOKEI}};
        for (const auto &side : sides) {
            if (!Has(side.kin))
                continue;
            QString formula;
            if (subtotal) {
                formula = split(job_.SYOKEI_S_ROW, syokeiSheet_, {side.kin}, [&](const QString &p, int from, int to) {
                    return Sum(p, Letters(side.kin), from, to);
                });
            } else {
                // the rows since the block's start without the subtotal and
                // total rows, which repeat them; begun on the cover: both parts
                formula = split(job_.GOKEI_S_ROW, gokeiSheet_, {side.kin, vKomoku},
                                [&](const QString &p, int from, int to) {
                    return LinesLess(p, side.kin, from, to, {});
                });
            }
            if (formula.isEmpty())
                putNumber(side.kin, side.value.toDouble());
            else
                putFormula(side.kin, formula, side.value.toDouble());
        }
        if (subtotal)
            setPrevious();
    } else {
        product(vMKingaku, vMSu, vMTanka, d.R_M_SU, d.R_M_KEI, true);
        setPrevious();
        product(vYKingaku, vYSu, vYTanka, d.R_Y_SU, d.R_Y_KEI, true);
        product(vTKingaku, vTSu, vTTanka, d.R_T_SU, d.R_T_KEI, true);
    }

    if (Has(vYZandaka) && Has(vYKingaku) && Has(vTKingaku))
        putFormula(vYZandaka, CellRef(vYKingaku, r) + u'-' + CellRef(vTKingaku, r),
                   ((subtotal || total) ? d.R_YOSAN_ZAN_SYOKEI : d.R_YOSAN_ZAN).toDouble());

    Guarded([&] { text(vHattyusakiCd, s.code(d.R_HATTYUSAKI_ID)); });
    text(vHattyusakiName, d.R_HATTYUSAKI_NAME);
    Guarded([&] { text(vTHattyusakiCd, s.code(d.R_TYUMON_HATTYUSAKI_ID)); });
    text(vTHattyusakiName, d.R_TYUMON_HATTYUSAKI_NAME);
    text(vTNo, d.R_T_NO);
    text(vTJyokyo, d.R_T_JYOKYO_FLG);
    text(vTDate, d.R_HAKKO_DATE);
    text(vTBikou, d.R_T_BIKOU);
    text(vBikou, d.R_TEKIYO);
    text(vUchiwakeMemo, d.R_MEMO);
    text(vTaxFlg, d.R_TAX_FLG);
    text(vTTaxFlg, d.R_T_TAX_FLG);
    text(vSyukeiName, d.R_SYUKEI_NAME);

    RestartRanges(subtotal, total || expense);
}

// ---- Closing lines ----

void BudgetBook::ClosingLines()
{
    const ds::ClientDataSet &h = header();
    auto money = [&h](const char *field) { return tplprint::FieldMoney(h, field); };
    auto number = [&](const char *field) { return money(field).toDouble(); };
    const bool taxIncluded = tplprint::BudgetTaxIncluded(h);
    LineState &s = *lines_;
    s.komiSheet = -1;
    s.komiRow = 0;

    struct Side {
        int kin;
        const char *field;  // the amount; null: none on this side
        const char *var;    // the cover variable linked to it; null: none
    };
    // One closing total over the rows above, less the rows of `less` (and
    // the subtotal and total rows, which repeat lines): from `start` in the
    // one-sheet form (0: the sheet's first line row), the cover's rows and
    // this sheet's when the lines began on the cover.
    auto totalOf = [this](int kin, int start, const QStringList &less) {
        const bool cross = kind() == Sheet::Breakdown && FormatOn("DTL_ON_HYOSHI_FLG");
        if (cross && (ColOn(kCover, kin) < 0 || ColOn(kCover, vKomoku) < 0))
            return QString();  // the cover's part has no columns to sum: the figure
        return ClosingSum([&](const QString &p, int from, int to) {
            return LinesLess(p, kin, cross || start <= 0 ? from : std::max(from, start), to, less);
        });
    };
    auto remaining = [this, number](const char *field) {
        if (Has(vYZandaka) && Has(vYKingaku) && Has(vTKingaku))
            PutClosingFormula(vYZandaka, CellRef(vYKingaku, Row1()) + u'-' + CellRef(vTKingaku, Row1()),
                              number(field));
    };
    auto linksOf = [this, number](std::vector<Side> sides) {
        return [this, number, sides] {
            std::vector<CoverLink> links;
            for (const Side &sd : sides)
                if (sd.var && Has(sd.kin))
                    links.push_back(CellLink(sd.var, sd.kin, number(sd.field)));
            return links;
        };
    };
    // Plain amounts, in `color` when it is not negative.
    auto values = [this, number](std::vector<Side> sides, qint64 color) {
        return [this, number, sides, color] {
            for (const Side &sd : sides)
                PutClosingValue(sd.kin, number(sd.field), color);
        };
    };
    auto sumRow = [&](const QString &label, std::vector<Side> sides, const char *zan, int start, QStringList less,
                      std::function<void()> after) {
        return ClosingStep{label, nullptr,
                           [this, totalOf, remaining, number, sides, zan, start, less, after] {
                               for (const Side &sd : sides)
                                   PutClosingFormula(sd.kin, totalOf(sd.kin, start, less), number(sd.field));
                               remaining(zan);
                               if (after)
                                   after();
                           },
                           linksOf(sides)};
    };

    // The lines of the budget's closing table: their sides on the three
    // amount columns, written when the table says.
    using L = tplprint::BudgetLine;
    auto line = [](L id) -> const tplprint::BudgetClosingLine & { return tplprint::BudgetClosingOf(id); };
    auto sidesOf = [this](const tplprint::BudgetClosingLine &r) {
        std::vector<Side> sides;
        for (const Side &sd :
             {Side{vMKingaku, r.m, r.mVar}, Side{vYKingaku, r.y, r.yVar}, Side{vTKingaku, r.t, r.tVar}})
            if (sd.field)
                sides.push_back(sd);
        return sides;
    };
    auto shown = [&h](L id) {
        return [&h, id] { return BudgetLineShown(tplprint::BudgetClosingOf(id), tplprint::BudgetWhen::Table, h); };
    };
    auto label = [&line](L id) { return QString::fromUtf8(line(id).label); };
    const std::vector<Side> fukurihi = sidesOf(line(L::Welfare));
    const std::vector<Side> hikazeiSides = sidesOf(line(L::NonTaxable));
    const std::vector<Side> tax = sidesOf(line(L::Tax));
    const std::vector<Side> gokei = sidesOf(line(L::Total));
    const std::vector<Side> komi = sidesOf(line(L::TotalWithTax));

    ClosingStep kojiKeiRow =
        sumRow(label(L::WorksTotal), sidesOf(line(L::WorksTotal)), line(L::WorksTotal).zan, 0, {}, nullptr);
    kojiKeiRow.when = shown(L::WorksTotal);
    const ClosingStep fukurihiRow{label(L::Welfare), shown(L::Welfare), values(fukurihi, -1), linksOf(fukurihi)};
    const ClosingStep hikazeiRow{label(L::NonTaxable), shown(L::NonTaxable), values(hikazeiSides, kPlainColor),
                                 linksOf(hikazeiSides)};
    auto discount = [&](L id) {
        const tplprint::BudgetClosingLine &r = line(id);
        return ClosingStep{QString::fromUtf8(r.label), shown(id),
                           [this, number, &r, &h] {
                               PutClosingValue(vMKingaku, number(r.m));
                               if (Has(vBikou))
                                   At(vBikou).PutStr(tplprint::FieldText(h, r.remark));
                           },
                           linksOf({{vMKingaku, r.m, r.mVar}})};
    };

    if (!taxIncluded) {
        RunClosingPlan({discount(L::DiscountBefore), kojiKeiRow, fukurihiRow,
                        sumRow(label(L::Total), gokei, line(L::Total).zan, job_.GOKEI_S_ROW, {kKojiKeiText}, nullptr),
                        hikazeiRow, {label(L::Tax), nullptr, values(tax, kPlainColor), linksOf(tax)},
                        discount(L::DiscountAfter),
                        sumRow(label(L::TotalWithTax), komi, line(L::TotalWithTax).zan, 0,
                               {kKojiKeiText, kHikazeiText}, nullptr)});
        return;
    }

    // Prices with tax: no total before tax; the cover's totals before tax
    // are the total with tax less the tax, from the rows as written.
    auto rememberKomi = [this] {
        LineState &st = *lines_;
        st.komiSheet = book_.SheetNo();
        st.komiRow = Row1();
        st.komiOnCover = OnCover();
    };
    std::function<std::vector<CoverLink>()> taxLinks = [this, linksOf, tax, gokei, number] {
        std::vector<CoverLink> links = linksOf(tax)();
        const LineState &st = *lines_;
        if (st.komiSheet < 0)
            return links;
        const bool sameSheet = st.komiSheet == book_.SheetNo();
        for (const Side &sd : gokei) {
            if (!Has(sd.kin))
                continue;
            const QString own = CellRef(sd.kin, Row1());
            QString komiRef;
            if (sameSheet) {
                komiRef = CellRef(sd.kin, st.komiRow);
            } else if (st.komiOnCover && ColOn(kCover, sd.kin) >= 0) {
                komiRef = xlsx::SheetPrefix(kCover) + xlsx::CellName(ColOn(kCover, sd.kin), st.komiRow - 1);
            }
            if (komiRef.isEmpty()) {
                links.push_back({sd.var, nullptr, number(sd.field)});
                continue;
            }
            links.push_back({sd.var,
                             [sameSheet, komiRef, own](const QString &prefix) {
                                 return (sameSheet ? prefix : QString()) + komiRef + u'-' + prefix + own;
                             },
                             number(sd.field)});
        }
        return links;
    };
    RunClosingPlan({discount(L::DiscountAfter), kojiKeiRow, fukurihiRow,
                    sumRow(label(L::TotalWithTax), komi, line(L::TotalWithTax).zan, 0, {kKojiKeiText}, rememberKomi),
                    hikazeiRow, {label(L::Tax), nullptr, values(tax, kPlainColor), taxLinks}});
}

// ---- Final passes ----

void BudgetBook::HeadingStyling()
{
    HeadingFonts({vNo, vKomoku, vKikaku});
}

void BudgetBook::TotalStyling()
{
    TotalFonts({kSyokeiText, kGokeiText, kNebikiText, kKojiKeiText, kFukurihiText, kHikazeiText, kTaxText, kKomiText},
               {vKomoku, vMKingaku, vYKingaku, vTKingaku, vYZandaka, vTNo, vTJyokyo, vTDate, vHattyusakiCd,
                vHattyusakiName, vTHattyusakiCd, vTHattyusakiName, vBikou, vTBikou, vUchiwakeMemo, vSyukeiName});
}

void BudgetBook::TaxFixUp()
{
    const ds::ClientDataSet &h = header();
    const bool taxIncluded = tplprint::FieldText(h, "TANKA_KUBUN") == QStringLiteral("税込");
    const QString baseLabel = taxIncluded ? kKomiText : kGokeiText;
    const std::vector<Found> bases =
        FindRows([&](const QString &m, const QString &l) { return m == kSeparatorMarker && l == baseLabel; }, -1);
    // without a total row every tax keeps its stored amount
    if (bases.empty())
        return;
    const std::vector<Found> hikazei = FindRows([](const QString &, const QString &l) { return l == kHikazeiText; }, -1);
    const std::vector<Found> taxRows = FindRows([](const QString &, const QString &l) { return l == kTaxText; }, -1);
    const QString hasu = tplprint::FieldText(h, "TAX_HASU");
    const QString rate = tplprint::FieldMoney(h, "TAX_RITSU").toShortString();
    const struct {
        int kin;
        const char *cached;
    } sides[] = {{vMKingaku, "M_TAX"}, {vYKingaku, "Y_TAX"}};
    // The ordered side keeps its stored tax: it is the sum of each order's
    // own rounded tax, which no formula over the ordered total gives back.
    const Found &base = bases.back();  // a later sheet's total row replaces an earlier one's
    for (const auto &side : sides) {
        // a column the total row lacks keeps its stored tax
        if (ColOn(base.sheet, side.kin) < 0)
            continue;
        QString ref = FoundRef(base, side.kin);
        for (const Found &f : hikazei)
            if (ColOn(f.sheet, side.kin) >= 0)
                ref += u'-' + FoundRef(f, side.kin);
        const double cached = tplprint::FieldMoney(h, side.cached).toDouble();
        for (const Found &f : taxRows)
            PutFound(f, side.kin, TaxFormula(hasu, ref, rate, taxIncluded), cached);
    }
}

void BudgetBook::ValueMode()
{
    const ds::ClientDataSet &h = header();
    // The cover's twenty totals, then every other cover figure a closing
    // row or the cover phase linked or computed, each with the header's figure.
    static const char *const kTotals[][2] = {
        {"**M_KEI", "M_KEI"},
        {"**Y_KEI", "Y_KEI"},
        {"**T_KEI", "T_KEI_KIKAN"},
        {"**Z_KEI", "ZAN"},
        {"**M_KEI_KOMI", "M_KEI_KOMI"},
        {"**Y_KEI_KOMI", "Y_KEI_KOMI"},
        {"**T_KEI_KOMI", "T_KEI_KOMI_KIKAN"},
        {"**Z_KEI_KOMI", "ZAN_KOMI"},
        {"**M_TAX", "M_TAX"},
        {"**Y_TAX", "Y_TAX"},
        {"**T_TAX", "T_TAX_KIKAN"},
        {"**M_AF_NEBIKI", "M_AF_NEBIKI"},
        {"**KEI_RIEKI", "KEI_RIEKI"},
        {"**T_KEI_RIEKI", "T_KEI_RIEKI"},
        {"**KEI_RIEKI_RITSU", "KEI_RIEKI_RITSU"},
        {"**T_KEI_RIEKI_RITSU", "T_KEI_RIEKI_RITSU"},
        {"**KEI_KOMI_RIEKI", "KEI_KOMI_RIEKI"},
        {"**T_KEI_KOMI_RIEKI", "T_KEI_KOMI_RIEKI"},
        {"**KEI_KOMI_RIEKI_RITSU", "KEI_KOMI_RIEKI_RITSU"},
        {"**T_KEI_KOMI_RIEKI_RITSU", "T_KEI_KOMI_RIEKI_RITSU"},
        {"**M_KOJI_KEI", "M_KOJI_KEI"},
        {"**Y_KOJI_KEI", "Y_KOJI_KEI"},
        {"**T_KOJI_KEI", "T_KOJI_KEI_KIKAN"},
        {"**M_H_FUKURIHI", "M_H_FUKURIHI"},
        {"**Y_H_FUKURIHI", "Y_H_FUKURIHI"},
        {"**M_HIKAZEI", "M_HIKAZEI"},
        {"**Y_HIKAZEI", "Y_HIKAZEI"},
        {"**T_HIKAZEI", "T_HIKAZEI_KIKAN"},
    };
    std::vector<CoverTotal> totals;
    auto add = [&](const char *var, const char *field) {
        for (const CoverTotal &t : totals)
            if (t.var == var)
                return;
        totals.push_back({QByteArray(var), tplprint::FieldMoney(h, field).toDouble()});
    };
    for (const auto &t : kTotals)
        add(t[0], t[1]);
    for (const CoverFormula &f : CoverFormulas())
        add(f.result, f.field);
    ConvertValues({vMTanka, vYTanka, vMKingaku, vYKingaku, vTKingaku, vYZandaka, vRiekiRitsu, vRieki}, totals, false,
                  {{"**KAISYA", tplprint::FieldText(kaisya_, "KAISYA_NAME")}});
}

}  // namespace tplbook
