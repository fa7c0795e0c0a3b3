/*
 * Turns grid lines into TAB and CR separated text and back, and does the small copy and clear
 * commands on the same lines. The work runs through three things that must agree: the line
 * dataset, the document's tree, and cloned cursors that reach lines without moving the user's
 * current one. Commands that change many lines check every refusal first, then take one undo point
 * and save points, write, roll the sums up, and put everything back if an exception arrives. The
 * tree paste writes through the focused line of the dataset itself, while the flat paste and the
 * clearing write through a clone.
 */
#include "editors/document/clipboard_rows.h"
#include "editors/document/whole_or_nothing.h"
#include "platform/text/cut_report.h"
#include "editors/document/line_rows_p.h"

#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/money.h"
#include "platform/prompt/message_box.h"

#include <QSet>

namespace cliprows {

const QString SumLineText = QStringLiteral("集計行には貼り付けられません。");
const QString ClearQuestionText = QStringLiteral("選択している行のデータをクリアしてよろしいですか？");
const QString TotalLineText = QStringLiteral("合計より下に行を追加することはできません。");

namespace {

// Compared with the stored KUBUN_FLG, so they must match the field's values exactly; an ordinary
// line has an empty KUBUN_FLG.
const QString kSubtotal = QStringLiteral("小計");
const QString kTotal = QStringLiteral("合計");

ds::Field &F(ds::ClientDataSet &d, const char *name) { return d.FieldByName(QString::fromLatin1(name)); }

// Run before a clone is read or rows are counted, so that a half-typed edit is part of the data
// the command works on. Without a pending edit it does nothing.
void postPending(ds::ClientDataSet &d)
{
    if (d.Active() && d.Editing())
        d.Post();
}

// Null counts as 0 here; callers that must tell an empty amount from a zero one test IsNull
// themselves.
Money num(const ds::Field &f) { return f.IsNull() ? Money{} : f.AsMoney(); }

bool isSum(const QString &kubun) { return kubun == kSubtotal || kubun == kTotal; }

// Sets a flag for a scope and puts the former value back, also on errors.
struct FlagScope {
    // Holds a reference, so the flag must outlive the scope. As the destructor does the reset, an
    // exception thrown while pasting has the flag restored before the catch block runs.
    bool &flag;
    bool old;
    FlagScope(bool &f, bool value) : flag(f), old(f) { flag = value; }
    ~FlagScope() { flag = old; }
};

using ds::ControlsOff;

// The supplier list behind the lines' supplier lookups.
ds::ClientDataSet *suppliers(ds::ClientDataSet &lines)
{
    // The list is borrowed from the lookup field, not owned. A missing field, a field without a
    // lookup or a closed list all give null, which supplierValue answers with an empty string.
    const ds::Field *f = lines.FindField(QStringLiteral("HATTYUSAKI_CD"));
    ds::ClientDataSet *s = f ? f->LookupDataSet : nullptr;
    return s && s->Active() ? s : nullptr;
}

// Serves both directions: id to code or name when copying, code to id when pasting. An empty value
// and a value not in the list both come back empty, so a caller can't tell them apart.
QString supplierValue(ds::ClientDataSet *list, const char *key, const QString &value, const char *result)
{
    if (!list || value.isEmpty())
        return {};
    const QVariant v = list->Lookup(QString::fromLatin1(key), value, QString::fromLatin1(result));
    return v.isNull() ? QString() : v.toString();
}

QString text(const ds::Field &f) { return f.IsNull() ? QString() : f.AsString(); }

// One value of a copied row (the current row of `line`).
QString copiedValue(ds::ClientDataSet &line, ds::ClientDataSet *supplierList, const QString &field)
{
    // Subtotal and total lines keep their amounts in the SYOKEI fields, other lines in the KEI
    // fields; this flag picks the source for the profit as well as for the amount columns.
    const bool sum = isSum(text(F(line, "KUBUN_FLG")));
    const Money hundred = Money::fromInt(100);
    // Profit and its rate are computed here from the two amounts rather than read from a field.
    // With M_KEI 1,000 and Y_KEI 800 the profit is 200 and the rate 200 / 1,000 × 100 = 20.
    if (field == QLatin1String("RIEKI") || field == QLatin1String("RIEKI_RITSU")) {
        const ds::Field &m = F(line, sum ? "M_SYOKEI" : "M_KEI");
        const ds::Field &y = F(line, sum ? "Y_SYOKEI" : "Y_KEI");
        // An ordinary line without both amounts stays blank instead of showing a profit of zero.
        // If just one is null it counts as 0, so the profit is then the other amount, negated when
        // only the Y side is filled.
        if (!sum && m.IsNull() && y.IsNull())
            return {};
        const Money rieki = num(m) - num(y);
        if (field == QLatin1String("RIEKI"))
            return rieki.toShortString();
        // The division needs an M amount other than zero; otherwise the rate is left blank.
        return num(m).isZero() ? QString() : (rieki / num(m) * hundred).toShortString();
    }
    // A closing line carries its subtotal in the amount columns.
    for (const char *side : {"M_", "Y_", "S_"})
        if (sum && field == QLatin1String(side) + QLatin1String("KEI"))
            if (const ds::Field *s = line.FindField(QLatin1String(side) + QLatin1String("SYOKEI")))
                return text(*s);
    // The line stores the supplier's id, but the text carries the code under HATTYUSAKI_ID.
    // convertedValue turns that code back into the id, so a copied supplier survives a paste.
    if (field == QLatin1String("HATTYUSAKI_ID") || field == QLatin1String("HATTYUSAKI_NAME")) {
        const ds::Field *s = line.FindField(QStringLiteral("HATTYUSAKI_ID"));
        const QString supplier = s ? text(*s) : QString();
        return field == QLatin1String("HATTYUSAKI_ID")
                   ? supplierValue(supplierList, "HATTYUSAKI_ID", supplier, "HATTYUSAKI_CD")
                   : supplierValue(supplierList, "HATTYUSAKI_ID", supplier, "HATTYUSAKI_NAME");
    }
    // An unknown or non-data field gives an empty value, not a missing one, so the columns after
    // it keep their positions in the row.
    const ds::Field *f = line.FindField(field);
    return f && f->Kind() == ds::FieldKind::Data ? text(*f) : QString();
}

bool isNumberColumn(const QString &field)
{
    // Columns listed here go through pastedNumber. Any other column takes its text as it is, ","
    // included, apart from the supplier and the mark columns.
    static const QSet<QString> numbers{QStringLiteral("M_SU"),   QStringLiteral("Y_SU"),
                                       QStringLiteral("M_TANKA"), QStringLiteral("Y_TANKA"),
                                       QStringLiteral("S_SU"),    QStringLiteral("S_TANKA"),
                                       QStringLiteral("TEIKA"),  QStringLiteral("NEBIKI_RITSU"),
                                       QStringLiteral("SHIKIRI_RITSU")};
    return numbers.contains(field);
}

// Unit prices and rates of a parent line follow from its children.
bool isParentPrice(const QString &field)
{
    return field == QLatin1String("M_TANKA") || field == QLatin1String("S_TANKA") ||
           field == QLatin1String("NEBIKI_RITSU") ||
           field == QLatin1String("SHIKIRI_RITSU") || field == QLatin1String("Y_TANKA");
}

// A pasted number as plain text: "," dropped, at most four decimals; empty
// when it is not a number.
QString pastedNumber(const QString &value)
{
    QString plain = value;
    plain.remove(QLatin1Char(','));
    // Text that doesn't parse becomes empty, and the paste treats empty as a request to clear the
    // cell; "1,234" is parsed as 1234, while "abc" clears the field.
    const std::optional<Money> m = Money::parse(plain);
    return m ? m->toShortString() : QString();
}

// The pasted text as the column takes it.
QString convertedValue(ds::ClientDataSet &lines, const QString &field, const QString &value)
{
    if (isNumberColumn(field))
        return pastedNumber(value);
    // A code that isn't in the supplier list gives an empty id, so pasting it clears the line's
    // supplier rather than keeping the old one.
    if (field == QLatin1String("HATTYUSAKI_ID"))
        return supplierValue(suppliers(lines), "HATTYUSAKI_CD", value, "HATTYUSAKI_ID");
    return value;
}

// The row of a line on a cursor over every line.
template <class D>
bool locate(ds::ClientDataSet &clone, const QString &id)
{
    // Moves only the clone; the dataset shown in the grid keeps its current line and its edit
    // state.
    return clone.Locate(QString::fromLatin1(D::Traits::subId), id);
}

// The line id of a tree node.
template <class D>
const QString &subIdOf(D &d, PVirtualNode n)
{
    return d.LineTree().Data(n).*(D::Traits::rSubId);
}

// A pasted value: into a text field cut to the field's size (the cut noted
// for the paste's report), into any other as text.
void putPasted(TDM_db_m &m, ds::Field &f, const QString &v, doc::CutReport &cuts, int row)
{
    // Only wide strings have a width to cut to, so numbers and other types skip the check and
    // can't appear in the cut report.
    if (f.DataType() != ds::FieldType::WideString) {
        f.SetAsString(v);
        return;
    }
    m.STR_SIZE_CHK(f, v);
    // The lengths are compared because a shorter result is the sign that the text didn't fit; only
    // then is the row noted.
    if (TDM_db_m::STR_SIZE_CUT(v, f.Size()).size() != v.size())
        cuts.note(row, f.FieldName());
}

}  // namespace

// Walks the text once, collecting a value until a separator closes it. "a TAB b CR c TAB d" gives
// the row {a, b} with ended set and the row {c} without it; d has no separator after it and is
// lost. An empty line still yields a row with one empty value, which clears the start cell when
// pasted.
QList<TextRow> ParseRows(const QString &text)
{
    // Decided once for the whole text: with a single CR anywhere, LF is skipped everywhere, so CR
    // LF closes one row and not two.
    const bool lfEndsRows = !text.contains(QLatin1Char('\r'));
    QList<TextRow> rows;
    TextRow row;
    QString value;
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\n') && !lfEndsRows)
            continue;
        if (ch == QLatin1Char('\t')) {
            row.values << value;
            value.clear();
        } else if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
            row.values << value;
            value.clear();
            row.ended = true;
            rows << row;
            row = {};
        } else {
            value += ch;
        }
    }
    // A last row without CR is kept if a TAB completed at least one value. Its ended flag stays
    // false, which tells the pastes to stop there without moving to another line.
    if (!row.values.isEmpty())
        rows << row;
    return rows;
}

template <class D>
QString CopyRowsText(D &d, const std::vector<PVirtualNode> &selected, const QStringList &rightColumns)
{
    ds::ClientDataSet &lines = d.Lines();
    auto &t = d.LineTree();
    if (!lines.Active())
        return {};
    // The values are read through a clone, so the pending edit has to be posted first to be
    // included.
    postPending(lines);
    if (t.FocusedNode == tree::NoNode)
        return {};
    if (d.LockCheck(true))
        return {};
    const QSet<PVirtualNode> chosen(selected.begin(), selected.end());
    ds::ClientDataSet *supplierList = suppliers(lines);
    ds::ClientDataSet clone;
    clone.CloneCursor(lines, true);
    QString out;
    // A chosen line stands for its branch: its descendants are not visited.
    for (PVirtualNode n = t.First(); n != tree::NoNode;) {
        if (!chosen.contains(n)) {
            // Next goes into the children, so a chosen line below one that isn't chosen is still
            // found.
            n = t.Next(n);
            continue;
        }
        if (locate<D>(clone, subIdOf(d, n))) {
            QStringList values{text(F(clone, "KOMOKU_NO")), text(F(clone, "KOMOKU_NAME")), text(F(clone, "SHIYO"))};
            for (const QString &field : rightColumns)
                values << copiedValue(clone, supplierList, field);
            out += values.join(QLatin1Char('\t')) + QLatin1Char('\r');
        }
        // Leaving the branch here is what keeps a chosen child of a chosen parent from being
        // written a second time.
        n = t.NextSkippingChildren(n);
    }
    return out;
}

template <class D>
bool PasteRows(D &d, const QString &text, const QList<Column> &columns, int startColumn)
{
    TDM_db_m &m = d.Module();
    ds::ClientDataSet &lines = d.Lines();
    auto &t = d.LineTree();
    if (!m.DB_CONNECT_CHK())
        return false;
    if (d.LockCheck(true))
        return false;
    if (!lines.Active() || text.isEmpty())
        return false;
    postPending(lines);
    const QList<TextRow> rows = ParseRows(text);
    // Visible rows count from 0 and index `page` directly; a negative value means there is no
    // current line to start on.
    const int start = lines.CurrentVisibleRow();
    if (rows.isEmpty() || start < 0)
        return false;

    // The lines of the page as they stand, and whether every row lands on a
    // line that takes values.
    const char *const subId = D::Traits::subId;
    const int idIndex = lines.FieldByName(QString::fromLatin1(subId)).Index();
    const int kubunIndex = F(lines, "KUBUN_FLG").Index();
    // Ids are kept instead of nodes, so each line can be looked up again after appends and after
    // the tree has been rebuilt.
    QStringList page;
    for (int r = 0; r < lines.VisibleRowCount(); ++r)
        page << lines.VisibleValue(r, idIndex).toString();
    // Checked for all rows before the undo point is taken, so a refusal leaves nothing behind.
    // Starting on row 3 of a page of 5, only the first two pasted rows are tested; later ones go
    // into new lines, which can't hit an existing subtotal. Here KUBUN_FLG of whatever kind
    // refuses, not just subtotal and total.
    for (int i = 0; i < rows.size() && start + i < page.size(); ++i) {
        if (!rows[i].values.isEmpty() && !lines.VisibleValue(start + i, kubunIndex).toString().isEmpty()) {
            d.Prompts().warning(SumLineText);
            return false;
        }
    }

    doc::TOpenDocument::RecordingOff off(d);
    d.RecordPoint();
    // Covers the header too, so that an error restores the totals together with the lines.
    doc::SavePoints kept({&d.Lines(), &d.Header()});
    doc::CutReport cuts;
    int pastedRow = 1;  // the row of the pasted text being written
    try {
        {
            // The ids of the new lines in one transaction.
            linerows::IdDraws ids(m);
            ControlsOff controls(lines);
            FlagScope pasting(m.ON_PASTE_FLG, true);
            // Edits go to the dataset's current record, so tree focus and dataset row must both be
            // on the target line. When they already are, the focus change is skipped for the
            // remaining cells of the row.
            auto focus = [&](int line) {
                const PVirtualNode n = t.Find(page[line]);
                if (n != t.FocusedNode || lines.CurrentVisibleRow() != line)
                    d.FocusLine(n);
                return n;
            };
            auto write = [&](int line, int col, const QString &value) {
                if (col < 0 || col >= columns.size())
                    return;
                const Column &c = columns[col];
                ds::Field *f = lines.FindField(c.field);
                if (!f || f->Kind() != ds::FieldKind::Data)
                    return;
                // The tax mark is writable although its column is read-only; all other read-only
                // columns are passed over without shifting the values that follow.
                const bool tax = c.field == QLatin1String("TAX_FLG");
                if (c.readOnly && !tax)
                    return;
                const PVirtualNode n = focus(line);
                // Must be asked after focus has supplied the node. The values are skipped
                // silently, because a parent's prices come from its children.
                if (t.HasChildren(n) && isParentPrice(c.field))
                    return;
                const QString v = convertedValue(lines, c.field, value);
                if (!lines.Editing())
                    lines.Edit();
                // An empty value clears the cell before the mark rules are looked at, so an empty
                // text removes a mark while any other text sets it, whatever it says.
                if (v.isEmpty())
                    f->Clear();
                else if (tax)
                    f->SetAsString(QStringLiteral("※"));
                else if (c.field == QLatin1String("ROUMUHI_FLG"))
                    f->SetAsString(QStringLiteral("●"));
                else
                    putPasted(m, *f, v, cuts, pastedRow);
                // Each cell is posted on its own, so the next one starts from a stored record and
                // a change of focus finds no edit open.
                postPending(lines);
            };
            int line = start;
            focus(line);
            for (const TextRow &row : rows) {
                for (int i = 0; i < row.values.size(); ++i)
                    write(line, startColumn + i, row.values[i]);
                // An unfinished row is the last one ParseRows returns; stopping here avoids
                // appending a line for it.
                if (!row.ended)
                    break;
                ++line;
                ++pastedRow;
                // The CR alone moves on, so a text whose last row ends in CR on the page's last
                // line also adds an empty line after it.
                if (line >= page.size()) {
                    // A new empty line at the end of the level.
                    d.FocusLine(t.Find(page.last()));
                    lines.Append();
                    postPending(lines);
                    // The id is read after the post and joins `page`, so the following rows can
                    // focus the new line and append after it in turn.
                    page << lines.FieldByName(QString::fromLatin1(subId)).AsString();
                }
                focus(line);
            }
        }
        // With the pasting over: what the line rules do after a post and
        // left out while pasting (the page ends of the invoice), once for the
        // whole paste; then the sums, which may go beyond the range.
        if (lines.AfterPost)
            lines.AfterPost(lines);
        // Runs outside the inner block, when the pasting flag is back to its former value and the
        // controls are released.
        D::Traits::RollUp(m, t.FocusedNode);
    } catch (const std::exception &e) {
        // Data first, then the tree: A_RE_MAKE_VST comes after the records are back, and the start
        // line is then found by id since earlier nodes may no longer stand for the same lines.
        kept.putBack();
        d.TellFailure(e);
        d.A_RE_MAKE_VST();
        // On the line the paste started on, whichever line it had reached.
        if (const PVirtualNode n = t.Find(page[start]); n != tree::NoNode)
            d.FocusLine(n);
        return false;
    }
    if (cuts.any())
        d.Prompts().warning(cuts.Text());
    return true;
}

// The order of the tests matters. A subtotal or total takes nothing; an expense line takes only
// the supplier, even if it has children; any other kind refuses its name and quantities; a parent
// refuses what its children decide, plus its marks and SYUKEI_NAME.
bool MayCopyInto(const QString &kubun, bool expense, bool parent, const QString &field)
{
    if (isSum(kubun))
        return false;
    if (expense)
        return field == QLatin1String("HATTYUSAKI_ID");
    if (!kubun.isEmpty() && (field == QLatin1String("KOMOKU_NAME") || field == QLatin1String("M_SU") ||
                             field == QLatin1String("S_SU")))
        return false;
    if (parent) {
        static const QSet<QString> refused{QStringLiteral("M_TANKA"),     QStringLiteral("S_TANKA"),
                                           QStringLiteral("NEBIKI_RITSU"),
                                           QStringLiteral("SHIKIRI_RITSU"), QStringLiteral("TAX_FLG"),
                                           QStringLiteral("ROUMUHI_FLG"), QStringLiteral("SYUKEI_NAME"),
                                           QStringLiteral("Y_TANKA")};
        if (refused.contains(field))
            return false;
    }
    return true;
}

namespace {

// The field of the current line that a copy from above may write, or null.
ds::Field *copyTarget(ds::ClientDataSet &lines, const QString &field)
{
    if (!lines.Active() || lines.VisibleRowCount() == 0 || lines.CurrentVisibleRow() < 0)
        return nullptr;
    ds::Field *f = lines.FindField(field);
    if (!f || f->Kind() != ds::FieldKind::Data)
        return nullptr;
    // A null CHILD_COUNT means no children, so such a line is treated as an ordinary one.
    const ds::Field &count = F(lines, "CHILD_COUNT");
    const bool parent = !count.IsNull() && count.AsInteger() > 0;
    if (!MayCopyInto(text(F(lines, "KUBUN_FLG")), !num(F(lines, "KEIHI_RITSU")).isZero(), parent, field))
        return nullptr;
    return f;
}

// Leaves the line in edit state, so the user can still cancel the copy or replace it by another;
// posting is up to the caller.
void copyRow(ds::ClientDataSet &lines, ds::Field &f, int source)
{
    const QVariant v = lines.VisibleValue(source, f.Index());
    if (!lines.Editing())
        lines.Edit();
    f.SetValue(v);
}

}  // namespace

template <class D>
bool CopyFromAbove(D &d, const QString &field)
{
    ds::ClientDataSet &lines = d.Lines();
    ds::Field *f = copyTarget(lines, field);
    if (!f)
        return false;
    // With the current line on row 5 and a subtotal on row 4, the source is row 3. Only one
    // subtotal is passed over, and if that leads above row 0 nothing is copied.
    int source = lines.CurrentVisibleRow() - 1;
    if (source >= 0 && lines.VisibleValue(source, F(lines, "KUBUN_FLG").Index()).toString() == kSubtotal)
        --source;
    if (source < 0)
        return false;
    copyRow(lines, *f, source);
    return true;
}

template <class D>
int CopyFromLinesAbove(D &d, const QString &field, int &copyLine)
{
    ds::ClientDataSet &lines = d.Lines();
    ds::Field *f = copyTarget(lines, field);
    if (!f)
        return 0;
    // Zero or less ends the stepping: the clone still holds the posted record, so its value
    // replaces the copied one in the open edit. Without an open edit the line already shows its
    // posted value.
    if (copyLine <= 0) {
        // Stepped back to the line itself: its value as posted again.
        copyLine = 0;
        if (!lines.Editing())
            return 0;
        ds::ClientDataSet clone;
        clone.CloneCursor(lines, true);
        if (locate<D>(clone, lines.FieldByName(QString::fromLatin1(D::Traits::subId)).AsString()))
            f->SetValue(clone.FieldByName(field).Value());
        return 0;
    }
    const int current = lines.CurrentVisibleRow();
    if (current == 0)
        return 0;
    // The cut distance goes back to the caller, so its counter can't run past the first line. On
    // row 3 with copyLine 5 it becomes 3, the source is row 0 and the result is 1; with copyLine 2
    // the source is row 1 and the result is 2.
    copyLine = std::min(copyLine, current);
    const int source = current - copyLine;
    copyRow(lines, *f, source);
    return source + 1;
}

template <class D>
bool ClearLines(D &d, const std::vector<PVirtualNode> &selected, bool ask)
{
    TDM_db_m &m = d.Module();
    ds::ClientDataSet &lines = d.Lines();
    auto &t = d.LineTree();
    if (d.LockCheck(true) || !lines.Active())
        return false;
    postPending(lines);
    if (t.FocusedNode == tree::NoNode || selected.empty())
        return false;
    // Asked last, so the user isn't questioned about a command that a lock or an empty selection
    // would refuse anyway.
    if (ask && !d.Prompts().yes(ClearQuestionText, doc::PromptReply::Yes))
        return false;
    doc::TOpenDocument::RecordingOff off(d);
    d.RecordPoint();
    // Everything from the third field on except the line's place in the tree.
    constexpr int kMoveFieldIndex = 2;
    const QString prefix = QString::fromLatin1(D::Traits::prefix);
    const QSet<QString> place{prefix + QLatin1String("LINK_ID"), QString::fromLatin1(D::Traits::parentLink),
                              QStringLiteral("CHILD_COUNT"), QStringLiteral("NODE_LEVEL")};
    // A parent keeps its sums; the fields a kind lacks are passed over.
    static const char *const parentFields[] = {"KOMOKU_NO", "KOMOKU_NAME",    "SHIYO",         "TEIKA",
                                               "M_SU",      "S_SU",           "TANI",          "Y_SU",
                                               "TEKIYO",    "MEMO",           "HATTYUSAKI_ID", "HIDE_CHILD_FLG",
                                               "SYUKEI_NAME"};
    const QSet<PVirtualNode> chosen(selected.begin(), selected.end());
    doc::SavePoints kept({&d.Lines(), &d.Header()});
    bool cleared = false;
    try {
        ds::ClientDataSet clone;
        clone.CloneCursor(lines, true);
        // Unlike the copy, this visits the children of a chosen line too, but clears them only if
        // they are chosen themselves.
        for (PVirtualNode n = t.First(); n != tree::NoNode; n = t.Next(n)) {
            if (!chosen.contains(n) || !locate<D>(clone, subIdOf(d, n)))
                continue;
            clone.Edit();
            if (!t.HasChildren(n)) {
                for (int i = kMoveFieldIndex; i < clone.FieldCount(); ++i) {
                    ds::Field &f = clone.FieldAt(i);
                    if (f.Kind() == ds::FieldKind::Data && !place.contains(f.FieldName()))
                        f.Clear();
                }
            } else {
                for (const char *name : parentFields)
                    if (ds::Field *f = clone.FindField(QString::fromLatin1(name)))
                        f->Clear();
            }
            clone.Post();
            // The clone's post doesn't stand in for a tree update here: the node is refreshed from
            // the cleared record first, then the sums above it are rolled up.
            D::Traits::SetNode(m, n, clone);
            D::Traits::RollUp(m, n);
            cleared = true;
        }
    } catch (const std::exception &e) {
        kept.putBack();
        d.TellFailure(e);
        d.A_RE_MAKE_VST();
        return false;
    }
    return cleared;
}

// The templates are defined in this source file, so each document type needs its instantiation
// here or its callers won't link. Such a type must supply the Traits members used above, among
// them subId, rSubId, prefix, parentLink, SetNode and RollUp.
#define QV_CLIPROWS_FOR(D)                                                                                 \
    template QString CopyRowsText<D>(D &, const std::vector<PVirtualNode> &, const QStringList &);            \
    template bool PasteRows<D>(D &, const QString &, const QList<Column> &, int);                             \
    template bool CopyFromAbove<D>(D &, const QString &);                                                     \
    template int CopyFromLinesAbove<D>(D &, const QString &, int &);                                          \
    template bool ClearLines<D>(D &, const std::vector<PVirtualNode> &, bool);
QV_CLIPROWS_FOR(TMitsumoriDocument)
QV_CLIPROWS_FOR(TSeikyuDocument)
#undef QV_CLIPROWS_FOR

bool PasteFlatRows(doc::TOpenDocument &d, const QString &text, const QList<Column> &columns, int startColumn,
                   const FlatKind &kind)
{
    TDM_db_m &m = d.Module();
    ds::ClientDataSet &lines = d.Lines();
    if (!m.DB_CONNECT_CHK())
        return false;
    if (d.LockCheck(true))
        return false;
    if (!lines.Active() || text.isEmpty())
        return false;
    postPending(lines);
    const QList<TextRow> rows = ParseRows(text);
    if (rows.isEmpty() || lines.IsEmpty())
        return false;
    // Record numbers count from 1, hence the `<=` against the count here and the `>` test before
    // appending, where the tree paste uses 0-based rows.
    const int start = lines.RecNo();
    const int count = lines.RecordCount();
    const QString lineId = QString::fromLatin1(d.Kind().lineIdField);
    const QString current = lines.FieldByName(lineId).AsString();
    {
        ds::ClientDataSet clone;
        clone.CloneCursor(lines, true);
        // The clone walks the target rows so the user's line doesn't move. Only subtotal and total
        // lines refuse here; other kinds accept the paste.
        for (int i = 0; i < rows.size() && start + i <= count; ++i) {
            clone.SetRecNo(start + i);
            if (!rows[i].values.isEmpty() && isSum(F(clone, "KUBUN_FLG").AsString())) {
                d.Prompts().warning(SumLineText);
                return false;
            }
        }
    }

    doc::TOpenDocument::RecordingOff off(d);
    d.RecordPoint();
    doc::SavePoints kept({&d.Lines(), &d.Header()});
    doc::CutReport cuts;
    try {
        linerows::IdDraws ids(m);
        ds::ControlsOff controls(lines);
        ds::ClientDataSet clone;
        clone.CloneCursor(lines, true);
        clone.SetRecNo(start);
        int line = start;
        int pastedRow = 1;
        for (const TextRow &row : rows) {
            bool wrote = false;
            for (int i = 0; i < row.values.size(); ++i) {
                const int col = startColumn + i;
                if (col < 0 || col >= columns.size())
                    continue;
                const Column &c = columns[col];
                ds::Field *f = clone.FindField(c.field);
                // The mark column is the one read-only column that may be written, just as the tax
                // mark is in the tree paste.
                const bool mark = c.field == kind.markField;
                if (!f || f->Kind() != ds::FieldKind::Data || (c.readOnly && !mark))
                    continue;
                const QString v = kind.numberFields.contains(c.field) ? pastedNumber(row.values[i]) : row.values[i];
                if (!clone.Editing())
                    clone.Edit();
                wrote = true;
                if (v.isEmpty())
                    f->Clear();
                else if (mark)
                    f->SetAsString(kind.mark);
                else
                    putPasted(m, *f, v, cuts, pastedRow);
            }
            // Has to run while the clone is still in edit state, so that the amounts it works out
            // are posted with the pasted values. A row whose columns were all skipped doesn't
            // trigger it.
            if (wrote && kind.rowWritten)
                kind.rowWritten(clone);
            postPending(clone);
            if (!row.ended)
                break;
            ++line;
            ++pastedRow;
            if (line > clone.RecordCount()) {
                // The new-record routine fills the line between Append and Post, so the record is
                // stored with its initial values before pasted ones arrive.
                clone.Append();
                (m.*d.Kind().newLine)(clone);
                clone.Post();
            }
            clone.SetRecNo(line);
        }
        // Run once after the last row and inside the try, so a failure in the sums also puts the
        // lines and header back.
        if (kind.sums)
            kind.sums();
    } catch (const std::exception &e) {
        kept.putBack();
        d.TellFailure(e);
        lines.Locate(lineId, current);
        return false;
    }
    // Goes back by id to the line that was current before the paste; the failure path does the
    // same once the data is restored.
    lines.Locate(lineId, current);
    if (cuts.any())
        d.Prompts().warning(cuts.Text());
    return true;
}

}  // namespace cliprows
