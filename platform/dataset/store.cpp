// Compact row values and the bulk row list of an undo.

#include "platform/dataset/store_p.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace ds {

namespace {

// The day number takes the upper 32 bits and the time of day the lower ones; the casts through
// uint32_t here and in unpackTimestamp bring negative day numbers back unchanged.
uint64_t packTimestamp(const fb::Timestamp &t)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(t.date)) << 32) | t.time;
}

fb::Timestamp unpackTimestamp(uint64_t w)
{
    fb::Timestamp t;
    t.date = static_cast<int32_t>(static_cast<uint32_t>(w >> 32));
    t.time = static_cast<uint32_t>(w);
    return t;
}

}  // namespace

// ---------------------------------------------------------------------------
// RowValues

void RowValues::reset(const FieldType *types, size_t count)
{
    types_ = types;
    n_ = static_cast<uint32_t>(count);
    // Zeroed memory matters twice: clear presence bits make the columns NULL, and a slot of 0
    // tells setBlob that the column has no place in blobs_ yet. words() reads n_, which therefore
    // has to be set first.
    w_.reset(new uint64_t[words()]());
    garbage_ = 0;
    text_ = QString();
    blobs_.clear();
}

void RowValues::clear()
{
    w_.reset();
    types_ = nullptr;
    n_ = 0;
    garbage_ = 0;
    text_ = QString();
    blobs_.clear();
}

void RowValues::copyFrom(const RowValues &o)
{
    types_ = o.types_;
    n_ = o.n_;
    garbage_ = o.garbage_;
    text_ = o.text_;
    blobs_ = o.blobs_;
    if (o.w_) {
        w_.reset(new uint64_t[words()]);
        std::memcpy(w_.get(), o.w_.get(), words() * sizeof(uint64_t));
    } else {
        w_.reset();
    }
}

QVariant RowValues::get(size_t c) const
{
    if (isNull(c))
        return QVariant();
    const uint64_t w = w_[c];
    switch (types_[c]) {
    case FieldType::WideString: {
        const auto len = static_cast<uint32_t>(w >> 32);
        if (len == kNullText)
            return QString();
        if (len == 0)
            return QStringView(u"").toString();  // empty, not a null QString
        return QString(text_.constData() + static_cast<uint32_t>(w), len);
    }
    case FieldType::Float:
    case FieldType::Currency:
        return std::bit_cast<double>(w);
    case FieldType::Integer:
    case FieldType::SmallInt:
        return static_cast<int>(static_cast<int64_t>(w));
    case FieldType::LargeInt:
        return QVariant::fromValue<qlonglong>(static_cast<int64_t>(w));
    case FieldType::Timestamp:
        return QVariant::fromValue(unpackTimestamp(w));
    case FieldType::Blob:
        return blobs_[static_cast<size_t>(w - 1)];
    }
    return QVariant();
}

void RowValues::release(size_t c)
{
    if (isNull(c))
        return;
    if (types_[c] == FieldType::WideString) {
        const auto len = static_cast<uint32_t>(w_[c] >> 32);
        if (len != kNullText)
            garbage_ += len;
    } else if (types_[c] == FieldType::Blob) {
        // Frees the bytes but keeps the entry, since the slots of other columns refer to blobs_ by
        // position.
        blobs_[static_cast<size_t>(w_[c] - 1)] = QByteArray();
    }
}

void RowValues::set(size_t c, const QVariant &v)
{
    // Has to run before the presence bit changes: release goes by that bit to know whether the
    // slot holds a value, so the text of a column already NULL is not counted as garbage again.
    release(c);
    if (isNullValue(v)) {
        setPresent(c, false);
        return;
    }
    switch (types_[c]) {
    case FieldType::WideString:
        setText(c, v.toString());
        return;
    case FieldType::Float:
    case FieldType::Currency:
        setDouble(c, v.toDouble());
        return;
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::LargeInt:
        setInt(c, v.toLongLong());
        return;
    case FieldType::Timestamp:
        setTimestamp(c, v.value<fb::Timestamp>());
        return;
    case FieldType::Blob:
        setBlob(c, v.toByteArray());
        return;
    }
}

void RowValues::setDouble(size_t c, double v)
{
    w_[c] = std::bit_cast<uint64_t>(v);
    setPresent(c, true);
}

void RowValues::setInt(size_t c, int64_t v)
{
    w_[c] = static_cast<uint64_t>(v);
    setPresent(c, true);
}

void RowValues::setTimestamp(size_t c, const fb::Timestamp &v)
{
    w_[c] = packTimestamp(v);
    setPresent(c, true);
}

void RowValues::setBlob(size_t c, const QByteArray &v)
{
    // A blob column keeps its place in blobs_ once it has one.
    if (w_[c] == 0) {
        blobs_.push_back(v);
        w_[c] = blobs_.size();
    } else {
        blobs_[static_cast<size_t>(w_[c] - 1)] = v;
    }
    setPresent(c, true);
}

void RowValues::setTextSlot(size_t c, uint32_t offset, uint32_t length)
{
    w_[c] = (static_cast<uint64_t>(length) << 32) | offset;
    setPresent(c, true);
}

void RowValues::setText(size_t c, const QString &s)
{
    if (s.isNull()) {
        setTextSlot(c, 0, kNullText);
        return;
    }
    const auto offset = static_cast<uint32_t>(text_.size());
    text_.append(s);
    setTextSlot(c, offset, static_cast<uint32_t>(s.size()));
    // Compacts once the dead units outnumber the live ones. Replacing a 10-unit text by one of 4
    // leaves 14 units, 10 of them dead, and packs; with another text of 8 in the row, 10 dead
    // against 12 live stay as they are.
    if (garbage_ > static_cast<uint32_t>(text_.size()) - garbage_)
        compactText();
}

void RowValues::compactText()
{
    QString packed;
    packed.reserve(text_.size() - garbage_);
    for (size_t c = 0; c < n_; ++c) {
        // A NULL slot may still hold the offset of a former text, so the presence bit decides, not
        // the slot.
        if (types_[c] != FieldType::WideString || isNull(c))
            continue;
        const auto len = static_cast<uint32_t>(w_[c] >> 32);
        if (len == kNullText)
            continue;
        const auto offset = static_cast<uint32_t>(packed.size());
        packed.append(text_.constData() + static_cast<uint32_t>(w_[c]), len);
        w_[c] = (static_cast<uint64_t>(len) << 32) | offset;
    }
    text_ = std::move(packed);
    garbage_ = 0;
}

// ---------------------------------------------------------------------------
// BulkRows

BulkRows::BulkRows(std::vector<Row *> &rows, std::vector<int> moving) : base_(rows)
{
    if (moving.empty())
        return;
    // Sorted order lets the loop close the gaps in one forward pass; the indexes must be distinct.
    // With rows A B C D E and moving 1 and 3, extra_ becomes (1, B), (2, D) and the list A C E.
    std::sort(moving.begin(), moving.end());
    extra_.reserve(moving.size());
    auto out = rows.begin() + moving.front();
    for (size_t j = 0; j < moving.size(); ++j) {
        const auto at = static_cast<size_t>(moving[j]);
        extra_.emplace_back(moving[j] - static_cast<int>(j), rows[at]);
        const auto next = j + 1 < moving.size() ? rows.begin() + moving[j + 1] : rows.end();
        out = std::copy(rows.begin() + static_cast<std::ptrdiff_t>(at) + 1, next, out);
    }
    rows.erase(out, rows.end());
}

// Binary search for the number of extra rows standing before index i; at() and insert() subtract
// it from i to count the base rows before that place.
size_t BulkRows::firstAtOrAfter(int i) const
{
    // The index of extra row j is first + j, which only grows with j.
    size_t lo = 0, hi = extra_.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (extra_[mid].first + static_cast<int>(mid) < i)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

Row *BulkRows::at(int i) const
{
    const size_t j = firstAtOrAfter(i);
    if (j < extra_.size() && extra_[j].first + static_cast<int>(j) == i)
        return extra_[j].second;
    // With base A C E and extra rows (1, B), (2, D), index 2 has one extra row before it and so
    // reads base_[1], which is C.
    return base_[static_cast<size_t>(i) - j];
}

// Searches the rows set apart; a row left in the base list gives -1. Later entries need no change,
// because their first counts base rows and their index falls with their position.
int BulkRows::remove(Row *row)
{
    for (size_t j = 0; j < extra_.size(); ++j) {
        if (extra_[j].second == row) {
            const int i = extra_[j].first + static_cast<int>(j);
            extra_.erase(extra_.begin() + static_cast<std::ptrdiff_t>(j));
            return i;
        }
    }
    return -1;
}

void BulkRows::insert(int i, Row *row)
{
    const size_t j = firstAtOrAfter(i);
    // An extra row already at i keeps its count and moves to i + 1 through its new position.
    extra_.insert(extra_.begin() + static_cast<std::ptrdiff_t>(j), {i - static_cast<int>(j), row});
}

void BulkRows::finish()
{
    // Merged from the back, so that base rows move only once.
    auto b = static_cast<std::ptrdiff_t>(base_.size());
    // Enlarged first, so that the rows can move into the new places at the end; each base row
    // moves up by the number of extra rows before it.
    base_.resize(base_.size() + extra_.size());
    auto out = base_.end();
    for (size_t j = extra_.size(); j-- > 0;) {
        const std::ptrdiff_t before = extra_[j].first;
        out = std::copy_backward(base_.begin() + before, base_.begin() + b, out);
        b = before;
        *--out = extra_[j].second;
        // Lets Store::indexOf start its outward search at the row's new place.
        extra_[j].second->hint = static_cast<int>(out - base_.begin());
    }
    extra_.clear();
}

}  // namespace ds
