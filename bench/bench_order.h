/*
 * Stores one estimate, one order under it and a chosen number of identical priced order lines
 * through the plain database layer. BenchInsertOrder writes the two head rows and then hands over
 * to BenchInsertOrderLines, which can also be called alone to add lines to an order. Both expect a
 * connected database that already has these tables.
 */
#pragma once
// The order the order benchmarks share: estimate "0000000001" and its order
// "0000000001" ("B-1-001", 10 % without tax, rounded down), with priced lines.

#include "bench/bench_modules.h"
#include "platform/db/fbdb.h"

inline const QString kBenchOrder = QStringLiteral("0000000001");

// `count` priced lines of order `tId`, ids from `first`, in one transaction.
inline void BenchInsertOrderLines(fb::Connection &c, const QString &tId, int first, int count)
{
    // One explicit transaction spans the whole batch, so the lines are committed once at the end
    // and not one by one.
    c.startTransaction(1);
    fb::Statement ins(c, QStringLiteral("INSERT INTO T_TYUMON_SUB (T_SUB_ID, T_ID, M_ID, KOMOKU_NO, KOMOKU_NAME, "
                                        "SHIYO, SU, TANI, T_TANKA, T_KEI, TEKIYO) VALUES (:T_SUB_ID, :T_ID, :M_ID, "
                                        ":KOMOKU_NO, :KOMOKU_NAME, :SHIYO, :SU, :TANI, :T_TANKA, :T_KEI, :TEKIYO)"));
    for (int i = 0; i < count; ++i) {
        // Ids are padded with zeros to ten digits: `first` 1 and i 0 give "0000000001". A further
        // batch needs a `first` beyond the ids already used, while KOMOKU_NO starts at 1 again in
        // each batch.
        ins.set(QStringLiteral("T_SUB_ID"), QStringLiteral("%1").arg(first + i, 10, 10, QLatin1Char('0')));
        ins.set(QStringLiteral("T_ID"), tId);
        ins.set(QStringLiteral("M_ID"), QStringLiteral("0000000001"));
        ins.set(QStringLiteral("KOMOKU_NO"), QString::number(i + 1));
        ins.set(QStringLiteral("KOMOKU_NAME"), QStringLiteral("外壁塗装 %1").arg(i));
        ins.set(QStringLiteral("SHIYO"), QStringLiteral("シリコン系 上塗り2回"));
        ins.set(QStringLiteral("SU"), 12.5);
        ins.set(QStringLiteral("TANI"), QStringLiteral("㎡"));
        ins.set(QStringLiteral("T_TANKA"), 1800.0);
        // The amount is quantity times unit price, 12.5 × 1,800 = 22,500; change the three
        // together.
        ins.set(QStringLiteral("T_KEI"), 22500.0);
        ins.set(QStringLiteral("TEKIYO"), QStringLiteral("足場別途"));
        ins.execute();
    }
    c.commit();
}

// The estimate and the order kBenchOrder with `count` lines.
inline void BenchInsertOrder(fb::Connection &c, int count)
{
    c.execute(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME) VALUES "
                             "('0000000001', 'B-1', 'ベンチ')"));
    c.execute(QStringLiteral("INSERT INTO T_TYUMON (T_ID, M_ID, M_ID_NO, T_NO, KOJI_NAME, TAX_RITSU, "
                             "TAX_HASU, KEI_HASU, TANKA_KUBUN) VALUES ('0000000001', '0000000001', 1, "
                             "'B-1-001', 'ベンチ', 10, '切捨て', '切捨て', '税抜')"));
    BenchInsertOrderLines(c, kBenchOrder, 1, count);
}
