// The datasets of the three data modules: every one opens on a fresh
// database with its persistent fields, applies in its mode, shows lookup
// names, carries the typed-input checks; the lookup data opens in its order.
#include "data/modules/catalogue.h"
#include "data/modules/data_modules.h"
#include "data/modules/dm_db_list.h"
#include "data/modules/dm_db_lookup.h"
#include "data/schema/schema_columns.h"
#include "platform/dataset/dataset.h"
#include "tests/data/dm_fixture.h"

#include <QSet>

namespace {

using testdm::openDesign;

class CatalogueTest : public ModulesFixture {
protected:
    ds::ClientDataSet &dataSet(const QString &name)
    {
        for (QObject *owner : {static_cast<QObject *>(&dm), static_cast<QObject *>(&lookup),
                               static_cast<QObject *>(&list)})
            if (auto *d = owner->findChild<ds::ClientDataSet *>(name, Qt::FindDirectChildrenOnly))
                return *d;
        throw std::runtime_error(name.toStdString());
    }
};

TEST_F(CatalogueTest, EveryDataSetOpensOnAFreshDatabaseWithItsTableColumns)
{
    // Every module member has its dataset, named after it and owned by its module.
    QSet<QString> members;
#define QV_NAME(n) members.insert(QStringLiteral(#n));
    QV_DM_M_DATASETS(QV_NAME) QV_DM_LOOKUP_DATASETS(QV_NAME) QV_DM_LIST_DATASETS(QV_NAME)
#undef QV_NAME
    ASSERT_EQ(static_cast<size_t>(members.size()), Catalogue::DataSets().size());
    EXPECT_EQ(dm.CDS_MITSUMORI->objectName(), QStringLiteral("CDS_MITSUMORI"));
    EXPECT_EQ(dm.CDS_MITSUMORI->parent(), &dm);
    EXPECT_EQ(lookup.CDS_T_SYAIN->parent(), &lookup);
    EXPECT_EQ(list.CDS_BUZAI_LIST->parent(), &list);

    for (const Catalogue::DataSetSpec &s : Catalogue::DataSets()) {
        const QString name = QString::fromLatin1(s.name);
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(members.contains(name));
        ds::ClientDataSet &d = dataSet(name);
        EXPECT_EQ(d.CommandText, s.sql ? QString::fromUtf8(s.sql) : QString());
        if (!s.sql) {
            EXPECT_EQ(d.FieldCount(), 0);  // a scratch chain: fields come with its run-time SQL
            continue;
        }
        EXPECT_EQ(d.TableName, QString::fromLatin1(s.table));
        fb::Connection &conn = s.zip ? dm.SQLC_ZIP : dm.SQLC_DB;
        ASSERT_NO_THROW(openDesign(d, conn)) << name.toStdString();
        EXPECT_TRUE(d.Active());

        // The table's columns in declaration order, typed as the database reports them.
        const SchemaColumns::Table *t = SchemaColumns::FindTable(d.TableName);
        ASSERT_NE(t, nullptr);
        if (!s.columns) {
            ASSERT_GE(d.FieldCount(), static_cast<int>(t->columns.size()));
            fb::Statement st(conn, QStringLiteral("SELECT * FROM %1").arg(t->name));
            for (size_t i = 0; i < t->columns.size(); ++i) {
                const ds::Field &f = d.FieldAt(static_cast<int>(i));
                const fb::Column &c = st.columns()[i];
                EXPECT_EQ(f.FieldName(), c.name);
                EXPECT_EQ(f.Kind(), ds::FieldKind::Data);
                EXPECT_EQ(f.Required, !c.nullable) << f.FieldName().toStdString();
                if (f.DataType() == ds::FieldType::WideString) {
                    EXPECT_EQ(f.Size(), c.charLength * 4) << f.FieldName().toStdString();
                }
            }
        }
        d.Close();
    }
}

TEST_F(CatalogueTest, SchemaScriptColumnsMatchTheDatabase)
{
    fb::Statement st(dm.SQLC_DB, QStringLiteral(
        "SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, "
        "COALESCE(F.RDB$CHARACTER_LENGTH, 0), COALESCE(RF.RDB$NULL_FLAG, 0) "
        "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
        "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
        "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY RF.RDB$RELATION_NAME, RF.RDB$FIELD_POSITION"));
    st.open();
    QHash<QString, int> position;
    int tables = 0;
    QString last;
    while (st.fetch()) {
        const QString table = st.asString(0), column = st.asString(1);
        SCOPED_TRACE((table + u'.' + column).toStdString());
        if (table != last) {
            last = table;
            ++tables;
        }
        const SchemaColumns::Table *t = SchemaColumns::FindTable(table);
        ASSERT_NE(t, nullptr);
        const int pos = position[table]++;
        ASSERT_LT(pos, static_cast<int>(t->columns.size()));
        const SchemaColumns::Column &c = t->columns[static_cast<size_t>(pos)];
        EXPECT_EQ(c.name, column);
        EXPECT_EQ(c.notNull, st.asInt(4) == 1);
        switch (st.asInt(2)) {
        case 37:  // VARCHAR
        case 14:  // CHAR
            EXPECT_EQ(c.type, ds::FieldType::WideString);
            EXPECT_EQ(c.chars, st.asInt(3));
            break;
        case 27: EXPECT_EQ(c.type, ds::FieldType::Float); break;
        case 8: EXPECT_EQ(c.type, ds::FieldType::Integer); break;
        case 7: EXPECT_EQ(c.type, ds::FieldType::SmallInt); break;
        case 16: EXPECT_EQ(c.type, ds::FieldType::LargeInt); break;
        case 35: EXPECT_EQ(c.type, ds::FieldType::Timestamp); break;
        case 261: EXPECT_EQ(c.type, ds::FieldType::Blob); break;
        default: ADD_FAILURE() << "type " << st.asInt(2);
        }
    }
    for (auto it = position.begin(); it != position.end(); ++it)
        EXPECT_EQ(it.value(), static_cast<int>(SchemaColumns::FindTable(it.key())->columns.size()))
            << it.key().toStdString();
    EXPECT_EQ(tables + 1, static_cast<int>(SchemaColumns::Tables().size()));  // + T_ZIP of the other file
}

TEST_F(CatalogueTest, ADataSetWithoutOneOfItsPersistentFieldsFailsToOpen)
{
    // The design SQL of the lists does not supply the joined columns.
    for (ds::ClientDataSet *d : {dm.CDS_Q_MITSUMORI, list.CDS_KOMOKU_RIREKI, list.CDS_BUZAI_LIST}) {
        SCOPED_TRACE(d->objectName().toStdString());
        EXPECT_THROW(d->Open(dm.SQLC_DB), ds::DataSetError);
        EXPECT_FALSE(d->Active());
    }
}

TEST_F(CatalogueTest, EditingDataSetsApplyByKeyByChangedColumnsOrByAllColumns)
{
    struct Case {
        ds::ClientDataSet *d;
        ds::UpdateMode mode;
        const char *flaggedKey;  // nullptr: no field flagged
    };
    const Case cases[] = {
        {dm.CDS_TANI, ds::UpdateMode::WhereKeyAndChanged, "TANI"},
        {dm.CDS_MITSUMORI_Y, ds::UpdateMode::WhereKeyAndChanged, "M_ID"},
        {dm.CDS_MITSUMORI_SUB, ds::UpdateMode::WhereKeyOnly, "M_SUB_ID"},
        {dm.CDS_FORMAT, ds::UpdateMode::WhereKeyAndChanged, nullptr},
        {dm.CDS_MITSUMORI_READ, ds::UpdateMode::WhereKeyOnly, nullptr},
        {dm.CDS_CUSTMOR, ds::UpdateMode::WhereAll, "CUST_ID"},
        {dm.CDS_KOJI_KEI, ds::UpdateMode::WhereAll, "KOJI_ID"},
        {dm.CDS_KAISYA, ds::UpdateMode::WhereAll, nullptr},
        {lookup.CDS_T_SYAIN, ds::UpdateMode::WhereAll, nullptr},
        {list.CDS_CUST_LIST, ds::UpdateMode::WhereAll, nullptr},
        {list.CDS_TANI_LIST, ds::UpdateMode::WhereKeyAndChanged, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.d->objectName().toStdString());
        EXPECT_EQ(c.d->Mode, c.mode);
        QStringList flagged;
        for (ds::Field *f : c.d->Fields())
            if (f->Flags.inKey)
                flagged << f->FieldName();
        EXPECT_EQ(flagged, c.flaggedKey ? QStringList{QString::fromLatin1(c.flaggedKey)} : QStringList{});
    }

    // A unit changed by someone else meanwhile: the key finds the row, but the
    // value this save changes is no longer the one it read, so it is refused
    // and the other workstation's value stays; read again, the change goes in.
    ds::ClientDataSet &tani = *dm.CDS_TANI;
    tani.Params()[QStringLiteral("TANI")] = QStringLiteral("式");
    tani.Open(dm.SQLC_DB);
    ASSERT_EQ(tani.RecordCount(), 1);
    dm.SQLC_DB.execute(QStringLiteral("UPDATE T_TANI SET SORT_ID = 99 WHERE TANI = '式'"));
    auto setSort = [&](double v) {
        tani.Edit();
        tani.FieldByName(QStringLiteral("SORT_ID")).SetAsFloat(v);
        tani.Post();
    };
    auto applyTani = [&] {
        return dm.RunRoutine(5, [&](fb::Connection &c) {
            if (tani.ApplyUpdates(c) != 0)
                throw fb::Error(tani.LastApplyError());
        }, [&] { tani.MergeChangeLog(); });
    };
    setSort(7);
    EXPECT_FALSE(applyTani());
    EXPECT_TRUE(tani.LastApplyConflict());
    EXPECT_EQ(scalar(dm.SQLC_DB, QStringLiteral("SELECT SORT_ID FROM T_TANI WHERE TANI = '式'")), 99);
    tani.CancelUpdates();
    tani.Refresh();
    setSort(7);
    EXPECT_TRUE(applyTani());
    EXPECT_EQ(scalar(dm.SQLC_DB, QStringLiteral("SELECT SORT_ID FROM T_TANI WHERE TANI = '式'")), 7);

    // A customer changed by someone else meanwhile: every column is compared, so it is refused.
    dm.SQLC_DB.execute(QStringLiteral("INSERT INTO T_CUSTMOR (CUST_ID, CUST_CD, CUST_NAME) VALUES ('0000000001', '1', '甲')"));
    ds::ClientDataSet &cust = *dm.CDS_CUSTMOR;
    cust.Params()[QStringLiteral("CUST_ID")] = QStringLiteral("0000000001");
    cust.Open(dm.SQLC_DB);
    dm.SQLC_DB.execute(QStringLiteral("UPDATE T_CUSTMOR SET CUST_NAME = '乙' WHERE CUST_ID = '0000000001'"));
    cust.Edit();
    cust.FieldByName(QStringLiteral("CUST_BIKOU")).SetAsString(QStringLiteral("メモ"));
    cust.Post();
    EXPECT_FALSE(dm.RunRoutine(5, [&](fb::Connection &c) {
        if (cust.ApplyUpdates(c) != 0)
            throw fb::Error(cust.LastApplyError());
    }));
    EXPECT_EQ(scalar(dm.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM T_CUSTMOR WHERE CUST_BIKOU IS NULL")), 1);
}

TEST_F(CatalogueTest, LookupFieldsShowNamesFromTheLookupModule)
{
    dm.SQLC_DB.execute(QStringLiteral(
        "INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME, TEL, MAIL) "
        "VALUES ('0000000007', '7', '山田太郎', '03-1234-5678', 'yamada@example.jp')"));
    dm.SQLC_DB.execute(QStringLiteral(
        "INSERT INTO T_FORMAT (FORMAT_ID, FORMAT_CD, FORMAT_NAME) VALUES ('0000000099', '99', 'テスト書式')"));
    dm.SQLC_DB.execute(QStringLiteral(
        "INSERT INTO T_MITSUMORI (M_ID, SYAIN_ID, FORMAT_ID, M_FOLDER_ID) "
        "VALUES ('0000000001', '0000000007', '0000000099', '0000000000')"));
    dm.SQLC_DB.execute(QStringLiteral(
        "INSERT INTO T_TYUMON (T_ID, H_FORMAT_ID, U_FORMAT_ID) VALUES ('0000000001', '0000000099', NULL)"));
    ASSERT_TRUE(lookup.Master_Open());

    ds::ClientDataSet &m = *dm.CDS_MITSUMORI;
    m.Params()[QStringLiteral("M_ID")] = QStringLiteral("0000000001");
    m.Open(dm.SQLC_DB);
    EXPECT_EQ(m.FieldByName(QStringLiteral("SYAIN_NAME")).AsString(), QStringLiteral("山田太郎"));
    EXPECT_EQ(m.FieldByName(QStringLiteral("SYAIN_CD")).AsString(), QStringLiteral("7"));
    EXPECT_EQ(m.FieldByName(QStringLiteral("SYAIN_TEL")).AsString(), QStringLiteral("03-1234-5678"));
    EXPECT_EQ(m.FieldByName(QStringLiteral("SYAIN_MAIL")).AsString(), QStringLiteral("yamada@example.jp"));
    EXPECT_EQ(m.FieldByName(QStringLiteral("FORMAT_NAME")).AsString(), QStringLiteral("テスト書式"));
    EXPECT_EQ(m.FieldByName(QStringLiteral("FORMAT_CD")).AsString(), QStringLiteral("99"));
    EXPECT_FALSE(m.FieldByName(QStringLiteral("M_FOLDER_NAME")).IsNull());
    EXPECT_EQ(m.FieldByName(QStringLiteral("SYAIN_NAME")).Size(), m.FieldByName(QStringLiteral("CUST_NAME")).Size() / 2);

    // A lookup under another name than the lookup table's key; an empty key shows nothing.
    ds::ClientDataSet &t = *dm.CDS_TYUMON;
    t.Params()[QStringLiteral("T_ID")] = QStringLiteral("0000000001");
    t.Open(dm.SQLC_DB);
    EXPECT_EQ(t.FieldByName(QStringLiteral("H_FORMAT_NAME")).AsString(), QStringLiteral("テスト書式"));
    EXPECT_TRUE(t.FieldByName(QStringLiteral("U_FORMAT_NAME")).IsNull());

    // The lookup reads the lookup module's copy: a new name shows after a refresh.
    dm.SQLC_DB.execute(QStringLiteral("UPDATE T_SYAIN SET SYAIN_NAME = '山田花子' WHERE SYAIN_ID = '0000000007'"));
    EXPECT_EQ(m.FieldByName(QStringLiteral("SYAIN_NAME")).AsString(), QStringLiteral("山田太郎"));
    lookup.Master_Refresh();
    EXPECT_EQ(m.FieldByName(QStringLiteral("SYAIN_NAME")).AsString(), QStringLiteral("山田花子"));
}

TEST_F(CatalogueTest, TypedInputChecksAndNormalisationAreWired)
{
    // Before post on the editing datasets (the two line datasets included), set-text on their texts.
    int beforePost = 0;
    for (const Catalogue::DataSetSpec &s : Catalogue::DataSets()) {
        ds::ClientDataSet &d = dataSet(QString::fromLatin1(s.name));
        EXPECT_EQ(static_cast<bool>(d.BeforePost), s.seikika) << s.name;
        beforePost += d.BeforePost ? 1 : 0;
    }
    EXPECT_EQ(beforePost, 36);
    EXPECT_FALSE(dm.CDS_Q_SYAIN->FieldByName(QStringLiteral("SYAIN_NAME")).OnSetText);
    const std::pair<ds::ClientDataSet *, const char *> dates[] = {
        {dm.CDS_SYAIN, "BIRTH"},      {dm.CDS_MITSUMORI, "M_DATE"}, {dm.CDS_TYUMON, "HAKKO_DATE"},
        {dm.CDS_TYUMON, "KOKI_S"},    {dm.CDS_TYUMON, "KOKI_E"},    {dm.CDS_SEIKYU, "S_DATE"},
        {dm.CDS_NYUKIN, "NYUKIN_DATE"}, {dm.CDS_KOJI, "K_DATE"},    {dm.CDS_KOJI, "KOKI_S"},
        {dm.CDS_KOJI, "KOKI_E"}};
    for (const auto &[d, f] : dates)
        EXPECT_TRUE(d->FieldByName(QString::fromLatin1(f)).OnSetText) << f;
    for (ds::ClientDataSet *d : {dm.CDS_SYAIN, dm.CDS_MITSUMORI, dm.CDS_CUSTMOR, dm.CDS_HATTYUSAKI, dm.CDS_SEIKYU,
                                 dm.CDS_KOJI})
        EXPECT_TRUE(d->FieldByName(QStringLiteral("YUBIN")).OnChange) << d->objectName().toStdString();

    dm.SQLC_DB.execute(QStringLiteral("INSERT INTO T_KOJI (KOJI_ID, KOJI_NAME) VALUES ('0000000001', '旧工事')"));
    dm.SQLC_ZIP.execute(QStringLiteral("INSERT INTO T_ZIP (ZIPCODE, TODOUHUKEN, SIKUTYOUSON, TYOUIKI) "
                                       "VALUES ('530-0001', '大阪府', '大阪市北区', '梅田')"));
    ds::ClientDataSet &k = *dm.CDS_KOJI;
    k.Params()[QStringLiteral("KOJI_ID")] = QStringLiteral("0000000001");
    k.Open(dm.SQLC_DB);
    k.Edit();
    ds::Field &name = k.FieldByName(QStringLiteral("KOJI_NAME"));
    name.SetText(QString(name.Size() / 4 + 3, u'工'));
    EXPECT_EQ(name.AsString(), QString(name.Size() / 4, u'工'));
    k.FieldByName(QStringLiteral("KOJI_BASYO")).SetText(QString::fromUtf16(u"\u30AB\u3099\u30B9"));  // decomposed
    EXPECT_THROW(k.FieldByName(QStringLiteral("K_DATE")).SetText(QStringLiteral("2024/02/30")), ds::EAbort);
    EXPECT_EQ(shown, QStringList{TDM_db_m::DateErrorText});
    EXPECT_TRUE(k.FieldByName(QStringLiteral("K_DATE")).IsNull());
    k.FieldByName(QStringLiteral("K_DATE")).SetText(QStringLiteral("2024/02/29"));
    k.FieldByName(QStringLiteral("YUBIN")).SetText(QStringLiteral("530-0001"));
    EXPECT_EQ(k.FieldByName(QStringLiteral("ADDRESS1")).AsString(), QStringLiteral("大阪府"));
    k.Post();
    EXPECT_EQ(k.FieldByName(QStringLiteral("KOJI_BASYO")).AsString(), QString::fromUtf16(u"\u30AC\u30B9"));
    EXPECT_EQ(k.FieldByName(QStringLiteral("K_DATE")).AsTimestamp(), fb::Timestamp::fromParts(2024, 2, 29));
}

TEST_F(CatalogueTest, MasterOpenOpensTheLookupDataInItsOrder)
{
    QStringList opened;
    for (ds::ClientDataSet *d : lookup.findChildren<ds::ClientDataSet *>())
        d->AfterOpen = [&opened](ds::ClientDataSet &x) { opened << x.objectName(); };
    QStringList order;
#define QV_NAME(n) order << QStringLiteral(#n);
    QV_DM_LOOKUP_DATASETS(QV_NAME)
#undef QV_NAME
    ASSERT_EQ(order.size(), 20);

    ASSERT_TRUE(lookup.Master_Open());
    EXPECT_EQ(opened, order);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(lookup.CDS_T_KAISYA->RecordCount(), 1);
    EXPECT_GT(lookup.CDS_T_XLS_COL->RecordCount(), 100);

    // A second open starts again from closed datasets.
    opened.clear();
    ASSERT_TRUE(lookup.Master_Open());
    EXPECT_EQ(opened, order);

    // Refresh reads new rows, in the same order.
    dm.SQLC_DB.execute(QStringLiteral("INSERT INTO T_H_SYOZOKU (SYOZOKU_ID, SYOZOKU_CD, SYOZOKU_NAME) "
                                      "VALUES ('0000000001', '1', '電気')"));
    opened.clear();
    lookup.Master_Refresh();
    EXPECT_EQ(opened, order);
    EXPECT_EQ(lookup.CDS_T_H_SYOZOKU->RecordCount(), 1);
}

TEST_F(CatalogueTest, MasterOpenStopsAtTheFirstFailureWithTheDatabaseText)
{
    // Every dataset open, then the summary categories table gone.
    ASSERT_TRUE(lookup.Master_Open());
    dm.SQLC_DB.executeImmediate(QStringLiteral("DROP TABLE T_SYUKEI_NAME"));

    EXPECT_FALSE(lookup.Master_Open());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("T_SYUKEI_NAME"))) << shown[0].toStdString();
    for (ds::ClientDataSet *d : {lookup.CDS_T_KAISYA, lookup.CDS_T_SYAIN, lookup.CDS_T_S_FOLDER, lookup.CDS_T_LOCK})
        EXPECT_TRUE(d->Active()) << d->objectName().toStdString();
    EXPECT_FALSE(lookup.CDS_T_SYUKEI_NAME->Active());
    EXPECT_FALSE(lookup.CDS_T_SYUKEI_NAME_PRINT->Active());

    // A refresh lets the error travel on.
    EXPECT_THROW(lookup.Master_Refresh(), std::exception);
}

TEST_F(CatalogueTest, TheCostQuantityFollowsTheSellingQuantityOnlyWhileCoupled)
{
    dm.SQLC_DB.execute(QStringLiteral("INSERT INTO T_BUZAI (BUZAI_ID, B_KUBUN_ID, KOMOKU_NAME) "
                                      "VALUES ('0000000001', '0000000000', '合板')"));
    ds::ClientDataSet &b = *list.CDS_BUZAI_LIST;
    openDesign(b, dm.SQLC_DB);
    ASSERT_EQ(b.RecordCount(), 1);
    ds::Field &m = b.FieldByName(QStringLiteral("TENKI_M_SU"));
    ds::Field &y = b.FieldByName(QStringLiteral("TENKI_Y_SU"));
    EXPECT_EQ(m.DataType(), ds::FieldType::Currency);
    EXPECT_EQ(m.Kind(), ds::FieldKind::InternalCalc);

    b.Edit();
    list.BUZAI_LIST_SU_FLG = true;
    m.SetText(QStringLiteral("5"));
    EXPECT_EQ(y.AsFloat(), 5.0);
    list.BUZAI_LIST_SU_FLG = false;
    y.SetAsFloat(2);
    m.SetText(QStringLiteral("1234.56789"));
    EXPECT_EQ(y.AsFloat(), 2.0);
    EXPECT_EQ(m.DisplayText(), QStringLiteral("1,234.5679"));
    b.Post();
}

TEST(DataModules, CreateBuildsTheDataSetsAndFreeClearsTheGlobals)
{
    CreateDataModules();
    ASSERT_NE(DM_db_m, nullptr);
    ASSERT_NE(DM_db_lookup, nullptr);
    ASSERT_NE(DM_db_list, nullptr);
    ASSERT_NE(DM_db_m->CDS_MITSUMORI, nullptr);
    EXPECT_EQ(DM_db_m->CDS_MITSUMORI->FieldByName(QStringLiteral("SYAIN_NAME")).LookupDataSet,
              DM_db_lookup->CDS_T_SYAIN);
    EXPECT_NE(DM_db_list->CDS_SYUKEI_NAME_RIREKI, nullptr);
    ds::ClientDataSet *before = DM_db_m->CDS_KOJI;
    CreateDataModules();  // a second call keeps what exists
    EXPECT_EQ(DM_db_m->CDS_KOJI, before);
    FreeDataModules();
    EXPECT_EQ(DM_db_m, nullptr);
    EXPECT_EQ(DM_db_lookup, nullptr);
    EXPECT_EQ(DM_db_list, nullptr);
}

}  // namespace
