/*
 * Prints a line tree as a sequence of blocks, each block being one set of sibling lines.
 * BlockListOfNodes picks the blocks as pre-order indices, and Blocks turns them back into nodes
 * over the same order, so the tree must stay unchanged between the two. For each block the loop
 * sets the breadcrumb, lets blockStart choose between a new page, a gap and a heading row, and
 * prints the filtered lines. The steps share the row counter Y, the sheet name PRINT_SHEET and
 * label_. The opening has to come before the loop, because it sets the sheet that blockStart
 * tests.
 */
#include "output/print/tree_document.h"

#include "platform/dataset/dataset.h"

namespace tplprint {

namespace {

const QString kNo = QStringLiteral("**NO");
const QString kKomoku = QStringLiteral("**KOMOKU");
const QString kKikaku = QStringLiteral("**KIKAKU");

}  // namespace

std::vector<tree::NodeId> PreOrder(const tree::NodeStore &t)
{
    std::vector<tree::NodeId> order;
    order.reserve(size_t(t.Count()));
    for (tree::NodeId n = t.First(); n != tree::NoNode; n = t.Next(n))
        order.push_back(n);
    return order;
}

// For example, the id A'1 becomes 'A''1'; a single quote left as it is would end the literal
// early.
QString FilterQuoted(const QString &id)
{
    QString q = id;
    q.replace(u'\'', QStringLiteral("''"));
    return u'\'' + q + u'\'';
}

// Walks the pre-order list and watches the level: a rise above `mark` means the node is the first
// child of the node before it, hence a possible block. Levels 0,1,2,1,0,1 give blocks 0,1,2,5 in
// mode "○". If node 0 hides its children, mode "" gives 0,5, or 0,1,5 with `hiddenLevelPrints`,
// and mode "●" gives 1,2. An empty tree gives no blocks.
std::vector<int> BlockListOfNodes(const tree::NodeStore &t, const QString &mode,
                                  const std::function<bool(tree::NodeId)> &hidesChildren,
                                  const std::function<bool(tree::NodeId)> &sold, bool hiddenLevelPrints)
{
    const std::vector<tree::NodeId> order = PreOrder(t);
    std::vector<int> blocks;
    if (order.empty())
        return blocks;
    // An empty `sold` lets every parent through; calling it without this test would throw.
    auto maySell = [&](tree::NodeId p) { return !sold || sold(p); };

    if (mode != QStringLiteral("●")) {
        const bool all = mode == QStringLiteral("○");
        // The top-level block is entered without asking `sold`, since it has no parent.
        blocks.push_back(0);
        int mark = t.Level(order[0]);
        for (size_t i = 0; i < order.size(); ++i) {
            const int level = t.Level(order[i]);
            if (level > mark) {
                // the first child of the node before: a block of its parent
                mark = level;
                const tree::NodeId p = t.Parent(order[i]);
                const bool parentHides = hidesChildren(p);
                // A parent refused here loses only its own block: unless the subtree is skipped
                // below, deeper parents are still tested for themselves.
                if (maySell(p) && (all || hiddenLevelPrints || (mode.isEmpty() && !parentHides)))
                    blocks.push_back(int(i));
                if (mode.isEmpty() && parentHides) {
                    // on past the parent's subtree
                    while (i + 1 < order.size() && t.Level(order[i + 1]) >= mark)
                        ++i;
                }
            } else if (level < mark) {
                // Coming back up lowers the mark, so that the next descent, even to a level
                // already seen, counts as a new block. Without it, index 5 in the example above
                // would be missed.
                mark = level;
            }
        }
    } else {
        int mark = 0;
        for (size_t i = 0; i < order.size(); ++i) {
            const tree::NodeId n = order[i];
            const int level = t.Level(n);
            if (level > mark) {
                mark = level;
                bool underHidden = false;
                tree::NodeId top = n;
                // A hiding line anywhere above makes the level hidden, not only the direct parent.
                // The walk goes up to the root even after one is found, because `top` must end as
                // the top-level ancestor that `sold` is asked about.
                for (tree::NodeId a = t.Parent(n); a != tree::NoNode; a = t.Parent(a)) {
                    underHidden = underHidden || hidesChildren(a);
                    top = a;
                }
                if (underHidden && maySell(top))
                    blocks.push_back(int(i));
            } else if (level < mark) {
                mark = level;
            }
        }
    }
    return blocks;
}

TreeDocument::TreeDocument(TemplateSink &sink, ds::ClientDataSet &format, ds::ClientDataSet &lines,
                           const tree::NodeStore &tree, int &y, QString &printSheet, int incY)
    : TemplateDocument(sink, format, y, printSheet, incY), lines_(lines), tree_(tree)
{
}

// A tree without blocks still reaches the final EndPage.
void TreeDocument::Blocks(const std::vector<int> &blocks)
{
    const std::vector<tree::NodeId> order = blocks.empty() ? std::vector<tree::NodeId>() : PreOrder(tree_);
    bool firstBlock = true;
    for (const int entry : blocks) {
        const tree::NodeId first = order[size_t(entry)];
        const bool top = tree_.Level(first) == 0;
        const tree::NodeId parent = top ? tree::NoNode : tree_.Parent(first);
        // Set before blockStart, because a page begun there can carry this breadcrumb in its
        // header.
        label_ = blockLabel(first);
        blockStart(parent, firstBlock);
        blockLines(first, top);

        if (top) {
            ClosingLines();
            // Needed when the top-level block was itself on a breakdown sheet: `firstBlock` is
            // then already false, and only a full page makes the next block's PageFullCheck break.
            if (FormatOn("DTL_NOT_KAIPAGE_FLG"))
                while (Y < LinesPerPage())
                    ++Y;
            UCHIWAKE_SET();
        }
    }
    sink_.EndPage();
}

// The count is taken once the filter is on, so it covers this block's records alone. The filter is
// still set on return, and the next block replaces it. Checking for a full page before a row, not
// after it, avoids starting a page that no line follows.
void TreeDocument::blockLines(tree::NodeId first, bool top)
{
    ds::ClientDataSet &d = lines_;
    d.SetFilter(blockFilter(first, top));
    d.SetFiltered(true);
    const int count = d.RecordCount();
    d.First();
    for (int i = 0; i < count; ++i) {
        PageFullCheck();
        lineRow();
        d.Next();
        ++Y;
    }
}

// Leaves Y at the row for the block's first line. A top-level block on the cover sheet falls
// through and keeps `firstBlock` true, so in continuous printing the next block still gets its
// page break on the breakdown sheet.
void TreeDocument::blockStart(tree::NodeId parent, bool &firstBlock)
{
    const bool continuous = FormatOn("DTL_NOT_KAIPAGE_FLG");
    const bool onBreakdown = PRINT_SHEET == QStringLiteral("内訳");
    const bool hasParent = parent != tree::NoNode;
    if (continuous && onBreakdown) {
        if (firstBlock) {
            firstBlock = false;
            PageBreak(true);
        } else {
            ++Y;  // one empty row between two blocks
        }
        // Comes before the heading, so that the heading is not written on a page that is already
        // full.
        PageFullCheck();
        if (hasParent) {
            headingRow(parent);
            ++Y;
        }
    } else if (onBreakdown) {
        // No heading row on a page per block: there the page header names the block through
        // "**MIDASHI".
        PageBreak(true);
    } else if (hasParent) {
        if (firstBlock) {
            firstBlock = false;
            Y = 0;
            headingRow(parent);
            ++Y;
        } else if (!continuous) {
            PageBreak(true);
        } else {
            ++Y;
            headingRow(parent);
            ++Y;
        }
    }
    // the top-level block on the cover sheet goes on at Y
}

void TreeDocument::headingRow(tree::NodeId parent)
{
    static const QStringList cells{kNo, kKomoku, kKikaku};
    const Heading h = heading(parent);
    MIDASHI_FONT_SET(cells);
    Str(kNo, h.no);
    Str(kKomoku, h.name);
    Str(kKikaku, h.remark);
}

// The conditions come first, so a welfare row that is skipped brings no insurance rows or empty
// rows with it. A row without a remark leaves "**BIKOU" out of its values.
void TreeDocument::ClosingTable(const std::vector<ClosingRow> &rows, const ds::ClientDataSet &h,
                                const QStringList &keiCells, const QStringList &sides)
{
    for (const ClosingRow &c : rows) {
        if (!c.enabled)
            continue;
        if (c.when == When::NonZero && FieldMoney(h, c.test).isZero())
            continue;
        if (c.when == When::NotNull && FieldIsNull(h, c.test))
            continue;
        const bool detail = c.welfare && FormatOn("H_FUKURIHI_DTL_FLG");
        if (detail)
            welfareBreakdown(h, sides);
        Values values;
        for (const auto &[var, field] : c.amounts)
            values.emplace_back(QString::fromLatin1(var), FieldMoney(h, field).toDouble());
        if (c.remark)
            values.emplace_back(QStringLiteral("**BIKOU"), FieldText(h, c.remark));
        ClosingLineBlock(keiCells, QString::fromUtf8(c.label), values);
        if (detail)
            ++Y;  // one empty row after the welfare cost
    }
}

// Field and variable names are put together from the side and the insurance. For "M_" and KENPO
// the amount is M_H_FUKURIHI_KENPO, the rate KENPO_RITSU and the unit price M_ROUMUHI, written to
// "**M_KINGAKU", "**M_SU" and "**M_TANKA". The amount is the stored one, not recomputed from rate
// and labour cost.
void TreeDocument::welfareBreakdown(const ds::ClientDataSet &h, const QStringList &sides)
{
    static const char *const insurances[] = {"KENPO", "KAIGO", "KOSEI", "JIDO", "KOYO", "ROSAI"};
    const QString suWhole = FormatText("SU_FORMAT");
    const QString suFrac = FormatText("SU_DECIMAL_FORMAT");
    // Returns the bytes by value: constData() on the result is valid only within the same full
    // expression, so the pointer must not be kept in a variable.
    auto field = [](const QString &name) { return name.toLatin1(); };
    ++Y;  // one empty row after the work total
    for (const char *x : insurances) {
        const QString name = QString::fromLatin1(x);
        std::vector<Money> amounts;
        bool any = false;
        for (const QString &side : sides) {
            amounts.push_back(FieldMoney(h, field(side + QStringLiteral("H_FUKURIHI_") + name).constData()));
            // One side with an amount is enough to print the row, and the other sides then show 0.
            // With no amount on any side the insurance takes up no row.
            any = any || !amounts.back().isZero();
        }
        if (!any)
            continue;
        PageFullCheck();
        Str(kKomoku, FieldText(h, field(name + QStringLiteral("_STR")).constData()));
        const Money ratio = FieldMoney(h, field(name + QStringLiteral("_K_RITSU")).constData());
        // The note appears only when the ratio differs from 100; an empty ratio reads as 0 and is
        // therefore noted as well.
        if (ratio != Money::fromInt(100))
            Str(kKikaku, QStringLiteral("加入比率（") + ratio.toShortString() + QStringLiteral("%）"));
        const Money rate = FieldMoney(h, field(name + QStringLiteral("_RITSU")).constData());
        for (const QString &side : sides) {
            const QString var = QStringLiteral("**") + side + QStringLiteral("SU");
            Format(var, NumberFormat(rate, suWhole, suFrac));
            Value(var, rate.toDouble());
        }
        Str(QStringLiteral("**TANI"), QStringLiteral("%"));
        for (const QString &side : sides)
            Value(QStringLiteral("**") + side + QStringLiteral("TANKA"),
                  FieldMoney(h, field(side + QStringLiteral("ROUMUHI")).constData()).toDouble());
        // `amounts` was filled in the order of `sides`, so the same index belongs to both.
        for (size_t i = 0; i < size_t(sides.size()); ++i)
            Value(QStringLiteral("**") + sides[qsizetype(i)] + QStringLiteral("KINGAKU"), amounts[i].toDouble());
        ++Y;
    }
}

void DocumentPrint::Opening()
{
    tankaFlg_ = FormatOn("TANKA_FLG");
    // Printing only the hidden levels makes no cover page: the lines then
    // start on the breakdown sheet, so that the first block begins a page
    // instead of writing to none.
    if (FormatOn("DTL_ON_HYOSHI_FLG") && FormatText("HIDE_CHILD_PRINT_FLG") != QStringLiteral("●"))
        HYOSHI_SET();
    else
        UCHIWAKE_SET();
}

// In the "●" mode no page is begun here, which matches Opening starting on the breakdown sheet in
// that mode.
void DocumentPrint::CoverPage(const ds::ClientDataSet &h, const ds::ClientDataSet &kaisya,
                              const tplvars::DocumentProfile &profile,
                              const std::function<QString(const QString &)> &kojiCd,
                              const std::vector<tplvars::VarList> &amounts)
{
    if (FormatText("HIDE_CHILD_PRINT_FLG") == QStringLiteral("●"))
        return;

    sink_.BeginPage(QStringLiteral("表紙"), QStringLiteral("1"));

    const QString kojiId = FieldText(h, "KOJI_ID");
    // Both an empty project id and an empty `kojiCd` give no code; the function is tested because
    // calling an empty one throws.
    const QString code = kojiId.isEmpty() || !kojiCd ? QString() : kojiCd(kojiId);
    tplvars::Write(sink_, tplvars::DocumentHeader(h, profile, code));
    tplvars::Write(sink_, tplvars::Company(kaisya));
    for (const tplvars::VarList &list : amounts)
        tplvars::Write(sink_, list);
    tplvars::Write(sink_, tplvars::Staff(h, profile));
    tplvars::WriteStamp(sink_, FieldText(h, "IMAGE1"), format_);
}

void DocumentPrint::DocumentPageHeader(const ds::ClientDataSet &h, const ds::ClientDataSet &kaisya,
                                       const tplvars::DocumentProfile &profile)
{
    // Continuous pages can hold several blocks, so one breadcrumb in the header would not fit
    // them; their heading rows name the parents instead.
    if (FormatText("DTL_NOT_KAIPAGE_FLG").isEmpty())
        HeaderStr(QStringLiteral("**MIDASHI"), label_);
    HeaderStr(QStringLiteral("**KAISYA"), FieldText(kaisya, "KAISYA_NAME"));
    HeaderStr(QString::fromLatin1(profile.noVar), FieldText(h, profile.noField));
    HeaderStr(QStringLiteral("**KOJI"), FieldText(h, "KOJI_NAME"));
    if (!FieldIsNull(h, profile.dateField))
        HeaderValue(QString::fromLatin1(profile.dateVar), FieldValue(h, profile.dateField));
    HeaderStr(QStringLiteral("**KOKYAKU"), tplvars::Kokyaku(h));
}

}  // namespace tplprint
