// Row storage of the client dataset: compact values, texts assigned many
// times, NULL against empty values, the image as read, loading every column
// type from Firebird, and undoing many structural changes at once.

#include "platform/dataset/dataset.h"
#include "platform/dataset/store_p.h"
#include "tests/support/test_db.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

using namespace ds;

namespace {

const FieldType kTypes[] = {FieldType::WideString, FieldType::Float,     FieldType::Integer,
                            FieldType::WideString, FieldType::LargeInt,  FieldType::Timestamp,
                            FieldType::Blob,       FieldType::WideString};

RowValues newValues()
{
    RowValues v;
    v.reset(kTypes, std::size(kTypes));
    return v;
}

void expectSame(const QVariant &got, const QVariant &want, const char *what)
{
    EXPECT_EQ(got.metaType(), want.metaType()) << what;
    EXPECT_EQ(got.isNull(), want.isNull()) << what;
    EXPECT_TRUE(got == want) << what << ": " << got.toString().toStdString();
}

TEST(RowValues, KeepEachTypeNullEmptyAndNullStringApart)
{
    const fb::Timestamp ts = fb::Timestamp::fromParts(1850, 1, 2, 23, 59, 59, 9999);  // before the epoch
    const struct {
        size_t col;
        QVariant value;
    } cases[] = {
        {0, QStringLiteral("品名・規格")},
        {0, QStringLiteral("")},  // empty text is a value
        {0, QVariant(QString())},   // a null QString is a value too (binds as NULL on apply)
        {1, -0.1},
        {1, std::numeric_limits<double>::max()},
        {2, std::numeric_limits<int>::min()},
        {4, QVariant::fromValue<qlonglong>(std::numeric_limits<qlonglong>::max())},
        {5, QVariant::fromValue(ts)},
        {6, QByteArray("\0\1\2", 3)},
        {6, QVariant(QByteArray())},
    };
    for (const auto &c : cases) {
        RowValues v = newValues();
        for (size_t i = 0; i < std::size(kTypes); ++i)
            EXPECT_TRUE(v.isNull(i));
        v.set(c.col, c.value);
        EXPECT_FALSE(v.isNull(c.col));
        expectSame(v.get(c.col), c.value, c.value.typeName());
        EXPECT_EQ(v.get(c.col).toString().isNull(), c.value.toString().isNull());
        v.set(c.col, QVariant());
        EXPECT_TRUE(v.isNull(c.col));
        EXPECT_FALSE(v.get(c.col).isValid());
    }
}

TEST(RowValues, TextAssignedManyTimesStaysRightAfterCompaction)
{
    RowValues v = newValues();
    v.set(3, QStringLiteral("fixed"));
    v.set(7, QString());
    v.set(1, 2.5);
    QString last;
    for (int i = 0; i < 300; ++i) {
        last = QString(i % 37, QChar(u'あ' + i % 50)) + QString::number(i);
        v.set(0, last);
        if (i % 3 == 0)
            v.set(7, i % 2 ? QStringLiteral("") : QStringLiteral("x%1").arg(i));
        ASSERT_EQ(v.get(0).toString(), last) << i;
        ASSERT_EQ(v.get(3).toString(), QStringLiteral("fixed")) << i;
        // The dead text never outgrows the live text.
        ASSERT_LE(v.textGarbage(), v.textSize() - v.textGarbage()) << i;
    }
    EXPECT_EQ(v.get(1).toDouble(), 2.5);
    EXPECT_FALSE(v.isNull(7));
    EXPECT_TRUE(v.get(7).toString().isEmpty());
    EXPECT_FALSE(v.get(7).toString().isNull());
}

TEST(RowValues, CopyIsUnaffectedByLaterAssignments)
{
    RowValues v = newValues();
    v.set(0, QStringLiteral("before"));
    v.set(3, QStringLiteral("kept"));
    v.set(2, 7);
    v.set(6, QByteArray("blob"));
    const RowValues orig = v;  // the image as read
    v.set(0, QStringLiteral("after"));
    v.set(2, QVariant());
    v.set(6, QByteArray("other"));
    for (int i = 0; i < 50; ++i)
        v.set(3, QStringLiteral("k%1").arg(i));  // compacts the edited copy's text
    EXPECT_EQ(orig.get(0).toString(), QStringLiteral("before"));
    EXPECT_EQ(orig.get(3).toString(), QStringLiteral("kept"));
    EXPECT_EQ(orig.get(2).toInt(), 7);
    EXPECT_EQ(orig.get(6).toByteArray(), QByteArray("blob"));
    EXPECT_EQ(v.get(6).toByteArray(), QByteArray("other"));
    EXPECT_TRUE(v.isNull(2));
}

// A row edited many times: its old value stays the value as read, and undo
// brings back every intermediate value.
TEST(DataSetStore, RepeatedEditsKeepOldValueAndUndoStepByStep)
{
    ClientDataSet cds;
    cds.AddDataField(QStringLiteral("ID"), FieldType::WideString, 40);
    cds.AddDataField(QStringLiteral("NAME"), FieldType::WideString, 80);
    cds.AddDataField(QStringLiteral("NOTE"), FieldType::WideString, 80);
    cds.CreateDataSet();
    cds.Append();
    cds.FieldByName(QStringLiteral("ID")).SetAsString(QStringLiteral("1"));
    cds.FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("first"));
    cds.Post();
    cds.MergeChangeLog();
    Field &name = cds.FieldByName(QStringLiteral("NAME"));
    Field &note = cds.FieldByName(QStringLiteral("NOTE"));
    std::vector<std::pair<int, QString>> points;
    for (int i = 0; i < 40; ++i) {
        points.emplace_back(cds.SavePoint(), name.AsString());
        cds.Edit();
        name.SetAsString(QStringLiteral("名前%1").arg(i).repeated(i % 5 + 1));
        note.SetAsString(i % 2 ? QString() : QStringLiteral(""));
        cds.Post();
        EXPECT_EQ(name.OldValue().toString(), QStringLiteral("first"));
        EXPECT_TRUE(note.OldValue().isNull());
        EXPECT_FALSE(note.IsNull());
    }
    for (auto it = points.rbegin(); it != points.rend(); ++it) {
        cds.SetSavePoint(it->first);
        EXPECT_EQ(name.AsString(), it->second);
    }
    EXPECT_TRUE(note.IsNull());
    EXPECT_EQ(cds.ChangeCount(), 0);
}

// Many inserts and deletes undone at once come back in the order they had,
// for every save point taken on the way.
TEST(DataSetStore, UndoOfManyInsertsAndDeletesRestoresTheOrder)
{
    for (unsigned seed = 1; seed <= 4; ++seed) {
        ClientDataSet cds;
        cds.AddDataField(QStringLiteral("ID"), FieldType::WideString, 40);
        cds.CreateDataSet();
        cds.DisableControls();
        for (int i = 0; i < 60; ++i) {
            cds.Append();
            cds.FieldAt(0).SetAsString(QStringLiteral("r%1").arg(i));
            cds.Post();
        }
        cds.MergeChangeLog();
        ClientDataSet clone;
        clone.CloneCursor(cds, true);
        auto order = [&] {
            QStringList r;
            for (int i = 0; i < cds.VisibleRowCount(); ++i)
                r << cds.VisibleValue(i, 0).toString();
            return r.join(QLatin1Char(' ')).toStdString();
        };
        std::mt19937 rnd(seed);
        std::vector<std::pair<int, std::string>> points;
        for (int step = 0; step < 4; ++step) {
            points.emplace_back(cds.SavePoint(), order());
            for (int i = 0; i < 25; ++i) {
                if (cds.RecordCount() > 0)
                    cds.SetRecNo(static_cast<int>(rnd() % static_cast<unsigned>(cds.RecordCount())) + 1);
                switch (rnd() % 3) {
                case 0:
                    cds.Insert();
                    cds.FieldAt(0).SetAsString(QStringLiteral("n%1-%2").arg(step).arg(i));
                    cds.Post();
                    break;
                case 1:
                    cds.Append();
                    cds.FieldAt(0).SetAsString(QStringLiteral("a%1-%2").arg(step).arg(i));
                    cds.Post();
                    break;
                default:
                    if (cds.RecordCount() > 0)
                        cds.Delete();
                }
            }
        }
        // The clone rests on an original row that none of the changes touched, if any.
        const QStringList now = QString::fromStdString(order()).split(QLatin1Char(' '));
        for (const QString &id : QString::fromStdString(points.front().second).split(QLatin1Char(' ')))
            if (now.contains(id)) {
                ASSERT_TRUE(clone.Locate(QStringLiteral("ID"), id));
                break;
            }
        const QString cloneRow = clone.FieldAt(0).AsString();
        // Back two save points at once, then to the start.
        for (size_t k : {size_t(2), size_t(0)}) {
            cds.SetSavePoint(points[k].first);
            EXPECT_EQ(order(), points[k].second) << "seed " << seed << " point " << k;
            EXPECT_EQ(clone.RecordCount(), cds.RecordCount());
            EXPECT_EQ(clone.FieldAt(0).AsString(), cloneRow);
            EXPECT_EQ(clone.VisibleValue(clone.RecNo() - 1, 0).toString(), cloneRow);
            EXPECT_EQ(cds.VisibleValue(cds.RecNo() - 1, 0).toString(), cds.FieldAt(0).AsString());
        }
    }
}

// Every column type read from the database gives the value and type the
// plain layer gives, NULL and empty texts apart.
TEST(DataSetStore, LoadsEveryColumnTypeAsThePlainLayerReadsIt)
{
    auto db = testdb::freshCopy();
    fb::Connection conn;
    conn.connect(testdb::embedded(db->data));
    conn.executeImmediate(QStringLiteral(
        "CREATE TABLE T_DS_TYPES (ID INTEGER NOT NULL PRIMARY KEY, V VARCHAR(20), C CHAR(4), "
        "O CHAR(3) CHARACTER SET OCTETS, S SMALLINT, B BIGINT, N NUMERIC(15,2), D DOUBLE PRECISION, "
        "DT DATE, TS TIMESTAMP, TX BLOB SUB_TYPE TEXT, BIN BLOB SUB_TYPE 0)"));
    conn.execute(QStringLiteral(
        "INSERT INTO T_DS_TYPES VALUES (1, '品名・規格', 'ab', 'xyz', -32768, 9223372036854775807, "
        "-12.34, 0.1, '2026-03-04', '1858-11-16 23:59:59.9999', 'テキスト', 'bin')"));
    conn.execute(QStringLiteral("INSERT INTO T_DS_TYPES (ID, V, C) VALUES (2, '', '')"));
    conn.execute(QStringLiteral("INSERT INTO T_DS_TYPES (ID) VALUES (3)"));
    fb::Statement bom(conn, QStringLiteral("UPDATE T_DS_TYPES SET V = :V WHERE ID = 3"));
    bom.set(QStringLiteral("V"), QString(QChar(0xFEFF)) + QStringLiteral("bom"));  // read as the plain layer reads it
    bom.execute();

    const QString sql = QStringLiteral("SELECT * FROM T_DS_TYPES ORDER BY ID");
    ClientDataSet cds;
    cds.CommandText = sql;
    cds.Open(conn);
    ASSERT_EQ(cds.RecordCount(), 3);
    fb::Statement st(conn, sql);
    st.open();
    for (int row = 0; st.fetch(); ++row) {
        cds.SetRecNo(row + 1);
        for (int c = 0; c < st.columnCount(); ++c) {
            const Field &f = cds.FieldAt(c);
            QVariant want;
            if (!st.isNull(c)) {
                switch (f.DataType()) {
                case FieldType::WideString:
                    want = st.asString(c);
                    break;
                case FieldType::Float:
                    want = st.asDouble(c);
                    break;
                case FieldType::Integer:
                case FieldType::SmallInt:
                    want = st.asInt(c);
                    break;
                case FieldType::LargeInt:
                    want = QVariant::fromValue<qlonglong>(st.asInt64(c));
                    break;
                case FieldType::Timestamp:
                    want = QVariant::fromValue(st.asTimestamp(c));
                    break;
                default:
                    want = st.asBlob(c);
                }
            }
            const std::string what = QStringLiteral("row %1 %2").arg(row).arg(f.FieldName()).toStdString();
            EXPECT_EQ(f.IsNull(), st.isNull(c)) << what;
            expectSame(f.Value(), want, what.c_str());
            expectSame(cds.VisibleValue(row, c), want, what.c_str());
        }
    }
}

}  // namespace

// Packets read through a kept cursor: the statement's rows once each in its
// order, whether the cursor is continued, re-run after the connection was
// dropped, or outlives commits of the connection's own transactions; its
// transaction ends when the reading ends, at Close and with the dataset.
TEST(DataSetPackets, AKeptCursorReadsTheStatementsRowsOnceAndEndsItsTransaction)
{
    auto db = testdb::freshCopy();
    fb::Connection conn;
    conn.connect(testdb::embedded(db->data));
    conn.executeImmediate(QStringLiteral("CREATE TABLE T_DS_PK (ID INTEGER NOT NULL PRIMARY KEY, G INTEGER)"));
    conn.startTransaction();
    fb::Statement ins(conn, QStringLiteral("INSERT INTO T_DS_PK VALUES (:ID, :G)"));
    for (int id = 1; id <= 20; ++id) {
        ins.set(QStringLiteral("ID"), id);
        ins.set(QStringLiteral("G"), (id * 7) % 5);
        ins.execute();
    }
    conn.commit();
    const QString sql = QStringLiteral("SELECT ID, G FROM T_DS_PK ORDER BY G DESC, ID");
    QList<int> want;
    {
        fb::Statement st(conn, sql);
        st.open();
        while (st.fetch())
            want << st.asInt(0);
    }
    // Transactions of this attachment other than the counting one.
    auto openTransactions = [&conn] {
        fb::Statement st(conn, QStringLiteral("SELECT COUNT(*) - 1 FROM MON$TRANSACTIONS "
                                              "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION"));
        st.open();
        return st.fetch() ? st.asInt(0) : -1;
    };
    auto ids = [](ClientDataSet &d) {
        QList<int> got;
        for (int r = 0; r < d.VisibleRowCount(); ++r)
            got << d.VisibleValue(r, 0).toInt();
        return got;
    };

    enum class Between { Nothing, Commit, Reconnect };
    const struct {
        bool keep;
        int packet;
        Between between;
    } cases[] = {
        {true, 3, Between::Nothing},     // 20 rows in packets of 3, the last one short
        {true, 5, Between::Nothing},     // packets that end exactly at the last row
        {true, 4, Between::Commit},      // the connection's own work between packets
        {true, 6, Between::Reconnect},   // the cursor gone with the connection: re-run from the next row
        {false, 3, Between::Commit},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "keep " << c.keep << " packet " << c.packet << " case "
                                        << static_cast<int>(c.between));
        ClientDataSet d;
        d.CommandText = sql;
        d.PacketRecords = c.packet;
        d.KeepCursor = c.keep;
        if (c.between == Between::Commit)
            conn.startTransaction();  // opened inside the connection's transaction, which then ends
        d.Open(conn);
        ASSERT_EQ(d.RecordCount(), c.packet);
        switch (c.between) {
        case Between::Nothing:
            break;
        case Between::Commit:
            conn.execute(QStringLiteral("UPDATE T_DS_PK SET G = G WHERE ID = 1"));
            conn.commit();
            break;
        case Between::Reconnect:
            conn.disconnect();
            conn.connect(testdb::embedded(db->data));
            break;
        }
        EXPECT_EQ(openTransactions(), c.keep && c.between != Between::Reconnect ? 1 : 0);
        ASSERT_TRUE(d.FetchNextPacket());
        d.FetchRows(7);
        while (d.FetchNextPacket()) {
        }
        EXPECT_TRUE(d.AllFetched());
        EXPECT_EQ(ids(d), want);
        EXPECT_EQ(openTransactions(), 0);
    }

    // Closed, re-opened or destroyed in the middle of the reading.
    auto d = std::make_unique<ClientDataSet>();
    d->CommandText = sql;
    d->PacketRecords = 4;
    d->KeepCursor = true;
    d->Open(conn);
    d->FetchNextPacket();
    EXPECT_EQ(openTransactions(), 1);
    d->Close();
    EXPECT_EQ(openTransactions(), 0);
    d->Open(conn);
    d->Open(conn);
    EXPECT_EQ(openTransactions(), 1);
    d->FetchAll();
    EXPECT_EQ(ids(*d), want);
    EXPECT_EQ(openTransactions(), 0);
    d->Open(conn);
    d.reset();
    EXPECT_EQ(openTransactions(), 0);
}
