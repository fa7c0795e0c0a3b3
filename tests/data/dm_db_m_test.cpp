/*
 * Exercises the data module in two ways. The fixture tests run against a connected database and
 * check how RunRoutine wraps a routine in a transaction, how ZIP_FIND matches a postal code and
 * when the connection check answers without a connection. The TextChecks tests call static helpers
 * that cut, normalize and parse typed text, so they need no database.
 */
#include "tests/data/dm_fixture.h"

namespace {

class DmDbMTest : public DmFixture {
protected:
    void SetUp() override { connect(); }
};

TEST_F(DmDbMTest, RoutineRefusesWhileATransactionIsOpen)
{
    // Transaction 5 is opened by hand so that RunRoutine(3, ...) finds one in progress. It has to
    // refuse before calling the routine, and number 5 must still be current afterwards.
    dm.SQLC_DB.startTransaction(5);
    bool ran = false;
    EXPECT_FALSE(dm.RunRoutine(3, [&](fb::Connection &) { ran = true; }));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(dm.SQLC_DB.inTransaction());  // the open one is left alone
    EXPECT_EQ(dm.SQLC_DB.transactionNumber(), 5);
    dm.SQLC_DB.rollback();

    int seen = 0;
    // With nothing open, the number passed in becomes the transaction number seen inside the
    // routine, and the transaction has ended by the time the call returns.
    EXPECT_TRUE(dm.RunRoutine(3, [&](fb::Connection &c) { seen = c.transactionNumber(); }));
    EXPECT_EQ(seen, 3);
    EXPECT_FALSE(dm.SQLC_DB.inTransaction());
}

TEST_F(DmDbMTest, FailingRoutineLeavesTheDatabaseUnchanged)
{
    // The first insert succeeds, so the count matches again at the end only if the failure of the
    // second one rolls both back.
    const int before = scalar(dm.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM T_TANI"));
    bool committed = false;
    const bool ok = dm.RunRoutine(
        5,
        [](fb::Connection &c) {
            fb::Statement ins(c, QStringLiteral("INSERT INTO T_TANI (TANI, SORT_ID) VALUES (:TANI, 1)"));
            ins.set(QStringLiteral("TANI"), QStringLiteral("式X"));
            ins.execute();
            ins.execute();  // the same key again: fails
        },
        [&] { committed = true; });
    EXPECT_FALSE(ok);
    EXPECT_FALSE(committed);
    EXPECT_FALSE(dm.LastErrorText.isEmpty());
    EXPECT_FALSE(dm.SQLC_DB.inTransaction());
    EXPECT_EQ(scalar(dm.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM T_TANI")), before);
}

TEST_F(DmDbMTest, PostalCodeLookupBindsTheTypedText)
{
    dm.SQLC_ZIP.execute(QStringLiteral("INSERT INTO T_ZIP (ZIPCODE, TODOUHUKEN, SIKUTYOUSON, TYOUIKI) "
                                       "VALUES ('100-0001', '東京都', '千代田区', '千代田')"));
    auto a = dm.ZIP_FIND(QStringLiteral("100-0001"));
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->TODOUHUKEN, QStringLiteral("東京都"));
    EXPECT_EQ(a->SIKUTYOUSON, QStringLiteral("千代田区"));
    EXPECT_EQ(a->TYOUIKI, QStringLiteral("千代田"));

    // The match is exact: even the same digits without the hyphen find nothing. Quotes must stay
    // part of the compared value; spliced into the SQL, the second text would match the stored
    // row.
    for (const char *typed : {"1000001", "100-0001' OR '1'='1", "'", "x' OR ZIPCODE <> '"})
        EXPECT_FALSE(dm.ZIP_FIND(QString::fromUtf8(typed)).has_value()) << typed;
}

TEST(TextChecks, CutsToTheFieldWidthInCharacters)
{
    // One character outside the basic plane, held by QString as two code units. It shows that the
    // cut counts characters and never splits a pair.
    const QString pair = QString::fromUtf16(u"\U00020BB7");
    struct Case {
        QString typed;
        // Four bytes count as one character: 20 allows 5 and 8 allows 2, so three pairs are cut to
        // two.
        int sizeBytes;
        QString stored;
    } cases[] = {
        {QStringLiteral("12345"), 20, QStringLiteral("12345")},                    // exactly the width
        {QStringLiteral("123456"), 20, QStringLiteral("12345")},                   // one more: cut
        {QStringLiteral("1234") + pair, 20, QStringLiteral("1234") + pair},        // pair at the limit kept
        {QStringLiteral("12345") + pair, 20, QStringLiteral("12345")},             // pair past it dropped whole
        {pair + pair + pair, 8, pair + pair},
        {QString(), 40, QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TDM_db_m::STR_SIZE_CUT(c.typed, c.sizeBytes), c.stored) << c.typed.toStdString();
}

TEST(TextChecks, NormalizesToComposedForm)
{
    // Five code units become three, as each combining mark joins the kana before it.
    const QString decomposed = QString::fromUtf16(u"\u30D8\u309A\u30FC\u30B7\u3099");  // ヘ゜ーシ゛ decomposed
    EXPECT_EQ(TDM_db_m::UTF8_SEIKIKA(decomposed), QString::fromUtf16(u"\u30DA\u30FC\u30B8"));
    const QString composed = QStringLiteral("工事名ガ");
    EXPECT_EQ(TDM_db_m::UTF8_SEIKIKA(composed), composed);
}

TEST(TextChecks, ReadsTypedDates)
{
    // A date typed without a year, such as 12/24, takes the current one, so the expected value is
    // worked out at run time.
    const int year = QDate::currentDate().year();
    struct Case {
        const char *typed;
        QDate date;  // invalid: refused
    } cases[] = {
        {"2026/12/13", QDate(2026, 12, 13)},
        {"2026/1/5", QDate(2026, 1, 5)},
        {"2026-02-28", QDate(2026, 2, 28)},
        {"2026/12/13 17:45:10", QDate(2026, 12, 13)},  // time of day dropped
        {"12/24", QDate(year, 12, 24)},
        {"2026/02/30", QDate()},
        {"2025/02/29", QDate()},
        {"2026/13/01", QDate()},
        {"2026/12/13 25:00", QDate()},
        {"abc", QDate()},
        {"2026/12", QDate()},
        {"'; DROP TABLE T_ZIP", QDate()},
    };
    for (const Case &c : cases) {
        auto d = TDM_db_m::STR_TO_DATE(QString::fromUtf8(c.typed));
        if (c.date.isValid()) {
            // Stops here on an empty result, because the next line dereferences it.
            ASSERT_TRUE(d.has_value()) << c.typed;
            EXPECT_EQ(*d, c.date) << c.typed;
        } else {
            EXPECT_FALSE(d.has_value()) << c.typed;
        }
    }
}

TEST_F(DmDbMTest, ConnectionCheckOffNeverPings)
{
    dm.CONNECT_CHK_FLG = QStringLiteral("False");
    // SetUp has connected, so the link is dropped first; a check that really asked the database
    // could not then return true.
    dm.SQLC_DB.disconnect();
    EXPECT_TRUE(dm.DB_CONNECT_CHK());  // off: true even with nothing there
}

}  // namespace
