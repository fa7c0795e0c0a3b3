// The line operations of the open estimate without a window: insert, first
// child, delete, moves, closing lines, copy, cut and paste. After each one
// the tree rebuilt from the rows is the tree the editor holds (rows never
// move, links and levels are right), and it is one undo step.
#include "editors/document/document_core.h"

#include "platform/dataset/dataset.h"
#include "tests/editors/document/open_document_fixture.h"

#include <QSet>

namespace {

class LineOperationsTest : public OpenDocumentFixture {
protected:
    // 基礎 (掘削 (機械), 型枠), 屋根 at the top.
    void SetUpLines() override
    {
        exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, TAX_HASU, KEI_HASU) VALUES ('%1', '1', "
                            "'切捨て', '切捨て')")
                 .arg(sid(1)));
        line(101, 0, 0, QStringLiteral("基礎"), 1000);
        line(102, 101, 1, QStringLiteral("掘削"), 400);
        line(103, 101, 1, QStringLiteral("型枠"), 600);
        line(104, 0, 0, QStringLiteral("屋根"), 50);
        line(105, 102, 2, QStringLiteral("機械"), 400);
    }
    TMitsumoriTree &t() { return d->VST(); }
    ds::ClientDataSet &lines() { return *dm.CDS_MITSUMORI_SUB; }
    PVirtualNode node(int id) { return t().Find(sid(id)); }
    void go(int id) { d->FocusLine(node(id)); }
    // The tree as "level:name" in tree order.
    static QStringList shape(const TMitsumoriTree &tree)
    {
        QStringList out;
        for (PVirtualNode n = tree.First(); n != tree::NoNode; n = tree.Next(n))
            out << QStringLiteral("%1:%2").arg(tree.Level(n)).arg(tree.Data(n).R_KOMOKU_NAME);
        return out;
    }
    QStringList shape() { return shape(t()); }
    // The tree rebuilt from the rows equals the editor's tree, node by node,
    // and each row's level and parent link are those of its node.
    void expectRowsMatchTree()
    {
        ds::ClientDataSet clone;
        clone.CloneCursor(lines(), true);
        TMitsumoriTree fresh;
        TDM_db_m::Mitsumori_TreeBuild(fresh, clone);
        QStringList a, b;
        for (PVirtualNode n = fresh.First(); n != tree::NoNode; n = fresh.Next(n))
            a << QStringLiteral("%1 %2 %3").arg(fresh.Level(n)).arg(fresh.Data(n).R_M_SUB_ID, fresh.Data(n).R_M_LINK_ID);
        for (PVirtualNode n = t().First(); n != tree::NoNode; n = t().Next(n))
            b << QStringLiteral("%1 %2 %3").arg(t().Level(n)).arg(t().Data(n).R_M_SUB_ID, t().Data(n).R_M_LINK_ID);
        EXPECT_EQ(a, b);
        QSet<QString> links;
        for (clone.First(); !clone.Eof(); clone.Next()) {
            const PVirtualNode n = t().Find(clone.FieldByName(QStringLiteral("M_SUB_ID")).AsString());
            ASSERT_NE(n, tree::NoNode);
            EXPECT_EQ(clone.FieldByName(QStringLiteral("NODE_LEVEL")).AsInteger(), t().Level(n));
            const QString link = clone.FieldByName(QStringLiteral("M_LINK_ID")).AsString();
            EXPECT_FALSE(links.contains(link)) << "link id twice: " << link.toStdString();
            links.insert(link);
            if (t().Level(n) > 0) {
                EXPECT_EQ(clone.FieldByName(QStringLiteral("P_M_LINK_ID")).AsString(),
                          t().Data(t().Parent(n)).R_M_LINK_ID);
            }
        }
    }
    // Line ids or link ids of every node.
    QSet<QString> ids(bool links)
    {
        QSet<QString> s;
        for (PVirtualNode n = t().First(); n != tree::NoNode; n = t().Next(n))
            s << (links ? t().Data(n).R_M_LINK_ID : t().Data(n).R_M_SUB_ID);
        return s;
    }
    QString focusedName() { return t().Data(t().FocusedNode).R_KOMOKU_NAME; }
    // Undoes one step and checks that the tree is back to `before`.
    void expectOneUndoStep(const QStringList &before)
    {
        answer = MessageBox::Result::Yes;
        ASSERT_TRUE(d->A_UNDO());
        EXPECT_EQ(shape(), before);
        expectRowsMatchTree();
        answer = MessageBox::Result::Ok;
        shown.clear();
    }

};

const QStringList kStart{"0:基礎", "1:掘削", "2:機械", "1:型枠", "0:屋根"};

TEST_F(LineOperationsTest, InsertPutsAnEmptyLineBeforeTheFocusedOneAndShiftsTheRest)
{
    EXPECT_EQ(shape(), kStart);
    // Before a line with children: they stay under it.
    go(101);
    ASSERT_TRUE(d->A_INSERT());
    EXPECT_EQ(shape(), (QStringList{"0:", "0:基礎", "1:掘削", "2:機械", "1:型枠", "0:屋根"}));
    EXPECT_EQ(focusedName(), QString());
    EXPECT_EQ(t().Data(t().FocusedNode).R_M_SUB_ID, sid(101));  // the row keeps its place
    EXPECT_EQ(lines().FieldByName(QStringLiteral("M_SUB_ID")).AsString(), sid(101));
    EXPECT_EQ(lines().RecordCount(), 3);
    expectRowsMatchTree();
    expectOneUndoStep(kStart);

    // On the last line of a deeper page: the former last line moves into a new row.
    go(103);
    ASSERT_TRUE(d->A_INSERT());
    EXPECT_EQ(shape(), (QStringList{"0:基礎", "1:掘削", "2:機械", "1:", "1:型枠", "0:屋根"}));
    EXPECT_EQ(t().Data(t().NextSibling(t().FocusedNode)).R_KOMOKU_NAME, QStringLiteral("型枠"));
    EXPECT_NE(t().Data(t().NextSibling(t().FocusedNode)).R_M_SUB_ID, sid(103));
    EXPECT_EQ(t().Data(t().NextSibling(t().FocusedNode)).R_M_LINK_ID, sid(1103));
    expectRowsMatchTree();
    EXPECT_EQ(d->Header().FieldByName(QStringLiteral("M_SUM_UCHIWAKE")).AsFloat(), 1050);
}

TEST_F(LineOperationsTest, FirstChildSetsTheParentAndClearsItsMarks)
{
    go(104);
    lines().Edit();
    lines().FieldByName(QStringLiteral("TAX_FLG")).SetAsString(QStringLiteral("※"));
    lines().Post();
    ASSERT_TRUE(d->FirstChildAllowed());
    TMitsumoriDocument::TenkiSettings s;
    s.tanka = false;
    s.tankaMarume = QStringLiteral("1");
    ASSERT_TRUE(d->CreateFirstChild(s));
    EXPECT_EQ(shown, QStringList{QStringLiteral("非課税区分をクリアします。\r\n下の階層で非課税を設定してください。")});
    EXPECT_EQ(shape(), (QStringList{"0:基礎", "1:掘削", "2:機械", "1:型枠", "0:屋根", "1:"}));
    EXPECT_EQ(t().Level(t().FocusedNode), 1);
    EXPECT_EQ(d->PageFilter(t().FocusedNode), QStringLiteral("P_M_LINK_ID = '%1'").arg(sid(1104)));
    const TMitsumoriTreeData &parent = t().Data(node(104));
    EXPECT_EQ(parent.R_TENKI_KUBUN, QStringLiteral("金額"));
    EXPECT_TRUE(parent.R_TAX_FLG.isEmpty());
    EXPECT_EQ(parent.R_TANKA_MARUME, 1);
    expectRowsMatchTree();
    // Not on a closing line nor on a line that has children.
    go(101);
    EXPECT_FALSE(d->FirstChildAllowed());
}

TEST_F(LineOperationsTest, DeleteTakesTheSubtreeAndClearsAParentLeftWithoutChildren)
{
    go(102);
    answer = MessageBox::Result::No;
    EXPECT_FALSE(d->A_DELETE({}, true));
    EXPECT_EQ(shown, QStringList{TMitsumoriDocument::DeleteQuestionText});
    EXPECT_EQ(shape(), kStart);

    // A parent and its own child selected: the child goes with it.
    ASSERT_TRUE(d->A_DELETE({node(105), node(101)}, false));
    EXPECT_EQ(shape(), (QStringList{"0:屋根"}));
    EXPECT_EQ(lines().RecordCount(), 1);
    expectRowsMatchTree();
    expectOneUndoStep(kStart);

    // The last child: the parent's prices, count and hidden mark are cleared.
    go(105);
    ASSERT_TRUE(d->A_DELETE({}, false));
    const TMitsumoriTreeData &p = t().Data(node(102));
    EXPECT_EQ(t().FocusedNode, node(102));
    EXPECT_TRUE(p.R_M_TANKA.isZero());
    EXPECT_TRUE(lines().FieldByName(QStringLiteral("M_TANKA")).IsNull());
    EXPECT_EQ(lines().FieldByName(QStringLiteral("CHILD_COUNT")).AsInteger(), 0);
    // Its amounts go too, so the document's sum is 型枠 and 屋根 alone.
    for (const char *f : {"M_KEI", "Y_TANKA", "Y_KEI"})
        EXPECT_TRUE(lines().FieldByName(QString::fromLatin1(f)).IsNull()) << f;
    EXPECT_EQ(d->Header().FieldByName(QStringLiteral("M_SUM_UCHIWAKE")).AsFloat(), 650);
    expectRowsMatchTree();
}

TEST_F(LineOperationsTest, DeletingTheOnlyTopLineKeepsAnEmptyLine)
{
    ASSERT_TRUE(d->A_DELETE({node(101), node(104)}, false));
    EXPECT_EQ(shape(), (QStringList{"0:"}));
    expectRowsMatchTree();
}

TEST_F(LineOperationsTest, ADeleteMeetingAMissingRowLeavesEverythingAsItWas)
{
    // 屋根 gets a child whose row then goes behind the editor's back; its
    // node stays. The delete takes 基礎's subtree first (tree order), then
    // meets the missing row under 屋根: what it already deleted comes back.
    line(106, 104, 1, QStringLiteral("瓦"), 50);
    d = std::make_unique<TMitsumoriDocument>(dm, lookup);
    d->OPEN_M_ID = sid(1);
    ASSERT_TRUE(d->Open()) << d->ErrorText.toStdString();
    shown.clear();
    {
        ds::ClientDataSet clone;
        clone.CloneCursor(lines(), true);
        ASSERT_TRUE(clone.Locate(QStringLiteral("M_SUB_ID"), sid(106)));
        clone.Delete();
    }
    go(104);
    const QStringList points = d->SL_SV_LIST();
    const int rows = [&] {
        ds::ClientDataSet c;
        c.CloneCursor(lines(), true);
        return c.RecordCount();
    }();
    ASSERT_FALSE(d->A_DELETE({node(104), node(101)}, false));
    EXPECT_EQ(shown, QStringList{TMitsumoriDocument::DeleteMissingText});
    ds::ClientDataSet c;
    c.CloneCursor(lines(), true);
    EXPECT_EQ(c.RecordCount(), rows);
    for (int id : {101, 102, 103, 104, 105})
        EXPECT_TRUE(c.Locate(QStringLiteral("M_SUB_ID"), sid(id))) << id;
    // The tree is rebuilt from the rows: the missing one is not in it.
    EXPECT_EQ(shape(), kStart);
    EXPECT_EQ(focusedName(), QStringLiteral("屋根"));
    EXPECT_EQ(d->SL_SV_LIST().size(), points.size());
}

TEST_F(LineOperationsTest, MovesExchangeContentsAndKeepSubtrees)
{
    go(103);
    ASSERT_TRUE(d->A_MOVE_UP());
    EXPECT_EQ(shape(), (QStringList{"0:基礎", "1:型枠", "1:掘削", "2:機械", "0:屋根"}));
    EXPECT_EQ(focusedName(), QStringLiteral("型枠"));
    EXPECT_EQ(t().Data(t().FocusedNode).R_M_SUB_ID, sid(102));  // the upper row
    EXPECT_EQ(lines().FieldByName(QStringLiteral("KOMOKU_NAME")).AsString(), QStringLiteral("型枠"));
    expectRowsMatchTree();
    EXPECT_FALSE(d->A_MOVE_UP());  // first of its page
    ASSERT_TRUE(d->A_MOVE_DOWN());
    EXPECT_EQ(shape(), kStart);
    expectRowsMatchTree();
    EXPECT_FALSE(d->A_MOVE_DOWN());  // last of its page

    // Nothing moves below a page total, and a total does not move.
    go(105);
    ASSERT_TRUE(d->A_GOKEI());
    go(105);
    EXPECT_FALSE(d->A_MOVE_DOWN());
    d->FocusLine(t().NextSibling(node(105)));
    EXPECT_FALSE(d->A_MOVE_UP());
}

TEST_F(LineOperationsTest, ClosingLinesGoRightAfterTheLineOrAtTheEndOfThePage)
{
    go(102);
    ASSERT_TRUE(d->A_SYOKEI());
    EXPECT_EQ(shape(), (QStringList{"0:基礎", "1:掘削", "2:機械", "1:[小　　　計]", "1:型枠", "0:屋根"}));
    EXPECT_EQ(focusedName(), TMitsumoriDocument::SyokeiName);
    EXPECT_EQ(t().Data(t().FocusedNode).R_KUBUN_FLG, QStringLiteral("小計"));
    EXPECT_EQ(t().Data(t().FocusedNode).R_M_SYOKEI, Money::fromInt(400));
    expectRowsMatchTree();
    expectOneUndoStep(kStart);

    go(104);
    ASSERT_TRUE(d->A_SYOKEI());
    EXPECT_EQ(shape().last(), QStringLiteral("0:[小　　　計]"));
    expectRowsMatchTree();

    ASSERT_FALSE(d->A_GOKEI());
    EXPECT_EQ(shown, QStringList{TMitsumoriDocument::GokeiTopLevelText});
    go(102);
    ASSERT_TRUE(d->A_GOKEI());
    EXPECT_FALSE(d->A_GOKEI());  // one total per page
    EXPECT_EQ(shape().mid(3, 2), (QStringList{"1:型枠", "1:[合　　　計]"}));
    expectRowsMatchTree();

    TMitsumoriDocument::KeihiValues v;
    v.kubun = QStringLiteral("経費(階層)");
    v.komokuName = QStringLiteral("諸経費");
    v.ritsu = 10;
    v.riekiRitsu = 50;
    v.marume = 10;
    go(103);
    ASSERT_TRUE(d->A_SYOKEIHI(v));
    EXPECT_EQ(focusedName(), QStringLiteral("諸経費"));
    TMitsumoriDocument::KeihiValues back;
    ASSERT_TRUE(d->ReadKeihi(back));
    EXPECT_EQ(back.kubun, v.kubun);
    EXPECT_EQ(back.marume, 10);
    expectRowsMatchTree();
}

TEST_F(LineOperationsTest, CopyInsertGivesFreshIdsAndTheSameShape)
{
    const QSet<QString> lineIds = ids(false);
    const QSet<QString> linkIds = ids(true);
    // A parent and its own child: the buffer holds the parent only.
    go(101);
    ASSERT_TRUE(d->A_REC_COPY({node(101), node(102)}));
    ASSERT_EQ(d->SL_COPY_LIST, QStringList{sid(1101)});
    go(104);
    ASSERT_TRUE(d->A_REC_COPY_INSERT());
    EXPECT_EQ(shape(), kStart.mid(0, 4) + kStart.mid(0, 4) + QStringList{"0:屋根"});
    // Four new lines (the empty line took the row of 屋根, which moved into
    // a new row with its link id); the buffer stays for another insertion.
    EXPECT_EQ((ids(false) - lineIds).size(), 4);
    EXPECT_EQ((ids(true) - linkIds).size(), 4);
    EXPECT_EQ(d->SL_COPY_LIST.size(), 1);
    expectRowsMatchTree();
    EXPECT_EQ(d->Header().FieldByName(QStringLiteral("M_SUM_UCHIWAKE")).AsFloat(), 2050);
    expectOneUndoStep(kStart);
}

TEST_F(LineOperationsTest, SeveralBufferedLinesGoInInTheirOrder)
{
    // Two lines of one page copied or cut together arrive in tree order.
    struct Case {
        bool cut;
        QStringList after;
    };
    const Case cases[] = {
        {false, kStart.mid(0, 4) + QStringList{"0:掘削", "1:機械", "0:型枠", "0:屋根"}},
        {true, QStringList{"0:基礎", "0:掘削", "1:機械", "0:型枠", "0:屋根"}},
    };
    for (const Case &c : cases) {
        const QList<PVirtualNode> both{node(102), node(103)};
        ASSERT_TRUE(c.cut ? d->A_REC_CUT(both) : d->A_REC_COPY(both)) << c.cut;
        go(104);
        ASSERT_TRUE(d->A_REC_COPY_INSERT()) << c.cut;
        EXPECT_EQ(shape(), c.after) << c.cut;
        expectRowsMatchTree();
        expectOneUndoStep(kStart);
    }
}

TEST_F(LineOperationsTest, CutAndInsertIsAMove)
{
    go(102);
    ASSERT_TRUE(d->A_REC_CUT({}));
    EXPECT_TRUE(d->CUT_FLG);
    go(104);
    ASSERT_TRUE(d->A_REC_COPY_INSERT());
    EXPECT_EQ(shape(), (QStringList{"0:基礎", "1:型枠", "0:掘削", "1:機械", "0:屋根"}));
    EXPECT_FALSE(d->CUT_FLG);
    EXPECT_TRUE(d->SL_COPY_LIST.isEmpty());
    expectRowsMatchTree();
    expectOneUndoStep(kStart);

    // On its own page before itself: the cut line moves down while the copy
    // goes in, is still found by its link id, and goes.
    go(104);
    ASSERT_TRUE(d->A_REC_CUT({}));
    go(101);
    ASSERT_TRUE(d->A_REC_COPY_INSERT());
    EXPECT_EQ(shape(), (QStringList{"0:屋根", "0:基礎", "1:掘削", "2:機械", "1:型枠"}));
    expectRowsMatchTree();
    expectOneUndoStep(kStart);

    // Cut and insert below a cut line: refused, nothing deleted, buffer kept.
    go(101);
    ASSERT_TRUE(d->A_REC_CUT({}));
    go(103);
    EXPECT_FALSE(d->A_REC_COPY_INSERT());
    EXPECT_EQ(shown, QStringList{TMitsumoriDocument::ParentPasteText});
    EXPECT_EQ(shape(), kStart);
    EXPECT_EQ(d->SL_COPY_LIST.size(), 1);
}

TEST_F(LineOperationsTest, PasteOverALineFollowsTheTargetsLevelAndRefusesItsParents)
{
    go(102);
    ASSERT_TRUE(d->A_REC_COPY({}));
    // A line with children, an ancestor of the target and itself are refused.
    go(101);
    EXPECT_FALSE(d->A_REC_PASTE());
    go(105);
    EXPECT_FALSE(d->A_REC_PASTE());
    EXPECT_EQ(shown, (QStringList{TMitsumoriDocument::ChildrenPasteText, TMitsumoriDocument::ParentPasteText}));
    EXPECT_EQ(shape(), kStart);

    // At the top and one level down: the children follow the target's level.
    for (int target : {104, 103}) {
        go(target);
        const QString row = t().Data(t().FocusedNode).R_M_SUB_ID;
        const QString link = t().Data(t().FocusedNode).R_M_LINK_ID;
        ASSERT_TRUE(d->A_REC_PASTE()) << target;
        const PVirtualNode n = node(target);
        EXPECT_EQ(t().Data(n).R_KOMOKU_NAME, QStringLiteral("掘削"));
        EXPECT_EQ(t().Data(n).R_M_SUB_ID, row);
        EXPECT_EQ(t().Data(n).R_M_LINK_ID, link);
        ASSERT_EQ(t().ChildCount(n), 1);
        EXPECT_EQ(t().Level(t().FirstChild(n)), t().Level(n) + 1);
        EXPECT_EQ(t().Data(t().FirstChild(n)).R_KOMOKU_NAME, QStringLiteral("機械"));
        expectRowsMatchTree();
    }
}

}  // namespace
