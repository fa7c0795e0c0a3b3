// Several workstations on one database: reservations never hand out the
// same number, and a save never silently overwrites another workstation's.
#include "data/modules/catalogue.h"
#include "data/modules/connection_string.h"
#include "data/modules/dm_db_list.h"
#include "data/modules/dm_db_lookup.h"
#include "platform/dataset/dataset.h"
#include "tests/data/dm_fixture.h"

#include <QElapsedTimer>
#include <QSet>

#include <atomic>
#include <thread>

namespace {

// Runs several modules or connections against one test database and checks what a module does when
// another side holds or has changed the same rows. A test stores rows by SQL, loads them with
// open(), edits them with setField() and calls a routine of the module; a raw connection with an
// open transaction plays a workstation that holds a row. value() reads the result back by SQL, so
// it shows the database and not edits waiting in a data set. The tables kKinds and kHeldWrites
// feed the same test bodies with different documents and writes.
void open(ds::ClientDataSet *d, const char *param, const QString &id, fb::Connection &conn)
{
    d->Close();
    d->Params()[QString::fromLatin1(param)] = id;
    d->Open(conn);
}

// Post ends the edit in the data set only. The database changes when a commit routine applies the
// set, which is why two workstations can hold different edits of one row.
void setField(ds::ClientDataSet *d, const char *field, const QVariant &v)
{
    d->Edit();
    d->FieldByName(QString::fromLatin1(field)).SetValue(v);
    d->Post();
}

// Gives the first column of the first row, or an empty QVariant if no row matches, so a missing
// row and a null column look the same. A non-null id is bound to :ID, which the SQL must then
// contain.
QVariant value(fb::Connection &c, const QString &sql, const QString &id = {})
{
    fb::Statement s(c, sql);
    if (!id.isNull())
        s.set(QStringLiteral("ID"), id);
    s.open();
    return s.fetch() ? s.value(0) : QVariant();
}

// Reads the numbers as text, the form in which they are stored, and sorts them as integers, so 10
// comes after 9. Compared with oneTo(), the list shows both a gap and a number given twice.
QList<int> integers(fb::Connection &c, const QString &sql)
{
    fb::Statement s(c, sql);
    s.open();
    QList<int> out;
    while (s.fetch())
        out << s.asString(0).toInt();
    std::sort(out.begin(), out.end());
    return out;
}

// oneTo(3) gives 1, 2, 3.
QList<int> oneTo(int n)
{
    QList<int> out;
    for (int i = 1; i <= n; ++i)
        out << i;
    return out;
}

// ---------------------------------------------------------------- connections

// The program never opens its databases with an engine of its own: a local
// connection (a plain path) is served by this machine's server as well.
TEST(LocalConnection, IsServedByThisMachinesServer)
{
    auto db = testdb::freshServerCopy();
    ServerSettings s;
    s.SERVER_FLG = QStringLiteral("True");
    s.DB_PASSWORD = testdb::serverPassword();
    const fb::ConnectParams p = BuildConnectParams(s, db->data);
    // The parameters must keep the plain path as the database name; the query below then shows how
    // that path is served.
    ASSERT_EQ(p.database, db->data);
    fb::Connection c;
    c.connect(p);
    // Asks Firebird's monitoring table about this very attachment. An embedded engine would show
    // no remote protocol there.
    EXPECT_EQ(value(c, QStringLiteral("SELECT MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS "
                                      "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION"))
                  .toString()
                  .trimmed(),
              QStringLiteral("TCPv4"));
}

// ---------------------------------------------------------------- numbers

class NumbersTest : public ModulesFixture {};

// Three workstations through the server, all reserving at once.
TEST(ConcurrentReservations, NeverShareANumberAndKeepTheRule)
{
    // A fresh copy for this test, so the numbers start at 1 and the lists below can be exact.
    auto db = testdb::freshServerCopy();
    const fb::ConnectParams data = testdb::viaServer(db->data);
    const fb::ConnectParams zip = testdb::viaServer(db->zip);

    SecondWorkstation first(data, zip);
    // The orders need an estimate to belong to. It takes M_NO 1, so the estimates run to 3 × 25 +
    // 1 = 76, while invoices and orders run to 75.
    const QString estimateForOrders = first.m.INSERT_T_MITSUMORI();
    ASSERT_NE(estimateForOrders, TDM_db_m::NO_ID);

    constexpr int kStations = 3, kEach = 25;
    std::atomic<int> ready{0};
    // The threads only count their failures; the checks wait until they have all ended.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int s = 0; s < kStations; ++s)
        threads.emplace_back([&] {
            // One module with a connection of its own per thread, as each workstation has.
            TDM_db_m m;
            m.DB_PARAMS = data;
            m.SQLC_DB.connect(data);
            // Raised only after connecting. Each thread then spins until all three are ready, so
            // that the reservations overlap instead of running one after the other.
            ++ready;
            while (ready < kStations) {
            }
            for (int i = 0; i < kEach; ++i) {
                if (m.INSERT_T_MITSUMORI() == TDM_db_m::NO_ID)
                    ++failures;
                if (m.INSERT_T_SEIKYU() == TDM_db_m::NO_ID)
                    ++failures;
                if (m.INSERT_T_TYUMON(estimateForOrders, QStringLiteral("0001")) == TDM_db_m::NO_ID)
                    ++failures;
            }
            m.SQLC_DB.disconnect();
        });
    // The threads use locals of this test by reference, so they must have ended before the results
    // are read and the locals go away.
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(failures, 0);

    fb::Connection &c = first.m.SQLC_DB;
    // One above the greatest each time: 1, 2, ... with none twice.
    EXPECT_EQ(integers(c, QStringLiteral("SELECT M_NO FROM T_MITSUMORI")), oneTo(kStations * kEach + 1));
    EXPECT_EQ(integers(c, QStringLiteral("SELECT S_NO FROM T_SEIKYU")), oneTo(kStations * kEach));
    EXPECT_EQ(integers(c, QStringLiteral("SELECT M_ID_NO FROM T_TYUMON")), oneTo(kStations * kEach));
    EXPECT_EQ(value(c, QStringLiteral("SELECT COUNT(DISTINCT T_NO) FROM T_TYUMON")).toInt(), kStations * kEach);
    // T_NO is the given prefix and a counter of three digits, so the greatest text is also the
    // greatest number. With 75 different values ending at 075, none was skipped.
    EXPECT_EQ(value(c, QStringLiteral("SELECT MAX(T_NO) FROM T_TYUMON")).toString(), QStringLiteral("0001-075"));
}

TEST_F(NumbersTest, ALockHeldTooLongRefusesTheReservationWithItsMessage)
{
    // Another workstation is in the middle of reserving an estimate.
    fb::Connection other;
    other.connect(testdb::embedded(db->data));
    other.startTransaction(1);
    // An uncommitted change to the lock row of this kind is how a reservation in progress looks to
    // others. UPDATE OR INSERT works whether or not the row exists already.
    other.execute(QStringLiteral("UPDATE OR INSERT INTO T_NO_LOCK (NO_KIND, "
                                 "LOCK_COUNT) VALUES ('T_MITSUMORI', 1) "
                                 "MATCHING (NO_KIND)"));

    // A short limit, which runs out while the other connection still holds the row.
    dm.NUMBER_LOCK_TIMEOUT = 1;
    EXPECT_EQ(dm.INSERT_T_MITSUMORI(), TDM_db_m::NO_ID);
    EXPECT_EQ(dm.LastErrorText, TDM_db_m::NumberLockTimeoutText);
    // The refusal must also end its own transaction and leave no half-made estimate, as the same
    // connection is used for the reservations that follow.
    EXPECT_FALSE(dm.SQLC_DB.inTransaction());
    EXPECT_EQ(value(dm.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM T_MITSUMORI")).toInt(), 0);
    // Other kinds have locks of their own.
    EXPECT_NE(dm.INSERT_T_SEIKYU(), TDM_db_m::NO_ID);

    // Once the holder commits, the reservation goes through.
    other.commit();
    const QString id = dm.INSERT_T_MITSUMORI();
    ASSERT_NE(id, TDM_db_m::NO_ID);
    // The number is 1: the refused attempt has used up none.
    EXPECT_EQ(value(dm.SQLC_DB, QStringLiteral("SELECT M_NO FROM T_MITSUMORI WHERE M_ID = :ID"), id).toString(),
              QStringLiteral("1"));
    other.disconnect();
}

// ---------------------------------------------------------------- saves

// What differs between the kinds of document for the save check.
struct Kind {
    const char *name;
    const char *table, *key, *number;
    // Null for a project, so code that deals with lines has to test k.lines or k.lineTable first.
    const char *lineTable, *lineKey;
    // Pointers to members, so one entry serves either workstation: dm.*k.header and b.m.*k.header.
    ds::ClientDataSet *TDM_db_m::*header;
    ds::ClientDataSet *TDM_db_m::*lines;  // null: saved without lines here
    // held carries the stored UPDATE_DATE that the user agreed to overwrite. When it is empty, the
    // save is checked against the stamp read with the document.
    bool (*save)(TDM_db_m &, const std::optional<QVariant> &held);
    const char *word;  // the document's name in messages
    bool lockable;     // a lock mark forbids its save
};

// The save functions differ in their arguments, so each entry wraps its own in a lambda. The
// lambdas capture nothing, which lets them convert to the plain function pointer in Kind.
const Kind kKinds[] = {
    {"estimate", "T_MITSUMORI", "M_ID", "M_NO", "T_MITSUMORI_SUB", "M_SUB_ID", &TDM_db_m::CDS_MITSUMORI,
     &TDM_db_m::CDS_MITSUMORI_SUB,
     [](TDM_db_m &m, const std::optional<QVariant> &h) { return m.MITSUMORI_COMMIT({}, {}, h); }, "見積書", true},
    {"invoice", "T_SEIKYU", "S_ID", "S_NO", "T_SEIKYU_SUB", "S_SUB_ID", &TDM_db_m::CDS_SEIKYU,
     &TDM_db_m::CDS_SEIKYU_SUB,
     [](TDM_db_m &m, const std::optional<QVariant> &h) { return m.SEIKYU_COMMIT({}, {}, h); }, "請求書", true},
    {"order", "T_TYUMON", "T_ID", "T_NO", "T_TYUMON_SUB", "T_SUB_ID", &TDM_db_m::CDS_TYUMON, &TDM_db_m::CDS_TYUMON_SUB,
     [](TDM_db_m &m, const std::optional<QVariant> &h) { return m.TYUMON_COMMIT(h); }, "注文書", true},
    {"project", "T_KOJI", "KOJI_ID", "KOJI_CD", nullptr, nullptr, &TDM_db_m::CDS_KOJI, nullptr,
     [](TDM_db_m &m, const std::optional<QVariant> &h) { return m.KOJI_COMMIT(h); }, "工事", false},
};

// GoogleTest calls this to show the parameter of a failed test; without it, the struct would be
// printed as raw bytes. It must stay in the same namespace as Kind to be found.
void PrintTo(const Kind &k, std::ostream *os)
{
    *os << k.name;
}

// Stores one document with the number 0012 and, where the kind has lines, one line. In the tests
// dm is the workstation under test or the first of two; a second module or a raw connection plays
// the other.
class SaveCheckTest : public ModulesFixture, public testing::WithParamInterface<Kind> {
protected:
    static constexpr const char *kId = "0000000001";
    static constexpr const char *kLine = "0000000501";

    void SetUp() override
    {
        ModulesFixture::SetUp();
        const Kind &k = GetParam();
        // These first names are what a refused save must leave in the database when nobody else
        // has changed them.
        exec(dm.SQLC_DB,
             QStringLiteral("INSERT INTO %1 (%2, %3, KOJI_NAME) VALUES "
                            "('%4', '0012', '元の名前')")
                 .arg(QLatin1String(k.table), QLatin1String(k.key), QLatin1String(k.number), QLatin1String(kId)));
        // A project has no line table, so it gets the header row only.
        if (k.lineTable)
            exec(dm.SQLC_DB, QStringLiteral("INSERT INTO %1 (%2, %3, KOMOKU_NAME) "
                                            "VALUES ('%4', '%5', '元の品名')")
                                 .arg(QLatin1String(k.lineTable), QLatin1String(k.lineKey), QLatin1String(k.key),
                                      QLatin1String(kLine), QLatin1String(kId)));
    }
    static void exec(fb::Connection &c, const QString &sql) { c.execute(sql); }

    // The lines are selected by the document's key, not by their own. Works on whichever module is
    // passed, so both workstations load the same document.
    void openDocument(TDM_db_m &m)
    {
        const Kind &k = GetParam();
        open(m.*k.header, k.key, QLatin1String(kId), m.SQLC_DB);
        if (k.lines)
            open(m.*k.lines, k.key, QLatin1String(kId), m.SQLC_DB);
    }
    // As an editor saves: the header stamped with the workstation's time.
    bool save(TDM_db_m &m, const std::optional<QVariant> &held = std::nullopt)
    {
        const Kind &k = GetParam();
        // The new stamp goes into the data set before the commit routine runs. A refused save
        // therefore has to put the old one back, or the next attempt would start from a stamp that
        // was never stored.
        setField(m.*k.header, "UPDATE_DATE",
                 QVariant::fromValue(fb::Timestamp::fromDateTime(QDateTime::currentDateTime())));
        return k.save(m, held);
    }
    // Asks the database, not dm's data set, which may hold unsaved edits. Gives empty text when
    // the document is gone.
    QString stored(const char *column)
    {
        const Kind &k = GetParam();
        return value(dm.SQLC_DB,
                     QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :ID")
                         .arg(QLatin1String(column), QLatin1String(k.table), QLatin1String(k.key)),
                     QLatin1String(kId))
            .toString();
    }
    // Returns the QVariant itself, so that a deleted line can be told by isNull(). Use it only for
    // kinds with lines, as the table name is null otherwise.
    QVariant storedLine(const char *column)
    {
        const Kind &k = GetParam();
        return value(dm.SQLC_DB,
                     QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :ID")
                         .arg(QLatin1String(column), QLatin1String(k.lineTable), QLatin1String(k.lineKey)),
                     QLatin1String(kLine));
    }
};

// Workstation A renames the document and changes a line; B renames it and
// deletes that line; A saves, then B: B is refused and nothing of A's is lost.
TEST_P(SaveCheckTest, TheSecondSaveIsRefusedAndLosesNothing)
{
    const Kind &k = GetParam();
    SecondWorkstation b(testdb::embedded(db->data), testdb::embedded(db->zip));
    // Both open the document before either saves, so they start from the same stamp and the same
    // line.
    openDocument(dm);
    openDocument(b.m);

    setField(dm.*k.header, "KOJI_NAME", QStringLiteral("Aの名前"));
    if (k.lines) {
        setField(dm.*k.lines, "KOMOKU_NAME", QStringLiteral("Aの品名"));
    }
    setField(b.m.*k.header, "KOJI_NAME", QStringLiteral("Bの名前"));
    if (k.lines) {
        (b.m.*k.lines)->Delete();
    }
    // Read before save(), which writes a new stamp into the same field.
    const QVariant bHeld = (b.m.*k.header)->FieldByName(QStringLiteral("UPDATE_DATE")).Value();

    ASSERT_TRUE(save(dm)) << dm.LastErrorText.toStdString();
    EXPECT_FALSE(dm.SaveConflict);

    // B still goes by the stamp it read, while A's save has stored a newer one.
    EXPECT_FALSE(save(b.m));
    ASSERT_TRUE(b.m.SaveConflict);
    EXPECT_FALSE(b.m.SaveConflict->deleted);
    EXPECT_EQ(b.m.SaveConflict->table, QLatin1String(k.table));
    EXPECT_EQ(b.m.SaveConflict->number, QStringLiteral("0012"));
    // The conflict reports the stamp that is stored now, the one from A's save, not the one B had
    // read.
    EXPECT_EQ(b.m.SaveConflict->storedStamp.value<fb::Timestamp>(),
              (dm.*k.header)->FieldByName(QStringLiteral("UPDATE_DATE")).AsTimestamp());
    EXPECT_EQ(b.m.LastErrorText, b.m.SaveConflict->text);
    EXPECT_TRUE(b.m.LastErrorText.contains(QStringLiteral("他のクライアント"))) << b.m.LastErrorText.toStdString();

    // A's work is all there; B's edits wait, its stamp back to what it read.
    EXPECT_EQ(stored("KOJI_NAME"), QStringLiteral("Aの名前"));
    if (k.lines) {
        EXPECT_EQ(storedLine("KOMOKU_NAME").toString(), QStringLiteral("Aの品名"));
        // The deleted line still counts as a pending change, so B can save it later without
        // deleting it again.
        EXPECT_GT((b.m.*k.lines)->ChangeCount(), 0);
    }
    EXPECT_GT((b.m.*k.header)->ChangeCount(), 0);
    EXPECT_EQ((b.m.*k.header)->FieldByName(QStringLiteral("UPDATE_DATE")).Value(), bHeld);
    EXPECT_FALSE(b.m.SQLC_DB.inTransaction());

    // A saves again on what it holds: its own stamp still matches.
    setField(dm.*k.header, "KOJI_NAME", QStringLiteral("Aの二度目"));
    // Works only if the first save left A's data set with the stamp it had stored; otherwise A
    // would conflict with itself.
    ASSERT_TRUE(save(dm)) << dm.LastErrorText.toStdString();

    // B's user chose to overwrite what is stored now: that save goes through.
    const QVariant now = value(
        dm.SQLC_DB,
        QStringLiteral("SELECT UPDATE_DATE FROM %1 WHERE %2 = :ID").arg(QLatin1String(k.table), QLatin1String(k.key)),
        QLatin1String(kId));
    // now was read after A's second save, so it matches what is stored. B's rename and its
    // deletion are still pending in its data sets and are written here, which is why the line is
    // gone below.
    ASSERT_TRUE(save(b.m, now)) << b.m.LastErrorText.toStdString();
    EXPECT_EQ(stored("KOJI_NAME"), QStringLiteral("Bの名前"));
    if (k.lines) {
        EXPECT_TRUE(storedLine("KOMOKU_NAME").isNull());
    }
}

TEST_P(SaveCheckTest, ADeletedDocumentIsNotWrittenBack)
{
    const Kind &k = GetParam();
    openDocument(dm);
    setField(dm.*k.header, "KOJI_NAME", QStringLiteral("Aの名前"));
    // Removes the row behind the open data set, so dm still holds an edit of a document that no
    // longer exists.
    exec(dm.SQLC_DB, QStringLiteral("DELETE FROM %1 WHERE %2 = '%3'")
                         .arg(QLatin1String(k.table), QLatin1String(k.key), QLatin1String(kId)));

    EXPECT_FALSE(save(dm));
    ASSERT_TRUE(dm.SaveConflict);
    // Tells this case from a document changed elsewhere, for which the flag is false.
    EXPECT_TRUE(dm.SaveConflict->deleted);
    EXPECT_TRUE(dm.LastErrorText.contains(QStringLiteral("削除されました"))) << dm.LastErrorText.toStdString();
    // Empty because no row matches: the refused save has not inserted the document again.
    EXPECT_TRUE(stored("KOJI_NAME").isEmpty());
}

// A save running on another workstation holds the row: this save waits for
// it and is refused once it committed.
TEST_P(SaveCheckTest, ASaveInProgressElsewhereIsWaitedForAndThenRefuses)
{
    const Kind &k = GetParam();
    openDocument(dm);
    setField(dm.*k.header, "KOJI_NAME", QStringLiteral("Aの名前"));

    fb::Connection other;
    other.connect(testdb::embedded(db->data));
    other.startTransaction(3);
    // Left uncommitted, this holds the row. The new UPDATE_DATE is what turns the waiting save
    // into a conflict once the transaction commits.
    other.execute(QStringLiteral("UPDATE %1 SET KOJI_NAME = 'Bの名前', UPDATE_DATE = "
                                 "CURRENT_TIMESTAMP WHERE %2 = '%3'")
                      .arg(QLatin1String(k.table), QLatin1String(k.key), QLatin1String(kId)));
    // The other workstation commits once this save waits on its row: a
    // statement of another attachment naming the table is running (looked
    // up through a connection of its own, a fresh snapshot each time).
    std::thread committer([&] {
        fb::Connection watch;
        watch.connect(testdb::embedded(db->data));
        QElapsedTimer waited;
        waited.start();
        bool saving = false;
        // The limit of ten seconds lets the thread commit and end even if no waiting statement
        // shows up, so the test cannot hang here.
        while (!saving && waited.elapsed() < 10000) {
            watch.startTransaction(1);
            fb::Statement q(watch, QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND "
                                                  "MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND "
                                                  "MON$SQL_TEXT CONTAINING :T"));
            // CONTAINING looks for the table name anywhere in a statement's text, whatever its
            // case, so the exact SQL of the save need not be known.
            q.set(QStringLiteral("T"), QString::fromLatin1(k.table));
            q.open();
            saving = q.fetch() && q.asInt(0) > 0;
            q.close();
            watch.commit();
            if (!saving)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));  // the next look
        }
        // The main thread is inside save() meanwhile and does not touch this connection again
        // until the thread is joined.
        other.commit();
        watch.disconnect();
    });
    EXPECT_FALSE(save(dm));
    committer.join();
    EXPECT_TRUE(dm.SaveConflict);
    // The other side's name is stored and A's has not replaced it.
    EXPECT_EQ(stored("KOJI_NAME"), QStringLiteral("Bの名前"));
    other.disconnect();
}

// Workstation B locks the document from its list while A has it open with
// changes: A's save is refused with the lock message and keeps its edits.
// With the lock feature off the mark forbids nothing; a project has no lock.
TEST_P(SaveCheckTest, ADocumentLockedElsewhereIsNotSavedOver)
{
    const Kind &k = GetParam();
    SecondWorkstation b(testdb::embedded(db->data), testdb::embedded(db->zip));
    openDocument(dm);
    setField(dm.*k.header, "KOJI_NAME", QStringLiteral("Aの名前"));
    if (k.lines)
        setField(dm.*k.lines, "KOMOKU_NAME", QStringLiteral("Aの品名"));
    // Locks through B's module, so the mark is in the database while dm still shows the document
    // as it was when opened.
    ASSERT_TRUE(b.m.DATA_LOCK(QLatin1String(k.table), QLatin1String(k.key), QLatin1String(kId), TDM_db_m::LOCK_MARK));

    if (!k.lockable) {
        EXPECT_TRUE(save(dm)) << dm.LastErrorText.toStdString();
        EXPECT_EQ(stored("KOJI_NAME"), QStringLiteral("Aの名前"));
        return;
    }
    // Kept for the check below that the refusal restores the stamp which save() replaces.
    const QVariant held = (dm.*k.header)->FieldByName(QStringLiteral("UPDATE_DATE")).Value();
    EXPECT_FALSE(save(dm));
    ASSERT_TRUE(dm.SaveConflict);
    EXPECT_TRUE(dm.SaveConflict->locked);
    // The message names the kind of document: for an invoice it begins with この請求書.
    EXPECT_EQ(dm.LastErrorText, QStringLiteral("この%1はロックされています。").arg(QString::fromUtf8(k.word)));
    EXPECT_EQ(stored("KOJI_NAME"), QStringLiteral("元の名前"));
    if (k.lines) {
        EXPECT_EQ(storedLine("KOMOKU_NAME").toString(), QStringLiteral("元の品名"));
        EXPECT_GT((dm.*k.lines)->ChangeCount(), 0);
    }
    EXPECT_GT((dm.*k.header)->ChangeCount(), 0);
    EXPECT_EQ((dm.*k.header)->FieldByName(QStringLiteral("UPDATE_DATE")).Value(), held);
    // Not even the user's choice to overwrite another save passes a lock.
    EXPECT_FALSE(save(dm, QVariant::fromValue(fb::Timestamp::fromDateTime(QDateTime::currentDateTime()))));

    // Unlocked again, or the lock feature switched off: the save goes through.
    ASSERT_TRUE(b.m.DATA_LOCK(QLatin1String(k.table), QLatin1String(k.key), QLatin1String(kId), QString()));
    // No new edit is made here: the pending changes have outlived two refusals. It also shows that
    // locking and unlocking leave the stamp alone, since a changed one would make this save a
    // conflict.
    ASSERT_TRUE(save(dm)) << dm.LastErrorText.toStdString();
    EXPECT_EQ(stored("KOJI_NAME"), QStringLiteral("Aの名前"));
    ASSERT_TRUE(b.m.DATA_LOCK(QLatin1String(k.table), QLatin1String(k.key), QLatin1String(kId), TDM_db_m::LOCK_MARK));
    // Switches locking off for the whole database. The mark set just before stays on the document,
    // so the next save shows that a mark alone does not refuse it.
    exec(b.m.SQLC_DB, QStringLiteral("UPDATE T_LOCK SET USE_FLG = 0"));
    setField(dm.*k.header, "KOJI_NAME", QStringLiteral("Aの二度目"));
    ASSERT_TRUE(save(dm)) << dm.LastErrorText.toStdString();
    EXPECT_EQ(stored("KOJI_NAME"), QStringLiteral("Aの二度目"));
}

// Another workstation's save holds the document's row and does not end (it
// hangs mid-save): this save gives up after its lock timeout with the busy
// message and keeps its edits; once the holder is gone it goes through.
TEST_P(SaveCheckTest, ASaveHeldElsewhereGivesUpWithAMessage)
{
    const Kind &k = GetParam();
    openDocument(dm);
    setField(dm.*k.header, "KOJI_NAME", QStringLiteral("Aの名前"));
    fb::Connection other;
    other.connect(testdb::embedded(db->data));
    other.startTransaction(3);
    // Setting the name to itself changes no value, but the row stays held until this transaction
    // ends.
    other.execute(QStringLiteral("UPDATE %1 SET KOJI_NAME = KOJI_NAME WHERE %2 = '%3'")
                      .arg(QLatin1String(k.table), QLatin1String(k.key), QLatin1String(kId)));

    dm.SAVE_LOCK_TIMEOUT = 1;
    EXPECT_FALSE(save(dm));
    ASSERT_TRUE(dm.SaveConflict);
    // busy is not the same as a changed document: nothing newer has been stored, so the same save
    // may simply be repeated, with no held stamp.
    EXPECT_TRUE(dm.SaveConflict->busy);
    EXPECT_TRUE(dm.LastRowBusy);
    EXPECT_EQ(dm.LastErrorText,
              QStringLiteral("この%1は他のクライアントで保存中です。\r\nしばらくしてから再度保存してください。")
                  .arg(QString::fromUtf8(k.word)));
    // The rename must still be pending, as the save at the end makes no new edit.
    EXPECT_GT((dm.*k.header)->ChangeCount(), 0);
    EXPECT_FALSE(dm.SQLC_DB.inTransaction());

    // The rollback frees the row with its old stamp, so the next save finds the document as it was
    // read.
    other.rollback();  // the holder's process died
    other.disconnect();
    ASSERT_TRUE(save(dm)) << dm.LastErrorText.toStdString();
    EXPECT_EQ(stored("KOJI_NAME"), QStringLiteral("Aの名前"));
}

// The limit holds for the whole save: the engine's wait runs out just
// under it, and no second full wait follows.
TEST_P(SaveCheckTest, AHeldSaveGivesUpWithinItsLimit)
{
    const Kind &k = GetParam();
    openDocument(dm);
    setField(dm.*k.header, "KOJI_NAME", QStringLiteral("Aの名前"));
    fb::Connection other;
    other.connect(testdb::embedded(db->data));
    other.startTransaction(3);
    other.execute(QStringLiteral("UPDATE %1 SET KOJI_NAME = KOJI_NAME WHERE %2 = '%3'")
                      .arg(QLatin1String(k.table), QLatin1String(k.key), QLatin1String(kId)));

    // The limit is two seconds and the call must end within three; a second full wait would bring
    // it to about four.
    dm.SAVE_LOCK_TIMEOUT = 2;
    QElapsedTimer clock;
    // Started just before the save, so opening and connecting do not count towards the limit.
    clock.start();
    EXPECT_FALSE(save(dm));
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_TRUE(dm.SaveConflict && dm.SaveConflict->busy);
    other.rollback();
}

// The name of the kind becomes part of the test's name. GoogleTest accepts only letters, digits
// and underscores there, and the names must differ, which also holds for the table of held writes
// further down.
INSTANTIATE_TEST_SUITE_P(Kinds, SaveCheckTest, testing::ValuesIn(kKinds),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- held rows

// Every other write of the module waits a bounded time for a row another
// workstation holds (its save hangs, or its process froze mid-save), then
// is refused as busy with nothing changed; once the holder is gone the same
// call goes through.
struct HeldWrite {
    const char *name;
    const char *hold;  // what the other workstation changes and keeps open
    // Called twice by the test, first while the row is held and again when it is free, so it must
    // be able to start over after a refusal. Returns false when refused.
    bool (*write)(TDM_db_m &);
    // A query for one number that must differ before and after the write: deleting a project takes
    // the count from 2 to 1, and setting a lock mark takes it from 0 to 1.
    const char *check;  // one value that the write changes
};

// The ids are those of the rows stored in HeldRowTest::SetUp(). In the entries named Behind, the
// held row is not the one the call is aimed at but a related one: deleting contract 0000000401 has
// to wait for its project 0000000201.
const HeldWrite kHeldWrites[] = {
    {"EstimateDelete", "UPDATE T_MITSUMORI SET KOJI_NAME = KOJI_NAME WHERE M_ID = '0000000001'",
     [](TDM_db_m &m) { return m.MITSUMORI_DELETE(QStringLiteral("0000000001")); },
     "SELECT COUNT(*) FROM T_MITSUMORI"},
    {"InvoiceDelete", "UPDATE T_SEIKYU SET KOJI_NAME = KOJI_NAME WHERE S_ID = '0000000101'",
     [](TDM_db_m &m) { return m.SEIKYU_DELETE(QStringLiteral("0000000101")); }, "SELECT COUNT(*) FROM T_SEIKYU"},
    {"OrderDelete", "UPDATE T_TYUMON SET KOJI_NAME = KOJI_NAME WHERE T_ID = '0000000301'",
     [](TDM_db_m &m) { return m.TYUMON_DELETE(QStringLiteral("0000000301")); }, "SELECT COUNT(*) FROM T_TYUMON"},
    {"ContractDeleteBehindItsProject", "UPDATE T_KOJI SET KOJI_NAME = KOJI_NAME WHERE KOJI_ID = '0000000201'",
     [](TDM_db_m &m) { return m.KEIYAKU_DELETE(QStringLiteral("0000000401")); }, "SELECT COUNT(*) FROM T_KEIYAKU"},
    {"ProjectDelete", "UPDATE T_KOJI SET KOJI_NAME = KOJI_NAME WHERE KOJI_ID = '0000000201'",
     [](TDM_db_m &m) { return m.KOJI_DELETE(QStringLiteral("0000000201")); }, "SELECT COUNT(*) FROM T_KOJI"},
    {"Lock", "UPDATE T_SEIKYU SET KOJI_NAME = KOJI_NAME WHERE S_ID = '0000000101'",
     [](TDM_db_m &m) {
         // The held row is the invoice itself, as the lock mark is written into that row.
         return m.DATA_LOCK(QStringLiteral("T_SEIKYU"), QStringLiteral("S_ID"), QStringLiteral("0000000101"),
                            TDM_db_m::LOCK_MARK);
     },
     "SELECT COUNT(*) FROM T_SEIKYU WHERE LOCK_FLG IS NOT NULL"},
    {"AttachBehindTheNewProject", "UPDATE T_KOJI SET KOJI_NAME = KOJI_NAME WHERE KOJI_ID = '0000000202'",
     [](TDM_db_m &m) { return m.MITSUMORI_KOJI_ID_UPDATE(QStringLiteral("0000000001"), QStringLiteral("0000000202")); },
     "SELECT COUNT(*) FROM T_MITSUMORI WHERE KOJI_ID = '0000000202'"},
    {"DetachBehindTheOldProject", "UPDATE T_KOJI SET KOJI_NAME = KOJI_NAME WHERE KOJI_ID = '0000000201'",
     [](TDM_db_m &m) { return m.SEIKYU_KOJI_ID_UPDATE(QStringLiteral("0000000101"), QString()); },
     "SELECT COUNT(*) FROM T_SEIKYU WHERE KOJI_ID IS NULL"},
    {"ContractMark", "UPDATE T_MITSUMORI SET KOJI_NAME = KOJI_NAME WHERE M_ID = '0000000001'",
     [](TDM_db_m &m) { return m.MITSUMORI_KEIYAKU_FLG_UPDATE(QStringLiteral("0000000001")); },
     "SELECT COUNT(*) FROM T_MITSUMORI WHERE KEIYAKU_FLG IS NOT NULL"},
    {"FolderMove", "UPDATE T_KOJI SET KOJI_NAME = KOJI_NAME WHERE KOJI_ID = '0000000201'",
     [](TDM_db_m &m) { return m.KOJI_K_FOLDER_UPDATE(QStringLiteral("0000000201"), QStringLiteral("0000000009")); },
     "SELECT COUNT(*) FROM T_KOJI WHERE K_FOLDER_ID = '0000000009'"},
    {"CustomerDelete", "UPDATE T_CUSTMOR SET CUST_NAME = CUST_NAME WHERE CUST_ID = '0000000501'",
     [](TDM_db_m &m) { return m.CUST_DELETE(QStringLiteral("0000000501")); }, "SELECT COUNT(*) FROM T_CUSTMOR"},
    {"CustomerSave", "UPDATE T_CUSTMOR SET CUST_NAME = CUST_NAME WHERE CUST_ID = '0000000501'",
     [](TDM_db_m &m) {
         // As the record dialog saves its row.
         open(m.CDS_CUSTMOR, "CUST_ID", QStringLiteral("0000000501"), m.SQLC_DB);
         // The set is opened anew on each call, so the second attempt starts from the stored name
         // and not from the edit of the refused one.
         setField(m.CDS_CUSTMOR, "CUST_NAME", QStringLiteral("新しい顧客名"));
         ds::ClientDataSet *d = m.CDS_CUSTMOR;
         // Applying the set inside RunRoutine gives this save the same bounded wait and busy
         // report as the module's own routines.
         return m.RunRoutine(5, [d](fb::Connection &c) { TDM_db_m::ApplyOrThrow(*d, c); });
     },
     "SELECT COUNT(*) FROM T_CUSTMOR WHERE CUST_NAME = '新しい顧客名'"},
    {"CompanyRecord", "UPDATE T_KAISYA SET KAISYA_NAME = KAISYA_NAME",
     [](TDM_db_m &m) {
         // The company set stays open between the two calls. The second one sets the same name
         // again and commits.
         if (!m.CDS_KAISYA->Active())
             m.CDS_KAISYA->Open(m.SQLC_DB);
         setField(m.CDS_KAISYA, "KAISYA_NAME", QStringLiteral("新しい社名"));
         return m.KAISYA_COMMIT();
     },
     "SELECT COUNT(*) FROM T_KAISYA WHERE KAISYA_NAME = '新しい社名'"},
    {"EstimateStatus", "UPDATE T_MITSUMORI SET KOJI_NAME = KOJI_NAME WHERE M_ID = '0000000001'",
     [](TDM_db_m &m) { return m.M_JYOKYO_FLG_UPDATE(QStringLiteral("受注"), QStringLiteral("0000000001")); },
     "SELECT COUNT(*) FROM T_MITSUMORI WHERE JYOKYO_FLG = '受注'"},
    {"ProjectStatusBehindItsInvoice", "UPDATE T_SEIKYU SET KOJI_NAME = KOJI_NAME WHERE S_ID = '0000000101'",
     [](TDM_db_m &m) {
         // The project's status is what the check reads, but the held row is its invoice
         // 0000000101, so the project must stay unchanged while the invoice cannot be written.
         return m.KOJI_JYOKYO_FLG_UPDATE(QStringLiteral("完了"), QStringLiteral("0000000201"), true);
     },
     "SELECT COUNT(*) FROM T_KOJI WHERE JYOKYO_FLG = '完了'"},
    {"MaterialDelete", "UPDATE T_BUZAI SET KOMOKU_NAME = KOMOKU_NAME WHERE BUZAI_ID = 'Z1'",
     [](TDM_db_m &m) { return m.BUZAI_DELETE(QStringLiteral("Z1")); }, "SELECT COUNT(*) FROM T_BUZAI"},
    {"MaterialToAnotherCategory", "UPDATE T_BUZAI SET KOMOKU_NAME = KOMOKU_NAME WHERE BUZAI_ID = 'Z1'",
     [](TDM_db_m &m) { return m.BUZAI_B_KUBUN_UPDATE(QStringLiteral("Z1"), QStringLiteral("BK2")); },
     "SELECT COUNT(*) FROM T_BUZAI WHERE B_KUBUN_ID = 'BK2'"},
    {"CategoryDeleteBehindAMaterial", "UPDATE T_BUZAI SET KOMOKU_NAME = KOMOKU_NAME WHERE BUZAI_ID = 'Z1'",
     [](TDM_db_m &m) { return m.NODE_SUBTREE_DELETE(TDM_db_m::B_KUBUN_NODES, QStringLiteral("BK1")); },
     "SELECT COUNT(*) FROM T_B_KUBUN"},
    {"CategoryOrder", "UPDATE T_B_KUBUN SET B_KUBUN_NAME = B_KUBUN_NAME WHERE B_KUBUN_ID = 'BK2'",
     [](TDM_db_m &m) {
         // A swap changes two rows. The held one is BK2 while the check looks at BK1, so a swap
         // done by half would show as a change.
         return m.NODE_CODE_SWAP(TDM_db_m::B_KUBUN_NODES, QStringLiteral("BK1"), QStringLiteral("BK2"));
     },
     "SELECT COUNT(*) FROM T_B_KUBUN WHERE B_KUBUN_ID = 'BK1' AND B_KUBUN_CD = 'CBK2'"},
    {"CategoryMoveBehindASubcategory", "UPDATE T_B_KUBUN SET B_KUBUN_NAME = B_KUBUN_NAME WHERE B_KUBUN_ID = 'BK3'",
     [](TDM_db_m &m) {
         // BK3 lies below BK1 and is the held row, so moving BK1 has to reach its subcategories
         // too. The check counts the children of BK2: none before, one after, since BK3 stays
         // below BK1.
         return m.NODE_SUBTREE_MOVE(TDM_db_m::B_KUBUN_NODES, QStringLiteral("BK1"), QStringLiteral("BK2"));
     },
     "SELECT COUNT(*) FROM T_B_KUBUN WHERE P_B_LINK_ID = 'BK2'"},
    {"FormatDelete", "UPDATE T_FORMAT SET FORMAT_NAME = FORMAT_NAME WHERE FORMAT_ID = '0000000601'",
     [](TDM_db_m &m) { return m.FORMAT_DELETE(QStringLiteral("0000000601")); }, "SELECT COUNT(*) FROM T_FORMAT"},
};

// Shows a failed case by its name, as for Kind above.
void PrintTo(const HeldWrite &w, std::ostream *os)
{
    *os << w.name;
}

// Stores one small set of related rows for the whole table of writes. The ids are fixed, so that
// the entries can name them in their SQL and calls.
class HeldRowTest : public ModulesFixture, public testing::WithParamInterface<HeldWrite> {
protected:
    void SetUp() override
    {
        ModulesFixture::SetUp();
        // Projects come first, followed by the estimate, invoice, order and contract that refer to
        // 0000000201. Project 0000000202 has no documents and serves as the target when the
        // estimate is moved.
        for (const char *sql : {
                 "INSERT INTO T_KOJI (KOJI_ID, KOJI_CD, KOJI_NAME) VALUES ('0000000201', 'K-1', '一')",
                 "INSERT INTO T_KOJI (KOJI_ID, KOJI_CD, KOJI_NAME) VALUES ('0000000202', 'K-2', '二')",
                 "INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_ID, KOJI_NAME) VALUES ('0000000001', '1', "
                 "'0000000201', '見積')",
                 "INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_ID, KOJI_NAME) VALUES ('0000000101', '1', "
                 "'0000000201', '請求')",
                 "INSERT INTO T_TYUMON (T_ID, T_NO, M_ID, KOJI_ID, KOJI_NAME) VALUES ('0000000301', '1-001', "
                 "'0000000001', '0000000201', '注文')",
                 "INSERT INTO T_KEIYAKU (K_ID, KOJI_ID, K_KEI_KOMI) VALUES ('0000000401', '0000000201', 1000)",
                 "INSERT INTO T_CUSTMOR (CUST_ID, CUST_CD, CUST_NAME) VALUES ('0000000501', 'C1', '顧客')",
                 // Material categories: BK1 (with BK3 below it, a material
                 // in BK3) and BK2, both under the root.
                 "INSERT INTO T_B_KUBUN (B_KUBUN_ID, B_KUBUN_CD, B_LINK_ID, P_B_LINK_ID, NODE_LEVEL, B_KUBUN_NAME) "
                 "VALUES ('BK1', 'CBK1', 'BK1', '0000000000', 1, '一')",
                 "INSERT INTO T_B_KUBUN (B_KUBUN_ID, B_KUBUN_CD, B_LINK_ID, P_B_LINK_ID, NODE_LEVEL, B_KUBUN_NAME) "
                 "VALUES ('BK2', 'CBK2', 'BK2', '0000000000', 1, '二')",
                 "INSERT INTO T_B_KUBUN (B_KUBUN_ID, B_KUBUN_CD, B_LINK_ID, P_B_LINK_ID, NODE_LEVEL, B_KUBUN_NAME) "
                 "VALUES ('BK3', 'CBK3', 'BK3', 'BK1', 2, '三')",
                 "INSERT INTO T_BUZAI (BUZAI_ID, B_KUBUN_ID, BUZAI_CD, KOMOKU_NAME) VALUES ('Z1', 'BK3', 'Z1', '部材')",
                 "INSERT INTO T_FORMAT (FORMAT_ID, FORMAT_CD, FORMAT_NAME) VALUES ('0000000601', '601', '書式')",
             })
            dm.SQLC_DB.execute(QString::fromUtf8(sql));
    }
    // Also called while the other connection holds its row, and then gives the last committed
    // state.
    int count(const char *sql) { return value(dm.SQLC_DB, QString::fromUtf8(sql)).toInt(); }
};

TEST_P(HeldRowTest, GivesUpWithinTheLimitSaysBusyAndGoesThroughOnceFree)
{
    const HeldWrite &w = GetParam();
    // Taken before the row is held, as the value that a refused write must leave as it is.
    const int before = count(w.check);
    fb::Connection other;
    other.connect(testdb::embedded(db->data));
    other.startTransaction(5);
    other.execute(QString::fromUtf8(w.hold));

    // A limit of one second; the row is not released until the refusal has been checked.
    dm.SAVE_LOCK_TIMEOUT = 1;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(w.write(dm));
    // Bounded, not waiting for the holder (which never ends here); the
    // margin is for a loaded machine running the suite in parallel.
    EXPECT_LT(clock.elapsed(), 6000);
    EXPECT_TRUE(dm.LastRowBusy) << dm.LastErrorText.toStdString();
    // A transaction left open would keep the rows it had already changed and get in the way of the
    // second attempt.
    EXPECT_FALSE(dm.SQLC_DB.inTransaction());
    // After a busy failure the text is built from the two words given, and the first argument is
    // not used. The words are the same for each entry, whatever it writes.
    EXPECT_EQ(dm.FailureText(QStringLiteral("エラー"), QStringLiteral("見積書"), QStringLiteral("削除")),
              QStringLiteral("この見積書は他のクライアントで保存中です。\r\nしばらくしてから再度削除してください。"));
    // Holds for writes over several rows as well: what was done before the wait ran out must be
    // undone.
    EXPECT_EQ(count(w.check), before);

    other.rollback();  // the holder's process died
    other.disconnect();
    // The same call with the same arguments; the released row is the only difference.
    EXPECT_TRUE(w.write(dm)) << dm.LastErrorText.toStdString();
    // Only a difference is asked for, as deletions lower the count and the other writes raise it.
    EXPECT_NE(count(w.check), before);
    // The success must have cleared the busy state: FailureText() now gives back the caller's own
    // text.
    EXPECT_EQ(dm.FailureText(QStringLiteral("エラー")), QStringLiteral("エラー"));
}

INSTANTIATE_TEST_SUITE_P(Writes, HeldRowTest, testing::ValuesIn(kHeldWrites),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
