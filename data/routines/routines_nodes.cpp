// Whole subtrees of the tables whose rows form a tree by link ids (the three
// folder tables and the material categories): swapping the order codes of two
// siblings, deleting a node with everything below it, and moving a node with
// its subtree under another parent. Each is one transaction (RunRoutine): a
// refusal or a failing statement anywhere leaves every row as it was.

#include "data/modules/dm_db_m.h"
#include "data/routines/routine_sql.h"
#include "data/routines/subtree_join.h"

#include <QSet>
#include <QVariant>

#include <algorithm>
#include <stdexcept>

namespace {

using namespace routine_sql;

QString col(const char *name)
{
    return QString::fromLatin1(name);
}

struct NodeHead {
    bool found = false;
    QString link;
    int level = 0;
    QString code;
};

NodeHead readNode(fb::Connection &c, const TDM_db_m::NodeTable &t, const QString &id)
{
    fb::Statement q(c, QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5 = :ID")
                           .arg(col(t.linkColumn), col(t.levelColumn), col(t.codeColumn), col(t.table),
                                col(t.idColumn)));
    q.set(QStringLiteral("ID"), id);
    q.open();
    NodeHead h;
    if (!q.fetch())
        return h;
    h.found = true;
    h.link = q.isNull(0) ? QString() : q.asString(0);
    h.level = q.isNull(1) ? 0 : q.asInt(1);
    h.code = q.isNull(2) ? QString() : q.asString(2);
    return h;
}

}  // namespace

const TDM_db_m::NodeTable TDM_db_m::M_FOLDER_NODES = {
    "T_M_FOLDER", "M_FOLDER_ID", "M_FOLDER_CD", "LINK_ID", "P_LINK_ID", "NODE_LEVEL", "M_FOLDER_NAME",
    &TDM_db_m::M_FOLDER_DELETE_IN};
const TDM_db_m::NodeTable TDM_db_m::S_FOLDER_NODES = {
    "T_S_FOLDER", "S_FOLDER_ID", "S_FOLDER_CD", "LINK_ID", "P_LINK_ID", "NODE_LEVEL", "S_FOLDER_NAME",
    &TDM_db_m::S_FOLDER_DELETE_IN};
const TDM_db_m::NodeTable TDM_db_m::K_FOLDER_NODES = {
    "T_K_FOLDER", "K_FOLDER_ID", "K_FOLDER_CD", "LINK_ID", "P_LINK_ID", "NODE_LEVEL", "K_FOLDER_NAME",
    &TDM_db_m::K_FOLDER_DELETE_IN};
const TDM_db_m::NodeTable TDM_db_m::B_KUBUN_NODES = {
    "T_B_KUBUN", "B_KUBUN_ID", "B_KUBUN_CD", "B_LINK_ID", "P_B_LINK_ID", "NODE_LEVEL", "B_KUBUN_NAME",
    &TDM_db_m::B_KUBUN_DELETE_IN};

std::vector<TDM_db_m::NodeRow> TDM_db_m::NODE_SUBTREE(fb::Connection &c, const NodeTable &t, const QString &ID)
{
    std::vector<NodeRow> rows;
    const NodeHead head = readNode(c, t, ID);
    if (!head.found)
        return rows;
    rows.push_back({ID, head.link, 0});
    fb::Statement children(c, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = :P ORDER BY %5")
                                  .arg(col(t.idColumn), col(t.linkColumn), col(t.table), col(t.parentColumn),
                                       col(t.codeColumn)));
    // Breadth first: a parent always stands before its children. A link met
    // twice (rows that point in a circle) is walked once.
    QSet<QString> walked;
    for (size_t i = 0; i < rows.size(); ++i) {
        const NodeRow parent = rows[i];
        if (parent.link.isEmpty() || walked.contains(parent.link))
            continue;
        walked.insert(parent.link);
        children.set(QStringLiteral("P"), parent.link);
        children.open();
        while (children.fetch()) {
            const QString id = children.asString(0);
            if (id == ID)
                continue;
            rows.push_back({id, children.isNull(1) ? QString() : children.asString(1), parent.depth + 1});
        }
        children.close();
    }
    return rows;
}

bool TDM_db_m::NODE_CODE_SWAP(const NodeTable &t, const QString &ID1, const QString &ID2)
{
    NODE_GONE = false;
    return RunRoutine(5, [&](fb::Connection &c) {
        const NodeHead a = readNode(c, t, ID1);
        const NodeHead b = readNode(c, t, ID2);
        if (!a.found || !b.found) {
            NODE_GONE = true;
            throw std::runtime_error("a node of the swap is gone");
        }
        const QString sql = QStringLiteral("UPDATE %1 SET %2 = :NEW_CD WHERE %3 = :ID AND %2 = :OLD_CD")
                                .arg(col(t.table), col(t.codeColumn), col(t.idColumn));
        // Each row must still carry the code read above.
        if (exec(c, sql, {{"NEW_CD", b.code}, {"ID", ID1}, {"OLD_CD", a.code}}) != 1 ||
            exec(c, sql, {{"NEW_CD", a.code}, {"ID", ID2}, {"OLD_CD", b.code}}) != 1)
            throw std::runtime_error("a node of the swap was changed meanwhile");
    });
}

bool TDM_db_m::NODE_SUBTREE_DELETE(const NodeTable &t, const QString &ID)
{
    NODE_GONE = false;
    NODE_REFUSAL.clear();
    const bool ok = RunRoutine(5, [&](fb::Connection &c) {
        const NodeHead head = readNode(c, t, ID);
        if (!head.found) {
            NODE_GONE = true;
            throw std::runtime_error("the node is gone");
        }
        if (head.level == 0)
            throw std::runtime_error("the root is never deleted");
        std::vector<NodeRow> rows = NODE_SUBTREE(c, t, ID);
        // Deepest first, so that no row is left pointing at a deleted parent
        // even for a moment.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const NodeRow &x, const NodeRow &y) { return x.depth > y.depth; });
        // Every document of the subtree before anything of it is deleted:
        // one folder's roll-ups then never hold a project that a save of a
        // document of another folder holds its document for.
        QStringList ids;
        for (const NodeRow &r : rows)
            ids << r.id;
        data::LockFiledDocuments(c, t, ids);
        try {
            for (const NodeRow &r : rows)
                (this->*t.deleteNode)(c, r.id);
        } catch (const NodeRefused &e) {
            NODE_REFUSAL = QString::fromStdString(e.what());
            throw;
        }
    });
    return ok;
}

bool TDM_db_m::NODE_SUBTREE_MOVE(const NodeTable &t, const QString &ID, const QString &TARGET_ID)
{
    NODE_GONE = false;
    return RunRoutine(5, [&](fb::Connection &c) {
        const NodeHead node = readNode(c, t, ID);
        const NodeHead target = readNode(c, t, TARGET_ID);
        if (!node.found || !target.found) {
            NODE_GONE = true;
            throw std::runtime_error("the node or its new parent is gone");
        }
        if (node.level == 0)
            throw std::runtime_error("the root never moves");
        const std::vector<NodeRow> rows = NODE_SUBTREE(c, t, ID);
        for (const NodeRow &r : rows)
            if (r.id == TARGET_ID)
                throw std::runtime_error("a node cannot move into its own subtree");
        const int level = target.level + 1;
        exec(c,
             QStringLiteral("UPDATE %1 SET %2 = :P, %3 = :LEVEL WHERE %4 = :ID")
                 .arg(col(t.table), col(t.parentColumn), col(t.levelColumn), col(t.idColumn)),
             {{"P", target.link}, {"LEVEL", level}, {"ID", ID}});
        fb::Statement shift(c, QStringLiteral("UPDATE %1 SET %2 = :LEVEL WHERE %3 = :ID")
                                   .arg(col(t.table), col(t.levelColumn), col(t.idColumn)));
        for (const NodeRow &r : rows) {
            if (r.depth == 0)
                continue;
            shift.set(QStringLiteral("LEVEL"), level + r.depth);
            shift.set(QStringLiteral("ID"), r.id);
            shift.execute();
        }
    });
}
