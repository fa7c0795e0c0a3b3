// The estimate list with its real folder tree: the saved folder narrows the
// list whatever the tree's visibility, and the tree's "表示" and the list's
// "フォルダの表示" are one state, kept across a reopening.

#include "lists/folders/folder_tree.h"
#include "lists/window/list_window.h"
#include "app/settings/main_settings.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/os/registry.h"
#include "platform/tree/tree_view.h"
#include "tests/app/dialogs/dialog_fixture.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTest>

using namespace lists;

namespace {

class FolderFilterTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        settings::Current().SUB_FOLDER_UNION_FLG = QStringLiteral("True");
        exec("DELETE FROM T_MITSUMORI");
        exec("INSERT INTO T_M_FOLDER (M_FOLDER_ID, M_FOLDER_CD, LINK_ID, P_LINK_ID, NODE_LEVEL, M_FOLDER_NAME, IMG) "
             "VALUES ('0000000007', '1', '0000000007', '0000000000', 1, '現場A', 0)");
        for (int id : {1, 2, 3})
            exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, M_FOLDER_ID) VALUES ('%1', 'M-%2', %3)")
                     .arg(fb::formatId(id))
                     .arg(id)
                     .arg(id < 3 ? QStringLiteral("'0000000007'") : QStringLiteral("NULL")));
        ListWindowParts parts;
        parts.folderPane = [](TListWindow &w) -> std::unique_ptr<IFolderPane> {
            return std::make_unique<TFolderTree>(MitsumoriFolders(), u'\\' + w.Descriptor().regName, &w);
        };
        TListWindow::RegisterParts(QStringLiteral("TF_mitsumori"), std::move(parts));
    }
    void TearDown() override
    {
        TListWindow::RegisterParts(QStringLiteral("TF_mitsumori"), {});
        DialogFixture::TearDown();
    }
    void exec(const QString &sql)
    {
        fb::Statement st(dm.SQLC_DB, sql);
        st.execute();
    }
    std::unique_ptr<TListWindow> open()
    {
        auto w = std::make_unique<TListWindow>(EstimateListDescriptor(), nullptr);
        w->resize(1000, 600);
        w->show();
        return w;
    }
    static QAction *treeShow(TListWindow &w)
    {
        return w.FolderPane()->Widget()->findChild<QAction *>(QStringLiteral("A_FOLDER"));
    }
    int listed(TListWindow &w)
    {
        w.A_EXECSQLExecute();
        return dm.CDS_Q_MITSUMORI->RecordCount();
    }
};

}  // namespace

TEST_F(FolderFilterTest, TheSavedFolderNarrowsTheListWhetherTheTreeIsShownOrNot)
{
    {
        auto w = open();
        auto *tree = dynamic_cast<TFolderTree *>(w->FolderPane());
        ASSERT_NE(tree, nullptr);
        ASSERT_TRUE(tree->VST->FocusKey(QStringLiteral("0000000007")));
        EXPECT_EQ(listed(*w), 2);
        // Hidden from the tree's own menu: the list's command follows.
        treeShow(*w)->trigger();
        EXPECT_FALSE(w->A_FOLDER->isChecked());
        EXPECT_FALSE(tree->isVisible());
        EXPECT_EQ(listed(*w), 2);
        w->close();
    }
    {
        os::Registry reg;
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\F_mitsumori"), false));
        EXPECT_EQ(reg.ReadStr(QStringLiteral("FOLDER"), {}), QStringLiteral("False"));
        EXPECT_EQ(reg.ReadStr(QStringLiteral("M_FOLDER_ID"), {}), QStringLiteral("0000000007"));
    }

    // Reopened with the tree hidden: the saved folder still narrows the list.
    auto w = open();
    EXPECT_FALSE(w->A_FOLDER->isChecked());
    EXPECT_FALSE(treeShow(*w)->isChecked());
    EXPECT_FALSE(w->FolderPane()->Widget()->isVisible());
    EXPECT_EQ(w->FolderPane()->FocusedFolderId(), QStringLiteral("0000000007"));
    EXPECT_EQ(listed(*w), 2);

    // Shown again from the list's menu: the tree's own command follows.
    w->A_FOLDER->trigger();
    EXPECT_TRUE(treeShow(*w)->isChecked());
    EXPECT_TRUE(w->FolderPane()->Widget()->isVisible());
    EXPECT_EQ(listed(*w), 2);
}

// The tree reports a change of its folder 250 ms late: a click on a folder
// queries the list that is being worked in, but a report that comes while
// another window has the user (here the dialog a command opened) leaves the
// list as it was, whatever that window holds half filled in.
TEST_F(FolderFilterTest, AFolderChangeQueriesOnlyTheListTheUserWorksIn)
{
    auto w = open();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QTRY_VERIFY_WITH_TIMEOUT(!w->WorkPending() && dm.CDS_Q_MITSUMORI->Active(), 5000);
    auto *tree = dynamic_cast<TFolderTree *>(w->FolderPane());
    ASSERT_NE(tree, nullptr);
    QTest::qWait(400);  // the tree's own report of its first folder
    ASSERT_EQ(dm.CDS_Q_MITSUMORI->RecordCount(), 3);

    const tree::NodeId folder = tree->VST->Store().Find(QStringLiteral("0000000007"));
    ASSERT_NE(folder, tree::NoNode);
    tree->VST->FocusNode(tree->VST->Store().Parent(folder));  // its parent open, the folder in sight
    QTest::qWait(400);
    const QRect r = tree->VST->visualRect(tree->VST->Model().IndexOf(folder));
    ASSERT_TRUE(r.isValid());
    QTest::mouseClick(tree->VST->viewport(), Qt::LeftButton, {}, r.center());
    QTRY_COMPARE_WITH_TIMEOUT(dm.CDS_Q_MITSUMORI->RecordCount(), 2, 3000);

    QDialog other(w.get());
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    tree->VST->FocusNode(tree->VST->Store().Parent(folder));
    QTest::qWait(600);
    EXPECT_EQ(dm.CDS_Q_MITSUMORI->RecordCount(), 2);
    EXPECT_EQ(w->FolderPane()->FocusedFolderId(), QStringLiteral("0000000000"));  // the root
}
