/*
 * Prints the execution budget through a TemplateSink, either in a fixed layout or in the user's
 * template. BudgetPrint writes the cover and then the lines, block by block under their headings
 * or in one run down the tree; BudgetTemplatePrint passes a block list to Blocks and fills a
 * larger set of template cells. Both read the lines from the tree of TYosanModel, share
 * WriteBudgetCover and BudgetBlockLine, and take their closing lines from the common table. Y is
 * the current row and PRINT_SHEET the current sheet: a row is filled at Y first, and Y moves on
 * afterwards.
 */
#include "output/print/budget_print.h"

#include "output/print/budget_closing.h"

#include "output/print/template_vars.h"

#include "data/modules/dm_db_m.h"
#include "editors/purchasing/yosan_model.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/format_float.h"
#include "platform/report/report.h"

namespace tplprint {

namespace {

const QString kKomokuNo = QStringLiteral("**KOMOKU_NO");
const QString kKomokuName = QStringLiteral("**KOMOKU_NAME");
const QString kShiyo = QStringLiteral("**SHIYO");
const QString kFullWidthSpace = QStringLiteral("\u3000");

// The fallback for unit prices with a fraction: at most two decimals, with a section of its own
// for negatives, so 1234.5 shows as 1,234.5 and -1234.5 as -1,234.5.
const QString &defaultTankaDecimal()
{
    static const QString f = QStringLiteral("#,##0.##;-#,##0.##");
    return f;
}

}  // namespace

// The second setting counts only for the default print: any printKubun other than "既定" gives the
// user's template whatever dfOut holds. An empty or unknown dfOut falls to PerHeading.
BudgetVariant BudgetVariantOf(const QString &printKubun, const QString &dfOut)
{
    if (printKubun != QStringLiteral("既定"))
        return BudgetVariant::UserTemplate;
    return dfOut == QStringLiteral("先頭から") ? BudgetVariant::AsDisplayed : BudgetVariant::PerHeading;
}

BudgetPrint::BudgetPrint(TemplateSink &sink, TDM_db_m &dm, const TYosanModel &model, ds::ClientDataSet &kaisya,
                         ds::ClientDataSet &settings, Options options, int &y, QString &printSheet, int incY,
                         int linesPerPage)
    : TemplateDocument(sink, settings, y, printSheet, incY),
      dm_(dm),
      model_(model),
      kaisya_(kaisya),
      options_(std::move(options))
{
    // Filled in once here, so unitPrice can use the format without testing for an empty one.
    if (options_.tankaDecimalFormat.isEmpty())
        options_.tankaDecimalFormat = defaultTankaDecimal();
    if (options_.riekiRitsuFormat.isEmpty())
        options_.riekiRitsuFormat = QStringLiteral(",0.0");
    FixedLayout(QStringLiteral("実行予算書"), linesPerPage);
}

// Number and unit share one cell. A zero quantity leaves the unit alone: 0 with "式" gives "式",
// while 1234.5 with "m" gives "1,234.5m".
QString BudgetPrint::QuantityText(const Money &su, const QString &tani)
{
    if (su.isZero())
        return tani;
    return ds::FormatFloat(QStringLiteral("#,##0.####"), su.toDouble()) + tani;
}

// ---- Cover ----

tplvars::VarList ReadBudgetCoverTexts(TDM_db_m &dm, const ds::ClientDataSet &header)
{
    // The budget's own texts: the dataset is closed again whatever happens.
    ds::ClientDataSet &texts = *dm.CDS_MITSUMORI_Y;
    // The dataset belongs to the data module and may still be open for another budget, so it is
    // closed before M_ID changes.
    texts.Close();
    tplvars::VarList vars;
    try {
        texts.Params()[QStringLiteral("M_ID")] = FieldText(header, "M_ID");
        texts.Open(dm.SQLC_DB);
        vars = tplvars::BudgetCoverTexts(texts, header);
    } catch (...) {
        texts.Close();
        // Rethrown so that a failed read reaches the caller instead of passing for a cover without
        // texts.
        throw;
    }
    texts.Close();
    return vars;
}

// Writes the cover in a fixed order: the page is begun, the header's variables are filled, then
// the budget's own texts, then the stamp. With leaveOpen the page is not ended here, and ending it
// becomes the caller's duty.
void WriteBudgetCover(TemplateSink &sink, const BudgetCoverInput &in, bool leaveOpen)
{
    const ds::ClientDataSet &h = in.header;
    // The fallback is repeated here because BudgetTemplatePrint passes its options on as they
    // came, while BudgetPrint has already replaced an empty format in its constructor.
    const QString rateFormat = tplvars::BudgetRateFormat(in.riekiRitsuFormat.isEmpty() ? QStringLiteral(",0.0")
                                                                                       : in.riekiRitsuFormat);
    sink.BeginPage(QStringLiteral("表紙"), QStringLiteral("1"));
    tplvars::Write(sink, tplvars::BudgetCover(h, in.kaisya, in.summaryDate,
                                              in.dm.GET_KOJI_CD(FieldText(h, "KOJI_ID")), rateFormat));

    tplvars::Write(sink, ReadBudgetCoverTexts(in.dm, h));

    if (in.picture)
        tplvars::WriteStamp(sink, FieldText(h, "IMAGE1"), in.settings);
    if (!leaveOpen)
        sink.EndPage();
}

void BudgetPrint::Cover()
{
    // The last member decides whether the IMAGE1 stamp is written: this print stamps only with
    // options_.userTemplate, the template print in every case.
    WriteBudgetCover(sink_, {dm_, model_.Header(), kaisya_, format_, options_.summaryDate, options_.riekiRitsuFormat,
                             options_.userTemplate});
}

// ---- Pages ----

void BudgetPrint::beginPage()
{
    // UCHIWAKE_SET comes before BeginPage, which opens the page on the sheet that PRINT_SHEET
    // names at that moment.
    UCHIWAKE_SET();
    sink_.BeginPage(PRINT_SHEET, QStringLiteral("1"));
    // PerHeading reads this at its end to know whether there is a page to close.
    pageBegun_ = true;
    PAGE_HEADER_WRITE();
    Y = 0;
}

void BudgetPrint::PAGE_HEADER_WRITE()
{
    const ds::ClientDataSet &h = model_.Header();
    HeaderStr(QStringLiteral("**KAISYA"), FieldText(kaisya_, "KAISYA_NAME"));
    HeaderStr(QStringLiteral("**M_NO"), FieldText(h, "M_NO"));
    HeaderStr(QStringLiteral("**KOJI_NAME"), FieldText(h, "KOJI_NAME"));
    const QString date = QStringLiteral("集計日：") + options_.summaryDate;
    // The two print modes differ in how the date cell is written: as a value when printing as
    // displayed, as a string per heading. Both set the flag before their first beginPage, since
    // the header is written there.
    if (headerAsValue_)
        HeaderValue(QStringLiteral("**SYUKEI_DATE"), date);
    else
        HeaderStr(QStringLiteral("**SYUKEI_DATE"), date);
}

// Returns a copy of the line, so the tree stays untouched. Where a line has nothing but orders
// below it and there is exactly one, that order's details move up into the copy and the order
// needs no row of its own. Quantity, unit, price, number, date and order supplier come from the
// order; the amounts, such as R_T_KEI, remain the line's.
TJikkoTreeData BudgetBlockLine(const TYosanModel &model, tree::NodeId n)
{
    const tree::Tree<TJikkoTreeData> &t = model.VST();
    TJikkoTreeData d = t.Data(n);
    if (!model.OrdersBelowOnly(n))
        return d;
    // Relies on OrdersBelowOnly being true only for a node that has a child; otherwise there would
    // be no first child to read.
    const tree::NodeId order = t.FirstChild(n);
    if (t.NextSibling(order) != tree::NoNode)
        return d;  // several orders: their sum and what they share
    const TJikkoTreeData &o = t.Data(order);
    d.R_T_SU = o.R_T_SU;
    d.R_T_TANI = o.R_T_TANI;
    d.R_T_TANKA = o.R_T_TANKA;
    d.R_T_TAX_FLG = o.R_T_TAX_FLG;
    d.R_T_BIKOU = o.R_T_BIKOU;
    d.R_T_JYOKYO_FLG = o.R_T_JYOKYO_FLG;
    d.R_T_NO = o.R_T_NO;
    d.R_HAKKO_DATE = o.R_HAKKO_DATE;
    d.R_TYUMON_HATTYUSAKI_ID = o.R_TYUMON_HATTYUSAKI_ID;
    d.R_TYUMON_HATTYUSAKI_NAME = o.R_TYUMON_HATTYUSAKI_NAME;
    return d;
}

// Gives the starts of the blocks as positions in the tree's pre-order, not as node ids. Blocks
// made up of the orders under one line are taken out, because BudgetBlockLine already shows what
// such a line can say about its orders.
std::vector<int> BudgetBlockList(const TYosanModel &model, const QString &mode)
{
    const tree::Tree<TJikkoTreeData> &t = model.VST();
    std::vector<int> blocks = tplprint::BlockList(t, mode, {}, true);
    if (blocks.empty())
        return blocks;
    const std::vector<tree::NodeId> order = PreOrder(t);
    // The positions index the PreOrder list, so both must come from the same unchanged tree. For a
    // top-level block the parent is NoNode, and OrdersBelowOnly is asked about that too.
    std::erase_if(blocks, [&](int i) { return model.OrdersBelowOnly(t.Parent(order[size_t(i)])); });
    return blocks;
}

// Collects the first node of each group of siblings. Going down the tree, a node deeper than the
// one before it is a first child and opens a block: levels 0, 1, 1, 2, 1, 0 give blocks at the
// first, second and fourth node. Groups of orders below a line are left out.
std::vector<tree::NodeId> BudgetPrint::BlockList() const
{
    const tree::Tree<TJikkoTreeData> &t = model_.VST();
    std::vector<tree::NodeId> out;
    int previous = -1;
    for (tree::NodeId n = t.First(); n != tree::NoNode; n = t.Next(n)) {
        if (out.empty() || (t.Level(n) > previous && !model_.OrdersBelowOnly(t.Parent(n))))
            out.push_back(n);
        // Updated for skipped order rows as well; otherwise the second order of a group would
        // again look deeper than its predecessor.
        previous = t.Level(n);
    }
    return out;
}

// Prints the cover, then each block under its parent's heading line. The top-level block comes
// first and carries the closing lines directly below it, so the totals stand ahead of the detailed
// blocks.
void BudgetPrint::PerHeading()
{
    const tree::Tree<TJikkoTreeData> &t = model_.VST();
    const bool breakMode = FormatOn("DF_KAI_PAGE_FLG");
    headerAsValue_ = false;
    Cover();
    UCHIWAKE_SET();
    const std::vector<tree::NodeId> blocks = BlockList();
    for (size_t b = 0; b < blocks.size(); ++b) {
        // Only the first block opens a page through beginPage; later blocks go on from there by a
        // page break or an empty line, depending on DF_KAI_PAGE_FLG.
        const tree::NodeId first = blocks[b];
        if (b == 0)
            beginPage();
        else if (breakMode)
            PageBreak(true);
        else
            ++Y;  // one empty line between blocks
        PageFullCheck();
        // The top-level block has no parent and therefore no heading line.
        const tree::NodeId parent = t.Parent(first);
        if (parent != tree::NoNode) {
            headingLine(parent);
            ++Y;
        }
        // Walks the siblings only. Children of a line are printed later, in the block that starts
        // at its first child.
        for (tree::NodeId n = first; n != tree::NoNode; n = t.NextSibling(n)) {
            PageFullCheck();
            detailLine(n, false);
            ++Y;
        }
        if (parent == tree::NoNode) {
            ClosingLines();
            ++Y;
            // the top-level block keeps its page to itself
            if (!breakMode)
                Y = std::max(Y, LinesPerPage());
        }
    }
    // An empty tree gives no block and so no page; EndPage would then have nothing to close.
    if (pageBegun_)
        sink_.EndPage();
}

// Prints the tree from top to bottom as one run, orders included as rows of their own, with the
// closing lines after the last row. The page is begun before the loop, so an empty budget still
// gets its page header and closing lines, and EndPage needs no test.
void BudgetPrint::AsDisplayed()
{
    const tree::Tree<TJikkoTreeData> &t = model_.VST();
    headerAsValue_ = true;
    Cover();
    beginPage();
    for (tree::NodeId n = t.First(); n != tree::NoNode; n = t.Next(n)) {
        PageFullCheck();
        detailLine(n, true);
        ++Y;
    }
    ClosingLines();
    sink_.EndPage();
}

// ---- Lines ----

void BudgetPrint::put(const QString &var, const QString &text)
{
    sink_.PutStr(At(var), text);
}

void BudgetPrint::putValue(const QString &var, const QVariant &value)
{
    sink_.PutValue(At(var), value);
}

// With unlessZero a zero leaves the cell untouched; without it a 0 is written.
void BudgetPrint::putMoney(const QString &var, const Money &value, bool unlessZero)
{
    if (unlessZero && value.isZero())
        return;
    sink_.PutValue(At(var), value.toDouble());
}

// A zero price writes nothing. A whole price such as 1500 keeps the format the cell already has;
// 1500.5 also gets the decimal format. formatFirst settles whether that format goes in before or
// after the value: the ordered price in detailLine asks for it after, the estimate and budget
// prices before.
void BudgetPrint::unitPrice(const QString &var, const Money &value, bool formatFirst)
{
    if (value.isZero())
        return;
    const bool fraction = !value.isWhole();
    if (fraction && formatFirst)
        sink_.PutFormat(At(var), options_.tankaDecimalFormat);
    sink_.PutValue(At(var), value.toDouble());
    if (fraction && !formatFirst)
        sink_.PutFormat(At(var), options_.tankaDecimalFormat);
}

void BudgetPrint::headingLine(tree::NodeId parent)
{
    const TJikkoTreeData &d = model_.VST().Data(parent);
    for (const QString &var : {kKomokuNo, kKomokuName, kShiyo})
        sink_.PutFontStyle(At(var), 1);
    put(kKomokuNo, d.R_KOMOKU_NO);
    put(kKomokuName, d.R_KOMOKU_NAME);
    // The heading has no tax cell of its own here, so the tax mark is joined to the specification
    // with a full-width space, and only when there is one.
    put(kShiyo, d.R_TAX_FLG.isEmpty() ? d.R_SHIYO : d.R_SHIYO + kFullWidthSpace + d.R_TAX_FLG);
}

// Fills one row for a node in either mode. Per heading, the line comes through BudgetBlockLine and
// may carry its single order; as displayed, the order has its own row and merging it would show it
// twice.
void BudgetPrint::detailLine(tree::NodeId n, bool asDisplayed)
{
    const tree::Tree<TJikkoTreeData> &t = model_.VST();
    // as displayed the order rows below a line print as they stand
    const TJikkoTreeData d = asDisplayed ? t.Data(n) : BudgetBlockLine(model_, n);
    // Subtotal and total rows hold their sums in the SYOKEI fields, so the amounts below are taken
    // from there instead of the KEI fields.
    const bool subtotal = d.R_KUBUN_FLG == QStringLiteral("小計") || d.R_KUBUN_FLG == QStringLiteral("合計");
    // Stays false per heading, where a line with children prints its amounts too.
    const bool parent = asDisplayed && t.HasChildren(n);
    // The style is written for ordinary rows as well, as 0, so that a row does not depend on what
    // its cells had before.
    if (asDisplayed)
        for (const QString &var : {kKomokuNo, kKomokuName, kShiyo})
            sink_.PutFontStyle(At(var), parent ? 1 : 0);
    put(kKomokuNo, d.R_KOMOKU_NO);
    if (subtotal)
        sink_.PutIndent(At(kKomokuName), report::kTotalLabelIndent);
    put(kKomokuName, d.R_KOMOKU_NAME);
    put(kShiyo, d.R_SHIYO);
    put(QStringLiteral("**TAX_FLG"), d.R_TAX_FLG);
    put(QStringLiteral("**T_TAX_FLG"), d.R_T_TAX_FLG);
    put(QStringLiteral("**M_SU"), QuantityText(d.R_M_SU, d.R_TANI));
    unitPrice(QStringLiteral("**M_TANKA"), d.R_M_TANKA, true);
    // a parent as displayed shows its estimate quantity and unit price only
    if (!parent) {
        putMoney(QStringLiteral("**M_KEI"), subtotal ? d.R_M_SYOKEI : d.R_M_KEI, true);
        put(QStringLiteral("**Y_SU"), QuantityText(d.R_Y_SU, d.R_TANI));
        unitPrice(QStringLiteral("**Y_TANKA"), d.R_Y_TANKA, true);
        putMoney(QStringLiteral("**Y_KEI"), subtotal ? d.R_Y_SYOKEI : d.R_Y_KEI, true);
        // The order carries its own unit, which may differ from the R_TANI used for the estimate
        // and budget quantities.
        put(QStringLiteral("**T_SU"), QuantityText(d.R_T_SU, d.R_T_TANI));
        unitPrice(QStringLiteral("**T_TANKA"), d.R_T_TANKA, false);
        putMoney(QStringLiteral("**T_KEI"), subtotal ? d.R_T_SYOKEI : d.R_T_KEI, true);
        putMoney(QStringLiteral("**YOSAN_ZAN"), subtotal ? d.R_YOSAN_ZAN_SYOKEI : d.R_YOSAN_ZAN, true);
    }
    put(QStringLiteral("**T_NO"), d.R_T_NO);
    // Passed on as a value, not turned into text as the neighbouring cells are.
    putValue(QStringLiteral("**HAKKO_DATE"), d.R_HAKKO_DATE);
    put(QStringLiteral("**HATTYUSAKI_NAME"), d.R_HATTYUSAKI_NAME);
    put(QStringLiteral("**TYUMON_HATTYUSAKI_NAME"), d.R_TYUMON_HATTYUSAKI_NAME);
    put(QStringLiteral("**TEKIYO"), d.R_TEKIYO);
    put(QStringLiteral("**T_BIKOU"), d.R_T_BIKOU);
}

// ---- Closing lines ----

void BudgetPrint::ClosingLines()
{
    const ds::ClientDataSet &h = model_.Header();
    using L = BudgetLine;
    // With tax included the total with tax comes before the tax and the plain total closes the
    // list; otherwise the total leads and the total with tax ends it. NotNull on the total drops
    // it when M_KEI is null, though a 0 there keeps the row.
    const std::vector<BudgetStep> steps =
        BudgetTaxIncluded(h)
            ? std::vector<BudgetStep>{{L::DiscountAfter}, {L::WorksTotal}, {L::Welfare}, {L::TotalWithTax},
                                      {L::NonTaxable}, {L::Tax}, {L::Total, BudgetWhen::NotNull}}
            : std::vector<BudgetStep>{{L::DiscountBefore}, {L::WorksTotal}, {L::Welfare},
                                      {L::Total, BudgetWhen::NotNull}, {L::NonTaxable}, {L::Tax}, {L::TotalWithTax}};
    for (const BudgetStep &st : steps) {
        const BudgetClosingLine &r = BudgetClosingOf(st.id);
        // Tested before the page check, so a line that is not shown cannot cause a page break.
        if (!BudgetLineShown(r, st.when, h))
            continue;
        // the end of a full page is not guarded here
        if (Y >= LinesPerPage())
            PageBreak(false);
        // the works total, the welfare cost and the non-taxable part are
        // written guarded (but for the remaining amount); the totals and
        // the tax, and every remaining amount, only when not 0
        const bool guardedLine = st.id == L::WorksTotal || st.id == L::Welfare || st.id == L::NonTaxable;
        // Discounts belong to neither group: their amount is written unguarded, and a stored 0
        // prints as 0.
        const bool totals = st.id == L::Total || st.id == L::Tax || st.id == L::TotalWithTax;
        auto step = [](bool guarded, auto &&op) {
            if (guarded)
                Guarded(op);
            else
                op();
        };
        step(guardedLine, [&] {
            sink_.PutIndent(At(kKomokuName), report::kTotalLabelIndent);
            sink_.PutStr(At(kKomokuName), QString::fromUtf8(r.label));
        });
        const std::pair<const char *, const char *> amounts[] = {
            {"**M_KEI", r.m}, {"**Y_KEI", r.y}, {"**T_KEI", r.t}, {"**YOSAN_ZAN", r.zan}};
        for (const auto &[var, field] : amounts) {
            if (!field)
                continue;
            // Compares pointers, not names. It works because the field was copied from this same
            // row, and it needs the remaining amount's field to differ from the row's other three.
            const bool zan = field == r.zan;
            // For the works total an ordered amount of 0 is printed as 0, while a remaining amount
            // of 0 leaves its cell blank.
            step(guardedLine && !zan,
                 [&] { putMoney(QString::fromLatin1(var), FieldMoney(h, field), totals || zan); });
        }
        if (r.remark)
            put(QStringLiteral("**TEKIYO"), FieldText(h, r.remark));
        ++Y;
    }
}

// ---- In the user's template ----

namespace {

const QString kNo = QStringLiteral("**NO");
const QString kKomoku = QStringLiteral("**KOMOKU");
const QString kKikaku = QStringLiteral("**KIKAKU");

// The cells of a decorated total or closing line.
const QStringList &keiCells()
{
    // Used both for total rows among the lines and for the closing table, so a cell added here
    // changes the decoration of both. Quantities and unit prices are not in the list.
    static const QStringList cells{kKomoku,
                                   QStringLiteral("**M_KINGAKU"),
                                   QStringLiteral("**Y_KINGAKU"),
                                   QStringLiteral("**T_KINGAKU"),
                                   QStringLiteral("**Y_ZANDAKA"),
                                   QStringLiteral("**T_NO"),
                                   QStringLiteral("**T_DATE"),
                                   QStringLiteral("**HATTYUSAKI_CD"),
                                   QStringLiteral("**HATTYUSAKI_NAME"),
                                   QStringLiteral("**T_HATTYUSAKI_CD"),
                                   QStringLiteral("**T_HATTYUSAKI_NAME"),
                                   QStringLiteral("**T_BIKOU"),
                                   QStringLiteral("**M_BIKOU"),
                                   QStringLiteral("**UCHIWAKE_MEMO")};
    return cells;
}

}  // namespace

// Takes the options as they come, without filling in defaults: an empty profit rate format is
// handled in WriteBudgetCover, and the number formats of the lines come from the settings.
// supplierCd may be empty; lineRow tests it before each call.
BudgetTemplatePrint::BudgetTemplatePrint(TemplateSink &sink, TDM_db_m &dm, const TYosanModel &model,
                                         ds::ClientDataSet &kaisya, ds::ClientDataSet &settings,
                                         BudgetPrint::Options options,
                                         std::function<QString(const QString &)> supplierCd, int &y,
                                         QString &printSheet, int incY)
    : DocumentPrint(sink, settings, model.Lines(), model.VST(), y, printSheet, incY),
      dm_(dm),
      model_(model),
      kaisya_(kaisya),
      options_(std::move(options)),
      supplierCd_(std::move(supplierCd))
{
}

// PRINT_SHEET must already hold the sheet of the lines when this runs, since it decides whether
// the cover page is ended.
void BudgetTemplatePrint::Cover()
{
    // With the lines on the cover the page stays open for them.
    WriteBudgetCover(sink_,
                     {dm_, model_.Header(), kaisya_, format_, options_.summaryDate, options_.riekiRitsuFormat, true},
                     PRINT_SHEET == QStringLiteral("表紙"));
}

std::vector<int> BudgetTemplatePrint::BlockList() const
{
    // every line of the budget prints: no parent is left out, and the
    // children of a hiding line still make their block
    return BudgetBlockList(model_, FormatText("HIDE_CHILD_PRINT_FLG"));
}

void BudgetTemplatePrint::Breakdown()
{
    Blocks(BlockList());
}

void BudgetTemplatePrint::PAGE_HEADER_WRITE()
{
    const ds::ClientDataSet &h = model_.Header();
    // The block label goes into the page header only while this setting is null; any stored value
    // suppresses it.
    if (FieldIsNull(format_, "DTL_NOT_KAIPAGE_FLG"))
        HeaderStr(QStringLiteral("**MIDASHI"), label_);
    HeaderStr(QStringLiteral("**KAISYA"), FieldText(kaisya_, "KAISYA_NAME"));
    HeaderStr(QStringLiteral("**M_NO"), FieldText(h, "M_NO"));
    HeaderStr(QStringLiteral("**KOJI"), FieldText(h, "KOJI_NAME"));
    HeaderStr(QStringLiteral("**KOKYAKU"), tplvars::Kokyaku(h));
    HeaderStr(QStringLiteral("**SYUKEI_DATE"), QStringLiteral("集計日：") + options_.summaryDate);
}

QString BudgetTemplatePrint::blockLabel(tree::NodeId first) const
{
    return model_.KomokuLabelWrite(first);
}

// The third text is the remark, R_TEKIYO, where the fixed print's headingLine shows the
// specification.
TreeDocument::Heading BudgetTemplatePrint::heading(tree::NodeId parent) const
{
    const TJikkoTreeData &p = model_.VST().Data(parent);
    return {p.R_KOMOKU_NO, p.R_KOMOKU_NAME, p.R_TEKIYO};
}

// Prints one group of siblings. lineRow takes no argument and reads line_, so line_ has to be set
// before each call.
void BudgetTemplatePrint::blockLines(tree::NodeId first, bool)
{
    const tree::Tree<TJikkoTreeData> &t = model_.VST();
    for (tree::NodeId n = first; n != tree::NoNode; n = t.NextSibling(n)) {
        PageFullCheck();
        line_ = n;
        lineRow();
        ++Y;
    }
}

// Fills the template's cells for line_, with a single order merged in by BudgetBlockLine.
// Subtotals and totals differ in three ways: decorated cells, an indented name, and amounts from
// the SYOKEI fields that are written even when 0.
void BudgetTemplatePrint::lineRow()
{
    const TJikkoTreeData d = BudgetBlockLine(model_, line_);
    const bool total = d.R_KUBUN_FLG == QStringLiteral("小計") || d.R_KUBUN_FLG == QStringLiteral("合計");
    const QString suWhole = FormatText("SU_FORMAT");
    const QString suFrac = FormatText("SU_DECIMAL_FORMAT");
    const QString tankaWhole = FormatText("TANKA_FORMAT");
    const QString tankaFrac = FormatText("TANKA_DECIMAL_FORMAT");
    const Money one = Money::fromInt(1);

    // a format and its value, or an indent and its text, in one attempt
    auto number = [&](const QString &var, const Money &v, const QString &whole, const QString &frac) {
        // The cell is looked up once, outside the attempt, so format and value go to the same
        // place.
        const CellRef c = At(var);
        Guarded([&] {
            sink_.PutFormat(c, NumberFormat(v, whole, frac));
            sink_.PutValue(c, v.toDouble());
        });
    };
    auto quantity = [&](const char *var, const Money &su) {
        if (!su.isZero())
            number(QString::fromLatin1(var), su, suWhole, suFrac);
    };
    // A price for a quantity of exactly 1 only repeats the amount and is left out unless tankaFlg_
    // is set: 1 at 50,000 shows no price, 2 at 50,000 does. A quantity of 0 does not hide the
    // price.
    auto unitPrice = [&](const char *var, const Money &tanka, const Money &su) {
        if (!tanka.isZero() && (su != one || tankaFlg_))
            number(QString::fromLatin1(var), tanka, tankaWhole, tankaFrac);
    };
    auto amount = [&](const char *var, const Money &v, bool written) {
        if (written)
            Value(QString::fromLatin1(var), v.toDouble());
    };

    if (total)
        KEI_FONT_SET(keiCells());
    Str(kNo, d.R_KOMOKU_NO);
    if (total) {
        const CellRef c = At(kKomoku);
        Guarded([&] {
            sink_.PutIndent(c, report::kTotalLabelIndent);
            sink_.PutStr(c, d.R_KOMOKU_NAME);
        });
    } else {
        Str(kKomoku, d.R_KOMOKU_NAME);
    }
    Str(kKikaku, d.R_SHIYO);
    quantity("**M_SU", d.R_M_SU);
    quantity("**Y_SU", d.R_Y_SU);
    Str(QStringLiteral("**TANI"), d.R_TANI);
    unitPrice("**M_TANKA", d.R_M_TANKA, d.R_M_SU);
    unitPrice("**Y_TANKA", d.R_Y_TANKA, d.R_Y_SU);
    amount("**M_KINGAKU", total ? d.R_M_SYOKEI : d.R_M_KEI, total || !d.R_M_KEI.isZero());
    amount("**Y_KINGAKU", total ? d.R_Y_SYOKEI : d.R_Y_KEI, total || !d.R_Y_KEI.isZero());
    quantity("**T_SU", d.R_T_SU);
    Str(QStringLiteral("**T_TANI"), d.R_T_TANI);
    unitPrice("**T_TANKA", d.R_T_TANKA, d.R_T_SU);
    amount("**T_KINGAKU", total ? d.R_T_SYOKEI : d.R_T_KEI, total || !d.R_T_KEI.isZero());
    // Tests the two amounts it is derived from, not the remainder itself: budget 100 and ordered
    // 100 prints a remaining 0, while a line with neither leaves the cell blank.
    amount("**Y_ZANDAKA", total ? d.R_YOSAN_ZAN_SYOKEI : d.R_YOSAN_ZAN,
           total || !d.R_Y_KEI.isZero() || !d.R_T_KEI.isZero());
    Str(QStringLiteral("**T_NO"), d.R_T_NO);
    Str(QStringLiteral("**T_JYOKYO"), d.R_T_JYOKYO_FLG);
    Value(QStringLiteral("**T_DATE"), d.R_HAKKO_DATE);
    // Without a lookup function the code cells receive an empty text.
    Str(QStringLiteral("**HATTYUSAKI_CD"), supplierCd_ ? supplierCd_(d.R_HATTYUSAKI_ID) : QString());
    Str(QStringLiteral("**HATTYUSAKI_NAME"), d.R_HATTYUSAKI_NAME);
    Str(QStringLiteral("**T_HATTYUSAKI_CD"), supplierCd_ ? supplierCd_(d.R_TYUMON_HATTYUSAKI_ID) : QString());
    Str(QStringLiteral("**T_HATTYUSAKI_NAME"), d.R_TYUMON_HATTYUSAKI_NAME);
    Str(QStringLiteral("**T_BIKOU"), d.R_T_BIKOU);
    // The same remark goes to two variables, so a template may use either name.
    Str(QStringLiteral("**M_BIKOU"), d.R_TEKIYO);
    Str(QStringLiteral("**BIKOU"), d.R_TEKIYO);
    Str(QStringLiteral("**UCHIWAKE_MEMO"), d.R_MEMO);
    Str(QStringLiteral("**TAX_FLG"), d.R_TAX_FLG);
    Str(QStringLiteral("**T_TAX_FLG"), d.R_T_TAX_FLG);
    Str(QStringLiteral("**SYUKEI_NAME"), d.R_SYUKEI_NAME);
}

// Builds the rows for ClosingTable instead of writing cells itself. Unlike the fixed print, it
// also hands over the profit and profit rate fields.
void BudgetTemplatePrint::ClosingLines()
{
    const ds::ClientDataSet &h = model_.Header();
    using L = BudgetLine;
    using W = BudgetWhen;
    // The list differs from the fixed print's: with tax included there is no plain total, and
    // without it the discount after tax is added before the last total. Tax and total with tax are
    // then shown only when their estimate amount is not null.
    const std::vector<BudgetStep> steps =
        BudgetTaxIncluded(h)
            ? std::vector<BudgetStep>{{L::DiscountAfter}, {L::WorksTotal}, {L::Welfare}, {L::TotalWithTax},
                                      {L::NonTaxable}, {L::Tax}}
            : std::vector<BudgetStep>{{L::DiscountBefore}, {L::WorksTotal},           {L::Welfare},
                                      {L::Total, W::NotNull},  {L::NonTaxable},           {L::Tax, W::NotNull},
                                      {L::DiscountAfter},      {L::TotalWithTax, W::NotNull}};
    std::vector<ClosingRow> rows;
    for (const BudgetStep &st : steps) {
        const BudgetClosingLine &r = BudgetClosingOf(st.id);
        ClosingRow row{r.label};
        // "[うち非課税]" also for what was ordered without tax
        row.enabled = BudgetLineShown(r, st.when, h);
        const std::pair<const char *, const char *> amounts[] = {
            {"**M_KINGAKU", r.m},          {"**Y_KINGAKU", r.y},         {"**RIEKI_RITSU", r.riekiRitsu},
            {"**RIEKI", r.rieki},          {"**T_KINGAKU", r.t},         {"**T_RIEKI_RITSU", r.tRiekiRitsu},
            {"**T_RIEKI", r.tRieki},       {"**Y_ZANDAKA", r.zan}};
        // A null field means the line has no amount on that side. Dropping the pair here keeps
        // null names out of the table; the welfare line, for example, passes only its estimate and
        // budget amounts.
        for (const auto &a : amounts)
            if (a.second)
                row.amounts.push_back(a);
        // Null for the lines that are not discounts.
        row.remark = r.remark;
        rows.push_back(row);
    }
    ClosingTable(rows, h, keiCells(), {});
}

}  // namespace tplprint
