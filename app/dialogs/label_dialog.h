#pragma once
// The label-sheet dialog ("ラベル用紙設定") of the address labels: the first
// row of T_LABEL through the main module's CDS_LABEL, tested against the A4
// paper and saved by "OK", which also confirms the print range; "キャンセル"
// drops every change. The dataset is open exactly while the dialog exists,
// so a label print run while it is alive reads the saved row and the
// print range.

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ds {
class ClientDataSet;
}

class TF_label : public QDialog {
    Q_OBJECT

public:
    explicit TF_label(QWidget *owner = nullptr);
    ~TF_label() override;

    // True only after a successful OK.
    bool PRINT_OK = false;

    QRadioButton *RB_ONE = nullptr;  // "選択している１件(&S)", on when created
    QRadioButton *RB_ALL = nullptr;  // "選択しているすべて(&A)"
    QLabel *DBText1 = nullptr;       // LABEL_SIZE
    QLineEdit *DBE_COL = nullptr;
    QLineEdit *DBE_Width = nullptr;
    QLineEdit *DBE_TopMargin = nullptr;
    QLineEdit *DBE_Height = nullptr;
    QLineEdit *DBE_ROW = nullptr;
    QLineEdit *DBE_LeftMargin = nullptr;
    QLineEdit *DBE_ColumnSpace = nullptr;
    QComboBox *DBCB_FONT_SIZE = nullptr;
    QLineEdit *DBE_writeleft = nullptr;
    QLineEdit *DBE_writetop = nullptr;
    QPushButton *Button1 = nullptr;  // OK
    QPushButton *Button2 = nullptr;  // キャンセル

    // OK: tests the sheet (the first failing test told, nothing saved) and
    // writes the row; true when saved and closed.
    bool BitBtn1Click();
    // キャンセル: drops the changes and closes.
    void Button2Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showDataSetText();
    ds::ClientDataSet *cds_ = nullptr;
};

// The dialog of the running label command, null otherwise.
extern TF_label *F_label;
