#pragma once
// The execution budget of one estimate without a window: the estimate's
// lines with what was ordered from suppliers up to a summary date, as a
// tree whose nodes carry a TJikkoTreeData record.
//
// Load() reads the header (CDS_YOSAN) with the order totals up to the date,
// the lines (CDS_YOSAN_SUB), and attaches every order line issued up to the
// date to its budget line: onto the line itself, into order rows below it,
// or into the additional-items group at the end of the top level. Then it
// builds the tree and rolls up the ordered amounts, the supplier and order
// number of parents, and the quantities expanded through "単価" parents.
// Nothing is ever written back to the database: order rows and the group
// exist only in the datasets in memory.
//
// The budget view, its summaries, prints and workbooks read the tree and the
// header dataset as a load leaves them.

#include "platform/dataset/money.h"
#include "platform/tree/node_store.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>

#include <memory>

class TDM_db_m;
namespace ds {
class ClientDataSet;
}

// The record of one node of the budget tree. Fields with an `_M` twin are
// expanded through the node's "単価" ancestors after a load; the `_M` ones
// keep the line's own values.
struct TJikkoTreeData {
    QString R_M_SUB_ID;
    QString R_M_LINK_ID;
    QString R_P_M_LINK_ID;
    QString R_KOMOKU_NO;
    QString R_KOMOKU_NAME;
    QString R_SHIYO;
    QString R_TANI;
    QString R_TEKIYO;
    QString R_KUBUN_FLG;
    QString R_TYUMON_HATTYUSAKI_ID;
    QString R_TYUMON_HATTYUSAKI_NAME;
    QString R_HATTYUSAKI_ID;
    QString R_HATTYUSAKI_NAME;
    QString R_T_TANI;
    QString R_T_ID;  // empty: nothing ordered on this row
    QString R_T_SUB_ID;
    QString R_T_NO;
    QString R_T_KOMOKU_NO;
    QString R_T_KOMOKU_NAME;
    QString R_T_SHIYO;
    QString R_T_BIKOU;
    QString R_HAKKO_DATE;  // "yyyy/MM/dd"
    Money R_M_SU;
    Money R_M_SU_M;
    Money R_M_TANKA;
    Money R_M_KEI;
    Money R_M_KEI_M;
    Money R_M_SYOKEI;
    Money R_M_SYOKEI_M;
    Money R_Y_SU;
    Money R_Y_SU_M;
    Money R_Y_TANKA;
    Money R_Y_KEI;
    Money R_Y_KEI_M;
    Money R_Y_SYOKEI;
    Money R_Y_SYOKEI_M;
    Money R_T_SU;
    Money R_T_TANKA;
    Money R_T_KEI;
    Money R_T_SYOKEI;
    Money R_YOSAN_ZAN;
    Money R_YOSAN_ZAN_SYOKEI;
    QString R_TENKI_KUBUN;
    QString R_HIDE_CHILD_FLG;
    Money R_KEIHI_RITSU;
    Money R_KEIHI_RIEKI_RITSU;
    Money R_KEIHI_MARUME;
    QString R_KEIHI_HASU_SYORI;
    QString R_TAX_FLG;
    QString R_T_TAX_FLG;
    int R_TANKA_MARUME = 0;
    QString R_MEMO;
    QString R_SYUKEI_NAME;
    QString R_T_JYOKYO_FLG;

    // A subtotal or total line ("小計", "合計").
    bool IsClosingLine() const;
};

class TYosanModel {
public:
    // Ids of the rows a load makes.
    static constexpr int FirstOrderRowNumber = 410065408;
    static const QString GroupId;  // "9999999997", the additional-items group

    // Works on the data module's CDS_YOSAN and CDS_YOSAN_SUB.
    explicit TYosanModel(TDM_db_m &dm);
    ~TYosanModel();

    // Loads (or reloads) the view of estimate `mId` with the orders issued
    // on or before `summaryDate`; an invalid date counts no order. Nodes
    // that were expanded stay expanded; with none, the whole tree is
    // expanded when `expandAll`, else collapsed. Throws on a database
    // error, with the lines dataset back on its first row and its display
    // updates on.
    void Load(const QString &mId, const QDate &summaryDate, bool expandAll = false);

    const QString &OPEN_M_ID() const { return mId_; }
    const QDate &SummaryDate() const { return date_; }
    tree::Tree<TJikkoTreeData> &VST() { return tree_; }
    const tree::Tree<TJikkoTreeData> &VST() const { return tree_; }
    // The header row (footer totals) and the rows behind the nodes.
    ds::ClientDataSet &Header() const;
    ds::ClientDataSet &Lines() const;

    // The node of a line id (R_M_SUB_ID), NoNode when none.
    tree::NodeId FindNode(const QString &mSubId) const { return tree_.Find(mSubId); }
    // True when the lock feature is on and the estimate is locked.
    bool Locked() const;

    // "No. name　specification" of one line; parts that are empty are left
    // out with their separator.
    static QString GetKomokuName(const TJikkoTreeData &Data);
    // The path of a node's ancestors, "top - ... - parent"; empty for a
    // top-level node or none.
    QString KomokuLabelWrite(tree::NodeId Node) const;

    // A row a load made for an order below a line (neither a stored line
    // nor the additional-items group).
    static bool IsOrderRow(const QString &mSubId);
    // True when every child of `n` is such an order row: a budget line
    // whose orders hang below it (an order with other texts, or several
    // orders), which is one line of the budget, not a breakdown of its own.
    // False for the additional-items group and for a line without children.
    bool OrdersBelowOnly(tree::NodeId n) const { return OrdersBelowOnly(tree_, n); }
    // The same in any tree copied node for node from the budget's (the
    // category summary's): its records carry the rows' R_M_SUB_ID.
    template <class Tree>
    static bool OrdersBelowOnly(const Tree &t, tree::NodeId n)
    {
        if (n == tree::NoNode || !t.HasChildren(n) || t.Data(n).R_M_SUB_ID == GroupId)
            return false;
        for (tree::NodeId c = t.FirstChild(n); c != tree::NoNode; c = t.NextSibling(c))
            if (!IsOrderRow(t.Data(c).R_M_SUB_ID))
                return false;
        return true;
    }

    // The steps of a load, for a rebuild of the tree from the rows as they
    // stand (expansion as Load describes).
    void MakeTree(bool expandAll);
    void CalcTotal();
    void CalcHattyusaki();
    void SuTenkai();

private:
    struct OrderLine;
    struct RowFields;
    void loadHeader();
    void loadLines();
    void attachOrders();
    void attach(const OrderLine &l);
    int appendOrderRow(int parentRec, const OrderLine *l, bool budgetValues);
    void readRow(TJikkoTreeData &r) const;
    // Edits the row of `n`, lets `change` set its fields, posts, refills the node.
    template <class Change>
    void changeRow(tree::NodeId n, Change change);

    TDM_db_m &dm_;
    QString mId_;
    QDate date_;
    tree::Tree<TJikkoTreeData> tree_;
    int nextRowNumber_ = FirstOrderRowNumber;
    QHash<QString, int> recOfLink_;   // M_LINK_ID → RecNo (first row)
    QHash<QString, int> recOfSubId_;  // M_SUB_ID → RecNo
    mutable std::unique_ptr<RowFields> fields_;
};
