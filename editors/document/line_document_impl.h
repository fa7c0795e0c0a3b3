/*
 * Keeps the line tree, the lines' page filter and their current row in step with one focused node.
 * Commands go from the tree to the rows: FocusLine sets the focus, refilters when the page differs
 * and locates the row. Row moves made elsewhere come back through currentChanged into
 * FollowCurrentRow, which moves the focus without touching the filter. ownMoves_ silences that
 * return path while the document moves rows itself, and SV_P_LINK_ID remembers the page so that
 * both directions can tell whether it changed.
 */
#pragma once
// The bodies of TLineDocument; included only by the source that instantiates
// the template for its kind.

#include "editors/document/line_document.h"

#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/format_float.h"

#include <QObject>
#include <QSet>
#include <QStringList>

namespace doc {

namespace linedoc {

inline QString subIdOf(ds::ClientDataSet &d, const char *name) { return d.FieldByName(QString::fromLatin1(name)).AsString(); }

}  // namespace linedoc

template <class Tr>
TLineDocument<Tr>::TLineDocument(const DocumentKind &kind, TDM_db_m &m, TDM_db_lookup &lookup)
    : TOpenDocument(kind, m, lookup)
{
    m_.ON_CALC_FLG = false;
    // The kind may have no lines dataset (a null member pointer); then there is nothing to watch.
    if (m_.*kind_.lines)
        rowWatch_ = QObject::connect(&Lines(), &ds::ClientDataSet::currentChanged, [this] { FollowCurrentRow(); });
}

template <class Tr>
TLineDocument<Tr>::~TLineDocument()
{
    // The lambda holds `this` and was connected without a context object, so Qt would not drop it
    // by itself: a later row move would call into a destroyed document.
    QObject::disconnect(rowWatch_);
}

template <class Tr>
void TLineDocument<Tr>::clearViews()
{
    tree_.Clear();
    tree_.FocusedNode = tree::NoNode;
    // Zero makes the next A_RE_MAKE_VST rebuild even if the lines have not changed since.
    treeStamp_ = 0;
}

template <class Tr>
void TLineDocument<Tr>::afterUndo(const QString &lineId)
{
    // The rebuild leaves the first top line focused; that stays the result when lineId is empty or
    // its line is not in the restored tree.
    A_MAKE_VST();
    if (const Node n = lineId.isEmpty() ? tree::NoNode : tree_.Find(lineId); n != tree::NoNode)
        FocusLine(n);
}

template <class Tr>
void TLineDocument<Tr>::followImportedLines()
{
    A_MAKE_VST();
    m_.CHANGE_POST_FLG = true;
    // The roll-up comes before the header edit, so WorksTotal runs on lines already summed. An
    // import that left no lines skips it, but the header is still worked out and posted.
    if (tree_.First() != tree::NoNode)
        Tr::RollUp(m_, tree_.First());
    Header().Edit();
    Tr::WorksTotal(m_, Header().FieldByName(QLatin1String(Tr::prefix) + QStringLiteral("SUM_UCHIWAKE")));
    Header().Post();
}

template <class Tr>
void TLineDocument<Tr>::A_MAKE_VST()
{
    const OwnMoves own(ownMoves_);
    ds::ClientDataSet &lines = Lines();
    // A row still in edit is posted first, so that the tree is built from its final content.
    if (lines.Editing())
        lines.Post();
    // The build has to read the lines of every page, not just those the current filter lets
    // through.
    lines.SetFiltered(false);
    Tr::Build(tree_, lines);
    treeStamp_ = lines.ChangeStamp();
    tree_.FocusedNode = tree_.First();
    lines.SetFilter(QStringLiteral("NODE_LEVEL = 0"));
    lines.SetFiltered(true);
    lines.First();
    SV_P_LINK_ID = tree_.FocusedNode == tree::NoNode ? QString() : tree_.Data(tree_.FocusedNode).*Tr::rParentLink;
    L_KOMOKU_NAME = KomokuLabelWrite(tree_.FocusedNode);
}

template <class Tr>
void TLineDocument<Tr>::A_RE_MAKE_VST()
{
    const OwnMoves own(ownMoves_);
    ds::ClientDataSet &lines = Lines();
    if (lines.Editing())
        lines.Post();
    const QString current = lines.IsEmpty() ? QString() : linedoc::subIdOf(lines, Tr::subId);
    // Without a focused node the current row's line takes the focus after the rebuild.
    const QString focused = tree_.FocusedNode == tree::NoNode ? current : tree_.Data(tree_.FocusedNode).*Tr::rSubId;
    const QString filter = lines.Filter();
    const bool filtered = lines.Filtered();
    // The tree stands as a rebuild would make it while no line changed since
    // it was built or last brought up to date (treeStamp_).
    if (treeStamp_ == 0 || treeStamp_ != lines.ChangeStamp()) {
        // Expansions are kept by link id, because the nodes are made anew and their old handles
        // mean nothing afterwards.
        QSet<QString> expanded;
        for (Node n = tree_.First(); n != tree::NoNode; n = tree_.Next(n))
            if (tree_.HasChildren(n) && tree_.Expanded(n))
                expanded.insert(tree_.Data(n).*Tr::rLink);
        lines.SetFiltered(false);
        Tr::Build(tree_, lines);
        treeStamp_ = lines.ChangeStamp();
        // A node that has lost its last child comes back collapsed, even if its link id was in the
        // set.
        for (Node n = tree_.First(); n != tree::NoNode; n = tree_.Next(n))
            tree_.SetExpanded(n, tree_.HasChildren(n) && expanded.contains(tree_.Data(n).*Tr::rLink));
    }
    // If the focused line no longer exists, the focus becomes NoNode and the breadcrumb empty.
    LocateNode(focused);
    L_KOMOKU_NAME = KomokuLabelWrite(tree_.FocusedNode);
    lines.SetFilter(filter);
    lines.SetFiltered(filtered);
    if (!current.isEmpty())
        lines.Locate(QString::fromLatin1(Tr::subId), current);
}

// Sets only the tree's focus, clearing it for an empty or unknown id; the page and the current row
// stay where they are. FocusLine moves all three.
template <class Tr>
tree::NodeId TLineDocument<Tr>::LocateNode(const QString &subId)
{
    const Node n = subId.isEmpty() ? tree::NoNode : tree_.Find(subId);
    tree_.FocusedNode = n;
    return n;
}

template <class Tr>
QString TLineDocument<Tr>::PageFilter(Node node) const
{
    if (node == tree::NoNode || !tree_.IsValid(node) || tree_.Level(node) == 0)
        return QStringLiteral("NODE_LEVEL = 0");
    // Ids are digits only; anything else would not be a line of ours.
    QString id = tree_.Data(node).*Tr::rParentLink;
    // A quote inside the id would end the literal early and break the filter expression.
    id.remove(QLatin1Char('\''));
    return QStringLiteral("%1 = '%2'").arg(QLatin1String(Tr::parentLink), id);
}

// Changes neither the focus nor SV_P_LINK_ID, which the caller sets beforehand. Page-break rows
// are worked out before OnPageChanged, so its listener finds them done.
template <class Tr>
bool TLineDocument<Tr>::ShowPage(Node node)
{
    ds::ClientDataSet &lines = Lines();
    L_KOMOKU_NAME = KomokuLabelWrite(node);
    const QString filter = PageFilter(node);
    if (lines.Filter() != filter)
        lines.SetFilter(filter);
    if (!lines.Filtered())
        lines.SetFiltered(true);
    pageRowsChanged();
    if (OnPageChanged)
        OnPageChanged();
    return true;
}

template <class Tr>
bool TLineDocument<Tr>::DataSetLocate(Node node)
{
    if (node == tree::NoNode || !tree_.IsValid(node))
        return false;
    return Lines().Locate(QString::fromLatin1(Tr::subId), tree_.Data(node).*Tr::rSubId);
}

template <class Tr>
void TLineDocument<Tr>::FocusLine(Node node)
{
    if (node == tree::NoNode || !tree_.IsValid(node))
        return;
    // During an insert the row stays in edit, since its content is still being moved or written.
    if (Lines().Editing() && !inserting_)
        Lines().Post();
    const OwnMoves own(ownMoves_);
    tree_.FocusedNode = node;
    const QString page = tree_.Data(node).*Tr::rParentLink;
    // The remembered link alone is not enough: a command may have changed the filter while
    // SV_P_LINK_ID stayed the same.
    if (page != SV_P_LINK_ID || Lines().Filter() != PageFilter(node)) {
        SV_P_LINK_ID = page;
        ShowPage(node);
    }
    DataSetLocate(node);
}

template <class Tr>
bool TLineDocument<Tr>::FollowCurrentRow()
{
    // Moves made by the document itself or during an insert are passing states; following them
    // would pull the focus away from the line the command works on.
    if (!open_ || ownMoves_ > 0 || inserting_ || !isCurrent() || !Recording())
        return false;
    ds::ClientDataSet &lines = Lines();
    // Without the page filter a command is walking every row: no page is shown.
    if (!lines.Active() || !lines.Filtered() || lines.IsEmpty() || lines.State() == ds::DataSetState::Insert)
        return false;
    const Node n = tree_.Find(linedoc::subIdOf(lines, Tr::subId));
    // Stopping when the focus already matches keeps OnFocusFollowed from firing for nothing.
    if (n == tree::NoNode || n == tree_.FocusedNode)
        return false;
    tree_.FocusedNode = n;
    const QString page = tree_.Data(n).*Tr::rParentLink;
    // The row is already visible under the present filter, so only the remembered page and
    // breadcrumb are brought up to date.
    if (page != SV_P_LINK_ID) {
        SV_P_LINK_ID = page;
        L_KOMOKU_NAME = KomokuLabelWrite(n);
    }
    if (OnFocusFollowed)
        OnFocusFollowed();
    return true;
}

template <class Tr>
void TLineDocument<Tr>::postLines()
{
    if (Lines().Active() && Lines().Editing())
        Lines().Post();
}

template <class Tr>
Navigation TLineDocument<Tr>::A_VST_UP()
{
    const Node n = tree_.FocusedNode;
    if (n == tree::NoNode || !tree_.IsValid(n) || tree_.Parent(n) == tree::NoNode)
        return {Nav::ShowCover, tree::NoNode};
    postLines();
    FocusLine(tree_.Parent(n));
    return {Nav::Focused, tree_.FocusedNode};
}

// A line without children keeps the focus; its edits are posted before the caller is asked for a
// first child.
template <class Tr>
Navigation TLineDocument<Tr>::A_VST_DOWN()
{
    const Node n = tree_.FocusedNode;
    if (n == tree::NoNode || !tree_.IsValid(n))
        return {};
    postLines();
    if (!tree_.HasChildren(n))
        return {Nav::NeedsChild, n};
    FocusLine(tree_.FirstChild(n));
    return {Nav::Focused, tree_.FocusedNode};
}

// Goes to the first child of the nearest sibling of the parent that has children. With parents A,
// B (no children) and C, a step forward from a line under A lands on C's first line. It neither
// wraps round nor leaves the parent's own siblings, and a top line has nowhere to go.
template <class Tr>
tree::NodeId TLineDocument<Tr>::uchiwakeStep(bool forward)
{
    const Node n = tree_.FocusedNode;
    if (n == tree::NoNode || !tree_.IsValid(n))
        return tree::NoNode;
    postLines();
    const Node parent = tree_.Parent(n);
    if (parent == tree::NoNode)
        return tree::NoNode;
    Node s = parent;
    do
        s = forward ? tree_.NextSibling(s) : tree_.PrevSibling(s);
    while (s != tree::NoNode && !tree_.HasChildren(s));
    if (s == tree::NoNode)
        return tree::NoNode;
    FocusLine(tree_.FirstChild(s));
    return tree_.FocusedNode;
}

template <class Tr>
tree::NodeId TLineDocument<Tr>::A_UCHIWAKE_PRIOR()
{
    return uchiwakeStep(false);
}

template <class Tr>
tree::NodeId TLineDocument<Tr>::A_UCHIWAKE_NEXT()
{
    return uchiwakeStep(true);
}

template <class Tr>
RecordCountTexts TLineDocument<Tr>::Record_Count() const
{
    const Node n = tree_.FocusedNode;
    if (n == tree::NoNode || !tree_.IsValid(n))
        return {};
    // Counted back from the node, starting at 1: with two siblings before it among twelve, the
    // text reads "3 / 12". The level is shown from 1 as well, so tree level 1 appears as 2.
    int place = 1;
    for (Node s = tree_.PrevSibling(n); s != tree::NoNode; s = tree_.PrevSibling(s))
        ++place;
    const auto number = [](int v) { return ds::FormatFloat(QStringLiteral(",0"), v); };
    return {QStringLiteral("階層レベル:  ") + number(tree_.Level(n) + 1),
            QStringLiteral("行:  ") + number(place) + QStringLiteral(" / ") + number(tree_.ChildCount(tree_.Parent(n)))};
}

template <class Tr>
void TLineDocument<Tr>::SetFullExpanded(bool expanded)
{
    postLines();
    for (Node n = tree_.First(); n != tree::NoNode; n = tree_.Next(n))
        tree_.SetExpanded(n, expanded);
}

template <class Tr>
QString TLineDocument<Tr>::GetKomokuName(const Data &d)
{
    // Each part joins with its separator only when there is something before it.
    QString s = d.R_KOMOKU_NAME;
    if (!d.R_KOMOKU_NO.isEmpty())
        s = s.isEmpty() ? d.R_KOMOKU_NO : d.R_KOMOKU_NO + QStringLiteral(". ") + s;
    if (!d.R_SHIYO.isEmpty())
        s = s.isEmpty() ? d.R_SHIYO : s + QStringLiteral("　") + d.R_SHIYO;
    return s;
}

template <class Tr>
QString TLineDocument<Tr>::KomokuLabelWrite(Node node) const
{
    if (node == tree::NoNode || !tree_.IsValid(node))
        return {};
    QStringList parts;
    // Prepending while climbing puts the outermost ancestor first. The line itself is left out, so
    // every line of a page gives the same text and a top line gives an empty one.
    for (Node p = tree_.Parent(node); p != tree::NoNode; p = tree_.Parent(p))
        parts.prepend(GetKomokuName(tree_.Data(p)));
    return parts.join(QStringLiteral(" - "));
}

}  // namespace doc
