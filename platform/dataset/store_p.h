#pragma once
// Row storage shared by a dataset and its cloned cursors (internal).

#include "platform/dataset/field.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace ds {

class ClientDataSet;

inline bool isNullValue(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// Equality of stored values: NULL equals only NULL.
inline bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool an = isNullValue(a), bn = isNullValue(b);
    if (an || bn)
        return an == bn;
    return a == b;
}

struct Row {
    std::vector<QVariant> cells;  // stored columns (data and in-memory fields)
    std::vector<QVariant> orig;   // values as read, kept from the first change on
    std::vector<QVariant> calc;   // cached calculated values of the owning dataset
    bool calcValid = false;
    bool fromDb = false;          // read from the database (or merged after a save)
    bool live = false;            // part of the rows (not deleted or undone)
    int hint = -1;                // last known index in Store::rows
};

struct LogEntry {
    enum Kind { Insert, Modify, Delete };
    Kind kind;
    Row *row;
    int index = -1;                                // Insert, Delete: index in Store::rows
    std::vector<std::pair<int, QVariant>> before;  // Modify: changed columns' previous values
    bool hadOrig = false;                          // Modify: row->orig existed before
};

struct StoreColumn {
    QString name;
    FieldKind kind;
    FieldType type;
    int size;
    bool required;
    ProviderFlags flags;
};

struct Store {
    std::vector<StoreColumn> columns;
    std::vector<Row *> rows;                   // the rows, in order
    std::vector<std::unique_ptr<Row>> owned;   // every row object, live or not
    std::vector<LogEntry> log;
    std::vector<ClientDataSet *> cursors;
    uint64_t version = 0;                      // bumped on every change
    int batch = 0;                             // > 0 while undoing: cursors refresh once at the end

    int indexOf(Row *row)
    {
        const int n = static_cast<int>(rows.size());
        if (row->hint >= 0 && row->hint < n && rows[static_cast<size_t>(row->hint)] == row)
            return row->hint;
        for (int i = 0; i < n; ++i) {
            rows[static_cast<size_t>(i)]->hint = i;
            if (rows[static_cast<size_t>(i)] == row)
                return i;
        }
        return -1;
    }
    Row *newRow()
    {
        owned.push_back(std::make_unique<Row>());
        Row *r = owned.back().get();
        r->cells.resize(columns.size());
        return r;
    }
};

}  // namespace ds
