#pragma once
// The folder tree at the left of the estimate, invoice and project lists:
// one component for the three folder tables, told apart by a FolderKind. It
// narrows the list to the focused folder (with or without its sub-folders),
// files list rows dropped on a folder, and creates, renames, deletes,
// reorders and re-parents folders. Deleting and re-parenting a folder take
// its whole subtree in one transaction; reordering swaps the codes of two
// siblings in one transaction, so the order survives a rebuild.

#include "data/modules/dm_db_m.h"
#include "lists/list_contracts.h"
#include "platform/tree/link_build.h"
#include "platform/tree/node_store.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class TDM_db_lookup;
namespace ds {
class ClientDataSet;
}
namespace tree {
class NodeTreeView;
}

namespace lists {

class TFolderDialog;

// The record of one node: the folder row as read.
struct FolderNode {
    QString id;
    QString link;
    int level = 0;
    QString code;
    QString name;
    int icon = 0;
};
using FolderStore = tree::Tree<FolderNode>;

// What differs between the folder trees of the three document kinds.
struct FolderKind {
    QString letter;                         // "M", "S", "K"
    const TDM_db_m::NodeTable *nodes;       // the folder table and its columns
    QString documentFolderColumn;           // M_FOLDER_ID of T_MITSUMORI (alias M in the list)
    // Files one document in a folder (MITSUMORI_M_FOLDER_UPDATE ...).
    bool (TDM_db_m::*fileDocument)(const QString &documentId, const QString &folderId);
    // The folder lookup data refreshed after a change (CDS_T_M_FOLDER ...).
    ds::ClientDataSet *TDM_db_lookup::*lookup;
    // Counts the locked documents filed directly in :FOLDER_ID; empty when
    // the kind checks its locks otherwise (projects: DeleteCheck).
    QString lockCountSql;
    QString deleteQuestion;
    std::function<std::unique_ptr<TFolderDialog>(QWidget *owner)> makeDialog;
};
const FolderKind &MitsumoriFolders();
const FolderKind &SeikyuFolders();
const FolderKind &KojiFolders();

// Every folder row in build order (level, parent link, code).
std::vector<tree::LinkRow<FolderNode>> ReadFolderRows(fb::Connection &c, const FolderKind &kind);

// The list's condition for a folder: empty for none or the root; otherwise
// the folder alone or with every folder below it, the id bound.
// `alias` is the documents' table alias in the list statement.
Clause FolderClauseFor(const FolderKind &kind, const FolderNode *focused, bool withSubFolders,
                       const QString &alias = QStringLiteral("M"));

// Messages.
inline const QString kFolderErrorText = QStringLiteral("エラーが発生しました。");
inline const QString kFolderDeleteErrorText = QStringLiteral("削除エラーが発生しました。");
inline const QString kFolderRegisterErrorText = QStringLiteral("登録エラーが発生しました。");
inline const QString kRootNotAFolderText = QStringLiteral("<すべて> は選択できません。フォルダを選択してください。");
inline const QString kFolderLockedText = QStringLiteral(" フォルダにロックされたデータがあるため削除できません。");
// The mime type of a folder dragged inside its tree: the folder id.
inline const QString kFolderMime = QStringLiteral("application/x-qv-folder-id");

class TFolderTree : public QWidget, public IFolderPane {
    Q_OBJECT
public:
    // `registryKey`: the list window's key ("F_mitsumori"), under which
    // "FOLDER", "VST_WIDTH" and the last focused folder are kept.
    TFolderTree(const FolderKind &kind, const QString &registryKey, QWidget *parent = nullptr);
    ~TFolderTree() override;

    const FolderKind &Kind() const { return kind_; }

    // ---- IFolderPane ----
    QWidget *Widget() override { return this; }
    // The first build focuses the folder stored in the registry; later ones
    // keep the focused folder.
    void Build() override;
    Clause FolderClause() const override;
    QString FocusedFolderId() const override;

    // Rebuilds from the table and focuses `focusId` (the root when it is
    // gone), collapsing all but its ancestors.
    void A_MAKE_VSTExecute(const QString &focusId);

    // ---- Folder operations (each reports its own failure) ----
    void A_FOLDERExecute();  // show or hide the tree
    bool A_FOLDER_INSERTExecute();
    bool A_FOLDER_LOADExecute();
    bool A_FOLDER_DELETEExecute();
    bool MoveFolder(bool up);  // A_UP / A_DOWN
    // A folder dropped on another: refused onto itself, its subtree, or
    // when it is the root.
    bool CanDropFolder(tree::NodeId dragged, tree::NodeId target) const;
    bool DropFolder(tree::NodeId dragged, tree::NodeId target);
    // List rows dropped on a folder: each filed there, then Changed.
    void FileDocuments(const QStringList &documentIds, tree::NodeId target);

    // Writes "FOLDER", "VST_WIDTH" and the focused folder (also done when
    // the tree is destroyed).
    void SaveState();

    // Checks a folder delete may run, given the ids of the folder's subtree
    // (descendants first, the folder last); false stops the delete. The
    // project list sets its own check of the projects' locked documents.
    std::function<bool(const QStringList &folderIds)> DeleteCheck;
    // The setting SUB_FOLDER_UNION_FLG: anything but "False" lists the
    // sub-folders' documents too. Read at each query.
    std::function<QString()> SubFolderSetting;
    // The documents' table alias in the list statement ("K" in the project list).
    QString DocumentAlias = QStringLiteral("M");

    FolderStore &Store() { return store_; }
    tree::NodeTreeView *VST = nullptr;
    QAction *A_FOLDER = nullptr;
    QAction *A_FOLDER_INSERT = nullptr;
    QAction *A_FOLDER_LOAD = nullptr;
    QAction *A_FOLDER_DELETE = nullptr;
    QAction *A_UP = nullptr;
    QAction *A_DOWN = nullptr;
    QAction *A_FULLEXPAND = nullptr;
    QAction *A_FULLCOLLAPSE = nullptr;
    // "フォルダ": drops down PM_FOLDER (a toolbar button of the list window).
    QAction *A_FOLDER_POPUP = nullptr;
    QMenu *PM_VST = nullptr;
    QMenu *PM_FOLDER = nullptr;

    QSize sizeHint() const override;

private:
    const FolderNode *focusedNode() const;
    QStringList subtreeIds(tree::NodeId n) const;  // descendants first, n last
    bool lockedCheck(const QStringList &ids);
    void updateActions();
    void refreshLookup();
    bool runDialog(bool isNew);
    void startDrag();
    bool eventFilter(QObject *watched, QEvent *event) override;

    const FolderKind &kind_;
    QString registryKey_;
    FolderStore store_;
    bool built_ = false;
    int width_ = 154;
    QPoint pressPos_;
    bool pressed_ = false;
};

}  // namespace lists
