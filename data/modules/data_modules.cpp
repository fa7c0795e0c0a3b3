#include "data/modules/data_modules.h"

#include "data/modules/catalogue.h"
#include "data/modules/dm_db_list.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"

void CreateDataModules()
{
    if (!DM_db_m)
        DM_db_m = new TDM_db_m;
    if (!DM_db_lookup)
        DM_db_lookup = new TDM_db_lookup;
    if (!DM_db_list)
        DM_db_list = new TDM_db_list;
    // The datasets once all three modules exist: the main module's lookup
    // fields read the lookup module's datasets.
    Catalogue::BuildDataSets(*DM_db_m, *DM_db_lookup, *DM_db_list);
}

void FreeDataModules()
{
    delete DM_db_list;
    delete DM_db_lookup;
    delete DM_db_m;
}
