// The formula calculator and the rounding dialog on the offscreen platform:
// the unit rounding table (yen with two decimals, other units with four,
// each mode, negatives), a refused formula, the two histories of 20 and
// their settings, and the rounding of one value by every unit and mode.
#include "editors/window/calc_dialogs.h"

#include "platform/os/registry.h"
#include "platform/ui/message_box.h"
#include "tests/support/dialog_boxes_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QRadioButton>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Runs the calculator and the rounding dialog as short-lived objects and reads the results from
// their widgets. compute sets the rounding and the formula and recalculates without confirming;
// use goes through OK, which is what adds a formula to the stored history. What one dialog stores
// the next one reads, so the history and mode tests depend on the order of their steps and on when
// a dialog is destroyed. Messages raised on the way are collected in shown and icons.
const QString kYen = QStringLiteral("円");

class CalcDialogsTest : public DialogBoxesFixture {
protected:

    // A dialog for `tani` as the editor shows it.
    static void open(TF_math &m, const QString &tani)
    {
        // The unit goes in before show because the constructor does not take it, and the rounding
        // items, the history and the stored choices follow from it.
        m.TANI = tani;
        m.show();
    }
    // keta is the index in CB_KETA; an empty mode leaves the mode list as it is. The text returned
    // is whatever E_VAL holds afterwards, so a refused formula hands back the previous result.
    static QString compute(TF_math &m, const QString &formula, int keta, const QString &mode = {})
    {
        m.CB_KETA->setCurrentIndex(keta);
        if (!mode.isEmpty())
            m.CB_TAX_KUBUN->setCurrentText(mode);
        m.E_SHIKI->setEditText(formula);
        m.CALC_VAL();
        return m.E_VAL->text();
    }
    // One use of the dialog: a formula confirmed with OK.
    static void use(const QString &tani, const QString &formula)
    {
        TF_math m;
        open(m, tani);
        m.E_SHIKI->setEditText(formula);
        m.Button1Click();
        ASSERT_TRUE(m.OK_FLG);
    }
};

TEST_F(CalcDialogsTest, FormulaResultIsRoundedByUnitAndMode)
{
    struct Case {
        const char *tani;
        const char *formula;
        int keta;  // 0 none, 1..5: 1 .. 10,000
        const char *mode;
        const char *expected;
    };
    // 切上げ goes up towards positive infinity and 切捨て towards zero, so at keta 2, the tens, -1234.5
    // gives -1230 in both. 四捨五入 takes a half away from zero: -1235 becomes -1240. The bracket case
    // is 3*3-4, with the three bracket kinds treated alike.
    const Case cases[] = {
        {"円", "1000/3", 0, "", "333.33"},
        {"m", "1000/3", 0, "", "333.3333"},
        {"円", "-2/3", 0, "", "-0.67"},  // half away from zero
        {"円", "1234.5", 2, "四捨五入", "1230"},
        {"円", "1234.5", 2, "切上げ", "1240"},
        {"円", "1234.5", 2, "切捨て", "1230"},
        {"円", "-1234.5", 2, "切上げ", "-1230"},
        {"円", "-1234.5", 2, "切捨て", "-1230"},
        {"円", "-1235", 2, "四捨五入", "-1240"},
        {"m2", "2.5*1.25", 1, "切上げ", "4"},
        {"円", "12345.6789", 5, "切上げ", "20000"},
        {"円", "(1+2)*[3]-{4}", 1, "四捨五入", "5"},
        {"円", "a*3+x", 0, "", "0"},  // the variables are 0
        {"円", "", 0, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.formula);
        TF_math m;
        open(m, QString::fromUtf8(c.tani));
        EXPECT_EQ(compute(m, QString::fromUtf8(c.formula), c.keta, QString::fromUtf8(c.mode)),
                  QString::fromUtf8(c.expected));
    }
    EXPECT_TRUE(shown.isEmpty());

    // The rounding items follow the unit, the mode list only with a unit.
    TF_math m;
    open(m, QStringLiteral("m"));
    // The six entries are no rounding plus the units 1, 10, 100, 1,000 and 10,000, so index 4 is
    // the thousands.
    ASSERT_EQ(m.CB_KETA->count(), 6);
    EXPECT_EQ(m.CB_KETA->itemText(0), QStringLiteral("端数処理なし"));
    EXPECT_EQ(m.CB_KETA->itemText(4), QStringLiteral("1,000m未満"));
    EXPECT_EQ(m.L_TANI->text(), QStringLiteral("m"));
    EXPECT_FALSE(m.CB_TAX_KUBUN->isVisible());
    m.CB_KETA->setCurrentIndex(1);
    EXPECT_TRUE(m.CB_TAX_KUBUN->isVisible());
    EXPECT_EQ(m.CB_TAX_KUBUN->currentText(), QStringLiteral("四捨五入"));
}

TEST_F(CalcDialogsTest, NoNumberGivesNoResultAndARefusedFormulaKeepsEverything)
{
    TF_math m;
    open(m, kYen);
    // A division by zero evaluates to no number: no result.
    EXPECT_EQ(compute(m, QStringLiteral("1/0"), 0), QString());
    // Leaves a 6 in E_VAL so that the refused formula next has a result to keep.
    EXPECT_EQ(compute(m, QStringLiteral("2*3"), 0), QStringLiteral("6"));
    // An unbalanced bracket: the parser's message, the typed text and the
    // last result stay, and OK does not close on it.
    EXPECT_EQ(compute(m, QStringLiteral("(2*4"), 0), QStringLiteral("6"));
    // One message in all also proves that the division by zero above raised none.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.at(0), QStringLiteral("括弧の数が一致していません。式を再点検してください。"));
    EXPECT_EQ(icons.at(0), MessageBox::Icon::Error);
    EXPECT_EQ(m.E_SHIKI->currentText(), QStringLiteral("(2*4"));
    m.Button1Click();
    EXPECT_FALSE(m.OK_FLG);
    EXPECT_TRUE(m.isVisible());
    EXPECT_EQ(shown.size(), 2);
    // Corrected and confirmed: OK takes the formula's own result.
    m.E_SHIKI->setEditText(QStringLiteral("(2*4)"));
    // No CALC_VAL call by the test comes in between, so the 8 is worked out by OK itself.
    m.Button1Click();
    EXPECT_TRUE(m.OK_FLG);
    EXPECT_EQ(m.E_VAL->text(), QStringLiteral("8"));
}

TEST_F(CalcDialogsTest, EnterInTheFormulaComputesAndMovesToOk)
{
    TF_math m;
    open(m, kYen);
    // hasFocus is true only in the active window, so the test waits for activation before it
    // relies on focus.
    m.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m));
    m.E_SHIKI->setFocus();
    QTest::keyClicks(m.E_SHIKI, QStringLiteral("1000/3"));
    QTest::keyClick(m.E_SHIKI, Qt::Key_Return);
    EXPECT_TRUE(m.Button1->hasFocus());
    EXPECT_EQ(m.E_VAL->text(), QStringLiteral("333.33"));
    EXPECT_TRUE(m.isVisible());
    QTest::keyClick(m.Button1, Qt::Key_Space);
    EXPECT_TRUE(m.OK_FLG);
}

TEST_F(CalcDialogsTest, HistoriesKeepTwentyNewestFirstPerKindWithTheirChoices)
{
    // After 22 formulas the list runs from 22*2 down to 3*2. Using 5*2 again moves it to the top
    // without a second copy, so the length stays 20 and 3*2 stays last; a duplicate would have
    // pushed it out.
    for (int i = 1; i <= 22; ++i)
        use(kYen, QStringLiteral("%1*2").arg(i));
    use(kYen, QStringLiteral("5*2"));  // an earlier formula comes to the top once
    use(QStringLiteral("m"), QStringLiteral("3.5*2"));
    {
        TF_math m;
        m.TANI = QStringLiteral("m");
        m.show();
        // These choices differ from the ones checked for yen below, to show that they are stored
        // per kind like the formulas.
        m.CB_KETA->setCurrentIndex(3);
        m.CB_TAX_KUBUN->setCurrentText(QStringLiteral("切捨て"));
        m.CB_MEMO->setChecked(true);
        m.E_SHIKI->setEditText(QStringLiteral("1+1"));
        m.Button1Click();
    }

    TF_math yen;
    open(yen, kYen);
    const QStringList h = yen.History();
    ASSERT_EQ(h.size(), 20);
    EXPECT_EQ(h.at(0), QStringLiteral("5*2"));
    EXPECT_EQ(h.at(1), QStringLiteral("22*2"));
    EXPECT_EQ(h.at(19), QStringLiteral("3*2"));  // 1 and 2 fell off
    EXPECT_EQ(h.count(QStringLiteral("5*2")), 1);
    EXPECT_EQ(yen.E_SHIKI->currentText(), QString());  // starts empty
    EXPECT_EQ(yen.CB_KETA->currentIndex(), 0);
    EXPECT_FALSE(yen.CB_MEMO->isChecked());

    TF_math metre;
    open(metre, QStringLiteral("m"));
    EXPECT_EQ(metre.History(), QStringList({QStringLiteral("1+1"), QStringLiteral("3.5*2")}));
    EXPECT_EQ(metre.CB_KETA->currentIndex(), 3);
    EXPECT_EQ(metre.CB_TAX_KUBUN->currentText(), QStringLiteral("切捨て"));
    EXPECT_TRUE(metre.CB_MEMO->isChecked());

    // Cancel writes nothing.
    metre.E_SHIKI->setEditText(QStringLiteral("9*9"));
    metre.Button2Click();
    EXPECT_FALSE(metre.OK_FLG);
    TF_math again;
    open(again, QStringLiteral("m"));
    EXPECT_EQ(again.History().size(), 2);
}

TEST_F(CalcDialogsTest, RoundingDialogByEveryUnitAndMode)
{
    struct Case {
        QRadioButton *TF_marume::*rb;
        const char *mode;
        const char *value;
        const char *expected;
    };
    const Case cases[] = {
        {&TF_marume::RB_0, "切上げ", "12345.6789", "12345.6789"},
        {&TF_marume::RB_1, "四捨五入", "12345.6789", "12346"},
        {&TF_marume::RB_1, "切捨て", "12345.6789", "12345"},
        {&TF_marume::RB_10, "切上げ", "12345.6789", "12350"},
        {&TF_marume::RB_10, "切捨て", "12345.6789", "12340"},
        {&TF_marume::RB_100, "四捨五入", "12345.6789", "12300"},
        {&TF_marume::RB_100, "切上げ", "12345.6789", "12400"},
        {&TF_marume::RB_1000, "四捨五入", "12345.6789", "12000"},
        {&TF_marume::RB_1000, "切上げ", "12345.6789", "13000"},
        {&TF_marume::RB_10000, "四捨五入", "12345.6789", "10000"},
        {&TF_marume::RB_10000, "切上げ", "12345.6789", "20000"},
        {&TF_marume::RB_1, "切上げ", "-12345.6789", "-12345"},
        {&TF_marume::RB_10, "四捨五入", "-12345", "-12350"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.value) + " " + c.mode);
        // Braces are needed: with round brackets this would declare a function instead of a
        // dialog.
        TF_marume m{QString()};
        m.OPEN_VAL = *Money::parse(QString::fromLatin1(c.value));
        m.show();
        EXPECT_EQ(m.L_VALUE->text(), QString::fromLatin1(c.value));  // "なし" at first
        // The mode is set before the unit is clicked, so the value shown after the click reflects
        // both.
        m.CB_TAX_KUBUN->setCurrentText(QString::fromUtf8(c.mode));
        (m.*c.rb)->click();
        EXPECT_EQ(m.L_VALUE->text(), QString::fromLatin1(c.expected));
        m.Button1Click();
        EXPECT_TRUE(m.OK_FLG);
        EXPECT_EQ(m.CALC_VAL, *Money::parse(QString::fromLatin1(c.expected)));
    }
}

TEST_F(CalcDialogsTest, RoundingModeFollowsTheCompanyUntilOneIsStored)
{
    // The last row is a company without a setting, which falls back to 切上げ.
    const struct {
        const char *keiHasu;
        const char *mode;
    } defaults[] = {{"四捨五入", "四捨五入"}, {"切捨て", "切捨て"}, {"切上げ", "切上げ"}, {"", "切上げ"}};
    for (const auto &d : defaults) {
        {
            // The inner scope destroys the dialog before the key is deleted; otherwise its mode
            // would be written afterwards and override the next company setting.
            TF_marume m(QString::fromUtf8(d.keiHasu));
            EXPECT_EQ(m.CB_TAX_KUBUN->currentText(), QString::fromUtf8(d.mode));
        }
        os::Registry reg;
        ASSERT_TRUE(reg.DeleteKey(TF_marume::RegistryKey()));  // stored on closing; not for the next one
    }
    {
        TF_marume m(QStringLiteral("四捨五入"));
        m.CB_TAX_KUBUN->setCurrentText(QStringLiteral("切上げ"));
        // Cancel still stores the mode, unlike the calculator, whose Cancel leaves its history
        // alone.
        m.Button2Click();
        EXPECT_FALSE(m.OK_FLG);
    }
    // The argument is only a fallback: 切捨て is passed, yet the stored 切上げ wins.
    TF_marume m(QStringLiteral("切捨て"));
    EXPECT_EQ(m.CB_TAX_KUBUN->currentText(), QStringLiteral("切上げ"));
}

}  // namespace
