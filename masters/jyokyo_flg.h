#pragma once
// The status values (T_JYOKYO_FLG): the list "状況リスト", which picks a
// document's status and is the one place the values are kept, and the
// record dialog "状況登録" with the value's text colour. A one-page member
// of the pick lists (no history); rows drawn in their colour; a saved change
// or a deletion reads the statuses' lookup dataset again.

#include "masters/colours.h"
#include "masters/pick_list.h"

class QLineEdit;

namespace masters {

class TF_jyokyo_flg_sub : public TColourRecordDialog {
    Q_OBJECT
public:
    explicit TF_jyokyo_flg_sub(QWidget *owner);
    QString &OPEN_JYOKYO_FLG = OPEN_KEY;
    QLineEdit *DBE_JYOKYO_FLG = nullptr;
};

class TF_jyokyo_flg_list : public TPickList {
    Q_OBJECT
public:
    explicit TF_jyokyo_flg_list(QWidget *owner);
    QString &JYOKYO_FLG = RESULT;
};

extern TF_jyokyo_flg_sub *F_jyokyo_flg_sub;
extern TF_jyokyo_flg_list *F_jyokyo_flg_list;

}  // namespace masters
