// The category/folder tree view: building from linked rows (orphans and
// their branches left out, siblings in load order), focus kept by key over a
// rebuild with the ancestors expanded, the delayed change report, and drops
// accepted only on a node's own row.
#include "platform/tree/link_build.h"
#include "platform/tree/tree_view.h"

#include <QDropEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using tree::NodeId;
using tree::NoNode;

struct Rec {
    QString name;
};
using RecTree = tree::Tree<Rec>;
using Row = tree::LinkRow<Rec>;

Row row(const char *id, const char *link, const char *parent, int level, const char *name)
{
    return Row{QString::fromLatin1(id), QString::fromLatin1(link), QString::fromLatin1(parent), level,
               Rec{QString::fromUtf8(name)}};
}

// root (A (A1 (A1a)), B); "X" names a missing parent, "Y" hangs under X.
std::vector<Row> rows()
{
    return {row("0", "L0", "", 0, "<すべて>"), row("1", "L1", "L0", 1, "A"), row("2", "L2", "L0", 1, "B"),
            row("9", "L9", "LX", 2, "X"),      row("3", "L3", "L1", 2, "A1"), row("8", "L8", "L9", 3, "Y"),
            row("4", "L4", "L3", 3, "A1a")};
}

QStringList preorder(const RecTree &t)
{
    QStringList out;
    for (NodeId n = t.First(); n != NoNode; n = t.Next(n))
        out << QString(t.Level(n), QLatin1Char('-')) + t.Data(n).name;
    return out;
}

class TreeViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        skipped = tree::BuildFromLinks(t, rows());
        view = std::make_unique<tree::NodeTreeView>(t, [this](NodeId n) { return t.Data(n).name; });
        view->resize(300, 300);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    RecTree t;
    int skipped = 0;
    std::unique_ptr<tree::NodeTreeView> view;
};

TEST_F(TreeViewTest, OrphansAndTheirBranchesAreLeftOut)
{
    EXPECT_EQ(skipped, 2);
    EXPECT_EQ(preorder(t), (QStringList{"<すべて>", "-A", "--A1", "---A1a", "-B"}));
    EXPECT_EQ(t.Find("9"), NoNode);
    EXPECT_EQ(t.Find("8"), NoNode);
}

TEST_F(TreeViewTest, FocusIsKeptByKeyOverARebuildWithAncestorsExpanded)
{
    view->Rebuilt("3");
    EXPECT_EQ(view->FocusedKey(), "3");
    const NodeId a = t.Find("1");
    EXPECT_TRUE(view->isExpanded(view->Model().IndexOf(a)));
    EXPECT_TRUE(view->isExpanded(view->Model().IndexOf(t.Find("0"))));
    EXPECT_FALSE(view->isExpanded(view->Model().IndexOf(t.Find("2"))) && t.HasChildren(t.Find("2")));

    // A rebuild with a new category before A1: the same key keeps the focus
    // though the node slots were all reassigned.
    auto more = rows();
    more.insert(more.begin() + 4, row("5", "L5", "L1", 2, "A0"));
    const QString key = view->FocusedKey();
    tree::BuildFromLinks(t, more);
    view->Rebuilt(key);
    EXPECT_EQ(view->FocusedKey(), "3");
    EXPECT_EQ(view->currentIndex().data().toString(), "A1");
    EXPECT_TRUE(view->selectionModel()->isSelected(view->currentIndex()));

    // A key that is gone falls back to the first node, which is expanded.
    tree::BuildFromLinks(t, rows());
    view->Rebuilt("5");
    EXPECT_EQ(view->FocusedKey(), "0");
    EXPECT_TRUE(view->isExpanded(view->currentIndex()));
    EXPECT_FALSE(view->isExpanded(view->Model().IndexOf(t.Find("1"))));
}

TEST_F(TreeViewTest, ChangesAreReportedOnceAfterTheDelay)
{
    view->SetChangeDelay(80);
    QSignalSpy spy(view.get(), &tree::NodeTreeView::FocusChanged);
    view->Rebuilt("0");
    view->FocusKey("1");
    view->FocusKey("3");
    view->FocusKey("2");
    EXPECT_EQ(spy.count(), 0);
    ASSERT_TRUE(spy.wait(1000));
    EXPECT_FALSE(view->ChangePending());  // nothing more to come
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<NodeId>(), t.Find("2"));
}

TEST_F(TreeViewTest, DropsAreTakenOnlyOnANode)
{
    QList<NodeId> dropped;
    view->Dropped = [&](const QMimeData *, NodeId n) { dropped << n; };
    view->Rebuilt("0");
    QMimeData mime;
    mime.setData("application/x-test", "1");

    auto drop = [&](QPoint pos) {
        // The application hands moves and drops to the widget that took the enter.
        QDragEnterEvent enter(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &enter);
        QDragMoveEvent move(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &move);
        QDropEvent dropEvent(QPointF(pos), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &dropEvent);
        return move.isAccepted() && dropEvent.isAccepted();
    };
    const QRect b = view->visualRect(view->Model().IndexOf(t.Find("2")));
    EXPECT_TRUE(drop(b.center()));
    EXPECT_FALSE(drop(QPoint(b.center().x(), b.top())));            // between A.. and B
    EXPECT_FALSE(drop(QPoint(b.center().x(), b.bottom() + 40)));    // empty space below
    EXPECT_EQ(dropped, (QList<NodeId>{t.Find("2")}));
}

}  // namespace
