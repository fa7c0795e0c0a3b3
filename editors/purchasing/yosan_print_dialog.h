#pragma once
// The budget report format (the one row of T_YOSAN_PRINT) and its three
// dialogs: the choice between the fixed format and the user's template
// ("書式の選択"), the output order of the fixed format ("出力設定") and the
// settings of the template format ("実行予算書書式の登録"). Each saves the row
// through CDS_YOSAN_PRINT and refreshes CDS_T_YOSAN_PRINT, which the outputs
// read.

#include "app/frame/stop_request.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
namespace ds {
class ClientDataSet;
}
namespace ui {
class ButtonEdit;
}

namespace yosan {

// The fixed entries of the number-format list of `field` (SU_FORMAT,
// SU_DECIMAL_FORMAT, TANKA_FORMAT, TANKA_DECIMAL_FORMAT).
QStringList FixedNumberFormats(const QString &field);
// Those followed by the report formats' own values of the same column not
// yet in the list.
QStringList NumberFormats(const QString &field);
// Saves the pending changes of CDS_YOSAN_PRINT and refreshes the lookup
// copy; false when applying failed (the changes stay pending).
bool SavePrintRow();

}  // namespace yosan

class TF_yosan_print_select : public QDialog {
    Q_OBJECT
public:
    explicit TF_yosan_print_select(QWidget *owner = nullptr);
    bool OK_FLG = false;
    static const QString SaveErrorText;  // "登録エラーが発生しました。"

    QRadioButton *RB_CUSTOM = nullptr;
    QRadioButton *RB_KITEI = nullptr;
    QPushButton *B_SETTING = nullptr;
    QPushButton *B_OK = nullptr;
    QPushButton *B_CANCEL = nullptr;

    void OkClick();
    void SettingClick();

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
};

class TF_yosan_print : public QDialog {
    Q_OBJECT
public:
    explicit TF_yosan_print(QWidget *owner = nullptr);
    bool OK_FLG = false;

    QRadioButton *RB_LIST = nullptr;
    QRadioButton *RB_NODE = nullptr;
    QCheckBox *CB_DTL_NOT_KAIPAGE_FLG = nullptr;
    QPushButton *B_OK = nullptr;
    QPushButton *B_CANCEL = nullptr;

    void OkClick();

protected:
    void keyPressEvent(QKeyEvent *e) override;
};

class TF_yosan_print_sub : public QDialog, public stop::TFieldsRecoverable {
    Q_OBJECT
public:
    explicit TF_yosan_print_sub(QWidget *owner = nullptr);
    ~TF_yosan_print_sub() override;
    bool COMMIT_FLG = false;
    bool CLOSE_FLG = false;
    // Open with changes (or typed text) not saved.
    bool HasUnsavedWork() const override;

    static const QString MissingTemplateText;  // "テンプレートファイルが見つかりません。"
    static const QString LineCountText;        // "1ページの出力数を入力してください。"
    static const QString MissingFileText;      // "ファイルが見つかりません。"
    static const QString ConflictText;
    static const QString CancelQuestion;
    static const QString CloseQuestion;  // "変更を保存しますか？"

    QLineEdit *E_RECORD_SU1 = nullptr;
    QLineEdit *E_RECORD_SU2 = nullptr;
    QComboBox *CB_SU_FORMAT = nullptr;
    QComboBox *CB_SU_DECIMAL_FORMAT = nullptr;
    QComboBox *CB_TANKA_FORMAT = nullptr;
    QComboBox *CB_TANKA_DECIMAL_FORMAT = nullptr;
    ui::ButtonEdit *E_XLS_PATH = nullptr;
    QPushButton *B_EDIT = nullptr;
    QLineEdit *E_IMAGE1_XOFF = nullptr;
    QLineEdit *E_IMAGE1_YOFF = nullptr;
    QLineEdit *E_IMAGE1_WIDTH = nullptr;
    QCheckBox *CB_HYOSHI = nullptr;
    QCheckBox *CB_TANKA = nullptr;
    QCheckBox *CB_FUNC = nullptr;
    QCheckBox *CB_DTL_NOT_KAIPAGE_FLG = nullptr;
    QPushButton *B_MIDASHI = nullptr;
    QCheckBox *CB_KEI = nullptr;
    QPushButton *B_KEI = nullptr;
    QPushButton *B_COMMIT = nullptr;
    QPushButton *B_CANCEL = nullptr;

    // Save (F11): true when saved and closed.
    bool A_COMMITExecute();
    // Cancel (F12).
    void A_CANCELExecute();
    void BrowseTemplate();
    void EditTemplate();
    // The decoration of heading lines (false) or total lines (true).
    void Decoration(bool totals);

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void boxesToRow();
    void followBoxes();
    // The checks of a save; false with the message shown and the field focused.
    bool checks();
    bool save();
    ds::ClientDataSet &row() const;
};
