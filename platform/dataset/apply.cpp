// Writing a dataset's pending changes to its table.

#include "platform/dataset/dataset.h"
#include "platform/dataset/store_p.h"
#include "platform/db/fbdb.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <memory>
#include <unordered_set>

namespace ds {

namespace {

// Table and column names come from the field list; they are checked to be
// plain identifiers before they become part of SQL text.
QString identifier(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!re.match(name).hasMatch())
        throw DataSetError(QStringLiteral("'%1' は表または列の名前として使えません。").arg(name));
    return name;
}

// Primary key columns of a table as the database reports them.
QStringList primaryKey(fb::Connection &conn, const QString &table)
{
    fb::Statement st(conn, QStringLiteral(
                               "SELECT TRIM(S.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS RC "
                               "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME "
                               "WHERE RC.RDB$RELATION_NAME = :T AND RC.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
                               "ORDER BY S.RDB$FIELD_POSITION"));
    st.set(QStringLiteral("T"), table.toUpper());
    st.open();
    QStringList r;
    while (st.fetch())
        r << st.asString(0);
    st.close();
    return r;
}

}  // namespace

int ClientDataSet::ApplyUpdates(fb::Connection &conn, int maxErrors)
{
    requireActive();
    if (!conn.inTransaction())
        throw DataSetError(QStringLiteral("%1: トランザクションが開始されていません。").arg(objectName()));
    CheckBrowseMode();
    lastApplyError_.clear();
    lastApplyConflict_ = false;
    lastApplyRowBusy_ = false;
    Store &s = *store_;
    if (s.log.empty())
        return 0;
    const QString table = identifier(TableName);
    const auto &cols = s.columns;
    const int ncols = static_cast<int>(cols.size());

    std::vector<int> dataCols;
    for (int c = 0; c < ncols; ++c)
        if (cols[static_cast<size_t>(c)].kind == FieldKind::Data)
            dataCols.push_back(c);

    // Columns of the condition.
    std::vector<int> whereCols;
    if (Mode == UpdateMode::WhereKeyOnly || Mode == UpdateMode::WhereKeyAndChanged) {
        for (int c : dataCols)
            if (cols[static_cast<size_t>(c)].flags.inKey)
                whereCols.push_back(c);
        if (whereCols.empty()) {
            for (const QString &k : primaryKey(conn, table))
                for (int c : dataCols)
                    if (cols[static_cast<size_t>(c)].name.compare(k, Qt::CaseInsensitive) == 0)
                        whereCols.push_back(c);
        }
    }
    if (whereCols.empty()) {
        for (int c : dataCols)
            if (cols[static_cast<size_t>(c)].flags.inWhere && cols[static_cast<size_t>(c)].type != FieldType::Blob)
                whereCols.push_back(c);
    }
    if (whereCols.empty())
        throw DataSetError(QStringLiteral("%1: 更新条件に使える列がありません。").arg(objectName()));

    // Net changes: deleted original rows, modified original rows, new rows.
    std::vector<Row *> deletes, updates, inserts;
    std::unordered_set<Row *> seen;
    for (const LogEntry &e : s.log) {
        Row *r = e.row;
        if (seen.count(r))
            continue;
        if (r->fromDb && !r->live)
            deletes.push_back(r);
        else if (r->fromDb && r->live)
            updates.push_back(r);
        else if (!r->fromDb && r->live)
            inserts.push_back(r);
        else
            continue;
        seen.insert(r);
    }

    QHash<QString, std::shared_ptr<fb::Statement>> prepared;
    auto statement = [&](const QString &sql) {
        auto it = prepared.find(sql);
        if (it != prepared.end())
            return it.value();
        auto st = std::make_shared<fb::Statement>(conn, sql);
        prepared.insert(sql, st);
        return st;
    };
    auto oldOf = [](Row *r) -> const RowValues & { return r->orig.empty() ? r->cells : r->orig; };
    // Each column's checked name and parameter names, made once rather
    // than for every row.
    std::vector<QString> colName(static_cast<size_t>(ncols)), newParam(static_cast<size_t>(ncols)),
        whereParam(static_cast<size_t>(ncols));
    for (int c : dataCols) {
        const auto cc = static_cast<size_t>(c);
        if (cols[cc].flags.inUpdate || std::find(whereCols.begin(), whereCols.end(), c) != whereCols.end())
            colName[cc] = identifier(cols[cc].name);
        newParam[cc] = QLatin1Char('N') + QString::number(c);
        whereParam[cc] = QLatin1Char('W') + QString::number(c);
    }
    auto param = [&](char kind, int c) -> const QString & {
        return kind == 'N' ? newParam[static_cast<size_t>(c)] : whereParam[static_cast<size_t>(c)];
    };

    // The condition text and its values for one row.
    auto whereOf = [&](Row *r, QString &sql, std::vector<std::pair<QString, QVariant>> &binds,
                       const std::vector<int> &changed = {}) {
        const RowValues &old = oldOf(r);
        QStringList parts;
        std::vector<int> condition = whereCols;
        for (int c : changed)
            if (std::find(condition.begin(), condition.end(), c) == condition.end())
                condition.push_back(c);
        for (int c : condition) {
            const QString &col = colName[static_cast<size_t>(c)];
            const QVariant v = old.get(static_cast<size_t>(c));
            if (isNullValue(v)) {
                parts << col + QStringLiteral(" IS NULL");
            } else {
                parts << col + QStringLiteral(" = :") + param('W', c);
                binds.emplace_back(param('W', c), v);
            }
        }
        sql += QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
    };

    int errors = 0;
    auto failed = [&](const QString &text) {
        if (lastApplyError_.isEmpty())
            lastApplyError_ = text;
        ++errors;
        return maxErrors >= 0 && errors > maxErrors;
    };
    auto run = [&](const QString &sql, const std::vector<std::pair<QString, QVariant>> &binds,
                   bool mustTouch) -> bool {
        try {
            auto st = statement(sql);
            st->clearParams();
            for (const auto &b : binds)
                st->set(b.first, b.second);
            const int64_t n = st->execute();
            if (mustTouch && n == 0) {
                lastApplyConflict_ = true;
                return !failed(QStringLiteral("%1: 更新するレコードが見つからないか、他のユーザーによって変更されています。")
                                   .arg(table));
            }
            return true;
        } catch (const fb::Error &e) {
            if (e.isLockConflict())
                lastApplyRowBusy_ = true;
            return !failed(e.text());
        }
    };

    for (Row *r : deletes) {
        QString sql = QStringLiteral("DELETE FROM ") + table;
        std::vector<std::pair<QString, QVariant>> binds;
        whereOf(r, sql, binds);
        if (!run(sql, binds, true))
            return errors;
    }
    for (Row *r : updates) {
        const RowValues &old = oldOf(r);
        QStringList sets;
        std::vector<std::pair<QString, QVariant>> binds;
        std::vector<int> changed;
        for (int c : dataCols) {
            const auto cc = static_cast<size_t>(c);
            if (!cols[cc].flags.inUpdate)
                continue;
            QVariant now = r->cells.get(cc);
            if (sameValue(now, old.get(cc)))
                continue;
            sets << colName[cc] + QStringLiteral(" = :") + param('N', c);
            binds.emplace_back(param('N', c), std::move(now));
            // Blobs cannot be compared in a condition.
            if (Mode == UpdateMode::WhereKeyAndChanged && cols[cc].type != FieldType::Blob)
                changed.push_back(c);
        }
        if (sets.isEmpty())
            continue;
        QString sql = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "));
        whereOf(r, sql, binds, changed);
        if (!run(sql, binds, true))
            return errors;
    }
    // New rows: one statement per set of filled columns (NULL columns are
    // left to the table's defaults), its text made the first time the set
    // comes up.
    QHash<QByteArray, QString> insertSql;
    std::vector<int> filled;
    QByteArray shape;
    std::vector<std::pair<QString, QVariant>> binds;
    for (Row *r : inserts) {
        filled.clear();
        shape.clear();
        binds.clear();
        for (int c : dataCols) {
            const auto cc = static_cast<size_t>(c);
            if (!cols[cc].flags.inUpdate || r->cells.isNull(cc))
                continue;
            filled.push_back(c);
            shape.append(reinterpret_cast<const char *>(&c), sizeof c);
            binds.emplace_back(param('N', c), r->cells.get(cc));
        }
        auto sql = insertSql.find(shape);
        if (sql == insertSql.end()) {
            QStringList names, values;
            for (int c : filled) {
                names << colName[static_cast<size_t>(c)];
                values << QStringLiteral(":") + param('N', c);
            }
            sql = insertSql.insert(shape, names.isEmpty()
                                              ? QStringLiteral("INSERT INTO ") + table + QStringLiteral(" DEFAULT VALUES")
                                              : QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") +
                                                    names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                                                    values.join(QStringLiteral(", ")) + QStringLiteral(")"));
        }
        if (!run(sql.value(), binds, false))
            return errors;
    }
    return errors;
}

}  // namespace ds
