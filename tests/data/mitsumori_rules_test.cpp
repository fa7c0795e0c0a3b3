// The estimate line rules and the roll-up on a real lines dataset, with a
// small editor standing in for the estimate window.
#include "tests/data/mitsumori_fixture.h"

namespace {

class MitsumoriRulesTest : public MitsumoriFixture {};

TEST_F(MitsumoriRulesTest, LineAmountByRoundingModeAndPercentUnit)
{
    line(2, 0);
    open();
    focus(2);
    // 3 × 1,234.5 = 3,703.5 gives 3,704 by 四捨五入, by 切上げ and with no mode, 3,703 by 切捨て. For
    // −200.5, half goes away from zero to −201, 切捨て goes toward zero and 切上げ toward the larger
    // value, so both give −200. With a percent unit, half or full width, the product is divided by
    // 100: 10 × 12,345 becomes 1,234.5.
    struct Case {
        const char *su, *tanka, *tani, *hasu;
        int kei;
    } cases[] = {
        {"3", "1234.5", "", "四捨五入", 3704}, {"3", "1234.5", "", "切捨て", 3703},
        {"3", "1234.5", "", "切上げ", 3704},   {"3", "1234.5", "", "", 3704},
        {"3", "1234.1", "", "切上げ", 3703},   {"-2", "100.25", "", "四捨五入", -201},
        {"-2", "100.25", "", "切捨て", -200},  {"-2", "100.25", "", "切上げ", -200},
        {"10", "12345", "%", "四捨五入", 1235}, {"10", "12345", "％", "切捨て", 1234},
        {"0.333", "3", "", "切上げ", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 x %2 %3 %4").arg(c.su, c.tanka, QString::fromUtf8(c.tani),
                                                        QString::fromUtf8(c.hasu)).toStdString());
        // The first four rows repeat the same quantity and price, so the amount has to follow the
        // mode and must not keep the previous result.
        setHeader("KEI_HASU", *c.hasu ? QVariant(QString::fromUtf8(c.hasu)) : QVariant());
        f("TANI").SetAsString(QString::fromUtf8(c.tani));
        f("M_TANKA").SetAsMoney(Mt(c.tanka));
        // No Post is called here: writing the quantity must carry the amount into the stored line,
        // the node and the header by itself.
        f("M_SU").SetAsMoney(Mt(c.su));
        EXPECT_EQ(f("M_KEI").AsMoney(), M(c.kei));
        EXPECT_EQ(money(2, "M_KEI"), M(c.kei));  // posted
        EXPECT_EQ(rec(2).R_M_KEI, M(c.kei));     // and in the node
        EXPECT_EQ(headerMoney("M_SUM_UCHIWAKE"), M(c.kei));
    }
}

TEST_F(MitsumoriRulesTest, ClearingQuantityOrPriceClearsTheAmount)
{
    line(2, 0, {{"M_SU", 2}, {"M_TANKA", 50}, {"M_KEI", 100}, {"Y_SU", 2}, {"Y_TANKA", 30}, {"Y_KEI", 60}});
    open();
    focus(2);
    // A missing factor makes the amount null, not 0, and the stored line follows at once. The
    // header sums count it as nothing and read 0.
    f("M_SU").Clear();
    EXPECT_TRUE(f("M_KEI").IsNull());
    EXPECT_TRUE(stored(2, "M_KEI").isNull());
    f("Y_TANKA").Clear();
    EXPECT_TRUE(f("Y_KEI").IsNull());
    EXPECT_EQ(headerMoney("M_SUM_UCHIWAKE"), M(0));
    EXPECT_EQ(headerMoney("Y_SUM_UCHIWAKE"), M(0));
}

TEST_F(MitsumoriRulesTest, PricesFollowListPriceAndRatesFollowPrices)
{
    line(2, 0, {{"M_SU", 1}, {"Y_SU", 1}});
    line(3, 0, {{"M_SU", 1}});
    line(4, 3, {{"M_SU", 1}, {"M_KEI", 100}});
    open();
    focus(2);
    // Exact: 250 × 64.4 ÷ 100 is 161, not a hair above it.
    setHeader("KEI_HASU", QStringLiteral("切上げ"));
    f("NEBIKI_RITSU").SetAsMoney(Mt("64.4"));
    f("TEIKA").SetAsMoney(M(250));
    EXPECT_EQ(f("M_TANKA").AsMoney(), M(161));
    EXPECT_EQ(f("M_KEI").AsMoney(), M(161));
    EXPECT_EQ(f("NEBIKI_RITSU").AsMoney(), Mt("64.4"));  // not derived back
    EXPECT_EQ(f("Y_TANKA").AsMoney(), M(0));             // no cost rate: 0

    setHeader("KEI_HASU", QVariant());
    // The rate is set first, so the list price gives 10,000 × 85 % = 8,500. The price of 8,000
    // typed next turns the rate into 80.
    f("NEBIKI_RITSU").SetAsMoney(M(85));
    f("TEIKA").SetAsMoney(M(10000));
    EXPECT_EQ(f("M_TANKA").AsMoney(), M(8500));

    f("M_TANKA").SetAsMoney(M(8000));
    EXPECT_EQ(f("NEBIKI_RITSU").AsMoney(), M(80));

    // Without a list price there is nothing to take a rate of: both prices empty, and through them
    // both amounts. A price typed afterwards stands without a rate.
    f("TEIKA").Clear();
    EXPECT_TRUE(f("M_TANKA").IsNull());
    EXPECT_TRUE(f("Y_TANKA").IsNull());
    EXPECT_TRUE(f("M_KEI").IsNull());
    EXPECT_TRUE(f("Y_KEI").IsNull());
    f("M_TANKA").SetAsMoney(M(10));
    EXPECT_TRUE(f("NEBIKI_RITSU").IsNull());

    // A list price on a parent line: the price stays, the rate follows.
    sub().Post();
    focus(3);
    f("M_TANKA").SetAsMoney(M(100));
    f("TEIKA").SetAsMoney(M(400));
    EXPECT_EQ(f("M_TANKA").AsMoney(), M(100));
    EXPECT_EQ(f("NEBIKI_RITSU").AsMoney(), M(25));
}

TEST_F(MitsumoriRulesTest, SellingPriceFromCostPrice)
{
    line(2, 0);
    open();
    // With no method set, as with 粗利率, the rate is a margin on the selling price: 7,100 ÷ 0.7 =
    // 10,142.86, in steps of 100 either 10,100 or, rounded up, 10,200. 上乗せ率 adds the rate to the
    // cost: 7,000 × 1.3 = 9,100. Step 0 works as 1, so 9,101.3 becomes 9,101. A margin of 100 %
    // would divide by zero and gives no price.
    struct Case {
        const char *method;
        int ritsu, keta;
        const char *hasu;
        int cost;
        std::optional<int> price;
    } cases[] = {
        {"", 30, 100, "四捨五入", 7000, 10000},       {"", 30, 100, "四捨五入", 7100, 10100},
        {"", 30, 100, "切上げ", 7100, 10200},         {"", 30, 100, "切捨て", 7100, 10100},
        {"上乗せ率", 30, 100, "四捨五入", 7000, 9100}, {"上乗せ率", 30, 0, "", 7001, 9101},
        {"", 100, 100, "四捨五入", 7000, std::nullopt}, {"粗利率", 25, 1000, "切捨て", 7100, 9000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2% step %3 cost %4").arg(QString::fromUtf8(c.method)).arg(c.ritsu)
                         .arg(c.keta).arg(c.cost).toStdString());
        setHeader("TANKA_HOU", *c.method ? QVariant(QString::fromUtf8(c.method)) : QVariant());
        setHeader("INI_RIEKI_RITSU", c.ritsu);
        setHeader("MARUME_KETA", c.keta);
        setHeader("MARUME_HASU", *c.hasu ? QVariant(QString::fromUtf8(c.hasu)) : QVariant());
        focus(2);
        // A price left from the round before would be kept and hide the result, so it goes first.
        // The cost is emptied at the end of the round, which makes the next one a real change even
        // when it repeats, as 7,100 does.
        f("M_TANKA").Clear();
        f("Y_TANKA").SetAsMoney(M(c.cost));
        if (c.price)
            EXPECT_EQ(f("M_TANKA").AsMoney(), M(*c.price));
        else
            EXPECT_TRUE(f("M_TANKA").IsNull());
        f("Y_TANKA").Clear();
    }
    // A selling price already present stays.
    setHeader("INI_RIEKI_RITSU", 30);
    f("M_TANKA").SetAsMoney(M(5));
    f("Y_TANKA").SetAsMoney(M(7000));
    EXPECT_EQ(f("M_TANKA").AsMoney(), M(5));
    // Without an initial profit rate nothing is derived.
    f("M_TANKA").Clear();
    f("Y_TANKA").Clear();
    setHeader("INI_RIEKI_RITSU", QVariant());
    f("Y_TANKA").SetAsMoney(M(7000));
    EXPECT_TRUE(f("M_TANKA").IsNull());
}

TEST_F(MitsumoriRulesTest, QuantityCopiedByInputOrder)
{
    line(2, 0, {{"M_TANKA", 10}, {"Y_TANKA", 7}});
    line(3, 0, {{"M_TANKA", 10}, {"Y_TANKA", 7}, {"Y_SU", 4}});
    open();
    focus(2);
    f("M_SU").SetAsMoney(M(5));
    EXPECT_EQ(f("Y_SU").AsMoney(), M(5));
    EXPECT_EQ(f("Y_KEI").AsMoney(), M(35));
    EXPECT_EQ(f("M_KEI").AsMoney(), M(50));
    sub().Post();
    focus(3);
    f("M_SU").SetAsMoney(M(5));
    EXPECT_EQ(f("Y_SU").AsMoney(), M(4));

    ed.order = QStringLiteral("実行→見積");
    // The copy now runs the other way and needs an empty target, hence the clearing; 6 × 10 = 60.
    f("M_SU").Clear();
    f("Y_SU").SetAsMoney(M(6));
    EXPECT_EQ(f("M_SU").AsMoney(), M(6));
    EXPECT_EQ(f("M_KEI").AsMoney(), M(60));
    f("Y_SU").SetAsMoney(M(2));
    EXPECT_EQ(f("M_SU").AsMoney(), M(6));  // present: kept
}

// A level of lines 1,000 / 2,000, a subtotal, 500, and an expense line.
TEST_F(MitsumoriRulesTest, RollUpSubtotalAndExpenseKinds)
{
    // The base of 経費(階層) runs across the subtotal: 1,000 + 2,000 + 500 = 3,500, 10 % is 350, cut
    // to hundreds 300, and 60 % of that is the cost, 180. 経費(小計) takes the lines since the
    // subtotal and 経費(直前) the line before, 500 in both cases; 10 % is 50, which the cut turns into
    // 0.
    struct Case {
        const char *kind;
        int keihiM, keihiY, levelM, levelY;
    } cases[] = {
        {"経費(階層)", 300, 180, 3800, 2880},
        {"経費(小計)", 0, 0, 3500, 2700},
        {"経費(直前)", 0, 0, 3500, 2700},
    };
    line(2, 0, {{"M_KEI", 1000}, {"Y_KEI", 800}});
    line(3, 0, {{"M_KEI", 2000}, {"Y_KEI", 1500}});
    line(4, 0, {{"KUBUN_FLG", "小計"}});
    line(5, 0, {{"M_KEI", 500}, {"Y_KEI", 400}});
    line(6, 0, {{"KEIHI_RITSU", 10}, {"KEIHI_RIEKI_RITSU", 60}, {"KEIHI_MARUME", 100}, {"KEIHI_HASU_SYORI", "切捨て"}});
    line(7, 0, {{"KUBUN_FLG", "合計"}});
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        sub().Locate(QStringLiteral("M_SUB_ID"), sid(6));
        sub().Edit();
        f("KUBUN_FLG").SetAsString(QString::fromUtf8(c.kind));
        sub().Post();
        // The kind was posted through Locate without moving the tree's focus, so the node is read
        // again by hand to match the stored line before the roll-up.
        TDM_db_m::Mitsumori_TreeData_Read(ed.tree.Data(ed.tree.Find(sid(6))), sub());
        ASSERT_TRUE(dm.CalcMitsumoriSumKin(ed.tree.Find(sid(2))));
        EXPECT_EQ(money(4, "M_SYOKEI"), M(3000));
        EXPECT_EQ(money(4, "Y_SYOKEI"), M(2300));
        EXPECT_EQ(money(4, "SYOKEI_RIEKI"), M(700));
        EXPECT_EQ(money(6, "M_KEI"), M(c.keihiM));
        EXPECT_EQ(money(6, "Y_KEI"), M(c.keihiY));
        EXPECT_EQ(rec(6).R_M_KEI, M(c.keihiM));
        // Unlike the subtotal, the total line counts from the head of the level and includes the
        // expense: 3,500 + 300 = 3,800 for the first kind.
        EXPECT_EQ(money(7, "M_SYOKEI"), M(c.levelM));
        EXPECT_EQ(money(7, "Y_SYOKEI"), M(c.levelY));
        // The total line's own sums are not added again.
        EXPECT_EQ(headerMoney("M_SUM_UCHIWAKE"), M(c.levelM));
        EXPECT_EQ(headerMoney("Y_SUM_UCHIWAKE"), M(c.levelY));
    }
    // A unit-price estimate has no total.
    setHeader("TANKA_M_FLG", QStringLiteral("単価見積"));
    dm.CalcMitsumoriSumKin(ed.tree.Find(sid(2)));
    // The lines still roll up and just the header sum is held at 0; the 3,500 belongs to the last
    // kind in the table.
    EXPECT_EQ(headerMoney("M_SUM_UCHIWAKE"), M(0));
    EXPECT_EQ(money(7, "M_SYOKEI"), M(3500));
}

TEST_F(MitsumoriRulesTest, ExpenseBaseAfterSubtotalAndAtTheHead)
{
    // Nothing stands before this line, so its base and its amount are 0.
    line(2, 0, {{"KEIHI_RITSU", 10}, {"KUBUN_FLG", "経費(直前)"}});  // head of the level
    line(3, 0, {{"M_KEI", 1000}});
    line(4, 0, {{"KUBUN_FLG", "小計"}});
    line(5, 0, {{"KEIHI_RITSU", 10}, {"KUBUN_FLG", "経費(直前)"}, {"KEIHI_HASU_SYORI", ""}});
    line(6, 0, {{"KEIHI_RITSU", 10}, {"KUBUN_FLG", "経費(階層)"}});  // right after another expense
    line(7, 0, {{"M_KEI", 1005}});
    line(8, 0, {{"KEIHI_RITSU", 10}, {"KUBUN_FLG", "経費(階層)"}, {"KEIHI_MARUME", 0}});
    open();
    ASSERT_TRUE(dm.CalcMitsumoriSumKin(ed.tree.Find(sid(3))));
    EXPECT_EQ(money(2, "M_KEI"), M(0));
    EXPECT_EQ(money(5, "M_KEI"), M(100));  // the subtotal's 1,000
    EXPECT_EQ(money(6, "M_KEI"), M(0));
    EXPECT_EQ(money(8, "M_KEI"), M(101));  // 100.5 half away from zero, unit 1
    EXPECT_EQ(headerMoney("M_SUM_UCHIWAKE"), M(1000 + 100 + 1005 + 101));
}

TEST_F(MitsumoriRulesTest, ParentTakesChildrenSumAsUnitPriceOrAmount)
{
    line(2, 0, {{"M_SU", 2}, {"Y_SU", 2}, {"TENKI_KUBUN", "単価"}});
    line(3, 2, {{"M_SU", 1}, {"M_TANKA", 1000}, {"M_KEI", 1000}, {"Y_KEI", 600}});
    line(4, 2, {{"M_SU", 1}, {"M_TANKA", 400}, {"M_KEI", 400}, {"Y_KEI", 300}});
    open();
    focus(4);
    f("M_TANKA").SetAsMoney(M(500));  // children now 1,500
    EXPECT_EQ(money(2, "M_TANKA"), M(1500));
    EXPECT_EQ(money(2, "M_KEI"), M(3000));
    EXPECT_EQ(money(2, "Y_TANKA"), M(900));
    EXPECT_EQ(money(2, "Y_KEI"), M(1800));
    EXPECT_EQ(stored(2, "CHILD_COUNT").toInt(), 2);
    EXPECT_EQ(headerMoney("M_SUM_UCHIWAKE"), M(3000));

    // Transfer into the amount: the unit price is derived back.
    sub().Post();
    focus(2);
    f("TENKI_KUBUN").SetAsString(QStringLiteral("金額"));
    sub().Post();  // refreshes the node
    // As the editor's line settings do: recompute from the first child.
    dm.CalcMitsumoriSumKin(ed.tree.FirstChild(ed.tree.Find(sid(2))));
    // The children's sum is the amount itself now, and the price is 1,500 ÷ 2 = 750.
    EXPECT_EQ(money(2, "M_KEI"), M(1500));
    EXPECT_EQ(money(2, "M_TANKA"), M(750));
    EXPECT_EQ(headerMoney("M_SUM_UCHIWAKE"), M(1500));

    // Quantity 3 and one decimal: 1,500 ÷ 3 = 500; 10,000 ÷ 3 = 3,333.3.
    focus(3);
    f("M_TANKA").SetAsMoney(M(9500));  // children 10,000
    focus(2);
    // The price is rounded to one decimal, but the amount is not worked out from it: 3 × 3,333.3
    // would be 9,999.9 instead of the children's 10,000.
    f("TANKA_MARUME").SetAsInteger(1);
    f("M_SU").SetAsMoney(M(3));
    EXPECT_EQ(f("M_TANKA").AsMoney(), Mt("3333.3"));
    EXPECT_EQ(f("M_KEI").AsMoney(), M(10000));
    ASSERT_EQ(shown.size(), 1);  // the transfer warning
    EXPECT_EQ(shown.front(), TDM_db_m::TenkiKingakuWarningText);
    // A price typed on such a parent stays; the amount stays the children's sum.
    f("M_TANKA").SetAsMoney(M(7));
    EXPECT_EQ(money(2, "M_TANKA"), M(7));
    EXPECT_EQ(money(2, "M_KEI"), M(10000));
    // With quantity 1 the price is left empty instead of repeating the amount, and the typed 7
    // goes with it.
    f("M_SU").SetAsMoney(M(1));
    EXPECT_TRUE(f("M_TANKA").IsNull());
}

TEST_F(MitsumoriRulesTest, UnitPriceParentWithoutQuantityCountsAsZero)
{
    line(2, 0, {{"TENKI_KUBUN", "単価"}});
    line(3, 2, {{"M_SU", 1}, {"M_TANKA", 1500}, {"M_KEI", 1500}});
    line(4, 0, {{"M_KEI", 10}});
    open();
    ASSERT_TRUE(dm.CalcMitsumoriSumKin(ed.tree.Find(sid(3))));
    EXPECT_EQ(money(2, "M_TANKA"), M(1500));
    EXPECT_TRUE(stored(2, "M_KEI").isNull());
    EXPECT_EQ(headerMoney("M_SUM_UCHIWAKE"), M(10));
}

TEST_F(MitsumoriRulesTest, CommonSupplierGoesToSubtotalsAndParent)
{
    line(2, 0);
    line(3, 2, {{"HATTYUSAKI_ID", "X"}, {"M_KEI", 1}});
    line(4, 2, {{"HATTYUSAKI_ID", "X"}, {"M_KEI", 1}});
    line(5, 2, {{"KUBUN_FLG", "小計"}});
    line(6, 2, {{"HATTYUSAKI_ID", "X"}, {"M_KEI", 1}});
    line(7, 2, {{"KUBUN_FLG", "小計"}});
    open();
    dm.CalcMitsumoriSumKin(ed.tree.Find(sid(3)));
    EXPECT_EQ(stored(2, "HATTYUSAKI_ID").toString(), u"X");
    EXPECT_EQ(stored(5, "HATTYUSAKI_ID").toString(), u"X");
    EXPECT_EQ(stored(7, "HATTYUSAKI_ID").toString(), u"X");

    focus(6);
    f("HATTYUSAKI_ID").SetAsString(QStringLiteral("Y"));
    EXPECT_TRUE(stored(2, "HATTYUSAKI_ID").isNull());
    EXPECT_EQ(stored(5, "HATTYUSAKI_ID").toString(), u"X");
    EXPECT_EQ(stored(7, "HATTYUSAKI_ID").toString(), u"Y");  // the only line of its section

    // A supplier typed on the parent goes to every descendant.
    focus(2);
    f("HATTYUSAKI_ID").SetAsString(QStringLiteral("Z"));
    for (int id : {3, 4, 6})
        EXPECT_EQ(stored(id, "HATTYUSAKI_ID").toString(), u"Z") << id;
    EXPECT_EQ(stored(2, "HATTYUSAKI_ID").toString(), u"Z");
    EXPECT_EQ(rec(4).R_HATTYUSAKI_ID, u"Z");
}

TEST_F(MitsumoriRulesTest, ChangeChainWritesEachFieldOncePerRealChange)
{
    line(2, 0, {{"M_SU", 1}, {"TENKI_KUBUN", "単価"}});
    line(3, 2, {{"M_TANKA", 100}, {"Y_TANKA", 60}, {"TEIKA", 200}});
    open();
    focus(3);
    std::map<QString, int> writes;
    QObject::connect(&sub(), &ds::ClientDataSet::fieldChanged,
                     [&writes](ds::Field *fld) { ++writes[fld->FieldName()]; });
    // The test editor counts the M_KAI_P_ROW_SET calls, which serves as a measure of how often the
    // roll-up ran.
    const int rollUpsBefore = ed.pageRowRuns;
    f("M_SU").SetAsMoney(M(3));
    // One quantity leads to three further writes: the copied Y_SU, 3 × 100 and 3 × 60. A second
    // write to a field would mean that a rule had run again without a real change.
    EXPECT_EQ(writes[QStringLiteral("M_SU")], 1);
    EXPECT_EQ(writes[QStringLiteral("Y_SU")], 1);
    EXPECT_EQ(writes[QStringLiteral("M_KEI")], 1);
    EXPECT_EQ(writes[QStringLiteral("Y_KEI")], 1);
    EXPECT_EQ(writes[QStringLiteral("NEBIKI_RITSU")], 0);
    EXPECT_EQ(writes[QStringLiteral("M_TANKA")], 0);
    EXPECT_LE(ed.pageRowRuns - rollUpsBefore, 3);
    EXPECT_EQ(money(2, "M_KEI"), M(300));

    // The same value again: nothing further changes.
    writes.clear();
    f("M_SU").SetAsMoney(M(3));
    EXPECT_EQ(writes[QStringLiteral("M_KEI")], 0);
    EXPECT_EQ(writes[QStringLiteral("Y_SU")], 0);

    // Price and rate derive each other once, not back and forth.
    writes.clear();
    // 150 ÷ 200 gives 75 %; the other way, 50 % of 200 gives 100. One write to each field shows
    // that the derived value did not set off the opposite rule.
    f("M_TANKA").SetAsMoney(M(150));
    EXPECT_EQ(writes[QStringLiteral("NEBIKI_RITSU")], 1);
    EXPECT_EQ(writes[QStringLiteral("M_TANKA")], 1);
    EXPECT_EQ(f("NEBIKI_RITSU").AsMoney(), M(75));
    writes.clear();
    f("NEBIKI_RITSU").SetAsMoney(M(50));
    EXPECT_EQ(writes[QStringLiteral("M_TANKA")], 1);
    EXPECT_EQ(writes[QStringLiteral("NEBIKI_RITSU")], 1);
    EXPECT_EQ(f("M_TANKA").AsMoney(), M(100));
    // The working flags must not stay up after the chain, and the posting switch turned on by
    // open() must still be on.
    EXPECT_FALSE(dm.ON_POST_FLG || dm.TANKA_CHANGE_FLG || dm.RITSU_CHANGE_FLG || dm.ON_BEFORE_POST_FLG);
    EXPECT_TRUE(dm.CHANGE_POST_FLG);
}

TEST_F(MitsumoriRulesTest, InsertedLinesTakeTheirPlaceAndBookkeeping)
{
    line(2, 0, {{"HATTYUSAKI_ID", "X"}});
    line(3, 2, {{"HATTYUSAKI_ID", "X"}});
    open();
    focus(3);
    sub().Post();
    sub().Append();
    const PVirtualNode n = ed.tree.FocusedNode;
    ASSERT_NE(n, tree::NoNode);
    EXPECT_EQ(ed.tree.Parent(n), ed.tree.Find(sid(2)));
    EXPECT_EQ(ed.tree.PrevSibling(n), ed.tree.Find(sid(3)));
    // The state is Edit, not Insert, and the parent already counts two children, so the line has
    // been stored with its ids before anything is typed.
    EXPECT_EQ(sub().State(), ds::DataSetState::Edit);
    const QString id = f("M_SUB_ID").AsString();
    EXPECT_EQ(ed.tree.Find(id), n);
    EXPECT_EQ(f("P_M_LINK_ID").AsString(), sid(2));
    EXPECT_EQ(f("NODE_LEVEL").AsInteger(), 1);
    EXPECT_EQ(f("M_ID").AsString(), sid(1));
    EXPECT_EQ(f("M_LINK_ID").AsString().size(), 10);
    EXPECT_EQ(f("HATTYUSAKI_ID").AsString(), u"X");
    EXPECT_EQ(stored(2, "CHILD_COUNT").toInt(), 2);

    // No focused node: a new top-level line with the "none" parent id.
    sub().Post();
    ed.tree.FocusedNode = tree::NoNode;
    sub().Append();
    EXPECT_EQ(ed.tree.Level(ed.tree.FocusedNode), 0);
    EXPECT_EQ(f("P_M_LINK_ID").AsString(), TDM_db_m::NO_ID);
    EXPECT_EQ(f("NODE_LEVEL").AsInteger(), 0);
}

TEST_F(MitsumoriRulesTest, TopLevelParentIdsReadAlike)
{
    // line() keeps a parent id passed to it, so null, an empty text and the "none" id all reach
    // the tree build, and all must give level 0.
    line(2, 0, {{"P_M_LINK_ID", QVariant()}});
    line(3, 0, {{"P_M_LINK_ID", ""}});
    line(4, 0);
    line(5, 4);
    open();
    for (int id : {2, 3, 4})
        EXPECT_EQ(ed.tree.Level(ed.tree.Find(sid(id))), 0) << id;
    EXPECT_EQ(ed.tree.Parent(ed.tree.Find(sid(5))), ed.tree.Find(sid(4)));
    // Posting a top-level line writes the "none" id.
    focus(2);
    f("KOMOKU_NAME").SetAsString(QStringLiteral("名前"));
    EXPECT_EQ(rec(2).R_KOMOKU_NAME, u"名前");  // the focused node follows the text
    sub().Post();
    EXPECT_EQ(stored(2, "P_M_LINK_ID").toString(), TDM_db_m::NO_ID);
}

TEST_F(MitsumoriRulesTest, MarksProfitAndBulkSwitches)
{
    line(2, 0, {{"M_SU", 1}});
    line(3, 2, {{"M_KEI", 0}, {"Y_KEI", 50}});
    open();
    focus(2);
    f("TAX_FLG").SetText(QStringLiteral("x"));
    f("ROUMUHI_FLG").SetText(QStringLiteral("x"));
    EXPECT_TRUE(f("TAX_FLG").IsNull());
    EXPECT_TRUE(f("ROUMUHI_FLG").IsNull());
    sub().Post();
    focus(3);
    // On a line without children a typed text, here x or 1, turns into the field's own mark, and
    // an empty text removes it.
    f("TAX_FLG").SetText(QStringLiteral("x"));
    f("ROUMUHI_FLG").SetText(QStringLiteral("1"));
    EXPECT_EQ(f("TAX_FLG").AsString(), u"※");
    EXPECT_EQ(f("ROUMUHI_FLG").AsString(), u"●");
    f("TAX_FLG").SetText(QString());
    EXPECT_TRUE(f("TAX_FLG").IsNull());
    sub().Post();
    // 0 − 50 = −50. The rate would divide by a selling amount of 0 and stays null, and
    // SYOKEI_RIEKI stays empty on a line that is no subtotal.
    EXPECT_EQ(money(3, "RIEKI"), M(-50));
    EXPECT_TRUE(stored(3, "RIEKI_RITSU").isNull());
    EXPECT_TRUE(stored(3, "SYOKEI_RIEKI").isNull());

    // The switches go up one at a time and down again, so a refusal can come from that one switch
    // alone.
    dm.ON_PASTE_FLG = true;
    EXPECT_FALSE(dm.CalcMitsumoriSumKin(ed.tree.Find(sid(3))));
    dm.ON_PASTE_FLG = false;
    dm.ON_CALC_FLG = true;
    EXPECT_FALSE(dm.CalcMitsumoriSumKin(ed.tree.Find(sid(3))));
    dm.ON_CALC_FLG = false;
    ed.inserting = true;
    EXPECT_FALSE(dm.CalcMitsumoriSumKin(ed.tree.Find(sid(3))));
    ed.inserting = false;
    // The tree is reached through the editor, so without one the roll-up has to give up before it
    // looks at the node it was handed.
    F_mitsumori_sub = nullptr;
    EXPECT_FALSE(dm.CalcMitsumoriSumKin(0));
}

}  // namespace
