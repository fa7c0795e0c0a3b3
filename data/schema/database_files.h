#pragma once
// Creating the two database files from the schema scripts shipped with the
// program.

#include "platform/db/fbdb.h"

#include <QString>

namespace DatabaseFiles {

// Text of a shipped script ("data_schema.sql", "data_rows.sql", "zip_schema.sql").
QString Script(const QString &name);

// Creates one database at `database` (a file path or "host/port:path") with
// its schema (and, for the business database, its initial rows).
void CreateBusinessDatabase(const fb::ConnectParams &params);
void CreateZipDatabase(const fb::ConnectParams &params);

// Creates DATA.FDB and ZIP.FDB in `folder` through the embedded engine. A
// database is written under a temporary name and renamed when complete, so a
// failure leaves no half-made file. Existing files are an error unless
// `replace` is true. Returns an error text, empty on success.
QString CreateDatabasesInFolder(const QString &folder, bool replace = false);

}  // namespace DatabaseFiles
