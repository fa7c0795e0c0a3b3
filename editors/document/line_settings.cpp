// Per-line settings and numbering of the open estimate: the transfer
// settings of a parent line, the running numbers of a page, and the check
// whether another estimate carries the same number.
#include "editors/document/document_core.h"

#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/db/fbdb.h"

#include <QHash>

namespace {

ds::Field &F(ds::ClientDataSet &d, const char *name) { return d.FieldByName(QString::fromLatin1(name)); }

// These three texts are stored in the rows themselves: A_TENKI_KUBUN_EDIT writes them and
// ReadTenki compares against them, so a changed spelling would make rows already stored read as
// not set.
const QString kTanka = QStringLiteral("単価");
const QString kKingaku = QStringLiteral("金額");
const QString kHide = QStringLiteral("○");

}  // namespace

std::optional<TMitsumoriDocument::TenkiSettings> TMitsumoriDocument::ReadTenki()
{
    const PVirtualNode n = tree_.FocusedNode;
    if (!open_ || n == tree::NoNode || !tree_.IsValid(n))
        return std::nullopt;
    ds::ClientDataSet &lines = Lines();
    // The fields below come from the row the dataset stands on, so the node's row has to be
    // located first.
    DataSetLocate(n);
    TenkiSettings s;
    s.tanka = F(lines, "TENKI_KUBUN").AsString() == kTanka;
    s.hideChild = F(lines, "HIDE_CHILD_FLG").AsString() == kHide;
    // A null rounding reads as "0", and A_TENKI_KUBUN_EDIT turns "0" back into null, so settings
    // read and written unchanged leave the field as it was.
    const int marume = F(lines, "TANKA_MARUME").IsNull() ? 0 : F(lines, "TANKA_MARUME").AsInteger();
    s.tankaMarume = QString::number(marume);
    return s;
}

bool TMitsumoriDocument::A_TENKI_KUBUN_EDIT(const TenkiSettings &settings)
{
    if (!open_ || LockCheck(true))
        return false;
    postLines();
    const PVirtualNode n = tree_.FocusedNode;
    // Only a line with children takes these settings; a leaf is refused before the undo point is
    // set.
    if (Lines().IsEmpty() || n == tree::NoNode || !tree_.IsValid(n) || !tree_.HasChildren(n))
        return false;
    RecordingOff off(*this);
    A_SV_POINT();
    ds::ClientDataSet &lines = Lines();
    DataSetLocate(n);
    lines.Edit();
    F(lines, "TENKI_KUBUN").SetAsString(settings.tanka ? kTanka : kKingaku);
    if (settings.hideChild)
        F(lines, "HIDE_CHILD_FLG").SetAsString(kHide);
    else
        F(lines, "HIDE_CHILD_FLG").Clear();
    // toInt gives 0 for text that is no number, so "", "abc" and "-10" all clear the field, while
    // "100" stores 100.
    const int marume = settings.tankaMarume.toInt();
    if (marume <= 0)
        F(lines, "TANKA_MARUME").Clear();
    else
        F(lines, "TANKA_MARUME").SetAsInteger(marume);
    lines.Post();
    // The node's record is refreshed from the posted row before the sums are worked out over the
    // tree.
    m_.Mitsumori_TreeData_Set(n, lines);
    // From the first child up: the parent takes its children's sum by the
    // new setting.
    m_.CalcMitsumoriSumKin(tree_.FirstChild(n));
    BUF_M_LINK_ID.clear();
    return true;
}

bool TMitsumoriDocument::A_KOMOKU_NO(const std::function<QString(int)> &numberText, NumberSkip skip)
{
    if (!open_ || LockCheck(true))
        return false;
    postLines();
    const PVirtualNode focused = tree_.FocusedNode;
    if (Lines().IsEmpty() || focused == tree::NoNode || !tree_.IsValid(focused))
        return false;
    RecordingOff off(*this);
    A_SV_POINT();
    // Clears the buffer on every way out from here, also when numberText or a post throws.
    struct Cleanup {
        TMitsumoriDocument &d;
        ~Cleanup() { d.BUF_M_LINK_ID.clear(); }
    } cleanup{*this};
    // The walk moves and edits through a clone, which has its own cursor, so the current row of
    // the lines stays put.
    ds::ClientDataSet c;
    c.CloneCursor(Lines(), true);
    QHash<QString, int> place;
    {
        ds::Field &id = F(c, "M_SUB_ID");
        int r = 0;
        // Record numbers start at 1, hence the increment before the insert.
        for (c.First(); !c.Eof(); c.Next())
            place.insert(id.AsString(), ++r);
    }
    // Moves on only when a number is given out: an ordinary line, a skipped one, a 小計 and another
    // ordinary line get 1, null, no change and 2.
    int counter = 1;
    // Numbers the whole level of the focused line from its first sibling on; children of these
    // lines are not entered.
    for (PVirtualNode n = tree_.FirstChild(tree_.Parent(focused)); n != tree::NoNode; n = tree_.NextSibling(n)) {
        const auto it = place.constFind(tree_.Data(n).R_M_SUB_ID);
        if (it == place.constEnd())
            continue;
        c.SetRecNo(*it);
        const QString kubun = F(c, "KUBUN_FLG").AsString();
        // Subtotal and total lines keep whatever number they hold.
        if (kubun == QStringLiteral("小計") || kubun == QStringLiteral("合計"))
            continue;
        bool skipped = false;
        if (skip == NumberSkip::NoQuantity)
            skipped = F(c, "M_SU").IsNull() || F(c, "M_SU").AsMoney().isZero();
        else if (skip == NumberSkip::NoAmount)
            skipped = F(c, "M_KEI").IsNull() || F(c, "M_KEI").AsMoney().isZero();
        c.Edit();
        if (skipped)
            F(c, "KOMOKU_NO").Clear();
        else
            F(c, "KOMOKU_NO").SetAsString(numberText(counter++));
        c.Post();
        m_.Mitsumori_TreeData_Set(n, c);
    }
    return true;
}

// Gives true when another estimate has the number, false when none has or the number is empty, and
// nullopt when there is no header row or no connection to ask.
std::optional<bool> TMitsumoriDocument::A_NO_CHECK() const
{
    ds::ClientDataSet &h = Header();
    if (!h.Active() || h.IsEmpty())
        return std::nullopt;
    const QString no = F(h, "M_NO").AsString();
    if (no.isEmpty())
        return false;
    if (!m_.DB_CONNECT_CHK())
        return std::nullopt;
    // The number and the own id are bound, never part of the statement's text.
    fb::Statement q(m_.SQLC_DB,
                    QStringLiteral("SELECT COUNT(*) AS SU FROM T_MITSUMORI WHERE M_NO = :M_NO AND M_ID <> :M_ID"));
    q.set(QStringLiteral("M_NO"), no);
    q.set(QStringLiteral("M_ID"), F(h, "M_ID").AsString());
    q.open();
    return q.fetch() && q.asInt(0) > 0;
}
