// New documents' reserved rows across workstations: a row whose reserving
// workstation is gone without storing it is removed, one still being edited
// or once stored never is, and the numbers of removed rows are not handed
// out again.
#include "data/routines/reservation.h"
#include "data/schema/reserved_rows.h"
#include "data/routines/routine_sql.h"
#include "tests/data/dm_fixture.h"
#include "tests/support/tcp_relay.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QRandomGenerator>
#include <QThread>

#include <functional>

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

    // A workstation whose line to the server runs through `relay`.
    std::unique_ptr<TDM_db_m> workstationThrough(const testsupport::TcpRelay &relay)
    {
        auto m = std::make_unique<TDM_db_m>();
        m->DB_PARAMS = testdb::viaServer(db->data, relay.port());
        m->ZIP_PARAMS = testdb::viaServer(db->zip, relay.port());
        m->ConnectDatabases();
        return m;
    }

    // Waits until the server has let attachment `id` go (a cut line is
    // noticed at once on this machine, but asynchronously).
    void waitGone(int64_t id)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            fb::Statement q(admin, QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID"));
            q.set(QStringLiteral("ID"), id);
            q.open();
            q.fetch();
            if (q.asInt(0) == 0)
                return;
            QThread::msleep(20);
        }
        FAIL() << "attachment " << id << " still there";
    }

    int records(const char *table, const QString &id)
    {
        fb::Statement q(admin, QStringLiteral("SELECT COUNT(*) FROM T_RESERVED_ROW WHERE R_TABLE = :T AND R_ID = :ID "
                                              "AND R_ATTACHMENT IS NOT NULL"));
        q.set(QStringLiteral("T"), QString::fromLatin1(table));
        q.set(QStringLiteral("ID"), id);
        q.open();
        q.fetch();
        return q.asInt(0);
    }

    std::unique_ptr<testdb::Copy> db;
    fb::ConnectParams params;
    fb::Connection admin;
};

struct Reserved {
    const char *table, *key;
    QString id;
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
    // The editor's save writes the row with its update stamp; a save that
    // failed wrote nothing.
    gone->SQLC_DB.startTransaction();
    routine_sql::exec(gone->SQLC_DB, QStringLiteral("UPDATE T_SEIKYU SET KOJI_NAME = '倉庫', UPDATE_DATE = CURRENT_TIMESTAMP WHERE S_ID = :S_ID"),
                      {{QStringLiteral("S_ID"), stored}});
    gone->SQLC_DB.commit();
    gone->SQLC_DB.startTransaction();
    routine_sql::exec(gone->SQLC_DB, QStringLiteral("UPDATE T_SEIKYU SET KOJI_NAME = '車庫', UPDATE_DATE = CURRENT_TIMESTAMP WHERE S_ID = :S_ID"),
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

// A workstation whose line was cut and that reconnected the program's own
// way is alive: its new documents survive another workstation's start and
// its own list refresh, and its save stores them.
TEST_F(ReservedRowsTest, AReconnectedWorkstationKeepsItsNewDocuments)
{
    testsupport::TcpRelay relay(53051);
    ASSERT_GT(relay.port(), 0);
    auto a = workstationThrough(relay);
    const Reserved rows[] = {
        {"T_MITSUMORI", "M_ID", a->INSERT_T_MITSUMORI()},
        {"T_SEIKYU", "S_ID", a->INSERT_T_SEIKYU()},
        {"T_TYUMON", "T_ID", a->INSERT_T_TYUMON(QStringLiteral("0000090001"), QStringLiteral("0012"))},
    };
    const int64_t before = a->SQLC_DB.attachmentId();
    ASSERT_GT(before, 0);

    relay.cutAll();
    waitGone(before);
    a->CONNECT_CHK_FLG = QStringLiteral("True");
    ASSERT_TRUE(a->DB_CONNECT_CHK());
    EXPECT_NE(a->SQLC_DB.attachmentId(), before);

    auto b = workstation();
    EXPECT_EQ(reserved_rows::RemoveAbandoned(b->SQLC_DB), 0);  // another workstation's start
    EXPECT_EQ(reserved_rows::RemoveAbandoned(a->SQLC_DB), 0);  // its own list refresh
    for (const Reserved &r : rows) {
        SCOPED_TRACE(r.table);
        ASSERT_TRUE(exists(QLatin1String(r.table), QLatin1String(r.key), r.id));
        // The editor's save: the row written over the new attachment.
        a->SQLC_DB.startTransaction();
        routine_sql::exec(a->SQLC_DB,
                          QStringLiteral("UPDATE %1 SET KOJI_NAME = '新築', UPDATE_DATE = CURRENT_TIMESTAMP WHERE %2 = :ID")
                              .arg(QLatin1String(r.table), QLatin1String(r.key)),
                          {{QStringLiteral("ID"), r.id}});
        a->SQLC_DB.commit();
        EXPECT_EQ(records(r.table, r.id), 0);
    }
    // Stored, they outlive the workstation.
    const int64_t second = a->SQLC_DB.attachmentId();
    relay.cutAll();
    waitGone(second);
    EXPECT_EQ(reserved_rows::RemoveAbandoned(b->SQLC_DB), 0);
    for (const Reserved &r : rows)
        EXPECT_TRUE(exists(QLatin1String(r.table), QLatin1String(r.key), r.id)) << r.table;
}

// Another workstation's command from a list on a row still reserved (its
// status, folder, project, lock or contract mark, or an estimate attached
// to a project, which moves its orders) leaves the record: once the
// reserving workstation dies, the row is removed.
TEST_F(ReservedRowsTest, ListCommandsOnAReservedRowLeaveItRemovableOnceItsWorkstationDies)
{
    admin.executeImmediate(QStringLiteral("INSERT INTO T_KOJI (KOJI_ID, KOJI_CD, KOJI_NAME) VALUES ('0000070001', '701', '本社')"));
    auto b = workstation();
    enum Kind { Estimate, Invoice, Order };
    const struct {
        const char *what;
        Kind kind;
        std::function<bool(TDM_db_m &, const QString &)> command;
    } cases[] = {
        {"estimate status", Estimate, [](TDM_db_m &m, const QString &id) { return m.M_JYOKYO_FLG_UPDATE(QStringLiteral("受注"), id); }},
        {"estimate folder", Estimate, [](TDM_db_m &m, const QString &id) { return m.MITSUMORI_M_FOLDER_UPDATE(id, QStringLiteral("0000000001")); }},
        {"estimate project", Estimate, [](TDM_db_m &m, const QString &id) { return m.MITSUMORI_KOJI_ID_UPDATE(id, QStringLiteral("0000070001")); }},
        {"estimate lock", Estimate, [](TDM_db_m &m, const QString &id) { return m.DATA_LOCK(QStringLiteral("T_MITSUMORI"), QStringLiteral("M_ID"), id, TDM_db_m::LOCK_MARK); }},
        {"estimate contract", Estimate, [](TDM_db_m &m, const QString &id) { return m.MITSUMORI_KEIYAKU_FLG_UPDATE(id); }},
        {"invoice status", Invoice, [](TDM_db_m &m, const QString &id) { return m.S_JYOKYO_FLG_UPDATE(QStringLiteral("入金済"), id); }},
        {"invoice folder", Invoice, [](TDM_db_m &m, const QString &id) { return m.SEIKYU_S_FOLDER_UPDATE(id, QStringLiteral("0000000001")); }},
        {"invoice project", Invoice, [](TDM_db_m &m, const QString &id) { return m.SEIKYU_KOJI_ID_UPDATE(id, QStringLiteral("0000070001")); }},
        {"invoice lock", Invoice, [](TDM_db_m &m, const QString &id) { return m.DATA_LOCK(QStringLiteral("T_SEIKYU"), QStringLiteral("S_ID"), id, TDM_db_m::LOCK_MARK); }},
        {"order lock", Order, [](TDM_db_m &m, const QString &id) { return m.DATA_LOCK(QStringLiteral("T_TYUMON"), QStringLiteral("T_ID"), id, TDM_db_m::LOCK_MARK); }},
        {"order's estimate to a project", Order, [](TDM_db_m &m, const QString &) { return m.MITSUMORI_KOJI_ID_UPDATE(QStringLiteral("0000090001"), QStringLiteral("0000070001")); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TcpRelay relay(53051);
        auto a = workstationThrough(relay);
        QString id;
        const char *table = "T_MITSUMORI", *key = "M_ID";
        switch (c.kind) {
        case Estimate:
            id = a->INSERT_T_MITSUMORI();
            break;
        case Invoice:
            id = a->INSERT_T_SEIKYU();
            table = "T_SEIKYU";
            key = "S_ID";
            break;
        case Order:
            id = a->INSERT_T_TYUMON(QStringLiteral("0000090001"), QStringLiteral("0012"));
            table = "T_TYUMON";
            key = "T_ID";
            break;
        }
        ASSERT_NE(id, TDM_db_m::NO_ID);
        EXPECT_TRUE(c.command(*b, id)) << b->LastErrorText.toStdString();
        EXPECT_EQ(records(table, id), 1);
        // The reserving workstation dies: its line goes without a word.
        const int64_t gone = a->SQLC_DB.attachmentId();
        relay.cutAll();
        waitGone(gone);
        EXPECT_EQ(reserved_rows::RemoveAbandoned(b->SQLC_DB), 1);
        EXPECT_FALSE(exists(QLatin1String(table), QLatin1String(key), id));
    }
}

// Rows reserved by a release that kept no record are removed only by a
// user who sees every attachment and finds no other workstation's; a
// stored document that happens to carry the same project name stays, and
// the removed numbers stay given.
TEST_F(ReservedRowsTest, RowsReservedWithoutARecordGoOnlyWhenNoOtherWorkstationIsAttached)
{
    const QString name = TDM_db_m::RESERVED_KOJI_NAME;
    admin.executeImmediate(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME) VALUES ('0000090002', '0040', '%1')").arg(name));
    admin.executeImmediate(QStringLiteral("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_NAME) VALUES ('0000090003', '0077', '%1')").arg(name));
    admin.executeImmediate(QStringLiteral("INSERT INTO T_TYUMON (T_ID, M_ID, M_ID_NO, T_NO, KOJI_NAME) VALUES "
                                          "('0000090004', '0000090001', 5, '0012-005', '%1')").arg(name));
    admin.executeImmediate(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, UPDATE_DATE) VALUES "
                                          "('0000090005', '0041', '%1', CURRENT_TIMESTAMP)").arg(name));
    auto self = workstation();
    // The fixture's own connection is another attachment: nothing is judged.
    EXPECT_EQ(reserved_rows::RemoveUnrecorded(self->SQLC_DB), 0);
    EXPECT_TRUE(exists(QStringLiteral("T_MITSUMORI"), QStringLiteral("M_ID"), QStringLiteral("0000090002")));
    admin.disconnect();
    EXPECT_EQ(reserved_rows::RemoveUnrecorded(self->SQLC_DB), 3);
    admin.connect(params);
    EXPECT_FALSE(exists(QStringLiteral("T_MITSUMORI"), QStringLiteral("M_ID"), QStringLiteral("0000090002")));
    EXPECT_FALSE(exists(QStringLiteral("T_SEIKYU"), QStringLiteral("S_ID"), QStringLiteral("0000090003")));
    EXPECT_FALSE(exists(QStringLiteral("T_TYUMON"), QStringLiteral("T_ID"), QStringLiteral("0000090004")));
    EXPECT_TRUE(exists(QStringLiteral("T_MITSUMORI"), QStringLiteral("M_ID"), QStringLiteral("0000090005")));
    const QString invoice = self->INSERT_T_SEIKYU();
    EXPECT_EQ(text(QStringLiteral("SELECT S_NO FROM T_SEIKYU WHERE S_ID = :ID"), invoice), QStringLiteral("0078"));
    const QString order = self->INSERT_T_TYUMON(QStringLiteral("0000090001"), QStringLiteral("0012"));
    EXPECT_EQ(text(QStringLiteral("SELECT T_NO FROM T_TYUMON WHERE T_ID = :ID"), order), QStringLiteral("0012-006"));
}

// Two server users without administrator rights: each judges only its own
// rows, and neither takes the other's live row (nor its dead one) for
// abandoned, nor sweeps rows without a record.
TEST_F(ReservedRowsTest, UsersWithoutAdministratorRightsJudgeOnlyTheirOwnRows)
{
    const QString suffix = QString::number(QRandomGenerator::global()->bounded(1000000, 9999999));
    const QString users[] = {QStringLiteral("QVT_A") + suffix, QStringLiteral("QVT_B") + suffix};
    const QString password = QStringLiteral("pw") + suffix;
    for (const QString &u : users)
        admin.executeImmediate(QStringLiteral("CREATE USER %1 PASSWORD '%2'").arg(u, password));
    const auto dropUsers = qScopeGuard([&] {
        for (const QString &u : users) {
            try {
                admin.executeImmediate(QStringLiteral("DROP USER %1").arg(u));
            } catch (const fb::Error &) {
            }
        }
    });
    // What the program needs of the database, granted to both.
    QStringList grants;
    {
        fb::Statement q(admin, QStringLiteral(
            "SELECT 'GRANT ALL ON ' || TRIM(RDB$RELATION_NAME) || ' TO ' FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
            "UNION ALL SELECT 'GRANT EXECUTE ON PROCEDURE ' || TRIM(RDB$PROCEDURE_NAME) || ' TO ' FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
            "UNION ALL SELECT 'GRANT USAGE ON SEQUENCE ' || TRIM(RDB$GENERATOR_NAME) || ' TO ' FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
        q.open();
        while (q.fetch())
            grants << q.asString(0);
    }
    for (const QString &g : grants)
        for (const QString &u : users)
            admin.executeImmediate(g + u);
    auto as = [&](const QString &user) {
        auto m = std::make_unique<TDM_db_m>();
        m->DB_PARAMS = params;
        m->DB_PARAMS.user = user;
        m->DB_PARAMS.password = password;
        m->SQLC_DB.connect(m->DB_PARAMS);
        return m;
    };
    auto first = as(users[0]);
    const QString live = first->INSERT_T_MITSUMORI();
    ASSERT_NE(live, TDM_db_m::NO_ID) << first->LastErrorText.toStdString();
    auto firstGone = as(users[0]);
    const QString dead = firstGone->INSERT_T_SEIKYU();
    ASSERT_NE(dead, TDM_db_m::NO_ID);
    firstGone->SQLC_DB.disconnect();
    admin.executeImmediate(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME) VALUES ('0000090002', '0040', '%1')")
                               .arg(TDM_db_m::RESERVED_KOJI_NAME));
    admin.disconnect();  // no administrator attached: only the two users

    auto second = as(users[1]);  // starts and refreshes its lists
    EXPECT_EQ(reserved_rows::RemoveAbandoned(second->SQLC_DB), 0);
    EXPECT_EQ(reserved_rows::RemoveUnrecorded(second->SQLC_DB), 0);
    EXPECT_EQ(reserved_rows::RemoveAbandoned(second->SQLC_DB), 0);
    // The first user's own sweep removes its dead row only.
    EXPECT_EQ(reserved_rows::RemoveAbandoned(first->SQLC_DB), 1);
    admin.connect(params);
    EXPECT_TRUE(exists(QStringLiteral("T_MITSUMORI"), QStringLiteral("M_ID"), live));
    EXPECT_FALSE(exists(QStringLiteral("T_SEIKYU"), QStringLiteral("S_ID"), dead));
    EXPECT_TRUE(exists(QStringLiteral("T_MITSUMORI"), QStringLiteral("M_ID"), QStringLiteral("0000090002")));
}
