#pragma once
// The phrase pick lists: item names, specifications and remarks, each with
// its master tab (T_KOMOKU, T_SHIYO, T_TEKIYO in the user's order) and its
// usage history over the lines of the caller's kind of document.

#include "masters/pick_list.h"

namespace masters {

class TF_komoku_list : public TPickList {
    Q_OBJECT
public:
    explicit TF_komoku_list(QWidget *owner);
    QString &P_KOMOKU_NAME = RESTRICT;  // the parent line's item name
    QString &KOMOKU_NAME = RESULT;
};

class TF_shiyo_list : public TPickList {
    Q_OBJECT
public:
    explicit TF_shiyo_list(QWidget *owner);
    QString &KOMOKU_NAME = RESTRICT;  // the item name of the line being edited
    QString &SHIYO = RESULT;
};

class TF_tekiyo_list : public TPickList {
    Q_OBJECT
public:
    explicit TF_tekiyo_list(QWidget *owner);
    QString &KOMOKU_NAME = RESTRICT;
    QString &TEKIYO = RESULT;
};

// The open pick lists (set by the caller for the call).
extern TF_komoku_list *F_komoku_list;
extern TF_shiyo_list *F_shiyo_list;
extern TF_tekiyo_list *F_tekiyo_list;

}  // namespace masters
