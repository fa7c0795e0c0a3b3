#pragma once
// The list module: the datasets of the pick lists and the input histories.

#include "data/modules/dataset_names.h"

#include <QObject>

namespace ds {
class ClientDataSet;
class Field;
}

class TDM_db_list : public QObject {
    Q_OBJECT
public:
    explicit TDM_db_list(QObject *parent = nullptr);
    ~TDM_db_list() override;

    QV_DM_LIST_DATASETS(QV_DECLARE_DATASET_MEMBER)

    // While true, the selling quantity typed in the materials list is copied
    // into the cost quantity.
    bool BUZAI_LIST_SU_FLG = false;
    void CDS_BUZAI_LISTTENKI_M_SUChange(ds::Field &Sender);
};

extern TDM_db_list *DM_db_list;
