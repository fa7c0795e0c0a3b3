// Project, contract and payment rows: new-row defaults, the contract's tax
// split, the project's balances and file display, the project link typed as
// a code and the paid invoice typed as its number with the proposed amount.
#include "platform/dataset/dataset.h"
#include "tests/data/dm_fixture.h"

namespace {

// Checks the rules of project, contract, invoice and payment rows by changing fields of the real
// datasets and reading what the handlers derive. SetUp commits a small set of linked rows; exec()
// adds or changes rows the same way, and openOn() then opens a dataset on one key or on an empty
// result with a new record. Text given to SetText is looked up as a code or number, while
// SetAsString stores an id as it is. Amounts are compared as exact Money values, with DisplayText
// checked separately where its rounding matters.
Money M(int64_t v) { return Money::fromInt(v); }

// These ids match the rows inserted by SetUp. The first invoice has 110,000 - 30,000 - 50,000 =
// 30,000 still unpaid, the amount the payment tests expect; the two sharing the number "200" have
// no payments.
const QString kInvoice = QStringLiteral("0000000101");  // "101", 110,000, paid 30,000 + 50,000
const QString kShared1 = QStringLiteral("0000000102");  // "200"
const QString kShared2 = QStringLiteral("0000000103");  // "200"
const QString kProject = QStringLiteral("0000000201");  // "K-01"

class KojiRulesTest : public ModulesFixture {
protected:
    void SetUp() override
    {
        ModulesFixture::SetUp();
        // All rows go in under one transaction and are committed before a dataset reads them.
        dm.SQLC_DB.startTransaction();
        for (const char *sql : {
                 "INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_NAME, S_KEI_KOMI) VALUES ('0000000101', '101', '外壁塗装', 110000)",
                 "INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_NAME, S_KEI_KOMI) VALUES ('0000000102', '200', '屋根', 5000)",
                 "INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_NAME, S_KEI_KOMI) VALUES ('0000000103', '200', '床', 7000)",
                 "INSERT INTO T_NYUKIN (NYUKIN_ID, S_ID, N_KEI_KOMI) VALUES ('0000000301', '0000000101', 30000)",
                 "INSERT INTO T_NYUKIN (NYUKIN_ID, S_ID, N_KEI_KOMI) VALUES ('0000000302', '0000000101', 50000)",
                 "INSERT INTO T_KOJI (KOJI_ID, KOJI_CD) VALUES ('0000000201', 'K-01')",
                 "INSERT INTO T_MITSUMORI (M_ID, M_NO) VALUES ('0000000401', '1')",
             })
            dm.SQLC_DB.execute(QString::fromUtf8(sql));
        dm.SQLC_DB.commit();
        lookup.CDS_T_KAISYA->Open(dm.SQLC_DB);
    }
    // Runs one statement in a transaction of its own and commits it, so that datasets opened and
    // handlers run afterwards find the change stored.
    void exec(const QString &sql)
    {
        dm.SQLC_DB.startTransaction();
        dm.SQLC_DB.execute(sql);
        dm.SQLC_DB.commit();
    }
    // Opens `d` on the row whose `key` is `value` ("none": empty) and appends
    // a record when `append`.
    ds::ClientDataSet &openOn(ds::ClientDataSet *d, const char *key, const QString &value, bool append)
    {
        // Lets a test move the same dataset to another key. Unposted changes are not carried over,
        // and a reference returned earlier still names this dataset, now on its new row.
        if (d->Active())
            d->Close();
        // Ids are ten digits, so "none" matches no row and the dataset opens empty but with its
        // fields in place.
        d->Params().insert(QString::fromLatin1(key), value);
        d->Open(dm.SQLC_DB);
        if (append)
            d->Append();
        return *d;
    }
    // Each call reopens the one payment dataset, so a record appended by an earlier call is gone.
    ds::ClientDataSet &newPayment() { return openOn(dm.CDS_NYUKIN, "NYUKIN_ID", QStringLiteral("none"), true); }
    static ds::Field &f(ds::ClientDataSet &d, const char *name) { return d.FieldByName(QString::fromLatin1(name)); }
};

// Accepts a ten-character id with a number above zero. toLongLong gives 0 for text that is not a
// number, so such text fails as well.
bool isId(const QString &s)
{
    return s.size() == 10 && s != u"0000000000" && s.toLongLong() > 0;
}

TEST_F(KojiRulesTest, NewRowsTakeIdsAndCompanyDefaults)
{
    ds::ClientDataSet &k = openOn(dm.CDS_KOJI, "KOJI_ID", QStringLiteral("none"), true);
    EXPECT_TRUE(isId(f(k, "KOJI_ID").AsString()));
    // Unlike the folders below, a project gets no code proposed.
    EXPECT_TRUE(f(k, "KOJI_CD").AsString().isEmpty());
    EXPECT_EQ(f(k, "FILE1_STR").AsString(), QStringLiteral("契約書"));
    EXPECT_EQ(f(k, "FILE5_STR").AsString(), QStringLiteral("その他"));

    ds::ClientDataSet &c = openOn(dm.CDS_KEIYAKU, "K_ID", QStringLiteral("none"), true);
    EXPECT_TRUE(isId(f(c, "K_ID").AsString()));
    EXPECT_EQ(f(c, "TAX_RITSU").AsMoney(), M(10));
    EXPECT_EQ(f(c, "TAX_HASU").AsString(), QStringLiteral("切捨て"));

    EXPECT_TRUE(isId(f(newPayment(), "NYUKIN_ID").AsString()));

    // A new folder record starts with its own id as both its code and its link, so all three
    // values agree.
    for (auto [d, key, cd] : {std::tuple{dm.CDS_K_FOLDER, "K_FOLDER_ID", "K_FOLDER_CD"},
                              std::tuple{dm.CDS_S_FOLDER, "S_FOLDER_ID", "S_FOLDER_CD"}}) {
        SCOPED_TRACE(key);
        ds::ClientDataSet &x = openOn(d, key, QStringLiteral("none"), true);
        const QString id = f(x, key).AsString();
        EXPECT_TRUE(isId(id));
        EXPECT_EQ(f(x, cd).AsString(), id);
        EXPECT_EQ(f(x, "LINK_ID").AsString(), id);
    }
}

TEST_F(KojiRulesTest, ContractTaxIsTheTaxContainedInTheAmount)
{
    ds::ClientDataSet &c = openOn(dm.CDS_KEIYAKU, "K_ID", QStringLiteral("none"), true);
    // `komi` is the amount with tax and `tax` the part expected inside it: amount × rate ÷ (100 +
    // rate), so 110000 × 10 ÷ 110 = 10000. For 100010 the quotient is 9091.81..., which gives 9091
    // cut off and 9092 rounded or raised; an empty `hasu` stands for a cleared rounding field and
    // also gives 9092. A rate of -100 would make the divisor zero, and the tax expected there is
    // 0.
    struct Case {
        const char *rate;
        const char *hasu;
        const char *komi, *tax;
    } cases[] = {
        {"10", "切捨て", "110000", "10000"}, {"10", "切捨て", "100001", "9091"}, {"10", "切捨て", "100010", "9091"},
        {"10", "四捨五入", "100010", "9092"}, {"10", "", "100010", "9092"},      {"10", "切上げ", "100010", "9092"},
        // rate × amount to four decimals first (0.5524), ÷ 1.105 = 0.4999:
        // no tax, where the quotient in one step (0.49995...) would round up.
        {"10.5", "四捨五入", "5.2614", "0"},
        {"8", "切捨て", "108000", "8000"},    {"-100", "切捨て", "50000", "0"},  {"0", "切捨て", "50000", "0"},
    };
    auto money = [](const char *text) { return *Money::parse(QString::fromLatin1(text)); };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.komi);
        SCOPED_TRACE(k.hasu);
        // Rate and rounding mode are set before the amount, so the amount's change finds both
        // already in place.
        f(c, "TAX_RITSU").SetAsMoney(money(k.rate));
        if (*k.hasu)
            f(c, "TAX_HASU").SetAsString(QString::fromUtf8(k.hasu));
        else
            f(c, "TAX_HASU").Clear();
        f(c, "K_KEI_KOMI").SetAsMoney(money(k.komi));
        EXPECT_EQ(f(c, "K_TAX").AsMoney(), money(k.tax));
        // The net amount is the rest, so net and tax add up to the amount with tax again.
        EXPECT_EQ(f(c, "K_KEI").AsMoney(), money(k.komi) - money(k.tax));
    }
    // A tax typed by hand keeps the amount with tax.
    f(c, "K_TAX").SetAsMoney(M(1234));
    // The amount is left from the last case, 50,000 at rate 0. The typed tax comes off the net
    // side: 50,000 - 1,234 = 48,766.
    EXPECT_EQ(f(c, "K_KEI_KOMI").AsMoney(), M(50000));
    EXPECT_EQ(f(c, "K_KEI").AsMoney(), M(48766));
}

TEST_F(KojiRulesTest, ContractTaxPutsTheRowIntoEdit)
{
    // Stored with an amount of 0, so the tax checked below comes from the values set in this test.
    exec(QStringLiteral("INSERT INTO T_KEIYAKU (K_ID, TAX_RITSU, TAX_HASU, K_KEI_KOMI) "
                        "VALUES ('0000000501', 10, '切捨て', 0)"));
    ds::ClientDataSet &c = openOn(dm.CDS_KEIYAKU, "K_ID", QStringLiteral("0000000501"), false);
    c.Edit();
    f(c, "TAX_RITSU").SetAsMoney(M(5));  // tax follows the rate
    f(c, "K_KEI_KOMI").SetAsMoney(M(110000));
    // 110,000 × 5 ÷ 105 = 5238.09..., cut off to 5238, which leaves 104,762 net.
    EXPECT_EQ(f(c, "K_TAX").AsMoney(), M(5238));
    EXPECT_EQ(f(c, "K_KEI").AsMoney(), M(104762));
    c.Post();
    // Called directly while the posted row is no longer being edited. The handler writes to the
    // row, so it has to bring the dataset into Edit itself; the amounts are unchanged and the tax
    // comes out the same.
    dm.CALC_K_TAX(f(c, "TAX_RITSU"));
    EXPECT_EQ(c.State(), ds::DataSetState::Edit);
    EXPECT_EQ(f(c, "K_TAX").AsMoney(), M(5238));
}

TEST_F(KojiRulesTest, ProjectBalancesAndAmountTexts)
{
    // The half in T_KEI_KOMI makes rounding visible: the stored balances keep it, while their
    // display texts are whole numbers.
    exec(QStringLiteral("UPDATE T_KOJI SET M_KEI_KOMI = 1100000, Y_KEI_KOMI = 800000, K_KEI_KOMI = 1100000, "
                        "S_KEI_KOMI = 500000, N_KEI_KOMI = 300000, T_KEI_KOMI = 700000.5 WHERE KOJI_ID = '0000000201'"));
    // A project with a budget but no sales amounts, used for the empty rates at the end.
    exec(QStringLiteral("INSERT INTO T_KOJI (KOJI_ID, KOJI_CD, Y_KEI_KOMI) VALUES ('0000000202', 'K-02', 800000)"));
    ds::ClientDataSet &k = openOn(dm.CDS_KOJI_KEI, "KOJI_ID", kProject, false);
    // Raw Money values count ten-thousandths, so 999995000 is 99,999.5, the result of 800,000 -
    // 700,000.5. The profits are taken from 1,100,000: less 800,000 that is 300,000, and less
    // 700,000.5 it is 399,999.5. The rates are percentages to four decimals: 300,000 ÷ 1,100,000
    // gives 27.2727, or 272727 raw. A null text means that the display is not checked.
    struct Expect {
        const char *field;
        Money value;
        const char *text;
    } expected[] = {
        {"MISEIKYU_KOMI", M(600000), "600,000"},
        {"MISYU_KOMI", M(200000), "200,000"},
        {"Y_ZAN_KOMI", Money::fromRaw(999995000), "100,000"},  // .5 away from zero
        {"Y_RIEKI_KOMI", M(300000), "300,000"},
        {"T_RIEKI_KOMI", Money::fromRaw(3999995000), "400,000"},
        {"T_KEI_KOMI", Money::fromRaw(7000005000), "700,001"},
        {"M_KEI_KOMI", M(1100000), "1,100,000"},
        {"Y_RIEKI_RITSU_KOMI", Money::fromRaw(272727), nullptr},
        {"T_RIEKI_RITSU_KOMI", Money::fromRaw(363636), nullptr},
    };
    for (const Expect &e : expected) {
        SCOPED_TRACE(e.field);
        EXPECT_EQ(f(k, e.field).AsMoney(), e.value);
        if (e.text) {
            EXPECT_EQ(f(k, e.field).DisplayText(), QString::fromLatin1(e.text));
        }
    }
    // The UPDATE above does not set this amount, and it still shows as 0 rather than as empty
    // text.
    EXPECT_EQ(f(k, "G_KEI_KOMI").DisplayText(), QStringLiteral("0"));

    // Without sales the rates are empty; the other balances still show.
    openOn(dm.CDS_KOJI_KEI, "KOJI_ID", QStringLiteral("0000000202"), false);
    // `k` is the dataset just reopened on the second project. A rate would divide by the missing
    // sales amount, so it is empty instead of 0.
    EXPECT_TRUE(f(k, "Y_RIEKI_RITSU_KOMI").IsNull());
    EXPECT_TRUE(f(k, "T_RIEKI_RITSU_KOMI").IsNull());
    // With no sales the whole budget counts as a loss: 0 - 800,000.
    EXPECT_EQ(f(k, "Y_RIEKI_KOMI").DisplayText(), QStringLiteral("-800,000"));
    EXPECT_EQ(f(k, "MISEIKYU_KOMI").DisplayText(), QStringLiteral("0"));
    EXPECT_EQ(f(k, "M_KEI_KOMI").DisplayText(), QStringLiteral("0"));
}

TEST_F(KojiRulesTest, AttachedFilesShowRelativeToTheProjectFolder)
{
    // FILE2 holds the folder path twice, FILE3 differs from the folder in the case of one letter
    // and IMAGE1 lies outside it. FILE4 is an empty text and FILE5 is not set, to cover both kinds
    // of missing file.
    exec(QStringLiteral("UPDATE T_KOJI SET FILE_FOLDER = 'C:\\proj\\K01', FILE1 = 'C:\\proj\\K01\\図面.pdf', "
                        "FILE2 = 'C:\\proj\\K01\\sub\\C:\\proj\\K01\\b.txt', FILE3 = 'c:\\proj\\K01\\x.txt', "
                        "IMAGE1 = 'D:\\other\\a.jpg', IMAGE6 = 'C:\\proj\\K01\\p.jpg', FILE4 = '' "
                        "WHERE KOJI_ID = '0000000201'"));
    ds::ClientDataSet &k = openOn(dm.CDS_KOJI, "KOJI_ID", kProject, false);
    EXPECT_EQ(f(k, "FILE1").DisplayText(), QStringLiteral("図面.pdf"));
    // Both occurrences of the folder and its backslash are taken out, not just the leading one.
    EXPECT_EQ(f(k, "FILE2").DisplayText(), QStringLiteral("sub\\b.txt"));
    EXPECT_EQ(f(k, "FILE3").DisplayText(), QStringLiteral("c:\\proj\\K01\\x.txt"));  // case counts
    EXPECT_EQ(f(k, "IMAGE1").DisplayText(), QStringLiteral("D:\\other\\a.jpg"));
    EXPECT_EQ(f(k, "IMAGE6").DisplayText(), QStringLiteral("p.jpg"));
    EXPECT_EQ(f(k, "FILE4").DisplayText(), QString());
    EXPECT_EQ(f(k, "FILE5").DisplayText(), QString());
}

TEST_F(KojiRulesTest, ProjectLinkOfHeadersIsTypedAsCode)
{
    ds::ClientDataSet &m = openOn(dm.CDS_MITSUMORI, "M_ID", QStringLiteral("0000000401"), false);
    ds::ClientDataSet &s = openOn(dm.CDS_SEIKYU, "S_ID", kInvoice, false);
    // The estimate and the invoice header have to treat the link alike: the field stores the
    // project's id but shows its code.
    for (ds::ClientDataSet *d : {&m, &s}) {
        d->Edit();
        ds::Field &link = f(*d, "KOJI_ID");
        link.SetText(QStringLiteral("K-01"));
        EXPECT_EQ(link.AsString(), kProject);
        EXPECT_EQ(link.DisplayText(), QStringLiteral("K-01"));
        // An unknown code does not leave the former link standing.
        link.SetText(QStringLiteral("K-99"));
        EXPECT_TRUE(link.IsNull());
        EXPECT_EQ(link.DisplayText(), QString());
        link.SetText(QStringLiteral("K-01"));
        link.SetText(QString());
        EXPECT_TRUE(link.IsNull());
        // The quotes are part of the text searched for. No project has this code, so the link
        // becomes empty.
        link.SetText(QStringLiteral("K-01' OR '1'='1"));
        EXPECT_TRUE(link.IsNull());
        d->Cancel();
    }
}

TEST_F(KojiRulesTest, PaymentProposesTheUnpaidRest)
{
    ds::ClientDataSet &p = newPayment();
    f(p, "S_ID").SetText(QStringLiteral("101"));
    EXPECT_EQ(f(p, "S_ID").AsString(), kInvoice);
    EXPECT_EQ(f(p, "S_ID").DisplayText(), QStringLiteral("101"));
    EXPECT_EQ(f(p, "KOJI_NAME").AsString(), QStringLiteral("外壁塗装"));
    // 110,000 less the stored payments of 30,000 and 50,000.
    EXPECT_EQ(f(p, "N_KEI_KOMI").AsMoney(), M(30000));

    // Re-selecting the invoice keeps an amount that is not 0.
    exec(QStringLiteral("INSERT INTO T_NYUKIN (NYUKIN_ID, S_ID, N_KEI_KOMI) VALUES ('0000000303', '0000000101', 30000)"));
    // The payment just stored brings the unpaid rest to 0, yet the 30,000 already in the record is
    // not replaced.
    f(p, "S_ID").SetText(QStringLiteral("101"));
    EXPECT_EQ(f(p, "N_KEI_KOMI").AsMoney(), M(30000));

    // Once the invoice is fully paid nothing is proposed; a 0 becomes empty.
    f(p, "N_KEI_KOMI").SetAsMoney(Money{});
    // An amount of 0 counts as not entered, so the handler proposes again; with nothing left to
    // pay it stores NULL instead of another 0.
    f(p, "S_ID").SetText(QStringLiteral("101"));
    EXPECT_TRUE(f(p, "N_KEI_KOMI").IsNull());

    // A stored payment does not count against itself.
    ds::ClientDataSet &own = openOn(dm.CDS_NYUKIN, "NYUKIN_ID", QStringLiteral("0000000303"), false);
    own.Edit();
    f(own, "N_KEI_KOMI").Clear();
    // Assigning the id directly triggers the proposal just as a typed number does.
    f(own, "S_ID").SetAsString(kInvoice);
    // The other payments come to 80,000, which leaves 30,000. Counting this row's own stored
    // 30,000 too would leave nothing to propose.
    EXPECT_EQ(f(own, "N_KEI_KOMI").AsMoney(), M(30000));
}

TEST_F(KojiRulesTest, PaymentOnTheOpenInvoiceTakesItsNameOnly)
{
    ds::ClientDataSet &s = openOn(dm.CDS_SEIKYU, "S_ID", kInvoice, false);
    s.Edit();
    // Not posted, so the new name exists in the open invoice dataset alone. The payment can get it
    // from there but not from the database.
    f(s, "KOJI_NAME").SetAsString(QStringLiteral("外壁塗装 改"));
    ds::ClientDataSet &p = newPayment();
    f(p, "S_ID").SetText(QStringLiteral("101"));
    EXPECT_EQ(f(p, "S_ID").AsString(), kInvoice);
    EXPECT_EQ(f(p, "KOJI_NAME").AsString(), QStringLiteral("外壁塗装 改"));
    // The stored rows still show 30,000 unpaid, but no amount is proposed while this invoice is
    // open.
    EXPECT_TRUE(f(p, "N_KEI_KOMI").IsNull());
}

TEST_F(KojiRulesTest, InvoiceNumberNotFoundOnceGoesThroughThePickList)
{
    // Records what the handler passed: the typed number, and whether the list should be placed on
    // it.
    struct Call {
        QString text;
        bool locate;
    };
    std::vector<Call> calls;
    // The id the scripted user picks, with an empty text meaning cancelled. The callback holds a
    // reference to it, so the test changes the answer between entries.
    QString answer;
    dm.SeikyuPickList = [&](const QString &text, bool locate) {
        calls.push_back({text, locate});
        return answer;
    };
    ds::ClientDataSet &p = newPayment();
    ds::Field &sid = f(p, "S_ID");

    answer = kShared2;  // two invoices share "200": the list is placed on it
    // The number alone cannot decide between the two invoices, so `locate` is true and the answer
    // settles it.
    sid.SetText(QStringLiteral("200"));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, QStringLiteral("200"));
    EXPECT_TRUE(calls[0].locate);
    EXPECT_EQ(sid.AsString(), kShared2);
    EXPECT_EQ(f(p, "KOJI_NAME").AsString(), QStringLiteral("床"));
    // The picked invoice has no payments, so its full 7,000 is proposed; the other "200" would
    // give 5,000.
    EXPECT_EQ(f(p, "N_KEI_KOMI").AsMoney(), M(7000));

    answer.clear();  // unknown number, cancelled: the link is cleared
    sid.SetText(QStringLiteral("999"));
    ASSERT_EQ(calls.size(), 2u);
    // No invoice has this number, so there is no row to place the list on.
    EXPECT_FALSE(calls[1].locate);
    EXPECT_TRUE(sid.IsNull());
    // The project name taken from the earlier invoice goes together with the link.
    EXPECT_TRUE(f(p, "KOJI_NAME").IsNull());

    // The typed number is a value, never part of the statement.
    answer.clear();
    sid.SetText(QStringLiteral("200' OR S_NO = '101"));
    // Matches no invoice number, so the list is asked as for any unknown number. If the quotes
    // acted as SQL, invoice 101 would be found.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_FALSE(calls[2].locate);
    EXPECT_TRUE(sid.IsNull());

    // An exact number needs no list; clearing clears.
    sid.SetText(QStringLiteral("101"));
    // The count stays at three: a number found exactly once is resolved without calling the list.
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_EQ(sid.AsString(), kInvoice);
    sid.SetText(QString());
    EXPECT_TRUE(sid.IsNull());

    // Without a pick list such a number clears the link.
    dm.SeikyuPickList = nullptr;
    // Links a valid invoice first, so that the clearing by the ambiguous "200" can be seen.
    sid.SetText(QStringLiteral("101"));
    sid.SetText(QStringLiteral("200"));
    EXPECT_TRUE(sid.IsNull());
}

TEST_F(KojiRulesTest, InvoiceIdOfUnknownInvoiceShowsEmpty)
{
    ds::ClientDataSet &p = newPayment();
    // Stores an id with no invoice behind it; the display has nothing to look up and stays empty.
    f(p, "S_ID").SetAsString(QStringLiteral("0000009999"));
    EXPECT_EQ(f(p, "S_ID").DisplayText(), QString());
    f(p, "S_ID").SetAsString(kShared1);
    // Showing goes by the id, so the number shared with another invoice causes no ambiguity here.
    EXPECT_EQ(f(p, "S_ID").DisplayText(), QStringLiteral("200"));
}

}  // namespace
