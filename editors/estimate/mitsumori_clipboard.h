#pragma once
// The estimate editor's clipboard and row-copy commands on one window:
// "クリップボードへ行をコピー" and "クリップボードから貼り付け" (the system
// clipboard, Unicode text), "複写" (F8) and the copy from the line above on
// Enter, the copy from lines further up on the Up and Down keys while a cell
// is being edited, "行のクリア" and "行の追加". The document does the work
// (editors/document/clipboard_rows.h); this class reads the window's
// selection, focus and settings and refreshes the tree and grids.

#include <QObject>
#include <QString>

#include <vector>

#include "data/rules/estimate/mitsumori_editor.h"

class TF_mitsumori_sub;
namespace grid {
class TMultiTitleJvDBGrid;
}

namespace mitsumori {

class TMitsumoriClipboard : public QObject {
    Q_OBJECT
public:
    // Made by the window after its grids: connects the actions and watches
    // the grids' keys ahead of the grid handling.
    explicit TMitsumoriClipboard(TF_mitsumori_sub &w);

    void A_CLIPBRD_COPYExecute();
    void A_CLIPBRD_PASTEExecute();
    void A_COPYExecute();
    void A_COPY_SUBExecute();
    // The Up (+1) and Down (-1) copy while a cell is being edited.
    void COPY_SUB(int step);
    void A_CLEARExecute();
    void A_APPENDExecute();
    // APPEND_SUB: also what Tab and Enter on the last line run.
    bool APPEND_SUB();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::vector<PVirtualNode> selectedNodes() const;
    grid::TMultiTitleJvDBGrid *focusedGrid() const;
    bool editableColumn(grid::TMultiTitleJvDBGrid *g) const;
    void showCopied(grid::TMultiTitleJvDBGrid *g);
    void treeChanged();

    TF_mitsumori_sub &w_;
};

}  // namespace mitsumori
