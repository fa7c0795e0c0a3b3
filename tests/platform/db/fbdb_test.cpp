/*
 * Exercises the fb database layer: the named-parameter parser, fb::Connection, fb::Statement and
 * fb::Timestamp. The fixture opens a fresh database copy for each test and adds one table with a
 * column per kind of value; the tests push values through statements on that connection and read
 * them back. A statement is built on a connected connection, its named parameters are set, and
 * then it is executed, or opened and fetched. Failures are expected as fb::Error, whose text and
 * codes some tests inspect. A second connection serves to tell committed work from uncommitted.
 */
#include "platform/db/fbdb.h"
#include "tests/support/test_db.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(NamedParams, ParsesNamesOutsideQuotesAndComments)
{
    // Each case gives the SQL, the text with every parameter turned into "?", and the names in
    // order of appearance. Names come back in upper case (":b" gives "B"), and a repeated name is
    // listed once per use, so ":A, :A" yields two entries to match its two question marks. Colons
    // inside string literals, quoted identifiers and both comment styles stay as they are, and a
    // doubled quote does not end a literal.
    struct Case {
        const char *sql;
        const char *text;
        QStringList names;
    } cases[] = {
        {"SELECT * FROM T WHERE A = :A AND B = :b", "SELECT * FROM T WHERE A = ? AND B = ?", {"A", "B"}},
        {"UPDATE T SET X = ':NOT' WHERE Y = :Y", "UPDATE T SET X = ':NOT' WHERE Y = ?", {"Y"}},
        {"SELECT 'it''s :X' FROM \"T:Q\" WHERE Z=:Z1", "SELECT 'it''s :X' FROM \"T:Q\" WHERE Z=?", {"Z1"}},
        {"SELECT 1 -- :C\nFROM T /* :D */ WHERE E = :E", "SELECT 1 -- :C\nFROM T /* :D */ WHERE E = ?", {"E"}},
        {"SELECT :A, :A FROM RDB$DATABASE", "SELECT ?, ? FROM RDB$DATABASE", {"A", "A"}},
        {"SELECT '12:30' FROM T", "SELECT '12:30' FROM T", {}},
    };
    for (const Case &c : cases) {
        fb::ParsedSql p = fb::parseNamedParams(QString::fromUtf8(c.sql));
        EXPECT_EQ(p.text, QString::fromUtf8(c.text)) << c.sql;
        EXPECT_EQ(p.names, c.names) << c.sql;
    }
}

class FbdbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The copy has to exist before the connection can be pointed at its file.
        db = testdb::freshCopy();
        conn.connect(testdb::embedded(db->data));
        conn.executeImmediate(QStringLiteral(
            "CREATE TABLE T_PROBE (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(10), AMOUNT DOUBLE PRECISION, "
            "BIG BIGINT, STAMP TIMESTAMP, MEMO BLOB SUB_TYPE TEXT, RAW BLOB SUB_TYPE BINARY, PRICE NUMERIC(15,4))"));
    }
    int count(const QString &where = QStringLiteral("1=1"))
    {
        // The condition is pasted into the SQL as it stands, so it must be valid SQL by itself;
        // the default "1=1" counts the whole table.
        fb::Statement s(conn, QStringLiteral("SELECT COUNT(*) FROM T_PROBE WHERE ") + where);
        s.open();
        s.fetch();
        return s.asInt(0);
    }
    // Declared before conn, so it is destroyed after it: the connection is gone before the
    // database copy it uses.
    std::unique_ptr<testdb::Copy> db;
    fb::Connection conn;
};

TEST_F(FbdbTest, RoundTripsEveryKindOfValue)
{
    const QString name = QStringLiteral("工事𠮷野家ﾃｽﾄ");  // 8 characters, one outside the BMP
    const fb::Timestamp at = fb::Timestamp::fromParts(2026, 2, 28, 13, 45, 7, 1234);
    // 100,000 bytes is more than a 16-bit length can count. The factor 7 shares no divisor with
    // 256, so each run of 256 bytes holds every byte value once, zeros included; a reader that
    // stops at a zero byte would be caught.
    QByteArray raw(100000, '\0');
    for (int i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<char>(i * 7);
    const QString memo = QString(5000, QChar(u'あ'));

    fb::Statement ins(conn, QStringLiteral("INSERT INTO T_PROBE (ID, NAME, AMOUNT, BIG, STAMP, MEMO, RAW, PRICE) "
                                           "VALUES (:ID, :NAME, :AMOUNT, :BIG, :STAMP, :MEMO, :RAW, :PRICE)"));
    ins.set(QStringLiteral("ID"), 1);
    ins.set(QStringLiteral("NAME"), name);
    ins.set(QStringLiteral("AMOUNT"), 1234567.8901);
    // This is 2^53 + 1, the first whole number a double cannot hold. A detour through double would
    // bring back 9007199254740992.
    ins.set(QStringLiteral("BIG"), int64_t(9007199254740993));
    ins.set(QStringLiteral("STAMP"), at);
    ins.set(QStringLiteral("MEMO"), memo);
    ins.setBlob(QStringLiteral("RAW"), raw);
    // Four decimals are exactly what NUMERIC(15,4) keeps, so the value needs no rounding on its
    // way in or out.
    ins.set(QStringLiteral("PRICE"), -12.3456);
    EXPECT_EQ(ins.execute(), 1);

    ins.set(QStringLiteral("ID"), 2);
    // Bound values outlive execute(), so each of the other columns must be set to null here, or
    // row 2 would repeat the values of row 1.
    for (const char *n : {"NAME", "AMOUNT", "BIG", "STAMP", "MEMO", "RAW", "PRICE"})
        ins.setNull(QString::fromLatin1(n));
    ins.execute();

    fb::Statement sel(conn, QStringLiteral("SELECT * FROM T_PROBE WHERE ID = :ID"));
    sel.set(QStringLiteral("ID"), 1);
    sel.open();
    ASSERT_TRUE(sel.fetch());
    EXPECT_EQ(sel.asString(QStringLiteral("NAME")), name);
    // charLength is the declared width in characters, not in bytes.
    EXPECT_EQ(sel.columns()[static_cast<size_t>(sel.columnIndex(QStringLiteral("NAME")))].charLength, 10);
    EXPECT_DOUBLE_EQ(sel.asDouble(QStringLiteral("AMOUNT")), 1234567.8901);
    EXPECT_EQ(sel.asInt64(QStringLiteral("BIG")), int64_t(9007199254740993));
    EXPECT_EQ(sel.asTimestamp(QStringLiteral("STAMP")), at);  // ten-thousandths kept
    EXPECT_EQ(sel.asString(QStringLiteral("MEMO")), memo);
    EXPECT_EQ(sel.asBlob(sel.columnIndex(QStringLiteral("RAW"))), raw);
    EXPECT_DOUBLE_EQ(sel.asDouble(QStringLiteral("PRICE")), -12.3456);
    EXPECT_FALSE(sel.fetch());

    // The same statement is run again with a new value after its rows are used up; open() starts a
    // new result.
    sel.set(QStringLiteral("ID"), 2);
    sel.open();
    ASSERT_TRUE(sel.fetch());
    // Starts at 1 because column 0 is ID, the one column that is not null in this row.
    for (int c = 1; c < sel.columnCount(); ++c) {
        EXPECT_TRUE(sel.isNull(c)) << c;
        EXPECT_FALSE(sel.value(c).isValid()) << c;
    }
    // The typed getters turn null into an empty string or zero, so only isNull() or value() can
    // tell a null from a stored zero.
    EXPECT_EQ(sel.asString(QStringLiteral("NAME")), QString());
    EXPECT_EQ(sel.asDouble(QStringLiteral("AMOUNT")), 0.0);
}

TEST_F(FbdbTest, TooLongTextIsRefusedNotCut)
{
    fb::Statement ins(conn, QStringLiteral("INSERT INTO T_PROBE (ID, NAME) VALUES (1, :NAME)"));
    // Eleven characters for a VARCHAR(10): one too many.
    ins.set(QStringLiteral("NAME"), QStringLiteral("12345678901"));
    EXPECT_THROW(ins.execute(), fb::Error);
    EXPECT_EQ(count(), 0);
}

TEST_F(FbdbTest, ExplicitTransactionCommitsOrRollsBack)
{
    // A separate connection sees only what conn has committed, which makes it the witness for both
    // outcomes below.
    fb::Connection other;
    other.connect(testdb::embedded(db->data));
    auto otherCount = [&] {
        fb::Statement s(other, QStringLiteral("SELECT COUNT(*) FROM T_PROBE"));
        s.open();
        s.fetch();
        return s.asInt(0);
    };

    conn.startTransaction(3);
    EXPECT_TRUE(conn.inTransaction());
    EXPECT_EQ(conn.transactionNumber(), 3);
    // The refused second start leaves transaction 3 open; the insert below runs in it and is
    // undone by the rollback.
    EXPECT_THROW(conn.startTransaction(4), fb::Error);  // one at a time
    fb::Statement ins(conn, QStringLiteral("INSERT INTO T_PROBE (ID) VALUES (:ID)"));
    ins.set(QStringLiteral("ID"), 1);
    ins.execute();
    EXPECT_EQ(otherCount(), 0);  // read committed: not yet visible
    conn.rollback();
    EXPECT_FALSE(conn.inTransaction());
    EXPECT_EQ(count(), 0);

    conn.startTransaction(3);
    // The 1 bound to :ID before the rollback is still set, and the statement works in the new
    // transaction without being rebuilt.
    ins.execute();
    conn.commit();
    EXPECT_EQ(otherCount(), 1);
}

TEST_F(FbdbTest, IsolationIsReadCommitted)
{
    conn.startTransaction(1);
    // The server is asked from inside the transaction, so the answer describes the level actually
    // in force, not the one requested.
    fb::Statement s(conn, QStringLiteral("SELECT RDB$GET_CONTEXT('SYSTEM', 'ISOLATION_LEVEL') FROM RDB$DATABASE"));
    s.open();
    ASSERT_TRUE(s.fetch());
    EXPECT_EQ(s.asString(0).trimmed(), QStringLiteral("READ COMMITTED"));
    s.close();
    conn.rollback();
}

TEST_F(FbdbTest, ServerErrorTextReachesTheCaller)
{
    conn.execute(QStringLiteral("INSERT INTO T_PROBE (ID) VALUES (7)"));
    try {
        conn.execute(QStringLiteral("INSERT INTO T_PROBE (ID) VALUES (7)"));
        FAIL() << "duplicate key accepted";
    } catch (const fb::Error &e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("PRIMARY")) || e.text().contains(QStringLiteral("unique")))
            << e.text().toStdString();
        EXPECT_NE(e.gdsCode(), 0);
    }
    // The SQL is checked while the statement is being constructed, so an unknown column fails here
    // and not at open().
    EXPECT_THROW(fb::Statement(conn, QStringLiteral("SELECT NOPE FROM T_PROBE")), fb::Error);
    fb::Statement s(conn, QStringLiteral("SELECT * FROM T_PROBE WHERE ID = :ID"));
    EXPECT_THROW(s.open(), fb::Error);  // parameter without a value
    EXPECT_THROW(s.set(QStringLiteral("OTHER"), 1), fb::Error);
}

TEST_F(FbdbTest, StatementsSurviveAReconnect)
{
    // Built before the disconnect on purpose: the object must refuse to open while there is no
    // connection and work again, unchanged, after the reconnect.
    fb::Statement s(conn, QStringLiteral("SELECT COUNT(*) FROM T_PROBE"));
    conn.disconnect();
    EXPECT_THROW(s.open(), fb::Error);
    conn.connect(testdb::embedded(db->data));
    s.open();
    ASSERT_TRUE(s.fetch());
    EXPECT_EQ(s.asInt(0), 0);
}

TEST(Timestamp, ConvertsToAndFromDates)
{
    // Dates are counted in days from 17 November 1858, which is day 0.
    EXPECT_EQ(fb::Timestamp::fromParts(1858, 11, 17).date, 0);
    fb::Timestamp t = fb::Timestamp::fromParts(2026, 12, 13, 9, 5, 1, 5000);
    EXPECT_EQ(t.toSecondsText(), QStringLiteral("2026/12/13 09:05:01"));
    EXPECT_EQ(t.toDateTime().time().msec(), 500);
    // The trip through QDateTime is exact only because 5000 ten-thousandths are 500 whole
    // milliseconds; a fraction such as 1234 would lose its last digit.
    EXPECT_EQ(fb::Timestamp::fromDateTime(t.toDateTime()), t);
    EXPECT_EQ(fb::formatId(123), QStringLiteral("0000000123"));
}

}  // namespace

// Texts at and beyond what one UTF-8 text parameter carries (8,191
// characters of four bytes): a text that does not fit its place is "string
// right truncation", never a malformed string; blobs take any length.
TEST_F(FbdbTest, LongTextParametersFitOrAreRefusedAsTooLong)
{
    conn.executeImmediate(QStringLiteral("CREATE TABLE T_LONG (ID INTEGER, WIDE VARCHAR(8191), NARROW VARCHAR(400), "
                                         "MEMO BLOB SUB_TYPE TEXT)"));
    struct Case {
        const char *what;
        QString text;
        const char *column;
        bool fits;
    };
    // The limit is counted in characters, not in bytes or UTF-16 units. 8,190 letters plus one
    // surrogate pair are 8,191 characters though 8,192 units, and fit; 9,000 ASCII letters take
    // only 9,000 bytes, far below 8,191 × 4 = 32,764, and are still refused.
    const Case cases[] = {
        {"8,191 kanji into the widest column", QString(8191, QChar(0x6F22)), "WIDE", true},
        {"8,191 ascii into the widest column", QString(8191, u'a'), "WIDE", true},
        {"8,190 characters and one of four bytes", QString(8190, u'a') + QString::fromUtf16(u"\U0002000B"), "WIDE", true},
        {"8,192 kanji into the widest column", QString(8192, QChar(0x6F22)), "WIDE", false},
        {"9,000 ascii into the widest column", QString(9000, u'a'), "WIDE", false},
        {"9,000 kanji into a narrow column", QString(9000, QChar(0x6F22)), "NARROW", false},
        {"20,000 kanji into a text blob", QString(20000, QChar(0x6F22)), "MEMO", true},
    };
    int id = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The column name is spliced into the SQL because a parameter can stand only for a value.
        fb::Statement ins(conn, QStringLiteral("INSERT INTO T_LONG (ID, %1) VALUES (:ID, :V)").arg(QLatin1String(c.column)));
        ins.set(QStringLiteral("ID"), ++id);
        ins.set(QStringLiteral("V"), c.text);
        if (c.fits) {
            ASSERT_NO_THROW(ins.execute());
            fb::Statement sel(conn, QStringLiteral("SELECT %1 FROM T_LONG WHERE ID = :ID").arg(QLatin1String(c.column)));
            sel.set(QStringLiteral("ID"), id);
            sel.open();
            ASSERT_TRUE(sel.fetch());
            EXPECT_EQ(sel.asString(0), c.text);
        } else {
            try {
                ins.execute();
                ADD_FAILURE() << "stored";
            } catch (const fb::Error &e) {
                // Text cut in the middle of a multi-byte character would be reported as malformed,
                // so that word must not appear.
                EXPECT_FALSE(e.text().contains(QStringLiteral("Malformed"), Qt::CaseInsensitive)) << e.text().toStdString();
                EXPECT_TRUE(e.text().contains(QStringLiteral("truncation"))) << e.text().toStdString();
            }
        }
    }
    // A search with such a text is refused the same way, and the connection
    // goes on.
    fb::Statement q(conn, QStringLiteral("SELECT COUNT(*) FROM T_LONG WHERE NARROW = :V"));
    q.set(QStringLiteral("V"), QString(9000, QChar(0x6F22)));
    try {
        q.open();
        ADD_FAILURE() << "searched";
    } catch (const fb::Error &e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("string right truncation"))) << e.text().toStdString();
        EXPECT_EQ(e.sqlCode(), -802);
    }
    // 400 characters fill NARROW exactly, so the same statement now runs; it finds nothing because
    // the only insert into NARROW was refused.
    q.set(QStringLiteral("V"), QString(400, QChar(0x6F22)));
    q.open();
    ASSERT_TRUE(q.fetch());
    EXPECT_EQ(q.asInt(0), 0);
}
