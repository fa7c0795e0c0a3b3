/*
 * Gives a category tree its commands: actions, shortcuts, menu groups, dragging one category onto
 * another, and a name search. An action or drop takes the focused or dragged node, has the
 * database module (or copySubtree here) do the change in one transaction, reports a failure and
 * then goes through rebuild, which reads the tree again and reopens its branches. UpdateStates
 * enables the actions from the focus, the remembered copy source and the registered import. The
 * search dialog changes no data; it only moves the tree's focus, which is also where its next
 * search continues from.
 */
#include "masters/b_kubun_commands.h"

#include "app/common/main_helpers.h"
#include "app/frame/main_frame.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "data/routines/routine_sql.h"
#include "masters/b_kubun_tree.h"
#include "masters/colours.h"
#include "platform/tree/tree_view.h"
#include "platform/ui/message_box.h"
#include "platform/prompt/wait_cursor.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

namespace masters {

namespace {

// One opener is shared by all BKubunCommands objects. As a function-local static it is built on
// first use, so it can be registered from any start-up code whatever the initialisation order.
BKubunCommands::ImportOpener &importOpener()
{
    static BKubunCommands::ImportOpener opener;
    return opener;
}

const QString kCopyCall = QStringLiteral("部材の分類");
const QString kNotFoundText = QStringLiteral("フォルダが見つかりませんでした。");
const QString kCategoryNoun = QStringLiteral("分類");

// The text columns of a material after its key and category, then its number
// columns; a copy takes every one of them.
const char *const kTextColumns[] = {"BUZAI_CD", "KOMOKU_NAME",   "SHIYO",      "TANI",
                                    "TEKIYO",   "HATTYUSAKI_ID", "SYUKEI_NAME"};
// Each name here and in kTextColumns goes into the SELECT, the INSERT and the binding alike, so
// one entry is enough to have a column copied. The list decides the treatment: an empty text
// becomes NULL, a number is rounded.
const char *const kNumberColumns[] = {"M_SU",    "Y_SU",    "TEIKA", "NEBIKI_RITSU", "SHIKIRI_RITSU",
                                      "M_TANKA", "Y_TANKA", "M_KEI", "Y_KEI"};

// One material row held between reading and inserting. The lists run parallel to kTextColumns and
// kNumberColumns, so position i in a list belongs to name i; a NULL number is kept as an invalid
// QVariant.
struct Material {
    QVariantList texts;
    QVariantList numbers;
};

// Copies category SOURCE with its whole subtree and the materials of every
// category in it under TARGET, in one transaction (112): new ids, new links,
// codes equal to the new ids, levels shifted to the new place; materials with
// new ids and everything else as stored (numbers to four decimals). The
// subtree is read from the database inside the transaction. Any failure
// leaves nothing of the copy. Returns the copy's id, empty on failure.
QString copySubtree(TDM_db_m &dm, const QString &SOURCE, const QString &TARGET, bool &gone)
{
    using namespace routine_sql;
    // The caller reads this only when the returned id is empty: true means that the source, the
    // target or a category of the subtree was not found, false means some other failure.
    gone = false;
    QString copyId;
    // Sets the flag and hands back the exception for the caller to throw. The throw abandons the
    // routine, while the flag outlives it and tells the cause.
    auto isGone = [&gone] {
        gone = true;
        return std::runtime_error("the category is gone");
    };
    const bool ok = dm.RunRoutine(112, [&](fb::Connection &c) {
        fb::Statement head(c, QStringLiteral("SELECT B_LINK_ID, NODE_LEVEL, P_B_LINK_ID, B_KUBUN_NAME "
                                             "FROM T_B_KUBUN WHERE B_KUBUN_ID = :ID"));
        // This statement serves twice: here for the target, later for each category of the
        // subtree. It is closed after each read so that it can be opened again with another id.
        head.set(QStringLiteral("ID"), TARGET);
        head.open();
        if (!head.fetch())
            throw isGone();
        const QString targetLink = head.isNull(0) ? QString() : head.asString(0);
        // A target without a level counts as level 0, so the copied category then gets level 1.
        const int targetLevel = head.isNull(1) ? 0 : head.asInt(1);
        head.close();

        const std::vector<TDM_db_m::NodeRow> rows = dm.NODE_SUBTREE(c, TDM_db_m::B_KUBUN_NODES, SOURCE);
        if (rows.empty())
            throw isGone();
        // Tests against the rows just read in this transaction. The paste command makes the same
        // test on the displayed tree, which may be older than the database.
        for (const TDM_db_m::NodeRow &r : rows)
            if (r.id == TARGET)
                throw std::runtime_error("コピー元フォルダとその子フォルダには追加できません。");

        // B_KUBUN_ID is named twice in the values, so the one bound id also becomes the code.
        fb::Statement insertKubun(c, QStringLiteral("INSERT INTO T_B_KUBUN (B_KUBUN_ID, B_LINK_ID, P_B_LINK_ID, "
                                                    "NODE_LEVEL, B_KUBUN_CD, B_KUBUN_NAME) VALUES (:B_KUBUN_ID, "
                                                    ":B_LINK_ID, :P_B_LINK_ID, :NODE_LEVEL, :B_KUBUN_ID, :NAME)"));
        QStringList texts, numbers;
        for (const char *t : kTextColumns)
            texts << QLatin1String(t);
        for (const char *n : kNumberColumns)
            numbers << QLatin1String(n);
        // Texts first, then numbers: the read loop relies on this order, with result columns 0 to
        // 6 being the seven texts and 7 to 15 the nine numbers.
        const QStringList all = texts + numbers;
        // Only the constant column names are put into the text of the statement; the category id
        // is bound. Sorting by BUZAI_ID makes the copies go in in the order of the originals.
        fb::Statement readMaterials(c, QStringLiteral("SELECT %1 FROM T_BUZAI WHERE B_KUBUN_ID = :ID ORDER BY BUZAI_ID")
                                           .arg(all.join(QStringLiteral(", "))));
        QStringList params;
        for (const QString &col : all)
            params << u':' + col;
        fb::Statement insertMaterial(c, QStringLiteral("INSERT INTO T_BUZAI (BUZAI_ID, B_KUBUN_ID, %1) "
                                                       "VALUES (:BUZAI_ID, :B_KUBUN_ID, %2)")
                                            .arg(all.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))));

        // Old link → link of its copy; the copied category goes under the target.
        QHash<QString, QString> newLinks;
        // A category must come after its parent in these rows, because its new parent link is
        // looked up in newLinks, which the parent's own turn fills.
        for (const TDM_db_m::NodeRow &r : rows) {
            head.set(QStringLiteral("ID"), r.id);
            head.open();
            if (!head.fetch())
                throw isGone();
            const QString parentLink = head.isNull(2) ? QString() : head.asString(2);
            const QString name = head.isNull(3) ? QString() : head.asString(3);
            head.close();

            const QString id = newId(c, "STR_GET_B_KUBUN_ID");
            const QString link = newId(c, "STR_GET_B_LINK_ID");
            // Depth 0 is the copied category itself; its new id is what the function returns.
            if (r.depth == 0)
                copyId = id;
            newLinks.insert(r.link, link);
            insertKubun.set(QStringLiteral("B_KUBUN_ID"), id);
            insertKubun.set(QStringLiteral("B_LINK_ID"), link);
            // Example: the source has link 5 and a child whose parent link is 5. If the source's
            // copy gets link 21, newLinks maps 5 to 21 and the child's copy is stored under 21.
            // The top copy takes the target's link instead.
            insertKubun.set(QStringLiteral("P_B_LINK_ID"), r.depth == 0 ? targetLink : newLinks.value(parentLink));
            // Example: under a target of level 2 the copied category gets 2 + 1 + 0 = 3 and its
            // direct children 2 + 1 + 1 = 4, whatever levels the originals had.
            insertKubun.set(QStringLiteral("NODE_LEVEL"), targetLevel + 1 + r.depth);
            insertKubun.set(QStringLiteral("NAME"), name);
            insertKubun.execute();

            // Read the materials first, then insert: the new rows land in the
            // same table.
            std::vector<Material> materials;
            readMaterials.set(QStringLiteral("ID"), r.id);
            readMaterials.open();
            while (readMaterials.fetch()) {
                Material m;
                int i = 0;
                for (; i < texts.size(); ++i) {
                    const QString v = readMaterials.isNull(i) ? QString() : readMaterials.asString(i);
                    m.texts << idOrNull(v);  // an empty text is stored as NULL
                }
                // The column index i runs on from the texts, while k only counts the numbers.
                for (int k = 0; k < numbers.size(); ++k, ++i) {
                    // NULL stays NULL; asking for a double here would lose the difference between
                    // no value and zero.
                    if (readMaterials.isNull(i))
                        m.numbers << QVariant();
                    else
                        m.numbers << std::round(readMaterials.asDouble(i) * 10000.0) / 10000.0;
                }
                materials.push_back(std::move(m));
            }
            readMaterials.close();
            for (const Material &m : materials) {
                // The id is drawn on the routine's own connection, one for each material.
                insertMaterial.set(QStringLiteral("BUZAI_ID"), newId(c, "STR_GET_BUZAI_ID"));
                insertMaterial.set(QStringLiteral("B_KUBUN_ID"), id);
                for (int i = 0; i < texts.size(); ++i)
                    insertMaterial.set(texts[i], m.texts[i]);
                for (int i = 0; i < numbers.size(); ++i)
                    insertMaterial.set(numbers[i], m.numbers[i]);
                insertMaterial.execute();
            }
        }
    });
    // copyId is set early in the loop, so after a later failure it names a category that was not
    // kept; the result of the routine decides whether it is returned.
    return ok ? copyId : QString();
}

}  // namespace

// ---------------------------------------------------------------------------

BKubunCommands::BKubunCommands(BKubunTree &tree, QWidget *owner) : QObject(owner), tree_(tree), owner_(owner)
{
    // For actions that run a method of this class. The action belongs to the owner widget, but the
    // connection has this object as its context and so ends with it. An empty hint leaves the tool
    // tip and status tip untouched.
    auto make = [this](const char *name, const QString &caption, const QString &hint, void (BKubunCommands::*run)()) {
        auto *a = new QAction(caption, owner_);
        a->setObjectName(QLatin1String(name));
        if (!hint.isEmpty()) {
            a->setToolTip(hint);
            a->setStatusTip(hint);
        }
        connect(a, &QAction::triggered, this, [this, run] { (this->*run)(); });
        return a;
    };
    // The actions built without make call methods of the tree, which a BKubunCommands method
    // pointer cannot name.
    A_KUBUN_INSERT = new QAction(QStringLiteral("新規"), owner_);
    A_KUBUN_INSERT->setObjectName(QStringLiteral("A_KUBUN_INSERT"));
    A_KUBUN_INSERT->setStatusTip(QStringLiteral("分類を新規作成します。"));
    connect(A_KUBUN_INSERT, &QAction::triggered, this, [this] { tree_.NewCategory(); });
    A_KUBUN_LOAD = new QAction(QStringLiteral("編集"), owner_);
    A_KUBUN_LOAD->setObjectName(QStringLiteral("A_KUBUN_LOAD"));
    A_KUBUN_LOAD->setStatusTip(QStringLiteral("分類を編集します。"));
    connect(A_KUBUN_LOAD, &QAction::triggered, this, [this] { tree_.RenameFocused(); });
    A_KUBUN_DELETE = make("A_KUBUN_DELETE", QStringLiteral("削除"), QStringLiteral("分類を削除します。"),
                          &BKubunCommands::A_KUBUN_DELETEExecute);
    A_NODE_COPY = make("A_NODE_COPY", QStringLiteral("コピー"), QStringLiteral("選択している分類をコピーします。"),
                       &BKubunCommands::A_NODE_COPYExecute);
    A_NODE_COPY_INSERT = make("A_NODE_COPY_INSERT", QStringLiteral("コピーした分類を追加"), {},
                              &BKubunCommands::A_NODE_COPY_INSERTExecute);
    A_IMPORT_B_KUBUN =
        make("A_IMPORT_B_KUBUN", QStringLiteral("インポート"),
             QStringLiteral("CSVファイルからデータをインポートします。"), &BKubunCommands::A_IMPORT_B_KUBUNExecute);
    A_UP = make("A_UP", QStringLiteral("上へ移動"), {}, &BKubunCommands::A_UPExecute);
    A_DOWN = make("A_DOWN", QStringLiteral("下へ移動"), {}, &BKubunCommands::A_DOWNExecute);
    A_B_KUBUN_SERCH = make("A_B_KUBUN_SERCH", QStringLiteral("検索"), {}, &BKubunCommands::A_B_KUBUN_SERCHExecute);
    A_FULLEXPAND = new QAction(QStringLiteral("ツリーをすべて展開"), owner_);
    A_FULLEXPAND->setObjectName(QStringLiteral("A_FULLEXPAND"));
    connect(A_FULLEXPAND, &QAction::triggered, &tree_, &BKubunTree::FullExpand);
    A_FULLCOLLAPSE = new QAction(QStringLiteral("ツリーを折りたたむ"), owner_);
    A_FULLCOLLAPSE->setObjectName(QStringLiteral("A_FULLCOLLAPSE"));
    connect(A_FULLCOLLAPSE, &QAction::triggered, &tree_, &BKubunTree::FullCollapse);

    // The keys work anywhere in the owner, menus or not.
    const std::pair<QAction *, QKeySequence> keys[] = {
        {A_UP, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Up)},
        {A_DOWN, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Down)},
        {A_B_KUBUN_SERCH, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)}};
    for (const auto &[a, key] : keys) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // With WidgetWithChildrenShortcut a key works only within a widget the action was added
        // to, so being in a menu alone would not be enough.
        owner_->addAction(a);
    }
    A_NODE_COPY_INSERT->setEnabled(false);  // until a category was copied

    // One dialog is kept for the life of the owner, so the last search text is still there when it
    // opens again.
    F_serch_buzai = new TF_serch_buzai(tree_, owner_);

    // Categories are dragged onto categories; anything else (materials from
    // the owner's grid) goes on to the tree's own drop handling.
    tree::NodeTreeView *v = tree_.VST;
    // The handlers present now are kept and called for other data. An owner must therefore set its
    // own before creating this object; assigning them afterwards would replace the category
    // handling below.
    auto canDrop = v->CanDrop;
    auto dropped = v->Dropped;
    v->CanDrop = [this, canDrop](const QMimeData *m, tree::NodeId n) {
        if (m && m->hasFormat(CategoryMime()))
            return CanMoveCategory(tree_.Nodes.Find(CategoryId(m)), n);
        return canDrop ? canDrop(m, n) : false;
    };
    v->Dropped = [this, dropped](const QMimeData *m, tree::NodeId n) {
        if (m && m->hasFormat(CategoryMime())) {
            MoveCategory(CategoryId(m), n);
            return;
        }
        if (dropped)
            dropped(m, n);
    };
    viewport_ = v->viewport();
    // Mouse events of an item view arrive at its viewport, so the filter goes there and not on the
    // view.
    viewport_->installEventFilter(this);
    // eventFilter compares against viewport_, so it is cleared once the tree is gone.
    connect(&tree_, &QObject::destroyed, this, [this] { viewport_ = nullptr; });

    connect(&tree_, &BKubunTree::Rebuilt, this, &BKubunCommands::UpdateStates);
    // This listens to the selection model the view has now. Setting another model on the view
    // would bring a new selection model, and this connection would not follow.
    connect(v->selectionModel(), &QItemSelectionModel::currentChanged, this, &BKubunCommands::UpdateStates);
    UpdateStates();
}

BKubunCommands::~BKubunCommands() = default;

// Does not touch existing objects: their import action follows at the next UpdateStates. An empty
// opener counts as none.
void BKubunCommands::RegisterImport(ImportOpener opener)
{
    importOpener() = std::move(opener);
}

bool BKubunCommands::HasImport()
{
    return static_cast<bool>(importOpener());
}

// `items` is a bit mask of the groups wanted; they appear in the order of the table below,
// whatever the mask. They go right after `after`, or at the end of the menu when `after` is null,
// is not in the menu or is its last action.
void BKubunCommands::AddTo(QMenu *menu, int items, QAction *after)
{
    const std::pair<int, QList<QAction *>> groups[] = {
        {NewRename, {A_KUBUN_INSERT, A_KUBUN_LOAD}},
        {Delete, {A_KUBUN_DELETE}},
        {CopyPaste, {A_NODE_COPY, A_NODE_COPY_INSERT}},
        {Import, {A_IMPORT_B_KUBUN}},
        {Move, {A_UP, A_DOWN}},
        {Search, {A_B_KUBUN_SERCH}},
        {Expand, {A_FULLEXPAND, A_FULLCOLLAPSE}},
    };
    // 新規, 編集 and 削除 stand together; a separator before each later group.
    QList<QAction *> block;
    for (const auto &[item, actions] : groups) {
        if (!(items & item))
            continue;
        const bool firstGroup = item == NewRename || item == Delete;
        // Example: NewRename, Delete and Move give 新規, 編集, 削除, separator, 上へ移動, 下へ移動. With Move
        // alone the block is still empty, so no separator comes first.
        if (!block.isEmpty() && !firstGroup) {
            auto *sep = new QAction(menu);
            sep->setSeparator(true);
            block << sep;
        }
        block << actions;
    }
    // Qt inserts before a given action, so the one following `after` is looked up; a null `before`
    // makes insertActions append.
    QAction *before = nullptr;
    if (after) {
        const QList<QAction *> present = menu->actions();
        const qsizetype at = present.indexOf(after);
        if (at >= 0 && at + 1 < present.size())
            before = present[at + 1];
    }
    // Closes the block off from the menu's next action, unless a separator already stands there.
    if (before && !before->isSeparator()) {
        auto *sep = new QAction(menu);
        sep->setSeparator(true);
        block << sep;
    }
    menu->insertActions(before, block);
}

// Runs when the tree was rebuilt, when the current node changes and after construction. Editing,
// deleting, moving and copying need a focused category; creating one only needs some focused node.
void BKubunCommands::UpdateStates()
{
    const bool category = tree_.CategoryFocused();
    for (QAction *a : {A_KUBUN_LOAD, A_KUBUN_DELETE, A_UP, A_DOWN, A_NODE_COPY})
        a->setEnabled(category);
    A_KUBUN_INSERT->setEnabled(tree_.VST->Focused() != tree::NoNode);
    A_NODE_COPY_INSERT->setEnabled(!COPY_B_KUBUN_ID.isEmpty());
    A_IMPORT_B_KUBUN->setEnabled(HasImport());
}

void BKubunCommands::rebuild(const QString &id)
{
    // Open branches are remembered by key, because node ids do not carry over to the tree that
    // Build makes. A key that no longer exists simply finds no match afterwards.
    QSet<QString> open;
    for (tree::NodeId n = tree_.Nodes.First(); n != tree::NoNode; n = tree_.Nodes.Next(n))
        if (tree_.VST->isExpanded(tree_.VST->Model().IndexOf(n)))
            open.insert(tree_.Nodes.Key(n));
    tree_.Build(id);
    for (tree::NodeId n = tree_.Nodes.First(); n != tree::NoNode; n = tree_.Nodes.Next(n))
        if (open.contains(tree_.Nodes.Key(n))) {
            // Expansion is held both in the nodes and in the view, so both are set.
            tree_.Nodes.SetExpanded(n, true);
            tree_.VST->expand(tree_.VST->Model().IndexOf(n));
        }
    tree_.VST->scrollTo(tree_.VST->currentIndex(), QAbstractItemView::PositionAtCenter);
    tree_.VST->FlushChange();
}

void BKubunCommands::A_KUBUN_DELETEExecute()
{
    if (!tree_.CategoryFocused() || !DM_db_m)
        return;
    const tree::NodeId n = tree_.VST->Focused();
    // A copy of the node's data, since its name and id are still needed after the question and the
    // delete.
    const T_F_BUZAI_VST node = tree_.Nodes.Data(n);
    if (MessageBox::confirm(node.R_B_KUBUN_NAME + QStringLiteral(" とその内訳を削除してよろしいですか？"),
                            MessageBox::Buttons::YesNo, MessageBox::Result::Yes, owner_) != MessageBox::Result::Yes)
        return;
    bool ok = false;
    {
        // The block ends the wait cursor before any message box below opens.
        WaitCursor wait;
        // The category, every subcategory and all their materials go in one
        // transaction: a failure anywhere leaves all of them.
        ok = DM_db_m->NODE_SUBTREE_DELETE(TDM_db_m::B_KUBUN_NODES, node.R_B_KUBUN_ID);
    }
    // A refusal carries its own text and is shown as it stands; other failures get the general
    // text built by FailureText.
    if (!ok && !DM_db_m->NODE_REFUSAL.isEmpty())
        MessageBox::error(DM_db_m->NODE_REFUSAL, owner_);
    else if (!ok)
        MessageBox::error(DM_db_m->FailureText(QStringLiteral("削除エラーが発生しました。"), kCategoryNoun,
                                               QStringLiteral("削除")),
                          owner_);
    if (ok)
        RefreshLookup(&TDM_db_lookup::CDS_T_B_KUBUN);
    // After a delete the category's id no longer exists, so the root is passed instead; after a
    // failure the category keeps the focus.
    rebuild(ok ? kRootBKubunId : node.R_B_KUBUN_ID);
}

void BKubunCommands::A_UPExecute()
{
    moveAmongSiblings(true);
}

void BKubunCommands::A_DOWNExecute()
{
    moveAmongSiblings(false);
}

// Moves the focused category one place by exchanging codes with the neighbour on that side.
// Example: with codes 10, 20 and 30, moving the last one up leaves it with 20 and its neighbour
// with 30. The first going up or the last going down has no neighbour, and nothing happens.
void BKubunCommands::moveAmongSiblings(bool up)
{
    if (!tree_.CategoryFocused() || !DM_db_m)
        return;
    const tree::NodeId n = tree_.VST->Focused();
    const tree::NodeId sibling = up ? tree_.Nodes.PrevSibling(n) : tree_.Nodes.NextSibling(n);
    if (sibling == tree::NoNode)
        return;
    const QString id = tree_.Nodes.Data(n).R_B_KUBUN_ID;
    bool ok = false;
    {
        WaitCursor wait;
        // Both codes change in one transaction, or neither does.
        ok = DM_db_m->NODE_CODE_SWAP(TDM_db_m::B_KUBUN_NODES, id, tree_.Nodes.Data(sibling).R_B_KUBUN_ID);
    }
    // A category that has gone meanwhile gives no message; the rebuild below then shows the
    // present state.
    if (!ok && !DM_db_m->NODE_GONE)
        MessageBox::error(DM_db_m->FailureText(QStringLiteral("登録エラーが発生しました。"), kCategoryNoun,
                                               QStringLiteral("実行")),
                          owner_);
    RefreshLookup(&TDM_db_lookup::CDS_T_B_KUBUN);
    rebuild(id);
}

// Used while dragging, to accept or refuse the drop, and again by MoveCategory before anything is
// written.
bool BKubunCommands::CanMoveCategory(tree::NodeId dragged, tree::NodeId target) const
{
    const tree::Tree<T_F_BUZAI_VST> &nodes = tree_.Nodes;
    if (!nodes.IsValid(dragged) || !nodes.IsValid(target) || dragged == target)
        return false;
    // The root itself cannot be moved, though it is a valid target.
    if (nodes.Data(dragged).R_NODE_LEVEL == 0 || nodes.Data(dragged).R_B_KUBUN_ID == kRootBKubunId)
        return false;
    // Walks up from the target. Example: with A over B over C, dropping A on C meets B and then A
    // and is refused, since A would end up below itself; dropping C on A passes.
    for (tree::NodeId p = nodes.Parent(target); p != tree::NoNode; p = nodes.Parent(p))
        if (p == dragged)
            return false;
    return true;
}

bool BKubunCommands::MoveCategory(const QString &id, tree::NodeId target)
{
    // The dragged category arrives as an id and is looked up afresh, so one that has left the tree
    // since the drag began is refused here.
    if (!DM_db_m || !CanMoveCategory(tree_.Nodes.Find(id), target))
        return false;
    bool ok = false;
    {
        WaitCursor wait;
        // The category and its whole subtree move in one transaction.
        ok = DM_db_m->NODE_SUBTREE_MOVE(TDM_db_m::B_KUBUN_NODES, id, tree_.Nodes.Data(target).R_B_KUBUN_ID);
    }
    if (!ok)
        MessageBox::error(
            DM_db_m->FailureText(QStringLiteral("エラーが発生しました。"), kCategoryNoun, QStringLiteral("実行")),
            owner_);
    // Also done after a failure, so that the tree shows what the database holds.
    rebuild(id);
    return ok;
}

QString BKubunCommands::CategoryMime()
{
    return QStringLiteral("application/x-qv-b-kubun-id");
}

// The data carries the id and not a node id, which would lose its meaning at the next rebuild. The
// caller takes over the object.
QMimeData *BKubunCommands::CategoryData(const QString &id)
{
    auto *mime = new QMimeData;
    mime->setData(CategoryMime(), id.toUtf8());
    return mime;
}

QString BKubunCommands::CategoryId(const QMimeData *data)
{
    // Data of another kind gives an empty id.
    if (!data || !data->hasFormat(CategoryMime()))
        return {};
    return QString::fromUtf8(data->data(CategoryMime()));
}

bool BKubunCommands::eventFilter(QObject *watched, QEvent *event)
{
    // A left press on a category arms a drag of it; moving far enough with
    // the button held starts the drag.
    if (viewport_ && watched == viewport_) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto *m = static_cast<QMouseEvent *>(event);
            dragFrom_ = m->position().toPoint();
            const tree::NodeId n = tree_.VST->Model().NodeOf(tree_.VST->indexAt(dragFrom_));
            // Only the left button on a node with a parent arms a drag; the root, the empty area
            // and other buttons clear whatever was armed before.
            dragNode_ = m->button() == Qt::LeftButton && n != tree::NoNode && tree_.Nodes.Parent(n) != tree::NoNode
                            ? n
                            : tree::NoNode;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            dragNode_ = tree::NoNode;
        } else if (event->type() == QEvent::MouseMove && dragNode_ != tree::NoNode) {
            auto *m = static_cast<QMouseEvent *>(event);
            // The button may have been released where the viewport did not see it, so the held
            // state is checked on each move.
            if (!(m->buttons() & Qt::LeftButton)) {
                dragNode_ = tree::NoNode;
            } else if ((m->position().toPoint() - dragFrom_).manhattanLength() >= QApplication::startDragDistance()) {
                // The distance is horizontal plus vertical: with a start distance of 10 pixels, 6
                // across and 4 down is enough. The node is checked again because the tree may have
                // changed since the press.
                const QString id = tree_.Nodes.IsValid(dragNode_) ? tree_.Nodes.Key(dragNode_) : QString();
                // Cleared before exec, which runs its own event loop until the drop and could
                // otherwise meet the drag still armed.
                dragNode_ = tree::NoNode;
                if (!id.isEmpty()) {
                    auto *drag = new QDrag(tree_.VST);
                    drag->setMimeData(CategoryData(id));
                    drag->exec(Qt::MoveAction);
                }
                // The move is used up here, so the view does not handle it as well.
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void BKubunCommands::A_NODE_COPYExecute()
{
    if (!tree_.CategoryFocused()) {
        MessageBox::warning(QStringLiteral("<すべて> は選択できません。フォルダを選択してください。"), owner_);
        return;
    }
    // Only the id is remembered. The content is read at the time of pasting, so later changes to
    // the category are copied too, and the same source can be pasted several times.
    COPY_B_KUBUN_ID = tree_.FocusedId();
    A_NODE_COPY_INSERT->setEnabled(true);
}

void BKubunCommands::A_NODE_COPY_INSERTExecute()
{
    const tree::NodeId target = tree_.VST->Focused();
    if (COPY_B_KUBUN_ID.isEmpty() || !tree_.Nodes.IsValid(target) || !DM_db_m)
        return;
    // Not into the copied category itself or anywhere below it.
    for (tree::NodeId p = target; p != tree::NoNode && tree_.Nodes.Parent(p) != tree::NoNode; p = tree_.Nodes.Parent(p))
        if (tree_.Nodes.Data(p).R_B_KUBUN_ID == COPY_B_KUBUN_ID) {
            MessageBox::warning(QStringLiteral("コピー元フォルダとその子フォルダには追加できません。"), owner_);
            return;
        }
    if (!DM_db_m->DB_CONNECT_CHK())
        return;
    const QString targetId = tree_.Nodes.Data(target).R_B_KUBUN_ID;
    bool gone = false;
    QString copy;
    {
        WaitCursor wait;
        copy = copySubtree(*DM_db_m, COPY_B_KUBUN_ID, targetId, gone);
    }
    // The causes are tried from the most specific to the least: a missing category, a row in use
    // elsewhere, the database module's own text, then a general message.
    if (copy.isEmpty()) {
        if (gone)
            MessageBox::error(kNotFoundText, owner_);
        else if (DM_db_m->LastRowBusy)
            MessageBox::error(DM_db_m->FailureText(QString(), kCategoryNoun, QStringLiteral("実行")), owner_);
        else if (!DM_db_m->LastErrorText.isEmpty())
            MessageBox::plain(DM_db_m->LastErrorText, owner_);
        else
            MessageBox::error(QStringLiteral("エラーが発生しました。"), owner_);
        rebuild(targetId);
        return;
    }
    RefreshLookup(&TDM_db_lookup::CDS_T_B_KUBUN);
    // The new category is passed, so the user lands on the copy and not on the target.
    rebuild(copy);
}

void BKubunCommands::A_IMPORT_B_KUBUNExecute()
{
    if (!HasImport())
        return;
    BKubunImport request;
    request.CALL = kCopyCall;
    const tree::NodeId n = tree_.VST->Focused();
    if (tree_.Nodes.IsValid(n)) {
        // Imported categories go under the focused node, one level deeper: a focused level 1 gives
        // 2.
        request.INS_P_B_LINK_ID = tree_.Nodes.Data(n).R_B_LINK_ID;
        request.INS_NODE_LEVEL = tree_.Nodes.Data(n).R_NODE_LEVEL + 1;
    }  // no focused node: INS_B_KUBUN_ID stays empty
    const bool imported = importOpener()(owner_, request);
    // The lookup and the tree are read again only when the opener reports an import; a cancelled
    // one leaves both as they are.
    if (imported) {
        RefreshLookup(&TDM_db_lookup::CDS_T_B_KUBUN);
        rebuild(tree_.FocusedId());
    }
    owner_->update();
}

void BKubunCommands::A_B_KUBUN_SERCHExecute()
{
    // The dialog is modal, so this returns only when it is closed; meanwhile its buttons move the
    // focus in the tree behind it.
    F_serch_buzai->exec();
    owner_->update();
}

// ---------------------------------------------------------------------------

TF_serch_buzai::TF_serch_buzai(BKubunTree &tree, QWidget *owner) : QDialog(owner), tree_(tree)
{
    setObjectName(QStringLiteral("F_serch_buzai"));
    setWindowTitle(QStringLiteral("分類検索"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(359, 91);
    auto *layout = new QVBoxLayout(this);
    E_NAME = new QLineEdit(this);
    E_NAME->setObjectName(QStringLiteral("E_NAME"));
    MainHelpers::SetImeMode(E_NAME, imOpen);
    layout->addWidget(E_NAME);
    auto *buttons = new QHBoxLayout;
    B_SERCH = new QPushButton(QStringLiteral("先頭から検索(&F)"), this);
    B_SERCH->setObjectName(QStringLiteral("B_SERCH"));
    B_NEXT = new QPushButton(QStringLiteral("次を検索(&N)"), this);
    B_NEXT->setObjectName(QStringLiteral("B_NEXT"));
    B_CLOSE = new QPushButton(QStringLiteral("閉じる(&C)"), this);
    B_CLOSE->setObjectName(QStringLiteral("B_CLOSE"));
    for (QPushButton *b : {B_SERCH, B_NEXT, B_CLOSE}) {
        // Without this the button holding the focus would become the default one, and Enter would
        // no longer go to B_NEXT.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        // The buttons and the input field pass their key events through the dialog's eventFilter
        // first, which is what lets Up and Down work on them.
        b->installEventFilter(this);
    }
    B_NEXT->setDefault(true);  // Enter searches on
    E_NAME->installEventFilter(this);
    layout->addLayout(buttons);
    connect(B_SERCH, &QPushButton::clicked, this, [this] { B_SERCHClick(); });
    connect(B_NEXT, &QPushButton::clicked, this, [this] { B_NEXTClick(); });
    connect(B_CLOSE, &QPushButton::clicked, this, &QDialog::reject);
    MainHelpers::InstallFieldBehaviours(this);
}

bool TF_serch_buzai::B_SERCHClick()
{
    // Starts at the first node whatever has the focus, so the root's name is searched too.
    return findFrom(tree_.Nodes.First(), QStringLiteral("ありません。"));
}

bool TF_serch_buzai::B_NEXTClick()
{
    const tree::NodeId focused = tree_.VST->Focused();
    // Starts one node after the focus, so that the present hit is not found again. It does not
    // wrap round: on the last node there is nothing left and the message appears at once.
    const tree::NodeId start = tree_.Nodes.IsValid(focused) ? tree_.Nodes.Next(focused) : tree_.Nodes.First();
    return findFrom(start, QStringLiteral("最後まで検索しました。"));
}

// Finds the first node from `start` on whose name contains the text, with upper and lower case
// told apart. A `start` of NoNode skips the loop and gives the `notFound` message.
bool TF_serch_buzai::findFrom(tree::NodeId start, const QString &notFound)
{
    const QString text = E_NAME->text();
    if (text.isEmpty()) {
        MessageBox::warning(QStringLiteral("検索文字列を入力して下さい。"), this);
        return false;
    }
    // Every node in tree order, collapsed branches included.
    for (tree::NodeId n = start; n != tree::NoNode; n = tree_.Nodes.Next(n)) {
        if (!tree_.Nodes.Data(n).R_B_KUBUN_NAME.contains(text, Qt::CaseSensitive))
            continue;
        tree_.VST->setFocus();
        // The focused hit is also the place from which B_NEXTClick goes on.
        tree_.VST->FocusNode(n);
        tree_.VST->scrollTo(tree_.VST->currentIndex(), QAbstractItemView::PositionAtTop);
        return true;
    }
    MessageBox::information(notFound, this);
    return false;
}

void TF_serch_buzai::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centres on the main window if there is one, else on the parent; with neither, the position
    // is left alone.
    QWidget *centre = F_main ? static_cast<QWidget *>(F_main) : parentWidget();
    if (centre) {
        const QRect r = centre->frameGeometry();
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
    E_NAME->setFocus();
    // The old text is selected, so typing replaces it while Enter searches for it again.
    E_NAME->selectAll();
}

bool TF_serch_buzai::eventFilter(QObject *watched, QEvent *event)
{
    // Up and Down move between the controls.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            // Down goes forward and Up back in the tab order, and the key is used up so that the
            // control does not act on it too.
            focusNextPrevChild(key == Qt::Key_Down);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace masters
