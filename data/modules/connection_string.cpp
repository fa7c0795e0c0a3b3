#include "data/modules/connection_string.h"

QString BuildConnectionString(const ServerSettings &s, const QString &path)
{
    if (s.SERVER_FLG == QLatin1String("True"))
        return path;
    const bool byIp = s.SV_CONNECT == QLatin1String("IP");
    const QString ip = s.SV_IP1 + u'.' + s.SV_IP2 + u'.' + s.SV_IP3 + u'.' + s.SV_IP4;
    const QString host = byIp ? ip : s.SV_NAME;
    if (s.SV_PROTOCOL == QLatin1String("TCP"))
        return host + u'/' + s.FBPort + u':' + path;
    return QStringLiteral("\\\\") + host + u'\\' + path;
}

fb::ConnectParams BuildConnectParams(const ServerSettings &s, const QString &path)
{
    fb::ConnectParams p;
    p.database = BuildConnectionString(s, path);
    // A local connection keeps the path as its connection string but is
    // served by this machine's server (the client's loopback provider), not
    // by an engine inside the program: a program killed in the middle of a
    // save could otherwise leave part of that save visible to the next one.
    if (s.SERVER_FLG == QLatin1String("True"))
        p.config = QStringLiteral("Providers = Loopback\nRemoteServicePort = %1").arg(s.FBPort);
    p.user = s.DB_USER;
    p.password = s.DB_PASSWORD;
    return p;
}
