#pragma once
// The supplier summary of an open execution budget, without a window. It
// runs no query: the totals per supplier (rows of CDS_YOSAN_SYUKEI) and the
// breakdown tree of lines grouped by item name come from the budget tree of
// TYosanModel as its last load left it; only the supplier codes come from
// the supplier master lookup.
//
// Both are copies: after an order change the budget reloads and the summary
// is built again from it.

#include "editors/purchasing/tyumon_read_rows.h"
#include "editors/purchasing/yosan_model.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// The record of one node of the breakdown tree: the budget line it was
// copied from, or on a group node the group's aggregate. R_TANKA_MARUME,
// R_SYUKEI_NAME and R_T_JYOKYO_FLG are not used and stay empty.
using TYosanSyukeiTreeData = TJikkoTreeData;

class TYosanSyukeiModel {
public:
    static const QString AllId;     // "-2": "<すべて>", also the total row
    static const QString BlankId;   // "-1": "<空白>"
    static const QString AllText;   // "<すべて>"
    static const QString BlankText; // "<空白>"
    static const QString TotalText; // "合　　　　計"
    static const QString Ascending;   // "昇順"
    static const QString Descending;  // "降順"

    // `totals` is CDS_YOSAN_SYUKEI (in memory).
    TYosanSyukeiModel(TYosanModel &budget, ds::ClientDataSet &totals);

    TYosanModel &Budget() { return budget_; }
    ds::ClientDataSet &Totals() { return totals_; }

    // ---- Grouping options (the breakdown) ----
    bool SHIYO_USE_FLG = true;
    bool TANI_USE_FLG = true;
    bool M_TANKA_USE_FLG = true;
    bool Y_TANKA_USE_FLG = true;
    bool TEKIYO_USE_FLG = true;

    // ---- Totals ----
    QString ORDER_COLUMN = QStringLiteral("HATTYUSAKI_CD");
    QString SORT_DIRECTION = Ascending;
    // One row per supplier of the budget's leaves (the order's supplier
    // before the planned one, "<空白>" without either) and a total row last;
    // sorted, and the supplier box refilled on "<すべて>". An empty budget
    // tree leaves the totals empty.
    void A_GOKEI();
    // The totals in the order of ORDER_COLUMN and SORT_DIRECTION, the total
    // row last; the first row current.
    void A_GRID_SORT();
    // A click on the title of `field`: it becomes the order column and the
    // direction flips.
    void TitleClick(const QString &field);
    // The title of a totals column: its label, with ";△" / ";▽" on the
    // order column.
    QString Title(const QString &field, const QString &label) const;

    // ---- Supplier box ----
    // (id, name), item 0 "<すべて>"; in the totals' order when last filled.
    const std::vector<std::pair<QString, QString>> &Suppliers() const { return box_; }
    int CB_INDEX = 0;
    QString ChosenId() const;
    QString ChosenText() const;
    // Selects the item of `id`; false (nothing changes) when there is none.
    bool SelectSupplier(const QString &id);
    void A_CB_READ();

    // ---- Breakdown ----
    tree::Tree<TYosanSyukeiTreeData> &VST() { return tree_; }
    const tree::Tree<TYosanSyukeiTreeData> &VST() const { return tree_; }
    // The lines of the chosen supplier grouped by trimmed name and the
    // grouping options that are on; the footer totals; the group units. The
    // first node is focused, every node collapsed.
    void A_MAKE_VST();
    void A_TANI_CHK();
    // Footer: estimate, budget, order and remaining totals of the last build
    // over a non-empty budget (nothing before).
    struct Footer {
        Money M_KEI, Y_KEI, T_KEI, ZAN;
    };
    const std::optional<Footer> &FooterTotals() const { return footer_; }
    // The node of a line id (R_M_SUB_ID), NoNode when none.
    tree::NodeId FindNode(const QString &mSubId) const;

    // ---- Tree columns and their sort ----
    struct Column {
        const char *header;
        QString TJikkoTreeData::*text = nullptr;
        Money TJikkoTreeData::*number = nullptr;
    };
    static const std::vector<Column> &Columns();
    int SORT_COLUMN = -1;
    bool SORT_DESCENDING = false;
    // A click on the header of `column`: sorts every level by it, the
    // direction flipped. Text case-insensitive, numbers exactly.
    void HeaderClick(int column);
    void SortTree();

    // The level-0 rows an order made from the summary reads.
    std::vector<tyumonread::SummaryRow> OrderRows() const;

    // ---- Orders ----
    // Busy: another workstation held the order (or its rows) past the limit.
    enum class DeleteResult { Deleted, Locked, Busy, Failed };
    static const QString DeleteQuestionText;  // "選択している注文書を削除してよろしいですか？"
    static const QString DeleteFailText;      // "削除に失敗しました。"
    static const QString OrderLockedText;     // "この注文書はロックされています。"
    // Deletes the whole order `tId`, unless the lock feature forbids
    // deleting it (DELETE_FLG of the lock settings and the order's stored
    // lock). Nothing else changes: the caller refreshes.
    DeleteResult DeleteOrder(const QString &tId);
    // Refresh after an order change: the budget reloads at its summary date,
    // the totals and the breakdown are built again for "<すべて>", and the
    // node of `mSubId` is focused (else the first node).
    void Refresh(const QString &mSubId);
    // The same after the budget was reloaded by its view.
    void Rebuild(const QString &mSubId);

private:
    void appendTotalRow(const QString &id, const QString &cd, const QString &name, int sortId2, Money m, Money y,
                        Money t, Money zan);

    TYosanModel &budget_;
    ds::ClientDataSet &totals_;
    std::vector<std::pair<QString, QString>> box_;
    tree::Tree<TYosanSyukeiTreeData> tree_;
    std::optional<Footer> footer_;
};
