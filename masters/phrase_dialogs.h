#pragma once
// The record dialogs of the phrase masters: item names (T_KOMOKU),
// specifications (T_SHIYO) and remarks (T_TEKIYO). One text, which is also
// the key, and the order column SORT_ID set at the save of a new row.

#include "masters/record_dialog.h"

class QLineEdit;

namespace masters {

class TF_komoku_sub : public TRecordDialog {
    Q_OBJECT
public:
    explicit TF_komoku_sub(QWidget *owner);
    QString &OPEN_KOMOKU_NAME = OPEN_KEY;
    QString INS_KOMOKU_NAME;  // the text a new row starts with
    QLineEdit *DBE_KOMOKU_NAME = nullptr;

protected:
    QVariantMap StartValues() const override;
};

class TF_shiyo_sub : public TRecordDialog {
    Q_OBJECT
public:
    explicit TF_shiyo_sub(QWidget *owner);
    QString &OPEN_SHIYO = OPEN_KEY;
    QString INS_SHIYO;
    QLineEdit *DBE_SHIYO = nullptr;

protected:
    QVariantMap StartValues() const override;
};

class TF_tekiyo_sub : public TRecordDialog {
    Q_OBJECT
public:
    explicit TF_tekiyo_sub(QWidget *owner);
    QString &OPEN_TEKIYO = OPEN_KEY;
    QString INS_TEKIYO;
    QLineEdit *DBE_TEKIYO = nullptr;

protected:
    QVariantMap StartValues() const override;
};

// The open dialogs (one of each at a time).
extern TF_komoku_sub *F_komoku_sub;
extern TF_shiyo_sub *F_shiyo_sub;
extern TF_tekiyo_sub *F_tekiyo_sub;

}  // namespace masters
