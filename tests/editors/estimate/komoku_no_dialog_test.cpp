// The numbering dialog "No 一括設定" on the offscreen platform: the number
// text of every style (with the ranges of the lettered styles), the skip
// choice handed to the document, and the kept choices.

#include "editors/estimate/komoku_no_dialog.h"

#include "platform/os/registry.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh fixture and so a fresh temporary folder, and os::Registry is rooted
// there. A choice kept by one dialog can therefore be read back by the test or by a second dialog.
// store and read go through the dialog's own RegistryKey, so both sides meet at the same key.
class KomokuNoDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        os::Registry::SetRootFolder(home.path());
    }
    void store(const QString &rb, const QString &skip)
    {
        os::Registry reg;
        ASSERT_TRUE(reg.OpenKey(TF_mitsumori_komoku_no::RegistryKey(), true));
        reg.WriteString(QStringLiteral("RB"), rb);
        reg.WriteString(QStringLiteral("SKIP"), skip);
    }
    // A key that cannot be opened and a value that is not there both give a null string, so a
    // missing choice shows up as a failed comparison.
    QString read(const char *name)
    {
        os::Registry reg;
        return reg.OpenKey(TF_mitsumori_komoku_no::RegistryKey(), false)
                   ? reg.ReadStr(QString::fromLatin1(name), QString())
                   : QString();
    }
    QTemporaryDir home;
};

TEST_F(KomokuNoDialogTest, NumberTextPerStyle)
{
    TF_mitsumori_komoku_no dlg;
    struct Case {
        QRadioButton *rb;
        int n;
        const char *text;
    };
    // The lettered styles have no zero digit. With 26 letters, 27 = 1×26+1 gives "AA" and 53 =
    // 2×26+1 gives "BA". The text ends one below the square of the letter count: 675 = 25×26+25 is
    // "YY", 676 = 26×26 is empty. The 46 kana end the same way before 46×46 = 2116.
    const std::vector<Case> cases{
        {dlg.RB_SU, 12, "12"},
        {dlg.RB_A, 1, "A"},
        {dlg.RB_A, 26, "Z"},
        {dlg.RB_A, 27, "AA"},
        {dlg.RB_A, 52, "AZ"},
        {dlg.RB_A, 53, "BA"},
        {dlg.RB_A, 675, "YY"},
        {dlg.RB_A, 676, ""},
        {dlg.RB_AS, 53, "ba"},
        {dlg.RB_ROMA, 10, "Ⅹ"},
        {dlg.RB_ROMA, 100, ""},
        {dlg.RB_ROMAS, 3, "ⅲ"},
        {dlg.RB_KANA, 46, "ン"},
        {dlg.RB_KANA, 47, "アア"},
        {dlg.RB_KANA, 2116, ""},
        {dlg.RB_KANAS, 1, "ｱ"},
        {dlg.RB_SU_KAKKO, 3, "(3)"},
        {dlg.RB_SU_KAKKO2, 3, "[3]"},
        {dlg.RB_NONE, 3, ""},
    };
    for (const Case &c : cases) {
        c.rb->setChecked(true);
        EXPECT_EQ(dlg.NumberText(c.n), QString::fromUtf8(c.text)) << c.rb->objectName().toStdString() << " " << c.n;
    }
    // Distinct Roman texts up to 99.
    dlg.RB_ROMA->setChecked(true);
    QSet<QString> seen;
    for (int n = 1; n < 100; ++n)
        seen.insert(dlg.NumberText(n));
    EXPECT_EQ(seen.size(), 99);
    // The count alone is not enough: one empty text among 98 others would also make 99 distinct
    // entries.
    EXPECT_FALSE(seen.contains(QString()));
}

TEST_F(KomokuNoDialogTest, KeptChoicesAndOkFlag)
{
    {
        // First use: "1,2,3,…" and "見積数量のある行".
        TF_mitsumori_komoku_no dlg;
        EXPECT_TRUE(dlg.RB_SU->isChecked());
        EXPECT_TRUE(dlg.RB_M_SU->isChecked());
        EXPECT_EQ(dlg.Skip(), TMitsumoriDocument::NumberSkip::NoQuantity);
        dlg.show();
        dlg.Button2->click();
        EXPECT_FALSE(dlg.OK_FLG);
        dlg.RB_KANA->setChecked(true);
        dlg.RB_M_KEI->setChecked(true);
        EXPECT_EQ(dlg.Skip(), TMitsumoriDocument::NumberSkip::NoAmount);
        dlg.show();
        dlg.Button1->click();
        EXPECT_TRUE(dlg.OK_FLG);
        // OK_FLG is still true from the Button1 click, so this show proves the reset.
        dlg.show();
        EXPECT_FALSE(dlg.OK_FLG);  // false again at each show
    }
    EXPECT_EQ(read("RB"), "RB_KANA");
    EXPECT_EQ(read("SKIP"), "RB_M_KEI");
    {
        TF_mitsumori_komoku_no dlg;
        EXPECT_TRUE(dlg.RB_KANA->isChecked());
        EXPECT_TRUE(dlg.RB_M_KEI->isChecked());
        // This dialog is never shown and no button is clicked, yet its choice is in the registry
        // once the block has ended. Keeping a choice does not depend on OK.
        dlg.RB_NO_SKIP->setChecked(true);
        EXPECT_EQ(dlg.Skip(), TMitsumoriDocument::NumberSkip::None);
    }
    EXPECT_EQ(read("SKIP"), "RB_NO_SKIP");
    // Unknown stored names fall back to the first-use choices.
    store(QStringLiteral("RB_XYZ"), QStringLiteral("?"));
    TF_mitsumori_komoku_no dlg;
    EXPECT_TRUE(dlg.RB_SU->isChecked());
    EXPECT_TRUE(dlg.RB_M_SU->isChecked());
}

}  // namespace
