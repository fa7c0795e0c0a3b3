#pragma once
// What the estimate line rules need from the open estimate editor: its line
// tree (one node per line, each carrying a copy of the line), the focused
// node, its input order and insert mode, and a few of its actions. The
// editor window implements IMitsumoriEditor and sets F_mitsumori_sub while it
// is open; with no editor open the pointer is null and the rules that need
// the tree do nothing.

#include "platform/dataset/money.h"
#include "platform/tree/node_store.h"

#include <QString>

// A copy of one estimate line as the tree node carries it. Texts: NULL reads
// as empty; money: NULL reads as 0.
struct TMitsumoriTreeData {
    QString R_M_SUB_ID;
    QString R_M_LINK_ID;
    QString R_P_M_LINK_ID;
    QString R_KUBUN_FLG;
    QString R_KOMOKU_NO;
    QString R_KOMOKU_NAME;
    QString R_SHIYO;
    QString R_TANI;
    QString R_TEKIYO;
    Money R_TEIKA;
    Money R_NEBIKI_RITSU;
    Money R_SHIKIRI_RITSU;
    Money R_M_SU;
    Money R_M_TANKA;
    Money R_M_KEI;
    Money R_M_SYOKEI;
    Money R_Y_SU;
    Money R_Y_TANKA;
    Money R_Y_KEI;
    Money R_Y_SYOKEI;
    Money R_KEIHI_RITSU;
    Money R_KEIHI_RIEKI_RITSU;
    QString R_TENKI_KUBUN;
    QString R_HIDE_CHILD_FLG;
    QString R_HATTYUSAKI_ID;
    Money R_KEIHI_MARUME;
    QString R_KEIHI_HASU_SYORI;
    QString R_TAX_FLG;
    QString R_ROUMUHI_FLG;
    int32_t R_TANKA_MARUME = 0;
    QString R_MEMO;
    QString R_SYUKEI_NAME;
};
using PMitsumoriTreeData = TMitsumoriTreeData *;

// The estimate line tree: nodes keyed by the line id (M_SUB_ID).
using TMitsumoriTree = tree::Tree<TMitsumoriTreeData>;
using PVirtualNode = tree::NodeId;

class IMitsumoriEditor {
public:
    virtual ~IMitsumoriEditor() = default;

    // The line tree; its FocusedNode is the node of the current line.
    virtual TMitsumoriTree &VST() = 0;
    // "見積→実行" or "実行→見積".
    virtual QString M_Y_INPUT_ORDER() const = 0;
    // True while the editor's own operations create lines and nodes together.
    virtual bool ON_INSERT_FLG() const = 0;

    // Shows the page of `node` (its siblings) in the lines dataset.
    virtual bool DataSetFilter(PVirtualNode node) = 0;
    // Records one undo point.
    virtual void A_SV_POINT() = 0;
    // Enables the editor's actions for the current line.
    virtual void A_ACTION_CONTROL() = 0;
    // Page-break rows of the printed breakdown: runs the data module's
    // M_KAI_P_ROW_SET for the shown level and repaints the grid.
    virtual void M_KAI_P_ROW_SET() = 0;
    // After a new line was inserted: when the editor is the active window,
    // its grids select their first column and take the focus.
    virtual void FocusGridsAfterInsert() = 0;
};

// The open estimate editor, or null.
extern IMitsumoriEditor *F_mitsumori_sub;
