// The date picker: the date it returns and the place it remembers.
#include "app/common/calendar_dialog.h"

#include "platform/os/registry.h"

#include <QCalendarWidget>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct CalendarFixture : ::testing::Test {
    QTemporaryDir dir;
    QWidget owner;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        os::Registry::SetRootFolder(dir.path());
        owner.setGeometry(100, 80, 600, 400);
        owner.show();
    }

    static std::optional<QPoint> storedPosition()
    {
        os::Registry reg;
        if (!reg.OpenKey(TF_calendar::RegistryKey(), false))
            return std::nullopt;
        const auto top = reg.ReadInteger("Top");
        const auto left = reg.ReadInteger("Left");
        if (!top || !left)
            return std::nullopt;
        return QPoint(*left, *top);
    }
};

}  // namespace

TEST_F(CalendarFixture, OkReturnsThePickedDate)
{
    TF_calendar dlg(&owner);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("カレンダー"));
    EXPECT_TRUE(dlg.B_OK->isDefault());
    dlg.CAL_DATE = QDate(2024, 3, 15);
    dlg.OK_FLG = true;  // set by an earlier use; showing clears it
    dlg.show();
    EXPECT_FALSE(dlg.OK_FLG);
    EXPECT_EQ(dlg.MonthCalendar->selectedDate(), QDate(2024, 3, 15));

    dlg.MonthCalendar->setFocus();
    QTest::keyClick(dlg.MonthCalendar->focusWidget() ? dlg.MonthCalendar->focusWidget() : dlg.MonthCalendar,
                    Qt::Key_Right);
    EXPECT_EQ(dlg.MonthCalendar->selectedDate(), QDate(2024, 3, 16));
    QTest::mouseClick(dlg.B_OK, Qt::LeftButton);
    EXPECT_TRUE(dlg.OK_FLG);
    EXPECT_EQ(dlg.CAL_DATE, QDate(2024, 3, 16));
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
}

TEST_F(CalendarFixture, CancelAndEscapeKeepTheGivenDate)
{
    TF_calendar dlg(&owner);
    dlg.CAL_DATE = QDate(2023, 12, 31);
    dlg.show();
    dlg.MonthCalendar->setSelectedDate(QDate(2023, 12, 1));
    QTest::mouseClick(dlg.B_CANCEL, Qt::LeftButton);
    EXPECT_FALSE(dlg.OK_FLG);
    EXPECT_EQ(dlg.CAL_DATE, QDate(2023, 12, 31));

    dlg.show();
    dlg.MonthCalendar->setSelectedDate(QDate(2023, 12, 2));
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(dlg.OK_FLG);
    EXPECT_EQ(dlg.CAL_DATE, QDate(2023, 12, 31));
}

TEST_F(CalendarFixture, WithoutADateTodayIsSelected)
{
    TF_calendar dlg(&owner);
    dlg.show();
    EXPECT_EQ(dlg.MonthCalendar->selectedDate(), QDate::currentDate());
    QTest::mouseClick(dlg.B_OK, Qt::LeftButton);
    EXPECT_EQ(dlg.CAL_DATE, QDate::currentDate());
}

TEST_F(CalendarFixture, FirstUseIsCentredThenThePlaceIsRemembered)
{
    EXPECT_FALSE(storedPosition());
    {
        TF_calendar dlg(&owner);
        dlg.show();
        const QPoint centre = dlg.frameGeometry().center();
        EXPECT_LE(std::abs(centre.x() - owner.frameGeometry().center().x()), 2);
        EXPECT_LE(std::abs(centre.y() - owner.frameGeometry().center().y()), 2);
        dlg.move(40, 50);
        dlg.reject();
    }
    EXPECT_EQ(storedPosition(), QPoint(40, 50));
    {
        TF_calendar dlg(&owner);
        dlg.show();
        EXPECT_EQ(dlg.pos(), QPoint(40, 50));
    }
}

TEST_F(CalendarFixture, AStoredPlaceOffTheScreenComesBack)
{
    const QRect desk = QGuiApplication::primaryScreen()->virtualGeometry();
    {
        os::Registry reg;
        ASSERT_TRUE(reg.OpenKey(TF_calendar::RegistryKey(), true));
        reg.WriteInteger("Top", desk.bottom() + 400);
        reg.WriteInteger("Left", desk.right() + 400);
    }
    TF_calendar dlg(&owner);
    dlg.show();
    EXPECT_EQ(dlg.frameGeometry().topLeft(), desk.topLeft());
}
