// One payment entered without a window: where a new payment takes its
// invoice, the amount proposed, the checks in order, and the save that
// re-sums the former and the new invoice and project in one transaction.
#include "data/rules/payment/nyukin_entry.h"
#include "platform/dataset/dataset.h"
#include "tests/data/dm_fixture.h"

#include <QElapsedTimer>

#include <atomic>
#include <mutex>
#include <thread>

#include "tests/support/money_printer.h"

namespace {

using namespace nyukin;

Money M(int64_t v) { return Money::fromInt(v); }

TEST(NyukinSources, FirstSourceThatApplies)
{
    struct Case {
        InvoiceSources in;
        QString sId;
        bool advance;
    } cases[] = {
        {{"E", "L", 1, "P"}, "E", true},
        {{"", "L", 1, "P"}, "L", false},
        {{"", "", 1, "P"}, "P", false},
        {{"", "", 2, "P"}, "", false},
        {{"", "", 0, ""}, "", false},
    };
    for (const Case &c : cases) {
        const ChosenInvoice r = ChooseInvoice(c.in);
        EXPECT_EQ(r.sId, c.sId);
        EXPECT_EQ(r.advance, c.advance);
    }
}

class NyukinEntryTest : public ModulesFixture {
protected:
    void SetUp() override
    {
        ModulesFixture::SetUp();
        MessageBox::setAnswerer([this](const MessageBox::Request &r) {
            shown << r.text;
            return MessageBox::Result::Ok;
        });
        for (const char *sql : {
                 "INSERT INTO T_KOJI (KOJI_ID, KOJI_CD) VALUES ('0000000201', 'K-1')",
                 "INSERT INTO T_KOJI (KOJI_ID, KOJI_CD) VALUES ('0000000202', 'K-2')",
                 "INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_ID, KOJI_NAME, S_KEI_KOMI) VALUES "
                 "('0000000101', '101', '0000000201', '外壁塗装', 110000)",
                 "INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_ID, KOJI_NAME, S_KEI_KOMI) VALUES "
                 "('0000000102', '102', '0000000202', '屋根', 50000)",
                 "INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_NAME, S_KEI_KOMI) VALUES "
                 "('0000000103', '103', '床', 1000)",
                 "INSERT INTO T_NYUKIN (NYUKIN_ID, S_ID, KOJI_ID, NYUKIN_DATE, N_KEI_KOMI, BIKOU, UCHIKIN_FLG) "
                 "VALUES ('0000000301', '0000000101', '0000000201', '2026-04-01', 30000, '一回目', '内金')",
                 "INSERT INTO T_NYUKIN (NYUKIN_ID, S_ID, KOJI_ID, NYUKIN_DATE, N_KEI_KOMI) VALUES "
                 "('0000000302', '0000000101', '0000000201', '2026-05-01', 50000)",
             })
            dm.SQLC_DB.execute(QString::fromUtf8(sql));
        for (const char *id : {"0000000101", "0000000102"})
            ASSERT_TRUE(dm.SEIKYU_NYUKIN_UPDATE(QString::fromLatin1(id)));
        for (const char *id : {"0000000201", "0000000202"})
            ASSERT_TRUE(dm.KOJI_NYUKIN_UPDATE(QString::fromLatin1(id)));
    }
    void TearDown() override
    {
        ListFilterSId = {};
        MessageBox::setAnswerer({});
        ModulesFixture::TearDown();
    }
    ds::Field &f(const char *name) { return dm.CDS_NYUKIN->FieldByName(QString::fromLatin1(name)); }
    double value(const QString &sql)
    {
        fb::Statement q(dm.SQLC_DB, sql);
        q.open();
        return q.fetch() && !q.isNull(0) ? q.asDouble(0) : -1;
    }
    double paid(const char *sId) { return value(QStringLiteral("SELECT NYUKIN FROM T_SEIKYU WHERE S_ID = '%1'").arg(QLatin1String(sId))); }
    double projectPaid(const char *kojiId)
    {
        return value(QStringLiteral("SELECT N_KEI_KOMI FROM T_KOJI WHERE KOJI_ID = '%1'").arg(QLatin1String(kojiId)));
    }

    QStringList shown;
};

TEST_F(NyukinEntryTest, NewPaymentTakesItsInvoiceAndTheUnpaidRest)
{
    // From the list's filter: 110,000 with 30,000 and 50,000 paid.
    ListFilterSId = [] { return QStringLiteral("0000000101"); };
    {
        TNyukinEntry e(dm);
        ASSERT_TRUE(e.Open());
        EXPECT_EQ(f("S_ID").AsString(), QStringLiteral("0000000101"));
        EXPECT_EQ(f("S_ID").DisplayText(), QStringLiteral("101"));
        EXPECT_EQ(f("KOJI_NAME").AsString(), QStringLiteral("外壁塗装"));
        EXPECT_EQ(f("N_KEI_KOMI").AsMoney(), M(30000));
        EXPECT_EQ(f("NYUKIN_DATE").AsTimestamp().toDate(), QDate::currentDate());
        EXPECT_FALSE(e.UCHIKIN);
        EXPECT_TRUE(e.Pending());  // the posted start row
    }
    // Fully paid: no amount.
    dm.SQLC_DB.execute(QStringLiteral("UPDATE T_NYUKIN SET N_KEI_KOMI = 80000 WHERE NYUKIN_ID = '0000000302'"));
    {
        TNyukinEntry e(dm);
        ASSERT_TRUE(e.Open());
        EXPECT_TRUE(f("N_KEI_KOMI").IsNull());
    }
    // The invoice open in the editor: advance mark, name only, no amount.
    dm.CDS_SEIKYU->Params()[QStringLiteral("S_ID")] = QStringLiteral("0000000102");
    dm.CDS_SEIKYU->Open(dm.SQLC_DB);
    {
        TNyukinEntry e(dm);
        ASSERT_TRUE(e.Open());
        EXPECT_EQ(f("S_ID").AsString(), QStringLiteral("0000000102"));
        EXPECT_TRUE(e.UCHIKIN);
        EXPECT_EQ(f("KOJI_NAME").AsString(), QStringLiteral("屋根"));
        EXPECT_TRUE(f("N_KEI_KOMI").IsNull());
    }
}

TEST_F(NyukinEntryTest, ChecksComeInOrderAndAZeroAmountIsAccepted)
{
    TNyukinEntry e(dm);
    ASSERT_TRUE(e.Open());
    ds::ClientDataSet &d = e.DataSet();
    EXPECT_TRUE(f("S_ID").IsNull());  // no source: no invoice
    d.Edit();
    f("NYUKIN_DATE").Clear();
    TNyukinEntry::Check failed{};
    EXPECT_FALSE(e.A_COMMIT(&failed));
    EXPECT_EQ(failed, TNyukinEntry::Check::Date);
    d.Edit();
    f("NYUKIN_DATE").SetAsTimestamp(fb::Timestamp::fromDate(QDate(2026, 6, 1)));
    EXPECT_FALSE(e.A_COMMIT(&failed));
    EXPECT_EQ(failed, TNyukinEntry::Check::Amount);
    d.Edit();
    f("N_KEI_KOMI").SetAsMoney(Money());
    EXPECT_FALSE(e.A_COMMIT(&failed));
    EXPECT_EQ(failed, TNyukinEntry::Check::Invoice);
    EXPECT_EQ(shown, (QStringList{kNoDateText, kNoAmountText, kNoInvoiceText}));
    EXPECT_FALSE(e.COMMIT_FLG);

    // An invoice without a project gives the payment none.
    d.Edit();
    f("S_ID").SetAsString(QStringLiteral("0000000103"));
    f("N_KEI_KOMI").SetAsMoney(Money());
    ASSERT_TRUE(e.A_COMMIT(&failed));
    EXPECT_TRUE(e.COMMIT_FLG);
    const QString id = f("NYUKIN_ID").AsString();
    EXPECT_EQ(value(QStringLiteral("SELECT N_KEI_KOMI FROM T_NYUKIN WHERE NYUKIN_ID = '%1'").arg(id)), 0.0);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM T_NYUKIN WHERE NYUKIN_ID = '%1' AND KOJI_ID IS NULL "
                                   "AND UCHIKIN_FLG IS NULL").arg(id)),
              1.0);
}

TEST_F(NyukinEntryTest, MovingAPaymentResumsBothInvoicesAndBothProjects)
{
    ASSERT_EQ(paid("0000000101"), 80000.0);
    TNyukinEntry e(dm);
    e.OPEN_NYUKIN_ID = QStringLiteral("0000000301");
    e.IsNew = false;
    ASSERT_TRUE(e.Open());
    EXPECT_TRUE(e.UCHIKIN);
    EXPECT_EQ(e.OLD_S_ID, QStringLiteral("0000000101"));
    e.DataSet().Edit();
    f("S_ID").SetText(QStringLiteral("102"));
    EXPECT_EQ(f("N_KEI_KOMI").AsMoney(), M(30000));  // an amount is kept
    e.UCHIKIN = false;
    ASSERT_TRUE(e.A_COMMIT());
    EXPECT_EQ(paid("0000000101"), 50000.0);
    EXPECT_EQ(paid("0000000102"), 30000.0);
    EXPECT_EQ(projectPaid("0000000201"), 50000.0);
    EXPECT_EQ(projectPaid("0000000202"), 30000.0);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM T_NYUKIN WHERE NYUKIN_ID = '0000000301' "
                                   "AND UCHIKIN_FLG IS NULL AND KOJI_ID = '0000000202'")),
              1.0);
}

TEST_F(NyukinEntryTest, ARefusedSaveLeavesAllFourTotalsAndTheInput)
{
    dm.SQLC_DB.executeImmediate(QStringLiteral("CREATE EXCEPTION E_TEST_REFUSED 'refused'"));
    dm.SQLC_DB.executeImmediate(QStringLiteral("CREATE TRIGGER TR_TEST_REFUSE FOR T_KOJI BEFORE UPDATE "
                                               "AS BEGIN IF (NEW.KOJI_ID = '0000000202') THEN "
                                               "EXCEPTION E_TEST_REFUSED; END"));
    TNyukinEntry e(dm);
    e.OPEN_NYUKIN_ID = QStringLiteral("0000000301");
    e.IsNew = false;
    ASSERT_TRUE(e.Open());
    e.DataSet().Edit();
    f("S_ID").SetText(QStringLiteral("102"));
    f("N_KEI_KOMI").SetAsMoney(M(12345));
    EXPECT_FALSE(e.A_COMMIT());
    EXPECT_EQ(shown.value(0), kConflictText);
    EXPECT_EQ(paid("0000000101"), 80000.0);
    EXPECT_EQ(paid("0000000102"), 0.0);
    EXPECT_EQ(projectPaid("0000000201"), 80000.0);
    EXPECT_NE(projectPaid("0000000202"), 12345.0);
    EXPECT_EQ(value(QStringLiteral("SELECT N_KEI_KOMI FROM T_NYUKIN WHERE NYUKIN_ID = '0000000301'")), 30000.0);
    // The input stays to be saved again.
    EXPECT_EQ(f("N_KEI_KOMI").AsMoney(), M(12345));
    EXPECT_TRUE(e.Pending());
}

// A payment that fits but carries its invoice's and project's paid totals
// beyond the range of amounts: refused with the range message naming the
// total, every total and the stored payment as they were, the input kept.
TEST_F(NyukinEntryTest, APaymentCarryingAPaidTotalBeyondTheRangeIsRefusedNamingIt)
{
    TNyukinEntry e(dm);
    e.OPEN_NYUKIN_ID = QStringLiteral("0000000301");
    e.IsNew = false;
    ASSERT_TRUE(e.Open());
    e.DataSet().Edit();
    f("N_KEI_KOMI").SetAsMoney(Money::fromInt(922337203680000));  // with the other 50,000: past the range
    EXPECT_FALSE(e.A_COMMIT());
    EXPECT_EQ(shown.value(0), QStringLiteral("工事の入金額：金額が扱える範囲を超えています。"));
    EXPECT_EQ(paid("0000000101"), 80000.0);
    EXPECT_EQ(projectPaid("0000000201"), 80000.0);
    EXPECT_EQ(value(QStringLiteral("SELECT N_KEI_KOMI FROM T_NYUKIN WHERE NYUKIN_ID = '0000000301'")), 30000.0);
    EXPECT_EQ(f("N_KEI_KOMI").AsMoney(), Money::fromInt(922337203680000));
    EXPECT_TRUE(e.Pending());
}

// Several workstations enter payments on one invoice at the same moment:
// every payment is stored and both paid totals hold the sum of all of them
// (the saves that found the totals just changed by another try again).
TEST_F(NyukinEntryTest, PaymentsEnteredAtOnceOnOneInvoiceAreAllStoredAndSummed)
{
    std::mutex said;
    MessageBox::setAnswerer([&](const MessageBox::Request &r) {
        std::lock_guard<std::mutex> hold(said);
        shown << r.text;
        return MessageBox::Result::Ok;
    });
    ListFilterSId = [] { return QStringLiteral("0000000101"); };
    constexpr int kStations = 4, kEach = 6;
    std::atomic<int> ready{0}, failed{0};
    std::vector<std::thread> stations;
    for (int s = 0; s < kStations; ++s)
        stations.emplace_back([&, s] {
            SecondWorkstation w(testdb::embedded(db->data), testdb::embedded(db->zip));
            ++ready;
            while (ready < kStations)
                std::this_thread::yield();
            for (int i = 0; i < kEach; ++i) {
                TNyukinEntry e(w.m);
                if (!e.Open()) {
                    ++failed;
                    continue;
                }
                e.DataSet().Edit();
                e.DataSet().FieldByName(QStringLiteral("N_KEI_KOMI")).SetAsMoney(M(100 * (s + 1)));
                if (!e.A_COMMIT())
                    ++failed;
            }
        });
    for (std::thread &t : stations)
        t.join();
    EXPECT_EQ(failed, 0) << shown.join(u'|').toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM T_NYUKIN WHERE S_ID = '0000000101'")), 2.0 + kStations * kEach);
    const double entered = kEach * 100.0 * (1 + 2 + 3 + 4);
    EXPECT_EQ(paid("0000000101"), 80000.0 + entered);
    EXPECT_EQ(projectPaid("0000000201"), 80000.0 + entered);
}

// The invoice's row stays held by another workstation that does not finish:
// the payment gives up after the save's time limit, says that another
// workstation is updating the same invoice, and keeps what was typed; once
// the other is gone the same entry is saved.
TEST_F(NyukinEntryTest, APaymentBlockedByAnotherWorkstationSaysSoAndKeepsTheEntry)
{
    fb::Connection other;
    other.connect(testdb::embedded(db->data));
    other.startTransaction(3);
    other.execute(QStringLiteral("UPDATE T_SEIKYU SET NYUKIN = NYUKIN WHERE S_ID = '0000000101'"));

    ListFilterSId = [] { return QStringLiteral("0000000101"); };
    TNyukinEntry e(dm);
    ASSERT_TRUE(e.Open());
    e.DataSet().Edit();
    f("N_KEI_KOMI").SetAsMoney(M(777));
    dm.SAVE_LOCK_TIMEOUT = 1;
    EXPECT_FALSE(e.A_COMMIT());
    EXPECT_EQ(shown.value(0), TDM_db_m::PaymentBusyText);
    EXPECT_EQ(f("N_KEI_KOMI").AsMoney(), M(777));
    EXPECT_TRUE(e.Pending());
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM T_NYUKIN")), 2.0);

    other.rollback();
    other.disconnect();
    ASSERT_TRUE(e.A_COMMIT());
    EXPECT_EQ(paid("0000000101"), 80777.0);
}

// The payment's own row is held by another workstation's save that does not
// end: the save gives up within its limit, says the payment is being saved
// elsewhere (nothing was changed, so nothing needs reopening) and keeps the
// typed amount, which is stored once the other is gone.
TEST_F(NyukinEntryTest, APaymentHeldElsewhereSaysSoAndKeepsTheEntry)
{
    fb::Connection other;
    other.connect(testdb::embedded(db->data));
    other.startTransaction(3);
    other.execute(QStringLiteral("UPDATE T_NYUKIN SET BIKOU = BIKOU WHERE NYUKIN_ID = '0000000301'"));

    TNyukinEntry e(dm);
    e.OPEN_NYUKIN_ID = QStringLiteral("0000000301");
    e.IsNew = false;
    ASSERT_TRUE(e.Open());
    e.DataSet().Edit();
    f("N_KEI_KOMI").SetAsMoney(M(31000));
    dm.SAVE_LOCK_TIMEOUT = 1;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(e.A_COMMIT());
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(shown, QStringList{TDM_db_m::PaymentHeldText});
    EXPECT_EQ(f("N_KEI_KOMI").AsMoney(), M(31000));
    EXPECT_TRUE(e.Pending());

    other.rollback();
    other.disconnect();
    ASSERT_TRUE(e.A_COMMIT());
    EXPECT_EQ(paid("0000000101"), 81000.0);
}

// The other connection commits once a statement of this workstation that
// names `table` and contains `words` is running (waiting for its row).
std::thread commitOnceWaitedFor(fb::Connection &other, const QString &data, const QString &table, const QString &words)
{
    return std::thread([&other, data, table, words] {
        fb::Connection watch;
        watch.connect(testdb::embedded(data));
        QElapsedTimer waited;
        waited.start();
        bool waiting = false;
        while (!waiting && waited.elapsed() < 10000) {
            watch.startTransaction(1);
            fb::Statement q(watch, QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND "
                                                  "MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND "
                                                  "MON$SQL_TEXT CONTAINING :T AND MON$SQL_TEXT CONTAINING :W"));
            q.set(QStringLiteral("T"), table);
            q.set(QStringLiteral("W"), words);
            q.open();
            waiting = q.fetch() && q.asInt(0) > 0;
            q.close();
            watch.commit();
            if (!waiting)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        other.commit();
        watch.disconnect();
    });
}

// Another workstation stores a payment on the same invoice while this one is
// saving: this save waits for the invoice's row, then counts both payments
// in the paid totals.
TEST_F(NyukinEntryTest, APaymentWaitsForAnotherOnTheSameInvoiceAndCountsBoth)
{
    fb::Connection other;
    other.connect(testdb::embedded(db->data));
    other.startTransaction(3);
    other.execute(QStringLiteral("INSERT INTO T_NYUKIN (NYUKIN_ID, S_ID, KOJI_ID, N_KEI_KOMI) VALUES "
                                 "('0000000399', '0000000101', '0000000201', 500)"));
    other.execute(QStringLiteral("UPDATE T_SEIKYU SET NYUKIN = 80500 WHERE S_ID = '0000000101'"));
    std::thread committer =
        commitOnceWaitedFor(other, db->data, QStringLiteral("T_SEIKYU"), QStringLiteral("WITH LOCK"));
    ListFilterSId = [] { return QStringLiteral("0000000101"); };
    TNyukinEntry e(dm);
    ASSERT_TRUE(e.Open());
    e.DataSet().Edit();
    f("N_KEI_KOMI").SetAsMoney(M(777));
    dm.SAVE_LOCK_TIMEOUT = 8;
    const bool saved = e.A_COMMIT();
    committer.join();
    other.disconnect();
    ASSERT_TRUE(saved) << shown.join(u'|').toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM T_NYUKIN WHERE S_ID = '0000000101'")), 4.0);
    EXPECT_EQ(paid("0000000101"), 81277.0);
    EXPECT_EQ(projectPaid("0000000201"), 81277.0);
}

// Another workstation writes the payment's own row (the same values) and
// commits while this save waits for it: the first try fails on the row
// changed under it; the second finds the row as read and stores the edit.
TEST_F(NyukinEntryTest, APaymentIsStoredOnItsSecondTryAfterItsRowWasWrittenElsewhere)
{
    fb::Connection other;
    other.connect(testdb::embedded(db->data));
    other.startTransaction(3);
    other.execute(QStringLiteral("UPDATE T_NYUKIN SET BIKOU = BIKOU WHERE NYUKIN_ID = '0000000301'"));
    std::thread committer =
        commitOnceWaitedFor(other, db->data, QStringLiteral("T_NYUKIN"), QStringLiteral("UPDATE"));
    TNyukinEntry e(dm);
    e.OPEN_NYUKIN_ID = QStringLiteral("0000000301");
    e.IsNew = false;
    ASSERT_TRUE(e.Open());
    e.DataSet().Edit();
    f("N_KEI_KOMI").SetAsMoney(M(31000));
    dm.SAVE_LOCK_TIMEOUT = 8;
    const bool saved = e.A_COMMIT();
    committer.join();
    other.disconnect();
    ASSERT_TRUE(saved) << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(paid("0000000101"), 81000.0);
    EXPECT_EQ(projectPaid("0000000201"), 81000.0);
}

TEST_F(NyukinEntryTest, ACopyKeepsEverythingButItsId)
{
    TNyukinEntry e(dm);
    e.INS_COPY_MODE = true;
    e.INS_COPY_NYUKIN_ID = QStringLiteral("0000000301");
    ASSERT_TRUE(e.Open());
    EXPECT_NE(f("NYUKIN_ID").AsString(), QStringLiteral("0000000301"));
    EXPECT_EQ(f("S_ID").AsString(), QStringLiteral("0000000101"));
    EXPECT_EQ(f("N_KEI_KOMI").AsMoney(), M(30000));
    EXPECT_EQ(f("BIKOU").AsString(), QStringLiteral("一回目"));
    EXPECT_EQ(f("NYUKIN_DATE").AsTimestamp().toDate(), QDate(2026, 4, 1));
    EXPECT_TRUE(e.UCHIKIN);
    EXPECT_TRUE(e.OLD_S_ID.isEmpty());
    // Cancelled: nothing reaches the database.
    e.Cancel();
    EXPECT_FALSE(e.Pending());
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM T_NYUKIN")), 2.0);
}

}  // namespace
