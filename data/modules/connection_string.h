#pragma once
// The Database parameter of both connections, built from the server settings.

#include "platform/db/fbdb.h"

#include <QString>

struct ServerSettings {
    QString SERVER_FLG = QStringLiteral("False");  // "True": this machine holds the files
    QString SV_PROTOCOL = QStringLiteral("TCP");
    QString SV_CONNECT = QStringLiteral("IP");      // "IP" by address, else by name
    QString SV_IP1 = QStringLiteral("127");
    QString SV_IP2 = QStringLiteral("0");
    QString SV_IP3 = QStringLiteral("0");
    QString SV_IP4 = QStringLiteral("1");
    QString SV_NAME;
    QString FBPort = QStringLiteral("53051");
    // The database account. Settings like the rest, never compiled into a
    // connection and never shown or logged.
    QString DB_USER = QStringLiteral("SYSDBA");
    QString DB_PASSWORD = QStringLiteral("masterkey");
};

// "True" keeps the path as it is (a local connection); otherwise the
// server's address or name, port and path.
QString BuildConnectionString(const ServerSettings &s, const QString &path);

// Parameters of a connection to `path` with the settings' account. A local
// connection is made through this machine's server on the settings' port.
fb::ConnectParams BuildConnectParams(const ServerSettings &s, const QString &path);
