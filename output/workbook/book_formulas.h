#pragma once
// The formula texts of the document workbooks (estimate, invoice, order,
// budget): roundings by the rounding words of a document, ranges and the
// sum of a range without its subtotal rows. Pure functions: the letters,
// rows and sheet prefixes come from the caller; no formula has a leading
// "=".

#include <QString>

class Money;

namespace tplbook::fx {

// The criterion of SUMIF that finds the subtotal rows by their item name.
extern const QString kSyokeiCriterion;  // "=[小　　　計]" in quotes
extern const QString kGokeiCriterion;   // "=[合　　　計]" in quotes

// A quantity unit that makes the quantity a percentage ("%" or "％").
bool IsPercent(const QString &tani);

// A whole-number result rounded by a rounding word: "切捨て" TRUNC(body),
// "切上げ" ROUNDUP(body,0), any other ROUND(body,0).
QString RoundWhole(const QString &mode, const QString &body);
// The same to `digits` decimals: ROUNDDOWN / ROUNDUP / ROUND(body,digits).
QString RoundDigits(const QString &mode, const QString &body, int digits);
// The same to a multiple of `unit` (its decimal text): TRUNC(body/u)*u,
// ROUNDUP(body/u,0)*u, ROUND(body/u,0)*u.
QString RoundUnit(const QString &mode, const QString &body, const QString &unit);
// An expense amount rounded to a multiple of a line's rounding unit: a unit
// of 0 (none stored) counts as 1, as the document's own expense rule counts
// it, so that no formula divides by zero.
QString RoundUnit(const QString &mode, const QString &body, const Money &unit);

// "<prefix><letters><from>:<letters><to>"; `prefix` is "" or a sheet
// prefix such as "'表紙'!".
QString Range(const QString &prefix, const QString &letters, int from, int to);
// SUM(<amounts>) of rows from..to.
QString Sum(const QString &prefix, const QString &amounts, int from, int to);
// The rows from..to of one sheet with the subtotal rows taken out: amounts
// in the column `amounts`, item names in the column `items`.
QString SumLessSubtotals(const QString &prefix, const QString &amounts, const QString &items, int from, int to);
// The same with the total rows taken out too; without an item column
// (`items` empty) the plain sum.
QString SumLessTotals(const QString &prefix, const QString &amounts, const QString &items, int from, int to);

}  // namespace tplbook::fx
