#pragma once
// The lookup module: the lookup datasets of the masters and the schema upgrade.

#include <QObject>

class TDM_db_lookup : public QObject {
    Q_OBJECT
public:
    explicit TDM_db_lookup(QObject *parent = nullptr);
    ~TDM_db_lookup() override;
};

extern TDM_db_lookup *DM_db_lookup;
