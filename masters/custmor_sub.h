#pragma once
// The customer editor (TF_custmor_sub, "顧客登録"): adds or edits one row of
// T_CUSTMOR. Beyond the record dialog it proposes the next code, searches
// an address by postal code, refuses a code another customer has, and a new
// customer starts with the customer of the estimate open in the editor.

#include "masters/kana_pick_list.h"
#include "masters/record_dialog.h"

class QComboBox;
class QPlainTextEdit;

namespace ui {
class ButtonEdit;
}

namespace masters {


class TF_custmor_sub : public TRecordDialog {
    Q_OBJECT
public:
    explicit TF_custmor_sub(QWidget *owner);

    QString &OPEN_CUST_ID = OPEN_KEY;
    QString OLD_CD;  // the code before editing; empty for a new customer

    ui::ButtonEdit *DBE_CUST_CD = nullptr;
    QLineEdit *DBE_CUST_NAME_KANA = nullptr;
    QLineEdit *DBE_CUST_NAME = nullptr;
    QComboBox *DBC_KEISYO = nullptr;
    QLineEdit *DBE_M_SAKI = nullptr;
    QLineEdit *DBE_TEL = nullptr;
    QLineEdit *DBE_FAX = nullptr;
    QLineEdit *DBE_MAIL = nullptr;
    ui::ButtonEdit *DBE_YUBIN = nullptr;
    QLineEdit *DBE_ADDRESS1 = nullptr;
    QLineEdit *DBE_ADDRESS2 = nullptr;
    QLineEdit *DBE_ADDRESS3 = nullptr;
    QLineEdit *DBE_ADDRESS4 = nullptr;
    QLineEdit *DBE_ADDRESS5 = nullptr;
    QPlainTextEdit *DBM_CUST_BIKOU = nullptr;

    QAction *A_MAX_CODENO = nullptr;
    QAction *A_YUBIN = nullptr;

    void A_MAX_CODENOExecute();
    void A_YUBINExecute();

    // "No： <code> はすでに登録されています。"

protected:
    QVariantMap StartValues() const override;
    bool ExtraChecks() override;
    void showEvent(QShowEvent *event) override;
};

extern TF_custmor_sub *F_custmor_sub;

// The openers' call: refuses while an editor is open, else edits `id`
// (empty: a new customer) with `oldCode`; the saved CUST_ID and CUST_CD.
std::optional<SavedRow> RunCustomerEditor(QWidget *owner, const QString &id, const QString &oldCode);

}  // namespace masters
