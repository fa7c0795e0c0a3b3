// The created business and postal-code databases: tables, columns, types,
// widths, keys, procedures and the shipped rows.
#include "platform/db/fbdb.h"
#include "tests/support/test_db.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Reads the system tables and shipped rows of one newly created database that the whole suite
// shares. SetUpTestSuite makes the copy and opens the connection once, the tests query through the
// static conn, and TearDownTestSuite ends both. Since the connection lives across tests, a test
// that writes or leaves a transaction open affects those that run after it. Most expectations are
// exact widths and counts, so a deliberate schema change has to be repeated here. The postal-code
// test stands apart and opens its own copy.
class SchemaTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // release() hands the copy over to a plain static pointer, so from here on
        // TearDownTestSuite has to delete it.
        db = testdb::freshCopy().release();
        conn = new fb::Connection;
        conn->connect(testdb::embedded(db->data));
    }
    static void TearDownTestSuite()
    {
        // The connection goes first because it is open on the database in db->data, which belongs
        // to the copy deleted next.
        delete conn;
        delete db;
    }
    static int scalar(const QString &sql)
    {
        // Takes the first column of the first row without looking at what fetch() returns, so it
        // suits queries that give a row in any case, such as COUNT(*).
        fb::Statement s(*conn, sql);
        s.open();
        s.fetch();
        return s.asInt(0);
    }
    // "VARCHAR(n)", "DOUBLE", "INTEGER", "SMALLINT", "TIMESTAMP", "BLOB" with NOT NULL appended.
    static QString columnType(fb::Connection &c, const QString &table, const QString &column)
    {
        // The type and length belong to the field that RDB$FIELD_SOURCE points to, while the null
        // flag is read from the column itself. A NOT NULL declared on a domain would therefore not
        // show up here.
        fb::Statement s(c, QStringLiteral(
            "SELECT F.RDB$FIELD_TYPE, F.RDB$CHARACTER_LENGTH, RF.RDB$NULL_FLAG FROM RDB$RELATION_FIELDS RF "
            "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
            "WHERE RF.RDB$RELATION_NAME = :T AND RF.RDB$FIELD_NAME = :C"));
        s.set(QStringLiteral("T"), table);
        s.set(QStringLiteral("C"), column);
        s.open();
        // A misspelt or dropped column yields a text that matches no expected type, so the
        // comparison fails instead of reading a row that is not there.
        if (!s.fetch())
            return QStringLiteral("missing");
        QString t;
        switch (s.asInt(0)) {
        // RDB$CHARACTER_LENGTH counts characters and not bytes, so the width equals the one in the
        // table definition whatever the character set.
        case 37: t = QStringLiteral("VARCHAR(%1)").arg(s.asInt(1)); break;
        case 27: t = QStringLiteral("DOUBLE"); break;
        case 8: t = QStringLiteral("INTEGER"); break;
        case 7: t = QStringLiteral("SMALLINT"); break;
        case 35: t = QStringLiteral("TIMESTAMP"); break;
        case 261: t = QStringLiteral("BLOB"); break;
        // A type without a case appears as its bare code, which the failed comparison then prints.
        default: t = QString::number(s.asInt(0));
        }
        if (s.asInt(2) == 1)
            t += QStringLiteral(" NOT NULL");
        return t;
    }
    static testdb::Copy *db;
    static fb::Connection *conn;
};
testdb::Copy *SchemaTest::db = nullptr;
fb::Connection *SchemaTest::conn = nullptr;

TEST_F(SchemaTest, ColumnsHaveTheirTypesAndWidths)
{
    struct Case {
        const char *table, *column, *type;
    } cases[] = {
        {"T_MITSUMORI", "M_ID", "VARCHAR(10) NOT NULL"},
        {"T_MITSUMORI", "CUST_NAME", "VARCHAR(400)"},
        {"T_MITSUMORI", "M_BIKOU", "VARCHAR(4000)"},
        {"T_MITSUMORI", "M_KOMOKU10", "VARCHAR(800)"},
        {"T_MITSUMORI", "ROSAI_K_RITSU", "DOUBLE"},
        {"T_MITSUMORI", "Y_H_FUKURIHI_JIDO", "DOUBLE"},
        {"T_MITSUMORI", "MARUME_KETA", "INTEGER"},
        {"T_MITSUMORI", "UPDATE_DATE", "TIMESTAMP"},
        {"T_MITSUMORI", "T_KEI_KOMI", "DOUBLE"},
        {"T_MITSUMORI", "LOCK_FLG", "VARCHAR(4)"},
        {"T_MITSUMORI_Y", "Y_BIKOU", "VARCHAR(4000)"},
        {"T_MITSUMORI_SUB", "M_ID", "VARCHAR(10) NOT NULL"},
        {"T_MITSUMORI_SUB", "KEIHI_HASU_SYORI", "VARCHAR(4)"},
        {"T_MITSUMORI_SUB", "TAX_FLG", "VARCHAR(1)"},
        {"T_MITSUMORI_SUB", "TEKIYO", "VARCHAR(400)"},
        {"T_MITSUMORI_SUB", "MEMO", "VARCHAR(200)"},
        {"T_MITSUMORI_SUB", "SYUKEI_NAME", "VARCHAR(20)"},
        {"T_SEIKYU", "TAX_PRINT", "VARCHAR(5)"},
        {"T_SEIKYU", "NYUKIN", "DOUBLE"},
        {"T_SEIKYU_SUB", "TEKIYO", "VARCHAR(200)"},
        {"T_SEIKYU_SUB", "KEIHI_HASU_SYORI", "VARCHAR(4)"},
        {"T_NYUKIN", "N_KEI_KOMI", "DOUBLE"},
        {"T_TYUMON", "M_ID_NO", "SMALLINT"},
        {"T_TYUMON", "T_BIKOU", "VARCHAR(800)"},
        {"T_TYUMON_SUB", "T_ID", "VARCHAR(10) NOT NULL"},
        {"T_KOJI", "G_KEI_KOMI", "DOUBLE"},
        {"T_KOJI", "FILE5_STR", "VARCHAR(20)"},
        {"T_KOJI", "K_SAKI", "VARCHAR(200)"},
        {"T_KEIYAKU", "JYOKYO_FLG", "VARCHAR(20)"},
        {"T_KEIYAKU", "BIKOU", "VARCHAR(100)"},
        {"T_KAISYA", "KAISYA_NAME", "VARCHAR(100)"},
        {"T_TANI", "TANI", "VARCHAR(20) NOT NULL"},
        {"T_KAISYA", "L_PASSWORD", "VARCHAR(128)"},  // room for a salted hash
        {"T_LOCK", "UNLOCK_PASSWORD", "VARCHAR(128)"},
    };
    // The whole text is compared, so a changed width and a lost NOT NULL both fail. EXPECT lets
    // the loop go on, and one run lists every column that differs.
    for (const Case &c : cases)
        EXPECT_EQ(columnType(*conn, QString::fromLatin1(c.table), QString::fromLatin1(c.column)),
                  QString::fromLatin1(c.type))
            << c.table << "." << c.column;
}

TEST_F(SchemaTest, TablesKeysAndIndexes)
{
    // Tables alone are counted: views carry a RDB$VIEW_BLR and system tables a set flag.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NULL")),
              43);  // with the line history's change stamps and the record of reserved rows
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'T_MITSUMORI_SUB'")),
              37);
    // A column added to T_MITSUMORI_SUB raises this total as well as the 37 above. Views are not
    // filtered out here, so the columns of a view would count too.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS RF JOIN RDB$RELATIONS R "
                                    "ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME WHERE R.RDB$SYSTEM_FLAG = 0")),
              864);
    // Only the single-row settings tables and the line history's list of
    // item names (where a name may stand twice) have no primary key.
    fb::Statement s(*conn, QStringLiteral(
        "SELECT TRIM(R.RDB$RELATION_NAME) FROM RDB$RELATIONS R WHERE R.RDB$SYSTEM_FLAG = 0 AND NOT EXISTS ("
        "SELECT 1 FROM RDB$RELATION_CONSTRAINTS C WHERE C.RDB$RELATION_NAME = R.RDB$RELATION_NAME "
        "AND C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY') ORDER BY 1"));
    s.open();
    // The catalogue pads its names with blanks; TRIM in the query removes them so that contains()
    // can compare exact names.
    QStringList keyless;
    while (s.fetch())
        keyless << s.asString(0);
    // Both loops look at the named tables only, so a new table without a primary key does not fail
    // here by itself.
    for (const char *t : {"T_KAISYA", "T_KAISYA_M", "T_KAISYA_S", "T_KAISYA_T", "T_KAISYA_Y", "T_LOCK"})
        EXPECT_TRUE(keyless.contains(QString::fromLatin1(t))) << t;
    for (const char *t : {"T_MITSUMORI", "T_MITSUMORI_SUB", "T_SEIKYU", "T_TYUMON_SUB", "T_KOJI", "T_SYAIN"})
        EXPECT_FALSE(keyless.contains(QString::fromLatin1(t))) << t;

    // Looked up by name alone; the columns and the direction of an index are not compared.
    for (const char *idx : {"T_MITSUMORI_SUB_M_ID", "T_SEIKYU_SUB_S_ID", "T_TYUMON_SUB_T_ID", "T_MITSUMORI_M_NO_TEXT",
                            "T_MITSUMORI_M_NO_VALUE", "T_SEIKYU_S_NO_TEXT", "T_SEIKYU_S_NO_VALUE",
                            "T_RIREKI_KOMOKU_NAME", "T_MITSUMORI_SUB_KOMOKU_NAME", "T_MITSUMORI_LIST_ASC",
                            "T_MITSUMORI_LIST_DESC", "T_SEIKYU_LIST_ASC", "T_SEIKYU_LIST_DESC", "T_TYUMON_LIST_ASC",
                            "T_TYUMON_LIST_DESC", "T_KOJI_LIST_ASC", "T_KOJI_LIST_DESC", "T_NYUKIN_LIST_ASC",
                            "T_NYUKIN_LIST_DESC"})
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = '%1'")
                             .arg(QString::fromLatin1(idx))),
                  1)
            << idx;
}

TEST_F(SchemaTest, ShippedRowsAreThere)
{
    // These tables have no primary key that would refuse a second row, so the count has to be
    // exactly one and not just above zero.
    for (const char *t : {"T_KAISYA", "T_KAISYA_M", "T_KAISYA_S", "T_KAISYA_T", "T_KAISYA_Y", "T_LOCK"})
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(t))), 1) << t;
    // Each text carries the table and the start of its condition; the first becomes SELECT
    // COUNT(*) FROM T_M_FOLDER WHERE M_FOLDER_ID = '0000000000'.
    for (const char *t : {"T_M_FOLDER WHERE M_FOLDER_ID", "T_S_FOLDER WHERE S_FOLDER_ID", "T_K_FOLDER WHERE K_FOLDER_ID"})
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1 = '0000000000'").arg(QString::fromLatin1(t))), 1) << t;
}

TEST_F(SchemaTest, IdentifierProceduresHandOutDistinctIds)
{
    // Each name completes a procedure name, so M_SUB_ID calls STR_GET_M_SUB_ID.
    const QStringList procs = {
        "M_ID", "M_SUB_ID", "M_LINK_ID", "S_ID", "S_SUB_ID", "S_LINK_ID", "T_ID", "T_SUB_ID",
        "NYUKIN_ID", "KOJI_ID", "K_ID", "SYAIN_ID", "CUST_ID", "HATTYUSAKI_ID", "H_SYOZOKU_ID", "BUZAI_ID",
        "B_KUBUN_ID", "B_LINK_ID", "FORMAT_ID", "MIDASHI_KOMOKU_ID", "M_FOLDER_ID", "S_FOLDER_ID", "K_FOLDER_ID"};
    ASSERT_EQ(procs.size(), 23);
    // Even rounds use the shared connection and odd ones this one, ten calls each, so an id must
    // also be new across connections.
    fb::Connection second;
    second.connect(testdb::embedded(db->data));
    for (const QString &p : procs) {
        // A new set for each procedure: two procedures may hand out the same number, one procedure
        // may not.
        std::set<QString> seen;
        for (int i = 0; i < 20; ++i) {
            fb::Connection &c = i % 2 ? second : *conn;
            c.startTransaction(1);
            fb::Statement s(c, QStringLiteral("EXECUTE PROCEDURE STR_GET_%1").arg(p));
            s.execute();
            // The number becomes the ten-character text that fits the VARCHAR(10) key columns.
            const QString id = fb::formatId(s.asInt64(QStringLiteral("NEW_ID")));
            c.commit();
            EXPECT_EQ(id.size(), 10);
            EXPECT_NE(id, QStringLiteral("0000000000")) << p.toStdString();
            // insert() reports false in second when the id is already in the set, which is how a
            // repeat is noticed.
            EXPECT_TRUE(seen.insert(id).second) << p.toStdString() << " repeated " << id.toStdString();
        }
    }
}

TEST_F(SchemaTest, HighestOrderSequenceOfAnEstimate)
{
    // Returns the raw value and not a number, so that NULL for an estimate without orders stays
    // distinct from 0.
    auto maxNo = [](const QString &mId) {
        fb::Statement s(*conn, QStringLiteral("EXECUTE PROCEDURE STR_GET_M_ID_NO :M_ID"));
        s.set(QStringLiteral("M_ID"), mId);
        s.execute();
        return s.value(QStringLiteral("MAXID"));
    };
    EXPECT_FALSE(maxNo(QStringLiteral("0000000042")).isValid());  // no orders: NULL
    // The highest number is neither the first nor the last one inserted, so a procedure returning
    // the latest order would give 2 and fail.
    for (int n : {1, 3, 2})
        conn->execute(QStringLiteral("INSERT INTO T_TYUMON (T_ID, M_ID, M_ID_NO) VALUES ('%1', '0000000042', %2)")
                          .arg(fb::formatId(900 + n))
                          .arg(n));
    EXPECT_EQ(maxNo(QStringLiteral("0000000042")).toInt(), 3);
    // Orders of estimate 42 must not leak into another one: the maximum is taken per M_ID.
    EXPECT_FALSE(maxNo(QStringLiteral("0000000043")).isValid());
}

TEST(ZipSchema, PostalCodeTable)
{
    // Declared before the connection, so the connection is destroyed first and the copy it is open
    // on afterwards.
    auto db = testdb::freshCopy();
    fb::Connection c;
    c.connect(testdb::embedded(db->zip));
    fb::Statement s(c, QStringLiteral("SELECT ZIPCODE, TODOUHUKEN, SIKUTYOUSON, TYOUIKI FROM T_ZIP"));
    s.open();
    // The table is created empty. Naming the four columns in the query still proves that they
    // exist, since preparing it would fail otherwise.
    EXPECT_FALSE(s.fetch());
    EXPECT_EQ(s.columnCount(), 4);
}

}  // namespace
