// Lines read from another estimate without a window: choosing the source by
// number, the lock rules, the source's tree with its check boxes and the
// branches read, and their insertion into the open estimate.
#include "editors/document/read_lines.h"

#include "data/modules/dm_db_lookup.h"
#include "editors/document/document_core.h"
#include "platform/dataset/dataset.h"
#include "tests/editors/document/open_document_fixture.h"

#include <QSet>

namespace {

using readlines::ReadTree;

// The tests take lines from estimate 2 into the open estimate 1. load() opens the source lines in
// the shared read dataset and builds a ReadTree over them; cell texts are looked up in that
// dataset through the node's data, so it must stay open as long as the tree is used. Check marks
// then decide the topmost branches, A_REC_COPY_FROM_LIST notes their link ids, and
// A_REC_COPY_INSERT_FROM_LIST inserts them before the focused line. Choosing a document by number
// and the lock settings are tested apart from the tree.
class ReadLinesTest : public OpenDocumentFixture {
protected:
    // The open estimate 1: 基礎, 屋根. Estimate 2 ("別", number 'A-2'):
    // 外構 (門扉 (扉, 金具), 塀), 印刷外 (M_PRINT_FLG), 雑 at the top.
    void SetUpLines() override
    {
        exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, TAX_HASU, KEI_HASU) VALUES ('%1', '1', "
                            "'切捨て', '切捨て')")
                 .arg(sid(1)));
        // The fixture's line() stores the last argument as both unit price and amount, with a
        // quantity of 1.
        line(101, 0, 0, QStringLiteral("基礎"), 1000);
        line(102, 0, 0, QStringLiteral("屋根"), 50);
        exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME) VALUES ('%1', 'A-2', '別')").arg(sid(2)));
        // The stored amounts agree with the tree: 300 + 20 = 320 for 門扉, and 320 + 500 = 820 for
        // 外構.
        other(201, 0, 0, "外構", 820, 2);
        other(202, 201, 1, "門扉", 320, 2);
        other(203, 202, 2, "扉", 300);
        other(204, 202, 2, "金具", 20);
        other(205, 201, 1, "塀", 500);
        other(206, 0, 0, "印刷外", 7, 0, true);
        other(207, 0, 0, "雑", 9);
        other(208, 299, 1, "親なし", 9);
    }
    // Estimate and cost get the same figures: %8 stands in four columns and one arg() call fills
    // them together. Each arg() call takes the lowest marker left, so the calls have to stay in
    // the order of the numbers. Link ids run from 1201, which a later test uses to recognise them.
    void other(int id, int parent, int level, const char *name, int kei, int children = 0, bool noPrint = false)
    {
        exec(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, "
                            "CHILD_COUNT, KOMOKU_NAME, M_SU, M_TANKA, M_KEI, Y_SU, Y_TANKA, Y_KEI, TANI, M_PRINT_FLG) "
                            "VALUES ('%1', '%2', '%3', '%4', %5, %6, '%7', 1, %8, %8, 1, %8, %8, '式', %9)")
                 .arg(sid(id), sid(2), sid(id + 1000), parent ? sid(parent + 1000) : TDM_db_m::NO_ID)
                 .arg(level)
                 .arg(children)
                 .arg(QString::fromUtf8(name))
                 .arg(kei)
                 .arg(noPrint ? QStringLiteral("'○'") : QStringLiteral("NULL")));
    }
    ds::ClientDataSet &source() { return *dm.CDS_MITSUMORI_READ; }
    // The lines are opened first because the tree is built from the dataset's records.
    void load(ReadTree &t)
    {
        readlines::OpenLines(dm, readlines::EstimateSource, sid(2));
        readlines::BuildTree(t, source(), readlines::EstimateSource);
    }
    static QString name(const ReadTree &t, tree::NodeId n, const ds::ClientDataSet &lines)
    {
        return readlines::CellText(readlines::EstimateSource.columns[0], lines, t.Data(n));
    }
    QStringList names(const ReadTree &t, const std::vector<tree::NodeId> &nodes)
    {
        QStringList out;
        for (tree::NodeId n : nodes)
            out << name(t, n, source());
        return out;
    }
    // Gives the first match in tree order, or NoNode. The names in estimate 2 are unique, so the
    // order does not matter here.
    tree::NodeId byName(const ReadTree &t, const char *text)
    {
        for (tree::NodeId n = t.First(); n != tree::NoNode; n = t.Next(n))
            if (name(t, n, source()) == QString::fromUtf8(text))
                return n;
        return tree::NoNode;
    }
    // The open estimate's tree as "level:name" in tree order.
    QStringList shape()
    {
        // Read from the document's tree, not from the dataset, so a test sees what the commands
        // left in the tree.
        QStringList out;
        for (PVirtualNode n = d->VST().First(); n != tree::NoNode; n = d->VST().Next(n))
            out << QStringLiteral("%1:%2").arg(d->VST().Level(n)).arg(d->VST().Data(n).R_KOMOKU_NAME);
        return out;
    }
};

TEST_F(ReadLinesTest, TreeLeavesOutUnprintedAndOrphanLinesAndShowsCells)
{
    ReadTree t;
    load(t);
    QStringList all;
    for (tree::NodeId n = t.First(); n != tree::NoNode; n = t.Next(n))
        all << QStringLiteral("%1:%2").arg(t.Level(n)).arg(name(t, n, source()));
    // 印刷外 is dropped for its print flag and 親なし for its unknown parent. The order is that of the
    // tree: 塀 follows the children of 門扉 although it is on the same level as 門扉.
    EXPECT_EQ(all, (QStringList{"0:外構", "1:門扉", "2:扉", "2:金具", "1:塀", "0:雑"}));
    EXPECT_EQ(t.FocusedNode, t.First());
    const tree::NodeId door = byName(t, "扉");
    const auto &cols = readlines::EstimateSource.columns;
    EXPECT_EQ(readlines::CellText(cols[2], source(), t.Data(door)), QStringLiteral("1"));
    EXPECT_EQ(readlines::CellText(cols[4], source(), t.Data(door)), QStringLiteral("式"));
    EXPECT_EQ(readlines::CellText(cols[10], source(), t.Data(door)), QStringLiteral("300"));
    // Zero numbers show empty.
    EXPECT_EQ(readlines::CellText(cols[5], source(), t.Data(door)), QString());
}

TEST_F(ReadLinesTest, TopmostCheckedBranchesFollowTheThreeStates)
{
    ReadTree t;
    load(t);
    const tree::NodeId outer = byName(t, "外構"), gate = byName(t, "門扉"), fence = byName(t, "塀");
    EXPECT_FALSE(t.AnyChecked());

    // A parent checked, then one child unchecked: the other children are
    // separate branches and the parents show the mixed state.
    t.SetChecked(outer, true);
    // The mark spreads down to the whole branch, yet the list names just its top: the descendants
    // are covered by it.
    EXPECT_EQ(names(t, t.TopmostChecked()), QStringList{"外構"});
    t.SetChecked(byName(t, "金具"), false);
    EXPECT_EQ(t.CheckState(gate), Qt::PartiallyChecked);
    EXPECT_EQ(t.CheckState(outer), Qt::PartiallyChecked);
    // 外構 and 門扉 are mixed and therefore not taken themselves; the search goes on below them and
    // finds 扉 and 塀.
    EXPECT_EQ(names(t, t.TopmostChecked()), (QStringList{"扉", "塀"}));

    // Checking the last child completes its parent again.
    t.SetChecked(byName(t, "金具"), true);
    // 金具 completes 門扉, and as 塀 is still checked that completes 外構 too: the state climbs more than
    // one level.
    EXPECT_EQ(t.CheckState(outer), Qt::Checked);
    EXPECT_EQ(names(t, t.TopmostChecked()), QStringList{"外構"});

    // Only a mixed parent left: nothing is checked.
    t.SetAllChecked(false);
    t.SetChecked(fence, true);
    t.SetChecked(fence, false);
    EXPECT_FALSE(t.AnyChecked());
    t.SetAllChecked(true);
    // 印刷外 is absent here as well, since it never got a node.
    EXPECT_EQ(names(t, t.TopmostChecked()), (QStringList{"外構", "雑"}));
}

// A number counts only if a single estimate has it. A locked estimate is still chosen and merely
// reported as locked; refusing it is left to the lock settings.
TEST_F(ReadLinesTest, ChoosingByNumberTakesExactlyOneDocument)
{
    exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, LOCK_FLG) VALUES ('%1', 'D', 'x', 'ロック')")
             .arg(sid(3)));
    exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME) VALUES ('%1', 'D', 'y')").arg(sid(4)));
    exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, LOCK_FLG) VALUES ('%1', 'L', '鍵', 'ロック')")
             .arg(sid(5)));
    const struct {
        const char *typed;
        const char *id;  // null: none chosen
        bool locked;
    } cases[] = {
        {"A-2", "0000000002", false},
        {"L", "0000000005", true},
        {"D", nullptr, false},             // two estimates have it
        {"Z", nullptr, false},             // none has it
        {"A-2' OR '1'='1", nullptr, false},  // a value, never SQL
        {"", nullptr, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const auto r = readlines::ChooseByNumber(dm.SQLC_DB, readlines::EstimateSource, QString::fromUtf8(c.typed));
        // A null id in the table means that no choice is expected, so the result must hold a value
        // exactly when the id is set.
        ASSERT_EQ(r.has_value(), c.id != nullptr);
        if (r) {
            EXPECT_EQ(r->id, QString::fromLatin1(c.id));
            EXPECT_EQ(r->locked, c.locked);
        }
    }
    // The result is used unchecked: the ASSERT in the loop has already ended the test if A-2 was
    // not found.
    EXPECT_EQ(readlines::ChooseByNumber(dm.SQLC_DB, readlines::EstimateSource, QStringLiteral("A-2"))->kojiName,
              QStringLiteral("別"));
}

// A refusal needs three things at once: the document is locked, USE_FLG is on, and the flag asked
// for is on. The first two cases swap the two flags, the third turns USE_FLG off, the fourth has
// an unlocked document.
TEST_F(ReadLinesTest, LockSettingsDecideWhatALockedDocumentRefuses)
{
    const struct {
        int use, load, read;
        bool locked;
        bool refusesLoad, refusesRead;
    } cases[] = {
        {1, 1, 0, true, true, false},  {1, 0, 1, true, false, true}, {0, 1, 1, true, false, false},
        {1, 1, 1, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.use << c.load << c.read << c.locked);
        exec(QStringLiteral("UPDATE T_LOCK SET USE_FLG = %1, LOAD_FLG = %2, UCHIWAKE_READ_FLG = %3")
                 .arg(c.use)
                 .arg(c.load)
                 .arg(c.read));
        // The lookup module keeps the settings in a dataset of its own; without the refresh the
        // checks would still see the flags of the previous case.
        lookup.CDS_T_LOCK->Refresh();
        EXPECT_EQ(readlines::LockRefuses(lookup, c.locked, "LOAD_FLG"), c.refusesLoad);
        EXPECT_EQ(readlines::LockRefuses(lookup, c.locked, "UCHIWAKE_READ_FLG"), c.refusesRead);
    }
}

TEST_F(ReadLinesTest, CheckedBranchesAreInsertedBeforeTheFocusedLineWithFreshIdsAsOneUndoStep)
{
    ReadTree t;
    load(t);
    // Unchecking 金具 breaks 外構 up, so the branches left are 扉 (203), 塀 (205) and 雑 (207), which
    // gives the link ids 1203, 1205 and 1207 below.
    t.SetChecked(byName(t, "外構"), true);
    t.SetChecked(byName(t, "金具"), false);
    t.SetChecked(byName(t, "雑"), true);
    const QStringList before = shape();
    d->FocusLine(d->VST().Find(sid(102)));  // 屋根

    ASSERT_TRUE(d->A_REC_COPY_FROM_LIST(t));
    EXPECT_EQ(d->SL_COPY_LIST, (QStringList{sid(1203), sid(1205), sid(1207)}));
    ASSERT_TRUE(d->A_REC_COPY_INSERT_FROM_LIST(t, source()));
    // 扉 and 塀 come from levels 2 and 1 of the source but land at level 0: the place of the focused
    // line decides, not the old depth.
    const QStringList first{"0:基礎", "0:扉", "0:塀", "0:雑", "0:屋根"};
    EXPECT_EQ(shape(), first);

    // A whole branch: 門扉 with its two children, under the focused line.
    t.SetAllChecked(false);
    t.SetChecked(byName(t, "門扉"), true);
    d->FocusLine(d->VST().Find(sid(101)));
    ASSERT_TRUE(d->A_REC_COPY_FROM_LIST(t));
    ASSERT_TRUE(d->A_REC_COPY_INSERT_FROM_LIST(t, source()));
    EXPECT_EQ(shape(), (QStringList{"0:門扉", "1:扉", "1:金具", "0:基礎", "0:扉", "0:塀", "0:雑", "0:屋根"}));

    // Fresh ids and links, parents and levels of the new places, the
    // estimate's own id, totals rolled up.
    TMitsumoriTree &v = d->VST();
    const PVirtualNode gate = v.First();
    QSet<QString> links;
    for (PVirtualNode n = v.First(); n != tree::NoNode; n = v.Next(n)) {
        EXPECT_FALSE(links.contains(v.Data(n).R_M_LINK_ID));
        links << v.Data(n).R_M_LINK_ID;
        // Source links are 1201 to 1208, and 1201 / 100 = 12 in whole numbers. The estimate's own
        // links 1101 and 1102 give 11, so they pass.
        EXPECT_NE(v.Data(n).R_M_LINK_ID.toInt() / 100, 12) << "a link id of the source";
    }
    // A clone without the filter, so each line can be located without moving the document's
    // current record.
    ds::ClientDataSet rows;
    rows.CloneCursor(*dm.CDS_MITSUMORI_SUB, true);
    for (PVirtualNode c = v.FirstChild(gate); c != tree::NoNode; c = v.NextSibling(c)) {
        ASSERT_TRUE(rows.Locate(QStringLiteral("M_SUB_ID"), v.Data(c).R_M_SUB_ID));
        // The children have to point to the new link of 門扉, not to 1202, which it had in the
        // source.
        EXPECT_EQ(rows.FieldByName(QStringLiteral("P_M_LINK_ID")).AsString(), v.Data(gate).R_M_LINK_ID);
        EXPECT_EQ(rows.FieldByName(QStringLiteral("NODE_LEVEL")).AsInteger(), 1);
        EXPECT_EQ(rows.FieldByName(QStringLiteral("M_ID")).AsString(), sid(1));
        EXPECT_EQ(rows.FieldByName(QStringLiteral("TANI")).AsString(), QStringLiteral("式"));
    }
    ASSERT_TRUE(rows.Locate(QStringLiteral("M_SUB_ID"), v.Data(gate).R_M_SUB_ID));
    EXPECT_EQ(rows.FieldByName(QStringLiteral("CHILD_COUNT")).AsInteger(), 2);
    // 300 + 20, on the estimate side and on the cost side.
    EXPECT_EQ(v.Data(gate).R_M_KEI, Money::fromInt(320));
    EXPECT_EQ(v.Data(gate).R_Y_KEI, Money::fromInt(320));
    // The estimate's total takes the read lines in.
    EXPECT_EQ(dm.CDS_MITSUMORI->FieldByName(QStringLiteral("M_KEI")).AsMoney(),
              Money::fromInt(1000 + 50 + 320 + 300 + 500 + 9));

    // Each read is one undo step.
    answer = MessageBox::Result::Yes;
    // Steps come off in reverse order: first the branch 門扉, then the three lines of the first
    // read.
    ASSERT_TRUE(d->A_UNDO());
    EXPECT_EQ(shape(), first);
    ASSERT_TRUE(d->A_UNDO());
    EXPECT_EQ(shape(), before);
}

TEST_F(ReadLinesTest, AReadRefusedHalfWayLeavesTheEstimateAndItsUndoStackAsBefore)
{
    // Reading the open estimate's own stored lines below one of them.
    line(103, 101, 1, QStringLiteral("下"), 10);
    // Closed by hand because make_unique builds the new document before the assignment destroys
    // the old one, so both exist for a moment.
    d->Close();
    d = std::make_unique<TMitsumoriDocument>(dm, lookup);
    d->OPEN_M_ID = sid(1);
    ASSERT_TRUE(d->Open());
    ReadTree t;
    // The source is the open estimate itself, so the link ids in the list are those of lines in
    // the open tree.
    readlines::OpenLines(dm, readlines::EstimateSource, sid(1));
    readlines::BuildTree(t, source(), readlines::EstimateSource);
    t.SetAllChecked(true);  // 基礎 (下), 屋根
    // 103 lies under 101, and 101 is among the checked branches: inserting here would place 基礎
    // inside itself.
    d->FocusLine(d->VST().Find(sid(103)));
    const QStringList before = shape();
    const QStringList points = d->SL_SV_LIST();
    const int changes = dm.CDS_MITSUMORI_SUB->ChangeCount();

    // Collecting the branches succeeds; the refusal comes from the insertion.
    ASSERT_TRUE(d->A_REC_COPY_FROM_LIST(t));
    EXPECT_FALSE(d->A_REC_COPY_INSERT_FROM_LIST(t, source()));
    EXPECT_TRUE(shown.contains(TMitsumoriDocument::ParentPasteText));
    EXPECT_EQ(shape(), before);
    EXPECT_EQ(d->SL_SV_LIST(), points);
    // The change log has the same length as before, so no half-inserted line and no trace of its
    // removal stays behind.
    EXPECT_EQ(dm.CDS_MITSUMORI_SUB->ChangeCount(), changes);
    EXPECT_EQ(d->VST().Data(d->VST().FocusedNode).R_M_SUB_ID, sid(103));
}

}  // namespace
