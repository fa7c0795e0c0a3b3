// New documents' reserved rows across workstations: a row whose reserving
// workstation is gone without storing it is removed, one still being edited
// or once stored never is, and the numbers of removed rows are not handed
// out again.
#include "data/routines/reservation.h"
#include "data/schema/reserved_rows.h"
#include "data/routines/routine_sql.h"
#include "tests/data/dm_fixture.h"

namespace {

class ReservedRowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = testdb::freshServerCopy();
        params = testdb::viaServer(db->data);
        admin.connect(params);
        // A template made before the record existed gets it as the upgrade makes it.
        bool there = true;
        try {
            fb::Statement probe(admin, QStringLiteral("SELECT * FROM T_RESERVED_ROW"));
        } catch (const fb::Error &) {
            there = false;
        }
        if (!there) {
            admin.executeImmediate(reserved_rows::kTableSql);
            for (const reserved_rows::Kind &k : reserved_rows::Kinds())
                admin.executeImmediate(reserved_rows::TriggerSql(k));
        }
        admin.executeImmediate(QStringLiteral(
            "INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME) VALUES ('0000090001', '0012', '本社改修')"));
    }

    std::unique_ptr<TDM_db_m> workstation()
    {
        auto m = std::make_unique<TDM_db_m>();
        m->DB_PARAMS = params;
        m->SQLC_DB.connect(params);
        return m;
    }

    bool exists(const QString &table, const QString &key, const QString &id)
    {
        fb::Statement s(admin, QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :ID").arg(table, key));
        s.set(QStringLiteral("ID"), id);
        s.open();
        return s.fetch();
    }

    QString text(const QString &sql, const QString &id)
    {
        fb::Statement s(admin, sql);
        s.set(QStringLiteral("ID"), id);
        s.open();
        return s.fetch() ? s.asString(0) : QString();
    }

    std::unique_ptr<testdb::Copy> db;
    fb::ConnectParams params;
    fb::Connection admin;
};

}  // namespace

TEST_F(ReservedRowsTest, OnlyRowsOfGoneWorkstationsNeverStoredAreRemoved)
{
    auto live = workstation();
    const QString liveEstimate = live->INSERT_T_MITSUMORI();

    auto gone = workstation();
    const QString untouched = gone->INSERT_T_SEIKYU();
    const QString stored = gone->INSERT_T_SEIKYU();
    const QString rolledBack = gone->INSERT_T_SEIKYU();
    const QString order = gone->INSERT_T_TYUMON(QStringLiteral("0000090001"), QStringLiteral("0012"));
    ASSERT_EQ(text(QStringLiteral("SELECT T_NO FROM T_TYUMON WHERE T_ID = :ID"), order), QStringLiteral("0012-001"));
    // The editor's save writes the row; a save that failed wrote nothing.
    gone->SQLC_DB.startTransaction();
    routine_sql::exec(gone->SQLC_DB, QStringLiteral("UPDATE T_SEIKYU SET KOJI_NAME = '倉庫' WHERE S_ID = :S_ID"),
                      {{QStringLiteral("S_ID"), stored}});
    gone->SQLC_DB.commit();
    gone->SQLC_DB.startTransaction();
    routine_sql::exec(gone->SQLC_DB, QStringLiteral("UPDATE T_SEIKYU SET KOJI_NAME = '車庫' WHERE S_ID = :S_ID"),
                      {{QStringLiteral("S_ID"), rolledBack}});
    gone->SQLC_DB.rollback();
    // Still there: nothing is judged by age, and that workstation lives.
    EXPECT_EQ(reserved_rows::RemoveAbandoned(live->SQLC_DB), 0);
    // Cut off without cleaning up.
    gone->SQLC_DB.disconnect();

    EXPECT_EQ(reserved_rows::RemoveAbandoned(live->SQLC_DB), 3);
    const struct {
        const char *table, *key;
        QString id;
        bool stays;
    } cases[] = {
        {"T_MITSUMORI", "M_ID", liveEstimate, true}, {"T_SEIKYU", "S_ID", untouched, false},
        {"T_SEIKYU", "S_ID", stored, true},          {"T_SEIKYU", "S_ID", rolledBack, false},
        {"T_TYUMON", "T_ID", order, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(c.table), c.id).toStdString());
        EXPECT_EQ(exists(QLatin1String(c.table), QLatin1String(c.key), c.id), c.stays);
    }
    EXPECT_EQ(reserved_rows::RemoveAbandoned(live->SQLC_DB), 0);

    // The removed rows' numbers stay given.
    const QString nextInvoice = live->INSERT_T_SEIKYU();
    const QString lastGone = text(QStringLiteral("SELECT R_NO FROM T_RESERVED_ROW WHERE R_ID = :ID"), rolledBack);
    EXPECT_EQ(text(QStringLiteral("SELECT S_NO FROM T_SEIKYU WHERE S_ID = :ID"), nextInvoice),
              QString::number(lastGone.toInt() + 1));
    const QString nextOrder = live->INSERT_T_TYUMON(QStringLiteral("0000090001"), QStringLiteral("0012"));
    EXPECT_EQ(text(QStringLiteral("SELECT T_NO FROM T_TYUMON WHERE T_ID = :ID"), nextOrder), QStringLiteral("0012-002"));
}

// A forced end gives up its own new documents and no one else's.
TEST_F(ReservedRowsTest, AForcedEndRemovesItsOwnReservedRowsOnly)
{
    auto other = workstation();
    auto self = workstation();
    const QString othersEstimate = other->INSERT_T_MITSUMORI();
    const QString ownEstimate = self->INSERT_T_MITSUMORI();
    const QString ownOrder = self->INSERT_T_TYUMON(QStringLiteral("0000090001"), QStringLiteral("0012"));

    EXPECT_EQ(reserved_rows::RemoveOwn(self->SQLC_DB), 2);
    EXPECT_TRUE(exists(QStringLiteral("T_MITSUMORI"), QStringLiteral("M_ID"), othersEstimate));
    EXPECT_FALSE(exists(QStringLiteral("T_MITSUMORI"), QStringLiteral("M_ID"), ownEstimate));
    EXPECT_FALSE(exists(QStringLiteral("T_TYUMON"), QStringLiteral("T_ID"), ownOrder));
    // With a routine's transaction open nothing is touched.
    const QString later = self->INSERT_T_MITSUMORI();
    self->SQLC_DB.startTransaction();
    EXPECT_EQ(reserved_rows::RemoveOwn(self->SQLC_DB), 0);
    self->SQLC_DB.rollback();
    EXPECT_TRUE(exists(QStringLiteral("T_MITSUMORI"), QStringLiteral("M_ID"), later));
}
