// The editor frame over a stand-in document: the close request's questions
// and outcomes for every state of the document, with no kind behind it.

#include "editors/window/editor_frame.h"

#include "app/settings/main_settings.h"
#include "platform/dataset/dataset.h"
#include "platform/os/registry.h"
#include "platform/ui/message_box.h"
#include "tests/data/dm_fixture.h"

#include <QAction>
#include <QTemporaryDir>

namespace {

struct StandInDocument : window::IEditorDocument {
    ds::ClientDataSet header;
    bool open = false;
    bool isNew = false;
    bool committed = false;
    bool changed = false;
    bool locked = false;
    bool commitWorks = true;
    window::SaveAnswer saveTime = window::SaveAnswer::Yes;
    int commits = 0;
    int cancels = 0;

    bool Open() override { return open = true; }
    bool IsOpen() const override { return open; }
    void Close() override { open = false; }
    QString ErrorText() const override { return QStringLiteral("書けません"); }
    // The interface wants a mutable dataset from a const method. The cast is well defined because
    // the tests create the document as a non-const object.
    ds::ClientDataSet &Header() const override { return const_cast<ds::ClientDataSet &>(header); }
    bool IsNew() const override { return isNew; }
    void SetNew(bool n) override { isNew = n; }
    bool Committed() const override { return committed; }
    bool Saving() const override { return false; }
    bool Importing() const override { return false; }
    bool Recording() const override { return true; }
    bool Changed() const override { return changed; }
    // Mirrors changed, so the two ways of asking about edits cannot disagree within a case.
    bool HasLoggedChanges() const override { return changed; }
    bool Locked() const override { return locked; }
    void PostAll() override {}
    bool Lock() override { return locked = true; }
    // The assignment yields false and the negation turns it into true, so unlocking reports
    // success. The callback is not called.
    bool Unlock(const std::function<bool()> &) override { return !(locked = false); }
    bool Undo() override { return false; }
    // Save and Commit share commit(), so commits counts a registration whichever of the two the
    // frame uses.
    bool Save(bool *) override { return commit(); }
    bool Commit() override { return commit(); }
    window::SaveAnswer SaveTimeCheck() override { return saveTime; }
    bool Cancel() override
    {
        ++cancels;
        // With the edits dropped, a later look at Changed() finds nothing left to ask about.
        changed = false;
        return true;
    }
    bool RestoreOpeningState() override { return true; }
    bool WriteSnapshot(const QString &) override { return true; }
    bool TaxRateDiffers() const override { return false; }
    QString SaveErrorText() const override { return QStringLiteral("登録エラーが発生しました。"); }
    QString DeleteErrorText() const override { return QStringLiteral("削除エラーが発生しました。"); }

    bool commit()
    {
        // Counted before the outcome is known: a failing save still gives commits 1, while
        // committed stays false and changed stays true.
        ++commits;
        if (!commitWorks)
            return false;
        committed = true;
        changed = false;
        return true;
    }
};

class Frame : public window::TEditorFrame {
public:
    Frame(TDM_db_m &m, StandInDocument &d) : TEditorFrame(m, QStringLiteral("F_test_sub"), QStringLiteral("テスト"))
    {
        // Done in the constructor, so the frame has its document before a test can show it.
        SetEditorDocument(d);
    }
    int closings = 0;

protected:
    void Closing() override { ++closings; }
};

class EditorFrameTest : public ModulesFixture {
protected:
    void SetUp() override
    {
        ModulesFixture::SetUp();
        ASSERT_TRUE(home.isValid());
        // Set before reg is created, so the key below is written under the temporary folder.
        os::Registry::SetRootFolder(home.path());
        os::Registry reg;
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Kankyo"), true));
        reg.WriteString(QStringLiteral("AUTO_SAVE_INI"), QStringLiteral("True"));
        // A full copy taken before the next line alters the settings; TearDown puts it back so
        // that other tests see the earlier values.
        kept = settings::Current();
        settings::Current().AUTO_SAVE_FLG = QStringLiteral("しない");
        MessageBox::setAnswerer([this](const MessageBox::Request &r) {
            shown << r.text;
            // takeFirst needs a non-empty list, so a message beyond the scripted replies gets Ok.
            // It is still in shown, where the comparison with asked finds it.
            return answers.isEmpty() ? MessageBox::Result::Ok : answers.takeFirst();
        });
    }
    void TearDown() override
    {
        settings::Current() = kept;
        ModulesFixture::TearDown();
    }

    // Removes its folder when the fixture is destroyed; each test gets a fixture of its own.
    QTemporaryDir home;
    TMainSettings kept;
    QList<MessageBox::Result> answers;
};

}  // namespace

TEST_F(EditorFrameTest, TheCloseRequestAsksAndEndsAsTheDocumentsStateSays)
{
    using R = MessageBox::Result;
    using S = window::SaveAnswer;
    const QString change = window::TEditorFrame::ChangeQuestionText;
    // The expected text is the document's SaveErrorText, an empty line, then its ErrorText.
    const QString saveError = QStringLiteral("登録エラーが発生しました。\r\n\r\n書けません");
    const QString exportQuestion = window::TEditorFrame::ExportQuestionText;
    // One document state, the replies in the order they are used, and the expected end. In the
    // failing save, Yes answers the change question, Ok the error and No the export question: one
    // commit was tried, nothing was cancelled and the window stays.
    struct Case {
        const char *what;
        bool isNew, changed, locked, autoSave, commitWorks;
        QList<R> answers;
        // What SaveTimeCheck returns. Cancel must stop the close before a commit (0 commits, 0
        // cancels); No in the auto-save row must lead to a cancel instead of a commit.
        S saveTime;
        bool closes;
        QStringList asked;
        int commits, cancels;
    } cases[] = {
        {"unchanged: closes without a question", false, false, false, false, true, {}, S::Yes, true, {}, 0, 0},
        {"unchanged new: its reserved row goes", true, false, false, false, true, {}, S::Yes, true, {}, 0, 1},
        {"locked: closes, nothing stored", false, true, true, false, true, {}, S::Yes, true, {}, 0, 0},
        {"changed, No: the edits are dropped", false, true, false, false, true, {R::No}, S::Yes, true, {change}, 0, 1},
        {"changed, Cancel: stays open", false, true, false, false, true, {R::Cancel}, S::Yes, false, {change}, 0, 0},
        {"changed, Yes: registered", false, true, false, false, true, {R::Yes}, S::Yes, true, {change}, 1, 0},
        {"changed, Yes, the save fails: stays open with the edits", false, true, false, false, false,
         {R::Yes, R::Ok, R::No}, S::Yes, false, {change, saveError, exportQuestion}, 1, 0},
        {"changed, Yes, the save-time question cancelled: stays open", false, true, false, false, true, {R::Yes},
         S::Cancel, false, {change}, 0, 0},
        {"changed new, auto-save on, not stored: no question, the row goes", true, true, false, true, true, {},
         S::No, true, {}, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the frame, so it is destroyed after it and the frame never outlives its
        // document.
        StandInDocument d;
        d.isNew = c.isNew;
        d.changed = c.changed;
        d.locked = c.locked;
        d.commitWorks = c.commitWorks;
        d.saveTime = c.saveTime;
        Frame f(dm, d);
        f.show();
        ASSERT_TRUE(f.IsOpened());
        f.A_AUTO_SAVE->setChecked(c.autoSave);
        // Messages from the opening are dropped here, so shown holds just those of the close
        // request.
        shown.clear();
        answers = c.answers;
        // QWidget::close returns false when the close event is refused, which is how "stays open"
        // shows here.
        EXPECT_EQ(f.close(), c.closes);
        EXPECT_EQ(f.isVisible(), !c.closes);
        EXPECT_EQ(shown, c.asked);
        EXPECT_EQ(d.commits, c.commits);
        EXPECT_EQ(d.cancels, c.cancels);
        // A register or a drop closes from inside the request: the closing
        // step may run twice, never without a close; a locked document
        // closes at once.
        EXPECT_EQ(f.closings > 0, c.closes && !c.locked);
        // A commit alone is not enough: the failed save has commits 1 but does not close, so the
        // flag must be false there.
        EXPECT_EQ(f.COMMIT_FLG, c.commits > 0 && c.closes);
    }
}

TEST_F(EditorFrameTest, RunModalFrameReservesAndClearsTheOpenersFlagOnEveryPath)
{
    bool flag = false;
    int cleared = 0;
    QString shownId;
    const auto reserve = [] { return QStringLiteral("0000000042"); };
    // The id passed is empty, so the reserve callback has to supply it: 0000000042 must arrive in
    // the showing, and the showing's true must come back inside the optional.
    const std::optional<bool> r = window::TEditorFrame::RunModalFrame(
        nullptr, QString(), true, reserve, QStringLiteral("取得に失敗しました。"), &flag, [&] { ++cleared; },
        [&](const QString &id) {
            // Checked inside the showing, as the flag must already be set while the frame is up
            // and is false again after the return.
            EXPECT_TRUE(flag);
            shownId = id;
            return true;
        });
    EXPECT_EQ(r, std::optional<bool>(true));
    EXPECT_EQ(shownId, "0000000042");
    EXPECT_FALSE(flag);
    EXPECT_EQ(cleared, 1);

    // An id given is not reserved again; a throwing showing still clears.
    EXPECT_THROW(window::TEditorFrame::RunModalFrame(
                     nullptr, QStringLiteral("0000000007"), true,
                     [&]() -> QString {
                         // ADD_FAILURE does not return, unlike the ASSERT macros, whose bare
                         // return would not compile in a lambda that returns a QString.
                         ADD_FAILURE() << "reserved again";
                         return {};
                     },
                     QString(), &flag, [&] { ++cleared; },
                     [&](const QString &id) -> bool {
                         EXPECT_EQ(id, "0000000007");
                         // Has to reach the caller as the same exception type, after the flag has
                         // been cleared.
                         throw std::runtime_error("gone");
                     }),
                 std::runtime_error);
    EXPECT_FALSE(flag);
    // Up from 1: the clearing callback ran once more although the showing threw.
    EXPECT_EQ(cleared, 2);
}
