#pragma once
// What the invoice line rules need from the open invoice editor: its line
// tree (one node per line, each carrying a copy of the line), the focused
// node, its insert mode and a few of its actions. The editor window
// implements ISeikyuEditor and sets F_seikyu_sub while it is open; with no
// editor open the pointer is null and the rules that need the tree do nothing.

#include "platform/dataset/money.h"
#include "platform/tree/node_store.h"

#include <QString>

// A copy of one invoice line as the tree node carries it. Texts: NULL reads
// as empty; money: NULL reads as 0.
struct TSeikyuTreeData {
    QString R_S_SUB_ID;
    QString R_S_LINK_ID;
    QString R_P_S_LINK_ID;
    QString R_KUBUN_FLG;
    QString R_KOMOKU_NO;
    QString R_KOMOKU_NAME;
    QString R_SHIYO;
    QString R_TANI;
    QString R_TEKIYO;
    Money R_TEIKA;
    Money R_NEBIKI_RITSU;
    Money R_S_SU;
    Money R_S_TANKA;
    Money R_S_KEI;
    Money R_S_SYOKEI;
    Money R_KEIHI_RITSU;
    Money R_KEIHI_RIEKI_RITSU;
    QString R_TENKI_KUBUN;
    QString R_HIDE_CHILD_FLG;
    Money R_KEIHI_MARUME;
    QString R_KEIHI_HASU_SYORI;
    QString R_TAX_FLG;
    QString R_ROUMUHI_FLG;
    int32_t R_TANKA_MARUME = 0;
};
using PSeikyuTreeData = TSeikyuTreeData *;

// The invoice line tree: nodes keyed by the line id (S_SUB_ID).
using TSeikyuTree = tree::Tree<TSeikyuTreeData>;

class ISeikyuEditor {
public:
    virtual ~ISeikyuEditor() = default;

    // The line tree; its FocusedNode is the node of the current line.
    virtual TSeikyuTree &VST() = 0;
    // True while the editor's own operations create lines and nodes together.
    virtual bool ON_INSERT_FLG() const = 0;

    // Records one undo point.
    virtual void A_SV_POINT() = 0;
    // Enables the editor's actions for the current line.
    virtual void A_ACTION_CONTROL() = 0;
    // Repaints the grid after the page-break rows changed.
    virtual void PageRowsChanged() = 0;
    // After a new line was inserted: when the editor is the active window,
    // its grids select their first column and take the focus.
    virtual void FocusGridsAfterInsert() = 0;
};

// The open invoice editor, or null.
extern ISeikyuEditor *F_seikyu_sub;
