#include "masters/master_pick_lists.h"

#include "masters/customers.h"
#include "masters/phrase_lists.h"

#include <QComboBox>
#include <QScopeGuard>

namespace masters {

std::unique_ptr<IPickList> TMasterPickLists::CreateCustList(QWidget *owner) { return masters::CreateCustList(owner); }
std::unique_ptr<IPickList> TMasterPickLists::CreateHSyozokuList(QWidget *) { return nullptr; }

namespace {

// The caller's protocol: the global instance for the call, the pre-filled
// history search text, CALL and the restricting text, modal, the result.
template <class L>
std::optional<PickResult> pickPhrase(L *&global, const PickRequest &rq, const QString &restrict, QWidget *owner)
{
    L list(owner);
    global = &list;
    auto clear = qScopeGuard([&] { global = nullptr; });
    list.CB_FILTER->setEditText(rq.filter);
    list.CALL = rq.call;
    list.RESTRICT = restrict;
    list.exec();
    if (!list.SELECT_FLG)
        return std::nullopt;
    PickResult r;
    r.value = list.RESULT;
    return r;
}

}  // namespace

std::optional<PickResult> TMasterPickLists::Pick(PickKind kind, const PickRequest &request, QWidget *owner)
{
    switch (kind) {
    case PickKind::Komoku:
        return pickPhrase(F_komoku_list, request, request.parentName, owner);
    case PickKind::Shiyo:
        return pickPhrase(F_shiyo_list, request, request.komokuName, owner);
    case PickKind::Tekiyo:
        return pickPhrase(F_tekiyo_list, request, request.komokuName, owner);
    case PickKind::Cust:
        return PickCustomer(request, owner);
    default:
        return std::nullopt;
    }
}

}  // namespace masters
