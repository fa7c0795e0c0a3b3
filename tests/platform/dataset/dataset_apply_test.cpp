// Reading a dataset from Firebird and writing its changes back.

#include "platform/dataset/dataset.h"
#include "tests/support/test_db.h"

#include <gtest/gtest.h>

using namespace ds;

namespace {

class DataSetDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = testdb::freshCopy();
        conn.connect(testdb::embedded(db->data));
        conn.executeImmediate(QStringLiteral(
            "CREATE TABLE T_DS_LINE (LINE_ID VARCHAR(10) NOT NULL PRIMARY KEY, DOC_ID VARCHAR(10), "
            "NAME VARCHAR(5), QTY DOUBLE PRECISION, STAMP TIMESTAMP, EXTRA INTEGER)"));
        conn.execute(QStringLiteral(
            "INSERT INTO T_DS_LINE VALUES ('0000000001', 'D1', 'a', 1.5, '2026-01-02 03:04:05.6789', 7)"));
        conn.execute(QStringLiteral("INSERT INTO T_DS_LINE VALUES ('0000000002', 'D1', NULL, NULL, NULL, 8)"));
        conn.execute(QStringLiteral("INSERT INTO T_DS_LINE VALUES ('0000000003', 'D1', 'c', 3, NULL, 9)"));
        conn.execute(QStringLiteral("INSERT INTO T_DS_LINE VALUES ('0000000004', 'D2', 'd', 4, NULL, 10)"));
    }

    // The persistent fields of the data module's convention (EXTRA is not one).
    void define(ClientDataSet &cds, bool flagKey = true)
    {
        cds.AddDataField(QStringLiteral("LINE_ID"), FieldType::WideString, 40).Flags.inKey = flagKey;
        cds.AddDataField(QStringLiteral("DOC_ID"), FieldType::WideString, 40);
        cds.AddDataField(QStringLiteral("NAME"), FieldType::WideString, 20);
        cds.AddDataField(QStringLiteral("QTY"), FieldType::Float);
        cds.AddDataField(QStringLiteral("STAMP"), FieldType::Timestamp);
        cds.AddField(QStringLiteral("MEMO"), FieldKind::InternalCalc, FieldType::WideString, 40);
        cds.CommandText = QStringLiteral("SELECT * FROM T_DS_LINE WHERE DOC_ID = :DOC_ID ORDER BY LINE_ID");
        cds.Params()[QStringLiteral("DOC_ID")] = QStringLiteral("D1");
    }

    // The table's rows as "LINE_ID:NAME:QTY".
    QStringList table()
    {
        fb::Statement st(conn, QStringLiteral("SELECT LINE_ID, NAME, QTY FROM T_DS_LINE ORDER BY LINE_ID"));
        st.open();
        QStringList r;
        while (st.fetch())
            r << st.asString(0) + QLatin1Char(':') + st.asString(1) + QLatin1Char(':') +
                     (st.isNull(2) ? QStringLiteral("-") : QString::number(st.asDouble(2)));
        return r;
    }

    // One save in the data module's pattern; true on success.
    bool save(ClientDataSet &cds)
    {
        conn.startTransaction(3);
        if (cds.ApplyUpdates(conn, 0) != 0) {
            conn.rollback();
            return false;
        }
        conn.commit();
        cds.MergeChangeLog();
        return true;
    }

    std::unique_ptr<testdb::Copy> db;
    fb::Connection conn;
};

TEST_F(DataSetDb, OpensPersistentFieldsWithParams)
{
    ClientDataSet cds(QStringLiteral("CDS_LINE"));
    define(cds);
    cds.Open(conn);
    EXPECT_EQ(cds.RecordCount(), 3);
    EXPECT_EQ(cds.FieldCount(), 6);  // EXTRA ignored
    EXPECT_EQ(cds.TableName, QStringLiteral("T_DS_LINE"));
    EXPECT_EQ(cds.FieldByName(QStringLiteral("STAMP")).AsTimestamp(),
              fb::Timestamp::fromParts(2026, 1, 2, 3, 4, 5, 6789));
    cds.Next();
    EXPECT_TRUE(cds.FieldByName(QStringLiteral("QTY")).IsNull());

    // The command text and params may be replaced before each open.
    cds.Params()[QStringLiteral("DOC_ID")] = QStringLiteral("D2");
    cds.Open(conn);
    EXPECT_EQ(cds.RecordCount(), 1);

    // A persistent field missing from the result is an open error; so is a missing param.
    ClientDataSet bad;
    define(bad);
    bad.CommandText = QStringLiteral("SELECT LINE_ID, DOC_ID, NAME, QTY FROM T_DS_LINE");
    EXPECT_THROW(bad.Open(conn), DataSetError);
    EXPECT_FALSE(bad.Active());
    bad.CommandText = QStringLiteral("SELECT * FROM T_DS_LINE WHERE LINE_ID = :LINE_ID");
    EXPECT_THROW(bad.Open(conn), DataSetError);

    // Without persistent fields the fields come from the result.
    ClientDataSet tmp;
    tmp.CommandText = QStringLiteral("SELECT LINE_ID, EXTRA FROM T_DS_LINE");
    tmp.Open(conn);
    ASSERT_EQ(tmp.FieldCount(), 2);
    EXPECT_EQ(tmp.FieldAt(0).Size(), 40);
    EXPECT_EQ(tmp.FieldAt(1).DataType(), FieldType::Integer);
}

TEST_F(DataSetDb, AppliesInsertsUpdatesAndDeletesAndMergesAfterCommit)
{
    ClientDataSet cds;
    define(cds);
    cds.Open(conn);
    EXPECT_THROW(cds.ApplyUpdates(conn), DataSetError);  // outside a transaction

    cds.Edit();  // row 1: NAME and QTY
    cds.FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("A"));
    cds.FieldByName(QStringLiteral("QTY")).Clear();
    cds.FieldByName(QStringLiteral("MEMO")).SetAsString(QStringLiteral("never applied"));
    cds.Post();
    cds.Next();  // row 2: delete
    cds.Delete();
    cds.Append();
    cds.FieldByName(QStringLiteral("LINE_ID")).SetAsString(QStringLiteral("0000000009"));
    cds.FieldByName(QStringLiteral("DOC_ID")).SetAsString(QStringLiteral("D1"));
    cds.FieldByName(QStringLiteral("QTY")).SetAsFloat(9);
    cds.Post();

    ASSERT_TRUE(save(cds)) << cds.LastApplyError().toStdString();
    EXPECT_EQ(cds.ChangeCount(), 0);
    EXPECT_EQ(table(), (QStringList{"0000000001:A:-", "0000000003:c:3", "0000000004:d:4", "0000000009::9"}));

    // After the merge the new values are the old ones of the next save.
    cds.First();
    cds.Edit();
    cds.FieldByName(QStringLiteral("QTY")).SetAsFloat(11);
    cds.Post();
    ASSERT_TRUE(save(cds));
    EXPECT_EQ(table().front(), QStringLiteral("0000000001:A:11"));
}

TEST_F(DataSetDb, FailedApplyKeepsTheLogAndTheDatabase)
{
    for (const bool flagKey : {true, false}) {  // unflagged: the table's primary key is used
        if (!flagKey) {
            conn.disconnect();
            SetUp();
        }
        ClientDataSet cds;
        define(cds, flagKey);
        cds.Open(conn);
        const QStringList before = table();
        cds.Edit();
        cds.FieldByName(QStringLiteral("QTY")).SetAsFloat(100);
        cds.Post();
        cds.Last();
        cds.Delete();
        cds.Append();  // NAME too long for the column: fails after the first two statements
        cds.FieldByName(QStringLiteral("LINE_ID")).SetAsString(QStringLiteral("0000000010"));
        cds.FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("toolong"));
        cds.Post();
        const int changes = cds.ChangeCount();

        EXPECT_FALSE(save(cds));
        EXPECT_FALSE(cds.LastApplyError().isEmpty());
        EXPECT_EQ(table(), before);
        EXPECT_EQ(cds.ChangeCount(), changes);

        cds.Edit();
        cds.FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("short"));
        cds.Post();
        ASSERT_TRUE(save(cds)) << cds.LastApplyError().toStdString();
        EXPECT_EQ(table(), (QStringList{"0000000001:a:100", "0000000002::-", "0000000004:d:4", "0000000010:short:-"}))
            << flagKey;
    }
}

TEST_F(DataSetDb, AllColumnsConditionMeetsRowsChangedByOthers)
{
    ClientDataSet cds;
    define(cds);
    cds.Mode = UpdateMode::WhereAll;
    cds.Open(conn);

    // A row with NULLs is matched NULL-safely.
    cds.Locate(QStringLiteral("LINE_ID"), QStringLiteral("0000000002"));
    cds.Edit();
    cds.FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("b"));
    cds.Post();
    ASSERT_TRUE(save(cds)) << cds.LastApplyError().toStdString();

    // Another workstation changes row 3 (a column the dataset does not even edit).
    conn.execute(QStringLiteral("UPDATE T_DS_LINE SET QTY = 33 WHERE LINE_ID = '0000000003'"));
    cds.Locate(QStringLiteral("LINE_ID"), QStringLiteral("0000000003"));
    cds.Edit();
    cds.FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("mine"));
    cds.Post();
    EXPECT_FALSE(save(cds));
    EXPECT_FALSE(cds.LastApplyError().isEmpty());
    EXPECT_EQ(cds.ChangeCount(), 1);

    // Matched by key the same change goes through.
    cds.Mode = UpdateMode::WhereKeyOnly;
    ASSERT_TRUE(save(cds));
    EXPECT_EQ(table()[2], QStringLiteral("0000000003:mine:33"));

    // A row deleted by another workstation fails by key too.
    conn.execute(QStringLiteral("DELETE FROM T_DS_LINE WHERE LINE_ID = '0000000001'"));
    cds.First();
    cds.Delete();
    EXPECT_FALSE(save(cds));
}

// Matched by key and by the columns a save changes: another workstation's
// change to another column stands beside this one, a change to the same
// column refuses this save (and says it was a conflict), values read as NULL
// and full-precision numbers and times compare as read.
TEST_F(DataSetDb, KeyAndChangedColumnsKeepEitherWorkstationsChange)
{
    ClientDataSet cds;
    define(cds);
    cds.Mode = UpdateMode::WhereKeyAndChanged;
    cds.Open(conn);
    auto set = [&](const char *id, const char *field, const QVariant &v) {
        ASSERT_TRUE(cds.Locate(QStringLiteral("LINE_ID"), QString::fromLatin1(id)));
        cds.Edit();
        cds.FieldByName(QString::fromLatin1(field)).SetValue(v);
        cds.Post();
    };

    // Row 1: the other changes QTY, this one NAME (and the stamp read to the
    // ten-thousandth of a second): both stand.
    conn.execute(QStringLiteral("UPDATE T_DS_LINE SET QTY = 11 WHERE LINE_ID = '0000000001'"));
    set("0000000001", "NAME", QStringLiteral("mine"));
    set("0000000001", "STAMP", QVariant::fromValue(fb::Timestamp::fromParts(2026, 2, 3, 4, 5, 6, 1)));
    // Row 2: every value read as NULL, now given one.
    set("0000000002", "NAME", QStringLiteral("new"));
    set("0000000002", "QTY", 2.5);
    ASSERT_TRUE(save(cds)) << cds.LastApplyError().toStdString();
    EXPECT_FALSE(cds.LastApplyConflict());
    EXPECT_EQ(table().mid(0, 2), (QStringList{QStringLiteral("0000000001:mine:11"), QStringLiteral("0000000002:new:2.5")}));

    // Row 3: both change NAME; this save is refused, nothing of it stored.
    conn.execute(QStringLiteral("UPDATE T_DS_LINE SET NAME = 'other' WHERE LINE_ID = '0000000003'"));
    set("0000000003", "NAME", QStringLiteral("mine"));
    set("0000000001", "QTY", 12.0);
    EXPECT_FALSE(save(cds));
    EXPECT_TRUE(cds.LastApplyConflict());
    EXPECT_EQ(cds.ChangeCount(), 2);
    EXPECT_EQ(table()[0], QStringLiteral("0000000001:mine:11"));
    EXPECT_EQ(table()[2], QStringLiteral("0000000003:other:3"));

    // An engine error is not a conflict; a delete is matched by key alone.
    cds.CancelUpdates();
    set("0000000003", "LINE_ID", QStringLiteral("0000000004"));  // the key of another row
    EXPECT_FALSE(save(cds));
    EXPECT_FALSE(cds.LastApplyConflict());
    cds.CancelUpdates();
    conn.execute(QStringLiteral("UPDATE T_DS_LINE SET NAME = 'x' WHERE LINE_ID = '0000000002'"));
    ASSERT_TRUE(cds.Locate(QStringLiteral("LINE_ID"), QStringLiteral("0000000002")));
    cds.Delete();
    ASSERT_TRUE(save(cds)) << cds.LastApplyError().toStdString();
    EXPECT_EQ(table().size(), 3);
}

// Two workstations on one database: a change committed by the other one
// after this dataset was read, before and inside this save's transaction.
TEST_F(DataSetDb, AllColumnsApplyOverAnotherConnectionsChangeFailsCleanly)
{
    fb::Connection other;
    other.connect(testdb::embedded(db->data));
    auto otherSets = [&other](const QString &sql) {
        other.startTransaction(1);
        other.execute(sql);
        other.commit();
    };
    ClientDataSet cds;
    define(cds);
    cds.Mode = UpdateMode::WhereAll;
    cds.Open(conn);

    cds.Locate(QStringLiteral("LINE_ID"), QStringLiteral("0000000001"));
    cds.Edit();
    cds.FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("mine"));
    cds.Post();
    otherSets(QStringLiteral("UPDATE T_DS_LINE SET QTY = 11 WHERE LINE_ID = '0000000001'"));
    EXPECT_FALSE(save(cds));
    EXPECT_FALSE(conn.inTransaction());
    EXPECT_TRUE(cds.LastApplyError().contains(QStringLiteral("他のユーザーによって変更されています")))
        << cds.LastApplyError().toStdString();
    EXPECT_EQ(cds.ChangeCount(), 1);
    EXPECT_EQ(table()[0], QStringLiteral("0000000001:a:11"));

    // The other workstation commits while this save's transaction is open.
    cds.CancelUpdates();
    cds.Locate(QStringLiteral("LINE_ID"), QStringLiteral("0000000003"));
    cds.Edit();
    cds.FieldByName(QStringLiteral("QTY")).SetAsFloat(30);
    cds.Post();
    conn.startTransaction(3);
    otherSets(QStringLiteral("UPDATE T_DS_LINE SET NAME = 'z' WHERE LINE_ID = '0000000003'"));
    EXPECT_NE(cds.ApplyUpdates(conn, 0), 0);
    EXPECT_FALSE(cds.LastApplyError().isEmpty());
    conn.rollback();
    EXPECT_EQ(table()[2], QStringLiteral("0000000003:z:3"));
    EXPECT_EQ(cds.ChangeCount(), 1);
    other.disconnect();
}

}  // namespace
