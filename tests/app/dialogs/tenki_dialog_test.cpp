// The line-settings dialog "行の設定" on the offscreen platform: the
// remembered transfer target, the decimals list enabled only for a transfer
// into the amount, and OK / Cancel.

#include "app/dialogs/tenki_dialog.h"

#include "platform/os/registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class TenkiDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        os::Registry::SetRootFolder(home.path());
    }
    QString stored()
    {
        os::Registry reg;
        return reg.OpenKey(TF_tenki::RegistryKey(), false) ? reg.ReadStr(QStringLiteral("TENKI_KUBUN"), QString())
                                                           : QStringLiteral("<no key>");
    }
    QTemporaryDir home;
};

TEST_F(TenkiDialogTest, RemembersTheTargetConfirmedWithOkAndEnablesDecimalsForAmounts)
{
    {
        // First use: nothing stored opens on the amount, decimals "0" and enabled.
        TF_tenki dlg;
        dlg.show();
        EXPECT_TRUE(dlg.RB_KINGAKU->isChecked());
        EXPECT_EQ(dlg.CB_TANKA_MARUME->currentText(), "0");
        EXPECT_TRUE(dlg.CB_TANKA_MARUME->isEnabled());
        EXPECT_FALSE(dlg.CB_HIDE_CHILD_FLG->isChecked());
        dlg.RB_TANKA->click();
        EXPECT_FALSE(dlg.CB_TANKA_MARUME->isEnabled());
        dlg.B_OK->click();
        EXPECT_TRUE(dlg.OK_FLG);
        EXPECT_EQ(stored(), "単価");
    }
    {
        // The next new lower level: the unit price, decimals disabled; a
        // cancelled choice is not remembered.
        TF_tenki dlg;
        dlg.show();
        EXPECT_TRUE(dlg.RB_TANKA->isChecked());
        EXPECT_FALSE(dlg.CB_TANKA_MARUME->isEnabled());
        dlg.RB_KINGAKU->click();
        EXPECT_TRUE(dlg.CB_TANKA_MARUME->isEnabled());
        dlg.B_CANCEL->click();
        EXPECT_FALSE(dlg.OK_FLG);
        EXPECT_EQ(stored(), "単価");
    }
    {
        // A caller's settings made before showing decide the decimals list.
        TF_tenki dlg;
        dlg.RB_KINGAKU->setChecked(true);
        dlg.show();
        EXPECT_TRUE(dlg.CB_TANKA_MARUME->isEnabled());
        EXPECT_FALSE(dlg.OK_FLG);
        dlg.B_OK->click();
        EXPECT_EQ(stored(), "金額");
    }
}

}  // namespace
