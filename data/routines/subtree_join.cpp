#include "data/routines/subtree_join.h"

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

}  // namespace data
