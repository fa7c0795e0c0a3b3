// Document numbers and reservations, saving and deleting documents with the
// totals kept about them, the delete checks and the document lock, on a real
// database.
#include "data/modules/catalogue.h"
#include "data/modules/dm_db_list.h"
#include "data/modules/dm_db_lookup.h"
#include "platform/dataset/dataset.h"
#include "tests/data/dm_fixture.h"

#include <QDateTime>

#include <functional>

namespace {

// Ids are ten digits padded with zeros, and the two projects also differ in their last four
// digits. This matters because koji() takes those four as the default project code, here "0101"
// and "0102".
const QString kProject1 = QStringLiteral("0000000101");
const QString kProject2 = QStringLiteral("0000000102");

// The helpers write rows with plain INSERTs, so a test starts from data that the routines under
// test did not produce. Such inserts leave the stored totals alone: a test that needs correct
// starting totals must run the roll-up routines first, inside RunRoutine.
class DocumentRoutinesTest : public ModulesFixture {
protected:

    // Each key of the map is bound to the SQL parameter of the same name, so ids and texts travel
    // as values and need no quoting.
    int64_t exec(const QString &sql, const QVariantMap &params = {})
    {
        fb::Statement s(dm.SQLC_DB, sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            s.set(it.key(), it.value());
        return s.execute();
    }
    // Gives the first column of the first row. When no row matches, the result is an invalid
    // QVariant, which answers isNull() just as a NULL column does, so an isNull() check alone
    // doesn't show that the row exists. Pass `conn` to read through another connection, such as
    // the second workstation's.
    QVariant value(const QString &sql, const QVariantMap &params = {}, fb::Connection *conn = nullptr)
    {
        fb::Statement s(conn ? *conn : dm.SQLC_DB, sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            s.set(it.key(), it.value());
        s.open();
        return s.fetch() ? s.value(0) : QVariant();
    }
    // The table and the condition become part of the SQL text; only `params` are bound. The
    // condition "1 = 1" counts the whole table.
    int rows(const QString &table, const QString &where, const QVariantMap &params = {})
    {
        return value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where), params).toInt();
    }
    double kojiTotal(const QString &column, const QString &kojiId)
    {
        return value(QStringLiteral("SELECT %1 FROM T_KOJI WHERE KOJI_ID = :ID").arg(column), {{"ID", kojiId}})
            .toDouble();
    }

    // Rows of the documents, written directly.
    void koji(const QString &id, const QString &cd = {})
    {
        exec(QStringLiteral("INSERT INTO T_KOJI (KOJI_ID, KOJI_CD, KOJI_NAME) VALUES (:ID, :CD, '工事')"),
             {{"ID", id}, {"CD", cd.isEmpty() ? id.right(4) : cd}});
    }
    // `kojiId` is a QVariant so that an empty one stores NULL, which is an estimate outside every
    // project. Not contracted is likewise NULL in KEIYAKU_FLG, not some other text. The ordered
    // totals of the estimate are not set here; they come from its orders through
    // MITSUMORI_TYUMON_UPDATE.
    void estimate(const QString &id, const QVariant &kojiId, bool contracted = true, double m = 0, double y = 0,
                  const QString &no = {})
    {
        exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_ID, KEIYAKU_FLG, M_KEI_KOMI, Y_KEI_KOMI) "
                            "VALUES (:ID, :NO, :KOJI, :FLG, :M, :Y)"),
             {{"ID", id}, {"NO", no.isEmpty() ? id.right(4) : no}, {"KOJI", kojiId},
              {"FLG", contracted ? QVariant(QStringLiteral("契約")) : QVariant()}, {"M", m}, {"Y", y}});
    }
    void estimateLine(const QString &subId, const QString &mId)
    {
        exec(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID) VALUES (:S, :M)"), {{"S", subId}, {"M", mId}});
    }
    void cover(const QString &mId)
    {
        exec(QStringLiteral("INSERT INTO T_MITSUMORI_Y (M_ID) VALUES (:M)"), {{"M", mId}});
    }
    // The total with tax is derived, so the three amounts agree: 100 and 10 store 110. The order's
    // project is given separately from its estimate's, and a test has to pass the same one for
    // both to start from consistent rows.
    void order(const QString &id, const QString &mId, const QVariant &kojiId, double kei, double tax)
    {
        exec(QStringLiteral("INSERT INTO T_TYUMON (T_ID, M_ID, KOJI_ID, T_KEI, T_TAX, T_KEI_KOMI) "
                            "VALUES (:ID, :M, :KOJI, :KEI, :TAX, :KOMI)"),
             {{"ID", id}, {"M", mId}, {"KOJI", kojiId}, {"KEI", kei}, {"TAX", tax}, {"KOMI", kei + tax}});
    }
    void orderLine(const QString &subId, const QString &tId)
    {
        exec(QStringLiteral("INSERT INTO T_TYUMON_SUB (T_SUB_ID, T_ID) VALUES (:S, :T)"), {{"S", subId}, {"T", tId}});
    }
    // NYUKIN, the paid amount kept on the invoice, is left out here; it is filled when a payment
    // is saved or deleted or when SEIKYU_NYUKIN_UPDATE runs.
    void invoice(const QString &id, const QVariant &kojiId, double komi)
    {
        exec(QStringLiteral("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_ID, S_KEI_KOMI) VALUES (:ID, :NO, :KOJI, :K)"),
             {{"ID", id}, {"NO", id.right(4)}, {"KOJI", kojiId}, {"K", komi}});
    }
    void invoiceLine(const QString &subId, const QString &sId)
    {
        exec(QStringLiteral("INSERT INTO T_SEIKYU_SUB (S_SUB_ID, S_ID) VALUES (:S, :I)"), {{"S", subId}, {"I", sId}});
    }
    // A payment holds its own project id beside its invoice's id. That is why moving an invoice
    // has to move its payments too, or the project's paid total would stay with the old project.
    void payment(const QString &id, const QString &sId, const QVariant &kojiId, double amount)
    {
        exec(QStringLiteral("INSERT INTO T_NYUKIN (NYUKIN_ID, S_ID, KOJI_ID, N_KEI_KOMI) VALUES (:ID, :S, :KOJI, :N)"),
             {{"ID", id}, {"S", sId}, {"KOJI", kojiId}, {"N", amount}});
    }
    void contract(const QString &id, const QString &kojiId, double komi)
    {
        exec(QStringLiteral("INSERT INTO T_KEIYAKU (K_ID, KOJI_ID, K_KEI_KOMI) VALUES (:ID, :KOJI, :K)"),
             {{"ID", id}, {"KOJI", kojiId}, {"K", komi}});
    }

    // A trigger that fails updates of estimate headers matching `condition`.
    void refuseEstimateUpdatesWhen(const QString &condition)
    {
        // The condition goes into the trigger body as it stands, so it has to be a PSQL expression
        // on NEW columns. The exception and the trigger have fixed names, so call this once per
        // database. The trigger stays until the end of the test; a test lifts the refusal by
        // changing the data so that the condition no longer holds. Inserts and deletes are not
        // affected.
        dm.SQLC_DB.executeImmediate(QStringLiteral("CREATE EXCEPTION E_TEST_REFUSED 'header refused'"));
        dm.SQLC_DB.executeImmediate(QStringLiteral("CREATE TRIGGER TR_TEST_REFUSE FOR T_MITSUMORI BEFORE UPDATE "
                                                   "AS BEGIN IF (%1) THEN EXCEPTION E_TEST_REFUSED; END")
                                        .arg(condition));
    }

    // The parameter is set while the dataset is closed, and the following Open reads the row for
    // the new id. Closing first also lets a test reuse a dataset that still shows another
    // document.
    static void open(ds::ClientDataSet *d, const char *param, const QString &id, fb::Connection &conn)
    {
        d->Close();
        d->Params()[QString::fromLatin1(param)] = id;
        d->Open(conn);
    }
    // Edit and Post change the dataset only as a user would in an editor; the tests then call the
    // matching COMMIT routine to write the change.
    static void setField(ds::ClientDataSet *d, const char *field, const QVariant &v)
    {
        d->Edit();
        d->FieldByName(QString::fromLatin1(field)).SetValue(v);
        d->Post();
    }
    // The stamps differ only in their seconds, so a larger argument is a later time. All of them
    // lie in the past, so a time taken from the server's clock during a save compares as greater.
    static fb::Timestamp stamp(int second)
    {
        return fb::Timestamp::fromParts(2024, 5, 1, 10, 0, second);
    }

};

// ---------------------------------------------------------------- numbers and reservations

TEST_F(DocumentRoutinesTest, NextNumberFollowsTheGreatestNumberAndTheLongestSortingWidth)
{
    // `numbers` are the document numbers already stored and `next` the one expected. An empty
    // `next` means that no number can be given.
    struct Case {
        QStringList numbers;
        QString next;
    };
    // "0001" to "0041": the greatest number is 41, the greatest text "0041" is four characters
    // long, so the next is 42 padded to "0042".
    QStringList first41;
    for (int i = 1; i <= 41; ++i)
        first41 << QString::number(i).rightJustified(4, u'0');
    // The value and the width can come from different rows. With "0012" and "5" the greatest
    // integer is 12, but "5" sorts last as text and has width 1, so the next is "13" and not
    // "0013". Padding never cuts: 9999 + 1 gives "10000" although the width is 4. With no numbers
    // at all it is 0 + 1 at width 0, which is "1".
    const Case cases[] = {
        {first41, "0042"},
        {{"0099"}, "0100"},
        {{"9999"}, "10000"},
        {{"12", "0005"}, "13"},
        {{"0012", "5"}, "13"},
        {{}, "1"},
        {{"0007", "", " ", "　"}, "0008"},  // blank numbers do not count
        {{"0001", "A-1", "0002"}, ""},      // not an integer: no number
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.numbers.join(u',').toStdString());
        // Both tables are emptied in each round, because the numbers of the last case and the two
        // documents reserved at its end would otherwise count towards the greatest number.
        exec(QStringLiteral("DELETE FROM T_MITSUMORI"));
        exec(QStringLiteral("DELETE FROM T_SEIKYU"));
        int n = 0;
        for (const QString &no : c.numbers) {
            ++n;
            exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO) VALUES (:ID, :NO)"),
                 {{"ID", fb::formatId(9000 + n)}, {"NO", no}});
            exec(QStringLiteral("INSERT INTO T_SEIKYU (S_ID, S_NO) VALUES (:ID, :NO)"),
                 {{"ID", fb::formatId(9000 + n)}, {"NO", no}});
        }
        // The numbers are read before anything is reserved. A reservation stores a row with this
        // very number, so a later call would already give the one after it.
        EXPECT_EQ(dm.GET_MAX_M_NO(), c.next);
        EXPECT_EQ(dm.GET_MAX_S_NO(), c.next);

        // The reservations take the same number and mark the row as taken.
        const QString before = QDateTime::currentDateTime().addSecs(-1).toString(Qt::ISODate);
        const QString mId = dm.INSERT_T_MITSUMORI();
        const QString sId = dm.INSERT_T_SEIKYU();
        // NO_ID is what a reservation returns when it fails. It must succeed in every case here,
        // also in the one where no number can be worked out.
        ASSERT_NE(mId, TDM_db_m::NO_ID) << dm.LastErrorText.toStdString();
        ASSERT_NE(sId, TDM_db_m::NO_ID) << dm.LastErrorText.toStdString();
        EXPECT_EQ(mId.size(), 10);
        // For the case with "A-1" the expected number is empty: the document is still reserved,
        // just without a number. toString() gives an empty text for NULL as well, so either form
        // passes.
        EXPECT_EQ(value(QStringLiteral("SELECT M_NO FROM T_MITSUMORI WHERE M_ID = :ID"), {{"ID", mId}}).toString(),
                  c.next);
        EXPECT_EQ(value(QStringLiteral("SELECT S_NO FROM T_SEIKYU WHERE S_ID = :ID"), {{"ID", sId}}).toString(),
                  c.next);
        // Each entry holds the table together with its key column, so that appending "= :ID"
        // completes the WHERE clause. The prefix "T_M" picks the estimate's id; the other entry
        // uses the invoice's.
        for (const char *table : {"T_MITSUMORI WHERE M_ID", "T_SEIKYU WHERE S_ID"}) {
            const QString id = QString::fromLatin1(table).startsWith(u"T_M") ? mId : sId;
            EXPECT_EQ(value(QStringLiteral("SELECT KOJI_NAME FROM %1 = :ID").arg(QLatin1String(table)), {{"ID", id}})
                          .toString(),
                      QStringLiteral("他のクライアントが編集中..."));
            const auto created =
                value(QStringLiteral("SELECT INSERT_DATE FROM %1 = :ID").arg(QLatin1String(table)), {{"ID", id}})
                    .value<fb::Timestamp>();
            // Both sides are ISO texts cut to whole seconds, which sort in time order. `before`
            // was taken one second early, so a stamp from the very second of the reservation
            // passes too.
            EXPECT_GE(created.toDateTime().toString(Qt::ISODate), before);
        }
    }
}

// The next number is read through indexes; on odd numbers it must still be
// what the full scan of every number gives: the greatest cast to INTEGER
// (an error, and so no number, when any cast fails), padded to the length of
// the greatest number in text order.
TEST_F(DocumentRoutinesTest, NextNumberFromTheIndexesEqualsTheFullScan)
{
    // This is the reference the routines are compared with, computed in plain SQL without any
    // shortcut. It makes two queries, one for the greatest integer and one for the greatest text,
    // which supplies the width. Either may throw while fetching, and then the result is empty,
    // meaning no number.
    auto fullScan = [this](const QString &table, const QString &column) -> QString {
        const QString where =
            QStringLiteral(" FROM  %1 WHERE  %2 IS NOT NULL AND  %2 <> '' AND  %2 <> ' ' AND  %2 <> '　'")
                .arg(table, column);
        try {
            // The cast is applied to each row that passes the filter, so one number that doesn't
            // fit makes the whole query fail, even when others are greater or sort later.
            const QVariant n = value(QStringLiteral("SELECT  MAX(CAST(%1 AS INTEGER))").arg(column) + where);
            const QVariant text = value(QStringLiteral("SELECT  MAX(%1)").arg(column) + where);
            // MAX over no rows is NULL, which counts as 0 with width 0, so the result is "1". The
            // addition is made in 64 bits: a stored 2147483647 gives 2147483648 instead of
            // overflowing. For "999" and "1000" the sum is 1001, and the width of "999" is 3, so
            // nothing is padded.
            return QString::number((n.isNull() ? 0 : n.toLongLong()) + 1)
                .rightJustified(text.isNull() ? 0 : text.toString().size(), u'0');
        } catch (const std::exception &) {
            return {};
        }
    };
    // No expected values are written here; each list is judged by what fullScan() finds in the
    // stored rows. A new odd form of number can be added without working out its result by hand.
    const QList<QStringList> cases = {
        {"999", "1000"},                     // the text maximum is not the greatest
        {"0012", " 15"},                     // blanks around a number: cast as before
        {"12 ", "3"},
        {"-3", "2"},
        {"1.5", "0001"},
        {"00000000000000000000042", "5"},    // longer than the index key
        {"7", "99999999999"},                // beyond INTEGER: no number
        {"2147483647", "0001"},
        {"１２", "3"},                       // full-width digits do not cast
        {"　　", "4"},                       // two full-width blanks are not blank
        {"", " ", "　"},
        {"0041", "0009", "", "0040"},
    };
    for (const QStringList &numbers : cases) {
        SCOPED_TRACE(numbers.join(u',').toStdString());
        exec(QStringLiteral("DELETE FROM T_MITSUMORI"));
        exec(QStringLiteral("DELETE FROM T_SEIKYU"));
        int n = 0;
        for (const QString &no : numbers) {
            ++n;
            exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO) VALUES (:ID, :NO)"),
                 {{"ID", fb::formatId(9000 + n)}, {"NO", no}});
            exec(QStringLiteral("INSERT INTO T_SEIKYU (S_ID, S_NO) VALUES (:ID, :NO)"),
                 {{"ID", fb::formatId(9000 + n)}, {"NO", no}});
        }
        // Both tables were loaded with the same list, so the scans of the two must agree as well.
        // The last check confirms that, and with it that the estimate and the invoice routines
        // follow one rule.
        const QString expected = fullScan(QStringLiteral("T_MITSUMORI"), QStringLiteral("M_NO"));
        EXPECT_EQ(dm.GET_MAX_M_NO(), expected);
        EXPECT_EQ(dm.GET_MAX_S_NO(), fullScan(QStringLiteral("T_SEIKYU"), QStringLiteral("S_NO")));
        EXPECT_EQ(fullScan(QStringLiteral("T_SEIKYU"), QStringLiteral("S_NO")), expected);
    }
}

TEST_F(DocumentRoutinesTest, OrderNumbersCountTheOrdersOfTheirEstimate)
{
    koji(kProject1);
    estimate(QStringLiteral("0000000012"), kProject1, true, 0, 0, QStringLiteral("0012"));
    estimate(QStringLiteral("0000000013"), QVariant(), true, 0, 0, QStringLiteral("0013"));

    // The number is the estimate's number, a hyphen and a counter padded to three digits, and the
    // counter alone is kept in M_ID_NO. The project is not passed in: it has to come from the
    // estimate's row.
    const QString first = dm.INSERT_T_TYUMON(QStringLiteral("0000000012"), QStringLiteral("0012"));
    ASSERT_NE(first, TDM_db_m::NO_ID);
    EXPECT_EQ(value(QStringLiteral("SELECT T_NO FROM T_TYUMON WHERE T_ID = :ID"), {{"ID", first}}).toString(),
              QStringLiteral("0012-001"));
    EXPECT_EQ(value(QStringLiteral("SELECT M_ID_NO FROM T_TYUMON WHERE T_ID = :ID"), {{"ID", first}}).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT KOJI_ID FROM T_TYUMON WHERE T_ID = :ID"), {{"ID", first}}).toString(),
              kProject1);
    EXPECT_EQ(value(QStringLiteral("SELECT KOJI_NAME FROM T_TYUMON WHERE T_ID = :ID"), {{"ID", first}}).toString(),
              QStringLiteral("他のクライアントが編集中..."));

    // 998 more orders already exist: the next is the 1000th.
    exec(QStringLiteral("UPDATE T_TYUMON SET M_ID_NO = 999 WHERE T_ID = :ID"), {{"ID", first}});
    // Only one order row exists, so counting rows would give 2. Getting 1000 shows that the
    // counter goes on from the stored M_ID_NO, and that three digits is a least width, not a
    // limit.
    const QString thousandth = dm.INSERT_T_TYUMON(QStringLiteral("0000000012"), QStringLiteral("0012"));
    EXPECT_EQ(value(QStringLiteral("SELECT T_NO FROM T_TYUMON WHERE T_ID = :ID"), {{"ID", thousandth}}).toString(),
              QStringLiteral("0012-1000"));

    // An estimate without a project gives an order without one.
    const QString loose = dm.INSERT_T_TYUMON(QStringLiteral("0000000013"), QStringLiteral("0013"));
    // The counter belongs to one estimate: this one starts at 001 although the other has reached
    // 1000.
    EXPECT_EQ(value(QStringLiteral("SELECT T_NO FROM T_TYUMON WHERE T_ID = :ID"), {{"ID", loose}}).toString(),
              QStringLiteral("0013-001"));
    EXPECT_TRUE(value(QStringLiteral("SELECT KOJI_ID FROM T_TYUMON WHERE T_ID = :ID"), {{"ID", loose}}).isNull());
}

TEST_F(DocumentRoutinesTest, ReservationsAreRefusedWhileATransactionIsOpenAndCancelledOnesLeaveNoRow)
{
    estimate(QStringLiteral("0000000001"), QVariant());
    // The transaction belongs to the caller, and 9 is a number it can recognise again. The
    // routines have to refuse instead of joining it, since committing or rolling back on their own
    // would end work that isn't theirs.
    dm.SQLC_DB.startTransaction(9);
    EXPECT_EQ(dm.INSERT_T_MITSUMORI(), TDM_db_m::NO_ID);
    EXPECT_EQ(dm.INSERT_T_SEIKYU(), TDM_db_m::NO_ID);
    EXPECT_EQ(dm.INSERT_T_TYUMON(QStringLiteral("0000000001"), QStringLiteral("0001")), TDM_db_m::NO_ID);
    EXPECT_FALSE(dm.MITSUMORI_COMMIT({}, {}));
    EXPECT_FALSE(dm.MITSUMORI_DELETE(QStringLiteral("0000000001")));
    EXPECT_FALSE(dm.DATA_LOCK(QStringLiteral("T_MITSUMORI"), QStringLiteral("M_ID"), QStringLiteral("0000000001"),
                              QStringLiteral("ロック")));
    // The transaction is still open under its own number, so none of the refused calls ended it or
    // put another in its place.
    EXPECT_EQ(dm.SQLC_DB.transactionNumber(), 9);
    dm.SQLC_DB.rollback();
    // The one estimate left is the one stored before the transaction began, so no reservation got
    // through and the refused delete removed nothing.
    EXPECT_EQ(rows(QStringLiteral("T_MITSUMORI"), QStringLiteral("1 = 1")), 1);
    EXPECT_EQ(rows(QStringLiteral("T_SEIKYU"), QStringLiteral("1 = 1")), 0);
    EXPECT_EQ(rows(QStringLiteral("T_TYUMON"), QStringLiteral("1 = 1")), 0);

    // A new document cancelled in its editor is deleted again.
    const QString m = dm.INSERT_T_MITSUMORI();
    const QString s = dm.INSERT_T_SEIKYU();
    const QString t = dm.INSERT_T_TYUMON(QStringLiteral("0000000001"), QStringLiteral("0001"));
    EXPECT_TRUE(dm.MITSUMORI_DELETE(m));
    EXPECT_TRUE(dm.SEIKYU_DELETE(s));
    EXPECT_TRUE(dm.TYUMON_DELETE(t));
    // Counted by id, because the estimate the order was reserved under has to stay. The invoice
    // and order tables must be wholly empty.
    EXPECT_EQ(rows(QStringLiteral("T_MITSUMORI"), QStringLiteral("M_ID = :ID"), {{"ID", m}}), 0);
    EXPECT_EQ(rows(QStringLiteral("T_SEIKYU"), QStringLiteral("1 = 1")), 0);
    EXPECT_EQ(rows(QStringLiteral("T_TYUMON"), QStringLiteral("1 = 1")), 0);
}

TEST_F(DocumentRoutinesTest, ProjectCodeLookupsBindTheirText)
{
    koji(kProject1, QStringLiteral("K-001"));
    EXPECT_EQ(dm.GET_KOJI_CD(kProject1), QStringLiteral("K-001"));
    EXPECT_EQ(dm.GET_KOJI_ID(QStringLiteral("K-001")), kProject1);
    // Unknown ids and codes give an empty text, not an error. The same holds for a text with
    // quotes, which is compared as a value and matches no code, and for one too long for the
    // column, which must not raise a database error.
    EXPECT_EQ(dm.GET_KOJI_CD(QStringLiteral("0000009999")), QString());
    EXPECT_EQ(dm.GET_KOJI_ID(QStringLiteral("K-002")), QString());
    EXPECT_EQ(dm.GET_KOJI_ID(QStringLiteral("x' OR '1'='1")), QString());
    EXPECT_EQ(dm.GET_KOJI_ID(QStringLiteral("a code far longer than the column holds")), QString());
}

// ---------------------------------------------------------------- saves

TEST_F(DocumentRoutinesTest, FailedEstimateSaveChangesNothingKeepsTheEditsAndCanBeRetried)
{
    // The header's apply fails after the lines and the cover went through.
    refuseEstimateUpdatesWhen(QStringLiteral("NEW.KOJI_NAME = 'NG'"));

    const QString id = dm.INSERT_T_MITSUMORI();
    // The reserved row gets a known stamp before it is opened, so the test can later tell the
    // stored stamp from the ones posted to the dataset.
    exec(QStringLiteral("UPDATE T_MITSUMORI SET UPDATE_DATE = :T WHERE M_ID = :ID"),
         {{"T", QVariant::fromValue(stamp(0))}, {"ID", id}});
    // The header is opened before the cover, because a new cover row reads its M_ID from the
    // header's current record.
    open(dm.CDS_MITSUMORI, "M_ID", id, dm.SQLC_DB);
    open(dm.CDS_MITSUMORI_Y, "M_ID", id, dm.SQLC_DB);
    open(dm.CDS_MITSUMORI_SUB, "M_ID", id, dm.SQLC_DB);

    for (int i = 1; i <= 3; ++i) {
        dm.CDS_MITSUMORI_SUB->Append();
        dm.CDS_MITSUMORI_SUB->FieldByName(QStringLiteral("M_SUB_ID")).SetAsString(fb::formatId(500 + i));
        dm.CDS_MITSUMORI_SUB->FieldByName(QStringLiteral("M_ID")).SetAsString(id);
        dm.CDS_MITSUMORI_SUB->FieldByName(QStringLiteral("KOMOKU_NAME")).SetAsString(QStringLiteral("項目%1").arg(i));
        dm.CDS_MITSUMORI_SUB->Post();
    }
    dm.CDS_MITSUMORI_Y->Append();
    // A new budget cover takes the estimate's id from the header.
    EXPECT_EQ(dm.CDS_MITSUMORI_Y->FieldByName(QStringLiteral("M_ID")).AsString(), id);
    dm.CDS_MITSUMORI_Y->Post();
    // As the editor does: post the header with a fresh update stamp, then save.
    dm.CDS_MITSUMORI->Edit();
    // This name is the one the trigger refuses. It is only posted to the dataset here, so the
    // refusal comes when the save applies the header.
    dm.CDS_MITSUMORI->FieldByName(QStringLiteral("KOJI_NAME")).SetAsString(QStringLiteral("NG"));
    dm.CDS_MITSUMORI->FieldByName(QStringLiteral("UPDATE_DATE")).SetAsTimestamp(stamp(30));
    dm.CDS_MITSUMORI->Post();

    EXPECT_FALSE(dm.MITSUMORI_COMMIT({}, {}));
    EXPECT_TRUE(dm.LastErrorText.contains(QStringLiteral("header refused"))) << dm.LastErrorText.toStdString();
    // The save has to close its own transaction when it fails. If it stayed open, the retry below
    // would be refused, as the routines refuse to start inside an open transaction.
    EXPECT_FALSE(dm.SQLC_DB.inTransaction());
    // The lines and the cover had been written in the same transaction, so the rollback must take
    // them back together with the header.
    EXPECT_EQ(rows(QStringLiteral("T_MITSUMORI_SUB"), QStringLiteral("M_ID = :ID"), {{"ID", id}}), 0);
    EXPECT_EQ(rows(QStringLiteral("T_MITSUMORI_Y"), QStringLiteral("M_ID = :ID"), {{"ID", id}}), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT KOJI_NAME FROM T_MITSUMORI WHERE M_ID = :ID"), {{"ID", id}}).toString(),
              TDM_db_m::RESERVED_KOJI_NAME);
    // The edits wait for the next try; the stamp is the stored one again.
    EXPECT_EQ(dm.CDS_MITSUMORI_SUB->RecordCount(), 3);
    // The change logs must survive the failed save. Were they merged as if stored, the retry would
    // find nothing to write and the three lines and the cover would be lost without a message.
    EXPECT_GT(dm.CDS_MITSUMORI_SUB->ChangeCount(), 0);
    EXPECT_GT(dm.CDS_MITSUMORI_Y->ChangeCount(), 0);
    EXPECT_EQ(dm.CDS_MITSUMORI->FieldByName(QStringLiteral("KOJI_NAME")).AsString(), QStringLiteral("NG"));
    EXPECT_EQ(dm.CDS_MITSUMORI->FieldByName(QStringLiteral("UPDATE_DATE")).AsTimestamp(), stamp(0));

    // Cause removed, stamped again: the second try saves everything.
    dm.CDS_MITSUMORI->Edit();
    // The trigger is still there; the new name just doesn't match its condition.
    dm.CDS_MITSUMORI->FieldByName(QStringLiteral("KOJI_NAME")).SetAsString(QStringLiteral("本社改修工事"));
    dm.CDS_MITSUMORI->FieldByName(QStringLiteral("UPDATE_DATE")).SetAsTimestamp(stamp(45));
    dm.CDS_MITSUMORI->Post();
    ASSERT_TRUE(dm.MITSUMORI_COMMIT({}, {})) << dm.LastErrorText.toStdString();
    EXPECT_EQ(rows(QStringLiteral("T_MITSUMORI_SUB"), QStringLiteral("M_ID = :ID"), {{"ID", id}}), 3);
    EXPECT_EQ(rows(QStringLiteral("T_MITSUMORI_Y"), QStringLiteral("M_ID = :ID"), {{"ID", id}}), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT KOJI_NAME FROM T_MITSUMORI WHERE M_ID = :ID"), {{"ID", id}}).toString(),
              QStringLiteral("本社改修工事"));
    // The stamp written is the server's; the header holds it for the next save.
    const fb::Timestamp written =
        value(QStringLiteral("SELECT UPDATE_DATE FROM T_MITSUMORI WHERE M_ID = :ID"), {{"ID", id}})
            .value<fb::Timestamp>();
    // The editor's stamp(45) is not what ends up in the table; the save replaces it with a time of
    // its own.
    EXPECT_NE(written, stamp(45));
    EXPECT_EQ(dm.CDS_MITSUMORI_SUB->ChangeCount(), 0);
    EXPECT_EQ(dm.CDS_MITSUMORI_Y->ChangeCount(), 0);
    EXPECT_EQ(dm.CDS_MITSUMORI->ChangeCount(), 0);
    // OldValue is what the dataset takes to be the stored value. If it still held the earlier
    // stamp, the next save from the same editor would start from a version that is no longer in
    // the table.
    EXPECT_EQ(dm.CDS_MITSUMORI->FieldByName(QStringLiteral("UPDATE_DATE")).OldValue().value<fb::Timestamp>(),
              written);
}

TEST_F(DocumentRoutinesTest, FailedRollUpUndoesTheOrderSaveAndItsOwnStamp)
{
    estimate(QStringLiteral("0000000001"), QVariant());
    order(QStringLiteral("0000000031"), QStringLiteral("0000000001"), QVariant(), 100, 10);
    exec(QStringLiteral("UPDATE T_TYUMON SET UPDATE_DATE = :T"), {{"T", QVariant::fromValue(stamp(0))}});
    // The estimate refuses the ordered totals the save writes after the order's stamp.
    exec(QStringLiteral("UPDATE T_MITSUMORI SET M_TITLE = 'NG'"));
    // The title has to be set before the trigger exists. The other way round, this very update
    // would be refused, since NEW.M_TITLE would already be 'NG'. Setting the title to 'OK' further
    // down passes for the same reason.
    refuseEstimateUpdatesWhen(QStringLiteral("NEW.M_TITLE = 'NG'"));

    open(dm.CDS_TYUMON, "T_ID", QStringLiteral("0000000031"), dm.SQLC_DB);
    open(dm.CDS_TYUMON_SUB, "T_ID", QStringLiteral("0000000031"), dm.SQLC_DB);
    // Filled as the editor's bulk copy does: no immediate post, no roll-up.
    dm.ON_TYUMON_READ_FLG = true;
    dm.CDS_TYUMON_SUB->Append();
    // Only the line's own id and the order's id are filled. M_ID is left empty on purpose of the
    // check below, where the saved line must carry the order's estimate.
    dm.CDS_TYUMON_SUB->FieldByName(QStringLiteral("T_SUB_ID")).SetAsString(QStringLiteral("0000000901"));
    dm.CDS_TYUMON_SUB->FieldByName(QStringLiteral("T_ID")).SetAsString(QStringLiteral("0000000031"));
    dm.CDS_TYUMON_SUB->Post();

    EXPECT_FALSE(dm.TYUMON_COMMIT());
    // The save puts its own stamp on the order before it writes the totals. When the totals fail,
    // the stamp must go back in the dataset as well as in the table, or the two would disagree on
    // the next save.
    EXPECT_EQ(dm.CDS_TYUMON->FieldByName(QStringLiteral("UPDATE_DATE")).AsTimestamp(), stamp(0));
    EXPECT_EQ(dm.CDS_TYUMON_SUB->ChangeCount(), 1);
    EXPECT_EQ(rows(QStringLiteral("T_TYUMON_SUB"), QStringLiteral("1 = 1")), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT UPDATE_DATE FROM T_TYUMON")).value<fb::Timestamp>(), stamp(0));

    exec(QStringLiteral("UPDATE T_MITSUMORI SET M_TITLE = 'OK'"));
    ASSERT_TRUE(dm.TYUMON_COMMIT()) << dm.LastErrorText.toStdString();
    // The test never posted a stamp here, unlike in the estimate test, so the new time was set by
    // TYUMON_COMMIT itself. The dataset and the table must hold the same one.
    const fb::Timestamp saved = dm.CDS_TYUMON->FieldByName(QStringLiteral("UPDATE_DATE")).AsTimestamp();
    EXPECT_GT(saved, stamp(0));
    EXPECT_EQ(value(QStringLiteral("SELECT UPDATE_DATE FROM T_TYUMON")).value<fb::Timestamp>(), saved);
    // The order's lines carry its estimate; the estimate's ordered totals follow.
    EXPECT_EQ(value(QStringLiteral("SELECT M_ID FROM T_TYUMON_SUB WHERE T_SUB_ID = '0000000901'")).toString(),
              QStringLiteral("0000000001"));
    // 100 + 10 = 110 comes from the order's header amounts; the appended line has no amount.
    EXPECT_EQ(value(QStringLiteral("SELECT T_KEI_KOMI FROM T_MITSUMORI WHERE M_ID = '0000000001'")).toDouble(), 110.0);
    EXPECT_EQ(dm.CDS_TYUMON_SUB->ChangeCount(), 0);
}

TEST_F(DocumentRoutinesTest, MovingAnEstimateToAnotherProjectMovesItsTotalsAndOrders)
{
    koji(kProject1);
    koji(kProject2);
    const QString moved = QStringLiteral("0000000001"), stays = QStringLiteral("0000000002");
    estimate(moved, kProject1, true, 1000, 800);
    estimate(stays, kProject1, true, 500.5, 300);
    estimate(QStringLiteral("0000000003"), kProject1, false, 7777, 7777);  // not contracted: not counted
    order(QStringLiteral("0000000011"), moved, kProject1, 200, 20);
    order(QStringLiteral("0000000012"), stays, kProject1, 50, 5);
    // The rows were inserted directly, so the project's totals are brought up to date first.
    // Estimates 1 and 2 give 1000 + 500.5 = 1500.5, and the 7777 of the third stays out because it
    // has no contract mark.
    ASSERT_TRUE(dm.RunRoutine(3, [&](fb::Connection &) {
        EXPECT_TRUE(dm.KOJI_MITSUMORI_UPDATE(kProject1));
        EXPECT_TRUE(dm.KOJI_TYUMON_UPDATE(kProject1));
    }));
    EXPECT_EQ(kojiTotal(QStringLiteral("M_KEI_KOMI"), kProject1), 1500.5);

    open(dm.CDS_MITSUMORI, "M_ID", moved, dm.SQLC_DB);
    setField(dm.CDS_MITSUMORI, "KOJI_ID", kProject2);
    // The arguments are the project before the change and the one after it. Both have to be
    // recomputed: with only the new one, project 1 would go on counting the 1000 that left it.
    ASSERT_TRUE(dm.MITSUMORI_COMMIT(kProject1, kProject2)) << dm.LastErrorText.toStdString();
    EXPECT_EQ(kojiTotal(QStringLiteral("M_KEI_KOMI"), kProject1), 500.5);
    EXPECT_EQ(kojiTotal(QStringLiteral("Y_KEI_KOMI"), kProject1), 300.0);
    // The orders follow their estimates: project 1 keeps 50 + 5 = 55, and project 2 receives 200 +
    // 20 = 220.
    EXPECT_EQ(kojiTotal(QStringLiteral("T_KEI_KOMI"), kProject1), 55.0);
    EXPECT_EQ(kojiTotal(QStringLiteral("M_KEI_KOMI"), kProject2), 1000.0);
    EXPECT_EQ(kojiTotal(QStringLiteral("Y_KEI_KOMI"), kProject2), 800.0);
    EXPECT_EQ(kojiTotal(QStringLiteral("T_KEI_KOMI"), kProject2), 220.0);
    EXPECT_EQ(value(QStringLiteral("SELECT KOJI_ID FROM T_TYUMON WHERE T_ID = '0000000011'")).toString(), kProject2);
    EXPECT_EQ(value(QStringLiteral("SELECT KOJI_ID FROM T_TYUMON WHERE T_ID = '0000000012'")).toString(), kProject1);

    // Taken out of every project: its orders lose theirs, project 2 sums no rows.
    setField(dm.CDS_MITSUMORI, "KOJI_ID", QVariant());
    ASSERT_TRUE(dm.MITSUMORI_COMMIT(kProject2, {}));
    EXPECT_TRUE(value(QStringLiteral("SELECT KOJI_ID FROM T_TYUMON WHERE T_ID = '0000000011'")).isNull());
    // Compared as a QVariant because a sum over no rows is NULL in SQL, while the stored total has
    // to be a real 0.
    EXPECT_EQ(value(QStringLiteral("SELECT M_KEI_KOMI FROM T_KOJI WHERE KOJI_ID = :ID"), {{"ID", kProject2}}),
              QVariant(0.0));
    EXPECT_EQ(kojiTotal(QStringLiteral("T_KEI_KOMI"), kProject2), 0.0);

    // Unmarking the contract lowers the project's estimate total.
    open(dm.CDS_MITSUMORI, "M_ID", stays, dm.SQLC_DB);
    setField(dm.CDS_MITSUMORI, "KEIYAKU_FLG", QVariant());
    // The estimate stays in its project, so both arguments name the same one. The only other
    // estimate left in project 1 has no contract mark, which brings the total from 500.5 to 0.
    ASSERT_TRUE(dm.MITSUMORI_COMMIT(kProject1, kProject1));
    EXPECT_EQ(kojiTotal(QStringLiteral("M_KEI_KOMI"), kProject1), 0.0);
}

TEST_F(DocumentRoutinesTest, InvoicePaymentContractAndProjectSavesKeepTheirTotals)
{
    koji(kProject1);
    koji(kProject2);
    invoice(QStringLiteral("0000000021"), kProject1, 3000);
    payment(QStringLiteral("0000000041"), QStringLiteral("0000000021"), kProject1, 1000);
    contract(QStringLiteral("0000000061"), kProject1, 5000);

    // The invoice moves to project 2 and takes its payment along.
    open(dm.CDS_SEIKYU, "S_ID", QStringLiteral("0000000021"), dm.SQLC_DB);
    setField(dm.CDS_SEIKYU, "KOJI_ID", kProject2);
    // The invoice's total and its payment's total move together, although only the invoice was
    // edited. No roll-up was run beforehand, so the amounts in project 2 come from this save.
    ASSERT_TRUE(dm.SEIKYU_COMMIT(kProject1, kProject2)) << dm.LastErrorText.toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT KOJI_ID FROM T_NYUKIN WHERE NYUKIN_ID = '0000000041'")).toString(),
              kProject2);
    EXPECT_EQ(kojiTotal(QStringLiteral("S_KEI_KOMI"), kProject1), 0.0);
    EXPECT_EQ(kojiTotal(QStringLiteral("S_KEI_KOMI"), kProject2), 3000.0);
    EXPECT_EQ(kojiTotal(QStringLiteral("N_KEI_KOMI"), kProject2), 1000.0);

    // A payment changed in its dialog.
    open(dm.CDS_NYUKIN, "NYUKIN_ID", QStringLiteral("0000000041"), dm.SQLC_DB);
    setField(dm.CDS_NYUKIN, "N_KEI_KOMI", 1250.25);
    // The arguments are two projects and then two invoices. Here both pairs name the same one, as
    // only the amount changed, and the project's paid total and the invoice's NYUKIN must both
    // follow it.
    ASSERT_TRUE(dm.NYUKIN_COMMIT(kProject2, kProject2, QStringLiteral("0000000021"), QStringLiteral("0000000021")));
    EXPECT_EQ(kojiTotal(QStringLiteral("N_KEI_KOMI"), kProject2), 1250.25);
    EXPECT_EQ(value(QStringLiteral("SELECT NYUKIN FROM T_SEIKYU WHERE S_ID = '0000000021'")).toDouble(), 1250.25);

    // A contract moved between projects.
    open(dm.CDS_KEIYAKU, "K_ID", QStringLiteral("0000000061"), dm.SQLC_DB);
    setField(dm.CDS_KEIYAKU, "KOJI_ID", kProject2);
    ASSERT_TRUE(dm.KEIYAKU_COMMIT(kProject1, kProject2));
    EXPECT_EQ(kojiTotal(QStringLiteral("K_KEI_KOMI"), kProject1), 0.0);
    EXPECT_EQ(kojiTotal(QStringLiteral("K_KEI_KOMI"), kProject2), 5000.0);

    // The project's own save recomputes all five totals.
    exec(QStringLiteral("UPDATE T_KOJI SET S_KEI_KOMI = 1, N_KEI_KOMI = 1, K_KEI_KOMI = 1, T_KEI_KOMI = 1, "
                        "M_KEI_KOMI = 1 WHERE KOJI_ID = :ID"),
         {{"ID", kProject2}});
    open(dm.CDS_KOJI, "KOJI_ID", kProject2, dm.SQLC_DB);
    setField(dm.CDS_KOJI, "KOJI_NAME", QStringLiteral("新築工事"));
    ASSERT_TRUE(dm.KOJI_COMMIT());
    EXPECT_EQ(kojiTotal(QStringLiteral("S_KEI_KOMI"), kProject2), 3000.0);
    EXPECT_EQ(kojiTotal(QStringLiteral("N_KEI_KOMI"), kProject2), 1250.25);
    EXPECT_EQ(kojiTotal(QStringLiteral("K_KEI_KOMI"), kProject2), 5000.0);
    // Project 2 has no orders and no estimates, so these two must go from the planted 1 to 0
    // instead of being skipped.
    EXPECT_EQ(kojiTotal(QStringLiteral("T_KEI_KOMI"), kProject2), 0.0);
    EXPECT_EQ(kojiTotal(QStringLiteral("M_KEI_KOMI"), kProject2), 0.0);
    EXPECT_EQ(value(QStringLiteral("SELECT KOJI_NAME FROM T_KOJI WHERE KOJI_ID = :ID"), {{"ID", kProject2}}).toString(),
              QStringLiteral("新築工事"));
}

// Every path that adds to a stored total, each value within the range of
// amounts but the total beyond it: the write that would carry the total past
// the range is refused with the range message naming it, and every row and
// every total stays as it stood.
TEST_F(DocumentRoutinesTest, ATotalBeyondTheRangeRefusesTheWriteThatWouldStoreIt)
{
    // Two thirds make 8e14, which still fits and is the starting total of the contracted
    // estimates. Two halves make 1e15 and three thirds 1.2e15, and both are refused.
    const double half = 5e14, third = 4e14;  // two halves or three thirds pass the range
    const QString range = QStringLiteral("金額が扱える範囲を超えています。");
    koji(kProject1);
    estimate(QStringLiteral("0000000001"), kProject1, true, third, 0);
    estimate(QStringLiteral("0000000002"), kProject1, true, third, 0);
    estimate(QStringLiteral("0000000003"), QVariant(), true, third, 0);   // contracted, no project yet
    estimate(QStringLiteral("0000000004"), kProject1, false, third, 0);   // in the project, not contracted
    order(QStringLiteral("0000000011"), QStringLiteral("0000000001"), kProject1, half, 0);
    // The documents with amount 0 are the ones the cases raise to `half`. Beside each of them
    // stands one that already holds `half`, so each single amount fits and only the sum doesn't.
    order(QStringLiteral("0000000012"), QStringLiteral("0000000001"), kProject1, 0, 0);
    invoice(QStringLiteral("0000000021"), kProject1, half);
    invoice(QStringLiteral("0000000022"), kProject1, 0);
    invoice(QStringLiteral("0000000023"), QVariant(), 0);
    payment(QStringLiteral("0000000041"), QStringLiteral("0000000023"), QVariant(), half);
    payment(QStringLiteral("0000000042"), QStringLiteral("0000000023"), QVariant(), 0);
    exec(QStringLiteral("UPDATE T_NYUKIN SET UCHIKIN_FLG = '内金'"));  // two advances on one invoice
    contract(QStringLiteral("0000000061"), kProject1, half);
    contract(QStringLiteral("0000000062"), kProject1, 0);
    // The stored totals must match the rows before the first case. Otherwise a refused save could
    // not be told from one that merely left wrong totals behind.
    ASSERT_TRUE(dm.RunRoutine(5, [&](fb::Connection &) {
        for (bool ok : {dm.KOJI_MITSUMORI_UPDATE(kProject1), dm.KOJI_KEIYAKU_UPDATE(kProject1),
                        dm.KOJI_SEIKYU_UPDATE(kProject1), dm.KOJI_TYUMON_UPDATE(kProject1),
                        dm.MITSUMORI_TYUMON_UPDATE(QStringLiteral("0000000001")),
                        dm.SEIKYU_NYUKIN_UPDATE(QStringLiteral("0000000023"))})
            EXPECT_TRUE(ok) << dm.LastErrorText.toStdString();
    }));
    // Everything a refused write could have changed.
    auto snapshot = [&] {
        // In SQL, joining a NULL with || makes the whole text NULL, which would hide every change
        // in that row, so columns that can be NULL go through COALESCE. The ordered subqueries
        // give LIST a steady order, so equal data gives equal text.
        QStringList out;
        for (const char *sql :
             {"SELECT M_KEI_KOMI || '/' || K_KEI_KOMI || '/' || S_KEI_KOMI || '/' || COALESCE(N_KEI_KOMI, 0) || '/' || "
              "T_KEI_KOMI FROM T_KOJI",
              "SELECT LIST(M_ID || ':' || COALESCE(KOJI_ID, '-') || ':' || COALESCE(KEIYAKU_FLG, '-') || ':' || "
              "COALESCE(T_KEI_KOMI, 0), ' ') FROM (SELECT * FROM T_MITSUMORI ORDER BY M_ID)",
              "SELECT LIST(T_ID || ':' || T_KEI_KOMI, ' ') FROM (SELECT * FROM T_TYUMON ORDER BY T_ID)",
              "SELECT LIST(S_ID || ':' || S_KEI_KOMI || ':' || COALESCE(NYUKIN, 0), ' ') FROM "
              "(SELECT * FROM T_SEIKYU ORDER BY S_ID)",
              "SELECT LIST(NYUKIN_ID || ':' || N_KEI_KOMI, ' ') FROM (SELECT * FROM T_NYUKIN ORDER BY NYUKIN_ID)",
              "SELECT LIST(K_ID || ':' || K_KEI_KOMI, ' ') FROM (SELECT * FROM T_KEIYAKU ORDER BY K_ID)"})
            out << value(QString::fromUtf8(sql)).toString();
        return out;
    };
    EXPECT_EQ(kojiTotal(QStringLiteral("M_KEI_KOMI"), kProject1), 2 * third);

    // `run` does the write and returns what the routine returned. `setup` may be left empty. What
    // a setup stores is not undone afterwards, so later cases build on it and the order of the
    // cases matters. A refused `run` adds nothing to that.
    struct Case {
        const char *path;
        const char *total;  // the total named in the refusal
        std::function<bool()> run;
        std::function<void()> setup = {};  // stored before the write, as another save would
    };
    const Case cases[] = {
        {"a second advance on one invoice", "請求書の入金額",
         [&] {
             // Payment 41 already holds 5e14 on invoice 23, so raising payment 42 to 5e14 would
             // bring the invoice's paid amount to 1e15. No project is involved yet.
             open(dm.CDS_NYUKIN, "NYUKIN_ID", QStringLiteral("0000000042"), dm.SQLC_DB);
             setField(dm.CDS_NYUKIN, "N_KEI_KOMI", half);
             return dm.NYUKIN_COMMIT({}, {}, QStringLiteral("0000000023"), QStringLiteral("0000000023"));
         }},
        {"a second payment, the invoice in the project", "工事の入金額",
         [&] {
             open(dm.CDS_NYUKIN, "NYUKIN_ID", QStringLiteral("0000000042"), dm.SQLC_DB);
             setField(dm.CDS_NYUKIN, "N_KEI_KOMI", half);
             return dm.NYUKIN_COMMIT({}, kProject1, QStringLiteral("0000000023"), QStringLiteral("0000000023"));
         },
         [&] {
             // the invoice moved into the project with its payments, as its
             // save moves them
             exec(QStringLiteral("UPDATE T_SEIKYU SET KOJI_ID = :K WHERE S_ID = '0000000023'"), {{"K", kProject1}});
             // Without a WHERE clause this takes both payments along. The advance mark is cleared
             // too, and the total expected in the refusal is now the project's and not the
             // invoice's.
             exec(QStringLiteral("UPDATE T_NYUKIN SET KOJI_ID = :K, UCHIKIN_FLG = NULL"), {{"K", kProject1}});
             // The project's paid total is set to what payment 41 brings in, so the case starts
             // from a total that agrees with the rows.
             exec(QStringLiteral("UPDATE T_KOJI SET N_KEI_KOMI = :N"), {{"N", half}});
         }},
        {"a second invoice of the project", "工事の請求金額",
         [&] {
             open(dm.CDS_SEIKYU, "S_ID", QStringLiteral("0000000022"), dm.SQLC_DB);
             setField(dm.CDS_SEIKYU, "S_KEI_KOMI", half);
             return dm.SEIKYU_COMMIT(kProject1, kProject1);
         }},
        {"a second contract of the project", "工事の契約書の金額",
         [&] {
             open(dm.CDS_KEIYAKU, "K_ID", QStringLiteral("0000000062"), dm.SQLC_DB);
             setField(dm.CDS_KEIYAKU, "K_KEI_KOMI", half);
             return dm.KEIYAKU_COMMIT(kProject1, kProject1);
         }},
        {"a second order of the estimate", "見積書の注文金額（税抜）",
         [&] {
             // Header and lines are opened together, since TYUMON_COMMIT saves both, although only
             // the header changes here.
             open(dm.CDS_TYUMON, "T_ID", QStringLiteral("0000000012"), dm.SQLC_DB);
             open(dm.CDS_TYUMON_SUB, "T_ID", QStringLiteral("0000000012"), dm.SQLC_DB);
             dm.CDS_TYUMON->Edit();
             // Both amounts are set in one edit, as an order without tax. Both sums of the
             // estimate would then pass the range, and the message must name the one without tax.
             dm.CDS_TYUMON->FieldByName(QStringLiteral("T_KEI")).SetValue(half);
             dm.CDS_TYUMON->FieldByName(QStringLiteral("T_KEI_KOMI")).SetValue(half);
             dm.CDS_TYUMON->Post();
             return dm.TYUMON_COMMIT();
         }},
        {"a third contracted estimate attached from the list", "工事の契約金額",
         [&] { return dm.MITSUMORI_KOJI_ID_UPDATE(QStringLiteral("0000000003"), kProject1); }},
        {"a third estimate of the project marked 契約", "工事の契約金額",
         [&] { return dm.MITSUMORI_KEIYAKU_FLG_UPDATE(QStringLiteral("0000000004")); }},
        {"a third contracted estimate saved with the project", "工事の契約金額",
         [&] {
             // Estimate 3 is still outside every project, because the case that tried to attach it
             // from the list was refused. Moving it in would make 8e14 + 4e14 = 1.2e15.
             open(dm.CDS_MITSUMORI, "M_ID", QStringLiteral("0000000003"), dm.SQLC_DB);
             setField(dm.CDS_MITSUMORI, "KOJI_ID", kProject1);
             return dm.MITSUMORI_COMMIT({}, kProject1);
         }},
        // What is left to bill, the invoice total less its advances, each of
        // which fits.
        {"an advance on a negative invoice", "請求書の差引請求額",
         [&] {
             // What is left to bill would be -5e14 - 5e14 = -1e15, so the range is also checked
             // below zero. The paid amount alone, 5e14, would fit.
             open(dm.CDS_NYUKIN, "NYUKIN_ID", QStringLiteral("0000000042"), dm.SQLC_DB);
             setField(dm.CDS_NYUKIN, "N_KEI_KOMI", half);
             return dm.NYUKIN_COMMIT({}, kProject1, QStringLiteral("0000000023"), QStringLiteral("0000000023"));
         },
         [&] {
             // Both payments become advances of 0, and the paid totals on the invoice and the
             // project are set to 0 to match. The next cases rely on these marks and zeros.
             exec(QStringLiteral("UPDATE T_NYUKIN SET UCHIKIN_FLG = '内金', N_KEI_KOMI = 0"));
             exec(QStringLiteral("UPDATE T_SEIKYU SET S_KEI_KOMI = :K, NYUKIN = 0 WHERE S_ID = '0000000023'"),
                  {{"K", -half}});
             exec(QStringLiteral("UPDATE T_KOJI SET N_KEI_KOMI = 0"));
         }},
        {"a negative advance on a large invoice", "請求書の差引請求額",
         [&] {
             open(dm.CDS_NYUKIN, "NYUKIN_ID", QStringLiteral("0000000042"), dm.SQLC_DB);
             // Taking off a negative advance adds to the bill: 5e14 - (-5e14) = 1e15.
             setField(dm.CDS_NYUKIN, "N_KEI_KOMI", -half);
             return dm.NYUKIN_COMMIT({}, kProject1, QStringLiteral("0000000023"), QStringLiteral("0000000023"));
         },
         [&] { exec(QStringLiteral("UPDATE T_SEIKYU SET S_KEI_KOMI = :K WHERE S_ID = '0000000023'"), {{"K", half}}); }},
        {"the delete of one of two advances that balance", "請求書の差引請求額",
         [&] { return dm.NYUKIN_DELETE(QStringLiteral("0000000041")); },
         [&] {
             // The two advances cancel out, so the paid amount stays 0 and 5e14 is left to bill,
             // which fits. Deleting the positive one leaves -5e14 and would make it 1e15, so even
             // a delete has to be checked.
             exec(QStringLiteral("UPDATE T_NYUKIN SET N_KEI_KOMI = :N WHERE NYUKIN_ID = '0000000041'"), {{"N", half}});
             exec(QStringLiteral("UPDATE T_NYUKIN SET N_KEI_KOMI = :N WHERE NYUKIN_ID = '0000000042'"), {{"N", -half}});
         }},
        {"a large invoice saved beside a negative advance", "請求書の差引請求額",
         [&] {
             open(dm.CDS_SEIKYU, "S_ID", QStringLiteral("0000000023"), dm.SQLC_DB);
             setField(dm.CDS_SEIKYU, "S_KEI_KOMI", half);
             return dm.SEIKYU_COMMIT(kProject1, kProject1);
         },
         [&] {
             // Only the advance of -5e14 counts now. With the invoice at 0, 5e14 is left to bill;
             // saving the invoice at 5e14 would make it 1e15.
             exec(QStringLiteral("UPDATE T_NYUKIN SET N_KEI_KOMI = 0 WHERE NYUKIN_ID = '0000000041'"));
             // All invoices are set to 0, not just this one. Invoice 21 still held 5e14, and
             // together with the new amount the project's invoiced total would pass the range as
             // well, so the message might name that total.
             exec(QStringLiteral("UPDATE T_SEIKYU SET S_KEI_KOMI = 0"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        if (c.setup)
            c.setup();
        // Taken after the setup, so that only what `run` does can make a difference.
        const QStringList stood = snapshot();
        // Emptied so that the message of an earlier case can't pass for this one's.
        dm.LastErrorText.clear();
        EXPECT_FALSE(c.run());
        EXPECT_EQ(dm.LastErrorText.toStdString(), (QString::fromUtf8(c.total) + QStringLiteral("：") + range).toStdString());
        // The commands' failure message says it too, not their general one.
        EXPECT_EQ(dm.FailureText(QStringLiteral("エラーが発生しました。")), dm.LastErrorText);
        EXPECT_EQ(snapshot(), stood);
        // A refused save keeps its edits in the dataset. Closing drops them, so the next case
        // starts from the stored rows.
        for (ds::ClientDataSet *d : {dm.CDS_NYUKIN, dm.CDS_SEIKYU, dm.CDS_KEIYAKU, dm.CDS_TYUMON, dm.CDS_TYUMON_SUB,
                                     dm.CDS_MITSUMORI})
            if (d->Active())
                d->Close();
    }
}

TEST_F(DocumentRoutinesTest, SecondWorkstationSeesTheFirstSaveStamp)
{
    koji(kProject1);
    estimate(QStringLiteral("0000000001"), kProject1);
    // The second workstation has its own module with its own connection and datasets on the same
    // database files, so it sees only what the first one has committed.
    SecondWorkstation second(testdb::embedded(db->data), testdb::embedded(db->zip));
    TDM_db_m &other = second.m;

    open(dm.CDS_MITSUMORI, "M_ID", QStringLiteral("0000000001"), dm.SQLC_DB);
    // Both open the estimate before either saves. The second therefore keeps a header without a
    // stamp, and the checks below depend on its copy being the older one.
    open(other.CDS_MITSUMORI, "M_ID", QStringLiteral("0000000001"), other.SQLC_DB);

    dm.CDS_MITSUMORI->Edit();
    dm.CDS_MITSUMORI->FieldByName(QStringLiteral("KOJI_NAME")).SetAsString(QStringLiteral("一台目"));
    dm.CDS_MITSUMORI->FieldByName(QStringLiteral("UPDATE_DATE")).SetAsTimestamp(stamp(10));
    dm.CDS_MITSUMORI->Post();
    ASSERT_TRUE(dm.MITSUMORI_COMMIT(kProject1, kProject1));

    // The second workstation's save-time check reads the first one's stamp.
    const QVariant stored = value(QStringLiteral("SELECT UPDATE_DATE FROM T_MITSUMORI WHERE M_ID = '0000000001'"), {},
                                  &other.SQLC_DB);
    // The first header holds the stamp that was really written, so the two sides agree. The second
    // dataset isn't refreshed by this: its own UPDATE_DATE is still NULL, and that difference is
    // what shows the other save.
    EXPECT_EQ(stored.value<fb::Timestamp>(), dm.CDS_MITSUMORI->FieldByName(QStringLiteral("UPDATE_DATE")).AsTimestamp());
    EXPECT_TRUE(other.CDS_MITSUMORI->FieldByName(QStringLiteral("UPDATE_DATE")).IsNull());

    // Saving anyway, once the user chose to overwrite that save, writes only
    // what the second one changed.
    other.CDS_MITSUMORI->Edit();
    other.CDS_MITSUMORI->FieldByName(QStringLiteral("M_TITLE")).SetAsString(QStringLiteral("二台目"));
    other.CDS_MITSUMORI->FieldByName(QStringLiteral("UPDATE_DATE")).SetAsTimestamp(stamp(20));
    other.CDS_MITSUMORI->Post();
    // The third argument is the stamp just read from the table, so the save knows which version
    // the user agreed to overwrite and reports no conflict.
    ASSERT_TRUE(other.MITSUMORI_COMMIT(kProject1, kProject1, stored)) << other.LastErrorText.toStdString();
    EXPECT_FALSE(other.SaveConflict);
    // The second dataset still holds the old KOJI_NAME. If the save wrote every column instead of
    // the changed ones, the first workstation's name would be lost here.
    EXPECT_EQ(value(QStringLiteral("SELECT KOJI_NAME FROM T_MITSUMORI WHERE M_ID = '0000000001'")).toString(),
              QStringLiteral("一台目"));
    EXPECT_EQ(value(QStringLiteral("SELECT M_TITLE FROM T_MITSUMORI WHERE M_ID = '0000000001'")).toString(),
              QStringLiteral("二台目"));
    EXPECT_EQ(value(QStringLiteral("SELECT UPDATE_DATE FROM T_MITSUMORI WHERE M_ID = '0000000001'"))
                  .value<fb::Timestamp>(),
              other.CDS_MITSUMORI->FieldByName(QStringLiteral("UPDATE_DATE")).AsTimestamp());
    other.CDS_MITSUMORI->Close();
    other.DisconnectDatabases();
}

// ---------------------------------------------------------------- deletes, checks, lock

TEST_F(DocumentRoutinesTest, DeletesUpdateTheTotalsTheyFed)
{
    koji(kProject1);
    estimate(QStringLiteral("0000000001"), kProject1, true, 900, 600);
    estimateLine(QStringLiteral("0000000201"), QStringLiteral("0000000001"));
    cover(QStringLiteral("0000000001"));
    // 110 from this order and 44 from the next make the 154 checked below. Most kinds of document
    // come in twos so that a delete has to leave a remainder and not simply a zero.
    order(QStringLiteral("0000000011"), QStringLiteral("0000000001"), kProject1, 100, 10);
    order(QStringLiteral("0000000012"), QStringLiteral("0000000001"), kProject1, 40, 4);
    orderLine(QStringLiteral("0000000301"), QStringLiteral("0000000011"));
    invoice(QStringLiteral("0000000021"), kProject1, 2000);
    invoice(QStringLiteral("0000000022"), kProject1, 800);
    invoiceLine(QStringLiteral("0000000401"), QStringLiteral("0000000022"));
    payment(QStringLiteral("0000000041"), QStringLiteral("0000000021"), kProject1, 700);
    payment(QStringLiteral("0000000042"), QStringLiteral("0000000022"), kProject1, 300);
    contract(QStringLiteral("0000000061"), kProject1, 5000);
    contract(QStringLiteral("0000000062"), kProject1, 1000);
    ASSERT_TRUE(dm.RunRoutine(5, [&](fb::Connection &) {
        for (bool ok : {dm.KOJI_MITSUMORI_UPDATE(kProject1), dm.KOJI_KEIYAKU_UPDATE(kProject1),
                        dm.KOJI_SEIKYU_UPDATE(kProject1), dm.KOJI_NYUKIN_UPDATE(kProject1),
                        dm.KOJI_TYUMON_UPDATE(kProject1), dm.MITSUMORI_TYUMON_UPDATE(QStringLiteral("0000000001")),
                        dm.SEIKYU_NYUKIN_UPDATE(QStringLiteral("0000000021"))})
            EXPECT_TRUE(ok);
    }));
    EXPECT_EQ(kojiTotal(QStringLiteral("T_KEI_KOMI"), kProject1), 154.0);

    // The only payment of an invoice.
    ASSERT_TRUE(dm.NYUKIN_DELETE(QStringLiteral("0000000041")));
    // With the invoice's last payment gone the sum has no rows, yet the stored amount must be 0
    // and not NULL.
    EXPECT_EQ(value(QStringLiteral("SELECT NYUKIN FROM T_SEIKYU WHERE S_ID = '0000000021'")), QVariant(0.0));
    EXPECT_EQ(kojiTotal(QStringLiteral("N_KEI_KOMI"), kProject1), 300.0);

    // An order: its lines go, the estimate's and the project's ordered totals fall.
    ASSERT_TRUE(dm.TYUMON_DELETE(QStringLiteral("0000000011")));
    EXPECT_EQ(rows(QStringLiteral("T_TYUMON_SUB"), QStringLiteral("T_ID = '0000000011'")), 0);
    // Order 12 is the one left: 40 without tax, 4 tax, 44 together. All three stored sums of the
    // estimate have to fall, not only the one with tax.
    EXPECT_EQ(value(QStringLiteral("SELECT T_KEI_KOMI FROM T_MITSUMORI WHERE M_ID = '0000000001'")).toDouble(), 44.0);
    EXPECT_EQ(value(QStringLiteral("SELECT T_KEI FROM T_MITSUMORI WHERE M_ID = '0000000001'")).toDouble(), 40.0);
    EXPECT_EQ(value(QStringLiteral("SELECT T_TAX FROM T_MITSUMORI WHERE M_ID = '0000000001'")).toDouble(), 4.0);
    EXPECT_EQ(kojiTotal(QStringLiteral("T_KEI_KOMI"), kProject1), 44.0);

    // A contract.
    ASSERT_TRUE(dm.KEIYAKU_DELETE(QStringLiteral("0000000062")));
    EXPECT_EQ(kojiTotal(QStringLiteral("K_KEI_KOMI"), kProject1), 5000.0);

    // An invoice with a payment is refused by the check; one without may go.
    EXPECT_FALSE(dm.SEIKYU_DELETE_CHECK(QStringLiteral("0000000022")));
    // This invoice passes only because its payment was deleted further up, so the order of these
    // steps matters. Invoice 22 still has its payment of 300.
    EXPECT_TRUE(dm.SEIKYU_DELETE_CHECK(QStringLiteral("0000000021")));
    ASSERT_TRUE(dm.SEIKYU_DELETE(QStringLiteral("0000000021")));
    EXPECT_EQ(kojiTotal(QStringLiteral("S_KEI_KOMI"), kProject1), 800.0);

    // An estimate with its lines and budget cover; its remaining order stays.
    ASSERT_TRUE(dm.MITSUMORI_DELETE(QStringLiteral("0000000001")));
    EXPECT_EQ(rows(QStringLiteral("T_MITSUMORI_SUB"), QStringLiteral("M_ID = '0000000001'")), 0);
    EXPECT_EQ(rows(QStringLiteral("T_MITSUMORI_Y"), QStringLiteral("M_ID = '0000000001'")), 0);
    // Order 12 keeps the id of the estimate that no longer exists. Deleting an estimate takes its
    // lines and cover along, but not its orders.
    EXPECT_EQ(rows(QStringLiteral("T_TYUMON"), QStringLiteral("M_ID = '0000000001'")), 1);
    EXPECT_EQ(kojiTotal(QStringLiteral("M_KEI_KOMI"), kProject1), 0.0);
}

TEST_F(DocumentRoutinesTest, ProjectDeleteLeavesNothingOfTheProjectBehind)
{
    koji(kProject1);
    koji(kProject2);
    // The same set of documents for both projects; only project 1 is deleted.
    for (int p = 0; p < 2; ++p) {
        const QString k = p ? kProject2 : kProject1;
        // Project 1 gets the ids 1, 11, 21 and so on, project 2 the same plus 1000, for instance
        // 1001 and 1011. The offset tells afterwards whose rows are left.
        auto id = [p](int n) { return fb::formatId(p * 1000 + n); };
        estimate(id(1), k);
        estimateLine(id(201), id(1));
        cover(id(1));
        order(id(11), id(1), k, 10, 1);
        orderLine(id(301), id(11));
        invoice(id(21), k, 10);
        invoiceLine(id(401), id(21));
        payment(id(41), id(21), k, 5);
        contract(id(61), k, 10);
    }
    const QStringList tables = {"T_KOJI", "T_MITSUMORI", "T_MITSUMORI_SUB", "T_MITSUMORI_Y", "T_TYUMON",
                                "T_TYUMON_SUB", "T_SEIKYU", "T_SEIKYU_SUB", "T_NYUKIN", "T_KEIYAKU"};
    // Two rows in each table, one per project, are the base for the count of one after the delete.
    for (const QString &t : tables)
        ASSERT_EQ(rows(t, QStringLiteral("1 = 1")), 2) << t.toStdString();

    // An empty id is refused outright instead of being taken as a project that has no rows.
    EXPECT_FALSE(dm.KOJI_DELETE(QString()));
    ASSERT_TRUE(dm.KOJI_DELETE(kProject1)) << dm.LastErrorText.toStdString();
    // The lines and the cover are written without a project id; they hold only their document's.
    // The delete has to find them through the document, and a table it passed over would still
    // count 2.
    for (const QString &t : tables)
        EXPECT_EQ(rows(t, QStringLiteral("1 = 1")), 1) << t.toStdString();
    // A count of one doesn't say whose row it is. These two ids belong to project 2, so the right
    // rows were kept.
    EXPECT_EQ(rows(QStringLiteral("T_MITSUMORI_Y"), QStringLiteral("M_ID = :ID"), {{"ID", fb::formatId(1001)}}), 1);
    EXPECT_EQ(rows(QStringLiteral("T_TYUMON_SUB"), QStringLiteral("T_ID = :ID"), {{"ID", fb::formatId(1011)}}), 1);
}

TEST_F(DocumentRoutinesTest, ProjectDeleteCheckRefusesLockedDocumentsWhenTheSettingsSaySo)
{
    // The check takes its settings from this lookup dataset, so it has to be open before the first
    // call.
    lookup.CDS_T_LOCK->Open(dm.SQLC_DB);  // lock feature on, deleting locked documents forbidden
    koji(kProject1);
    estimate(QStringLiteral("0000000001"), kProject1);
    invoice(QStringLiteral("0000000021"), kProject1, 0);
    order(QStringLiteral("0000000011"), QStringLiteral("0000000001"), kProject1, 0, 0);
    struct Case {
        const char *table, *key, *id, *message;
    };
    // The first case locks nothing and expects no refusal; its null pointers stand for no table
    // and no message. The locks are not taken off between cases, so the last one runs with all
    // three kinds locked.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr},
        {"T_TYUMON", "T_ID", "0000000011", "ロックされている注文書があるので削除できません。"},
        {"T_SEIKYU", "S_ID", "0000000021", "ロックされている請求書があるので削除できません。"},
        {"T_MITSUMORI", "M_ID", "0000000001", "ロックされている見積書があるので削除できません。"},
    };
    // Each case locks one more kind; the estimate's message comes first, then the invoice's.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table ? c.table : "none");
        if (c.table) {
            ASSERT_TRUE(dm.DATA_LOCK(QString::fromLatin1(c.table), QString::fromLatin1(c.key),
                                     QString::fromLatin1(c.id), QStringLiteral("ロック")));
        }
        shown.clear();
        // The second argument decides whether the user is told. With false the answer is the same
        // but nothing is shown; with true exactly one message appears, even when several kinds are
        // locked.
        EXPECT_EQ(dm.KOJI_DELETE_CHECK(kProject1, false), c.table == nullptr);
        EXPECT_TRUE(shown.isEmpty());
        EXPECT_EQ(dm.KOJI_DELETE_CHECK(kProject1, true), c.table == nullptr);
        EXPECT_EQ(shown, c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
    }
    // Another project is not concerned; with deleting allowed nothing is refused.
    EXPECT_TRUE(dm.KOJI_DELETE_CHECK(kProject2, true));
    exec(QStringLiteral("UPDATE T_LOCK SET DELETE_FLG = 0"));
    // The table was changed behind the dataset's back, so it must be read again. The three
    // documents are still locked, so the check passing below is due to the setting alone.
    lookup.CDS_T_LOCK->Refresh();
    shown.clear();
    EXPECT_TRUE(dm.KOJI_DELETE_CHECK(kProject1, true));
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(DocumentRoutinesTest, DataLockTakesOnlyDocumentTablesAndBindsTheId)
{
    koji(kProject1);
    estimate(QStringLiteral("0000000001"), kProject1);
    estimate(QStringLiteral("0000000002"), kProject1);
    invoice(QStringLiteral("0000000021"), kProject1, 0);
    order(QStringLiteral("0000000011"), QStringLiteral("0000000001"), kProject1, 0, 0);
    payment(QStringLiteral("0000000041"), QStringLiteral("0000000021"), kProject1, 0);
    struct Target {
        const char *table, *key, *id;
    };
    // These five pairs of table and key column are accepted. The loop locks and unlocks each one,
    // so no lock is left when the counts at the end are made.
    for (const Target &t : {Target{"T_MITSUMORI", "M_ID", "0000000001"}, Target{"T_SEIKYU", "S_ID", "0000000021"},
                            Target{"T_TYUMON", "T_ID", "0000000011"}, Target{"T_KOJI", "KOJI_ID", "0000000101"},
                            Target{"T_NYUKIN", "NYUKIN_ID", "0000000041"}}) {
        SCOPED_TRACE(t.table);
        const QString table = QString::fromLatin1(t.table), key = QString::fromLatin1(t.key),
                      id = QString::fromLatin1(t.id);
        const QString read = QStringLiteral("SELECT LOCK_FLG FROM %1 WHERE %2 = :ID").arg(table, key);
        ASSERT_TRUE(dm.DATA_LOCK(table, key, id, QStringLiteral("ロック")));
        EXPECT_EQ(value(read, {{"ID", id}}).toString(), QStringLiteral("ロック"));
        // An empty text takes the lock off by storing NULL, so "not locked" has a single form and
        // can be tested with IS NOT NULL.
        ASSERT_TRUE(dm.DATA_LOCK(table, key, id, QString()));
        EXPECT_TRUE(value(read, {{"ID", id}}).isNull());
    }
    // Any other table or column is refused; an id is only ever a value.
    for (const auto &[table, col] : std::initializer_list<std::pair<const char *, const char *>>{
             {"T_SYAIN", "SYAIN_ID"},
             {"T_MITSUMORI", "KOJI_ID"},
             {"T_MITSUMORI SET KOJI_NAME = 'x' --", "M_ID"},
             {"T_MITSUMORI", "M_ID = M_ID OR 1"}})
        EXPECT_FALSE(dm.DATA_LOCK(QString::fromLatin1(table), QString::fromLatin1(col), QStringLiteral("0000000001"),
                                  QStringLiteral("ロック")))
            << table << " " << col;
    // The result is true although no row has this id: true means that the statement ran, not that
    // a document was locked. The quoted text is compared as a whole with M_ID and matches nothing.
    EXPECT_TRUE(dm.DATA_LOCK(QStringLiteral("T_MITSUMORI"), QStringLiteral("M_ID"), QStringLiteral("x' OR '1'='1"),
                             QStringLiteral("ロック")));
    EXPECT_TRUE(dm.DATA_LOCK(QStringLiteral("T_MITSUMORI"), QStringLiteral("M_ID"), QStringLiteral("0000009999"),
                             QStringLiteral("ロック")));
    // Had the id been read as part of the SQL, both estimates would be locked now.
    EXPECT_EQ(rows(QStringLiteral("T_MITSUMORI"), QStringLiteral("LOCK_FLG IS NOT NULL")), 0);
    EXPECT_EQ(rows(QStringLiteral("T_MITSUMORI"), QStringLiteral("KOJI_NAME = 'x'")), 0);
}

}  // namespace
