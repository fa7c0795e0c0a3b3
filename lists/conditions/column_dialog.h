#pragma once
// "表示する列": which columns the estimate list shows, and its amounts
// with or without tax. Works on the list's grid given by the opener.

#include <QDialog>
#include <QMap>

class QCheckBox;
class QRadioButton;

namespace grid {
class TMultiTitleJvDBGrid;
}

namespace lists::conditions {

class TF_mitsumori_column : public QDialog {
    Q_OBJECT

public:
    TF_mitsumori_column(grid::TMultiTitleJvDBGrid *grid, QWidget *owner = nullptr);
    ~TF_mitsumori_column() override;

    // True when the dialog closed with "OK".
    bool OK_FLG = false;

    QRadioButton *RB_NUKI = nullptr;
    QRadioButton *RB_KOMI = nullptr;
    // The boxes by field name (an amount's box under its name without tax).
    QMap<QString, QCheckBox *> Boxes;
    QCheckBox *Box(const QString &field) const { return Boxes.value(field); }

    void Button1Click();  // OK
    void Button2Click();  // キャンセル

    // The amounts that exist without and with tax ("_KOMI").
    static const QStringList &AmountFields();

protected:
    void showEvent(QShowEvent *event) override;

private:
    grid::TMultiTitleJvDBGrid *grid_;
};

extern TF_mitsumori_column *F_mitsumori_column;

}  // namespace lists::conditions
