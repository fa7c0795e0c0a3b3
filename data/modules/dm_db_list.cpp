#include "data/modules/dm_db_list.h"

#include "platform/dataset/dataset.h"

TDM_db_list *DM_db_list = nullptr;

TDM_db_list::TDM_db_list(QObject *parent) : QObject(parent) {}

TDM_db_list::~TDM_db_list()
{
    if (DM_db_list == this)
        DM_db_list = nullptr;
}

void TDM_db_list::CDS_BUZAI_LISTTENKI_M_SUChange(ds::Field &Sender)
{
    if (!BUZAI_LIST_SU_FLG)
        return;
    Sender.DataSet().FieldByName(QStringLiteral("TENKI_Y_SU")).SetValue(Sender.Value());
}
