/*
 * Keeps the category rows in a node store and shows them in a tree view that reads its captions
 * from that store. Build is the one path by which stored data reaches the tree: it re-reads the
 * list, relinks the nodes, rebuilds the view on a given id and then emits Rebuilt. Edits go
 * through the category editor and end in Build, while dropped materials are updated one by one and
 * reported through MaterialsMoved. Node ids belong to the current build, so focus is carried
 * across builds by category id.
 */
#include "masters/b_kubun_tree.h"

#include "app/settings/main_settings.h"
#include "data/modules/dm_db_list.h"
#include "data/modules/dm_db_m.h"
#include "data/routines/subtree_join.h"
#include "masters/b_kubun_sub.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/tree/link_build.h"
#include "platform/tree/tree_view.h"
#include "platform/ui/message_box.h"

#include <QMimeData>
#include <QSignalBlocker>
#include <QWidget>

namespace masters {

BKubunTree::BKubunTree(QWidget *parent) : QObject(parent), owner_(parent)
{
    VST = new tree::NodeTreeView(Nodes, [this](tree::NodeId n) { return Nodes.Data(n).R_B_KUBUN_NAME; }, parent);
    VST->setObjectName(QStringLiteral("VST"));
    VST->setToolTip(QStringLiteral("右クリックでメニュー表示"));
    VST->setIndentation(15);
    VST->setHeaderHidden(true);
    // MaterialsMoved is tested at each drag, not here, so the window may set it after
    // construction; while it is empty, no material drop is accepted.
    VST->CanDrop = [this](const QMimeData *m, tree::NodeId) {
        return MaterialsMoved && m && m->hasFormat(MaterialsMime());
    };
    VST->Dropped = [this](const QMimeData *m, tree::NodeId n) {
        if (MaterialsMoved && m && m->hasFormat(MaterialsMime()))
            MoveMaterials(MaterialIds(m), n);
    };
}

void BKubunTree::Build(const QString &id)
{
    std::vector<tree::LinkRow<T_F_BUZAI_VST>> rows;
    ds::ClientDataSet *d = DM_db_list ? DM_db_list->CDS_B_KUBUN_LIST : nullptr;
    // If either data module is missing, no rows are collected and the tree is built from an empty
    // list.
    if (d && DM_db_m) {
        // Closed and opened again so that the rows come from the database as it is now, not from
        // an earlier read.
        d->Close();
        d->Open(DM_db_m->SQLC_DB);
        for (d->First(); !d->Eof(); d->Next()) {
            T_F_BUZAI_VST r;
            r.R_B_KUBUN_ID = d->FieldByName(QStringLiteral("B_KUBUN_ID")).AsString();
            r.R_B_LINK_ID = d->FieldByName(QStringLiteral("B_LINK_ID")).AsString();
            r.R_NODE_LEVEL = d->FieldByName(QStringLiteral("NODE_LEVEL")).AsInteger();
            r.R_B_KUBUN_CD = d->FieldByName(QStringLiteral("B_KUBUN_CD")).AsString();
            r.R_B_KUBUN_NAME = d->FieldByName(QStringLiteral("B_KUBUN_NAME")).AsString();
            // A row carries its own link and its parent's link; nesting follows these links, not
            // the category ids.
            rows.push_back({r.R_B_KUBUN_ID, r.R_B_LINK_ID, d->FieldByName(QStringLiteral("P_B_LINK_ID")).AsString(),
                            r.R_NODE_LEVEL, r});
        }
        d->First();
    }
    tree::BuildFromLinks(Nodes, rows);
    {
        // The view's own signals are held back while its nodes are replaced; listeners hear of the
        // result through Rebuilt, once store and view agree again.
        const QSignalBlocker block(VST);
        VST->Rebuilt(id);
    }
    emit Rebuilt();
}

void BKubunTree::Rebuild()
{
    // The id is fetched as a string before Build replaces the nodes, so it outlives them.
    Build(FocusedId());
}

QString BKubunTree::FocusedId() const
{
    return VST->FocusedKey();
}

bool BKubunTree::CategoryFocused() const
{
    const QString id = FocusedId();
    return !id.isEmpty() && id != kRootBKubunId;
}

QString BKubunTree::NewMaterialCategory() const
{
    return CategoryFocused() ? FocusedId() : QString();
}

CategoryClause BKubunTree::FocusedClause(const QString &column) const
{
    CategoryClause c;
    // For the root or no focus the clause stays empty and binds no parameter, so the query is not
    // narrowed.
    if (!CategoryFocused())
        return c;
    c.params.insert(QStringLiteral("P_B_KUBUN_ID"), FocusedId());
    // Only the exact text "False" selects the single category; any other value, an empty one
    // included, takes the subtree. For the column M.B_KUBUN_ID the condition reads "AND
    // M.B_KUBUN_ID = :P_B_KUBUN_ID ", with the focused id bound by name.
    if (settings::Current().SUB_FOLDER_UNION_FLG == QLatin1String("False")) {
        c.where = QStringLiteral("AND  %1 = :P_B_KUBUN_ID ").arg(column);
        return c;
    }
    // The focused category and every category below it, as stored now.
    c.join = data::SubtreeJoin(TDM_db_m::B_KUBUN_NODES, column, QStringLiteral("P_B_KUBUN_ID"),
                               QStringLiteral("SUB_KUBUN"));
    return c;
}

bool BKubunTree::MoveMaterials(const QStringList &ids, tree::NodeId target)
{
    if (target == tree::NoNode || !Nodes.IsValid(target) || ids.isEmpty() || !DM_db_m)
        return false;
    const QString kubun = Nodes.Data(target).R_B_KUBUN_ID;
    for (const QString &id : ids)
        if (!DM_db_m->BUZAI_B_KUBUN_UPDATE(id, kubun))
            MessageBox::error(DM_db_m->FailureText(QStringLiteral("エラーが発生しました。"), QStringLiteral("部材"),
                                                   QStringLiteral("実行")),
                              owner_);
    // Called once after the whole batch, also when some updates failed. The test is needed because
    // calling an empty std::function throws.
    if (MaterialsMoved)
        MaterialsMoved();
    return true;
}

QString BKubunTree::MaterialsMime()
{
    return QStringLiteral("application/x-qv-buzai-ids");
}

QMimeData *BKubunTree::MaterialsData(const QStringList &ids)
{
    if (ids.isEmpty())
        return nullptr;
    auto *mime = new QMimeData;
    // The ids travel as one comma-separated UTF-8 text, "12,15" for two materials, so an id must
    // not contain a comma.
    mime->setData(MaterialsMime(), ids.join(u',').toUtf8());
    return mime;
}

QStringList BKubunTree::MaterialIds(const QMimeData *data)
{
    if (!data || !data->hasFormat(MaterialsMime()))
        return {};
    // Empty parts are dropped: "12,,15" gives two ids, and an empty text gives none.
    return QString::fromUtf8(data->data(MaterialsMime())).split(u',', Qt::SkipEmptyParts);
}

bool BKubunTree::NewCategory()
{
    const tree::NodeId n = VST->Focused();
    if (n == tree::NoNode || !Nodes.IsValid(n))
        return false;
    // The root is accepted as a parent here, unlike in RenameFocused, so categories can be added
    // directly under it.
    const T_F_BUZAI_VST &parent = Nodes.Data(n);
    return OpenBKubunNew(owner_, parent.R_B_LINK_ID, parent.R_NODE_LEVEL, [this](const QString &id) { saved(id); });
}

bool BKubunTree::RenameFocused()
{
    if (!CategoryFocused())
        return false;
    return OpenBKubunRename(owner_, FocusedId(), [this](const QString &id) { saved(id); });
}

void BKubunTree::saved(const QString &id)
{
    // Build must come first, since it sets the focused node that is then centred and reported.
    Build(id);
    VST->scrollTo(VST->currentIndex(), QAbstractItemView::PositionAtCenter);
    VST->FlushChange();  // the owner's list follows the focused category now
}

void BKubunTree::FullExpand()
{
    // The open state is kept in the store as well as in the view, so both are changed together.
    for (tree::NodeId n = Nodes.First(); n != tree::NoNode; n = Nodes.Next(n))
        Nodes.SetExpanded(n, true);
    VST->expandAll();
}

void BKubunTree::FullCollapse()
{
    for (tree::NodeId n = Nodes.First(); n != tree::NoNode; n = Nodes.Next(n))
        Nodes.SetExpanded(n, false);
    VST->collapseAll();
}

}  // namespace masters
