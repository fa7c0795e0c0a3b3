/*
 * Writes the same categories and materials on every run, since each value comes from a running
 * number. Seed first hangs the categories below the root row it finds in the database, then
 * spreads the materials over them. kubunId and linkId turn one number into a category's row id and
 * its tree link, so a caller can name a category without a query. A second Seed on the same
 * database would insert the same ids again.
 */
#pragma once
// 20,000 materials in 300 categories (20 top categories of 14 subcategories
// each), for the benchmarks of the materials windows.

#include "platform/db/fbdb.h"

#include <QString>

namespace bench_materials {

constexpr int kTop = 20;
constexpr int kSub = 14;
constexpr int kMaterials = 20000;

// Pads the number to nine digits behind a fixed first digit, so category 16 has row id 8000000016
// and link 7000000016. The different first digits keep the two kinds of id apart.
inline QString kubunId(int n) { return QStringLiteral("8%1").arg(n, 9, 10, QLatin1Char('0')); }
inline QString linkId(int n) { return QStringLiteral("7%1").arg(n, 9, 10, QLatin1Char('0')); }

// Every material and category, in one transaction.
inline void Seed(fb::Connection &c)
{
    c.startTransaction(1);
    // ID is used twice in the values, so a category's code equals its row id.
    fb::Statement cat(c, QStringLiteral("INSERT INTO T_B_KUBUN (B_KUBUN_ID, B_LINK_ID, P_B_LINK_ID, NODE_LEVEL, "
                                        "B_KUBUN_CD, B_KUBUN_NAME) VALUES (:ID, :L, :P, :LV, :ID, :N)"));
    // The lambda ends the query's statement before the inserts begin. Without a level 0 row the
    // link is a null QString.
    const QString rootLink = [&] {
        fb::Statement q(c, QStringLiteral("SELECT B_LINK_ID FROM T_B_KUBUN WHERE NODE_LEVEL = 0"));
        q.open();
        return q.fetch() ? q.asString(0) : QString();
    }();
    int n = 0;
    for (int t = 0; t < kTop; ++t) {
        // Kept because n moves on through the subcategories: the first top category is 1 with 2 to
        // 15 below it, the second is 16. After the loops n is 300.
        const int top = ++n;
        cat.set(QStringLiteral("ID"), kubunId(top));
        cat.set(QStringLiteral("L"), linkId(top));
        cat.set(QStringLiteral("P"), rootLink);
        cat.set(QStringLiteral("LV"), QStringLiteral("1"));
        cat.set(QStringLiteral("N"), QStringLiteral("分類%1").arg(top));
        cat.execute();
        for (int s = 0; s < kSub; ++s) {
            ++n;
            cat.set(QStringLiteral("ID"), kubunId(n));
            cat.set(QStringLiteral("L"), linkId(n));
            // The tree is joined by link ids, not row ids, so the parent is given as linkId.
            cat.set(QStringLiteral("P"), linkId(top));
            cat.set(QStringLiteral("LV"), QStringLiteral("2"));
            cat.set(QStringLiteral("N"), QStringLiteral("小分類%1").arg(n));
            cat.execute();
        }
    }
    fb::Statement ins(c, QStringLiteral("INSERT INTO T_BUZAI (BUZAI_ID, BUZAI_CD, B_KUBUN_ID, KOMOKU_NAME, SHIYO, "
                                        "M_SU, Y_SU, TANI, TEIKA, NEBIKI_RITSU, SHIKIRI_RITSU, M_TANKA, Y_TANKA, "
                                        "TEKIYO) VALUES (:ID, :CD, :K, :N, :S, 1, 1, '枚', :T, 80, 60, :M, :Y, :B)"));
    const QString names[] = {QStringLiteral("瓦材"), QStringLiteral("合板"), QStringLiteral("鋼板"),
                             QStringLiteral("塗料"), QStringLiteral("配管")};
    for (int i = 1; i <= kMaterials; ++i) {
        ins.set(QStringLiteral("ID"), fb::formatId(i));
        ins.set(QStringLiteral("CD"), QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')));
        // Uses all 300 categories, top ones included: material 299 goes to category 300, material
        // 300 to category 1.
        ins.set(QStringLiteral("K"), kubunId(i % n + 1));
        // As 300 is a multiple of 5, all materials of one category share the same base name;
        // category 1 holds only 瓦材 items, such as 瓦材300.
        ins.set(QStringLiteral("N"), names[i % 5] + QString::number(i));
        ins.set(QStringLiteral("S"), QStringLiteral("規格 %1x%2").arg(i % 90).arg(i % 45));
        ins.set(QStringLiteral("T"), QString::number(1000 + i % 900));
        ins.set(QStringLiteral("M"), QString::number(800 + i % 700));
        ins.set(QStringLiteral("Y"), QString::number(600 + i % 500));
        ins.set(QStringLiteral("B"), QStringLiteral("備考 %1").arg(i));
        ins.execute();
    }
    c.commit();
}

}  // namespace bench_materials
