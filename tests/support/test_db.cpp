#include "tests/support/test_db.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace testdb {

namespace {
std::unique_ptr<Copy> copyInto(std::unique_ptr<Copy> c)
{
    const QString src = QStringLiteral(QV_TEST_TEMPLATE_DIR);
    c->data = c->dir.filePath(QStringLiteral("DATA.FDB"));
    c->zip = c->dir.filePath(QStringLiteral("ZIP.FDB"));
    if (!QFile::copy(src + QStringLiteral("/DATA.FDB"), c->data) ||
        !QFile::copy(src + QStringLiteral("/ZIP.FDB"), c->zip))
        throw std::runtime_error("test databases missing: run the create_test_databases test first");
    return c;
}
}  // namespace

std::unique_ptr<Copy> freshCopy()
{
    return copyInto(std::make_unique<Copy>());
}

fb::ConnectParams embedded(const QString &path)
{
    fb::ConnectParams p;
    p.database = path;
    return p;
}

std::unique_ptr<Copy> freshServerCopy()
{
    auto c = std::make_unique<Copy>();
    // The server runs under its own account: it must reach the folder and files.
    QFile::setPermissions(c->dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                             QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                             QFile::WriteOther | QFile::ExeOther);
    c = copyInto(std::move(c));
    for (const QString &f : {c->data, c->zip})
        QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup |
                                     QFile::ReadOther | QFile::WriteOther);
    return c;
}

fb::ConnectParams viaServer(const QString &path, int port)
{
    fb::ConnectParams p;
    p.database = QStringLiteral("127.0.0.1/%1:%2").arg(port).arg(path);
    p.password = serverPassword();
    return p;
}

QString serverPassword()
{
    const QByteArray env = qgetenv("QV_DB_PASSWORD");
    return env.isEmpty() ? QStringLiteral("masterkey") : QString::fromUtf8(env);
}

}  // namespace testdb
