#pragma once
// The material-category tree, shared by the materials master window and the
// editors' materials list: the node store built from CDS_B_KUBUN_LIST, the
// tree view (root "<すべて>"), the category condition of the focused node for
// a material query, the drop of materials onto a category, and the new /
// rename commands through the category editor.
//
// A window creates one BKubunTree, puts `VST` into its layout, connects
// VST's FocusChanged (the delayed report of a new focused node) and Rebuilt
// (after every build) to its own query and action states, and sets
// MaterialsMoved when the tree should accept materials dragged from its grid.

#include "platform/tree/node_store.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class QMimeData;
class QWidget;

namespace tree {
class NodeTreeView;
}

namespace masters {

// One node of the category tree.
struct T_F_BUZAI_VST {
    QString R_B_KUBUN_ID;
    QString R_B_LINK_ID;
    int R_NODE_LEVEL = 0;
    QString R_B_KUBUN_CD;
    QString R_B_KUBUN_NAME;
};
using T_F_BUZAI_LIST_VST = T_F_BUZAI_VST;

// The id of the root row ("<すべて>", all materials).
inline const QString kRootBKubunId = QStringLiteral("0000000000");

// The category condition of a material query: `join` goes after its FROM
// tables (the subtree of the focused category), `where` after the WHERE
// clause ("AND ... "), and `params` are bound with the statement.
struct CategoryClause {
    QString join;  // put after the FROM tables, before WHERE
    QString where;
    QVariantMap params;
};

class BKubunTree : public QObject {
    Q_OBJECT
public:
    // Creates the tree view as a child of `parent` (the owner lays it out).
    explicit BKubunTree(QWidget *parent);

    tree::Tree<T_F_BUZAI_VST> Nodes;
    tree::NodeTreeView *VST = nullptr;

    // Rebuilds the tree from the category rows (A_MAKE_VST), focusing the
    // category `id`, else the root; emits Rebuilt.
    void Build(const QString &id);
    // Rebuilds keeping the focused category.
    void Rebuild();

    // The focused node's category id; empty when no node has the focus.
    QString FocusedId() const;
    // A category other than the root has the focus.
    bool CategoryFocused() const;
    // The category a new material goes into: the focused one, empty for the
    // root or no focus.
    QString NewMaterialCategory() const;

    // The condition on `column` (a material's B_KUBUN_ID) for the focused
    // node: none for the root, the node and its subtree in the tree when
    // SUB_FOLDER_UNION_FLG is not "False", else the category alone. The ids
    // are bound.
    CategoryClause FocusedClause(const QString &column) const;

    // Moves the materials `ids` into the category of node `target` (one
    // update per material, an error message per failure, the others go on),
    // then calls MaterialsMoved. False when nothing was tried.
    bool MoveMaterials(const QStringList &ids, tree::NodeId target);
    // Set to accept drops of materials on a node; runs after a move (the
    // owner re-reads its list).
    std::function<void()> MaterialsMoved;

    // The drag data of material ids, and the ids back from it.
    static QString MaterialsMime();
    static QMimeData *MaterialsData(const QStringList &ids);
    static QStringList MaterialIds(const QMimeData *data);

    // A new category under the focused node / a new name for the focused
    // category (not the root), through the category editor. After a save the
    // tree is rebuilt on the saved category, which is centred, and the focus
    // change is reported at once. Return the editor's COMMIT_FLG.
    bool NewCategory();
    bool RenameFocused();

    void FullExpand();
    void FullCollapse();

signals:
    // After every build (the focused node may have changed).
    void Rebuilt();

private:
    void saved(const QString &id);
    QWidget *owner_;
};

}  // namespace masters
