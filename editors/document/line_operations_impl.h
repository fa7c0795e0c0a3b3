#pragma once
// The line operations of a line document: insert, first child, delete,
// moves, closing lines, copy, cut and paste, lines read from another
// document, line settings and numbering. Rows keep their place: a command
// shifts or exchanges the contents of rows (every field but the document and
// line ids) and moves the nodes, so that the k-th child node of a node stays
// the k-th row of its page. Bulk writes go through a clone of the lines,
// where no per-row event runs; one roll-up at the end re-sums. Included only
// by the source that instantiates the template for its kind.

#include "editors/document/line_document_impl.h"
#include "editors/document/line_rows_p.h"
#include "editors/document/read_lines.h"

#include "data/modules/dm_db_m.h"
#include "data/routines/routine_sql.h"
#include "data/rules/rounding.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/db/fbdb.h"

#include <QHash>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSet>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace doc {

namespace lineops {

inline const QString kSyokei = QStringLiteral("小計");
inline const QString kGokei = QStringLiteral("合計");
inline const QString kTanka = QStringLiteral("単価");
inline const QString kKingaku = QStringLiteral("金額");
inline const QString kHide = QStringLiteral("○");

inline ds::Field &F(ds::ClientDataSet &d, const char *name) { return d.FieldByName(QString::fromLatin1(name)); }

// The selected nodes in tree order; the focused node when none is selected.
template <class Tree>
QList<tree::NodeId> inTreeOrder(const Tree &t, const QList<tree::NodeId> &selected)
{
    QSet<tree::NodeId> set;
    for (tree::NodeId n : selected)
        if (n != tree::NoNode && t.IsValid(n))
            set.insert(n);
    if (set.isEmpty() && t.FocusedNode != tree::NoNode && t.IsValid(t.FocusedNode))
        set.insert(t.FocusedNode);
    QList<tree::NodeId> out;
    for (tree::NodeId n = t.First(); n != tree::NoNode && out.size() < set.size(); n = t.Next(n))
        if (set.contains(n))
            out << n;
    return out;
}

inline void putMoney(ds::Field &f, Money v)
{
    if (f.IsNull() || f.AsMoney() != v)
        f.SetAsMoney(v);
}

// A leaf's unit price from its list price and rate: TEIKA × rate ÷ 100,
// exact until the one rounding by `mode`; kept without either.
inline void listPrice(ds::ClientDataSet &c, const char *rate, const char *target, RoundMode mode)
{
    const ds::Field &teika = F(c, "TEIKA");
    const ds::Field &r = F(c, rate);
    if (!teika.IsNull() && !r.IsNull())
        putMoney(F(c, target), MulDivByMode(teika.AsMoney(), r.AsMoney(), Money::fromInt(100), mode));
}

// A parent line's settings for its children (the line in edit): carried
// over by unit price or amount, children hidden in print, and the decimals
// of a unit price computed back (none: empty).
inline void writeTenki(ds::ClientDataSet &lines, const doc::TenkiSettings &s)
{
    F(lines, "TENKI_KUBUN").SetAsString(s.tanka ? kTanka : kKingaku);
    if (s.hideChild)
        F(lines, "HIDE_CHILD_FLG").SetAsString(kHide);
    else
        F(lines, "HIDE_CHILD_FLG").Clear();
    if (const int marume = s.tankaMarume.toInt(); marume > 0)
        F(lines, "TANKA_MARUME").SetAsInteger(marume);
    else
        F(lines, "TANKA_MARUME").Clear();
}

inline QString entryLink(const QString &e) { return e.left(10); }
inline QString entryKind(const QString &e) { return e.mid(10, 4); }

// The source field a content field of a kind with `prefix` reads: the field
// of the same name, else the field of the other kind's prefix ("M_"/"S_").
inline const ds::Field *sourceField(ds::ClientDataSet &source, const QString &name, const char *prefix)
{
    if (const ds::Field *s = source.FindField(name))
        return s;
    const QString own = QString::fromLatin1(prefix);
    if (!name.startsWith(own))
        return nullptr;
    for (const char *other : {"M_", "S_"}) {
        const QString p = QString::fromLatin1(other);
        if (p != own)
            if (const ds::Field *s = source.FindField(p + name.mid(own.size())))
                return s;
    }
    return nullptr;
}

}  // namespace lineops

template <class Tr>
const QString TLineDocument<Tr>::SyokeiName = QStringLiteral("[小　　　計]");
template <class Tr>
const QString TLineDocument<Tr>::GokeiName = QStringLiteral("[合　　　計]");
template <class Tr>
const QString TLineDocument<Tr>::DeleteQuestionText = QStringLiteral("選択しているデータを削除してよろしいですか？");
template <class Tr>
const QString TLineDocument<Tr>::DeleteMissingText = QStringLiteral("削除レコードが見つかりません。");
template <class Tr>
const QString TLineDocument<Tr>::GokeiTopLevelText =
    QStringLiteral("この階層には合計レコードを挿入することはできません。");
template <class Tr>
const QString TLineDocument<Tr>::ParentPasteText = QStringLiteral("親階層を貼り付けすることはできません。");
template <class Tr>
const QString TLineDocument<Tr>::ChildrenPasteText = QStringLiteral("下の階層がある行には貼り付けできません。");

// ---------------------------------------------------------------- insert

template <class Tr>
void TLineDocument<Tr>::putBack(SavePoints &kept)
{
    kept.putBack();
    // Rebuilt as the re-sum rebuilds it: the branches open stay open.
    if (tree_.FocusedNode != tree::NoNode && !tree_.IsValid(tree_.FocusedNode))
        tree_.FocusedNode = tree::NoNode;
    treeStamp_ = 0;  // built again whatever the lines say: nodes may have come
    A_RE_MAKE_VST();
    pageRowsChanged();
}

template <class Tr>
bool TLineDocument<Tr>::allOrNothing(const std::function<bool()> &work)
{
    // Inside another command's (the re-sum of a paste): the outer one puts
    // back, and sees every stop.
    if (allOrNothingDepth_ > 0)
        return work();
    doc::SavePoints kept({&Lines(), &Header()});
    const QString focusedId = tree_.FocusedNode == tree::NoNode ? QString() : tree_.Data(tree_.FocusedNode).*Tr::rSubId;
    try {
        const QScopedValueRollback<int> depth(allOrNothingDepth_, allOrNothingDepth_ + 1);
        return work();
    } catch (...) {
        putBack(kept);
        if (const Node n = focusedId.isEmpty() ? tree::NoNode : tree_.Find(focusedId); n != tree::NoNode)
            FocusLine(n);
        try {
            throw;
        } catch (const ds::EAbort &) {
            return false;
        }
    }
}

template <class Tr>
bool TLineDocument<Tr>::A_INSERT()
{
    if (!open_ || !m_.DB_CONNECT_CHK() || LockCheck(true))
        return false;
    RecordingOff off(*this);
    if (tree_.FocusedNode == tree::NoNode) {
        RecordPoint();
        return allOrNothing([this] {
            Lines().Append();
            return true;
        });
    }
    postLines();
    RecordPoint();
    return allOrNothing([this] {
        {
            const Inserting ins(*this);
            INSERT_SUB();
        }
        Tr::RollUp(m_, tree_.FocusedNode);
        BUF_LINK_ID.clear();
        return true;
    });
}

template <class Tr>
void TLineDocument<Tr>::INSERT_SUB()
{
    using namespace linerows;
    const Node f = tree_.FocusedNode;
    if (f == tree::NoNode || !tree_.IsValid(f))
        return;
    QScopedValueRollback<bool> calc(m_.ON_CALC_FLG, true);
    std::vector<Node> page;
    for (Node s = f; s != tree::NoNode; s = tree_.NextSibling(s))
        page.push_back(s);
    std::vector<QString> rowIds;
    for (Node s : page)
        rowIds.push_back(tree_.Data(s).*Tr::rSubId);
    const QString emptyRow = rowIds.front();
    {
        Rows rows(Lines(), kind_);
        std::vector<Content> contents;
        for (const QString &id : rowIds) {
            if (!rows.go(id))
                throw std::runtime_error("a line of the page has no row");
            contents.push_back(readContent(rows.content));
        }
        // Each line one row further down; the last one into a new row.
        for (std::size_t i = 0; i + 1 < page.size(); ++i) {
            rows.go(rowIds[i + 1]);
            rows.c.Edit();
            writeContent(rows.content, contents[i]);
            rows.c.Post();
        }
        rowIds.push_back(rows.append(m_));
        writeContent(rows.content, contents.back());
        rows.c.Post();
        // Nodes take their new rows from the last one up, so that each key
        // is free when it is given again.
        for (std::size_t i = page.size(); i-- > 0;) {
            rows.go(rowIds[i + 1]);
            Tr::SetNode(m_, page[i], rows.c);
        }
    }
    // The former row of the focused line becomes the empty line: posted as
    // a line of the new node, so the line rules give it its level, parent
    // and new link id.
    const Node n = tree_.InsertBefore(f);
    tree_.FocusedNode = n;
    tree_.Data(n).*Tr::rParentLink = tree_.Data(f).*Tr::rParentLink;
    ds::ClientDataSet &lines = Lines();
    const QString subId = QString::fromLatin1(Tr::subId);
    if (!lines.Locate(subId, emptyRow))
        throw std::runtime_error("the row of the focused line is not on its page");
    lines.Edit();
    for (ds::Field *fld : contentFields(lines, kind_))
        if (!fld->IsNull())
            fld->Clear();
    lines.Post();
    LocateNode(emptyRow);
    lines.Locate(subId, emptyRow);
}

// ---------------------------------------------------------------- first child

template <class Tr>
bool TLineDocument<Tr>::FirstChildAllowed() const
{
    const Node n = tree_.FocusedNode;
    if (!open_ || n == tree::NoNode || !tree_.IsValid(n) || tree_.HasChildren(n))
        return false;
    const Data &d = tree_.Data(n);
    return d.R_KUBUN_FLG.isEmpty() && d.R_KEIHI_RITSU.isZero();
}

template <class Tr>
QString TLineDocument<Tr>::FirstChildQuestionText(const QString &komokuName)
{
    return komokuName + QStringLiteral("　の") + QStringLiteral("\r\n\r\n") +
           QStringLiteral("内訳（下位の階層）を作成しますか？");
}

template <class Tr>
bool TLineDocument<Tr>::CreateFirstChild(const TenkiSettings &settings)
{
    using lineops::F;
    if (!FirstChildAllowed() || !m_.DB_CONNECT_CHK() || LockCheck(true))
        return false;
    postLines();
    RecordingOff off(*this);
    RecordPoint();
    return allOrNothing([&] {
        ds::ClientDataSet &lines = Lines();
        DataSetLocate(tree_.FocusedNode);
        lines.Edit();
        lineops::writeTenki(lines, settings);
        if (F(lines, "TAX_FLG").AsString() == QStringLiteral("※")) {
            Prompts().information(QStringLiteral("非課税区分をクリアします。\r\n下の階層で非課税を設定してください。"));
            F(lines, "TAX_FLG").Clear();
        }
        if (F(lines, "ROUMUHI_FLG").AsString() == QStringLiteral("●")) {
            Prompts().information(QStringLiteral("労務費区分をクリアします。\r\n下の階層で設定してください。"));
            F(lines, "ROUMUHI_FLG").Clear();
        }
        if (ds::Field *s = lines.FindField(QStringLiteral("SYUKEI_NAME")); s && !s->AsString().isEmpty()) {
            Prompts().information(QStringLiteral("集計分類をクリアします。\r\n下の階層で設定してください。"));
            s->Clear();
        }
        lines.Post();
        // The parent's settings go back as well when its child cannot be made.
        if (!A_INS_MEISAI())
            ds::Abort();
        return true;
    });
}

template <class Tr>
bool TLineDocument<Tr>::A_INS_MEISAI()
{
    if (!open_)
        return false;
    ds::ClientDataSet &lines = Lines();
    const Node parent = tree_.FocusedNode;
    if (parent == tree::NoNode) {
        lines.Append();
        return true;
    }
    postLines();
    if (!tree_.Data(parent).R_KUBUN_FLG.isEmpty())
        return false;
    return allOrNothing([&] {
        Node c = tree::NoNode;
        {
            const Inserting ins(*this);
            c = tree_.AddChild(parent);
            tree_.SetExpanded(parent, true);
            tree_.Data(c).*Tr::rParentLink = tree_.Data(parent).*Tr::rLink;
            tree_.FocusedNode = c;
            SV_P_LINK_ID = tree_.Data(c).*Tr::rParentLink;
            ShowPage(c);
            lines.Append();
            lines.Post();
            DataSetLocate(c);
        }
        Tr::RollUp(m_, c);
        return true;
    });
}

// ---------------------------------------------------------------- delete

template <class Tr>
bool TLineDocument<Tr>::A_DELETE(const QList<Node> &selected, bool ask)
{
    if (!open_ || LockCheck(true))
        return false;
    postLines();
    if (tree_.FocusedNode == tree::NoNode)
        return false;
    if (ask && !Prompts().yes(DeleteQuestionText, PromptReply::No))
        return false;
    RecordingOff off(*this);
    RecordPoint();
    ds::ClientDataSet &lines = Lines();
    QStringList ids;
    for (Node n : lineops::inTreeOrder(tree_, selected))
        ids << tree_.Data(n).*Tr::rSubId;
    // All or nothing: every line back as it was when one cannot go (its
    // message told), or when the work fails (its error goes on to the user).
    return allOrNothing([&] {
        for (const QString &id : std::as_const(ids)) {
            const Node n = tree_.Find(id);
            if (n == tree::NoNode)
                continue;  // went with an ancestor
            if (n == tree_.First() && tree_.ChildCount(tree::NoNode) == 1) {
                // The document keeps one line.
                FocusLine(n);
                lines.Append();
                lines.Post();
            }
            if (!DELETE_SUB(n))
                ds::Abort();
        }
        pageRowsChanged();
        BUF_LINK_ID.clear();
        return true;
    });
}

template <class Tr>
bool TLineDocument<Tr>::DELETE_SUB(Node DelNode)
{
    using namespace linerows;
    if (DelNode == tree::NoNode || !tree_.IsValid(DelNode))
        return false;
    const Node parent = tree_.Parent(DelNode);
    Node show = tree_.NextSibling(DelNode);
    if (show == tree::NoNode)
        show = tree_.PrevSibling(DelNode);
    const bool parentEmptied = show == tree::NoNode && parent != tree::NoNode;
    if (show == tree::NoNode)
        show = parent;

    // Every row of the subtree is found before anything goes.
    std::vector<int> places;
    {
        if (Lines().Editing())
            Lines().Cancel();
        Unfiltered all(Lines());
        Rows rows(Lines(), kind_);
        const Node end = tree_.NextSkippingChildren(DelNode);
        for (Node m = DelNode; m != end && m != tree::NoNode; m = tree_.Next(m)) {
            const auto it = rows.place.constFind(tree_.Data(m).*Tr::rSubId);
            if (it == rows.place.constEnd()) {
                Prompts().error(DeleteMissingText);
                return false;
            }
            places.push_back(*it);
        }
        // From the last place up, so that the places not yet used hold.
        std::sort(places.begin(), places.end(), std::greater<int>());
        for (int p : places) {
            rows.c.SetRecNo(p);
            rows.c.Delete();
        }
    }
    tree_.Remove(DelNode);
    if (parentEmptied) {
        Rows rows(Lines(), kind_);
        if (!rows.go(tree_.Data(parent).*Tr::rSubId)) {
            Prompts().error(DeleteMissingText);
            return false;
        }
        rows.c.Edit();
        lineops::F(rows.c, "CHILD_COUNT").SetAsInteger(0);
        for (const char *name : Tr::emptiedParent)
            lineops::F(rows.c, name).Clear();
        rows.c.Post();
        Tr::SetNode(m_, parent, rows.c);
    }
    if (show != tree::NoNode) {
        FocusLine(show);
        Tr::RollUp(m_, show);
    }
    return true;
}

// ---------------------------------------------------------------- moves

template <class Tr>
bool TLineDocument<Tr>::A_MOVE_UP()
{
    return moveLine(false);
}

template <class Tr>
bool TLineDocument<Tr>::A_MOVE_DOWN()
{
    return moveLine(true);
}

// Swaps the focused line with its sibling before or after it: the rows stay,
// their contents change places. A total line stays last on its page.
template <class Tr>
bool TLineDocument<Tr>::moveLine(bool down)
{
    using namespace linerows;
    if (!open_ || LockCheck(true))
        return false;
    const Node x = tree_.FocusedNode;
    if (x == tree::NoNode || !tree_.IsValid(x))
        return false;
    const Node other = down ? tree_.NextSibling(x) : tree_.PrevSibling(x);
    if (other == tree::NoNode || (down && tree_.Data(other).R_KUBUN_FLG == lineops::kGokei))
        return false;
    postLines();
    if (tree_.Data(x).R_KUBUN_FLG == lineops::kGokei)
        return false;
    RecordingOff off(*this);
    RecordPoint();
    if (Lines().Editing())
        Lines().Cancel();
    {
        Rows rows(Lines(), kind_);
        const QString ra = tree_.Data(x).*Tr::rSubId;
        const QString rb = tree_.Data(other).*Tr::rSubId;
        if (!rows.go(ra))
            throw std::runtime_error("a moved line has no row");
        const Content ca = readContent(rows.content);
        if (!rows.go(rb))
            throw std::runtime_error("a moved line has no row");
        const Content cb = readContent(rows.content);
        rows.c.Edit();
        writeContent(rows.content, ca);
        rows.c.Post();
        Tr::SetNode(m_, x, rows.c);
        rows.go(ra);
        rows.c.Edit();
        writeContent(rows.content, cb);
        rows.c.Post();
        Tr::SetNode(m_, other, rows.c);
    }
    if (down)
        tree_.MoveAfter(x, other);
    else
        tree_.MoveBefore(x, other);
    FocusLine(x);
    Tr::RollUp(m_, x);
    BUF_LINK_ID.clear();
    return true;
}

// ---------------------------------------------------------------- closing lines

namespace lineops {

inline void writeSyokei(ds::ClientDataSet &d, const QString &name)
{
    F(d, "KOMOKU_NAME").SetAsString(name);
    F(d, "KUBUN_FLG").SetAsString(kSyokei);
}

template <class Tr>
void writeKeihi(ds::ClientDataSet &d, const KeihiValues &v)
{
    auto textOrNull = [&](const char *name, const QString &s) {
        ds::Field *f = d.FindField(QString::fromLatin1(name));
        if (!f)
            return;  // a field this kind has not
        if (s.isEmpty())
            f->Clear();
        else
            f->SetAsString(s);
    };
    F(d, "KUBUN_FLG").SetAsString(v.kubun);
    F(d, "TEKIYO").SetAsString(v.tekiyo);
    F(d, "KEIHI_HASU_SYORI").SetAsString(v.hasuSyori);
    F(d, "KEIHI_MARUME").SetAsFloat(v.marume);
    F(d, "KOMOKU_NO").SetAsString(v.komokuNo);
    F(d, "KOMOKU_NAME").SetAsString(v.komokuName);
    textOrNull("SHIYO", v.shiyo);
    if (v.su.isNull()) {
        F(d, Tr::suField).Clear();
        if constexpr (Tr::costSuField != nullptr)
            F(d, Tr::costSuField).Clear();
    } else {
        F(d, Tr::suField).SetValue(v.su);
    }
    textOrNull("TANI", v.tani);
    F(d, "KEIHI_RITSU").SetAsFloat(v.ritsu);
    F(d, "KEIHI_RIEKI_RITSU").SetAsFloat(v.riekiRitsu);
    textOrNull("MEMO", v.memo);
    textOrNull("SYUKEI_NAME", v.syukeiName);
}

}  // namespace lineops

// A closing line right after the focused line: inserted before the next
// line, or appended when the focused line is the last of its page.
template <class Tr>
bool TLineDocument<Tr>::insertAfterFocused(const std::function<void(ds::ClientDataSet &)> &write)
{
    return allOrNothing([&] {
        ds::ClientDataSet &lines = Lines();
        const Node f = tree_.FocusedNode;
        if (f != tree::NoNode && tree_.NextSibling(f) != tree::NoNode) {
            const Inserting ins(*this);
            FocusLine(tree_.NextSibling(f));
            INSERT_SUB();
            lines.Edit();
            write(lines);
            lines.Post();
        } else {
            if (f != tree::NoNode)
                FocusLine(f);
            lines.Append();  // its node comes right after the focused one
            if (lines.State() == ds::DataSetState::Browse)
                lines.Edit();
            write(lines);
            lines.Post();
        }
        Tr::RollUp(m_, tree_.FocusedNode);
        FocusLine(tree_.FocusedNode);
        return true;
    });
}

template <class Tr>
bool TLineDocument<Tr>::A_SYOKEI()
{
    if (!open_ || (tree_.FocusedNode != tree::NoNode && tree_.Data(tree_.FocusedNode).R_KUBUN_FLG == lineops::kGokei))
        return false;
    if (!m_.DB_CONNECT_CHK() || LockCheck(true))
        return false;
    postLines();
    RecordingOff off(*this);
    RecordPoint();
    const auto clear = qScopeGuard([this] { BUF_LINK_ID.clear(); });
    return insertAfterFocused([](ds::ClientDataSet &d) { lineops::writeSyokei(d, SyokeiName); });
}

template <class Tr>
bool TLineDocument<Tr>::A_SYOKEIHI(const KeihiValues &values)
{
    if (!open_ || (tree_.FocusedNode != tree::NoNode && tree_.Data(tree_.FocusedNode).R_KUBUN_FLG == lineops::kGokei))
        return false;
    if (LockCheck(true) || !m_.DB_CONNECT_CHK())
        return false;
    postLines();
    RecordingOff off(*this);
    RecordPoint();
    const auto clear = qScopeGuard([this] { BUF_LINK_ID.clear(); });
    return insertAfterFocused([&values](ds::ClientDataSet &d) { lineops::writeKeihi<Tr>(d, values); });
}

template <class Tr>
bool TLineDocument<Tr>::ReadKeihi(KeihiValues &v) const
{
    using lineops::F;
    ds::ClientDataSet &d = Lines();
    if (!open_ || !d.Active() || d.IsEmpty() || F(d, "KEIHI_RITSU").AsFloat() == 0)
        return false;
    v.kubun = F(d, "KUBUN_FLG").AsString();
    v.tekiyo = F(d, "TEKIYO").AsString();
    v.hasuSyori = F(d, "KEIHI_HASU_SYORI").AsString();
    const int marume = static_cast<int>(F(d, "KEIHI_MARUME").AsFloat());
    v.marume = (marume == 10 || marume == 100 || marume == 1000 || marume == 10000 || marume == 100000) ? marume : 1;
    v.komokuNo = F(d, "KOMOKU_NO").AsString();
    v.komokuName = F(d, "KOMOKU_NAME").AsString();
    v.shiyo = F(d, "SHIYO").AsString();
    v.su = F(d, Tr::suField).Value();
    v.tani = F(d, "TANI").AsString();
    v.ritsu = F(d, "KEIHI_RITSU").AsFloat();
    v.riekiRitsu = F(d, "KEIHI_RIEKI_RITSU").AsFloat();
    v.memo = F(d, "MEMO").AsString();
    if (const ds::Field *s = d.FindField(QStringLiteral("SYUKEI_NAME")))
        v.syukeiName = s->AsString();
    return true;
}

template <class Tr>
bool TLineDocument<Tr>::A_SYOKEIHI_LOAD(const KeihiValues &values)
{
    ds::ClientDataSet &d = Lines();
    if (!open_ || LockCheck(true) || d.IsEmpty() || lineops::F(d, "KEIHI_RITSU").AsFloat() == 0)
        return false;
    postLines();
    RecordingOff off(*this);
    RecordPoint();
    const auto clear = qScopeGuard([this] { BUF_LINK_ID.clear(); });
    d.Edit();
    lineops::writeKeihi<Tr>(d, values);
    d.Post();
    return true;
}

template <class Tr>
bool TLineDocument<Tr>::A_GOKEI()
{
    using lineops::F;
    if (!open_ || LockCheck(true))
        return false;
    const Node f = tree_.FocusedNode;
    if (f == tree::NoNode || !tree_.IsValid(f))
        return false;
    if (tree_.Level(f) == 0) {
        Prompts().warning(GokeiTopLevelText);
        return false;
    }
    if (!m_.DB_CONNECT_CHK())
        return false;
    postLines();
    const Node last = tree_.LastChild(tree_.Parent(f));
    if (tree_.Data(last).R_KUBUN_FLG == lineops::kGokei)
        return false;  // a page has one total, its last line
    RecordingOff off(*this);
    RecordPoint();
    const auto clear = qScopeGuard([this] { BUF_LINK_ID.clear(); });
    return allOrNothing([&] {
        FocusLine(last);
        ds::ClientDataSet &lines = Lines();
        lines.Append();
        if (lines.State() == ds::DataSetState::Browse)
            lines.Edit();
        F(lines, "KOMOKU_NAME").SetAsString(GokeiName);
        F(lines, "KUBUN_FLG").SetAsString(lineops::kGokei);
        lines.Post();
        Tr::RollUp(m_, tree_.FocusedNode);
        FocusLine(tree_.FocusedNode);
        return true;
    });
}

// ---------------------------------------------------------------- copy, cut and paste

template <class Tr>
bool TLineDocument<Tr>::A_REC_COPY(const QList<Node> &selected)
{
    if (!open_ || LockCheck(true))
        return false;
    postLines();
    if (tree_.FocusedNode == tree::NoNode)
        return false;
    CUT_FLG = false;
    SL_COPY_LIST.clear();
    // Topmost lines only: a marked line below a marked line comes with it.
    const QList<Node> order = lineops::inTreeOrder(tree_, selected);
    const QSet<Node> marked(order.cbegin(), order.cend());
    for (Node n : order) {
        bool below = false;
        for (Node p = tree_.Parent(n); p != tree::NoNode && !below; p = tree_.Parent(p))
            below = marked.contains(p);
        if (!below)
            SL_COPY_LIST << tree_.Data(n).*Tr::rLink + tree_.Data(n).R_KUBUN_FLG;
    }
    actionControl();
    return true;
}

template <class Tr>
bool TLineDocument<Tr>::A_REC_CUT(const QList<Node> &selected)
{
    if (!A_REC_COPY(selected))
        return false;
    CUT_FLG = true;
    actionControl();
    return true;
}

template <class Tr>
bool TLineDocument<Tr>::A_REC_PASTE()
{
    if (!open_ || LockCheck(true) || SL_COPY_LIST.isEmpty())
        return false;
    BUF_LINK_ID = lineops::entryLink(SL_COPY_LIST.last());
    const QString kind = lineops::entryKind(SL_COPY_LIST.last());
    const Node t = tree_.FocusedNode;
    if (BUF_LINK_ID.isEmpty() || kind == lineops::kGokei || CUT_FLG || t == tree::NoNode || !tree_.IsValid(t) ||
        !tree_.Data(t).R_KUBUN_FLG.isEmpty()) {
        BUF_LINK_ID.clear();
        return false;
    }
    if (tree_.HasChildren(t)) {
        Prompts().warning(ChildrenPasteText);
        BUF_LINK_ID.clear();
        return false;
    }
    if (linerows::underLink(tree_, t, BUF_LINK_ID, Tr::rLink, true)) {
        Prompts().warning(ParentPasteText);
        BUF_LINK_ID.clear();
        return false;
    }
    postLines();
    RecordingOff off(*this);
    RecordPoint();
    const auto clear = qScopeGuard([this] { BUF_LINK_ID.clear(); });
    // All or nothing: a line gone part way (a new line's id not drawn) or a
    // total beyond the range leaves no part of the paste behind.
    return allOrNothing([&] {
        PASTE_SUB();
        FocusLine(t);
        BUF_LINK_ID.clear();
        // The whole document re-summed, with its message when the total changed.
        allRecalc();
        return true;
    });
}

template <class Tr>
void TLineDocument<Tr>::PASTE_SUB()
{
    using namespace linerows;
    const Node target = tree_.FocusedNode;
    if (target == tree::NoNode || !tree_.IsValid(target) || BUF_LINK_ID.isEmpty())
        return;
    const Node source = nodeOfLink(tree_, BUF_LINK_ID, Tr::rLink);
    if (source == tree::NoNode)
        return;  // deleted since it was copied
    if (Lines().Editing())
        Lines().Cancel();
    const QSet<QString> place{QString::fromLatin1(kind_.linkField), QString::fromLatin1(kind_.parentLinkField),
                              QStringLiteral("NODE_LEVEL")};
    Rows rows(Lines(), kind_);
    if (!rows.go(tree_.Data(source).*Tr::rSubId))
        return;
    Content buf = readContent(rows.content);
    if (!rows.go(tree_.Data(target).*Tr::rSubId))
        return;
    rows.c.Edit();
    writeContent(rows.content, buf, place);
    rows.c.Post();
    Tr::SetNode(m_, target, rows.c);

    // The source's subtree below the target, shape kept, fresh ids.
    const int sourceLevel = tree_.Level(source);
    IdDraws draws(m_);
    Unfiltered all(Lines());
    ds::Field &link = lineops::F(rows.c, kind_.linkField);
    ds::Field &parentLink = lineops::F(rows.c, kind_.parentLinkField);
    ds::Field &childCount = lineops::F(rows.c, "CHILD_COUNT");
    ds::Field &nodeLevel = lineops::F(rows.c, "NODE_LEVEL");
    Node placed = target;
    int placedLevel = sourceLevel;
    const Node end = tree_.NextSkippingChildren(source);
    for (Node d = tree_.Next(source); d != end && d != tree::NoNode; d = tree_.Next(d)) {
        if (!rows.go(tree_.Data(d).*Tr::rSubId))
            continue;
        buf = readContent(rows.content);
        const Node n = placeNext(tree_, placed, placedLevel, tree_.Level(d));
        rows.append(m_);
        writeContent(rows.content, buf);
        link.SetAsString(m_.NewRowId(Tr::linkProcedure));
        parentLink.SetAsString(tree_.Data(tree_.Parent(n)).*Tr::rLink);
        childCount.SetAsInteger(tree_.ChildCount(d));
        nodeLevel.SetAsInteger(tree_.Level(n));
        rows.c.Post();
        Tr::SetNode(m_, n, rows.c);
    }
    Tr::RollUp(m_, target);
}

template <class Tr>
bool TLineDocument<Tr>::A_REC_COPY_INSERT()
{
    using namespace linerows;
    if (!open_ || !m_.DB_CONNECT_CHK() || LockCheck(true))
        return false;
    postLines();
    if (SL_COPY_LIST.isEmpty() || tree_.FocusedNode == tree::NoNode)
        return false;
    RecordingOff off(*this);
    RecordPoint();
    int inserted = 0;
    // All or nothing: a refused line, a line to the server gone part way (a
    // new line's id not drawn), a total beyond the range, or a cut line that
    // cannot be deleted leaves nothing inserted and nothing deleted; so does
    // a copy of page totals only, which inserts nothing.
    bool done = false;
    try {
        done = allOrNothing([&] {
            {
                QScopedValueRollback<bool> paste(m_.ON_PASTE_FLG, true);
                inserted = insertEntries([this] { PASTE_SUB(); });
            }
            if (inserted == 0)
                ds::Abort();
            Tr::RollUp(m_, tree_.FocusedNode);
            const QString current =
                tree_.FocusedNode == tree::NoNode ? QString() : tree_.Data(tree_.FocusedNode).*Tr::rSubId;
            if (CUT_FLG) {
                // The cut lines themselves, found by their unchanged link ids.
                for (const QString &entry : std::as_const(SL_COPY_LIST)) {
                    const Node n = nodeOfLink(tree_, lineops::entryLink(entry), Tr::rLink);
                    if (n != tree::NoNode && !DELETE_SUB(n))
                        ds::Abort();
                }
            }
            BUF_LINK_ID.clear();
            if (const Node n = current.isEmpty() ? tree::NoNode : tree_.Find(current); n != tree::NoNode)
                FocusLine(n);
            // The whole document re-summed, with its message when the total changed.
            allRecalc();
            return true;
        });
    } catch (...) {
        BUF_LINK_ID.clear();
        actionControl();
        throw;
    }
    BUF_LINK_ID.clear();
    if (done && CUT_FLG) {
        CUT_FLG = false;
        SL_COPY_LIST.clear();
    }
    pageRowsChanged();
    actionControl();
    return done;
}

template <class Tr>
int TLineDocument<Tr>::insertEntries(const std::function<void()> &pasteOne)
{
    int inserted = 0;
    const HoldRecalc once(*this);
    linerows::IdDraws draws(m_);
    for (const QString &entry : std::as_const(SL_COPY_LIST)) {
        const Node f = tree_.FocusedNode;
        if (f == tree::NoNode)
            break;
        BUF_LINK_ID = lineops::entryLink(entry);
        // The lines inserted are siblings of the focused line: none may be
        // one of its ancestors.
        if (linerows::underLink(tree_, f, BUF_LINK_ID, Tr::rLink, false)) {
            Prompts().warning(ParentPasteText);
            ds::Abort();
        }
        if (lineops::entryKind(entry) == lineops::kGokei)
            continue;  // page totals are not inserted
        {
            const Inserting ins(*this);
            // Each line after the one inserted last: before the line that
            // follows it, which is the line focused at the start.
            if (inserted > 0)
                FocusLine(tree_.NextSibling(f));
            INSERT_SUB();
        }
        pasteOne();
        ++inserted;
    }
    return inserted;
}

// ---------------------------------------------------------------- lines read from another document

template <class Tr>
bool TLineDocument<Tr>::A_REC_COPY_FROM_LIST(const readlines::ReadTree &list)
{
    if (!open_)
        return false;
    postLines();
    CUT_FLG = false;
    SL_COPY_LIST.clear();
    for (tree::NodeId n : list.TopmostChecked())
        SL_COPY_LIST << list.Data(n).R_LINK_ID + list.Data(n).R_KUBUN_FLG;
    return !SL_COPY_LIST.isEmpty();
}

template <class Tr>
bool TLineDocument<Tr>::A_REC_COPY_INSERT_FROM_LIST(const readlines::ReadTree &list, ds::ClientDataSet &source)
{
    using namespace linerows;
    if (!open_)
        return false;
    postLines();
    if (SL_COPY_LIST.isEmpty() || tree_.FocusedNode == tree::NoNode)
        return false;
    RecordingOff off(*this);
    const QStringList keptPoints = svList_;
    const std::vector<int> keptCover = coverPoints_;
    RecordPoint();
    int inserted = 0;
    // Nothing read: no undo step either.
    auto noPoint = [&] {
        BUF_LINK_ID.clear();
        svList_ = keptPoints;
        coverPoints_ = keptCover;
    };
    // All or nothing: a refused line, a line to the server gone part way or
    // a total beyond the range leaves every line as it was (the error, but
    // a stop that has told its own, goes on to the user).
    bool done = false;
    try {
        done = allOrNothing([&] {
            inserted = insertEntries([&] { PASTE_SUB_FROM_LIST(list, source); });
            if (const Node n = tree_.FocusedNode; n != tree::NoNode)
                FocusLine(n);
            return inserted > 0;
        });
    } catch (...) {
        noPoint();
        actionControl();
        throw;
    }
    BUF_LINK_ID.clear();
    if (!done)
        noPoint();
    pageRowsChanged();
    actionControl();
    return done;
}

template <class Tr>
void TLineDocument<Tr>::PASTE_SUB_FROM_LIST(const readlines::ReadTree &list, ds::ClientDataSet &source)
{
    using namespace linerows;
    const Node target = tree_.FocusedNode;
    if (target == tree::NoNode || !tree_.IsValid(target) || BUF_LINK_ID.isEmpty())
        return;
    const tree::NodeId from = list.Find(BUF_LINK_ID);
    if (from == tree::NoNode)
        return;
    if (Lines().Editing())
        Lines().Cancel();
    const QSet<QString> place{QString::fromLatin1(kind_.linkField), QString::fromLatin1(kind_.parentLinkField),
                              QStringLiteral("NODE_LEVEL")};
    Rows rows(Lines(), kind_);
    // Every content field of the lines takes the source line's field of the
    // same name (or of the other kind's prefix); the place fields are set here.
    std::vector<std::pair<ds::Field *, int>> map;
    for (ds::Field *f : rows.content)
        if (!place.contains(f->FieldName()))
            if (const ds::Field *s = lineops::sourceField(source, f->FieldName(), Tr::prefix);
                s && s->Kind() == ds::FieldKind::Data)
                map.emplace_back(f, s->Index());
    auto take = [&](int row) {
        for (const auto &[f, index] : map) {
            const QVariant v = source.VisibleValue(row - 1, index);
            if (v.isNull()) {
                if (!f->IsNull())
                    f->Clear();
            } else {
                f->SetValue(v);
            }
        }
    };
    ds::Field &link = lineops::F(rows.c, kind_.linkField);
    ds::Field &parentLink = lineops::F(rows.c, kind_.parentLinkField);
    ds::Field &childCount = lineops::F(rows.c, "CHILD_COUNT");
    ds::Field &nodeLevel = lineops::F(rows.c, "NODE_LEVEL");
    if (!rows.go(tree_.Data(target).*Tr::rSubId))
        return;
    rows.c.Edit();
    take(list.Data(from).ROW);
    childCount.SetAsInteger(list.ChildCount(from));
    rows.c.Post();
    Tr::SetNode(m_, target, rows.c);

    // The source's branch below the target, its shape kept, fresh ids.
    Unfiltered all(Lines());
    Node placed = target;
    int placedLevel = list.Level(from);
    const tree::NodeId end = list.NextSkippingChildren(from);
    for (tree::NodeId d = list.Next(from); d != end && d != tree::NoNode; d = list.Next(d)) {
        const Node n = placeNext(tree_, placed, placedLevel, list.Level(d));
        rows.append(m_);
        take(list.Data(d).ROW);
        link.SetAsString(m_.NewRowId(Tr::linkProcedure));
        parentLink.SetAsString(tree_.Data(tree_.Parent(n)).*Tr::rLink);
        childCount.SetAsInteger(list.ChildCount(d));
        nodeLevel.SetAsInteger(tree_.Level(n));
        rows.c.Post();
        Tr::SetNode(m_, n, rows.c);
    }
    Tr::RollUp(m_, target);
}

// ---------------------------------------------------------------- line settings and numbering

template <class Tr>
std::optional<TenkiSettings> TLineDocument<Tr>::ReadTenki()
{
    using lineops::F;
    const Node n = tree_.FocusedNode;
    if (!open_ || n == tree::NoNode || !tree_.IsValid(n))
        return std::nullopt;
    ds::ClientDataSet &lines = Lines();
    DataSetLocate(n);
    TenkiSettings s;
    s.tanka = F(lines, "TENKI_KUBUN").AsString() == lineops::kTanka;
    s.hideChild = F(lines, "HIDE_CHILD_FLG").AsString() == lineops::kHide;
    const int marume = F(lines, "TANKA_MARUME").IsNull() ? 0 : F(lines, "TANKA_MARUME").AsInteger();
    s.tankaMarume = QString::number(marume);
    return s;
}

template <class Tr>
bool TLineDocument<Tr>::A_TENKI_KUBUN_EDIT(const TenkiSettings &settings)
{
    using lineops::F;
    if (!open_ || LockCheck(true))
        return false;
    postLines();
    const Node n = tree_.FocusedNode;
    if (Lines().IsEmpty() || n == tree::NoNode || !tree_.IsValid(n) || !tree_.HasChildren(n))
        return false;
    RecordingOff off(*this);
    RecordPoint();
    const auto clear = qScopeGuard([this] { BUF_LINK_ID.clear(); });
    ds::ClientDataSet &lines = Lines();
    DataSetLocate(n);
    lines.Edit();
    lineops::writeTenki(lines, settings);
    lines.Post();
    Tr::SetNode(m_, n, lines);
    // From the first child up: the parent takes its children's sum by the
    // new setting.
    Tr::RollUp(m_, tree_.FirstChild(n));
    return true;
}

template <class Tr>
bool TLineDocument<Tr>::A_KOMOKU_NO(const std::function<QString(int)> &numberText, NumberSkip skip)
{
    using lineops::F;
    if (!open_ || LockCheck(true))
        return false;
    postLines();
    const Node focused = tree_.FocusedNode;
    if (Lines().IsEmpty() || focused == tree::NoNode || !tree_.IsValid(focused))
        return false;
    RecordingOff off(*this);
    RecordPoint();
    const auto clear = qScopeGuard([this] { BUF_LINK_ID.clear(); });
    linerows::Rows rows(Lines(), kind_);
    ds::ClientDataSet &c = rows.c;
    int counter = 1;
    for (Node n = tree_.FirstChild(tree_.Parent(focused)); n != tree::NoNode; n = tree_.NextSibling(n)) {
        if (!rows.go(tree_.Data(n).*Tr::rSubId))
            continue;
        const QString kubun = F(c, "KUBUN_FLG").AsString();
        if (kubun == lineops::kSyokei || kubun == lineops::kGokei)
            continue;
        bool skipped = false;
        if (skip == NumberSkip::NoQuantity)
            skipped = F(c, Tr::suField).IsNull() || F(c, Tr::suField).AsMoney().isZero();
        else if (skip == NumberSkip::NoAmount)
            skipped = F(c, Tr::keiField).IsNull() || F(c, Tr::keiField).AsMoney().isZero();
        c.Edit();
        if (skipped)
            F(c, "KOMOKU_NO").Clear();
        else
            F(c, "KOMOKU_NO").SetAsString(numberText(counter++));
        c.Post();
        Tr::SetNode(m_, n, c);
    }
    return true;
}

template <class Tr>
std::optional<bool> TLineDocument<Tr>::A_NO_CHECK() const
{
    using lineops::F;
    ds::ClientDataSet &h = Header();
    if (!h.Active() || h.IsEmpty())
        return std::nullopt;
    const QString no = F(h, Tr::numberField).AsString();
    if (no.isEmpty())
        return false;
    if (!m_.DB_CONNECT_CHK())
        return std::nullopt;
    // The number and the own id are bound, never part of the statement's
    // text; the names are the kind's own constants.
    fb::Statement q(m_.SQLC_DB, QStringLiteral("SELECT COUNT(*) AS SU FROM %1 WHERE %2 = :NO AND %3 <> :ID")
                                    .arg(QLatin1String(kind_.headerTable), QLatin1String(Tr::numberField),
                                         QLatin1String(kind_.idField)));
    q.set(QStringLiteral("NO"), no);
    q.set(QStringLiteral("ID"), F(h, kind_.idField).AsString());
    q.open();
    return q.fetch() && q.asInt(0) > 0;
}

// ---------------------------------------------------------------- recalculation

template <class Tr>
void TLineDocument<Tr>::A_KINGAKU_RECALC()
{
    if (!open_)
        return;
    postLines();
    if (tree_.First() == tree::NoNode)
        return;
    const RoundMode mode = RoundModeOfAmountText(lineops::F(Header(), "KEI_HASU").AsString());
    QSet<Node> pages;  // parents of the lines written (NoNode: the top)
    {
        linerows::Rows rows(Lines(), kind_);
        ds::ClientDataSet &c = rows.c;
        for (Node n = tree_.First(); n != tree::NoNode; n = tree_.Next(n)) {
            if (!tree_.Data(n).R_KUBUN_FLG.isEmpty() || !rows.go(tree_.Data(n).*Tr::rSubId))
                continue;
            c.Edit();
            Tr::RecalcLine(m_, c, tree_.ChildCount(n), mode);
            c.Post();
            Tr::SetNode(m_, n, c);
            pages.insert(tree_.Parent(n));
        }
    }
    // Each written line's level and those above it, once each: what rolling
    // up after every line leaves.
    Tr::RollUpBranches(m_, [&pages](Node p) { return pages.contains(p); });
    Tr::AfterRecalc(m_, Header());
}

template <class Tr>
bool TLineDocument<Tr>::beginHeaderEdit(bool lockMessage, bool needRow)
{
    if (!open_ || LockCheck(lockMessage))
        return false;
    ds::ClientDataSet &h = Header();
    if (needRow && (!h.Active() || h.IsEmpty()))
        return false;
    {
        RecordingOff off(*this);
        RecordPoint();
    }
    if (!h.Editing())
        h.Edit();
    return true;
}

template <class Tr>
bool TLineDocument<Tr>::SetRounding(const QString &tankaKubun, const QString &keiHasu, const QString &taxHasu)
{
    using lineops::F;
    if (!beginHeaderEdit(true, false))
        return false;
    ds::ClientDataSet &h = Header();
    // In this order: the tax mode starts the header chain with the other two set.
    F(h, "TANKA_KUBUN").SetAsString(tankaKubun);
    F(h, "KEI_HASU").SetAsString(keiHasu);
    F(h, "TAX_HASU").SetAsString(taxHasu);
    h.Post();
    A_KINGAKU_RECALC();
    return true;
}

template <class Tr>
bool TLineDocument<Tr>::A_HIKAZEI_EDIT(bool hikazei)
{
    using lineops::F;
    if (!open_ || LockCheck(true))
        return false;
    postLines();
    ds::ClientDataSet &lines = Lines();
    const Node n = tree_.FocusedNode;
    if (lines.IsEmpty() || n == tree::NoNode || !tree_.IsValid(n) || tree_.HasChildren(n))
        return false;
    const QString kubun = tree_.Data(n).R_KUBUN_FLG;
    if (kubun == lineops::kSyokei || kubun == lineops::kGokei)
        return false;
    const QString mark = hikazei ? QStringLiteral("※") : QString();
    DataSetLocate(n);
    if (F(lines, "TAX_FLG").AsString() == mark)
        return false;
    RecordingOff off(*this);
    RecordPoint();
    const auto clear = qScopeGuard([this] { BUF_LINK_ID.clear(); });
    lines.Edit();
    if (hikazei)
        F(lines, "TAX_FLG").SetAsString(mark);
    else
        F(lines, "TAX_FLG").Clear();
    lines.Post();
    return true;
}

}  // namespace doc
