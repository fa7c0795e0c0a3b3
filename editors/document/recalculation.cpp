// Recalculation and bulk commands of the estimate: the full re-sum, the
// amount recalculation, the bulk price and quantity rules over a range of
// lines, the default estimate price of one line and the discount goal-seek.
// Lines are written through a clone of the lines dataset, where no per-row
// event runs; each command rolls up once when its lines are written.
#include "editors/document/document_core.h"
#include "editors/document/line_rows_p.h"

#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/prompt/message_box.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

const QString TMitsumoriDocument::RecalcChangedText =
    QStringLiteral("再計算により合計金額が更新されました。\r\n確認してください。");
const QString TMitsumoriDocument::BadTargetText = QStringLiteral("設定値が不正です。");
const QString TMitsumoriDocument::AboveTotalText = QStringLiteral("現在の見積金額より大きい値です。");
const QString TMitsumoriDocument::SummaryLinePriceText =
    QStringLiteral("選択している行は集計行なので見積単価は再計算できません。");
const QString TMitsumoriDocument::NoCostPriceText = QStringLiteral("実行単価を入力してください。");

namespace {

const QString kSyokei = QStringLiteral("小計");
const QString kGokei = QStringLiteral("合計");
const QString kZeikomi = QStringLiteral("税込");
const QString kSubId = QStringLiteral("M_SUB_ID");

ds::Field &F(ds::ClientDataSet &d, const char *name) { return d.FieldByName(QString::fromLatin1(name)); }
Money num(const ds::Field &f) { return f.IsNull() ? Money{} : f.AsMoney(); }

void putMoney(ds::Field &f, Money v)
{
    if (f.IsNull() || f.AsMoney() != v)
        f.SetAsMoney(v);
}

void clear(ds::Field &f)
{
    if (!f.IsNull())
        f.Clear();
}

// u × R(a × b ÷ (c × u)), exact until the one rounding.
Money scaledToUnit(Money a, Money b, Money c, Money unit, RoundMode mode)
{
    if (unit <= Money())
        unit = Money::fromInt(1);
    return Money::mulDiv(a, b, c * unit, ToMoneyRounding(mode), 0) * unit;
}

}  // namespace

// ---------------------------------------------------------------- full re-sum

bool TMitsumoriDocument::A_ALL_RECALC()
{
    if (!open_)
        return false;
    // All or nothing: a total beyond the range leaves every figure, the
    // header's too, as it stood.
    bool changed = false;
    allOrNothing([&] {
        A_RE_MAKE_VST();
        changed = reSum();
        return true;
    });
    return changed;
}

bool TMitsumoriDocument::reSum()
{
    inserting_ = false;
    m_.ON_CALC_FLG = false;
    m_.ON_PASTE_FLG = false;
    postLines();
    ds::ClientDataSet &h = Header();
    const Money before = num(F(h, "M_KEI_KOMI"));
    if (tree_.First() == tree::NoNode)
        return false;
    // Every level once, bottom-up: the same sums as rolling up from the
    // first line of each level in tree order and from the last line.
    const bool sameTree = treeStamp_ == Lines().ChangeStamp();
    m_.CalcMitsumoriSumBranches([](PVirtualNode) { return true; });
    // The roll-up refreshes the node of every line it writes: a tree that
    // stood for the lines still does.
    if (sameTree)
        treeStamp_ = Lines().ChangeStamp();
    h.Edit();
    m_.CALC_M_KOJI_KEI(F(h, "M_SUM_UCHIWAKE"));
    if (h.Editing())
        h.Post();
    const bool changed = num(F(h, "M_KEI_KOMI")) != before;
    if (changed)
        Prompts().information(RecalcChangedText);
    return changed;
}

// ---------------------------------------------------------------- bulk commands

bool TMitsumoriDocument::BulkEligible(PVirtualNode n) const
{
    const TMitsumoriTreeData &d = tree_.Data(n);
    return d.R_KUBUN_FLG != kSyokei && d.R_KUBUN_FLG != kGokei && d.R_KEIHI_RITSU.isZero() &&
           !tree_.HasChildren(n);
}

QList<PVirtualNode> TMitsumoriDocument::BulkLines(doc::BulkRange range) const
{
    QList<PVirtualNode> out;
    const PVirtualNode f = tree_.FocusedNode;
    if (f == tree::NoNode || !tree_.IsValid(f))
        return out;
    const PVirtualNode parent = tree_.Parent(f);
    const PVirtualNode first = tree_.FirstChild(parent);
    auto take = [&](PVirtualNode n) {
        if (BulkEligible(n))
            out << n;
    };
    if (range == doc::BulkRange::Line || tree_.ChildCount(parent) == 1) {
        take(f);
        return out;
    }
    switch (range) {
    case doc::BulkRange::Subtotal: {
        // From the line after the nearest subtotal above the focused line (or
        // the first line of the page) up to the next subtotal after that.
        PVirtualNode start = first;
        for (PVirtualNode p = tree_.PrevSibling(f); p != tree::NoNode; p = tree_.PrevSibling(p)) {
            if (tree_.Data(p).R_KUBUN_FLG == kSyokei) {
                start = tree_.NextSibling(p);
                break;
            }
        }
        take(start);
        for (PVirtualNode n = tree_.NextSibling(start); n != tree::NoNode; n = tree_.NextSibling(n)) {
            if (tree_.Data(n).R_KUBUN_FLG == kSyokei)
                break;
            take(n);
        }
        break;
    }
    case doc::BulkRange::Page:
        for (PVirtualNode n = first; n != tree::NoNode; n = tree_.NextSibling(n))
            take(n);
        break;
    case doc::BulkRange::All:
        for (PVirtualNode n = tree_.First(); n != tree::NoNode; n = tree_.Next(n))
            take(n);
        break;
    case doc::BulkRange::Line:
        break;
    }
    return out;
}

// The frame of both bulk commands: the lock, a pending line posted, one undo
// point, the lines of the range written through a clone with recording off,
// and the roll-up once at the end; a line that fails undoes the whole change.
bool TMitsumoriDocument::bulkChange(doc::BulkRange range, const std::function<void(ds::ClientDataSet &)> &rule)
{
    if (!open_ || LockCheck(true))
        return false;
    postLines();
    const PVirtualNode focused = tree_.FocusedNode;
    if (focused == tree::NoNode || !tree_.IsValid(focused))
        return false;
    RecordingOff off(*this);
    A_SV_POINT();
    const int linesPoint = Lines().SavePoint();
    const int headerPoint = Header().SavePoint();
    const QString focusedId = tree_.Data(focused).R_M_SUB_ID;
    QSet<PVirtualNode> pages{tree_.Parent(focused)};
    auto rollUp = [&] {
        if (range == doc::BulkRange::All)
            m_.CalcMitsumoriSumBranches([&pages](PVirtualNode p) { return pages.contains(p); });
        else
            m_.CalcMitsumoriSumKin(focused);
        BUF_M_LINK_ID.clear();
    };
    try {
        linerows::Rows rows(Lines());
        for (PVirtualNode n : BulkLines(range)) {
            if (!rows.go(tree_.Data(n).R_M_SUB_ID))
                continue;
            rows.c.Edit();
            rule(rows.c);
            m_.CDS_MITSUMORI_SUBCalcFields(rows.c);
            rows.c.Post();
            m_.Mitsumori_TreeData_Set(n, rows.c);
            pages.insert(tree_.Parent(n));
        }
        rollUp();
    } catch (...) {
        // A line the change cannot hold (an amount beyond the range) undoes
        // the whole change: no line and no sum keeps a part of it.
        for (ds::ClientDataSet *d : {&Lines(), &Header()})
            if (d->Editing())
                d->Cancel();
        Lines().SetSavePoint(linesPoint);
        Header().SetSavePoint(headerPoint);
        BUF_M_LINK_ID.clear();
        // The lines' nodes as the rows stand again, the focus kept.
        A_RE_MAKE_VST();
        FocusLine(LocateNode(focusedId));
        throw;
    }
    return true;
}

bool TMitsumoriDocument::A_TANKA_CHANGE(const doc::PriceChange &change)
{
    using doc::PriceRule;
    const Money hundred = Money::fromInt(100);
    const bool margin = change.rule == PriceRule::EstimateByMargin || change.rule == PriceRule::CostByMargin;
    // The factor as a percentage: r, or 100 − r for the margin rules.
    const Money k = margin ? hundred - change.rate : change.rate;
    const bool none = change.rule == PriceRule::None || k.isZero();
    return bulkChange(change.range, [&](ds::ClientDataSet &c) {
        if (none)
            return;
        const char *base = nullptr;
        const char *target = nullptr;
        bool clearOnNull = false;
        switch (change.rule) {
        case PriceRule::EstimateOfCost:
        case PriceRule::EstimateByMargin:
            base = "Y_TANKA", target = "M_TANKA", clearOnNull = true;
            break;
        case PriceRule::CostByMargin:
            base = "M_TANKA", target = "Y_TANKA", clearOnNull = true;
            break;
        case PriceRule::EstimateOfEstimate:
            base = target = "M_TANKA";
            break;
        case PriceRule::CostOfCost:
            base = target = "Y_TANKA";
            break;
        case PriceRule::EstimateOfList:
            base = "TEIKA", target = "M_TANKA";
            break;
        case PriceRule::CostOfList:
            base = "TEIKA", target = "Y_TANKA";
            break;
        case PriceRule::None:
            return;
        }
        ds::Field &b = F(c, base);
        ds::Field &t = F(c, target);
        if (b.IsNull()) {
            if (clearOnNull)
                clear(t);
        } else if (change.rule == PriceRule::EstimateByMargin) {
            // cost ÷ (1 − r/100) = cost × 100 ÷ (100 − r)
            putMoney(t, scaledToUnit(b.AsMoney(), hundred, k, change.unit, change.mode));
        } else {
            putMoney(t, scaledToUnit(b.AsMoney(), k, hundred, change.unit, change.mode));
        }
        // The rate against the list price and the amount follow the price.
        if (qstrcmp(target, "M_TANKA") == 0) {
            m_.M_NEBIKI_RITSU_CALC(t);
            m_.M_KEI_CALC(t, 0);
        } else {
            m_.M_SHIKIRI_RITSU_CALC(t);
            m_.Y_KEI_CALC(t, 0);
        }
    });
}

bool TMitsumoriDocument::A_SU_CHANGE(const doc::QuantityChange &change)
{
    using doc::QuantityRule;
    const bool none = change.rule == QuantityRule::None || change.rate.isZero();
    // Rounding at decimal place n keeps n − 1 decimals.
    const int decimals = std::clamp(change.place, 1, 5) - 1;
    return bulkChange(change.range, [&](ds::ClientDataSet &c) {
        if (none)
            return;
        const bool estimateTarget =
            change.rule == QuantityRule::EstimateOfCost || change.rule == QuantityRule::EstimateOfEstimate;
        const bool estimateBase =
            change.rule == QuantityRule::CostOfEstimate || change.rule == QuantityRule::EstimateOfEstimate;
        ds::Field &q = F(c, estimateBase ? "M_SU" : "Y_SU");
        ds::Field &t = F(c, estimateTarget ? "M_SU" : "Y_SU");
        if (q.IsNull())
            clear(t);  // the same field when the rule scales a quantity itself
        else
            putMoney(t, Money::mulDiv(q.AsMoney(), change.rate, Money::fromInt(100), ToMoneyRounding(change.mode),
                                      decimals));
        if (estimateTarget)
            m_.M_KEI_CALC(t, 0);
        else
            m_.Y_KEI_CALC(t, 0);
    });
}

// ---------------------------------------------------------------- one line's price

// The focused line may get its estimate price computed: an unlocked
// estimate, a line on the page, no children and no line kind, a cost price.
bool TMitsumoriDocument::linePriceAllowed(bool withRate)
{
    if (!open_ || LockCheck(true))
        return false;
    if (Header().Editing())
        Header().Post();
    const PVirtualNode n = tree_.FocusedNode;
    if (n == tree::NoNode || !tree_.IsValid(n) || Lines().IsEmpty())
        return false;
    ds::ClientDataSet &l = Lines();
    if (tree_.HasChildren(n) || !F(l, "KUBUN_FLG").AsString().isEmpty()) {
        Prompts().warning(SummaryLinePriceText);
        return false;
    }
    if (withRate && F(Header(), "INI_RIEKI_RITSU").IsNull()) {
        Prompts().warning(F(Header(), "TANKA_HOU").AsString() + QStringLiteral(" を設定してください。"));
        return false;
    }
    if (F(l, "Y_TANKA").IsNull()) {
        Prompts().warning(NoCostPriceText);
        return false;
    }
    return true;
}

QString TMitsumoriDocument::M_TANKA_RECALC_QuestionText() const
{
    return QStringLiteral("選択している行の見積単価を再計算します。よろしいですか？\r\n\r\n設定") +
           F(Header(), "TANKA_HOU").AsString() + QStringLiteral("　") + F(Header(), "INI_RIEKI_RITSU").AsString() +
           QStringLiteral(" %");
}

bool TMitsumoriDocument::A_M_TANKA_RECALC()
{
    if (!open_ || LockCheck(true))
        return false;
    if (Header().Editing())
        Header().Post();
    if (tree_.FocusedNode == tree::NoNode || Lines().IsEmpty())
        return false;
    if (!Prompts().yes(M_TANKA_RECALC_QuestionText(), doc::PromptReply::Yes))
        return false;
    if (!linePriceAllowed(true))
        return false;
    // The price proposed as for a cost price typed into a line without one.
    ds::ClientDataSet &l = Lines();
    l.Edit();
    F(l, "M_TANKA").Clear();
    m_.CDS_MITSUMORI_SUBY_TANKAChange(F(l, "Y_TANKA"));
    return true;
}

bool TMitsumoriDocument::A_M_TANKA_RECALC_NEW() { return linePriceAllowed(false); }

bool TMitsumoriDocument::RecalcLinePrice(bool markup, Money rate, Money unit, RoundMode mode)
{
    ds::ClientDataSet &l = Lines();
    if (!open_ || l.IsEmpty() || F(l, "Y_TANKA").IsNull())
        return false;
    const Money y = F(l, "Y_TANKA").AsMoney();
    const Money hundred = Money::fromInt(100);
    Money price;
    if (markup)
        price = scaledToUnit(y, hundred + rate, hundred, unit, mode);
    else if (rate != hundred)
        price = scaledToUnit(y, hundred, hundred - rate, unit, mode);
    l.Edit();
    F(l, "M_TANKA").SetAsMoney(price);
    return true;
}

// ---------------------------------------------------------------- discount goal-seek

namespace {

// Where a goal-seek writes and what it reads: the discount it sets, the one
// it clears (null: left alone) and the total it aims at.
struct GoalFields {
    const char *discount;
    const char *cleared;
    const char *total;
};

GoalFields goalFields(ds::ClientDataSet &h, doc::GoalTotal goal)
{
    if (goal == doc::GoalTotal::WithoutTax)
        return {"M_BE_NEBIKI", nullptr, "M_KEI"};
    if (F(h, "TANKA_KUBUN").AsString() == kZeikomi)
        return {"M_AF_NEBIKI", "M_BE_NEBIKI", "M_KEI_KOMI"};
    return {"M_BE_NEBIKI", "M_AF_NEBIKI", "M_KEI_KOMI"};
}

// Writes a discount (none at 0 or above) into the header being edited; its
// field events recompute the totals.
void setDiscount(ds::Field &f, Money d)
{
    if (d < Money())
        f.SetAsMoney(d);
    else
        clear(f);
}

}  // namespace

Money TMitsumoriDocument::TotalWithoutDiscount(doc::GoalTotal goal)
{
    ds::ClientDataSet &h = Header();
    if (!open_ || !h.Active() || h.IsEmpty())
        return {};
    if (h.Editing())
        h.Post();
    const GoalFields g = goalFields(h, goal);
    // One trial edit of the header, cancelled: the chain computes the total.
    h.Edit();
    Money total;
    try {
        setDiscount(F(h, g.discount), Money());
        if (g.cleared)
            clear(F(h, g.cleared));
        total = num(F(h, g.total));
    } catch (...) {
        h.Cancel();
        throw;
    }
    h.Cancel();
    return total;
}

bool TMitsumoriDocument::SeekDiscount(doc::GoalTotal goal, Money target, bool noDiscount)
{
    if (!open_ || LockCheck(true))
        return false;
    ds::ClientDataSet &h = Header();
    if (F(h, "TANKA_M_FLG").AsString() == QStringLiteral("単価見積"))
        return false;
    if (goal == doc::GoalTotal::WithoutTax && F(h, "TANKA_KUBUN").AsString() == kZeikomi)
        return false;
    if (target <= Money()) {
        Prompts().warning(BadTargetText);
        return false;
    }
    if (h.Editing())
        h.Post();
    const GoalFields g = goalFields(h, goal);
    const QVariant keptDiscount = F(h, g.discount).Value();
    const QVariant keptCleared = g.cleared ? F(h, g.cleared).Value() : QVariant();
    // The discounts cleared and posted: the totals without any.
    h.Edit();
    clear(F(h, g.discount));
    if (g.cleared)
        clear(F(h, g.cleared));
    h.Post();
    if (noDiscount)
        return true;
    const Money current = num(F(h, g.total));
    if (current < target) {
        Prompts().warning(AboveTotalText);
        return false;
    }

    // Trial discounts start + k (k = 0 .. last, whole yen steps up to no
    // discount), each evaluated by the header's own events inside one edit.
    ds::Field &discount = F(h, g.discount);
    ds::Field &total = F(h, g.total);
    const Money start = target - current;  // 0 or below
    const int64_t last = Money::div(-start, Money::fromInt(1), Money::Rounding::Ceiling, 0).wholeUnits();
    auto reaches = [&](int64_t k) {
        setDiscount(discount, start + Money::fromInt(k));
        return num(total) >= target;
    };
    h.Edit();
    std::optional<int64_t> found;
    try {
        if (reaches(0)) {
            found = 0;
        } else if (reaches(last)) {
            // The first step that reaches the target: exact while the total
            // does not fall as the discount shrinks; bounded in any case.
            int64_t lo = 0, hi = last;  // lo misses, hi reaches
            while (hi - lo > 1) {
                const int64_t mid = lo + (hi - lo) / 2;
                (reaches(mid) ? hi : lo) = mid;
            }
            found = hi;
        }
        if (found && !reaches(*found))
            found.reset();
    } catch (...) {
        h.Cancel();
        throw;
    }
    if (!found) {
        // Nothing changes: the discounts as they were, totals through the
        // same events.
        h.Cancel();
        h.Edit();
        F(h, g.discount).SetValue(keptDiscount);
        if (g.cleared)
            F(h, g.cleared).SetValue(keptCleared);
        h.Post();
        Prompts().warning(BadTargetText);
        return false;
    }
    h.Post();
    return true;
}
