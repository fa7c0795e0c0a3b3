#pragma once
// The unit master (T_TANI): the unit pick list "単位リスト" and the unit
// record dialog "単位登録". The reduced member of the phrase lists: no
// search box on the master tab, one item-name filter on the history tab, no
// word history and no history order, no "マスタに登録"; a click on the
// history's title sorts it by unit; a move shifts both order values by one.

#include "masters/pick_list.h"
#include "masters/record_dialog.h"

class QLineEdit;

namespace masters {

class TF_tani_sub : public TRecordDialog {
    Q_OBJECT
public:
    explicit TF_tani_sub(QWidget *owner);
    QString &OPEN_TANI = OPEN_KEY;
    QLineEdit *DBE_TANI = nullptr;
};

class TF_tani_list : public TPickList {
    Q_OBJECT
public:
    explicit TF_tani_list(QWidget *owner);
    QString &KOMOKU_NAME = RESTRICT;  // the item name of the line being edited
    QString &TANI = RESULT;

protected:
    QString WordValuePrefix(const QComboBox *box) const override;
    void showEvent(QShowEvent *event) override;

private:
    bool checked_ = false;
};

// The usage history of units for `call` ("見積", "請求", "注文", "部材"),
// filtered by the item name `komokuName` (trimmed here; empty: all); nothing
// for another call.
std::optional<SearchStatement> TaniHistoryStatement(const QString &call, const QString &komokuName);

// The table whose rows feed a history of line texts for `call`, with its
// alias: " T_MITSUMORI_SUB C " ...; empty for another call. "部材" is the
// material master.
QString LineTableOf(const QString &call);

// The warning of a pick list opened for a calling document it has no
// history for.
QString UnknownCallText(const QString &call);

extern TF_tani_sub *F_tani_sub;
extern TF_tani_list *F_tani_list;

}  // namespace masters
