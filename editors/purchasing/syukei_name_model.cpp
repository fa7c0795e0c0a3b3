#include "editors/purchasing/syukei_name_model.h"

#include "platform/dataset/format_float.h"
#include "platform/db/fbdb.h"

#include <QHash>
#include <QSet>

using tree::NodeId;
using tree::NoNode;

const QString TSyukeiNameModel::GrandTotalName = QStringLiteral("[合　　　計]");
const QString TSyukeiNameModel::NoCategoryCaption = QStringLiteral("（分類なし）");
const QStringList TSyukeiNameModel::ViewTexts = {QStringLiteral("見積金額"), QStringLiteral("見積構成比"),
                                                 QStringLiteral("実行金額"), QStringLiteral("実行構成比"),
                                                 QStringLiteral("粗利益")};

TSyukeiNameModel::View TSyukeiNameModel::ViewOf(const QString &text)
{
    const int i = ViewTexts.indexOf(text);
    return i < 0 ? View::None : static_cast<View>(i);
}

SyukeiNameList TSyukeiNameModel::ReadCategories(fb::Connection &db, const QString &mId)
{
    fb::Statement q(db, QStringLiteral("SELECT M.SYUKEI_NAME, MAX(S.SORT_ID) AS SORT_ID FROM T_MITSUMORI_SUB M "
                                       "LEFT OUTER JOIN T_SYUKEI_NAME S ON M.SYUKEI_NAME = S.SYUKEI_NAME "
                                       "WHERE M.M_ID = :M_ID AND M.CHILD_COUNT = 0 "
                                       "AND (M.M_KEI IS NOT NULL OR M.Y_KEI IS NOT NULL) "
                                       "GROUP BY 1 ORDER BY 2, 1"));
    q.set(QStringLiteral("M_ID"), mId);
    q.open();
    SyukeiNameList out;
    QSet<QString> seen;  // folded to lower case
    while (q.fetch()) {
        const QString name = q.isNull(0) ? QString() : q.asString(0);
        const QString folded = name.toLower();
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        if (out.names.size() < SlotCount)
            out.names << name;
        else
            ++out.leftOut;
    }
    q.close();
    return out;
}

void TSyukeiNameModel::Pair::add(const TSyukeiNameSyukeiTreeData &d, int used)
{
    for (int i = 0; i < used; ++i) {
        m[i] += d.R_M[i];
        y[i] += d.R_Y[i];
    }
}

void TSyukeiNameModel::Build(const tree::Tree<TJikkoTreeData> &src, const SyukeiNameList &categories, bool expandAll)
{
    // The rows with children that are expanded now.
    QSet<QString> expanded;
    for (NodeId n = tree_.First(); n != NoNode; n = tree_.Next(n))
        if (tree_.HasChildren(n) && tree_.Expanded(n))
            expanded.insert(tree_.Data(n).R_M_LINK_ID);

    tree_.Clear();
    categories_ = categories;
    if (src.First() == NoNode)
        return;
    tree_.Reserve(src.Count() + 1);
    QHash<QString, int> slotOf;
    for (int i = categories_.names.size() - 1; i >= 0; --i)
        slotOf.insert(categories_.names[i], i);

    // Rows in the budget tree's order; a child goes below the first row of
    // its parent's link, a node whose parent has no row is not taken.
    QHash<QString, NodeId> rowOfLink;
    rowOfLink.reserve(src.Count());
    for (NodeId b = src.First(); b != NoNode; b = src.Next(b)) {
        const TJikkoTreeData &s = src.Data(b);
        NodeId parent = NoNode;
        if (src.Level(b) > 0) {
            parent = rowOfLink.value(s.R_P_M_LINK_ID, NoNode);
            if (parent == NoNode)
                continue;
        }
        const NodeId n = tree_.AddChild(parent);
        TSyukeiNameSyukeiTreeData &d = tree_.Data(n);
        d.R_M_SUB_ID = s.R_M_SUB_ID;
        d.R_M_LINK_ID = s.R_M_LINK_ID;
        d.R_P_M_LINK_ID = s.R_P_M_LINK_ID;
        d.R_KOMOKU_NO = s.R_KOMOKU_NO;
        d.R_KOMOKU_NAME = s.R_KOMOKU_NAME;
        d.R_SHIYO = s.R_SHIYO;
        d.R_TANI = s.R_TANI;
        d.R_TEKIYO = s.R_TEKIYO;
        d.R_KUBUN_FLG = s.R_KUBUN_FLG;
        d.R_M_SU = s.R_M_SU;
        d.R_M_SU_M = s.R_M_SU_M;
        d.R_M_TANKA = s.R_M_TANKA;
        d.R_M_KEI = s.R_M_KEI;
        d.R_M_KEI_M = s.R_M_KEI_M;
        d.R_M_SYOKEI = s.R_M_SYOKEI;
        d.R_M_SYOKEI_M = s.R_M_SYOKEI_M;
        d.R_Y_SU = s.R_Y_SU;
        d.R_Y_SU_M = s.R_Y_SU_M;
        d.R_Y_TANKA = s.R_Y_TANKA;
        d.R_Y_KEI = s.R_Y_KEI;
        d.R_Y_KEI_M = s.R_Y_KEI_M;
        d.R_Y_SYOKEI = s.R_Y_SYOKEI;
        d.R_Y_SYOKEI_M = s.R_Y_SYOKEI_M;
        d.R_TENKI_KUBUN = s.R_TENKI_KUBUN;
        d.R_HIDE_CHILD_FLG = s.R_HIDE_CHILD_FLG;
        d.R_TAX_FLG = s.R_TAX_FLG;
        d.R_MEMO = s.R_MEMO;
        d.R_SYUKEI_NAME = s.R_SYUKEI_NAME;
        // A line's orders moved into rows below it keep the line's category.
        if (parent != NoNode && TYosanModel::IsOrderRow(s.R_M_SUB_ID))
            d.R_SYUKEI_NAME = tree_.Data(parent).R_SYUKEI_NAME;
        if (const auto slot = slotOf.constFind(d.R_SYUKEI_NAME); slot != slotOf.constEnd()) {
            d.R_M[*slot] = s.R_M_KEI;
            d.R_Y[*slot] = s.R_Y_KEI;
        }
        if (!rowOfLink.contains(d.R_M_LINK_ID))
            rowOfLink.insert(d.R_M_LINK_ID, n);
    }

    sumParents();
    closingRows();

    if (expanded.isEmpty()) {
        for (NodeId n = tree_.First(); n != NoNode; n = tree_.Next(n))
            tree_.SetExpanded(n, expandAll);
    } else {
        for (NodeId n = tree_.First(); n != NoNode; n = tree_.Next(n))
            tree_.SetExpanded(n, tree_.HasChildren(n) && expanded.contains(tree_.Data(n).R_M_LINK_ID));
    }
    tree_.FocusedNode = tree_.First();
}

// Every parent takes the sums of its children, deeper parents first: the
// rows in reverse tree order put every child before its parent.
void TSyukeiNameModel::sumParents()
{
    std::vector<NodeId> order;
    order.reserve(static_cast<size_t>(tree_.Count()));
    for (NodeId n = tree_.First(); n != NoNode; n = tree_.Next(n))
        order.push_back(n);
    const int used = SlotsInUse();
    Pair kei;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const NodeId p = *it;
        if (!tree_.HasChildren(p))
            continue;
        kei.clear();
        for (NodeId c = tree_.FirstChild(p); c != NoNode; c = tree_.NextSibling(c))
            kei.add(tree_.Data(c), used);
        TSyukeiNameSyukeiTreeData &d = tree_.Data(p);
        d.R_M = kei.m;
        d.R_Y = kei.y;
    }
}

// In one sibling group: a subtotal row takes the sums since the previous
// subtotal row, a total row those since the previous total row; neither is
// counted itself.
void TSyukeiNameModel::closeGroup(NodeId parent, Pair &kei, Pair &syokei)
{
    const int used = SlotsInUse();
    kei.clear();
    syokei.clear();
    for (NodeId c = tree_.FirstChild(parent); c != NoNode; c = tree_.NextSibling(c)) {
        TSyukeiNameSyukeiTreeData &d = tree_.Data(c);
        if (d.R_KUBUN_FLG == u"小計") {
            d.R_M = syokei.m;
            d.R_Y = syokei.y;
            syokei.clear();
        } else if (d.R_KUBUN_FLG == u"合計") {
            d.R_M = kei.m;
            d.R_Y = kei.y;
            kei.clear();
        } else {
            syokei.add(d, used);
            kei.add(d, used);
        }
    }
}

void TSyukeiNameModel::closingRows()
{
    if (tree_.First() == NoNode)
        return;
    Pair kei, syokei;
    for (NodeId n = tree_.First(); n != NoNode; n = tree_.Next(n))
        if (tree_.HasChildren(n))
            closeGroup(n, kei, syokei);
    closeGroup(NoNode, kei, syokei);

    const NodeId g = tree_.AddChild(NoNode);
    TSyukeiNameSyukeiTreeData &d = tree_.Data(g);
    d.R_KOMOKU_NAME = GrandTotalName;
    d.R_KUBUN_FLG = QStringLiteral("合計");
    d.R_M = kei.m;
    d.R_Y = kei.y;
    Money m, y;
    for (int i = 0; i < SlotCount; ++i) {
        m += kei.m[i];
        y += kei.y[i];
    }
    d.R_M_KEI = d.R_M_SYOKEI = m;
    d.R_Y_KEI = d.R_Y_SYOKEI = y;
}

NodeId TSyukeiNameModel::LocateNode(const QString &mSubId) const
{
    for (NodeId n = tree_.First(); n != NoNode; n = tree_.Next(n))
        if (tree_.Data(n).R_M_SUB_ID == mSubId)
            return n;
    return NoNode;
}

TSyukeiNameModel::SlotCell TSyukeiNameModel::Slot(NodeId n, int slot, View view) const
{
    SlotCell out;
    if (slot < 0 || slot >= SlotCount || view == View::None)
        return out;
    const TSyukeiNameSyukeiTreeData &d = tree_.Data(n);
    const Money m = d.R_M[slot], y = d.R_Y[slot];
    switch (view) {
    case View::MKin: out.value = out.sign = m; break;
    case View::YKin: out.value = out.sign = y; break;
    case View::Profit: out.value = out.sign = m - y; break;
    case View::MRatio:
    case View::YRatio: {
        const bool est = view == View::MRatio;
        const Money amount = est ? m : y;
        const Money base = d.IsClosingLine() ? (est ? d.R_M_SYOKEI : d.R_Y_SYOKEI) : (est ? d.R_M_KEI : d.R_Y_KEI);
        out.sign = amount;
        if (!base.isZero())
            out.value = Money::fromDouble(amount.toDouble() / base.toDouble() * 100.0);
        break;
    }
    case View::None: break;
    }
    return out;
}

QString TSyukeiNameModel::FormatAmount(Money v)
{
    return v.isZero() ? QString() : ds::FormatFloat(QStringLiteral(",#"), v.toDouble());
}

QString TSyukeiNameModel::FormatQuantity(Money v)
{
    return v.isZero() ? QString() : ds::FormatFloat(QStringLiteral(",0.####"), v.toDouble());
}

QString TSyukeiNameModel::CellText(NodeId n, int column, View view) const
{
    if (view == View::None || n == NoNode)
        return {};
    const TSyukeiNameSyukeiTreeData &d = tree_.Data(n);
    const bool budgetSide = view == View::YKin || view == View::YRatio;
    switch (column) {
    case 0: return d.R_KOMOKU_NAME;
    case 1: return d.R_SHIYO;
    case 2: return FormatQuantity(budgetSide ? d.R_Y_SU_M : d.R_M_SU_M);
    case 3: return FormatQuantity(budgetSide ? d.R_Y_SU : d.R_M_SU);
    case 4: return d.R_TANI;
    default: break;
    }
    const SlotCell c = Slot(n, column - 5, view);
    return c.value ? FormatAmount(*c.value) : QString();
}

bool TSyukeiNameModel::Negative(NodeId n, int column, View view) const
{
    if (view == View::None || n == NoNode)
        return false;
    const TSyukeiNameSyukeiTreeData &d = tree_.Data(n);
    const bool budgetSide = view == View::YKin || view == View::YRatio;
    switch (column) {
    case 2: return (budgetSide ? d.R_Y_SU_M : d.R_M_SU_M).isNegative();
    case 3: return (budgetSide ? d.R_Y_SU : d.R_M_SU).isNegative();
    case 0:
    case 1:
    case 4: return false;
    default: break;
    }
    return Slot(n, column - 5, view).sign.isNegative();
}

QString TSyukeiNameModel::QuantityHeader(View view)
{
    return view == View::YKin || view == View::YRatio ? QStringLiteral("実行\n数量") : QStringLiteral("見積\n数量");
}

QString TSyukeiNameModel::UnitText(View view)
{
    return view == View::MRatio || view == View::YRatio ? QStringLiteral("単位： %") : QStringLiteral("単位： 円");
}
