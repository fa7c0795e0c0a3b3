#pragma once
// Rows written straight into the database for the document tests: a value
// map per row, NULL for an empty QVariant, quoted text.
#include "platform/db/fbdb.h"

#include <QStringList>
#include <QVariant>

#include <map>

using Values = std::map<QString, QVariant>;

namespace docfix {

inline QString literal(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    if (v.typeId() == QMetaType::QString)
        return QStringLiteral("'%1'").arg(v.toString());
    return v.toString();
}

inline void insertRow(fb::Connection &db, const QString &table, const Values &values)
{
    QStringList cols, vals;
    for (const auto &[k, v] : values) {
        cols << k;
        vals << literal(v);
    }
    db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(u','), vals.join(u',')));
}

inline void updateRows(fb::Connection &db, const QString &table, const Values &values, const QString &where)
{
    QStringList sets;
    for (const auto &[k, v] : values)
        sets << k + QStringLiteral(" = ") + literal(v);
    db.execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, sets.join(u','), where));
}

}  // namespace docfix
