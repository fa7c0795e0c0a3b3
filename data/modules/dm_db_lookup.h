#pragma once
// The lookup module: in-memory copies of the small master and settings tables
// shared by every window, and the in-place schema upgrade.

#include "data/modules/dataset_names.h"

#include <QObject>
#include <QString>

namespace ds {
class ClientDataSet;
}

class TDM_db_lookup : public QObject {
    Q_OBJECT
public:
    explicit TDM_db_lookup(QObject *parent = nullptr);
    ~TDM_db_lookup() override;

    QV_DM_LOOKUP_DATASETS(QV_DECLARE_DATASET_MEMBER)

    // (Re)opens every lookup dataset in its fixed order; the first failure is
    // shown with the database's own text and ends it with false.
    bool Master_Open();
    // Re-reads every lookup dataset in the same order; errors travel on.
    void Master_Refresh();

    // Brings the business database to the current schema (each probed step in
    // a transaction of its own). True when every numbered step passed. A
    // database without the program's tables is refused with a message and
    // left unchanged (false); a probe that cannot read the file (a damaged
    // one) throws that fb::Error (isUnreadableFile) before anything changes.
    bool DB_CHECK_AND_UPDATE();
    // True when the SELECT opens (the column or table exists).
    bool SQL_OPEN_CHK(const QString &sql);
    // True when the statement executes (e.g. SET STATISTICS INDEX x).
    bool SQL_EXEC_CHK(const QString &sql);
    // Runs one change statement in its own transaction (number 4) behind the
    // please-wait window; on error shows the statement and the error text.
    bool SQL_UPDATE_EXEC(const QString &sql);

    // The lock setting `flag` of T_LOCK's one row (USE_FLG, DELETE_FLG ...)
    // as CDS_T_LOCK holds it: true when it is 1; false when the dataset is
    // closed or empty or has no such column.
    bool LockFlagOn(const char *flag) const;
};

extern TDM_db_lookup *DM_db_lookup;
