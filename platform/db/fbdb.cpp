/*
 * Wraps the Firebird client library in connection, statement and error types that speak Qt types.
 * Throwing engine calls run through call(), which turns a status vector into an Error; clean-up
 * paths check a status instead and swallow failures. A Statement rewrites named parameters into
 * markers, prepares, lays its values out as an input message, runs in the connection's transaction
 * or a short one of its own, and receives rows in one buffer that the accessors decode. The
 * connection knows its statements, so that a disconnect can drop their handles; they prepare
 * themselves anew when next run after a connect.
 */
#include "platform/db/fbdb.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <QTimeZone>

#include <algorithm>
#include <cstring>
#include <set>

using namespace Firebird;

namespace fb {

namespace {

constexpr int kUtf8CharSet = 4;
// The longest text a VARCHAR parameter carries: 32,765 bytes, which the
// engine reads as 8,191 characters of UTF-8's four bytes at most. No text
// column is wider; a longer text would reach the engine as a "Malformed
// string".
constexpr uint32_t kMaxVaryingBytes = 32765;
constexpr qsizetype kMaxVaryingChars = kMaxVaryingBytes / 4;
// The engine's own codes for a text too long for its place.
constexpr long kArithExcept = 335544321L;       // isc_arith_except
constexpr long kStringTruncation = 335544914L;  // isc_string_truncation
constexpr long kTruncLimits = 335544779L;       // isc_trunc_limits

qsizetype utf8Chars(const QByteArray &bytes)
{
    qsizetype n = 0;
    // Counts the bytes that start a character; UTF-8 continuation bytes have the form 10xxxxxx.
    // The two characters of aé take three bytes, of which the last is skipped.
    for (const char c : bytes)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

constexpr int kOctetsCharSet = 1;

IMaster *master()
{
    static IMaster *m = fb_get_master_interface();
    return m;
}

IUtil *util()
{
    return master()->getUtilInterface();
}

// Turns a status vector into our error with the engine's text.
Error makeError(IStatus *status)
{
    char buf[2048];
    util()->formatStatus(buf, sizeof buf, status);
    const ISC_STATUS *v = status->getErrors();
    long gds = (v && v[0] == isc_arg_gds) ? static_cast<long>(v[1]) : 0;
    int sqlcode = v ? isc_sqlcode(v) : 0;
    // Every code of the vector; the arguments between them are skipped by kind.
    std::vector<long> codes;
    long osError = 0;
    QString osText;
    for (const ISC_STATUS *p = v; p && *p != isc_arg_end;) {
        const ISC_STATUS kind = *p++;
        if (kind == isc_arg_gds)
            codes.push_back(static_cast<long>(*p));
        else if ((kind == isc_arg_unix || kind == isc_arg_win32) && osError == 0)
            osError = static_cast<long>(*p);
        else if (kind == isc_arg_interpreted && osText.isEmpty() && *p)
            osText = QString::fromLocal8Bit(reinterpret_cast<const char *>(*p));
        // A counted string takes two places after its kind, length and pointer; the other kinds
        // take one. A wrong step would read an argument as a kind.
        p += kind == isc_arg_cstring ? 2 : 1;
    }
    Error e(QString::fromUtf8(buf).trimmed(), sqlcode, gds, std::move(codes));
    e.setOsError(osError, osText);
    return e;
}

// Runs an interface call with a throwing status and maps the engine's
// exception to ours.
template <typename F>
auto call(F &&f)
{
    ThrowStatusWrapper st(master()->getStatus());
    try {
        if constexpr (std::is_void_v<decltype(f(&st))>) {
            f(&st);
            st.dispose();
        } else {
            auto r = f(&st);
            st.dispose();
            return r;
        }
    } catch (const FbException &e) {
        // The Error holds its own copies of the text and codes, so it outlives the engine's
        // status, and callers have a single exception type to deal with.
        Error err = makeError(e.getStatus());
        st.dispose();
        throw err;
    }
}

// Holds a parameter block builder while the block is put together and used, and disposes it at the
// end of the scope, also when a call in between throws.
struct Xpb {
    IXpbBuilder *b;
    explicit Xpb(unsigned kind)
    {
        b = call([&](ThrowStatusWrapper *st) { return util()->getXpbBuilder(st, kind, nullptr, 0); });
    }
    ~Xpb() { b->dispose(); }
    void str(unsigned char tag, const QString &v)
    {
        QByteArray u = v.toUtf8();
        call([&](ThrowStatusWrapper *st) { b->insertString(st, tag, u.constData()); });
    }
    void num(unsigned char tag, int v)
    {
        call([&](ThrowStatusWrapper *st) { b->insertInt(st, tag, v); });
    }
    void tag(unsigned char t)
    {
        call([&](ThrowStatusWrapper *st) { b->insertTag(st, t); });
    }
    unsigned length()
    {
        return call([&](ThrowStatusWrapper *st) { return b->getBufferLength(st); });
    }
    // The returned bytes belong to the builder, so the Xpb has to stay in scope, with nothing more
    // inserted, until the engine call that uses them has returned.
    const unsigned char *buffer()
    {
        return call([&](ThrowStatusWrapper *st) { return b->getBuffer(st); });
    }
};

// Starts a read-committed transaction that reads the latest committed record versions and waits
// for locks held by others. Without a positive timeout that wait gets no time limit.
ITransaction *beginTransaction(IAttachment *att, int lockTimeoutSeconds = 0, bool readOnly = false)
{
    Xpb tpb(IXpbBuilder::TPB);
    tpb.tag(readOnly ? isc_tpb_read : isc_tpb_write);
    tpb.tag(isc_tpb_read_committed);
    tpb.tag(isc_tpb_rec_version);
    tpb.tag(isc_tpb_wait);
    if (lockTimeoutSeconds > 0)
        tpb.num(isc_tpb_lock_timeout, lockTimeoutSeconds);
    unsigned len = tpb.length();
    const unsigned char *buf = tpb.buffer();
    return call([&](ThrowStatusWrapper *st) { return att->startTransaction(st, len, buf); });
}

// The reference parameter is cleared in the caller, so calling it again or with an empty handle
// does nothing. A successful rollback gives up the handle itself; after a failed one it still has
// to be released here.
void rollbackQuietly(ITransaction *&tra) noexcept
{
    if (!tra)
        return;
    CheckStatusWrapper st(master()->getStatus());
    tra->rollback(&st);
    if (st.getState() & IStatus::STATE_ERRORS)
        tra->release();
    st.dispose();
    tra = nullptr;
}

void commitOrThrow(ITransaction *&tra)
{
    ITransaction *t = tra;
    // tra keeps its value when the commit throws, so that the caller's handler can still roll the
    // transaction back; it is cleared after success.
    call([&](ThrowStatusWrapper *st) { t->commit(st); });
    tra = nullptr;
}

constexpr int32_t kJulianOfEpoch = 2400001;  // QDate(1858, 11, 17).toJulianDay()

}  // namespace

Error::Error(const QString &text, int sqlCode, long gdsCode, std::vector<long> gdsCodes)
    : std::runtime_error(text.toStdString()), text_(text), sqlCode_(sqlCode), gdsCode_(gdsCode),
      gdsCodes_(std::move(gdsCodes))
{
}

// ---------------------------------------------------------------- Timestamp

Timestamp Timestamp::fromParts(int y, int mo, int d, int h, int mi, int s, int frac10000)
{
    Timestamp t;
    // The engine counts days from 17 November 1858 as day 0; 1 January 1900 has day number 15020.
    t.date = static_cast<int32_t>(QDate(y, mo, d).toJulianDay() - kJulianOfEpoch);
    // Ten-thousandths of a second since midnight: 01:02:03 with frac10000 5 is 3723 × 10000 + 5 =
    // 37230005. The largest time of a day, 863999999, still fits an int.
    t.time = static_cast<uint32_t>(((h * 60 + mi) * 60 + s) * 10000 + frac10000);
    return t;
}

Timestamp Timestamp::fromDate(const QDate &d)
{
    Timestamp t;
    t.date = static_cast<int32_t>(d.toJulianDay() - kJulianOfEpoch);
    return t;
}

Timestamp Timestamp::fromDateTime(const QDateTime &dt)
{
    Timestamp t = fromDate(dt.date());
    t.time = static_cast<uint32_t>(dt.time().msecsSinceStartOfDay()) * 10;
    return t;
}

QDate Timestamp::toDate() const
{
    return QDate::fromJulianDay(static_cast<qint64>(date) + kJulianOfEpoch);
}

QDateTime Timestamp::toDateTime() const
{
    // The division drops the ten-thousandths below a millisecond: 37230005 becomes 3723000 ms,
    // 01:02:03.000. Compare or store the Timestamp itself where that digit counts.
    return QDateTime(toDate(), QTime::fromMSecsSinceStartOfDay(static_cast<int>(time / 10)));
}

QString Timestamp::toSecondsText() const
{
    return toDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

QString formatId(int64_t id)
{
    // Pads to ten digits with leading zeros, 42 to 0000000042; a longer number is not cut.
    return QStringLiteral("%1").arg(id, 10, 10, QLatin1Char('0'));
}

// --------------------------------------------------------------- Connection

struct Connection::Impl {
    IAttachment *att = nullptr;
    ITransaction *tra = nullptr;
    int traNumber = 0;
    ConnectParams params;
    uint64_t generation = 0;  // bumped on every attach; statements re-prepare
    int64_t attachmentId = 0;
    std::set<Statement::Impl *> statements;

    void releaseStatements();
};

Connection::Connection() : d(std::make_unique<Impl>()) {}

Connection::~Connection()
{
    disconnect();
}

namespace {
IAttachment *attach(const ConnectParams &p, bool create, int pageSize)
{
    Xpb dpb(IXpbBuilder::DPB);
    dpb.str(isc_dpb_user_name, p.user);
    if (!p.password.isEmpty())
        dpb.str(isc_dpb_password, p.password);
    if (!p.role.isEmpty())
        dpb.str(isc_dpb_sql_role_name, p.role);
    dpb.str(isc_dpb_lc_ctype, p.charset);
    if (!p.config.isEmpty())
        dpb.str(isc_dpb_config, p.config);
    if (create) {
        dpb.num(isc_dpb_page_size, pageSize);
        dpb.str(isc_dpb_set_db_charset, QStringLiteral("UTF8"));
        dpb.num(isc_dpb_sql_dialect, 3);
    }
    QByteArray path = p.database.toUtf8();
    unsigned len = dpb.length();
    const unsigned char *buf = dpb.buffer();
    IProvider *prov = master()->getDispatcher();
    try {
        IAttachment *att = call([&](ThrowStatusWrapper *st) {
            return create ? prov->createDatabase(st, path.constData(), len, buf)
                          : prov->attachDatabase(st, path.constData(), len, buf);
        });
        prov->release();
        return att;
    } catch (...) {
        prov->release();
        throw;
    }
}
// The attachment's number as the engine gives it; 0 when it does not say.
int64_t attachmentIdOf(IAttachment *att)
{
    const unsigned char items[] = {isc_info_attachment_id, isc_info_end};
    unsigned char buf[32] = {};
    CheckStatusWrapper st(master()->getStatus());
    att->getInfo(&st, sizeof items, items, sizeof buf, buf);
    const bool failed = st.getState() & IStatus::STATE_ERRORS;
    st.dispose();
    // A failed request, an unexpected first tag or a length outside 1 to 8 gives 0, so a connect
    // does not fail merely because the number is unknown.
    if (failed || buf[0] != isc_info_attachment_id)
        return 0;
    // The answer is a tag byte, a two-byte length with the low byte first, then the value. Length
    // 4 with the bytes 2A 01 00 00 is read from the last byte down and gives 0x012A = 298.
    const int len = buf[1] | (buf[2] << 8);
    if (len <= 0 || len > 8)
        return 0;
    int64_t id = 0;
    for (int i = len - 1; i >= 0; --i)  // little-endian, as the engine sends it
        id = (id << 8) | buf[3 + i];
    return id;
}
}  // namespace

void Connection::connect(const ConnectParams &params)
{
    // The old attachment goes first. If attach then throws, the connection is left disconnected
    // and params still holds the previous settings.
    disconnect();
    d->att = attach(params, false, 0);
    d->params = params;
    d->attachmentId = attachmentIdOf(d->att);
    // Statements compare this number with the one they were prepared under and prepare again when
    // it differs.
    ++d->generation;
}

void Connection::createDatabase(const ConnectParams &params, int pageSize)
{
    disconnect();
    d->att = attach(params, true, pageSize);
    d->params = params;
    d->attachmentId = attachmentIdOf(d->att);
    ++d->generation;
}

int64_t Connection::attachmentId() const
{
    return d->att ? d->attachmentId : 0;
}

void Connection::disconnect() noexcept
{
    if (!d->att)
        return;
    // The order matters: statement handles are dropped while the attachment they hang on still
    // exists, then the open transaction is rolled back, and the attachment is detached last.
    d->releaseStatements();
    rollbackQuietly(d->tra);
    CheckStatusWrapper st(master()->getStatus());
    d->att->detach(&st);
    if (st.getState() & IStatus::STATE_ERRORS)
        d->att->release();  // the server has gone: drop our handle
    st.dispose();
    d->att = nullptr;
    d->traNumber = 0;
}

bool Error::isConnectionLost() const
{
    // Looks through the whole vector by has(), because the code that tells of a lost connection
    // need not be the first one.
    return has(isc_network_error) || has(isc_net_read_err) || has(isc_net_write_err) ||
           has(isc_lost_db_connection) || has(isc_shutdown) || has(isc_att_shutdown);
}

bool Connection::connected() const
{
    return d->att != nullptr;
}

const ConnectParams &Connection::params() const
{
    return d->params;
}

bool Error::has(long code) const
{
    return gdsCode_ == code || std::find(gdsCodes_.begin(), gdsCodes_.end(), code) != gdsCodes_.end();
}

bool Error::isLockConflict() const
{
    return has(isc_update_conflict) || has(isc_deadlock) || has(isc_lock_conflict) || has(isc_lock_timeout);
}

bool Error::isUnreadableFile() const
{
    return has(isc_io_error) || has(isc_bug_check) || has(isc_db_corrupt) || has(isc_badpage) ||
           has(isc_bad_checksum);
}

void Connection::startTransaction(int number, int lockTimeoutSeconds)
{
    if (!d->att)
        throw Error(QStringLiteral("データベースに接続されていません。"));
    if (d->tra)
        throw Error(QStringLiteral("トランザクションが既に開始されています。"));
    d->tra = beginTransaction(d->att, lockTimeoutSeconds);
    // The number is the caller's own label for the transaction; it is handed back by
    // transactionNumber and set to 0 when the transaction ends.
    d->traNumber = number;
}

void Connection::commit()
{
    if (!d->tra)
        throw Error(QStringLiteral("トランザクションが開始されていません。"));
    try {
        commitOrThrow(d->tra);
    } catch (...) {
        // A failed commit leaves the handle set, so the transaction is rolled back here. Either
        // way the connection is without a transaction when this method ends, and the error
        // reported is that of the commit.
        rollbackQuietly(d->tra);
        d->traNumber = 0;
        throw;
    }
    d->traNumber = 0;
}

void Connection::rollback() noexcept
{
    rollbackQuietly(d->tra);
    d->traNumber = 0;
}

bool Connection::inTransaction() const
{
    return d->tra != nullptr;
}

int Connection::transactionNumber() const
{
    return d->traNumber;
}

bool Connection::ping() noexcept
{
    if (!d->att)
        return false;
    CheckStatusWrapper st(master()->getStatus());
    d->att->ping(&st);
    bool ok = !(st.getState() & IStatus::STATE_ERRORS);
    st.dispose();
    return ok;
}

int64_t Connection::execute(const QString &sql)
{
    // Runs in a temporary Statement, so colon names in sql are taken as parameters that nobody has
    // set, and execute then throws. Text of that kind goes through executeImmediate.
    Statement s(*this, sql);
    return s.execute();
}

void Connection::executeImmediate(const QString &sql)
{
    if (!d->att)
        throw Error(QStringLiteral("データベースに接続されていません。"));
    ITransaction *tra = d->tra;
    ITransaction *own = nullptr;
    if (!tra)
        tra = own = beginTransaction(d->att);
    QByteArray text = sql.toUtf8();
    try {
        // The text goes out unparsed, so a colon name inside a procedure or trigger body reaches
        // the engine as written. The length 0 tells the engine that the text ends at its null
        // byte, and 3 is the SQL dialect.
        call([&](ThrowStatusWrapper *st) { d->att->execute(st, tra, 0, text.constData(), 3, nullptr, nullptr, nullptr, nullptr); });
        if (own)
            commitOrThrow(own);
    } catch (...) {
        // own is null when the connection's transaction was used, and then nothing is rolled back:
        // that transaction stays open and its owner decides.
        rollbackQuietly(own);
        throw;
    }
}

// ---------------------------------------------------------------- SQL text

int skipSqlQuoted(const QString &sql, int i)
{
    const int n = static_cast<int>(sql.size());
    if (i >= n || (sql[i] != u'\'' && sql[i] != u'"'))
        return -1;
    const QChar q = sql[i];
    int j = i + 1;
    while (j < n) {
        if (sql[j] == q) {
            // A doubled quote is an escaped one and does not end the text: 'it''s' starting at 0
            // gives 7, the index after its last quote. A text without a closing quote reaches to
            // the end of sql.
            if (j + 1 < n && sql[j + 1] == q) {
                j += 2;
                continue;
            }
            return j + 1;
        }
        ++j;
    }
    return n;
}

int skipSqlComment(const QString &sql, int i)
{
    const int n = static_cast<int>(sql.size());
    if (i + 1 >= n)
        return -1;
    if (sql[i] == u'-' && sql[i + 1] == u'-') {
        const int j = static_cast<int>(sql.indexOf(u'\n', i));
        return j < 0 ? n : j;
    }
    if (sql[i] == u'/' && sql[i + 1] == u'*') {
        // The search starts after the opening pair, so that its star cannot also serve as the
        // start of the closing pair.
        const int j = static_cast<int>(sql.indexOf(QStringLiteral("*/"), i + 2));
        return j < 0 ? n : j + 2;
    }
    return -1;
}

// Turns A = :id OR B = :id AND C = ':x' into A = ? OR B = ? AND C = ':x' with the names ID, ID.
// Quoted text and comments are copied whole, names are upper-cased, and a repeated name is listed
// once per marker, in marker order, which Statement::prepare relies on to fill paramSlot.
ParsedSql parseNamedParams(const QString &sql)
{
    ParsedSql out;
    out.text.reserve(sql.size());
    const int n = sql.size();
    auto identStart = [](QChar c) { return c.isLetter() || c == u'_'; };
    auto identPart = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; };
    for (int i = 0; i < n;) {
        QChar c = sql[i];
        int j;
        if ((j = skipSqlQuoted(sql, i)) >= 0 || (j = skipSqlComment(sql, i)) >= 0) {
            out.text += sql.mid(i, j - i);
            i = j;
        } else if (c == u':' && i + 1 < n && identStart(sql[i + 1])) {
            j = i + 1;
            while (j < n && identPart(sql[j]))
                ++j;
            out.names << sql.mid(i + 1, j - i - 1).toUpper();
            out.text += u'?';
            i = j;
        } else {
            out.text += c;
            ++i;
        }
    }
    return out;
}

// ---------------------------------------------------------------- Statement

namespace {

struct ParamValue {
    Kind kind = Kind::Null;
    QByteArray text;  // UTF-8 text or blob bytes
    double d = 0;
    int64_t i = 0;
    Timestamp ts;
    // Separates a parameter deliberately set to NULL from one that was forgotten; inputMessage
    // refuses the latter.
    bool bound = false;
};

struct OutField {
    unsigned type = 0;
    int subType = 0;
    int scale = 0;
    unsigned length = 0;
    unsigned charSet = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
};

}  // namespace

struct Statement::Impl {
    // Kept by reference: the destructor still uses the connection, which therefore has to outlive
    // its statements.
    Connection &conn;
    QString sql;
    ParsedSql parsed;
    IStatement *stmt = nullptr;
    uint64_t generation = 0;
    unsigned type = 0;
    IMessageMetadata *inMeta = nullptr;
    IMessageMetadata *outMeta = nullptr;
    std::vector<ParamValue> params;  // one per distinct name
    // For markers X, X, Y distinctNames is X, Y and paramSlot 0, 0, 1, so a value set once serves
    // both markers of X.
    std::vector<int> paramSlot;      // marker position -> index into params
    QStringList distinctNames;
    std::vector<OutField> outFields;
    std::vector<Column> cols;
    std::vector<unsigned char> outBuf;
    std::vector<QByteArray> blobCache;  // blob contents read with the row
    std::vector<bool> blobRead;
    IResultSet *cursor = nullptr;
    ITransaction *ownTra = nullptr;  // implicit transaction of a cursor/statement
    bool haveRow = false;

    // Input messages already laid out, by the shape of the values (kind and
    // text capacity of each parameter): a statement run for many rows builds
    // its message layout once per shape instead of once per row.
    struct InputLayout {
        std::vector<uint32_t> shape;
        IMessageMetadata *meta = nullptr;
        unsigned length = 0;
        std::vector<unsigned> offset, nullOffset, type;
    };
    std::vector<InputLayout> layouts;
    // The bound keeps a statement with ever-changing shapes from piling up layouts; buildLayout
    // drops the one built first.
    static constexpr size_t kMaxLayouts = 8;

    explicit Impl(Connection &c) : conn(c) { conn.impl()->statements.insert(this); }
    ~Impl()
    {
        // Leaves the set first, then frees the handles. After a disconnect they are already null
        // and no engine call on them is made.
        conn.impl()->statements.erase(this);
        freeHandles(true);
    }

    // Drops what belongs to the prepared state; the SQL, names and parameter values stay, so the
    // statement can be prepared again. With server false the engine is not asked to close anything
    // and the handles are just released, as on a disconnect.
    void freeHandles(bool server) noexcept
    {
        CheckStatusWrapper st(master()->getStatus());
        if (cursor) {
            if (server)
                cursor->close(&st);
            // A successful close consumes the handle; after a failure, or when the engine was not
            // asked, the reference is still ours to release. The statement handle below follows
            // the same rule.
            if (!server || (st.getState() & IStatus::STATE_ERRORS))
                cursor->release();
            st.init();
            cursor = nullptr;
        }
        if (ownTra) {
            if (server)
                rollbackQuietly(ownTra);
            else {
                ownTra->release();
                ownTra = nullptr;
            }
        }
        // A layout takes the declared type of a NULL parameter from inMeta, so it is valid for one
        // prepare and goes with it.
        for (InputLayout &l : layouts)
            l.meta->release();
        layouts.clear();
        if (inMeta) {
            inMeta->release();
            inMeta = nullptr;
        }
        if (outMeta) {
            outMeta->release();
            outMeta = nullptr;
        }
        if (stmt) {
            if (server)
                stmt->free(&st);
            if (!server || (st.getState() & IStatus::STATE_ERRORS))
                stmt->release();
            stmt = nullptr;
        }
        st.dispose();
        haveRow = false;
    }

    IAttachment *att() const
    {
        IAttachment *a = conn.impl()->att;
        if (!a)
            throw Error(QStringLiteral("データベースに接続されていません。"));
        return a;
    }

    void prepareNow()
    {
        freeHandles(true);
        IAttachment *a = att();
        ITransaction *tra = conn.impl()->tra;
        // Preparing needs a transaction; without one of the connection a temporary one is used and
        // committed straight away, since the prepared statement lives on without it.
        ITransaction *tmp = nullptr;
        if (!tra)
            tra = tmp = beginTransaction(a);
        QByteArray text = parsed.text.toUtf8();
        try {
            stmt = call([&](ThrowStatusWrapper *st) {
                return a->prepare(st, tra, 0, text.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA);
            });
            if (tmp)
                commitOrThrow(tmp);
        } catch (...) {
            rollbackQuietly(tmp);
            throw;
        }
        generation = conn.impl()->generation;
        type = call([&](ThrowStatusWrapper *st) { return stmt->getType(st); });
        inMeta = call([&](ThrowStatusWrapper *st) { return stmt->getInputMetadata(st); });
        describeOutput();
    }

    void describeOutput()
    {
        IMessageMetadata *meta = call([&](ThrowStatusWrapper *st) { return stmt->getOutputMetadata(st); });
        // Read texts as UTF-8 and keep everything else in its own type.
        unsigned count = call([&](ThrowStatusWrapper *st) { return meta->getCount(st); });
        IMetadataBuilder *b = call([&](ThrowStatusWrapper *st) { return meta->getBuilder(st); });
        cols.clear();
        outFields.clear();
        for (unsigned i = 0; i < count; ++i) {
            Column c;
            c.name = QString::fromUtf8(call([&](ThrowStatusWrapper *st) { return meta->getAlias(st, i); }));
            c.relation = QString::fromUtf8(call([&](ThrowStatusWrapper *st) { return meta->getRelation(st, i); }));
            // The lowest bit of an SQL type says whether the value may be NULL; it is cleared so
            // that the types compare equal to the SQL_ constants.
            c.sqlType = static_cast<int>(call([&](ThrowStatusWrapper *st) { return meta->getType(st, i); }) & ~1u);
            c.subType = call([&](ThrowStatusWrapper *st) { return meta->getSubType(st, i); });
            c.scale = call([&](ThrowStatusWrapper *st) { return meta->getScale(st, i); });
            c.length = call([&](ThrowStatusWrapper *st) { return meta->getLength(st, i); });
            c.nullable = call([&](ThrowStatusWrapper *st) { return meta->isNullable(st, i); });
            unsigned cs = call([&](ThrowStatusWrapper *st) { return meta->getCharSet(st, i); });
            // Lengths are in bytes, and the engine reserves four per UTF-8 character: a length of
            // 40 means 10 characters. Other character sets are taken as one byte per character.
            if (c.sqlType == SQL_TEXT || c.sqlType == SQL_VARYING)
                c.charLength = cs == kUtf8CharSet ? static_cast<int>(c.length / 4) : static_cast<int>(c.length);
            cols.push_back(c);
        }
        outMeta = call([&](ThrowStatusWrapper *st) { return b->getMetadata(st); });
        b->release();
        meta->release();
        unsigned len = call([&](ThrowStatusWrapper *st) { return outMeta->getMessageLength(st); });
        // Holds one row and is reused by every fetch, so what dataAt and utf8Text point to changes
        // with the next row.
        outBuf.assign(len, 0);
        for (unsigned i = 0; i < count; ++i) {
            OutField f;
            f.type = call([&](ThrowStatusWrapper *st) { return outMeta->getType(st, i); }) & ~1u;
            f.subType = call([&](ThrowStatusWrapper *st) { return outMeta->getSubType(st, i); });
            f.scale = call([&](ThrowStatusWrapper *st) { return outMeta->getScale(st, i); });
            f.length = call([&](ThrowStatusWrapper *st) { return outMeta->getLength(st, i); });
            f.charSet = call([&](ThrowStatusWrapper *st) { return outMeta->getCharSet(st, i); });
            f.offset = call([&](ThrowStatusWrapper *st) { return outMeta->getOffset(st, i); });
            f.nullOffset = call([&](ThrowStatusWrapper *st) { return outMeta->getNullOffset(st, i); });
            outFields.push_back(f);
        }
        blobCache.assign(count, {});
        blobRead.assign(count, false);
    }

    void ensurePrepared()
    {
        if (parsed.text.isEmpty())
            throw Error(QStringLiteral("SQL文が設定されていません。"));
        // Handles are null after a disconnect, and the number catches a statement from an earlier
        // attachment. Parameter values survive the new prepare, as prepareNow does not touch them.
        if (!stmt || generation != conn.impl()->generation)
            prepareNow();
    }

    // Lays out an input message for values of `shape` (see inputMessage).
    InputLayout &buildLayout(std::vector<uint32_t> shape)
    {
        const auto count = static_cast<unsigned>(shape.size());
        IMetadataBuilder *b = call([&](ThrowStatusWrapper *st) { return inMeta->getBuilder(st); });
        IMessageMetadata *meta = nullptr;
        try {
            for (unsigned i = 0; i < count; ++i) {
                const auto kind = static_cast<Kind>(shape[i] >> 24);
                const unsigned capacity = shape[i] & 0xFFFFFFu;
                unsigned declared = call([&](ThrowStatusWrapper *st) { return inMeta->getType(st, i); }) & ~1u;
                auto setType = [&](unsigned t, unsigned len, int scale = 0) {
                    call([&](ThrowStatusWrapper *st) {
                        b->setType(st, i, t | 1u);
                        b->setLength(st, i, len);
                        b->setScale(st, i, scale);
                    });
                };
                switch (kind) {
                case Kind::Null:
                    // A NULL has no type of its own and keeps the declared one; just the nullable
                    // bit is added.
                    call([&](ThrowStatusWrapper *st) { b->setType(st, i, declared | 1u); });
                    break;
                case Kind::Text:
                    // A text for a blob column is sent as a blob, of which the message carries the
                    // identifier and not the bytes.
                    if (declared == SQL_BLOB) {
                        setType(SQL_BLOB, sizeof(ISC_QUAD));
                    } else {
                        setType(SQL_VARYING, capacity);
                        call([&](ThrowStatusWrapper *st) { b->setCharSet(st, i, kUtf8CharSet); });
                    }
                    break;
                case Kind::Blob:
                    setType(SQL_BLOB, sizeof(ISC_QUAD));
                    break;
                case Kind::Double:
                    setType(SQL_DOUBLE, sizeof(double));
                    break;
                case Kind::Int:
                    setType(SQL_LONG, sizeof(int32_t));
                    break;
                case Kind::Int64:
                    setType(SQL_INT64, sizeof(int64_t));
                    break;
                case Kind::Timestamp:
                    setType(SQL_TIMESTAMP, sizeof(ISC_TIMESTAMP));
                    break;
                default:
                    break;
                }
            }
            meta = call([&](ThrowStatusWrapper *st) { return b->getMetadata(st); });
        } catch (...) {
            b->release();
            throw;
        }
        b->release();
        InputLayout l;
        l.shape = std::move(shape);
        l.meta = meta;
        try {
            l.length = call([&](ThrowStatusWrapper *st) { return meta->getMessageLength(st); });
            for (unsigned i = 0; i < count; ++i) {
                l.offset.push_back(call([&](ThrowStatusWrapper *st) { return meta->getOffset(st, i); }));
                l.nullOffset.push_back(call([&](ThrowStatusWrapper *st) { return meta->getNullOffset(st, i); }));
                l.type.push_back(call([&](ThrowStatusWrapper *st) { return meta->getType(st, i); }) & ~1u);
            }
        } catch (...) {
            meta->release();
            throw;
        }
        if (layouts.size() >= kMaxLayouts) {
            // The cache holds a reference of its own. inputMessage takes another for the message
            // in use, so dropping a layout here leaves messages already handed out intact.
            layouts.front().meta->release();
            layouts.erase(layouts.begin());
        }
        layouts.push_back(std::move(l));
        // The reference is good until the next layout is built, since the vector may then grow or
        // lose its first entry.
        return layouts.back();
    }

    // Builds the input message for the current values inside `tra`.
    std::pair<IMessageMetadata *, std::vector<unsigned char>> inputMessage(ITransaction *tra)
    {
        unsigned count = call([&](ThrowStatusWrapper *st) { return inMeta->getCount(st); });
        // A question mark written by hand in the SQL is a marker without a name and shows up here
        // as a difference.
        if (count != static_cast<unsigned>(paramSlot.size()))
            throw Error(QStringLiteral("パラメータの数が一致しません。"));
        if (count == 0) {
            // The extra reference lets the callers release what they get in the same way as a
            // cached layout.
            inMeta->addRef();
            return {inMeta, {}};
        }
        // The shape of this call's values; texts get a capacity rounded up to
        // a power of two so that rows of similar texts share one layout.
        std::vector<uint32_t> shape(count);
        for (unsigned i = 0; i < count; ++i) {
            const ParamValue &p = params[static_cast<size_t>(paramSlot[i])];
            if (!p.bound)
                throw Error(QStringLiteral("パラメータ %1 に値が設定されていません。").arg(distinctNames[paramSlot[i]]));
            uint32_t capacity = 0;
            if (p.kind == Kind::Text) {
                const auto size = static_cast<uint32_t>(p.text.size());
                // A text has at most as many characters as bytes, so the costlier count is needed
                // just above 8,191 bytes.
                if (size > static_cast<uint32_t>(kMaxVaryingChars)) {
                    // Past 8,191 characters a text fits only a blob; for any
                    // other place it is the engine's "string right
                    // truncation", said here before the message is laid out.
                    const qsizetype chars = utf8Chars(p.text);
                    const unsigned declared =
                        call([&](ThrowStatusWrapper *st) { return inMeta->getType(st, i); }) & ~1u;
                    // A text of 8,191 characters takes at most 32,764 bytes, so what passes here
                    // for a VARCHAR fits the capacity of 32,765; a blob is sent in pieces and
                    // needs no such limit.
                    if (chars > kMaxVaryingChars && declared != SQL_BLOB)
                        throw Error(QStringLiteral("arithmetic exception, numeric overflow, or string truncation\n"
                                                   "-string right truncation\n"
                                                   "-expected length %1, actual %2")
                                        .arg(kMaxVaryingChars)
                                        .arg(chars),
                                    -802, kArithExcept, {kArithExcept, kStringTruncation, kTruncLimits});
                }
                // From 16 upwards by doubling: 20 bytes get 32, and 20,000 get 32,768, cut to
                // 32,765.
                capacity = 16;
                while (capacity < size)
                    capacity <<= 1;
                capacity = std::min(capacity, kMaxVaryingBytes);
            }
            shape[i] = (static_cast<uint32_t>(p.kind) << 24) | capacity;
        }
        const InputLayout *layout = nullptr;
        for (const InputLayout &l : layouts)
            if (l.shape == shape)
                layout = &l;
        if (!layout)
            layout = &buildLayout(std::move(shape));
        IMessageMetadata *meta = layout->meta;
        // Held for the caller, who has to release it once the engine call is done; the handler
        // below gives it back when filling fails.
        meta->addRef();
        const unsigned len = layout->length;
        std::vector<unsigned char> buf(len, 0);
        try {
            for (unsigned i = 0; i < count; ++i) {
                const ParamValue &p = params[static_cast<size_t>(paramSlot[i])];
                const unsigned off = layout->offset[i];
                const unsigned nullOff = layout->nullOffset[i];
                const unsigned t = layout->type[i];
                auto *nullFlag = reinterpret_cast<short *>(&buf[nullOff]);
                *nullFlag = p.kind == Kind::Null ? -1 : 0;
                unsigned char *at = &buf[off];
                switch (p.kind) {
                case Kind::Null:
                    break;
                case Kind::Text:
                case Kind::Blob:
                    if (t == SQL_BLOB) {
                        ISC_QUAD id{};
                        // The blob is made in the transaction the statement will run in, as its
                        // identifier is passed on in the message before the blob belongs to a row.
                        IBlob *blob = call([&](ThrowStatusWrapper *st) { return att()->createBlob(st, tra, &id, 0, nullptr); });
                        try {
                            const char *data = p.text.constData();
                            qsizetype left = p.text.size();
                            while (left > 0) {
                                // Sent in pieces, because the engine limits a segment to a 16-bit
                                // length: 70,000 bytes go as 32,768, 32,768 and 4,464.
                                unsigned chunk = static_cast<unsigned>(std::min<qsizetype>(left, 32768));
                                call([&](ThrowStatusWrapper *st) { blob->putSegment(st, chunk, data); });
                                data += chunk;
                                left -= chunk;
                            }
                            call([&](ThrowStatusWrapper *st) { blob->close(st); });
                        } catch (...) {
                            blob->release();
                            throw;
                        }
                        std::memcpy(at, &id, sizeof id);
                    } else {
                        // A VARCHAR lies in the message as a two-byte length followed by the
                        // bytes. The capacity in the shape was chosen no smaller than the text, so
                        // the copy stays inside the field.
                        auto len16 = static_cast<unsigned short>(p.text.size());
                        std::memcpy(at, &len16, sizeof len16);
                        std::memcpy(at + sizeof len16, p.text.constData(), static_cast<size_t>(p.text.size()));
                    }
                    break;
                case Kind::Double:
                    std::memcpy(at, &p.d, sizeof p.d);
                    break;
                case Kind::Int: {
                    auto v = static_cast<int32_t>(p.i);
                    std::memcpy(at, &v, sizeof v);
                    break;
                }
                case Kind::Int64:
                    std::memcpy(at, &p.i, sizeof p.i);
                    break;
                case Kind::Timestamp: {
                    ISC_TIMESTAMP ts{p.ts.date, p.ts.time};
                    std::memcpy(at, &ts, sizeof ts);
                    break;
                }
                default:
                    break;
                }
            }
        } catch (...) {
            meta->release();
            throw;
        }
        return {meta, std::move(buf)};
    }

    // Reads whole blobs into blobCache while the transaction of the row is still there, so that
    // asString and asBlob work after execute has committed its own transaction.
    void readBlobs(ITransaction *tra)
    {
        for (size_t c = 0; c < outFields.size(); ++c) {
            // The cache is emptied for NULL too, otherwise the value of the previous row would
            // remain.
            blobRead[c] = false;
            blobCache[c].clear();
            const OutField &f = outFields[c];
            if (f.type != SQL_BLOB)
                continue;
            if (*reinterpret_cast<const short *>(&outBuf[f.nullOffset]))
                continue;
            ISC_QUAD id;
            std::memcpy(&id, &outBuf[f.offset], sizeof id);
            IBlob *blob = call([&](ThrowStatusWrapper *st) { return att()->openBlob(st, tra, &id, 0, nullptr); });
            QByteArray data;
            char chunk[32768];
            try {
                for (;;) {
                    unsigned got = 0;
                    int r = call([&](ThrowStatusWrapper *st) { return blob->getSegment(st, sizeof chunk, chunk, &got); });
                    // A blob longer than the chunk or made of several segments takes several
                    // rounds; the end is reported by the return value, not by a short read.
                    if (r == IStatus::RESULT_NO_DATA)
                        break;
                    data.append(chunk, got);
                }
                call([&](ThrowStatusWrapper *st) { blob->close(st); });
            } catch (...) {
                blob->release();
                throw;
            }
            blobCache[c] = data;
            blobRead[c] = true;
        }
    }

    // The gate for the accessors: nullAt and dataAt come through here, so a read without a row or
    // with a column out of range throws instead of touching the buffer.
    const OutField &field(int col) const
    {
        if (!haveRow)
            throw Error(QStringLiteral("現在行がありません。"));
        if (col < 0 || col >= static_cast<int>(outFields.size()))
            throw Error(QStringLiteral("列番号 %1 は範囲外です。").arg(col));
        return outFields[static_cast<size_t>(col)];
    }

    bool nullAt(int col) const
    {
        const OutField &f = field(col);
        return *reinterpret_cast<const short *>(&outBuf[f.nullOffset]) != 0;
    }

    const unsigned char *dataAt(int col) const { return &outBuf[field(col).offset]; }
};

void Connection::Impl::releaseStatements()
{
    for (Statement::Impl *s : statements)
        s->freeHandles(false);
}

Statement::Statement(Connection &conn) : d(std::make_unique<Impl>(conn)) {}

Statement::Statement(Connection &conn, const QString &sql) : Statement(conn)
{
    prepare(sql);
}

Statement::~Statement() = default;

void Statement::prepare(const QString &sql)
{
    // The old handles go before the new text is parsed; a failing prepare therefore leaves nothing
    // of the former statement to run.
    d->freeHandles(true);
    d->sql = sql;
    d->parsed = parseNamedParams(sql);
    d->distinctNames.clear();
    d->paramSlot.clear();
    for (const QString &n : d->parsed.names) {
        int idx = static_cast<int>(d->distinctNames.indexOf(n));
        if (idx < 0) {
            idx = static_cast<int>(d->distinctNames.size());
            d->distinctNames << n;
        }
        d->paramSlot.push_back(idx);
    }
    d->params.assign(static_cast<size_t>(d->distinctNames.size()), {});
    d->prepareNow();
}

const QString &Statement::sql() const
{
    return d->sql;
}

QStringList Statement::paramNames() const
{
    return d->distinctNames;
}

bool Statement::hasParam(const QString &name) const
{
    return d->distinctNames.contains(name.toUpper());
}

namespace {
ParamValue &slot(Statement::Impl &d, const QString &name)
{
    int idx = static_cast<int>(d.distinctNames.indexOf(name.toUpper()));
    if (idx < 0)
        throw Error(QStringLiteral("パラメータ %1 がありません。").arg(name));
    ParamValue &p = d.params[static_cast<size_t>(idx)];
    // Resets the whole value, so that nothing of a former kind, such as a long text, stays behind.
    p = ParamValue{};
    p.bound = true;
    return p;
}
}  // namespace

void Statement::setNull(const QString &name)
{
    slot(*d, name).kind = Kind::Null;
}

void Statement::set(const QString &name, const QString &v)
{
    // A null QString is sent as NULL, an empty one as a text of length 0.
    if (v.isNull()) {
        setNull(name);
        return;
    }
    ParamValue &p = slot(*d, name);
    p.kind = Kind::Text;
    p.text = v.toUtf8();
}

void Statement::set(const QString &name, double v)
{
    ParamValue &p = slot(*d, name);
    p.kind = Kind::Double;
    p.d = v;
}

void Statement::set(const QString &name, int v)
{
    ParamValue &p = slot(*d, name);
    p.kind = Kind::Int;
    p.i = v;
}

void Statement::set(const QString &name, int64_t v)
{
    ParamValue &p = slot(*d, name);
    p.kind = Kind::Int64;
    p.i = v;
}

void Statement::set(const QString &name, const Timestamp &v)
{
    ParamValue &p = slot(*d, name);
    p.kind = Kind::Timestamp;
    p.ts = v;
}

void Statement::setBlob(const QString &name, const QByteArray &bytes)
{
    if (bytes.isNull()) {
        setNull(name);
        return;
    }
    ParamValue &p = slot(*d, name);
    p.kind = Kind::Blob;
    p.text = bytes;
}

void Statement::set(const QString &name, const QVariant &v)
{
    if (!v.isValid() || v.isNull()) {
        setNull(name);
        return;
    }
    // Chooses the overload by the stored type. Bool and the signed and 16-bit integers fit an int;
    // the 32-bit unsigned one does not and goes with the 64-bit types.
    switch (v.typeId()) {
    case QMetaType::QString:
        set(name, v.toString());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        set(name, v.toDouble());
        break;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        set(name, v.toInt());
        break;
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Long:
        set(name, static_cast<int64_t>(v.toLongLong()));
        break;
    case QMetaType::QByteArray:
        setBlob(name, v.toByteArray());
        break;
    case QMetaType::QDateTime:
        set(name, Timestamp::fromDateTime(v.toDateTime()));
        break;
    case QMetaType::QDate:
        set(name, Timestamp::fromDate(v.toDate()));
        break;
    default:
        // Timestamp is no built-in type and has no case above; it is recognised by its metatype.
        // What is left over is sent as text.
        if (v.canConvert<Timestamp>() && v.metaType() == QMetaType::fromType<Timestamp>())
            set(name, v.value<Timestamp>());
        else
            set(name, v.toString());
    }
}

void Statement::clearParams()
{
    // Also clears the bound marks, so each parameter must be set again before the next run, or
    // inputMessage throws.
    for (ParamValue &p : d->params)
        p = ParamValue{};
}

int64_t Statement::execute()
{
    close();
    d->ensurePrepared();
    IAttachment *a = d->att();
    ITransaction *tra = d->conn.impl()->tra;
    // own stays null when the connection has a transaction; commit and rollback below then leave
    // that one alone.
    ITransaction *own = nullptr;
    if (!tra)
        tra = own = beginTransaction(a);
    try {
        auto [meta, buf] = d->inputMessage(tra);
        try {
            ITransaction *t = tra;
            call([&](ThrowStatusWrapper *st) {
                d->stmt->execute(st, t, meta, buf.empty() ? nullptr : buf.data(), d->outMeta,
                                 d->outFields.empty() ? nullptr : d->outBuf.data());
            });
        } catch (...) {
            meta->release();
            throw;
        }
        meta->release();
        // A statement with output columns, such as one with RETURNING, delivers its row straight
        // into outBuf.
        d->haveRow = !d->outFields.empty();
        // Has to come before the commit below, since the blobs are opened in this transaction.
        if (d->haveRow)
            d->readBlobs(tra);
        int64_t affected = 0;
        if (d->type != isc_info_sql_stmt_ddl)
            affected = static_cast<int64_t>(call([&](ThrowStatusWrapper *st) { return d->stmt->getAffectedRecords(st); }));
        if (own)
            commitOrThrow(own);
        return affected;
    } catch (...) {
        // The buffer may be half filled, so the row is declared absent before the error goes on.
        d->haveRow = false;
        rollbackQuietly(own);
        throw;
    }
}

namespace {
// Opens the statement's cursor in `tra`; on failure the statement's own
// transaction (when `tra` is it) is rolled back.
void openCursorIn(Statement::Impl &d, ITransaction *tra)
{
    try {
        auto [meta, buf] = d.inputMessage(tra);
        try {
            d.cursor = call([&](ThrowStatusWrapper *st) {
                return d.stmt->openCursor(st, tra, meta, buf.empty() ? nullptr : buf.data(), d.outMeta, 0);
            });
        } catch (...) {
            meta->release();
            throw;
        }
        meta->release();
    } catch (...) {
        rollbackQuietly(d.ownTra);
        throw;
    }
}
}  // namespace

void Statement::open()
{
    close();
    d->ensurePrepared();
    ITransaction *tra = d->conn.impl()->tra;
    // The transaction is kept in ownTra as long as the cursor is open, because fetch reads rows
    // and blobs in it; close ends it.
    if (!tra)
        tra = d->ownTra = beginTransaction(d->att());
    openCursorIn(*d, tra);
}

void Statement::openReadOnly()
{
    close();
    d->ensurePrepared();
    // Takes a transaction of its own even when the connection has one. Uncommitted changes of the
    // connection's transaction are therefore not seen, and a long read does not depend on when
    // that one ends.
    d->ownTra = beginTransaction(d->att(), 0, true);
    openCursorIn(*d, d->ownTra);
}

bool Statement::fetch()
{
    if (!d->cursor)
        return false;
    // The same choice as in open and openReadOnly: the blobs of a row must be read in the
    // transaction of the cursor.
    ITransaction *tra = d->ownTra ? d->ownTra : d->conn.impl()->tra;
    try {
        int r = call([&](ThrowStatusWrapper *st) { return d->cursor->fetchNext(st, d->outBuf.data()); });
        // At the end of the data the result is false and the cursor remains open until close,
        // execute or a new open.
        d->haveRow = r == IStatus::RESULT_OK;
        if (d->haveRow)
            d->readBlobs(tra);
        return d->haveRow;
    } catch (...) {
        d->haveRow = false;
        // An error ends the cursor too, with its own transaction, so a further fetch gives false.
        close();
        throw;
    }
}

// Ends a run and drops the current row but keeps the statement prepared, so the next execute or
// open on the same attachment skips the prepare.
void Statement::close() noexcept
{
    d->haveRow = false;
    CheckStatusWrapper st(master()->getStatus());
    if (d->cursor) {
        d->cursor->close(&st);
        if (st.getState() & IStatus::STATE_ERRORS)
            d->cursor->release();
        d->cursor = nullptr;
    }
    st.dispose();
    // Ended after the cursor that lives in it. It is committed and not rolled back, so what the
    // statement changed while running in it is kept; when the commit fails, it is rolled back.
    if (d->ownTra) {
        CheckStatusWrapper st2(master()->getStatus());
        d->ownTra->commit(&st2);
        if (st2.getState() & IStatus::STATE_ERRORS)
            rollbackQuietly(d->ownTra);
        st2.dispose();
        d->ownTra = nullptr;
    }
}

bool Statement::isOpen() const
{
    return d->cursor != nullptr;
}

int Statement::columnCount() const
{
    return static_cast<int>(d->cols.size());
}

const std::vector<Column> &Statement::columns() const
{
    return d->cols;
}

int Statement::columnIndex(const QString &name) const
{
    // Compares the alias without regard to case; with equal names the first column wins.
    for (size_t i = 0; i < d->cols.size(); ++i)
        if (d->cols[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

int Statement::checkedIndex(const QString &name) const
{
    int i = columnIndex(name);
    if (i < 0)
        throw Error(QStringLiteral("列 %1 がありません。").arg(name));
    return i;
}

Kind Statement::kind(int col) const
{
    if (d->nullAt(col))
        return Kind::Null;
    const OutField &f = d->field(col);
    switch (f.type) {
    case SQL_TEXT:
    case SQL_VARYING:
        return Kind::Text;
    case SQL_DOUBLE:
    case SQL_FLOAT:
    case SQL_D_FLOAT:
        return Kind::Double;
    case SQL_SHORT:
    case SQL_LONG:
        // A NUMERIC column arrives as an integer with a negative scale; it is reported as Double
        // because the decimal point has to be put back.
        return f.scale < 0 ? Kind::Double : Kind::Int;
    case SQL_INT64:
        return f.scale < 0 ? Kind::Double : Kind::Int64;
    case SQL_TIMESTAMP:
        return Kind::Timestamp;
    case SQL_TYPE_DATE:
        return Kind::Date;
    case SQL_TYPE_TIME:
        return Kind::Time;
    case SQL_BLOB:
        return Kind::Blob;
    case SQL_BOOLEAN:
        return Kind::Bool;
    default:
        return Kind::Other;
    }
}

bool Statement::isNull(int col) const
{
    return d->nullAt(col);
}

namespace {
double scaled(int64_t v, int scale)
{
    double r = static_cast<double>(v);
    // Moves the point one place per step: 12345 with scale -2 becomes 1234.5, then 123.45. A scale
    // of 0 leaves the value alone.
    for (int s = scale; s < 0; ++s)
        r /= 10.0;
    return r;
}
}  // namespace

QString Statement::asString(int col) const
{
    if (d->nullAt(col))
        return QString();
    const OutField &f = d->field(col);
    const unsigned char *p = d->dataAt(col);
    switch (f.type) {
    case SQL_TEXT:
        // OCTETS data is no text, so each byte becomes one character. The whole field length is
        // taken, with the blanks that pad a CHAR.
        return f.charSet == kOctetsCharSet ? QString::fromLatin1(reinterpret_cast<const char *>(p), f.length)
                                           : QString::fromUtf8(reinterpret_cast<const char *>(p), f.length);
    case SQL_VARYING: {
        unsigned short len;
        // memcpy is valid whatever the alignment and type of the buffer bytes; the accessors below
        // read their numbers the same way.
        std::memcpy(&len, p, sizeof len);
        return QString::fromUtf8(reinterpret_cast<const char *>(p + 2), len);
    }
    case SQL_BLOB:
        return QString::fromUtf8(d->blobCache[static_cast<size_t>(col)]);
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
        return asTimestamp(col).toSecondsText();
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        // Shows as many decimals as the column has: 12345 with scale -2 gives 123.45, 12000 gives
        // 120.00.
        if (f.scale < 0)
            return QString::number(asDouble(col), 'f', -f.scale);
        return QString::number(asInt64(col));
    case SQL_DOUBLE:
    case SQL_FLOAT:
        // Seventeen significant digits bring the same double back when the text is read; the price
        // is that 0.1 shows as 0.10000000000000001.
        return QString::number(asDouble(col), 'g', 17);
    case SQL_BOOLEAN:
        return *p ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return QString();
    }
}

double Statement::asDouble(int col) const
{
    if (d->nullAt(col))
        return 0.0;
    const OutField &f = d->field(col);
    const unsigned char *p = d->dataAt(col);
    switch (f.type) {
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    case SQL_FLOAT: {
        float v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    case SQL_SHORT: {
        int16_t v;
        std::memcpy(&v, p, sizeof v);
        return scaled(v, f.scale);
    }
    case SQL_LONG: {
        int32_t v;
        std::memcpy(&v, p, sizeof v);
        return scaled(v, f.scale);
    }
    case SQL_INT64: {
        int64_t v;
        std::memcpy(&v, p, sizeof v);
        return scaled(v, f.scale);
    }
    case SQL_TEXT:
    case SQL_VARYING:
        // A CHAR may be padded with blanks, hence the trim; text that is no number gives 0.
        return asString(col).trimmed().toDouble();
    default:
        return 0.0;
    }
}

int64_t Statement::asInt64(int col) const
{
    if (d->nullAt(col))
        return 0;
    const OutField &f = d->field(col);
    const unsigned char *p = d->dataAt(col);
    // Fractions are cut toward zero by the cast: 123.99 gives 123, -2.7 gives -2.
    if (f.scale < 0 || f.type == SQL_DOUBLE || f.type == SQL_FLOAT)
        return static_cast<int64_t>(asDouble(col));
    switch (f.type) {
    case SQL_SHORT: {
        int16_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    case SQL_LONG: {
        int32_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    case SQL_INT64: {
        int64_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    case SQL_BOOLEAN:
        return *p ? 1 : 0;
    case SQL_TEXT:
    case SQL_VARYING:
        return asString(col).trimmed().toLongLong();
    default:
        return 0;
    }
}

int Statement::asInt(int col) const
{
    return static_cast<int>(asInt64(col));
}

Timestamp Statement::asTimestamp(int col) const
{
    if (d->nullAt(col))
        return {};
    const OutField &f = d->field(col);
    const unsigned char *p = d->dataAt(col);
    Timestamp t;
    // A date column fills just the day and a time column just the time of day; the other part
    // stays as Timestamp initialises it.
    if (f.type == SQL_TIMESTAMP) {
        ISC_TIMESTAMP ts;
        std::memcpy(&ts, p, sizeof ts);
        t.date = ts.timestamp_date;
        t.time = ts.timestamp_time;
    } else if (f.type == SQL_TYPE_DATE) {
        ISC_DATE dt;
        std::memcpy(&dt, p, sizeof dt);
        t.date = dt;
    } else if (f.type == SQL_TYPE_TIME) {
        ISC_TIME tm;
        std::memcpy(&tm, p, sizeof tm);
        t.time = tm;
    } else {
        throw Error(QStringLiteral("列 %1 は日時ではありません。").arg(d->cols[static_cast<size_t>(col)].name));
    }
    return t;
}

QByteArray Statement::asBlob(int col) const
{
    if (d->nullAt(col))
        return QByteArray();
    const OutField &f = d->field(col);
    if (f.type == SQL_BLOB)
        return d->blobCache[static_cast<size_t>(col)];
    return asString(col).toUtf8();
}

bool Statement::hasUtf8Text(int col) const
{
    // Looks at the description alone and needs no current row, so it can be asked once after the
    // prepare for the whole result.
    if (col < 0 || col >= static_cast<int>(d->outFields.size()))
        return false;
    const OutField &f = d->outFields[static_cast<size_t>(col)];
    return f.type == SQL_VARYING || (f.type == SQL_TEXT && f.charSet != kOctetsCharSet);
}

QByteArrayView Statement::utf8Text(int col) const
{
    if (d->nullAt(col))
        return {};
    const OutField &f = d->field(col);
    const auto *p = reinterpret_cast<const char *>(d->dataAt(col));
    switch (f.type) {
    case SQL_VARYING: {
        unsigned short len;
        std::memcpy(&len, p, sizeof len);
        // A view into the row buffer without a copy; it holds until the next fetch or execute, or
        // until the statement is prepared again.
        return QByteArrayView(p + 2, len);
    }
    case SQL_TEXT:
        if (f.charSet != kOctetsCharSet)
            return QByteArrayView(p, f.length);
        break;
    default:
        break;
    }
    throw Error(QStringLiteral("列 %1 は UTF-8 の文字列ではありません。").arg(d->cols[static_cast<size_t>(col)].name));
}

QVariant Statement::value(int col) const
{
    switch (kind(col)) {
    case Kind::Null:
        return QVariant();
    case Kind::Text:
        return asString(col);
    case Kind::Double:
        return asDouble(col);
    case Kind::Int:
        return asInt(col);
    case Kind::Int64:
        return QVariant::fromValue<qlonglong>(asInt64(col));
    case Kind::Timestamp:
    case Kind::Date:
    case Kind::Time:
        return QVariant::fromValue(asTimestamp(col));
    case Kind::Blob:
        // Subtype 1 marks a text blob. The index needs no check here, since kind() has already
        // thrown for a bad one.
        return d->outFields[static_cast<size_t>(col)].subType == 1 ? QVariant(asString(col)) : QVariant(asBlob(col));
    case Kind::Bool:
        return asInt(col) != 0;
    default:
        return asString(col);
    }
}

namespace {

// Asked before the library shuts down: a shutdown for a signal is refused,
// every other reason (the program ending) goes ahead.
int refuseSignalShutdown(const int reason, const int mask, void *)
{
    // Nonzero refuses the shutdown. The mask is tested as well, because a refusal has a meaning in
    // the confirmation phase alone.
    return (mask & fb_shut_confirmation) && reason == fb_shutrsn_signal ? 1 : 0;
}

}  // namespace

void DeclineShutdownOnSignal()
{
    // The static makes the registration happen once per process, also when several threads come
    // here together; later calls do nothing. A failed registration is kept as false and not
    // reported.
    static const bool registered = [] {
        ISC_STATUS_ARRAY status{};
        fb_shutdown_callback(status, &refuseSignalShutdown, fb_shut_confirmation, nullptr);
        return status[1] == 0;
    }();
    (void)registered;
}

}  // namespace fb
