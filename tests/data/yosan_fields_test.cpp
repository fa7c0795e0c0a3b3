// The profit, rate and remaining-budget fields of the budget view's datasets.
#include "platform/dataset/dataset.h"
#include "tests/data/dm_fixture.h"

#include "tests/support/money_printer.h"

namespace {

Money M(int units) { return Money::fromInt(units); }

// Each test fills one estimate row through open(), posts ordered sums through ordered(), then
// reads the derived fields through m() or f(). The line-level test goes its own way: it inserts
// its rows directly and uses CDS_YOSAN_SUB.
class YosanFieldsTest : public ModulesFixture {
protected:
    // The text in sets goes unescaped into the UPDATE as its assignment list, so string values
    // need their own quotes. Columns it leaves out keep what the bare INSERT gave them.
    void open(const QString &sets)
    {
        dm.SQLC_DB.execute(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID) VALUES ('0000000001')"));
        if (!sets.isEmpty())
            dm.SQLC_DB.execute(QStringLiteral("UPDATE T_MITSUMORI SET %1 WHERE M_ID = '0000000001'").arg(sets));
        // The key must be set before Open, which selects the estimate by it.
        y().Params()[QStringLiteral("M_ID")] = QStringLiteral("0000000001");
        y().Open(dm.SQLC_DB);
    }
    // Sets the ordered sums as the budget view does and reads the fields again.
    void ordered(int kei, int komi)
    {
        y().Edit();
        f("T_KEI_KIKAN").SetAsMoney(M(kei));
        f("T_KEI_KOMI_KIKAN").SetAsMoney(M(komi));
        y().Post();
    }
    ds::ClientDataSet &y() { return *dm.CDS_YOSAN; }
    ds::Field &f(const char *name) { return y().FieldByName(QString::fromLatin1(name)); }
    Money m(const char *name) { return f(name).AsMoney(); }
};

TEST_F(YosanFieldsTest, ProfitsRatesAndRemainingBudget)
{
    open(QStringLiteral("M_KOJI_KEI = 1000000, M_KEI = 1000000, M_KEI_KOMI = 1100000, Y_KOJI_KEI = 800000, "
                        "Y_KEI = 800000, Y_KEI_KOMI = 880000, TANKA_KUBUN = '税抜'"));
    ordered(300000, 330000);
    // With TANKA_KUBUN 税抜 the ordered sum without tax is taken, 300000 and not 330000.
    EXPECT_EQ(m("T_KOJI_KEI_KIKAN"), M(300000));
    EXPECT_EQ(m("KEI_RIEKI"), M(200000));
    // Rates are percentages of the selling total: 200000 / 1000000 gives 20.
    EXPECT_EQ(m("KEI_RIEKI_RITSU"), M(20));
    EXPECT_EQ(m("KOJI_KEI_RIEKI"), M(200000));
    EXPECT_EQ(m("KEI_KOMI_RIEKI"), M(220000));
    EXPECT_EQ(m("KEI_KOMI_RIEKI_RITSU"), M(20));
    // The T_ profits set the selling total against what was ordered instead of the budget: 1000000
    // - 300000.
    EXPECT_EQ(m("T_KEI_RIEKI"), M(700000));
    EXPECT_EQ(m("T_KEI_RIEKI_RITSU"), M(70));
    EXPECT_EQ(m("T_KOJI_KEI_RIEKI"), M(700000));
    EXPECT_EQ(m("T_KEI_KOMI_RIEKI"), M(770000));
    EXPECT_EQ(m("T_KEI_KOMI_RIEKI_RITSU"), M(70));
    // What remains is budget less ordered, 800000 - 300000, and with tax 880000 - 330000.
    EXPECT_EQ(m("ZAN"), M(500000));
    EXPECT_EQ(m("KOJI_KEI_ZAN"), M(500000));
    EXPECT_EQ(m("ZAN_KOMI"), M(550000));
}

TEST_F(YosanFieldsTest, PricesWithTaxUseTheOrderedTotalWithTax)
{
    open(QStringLiteral("M_KOJI_KEI = 300, Y_KOJI_KEI = 200, TANKA_KUBUN = '税込'"));
    ordered(100, 110);
    // 税込 switches the source to the sum with tax, so the profit below is 300 - 110 and the
    // remainder 200 - 110.
    EXPECT_EQ(m("T_KOJI_KEI_KIKAN"), M(110));
    EXPECT_EQ(m("T_KOJI_KEI_RIEKI"), M(190));
    // 190 / 300 as a percentage, kept to four decimals. M() takes whole units only, hence the
    // parse.
    EXPECT_EQ(m("T_KOJI_KEI_RIEKI_RITSU"), *Money::parse(QStringLiteral("63.3333")));
    EXPECT_EQ(m("KOJI_KEI_ZAN"), M(90));
}

TEST_F(YosanFieldsTest, ZeroSellingTotalsLeaveRatesEmpty)
{
    // No selling total is given, so it counts as zero and the profits are simply the negated
    // costs.
    open(QStringLiteral("Y_KEI = 800, Y_KOJI_KEI = 800"));
    ordered(300, 330);
    EXPECT_EQ(m("KEI_RIEKI"), M(-800));
    EXPECT_EQ(m("T_KEI_RIEKI"), M(-300));
    for (const char *r : {"KOJI_KEI_RIEKI_RITSU", "KEI_RIEKI_RITSU", "KEI_KOMI_RIEKI_RITSU", "T_KOJI_KEI_RIEKI_RITSU",
                          "T_KEI_RIEKI_RITSU", "T_KEI_KOMI_RIEKI_RITSU"}) {
        SCOPED_TRACE(r);
        // A zero divisor must give an empty field, which IsNull tells apart from a computed rate
        // of 0.
        EXPECT_TRUE(f(r).IsNull());
    }
}

TEST_F(YosanFieldsTest, LineRemainingBudget)
{
    dm.SQLC_DB.execute(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, Y_KEI, Y_SYOKEI) VALUES "
                                      "('0000000001', '0000000001', '0000000001', 5000, 9000)"));
    dm.SQLC_DB.execute(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, Y_KEI) VALUES "
                                      "('0000000002', '0000000001', '0000000002', 700)"));
    dm.SQLC_DB.execute(QStringLiteral("INSERT INTO T_TYUMON (T_ID, M_ID) VALUES ('0000000001', '0000000001')"));
    dm.SQLC_DB.execute(QStringLiteral("INSERT INTO T_TYUMON_SUB (T_SUB_ID, T_ID, M_LINK_ID, T_KEI, T_SYOKEI) VALUES "
                                      "('0000000001', '0000000001', '0000000001', 1200, 10000)"));
    ds::ClientDataSet &s = *dm.CDS_YOSAN_SUB;
    // The joins go by M_LINK_ID and are outer, so the line without an order still appears. ORDER
    // BY fixes which line s.Next() reaches.
    s.CommandText = QStringLiteral(
        "SELECT S.*, TS.T_ID, TS.T_SUB_ID, TS.KOMOKU_NO AS T_KOMOKU_NO, TS.KOMOKU_NAME AS T_KOMOKU_NAME, "
        "TS.SHIYO AS T_SHIYO, TS.SU AS T_SU, TS.TANI AS T_TANI, TS.T_TANKA, TS.T_KEI, TS.T_SYOKEI, "
        "TS.TAX_FLG AS T_TAX_FLG, T.HATTYUSAKI_ID AS TYUMON_HATTYUSAKI_ID, T.T_NO, T.HAKKO_DATE, "
        "T.JYOKYO_FLG AS T_JYOKYO_FLG, TS.BIKOU AS T_BIKOU FROM T_MITSUMORI_SUB S "
        "LEFT JOIN T_TYUMON_SUB TS ON TS.M_LINK_ID = S.M_LINK_ID LEFT JOIN T_TYUMON T ON T.T_ID = TS.T_ID "
        "ORDER BY S.M_SUB_ID");
    s.Open(dm.SQLC_DB);
    ASSERT_EQ(s.RecordCount(), 2);
    auto money = [&s](const char *n) { return s.FieldByName(QString::fromLatin1(n)).AsMoney(); };
    // 5000 - 1200; the subtotal below is overspent, 9000 - 10000, and stays negative instead of
    // stopping at zero.
    EXPECT_EQ(money("YOSAN_ZAN"), M(3800));
    EXPECT_EQ(money("YOSAN_ZAN_SYOKEI"), M(-1000));
    s.Next();
    EXPECT_EQ(money("YOSAN_ZAN"), M(700));  // no order: the whole budget
    // Neither a budget subtotal nor an order exists here, and the field reads as zero.
    EXPECT_EQ(money("YOSAN_ZAN_SYOKEI"), M(0));
}

}  // namespace
