// The balance adjustments of the open invoice: advances, previous billing
// and the discount goal-seek, all on the header CDS_SEIKYU.
#include "data/rules/invoice/seikyu_adjust.h"

#include "data/modules/dm_db_m.h"
#include "data/rules/estimate/mitsumori_line_p.h"
#include "data/routines/routine_sql.h"
#include "data/rules/rounding.h"
#include "platform/dataset/dataset.h"
#include "platform/db/fbdb.h"
#include "platform/prompt/message_box.h"

using namespace mline;

namespace seikyu_adjust {

namespace {

const QString kZeikomi = QStringLiteral("税込");

// Null when the dataset is missing, closed or has no row, so callers need this one test before
// they read or write fields.
ds::ClientDataSet *openHeader(TDM_db_m &m)
{
    ds::ClientDataSet *h = m.CDS_SEIKYU;
    return h && h->Active() && !h->IsEmpty() ? h : nullptr;
}

void editHeader(ds::ClientDataSet &h)
{
    // Only a browsing dataset is put into edit; a running edit or insert goes on with its pending
    // values.
    if (h.State() == ds::DataSetState::Browse)
        h.Edit();
}

void postHeader(ds::ClientDataSet &h)
{
    if (h.Editing())
        h.Post();
}

// A negative figure, or NULL for 0.
void putNegated(ds::Field &f, Money sum)
{
    // Previous billing is kept as a deduction: a sum of 50,000 is stored as -50,000.
    if (sum.isZero())
        clear(f);
    else
        putMoney(f, -sum);
}

}  // namespace

// ---------------------------------------------------------------- advances

void OpenAdvances(TDM_db_m &m, const QString &sId)
{
    ds::ClientDataSet &l = *m.CDS_UCHIKIN_LIST;
    // The parameter belongs to the query run by Open, so a list still open for another invoice is
    // closed first. Aggregates are switched on before opening because AdvanceSum reads its total
    // from one.
    if (l.Active())
        l.Close();
    l.Params()[QStringLiteral("S_ID")] = sId;
    l.AggregatesActive = true;
    l.Open(m.SQLC_DB);
}

std::optional<Money> AdvanceSum(TDM_db_m &m)
{
    ds::ClientDataSet &l = *m.CDS_UCHIKIN_LIST;
    // No value means that there are no advances, which A_TOTAL_TENKI stores as NULL; a sum that is
    // really 0 is stored as 0.
    if (!l.Active() || l.IsEmpty())
        return std::nullopt;
    const QVariant v = l.AggregateValue(QStringLiteral("N_KEI_KOMI_SUM"));
    if (v.isNull())
        return std::nullopt;
    return Money::fromDouble(v.toDouble());
}

void A_TOTAL_TENKI(TDM_db_m &m)
{
    ds::ClientDataSet *h = openHeader(m);
    if (!h)
        return;
    // A total the balance cannot hold leaves the header as it stood.
    try {
        const std::optional<Money> sum = AdvanceSum(m);
        // The edit and the post are undone together if either fails, and the catch below then
        // shows the error text.
        h->WriteOrUndo([&] {
            editHeader(*h);
            if (sum)
                putMoney(F(*h, "UCHIKIN"), -*sum);
            else
                clear(F(*h, "UCHIKIN"));
            h->Post();
        });
    } catch (const ds::DataSetError &e) {
        MessageBox::error(e.text());
    }
}

// ---------------------------------------------------------------- previous billing

BilledSoFar SumEarlierInvoices(fb::Connection &c, const QString &kojiId, const QDate &date, const QString &sId)
{
    // Dated before the next day: the whole of the same day counts, whatever
    // time a date carries.
    fb::Statement q(c, QStringLiteral("SELECT S_KEI_KOMI, S_TAX FROM T_SEIKYU "
                                      "WHERE KOJI_ID = :KOJI_ID AND S_DATE < :NEXT_DAY AND S_ID IS DISTINCT FROM CAST(:S_ID AS VARCHAR(10))"));
    q.set(QStringLiteral("KOJI_ID"), kojiId);
    q.set(QStringLiteral("NEXT_DAY"), fb::Timestamp::fromDate(date.addDays(1)));
    // The open invoice falls inside the date range itself, so its own id keeps it out of the sum.
    // IS DISTINCT FROM also holds when just one side is NULL, where a plain <> would drop the row.
    q.set(QStringLiteral("S_ID"), sId);
    const std::vector<Money> sums = routine_sql::sumColumns(q, [](int i) {
        return i == 0 ? QStringLiteral("既請求金額") : QStringLiteral("既請求金額の消費税");
    });
    // The sums come in the order of the SELECT list, S_KEI_KOMI and then S_TAX. A change to that
    // list has to be matched here and in the labels above.
    return BilledSoFar{sums[0], sums[1]};
}

SumOutcome A_CALC_KISEIKYU(TDM_db_m &m, const std::function<bool()> &locked)
{
    ds::ClientDataSet *h = openHeader(m);
    // The lock test is optional, so an empty function counts as not locked. These checks come
    // before any message, and such a refusal shows none from here.
    if (!h || !m.DB_CONNECT_CHK() || (locked && locked()))
        return SumOutcome::Refused;
    const QString koji = F(*h, "KOJI_ID").AsString();
    if (koji.isEmpty()) {
        MessageBox::warning(kNoProjectText);
        return SumOutcome::Refused;
    }
    if (F(*h, "S_DATE").IsNull()) {
        MessageBox::warning(kNoDateText);
        return SumOutcome::Refused;
    }
    const QDate date = F(*h, "S_DATE").AsTimestamp().toDate();
    const QString question = date.toString(QStringLiteral("yyyy/MM/dd")) +
                             QStringLiteral(" 以前の請求済み金額を集計します。\r\nよろしいですか？");
    // Declined is kept apart from Refused, so the caller can tell a user's No from a missing
    // precondition or a failed write. Nothing has been queried or changed at this point.
    if (MessageBox::confirm(question, MessageBox::Buttons::YesNo, MessageBox::Result::Yes) !=
        MessageBox::Result::Yes)
        return SumOutcome::Declined;
    try {
        const BilledSoFar sum = SumEarlierInvoices(m.SQLC_DB, koji, date, F(*h, "S_ID").AsString());
        // Both or neither: a refused figure leaves the header as it was.
        h->WriteOrUndo([&] {
            editHeader(*h);
            putNegated(F(*h, "S_KISEIKYU"), sum.kei);
            putNegated(F(*h, "S_KISEIKYU_TAX"), sum.tax);
        });
    } catch (const ds::DataSetError &e) {
        MessageBox::error(e.text());
        return SumOutcome::Refused;
    }
    return SumOutcome::Written;
}

void CloseKiseikyu(TDM_db_m &m)
{
    ds::ClientDataSet *h = openHeader(m);
    if (!h)
        return;
    // A pending edit is stored first, so the comparison and the second edit below start from
    // posted values.
    postHeader(*h);
    ds::Field &amount = F(*h, "S_KISEIKYU");
    ds::Field &tax = F(*h, "S_KISEIKYU_TAX");
    // The values compared are signed, and NULL counts as 0. An amount of -1,000 with tax -100
    // stays; an amount of 500 without tax is cleared, and with tax 40 it becomes 40.
    if (num(amount) > num(tax)) {
        h->Edit();
        if (tax.IsNull())
            clear(amount);
        else
            putMoney(amount, tax.AsMoney());
        h->Post();
    }
}

// ---------------------------------------------------------------- goal-seek

GoalInputs ReadGoalInputs(ds::ClientDataSet &h)
{
    // A snapshot of the header, so that Seek can try many discounts without writing to the dataset
    // or raising its events.
    GoalInputs in;
    in.sumUchiwake = num(F(h, "S_SUM_UCHIWAKE"));
    in.hikazei = num(F(h, "S_HIKAZEI"));
    in.kiseikyu = num(F(h, "S_KISEIKYU"));
    in.currentWelfare = num(F(h, "S_H_FUKURIHI"));
    // Any value in the flag field switches welfare on; only NULL means off.
    in.welfareOn = !F(h, "H_FUKURIHI_CALC_FLG").IsNull();
    const QString hou = F(h, "ROUMUHI_HOU").AsString();
    // With these two methods labour does not depend on the total, so the welfare stays as stored.
    // Every other text, an empty one included, makes it follow the rate.
    in.welfareFollows = hou != QStringLiteral("積算") && hou != QStringLiteral("入力");
    in.roumuhiRitsu = num(F(h, "ROUMUHI_RITSU"));
    // Each pair is ratio first, then rate. Welfare multiplies them by the same index, so the order
    // inside a pair matters while the order of the pairs does not.
    static const char *const names[6][2] = {{"KENPO_K_RITSU", "KENPO_RITSU"}, {"KAIGO_K_RITSU", "KAIGO_RITSU"},
                                            {"KOSEI_K_RITSU", "KOSEI_RITSU"}, {"JIDO_K_RITSU", "JIDO_RITSU"},
                                            {"KOYO_K_RITSU", "KOYO_RITSU"},   {"ROSAI_K_RITSU", "ROSAI_RITSU"}};
    for (int i = 0; i < 6; ++i) {
        in.ratios[i] = num(F(h, names[i][0]));
        in.rates[i] = num(F(h, names[i][1]));
    }
    in.taxRitsu = num(F(h, "TAX_RITSU"));
    in.taxHasu = F(h, "TAX_HASU").AsString();
    in.keiHasu = F(h, "KEI_HASU").AsString();
    in.zeikomi = F(h, "TANKA_KUBUN").AsString() == kZeikomi;
    return in;
}

Money Welfare(const GoalInputs &in, Money w)
{
    if (!in.welfareOn)
        return {};
    if (!in.welfareFollows)
        return in.currentWelfare;
    const RoundMode mode = RoundModeOfAmountText(in.keiHasu);
    // Labour is rounded before it is split, and each of the six parts is rounded again on its own.
    // A total of 1,000,000 at rate 30 gives labour 300,000; a part with ratio 100 and rate 5 adds
    // 15,000.
    const Money labour = RoundByMode(w * in.roumuhiRitsu / Money::fromInt(100), mode);
    Money sum;
    for (int i = 0; i < 6; ++i)
        sum += welfarePart(labour, in.ratios[i], in.rates[i], mode);
    return sum;
}

Money TotalAt(const GoalInputs &in, Goal goal, Money d, bool clampTax)
{
    // The discount d is negative or 0 and is added, so 100,000 with -1,000 gives 99,000. Welfare
    // is computed from the reduced figure and moves with the discount.
    const Money w = in.sumUchiwake + d;
    const Money k = w + Welfare(in, w);
    if (goal == Goal::WithoutTax)
        return k;
    // Prices here already contain the tax, so none is added. Previous billing is stored negative
    // and therefore reduces the total when added.
    if (in.zeikomi)
        return k + in.kiseikyu;
    Money taxable = k - in.hikazei;
    if (clampTax && taxable < Money())
        taxable = Money();
    return k + TaxOnTop(taxable, in.taxRitsu, RoundModeOfAmountText(in.taxHasu)) + in.kiseikyu;
}

SeekResult Seek(const GoalInputs &in, Goal goal, Money start, Money target)
{
    SeekResult r;
    // Step k is the discount start + k yen; the last step reaches no discount.
    const int64_t last =
        start < Money() ? Money::div(-start, Money::fromInt(1), Money::Rounding::Ceiling, 0).wholeUnits() : 0;
    auto reaches = [&](int64_t k) {
        ++r.trials;
        return TotalAt(in, goal, start + Money::fromInt(k)) >= target;
    };
    int64_t found = last;
    // The largest discount is tried first, since it is the answer when it already reaches the
    // target. The search starts only once the far end is known to reach it, as halving needs one
    // end that misses and one that reaches.
    if (reaches(0)) {
        found = 0;
    } else if (last > 0 && reaches(last)) {
        int64_t lo = 0, hi = last;  // lo misses, hi reaches
        // Ends with lo and hi one yen apart, hi being the step that reaches the target. This
        // relies on the total not falling as the discount shrinks. A range of 8,000 steps takes
        // about 13 trials.
        while (hi - lo > 1) {
            const int64_t mid = lo + (hi - lo) / 2;
            (reaches(mid) ? hi : lo) = mid;
        }
        found = hi;
    }
    // Not reached even without a discount: none is written.
    r.discount = start + Money::fromInt(found);
    return r;
}

const char *DiscountField(const GoalInputs &in, Goal goal)
{
    return goal == Goal::WithTax && in.zeikomi ? "S_AF_NEBIKI" : "S_BE_NEBIKI";
}

Money CurrentTotal(TDM_db_m &m, Goal goal)
{
    ds::ClientDataSet *h = openHeader(m);
    return h ? num(F(*h, goal == Goal::WithTax ? "S_KEI_KOMI" : "S_KEI")) : Money();
}

Money TotalWithoutDiscount(TDM_db_m &m, Goal goal)
{
    ds::ClientDataSet *h = openHeader(m);
    return h ? BaseTotal(ReadGoalInputs(*h), goal) : Money();
}

bool SeekDiscount(TDM_db_m &m, Goal goal, Money target, bool noDiscount, int *trials)
{
    ds::ClientDataSet *h = openHeader(m);
    if (!h)
        return false;
    if (target <= Money()) {
        MessageBox::warning(kBadTargetText);
        return false;
    }
    editHeader(*h);
    // The old discount goes before the total is read, because the start value is target minus
    // current and would otherwise be measured from an already reduced total. It stays removed even
    // if the target is refused below.
    clear(F(*h, "S_BE_NEBIKI"));
    if (goal == Goal::WithTax)
        clear(F(*h, "S_AF_NEBIKI"));
    h->Post();
    if (noDiscount)
        return true;
    const Money current = CurrentTotal(m, goal);
    if (current < target) {
        MessageBox::warning(kAboveTotalText);
        return false;
    }
    const GoalInputs in = ReadGoalInputs(*h);
    // Starts from the full difference: target 100,000 on 108,000 begins at -8,000. Tax and welfare
    // can fall along with the discount, so a smaller one may be enough, and the search moves
    // towards 0.
    const SeekResult r = Seek(in, goal, target - current, target);
    if (trials)
        *trials = r.trials;
    h->Edit();
    ds::Field &f = F(*h, DiscountField(in, goal));
    // Only a negative value is a discount; 0 or above means none is needed and leaves the field
    // NULL.
    if (r.discount < Money())
        putMoney(f, r.discount);
    else
        clear(f);
    h->Post();
    return true;
}

}  // namespace seikyu_adjust
