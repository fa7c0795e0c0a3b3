// Through the local Firebird server on 127.0.0.1:53051.
#include "tests/data/dm_fixture.h"

namespace {

class ServerTest : public DmFixture {
protected:
    void SetUp() override
    {
        connect(true);
        dm.CONNECT_CHK_FLG = QStringLiteral("True");
    }
    // Ends every other attachment to the file, as a server restart would.
    void dropAttachments(const QString &file)
    {
        fb::Connection admin;
        admin.connect(testdb::viaServer(file));
        admin.execute(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION"));
    }
};

TEST_F(ServerTest, ConnectionCheckReconnectsAfterTheServerDroppedUs)
{
    ASSERT_TRUE(dm.DB_CONNECT_CHK());
    dropAttachments(db->data);
    dropAttachments(db->zip);
    EXPECT_FALSE(dm.SQLC_DB.ping());

    EXPECT_TRUE(dm.DB_CONNECT_CHK());
    EXPECT_TRUE(shown.isEmpty());
    fb::Statement s(dm.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM T_KAISYA"));
    s.open();
    ASSERT_TRUE(s.fetch());
    EXPECT_EQ(s.asInt(0), 1);
    EXPECT_TRUE(dm.SQLC_ZIP.ping());
}

TEST_F(ServerTest, UnreachableServerFailsWithTheWarning)
{
    dropAttachments(db->data);
    dm.DB_PARAMS = testdb::viaServer(db->data, 1);  // nothing listens there
    EXPECT_FALSE(dm.DB_CONNECT_CHK());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], TDM_db_m::ServerLostText);

    // Postal codes reachable but the business database not: still a failure.
    shown.clear();
    EXPECT_FALSE(dm.DB_CONNECT_CHK());
    EXPECT_TRUE(dm.SQLC_ZIP.connected());
    EXPECT_EQ(shown.size(), 1);
}

TEST_F(ServerTest, RoutinesReportFailureWhenTheServerIsGone)
{
    dm.DB_PARAMS = testdb::viaServer(db->data, 1);
    dropAttachments(db->data);
    bool ran = false;
    EXPECT_FALSE(dm.RunRoutine(3, [&](fb::Connection &) { ran = true; }));
    EXPECT_FALSE(ran);
}

}  // namespace
