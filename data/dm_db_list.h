#pragma once
// The list module: the datasets of the pick lists and the input histories.

#include <QObject>

class TDM_db_list : public QObject {
    Q_OBJECT
public:
    explicit TDM_db_list(QObject *parent = nullptr);
    ~TDM_db_list() override;
};

extern TDM_db_list *DM_db_list;
