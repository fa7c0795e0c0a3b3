#include "data/modules/dm_db_lookup.h"

#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/prompt/message_box.h"

#include <QCoreApplication>
#include <QThread>

#include <exception>

TDM_db_lookup *DM_db_lookup = nullptr;

TDM_db_lookup::TDM_db_lookup(QObject *parent) : QObject(parent) {}

TDM_db_lookup::~TDM_db_lookup()
{
    if (DM_db_lookup == this)
        DM_db_lookup = nullptr;
}

namespace {

// The lookup datasets in the order they are opened.
std::vector<ds::ClientDataSet *> lookupDataSets(TDM_db_lookup &l)
{
#define QV_LOOKUP_ITEM(name) l.name,
    return {QV_DM_LOOKUP_DATASETS(QV_LOOKUP_ITEM)};
#undef QV_LOOKUP_ITEM
}

}  // namespace

bool TDM_db_lookup::Master_Open()
{
    const std::vector<ds::ClientDataSet *> all = lookupDataSets(*this);
    for (ds::ClientDataSet *d : all)
        if (d)
            d->Close();
    QCoreApplication::processEvents();
    QThread::msleep(10);
    try {
        for (ds::ClientDataSet *d : all)
            if (d)
                d->Open(DM_db_m->SQLC_DB);
    } catch (const std::exception &e) {  // database and dataset errors carry their text
        MessageBox::error(QString::fromUtf8(e.what()), DM_db_m->WindowOwner);
        return false;
    }
    return true;
}

void TDM_db_lookup::Master_Refresh()
{
    for (ds::ClientDataSet *d : lookupDataSets(*this))
        if (d)
            d->Refresh();
}

bool TDM_db_lookup::LockFlagOn(const char *flag) const
{
    const ds::ClientDataSet *lock = CDS_T_LOCK;
    if (!lock || !lock->Active() || lock->IsEmpty())
        return false;
    const ds::Field *f = lock->FindField(QLatin1String(flag));
    return f && !f->IsNull() && f->AsInteger() == 1;
}
