// The node store: structure, levels, pre-order walk, moves and the key index.
#include "platform/tree/node_store.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using tree::NodeId;
using tree::NoNode;

struct Rec {
    QString name;
};

// Gives each test a fresh five-node store in which every node's key equals its name, so lookups
// and walks can be checked against the same short texts.
class NodeStoreTest : public ::testing::Test {
protected:
    // a (a1 (a1x), a2), b
    void SetUp() override
    {
        // Both top-level nodes are added before any child, so creation order differs from
        // pre-order and a walk that merely followed slots would be noticed.
        a = t.AddChild(NoNode);
        b = t.AddChild(NoNode);
        a1 = t.AddChild(a);
        a2 = t.AddChild(a);
        a1x = t.AddChild(a1);
        for (auto [n, s] : {std::pair{a, "a"}, {b, "b"}, {a1, "a1"}, {a2, "a2"}, {a1x, "a1x"}}) {
            t.Data(n).name = QString::fromLatin1(s);
            t.SetKey(n, QString::fromLatin1(s));
        }
    }
    // Renders the whole store as "name:level" in pre-order, so one comparison catches a wrong link
    // as well as a stale level.
    QStringList walk() const
    {
        QStringList r;
        for (NodeId n = t.First(); n != NoNode; n = t.Next(n))
            r << QStringLiteral("%1:%2").arg(t.Data(n).name).arg(t.Level(n));
        return r;
    }

    tree::Tree<Rec> t;
    NodeId a{}, b{}, a1{}, a2{}, a1x{};
};

TEST_F(NodeStoreTest, PreOrderWalkWithLevelsAndCounts)
{
    EXPECT_EQ(walk(), QStringList({"a:0", "a1:1", "a1x:2", "a2:1", "b:0"}));
    EXPECT_EQ(t.ChildCount(a), 2);
    // NoNode stands for the invisible root, so this counts the top-level nodes a and b.
    EXPECT_EQ(t.ChildCount(NoNode), 2);
    EXPECT_EQ(t.Parent(a1x), a1);
    EXPECT_EQ(t.NextSibling(a1), a2);
    EXPECT_EQ(t.PrevSibling(a2), a1);
    EXPECT_EQ(t.NextSkippingChildren(a1), a2);
    // a2 has no next sibling, so the step climbs to its parent a and takes that node's sibling;
    // from b there is nowhere left to climb.
    EXPECT_EQ(t.NextSkippingChildren(a2), b);
    EXPECT_EQ(t.NextSkippingChildren(b), NoNode);
    EXPECT_EQ(t.Find(QStringLiteral("a1x")), a1x);
    EXPECT_EQ(t.Count(), 5);
}

TEST_F(NodeStoreTest, InsertAfterAndBeforeKeepTheParent)
{
    // The new sibling comes after the whole subtree of a1, so the walk below shows it behind a1x.
    const NodeId n = t.InsertAfter(a1);
    t.Data(n).name = QStringLiteral("n");
    const NodeId m = t.InsertBefore(a);
    t.Data(m).name = QStringLiteral("m");
    const NodeId r = t.InsertAfter(NoNode);  // no node: appended at the top level
    t.Data(r).name = QStringLiteral("r");
    EXPECT_EQ(walk(), QStringList({"m:0", "a:0", "a1:1", "a1x:2", "n:1", "a2:1", "b:0", "r:0"}));
    EXPECT_EQ(t.ChildCount(a), 3);
}

TEST_F(NodeStoreTest, MovesCarryTheSubtreeAndItsLevels)
{
    ASSERT_TRUE(t.MoveToLastChild(a1, b));
    EXPECT_EQ(walk(), QStringList({"a:0", "a2:1", "b:0", "a1:1", "a1x:2"}));
    EXPECT_EQ(t.ChildCount(a), 1);
    EXPECT_EQ(t.ChildCount(b), 1);

    ASSERT_TRUE(t.MoveAfter(a1, b));  // up to the top level
    EXPECT_EQ(walk(), QStringList({"a:0", "a2:1", "b:0", "a1:0", "a1x:1"}));
    // a1x changes parent but stays at level 1, since its old parent a1 had just moved up to level
    // 0.
    ASSERT_TRUE(t.MoveBefore(a1x, a2));  // down again
    EXPECT_EQ(walk(), QStringList({"a:0", "a1x:1", "a2:1", "b:0", "a1:0"}));
    EXPECT_EQ(t.ChildCount(a1), 0);

    // Into its own subtree: refused, nothing changed.
    EXPECT_FALSE(t.MoveToLastChild(a, a2));
    // a1x is a child of a by now, so placing a after it would make a its own child.
    EXPECT_FALSE(t.MoveAfter(a, a1x));
    EXPECT_EQ(walk(), QStringList({"a:0", "a1x:1", "a2:1", "b:0", "a1:0"}));
}

TEST_F(NodeStoreTest, RemoveTakesTheSubtreeOutOfIndexAndFocus)
{
    // The focus sits on a descendant, not on the removed node itself, so clearing it requires
    // looking at the whole subtree.
    t.FocusedNode = a1x;
    const std::vector<NodeId> gone = t.Remove(a1);
    EXPECT_EQ(gone.size(), 2u);
    EXPECT_EQ(walk(), QStringList({"a:0", "a2:1", "b:0"}));
    EXPECT_EQ(t.Find(QStringLiteral("a1")), NoNode);
    EXPECT_EQ(t.Find(QStringLiteral("a1x")), NoNode);
    EXPECT_EQ(t.FocusedNode, NoNode);
    // Checked before the next AddChild, which may hand the freed slot out again.
    EXPECT_FALSE(t.IsValid(a1));
    // A reused slot starts with an empty record and no key.
    const NodeId n = t.AddChild(b);
    EXPECT_TRUE(t.Data(n).name.isEmpty());
    EXPECT_TRUE(t.Key(n).isEmpty());
    EXPECT_EQ(t.Level(n), 1);
    // Five nodes, less the two removed, plus the new one.
    EXPECT_EQ(t.Count(), 4);
}

TEST_F(NodeStoreTest, KeysFollowTheirNode)
{
    t.SetKey(a, QStringLiteral("z"));
    EXPECT_EQ(t.Find(QStringLiteral("a")), NoNode);
    EXPECT_EQ(t.Find(QStringLiteral("z")), a);
    // An empty key takes the node out of the index; the node itself stays.
    t.SetKey(a, QString());
    EXPECT_EQ(t.Find(QStringLiteral("z")), NoNode);
    t.Clear();
    EXPECT_EQ(t.First(), NoNode);
    // b still had its key, so Clear must empty the index along with the nodes.
    EXPECT_EQ(t.Find(QStringLiteral("b")), NoNode);
}

}  // namespace
