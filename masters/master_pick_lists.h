#pragma once
// The masters' pick lists behind the program's IPickLists: the phrase lists
// (item names, specifications, remarks), units, summary categories, heading
// items, status values, the customers, the suppliers and their categories
// and the employees. The other kinds give nothing yet.

#include "data/pick_lists.h"

namespace masters {

class TMasterPickLists : public IPickLists {
public:
    std::unique_ptr<IPickList> CreateCustList(QWidget *owner) override;
    std::unique_ptr<IPickList> CreateHSyozokuList(QWidget *owner) override;
    std::optional<PickResult> Pick(PickKind kind, const PickRequest &request, QWidget *owner) override;
    void RegisterMaterial(ds::ClientDataSet &lines, QWidget *owner) override;
    std::unique_ptr<IBuzaiList> CreateBuzaiList(IBuzaiListOwner &owner, QWidget *parent) override;
};

}  // namespace masters
