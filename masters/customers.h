#pragma once
// The customers' pick list (TF_cust_list, "顧客リスト") on the kana-row pick
// list, and the customer master window (TF_custmor, "顧客") on the master
// list window.

#include "masters/kana_pick_list.h"
#include "masters/master_window.h"

class TMainFrame;

namespace masters {

// The fourteen searched columns of the customers and their widths.
QList<SearchColumn> CustomerSearchColumns();

class TF_cust_list : public TKanaPickList {
    Q_OBJECT
public:
    explicit TF_cust_list(QWidget *owner);
    ~TF_cust_list() override;
    QString &CUST_ID = RESULT;
    // (Re)queries with the word OPEN_CD and the current kana tab.
    void CUST_LIST_OPEN(const QString &OPEN_CD) { LIST_OPEN(OPEN_CD); }
};

extern TF_cust_list *F_cust_list;

// The pick list behind a typed customer code.
std::unique_ptr<IPickList> CreateCustList(QWidget *owner);
// The editors' call: the list positioned on the customer named `name`
// (else the first row); the chosen row (CUST_ID as value) or nothing.
std::optional<PickResult> PickCustomer(const PickRequest &request, QWidget *owner);

class TF_custmor : public TMasterWindow {
    Q_OBJECT
public:
    explicit TF_custmor(QWidget *owner);
    ~TF_custmor() override;
};

extern TF_custmor *F_custmor;

// The main window's opener of TF_custmor (A_M_CUSTMOR).
void RegisterCustomerWindow();

}  // namespace masters
