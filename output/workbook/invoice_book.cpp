/*
 * Writes an invoice's line rows, closing rows and cover amounts into a workbook template. Blocks()
 * picks the blocks and hands them to the tree writer with one filter for the top level and one per
 * parent. ClosingLines() then runs a plan of steps whose order depends on whether prices include
 * tax; steps read the current row, so links are made while their row is still open. komiRow_ and
 * komiSheet_ carry the position of the total with tax from one step to a later one. FinalPass()
 * runs over the finished rows, finding them by label, and either adds the tax and billing formulas
 * or turns formulas into values.
 */
#include "output/workbook/invoice_book.h"

#include "data/modules/dm_db_m.h"
#include "editors/document/seikyu_document.h"
#include "output/print/invoice_print.h"
#include "output/print/template_vars.h"
#include "output/workbook/book_formulas.h"
#include "output/workbook/tree_book_impl.h"
#include "output/workbook/xls_m.h"
#include "platform/dataset/dataset.h"

#include <algorithm>

namespace tplbook {

using namespace fx;

const Profile &InvoiceProfile()
{
    // Built once, on the first call, and shared by reference afterwards. The strings are lookup
    // keys: the constructor, invoiceLines() and the closing links use the same spellings, so a
    // name changed here must be changed there too. The second list is a subset of the first.
    static const Profile p = DetailProfile(
        {"**NO", "**KOMOKU", "**KIKAKU", "**S_SU", "**TANI", "**S_TANKA", "**S_KINGAKU", "**BIKOU", "**TAX_FLG",
         "**TEIKA", "**NEBIKI_RITSU", "**ROUMUHI_FLG", "**UCHIWAKE_MEMO"},
        {"**KOMOKU", "**S_SU", "**S_TANKA", "**S_KINGAKU", "**TAX_FLG", "**TEIKA", "**NEBIKI_RITSU"},
        {"**S_NO", "**KAISYA", "**KOJI", "**S_DATE", "**KOKYAKU"});
    return p;
}

template class TreeBook<TSeikyuDocument>;

namespace {

const LineKind &invoiceLines()
{
    // An invoice has one side of amounts, so the middle list has a single entry pairing four
    // variables with their dataset fields. TotalOf() likewise returns one side.
    static const LineKind k{"S_LINK_ID",
                            {{"**S_SU", "**S_TANKA", "**S_KINGAKU", "**NEBIKI_RITSU",
                              {"S_SU", "S_TANKA", "S_KEI", "S_SYOKEI", "NEBIKI_RITSU"}}},
                            {{"**BIKOU", "TEKIYO"}, {"**UCHIWAKE_MEMO", "MEMO"}}};
    return k;
}

}  // namespace

InvoiceBook::InvoiceBook(TF_xls_m &job, TSeikyuDocument &doc, ds::ClientDataSet &format, ds::ClientDataSet &kaisya,
                         ds::ClientDataSet *xlsCol)
    : TreeBook(job, InvoiceProfile(), invoiceLines(), tplvars::Invoice, doc, format, kaisya, xlsCol)
{
    // Indexes are looked up once here and reused for all rows; code that writes a cell directly
    // tests Has() first.
    vSu_ = Var("**S_SU"), vTanka_ = Var("**S_TANKA"), vKin_ = Var("**S_KINGAKU"), vBikou_ = Var("**BIKOU");
    vNebiki_ = Var("**NEBIKI_RITSU");
}

InvoiceBook::~InvoiceBook() = default;

// ---- Cover ----

std::vector<tplvars::VarList> InvoiceBook::CoverAmounts() const
{
    // the workbook shows 0 where no advance was paid
    return {tplvars::InvoiceAmounts(header(), true)};
}

// ---- Blocks ----

void InvoiceBook::Blocks()
{
    const TSeikyuTree &t = doc_.VST();
    const QString mode = FormatText("HIDE_CHILD_PRINT_FLG");
    // An empty list ends the method before anything is written, closing lines and list end
    // included.
    const std::vector<int> blocks = tplprint::BlockList(t, mode);
    if (blocks.empty())
        return;
    // Must be set before WriteBlocks(), because the insurance lines written among the closing rows
    // use it.
    keiHasu_ = tplprint::FieldText(header(), "KEI_HASU");
    // The first filter selects the top-level lines, the second the children of one parent.
    // P_S_LINK_ID is the key matched, so ParentKeyOf() has to return that same link from the tree.
    const BlockRows rows(
        lines(), tplprint::InvoicePrint::BlockFilter(true, QString()),
        [](const QString &parent) { return tplprint::InvoicePrint::BlockFilter(false, parent); }, "P_S_LINK_ID");

    // Only the hidden levels: the cover goes at the end, so no line is
    // written onto it; the blocks start on breakdown sheets.
    if (mode == QStringLiteral("●"))
        UCHIWAKE_SET();
    WriteBlocks(t, blocks, rows, true);

    // The list ends at the end of a page.
    FillListEnd();
}

QString InvoiceBook::ParentKeyOf(tree::NodeId first) const
{
    return doc_.VST().Data(first).R_P_S_LINK_ID;
}

LineBook::BlockTotal InvoiceBook::TotalOf(tree::NodeId parent) const
{
    // Link id, unit-price flag, then quantity, unit price and amount of the heading, taken from
    // the tree node and not from the dataset's current row.
    const TSeikyuTreeData &h = doc_.VST().Data(parent);
    return {h.R_S_LINK_ID, h.R_TENKI_KUBUN == QStringLiteral("単価"), {{h.R_S_SU, h.R_S_TANKA, h.R_S_KEI}}};
}

// ---- Closing lines ----

namespace {

// An amount written after a reference: always with its operator.
QString signedText(const Money &m)
{
    // A negative amount brings its own minus sign, so 300 gives "+300" and -300 gives "-300"; both
    // can be appended straight to a cell reference.
    const QString t = m.toShortString();
    return t.startsWith(u'-') ? t : u'+' + t;
}

}  // namespace

std::vector<TemplateBook::CoverLink> InvoiceBook::onRow(const std::vector<RefLink> &links) const
{
    // With no amount column there is no cell to point at, so the result is empty and no cover
    // variable is linked.
    std::vector<CoverLink> out;
    if (!Has(vKin_))
        return out;
    // The reference is fixed now and captured by value, so it still names this row when the
    // callback runs later with a sheet prefix.
    const QString own = CellRef(vKin_, Row1());
    for (const RefLink &l : links)
        out.push_back({l.var,
                       [own, f = l.formula](const QString &prefix) { return f ? f(prefix + own) : prefix + own; },
                       l.cached});
    return out;
}

InvoiceBook::RefLink InvoiceBook::link(const char *var, const char *field) const
{
    // The null formula makes onRow() link the bare reference.
    return {var, nullptr, headerNumber(field)};
}

QString InvoiceBook::linesTotal()
{
    return ClosingSum([&](const QString &p, int from, int to) { return LinesLess(p, vKin_, from, to, {}); });
}

QString InvoiceBook::labelTotal(bool previous)
{
    // Adds up labelled totals instead of lines, for use once the welfare section has written its
    // construction total; summing all rows would then count the lines twice. The earlier invoices
    // are added when their row stands above the total, as in the tax-included plan.
    return ClosingSum([&](const QString &p, int from, int to) {
        QString t = LabelSum(p, vKin_, from, to, kKojiKeiText) + u'+' + LabelSum(p, vKin_, from, to, kFukurihiText);
        if (previous)
            t += u'+' + LabelSum(p, vKin_, from, to, kKiseikyuText);
        return t;
    });
}

QString InvoiceBook::komiTotal()
{
    // the rows less those that repeat amounts counted already
    QStringList less{kKojiKeiText, kHikazeiText};
    // Itemised insurance rows already carry the welfare cost, so its total row must be left out.
    // With insurance rows of 50 and 30 and a total row of 80, the sum takes 80 once; without
    // itemising, the total row is the one that counts.
    if (FormatOn("H_FUKURIHI_DTL_FLG"))
        less << kFukurihiText;
    return ClosingSum([&](const QString &p, int from, int to) { return LinesLess(p, vKin_, from, to, less); });
}

// Builds the ordered steps: label, condition, cell writer, cover links and, for the welfare step,
// a routine that writes its own rows. Order matters, since the sums cover rows already written.
std::vector<TemplateBook::ClosingStep> InvoiceBook::ClosingPlan()
{
    // Any other value, a blank one included, takes the tax-exclusive plan.
    const bool taxIncluded = tplprint::FieldText(header(), "TANKA_KUBUN") == QStringLiteral("税込");
    const bool welfare = !headerMoney("S_H_FUKURIHI").isZero();
    const bool advances = !headerMoney("UCHIKIN").isZero();
    const Money earlier = headerMoney("S_KISEIKYU_TAX");

    // A zero amount still gets its row under notNull, while nonZero drops it.
    auto notNull = [this](const char *field) { return [this, field] { return !headerNull(field); }; };
    auto nonZero = [this](const char *field) { return [this, field] { return !headerMoney(field).isZero(); }; };
    auto value = [this](const char *field, qint64 color = -1) {
        return [this, field, color] { PutClosingValue(vKin_, headerNumber(field), color); };
    };
    auto remark = [this](const char *amount, const char *text) {
        return [this, amount, text] {
            PutClosingValue(vKin_, headerNumber(amount));
            if (Has(vBikou_))
                At(vBikou_).PutStr(tplprint::FieldText(header(), text));
        };
    };
    auto links = [this](std::vector<RefLink> l) { return [this, l] { return onRow(l); }; };

    const ClosingStep welfareStep{QString(), [welfare] { return welfare; }, nullptr, nullptr,
                                  [this] { welfareSection(); }};
    const ClosingStep discountAfter{kNebikiText, notNull("S_AF_NEBIKI"), remark("S_AF_NEBIKI", "S_AF_NEBIKI_TEKIYO"),
                                    links({link("**S_AF_NEBIKI", "S_AF_NEBIKI")})};
    const ClosingStep previous{kKiseikyuText, notNull("S_KISEIKYU"), remark("S_KISEIKYU", "S_KISEIKYU_TEKIYO"),
                               links({link("**S_KISEIKYU", "S_KISEIKYU")})};
    const ClosingStep hikazei{kHikazeiText, nonZero("S_HIKAZEI"), value("S_HIKAZEI", kPlainColor),
                              links({link("**S_HIKAZEI", "S_HIKAZEI")})};
    auto komi = [&](std::function<QString()> formula) {
        return ClosingStep{kKomiText, notNull("S_KEI_KOMI"),
                           [this, formula] {
                               // The row and sheet are noted while this row is current, because
                               // the tax step of the tax-included plan subtracts its own cell from
                               // this one.
                               PutClosingFormula(vKin_, formula(), headerNumber("S_KEI_KOMI"));
                               komiRow_ = Row1();
                               komiSheet_ = book_.SheetNo();
                           },
                           [this, advances] {
                               // Without advances the total with tax is also the amount billed;
                               // with them, **S_TOTAL is linked to the last row of the plan
                               // instead.
                               std::vector<RefLink> l{link("**S_KEI_KOMI", "S_KEI_KOMI")};
                               if (!advances)
                                   l.push_back(link("**S_TOTAL", "S_KEI_KOMI"));
                               return onRow(l);
                           }};
    };

    std::vector<ClosingStep> plan;
    if (taxIncluded) {
        // The discount comes before the welfare section, so the construction total includes it.
        // The total with tax must come before the tax row, which refers back to it.
        plan = {discountAfter, welfareStep, previous,
                komi([this, welfare] { return welfare ? labelTotal(true) : linesTotal(); }), hikazei,
                {kTaxText, notNull("S_TAX"), value("S_TAX", kPlainColor), [this, earlier] {
                     std::vector<RefLink> l{link("**S_TAX", "S_TAX")};
                     // the tax of this invoice's own total: the earlier tax taken back out
                     l.push_back({"**S_KEI_TAX",
                                  [earlier](const QString &ref) {
                                      // The tax cell here includes the tax of earlier invoices.
                                      // With a tax of 800 of which 300 is earlier, the cover gets
                                      // the reference followed by "-300", which gives 500.
                                      return earlier.isZero() ? ref : ref + signedText(Money() - earlier);
                                  },
                                  headerNumber("S_KEI_TAX")});
                     // komiSheet_ is still -1 when the total row was skipped for a null field, and
                     // **S_KEI then gets no link. With the total in G40 and the tax in G42 the
                     // cover formula becomes G40-G42.
                     if (komiSheet_ >= 0 && Has(vKin_)) {
                         // the total before tax: the total with tax less the tax
                         const bool sameSheet = komiSheet_ == book_.SheetNo();
                         const QString komiRef =
                             sameSheet ? (kind() == Sheet::Breakdown ? xlsx::SheetPrefix(CurrentSheet()) : QString()) +
                                             CellRef(vKin_, komiRow_)
                                       : xlsx::SheetPrefix(kCover) + xlsx::CellName(ColOn(kCover, vKin_), komiRow_ - 1);
                         l.push_back({"**S_KEI", [komiRef](const QString &ref) { return komiRef + u'-' + ref; },
                                      headerNumber("S_KEI")});
                     }
                     return onRow(l);
                 }}};
    } else {
        // In this plan the tax cell holds this invoice's own tax, the reverse of the other branch,
        // so **S_TAX adds the earlier tax to the reference. The earlier invoices come after the
        // subtotal and so stay out of it.
        plan = {{kNebikiText, notNull("S_BE_NEBIKI"), remark("S_BE_NEBIKI", "S_BE_NEBIKI_TEKIYO")},
                welfareStep,
                {kGokeiText, notNull("S_KEI"),
                 [this, welfare] {
                     PutClosingFormula(vKin_, welfare ? labelTotal(false) : linesTotal(), headerNumber("S_KEI"));
                 },
                 links({link("**S_KEI", "S_KEI")})},
                hikazei,
                {kTaxText, notNull("S_TAX"), value("S_KEI_TAX", kPlainColor),
                 links({link("**S_KEI_TAX", "S_KEI_TAX"),
                        {"**S_TAX",
                         [earlier](const QString &ref) { return earlier.isZero() ? ref : ref + signedText(earlier); },
                         headerNumber("S_TAX")}})},
                discountAfter,
                previous,
                komi([this] { return komiTotal(); })};
    }
    // These two rows come last in both plans and need no condition of their own, since the test is
    // made here.
    if (advances) {
        plan.push_back({kUchikinText, nullptr, value("UCHIKIN"), links({link("**UCHIKIN", "UCHIKIN")})});
        plan.push_back({kSeikyuText, nullptr, value("SASHIHIKI", kPlainColor), links({link("**S_TOTAL", "SASHIHIKI")})});
    }
    return plan;
}

void InvoiceBook::ClosingLines()
{
    // Clears the noted position before the plan is built and run, so a tax step cannot link to a
    // total row from a previous run.
    komiRow_ = 0;
    komiSheet_ = -1;
    RunClosingPlan(ClosingPlan());
}

void InvoiceBook::welfareSection()
{
    const bool itemised = FormatOn("H_FUKURIHI_DTL_FLG");

    // The construction total sums the lines above it, so it has to be written before the insurance
    // and welfare rows. The cover link is made before the row is closed because onRow() reads the
    // current row.
    OpenClosingRow(kKojiKeiText);
    PutClosingFormula(vKin_, linesTotal(), headerNumber("S_KOJI_KEI"));
    LinkCover(onRow({link("**S_KOJI_KEI", "S_KOJI_KEI")}));
    CloseClosingRow();

    std::vector<QString> refs;
    if (itemised) {
        BlankClosingRow();
        const std::vector<WelfareSide> sides = {{"S_", vKin_, vSu_, vTanka_, "S_ROUMUHI"}};
        // An insurance with a zero amount gets no line and adds nothing to refs.
        for (const char *key : kInsuranceKeys)
            if (!headerMoney(("S_H_FUKURIHI_" + QByteArray(key)).constData()).isZero())
                InsuranceLine(header(), key, sides, vKikaku_, vTani_, keiHasu_, true, refs);
    }
    OpenClosingRow(kFukurihiText);
    if (Has(vKin_)) {
        xlsx::XlsCell cell = At(vKin_);
        // refs stays empty when the format does not itemise or when all insurance amounts are
        // zero; the plain figure is written then. Otherwise refs[0], for the single side, is the
        // formula adding up the insurance cells.
        if (refs.empty() || refs[0].isEmpty())
            cell.PutDouble(headerNumber("S_H_FUKURIHI"));
        else
            cell.PutFunc(refs[0], headerNumber("S_H_FUKURIHI"));
    }
    LinkCover(onRow({link("**S_H_FUKURIHI", "S_H_FUKURIHI")}));
    CloseClosingRow();
    if (itemised)
        BlankClosingRow();
}

// ---- Final pass ----

void InvoiceBook::FinalPass()
{
    if (FormatOn("DTL_NOT_KAIPAGE_FLG"))
        HeadingFonts({vNo_, vKomoku_, vKikaku_});
    if (FormatOn("KEI_FLG"))
        TotalFonts({kSyokeiText, kGokeiText, kNebikiText, kKojiKeiText, kFukurihiText, kHikazeiText, kTaxText,
                    kKomiText, kUchikinText, kSeikyuText},
                   {vKomoku_, vKin_, vBikou_});
    // The two passes exclude each other: one completes the formulas, the other replaces them, and
    // both need all rows in place.
    if (FUNC_FLG)
        taxFormulas();
    else
        valueConversion();
}

void InvoiceBook::taxFormulas()
{
    const bool taxIncluded = tplprint::FieldText(header(), "TANKA_KUBUN") == QStringLiteral("税込");
    auto labelled = [](const QString &text) {
        return [text](const QString &, const QString &label) { return label == text; };
    };
    auto refs = [&](const std::vector<Found> &found) {
        QStringList out;
        for (const Found &f : found)
            out << FoundRef(f, vKin_);
        return out;
    };

    QString komiRef;
    {
        // The last matching row is taken; komiRef stays empty if there is none, which also
        // switches off the billed formula below.
        const QStringList k = refs(FindRows(labelled(kKomiText), vKin_));
        if (!k.isEmpty())
            komiRef = k.last();
    }

    if (tplprint::FieldText(header(), "TAX_PRINT") == QStringLiteral("消費税出力")) {
        const QString baseLabel = taxIncluded ? kKomiText : kGokeiText;
        // Here the label alone is not enough: the row must also carry the separator marker, so a
        // line that merely has the same text is not used as the tax base.
        const QStringList bases = refs(
            FindRows([&](const QString &m, const QString &l) { return m == kSeparatorMarker && l == baseLabel; }, vKin_));
        const std::vector<Found> tax = FindRows(labelled(kTaxText), vKin_);
        // without a base row the tax keeps its plain amount
        if (!bases.isEmpty() && !tax.empty()) {
            // Non-taxable amounts are taken out of the base: a total in G40 and a non-taxable row
            // in G41 give G40-G41.
            QString base = bases.last();
            for (const QString &r : refs(FindRows(labelled(kHikazeiText), vKin_)))
                base += u'-' + r;
            // The total with tax contains the earlier invoices, so they are removed before the tax
            // is worked out; their tax is added back as a fixed amount after the formula.
            if (taxIncluded)
                for (const QString &r : refs(FindRows(labelled(kKiseikyuText), vKin_)))
                    base += u'-' + r;
            QString f = TaxFormula(tplprint::FieldText(header(), "TAX_HASU"), base,
                                   headerMoney("TAX_RITSU").toShortString(), taxIncluded);
            const Money earlier = headerMoney("S_KISEIKYU_TAX");
            if (taxIncluded && !earlier.isZero())
                f += signedText(earlier);
            // The cached figure must match what the closing plan put in this cell: S_TAX for
            // tax-included prices, S_KEI_TAX otherwise.
            PutFound(tax.front(), vKin_, f, headerNumber(taxIncluded ? "S_TAX" : "S_KEI_TAX"));
        }
    }

    // Matches the plan, which writes the advance and billed rows when the advance is not zero; the
    // total with tax is needed as the first term.
    if (!headerMoney("UCHIKIN").isZero() && !komiRef.isEmpty()) {
        QString f = komiRef;
        for (const QString &r : refs(FindRows(labelled(kUchikinText), vKin_)))
            f += u'+' + r;
        const std::vector<Found> billed = FindRows(labelled(kSeikyuText), vKin_);
        if (!billed.empty())
            PutFound(billed.front(), vKin_, f, headerNumber("SASHIHIKI"));
    }
}

void InvoiceBook::valueConversion()
{
    // Values in place of formulas: the amount columns of the line rows and
    // the cover's linked totals, with the figures the program holds.
    static const char *const coverTotals[] = {
        "S_KOJI_KEI",         "S_H_FUKURIHI",       "S_H_FUKURIHI_KENPO", "S_H_FUKURIHI_KAIGO",
        "S_H_FUKURIHI_KOSEI", "S_H_FUKURIHI_JIDO",  "S_H_FUKURIHI_KOYO",  "S_H_FUKURIHI_ROSAI",
        "S_KEI",              "S_HIKAZEI",          "S_KEI_TAX",          "S_TAX",
        "S_AF_NEBIKI",        "S_KISEIKYU",         "S_KEI_KOMI",         "UCHIKIN"};
    // Each variable name is made by putting "**" before the field name, so the table works for
    // pairs spelled alike. **S_TOTAL takes its figure from SASHIHIKI and is added separately.
    std::vector<CoverTotal> totals;
    for (const char *field : coverTotals)
        totals.push_back({"**" + QByteArray(field), headerNumber(field)});
    totals.push_back({"**S_TOTAL", headerNumber("SASHIHIKI")});
    ConvertValues({vTanka_, vKin_, vTeika_, vNebiki_}, totals, true,
                  {{"**KAISYA", tplprint::FieldText(kaisya_, "KAISYA_NAME")}});
}

}  // namespace tplbook
