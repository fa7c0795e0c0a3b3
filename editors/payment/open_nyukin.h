#pragma once
// The one way to open the payment entry: the payment list, the project
// editor and an invoice's advance-payment list call it with what to open.

#include <QString>

class QWidget;

namespace payment {

struct NyukinOpenRequest {
    QString OPEN_NYUKIN_ID;      // the payment to edit; empty for a new one
    bool isNew = true;           // "新規" in green (new or copy), "修正" in red
    bool INS_COPY_MODE = false;  // a new payment copied from INS_COPY_NYUKIN_ID
    QString INS_COPY_NYUKIN_ID;
};

// Shows the payment entry modally over `owner` and frees it. While one is
// open a second call is refused with `busyText` (a warning; nothing shown
// when empty) and returns false. True when the payment was saved; its id
// goes to `savedId`.
bool OpenNyukin(QWidget *owner, const NyukinOpenRequest &request, QString *savedId = nullptr,
                const QString &busyText = QString());

}  // namespace payment
