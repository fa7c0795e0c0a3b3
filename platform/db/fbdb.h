#pragma once
// Thin access layer over the Firebird client library's interface API.
//
// One Connection is one attachment. Work runs in explicit transactions
// (read committed, record version, wait); a statement used while no explicit
// transaction is open runs in a short transaction of its own that ends with
// the statement (commit on success, rollback on error).
// Statements take named parameters (":M_ID"); values are bound by name and
// every outside value travels as a parameter, never as SQL text.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace fb {

// A database error with the server's own text.
class Error : public std::runtime_error {
public:
    explicit Error(const QString &text, int sqlCode = 0, long gdsCode = 0, std::vector<long> gdsCodes = {});
    QString text() const { return text_; }
    int sqlCode() const { return sqlCode_; }
    long gdsCode() const { return gdsCode_; }
    // Whether `code` is anywhere in the engine's status (the first code is
    // often a general one: an update conflict comes as "deadlock" first).
    bool has(long code) const;
    // Another transaction changed or holds the row: an update conflict, a
    // deadlock, or a lock wait that ran out of time.
    bool isLockConflict() const;
    // The database file itself could not be read: an I/O error (a file cut
    // short, a folder, a missing file), a failed consistency check, a
    // corrupt or damaged page.
    bool isUnreadableFile() const;
    // The connection to the server is gone: the network failed, the
    // attachment was cut or ended by the server, the database shut down.
    bool isConnectionLost() const;
    // The operating system's error the engine passed on for a file it could
    // not open or read: its number (errno of the engine's machine; 0 when
    // none came), or, from a server, which sends it as text only, its text
    // ("No such file or directory").
    long osError() const { return osError_; }
    QString osErrorText() const { return osText_; }
    void setOsError(long code, const QString &text = {})
    {
        osError_ = code;
        osText_ = text;
    }

private:
    QString text_;
    int sqlCode_;
    long gdsCode_;
    std::vector<long> gdsCodes_;
    long osError_ = 0;
    QString osText_;
};

// A Firebird timestamp at its full precision (1/10000 of a second).
struct Timestamp {
    int32_t date = 0;   // days since 1858-11-17 (the engine's epoch)
    uint32_t time = 0;  // ten-thousandths of a second since midnight

    static Timestamp fromDateTime(const QDateTime &dt);  // local wall time, ms precision
    static Timestamp fromDate(const QDate &d);
    static Timestamp fromParts(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int frac10000 = 0);
    QDateTime toDateTime() const;  // loses the sub-millisecond digit
    QDate toDate() const;
    // "yyyy/mm/dd hh:nn:ss" as the editors compare update times.
    QString toSecondsText() const;
    friend bool operator==(const Timestamp &, const Timestamp &) = default;
    friend auto operator<=>(const Timestamp &, const Timestamp &) = default;
};

// Connection parameters. `database` is either a plain file path (opened by the
// embedded engine) or "host/port:path".
struct ConnectParams {
    QString database;
    QString user = QStringLiteral("SYSDBA");
    QString password;
    QString role;
    QString charset = QStringLiteral("UTF8");
    // Client settings for this attachment only, in the configuration file's
    // form ("Providers = Loopback"); empty: the machine's configuration.
    QString config;
};

class Statement;

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void connect(const ConnectParams &params);
    void disconnect() noexcept;
    bool connected() const;
    const ConnectParams &params() const;
    // The engine's number of this attachment (its CURRENT_CONNECTION), read
    // when it was made, so still known once the line to the server is gone;
    // 0 when not attached or the server did not say.
    int64_t attachmentId() const;

    // Creates a database file (dialect 3, default character set UTF8) and
    // leaves this connection attached to it.
    void createDatabase(const ConnectParams &params, int pageSize = 16384);

    // Explicit transactions. `number` is the caller's fixed transaction number;
    // it is informative only (one transaction at a time per connection).
    // `lockTimeoutSeconds` > 0 bounds how long a statement waits for a row
    // another transaction holds; otherwise it waits until that one ends.
    void startTransaction(int number = 0, int lockTimeoutSeconds = 0);
    void commit();
    void rollback() noexcept;
    bool inTransaction() const;
    int transactionNumber() const;

    // A cheap round trip to the server; false when the attachment has gone.
    bool ping() noexcept;

    // Convenience: prepare and execute one statement, return the rows touched.
    int64_t execute(const QString &sql);

    // Executes SQL text as it stands, without parameters (DDL, procedure
    // bodies whose ":name" are their own variables).
    void executeImmediate(const QString &sql);

    struct Impl;
    Impl *impl() const { return d.get(); }

private:
    std::unique_ptr<Impl> d;
};

// Column of a result set.
struct Column {
    QString name;       // alias (the column name unless aliased)
    QString relation;   // table of the column, empty for expressions
    int sqlType = 0;    // engine type code without the null bit
    int subType = 0;
    int scale = 0;
    unsigned length = 0;  // bytes
    int charLength = 0;   // characters for text columns (bytes / 4 in UTF8)
    bool nullable = true;
};

// Logical kinds of values handled by the layer.
enum class Kind { Null, Text, Double, Int, Int64, Timestamp, Date, Time, Blob, Bool, Other };

class Statement {
public:
    explicit Statement(Connection &conn);
    Statement(Connection &conn, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Prepares SQL text with named parameters (":NAME"). The same name may occur
    // several times. Quoted strings, quoted identifiers and comments are left alone.
    void prepare(const QString &sql);
    const QString &sql() const;
    QStringList paramNames() const;
    bool hasParam(const QString &name) const;

    // Binding. A null QVariant binds NULL.
    void setNull(const QString &name);
    void set(const QString &name, const QString &v);
    void set(const QString &name, const char *v) { set(name, QString::fromUtf8(v)); }
    void set(const QString &name, double v);
    void set(const QString &name, int v);
    void set(const QString &name, int64_t v);
    void set(const QString &name, const Timestamp &v);
    void setBlob(const QString &name, const QByteArray &bytes);
    void set(const QString &name, const QVariant &v);
    void clearParams();

    // Runs a statement that returns no rows (or EXECUTE PROCEDURE, whose output
    // row is then read with the accessors). Returns the rows touched.
    int64_t execute();

    // Opens a cursor; fetch() moves to the next row, false at the end.
    void open();
    // Opens a cursor in a read-only, read-committed transaction of its own,
    // held until close() whatever the connection's transactions do meanwhile:
    // for a result read in steps with other work between them.
    void openReadOnly();
    bool fetch();
    void close() noexcept;
    bool isOpen() const;

    // Result description and typed access by column index.
    int columnCount() const;
    const std::vector<Column> &columns() const;
    int columnIndex(const QString &name) const;  // -1 when absent
    Kind kind(int col) const;
    bool isNull(int col) const;
    QString asString(int col) const;
    double asDouble(int col) const;
    int asInt(int col) const;
    int64_t asInt64(int col) const;
    Timestamp asTimestamp(int col) const;
    QByteArray asBlob(int col) const;
    QVariant value(int col) const;  // null QVariant for NULL
    // Bulk reading without a QString per value: for a column whose text
    // asString decodes from UTF-8 (VARCHAR, CHAR outside OCTETS), the bytes
    // of the current row's value without a copy, valid until the next fetch;
    // a null view (data() == nullptr) for NULL, a non-null one otherwise.
    bool hasUtf8Text(int col) const;
    QByteArrayView utf8Text(int col) const;

    bool isNull(const QString &name) const { return isNull(checkedIndex(name)); }
    QString asString(const QString &name) const { return asString(checkedIndex(name)); }
    double asDouble(const QString &name) const { return asDouble(checkedIndex(name)); }
    int asInt(const QString &name) const { return asInt(checkedIndex(name)); }
    int64_t asInt64(const QString &name) const { return asInt64(checkedIndex(name)); }
    Timestamp asTimestamp(const QString &name) const { return asTimestamp(checkedIndex(name)); }
    QVariant value(const QString &name) const { return value(checkedIndex(name)); }

    struct Impl;

private:
    int checkedIndex(const QString &name) const;
    std::unique_ptr<Impl> d;
};

// Splits SQL text with named parameters into engine text with '?' markers and
// the names in order of appearance. Exposed for the tests.
struct ParsedSql {
    QString text;
    QStringList names;
};
ParsedSql parseNamedParams(const QString &sql);

// Lexing shared by the SQL readers: the index just past the quoted string or
// identifier that opens at `i` (a doubled quote stays inside), and just past
// the comment ("--" to the line end, or "/* */") that opens at `i`, or -1 when
// none opens there.
int skipSqlQuoted(const QString &sql, int i);
int skipSqlComment(const QString &sql, int i);

// Formats an integer id as the ten-digit identifier text ("0000000123").
QString formatId(int64_t id);

// The client library shuts every attachment of the process down when the
// process gets SIGINT or SIGTERM, under the windows that still use them.
// After this call it asks first and is told no: the program handles the
// signals itself and closes its connections when it ends. Once per process
// is enough; later calls do nothing.
void DeclineShutdownOnSignal();

}  // namespace fb

Q_DECLARE_METATYPE(fb::Timestamp)
