// The small option dialogs of the document editors on the offscreen
// platform: what each shows for the values handed in, what OK hands back,
// and that Cancel or closing the window hands back nothing.
#include "app/dialogs/option_dialogs.h"

#include "app/settings/main_settings.h"
#include "platform/os/registry.h"

#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Exercises three small modal choices by setting their inputs, showing them, pressing real buttons
// and reading back the result. Two of them answer through their own members, while the auto-save
// choice works on the application-wide settings and the registry store. Those two are shared
// state, so the fixture points the store at a temporary folder and puts the settings back after
// each test. Input has to be in place before a dialog is shown, and choices are made after it.
class OptionDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal check, so no test body runs without a folder of its own to store into.
        ASSERT_TRUE(home.isValid());
        os::Registry::SetRootFolder(home.path());
        // The settings object is global. This copy lets TearDown undo what a test assigns, so that
        // the order of the tests does not matter.
        kept = settings::Current();
    }
    void TearDown() override { settings::Current() = kept; }

    // Each test gets a new fixture object and with it an empty folder, which is deleted when the
    // object goes. The check that nothing was stored relies on this.
    QTemporaryDir home;
    TMainSettings kept;
};

TEST_F(OptionDialogsTest, TaxFlagAnswersByTheCheckedButtonOnlyAfterOk)
{
    TF_tax_flg dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("行の設定"));
    EXPECT_TRUE(dlg.RB_KAZEI->isChecked());
    dlg.RB_HIKAZEI->setChecked(true);
    dlg.show();
    EXPECT_FALSE(dlg.OK_FLG);
    QTest::mouseClick(dlg.B_OK, Qt::LeftButton);
    EXPECT_TRUE(dlg.OK_FLG);
    EXPECT_TRUE(dlg.RB_HIKAZEI->isChecked());

    // Shown again and cancelled: the earlier OK does not count.
    dlg.show();
    // Checked before any button is pressed, which shows that showing the dialog clears the flag,
    // not the cancel.
    EXPECT_FALSE(dlg.OK_FLG);
    QTest::mouseClick(dlg.B_CANCEL, Qt::LeftButton);
    EXPECT_FALSE(dlg.OK_FLG);
    EXPECT_FALSE(dlg.isVisible());
}

TEST_F(OptionDialogsTest, CalculationSettingsShowTheValuesHandedInAndReturnTheChoice)
{
    struct Case {
        const char *tankaKubun, *keiHasu, *taxHasu;
        // Pointers to members let the table name a button before a dialog exists. Each pass
        // applies them to its own dialog with .* below.
        QRadioButton *TF_hasu_syori::*tanka, *TF_hasu_syori::*kei, *TF_hasu_syori::*tax;
        const char *outTanka, *outKei, *outTax;  // what OK without changes returns
    };
    const Case cases[] = {
        {"税抜", "切捨て", "切上げ", &TF_hasu_syori::RB_NUKI, &TF_hasu_syori::RB_TRUNC1, &TF_hasu_syori::RB_CEIL2,
         "税抜", "切捨て", "切上げ"},
        {"税込", "切上げ", "切捨て", &TF_hasu_syori::RB_KOMI, &TF_hasu_syori::RB_CEIL1, &TF_hasu_syori::RB_TRUNC2,
         "税込", "切上げ", "切捨て"},
        // Empty and unknown values read as "税抜" and "四捨五入", and come back so.
        {"", "", "半端", &TF_hasu_syori::RB_NUKI, &TF_hasu_syori::RB_ROUND1, &TF_hasu_syori::RB_ROUND2, "税抜",
         "四捨五入", "四捨五入"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keiHasu);
        TF_hasu_syori dlg;
        dlg.TANKA_KUBUN = QString::fromUtf8(c.tankaKubun);
        dlg.KEI_HASU = QString::fromUtf8(c.keiHasu);
        dlg.TAX_HASU = QString::fromUtf8(c.taxHasu);
        // Leaves the second page in front on purpose, so the check for page 0 proves that showing
        // the dialog goes back to the first.
        dlg.PageControl1->setCurrentIndex(1);
        dlg.show();
        EXPECT_EQ(dlg.PageControl1->currentIndex(), 0);
        EXPECT_TRUE((dlg.*c.tanka)->isChecked());
        EXPECT_TRUE((dlg.*c.kei)->isChecked());
        EXPECT_TRUE((dlg.*c.tax)->isChecked());
        QTest::mouseClick(dlg.B_OK, Qt::LeftButton);
        EXPECT_TRUE(dlg.OK_FLG);
        // The properties are compared even though no button was touched: an unknown value such as
        // "半端" goes in and "四捨五入" comes out, so OK writes the checked button's text and not the
        // input.
        EXPECT_EQ(dlg.TANKA_KUBUN, QString::fromUtf8(c.outTanka));
        EXPECT_EQ(dlg.KEI_HASU, QString::fromUtf8(c.outKei));
        EXPECT_EQ(dlg.TAX_HASU, QString::fromUtf8(c.outTax));
    }

    // A changed choice comes back; Cancel leaves the properties as handed in.
    TF_hasu_syori dlg;
    dlg.show();
    dlg.RB_KOMI->setChecked(true);
    dlg.RB_CEIL1->setChecked(true);
    dlg.RB_TRUNC2->setChecked(true);
    QTest::mouseClick(dlg.B_CANCEL, Qt::LeftButton);
    EXPECT_FALSE(dlg.OK_FLG);
    // This dialog was handed no values, so these are the ones it holds by default, not the 税込 and
    // 切上げ just ticked.
    EXPECT_EQ(dlg.TANKA_KUBUN, QStringLiteral("税抜"));
    EXPECT_EQ(dlg.KEI_HASU, QStringLiteral("四捨五入"));
    dlg.show();
    // The choices are made again after the second showing, since showing sets the buttons from the
    // properties, which the cancel left unchanged.
    dlg.RB_KOMI->setChecked(true);
    dlg.RB_CEIL1->setChecked(true);
    dlg.RB_TRUNC2->setChecked(true);
    QTest::mouseClick(dlg.B_OK, Qt::LeftButton);
    EXPECT_EQ(dlg.TANKA_KUBUN, QStringLiteral("税込"));
    EXPECT_EQ(dlg.KEI_HASU, QStringLiteral("切上げ"));
    EXPECT_EQ(dlg.TAX_HASU, QStringLiteral("切捨て"));
}

TEST_F(OptionDialogsTest, AutoSaveChoiceShowsTheSettingsAndStoresTheAnswerOnOk)
{
    struct Case {
        const char *flag;
        QRadioButton *TF_auto_save_select::*button;
    };
    // The last row has an empty flag, which is shown as "毎回確認", the same button as the explicit
    // value.
    const Case cases[] = {{"しない", &TF_auto_save_select::RB_NO},
                          {"する", &TF_auto_save_select::RB_YES},
                          {"毎回確認", &TF_auto_save_select::RB_SELECT},
                          {"", &TF_auto_save_select::RB_SELECT}};
    for (const Case &c : cases) {
        // The settings are filled before the dialog is constructed, so the test holds whether they
        // are read on construction or on showing.
        settings::Current().AUTO_SAVE_FLG = QString::fromUtf8(c.flag);
        settings::Current().AUTO_SAVE_INTERVAL = 45;
        TF_auto_save_select dlg;
        dlg.show();
        EXPECT_TRUE((dlg.*c.button)->isChecked()) << c.flag;
        EXPECT_EQ(dlg.E_AUTO_SAVE_INTERVAL->value(), 45);
        dlg.close();
    }

    // Closing without OK changes nothing, neither the settings nor the store.
    settings::Current().AUTO_SAVE_FLG = QStringLiteral("しない");
    {
        TF_auto_save_select dlg;
        dlg.show();
        dlg.RB_YES->setChecked(true);
        dlg.close();
        EXPECT_FALSE(dlg.OK_FLG);
    }
    EXPECT_EQ(settings::Current().AUTO_SAVE_FLG, QStringLiteral("しない"));
    {
        os::Registry reg;
        // Passes when the key is missing and also when the key exists without this value. Either
        // way nothing was stored.
        EXPECT_FALSE(reg.OpenKey(QStringLiteral("\\Kankyo"), false) && reg.ValueExists(QStringLiteral("AutoSaveFlg")));
    }

    // A typed 12.7 is stored as 12 seconds, with the choice.
    TF_auto_save_select dlg;
    dlg.show();
    dlg.RB_SELECT->setChecked(true);
    dlg.E_AUTO_SAVE_INTERVAL->setFocus();
    // The typed text has to replace the shown interval. The fraction is then cut off, not rounded:
    // 12.7 gives 12, neither 13 nor the 127 that a dropped decimal point would give.
    dlg.E_AUTO_SAVE_INTERVAL->selectAll();
    QTest::keyClicks(dlg.E_AUTO_SAVE_INTERVAL, QStringLiteral("12.7"));
    QTest::mouseClick(dlg.B_OK, Qt::LeftButton);
    EXPECT_TRUE(dlg.OK_FLG);
    EXPECT_EQ(settings::Current().AUTO_SAVE_FLG, QStringLiteral("毎回確認"));
    EXPECT_EQ(settings::Current().AUTO_SAVE_INTERVAL, 12);
    // Reads the store through an object of its own, so the values compared are the ones written
    // there and not the settings in memory.
    os::Registry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Kankyo"), false));
    EXPECT_EQ(reg.ReadStr(QStringLiteral("AutoSaveFlg"), QString()), QStringLiteral("毎回確認"));
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("AUTO_SAVE_INTERVAL")), 12);

    // The interval keeps to 1 .. 3600 seconds.
    EXPECT_EQ(dlg.E_AUTO_SAVE_INTERVAL->minimum(), 1);
    EXPECT_EQ(dlg.E_AUTO_SAVE_INTERVAL->maximum(), 3600);
}

}  // namespace
