// The header commands of the open estimate and the typing of a line's cell:
// what the calculation settings, the welfare settings, the unit-price mark,
// "add a line" and the grids' cell editors change, as plain calls. The
// header's field events recompute the totals; these calls only write the
// fields in the order the window does and post where it posts.
#include "editors/document/clipboard_rows.h"
#include "editors/document/document_core.h"

#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/prompt/message_box.h"

#include <initializer_list>
#include <iterator>

namespace {

const QString kTankaMitsumori = QStringLiteral("単価見積");
const QString kHikazei = QStringLiteral("※");
const QString kRoumu = QStringLiteral("●");
const QString kSubtotal = QStringLiteral("小計");
const QString kTotal = QStringLiteral("合計");

ds::Field &F(ds::ClientDataSet &d, const char *name) { return d.FieldByName(QString::fromLatin1(name)); }

// The cells of the lines grids in their column order: the fixed grid, then
// the breakdown grid's leading columns by the entry order, then its tail.
const char *const kFixedFields[] = {"KOMOKU_NO", "KOMOKU_NAME", "SHIYO"};
const char *const kLeadEstimateFirst[] = {"M_SU",          "Y_SU",    "TANI",    "TEIKA", "NEBIKI_RITSU",
                                          "SHIKIRI_RITSU", "M_TANKA", "Y_TANKA", "M_KEI", "Y_KEI",
                                          "RIEKI_RITSU",   "RIEKI"};
const char *const kLeadCostFirst[] = {"Y_SU",    "M_SU",    "TANI",  "TEIKA", "SHIKIRI_RITSU", "NEBIKI_RITSU",
                                      "Y_TANKA", "M_TANKA", "Y_KEI", "M_KEI", "RIEKI_RITSU",   "RIEKI"};
const char *const kTailFields[] = {"TEKIYO",      "HATTYUSAKI_ID", "HATTYUSAKI_NAME", "MEMO",
                                   "SYUKEI_NAME", "ROUMUHI_FLG",   "TAX_FLG",         "HIDE_CHILD_FLG"};
// Columns the grids show but never edit.
const char *const kShownOnly[] = {"M_KEI", "Y_KEI", "RIEKI_RITSU", "RIEKI", "HATTYUSAKI_NAME", "HIDE_CHILD_FLG"};
// Parent lines take these from their children.
const char *const kParentPrices[] = {"M_TANKA", "NEBIKI_RITSU", "SHIKIRI_RITSU", "Y_TANKA"};

bool oneOf(const QString &field, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        if (field == QLatin1String(n))
            return true;
    return false;
}

template <std::size_t N>
bool inArray(const QString &field, const char *const (&names)[N])
{
    for (const char *n : names)
        if (field == QLatin1String(n))
            return true;
    return false;
}

}  // namespace

// ---- Header ----

bool TMitsumoriDocument::SetWelfareCalc(bool on)
{
    if (!beginHeaderEdit(false, true))
        return false;
    ds::ClientDataSet &h = Header();
    ds::Field &f = F(h, "H_FUKURIHI_CALC_FLG");
    if (on)
        f.SetAsString(QStringLiteral("1"));
    else
        f.Clear();
    return true;
}

bool TMitsumoriDocument::SetLabourMethod(const QString &method)
{
    if (!beginHeaderEdit(false, true))
        return false;
    ds::ClientDataSet &h = Header();
    // A list bound to the field may have written it already.
    if (F(h, "ROUMUHI_HOU").AsString() != method)
        F(h, "ROUMUHI_HOU").SetText(method);
    // Posting recomputes the header with the new method.
    h.Post();
    h.Edit();
    return true;
}

bool TMitsumoriDocument::SetLabourRate(const QString &rateText)
{
    if (!beginHeaderEdit(false, true))
        return false;
    ds::ClientDataSet &h = Header();
    F(h, "ROUMUHI_RITSU").SetText(rateText);
    return true;
}

bool TMitsumoriDocument::SetUnitPriceMode(bool on)
{
    if (!beginHeaderEdit(false, true))
        return false;
    ds::ClientDataSet &h = Header();
    ds::Field &f = F(h, "TANKA_M_FLG");
    // The mark's change event warns and clears what a unit-price estimate
    // cannot have, then rolls the lines up.
    if (on)
        f.SetAsString(kTankaMitsumori);
    else
        f.Clear();
    h.Post();
    return true;
}

// ---- Lines ----

PVirtualNode TMitsumoriDocument::AppendLine()
{
    ds::ClientDataSet &lines = Lines();
    if (!open_ || !m_.DB_CONNECT_CHK() || LockCheck(true) || !lines.Active())
        return tree::NoNode;
    const PVirtualNode n = tree_.FocusedNode;
    if (n == tree::NoNode || !tree_.IsValid(n))
        return tree::NoNode;
    if (lines.Editing())
        lines.Post();
    PVirtualNode last = n;
    while (tree_.NextSibling(last) != tree::NoNode)
        last = tree_.NextSibling(last);
    if (tree_.Data(last).R_KUBUN_FLG == kTotal) {
        Prompts().warning(cliprows::TotalLineText);
        return tree::NoNode;
    }
    RecordingOff off(*this);
    A_SV_POINT();
    FocusLine(last);
    // The data module gives the line its ids and the tree its node after
    // the focused one; the line stays open for typing.
    lines.Append();
    return tree_.FocusedNode;
}

QStringList TMitsumoriDocument::LineEntryFields() const
{
    QStringList out;
    for (const char *f : kFixedFields)
        out << QString::fromLatin1(f);
    const bool costFirst = inputOrder_ == QStringLiteral("実行→見積");
    for (std::size_t i = 0; i < std::size(kLeadEstimateFirst); ++i)
        out << QString::fromLatin1(costFirst ? kLeadCostFirst[i] : kLeadEstimateFirst[i]);
    for (const char *f : kTailFields)
        out << QString::fromLatin1(f);
    return out;
}

bool TMitsumoriDocument::CellTakesTyping(PVirtualNode node, const QString &field) const
{
    if (!open_ || node == tree::NoNode || !tree_.IsValid(node) || !LineEntryFields().contains(field) ||
        inArray(field, kShownOnly))
        return false;
    const TMitsumoriTreeData &d = tree_.Data(node);
    const bool expense = !d.R_KEIHI_RITSU.isZero();
    const bool sum = d.R_KUBUN_FLG == kSubtotal || d.R_KUBUN_FLG == kTotal;
    const bool parent = tree_.HasChildren(node);
    if (expense)
        return field == QLatin1String("HATTYUSAKI_ID");
    if (sum)
        return field == QLatin1String("TEKIYO");
    if (!d.R_KUBUN_FLG.isEmpty() && oneOf(field, {"KOMOKU_NAME", "M_SU"}))
        return false;
    if (parent && (inArray(field, kParentPrices) || oneOf(field, {"SYUKEI_NAME", "ROUMUHI_FLG", "TAX_FLG"})))
        return false;
    return true;
}

bool TMitsumoriDocument::TypeCell(PVirtualNode node, const QString &field, const QString &text)
{
    if (!open_ || LockCheck(false) || !CellTakesTyping(node, field))
        return false;
    ds::ClientDataSet &lines = Lines();
    // Entering the line: the grids move the lines to its row (a pending
    // line posts, an undo point is recorded) and show its page.
    if (tree_.FocusedNode != node || !lines.Active() || lines.IsEmpty() ||
        F(lines, "M_SUB_ID").AsString() != tree_.Data(node).R_M_SUB_ID)
        FocusLine(node);
    if (lines.IsEmpty() || F(lines, "M_SUB_ID").AsString() != tree_.Data(node).R_M_SUB_ID)
        return false;
    ds::Field *f = lines.FindField(field);
    if (!f || f->Kind() != ds::FieldKind::Data)
        return false;
    if (field == QLatin1String("TAX_FLG") || field == QLatin1String("ROUMUHI_FLG")) {
        // The check box of a mark column: the mark or nothing, posted, and
        // the line back in edit.
        const QString mark = field == QLatin1String("TAX_FLG") ? kHikazei : kRoumu;
        const bool wanted = !text.isEmpty();
        if (wanted != (f->AsString() == mark)) {
            lines.Edit();
            if (wanted)
                f->SetAsString(mark);
            else
                f->Clear();
        }
        if (lines.State() != ds::DataSetState::Browse)
            lines.Post();
        lines.Edit();
        return true;
    }
    // The cell editor: an unchanged text leaves the row as it is; otherwise
    // the row goes into edit and the field takes the text through its own
    // text rule.
    if (text == f->EditText() && lines.State() == ds::DataSetState::Browse)
        return true;
    lines.Edit();
    lines.FieldByName(field).SetText(text);
    return true;
}
