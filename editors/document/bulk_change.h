#pragma once
// The choices of the bulk price and quantity commands and of the discount
// goal-seek, as the dialogs collect them and the document core applies them.

#include "data/rules/rounding.h"
#include "platform/dataset/money.h"

namespace doc {

// Which lines a bulk command changes (the numbers are the stored setting).
enum class BulkRange {
    Line = 1,      // "現在の行"
    Subtotal = 2,  // "小計内": the focused line's run between "小計" lines
    Page = 3,      // "階層内": every line of the focused page
    All = 4,       // "すべての行": every line of the estimate, in tree order
};

// Unit-price rules ("単価一括設定"); r = rate in percent.
enum class PriceRule {
    None,
    EstimateOfCost,         // M_TANKA := Y_TANKA × r/100           (見積単価が実行単価の r %)
    EstimateByMargin,       // M_TANKA := Y_TANKA ÷ (1 − r/100)     (利益率から見積単価)
    CostByMargin,           // Y_TANKA := M_TANKA × (1 − r/100)     (利益率から実行単価)
    EstimateOfEstimate,     // M_TANKA := M_TANKA × r/100
    CostOfCost,             // Y_TANKA := Y_TANKA × r/100
    EstimateOfList,         // M_TANKA := TEIKA × r/100             (値引率)
    CostOfList,             // Y_TANKA := TEIKA × r/100             (仕切率)
};

struct PriceChange {
    PriceRule rule = PriceRule::None;
    Money rate;                        // percent, four decimals
    Money unit = Money::fromInt(1);    // 1, 10, 100, 1,000 or 10,000 yen
    RoundMode mode = RoundMode::Ceil;
    BulkRange range = BulkRange::Page;
};

// Quantity rules ("数量一括設定"); r = rate in percent.
enum class QuantityRule {
    None,
    EstimateOfCost,      // M_SU := Y_SU × r/100
    CostOfEstimate,      // Y_SU := M_SU × r/100
    EstimateOfEstimate,  // M_SU := M_SU × r/100
    CostOfCost,          // Y_SU := Y_SU × r/100
};

struct QuantityChange {
    QuantityRule rule = QuantityRule::None;
    Money rate;
    int place = 5;  // rounding at decimal place 1..5: keeps place − 1 decimals
    RoundMode mode = RoundMode::Ceil;
    BulkRange range = BulkRange::Page;
};

// The total a discount goal-seek aims at.
enum class GoalTotal {
    WithTax,     // "税込み合計" (M_KEI_KOMI)
    WithoutTax,  // "税抜合計" (M_KEI)
};

}  // namespace doc
