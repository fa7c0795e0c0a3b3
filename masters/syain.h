#pragma once
// The employees' pick list (TF_syain_list, "社員リスト") on the kana-row pick
// list, and the employee master window (TF_syain, "社員") on the master list
// window. Both refuse or skip the delete of an employee an estimate, an
// invoice or an order names.

#include "masters/kana_pick_list.h"
#include "masters/master_window.h"

namespace masters {

// The tables whose documents keep an employee, in the order they are
// checked, with the message of a refused delete.
struct EmployeeUse {
    const char *table;
    const char *refusal;
};
const QList<EmployeeUse> &EmployeeUses();
// The first table whose rows name the employee `id`; none when unused.
std::optional<EmployeeUse> EmployeeUsedBy(const QString &id);

class TF_syain_list : public TKanaPickList {
    Q_OBJECT
public:
    explicit TF_syain_list(QWidget *owner);
    ~TF_syain_list() override;
    QString &SYAIN_ID = RESULT;
    // (Re)queries with the code prefix OPEN_CD (empty: every code) and the
    // current kana tab; a tab change drops the prefix.
    void LIST_DATASET_OPEN(const QString &OPEN_CD) { LIST_OPEN(OPEN_CD); }
};

extern TF_syain_list *F_syain_list;

// The callers' protocol. Editors give the document's SYAIN_ID in
// `request.locate`; the search-condition dialogs give the typed code in
// `request.filter`. The list opens on every employee positioned on that
// row, else filtered to the codes beginning with that text. The chosen
// SYAIN_ID comes back as the value, its row (SYAIN_CD ...) with it.
std::optional<PickResult> PickEmployee(const PickRequest &request, QWidget *owner);

class TF_syain : public TMasterWindow {
    Q_OBJECT
public:
    explicit TF_syain(QWidget *owner);
    ~TF_syain() override;
};

extern TF_syain *F_syain;

// The main window's opener of TF_syain (A_M_SYAIN).
void RegisterEmployeeWindow();

}  // namespace masters
