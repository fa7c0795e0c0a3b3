/*
 * Holds the global pointers to the lookup and list modules and creates or deletes all three data
 * modules, creating each only while its pointer is null.
 */
#include "data/data_modules.h"

#include "data/dm_db_list.h"
#include "data/dm_db_lookup.h"
#include "data/dm_db_m.h"

TDM_db_lookup *DM_db_lookup = nullptr;
TDM_db_list *DM_db_list = nullptr;

TDM_db_lookup::TDM_db_lookup(QObject *parent) : QObject(parent) {}
TDM_db_lookup::~TDM_db_lookup()
{
    // Destroying another instance leaves the global untouched.
    if (DM_db_lookup == this)
        DM_db_lookup = nullptr;
}

TDM_db_list::TDM_db_list(QObject *parent) : QObject(parent) {}
TDM_db_list::~TDM_db_list()
{
    if (DM_db_list == this)
        DM_db_list = nullptr;
}

void CreateDataModules()
{
    if (!DM_db_m)
        DM_db_m = new TDM_db_m;
    if (!DM_db_lookup)
        DM_db_lookup = new TDM_db_lookup;
    if (!DM_db_list)
        DM_db_list = new TDM_db_list;
}

// Deletes in the reverse of the creation order.
void FreeDataModules()
{
    delete DM_db_list;
    delete DM_db_lookup;
    delete DM_db_m;
}
