/*
 * Shows the folder tree beside a document list and carries out what the user does to folders:
 * create, edit, delete, reorder, move, and file documents by dropping them. A FolderKind supplies
 * the tables, columns, texts and dialog, so one widget serves estimates, invoices and projects.
 * Changes go to the database first; after a folder change the lookup data is refreshed and the
 * whole tree is read again, with focus restored by folder id. The list takes its filter from
 * FolderClause and is told through Changed when it should reload.
 */
#include "lists/folders/folder_tree.h"

#include "app/settings/main_settings.h"
#include "data/modules/dm_db_lookup.h"
#include "data/routines/subtree_join.h"
#include "lists/folders/folder_icons.h"
#include "lists/folders/folder_sub.h"
#include "platform/dataset/dataset.h"
#include "platform/os/registry.h"
#include "platform/tree/tree_view.h"
#include "platform/ui/message_box.h"
#include "platform/prompt/wait_cursor.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace lists {

namespace {

QString col(const char *name)
{
    return QString::fromLatin1(name);
}

QString deleteQuestion(const QString &documents)
{
    return QStringLiteral("選択しているフォルダとその内訳を削除してよろしいですか？\r\n\r\n注１：一度削除すると元に戻せません。\r\n"
                          "注２：子フォルダの%1もすべて削除されます。")
        .arg(documents);
}

// Turns a dialog class into a factory, so that a FolderKind can hold it as a plain value. The
// caller owns the dialog it gets.
template <class D>
std::function<std::unique_ptr<TFolderDialog>(QWidget *)> dialogOf()
{
    return [](QWidget *owner) { return std::unique_ptr<TFolderDialog>(new D(owner)); };
}

}  // namespace

// The lock query counts the locked documents directly inside one folder; lockedCheck runs it for
// each folder of a subtree.
const FolderKind &MitsumoriFolders()
{
    static const FolderKind k{
        QStringLiteral("M"),
        &TDM_db_m::M_FOLDER_NODES,
        QStringLiteral("M_FOLDER_ID"),
        &TDM_db_m::MITSUMORI_M_FOLDER_UPDATE,
        &TDM_db_lookup::CDS_T_M_FOLDER,
        QStringLiteral("SELECT COUNT(*) AS SU FROM T_MITSUMORI WHERE M_FOLDER_ID = :FOLDER_ID AND LOCK_FLG IS NOT NULL"),
        deleteQuestion(QStringLiteral("見積書")),
        dialogOf<TF_m_folder_sub>()};
    return k;
}

const FolderKind &SeikyuFolders()
{
    static const FolderKind k{
        QStringLiteral("S"),
        &TDM_db_m::S_FOLDER_NODES,
        QStringLiteral("S_FOLDER_ID"),
        &TDM_db_m::SEIKYU_S_FOLDER_UPDATE,
        &TDM_db_lookup::CDS_T_S_FOLDER,
        QStringLiteral("SELECT COUNT(*) AS SU FROM T_SEIKYU WHERE S_FOLDER_ID = :FOLDER_ID AND LOCK_FLG IS NOT NULL"),
        deleteQuestion(QStringLiteral("請求書")),
        dialogOf<TF_s_folder_sub>()};
    return k;
}

const FolderKind &KojiFolders()
{
    static const FolderKind k{
        QStringLiteral("K"),
        &TDM_db_m::K_FOLDER_NODES,
        QStringLiteral("K_FOLDER_ID"),
        &TDM_db_m::KOJI_K_FOLDER_UPDATE,
        &TDM_db_lookup::CDS_T_K_FOLDER,
        QString(),  // the project list checks the projects' documents (DeleteCheck)
        QStringLiteral("選択しているフォルダとその内訳を削除してよろしいですか？\r\n\r\n注１：一度削除すると元に戻せません。\r\n"
                       "注２：子フォルダの工事とその見積書、請求書、入金等もすべて削除されます。"),
        dialogOf<TF_k_folder_sub>()};
    return k;
}

// Lets database exceptions through to the caller. Ordering by level puts parents before their
// children, and ordering by parent and then code keeps siblings together in their display order,
// which is what MoveFolder changes by swapping codes.
std::vector<tree::LinkRow<FolderNode>> ReadFolderRows(fb::Connection &c, const FolderKind &kind)
{
    const TDM_db_m::NodeTable &t = *kind.nodes;
    fb::Statement q(c, QStringLiteral("SELECT %1, %2, %3, %4, %5, %6, IMG FROM %7 ORDER BY %4, %3, %5")
                           .arg(col(t.idColumn), col(t.linkColumn), col(t.parentColumn), col(t.levelColumn),
                                col(t.codeColumn), col(t.nameColumn), col(t.table)));
    q.open();
    std::vector<tree::LinkRow<FolderNode>> rows;
    while (q.fetch()) {
        tree::LinkRow<FolderNode> r;
        // NULL texts read as empty and NULL numbers as 0, so an incomplete row still gives a node.
        auto text = [&q](int i) { return q.isNull(i) ? QString() : q.asString(i); };
        r.id = text(0);
        r.link = text(1);
        r.parentLink = text(2);
        r.level = q.isNull(3) ? 0 : q.asInt(3);
        r.record = {r.id, r.link, r.level, text(4), text(5), q.isNull(6) ? 0 : q.asInt(6)};
        rows.push_back(std::move(r));
    }
    return rows;
}

// Without a focused folder, or on the root at level 0, the clause is empty and the list shows the
// documents of all folders.
Clause FolderClauseFor(const FolderKind &kind, const FolderNode *focused, bool withSubFolders, const QString &alias)
{
    if (!focused || focused->level == 0)
        return {};
    const TDM_db_m::NodeTable &t = *kind.nodes;
    const QString param = QStringLiteral("FOLDER_%1_ID").arg(kind.letter);
    Clause c;
    c.params.insert(param, focused->id);
    if (!withSubFolders) {
        // For the estimate kind and an alias of T this gives "AND T.M_FOLDER_ID = :FOLDER_M_ID ".
        // The closing space lets further conditions be appended directly.
        c.sql = QStringLiteral("AND %3.%1 = :%2 ").arg(kind.documentFolderColumn, param, alias);
        return c;
    }
    // The folder and every folder below it, walked by their links.
    c.join = data::SubtreeJoin(t, alias + u'.' + kind.documentFolderColumn, param,
                               QStringLiteral("SUB_FOLDERS"));
    return c;
}

// ---------------------------------------------------------------- the tree

TFolderTree::TFolderTree(const FolderKind &kind, const QString &registryKey, QWidget *parent)
    : QWidget(parent), kind_(kind), registryKey_(registryKey)
{
    setObjectName(QStringLiteral("P_VST"));
    // A function and not a stored value, so a changed setting takes effect the next time the list
    // asks for its clause.
    SubFolderSetting = [] { return settings::Current().SUB_FOLDER_UNION_FLG; };

    VST = new tree::NodeTreeView(store_, [this](tree::NodeId n) { return store_.Data(n).name; }, this);
    VST->setObjectName(QStringLiteral("VST"));
    VST->setIndentation(15);
    VST->setToolTip(QStringLiteral("右クリックでメニュー表示"));
    VST->setContextMenuPolicy(Qt::CustomContextMenu);
    VST->Model().Decoration = [this](tree::NodeId n) { return QVariant::fromValue(FolderIcon(store_.Data(n).icon)); };
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(VST);

    // Each action is added to this widget with a shortcut limited to it and its children, so the
    // move keys work only while the focus is inside the folder panel.
    auto action = [this](const char *name, const QString &text, const QString &hint = {}) {
        auto *a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint.isEmpty() ? text : hint);
        a->setStatusTip(hint);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        return a;
    };
    A_FOLDER = action("A_FOLDER", QStringLiteral("表示"), QStringLiteral("フォルダの表示・非表示を切り替えます。"));
    A_FOLDER->setCheckable(true);
    A_FOLDER->setChecked(true);
    A_FOLDER_INSERT = action("A_FOLDER_INSERT", QStringLiteral("新規"), QStringLiteral("フォルダを新規作成します。"));
    A_FOLDER_LOAD = action("A_FOLDER_LOAD", QStringLiteral("編集"), QStringLiteral("フォルダ名を編集します。"));
    A_FOLDER_DELETE = action("A_FOLDER_DELETE", QStringLiteral("削除"), QStringLiteral("フォルダを削除します。"));
    A_UP = action("A_UP", QStringLiteral("上へ移動"));
    A_UP->setShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Up));
    A_DOWN = action("A_DOWN", QStringLiteral("下へ移動"));
    A_DOWN->setShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Down));
    A_FULLEXPAND = action("A_FULLEXPAND", QStringLiteral("ツリーをすべて展開"));
    A_FULLCOLLAPSE = action("A_FULLCOLLAPSE", QStringLiteral("ツリーを折りたたむ"));

    // Connected before the saved state is restored further down, so restoring a hidden panel runs
    // through here as well.
    connect(A_FOLDER, &QAction::toggled, this, [this](bool on) {
        setVisible(on);
        updateActions();
    });
    connect(A_FOLDER_INSERT, &QAction::triggered, this, [this] { A_FOLDER_INSERTExecute(); });
    connect(A_FOLDER_LOAD, &QAction::triggered, this, [this] { A_FOLDER_LOADExecute(); });
    connect(A_FOLDER_DELETE, &QAction::triggered, this, [this] { A_FOLDER_DELETEExecute(); });
    connect(A_UP, &QAction::triggered, this, [this] { MoveFolder(true); });
    connect(A_DOWN, &QAction::triggered, this, [this] { MoveFolder(false); });
    // The expanded state is kept in the store and in the view, so both are changed together.
    connect(A_FULLEXPAND, &QAction::triggered, this, [this] {
        for (tree::NodeId n = store_.First(); n != tree::NoNode; n = store_.Next(n))
            store_.SetExpanded(n, true);
        VST->expandAll();
    });
    connect(A_FULLCOLLAPSE, &QAction::triggered, this, [this] {
        for (tree::NodeId n = store_.First(); n != tree::NoNode; n = store_.Next(n))
            store_.SetExpanded(n, false);
        VST->collapseAll();
    });

    PM_VST = new QMenu(this);
    PM_VST->setObjectName(QStringLiteral("PM_VST"));
    PM_VST->addActions({A_FOLDER_INSERT, A_FOLDER_LOAD, A_FOLDER_DELETE});
    PM_VST->addSeparator();
    PM_VST->addActions({A_UP, A_DOWN});
    PM_VST->addSeparator();
    PM_VST->addActions({A_FULLEXPAND, A_FULLCOLLAPSE});
    PM_VST->addSeparator();
    PM_VST->addAction(A_FOLDER);
    PM_FOLDER = new QMenu(QStringLiteral("フォルダ"), this);
    PM_FOLDER->setObjectName(QStringLiteral("PM_FOLDER"));
    PM_FOLDER->addAction(A_FOLDER);
    PM_FOLDER->addSeparator();
    PM_FOLDER->addActions({A_FOLDER_INSERT, A_FOLDER_LOAD, A_FOLDER_DELETE});

    A_FOLDER_POPUP = action("A_FOLDER_POPUP", QStringLiteral("フォルダ"), QStringLiteral("フォルダの操作を行います。"));
    A_FOLDER_POPUP->setMenu(PM_FOLDER);

    // Selection colours of the settings; an unfocused selection in light grey.
    {
        const TMainSettings &st = settings::Current();
        QPalette pal = VST->palette();
        pal.setColor(QPalette::Active, QPalette::Highlight, settings::ToQColor(st.SelectGridColor));
        pal.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0xE3, 0xE3, 0xE3));
        // Selected text keeps the normal text colour, focused or not, so only the background marks
        // the selection.
        pal.setColor(QPalette::Active, QPalette::HighlightedText, pal.color(QPalette::WindowText));
        pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::WindowText));
        VST->setPalette(pal);
    }

    connect(VST, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // A right click selects the node under the pointer first.
        const tree::NodeId n = VST->Model().NodeOf(VST->indexAt(pos));
        // A click on empty space keeps the present focus, and the menu then applies to that
        // folder.
        if (n != tree::NoNode)
            VST->FocusNode(n);
        PM_VST->popup(VST->viewport()->mapToGlobal(pos));
    });
    // A focus change has two listeners: this one enables or disables the actions, the next one
    // tells the list to apply the new folder.
    connect(VST->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { updateActions(); });
    connect(VST, &tree::NodeTreeView::FocusChanged, this, [this] {
        if (Changed)
            Changed();
    });

    // Drags: list rows onto any folder; a folder onto another folder.
    VST->setDragEnabled(false);  // folder drags start in eventFilter
    VST->viewport()->installEventFilter(this);
    // A folder drag carries only its id, which is looked up in the store again, so an id that is
    // no longer there is refused. Documents may be dropped on any folder, the root included.
    VST->CanDrop = [this](const QMimeData *data, tree::NodeId target) {
        if (data->hasFormat(kFolderMime))
            return CanDropFolder(store_.Find(QString::fromUtf8(data->data(kFolderMime))), target);
        return data->hasFormat(kDocumentIdsMime);
    };
    VST->Dropped = [this](const QMimeData *data, tree::NodeId target) {
        if (data->hasFormat(kFolderMime)) {
            DropFolder(store_.Find(QString::fromUtf8(data->data(kFolderMime))), target);
            return;
        }
        // The ids travel as one text separated by commas, as in "12,15,18". When the drag brings
        // none, the list is asked for them instead.
        QStringList ids = QString::fromUtf8(data->data(kDocumentIdsMime)).split(u',', Qt::SkipEmptyParts);
        if (ids.isEmpty() && DraggedIds)
            ids = DraggedIds();
        FileDocuments(ids, target);
    };

    os::Registry reg;
    if (reg.OpenKey(registryKey_, true)) {
        // 154 is the width until one has been saved. Only the exact text "False" hides the panel.
        width_ = reg.ReadInt(QStringLiteral("VST_WIDTH"), 154);
        A_FOLDER->setChecked(reg.ReadStr(QStringLiteral("FOLDER"), QStringLiteral("True")) != QLatin1String("False"));
    }
    // Needed although the toggled handler does the same: setChecked gives no signal when the
    // restored state equals the checked state set above.
    setVisible(A_FOLDER->isChecked());
    updateActions();
}

TFolderTree::~TFolderTree()
{
    SaveState();
}

QSize TFolderTree::sizeHint() const
{
    return {width_, QWidget::sizeHint().height()};
}

void TFolderTree::SaveState()
{
    // A tree that was never built has no focused folder, and saving it would wipe the id
    // remembered from the last session.
    if (!built_)
        return;
    os::Registry reg;
    if (!reg.OpenKey(registryKey_, true))
        return;
    reg.WriteString(QStringLiteral("FOLDER"), A_FOLDER->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
    // A hidden panel gives no width worth keeping, so the last known one is written back.
    if (width() > 0 && isVisible())
        width_ = width();
    reg.WriteInteger(QStringLiteral("VST_WIDTH"), width_);
    reg.WriteString(col(kind_.nodes->idColumn), FocusedFolderId());
}

// The first build takes its focus from the registry, later ones keep the folder that is focused
// now.
void TFolderTree::Build()
{
    QString focus;
    if (!built_) {
        os::Registry reg;
        if (reg.OpenKey(registryKey_, true))
            focus = reg.ReadStr(col(kind_.nodes->idColumn), QString());
        built_ = true;
    } else {
        focus = FocusedFolderId();
    }
    A_MAKE_VSTExecute(focus);
}

void TFolderTree::A_MAKE_VSTExecute(const QString &focusId)
{
    if (!DM_db_m)
        return;
    std::vector<tree::LinkRow<FolderNode>> rows;
    // All rows are read before the store is touched, so a failed read leaves the old tree on
    // screen.
    try {
        rows = ReadFolderRows(DM_db_m->SQLC_DB, kind_);
    } catch (const std::exception &) {
        MessageBox::error(kFolderErrorText, this);
        return;
    }
    built_ = true;
    // Painting is held back while the nodes are replaced, so the half-built tree is not shown.
    VST->setUpdatesEnabled(false);
    tree::BuildFromLinks(store_, rows);
    VST->Rebuilt(focusId);
    VST->setUpdatesEnabled(true);
    updateActions();
}

// The result points into the store and does not outlast a rebuild; callers that go on to rebuild
// copy what they need first.
const FolderNode *TFolderTree::focusedNode() const
{
    const tree::NodeId n = store_.FocusedNode;
    return store_.IsValid(n) ? &store_.Data(n) : nullptr;
}

QString TFolderTree::FocusedFolderId() const
{
    const FolderNode *f = focusedNode();
    return f ? f->id : QString();
}

Clause TFolderTree::FolderClause() const
{
    // Subfolders are left out only when the setting reads exactly "False"; a missing function or
    // any other text includes them.
    const bool sub = !SubFolderSetting || SubFolderSetting() != QLatin1String("False");
    return FolderClauseFor(kind_, focusedNode(), sub, DocumentAlias);
}

void TFolderTree::updateActions()
{
    const bool shown = A_FOLDER->isChecked();
    const FolderNode *f = focusedNode();
    // The root can take new folders and be opened for editing, but it cannot be deleted or moved.
    // With the panel hidden all five actions are off, so their shortcuts cannot change a folder
    // the user does not see.
    const bool folder = f && f->level != 0;
    A_FOLDER_INSERT->setEnabled(shown && f);
    A_FOLDER_LOAD->setEnabled(shown && f);
    A_FOLDER_DELETE->setEnabled(shown && folder);
    A_UP->setEnabled(shown && folder);
    A_DOWN->setEnabled(shown && folder);
}

void TFolderTree::A_FOLDERExecute()
{
    A_FOLDER->toggle();
}

void TFolderTree::refreshLookup()
{
    if (!DM_db_lookup)
        return;
    ds::ClientDataSet *l = DM_db_lookup->*kind_.lookup;
    if (!l || !l->Active())
        return;
    // The folder change is already stored at this point, so a failed refresh must not make it look
    // failed.
    try {
        l->Refresh();
    } catch (const std::exception &) {
        // The names in the lists follow at the lookup data's next refresh.
    }
}

// ---------------------------------------------------------------- new and edit

bool TFolderTree::runDialog(bool isNew)
{
    const FolderNode *f = focusedNode();
    if (!A_FOLDER->isChecked() || !f || !DM_db_m)
        return false;
    // A copy, because exec() runs its own event loop and the tree may be rebuilt before it
    // returns.
    const FolderNode node = *f;
    std::unique_ptr<TFolderDialog> d = kind_.makeDialog(window());
    d->SetMode(isNew);
    d->OPEN_KEY = isNew ? kNewFolderId : node.id;
    if (isNew) {
        // A new folder goes under the focused one: its parent link is that folder's link and its
        // level one deeper, so a folder made on the root at level 0 gets level 1.
        d->INS_P_LINK_ID = node.link;
        d->INS_NODE_LEVEL = node.level + 1;
    }
    d->exec();
    if (!d->COMMIT_FLG)
        return false;
    // Rebuilt while the dialog still holds the saved folder, which is focused.
    const QString saved = d->FolderId();
    refreshLookup();
    // Should the dialog give no id, focus returns to the folder it was opened from.
    A_MAKE_VSTExecute(saved.isEmpty() ? node.id : saved);
    return true;
}

bool TFolderTree::A_FOLDER_INSERTExecute()
{
    return runDialog(true);
}

bool TFolderTree::A_FOLDER_LOADExecute()
{
    return runDialog(false);
}

// ---------------------------------------------------------------- delete

QStringList TFolderTree::subtreeIds(tree::NodeId n) const
{
    // The descendants come first in tree order and the folder itself last: for A holding B and D,
    // with C inside B, the result is B, C, D, A. The walk stops at the first node past the
    // subtree, or at the end of the tree when there is none.
    QStringList ids;
    const tree::NodeId end = store_.NextSkippingChildren(n);
    for (tree::NodeId d = store_.Next(n); d != end && d != tree::NoNode; d = store_.Next(d))
        ids << store_.Data(d).id;
    ids << store_.Data(n).id;
    return ids;
}

// True means the deletion may go on. Messages are shown here, so the caller just stops on false.
bool TFolderTree::lockedCheck(const QStringList &ids)
{
    if (kind_.lockCountSql.isEmpty())
        return true;
    try {
        fb::Statement lock(DM_db_m->SQLC_DB, QStringLiteral("SELECT USE_FLG, DELETE_FLG FROM T_LOCK"));
        lock.open();
        // Locks hold back a deletion only when USE_FLG and DELETE_FLG are both 1; a missing row or
        // a NULL in either counts as no restriction.
        if (!lock.fetch() || lock.isNull(0) || lock.asInt(0) != 1 || lock.isNull(1) || lock.asInt(1) != 1)
            return true;
        lock.close();
        fb::Statement q(DM_db_m->SQLC_DB, kind_.lockCountSql);
        // The one statement is bound anew for each folder and closed before the next. The first
        // folder with a locked document ends the check and is named in the warning.
        for (const QString &id : ids) {
            q.set(QStringLiteral("FOLDER_ID"), id);
            q.open();
            const int locked = q.fetch() ? q.asInt(0) : 0;
            q.close();
            if (locked > 0) {
                const tree::NodeId n = store_.Find(id);
                MessageBox::warning((n != tree::NoNode ? store_.Data(n).name : id) + kFolderLockedText, this);
                return false;
            }
        }
    } catch (const std::exception &) {
        // If the locks cannot be read, the deletion is refused.
        MessageBox::error(kFolderDeleteErrorText, this);
        return false;
    }
    return true;
}

// The root, the locks and the owner's DeleteCheck are tested before the question, so the user is
// not asked to confirm something that would then be refused.
bool TFolderTree::A_FOLDER_DELETEExecute()
{
    const tree::NodeId n = store_.FocusedNode;
    if (!A_FOLDER->isChecked() || !store_.IsValid(n) || !DM_db_m)
        return false;
    if (store_.Data(n).level == 0) {
        MessageBox::warning(kRootNotAFolderText, this);
        return false;
    }
    // Copied now, since the deletion and the rebuild below need the id and not the node.
    const QString id = store_.Data(n).id;
    const QStringList ids = subtreeIds(n);
    if (!lockedCheck(ids))
        return false;
    if (DeleteCheck && !DeleteCheck(ids))
        return false;
    if (MessageBox::confirm(kind_.deleteQuestion, MessageBox::Buttons::YesNo, MessageBox::Result::No, this) !=
        MessageBox::Result::Yes)
        return false;
    bool ok = false;
    {
        WaitCursor wait;
        ok = DM_db_m->NODE_SUBTREE_DELETE(*kind_.nodes, id);
    }
    if (!ok) {
        // A refusal with a reason of its own is shown as a warning with that text, other failures
        // as an error.
        if (!DM_db_m->NODE_REFUSAL.isEmpty())
            MessageBox::warning(DM_db_m->NODE_REFUSAL, this);
        else
            MessageBox::error(DM_db_m->FailureText(kFolderDeleteErrorText, QStringLiteral("フォルダ"),
                                                   QStringLiteral("削除")),
                              this);
        // The tree on screen no longer matches the table, so it is read again although nothing was
        // deleted.
        if (DM_db_m->NODE_GONE)
            A_MAKE_VSTExecute(id);
        return false;
    }
    refreshLookup();
    A_MAKE_VSTExecute(QString());  // the folder is gone: the root
    return true;
}

// ---------------------------------------------------------------- order among siblings

bool TFolderTree::MoveFolder(bool up)
{
    const tree::NodeId n = store_.FocusedNode;
    if (!A_FOLDER->isChecked() || !store_.IsValid(n) || store_.Data(n).level == 0 || !DM_db_m)
        return false;
    // Siblings sort by code, so exchanging two codes exchanges their places: in the order 1, 2, 3,
    // moving the third up swaps codes 2 and 3. The first folder going up and the last going down
    // have no partner, and nothing happens.
    const tree::NodeId sibling = up ? store_.PrevSibling(n) : store_.NextSibling(n);
    if (sibling == tree::NoNode)
        return false;
    const QString id = store_.Data(n).id;
    bool ok = false;
    {
        WaitCursor wait;
        ok = DM_db_m->NODE_CODE_SWAP(*kind_.nodes, id, store_.Data(sibling).id);
    }
    // A folder that has disappeared is not reported as an error; the rebuild below shows it
    // missing, and the result is still false.
    if (!ok && !DM_db_m->NODE_GONE) {
        MessageBox::error(DM_db_m->FailureText(kFolderRegisterErrorText, QStringLiteral("フォルダ"),
                                               QStringLiteral("実行")),
                          this);
        return false;
    }
    // Swapped, or a folder was deleted meanwhile: the tree shows the table.
    if (ok)
        refreshLookup();
    A_MAKE_VSTExecute(id);
    return ok;
}

// ---------------------------------------------------------------- drag and drop

bool TFolderTree::CanDropFolder(tree::NodeId dragged, tree::NodeId target) const
{
    if (!store_.IsValid(dragged) || !store_.IsValid(target))
        return false;
    if (store_.Data(dragged).level == 0)
        return false;  // the root never moves
    // A folder must not go below itself, or its branch would lose its tie to the root. With B
    // inside A, A cannot be dropped on B, but B can be dropped on A.
    return !store_.IsInSubtree(target, dragged);
}

bool TFolderTree::DropFolder(tree::NodeId dragged, tree::NodeId target)
{
    // Tested again because Dropped passes on the result of Find directly, which may be no node at
    // all.
    if (!CanDropFolder(dragged, target) || !DM_db_m)
        return false;
    const QString id = store_.Data(dragged).id;
    bool ok = false;
    {
        WaitCursor wait;
        ok = DM_db_m->NODE_SUBTREE_MOVE(*kind_.nodes, id, store_.Data(target).id);
    }
    if (!ok) {
        MessageBox::error(kFolderErrorText, this);
        return false;
    }
    refreshLookup();
    // The moved folder is found again by its id and keeps the focus in its new place.
    A_MAKE_VSTExecute(id);
    return true;
}

// Each document is filed on its own and a failure gives its own message without stopping the rest.
// The tree is not rebuilt, as filing changes no folder, but the list is told even after failures
// because some documents may have moved.
void TFolderTree::FileDocuments(const QStringList &documentIds, tree::NodeId target)
{
    if (!store_.IsValid(target) || !DM_db_m || documentIds.isEmpty())
        return;
    const QString folder = store_.Data(target).id;
    {
        WaitCursor wait;
        for (const QString &doc : documentIds)
            if (!(DM_db_m->*kind_.fileDocument)(doc, folder))
                MessageBox::error(kFolderErrorText, this);
    }
    if (Changed)
        Changed();
}

void TFolderTree::startDrag()
{
    const FolderNode *f = focusedNode();
    if (!f || f->level == 0)
        return;
    auto *mime = new QMimeData;
    // The id is sent and not the node, as the receiving side looks the folder up again at the
    // drop.
    mime->setData(kFolderMime, f->id.toUtf8());
    auto *drag = new QDrag(VST);
    drag->setMimeData(mime);
    drag->setPixmap(FolderIcon(f->icon).pixmap(16, 16));
    // Blocks until the drop or its cancelling. DropFolder can rebuild the tree meanwhile, so `f`
    // must not be used after this line.
    drag->exec(Qt::MoveAction);
}

// Starts folder drags by hand: a left press on a node arms it, and enough movement with the button
// still held starts it. The press is passed on to the view, which focuses the node, and startDrag
// then takes the focused folder.
bool TFolderTree::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == VST->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *m = static_cast<QMouseEvent *>(event);
            pressed_ = m->button() == Qt::LeftButton &&
                       VST->Model().NodeOf(VST->indexAt(m->position().toPoint())) != tree::NoNode;
            pressPos_ = m->position().toPoint();
            break;
        }
        case QEvent::MouseMove: {
            auto *m = static_cast<QMouseEvent *>(event);
            // Manhattan length adds both directions: at a drag distance of 10, a move of 6 across
            // and 5 down makes 11 and starts the drag, while 5 and 4 do not.
            if (pressed_ && (m->buttons() & Qt::LeftButton) &&
                (m->position().toPoint() - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
                // Disarmed first, because the drag runs its own event loop and may swallow the
                // release that would otherwise do it.
                pressed_ = false;
                startDrag();
                // The move that started the drag is kept from the view; all other events go
                // through to it.
                return true;
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            pressed_ = false;
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace lists
