#pragma once
// The shared date picker. The caller sets CAL_DATE (today when it sets
// nothing), shows the dialog modally and afterwards reads OK_FLG and
// CAL_DATE. The dialog keeps its screen position in its own settings key.

#include <QDate>
#include <QDialog>

class QCalendarWidget;
class QPushButton;

class TF_calendar : public QDialog {
    Q_OBJECT

public:
    explicit TF_calendar(QWidget *owner = nullptr);
    ~TF_calendar() override;

    // In: the date shown first. Out: the chosen date when OK_FLG.
    QDate CAL_DATE;
    // True only when the dialog was closed with "OK".
    bool OK_FLG = false;

    QCalendarWidget *MonthCalendar = nullptr;
    QPushButton *B_OK = nullptr;
    QPushButton *B_CANCEL = nullptr;

    // The settings key of the dialog.
    static QString RegistryKey();  // "\F_calendar"

protected:
    void showEvent(QShowEvent *event) override;

private:
    void okClicked();
};
