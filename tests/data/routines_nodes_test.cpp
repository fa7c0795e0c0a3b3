// Whole-subtree routines of the linked node tables on a real database: code
// swaps, subtree deletes and subtree moves, each all or nothing.
#include "tests/data/dm_fixture.h"

#include <ostream>

namespace {

// Builds three trees of the same shape and runs the subtree routines of dm on them, with a
// NodeTable descriptor choosing the tree. Tests take a snapshot with state(), call a routine that
// should fail, and compare snapshots; successful calls are checked through row counts or
// levelAndParent(). failOn() makes the write of one chosen row fail, so that a routine breaks off
// partway. The parameterised suites reuse the same fixture, so each case starts from a fresh tree.
class NodeRoutinesTest : public ModulesFixture {
protected:
    // Estimate folders:  root ─ A ─ A1 ─ A1a
    //                         └ B ─ B1
    // with an estimate (and a line) in A, A1a and B; the same shape of
    // invoice folders with invoices, and of material categories with
    // materials.
    void SetUp() override
    {
        // The base set-up comes first, because the inserts below need its open database.
        ModulesFixture::SetUp();
        struct Row { const char *id, *parent; int level; };
        // Levels are stored, not computed, so each must be its parent's level plus one; the root
        // is level 0.
        const Row rows[] = {{"A", "0000000000", 1}, {"A1", "A", 2}, {"A1a", "A1", 3}, {"B", "0000000000", 1},
                            {"B1", "B", 2}};
        for (const Row &r : rows) {
            // The letter completes table and column names, so M gives T_M_FOLDER and M_FOLDER_ID.
            // The first arg() call fills %1 to %3 together, and the second puts the level into the
            // remaining %4.
            for (const char *k : {"M", "S"})
                sql(QStringLiteral("INSERT INTO T_%1_FOLDER (%1_FOLDER_ID, %1_FOLDER_CD, LINK_ID, P_LINK_ID, NODE_LEVEL, "
                                   "%1_FOLDER_NAME) VALUES ('%2', 'C%2', '%2', '%3', %4, 'N%2')")
                        .arg(QLatin1String(k), QLatin1String(r.id), QLatin1String(r.parent))
                        .arg(r.level));
            sql(QStringLiteral("INSERT INTO T_B_KUBUN (B_KUBUN_ID, B_KUBUN_CD, B_LINK_ID, P_B_LINK_ID, NODE_LEVEL, "
                               "B_KUBUN_NAME) VALUES ('%1', 'C%1', '%1', '%2', %3, 'N%1')")
                    .arg(QLatin1String(r.id), QLatin1String(r.parent))
                    .arg(r.level));
        }
        // Each document id is a letter plus its folder, so A1a holds estimate MA1a with line LA1a,
        // invoice SA1a and material ZA1a. A1 and B1 stay empty.
        for (const char *f : {"A", "A1a", "B"}) {
            sql(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_FOLDER_ID) VALUES ('M%1', '%1')").arg(QLatin1String(f)));
            sql(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID) VALUES ('L%1', 'M%1')").arg(QLatin1String(f)));
            sql(QStringLiteral("INSERT INTO T_SEIKYU (S_ID, S_FOLDER_ID) VALUES ('S%1', '%1')").arg(QLatin1String(f)));
            sql(QStringLiteral("INSERT INTO T_BUZAI (BUZAI_ID, B_KUBUN_ID) VALUES ('Z%1', '%1')").arg(QLatin1String(f)));
        }
    }

    void sql(const QString &text) { dm.SQLC_DB.execute(text); }
    int count(const QString &table, const QString &where = {})
    {
        return scalar(dm.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM %1%2")
                                      .arg(table, where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where));
    }
    // Every row of a node table as "id:parent:level:code", and the counts of
    // the documents, so that "nothing changed" is one comparison.
    QStringList state(const TDM_db_m::NodeTable &t)
    {
        // COALESCE keeps the root visible, since its null parent would make the whole string NULL.
        // Sorting on the result gives a fixed order, so two snapshots can be compared directly.
        fb::Statement q(dm.SQLC_DB, QStringLiteral("SELECT %1 || ':' || COALESCE(%2, '') || ':' || %3 || ':' || %4 "
                                                   "FROM %5 ORDER BY 1")
                                        .arg(QLatin1String(t.idColumn), QLatin1String(t.parentColumn),
                                             QLatin1String(t.levelColumn), QLatin1String(t.codeColumn),
                                             QLatin1String(t.table)));
        q.open();
        QStringList out;
        while (q.fetch())
            out << q.asString(0);
        // Documents are only counted, so a snapshot notices one that is lost or added but not one
        // whose content or folder changes.
        for (const char *d : {"T_MITSUMORI", "T_MITSUMORI_SUB", "T_SEIKYU", "T_BUZAI", "T_NYUKIN"})
            out << QStringLiteral("%1=%2").arg(QLatin1String(d)).arg(count(QLatin1String(d)));
        return out;
    }
    // Gives text such as 2/B for a node at level 2 under B. A missing row yields <gone>, which
    // fails the comparison with a readable value.
    QString levelAndParent(const TDM_db_m::NodeTable &t, const char *id)
    {
        fb::Statement q(dm.SQLC_DB, QStringLiteral("SELECT %1 || '/' || %2 FROM %3 WHERE %4 = '%5'")
                                        .arg(QLatin1String(t.levelColumn), QLatin1String(t.parentColumn),
                                             QLatin1String(t.table), QLatin1String(t.idColumn), QLatin1String(id)));
        q.open();
        return q.fetch() ? q.asString(0) : QStringLiteral("<gone>");
    }
    // A trigger that raises an exception on one row of a table.
    void failOn(const char *table, const char *event, const char *idColumn, const char *id)
    {
        dm.SQLC_DB.executeImmediate(QStringLiteral("CREATE EXCEPTION E_INJECTED 'injected failure'"));
        dm.SQLC_DB.executeImmediate(QStringLiteral("CREATE TRIGGER TR_INJECTED FOR %1 BEFORE %2 AS BEGIN "
                                                   "IF (OLD.%3 = '%4') THEN EXCEPTION E_INJECTED; END")
                                        .arg(QLatin1String(table), QLatin1String(event), QLatin1String(idColumn),
                                             QLatin1String(id)));
    }
};

TEST_F(NodeRoutinesTest, CodeSwapExchangesBothCodesOrNothingWhenThePartnerIsGone)
{
    const auto &t = TDM_db_m::M_FOLDER_NODES;
    ASSERT_TRUE(dm.NODE_CODE_SWAP(t, QStringLiteral("A"), QStringLiteral("B")));
    // Both rows must match, hence 2: A now carries CB and B carries CA.
    EXPECT_EQ(scalar(dm.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM T_M_FOLDER WHERE "
                                                "(M_FOLDER_ID = 'A' AND M_FOLDER_CD = 'CB') OR "
                                                "(M_FOLDER_ID = 'B' AND M_FOLDER_CD = 'CA')")),
              2);

    // Removing B1 leaves the swap of A1 without a partner. The snapshot is taken after this
    // delete, so it already lacks B1.
    sql(QStringLiteral("DELETE FROM T_M_FOLDER WHERE M_FOLDER_ID = 'B1'"));
    const QStringList before = state(t);
    EXPECT_FALSE(dm.NODE_CODE_SWAP(t, QStringLiteral("A1"), QStringLiteral("B1")));
    EXPECT_TRUE(dm.NODE_GONE);
    EXPECT_EQ(state(t), before);

    // A failure on the second write undoes the first.
    failOn("T_M_FOLDER", "UPDATE", "M_FOLDER_ID", "B");
    EXPECT_FALSE(dm.NODE_CODE_SWAP(t, QStringLiteral("A"), QStringLiteral("B")));
    // NODE_GONE was true after the previous call and must be false now: it marks a missing node,
    // not any failure.
    EXPECT_FALSE(dm.NODE_GONE);
    EXPECT_EQ(state(t), before);
    EXPECT_FALSE(dm.SQLC_DB.inTransaction());
}

TEST_F(NodeRoutinesTest, SubtreeDeleteTakesEveryLevelWithItsDocuments)
{
    // A, A1 and A1a go, leaving 3 of 6 folders. MA and MA1a go with their lines, so only MB and LB
    // remain.
    ASSERT_TRUE(dm.NODE_SUBTREE_DELETE(TDM_db_m::M_FOLDER_NODES, QStringLiteral("A")));
    EXPECT_EQ(count(QStringLiteral("T_M_FOLDER")), 3);  // root, B, B1
    EXPECT_EQ(count(QStringLiteral("T_MITSUMORI")), 1);
    EXPECT_EQ(count(QStringLiteral("T_MITSUMORI_SUB")), 1);

    // The category tree uses the same ids but still has all its rows, since the delete above
    // worked on the estimate folders. Starting at A1 removes A1, A1a and ZA1a, while the parent A
    // keeps ZA.
    ASSERT_TRUE(dm.NODE_SUBTREE_DELETE(TDM_db_m::B_KUBUN_NODES, QStringLiteral("A1")));
    EXPECT_EQ(count(QStringLiteral("T_B_KUBUN")), 4);  // root, A, B, B1
    EXPECT_EQ(count(QStringLiteral("T_BUZAI")), 2);    // ZA and ZB

    // The root is never deleted.
    const QStringList before = state(TDM_db_m::M_FOLDER_NODES);
    EXPECT_FALSE(dm.NODE_SUBTREE_DELETE(TDM_db_m::M_FOLDER_NODES, QStringLiteral("0000000000")));
    EXPECT_EQ(state(TDM_db_m::M_FOLDER_NODES), before);
}

struct DeleteFailure {
    const char *name;
    const char *table, *idColumn, *id;  // the row whose delete fails
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DeleteFailure. Without it, a failing case would be printed as raw bytes.
void PrintTo(const DeleteFailure &c, std::ostream *os)
{
    *os << c.name;
}

// WithParamInterface is used because NodeRoutinesTest already brings in the Test base;
// TestWithParam would add a second one.
class SubtreeDeleteFailure : public NodeRoutinesTest, public ::testing::WithParamInterface<DeleteFailure> {};

TEST_P(SubtreeDeleteFailure, LeavesEveryRow)
{
    const DeleteFailure &c = GetParam();
    // The trigger must exist before the delete starts. It changes no rows, so the snapshot that
    // follows still shows the seeded tree.
    failOn(c.table, "DELETE", c.idColumn, c.id);
    const QStringList before = state(TDM_db_m::M_FOLDER_NODES);
    EXPECT_FALSE(dm.NODE_SUBTREE_DELETE(TDM_db_m::M_FOLDER_NODES, QStringLiteral("A")));
    EXPECT_EQ(state(TDM_db_m::M_FOLDER_NODES), before);
    EXPECT_FALSE(dm.SQLC_DB.inTransaction());
}

// Each named row lies within the subtree of A, so deleting A has to reach it and fire the trigger.
// A row under B would let the delete succeed.
INSTANTIATE_TEST_SUITE_P(Cases, SubtreeDeleteFailure,
                         ::testing::Values(DeleteFailure{"TopFolderLast", "T_M_FOLDER", "M_FOLDER_ID", "A"},
                                           DeleteFailure{"MiddleFolder", "T_M_FOLDER", "M_FOLDER_ID", "A1"},
                                           DeleteFailure{"EstimateOfTheTop", "T_MITSUMORI", "M_ID", "MA"}));

TEST_F(NodeRoutinesTest, InvoiceWithPaymentsInASubFolderRefusesTheWholeDeleteAndNamesThatFolder)
{
    // The payment hangs on an invoice two levels below the folder being deleted, so a check of A
    // alone would miss it.
    sql(QStringLiteral("INSERT INTO T_NYUKIN (NYUKIN_ID, S_ID) VALUES ('N1', 'SA1a')"));
    const QStringList before = state(TDM_db_m::S_FOLDER_NODES);
    EXPECT_FALSE(dm.NODE_SUBTREE_DELETE(TDM_db_m::S_FOLDER_NODES, QStringLiteral("A")));
    // NA1a is the name of the folder, N plus its id, so the message points to where the payment is
    // and not to A, which the caller asked to delete.
    EXPECT_EQ(dm.NODE_REFUSAL, QStringLiteral("NA1a フォルダに入金のある請求書があるため削除できません。"));
    EXPECT_EQ(state(TDM_db_m::S_FOLDER_NODES), before);
}

struct MoveCase {
    const char *name;
    const char *node, *target;
    const char *node_after, *child_after;  // "level/parent" of the node and of its first child
};

void PrintTo(const MoveCase &c, std::ostream *os)
{
    *os << c.name;
}

class SubtreeMove : public NodeRoutinesTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(SubtreeMove, ShiftsEveryDescendant)
{
    const MoveCase &c = GetParam();
    // Each table has its own copy of the tree, so the second move starts from the seeded shape and
    // not from the result of the first.
    for (const TDM_db_m::NodeTable *t : {&TDM_db_m::M_FOLDER_NODES, &TDM_db_m::B_KUBUN_NODES}) {
        ASSERT_TRUE(dm.NODE_SUBTREE_MOVE(*t, QLatin1String(c.node), QLatin1String(c.target))) << t->table;
        EXPECT_EQ(levelAndParent(*t, c.node), QLatin1String(c.node_after)) << t->table;
        // Only A and A1 are moved by the cases, and their first children are A1 and A1a.
        const QString child = QLatin1String(c.node) == QLatin1String("A") ? QStringLiteral("A1") : QStringLiteral("A1a");
        EXPECT_EQ(levelAndParent(*t, child.toLatin1().constData()), QLatin1String(c.child_after)) << t->table;
    }
}

// The node lands one level below its target, and its descendants shift by the same difference
// while keeping their parents. In OneLevelDeeper, A1 goes from 2 to 3 under B1, so A1a goes from 3
// to 4 and still has parent A1. In OntoTheRoot the shift is -1, giving 1 and 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, SubtreeMove,
    ::testing::Values(MoveCase{"LevelTwoOntoLevelOne", "A1", "B", "2/B", "3/A1"},
                      MoveCase{"OntoTheRoot", "A1", "0000000000", "1/0000000000", "2/A1"},
                      MoveCase{"OneLevelDeeper", "A1", "B1", "3/B1", "4/A1"},
                      MoveCase{"ThreeLevelsOneDeeper", "A", "B", "2/B", "3/A"}));

TEST_F(NodeRoutinesTest, SubtreeMoveRefusesItsOwnSubtreeAndTheRootAndFailsAsAWhole)
{
    const auto &t = TDM_db_m::M_FOLDER_NODES;
    const QStringList before = state(t);
    // Hanging A under itself or under its descendant A1a would form a loop cut off from the root.
    EXPECT_FALSE(dm.NODE_SUBTREE_MOVE(t, QStringLiteral("A"), QStringLiteral("A")));
    EXPECT_FALSE(dm.NODE_SUBTREE_MOVE(t, QStringLiteral("A"), QStringLiteral("A1a")));
    EXPECT_FALSE(dm.NODE_SUBTREE_MOVE(t, QStringLiteral("0000000000"), QStringLiteral("B")));
    // The target does not exist, and the NODE_GONE check below applies to this last refusal.
    EXPECT_FALSE(dm.NODE_SUBTREE_MOVE(t, QStringLiteral("A"), QStringLiteral("gone")));
    EXPECT_TRUE(dm.NODE_GONE);
    // The deepest descendant's write fails: the node and its child keep theirs.
    failOn("T_M_FOLDER", "UPDATE", "M_FOLDER_ID", "A1a");
    // A would go to level 2 and A1 to level 3 before A1a raises the exception, so any level
    // already written has to be rolled back.
    EXPECT_FALSE(dm.NODE_SUBTREE_MOVE(t, QStringLiteral("A"), QStringLiteral("B")));
    // The snapshot from the start of the test still applies, since none of the five calls may
    // change a row.
    EXPECT_EQ(state(t), before);
}

}  // namespace
