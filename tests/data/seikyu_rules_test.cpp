// The invoice arithmetic: header chain with previous billing and balance,
// typed negative amounts, tax-mode corrections, the tree roll-up and line
// events.
#include "data/rules/invoice/seikyu_editor.h"
#include "platform/dataset/dataset.h"
#include "tests/data/dm_fixture.h"
#include "tests/data/document_fixture.h"

#include <map>
#include <vector>

#include "tests/support/money_printer.h"

namespace {

class SeikyuEditor : public ISeikyuEditor {
public:
    TSeikyuTree &VST() override { return tree; }
    bool ON_INSERT_FLG() const override { return inserting; }
    void A_SV_POINT() override {}
    void A_ACTION_CONTROL() override {}
    void PageRowsChanged() override {}
    void FocusGridsAfterInsert() override {}

    TSeikyuTree tree;
    bool inserting = false;
};

QString sid(int id) { return QStringLiteral("%1").arg(id, 10, 10, QLatin1Char('0')); }
Money M(int units) { return Money::fromInt(units); }

class SeikyuRulesTest : public ModulesFixture {
protected:
    void SetUp() override
    {
        ModulesFixture::SetUp();
        dm.SQLC_DB.execute(QStringLiteral("INSERT INTO T_SEIKYU (S_ID) VALUES ('0000000001')"));
    }
    void TearDown() override
    {
        F_seikyu_sub = nullptr;
        ModulesFixture::TearDown();
    }
    void line(int id, int parent, Values values = {})
    {
        values[QStringLiteral("S_SUB_ID")] = sid(id);
        values[QStringLiteral("S_ID")] = sid(1);
        values[QStringLiteral("S_LINK_ID")] = sid(id);
        values[QStringLiteral("P_S_LINK_ID")] = parent ? sid(parent) : TDM_db_m::NO_ID;
        levels_[id] = parent ? levels_[parent] + 1 : 0;
        values[QStringLiteral("NODE_LEVEL")] = levels_[id];
        docfix::insertRow(dm.SQLC_DB, QStringLiteral("T_SEIKYU_SUB"), values);
    }
    void header(Values values)
    {
        docfix::updateRows(dm.SQLC_DB, QStringLiteral("T_SEIKYU"), values, QStringLiteral("S_ID = '0000000001'"));
    }
    void open()
    {
        dm.CDS_SEIKYU->Params()[QStringLiteral("S_ID")] = sid(1);
        dm.CDS_SEIKYU->Open(dm.SQLC_DB);
        sub().Params()[QStringLiteral("S_ID")] = sid(1);
        sub().Open(dm.SQLC_DB);
        TDM_db_m::Seikyu_TreeBuild(ed.tree, sub());
        F_seikyu_sub = &ed;
        dm.CHANGE_POST_FLG = true;
    }
    void focus(int id)
    {
        ASSERT_TRUE(sub().Locate(QStringLiteral("S_SUB_ID"), sid(id)));
        ed.tree.FocusedNode = ed.tree.Find(sid(id));
        ASSERT_NE(ed.tree.FocusedNode, tree::NoNode);
        sub().Edit();
    }
    ds::ClientDataSet &sub() { return *dm.CDS_SEIKYU_SUB; }
    Money money(int id, const char *field)
    {
        const QVariant v = sub().Lookup(QStringLiteral("S_SUB_ID"), sid(id), QString::fromLatin1(field));
        return v.isNull() ? Money{} : Money::fromDouble(v.toDouble());
    }
    ds::Field &h(const char *name) { return dm.CDS_SEIKYU->FieldByName(QString::fromLatin1(name)); }
    Money hm(const char *name) { return h(name).IsNull() ? Money{} : h(name).AsMoney(); }
    void set(const char *field, const QVariant &v)
    {
        if (dm.CDS_SEIKYU->State() == ds::DataSetState::Browse)
            dm.CDS_SEIKYU->Edit();
        h(field).SetValue(v);
    }
    void type(const char *field, const QString &text)
    {
        if (dm.CDS_SEIKYU->State() == ds::DataSetState::Browse)
            dm.CDS_SEIKYU->Edit();
        h(field).SetText(text);
    }

    SeikyuEditor ed;
    std::map<int, int> levels_;
};

TEST_F(SeikyuRulesTest, PricesWithoutTaxSubtractPreviousBilling)
{
    header({{"TANKA_KUBUN", QStringLiteral("税抜")}, {"TAX_RITSU", 10}, {"ROUMUHI_HOU", QStringLiteral("入力")}});
    open();
    set("S_SUM_UCHIWAKE", 100000);
    type("S_BE_NEBIKI", QStringLiteral("10000"));
    type("S_KISEIKYU", QStringLiteral("-33000"));
    type("S_KISEIKYU_TAX", QStringLiteral("3000"));
    EXPECT_EQ(hm("S_BE_NEBIKI"), M(-10000));
    EXPECT_EQ(hm("S_KOJI_KEI"), M(90000));
    EXPECT_EQ(hm("S_KEI"), M(90000));
    EXPECT_EQ(hm("S_KEI_TAX"), M(9000));
    EXPECT_EQ(hm("S_TAX"), M(6000));
    EXPECT_EQ(hm("S_KEI_KOMI"), M(66000));
    // Balance after advance payments (held negative in memory).
    EXPECT_EQ(hm("SASHIHIKI"), M(66000));
    set("UCHIKIN", -20000);
    EXPECT_EQ(hm("SASHIHIKI"), M(46000));
    dm.CDS_SEIKYUCalcFields(*dm.CDS_SEIKYU);
    EXPECT_EQ(hm("UCHIKIN_PLUS"), M(20000));
    EXPECT_EQ(hm("S_KEI_NUKI"), M(60000));
    // An after-tax discount lowers the amount invoiced only.
    type("S_AF_NEBIKI", QStringLiteral("1000"));
    EXPECT_EQ(hm("S_KEI_KOMI"), M(65000));
    EXPECT_EQ(hm("S_KEI_TAX"), M(9000));
    type("S_AF_NEBIKI", QString());
    EXPECT_TRUE(h("S_AF_NEBIKI").IsNull());
    EXPECT_EQ(hm("S_KEI_KOMI"), M(66000));
}

TEST_F(SeikyuRulesTest, PricesWithTaxKeepOwnTaxApartFromPreviousBilling)
{
    struct Case {
        const char *name;
        int nonTaxable;  // amount of a non-taxable line
        int ownTax, shownTax, kei;
    } cases[] = {
        {"all taxable", 0, 10000, 5000, 50000},
        // The non-taxable part is capped by the own works (110,000), not by
        // the 55,000 left after the previous billing.
        {"non-taxable 60,000", 60000, 4545, -455, 55455},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        header({{"TANKA_KUBUN", QStringLiteral("税込")}, {"TAX_RITSU", 10}, {"ROUMUHI_HOU", QStringLiteral("入力")}});
        line(1, 0, {{"S_KEI", 110000 - c.nonTaxable}});
        if (c.nonTaxable)
            line(2, 0, {{"S_KEI", c.nonTaxable}, {"TAX_FLG", QStringLiteral("※")}});
        open();
        set("S_SUM_UCHIWAKE", 110000);
        type("S_KISEIKYU", QStringLiteral("55000"));
        type("S_KISEIKYU_TAX", QStringLiteral("5000"));
        EXPECT_EQ(hm("S_HIKAZEI"), M(c.nonTaxable));
        EXPECT_EQ(hm("S_KEI_KOMI"), M(55000));
        EXPECT_EQ(hm("S_KEI_TAX"), M(c.ownTax));
        EXPECT_EQ(hm("S_TAX"), M(c.shownTax));
        EXPECT_EQ(hm("S_KEI"), M(c.kei));
        dm.CDS_SEIKYU->Close();
        sub().Close();
        dm.SQLC_DB.execute(QStringLiteral("DELETE FROM T_SEIKYU_SUB"));
    }
}

// As on the estimate: 0.105 × 5.2614 is taken to four decimals before the
// division, so the contained tax is 0, not 1.
TEST_F(SeikyuRulesTest, ContainedTaxRoundsRateTimesAmountFirst)
{
    header({{"TANKA_KUBUN", QStringLiteral("税込")}, {"TAX_RITSU", 10.5}, {"ROUMUHI_HOU", QStringLiteral("入力")}});
    open();
    set("S_SUM_UCHIWAKE", 5.2614);
    const Money amount = *Money::parse(QStringLiteral("5.2614"));
    EXPECT_EQ(hm("S_KEI_KOMI"), amount);
    EXPECT_EQ(hm("S_KEI_TAX"), M(0));
    EXPECT_EQ(hm("S_TAX"), M(0));
    EXPECT_EQ(hm("S_KEI"), amount);
}

// Non-taxable lines above the total left after a large discount: the
// non-taxable part stops at the total and the tax at zero.
TEST_F(SeikyuRulesTest, PricesWithoutTaxCapNonTaxableLinesAtTheTotal)
{
    header({{"TANKA_KUBUN", QStringLiteral("税抜")}, {"TAX_RITSU", 10}, {"ROUMUHI_HOU", QStringLiteral("入力")}});
    line(1, 0, {{"S_KEI", 30000}});
    line(2, 0, {{"S_KEI", 70000}, {"TAX_FLG", QStringLiteral("※")}});
    open();
    set("S_SUM_UCHIWAKE", 100000);
    EXPECT_EQ(hm("S_HIKAZEI"), M(70000));
    EXPECT_EQ(hm("S_KEI_TAX"), M(3000));
    type("S_BE_NEBIKI", QStringLiteral("50000"));
    EXPECT_EQ(hm("S_KEI"), M(50000));
    EXPECT_EQ(hm("S_HIKAZEI"), M(50000));
    EXPECT_EQ(hm("S_KEI_TAX"), M(0));
    EXPECT_EQ(hm("S_TAX"), M(0));
    EXPECT_EQ(hm("S_KEI_KOMI"), M(50000));
}

// The six insurance amounts follow the amount mode (KEI_HASU), never the tax
// mode: labour 1,234,567 at 100 % of each rate leaves a fraction on all six.
TEST_F(SeikyuRulesTest, WelfareCostRoundedByTheAmountModeNotTheTaxMode)
{
    const char *amounts[] = {"S_H_FUKURIHI_KENPO", "S_H_FUKURIHI_KAIGO", "S_H_FUKURIHI_KOSEI",
                             "S_H_FUKURIHI_JIDO",  "S_H_FUKURIHI_KOYO",  "S_H_FUKURIHI_ROSAI"};
    // 19,135.7885  3,086.4175  16,419.7411  864.1969  13,580.237  3,703.701
    struct Case {
        const char *keiHasu, *taxHasu;
        int parts[6];
    } cases[] = {
        {"切捨て", "切上げ", {19135, 3086, 16419, 864, 13580, 3703}},
        {"切上げ", "切捨て", {19136, 3087, 16420, 865, 13581, 3704}},
        {"四捨五入", "切上げ", {19136, 3086, 16420, 864, 13580, 3704}},
        {"", "切捨て", {19136, 3086, 16420, 864, 13580, 3704}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.keiHasu) + " / " + c.taxHasu);
        header({{"TANKA_KUBUN", QStringLiteral("税抜")}, {"TAX_RITSU", 10}, {"ROUMUHI_HOU", QStringLiteral("入力")},
                {"KEI_HASU", *c.keiHasu ? QVariant(QString::fromUtf8(c.keiHasu)) : QVariant()},
                {"TAX_HASU", QString::fromUtf8(c.taxHasu)}, {"H_FUKURIHI_CALC_FLG", QStringLiteral("1")},
                {"KENPO_K_RITSU", 100}, {"KENPO_RITSU", 1.55}, {"KAIGO_K_RITSU", 100}, {"KAIGO_RITSU", 0.25},
                {"KOSEI_K_RITSU", 100}, {"KOSEI_RITSU", 1.33}, {"JIDO_K_RITSU", 100}, {"JIDO_RITSU", 0.07},
                {"KOYO_K_RITSU", 100}, {"KOYO_RITSU", 1.1}, {"ROSAI_K_RITSU", 100}, {"ROSAI_RITSU", 0.3}});
        open();
        set("S_ROUMUHI", 1234567);
        int sum = 0;
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(hm(amounts[i]), M(c.parts[i])) << amounts[i];
            sum += c.parts[i];
        }
        EXPECT_EQ(hm("S_H_FUKURIHI"), M(sum));
        EXPECT_EQ(hm("S_KEI"), M(sum));
        dm.CDS_SEIKYU->Cancel();
        dm.CDS_SEIKYU->Close();
        sub().Close();
    }
}

TEST_F(SeikyuRulesTest, TaxModeSwitchClearsBeforeTaxDiscountAndSeparateTax)
{
    header({{"TANKA_KUBUN", QStringLiteral("税抜")}, {"TAX_RITSU", 10}, {"S_BE_NEBIKI", -1000},
            {"TAX_PRINT", QStringLiteral("消費税別途")}});
    open();
    set("TANKA_KUBUN", QStringLiteral("税込"));
    EXPECT_TRUE(h("S_BE_NEBIKI").IsNull());
    EXPECT_EQ(h("TAX_PRINT").AsString(), QStringLiteral("消費税出力"));
    EXPECT_EQ(shown, (QStringList{TDM_db_m::ZeikomiBeNebikiWarningText, TDM_db_m::ZeikomiTaxBettoWarningText}));
    type("S_BE_NEBIKI", QStringLiteral("500"));
    EXPECT_TRUE(h("S_BE_NEBIKI").IsNull());
    type("TAX_PRINT", QStringLiteral("消費税別途"));
    EXPECT_EQ(h("TAX_PRINT").AsString(), QStringLiteral("消費税出力"));
}

TEST_F(SeikyuRulesTest, RollUpExpenseSubtotalAndTotalLines)
{
    header({{"TANKA_KUBUN", QStringLiteral("税抜")}, {"TAX_RITSU", 10}, {"ROUMUHI_HOU", QStringLiteral("積算")}});
    line(1, 0, {{"S_SU", 1}, {"S_TANKA", 100}, {"S_KEI", 100}, {"ROUMUHI_FLG", QStringLiteral("●")}});
    line(2, 0, {{"S_SU", 1}, {"S_TANKA", 200}, {"S_KEI", 200}});
    line(3, 0, {{"KUBUN_FLG", QStringLiteral("経費(小計)")}, {"KEIHI_RITSU", 10}});
    line(4, 0, {{"KUBUN_FLG", QStringLiteral("小計")}});
    line(5, 0, {{"S_SU", 1}, {"S_TANKA", 50}, {"S_KEI", 50}});
    line(6, 0, {{"KUBUN_FLG", QStringLiteral("合計")}});
    open();
    focus(2);
    sub().FieldByName(QStringLiteral("S_TANKA")).SetAsMoney(M(200));
    ASSERT_TRUE(dm.CalcSeikyuSumKin(ed.tree.FocusedNode));
    EXPECT_EQ(money(3, "S_KEI"), M(30));
    EXPECT_EQ(money(4, "S_SYOKEI"), M(330));
    EXPECT_EQ(money(6, "S_SYOKEI"), M(380));
    EXPECT_EQ(hm("S_SUM_UCHIWAKE"), M(380));
    EXPECT_EQ(hm("S_ROUMUHI"), M(100));
    EXPECT_EQ(hm("S_KEI_TAX"), M(38));
    EXPECT_EQ(hm("S_KEI_KOMI"), M(418));
}

TEST_F(SeikyuRulesTest, ExpenseStepAndParentTransfer)
{
    struct Case {
        const char *mode;
        int expense;
    } cases[] = {{"切上げ", 13000}, {"切捨て", 12000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        header({{"TANKA_KUBUN", QStringLiteral("税抜")}, {"TAX_RITSU", 10}});
        line(1, 0, {{"S_SU", 1}, {"S_TANKA", 123450}, {"S_KEI", 123450}});
        line(2, 0,
             {{"KUBUN_FLG", QStringLiteral("経費(直前)")}, {"KEIHI_RITSU", 10}, {"KEIHI_MARUME", 1000},
              {"KEIHI_HASU_SYORI", QString::fromUtf8(c.mode)}});
        // Parents: "単価" × 2 and "金額" with quantity 2, children 1,500.
        line(3, 0, {{"S_SU", 2}, {"TENKI_KUBUN", QStringLiteral("単価")}});
        line(4, 3, {{"S_SU", 1}, {"S_TANKA", 1500}, {"S_KEI", 1500}});
        line(5, 0, {{"S_SU", 2}, {"TENKI_KUBUN", QStringLiteral("金額")}});
        line(6, 5, {{"S_SU", 1}, {"S_TANKA", 1500}, {"S_KEI", 1500}, {"TAX_FLG", QStringLiteral("※")}});
        open();
        focus(4);
        ASSERT_TRUE(dm.CalcSeikyuSumKin(ed.tree.FocusedNode));
        focus(6);
        ASSERT_TRUE(dm.CalcSeikyuSumKin(ed.tree.FocusedNode));
        EXPECT_EQ(money(2, "S_KEI"), M(c.expense));
        EXPECT_EQ(money(3, "S_TANKA"), M(1500));
        EXPECT_EQ(money(3, "S_KEI"), M(3000));
        EXPECT_EQ(money(5, "S_KEI"), M(1500));
        EXPECT_EQ(money(5, "S_TANKA"), M(750));
        EXPECT_EQ(hm("S_SUM_UCHIWAKE"), M(123450 + c.expense + 3000 + 1500));
        // A non-taxable line under a "金額" parent counts once.
        EXPECT_EQ(hm("S_HIKAZEI"), M(1500));
        dm.CDS_SEIKYU->Close();
        sub().Close();
        dm.SQLC_DB.execute(QStringLiteral("DELETE FROM T_SEIKYU_SUB"));
    }
}

// Products rounded to four decimals before the next step: the labour cost
// by rate (the works total × the rate, then ÷ 100) and the non-taxable part
// under "単価" parents (their quantities multiplied exactly, the product
// with the line rounded once).
TEST_F(SeikyuRulesTest, LabourByRateAndNonTaxablePartRoundOnceAtFourDecimals)
{
    struct Case {
        const char *name;
        Values header;
        std::vector<double> parents;  // quantities of "単価" parents, outermost first
        Values leaf;
        std::map<const char *, const char *> expected;
    } cases[] = {
        // 10000.0503 × 0.1 = 1000.0050, ÷ 100 = 10.0000, up: 10 (in one
        // step 10.0000503 would round up to 11).
        {"labour by rate, product first",
         {{"KEI_HASU", QStringLiteral("切上げ")}, {"TAX_HASU", QStringLiteral("切捨て")}, {"TAX_RITSU", 10},
          {"ROUMUHI_HOU", QStringLiteral("労務費率")}, {"ROUMUHI_RITSU", 0.1}, {"H_FUKURIHI_CALC_FLG", QStringLiteral("1")},
          {"KENPO_K_RITSU", 100}, {"KENPO_RITSU", 10}},
         {},
         {{"S_KEI", 10000.0503}},
         {{"S_ROUMUHI", "10"}, {"S_H_FUKURIHI", "1"}, {"S_KEI_TAX", "1000"}, {"S_KOJI_KEI", "10000.0503"}}},
        // 9999.9497 × 0.1 = 999.9950, ÷ 100 = 9.99995: the tie goes to the
        // even 10.0000, truncated 10; the welfare cost follows (10 × 10 % = 1).
        {"labour by rate, quotient to even",
         {{"KEI_HASU", QStringLiteral("切捨て")}, {"TAX_HASU", QStringLiteral("切捨て")}, {"TAX_RITSU", 10},
          {"ROUMUHI_HOU", QStringLiteral("労務費率")}, {"ROUMUHI_RITSU", 0.1}, {"H_FUKURIHI_CALC_FLG", QStringLiteral("1")},
          {"KENPO_K_RITSU", 100}, {"KENPO_RITSU", 10}},
         {},
         {{"S_KEI", 9999.9497}},
         {{"S_ROUMUHI", "10"}, {"S_H_FUKURIHI", "1"}, {"S_KEI_TAX", "1000"}}},
        {"non-taxable factor",
         {{"KEI_HASU", QStringLiteral("四捨五入")}, {"TAX_RITSU", 10}, {"ROUMUHI_HOU", QStringLiteral("入力")}},
         {0.0125, 0.0125, 0.0125, 0.0375},
         {{"S_SU", 1}, {"S_TANKA", 2048}, {"S_KEI", 2048}, {"TAX_FLG", QStringLiteral("※")}},
         {{"S_HIKAZEI", "0.0002"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        header(c.header);
        int id = 1;
        for (double q : c.parents) {
            line(id, id - 1, {{"S_SU", q}, {"TENKI_KUBUN", QStringLiteral("単価")}});
            ++id;
        }
        line(id, id - 1, c.leaf);
        open();
        // The roll-up from the leaf, as after its last typed value.
        focus(id);
        ASSERT_TRUE(dm.CalcSeikyuSumKin(ed.tree.FocusedNode));
        for (const auto &[field, value] : c.expected)
            EXPECT_EQ(hm(field), *Money::parse(QString::fromLatin1(value))) << field;
        dm.CDS_SEIKYU->Close();
        sub().Close();
        dm.SQLC_DB.execute(QStringLiteral("DELETE FROM T_SEIKYU_SUB"));
        levels_.clear();
    }
}

TEST_F(SeikyuRulesTest, LineEventsComputeAmountAndRefreshTree)
{
    header({{"TANKA_KUBUN", QStringLiteral("税抜")}, {"TAX_RITSU", 10}, {"KEI_HASU", QStringLiteral("切捨て")}});
    line(1, 0, {{"S_SU", 1}, {"S_TANKA", 100}, {"S_KEI", 100}});
    open();
    focus(1);
    sub().FieldByName(QStringLiteral("S_SU")).SetAsMoney(Money::fromDouble(2.5));
    sub().FieldByName(QStringLiteral("S_TANKA")).SetAsMoney(M(333));
    EXPECT_EQ(money(1, "S_KEI"), M(832));
    EXPECT_EQ(ed.tree.Data(ed.tree.Find(sid(1))).R_S_KEI, M(832));
    EXPECT_EQ(hm("S_SUM_UCHIWAKE"), M(832));
    sub().FieldByName(QStringLiteral("KOMOKU_NAME")).SetAsString(QStringLiteral("足場"));
    EXPECT_EQ(ed.tree.Data(ed.tree.Find(sid(1))).R_KOMOKU_NAME, QStringLiteral("足場"));
    sub().FieldByName(QStringLiteral("TAX_FLG")).SetText(QStringLiteral("x"));
    EXPECT_EQ(sub().FieldByName(QStringLiteral("TAX_FLG")).AsString(), QStringLiteral("※"));
}

// A line left out of the printout is one that bills nothing: given an
// amount it loses the mark on posting (it would be billed but not printed);
// at 0 yen it keeps it.
TEST_F(SeikyuRulesTest, ALineWithAnAmountLosesItsNoPrintMark)
{
    header({{"TANKA_KUBUN", QStringLiteral("税抜")}, {"TAX_RITSU", 10}, {"KEI_HASU", QStringLiteral("切捨て")}});
    line(1, 0, {{"S_SU", 1}, {"S_TANKA", 100}, {"S_KEI", 100}});
    open();
    for (const int amount : {0, 500}) {
        SCOPED_TRACE(amount);
        focus(1);
        sub().FieldByName(QStringLiteral("S_PRINT_FLG")).SetAsString(QStringLiteral("○"));
        sub().FieldByName(QStringLiteral("S_KEI")).SetAsMoney(M(amount));
        sub().Post();
        EXPECT_EQ(sub().FieldByName(QStringLiteral("S_PRINT_FLG")).IsNull(), amount != 0);
    }
}

TEST_F(SeikyuRulesTest, PostedTopLevelLinesTakeTheNoneParent)
{
    line(2, 0);
    line(3, 0);
    line(4, 3);
    // Rows from an older program: an empty and a NULL parent at the top.
    docfix::updateRows(dm.SQLC_DB, QStringLiteral("T_SEIKYU_SUB"), {{"P_S_LINK_ID", QVariant()}},
                       QStringLiteral("S_SUB_ID = '%1'").arg(sid(2)));
    docfix::updateRows(dm.SQLC_DB, QStringLiteral("T_SEIKYU_SUB"), {{"P_S_LINK_ID", QString()}},
                       QStringLiteral("S_SUB_ID = '%1'").arg(sid(3)));
    open();
    auto parentOf = [this](int id) {
        return sub().Lookup(QStringLiteral("S_SUB_ID"), sid(id), QStringLiteral("P_S_LINK_ID")).toString();
    };
    for (int id : {2, 3}) {
        focus(id);
        sub().FieldByName(QStringLiteral("KOMOKU_NAME")).SetAsString(QStringLiteral("名前%1").arg(id));
        sub().Post();
        EXPECT_EQ(parentOf(id), TDM_db_m::NO_ID) << id;
    }
    focus(4);
    sub().FieldByName(QStringLiteral("KOMOKU_NAME")).SetAsString(QStringLiteral("子"));
    sub().Post();
    EXPECT_EQ(parentOf(4), sid(3));
    // No focused node: the new line is a top-level one.
    ed.tree.FocusedNode = tree::NoNode;
    sub().Append();
    sub().Post();
    EXPECT_EQ(sub().FieldByName(QStringLiteral("P_S_LINK_ID")).AsString(), TDM_db_m::NO_ID);
    EXPECT_EQ(sub().FieldByName(QStringLiteral("NODE_LEVEL")).AsInteger(), 0);
}

TEST_F(SeikyuRulesTest, PageEndRowsCountEveryLine)
{
    dm.SQLC_DB.execute(QStringLiteral("DELETE FROM T_FORMAT"));
    dm.SQLC_DB.execute(QStringLiteral(
        "INSERT INTO T_FORMAT (FORMAT_ID, FORMAT_CD, RECORD_SU1, RECORD_SU2) VALUES ('0000000001', 'F1', 2, 3)"));
    if (lookup.CDS_T_FORMAT->Active())
        lookup.CDS_T_FORMAT->Close();
    lookup.CDS_T_FORMAT->Open(dm.SQLC_DB);
    line(2, 0);
    // Lines without quantity or amount still take a row.
    for (int i = 10; i < 17; ++i)
        line(i, 2);
    open();
    dm.S_KAI_P_ROW_SET();
    EXPECT_TRUE(dm.S_KAI_P_ROW_LIST.isEmpty());  // no report format yet
    set("FORMAT_ID", sid(1));
    sub().SetFilter(QStringLiteral("P_S_LINK_ID = '%1'").arg(sid(2)));
    sub().SetFiltered(true);
    dm.S_KAI_P_ROW_SET();
    EXPECT_EQ(dm.S_KAI_P_ROW_LIST, (QStringList{sid(12), sid(15)}));
}

}  // namespace
