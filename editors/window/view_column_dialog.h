#pragma once
// "表示項目": which column groups the scrolling line grid shows and what the
// line tree shows beside each line's name, for every kind of line editor.
// A ViewColumnDialogKind names what differs: the form, the group captions,
// the captions of the tree's quantity and amount and of the grid's amount
// that is always shown, and whether the kind has a cost side (cost,
// supplier, summary class and the entry order).

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;

namespace window {

struct ViewColumnDialogKind {
    QString formName;       // "F_mitsumori_view_column"
    QString gridGroup;      // " グリッドの表示項目 "
    QString treeGroup;      // " ツリーの表示項目 "
    QString treeQuantity;   // "見積数量(&C)"
    QString treeAmount;     // "見積金額(&D)"
    bool costSide = false;  // CB_YOSAN, CB_HATTYUSAKI, CB_SYUKEI_NAME, CB_JYUN
    QStringList orders;     // the entry orders of CB_JYUN (cost side only)
    // The amount column the grid always shows: a ticked, disabled box.
    QString amountBox;      // "CB_MITSUMORI"
    QString amountCaption;  // "見積金額(&E)"
};

class TViewColumnDialog : public QDialog {
    Q_OBJECT
public:
    explicit TViewColumnDialog(const ViewColumnDialogKind &kind, QWidget *parent = nullptr);

    QCheckBox *CB_TEIKA = nullptr;
    QCheckBox *CB_AMOUNT = nullptr;  // the kind's amountBox: always ticked and disabled
    QCheckBox *CB_YOSAN = nullptr;
    QCheckBox *CB_HATTYUSAKI = nullptr;
    QCheckBox *CB_SYUKEI_NAME = nullptr;
    QCheckBox *CB_V_KOMOKU_NAME_FLG = nullptr;
    QCheckBox *CB_V_SHIYO_FLG = nullptr;
    QCheckBox *CB_V_M_SU_FLG = nullptr;
    QCheckBox *CB_V_M_KEI_FLG = nullptr;
    QComboBox *CB_JYUN = nullptr;
    // True only after OK; showing clears it.
    bool OK_FLG = false;

    // Runs the dialog; true on OK. Tests answer it through Answer.
    bool Run();
    static inline std::function<bool(TViewColumnDialog &)> Answer;

protected:
    void showEvent(QShowEvent *event) override;
};

}  // namespace window
