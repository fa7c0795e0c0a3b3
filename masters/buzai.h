#pragma once
// The materials master window (TF_buzai, "部材"): the material-category tree
// beside the list of the focused category's materials (with or without its
// subcategories), narrowed by the code, category, item and specification
// boxes; materials are dragged onto a category to move them.

#include "masters/b_kubun_commands.h"
#include "masters/b_kubun_tree.h"
#include "masters/master_window.h"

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
    QMenu *PM_VST = nullptr;  // the tree's pop-up menu (the 分類 items)
    QAction *A_KUBUN_INSERT = nullptr;
    QAction *A_KUBUN_LOAD = nullptr;
    BKubunCommands *KubunCommands = nullptr;  // the other category commands

    // The material statement of the focused node and the four boxes.
    SearchStatement BuzaiStatement() const;
    // Moves the selected materials into the category of node `target`.
    void DropOnNode(tree::NodeId target);
    void A_CLEARExecute();
    // A new category under the focused node / a new name for the focused one;
    // after a save the tree is rebuilt with the saved category focused.
    void A_KUBUN_INSERTExecute();
    void A_KUBUN_LOADExecute();
    // The drag data of the selected materials (their ids), or null without a
    // selection.
    QMimeData *DragData() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startDrag();
    void buildCategoryMenus();
    void nodeStates();
    QPoint dragFrom_;
    bool dragArmed_ = false;
};

extern TF_buzai *F_buzai;

// The main window's opener of TF_buzai (A_M_BUZAI).
void RegisterMaterialWindow();

}  // namespace masters
