#pragma once
// The budget information window ("情報"): the estimate's header as the
// budget view loaded it, read-only, and the budget's own cover texts (the
// memo and nine cover items of T_MITSUMORI_Y) with their titles, which the
// title dialog ("項目タイトルの編集") edits and the window saves.

#include "app/frame/stop_request.h"

#include <QDialog>
#include <QHash>
#include <QString>

class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolBar;
class TDM_db_m;
class TYosanModel;
namespace ds {
class ClientDataSet;
}

class TF_yosan_sub_edit : public QDialog, public stop::TFieldsRecoverable {
    Q_OBJECT
public:
    static const QString FormName;        // "F_yosan_sub_edit"
    static const QString SaveErrorText;   // "登録エラーが発生しました。"
    // The save error with its reason: changed or deleted on another workstation.
    static const QString ConflictText;
    static const QString CloseQuestion;   // "内容を保存しますか？"
    static const QString LockedText;      // "この見積書はロックされています。"
    static const QString DeletedText;     // the estimate is gone: no cover row is written

    TF_yosan_sub_edit(TYosanModel &budget, TDM_db_m &m, QWidget *owner = nullptr);
    ~TF_yosan_sub_edit() override;

    QAction *Action(const QString &name) const { return actions_.value(name); }
    ds::ClientDataSet &Cover() const;
    // Open with cover texts (typed or taken) not saved.
    bool HasUnsavedWork() const override;

    // Save, the window stays open; false when nothing was saved.
    bool A_SAVEExecute();
    // Save and close (the answer Yes of the close question).
    bool A_COMMITExecute();
    void A_STR_TITLEExecute();
    // The heading-item picker on the focused item 1 to 6.
    void A_LISTExecute();
    bool LockCheck(bool dlg);

    QToolBar *ToolBar1 = nullptr;
    QPlainTextEdit *E_Y_BIKOU = nullptr;
    QLineEdit *E_Y_KOMOKU[6] = {};
    QPlainTextEdit *M_Y_KOMOKU[3] = {};  // items 7 to 9
    QLabel *L_Y_KOMOKU_STR[9] = {};
    // The estimate's header fields by field name.
    QHash<QString, QLineEdit *> HeaderBoxes;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    bool apply();
    void showTitles();
    bool changed() const;
    QString itemField(QWidget *w) const;

    TYosanModel &budget_;
    TDM_db_m &m_;
    QHash<QString, QAction *> actions_;
    bool shown_ = false;
    bool fresh_ = false;   // the cover row is new, not yet stored
    int freshPoint_ = 0;  // the change log's point right after it was started
    bool closing_ = false;
};

// The titles of the nine cover items, saved with the information window.
class TF_yosan_str_title : public QDialog {
    Q_OBJECT
public:
    TF_yosan_str_title(ds::ClientDataSet &cover, QWidget *owner = nullptr);
    QLineEdit *E_STR[9] = {};

protected:
    void done(int r) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    ds::ClientDataSet &cover_;
};
