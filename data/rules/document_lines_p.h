#pragma once
// The line tree code that estimates and invoices share: building the tree
// from the lines dataset, the roll-up walk and the page ends of the printed
// breakdown. A LineKind names the fields and tree members of one kind of
// document; an estimate line has two price sides (customer, cost), an
// invoice line one.

#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "data/rules/estimate/mitsumori_line_p.h"
#include "platform/dataset/errors.h"
#include "platform/prompt/message_box.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace dlines {

template <class Data>
struct LineKind {
    const char *subIdField;       // the line's id
    const char *parentLinkField;  // the parent's link id
    QString Data::*subId;
    QString Data::*link;
};

// The fields every kind of line has, looked up once for a dataset: a tree
// build reads them on every row.
struct CommonFields {
    explicit CommonFields(ds::ClientDataSet &d)
        : kubun(&mline::F(d, "KUBUN_FLG")), komokuNo(&mline::F(d, "KOMOKU_NO")),
          komokuName(&mline::F(d, "KOMOKU_NAME")), shiyo(&mline::F(d, "SHIYO")), tani(&mline::F(d, "TANI")),
          tekiyo(&mline::F(d, "TEKIYO")), teika(&mline::F(d, "TEIKA")), nebikiRitsu(&mline::F(d, "NEBIKI_RITSU")),
          keihiRitsu(&mline::F(d, "KEIHI_RITSU")), keihiRiekiRitsu(&mline::F(d, "KEIHI_RIEKI_RITSU")),
          tenkiKubun(&mline::F(d, "TENKI_KUBUN")), hideChild(&mline::F(d, "HIDE_CHILD_FLG")),
          keihiMarume(&mline::F(d, "KEIHI_MARUME")), keihiHasu(&mline::F(d, "KEIHI_HASU_SYORI")),
          tax(&mline::F(d, "TAX_FLG")), roumuhi(&mline::F(d, "ROUMUHI_FLG")), tankaMarume(&mline::F(d, "TANKA_MARUME"))
    {
    }
    // Reads the current row into the node record `r`.
    template <class Data>
    void read(Data &r) const
    {
        using mline::num;
        r.R_KUBUN_FLG = kubun->AsString();
        r.R_KOMOKU_NO = komokuNo->AsString();
        r.R_KOMOKU_NAME = komokuName->AsString();
        r.R_SHIYO = shiyo->AsString();
        r.R_TANI = tani->AsString();
        r.R_TEKIYO = tekiyo->AsString();
        r.R_TEIKA = num(*teika);
        r.R_NEBIKI_RITSU = num(*nebikiRitsu);
        r.R_KEIHI_RITSU = num(*keihiRitsu);
        r.R_KEIHI_RIEKI_RITSU = num(*keihiRiekiRitsu);
        r.R_TENKI_KUBUN = tenkiKubun->AsString();
        r.R_HIDE_CHILD_FLG = hideChild->AsString();
        r.R_KEIHI_MARUME = num(*keihiMarume);
        r.R_KEIHI_HASU_SYORI = keihiHasu->AsString();
        r.R_TAX_FLG = tax->AsString();
        r.R_ROUMUHI_FLG = roumuhi->AsString();
        r.R_TANKA_MARUME = tankaMarume->IsNull() ? 0 : tankaMarume->AsInteger();
    }
    const ds::Field *kubun, *komokuNo, *komokuName, *shiyo, *tani, *tekiyo, *teika, *nebikiRitsu, *keihiRitsu,
        *keihiRiekiRitsu, *tenkiKubun, *hideChild, *keihiMarume, *keihiHasu, *tax, *roumuhi, *tankaMarume;
};

// Reads the fields every kind of line has into the node record `r`.
template <class Data>
void readCommon(Data &r, ds::ClientDataSet &d)
{
    CommonFields(d).read(r);
}

// Refreshes the record of `node` in the open editor's tree from the current
// row of `lines`.
template <class Editor, class Data, class Read>
void setNode(Editor *editor, PVirtualNode node, ds::ClientDataSet &lines, const LineKind<Data> &k, Read read)
{
    if (!editor || node == tree::NoNode)
        return;
    tree::Tree<Data> &t = editor->VST();
    Data r;
    read(r, lines);
    t.SetKey(node, r.*k.subId);
    t.Data(node) = std::move(r);
}

// Rebuilds `tree` from every row of `lines`, each row under the row whose
// link id it names, whatever their order in the dataset: a parent that
// comes after its children (an appended row that took over a line's
// content) still gets them. The children of a node keep the order of their
// rows. A row whose parent is in no row, or that lies on a cycle of links,
// goes to the top level, so every row has a node. `read(record, lines)`
// fills a node's record from the current row. Linear in the rows.
//
// Rows as the lines are read (by level) come after their parents: the tree
// is then built in the one pass that reads them, each node added under its
// parent's; only when a row names a parent not yet seen are the rows linked
// up afterwards, which gives the same tree.
template <class Data, class Read>
void buildTree(tree::Tree<Data> &tree, ds::ClientDataSet &lines, const LineKind<Data> &k, Read read)
{
    using mline::F;
    tree.Clear();
    lines.DisableControls();
    const int recNo = lines.RecNo();
    const ds::Field &parentLinkField = F(lines, k.parentLinkField);
    const ds::Field &levelField = F(lines, "NODE_LEVEL");
    std::vector<Data> rows;
    std::vector<QString> parentLinks;  // empty: a top-level row
    tree.Reserve(lines.RecordCount());
    parentLinks.reserve(static_cast<size_t>(lines.RecordCount()));
    // The one pass: node of the first row of each link so far.
    QHash<QString, PVirtualNode> nodeOfLink;
    nodeOfLink.reserve(lines.RecordCount());
    bool inOrder = true;
    for (lines.First(); !lines.Eof(); lines.Next()) {
        QString parentLink = parentLinkField.AsString();
        const bool top = levelField.IsNull() || levelField.AsInteger() == 0 || TDM_db_m::IsTopLevelLinkId(parentLink);
        if (top)
            parentLink.clear();
        if (inOrder) {
            PVirtualNode parent = tree::NoNode;
            if (!top)
                parent = nodeOfLink.value(parentLink, tree::NoNode);
            if (top || parent != tree::NoNode) {
                const PVirtualNode node = tree.AddChild(parent);
                Data &r = tree.Data(node);
                read(r, lines);
                tree.SetKey(node, r.*k.subId);
                const QString &link = r.*k.link;
                if (!link.isEmpty() && !nodeOfLink.contains(link))
                    nodeOfLink.insert(link, node);
                parentLinks.push_back(std::move(parentLink));
                continue;
            }
            // A parent not seen yet: the rows read so far (nodes 0, 1, ...
            // of the cleared tree, in row order) go back into `rows` and
            // every row is linked up below.
            inOrder = false;
            rows.reserve(parentLinks.capacity());
            for (int i = 0; i < tree.Count(); ++i)
                rows.push_back(std::move(tree.Data(i)));
            tree.Clear();
        }
        rows.emplace_back();
        read(rows.back(), lines);
        parentLinks.push_back(std::move(parentLink));
    }
    if (recNo > 0)
        lines.SetRecNo(recNo);
    if (inOrder) {
        lines.EnableControls();
        return;
    }
    const int n = static_cast<int>(rows.size());
    QHash<QString, int> byLink;
    byLink.reserve(n);
    for (int i = 0; i < n; ++i) {
        const QString &link = rows[static_cast<size_t>(i)].*k.link;
        if (!link.isEmpty() && !byLink.contains(link))
            byLink.insert(link, i);
    }
    // Children in row order as linked lists (first child, next sibling).
    std::vector<int> parentOf(static_cast<size_t>(n), -1), first(static_cast<size_t>(n), -1),
        last(static_cast<size_t>(n), -1), next(static_cast<size_t>(n), -1);
    for (int i = 0; i < n; ++i) {
        const QString &pl = parentLinks[static_cast<size_t>(i)];
        if (pl.isEmpty())
            continue;
        const int p = byLink.value(pl, -1);
        if (p < 0 || p == i)
            continue;
        parentOf[static_cast<size_t>(i)] = p;
        if (last[static_cast<size_t>(p)] < 0)
            first[static_cast<size_t>(p)] = i;
        else
            next[static_cast<size_t>(last[static_cast<size_t>(p)])] = i;
        last[static_cast<size_t>(p)] = i;
    }
    std::vector<bool> placed(static_cast<size_t>(n), false);
    // Places row `root` at the top level with its subtree (depth first, so
    // that parents come before their children, as the tree walks them).
    std::vector<std::pair<int, PVirtualNode>> stack;
    auto place = [&](int root) {
        stack.clear();
        stack.emplace_back(root, tree::NoNode);
        while (!stack.empty()) {
            const auto [row, parentNode] = stack.back();
            stack.pop_back();
            const PVirtualNode node = tree.AddChild(parentNode);
            placed[static_cast<size_t>(row)] = true;
            Data &r = tree.Data(node);
            r = std::move(rows[static_cast<size_t>(row)]);
            tree.SetKey(node, r.*k.subId);
            // Pushed in reverse so that the first child is placed first.
            const size_t mark = stack.size();
            for (int c = first[static_cast<size_t>(row)]; c >= 0; c = next[static_cast<size_t>(c)])
                if (!placed[static_cast<size_t>(c)])
                    stack.emplace_back(c, node);
            std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
        }
    };
    for (int i = 0; i < n; ++i)
        if (parentOf[static_cast<size_t>(i)] < 0)
            place(i);
    // Rows on a cycle of links reach no top-level row.
    for (int i = 0; i < n; ++i)
        if (!placed[static_cast<size_t>(i)])
            place(i);
    lines.EnableControls();
}

// One price side of a line: its dataset fields and tree record members.
template <class Data>
struct Side {
    const char *kei;
    const char *syokei;
    const char *tanka;
    const char *su;
    Money Data::*rKei;
    Money Data::*rSyokei;
};

// The roll-up walk from `node` to the top of `t`: expense, subtotal and
// total lines of every level on the path and the parent line of each level.
// `locate` puts `clone` on a line by id; `finish` posts the edited row and
// refreshes the node; `expense(d, base, r, unit)` fills the expense
// amounts of every side from the base of side 0; `kei(side, field, children)`
// recomputes a parent line's amount. With `trackSupplier` the subtotal,
// total and parent lines also take the one supplier of their lines.
// Returns the line sums of the top level, one per side.
// One level of the roll-up: the children of `parent` (NoNode: the top
// level) with their expense, subtotal and total lines, then the parent line
// itself. Returns the level's line sums, one per side.
template <bool trackSupplier, std::size_t N, class Data, class Locate, class Finish, class Expense, class KeiCalc>
std::array<Money, N> rollUpLevel(tree::Tree<Data> &t, PVirtualNode parent, ds::ClientDataSet &clone,
                                 const std::array<Side<Data>, N> &sides, QString Data::*subId, Locate &locate,
                                 Finish &finish, Expense &expense, KeiCalc &kei)
{
    using namespace mline;
    static const QString kSyokei = QStringLiteral("小計");
    static const QString kGokei = QStringLiteral("合計");
    static const QString kKeihiSyokei = QStringLiteral("経費(小計)");
    static const QString kKeihiKaisou = QStringLiteral("経費(階層)");
    static const QString kKeihiTyokuzen = QStringLiteral("経費(直前)");

    std::array<Money, N> level{};
    {
        std::array<Money, N> section{};
        Money subtotalBase, levelBase;
        [[maybe_unused]] QString sectionSupplier;
        const PVirtualNode first = t.FirstChild(parent);
        QString levelSupplier;
        if constexpr (trackSupplier) {
            if (first != tree::NoNode)
                levelSupplier = t.Data(first).R_HATTYUSAKI_ID;
        }
        [[maybe_unused]] bool newSection = true;

        for (PVirtualNode n = first; n != tree::NoNode; n = t.NextSibling(n)) {
            const Data &d = t.Data(n);
            if constexpr (trackSupplier) {
                const bool summary = d.R_KUBUN_FLG == kSyokei || d.R_KUBUN_FLG == kGokei;
                if (newSection && !summary) {
                    sectionSupplier = d.R_HATTYUSAKI_ID;
                    newSection = false;
                } else if (!summary && d.R_HATTYUSAKI_ID != sectionSupplier) {
                    sectionSupplier.clear();
                }
                if (sectionSupplier != levelSupplier)
                    levelSupplier.clear();
            }

            if (!d.R_KEIHI_RITSU.isZero()) {
                if (locate(clone, d.*subId)) {
                    Money base;
                    if (d.R_KUBUN_FLG == kKeihiKaisou) {
                        base = levelBase;
                    } else if (d.R_KUBUN_FLG == kKeihiSyokei) {
                        base = subtotalBase;
                    } else if (d.R_KUBUN_FLG == kKeihiTyokuzen) {
                        for (PVirtualNode p = t.PrevSibling(n); p != tree::NoNode; p = t.PrevSibling(p)) {
                            const Data &pd = t.Data(p);
                            if (pd.R_KUBUN_FLG == kSyokei) {
                                base = pd.*sides[0].rSyokei;
                                break;
                            }
                            if (pd.R_KUBUN_FLG.isEmpty()) {
                                base = pd.*sides[0].rKei;
                                break;
                            }
                        }
                    }
                    const Money unit = d.R_KEIHI_MARUME.isZero() ? Money::fromInt(1) : d.R_KEIHI_MARUME;
                    const Money::Rounding r = ToMoneyRounding(RoundModeOfExpenseText(d.R_KEIHI_HASU_SYORI));
                    clone.Edit();
                    expense(d, base, r, unit);
                    finish(n);
                }
                subtotalBase = levelBase = Money{};
            } else if (d.R_KUBUN_FLG == kSyokei) {
                if (locate(clone, d.*subId)) {
                    clone.Edit();
                    for (std::size_t s = 0; s < N; ++s)
                        putMoney(F(clone, sides[s].syokei), section[s]);
                    if constexpr (trackSupplier)
                        putText(F(clone, "HATTYUSAKI_ID"), sectionSupplier);
                    finish(n);
                }
                section = std::array<Money, N>{};
                subtotalBase = Money{};
                newSection = true;
            } else if (d.R_KUBUN_FLG == kGokei) {
                if (locate(clone, d.*subId)) {
                    clone.Edit();
                    for (std::size_t s = 0; s < N; ++s)
                        putMoney(F(clone, sides[s].syokei), level[s]);
                    if constexpr (trackSupplier)
                        putText(F(clone, "HATTYUSAKI_ID"), levelSupplier);
                    finish(n);
                }
                section = std::array<Money, N>{};
                subtotalBase = levelBase = Money{};
            }

            const Data &now = t.Data(n);
            for (std::size_t s = 0; s < N; ++s) {
                section[s] += now.*sides[s].rKei;
                level[s] += now.*sides[s].rKei;
            }
            if (now.R_KEIHI_RITSU.isZero()) {
                subtotalBase += now.*sides[0].rKei;
                levelBase += now.*sides[0].rKei;
            }
        }

        if (parent != tree::NoNode) {
            if (locate(clone, t.Data(parent).*subId)) {
                const int childCount = t.ChildCount(parent);
                clone.Edit();
                putInt(F(clone, "CHILD_COUNT"), childCount);
                if (F(clone, "TENKI_KUBUN").AsString() != u"金額") {
                    for (std::size_t s = 0; s < N; ++s)
                        putMoney(F(clone, sides[s].tanka), level[s]);
                    for (std::size_t s = 0; s < N; ++s)
                        kei(s, F(clone, sides[s].tanka), childCount);
                } else {
                    for (std::size_t s = 0; s < N; ++s)
                        clear(F(clone, sides[s].tanka));
                    for (std::size_t s = 0; s < N; ++s)
                        putMoney(F(clone, sides[s].kei), level[s]);
                    for (std::size_t s = 0; s < N; ++s)
                        kei(s, F(clone, sides[s].su), childCount);
                }
                if constexpr (trackSupplier)
                    putText(F(clone, "HATTYUSAKI_ID"), levelSupplier);
                finish(parent);
            }
        }
    }
    return level;
}

template <bool trackSupplier, std::size_t N, class Data, class Locate, class Finish, class Expense, class KeiCalc>
std::array<Money, N> rollUp(tree::Tree<Data> &t, PVirtualNode node, ds::ClientDataSet &clone,
                            const std::array<Side<Data>, N> &sides, QString Data::*subId, Locate locate, Finish finish, Expense expense, KeiCalc kei)
{
    std::array<Money, N> level{};
    PVirtualNode reached = node;
    for (int k = t.Level(node); k >= 0; --k) {
        const PVirtualNode parent = k > 0 ? t.Parent(reached) : tree::NoNode;
        level = rollUpLevel<trackSupplier>(t, parent, clone, sides, subId, locate, finish, expense, kei);
        if (parent != tree::NoNode)
            reached = parent;
    }
    return level;
}

// The roll-up of whole branches in one pass: the level of every parent for
// which `wanted(parent)` holds, and the levels of all its ancestors, each
// after the levels below it (post-order), then the top level. With every
// parent wanted this re-sums the whole tree, each level once; the result
// is that of rolling up from every line, since a level depends only on its
// own lines and the parents' records written by the levels below.
// Nothing (nullopt) when no level was wanted.
template <bool trackSupplier, std::size_t N, class Data, class Wanted, class Locate, class Finish, class Expense,
          class KeiCalc>
std::optional<std::array<Money, N>> rollUpBranches(tree::Tree<Data> &t, Wanted wanted, ds::ClientDataSet &clone,
                                    const std::array<Side<Data>, N> &sides, QString Data::*subId, Locate locate,
                                    Finish finish, Expense expense, KeiCalc kei)
{
    // A parent is rolled when it or one of its descendants is wanted.
    std::vector<PVirtualNode> order;  // parents in post-order
    std::vector<std::pair<PVirtualNode, bool>> stack;  // node, children pushed
    for (PVirtualNode r = t.FirstChild(tree::NoNode); r != tree::NoNode; r = t.NextSibling(r)) {
        stack.emplace_back(r, false);
        while (!stack.empty()) {
            auto [n, expanded] = stack.back();
            if (expanded || !t.HasChildren(n)) {
                stack.pop_back();
                if (t.HasChildren(n))
                    order.push_back(n);
                continue;
            }
            stack.back().second = true;
            for (PVirtualNode c = t.LastChild(n); c != tree::NoNode; c = t.PrevSibling(c))
                stack.emplace_back(c, false);
        }
    }
    QSet<PVirtualNode> marked;
    for (PVirtualNode p : order)
        if (wanted(p))
            for (PVirtualNode a = p; a != tree::NoNode && !marked.contains(a); a = t.Parent(a))
                marked.insert(a);
    bool any = wanted(tree::NoNode) || !marked.isEmpty();
    for (PVirtualNode p : order)
        if (marked.contains(p))
            rollUpLevel<trackSupplier>(t, p, clone, sides, subId, locate, finish, expense, kei);
    if (!any)
        return std::nullopt;
    return rollUpLevel<trackSupplier>(t, tree::NoNode, clone, sides, subId, locate, finish, expense, kei);
}

// The ids of the lines that end a printed page, for the level of lines
// `lines` shows under the header's print format. `takesRow(d, costLines)`
// tells whether the current line of `d` takes a printed row.
template <class Editor, class Data, class TakesRow>
void pageEnds(QStringList &ends, ds::ClientDataSet *header, ds::ClientDataSet *lines, Editor *editor,
              const LineKind<Data> &k, TakesRow takesRow)
{
    using mline::F;
    static const QString kMark = QStringLiteral("○");
    static const QString kHiddenOnly = QStringLiteral("●");

    ends.clear();
    if (!header || !header->Active() || !lines || !lines->Active())
        return;
    const QString formatId = F(*header, "FORMAT_ID").AsString();
    ds::ClientDataSet *format = DM_db_lookup ? DM_db_lookup->CDS_T_FORMAT : nullptr;
    if (formatId.isEmpty() || !format || !format->Active())
        return;
    const QString key = QStringLiteral("FORMAT_ID");
    if (format->Lookup(key, formatId, key).isNull())
        return;
    auto fmtText = [&](const char *n) { return format->Lookup(key, formatId, QString::fromLatin1(n)).toString(); };
    auto fmtInt = [&](const char *n) { return format->Lookup(key, formatId, QString::fromLatin1(n)).toInt(); };
    const QString hideChildPrint = fmtText("HIDE_CHILD_PRINT_FLG");

    // The running row count and the row at which the current page ends.
    int rows = 0;
    int limit = 0;
    const int pageSize = fmtInt("RECORD_SU2");  // rows of every following page
    const bool costLinesPrinted = fmtText("Y_FLG") == kMark;
    auto countAll = [&](ds::ClientDataSet &d) {
        for (d.First(); !d.Eof(); d.Next()) {
            if (!takesRow(d, costLinesPrinted))
                continue;
            if (++rows == limit) {
                ends.append(F(d, k.subIdField).AsString());
                limit += pageSize;
            }
        }
    };

    // The shown level, with the lines dataset's filter and order.
    ds::ClientDataSet shown;
    shown.CloneCursor(*lines, false);
    shown.First();
    if (shown.Eof())
        return;
    if (TDM_db_m::IsTopLevelLinkId(F(shown, k.parentLinkField).AsString())) {
        if (hideChildPrint == kHiddenOnly)
            return;
        limit = fmtText("DTL_ON_HYOSHI_FLG") == kMark ? fmtInt("RECORD_SU1") : pageSize;
        countAll(shown);
        return;
    }
    limit = pageSize;
    if (fmtText("DTL_NOT_KAIPAGE_FLG") != kMark) {
        countAll(shown);
        return;
    }

    // Printed continuously: every breakdown printed before the shown one
    // counts, with its heading and closing rows.
    if (!editor)
        return;
    const tree::Tree<Data> &t = editor->VST();
    const PVirtualNode focused = t.FocusedNode;
    if (focused == tree::NoNode || !t.IsValid(focused) || t.Parent(focused) == tree::NoNode)
        return;
    const PVirtualNode shownParent = t.Parent(focused);
    auto underHidden = [&t](PVirtualNode n) {
        for (PVirtualNode p = t.Parent(n); p != tree::NoNode; p = t.Parent(p))
            if (t.Data(p).R_HIDE_CHILD_FLG == kMark)
                return true;
        return false;
    };
    auto printed = [&](PVirtualNode n) {
        if (hideChildPrint == kMark)
            return true;
        const bool hidden = t.Data(n).R_HIDE_CHILD_FLG == kMark || underHidden(n);
        if (hideChildPrint == kHiddenOnly)
            return hidden;
        return t.Data(n).R_HIDE_CHILD_FLG.isEmpty() && !underHidden(n);
    };
    QStringList parents;  // link ids in tree order
    for (PVirtualNode n = t.First(); n != tree::NoNode; n = t.Next(n)) {
        if (t.HasChildren(n) && printed(n))
            parents.append(t.Data(n).*k.link);
        if (n == shownParent)
            break;
    }
    if (parents.isEmpty())
        return;

    ds::ClientDataSet all;
    all.CloneCursor(*lines, true);
    for (const QString &link : parents) {
        QString quoted = link;
        quoted.replace(u'\'', QStringLiteral("''"));
        all.SetFilter(QStringLiteral("%1 = '%2'").arg(QLatin1String(k.parentLinkField), quoted));
        all.SetFiltered(true);
        // Heading row: it may fill a page but marks no line.
        if (++rows == limit)
            limit += pageSize;
        countAll(all);
        // Closing row, unless the last line has just filled a page.
        if (rows != limit - pageSize && ++rows == limit) {
            all.Last();
            if (all.RecordCount() > 0)
                ends.append(F(all, k.subIdField).AsString());
            limit += pageSize;
        }
    }
}

// ---- Header pieces ----

// The header dataset of a document kind: the data module's member `H`.
template <ds::ClientDataSet *TDM_db_m::*H>
struct HeaderOf {
    static ds::ClientDataSet &header(TDM_db_m &dm) { return *(dm.*H); }
    static bool open(const TDM_db_m &dm) { return dm.*H && (dm.*H)->Active(); }
    static QString text(TDM_db_m &dm, const char *name) { return mline::F(header(dm), name).AsString(); }
    static Money num(TDM_db_m &dm, const char *name) { return mline::num(mline::F(header(dm), name)); }
    static void edit(TDM_db_m &dm)
    {
        if (header(dm).State() == ds::DataSetState::Browse)
            header(dm).Edit();
    }
    static RoundMode keiMode(TDM_db_m &dm) { return RoundModeOfAmountText(text(dm, "KEI_HASU")); }
    static RoundMode taxMode(TDM_db_m &dm) { return RoundModeOfAmountText(text(dm, "TAX_HASU")); }
};

// A write that fires the field's change event even when the value is equal.
inline void always(ds::Field &f, Money v) { f.SetAsMoney(v); }

// A product of four-decimal quantities held exactly: numerator ÷ 10^exp.
// Trailing zeros are cancelled as they come, so the numerator keeps only the
// significant digits of the product; 37 of them fit. A product that would
// need more (far beyond any document) drops its lowest digits, ties to even.
class ExactFactor {
public:
    void multiply(Money q)
    {
        using mline::i128;
        i128 r = q.raw();
        int e = 4;
        reduce(r, e);
        i128 product;
        while (__builtin_mul_overflow(num_, r, &product)) {
            if (exp_ > 0)
                dropDigit(num_, exp_);
            else if (e > 0)
                dropDigit(r, e);
            else
                tooLarge();
        }
        num_ = product;
        exp_ += e;
        reduce(num_, exp_);
    }
    // amount × factor, rounded once to four decimals (ties to even).
    Money times(Money amount) const
    {
        using mline::i128;
        i128 n = num_, product;
        int e = exp_;
        while (e > kMaxExp || (e > 0 && __builtin_mul_overflow(n, i128(amount.raw()), &product)))
            dropDigit(n, e);
        if (__builtin_mul_overflow(n, i128(amount.raw()), &product))
            tooLarge();
        i128 q = product;
        if (e > 0) {
            const i128 d = pow10(e);
            q = product / d;
            i128 r = product % d;
            if (r < 0)
                r = -r;
            if (2 * r > d || (2 * r == d && q % 2 != 0))
                q += product < 0 ? -1 : 1;
        }
        if (q > INT64_MAX || q < INT64_MIN)
            tooLarge();
        return Money::fromRaw(static_cast<int64_t>(q));
    }

private:
    static constexpr int kMaxExp = 37;  // 2 × 10^37 still fits
    static mline::i128 pow10(int e)
    {
        mline::i128 p = 1;
        while (e-- > 0)
            p *= 10;
        return p;
    }
    static void reduce(mline::i128 &n, int &e)
    {
        while (e > 0 && n % 10 == 0) {
            n /= 10;
            --e;
        }
    }
    [[noreturn]] static void tooLarge() { throw ds::DataSetError(QStringLiteral("金額が扱える範囲を超えています。")); }
    static void dropDigit(mline::i128 &n, int &e)
    {
        mline::i128 q = n / 10, r = n % 10;
        if (r < 0)
            r = -r;
        if (r > 5 || (r == 5 && q % 2 != 0))
            q += n < 0 ? -1 : 1;
        n = q;
        --e;
    }

    mline::i128 num_ = 1;
    int exp_ = 0;
};

// Sums of the leaf lines carrying `mark` in the field `flag` of their record
// (subtotal and total lines never count), one per side: each line's amount
// times the quantities of its ancestors whose TENKI_KUBUN is "単価". With
// `roundFactor` the factor is kept to four decimals after each
// multiplication; otherwise it is held exactly and only each line's product
// is rounded to four decimals. No tree: all zero.
template <std::size_t N, class Data>
std::array<Money, N> markedLineSums(const tree::Tree<Data> *tree, QString Data::*flag, const QString &mark,
                                    bool roundFactor, const std::array<Money Data::*, N> &su,
                                    const std::array<Money Data::*, N> &kei)
{
    std::array<Money, N> s{};
    if (!tree)
        return s;
    const tree::Tree<Data> &t = *tree;
    for (PVirtualNode n = t.First(); n != tree::NoNode; n = t.Next(n)) {
        const Data &d = t.Data(n);
        if (t.HasChildren(n) || d.R_KUBUN_FLG == u"小計" || d.R_KUBUN_FLG == u"合計" || d.*flag != mark)
            continue;
        std::array<Money, N> f;
        f.fill(Money::fromInt(1));
        std::array<ExactFactor, N> exact{};
        for (PVirtualNode p = t.Parent(n); p != tree::NoNode; p = t.Parent(p)) {
            const Data &pd = t.Data(p);
            if (pd.R_TENKI_KUBUN != u"単価")
                continue;
            for (std::size_t i = 0; i < N; ++i) {
                if (roundFactor)
                    f[i] = f[i] * (pd.*su[i]);
                else
                    exact[i].multiply(pd.*su[i]);
            }
        }
        for (std::size_t i = 0; i < N; ++i)
            s[i] += roundFactor ? f[i] * (d.*kei[i]) : exact[i].times(d.*kei[i]);
    }
    return s;
}

// The six insurances of the statutory welfare cost: the header's ratio and
// rate fields and the amount field after its side prefix ("M_", "S_" ...).
struct Insurance {
    const char *ratio, *rate, *amount;
};
inline constexpr Insurance kInsurances[] = {
    {"KENPO_K_RITSU", "KENPO_RITSU", "H_FUKURIHI_KENPO"}, {"KAIGO_K_RITSU", "KAIGO_RITSU", "H_FUKURIHI_KAIGO"},
    {"KOSEI_K_RITSU", "KOSEI_RITSU", "H_FUKURIHI_KOSEI"}, {"JIDO_K_RITSU", "JIDO_RITSU", "H_FUKURIHI_JIDO"},
    {"KOYO_K_RITSU", "KOYO_RITSU", "H_FUKURIHI_KOYO"},    {"ROSAI_K_RITSU", "ROSAI_RITSU", "H_FUKURIHI_ROSAI"},
};

// The welfare cost of the header `h` (in edit) for every side prefix: each
// insurance's part of the side's labour cost (<side>ROUMUHI), their sum
// (<side>H_FUKURIHI) and the sum of the rates. Without H_FUKURIHI_CALC_FLG
// the amounts are cleared.
template <std::size_t N>
void welfareCost(ds::ClientDataSet &h, const std::array<const char *, N> &sides, RoundMode mode)
{
    using namespace mline;
    auto field = [&h](const char *side, const char *rest) -> ds::Field & {
        return F(h, (QByteArray(side) + rest).constData());
    };
    if (F(h, "H_FUKURIHI_CALC_FLG").AsString().isEmpty()) {
        for (const Insurance &x : kInsurances)
            for (const char *side : sides)
                clear(field(side, x.amount));
        for (const char *side : sides)
            clear(field(side, "H_FUKURIHI"));
        return;
    }
    std::array<Money, N> labour, sum{};
    for (std::size_t i = 0; i < N; ++i)
        labour[i] = num(field(sides[i], "ROUMUHI"));
    Money rates;
    for (const Insurance &x : kInsurances) {
        const Money ratio = num(F(h, x.ratio));
        const Money rate = num(F(h, x.rate));
        for (std::size_t i = 0; i < N; ++i) {
            const Money v = welfarePart(labour[i], ratio, rate, mode);
            putMoney(field(sides[i], x.amount), v);
            sum[i] += v;
        }
        rates += rate;
    }
    for (std::size_t i = 0; i < N; ++i)
        putMoney(field(sides[i], "H_FUKURIHI"), sum[i]);
    putMoney(F(h, "HOKENRYO_RITSU"), rates);
}

// ---- Line event pieces ----

// The focused node of the open editor, or NoNode.
template <class Editor>
PVirtualNode focusedNode(Editor *editor)
{
    return editor ? editor->VST().FocusedNode : tree::NoNode;
}

// A header text, empty while the header is closed.
inline QString headerText(ds::ClientDataSet *header, const char *name)
{
    if (!header || !header->Active())
        return {};
    return mline::F(*header, name).AsString();
}

// A typed mark: any text stores the mark, an empty text clears; a line with
// children never carries it.
template <class Editor>
void markSetText(Editor *editor, ds::Field &f, const QString &text, const QString &mark)
{
    const PVirtualNode n = focusedNode(editor);
    if (n == tree::NoNode)
        return;
    if (editor->VST().HasChildren(n) || text.isEmpty())
        mline::clear(f);
    else
        mline::putText(f, mark);
}

// A line inserted in the dataset gets its node after the focused one (or at
// the end of the top level) and the focus; the new row is posted once so
// that it keeps its place.
template <class Editor>
void insertNode(Editor *editor, ds::ClientDataSet &lines)
{
    if (!editor || editor->ON_INSERT_FLG())
        return;
    auto &t = editor->VST();
    const PVirtualNode n = t.FocusedNode != tree::NoNode ? t.InsertAfter(t.FocusedNode) : t.AddChild(tree::NoNode);
    t.FocusedNode = n;
    if (lines.Editing()) {
        lines.Post();
        lines.Edit();
    }
    editor->FocusGridsAfterInsert();
}

// Posts an inserted or changed row and goes back to edit; `onPost` is set
// meanwhile. True when a post happened (its after-post event has rolled up).
inline bool changePost(ds::ClientDataSet &d, bool &onPost)
{
    bool posted = false;
    mline::FlagGuard g(onPost, true, false);
    // An edit without changes has nothing to post; the last post already
    // rolled the line up.
    if (d.Editing() && (d.State() == ds::DataSetState::Insert || d.Modified())) {
        d.Post();
        posted = true;
    }
    if (d.State() == ds::DataSetState::Browse)
        d.Edit();
    return posted;
}

// Hooks data module methods to the field events of one dataset.
struct FieldHooks {
    TDM_db_m &dm;
    ds::ClientDataSet &d;

    void onChange(const char *name, void (TDM_db_m::*fn)(ds::Field &)) const
    {
        TDM_db_m *m = &dm;
        mline::F(d, name).OnChange = [m, fn](ds::Field &f) { (m->*fn)(f); };
    }
    void onSetText(const char *name, void (TDM_db_m::*fn)(ds::Field &, const QString &)) const
    {
        TDM_db_m *m = &dm;
        mline::F(d, name).OnSetText = [m, fn](ds::Field &f, const QString &t) { (m->*fn)(f, t); };
    }
};

// ---- Header events ----

// Tax-included prices take no discount before tax and no tax "別途": on the
// change to "税込" both are undone with a warning. `beNebiki` names the
// header's discount before tax.
inline void zeikomiChecks(TDM_db_m &dm, ds::Field &tankaKubun, const char *beNebiki)
{
    using mline::F;
    ds::ClientDataSet &h = tankaKubun.DataSet();
    if (tankaKubun.AsString() != u"税込")
        return;
    if (!mline::num(F(h, beNebiki)).isZero()) {
        MessageBox::warning(TDM_db_m::ZeikomiBeNebikiWarningText, dm.WindowOwner);
        F(h, beNebiki).Clear();
    }
    if (F(h, "TAX_PRINT").AsString() == u"消費税別途") {
        MessageBox::warning(TDM_db_m::ZeikomiTaxBettoWarningText, dm.WindowOwner);
        F(h, "TAX_PRINT").SetAsString(QStringLiteral("消費税出力"));
    }
}

// A typed tax print mode: "消費税別途" with tax-included prices is refused
// with a warning and "消費税出力" stored; any other text is size-checked.
inline void taxPrintSetText(TDM_db_m &dm, ds::Field &sender, const QString &text)
{
    if (text == u"消費税別途" && mline::F(sender.DataSet(), "TANKA_KUBUN").AsString() == u"税込") {
        MessageBox::warning(TDM_db_m::ZeikomiTaxBettoWarningText, dm.WindowOwner);
        sender.SetAsString(QStringLiteral("消費税出力"));
        return;
    }
    dm.STR_SIZE_CHK(sender, text);
}

// The address lines of a header row: postcode and address parts 1-4, and
// the same with part 5.
inline void addressFields(ds::ClientDataSet &d)
{
    using mline::F;
    auto s = [&d](const char *n) { return F(d, n).AsString(); };
    const QString parts = s("ADDRESS1") + s("ADDRESS2") + s("ADDRESS3") + s("ADDRESS4");
    mline::putText(F(d, "ADDRESS1234"), s("YUBIN") + u' ' + parts);
    mline::putText(F(d, "ADDRESS"), s("YUBIN") + u' ' + parts + s("ADDRESS5"));
}

}  // namespace dlines
