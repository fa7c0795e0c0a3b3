#pragma once
// The materials master window (TF_buzai, "部材"): the material-category tree
// beside the list of the focused category's materials (with or without its
// subcategories), narrowed by the code, category, item and specification
// boxes; materials are dragged onto a category to move them.

#include "masters/b_kubun_commands.h"
#include "masters/b_kubun_tree.h"
#include "masters/buzai_tanka.h"
#include "masters/master_window.h"

#include <functional>
#include <optional>

class QLineEdit;
class QMimeData;

namespace tree {
class NodeTreeView;
}

namespace masters {

class TF_buzai : public TMasterWindow {
    Q_OBJECT
public:
    explicit TF_buzai(QWidget *owner);
    ~TF_buzai() override;

    BKubunTree *KubunTree = nullptr;  // the category tree
    tree::NodeTreeView *VST = nullptr;  // its view
    QLineEdit *E_BUZAI_CD = nullptr;
    QComboBox *E_B_KUBUN_NAME = nullptr;
    QComboBox *E_KOMOKU_NAME = nullptr;
    QComboBox *E_SHIYO = nullptr;
    QMenu *PM_VST = nullptr;   // the tree's pop-up menu (the 分類 items)
    QMenu *PM_EDIT = nullptr;  // the grid's pop-up menu
    QAction *A_KUBUN_INSERT = nullptr;
    QAction *A_KUBUN_LOAD = nullptr;
    QAction *A_FULLEXPAND = nullptr;
    QAction *A_FULLCOLLAPSE = nullptr;
    QAction *A_INS_COPY = nullptr;
    QAction *A_NODE_LOCATE = nullptr;
    QAction *A_TANKA_CHANGE = nullptr;

    // Keep the current material across the next query.
    bool ON_NODE_LOCATE_FLG = false;

    // The bulk unit prices of the selected materials: shows the dialog and
    // applies it; nullopt when the user cancelled, else whether the update
    // succeeded. Runs the window's own dialog unless replaced.
    using TankaChanger = std::function<std::optional<bool>(TF_buzai &, const QStringList &ids)>;
    TankaChanger TankaChange;
    // The bulk-price dialog: made with the window, so its values last while
    // the window is open, and kept in the registry when it closes.
    TF_buzai_tanka *F_buzai_tanka = nullptr;
    BKubunCommands *KubunCommands = nullptr;  // the other category commands

    // The material statement of the focused node and the four boxes.
    SearchStatement BuzaiStatement() const;
    // Moves the selected materials into the category of node `target`.
    void DropOnNode(tree::NodeId target);
    void A_CLEARExecute();
    // A new material copied from the current one, in its category.
    void A_INS_COPYExecute();
    // Focuses the current material's category, keeping the material current.
    void A_NODE_LOCATEExecute();
    void A_TANKA_CHANGEExecute();
    // A new category under the focused node / a new name for the focused one;
    // after a save the tree is rebuilt with the saved category focused.
    void A_KUBUN_INSERTExecute();
    void A_KUBUN_LOADExecute();
    // The drag data of the selected materials (their ids), or null without a
    // selection.
    QMimeData *DragData() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void RowStates(int rows) override;
    void FillImportRequest(ImportRequest &request) const override;

private:
    void startDrag();
    void buildMaterialActions();
    void buildCategoryMenus();
    void nodeStates();
    // The window is the one the user works in (the active child of the main
    // window, or the active window when shown on its own).
    bool windowActive() const;
    // The query after a new focused category; keeps the current material
    // when ON_NODE_LOCATE_FLG is set.
    void followTree();
    void leaveHistoryBox(QComboBox *box);
    QPoint dragFrom_;
    bool dragArmed_ = false;
};

extern TF_buzai *F_buzai;

// The main window's opener of TF_buzai (A_M_BUZAI).
void RegisterMaterialWindow();

}  // namespace masters
