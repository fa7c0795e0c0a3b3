/*
 * Builds SQL text that restricts a SELECT to a tree node and everything below it, and claims the
 * rows a folder or project delete will remove. SubtreeJoin produces the join and InsertJoin places
 * it in a statement; neither touches the database. LockFiledDocuments reads the ids filed in the
 * folders and hands project folders on to ClaimProjects, which works table by table in a fixed
 * order.
 */
#include "data/routines/subtree_join.h"

#include "data/routines/routine_sql.h"

#include <cstring>

namespace data {

QString SubtreeJoin(const TDM_db_m::NodeTable &t, const QString &column, const QString &param, const QString &alias)
{
    const QString id = QString::fromLatin1(t.idColumn);
    const QString link = QString::fromLatin1(t.linkColumn);
    const QString parent = QString::fromLatin1(t.parentColumn);
    const QString table = QString::fromLatin1(t.table);
    // The recursion starts at the bound node and adds rows whose parent column equals a LINK
    // already found, so children hang on the link, not the id. The trailing space separates the
    // text from a following WHERE.
    return QStringLiteral("JOIN (WITH RECURSIVE SUB_TREE (ID, LINK) AS (SELECT %1, %2 FROM %3 WHERE %1 = :%4 "
                          "UNION ALL SELECT C.%1, C.%2 FROM %3 C JOIN SUB_TREE S ON C.%5 = S.LINK) "
                          "SELECT ID FROM SUB_TREE) %6 ON %6.ID = %7 ")
        .arg(id, link, table, param, parent, alias, column);
}

QString InsertJoin(const QString &statement, const QString &join)
{
    if (join.isEmpty())
        return statement;
    // The last match is taken because a subquery in the select list may have its own WHERE. In
    // "SELECT A FROM T WHERE B = 1" it is at 15, and inserting at 16 keeps the space before the
    // join.
    const qsizetype where = statement.lastIndexOf(QLatin1String(" WHERE "));
    if (where < 0)
        return statement + u' ' + join;
    QString s = statement;
    s.insert(where + 1, join);
    return s;
}

// Folders below the given ones are not looked up, so `nodeIds` must already name them.
void LockFiledDocuments(fb::Connection &c, const TDM_db_m::NodeTable &t, const QStringList &nodeIds)
{
    struct Filed {
        const char *folderTable;
        const char *table;
        const char *key;
        const char *ids;  // the documents filed in the folder :ID
    };
    static const Filed filed[] = {
        {"T_M_FOLDER", "T_MITSUMORI", "M_ID", "SELECT M_ID FROM T_MITSUMORI WHERE M_FOLDER_ID = :ID"},
        {"T_S_FOLDER", "T_SEIKYU", "S_ID", "SELECT S_ID FROM T_SEIKYU WHERE S_FOLDER_ID = :ID"},
    };
    for (const Filed &f : filed) {
        if (std::strcmp(f.folderTable, t.table) != 0)
            continue;
        QStringList ids;
        // Ids of all folders are gathered first, so that one claim covers the whole table.
        for (const QString &node : nodeIds)
            ids += routine_sql::readIds(c, QString::fromLatin1(f.ids), QStringLiteral("ID"), node);
        routine_sql::claimRows(c, f.table, f.key, ids);
    }
    // A project folder takes its projects with everything they hold.
    if (std::strcmp(t.table, "T_K_FOLDER") == 0) {
        QStringList projects;
        for (const QString &node : nodeIds)
            projects += routine_sql::readIds(c, QStringLiteral("SELECT KOJI_ID FROM T_KOJI WHERE K_FOLDER_ID = :ID"),
                                             QStringLiteral("ID"), node);
        ClaimProjects(c, projects);
    }
}

void ClaimProjects(fb::Connection &c, const QStringList &projectIds)
{
    struct Held {
        const char *table;
        const char *key;
    };
    // The order the saves take them in (see routine_sql::lockRows).
    static const Held held[] = {
        {"T_MITSUMORI", "M_ID"}, {"T_TYUMON", "T_ID"},  {"T_SEIKYU", "S_ID"},
        {"T_NYUKIN", "NYUKIN_ID"}, {"T_KEIYAKU", "K_ID"}, {"T_KOJI", "KOJI_ID"},
    };
    // For T_KOJI the key is KOJI_ID itself, so the query returns the project's own row, or nothing
    // if it is gone.
    for (const Held &h : held) {
        QStringList ids;
        // `table` and `key` are the fixed names above.
        const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE KOJI_ID = :ID")
                                .arg(QLatin1String(h.key), QLatin1String(h.table));
        for (const QString &project : projectIds)
            ids += routine_sql::readIds(c, sql, QStringLiteral("ID"), project);
        routine_sql::claimRows(c, h.table, h.key, ids);
    }
}

}  // namespace data
