// The line operations of the estimate: insert, first child, delete, moves,
// closing lines, copy, cut and paste. Rows keep their place: a command
// shifts or exchanges the contents of rows (every field but the estimate and
// line ids) and moves the nodes, so that the k-th child node of a node stays
// the k-th row of its page. Bulk writes go through a clone of the lines,
// where no per-row event runs; one roll-up at the end re-sums.
#include "editors/document/document_core.h"
#include "editors/document/line_rows_p.h"

#include "data/modules/dm_db_m.h"
#include "data/routines/routine_sql.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/prompt/message_box.h"

#include <QHash>
#include <QScopedValueRollback>
#include <QSet>

#include <algorithm>
#include <vector>

// SyokeiName and GokeiName are only the item text written into a closing line. The checks in these
// operations read KUBUN_FLG, which holds kSyokei or kGokei, so a line whose name is edited later
// is still treated as a closing line.
const QString TMitsumoriDocument::SyokeiName = QStringLiteral("[小　　　計]");
const QString TMitsumoriDocument::GokeiName = QStringLiteral("[合　　　計]");
const QString TMitsumoriDocument::DeleteQuestionText = QStringLiteral("選択しているデータを削除してよろしいですか？");
const QString TMitsumoriDocument::DeleteMissingText = QStringLiteral("削除レコードが見つかりません。");
const QString TMitsumoriDocument::GokeiTopLevelText =
    QStringLiteral("この階層には合計レコードを挿入することはできません。");
const QString TMitsumoriDocument::ParentPasteText = QStringLiteral("親階層を貼り付けすることはできません。");
const QString TMitsumoriDocument::ChildrenPasteText = QStringLiteral("下の階層がある行には貼り付けできません。");

namespace {

using namespace linerows;

// The marks stored in KUBUN_FLG. A copied entry carries the mark after its link id and entryKind
// reads up to four characters there, so a longer mark would be cut off and no longer compare
// equal.
const QString kSyokei = QStringLiteral("小計");
const QString kGokei = QStringLiteral("合計");

// The selected nodes in tree order; the focused node when none is selected.
QList<PVirtualNode> inTreeOrder(const TMitsumoriTree &t, const QList<PVirtualNode> &selected)
{
    // Duplicates, NoNode and nodes no longer valid drop out here. When nothing valid is left, even
    // though the caller passed some nodes, the focused node stands in.
    QSet<PVirtualNode> set;
    for (PVirtualNode n : selected)
        if (n != tree::NoNode && t.IsValid(n))
            set.insert(n);
    if (set.isEmpty() && t.FocusedNode != tree::NoNode && t.IsValid(t.FocusedNode))
        set.insert(t.FocusedNode);
    QList<PVirtualNode> out;
    // The walk is depth-first, so an ancestor always comes out before its descendants, whatever
    // the order of selection; A_DELETE depends on this. It stops as soon as as many nodes are
    // found as the set holds.
    for (PVirtualNode n = t.First(); n != tree::NoNode && out.size() < set.size(); n = t.Next(n))
        if (set.contains(n))
            out << n;
    return out;
}

}  // namespace

// ---------------------------------------------------------------- insert

bool TMitsumoriDocument::A_INSERT()
{
    if (!open_ || !m_.DB_CONNECT_CHK() || LockCheck(true))
        return false;
    RecordingOff off(*this);
    if (tree_.FocusedNode == tree::NoNode) {
        A_SV_POINT();
        Lines().Append();
        return true;
    }
    postLines();
    A_SV_POINT();
    {
        // The flag covers only INSERT_SUB and falls back to its former value even when that
        // throws; the roll-up below runs with it restored.
        QScopedValueRollback<bool> ins(inserting_, true);
        INSERT_SUB();
    }
    m_.CalcMitsumoriSumKin(tree_.FocusedNode);
    BUF_M_LINK_ID.clear();
    return true;
}

// Opens an empty line in front of the focused one and leaves the focus on it. With rows r1, r2, r3
// holding A, B, C and the focus on B, C goes to a new row r4, B to r3, and r2 is emptied for the
// new node; A is not touched. The caller does the roll-up afterwards.
void TMitsumoriDocument::INSERT_SUB()
{
    const PVirtualNode f = tree_.FocusedNode;
    if (f == tree::NoNode || !tree_.IsValid(f))
        return;
    QScopedValueRollback<bool> calc(m_.ON_CALC_FLG, true);
    std::vector<PVirtualNode> page;
    for (PVirtualNode s = f; s != tree::NoNode; s = tree_.NextSibling(s))
        page.push_back(s);
    // The row ids are copied out first, because the node records take other ids further down while
    // the old ones are still needed to address the rows.
    std::vector<QString> rowIds;
    for (PVirtualNode s : page)
        rowIds.push_back(tree_.Data(s).R_M_SUB_ID);
    const QString emptyRow = rowIds.front();
    {
        Rows rows(Lines());
        // All contents are read before the first write: writing A into the row of B would
        // otherwise lose B before it has moved on. A missing row also stops the work here, while
        // nothing is changed yet.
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
        // A page of one line skips the loop above and comes straight here. From now on rowIds has
        // one entry more than page, so rowIds[i + 1] exists for the last node too.
        rowIds.push_back(rows.append(m_));
        writeContent(rows.content, contents.back());
        rows.c.Post();
        // Nodes take their new rows from the last one up, so that each key
        // is free when it is given again.
        for (std::size_t i = page.size(); i-- > 0;) {
            // With two nodes, page[1] takes rowIds[2], then page[0] takes rowIds[1]. No node holds
            // rowIds[0] afterwards; that is emptyRow, kept for the node inserted below.
            rows.go(rowIds[i + 1]);
            m_.Mitsumori_TreeData_Set(page[i], rows.c);
        }
    }
    // The former row of the focused line becomes the empty line: posted as
    // a line of the new node, so the line rules give it its level, parent,
    // new link id and the parent's supplier.
    const PVirtualNode n = tree_.InsertBefore(f);
    tree_.FocusedNode = n;
    // The new node is a sibling of the former focused one, so it shares its parent link; this has
    // to be set before the post below.
    tree_.Data(n).R_P_M_LINK_ID = tree_.Data(f).R_P_M_LINK_ID;
    ds::ClientDataSet &lines = Lines();
    if (!lines.Locate(kSubId, emptyRow))
        throw std::runtime_error("the row of the focused line is not on its page");
    lines.Edit();
    for (ds::Field *fld : contentFields(lines))
        if (!fld->IsNull())
            fld->Clear();
    lines.Post();
    LocateNode(emptyRow);
    // The cursor must end on the empty row: insertAfterFocused calls Edit on the lines right after
    // this returns and writes the closing line there.
    lines.Locate(kSubId, emptyRow);
}

// ---------------------------------------------------------------- first child

bool TMitsumoriDocument::FirstChildAllowed() const
{
    const PVirtualNode n = tree_.FocusedNode;
    if (!open_ || n == tree::NoNode || !tree_.IsValid(n) || tree_.HasChildren(n))
        return false;
    const TMitsumoriTreeData &d = tree_.Data(n);
    // A line with a mark in KUBUN_FLG or with a rate in KEIHI_RITSU cannot become a parent. Lines
    // that already have children were turned away above, since this is about the first child only.
    return d.R_KUBUN_FLG.isEmpty() && d.R_KEIHI_RITSU.isZero();
}

QString TMitsumoriDocument::FirstChildQuestionText(const QString &komokuName)
{
    return komokuName + QStringLiteral("　の") + QStringLiteral("\r\n\r\n") +
           QStringLiteral("内訳（下位の階層）を作成しますか？");
}

// The settings are posted on the focused line while it is still a leaf; only then does
// A_INS_MEISAI add the child, working from the same focused node.
bool TMitsumoriDocument::CreateFirstChild(const TenkiSettings &settings)
{
    if (!FirstChildAllowed() || !m_.DB_CONNECT_CHK() || LockCheck(true))
        return false;
    postLines();
    RecordingOff off(*this);
    A_SV_POINT();
    ds::ClientDataSet &lines = Lines();
    DataSetLocate(tree_.FocusedNode);
    lines.Edit();
    F(lines, "TENKI_KUBUN").SetAsString(settings.tanka ? QStringLiteral("単価") : QStringLiteral("金額"));
    if (settings.hideChild)
        F(lines, "HIDE_CHILD_FLG").SetAsString(QStringLiteral("○"));
    else
        F(lines, "HIDE_CHILD_FLG").Clear();
    // The line stops being a leaf, so its tax, labour and summary marks are cleared and left to
    // the lines below. Each notice appears only when its field was set; an unmarked line raises
    // none.
    if (F(lines, "TAX_FLG").AsString() == QStringLiteral("※")) {
        Prompts().information(QStringLiteral("非課税区分をクリアします。\r\n下の階層で非課税を設定してください。"));
        F(lines, "TAX_FLG").Clear();
    }
    if (F(lines, "ROUMUHI_FLG").AsString() == QStringLiteral("●")) {
        Prompts().information(QStringLiteral("労務費区分をクリアします。\r\n下の階層で設定してください。"));
        F(lines, "ROUMUHI_FLG").Clear();
    }
    if (!F(lines, "SYUKEI_NAME").AsString().isEmpty()) {
        Prompts().information(QStringLiteral("集計分類をクリアします。\r\n下の階層で設定してください。"));
        F(lines, "SYUKEI_NAME").Clear();
    }
    // Null stands for no setting, so an empty text and "0" are stored alike, while "2" is stored
    // as the integer 2.
    if (settings.tankaMarume.isEmpty() || settings.tankaMarume == QLatin1String("0"))
        F(lines, "TANKA_MARUME").Clear();
    else
        F(lines, "TANKA_MARUME").SetAsInteger(settings.tankaMarume.toInt());
    lines.Post();
    return A_INS_MEISAI();
}

// Adds a line below the focused one. The node comes first: it is created, linked to its parent,
// focused and its page selected before the row is appended, so that the post finds the node it
// belongs to. Lines with a mark in KUBUN_FLG take no children.
bool TMitsumoriDocument::A_INS_MEISAI()
{
    if (!open_)
        return false;
    ds::ClientDataSet &lines = Lines();
    const PVirtualNode parent = tree_.FocusedNode;
    if (parent == tree::NoNode) {
        lines.Append();
        return true;
    }
    postLines();
    if (!tree_.Data(parent).R_KUBUN_FLG.isEmpty())
        return false;
    PVirtualNode c = tree::NoNode;
    {
        QScopedValueRollback<bool> ins(inserting_, true);
        c = tree_.AddChild(parent);
        tree_.SetExpanded(parent, true);
        tree_.Data(c).R_P_M_LINK_ID = tree_.Data(parent).R_M_LINK_ID;
        tree_.FocusedNode = c;
        SV_P_M_LINK_ID = tree_.Data(c).R_P_M_LINK_ID;
        DataSetFilter(c);
        lines.Append();
        lines.Post();
        DataSetLocate(c);
    }
    m_.CalcMitsumoriSumKin(c);
    return true;
}

// ---------------------------------------------------------------- delete

bool TMitsumoriDocument::A_DELETE(const QList<PVirtualNode> &selected, bool ask)
{
    if (!open_ || LockCheck(true))
        return false;
    postLines();
    if (tree_.FocusedNode == tree::NoNode)
        return false;
    if (ask && !Prompts().yes(DeleteQuestionText, doc::PromptReply::No))
        return false;
    RecordingOff off(*this);
    A_SV_POINT();
    ds::ClientDataSet &lines = Lines();
    // Taken before the first change and used only when a delete fails. The focused line is
    // remembered by its row id, because rebuilding the tree makes the present node values useless.
    const int savePoint = lines.SavePoint();
    const QString focusedId = tree_.Data(tree_.FocusedNode).R_M_SUB_ID;
    // Row ids are collected instead of nodes, since deleting one line removes its whole subtree.
    // If a parent and its child are both selected, the parent goes first and the lookup of the
    // child then finds nothing.
    QStringList ids;
    for (PVirtualNode n : inTreeOrder(tree_, selected))
        ids << tree_.Data(n).R_M_SUB_ID;
    bool ok = true;
    try {
        for (const QString &id : std::as_const(ids)) {
            const PVirtualNode n = tree_.Find(id);
            if (n == tree::NoNode)
                continue;  // went with an ancestor
            // ChildCount(NoNode) counts the top lines. The replacement is appended before the
            // delete, so DELETE_SUB finds a sibling to show. When all of three top lines are
            // selected, the first two go normally and only the third comes through here.
            if (n == tree_.First() && tree_.ChildCount(tree::NoNode) == 1) {
                // The estimate keeps one line.
                FocusLine(n);
                lines.Append();
                lines.Post();
            }
            if (!DELETE_SUB(n)) {
                ok = false;
                break;
            }
        }
    } catch (...) {
        // A thrown error takes the same way back as a refused delete.
        ok = false;
    }
    if (!ok) {
        // All or nothing: every line back as it was.
        if (editing(lines))
            lines.Cancel();
        // The rows go back first and the tree is rebuilt from them afterwards; the focus can only
        // be looked up once the new nodes exist.
        lines.SetSavePoint(savePoint);
        A_MAKE_VST();
        if (const PVirtualNode n = tree_.Find(focusedId); n != tree::NoNode)
            FocusLine(n);
        return false;
    }
    M_KAI_P_ROW_SET();
    BUF_M_LINK_ID.clear();
    return true;
}

// Removes a line with its subtree, rows before nodes, then focuses a neighbour and rolls up from
// it. When a row of the subtree is missing, nothing has been deleted yet; when the emptied
// parent's row is missing, the subtree is already gone. A caller that gets false must therefore
// restore its save point, as A_DELETE and A_REC_COPY_INSERT do.
bool TMitsumoriDocument::DELETE_SUB(PVirtualNode DelNode)
{
    if (DelNode == tree::NoNode || !tree_.IsValid(DelNode))
        return false;
    const PVirtualNode parent = tree_.Parent(DelNode);
    // The line to show next is the following sibling, else the preceding one, else the parent.
    // Falling through to the parent means the deleted line was its last child, which parentEmptied
    // records. All this is read before the node is removed.
    PVirtualNode show = tree_.NextSibling(DelNode);
    if (show == tree::NoNode)
        show = tree_.PrevSibling(DelNode);
    const bool parentEmptied = show == tree::NoNode && parent != tree::NoNode;
    if (show == tree::NoNode)
        show = parent;

    // Every row of the subtree is found before anything goes.
    std::vector<int> places;
    {
        if (editing(Lines()))
            Lines().Cancel();
        Unfiltered all(Lines());
        Rows rows(Lines());
        // The first node after the subtree, or NoNode when the subtree closes the tree; the loop
        // below handles both.
        const PVirtualNode end = tree_.NextSkippingChildren(DelNode);
        for (PVirtualNode m = DelNode; m != end && m != tree::NoNode; m = tree_.Next(m)) {
            const auto it = rows.place.constFind(tree_.Data(m).R_M_SUB_ID);
            if (it == rows.place.constEnd()) {
                Prompts().error(DeleteMissingText);
                return false;
            }
            places.push_back(*it);
        }
        // From the last place up, so that the places not yet used hold.
        std::sort(places.begin(), places.end(), std::greater<int>());
        // For places 4, 5 and 7 the order is 7, 5, 4. Starting with 4 would move the former record
        // 5 to place 4, and the next step would delete a wrong row.
        for (int p : places) {
            rows.c.SetRecNo(p);
            rows.c.Delete();
        }
    }
    tree_.Remove(DelNode);
    // The parent is a leaf again. Its child count goes to 0 and the prices and amounts it had from
    // its children are cleared, so that the roll-up below does not carry them on. The node record
    // is then refreshed from the row.
    if (parentEmptied) {
        Rows rows(Lines());
        if (!rows.go(tree_.Data(parent).R_M_SUB_ID)) {
            Prompts().error(DeleteMissingText);
            return false;
        }
        rows.c.Edit();
        F(rows.c, "CHILD_COUNT").SetAsInteger(0);
        for (const char *name : {"M_TANKA", "M_KEI", "Y_TANKA", "Y_KEI", "HIDE_CHILD_FLG"})
            F(rows.c, name).Clear();
        rows.c.Post();
        m_.Mitsumori_TreeData_Set(parent, rows.c);
    }
    if (show != tree::NoNode) {
        FocusLine(show);
        m_.CalcMitsumoriSumKin(show);
    }
    return true;
}

// ---------------------------------------------------------------- moves

namespace {

// Exchanges the contents of the rows of two nodes and the nodes' records.
void exchangeRows(TDM_db_m &m, TMitsumoriTree &t, ds::ClientDataSet &lines, PVirtualNode a, PVirtualNode b)
{
    // With A in row ra and B in row rb, A ends in rb and B in ra, and each node takes the row its
    // content went to. The caller still has to move the nodes; until then tree order and row order
    // disagree.
    Rows rows(lines);
    const QString ra = t.Data(a).R_M_SUB_ID;
    const QString rb = t.Data(b).R_M_SUB_ID;
    if (!rows.go(ra))
        throw std::runtime_error("a moved line has no row");
    // Both contents are copied out before either row is written. The cursor then stands on rb,
    // which is why that row is written first.
    const Content ca = readContent(rows.content);
    if (!rows.go(rb))
        throw std::runtime_error("a moved line has no row");
    const Content cb = readContent(rows.content);
    rows.c.Edit();
    writeContent(rows.content, ca);
    rows.c.Post();
    m.Mitsumori_TreeData_Set(a, rows.c);
    rows.go(ra);
    rows.c.Edit();
    writeContent(rows.content, cb);
    rows.c.Post();
    m.Mitsumori_TreeData_Set(b, rows.c);
}

}  // namespace

bool TMitsumoriDocument::A_MOVE_UP() { return moveLine(false); }

bool TMitsumoriDocument::A_MOVE_DOWN() { return moveLine(true); }

// Swaps the focused line with its sibling before or after it: the rows stay,
// their contents change places. A total line stays last on its page.
bool TMitsumoriDocument::moveLine(bool down)
{
    if (!open_ || LockCheck(true))
        return false;
    const PVirtualNode x = tree_.FocusedNode;
    if (x == tree::NoNode || !tree_.IsValid(x))
        return false;
    const PVirtualNode other = down ? tree_.NextSibling(x) : tree_.PrevSibling(x);
    // Going down past the page total is refused here. The case where the focused line is itself
    // the total is refused below, once pending input is posted.
    if (other == tree::NoNode || (down && tree_.Data(other).R_KUBUN_FLG == kGokei))
        return false;
    postLines();
    if (tree_.Data(x).R_KUBUN_FLG == kGokei)
        return false;
    RecordingOff off(*this);
    A_SV_POINT();
    if (editing(Lines()))
        Lines().Cancel();
    exchangeRows(m_, tree_, Lines(), x, other);
    // The second half of the exchange: the contents have changed rows, and moving the node the
    // same way makes the k-th node match the k-th row again.
    if (down)
        tree_.MoveAfter(x, other);
    else
        tree_.MoveBefore(x, other);
    FocusLine(x);
    m_.CalcMitsumoriSumKin(x);
    BUF_M_LINK_ID.clear();
    return true;
}

// ---------------------------------------------------------------- closing lines

namespace {

// Writes the fields of a closing line into the row being edited.
using LineWriter = std::function<void(ds::ClientDataSet &)>;

void writeSyokei(ds::ClientDataSet &d)
{
    F(d, "KOMOKU_NAME").SetAsString(TMitsumoriDocument::SyokeiName);
    F(d, "KUBUN_FLG").SetAsString(kSyokei);
}

// The row must already be in edit; the caller posts it. Empty optional texts are stored as null. A
// null quantity clears both M_SU and Y_SU, while a given one is written to M_SU only.
void writeKeihi(ds::ClientDataSet &d, const TMitsumoriDocument::KeihiValues &v)
{
    auto textOrNull = [&](const char *name, const QString &s) {
        if (s.isEmpty())
            F(d, name).Clear();
        else
            F(d, name).SetAsString(s);
    };
    F(d, "KUBUN_FLG").SetAsString(v.kubun);
    F(d, "TEKIYO").SetAsString(v.tekiyo);
    F(d, "KEIHI_HASU_SYORI").SetAsString(v.hasuSyori);
    F(d, "KEIHI_MARUME").SetAsFloat(v.marume);
    F(d, "KOMOKU_NO").SetAsString(v.komokuNo);
    F(d, "KOMOKU_NAME").SetAsString(v.komokuName);
    textOrNull("SHIYO", v.shiyo);
    if (v.su.isNull()) {
        F(d, "M_SU").Clear();
        F(d, "Y_SU").Clear();
    } else {
        F(d, "M_SU").SetValue(v.su);
    }
    textOrNull("TANI", v.tani);
    F(d, "KEIHI_RITSU").SetAsFloat(v.ritsu);
    F(d, "KEIHI_RIEKI_RITSU").SetAsFloat(v.riekiRitsu);
    textOrNull("MEMO", v.memo);
    textOrNull("SYUKEI_NAME", v.syukeiName);
}

}  // namespace

// A closing line right after the focused line: inserted before the next
// line, or appended when the focused line is the last of its page.
static bool insertAfterFocused(TMitsumoriDocument &d, TDM_db_m &m, const LineWriter &write)
{
    TMitsumoriTree &t = d.VST();
    ds::ClientDataSet &lines = d.Lines();
    const PVirtualNode f = t.FocusedNode;
    if (f != tree::NoNode && t.NextSibling(f) != tree::NoNode) {
        // On a page A, B with the focus on A, the focus moves to B and INSERT_SUB opens a row
        // before it, giving A, new, B. The flag is set through a setter without a scope guard, so
        // both the normal way out and the catch have to reset it.
        d.SetInserting(true);
        try {
            d.FocusLine(t.NextSibling(f));
            d.INSERT_SUB();
            lines.Edit();
            write(lines);
            lines.Post();
        } catch (...) {
            d.SetInserting(false);
            throw;
        }
        d.SetInserting(false);
    } else {
        if (f != tree::NoNode)
            d.FocusLine(f);
        lines.Append();  // its node comes right after the focused one
        // The append may come back with the row already posted, in which case the dataset is in
        // browse state and has to be put into edit again before the fields can be written.
        if (lines.State() == ds::DataSetState::Browse)
            lines.Edit();
        write(lines);
        lines.Post();
    }
    m.CalcMitsumoriSumKin(t.FocusedNode);
    d.FocusLine(t.FocusedNode);
    return true;
}

bool TMitsumoriDocument::A_SYOKEI()
{
    // Nothing may follow a page total, so a closing line is refused while the focus is on one.
    if (!open_ || (tree_.FocusedNode != tree::NoNode && tree_.Data(tree_.FocusedNode).R_KUBUN_FLG == kGokei))
        return false;
    if (!m_.DB_CONNECT_CHK() || LockCheck(true))
        return false;
    postLines();
    RecordingOff off(*this);
    A_SV_POINT();
    insertAfterFocused(*this, m_, writeSyokei);
    BUF_M_LINK_ID.clear();
    return true;
}

bool TMitsumoriDocument::A_SYOKEIHI(const KeihiValues &values)
{
    if (!open_ || (tree_.FocusedNode != tree::NoNode && tree_.Data(tree_.FocusedNode).R_KUBUN_FLG == kGokei))
        return false;
    if (LockCheck(true) || !m_.DB_CONNECT_CHK())
        return false;
    postLines();
    RecordingOff off(*this);
    A_SV_POINT();
    // The writer is called before insertAfterFocused returns, so holding the values by reference
    // is enough.
    insertAfterFocused(*this, m_, [&values](ds::ClientDataSet &d) { writeKeihi(d, values); });
    BUF_M_LINK_ID.clear();
    return true;
}

bool TMitsumoriDocument::ReadKeihi(KeihiValues &v) const
{
    ds::ClientDataSet &d = Lines();
    // A rate of zero marks a line that is not an expense line; the caller's values are then left
    // as they were.
    if (!open_ || !d.Active() || d.IsEmpty() || F(d, "KEIHI_RITSU").AsFloat() == 0)
        return false;
    v.kubun = F(d, "KUBUN_FLG").AsString();
    v.tekiyo = F(d, "TEKIYO").AsString();
    v.hasuSyori = F(d, "KEIHI_HASU_SYORI").AsString();
    const int marume = static_cast<int>(F(d, "KEIHI_MARUME").AsFloat());
    // Only the powers of ten from 10 to 100000 are accepted; the rest fall back to 1. So 1000
    // stays 1000, while 0 and 500 both become 1.
    v.marume = (marume == 10 || marume == 100 || marume == 1000 || marume == 10000 || marume == 100000) ? marume : 1;
    v.komokuNo = F(d, "KOMOKU_NO").AsString();
    v.komokuName = F(d, "KOMOKU_NAME").AsString();
    v.shiyo = F(d, "SHIYO").AsString();
    v.su = F(d, "M_SU").Value();
    v.tani = F(d, "TANI").AsString();
    v.ritsu = F(d, "KEIHI_RITSU").AsFloat();
    v.riekiRitsu = F(d, "KEIHI_RIEKI_RITSU").AsFloat();
    v.memo = F(d, "MEMO").AsString();
    v.syukeiName = F(d, "SYUKEI_NAME").AsString();
    return true;
}

// Rewrites the current expense line in place, under the same rate test as ReadKeihi; no row is
// added or shifted.
bool TMitsumoriDocument::A_SYOKEIHI_LOAD(const KeihiValues &values)
{
    ds::ClientDataSet &d = Lines();
    if (!open_ || LockCheck(true) || d.IsEmpty() || F(d, "KEIHI_RITSU").AsFloat() == 0)
        return false;
    postLines();
    RecordingOff off(*this);
    A_SV_POINT();
    d.Edit();
    writeKeihi(d, values);
    d.Post();
    BUF_M_LINK_ID.clear();
    return true;
}

bool TMitsumoriDocument::A_GOKEI()
{
    if (!open_ || LockCheck(true))
        return false;
    const PVirtualNode f = tree_.FocusedNode;
    if (f == tree::NoNode || !tree_.IsValid(f))
        return false;
    if (tree_.Level(f) == 0) {
        Prompts().warning(GokeiTopLevelText);
        return false;
    }
    if (!m_.DB_CONNECT_CHK())
        return false;
    postLines();
    // The total is kept last on its page, so looking at the last sibling is enough to know whether
    // there is one.
    const PVirtualNode last = tree_.LastChild(tree_.Parent(f));
    if (tree_.Data(last).R_KUBUN_FLG == kGokei)
        return false;  // a page has one total, its last line
    RecordingOff off(*this);
    A_SV_POINT();
    // The appended node comes right after the focused one, so the focus goes to the last line
    // first. With the focus on A in a page A, B, C, the total still lands after C.
    FocusLine(last);
    ds::ClientDataSet &lines = Lines();
    lines.Append();
    if (lines.State() == ds::DataSetState::Browse)
        lines.Edit();
    F(lines, "KOMOKU_NAME").SetAsString(GokeiName);
    F(lines, "KUBUN_FLG").SetAsString(kGokei);
    lines.Post();
    m_.CalcMitsumoriSumKin(tree_.FocusedNode);
    FocusLine(tree_.FocusedNode);
    BUF_M_LINK_ID.clear();
    return true;
}

// ---------------------------------------------------------------- copy, cut and paste

namespace {

// An entry of the copy list is a link id of ten characters followed by the KUBUN_FLG of the line.
// An ordinary line has no mark, so its kind is empty; a subtotal yields kSyokei.
QString entryLink(const QString &e) { return e.left(10); }
QString entryKind(const QString &e) { return e.mid(10, 4); }

}  // namespace

// Copying stores link ids, not contents. The rows are read when they are pasted, so edits made in
// between are pasted too, and a line deleted in between pastes nothing.
bool TMitsumoriDocument::A_REC_COPY(const QList<PVirtualNode> &selected)
{
    if (!open_ || LockCheck(true))
        return false;
    postLines();
    if (tree_.FocusedNode == tree::NoNode)
        return false;
    CUT_FLG = false;
    SL_COPY_LIST.clear();
    // Topmost lines only: a marked line below a marked line comes with it.
    const QList<PVirtualNode> order = inTreeOrder(tree_, selected);
    const QSet<PVirtualNode> marked(order.cbegin(), order.cend());
    for (PVirtualNode n : order) {
        bool below = false;
        // The whole chain of ancestors is checked, not just the parent: a marked grandchild of a
        // marked line is left out even when the line between them is not marked.
        for (PVirtualNode p = tree_.Parent(n); p != tree::NoNode && !below; p = tree_.Parent(p))
            below = marked.contains(p);
        if (!below)
            SL_COPY_LIST << tree_.Data(n).R_M_LINK_ID + tree_.Data(n).R_KUBUN_FLG;
    }
    A_ACTION_CONTROL();
    return true;
}

bool TMitsumoriDocument::A_REC_CUT(const QList<PVirtualNode> &selected)
{
    if (!A_REC_COPY(selected))
        return false;
    // Set after A_REC_COPY, which resets it. The lines stay where they are until A_REC_COPY_INSERT
    // has inserted their copies and deletes them.
    CUT_FLG = true;
    A_ACTION_CONTROL();
    return true;
}

bool TMitsumoriDocument::A_REC_PASTE()
{
    if (!open_ || LockCheck(true) || SL_COPY_LIST.isEmpty())
        return false;
    // Overwriting a line takes one source, the last entry of the list; A_REC_COPY_INSERT goes
    // through all entries. Cut entries are refused below, as only the insertion completes a cut.
    BUF_M_LINK_ID = entryLink(SL_COPY_LIST.last());
    const QString kind = entryKind(SL_COPY_LIST.last());
    const PVirtualNode t = tree_.FocusedNode;
    if (BUF_M_LINK_ID.isEmpty() || kind == kGokei || CUT_FLG || t == tree::NoNode || !tree_.IsValid(t) ||
        !tree_.Data(t).R_KUBUN_FLG.isEmpty()) {
        BUF_M_LINK_ID.clear();
        return false;
    }
    if (tree_.HasChildren(t)) {
        Prompts().warning(ChildrenPasteText);
        BUF_M_LINK_ID.clear();
        return false;
    }
    // A source above the target would be copied into its own subtree, and the walk in PASTE_SUB
    // would keep meeting the nodes it has just added.
    if (underLink(tree_, t, BUF_M_LINK_ID, true)) {
        Prompts().warning(ParentPasteText);
        BUF_M_LINK_ID.clear();
        return false;
    }
    postLines();
    RecordingOff off(*this);
    A_SV_POINT();
    PASTE_SUB();
    FocusLine(t);
    BUF_M_LINK_ID.clear();
    // The whole estimate re-summed, with its message when the total changed.
    A_ALL_RECALC();
    return true;
}

// Copies the line named by BUF_M_LINK_ID over the focused line, then adds copies of its
// descendants below it. Callers set both beforehand and make sure the target has no children and
// does not lie below the source.
void TMitsumoriDocument::PASTE_SUB()
{
    const PVirtualNode target = tree_.FocusedNode;
    if (target == tree::NoNode || !tree_.IsValid(target) || BUF_M_LINK_ID.isEmpty())
        return;
    const PVirtualNode source = nodeOfLink(tree_, BUF_M_LINK_ID);
    if (source == tree::NoNode)
        return;  // deleted since it was copied
    if (editing(Lines()))
        Lines().Cancel();
    // The target keeps its own place: a copied M_LINK_ID would give two lines the same id, and
    // nodeOfLink could no longer tell them apart. CHILD_COUNT is not excluded, because the target
    // is about to get as many children as the source.
    static const QSet<QString> kPlace{QStringLiteral("M_LINK_ID"), QStringLiteral("P_M_LINK_ID"),
                                      QStringLiteral("NODE_LEVEL")};
    Rows rows(Lines());
    if (!rows.go(tree_.Data(source).R_M_SUB_ID))
        return;
    Content buf = readContent(rows.content);
    if (!rows.go(tree_.Data(target).R_M_SUB_ID))
        return;
    rows.c.Edit();
    writeContent(rows.content, buf, kPlace);
    rows.c.Post();
    m_.Mitsumori_TreeData_Set(target, rows.c);

    // The source's subtree below the target, shape kept, fresh ids.
    const int sourceLevel = tree_.Level(source);
    IdDraws draws(m_.SQLC_DB);
    Unfiltered all(Lines());
    ds::Field &link = F(rows.c, "M_LINK_ID");
    ds::Field &parentLink = F(rows.c, "P_M_LINK_ID");
    ds::Field &childCount = F(rows.c, "CHILD_COUNT");
    ds::Field &nodeLevel = F(rows.c, "NODE_LEVEL");
    PVirtualNode placed = target;
    // Paired with the source's level, not the target's, since the shape follows from differences
    // between source levels. With the source on level 2 and the target on level 0, a child from
    // level 3 is placed on level 1.
    int placedLevel = sourceLevel;
    const PVirtualNode end = tree_.NextSkippingChildren(source);
    for (PVirtualNode d = tree_.Next(source); d != end && d != tree::NoNode; d = tree_.Next(d)) {
        if (!rows.go(tree_.Data(d).R_M_SUB_ID))
            continue;
        buf = readContent(rows.content);
        const PVirtualNode n = placeNext(tree_, placed, placedLevel, tree_.Level(d));
        rows.append(m_);
        writeContent(rows.content, buf);
        // The copied content brought the source's link, parent link, child count and level along,
        // so these four are set after writeContent.
        link.SetAsString(routine_sql::newId(m_.SQLC_DB, "STR_GET_M_LINK_ID"));
        // The parent's new link id is already in its node record: the walk reaches parents before
        // children, and each step ends by filling the record from the posted row.
        parentLink.SetAsString(tree_.Data(tree_.Parent(n)).R_M_LINK_ID);
        // Counted on the source node, as the new node's children are not placed yet.
        childCount.SetAsInteger(tree_.ChildCount(d));
        nodeLevel.SetAsInteger(tree_.Level(n));
        rows.c.Post();
        m_.Mitsumori_TreeData_Set(n, rows.c);
    }
    m_.CalcMitsumoriSumKin(target);
}

bool TMitsumoriDocument::A_REC_COPY_INSERT()
{
    if (!open_ || !m_.DB_CONNECT_CHK() || LockCheck(true))
        return false;
    postLines();
    if (SL_COPY_LIST.isEmpty() || tree_.FocusedNode == tree::NoNode)
        return false;
    RecordingOff off(*this);
    A_SV_POINT();
    ds::ClientDataSet &lines = Lines();
    const int savePoint = lines.SavePoint();
    bool refused = false;
    bool failed = false;
    int inserted = 0;
    {
        IdDraws draws(m_.SQLC_DB);
        QScopedValueRollback<bool> paste(m_.ON_PASTE_FLG, true);
        for (const QString &entry : std::as_const(SL_COPY_LIST)) {
            BUF_M_LINK_ID = entryLink(entry);
            const PVirtualNode f = tree_.FocusedNode;
            if (f == tree::NoNode)
                break;
            if (underLink(tree_, f, BUF_M_LINK_ID, false)) {
                Prompts().warning(ParentPasteText);
                // Ends the loop and also keeps the cut lines from being deleted below, since not
                // all of them have a copy.
                refused = true;
                break;
            }
            if (entryKind(entry) == kGokei)
                continue;  // page totals are not inserted
            {
                QScopedValueRollback<bool> ins(inserting_, true);
                // Each line after the one inserted last: before the line
                // that follows it, which is the line focused at the start.
                if (inserted > 0)
                    FocusLine(tree_.NextSibling(f));
                // With lines A, B, the focus on B and entries X, Y, the first turn gives A, X, B
                // with the focus on X. The second goes to B again and gives A, X, Y, B, so the
                // entries keep their order.
                INSERT_SUB();
            }
            PASTE_SUB();
            ++inserted;
        }
    }
    m_.CalcMitsumoriSumKin(tree_.FocusedNode);
    // Kept as a row id because deleting the cut lines moves the focus, and a rebuild after a
    // failure replaces the nodes.
    const QString current =
        tree_.FocusedNode == tree::NoNode ? QString() : tree_.Data(tree_.FocusedNode).R_M_SUB_ID;
    if (CUT_FLG && !refused) {
        // The cut lines themselves, found by their unchanged link ids.
        for (const QString &entry : std::as_const(SL_COPY_LIST)) {
            const PVirtualNode n = nodeOfLink(tree_, entryLink(entry));
            if (n != tree::NoNode && !DELETE_SUB(n)) {
                failed = true;
                break;
            }
        }
        // Only a completed cut empties the list. After a plain copy the entries stay and can be
        // inserted again; after a failed cut they stay as well, still marked as cut.
        if (!failed) {
            CUT_FLG = false;
            SL_COPY_LIST.clear();
        }
    }
    BUF_M_LINK_ID.clear();
    if (failed) {
        // A move is all or nothing: nothing inserted, nothing deleted.
        if (editing(lines))
            lines.Cancel();
        // The save point dates from before the first insertion, so it takes back the inserted
        // copies together with the deletions, and the tree is rebuilt to match.
        lines.SetSavePoint(savePoint);
        A_MAKE_VST();
    }
    if (const PVirtualNode n = current.isEmpty() ? tree::NoNode : tree_.Find(current); n != tree::NoNode)
        FocusLine(n);
    // The whole estimate re-summed, with its message when the total changed.
    if (inserted > 0 && !failed)
        A_ALL_RECALC();
    M_KAI_P_ROW_SET();
    A_ACTION_CONTROL();
    return inserted > 0 && !failed;
}
