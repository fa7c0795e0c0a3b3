#pragma once
// What an order reads from its estimate's budget: one budget line (the
// picker of budget lines) or one row of the supplier summary.

#include "platform/dataset/money.h"

#include <QString>

namespace tyumonread {

// One line to append to an order. The amount is written after the price
// (which computes quantity × price by the order's rounding) and replaces
// that result; a missing value is left empty.
struct Line {
    QString kubun;  // "小計" or "合計", else an ordinary line
    QString mLinkId, komokuNo, komokuName, shiyo, taxFlg, tani, tekiyo;
    Money su, tanka, kei;  // 0: not written
};

// A top-level row of the supplier summary: one budget line, or a group of
// lines (no link then).
struct SummaryRow {
    QString mLinkId, komokuNo, komokuName, shiyo, tani, tekiyo;
    Money ySu, tSu, yTanka, yKei;
    bool group = false;
};

// The answer to "already read": add it, add it and every later one
// without asking, skip it, stop reading.
enum class Duplicate { Yes, All, No, Cancel };

}  // namespace tyumonread
