/*
 * Checks how server settings become a database string, and how that string, the account and the
 * client configuration reach the connect parameters. The first test runs BuildConnectionString
 * over a table of flag, protocol and address choices. The second calls BuildConnectParams twice on
 * one settings object, so its later expectations build on the earlier assignments.
 */
#include "data/modules/connection_string.h"

#include <gtest/gtest.h>

TEST(ConnectionString, FollowsTheServerSettings)
{
    const QString path = QStringLiteral("/opt/qv/data/DATA.FDB");
    auto with = [](QString flg, QString proto, QString how) {
        ServerSettings s;
        s.SERVER_FLG = flg;
        s.SV_PROTOCOL = proto;
        s.SV_CONNECT = how;
        // Address and name are both filled in, so the expected string shows which of them
        // SV_CONNECT picked.
        s.SV_IP1 = QStringLiteral("192");
        s.SV_IP2 = QStringLiteral("168");
        s.SV_IP3 = QStringLiteral("1");
        s.SV_IP4 = QStringLiteral("20");
        s.SV_NAME = QStringLiteral("office-sv");
        s.FBPort = QStringLiteral("3051");
        return s;
    };
    // The flag "True" yields the bare path whatever the protocol, and an empty flag counts as not
    // local. TCP puts host/port: before the path; the NetBEUI form carries no port.
    struct Case {
        ServerSettings s;
        QString expected;
    } cases[] = {
        {with("True", "TCP", "IP"), path},
        {with("True", "NetBEUI", "NAME"), path},
        {with("False", "TCP", "IP"), QStringLiteral("192.168.1.20/3051:") + path},
        {with("False", "TCP", "NAME"), QStringLiteral("office-sv/3051:") + path},
        {with("", "TCP", "NAME"), QStringLiteral("office-sv/3051:") + path},
        {with("False", "NetBEUI", "IP"), QStringLiteral("\\\\192.168.1.20\\") + path},
        {with("False", "NetBEUI", "NAME"), QStringLiteral("\\\\office-sv\\") + path},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BuildConnectionString(c.s, path), c.expected) << c.expected.toStdString();

    // The defaults reach the local server on its port.
    EXPECT_EQ(BuildConnectionString(ServerSettings{}, QStringLiteral("/p/data/DATA.FDB")),
              QStringLiteral("127.0.0.1/53051:/p/data/DATA.FDB"));
}

TEST(ConnectionString, ParamsCarryTheAccountSettings)
{
    ServerSettings s;
    s.DB_PASSWORD = QStringLiteral("secret-1");
    const fb::ConnectParams p = BuildConnectParams(s, QStringLiteral("/d/DATA.FDB"));
    EXPECT_EQ(p.database, QStringLiteral("127.0.0.1/53051:/d/DATA.FDB"));
    EXPECT_EQ(p.user, QStringLiteral("SYSDBA"));
    EXPECT_EQ(p.password, QStringLiteral("secret-1"));
    EXPECT_EQ(p.charset, QStringLiteral("UTF8"));
    EXPECT_TRUE(p.config.isEmpty());

    // A local connection keeps its path and is served by the local server.
    s.SERVER_FLG = QStringLiteral("True");
    // A bare path has no room for a port, so 3051 must travel in the config text.
    s.FBPort = QStringLiteral("3051");
    const fb::ConnectParams local = BuildConnectParams(s, QStringLiteral("/d/DATA.FDB"));
    EXPECT_EQ(local.database, QStringLiteral("/d/DATA.FDB"));
    EXPECT_EQ(local.config, QStringLiteral("Providers = Loopback\nRemoteServicePort = 3051"));
}
