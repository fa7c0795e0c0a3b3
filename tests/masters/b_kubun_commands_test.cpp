// The category commands of the material-category tree: copy and paste of a
// category with its subtree and materials (one transaction, refusals, a
// failure that leaves nothing), moving up and down among siblings, delete
// with contents, re-parenting by a drop, the search dialog, and the menus of
// the materials window.

#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "masters/b_kubun_commands.h"
#include "masters/b_kubun_tree.h"
#include "masters/buzai.h"
#include "platform/tree/tree_view.h"
#include "tests/masters/masters_fixture.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>

#include <memory>

using namespace masters;

namespace {

// Runs the category commands against a live tree and database. SetUp stores five categories and
// four materials; each test focuses a node, triggers an action, then reads back the stored rows,
// the tree and the message texts gathered in shown. Checks compare rows as well as nodes, because
// a command has to leave both in agreement. Ids starting with 9 mark the seeded rows, so a row
// that a command creates can be told apart by its id.
class BKubunCommandsTest : public MastersFixture {
protected:
    // The order matters: the rows go in first, then the lookup is reopened so that it holds them,
    // and only then is the tree built. The commands object exists before Build, and the window is
    // exposed before a test uses focus or keys.
    void SetUp() override
    {
        MastersFixture::SetUp();
        exec(QStringLiteral("DELETE FROM T_BUZAI"));
        // The root row stays, since the top categories name its link id 0000000000 as their
        // parent.
        exec(QStringLiteral("DELETE FROM T_B_KUBUN WHERE B_KUBUN_ID <> '0000000000'"));
        // 屋根 > 瓦 > 和瓦, then the top siblings 外壁 and 床.
        category("9000000001", "9100000001", "0000000000", 1, "屋根");
        category("9000000002", "9100000002", "9100000001", 2, "瓦");
        category("9000000003", "9100000003", "9100000002", 3, "和瓦");
        category("9000000004", "9100000004", "0000000000", 1, "外壁");
        category("9000000005", "9100000005", "0000000000", 1, "床");
        material("9500000001", "9000000001", "棟板金", "M-1", "123.456789", "");
        material("9500000002", "9000000002", "桟瓦", "M-2", "NULL", "J形");
        material("9500000003", "9000000003", "和瓦", "M-3", "80", "");
        material("9500000004", "9000000004", "サイディング", "W-1", "10", "");
        DM_db_lookup->CDS_T_B_KUBUN->Close();
        DM_db_lookup->CDS_T_B_KUBUN->Open(dm.SQLC_DB);
        // The tree and the commands are created with this widget as their parent argument, and
        // nothing here deletes them by hand.
        host = std::make_unique<QWidget>();
        tree = new BKubunTree(host.get());
        commands = new BKubunCommands(*tree, host.get());
        tree->Build(kRootBKubunId);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }
    // Undoes SetUp in reverse: the widgets go first, the base fixture they were built on last.
    void TearDown() override
    {
        host.reset();
        MastersFixture::TearDown();
    }
    // The category's own id is also stored as its code, so siblings start out ordered by id and a
    // swapped code is easy to spot. A parent is named by its link id (91...), not by its category
    // id (90...). The level is not derived from the parent, so the caller must pass a matching
    // one.
    void category(const char *id, const char *link, const char *parent, int level, const char *name)
    {
        exec(QStringLiteral("INSERT INTO T_B_KUBUN (B_KUBUN_ID, B_LINK_ID, P_B_LINK_ID, NODE_LEVEL, B_KUBUN_CD, "
                            "B_KUBUN_NAME) VALUES ('%1', '%2', '%3', %4, '%1', '%5')")
                 .arg(QLatin1String(id), QLatin1String(link), QLatin1String(parent))
                 .arg(level)
                 .arg(QString::fromUtf8(name)));
    }
    // The price goes into the SQL without quotes, so "NULL" stores a real null and "80" a number.
    // The unit is stored as an empty string, which lets the copy test tell an empty unit from a
    // null one.
    void material(const char *id, const char *kubun, const char *name, const char *code, const char *price,
                  const char *shiyo)
    {
        exec(QStringLiteral("INSERT INTO T_BUZAI (BUZAI_ID, B_KUBUN_ID, BUZAI_CD, KOMOKU_NAME, SHIYO, M_TANKA, "
                            "TANI) VALUES ('%1', '%2', '%3', '%4', '%5', %6, '')")
                 .arg(QLatin1String(id), QLatin1String(kubun), QLatin1String(code), QString::fromUtf8(name),
                      QString::fromUtf8(shiyo), QLatin1String(price)));
    }
    // Gives the first column of the first row. A query without rows and a null value both come
    // back as "<null>", so a LIST over nothing compares as that text and not as an empty string.
    QString text(const QString &sql)
    {
        fb::Statement s(dm.SQLC_DB, sql);
        s.open();
        return s.fetch() && !s.isNull(0) ? s.asString(0) : QStringLiteral("<null>");
    }
    // FlushChange delivers the focus change at once, so the enabled state of the actions can be
    // checked on the next line. A failed ASSERT here leaves only this helper; the calling test
    // runs on.
    void focus(const char *id)
    {
        ASSERT_TRUE(tree->VST->FocusKey(QLatin1String(id)));
        tree->VST->FlushChange();
    }
    tree::NodeId node(const char *id) const { return tree->Nodes.Find(QLatin1String(id)); }
    // The names of the children of `id` in tree order.
    QStringList children(const char *id) const
    {
        QStringList r;
        const tree::NodeId n = node(id);
        for (tree::NodeId c = tree->Nodes.FirstChild(n); c != tree::NoNode; c = tree->Nodes.NextSibling(c))
            r << tree->Nodes.Data(c).R_B_KUBUN_NAME;
        return r;
    }
    // Every category but the root as "name/level/parent's name", sorted.
    QStringList categories()
    {
        QStringList r =
            text(
                QStringLiteral("SELECT LIST(K.B_KUBUN_NAME || '/' || K.NODE_LEVEL || '/' || CASE WHEN P.NODE_LEVEL = 0 "
                               "THEN 'ROOT' ELSE COALESCE(P.B_KUBUN_NAME, '-') END, '|') FROM T_B_KUBUN K LEFT JOIN "
                               "T_B_KUBUN P ON P.B_LINK_ID = K.P_B_LINK_ID WHERE K.NODE_LEVEL > 0"))
                .split(u'|');
        r.sort();
        return r;
    }
    // The stored rows of both tables, to compare before and after.
    QString snapshot()
    {
        return categories().join(u'|') +
               text(QStringLiteral("SELECT LIST(B_KUBUN_ID || B_KUBUN_CD || B_LINK_ID || P_B_LINK_ID) FROM (SELECT * "
                                   "FROM T_B_KUBUN ORDER BY B_KUBUN_ID)")) +
               text(QStringLiteral("SELECT LIST(BUZAI_ID || B_KUBUN_ID) FROM (SELECT * FROM T_BUZAI ORDER BY 1)"));
    }

    std::unique_ptr<QWidget> host;
    BKubunTree *tree = nullptr;
    BKubunCommands *commands = nullptr;
};

// Pastes the same three categories twice from one copy. Levels follow the target: 屋根 (1) under 外壁
// (1) becomes 2, and 瓦 and 和瓦 become 3 and 4; under the root (0) they are 1, 2 and 3 again.
TEST_F(BKubunCommandsTest, APastedCopyTakesTheSubtreeAndItsMaterialsWithNewIdsUnderTheTarget)
{
    EXPECT_FALSE(commands->A_NODE_COPY_INSERT->isEnabled());
    focus("9000000001");
    commands->A_NODE_COPY->trigger();
    // Paste is enabled while the source itself still has the focus; an unsuitable target is
    // refused only when the command runs.
    EXPECT_TRUE(commands->A_NODE_COPY_INSERT->isEnabled());
    // Taken before the first paste and compared at the end with the rows whose ids start with 95,
    // to show that no source material was moved to another category.
    const QString sourceMaterials = text("SELECT LIST(BUZAI_ID || B_KUBUN_ID) FROM (SELECT * FROM T_BUZAI ORDER BY 1)");

    focus("9000000004");  // under 外壁 (level 1)
    commands->A_NODE_COPY_INSERT->trigger();
    ASSERT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
    focus("0000000000");  // and once more as a top category
    commands->A_NODE_COPY_INSERT->trigger();
    ASSERT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();

    // The source rows stay as they were; the copies have ids of their own.
    EXPECT_EQ(text("SELECT COUNT(*) FROM T_B_KUBUN WHERE B_KUBUN_ID LIKE '9%' OR B_KUBUN_ID = '0000000000'"),
              QStringLiteral("6"));
    // A copy takes its new id as its code too. Carrying over the source's code would give two
    // categories the same one, and swapping equal codes could not move either of them.
    EXPECT_EQ(text("SELECT COUNT(*) FROM T_B_KUBUN WHERE B_KUBUN_ID <> B_KUBUN_CD"), QStringLiteral("0"));
    // Six categories at the start, the root included, plus two copies of three make 12. A reused
    // link id would lower the count and attach children to two parents.
    EXPECT_EQ(text("SELECT COUNT(DISTINCT B_LINK_ID) FROM T_B_KUBUN"), QStringLiteral("12"));
    QStringList expected = {"屋根/1/ROOT", "瓦/2/屋根", "和瓦/3/瓦",   "外壁/1/ROOT", "床/1/ROOT", "屋根/2/外壁",
                            "瓦/3/屋根",   "和瓦/4/瓦", "屋根/1/ROOT", "瓦/2/屋根",   "和瓦/3/瓦"};
    expected.sort();
    EXPECT_EQ(categories(), expected);
    // Each material three times (codes repeated), the price to four decimals,
    // the empty unit as NULL, no new id equal to an old one.
    EXPECT_EQ(text("SELECT COUNT(*) FROM T_BUZAI"), QStringLiteral("10"));
    EXPECT_EQ(text("SELECT COUNT(DISTINCT BUZAI_ID) FROM T_BUZAI"), QStringLiteral("10"));
    // 123.456789 has to round up to 123.4568; cutting it off would give 123.4567. The smallest and
    // the largest value are both checked, so both copies must hold the same price.
    EXPECT_DOUBLE_EQ(real("SELECT MIN(M_TANKA) FROM T_BUZAI WHERE BUZAI_CD = 'M-1' AND BUZAI_ID NOT LIKE '95%'"),
                     123.4568);
    EXPECT_DOUBLE_EQ(real("SELECT MAX(M_TANKA) FROM T_BUZAI WHERE BUZAI_CD = 'M-1' AND BUZAI_ID NOT LIKE '95%'"),
                     123.4568);
    EXPECT_EQ(text("SELECT COUNT(*) FROM T_BUZAI WHERE BUZAI_CD = 'M-2' AND M_TANKA IS NULL AND SHIYO = 'J形'"),
              QStringLiteral("3"));
    // Three materials copied twice give six rows. The seeded rows keep their empty string and are
    // left out by id.
    EXPECT_EQ(text("SELECT COUNT(*) FROM T_BUZAI WHERE BUZAI_ID NOT LIKE '95%' AND TANI IS NULL"), QStringLiteral("6"));
    // 外壁 is a target and not part of the source, so its own material must not be multiplied.
    EXPECT_EQ(text("SELECT COUNT(*) FROM T_BUZAI WHERE BUZAI_CD = 'W-1'"), QStringLiteral("1"));
    EXPECT_EQ(text("SELECT LIST(BUZAI_ID || B_KUBUN_ID) FROM (SELECT * FROM T_BUZAI WHERE BUZAI_ID LIKE '95%' "
                   "ORDER BY 1)"),
              sourceMaterials);

    // The tree shows the last copy, focused.
    const tree::NodeId copy = tree->VST->Focused();
    ASSERT_NE(copy, tree::NoNode);
    EXPECT_EQ(tree->Nodes.Data(copy).R_B_KUBUN_NAME, QStringLiteral("屋根"));
    EXPECT_EQ(tree->Nodes.Data(copy).R_NODE_LEVEL, 1);
    EXPECT_FALSE(tree->Nodes.Data(copy).R_B_KUBUN_ID.startsWith(u'9'));
    // The second paste went under the root, so 外壁 still holds just the one copy.
    EXPECT_EQ(children("9000000004"), QStringList{QStringLiteral("屋根")});
}

// Covers both ends of the command: a source that must not be remembered, and targets inside the
// remembered source, where the copy would become part of what is being copied.
TEST_F(BKubunCommandsTest, TheRootIsNoCopySourceAndACopyNeverGoesIntoItsOwnSubtree)
{
    focus("0000000000");
    EXPECT_FALSE(commands->A_NODE_COPY->isEnabled());
    // Triggering a disabled action does nothing in Qt, so the handler is called directly to reach
    // its own check.
    commands->A_NODE_COPYExecute();  // as a key or a menu that was opened before the focus moved
    EXPECT_EQ(shown, QStringList{"<すべて> は選択できません。フォルダを選択してください。"});
    EXPECT_FALSE(commands->A_NODE_COPY_INSERT->isEnabled());
    // The refused copy leaves no remembered id behind, which is why paste stays disabled.
    EXPECT_TRUE(commands->COPY_B_KUBUN_ID.isEmpty());

    shown.clear();
    focus("9000000002");
    commands->A_NODE_COPY->trigger();
    // The source itself, then its child. Each attempt must give its own message, hence two in the
    // list below.
    for (const char *target : {"9000000002", "9000000003"}) {
        focus(target);
        commands->A_NODE_COPY_INSERT->trigger();
    }
    EXPECT_EQ(shown, QStringList(2, QStringLiteral("コピー元フォルダとその子フォルダには追加できません。")));
    EXPECT_EQ(text("SELECT COUNT(*) FROM T_B_KUBUN"), QStringLiteral("6"));
    EXPECT_EQ(text("SELECT COUNT(*) FROM T_BUZAI"), QStringLiteral("4"));
}

// By the time the trigger raises its exception, other rows of the copy may already be inserted.
// The unchanged snapshot shows that they are rolled back, and the closed transaction that later
// commands start afresh.
TEST_F(BKubunCommandsTest, AFailureInTheCopyLeavesNothingAndTheTreeAsStored)
{
    exec(QStringLiteral("CREATE EXCEPTION E_NO_COPY 'コピー禁止'"));
    // Rejects only new rows with this code; the seeded material with the same code is already
    // stored and stays.
    exec(QStringLiteral("CREATE TRIGGER T_BUZAI_NO_COPY FOR T_BUZAI BEFORE INSERT AS BEGIN "
                        "IF (NEW.BUZAI_CD = 'M-3') THEN EXCEPTION E_NO_COPY; END"));
    const QString before = snapshot();
    const int nodes = tree->Nodes.Count();
    focus("9000000001");
    commands->A_NODE_COPY->trigger();
    focus("9000000005");
    commands->A_NODE_COPY_INSERT->trigger();  // fails at the last material, in 和瓦
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("コピー禁止"))) << shown[0].toStdString();
    EXPECT_EQ(requests[0].icon, MessageBox::Icon::None);
    EXPECT_FALSE(dm.SQLC_DB.inTransaction());
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(tree->Nodes.Count(), nodes);
    EXPECT_EQ(tree->FocusedId(), QStringLiteral("9000000005"));
    EXPECT_TRUE(children("9000000005").isEmpty());

    // A source deleted meanwhile: a message, nothing written.
    shown.clear();
    // Only the row of 屋根 goes; 瓦 and 和瓦 stay, so five of the six categories are left. The copied
    // id is still remembered and 床 still has the focus, so the paste runs again without a new
    // copy.
    exec(QStringLiteral("DELETE FROM T_B_KUBUN WHERE B_KUBUN_ID = '9000000001'"));
    commands->A_NODE_COPY_INSERT->trigger();
    EXPECT_EQ(shown, QStringList{"フォルダが見つかりませんでした。"});
    EXPECT_EQ(text("SELECT COUNT(*) FROM T_B_KUBUN"), QStringLiteral("5"));
}

// Siblings are ordered by their code, so a move is an exchange of two codes while ids and links
// stay. Rebuilding the tree shows that the order comes from the stored rows and not just from
// moved nodes.
TEST_F(BKubunCommandsTest, UpAndDownSwapTheCodesOfTwoSiblingsAndTheOrderSurvivesARebuild)
{
    const QStringList start = {"屋根", "外壁", "床"};
    EXPECT_EQ(children("0000000000"), start);
    focus("9000000004");
    commands->A_UP->trigger();
    EXPECT_EQ(text("SELECT B_KUBUN_CD FROM T_B_KUBUN WHERE B_KUBUN_ID = '9000000004'"), QStringLiteral("9000000001"));
    EXPECT_EQ(text("SELECT B_KUBUN_CD FROM T_B_KUBUN WHERE B_KUBUN_ID = '9000000001'"), QStringLiteral("9000000004"));
    tree->Build(QStringLiteral("9000000004"));
    EXPECT_EQ(children("0000000000"), (QStringList{"外壁", "屋根", "床"}));
    EXPECT_EQ(tree->FocusedId(), QStringLiteral("9000000004"));

    // The first sibling up and the last one down change nothing.
    const QString codes = text("SELECT LIST(B_KUBUN_ID || '=' || B_KUBUN_CD) FROM T_B_KUBUN");
    // 外壁 is now first and 床 last, so neither has a neighbour to swap with. The commands stay
    // silent instead of giving a message.
    commands->A_UP->trigger();
    focus("9000000005");
    commands->A_DOWN->trigger();
    EXPECT_EQ(text("SELECT LIST(B_KUBUN_ID || '=' || B_KUBUN_CD) FROM T_B_KUBUN"), codes);
    EXPECT_TRUE(shown.isEmpty());

    // Down moves 屋根 after 床; the lookup follows.
    focus("9000000001");
    // 屋根 holds code 9000000004 since the first move and swaps it with 床's 9000000005, the value
    // the lookup must show below.
    commands->A_DOWN->trigger();
    EXPECT_EQ(children("0000000000"), (QStringList{"外壁", "床", "屋根"}));
    EXPECT_EQ(tree->FocusedId(), QStringLiteral("9000000001"));
    ds::ClientDataSet &look = *DM_db_lookup->CDS_T_B_KUBUN;
    ASSERT_TRUE(look.Locate(QStringLiteral("B_KUBUN_ID"), QStringLiteral("9000000001")));
    EXPECT_EQ(look.FieldByName(QStringLiteral("B_KUBUN_CD")).AsString(), QStringLiteral("9000000005"));

    // The root moves nowhere.
    focus("0000000000");
    EXPECT_FALSE(commands->A_UP->isEnabled());
    EXPECT_FALSE(commands->A_DOWN->isEnabled());

    // A category deleted on another workstation: nothing is written and the
    // tree shows what is stored.
    exec(QStringLiteral("DELETE FROM T_B_KUBUN WHERE B_KUBUN_ID = '9000000005'"));
    // The row is gone but the tree still has the node, so it can take the focus. Up must notice
    // the missing row before it writes; otherwise 外壁 would be given a code whose former owner no
    // longer exists.
    focus("9000000005");
    const QString left = text("SELECT LIST(B_KUBUN_ID || '=' || B_KUBUN_CD) FROM T_B_KUBUN");
    commands->A_UP->trigger();
    EXPECT_EQ(text("SELECT LIST(B_KUBUN_ID || '=' || B_KUBUN_CD) FROM T_B_KUBUN"), left);
    EXPECT_EQ(children("0000000000"), (QStringList{"外壁", "屋根"}));
    EXPECT_TRUE(shown.isEmpty());
}

// The import window is replaced by a callback. It receives the parent's link id and the level for
// the new rows: 瓦 is at level 2, so its children go in at 3. Its return value tells the command
// whether there is anything new to show.
TEST_F(BKubunCommandsTest, ImportedCategoriesGoUnderTheFocusedNodeAndTheTreeShowsThem)
{
    EXPECT_FALSE(commands->A_IMPORT_B_KUBUN->isEnabled());  // no import window registered
    std::vector<BKubunImport> calls;
    bool imports = false;
    // The callback holds references to the two locals above, so it must not stay registered after
    // this test ends.
    BKubunCommands::RegisterImport([&](QWidget *, const BKubunImport &r) {
        calls.push_back(r);
        if (imports)
            category("9000000009", "9100000009", r.INS_P_B_LINK_ID.toLatin1().constData(), r.INS_NODE_LEVEL, "輸入");
        return imports;
    });
    focus("9000000002");
    ASSERT_TRUE(commands->A_IMPORT_B_KUBUN->isEnabled());
    commands->A_IMPORT_B_KUBUN->trigger();  // cancelled: nothing to show
    EXPECT_EQ(node("9000000009"), tree::NoNode);
    imports = true;
    commands->A_IMPORT_B_KUBUN->trigger();
    // Unregistered before the ASSERT below, which leaves the test at once when it fails.
    BKubunCommands::RegisterImport({});
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].CALL, QStringLiteral("部材の分類"));
    EXPECT_EQ(calls[1].INS_P_B_LINK_ID, QStringLiteral("9100000002"));
    EXPECT_EQ(calls[1].INS_NODE_LEVEL, 3);
    EXPECT_EQ(children("9000000002"), (QStringList{"和瓦", "輸入"}));
    EXPECT_EQ(tree->FocusedId(), QStringLiteral("9000000002"));
}

TEST_F(BKubunCommandsTest, DeletingACategoryTakesItsSubcategoriesAndAllTheirMaterials)
{
    focus("0000000000");
    EXPECT_FALSE(commands->A_KUBUN_DELETE->isEnabled());
    focus("9000000001");
    EXPECT_TRUE(commands->A_KUBUN_DELETE->isEnabled());
    // The queued answer stands in for the user's click. After No every row must still be there.
    answers = {MessageBox::Result::No};
    commands->A_KUBUN_DELETE->trigger();
    EXPECT_EQ(shown, QStringList{"屋根 とその内訳を削除してよろしいですか？"});
    EXPECT_EQ(text("SELECT COUNT(*) FROM T_B_KUBUN"), QStringLiteral("6"));

    answers = {MessageBox::Result::Yes};
    commands->A_KUBUN_DELETE->trigger();
    // One question from each attempt and nothing more: a successful delete gives no message of its
    // own.
    EXPECT_EQ(shown.size(), 2);
    EXPECT_EQ(text("SELECT LIST(B_KUBUN_ID) FROM (SELECT B_KUBUN_ID FROM T_B_KUBUN ORDER BY 1)"),
              QStringLiteral("0000000000,9000000004,9000000005"));
    EXPECT_EQ(text("SELECT LIST(BUZAI_ID) FROM T_BUZAI"), QStringLiteral("9500000004"));
    // The deleted node had the focus, which passes to its parent, here the root.
    EXPECT_EQ(tree->FocusedId(), kRootBKubunId);
    EXPECT_EQ(tree->Nodes.Find(QStringLiteral("9000000003")), tree::NoNode);
}

// Refusals are checked twice, in CanDrop while dragging and in MoveCategory itself, so a direct
// call cannot get past the rule either.
TEST_F(BKubunCommandsTest, ACategoryDroppedOnAnotherMovesWithItsSubtreeButNeverIntoItself)
{
    tree::NodeTreeView *v = tree->VST;
    struct Refused {
        const char *dragged, *target;
    };
    // A category onto its own grandchild, a category onto itself, and the root onto another
    // category. The first two would cut the branch off from the root.
    for (const Refused r : {Refused{"9000000001", "9000000003"}, Refused{"9000000002", "9000000002"},
                            Refused{"0000000000", "9000000004"}}) {
        std::unique_ptr<QMimeData> mime(BKubunCommands::CategoryData(QLatin1String(r.dragged)));
        EXPECT_FALSE(v->CanDrop(mime.get(), node(r.target))) << r.dragged << " " << r.target;
        EXPECT_FALSE(commands->MoveCategory(QLatin1String(r.dragged), node(r.target)));
    }
    // After all the refusals, parents and levels are still the seeded ones.
    EXPECT_EQ(text("SELECT LIST(P_B_LINK_ID || '/' || NODE_LEVEL) FROM (SELECT * FROM T_B_KUBUN WHERE NODE_LEVEL > 0 "
                   "ORDER BY B_KUBUN_ID)"),
              QStringLiteral("0000000000/1,9100000001/2,9100000002/3,0000000000/1,0000000000/1"));

    // 瓦 (2) with 和瓦 (3) onto 外壁 (1): 2 and 3 below it; onto the root: 1 and 2.
    struct Move {
        const char *target;
        const char *result;
    };
    // The second move starts from the result of the first. Only 瓦 gets a new parent link; 和瓦 keeps
    // 9100000002 and just shifts by the same number of levels as 瓦: none under 外壁 (2 to 2), one up
    // under the root (2 to 1).
    for (const Move m :
         {Move{"9000000004", "9100000004/2,9100000002/3"}, Move{"0000000000", "0000000000/1,9100000002/2"}}) {
        std::unique_ptr<QMimeData> mime(BKubunCommands::CategoryData(QStringLiteral("9000000002")));
        ASSERT_TRUE(v->CanDrop(mime.get(), node(m.target)));
        v->Dropped(mime.get(), node(m.target));
        EXPECT_EQ(text("SELECT LIST(P_B_LINK_ID || '/' || NODE_LEVEL) FROM (SELECT * FROM T_B_KUBUN "
                       "WHERE B_KUBUN_ID IN ('9000000002', '9000000003') ORDER BY B_KUBUN_ID)"),
                  QLatin1String(m.result));
        EXPECT_EQ(tree->FocusedId(), QStringLiteral("9000000002"));
        EXPECT_EQ(tree->Nodes.Data(tree->Nodes.Parent(node("9000000002"))).R_B_KUBUN_ID, QLatin1String(m.target));
    }
    EXPECT_TRUE(shown.isEmpty());
}

// A name matches when it contains the text, so 瓦 finds 瓦 and then 和瓦. Running out of further
// matches and finding none at all give different messages, and in the first case the focus stays
// on the last match.
TEST_F(BKubunCommandsTest, TheSearchFindsNamesInCollapsedBranchesInTreeOrderToTheEnd)
{
    TF_serch_buzai &d = *commands->F_serch_buzai;
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_FALSE(d.B_SERCHClick());
    EXPECT_EQ(shown, QStringList{"検索文字列を入力して下さい。"});

    shown.clear();
    d.E_NAME->setText(QStringLiteral("瓦"));
    ASSERT_TRUE(d.B_SERCHClick());
    EXPECT_EQ(tree->FocusedId(), QStringLiteral("9000000002"));
    // The match lies below 屋根, which has to be opened for the focused node to be visible.
    EXPECT_TRUE(tree->VST->isExpanded(tree->VST->Model().IndexOf(node("9000000001"))));
    d.E_NAME->setFocus();
    QTest::keyClick(d.E_NAME, Qt::Key_Return);  // Enter searches on
    EXPECT_EQ(tree->FocusedId(), QStringLiteral("9000000003"));
    EXPECT_FALSE(d.B_NEXTClick());
    EXPECT_EQ(shown, QStringList{"最後まで検索しました。"});
    EXPECT_EQ(tree->FocusedId(), QStringLiteral("9000000003"));

    shown.clear();
    // Longer than the stored name 屋根, so it must not match: the name has to contain the search
    // text, not the other way round.
    d.E_NAME->setText(QStringLiteral("屋根材"));
    EXPECT_FALSE(d.B_SERCHClick());
    EXPECT_EQ(shown, QStringList{"ありません。"});
    d.close();
}

// The main menu and the context menu are compared as one line of captions with "|" for each
// separator. Only the start is compared, so further entries may follow the category commands, but
// none may come before or between them.
TEST_F(BKubunCommandsTest, TheMaterialsWindowListsTheCategoryCommandsInMenuOrder)
{
    TF_buzai w(nullptr);
    auto captions = [](QMenu *m) {
        QStringList r;
        for (QAction *a : m->actions())
            r << (a->isSeparator() ? QStringLiteral("|") : a->text());
        return r.join(u' ');
    };
    const QString expected =
        QStringLiteral("新規 編集 削除 | コピー コピーした分類を追加 | インポート | 上へ移動 下へ移動 | 検索");
    EXPECT_TRUE(captions(w.ExtraMenu).startsWith(expected)) << captions(w.ExtraMenu).toStdString();
    EXPECT_TRUE(captions(w.PM_VST).startsWith(expected)) << captions(w.PM_VST).toStdString();
}

}  // namespace
