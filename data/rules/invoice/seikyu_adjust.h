#pragma once
// Adjustments of the open invoice's balance, without any widget: the advance
// total written into the header (UCHIKIN, from which SASHIHIKI follows), the
// previously invoiced amount summed from the project's earlier invoices and
// kept at least its tax, and the discount that brings the invoice's total to
// a named figure. Each works on the main data module's invoice header
// CDS_SEIKYU; the invoice window's dialogs map onto these calls.

#include "platform/dataset/money.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

class TDM_db_m;
namespace ds {
class ClientDataSet;
}
namespace fb {
class Connection;
}

namespace seikyu_adjust {

// ---- Advance payments ----

// Opens CDS_UCHIKIN_LIST on the advance payments of invoice `sId`.
void OpenAdvances(TDM_db_m &m, const QString &sId);
// The sum of the listed advance payments; nothing when the list is empty.
std::optional<Money> AdvanceSum(TDM_db_m &m);
// UCHIKIN := minus the listed sum (NULL when none), posted in memory. A
// balance (SASHIHIKI) the amounts cannot hold is refused with the range
// message naming it, and the header stays as it stood.
void A_TOTAL_TENKI(TDM_db_m &m);

// ---- Previously invoiced amounts ----

inline const QString kNoProjectText = QStringLiteral("工事が選択されていないので集計できません。");
inline const QString kNoDateText = QStringLiteral("請求日を入力してください。");
inline const QString kDeleteFailedText = QStringLiteral("削除に失敗しました。");

struct BilledSoFar {
    Money kei;  // SUM(S_KEI_KOMI)
    Money tax;  // SUM(S_TAX)
};
// The project's other invoices dated on or before `date` (the same day
// included), every value bound.
BilledSoFar SumEarlierInvoices(fb::Connection &c, const QString &kojiId, const QDate &date, const QString &sId);

enum class SumOutcome { Written, Refused, Declined };
// "既請求金額の集計": connection and lock (`locked` shows its own message),
// project and date present, the question, then S_KISEIKYU / S_KISEIKYU_TAX
// := minus the sums (NULL at 0); the header is left in edit. Nothing is
// written on any refusal.
SumOutcome A_CALC_KISEIKYU(TDM_db_m &m, const std::function<bool()> &locked);
// Closing the dialog: posts the header and keeps the amount at least its tax
// (the negative convention: S_KISEIKYU := S_KISEIKYU_TAX when it is above).
void CloseKiseikyu(TDM_db_m &m);

// ---- Discount goal-seek ----

enum class Goal { WithTax, WithoutTax };

// The header's values the search reads once.
struct GoalInputs {
    Money sumUchiwake, hikazei, kiseikyu, currentWelfare;
    bool welfareOn = false;
    bool welfareFollows = false;  // labour by rate (neither "積算" nor "入力")
    Money roumuhiRitsu;
    Money ratios[6], rates[6];
    Money taxRitsu;
    QString taxHasu, keiHasu;
    bool zeikomi = false;  // TANKA_KUBUN "税込"
};
GoalInputs ReadGoalInputs(ds::ClientDataSet &header);

// The welfare cost of a work amount w.
Money Welfare(const GoalInputs &in, Money w);
// The total of the case at discount d (work amount S_SUM_UCHIWAKE + d); a
// negative taxable product counts as 0 when `clampTax`.
Money TotalAt(const GoalInputs &in, Goal goal, Money d, bool clampTax = true);
// The total without any discount.
inline Money BaseTotal(const GoalInputs &in, Goal goal) { return TotalAt(in, goal, Money(), false); }

struct SeekResult {
    Money discount;  // the discount found; 0 or above means none
    int trials = 0;  // totals evaluated
};
// The first of start, start + 1, ... (whole-yen steps, up to no discount)
// whose total reaches `target`; the total does not fall as the discount
// shrinks, so bisection finds the same step in about log2(gap) trials.
SeekResult Seek(const GoalInputs &in, Goal goal, Money start, Money target);

// The discount field a goal writes: S_AF_NEBIKI for the total with tax of a
// tax-inclusive invoice, S_BE_NEBIKI otherwise.
const char *DiscountField(const GoalInputs &in, Goal goal);

inline const QString kBadTargetText = QStringLiteral("設定値が不正です。");
inline const QString kAboveTotalText = QStringLiteral("現在の請求金額より大きい値です。");

// OK of a goal-seek dialog: a target not above 0 refused; the discounts
// cleared (both for the total with tax, S_BE_NEBIKI for the one before tax)
// and the totals recomputed; unless `noDiscount`, a target above the
// recomputed total refused, else the discount found written (the header's
// events recompute the totals). False with the message shown when refused.
bool SeekDiscount(TDM_db_m &m, Goal goal, Money target, bool noDiscount, int *trials = nullptr);
// The header's current total of the goal (S_KEI_KOMI or S_KEI).
Money CurrentTotal(TDM_db_m &m, Goal goal);
// The total without discount from the header as it stands.
Money TotalWithoutDiscount(TDM_db_m &m, Goal goal);

}  // namespace seikyu_adjust
