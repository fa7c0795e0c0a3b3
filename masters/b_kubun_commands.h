#pragma once
// The commands that change the material-category tree, shared by every
// window that shows a BKubunTree: new and rename (through the category
// editor), delete with contents, move up and down among the siblings,
// re-parent by dragging a node onto another, copy and paste of a category
// with its subtree and materials, import of categories from a CSV file, and
// the category search dialog TF_serch_buzai.
//
// Every change is written to the database at once, each in one transaction,
// and the tree is then rebuilt from the database, also after a failure, so
// that it always shows what is stored. The window creates one BKubunCommands
// for its tree, puts the actions into its menus with AddTo, and keeps its own
// query following the tree's focus report.

#include "platform/tree/node_store.h"

#include <QDialog>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>

class QAction;
class QLineEdit;
class QMenu;
class QMimeData;
class QPushButton;

namespace masters {

class BKubunTree;
class TF_serch_buzai;

// What the import window is told when it imports categories: `CALL` names the
// target, the others place the imported categories under the focused node
// (its link and level + 1); with no focused node INS_B_KUBUN_ID is empty and
// the placement is left to the import window.
struct BKubunImport {
    QString CALL;
    QString INS_P_B_LINK_ID;
    int INS_NODE_LEVEL = 1;
    QString INS_B_KUBUN_ID;
};

class BKubunCommands : public QObject {
    Q_OBJECT
public:
    // The groups of actions a window may put into a menu.
    enum Item {
        NewRename = 0x01,  // 新規, 編集
        Delete = 0x02,     // 削除
        CopyPaste = 0x04,  // コピー, コピーした分類を追加
        Import = 0x08,     // インポート
        Move = 0x10,       // 上へ移動, 下へ移動
        Search = 0x20,     // 検索
        Expand = 0x40,     // ツリーをすべて展開, ツリーを折りたたむ
        All = 0x7f,
    };

    // The actions belong to `owner` (their keys work in it); the search
    // dialog is created with them and lives as long as they do.
    BKubunCommands(BKubunTree &tree, QWidget *owner);
    ~BKubunCommands() override;

    QAction *A_KUBUN_INSERT = nullptr;
    QAction *A_KUBUN_LOAD = nullptr;
    QAction *A_KUBUN_DELETE = nullptr;
    QAction *A_NODE_COPY = nullptr;
    QAction *A_NODE_COPY_INSERT = nullptr;
    QAction *A_IMPORT_B_KUBUN = nullptr;
    QAction *A_UP = nullptr;
    QAction *A_DOWN = nullptr;
    QAction *A_B_KUBUN_SERCH = nullptr;
    QAction *A_FULLEXPAND = nullptr;
    QAction *A_FULLCOLLAPSE = nullptr;

    TF_serch_buzai *F_serch_buzai = nullptr;

    // The category remembered by A_NODE_COPY; kept until the owner goes, so
    // that it can be pasted several times.
    QString COPY_B_KUBUN_ID;

    // Puts the actions of `items` into `menu` in the menu order of the
    // category menu, groups parted by separators. With `after` (an action
    // already in the menu, such as the window's own 編集) they go right
    // after it, else at the end.
    void AddTo(QMenu *menu, int items = All, QAction *after = nullptr);
    // Enables the actions for the focused node (done at every focus change
    // and every build of the tree).
    void UpdateStates();

    void A_KUBUN_DELETEExecute();
    void A_NODE_COPYExecute();
    void A_NODE_COPY_INSERTExecute();
    void A_IMPORT_B_KUBUNExecute();
    void A_UPExecute();
    void A_DOWNExecute();
    void A_B_KUBUN_SERCHExecute();

    // Re-parenting by dragging: may category node `dragged` be dropped on
    // `target` (not the root, not onto itself or its own subtree)?
    bool CanMoveCategory(tree::NodeId dragged, tree::NodeId target) const;
    // Makes the category `id` with its subtree a child of node `target`.
    // False when refused or failed (the failure is reported).
    bool MoveCategory(const QString &id, tree::NodeId target);
    // The drag data of a category, and the id back from it.
    static QString CategoryMime();
    static QMimeData *CategoryData(const QString &id);
    static QString CategoryId(const QMimeData *data);

    // The CSV import window: (owner, request) → OK_FLG. An empty opener
    // takes it away; A_IMPORT_B_KUBUN is enabled only while one is set.
    using ImportOpener = std::function<bool(QWidget *owner, const BKubunImport &request)>;
    static void RegisterImport(ImportOpener opener);
    static bool HasImport();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void moveAmongSiblings(bool up);
    // Rebuilds the tree from the database, focusing `id` (else the root),
    // keeping the branches that were open, centring the focused node and
    // reporting the focus at once.
    void rebuild(const QString &id);

    BKubunTree &tree_;
    QWidget *owner_;
    // The tree's viewport whose mouse events start a category drag; cleared
    // when the tree goes (its child widgets still send events while the
    // window is taken down).
    QPointer<QWidget> viewport_;
    tree::NodeId dragNode_ = tree::NoNode;
    QPoint dragFrom_;
};

// The category search dialog ("分類検索"): finds the next category whose name
// contains the text, in tree order, collapsed branches included.
class TF_serch_buzai : public QDialog {
    Q_OBJECT
public:
    TF_serch_buzai(BKubunTree &tree, QWidget *owner);

    QLineEdit *E_NAME = nullptr;
    QPushButton *B_SERCH = nullptr;
    QPushButton *B_NEXT = nullptr;
    QPushButton *B_CLOSE = nullptr;

    // 先頭から検索 / 次を検索: true when a category was found and focused.
    bool B_SERCHClick();
    bool B_NEXTClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool findFrom(tree::NodeId start, const QString &notFound);
    BKubunTree &tree_;
};

}  // namespace masters
