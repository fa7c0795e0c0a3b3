// The invoice balance adjustments on a real header: the advance total and
// the balance, the previous billing summed from the project's earlier
// invoices and its closing rule, and the discount goal-seek (the bisection
// against one-yen stepping, and the discounts it writes).
#include "data/rules/invoice/seikyu_adjust.h"
#include "data/rules/invoice/seikyu_editor.h"
#include "platform/dataset/dataset.h"
#include "tests/data/dm_fixture.h"
#include "tests/data/document_fixture.h"

#include "tests/support/money_printer.h"

namespace {

using namespace seikyu_adjust;

// Whole amounts as Money; M(1) is the one-yen step of the goal-seek tests.
Money M(int64_t units) { return Money::fromInt(units); }

// Checks the adjustments on one invoice, S_ID 0000000001 of project 0000000201, that each test
// loads into CDS_SEIKYU. header() changes the stored row and has to come before open(); set() and
// type() then edit the loaded record, and the functions under test read and write its fields.
// Message boxes are answered from answer and their texts collected in shown. The goal-seek tests
// at the end use no database and compare the bisection with a plain step-by-step search.
class SeikyuAdjustTest : public ModulesFixture {
protected:
    void SetUp() override
    {
        ModulesFixture::SetUp();
        // Installed after the base class has set up, so this answer applies. It reads answer at
        // the moment of the call, so a test can change the reply between two calls.
        MessageBox::setAnswerer([this](const MessageBox::Request &r) {
            shown << r.text;
            return answer;
        });
        // The invoice starts with a total of 0, so it adds nothing when the project's invoices are
        // summed.
        exec("INSERT INTO T_KOJI (KOJI_ID, KOJI_CD) VALUES ('0000000201', 'K-01')");
        exec("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_ID, S_DATE, S_KEI_KOMI) VALUES "
             "('0000000001', '1', '0000000201', '2026-06-10', 0)");
    }
    void TearDown() override
    {
        // The installed function holds a pointer to this fixture, so it has to go before the
        // fixture does.
        MessageBox::setAnswerer({});
        ModulesFixture::TearDown();
    }
    void exec(const char *sql) { dm.SQLC_DB.execute(QString::fromUtf8(sql)); }
    // Goes straight to the table, past any record already loaded; the tests open CDS_SEIKYU
    // afterwards to see the values.
    void header(Values values)
    {
        docfix::updateRows(dm.SQLC_DB, QStringLiteral("T_SEIKYU"), values, QStringLiteral("S_ID = '0000000001'"));
    }
    void open()
    {
        dm.CDS_SEIKYU->Params()[QStringLiteral("S_ID")] = QStringLiteral("0000000001");
        dm.CDS_SEIKYU->Open(dm.SQLC_DB);
    }
    ds::Field &h(const char *name) { return dm.CDS_SEIKYU->FieldByName(QString::fromLatin1(name)); }
    // Reads NULL as zero. Where a test has to tell an empty field from a zero one, it asks
    // IsNull() itself.
    Money hm(const char *name) { return h(name).IsNull() ? Money{} : h(name).AsMoney(); }
    // Edit() is called only from Browse, so several calls in a row collect in one edit until
    // Post().
    void set(const char *field, const QVariant &v)
    {
        if (dm.CDS_SEIKYU->State() == ds::DataSetState::Browse)
            dm.CDS_SEIKYU->Edit();
        h(field).SetValue(v);
    }
    // Goes through SetText, as an entry in a form would, and not through SetValue. Rules for typed
    // input act here: 5000 typed as previous billing is stored as −5000.
    void type(const char *field, const QString &text)
    {
        if (dm.CDS_SEIKYU->State() == ds::DataSetState::Browse)
            dm.CDS_SEIKYU->Edit();
        h(field).SetText(text);
    }

    QStringList shown;
    MessageBox::Result answer = MessageBox::Result::Yes;
};

TEST_F(SeikyuAdjustTest, AdvancesSetUchikinAndTheBalanceFollows)
{
    // The flag 内金 marks an advance. The third payment below lacks it and must be left out of both
    // the list and the total.
    exec("INSERT INTO T_NYUKIN (NYUKIN_ID, S_ID, UCHIKIN_FLG, N_KEI_KOMI) VALUES "
         "('0000000301', '0000000001', '内金', 30000)");
    exec("INSERT INTO T_NYUKIN (NYUKIN_ID, S_ID, UCHIKIN_FLG, N_KEI_KOMI) VALUES "
         "('0000000302', '0000000001', '内金', 20000)");
    // An ordinary payment is no advance.
    exec("INSERT INTO T_NYUKIN (NYUKIN_ID, S_ID, N_KEI_KOMI) VALUES ('0000000303', '0000000001', 7000)");
    // With tax-inclusive prices no tax is added on top, so the work amount of 110,000 is also the
    // total.
    header({{"TANKA_KUBUN", QStringLiteral("税込")}});
    open();
    set("S_SUM_UCHIWAKE", 110000);
    dm.CDS_SEIKYU->Post();
    ASSERT_EQ(hm("S_KEI_KOMI"), M(110000));

    OpenAdvances(dm, QStringLiteral("0000000001"));
    EXPECT_EQ(dm.CDS_UCHIKIN_LIST->RecordCount(), 2);
    // 30,000 + 20,000 is written as −50,000, and the balance follows as 110,000 − 50,000 = 60,000.
    A_TOTAL_TENKI(dm);
    EXPECT_EQ(hm("UCHIKIN"), M(-50000));
    EXPECT_EQ(hm("SASHIHIKI"), M(60000));

    for (const char *id : {"0000000301", "0000000302"})
        ASSERT_TRUE(dm.NYUKIN_DELETE(QString::fromLatin1(id)));
    // The list was loaded before the payments were deleted, so it is opened again before the
    // transfer.
    OpenAdvances(dm, QStringLiteral("0000000001"));
    A_TOTAL_TENKI(dm);
    // No advances leave the field empty, not zero.
    EXPECT_TRUE(h("UCHIKIN").IsNull());
    EXPECT_EQ(hm("SASHIHIKI"), M(110000));
}

// A total and advances that each fit but leave a balance beyond the range of
// amounts: the transfer of the advances, and a typed amount that changes the
// total, are refused naming the balance, and the header stands as it was.
TEST_F(SeikyuAdjustTest, ABalanceBeyondTheRangeIsRefusedAndTheHeaderStands)
{
    // Each half fits by itself. An invoice of −half less an advance of half gives
    // −1,000,000,000,000,000, which does not. The typed cases start from a total of 1,000, so the
    // transfer itself still succeeds and only the later entry goes too far.
    const int64_t half = 500000000000000;  // two of them pass the range
    const QString refusal = QStringLiteral("差引請求額：金額が扱える範囲を超えています。");
    header({{"TANKA_KUBUN", QStringLiteral("税込")}});
    struct Case {
        const char *path;
        int64_t total, advance;  // the advance stored for the invoice
        int64_t typed;           // typed as the work amount after the transfer; 0: nothing typed
    } cases[] = {
        {"an advance transferred onto a negative invoice", -half, half, 0},
        {"a negative advance transferred onto a large invoice", half, -half, 0},
        {"a negative total typed beside an advance", 1000, half, -half},
        {"a large total typed beside a negative advance", 1000, -half, half},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        // Every case stores its advance under the same id, so the one of the case before has to go
        // first.
        exec("DELETE FROM T_NYUKIN");
        dm.SQLC_DB.execute(QStringLiteral("INSERT INTO T_NYUKIN (NYUKIN_ID, S_ID, UCHIKIN_FLG, N_KEI_KOMI) VALUES "
                                          "('0000000301', '0000000001', '内金', %1)")
                               .arg(c.advance));
        // Opening again loads the stored header, so no advance or typed amount of the previous
        // case remains.
        if (dm.CDS_SEIKYU->Active())
            dm.CDS_SEIKYU->Close();
        open();
        set("S_SUM_UCHIWAKE", QVariant::fromValue<qlonglong>(c.total));
        dm.CDS_SEIKYU->Post();
        ASSERT_EQ(hm("S_KEI_KOMI"), M(c.total));
        OpenAdvances(dm, QStringLiteral("0000000001"));
        // Cleared just before the transfer, so the list compared below holds only what the
        // transfer showed.
        shown.clear();
        if (c.typed) {
            A_TOTAL_TENKI(dm);
            ASSERT_EQ(hm("UCHIKIN"), M(-c.advance));
            // Remembered after the transfer, as this is the balance a refused entry has to leave
            // behind.
            const Money balance = hm("SASHIHIKI");
            try {
                // Typing the amount recalculates the total and the balance, and the balance is
                // what goes out of range. The error arrives as an exception here, and by then the
                // fields changed on the way have to be put back, not just the typed one.
                dm.CDS_SEIKYU->WriteOrUndo([&] { type("S_SUM_UCHIWAKE", QString::number(c.typed)); });
                ADD_FAILURE() << "the typed amount was taken";
            } catch (const ds::DataSetError &e) {
                EXPECT_EQ(e.text(), refusal);
            }
            EXPECT_EQ(hm("S_SUM_UCHIWAKE"), M(c.total));
            EXPECT_EQ(hm("S_KEI_KOMI"), M(c.total));
            EXPECT_EQ(hm("SASHIHIKI"), balance);
        } else {
            // The transfer reports the refusal in a message box and not by an exception, and must
            // not leave the record in edit.
            A_TOTAL_TENKI(dm);
            EXPECT_EQ(shown, QStringList{refusal});
            EXPECT_TRUE(h("UCHIKIN").IsNull());
            EXPECT_EQ(hm("SASHIHIKI"), M(c.total));
            EXPECT_EQ(dm.CDS_SEIKYU->State(), ds::DataSetState::Browse);
        }
    }
}

TEST_F(SeikyuAdjustTest, PreviousBillingSumsTheProjectsInvoicesUpToThisDay)
{
    // Earlier, the same day (counted), a day later (not), another project (not).
    exec("INSERT INTO T_SEIKYU (S_ID, KOJI_ID, S_DATE, S_KEI_KOMI, S_TAX) VALUES "
         "('0000000002', '0000000201', '2026-05-01', 110000, 10000)");
    // Stored with a time of day. It counts only if days are compared; a comparison with midnight
    // of 10 June would lose it.
    exec("INSERT INTO T_SEIKYU (S_ID, KOJI_ID, S_DATE, S_KEI_KOMI, S_TAX) VALUES "
         "('0000000003', '0000000201', '2026-06-10 15:30:00', 55000, 5000)");
    exec("INSERT INTO T_SEIKYU (S_ID, KOJI_ID, S_DATE, S_KEI_KOMI, S_TAX) VALUES "
         "('0000000004', '0000000201', '2026-06-11', 999, 99)");
    exec("INSERT INTO T_SEIKYU (S_ID, KOJI_ID, S_DATE, S_KEI_KOMI, S_TAX) VALUES "
         "('0000000005', NULL, '2026-05-01', 777, 77)");
    // A project id that would break a spliced statement finds nothing.
    exec("INSERT INTO T_SEIKYU (S_ID, KOJI_ID, S_DATE, S_KEI_KOMI, S_TAX) VALUES "
         "('0000000006', 'x'' OR ''1', '2026-05-01', 1, 1)");
    open();
    // The function passed in tells whether the invoice is locked. 110,000 + 55,000 and the taxes
    // 10,000 + 5,000 are counted, and both sums are written as negative amounts.
    EXPECT_EQ(A_CALC_KISEIKYU(dm, [] { return false; }), SumOutcome::Written);
    EXPECT_EQ(shown.value(0), QStringLiteral("2026/06/10 以前の請求済み金額を集計します。\r\nよろしいですか？"));
    EXPECT_EQ(hm("S_KISEIKYU"), M(-165000));
    EXPECT_EQ(hm("S_KISEIKYU_TAX"), M(-15000));
    // The doubled quotes in the insert store the text x' OR '1. Handed over as a value it matches
    // just that one invoice, so the sum is its 1 and not that of other projects.
    EXPECT_EQ(SumEarlierInvoices(dm.SQLC_DB, QStringLiteral("x' OR '1"), QDate(2026, 6, 10), QString()).kei, M(1));

    // Refusals leave both fields as they were.
    struct Case {
        const char *koji;
        const char *date;
        bool locked;
        MessageBox::Result answer;
        QString message;
        SumOutcome outcome;
    } cases[] = {
        {nullptr, "2026-06-10", false, MessageBox::Result::Yes, kNoProjectText, SumOutcome::Refused},
        {"0000000201", nullptr, false, MessageBox::Result::Yes, kNoDateText, SumOutcome::Refused},
        {"0000000201", "2026-06-10", true, MessageBox::Result::Yes, QString(), SumOutcome::Refused},
        {"0000000201", "2026-06-10", false, MessageBox::Result::No, QStringLiteral("2026/06/10 以前の請求済み金額を集計します。\r\nよろしいですか？"),
         SumOutcome::Declined},
    };
    // Both fields are set to −1 first, so a call that cleared or overwrote them in spite of
    // refusing would show.
    for (const Case &c : cases) {
        set("S_KISEIKYU", -1);
        set("S_KISEIKYU_TAX", -1);
        set("KOJI_ID", c.koji ? QVariant(QString::fromLatin1(c.koji)) : QVariant());
        set("S_DATE", c.date ? QVariant(QDate::fromString(QString::fromLatin1(c.date), Qt::ISODate)) : QVariant());
        shown.clear();
        answer = c.answer;
        EXPECT_EQ(A_CALC_KISEIKYU(dm, [&c] { return c.locked; }), c.outcome);
        // value(0) gives an empty text when nothing was shown, which is what the locked case
        // expects: it is refused without a question.
        EXPECT_EQ(shown.value(0), c.message);
        EXPECT_EQ(hm("S_KISEIKYU"), M(-1));
        EXPECT_EQ(hm("S_KISEIKYU_TAX"), M(-1));
    }

    // Earlier invoices that each fit but sum beyond the range of amounts:
    // refused with the range message naming the sum, both fields kept.
    exec("INSERT INTO T_KOJI (KOJI_ID, KOJI_CD) VALUES ('0000000202', 'K-02')");
    // 500,000,000,000,000 twice: each invoice can be stored, but their sum is beyond the range.
    exec("INSERT INTO T_SEIKYU (S_ID, KOJI_ID, S_DATE, S_KEI_KOMI, S_TAX) VALUES "
         "('0000000007', '0000000202', '2026-05-01', 500000000000000, 0)");
    exec("INSERT INTO T_SEIKYU (S_ID, KOJI_ID, S_DATE, S_KEI_KOMI, S_TAX) VALUES "
         "('0000000008', '0000000202', '2026-05-02', 500000000000000, 0)");
    set("KOJI_ID", QStringLiteral("0000000202"));
    set("S_DATE", QDate(2026, 6, 10));
    shown.clear();
    answer = MessageBox::Result::Yes;
    EXPECT_EQ(A_CALC_KISEIKYU(dm, [] { return false; }), SumOutcome::Refused);
    // The second message: the question comes first and is answered with Yes, and only the summing
    // finds the range exceeded.
    EXPECT_EQ(shown.value(1), QStringLiteral("既請求金額：金額が扱える範囲を超えています。"));
    EXPECT_EQ(hm("S_KISEIKYU"), M(-1));
    EXPECT_EQ(hm("S_KISEIKYU_TAX"), M(-1));
}

TEST_F(SeikyuAdjustTest, PreviousBillingKeepsTheAmountAtLeastItsTax)
{
    open();
    // A typed amount is turned negative, and one that is negative already stays as it is.
    type("S_KISEIKYU", QStringLiteral("5000"));
    EXPECT_EQ(hm("S_KISEIKYU"), M(-5000));
    type("S_KISEIKYU", QStringLiteral("-5000"));
    EXPECT_EQ(hm("S_KISEIKYU"), M(-5000));

    struct Case {
        QString amount, tax;
        std::optional<int64_t> closed;
    } cases[] = {
        {"-5000", "-10000", -10000},
        {"-110000", "-10000", -110000},
        {"", "-1000", -1000},
        {"", "", std::nullopt},
    };
    // Both values are negative, so the closing rule keeps the lower one: −5,000 with a tax of
    // −10,000 becomes −10,000, while −110,000 stays. An empty amount takes over the tax, and with
    // both empty the amount stays empty.
    for (const Case &c : cases) {
        type("S_KISEIKYU", c.amount);
        type("S_KISEIKYU_TAX", c.tax);
        CloseKiseikyu(dm);
        EXPECT_EQ(dm.CDS_SEIKYU->State(), ds::DataSetState::Browse);
        if (c.closed)
            EXPECT_EQ(hm("S_KISEIKYU"), M(*c.closed)) << c.amount.toStdString();
        else
            EXPECT_TRUE(h("S_KISEIKYU").IsNull());
    }
}

TEST_F(SeikyuAdjustTest, GoalSeekWritesTheDiscountOfThePriceMode)
{
    struct Case {
        const char *tankaKubun;
        Goal goal;
        int64_t target;
        const char *written;
        int64_t discount;  // 0: none
        int64_t total;
    } cases[] = {
        // Tax-inclusive prices: the after-tax discount.
        {"税込", Goal::WithTax, 1000000, "S_AF_NEBIKI", -100000, 1000000},
        // Prices before tax, truncated tax: 909,091 + 90,909; 90,910 would give 999,999.
        {"税抜", Goal::WithTax, 1000000, "S_BE_NEBIKI", -90909, 1000000},
        {"税抜", Goal::WithoutTax, 900000, "S_BE_NEBIKI", -100000, 900000},
        // A target equal to the total without discount writes none.
        {"税抜", Goal::WithTax, 1100000, "S_BE_NEBIKI", 0, 1100000},
    };
    // Without a discount both price modes come to 1,100,000 with tax: 1,100,000 inclusive, or
    // 1,000,000 plus 100,000. The targets are measured from there.
    for (const Case &c : cases) {
        header({{"TANKA_KUBUN", QString::fromUtf8(c.tankaKubun)}, {"TAX_RITSU", 10},
                {"TAX_HASU", QStringLiteral("切捨て")}, {"ROUMUHI_HOU", QStringLiteral("入力")}});
        if (dm.CDS_SEIKYU->Active())
            dm.CDS_SEIKYU->Close();
        open();
        set("S_SUM_UCHIWAKE", c.tankaKubun == std::string("税込") ? 1100000 : 1000000);
        set("S_BE_NEBIKI", -5);
        // Old discounts of −5 and −7 are put in first, so a search that started from them instead
        // of clearing them would miss the expected amount.
        if (c.goal == Goal::WithTax && c.tankaKubun == std::string("税込"))
            set("S_AF_NEBIKI", -7);
        dm.CDS_SEIKYU->Post();
        ASSERT_TRUE(SeekDiscount(dm, c.goal, M(c.target), false)) << c.written;
        // A discount of zero is expected as an empty field, so it is checked with IsNull() and not
        // through hm(), which reads both as zero.
        if (c.discount)
            EXPECT_EQ(hm(c.written), M(c.discount)) << c.tankaKubun;
        else
            EXPECT_TRUE(h(c.written).IsNull());
        // The discount field of the other price mode has to be empty, or the old value in it would
        // still count in the total.
        EXPECT_TRUE(h(c.written == std::string("S_AF_NEBIKI") ? "S_BE_NEBIKI" : "S_AF_NEBIKI").IsNull());
        EXPECT_EQ(hm(c.goal == Goal::WithTax ? "S_KEI_KOMI" : "S_KEI"), M(c.total)) << c.tankaKubun;
    }
}

TEST_F(SeikyuAdjustTest, GoalSeekRefusesAndWritesNothing)
{
    // 1,000 before tax makes 1,100 with tax, so the 1,101 below is the smallest whole target out
    // of reach.
    header({{"TANKA_KUBUN", QStringLiteral("税抜")}, {"TAX_RITSU", 10}, {"ROUMUHI_HOU", QStringLiteral("入力")}});
    open();
    set("S_SUM_UCHIWAKE", 1000);
    set("S_BE_NEBIKI", -100);
    dm.CDS_SEIKYU->Post();
    // A target of zero is refused before anything is touched, so the old discount of −100
    // survives.
    EXPECT_FALSE(SeekDiscount(dm, Goal::WithTax, M(0), false));
    EXPECT_EQ(shown.value(0), kBadTargetText);
    EXPECT_EQ(hm("S_BE_NEBIKI"), M(-100));
    // Above the total without discount: the discounts stay cleared only.
    EXPECT_FALSE(SeekDiscount(dm, Goal::WithTax, M(1101), false));
    EXPECT_EQ(shown.value(1), kAboveTotalText);
    // Here the discounts had to be cleared to learn the total without them, so the refusal leaves
    // the field empty, unlike the one before.
    EXPECT_TRUE(h("S_BE_NEBIKI").IsNull());
    EXPECT_EQ(hm("S_KEI_KOMI"), M(1100));
    // "値引なし" clears the discounts and searches nothing.
    set("S_BE_NEBIKI", -100);
    dm.CDS_SEIKYU->Post();
    // With the last argument true the target is ignored; the 5 would otherwise need a very large
    // discount.
    EXPECT_TRUE(SeekDiscount(dm, Goal::WithTax, M(5), true));
    EXPECT_TRUE(h("S_BE_NEBIKI").IsNull());
}

// Inputs with fractional amounts and rates, so that the rounding modes lead to different totals.
// ratios[i] belongs to rates[i], and the welfare cost follows the work amount after the discount.
GoalInputs welfareInputs(const char *keiHasu, const char *taxHasu, bool zeikomi, int64_t kiseikyu)
{
    GoalInputs in;
    in.sumUchiwake = Money::fromDouble(1234567.5);
    in.welfareOn = true;
    in.welfareFollows = true;
    in.roumuhiRitsu = Money::fromDouble(23.5);
    const double ratios[6] = {50, 50, 50, 50, 100, 100};
    const double rates[6] = {9.98, 1.6, 18.3, 0.36, 0.95, 0.3};
    for (int i = 0; i < 6; ++i) {
        in.ratios[i] = Money::fromDouble(ratios[i]);
        in.rates[i] = Money::fromDouble(rates[i]);
    }
    in.hikazei = M(1500);
    in.taxRitsu = M(10);
    in.keiHasu = QString::fromUtf8(keiHasu);
    in.taxHasu = QString::fromUtf8(taxHasu);
    in.zeikomi = zeikomi;
    in.kiseikyu = M(kiseikyu);
    return in;
}

TEST(SeikyuGoalSeek, BisectionFindsTheDiscountOfOneYenSteps)
{
    // 24 combinations of rounding, price mode and goal with four gaps each make 96 comparisons.
    // Small gaps test rounding, larger ones the effect of the welfare cost.
    for (const char *kei : {"四捨五入", "切捨て", "切上げ"})
        for (const char *tax : {"四捨五入", "切捨て"})
            for (bool zeikomi : {false, true})
                for (Goal goal : {Goal::WithTax, Goal::WithoutTax}) {
                    const GoalInputs in = welfareInputs(kei, tax, zeikomi, -30000);
                    const Money base = TotalAt(in, goal, Money());
                    for (int64_t gap : {1, 7, 999, 4321}) {
                        const Money target = base - M(gap);
                        const Money start = target - base;
                        // Starts at the full gap and moves toward zero until the total reaches the
                        // target. It ends at zero at the latest, because the total without a
                        // discount lies above the target, so it takes no more steps than the gap
                        // has yen.
                        Money d = start;  // the one-yen walk
                        while (TotalAt(in, goal, d) < target)
                            d += M(1);
                        const SeekResult r = Seek(in, goal, start, target);
                        EXPECT_EQ(r.discount, d) << kei << tax << zeikomi << gap;
                        // With welfare by rate the discount is smaller than the gap.
                        if (gap > 100) {
                            // A discount also lowers the welfare cost and the tax on it, so less
                            // than the gap is enough. At a few yen rounding can hide this, hence
                            // the limit of 100.
                            EXPECT_GT(r.discount, start);
                        }
                    }
                }
}

TEST(SeikyuGoalSeek, AHugeGapEndsInBoundedTrials)
{
    // Work of 2,000,000,000 with a gap of half that. Single steps could take up to a billion
    // rounds, while halving the range needs about 30, as 2 to the power of 30 is just above a
    // billion.
    GoalInputs in = welfareInputs("切捨て", "切捨て", false, 0);
    in.sumUchiwake = M(2000000000);
    const Money base = TotalAt(in, Goal::WithTax, Money());
    const Money target = base - M(1000000000);
    const SeekResult r = Seek(in, Goal::WithTax, target - base, target);
    EXPECT_LE(r.trials, 64);
    // This and the next check together pin the result: the target is reached, and one more yen of
    // discount would fall below it.
    EXPECT_GE(TotalAt(in, Goal::WithTax, r.discount), target);
    EXPECT_LT(TotalAt(in, Goal::WithTax, r.discount - M(1)), target);
    // Not reachable even without a discount: none, still bounded.
    const SeekResult none = Seek(in, Goal::WithTax, M(-1000000000), base + M(1));
    // The target is one yen above the total without a discount, so no negative amount can reach it
    // and the result must not be one.
    EXPECT_FALSE(none.discount < Money());
    EXPECT_LE(none.trials, 64);
}

}  // namespace
