/*
 * Writes an estimate into the workbook template: cover amounts, the blocks of lines and the
 * closing rows, each with a selling side (M_) and a budget side (Y_). Blocks picks the tree's
 * blocks and hands them to the shared block writer, while TotalOf, LineProfit and ExpenseAmounts
 * supply what is particular to an estimate. The closing rows come from ClosingPlan, a list of
 * steps run in order, in which a later row may refer to the position an earlier one left in
 * closingAt_. FinalPass comes last, because it finds finished rows by their labels, sets fonts and
 * then either adds the tax formulas or turns formulas into values.
 */
#include "output/workbook/estimate_book.h"

#include "data/modules/dm_db_m.h"
#include "editors/document/document_core.h"
#include "output/print/estimate_print.h"
#include "output/workbook/book_formulas.h"
#include "output/workbook/tree_book_impl.h"
#include "output/print/template_vars.h"
#include "output/workbook/xls_m.h"
#include "platform/dataset/dataset.h"

#include <functional>

namespace tplbook {

using namespace fx;

// Built on the first call and shared by every estimate book. Each name the constructor looks up
// with Var is in the first list, so a new column has to be added there too.
const Profile &EstimateProfile()
{
    static const Profile p = DetailProfile(
        {"**NO", "**KOMOKU", "**KIKAKU", "**M_SU", "**Y_SU", "**TANI", "**M_TANKA", "**Y_TANKA", "**M_KINGAKU",
         "**Y_KINGAKU", "**RIEKI_RITSU", "**RIEKI", "**BIKOU", "**HATTYUSAKI_CD", "**HATTYUSAKI_NAME", "**TAX_FLG",
         "**TEIKA", "**NEBIKI_RITSU", "**SHIKIRI_RITSU", "**ROUMUHI_FLG", "**UCHIWAKE_MEMO", "**SYUKEI_NAME"},
        {"**KOMOKU", "**M_SU", "**M_TANKA", "**M_KINGAKU", "**Y_SU", "**Y_TANKA", "**Y_KINGAKU", "**RIEKI_RITSU",
         "**RIEKI", "**TAX_FLG", "**TEIKA", "**NEBIKI_RITSU", "**SHIKIRI_RITSU"},
        {"**M_NO", "**KAISYA", "**KOJI", "**M_DATE", "**KOKYAKU"});
    return p;
}

// Instantiates the template's members here, where the implementation header is included.
template class TreeBook<TMitsumoriDocument>;

namespace {

// The selling side comes first and the budget side second. The order counts: ExpenseAmounts takes
// sides[1] as the budget, and TotalOf returns its figures in the same order.
const LineKind &estimateLines()
{
    static const LineKind k{"M_LINK_ID",
                            {{"**M_SU", "**M_TANKA", "**M_KINGAKU", "**NEBIKI_RITSU",
                              {"M_SU", "M_TANKA", "M_KEI", "M_SYOKEI", "NEBIKI_RITSU"}},
                             {"**Y_SU", "**Y_TANKA", "**Y_KINGAKU", "**SHIKIRI_RITSU",
                              {"Y_SU", "Y_TANKA", "Y_KEI", "Y_SYOKEI", "SHIKIRI_RITSU"}}},
                            {{"**BIKOU", "TEKIYO"},
                             {"**HATTYUSAKI_CD", "HATTYUSAKI_CD"},
                             {"**HATTYUSAKI_NAME", "HATTYUSAKI_NAME"},
                             {"**UCHIWAKE_MEMO", "MEMO"},
                             {"**SYUKEI_NAME", "SYUKEI_NAME"}}};
    return k;
}

}  // namespace

using LF = LineFields;

EstimateBook::EstimateBook(TF_xls_m &job, TMitsumoriDocument &doc, ds::ClientDataSet &format,
                           ds::ClientDataSet &kaisya, ds::ClientDataSet *xlsCol)
    : TreeBook(job, EstimateProfile(), estimateLines(), tplvars::Estimate, doc, format, kaisya, xlsCol)
{
    // The variables are looked up once by name; from here on Has, At and CellRef work with these
    // numbers.
    vMSu_ = Var("**M_SU"), vYSu_ = Var("**Y_SU"), vMTanka_ = Var("**M_TANKA"), vYTanka_ = Var("**Y_TANKA");
    vMKin_ = Var("**M_KINGAKU"), vYKin_ = Var("**Y_KINGAKU"), vRiekiRitsu_ = Var("**RIEKI_RITSU");
    vRieki_ = Var("**RIEKI"), vBikou_ = Var("**BIKOU"), vHcd_ = Var("**HATTYUSAKI_CD");
    vHname_ = Var("**HATTYUSAKI_NAME"), vNebiki_ = Var("**NEBIKI_RITSU"), vShikiri_ = Var("**SHIKIRI_RITSU");
    vMemo_ = Var("**UCHIWAKE_MEMO"), vSyukei_ = Var("**SYUKEI_NAME");
}

EstimateBook::~EstimateBook() = default;

// Uses the filter of the printed estimate, so the workbook and the print select their lines by the
// same rule.
QString EstimateBook::BlockFilter(bool yFlg, bool level0, const QString &parentLinkId)
{
    return tplprint::EstimatePrint::BlockFilter(yFlg, level0, parentLinkId);
}

// ---- Cover ----

std::vector<tplvars::VarList> EstimateBook::CoverAmounts() const
{
    // The tax variables join the others only when the estimate is set to print the tax.
    const ds::ClientDataSet &h = header();
    std::vector<tplvars::VarList> amounts{tplvars::EstimateAmounts(h)};
    if (tplprint::FieldText(h, "TAX_PRINT") == QStringLiteral("消費税出力"))
        amounts.push_back(tplvars::EstimateTax(h));
    return amounts;
}

// ---- Blocks ----

void EstimateBook::Blocks()
{
    const TMitsumoriTree &t = doc_.VST();
    const std::vector<int> blocks =
        tplprint::EstimateBlockList(t, FormatText("HIDE_CHILD_PRINT_FLG"), FormatText("Y_FLG"));
    if (blocks.empty())
        return;
    // Read before the blocks are written, because WelfareSection rounds its insurance formulas by
    // it.
    keiHasu_ = tplprint::FieldText(header(), "KEI_HASU");
    const bool yFlg = FormatOn("Y_FLG");
    // The top-level filter is fixed, while the filter for children is made anew for each parent's
    // link id.
    const BlockRows rows(
        lines(), BlockFilter(yFlg, true, QString()),
        [yFlg](const QString &parent) { return BlockFilter(yFlg, false, parent); }, "P_M_LINK_ID");
    // a unit-price estimate has no closing lines
    WriteBlocks(t, blocks, rows, tplprint::FieldIsNull(header(), "TANKA_M_FLG"));
}

// Any line of a block carries its parent's link id, so the first one is enough to name the block.
QString EstimateBook::ParentKeyOf(tree::NodeId first) const
{
    return doc_.VST().Data(first).R_P_M_LINK_ID;
}

// Gives the parent's own quantity, unit price and total for both sides, with a flag that is true
// when its carry-over kind is the unit price.
LineBook::BlockTotal EstimateBook::TotalOf(tree::NodeId parent) const
{
    const TMitsumoriTreeData &h = doc_.VST().Data(parent);
    return {h.R_M_LINK_ID,
            h.R_TENKI_KUBUN == QStringLiteral("単価"),
            {{h.R_M_SU, h.R_M_TANKA, h.R_M_KEI}, {h.R_Y_SU, h.R_Y_TANKA, h.R_Y_KEI}}};
}

// ---- Closing lines ----

namespace {

QString criterion(const QString &label)
{
    return QStringLiteral("\"=") + label + u'"';
}

}  // namespace

// Chooses how a total is put together. LabelSum adds two finished rows, a construction total of
// 1000 and a welfare cost of 50 giving 1050; the other terms sum all rows above and take off those
// that repeat others.
QString EstimateBook::closingTerm(Term term, int kin, const QString &prefix, int from, int to) const
{
    if (term == Term::LabelSum)
        return LabelSum(prefix, kin, from, to, kKojiKeiText) + u'+' + LabelSum(prefix, kin, from, to, kFukurihiText);
    // the line rows less their subtotals and totals, which repeat them
    QStringList less;
    if (term == Term::TaxIncluded) {
        // Suppose lines of 1000, a construction total of 1000, insurances of 30 and 20, welfare
        // 50, a total of 1050 and tax of 105: the column sums to 3255. Less 1050, 1000 and 50 that
        // leaves 1155, which is 1050 plus the tax.
        less << kKojiKeiText << kHikazeiText;
        // The welfare row repeats the insurance rows only when these are itemised; otherwise it is
        // the sole row with that cost and must stay in the sum.
        if (FormatOn("H_FUKURIHI_DTL_FLG"))
            less << kFukurihiText;
    }
    return LinesLess(prefix, kin, from, to, less);
}

QString EstimateBook::closingFormula(Term term, int kin)
{
    return ClosingSum([&](const QString &prefix, int from, int to) { return closingTerm(term, kin, prefix, from, to); });
}

// The column is both the one summed and the one written. The header's figure serves as the
// formula's cached result, or as the value when there are no rows to sum.
void EstimateBook::putTotal(int var, Term term, const char *field)
{
    if (!Has(var))
        return;
    const QString f = closingFormula(term, var);
    xlsx::XlsCell cell = At(var);
    cell.Attr().PutFontColor(linkColor_);
    if (f.isEmpty())
        cell.PutDouble(headerNumber(field));
    else
        cell.PutFunc(f, headerNumber(field));
}

// Derives rate and profit from the two amounts of the same row: 1000 against 800 gives
// (1000-800)/1000*100 = 20 and 200. With `checked` set, the header's figures are written as values
// when either amount column is absent.
void EstimateBook::putClosingProfit(const char *rateField, const char *profitField, bool checked)
{
    const int r = Row1();
    const bool formulas = !checked || (Has(vMKin_) && Has(vYKin_));
    if (Has(vRiekiRitsu_)) {
        if (formulas)
            putFormula(vRiekiRitsu_, QStringLiteral("(%1-%2)/%1*100").arg(CellRef(vMKin_, r), CellRef(vYKin_, r)),
                       headerNumber(rateField));
        else
            putNumber(vRiekiRitsu_, headerNumber(rateField));
    }
    if (Has(vRieki_)) {
        if (formulas)
            putFormula(vRieki_, CellRef(vMKin_, r) + u'-' + CellRef(vYKin_, r), headerNumber(profitField));
        else
            putNumber(vRieki_, headerNumber(profitField));
    }
}

// A discount row: its amount and remark; after tax linked to the cover.
TemplateBook::ClosingStep EstimateBook::discountRow(const char *amount, const char *remark, bool linked)
{
    // The condition is null, not zero: a discount of 0 still gets its row. The amount is a plain
    // value, and later sums include it because its label is not among those they take off.
    return {kNebikiText, [this, amount] { return !headerNull(amount); },
            [this, amount, remark] {
                if (Has(vMKin_))
                    At(vMKin_).PutDouble(headerNumber(amount));
                if (Has(vBikou_))
                    At(vBikou_).PutStr(tplprint::FieldText(header(), remark));
            },
            [this, linked] {
                std::vector<CoverLink> links;
                if (linked && Has(vMKin_))
                    links.push_back(cellLink("**M_AF_NEBIKI", vMKin_, "M_AF_NEBIKI"));
                return links;
            }};
}

TemplateBook::ClosingStep EstimateBook::constructionTotal(const std::function<bool()> &when)
{
    // Sums with Term::Lines, so a discount row standing above it is part of the construction
    // total.
    return {kKojiKeiText, when,
            [this] {
                putTotal(vMKin_, Term::Lines, "M_KOJI_KEI");
                putTotal(vYKin_, Term::Lines, "Y_KOJI_KEI");
                putClosingProfit("KOJI_KEI_RIEKI_RITSU", "KOJI_KEI_RIEKI", true);
            },
            [this] {
                std::vector<CoverLink> links;
                if (Has(vMKin_))
                    links.push_back(cellLink("**M_KOJI_KEI", vMKin_, "M_KOJI_KEI"));
                if (Has(vYKin_))
                    links.push_back(cellLink("**Y_KOJI_KEI", vYKin_, "Y_KOJI_KEI"));
                if (Has(vRieki_))
                    links.push_back(cellLink("**KOJI_KEI_RIEKI", vRieki_, "KOJI_KEI_RIEKI"));
                if (Has(vRiekiRitsu_))
                    links.push_back(cellLink("**KOJI_KEI_RIEKI_RITSU", vRiekiRitsu_, "KOJI_KEI_RIEKI_RITSU"));
                return links;
            }};
}

// A total of the closing lines with its profit and its four cover links,
// written when the selling side's field is not null.
TemplateBook::ClosingStep EstimateBook::sumRow(const QString &label, Term term, const char *const fields[4],
                                               const char *const vars[4], bool checked)
{
    // The step keeps pointers to the two arrays, not copies, so they must outlive the plan;
    // ClosingPlan holds them as static arrays.
    return {label, [this, fields] { return !headerNull(fields[0]); },
            [this, term, fields, checked] {
                putTotal(vMKin_, term, fields[0]);
                putTotal(vYKin_, term, fields[1]);
                putClosingProfit(fields[2], fields[3], checked);
                // Remembers where this total stands, for the tax row that later builds the total
                // before tax from it. With two such rows the later one counts.
                closingAt_ = {book_.SheetNo(), Row1()};
            },
            [this, fields, vars] {
                std::vector<CoverLink> links;
                const int cols[4] = {vMKin_, vYKin_, vRieki_, vRiekiRitsu_};
                // The fields run rate before profit, but the columns and cover variables run
                // profit before rate, hence the swapped last two.
                const char *const cached[4] = {fields[0], fields[1], fields[3], fields[2]};
                for (int i = 0; i < 4; ++i)
                    if (Has(cols[i]))
                        links.push_back(cellLink(vars[i], cols[i], cached[i]));
                return links;
            }};
}

// A plain amount row: the non-taxable part or the tax.
TemplateBook::ClosingStep EstimateBook::plainRow(const QString &label, const char *mField, const char *yField,
                                                 const char *mVar, const char *yVar, bool taxExclusiveLinks,
                                                 const std::function<bool()> &when)
{
    // Writes both amounts as values in the plain colour; for the tax row, taxFormulas may replace
    // them in the final pass.
    return {label, when,
            [this, mField, yField] {
                for (const int kin : {vMKin_, vYKin_})
                    if (Has(kin)) {
                        xlsx::XlsCell cell = At(kin);
                        cell.Attr().PutFontColor(kPlainColor);
                        cell.PutDouble(headerNumber(kin == vMKin_ ? mField : yField));
                    }
            },
            [this, mField, yField, mVar, yVar, taxExclusiveLinks] {
                std::vector<CoverLink> links;
                if (Has(vMKin_))
                    links.push_back(cellLink(mVar, vMKin_, mField));
                if (Has(vYKin_))
                    links.push_back(cellLink(yVar, vYKin_, yField));
                // Only the tax row of a tax-inclusive estimate goes on to link the totals before
                // tax, which have no row of their own there.
                if (!taxExclusiveLinks)
                    return links;
                // the total before tax as the total including tax less the
                // tax, when that total stands on this sheet; else the value
                const int t = Row1();
                // The net formula gives both rows the same sheet prefix, so it holds only if the
                // total and the tax stand on one sheet. Row 0 means no total was recorded.
                const bool sameSheet = closingAt_.sheet == book_.SheetNo() && closingAt_.row > 0;
                const int g = closingAt_.row;
                const QString sl = Letters(vMKin_), cl = Letters(vYKin_);
                // With the total in row 40 and the tax in row 42 of column H, this gives H40-H42,
                // each part behind the sheet prefix.
                auto net = [=](const QString &p, const QString &l) {
                    return p + l + QString::number(g) + u'-' + p + l + QString::number(t);
                };
                auto add = [&](const char *var, const char *field, std::function<QString(const QString &)> f) {
                    // Without a common sheet the cover gets the header's figure and no formula.
                    if (sameSheet)
                        links.push_back({var, std::move(f), headerNumber(field)});
                    else
                        links.push_back({var, nullptr, headerNumber(field)});
                };
                if (Has(vMKin_))
                    add("**M_KEI", "M_KEI", [=](const QString &p) { return net(p, sl); });
                if (Has(vYKin_))
                    add("**Y_KEI", "Y_KEI", [=](const QString &p) { return net(p, cl); });
                if (Has(vMKin_) && Has(vYKin_)) {
                    // The budget's net is itself a difference, so it needs brackets:
                    // H40-H42-(J40-J42).
                    add("**KEI_RIEKI", "KEI_RIEKI",
                        [=](const QString &p) { return net(p, sl) + QStringLiteral("-(") + net(p, cl) + u')'; });
                    // The selling side's net is bracketed as the divisor as well; without that,
                    // only its first cell would divide.
                    add("**KEI_RIEKI_RITSU", "KEI_RIEKI_RITSU", [=](const QString &p) {
                        return QStringLiteral("(%1-(%2))/(%1)*100").arg(net(p, sl), net(p, cl));
                    });
                }
                return links;
            }};
}

// Lists the closing rows from top to bottom. The order matters because each total sums the rows
// above it and the tax row refers back to the total including tax.
std::vector<TemplateBook::ClosingStep> EstimateBook::ClosingPlan(bool taxIncluded)
{
    static const char *const keiFields[4] = {"M_KEI", "Y_KEI", "KEI_RIEKI_RITSU", "KEI_RIEKI"};
    static const char *const keiVars[4] = {"**M_KEI", "**Y_KEI", "**KEI_RIEKI", "**KEI_RIEKI_RITSU"};
    static const char *const komiFields[4] = {"M_KEI_KOMI", "Y_KEI_KOMI", "KEI_KOMI_RIEKI_RITSU", "KEI_KOMI_RIEKI"};
    static const char *const komiVars[4] = {"**M_KEI_KOMI", "**Y_KEI_KOMI", "**KEI_KOMI_RIEKI",
                                            "**KEI_KOMI_RIEKI_RITSU"};
    // Both sides choose by the selling side's welfare cost: the rows the
    // label sum finds are written exactly then.
    const bool welfare = !headerMoney("M_H_FUKURIHI").isZero();
    // With a welfare cost the total is the construction total plus that cost, both of which have
    // rows then; without one neither row exists, and the lines are summed directly.
    const Term totalTerm = welfare ? Term::LabelSum : Term::Lines;
    const bool hikazei = !headerMoney("M_HIKAZEI").isZero();
    // Wraps a decision already made into the condition a step expects, whereas notNull asks the
    // header when the step is reached.
    auto is = [](bool on) { return [on] { return on; }; };
    auto notNull = [this](const char *field) { return [this, field] { return !headerNull(field); }; };
    const ClosingStep welfareRows{QString(), is(welfare), nullptr, nullptr, [this] { WelfareSection(); }};
    const ClosingStep hikazeiRow =
        plainRow(kHikazeiText, "M_HIKAZEI", "Y_HIKAZEI", "**M_HIKAZEI", "**Y_HIKAZEI", false, is(hikazei));

    // With tax-inclusive prices the total already contains the tax, so the tax row follows it as
    // information and no total before tax is written as a row.
    if (taxIncluded)
        return {discountRow("M_AF_NEBIKI", "M_AF_NEBIKI_TEKIYO", true),
                constructionTotal(is(welfare)),
                welfareRows,
                sumRow(kKomiText, totalTerm, komiFields, komiVars, false),
                hikazeiRow,
                plainRow(kTaxText, "M_TAX", "Y_TAX", "**M_TAX", "**Y_TAX", true, notNull("M_TAX"))};
    std::vector<ClosingStep> plan{discountRow("M_BE_NEBIKI", "M_BE_NEBIKI_TEKIYO", false),
                                  constructionTotal(is(welfare)), welfareRows,
                                  sumRow(kGokeiText, totalTerm, keiFields, keiVars, true)};
    // Without tax output the plan ends at the total before tax.
    if (tplprint::FieldText(header(), "TAX_PRINT") != QStringLiteral("消費税出力"))
        return plan;
    plan.push_back(hikazeiRow);
    plan.push_back(plainRow(kTaxText, "M_TAX", "Y_TAX", "**M_TAX", "**Y_TAX", false, notNull("M_TAX")));
    plan.push_back(discountRow("M_AF_NEBIKI", "M_AF_NEBIKI_TEKIYO", true));
    // The tax and the discount after tax now stand above this row, so the two finished rows of
    // LabelSum would not be enough; the whole column is summed less its repeats.
    plan.push_back(sumRow(kKomiText, Term::TaxIncluded, komiFields, komiVars, false));
    return plan;
}

void EstimateBook::ClosingLines()
{
    // Clears the remembered total, so the tax row cannot refer to a position from an earlier run.
    closingAt_ = {};
    RunClosingPlan(ClosingPlan(tplprint::FieldText(header(), "TANKA_KUBUN") == QStringLiteral("税込")));
}

// ---- Welfare cost ----

void EstimateBook::WelfareSection()
{
    // Writes the welfare cost, itemised by insurance when the format asks for it, then one total
    // row. The total is a sum of the insurance cells if there are some, else the header's figure.
    const auto &keys = kInsuranceKeys;
    const bool itemised = FormatOn("H_FUKURIHI_DTL_FLG");
    // An empty list is the sign for a plain value below, so nothing may remain from an earlier
    // run.
    mWelfare_.clear();
    yWelfare_.clear();
    if (itemised) {
        BlankClosingRow();
        const std::vector<WelfareSide> sides = {{"M_", vMKin_, vMSu_, vMTanka_, "M_ROUMUHI"},
                                                {"Y_", vYKin_, vYSu_, vYTanka_, "Y_ROUMUHI"}};
        std::vector<QString> refs;
        for (const char *key : keys) {
            const QByteArray k(key);
            // An insurance is left out only when both sides are zero; an amount on one side alone
            // still gives a row.
            if (headerMoney(("M_H_FUKURIHI_" + k).constData()).isZero() &&
                headerMoney(("Y_H_FUKURIHI_" + k).constData()).isZero())
                continue;
            InsuranceLine(header(), k, sides, vKikaku_, vTani_, keiHasu_, false, refs);
        }
        // The references stay empty when every insurance was left out, and indexing them then
        // would fail.
        if (!refs.empty())
            mWelfare_ = refs[0], yWelfare_ = refs[1];
    }
    OpenClosingRow(kFukurihiText);
    for (const bool budget : {false, true}) {
        const int kin = budget ? vYKin_ : vMKin_;
        const QString &list = budget ? yWelfare_ : mWelfare_;
        const double cached = headerNumber(budget ? "Y_H_FUKURIHI" : "M_H_FUKURIHI");
        if (!Has(kin))
            continue;
        // The list is already a formula such as H12+H13 and is used as it stands, with the
        // header's total as its cached result.
        if (list.isEmpty())
            At(kin).PutDouble(cached);
        else
            At(kin).PutFunc(list, cached);
    }
    std::vector<CoverLink> links;
    if (Has(vMKin_))
        links.push_back(cellLink("**M_H_FUKURIHI", vMKin_, "M_H_FUKURIHI"));
    if (Has(vYKin_))
        links.push_back(cellLink("**Y_H_FUKURIHI", vYKin_, "Y_H_FUKURIHI"));
    coverLinks(links);
    CloseClosingRow();
    // Closes the itemised group with a blank row, matching the one before its first insurance.
    if (itemised)
        BlankClosingRow();
}

// ---- Line rows ----

void EstimateBook::LineProfit(bool subtotalKind)
{
    // Profit of a line or, with `subtotalKind`, of a subtotal: the flag changes which fields
    // supply the figures, not the formulas. A null field leaves its cell untouched.
    const LineFields &f = *f_;
    const int r = Row1();
    // Both amounts must be on the sheet for a formula to refer to them; otherwise the stored
    // figures are written.
    const bool formulas = Has(vMKin_) && Has(vYKin_);
    const QString h = CellRef(vMKin_, r);
    const QString k = CellRef(vYKin_, r);
    const ds::Field *rate = subtotalKind ? f.syokeiRiekiRitsu : f.riekiRitsu;
    const ds::Field *amount = subtotalKind ? f.syokeiRieki : f.rieki;
    if (Has(vRiekiRitsu_) && !LF::null(rate)) {
        if (formulas)
            putFormula(vRiekiRitsu_, QStringLiteral("(%1-%2)/%1*100").arg(h, k), LF::number(rate));
        else
            putNumber(vRiekiRitsu_, LF::number(rate));
    }
    if (Has(vRieki_) && !LF::null(amount)) {
        if (formulas)
            putFormula(vRieki_, h + u'-' + k, LF::number(amount));
        else
            putNumber(vRieki_, LF::number(amount));
    }
}

void EstimateBook::ExpenseAmounts()
{
    // The base's part comes first; what follows adds the budget amount.
    LineBook::ExpenseAmounts();
    const LineFields &f = *f_;
    const ds::Field *yKei = f.sides[1].kei;
    // A line without a budget total gets no budget amount, not a 0.
    if (!Has(vYKin_) || LF::null(yKei))
        return;
    // The budget amount is a percentage of the selling amount in the same row: 1000 at 80 gives
    // 1000*80/100 = 800, rounded by the line's own rule. Without the selling column there is no
    // cell to refer to, so the stored total is written.
    if (Has(vMKin_))
        putFormula(vYKin_,
                   RoundWhole(LF::text(f.keihiHasu), CellRef(vMKin_, Row1()) + u'*' +
                                                         LF::money(f.keihiRiekiRitsu).toShortString() +
                                                         QStringLiteral("/100")),
                   LF::number(yKei));
    else
        putNumber(vYKin_, LF::number(yKei));
}

// ---- Final pass ----

void EstimateBook::FinalPass()
{
    // The list ends at the end of a page.
    FillListEnd();
    if (FormatOn("DTL_NOT_KAIPAGE_FLG"))
        HeadingFonts({vNo_, vKomoku_, vKikaku_});
    // These are the labels ClosingPlan and the block totals can produce; a new kind of closing row
    // must be added here to get the total font.
    if (FormatOn("KEI_FLG"))
        TotalFonts({kSyokeiText, kGokeiText, kNebikiText, kKojiKeiText, kFukurihiText, kHikazeiText,
                    kTaxText, kKomiText},
                   {vKomoku_, vMKin_, vYKin_, vRieki_, vRiekiRitsu_, vBikou_, vHcd_, vHname_, vMemo_});
    // The book keeps its formulas or loses them all here: with FUNC_FLG the tax cells gain theirs,
    // without it the listed columns and cover totals become numbers.
    if (FUNC_FLG) {
        if (tplprint::FieldText(header(), "TAX_PRINT") == QStringLiteral("消費税出力"))
            taxFormulas();
    } else {
        valueConversion();
    }
}

// Replaces the plain tax amounts by formulas on the total row. This waits for the final pass
// because the rows are found by label, whichever sheet they ended up on.
void EstimateBook::taxFormulas()
{
    const bool taxIncluded = tplprint::FieldText(header(), "TANKA_KUBUN") == QStringLiteral("税込");
    // The tax is taken from the total including tax when prices include it, otherwise from the
    // total before tax.
    const QString baseLabel = taxIncluded ? kKomiText : kGokeiText;
    const std::vector<Found> bases =
        FindRows([&](const QString &m, const QString &l) { return m == kSeparatorMarker && l == baseLabel; }, -1);
    const std::vector<Found> hikazei = FindRows([](const QString &, const QString &l) { return l == kHikazeiText; }, -1);
    const std::vector<Found> tax = FindRows([](const QString &, const QString &l) { return l == kTaxText; }, -1);
    // without a base row the tax keeps its plain amount
    if (bases.empty())
        return;
    const QString hasu = tplprint::FieldText(header(), "TAX_HASU");
    const QString rate = QString::number(tplprint::FieldValue(header(), "TAX_RITSU").toDouble());
    const int sides[2] = {vMKin_, vYKin_};
    const char *const cached[2] = {"M_TAX", "Y_TAX"};
    for (int s = 0; s < 2; ++s) {
        // Uses the match on the last sheet that has one. The reference is made before the column
        // is checked, because making it switches to that sheet's layout, which Has then answers
        // for.
        QString base = FoundRef(bases.back(), sides[s]);  // in the layout of its sheet
        if (!Has(sides[s]))
            continue;
        // The non-taxable part is taken off the base: 1100 with 100 non-taxable at rate 10 gives
        // (1100-100)*10/100 = 100.
        for (const Found &f : hikazei)
            base += u'-' + FoundRef(f, sides[s]);
        for (const Found &f : tax)
            PutFound(f, sides[s], TaxFormula(hasu, base, rate, taxIncluded), headerNumber(cached[s]));
    }
}

void EstimateBook::valueConversion()
{
    // Each name is both a header field and, behind two asterisks, a cover variable, so an entry
    // must exist under both.
    static const char *const coverTotals[] = {"M_KEI",     "Y_KEI",          "M_KEI_KOMI", "Y_KEI_KOMI",
                                              "M_TAX",     "Y_TAX",          "M_AF_NEBIKI", "KEI_RIEKI",
                                              "KEI_RIEKI_RITSU", "KEI_KOMI_RIEKI", "KEI_KOMI_RIEKI_RITSU"};
    std::vector<CoverTotal> totals;
    for (const char *field : coverTotals)
        totals.push_back({"**" + QByteArray(field), headerNumber(field)});
    // The `false` overwrites the listed cover totals even where their cells hold no formula. The
    // company name is written as text on the sheets other than the cover and the breakdown
    // template.
    ConvertValues({vMTanka_, vYTanka_, vMKin_, vYKin_, vRiekiRitsu_, vRieki_, vTeika_, vNebiki_, vShikiri_}, totals,
                  false, {{"**KAISYA", tplprint::FieldText(kaisya_, "KAISYA_NAME")}});
}

}  // namespace tplbook
