#pragma once
// "状況の更新": asks for one status text, remembered per kind of document,
// and the one routine its openers (the list windows, the project editor's
// tabs) run to set it on their selected documents.

#include <QDialog>
#include <QStringList>

#include <functional>

class QLabel;
class QPushButton;

namespace ui {
class ButtonEdit;
}

namespace lists::conditions {

class TF_jyokyo_flg_update : public QDialog {
    Q_OBJECT

public:
    explicit TF_jyokyo_flg_update(QWidget *owner = nullptr);
    ~TF_jyokyo_flg_update() override;

    // In: "見積書", "請求書" or "工事".
    QString CALL;
    // Out, when OK_FLG: the status to set (may be empty).
    QString JYOKYO_FLG;
    bool OK_FLG = false;

    QLabel *L_CAPTION = nullptr;
    ui::ButtonEdit *E_JYOKYO_FLG = nullptr;
    QPushButton *BB_OK = nullptr;
    QPushButton *BB_CANCEL = nullptr;

    void Button1Click();
    void Button2Click();
    // The status list (the box's button or F4).
    void A_LISTExecute();

protected:
    void showEvent(QShowEvent *event) override;
};

extern TF_jyokyo_flg_update *F_jyokyo_flg_update;

// What an opener hands the routine.
struct StatusUpdate {
    QString call;            // "見積書", "請求書" or "工事"
    QStringList selection;   // the selected ids, in selection order (updated by the rule)
    QString currentId;       // the list's current row; empty when the list has no rows
    // True when the document cannot take a new status because it is locked
    // and the lock forbids status changes; with `report` it also tells the
    // user so. Not needed for projects.
    std::function<bool(const QString &id, bool report)> locked;
    std::function<void()> refresh;
    QWidget *owner = nullptr;
    // Shows the dialog; tests replace it. Default: TF_jyokyo_flg_update.
    std::function<bool(const QString &call, QString *status)> ask;
};

// The selection rule, the lock check of a single document, the dialog, the
// update of every selected document ("エラーが発生しました。" for each
// failure; locked ones skipped), the question of the project list, and the
// refresh. True when the dialog was confirmed.
bool RunStatusUpdate(StatusUpdate &u);

}  // namespace lists::conditions
