#pragma once
// The category summary of an execution budget without a window: every node
// of the budget tree becomes a row carrying, in the slot of its summary
// category (SYUKEI_NAME), its estimate and its budget amount; parents carry
// the sums of their children, subtotal and total rows the running sums of
// their group, and a grand-total row closes the tree. The display modes turn
// the slots into cell texts (amounts, composition ratios, gross profit) when
// they are shown; nothing is recomputed for a mode.

#include "editors/purchasing/yosan_model.h"
#include "platform/dataset/money.h"
#include "platform/tree/node_store.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace fb {
class Connection;
}

// The record of one row of the category summary; slot n (1..50) is
// R_M[n - 1] / R_Y[n - 1] and belongs to the n-th name of the category list.
struct TSyukeiNameSyukeiTreeData {
    static constexpr int SlotCount = 50;

    QString R_M_SUB_ID;  // empty on the grand-total row
    QString R_M_LINK_ID;
    QString R_P_M_LINK_ID;
    QString R_KOMOKU_NO;
    QString R_KOMOKU_NAME;  // "[合　　　計]" on the grand-total row
    QString R_SHIYO;
    QString R_TANI;
    QString R_TEKIYO;
    QString R_KUBUN_FLG;  // "合計" on the grand-total row
    Money R_M_SU, R_M_SU_M, R_M_TANKA, R_M_KEI, R_M_KEI_M, R_M_SYOKEI, R_M_SYOKEI_M;
    Money R_Y_SU, R_Y_SU_M, R_Y_TANKA, R_Y_KEI, R_Y_KEI_M, R_Y_SYOKEI, R_Y_SYOKEI_M;
    QString R_TENKI_KUBUN;
    QString R_HIDE_CHILD_FLG;
    QString R_TAX_FLG;
    QString R_MEMO;
    QString R_SYUKEI_NAME;
    std::array<Money, SlotCount> R_M{};
    std::array<Money, SlotCount> R_Y{};

    // A subtotal or total row ("小計", "合計"), the grand-total row included.
    bool IsClosingLine() const { return R_KUBUN_FLG == u"小計" || R_KUBUN_FLG == u"合計"; }
};

using TSyukeiNameTree = tree::Tree<TSyukeiNameSyukeiTreeData>;

// The categories that get a column, in column order.
struct SyukeiNameList {
    QStringList names;  // at most SlotCount; "" is the row without a category
    int leftOut = 0;    // further distinct categories without a column
};

class TSyukeiNameModel {
public:
    static constexpr int SlotCount = TSyukeiNameSyukeiTreeData::SlotCount;
    static const QString GrandTotalName;  // "[合　　　計]"
    static const QString NoCategoryCaption;  // "（分類なし）"

    // The display modes, in the order of the mode box.
    enum class View { MKin, MRatio, YKin, YRatio, Profit, None };
    static const QStringList ViewTexts;  // "見積金額", "見積構成比", "実行金額", "実行構成比", "粗利益"
    // The mode of a text; None for a text that is none of the five.
    static View ViewOf(const QString &text);

    // The distinct categories of the estimate's stored lines without
    // children that carry an estimate or a budget amount: names the master
    // lacks and the empty one first, then by the master's SORT_ID and name.
    // Names that differ only in letter case count once (the first); the
    // first 50 get a column. Throws on a database error.
    static SyukeiNameList ReadCategories(fb::Connection &db, const QString &mId);

    // Builds the rows from the budget tree `src` with the columns of
    // `categories` (A_MAKE_VST). Rows that were expanded stay expanded; with
    // none, every row is expanded when `expandAll`, else collapsed. The first
    // row is focused.
    void Build(const tree::Tree<TJikkoTreeData> &src, const SyukeiNameList &categories, bool expandAll);

    TSyukeiNameTree &VST() { return tree_; }
    const TSyukeiNameTree &VST() const { return tree_; }
    const SyukeiNameList &Categories() const { return categories_; }
    int SlotsInUse() const { return static_cast<int>(categories_.names.size()); }

    // The first row in tree order of line `mSubId`; NoNode when none.
    tree::NodeId LocateNode(const QString &mSubId) const;

    // What the category cell of slot `slot` (0-based) shows in `view`:
    // nothing for an empty cell. `sign` is the value whose sign colours the
    // cell (the amount, the difference, or in a ratio mode the slot's amount
    // on the shown side).
    struct SlotCell {
        std::optional<Money> value;
        Money sign;
    };
    SlotCell Slot(tree::NodeId n, int slot, View view) const;
    // The cell text of tree column `column` (0..4 fixed, 5.. the slots).
    QString CellText(tree::NodeId n, int column, View view) const;
    // True when the cell's shown value is negative (drawn red).
    bool Negative(tree::NodeId n, int column, View view) const;
    // The header text of column 2 ("見積" or "実行" above "数量"), and the unit label.
    static QString QuantityHeader(View view);
    static QString UnitText(View view);
    // "1,234" (rounded to the whole number); empty for zero.
    static QString FormatAmount(Money v);
    // "1,234.5" (up to four decimals); empty for zero.
    static QString FormatQuantity(Money v);

private:
    // The KEI and SYOKEI pairs: estimate and budget slots.
    struct Pair {
        std::array<Money, SlotCount> m{}, y{};
        void clear() { *this = Pair{}; }
        void add(const TSyukeiNameSyukeiTreeData &d, int used);
    };
    void sumParents();
    void closingRows();
    void closeGroup(tree::NodeId parent, Pair &kei, Pair &syokei);

    TSyukeiNameTree tree_;
    SyukeiNameList categories_;
};
