#pragma once
// Small statement helpers shared by the database routines of the main module
// (internal to data/). Every value is bound by name.

#include "platform/db/fbdb.h"

#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <stdexcept>
#include <utility>

namespace routine_sql {

using Binding = std::pair<QString, QVariant>;

// Runs one statement; returns the rows it touched.
inline int64_t exec(fb::Connection &c, const QString &sql, std::initializer_list<Binding> values = {})
{
    fb::Statement q(c, sql);
    for (const Binding &b : values)
        q.set(b.first, b.second);
    return q.execute();
}

// An id as a value: empty binds NULL.
inline QVariant idOrNull(const QString &id)
{
    return id.isEmpty() ? QVariant() : QVariant(id);
}

// The text of `column` in the row found by `sql`; empty when there is no row
// or the column is NULL.
inline QString readText(fb::Connection &c, const QString &sql, const QString &param, const QString &value,
                        const QString &column)
{
    fb::Statement q(c, sql);
    q.set(param, value);
    q.open();
    if (!q.fetch())
        return {};
    return q.isNull(column) ? QString() : q.asString(column);
}

// The first column of every row found by `sql`.
inline QStringList readIds(fb::Connection &c, const QString &sql, const QString &param, const QString &value)
{
    fb::Statement q(c, sql);
    q.set(param, value);
    q.open();
    QStringList ids;
    while (q.fetch())
        ids << q.asString(0);
    return ids;
}

// The integer in the first column of the first row (a COUNT(*)).
inline int count(fb::Connection &c, const QString &sql, const QString &param, const QString &value)
{
    fb::Statement q(c, sql);
    q.set(param, value);
    q.open();
    q.fetch();
    return q.asInt(0);
}

// The next value of an identifier procedure (STR_GET_<X>_ID) as a ten-digit
// id. `procedure` is always one of the fixed procedure names of the callers.
inline QString newId(fb::Connection &c, const char *procedure)
{
    fb::Statement sp(c, QStringLiteral("EXECUTE PROCEDURE %1").arg(QLatin1String(procedure)));
    sp.execute();
    return fb::formatId(sp.asInt64(QStringLiteral("NEW_ID")));
}

// A step that reports failure ends the routine with a rollback.
inline void must(bool ok)
{
    if (!ok)
        throw std::runtime_error("a step of the routine failed");
}

}  // namespace routine_sql
