/*
 * Keeps an in-memory copy of the estimate lines with their estimates and suppliers and searches it
 * without a query. Refresh brings it up to date by the stamps in T_RIREKI_STAMP: build reads
 * everything, while readEstimate and readSuppliers take in single changes. An estimate id leads to
 * a slot in slots_, a slot lists its line numbers, and Columns::estimate leads from a line back to
 * its slot. Find tests and sorts the live lines and returns their numbers, which Fill turns into
 * dataset rows. Those numbers are positions in Columns that a Refresh may drop or renumber, so no
 * Refresh may come between Find and Fill.
 */
#include "editors/document/history_index.h"

#include "data/schema/search_indexes.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/db/fbdb.h"
#include "platform/text/unicode_str_utils.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

namespace history {

namespace {

// A text as the database's "=" and ORDER BY see it: trailing blanks do not count.
QStringView withoutTrailingBlanks(QStringView s)
{
    qsizetype n = s.size();
    // U+0020 alone counts as a blank; a trailing tab or full-width space stays part of the value.
    // The returned view borrows the caller's text.
    while (n > 0 && s[n - 1] == u' ')
        --n;
    return s.left(n);
}

// The form in which ids serve as map keys: "12  " from a padded column and "12" from another table
// have to meet under one key, so inserts and lookups both cut the blanks.
QString keyOf(const QString &id)
{
    return withoutTrailingBlanks(id).toString();
}

// UTF-16 units reordered so that comparing them compares code points (the
// surrogates of the characters above U+FFFF sort after U+E000..U+FFFF).
inline char16_t codePointOrder(char16_t u)
{
    // Surrogates move up to F800..FFFF and E000..FFFF moves down to D800..F7FF. U+FF71 becomes
    // F771 and the surrogate D83D becomes F83D, so the character above U+FFFF sorts last, as its
    // code point demands.
    if (u >= 0xD800 && u <= 0xDFFF)
        return static_cast<char16_t>(u + 0x2000);
    if (u >= 0xE000)
        return static_cast<char16_t>(u - 0x800);
    return u;
}

// NaN compares unequal even to itself, so a NULL number has to be recognised with std::isnan, not
// with ==.
constexpr double kNullNumber = std::numeric_limits<double>::quiet_NaN();

// NULL sorts before a value and two NULLs tie. Two texts compare blank-padded, two timestamps by
// time, and other pairs as doubles. Columns::Col::compare keeps the same NULL order, so line,
// estimate and supplier keys can be mixed in one sort.
int compareVariants(const QVariant &a, const QVariant &b)
{
    const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return ComparePadded(a.toString(), b.toString());
    if (a.userType() == qMetaTypeId<fb::Timestamp>() &&
        b.userType() == qMetaTypeId<fb::Timestamp>()) {
        const auto x = a.value<fb::Timestamp>(), y = b.value<fb::Timestamp>();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    const double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : (y < x ? 1 : 0);
}

// A typed number as the query's literal compares with a DOUBLE column: the
// decimal digits as an integer divided by the power of ten of its scale.
std::optional<double> literalValue(const QString &plain)
{
    // "12.50" has two digits after the point: scale 2, digits "1250", and 1250 / 100 gives 12.5.
    // Text without a point keeps scale 0 and is not divided.
    QString digits = plain;
    int scale = 0;
    const qsizetype dot = digits.indexOf(u'.');
    if (dot >= 0) {
        scale = static_cast<int>(digits.size() - dot - 1);
        digits.remove(dot, 1);
    }
    bool ok = false;
    const qint64 mantissa = digits.toLongLong(&ok);
    // Digits that overflow 64 bits, or more than 18 decimals, give no value; Find then treats the
    // condition as one that no line meets.
    if (!ok || scale > 18)
        return std::nullopt;
    double d = static_cast<double>(mantissa);
    if (scale > 0)
        d /= std::pow(10.0, scale);
    return d;
}

}  // namespace

// Returns -1, 0 or 1. "AB" and "AB  " give 0, while "AB" against "AB" plus a tab gives 1, because
// the tab is compared with a blank and lies below it.
int ComparePadded(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = codePointOrder(a[i].unicode()), y = codePointOrder(b[i].unicode());
        if (x != y)
            return x < y ? -1 : 1;
    }
    // The shorter text goes on as blanks.
    const QStringView rest = a.size() > n ? a.mid(n) : b.mid(n);
    // The answer for a rest that stands above a blank: the longer text is then the greater one. A
    // rest below a blank turns the sign round.
    const int sign = a.size() > n ? 1 : -1;
    for (const QChar c : rest) {
        if (c == u' ')
            continue;
        return codePointOrder(c.unicode()) < u' ' ? -sign : sign;
    }
    return 0;
}

// Agrees with ComparePadded() == 0, but needs no reordering of units because only equality is
// asked.
bool EqualPadded(QStringView a, QStringView b)
{
    return withoutTrailingBlanks(a) == withoutTrailingBlanks(b);
}

// ---------------------------------------------------------------- storage

// The lines column by column. Texts are kept once per distinct value (a
// search tests each value once, then looks the lines up by the value's
// code), the line ids in one buffer per column; numbers as doubles.
struct LineIndex::Columns {
    // Other takes the columns that define() sees neither as text nor as a plain number, and keeps
    // them as variants. Find can sort by such a column but cannot test it: a condition on it finds
    // nothing.
    enum class Kind { Dict, Text, Number, Other };
    // The vectors that belong to the column's kind hold one entry per line, at the line's number;
    // those of the other kinds stay unused. An append that added no entry, or two, would shift the
    // later lines of this column against the rest.
    struct Col {
        QString name;
        Kind kind = Kind::Other;
        // The doubles in num stand for whole numbers, and value() hands them out as qlonglong. A
        // double holds whole numbers exactly up to 2^53.
        bool integer = false;
        std::vector<uint32_t> code;  // Dict: 0 is NULL
        // Entry 0 is a placeholder for NULL, so real values start at code 1. An empty text is a
        // value of its own with its own code.
        std::vector<QString> dict{QString()};
        // Value to code, by exact text: "A" and "A " are two entries, and the blank-padded
        // comparison is left to the search and the sort.
        QHash<QString, uint32_t> dictIndex;
        // Counted in UTF-16 units from the start of arena. Offsets are kept rather than pointers
        // because the arena moves as it grows.
        std::vector<uint32_t> off, len;  // Text: len kNullText is NULL
        std::u16string arena;
        std::vector<double> num;  // Number: NaN is NULL
        std::vector<QVariant> other;

        static constexpr uint32_t kNullText = 0xFFFFFFFFu;

        // For Dict and Text columns only. On a Text column the line must not be NULL, since the
        // NULL mark would be taken as a length. The view ends with the next append, which may move
        // the storage.
        QStringView text(int line) const
        {
            const auto i = static_cast<size_t>(line);
            if (kind == Kind::Dict)
                return dict[code[i]];
            return QStringView(arena.data() + off[i], static_cast<qsizetype>(len[i]));
        }
        bool isNull(int line) const
        {
            const auto i = static_cast<size_t>(line);
            switch (kind) {
            case Kind::Dict:
                return code[i] == 0;
            case Kind::Text:
                return len[i] == kNullText;
            case Kind::Number:
                return std::isnan(num[i]);
            case Kind::Other:
                return !other[i].isValid() || other[i].isNull();
            }
            return true;
        }
        QVariant value(int line) const
        {
            if (isNull(line))
                return QVariant();
            const auto i = static_cast<size_t>(line);
            switch (kind) {
            case Kind::Dict:
                return dict[code[i]];
            case Kind::Text:
                return text(line).toString();
            case Kind::Number:
                if (integer)
                    return QVariant::fromValue<qlonglong>(static_cast<qlonglong>(num[i]));
                return num[i];
            case Kind::Other:
                return other[i];
            }
            return QVariant();
        }
        // Compares two lines in place, without building variants: NULL first, two NULLs equal,
        // texts blank-padded.
        int compare(int a, int b) const
        {
            const bool an = isNull(a), bn = isNull(b);
            if (an || bn)
                return an == bn ? 0 : (an ? -1 : 1);
            switch (kind) {
            case Kind::Dict:
            case Kind::Text:
                return ComparePadded(text(a), text(b));
            case Kind::Number: {
                const double x = num[static_cast<size_t>(a)], y = num[static_cast<size_t>(b)];
                return x < y ? -1 : (y < x ? 1 : 0);
            }
            case Kind::Other:
                return compareVariants(other[static_cast<size_t>(a)], other[static_cast<size_t>(b)]);
            }
            return 0;
        }
        void appendNull()
        {
            switch (kind) {
            case Kind::Dict:
                code.push_back(0);
                break;
            case Kind::Text:
                // The offset is a filler that keeps off as long as len; the NULL mark in len tells
                // readers not to use it.
                off.push_back(0);
                len.push_back(kNullText);
                break;
            case Kind::Number:
                num.push_back(kNullNumber);
                break;
            case Kind::Other:
                other.emplace_back();
                break;
            }
        }
        void appendText(QStringView s)
        {
            if (kind == Kind::Dict) {
                const QString t = s.toString();
                auto it = dictIndex.constFind(t);
                if (it == dictIndex.constEnd()) {
                    it = dictIndex.insert(t, static_cast<uint32_t>(dict.size()));
                    dict.push_back(t);
                }
                code.push_back(it.value());
                return;
            }
            // The offset is the arena's size before the text goes in, so it has to be stored ahead
            // of the append.
            off.push_back(static_cast<uint32_t>(arena.size()));
            len.push_back(static_cast<uint32_t>(s.size()));
            arena.append(reinterpret_cast<const char16_t *>(s.utf16()), static_cast<size_t>(s.size()));
        }
        // Appends line `line` of `from` (a column of the same kind).
        void appendFrom(const Col &from, int line)
        {
            // NULL is settled first because text() may not be called on a NULL line.
            if (from.isNull(line)) {
                appendNull();
                return;
            }
            switch (kind) {
            case Kind::Dict:
            case Kind::Text:
                // A Dict value is entered anew in this column's own dict. Its code may differ from
                // the one in `from`, and values that no copied line uses are left behind.
                appendText(from.text(line));
                break;
            case Kind::Number:
                num.push_back(from.num[static_cast<size_t>(line)]);
                break;
            case Kind::Other:
                other.push_back(from.other[static_cast<size_t>(line)]);
                break;
            }
        }
    };

    std::vector<Col> cols;
    // Column name to position in cols.
    QHash<QString, int> byName;
    std::vector<int> estimate;  // per line: slot of its estimate, -1 when dropped
    // How many entries of estimate are -1. Such lines keep their place in the columns until
    // compactIfSparse copies the others out.
    int dead = 0;

    // Counts dropped lines too, and is therefore also the number the next appended line will get.
    int lineCount() const { return static_cast<int>(estimate.size()); }
    const Col *find(const QString &name) const
    {
        const auto it = byName.constFind(name);
        return it == byName.constEnd() ? nullptr : &cols[static_cast<size_t>(it.value())];
    }

    // Columns made from a statement's result (the lines' own columns).
    void define(const fb::Statement &st)
    {
        // Meant for fresh Columns: the line entries in estimate are not reset here, and new
        // columns start without lines.
        cols.clear();
        byName.clear();
        for (const fb::Column &c : st.columns()) {
            Col col;
            col.name = c.name;
            const int i = static_cast<int>(cols.size());
            // The engine's type codes of DOUBLE, FLOAT, INTEGER, SMALLINT, BIGINT.
            if (st.hasUtf8Text(i))
                col.kind = kUnique.contains(c.name) ? Kind::Text : Kind::Dict;
            else if (c.sqlType == 480 || c.sqlType == 482) {
                col.kind = Kind::Number;
            } else if ((c.sqlType == 496 || c.sqlType == 500 || c.sqlType == 580) && c.scale == 0) {
                // A scaled column stays Other: with two decimals the stored integer 150 means
                // 1.50, so the bare integer would be the wrong value.
                col.kind = Kind::Number;
                col.integer = true;
            }
            byName.insert(c.name, i);
            cols.push_back(std::move(col));
        }
    }
    // The result column of `st` each column is read from.
    std::vector<int> sources(const fb::Statement &st) const
    {
        // Matched by name, so a later statement may deliver its columns in another order than the
        // one define() saw.
        std::vector<int> out;
        for (const Col &col : cols)
            out.push_back(st.columnIndex(col.name));
        return out;
    }
    // Appends the current row of `st` (`source` from sources()).
    void append(const fb::Statement &st, const std::vector<int> &source, int estimateSlot)
    {
        for (size_t i = 0; i < cols.size(); ++i) {
            Col &col = cols[i];
            const int rc = source[i];
            // A column the statement lacks gets a NULL, which keeps it as long as the others.
            if (rc < 0) {
                col.appendNull();
                continue;
            }
            switch (col.kind) {
            case Kind::Dict:
            case Kind::Text: {
                const QByteArrayView bytes = st.utf8Text(rc);
                // A null data pointer means NULL; an empty text has a pointer and length 0.
                if (!bytes.data()) {
                    col.appendNull();
                    break;
                }
                if (col.kind == Kind::Dict) {
                    col.appendText(QString::fromUtf8(bytes));
                    break;
                }
                // Decoded straight into the column's buffer.
                QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
                const size_t at = col.arena.size();
                // requiredSpace is an upper bound, so the buffer first grows to it and is then cut
                // back to the n units really written. Six bytes holding two kanji at offset 100
                // leave the arena 102 units long.
                col.arena.resize(at + static_cast<size_t>(utf8.requiredSpace(bytes.size())));
                // Taken after the resize, which may have moved the buffer.
                QChar *start = reinterpret_cast<QChar *>(col.arena.data() + at);
                const qsizetype n = utf8.appendToBuffer(start, bytes) - start;
                col.arena.resize(at + static_cast<size_t>(n));
                col.off.push_back(static_cast<uint32_t>(at));
                col.len.push_back(static_cast<uint32_t>(n));
                break;
            }
            case Kind::Number:
                if (st.isNull(rc))
                    col.appendNull();
                else
                    col.num.push_back(col.integer ? static_cast<double>(st.asInt64(rc)) : st.asDouble(rc));
                break;
            case Kind::Other:
                col.other.push_back(st.value(rc));
                break;
            }
        }
        // Last, because lineCount() is the size of this vector: until here it still gives the
        // number of the line being added.
        estimate.push_back(estimateSlot);
    }

    // The texts of (nearly) every line its own, kept in the buffer; the
    // others, the searched ones and the supplier id the join is made through
    // among them, are kept once per distinct value.
    static inline const QStringList kUnique = {QStringLiteral("M_SUB_ID"), QStringLiteral("M_LINK_ID")};
};

LineIndex::LineIndex() : cols_(std::make_unique<Columns>()) {}
LineIndex::~LineIndex() = default;

LineIndex &LineIndex::Of(fb::Connection &c)
{
    // One index per connection object and database, kept until the program ends or until the same
    // connection turns up with another database. A reference from Of() must not be held beyond
    // that switch.
    static std::map<std::pair<const fb::Connection *, QString>, std::unique_ptr<LineIndex>> all;
    auto &slot = all[{&c, c.params().database}];
    if (!slot) {
        // A connection attached to another database no longer needs the old one's.
        for (auto it = all.begin(); it != all.end();) {
            // The entry just made for the current database does not match this test, and erasing
            // other map entries leaves the `slot` reference valid.
            if (it->first.first == &c && it->first.second != c.params().database)
                it = all.erase(it);
            else
                ++it;
        }
        slot = std::make_unique<LineIndex>();
    }
    return *slot;
}

bool LineIndex::Available(fb::Connection &c)
{
    try {
        fb::Statement q(c, rireki_stamps::kAvailableSql);
        q.open();
        // The full number of objects is required, so a partly installed set counts as unavailable,
        // just like a failed query.
        return q.fetch() && q.asInt(0) == rireki_stamps::kObjectCount;
    } catch (const std::exception &) {
        return false;
    }
}

int LineIndex::LineCount() const
{
    // Live lines only; dropped ones still take up room in the columns.
    return cols_->lineCount() - cols_->dead;
}

// ---------------------------------------------------------------- reading

QHash<QString, int64_t> LineIndex::readStamps(fb::Connection &c) const
{
    // The key is KIND followed by the id without trailing blanks, so kind "H" and id "12 " give
    // "H12". Refresh takes the first character as the kind and the rest as the id, which relies on
    // KIND being one character.
    QHash<QString, int64_t> out;
    fb::Statement q(c, QStringLiteral("SELECT KIND, ID, STAMP FROM T_RIREKI_STAMP"));
    q.open();
    while (q.fetch())
        out.insert(q.asString(0) + keyOf(q.asString(1)), q.asInt64(2));
    return out;
}

namespace {

// Has to match what Refresh gets from COUNT(*) and SUM(STAMP): stamps 4, 7 and 9 give {3, 20}, an
// empty table {0, 0}.
std::pair<int64_t, int64_t> summaryOf(const QHash<QString, int64_t> &stamps)
{
    int64_t sum = 0;
    for (const int64_t s : stamps)
        sum += s;
    return {stamps.size(), sum};
}

}  // namespace

void LineIndex::readSuppliers(fb::Connection &c)
{
    // The table is read whole even for one changed supplier; clearing first is what makes deleted
    // suppliers disappear.
    suppliers_.clear();
    fb::Statement q(c, QStringLiteral("SELECT HATTYUSAKI_ID, HATTYUSAKI_CD, HATTYUSAKI_NAME FROM T_HATTYUSAKI"));
    q.open();
    while (q.fetch())
        suppliers_.insert(keyOf(q.asString(0)), {q.value(1), q.value(2)});
}

namespace {

// The columns are read by position: 0 the id, 1 to 4 the values of an Estimate. The text ends
// without a condition because readEstimate adds its own WHERE.
const QString kEstimateColumns = QStringLiteral("SELECT M_ID, M_NO, M_DATE, KOJI_NAME, CUST_NAME FROM T_MITSUMORI");
// Lines with M_PRINT_FLG set do not enter the index. readEstimate continues this text with AND, so
// the WHERE clause has to stay at its end.
const QString kLines = QStringLiteral("SELECT * FROM T_MITSUMORI_SUB WHERE M_PRINT_FLG IS NULL");

QVariant timestampOrNull(const fb::Statement &q, int col)
{
    if (q.isNull(col))
        return QVariant();
    // Wrapped as fb::Timestamp, the type compareVariants looks for; otherwise dates would be
    // compared as plain doubles.
    return QVariant::fromValue(q.asTimestamp(col));
}

}  // namespace

void LineIndex::build(fb::Connection &c)
{
    // The stamps first: whatever changes after they are read is read again
    // at the next refresh, even when the lines below already hold it.
    QHash<QString, int64_t> stamps = readStamps(c);
    readSuppliers(c);
    estimates_.clear();
    slots_.clear();
    free_.clear();
    {
        fb::Statement q(c, kEstimateColumns);
        q.open();
        while (q.fetch()) {
            Estimate e;
            e.M_NO = q.value(1);
            e.M_DATE = timestampOrNull(q, 2);
            e.KOJI_NAME = q.value(3);
            e.CUST_NAME = q.value(4);
            // The slot number is the position the push_back below will fill, so the insert comes
            // first.
            estimates_.insert(keyOf(q.asString(0)), static_cast<int>(slots_.size()));
            slots_.push_back(std::move(e));
        }
    }
    cols_ = std::make_unique<Columns>();
    fb::Statement q(c, kLines);
    q.open();
    cols_->define(q);
    const std::vector<int> source = cols_->sources(q);
    const int mId = q.columnIndex(QStringLiteral("M_ID"));
    QString lastId;
    int lastSlot = -1;
    while (q.fetch()) {
        const QString id = q.asString(mId);
        if (id != lastId) {  // lines of one estimate mostly come together
            const auto it = estimates_.constFind(keyOf(id));
            lastSlot = it == estimates_.constEnd() ? -1 : it.value();
            lastId = id;
        }
        if (lastSlot < 0)
            continue;  // no estimate: the query's join leaves it out
        // lineCount() is the number the next append gives this line; the two statements must keep
        // this order.
        slots_[static_cast<size_t>(lastSlot)].lines.push_back(cols_->lineCount());
        cols_->append(q, source, lastSlot);
    }
    // Stored after the reads have succeeded. If one throws, the old stamps and built_ remain, and
    // the next Refresh sees the difference and reads again.
    stamps_ = std::move(stamps);
    summary_ = summaryOf(stamps_);
    built_ = true;
    ++builds_;
}

void LineIndex::dropLines(int slot)
{
    Estimate &e = slots_[static_cast<size_t>(slot)];
    // The lines are only marked, since removing them from the columns would renumber those behind.
    // Emptying the slot's list afterwards keeps a line from being counted in dead twice.
    for (const int line : e.lines) {
        cols_->estimate[static_cast<size_t>(line)] = -1;
        ++cols_->dead;
    }
    e.lines.clear();
}

// Replaces one estimate: the old lines are dropped, then header and lines are read again and
// appended at the end. `key` is an id without trailing blanks, as keyOf makes it.
void LineIndex::readEstimate(fb::Connection &c, const QString &key)
{
    ++estimateReads_;
    auto it = estimates_.find(key);
    if (it != estimates_.end()) {
        dropLines(it.value());
        // The slot can be handed to another estimate at once, because dropLines has already cut
        // the lines' links to it.
        free_.push_back(it.value());
        slots_[static_cast<size_t>(it.value())] = Estimate();
        estimates_.erase(it);
    }
    fb::Statement h(c, kEstimateColumns + QStringLiteral(" WHERE M_ID = :M_ID"));
    h.set(QStringLiteral("M_ID"), key);
    h.open();
    if (!h.fetch())
        return;  // deleted: its lines are gone from the search
    Estimate e;
    e.M_NO = h.value(1);
    e.M_DATE = timestampOrNull(h, 2);
    e.KOJI_NAME = h.value(3);
    e.CUST_NAME = h.value(4);
    int slot;
    // Freed slots are used up before slots_ grows, so repeated rereads of estimates do not
    // lengthen it.
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
        slots_[static_cast<size_t>(slot)] = std::move(e);
    } else {
        slot = static_cast<int>(slots_.size());
        slots_.push_back(std::move(e));
    }
    estimates_.insert(key, slot);
    fb::Statement q(c, kLines + QStringLiteral(" AND M_ID = :M_ID"));
    q.set(QStringLiteral("M_ID"), key);
    q.open();
    const std::vector<int> source = cols_->sources(q);
    while (q.fetch()) {
        slots_[static_cast<size_t>(slot)].lines.push_back(cols_->lineCount());
        cols_->append(q, source, slot);
    }
}

void LineIndex::compactIfSparse()
{
    Columns &old = *cols_;
    // Both limits must be reached: at least CompactAfter dropped lines, and at least half of the
    // total. With 100000 lines, 50000 must be dropped even when CompactAfter is lower.
    if (old.dead < CompactAfter || old.dead < old.lineCount() / 2)
        return;
    auto fresh = std::make_unique<Columns>();
    // The columns are copied in the same order, so the positions stay valid.
    fresh->byName = old.byName;
    for (const Columns::Col &c : old.cols) {
        Columns::Col col;
        col.name = c.name;
        col.kind = c.kind;
        col.integer = c.integer;
        fresh->cols.push_back(std::move(col));
    }
    // The lists hold old line numbers and are refilled below. The slots themselves do not move, so
    // estimates_ and free_ remain right.
    for (Estimate &e : slots_)
        e.lines.clear();
    for (int line = 0; line < old.lineCount(); ++line) {
        const int slot = old.estimate[static_cast<size_t>(line)];
        if (slot < 0)
            continue;
        slots_[static_cast<size_t>(slot)].lines.push_back(fresh->lineCount());
        for (size_t i = 0; i < old.cols.size(); ++i)
            fresh->cols[i].appendFrom(old.cols[i], line);
        fresh->estimate.push_back(slot);
    }
    cols_ = std::move(fresh);
}

void LineIndex::Refresh(fb::Connection &c)
{
    if (!built_) {
        build(c);
        return;
    }
    {
        fb::Statement q(c, QStringLiteral("SELECT COUNT(*), SUM(STAMP) FROM T_RIREKI_STAMP"));
        q.open();
        if (q.fetch()) {
            // SUM over an empty table is NULL and is taken as 0, as summaryOf does. Equal count
            // and sum count as unchanged, which spares reading the single stamps.
            const std::pair<int64_t, int64_t> now{q.asInt64(0), q.isNull(1) ? 0 : q.asInt64(1)};
            if (now == summary_)
                return;
        }
    }
    QHash<QString, int64_t> stamps = readStamps(c);
    QStringList estimates;
    bool suppliers = false;
    for (auto it = stamps.constBegin(); it != stamps.constEnd(); ++it) {
        // An id not known before yields -1 here, so a stamp of 0 or more marks it as changed.
        if (stamps_.value(it.key(), -1) == it.value())
            continue;
        if (it.key().startsWith(u'H'))
            suppliers = true;
        else
            estimates << it.key().mid(1);
    }
    // Many estimates changed at once (an import, a restored backup): one full read.
    if (estimates.size() > 200) {
        // build reads stamps and suppliers itself, so neither is taken over here. 200 changed
        // estimates are still read one by one; 201 come this way.
        build(c);
        return;
    }
    if (suppliers)
        readSuppliers(c);
    for (const QString &key : estimates)
        readEstimate(c, key);
    // Only after the rereads: had one thrown, the old stamps would make the next Refresh try
    // again. The new stamps were read before the lines, so a change made in between shows up next
    // time.
    stamps_ = std::move(stamps);
    summary_ = summaryOf(stamps_);
    compactIfSparse();
}

// ---------------------------------------------------------------- search

namespace {

// One condition of the search on a text column.
struct TextTest {
    bool exact = false;
    bool empty = false;  // exact on a blank field: the column must be empty or NULL
    // The typed text, its full-width and its half-width form; one hit is enough. Not used when
    // `empty` is set.
    std::array<QString, 3> variants;

    bool matches(const QVariant &v) const
    {
        // NULL passes only the test for a blank field.
        if (!v.isValid() || v.isNull())
            return empty;
        return matches(QStringView(v.toString()));
    }
    bool matches(QStringView s) const
    {
        if (empty)
            return withoutTrailingBlanks(s).isEmpty();
        for (const QString &t : variants) {
            // An exact test for "ABC" takes "ABC  " but not "ABC-10"; a partial one takes both.
            // Upper and lower case differ in either.
            if (exact ? EqualPadded(s, t) : s.contains(t))
                return true;
        }
        return false;
    }
};

enum class Source { Line, Estimate, Supplier };

// A sort key by name; Find resolves it to a column before sorting.
struct Key {
    Source source = Source::Line;
    QString name;
};

}  // namespace

std::optional<std::vector<int>> LineIndex::Find(const SearchTexts &texts, Match match, const QString &sortField) const
{
    // No search at all when the first two texts are blank, whatever the others hold. nullopt tells
    // the caller this apart from an empty vector, which means that nothing matched.
    if (texts[0].trimmed().isEmpty() && texts[1].trimmed().isEmpty())
        return std::nullopt;
    const Columns &cols = *cols_;
    const bool exact = match == Match::Exact;
    const int lineCount = cols.lineCount();

    // Per distinct value of the searched columns, whether it passes.
    struct DictTest {
        const Columns::Col *col;
        // Indexed by dict code, so the text is tested once per distinct value and each line costs
        // one lookup.
        std::vector<char> pass;
    };
    std::vector<DictTest> dictTests;
    struct NumberTest {
        const Columns::Col *col;
        double value;
    };
    std::vector<NumberTest> numberTests;
    std::optional<TextTest> supplierTest;
    // Set when a condition cannot be met. The conditions are joined by AND, so a single one
    // empties the result.
    bool none = false;

    for (int i = 0; i < kFieldCount; ++i) {
        const SearchField &f = kSearchFields[static_cast<size_t>(i)];
        const QString &typed = texts[static_cast<size_t>(i)];
        // The last blank-separated word is the column's name in the index, and a leading "H."
        // marks the supplier table: "H.X Y" gives the name Y and `supplier` true.
        const QString column = QString::fromLatin1(f.column).section(u' ', -1);
        const bool supplier = QLatin1String(f.column).startsWith(QLatin1String("H."));
        if (f.number) {
            // Number fields take part in exact searches only, and text that NumberText does not
            // accept sets no condition.
            if (!exact)
                continue;
            const std::optional<QString> n = NumberText(typed);
            if (!n)
                continue;
            const Columns::Col *col = cols.find(column);
            const std::optional<double> v = literalValue(*n);
            if (!col || col->kind != Columns::Kind::Number || !v) {
                none = true;
                continue;
            }
            numberTests.push_back({col, *v});
            continue;
        }
        TextTest t;
        t.exact = exact;
        if (typed.trimmed().isEmpty()) {
            // A blank field is ignored in a partial search, but in an exact one it demands a blank
            // or NULL column.
            if (!exact)
                continue;
            t.empty = true;
        } else {
            // Typed "A1" also finds lines that hold "Ａ１", and the other way round.
            t.variants = {typed, UnicodeStrUtils::MapText(typed, UnicodeStrUtils::LCMAP_FULLWIDTH),
                          UnicodeStrUtils::MapText(typed, UnicodeStrUtils::LCMAP_HALFWIDTH)};
        }
        if (supplier) {
            // The lines carry the supplier's id, not the name, so this test has to wait until the
            // supplier of a line is known.
            supplierTest = t;
            continue;
        }
        const Columns::Col *col = cols.find(column);
        if (!col || col->kind != Columns::Kind::Dict) {
            none = true;
            continue;
        }
        DictTest d{col, std::vector<char>(col->dict.size())};
        // Code 0 has no text to test; it passes exactly when the field was left blank in an exact
        // search.
        d.pass[0] = t.empty;  // NULL
        for (size_t v = 1; v < col->dict.size(); ++v)
            d.pass[v] = t.matches(QStringView(col->dict[v]));
        dictTests.push_back(std::move(d));
    }
    if (none)
        return std::vector<int>();

    // The supplier of each distinct supplier id of the lines.
    const Columns::Col *supplierId = cols.find(QStringLiteral("HATTYUSAKI_ID"));
    // Indexed by the dict code of HATTYUSAKI_ID, with null where no supplier has that id. The
    // pointers lead into suppliers_, which Find does not change.
    std::vector<const Supplier *> supplierOf;
    if (supplierId && supplierId->kind == Columns::Kind::Dict) {
        supplierOf.assign(supplierId->dict.size(), nullptr);
        for (size_t v = 1; v < supplierId->dict.size(); ++v) {
            const auto it = suppliers_.constFind(withoutTrailingBlanks(supplierId->dict[v]).toString());
            if (it != suppliers_.constEnd())
                supplierOf[v] = &it.value();
        }
    }
    auto supplierOfLine = [&](int line) -> const Supplier * {
        // A dict has at least its entry 0, so an empty table here means the lines have no usable
        // supplier id column.
        if (supplierOf.empty())
            return nullptr;
        return supplierOf[supplierId->code[static_cast<size_t>(line)]];
    };
    // Without that column no line has a supplier, and only the test for a blank name can still
    // pass.
    if (supplierTest && supplierOf.empty() && !supplierTest->empty)
        return std::vector<int>();

    std::vector<int> found;
    for (int line = 0; line < lineCount; ++line) {
        if (cols.estimate[static_cast<size_t>(line)] < 0)
            continue;
        bool pass = true;
        for (const DictTest &d : dictTests)
            if (!d.pass[d.col->code[static_cast<size_t>(line)]]) {
                pass = false;
                break;
            }
        if (!pass)
            continue;
        for (const NumberTest &n : numberTests) {
            const double v = n.col->num[static_cast<size_t>(line)];
            // Exact comparison of doubles works because literalValue builds the number as the
            // database does: typed "12.50" meets a stored 12.5. A NULL never matches.
            if (std::isnan(v) || v != n.value) {
                pass = false;
                break;
            }
        }
        if (!pass)
            continue;
        if (supplierTest) {
            const Supplier *s = supplierOfLine(line);
            // A line without a supplier is tested as if its name were NULL, as an outer join would
            // deliver it.
            if (!supplierTest->matches(s ? s->HATTYUSAKI_NAME : QVariant()))
                continue;
        }
        found.push_back(line);
    }

    // The order of the query: the title's column, the estimate and the line
    // id; without a title the estimate's date and number and the line id.
    std::vector<Key> keys = {{Source::Estimate, QStringLiteral("M_DATE")},
                             {Source::Estimate, QStringLiteral("M_NO")},
                             {Source::Line, QStringLiteral("M_SUB_ID")}};
    if (const std::optional<QString> column = SortColumn(sortField)) {
        const QString name = column->section(u' ', -1);
        Source s = Source::Line;
        if (column->startsWith(QLatin1String("M.")))
            s = Source::Estimate;
        else if (column->startsWith(QLatin1String("H.")))
            s = Source::Supplier;
        // The two ids settle ties, so lines with the same title value come estimate by estimate.
        keys = {{s, name}, {Source::Line, QStringLiteral("M_ID")}, {Source::Line, QStringLiteral("M_SUB_ID")}};
    }
    // The return type is spelled out because a plain lambda would copy a variant at each
    // comparison. The slot index is valid since `found` holds live lines only.
    auto estimateValue = [this, &cols](int line, const QString &name) -> const QVariant & {
        const Estimate &e = slots_[static_cast<size_t>(cols.estimate[static_cast<size_t>(line)])];
        if (name == u"M_NO")
            return e.M_NO;
        if (name == u"M_DATE")
            return e.M_DATE;
        if (name == u"KOJI_NAME")
            return e.KOJI_NAME;
        // Other names end here, so a further estimate column to sort by needs its own branch
        // above.
        return e.CUST_NAME;
    };
    static const QVariant kNull;
    auto supplierValue = [&](int line, const QString &name) -> const QVariant & {
        const Supplier *s = supplierOfLine(line);
        if (!s)
            return kNull;
        return name == u"HATTYUSAKI_CD" ? s->HATTYUSAKI_CD : s->HATTYUSAKI_NAME;
    };
    struct Resolved {
        Source source;
        QString name;
        // Looked up once before the sort. Null for estimate and supplier keys, and for a line
        // column that does not exist, which then counts as a tie.
        const Columns::Col *col;
    };
    std::vector<Resolved> order;
    for (const Key &k : keys)
        order.push_back({k.source, k.name, k.source == Source::Line ? cols.find(k.name) : nullptr});
    // The first key that differs decides. Lines equal in all keys keep the order of their line
    // numbers, which is why the sort has to be stable.
    std::stable_sort(found.begin(), found.end(), [&](int a, int b) {
        for (const Resolved &k : order) {
            int r = 0;
            switch (k.source) {
            case Source::Line:
                r = k.col ? k.col->compare(a, b) : 0;
                break;
            case Source::Estimate:
                r = compareVariants(estimateValue(a, k.name), estimateValue(b, k.name));
                break;
            case Source::Supplier:
                r = compareVariants(supplierValue(a, k.name), supplierValue(b, k.name));
                break;
            }
            if (r != 0)
                return r < 0;
        }
        return false;
    });
    return found;
}

// `found` must come from Find on the index as it stands: a dropped line has slot -1 and an
// outdated number may point to another line. The rows follow the order of `found`.
void LineIndex::Fill(ds::ClientDataSet &out, const std::vector<int> &found) const
{
    const Columns &cols = *cols_;
    const Columns::Col *supplierId = cols.find(QStringLiteral("HATTYUSAKI_ID"));
    struct Target {
        ds::Field *field;
        Source source;
        const Columns::Col *col;
    };
    // Where each field gets its value, worked out once from its name so that the row loop need not
    // search the columns.
    std::vector<Target> targets;
    for (ds::Field *f : out.Fields()) {
        if (f->Kind() != ds::FieldKind::Data)
            continue;
        const QString &name = f->FieldName();
        if (name == u"M_NO" || name == u"M_DATE" || name == u"KOJI_NAME" || name == u"CUST_NAME")
            targets.push_back({f, Source::Estimate, nullptr});
        else if (name == u"HATTYUSAKI_CD" || name == u"HATTYUSAKI_NAME")
            targets.push_back({f, Source::Supplier, nullptr});
        else
            targets.push_back({f, Source::Line, cols.find(name)});
    }
    out.CreateDataSet();
    {
        ds::ControlsOff off(out);
        for (const int line : found) {
            const Estimate &e = slots_[static_cast<size_t>(cols.estimate[static_cast<size_t>(line)])];
            const Supplier *s = nullptr;
            if (supplierId && !supplierId->isNull(line)) {
                // The same blank-free key that readSuppliers stores; a padded id would find
                // nothing.
                const auto it = suppliers_.constFind(withoutTrailingBlanks(supplierId->text(line)).toString());
                if (it != suppliers_.constEnd())
                    s = &it.value();
            }
            out.Append();
            for (const Target &t : targets) {
                QVariant v;
                switch (t.source) {
                case Source::Line:
                    // A field whose name no column carries stays NULL.
                    if (t.col)
                        v = t.col->value(line);
                    break;
                case Source::Estimate: {
                    const QString &n = t.field->FieldName();
                    v = n == u"M_NO" ? e.M_NO : n == u"M_DATE" ? e.M_DATE : n == u"KOJI_NAME" ? e.KOJI_NAME : e.CUST_NAME;
                    break;
                }
                case Source::Supplier:
                    if (s)
                        v = t.field->FieldName() == u"HATTYUSAKI_CD" ? s->HATTYUSAKI_CD : s->HATTYUSAKI_NAME;
                    break;
                }
                // A freshly appended row's fields are left alone for NULL instead of being set.
                if (!v.isNull())
                    t.field->SetValue(v);
            }
            out.Post();
        }
        // The appended rows become the dataset's base data; otherwise they would count as pending
        // inserts.
        out.MergeChangeLog();
        out.First();
    }
}

}  // namespace history
