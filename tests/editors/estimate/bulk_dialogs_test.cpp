// The dialogs of the bulk price and quantity commands, of the recalculation
// of one line's price and of the discount goal-seek, on the offscreen
// platform: first-use defaults and the settings store, the refusals, the
// choices handed to the document, and the state kept between shows.

#include "app/dialogs/welfare_dialogs.h"
#include "editors/estimate/bulk_dialogs.h"
#include "editors/estimate/nebiki_dialogs.h"
#include "editors/document/document_core.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/os/registry.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/message_box.h"
#include "tests/support/dialog_boxes_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// For literals in the tests only: the parsed result is used without a check, so the text has to be
// a valid number.
Money M(const char *text)
{
    return *Money::parse(QString::fromLatin1(text));
}

// Base of the dialog tests. The fixture below it records message boxes, so a test clears `shown`,
// acts, and then compares the texts.
class BulkDialogsTest : public DialogBoxesFixture {
protected:
    void TearDown() override
    {
        DialogBoxesFixture::TearDown();
        // The runner outlives the test that set it and may hold references to that test's local
        // variables, so it is taken out after each one.
        SetModalRunner({});
    }
    // Creates the key when it is absent, so a test can store settings before any dialog has been
    // made.
    void writeValues(const QString &key, const std::function<void(os::Registry &)> &write)
    {
        os::Registry reg;
        ASSERT_TRUE(reg.OpenKey(key, true));
        write(reg);
    }

};

// ---------------------------------------------------------------- 単価一括設定

TEST_F(BulkDialogsTest, PriceDialogFirstUseFollowsTheCompanyAndRemembersEveryChoiceButTheRule)
{
    // The first use: the company's amount rounding gives the mode.
    const std::vector<std::pair<QString, QString>> modes{{QStringLiteral("四捨五入"), QStringLiteral("四捨五入")},
                                                         {QStringLiteral("切捨て"), QStringLiteral("切捨て")},
                                                         {QStringLiteral("切上げ"), QStringLiteral("切上げ")},
                                                         {QString(), QStringLiteral("切上げ")}};
    // The company's rounding picks the mode of the same name, and an empty one gives 切上げ.
    for (const auto &[company, mode] : modes) {
        {
            TF_mitsumori_tanka d(company);
            EXPECT_EQ(d.CB_TAX_KUBUN->currentText(), mode) << company.toStdString();
        }
        // The dialog above has written its settings on leaving its block. Without this the next
        // round would read that stored mode and no longer be a first use.
        ASSERT_TRUE(os::Registry().DeleteKey(TF_mitsumori_tanka::RegistryKey()));
    }
    {
        TF_mitsumori_tanka d(QStringLiteral("切捨て"));
        EXPECT_EQ(d.windowTitle(), QStringLiteral("単価一括設定"));
        EXPECT_EQ(d.RB_TANKA->text(),
                  QStringLiteral("利益率が　　　　　　　％になるように実行単価から見積単価を一括計算します。(&B)"));
        EXPECT_TRUE(d.RB_TANKA3->isChecked());
        EXPECT_TRUE(d.RB_1->isChecked());
        EXPECT_TRUE(d.RB_KAISOU->isChecked());
        EXPECT_EQ(d.E_RITSU7->text(), QStringLiteral("0"));
        // Each rule has its own rate edit, and only the edit of the chosen rule is enabled. At
        // first use that is E_RITSU7, which belongs to RB_TANKA3.
        for (ui::CalcEdit *e : {d.E_RITSU1, d.E_RITSU2, d.E_RITSU3, d.E_RITSU4, d.E_RITSU5, d.E_RITSU6})
            EXPECT_FALSE(e->isEnabled()) << e->objectName().toStdString();
        EXPECT_TRUE(d.E_RITSU7->isEnabled());

        d.RB_NEBIKI->click();
        EXPECT_TRUE(d.E_RITSU5->isEnabled());
        EXPECT_FALSE(d.E_RITSU7->isEnabled());
        d.E_RITSU5->setText(QStringLiteral("85"));
        // This edit belongs to a rule that is not chosen and is disabled, yet its text has to be
        // stored too; the dialog made next is expected to show it.
        d.E_RITSU1->setText(QStringLiteral("22.5"));
        d.RB_1000->setChecked(true);
        d.CB_TAX_KUBUN->setCurrentIndex(1);
        d.RB_ALL->setChecked(true);
    }
    // Written when destroyed, read when made; the rule starts over.
    {
        os::Registry reg;
        ASSERT_TRUE(reg.OpenKey(TF_mitsumori_tanka::RegistryKey(), false));
        EXPECT_EQ(reg.ReadStr(QStringLiteral("NEBIKI_RITSU"), QString()), QStringLiteral("85"));
        // The unit is stored as its amount, the range and the mode as numbers: 4 stands for
        // RB_ALL, and 1 is the combo's index of 四捨五入.
        EXPECT_EQ(reg.ReadInt(QStringLiteral("MARUME"), 0), 1000);
        EXPECT_EQ(reg.ReadInt(QStringLiteral("HANI"), 0), 4);
        EXPECT_EQ(reg.ReadInt(QStringLiteral("CB_TAX_KUBUN"), -1), 1);
    }
    {
        TF_mitsumori_tanka d(QStringLiteral("切捨て"));
        // RB_NEBIKI was the rule chosen last, but the rule alone is not remembered. The stored
        // mode, on the other hand, wins over the company's 切捨て handed to the constructor.
        EXPECT_TRUE(d.RB_TANKA3->isChecked());
        EXPECT_EQ(d.E_RITSU5->text(), QStringLiteral("85"));
        EXPECT_EQ(d.E_RITSU1->text(), QStringLiteral("22.5"));
        EXPECT_TRUE(d.RB_1000->isChecked());
        EXPECT_EQ(d.CB_TAX_KUBUN->currentText(), QStringLiteral("四捨五入"));
        EXPECT_TRUE(d.RB_ALL->isChecked());
    }
    // Stored numbers that mean nothing fall back.
    writeValues(TF_mitsumori_tanka::RegistryKey(), [](os::Registry &reg) {
        // 7 is none of the units, 9 none of the ranges and 5 no index of the combo. Each falls
        // back by itself: the unit to 1, the mode to the company's rounding, and the range to
        // RB_REC, which is not the range of a first use.
        reg.WriteInteger(QStringLiteral("MARUME"), 7);
        reg.WriteInteger(QStringLiteral("HANI"), 9);
        reg.WriteInteger(QStringLiteral("CB_TAX_KUBUN"), 5);
    });
    TF_mitsumori_tanka d(QStringLiteral("切捨て"));
    EXPECT_TRUE(d.RB_1->isChecked());
    EXPECT_TRUE(d.RB_REC->isChecked());
    EXPECT_EQ(d.CB_TAX_KUBUN->currentText(), QStringLiteral("切捨て"));
}

TEST_F(BulkDialogsTest, PriceDialogHandsOverTheChosenRuleRateUnitModeAndRange)
{
    // The braces matter: with round brackets around QString() this would declare a function
    // instead of a dialog.
    TF_mitsumori_tanka d{QString()};
    struct Case {
        QRadioButton *rule;
        ui::CalcEdit *edit;
        const char *rate;
        QRadioButton *unit;
        int mode;
        QRadioButton *range;
        doc::PriceRule wantRule;
        int wantUnit;
        RoundMode wantMode;
        doc::BulkRange wantRange;
    };
    // Pairs every rule with its edit. Mode indexes 0, 1 and 2 stand for rounding up, half-up and
    // cutting off. A negative rate and a rate of zero are both handed over, since only a missing
    // number is refused.
    const std::vector<Case> cases{
        {d.RB_TANKA3, d.E_RITSU7, "120", d.RB_1, 0, d.RB_REC, doc::PriceRule::EstimateOfCost, 1, RoundMode::Ceil,
         doc::BulkRange::Line},
        {d.RB_TANKA, d.E_RITSU1, "20", d.RB_10, 1, d.RB_SYOKEI, doc::PriceRule::EstimateByMargin, 10,
         RoundMode::Roundoff, doc::BulkRange::Subtotal},
        {d.RB_NET_TANKA, d.E_RITSU2, "12.3456", d.RB_100, 2, d.RB_KAISOU, doc::PriceRule::CostByMargin, 100,
         RoundMode::Truncate, doc::BulkRange::Page},
        {d.RB_TANKA2, d.E_RITSU3, "-5", d.RB_1000, 0, d.RB_ALL, doc::PriceRule::EstimateOfEstimate, 1000,
         RoundMode::Ceil, doc::BulkRange::All},
        {d.RB_NET_TANKA2, d.E_RITSU4, "0", d.RB_10000, 1, d.RB_REC, doc::PriceRule::CostOfCost, 10000,
         RoundMode::Roundoff, doc::BulkRange::Line},
        {d.RB_NEBIKI, d.E_RITSU5, "85", d.RB_1, 2, d.RB_KAISOU, doc::PriceRule::EstimateOfList, 1,
         RoundMode::Truncate, doc::BulkRange::Page},
        {d.RB_SHIKIRI, d.E_RITSU6, "１，０００", d.RB_1, 0, d.RB_KAISOU, doc::PriceRule::CostOfList, 1,
         RoundMode::Ceil, doc::BulkRange::Page},
    };
    for (const Case &c : cases) {
        // The rule is clicked first because SelectedEdit() follows it; the rate has to go into the
        // edit of the rule under test.
        c.rule->click();
        EXPECT_EQ(d.SelectedEdit(), c.edit);
        c.edit->setText(QString::fromUtf8(c.rate));
        c.unit->setChecked(true);
        d.CB_TAX_KUBUN->setCurrentIndex(c.mode);
        c.range->setChecked(true);
        const doc::PriceChange got = d.Change();
        EXPECT_EQ(got.rule, c.wantRule) << c.rate;
        // The expected rate comes from bulk::RateOfText(), so this compares the dialog with that
        // function. The literal amounts after the loop pin the values themselves.
        EXPECT_EQ(got.rate, *bulk::RateOfText(QString::fromUtf8(c.rate))) << c.rate;
        EXPECT_EQ(got.unit, Money::fromInt(c.wantUnit)) << c.rate;
        EXPECT_EQ(got.mode, c.wantMode) << c.rate;
        EXPECT_EQ(got.range, c.wantRange) << c.rate;
    }
    EXPECT_EQ(d.Change().rate, Money::fromInt(1000));  // full-width digits and commas read
    // The raw value shows that the rate is scaled exactly once.
    EXPECT_EQ(d.Change().rate.raw(), 1000 * Money::kScale);
    // Going back to an earlier rule finds the 12.3456 typed for it, as the edits keep their texts
    // while another rule is chosen.
    d.RB_NET_TANKA->click();
    EXPECT_EQ(d.Change().rate, M("12.3456"));
}

TEST_F(BulkDialogsTest, PriceAndQuantityDialogsRefuseAMissingRateAndStayOpen)
{
    TF_mitsumori_tanka t{QString()};
    TF_mitsumori_su s{QString()};
    // Lets one loop drive two dialog classes. The edit and the flag are functions and not values,
    // because both have to be read anew after each step.
    struct Dialog {
        QDialog *d;
        std::function<ui::CalcEdit *()> edit;
        std::function<void()> ok;
        std::function<bool()> okFlag;
    };
    const std::vector<Dialog> dialogs{
        {&t, [&] { return t.SelectedEdit(); }, [&] { t.Button1Click(); }, [&] { return t.OK_FLG; }},
        {&s, [&] { return s.SelectedEdit(); }, [&] { s.Button1Click(); }, [&] { return s.OK_FLG; }},
    };
    for (const Dialog &x : dialogs) {
        // The second round starts from the state an accepted dialog leaves behind, and the
        // refusals have to work just the same.
        for (int show = 0; show < 2; ++show) {  // made once, shown again
            x.d->show();
            // Nothing, blanks, a lone sign and a lone point are what a half-typed number can look
            // like, and none of them is a rate.
            for (const char *bad : {"", "  ", "-", "."}) {
                shown.clear();
                x.edit()->setText(QLatin1String(bad));
                x.ok();
                EXPECT_EQ(shown, QStringList{QStringLiteral("率を設定してください。")}) << bad;
                EXPECT_EQ(icons.value(0), MessageBox::Icon::Warning);
                EXPECT_TRUE(x.d->isVisible()) << bad;
                EXPECT_FALSE(x.okFlag());
                // The focus goes back to the edit that lacks its rate, so the user can type at
                // once.
                EXPECT_EQ(x.d->focusWidget(), x.edit());
            }
            x.edit()->setText(QStringLiteral("110"));
            shown.clear();
            x.ok();
            EXPECT_TRUE(shown.isEmpty());
            EXPECT_TRUE(x.okFlag());
            EXPECT_FALSE(x.d->isVisible());
        }
        // A new show forgets the last OK; Esc cancels.
        x.d->show();
        // The flag is cleared on show and not on close, so a caller can still read it after the
        // dialog has gone. If it were kept, cancelling the second time would look like an OK.
        EXPECT_FALSE(x.okFlag());
        QTest::keyClick(x.d, Qt::Key_Escape);
        EXPECT_FALSE(x.d->isVisible());
        EXPECT_FALSE(x.okFlag());
    }
}

// ---------------------------------------------------------------- 数量一括設定

TEST_F(BulkDialogsTest, QuantityDialogFirstUseAndSettingsRoundTrip)
{
    {
        TF_mitsumori_su d(QStringLiteral("四捨五入"));
        EXPECT_EQ(d.windowTitle(), QStringLiteral("数量一括設定"));
        EXPECT_EQ(d.RB_TANKA->text(), QStringLiteral("見積数量を一括計算します。　　実行数量の　　　　　　　％ (&A)"));
        EXPECT_TRUE(d.RB_TANKA->isChecked());
        EXPECT_TRUE(d.E_RITSU1->isEnabled());
        EXPECT_FALSE(d.E_RITSU2->isEnabled());
        EXPECT_EQ(d.CB_MARUME->currentText(), QStringLiteral("5"));
        EXPECT_EQ(d.CB_TAX_KUBUN->currentText(), QStringLiteral("四捨五入"));
        EXPECT_TRUE(d.RB_KAISOU->isChecked());
        // The rates start empty here, unlike the price dialog, where E_RITSU7 starts at 0.
        for (ui::CalcEdit *e : {d.E_RITSU1, d.E_RITSU2, d.E_RITSU3, d.E_RITSU4})
            EXPECT_TRUE(e->text().isEmpty());

        d.E_RITSU2->setText(QStringLiteral("110"));
        d.E_RITSU4->setText(QStringLiteral("95.5"));
        // Index 0 is the entry "1" and index 4 the first-use entry "5". The stored setting is this
        // index, not the text.
        d.CB_MARUME->setCurrentIndex(0);
        d.CB_TAX_KUBUN->setCurrentIndex(2);
        d.RB_SYOKEI->setChecked(true);
    }
    {
        os::Registry reg;
        ASSERT_TRUE(reg.OpenKey(TF_mitsumori_su::RegistryKey(), false));
        // The rate is stored although its rule was never chosen, as in the price dialog. The
        // defaults of -1 in the reads below tell a stored 0 from a value that is absent.
        EXPECT_EQ(reg.ReadStr(QStringLiteral("Y_RITSU"), QString()), QStringLiteral("110"));
        EXPECT_EQ(reg.ReadInt(QStringLiteral("MARUME"), -1), 0);
        EXPECT_EQ(reg.ReadInt(QStringLiteral("HANI"), -1), 2);
    }
    TF_mitsumori_su d(QStringLiteral("四捨五入"));
    // As in the price dialog, the rule is back at its first choice while everything else was read
    // from the store.
    EXPECT_TRUE(d.RB_TANKA->isChecked());
    EXPECT_EQ(d.E_RITSU2->text(), QStringLiteral("110"));
    EXPECT_EQ(d.E_RITSU4->text(), QStringLiteral("95.5"));
    EXPECT_EQ(d.CB_MARUME->currentText(), QStringLiteral("1"));
    EXPECT_EQ(d.CB_TAX_KUBUN->currentText(), QStringLiteral("切捨て"));
    EXPECT_TRUE(d.RB_SYOKEI->isChecked());
}

TEST_F(BulkDialogsTest, QuantityDialogShowsZeroEmptyAndHandsOverItsChoices)
{
    // A zero is shown as an empty edit, whatever its decimals, and trailing zeros are dropped, so
    // 2.50 becomes 2.5. Text that is no number, such as a lone sign, is left as typed.
    const std::vector<std::pair<QString, QString>> display{
        {QStringLiteral("0"), QString()},        {QStringLiteral("0.0000"), QString()},
        {QStringLiteral("110"), QStringLiteral("110")}, {QStringLiteral("2.50"), QStringLiteral("2.5")},
        {QStringLiteral("0.1234"), QStringLiteral("0.1234")}, {QStringLiteral("-3"), QStringLiteral("-3")},
        {QString(), QString()},                  {QStringLiteral("-"), QStringLiteral("-")},
    };
    for (const auto &[in, out] : display)
        EXPECT_EQ(TF_mitsumori_su::RateDisplayText(in), out) << in.toStdString();

    TF_mitsumori_su d{QString()};
    // Set before the show, because showing the dialog is one of the two moments at which the edits
    // are put into the display format: 0 turns empty and 110.0 turns into 110.
    d.E_RITSU1->setText(QStringLiteral("0"));
    d.E_RITSU3->setText(QStringLiteral("110.0"));
    d.show();
    EXPECT_TRUE(d.E_RITSU1->text().isEmpty());
    EXPECT_EQ(d.E_RITSU3->text(), QStringLiteral("110"));
    // Leaving an edit shows its number in the format again.
    d.E_RITSU1->setFocus();
    d.E_RITSU1->setText(QStringLiteral("12.50"));
    // Sent by hand, so that the check does not depend on the window system moving the focus.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(d.E_RITSU1, &out);
    EXPECT_EQ(d.E_RITSU1->text(), QStringLiteral("12.5"));

    // The place handed over is the combo's index plus one: index 0 gives place 1 and index 4 gives
    // place 5. The modes use the same indexes as in the price dialog.
    struct Case {
        QRadioButton *rule;
        const char *rate;
        int placeIndex;
        int mode;
        QRadioButton *range;
        doc::QuantityRule want;
        RoundMode wantMode;
        doc::BulkRange wantRange;
    };
    const std::vector<Case> cases{
        {d.RB_TANKA, "110", 0, 0, d.RB_REC, doc::QuantityRule::EstimateOfCost, RoundMode::Ceil, doc::BulkRange::Line},
        {d.RB_NET_TANKA, "90", 2, 1, d.RB_SYOKEI, doc::QuantityRule::CostOfEstimate, RoundMode::Roundoff,
         doc::BulkRange::Subtotal},
        {d.RB_TANKA2, "100.5", 4, 2, d.RB_KAISOU, doc::QuantityRule::EstimateOfEstimate, RoundMode::Truncate,
         doc::BulkRange::Page},
        {d.RB_NET_TANKA2, "-20", 1, 0, d.RB_ALL, doc::QuantityRule::CostOfCost, RoundMode::Ceil,
         doc::BulkRange::All},
    };
    for (const Case &c : cases) {
        c.rule->click();
        d.SelectedEdit()->setText(QLatin1String(c.rate));
        d.CB_MARUME->setCurrentIndex(c.placeIndex);
        d.CB_TAX_KUBUN->setCurrentIndex(c.mode);
        c.range->setChecked(true);
        const doc::QuantityChange got = d.Change();
        EXPECT_EQ(got.rule, c.want) << c.rate;
        EXPECT_EQ(got.rate, M(c.rate)) << c.rate;
        EXPECT_EQ(got.place, c.placeIndex + 1) << c.rate;
        EXPECT_EQ(got.mode, c.wantMode) << c.rate;
        EXPECT_EQ(got.range, c.wantRange) << c.rate;
    }
}

// ---------------------------------------------------------------- 見積単価の再計算

class TankaRecalcTest : public BulkDialogsTest {
protected:
    // Builds the two data sets the dialog reads, in memory and with one record each. The fields
    // stay null until a test sets them, which is the state of a document without settings.
    void SetUp() override
    {
        BulkDialogsTest::SetUp();
        header.AddDataField(QStringLiteral("INI_RIEKI_RITSU"), ds::FieldType::Currency);
        header.AddDataField(QStringLiteral("TANKA_HOU"), ds::FieldType::WideString, 40);
        header.AddDataField(QStringLiteral("MARUME_KETA"), ds::FieldType::Integer);
        header.AddDataField(QStringLiteral("MARUME_HASU"), ds::FieldType::WideString, 40);
        header.AddDataField(QStringLiteral("KEI_HASU"), ds::FieldType::WideString, 40);
        header.CreateDataSet();
        header.Append();
        header.Post();
        for (const char *f : {"RIEKI", "M_KEI", "Y_KEI"})
            lines.AddDataField(QLatin1String(f), ds::FieldType::Currency);
        lines.CreateDataSet();
        lines.Append();
        lines.Post();
    }
    // A null value clears the field. Anything else goes in as text, so the integer 1000 is stored
    // through "1000".
    void setHeader(const char *field, const QVariant &v)
    {
        header.Edit();
        ds::Field &f = header.FieldByName(QLatin1String(field));
        if (v.isNull())
            f.Clear();
        else
            f.SetAsString(v.toString());
        header.Post();
    }
    // The three amounts are set independently and need not fit together, so a test can set a
    // profit that does not follow from the two totals.
    void setLine(const char *rieki, const char *mKei, const char *yKei)
    {
        lines.Edit();
        lines.FieldByName(QStringLiteral("RIEKI")).SetAsMoney(M(rieki));
        lines.FieldByName(QStringLiteral("M_KEI")).SetAsMoney(M(mKei));
        lines.FieldByName(QStringLiteral("Y_KEI")).SetAsMoney(M(yKei));
        lines.Post();
    }
    // Instead of a document, a callback notes what the dialog wants to write and returns
    // `writeAnswer`. The dialog refers to the fixture's data sets and calls back into the fixture,
    // so it must not outlive the test.
    std::unique_ptr<TF_m_tanka_recalc> make()
    {
        return std::make_unique<TF_m_tanka_recalc>(header, lines,
                                                   [this](bool markup, Money rate, Money unit, RoundMode mode) {
                                                       writes.push_back({markup, rate, unit, mode});
                                                       return writeAnswer;
                                                   });
    }
    struct Write {
        bool markup;
        Money rate, unit;
        RoundMode mode;
    };
    ds::ClientDataSet header, lines;
    std::vector<Write> writes;
    // True plays a document that carried out the change; false plays one that wrote nothing.
    bool writeAnswer = true;
};

TEST_F(TankaRecalcTest, FirstShowTakesTheHeaderAndLaterShowsKeepTheDialogsOwnChoices)
{
    setHeader("INI_RIEKI_RITSU", QStringLiteral("25"));
    setHeader("TANKA_HOU", QStringLiteral("上乗せ率"));
    setHeader("MARUME_KETA", 1000);
    setHeader("MARUME_HASU", QStringLiteral("切捨て"));
    setLine("200", "1200", "1000");
    auto d = make();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("見積単価の再計算"));
    EXPECT_TRUE(d->FIRST_FLG);
    d->show();
    // Only the first show takes over the header, and this flag marks that it has happened. It
    // decides which values the later shows in this test start from.
    EXPECT_FALSE(d->FIRST_FLG);
    EXPECT_EQ(d->E_INI_RIEKI_RITSU->currentText(), QStringLiteral("25"));
    EXPECT_EQ(d->CB_TANKA_HOU->currentText(), QStringLiteral("上乗せ率"));
    EXPECT_EQ(d->MARUME_KETA, 1000);
    EXPECT_EQ(d->L_MARUME->text(), QStringLiteral("1,000円未満切捨て"));
    EXPECT_EQ(d->L_NOW->text(), QStringLiteral("( 20.0 % )"));  // 1200 / 1000 × 100 − 100
    EXPECT_EQ(d->focusWidget(), d->E_INI_RIEKI_RITSU);

    // The current rate of the line by each method, "--" where it has none.
    struct Now {
        // Method 0 divides the profit by M_KEI: 200 / 1,000 gives 20.0 and -50 / 1,000 gives -5.0.
        // Method 1 is M_KEI over Y_KEI less 100 percent: 1,000 / 800 gives 25.0. A zero divisor
        // shows "--", and so does method 1 for a zero M_KEI, where the formula alone would give
        // -100.
        int method;
        const char *rieki, *mKei, *yKei;
        QString want;
    };
    const std::vector<Now> now{
        {0, "200", "1000", "800", QStringLiteral("( 20.0 % )")},
        {0, "-50", "1000", "1050", QStringLiteral("( -5.0 % )")},
        {0, "0", "0", "800", QStringLiteral("( -- % )")},
        {1, "200", "1000", "800", QStringLiteral("( 25.0 % )")},
        {1, "0", "1000", "0", QStringLiteral("( -- % )")},
        {1, "0", "0", "800", QStringLiteral("( -- % )")},
    };
    for (const Now &n : now) {
        setLine(n.rieki, n.mKei, n.yKei);
        d->CB_TANKA_HOU->setCurrentIndex(n.method);
        // Called directly, because setting a combo to the index it already has sends no signal,
        // and several rows in turn use the same method with other amounts.
        d->CB_TANKA_HOUChange();
        EXPECT_EQ(d->L_NOW->text(), n.want) << n.method << " " << n.mKei;
    }

    // OK hands the method, the rate and the dialog's rounding to the write.
    d->CB_TANKA_HOU->setCurrentIndex(0);
    // The blanks around the number are dropped before it is used, and the next show lists it as
    // "30".
    d->E_INI_RIEKI_RITSU->setEditText(QStringLiteral(" 30 "));
    d->Button1Click();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_FALSE(writes[0].markup);
    EXPECT_EQ(writes[0].rate, Money::fromInt(30));
    // Unit and mode are the dialog's own, taken from the header at the first show: 1,000 and
    // cutting off.
    EXPECT_EQ(writes[0].unit, Money::fromInt(1000));
    EXPECT_EQ(writes[0].mode, RoundMode::Truncate);
    EXPECT_TRUE(d->OK_FLG);
    EXPECT_FALSE(d->isVisible());

    // The header changes; the next show keeps what the dialog holds.
    setHeader("INI_RIEKI_RITSU", QStringLiteral("10"));
    setHeader("MARUME_KETA", 10);
    d->show();
    EXPECT_FALSE(d->OK_FLG);
    // The header now says 10 for both the rate and the unit, but the dialog keeps the rate last
    // used, the method last chosen and its own rounding.
    EXPECT_EQ(d->E_INI_RIEKI_RITSU->currentText(), QStringLiteral("30"));
    EXPECT_EQ(d->CB_TANKA_HOU->currentText(), QStringLiteral("利益率"));
    EXPECT_EQ(d->MARUME_KETA, 1000);
    QTest::keyClick(d.get(), Qt::Key_Escape);
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(d->OK_FLG);
    EXPECT_EQ(writes.size(), 1u);
}

TEST_F(TankaRecalcTest, EmptyHeaderSettingsFallBackAndARateThatIsNoNumberIsRefused)
{
    // Every header field is null here, so the dialog has to supply the method, the unit and the
    // rounding by itself.
    auto d = make();
    d->show();
    EXPECT_EQ(d->CB_TANKA_HOU->currentText(), QStringLiteral("利益率"));
    EXPECT_EQ(d->MARUME_KETA, 1);
    EXPECT_EQ(d->MARUME_HASU, QStringLiteral("四捨五入"));
    EXPECT_EQ(d->L_MARUME->text(), QStringLiteral("1円未満四捨五入"));
    EXPECT_EQ(d->L_NOW->text(), QStringLiteral("( -- % )"));

    // The message names the method chosen at that moment, so the same bad rate is refused with two
    // different texts.
    for (const auto &[method, text] : {std::pair{0, QStringLiteral("利益率 を設定してください。")},
                                       std::pair{1, QStringLiteral("上乗せ率 を設定してください。")}}) {
        d->CB_TANKA_HOU->setCurrentIndex(method);
        for (const char *bad : {"", "abc", "-"}) {
            shown.clear();
            d->E_INI_RIEKI_RITSU->setEditText(QLatin1String(bad));
            d->Button1Click();
            EXPECT_EQ(shown, QStringList{text}) << bad;
            EXPECT_TRUE(d->isVisible());
            EXPECT_FALSE(d->OK_FLG);
            EXPECT_EQ(d->focusWidget(), d->E_INI_RIEKI_RITSU);
        }
    }
    EXPECT_TRUE(writes.empty());
    // A refused rate does not enter the history, which would offer it again at the next show.
    EXPECT_EQ(d->E_INI_RIEKI_RITSU->count(), 0);

    // The document wrote nothing: the dialog stays, the rate is not kept.
    writeAnswer = false;
    d->E_INI_RIEKI_RITSU->setEditText(QStringLiteral("20"));
    d->Button1Click();
    EXPECT_EQ(writes.size(), 1u);
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->OK_FLG);
    EXPECT_EQ(d->E_INI_RIEKI_RITSU->count(), 0);
}

TEST_F(TankaRecalcTest, HistoryKeepsTwentyDistinctRatesNewestFirstAcrossEditors)
{
    writeValues(TF_m_tanka_recalc::RegistryKey(), [](os::Registry &reg) {
        reg.WriteString(QStringLiteral("RITSU1"), QStringLiteral("15"));
        reg.WriteString(QStringLiteral("RITSU3"), QStringLiteral("25"));  // a gap is skipped
    });
    {
        auto d = make();
        EXPECT_EQ(d->SL, (QStringList{QStringLiteral("15"), QStringLiteral("25")}));
        EXPECT_EQ(d->History(), d->SL);
        d->show();
        for (int i = 1; i <= 22; ++i) {
            // An accepted rate has closed the dialog, so each round shows it again. That also
            // clears the flag, and the assertion below speaks of this round only.
            d->show();
            d->E_INI_RIEKI_RITSU->setEditText(QString::number(i));
            d->Button1Click();
            ASSERT_TRUE(d->OK_FLG);
        }
        d->show();
        d->E_INI_RIEKI_RITSU->setEditText(QStringLiteral("  5 "));  // used again: moves to the front
        d->Button1Click();
        // After 22 rates the list holds 22 down to 3, its limit of twenty; the stored 25 and the
        // rates 1 and 2 have dropped off the end. Using 5 again moves it to the front without a
        // second entry, so the expected list is 5, then 22 down to 3 without the 5.
        QStringList want{QStringLiteral("5")};
        for (int i = 22; want.size() < 20; --i)
            if (i != 5)
                want << QString::number(i);
        EXPECT_EQ(d->History(), want);
        EXPECT_EQ(d->E_INI_RIEKI_RITSU->currentIndex(), 0);
        // Nothing is written before the editor closes.
        os::Registry reg;
        // The dialog is still alive and the store still has the old first rate. The history is
        // written when the dialog is destroyed, at the end of this block.
        ASSERT_TRUE(reg.OpenKey(TF_m_tanka_recalc::RegistryKey(), false));
        EXPECT_EQ(reg.ReadStr(QStringLiteral("RITSU1"), QString()), QStringLiteral("15"));
    }
    // A new dialog, as another editor would make it, reads back all twenty rates in the same
    // order.
    auto d = make();
    EXPECT_EQ(d->SL.size(), 20);
    EXPECT_EQ(d->SL.first(), QStringLiteral("5"));
    EXPECT_EQ(d->SL.at(1), QStringLiteral("22"));
}

TEST_F(TankaRecalcTest, RoundingLabelOpensTheRoundingDialogAndKeepsItsChoiceOutOfTheHeader)
{
    setHeader("MARUME_KETA", 100);
    setHeader("MARUME_HASU", QStringLiteral("切上げ"));
    auto d = make();
    d->show();
    int opened = 0;
    // Takes the place of the modal loop, which would wait for a user. It gets the dialog that was
    // about to run, works its controls and returns the result of the run.
    SetModalRunner([&](QDialog &w) {
        auto *m = qobject_cast<TF_m_tanka_marume *>(&w);
        EXPECT_NE(m, nullptr);
        // The failed expectation does not leave the lambda, so the null pointer has to be dealt
        // with before the dialog is used.
        if (!m)
            return 0;
        ++opened;
        // Checked before show(): the rounding dialog already carries the values of the dialog that
        // opened it.
        EXPECT_TRUE(m->RB_100->isChecked());
        EXPECT_EQ(m->CB_TAX_KUBUN->currentText(), QStringLiteral("切上げ"));
        m->show();
        m->RB_10->setChecked(true);
        m->CB_TAX_KUBUN->setCurrentText(QStringLiteral("四捨五入"));
        m->B_OKClick();
        return 1;
    });
    QTest::mouseClick(d->L_MARUME, Qt::LeftButton);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(d->MARUME_KETA, 10);
    EXPECT_EQ(d->MARUME_HASU, QStringLiteral("四捨五入"));
    EXPECT_EQ(d->L_MARUME->text(), QStringLiteral("10円未満四捨五入"));
    // The choice belongs to this dialog alone. The document's header keeps 100 and 切上げ, so trying
    // another rounding does not change the document's settings.
    EXPECT_EQ(header.FieldByName(QStringLiteral("MARUME_KETA")).AsInteger(), 100);
    EXPECT_EQ(header.FieldByName(QStringLiteral("MARUME_HASU")).AsString(), QStringLiteral("切上げ"));

    // Cancelled: nothing changes.
    SetModalRunner([](QDialog &w) {
        auto *m = qobject_cast<TF_m_tanka_marume *>(&w);
        m->show();
        // Chosen and then cancelled, so neither the label nor the unit of the next write may show
        // 10,000.
        m->RB_10000->setChecked(true);
        m->B_CANCELClick();
        return 0;
    });
    d->L_MARUMEClick();
    EXPECT_EQ(d->L_MARUME->text(), QStringLiteral("10円未満四捨五入"));

    // The next recalculation rounds by the dialog's choice.
    d->E_INI_RIEKI_RITSU->setEditText(QStringLiteral("20"));
    d->Button1Click();
    ASSERT_EQ(writes.size(), 1u);
    // The unit and the mode are those confirmed in the rounding dialog, not the header's 100 and
    // 切上げ.
    EXPECT_EQ(writes[0].unit, Money::fromInt(10));
    EXPECT_EQ(writes[0].mode, RoundMode::Roundoff);
}

// ---------------------------------------------------------------- 値引額の調整

TEST(NebikiTruncTest, TruncationItemsCutTheTotalWithoutDiscountTowardZero)
{
    // From item 2 on, item i cuts to a multiple of 10 to the power i - 1: item 4 cuts 1,234,567 to
    // thousands, 1,234,000, and item 7 to millions. Less than one unit becomes 0. A negative total
    // is cut toward zero, to -1,234,000 and not -1,235,000. Item 0 gives no target, because there
    // the user types one.
    struct Case {
        int index;
        const char *n0;
        std::optional<const char *> want;
    };
    const std::vector<Case> cases{
        {0, "1234567", std::nullopt},  // 任意
        {1, "1234567.5", "1234567.5"},  // 値引なし
        {2, "1234567", "1234560"},      {3, "1234567", "1234500"},    {4, "1234567", "1234000"},
        {5, "1234567", "1230000"},      {6, "1234567", "1200000"},    {7, "1234567", "1000000"},
        {7, "999999", "0"},             {4, "-1234567", "-1234000"},  {2, "1230", "1230"},
    };
    for (const Case &c : cases) {
        const std::optional<Money> got = TNebikiCalcDialog::TruncatedTarget(c.index, M(c.n0));
        // Has to stop the test on a mismatch, since the lines below read the value inside.
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.index;
        if (c.want) {
            EXPECT_EQ(*got, M(*c.want)) << c.index << " " << c.n0;
        }
    }
}

class NebikiTest : public BulkDialogsTest {
protected:
    // The hooks read the fixture's members when they are called, not when they are made. Changing
    // `n0` or `current` between two shows thus acts like an edit of the document behind the
    // dialog.
    NebikiHooks hooks()
    {
        NebikiHooks h;
        h.TotalWithoutDiscount = [this] { return n0; };
        h.CurrentTotal = [this] { return current; };
        h.Seek = [this](Money target, bool noDiscount) {
            seeks.push_back({target, noDiscount});
            return seekAnswer;
        };
        return h;
    }
    Money n0 = M("123456");
    Money current = M("120000");
    // Each request to the document, as the target and whether no discount at all is wanted. It
    // stays empty as long as the dialog refuses by itself.
    std::vector<std::pair<Money, bool>> seeks;
    bool seekAnswer = true;
};

TEST_F(NebikiTest, ShowsTheTotalsAndKeepsTheChoicesBetweenShows)
{
    TF_mitsumori_nebiki_calc d(hooks());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("値引額の調整"));
    EXPECT_TRUE(d.FIRST_FLG);
    EXPECT_TRUE(d.L_SAGAKU->text().isEmpty());
    d.show();
    EXPECT_FALSE(d.FIRST_FLG);
    EXPECT_EQ(d.E_M_KEI_KOMI->text(), QStringLiteral("120,000"));
    EXPECT_EQ(d.L_M_KEI_KOMI->text(), QStringLiteral("123,456"));
    // The difference is the target less the total without discount: 120,000 - 123,456 = -3,456. On
    // the first show the target is the document's current total.
    EXPECT_EQ(d.L_SAGAKU->text(), QStringLiteral("-3,456"));
    EXPECT_FALSE(d.E_M_KEI_KOMI->isReadOnly());
    EXPECT_EQ(d.focusWidget(), d.CB_TRUNC);

    d.CB_TRUNC->setCurrentText(QStringLiteral("100円未満 切捨て"));
    // With a truncation item the target is computed, here 123,400 from 123,456, so the edit is
    // locked against typing.
    EXPECT_TRUE(d.E_M_KEI_KOMI->isReadOnly());
    EXPECT_EQ(d.Target(), M("123400"));
    EXPECT_EQ(d.L_SAGAKU->text(), QStringLiteral("-56"));
    d.Button2Click();
    EXPECT_FALSE(d.isVisible());

    // Shown again on other totals: the item stays and follows the new total.
    n0 = M("98765");
    // This total must not appear in the edit: the kept item computes the target from the new
    // 98,765, which gives 98,700.
    current = M("50000");
    d.show();
    EXPECT_EQ(d.CB_TRUNC->currentText(), QStringLiteral("100円未満 切捨て"));
    EXPECT_EQ(d.E_M_KEI_KOMI->text(), QStringLiteral("98,700"));
    EXPECT_EQ(d.L_M_KEI_KOMI->text(), QStringLiteral("98,765"));

    // A typed target stays as typed, from show to show.
    d.CB_TRUNC->setCurrentIndex(0);
    EXPECT_FALSE(d.E_M_KEI_KOMI->isReadOnly());
    d.E_M_KEI_KOMI->setFocus();
    // Selects the old number so that the typed digits replace it; 90,000 - 98,765 then gives the
    // difference of -8,765.
    d.E_M_KEI_KOMI->selectAll();
    QTest::keyClicks(d.E_M_KEI_KOMI, QStringLiteral("90000"));
    EXPECT_EQ(d.Target(), M("90000"));
    EXPECT_EQ(d.L_SAGAKU->text(), QStringLiteral("-8,765"));
    // These six digits follow the five already there, which would make eleven. The edit takes ten
    // and drops the last one.
    QTest::keyClicks(d.E_M_KEI_KOMI, QStringLiteral("123456"));  // beyond ten figures: refused
    EXPECT_EQ(d.E_M_KEI_KOMI->numberText().size(), 10);
    // A lone sign is no number, so there is no difference to show, and the label goes empty
    // instead of keeping the old one.
    d.E_M_KEI_KOMI->setText(QStringLiteral("-"));
    EXPECT_TRUE(d.L_SAGAKU->text().isEmpty());
    d.E_M_KEI_KOMI->setText(QStringLiteral("90000"));
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.OK_FLG);
    d.show();
    // The text comes back exactly as it was set, without a thousands separator, and is not
    // replaced by the current total of 50,000.
    EXPECT_EQ(d.E_M_KEI_KOMI->text(), QStringLiteral("90000"));
    EXPECT_TRUE(seeks.empty());
}

TEST_F(NebikiTest, OkRefusesTargetsOutOfReachAndClosesOnlyWhenTheDocumentWrote)
{
    TF_mitsumori_nebiki_calc komi(hooks());
    TF_mitsumori_nebiki_calc_nuki nuki(hooks());
    EXPECT_EQ(nuki.objectName(), QStringLiteral("F_mitsumori_nebiki_calc_nuki"));
    EXPECT_EQ(nuki.E_M_KEI->objectName(), QStringLiteral("E_M_KEI"));
    EXPECT_EQ(nuki.L_M_KEI->objectName(), QStringLiteral("L_M_KEI"));
    // Both variants go through the same steps by their common base. The casts give the list one
    // element type.
    for (TNebikiCalcDialog *d : {static_cast<TNebikiCalcDialog *>(&komi), static_cast<TNebikiCalcDialog *>(&nuki)}) {
        // Both dialogs report to the same fixture members, so what the first one left is cleared
        // before the second one starts.
        seeks.clear();
        seekAnswer = true;
        d->show();
        struct Refusal {
            int item;
            const char *target;  // for "任意"
            QString text;
        };
        // Zero, a negative amount and no amount are refused, and so is a target one above the
        // total of 123,456. The last row types nothing: cutting 123,456 to millions gives 0, which
        // is refused like a typed zero.
        const std::vector<Refusal> refusals{
            {0, "0", TMitsumoriDocument::BadTargetText},
            {0, "-1", TMitsumoriDocument::BadTargetText},
            {0, "", TMitsumoriDocument::BadTargetText},
            {0, "123457", TMitsumoriDocument::AboveTotalText},
            {7, nullptr, TMitsumoriDocument::BadTargetText},  // 1,000,000円未満 of 123,456 is 0
        };
        for (const Refusal &r : refusals) {
            shown.clear();
            d->CB_TRUNC->setCurrentIndex(r.item);
            if (r.target) {
                // Found by its type, because the two variants keep the edit under different member
                // names. It is emptied first, so an empty target in the table really leaves
                // nothing in it.
                auto *e = d->findChild<ui::CalcEdit *>();
                e->setFocus();
                e->selectAll();
                QTest::keyClick(e, Qt::Key_Delete);
                QTest::keyClicks(e, QLatin1String(r.target));
            }
            d->Button1Click();
            EXPECT_EQ(shown, QStringList{r.text}) << r.item << " " << (r.target ? r.target : "");
            EXPECT_TRUE(d->isVisible());
            EXPECT_FALSE(d->OK_FLG);
        }
        // None of the refusals got as far as the document.
        EXPECT_TRUE(seeks.empty());

        // Equal to the total without discount, and "値引なし": handed over.
        d->CB_TRUNC->setCurrentIndex(1);
        // The item without discount targets the total itself, which is still within reach, and
        // passes true for "no discount". As the document declines, the dialog must stay open with
        // its flag down.
        seekAnswer = false;  // the document refused: still open
        d->Button1Click();
        ASSERT_EQ(seeks.size(), 1u);
        EXPECT_EQ(seeks[0], std::make_pair(n0, true));
        EXPECT_TRUE(d->isVisible());
        EXPECT_FALSE(d->OK_FLG);

        seekAnswer = true;
        // The second try in the same open dialog: item 3 cuts 123,456 to 123,400 and asks for a
        // real discount, hence false. This time the document agrees, and only now does the dialog
        // close with its flag set.
        d->CB_TRUNC->setCurrentIndex(3);
        d->Button1Click();
        ASSERT_EQ(seeks.size(), 2u);
        EXPECT_EQ(seeks[1], std::make_pair(M("123400"), false));
        EXPECT_TRUE(d->OK_FLG);
        EXPECT_FALSE(d->isVisible());
    }
}

}  // namespace
