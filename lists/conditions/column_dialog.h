#pragma once
// "表示する列": which columns a document list shows, one box per column of
// the list's field table, and for the estimate list its amounts with or
// without tax. Works on the list's grid given by the opener.

#include <QDialog>
#include <QList>
#include <QMap>
#include <QSize>

class QCheckBox;
class QRadioButton;

namespace grid {
class TMultiTitleJvDBGrid;
}

namespace lists::conditions {

// The boxes of one list's dialog.
struct ColumnBox {
    const char *field;
    const char *caption;
    int column;       // 0 left, 1 amounts, 2 right
    bool amount;      // ticked: a hidden column comes back 80 wide (50 for a rate)
};
struct ColumnTable {
    const char *formName;
    QList<ColumnBox> boxes;
    // The amounts exist without and with tax ("_KOMI") and the dialog
    // chooses which of the two the list shows.
    bool taxChoice = false;
    QSize size;
};
const ColumnTable &MitsumoriColumnTable();
const ColumnTable &SeikyuColumnTable();
const ColumnTable &KojiColumnTable();

class TColumnDialog : public QDialog {
    Q_OBJECT

public:
    TColumnDialog(const ColumnTable &table, grid::TMultiTitleJvDBGrid *grid, QWidget *owner = nullptr);
    ~TColumnDialog() override;

    // True when the dialog closed with "OK".
    bool OK_FLG = false;

    // The tax choice; nullptr for a list without one.
    QRadioButton *RB_NUKI = nullptr;
    QRadioButton *RB_KOMI = nullptr;
    // The boxes by field name (an amount's box under its name without tax).
    QMap<QString, QCheckBox *> Boxes;
    QCheckBox *Box(const QString &field) const { return Boxes.value(field); }

    void Button1Click();  // OK
    void Button2Click();  // キャンセル

    // The amounts of the table.
    QStringList AmountFieldsOf() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool komi() const;
    const ColumnTable &table_;
    grid::TMultiTitleJvDBGrid *grid_;
};

// The estimate list's dialog.
class TF_mitsumori_column : public TColumnDialog {
    Q_OBJECT
public:
    TF_mitsumori_column(grid::TMultiTitleJvDBGrid *grid, QWidget *owner = nullptr);
    ~TF_mitsumori_column() override;
    // The amounts that exist without and with tax ("_KOMI").
    static const QStringList &AmountFields();
};

// The invoice list's dialog: no tax choice.
class TF_seikyu_column : public TColumnDialog {
    Q_OBJECT
public:
    TF_seikyu_column(grid::TMultiTitleJvDBGrid *grid, QWidget *owner = nullptr);
    ~TF_seikyu_column() override;
};

// The project list's dialog: no tax choice, every amount with tax.
class TF_koji_column : public TColumnDialog {
    Q_OBJECT
public:
    TF_koji_column(grid::TMultiTitleJvDBGrid *grid, QWidget *owner = nullptr);
    ~TF_koji_column() override;
};

extern TF_koji_column *F_koji_column;
extern TF_mitsumori_column *F_mitsumori_column;
extern TF_seikyu_column *F_seikyu_column;

}  // namespace lists::conditions
