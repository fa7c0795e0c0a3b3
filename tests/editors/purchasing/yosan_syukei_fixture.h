/*
 * Builds the budget in the test database through plain SQL inserts, then opens the lookup module
 * over it. SetUp writes suppliers, estimate headers, budget lines and orders in that order, using
 * the same small helpers that a test calls to add rows of its own. The helpers write through the
 * one connection in dm and calculate nothing, so quantities, prices, totals, levels and child
 * counts must agree by hand. Rows added later are not seen by a model that has already loaded; the
 * test has to load it again.
 */
#pragma once
// A budget of four ordered and unordered lines for three suppliers, for the
// supplier summary's tests:
//   S1 (code 30): a, planned S1, nothing ordered; b, planned S2 but ordered
//                 in full by S1's order 0000060001 (98,000)
//   S3 (code 20): c, ordered in part by S3's order 0000060003 (17,000)
//   S2 (code 10): d, planned, nothing ordered
// and a subtotal line that no summary counts. By supplier (estimate /
// budget / ordered / remaining): S1 260,000 / 200,000 / 98,000 / 102,000;
// S3 52,000 / 40,000 / 17,000 / 23,000; S2 78,000 / 60,000 / 0 / 60,000;
// total 390,000 / 300,000 / 115,000 / 185,000.

#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "tests/data/dm_fixture.h"

namespace syukeitest {

// SetUp gives this estimate its lines and orders; order() and orderLine() write to it alone.
inline const QString kEst = QStringLiteral("0000070001");
// Gets only a header with zero totals, so a test can give it lines of its own.
inline const QString kEst2 = QStringLiteral("0000070002");
// Later than the issue date 2024-03-01 that order() writes.
inline const QDate kDate(2024, 3, 10);

// One budget line as text ready for SQL. Designated initializers must name the fields in the order
// declared here.
struct BudgetLine {
    const char *id;
    const char *parent = "";
    int level = 0;
    int children = 0;
    const char *name = "";
    const char *hattyusaki = "";
    const char *tani = "";
    // Numbers go into the statement unquoted, so each must be a valid SQL number; an empty string
    // would break the insert.
    const char *mSu = "0", *mTanka = "0", *mKei = "0";
    const char *ySu = "0", *yTanka = "0", *yKei = "0";
    const char *kubun = "";
    const char *shiyo = "";
};

class SyukeiFixture : public ModulesFixture {
protected:
    void SetUp() override
    {
        // The base comes first because the statements below run on its dm.
        ModulesFixture::SetUp();
        // Ids and codes are ordered differently on purpose of the sort: by code the suppliers come
        // S2, S3, S1, by id S1, S2, S3.
        exec("INSERT INTO T_HATTYUSAKI (HATTYUSAKI_ID, HATTYUSAKI_CD, HATTYUSAKI_NAME) VALUES ('S1', '30', '一建')");
        exec("INSERT INTO T_HATTYUSAKI (HATTYUSAKI_ID, HATTYUSAKI_CD, HATTYUSAKI_NAME) VALUES ('S2', '10', '二建')");
        exec("INSERT INTO T_HATTYUSAKI (HATTYUSAKI_ID, HATTYUSAKI_CD, HATTYUSAKI_NAME) VALUES ('S3', '20', '三建')");
        // The header totals are the sums of the lines below: 130,000 + 130,000 + 52,000 + 78,000 =
        // 390,000 and 100,000 + 100,000 + 40,000 + 60,000 = 300,000.
        exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, KOJI_BASYO, M_KEI, Y_KEI, TANKA_KUBUN) VALUES "
             "('0000070001', 'A-1', '駅前改修', '駅前', 390000, 300000, '税抜')");
        exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, M_KEI, Y_KEI, TANKA_KUBUN) VALUES "
             "('0000070002', 'A-2', '別件', 0, 0, '税抜')");
        // The heading carries no amounts, its two parts do, so adding up the lines counts nothing
        // twice.
        lines(kEst, {{.id = "0000080001", .children = 2, .name = "躯体"},
                     {.id = "0000080011", .parent = "0000080001", .level = 1, .name = "型枠", .hattyusaki = "S1",
                      .tani = "m2", .mSu = "100", .mTanka = "1300", .mKei = "130000", .ySu = "100", .yTanka = "1000",
                      .yKei = "100000"},
                     {.id = "0000080012", .parent = "0000080001", .level = 1, .name = "鉄筋", .hattyusaki = "S2",
                      .tani = "t", .mSu = "10", .mTanka = "13000", .mKei = "130000", .ySu = "10", .yTanka = "10000",
                      .yKei = "100000"},
                     {.id = "0000080002", .name = "塗装", .hattyusaki = "S3", .tani = "m2", .mSu = "4",
                      .mTanka = "13000", .mKei = "52000", .ySu = "4", .yTanka = "10000", .yKei = "40000"},
                     {.id = "0000080003", .name = "足場", .hattyusaki = "S2", .tani = "式", .mSu = "6",
                      .mTanka = "13000", .mKei = "78000", .ySu = "6", .yTanka = "10000", .yKei = "60000"},
                     {.id = "0000080004", .name = "小計", .kubun = "小計"}});
        order("0000060001", "A-1-001", "S1", "98000");
        order("0000060003", "A-1-003", "S3", "17000");
        // 10 × 9,800 = 98,000 against a budget of 100,000 leaves 2,000 on this line.
        orderLine("0000060001", "0000061001", "0000080012", "鉄筋", "10", "9800", "98000");
        // Only 2 of the 4 units are ordered: 40,000 - 17,000 leaves 23,000.
        orderLine("0000060003", "0000061003", "0000080002", "塗装", "2", "8500", "17000");
        // Opened after the inserts, so the rows are there to be read; a failure here keeps the
        // test body from running.
        ASSERT_TRUE(lookup.Master_Open());
    }
    void exec(const char *sql) { dm.SQLC_DB.execute(QString::fromUtf8(sql)); }
    void exec(const QString &sql) { dm.SQLC_DB.execute(sql); }
    // Empty or null text becomes NULL, so a line without a parent or supplier has no value there
    // rather than an empty string.
    static QString val(const char *v) { return v && *v ? QStringLiteral("'%1'").arg(QString::fromUtf8(v)) : "NULL"; }
    void lines(const QString &mId, const std::vector<BudgetLine> &ls)
    {
        // %1 stands twice: the line's id is also its M_LINK_ID, which is what children and order
        // lines refer to.
        for (const BudgetLine &l : ls)
            exec(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, "
                                "CHILD_COUNT, KOMOKU_NAME, SHIYO, KUBUN_FLG, TANI, HATTYUSAKI_ID, M_SU, M_TANKA, M_KEI, "
                                "Y_SU, Y_TANKA, Y_KEI) VALUES (%1, '%2', %1, %3, %4, %5, %6, %7, %8, %9, %10, %11, "
                                "%12, %13, %14, %15, %16)")
                     .arg(val(l.id), mId, val(l.parent))
                     .arg(l.level)
                     .arg(l.children)
                     .arg(val(l.name), val(l.shiyo), val(l.kubun), val(l.tani), val(l.hattyusaki))
                     .arg(QString::fromLatin1(l.mSu), QString::fromLatin1(l.mTanka), QString::fromLatin1(l.mKei),
                          QString::fromLatin1(l.ySu), QString::fromLatin1(l.yTanka), QString::fromLatin1(l.yKei)));
    }
    void order(const char *id, const char *no, const char *supplier, const char *total)
    {
        exec(QStringLiteral("INSERT INTO T_TYUMON (T_ID, M_ID, T_NO, HAKKO_DATE, HATTYUSAKI_ID, T_KEI) VALUES "
                            "('%1', '%2', '%3', '2024-03-01', '%4', %5)")
                 .arg(QString::fromUtf8(id), kEst, QString::fromUtf8(no), QString::fromUtf8(supplier),
                      QString::fromUtf8(total)));
    }
    // The link is the id of a budget line, and that ties the ordered amount to it. The order's own
    // total is not updated from here.
    void orderLine(const char *order, const char *sub, const char *link, const char *name, const char *su,
                   const char *tanka, const char *kei)
    {
        exec(QStringLiteral("INSERT INTO T_TYUMON_SUB (T_SUB_ID, T_ID, M_ID, M_LINK_ID, KOMOKU_NAME, SU, T_TANKA, "
                            "T_KEI) VALUES ('%1', '%2', '%3', '%4', '%5', %6, %7, %8)")
                 .arg(QString::fromUtf8(sub), QString::fromUtf8(order), kEst, QString::fromUtf8(link),
                      QString::fromUtf8(name), QString::fromUtf8(su), QString::fromUtf8(tanka),
                      QString::fromUtf8(kei)));
    }
    // The dataset is closed and reopened because it would otherwise keep the rows it read before
    // the update.
    void lockSettings(int use, int del)
    {
        exec(QStringLiteral("UPDATE T_LOCK SET USE_FLG = %1, DELETE_FLG = %2").arg(use).arg(del));
        lookup.CDS_T_LOCK->Close();
        lookup.CDS_T_LOCK->Open(dm.SQLC_DB);
    }
    // Gives -1 when the query returns no row, which a test can tell from a count of 0.
    int count(const QString &sql)
    {
        fb::Statement q(dm.SQLC_DB, sql);
        q.open();
        return q.fetch() ? q.value(0).toInt() : -1;
    }
};

}  // namespace syukeitest
