#pragma once
// The picker of budget lines for an order, without a window: the lines of
// the order's estimate as a three-state check tree (readlines::ReadTree)
// with their planned supplier and the supplier of an order already holding
// them, quantities expanded through "単価" parents, the first selection for
// the order's supplier, and the checked lines as order lines.

#include "editors/document/read_lines.h"
#include "editors/purchasing/tyumon_read_rows.h"

#include <QString>

#include <vector>

class TDM_db_m;

// One line of the estimate as the picker shows it; the plain quantity and
// amounts are expanded, the `_M` ones as stored.
struct TYosanTreeData {
    QString R_M_SUB_ID, R_M_LINK_ID, R_P_M_LINK_ID, R_KOMOKU_NO, R_KOMOKU_NAME, R_SHIYO, R_TANI, R_TEKIYO,
        R_KUBUN_FLG, R_TYUMON_HATTYUSAKI_ID, R_TYUMON_HATTYUSAKI_NAME, R_HATTYUSAKI_ID, R_HATTYUSAKI_NAME,
        R_TENKI_KUBUN, R_HIDE_CHILD_FLG, R_TAX_FLG;
    Money R_Y_SU, R_Y_SU_M, R_Y_TANKA, R_Y_KEI, R_Y_KEI_M, R_Y_SYOKEI, R_Y_SYOKEI_M;
};

class TTyumonReadModel {
public:
    static const QString Caption;  // "実行予算を読込み"

    explicit TTyumonReadModel(TDM_db_m &m);
    ~TTyumonReadModel();

    QString OPEN_M_ID;
    QString OPEN_HATTYUSAKI_ID;

    // A_DATA_OPEN, A_MAKE_VST, A_SU_TENKAI and A_NODE_CHECK_INI, as when
    // the picker is shown. False when the lines could not be read (the tree
    // stays empty).
    bool Load();
    void A_MAKE_VST();
    void A_SU_TENKAI();
    void A_NODE_CHECK_INI();
    // "未発注をすべて選択(&A)": every line no order holds.
    void A_ALL_ON();
    // "すべて非選択".
    void A_ALL_OFF() { tree_.SetAllChecked(false); }

    readlines::ReadTree &Tree() { return tree_; }
    const TYosanTreeData &Data(tree::NodeId n) const { return rows_[static_cast<size_t>(tree_.Data(n).ROW)]; }
    // Lines in the fully checked state (L_SU).
    int CheckedCount() const;
    // The fully checked lines in tree order as order lines: a line with
    // children as a heading (quantity and unit only).
    std::vector<tyumonread::Line> CheckedLines() const;

private:
    TDM_db_m &m_;
    readlines::ReadTree tree_;
    std::vector<TYosanTreeData> rows_;
    std::vector<int> levels_;
};
