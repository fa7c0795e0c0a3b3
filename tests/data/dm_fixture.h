#pragma once
// A main data module connected to fresh copies of the test databases, with
// the message boxes answered OK and recorded.

#include "data/modules/catalogue.h"
#include "data/modules/dm_db_list.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "platform/ui/message_box.h"
#include "tests/support/test_db.h"

#include <QSet>

#include <map>

#include <gtest/gtest.h>

namespace testdm {

inline QString sqlTypeOf(const ds::Field &f)
{
    switch (f.DataType()) {
    case ds::FieldType::WideString:
        return QStringLiteral("VARCHAR(%1)").arg(std::max(1, f.Size() / 4));
    case ds::FieldType::Float:
    case ds::FieldType::Currency:
        return QStringLiteral("DOUBLE PRECISION");
    case ds::FieldType::Integer:
        return QStringLiteral("INTEGER");
    case ds::FieldType::SmallInt:
        return QStringLiteral("SMALLINT");
    case ds::FieldType::LargeInt:
        return QStringLiteral("BIGINT");
    case ds::FieldType::Timestamp:
        return QStringLiteral("TIMESTAMP");
    case ds::FieldType::Blob:
        return QStringLiteral("BLOB");
    }
    return {};
}

// The design SQL, completed with NULL columns for the persistent fields
// that only the run-time SQL of a window supplies.
inline QString runnableSql(ds::ClientDataSet &d, fb::Connection &conn)
{
    QString design = d.CommandText.trimmed();
    fb::Statement probe(conn);
    probe.prepare(design.endsWith(u';') ? design.chopped(1) : design);
    QSet<QString> have;
    for (const fb::Column &c : probe.columns())
        have.insert(c.name);
    QStringList extra;
    for (ds::Field *f : d.Fields())
        if (f->Kind() == ds::FieldKind::Data && !have.contains(f->FieldName()))
            extra << QStringLiteral("CAST(NULL AS %1) AS %2").arg(sqlTypeOf(*f), f->FieldName());
    if (extra.isEmpty())
        return d.CommandText;
    if (design.endsWith(u';'))
        design.chop(1);
    return QStringLiteral("SELECT X.*, %1 FROM (%2) X").arg(extra.join(QStringLiteral(", ")), design);
}

// Opens a dataset on its design SQL (completed as above), every parameter
// given ("1" unless `params` names it).
inline void openDesign(ds::ClientDataSet &d, fb::Connection &conn, const QVariantMap &params = {})
{
    const QString design = d.CommandText;
    d.CommandText = runnableSql(d, conn);
    for (const QString &p : fb::parseNamedParams(d.CommandText).names)
        d.Params()[p] = params.value(p, QStringLiteral("1"));
    try {
        d.Open(conn);
    } catch (...) {
        d.CommandText = design;
        throw;
    }
    d.CommandText = design;
}

// Sets fields of the current record and posts it; an empty value clears
// its field.
inline void setFields(ds::ClientDataSet &d, const std::map<QString, QVariant> &values)
{
    d.Edit();
    for (const auto &[name, v] : values)
        d.FieldByName(name).SetValue(v);
    d.Post();
}

// The server ends the attachment of `m`'s business database, as a line to
// the server gone: its next request fails as the connection lost.
inline void cutLine(TDM_db_m &m)
{
    fb::Connection other;
    other.connect(m.DB_PARAMS);
    fb::Statement cut(other, QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID"));
    cut.set(QStringLiteral("ID"), m.SQLC_DB.attachmentId());
    cut.execute();
}

}  // namespace testdm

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
