// The estimate header chain (construction total, labour, welfare cost,
// non-taxable part, tax and totals, mode corrections) and the page-end rows
// of the printed breakdown.
#include "tests/data/mitsumori_fixture.h"

namespace {

const QString kZeikomi = QStringLiteral("税込");

class MitsumoriHeaderTest : public MitsumoriFixture {
protected:
    ds::Field &h(const char *name) { return dm.CDS_MITSUMORI->FieldByName(QString::fromLatin1(name)); }
    // Goes through SetText like a typed entry, so the rules for typing apply: "5000" in a discount
    // field becomes −5,000. setHeader() writes the value itself.
    void type(const char *field, const QString &text)
    {
        if (dm.CDS_MITSUMORI->State() == ds::DataSetState::Browse)
            dm.CDS_MITSUMORI->Edit();
        h(field).SetText(text);
    }
};

TEST_F(MitsumoriHeaderTest, PricesWithoutTaxByTaxMode)
{
    // The total before tax, 96,234, × 10 % is 9,623.4, so 四捨五入 and 切捨て agree on 9,623 and 切上げ
    // gives 9,624.
    struct Case {
        const char *hasu;
        int tax;
    } cases[] = {{"四捨五入", 9623}, {"切捨て", 9623}, {"切上げ", 9624}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hasu);
        // Welfare cost 12,340 × 100 % × 10 % = 1,234, labour typed.
        header({{"TANKA_KUBUN", QStringLiteral("税抜")}, {"TAX_RITSU", 10},
                {"TAX_HASU", QString::fromUtf8(c.hasu)}, {"ROUMUHI_HOU", QStringLiteral("入力")},
                {"H_FUKURIHI_CALC_FLG", QStringLiteral("1")}, {"KENPO_K_RITSU", 100}, {"KENPO_RITSU", 10}});
        open();
        setHeader("M_SUM_UCHIWAKE", 100000);
        type("M_BE_NEBIKI", QStringLiteral("5000"));
        setHeader("M_ROUMUHI", 12340);
        EXPECT_EQ(headerMoney("M_BE_NEBIKI"), M(-5000));
        EXPECT_EQ(headerMoney("M_KOJI_KEI"), M(95000));
        EXPECT_EQ(headerMoney("M_H_FUKURIHI"), M(1234));
        EXPECT_EQ(headerMoney("M_KEI"), M(96234));
        EXPECT_EQ(headerMoney("M_TAX"), M(c.tax));
        EXPECT_EQ(headerMoney("M_KEI_KOMI"), M(96234 + c.tax));
        // The after-tax discount comes off the total with tax, 105,857 − 234 = 105,623 in the
        // first case, and leaves the profit as it was.
        type("M_AF_NEBIKI", QStringLiteral("-234"));
        EXPECT_EQ(headerMoney("M_KEI_KOMI"), M(95000 + 1234 + c.tax - 234));
        EXPECT_EQ(headerMoney("KEI_RIEKI"), M(96234));  // nothing on the cost side
        // Drops the header edit and closes both datasets, so the next case can store another
        // rounding mode and open from the database again.
        dm.CDS_MITSUMORI->Cancel();
        dm.CDS_MITSUMORI->Close();
        sub().Close();
    }
}

TEST_F(MitsumoriHeaderTest, PricesWithTaxTakeTheTaxOutOfTheTotal)
{
    header({{"TANKA_KUBUN", kZeikomi}, {"TAX_RITSU", 10}, {"TAX_PRINT", QStringLiteral("消費税出力")}});
    open();
    setHeader("M_SUM_UCHIWAKE", 110000);
    type("M_AF_NEBIKI", QStringLiteral("1000"));
    EXPECT_EQ(headerMoney("M_AF_NEBIKI"), M(-1000));
    // 110,000 − 1,000 = 109,000 already contains the tax: 109,000 × 0.1 ÷ 1.1 = 9,909.09, so 9,909
    // is tax and 99,091 the total before tax.
    EXPECT_EQ(headerMoney("M_KOJI_KEI"), M(109000));
    EXPECT_EQ(headerMoney("M_KEI_KOMI"), M(109000));
    EXPECT_EQ(headerMoney("M_TAX"), M(9909));
    EXPECT_EQ(headerMoney("M_KEI"), M(99091));
    // A new tax mode reaches the tax at once.
    setHeader("TAX_HASU", QStringLiteral("切上げ"));
    // 9,909.09 is now rounded up; the total with tax does not move, so the extra 1 comes off the
    // total before tax.
    EXPECT_EQ(headerMoney("M_TAX"), M(9910));
    EXPECT_EQ(headerMoney("M_KEI"), M(99090));
    // A before-tax discount is refused with prices with tax.
    type("M_BE_NEBIKI", QStringLiteral("500"));
    EXPECT_TRUE(h("M_BE_NEBIKI").IsNull());
}

// The contained tax is rate × amount to four decimals, then ÷ (1 + rate):
// 0.105 × 5.2614 = 0.5524 (not 0.552447), ÷ 1.105 = 0.4999 → 0, where the
// one-step quotient 0.49995 would round to 0.5000 → 1.
TEST_F(MitsumoriHeaderTest, ContainedTaxRoundsRateTimesAmountFirst)
{
    header({{"TANKA_KUBUN", kZeikomi}, {"TAX_RITSU", 10.5}, {"TAX_PRINT", QStringLiteral("消費税出力")}});
    open();
    // The fraction is needed: 0.105 × a whole amount has at most three decimals, so the first
    // rounding would change nothing and both ways of calculating would agree.
    setHeader("M_SUM_UCHIWAKE", 5.2614);
    EXPECT_EQ(headerMoney("M_KEI_KOMI"), Mt("5.2614"));
    EXPECT_EQ(headerMoney("M_TAX"), M(0));
    EXPECT_EQ(headerMoney("M_KEI"), Mt("5.2614"));
}

// An insurance amount is labour × its K_RITSU percentage × its rate, rounded on its own in the
// KEI_HASU mode before the parts are added.
TEST_F(MitsumoriHeaderTest, WelfareCostRoundedPerInsurance)
{
    header({{"ROUMUHI_HOU", QStringLiteral("入力")}, {"KENPO_K_RITSU", 83.33}, {"KENPO_RITSU", 1.55},
            {"KAIGO_K_RITSU", 50}, {"KAIGO_RITSU", 0.25}, {"KOYO_RITSU", 1}, {"ROSAI_K_RITSU", 10},
            {"ROSAI_RITSU", 0.3}});
    open();
    struct Case {
        const char *hasu;
        int kenpo;
    } cases[] = {{"四捨五入", 15946}, {"切上げ", 15946}, {"切捨て", 15945}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hasu);
        setHeader("KEI_HASU", QString::fromUtf8(c.hasu));
        setHeader("H_FUKURIHI_CALC_FLG", QStringLiteral("1"));
        setHeader("M_ROUMUHI", 1234567);
        setHeader("Y_ROUMUHI", 1000000);
        EXPECT_EQ(headerMoney("M_H_FUKURIHI_KENPO"), M(c.kenpo));  // exactly 15,945.8526
        // 1,234,567 × 50 % × 0.25 % = 1,543.20875; 100 % ratio unset: 0.
        const int kaigo = std::string(c.hasu) == "切上げ" ? 1544 : 1543;
        EXPECT_EQ(headerMoney("M_H_FUKURIHI_KAIGO"), M(kaigo));
        EXPECT_EQ(headerMoney("M_H_FUKURIHI_KOYO"), M(0));
        // 1,234,567 × 10 % × 0.3 % = 370.3701.
        const int rosai = std::string(c.hasu) == "切上げ" ? 371 : 370;
        EXPECT_EQ(headerMoney("M_H_FUKURIHI_ROSAI"), M(rosai));
        // Adding rounded parts makes a difference: 切上げ gives 15,946 + 1,544 + 371 = 17,861, while
        // rounding the exact sum 17,859.43 once would give 17,860.
        EXPECT_EQ(headerMoney("M_H_FUKURIHI"), M(c.kenpo + kaigo + rosai));
        // Cost side: 1,000,000 × 83.33 % × 1.55 % = 12,916.15.
        EXPECT_EQ(headerMoney("Y_H_FUKURIHI_KENPO"), M(std::string(c.hasu) == "切上げ" ? 12917 : 12916));
        EXPECT_EQ(headerMoney("HOKENRYO_RITSU"), Mt("3.1"));  // the rates only
        // The typed labour is the base of the calculation and is not added itself; with no lines,
        // the total is the welfare cost alone.
        EXPECT_EQ(headerMoney("M_KEI"), M(c.kenpo + kaigo + rosai));

        // Switching the calculation off must empty the parts and both sums, not set them to 0. It
        // also leaves no amount of this rounding mode behind that could satisfy the checks of the
        // next one.
        setHeader("H_FUKURIHI_CALC_FLG", QVariant());
        for (const char *n : {"M_H_FUKURIHI_KENPO", "M_H_FUKURIHI_KAIGO", "M_H_FUKURIHI_KOSEI", "M_H_FUKURIHI_JIDO",
                              "M_H_FUKURIHI_KOYO", "M_H_FUKURIHI_ROSAI", "Y_H_FUKURIHI_KENPO", "Y_H_FUKURIHI_KAIGO",
                              "Y_H_FUKURIHI_KOSEI", "Y_H_FUKURIHI_JIDO", "Y_H_FUKURIHI_KOYO", "Y_H_FUKURIHI_ROSAI",
                              "M_H_FUKURIHI", "Y_H_FUKURIHI"})
            EXPECT_TRUE(h(n).IsNull()) << n;
        EXPECT_EQ(headerMoney("HOKENRYO_RITSU"), Mt("3.1"));
        EXPECT_EQ(headerMoney("M_KEI"), M(0));
    }
}

// Lines → roll-up → labour by the lines → welfare cost → non-taxable part → tax.
TEST_F(MitsumoriHeaderTest, FullChainFromLinesAndLabourMethods)
{
    header({{"TANKA_KUBUN", QStringLiteral("税抜")}, {"TAX_RITSU", 10}, {"ROUMUHI_HOU", QStringLiteral("積算")},
            {"H_FUKURIHI_CALC_FLG", QStringLiteral("1")}, {"KENPO_K_RITSU", 100}, {"KENPO_RITSU", 10},
            {"KOSEI_K_RITSU", 100}, {"KOSEI_RITSU", 5}});
    line(3, 0, {{"M_SU", 3}, {"TENKI_KUBUN", QStringLiteral("単価")}});
    line(4, 3, {{"M_SU", 1}, {"ROUMUHI_FLG", QStringLiteral("●")}});
    line(6, 0, {{"M_SU", 1}, {"M_KEI", 2000}, {"TENKI_KUBUN", QStringLiteral("金額")}});  // child counts once
    line(7, 6, {{"M_SU", 2}, {"M_TANKA", 1000}, {"M_KEI", 2000}, {"ROUMUHI_FLG", QStringLiteral("●")}});
    line(5, 0, {{"M_SU", 1}, {"M_TANKA", 5000}, {"M_KEI", 5000}, {"TAX_FLG", QStringLiteral("※")}});
    header({{"ROUMUHI_RITSU", 50}});
    open();

    focus(4);
    f("M_TANKA").SetAsMoney(M(10000));
    EXPECT_EQ(money(3, "M_KEI"), M(30000));
    EXPECT_EQ(headerMoney("M_SUM_UCHIWAKE"), M(37000));
    EXPECT_EQ(headerMoney("M_ROUMUHI"), M(32000));         // 10,000 × 3 + 2,000
    EXPECT_EQ(headerMoney("M_H_FUKURIHI_KENPO"), M(3200));
    EXPECT_EQ(headerMoney("M_H_FUKURIHI_KOSEI"), M(1600));
    EXPECT_EQ(headerMoney("M_H_FUKURIHI"), M(4800));
    EXPECT_EQ(headerMoney("M_HIKAZEI"), M(5000));
    EXPECT_EQ(headerMoney("M_KEI"), M(41800));
    EXPECT_EQ(headerMoney("M_TAX"), M(3680));               // (41,800 − 5,000) × 10 %
    EXPECT_EQ(headerMoney("M_KEI_KOMI"), M(45480));

    // By rate: half of the construction total; the lines no longer set it.
    setHeader("ROUMUHI_HOU", QStringLiteral("労務費率"));
    EXPECT_EQ(headerMoney("M_ROUMUHI"), M(18500));
    EXPECT_EQ(headerMoney("M_H_FUKURIHI"), M(2775));
    f("M_TANKA").SetAsMoney(M(20000));
    EXPECT_EQ(headerMoney("M_SUM_UCHIWAKE"), M(67000));
    EXPECT_EQ(headerMoney("M_ROUMUHI"), M(33500));
    EXPECT_EQ(headerMoney("M_KEI"), M(67000 + 5025));

    // Typed: kept through later line changes.
    setHeader("ROUMUHI_HOU", QStringLiteral("入力"));
    setHeader("M_ROUMUHI", 777);
    f("M_TANKA").SetAsMoney(M(30000));
    EXPECT_EQ(headerMoney("M_SUM_UCHIWAKE"), M(97000));
    EXPECT_EQ(headerMoney("M_ROUMUHI"), M(777));
    EXPECT_EQ(headerMoney("M_H_FUKURIHI"), M(117));  // 77.7 → 78, 38.85 → 39

    // A non-taxable part above the total is capped to it.
    setHeader("M_SUM_UCHIWAKE", 1000);  // as a unit-price switch would leave it
    // The marked line is worth 5,000, but the total is just 1,117. Without the cap the taxable
    // part would be −3,883 and the tax negative.
    EXPECT_EQ(headerMoney("M_HIKAZEI"), M(1000 + 117));
    EXPECT_EQ(headerMoney("M_TAX"), M(0));
}

TEST_F(MitsumoriHeaderTest, ModeSwitchesWarnAndCorrect)
{
    header({{"TANKA_KUBUN", QStringLiteral("税抜")}, {"TAX_RITSU", 10},
            {"TAX_PRINT", QStringLiteral("消費税別途")}, {"H_FUKURIHI_CALC_FLG", QStringLiteral("1")},
            {"ROUMUHI_HOU", QStringLiteral("入力")}, {"M_ROUMUHI", 10000}, {"KENPO_K_RITSU", 100},
            {"KENPO_RITSU", 10}});
    line(2, 0, {{"M_SU", 1}, {"M_TANKA", 5000}, {"M_KEI", 5000}});
    open();
    focus(2);
    sub().Cancel();
    type("M_BE_NEBIKI", QStringLiteral("-500"));
    type("M_AF_NEBIKI", QStringLiteral("300"));
    EXPECT_TRUE(h("M_AF_NEBIKI").IsNull());  // refused with the tax shown separately
    EXPECT_EQ(headerMoney("M_BE_NEBIKI"), M(-500));

    setHeader("TANKA_KUBUN", kZeikomi);
    // The warnings come in the order of the corrections, discount first. The list holds nothing
    // else, so the refusal of the after-tax discount above gave no message.
    EXPECT_EQ(shown, (QStringList{TDM_db_m::ZeikomiBeNebikiWarningText, TDM_db_m::ZeikomiTaxBettoWarningText}));
    EXPECT_TRUE(h("M_BE_NEBIKI").IsNull());
    EXPECT_EQ(h("TAX_PRINT").AsString(), QStringLiteral("消費税出力"));
    EXPECT_EQ(shown.at(0), QStringLiteral("税込単価では税抜値引きは使用できません。値引き額をクリアします。"));

    shown.clear();
    type("TAX_PRINT", QStringLiteral("消費税別途"));
    EXPECT_EQ(shown, QStringList{QStringLiteral("税込単価では消費税別途は選択できません。")});
    EXPECT_EQ(h("TAX_PRINT").AsString(), QStringLiteral("消費税出力"));

    // Accepted this time, because the correction above changed the print mode to 消費税出力.
    type("M_AF_NEBIKI", QStringLiteral("300"));
    EXPECT_EQ(headerMoney("M_AF_NEBIKI"), M(-300));
    shown.clear();
    setHeader("TANKA_M_FLG", QStringLiteral("単価見積"));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("単価見積では値引きは使用できません。値引き額をクリアします。"),
                                  QStringLiteral("単価見積では法定福利費の計算はできません。")}));
    EXPECT_TRUE(h("M_AF_NEBIKI").IsNull());
    EXPECT_TRUE(h("H_FUKURIHI_CALC_FLG").IsNull());
    EXPECT_TRUE(h("M_H_FUKURIHI").IsNull());
    EXPECT_EQ(headerMoney("M_SUM_UCHIWAKE"), M(0));
    EXPECT_EQ(headerMoney("M_KEI_KOMI"), M(0));

    // Refused in a unit-price estimate: a typed text clears, an empty one changes nothing.
    setHeader("M_AF_NEBIKI", -5);
    // The −5 went in as a value, past the rule for typing, so there is something for the two typed
    // texts to keep or clear.
    type("M_AF_NEBIKI", QString());
    EXPECT_EQ(headerMoney("M_AF_NEBIKI"), M(-5));
    type("M_AF_NEBIKI", QStringLiteral("7"));
    EXPECT_TRUE(h("M_AF_NEBIKI").IsNull());
}

// ---- Page-end rows ----

class MitsumoriPagesTest : public MitsumoriFixture {
protected:
    // Replaces the stored format and reopens the lookup, so the next run() works with it. The id
    // is the one the tests put in the header's FORMAT_ID.
    void format(Values v)
    {
        v[QStringLiteral("FORMAT_ID")] = sid(1);
        v[QStringLiteral("FORMAT_CD")] = QStringLiteral("F1");
        dm.SQLC_DB.execute(QStringLiteral("DELETE FROM T_FORMAT"));
        QStringList cols, vals;
        for (const auto &[k, x] : v) {
            cols << k;
            vals << literal(x);
        }
        dm.SQLC_DB.execute(
            QStringLiteral("INSERT INTO T_FORMAT (%1) VALUES (%2)").arg(cols.join(u','), vals.join(u',')));
        if (lookup.CDS_T_FORMAT->Active())
            lookup.CDS_T_FORMAT->Close();
        lookup.CDS_T_FORMAT->Open(dm.SQLC_DB);
    }
    void show(int parent)
    {
        // Shows one level as the window would: the children of a line, or the top level for 0.
        sub().SetFilter(parent ? QStringLiteral("P_M_LINK_ID = '%1'").arg(sid(parent))
                               : QStringLiteral("NODE_LEVEL = 0"));
        sub().SetFiltered(true);
    }
    QStringList ends(std::initializer_list<int> ids)
    {
        QStringList l;
        for (int i : ids)
            l << sid(i);
        return l;
    }
    QStringList run()
    {
        dm.M_KAI_P_ROW_SET();
        QStringList l = dm.M_KAI_P_ROW_LIST;
        // The order of the marks is not under test; the ten-digit ids sort as numbers and so match
        // ends() with its ids in rising order.
        l.sort();
        return l;
    }
};

TEST_F(MitsumoriPagesTest, SeparatePagesAndCostOnlyLines)
{
    header({{"FORMAT_ID", sid(1)}});
    line(2, 0, {{"M_SU", 1}});
    for (int i = 10; i < 17; ++i)
        line(i, 2, {{"M_SU", 1}});
    line(20, 0, {{"M_SU", 1}});
    line(21, 20, {{"M_SU", 1}});
    line(22, 20, {{"Y_SU", 1}, {"Y_TANKA", 100}, {"Y_KEI", 100}});  // cost side only
    for (int i = 23; i < 28; ++i)
        line(i, 20, {{"M_SU", 1}});
    format({{"RECORD_SU1", 2}, {"RECORD_SU2", 3}});
    open();
    show(2);
    EXPECT_EQ(run(), ends({12, 15}));
    show(20);
    EXPECT_EQ(run(), ends({24, 27}));
    format({{"RECORD_SU1", 2}, {"RECORD_SU2", 3}, {"Y_FLG", QStringLiteral("○")}});
    // With Y_FLG the cost-only line takes a row and both ends move up by one line: 21-23, 24-26,
    // and 27 is left over.
    EXPECT_EQ(run(), ends({23, 26}));

    // No format on the estimate: no marks.
    setHeader("FORMAT_ID", QVariant());
    EXPECT_TRUE(run().isEmpty());
}

TEST_F(MitsumoriPagesTest, TopLevelWithCoverOption)
{
    header({{"FORMAT_ID", sid(1)}});
    for (int i = 10; i < 19; ++i)
        if (i != 12)
            line(i, 0, {{"M_SU", 1}});
    line(12, 0, {{"CHILD_COUNT", 1}});  // a parent without quantity or amount takes no row
    line(31, 12);
    line(19, 0);  // a text-only line takes one
    open();
    show(0);
    format({{"RECORD_SU1", 2}, {"RECORD_SU2", 3}, {"DTL_ON_HYOSHI_FLG", QStringLiteral("○")}});
    // The cover option brings in RECORD_SU1 for the first page: 10 and 11, then 13-15 and 16-18.
    EXPECT_EQ(run(), ends({11, 15, 18}));
    format({{"RECORD_SU1", 2}, {"RECORD_SU2", 3}});
    // Without it the first page takes three rows as well: 10, 11, 13, then 14-16 and 17-19.
    EXPECT_EQ(run(), ends({13, 16, 19}));
    format({{"RECORD_SU1", 2}, {"RECORD_SU2", 5}, {"HIDE_CHILD_PRINT_FLG", QStringLiteral("●")}});
    EXPECT_TRUE(run().isEmpty());
}

TEST_F(MitsumoriPagesTest, ContinuousBreakdownsAndHiddenChildren)
{
    header({{"FORMAT_ID", sid(1)}});
    line(2, 0, {{"M_SU", 1}});
    line(3, 0, {{"M_SU", 1}, {"HIDE_CHILD_FLG", QStringLiteral("○")}});
    line(4, 0, {{"M_SU", 1}});
    for (int p : {2, 3, 4}) {
        line(p * 10, p, {{"M_SU", 1}});
        line(p * 10 + 1, p, {{"M_SU", 1}});
    }
    open();
    show(4);
    ed.tree.FocusedNode = ed.tree.Find(sid(40));

    // Rows: A 1-4, B heading 5 (a page end that marks nothing) to 8, C heading 9.
    format({{"RECORD_SU2", 5}, {"DTL_NOT_KAIPAGE_FLG", QStringLiteral("○")},
            {"HIDE_CHILD_PRINT_FLG", QStringLiteral("○")}});
    EXPECT_EQ(run(), ends({40}));

    struct Case {
        const char *hideChildPrint;
        std::initializer_list<int> marks;
    } cases[] = {
        {"○", {21, 31, 41}},  // every breakdown; no closing row after a full page
        {"", {21, 41}},       // the hidden breakdown is not printed
        {"●", {31}},          // only the hidden breakdown
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hideChildPrint);
        Values v{{"RECORD_SU2", 3}, {"DTL_NOT_KAIPAGE_FLG", QStringLiteral("○")}};
        if (*c.hideChildPrint)
            v[QStringLiteral("HIDE_CHILD_PRINT_FLG")] = QString::fromUtf8(c.hideChildPrint);
        format(v);
        EXPECT_EQ(run(), ends(c.marks));
    }

    // Separate pages count the shown level only.
    format({{"RECORD_SU2", 2}});
    EXPECT_EQ(run(), ends({41}));
}

}  // namespace
