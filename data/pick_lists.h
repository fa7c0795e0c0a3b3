#pragma once
// The master pick lists that typed codes go through (customers, supplier
// categories). The master windows implement IPickLists and set PickLists
// while the program runs; with the pointer null a typed code is matched
// against the lookup data alone.

#include <QString>

#include <memory>

class QWidget;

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

class IPickLists {
public:
    virtual ~IPickLists() = default;
    // The customer pick list (searches CDS_CUST_LIST).
    virtual std::unique_ptr<IPickList> CreateCustList(QWidget *owner) = 0;
    // The supplier-category pick list (searches CDS_H_SYOZOKU_LIST).
    virtual std::unique_ptr<IPickList> CreateHSyozokuList(QWidget *owner) = 0;
};

// The program's pick lists, or null.
extern IPickLists *PickLists;
