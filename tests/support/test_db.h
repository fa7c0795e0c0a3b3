#pragma once
// Database fixtures for the tests: copies of the databases created once per
// run (embedded engine), and databases the local server can open.

#include "platform/db/fbdb.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace testdb {

// A private folder holding copies of DATA.FDB and ZIP.FDB.
struct Copy {
    QTemporaryDir dir;
    QString data;
    QString zip;
};

// Fresh copies of the template databases (embedded engine paths).
std::unique_ptr<Copy> freshCopy();

// Parameters for a plain file opened by the embedded engine.
fb::ConnectParams embedded(const QString &path);

// The same files made reachable through the local server on 127.0.0.1:53051
// (a folder and files the server's account can use).
std::unique_ptr<Copy> freshServerCopy();
fb::ConnectParams viaServer(const QString &path, int port = 53051);

// The database password of the local server.
QString serverPassword();

}  // namespace testdb
