#pragma once
// Row storage shared by a dataset and its cloned cursors (internal).

#include "platform/dataset/field.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <atomic>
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

// The stored values of one row, kept compact: one 8-byte slot per column
// (a double, an integer, a packed timestamp, or the offset and length of a
// text), a bitmap of the columns holding a value (a clear bit is NULL), one
// UTF-16 buffer with all texts of the row, and blobs aside. A value becomes a
// QVariant only when it is read. Copies share the text buffer and the blobs.
//
// The column types come from the store (`types` stays valid while rows live);
// a value assigned must already have its column's stored form (Field::coerce).
class RowValues {
public:
    RowValues() = default;
    RowValues(const RowValues &o) { copyFrom(o); }
    RowValues &operator=(const RowValues &o)
    {
        if (this != &o)
            copyFrom(o);
        return *this;
    }
    RowValues(RowValues &&) noexcept = default;
    RowValues &operator=(RowValues &&) noexcept = default;

    // Every column NULL.
    void reset(const FieldType *types, size_t count);
    // No values at all (an original image not kept).
    void clear();
    bool empty() const { return !w_; }

    bool isNull(size_t c) const { return !(w_[n_ + c / 64] >> (c % 64) & 1u); }
    QVariant get(size_t c) const;
    void set(size_t c, const QVariant &v);

    // Loading: values straight from a fetched row.
    void setDouble(size_t c, double v);
    void setInt(size_t c, int64_t v);
    void setTimestamp(size_t c, const fb::Timestamp &v);
    void setBlob(size_t c, const QByteArray &v);
    // A text at [offset, offset + length) of the buffer given to adoptText.
    void setTextSlot(size_t c, uint32_t offset, uint32_t length);
    void adoptText(QString text) { text_ = std::move(text); }

    // Units of the text buffer no longer referenced (for the tests).
    uint32_t textGarbage() const { return garbage_; }
    qsizetype textSize() const { return text_.size(); }

private:
    // Length of a text slot holding a null QString (a value, not NULL).
    static constexpr uint32_t kNullText = 0xFFFFFFFFu;

    void copyFrom(const RowValues &o);
    void setPresent(size_t c, bool on)
    {
        uint64_t &w = w_[n_ + c / 64];
        const uint64_t bit = uint64_t(1) << (c % 64);
        w = on ? (w | bit) : (w & ~bit);
    }
    size_t words() const { return n_ + (n_ + 63) / 64; }
    // The previous value of a column is about to be replaced.
    void release(size_t c);
    void setText(size_t c, const QString &s);
    void compactText();

    std::unique_ptr<uint64_t[]> w_;  // n_ slots, then the presence bitmap
    const FieldType *types_ = nullptr;
    uint32_t n_ = 0;
    uint32_t garbage_ = 0;  // text units no longer referenced
    QString text_;
    std::vector<QByteArray> blobs_;  // a blob slot holds its index + 1
};

struct Row {
    RowValues cells;             // stored columns (data and in-memory fields)
    RowValues orig;              // values as read, kept from the first change on
    std::vector<QVariant> calc;  // cached calculated values of the owning dataset
    bool calcValid = false;
    bool fromDb = false;         // read from the database (or merged after a save)
    bool live = false;           // part of the rows (not deleted or undone)
    int hint = -1;               // last known index in Store::rows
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

// The row list while many rows are taken out and put back in one undo: the
// rows the undo leaves alone stay where they are in `base` (the store's list,
// closed up), the others are kept apart with the number of base rows before
// them, so that a change does not move the other rows.
class BulkRows {
public:
    // Takes the rows at `moving` (indexes in `rows`) apart from the others.
    BulkRows(std::vector<Row *> &rows, std::vector<int> moving);

    int size() const { return static_cast<int>(base_.size() + extra_.size()); }
    Row *at(int i) const;
    int remove(Row *row);  // returns its index
    void insert(int i, Row *row);
    // Puts the rows back together in the store's list.
    void finish();

private:
    size_t firstAtOrAfter(int i) const;

    std::vector<Row *> &base_;
    std::vector<std::pair<int, Row *>> extra_;  // ordered; first: base rows before it
};

// Versions of every store come from one counter, so that no two states of
// any rows ever share one (ClientDataSet::ChangeStamp).
inline uint64_t nextStoreVersion()
{
    static std::atomic<uint64_t> last{0};
    return ++last;
}

struct Store {
    std::vector<StoreColumn> columns;
    std::vector<FieldType> types;              // of columns; fixed once rows exist
    std::vector<Row *> rows;                   // the rows, in order
    std::vector<std::unique_ptr<Row>> owned;   // every row object, live or not
    std::vector<LogEntry> log;
    std::vector<ClientDataSet *> cursors;
    uint64_t version = nextStoreVersion();     // renewed on every change
    int batch = 0;                             // > 0 while undoing: cursors refresh once at the end
    BulkRows *bulk = nullptr;                  // set during a bulk undo: the rows as they stand

    int rowCount() const { return bulk ? bulk->size() : static_cast<int>(rows.size()); }
    Row *rowAt(int i) const { return bulk ? bulk->at(i) : rows[static_cast<size_t>(i)]; }

    // The row's index in `rows`, or -1. Rows move by a few places at a time,
    // so the search goes outwards from the last known index.
    int indexOf(Row *row)
    {
        const int n = static_cast<int>(rows.size());
        const int h = std::clamp(row->hint, 0, std::max(n - 1, 0));
        for (int d = 0; h - d >= 0 || h + d < n; ++d) {
            if (h + d < n && rows[static_cast<size_t>(h + d)] == row)
                return row->hint = h + d;
            if (d > 0 && h - d >= 0 && rows[static_cast<size_t>(h - d)] == row)
                return row->hint = h - d;
        }
        return -1;
    }
    void initValues(RowValues &v) const { v.reset(types.data(), types.size()); }
    Row *newRow()
    {
        owned.push_back(std::make_unique<Row>());
        Row *r = owned.back().get();
        initValues(r->cells);
        return r;
    }
};

}  // namespace ds
