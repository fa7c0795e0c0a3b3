// Master deletes and the moves in the materials tree on a real database:
// exactly the named rows change, ids never become SQL, a failure restores
// everything.
#include "tests/data/dm_fixture.h"

#include <functional>
#include <utility>

namespace {

// Seeds a small tree of categories and materials, calls the delete and move routines of dm on it,
// and reads the tables back to see which rows are left. Results are compared as text: ids() turns
// a query into one comma-separated string, so a single expectation covers both which rows exist
// and their order. Tests share the connection inside dm, which SetUp opens before the first
// insert. The failure test plants a trigger before calling its routine, and the last test holds a
// transaction open around all its calls.
class RoutinesMastersTest : public DmFixture {
protected:
    void SetUp() override
    {
        // The connection has to exist before sql() runs. The root category 0000000000 is not
        // inserted here, yet later expectations count it, with a null parent and level 0.
        connect();
        // Categories: BK1 under the root, BK2 under BK1. Materials: B1, B2 in
        // BK1, B3 in BK2, B4 in the root category, B5 with an empty category.
        sql(QStringLiteral("INSERT INTO T_B_KUBUN (B_KUBUN_ID, B_LINK_ID, P_B_LINK_ID, NODE_LEVEL, B_KUBUN_CD) "
                           "VALUES ('BK1', 'BK1', '0000000000', 1, 'BK1')"));
        sql(QStringLiteral("INSERT INTO T_B_KUBUN (B_KUBUN_ID, B_LINK_ID, P_B_LINK_ID, NODE_LEVEL, B_KUBUN_CD) "
                           "VALUES ('BK2', 'BK2', 'BK1', 2, 'BK2')"));
        seedMaterials();
    }
    void seedMaterials()
    {
        // Each id doubles as BUZAI_CD because '%1' appears twice. B5 gets an empty string, not
        // NULL, so an equality test on '' can find it.
        for (const auto &[id, cat] : {std::pair{"B1", "BK1"}, std::pair{"B2", "BK1"}, std::pair{"B3", "BK2"},
                                      std::pair{"B4", "0000000000"}, std::pair{"B5", ""}})
            sql(QStringLiteral("INSERT INTO T_BUZAI (BUZAI_ID, B_KUBUN_ID, BUZAI_CD) VALUES ('%1', '%2', '%1')")
                    .arg(QLatin1String(id), QLatin1String(cat)));
    }

    void sql(const QString &text) { dm.SQLC_DB.execute(text); }
    // Joins the first column of every fetched row with commas. No rows gives an empty string, and
    // a NULL shows as <NULL> so that it can't be mistaken for an empty value.
    QString ids(const QString &select)
    {
        fb::Statement s(dm.SQLC_DB, select);
        s.open();
        QStringList out;
        while (s.fetch())
            out << (s.isNull(0) ? QStringLiteral("<NULL>") : s.asString(0));
        return out.join(u',');
    }
    QString materials() { return ids(QStringLiteral("SELECT BUZAI_ID FROM T_BUZAI ORDER BY BUZAI_ID")); }
    // Makes every row delete on the given table raise an exception. The exception must be created
    // before the trigger that refers to it, and both names are fixed, so a second call on the same
    // database would clash.
    void injectFailure(const QString &table)
    {
        dm.SQLC_DB.executeImmediate(QStringLiteral("CREATE EXCEPTION E_INJECTED 'injected failure'"));
        dm.SQLC_DB.executeImmediate(
            QStringLiteral("CREATE TRIGGER TR_INJECTED FOR %1 BEFORE DELETE AS BEGIN EXCEPTION E_INJECTED; END").arg(table));
    }
};

TEST_F(RoutinesMastersTest, DeleteOfAllMaterialsOrOfOneCategory)
{
    struct Case {
        const char *arg;
        const char *left;
    };
    // BK1 takes B1 and B2 but leaves B3, which sits in the child category BK2. The empty argument
    // matches only B5, and bk1 matches nothing because the comparison is case-sensitive. The
    // quoted text would empty the table if it were pasted into the SQL. The root id means all
    // materials, so B5 goes too although it isn't filed under the root.
    for (const Case &c : {Case{"BK1", "B3,B4,B5"}, Case{"", "B1,B2,B3,B4"}, Case{"bk1", "B1,B2,B3,B4,B5"},
                          Case{"x'OR'1'='1", "B1,B2,B3,B4,B5"}, Case{"0000000000", ""}}) {
        // The previous case has removed some rows, so the table is emptied and filled again to
        // give every case the same five.
        sql(QStringLiteral("DELETE FROM T_BUZAI"));
        seedMaterials();
        ASSERT_TRUE(dm.BUZAI_ALL_DELETE(QString::fromUtf8(c.arg))) << c.arg;
        EXPECT_EQ(materials(), QString::fromLatin1(c.left)) << c.arg;
    }
}

TEST_F(RoutinesMastersTest, SingleDeletesRemoveOnlyTheNamedRow)
{
    struct Case {
        const char *table, *key, *code;
        std::function<bool(const QString &)> run;
    };
    // The table, key and code names must belong to the routine in the same entry, since they build
    // the inserts and the check around it.
    const Case cases[] = {
        {"T_CUSTMOR", "CUST_ID", "CUST_CD", [&](const QString &id) { return dm.CUST_DELETE(id); }},
        {"T_HATTYUSAKI", "HATTYUSAKI_ID", "HATTYUSAKI_CD", [&](const QString &id) { return dm.HATTYUSAKI_DELETE(id); }},
        {"T_SYAIN", "SYAIN_ID", "SYAIN_CD", [&](const QString &id) { return dm.SYAIN_DELETE(id); }},
        {"T_FORMAT", "FORMAT_ID", "FORMAT_CD", [&](const QString &id) { return dm.FORMAT_DELETE(id); }},
        {"T_BUZAI", "BUZAI_ID", "BUZAI_CD", [&](const QString &id) { return dm.BUZAI_DELETE(id); }},
    };
    for (const Case &c : cases) {
        const QString table = QString::fromLatin1(c.table), key = QString::fromLatin1(c.key);
        for (const char *id : {"X1", "X2"})
            sql(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES ('%4', '%4')")
                    .arg(table, key, QString::fromLatin1(c.code), QLatin1String(id)));
        // The filter on X1 and X2 keeps out rows that were there already, such as the five seeded
        // materials in T_BUZAI.
        const QString select = QStringLiteral("SELECT %1 FROM %2 WHERE %1 IN ('X1', 'X2') ORDER BY %1").arg(key, table);
        // An id that matches no row still counts as success, so only the row check below shows
        // that the quote stayed data.
        ASSERT_TRUE(c.run(QStringLiteral("x'OR'1'='1"))) << c.table;
        EXPECT_EQ(ids(select), QStringLiteral("X1,X2")) << c.table;
        ASSERT_TRUE(c.run(QStringLiteral("X1"))) << c.table;
        EXPECT_EQ(ids(select), QStringLiteral("X2")) << c.table;
        EXPECT_TRUE(c.run(QStringLiteral("X1"))) << c.table;  // nothing left to delete still succeeds
    }
    // T_BUZAI lost only X1: its seeded rows and X2 are still there.
    EXPECT_EQ(materials(), QStringLiteral("B1,B2,B3,B4,B5,X2"));
}

TEST_F(RoutinesMastersTest, DeletedEmployeeStaysNamedInDocuments)
{
    sql(QStringLiteral("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD) VALUES ('E1', 'E1')"));
    sql(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, SYAIN_ID) VALUES ('M1', 'E1')"));
    ASSERT_TRUE(dm.SYAIN_DELETE(QStringLiteral("E1")));
    EXPECT_EQ(ids(QStringLiteral("SELECT SYAIN_ID FROM T_SYAIN WHERE SYAIN_ID = 'E1'")), QString());
    // The estimate still holds E1 after the employee row is gone, so the delete must neither
    // cascade to documents nor clear their reference.
    EXPECT_EQ(ids(QStringLiteral("SELECT SYAIN_ID FROM T_MITSUMORI WHERE M_ID = 'M1'")), QStringLiteral("E1"));
}

TEST_F(RoutinesMastersTest, CategoryDeleteTakesItsOwnMaterialsOnly)
{
    ASSERT_TRUE(dm.B_KUBUN_DELETE(QStringLiteral("BK1")));
    // BK2 survives although its parent BK1 is gone; this routine doesn't descend into child
    // categories, which is why B3 stays as well.
    EXPECT_EQ(ids(QStringLiteral("SELECT B_KUBUN_ID FROM T_B_KUBUN ORDER BY B_KUBUN_ID")),
              QStringLiteral("0000000000,BK2"));
    EXPECT_EQ(materials(), QStringLiteral("B3,B4,B5"));
}

TEST_F(RoutinesMastersTest, CategoryDeleteFailingOnTheCategoryKeepsItsMaterials)
{
    // The trigger sits on the category table, so deletes of materials still work. If they ran
    // first, only a rollback can bring B1 and B2 back.
    injectFailure(QStringLiteral("T_B_KUBUN"));
    EXPECT_FALSE(dm.B_KUBUN_DELETE(QStringLiteral("BK1")));
    EXPECT_FALSE(dm.SQLC_DB.inTransaction());
    EXPECT_EQ(materials(), QStringLiteral("B1,B2,B3,B4,B5"));
    // The three are the root, BK1 and BK2.
    EXPECT_EQ(ids(QStringLiteral("SELECT COUNT(*) FROM T_B_KUBUN")), QStringLiteral("3"));
}

TEST_F(RoutinesMastersTest, MovesInTheMaterialsTreeChangeOnlyTheNamedRow)
{
    // B2 starts in the same category as B1, so its unchanged BK1 shows that the update went by
    // material id and not by category.
    ASSERT_TRUE(dm.BUZAI_B_KUBUN_UPDATE(QStringLiteral("B1"), QStringLiteral("BK2")));
    EXPECT_EQ(ids(QStringLiteral("SELECT B_KUBUN_ID FROM T_BUZAI WHERE BUZAI_ID IN ('B1', 'B2') ORDER BY BUZAI_ID")),
              QStringLiteral("BK2,BK1"));

    // The caller passes the new level itself: BK2 goes from level 2 under BK1 to level 1 under the
    // root.
    ASSERT_TRUE(dm.B_KUBUN_P_B_LINK_UPDATE(QStringLiteral("BK2"), QStringLiteral("0000000000"), 1));
    // COALESCE is needed for the root, whose null parent would otherwise turn the whole
    // concatenated value into NULL.
    EXPECT_EQ(ids(QStringLiteral("SELECT B_KUBUN_ID || ':' || COALESCE(P_B_LINK_ID, '-') || ':' || NODE_LEVEL "
                                 "FROM T_B_KUBUN ORDER BY B_KUBUN_ID")),
              QStringLiteral("0000000000:-:0,BK1:0000000000:1,BK2:0000000000:1"));
}

TEST_F(RoutinesMastersTest, EveryRoutineRefusesWhileATransactionIsOpen)
{
    // C1, H1, E1 and F1 are not seeded here. Deleting a missing id normally returns true, so a
    // false below comes from the open transaction and not from the absent row.
    const std::function<bool()> routines[] = {
        [&] { return dm.BUZAI_DELETE(QStringLiteral("B1")); },
        [&] { return dm.BUZAI_ALL_DELETE(QStringLiteral("0000000000")); },
        [&] { return dm.BUZAI_B_KUBUN_UPDATE(QStringLiteral("B1"), QStringLiteral("BK2")); },
        [&] { return dm.B_KUBUN_DELETE(QStringLiteral("BK1")); },
        [&] { return dm.B_KUBUN_P_B_LINK_UPDATE(QStringLiteral("BK2"), QStringLiteral("0000000000"), 1); },
        [&] { return dm.CUST_DELETE(QStringLiteral("C1")); },
        [&] { return dm.HATTYUSAKI_DELETE(QStringLiteral("H1")); },
        [&] { return dm.SYAIN_DELETE(QStringLiteral("E1")); },
        [&] { return dm.FORMAT_DELETE(QStringLiteral("F1")); },
    };
    dm.SQLC_DB.startTransaction(9);
    // Packs both tables into one string; RDB$DATABASE is used because it holds exactly one row.
    const QString tree = QStringLiteral(
        "SELECT (SELECT LIST(BUZAI_ID || B_KUBUN_ID) FROM T_BUZAI) || '/' || "
        "(SELECT LIST(B_KUBUN_ID || COALESCE(P_B_LINK_ID, '-') || NODE_LEVEL) FROM T_B_KUBUN) FROM RDB$DATABASE");
    const QString before = ids(tree);
    int i = 0;
    for (const auto &run : routines) {
        EXPECT_FALSE(run()) << "routine " << i;
        // The number must still be 9: a routine may neither end the caller's transaction nor
        // replace it with its own.
        EXPECT_EQ(dm.SQLC_DB.transactionNumber(), 9) << "routine " << i;
        ++i;
    }
    EXPECT_EQ(ids(tree), before);
    dm.SQLC_DB.rollback();
}

}  // namespace
