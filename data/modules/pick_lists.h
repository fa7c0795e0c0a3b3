#pragma once
// The master pick lists that typed codes and the editors' pickers go through
// (customers, supplier categories, phrases, employees, projects, formats,
// materials). The master windows implement IPickLists and set PickLists
// while the program runs; with the pointer null a typed code is matched
// against the lookup data alone and a picker offers nothing.

#include "data/modules/buzai_list_owner.h"

#include <QSet>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

class QWidget;

namespace ds {
class ClientDataSet;
}

// One pick list, created for a single typed code.
class IPickList {
public:
    virtual ~IPickList() = default;
    // Fills the list's dataset with the records matching `searchText`.
    virtual void Open(const QString &searchText) = 0;
    // Code and id of the list's first record; empty when the list is empty.
    virtual QString FirstCode() const = 0;
    virtual QString FirstId() const = 0;
    // Shows the list modally: true when the user picked a record.
    virtual bool ShowModal() = 0;
    // Id of the picked record.
    virtual QString ResultId() const = 0;
};

// The pick lists an editor opens from a field.
enum class PickKind {
    Komoku,         // "項目リスト": item names; result KOMOKU_NAME
    Shiyo,          // "規格・摘要リスト": specifications; result SHIYO
    Tekiyo,         // "備考リスト": remarks; result TEKIYO
    Tani,           // "単位リスト": units; result TANI
    SyukeiName,     // "集計分類リスト": summary categories; result SYUKEI_NAME
    Hattyusaki,     // "発注先リスト": suppliers; result HATTYUSAKI_ID
    MidashiKomoku,  // "項目リスト" of the cover items; result MIDASHI_KOMOKU_NAME
    JyokyoFlg,      // "状況リスト": status values; result JYOKYO_FLG
    Syain,          // "社員リスト": employees; result SYAIN_ID
    Koji,           // "工事リスト": projects; result KOJI_ID
    Format,         // "書式リスト": print formats of one kind; result FORMAT_ID
    Cust,           // "顧客リスト": customers; result CUST_ID, row = the customer
    Buzai,          // the materials list; row = the material, transfer = its switches
    Mitsumori,      // the estimate pick list; row = M_NO, M_ID, KOJI_NAME, LOCK_FLG
    Seikyu,         // the invoice pick list; row = S_NO, S_ID, KOJI_NAME, LOCK_FLG
};

// What the editor hands a pick list before showing it.
struct PickRequest {
    QString call;        // CALL: the calling document ("見積", "見積書", ...)
    QString filter;      // pre-filled text of the filter box
    QString parentName;  // P_KOMOKU_NAME: item name of the parent line
    QString komokuName;  // KOMOKU_NAME: item name of the line
    QString fieldName;   // FIELD_NAME: the cover item field ("M_KOMOKU1")
    QString locate;      // the id (or, for customers, the name; documents, the number) to position on
    QString excludeId;   // a document left out of the list (the one open in the editor)
    QString project;     // OPEN_KOJI_ID: a document list shows only this project's documents
};

// The record chosen in a pick list.
struct PickResult {
    QString value;           // the list's result value (text or id)
    QVariantMap row;         // the chosen record's fields (customers, materials)
    QSet<QString> transfer;  // materials: the fields whose transfer switch is on
};

class IBuzaiList;

class IPickLists {
public:
    virtual ~IPickLists() = default;
    // The customer pick list (searches CDS_CUST_LIST).
    virtual std::unique_ptr<IPickList> CreateCustList(QWidget *owner) = 0;
    // The supplier-category pick list (searches CDS_H_SYOZOKU_LIST).
    virtual std::unique_ptr<IPickList> CreateHSyozokuList(QWidget *owner) = 0;
    // Shows the pick list `kind` modally with `owner`; nothing when it was
    // closed without a choice (or the list does not exist).
    virtual std::optional<PickResult> Pick(PickKind kind, const PickRequest &request, QWidget *owner)
    {
        (void)kind, (void)request, (void)owner;
        return std::nullopt;
    }
    // The material record dialog ("部材登録") for a new material that takes
    // its values from the current row of `lines`; shown modally.
    virtual void RegisterMaterial(ds::ClientDataSet &lines, QWidget *owner) { (void)lines, (void)owner; }
    // The materials list of the editor `owner` (the window `parent`).
    // Without one of its own a list shows Pick(PickKind::Buzai) at each use.
    virtual std::unique_ptr<IBuzaiList> CreateBuzaiList(IBuzaiListOwner &owner, QWidget *parent);
};

// A document editor's own materials list (created with the editor, freed
// with it). Continuous writing goes into the owner's lines by itself; a
// single choice comes back to the editor.
class IBuzaiList {
public:
    virtual ~IBuzaiList() = default;
    // Shows the list modally; the single choice (row = the material, transfer
    // = its switches), nothing otherwise.
    virtual std::optional<PickResult> ShowModal() = 0;
};

// The program's pick lists, or null.
extern IPickLists *PickLists;

inline std::unique_ptr<IBuzaiList> IPickLists::CreateBuzaiList(IBuzaiListOwner &owner, QWidget *parent)
{
    (void)owner;
    struct ByPick : IBuzaiList {
        ByPick(IPickLists &l, QWidget *p) : lists(l), parent(p) {}
        std::optional<PickResult> ShowModal() override { return lists.Pick(PickKind::Buzai, PickRequest{}, parent); }
        IPickLists &lists;
        QWidget *parent;
    };
    return std::make_unique<ByPick>(*this, parent);
}
