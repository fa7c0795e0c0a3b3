#pragma once
// The mobile estimate workbook: the open estimate on one of the two fixed
// templates (m_mobile_h_fukurihi_komi / _nuki), for editing in a spreadsheet
// and reading back into the estimate editor. Sheets:
//   表紙        the header values in named cells, the totals linked in B21..B23
//   法定福利費  welfare settings, labour cost three ways, the six premiums
//   内訳        one row per top-level line from row 2, 50 spare rows, the
//               closing block (discounts, totals, tax) with "削除不可" in V
//   部材マスタ  the whole materials master, framed row by row
// Every formula is written with the figure the program holds as its cached
// answer, so the book shows the stored totals before any recalculation.

#include "data/rules/estimate/mitsumori_editor.h"
#include "platform/dataset/money.h"

#include <QString>

class TF_xls_m;
class TMitsumoriDocument;

namespace mobile {

// The spare rows between the last line row and the closing block.
constexpr int kSpareRows = 50;

// The columns the editor shows; the workbook hides the ones it does not.
struct ShownColumns {
    bool Y = true;           // cost side
    bool TEIKA = true;       // list price and rates
    bool HATTYUSAKI = true;  // supplier
    bool SYUKEI_NAME = true; // summary category
};

// Labour cost summed over the flagged ("●") leaf lines at every level: each
// amount times the quantities of its "単価" ancestors (a "金額" ancestor adds
// no factor), four decimals at every step. Subtotal and total lines and
// lines with children do not count.
struct LabourSums {
    Money m;
    Money y;
};
LabourSums LabourSum(const TMitsumoriTree &t);

// Labour cost by rate: kojiKei × rate / 100 to four decimals, then to whole
// units by the rounding text ("四捨五入" or empty: half away from zero,
// "切捨て": toward zero, anything else: up).
Money LabourByRate(Money kojiKei, Money ratePercent, const QString &hasu);

// Fills the book the job has opened (A_PRE_SYORI done) with the estimate of
// `doc`: cover, welfare sheet, line rows, closing block, cover links,
// materials, hidden columns. A template without one of the four sheets
// stops it with "「<sheet>」ワークシートが存在しません。" (xlsx::XlsxError).
void FillBook(TF_xls_m &job, TMitsumoriDocument &doc, const ShownColumns &shown);

}  // namespace mobile
