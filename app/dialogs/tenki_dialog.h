#pragma once
// TF_tenki ("行の設定"): the settings of a line with a lower level: where the
// lower level's total goes (the unit price or the amount), the decimals of
// a unit price computed back from a transferred amount, and whether the
// lower level is a hidden one. The caller sets the controls before showing
// it and reads them after OK; the transfer target confirmed with OK is
// remembered for the next new lower level.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;

class TF_tenki : public QDialog {
    Q_OBJECT

public:
    explicit TF_tenki(QWidget *owner = nullptr);
    ~TF_tenki() override;

    // Key of the remembered transfer target (value TENKI_KUBUN: "単価" or "金額").
    static QString RegistryKey();

    // True only after OK.
    bool OK_FLG = false;

    QRadioButton *RB_TANKA = nullptr;
    QRadioButton *RB_KINGAKU = nullptr;
    QComboBox *CB_TANKA_MARUME = nullptr;  // "0", "1", "2"
    QCheckBox *CB_HIDE_CHILD_FLG = nullptr;
    QPushButton *B_OK = nullptr;
    QPushButton *B_CANCEL = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The decimals apply only to a unit price computed from an amount.
    void enableMarume();
    void okClick();
};
