// The small own widgets of the forms.
#include "platform/ui/combo_widgets.h"
#include "platform/ui/edit_widgets.h"

#include <QAction>
#include <QApplication>
#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace ui;

// The spy is never reset, so the counts are cumulative: 1 after the action, 5 after the four key
// combinations, and still 5 after every input that must stay silent.
TEST(ButtonEdit, ButtonAndKeysEmitTheSignal)
{
    ButtonEdit e;
    QSignalSpy spy(&e, &ButtonEdit::buttonClicked);
    e.show();

    e.buttonAction()->trigger();
    EXPECT_EQ(spy.count(), 1);
    QTest::keyClick(&e, Qt::Key_F4);
    QTest::keyClick(&e, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(&e, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    QTest::keyClick(&e, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(spy.count(), 5);

    // Plain typing, plain Enter and Shift+F4 do not.
    QTest::keyClicks(&e, "abc");
    QTest::keyClick(&e, Qt::Key_Return);
    QTest::keyClick(&e, Qt::Key_F4, Qt::ShiftModifier);
    EXPECT_EQ(spy.count(), 5);
    EXPECT_EQ(e.text(), QStringLiteral("abc"));

    // Not while disabled or with the button hidden.
    e.setButtonVisible(false);
    QTest::keyClick(&e, Qt::Key_F4);
    // The button is shown again before the edit is disabled, so the last call tests the disabled
    // state alone.
    e.setButtonVisible(true);
    e.setEnabled(false);
    e.clickButton();
    EXPECT_EQ(spy.count(), 5);
}

TEST(CalcEdit, TakesOnePlainNumberRightAligned)
{
    CalcEdit e;
    e.show();
    EXPECT_EQ(e.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    // Characters are filtered one by one: x and + are dropped, while the comma stays in the text
    // and is only left out by numberText(), giving -1234.5.
    QTest::keyClicks(&e, "-1,234.5x+");
    EXPECT_EQ(e.text(), QStringLiteral("-1,234.5"));
    EXPECT_EQ(e.numberText(), QStringLiteral("-1234.5"));
    EXPECT_DOUBLE_EQ(e.value(), -1234.5);

    e.clear();
    QTest::keyClicks(&e, "1+2");  // no formulas
    EXPECT_EQ(e.text(), QStringLiteral("12"));
    e.clear();
    // The second point is refused but the digit after it is still taken, so 1.2.3 ends as 1.23.
    QTest::keyClicks(&e, "1.2.3");
    EXPECT_EQ(e.text(), QStringLiteral("1.23"));

    // Full-width digits as an input method gives them.
    e.clear();
    QInputMethodEvent commit;
    // An input method delivers the whole string in one event without key presses, so the filter
    // must work here too, and the full-width point has to become a plain one.
    commit.setCommitString(QStringLiteral("１２．５"));
    QApplication::sendEvent(&e, &commit);
    EXPECT_EQ(e.text(), QStringLiteral("12.5"));

    e.setDecimals(2);
    e.setValue(3.1);
    EXPECT_EQ(e.text(), QStringLiteral("3.10"));
    // With -1 the number of decimals is not fixed: 1234567.25 keeps its own two, where a setting
    // of 2 padded 3.1 to 3.10. No grouping commas are added.
    e.setDecimals(-1);
    e.setValue(1234567.25);
    EXPECT_EQ(e.text(), QStringLiteral("1234567.25"));
    e.clear();
    EXPECT_DOUBLE_EQ(e.value(), 0);

    QSignalSpy spy(&e, &ButtonEdit::buttonClicked);
    QTest::keyClick(&e, Qt::Key_F4);
    EXPECT_EQ(spy.count(), 1);
}

TEST(SpinEdit, TakesFullWidthDigits)
{
    SpinEdit s;
    s.setRange(0, 999);
    s.show();
    // The commit replaces the selection. Without it the digits would join the 0 already shown and
    // the result would depend on the cursor.
    s.selectAll();
    // Full-width digits as a Japanese input method commits them.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("４２"));
    QApplication::sendEvent(&s, &commit);
    // Parses the typed text now, so that value() does not depend on when editing ends.
    s.interpretText();
    EXPECT_EQ(s.value(), 42);
    EXPECT_EQ(s.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

TEST(ColorCombo, NamedAndCustomColoursAsStored)
{
    ColorCombo c;
    QSignalSpy spy(&c, &ColorCombo::colorChanged);

    c.setSelectedColor(0x0000FF);  // red, $00BBGGRR
    EXPECT_EQ(c.currentText(), QStringLiteral("Red"));
    EXPECT_EQ(c.selectedColor(), 0x0000FF);

    c.setSelectedColor(0xB5FDF8);  // no name: the custom entry
    // Entry 0 stands for any colour without a name, so the exact value must be held beside the
    // index.
    EXPECT_EQ(c.currentIndex(), 0);
    EXPECT_EQ(c.selectedColor(), 0xB5FDF8);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.last().at(0).toInt(), 0xB5FDF8);

    // Choosing the custom entry asks for a colour starting from the current one.
    int askedWith = -1;
    c.setCustomPicker([&](int current) -> std::optional<int> {
        askedWith = current;
        return 0x123456;
    });
    c.setSelectedColor(0x008000);
    // QComboBox emits activated only for a user's choice, not for a change made in code, so the
    // test emits it by hand.
    emit c.activated(0);
    EXPECT_EQ(askedWith, 0x008000);
    EXPECT_EQ(c.selectedColor(), 0x123456);

    // A cancelled pick keeps the colour held before.
    c.setSelectedColor(0xFF0000);
    c.setCustomPicker([](int) -> std::optional<int> { return std::nullopt; });
    // Moves to the custom entry first, as a real choice would, so the cancelled pick has to bring
    // back both the value and the Blue entry.
    c.setCurrentIndex(0);
    emit c.activated(0);
    EXPECT_EQ(c.selectedColor(), 0xFF0000);
    EXPECT_EQ(c.currentText(), QStringLiteral("Blue"));
}

TEST(FontCombo, KeepsAStoredFamilyThatIsNotInstalled)
{
    FontCombo f;
    ASSERT_GT(f.count(), 0);
    const QString installed = f.itemText(0);
    f.setFontName(installed);
    EXPECT_EQ(f.fontName(), installed);

    f.setFontName(QStringLiteral("No Such Font Family"));
    EXPECT_EQ(f.fontName(), QStringLiteral("No Such Font Family"));

    QSignalSpy spy(&f, &FontCombo::fontNameChanged);
    // Takes the second family where there is one, otherwise the first. Either is installed, so the
    // stored name must give way to it.
    f.setCurrentIndex(f.count() > 1 ? 1 : 0);
    f.setCurrentFont(QFont(f.itemText(f.count() > 1 ? 1 : 0)));
    EXPECT_NE(f.fontName(), QStringLiteral("No Such Font Family"));
}
