// The data module's handlers on real datasets: text cut, normalisation before
// post, typed dates and the postal-code lookup.
#include "platform/dataset/dataset.h"
#include "tests/data/dm_fixture.h"

namespace {

// Runs the data module's text, postal-code and normalising handlers on a hand-built customer
// dataset, and its date handler on a dataset held in memory. SetUp connects the databases, wires
// the handlers to the fields, inserts one customer and one postal code and then opens the dataset,
// so the fixture's tests start on customer 0000000001. SetText sends text through the typing
// handlers, while SetAsString stores it directly. The checks then read the field values, the
// change counts and the message boxes recorded in `shown`.
class FieldHandlersTest : public DmFixture {
protected:
    void SetUp() override
    {
        // Comes first because columnWidth() below already queries the connected database.
        connect();

        // A customer record as the master editor reads it.
        cds.CommandText = QStringLiteral("SELECT * FROM T_CUSTMOR WHERE CUST_ID = :CUST_ID");
        cds.Params()[QStringLiteral("CUST_ID")] = QStringLiteral("0000000001");
        cds.TableName = QStringLiteral("T_CUSTMOR");
        // A field's size is four bytes per character, so a column of 8 characters gives a size of
        // 32; the width test divides by 4 to get back to characters.
        for (const char *name : {"CUST_ID", "CUST_NAME", "YUBIN", "ADDRESS1", "ADDRESS2", "ADDRESS3", "ADDRESS4"}) {
            ds::Field &f = cds.AddDataField(QString::fromLatin1(name), ds::FieldType::WideString,
                                            4 * columnWidth(QString::fromLatin1(name)));
            f.OnSetText = [this](ds::Field &field, const QString &text) { dm.STR_SIZE_CHK(field, text); };
        }
        cds.FieldByName(QStringLiteral("CUST_ID")).Flags.inKey = true;
        cds.FieldByName(QStringLiteral("YUBIN")).OnChange = [this](ds::Field &f) { dm.ZIP_SERCH(f); };
        cds.BeforePost = [this](ds::ClientDataSet &d) { dm.SEIKIKA(d); };
        // Both rows have to exist before Open, which loads the customer into the dataset.
        dm.SQLC_DB.execute(QStringLiteral(
            "INSERT INTO T_CUSTMOR (CUST_ID, CUST_CD, CUST_NAME, ADDRESS1) VALUES ('0000000001', '1', 'テスト', '旧住所')"));
        dm.SQLC_ZIP.execute(QStringLiteral("INSERT INTO T_ZIP (ZIPCODE, TODOUHUKEN, SIKUTYOUSON, TYOUIKI) "
                                           "VALUES ('530-0001', '大阪府', '大阪市北区', '梅田')"));
        cds.Open(dm.SQLC_DB);
    }
    // Reads the declared width in characters, not bytes, from the Firebird system tables, so the
    // tests follow the schema instead of a fixed number. The column must exist in T_CUSTMOR, as
    // the fetched row is used without a check.
    int columnWidth(const QString &column)
    {
        fb::Statement s(dm.SQLC_DB, QStringLiteral(
            "SELECT F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F "
            "ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME = 'T_CUSTMOR' "
            "AND RF.RDB$FIELD_NAME = :C"));
        s.set(QStringLiteral("C"), column);
        s.open();
        s.fetch();
        return s.asInt(0);
    }
    ds::ClientDataSet cds;
};

TEST_F(FieldHandlersTest, TypedTextIsCutToTheColumnWidth)
{
    ds::Field &yubin = cds.FieldByName(QStringLiteral("YUBIN"));
    const int width = yubin.Size() / 4;
    // This character lies outside the basic plane: one character, but two UTF-16 units in a
    // QString.
    const QString pair = QString::fromUtf16(u"\U00020BB7");
    cds.Edit();
    yubin.SetText(QString(width, u'1'));
    EXPECT_EQ(yubin.AsString(), QString(width, u'1'));
    yubin.SetText(QString(width + 1, u'2'));
    EXPECT_EQ(yubin.AsString(), QString(width, u'2'));
    // With the pair this makes `width` characters in width + 1 units before the "x". A cut by
    // units would split the pair; a cut by characters drops just the "x".
    yubin.SetText(QString(width - 1, u'3') + pair + QStringLiteral("x"));
    EXPECT_EQ(yubin.AsString(), QString(width - 1, u'3') + pair);  // the pair counts as one
    cds.Cancel();
}

TEST_F(FieldHandlersTest, PostNormalisesOnlyDecomposedTexts)
{
    int nameChanges = 0, addressChanges = 0;
    cds.FieldByName(QStringLiteral("CUST_NAME")).OnChange = [&](ds::Field &) { ++nameChanges; };
    cds.FieldByName(QStringLiteral("ADDRESS4")).OnChange = [&](ds::Field &) { ++addressChanges; };
    cds.Edit();
    // Two code points, the base letter and a combining voice mark, which compose to the single
    // U+30AC.
    cds.FieldByName(QStringLiteral("CUST_NAME")).SetAsString(QString::fromUtf16(u"\u30AB\u3099\u30B9"));  // ガス decomposed
    cds.FieldByName(QStringLiteral("ADDRESS4")).SetAsString(QStringLiteral("１－２－３"));
    // Resets the counts after the assignments above, so what remains is the changes made during
    // Post.
    nameChanges = addressChanges = 0;
    cds.Post();
    EXPECT_EQ(cds.FieldByName(QStringLiteral("CUST_NAME")).AsString(), QString::fromUtf16(u"\u30AC\u30B9"));
    EXPECT_EQ(nameChanges, 1);     // rewritten once
    EXPECT_EQ(addressChanges, 0);  // already composed: left alone
    EXPECT_EQ(cds.FieldByName(QStringLiteral("ADDRESS4")).AsString(), QStringLiteral("１－２－３"));  // no width folding
}

TEST_F(FieldHandlersTest, KnownPostalCodeOverwritesTheAddress)
{
    cds.Edit();
    cds.FieldByName(QStringLiteral("ADDRESS4")).SetAsString(QStringLiteral("1-1"));
    // None of these texts equals the stored code 530-0001: one lacks the hyphen, the others carry
    // quotes. The old address has to stay.
    for (const char *typed : {"5300001", "530-0001' OR ''='", "'"}) {
        cds.FieldByName(QStringLiteral("YUBIN")).SetText(QString::fromUtf8(typed));
        EXPECT_EQ(cds.FieldByName(QStringLiteral("ADDRESS1")).AsString(), QStringLiteral("旧住所")) << typed;
    }
    cds.FieldByName(QStringLiteral("YUBIN")).SetText(QStringLiteral("530-0001"));
    EXPECT_EQ(cds.FieldByName(QStringLiteral("ADDRESS1")).AsString(), QStringLiteral("大阪府"));
    EXPECT_EQ(cds.FieldByName(QStringLiteral("ADDRESS2")).AsString(), QStringLiteral("大阪市北区"));
    EXPECT_EQ(cds.FieldByName(QStringLiteral("ADDRESS3")).AsString(), QStringLiteral("梅田"));
    EXPECT_EQ(cds.FieldByName(QStringLiteral("ADDRESS4")).AsString(), QStringLiteral("1-1"));  // untouched
    cds.Post();
    EXPECT_TRUE(shown.isEmpty());
}

TEST(DateHandler, StoresDatesAndRefusesWrongOnes)
{
    // Never connected: the date handler is exercised without a database.
    TDM_db_m dm;
    QStringList shown;
    MessageBox::setAnswerer([&](const MessageBox::Request &r) {
        shown << r.text;
        return MessageBox::Result::Ok;
    });
    ds::ClientDataSet cds;
    ds::Field &date = cds.AddDataField(QStringLiteral("M_DATE"), ds::FieldType::Timestamp);
    date.OnSetText = [&](ds::Field &f, const QString &text) { dm.CHK_STRTODATE(f, text); };
    cds.CreateDataSet();
    cds.Append();

    date.SetText(QStringLiteral("2026/12/13 17:45:10"));
    EXPECT_EQ(date.AsTimestamp(), fb::Timestamp::fromParts(2026, 12, 13));  // time of day dropped
    EXPECT_TRUE(shown.isEmpty());

    // The first text has the form of a date but names a day that does not exist; the second is no
    // date at all.
    for (const char *bad : {"2026/02/30", "abc"}) {
        EXPECT_THROW(date.SetText(QString::fromUtf8(bad)), ds::EAbort) << bad;
        EXPECT_EQ(date.AsTimestamp(), fb::Timestamp::fromParts(2026, 12, 13)) << bad;  // keeps its value
    }
    // One message for each refused text.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], QStringLiteral("入力した値は日付として正しくありません。"));

    // Empty text is accepted and clears the date instead of being refused.
    date.SetText(QString());
    EXPECT_TRUE(date.IsNull());
    // The answerer refers to the local `shown`, so it is removed before that list goes out of
    // scope.
    MessageBox::setAnswerer({});
}

}  // namespace
