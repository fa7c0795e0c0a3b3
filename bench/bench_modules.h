#pragma once
// Shared by the benchmarks: the three data modules on a business database
// made for the run in a private folder, and the benchmark main.

#include "bench/bench_main.h"
#include "data/catalogue.h"
#include "data/database_files.h"
#include "data/dm_db_list.h"
#include "data/dm_db_lookup.h"
#include "data/dm_db_m.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

struct BenchModules {
    QTemporaryDir dir;
    TDM_db_m m;
    TDM_db_lookup lookup;
    TDM_db_list list;

    // Creates the database and connects the main module to it.
    BenchModules()
    {
        fb::ConnectParams p;
        p.database = dir.filePath(QStringLiteral("DATA.FDB"));
        DatabaseFiles::CreateBusinessDatabase(p);
        m.DB_PARAMS = p;
        m.SQLC_DB.connect(p);
    }
    ~BenchModules()
    {
        DM_db_m = nullptr;
        DM_db_lookup = nullptr;
        DM_db_list = nullptr;
    }
    // Builds every dataset of the catalogue and makes the modules the global ones.
    void buildDataSets()
    {
        Catalogue::BuildDataSets(m, lookup, list);
        DM_db_m = &m;
        DM_db_lookup = &lookup;
        DM_db_list = &list;
    }
};

