#pragma once
// Rounding of money values to whole units, to a coarser unit or to a number
// of decimals, by the three modes the documents name by text:
//   "四捨五入"  half away from zero   (Roundoff: 2.5 → 3, −2.5 → −3)
//   "切捨て"    toward zero           (Truncate: −2.9999 → −2)
//   "切上げ"    up, the ceiling       (CeilEx: 2.0001 → 3, −2.5 → −2)
// Every step is exact: the value is never taken through a double.

#include "platform/dataset/money.h"

#include <QString>

enum class RoundMode { Roundoff, Truncate, Ceil };

// The mode texts as the documents store them.
inline const QString kRoundoffText = QStringLiteral("四捨五入");
inline const QString kTruncateText = QStringLiteral("切捨て");
inline const QString kCeilText = QStringLiteral("切上げ");

// Whole units, half away from zero.
Money Roundoff(Money x);
// Whole units, up: the whole part plus one when a positive fraction is left.
Money CeilEx(Money x);
// Whole units, toward zero.
Money Truncate(Money x);

// Mode of the amount texts (KEI_HASU, TAX_HASU, MARUME_HASU and the company's
// defaults): empty → Roundoff, "四捨五入" → Roundoff, "切捨て" → Truncate,
// any other text ("切上げ" included) → Ceil.
RoundMode RoundModeOfAmountText(const QString &text);
// Mode of an expense line's KEIHI_HASU_SYORI: "切捨て" → Truncate, "切上げ" →
// Ceil, any other text (empty and "四捨五入" included) → Roundoff.
RoundMode RoundModeOfExpenseText(const QString &text);

Money::Rounding ToMoneyRounding(RoundMode mode);

// Whole units by the mode.
Money RoundByMode(Money x, RoundMode mode);
// To a multiple of `unit` (10, 100, 1,000 ...): x ÷ unit in full precision,
// rounded by the mode, times unit. A unit of zero or below counts as 1.
Money RoundToUnit(Money x, Money unit, RoundMode mode);
// To `decimals` decimals (0..4; outside values are clamped) by the mode:
// x × 10^decimals rounded by the mode, ÷ 10^decimals.
Money RoundToDecimals(Money x, int decimals, RoundMode mode);
// a × b ÷ c in full precision, rounded once by the mode to whole units (the
// unit price from list price and rate: TEIKA × NEBIKI_RITSU ÷ 100). Throws
// ds::DataSetError when c is zero.
Money MulDivByMode(Money a, Money b, Money c, RoundMode mode);

// Consumption tax of the documents, with the stored rate in percent (10 = 10 %)
// taken as rate ÷ 100 to four decimals. On an amount before tax: taxable ×
// rate, rounded by the mode. Contained in an amount with tax: rate × taxable
// rounded to four decimals, ÷ (1 + rate) rounded to four decimals, then
// rounded by the mode (10.5 % within 5.2614 is 0, not 1); none at −100 %.
Money TaxOnTop(Money taxable, Money ratePercent, RoundMode mode);
Money TaxWithin(Money taxableWithTax, Money ratePercent, RoundMode mode);
