#pragma once
// The masters' pick lists behind the program's IPickLists: the phrase lists
// (item names, specifications, remarks), units, summary categories, heading
// items, status values, the customers, the suppliers and their categories,
// the employees and the report formats. Kinds written in libraries above the masters (the
// document pick lists) register an opener; any other kind gives nothing.

#include "data/modules/pick_lists.h"

#include <functional>

namespace masters {

// Shows the pick list of one kind for a request: the chosen record, or
// nothing when it was closed without a choice.
using PickOpener = std::function<std::optional<PickResult>(const PickRequest &, QWidget *owner)>;
// Sets (or, with an empty opener, removes) the opener of `kind`; the kinds
// the masters serve themselves are not affected.
void RegisterPickOpener(PickKind kind, PickOpener opener);

class TMasterPickLists : public IPickLists {
public:
    std::unique_ptr<IPickList> CreateCustList(QWidget *owner) override;
    std::unique_ptr<IPickList> CreateHSyozokuList(QWidget *owner) override;
    std::optional<PickResult> Pick(PickKind kind, const PickRequest &request, QWidget *owner) override;
    void RegisterMaterial(ds::ClientDataSet &lines, QWidget *owner) override;
    std::unique_ptr<IBuzaiList> CreateBuzaiList(IBuzaiListOwner &owner, QWidget *parent) override;
};

}  // namespace masters
