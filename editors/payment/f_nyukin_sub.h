#pragma once
// "入金": one payment received against an invoice, entered, copied or
// corrected over the headless payment entry. Date with its calendar (F4),
// invoice number with the invoice pick list (F4), amount, remark, the
// advance mark; 登録 (F11), 中止 (F12) and the close question.

#include "app/frame/stop_request.h"
#include "data/rules/payment/nyukin_entry.h"

#include <QDate>
#include <QDialog>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QAction;
class TDM_db_m;
namespace ui {
class ButtonEdit;
}

class TF_nyukin_sub : public QDialog, public stop::TFieldsRecoverable {
    Q_OBJECT
public:
    TF_nyukin_sub(TDM_db_m &m, QWidget *owner = nullptr);
    ~TF_nyukin_sub() override;

    nyukin::TNyukinEntry &Entry() { return entry_; }
    // "新規" in green or "修正" in red.
    void SetKubun(bool isNew);
    bool COMMIT_FLG() const { return entry_.COMMIT_FLG; }
    bool CLOSE_FLG = true;
    // Open with input (typed or started) not saved.
    bool HasUnsavedWork() const override;

    QLabel *P_KUBUN = nullptr;
    ui::ButtonEdit *DBE_NYUKIN_DATE = nullptr;
    ui::ButtonEdit *DBE_S_ID = nullptr;
    QLineEdit *DBE_KOJI_NAME = nullptr;
    QLineEdit *DBE_N_KEI_KOMI = nullptr;
    QPlainTextEdit *DBMemo1 = nullptr;
    QPushButton *BB_COMMIT = nullptr;
    QPushButton *BB_CANCEL = nullptr;
    QCheckBox *CB_UCHIKIN_FLG = nullptr;
    QAction *A_COMMIT = nullptr;
    QAction *A_CANCEL = nullptr;
    QAction *A_LIST = nullptr;

    bool A_COMMITExecute();
    void A_CANCELExecute();
    void A_LISTExecute();
    void A_CALENDERExecute();
    void A_SEIKYU_LISTExecute();

    // The calendar (tests answer it): the date shown first, the chosen one.
    static inline std::function<std::optional<QDate>(QWidget *, const QDate &)> PickDate;

    static inline const QString CancelQuestionText =
        QStringLiteral("中止してよろしいですか？\r\n\r\n※現在編集中の内容は破棄されます。");
    static inline const QString SaveQuestionText = QStringLiteral("変更を保存しますか？");

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool postTyped();
    bool closeQuestion();
    void finish(bool saved);

    TDM_db_m &m_;
    nyukin::TNyukinEntry entry_;
    bool shown_ = false;
    bool closing_ = false;
};

// The dialog while it is shown, else null.
extern TF_nyukin_sub *F_nyukin_sub;
