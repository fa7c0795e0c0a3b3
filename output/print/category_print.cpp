#include "output/print/category_print.h"

#include "platform/dataset/format_float.h"
#include "platform/report/report.h"

#include <algorithm>

namespace tplprint {

namespace {

using tree::NodeId;
using tree::NoNode;

const QString kKomokuName = QStringLiteral("**KOMOKU_NAME");
const QString kShiyo = QStringLiteral("**SHIYO");
const QString kKin = QStringLiteral("**KIN");
const QString kTitle = QStringLiteral("**TITLE");

QString quantityText(const Money &v)
{
    return ds::FormatFloat(QStringLiteral("#,##0.####"), v.toDouble());
}

}  // namespace

bool CategoryBudgetSide(const QString &viewKubun)
{
    return viewKubun == u"実行金額" || viewKubun == u"実行構成比";
}

QString CategoryQuantityName(const QString &viewKubun)
{
    return CategoryBudgetSide(viewKubun) ? QStringLiteral("実行数量") : QStringLiteral("見積数量");
}

std::optional<Money> CategoryValue(const TSyukeiNameSyukeiTreeData &d, int slot, const QString &viewKubun)
{
    if (slot < 0 || slot >= TSyukeiNameSyukeiTreeData::SlotCount)
        return Money();
    const Money m = d.R_M[size_t(slot)];
    const Money y = d.R_Y[size_t(slot)];
    auto ratio = [&](const Money &amount, const Money &kei, const Money &syokei) {
        const Money base = d.IsClosingLine() ? syokei : kei;
        if (base.isZero())
            return Money();
        return Money::mulDiv(amount, Money::fromInt(100), base);
    };
    if (viewKubun == u"見積金額")
        return m;
    if (viewKubun == u"実行金額")
        return y;
    if (viewKubun == u"粗利益")
        return m - y;
    if (viewKubun == u"見積構成比")
        return ratio(m, d.R_M_KEI, d.R_M_SYOKEI);
    if (viewKubun == u"実行構成比")
        return ratio(y, d.R_Y_KEI, d.R_Y_SYOKEI);
    return std::nullopt;
}

CategoryPrint::CategoryPrint(TemplateSink &sink, ds::ClientDataSet &settings, const CategoryTable &table, int &y,
                             QString &printSheet, int incY, int linesPerPage)
    : TemplateDocument(sink, settings, y, printSheet, incY), table_(table)
{
    FixedLayout(QStringLiteral("内訳"), linesPerPage);
}

int CategoryPrint::ColumnGroups() const
{
    const int n = int(table_.categories.size());
    return (n + kGroupColumns - 1) / kGroupColumns;
}

std::vector<NodeId> CategoryBlockList(const TSyukeiNameTree &t)
{
    std::vector<NodeId> out;
    int previous = -1;
    for (NodeId n = t.First(); n != NoNode; n = t.Next(n)) {
        if (out.empty() || (t.Level(n) > previous && !TYosanModel::OrdersBelowOnly(t, t.Parent(n))))
            out.push_back(n);
        previous = t.Level(n);
    }
    return out;
}

std::vector<NodeId> CategoryPrint::BlockList() const
{
    return CategoryBlockList(tree());
}

void CategoryPrint::PAGE_HEADER_WRITE()
{
    HeaderStr(QStringLiteral("**KOJI_NAME"), table_.kojiName);
    HeaderStr(QStringLiteral("**KUBUN"), table_.kubunText);
    HeaderStr(QStringLiteral("**SU_NAME_M"), CategoryQuantityName(table_.viewKubun));
    const int n = int(table_.categories.size());
    for (int i = 0; i < kGroupColumns; ++i) {
        const int k = kGroupColumns * group_ + i;
        if (k >= n)
            break;
        const QString &caption = table_.categories[k];
        sink_.PutStr({kTitle, i, 0}, caption.isEmpty() ? QStringLiteral("(分類なし)") : caption);
    }
}

void CategoryPrint::beginPage()
{
    UCHIWAKE_SET();
    sink_.BeginPage(PRINT_SHEET, QStringLiteral("1"));
    PAGE_HEADER_WRITE();
    Y = 0;
}

void CategoryPrint::line(NodeId n, bool parentsBold)
{
    const TSyukeiNameSyukeiTreeData &d = tree().Data(n);
    if (parentsBold) {
        const int style = tree().HasChildren(n) ? 1 : 0;
        sink_.PutFontStyle(At(kKomokuName), style);
        sink_.PutFontStyle(At(kShiyo), style);
    }
    if (d.IsClosingLine())
        sink_.PutIndent(At(kKomokuName), report::kTotalLabelIndent);
    else if (const int level = tree().Level(n); level != 0)
        sink_.PutIndent(At(kKomokuName), level);
    sink_.PutStr(At(kKomokuName), d.R_KOMOKU_NAME);
    sink_.PutStr(At(kShiyo), d.R_SHIYO);
    sink_.PutStr(At(QStringLiteral("**TANI")), d.R_TANI);

    // A mode text none of the five shows the texts alone.
    if (!CategoryValue(d, 0, table_.viewKubun))
        return;
    const bool budget = CategoryBudgetSide(table_.viewKubun);
    const Money suM = budget ? d.R_Y_SU_M : d.R_M_SU_M;
    const Money su = budget ? d.R_Y_SU : d.R_M_SU;
    if (!suM.isZero())
        sink_.PutStr(At(QStringLiteral("**SU_M")), quantityText(suM));
    if (!su.isZero())
        sink_.PutStr(At(QStringLiteral("**SU")), quantityText(su));
    const int n0 = std::min<int>(int(table_.categories.size()), TSyukeiNameSyukeiTreeData::SlotCount);
    for (int i = 0; i < kGroupColumns; ++i) {
        const int slot = kGroupColumns * group_ + i;
        if (slot >= n0)
            break;
        const Money v = CategoryValue(d, slot, table_.viewKubun).value_or(Money());
        if (!v.isZero())
            sink_.PutValue({kKin, i, Y * INC_Y}, v.toDouble());
    }
}

void CategoryPrint::headingLine(NodeId parent)
{
    const TSyukeiNameSyukeiTreeData &p = tree().Data(parent);
    if (const int level = tree().Level(parent); level != 0)
        sink_.PutIndent(At(kKomokuName), level);
    sink_.PutFontStyle(At(kKomokuName), 1);
    sink_.PutFontStyle(At(kShiyo), 1);
    sink_.PutStr(At(kKomokuName), p.R_KOMOKU_NAME);
    sink_.PutStr(At(kShiyo), p.R_SHIYO);
}

int CategoryPrint::pageGroups() const
{
    // A summary without categories still prints its table once, and one
    // without rows its page header: the preview then shows the empty
    // table (a report of no page cannot be shown).
    return std::max(1, ColumnGroups());
}

void CategoryPrint::FromTop()
{
    for (group_ = 0; group_ < pageGroups(); ++group_) {
        beginPage();
        for (NodeId n = tree().First(); n != NoNode; n = tree().Next(n)) {
            PageFullCheck();
            line(n, true);
            ++Y;
        }
        sink_.EndPage();
    }
}

void CategoryPrint::PerLevel()
{
    const bool pagePerBlock = FormatOn("DF_KAI_PAGE_FLG");
    const std::vector<NodeId> blocks = BlockList();
    if (blocks.empty()) {
        group_ = 0;
        beginPage();
        sink_.EndPage();
        return;
    }
    bool begun = false;
    for (group_ = 0; group_ < pageGroups(); ++group_) {
        bool first = true;
        for (const NodeId head : blocks) {
            const NodeId parent = tree().Parent(head);
            if (first)
                beginPage();  // a new column group: the page before it ends by itself
            else if (pagePerBlock)
                PageBreak(true);
            else
                ++Y;  // one empty line between blocks
            first = false;
            begun = true;
            PageFullCheck();
            if (parent != NoNode) {
                headingLine(parent);
                ++Y;
            }
            for (NodeId n = head; n != NoNode; n = tree().NextSibling(n)) {
                PageFullCheck();
                line(n, false);
                ++Y;
            }
            // the top-level lines keep their page or pages to themselves
            if (!pagePerBlock && parent == NoNode)
                Y = LinesPerPage();
        }
    }
    if (begun)
        sink_.EndPage();
}

}  // namespace tplprint
