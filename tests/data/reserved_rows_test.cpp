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

    // `n` server users without administrator rights, granted what the
    // program needs of the database (dropped again at the test's end), and
    // their password.
    std::pair<QStringList, QString> makeUsers(int n)
    {
        const QString suffix = QString::number(QRandomGenerator::global()->bounded(1000000, 9999999));
        QStringList users;
        for (int i = 0; i < n; ++i)
            users << QStringLiteral("QVT_%1").arg(QChar(u'A' + i)) + suffix;
        const QString password = QStringLiteral("pw") + suffix;
        for (const QString &u : users) {
            admin.executeImmediate(QStringLiteral("CREATE USER %1 PASSWORD '%2'").arg(u, password));
            madeUsers << u;
        }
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
        return {users, password};
    }
    void TearDown() override
    {
        fb::Connection c;
        for (const QString &u : madeUsers) {
            try {
                if (!c.connected())
                    c.connect(params);
                c.executeImmediate(QStringLiteral("DROP USER %1").arg(u));
            } catch (const fb::Error &) {
            }
        }
    }

    std::unique_ptr<testdb::Copy> db;
    fb::ConnectParams params;
    fb::Connection admin;
    QStringList madeUsers;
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
// way is alive, however many tries failed before (the line still down): its
// new documents survive another workstation's start and its own list
// refresh after the reconnect, and its save stores them.
TEST_F(ReservedRowsTest, AReconnectedWorkstationKeepsItsNewDocuments)
{
    QStringList shown;
    MessageBox::setAnswerer([&shown](const MessageBox::Request &r) {
        shown << r.text;
        return MessageBox::Result::Ok;
    });
    const auto answerer = qScopeGuard([] { MessageBox::setAnswerer({}); });
    auto b = workstation();
    for (int failed : {0, 1, 2}) {
        SCOPED_TRACE(failed);
        testsupport::TcpRelay relay(53051);
        ASSERT_GT(relay.port(), 0);
        auto a = workstationThrough(relay);
        a->CONNECT_CHK_FLG = QStringLiteral("True");
        const Reserved rows[] = {
            {"T_MITSUMORI", "M_ID", a->INSERT_T_MITSUMORI()},
            {"T_SEIKYU", "S_ID", a->INSERT_T_SEIKYU()},
            {"T_TYUMON", "T_ID", a->INSERT_T_TYUMON(QStringLiteral("0000090001"), QStringLiteral("0012"))},
        };
        const int64_t before = a->SQLC_DB.attachmentId();
        ASSERT_GT(before, 0);
        const auto sweeps = [&] {
            // Another workstation's start and this one's own list refresh.
            reserved_rows::RemoveAbandoned(b->SQLC_DB);
            reserved_rows::RemoveUnrecorded(b->SQLC_DB);
            reserved_rows::RemoveAbandoned(a->SQLC_DB);
            for (const Reserved &r : rows)
                EXPECT_TRUE(exists(QLatin1String(r.table), QLatin1String(r.key), r.id)) << r.table;
        };

        relay.setDown(failed > 0);
        if (failed == 0)
            relay.cutAll();
        waitGone(before);
        // The failed tries: a command's check (a status set from the list),
        // then the connection check of the editor's menu.
        for (int i = 0; i < failed; ++i) {
            shown.clear();
            EXPECT_FALSE(i == 0 ? a->M_JYOKYO_FLG_UPDATE(QStringLiteral("受注"), QStringLiteral("0000090001"))
                                : a->DB_CONNECT_CHK());
            EXPECT_EQ(shown, QStringList{TDM_db_m::ServerLostText});
        }
        relay.setDown(false);
        // The reconnect: by the menu's check, or by the next command.
        if (failed == 1)
            ASSERT_TRUE(a->M_JYOKYO_FLG_UPDATE(QStringLiteral("受注"), QStringLiteral("0000090001")));
        else
            ASSERT_TRUE(a->DB_CONNECT_CHK());
        EXPECT_NE(a->SQLC_DB.attachmentId(), before);
        sweeps();
        for (const Reserved &r : rows) {
            SCOPED_TRACE(r.table);
            EXPECT_EQ(records(r.table, r.id), 1);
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
}

// Every command that can update a row still reserved (its status, folder,
// project, lock or contract mark; an estimate attached to a project or
// saved with one, which moves its orders), run by another workstation or by
// the reserving workstation itself, leaves the record: once the reserving
// workstation dies, a sweep removes the row, for an administrator and for a
// user without administrator rights alike.
TEST_F(ReservedRowsTest, NoCommandOnAReservedRowLetsItOutliveItsWorkstation)
{
    admin.executeImmediate(QStringLiteral("INSERT INTO T_KOJI (KOJI_ID, KOJI_CD, KOJI_NAME) VALUES ('0000070001', '701', '本社')"));
    const auto [users, password] = makeUsers(1);
    const QString P = QStringLiteral("0000070001");
    enum Kind { Estimate, Invoice, Order };
    using Command = std::function<bool(SecondWorkstation &, const QString &id, const QString &estimate)>;
    const struct {
        const char *what;
        Kind kind;
        Command command;
    } cases[] = {
        {"estimate status", Estimate, [](SecondWorkstation &w, const QString &id, const QString &) { return w.m.M_JYOKYO_FLG_UPDATE(QStringLiteral("受注"), id); }},
        {"estimate folder", Estimate, [](SecondWorkstation &w, const QString &id, const QString &) { return w.m.MITSUMORI_M_FOLDER_UPDATE(id, QStringLiteral("0000000001")); }},
        {"estimate project", Estimate, [P](SecondWorkstation &w, const QString &id, const QString &) { return w.m.MITSUMORI_KOJI_ID_UPDATE(id, P); }},
        {"estimate lock", Estimate, [](SecondWorkstation &w, const QString &id, const QString &) { return w.m.DATA_LOCK(QStringLiteral("T_MITSUMORI"), QStringLiteral("M_ID"), id, TDM_db_m::LOCK_MARK); }},
        {"estimate contract", Estimate, [](SecondWorkstation &w, const QString &id, const QString &) { return w.m.MITSUMORI_KEIYAKU_FLG_UPDATE(id); }},
        {"invoice status", Invoice, [](SecondWorkstation &w, const QString &id, const QString &) { return w.m.S_JYOKYO_FLG_UPDATE(QStringLiteral("入金済"), id); }},
        {"invoice folder", Invoice, [](SecondWorkstation &w, const QString &id, const QString &) { return w.m.SEIKYU_S_FOLDER_UPDATE(id, QStringLiteral("0000000001")); }},
        {"invoice project", Invoice, [P](SecondWorkstation &w, const QString &id, const QString &) { return w.m.SEIKYU_KOJI_ID_UPDATE(id, P); }},
        {"invoice lock", Invoice, [](SecondWorkstation &w, const QString &id, const QString &) { return w.m.DATA_LOCK(QStringLiteral("T_SEIKYU"), QStringLiteral("S_ID"), id, TDM_db_m::LOCK_MARK); }},
        {"order lock", Order, [](SecondWorkstation &w, const QString &id, const QString &) { return w.m.DATA_LOCK(QStringLiteral("T_TYUMON"), QStringLiteral("T_ID"), id, TDM_db_m::LOCK_MARK); }},
        {"order's estimate attached to a project", Order, [P](SecondWorkstation &w, const QString &, const QString &estimate) { return w.m.MITSUMORI_KOJI_ID_UPDATE(estimate, P); }},
        {"order's estimate saved with a project", Order, [P](SecondWorkstation &w, const QString &, const QString &estimate) {
             ds::ClientDataSet &h = *w.m.CDS_MITSUMORI;
             h.Close();
             h.Params()[QStringLiteral("M_ID")] = estimate;
             h.Open(w.m.SQLC_DB);
             h.Edit();
             h.FieldByName(QStringLiteral("KOJI_ID")).SetValue(P);
             h.Post();
             return w.m.MITSUMORI_COMMIT(QString(), P);
         }},
    };
    const struct {
        const char *who;
        bool self;        // the reserving workstation runs the commands
        QString user;     // empty: the administrator
    } runs[] = {{"another workstation", false, {}}, {"the workstation itself", true, {}},
                {"the workstation itself, without administrator rights", true, users[0]}};
    int estimateNo = 100;
    for (const auto &run : runs) {
        SCOPED_TRACE(run.who);
        fb::ConnectParams as = params;
        if (!run.user.isEmpty()) {
            as.user = run.user;
            as.password = password;
        }
        testsupport::TcpRelay relay(53051);
        fb::ConnectParams through = as;
        through.database = testdb::viaServer(db->data, relay.port()).database;
        fb::ConnectParams zip = testdb::viaServer(db->zip, relay.port());
        zip.user = as.user;
        zip.password = as.password;
        SecondWorkstation a(through, zip);
        SecondWorkstation b(as, testdb::viaServer(db->zip));
        SecondWorkstation &runner = run.self ? a : b;
        struct Row {
            const char *what, *table, *key;
            QString id;
        };
        std::vector<Row> rows;
        for (const auto &c : cases) {
            SCOPED_TRACE(c.what);
            // Each order of its own stored estimate.
            const QString estimate = fb::formatId(90100 + ++estimateNo);
            admin.executeImmediate(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, UPDATE_DATE) VALUES "
                                                  "('%1', '%2', '倉庫', CURRENT_TIMESTAMP)").arg(estimate).arg(estimateNo));
            Row r{c.what, "T_MITSUMORI", "M_ID", {}};
            switch (c.kind) {
            case Estimate:
                r.id = a.m.INSERT_T_MITSUMORI();
                break;
            case Invoice:
                r = {c.what, "T_SEIKYU", "S_ID", a.m.INSERT_T_SEIKYU()};
                break;
            case Order:
                r = {c.what, "T_TYUMON", "T_ID", a.m.INSERT_T_TYUMON(estimate, QString::number(estimateNo))};
                break;
            }
            ASSERT_NE(r.id, TDM_db_m::NO_ID) << a.m.LastErrorText.toStdString();
            EXPECT_TRUE(c.command(runner, r.id, estimate)) << runner.m.LastErrorText.toStdString();
            EXPECT_EQ(records(r.table, r.id), 1);
            rows.push_back(r);
        }
        // The reserving workstation dies: its line goes without a word.
        const int64_t gone = a.m.SQLC_DB.attachmentId();
        relay.cutAll();
        waitGone(gone);
        EXPECT_EQ(reserved_rows::RemoveAbandoned(b.m.SQLC_DB), int(rows.size()));
        for (const Row &r : rows)
            EXPECT_FALSE(exists(QLatin1String(r.table), QLatin1String(r.key), r.id)) << r.what;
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
    const auto [users, password] = makeUsers(2);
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
