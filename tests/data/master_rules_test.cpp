// The master datasets: ids of new records, material prices and rates, id
// fields shown and typed as codes, and the list display fields.
#include "data/modules/pick_lists.h"
#include "platform/dataset/dataset.h"
#include "tests/data/dm_fixture.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Checks the master datasets: ids and defaults of new records, prices and rates derived from each
// other, and id fields that are shown and typed as codes. SetUp commits a few masters with known
// codes and then opens the lookup datasets, so typed codes can be resolved to the ids inserted
// there. Most tests get a new record from appendTo() and read what the handlers did to it.
// Customer and affiliation codes go through the global PickLists, for which scripted lists stand
// in; TearDown resets that pointer. The last test covers the address and template marks of the
// list datasets.
Money M(double v) { return Money::fromDouble(v); }

class MasterRulesTest : public ModulesFixture {
protected:
    void SetUp() override
    {
        // Has to run first: it connects the databases and builds the datasets used below.
        ModulesFixture::SetUp();
        dm.SQLC_DB.startTransaction();
        dm.SQLC_DB.execute(QStringLiteral("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD) VALUES ('0000000011', 'S01')"));
        // The codes C01 and C012 share a prefix on purpose, so a prefix search for "C01" finds
        // both and the exact one has to be told apart.
        dm.SQLC_DB.execute(QStringLiteral("INSERT INTO T_CUSTMOR (CUST_ID, CUST_CD) VALUES ('0000000021', 'C01')"));
        dm.SQLC_DB.execute(QStringLiteral("INSERT INTO T_CUSTMOR (CUST_ID, CUST_CD) VALUES ('0000000022', 'C012')"));
        dm.SQLC_DB.execute(
            QStringLiteral("INSERT INTO T_HATTYUSAKI (HATTYUSAKI_ID, HATTYUSAKI_CD) VALUES ('0000000031', 'H01')"));
        dm.SQLC_DB.execute(
            QStringLiteral("INSERT INTO T_H_SYOZOKU (SYOZOKU_ID, SYOZOKU_CD) VALUES ('0000000041', 'K01')"));
        dm.SQLC_DB.commit();
        // Opened after the commit, so the loaded rows include the masters inserted above.
        for (ds::ClientDataSet *d : {lookup.CDS_T_SYAIN, lookup.CDS_T_CUSTMOR, lookup.CDS_T_FORMAT,
                                     lookup.CDS_T_HATTYUSAKI, lookup.CDS_T_H_SYOZOKU, lookup.CDS_T_KAISYA_T})
            d->Open(dm.SQLC_DB);
    }
    void TearDown() override
    {
        // The pointer may still name a list object local to the test that just ended, so it is
        // reset here even when an assertion stopped that test early.
        PickLists = nullptr;
        ModulesFixture::TearDown();
    }
    // Opens `d` empty (no row has the key "none") and appends a record.
    ds::ClientDataSet &appendTo(ds::ClientDataSet *d, const char *key)
    {
        // The dataset is opened without being closed first, so a test calls this once for each
        // dataset.
        d->Params().insert(QString::fromLatin1(key), QStringLiteral("none"));
        d->Open(dm.SQLC_DB);
        d->Append();
        return *d;
    }
    static ds::Field &f(ds::ClientDataSet &d, const char *name) { return d.FieldByName(QString::fromLatin1(name)); }
};

// Accepts a ten-character id with a number above zero; toLongLong gives 0 for text that is not a
// number, which therefore fails.
bool isId(const QString &s)
{
    return s.size() == 10 && s != u"0000000000" && s.toLongLong() > 0;
}

TEST_F(MasterRulesTest, MaterialPricesAndRatesKeepFourDecimals)
{
    ds::ClientDataSet &b = appendTo(dm.CDS_BUZAI, "BUZAI_ID");
    EXPECT_TRUE(isId(f(b, "BUZAI_ID").AsString()));
    // All cases work against this list price of 10,000, so a rate of 85 stands for a price of
    // 8,500.
    f(b, "TEIKA").SetAsMoney(M(10000));
    // One row sets the `typed` field and expects `derived` to follow, in both directions: rate to
    // price as TEIKA × rate ÷ 100, price to rate as price ÷ TEIKA × 100. The rate 66.66666 is
    // first held as 66.6667, so the price is 6666.67 and not 6666.666.
    struct Case {
        const char *typed, *derived;
        double value, expected;
    } cases[] = {
        {"NEBIKI_RITSU", "M_TANKA", 85, 8500},
        {"M_TANKA", "NEBIKI_RITSU", 8333, 83.33},
        {"NEBIKI_RITSU", "M_TANKA", 33.3333, 3333.33},
        {"SHIKIRI_RITSU", "Y_TANKA", 66.66666, 6666.67},  // the rate itself keeps four decimals
        {"Y_TANKA", "SHIKIRI_RITSU", 7000, 70},
        {"Y_TANKA", "SHIKIRI_RITSU", 1, 0.01},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // The cases share one record, so each of them also shows that values left by the former
        // case do not disturb it.
        f(b, c.typed).SetAsMoney(M(c.value));
        EXPECT_EQ(f(b, c.derived).AsMoney(), M(c.expected));
    }
    // Price and rate each cause the other to be written; both flags have to be down again once a
    // change has run through.
    EXPECT_FALSE(dm.TANKA_CHANGE_FLG);
    EXPECT_FALSE(dm.RITSU_CHANGE_FLG);

    // A new list price keeps the prices and derives both rates anew.
    f(b, "M_TANKA").SetAsMoney(M(8500));
    f(b, "Y_TANKA").SetAsMoney(M(6000));
    f(b, "TEIKA").SetAsMoney(M(12000));
    EXPECT_EQ(f(b, "M_TANKA").AsMoney(), M(8500));
    // 8,500 ÷ 12,000 is 70.8333 percent to four decimals, and 6,000 ÷ 12,000 is exactly 50.
    EXPECT_EQ(f(b, "NEBIKI_RITSU").AsMoney(), M(70.8333));
    EXPECT_EQ(f(b, "SHIKIRI_RITSU").AsMoney(), M(50));
    // Without a list price the rates are cleared and the prices stay.
    f(b, "TEIKA").Clear();
    // Without a list price there is nothing to divide by, so the rates become NULL rather than 0
    // or an old value.
    EXPECT_TRUE(f(b, "NEBIKI_RITSU").IsNull());
    EXPECT_TRUE(f(b, "SHIKIRI_RITSU").IsNull());
    EXPECT_EQ(f(b, "M_TANKA").AsMoney(), M(8500));
    EXPECT_EQ(f(b, "Y_TANKA").AsMoney(), M(6000));
    // A rate typed without a list price clears its price.
    f(b, "NEBIKI_RITSU").SetAsMoney(M(50));
    // The price of 8,500 kept until now is dropped, since 50 percent of no list price is not an
    // amount.
    EXPECT_TRUE(f(b, "M_TANKA").IsNull());
}

TEST_F(MasterRulesTest, MaterialProfitRate)
{
    ds::ClientDataSet &b = appendTo(dm.CDS_BUZAI, "BUZAI_ID");
    // The rate is (M_TANKA - Y_TANKA) ÷ M_TANKA × 100: 1000 and 700 give 30, and a cost above the
    // price gives a negative rate, as 1000 and 1500 give -50. A missing cost or a cost of 0 counts
    // as full profit, 100. With no selling price, or one of 0, the rate is empty. An absent
    // optional stands for NULL.
    struct Case {
        std::optional<double> m, y, rieki;
    } cases[] = {
        {1000, std::nullopt, 100},
        {1000, 0, 100},
        {1000, 700, 30},
        {3000, 1000, 66.6667},
        {1000, 1500, -50},
        {std::nullopt, 700, std::nullopt},
        {0, 700, std::nullopt},
    };
    for (const Case &c : cases) {
        // Shows -1 in the trace for a case without a selling price.
        SCOPED_TRACE(c.m.value_or(-1));
        c.m ? f(b, "M_TANKA").SetAsMoney(M(*c.m)) : f(b, "M_TANKA").Clear();
        c.y ? f(b, "Y_TANKA").SetAsMoney(M(*c.y)) : f(b, "Y_TANKA").Clear();
        // The profit rate is read after posting; the Edit at the end of the loop makes the row
        // writable for the next case.
        b.Post();
        if (c.rieki)
            EXPECT_EQ(f(b, "RIEKI_RITSU").AsMoney(), M(*c.rieki));
        else
            EXPECT_TRUE(f(b, "RIEKI_RITSU").IsNull());
        b.Edit();
    }
}

TEST_F(MasterRulesTest, NewRecordsTakeIdsAndDefaults)
{
    ds::ClientDataSet &k = appendTo(dm.CDS_B_KUBUN, "B_KUBUN_ID");
    EXPECT_TRUE(isId(f(k, "B_KUBUN_ID").AsString()));
    EXPECT_EQ(f(k, "B_KUBUN_CD").AsString(), f(k, "B_KUBUN_ID").AsString());
    // Checked for being a valid id, without comparing it with the record's own; the folder below
    // does take its own id as link.
    EXPECT_TRUE(isId(f(k, "B_LINK_ID").AsString()));

    ds::ClientDataSet &m = appendTo(dm.CDS_M_FOLDER, "M_FOLDER_ID");
    EXPECT_TRUE(isId(f(m, "M_FOLDER_ID").AsString()));
    EXPECT_EQ(f(m, "M_FOLDER_CD").AsString(), f(m, "M_FOLDER_ID").AsString());
    EXPECT_EQ(f(m, "LINK_ID").AsString(), f(m, "M_FOLDER_ID").AsString());

    ds::ClientDataSet &fm = appendTo(dm.CDS_FORMAT, "FORMAT_ID");
    EXPECT_TRUE(isId(f(fm, "FORMAT_ID").AsString()));
    EXPECT_EQ(f(fm, "SU_FORMAT").AsString(), QStringLiteral("#,###\" \";[赤]-#,###\" \""));
    EXPECT_EQ(f(fm, "SU_DECIMAL_FORMAT").AsString(), QStringLiteral("#,##0.####\" \";[赤]-#,##0.####\" \""));
    EXPECT_EQ(f(fm, "TANKA_FORMAT").AsString(), QStringLiteral("#,###\" \";[赤]-#,###\" \""));
    EXPECT_EQ(f(fm, "TANKA_DECIMAL_FORMAT").AsString(), QStringLiteral("#,##0.##\" \";[赤]-#,##0.##\" \""));

    // A supplier starts with the company's order texts.
    ds::ClientDataSet &h = appendTo(dm.CDS_HATTYUSAKI, "HATTYUSAKI_ID");
    EXPECT_TRUE(isId(f(h, "HATTYUSAKI_ID").AsString()));
    EXPECT_EQ(f(h, "T_KOMOKU1_STR").AsString(), QStringLiteral("工期"));
    EXPECT_EQ(f(h, "T_KOMOKU4_STR").AsString(), QStringLiteral("受渡場所"));
    EXPECT_EQ(f(h, "T_KOMOKU3").AsString(), QStringLiteral("銀行振込"));
    // Order texts that are not filled in stay NULL in the new supplier.
    EXPECT_TRUE(f(h, "T_KOMOKU1").IsNull());
    EXPECT_TRUE(f(h, "T_KOMOKU10_STR").IsNull());

    // Each kind draws from its own procedure; two new records differ.
    ds::ClientDataSet &c = appendTo(dm.CDS_CUSTMOR, "CUST_ID");
    // The first record is cancelled and never stored, yet the next one gets another id. An id once
    // drawn is not handed out again, even if its record is dropped.
    const QString first = f(c, "CUST_ID").AsString();
    c.Cancel();
    c.Append();
    EXPECT_TRUE(isId(first));
    EXPECT_NE(f(c, "CUST_ID").AsString(), first);
    // Three more kinds of record, each checked for an id on its own key field.
    for (auto [d, key] : {std::pair{dm.CDS_SYAIN, "SYAIN_ID"}, std::pair{dm.CDS_H_SYOZOKU, "SYOZOKU_ID"},
                          std::pair{dm.CDS_MIDASHI_KOMOKU, "MIDASHI_KOMOKU_ID"}}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(isId(f(appendTo(d, key), key).AsString()));
    }
}

TEST_F(MasterRulesTest, LookupKindCodes)
{
    ds::ClientDataSet &koji = appendTo(dm.CDS_KOJI, "KOJI_ID");
    // The field stores the employee's id, while Text() gives the code found for it.
    ds::Field &syain = f(koji, "SYAIN_ID");
    syain.SetText(QStringLiteral("S01"));
    EXPECT_EQ(syain.AsString(), QStringLiteral("0000000011"));
    EXPECT_EQ(syain.Text(), QStringLiteral("S01"));
    syain.SetText(QStringLiteral("S99"));  // no such employee: cleared, no message
    EXPECT_TRUE(syain.IsNull());
    EXPECT_EQ(syain.Text(), QString());
    // Sets a valid employee again so that the clearing by empty text can be seen.
    syain.SetText(QStringLiteral("S01"));
    syain.SetText(QString());
    EXPECT_TRUE(syain.IsNull());
    // A stored id without a master shows no code.
    syain.SetAsString(QStringLiteral("0000000099"));
    // The id itself is kept; it is the code that cannot be found, so the text is empty instead of
    // showing the raw id.
    EXPECT_EQ(syain.Text(), QString());

    ds::ClientDataSet &b = appendTo(dm.CDS_BUZAI, "BUZAI_ID");
    // The same rule holds for the supplier of a material.
    f(b, "HATTYUSAKI_ID").SetText(QStringLiteral("H01"));
    EXPECT_EQ(f(b, "HATTYUSAKI_ID").AsString(), QStringLiteral("0000000031"));
    EXPECT_EQ(f(b, "HATTYUSAKI_ID").Text(), QStringLiteral("H01"));

    // The company's format ids show the format codes.
    dm.CDS_KAISYA->Open(dm.SQLC_DB);
    ds::Field &mFormat = f(*dm.CDS_KAISYA, "M_FORMAT_ID");
    // Stops here if the company has no format, as the comparison below would then prove nothing.
    ASSERT_FALSE(mFormat.IsNull());
    // The expected code is looked up from the id actually stored, so the test does not depend on
    // which format the company uses.
    const QString code = lookup.CDS_T_FORMAT->Lookup(QStringLiteral("FORMAT_ID"), mFormat.AsString(),
                                                     QStringLiteral("FORMAT_CD")).toString();
    EXPECT_EQ(mFormat.Text(), code);
    dm.CDS_KAISYA->Edit();
    f(*dm.CDS_KAISYA, "U_FORMAT_ID").SetText(QStringLiteral("001"));
    EXPECT_EQ(f(*dm.CDS_KAISYA, "U_FORMAT_ID").AsString(), QStringLiteral("0000000001"));
    // An unknown format code clears the field, as with the employee.
    f(*dm.CDS_KAISYA, "U_FORMAT_ID").SetText(QStringLiteral("zzz"));
    EXPECT_TRUE(f(*dm.CDS_KAISYA, "U_FORMAT_ID").IsNull());
    dm.CDS_KAISYA->Cancel();
}

// A pick list over fixed rows: the first row matching the search text by
// prefix comes first; the user's answer is scripted.
class FakePickList : public IPickList {
public:
    // `pick` is the id the user will choose, and no value means that the user cancels. `log` is
    // kept as a reference and has to outlive the list.
    FakePickList(QList<std::pair<QString, QString>> rows, std::optional<QString> pick, QStringList &log)
        : rows_(std::move(rows)), pick_(std::move(pick)), log_(log)
    {
    }
    // Narrows the rows to those whose code starts with the text and keeps their order. "C01"
    // leaves C01 and C012 with C01 first; "C9" leaves none.
    void Open(const QString &text) override
    {
        log_ << QStringLiteral("open ") + text;
        QList<std::pair<QString, QString>> hit;
        for (const auto &r : rows_)
            if (r.first.startsWith(text))
                hit << r;
        rows_ = hit;
    }
    // Empty when nothing matched, so a typed code cannot equal it and the handler goes on to show
    // the list.
    QString FirstCode() const override { return rows_.isEmpty() ? QString() : rows_.first().first; }
    QString FirstId() const override { return rows_.isEmpty() ? QString() : rows_.first().second; }
    // Logs that the list was shown, which lets a test tell a direct match from a user's choice,
    // and returns true when a pick is scripted.
    bool ShowModal() override
    {
        log_ << QStringLiteral("shown");
        return pick_.has_value();
    }
    // Gives an id once a pick is scripted; after a cancel it is empty.
    QString ResultId() const override { return pick_.value_or(QString()); }

private:
    QList<std::pair<QString, QString>> rows_;
    std::optional<QString> pick_;
    QStringList &log_;
};

class FakePickLists : public IPickLists {
public:
    // Returns a new list with the full rows each time, because Open narrows the rows of the list
    // it is called on.
    std::unique_ptr<IPickList> CreateCustList(QWidget *) override
    {
        return std::make_unique<FakePickList>(
            QList<std::pair<QString, QString>>{{"C01", "0000000021"}, {"C012", "0000000022"}}, pick, log);
    }
    std::unique_ptr<IPickList> CreateHSyozokuList(QWidget *) override
    {
        return std::make_unique<FakePickList>(QList<std::pair<QString, QString>>{{"K01", "0000000041"}}, pick,
                                              log);
    }
    // Copied into a list when it is created, so a test sets it before typing the code that opens
    // the list.
    std::optional<QString> pick;
    // Shared by the lists created here, so the record remains after a list is destroyed.
    QStringList log;
};

TEST_F(MasterRulesTest, PickListKindCodes)
{
    // Starts without a pick, so a list that gets shown is cancelled.
    FakePickLists lists;
    PickLists = &lists;
    ds::ClientDataSet &koji = appendTo(dm.CDS_KOJI, "KOJI_ID");
    ds::Field &cust = f(koji, "CUST_ID");

    // An exact first match is stored without showing the list.
    cust.SetText(QStringLiteral("C01"));
    // C012 also starts with the typed text, but the first row's code equals it, so that row's id
    // is taken.
    EXPECT_EQ(cust.AsString(), QStringLiteral("0000000021"));
    EXPECT_EQ(cust.Text(), QStringLiteral("C01"));
    EXPECT_EQ(lists.log, QStringList{QStringLiteral("open C01")});

    // A code typed for a customer that does not exist: the list is shown;
    // cancelling clears the field.
    lists.log.clear();
    cust.SetText(QStringLiteral("C9"));
    EXPECT_EQ(lists.log, (QStringList{QStringLiteral("open C9"), QStringLiteral("shown")}));
    EXPECT_TRUE(cust.IsNull());
    // Picking stores the picked record.
    lists.pick = QStringLiteral("0000000022");
    // Both customers match the prefix, but the first code, C01, is not equal to "C". The list is
    // therefore shown and the scripted pick decides.
    cust.SetText(QStringLiteral("C"));
    EXPECT_EQ(cust.AsString(), QStringLiteral("0000000022"));
    EXPECT_EQ(cust.Text(), QStringLiteral("C012"));
    // Empty text clears without opening the list.
    lists.log.clear();
    cust.SetText(QString());
    EXPECT_TRUE(cust.IsNull());
    EXPECT_TRUE(lists.log.isEmpty());

    ds::ClientDataSet &h = appendTo(dm.CDS_HATTYUSAKI, "HATTYUSAKI_ID");
    f(h, "SYOZOKU_ID").SetText(QStringLiteral("K01"));
    // The pick still names a customer, but K01 is an exact first match, so the scripted answer is
    // not used.
    EXPECT_EQ(f(h, "SYOZOKU_ID").AsString(), QStringLiteral("0000000041"));
    EXPECT_EQ(f(h, "SYOZOKU_ID").Text(), QStringLiteral("K01"));

    // Without the pick lists a typed code is matched exactly.
    PickLists = nullptr;
    // The code is now resolved without a list: C012 is found as a whole code, while C9 below has
    // no match and clears the field.
    cust.SetText(QStringLiteral("C012"));
    EXPECT_EQ(cust.AsString(), QStringLiteral("0000000022"));
    cust.SetText(QStringLiteral("C9"));
    EXPECT_TRUE(cust.IsNull());
    // Neither the cancelled list nor the unknown codes brought up a message box.
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(MasterRulesTest, ListAddressAndTemplateMarks)
{
    // Has no WHERE, so the address is the same whichever employee is the current row. ADDRESS2 and
    // ADDRESS4 are not set.
    dm.SQLC_DB.startTransaction();
    dm.SQLC_DB.execute(QStringLiteral(
        "UPDATE T_SYAIN SET YUBIN = '123-4567', ADDRESS1 = '東京都', ADDRESS3 = '一丁目', ADDRESS5 = '101'"));
    dm.SQLC_DB.commit();
    dm.CDS_Q_SYAIN->Open(dm.SQLC_DB);
    // Postal code, one space, then the address parts joined without separators; the unset parts
    // leave no gap.
    EXPECT_EQ(f(*dm.CDS_Q_SYAIN, "ADDRESS").AsString(), QStringLiteral("123-4567 東京都一丁目101"));
    dm.CDS_Q_CUSTMOR->Open(dm.SQLC_DB);
    // With neither postal code nor address, just the separating space remains.
    EXPECT_EQ(f(*dm.CDS_Q_CUSTMOR, "ADDRESS").AsString(), QStringLiteral(" "));

    QTemporaryDir dir;
    // Created as an empty file, since the mark depends on the file's existence and not on its
    // contents.
    const QString existing = dir.filePath(QStringLiteral("a.xlsx"));
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    dm.SQLC_DB.startTransaction();
    // Gives all formats the same two paths, the second naming a file that is never created, so any
    // current row serves for the checks.
    fb::Statement u(dm.SQLC_DB, QStringLiteral("UPDATE T_FORMAT SET XLS_PATH1 = :P1, XLS_PATH2 = :P2"));
    u.set(QStringLiteral("P1"), existing);
    u.set(QStringLiteral("P2"), dir.filePath(QStringLiteral("missing.xlsx")));
    u.execute();
    dm.SQLC_DB.commit();

    // With "True" the files are checked: the existing one is marked with a circle and the missing
    // one left blank. With "False" or an empty setting both get a cross, whether the file exists
    // or not.
    struct Case {
        const char *setting, *flg1, *flg2;
    } cases[] = {{"True", "○", ""}, {"False", "×", "×"}, {"", "×", "×"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setting);
        dm.TEMPLATE_PATH_CHK_FLG = QString::fromUtf8(c.setting);
        // Reopened for each case so that the marks are worked out under the setting just assigned.
        dm.CDS_Q_FORMAT->Close();
        dm.CDS_Q_FORMAT->Open(dm.SQLC_DB);
        // Without a row the marks would have nothing to be read from, so the test stops here.
        ASSERT_FALSE(dm.CDS_Q_FORMAT->IsEmpty());
        EXPECT_EQ(f(*dm.CDS_Q_FORMAT, "EXISTS_FLG1").AsString(), QString::fromUtf8(c.flg1));
        EXPECT_EQ(f(*dm.CDS_Q_FORMAT, "EXISTS_FLG2").AsString(), QString::fromUtf8(c.flg2));
    }
}

}  // namespace
