#include "masters/master_pick_lists.h"

#include "masters/buzai_list.h"
#include "masters/buzai_sub.h"
#include "masters/format_list.h"
#include "masters/jyokyo_flg.h"
#include "masters/midashi_komoku.h"
#include "masters/customers.h"
#include "masters/h_syozoku.h"
#include "masters/hattyusaki.h"
#include "masters/phrase_lists.h"
#include "masters/syain.h"
#include "masters/syukei_name.h"
#include "masters/tani.h"

#include <QComboBox>
#include <QHash>
#include <QScopeGuard>

namespace masters {

namespace {
QHash<int, PickOpener> &openers()
{
    static QHash<int, PickOpener> registered;
    return registered;
}
}  // namespace

void RegisterPickOpener(PickKind kind, PickOpener opener)
{
    if (opener)
        openers().insert(static_cast<int>(kind), std::move(opener));
    else
        openers().remove(static_cast<int>(kind));
}

std::unique_ptr<IPickList> TMasterPickLists::CreateCustList(QWidget *owner) { return masters::CreateCustList(owner); }
std::unique_ptr<IPickList> TMasterPickLists::CreateHSyozokuList(QWidget *owner)
{
    return masters::CreateHSyozokuList(owner);
}

namespace {

// A list for the call: the global instance while it is shown, prepared by
// the caller's inputs, modal, the picked value.
template <class L>
std::optional<PickResult> pickValue(L *&global, QWidget *owner, const std::function<void(L &)> &prepare)
{
    L list(owner);
    global = &list;
    auto clear = qScopeGuard([&] { global = nullptr; });
    prepare(list);
    list.exec();
    if (!list.SELECT_FLG)
        return std::nullopt;
    PickResult r;
    r.value = list.RESULT;
    return r;
}

// A phrase list: the pre-filled history search text, CALL and the
// restricting text.
template <class L>
std::optional<PickResult> pickPhrase(L *&global, const PickRequest &rq, const QString &restrict, QWidget *owner)
{
    return pickValue<L>(global, owner, [&](L &list) {
        list.CB_FILTER->setEditText(rq.filter);
        list.CALL = rq.call;
        list.RESTRICT = restrict;
    });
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
    case PickKind::Tani:
        return pickValue<TF_tani_list>(F_tani_list, owner, [&](TF_tani_list &l) {
            l.CALL = request.call;
            l.KOMOKU_NAME = request.komokuName;
        });
    case PickKind::SyukeiName:
        return pickValue<TF_syukei_name_list>(F_syukei_name_list, owner, [&](TF_syukei_name_list &l) {
            l.CB_FILTER->setEditText(request.filter);
            l.CALL = request.call;
            l.KOMOKU_NAME = request.komokuName;
        });
    case PickKind::MidashiKomoku:
        return pickValue<TF_midashi_komoku_list>(F_midashi_komoku_list, owner, [&](TF_midashi_komoku_list &l) {
            // The header's text filters the history when it is first shown.
            const QSignalBlocker quiet(l.CB_FILTER);
            l.CB_FILTER->setEditText(request.filter);
            l.CALL = request.call;
            l.FIELD_NAME = request.fieldName;
        });
    case PickKind::JyokyoFlg:
        return pickValue<TF_jyokyo_flg_list>(F_jyokyo_flg_list, owner, [](TF_jyokyo_flg_list &) {});
    case PickKind::Cust:
        return PickCustomer(request, owner);
    case PickKind::Hattyusaki:
        return PickSupplier(request, owner);
    case PickKind::Syain:
        return PickEmployee(request, owner);
    case PickKind::Format:
        return PickFormat(request, owner);
    default:
        if (const auto it = openers().constFind(static_cast<int>(kind)); it != openers().cend())
            return (*it)(request, owner);
        return std::nullopt;
    }
}

void TMasterPickLists::RegisterMaterial(ds::ClientDataSet &lines, QWidget *owner)
{
    // A new material without a category, filled from the current line.
    BuzaiOpen open;
    open.copyFrom = &lines;
    RunBuzaiEditor(owner, open);
}

std::unique_ptr<IBuzaiList> TMasterPickLists::CreateBuzaiList(IBuzaiListOwner &owner, QWidget *parent)
{
    return std::make_unique<TF_buzai_list>(owner, parent);
}

}  // namespace masters
