// Bulk unit prices of materials on a fresh database: the prices and rates of
// every rule, all or nothing on a failure, the stored prices as the base, the
// dialog's checks and remembered choices, and the materials window's command
// with its question about the selection.

#include "masters/buzai_tanka.h"
#include "platform/os/registry.h"
#include "platform/ui/edit_widgets.h"
#include "tests/masters/masters_fixture.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

#include <optional>

namespace {

using R = MessageBox::Result;
using P = doc::PriceRule;
using Price = std::optional<double>;  // nullopt: NULL
// Short names for the tables: C rounds up, H rounds a half up, T cuts off.
constexpr RoundMode C = RoundMode::Ceil, H = RoundMode::Roundoff, T = RoundMode::Truncate;

// The stored price columns of one material.
struct Row {
    Price teika, nebiki, mTanka, shikiri, yTanka;
    // NULL equals only NULL, so a price of 0 where NULL is expected fails. The numbers are
    // compared exactly, with no tolerance.
    bool operator==(const Row &) const = default;
};

// Lets a failed comparison print both rows by column, with NULL spelled out.
std::ostream &operator<<(std::ostream &os, const Row &r)
{
    auto v = [&](const Price &p) -> std::ostream & { return p ? os << *p : os << "NULL"; };
    os << "{TEIKA ";
    v(r.teika) << ", NEBIKI_RITSU ";
    v(r.nebiki) << ", M_TANKA ";
    v(r.mTanka) << ", SHIKIRI_RITSU ";
    v(r.shikiri) << ", Y_TANKA ";
    return v(r.yTanka) << "}";
}

QVariant bound(const Price &p)
{
    // An invalid QVariant is bound as NULL; a price of 0 stays a real 0.
    return p ? QVariant(*p) : QVariant();
}

class BuzaiTankaTest : public MastersFixture {
protected:
    void SetUp() override
    {
        MastersFixture::SetUp();
        // The base set-up comes first because it provides the database. The table is then emptied,
        // so a material's id can be chosen freely and no other row is involved.
        exec(QStringLiteral("DELETE FROM T_BUZAI"));
    }
    void material(const QString &id, const Row &r)
    {
        fb::Statement s(dm.SQLC_DB, QStringLiteral("INSERT INTO T_BUZAI (BUZAI_ID, BUZAI_CD, KOMOKU_NAME, TEIKA, "
                                                   "NEBIKI_RITSU, M_TANKA, SHIKIRI_RITSU, Y_TANKA) "
                                                   "VALUES (:I, :I, :I, :T, :N, :M, :S, :Y)"));
        // One set() fills all three uses of the parameter: id, code and name are the same text.
        s.set(QStringLiteral("I"), id);
        s.set(QStringLiteral("T"), bound(r.teika));
        s.set(QStringLiteral("N"), bound(r.nebiki));
        s.set(QStringLiteral("M"), bound(r.mTanka));
        s.set(QStringLiteral("S"), bound(r.shikiri));
        s.set(QStringLiteral("Y"), bound(r.yTanka));
        s.execute();
    }
    Row stored(const QString &id)
    {
        fb::Statement s(dm.SQLC_DB, QStringLiteral("SELECT TEIKA, NEBIKI_RITSU, M_TANKA, SHIKIRI_RITSU, Y_TANKA "
                                                   "FROM T_BUZAI WHERE BUZAI_ID = :I"));
        s.set(QStringLiteral("I"), id);
        s.open();
        // A material that does not exist reads as a row of five NULLs, the same as one without
        // prices.
        if (!s.fetch())
            return {};
        // isNull() is asked before the number is read; otherwise a NULL column could not be told
        // from 0.
        auto v = [&](int c) -> Price { return s.isNull(c) ? Price() : Price(s.asDouble(c)); };
        return {v(0), v(1), v(2), v(3), v(4)};
    }
};

// ---------------------------------------------------------------- prices and rates

TEST_F(BuzaiTankaTest, EachRuleWritesItsOwnPriceAndRateExactly)
{
    struct Case {
        const char *what;
        P rule;
        // The percentage is kept as text and parsed into Money, so 45.55 reaches the rule as exact
        // decimals and not as a binary fraction.
        const char *p;
        int unit;
        RoundMode method;
        // Both rows hold all five columns, so a rule that touches the other side's price or rate
        // is caught as well.
        Row before, after;
    };
    const Price N;
    // 777 ÷ 0.75 is 1036, which in units of 10 gives 1040, 1040 and 1030 by method. The rate is
    // worked out again from the new price: cost 1000 × 0.7 = 700, and 700 of a list price of 2000
    // is 35. A list price of 0 makes the rate NULL. When the price is computed from the list, the
    // rate stays as entered: 455.5 is raised to 460, yet 45.55 is stored. If the base price is
    // NULL, the whole row stays as it was.
    const std::vector<Case> cases{
        // 800 ÷ 0.8 is 1000 exactly: no stray fraction rounds it up to 1001.
        {"B margin 20", P::EstimateByMargin, "20", 1, C, {1250, N, 700, N, 800}, {1250, 80, 1000, N, 800}},
        {"B 777 ceil", P::EstimateByMargin, "25", 10, C, {N, N, N, N, 777}, {N, N, 1040, N, 777}},
        {"B 777 half", P::EstimateByMargin, "25", 10, H, {N, N, N, N, 777}, {N, N, 1040, N, 777}},
        {"B 777 cut", P::EstimateByMargin, "25", 10, T, {N, N, N, N, 777}, {N, N, 1030, N, 777}},
        {"A of cost", P::EstimateOfCost, "120", 1, C, {N, N, 900, N, 1000}, {N, N, 1200, N, 1000}},
        {"A no cost", P::EstimateOfCost, "120", 1, C, {1000, 50, 500, N, N}, {1000, 50, 500, N, N}},
        {"C margin", P::CostByMargin, "30", 1, C, {2000, 50, 1000, 40, 800}, {2000, 50, 1000, 35, 700}},
        {"D list 0", P::EstimateOfEstimate, "110", 1, C, {0, 5, 1000, N, 600}, {0, N, 1100, N, 600}},
        {"D no price", P::EstimateOfEstimate, "110", 1, C, {1000, N, N, 60, 600}, {1000, N, N, 60, 600}},
        {"E half", P::CostOfCost, "50", 1, H, {1000, 90, 900, 99.9, 999}, {1000, 90, 900, 50, 500}},
        {"E 100 yen", P::CostOfCost, "50", 100, T, {N, N, N, N, 999}, {N, N, N, N, 400}},
        {"F list", P::EstimateOfList, "70", 1, C, {2000, N, 1900, N, 1000}, {2000, 70, 1400, N, 1000}},
        {"F no list", P::EstimateOfList, "70", 1, C, {N, N, 1900, N, 1000}, {N, N, 1900, N, 1000}},
        {"G decimals", P::CostOfList, "45.5", 1, C, {1000, N, N, N, N}, {1000, N, N, 45.5, 455}},
        {"G ceil 10", P::CostOfList, "45.55", 10, C, {1000, N, N, N, N}, {1000, N, N, 45.55, 460}},
    };
    int n = 0;
    for (const Case &c : cases) {
        // A material of its own for each case, so no result becomes the base of the next one.
        const QString id = QStringLiteral("B%1").arg(++n);
        material(id, c.before);
        ASSERT_TRUE(BUZAI_TANKA_UPDATE(dm, c.rule, *Money::parse(QLatin1String(c.p)), c.unit, c.method, {id}))
            << c.what << " " << dm.LastErrorText.toStdString();
        EXPECT_EQ(stored(id), c.after) << c.what;
    }
}

TEST_F(BuzaiTankaTest, OnlySelectedMaterialsChangeEachOnceFromTheStoredPrice)
{
    // A small selection is read id by id, a large one by key ranges that
    // also pass the materials between the selected ones.
    for (const int count : {3, 150}) {
        // Both rounds use the same ids, so the rows of the first have to go before the second
        // inserts them again.
        exec(QStringLiteral("DELETE FROM T_BUZAI"));
        QStringList selection;
        for (int i = 1; i <= count; ++i) {
            const QString id = QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0'));
            material(id, {Price(), Price(), 100, Price(), 1000});
            // Odd numbers are selected, which leaves an unselected material between each two
            // selected ones: 2 of 3 in the small round, 75 of 150 in the large one.
            if (i % 2 == 1)
                selection.prepend(id);  // selection order is not key order
        }
        // The first id is entered twice and one id has no material. The double must not be raised
        // twice, 1000 to 1100 to 1210, and the unknown one must not fail the run.
        selection << selection.first() << QStringLiteral("GONE");
        // Another workstation saves a new cost price after this one read its grid.
        {
            // The block closes the second workstation's connections before the update starts.
            SecondWorkstation other(testdb::embedded(db->data), testdb::embedded(db->zip));
            other.m.SQLC_DB.execute(QStringLiteral("UPDATE T_BUZAI SET Y_TANKA = 2000 WHERE BUZAI_ID = 'B003'"));
        }
        ASSERT_TRUE(BUZAI_TANKA_UPDATE(dm, P::CostOfCost, Money::fromInt(110), 1, C, selection)) << count;
        for (int i = 1; i <= count; ++i) {
            const QString id = QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0'));
            // B003 is computed from the cost saved meanwhile, 2000 × 1.1 = 2200, the other
            // selected ones from 1000, and even numbers keep 1000.
            const Price expected = i == 3 ? 2200 : i % 2 == 1 ? 1100 : 1000;
            EXPECT_EQ(stored(id).yTanka, expected) << id.toStdString();
        }
    }
}

TEST_F(BuzaiTankaTest, ARefusedOrFailingRunLeavesEveryPriceAsItWas)
{
    const Price N;
    material(QStringLiteral("B1"), {1000, 10, 100, N, 800});
    material(QStringLiteral("B2"), {1000, 10, 100, N, 9000});
    material(QStringLiteral("B3"), {1000, 10, 100, N, 700});
    const QStringList all{QStringLiteral("B1"), QStringLiteral("B2"), QStringLiteral("B3")};
    // Compares complete rows, so a rate changed without its price is noticed too.
    auto unchanged = [&](const char *what) {
        EXPECT_EQ(stored(QStringLiteral("B1")), (Row{1000, 10, 100, N, 800})) << what;
        EXPECT_EQ(stored(QStringLiteral("B2")), (Row{1000, 10, 100, N, 9000})) << what;
        EXPECT_EQ(stored(QStringLiteral("B3")), (Row{1000, 10, 100, N, 700})) << what;
    };
    // A factor of 0 would set every price to 0 or divide by 0: the run
    // changes no row, and succeeds.
    EXPECT_TRUE(BUZAI_TANKA_UPDATE(dm, P::EstimateByMargin, Money::fromInt(100), 1, C, all));
    EXPECT_TRUE(BUZAI_TANKA_UPDATE(dm, P::CostByMargin, Money::fromInt(100), 1, C, all));
    EXPECT_TRUE(BUZAI_TANKA_UPDATE(dm, P::EstimateOfCost, Money(), 1, C, all));
    // A run that changes nothing must not leave a transaction open either; the next run would be
    // refused because of it.
    EXPECT_FALSE(dm.SQLC_DB.inTransaction());
    unchanged("factor 0");

    // Another routine's transaction is open.
    dm.SQLC_DB.startTransaction(1);
    // The run does not join a transaction it did not start. The test ends that transaction itself
    // afterwards.
    EXPECT_FALSE(BUZAI_TANKA_UPDATE(dm, P::EstimateOfCost, Money::fromInt(120), 1, C, all));
    dm.SQLC_DB.rollback();
    unchanged("transaction open");

    // A price whose profit rate the amounts cannot hold refuses the run,
    // naming it: the material could not be shown again.
    material(QStringLiteral("B4"), {N, N, 0.0001, N, 1});
    EXPECT_FALSE(BUZAI_TANKA_UPDATE(dm, P::CostOfCost, Money::fromInt(100000000000), 1, C,
                                    all + QStringList{QStringLiteral("B4")}));
    EXPECT_EQ(dm.LastErrorText, QStringLiteral("粗利率：金額が扱える範囲を超えています。"));
    unchanged("profit rate beyond the range");
    EXPECT_EQ(stored(QStringLiteral("B4")), (Row{N, N, 0.0001, N, 1}));

    // The database refuses the second row: the first is taken back too.
    exec(QStringLiteral("ALTER TABLE T_BUZAI ADD CONSTRAINT CHK_TEST_M_TANKA CHECK (M_TANKA < 5000)"));
    EXPECT_FALSE(BUZAI_TANKA_UPDATE(dm, P::EstimateOfCost, Money::fromInt(120), 1, C, all));
    EXPECT_FALSE(dm.SQLC_DB.inTransaction());
    unchanged("refused row");

    // The connection has gone.
    dm.SQLC_DB.disconnect();
    EXPECT_FALSE(BUZAI_TANKA_UPDATE(dm, P::EstimateOfCost, Money::fromInt(120), 1, C, all));
    // The prices can be read again only after reconnecting, so this comes before the check.
    dm.ConnectDatabases();
    unchanged("no connection");
}

// ---------------------------------------------------------------- the dialog

TEST_F(BuzaiTankaTest, DialogRemembersItsChoicesAndStartsWithTheFirstMode)
{
    // First use: the method follows the company's amount rounding.
    for (const auto &[company, index] : std::vector<std::pair<QString, int>>{
             {QStringLiteral("切捨て"), 2}, {QStringLiteral("四捨五入"), 1}, {QStringLiteral("切上げ"), 0}, {{}, 0}}) {
        {
            // The dialog has to be gone before the key is deleted below, so that the next pass
            // really is a first use. Index 0 rounds up, 1 rounds a half, 2 cuts off; an unknown
            // company setting gives 0.
            TF_buzai_tanka d(company);
            EXPECT_EQ(d.CB_TAX_KUBUN->currentIndex(), index) << company.toStdString();
            EXPECT_TRUE(d.RB_TANKA3->isChecked());
            EXPECT_TRUE(d.RB_1->isChecked());
            EXPECT_EQ(d.E_RITSU1->text(), QStringLiteral("0"));
        }
        // The assertion also shows that the dialog had stored its choices: there was a key to
        // delete.
        ASSERT_TRUE(os::Registry().DeleteKey(TF_buzai_tanka::RegistryKey()));
    }
    const QStringList values{QStringLiteral("120"), QStringLiteral("20.5"), QStringLiteral("30"),
                             QStringLiteral("110"), QStringLiteral("90.125"), QStringLiteral("70"),
                             QStringLiteral("45.5")};
    {
        TF_buzai_tanka d(QStringLiteral("切捨て"));
        // The order of the boxes pairs them with `values`, 120 for the first and 45.5 for the
        // last; the list further down must keep the same order.
        const std::vector<ui::CalcEdit *> boxes{d.E_RITSU7, d.E_RITSU1, d.E_RITSU2, d.E_RITSU3,
                                                d.E_RITSU4, d.E_NEBIKI_RITSU, d.E_SHIKIRI_RITSU};
        for (std::size_t i = 0; i < boxes.size(); ++i)
            boxes[i]->setText(values[static_cast<int>(i)]);
        // The last mode is chosen here to show later that the mode is the one choice not carried
        // over.
        d.RB_SHIKIRI_RITSU->click();
        d.RB_1000->setChecked(true);
        d.CB_TAX_KUBUN->setCurrentIndex(1);
    }
    {
        TF_buzai_tanka d(QStringLiteral("切捨て"));
        const std::vector<ui::CalcEdit *> boxes{d.E_RITSU7, d.E_RITSU1, d.E_RITSU2, d.E_RITSU3,
                                                d.E_RITSU4, d.E_NEBIKI_RITSU, d.E_SHIKIRI_RITSU};
        for (std::size_t i = 0; i < boxes.size(); ++i)
            EXPECT_EQ(boxes[i]->text(), values[static_cast<int>(i)]) << i;
        // The start mode is back although another was left selected, and the enabled box follows
        // the mode: the first is open, the one used last is closed.
        EXPECT_TRUE(d.RB_TANKA3->isChecked());
        EXPECT_TRUE(d.E_RITSU7->isEnabled());
        EXPECT_FALSE(d.E_SHIKIRI_RITSU->isEnabled());
        EXPECT_TRUE(d.RB_1000->isChecked());
        // The remembered index wins over the company's setting, which would give 2.
        EXPECT_EQ(d.CB_TAX_KUBUN->currentIndex(), 1);
        EXPECT_EQ(d.Change().unit, Money::fromInt(1000));
    }
    // A unit that is none of the five is 1.
    {
        // The block closes the key before the dialog reads it.
        os::Registry reg;
        ASSERT_TRUE(reg.OpenKey(TF_buzai_tanka::RegistryKey(), true));
        reg.WriteInteger(QStringLiteral("MARUME"), 7);
    }
    TF_buzai_tanka d(QStringLiteral("切捨て"));
    EXPECT_TRUE(d.RB_1->isChecked());
}

TEST_F(BuzaiTankaTest, OkRefusesAnEmptyBoxThenAsks)
{
    // Braces are needed: with round brackets the line would declare a function taking and
    // returning nothing usable here, not a dialog.
    TF_buzai_tanka d{QString()};
    d.show();
    struct Case {
        QRadioButton *mode;
        ui::CalcEdit *box;
        QString text;
        bool refused;
    };
    // A percentage that leaves no factor is a rate like any other: asked about.
    for (const Case &c : std::vector<Case>{{d.RB_TANKA3, d.E_RITSU7, QString(), true},
                                           {d.RB_TANKA3, d.E_RITSU7, QStringLiteral("0"), false},
                                           {d.RB_TANKA, d.E_RITSU1, QStringLiteral("100"), false},
                                           {d.RB_NET_TANKA, d.E_RITSU2, QStringLiteral("100.0000"), false}}) {
        SCOPED_TRACE(c.text.toStdString());
        c.mode->click();
        c.box->setText(c.text);
        // The focus is taken away first, so finding it in the box afterwards proves that the
        // refusal put it there.
        d.E_RITSU7->clearFocus();
        shown.clear();
        answers = {R::No};
        d.Button1Click();
        // Exactly one message in either case: an empty box is refused before the question is
        // reached.
        EXPECT_EQ(shown, QStringList{c.refused ? TBulkRateDialog::NoRateText : TF_buzai_tanka::ConfirmText});
        if (c.refused)
            EXPECT_EQ(d.focusWidget(), c.box);
        EXPECT_TRUE(d.isVisible());
        EXPECT_FALSE(d.OK_FLG);
    }
    // A valid percentage: the question; No stays, Yes confirms.
    d.E_RITSU2->setText(QStringLiteral("99.9999"));
    shown.clear();
    answers = {R::No};
    d.Button1Click();
    EXPECT_EQ(shown, QStringList{TF_buzai_tanka::ConfirmText});
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.OK_FLG);
    answers = {R::Yes};
    d.Button1Click();
    EXPECT_TRUE(d.OK_FLG);
    EXPECT_FALSE(d.isVisible());
    // The values are read after the dialog has closed; the object keeps them until it is
    // destroyed.
    EXPECT_EQ(d.Change().rule, P::CostByMargin);
    EXPECT_EQ(d.Change().rate, *Money::parse(QStringLiteral("99.9999")));
}

// ---------------------------------------------------------------- the window's command

// The dialog and the update the materials window runs on its selection
// (the selection rule and the messages are the window's).
TEST_F(BuzaiTankaTest, CommandRunsTheDialogThenTheUpdate)
{
    const Price N;
    const QStringList all{QStringLiteral("B1"), QStringLiteral("B2"), QStringLiteral("B3")};
    for (const QString &id : all)
        material(id, {N, N, N, N, 1000});
    // One dialog serves all runs below and keeps its mode between them, so the order of the runs
    // matters.
    TF_buzai_tanka dialog{QString()};
    auto run = [&](const QStringList &ids, const QString &percent) {
        // The handler must be armed before the call, which does not return until the dialog is
        // closed. An empty percentage stands for cancelling.
        onModal([percent](QWidget *w) {
            auto *d = qobject_cast<TF_buzai_tanka *>(w);
            if (percent.isEmpty()) {
                d->Button2->click();
                return;
            }
            d->E_RITSU7->setText(percent);
            d->Button1->click();
        });
        return ApplyTankaChange(dm, dialog, ids);
    };

    // Cancelled: nothing asked, nothing changed.
    shown.clear();
    // The result has three states: nullopt for cancelled, true for a finished run, false for a
    // failed one.
    EXPECT_EQ(run(all, QString()), std::nullopt);
    EXPECT_TRUE(shown.isEmpty());
    for (const QString &id : all)
        EXPECT_EQ(stored(id).mTanka, N) << id.toStdString();

    // Confirmed: only the given rows change.
    answers = {R::Yes};
    // 1000 × 1.2 = 1200 for B2; its neighbours keep NULL.
    EXPECT_EQ(run({QStringLiteral("B2")}, QStringLiteral("120")), std::optional<bool>(true));
    EXPECT_EQ(shown, QStringList{TF_buzai_tanka::ConfirmText});
    EXPECT_EQ(stored(QStringLiteral("B1")).mTanka, N);
    EXPECT_EQ(stored(QStringLiteral("B2")).mTanka, Price(1200));

    // A rate that leaves no factor: asked, run, true, and no price changed
    // (the window then says it has updated).
    for (auto [mode, percent] : {std::pair{"RB_TANKA", "100"}, std::pair{"RB_TANKA3", "0"}}) {
        // RB_TANKA3 comes last on purpose of the runs that follow: they type into E_RITSU7, the
        // box that belongs to this mode.
        SCOPED_TRACE(mode);
        onModal([mode, percent](QWidget *w) {
            auto *d = qobject_cast<TF_buzai_tanka *>(w);
            d->findChild<QRadioButton *>(QLatin1String(mode))->click();
            // Both boxes are offered the text, but just the enabled one, that of the chosen mode,
            // takes it.
            for (ui::CalcEdit *box : {d->E_RITSU7, d->E_RITSU1})
                if (box->isEnabled())
                    box->setText(QLatin1String(percent));
            d->Button1->click();
        });
        shown.clear();
        answers = {R::Yes};
        EXPECT_EQ(ApplyTankaChange(dm, dialog, all), std::optional<bool>(true));
        EXPECT_EQ(shown, QStringList{TF_buzai_tanka::ConfirmText});
        EXPECT_EQ(stored(QStringLiteral("B1")).mTanka, N);
        EXPECT_EQ(stored(QStringLiteral("B2")).mTanka, Price(1200));
    }

    // A failure half-way: false and every price as before.
    answers = {R::Yes};
    // Gives all three materials a known price, 1000 × 1.3 = 1300, computed from the cost and not
    // from the 1200 B2 had. It has to run before the limit of 1350 is added, which 1300 meets.
    EXPECT_EQ(run(all, QStringLiteral("130")), std::optional<bool>(true));
    exec(QStringLiteral("ALTER TABLE T_BUZAI ADD CONSTRAINT CHK_TEST_M_TANKA CHECK (M_TANKA < 1350)"));
    answers = {R::Yes};
    // 140 percent would give 1400, over the limit, so the database refuses it. B2 is not among the
    // ids and is checked with the others for its 1300.
    EXPECT_EQ(run({QStringLiteral("B1"), QStringLiteral("B3")}, QStringLiteral("140")), std::optional<bool>(false));
    for (const QString &id : all)
        EXPECT_EQ(stored(id).mTanka, Price(1300)) << id.toStdString();
}

}  // namespace
