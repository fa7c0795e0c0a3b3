#pragma once
// The search-condition dialog of a document list window: rows of a tick
// box, a value and an operator; the pickers of the values (F4 or the
// button of the box), the date range with its checks, the saved conditions
// and the start-up switch. It lives as long as its list window, which
// reads the clauses of its current state at every query.

#include "lists/conditions/clause_builder.h"
#include "lists/list_contracts.h"

#include <QDialog>

#include <functional>
#include <map>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace os {
class Registry;
}
namespace ui {
class ButtonEdit;
}

namespace lists::conditions {

// The operators of a row.
enum class Ops { None, Three, Two };

class TConditionDialog : public QDialog, public IListConditions {
    Q_OBJECT

public:
    struct Row {
        int n = 0;
        QCheckBox *check = nullptr;
        QLabel *title = nullptr;
        std::vector<QLineEdit *> values;  // the saved value boxes
        QLineEdit *nameBox = nullptr;     // read-only name beside a code
        QComboBox *op = nullptr;
    };

    ~TConditionDialog() override;

    // IListConditions.
    bool ShowModal(QWidget *parent) override;
    bool ShowAtStart() const override;

    // True when the user ran the search from the dialog.
    bool SQL_FLG = false;

    QCheckBox *CB_SQL_FLG = nullptr;
    QPushButton *BB_SAVE = nullptr;
    QPushButton *BB_COMMIT = nullptr;
    QPushButton *BB_CANCEL = nullptr;
    QAction *A_COMMIT = nullptr;
    QAction *A_SAVE = nullptr;
    QAction *A_LIST = nullptr;
    ui::ButtonEdit *E_S_DATE = nullptr;
    ui::ButtonEdit *E_E_DATE = nullptr;

    QCheckBox *CheckBox(int n) const;
    QComboBox *CB(int n) const;
    const Row *RowOf(int n) const;

    // Ticking and clearing a row (the tick box's click).
    void JOKEN_ONOFF(int n);
    void JOKEN_ON_SUB(int n);
    void JOKEN_OFF_SUB(int n);

    // Checks the dates and closes with SQL_FLG; false when a date is refused.
    bool A_COMMITExecute();
    void A_SAVEExecute();
    void A_LOADExecute();
    // The picker of the focused box.
    void A_LISTExecute();

    // The registry keys: the dialog's own and its list window's.
    QString FormName() const { return formName_; }
    QString ListKey() const { return listKey_; }

    // Writes `text` into `edit` whole, past its typed-length limit (a value
    // picked from a list may be longer than what may be typed), with the
    // caret at its end.
    static void SetTextWhole(QLineEdit *edit, const QString &text);

protected:
    TConditionDialog(const QString &formName, const QString &listKey, const QString &caption,
                     const QString &instruction, QWidget *owner);

    // Building the rows, in screen (and saving) order, into `grid` (the
    // dialog's own grid when null).
    QGridLayout *AddGroup(const QString &title);
    Row &AddTextRow(int n, const QString &title, QLineEdit *edit, Ops ops, QGridLayout *grid = nullptr);
    Row &AddCodeRow(int n, const QString &title, QLineEdit *code, QLineEdit *name, QGridLayout *grid = nullptr);
    // A date range; its two boxes are named `startName` and `endName`. The
    // first date row's boxes are also E_S_DATE and E_E_DATE.
    Row &AddDateRow(int n, const QString &title, const QString &calendarCaption, const QString &hint,
                    QGridLayout *grid = nullptr, const QString &startName = QStringLiteral("E_S_DATE"),
                    const QString &endName = QStringLiteral("E_E_DATE"));
    // A value box: name, typed-length limit, hint, input method open or not.
    QLineEdit *MakeEdit(const QString &name, int maxLength, const QString &hint, bool imeOpen);
    ui::ButtonEdit *MakeButtonEdit(const QString &name, int maxLength, const QString &hint, bool imeOpen,
                                   bool centred = false);
    QLineEdit *MakeNameBox(const QString &name);
    // The employee's code box E_SYAIN_CD and name box E_SYAIN_NAME.
    void MakeEmployeeBoxes(ui::ButtonEdit *&code, QLineEdit *&name);
    // The row "担当者" of those boxes: the employee list as the code's
    // picker (also on Enter with an unknown code), and the name and `id`
    // following the code typed (both empty when no employee has it).
    Row &AddEmployeeRow(int n, ui::ButtonEdit *code, QLineEdit *name, QString &id, QGridLayout *grid = nullptr);
    // The picker of a box (its button, F4 while it has the focus).
    void SetPicker(QLineEdit *edit, std::function<void()> picker);
    // Enter in `code` with a code but an empty `name` box runs its picker.
    void PickOnEnterWhenUnknown(QLineEdit *code, QLineEdit *name);
    // Ends building: layout of the buttons, the saved conditions loaded.
    void FinishBuilding();

    // A row's state for the clause builder.
    TextCondition Text(int n) const;
    IdCondition Id(int n, const QString &id) const;
    DateCondition Date(int n) const;

    // Saving and loading one row; members override for rows of their own.
    virtual void SaveRow(const Row &row, os::Registry &reg);
    virtual void LoadRow(const Row &row, const os::Registry &reg);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void paintRow(const Row &row, bool on);
    void pickDate(ui::ButtonEdit *edit, const QString &caption);

    QString formName_;
    QString listKey_;
    QGridLayout *grid_ = nullptr;
    std::vector<Row> rows_;
    std::map<QLineEdit *, std::function<void()>> pickers_;
    std::map<QLineEdit *, QLineEdit *> enterPicks_;
    std::vector<QLineEdit *> dateBoxes_;
    std::vector<int> dateRows_;  // in screen order: the order their dates are checked
    int nextLine_ = 0;
};

}  // namespace lists::conditions
