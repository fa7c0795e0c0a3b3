#pragma once
// The program started as the user starts it, on a fresh copy of the test
// databases through the server: a home folder of the test's own (HOME, the
// data and documents folders, the settings store under "config") and the
// settings that point the program at the copy, with no start-up action and
// no automatic backup. Call from SetUp, then create the data modules and
// the main window.

#include "platform/os/registry.h"
#include "tests/support/test_db.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace testprogram {

inline void WriteSetting(const QString &key, const QString &name, const QString &value)
{
    os::Registry reg;
    ASSERT_TRUE(reg.OpenKey(key, true));
    reg.WriteString(name, value);
}

// Fills `db` with a fresh server copy and points the program at it from `home`.
inline void PrepareStart(const QTemporaryDir &home, std::unique_ptr<testdb::Copy> &db)
{
    ASSERT_TRUE(home.isValid());
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (home.path() + "/Documents").toUtf8());
    os::Registry::SetRootFolder(home.path() + "/config");
    db = testdb::freshServerCopy();
    WriteSetting("\\Path", "DBPath", db->data);
    WriteSetting("\\Path", "DB_PASSWORD", testdb::serverPassword());
    WriteSetting("\\Path", "ZIPPath", db->zip);
    WriteSetting("\\Kankyo", "Server", "True");
    WriteSetting("\\Kankyo", "KIDO_ACTION", QStringLiteral(u"なし"));
    WriteSetting("\\Kankyo", "AutoBackUp", "False");
}

}  // namespace testprogram
