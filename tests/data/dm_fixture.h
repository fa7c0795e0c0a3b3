#pragma once
// A main data module connected to fresh copies of the test databases, with
// the message boxes answered OK and recorded.

#include "data/catalogue.h"
#include "data/dm_db_list.h"
#include "data/dm_db_lookup.h"
#include "data/dm_db_m.h"
#include "platform/ui/message_box.h"
#include "tests/support/test_db.h"

#include <gtest/gtest.h>

class DmFixture : public ::testing::Test {
protected:
    // `throughServer`: the files are opened by the local server instead of
    // the embedded engine.
    void connect(bool throughServer = false)
    {
        db = throughServer ? testdb::freshServerCopy() : testdb::freshCopy();
        dm.DB_PARAMS = throughServer ? testdb::viaServer(db->data) : testdb::embedded(db->data);
        dm.ZIP_PARAMS = throughServer ? testdb::viaServer(db->zip) : testdb::embedded(db->zip);
        dm.ConnectDatabases();
        MessageBox::setAnswerer([this](const MessageBox::Request &r) {
            shown << r.text;
            return MessageBox::Result::Ok;
        });
    }
    void TearDown() override
    {
        MessageBox::setAnswerer({});
        dm.DisconnectDatabases();
    }
    int scalar(fb::Connection &c, const QString &sql)
    {
        fb::Statement s(c, sql);
        s.open();
        s.fetch();
        return s.asInt(0);
    }

    std::unique_ptr<testdb::Copy> db;
    TDM_db_m dm;
    QStringList shown;
};

// The three data modules with every catalogue dataset built, connected to
// fresh copies of the test databases, and set as the global instances.
class ModulesFixture : public DmFixture {
protected:
    void SetUp() override
    {
        connect();
        Catalogue::BuildDataSets(dm, lookup, list);
        DM_db_m = &dm;
        DM_db_lookup = &lookup;
        DM_db_list = &list;
    }
    void TearDown() override
    {
        DM_db_m = nullptr;
        DM_db_lookup = nullptr;
        DM_db_list = nullptr;
        DmFixture::TearDown();
    }

    TDM_db_lookup lookup;
    TDM_db_list list;
};

// Another workstation on the same files: its own data modules, datasets and
// connection (not the global instances).
struct SecondWorkstation {
    TDM_db_m m;
    TDM_db_lookup lookup;
    TDM_db_list list;
    SecondWorkstation(const fb::ConnectParams &data, const fb::ConnectParams &zip)
    {
        m.DB_PARAMS = data;
        m.ZIP_PARAMS = zip;
        m.ConnectDatabases();
        Catalogue::BuildDataSets(m, lookup, list);
    }
};
