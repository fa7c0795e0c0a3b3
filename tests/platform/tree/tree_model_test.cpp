// The item model over a node store: rows, parents and node round trips on a
// three-level tree, under Qt's model tester and a real tree view, a reset
// after the owner rebuilt the store, and a page of thousands of siblings.
#include "tests/support/model_tester.h"
#include "platform/tree/tree_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

using tree::NodeId;
using tree::NodeTreeModel;
using tree::NoNode;

struct Rec {
    QString name;
};
using RecTree = tree::Tree<Rec>;


NodeId add(RecTree &t, NodeId parent, const char *name)
{
    const NodeId n = t.AddChild(parent);
    t.Data(n).name = QString::fromLatin1(name);
    return n;
}

// a (a1 (a1x, a1y), a2), b, c (c1)
void build(RecTree &t)
{
    t.Clear();
    const NodeId a = add(t, NoNode, "a");
    add(t, NoNode, "b");
    const NodeId c = add(t, NoNode, "c");
    const NodeId a1 = add(t, a, "a1");
    add(t, a, "a2");
    add(t, a1, "a1x");
    add(t, a1, "a1y");
    add(t, c, "c1");
}

// Every node by walking the model from its root, as "parent/name@row".
QStringList walk(const QAbstractItemModel &m, const QModelIndex &parent = {})
{
    QStringList out;
    for (int r = 0; r < m.rowCount(parent); ++r) {
        const QModelIndex i = m.index(r, 0, parent);
        out << QStringLiteral("%1/%2@%3").arg(parent.data().toString(), i.data().toString()).arg(r);
        out << walk(m, i);
    }
    return out;
}

class TreeModelTest : public ::testing::Test {
protected:
    void SetUp() override { build(t); }
    NodeId find(const char *name) const
    {
        for (NodeId n = t.First(); n != NoNode; n = t.Next(n))
            if (t.Data(n).name == QLatin1String(name))
                return n;
        return NoNode;
    }
    RecTree t;
    NodeTreeModel model{t, [this](NodeId n) { return t.Data(n).name; }};
};

}  // namespace

TEST_F(TreeModelTest, RowsParentsAndNodesRoundTrip)
{
    TesterFailures failures;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);

    EXPECT_EQ(walk(model), (QStringList{"/a@0", "a/a1@0", "a1/a1x@0", "a1/a1y@1", "a/a2@1", "/b@1", "/c@2",
                                        "c/c1@0"}));
    EXPECT_EQ(model.columnCount(), 1);
    EXPECT_FALSE(model.index(0, 1).isValid());
    EXPECT_FALSE(model.index(3, 0).isValid());

    for (NodeId n = t.First(); n != NoNode; n = t.Next(n)) {
        SCOPED_TRACE(t.Data(n).name.toStdString());
        const QModelIndex i = model.IndexOf(n);
        ASSERT_TRUE(i.isValid());
        EXPECT_EQ(model.NodeOf(i), n);
        EXPECT_EQ(model.NodeOf(model.parent(i)), t.Parent(n));
        EXPECT_EQ(model.rowCount(i), t.ChildCount(n));
        EXPECT_EQ(model.hasChildren(i), t.HasChildren(n));
        EXPECT_EQ(model.index(i.row(), 0, model.parent(i)), i);
    }
    EXPECT_FALSE(model.IndexOf(NoNode).isValid());
    EXPECT_EQ(model.NodeOf(QModelIndex()), NoNode);

    // A text change reaches the views of that one node.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const NodeId a1y = find("a1y");
    t.Data(a1y).name = QStringLiteral("a1y'");
    model.NodeChanged(a1y);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex(), model.IndexOf(a1y));
    EXPECT_EQ(model.IndexOf(a1y).data().toString(), QStringLiteral("a1y'"));
    EXPECT_TRUE(failures.list().isEmpty()) << failures.list().join(QLatin1Char('\n')).toStdString();
}

TEST_F(TreeModelTest, AResetAfterARebuildShowsTheNewStructure)
{
    TesterFailures failures;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    QTreeView view;
    view.setModel(&model);
    view.expandAll();
    view.show();
    const QPersistentModelIndex oldA1x = model.IndexOf(find("a1x"));
    ASSERT_TRUE(oldA1x.isValid());

    // Rebuilt with other shapes; nodes are re-used under other parents.
    t.Clear();
    const NodeId x = add(t, NoNode, "x");
    const NodeId x1 = add(t, x, "x1");
    add(t, x1, "x1a");
    add(t, NoNode, "y");
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.Reset();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_FALSE(oldA1x.isValid());
    EXPECT_EQ(walk(model), (QStringList{"/x@0", "x/x1@0", "x1/x1a@0", "/y@1"}));
    view.expandAll();

    // A moved node shows its new place after the owner's reset.
    ASSERT_TRUE(t.MoveToLastChild(find("y"), x1));
    model.Reset();
    EXPECT_EQ(walk(model), (QStringList{"/x@0", "x/x1@0", "x1/x1a@0", "x1/y@1"}));
    EXPECT_EQ(model.IndexOf(find("y")).row(), 1);

    // An emptied store.
    t.Clear();
    model.Reset();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(failures.list().isEmpty()) << failures.list().join(QLatin1Char('\n')).toStdString();
}

TEST_F(TreeModelTest, ThousandsOfSiblingsKeepTheirRows)
{
    t.Clear();
    const NodeId page = add(t, NoNode, "page");
    std::vector<NodeId> lines;
    for (int i = 0; i < 5000; ++i)
        lines.push_back(add(t, page, "line"));
    model.Reset();
    const QModelIndex p = model.IndexOf(page);
    ASSERT_EQ(model.rowCount(p), 5000);
    // Looked up from the end backwards: each row comes from the one cached walk.
    for (int r = 4999; r >= 0; r -= 7) {
        EXPECT_EQ(model.IndexOf(lines[static_cast<size_t>(r)]).row(), r);
        EXPECT_EQ(model.NodeOf(model.index(r, 0, p)), lines[static_cast<size_t>(r)]);
    }
}

TEST_F(TreeModelTest, ANodeAddedAfterItsSiblingsWereReadGetsItsRow)
{
    // The top level is read, then a node is added before the owner resets.
    ASSERT_EQ(model.rowCount(), 3);
    const NodeId d = add(t, NoNode, "d");
    const QModelIndex i = model.IndexOf(d);
    ASSERT_TRUE(i.isValid());
    EXPECT_EQ(i.row(), 3);
    EXPECT_EQ(model.NodeOf(i), d);
    EXPECT_EQ(model.IndexOf(find("c")).row(), 2);
}

TEST_F(TreeModelTest, ColumnsTakeTheirCellsFromTheOwner)
{
    TesterFailures failures;
    model.SetColumns(
        3,
        [this](NodeId n, int column, int role) -> QVariant {
            if (role != Qt::DisplayRole)
                return {};
            return t.Data(n).name + u'#' + QString::number(column);
        },
        [](int section, int role) -> QVariant {
            return role == Qt::DisplayRole ? QVariant(QStringLiteral("H%1").arg(section)) : QVariant();
        });
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_FALSE(model.index(0, 3).isValid());
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), u"H2");
    const NodeId a1x = find("a1x");
    const QModelIndex cell = model.IndexOf(a1x).siblingAtColumn(2);
    ASSERT_TRUE(cell.isValid());
    EXPECT_EQ(cell.data().toString(), u"a1x#2");
    EXPECT_EQ(model.NodeOf(cell), a1x);
    EXPECT_EQ(model.parent(cell), model.IndexOf(find("a1")));  // column 0 of the parent
    EXPECT_EQ(model.rowCount(cell), 0);                        // children hang under column 0

    // A change of the node's record reaches every column of its row.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.NodeChanged(a1x);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][1].toModelIndex(), cell);
    EXPECT_TRUE(failures.list().isEmpty()) << failures.list().join(QLatin1Char('\n')).toStdString();
}
