// The folder tree of the document lists on a real database and a real
// window: building, the folder clause run as a query, deleting with the
// lock check, reordering, re-parenting and filing documents by a drop.
#include "lists/folders/folder_sub.h"
#include "lists/folders/folder_tree.h"
#include "platform/os/registry.h"
#include "platform/tree/tree_view.h"
#include "tests/masters/masters_fixture.h"

#include <QListWidget>
#include <QMimeData>
#include <QTest>

#include <algorithm>
#include <ostream>

namespace {

using lists::TFolderTree;

class FolderTreeTest : public MastersFixture {
protected:
    // Estimate folders (code in brackets):
    //   root ─ B [C1] ─ B1 [C1]
    //        └ A [C2] ─ A1 [C1] ─ A1a [C1]
    //   and X, whose parent is missing, with its child X1.
    // One estimate in each of A, A1, A1a, B and one without a folder.
    void SetUp() override
    {
        MastersFixture::SetUp();
        struct Row { const char *id, *code, *parent; int level; };
        for (const Row &r : {Row{"A", "C2", "0000000000", 1}, Row{"A1", "C1", "A", 2}, Row{"A1a", "C1", "A1", 3},
                             Row{"B", "C1", "0000000000", 1}, Row{"B1", "C1", "B", 2}, Row{"X", "C0", "ZZ", 2},
                             Row{"X1", "C0", "X", 3}})
            exec(QStringLiteral("INSERT INTO T_M_FOLDER (M_FOLDER_ID, M_FOLDER_CD, LINK_ID, P_LINK_ID, NODE_LEVEL, "
                                "M_FOLDER_NAME, IMG) VALUES ('%1', '%2', '%1', '%3', %4, 'N%1', 1)")
                     .arg(QLatin1String(r.id), QLatin1String(r.code), QLatin1String(r.parent))
                     .arg(r.level));
        for (const char *f : {"A", "A1", "A1a", "B"})
            exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_FOLDER_ID) VALUES ('M%1', '%1')").arg(QLatin1String(f)));
        exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID) VALUES ('MNONE')"));
    }

    std::unique_ptr<TFolderTree> makeTree()
    {
        auto t = std::make_unique<TFolderTree>(lists::MitsumoriFolders(), QStringLiteral("F_mitsumori"));
        t->SubFolderSetting = [this] { return subFolders; };
        t->Build();
        return t;
    }
    // The tree in pre-order as "id@level".
    static QStringList shape(TFolderTree &t)
    {
        QStringList out;
        for (tree::NodeId n = t.Store().First(); n != tree::NoNode; n = t.Store().Next(n))
            out << QStringLiteral("%1@%2").arg(t.Store().Data(n).id).arg(t.Store().Level(n));
        return out;
    }
    static void focus(TFolderTree &t, const char *id) { ASSERT_TRUE(t.VST->FocusKey(QLatin1String(id))) << id; }
    // The estimates the list would show with the tree's clause.
    QStringList listed(const TFolderTree &t)
    {
        const lists::Clause c = t.FolderClause();
        fb::Statement q(dm.SQLC_DB, QStringLiteral("SELECT M.M_ID FROM T_MITSUMORI M ") + c.join +
                                        QStringLiteral(" WHERE 1 = 1 ") + c.sql +
                                        QStringLiteral(" ORDER BY M.M_ID"));
        for (auto it = c.params.begin(); it != c.params.end(); ++it)
            q.set(it.key(), it.value());
        q.open();
        QStringList ids;
        while (q.fetch())
            ids << q.asString(0);
        return ids;
    }
    QString folderRow(const char *id)
    {
        fb::Statement q(dm.SQLC_DB, QStringLiteral("SELECT P_LINK_ID || '/' || NODE_LEVEL || '/' || M_FOLDER_CD "
                                                   "FROM T_M_FOLDER WHERE M_FOLDER_ID = '%1'")
                                        .arg(QLatin1String(id)));
        q.open();
        return q.fetch() ? q.asString(0) : QStringLiteral("<gone>");
    }
    int folders() { return scalar(dm.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM T_M_FOLDER")); }

    QString subFolders = QStringLiteral("True");
};

TEST_F(FolderTreeTest, BuildsInCodeOrderLeavingOutOrphansAndFocusingTheStoredFolder)
{
    {
        os::Registry reg;
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("F_mitsumori"), true));
        reg.WriteString(QStringLiteral("M_FOLDER_ID"), QStringLiteral("A1"));
    }
    auto t = makeTree();
    EXPECT_EQ(shape(*t), QStringList({"0000000000@0", "B@1", "B1@2", "A@1", "A1@2", "A1a@3"}));
    EXPECT_EQ(t->FocusedFolderId(), QStringLiteral("A1"));
    // Only the ancestors of the focused folder (and itself) are open.
    auto &s = t->Store();
    EXPECT_TRUE(s.Expanded(s.Find(QStringLiteral("A"))));
    EXPECT_FALSE(s.Expanded(s.Find(QStringLiteral("B"))));
    EXPECT_TRUE(t->A_FOLDER_DELETE->isEnabled());

    // The root lists every estimate, also those without a folder; it cannot
    // be deleted or moved.
    focus(*t, "0000000000");
    EXPECT_TRUE(t->FolderClause().empty());
    EXPECT_EQ(listed(*t).size(), 5);
    EXPECT_FALSE(t->A_FOLDER_DELETE->isEnabled());
    EXPECT_FALSE(t->A_UP->isEnabled());

    // The focused folder is stored when the tree goes; one that is gone
    // later brings back the root.
    focus(*t, "B1");
    t.reset();
    exec(QStringLiteral("DELETE FROM T_M_FOLDER WHERE M_FOLDER_ID = 'B1'"));
    t = makeTree();
    EXPECT_EQ(t->FocusedFolderId(), QStringLiteral("0000000000"));
}

struct ClauseCase {
    const char *name;
    const char *focused;
    const char *setting;  // SUB_FOLDER_UNION_FLG
    QStringList listed;
};

void PrintTo(const ClauseCase &c, std::ostream *os)
{
    *os << c.name;
}

class FolderClause : public FolderTreeTest, public ::testing::WithParamInterface<ClauseCase> {};

TEST_P(FolderClause, ListsTheFolderWithOrWithoutItsSubFolders)
{
    const ClauseCase &c = GetParam();
    subFolders = QLatin1String(c.setting);
    auto t = makeTree();
    focus(*t, c.focused);
    EXPECT_EQ(listed(*t), c.listed);
    // The id is bound, never written into the statement.
    const lists::Clause clause = t->FolderClause();
    EXPECT_FALSE((clause.join + clause.sql).contains(QStringLiteral("'%1'").arg(QLatin1String(c.focused))));
    // Hiding the tree keeps the filter.
    t->A_FOLDERExecute();
    EXPECT_FALSE(t->A_FOLDER->isChecked());
    EXPECT_EQ(listed(*t), c.listed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FolderClause,
    ::testing::Values(ClauseCase{"TopWithSubFolders", "A", "True", {"MA", "MA1", "MA1a"}},
                      ClauseCase{"MiddleWithSubFolders", "A1", "True", {"MA1", "MA1a"}},
                      ClauseCase{"SettingEmptyMeansWithSubFolders", "A", "", {"MA", "MA1", "MA1a"}},
                      ClauseCase{"TopAlone", "A", "False", {"MA"}},
                      ClauseCase{"DeepestAlone", "A1a", "False", {"MA1a"}},
                      ClauseCase{"FolderWithoutEstimates", "B1", "True", {}}));

TEST_F(FolderTreeTest, LockedEstimateInASubFolderNamesThatFolderAndDeletesNothing)
{
    exec(QStringLiteral("UPDATE T_LOCK SET USE_FLG = 1, DELETE_FLG = 1"));
    exec(QStringLiteral("UPDATE T_MITSUMORI SET LOCK_FLG = '*' WHERE M_ID = 'MA1a'"));
    auto t = makeTree();
    focus(*t, "A");
    EXPECT_FALSE(t->A_FOLDER_DELETEExecute());
    ASSERT_EQ(shown.size(), 1);  // no question: the check comes first
    EXPECT_EQ(shown.front(), QStringLiteral("NA1a フォルダにロックされたデータがあるため削除できません。"));
    EXPECT_EQ(folders(), 8);
    EXPECT_EQ(scalar(dm.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM T_MITSUMORI")), 5);

    // Unlocked, the answer Yes deletes the whole subtree with its estimates;
    // the root is focused afterwards.
    exec(QStringLiteral("UPDATE T_MITSUMORI SET LOCK_FLG = NULL"));
    shown.clear();
    answers.push_back(MessageBox::Result::Yes);
    EXPECT_TRUE(t->A_FOLDER_DELETEExecute());
    EXPECT_EQ(folders(), 5);  // root, B, B1 and the orphans
    EXPECT_EQ(scalar(dm.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM T_MITSUMORI")), 2);
    EXPECT_EQ(shape(*t), QStringList({"0000000000@0", "B@1", "B1@2"}));
    EXPECT_EQ(t->FocusedFolderId(), QStringLiteral("0000000000"));

    // The root is no folder to delete.
    shown.clear();
    EXPECT_FALSE(t->A_FOLDER_DELETEExecute());
    EXPECT_EQ(shown, QStringList{lists::kRootNotAFolderText});
}

TEST_F(FolderTreeTest, CodeSwapSurvivesARebuild)
{
    auto t = makeTree();
    focus(*t, "A");
    EXPECT_TRUE(t->MoveFolder(true));
    EXPECT_EQ(t->FocusedFolderId(), QStringLiteral("A"));
    t->A_MAKE_VSTExecute(QStringLiteral("A"));
    EXPECT_EQ(shape(*t), QStringList({"0000000000@0", "A@1", "A1@2", "A1a@3", "B@1", "B1@2"}));
    EXPECT_EQ(folderRow("A"), QStringLiteral("0000000000/1/C1"));
    EXPECT_EQ(folderRow("B"), QStringLiteral("0000000000/1/C2"));

    // The first sibling does not move up.
    EXPECT_FALSE(t->MoveFolder(true));
    EXPECT_EQ(folderRow("A"), QStringLiteral("0000000000/1/C1"));

    // A partner deleted meanwhile: nothing changes, no message, the tree
    // shows the table again.
    exec(QStringLiteral("DELETE FROM T_M_FOLDER WHERE M_FOLDER_ID IN ('B', 'B1')"));
    EXPECT_FALSE(t->MoveFolder(false));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(folderRow("A"), QStringLiteral("0000000000/1/C1"));
    EXPECT_EQ(shape(*t), QStringList({"0000000000@0", "A@1", "A1@2", "A1a@3"}));
}

TEST_F(FolderTreeTest, FolderDropRefusedOnItsOwnSubtreeAndMovesTheSubtreeElsewhere)
{
    auto t = makeTree();
    auto &s = t->Store();
    const auto node = [&](const char *id) { return s.Find(QLatin1String(id)); };
    QMimeData dragA;
    dragA.setData(lists::kFolderMime, "A");
    EXPECT_FALSE(t->VST->CanDrop(&dragA, node("A")));
    EXPECT_FALSE(t->VST->CanDrop(&dragA, node("A1a")));
    EXPECT_TRUE(t->VST->CanDrop(&dragA, node("B1")));
    EXPECT_FALSE(t->CanDropFolder(node("0000000000"), node("B")));  // the root never moves
    EXPECT_FALSE(t->DropFolder(node("A"), node("A1")));
    EXPECT_EQ(folderRow("A"), QStringLiteral("0000000000/1/C2"));

    t->VST->Dropped(&dragA, node("B1"));
    EXPECT_EQ(folderRow("A"), QStringLiteral("B1/3/C2"));
    EXPECT_EQ(folderRow("A1a"), QStringLiteral("A1/5/C1"));
    EXPECT_EQ(shape(*t), QStringList({"0000000000@0", "B@1", "B1@2", "A@3", "A1@4", "A1a@5"}));
    EXPECT_EQ(t->FocusedFolderId(), QStringLiteral("A"));
}

TEST_F(FolderTreeTest, DroppingTwoEstimatesFilesBothAndRunsTheListAgain)
{
    auto t = makeTree();
    t->resize(200, 300);
    t->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(t.get()));
    int changed = 0;
    t->Changed = [&] { ++changed; };
    focus(*t, "B");  // shown on screen
    ASSERT_TRUE(QTest::qWaitFor([&] { return !t->VST->ChangePending(); }, 5000));
    changed = 0;

    auto *mime = new QMimeData;
    mime->setData(lists::kDocumentIdsMime, "MA,MNONE");
    const QRect r = t->VST->visualRect(t->VST->Model().IndexOf(t->Store().Find(QStringLiteral("B"))));
    ASSERT_TRUE(r.isValid());
    QDragEnterEvent enter(r.center(), Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(t->VST->viewport(), &enter);
    QDragMoveEvent move(r.center(), Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(t->VST->viewport(), &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(r.center(), Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(t->VST->viewport(), &drop);
    delete mime;

    EXPECT_EQ(scalar(dm.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM T_MITSUMORI WHERE M_FOLDER_ID = 'B' "
                                                "AND M_ID IN ('MA', 'MNONE')")),
              2);
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(FolderTreeTest, NewFolderDialogFilesUnderTheFocusedFolderAndIsFocusedAfterTheRebuild)
{
    auto t = makeTree();
    focus(*t, "A1");
    onModal([](QWidget *w) {
        auto *d = qobject_cast<lists::TFolderDialog *>(w);
        ASSERT_NE(d, nullptr);
        type(d->DBE_NAME, QStringLiteral("新しいフォルダ"));
        d->JvImageListViewer1->setCurrentRow(37);
        d->A_COMMIT->trigger();
    });
    ASSERT_TRUE(t->A_FOLDER_INSERTExecute());
    const QString id = t->FocusedFolderId();
    ASSERT_NE(t->Store().Find(id), tree::NoNode);
    const auto &rec = t->Store().Data(t->Store().Find(id));
    EXPECT_EQ(rec.name, QStringLiteral("新しいフォルダ"));
    EXPECT_EQ(rec.level, 3);
    EXPECT_EQ(rec.icon, 37);
    EXPECT_EQ(rec.code, id);
    EXPECT_EQ(t->Store().Data(t->Store().Parent(t->Store().Find(id))).id, QStringLiteral("A1"));

    // The root: its name is fixed, its icon may change.
    focus(*t, "0000000000");
    onModal([](QWidget *w) {
        auto *d = qobject_cast<lists::TFolderDialog *>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->DBE_NAME->isReadOnly());
        d->JvImageListViewer1->setCurrentRow(5);
        d->A_COMMIT->trigger();
    });
    ASSERT_TRUE(t->A_FOLDER_LOADExecute());
    EXPECT_EQ(scalar(dm.SQLC_DB, QStringLiteral("SELECT IMG FROM T_M_FOLDER WHERE M_FOLDER_ID = '0000000000'")), 5);
}

}  // namespace
