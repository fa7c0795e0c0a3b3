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
    return QStringLiteral("JOIN (WITH RECURSIVE SUB_TREE (ID, LINK) AS (SELECT %1, %2 FROM %3 WHERE %1 = :%4 "
                          "UNION ALL SELECT C.%1, C.%2 FROM %3 C JOIN SUB_TREE S ON C.%5 = S.LINK) "
                          "SELECT ID FROM SUB_TREE) %6 ON %6.ID = %7 ")
        .arg(id, link, table, param, parent, alias, column);
}

QString InsertJoin(const QString &statement, const QString &join)
{
    if (join.isEmpty())
        return statement;
    const qsizetype where = statement.lastIndexOf(QLatin1String(" WHERE "));
    if (where < 0)
        return statement + u' ' + join;
    QString s = statement;
    s.insert(where + 1, join);
    return s;
}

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
        {"T_K_FOLDER", "T_MITSUMORI", "M_ID",
         "SELECT M_ID FROM T_MITSUMORI WHERE KOJI_ID IN (SELECT KOJI_ID FROM T_KOJI WHERE K_FOLDER_ID = :ID)"},
        {"T_K_FOLDER", "T_TYUMON", "T_ID",
         "SELECT T_ID FROM T_TYUMON WHERE KOJI_ID IN (SELECT KOJI_ID FROM T_KOJI WHERE K_FOLDER_ID = :ID)"},
        {"T_K_FOLDER", "T_SEIKYU", "S_ID",
         "SELECT S_ID FROM T_SEIKYU WHERE KOJI_ID IN (SELECT KOJI_ID FROM T_KOJI WHERE K_FOLDER_ID = :ID)"},
    };
    for (const Filed &f : filed) {
        if (std::strcmp(f.folderTable, t.table) != 0)
            continue;
        QStringList ids;
        for (const QString &node : nodeIds)
            ids += routine_sql::readIds(c, QString::fromLatin1(f.ids), QStringLiteral("ID"), node);
        routine_sql::claimRows(c, f.table, f.key, ids);
    }
}

}  // namespace data
