/*
 * Shows a month calendar beside OK and Cancel and hands the chosen day back through public fields.
 * The constructor builds the controls, restores the saved position and sets CAL_DATE to today, so
 * a caller sets its own date between construction and showing. Each show clears OK_FLG and selects
 * CAL_DATE; okClicked writes both, while Cancel leaves the date as it was. The destructor stores
 * the position for the next instance.
 */
#include "app/common/calendar_dialog.h"

#include "app/common/main_helpers.h"
#include "platform/os/registry.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>

QString TF_calendar::RegistryKey()
{
    return QStringLiteral("\\F_calendar");
}

TF_calendar::TF_calendar(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("F_calendar"));
    setWindowTitle(QStringLiteral("カレンダー"));

    MonthCalendar = new QCalendarWidget(this);
    MonthCalendar->setObjectName(QStringLiteral("MonthCalendar"));
    MonthCalendar->setGridVisible(true);
    MonthCalendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    MonthCalendar->setBackgroundRole(QPalette::Button);
    MonthCalendar->setAutoFillBackground(true);

    B_OK = new QPushButton(QStringLiteral("OK"), this);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_OK->setDefault(true);
    B_CANCEL = new QPushButton(QStringLiteral("キャンセル"), this);
    B_CANCEL->setObjectName(QStringLiteral("B_CANCEL"));

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(B_OK);
    buttons->addWidget(B_CANCEL);
    buttons->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(MonthCalendar);
    layout->addLayout(buttons);
    // The layout dictates the size and the user cannot change it, so only the position is stored.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(B_OK, &QPushButton::clicked, this, &TF_calendar::okClicked);
    // Enter or a double click on a day chooses it, as the default button would.
    connect(MonthCalendar, &QCalendarWidget::activated, this, &TF_calendar::okClicked);
    connect(B_CANCEL, &QPushButton::clicked, this, &QDialog::reject);

    // Without a stored position the dialog opens centred on its owner.
    os::Registry reg;
    if (reg.OpenKey(RegistryKey(), false)) {
        const auto top = reg.ReadInteger(QStringLiteral("Top"));
        const auto left = reg.ReadInteger(QStringLiteral("Left"));
        // Both values must be present; a stored 0 counts, since presence is tested and not the
        // number.
        if (top && left)
            move(*left, *top);
        reg.CloseKey();
    }
    // Today is marked in bold.
    CAL_DATE = QDate::currentDate();
    QTextCharFormat todayFormat = MonthCalendar->dateTextFormat(CAL_DATE);
    todayFormat.setFontWeight(QFont::Bold);
    MonthCalendar->setDateTextFormat(CAL_DATE, todayFormat);
}

TF_calendar::~TF_calendar()
{
    os::Registry reg;
    if (reg.OpenKey(RegistryKey(), true)) {
        // pos() includes the window frame, as move() does, so saving and restoring does not shift
        // the dialog by its title bar.
        const QPoint p = pos();
        reg.WriteInteger(QStringLiteral("Top"), p.y());
        reg.WriteInteger(QStringLiteral("Left"), p.x());
        reg.CloseKey();
    }
}

void TF_calendar::showEvent(QShowEvent *event)
{
    OK_FLG = false;
    QDialog::showEvent(event);
    // An invalid CAL_DATE shows today but stays invalid itself unless the user confirms.
    const QDate shown = CAL_DATE.isValid() ? CAL_DATE : QDate::currentDate();
    MonthCalendar->setSelectedDate(shown);
    MonthCalendar->setCurrentPage(shown.year(), shown.month());
    MonthCalendar->setFocus();
    // A stored position may lie outside the present desktop; this brings the dialog back to its
    // edge.
    MainHelpers::FORM_POSITION_CHK(this);
}

void TF_calendar::okClicked()
{
    // The results are written before accept() ends the modal loop, so the caller finds them ready.
    CAL_DATE = MonthCalendar->selectedDate();
    OK_FLG = true;
    accept();
}
