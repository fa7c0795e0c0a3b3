#pragma once
// The customer editor (TF_custmor_sub, "顧客登録"): adds or edits one row of
// T_CUSTMOR. Beyond the record dialog it proposes the next code, searches
// an address by postal code, refuses a code another customer has, and a new
// customer starts with the customer of the estimate open in the editor.

#include "masters/party_master.h"

namespace masters {

class TF_custmor_sub : public TPartyDialog {
    Q_OBJECT
public:
    explicit TF_custmor_sub(QWidget *owner);

    QString &OPEN_CUST_ID = OPEN_KEY;

    ui::ButtonEdit *&DBE_CUST_CD = CodeEdit;
    QLineEdit *&DBE_CUST_NAME = NameEdit;
    QLineEdit *DBE_M_SAKI = nullptr;

protected:
    QVariantMap StartValues() const override;
    void FirstShown() override;
};

extern TF_custmor_sub *F_custmor_sub;

// The openers' call: refuses while an editor is open, else edits `id`
// (empty: a new customer) with `oldCode`; the saved CUST_ID and CUST_CD.
std::optional<SavedRow> RunCustomerEditor(QWidget *owner, const QString &id, const QString &oldCode);

}  // namespace masters
