// The combined invoice without a window: the split of each estimate into
// its taxable and non-taxable totals, the top lines by the unit, the
// after-tax discounts, the single estimate's header, the tax-rate check,
// a build that fails half-way, and the dialog's list of estimates (bound
// ids of any number, the sort field never spliced from outside).
#include "editors/document/seikyu_gokei.h"
#include "editors/document/seikyu_document.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "tests/data/dm_fixture.h"
#include "tests/support/qt_printers.h"

namespace {

// Pads to ten digits with zeros, so 1 becomes "0000000001", the form a literal M_ID takes in the
// SQL below. With a fixed width, text order and number order of the ids agree.
QString sid(int id) { return QStringLiteral("%1").arg(id, 10, 10, QLatin1Char('0')); }

// Answers Yes to every prompt and keeps its text. The fixture holds one such object for all the
// invoices of a test, so `seen` adds up over them and an empty list at the end covers each build.
struct Silent : doc::IPrompts {
    QStringList seen;
    doc::PromptReply Show(const doc::PromptRequest &r) override
    {
        seen << r.text;
        return doc::PromptReply::Yes;
    }
};

// Makes an estimate in memory, without the database. The four totals are members of their own,
// while the price mode is one of the values looked up by field name.
gokei::Estimate estimate(double kei, double keiKomi, double hikazei, double afNebiki = 0,
                         const char *tankaKubun = "税抜")
{
    gokei::Estimate e;
    e.M_KEI = Money::fromDouble(kei);
    e.M_KEI_KOMI = Money::fromDouble(keiKomi);
    e.M_HIKAZEI = Money::fromDouble(hikazei);
    e.M_AF_NEBIKI = Money::fromDouble(afNebiki);
    e.values.insert(QStringLiteral("TANKA_KUBUN"), QString::fromUtf8(tankaKubun));
    return e;
}

TEST(GokeiSplit, TaxableAndNonTaxableTotals)
{
    // With tax included the split starts from the total with tax: 110,000 less 20,000 non-taxable
    // leaves 90,000. A non-taxable part above that total is cut down to it, so 15,000 against
    // 20,000 gives 0 and 15,000. Without tax it starts from the plain total, 100,000 less 20,000,
    // and a negative total stays whole on the taxable side instead of being cut to zero.
    struct Case {
        const char *name;
        bool taxIncluded;
        double kei, keiKomi, hikazei;
        double taxable, nonTaxable;
    } cases[] = {
        {"tax included, non-taxable part held", true, 100000, 110000, 20000, 90000, 20000},
        {"tax included, non-taxable part above the total", true, 0, 15000, 20000, 0, 15000},
        {"tax included, nothing non-taxable", true, 100000, 110000, 0, 110000, 0},
        {"tax excluded", false, 100000, 108000, 20000, 80000, 20000},
        {"tax excluded, negative", false, -5000, -5500, 0, -5000, 0},
    };
    for (const Case &c : cases) {
        const gokei::Split s = gokei::SplitAmounts(estimate(c.kei, c.keiKomi, c.hikazei), c.taxIncluded);
        EXPECT_EQ(s.taxable, Money::fromDouble(c.taxable)) << c.name;
        EXPECT_EQ(s.nonTaxable, Money::fromDouble(c.nonTaxable)) << c.name;
    }
}

TEST(GokeiItems, ThirteenItemsAndTheirFields)
{
    EXPECT_EQ(gokei::DataItems().size(), 13);
    EXPECT_EQ(gokei::ItemField(QStringLiteral("見積日")), QStringLiteral("M_DATE"));
    EXPECT_EQ(gokei::ItemField(QStringLiteral("項目6")), QStringLiteral("M_KOMOKU6"));
    // The "none" item has no field, and the empty field name gives an empty text in turn, as the
    // last check here expects. A caller can therefore pass the choice on without treating it
    // apart.
    EXPECT_TRUE(gokei::ItemField(gokei::NoneItem).isEmpty());
    gokei::Estimate e;
    e.values.insert(QStringLiteral("M_DATE"), QDateTime(QDate(2024, 3, 9), QTime(0, 0)));
    EXPECT_EQ(gokei::ItemText(e, QStringLiteral("M_DATE")), QStringLiteral("2024/03/09"));
    EXPECT_TRUE(gokei::ItemText(e, QString()).isEmpty());
}

// Fixture for builds against a real database. All invoices work on the data sets of the one data
// module, so only one document may be alive at a time, and whoever makes another has to drop the
// last one first.
class GokeiTest : public ModulesFixture {
protected:
    void SetUp() override
    {
        ModulesFixture::SetUp();
        exec("DELETE FROM T_MITSUMORI");
        // The company's rate is fixed at 10 so that it can be told from the 8 some estimates
        // carry.
        exec("UPDATE T_KAISYA SET TAX_RITSU = 10");
        ASSERT_TRUE(lookup.Master_Open());
        // Any message box is answered at once, so that no test stops to wait for a user.
        MessageBox::setAnswerer([](const MessageBox::Request &) { return MessageBox::Result::Yes; });
    }
    void TearDown() override
    {
        // The documents were made on the data module and the lookup, so they have to go before the
        // base fixture takes its parts down.
        docs.clear();
        F_seikyu_sub = nullptr;
        ModulesFixture::TearDown();
    }
    void exec(const QString &sql) { dm.SQLC_DB.execute(sql); }
    void exec(const char *sql) { exec(QString::fromUtf8(sql)); }
    QVariant stored(const QString &sql)
    {
        fb::Statement s(dm.SQLC_DB, sql);
        s.open();
        return s.fetch() ? s.value(0) : QVariant();
    }
    // Estimate n: its totals, price mode and rate; a customer, site and staff
    // of its own.
    void storedEstimate(int n, double kei, double keiKomi, double hikazei, double afNebiki = 0,
                        const char *tankaKubun = "税抜", int rate = 10)
    {
        // n must be a single digit, because it completes the date, the postal code and the
        // telephone number: 1 gives 2024-03-01 and 100-0001. The roundings 四捨五入 and 切上げ differ
        // from the company's 切捨て and 四捨五入, so a test can see from which of the two a header was
        // filled.
        exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, M_DATE, KOJI_NAME, KOJI_BASYO, CUST_ID, CUST_NAME, "
                            "M_SAKI, M_BIKOU, YUBIN, ADDRESS1, TEL, SYAIN_ID, TAX_RITSU, TAX_HASU, KEI_HASU, "
                            "TANKA_KUBUN, M_KEI, M_KEI_KOMI, M_HIKAZEI, M_AF_NEBIKI, M_KOMOKU2) VALUES ('%1', 'E-%2', "
                            "TIMESTAMP '2024-03-0%2 00:00:00', '工事%2', '場所%2', 'C%2', '顧客%2', '見積先%2', "
                            "'メモ%2', '100-000%2', '東京都', '03-0000-000%2', 'S%2', %3, '四捨五入', '切上げ', "
                            "'%4', %5, %6, %7, %8, '項目二%2')")
                 .arg(sid(n))
                 .arg(n)
                 .arg(rate)
                 .arg(QString::fromUtf8(tankaKubun))
                 .arg(kei)
                 .arg(keiKomi)
                 .arg(hikazei)
                 .arg(afNebiki));
    }
    // Opens the list through the shared data set and returns its rows as a vector. The order of
    // the ids passed in does not matter here, the sort field decides: sid(2), sid(1) by M_ID comes
    // back as estimate 1, then 2.
    std::vector<gokei::Estimate> read(const QStringList &ids, const QString &order = QStringLiteral("M_ID"))
    {
        gokei::OpenEstimates(*dm.CDS_MITSUMORI_GOKEI, dm.SQLC_DB, ids, order, false);
        return gokei::ReadEstimates(*dm.CDS_MITSUMORI_GOKEI);
    }
    // Drops the previous document before making the next, then inserts the invoice row and sets
    // the id and the modes, all of which have to stand before Open(). The reference it returns is
    // valid only until the next call or until `docs` is cleared.
    TSeikyuDocument &newInvoice(bool onlyOne)
    {
        docs.clear();
        F_seikyu_sub = nullptr;
        docs.push_back(std::make_unique<TSeikyuDocument>(dm, lookup));
        TSeikyuDocument &d = *docs.back();
        d.SetPrompts(&prompts);
        d.OPEN_S_ID = dm.INSERT_T_SEIKYU();
        d.IS_NEW = true;
        d.GOKEI_SEIKYU_MODE = true;
        d.GOKEI_SEIKYU_ONLY_ONE_FLG = onlyOne;
        // EXPECT and not ASSERT, since a googletest ASSERT can only be used in a function that
        // returns void.
        EXPECT_TRUE(d.Open()) << d.ErrorText.toStdString();
        return d;
    }
    // Reads the header's current record at the moment of the call, so after another invoice is
    // opened the same call shows that one.
    ds::Field &hf(const char *name) { return dm.CDS_SEIKYU->FieldByName(QString::fromLatin1(name)); }
    // "level KOMOKU_NO|KOMOKU_NAME|SHIYO|TEKIYO|TANI|TENKI_KUBUN|TAX_FLG|S_KEI" of
    // every line in the order the build wrote them.
    QStringList lines()
    {
        QStringList out;
        ds::ClientDataSet l;
        // Walks the lines on a cloned cursor, which leaves the current record of the invoice's own
        // data set where it was.
        l.CloneCursor(*dm.CDS_SEIKYU_SUB, true);
        for (l.First(); !l.Eof(); l.Next()) {
            auto s = [&l](const char *f) { return l.FieldByName(QString::fromLatin1(f)).AsString(); };
            out << QStringLiteral("%1 %2|%3|%4|%5|%6|%7|%8|%9")
                       .arg(s("NODE_LEVEL"))
                       .arg(s("KOMOKU_NO"), s("KOMOKU_NAME"), s("SHIYO"), s("TEKIYO"), s("TANI"), s("TENKI_KUBUN"),
                            s("TAX_FLG"), l.FieldByName(QStringLiteral("S_KEI")).AsMoney().toShortString());
        }
        return out;
    }

    // Declared before `docs` on purpose: members are destroyed in reverse order, and the documents
    // hold a pointer to this object.
    Silent prompts;
    std::vector<std::unique_ptr<TSeikyuDocument>> docs;
};

// Two estimates, tax included: one top line each over its two totals, the
// texts from the chosen fields, the unit and transfer by the unit list.
TEST_F(GokeiTest, OneTopLinePerEstimateOverItsTwoTotals)
{
    // The first estimate splits into 110,000 - 20,000 = 90,000 and 20,000. The second has a
    // non-taxable part larger than its total with tax, so its lines become 0 and 15,000, and both
    // sub-lines are still written.
    storedEstimate(1, 100000, 110000, 20000);
    storedEstimate(2, 13636, 15000, 20000);
    const std::vector<gokei::Estimate> rows = read({sid(2), sid(1)});
    ASSERT_EQ(rows.size(), 2u);

    gokei::Options o;
    o.taxIncluded = true;
    // Only the name and the specification are chosen here. The remark keeps its default, the
    // estimate's date, and the next test shows the defaults of the other two, the name and place
    // of the work.
    o.komokuField = gokei::ItemField(QStringLiteral("顧客名"));
    o.shiyoField = gokei::ItemField(QStringLiteral("項目2"));
    TSeikyuDocument &d = newInvoice(false);
    ASSERT_TRUE(d.A_GOKEI_SEIKYU(o, rows));
    EXPECT_EQ(lines(), (QStringList{
                            "0 E-1|顧客1|項目二1|2024/03/01|式|金額||110000",
                            "1 |課税合計|||式|||90000",
                            "1 |非課税合計|||式||※|20000",
                            "0 E-2|顧客2|項目二2|2024/03/02|式|金額||15000",
                            "1 |課税合計|||式|||0",
                            "1 |非課税合計|||式||※|15000",
                        }));
    EXPECT_EQ(hf("TANKA_KUBUN").AsString(), QStringLiteral("税込"));
    // False is the state in which the calculation events run. The build must restore it when it
    // succeeds as well as when it fails.
    EXPECT_FALSE(dm.ON_CALC_FLG);
    EXPECT_TRUE(prompts.seen.isEmpty()) << prompts.seen.join(u'|').toStdString();

    // Saved: the lines and the invoice's total reach the database.
    ASSERT_TRUE(d.A_SAVE());
    // Two estimates with one top line and two sub-lines each make six rows. The invoice's total
    // counts a single level, 110,000 + 15,000 = 125,000; adding the sub-lines on top would double
    // it.
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM T_SEIKYU_SUB WHERE S_ID = '%1'").arg(d.OPEN_S_ID)).toInt(),
              6);
    EXPECT_EQ(stored(QStringLiteral("SELECT S_SUM_UCHIWAKE FROM T_SEIKYU WHERE S_ID = '%1'").arg(d.OPEN_S_ID))
                  .toDouble(),
              125000);
}

// Tax excluded: the estimate's non-taxable part becomes a "※" line of its
// own, and the invoice taxes only the rest once the build is done.
TEST_F(GokeiTest, WithoutTaxTheNonTaxablePartIsAMarkedLineLeftOutOfTheTax)
{
    storedEstimate(1, 100000, 108000, 20000);
    gokei::Options o;
    o.taxIncluded = false;
    TSeikyuDocument &d = newInvoice(false);
    ASSERT_TRUE(d.A_GOKEI_SEIKYU(o, read({sid(1)})));
    EXPECT_EQ(lines(), (QStringList{
                            "0 E-1|工事1|場所1|2024/03/01|式|金額||100000",
                            "1 |課税合計|||式|||80000",
                            "1 |非課税合計|||式||※|20000",
                        }));
    EXPECT_EQ(hf("TANKA_KUBUN").AsString(), QStringLiteral("税抜"));
    // The tax is figured on 100,000 - 20,000 = 80,000, which at 10 percent gives 8,000 and a total
    // of 108,000. If the mark on the non-taxable line were lost, the tax would come to 10,000.
    EXPECT_EQ(hf("S_HIKAZEI").AsMoney(), Money::fromInt(20000));
    EXPECT_EQ(hf("S_TAX").AsMoney(), Money::fromInt(8000));
    EXPECT_EQ(hf("S_KEI_KOMI").AsMoney(), Money::fromInt(108000));
    d.CANCEL_SUB();
}

TEST_F(GokeiTest, TheUnitDecidesQuantityAndTransfer)
{
    storedEstimate(1, 1000, 1100, 0);
    const std::vector<gokei::Estimate> rows = read({sid(1)});
    // The percent unit goes with a quantity of 100 and a transfer by unit price, the others with a
    // quantity of 1 and a transfer by amount. An empty unit is a valid choice and leaves the unit
    // of the line empty.
    struct Case {
        QString unit;
        bool tanka;
        QString su, tani, tenki;
    } cases[] = {
        {QStringLiteral("％"), true, "100", QStringLiteral("％"), QStringLiteral("単価")},
        {QStringLiteral("式"), false, "1", QStringLiteral("式"), QStringLiteral("金額")},
        {QString(), false, "1", QString(), QStringLiteral("金額")},
    };
    for (const Case &c : cases) {
        gokei::Options o;
        o.unit = c.unit;
        o.tankaTenki = c.tanka;
        TSeikyuDocument &d = newInvoice(false);
        ASSERT_TRUE(d.A_GOKEI_SEIKYU(o, rows));
        // Puts the data set on the record of the first tree node, so that the fields read below
        // belong to the top line and not to whichever line is current after the build.
        d.DataSetLocate(d.VST().First());
        ds::ClientDataSet &l = *dm.CDS_SEIKYU_SUB;
        EXPECT_EQ(l.FieldByName(QStringLiteral("S_SU")).AsMoney().toShortString(), c.su) << c.unit.toStdString();
        EXPECT_EQ(l.FieldByName(QStringLiteral("TANI")).AsString(), c.tani);
        EXPECT_EQ(l.FieldByName(QStringLiteral("TENKI_KUBUN")).AsString(), c.tenki);
        EXPECT_EQ(l.FieldByName(QStringLiteral("HIDE_CHILD_FLG")).AsString(), QStringLiteral("○"));
        d.CANCEL_SUB();
    }
}

// After-tax discounts of tax-exclusive estimates move to the invoice only
// when it prices without tax.
TEST_F(GokeiTest, AfterTaxDiscountsOnlyWithoutTax)
{
    storedEstimate(1, 10000, 11000, 0, -5000);
    storedEstimate(2, 20000, 22000, 0, -3000);
    storedEstimate(3, 30000, 33000, 0, -1000, "税込");
    const std::vector<gokei::Estimate> rows = read({sid(1), sid(2), sid(3)});
    for (bool taxIncluded : {false, true}) {
        gokei::Options o;
        o.taxIncluded = taxIncluded;
        TSeikyuDocument &d = newInvoice(false);
        ASSERT_TRUE(d.A_GOKEI_SEIKYU(o, rows));
        // -5,000 and -3,000 make -8,000. The -1,000 of the third estimate is left out because that
        // estimate is priced with tax, and an invoice priced with tax takes none of the three.
        EXPECT_EQ(hf("S_AF_NEBIKI").AsMoney(), taxIncluded ? Money() : Money::fromInt(-8000)) << taxIncluded;
        EXPECT_EQ(hf("TANKA_KUBUN").AsString(), taxIncluded ? QStringLiteral("税込") : QStringLiteral("税抜"));
        d.CANCEL_SUB();
    }
}

// One estimate: its customer, address, site, rate, rounding and staff;
// several: the invoice keeps the new invoice's defaults, the company's rate
// among them, and only the rounding of the list's current estimate.
TEST_F(GokeiTest, HeaderFromASingleEstimateOnly)
{
    storedEstimate(1, 100000, 108000, 0, 0, "税抜", 8);
    storedEstimate(2, 1000, 1080, 0, 0, "税抜", 8);
    storedEstimate(3, 2000, 2160, 0, 0, "税抜", 8);
    gokei::Options o;
    o.taxIncluded = true;
    {
        TSeikyuDocument &d = newInvoice(true);
        ASSERT_TRUE(d.A_GOKEI_SEIKYU(o, read({sid(1)})));
        // Keyed by the pointer and not by the characters, so this map serves only to be walked
        // through; looking up a name in it would compare addresses.
        const std::map<const char *, QString> expected{
            {"CUST_ID", "C1"},      {"CUST_NAME", "顧客1"},  {"S_SAKI", "見積先1"},       {"S_BIKOU", "メモ1"},
            {"YUBIN", "100-0001"},  {"ADDRESS1", "東京都"},  {"TEL", "03-0000-0001"},     {"KOJI_NAME", "工事1"},
            {"KOJI_BASYO", "場所1"}, {"SYAIN_ID", "S1"},     {"TAX_HASU", "四捨五入"},    {"KEI_HASU", "切上げ"},
            {"TANKA_KUBUN", "税込"},
        };
        for (const auto &[field, value] : expected)
            EXPECT_EQ(hf(field).AsString(), value) << field;
        EXPECT_EQ(hf("TAX_RITSU").AsFloat(), 8);
        EXPECT_EQ(lines().front(), QStringLiteral("0 E-1|工事1|場所1|2024/03/01|式|金額||108000"));
        d.CANCEL_SUB();
    }
    TSeikyuDocument &d = newInvoice(false);
    ASSERT_TRUE(gokei::SameTaxRate(read({sid(1), sid(2), sid(3)})));
    ASSERT_TRUE(d.A_GOKEI_SEIKYU(o, read({sid(1), sid(2), sid(3)})));
    // The three estimates agree on 8 percent and pass the check above, yet the header stays at the
    // company's 10. Agreement alone does not carry the rate over, only the single-estimate mode
    // does.
    EXPECT_EQ(hf("TAX_RITSU").AsFloat(), 10);
    EXPECT_TRUE(hf("CUST_NAME").AsString().isEmpty());
    EXPECT_TRUE(hf("KOJI_NAME").AsString().isEmpty());
    // This one value does come from the estimates: the company's rounding would be 切捨て.
    EXPECT_EQ(hf("TAX_HASU").AsString(), QStringLiteral("四捨五入"));
    d.CANCEL_SUB();
    // Cancelling also removes the row that newInvoice() had inserted, so a build that is given up
    // leaves no empty invoice behind.
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM T_SEIKYU WHERE S_ID = '%1'").arg(d.OPEN_S_ID)).toInt(), 0);
}

// The project editor hands over its own order of estimates (by date, then
// number): the invoice's top lines follow it, not the order of registration,
// and the rounding comes from the latest estimate.
TEST_F(GokeiTest, TheProjectEditorsOrderOfEstimatesReachesTheInvoice)
{
    storedEstimate(1, 1000, 1100, 0);
    storedEstimate(2, 2000, 2200, 0);
    storedEstimate(3, 3000, 3300, 0);
    // The new date moves estimate 1 behind the other two, dated the 2nd and the 3rd, so the order
    // by date is 2, 3, 1. It also gets a rounding that neither of the others has.
    exec("UPDATE T_MITSUMORI SET M_DATE = TIMESTAMP '2024-03-09 00:00:00', TAX_HASU = '切捨て' "
         "WHERE M_ID = '0000000001'");
    TSeikyuDocument &d = newInvoice(false);
    ASSERT_TRUE(d.A_GOKEI_SEIKYU(gokei::Options(), read({sid(1), sid(2), sid(3)}, QStringLiteral(" M.M_DATE, M.M_NO"))));
    QStringList top;
    // Keeps the lines of level 0 and cuts each at the first bar, which leaves the level and the
    // estimate's number, such as "0 E-2".
    for (const QString &l : lines())
        if (l.startsWith(QLatin1String("0 ")))
            top << l.section(u'|', 0, 0);
    EXPECT_EQ(top, (QStringList{QStringLiteral("0 E-2"), QStringLiteral("0 E-3"), QStringLiteral("0 E-1")}));
    EXPECT_EQ(hf("TAX_HASU").AsString(), QStringLiteral("切捨て"));
    d.CANCEL_SUB();
}

// An estimate stored without roundings: the invoice takes the company's
// (切捨て) before it is figured, so that what is saved is what it shows
// when opened again. Half-up would give a tax of 101 on 1,005 (or in
// 1,106), the company's rounding 100.
TEST_F(GokeiTest, AnEstimateWithoutRoundingsIsFiguredWithTheCompanysAsSavedAndReopened)
{
    storedEstimate(1, 1005, 1106, 0);
    exec("UPDATE T_MITSUMORI SET TAX_HASU = NULL, KEI_HASU = NULL");
    const std::vector<gokei::Estimate> rows = read({sid(1)});
    struct Case {
        bool taxIncluded;
        bool onlyOne;
        double tax, keiKomi;
    } cases[] = {{false, true, 100, 1105}, {true, true, 100, 1106}, {false, false, 100, 1105}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "tax included " << c.taxIncluded << ", one estimate " << c.onlyOne);
        gokei::Options o;
        o.taxIncluded = c.taxIncluded;
        TSeikyuDocument &built = newInvoice(c.onlyOne);
        ASSERT_TRUE(built.A_GOKEI_SEIKYU(o, rows));
        ASSERT_TRUE(built.A_SAVE());
        // A copy, because the document it comes from is destroyed before the invoice is opened
        // again.
        const QString id = built.OPEN_S_ID;
        auto column = [&](const char *name) {
            return stored(QStringLiteral("SELECT %1 FROM T_SEIKYU WHERE S_ID = '%2'").arg(QString::fromLatin1(name), id));
        };
        EXPECT_EQ(column("TAX_HASU").toString(), QStringLiteral("切捨て"));
        EXPECT_EQ(column("KEI_HASU").toString(), QStringLiteral("四捨五入"));
        EXPECT_EQ(column("S_TAX").toDouble(), c.tax);
        EXPECT_EQ(column("S_KEI_KOMI").toDouble(), c.keiKomi);

        // opened again: the figures as saved, nothing to save
        docs.clear();
        F_seikyu_sub = nullptr;
        // Set up by hand, since newInvoice() would insert another row and open it as new. This
        // document has to go the way of a stored invoice.
        docs.push_back(std::make_unique<TSeikyuDocument>(dm, lookup));
        TSeikyuDocument &reopened = *docs.back();
        reopened.SetPrompts(&prompts);
        reopened.OPEN_S_ID = id;
        ASSERT_TRUE(reopened.Open()) << reopened.ErrorText.toStdString();
        for (const char *name : {"S_KEI", "S_KEI_TAX", "S_TAX", "S_KEI_KOMI", "S_HIKAZEI"})
            EXPECT_EQ(hf(name).AsMoney().toShortString(), Money::fromDouble(column(name).toDouble()).toShortString())
                << name;
        EXPECT_EQ(hf("TAX_HASU").AsString(), QStringLiteral("切捨て"));
        // Opening must not arrive at other figures than those saved. If it did, the user would be
        // asked to save an invoice nobody had touched.
        EXPECT_FALSE(reopened.DATA_CHANGE_CHECK());
        docs.clear();
    }
    EXPECT_TRUE(prompts.seen.isEmpty()) << prompts.seen.join(u'|').toStdString();
}

TEST_F(GokeiTest, MixedTaxRatesAreRefused)
{
    storedEstimate(1, 1000, 1080, 0, 0, "税抜", 8);
    storedEstimate(2, 1000, 1100, 0, 0, "税抜", 10);
    storedEstimate(3, 1000, 1080, 0, 0, "税抜", 8);
    // The odd rate stands in the middle, 8, 10, 8, so comparing only the first and the last
    // estimate would not find it.
    EXPECT_FALSE(gokei::SameTaxRate(read({sid(1), sid(2), sid(3)})));
    EXPECT_TRUE(gokei::SameTaxRate(read({sid(1), sid(3)})));
}

// A build that fails half-way leaves no line, the calculation events on
// and a message, never an invoice that silently stops calculating.
TEST_F(GokeiTest, AFailedBuildLeavesTheInvoiceEmptyAndCalculating)
{
    storedEstimate(1, 1000, 1100, 0);
    std::vector<gokei::Estimate> rows = read({sid(1)});
    // Spoils the rate in the copy in memory only; the database row stays valid. The invoice is
    // opened for a single estimate because only then is the rate taken from the estimate, which is
    // where this build breaks.
    rows.front().values.insert(QStringLiteral("TAX_RITSU"), QStringLiteral("not a rate"));
    TSeikyuDocument &d = newInvoice(true);
    EXPECT_FALSE(d.A_GOKEI_SEIKYU(gokei::Options(), rows));
    ASSERT_EQ(prompts.seen.size(), 1);
    EXPECT_TRUE(prompts.seen.first().startsWith(TSeikyuDocument::GokeiFailedText));
    EXPECT_FALSE(dm.ON_CALC_FLG);
    EXPECT_TRUE(dm.CHANGE_POST_FLG);
    EXPECT_EQ(d.VST().First(), tree::NoNode);
    d.CANCEL_SUB();
}

// Estimates that each fit but add up beyond the range of amounts: the
// build is refused with the range message, the invoice keeps no line and
// its header as it was before, and it still calculates.
TEST_F(GokeiTest, EstimatesSummingBeyondTheRangeLeaveTheInvoiceAsItStood)
{
    // Each total of 4e14 can be stored and read, but the sum of the three, 1.2e15, is beyond the
    // range. The failure therefore comes while the invoice is built and not while the list is
    // read.
    for (int n = 1; n <= 3; ++n)
        storedEstimate(n, 4e14, 4e14, 0);
    TSeikyuDocument &d = newInvoice(false);
    // Every header field is kept as "name=value", so that a field the failed build left changed
    // shows up by its name in the comparison below.
    QStringList header;
    for (ds::Field *f : d.Header().Fields())
        header << f->FieldName() + u'=' + f->AsString();
    EXPECT_FALSE(d.A_GOKEI_SEIKYU(gokei::Options(), read({sid(1), sid(2), sid(3)})));
    ASSERT_EQ(prompts.seen.size(), 1);
    EXPECT_TRUE(prompts.seen.first().startsWith(TSeikyuDocument::GokeiFailedText));
    EXPECT_TRUE(prompts.seen.first().endsWith(QStringLiteral("金額が扱える範囲を超えています。")))
        << prompts.seen.first().toStdString();
    EXPECT_TRUE(lines().isEmpty()) << lines().join(u'|').toStdString();
    EXPECT_EQ(d.VST().First(), tree::NoNode);
    QStringList after;
    for (ds::Field *f : d.Header().Fields())
        after << f->FieldName() + u'=' + f->AsString();
    EXPECT_EQ(after, header);
    EXPECT_FALSE(dm.ON_CALC_FLG);
    EXPECT_TRUE(dm.CHANGE_POST_FLG);
    d.CANCEL_SUB();
}

// The list of the dialog: ids bound in any number (past the engine's
// 1,500 values of one IN list, and as one text past the statement's
// length), sorted only by a field of the list.
TEST_F(GokeiTest, TheListBindsItsIdsAndSortsOnlyByItsFields)
{
    {
        // The numbers run against the ids: id 1 gets N2999 and id 2000 gets N1000, so sorting by
        // M_NO must put id 2000 first. Ids 2001 to 2100 are not asked for, and the count of 2,000
        // shows that they stay out.
        fb::Statement ins(dm.SQLC_DB, QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, M_KEI_KOMI) VALUES "
                                                     "(:ID, :NO, 1)"));
        dm.SQLC_DB.startTransaction();
        for (int i = 1; i <= 2100; ++i) {
            ins.set(QStringLiteral("ID"), sid(i));
            ins.set(QStringLiteral("NO"), QStringLiteral("N%1").arg(3000 - i));
            ins.execute();
        }
        dm.SQLC_DB.commit();
    }
    QStringList ids;
    for (int i = 1; i <= 2000; ++i)
        ids << sid(i);
    ds::ClientDataSet &d = *dm.CDS_MITSUMORI_GOKEI;
    // The 2,000 ids lie below the first limit and above the second, so the list is opened on
    // either side of it and has to come out the same.
    for (int maxListed : {6000, 100}) {
        gokei::OpenEstimates(d, dm.SQLC_DB, ids, QStringLiteral("M_NO"), false, maxListed);
        EXPECT_EQ(d.RecordCount(), 2000) << maxListed;
        d.First();
        EXPECT_EQ(d.FieldByName(QStringLiteral("M_ID")).AsString(), sid(2000)) << maxListed;
    }
    // An alias such as "M." is dropped and "desc" is accepted after a field. One part that is no
    // field of the list, be it a subquery, a column number or the nothing after a last comma,
    // rejects the whole order and not just that part, and the list falls back to M_ID.
    struct Case {
        QString order;
        QString used;
    } cases[] = {
        {QStringLiteral("M_NO"), QStringLiteral("M_NO")},
        {QStringLiteral("SYAIN_NAME_KANA"), QStringLiteral("SYAIN_NAME_KANA")},
        {QStringLiteral(" M.M_DATE, M.M_NO"), QStringLiteral("M_DATE, M_NO")},
        {QStringLiteral("M_DATE desc, M_NO"), QStringLiteral("M_DATE DESC, M_NO")},
        {QStringLiteral("M_NO; DELETE FROM T_MITSUMORI"), QStringLiteral("M_ID")},
        {QStringLiteral("M_DATE, (SELECT 1 FROM RDB$DATABASE)"), QStringLiteral("M_ID")},
        {QStringLiteral("M_DATE,"), QStringLiteral("M_ID")},
        {QStringLiteral("1"), QStringLiteral("M_ID")},
        {QString(), QStringLiteral("M_ID")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(gokei::SortField(d, c.order), c.used) << c.order.toStdString();
        gokei::OpenEstimates(d, dm.SQLC_DB, {sid(3), sid(1), sid(2)}, c.order, true);
        EXPECT_EQ(d.RecordCount(), 3);
    }
    // All 2,100 rows are still there, so the DELETE inside one of the order texts never reached
    // the database as a statement.
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM T_MITSUMORI")).toInt(), 2100);
    gokei::OpenEstimates(d, dm.SQLC_DB, {sid(3), sid(1), sid(2)}, QStringLiteral("M_ID"), true);
    d.First();
    EXPECT_EQ(d.FieldByName(QStringLiteral("M_ID")).AsString(), sid(3));
    // No ids means an empty list, neither an SQL error from an empty IN list nor the whole table.
    gokei::OpenEstimates(d, dm.SQLC_DB, {}, QStringLiteral("M_ID"), true);
    EXPECT_EQ(d.RecordCount(), 0);
}

}  // namespace
