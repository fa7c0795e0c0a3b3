#pragma once
// Small statement helpers shared by the database routines of the main module
// (internal to data/). Every value is bound by name.

#include "platform/dataset/errors.h"
#include "platform/dataset/money.h"
#include "platform/db/fbdb.h"

#include <QStringList>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <utility>
#include <vector>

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

// The sum of each column over every row of `q` (bound, not yet open),
// exact in four decimals; NULL counts as 0 and no rows give 0. A sum beyond
// the range of amounts throws ds::DataSetError, the total named by
// `caption(column)`: "<caption>：金額が扱える範囲を超えています。".
inline std::vector<Money> sumColumns(fb::Statement &q, const std::function<QString(int)> &caption)
{
    q.open();
    std::vector<Money> sums(static_cast<size_t>(q.columnCount()));
    while (q.fetch())
        for (int i = 0; i < q.columnCount(); ++i) {
            if (q.isNull(i))
                continue;
            try {
                sums[static_cast<size_t>(i)] += Money::fromDouble(q.asDouble(i));
            } catch (const ds::DataSetError &e) {
                throw ds::DataSetError(caption(i) + QStringLiteral("：") + e.text());
            }
        }
    q.close();
    return sums;
}

// A refusal of a figure beyond the range of amounts, as the dataset layer
// words it and as a roll-up's refusal ends ("<total>：金額が...").
inline bool IsRangeRefusal(const QString &text)
{
    return text.endsWith(QStringLiteral("金額が扱える範囲を超えています。"));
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

// The ids without empties and repeats, in ascending order: the order in
// which a routine takes several rows of one table (see lockRows).
inline QStringList orderedIds(QStringList ids)
{
    ids.removeAll(QString());
    ids.sort();
    ids.removeDuplicates();
    return ids;
}

// Takes the rows of `table` whose `key` is one of `ids` for the routine's
// transaction, in ascending order of the ids. A routine that writes several
// rows of a table takes them this way before it writes any, and takes the
// rows of different tables in one order (a document before its project, an
// estimate before its orders, an invoice before its payments): two routines
// then never each hold a row the other waits for; the second one waits for
// the first. `table` and `key` are fixed names of the callers.
inline void lockRows(fb::Connection &c, const char *table, const char *key, const QStringList &ids)
{
    for (const QString &id : orderedIds(ids)) {
        fb::Statement q(c, QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :ID WITH LOCK")
                               .arg(QLatin1String(table), QLatin1String(key)));
        q.set(QStringLiteral("ID"), id);
        q.open();
        q.fetch();
    }
}

// Takes the rows of `table` whose `key` is one of `ids`, in ascending order
// of the ids, for a routine that deletes them or what hangs on them: each
// row is written (its key set to itself). A routine that wrote one of them
// and committed while this one waited for it then makes this one fail as an
// update conflict, so that a delete that comes second to a save is refused
// instead of deleting what was just saved (a plain lock, lockRows, would go
// on once the save committed). `table` and `key` are fixed names of the
// callers.
inline void claimRows(fb::Connection &c, const char *table, const char *key, const QStringList &ids)
{
    for (const QString &id : orderedIds(ids)) {
        fb::Statement q(c, QStringLiteral("UPDATE %1 SET %2 = %2 WHERE %2 = :ID")
                               .arg(QLatin1String(table), QLatin1String(key)));
        q.set(QStringLiteral("ID"), id);
        q.execute();
    }
}

// A step that reports failure ends the routine with a rollback; the text
// the step left in LastErrorText (a roll-up's refusal) stays the routine's.
struct StepFailed : std::runtime_error {
    StepFailed() : std::runtime_error("a step of the routine failed") {}
};
inline void must(bool ok)
{
    if (!ok)
        throw StepFailed();
}

}  // namespace routine_sql
