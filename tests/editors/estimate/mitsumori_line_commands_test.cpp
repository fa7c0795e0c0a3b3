// The line commands reached through the estimate editor window's actions on
// the offscreen platform: the tree view follows the changed lines, the copy
// buffer reaches the enabling rules, and the first child waits for its
// line-settings answer.
#include "editors/window/line_commands.h"

#include "editors/estimate/f_mitsumori_sub.h"
#include "editors/estimate/mitsumori_actions.h"
#include "platform/tree/tree_model.h"

#include <QAction>
#include <QTreeView>

#include <QMenu>
#include "tests/editors/estimate/editor_fixture.h"

using namespace mitsumori;
using TMitsumoriLineCommands = window::TLineCommands;

namespace {

class LineCommandsWindowTest : public EditorWindowFixture {
protected:
    void SetUp() override
    {
        EditorWindowFixture::SetUp();
        oneLineEstimate();
        settings::Current().DELETE_KAKUNIN = QStringLiteral("True");
    }
    void TearDown() override
    {
        TMitsumoriLineCommands::AskTenki = nullptr;
        EditorWindowFixture::TearDown();
    }
    static void trigger(TF_mitsumori_sub &w, const char *name)
    {
        w.ACTIONS->Action(QString::fromLatin1(name))->trigger();
    }
    static int rows(TF_mitsumori_sub &w, const QModelIndex &parent = {}) { return w.VST_MODEL->rowCount(parent); }
};

TEST_F(LineCommandsWindowTest, ActionsChangeTheLinesAndTheViewFollows)
{
    TF_mitsumori_sub w(dm, lookup);
    w.SetOpenId(QStringLiteral("0000090001"));
    w.show();
    w.A_PAGE_CHANGEExecute();  // the breakdown
    ASSERT_EQ(rows(w), 1);

    trigger(w, "A_INSERT");
    EXPECT_EQ(rows(w), 2);
    EXPECT_EQ(w.VST->currentIndex().row(), 0);  // the new empty line

    // Copy, then the rules see the buffer.
    trigger(w, "A_REC_COPY");
    EXPECT_EQ(w.Document().SL_COPY_LIST.size(), 1);
    EXPECT_TRUE(w.ACTIONS->Action(QStringLiteral("A_REC_COPY_INSERT"))->isEnabled());
    trigger(w, "A_REC_COPY_INSERT");
    EXPECT_EQ(rows(w), 3);

    // Delete asks when the setting says so; No keeps the line.
    answers = {MessageBox::Result::No};
    trigger(w, "A_DELETE");
    EXPECT_EQ(shown.last(), TMitsumoriDocument::DeleteQuestionText);
    EXPECT_EQ(rows(w), 3);
    answers = {MessageBox::Result::Yes};
    trigger(w, "A_DELETE");
    EXPECT_EQ(rows(w), 2);

    // The first child: question, then the line settings; cancelled settings
    // leave the line alone.
    TMitsumoriLineCommands::AskTenki = [](QWidget *) { return std::optional<TMitsumoriDocument::TenkiSettings>{}; };
    answers = {MessageBox::Result::Yes};
    w.A_VST_DOWNExecute();
    EXPECT_EQ(rows(w, w.VST->currentIndex()), 0);
    TMitsumoriLineCommands::AskTenki = [](QWidget *) {
        return std::optional<TMitsumoriDocument::TenkiSettings>{TMitsumoriDocument::TenkiSettings{}};
    };
    answers = {MessageBox::Result::Yes};
    w.A_VST_DOWNExecute();
    EXPECT_TRUE(shown.last().endsWith(QStringLiteral("内訳（下位の階層）を作成しますか？")));
    EXPECT_EQ(w.Document().VST().Level(w.Document().VST().FocusedNode), 1);
    EXPECT_TRUE(w.VST->currentIndex().parent().isValid());
    // F5's menu offers the three closing lines.
    QStringList names;
    for (QAction *a : w.ACTIONS->PM_KEI->actions())
        names << a->objectName();
    names.sort();
    EXPECT_EQ(names, (QStringList{"A_GOKEI", "A_SYOKEI", "A_SYOKEIHI"}));

    answers = {MessageBox::Result::No};
    defaultAnswer = MessageBox::Result::No;
    w.close();
}

}  // namespace
