#pragma once
// The lock settings: the single row of T_LOCK, edited through the main
// module's CDS_LOCK. It says whether documents can be locked, the unlock
// password, and which operations a locked document refuses (1 = refused).
//
// The feature switch is posted to the row at once; everything is written to
// the database by "登録 ［F11］" and thrown away by "中止 ［F12］" (asking
// first when something changed). A save that finds the row changed by
// another workstation is refused and the edits stay in the dialog.
//
// The unlock password is never shown: the field is masked and stays empty,
// a label says whether one is set, and a text typed into it replaces the
// stored one as a salted hash when the dialog is saved. "パスワードを削除"
// removes it (the row then holds no password). A value an earlier release
// kept in the clear is turned into a hash by the next save.

#include <QDialog>

#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TMainFrame;

namespace ds {
class ClientDataSet;
}
namespace Ui {
class LockSubForm;
}

class TF_lock_sub : public QDialog {
    Q_OBJECT

public:
    explicit TF_lock_sub(QWidget *owner = nullptr);
    ~TF_lock_sub() override;

    // True while the dialog is open unsaved; false once saved or cancelled.
    bool CLOSE_FLG = false;

    QCheckBox *CB_USE_FLG = nullptr;
    QLineEdit *DBE_PASSWORD = nullptr;
    QLabel *L_PASSWORD_STATE = nullptr;
    QPushButton *B_PASSWORD_CLEAR = nullptr;
    QCheckBox *DBCB_COPY_FLG = nullptr;
    QCheckBox *DBCB_LOAD_FLG = nullptr;
    QCheckBox *DBCB_DELETE_FLG = nullptr;
    QCheckBox *DBCB_JYOKYO_FLG = nullptr;
    QCheckBox *DBCB_EXCEL_FLG = nullptr;
    QCheckBox *DBCB_UCHIWAKE_READ_FLG = nullptr;
    QCheckBox *DBCB_EXPORT_FLG = nullptr;
    QCheckBox *DBCB_PDF_FLG = nullptr;
    QCheckBox *DBCB_PRINT_FLG = nullptr;
    QPushButton *B_COMMIT = nullptr;
    QPushButton *B_CANCEL = nullptr;
    QAction *A_COMMIT = nullptr;  // F11
    QAction *A_CANCEL = nullptr;  // F12

    // The texts beside the password field.
    static QString PasswordSetText();    // "（設定済み）"
    static QString PasswordUnsetText();  // "（未設定）"

    // Shows the dialog modally over the main window; true when it was saved.
    static bool Run(TMainFrame &owner);

    // The feature switch as clicked by the user: written to USE_FLG and
    // posted at once.
    void CB_USE_FLGClick(bool checked);
    // Removes the unlock password from the row (posted at once).
    void B_PASSWORD_CLEARClick();
    // Saves; false when nothing was saved (lost connection or conflict).
    bool A_COMMITExecute();
    void A_CANCELExecute();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool hasChanges() const;
    bool save();
    void discard();
    void finish(int result);
    void storePassword();
    void updateControls();
    QString storedPassword() const;

    std::unique_ptr<Ui::LockSubForm> ui_;
    ds::ClientDataSet *cds_ = nullptr;
    QList<QWidget *> switched_;  // enabled only while the feature is on
};
