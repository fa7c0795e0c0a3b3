#pragma once
// The estimate's footer under the line grids (the totals footer of every
// line editor with the estimate's rows). On the left, the default
// estimate price settings (DBCB_TANKA_HOU, DBE_INI_RIEKI_RITSU, the rounding
// label L_MARUME and the recalculation button SpeedButton3); beside them the page control
// PC_TOTAL with the tabs "税抜" (TabSheet1) and "税込" (TabSheet2), each a
// stack of three panels from the top: the column captions with the
// discount row, the welfare-cost block and the totals block. The edits are
// bound to the header's fields; the discounts, their notes and the tax
// rate are editable, everything else is read-only. Fields named once per
// tab carry the suffix "2" on the second tab (DBE_M_KEI_KOMI2).

#include <QString>
#include <QVariant>

class QWidget;
namespace ds {
class ClientDataSet;
}

namespace mitsumori_footer {

// Fills `footer` (the window's P_FOOTER); `execFirst`: the input order
// "実行→見積" puts the budget column before the estimate column.
void Build(QWidget *footer, ds::ClientDataSet &header, bool execFirst);
// The rounding caption of the default estimate price: MARUME_KETA with
// thousands separators (NULL: 0), "円未満", MARUME_HASU ("1,000円未満四捨五入").
QString MarumeCaption(const QVariant &keta, const QString &hasu);
// Puts the estimate and budget columns in the order of the input order.
void ArrangeColumns(QWidget *footer, bool execFirst);

}  // namespace mitsumori_footer
