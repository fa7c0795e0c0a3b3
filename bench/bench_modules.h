#pragma once
// Shared by the benchmarks: the three data modules on a business database
// made for the run in a private folder, and the benchmark main.

#include "bench/bench_main.h"
#include "data/modules/catalogue.h"
#include "data/schema/database_files.h"
#include "data/modules/dm_db_list.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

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

// The floor of a list query: every row (at most `limit` rows when it is not
// negative) and column of a statement read as text, as the dataset would,
// through the plain database layer. Parameters the statement does not use
// are left out; the number of rows read.
inline int BenchRawFetch(fb::Connection &c, const QString &sql, const QVariantMap &params, int limit = -1)
{
    fb::Statement q(c, sql);
    for (auto it = params.begin(); it != params.end(); ++it) {
        if (!q.hasParam(it.key()))
            continue;
        if (it.value().isNull())
            q.setNull(it.key());
        else
            q.set(it.key(), it.value());
    }
    q.open();
    int rows = 0;
    const int cols = static_cast<int>(q.columns().size());
    while ((limit < 0 || rows < limit) && q.fetch()) {
        for (int i = 0; i < cols; ++i)
            benchmark::DoNotOptimize(q.asString(i));
        ++rows;
    }
    return rows;
}

// A filled estimate of 10,023 lines in 4 levels, stored under `mId`: every
// parent has nine ordinary lines, a subtotal line and an expense line
// ("経費(階層)"); the top level has ten ordinary lines and a total line
// besides. Parents take their children's sum as unit price.
struct BenchEstimate {
    int lines = 0;
    int nextId = 1;
    QString mId;
    QString leafId, leafParent;  // the last ordinary leaf and its parent link
    std::unique_ptr<fb::Statement> ins;

    BenchEstimate(fb::Connection &c, const QString &id) : mId(id)
    {
        fb::Statement head(c, QStringLiteral("INSERT INTO T_MITSUMORI (M_ID) VALUES (:ID)"));
        head.set(QStringLiteral("ID"), mId);
        head.execute();
        c.startTransaction(1);
        ins = std::make_unique<fb::Statement>(
            c,
            QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, "
                           "CHILD_COUNT, KUBUN_FLG, KOMOKU_NAME, M_SU, M_TANKA, M_KEI, Y_SU, Y_TANKA, Y_KEI, "
                           "TENKI_KUBUN, KEIHI_RITSU, KEIHI_RIEKI_RITSU, KEIHI_MARUME) VALUES (:ID, :M_ID, "
                           ":ID, :P, :LV, :CC, :KUBUN, :NAME, :SU, :MT, :MK, :SU, :YT, :YK, :TENKI, :KR, :KRR, :KM)"));
        level(TDM_db_m::NO_ID, 0);
        ins.reset();
        c.commit();
    }

    // The lines of one level under `parent`, recursing to level 3.
    void level(const QString &parent, int lv)
    {
        const int ordinary = lv == 0 ? 10 : 9;
        for (int i = 0; i < ordinary + 2 + (lv == 0 ? 1 : 0); ++i) {
            const QString id = fb::formatId(nextId++);
            const bool leaf = lv == 3;
            QString kubun;
            if (i == 5)
                kubun = QStringLiteral("小計");
            else if (i == ordinary + 1)
                kubun = QStringLiteral("経費(階層)");
            else if (i == ordinary + 2)
                kubun = QStringLiteral("合計");
            const bool plain = kubun.isEmpty();
            const int su = 1 + i % 3;
            ins->set(QStringLiteral("ID"), id);
            ins->set(QStringLiteral("M_ID"), mId);
            ins->set(QStringLiteral("P"), parent);
            ins->set(QStringLiteral("LV"), lv);
            ins->set(QStringLiteral("CC"), plain && !leaf ? ordinary + 2 : 0);
            ins->set(QStringLiteral("KUBUN"), plain ? QVariant() : QVariant(kubun));
            ins->set(QStringLiteral("NAME"), QStringLiteral("項目 %1").arg(id));
            ins->set(QStringLiteral("SU"), plain ? QVariant(leaf ? su : 1) : QVariant());
            ins->set(QStringLiteral("MT"), plain && leaf ? QVariant(1000.0 + i) : QVariant());
            ins->set(QStringLiteral("MK"), plain && leaf ? QVariant(su * (1000.0 + i)) : QVariant());
            ins->set(QStringLiteral("YT"), plain && leaf ? QVariant(700.0 + i) : QVariant());
            ins->set(QStringLiteral("YK"), plain && leaf ? QVariant(su * (700.0 + i)) : QVariant());
            ins->set(QStringLiteral("TENKI"), plain && !leaf ? QVariant(QStringLiteral("単価")) : QVariant());
            const bool expense = kubun == u"経費(階層)";
            ins->set(QStringLiteral("KR"), expense ? QVariant(5.0) : QVariant());
            ins->set(QStringLiteral("KRR"), expense ? QVariant(60.0) : QVariant());
            ins->set(QStringLiteral("KM"), expense ? QVariant(100.0) : QVariant());
            ins->execute();
            ++lines;
            if (plain && leaf) {
                leafId = id;
                leafParent = parent;
            }
            if (plain && !leaf)
                level(id, lv + 1);
        }
    }
};

// The lines of estimate (or invoice) "0000000001" written in one transaction: add()
// stores a line with a made-up item, specification, quantity
// (`quantityBase` + i % 4), unit price and amount, and returns its id.
struct BenchLines {
    fb::Connection &c;
    fb::Statement ins;
    double quantityBase;
    int next = 1;

    BenchLines(fb::Connection &conn, double base) : BenchLines(conn, base, EstimateLines) {}
    // The same lines of another document kind: `insert` binds the same
    // names (:ID, :P, :LV, :CC, :NAME, :SHIYO, :SU, :T, :K).
    BenchLines(fb::Connection &conn, double base, const QString &insert)
        : c(conn), ins(begun(conn), insert), quantityBase(base)
    {
    }
    static inline const QString EstimateLines =
        QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, "
                       "CHILD_COUNT, KOMOKU_NAME, SHIYO, M_SU, TANI, M_TANKA, M_KEI, TENKI_KUBUN) VALUES (:ID, "
                       "'0000000001', :ID, :P, :LV, :CC, :NAME, :SHIYO, :SU, '式', :T, :K, '単価')");
    static inline const QString InvoiceLines =
        QStringLiteral("INSERT INTO T_SEIKYU_SUB (S_SUB_ID, S_ID, S_LINK_ID, P_S_LINK_ID, NODE_LEVEL, CHILD_COUNT, "
                       "KOMOKU_NAME, SHIYO, S_SU, TANI, S_TANKA, S_KEI) VALUES (:ID, '0000000001', :ID, :P, :LV, "
                       ":CC, :NAME, :SHIYO, :SU, '式', :T, :K)");
    QString add(const QString &parent, int level, int children, int i)
    {
        const QString id = fb::formatId(next++);
        const double su = quantityBase + i % 4;
        ins.set(QStringLiteral("ID"), id);
        ins.set(QStringLiteral("P"), parent);
        ins.set(QStringLiteral("LV"), level);
        ins.set(QStringLiteral("CC"), children);
        ins.set(QStringLiteral("NAME"), QStringLiteral("工事項目 %1").arg(i));
        ins.set(QStringLiteral("SHIYO"), QStringLiteral("仕様 %1 mm").arg(i * 3));
        ins.set(QStringLiteral("SU"), su);
        ins.set(QStringLiteral("T"), 1000 + i);
        ins.set(QStringLiteral("K"), su * (1000 + i));
        ins.execute();
        return id;
    }
    void commit() { c.commit(); }

private:
    static fb::Connection &begun(fb::Connection &conn)
    {
        conn.startTransaction(1);
        return conn;
    }
};
