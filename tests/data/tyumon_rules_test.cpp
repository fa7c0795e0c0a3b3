// The order rules on a real order header and its lines, with a small editor
// standing in for the order window.
#include "data/rules/order/tyumon_editor.h"
#include "platform/dataset/dataset.h"
#include "tests/data/dm_fixture.h"

#include <map>

#include "tests/support/money_printer.h"

namespace {

// Puts one order and its lines into a test database, opens both data sets and checks what the
// rules write as fields are set and lines are posted, appended, deleted or scrolled. line() and
// header() change the stored rows by SQL, so they run before open(), which selects the order and
// registers the stub editor in the global F_tyumon_sub. Tests then act through focus() and
// setHeader(), and read results with hm() for the header and money() for a line. Three flags on dm
// switch parts of the rules off or on during a test.
class TestTyumonEditor : public ITyumonEditor {
public:
    // Counts the call instead of acting on it, so a test can tell how often a scroll reached the
    // editor.
    void A_ACTION_CONTROL() override { ++actionRuns; }
    void A_SV_POINT() override { ++svPoints; }
    int actionRuns = 0;
    int svPoints = 0;
};

using Values = std::map<QString, QVariant>;
// Pads to ten digits: sid(7) gives "0000000007", the same form as the id literals in SetUp().
QString sid(int id) { return QStringLiteral("%1").arg(id, 10, 10, QLatin1Char('0')); }
Money M(int units) { return Money::fromInt(units); }
// Takes the amount as decimal text, so the cases need no floating-point literals. The text must be
// a valid amount, as the parse result is dereferenced directly.
Money Mt(const char *text) { return *Money::parse(QString::fromLatin1(text)); }

// Writes a value as SQL text: a string gets quotes, a number stays bare, so 1000 is written as
// 1000. A string must not hold a single quote itself.
QString literal(const QVariant &v)
{
    // Has to come first: an empty variant would otherwise be written as empty text and leave a gap
    // in the VALUES list.
    if (v.isNull())
        return QStringLiteral("NULL");
    if (v.typeId() == QMetaType::QString)
        return QStringLiteral("'%1'").arg(v.toString());
    return v.toString();
}

class TyumonRulesTest : public ModulesFixture {
protected:
    void SetUp() override
    {
        ModulesFixture::SetUp();
        // The later tests rely on these values: a rate of 10, prices without tax (税抜), and the
        // M_ID that a new line is expected to take over.
        dm.SQLC_DB.execute(QStringLiteral("INSERT INTO T_TYUMON (T_ID, M_ID, TAX_RITSU, TANKA_KUBUN) "
                                          "VALUES ('0000000001', '0000000007', 10, '税抜')"));
    }
    void TearDown() override
    {
        // ed is a member of the test object, so the global pointer must be cleared before that
        // object goes away.
        F_tyumon_sub = nullptr;
        ModulesFixture::TearDown();
    }
    // Stores one line of the order. The column names and the values come from one loop over the
    // map, so the two lists keep the same order.
    void line(int id, Values values = {})
    {
        values[QStringLiteral("T_SUB_ID")] = sid(id);
        values[QStringLiteral("T_ID")] = sid(1);
        QStringList cols, vals;
        for (const auto &[k, v] : values) {
            cols << k;
            vals << literal(v);
        }
        dm.SQLC_DB.execute(
            QStringLiteral("INSERT INTO T_TYUMON_SUB (%1) VALUES (%2)").arg(cols.join(u','), vals.join(u',')));
    }
    // sets is the bare SET part of the statement, for example "HATTYUSAKI_ID = '0000000100'".
    void header(const QString &sets)
    {
        dm.SQLC_DB.execute(QStringLiteral("UPDATE T_TYUMON SET %1 WHERE T_ID = '0000000001'").arg(sets));
    }
    // Opens the header and then the lines, both by the same order id. The editor is registered
    // last, which keeps whatever opening sets off out of its counters.
    void open()
    {
        hdr().Params()[QStringLiteral("T_ID")] = sid(1);
        hdr().Open(dm.SQLC_DB);
        sub().Params()[QStringLiteral("T_ID")] = sid(1);
        sub().Open(dm.SQLC_DB);
        F_tyumon_sub = &ed;
    }
    // Makes the line current and puts it in edit state, as the field writes that follow in the
    // tests need.
    void focus(int id)
    {
        ASSERT_TRUE(sub().Locate(QStringLiteral("T_SUB_ID"), sid(id)));
        sub().Edit();
    }
    ds::ClientDataSet &hdr() { return *dm.CDS_TYUMON; }
    ds::ClientDataSet &sub() { return *dm.CDS_TYUMON_SUB; }
    // Reads the current line, so the result depends on the last Locate, Next or Append; h() below
    // reads the header.
    ds::Field &f(const char *name) { return sub().FieldByName(QString::fromLatin1(name)); }
    ds::Field &h(const char *name) { return hdr().FieldByName(QString::fromLatin1(name)); }
    QVariant stored(int id, const char *field)
    {
        return sub().Lookup(QStringLiteral("T_SUB_ID"), sid(id), QString::fromLatin1(field));
    }
    Money money(int id, const char *field) { return Money::fromDouble(stored(id, field).toDouble()); }
    Money hm(const char *field) { return h(field).AsMoney(); }
    // Starts an edit only from the browse state, so several calls in a row continue one edit. It
    // does not post; a test that needs the header posted does that itself.
    void setHeader(const char *field, const QVariant &v)
    {
        if (hdr().State() == ds::DataSetState::Browse)
            hdr().Edit();
        h(field).SetValue(v);
    }

    TestTyumonEditor ed;
};

// A 小計 line (subtotal) gets 1000 + 2000 = 3000. The 合計 line (total) after it gets 3500, as it
// counts the amounts and not the subtotal. The header sums the plain lines to 3540.
TEST_F(TyumonRulesTest, SubtotalAndTotalLinesAndTaxWithoutTax)
{
    line(1, {{"T_KEI", 1000}});
    // The ※ marks a line without tax: its 2000 stays in the sum but goes to T_HIKAZEI and out of
    // the taxed base.
    line(2, {{"T_KEI", 2000}, {"TAX_FLG", QStringLiteral("※")}});
    line(3, {{"KUBUN_FLG", QStringLiteral("小計")}});
    line(4, {{"T_KEI", 500}});
    line(5, {{"KUBUN_FLG", QStringLiteral("合計")}});
    line(6, {{"T_KEI", 40}});
    // The stored 999 has to be replaced by the computed 40, not added to it.
    line(7, {{"KUBUN_FLG", QStringLiteral("合計")}, {"T_SYOKEI", 999}});
    open();
    // Called directly because rows inserted by SQL before opening have set off none of the data
    // set's handlers.
    ASSERT_TRUE(dm.CalcTyumonSumKin());
    EXPECT_EQ(money(3, "T_SYOKEI"), M(3000));
    EXPECT_EQ(money(5, "T_SYOKEI"), M(3500));
    EXPECT_EQ(money(7, "T_SYOKEI"), M(40));  // only the lines after the first total
    EXPECT_EQ(hm("T_SUM_UCHIWAKE"), M(3540));
    EXPECT_EQ(hm("T_HIKAZEI"), M(2000));
    EXPECT_EQ(hm("T_KEI"), M(3540));
    EXPECT_EQ(hm("T_TAX"), M(154));  // 1,540 × 10 % = 154
    EXPECT_EQ(hm("T_KEI_KOMI"), M(3694));
    EXPECT_EQ(hdr().State(), ds::DataSetState::Browse);  // header posted

    // Deleting the last two lines rolls up again.
    ASSERT_TRUE(sub().Locate(QStringLiteral("T_SUB_ID"), sid(7)));
    // No call to CalcTyumonSumKin() follows: the deletion itself must bring the header up to date.
    // Without the 40, the taxed base is 3500 - 2000 = 1500 and the tax 150.
    sub().Delete();
    ASSERT_TRUE(sub().Locate(QStringLiteral("T_SUB_ID"), sid(6)));
    sub().Delete();
    EXPECT_EQ(hm("T_SUM_UCHIWAKE"), M(3500));
    EXPECT_EQ(hm("T_TAX"), M(150));
    EXPECT_EQ(hm("T_KEI_KOMI"), M(3650));
}

TEST_F(TyumonRulesTest, EachSubtotalCountsOnlyTheLinesSinceThePreviousOne)
{
    line(1, {{"T_KEI", 1000}});
    line(2, {{"KUBUN_FLG", QStringLiteral("小計")}});
    line(3, {{"T_KEI", 300}});
    line(4, {{"KUBUN_FLG", QStringLiteral("小計")}});
    line(5, {{"KUBUN_FLG", QStringLiteral("合計")}});
    open();
    ASSERT_TRUE(dm.CalcTyumonSumKin());
    EXPECT_EQ(money(2, "T_SYOKEI"), M(1000));
    EXPECT_EQ(money(4, "T_SYOKEI"), M(300));
    EXPECT_EQ(money(5, "T_SYOKEI"), M(1300));
    EXPECT_EQ(hm("T_SUM_UCHIWAKE"), M(1300));
}

TEST_F(TyumonRulesTest, LineAmountByModeAndPercentUnitPostsAndRollsUp)
{
    line(1, {});
    open();
    // 3 × 333.33 = 999.99: 切上げ (round up) gives 1000, 切捨て (cut off) 999, and no mode rounds to the
    // nearest, 1000. With a percent sign as unit, half or full width, the quantity is a
    // percentage: 50 % of 10001 is 5000.5, cut to 5000. Rounding -999.99 up gives -999.
    struct Case {
        const char *su, *tanka, *tani, *hasu;
        int kei;
    } cases[] = {
        {"3", "333.33", "", "切上げ", 1000}, {"3", "333.33", "", "切捨て", 999}, {"3", "333.33", "", "", 1000},
        {"50", "10000", "%", "四捨五入", 5000}, {"50", "10001", "％", "切捨て", 5000},
        {"-3", "333.33", "", "切上げ", -999},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 x %2 %3 %4").arg(c.su, c.tanka, QString::fromUtf8(c.tani),
                                                        QString::fromUtf8(c.hasu)).toStdString());
        // Empty text in a case stands for a null field, that is, no rounding mode chosen.
        setHeader("KEI_HASU", *c.hasu ? QVariant(QString::fromUtf8(c.hasu)) : QVariant());
        hdr().Post();
        focus(1);
        f("TANI").SetAsString(QString::fromUtf8(c.tani));
        f("T_TANKA").SetAsMoney(Mt(c.tanka));
        // The quantity goes last, so the amount checked below comes from this case's unit, price
        // and quantity together.
        f("SU").SetAsMoney(Mt(c.su));
        EXPECT_EQ(f("T_KEI").AsMoney(), M(c.kei));
        EXPECT_EQ(money(1, "T_KEI"), M(c.kei));  // posted
        EXPECT_EQ(sub().State(), ds::DataSetState::Edit);
        EXPECT_EQ(hm("T_SUM_UCHIWAKE"), M(c.kei));
        sub().Post();
    }
}

// Clearing the quantity keeps the amount of 100, and an amount typed by hand reaches the header
// only when its line is posted: 100 + 700 = 800.
TEST_F(TyumonRulesTest, TypedAmountWithoutQuantityIsKeptAndCountedOnPost)
{
    line(1, {{"SU", 2}, {"T_TANKA", 50}, {"T_KEI", 100}});
    line(2, {});
    open();
    ASSERT_TRUE(dm.CalcTyumonSumKin());
    focus(1);
    f("SU").Clear();
    EXPECT_EQ(f("T_KEI").AsMoney(), M(100));  // kept

    sub().Post();
    focus(2);
    f("T_KEI").SetAsMoney(M(700));
    EXPECT_EQ(sub().State(), ds::DataSetState::Edit);  // not posted yet
    EXPECT_EQ(hm("T_SUM_UCHIWAKE"), M(100));
    sub().Post();
    EXPECT_EQ(hm("T_SUM_UCHIWAKE"), M(800));
}

// The amount is still worked out as 10 × 3 = 30 while the flag is set, but the line stays in edit
// state and the header sum is untouched until the flag is cleared and the roll-up is called.
TEST_F(TyumonRulesTest, ReadFlagBlocksPostsAndRollUpButNotTheAmount)
{
    line(1, {});
    open();
    dm.ON_TYUMON_READ_FLG = true;
    focus(1);
    f("T_TANKA").SetAsMoney(M(10));
    f("SU").SetAsMoney(M(3));
    EXPECT_EQ(f("T_KEI").AsMoney(), M(30));
    EXPECT_EQ(sub().State(), ds::DataSetState::Edit);
    sub().Post();
    // Null and not 0: the test's own Post has not led to a roll-up, and the header was stored
    // without a sum.
    EXPECT_TRUE(h("T_SUM_UCHIWAKE").IsNull());
    sub().Append();
    EXPECT_EQ(sub().State(), ds::DataSetState::Insert);  // not posted at once
    sub().Cancel();
    dm.ON_TYUMON_READ_FLG = false;
    ASSERT_TRUE(dm.CalcTyumonSumKin());
    EXPECT_EQ(hm("T_SUM_UCHIWAKE"), M(30));
}

// Append alone must leave a posted line, with T_ID and M_ID taken from the header and a line id of
// its own.
TEST_F(TyumonRulesTest, NewLineTakesIdsAndIsPostedAtOnce)
{
    open();
    sub().Append();
    EXPECT_EQ(sub().State(), ds::DataSetState::Browse);
    EXPECT_EQ(f("T_ID").AsString(), sid(1));
    EXPECT_EQ(f("M_ID").AsString(), QStringLiteral("0000000007"));
    EXPECT_EQ(f("T_SUB_ID").AsString().size(), 10);
    EXPECT_NE(f("T_SUB_ID").AsString(), TDM_db_m::NO_ID);
    EXPECT_EQ(hm("T_SUM_UCHIWAKE"), M(0));
}

TEST_F(TyumonRulesTest, ScrollRunsEditorActionsAndSavePoints)
{
    line(1, {});
    line(2, {});
    open();
    const int before = ed.actionRuns;
    sub().Next();
    EXPECT_EQ(ed.actionRuns, before + 1);
    EXPECT_EQ(ed.svPoints, 0);
    // A save point needs both this flag and a registered editor; the scroll above ran with the
    // flag off and made none.
    dm.TYUMON_SV_POINT_WRITE_FLG = true;
    sub().First();
    EXPECT_EQ(ed.svPoints, 1);
    F_tyumon_sub = nullptr;
    sub().Next();  // no editor: nothing to run
    EXPECT_EQ(ed.svPoints, 1);
}

// SetText() plays the user's typing: an x is stored as the mark ※, and empty text clears the field
// to null, not to an empty string.
TEST_F(TyumonRulesTest, NonTaxableMarkFromTypedText)
{
    line(1, {});
    open();
    focus(1);
    f("TAX_FLG").SetText(QStringLiteral("x"));
    EXPECT_EQ(f("TAX_FLG").AsString(), QStringLiteral("※"));
    f("TAX_FLG").SetText(QString());
    EXPECT_TRUE(f("TAX_FLG").IsNull());
}

TEST_F(TyumonRulesTest, TotalsWithAndWithoutTax)
{
    open();
    // Without tax (税抜) the tax is added: (3500 - 2000) × 10 % = 150, so 3650, and 1001 × 8 % =
    // 80.08 becomes 80 or 81 by mode. With tax (税込) it is taken out of the sum: (11000 - 5500) ×
    // 10 / 110 = 500 leaves 10500, and 1000 × 8 / 108 = 74.07 is cut to 74.
    struct Case {
        const char *kubun, *hasu;
        int ritsu, sum, hikazei, kei, tax, komi;
    } cases[] = {
        {"税抜", "", 10, 3500, 2000, 3500, 150, 3650},
        {"税抜", "切捨て", 8, 1001, 0, 1001, 80, 1081},
        {"税抜", "切上げ", 8, 1001, 0, 1001, 81, 1082},
        {"税抜", "", 10, 1000, 3000, 1000, -200, 800},  // non-taxable above the total: not capped
        {"税込", "", 10, 11000, 0, 10000, 1000, 11000},
        {"税込", "", 10, 11000, 5500, 10500, 500, 11000},
        {"税込", "切捨て", 8, 1000, 0, 926, 74, 1000},
        {"税込", "", -100, 1000, 0, 1000, 0, 1000},  // rate + 1 = 0: no contained tax
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4").arg(QString::fromUtf8(c.kubun), QString::fromUtf8(c.hasu))
                         .arg(c.ritsu)
                         .arg(c.sum)
                         .toStdString());
        setHeader("TAX_HASU", *c.hasu ? QVariant(QString::fromUtf8(c.hasu)) : QVariant());
        setHeader("TANKA_KUBUN", QString::fromUtf8(c.kubun));
        setHeader("TAX_RITSU", c.ritsu);
        setHeader("T_HIKAZEI", c.hikazei);
        // Set last, when the header already holds the case's other four inputs.
        setHeader("T_SUM_UCHIWAKE", c.sum);
        EXPECT_EQ(hm("T_KEI"), M(c.kei));
        EXPECT_EQ(hm("T_TAX"), M(c.tax));
        EXPECT_EQ(hm("T_KEI_KOMI"), M(c.komi));
        // The calculation must leave the flag down, since a raised flag stops the next one, as the
        // end of this test shows.
        EXPECT_FALSE(dm.ON_CALC_FLG);
    }
    dm.ON_CALC_FLG = true;  // an editor's bulk work: no totals
    setHeader("T_SUM_UCHIWAKE", 5);
    // Still the total of the last case: the new sum of 5 has changed nothing.
    EXPECT_EQ(hm("T_KEI_KOMI"), M(1000));
    dm.ON_CALC_FLG = false;
}

// Company flag n set to '1' keeps the order's own pair T_KOMOKUn_STR and T_KOMOKUn; the other
// pairs come from the supplier. With flags 2 and 5 set, O2 and own2 stay while S1 and text1 come
// in.
TEST_F(TyumonRulesTest, SupplierChangeCopiesOrderTextsByCompanyFlagsAndKeepsWhatItLacks)
{
    QStringList sets;
    for (int n = 1; n <= 10; ++n)
        sets << QStringLiteral("T_KOMOKU%1_STR = 'S%1', T_KOMOKU%1 = 'text%1'").arg(n);
    dm.SQLC_DB.execute(QStringLiteral("INSERT INTO T_HATTYUSAKI (HATTYUSAKI_ID, HATTYUSAKI_CD) VALUES "
                                      "('0000000100', 'H1')"));
    dm.SQLC_DB.execute(QStringLiteral("UPDATE T_HATTYUSAKI SET %1 WHERE HATTYUSAKI_ID = '0000000100'")
                           .arg(sets.join(u',')));
    QStringList own;
    for (int n = 1; n <= 10; ++n)
        own << QStringLiteral("T_KOMOKU%1_STR = 'O%1', T_KOMOKU%1 = 'own%1'").arg(n);
    header(own.join(u','));
    dm.SQLC_DB.execute(QStringLiteral("UPDATE T_KAISYA SET T_TENKI_FLG2 = '1', T_TENKI_FLG5 = '1'"));
    // The rule takes the flags and the supplier's items from these two lookup sets, so they have
    // to be open before the supplier changes.
    lookup.CDS_T_KAISYA->Open(dm.SQLC_DB);
    lookup.CDS_T_HATTYUSAKI->Open(dm.SQLC_DB);
    open();
    auto text = [this](const QString &n) { return h(n.toLatin1().constData()).AsString(); };

    setHeader("HATTYUSAKI_ID", QStringLiteral("0000000100"));
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE(n);
        const bool kept = n == 2 || n == 5;
        EXPECT_EQ(text(QStringLiteral("T_KOMOKU%1_STR").arg(n)), (kept ? QStringLiteral("O%1") : QStringLiteral("S%1")).arg(n));
        EXPECT_EQ(text(QStringLiteral("T_KOMOKU%1").arg(n)), (kept ? QStringLiteral("own%1") : QStringLiteral("text%1")).arg(n));
    }

    // An unknown supplier has none of the items: the order keeps what it shows.
    setHeader("HATTYUSAKI_ID", QStringLiteral("0000000999"));
    EXPECT_EQ(text(QStringLiteral("T_KOMOKU1_STR")), QStringLiteral("S1"));
    EXPECT_EQ(text(QStringLiteral("T_KOMOKU10")), QStringLiteral("text10"));
    EXPECT_EQ(text(QStringLiteral("T_KOMOKU2")), QStringLiteral("own2"));

    // Every flag set: only items 9 and 10 come from the supplier.
    dm.SQLC_DB.execute(QStringLiteral("UPDATE T_KAISYA SET T_TENKI_FLG1 = '1', T_TENKI_FLG3 = '1', T_TENKI_FLG4 = "
                                      "'1', T_TENKI_FLG6 = '1', T_TENKI_FLG7 = '1', T_TENKI_FLG8 = '1'"));
    dm.SQLC_DB.execute(QStringLiteral("UPDATE T_HATTYUSAKI SET T_KOMOKU1_STR = 'X1', T_KOMOKU9 = 'new9' "
                                      "WHERE HATTYUSAKI_ID = '0000000100'"));
    // An open set keeps the rows it has read, so both are reopened to show the updates made by
    // SQL.
    lookup.CDS_T_KAISYA->Close();
    lookup.CDS_T_KAISYA->Open(dm.SQLC_DB);
    lookup.CDS_T_HATTYUSAKI->Close();
    lookup.CDS_T_HATTYUSAKI->Open(dm.SQLC_DB);
    setHeader("HATTYUSAKI_ID", QStringLiteral("0000000100"));
    // Flag 1 is set now, so the supplier's X1 is not taken over and S1 from the first copy
    // remains.
    EXPECT_EQ(text(QStringLiteral("T_KOMOKU1_STR")), QStringLiteral("S1"));
    EXPECT_EQ(text(QStringLiteral("T_KOMOKU9")), QStringLiteral("new9"));
    EXPECT_EQ(text(QStringLiteral("T_KOMOKU10")), QStringLiteral("text10"));

    // The supplier list unreadable: every item stays as shown.
    lookup.CDS_T_KAISYA->Close();
    lookup.CDS_T_HATTYUSAKI->Close();
    setHeader("HATTYUSAKI_ID", QStringLiteral("0000000101"));
    EXPECT_EQ(text(QStringLiteral("T_KOMOKU2")), QStringLiteral("own2"));
    EXPECT_EQ(text(QStringLiteral("T_KOMOKU9")), QStringLiteral("new9"));
    EXPECT_EQ(text(QStringLiteral("T_KOMOKU10")), QStringLiteral("text10"));
}

// The postal code is followed by a space and the address parts are joined without one; the parts
// left null, 3 and 4, leave no gap. A new header gets its id and insert date on Append, before any
// post.
TEST_F(TyumonRulesTest, AddressAndNewHeader)
{
    dm.SQLC_DB.execute(QStringLiteral("INSERT INTO T_HATTYUSAKI (HATTYUSAKI_ID, HATTYUSAKI_CD, YUBIN, ADDRESS1, "
                                      "ADDRESS2, ADDRESS5) VALUES ('0000000100', 'H1', '100-0001', '東京都', '千代田区', '5F')"));
    header(QStringLiteral("HATTYUSAKI_ID = '0000000100'"));
    lookup.CDS_T_HATTYUSAKI->Open(dm.SQLC_DB);
    open();
    EXPECT_EQ(h("ADDRESS").AsString(), QStringLiteral("100-0001 東京都千代田区5F"));

    hdr().Append();
    EXPECT_EQ(h("T_ID").AsString().size(), 10);
    EXPECT_NE(h("T_ID").AsString(), TDM_db_m::NO_ID);
    EXPECT_FALSE(h("INSERT_DATE").IsNull());
    hdr().Cancel();
}

}  // namespace
