#pragma once
// The suppliers' pick list (TF_hattyusaki_list, "発注先リスト") on the
// kana-row pick list, with a supplier-category drop-down and only the
// suppliers marked for listing; and the supplier master window
// (TF_hattyusaki, "発注先") on the master list window, every supplier with
// its category and the list mark drawn as a tick.

#include "masters/kana_pick_list.h"
#include "masters/master_window.h"

namespace masters {

inline const QString kSupplierInUseText =
    QStringLiteral("見積書/請求書/注文書で使用されているので削除できません。");
inline const QString kAllCategories = QStringLiteral("<すべて>");

// The supplier is named on a document line or an order.
bool SupplierInUse(const QString &HATTYUSAKI_ID);

class TF_hattyusaki_list : public TKanaPickList {
    Q_OBJECT
public:
    explicit TF_hattyusaki_list(QWidget *owner);
    ~TF_hattyusaki_list() override;
    QString &HATTYUSAKI_ID = RESULT;

    QComboBox *E_H_SYOZOKU = nullptr;
    QAction *A_CB_READ = nullptr;

    // (Re)queries from the word box, the category and the kana tab.
    void HATTYUSAKI_LIST_OPEN();
    // Fills the category drop-down from the lookup data ("<すべて>" first).
    void A_CB_READExecute();
};

extern TF_hattyusaki_list *F_hattyusaki_list;

// The editors' call: the list positioned on the supplier `request.locate`
// (an id; else the first row); the chosen HATTYUSAKI_ID or nothing.
std::optional<PickResult> PickSupplier(const PickRequest &request, QWidget *owner);

class TF_hattyusaki : public TMasterWindow {
    Q_OBJECT
public:
    explicit TF_hattyusaki(QWidget *owner);
    ~TF_hattyusaki() override;
};

extern TF_hattyusaki *F_hattyusaki;

// The main window's opener of TF_hattyusaki (A_M_HATTYUSAKI).
void RegisterSupplierWindow();

}  // namespace masters
